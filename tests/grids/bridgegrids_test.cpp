#include "analysis/pitstops/pitwindows.h"
#include "analysis/results/resultsrefresh.h"
#include "analysis/status/sessionstatus.h"
#include "bridge/bridgeclient.h"
#include "bridge/bridgedispatcher.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinhandlers.h"
#include "bridge/tavrinmodule.h"
#include "common/timetext.h"
#include "feed/displayrefresh.h"
#include "grids/livesectionsgrid.h"
#include "grids/resultsgrid.h"
#include "grids/sessionstatusgrid.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"

#include "bridgeserver.h"
#include "gridwindow.h"
#include "racegenerator.h"
#include "support/eventwait.h"
#include "support/lookimage.h"
#include "support/loopbackbridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMutexLocker>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The main window's grids as the program installs them, fed by the bridge module (made beside
// the live session as the program's main file makes it) from the feed simulator's bridge on
// loopback: what a user sees with the bridge driving the session.
class BridgeGrids : public test::MainGridsWindow
{
};

TEST_F(BridgeGrids, TheBridgeFillsTheMainWindowsGrids)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    // Played live, as a bridge sends a running session: the heartbeats that move the session's
    // clock come only live.
    BridgeServer server {race.bridge, 250};
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    LiveSession &live = m_window->session();
    TavrinModule module {live,
        {m_dir.filePath(u"Bridge"_s), m_dir.filePath(u"BridgeDefault"_s),
            m_dir.filePath(u"Logs"_s)}};
    QStringList unopened;
    module.start([&](const QString &file, const QString &) { unopened << file; });
    ASSERT_TRUE(unopened.isEmpty()) << unopened.join(u' ').toStdString();
    test::ConnectToLoopbackBridge(module, QString::number(server.serverPort()), true);

    int64_t laps = 0;
    for (const SimCar &car : race.cars)
        laps += car.laps;
    // Every car's laps arrive with the refresh of laps, late in the connect sequence.
    const auto lapsInModel = [&] {
        const QMutexLocker lock(&live.input().InputLock);
        int64_t count = 0;
        for (const TCompetitorInfo &car : live.model().LiveCompetitors)
            count += car.Laps;
        return count;
    };
    EXPECT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs + 1000; }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(test::waitFor([&] { return lapsInModel() == laps; }, vantrel::test::EventDeadlineMs)) << lapsInModel();
    EXPECT_TRUE(test::waitFor([&] { return !live.processor().inputBusy().isSet(); }));

    m_window->resize(1400, 900);
    ui().pgMain->setCurrentWidget(ui().tabPQ);
    QApplication::processEvents();
    m_window->displayRefresh()->UpdateDisplays();
    QApplication::processEvents();

    EXPECT_EQ(ui().sgdSessionResults->model()->rowCount(), int(race.cars.size()));
    EXPECT_GT(ui().sgdLiveSections->model()->rowCount(), 0);
    // The heartbeats ran the session clock to the race's end.
    const QTableWidgetItem *elapsed = ui().sgdSessionStatus->item(0, 1);
    ASSERT_NE(elapsed, nullptr);
    EXPECT_EQ(elapsed->text(), SecondsToTimeText(double(race.endMs / 1000), true, 0));
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(), u"bridge-grids.png"_s));

    module.client().setHooks({});
    module.worker().stop();
    module.stop();
}

// The commands of the client's connect sequence that bring objects: the run's reference objects,
// then the objects of the run.
const char *const ConnectRefreshes[] = {"$REFRESH EVENT", "$REFRESH SERIES", "$REFRESH RUN",
    "$REFRESH TRACK", "$REFRESH LOOP", "$REFRESH SECTION", "$REFRESH SEGMENT", "$REFRESH SEQUENCE",
    "$REFRESH TRACKINDEX", "$REFRESH TRACKSOLUTION", "$REFRESH TEAM", "$REFRESH ENTRANT",
    "$REFRESH DRIVER", "$REFRESH COMPETITOR", "$REFRESH RESULTS", "$REFRESH FLAG", "$REFRESH LAP",
    "$REFRESH PITSTOP"};

