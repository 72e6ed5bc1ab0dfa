// The stint report on the program's own start-up: its popup, the refills and rebuilds, its
// settings section and column file, and the demo race fed live.

#include "windows/tfrmstintreport.h"

#include "analysis/stints/stintreport.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/columnset.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"
#include "windows/windowsupport.h"
#include "windows/worktablegrid.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMutexLocker>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Builds one stint from its lap and time bounds. An EndLap of 0 marks a stint that is still
// running, and its EndTime is then 0 as well. Times are in milliseconds: with the 3 decimals set
// in addCars, 400000 shows as 6:40.000.
TStint stint(
    int32_t startLap, int32_t endLap, int32_t startTime, int32_t endTime, const QString &driver)
{
    TStint s;
    s.StartLap = startLap;
    s.EndLap = endLap;
    s.StartTime = startTime;
    s.EndTime = endTime;
    s.DriverName = driver;
    return s;
}

// Each test gets a program already started in a fresh folder, with w pointing at its stint report.
// Tests put cars into the live model, work the report through its menu items or its double-click
// slot, then compare the grid texts, the live stints and the Stints table.
class StintReportWindow : public test::MainWindowTest
{
protected:
    // The handlers go in before start() so that no question or message box can stop an unattended
    // run. Every question is answered No unless a test installs its own handler.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        start();
    }

    // The setup-tab hook is static and outlives the window, and a test may have set one that
    // refers to its local counter. It is cleared before the base class tears down the rest.
    void TearDown() override
    {
        TfrmStintReport::setSetupTabHook({});
        test::MainWindowTest::TearDown();
    }

    // The program started in the test's folder with the time cards and the stint report.
    void start()
    {
        // The environment points at m_dir, which stays the same for the whole test. A second
        // start() therefore finds the settings and column files that the first program wrote.
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // Both windows are attached to the registry before the start-up windows are shown, because
        // the report is looked up among those start-up windows afterwards.
        m_cards = AttachTimeCards(*m_window, registry);
        AttachStintReport(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        // SavedLayoutDocksAgainAfterARestart docks the report, so the item that disables docking
        // is cleared on each start.
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = qobject_cast<TfrmStintReport *>(m_window->startupWindow(u"frmStintReport"_s));
        ASSERT_NE(w, nullptr);
    }

    // Cars 7 (two stints) and 12 (one running stint) of class A, and the safety car.
    void addCars()
    {
        // The lock is held while the session info and all three cars are written, so the cars are
        // never seen half added.
        const QMutexLocker locked(&lock());
        model().LiveSessionInfo.TimeUnit = 1;
        model().LiveSessionInfo.Decimals = 3;
        // With 1000 seconds elapsed, a running stint that began at 0 lasts 16:40, and one that
        // began at 400000 ms lasts 10:00. The expected Duration texts rest on this value.
        model().LiveSessionInfo.ElapsedSeconds = 1000;
        // Every car stands on lap 30, from which the laps of a running stint are counted.
        const auto add = [this](const QString &number, DynArray<TStint> stints) {
            TCompetitorInfo car;
            car.Number = number;
            car.ClassName = u"A"_s;
            car.CurrentLap = 30;
            car.Rank = 2;
            car.Stints = std::move(stints);
            model().LiveCompetitors.append(car);
        };
        // Car 7 goes in first, so it is LiveCompetitors[0]; the tests that reach into the model by
        // index depend on this order.
        add(u"7"_s, {stint(1, 20, 0, 400000, u"Ann"_s), stint(21, 0, 400000, 0, u"Bo"_s)});
        add(u"12"_s, {stint(1, 0, 0, 0, u"R"_s)});
        add(u"SC1"_s, {stint(1, 0, 0, 0, u"Pace"_s)});
    }

    // Returns the shown texts of one field, top row first, so lists for two fields can be matched
    // by row number.
    QStringList column(const QString &field) const
    {
        const GridTableModel *grid = w->work()->model();
        const int c = int(grid->fieldNames().indexOf(field));
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            texts.append(grid->index(r, c).data().toString());
        return texts;
    }
    // Looks the column up by field name, so the tests do not depend on column positions. An
    // unknown field gives -1.
    int fieldColumn(const QString &field) const
    {
        return int(w->work()->model()->fieldNames().indexOf(field));
    }

    // The Stints rows of the session database as "car start-end driver", in key order.
    QStringList storedStints()
    {
        // The lock covers the whole read, since the query runs on the session's own database
        // connection.
        const QMutexLocker locked(&lock());
        QSqlQuery q(m_window->session().database().connection());
        // COALESCE turns a missing EndLap into 0, the value a running stint has in the live model.
        // Without it the rows could not be compared with those of liveStints().
        EXPECT_TRUE(q.exec(u"SELECT Number, StartLap, COALESCE(EndLap, 0), DriverName FROM Stints "
                           "ORDER BY Number, StartLap"_s));
        QStringList rows;
        while (q.next())
            rows.append(u"%1 %2-%3 %4"_s.arg(q.value(0).toString(), q.value(1).toString(),
                q.value(2).toString(), q.value(3).toString()));
        return rows;
    }
    // The live stints the same way.
    QStringList liveStints()
    {
        const QMutexLocker locked(&lock());
        QStringList rows;
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            for (const TStint &s : car.Stints)
                rows.append(u"%1 %2-%3 %4"_s.arg(car.Number, QString::number(s.StartLap),
                    QString::number(s.EndLap), s.DriverName));
        }
        // Sorting as text has to give the same order as the query in storedStints(). It does for
        // the start laps used here, 1, 11 and 21, because '-' sorts before the digits: "7 1-10"
        // comes before "7 11-20". Start laps such as 2 and 11 would come out the other way round.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Clicks the cell of the car's stint row in the field's column, as the first click of a
    // double click does.
    void clickRow(const QString &car, int32_t lapIn, const QString &field)
    {
        // The row is searched by car and first lap on every call, as inserting or deleting a stint
        // moves the rows. If none matches, the test is marked as failed and the selection stays as
        // it was.
        const QStringList cars = column(u"Car"_s);
        const QStringList laps = column(u"Lap_IN"_s);
        for (int r = 0; r < cars.size(); ++r) {
            if (cars.at(r) == car && laps.at(r) == QString::number(lapIn)) {
                const QModelIndex index = w->work()->model()->index(r, fieldColumn(field));
                w->work()->grid()->setCurrentIndex(index);
                // The current cell alone is not enough: ActiveColumn is set too, as a real click
                // would leave it.
                w->ActiveColumn = index.column();
                return;
            }
        }
        ADD_FAILURE() << "no row of car " << car.toStdString() << " from lap " << lapIn;
    }

    // Belongs to the current m_window. After m_window is reset, it must not be used until start()
    // has set it again.
    TfrmStintReport *w = nullptr;
    TimeCardWindows *m_cards = nullptr;
};

