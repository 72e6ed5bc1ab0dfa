/*
 * Drives the spreadsheet export window through its own buttons, boxes and menu actions, then
 * checks captions, messages, settings files and the workbooks as saved on disk. A test names a
 * workbook in a text box or through the answered file dialog, clicks Load so that the sheet lists
 * fill, picks sheets and start cells, runs an export or a live update pass, and opens the saved
 * file again to read its cells. Race data come from the session model, which the tests read and
 * change under its lock and release before they click. Dialog handlers are program-wide, so the
 * fixture installs them for a test and clears those that may point into it.
 */
#include "../shell/offlinewindow.h"
#include "../windows/mainwindowtest.h"
#include "exchange/tfrmexcelinterface.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/workbook.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "support/lookimage.h"
#include "support/xlsxtemplate.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Lists the entries in the order the drop-down shows them, so a comparison also catches a wrong
// order or a name listed twice. A box without entries gives an empty list, whatever text its edit
// field holds.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The program started offline in a folder of its own with the export window attached as the
// program's main file attaches it; two workbooks with the sheets Laps and Gaps beside it.
class ExcelInterfaceWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The handlers go in before the main window is built, so a question or message raised
        // while it starts is already answered or collected by the test. A question gets the answer
        // No.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        // Returns whatever answer holds at the time of the prompt, so a test sets it just before a
        // click. The filter is recorded too, which lets a test count the dialogs and see which
        // kind of file was asked for.
        SetOpenFileHandler([this](const OpenFilePrompt &prompt) {
            prompts << prompt.filter;
            return answer;
        });
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        // The order matters here: the export window is attached first, the startup windows are
        // shown from the same registry next, and then the window can be found by its name.
        WindowRegistry registry;
        AttachExcelInterface(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        window
            = qobject_cast<TfrmExcelInterface *>(m_window->startupWindow(u"frmExcelInterface"_s));
        ASSERT_NE(window, nullptr);
        // Both files are written anew for a test. In the cell checks below sheet 0 is Laps and
        // sheet 1 is Gaps, while rows and columns count from 1: cellText(0, 11, 1) is cell A11 of
        // Laps.
        teamFile = m_dir.filePath(u"team.xlsx"_s);
        reportFile = m_dir.filePath(u"reports.xlsx"_s);
        ASSERT_TRUE(test::WriteTemplateWorkbook(teamFile));
        ASSERT_TRUE(test::WriteTemplateWorkbook(reportFile));
    }

    void TearDown() override
    {
        // Tests install save and text prompt handlers that hold references to their local
        // variables, and those are gone once the test body has ended. Clearing the handlers before
        // the base class takes the window down keeps them from being called in that time.
        SetOpenFileHandler({});
        SetSaveFileHandler({});
        SetTextPromptHandler({});
        test::MainWindowTest::TearDown();
    }

    template<typename T> T *child(const QString &name) const
    {
        // The lookup goes by object name and type, so a control of another class under the same
        // name counts as missing. EXPECT is used because an ASSERT cannot stand in a function that
        // returns a value.
        T *found = window->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << qPrintable(name);
        return found;
    }

    // QPushButton::click() runs the connected code before it returns, so results can be checked on
    // the next line. It does nothing on a disabled button, so a report button must be enabled, as
    // a report Load does, before a test clicks it.
    void click(const QString &button) { child<QPushButton>(button)->click(); }

    // The Lap Times grid's control at a row (0 = the header labels) and column.
    template<typename T> T *at(int row, int column) const
    {
        // An empty place or a control of another type gives null without a failure, unlike
        // child(): tests use the null to show that a row or column is not there. In a row, column
        // 0 is the check box with the car number, 1 the sheet list, 2 to 11 the fixed cell boxes,
        // and the section boxes start at 12.
        auto *grid = window->findChild<QGridLayout *>(u"grdLapTimes"_s);
        QLayoutItem *item = grid ? grid->itemAtPosition(row, column) : nullptr;
        return item ? qobject_cast<T *>(item->widget()) : nullptr;
    }

    QString programSettings() const { return ProgramSettingsSaveFile(SettingsBasePath()); }

    TfrmExcelInterface *window = nullptr;
    QString teamFile;
    QString reportFile;
    // Without a value the open dialog counts as cancelled, which is how a test starts. A path set
    // here answers later prompts too, until it is changed.
    std::optional<QString> answer;
    QStringList prompts;
    QStringList messages;
};

TEST_F(ExcelInterfaceWindow, LoadAsksForAFileAndCancelChangesNothing)
{
    EXPECT_EQ(m_window->menus().item(u"mnuExcelExport"_s)->text(), u"Export to Spreadsheet"_s);
    auto *enabled = child<QCheckBox>(u"ckLiveUpdate"_s);
    // Live update is switched on first, so the cancelled Load has something to switch off again.
    enabled->setChecked(true);
    click(u"btnLoadLiveWorkbook"_s);
    // One dialog, cancelled: no workbook, the box off, no timer.
    EXPECT_EQ(prompts, QStringList {u"Spreadsheet Files|*.xl*|All Files|*.*"_s});
    EXPECT_FALSE(enabled->isChecked());
    EXPECT_EQ(window->LiveWorkbook(), nullptr);
    EXPECT_EQ(child<QLineEdit>(u"edtLiveWorkbook"_s)->text(), u"Double Click to Select Workbook"_s);
    EXPECT_FALSE(window->findChild<QTimer *>(u"liveupdatetimer"_s)->isActive());
}

TEST_F(ExcelInterfaceWindow, LoadFillsTheSheetListsOfItsPages)
{
    // A per-car row of the Lap Times page brings a drop-down of its own.
    auto *perCar = new QComboBox(child<QWidget>(u"tabLapTimes"_s));
    // An editable box can hold a text that is not among its entries. The box is still empty here,
    // so Gaps is plain text that filling the list must neither lose nor replace.
    perCar->setEditable(true);
    perCar->setCurrentText(u"Gaps"_s);
    answer = teamFile;
    click(u"btnLoadLiveWorkbook"_s);
    ASSERT_NE(window->LiveWorkbook(), nullptr);
    EXPECT_EQ(window->windowTitle(), u"Connected to Spreadsheet Application, team.xlsx."_s);
    const QStringList sheets {u"Laps"_s, u"Gaps"_s};
    for (const QString &page : {u"tabLiveExport"_s, u"tabLapTimes"_s}) {
        // findChildren searches the page at all depths, so the box added above is checked together
        // with the page's own ones.
        const QList<QComboBox *> boxes = child<QWidget>(page)->findChildren<QComboBox *>();
        ASSERT_FALSE(boxes.isEmpty());
        for (const QComboBox *box : boxes)
            EXPECT_EQ(itemsOf(box), sheets) << qPrintable(box->objectName());
    }
    EXPECT_EQ(perCar->currentText(), u"Gaps"_s); // each keeps its own text
    EXPECT_EQ(child<QComboBox>(u"cbxLapSheet"_s)->currentText(), u"Select"_s);
    // The live Load leaves the lists of the report page alone; they are filled by the report
    // workbook's own Load further down.
    EXPECT_TRUE(itemsOf(child<QComboBox>(u"cbxFastLapSheet"_s)).isEmpty());
    EXPECT_TRUE(window->findChild<QTimer *>(u"liveupdatetimer"_s)->isActive());

    // The report Load fills page 3 and enables the five visible export buttons.
    for (const QString &button : {u"btnExportFastLap"_s, u"btnExporttheoretical"_s,
             u"btnExportBestLapSectors"_s, u"btnExportBestSectors"_s, u"btnExportAll"_s})
        child<QPushButton>(button)->setEnabled(false);
    // A path already in the box is loaded without a dialog, which is why the count of prompts
    // stays at 1 to the end of the test.
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    for (const QComboBox *box : child<QWidget>(u"tabReports"_s)->findChildren<QComboBox *>())
        EXPECT_EQ(itemsOf(box), sheets) << qPrintable(box->objectName());
    for (const QString &button : {u"btnExportFastLap"_s, u"btnExporttheoretical"_s,
             u"btnExportBestLapSectors"_s, u"btnExportBestSectors"_s, u"btnExportAll"_s})
        EXPECT_TRUE(child<QPushButton>(button)->isEnabled()) << qPrintable(button);
    EXPECT_FALSE(child<QPushButton>(u"btnExportTrackMap"_s)->isVisible());
    EXPECT_EQ(prompts.size(), 1); // only the team workbook had to be chosen
}

