/*
 * Drives the quick-print window through its check boxes, combo boxes and Print button, then
 * compares the recorded documents, the message texts and the PDF files with what each choice
 * should give. A base fixture builds the main window offline with its report and map windows, and
 * a derived one loads the demo race on top. Tests pick boxes with check(), run print() until the
 * command has ended, and only then read documents(), since that list describes the finished run.
 * Replaced question, message and printer handlers keep dialogs from blocking; one test puts the
 * real print dialog back and operates it from a timer.
 */
#include "exchange/tfrmquickprint.h"

#include "platform/inifile.h"
#include "shell/mainprint.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"
#include "windows/tf1.h"
#include "windows/tf2.h"
#include "windows/tf3.h"
#include "windows/tf4.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "../windows/mainwindowtest.h"
#include "support/lookimage.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// check() and the round-trip test both walk this list, so a box missing here would keep whatever
// state it had and would not be tested.
const QStringList QuickPrintBoxes {u"cbxPrintF4"_s, u"cbxPrintF1"_s, u"cbxPrintF2"_s,
    u"cbxPrintF3"_s, u"cbxPrintSF4"_s, u"cbxPrintSF1"_s, u"cbxPrintGroup"_s, u"cbxPrintMaps"_s};

// The program started offline in a folder of its own with the report windows, the track maps
// and the quick-print window attached as the program's main file attaches them; every document
// goes to a PDF file of its own and report windows get no wait.
class QuickPrintWindow : public test::MainWindowTest
{
protected:
    // The order matters: the report windows are attached to the registry before the startup
    // windows are shown, and the track map file name is on disk before the track maps are
    // installed. A failed assertion leaves only this function, so a derived SetUp has to ask for
    // it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Every question is answered No at once, so no modal box can hold up a test; messages are
        // collected in order for the tests to compare as a whole list.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachLapTimes(*m_window, registry);
        AttachFastestSplits(*m_window, registry);
        AttachBestLaps(*m_window, registry);
        AttachTrapSpeeds(*m_window, registry);
        AttachQuickPrint(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        {
            // The demo's track map, copied: the restored session writes its track beside it.
            const QDir demo(QFileInfo(QStringLiteral(VANTREL_DEMO_RACE)).absolutePath());
            for (const QString &name : {u"demo_race.csv"_s, u"demo_race_Pit.csv"_s})
                ASSERT_TRUE(QFile::copy(demo.filePath(name), m_dir.filePath(name)));
            // The setting names the copy in the test folder, not the demo file itself, and
            // updateFile() writes it out before InstallTrackMaps() runs below.
            IniFile ini(m_window->ProgramSettingsFileName());
            ini.writeString(u"TrackMap"_s, u"filename"_s, m_dir.filePath(u"demo_race.csv"_s));
            ASSERT_TRUE(ini.updateFile());
        }
        InstallTrackMaps(*m_window);
        // The cast gives null both for an unregistered window and for one of another class, so the
        // assertion covers both.
        window = qobject_cast<TfrmQuickPrint *>(m_window->startupWindow(u"frmQuickPrint"_s));
        ASSERT_NE(window, nullptr);
        window->setPrepareWait(0);
        window->setRecording(true);
        // Numbers start at 0 and follow the order of documents(), so documents()[2] is written to
        // doc2.pdf.
        window->setOutputFileNamer(
            [this](int document) { return m_dir.filePath(u"doc%1.pdf"_s.arg(document)); });
        // The printer as it stands: each document goes to its file above.
        window->setPrinterQuestion([](QPrinter &) { return true; });
    }

    // Google Test allows its fatal assertions only in functions returning void, so a wrong name or
    // widget type records a failure here and null is still returned.
    template<typename T> T *child(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }

    // Sets the exact selection: boxes that are not named are unchecked, so nothing carries over
    // from the start state or an earlier call.
    void check(const QStringList &names)
    {
        for (const QString &name : QuickPrintBoxes)
            child<QCheckBox>(name)->setChecked(names.contains(name));
    }

    // Print, until the command has ended.
    void print()
    {
        window->show();
        child<QPushButton>(u"btnPrint"_s)->click();
        // The wait runs the event loop, so printing that goes on after click() returns can finish.
        // On a timeout the assertion leaves only print(), and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->printing(); }, vantrel::test::EventDeadlineMs));
    }