TEST_F(StintReportWindow, PopupInItsOrder)
{
    EXPECT_EQ(w->windowTitle(), u"Stint Times "_s);
    EXPECT_EQ(w->work()->grid()->objectName(), u"dbgResults"_s);
    QStringList items;
    // Each action becomes "name|text|shortcut", with "|toggle" added if it is checkable, and a
    // separator gives its name only. An item without a shortcut therefore ends in a bare '|', and
    // a toggle without one has "||toggle".
    for (const QAction *action : w->popupMenu()->actions()) {
        items.append(action->isSeparator() ? action->objectName()
                                           : action->objectName() + u'|' + action->text() + u'|'
                    + action->shortcut().toString()
                    + (action->isCheckable() ? u"|toggle"_s : u""_s));
    }
    EXPECT_EQ(items,
        (QStringList {u"mnuRefresh|Refresh|F5"_s, u"mnuPrint|Print|Ctrl+P"_s,
            u"mnuSaveCSV|Save CSV|Ctrl+S"_s,
            u"mnuCopyImagetoClipboard|Copy Image to Clipboard|Ctrl+Shift+C"_s,
            u"mnuCopyToClipboard|Copy To Clipboard|Ctrl+C"_s, u"mnuClose|Close|Shift+F2"_s, u"N1"_s,
            u"mnuHideColumn|Hide Column|"_s, u"mnuResetColumns|Reset Columns|"_s,
            u"Savelayout1|Save layout|"_s, u"LoadLayout1|Load Layout|"_s, u"mnuSetFont|Set Font|"_s,
            u"N3"_s, u"mnuIncludeFollowCars|Include Follow Cars||toggle"_s,
            u"mnuIncludeAllCars|Include All Cars||toggle"_s,
            u"mnuExcludeemptyPITLANEstops|Exclude empty PITLANE stops|"_s, u"N2"_s,
            u"mnuDeleteStint|Delete Stint|"_s, u"mnuEditStint|Edit Stint|"_s,
            u"mnuInsertStint|Insert Stint|"_s}));
    // The empty section of the first start: floating at the origin, 640 x 480, both items off.
    EXPECT_FALSE(w->docked());
    EXPECT_EQ(w->geometry(), QRect(0, 0, 640, 480));
    EXPECT_FALSE(w->item(u"mnuIncludeFollowCars"_s)->isChecked());
    EXPECT_FALSE(w->item(u"mnuIncludeAllCars"_s)->isChecked());
}