TEST_F(ExcelInterfaceWindow, RefusedWorkbookAndRenamedSheetAreReported)
{
    const QString ods = m_dir.filePath(u"team.ods"_s);
    // The copy has the same bytes as the good workbook, so its refusal can come from nothing but
    // the .ods name.
    QFile::copy(teamFile, ods);
    child<QLineEdit>(u"edtLiveWorkbook"_s)->setText(ods);
    click(u"btnLoadLiveWorkbook"_s);
    EXPECT_EQ(window->LiveWorkbook(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(u"Save it as .xlsx"_s));
    EXPECT_FALSE(window->findChild<QTimer *>(u"liveupdatetimer"_s)->isActive());

    child<QLineEdit>(u"edtLiveWorkbook"_s)->setText(teamFile);
    click(u"btnLoadLiveWorkbook"_s);
    ASSERT_NE(window->LiveWorkbook(), nullptr);
    // The user renames Gaps in the spreadsheet program after the lists were filled.
    QFile::remove(teamFile);
    {
        // The library writes the file in workbook_close(), which also frees the book, so the
        // contents may be read after that call and the pointer must not be used again.
        lxw_workbook *book = workbook_new(teamFile.toLocal8Bit().constData());
        workbook_add_worksheet(book, "Laps");
        workbook_add_worksheet(book, "Gaps 2");
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    // The contents are taken after the rename and compared after the write. An operation aimed at
    // a missing sheet must leave the file as it was and report the sheet in missingSheets as well
    // as in a message.
    const auto before = test::PackageParts(teamFile);
    CellOperations ops;
    ops.number(u"Gaps"_s, 2, 2, 1.5);
    const CellWriteResult result = window->WriteToWorkbook(*window->LiveWorkbook(), ops);
    EXPECT_EQ(result.missingSheets, QStringList {u"Gaps"_s});
    EXPECT_EQ(test::PackageParts(teamFile), before);
    EXPECT_TRUE(messages.last().contains(u"no sheet Gaps"_s)) << qPrintable(messages.last());
}

TEST_F(ExcelInterfaceWindow, ExportAllNamesTheReportsThatFailed)
{
    window->setReportExport(u"btnExportFastLap"_s, [] { return ReportOutcome {true, {}, {}}; });
    window->setReportExport(u"btnExporttheoretical"_s, [] {
        return ReportOutcome {true, {}, u"the disk is full"_s};
    });
    window->setReportExport(u"btnExportBestSectors"_s, [] {
        return ReportOutcome {true, {u"Sectors"_s}, {}};
    });
    window->setReportExport(u"btnExportBestLapSectors"_s, {}); // no writer
    // The message follows the window's own order of reports, not the order in which they were set
    // above: Best Lap Sectors comes before Best Sectors although it was set last. One failing
    // report does not stop those after it.
    click(u"btnExportAll"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(),
        u"Export Complete. Continue.\n\nNot written:\n"
        "Theoretical Ranking: the disk is full\n"
        "Best Lap Sectors: this report cannot be exported yet\nBest Sectors: no sheet Sectors"_s);
}

TEST_F(ExcelInterfaceWindow, TeamCarCaptionAndPagesOnTheDemoRace)
{
    restoreDemoRace();
    {
        // The braces end the lock before the clicks below, so the window's own code runs without
        // this thread still holding the model.
        const QMutexLocker locked(&lock());
        model().TeamCarInfo = model().LiveCompetitors[0];
    }
    child<QLineEdit>(u"edtLiveWorkbook"_s)->setText(teamFile);
    click(u"btnLoadLiveWorkbook"_s);
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    ASSERT_NE(window->LiveWorkbook(), nullptr);
    ASSERT_NE(window->ReportWorkbook(), nullptr);
    for (const QString &name : {u"cbxLapSheet"_s, u"cbxLapTimeSheet"_s})
        child<QComboBox>(name)->setCurrentText(u"Laps"_s);
    child<QComboBox>(u"cbxFastLapSheet"_s)->setCurrentText(u"Gaps"_s);
    window->show();
    window->resize(900, 700);
    auto *pages = child<QTabWidget>(u"pgMain"_s);
    QString number;
    int laps = 0;
    {
        const QMutexLocker locked(&lock());
        number = model().TeamCarInfo.Number;
        laps = model().TeamCarInfo.Laps;
    }
    // A team car without laps would make the caption check below say little, so the restored race
    // must give it at least one.
    ASSERT_GT(laps, 0);
    EXPECT_EQ(child<QCheckBox>(u"ckLiveUpdate"_s)->text(),
        u"Enabled for TeamCar #%1 Lap %2"_s.arg(number).arg(laps));
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_liveexport.png"_s));
    pages->setCurrentIndex(2);
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_reports.png"_s));
}

TEST_F(ExcelInterfaceWindow, SetTeamCarWhileTheWindowIsOpenRenamesTheCaptionAtOnce)
{
    restoreDemoRace();
    window->show();
    auto *enabled = child<QCheckBox>(u"ckLiveUpdate"_s);
    EXPECT_EQ(enabled->text(), u"Enabled (TeamCar not selected)"_s);
    QString number;
    int laps = 0;
    {
        const QMutexLocker locked(&lock());
        number = model().LiveCompetitors[0].Number;
        laps = model().LiveCompetitors[0].Laps;
    }
    ASSERT_GT(laps, 0);
    QString typed = number;
    // The handler holds typed by reference, so clearing it later changes what the second prompt
    // returns. That empty text is still an answer, not a Cancel, and it takes the team car away.
    SetTextPromptHandler([&typed](const TextPrompt &) { return std::optional<QString>(typed); });
    QAction *setTeamCar = m_window->menus().item(u"mnuSetTeamCar"_s);
    setTeamCar->trigger();
    EXPECT_EQ(enabled->text(), u"Enabled for TeamCar #%1 Lap %2"_s.arg(number).arg(laps));
    typed.clear();
    setTeamCar->trigger();
    EXPECT_EQ(enabled->text(), u"Enabled (TeamCar not selected)"_s);
}

TEST_F(ExcelInterfaceWindow, SettingsComeBackAtCreationAndLiveUpdateIsOff)
{
    // Load comes first so that the sheet lists are filled and Gaps is a real entry when it is
    // chosen and saved.
    answer = teamFile;
    click(u"btnLoadLiveWorkbook"_s);
    child<QLineEdit>(u"edtLapCell"_s)->setText(u"C5"_s);
    child<QComboBox>(u"cbxLapSheet"_s)->setCurrentText(u"Gaps"_s);
    child<QCheckBox>(u"ckTitle"_s)->setChecked(false);
    window->show();
    child<QCheckBox>(u"ckLiveUpdate"_s)->setChecked(true);
    window->close(); // saves into the program settings file

    // The saved controls now get other values, so the checks after FormCreate() cannot pass on
    // what was left in them. clear() also takes the sheet names out of the list, and the later
    // check of its entries shows that they are filled in again along with the text.
    child<QLineEdit>(u"edtLapCell"_s)->setText(u"A1"_s);
    child<QComboBox>(u"cbxLapSheet"_s)->clear();
    child<QComboBox>(u"cbxLapSheet"_s)->setCurrentText(u"Select"_s);
    child<QCheckBox>(u"ckTitle"_s)->setChecked(true);
    window->LastLapUpdated = 4;
    window->FormCreate(); // as "Load Settings" runs it
    EXPECT_EQ(child<QLineEdit>(u"edtLapCell"_s)->text(), u"C5"_s);
    EXPECT_EQ(child<QComboBox>(u"cbxLapSheet"_s)->currentText(), u"Gaps"_s);
    EXPECT_EQ(itemsOf(child<QComboBox>(u"cbxLapSheet"_s)), (QStringList {u"Laps"_s, u"Gaps"_s}));
    EXPECT_FALSE(child<QCheckBox>(u"ckTitle"_s)->isChecked());
    // The box was on when the window saved its settings, yet it comes back off: live writing has
    // to be switched on anew after the settings are read. The counter of written laps starts at 0
    // again for the same fresh start.
    EXPECT_FALSE(child<QCheckBox>(u"ckLiveUpdate"_s)->isChecked());
    EXPECT_EQ(window->LastLapUpdated, 0);
    // The window is closed at this point, so isVisible() would be false for any of its controls.
    // isVisibleTo() tells whether the box would show if the window did, and so finds one that is
    // hidden itself.
    EXPECT_FALSE(child<QCheckBox>(u"ckClass"_s)->isVisibleTo(window));
    EXPECT_FALSE(window->findChild<QAction *>(u"mnuAddClass"_s)->isVisible());
}

TEST_F(ExcelInterfaceWindow, LiveSessionCallsReachTheWindow)
{
    // The calls go to the main window's events object, as the live session makes them, and the
    // results are read from the export window. That checks the connection between the two and not
    // just the window's own methods.
    MainWindowEvents &events = m_window->events();
    child<QCheckBox>(u"ckGapAhead"_s)->setChecked(false);
    EXPECT_EQ(events.excelGapAhead(), std::optional<bool>(false));
    child<QCheckBox>(u"ckGapAhead"_s)->setChecked(true);
    EXPECT_EQ(events.excelGapAhead(), std::optional<bool>(true));
    window->updateNewLaps = false;
    events.setExcelUpdateNewLaps();
    EXPECT_TRUE(window->updateNewLaps);
    // Two different values that are not 0, one for the team car's counter and one for the P1
    // counter, so the clearing has to reach both.
    window->LastLapUpdated = 9;
    window->LastLapP1Updated = 5;
    events.sessionCleared(); // New Session
    EXPECT_EQ(window->LastLapUpdated, 0);
    EXPECT_EQ(window->LastLapP1Updated, 0);
}

TEST_F(ExcelInterfaceWindow, LiveUpdateWritesOneRowPerTeamLapOfTheDemoRace)
{
    restoreDemoRace();
    int laps = 0;
    {
        const QMutexLocker locked(&lock());
        model().TeamCarInfo = model().LiveCompetitors[0];
        laps = model().TeamCarInfo.Laps;
    }
    // With at least two laps the row-per-lap check below covers more than the first data row.
    ASSERT_GT(laps, 1);
    child<QLineEdit>(u"edtLiveWorkbook"_s)->setText(teamFile);
    click(u"btnLoadLiveWorkbook"_s);
    child<QComboBox>(u"cbxLapSheet"_s)->setCurrentText(u"Laps"_s);
    // Copies the sheet picked in the Lap box to the boxes of the other team fields, so one choice
    // is enough for the page.
    window->ApplySheettoAllTeams();
    EXPECT_EQ(child<QComboBox>(u"cbxTeamLaps"_s)->currentText(), u"Laps"_s);
    child<QLineEdit>(u"edtLapCell"_s)->setText(u"A10"_s);
    // Spreads the fields over the columns to the right of the Lap cell, in the same row. From A10
    // the pit-out time lands in S10, 18 columns further on, since A is column 1 and S is column
    // 19.
    window->AutoPopulateCells();
    EXPECT_EQ(child<QLineEdit>(u"edtPitOutTimeCELL"_s)->text(), u"S10"_s);
    // The fifth field written (TOD) has no column: the workbook refuses it.
    child<QLineEdit>(u"edtTODCell"_s)->setText(u"10"_s);
    child<QCheckBox>(u"ckTitle"_s)->setChecked(false);
    window->show();
    window->resize(1100, 720);
    child<QCheckBox>(u"ckLiveUpdate"_s)->setChecked(true);
    // Ticking the box marks new laps as waiting, so the pass called next has work to do without a
    // lap coming in.
    EXPECT_TRUE(window->updateNewLaps);
    window->LiveUpdateCheck();
    // A lap counts as written when its whole row went through. Lap 1 failed at its fifth field, so
    // the counter stays at 0 and the next pass begins with lap 1 again, although its first four
    // cells are already in the file.
    EXPECT_EQ(window->LastLapUpdated, 0);
    EXPECT_TRUE(window->windowTitle().startsWith(u"Could not write to the workbook: "_s))
        << qPrintable(window->windowTitle());
    {
        // The start cells are in row 10, which is kept for the titles even while they are off, and
        // lap n goes to row 10 + n. Lap 1 is therefore in row 11, and column 6 is F, where the
        // time of day belongs and nothing was written yet.
        const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(teamFile);
        EXPECT_EQ(saved->cellText(0, 11, 1), u"1"_s); // fields 1-4 of lap 1 are kept
        EXPECT_FALSE(saved->cellText(0, 11, 3).isEmpty());
        EXPECT_TRUE(saved->cellText(0, 11, 6).isEmpty());
    }

    // The next tick retries from the lap that failed.
    child<QLineEdit>(u"edtTODCell"_s)->setText(u"F10"_s);
    child<QCheckBox>(u"ckTitle"_s)->setChecked(true);
    // The mark is set again by hand, as the live session does when a lap comes in. The retry then
    // writes from lap 1 up to the last lap in one pass.
    window->updateNewLaps = true;
    window->LiveUpdateCheck();
    EXPECT_EQ(window->LastLapUpdated, laps);
    EXPECT_TRUE(window->windowTitle().startsWith(u"Update took "_s));
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(teamFile);
    EXPECT_EQ(saved->cellText(0, 10, 1), u"LAP"_s);
    for (int lap = 1; lap <= laps; ++lap)
        EXPECT_EQ(saved->cellText(0, 10 + lap, 1), QString::number(lap));
    // With laps rows written, from 11 to 10 + laps, row 11 + laps is the first one below them and
    // must be empty.
    EXPECT_TRUE(saved->cellText(0, 11 + laps, 1).isEmpty());
    EXPECT_FALSE(saved->cellText(0, 11, 6).isEmpty());
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_teamlive.png"_s));
}

TEST_F(ExcelInterfaceWindow, LapTimesListAddsEachNumberOnceWithTheNewRowCells)
{
    {
        const QMutexLocker locked(&lock());
        // The number of track sections decides how many section boxes a new row gets: four
        // sections give the columns 12 to 15, and column 16 has none.
        model().TrackData.SectionList.setLength(4);
    }
    // The list takes a number once and ignores an empty one. Numbers are compared as text, so 07
    // is another car than 7 and gets a row of its own.
    window->AddCarToList(u"7"_s);
    window->AddCarToList(u"7"_s);
    window->AddCarToList(u""_s);
    ASSERT_EQ(window->LapTimeExportSettings().size(), 1u);
    window->AddCarToList(u"07"_s);
    ASSERT_EQ(window->LapTimeExportSettings().size(), 2u);

    const auto *box = at<QCheckBox>(1, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"7"_s);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(at<QComboBox>(1, 1)->currentText(), u"Select"_s);
    // These are the start cells of columns 2 to 11 in a new row. The order is not plain A to J:
    // the flag in column 5 gets E1 and the crossing in column 6 gets D1.
    const char16_t *cells[]
        = {u"A1", u"B1", u"C1", u"E1", u"D1", u"F1", u"G1", u"H1", u"I1", u"J1"};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(at<QLineEdit>(1, 2 + c)->text(), QString::fromUtf16(cells[c])) << c;
    EXPECT_EQ(at<QLabel>(0, 5)->text(), u"Flag"_s);
    EXPECT_EQ(at<QLabel>(0, 6)->text(), u"SF"_s);
    // One section box per track section, beyond the three labelled ones too.
    for (int s = 0; s < 4; ++s) {
        ASSERT_NE(at<QLineEdit>(2, 12 + s), nullptr) << s;
        EXPECT_TRUE(at<QLineEdit>(2, 12 + s)->text().isEmpty());
    }
    EXPECT_EQ(at<QLineEdit>(2, 16), nullptr);
    EXPECT_EQ(at<QCheckBox>(2, 0)->text(), u"07"_s);
}

TEST_F(ExcelInterfaceWindow, LapTimesPopupCommandsAskAndActOnTheActiveRow)
{
    {
        const QMutexLocker locked(&lock());
        // Two cars share the class GT and one is in P, so adding by class can be told apart from
        // adding all cars. The team car is the first one, number 3.
        model().LiveCompetitors.setLength(3);
        const char16_t *cars[][2] = {{u"3", u"GT"}, {u"5", u"P"}, {u"9", u"GT"}};
        for (int i = 0; i < 3; ++i) {
            model().LiveCompetitors[i].Number = QString::fromUtf16(cars[i][0]);
            model().LiveCompetitors[i].ClassName = QString::fromUtf16(cars[i][1]);
        }
        model().TeamCarInfo = model().LiveCompetitors[0];
    }
    QStringList asked;
    std::optional<QString> reply; // cancelled
    // Both asked and reply are held by reference: the test changes reply between commands, and the
    // titles show which prompts came up and in which order.
    SetTextPromptHandler([&](const TextPrompt &prompt) {
        asked << prompt.title;
        return reply;
    });
    // Opens the menu's handler first, as a right-click does, so the commands are in the state the
    // user would find. The ASSERT leaves just this lambda when an action is missing; the test goes
    // on after it.
    const auto command = [this](const QString &name) {
        window->ppmLapTimesPopup();
        QAction *action = window->ppmLapTimes()->findChild<QAction *>(name);
        ASSERT_NE(action, nullptr) << qPrintable(name);
        action->trigger();
    };
    command(u"mnuAddCar"_s);
    EXPECT_TRUE(window->LapTimeExportSettings().empty());
    command(u"mnuAddClass"_s); // cancelled: the team car's class
    // The team car's class is GT, which cars 3 and 9 share. They become rows 1 and 2, and car 5 of
    // class P stays out.
    ASSERT_EQ(window->LapTimeExportSettings().size(), 2u);
    EXPECT_EQ(at<QCheckBox>(2, 0)->text(), u"9"_s);
    EXPECT_EQ(asked,
        (QStringList {u"Add Car to Lap Times Export List"_s,
            u"Add Cars in Class to Lap Times Export List"_s}));

    // Nothing right-clicked yet: the row commands are not offered and do nothing.
    window->ppmLapTimesPopup();
    EXPECT_FALSE(window->findChild<QAction *>(u"mnuEditCarNumber"_s)->isVisible());
    EXPECT_FALSE(window->findChild<QAction *>(u"mnuDeleteCar"_s)->isVisible());
    EXPECT_FALSE(window->findChild<QAction *>(u"mnuAddClass"_s)->isVisible());

    auto *second = at<QCheckBox>(2, 0);
    // A right press on a row's control makes it the active object, and the row commands work on
    // that row. A left press, which ticks the box, must not choose a row.
    QTest::mousePress(second, Qt::LeftButton);
    EXPECT_EQ(window->ActiveObject(), nullptr);
    QTest::mousePress(second, Qt::RightButton);
    EXPECT_EQ(window->ActiveObject(), second);
    window->ppmLapTimesPopup();
    EXPECT_TRUE(window->findChild<QAction *>(u"mnuDeleteCar"_s)->isVisible());

    // Edit takes any answer and keeps the row's other settings; Cancel keeps the number.
    second->setChecked(true);
    at<QComboBox>(2, 1)->setCurrentText(u"Gaps"_s);
    // Car 3 is already in row 1. Unlike adding a car, editing accepts a number that is listed
    // before, and further down an empty one too.
    reply = u"3"_s;
    command(u"mnuEditCarNumber"_s);
    EXPECT_EQ(second->text(), u"3"_s);
    reply = u""_s;
    command(u"mnuEditCarNumber"_s);
    EXPECT_EQ(second->text(), u""_s);
    // With no value the prompt counts as cancelled, which must differ from the empty text just
    // accepted: both leave the row reading empty here, but Cancel does so by changing nothing.
    reply.reset();
    command(u"mnuEditCarNumber"_s);
    EXPECT_EQ(second->text(), u""_s);
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(at<QComboBox>(2, 1)->currentText(), u"Gaps"_s);

    command(u"mnuAddAllCars"_s); // "3" and "9" are listed by now ("9" became "")
    // The two rows now read 3 and an empty text. Of the cars 3, 5 and 9 the last two are therefore
    // not listed and get added: 2 + 2 = 4.
    ASSERT_EQ(window->LapTimeExportSettings().size(), 4u);
    command(u"mnuClearCarList"_s);
    EXPECT_TRUE(window->LapTimeExportSettings().empty());
    // The active object was a control of one of the rows just removed, so clearing the list has to
    // let go of it as well. The row commands after this must do nothing without a row.
    EXPECT_EQ(window->ActiveObject(), nullptr);
    command(u"mnuEditCarNumber"_s); // no row: nothing happens
    command(u"mnuDeleteCar"_s);
    EXPECT_TRUE(window->LapTimeExportSettings().empty());
}

TEST_F(ExcelInterfaceWindow, DeletingARowMovesTheRowsBelowUp)
{
    for (const QString &number : {u"3"_s, u"5"_s, u"9"_s})
        window->AddCarToList(number);
    at<QCheckBox>(3, 0)->setChecked(true);
    at<QComboBox>(3, 1)->setCurrentText(u"Gaps"_s);
    at<QLineEdit>(3, 3)->setText(u"X7"_s);
    // The counters get different values, 4 and 8, so the check after the delete can tell which of
    // them stayed.
    window->LapTimeExportSettings()[1].LastLapUpdated = 4;
    window->LapTimeExportSettings()[2].LastLapUpdated = 8;
    // Delete works on the active row, so the right press on row 2 has to come before the command.
    QTest::mousePress(at<QCheckBox>(2, 0), Qt::RightButton);
    window->mnuDeleteCarClick();
    ASSERT_EQ(window->LapTimeExportSettings().size(), 2u);
    EXPECT_EQ(at<QCheckBox>(2, 0)->text(), u"9"_s);
    EXPECT_TRUE(at<QCheckBox>(2, 0)->isChecked());
    EXPECT_EQ(at<QComboBox>(2, 1)->currentText(), u"Gaps"_s);
    EXPECT_EQ(at<QLineEdit>(2, 3)->text(), u"X7"_s);
    EXPECT_EQ(window->LapTimeExportSettings()[1].LastLapUpdated, 4); // each row keeps its own
    // The settings of row 3 were copied into row 2 and the controls of the last row were removed,
    // so places in row 3 are now empty.
    EXPECT_EQ(at<QCheckBox>(3, 0), nullptr);
    EXPECT_EQ(at<QLineEdit>(3, 3), nullptr);

    // The last row deleted: the active row goes with it.
    QTest::mousePress(at<QCheckBox>(2, 0), Qt::RightButton);
    window->mnuDeleteCarClick();
    EXPECT_EQ(window->ActiveObject(), nullptr);
    // No row is active any more, so this further call finds nothing to delete and the one row left
    // stays.
    window->mnuDeleteCarClick();
    EXPECT_EQ(window->LapTimeExportSettings().size(), 1u);
}

// The messages the program logs while a test runs.
QStringList loggedMessages;
// qInstallMessageHandler() takes a plain function pointer, which a lambda with captures cannot
// become. That is why the function stands alone and its list lies outside the test class; a test
// empties the list before it uses it.
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    loggedMessages << text;
}

TEST_F(ExcelInterfaceWindow, LapTimeSettingsRewriteTheListAndSkipABadSection)
{
    const QString file = m_dir.filePath(u"event.ini"_s);
    {
        IniFile ini(file);
        for (int i = 0; i < 5; ++i) {
            // Five older car sections with a key and numbers that the save does not write. They
            // show whether saving replaces a section as a whole or just adds to it.
            ini.writeString(u"Car_%1"_s.arg(i), u"DriverCell"_s, u"old"_s);
            ini.writeString(u"Car_%1"_s.arg(i), u"RegNr"_s, u"old%1"_s.arg(i));
        }
        ini.writeString(u"Other"_s, u"Key"_s, u"kept"_s);
        ASSERT_TRUE(ini.updateFile());
    }
    for (const QString &number : {u"3"_s, u"5"_s, u"9"_s})
        window->AddCarToList(number);
    at<QCheckBox>(2, 0)->setChecked(true);
    at<QComboBox>(2, 1)->setCurrentText(u"Gaps"_s);
    at<QLineEdit>(2, 6)->setText(u"Z4"_s); // crossing
    // Of a row's cells the file keeps those from the car number to the crossing. The driver cell
    // is changed here so that its return to the default after loading can be seen.
    at<QLineEdit>(2, 7)->setText(u"Q1"_s); // driver: not stored
    window->SaveLapTimeSettings(file);
    {
        const IniFile ini(file);
        const QStringList keys {u"RegNr"_s, u"Enabled"_s, u"Sheet"_s, u"CarNrCell"_s, u"LapCell"_s,
            u"LapTimeCell"_s, u"FlagCell"_s, u"CrossingCell"_s};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ini.readSection(u"Car_%1"_s.arg(i)), keys) << i;
        // The keys and their order are those of the save alone; the old DriverCell key is gone, so
        // a section is emptied before it is written. E1 is the flag's default cell and Z4 the
        // crossing typed above.
        EXPECT_EQ(ini.readSectionValues(u"Car_1"_s),
            (QStringList {u"RegNr=5"_s, u"Enabled=1"_s, u"Sheet=Gaps"_s, u"CarNrCell=A1"_s,
                u"LapCell=B1"_s, u"LapTimeCell=C1"_s, u"FlagCell=E1"_s, u"CrossingCell=Z4"_s}));
        // Three rows fill Car_0 to Car_2, and Car_3 is removed. That gap ends the list for the
        // reader: the load below gives three rows although Car_4 is still in the file.
        EXPECT_FALSE(ini.sectionExists(u"Car_3"_s));
        EXPECT_TRUE(ini.sectionExists(u"Car_4"_s));
        EXPECT_EQ(ini.readString(u"Other"_s, u"Key"_s, {}), u"kept"_s);
        EXPECT_TRUE(ini.sectionExists(u"frmExcelInterface"_s));
    }
    window->LoadLapTimeSettings(file);
    ASSERT_EQ(window->LapTimeExportSettings().size(), 3u);
    EXPECT_TRUE(at<QCheckBox>(2, 0)->isChecked());
    EXPECT_EQ(at<QComboBox>(2, 1)->currentText(), u"Gaps"_s);
    EXPECT_EQ(at<QLineEdit>(2, 6)->text(), u"Z4"_s);
    // Cells that the file does not hold go back to the defaults of a new row, so the driver cell
    // reads F1 again and not the Q1 typed before saving.
    const char16_t *unstored[] = {u"F1", u"G1", u"H1", u"I1", u"J1"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(at<QLineEdit>(2, 7 + c)->text(), QString::fromUtf16(unstored[c]));

    // Car_1 repeats Car_0's number: the other rows load, the bad one is logged.
    {
        IniFile ini(file);
        ini.writeString(u"Car_1"_s, u"RegNr"_s, u"3"_s);
        ASSERT_TRUE(ini.updateFile());
    }
    loggedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    window->LoadLapTimeSettings(file);
    // The earlier handler goes back before the checks, because a failing ASSERT leaves the test at
    // once and would otherwise keep this one installed for the tests that follow.
    qInstallMessageHandler(previous);
    // Car_0 and Car_2 are loaded and Car_1 is passed over, so car 9 moves up to row 2. A bad
    // section, unlike a missing one, does not end the list.
    ASSERT_EQ(window->LapTimeExportSettings().size(), 2u);
    EXPECT_EQ(at<QCheckBox>(1, 0)->text(), u"3"_s);
    EXPECT_EQ(at<QCheckBox>(2, 0)->text(), u"9"_s);
    ASSERT_EQ(loggedMessages.size(), 1);
    EXPECT_TRUE(loggedMessages.front().contains(u"[Car_1]"_s))
        << qPrintable(loggedMessages.front());
}

TEST_F(ExcelInterfaceWindow, ClosingSavesEveryControlThePlaceAndTheList)
{
    {
        // A section of another window is put into the shared settings file first, to show that the
        // export window's save leaves it as it was.
        IniFile ini(programSettings());
        ini.writeString(u"frmOther"_s, u"Left"_s, u"12"_s);
        ASSERT_TRUE(ini.updateFile());
    }
    answer = teamFile;
    click(u"btnLoadLiveWorkbook"_s);
    window->AddCarToList(u"7"_s);
    at<QCheckBox>(1, 0)->setChecked(true);
    child<QCheckBox>(u"ckTitle"_s)->setChecked(false);
    child<QLineEdit>(u"edtDriverCell"_s)->setText(u"K4"_s);
    window->show();
    window->setGeometry(5000, 40, 500, 400); // on a screen that is gone by the next start
    window->close();
    {
        const IniFile ini(programSettings());
        EXPECT_EQ(ini.readString(u"Excel"_s, u"ckTitle"_s, {}), u"0"_s);
        EXPECT_EQ(ini.readString(u"Excel"_s, u"ckLap"_s, {}), u"1"_s);
        EXPECT_EQ(ini.readString(u"Excel"_s, u"edtDriverCell"_s, {}), u"K4"_s);
        // The place is stored as it is, even far off the screen. It is corrected when the settings
        // are read, as the check at the end of the test shows.
        EXPECT_EQ(ini.readInteger(u"Excel"_s, u"Left"_s, 0), 5000);
        for (const QString &key : {u"Top"_s, u"Width"_s, u"Height"_s})
            EXPECT_TRUE(ini.valueExists(u"Excel"_s, key)) << qPrintable(key);
        EXPECT_TRUE(ini.sectionExists(u"frmExcelInterface"_s));
        EXPECT_EQ(ini.readString(u"Car_0"_s, u"RegNr"_s, {}), u"7"_s);
        EXPECT_EQ(ini.readString(u"frmOther"_s, u"Left"_s, {}), u"12"_s);
    }
    // The list is cleared and the cell changed, so what is found after FormCreate() must come from
    // the file.
    window->mnuClearCarListClick();
    child<QLineEdit>(u"edtDriverCell"_s)->setText(u"B1"_s);
    window->FormCreate(); // as the next start reads them
    EXPECT_EQ(child<QLineEdit>(u"edtDriverCell"_s)->text(), u"K4"_s);
    ASSERT_EQ(window->LapTimeExportSettings().size(), 1u);
    EXPECT_TRUE(at<QCheckBox>(1, 0)->isChecked());
    // The row built from the settings file gets the sheet names of the workbook that is still
    // loaded.
    EXPECT_EQ(itemsOf(at<QComboBox>(1, 1)), (QStringList {u"Laps"_s, u"Gaps"_s}));
    EXPECT_FALSE(child<QCheckBox>(u"ckLiveUpdate"_s)->isChecked());
    // Back on the desktop: ending at its right edge, or at its left one when wider.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // QRect::right() is left + width - 1. On a desktop 1920 wide that starts at 0, a window 500
    // wide ends at 1919 when its left edge is at 1420. The second case covers a window wider than
    // the desktop, which lines up at the left.
    const QRect bounds = window->geometry();
    EXPECT_TRUE(bounds.right() == desktop.right()
        || (bounds.left() == desktop.left() && bounds.width() > desktop.width()))
        << bounds.x() << "+" << bounds.width() << " on " << desktop.width();
}

TEST_F(ExcelInterfaceWindow, SaveAndLoadSettingsUseTheFileTheUserChooses)
{
    QStringList titles;
    SetSaveFileHandler([&](const SaveFilePrompt &prompt) {
        titles << prompt.title;
        return std::optional<QString>(m_dir.filePath(u"foo"_s));
    });
    window->AddCarToList(u"7"_s);
    child<QLineEdit>(u"edtLapCell"_s)->setText(u"A5"_s);
    window->findChild<QAction *>(u"mnuSaveSettings"_s)->trigger();
    EXPECT_EQ(titles, QStringList {u"Save Excel Export Module Settings"_s});
    // The user gave the name foo without an ending, and the save added .ini to it.
    ASSERT_TRUE(QFile::exists(m_dir.filePath(u"foo.ini"_s)));
    EXPECT_EQ(IniFile(m_dir.filePath(u"foo.ini"_s)).readString(u"Car_0"_s, u"RegNr"_s, {}), u"7"_s);

    // A file without the control section: every box is unchecked, then the layout section
    // applies without running a handler.
    const QString bare = m_dir.filePath(u"bare.ini"_s);
    {
        IniFile ini(bare);
        // The layout section holds ckTitle, and the other boxes have no key in this file. ckTitle
        // is switched off before the load, so finding it checked afterwards shows that this
        // section was applied.
        ini.writeString(u"frmExcelInterface"_s, u"ckTitle"_s, u"1"_s);
        ini.writeString(u"Car_0"_s, u"RegNr"_s, u"12"_s);
        ASSERT_TRUE(ini.updateFile());
    }
    child<QCheckBox>(u"ckTitle"_s)->setChecked(false);
    answer = bare;
    window->findChild<QAction *>(u"mnuLoadSettings"_s)->trigger();
    EXPECT_EQ(prompts.last(), u"Configuration Files|*.ini|All Files|*.*"_s);
    for (const QString &name :
        {u"ckLap"_s, u"ckDriver"_s, u"ckColorCells"_s, u"ckLapTimeMinutes"_s})
        EXPECT_FALSE(child<QCheckBox>(name)->isChecked()) << qPrintable(name);
    EXPECT_TRUE(child<QCheckBox>(u"ckTitle"_s)->isChecked());
    EXPECT_EQ(child<QLineEdit>(u"edtLapCell"_s)->text(), u"A5"_s); // no key: kept
    // The list is replaced and not added to: car 7 from before the load is gone and car 12 is the
    // one row.
    ASSERT_EQ(window->LapTimeExportSettings().size(), 1u);
    EXPECT_EQ(at<QCheckBox>(1, 0)->text(), u"12"_s);

    // The main window's Load Settings reads them again from the file it was given.
    answer = m_dir.filePath(u"foo.ini"_s);
    // The main window asks through the same open dialog handler, so answer decides the file here
    // too. The export window then reads its settings and its car list from that file, which brings
    // back ckLap and car 7.
    m_window->menus().item(u"mnuLoadSettings"_s)->trigger();
    EXPECT_EQ(child<QLineEdit>(u"edtLapCell"_s)->text(), u"A5"_s);
    EXPECT_TRUE(child<QCheckBox>(u"ckLap"_s)->isChecked());
    ASSERT_EQ(window->LapTimeExportSettings().size(), 1u);
    EXPECT_EQ(at<QCheckBox>(1, 0)->text(), u"7"_s);
}

TEST_F(ExcelInterfaceWindow, LapTimeSheetsFollowTheDemoRace)
{
    restoreDemoRace();
    QStringList numbers;
    int laps = 0;
    {
        const QMutexLocker locked(&lock());
        for (int i = 0; i < 3; ++i)
            numbers << model().LiveCompetitors[i].Number;
        laps = model().LiveCompetitors[0].Laps;
    }
    ASSERT_GT(laps, 1);
    child<QLineEdit>(u"edtLiveWorkbook"_s)->setText(teamFile);
    click(u"btnLoadLiveWorkbook"_s);
    for (const QString &number : numbers)
        window->AddCarToList(number);
    // The first of the three cars is the one whose export is switched on; the others stay off.
    at<QCheckBox>(1, 0)->setChecked(true);
    at<QComboBox>(1, 1)->setCurrentText(u"Laps"_s);
    // Copies the sheet chosen in the first row to the rows below, which is why row 3 is checked.
    window->mnuApplySheettoallClick();
    EXPECT_EQ(at<QComboBox>(3, 1)->currentText(), u"Laps"_s);
    at<QLineEdit>(1, 12)->setText(u"K1"_s);

    window->LiveUpdateCheck(); // the timer's pass, the team export off
    // The reference is kept and read again after the new session below, so no row may be added or
    // removed in between: the reset has to happen in this same entry.
    TLapTimeSettings &row = window->LapTimeExportSettings()[0];
    EXPECT_EQ(row.LastLapUpdated, laps);
    {
        const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(teamFile);
        // Row 1 of the list starts from the cells A1, B1 and C1, and lap n goes n rows below them.
        // Lap 1 is therefore in row 2, with the car number in column 1, the lap in column 2 and
        // its time in column 3.
        EXPECT_EQ(saved->cellText(0, 2, 1), numbers[0]);
        EXPECT_EQ(saved->cellText(0, 2, 2), u"1"_s);
        EXPECT_FALSE(saved->cellText(0, 2, 3).isEmpty());
        EXPECT_TRUE(saved->cellText(0, 2, 11).isEmpty()); // the demo track has no "S01"
    }

    // Up to date: neither the timer nor Refresh writes.
    ASSERT_TRUE(test::WriteTemplateWorkbook(teamFile)); // the template's C column is empty
    window->LiveUpdateCheck();
    window->RefreshLapTimes();
    EXPECT_TRUE(OpenXlsxWorkbook(teamFile)->cellText(0, 2, 3).isEmpty()); // no lap time

    // New Session: the next tick writes from lap 1 again.
    m_window->events().sessionCleared();
    EXPECT_EQ(row.LastLapUpdated, 0);
    window->LiveUpdateCheck();
    EXPECT_FALSE(OpenXlsxWorkbook(teamFile)->cellText(0, 2, 3).isEmpty());

    // "Update All Laps" rewrites the sheets from lap 1, also without a team car.
    {
        const QMutexLocker locked(&lock());
        model().TeamCarInfo = TCompetitorInfo {};
    }
    ASSERT_TRUE(test::WriteTemplateWorkbook(teamFile));
    click(u"btnUpdateAllLaps"_s);
    EXPECT_FALSE(OpenXlsxWorkbook(teamFile)->cellText(0, 2, 3).isEmpty());
    EXPECT_TRUE(window->windowTitle().startsWith(u"Update took "_s))
        << qPrintable(window->windowTitle());

    window->show();
    window->resize(1000, 360);
    child<QTabWidget>(u"pgMain"_s)->setCurrentIndex(1);
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_laptimes.png"_s));
}

TEST_F(ExcelInterfaceWindow, ReportsNameAMissingSheetAndWriteNothing)
{
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    // The contents before the export are the measure: with the sheet missing, the file must not
    // change at all.
    const auto before = test::PackageParts(reportFile);
    child<QComboBox>(u"cbxtheoreticalSheet"_s)->setCurrentText(u"Ranking"_s);
    click(u"btnExporttheoretical"_s);
    EXPECT_EQ(window->windowTitle(), u"Sheet 'Ranking' not found."_s);
    EXPECT_EQ(test::PackageParts(reportFile), before);

    // A sheet named in another letter case is the workbook's own; an empty field writes the
    // title row.
    child<QComboBox>(u"cbxTowReportsSheet"_s)->setCurrentText(u"gaps"_s);
    // The start cell D5 puts the headings in row 5 from column 4 on, which makes Delta, the fifth
    // of them, land in column 8.
    child<QLineEdit>(u"edtTowReportsCell"_s)->setText(u"D5"_s);
    click(u"btnExportTowReports"_s);
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Tow Report Complete."_s);
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
    EXPECT_EQ(saved->cellText(1, 5, 4), u"P"_s);
    EXPECT_EQ(saved->cellText(1, 5, 8), u"Delta"_s);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
}

TEST_F(ExcelInterfaceWindow, AFailedLoadLetsTheEarlierWorkbookGo)
{
    child<QComboBox>(u"cbxFastLapSheet"_s)->setCurrentText(u"Laps"_s);
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    ASSERT_NE(window->ReportWorkbook(), nullptr);
    const auto before = test::PackageParts(reportFile);

    const QString bad = m_dir.filePath(u"notes.xlsx"_s);
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text under an .xlsx name: unlike the .ods file refused further up, this one has
        // the right ending and fails when it is opened as a workbook.
        file.write("these are notes, not a workbook\n");
    }
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(bad);
    click(u"btnLoadReportWorkbook"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(window->ReportWorkbook(), nullptr);

    // The report looks for its sheet, loads the named file again, fails again, and writes
    // nowhere: the workbook loaded before keeps every byte. The caption names the workbook
    // that failed, not a sheet nobody could look for.
    click(u"btnExportFastLap"_s);
    EXPECT_EQ(
        window->windowTitle(), u"Spreadsheet Export - Workbook not loaded: "_s + messages.front());
    EXPECT_TRUE(messages.front().startsWith(u"notes.xlsx cannot be opened"_s))
        << qPrintable(messages.front());
    EXPECT_EQ(test::PackageParts(reportFile), before);
    // One message comes from the failed Load and a second from the export, which tried the same
    // file again.
    EXPECT_EQ(messages.size(), 2);

    // "Export All" loads again for each of its reports, and one message names them all.
    messages.clear();
    click(u"btnExportAll"_s);
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(u"\n--\n"_s));
    // Takes everything after the first colon and space of the caption, so a reason that contains
    // the same two characters stays whole.
    const QString reason = window->windowTitle().section(u": "_s, 1, -1);
    ASSERT_TRUE(reason.startsWith(u"notes.xlsx cannot be opened"_s)) << qPrintable(reason);
    EXPECT_EQ(messages.front(),
        u"Export Complete. Continue.\n\nNot written:\nFast Lap Ranking: "_s + reason
            + u"\nTheoretical Ranking: "_s + reason + u"\nBest Lap Sectors: "_s + reason
            + u"\nBest Sectors: "_s + reason);
    EXPECT_EQ(test::PackageParts(reportFile), before);

    // A good load binds the workbook the box names again.
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    click(u"btnExportFastLap"_s);
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Fast Lap Report complete."_s);
}

