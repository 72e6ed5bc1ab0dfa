/*
 * Runs the fastest-splits window inside the offline program and checks its menu, grid, sorting,
 * hints, layouts and database mode. The grid tests use either the two cars of addField or the demo
 * race replayed and restored. Changes to the cars are made in the live model under the input lock
 * and passed to the view by ApplyViewSwitch; the grid shows them once the window is shown or the
 * displays refresh. A split refresh alone only marks the window stale.
 */
#include "windows/tf1.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/competitorregistry.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/checkmarkrefill.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demorestore.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QScreen>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr int SplitsS1Column = 7; // the first section block: S1, Delta, R1, Lap, Elapsed, TOD
// A section block is six columns wide, so the second starts at 7 + 6 = 13.
constexpr int S2 = 13;

// The program in a temporary folder, started offline with the fastest-splits window and the time
// cards attached as the program's main file attaches them. The field: car 12 (P1) and car 7 on a
// track of two split sections.
class FastestSplitsWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        // The handler goes on using these two lists after SetUp, so a test can fill answers later;
        // the base TearDown drops the handler before the lists are destroyed.
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        const ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // The time cards are attached too, because a double-click on a data row opens one; the
        // pointer lets a test look at the opened cards.
        m_cards = AttachTimeCards(*m_window, registry);
        AttachFastestSplits(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        // This hook is global and not part of the base fixture, so the TearDown below has to clear
        // it.
        SetCheckmarkRefill(&RefillSplitGrids);
        f1 = qobject_cast<TF1 *>(m_window->startupWindow(u"F1"_s));
        ASSERT_NE(f1, nullptr);
    }

    void TearDown() override
    {
        // The base closes and destroys the main window first; the refill hook goes only when there
        // is no grid left to fill.
        test::MainWindowTest::TearDown();
        SetCheckmarkRefill({});
    }

    static TSectionData section(const QString &name)
    {
        TSectionData s;
        s.Name = name;
        s.SectionType = u"S"_s;
        s.Length = 0.5;
        return s;
    }

    // Builds a selected car with two section times. The optimal lap is their sum and the best lap
    // is 100 slower: car 12 with 30000 and 31000 gets 61000 and 61100. The section laps differ, 3
    // and 4, so a hint that took the wrong section would show.
    static TCompetitorInfo car(const QString &number, int32_t s1, int32_t s2, int32_t rank)
    {
        TCompetitorInfo c;
        c.Number = number;
        c.LastName = u"Lee"_s + number;
        c.Laps = 5;
        c.Rank = rank;
        c.Selected = true;
        c.OptimalLap.SectionTimes.setLength(2);
        c.OptimalLap.SectionTimes[0].SectionTime = s1;
        c.OptimalLap.SectionTimes[0].Lap = 3;
        c.OptimalLap.SectionTimes[1].SectionTime = s2;
        c.OptimalLap.SectionTimes[1].Lap = 4;
        c.OptimalLap.LapTime = s1 + s2;
        c.BestLap.LapTime = s1 + s2 + 100;
        return c;
    }

    void addField()
    {
        const QMutexLocker locked(&lock());
        TSessionInfo &s = model().LiveSessionInfo;
        // With this unit and three decimals a stored 30000 reads 30.000 in the grid.
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.SessionCode = u"R1"_s;
        model().TrackData.SectionList = {section(u"S1"_s), section(u"S2"_s)};
        // Car 7 is faster in S1 and car 12 in S2, while the totals are equal at 61000; sorting by
        // one section or the other therefore gives opposite orders.
        model().LiveCompetitors = {car(u"12"_s, 30000, 31000, 1), car(u"7"_s, 29500, 31500, 2)};
        // Leaves one blank entry at index 0, so the appended cars stand at 1 and 2, matching their
        // ranks.
        model().OverallScoreboard.setLength(1);
        for (int32_t index = 0; index < 2; ++index) {
            TScoreboard entry;
            entry.CompetitorIndex = index;
            model().OverallScoreboard.append(entry);
        }
        // The best of each section added up: 29500 from car 7 and 31000 from car 12.
        model().SessionBestSections.LapTime = 60500;
        // Comes last, when the live data is complete, since the window reads the view.
        ApplyViewSwitch(model());
    }

    // Reads a cell as the grid displays it, formatted, with row 0 as the first data row.
    QString text(int row, int column) const
    {
        return f1->gridModel()->index(row, column).data().toString();
    }

    // Sends the header's own signal in place of mouse events, so the window's handler runs without
    // depending on pixel positions.
    void doubleClickTitle(int column)
    {
        emit f1->grid()->horizontalHeader()->sectionDoubleClicked(column);
    }

    TimeCardWindows *m_cards = nullptr;
    TF1 *f1 = nullptr;
    QStringList prompts;
    QStringList answers;
};