// Takes the report through its sources of cars in turn: no live cars, team cars only, follow cars,
// all cars, and finally an emptied live list.
TEST_F(StintReportWindow, RefillsFromTheChosenCarsAndKeepsRowsWithoutCars)
{
    w->show();
    EXPECT_EQ(w->work()->model()->rowCount(), 0) << "no live cars: no table yet";
    addCars();
    m_window->settings().TeamCars = u"12,7"_s;
    w->item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 0) << "no team car resolved, no follow cars";
    // trigger() flips the check mark and runs the command, so the refill follows without a
    // separate Refresh.
    w->item(u"mnuIncludeFollowCars"_s)->trigger();
    // Created once the table has its rows, the tester watches the later refills for model changes
    // that are announced wrongly.
    QAbstractItemModelTester tester(w->work()->model());
    // Rows in the order of the "Lap" index (Lap_IN), the list's order between equal laps.
    EXPECT_EQ(column(u"Car"_s), (QStringList {u"12"_s, u"7"_s, u"7"_s}));
    // An ended stint counts both its end laps, so 1 to 20 gives 20. A running one counts from its
    // first lap to the car's current lap 30: 30 - 1 = 29 for car 12 and 30 - 21 = 9 for car 7.
    EXPECT_EQ(column(u"Laps"_s), (QStringList {u"29"_s, u"20"_s, u"9"_s}));
    EXPECT_EQ(column(u"Duration"_s), (QStringList {u"16:40.000"_s, u"6:40.000"_s, u"10:00.000"_s}));
    EXPECT_EQ(w->work()->grid()->currentIndex().row(), 2) << "the last row is current";
    EXPECT_TRUE(w->work()->grid()->isColumnHidden(fieldColumn(u"TimeInWindow"_s)));

    // Driver "R" on red, the team car's row on its colour.
    const QModelIndex driver = w->work()->model()->index(0, fieldColumn(u"Driver"_s));
    EXPECT_EQ(driver.data().toString(), u"R"_s);
    // The colours are read from the cell table itself. Row 0 is car 12, the first of the team cars
    // set above.
    const GridCell &cell = w->work()->model()->cells().at(0, fieldColumn(u"Driver"_s));
    EXPECT_EQ(cell.Style.Background, Colors::Red);
    EXPECT_EQ(
        w->work()->model()->cells().at(0, 0).Style.Background, m_window->settings().Colors.TeamCar);

    w->item(u"mnuIncludeAllCars"_s)->trigger();
    // Between equal laps the order is now that of the live list, where car 7 stands before car 12.
    // SC1 has a running stint too, yet gets no row.
    EXPECT_EQ(column(u"Car"_s), (QStringList {u"7"_s, u"12"_s, u"7"_s})) << "no safety car";
    {
        const QMutexLocker locked(&lock());
        model().LiveCompetitors.setLength(0);
    }
    w->item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 3) << "without live cars the rows stay";
}