// Each workbook keeps the reason its Load failed: a good Load of the live workbook afterwards
// does not turn the report's reason into "no report workbook is chosen".
TEST_F(ExcelInterfaceWindow, ReportFailureOutlivesAGoodLiveLoad)
{
    const QString bad = m_dir.filePath(u"notes.xlsx"_s);
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are notes, not a workbook\n");
    }
    child<QComboBox>(u"cbxFastLapSheet"_s)->setCurrentText(u"Laps"_s);
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(bad);
    click(u"btnLoadReportWorkbook"_s);
    ASSERT_EQ(messages.size(), 1);
    child<QLineEdit>(u"edtLiveWorkbook"_s)->setText(teamFile);
    click(u"btnLoadLiveWorkbook"_s);
    // The count is still 1, so the live workbook loaded without a message and the first message is
    // the report's reason.
    ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join(u'\n'));

    click(u"btnExportFastLap"_s);
    EXPECT_EQ(
        window->windowTitle(), u"Spreadsheet Export - Workbook not loaded: "_s + messages.front());
}

TEST_F(ExcelInterfaceWindow, ExportAllRunsTheFourRankingReportsButNotTow)
{
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    // The start cells lie far enough apart that the reports cannot write over each other on one
    // sheet. The tow report gets a place too, so an empty row 60 means it was not run and not that
    // it had nowhere to go.
    const std::pair<const char16_t *, const char16_t *> places[]
        = {{u"FastLap", u"D1"}, {u"theoretical", u"L1"}, {u"BestLapSectors", u"A20"},
            {u"BestSectors", u"A40"}, {u"TowReports", u"A60"}};
    for (const auto &[report, cell] : places) {
        const QString name = QString::fromUtf16(report);
        child<QComboBox>(u"cbx"_s + name + u"Sheet"_s)->setCurrentText(u"Laps"_s);
        // The sheet list is named with a small t and the cell box with a capital T, so this one
        // report needs its name changed between the two.
        child<QLineEdit>(u"edt"_s + (name == u"theoretical" ? u"Theoretical"_s : name) + u"Cell"_s)
            ->setText(QString::fromUtf16(cell));
    }
    click(u"btnExportAll"_s);
    // Best sectors ran last; the track has no section to write, and that is no report written.
    const QString nothing = u"no section of the track is of a kind checked on this page"_s;
    EXPECT_EQ(messages,
        QStringList {u"Export Complete. Continue.\n\nNot written:\nBest Sectors: nothing to "
                     u"export, "_s
            + nothing});
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
    // No race is restored in this test, so headings are what can be checked. From D1 the fast lap
    // heading FLap is in column 7, and from L1, which is column 12, the theoretical report's ± FL
    // is in column 17.
    EXPECT_EQ(saved->cellText(0, 1, 7), u"FLap"_s);
    EXPECT_EQ(saved->cellText(0, 1, 17), u"± FL"_s);
    EXPECT_EQ(saved->cellText(0, 20, 4), u"FastTime"_s);
    EXPECT_EQ(
        window->windowTitle(), u"Spreadsheet Export - Nothing to export: "_s + nothing + u'.');
    EXPECT_TRUE(saved->cellText(0, 40, 1).isEmpty());
    EXPECT_TRUE(saved->cellText(0, 60, 1).isEmpty());
}