TEST_F(FastestSplitsWindow, StartupWindowMenuAndCreationDefaults)
{
    EXPECT_EQ(f1->objectName(), u"F1"_s);
    EXPECT_EQ(f1->windowTitle(), u"F1 -  Split Analysis (Fastest Splits)"_s);
    QStringList names;
    // Separators are left out so the names can be compared as plain runs: the first three, then
    // everything from Print to the end. The items between are not checked here.
    for (const QAction *action : f1->popupMenu()->actions()) {
        if (!action->isSeparator())
            names.append(action->objectName());
    }
    EXPECT_EQ(names.mid(0, 3),
        (QStringList {u"mnuHideColumn"_s, u"mnuShowAllColumns"_s, u"mnuHideDeltas"_s}));
    EXPECT_EQ(names.mid(names.indexOf(u"mnuPrint"_s)),
        (QStringList {u"mnuPrint"_s, u"mnuSaveCSV"_s, u"mnuCopytoClipboard"_s,
            u"mnuCopyGraphicToClipboard"_s, u"mnuSetFont"_s, u"mnuRefresh"_s, u"mnuClose"_s,
            u"mnuRecalculate"_s, u"mnuCombineQualifying"_s}));
    EXPECT_FALSE(f1->item(u"mnuExcludeOtherClasses"_s)->isChecked());
    EXPECT_FALSE(f1->item(u"mnuExcludeOtherClasses"_s)->isVisible());
    EXPECT_TRUE(f1->item(u"mnuStandardSections"_s)->isChecked());
    EXPECT_TRUE(f1->item(u"mnuEngine"_s)->isChecked());
    // With no cars the grid still keeps one row.
    EXPECT_EQ(f1->gridModel()->rowCount(), 1);
    // The split refresh reaches the window through this pointer, so it has to be registered at
    // start-up.
    EXPECT_EQ(m_window->session().windowRefresh().targets().F1, f1);

    // A layout with Custom Sections checked keeps Standard Sections as it was saved.
    {
        IniFile ini(m_window->ProgramSettingsFileName());
        ini.writeBool(u"F1"_s, u"mnuStandardSections"_s, false);
        ini.writeBool(u"F1"_s, u"mnuCustomSections"_s, true);
        ini.writeBool(u"F1"_s, u"mnuExcludeOtherClasses"_s, true);
        ini.updateFile();
    }
    // Called again by hand to read the settings just written to the file.
    f1->FormCreate();
    EXPECT_FALSE(f1->item(u"mnuStandardSections"_s)->isChecked());
    EXPECT_TRUE(f1->item(u"mnuCustomSections"_s)->isChecked());
    // The file says true for this item, yet it stays unchecked: its saved state is not taken over.
    EXPECT_FALSE(f1->item(u"mnuExcludeOtherClasses"_s)->isChecked());
}

