/*
 * Checks the trap-speed window from outside, within a whole program started offline in a temporary
 * folder. The fixture builds and shows the main window and fetches F2 from it. A test then writes
 * cars and track sections into the shared model under lock(), acts through menu items or signals,
 * and reads the result back from the grid model. A write to the model leaves the grid as it was:
 * the text changes when the window computes, for instance on showing, on a menu command, or in
 * UpdateDisplays after a refresh has marked it stale. The tests therefore keep the order edit,
 * trigger, read.
 */
#include "windows/tf2.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/checkmarkrefill.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/tf1.h"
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
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QScreen>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr int T1 = 6; // with two traps: TopSpeed in 5, T1's group in 6 to 11, T2's in 12 to 17

// The program in a temporary folder, started offline with the trap-speed window and the time
// cards attached as the program's main file attaches them. The field: car 12 (P1) and car 7 on a
// track with the quarter-mile traps T1 and T2.
class TrapSpeedsWindow : public test::MainWindowTest
{
protected:
    // The question and message handlers go in before TfrmMain is built, so a question raised
    // during the start is answered No and a message is dropped instead of holding up the run. The
    // attach calls take the registry that ShowWithStartupWindows is given next, so they come
    // before it, and F2 is looked up by name after it. A failed ASSERT here keeps Google Test from
    // running the test body, which would otherwise use a null f2.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        const ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        m_cards = AttachTimeCards(*m_window, registry);
        AttachFastestSplits(*m_window, registry);
        AttachTrapSpeeds(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        // RefillAfterCheckmark works through this hook, so the checkmark test depends on it;
        // TearDown takes it out again.
        SetCheckmarkRefill(&RefillSplitGrids);
        f2 = qobject_cast<TF2 *>(m_window->startupWindow(u"F2"_s));
        ASSERT_NE(f2, nullptr);
    }

    // The save and open handlers that some tests install are lambdas holding a reference to a
    // local path. That path is gone once the test body returns, so empty handlers replace them
    // here and none is carried into the next test.
    void TearDown() override
    {
        test::MainWindowTest::TearDown();
        SetCheckmarkRefill({});
        SetSaveFileHandler({});
        SetOpenFileHandler({});
    }

    // A quarter-mile section. With the field's TimeUnit of 1, a time of 4800 is 4.8 s, and 0.25 /
    // 4.8 * 3600 gives the 187.500 that the grid shows.
    static TSectionData section(const QString &name)
    {
        TSectionData s;
        s.Name = name;
        s.SectionType = u"T"_s;
        s.Length = 0.25;
        return s;
    }

    // The two times are thousandths of a second in the order of addField's section list, T1 then
    // T2. They get different laps, 3 and 4, so the lap shown for one trap cannot be mistaken for
    // the other's. A time of 0 stands for no time in that trap. LapList stays empty; a test that
    // needs single laps adds them itself.
    static TCompetitorInfo car(const QString &number, int32_t t1, int32_t t2, int32_t rank)
    {
        TCompetitorInfo c;
        c.Number = number;
        c.LastName = u"Lee"_s + number;
        c.Laps = 5;
        c.Rank = rank;
        c.Selected = true;
        c.FastTime = 60000 + rank;
        c.OptimalLap.SectionTimes.setLength(2);
        c.OptimalLap.SectionTimes[0].SectionTime = t1;
        c.OptimalLap.SectionTimes[0].Lap = 3;
        c.OptimalLap.SectionTimes[1].SectionTime = t2;
        c.OptimalLap.SectionTimes[1].Lap = 4;
        return c;
    }

    // Both lists hold the same two sections, so a section and its trap share an index. T1 favours
    // car 12 (187.500 against 180.000) and T2 favours car 7 (183.673 against 180.000), so the row
    // order tells which trap a sort used. ApplyViewSwitch follows while the lock is still held, as
    // it does after the other edits of LiveCompetitors in these tests.
    void addField()
    {
        const QMutexLocker locked(&lock());
        TSessionInfo &s = model().LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.SessionCode = u"R1"_s;
        model().TrackData.SectionList = {section(u"T1"_s), section(u"T2"_s)};
        model().TrackData.TrapSections = model().TrackData.SectionList;
        model().LiveCompetitors = {car(u"12"_s, 4800, 5000, 1), car(u"7"_s, 5000, 4900, 2)};
        ApplyViewSwitch(model());
    }