TEST_F(ExcelInterfaceWindow, FastLapFailureKeepsTheReportButtonsOffUntilLoad)
{
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    child<QComboBox>(u"cbxFastLapSheet"_s)->setCurrentText(u"Laps"_s);
    const QStringList buttons {u"btnExportFastLap"_s, u"btnExporttheoretical"_s,
        u"btnExportBestLapSectors"_s, u"btnExportBestSectors"_s, u"btnExportAll"_s};
    click(u"btnExportFastLap"_s);
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Fast Lap Report complete."_s);
    for (const QString &button : buttons)
        EXPECT_TRUE(child<QPushButton>(button)->isEnabled()) << qPrintable(button);
    EXPECT_FALSE(child<QPushButton>(u"btnExportTrackMap"_s)->isEnabled());

    // A small letter is not taken as a column, so this start cell makes the write fail after the
    // export has begun. The caption then stays at the text of the running export, and the report
    // buttons stay off.
    child<QLineEdit>(u"edtFastLapCell"_s)->setText(u"b2"_s);
    click(u"btnExportFastLap"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(u"Could not write to the workbook: "_s));
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Exporting Fast Lap Report."_s);
    for (const QString &button : buttons)
        EXPECT_FALSE(child<QPushButton>(button)->isEnabled()) << qPrintable(button);
    // Load is the way back: it switches the report buttons on again even though the workbook is
    // the same one as before.
    click(u"btnLoadReportWorkbook"_s);
    for (const QString &button : buttons)
        EXPECT_TRUE(child<QPushButton>(button)->isEnabled()) << qPrintable(button);
}

