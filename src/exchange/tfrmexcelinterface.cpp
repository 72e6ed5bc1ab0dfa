#include "exchange/tfrmexcelinterface.h"

#include "exchange/tfrmexcelinterfacecontrols.h"
#include "platform/workbook.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>

// The window's frame: its pages, showing and closing, the two workbooks and the one way every
// page writes to them. The pages are built in tfrmexcelinterfacepages.cpp, the settings read and
// written in tfrmexcelinterfacesettings.cpp, the team live export, the reports and the lap-time
// sheets each in a file of their own.

using namespace Qt::StringLiterals;

namespace vantrel {

using namespace excelpages;

TfrmExcelInterface::TfrmExcelInterface(TfrmMain &main, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_main(main)
{
    setObjectName(u"frmExcelInterface"_s);
    setWindowTitle(u"Spreadsheet Export"_s);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"pgMain"_s);
    layout->addWidget(m_pages);
    m_tabLiveExport = new QWidget;
    m_tabLiveExport->setObjectName(u"tabLiveExport"_s);
    m_tabLapTimes = new QWidget;
    m_tabLapTimes->setObjectName(u"tabLapTimes"_s);
    m_tabReports = new QWidget;
    m_tabReports->setObjectName(u"tabReports"_s);
    m_pages->addTab(m_tabLiveExport, u"Team Live Export"_s);
    m_pages->addTab(m_tabLapTimes, u"Lap Times "_s);
    m_pages->addTab(m_tabReports, u"Reports"_s);
    buildLiveExportPage(m_tabLiveExport);
    buildReportsPage(m_tabReports);
    buildLapTimesPage(m_tabLapTimes);
    setReportExport(u"btnExportFastLap"_s, [this] { return ExportFastLap(); });
    setReportExport(u"btnExporttheoretical"_s, [this] { return ExportTheoretical(); });
    setReportExport(u"btnExportBestLapSectors"_s, [this] { return ExportBestLapSectors(); });
    setReportExport(u"btnExportBestSectors"_s, [this] { return ExportBestSectors(); });
    setReportExport(u"btnExportTowReports"_s, [this] { return ExportTowReports(); });
    setReportExport(u"btnStintReport"_s, [this] { return ExportStintReport(); });
    setReportExport(
        u"btnExportSectorAverages"_s, [this] { return btnExportSectorAveragesClick(); });
    setReportExport(u"btnExportSectorTimesLog"_s, [this] { return ExportSectorTimesLog(); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_tabLiveExport)
            tabLiveExportShow();
    });
    // "Set Team Car" while the window is open: its caption names the new team car at once.
    connect(&m_main.frameCommands(), &MainFrameCommands::teamCarsChanged, this,
        [this] { tabLiveExportShow(); });

    m_liveupdatetimer = new QTimer(this);
    m_liveupdatetimer->setObjectName(u"liveupdatetimer"_s);
    m_liveupdatetimer->setInterval(1000);
    connect(m_liveupdatetimer, &QTimer::timeout, this, [this] { LiveUpdateCheck(); });

    // The saved controls in the order they were made; the timer keeps its interval.
    for (QWidget *page : {m_tabLiveExport, m_tabLapTimes, m_tabReports}) {
        for (QObject *child : page->findChildren<QObject *>()) {
            if (qobject_cast<QCheckBox *>(child))
                m_layout.add(child, FormLayout::Kind::CheckBox);
            else if (qobject_cast<QComboBox *>(child))
                m_layout.add(child, FormLayout::Kind::ComboBox);
            else if (qobject_cast<QLineEdit *>(child)
                && !qobject_cast<QComboBox *>(child->parent()))
                m_layout.add(child, FormLayout::Kind::Edit);
        }
    }
    m_layout.add(m_liveupdatetimer, FormLayout::Kind::Timer);
    FormCreate();
}

TfrmExcelInterface::~TfrmExcelInterface() = default;