    // Row 0 is the first car: the titles are header data, not a row of this model.
    QString text(int row, int column) const
    {
        return f2->gridModel()->index(row, column).data().toString();
    }

    // Emits the header's own signal, so no mouse position is needed. Slots connected in the
    // default way have run when the call returns, and the new row order can be read at once.
    void doubleClickTitle(int column)
    {
        emit f2->grid()->horizontalHeader()->sectionDoubleClicked(column);
    }

    // Kept from AttachTimeCards to look at the cards a double-click opens. The fixture deletes
    // neither this object nor f2.
    TimeCardWindows *m_cards = nullptr;
    TF2 *f2 = nullptr;
};

// Two titles are pinned: the one the window is created with, and the one it has once the menu has
// opened it.
TEST_F(TrapSpeedsWindow, StartupWindowMenuAndCreationDefaults)
{
    EXPECT_EQ(f2->objectName(), u"F2"_s);
    EXPECT_EQ(f2->windowTitle(), u"F2 - TrapSpeeds"_s);
    EXPECT_EQ(m_window->session().windowRefresh().targets().F2, f2);
    EXPECT_EQ(f2->item(u"mnuCopyGraphicToClipboard"_s)->text(), u"Copy Image To Clipboard"_s);
    EXPECT_EQ(f2->item(u"mnuClose"_s)->shortcut(), QKeySequence(u"F2"_s));
    EXPECT_EQ(f2->item(u"mnuIncludeInvalidatedLaps"_s)->toolTip(), u"Include Red Laps"_s);
    EXPECT_TRUE(f2->item(u"mnuEngine"_s)->isChecked());
    EXPECT_TRUE(f2->item(u"mnuAllRatings"_s)->isChecked());
    for (const QString &name : {u"mnuExcludeOtherClasses"_s, u"mnuShowByDrivers"_s}) {
        EXPECT_FALSE(f2->item(name)->isChecked()) << name.toStdString();
        EXPECT_FALSE(f2->item(name)->isVisible()) << name.toStdString();
    }
    EXPECT_FALSE(f2->item(u"mnuRatings"_s)->isVisible());
    // Called directly in place of a real popup, which would wait for a user; the Classes item is
    // checked after it.
    f2->ppmMenuPopup();
    EXPECT_FALSE(f2->item(u"mnuClasses"_s)->isVisible());

    // The main window's Trap Speeds item opens it.
    m_window->menus().item(u"mnuTrapSpeeds"_s)->trigger();
    EXPECT_TRUE(f2->isVisible());
    EXPECT_EQ(f2->windowTitle(), u"F2 - Trap Speeds"_s);
}

// Keeps three steps apart: the split refresh sets the stale mark, the display refresh computes and
// clears it, and the checkmark refill restyles cells from numbers computed earlier.
TEST_F(TrapSpeedsWindow, SplitRefreshMarksStaleAndCheckMarksRefillWithoutComputing)
{
    addField();
    f2->show();
    ASSERT_EQ(f2->gridModel()->rowCount(), 2);
    EXPECT_EQ(text(0, 2), u"12"_s);
    EXPECT_EQ(text(0, 5), u"187.500"_s);
    EXPECT_EQ(text(0, T1), u"187.500"_s);
    // The column after the speed holds the difference to car 12: 0.25 / 5.0 * 3600 is 180.000, and
    // 180.000 - 187.500 is -7.500.
    EXPECT_EQ(text(1, T1 + 1), u"-7.500"_s);
    {
        const QMutexLocker locked(&lock());
        // 4.0 s is 225.000. The old 180.000 has to survive the split refresh and give way at
        // UpdateDisplays.
        model().LiveCompetitors[1].OptimalLap.SectionTimes[0].SectionTime = 4000;
        ApplyViewSwitch(model());
    }
    m_window->session().windowRefresh().RefreshSplitWindows();
    EXPECT_TRUE(f2->stale());
    EXPECT_EQ(text(1, T1), u"180.000"_s) << "the split refresh only marks the window";
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_FALSE(f2->stale());
    EXPECT_EQ(text(1, T1), u"225.000"_s);

    {
        const QMutexLocker locked(&lock());
        // 3.0 s would show as 300.000. With that time already in the model, a grid that still says
        // 225.000 proves the refill did not compute.
        model().LiveCompetitors[1].OptimalLap.SectionTimes[0].SectionTime = 3000;
        ApplyViewSwitch(model());
    }
    // Gives the refill something visible to do: the number cell of row 0 must take the team colour
    // while the speeds stay.
    m_window->settings().TeamCars = u"12,7"_s;
    RefillAfterCheckmark(*m_window);
    EXPECT_EQ(text(1, T1), u"225.000"_s) << "a refill computes nothing";
    EXPECT_EQ(
        f2->gridModel()->cells().at(0, 2).Style.Background, m_window->settings().Colors.TeamCar);
}