TEST_F(ExcelInterfaceWindow, TheoreticalRankingOfTheDemoRaceComputesInTheSpreadsheetProgram)
{
    restoreDemoRace();
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    // The best sectors report ranks the field, even with no sheet to write to.
    const auto ranked = [this] {
        // Counts the cars that have a theoretical rank. The lock is taken inside the lambda, so it
        // must be called while the test does not hold it.
        const QMutexLocker locked(&lock());
        int count = 0;
        for (const TCompetitorInfo &car : model().LiveCompetitors)
            count += car.OptimalLap.Rank > 0 ? 1 : 0;
        return count;
    };
    ASSERT_EQ(ranked(), 0);
    child<QComboBox>(u"cbxBestSectorsSheet"_s)->setCurrentText(u"Sectors"_s);
    // The ranking happens before the sheet is looked for. The export ends with a missing sheet,
    // and the cars are ranked all the same.
    click(u"btnExportBestSectors"_s);
    EXPECT_EQ(window->windowTitle(), u"Sheet 'Sectors' not found."_s);
    EXPECT_GT(ranked(), 1);
    // Then it writes the physical sections to Gaps.
    child<QComboBox>(u"cbxBestSectorsSheet"_s)->setCurrentText(u"Gaps"_s);
    child<QLineEdit>(u"edtBestSectorsCell"_s)->setText(u"A10"_s);
    child<QCheckBox>(u"cbxSn"_s)->setChecked(true);
    click(u"btnExportBestSectors"_s);
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Best Sectors Report Complete."_s);
    QString firstSection;
    {
        const QMutexLocker locked(&lock());
        for (const TSectionData &section : model().TrackData.SectionList) {
            if (section.SectionType.contains(u'S') && !section.SectionType.contains(u'P')) {
                firstSection = section.Name;
                break;
            }
        }
    }
    ASSERT_FALSE(firstSection.isEmpty());
    {
        const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
        EXPECT_EQ(saved->cellText(1, 10, 5), firstSection);
        EXPECT_EQ(saved->cellText(1, 11, 1), u"1"_s);
        // The time less the fastest one: row 11 holds rank 1 and the $ keeps that row fixed while
        // the other row follows the car. The block starts at A10 with its times in column E and
        // the differences in F; the second block starts in column 8.
        EXPECT_EQ(saved->cellText(1, 12, 6), u"=E12-E$11"_s);
        EXPECT_EQ(saved->cellText(1, 10, 8), u"P"_s); // the second block
    }

    // The theoretical ranks and times by rank, as the model holds them now.
    std::map<int32_t, int64_t> times;
    int32_t timeUnit = 1;
    {
        const QMutexLocker locked(&lock());
        // Kept at 1 or more because the times are divided by it below. A stored time is in
        // thousandths of a second multiplied by this unit: with a unit of 10, 930000 / 1000 / 10
        // gives 93 seconds.
        timeUnit = std::max(model().LiveSessionInfo.TimeUnit, 1);
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            // The map is sorted by rank, so its first entry is the best time, the one the Delta
            // column is measured against.
            if (car.OptimalLap.Rank > 0)
                times[car.OptimalLap.Rank] = car.OptimalLap.LapTime;
        }
    }
    ASSERT_GE(times.size(), 2u);
    child<QComboBox>(u"cbxtheoreticalSheet"_s)->setCurrentText(u"Laps"_s);
    child<QLineEdit>(u"edtTheoreticalCell"_s)->setText(u"D1"_s);
    child<QCheckBox>(u"ckEngine"_s)->setChecked(true);
    window->show();
    window->resize(900, 700);
    child<QTabWidget>(u"pgMain"_s)->setCurrentIndex(2);
    click(u"btnExporttheoretical"_s);
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Theoretical Lap Report Complete."_s);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_theoretical.png"_s));
    {
        const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
        EXPECT_EQ(saved->cellText(0, 1, 4), u"P"_s);
        EXPECT_EQ(saved->cellText(0, 1, 10), u"Engine"_s);
        // From D1 the times are in column G and the differences in H. Row 2 holds rank 1, so the
        // car in row 3 gets its own time less the one in G2.
        EXPECT_EQ(saved->cellText(0, 3, 8), u"=G3-G$2"_s);
        EXPECT_EQ(saved->cellText(0, 2, 1), u"1"_s); // the sheet's own cells stay
    }

    // In the workbook a formula is just text to the checks above. A spreadsheet program has to
    // compute it to show that it gives the right number, and where none is installed the rest of
    // the test is skipped.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
    // A profile folder of its own keeps this run apart from the settings of the user and from an
    // office program that is already open.
    QTemporaryDir profile;
    QProcess convert;
    convert.start(soffice,
        {u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s, u"--convert-to"_s,
            u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"_s,
            u"--outdir"_s, m_dir.path() + u"/csv"_s, reportFile});
    ASSERT_TRUE(convert.waitForFinished(vantrel::test::ProcessDeadlineMs));
    QFile csv(m_dir.filePath(u"csv/reports-Laps.csv"_s));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << convert.readAllStandardError().constData();
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // Row 1 + p holds rank p; its Delta (column H) is its time less the fastest one.
    for (const auto &[rank, time] : times) {
        ASSERT_LT(rank, lines.size());
        // trimmed() takes off a line end such as a carriage return that split() leaves. The list
        // counts from 0, so index 3 is column D with the rank and index 7 is column H with the
        // difference.
        const QList<QByteArray> cells = lines[rank].trimmed().split(',');
        ASSERT_GT(cells.size(), 7) << lines[rank].constData();
        EXPECT_EQ(cells[3].toInt(), rank);
        EXPECT_NEAR(
            cells[7].toDouble(), double(time - times.begin()->second) / 1000.0 / timeUnit, 1e-6)
            << lines[rank].constData();
    }
}