// The bridge module beside a window's live session, as the program's main file makes it, with
// the simulator's bridge answering only: each line goes through the program's handlers on the
// test's thread and a session step it asks for runs at once, so a test plays the race to the
// instants it names and looks at the window between any two objects.
class MainThreadBridge
{
public:
    MainThreadBridge(LiveSession &live, const QTemporaryDir &dir, const GeneratedSession &race)
        : m_race(race)
        , m_server {race.bridge, 0}
        , m_module {live,
              {dir.filePath(u"Bridge"_s), dir.filePath(u"BridgeDefault"_s),
                  dir.filePath(u"Logs"_s)}}
    {
        m_module.start([](const QString &, const QString &) {});
        m_dispatcher.emplace(m_module, TavrinObjectHandlers(m_module));
    }
    ~MainThreadBridge() { m_module.stop(); }
    MainThreadBridge(const MainThreadBridge &) = delete;
    MainThreadBridge &operator=(const MainThreadBridge &) = delete;

    void handle(const QByteArray &line)
    {
        WindowWork work;
        m_dispatcher->handleLine(QString::fromUtf8(line.trimmed()), {.mainThread = true}, work);
        if (std::function<void()> step = m_dispatcher->takeSessionStep())
            step();
        // As the end of the program's dispatch pass.
        m_module.defineRequestedTrack();
    }
    // The objects the connect sequence's refreshes bring at session elapsed ms, each given to
    // take.
    void refresh(int64_t ms, const std::function<void(const QByteArray &)> &take)
    {
        for (const char *command : ConnectRefreshes) {
            for (const QByteArray &line : m_server.answer(command, ms).split('\n')) {
                if (line.startsWith('*'))
                    take(line);
            }
        }
    }
    void refresh(int64_t ms)
    {
        refresh(ms, [this](const QByteArray &line) { handle(line); });
    }
    // The objects sent live after elapsed from and up to until (ms).
    void play(int64_t from, int64_t until)
    {
        for (const SimBridgeObject &object : m_race.bridge) {
            if (object.ms > from && object.ms <= until)
                handle(BridgeObjectLine('+', object));
        }
    }

private:
    const GeneratedSession &m_race;
    const BridgeServer m_server;
    TavrinModule m_module;
    std::optional<TavrinDispatcher> m_dispatcher;
};

// The main window as the program's main file makes it, display templates included: a session
// that starts lays the screen out for its run type.
class BridgeRaceLayout : public test::MainGridsWindow
{
protected:
    BridgeRaceLayout() { AttachDisplayTemplates(m_hooks); }
};