    QString pageLine() const { return PrintHeaderText(m_window->environment().title); }

    // The grid titles of a document, in order.
    static QStringList titles(const QuickPrintDocument &document)
    {
        QStringList found;
        for (const PrintCanvas::Item &item : document.items) {
            // The text must hold the print time, which keeps the page line out unless it has the
            // same wording. Only the first word is kept: "Laps (Printed at: 12:00)" gives "Laps".
            if (item.title && item.text.contains(u"(Printed at:"_s))
                found << item.text.section(u' ', 0, 0);
        }
        return found;
    }

    std::vector<PrintCanvas::Item> pageLines(const QuickPrintDocument &document) const
    {
        std::vector<PrintCanvas::Item> found;
        for (const PrintCanvas::Item &item : document.items) {
            // The whole text must match, unlike the grid titles, which are found by a part of
            // theirs.
            if (item.title && item.text == pageLine())
                found.push_back(item);
        }
        return found;
    }

    // Cut to the first word in the same way as titles(), so that the two can be compared directly.
    static QString caption(QWidget *window) { return window->windowTitle().section(u' ', 0, 0); }

    QWidget *report(const QString &name) const { return m_window->startupWindow(name); }

    QStringList messages;
    TfrmQuickPrint *window = nullptr;
};

// Covers three things in turn: the start state, saving on hide and loading in FormCreate(), and a
// print with nothing selected, which still reports its count and closes the window.
TEST_F(QuickPrintWindow, BoxesStartCheckedRoundTripAndNothingCheckedPrintsNothing)
{
    for (const QString &name : QuickPrintBoxes)
        EXPECT_TRUE(child<QCheckBox>(name)->isChecked()) << qPrintable(name);
    EXPECT_EQ(child<QComboBox>(u"cbxFontSize"_s)->currentText(), u"Auto"_s);
    EXPECT_EQ(child<QComboBox>(u"cbxCopies"_s)->count(), 10);

    check({u"cbxPrintF1"_s, u"cbxPrintMaps"_s});
    // Changed only to show that the number of copies is not saved; the missing key is checked
    // below.
    child<QComboBox>(u"cbxCopies"_s)->setCurrentText(u"3"_s);
    window->show();
    window->hide(); // hiding saves
    const IniFile saved(m_window->ProgramSettingsFileName());
    // Each default is the opposite of the expected value, so a key that was never written fails
    // the test instead of passing by chance.
    EXPECT_TRUE(saved.readBool(u"QuickPrint"_s, u"cbxPrintF1"_s, false));
    EXPECT_FALSE(saved.readBool(u"QuickPrint"_s, u"cbxPrintF2"_s, true));
    EXPECT_FALSE(saved.valueExists(u"QuickPrint"_s, u"cbxCopies"_s));
    // All boxes are checked again before loading, so FormCreate() must really clear the six that
    // were saved as unchecked.
    check(QuickPrintBoxes);
    window->FormCreate();
    for (const QString &name : QuickPrintBoxes)
        EXPECT_EQ(child<QCheckBox>(name)->isChecked(),
            name == u"cbxPrintF1"_s || name == u"cbxPrintMaps"_s)
            << qPrintable(name);

    check({});
    print();
    EXPECT_EQ(messages, QStringList {u"0 Reports Printed."_s});
    EXPECT_TRUE(window->documents().empty());
    EXPECT_FALSE(window->isVisible());
}

// A bad copy count stops the command before any document is made and leaves the window open,
// whereas printing nothing closes it.
TEST_F(QuickPrintWindow, CopiesThatAreNoWholeNumberPrintNothing)
{
    check({u"cbxPrintF4"_s});
    // Relies on the combo box being editable: a fixed list would ignore a text it does not
    // contain.
    child<QComboBox>(u"cbxCopies"_s)->setCurrentText(u"x"_s);
    print();
    EXPECT_EQ(messages, QStringList {u"Copies must be a whole number."_s});
    EXPECT_TRUE(window->documents().empty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"doc0.pdf"_s)));
    EXPECT_TRUE(window->isVisible());
}