// The physical sections of the demo race's track, in their order.
QStringList physicalSections(SessionModel &model, ModelLock &lock)
{
    // Takes the lock itself, so it is called outside the locked blocks. A section counts when its
    // type contains S and no P.
    const QMutexLocker locked(&lock);
    QStringList names;
    for (const TSectionData &section : model.TrackData.SectionList) {
        if (section.SectionType.contains(u'S') && !section.SectionType.contains(u'P'))
            names << section.Name;
    }
    return names;
}

TEST_F(ExcelInterfaceWindow, StintAndSectorAverageReportsOfTheDemoRace)
{
    restoreDemoRace();
    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    // The car in the lead and its laps, as the model holds them.
    QString leader;
    {
        const QMutexLocker locked(&lock());
        // Position 1 is entry 1 of the scoreboard, not entry 0, so at least two entries are
        // needed. The entry does not hold the car but its index among the competitors.
        ASSERT_GT(model().OverallScoreboard.length(), 1);
        leader = model().LiveCompetitors[model().OverallScoreboard[1].CompetitorIndex].Number;
    }
    child<QComboBox>(u"cbxStintReportSheet"_s)->setCurrentText(u"Laps"_s);
    child<QLineEdit>(u"edtStintReportCell"_s)->setText(u"C3"_s);
    click(u"btnStintReport"_s);
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Stint LapTimes Report Complete."_s);
    {
        const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
        EXPECT_EQ(saved->cellText(0, 3, 3), u"P"_s);
        EXPECT_EQ(saved->cellText(0, 3, 8), u"LapTimes"_s);
        EXPECT_EQ(saved->cellText(0, 3, 9), u"+1"_s);
        EXPECT_EQ(saved->cellText(0, 4, 4), leader);
        EXPECT_EQ(saved->cellText(0, 4, 7), u"1"_s);
        EXPECT_FALSE(saved->cellText(0, 4, 8).isEmpty());
    }

    const QStringList sections = physicalSections(model(), lock());
    ASSERT_GE(sections.size(), 2);
    child<QComboBox>(u"cbxSectorAverageSheet"_s)->setCurrentText(u"Gaps"_s);
    child<QLineEdit>(u"edtSectorAverageCell"_s)->setText(u"A30"_s);
    // A percent sign asks for a share of the laps and shows up in the heading as 20% before the
    // section name. A plain number such as the 10 in the next test is a count of laps and gives
    // 10L.
    child<QLineEdit>(u"edtLapsToAverage"_s)->setText(u"20%"_s);
    child<QCheckBox>(u"cbxSn"_s)->setChecked(true);
    click(u"btnExportSectorAverages"_s);
    EXPECT_EQ(
        window->windowTitle(), u"Spreadsheet Export - Average Sector Times Report Complete."_s);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
    EXPECT_EQ(saved->cellText(1, 30, 4), u"20% "_s + sections[0]);
    EXPECT_EQ(saved->cellText(1, 31, 1), u"1"_s);
    EXPECT_FALSE(saved->cellText(1, 31, 4).isEmpty());
    // The averages are in column D from row 31 on, and row 31 has the best one. A block takes six
    // columns here, so the second section's average is in column 4 + 6 = 10.
    EXPECT_EQ(saved->cellText(1, 32, 5), u"=D32-D$31"_s);
    EXPECT_EQ(saved->cellText(1, 30, 10), u"20% "_s + sections[1]); // the second block
}