// The demo race through the bridge is shown as the feed shows its race: the title names the
// venue and the run, the status header counts the laps to go and the results grid has the
// race's columns (diff, last pit lap, pit stops) in place of the practice ones.
TEST_F(BridgeRaceLayout, TheBridgeRaceIsShownAsARace)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    LiveSession &live = m_window->session();
    MainThreadBridge bridge {live, m_dir, race};
    m_window->resize(1400, 900);
    ui().pgMain->setCurrentWidget(ui().tabPQ);
    bridge.refresh(0);
    constexpr int64_t RaceMs = 120000; // the field on its second lap
    bridge.play(0, RaceMs);
    m_window->displayRefresh()->UpdateDisplays();
    QApplication::processEvents();

    EXPECT_TRUE(m_window->windowTitle().contains(u" - R Race (R1)"_s))
        << m_window->windowTitle().toStdString();
    const QTableWidgetItem *toGoTitle = ui().sgdSessionStatus->horizontalHeaderItem(2);
    ASSERT_NE(toGoTitle, nullptr);
    EXPECT_EQ(toGoTitle->text().toStdString(), "Laps To Go");
    QStringList codes;
    for (const GridColumn &column : MainWindowUi::gridColumns(ui().sgdSessionResults))
        codes << column.Title;
    EXPECT_EQ(codes.join(u' ').toStdString(),
        "CK P Nr Name Laps LapTime Gap Diff Gap2Us LSP Pits Status");
    EXPECT_TRUE(item(u"mnuRaceRoad"_s)->isChecked());
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(), u"bridge-race-layout.png"_s));

    // At the finish the flag box shows the run's state as the bridge states it. The run's flag
    // state for the chequered flag reads "Checkered", and a session state other than "In
    // Progress" takes the place of the flag word, so the box reads "Checkered" where the feed's,
    // whose session stays "In Progress" under the chequered flag, reads "CHECKERED".
    bridge.play(RaceMs, std::numeric_limits<int64_t>::max());
    m_window->displayRefresh()->UpdateDisplays();
    QApplication::processEvents();
    {
        const QMutexLocker lock(&live.input().InputLock);
        EXPECT_EQ(live.model().LiveSessionInfo.TrackStatus, u"K"_s);
        EXPECT_EQ(live.model().LiveSessionInfo.StateText, u"Checkered"_s);
        const SessionStatus status = UpdateSessionInfo(live.model(), {});
        EXPECT_TRUE(status.DrawBox);
        EXPECT_EQ(status.Box.Text.toStdString(), "Checkered");
    }
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(), u"bridge-race-finish.png"_s));
}

// When the bridge drops the connection and when the program is connected again, in elapsed ms
// of the demo race, or relative to the start of its caution.
struct ReconnectCase
{
    const char *name;
    int64_t dropMs;
    int64_t backMs;
    bool inCaution = false;
};

class BridgeReconnect : public test::MainGridsWindow,
                        public testing::WithParamInterface<ReconnectCase>
{
};

