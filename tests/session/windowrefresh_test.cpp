/*
 * Drives the refresh routines with fake windows in place of real ones and checks which windows
 * were redrawn, and in what order. The fixture hands pointers to its fakes to the refresher. A
 * test then sets model data and window state, calls one refresh routine and compares the journal
 * that all the fakes append to. Because entries are compared as ordered lists, a changed call
 * order fails a test just as a missing or extra call does. Captions and log lines are collected
 * separately, so error reports never mix with the journal.
 */
#include "session/windowrefresh.h"

#include "model/sessionmodel.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using vantrel::MapDisplayType;
using vantrel::RefreshTarget;
using vantrel::WindowRefresh;

namespace {

// A window as the refresh routines see it; every refresh and redraw request is written to the
// shared journal under the window's name.
class FakeWindow : public RefreshTarget
{
public:
    // Keeps a reference to the journal, not a copy, so the list must outlive the window.
    FakeWindow(QString name, QStringList &journal)
        : m_name(std::move(name))
        , m_journal(journal)
    { }

    bool shown() const override { return visible; }
    // Differs from shown() when only the parent is hidden: with visible true and parentVisible
    // false, shown() is true and this is false.
    bool onScreen() const override { return visible && parentVisible; }
    bool manualUpdate() const override { return manual; }
    bool currentLap() const override { return current; }
    int updateInterval() const override { return interval; }
    MapDisplayType displayType() const override { return type; }
    // Gets an entry of its own, so a test can tell a window that was only marked from one that was
    // also refreshed, and see which came first.
    void setRedrawPending() override { m_journal << m_name + u" pending"_s; }
    void refresh() override
    {
        // Thrown before the journal is written, so a failing window leaves no entry.
        if (fails)
            throw std::runtime_error("broken window");
        m_journal << m_name;
    }

    bool visible = true;
    bool parentVisible = true;
    bool manual = false;
    bool current = false;
    int interval = 0;
    MapDisplayType type = MapDisplayType::Other;
    bool fails = false;

private:
    QString m_name;
    QStringList &m_journal;
};

class WindowRefreshTest : public testing::Test
{
protected:
    WindowRefreshTest()
    {
        // The constructor body runs after all members are built, so the addresses taken here
        // already point to finished fakes.
        vantrel::RefreshTargets &t = refresh.targets();
        t.frmLapChartGraph = &lapChartGraph;
        t.frmLapChart = &lapChart;
        t.frmGraphAnalysis = &graph;
        // The null entry stands for an empty slot: the routines that walk this list have to pass
        // over it and carry on.
        t.GraphWindows = {&graph2, nullptr};
        t.F3 = &lapTimes;
        t.F4 = &bestLaps;
        t.F1 = &fastestSplits;
        t.F2 = &trapSpeeds;
        t.frmCarTracker = &tracker;
        t.MapWindows = {&map1};
        t.BestLapMap = &bestLapMap;
        t.BestSplitsMap = &bestSplitsMap;
        t.BestRollingLapMap = &bestRollingMap;
        t.frmLineChart = &lineChart;
        t.frmRunningOrder = &runningOrder;
        t.frmLinearMap = &linearMap;
    }

    // Runs inside the member initialisers below and binds the journal, so the journal has to be
    // declared ahead of every window.
    FakeWindow window(const char *name) { return FakeWindow(QString::fromLatin1(name), journal); }