TEST_F(FastestSplitsWindow, SplitRefreshMarksStaleAndTheDisplayRefreshRecomputes)
{
    addField();
    f1->show();
    ASSERT_EQ(f1->gridModel()->rowCount(), 2);
    EXPECT_EQ(text(0, 2), u"12"_s);
    EXPECT_EQ(text(0, SplitsS1Column), u"30.000"_s);
    // Two columns into the block is the rank. Car 7 stands in the second row but leads S1, 29.500
    // against 30.000.
    EXPECT_EQ(text(1, SplitsS1Column + 2), u"1"_s);
    {
        const QMutexLocker locked(&lock());
        model().LiveCompetitors[0].OptimalLap.SectionTimes[0].SectionTime = 29000;
        ApplyViewSwitch(model());
    }
    // Only the mark changes here; the old time stays on show until the display refresh below
    // recomputes the table.
    m_window->session().windowRefresh().RefreshSplitWindows();
    EXPECT_TRUE(f1->stale());
    EXPECT_EQ(text(0, SplitsS1Column), u"30.000"_s) << "the split refresh only marks the window";
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_FALSE(f1->stale());
    EXPECT_EQ(text(0, SplitsS1Column), u"29.000"_s);

    // A check-mark change fills the grid again from the table it has: new colours, old times.
    {
        const QMutexLocker locked(&lock());
        model().LiveCompetitors[0].OptimalLap.SectionTimes[0].SectionTime = 28000;
        ApplyViewSwitch(model());
    }
    // Making car 12 a team car changes the colour of its number cell, which shows that the grid
    // was filled again although the time stayed old.
    m_window->settings().TeamCars = u"12"_s;
    RefillAfterCheckmark(*m_window);
    EXPECT_EQ(text(0, SplitsS1Column), u"29.000"_s);
    EXPECT_EQ(f1->gridModel()->cells().at(0, 2).Style.Background,
        m_window->settings().Colors.TeamCar);
}

TEST_F(FastestSplitsWindow, TitleDoubleClicksSortAndADataRowOpensItsCard)
{
    addField();
    f1->show();
    // Any column of a block sorts by that section. Sections count from 0 in the field name, so S1
    // is S0; ascending order puts car 7 first with 29500.
    doubleClickTitle(SplitsS1Column + 1); // S1's block
    EXPECT_EQ(f1->sortFieldName(), u"S0"_s);
    EXPECT_EQ(f1->prevSortFieldName(), u"Rank"_s);
    EXPECT_EQ(text(0, 2), u"7"_s);
    // Another column of the same block counts as the same field, so this second double-click turns
    // the order round and a third turns it back.
    doubleClickTitle(SplitsS1Column);
    EXPECT_EQ(f1->sortFieldName(), u"S0 DESC"_s);
    EXPECT_EQ(text(0, 2), u"12"_s);
    doubleClickTitle(SplitsS1Column);
    EXPECT_EQ(text(0, 2), u"7"_s);
    doubleClickTitle(6); // FL-OL sorts nothing
    EXPECT_EQ(f1->sortFieldName(), u"S0"_s);

    // Under the ascending S1 order the second row is car 12, so the card must follow the sorted
    // row and not the car's place in the field.
    emit f1->grid()->doubleClicked(f1->gridModel()->index(1, S2));
    ASSERT_EQ(m_cards->cards().size(), 1u);
    EXPECT_EQ(m_cards->cards().front()->data().CarList, QStringList {u"12"_s});

    // In this layout each block is ordered by itself and starts with the car number, so one grid
    // row can name different cars: row 0 has car 7 under S1 and car 12 under S2.
    f1->item(u"mnuSortbyIndividualSections"_s)->trigger();
    doubleClickTitle(SplitsS1Column + 1);
    EXPECT_EQ(f1->sortFieldName(), u"S0"_s) << "the sorted layout ignores title clicks";
    // S2's block is ordered by its ranks: car 12 first.
    EXPECT_EQ(text(0, S2), u"12"_s);
    EXPECT_EQ(text(0, SplitsS1Column), u"7"_s);
}

TEST_F(FastestSplitsWindow, HintNamesTheBestSection)
{
    addField();
    f1->show();
    // Rows count from the title here, so 1 is the first data row, car 12, and its S1 time was set
    // on lap 3.
    f1->sgdResultsMouseUp(1, SplitsS1Column);
    EXPECT_TRUE(f1->hint().startsWith(u"Car #12\r\nS1 - 30.000\r\nLap 3\r\n"_s))
        << f1->hint().toStdString();
    // Row 0 is the title, which has no car; the hint of the cell before must be gone.
    f1->sgdResultsMouseUp(0, SplitsS1Column);
    EXPECT_TRUE(f1->hint().isEmpty());
}