TEST_F(TrapSpeedsWindow, TitleDoubleClicksSortAndADataRowOpensItsCard)
{
    addField();
    f2->show();
    // Checked first so that the title double-click below has a check to clear.
    f2->item(u"mnuSortByTime"_s)->trigger();
    EXPECT_TRUE(f2->item(u"mnuSortByTime"_s)->isChecked());
    EXPECT_EQ(f2->sort().First, u"TopSpeed DESC"_s);

    doubleClickTitle(2);
    EXPECT_FALSE(f2->item(u"mnuSortByTime"_s)->isChecked());
    EXPECT_EQ(f2->sort().SortFieldName, u"Nr"_s);
    EXPECT_EQ(f2->sort().PrevSortFieldName, u"Rank"_s);
    EXPECT_EQ(text(0, 2), u"12"_s);
    // The same title again reverses the order, so the first row goes 12, 7 and back to 12.
    doubleClickTitle(2);
    EXPECT_EQ(text(0, 2), u"7"_s);
    doubleClickTitle(2);
    EXPECT_EQ(text(0, 2), u"12"_s);
    doubleClickTitle(12 + 3); // T2's group sorts by T2's time
    EXPECT_EQ(f2->sort().SortFieldName, u"T2"_s);
    // Car 7 leads with 4900 in T2 against 5000 for car 12.
    EXPECT_EQ(text(0, 2), u"7"_s);

    // Row 1 is car 12 after the T2 sort but was car 7 in the original order, so a card for car 7
    // would mean the click was resolved against stale rows.
    emit f2->grid()->doubleClicked(f2->gridModel()->index(1, T1));
    ASSERT_EQ(m_cards->cards().size(), 1u);
    EXPECT_EQ(m_cards->cards().front()->data().CarList, QStringList {u"12"_s});
}

TEST_F(TrapSpeedsWindow, IncludeItemsShowTheirColumnsAndSaveCsvWritesTheRowKey)
{
    addField();
    f2->show();
    QTableView *grid = f2->grid();
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_TRUE(grid->isColumnHidden(T1 + 3));
    // A hidden column still carries its text: car 12's lap in T1, 3, is readable before the menu
    // item reveals it.
    EXPECT_EQ(text(0, T1 + 3), u"3"_s);
    f2->item(u"mnuIncludeLap"_s)->trigger();
    EXPECT_FALSE(grid->isColumnHidden(T1 + 3));

    const QString csv = m_dir.filePath(u"traps.csv"_s);
    // Answers the file dialog with a fixed path. The lambda refers to csv, which must live until
    // the trigger has returned.
    SetSaveFileHandler([&csv](const SaveFilePrompt &) { return std::optional<QString>(csv); });
    f2->item(u"mnuSaveCSV"_s)->trigger();
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    // A title line and two cars; this also guards the indexing below.
    ASSERT_GE(lines.size(), 3);
    // Column 0 is hidden on screen but written to the file. Its title is empty, hence the leading
    // comma, and car 12's line begins with key 1, position 1, number 12.
    EXPECT_TRUE(lines[0].startsWith(",P,Nr,Driver,")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("1,1,12,")) << lines[1].toStdString();
}