    vantrel::SessionModel model;
    QStringList journal;
    QStringList captions;
    QStringList log;
    // Both callbacks write into lists of this fixture: the first takes caption texts, the second
    // log lines.
    WindowRefresh refresh {model, [this](const QString &text) { captions << text; },
        [this](const QString &text) { log << text; }};
    FakeWindow lapChartGraph = window("LapChartGraph");
    FakeWindow lapChart = window("LapChart");
    FakeWindow graph = window("Graph");
    FakeWindow graph2 = window("Graph2");
    FakeWindow lapTimes = window("F3");
    FakeWindow bestLaps = window("F4");
    FakeWindow fastestSplits = window("F1");
    FakeWindow trapSpeeds = window("F2");
    FakeWindow tracker = window("Tracker");
    FakeWindow map1 = window("Map1");
    FakeWindow bestLapMap = window("BestLapMap");
    FakeWindow bestSplitsMap = window("BestSplitsMap");
    FakeWindow bestRollingMap = window("BestRollingMap");
    FakeWindow lineChart = window("LineChart");
    FakeWindow runningOrder = window("RunningOrder");
    FakeWindow linearMap = window("LinearMap");
};

TEST_F(WindowRefreshTest, PracticeLapRefreshesGraphsLapTimesAndBestLapsOnly)
{
    model.LiveSessionInfo.RunType = u"P"_s;
    model.NewLapFlag = true;
    refresh.RefreshLapWindows();
    EXPECT_FALSE(model.NewLapFlag);
    // The best laps follow each lap: its positions, laps and title change without a new best.
    EXPECT_EQ(journal, (QStringList {u"Graph"_s, u"Graph2"_s, u"F3"_s, u"F4"_s}));
}

TEST_F(WindowRefreshTest, RaceLapRebuildsTheLapChartFirst)
{
    model.LiveSessionInfo.RunType = u"R"_s;
    model.LiveSessionInfo.RaceLaps = 3;
    vantrel::TScoreboard leader;
    // Index 0 points at the competitor appended below. With the length set to 1 first, the leader
    // lands in slot 1 of the scoreboard, behind a default slot 0.
    leader.CompetitorIndex = 0;
    model.OverallScoreboard.setLength(1);
    model.OverallScoreboard.append(leader);
    model.LiveCompetitors.append(vantrel::TCompetitorInfo {});
    refresh.RefreshLapWindows();
    EXPECT_EQ(model.LapChartPositions.length(), 4); // laps 0 to 3
    EXPECT_EQ(journal,
        (QStringList {
            u"LapChartGraph"_s, u"LapChart"_s, u"Graph"_s, u"Graph2"_s, u"F3"_s, u"F4"_s}));
}

TEST_F(WindowRefreshTest, ManualUpdateAndHiddenWindowsKeepTheirState)
{
    // Three of the four windows drop out, each for one reason: F3 by manual update, Graph and F4
    // by being hidden. Graph2 keeps its defaults and is the one left.
    lapTimes.manual = true;
    graph.visible = false;
    bestLaps.visible = false;
    refresh.RefreshLapWindows();
    EXPECT_EQ(journal, QStringList {u"Graph2"_s});
}

TEST_F(WindowRefreshTest, NewBestLapDrawsTheBestLapMapAndMarksTheTracker)
{
    model.NewBestLapFlag = true;
    // The tracker is marked pending but not refreshed, whereas the best-lap map gets both calls.
    // Map1 keeps the type Other and must not appear.
    tracker.type = MapDisplayType::VsBestLap;
    refresh.RefreshTrackerWindows();
    EXPECT_FALSE(model.NewBestLapFlag);
    EXPECT_EQ(journal,
        (QStringList {u"BestLapMap pending"_s, u"BestLapMap"_s, u"Tracker pending"_s, u"F4"_s}));
}

struct SplitCase
{
    MapDisplayType trackerType;
    bool splitsMapParentVisible; // the page the best-splits map is docked on
    QStringList expected;
};

class SplitWindows : public WindowRefreshTest, public testing::WithParamInterface<SplitCase>
{
};

TEST_P(SplitWindows, RedrawOnlyWhatShowsSplits)
{
    const SplitCase &c = GetParam();
    // The tracker and the map window get the same type, so a case expects either both of them
    // marked or neither.
    tracker.type = c.trackerType;
    map1.type = c.trackerType;
    // Only onScreen() turns false here; shown() stays true, so the case fails if the routine asks
    // the wrong one.
    bestSplitsMap.parentVisible = c.splitsMapParentVisible;
    model.NewSplitFlag = true;
    refresh.RefreshSplitWindows();
    EXPECT_FALSE(model.NewSplitFlag);
    EXPECT_EQ(journal, c.expected);
}

// The type decides the tracker and Map1 entries, the parent's visibility decides BestSplitsMap;
// F1, F2 and BestRollingMap are expected in all three cases.
INSTANTIATE_TEST_SUITE_P(Table, SplitWindows,
    testing::Values(
        SplitCase {MapDisplayType::VsBestSplits, true,
            {u"BestSplitsMap pending"_s, u"BestSplitsMap"_s, u"BestRollingMap pending"_s,
                u"BestRollingMap"_s, u"Tracker pending"_s, u"F1"_s, u"F2"_s, u"Map1 pending"_s}},
        // Docked on a hidden page: not drawn; the other map still is.
        SplitCase {MapDisplayType::Compare2Laps, false,
            {u"BestRollingMap pending"_s, u"BestRollingMap"_s, u"Tracker pending"_s, u"F1"_s,
                u"F2"_s, u"Map1 pending"_s}},
        SplitCase {MapDisplayType::VsBestLap, true,
            {u"BestSplitsMap pending"_s, u"BestSplitsMap"_s, u"BestRollingMap pending"_s,
                u"BestRollingMap"_s, u"F1"_s, u"F2"_s}}));

// Two sections and a timing line: enough track for the line chart.
void giveTrack(vantrel::SessionModel &model)
{
    model.TrackData.SectionList.setLength(2);
    model.TrackData.TimeLines.setLength(1);
}

TEST_F(WindowRefreshTest, CrossingRefreshesTheHiddenLineChartWhileAsked)
{
    giveTrack(model);
    lineChart.visible = false;
    // Graph2 keeps current at false and is therefore absent from the expected list.
    graph.current = true;
    refresh.setUpdateLineChart(true);
    refresh.RefreshCrossingWindows();
    EXPECT_EQ(
        journal, (QStringList {u"LineChart"_s, u"RunningOrder"_s, u"LinearMap"_s, u"Graph"_s}));

    journal.clear();
    refresh.setUpdateLineChart(false);
    refresh.RefreshCrossingWindows();
    EXPECT_FALSE(journal.contains(u"LineChart"_s));
}

TEST_F(WindowRefreshTest, RunningOrderWithItsOwnTimerIsLeftAlone)
{
    // Any other window is left out for its own reason: the line chart was not asked for and no
    // graph follows the current lap.
    runningOrder.interval = 1000;
    refresh.RefreshCrossingWindows();
    EXPECT_EQ(journal, QStringList {u"LinearMap"_s});
}

TEST_F(WindowRefreshTest, FailuresAreContainedPerWindow)
{
    giveTrack(model);
    refresh.setUpdateLineChart(true);
    // Both failing windows come before LinearMap and Graph in the order, so those two entries
    // prove that the run went on after each error. The two failures are reported differently: one
    // as a caption, one as a log line.
    runningOrder.fails = true;
    lineChart.fails = true;
    graph.current = true;
    EXPECT_NO_THROW(refresh.RefreshCrossingWindows());
    EXPECT_EQ(captions, QStringList {u"Error updating field"_s});
    EXPECT_EQ(journal, (QStringList {u"LinearMap"_s, u"Graph"_s}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(u"*** Error in RefreshCrossingWindows"_s));

    journal.clear();
    // Graph is the first window refreshed here, so the three entries after it show that its
    // exception did not end the routine.
    graph.fails = true;
    EXPECT_NO_THROW(refresh.RefreshLapWindows());
    EXPECT_EQ(journal, (QStringList {u"Graph2"_s, u"F3"_s, u"F4"_s}));
}

TEST_F(WindowRefreshTest, CrossingStoresTheLastCarOnTheLeadersLap)
{
    // A preset other than -1, so the check below proves that the routine wrote the value.
    model.LiveSessionInfo.Int1145 = 5;
    refresh.RefreshCrossingWindows();
    EXPECT_EQ(model.LiveSessionInfo.Int1145, -1); // no running car

    // Track order: a running car, then one in the pit lane behind it.
    for (const char16_t *line : {u"SF", u"PI"}) {
        vantrel::TCompetitorInfo car;
        car.Status = u"Active"_s;
        car.TrackStatus = u"G"_s;
        car.Telemetry.LastLineName = QString::fromUtf16(line);
        model.LiveCompetitors.append(car);
    }
    // Copied after the loop so that it holds both cars.
    model.ViewCompetitors = model.LiveCompetitors;
    model.TrackOrderScoreboard.setLength(3);
    // The cars fill slots 1 and 2. The car in slot 2 is last but has PI as its last line, so the
    // one in slot 1 is taken, and its competitor index 0 is stored rather than its slot number.
    model.TrackOrderScoreboard[1].CompetitorIndex = 0;
    model.TrackOrderScoreboard[2].CompetitorIndex = 1;
    refresh.RefreshCrossingWindows();
    EXPECT_EQ(model.LiveSessionInfo.Int1145, 0);
}

} // namespace