TEST_F(FastestSplitsWindow, OptionItemsHideColumnsAndShowAllBringsThemBack)
{
    addField();
    f1->show();
    QTableView *grid = f1->grid();
    EXPECT_FALSE(grid->isColumnHidden(SplitsS1Column + 1));
    EXPECT_TRUE(grid->isColumnHidden(SplitsS1Column + 3)) << "Lap shows only with Include Lap";
    f1->item(u"mnuHideDeltas"_s)->trigger();
    EXPECT_TRUE(grid->isColumnHidden(SplitsS1Column + 1));
    f1->item(u"mnuIncludeLap"_s)->trigger();
    EXPECT_FALSE(grid->isColumnHidden(SplitsS1Column + 3));
    // The hide item acts on the column kept in ClickCol, set by hand here because no mouse click
    // has chosen one.
    f1->ClickCol = 4;
    f1->item(u"mnuHideColumn"_s)->trigger();
    EXPECT_TRUE(grid->isColumnHidden(4));
    // Show All also unchecks Hide Deltas; otherwise the option would still ask for the delta
    // columns to be hidden.
    f1->item(u"mnuShowAllColumns"_s)->trigger();
    EXPECT_FALSE(f1->item(u"mnuHideDeltas"_s)->isChecked());
    EXPECT_FALSE(grid->isColumnHidden(4));
    EXPECT_FALSE(grid->isColumnHidden(SplitsS1Column + 1));
}

TEST_F(FastestSplitsWindow, ANewSectionRebuildsTheTableOnce)
{
    addField();
    f1->show();
    ASSERT_EQ(f1->table().Sections.size(), 2u);
    {
        const QMutexLocker locked(&lock());
        // The track now has three sections while the window's table was built for two.
        model().TrackData.SectionList.append(section(u"S3"_s));
    }
    // The update finds the difference by itself and builds the table anew, with no display refresh
    // asked for.
    f1->UpdateGrid();
    EXPECT_EQ(f1->table().Sections.size(), 3u);
    EXPECT_EQ(f1->rebuildAttempts(), 0);
    // Exactly one S3 in the header: the rebuild must not add the new block twice.
    EXPECT_EQ(f1->layout().Header.count(u"S3"_s), 1);
}

TEST_F(FastestSplitsWindow, DockedLayoutKeepsSiteFontAndChecks)
{
    const QString file = m_dir.filePath(u"layout.ini"_s);
    {
        // The scope ends before the layout is loaded, with the values already written to the file.
        IniFile ini(file);
        ini.writeBool(u"F1"_s, u"Docked"_s, true);
        ini.writeString(u"F1"_s, u"DockSite"_s, u"pgMain"_s);
        ini.writeBool(u"F1"_s, u"mnuHeatMap"_s, true);
        ini.writeInteger(u"F1"_s, u"FontSize"_s, 11);
        ini.updateFile();
    }
    // Loads by file name, with no open settings object passed in.
    f1->LoadLayout(file, nullptr);
    EXPECT_EQ(m_window->docking().siteOf(f1), DockSite::pgMain);
    EXPECT_TRUE(f1->item(u"mnuHeatMap"_s)->isChecked());
    EXPECT_EQ(f1->grid()->font().pointSize(), 11);

    IniFile saved(m_dir.filePath(u"saved.ini"_s));
    // Saves into the open settings object, and the checks below read from that same object, so
    // updateFile is not needed.
    f1->SaveLayout(QString(), &saved);
    EXPECT_TRUE(saved.readBool(u"F1"_s, u"Docked"_s, false));
    EXPECT_EQ(saved.readString(u"F1"_s, u"DockSite"_s, QString()), u"pgMain"_s);
    EXPECT_TRUE(saved.readBool(u"F1"_s, u"mnuHeatMap"_s, false));
}

// The demo race replayed and restored, then the window as a user sees it.
TEST_F(FastestSplitsWindow, DemoSessionFillsTheWindow)
{
    // A failed assertion inside the helper only returns from the helper; this wrapper also ends
    // the test, so nothing runs on a window without data.
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());

    // Attached before the grid is filled, so the tester follows the model through the changes
    // below. In fatal mode a broken model rule stops the whole test program.
    QAbstractItemModelTester tester(
        f1->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // setChecked does not send the triggered signal, so these two marks are set ahead of the
    // trigger and the refresh that follow.
    f1->item(u"mnuShowAll"_s)->setChecked(true);
    f1->item(u"mnuIncludeLap"_s)->setChecked(true);
    f1->item(u"mnuHeatMap"_s)->trigger();
    f1->show();
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_GT(f1->gridModel()->rowCount(), 5);
    EXPECT_GT(f1->gridModel()->columnCount(), 12);
    EXPECT_FALSE(f1->gridModel()->index(0, SplitsS1Column).data().toString().isEmpty());
    const QImage shot = f1->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"fastestsplits-demo.png"_s));
}