TEST_F(TrapSpeedsWindow, ByDriversMakesOneItemPerRatingCheckedAsTheStoreSays)
{
    addField();
    IniFile *store = m_window->DriverStore();
    ASSERT_NE(store, nullptr);
    store->writeString(u"Driver Classification"_s, u"Ann"_s, u"Gold"_s);
    store->writeString(u"Driver Classification"_s, u"Bob"_s, u"Pro-Am"_s);
    // The item's name comes from the rating with the hyphen turned into an underscore, and the
    // same name is the key of its stored check. Gold is given no entry here and is expected
    // checked, so a missing key counts as checked.
    store->writeBool(u"BestSplits"_s, u"mnuPro_Am"_s, false);
    {
        const QMutexLocker locked(&lock());
        TCompetitorInfo &c = model().LiveCompetitors[0];
        // Laps sit at their own number and entry 0 stays blank, so a length of 3 means laps 1 and
        // 2. With a different driver on each, this one car can yield two driver rows.
        c.LapList.setLength(3);
        c.LapList[1].Driver = u"Ann"_s;
        c.LapList[1].LapTime = 61000;
        c.LapList[1].SectionTimes = c.OptimalLap.SectionTimes;
        c.LapList[2].Driver = u"Bob"_s;
        c.LapList[2].SectionTimes = c.OptimalLap.SectionTimes;
        ApplyViewSwitch(model());
    }
    f2->show();
    f2->item(u"mnuShowByDrivers"_s)->setChecked(true);
    f2->item(u"mnuAllRatings"_s)->trigger(); // unchecked: the rating items decide
    EXPECT_EQ(f2->windowTitle(), u"F2 - Driver Trap Speeds"_s);
    QAction *gold = f2->item(u"mnuGold"_s);
    QAction *proAm = f2->item(u"mnuPro_Am"_s);
    ASSERT_TRUE(gold && proAm);
    EXPECT_TRUE(gold->isChecked());
    EXPECT_FALSE(proAm->isChecked());
    ASSERT_EQ(f2->gridModel()->rowCount(), 1);
    EXPECT_EQ(text(0, 3), u"Ann"_s);

    proAm->trigger();
    EXPECT_EQ(f2->gridModel()->rowCount(), 2);
    // The refresh goes over the ratings again; if it added items without regard to those present,
    // a second mnuGold would be found.
    f2->item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(f2->findChildren<QAction *>(u"mnuGold"_s).size(), 1) << "one item per rating";
}

TEST_F(TrapSpeedsWindow, DockedLayoutAndATemplateThatShowsTheWindow)
{
    const QString file = m_dir.filePath(u"layout.ini"_s);
    {
        // The inner block and updateFile put the keys on disk before LoadLayout opens the file by
        // its path.
        IniFile ini(file);
        ini.writeBool(u"F2"_s, u"Docked"_s, true);
        ini.writeString(u"F2"_s, u"DockSite"_s, u"pgMain"_s);
        ini.writeBool(u"F2"_s, u"mnuIncludeTOD"_s, true);
        ini.updateFile();
    }
    f2->LoadLayout(file, nullptr);
    EXPECT_EQ(m_window->docking().siteOf(f2), DockSite::pgMain);
    EXPECT_TRUE(f2->item(u"mnuIncludeTOD"_s)->isChecked());
    IniFile saved(m_dir.filePath(u"saved.ini"_s));
    f2->SaveLayout(QString(), &saved);
    EXPECT_EQ(saved.readString(u"F2"_s, u"DockSite"_s, QString()), u"pgMain"_s);
    EXPECT_TRUE(saved.readBool(u"F2"_s, u"mnuIncludeTOD"_s, false));

    // Undocked and hidden again, because a window that was still visible would pass the check
    // after the template without the template's help.
    f2->UnDock();
    f2->hide();
    const QString shown = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(shown);
        ini.writeBool(u"F2"_s, u"Visible"_s, true);
        ini.writeBool(u"F2"_s, u"mnuShowPitTraps"_s, true);
        ini.updateFile();
    }
    SetOpenFileHandler([&shown](const OpenFilePrompt &) { return std::optional<QString>(shown); });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    EXPECT_TRUE(f2->isVisible());
    EXPECT_TRUE(f2->item(u"mnuShowPitTraps"_s)->isChecked());
}

// The demo race replayed and restored, then the window as a user sees it. The demo track has no
// speed trap of its own, so its split sections are taken as traps, as a track file could name
// them.
TEST_F(TrapSpeedsWindow, DemoSessionFillsTheWindow)
{
    // An ASSERT inside the helper leaves only the helper; this macro makes its failure end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());
    // Attached before the window is filled, so it watches the model's changes from the start; in
    // Fatal mode a broken model rule ends the run.
    QAbstractItemModelTester tester(
        f2->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    {
        const QMutexLocker locked(&lock());
        TTrackData &track = model().TrackData;
        track.TrapSections.setLength(0);
        for (const TSectionData &s : track.SectionList) {
            if (s.SectionType.contains(u'S'))
                track.TrapSections.append(s);
        }
        ASSERT_GE(track.TrapSections.length(), 2);
    }
    f2->item(u"mnuShowAll"_s)->setChecked(true);
    f2->item(u"mnuIncludeLap"_s)->setChecked(true);
    f2->show();
    f2->item(u"mnuRefresh"_s)->trigger();
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_GT(f2->gridModel()->rowCount(), 5);
    EXPECT_EQ(f2->gridModel()->headerData(5, Qt::Horizontal).toString(), u"TopSpeed"_s);
    EXPECT_FALSE(text(0, 5).isEmpty());
    EXPECT_FALSE(text(0, T1).isEmpty());
    EXPECT_FALSE(text(0, 4).isEmpty());
    // No pixels are compared: the test asks that the picture exists and can be saved for a person
    // to look at.
    const QImage shot = f2->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"trapspeeds-demo.png"_s));
}