// The demo race as a user would have it, every report and map printed.
class QuickPrintDemo : public QuickPrintWindow
{
protected:
    void SetUp() override
    {
        QuickPrintWindow::SetUp();
        // A fatal failure in the base SetUp returns only from that call, so without this check the
        // code below could use a window that was never made.
        if (HasFatalFailure())
            return;
        m_window->resize(1200, 800);
        restoreDemoRace();
        // Held while the model is read and changed, and released when SetUp ends, before any test
        // prints.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        // Index 3 is read next, so at least four rows are needed. The fourth car on the scoreboard
        // becomes the team car.
        ASSERT_GT(model().ViewScoreboard.length(), 3);
        model().TeamCarIndex = model().ViewScoreboard[3].CompetitorIndex;
        model().TeamCarInfo = model().ViewCompetitors[model().TeamCarIndex];
    }
};

// Eight boxes give six reports, because the group and maps boxes only change the layout. With the
// map beside the grid there are three documents: the group, F3 and the map page. If the map takes
// its own page there are four, and F3 moves from index 1 to 2.
TEST_F(QuickPrintDemo, GroupedReportsShareADocumentWithTheMapBesideTrapSpeeds)
{
    check(QuickPrintBoxes);
    report(u"F1"_s)->show(); // a visible report stays visible
    print();
    EXPECT_EQ(messages, QStringList {u"6 Reports Printed."_s});
    const std::vector<QuickPrintDocument> &documents = window->documents();
    ASSERT_GE(documents.size(), 3u);
    const QuickPrintDocument &grouped = documents[0];
    EXPECT_EQ(titles(grouped),
        (QStringList {
            caption(report(u"F4"_s)), caption(report(u"F1"_s)), caption(report(u"F2"_s))}));
    // The track map right of the trap-speed grid, or on a page of its own after it.
    const bool besideGrid = documents.size() == 3;
    const QuickPrintDocument &mapDocument = besideGrid ? grouped : documents[1];
    ASSERT_EQ(mapDocument.maps.size(), 1u);
    const QuickPrintDocument::Map &trackMap = mapDocument.maps[0];
    if (besideGrid) {
        int gridRight = 0, gridTop = 0, gridBottom = 0;
        bool trapSpeeds = false;
        for (const PrintCanvas::Item &item : grouped.items) {
            // The added space keeps a longer word that begins with the same caption from matching.
            if (item.title && item.text.startsWith(caption(report(u"F2"_s)) + u' ')) {
                trapSpeeds = true;
                gridTop = item.box.top();
            } else if (trapSpeeds && !item.title && item.page == trackMap.page) {
                // Items after the trap-speed title on the map's page make up the grid. QRect's
                // right() and bottom() name the last pixel inside: left 10 and width 5 give
                // right() 14, so adding 1 gives the true edge, 15.
                gridRight = std::max(gridRight, item.box.right() + 1);
                gridBottom = std::max(gridBottom, item.box.bottom() + 1);
            }
        }
        EXPECT_GT(trackMap.block.left(), gridRight);
        EXPECT_GT(trackMap.block.top(), gridTop);
        // The map's lower edge must line up exactly with the bottom of the grid.
        EXPECT_EQ(trackMap.block.top() + trackMap.block.height(), gridBottom);
    }
    // F3 is a document of its own, with the page line at the top and the foot.
    const QuickPrintDocument &lapTimes = documents[besideGrid ? 1 : 2];
    EXPECT_EQ(titles(lapTimes), QStringList {caption(report(u"F3"_s))});
    const auto lines = pageLines(lapTimes);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().page, 0);
    if (lapTimes.footer) {
        // One line for the head and one for the foot. On a one-page document both are on page 0,
        // so the comparison of their tops is what tells them apart.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines.back().page, lapTimes.pages - 1);
        EXPECT_GT(lines.back().box.top(), lines.front().box.top());
    }
    // Both maps on one page, the best-lap map in the upper half.
    const QuickPrintDocument &maps = documents.back();
    ASSERT_EQ(maps.maps.size(), 2u);
    EXPECT_EQ(maps.pages, 1);
    EXPECT_EQ(maps.maps[0].window, BestMapName(BestMap::Lap));
    EXPECT_EQ(maps.maps[1].window, BestMapName(BestMap::Splits));
    const QPrinter &printer = window->printer();
    // Taken in pixels at the printer's own resolution, to compare with the map blocks.
    const int half = printer.pageLayout().paintRectPixels(printer.resolution()).height() / 2;
    EXPECT_LT(maps.maps[0].block.top(), half);
    EXPECT_GE(maps.maps[1].block.top(), half);
    EXPECT_GE(maps.maps[1].block.top(), maps.maps[0].block.top() + maps.maps[0].block.height());
    // Windows opened for printing are hidden again; the visible one stays.
    EXPECT_TRUE(report(u"F1"_s)->isVisible());
    EXPECT_FALSE(report(u"F2"_s)->isVisible());
    EXPECT_FALSE(m_window->openCommands().bestMap(BestMap::Lap)->isVisible());
    EXPECT_FALSE(m_window->openCommands().bestMap(BestMap::Splits)->isVisible());

    // PNG pages of the PDFs, to look at.
    const QString grabs = qEnvironmentVariable("VANTREL_GRAB_DIR");
    // Runs only when the variable is set. The result of pdftoppm is not checked, so a missing tool
    // does not fail the test.
    if (!grabs.isEmpty()) {
        for (size_t k = 0; k < documents.size(); ++k) {
            const QString pdf = m_dir.filePath(u"doc%1.pdf"_s.arg(k));
            QProcess::execute(u"pdftoppm"_s,
                {u"-png"_s, u"-r"_s, u"60"_s, pdf,
                    QDir(grabs).filePath(u"quickprint-doc%1"_s.arg(k))});
        }
        window->show();
        EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"quickprint-window.png"_s));
    }
}