TEST_F(StintReportWindow, ColumnsHideResetAndLoadFromTheColumnFile)
{
    // Counts the calls of the setup-tab hook: one for Reset Columns and one for the layout that is
    // refused. The good layout in between must add none.
    int setupTab = 0;
    TfrmStintReport::setSetupTabHook([&setupTab] { ++setupTab; });
    addCars();
    w->item(u"mnuIncludeAllCars"_s)->setChecked(true);
    w->show();
    QTableView *grid = w->work()->grid();
    const int car = fieldColumn(u"Car"_s);
    const int lapOut = fieldColumn(u"Lap_OUT"_s);
    // The Car column is sized for three digits plus 10 pixels, while Lap_OUT is exactly as wide as
    // its own title.
    EXPECT_EQ(grid->columnWidth(car), grid->fontMetrics().horizontalAdvance(u"000"_s) + 10);
    EXPECT_EQ(grid->columnWidth(lapOut), grid->fontMetrics().horizontalAdvance(u"Lap_OUT"_s));

    // Hide Column after a right press, Reset Columns shows every field again.
    w->work()->SetActiveCol(Qt::RightButton, lapOut);
    w->item(u"mnuHideColumn"_s)->trigger();
    EXPECT_TRUE(grid->isColumnHidden(lapOut));
    w->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_EQ(setupTab, 1);
    // Every column must be visible again but TimeInWindow, which the report keeps hidden even
    // after a reset.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        EXPECT_EQ(grid->isColumnHidden(c), c == fieldColumn(u"TimeInWindow"_s)) << c;
    EXPECT_EQ(w->work()->model()->rowCount(), 3);

    // Load Layout: a file of 20 columns keeps them and writes no settings; one of 4 resets.
    const QString file = w->work()->layoutFile();
    EXPECT_EQ(file, QDir(DataFolder()).filePath(u"VU2_DriveTimesReport.dbg"_s));
    // The column is hidden, saved and shown again, so that only the load can be what hides it
    // afterwards.
    grid->setColumnHidden(lapOut, true);
    ASSERT_TRUE(SaveColumnSet(*grid, file));
    grid->setColumnHidden(lapOut, false);
    w->item(u"LoadLayout1"_s)->trigger();
    EXPECT_TRUE(grid->isColumnHidden(lapOut));
    EXPECT_FALSE(IniFile(m_window->ProgramSettingsFileName()).sectionExists(u"frmStintReport"_s))
        << "only Save layout writes the section";
    IniFile four(file);
    // The count no longer fits the grid's columns, so the file is refused as a whole and the
    // columns are reset. updateFile() comes before the load so that the changed count is on disk.
    four.writeInteger(u"Columns"_s, u"Count"_s, 4);
    ASSERT_TRUE(four.updateFile());
    w->item(u"LoadLayout1"_s)->trigger();
    EXPECT_FALSE(grid->isColumnHidden(lapOut)) << "Reset Columns";
    EXPECT_EQ(setupTab, 2);
}

TEST_F(StintReportWindow, ExcludeEmptyPitLaneStopsEmptiesEveryCarsListAndRebuilds)
{
    addCars();
    {
        const QMutexLocker locked(&lock());
        for (TCompetitorInfo &car : model().LiveCompetitors) {
            // Empty stops stand on both sides of the real one, so removal is checked at the start
            // and at the end of the list. The safety car gets them as well, although it has no
            // rows in the report.
            for (const int32_t time : {0, 25000, 0}) {
                TSectionTimes stop;
                stop.SectionTime = time;
                car.PitLanePassages.append(stop);
            }
        }
    }
    w->item(u"mnuIncludeAllCars"_s)->setChecked(true);
    w->show();
    // A width of 3 serves as a marker: if the rows were only refilled, the column would stay that
    // narrow.
    w->work()->grid()->setColumnWidth(0, 3);
    w->item(u"mnuExcludeemptyPITLANEstops"_s)->trigger();
    {
        const QMutexLocker locked(&lock());
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            ASSERT_EQ(car.PitLanePassages.length(), 1) << car.Number.toStdString();
            EXPECT_EQ(car.PitLanePassages[0].SectionTime, 25000);
        }
    }
    EXPECT_EQ(w->work()->model()->rowCount(), 3);
    EXPECT_GT(w->work()->grid()->columnWidth(0), 3) << "the table was made anew";
}