// A car that starts the race between two lines first crosses the end of a section it never
// entered: no section time is stored for it, so no average takes in a time of day.
TEST_F(ExcelInterfaceWindow, SectorAveragesOfTheDemoRaceLieWithinItsLapTimes)
{
    restoreDemoRace();
    double longestLap = 0;
    {
        const QMutexLocker locked(&lock());
        const QSqlDatabase db = m_window->session().database().connection();
        QSqlQuery query(db);
        // A section time equal to the time of day would mean that the start of the section was
        // taken as 0, so not one such row may be in the log.
        ASSERT_TRUE(query.exec(u"SELECT count(*) FROM SectionLog WHERE SectionTime = TOD"_s));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
        ASSERT_TRUE(query.exec(u"SELECT (SELECT max(SectionTime) FROM SectionLog), "
                               u"(SELECT max(LapTime) FROM SessionLog)"_s));
        ASSERT_TRUE(query.next());
        // A section is a part of a lap, so its longest time must stay below the longest lap. Both
        // values are in the same stored unit and need no conversion.
        EXPECT_LT(query.value(0).toLongLong(), query.value(1).toLongLong());
        longestLap = query.value(1).toDouble() / 1000.0 / model().LiveSessionInfo.TimeUnit;
    }
    // Guards the upper limit used below: the longest lap has to come out as a believable number of
    // seconds after the conversion.
    ASSERT_GT(longestLap, 30.0);

    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    const QStringList sections = physicalSections(model(), lock());
    ASSERT_GE(sections.size(), 2);
    child<QComboBox>(u"cbxSectorAverageSheet"_s)->setCurrentText(u"Gaps"_s);
    child<QLineEdit>(u"edtSectorAverageCell"_s)->setText(u"A1"_s);
    child<QLineEdit>(u"edtLapsToAverage"_s)->setText(u"10"_s);
    child<QCheckBox>(u"cbxSn"_s)->setChecked(true);
    click(u"btnExportSectorAverages"_s);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
    // Each block: P, Car, Driver, the average, Diff and the separator; 20 cars ranked.
    for (int block = 0; block < int(sections.size()); ++block) {
        // The average is the fourth column of its block and a block is six columns wide: 4 for the
        // first section, 10 for the second, 16 for the third.
        const int column = 4 + 6 * block;
        ASSERT_EQ(saved->cellText(1, 1, column), u"10L "_s + sections[block]);
        int averaged = 0;
        for (int row = 2; row <= 21; ++row) {
            const QString text = saved->cellText(1, row, column);
            if (text.isEmpty())
                continue;
            // Empty cells are passed over, so the count has to be checked after the loop: without
            // it a column with no averages at all would pass.
            ++averaged;
            EXPECT_GT(text.toDouble(), 0.0) << qPrintable(sections[block]) << " row " << row;
            EXPECT_LT(text.toDouble(), longestLap)
                << qPrintable(sections[block]) << " car " << qPrintable(saved->cellText(1, row, 2));
        }
        EXPECT_EQ(averaged, 20) << qPrintable(sections[block]);
    }
}