void TfrmExcelInterface::FormCreate()
{
    LastLapUpdated = 0;
    updateNewLaps = false;
    readSettings();
    {
        // Live updates are always off after creation; unchecking is not a click.
        const QSignalBlocker block(m_ckLiveUpdate);
        m_ckLiveUpdate->setChecked(false);
    }
    m_pages->setCurrentWidget(m_tabLiveExport);
    m_ckClass->setChecked(false);
    m_ckClass->hide();
    if (QAction *addClass = m_tabLapTimes->findChild<QAction *>(u"mnuAddClass"_s))
        addClass->setVisible(false);
}

void TfrmExcelInterface::FormClose()
{
    SaveSettings(this);
    hide();
}

void TfrmExcelInterface::FormHide()
{
    if (m_main.isVisible())
        m_main.activateWindow();
}

void TfrmExcelInterface::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TfrmExcelInterface::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page shows again with its window: its caption follows the team car of now.
    if (!event->spontaneous() && m_pages->currentWidget() == m_tabLiveExport)
        tabLiveExportShow();
}

void TfrmExcelInterface::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (isHidden())
        FormHide();
}

void TfrmExcelInterface::LoadWorkbook(QObject *sender)
{
    // A run of writes owns its workbook until it ends: no reload or replacement meanwhile.
    if (m_writing)
        return;
    const bool live = sender == m_btnLoadLiveWorkbook || sender == m_edtLiveWorkbook
        || sender == m_ckLiveUpdate;
    // Each workbook keeps its own failure: a good live Load says nothing of the report's.
    if (!live)
        m_reportLoadFailure.clear();
    QLineEdit *path = live ? m_edtLiveWorkbook : m_edtReportWorkbook;
    std::unique_ptr<Workbook> &slot = live ? m_liveWorkbook : m_reportWorkbook;
    const QFileInfo file(path->text().trimmed());
    if (path->text().trimmed().isEmpty() || !file.isFile()) {
        const bool wasChecked = m_ckLiveUpdate->isChecked();
        m_ckLiveUpdate->setChecked(false);
        // Cancelled, the box stays off and no second dialog opens.
        if (chooseWorkbook(path))
            m_ckLiveUpdate->setChecked(wasChecked);
        return;
    }
    const QString name = file.fileName();
    std::unique_ptr<Workbook> opened;
    try {
        if (slot && slot->fileName() == file.absoluteFilePath()) {
            setWindowTitle(name + u" already opened. Connecting to Spreadsheet Application."_s);
            slot->reload();
        } else {
            setWindowTitle(name + u" not opened. Opening workbook."_s);
            opened = OpenXlsxWorkbook(file.absoluteFilePath());
        }
    } catch (const WorkbookError &error) {
        // The path box now names the file that failed, so the workbook loaded before is let go:
        // no export may write into a workbook the box no longer names. Lists, buttons and timer
        // stay as they were; every writer finds no workbook until the next good load.
        slot.reset();
        if (!live)
            m_reportLoadFailure = error.reason();
        if (!m_exportingAll)
            ShowUserMessage(UserMessageKind::Information, error.reason());
        return;
    }
    if (opened)
        slot = std::move(opened);
    setWindowTitle(u"Connected to Spreadsheet Application, "_s + name + u'.');
    PopulateWorkSheets(slot.get());
    if (!live) {
        for (const char16_t *button : ExportAllButtons)
            m_tabReports->findChild<QPushButton *>(QString::fromUtf16(button))->setEnabled(true);
        m_tabReports->findChild<QPushButton *>(u"btnExportAll"_s)->setEnabled(true);
    }
    m_liveupdatetimer->start();
}

void TfrmExcelInterface::SelectWorkBook(QLineEdit *sender)
{
    chooseWorkbook(sender);
}

bool TfrmExcelInterface::chooseWorkbook(QLineEdit *sender)
{
    const QFileInfo current(sender->text().trimmed());
    OpenFilePrompt prompt;
    prompt.title = u"Select Workbook"_s;
    prompt.filter = u"Spreadsheet Files|*.xl*|All Files|*.*"_s;
    prompt.fileName = sender->text();
    prompt.folder = current.absolutePath();
    const std::optional<QString> chosen = AskOpenFileName(prompt);
    if (!chosen)
        return false;
    sender->setText(*chosen);
    LoadWorkbook(sender);
    return true;
}