TEST_F(StintReportWindow, SavedLayoutDocksAgainAfterARestart)
{
    w->show();
    m_window->docking().dock(w, DockSite::pgPageControl);
    w->item(u"mnuIncludeFollowCars"_s)->setChecked(true);
    w->work()->SetActiveCol(Qt::RightButton, 3);
    w->item(u"mnuHideColumn"_s)->trigger();
    w->item(u"Savelayout1"_s)->trigger();
    EXPECT_TRUE(QFile::exists(w->work()->layoutFile())) << "the column file beside the section";

    // The first program is closed and destroyed before the second starts in the same folder, so
    // the dock site and the check mark can only come from the saved files.
    m_window->close();
    m_window.reset();
    start();
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgPageControl);
    EXPECT_TRUE(w->item(u"mnuIncludeFollowCars"_s)->isChecked());
    EXPECT_FALSE(w->item(u"mnuIncludeAllCars"_s)->isChecked());
}

TEST_F(StintReportWindow, DemoRaceFedLiveListsEveryCarsStints)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    // The multiplication comes first: 1000 lines give 3000 / 4 = 750, while 3 / 4 on its own would
    // be 0 in integers. The last quarter is held back for the second half of the test.
    feed.feed(feed.lineCount() * 3 / 4);
    w->item(u"mnuIncludeAllCars"_s)->setChecked(true);
    w->resize(1200, 700);
    w->show();
    // In Fatal mode the first inconsistency ends the run at once, at the spot where it happens.
    QAbstractItemModelTester tester(
        w->work()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList cars = column(u"Car"_s);
    // Stops the test here if the race gave too few rows, since the checks below would then say
    // little.
    ASSERT_GT(cars.size(), 10);
    // Every ended stint and every car's running one counts its laps.
    const QStringList lapsOut = column(u"Lap_OUT"_s);
    const QStringList laps = column(u"Laps"_s);
    int counted = 0;
    for (int r = 0; r < laps.size(); ++r) {
        // A Lap_OUT of 0 marks a running stint, whose lap count may be empty. An ended stint must
        // have one.
        if (lapsOut.at(r) != u"0"_s) {
            EXPECT_FALSE(laps.at(r).isEmpty()) << r;
        }
        counted += laps.at(r).isEmpty() ? 0 : 1;
    }
    EXPECT_GT(counted, 20);
    int minutes = 0;
    // A colon in the text means that the average reached at least a minute.
    for (const QString &average : column(u"Average"_s))
        minutes += average.contains(u':') ? 1 : 0;
    EXPECT_GT(minutes, 10) << "averages in minutes";
    // A time of day is written like 00:06:40.000, which is 12 characters, so an empty or shortened
    // one fails.
    for (const QString &tod : column(u"TOD_IN"_s))
        EXPECT_EQ(tod.size(), 12) << tod.toStdString();
    // The feed goes on; the report waits for its next refresh.
    const CellTable before = w->work()->model()->cells();
    feed.feedAll();
    // Both general refreshes are run on purpose, the one of the displays and the one of the
    // analysis windows. Neither may touch the report; only its own Refresh does.
    m_window->displayRefresh()->UpdateDisplays();
    RefreshAnalysisWindows(*m_window);
    EXPECT_EQ(w->work()->model()->cells(), before);
    w->item(u"mnuRefresh"_s)->trigger();
    EXPECT_NE(w->work()->model()->cells(), before);
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is meant for a person to look at. The test only checks that it was made and
    // saved.
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"stintreport-demo.png"_s));
    // The second picture shows the right-hand columns and the last rows, which may not fit in the
    // first.
    w->work()->grid()->horizontalScrollBar()->setValue(
        w->work()->grid()->horizontalScrollBar()->maximum());
    w->work()->grid()->scrollToBottom();
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"stintreport-demo-right.png"_s));
}