// The map is placed by the trap-speed grid, so a group without F2 has none, even with grouping on.
TEST_F(QuickPrintDemo, WithoutTrapSpeedsTheGroupEndsAfterF1WithoutAMap)
{
    check({u"cbxPrintF4"_s, u"cbxPrintF1"_s, u"cbxPrintGroup"_s});
    print();
    EXPECT_EQ(messages, QStringList {u"2 Reports Printed."_s});
    ASSERT_EQ(window->documents().size(), 1u);
    const QuickPrintDocument &document = window->documents()[0];
    EXPECT_EQ(titles(document), (QStringList {caption(report(u"F4"_s)), caption(report(u"F1"_s))}));
    EXPECT_TRUE(document.maps.empty());
}

// Without grouping, two reports and one map make three documents. Copies are set on the printer,
// so asking for two does not double the recorded documents.
TEST_F(QuickPrintDemo, UngroupedEachReportAndMapIsADocumentInTheChosenFontAndCopies)
{
    check({u"cbxPrintF4"_s, u"cbxPrintF1"_s, u"cbxPrintSF4"_s});
    child<QComboBox>(u"cbxFontSize"_s)->setCurrentText(u"12"_s);
    child<QComboBox>(u"cbxCopies"_s)->setCurrentText(u"2"_s);
    // Opened before printing, so the last check can show that printing leaves a map window visible
    // if the user had it open.
    m_window->openCommands().ShowBestMap(BestMap::Lap, true);
    QWidget *bestLap = m_window->openCommands().bestMap(BestMap::Lap);
    ASSERT_NE(bestLap, nullptr);
    ASSERT_TRUE(bestLap->isVisible());
    print();
    EXPECT_EQ(messages, QStringList {u"3 Reports Printed."_s});
    EXPECT_EQ(window->printer().copyCount(), 2);
    const std::vector<QuickPrintDocument> &documents = window->documents();
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(titles(documents[0]), QStringList {caption(report(u"F4"_s))});
    EXPECT_EQ(titles(documents[1]), QStringList {caption(report(u"F1"_s))});
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_TRUE(documents[k].footer);
        for (const PrintCanvas::Item &item : documents[k].items) {
            // The chosen size is an upper limit for grid text; titles are left out of the check.
            if (!item.title) {
                EXPECT_LE(item.pointSize, 12) << item.text.toStdString();
            }
        }
    }
    EXPECT_TRUE(documents[2].mapPage);
    EXPECT_GT(QFileInfo(m_dir.filePath(u"doc2.pdf"_s)).size(), 2000);
    EXPECT_TRUE(bestLap->isVisible());
}

