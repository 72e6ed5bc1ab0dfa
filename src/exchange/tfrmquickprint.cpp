/*
 * Prints a chosen set of reports and track maps in one command, to a printer or a PDF file.
 * PrintReports turns the checked boxes into a queue of steps, and runSteps works through it, going
 * back to the event loop when a step asks for a wait. The steps share the open document, its
 * canvas and painter, and m_y, the height at which the next item starts; grouped items follow one
 * another in a document and the others end theirs. In a file job the documents are pages drawn
 * with one painter, which endFileJob ends. finish closes a running command and emits the item
 * count.
 */
#include "exchange/tfrmquickprint.h"

#include "analysis/exchange/quickprintlayout.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "shell/gridprint.h"
#include "shell/mainprint.h"
#include "shell/mainwindow.h"
#include "shell/printmargins.h"
#include "shell/programsettings.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"
#include "windows/analysiswindow.h"
#include "windows/tf3.h"
#include "windows/windowsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString QuickPrintSection = u"QuickPrint"_s;

QCheckBox *quickPrintCheck(const QString &name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// Editable, so a number outside the list can be typed; PrintReports therefore checks or converts
// the text. The first item is the starting choice, "Auto" for the font size and "1" for the
// copies.
QComboBox *quickPrintCombo(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

QFrame *quickPrintShape(const QString &name, QWidget *parent)
{
    auto *shape = new QFrame(parent);
    shape->setObjectName(name);
    shape->setFrameShape(QFrame::HLine);
    shape->setFrameShadow(QFrame::Sunken);
    return shape;
}

} // namespace

// Builds the controls in code and collects the eight boxes in m_checks, which FormCreate and
// SaveSettings go through.
TfrmQuickPrint::TfrmQuickPrint(TfrmMain &main, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_main(main)
    , m_layout(this)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(u"frmQuickPrint"_s);
    setWindowTitle(u"Quick Print"_s);
    auto *grid = new QGridLayout(this);
    auto *heading = new QLabel(u"Select Reports/Maps to print:"_s, this);
    heading->setObjectName(u"Label1"_s);
    grid->addWidget(heading, 0, 0, 1, 4);
    grid->addWidget(quickPrintShape(u"Shape1"_s, this), 1, 0, 1, 4);
    // The settings keys are the boxes' names, in the order they are shown.
    const struct
    {
        const char16_t *name;
        const char16_t *caption;
        int row;
        int column;
    } boxes[] = {
        {u"cbxPrintF4", u"Best Lap Times [F4]", 2, 0},
        {u"cbxPrintF1", u"Best Split Times [F1]", 3, 0},
        {u"cbxPrintF2", u"Best Speed Traps [F2]", 4, 0},
        {u"cbxPrintF3", u"All Lap Times Per Driver [F3]", 5, 0},
        {u"cbxPrintSF4", u"Best Lap Map [Shift+F4]", 2, 2},
        {u"cbxPrintSF1", u"Best Split Map [Shift+F1]", 3, 2},
        {u"cbxPrintGroup", u"Group Reports", 4, 2},
        {u"cbxPrintMaps", u"Group Maps", 5, 2},
    };
    for (const auto &box : boxes) {
        QCheckBox *check
            = quickPrintCheck(QString::fromUtf16(box.name), QString::fromUtf16(box.caption), this);
        grid->addWidget(check, box.row, box.column, 1, 2);
        m_checks.push_back(check);
    }
    // Looked up once the loop has created them. The steps read these two boxes as they run, not
    // when the queue is built.
    m_cbxPrintGroup = findChild<QCheckBox *>(u"cbxPrintGroup"_s);
    m_cbxPrintMaps = findChild<QCheckBox *>(u"cbxPrintMaps"_s);
    grid->addWidget(quickPrintShape(u"Shape2"_s, this), 6, 0, 1, 4);

    // Index 0 is "Auto" and a size stands at its value less 4, so 5 is at index 1 and 20 at index
    // 16.
    QStringList sizes {u"Auto"_s};
    for (int size = 5; size <= 20; ++size)
        sizes << QString::number(size);
    m_cbxFontSize = quickPrintCombo(u"cbxFontSize"_s, sizes, this);
    auto *fontLabel = new QLabel(u"Font Size"_s, this);
    fontLabel->setObjectName(u"Label2"_s);
    grid->addWidget(m_cbxFontSize, 7, 0);
    grid->addWidget(fontLabel, 7, 1);
    QStringList copies;
    for (int count = 1; count <= 10; ++count)
        copies << QString::number(count);
    m_cbxCopies = quickPrintCombo(u"cbxCopies"_s, copies, this);
    auto *copiesLabel = new QLabel(u"copies"_s, this);
    copiesLabel->setObjectName(u"Label3"_s);
    grid->addWidget(m_cbxCopies, 7, 2);
    grid->addWidget(copiesLabel, 7, 3);

    auto *setup = new QToolButton(this);
    setup->setObjectName(u"btnSetup"_s);
    setup->setText(u"&Setup"_s);
    auto *cancel = new QPushButton(u"&Cancel"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    // The window is a plain QWidget, which does not close on Escape as a QDialog does, so the
    // button takes the key.
    cancel->setShortcut(Qt::Key_Escape);
    auto *print = new QPushButton(u"Print"_s, this);
    print->setObjectName(u"btnPrint"_s);
    print->setDefault(true);
    print->setAutoDefault(true);
    grid->addWidget(setup, 8, 0);
    grid->addWidget(cancel, 8, 2);
    grid->addWidget(print, 8, 3);
    connect(setup, &QToolButton::clicked, this, &TfrmQuickPrint::SetupPrinter);
    connect(cancel, &QPushButton::clicked, this, &TfrmQuickPrint::Cancel);
    connect(print, &QPushButton::clicked, this, &TfrmQuickPrint::PrintReports);

    // Comes last because it restores values into the controls made above.
    FormCreate();
}

// The flag is set first so that SaveSettings can tell this call from the one made on hiding. An
// open document is aborted while the printer and the painter both still exist.
TfrmQuickPrint::~TfrmQuickPrint()
{
    m_destroying = true;
    abortDocument();
    SaveSettings();
}

// Sets up the state, not the controls, so it can run again when settings are reloaded. A box
// without a key counts as checked.
void TfrmQuickPrint::FormCreate()
{
    const IniFile ini(m_main.ProgramSettingsFileName());
    for (QCheckBox *check : m_checks) {
        const QSignalBlocker block(check);
        check->setChecked(ini.readBool(QuickPrintSection, check->objectName(), true));
    }
    // Centred on the main window unless the settings place it.
    adjustSize();
    // Needs the size from adjustSize. With the owner's centre at (800, 500) and a window of 300 by
    // 200, rect().center() is (149, 99) and the window moves to (651, 401).
    if (QWidget *owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    RestoreFormLayout(m_layout, ini, true);
    KeepFormOnDesktop(this);
}

void TfrmQuickPrint::SaveSettings()
{
    // Hidden, the window saved its settings as it was hidden.
    if (m_destroying && !isVisible())
        return;
    IniFile ini(ProgramSettingsSaveFile(SettingsBasePath()));
    for (QCheckBox *check : m_checks)
        ini.writeBool(QuickPrintSection, check->objectName(), check->isChecked());
    // The layout writer writes the file to disk with the keys above.
    if (!SaveFormLayout(m_layout, ini, true))
        ShowUserMessage(UserMessageKind::Error,
            u"Could not write the settings file "_s + ini.fileName() + u'.');
}

void TfrmQuickPrint::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimized; only a
    // hide by the program saves.
    if (!event->spontaneous())
        SaveSettings();
}

// The dialog works on m_printer itself, so the page setup stays for the commands that follow.
void TfrmQuickPrint::SetupPrinter()
{
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

bool TfrmQuickPrint::askPrinter()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setObjectName(u"PrintDialog"_s);
    return dialog.exec() == QDialog::Accepted;
}

// Emptying the queue also settles a wait in progress: when its timer fires, runSteps finds nothing
// to do and finish returns at once. A running command still reports the items printed so far.
void TfrmQuickPrint::Cancel()
{
    if (m_running) {
        abortDocument();
        m_steps.clear();
        finish();
    }
    hide();
}

// Null for a window of another kind, or for no window, since qobject_cast passes null through; the
// report's step then prints nothing.
QTableView *TfrmQuickPrint::gridOf(QWidget *window) const
{
    if (auto *analysis = qobject_cast<AnalysisWindow *>(window))
        return analysis->grid();
    if (auto *lapTimes = qobject_cast<TF3 *>(window))
        return lapTimes->grid();
    return nullptr;
}

// Must run before m_documentCount is raised, so the first document is named with 0. Without a file
// namer the printer keeps the output chosen in its dialog.
void TfrmQuickPrint::applyOutputFile()
{
    if (!m_fileNamer)
        return;
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setOutputFileName(m_fileNamer(m_documentCount));
}

// Draws the same text as a header or a footer, depending on y. It leaves the canvas font at 10
// points.
int TfrmQuickPrint::pageLine(int y)
{
    QFont font = m_canvas->font();
    font.setPointSize(10);
    m_canvas->setFont(font);
    const int x = MarginPixels(m_main.settings().Print.left, PrinterPixelsPerInch(m_printer));
    return m_canvas->drawTitle(x, y, PrintHeaderText(m_main.environment().title));
}

// The first call of a file job begins the painter on the printer, and each later one only adds a
// page. Beginning again would start the output anew instead of continuing the file.
bool TfrmQuickPrint::startFilePage()
{
    if (!m_painter)
        m_painter = std::make_unique<QPainter>();
    if (m_painter->isActive())
        return m_printer.newPage();
    return m_painter->begin(&m_printer);
}

// Ending the painter is what completes the file. It does nothing when no painter is left, so the
// last step and finish can both call it.
void TfrmQuickPrint::endFileJob()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
}

// In a file job a document is a new page of the running job; otherwise it is a print job with its
// own painter. The caller sets m_y, because only it knows where the next item goes.
bool TfrmQuickPrint::startDocument()
{
    bool started = false;
    if (m_fileJob) {
        started = startFilePage();
    } else {
        applyOutputFile();
        ++m_documentCount;
        m_painter = std::make_unique<QPainter>();
        started = m_painter->begin(&m_printer);
    }
    if (!started) {
        // The painter of a file job is kept, as it may hold pages of earlier documents.
        if (!m_fileJob)
            m_painter.reset();
        ShowUserMessage(UserMessageKind::Error, u"The printer could not start a document."_s);
        return false;
    }
    // The canvas is built over this painter, so wherever both are dropped the canvas goes first.
    m_canvas = std::make_unique<PrintCanvas>(m_printer, *m_painter);
    m_canvas->setRecording(m_recording);
    m_documentOpen = true;
    QFont font;
    font.setPointSize(10);
    m_canvas->setFont(font);
    // Measured at 10 points, the size pageLine uses, so one line height clears the header.
    m_lineHeight = m_canvas->metrics().height();
    pageLine(PrinterOffsetY(m_printer));
    // The entry is made now and filled in later: maps are added while the document is open, and
    // the items and page count when it ends.
    if (m_recording)
        m_documents.push_back({});
    return true;
}

// An open document is reused with m_y untouched, which is how grouped items come to stand below
// one another. Clearing m_running on failure stops the loop in runSteps.
bool TfrmQuickPrint::openDocument()
{
    if (m_documentOpen)
        return true;
    if (!startDocument()) {
        m_running = false;
        return false;
    }
    m_y = PrinterOffsetY(m_printer) + m_lineHeight;
    return true;
}

// Needs an open document, because the page size comes from the canvas.
QuickPrintPage TfrmQuickPrint::currentPage() const
{
    QuickPrintPage page;
    page.width = m_canvas->pageWidth();
    page.height = m_canvas->pageHeight();
    page.offsetX = PrinterOffsetX(m_printer);
    page.offsetY = PrinterOffsetY(m_printer);
    page.lineHeight = m_lineHeight;
    return page;
}

// The footer and the recording both need the canvas, so it is dropped after them. Does nothing
// when no document is open.
void TfrmQuickPrint::endDocument(bool withFooter)
{
    if (!m_documentOpen)
        return;
    if (withFooter)
        pageLine(QuickPrintFooterTop(currentPage()));
    if (m_recording) {
        QuickPrintDocument &document = m_documents.back();
        document.items = m_canvas->items();
        // The canvas counts pages from 0, so a document still on its first page has 1.
        document.pages = m_canvas->page() + 1;
        document.footer = withFooter;
    }
    m_canvas.reset();
    // A command's documents in one file stay one job: the next one starts a page of it.
    if (!m_fileJob) {
        m_painter->end();
        m_painter.reset();
    }
    m_documentOpen = false;
}

// The footer is drawn only if it fits below m_y, so it does not run into the last item.
void TfrmQuickPrint::closeDocument()
{
    if (!m_documentOpen)
        return;
    endDocument(QuickPrintFooterFits(currentPage(), m_y));
}

void TfrmQuickPrint::abortDocument()
{
    // Between two documents of a file job the job is still open.
    if (!m_documentOpen && !(m_painter && m_painter->isActive()))
        return;
    // The printer is told to abort before the painter ends, because a normal end would complete
    // the job.
    m_printer.abort();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_canvas.reset();
    m_painter.reset();
    m_documentOpen = false;
}

// Checks the input, asks for the printer, then builds the whole queue before the first step runs.
// The order of the queue is the order of the output. A second click during a wait finds m_running
// set and is ignored.
void TfrmQuickPrint::PrintReports()
{
    if (m_running)
        return;
    const std::optional<int32_t> copies = QuickPrintCopies(m_cbxCopies->currentText());
    if (!copies) {
        ShowUserMessage(UserMessageKind::Error, u"Copies must be a whole number."_s);
        return;
    }
    m_printer.setCopyCount(*copies);
    m_printer.setDocName(u"QuickPrint"_s);
    // The printer, or a file, is chosen for every command: without a printer installed the
    // printer of the last command may be none at all.
    if (m_askPrinter ? !m_askPrinter(m_printer) : !askPrinter())
        return;
    // With a file namer each document gets a file of its own, so the shared job applies only to a
    // PDF chosen for the whole command.
    m_fileJob = !m_fileNamer && m_printer.outputFormat() == QPrinter::PdfFormat;
    // findText gives -1 for a size that is not listed, and the text goes along for that case. A
    // typed 8 is found at index 4, while a typed 24 gives -1.
    m_fontSize = QuickPrintFontSize(
        m_cbxFontSize->findText(m_cbxFontSize->currentText()), m_cbxFontSize->currentText());
    m_items = 0;
    m_y = 1;
    m_documents.clear();
    m_documentCount = 0;
    m_wasVisible.clear();

    const auto checked = [this](const QString &name) {
        const auto *box = findChild<QCheckBox *>(name);
        return box && box->isChecked();
    };
    if (checked(u"cbxPrintF4"_s))
        addReport(u"F4"_s, false, m_prepareWait);
    if (checked(u"cbxPrintF1"_s))
        addReport(u"F1"_s, false, m_prepareWait);
    if (checked(u"cbxPrintF2"_s))
        addReport(u"F2"_s, true, m_prepareWait);
    // The grouped reports end here; the lap times always make a document of their own.
    m_steps.push_back([this] {
        closeDocument();
        return -1;
    });
    if (checked(u"cbxPrintF3"_s))
        addReport(u"F3"_s, false, 0);
    if (checked(u"cbxPrintSF4"_s))
        addMap(int(BestMap::Lap), false);
    if (checked(u"cbxPrintSF1"_s))
        addMap(int(BestMap::Splits), true);
    // The output is completed before the message appears. close() hides the window, and hideEvent
    // then saves its settings.
    m_steps.push_back([this] {
        closeDocument();
        endFileJob();
        ShowUserMessage(
            UserMessageKind::Information, QString::number(m_items) + u" Reports Printed."_s);
        close();
        return -1;
    });
    // Set before the first step, since the loop runs only while it holds.
    m_running = true;
    runSteps();
}

// Runs steps until the queue is empty, the command is stopped or a step asks for a wait. A
// throwing step aborts the open document and drops the remaining steps. Every way out but the wait
// goes through finish.
void TfrmQuickPrint::runSteps()
{
    try {
        while (m_running && !m_steps.empty()) {
            // Taken out of the queue before it runs, because the queue may be cleared while the
            // step is still working.
            const Step step = std::move(m_steps.front());
            m_steps.pop_front();
            const int wait = step();
            // A wait of 0 still returns to the event loop, so pending paint and layout events are
            // handled first. The timer is bound to this window and does not fire once it is
            // destroyed.
            if (wait >= 0 && !m_steps.empty()) {
                QTimer::singleShot(wait, this, [this] { runSteps(); });
                return;
            }
        }
    } catch (const std::exception &error) {
        abortDocument();
        m_steps.clear();
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
    }
    finish();
}

// The guard keeps the signal from being sent twice for one command. m_running is cleared before
// the signal, so a receiver may start the next command.
void TfrmQuickPrint::finish()
{
    if (!m_running)
        return;
    endFileJob();
    m_running = false;
    emit printFinished(m_items);
}

// Queues two steps, one that shows the report's window and one that prints its grid, so that the
// event loop can run between them. F3 ends its document whatever the group box says.
void TfrmQuickPrint::addReport(const QString &formName, bool isTrapSpeeds, int wait)
{
    const bool lapTimes = formName == u"F3"_s;
    // Brought forward first so that its grid is filled and laid out when printed.
    m_steps.push_back([this, formName, wait] {
        QWidget *window = m_main.startupWindow(formName);
        if (!window)
            return -1;
        // Remembered per window so that the printing step can put its visibility back.
        m_wasVisible[window] = window->isVisible();
        window->show();
        window->raise();
        return wait;
    });
    m_steps.push_back([this, formName, isTrapSpeeds, lapTimes] {
        QWidget *window = m_main.startupWindow(formName);
        QTableView *grid = gridOf(window);
        if (!grid)
            return -1;
        const int reportTop = m_y;
        if (!openDocument())
            return -1;
        // Read after openDocument, which makes the canvas. printMapBeside compares it with the
        // page reached to see whether the grid ran on.
        const int startPage = m_canvas->page();
        const QString title
            = SessionPrintTitle(m_main, window->windowTitle(), QDateTime::currentDateTime());
        int32_t right = 0;
        // Returns the height below the grid, where a grouped item would go on, and gives the
        // grid's right edge through the last argument.
        m_y = PrintStringGrid(*m_canvas, m_main.settings().Print, grid, title, m_y, m_fontSize,
            false, 3, false, &right);
        // Three endings: lap times close their document, with a footer if it fits; other ungrouped
        // reports end theirs with a footer; grouped ones leave it open for the next report.
        const bool grouped = m_cbxPrintGroup->isChecked() && !lapTimes;
        if (isTrapSpeeds && grouped)
            printMapBeside(reportTop, startPage, right);
        if (lapTimes)
            closeDocument();
        else if (!grouped)
            endDocument(true);
        window->setVisible(m_wasVisible[window]);
        ++m_items;
        return -1;
    });
}

// Places the open track map in the space the speed trap grid leaves free, or in a new document if
// the layout asks for one. Without a map window nothing is drawn.
void TfrmQuickPrint::printMapBeside(int reportTop, int startPage, int right)
{
    TfrmCarTracker *map = PrimaryTrackMap(&m_main);
    if (!map || !m_documentOpen)
        return;
    const QuickPrintPage page = currentPage();
    QuickPrintGridEnd grid;
    // Leaves a gap of one "X" in the current font between the grid and the map.
    grid.gridRight = right + m_canvas->metrics().horizontalAdvance(u"X"_s);
    grid.gridTop = reportTop;
    grid.gridBottom = m_y;
    grid.ranOntoNewPage = m_canvas->page() > startPage;
    const QuickPrintMapBlock block = QuickPrintMapBesideGrid(page, grid);
    if (block.newDocument) {
        endDocument(true);
        if (!startDocument())
            return;
        // Marks the page as used to its full height, so closeDocument judges the footer from
        // there.
        m_y = page.height;
    }
    map->PrintComparisonMap(*m_painter, block.left, block.top, block.width, block.height);
    if (m_recording)
        m_documents.back().maps.push_back({map->objectName(), m_canvas->page(),
            QRect(block.left, block.top, block.width, block.height)});
}

// Queues one step that prints a map in one of three ways: into the grouped document, as a page of
// the command's file, or as a job of its own. second is true for the map that has no other map
// after it.
void TfrmQuickPrint::addMap(int which, bool second)
{
    m_steps.push_back([this, which, second] {
        const auto kind = BestMap(which);
        WindowOpenCommands &commands = m_main.openCommands();
        QWidget *window = commands.bestMap(kind);
        // Noted before the window may be created, so one made only for printing counts as not
        // visible and is hidden again at the end.
        const bool wasVisible = window && window->isVisible();
        if (!window)
            window = commands.ShowBestMap(kind, true);
        auto *map = qobject_cast<TfrmCarTracker *>(window);
        if (!map)
            return -1;
        map->show();
        if (m_cbxPrintMaps->isChecked()) {
            if (!openDocument())
                return -1;
            const QuickPrintPage page = currentPage();
            const int height = QuickPrintMapHeight(page, true);
            const QRect block(0, m_y, m_canvas->pageWidth(), height);
            // Draws straight on the painter and returns the height at which it ended, from which
            // the place of the second map is worked out.
            m_y = map->PrintComparisonMap(*m_painter, 0, m_y, block.width(), height);
            if (m_recording)
                m_documents.back().maps.push_back({map->objectName(), m_canvas->page(), block});
            if (!second)
                m_y = QuickPrintSecondMapTop(page, m_y);
        } else if (m_fileJob) {
            // The map's own page, from a new page of the command's file.
            if (!m_painter)
                m_painter = std::make_unique<QPainter>();
            // The callback lets the map ask for its page when it is ready to draw. It ignores its
            // argument and begins or extends the shared job, so the map lands in the same file as
            // the reports.
            if (map->PrintMapPage(*m_painter, [this](const QString &) { return startFilePage(); })
                && m_recording) {
                QuickPrintDocument document;
                document.mapPage = true;
                document.pages = 1;
                document.maps.push_back({map->objectName(), 0, {}});
                m_documents.push_back(document);
            }
        } else {
            // The map's own page, on this window's printer.
            applyOutputFile();
            ++m_documentCount;
            // The map prints on a printer handed to the callback, so the choices made on m_printer
            // are copied over. applyOutputFile has run by then, and the copied file name is the
            // one for this document.
            const bool printed = map->PrintMapPage(nullptr, [this](QPrinter &printer) {
                printer.setPageLayout(m_printer.pageLayout());
                printer.setCopyCount(m_printer.copyCount());
                printer.setDocName(m_printer.docName());
                printer.setOutputFormat(m_printer.outputFormat());
                // The target depends on the format: a native job needs the printer's name, a PDF
                // the file's.
                if (m_printer.outputFormat() == QPrinter::NativeFormat)
                    printer.setPrinterName(m_printer.printerName());
                else
                    printer.setOutputFileName(m_printer.outputFileName());
                return true;
            });
            if (m_recording && printed) {
                QuickPrintDocument document;
                document.mapPage = true;
                document.pages = 1;
                document.maps.push_back({map->objectName(), 0, {}});
                m_documents.push_back(document);
            }
        }
        map->setVisible(wasVisible);
        ++m_items;
        return -1;
    });
}

// The factory holds main by reference, so main must outlive the registry's use of it. The registry
// knows the window by "TfrmQuickPrint", while the layout is registered under the object name that
// the constructor sets.
void AttachQuickPrint(TfrmMain &main, WindowRegistry &registry)
{
    registry.registerWindow(
        u"TfrmQuickPrint"_s, [&main](QWidget *owner) { return new TfrmQuickPrint(main, owner); });
    // No template lists the window; "Load Settings" sets it up again from the chosen file.
    WindowLayoutHooks hooks;
    hooks.reload = [](QWidget *window) {
        // The hook receives a plain QWidget, so the cast keeps a null or a window of another kind
        // from being set up.
        if (auto *quickPrint = qobject_cast<TfrmQuickPrint *>(window))
            quickPrint->FormCreate();
    };
    main.templateWindows().registerLayout(u"frmQuickPrint"_s, std::move(hooks));
}

} // namespace vantrel

#include "moc_tfrmquickprint.cpp"