TEST_F(StintReportWindow, DoubleClickChoosesTheQuestions)
{
    addCars();
    w->item(u"mnuIncludeAllCars"_s)->setChecked(true);
    w->show();
    QStringList prompts;
    QStringList answers;
    // Each question is recorded as "title|prompt|proposed value". No answers are scripted in this
    // test, so the questions count as cancelled.
    SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));

    // Before any click nothing happens.
    w->dbgResultsDblClick(fieldColumn(u"Driver"_s));
    EXPECT_TRUE(prompts.isEmpty());

    struct Case
    {
        QString field;
        QStringList prompts;
    };
    // The clicked column chooses the questions: Lap_OUT asks for the end only, Elapsed_IN for the
    // start in elapsed time, and Driver and Average for the whole stint in time of day. The
    // five-question cases also show that cancelling one question does not stop the next. The end
    // time of 400000 ms is proposed as 00:06:40.000.
    const Case cases[] = {
        {u"Lap_OUT"_s,
            {u"Edit Stint|EndLap|20"_s,
                u"Edit Stint|TOD End Time (Pit In for Lap 20)|00:06:40.000"_s}},
        {u"Elapsed_IN"_s,
            {u"Edit Stint|StartLap|1"_s,
                u"Edit Stint|Elapsed Start Time (Pit Out for Lap 1)|00:00:00.000"_s}},
        {u"Driver"_s,
            {u"Edit Stint|StartLap|1"_s,
                u"Edit Stint|TOD Start Time (Pit Out for Lap 1)|00:00:00.000"_s,
                u"Edit Stint|Driver|Ann"_s, u"Edit Stint|EndLap|20"_s,
                u"Edit Stint|TOD End Time (Pit In for Lap 20)|00:06:40.000"_s}},
        {u"Average"_s,
            {u"Edit Stint|StartLap|1"_s,
                u"Edit Stint|TOD Start Time (Pit Out for Lap 1)|00:00:00.000"_s,
                u"Edit Stint|Driver|Ann"_s, u"Edit Stint|EndLap|20"_s,
                u"Edit Stint|TOD End Time (Pit In for Lap 20)|00:06:40.000"_s}},
    };
    // These texts hold laps and drivers but no times, so the comparison below says nothing about
    // the times.
    const QStringList before = liveStints();
    for (const Case &c : cases) {
        prompts.clear();
        clickRow(u"7"_s, 1, c.field);
        w->dbgResultsDblClick(fieldColumn(c.field));
        EXPECT_EQ(prompts, c.prompts) << c.field.toStdString();
    }
    EXPECT_EQ(liveStints(), before) << "cancelled questions keep laps and drivers";

    // With Shift held: a new stint.
    prompts.clear();
    clickRow(u"7"_s, 1, u"Laps"_s);
    // The state is set directly here; the key events that normally set it are checked further
    // down.
    w->KeyShiftState = Qt::ShiftModifier;
    w->dbgResultsDblClick(fieldColumn(u"Laps"_s));
    // An assertion rather than an expectation, because first() must not be called on an empty
    // list.
    ASSERT_FALSE(prompts.isEmpty());
    // The stint begins on lap 1, so a split has to start later than that, hence the "(>1)". The
    // proposed value is still the stint's own first lap.
    EXPECT_EQ(prompts.first(), u"Insert Stint|StartLap (>1)|1"_s);
    w->KeyShiftState = {};

    // The shift state follows the keys pressed in the grid.
    QTest::keyPress(w->work()->grid(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(w->KeyShiftState.testFlag(Qt::ShiftModifier));
    // The release event still carries Shift, yet the state must be empty afterwards.
    QTest::keyRelease(w->work()->grid(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w->KeyShiftState, Qt::KeyboardModifiers());

    // On "Car": the car's time card.
    prompts.clear();
    clickRow(u"12"_s, 1, u"Car"_s);
    w->dbgResultsDblClick(fieldColumn(u"Car"_s));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(m_cards->cards().size(), 1u);
    // The handler works on the local lists, so it must be gone before they are.
    SetTextPromptHandler({});
}

TEST_F(StintReportWindow, CommandsWithScriptedAnswersRewriteTheStintsTable)
{
    addCars();
    w->item(u"mnuIncludeAllCars"_s)->setChecked(true);
    w->show();
    QStringList prompts;
    QStringList answers;
    SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));

    // Split car 7's first stint at lap 11, driver Cy, the rest as proposed.
    clickRow(u"7"_s, 1, u"Driver"_s);
    // The answers are used up in the order of the questions: start lap, start time, driver. Laps 1
    // to 20 become 1 to 10 for Ann and 11 to 20 for Cy.
    answers = QStringList {u"11"_s, u"00:03:00"_s, u"Cy"_s};
    w->item(u"mnuInsertStint"_s)->trigger();
    EXPECT_EQ(liveStints(),
        (QStringList {
            u"12 1-0 R"_s, u"7 1-10 Ann"_s, u"7 11-20 Cy"_s, u"7 21-0 Bo"_s, u"SC1 1-0 Pace"_s}));
    EXPECT_EQ(storedStints(), liveStints());
    EXPECT_EQ(column(u"Driver"_s).count(u"Cy"_s), 1) << "the report shows the change";

    // Edit: "abc" as the start time changes nothing of the time.
    clickRow(u"7"_s, 11, u"Elapsed_IN"_s);
    answers = QStringList {u"11"_s, u"abc"_s};
    w->dbgResultsDblClick(fieldColumn(u"Elapsed_IN"_s));
    {
        const QMutexLocker locked(&lock());
        // Stints[1] of the first car is the stint just inserted. Its start is still the 00:03:00
        // given then, 3 x 60 x 1000 = 180000 ms.
        EXPECT_EQ(model().LiveCompetitors[0].Stints[1].StartTime, 180000);
    }
    EXPECT_EQ(storedStints(), liveStints());

    // Delete Cy's stint: No rewrites the table only, Yes merges it into Ann's.
    QStringList questions;
    QuestionAnswer reply = QuestionAnswer::No;
    // reply is captured by reference, so the same handler answers No at first and Yes once the
    // variable is changed below.
    SetQuestionHandler([&](const Question &q) {
        questions.append(q.text);
        return reply;
    });
    clickRow(u"7"_s, 11, u"Driver"_s);
    w->item(u"mnuDeleteStint"_s)->trigger();
    EXPECT_EQ(questions, QStringList {u"Delete Stint for Car #7 from Lap 11 to Lap 20."_s});
    // Still five stints, so answering No left the live list alone.
    EXPECT_EQ(liveStints().size(), 5);
    {
        // A table emptied behind the report's back is written again all the same.
        const QMutexLocker locked(&lock());
        QSqlQuery q(m_window->session().database().connection());
        ASSERT_TRUE(q.exec(u"DELETE FROM Stints"_s));
    }
    clickRow(u"7"_s, 11, u"Driver"_s);
    w->item(u"mnuDeleteStint"_s)->trigger();
    EXPECT_EQ(storedStints(), liveStints());
    // A row whose stint changed since the refresh asks nothing and only rewrites the table.
    clickRow(u"7"_s, 11, u"Driver"_s);
    {
        const QMutexLocker locked(&lock());
        // Only the live stint gets the new name; the report still shows Cy. That mismatch is what
        // makes the command skip its question.
        model().LiveCompetitors[0].Stints[1].DriverName = u"Dee"_s;
        QSqlQuery q(m_window->session().database().connection());
        ASSERT_TRUE(q.exec(u"DELETE FROM Stints"_s));
    }
    questions.clear();
    w->item(u"mnuDeleteStint"_s)->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(storedStints(), liveStints());
    {
        const QMutexLocker locked(&lock());
        // The name is put back and the report refreshed, so that the row and the live stint agree
        // again and the next delete does ask.
        model().LiveCompetitors[0].Stints[1].DriverName = u"Cy"_s;
    }
    w->item(u"mnuRefresh"_s)->trigger();
    reply = QuestionAnswer::Yes;
    clickRow(u"7"_s, 11, u"Driver"_s);
    w->item(u"mnuDeleteStint"_s)->trigger();
    // The joined stint runs from Ann's first lap to Cy's last, 1 to 20, and carries the driver of
    // the deleted row, Cy.
    EXPECT_EQ(liveStints(),
        (QStringList {u"12 1-0 R"_s, u"7 1-20 Cy"_s, u"7 21-0 Bo"_s, u"SC1 1-0 Pace"_s}));
    EXPECT_EQ(storedStints(), liveStints());
    // The answers end with the test; closing the program asks its own questions.
    SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
    SetTextPromptHandler({});
}

} // namespace
} // namespace vantrel