// What a user does without a printer: Print, then in the standard print dialog "Print to File
// (PDF)" and a file name. Every report and map of the command lands in that one file.
TEST_F(QuickPrintDemo, PrintsToAPdfFileChosenInThePrintDialog)
{
    // Empty functions remove the fixture's file names and its automatic yes, so the output goes
    // where the dialog says.
    window->setOutputFileNamer({});
    window->setPrinterQuestion({}); // the program's own print dialog
    const QString pdf = m_dir.filePath(u"reports.pdf"_s);
    // Grouped reports with the map beside the trap speeds, then each map on a page of its own.
    check({u"cbxPrintF4"_s, u"cbxPrintF1"_s, u"cbxPrintF2"_s, u"cbxPrintSF4"_s, u"cbxPrintSF1"_s,
        u"cbxPrintGroup"_s});

    QStringList seen;
    bool dialogShown = false;
    QTimer driver;
    driver.setInterval(50);
    // A modal dialog holds the command until it closes, but its event loop still fires timers, so
    // this handler can fill it in. The flag is set before any work, so later ticks do nothing.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialogShown)
            return;
        dialogShown = true;
        EXPECT_EQ(dialog->objectName(), u"PrintDialog"_s);
        EXPECT_TRUE(test::SaveImageToLookAt(dialog->grab().toImage(), u"quickprint_dialog.png"_s));
        // These are object names inside Qt's own print dialog, not public API, so another dialog
        // or Qt version may lack them.
        auto *printers = dialog->findChild<QComboBox *>(u"printers"_s);
        auto *fileName = dialog->findChild<QLineEdit *>(u"filename"_s);
        if (!printers || !fileName) {
            ADD_FAILURE() << "the print dialog has no printer list or file name";
            // Closing the dialog lets print() end; left open, it would keep the test waiting.
            dialog->reject();
            return;
        }
        // The names are kept so that a failure further down can list which printers were offered.
        for (int i = 0; i < printers->count(); ++i)
            seen << printers->itemText(i);
        const int toFile = printers->findText(u"Print to File (PDF)"_s);
        EXPECT_GE(toFile, 0);
        printers->setCurrentIndex(toFile);
        fileName->setText(pdf);
        dialog->accept();
    });
    // Must run before print(), because nothing after that call is reached while the dialog is
    // open.
    driver.start();
    print();
    driver.stop();
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(seen.contains(u"Print to File (PDF)"_s)) << seen.join(u", "_s).toStdString();
    EXPECT_EQ(messages, QStringList {u"5 Reports Printed."_s});
    const std::vector<QuickPrintDocument> &documents = window->documents();
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(titles(documents[0]),
        (QStringList {
            caption(report(u"F4"_s)), caption(report(u"F1"_s)), caption(report(u"F2"_s))}));
    EXPECT_TRUE(documents[1].mapPage && documents[2].mapPage);

    // One file holds them all, each document from a page of its own.
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    ASSERT_TRUE(info.waitForFinished(vantrel::test::ProcessDeadlineMs));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QString pages = text.section(u"Pages:"_s, 1).section(u'\n', 0, 0).trimmed();
    // The group's pages plus one for each of the two maps: a group of 2 pages must give 4. Missing
    // pdfinfo output converts to 0 and fails.
    EXPECT_EQ(pages.toInt(), documents[0].pages + 2) << text.toStdString();

    // The first page as the user sees it.
    QProcess render;
    const QString stem = m_dir.filePath(u"page"_s);
    // With -singlefile, pdftoppm adds no page number to the name, so the picture is exactly the
    // stem plus ".png".
    render.start(u"pdftoppm"_s,
        {u"-png"_s, u"-r"_s, u"60"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, pdf,
            stem});
    ASSERT_TRUE(render.waitForFinished(vantrel::test::ProcessDeadlineMs));
    const QImage first(stem + u".png"_s);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(first, u"quickprint_page1.png"_s));
    // Every second pixel in both directions is sampled, a quarter of the page. An A4 page at 60
    // dpi is about 496 by 702 pixels, or some 87,000 samples, so 500 dark ones rule out a blank
    // page without depending on exact rendering.
    int dark = 0;
    for (int y = 0; y < first.height(); y += 2) {
        for (int x = 0; x < first.width(); x += 2)
            dark += qGray(first.pixel(x, y)) < 128;
    }
    EXPECT_GT(dark, 500); // page line, grid text and rules
}

} // namespace
} // namespace vantrel