// The bridge drops the connection and the program connects again almost a minute later: the
// connect sequence's refresh brings the run object again (which states no time to go), every
// car's standings again and the flag periods. The race stays a race on laps: "To Go" reads the
// laps left of the ten, never the final-laps projection, until the chequered flag; once the
// field is in, every car keeps its row, while the refresh brings the standings back and while a
// car passes another and the passed car's own object is still to come; and the flag periods
// are not counted twice. The objects go through the program's handlers on the main thread and
// the main window's display refresh runs after each, as often as a display tick could fall
// between two objects.
TEST_P(BridgeReconnect, KeepsTheRaceOnLapsAndEveryRow)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    int64_t cautionMs = -1;
    int32_t cautions = 0;
    for (const SimFlagPeriod &flag : race.flags) {
        if (flag.status == 'Y') {
            cautionMs = cautionMs < 0 ? flag.startMs : cautionMs;
            ++cautions;
        }
    }
    ASSERT_GT(cautionMs, 0);
    const int64_t dropMs = GetParam().dropMs + (GetParam().inCaution ? cautionMs : 0);
    const int64_t backMs = GetParam().backMs + (GetParam().inCaution ? cautionMs : 0);
    LiveSession &live = m_window->session();
    MainThreadBridge bridge {live, m_dir, race};
    m_window->resize(1400, 900);
    ui().pgMain->setCurrentWidget(ui().tabPQ);

    {
        // Inactive cars are hidden, as the program runs by default: a car silent for three laps
        // reads "(Active)".
        const QMutexLocker lock(&live.input().InputLock);
        live.model().HideInactive = true;
    }
    QStringList wrongToGo;
    QStringList blankRows;
    QStringList overdue;
    QStringList rewound;
    std::map<QString, int32_t> lapsShown; // per car number, the most laps its row has shown
    int32_t filledRows = 0;
    bool fieldShown = false; // every car has had its row
    const auto handle = [&](const QByteArray &line) {
        bridge.handle(line);
        m_window->displayRefresh()->UpdateDisplays();
        const QTableWidgetItem *toGo = ui().sgdSessionStatus->item(0, 2);
        const QString shown = toGo ? toGo->text() : QString();
        bool raceRun = false;
        bool chequered = false;
        {
            const QMutexLocker lock(&live.input().InputLock);
            raceRun = live.model().LiveSessionInfo.RunType == u"R"_s;
            chequered = live.model().LiveSessionInfo.TrackStatus == u"K"_s;
        }
        if (raceRun && !chequered && !shown.endsWith(u" / 10"_s))
            wrongToGo << shown + u" after "_s + QString::fromUtf8(line.left(60));
        const QAbstractItemModel *grid = ui().sgdSessionResults->model();
        filledRows = 0;
        for (int row = 0; row < grid->rowCount(); ++row) {
            bool filled = false;
            for (int column = 0; column < grid->columnCount() && !filled; ++column)
                filled = !grid->index(row, column).data().toString().isEmpty();
            filledRows += filled;
        }
        fieldShown = fieldShown || filledRows == int32_t(race.cars.size());
        // The refresh after the drop brings every standing the bridge holds again, the older
        // ones first: no row may go back to a lap its car has passed.
        const std::vector<GridColumn> columns = MainWindowUi::gridColumns(ui().sgdSessionResults);
        int numberColumn = -1;
        int lapsColumn = -1;
        for (int column = 0; column < int(columns.size()); ++column) {
            numberColumn = columns[size_t(column)].Title == u"Nr"_s ? column : numberColumn;
            lapsColumn = columns[size_t(column)].Title == u"Laps"_s ? column : lapsColumn;
        }
        for (int row = 0; numberColumn >= 0 && lapsColumn >= 0 && row < grid->rowCount(); ++row) {
            const QString number = grid->index(row, numberColumn).data().toString();
            bool whole = false;
            const int32_t laps = grid->index(row, lapsColumn).data().toString().toInt(&whole);
            if (number.isEmpty() || !whole)
                continue;
            int32_t &most = lapsShown[number];
            if (laps < most)
                rewound << number + u" shows lap "_s + QString::number(laps) + u" after lap "_s
                        + QString::number(most) + u", after "_s + QString::fromUtf8(line.left(60));
            most = std::max(most, laps);
        }
        {
            const QMutexLocker lock(&live.input().InputLock);
            for (const TCompetitorInfo &car : live.model().LiveCompetitors) {
                if (car.Status == u"(Active)"_s)
                    overdue << car.Number + u" after "_s + QString::fromUtf8(line.left(60));
            }
        }
        if (fieldShown && filledRows != int32_t(race.cars.size()))
            blankRows << QString::number(int32_t(race.cars.size()) - filledRows) + u" after "_s
                    + QString::fromUtf8(line.left(60));
    };
    const auto refresh = [&](int64_t ms) { bridge.refresh(ms, handle); };
    const auto yellows = [&] {
        const QMutexLocker lock(&live.input().InputLock);
        return live.model().LiveSessionInfo.NumYellows;
    };

    refresh(0);
    auto next = race.bridge.begin();
    for (; next != race.bridge.end() && next->ms <= dropMs; ++next) {
        if (next->ms > 0)
            handle(BridgeObjectLine('+', *next));
    }
    const int32_t yellowsBefore = yellows();
    while (next != race.bridge.end() && next->ms <= backMs)
        ++next;
    refresh(backMs);
    EXPECT_EQ(yellows(), yellowsBefore);
    {
        // The refresh's laps come after its results: each car keeps the gaps it was given.
        const QMutexLocker lock(&live.input().InputLock);
        QStringList noGap;
        for (const TCompetitorInfo &car : live.model().LiveCompetitors) {
            // The leader has none, as under the feed.
            if (car.Laps > 0 && car.Rank > 1 && (car.Gap.isEmpty() || car.Diff.isEmpty()))
                noGap << car.Number;
        }
        EXPECT_TRUE(noGap.isEmpty())
            << "no gap or diff after the refresh: " << noGap.join(u' ').toStdString();
    }
    for (; next != race.bridge.end(); ++next)
        handle(BridgeObjectLine('+', *next));

    EXPECT_TRUE(wrongToGo.isEmpty()) << wrongToGo.mid(0, 10).join(u'\n').toStdString();
    EXPECT_TRUE(fieldShown);
    EXPECT_TRUE(blankRows.isEmpty()) << blankRows.mid(0, 10).join(u'\n').toStdString();
    // Every car runs to the flag: none reads overdue, whatever the refresh brings again.
    EXPECT_TRUE(overdue.isEmpty()) << overdue.mid(0, 10).join(u'\n').toStdString();
    EXPECT_TRUE(rewound.isEmpty()) << rewound.mid(0, 10).join(u'\n').toStdString();
    EXPECT_EQ(yellows(), cautions);
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(),
        u"bridge-reconnect-"_s + QString::fromLatin1(GetParam().name) + u".png"_s));
}