// Car 3 crossed only T1, on a lap of its list: a car without a time in the last shown trap.
TEST_F(TrapSpeedsWindow, LastShownTrapFiltersTheRowsAndTheShowAllRerun)
{
    addField();
    {
        const QMutexLocker locked(&lock());
        // Car 3 lacks T2 in both places the test covers: its optimal lap holds 0 there, and its
        // one lap has a single section time.
        TCompetitorInfo third = car(u"3"_s, 5100, 0, 3);
        third.LapList.setLength(2);
        third.LapList[1].SectionTimes.setLength(1);
        third.LapList[1].SectionTimes[0].SectionTime = 5100;
        third.LapList[1].SectionTimes[0].Lap = 1;
        // Runs before car 3 is appended, so it gives just cars 12 and 7 a lap with both traps;
        // without it they too would have no lap times once every lap counts.
        for (TCompetitorInfo &c : model().LiveCompetitors) {
            c.LapList.setLength(2);
            c.LapList[1].SectionTimes = c.OptimalLap.SectionTimes;
        }
        model().LiveCompetitors.append(third);
        ApplyViewSwitch(model());
    }
    f2->show();
    // Valid laps: no time in T2 is 999999 there, and the car stays listed.
    ASSERT_EQ(f2->gridModel()->rowCount(), 3);
    EXPECT_EQ(text(2, 2), u"3"_s);

    f2->item(u"mnuIncludeInvalidatedLaps"_s)->trigger();
    ASSERT_EQ(f2->gridModel()->rowCount(), 2) << "every lap: a car without T2 drops out";
    EXPECT_EQ(text(0, 2), u"12"_s);
    EXPECT_EQ(text(1, 2), u"7"_s);

    // Only car 3 selected: its row alone does not pass the filter, so Show All takes over.
    {
        const QMutexLocker locked(&lock());
        for (TCompetitorInfo &c : model().LiveCompetitors)
            c.Selected = c.Number == u"3"_s;
        ApplyViewSwitch(model());
    }
    // Switched off so that the window has to turn it on by itself. The selection leaves car 3 and
    // the trap filter removes it, so the first pass has no rows; the rerun lists 12 and 7 although
    // they are not selected.
    f2->item(u"mnuShowAll"_s)->setChecked(false);
    f2->item(u"mnuRefresh"_s)->trigger();
    EXPECT_TRUE(f2->item(u"mnuShowAll"_s)->isChecked());
    ASSERT_EQ(f2->gridModel()->rowCount(), 2);
    EXPECT_EQ(text(0, 2), u"12"_s);
}

TEST_F(TrapSpeedsWindow, FloatingWindowOnTheDemoRaceStaysOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());
    {
        const QMutexLocker locked(&lock());
        TTrackData &track = model().TrackData;
        track.TrapSections.setLength(0);
        for (const TSectionData &s : track.SectionList) {
            if (s.SectionType.contains(u'S'))
                track.TrapSections.append(s);
        }
    }
    // Showing more cars and more columns makes the window ask for more room, the case in which it
    // could outgrow the screen.
    f2->item(u"mnuShowAll"_s)->setChecked(true);
    f2->item(u"mnuIncludeTOD"_s)->setChecked(true);
    f2->item(u"mnuIncludeElapsedTime"_s)->setChecked(true);
    f2->show();
    f2->item(u"mnuRefresh"_s)->trigger();
    m_window->displayRefresh()->UpdateDisplays();
    // geometry() is relative to the parent for a docked window and to the desktop for a floating
    // one, so comparing it with the screen makes sense only here.
    ASSERT_FALSE(f2->docked());
    ASSERT_GT(f2->gridModel()->rowCount(), 5);
    const QRect screen = f2->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(f2->geometry()))
        << "window " << f2->geometry().width() << "x" << f2->geometry().height() << " on "
        << screen.width() << "x" << screen.height();
}

} // namespace
} // namespace vantrel