TEST_F(ExcelInterfaceWindow, SectorTimesLogRunsInSlicesUntilDoneOrAborted)
{
    restoreDemoRace();
    // Without a report workbook nothing runs; the button stays as it was.
    click(u"btnExportSectorTimesLog"_s);
    ASSERT_EQ(messages.size(), 1);
    // takeFirst() also empties the list, so the later check for no messages covers just the runs
    // that follow.
    EXPECT_TRUE(messages.takeFirst().startsWith(u"Could not write to the workbook: "_s));
    auto *button = child<QPushButton>(u"btnExportSectorTimesLog"_s);
    EXPECT_EQ(button->text(), u"Export"_s);

    child<QLineEdit>(u"edtReportWorkbook"_s)->setText(reportFile);
    click(u"btnLoadReportWorkbook"_s);
    child<QCheckBox>(u"cbxSn"_s)->setChecked(true);
    const QStringList sections = physicalSections(model(), lock());
    ASSERT_GE(sections.size(), 2);
    // The button's text tells when a run is over. qWaitFor() keeps processing events while it
    // asks, which gives the slices the chance to run.
    const auto done = [&] { return button->text() == u"Export"_s; };

    // Stopped after the first slice: the rows built so far are written, the later sections
    // get no sheet.
    window->show();
    window->resize(900, 700);
    child<QTabWidget>(u"pgMain"_s)->setCurrentIndex(2);
    click(u"btnExportSectorTimesLog"_s);
    // The click returns with the run started and not finished, and the same button now serves to
    // stop it.
    EXPECT_EQ(button->text(), u"Abort"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::SaveImageToLookAt(window->grab().toImage(), u"exchange_sectorlog.png"_s));
    EXPECT_TRUE(window->windowTitle().startsWith(
        u"Spreadsheet Export - Exporting Sector Times Log Report - "_s + sections[0] + u'-'))
        << qPrintable(window->windowTitle());
    // This second click stops the run. The caption still ends with Complete, and the rows gathered
    // so far are in the file, so neither tells a stopped run from a full one.
    click(u"btnExportSectorTimesLog"_s);
    ASSERT_TRUE(QTest::qWaitFor(done, vantrel::test::EventDeadlineMs));
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Sector Times Log Report Complete."_s);
    {
        const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
        // The template's two sheets plus one for the first section: the run was stopped before a
        // second section got its sheet.
        ASSERT_EQ(saved->sheetNames().size(), 3);
        EXPECT_EQ(saved->sheetNames().last(), sections[0]);
        EXPECT_EQ(saved->cellText(2, 1, 7), sections[0]);
        EXPECT_FALSE(saved->cellText(2, 2, 1).isEmpty());
    }

    // Run to its end: one sheet per physical section, the first one reused.
    click(u"btnExportSectorTimesLog"_s);
    ASSERT_TRUE(QTest::qWaitFor(done, vantrel::test::EventDeadlineMs));
    EXPECT_EQ(window->windowTitle(), u"Spreadsheet Export - Sector Times Log Report Complete."_s);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(u'\n'));
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(reportFile);
    // The first section's sheet exists from the stopped run and must appear once. The new sheets
    // follow the template's two in track order, so section s is sheet 2 + s.
    EXPECT_EQ(saved->sheetNames(), QStringList({u"Laps"_s, u"Gaps"_s}) + sections);
    for (int s = 0; s < sections.size(); ++s)
        EXPECT_EQ(saved->cellText(2 + s, 1, 7), sections[s]);

    // A start cell without a column fails; the button reads "Export" all the same.
    child<QLineEdit>(u"edtSectorTimesLogCell"_s)->setText(u"b2"_s);
    click(u"btnExportSectorTimesLog"_s);
    ASSERT_TRUE(QTest::qWaitFor(done, vantrel::test::EventDeadlineMs));
    // The failure is reported once and names the cell as typed. Messages were empty up to here, so
    // this one belongs to the last run.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(u"b2"_s));
    EXPECT_NE(window->windowTitle(), u"Spreadsheet Export - Sector Times Log Report Complete."_s);
}

} // namespace
} // namespace vantrel