// A stop through the bridge shows on the Pit Windows page from the pit-in line on, as the feed's
// does: the lap of the stop (the car's laps while its lap is still running in the lane) and the
// time it has spent in the lane so far; the lane's section time, at the pit-out line, completes
// it. The demo race in its caution, 8:00 in: ten cars in the lane, six with their stop done.
TEST_F(BridgeGrids, APitStopShowsFromThePitInLine)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    LiveSession &live = m_window->session();
    MainThreadBridge bridge {live, m_dir, race};
    bridge.refresh(0);
    bridge.play(0, 480000);

    const QMutexLocker lock(&live.input().InputLock);
    SessionModel &m = live.model();
    m.ViewCompetitors = m.LiveCompetitors;
    m.ViewScoreboard = m.OverallScoreboard;
    m.ViewSessionInfo = m.LiveSessionInfo;
    PitWindowsTable table;
    ASSERT_GT(m.ViewSessionInfo.TrackLength, 0);
    UpdatePitStops(m, table, {}, {}, {});
    // Each car's number, the lap of its newest stop and its time in the lane: running whole
    // seconds for a car still in it, the stop's time for one that came out.
    QStringList stops;
    for (int r = 0; r < table.Cells.rowCount(); ++r) {
        stops << table.Cells.at(r, 1).Text + u' ' + table.Cells.at(r, 6).Text + u' '
                + table.Cells.at(r, 7).Text;
    }
    EXPECT_EQ(stops.join(u", "_s).toStdString(),
        "33  , 98 5 29, 93  , 43  , 50 5 30, 64 5 28, 77  , 41 5 26, 92 5 27, 75 4(4) 36.6810, "
        "83 5 24, 80 4 21, 57 4 18, 89 4 18, 12 4(4) 40.6440, 84 4 17, 61 4(4) 37.6810, "
        "69 4(4) 38.7810, 27 4(4) 37.5480, 18 4(4) 37.2170");
}

// A car that leaves the pit lane is back on track from the pit-out line, as under the feed,
// though the bridge's crossing there still says it is in the pit. The demo race 10:50 in, after
// the stops of the caution: one car in the lane.
TEST_F(BridgeGrids, ACarIsOnTrackFromThePitOutLine)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    LiveSession &live = m_window->session();
    MainThreadBridge bridge {live, m_dir, race};
    bridge.refresh(0);
    bridge.play(0, 650000);
    const QMutexLocker lock(&live.input().InputLock);
    SessionModel &m = live.model();
    m.ViewCompetitors = m.LiveCompetitors;
    m.ViewScoreboard = m.OverallScoreboard;
    m.ViewSessionInfo = m.LiveSessionInfo;
    const ResultsRefresh results = RefreshSessionResults(m, {});
    EXPECT_EQ(results.CarsInPit.Text.toStdString(), "IN PIT: 77 [19 cars on track]");
}

INSTANTIATE_TEST_SUITE_P(Drops, BridgeReconnect,
    testing::Values(ReconnectCase {"InTheThirdLap", 200000, 253000},
        ReconnectCase {"InTheCaution", 10000, 60000, true}),
    [](const testing::TestParamInfo<ReconnectCase> &info) { return info.param.name; });

} // namespace
} // namespace vantrel