void TfrmExcelInterface::PopulateWorkSheets(Workbook *sender)
{
    if (!sender)
        return;
    const bool live = sender == m_liveWorkbook.get();
    QWidget *page = live ? m_tabLiveExport : m_tabReports;
    const QStringList names = sender->sheetNames();
    const auto refill = [&names](QComboBox *box) {
        const QString kept = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(names);
        box->setCurrentIndex(box->findText(kept, Qt::MatchFixedString));
        box->setCurrentText(kept);
    };
    for (QComboBox *box : dropDownsOf(page))
        refill(box);
    if (live) {
        for (QComboBox *box : dropDownsOf(m_tabLapTimes))
            refill(box);
    }
}

void TfrmExcelInterface::LiveSheetDropDown()
{
    LoadWorkbook(m_edtLiveWorkbook);
}

void TfrmExcelInterface::ReportSheetDropDown()
{
    LoadWorkbook(m_edtReportWorkbook);
}

void TfrmExcelInterface::tabLiveExportShow()
{
    LiveSession &session = m_main.session();
    QString caption;
    {
        const QMutexLocker lock(&session.input().InputLock);
        caption = TeamCarCaption(session.model().TeamCarInfo);
    }
    m_ckLiveUpdate->setText(caption);
}

CellWriteResult TfrmExcelInterface::WriteToWorkbook(
    Workbook &workbook, const CellOperations &operations, CellRefusal refusal, bool reportInCaption)
{
    // The writes run on a thread of their own while the dialog keeps the window answering;
    // the workbook is used by that thread alone until it ends. A timer tick or a button that
    // comes meanwhile writes nothing: its laps stay due for the next run.
    CellWriteResult result;
    if (m_writing) {
        result.cancelled = true;
        return result;
    }
    m_writing = true;
    const auto writingEnds = qScopeGuard([this] { m_writing = false; });
    std::atomic<bool> cancel = false;
    QProgressDialog progress(u"Writing to the workbook..."_s, u"Cancel"_s, 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QEventLoop loop;
    QThread *worker = QThread::create([&] {
        result = ApplyCellOperations(
            workbook, operations,
            [&](qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                QMetaObject::invokeMethod(
                    &progress, [&progress, percent] { progress.setValue(percent); },
                    Qt::QueuedConnection);
                return !cancel.load();
            },
            refusal);
    });
    connect(&progress, &QProgressDialog::canceled, &loop, [&cancel] { cancel = true; });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    progress.reset();
    if (reportInCaption && !result.error.isEmpty())
        setWindowTitle(u"Could not write to the workbook: "_s + result.error);
    else if (reportInCaption && !result.missingSheets.isEmpty())
        setWindowTitle(u"The workbook has no sheet "_s + result.missingSheets.join(u", "_s));
    else if (!result.error.isEmpty())
        ShowUserMessage(
            UserMessageKind::Error, u"Could not write to the workbook: "_s + result.error);
    else if (!result.missingSheets.isEmpty())
        ShowUserMessage(UserMessageKind::Error,
            u"The workbook has no sheet "_s + result.missingSheets.join(u", "_s)
                + u"; load it again and choose the sheet."_s);
    return result;
}

void AttachExcelInterface(TfrmMain &main, WindowRegistry &registry)
{
    registry.registerWindow(u"TfrmExcelInterface"_s,
        [&main](QWidget *owner) { return new TfrmExcelInterface(main, owner); });
    // No template lists the window; "Load Settings" sets it up again from the chosen file.
    WindowLayoutHooks hooks;
    hooks.reload = [](QWidget *window) {
        if (auto *excel = qobject_cast<TfrmExcelInterface *>(window))
            excel->FormCreate();
    };
    main.templateWindows().registerLayout(u"frmExcelInterface"_s, std::move(hooks));
}

} // namespace vantrel

#include "moc_tfrmexcelinterface.cpp"