// A car the database alone holds: the database mode adds it to the field with its settings, and
// its stored selection mark lists it without Show All.
TEST_F(FastestSplitsWindow, DatabaseModeAddsACarTheDatabaseAloneHolds)
{
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());
    QString section;
    {
        const QMutexLocker locked(&lock());
        // A real section name from the restored track, so the time stored below for car 88X
        // belongs to a section the window knows.
        section = model().TrackData.SectionList[0].Name;
        // Every car of the race is unselected, so a row that appears without Show All can only
        // come from the stored car.
        for (TCompetitorInfo &c : model().LiveCompetitors)
            c.Selected = false;
        ApplyViewSwitch(model());
        QSqlQuery q(m_window->session().database().connection());
        // Car 88X is put into three tables, as a competitor, as a logged lap and as a section
        // time, but never into the live model.
        ASSERT_TRUE(q.exec(u"INSERT INTO Competitors (Number, Class) VALUES ('88X', 'OPEN')"_s));
        ASSERT_TRUE(q.exec(u"INSERT INTO SessionLog (Number, Driver, Class, SessionCode, LapTime, "
                           u"Laps) VALUES ('88X', 'Ray', 'OPEN', 'R1', 61000, 2)"_s));
        ASSERT_TRUE(q.prepare(u"INSERT INTO SectionLog (Number, Driver, Section, SectionTime, Lap, "
                              u"ElapsedTime, TOD, TrackStatus) VALUES ('88X', 'Ray', ?, 30000, 2, "
                              u"100000, 200000, 'G')"_s));
        q.addBindValue(section);
        ASSERT_TRUE(q.exec());
    }
    IniFile colors(
        QDir(m_window->session().folders().carSettings.dataFolder).filePath(u"CarColors.ini"_s));
    // The selection mark is stored under the car's number and written before the refresh, so it is
    // there when the car joins the field.
    colors.writeBool(u"88X"_s, u"Selected"_s, true);
    ASSERT_TRUE(colors.updateFile());

    f1->item(u"mnuShowAll"_s)->setChecked(false);
    f1->item(u"mnuUseDatabase"_s)->setChecked(true);
    f1->show();
    // With the database item checked, this refresh reads the stored times and adds the car they
    // belong to.
    f1->item(u"mnuRefresh"_s)->trigger();
    {
        const QMutexLocker locked(&lock());
        // A negative index means that the field has no such car, so it is checked before it is
        // used.
        const int32_t added = FindLiveCar(model(), u"88X"_s);
        ASSERT_GE(added, 0) << "the stored car joins the field";
        EXPECT_TRUE(model().LiveCompetitors[added].Selected);
    }
    // Adding the car must not have turned Show All on, or the single row below would prove nothing
    // about the mark.
    EXPECT_FALSE(f1->item(u"mnuShowAll"_s)->isChecked());
    ASSERT_EQ(f1->gridModel()->rowCount(), 1) << "only the selected car is listed";
    // Looks through the whole row for the number, so the test does not depend on the column order.
    bool listed = false;
    for (int c = 0; c < f1->gridModel()->columnCount(); ++c)
        listed = listed || text(0, c) == u"88X"_s;
    EXPECT_TRUE(listed);
}

TEST_F(FastestSplitsWindow, FloatingWindowOnTheDemoRaceStaysOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());
    // Show All and Include Lap make the grid large, which is the case where the window could
    // outgrow the screen.
    f1->item(u"mnuShowAll"_s)->setChecked(true);
    f1->item(u"mnuIncludeLap"_s)->setChecked(true);
    f1->show();
    m_window->displayRefresh()->UpdateDisplays();
    // A docked window's geometry is relative to its parent, so the comparison with the screen
    // holds only for a floating one.
    ASSERT_FALSE(f1->docked());
    ASSERT_GT(f1->gridModel()->columnCount(), 12);
    // The available area leaves out space taken by the taskbar, so the window has to fit beside
    // it.
    const QRect screen = f1->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(f1->geometry()))
        << "window " << f1->geometry().width() << "x" << f1->geometry().height() << " on "
        << screen.width() << "x" << screen.height();
}

} // namespace
} // namespace vantrel
