/*
 * Checks what happens when a run is picked by hand from the Run table. SetActiveRunID has to start
 * a new session when the run differs from the active one, fill the session header, write the
 * SessionInfo row and send the bridge its commands. The fixture connects the rig's client to a
 * fake bridge and stores two runs, one with an event and states and one without. The tests at the
 * end need no bridge: they call the header and state fill functions directly to pin down the
 * arithmetic on ticks, days and seconds.
 */
#include "bridgerig.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinrun.h"
#include "jsonerrorof.h"
#include "support/eventwait.h"
#include "support/fakebridge.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// The run id line followed by 15 refreshes, 16 commands in all, which is the number choose() waits
// for. The tests compare the whole list, so the order counts too.
const QStringList runCommands = {u"$TAVRINSERVER RUNID 7"_s, u"$REFRESH TRACK"_s,
    u"$REFRESH LOOP"_s, u"$REFRESH SECTION"_s, u"$REFRESH SEGMENT"_s, u"$REFRESH SEQUENCE"_s,
    u"$REFRESH TRACKINDEX"_s, u"$REFRESH TRACKSOLUTION"_s, u"$REFRESH TEAM"_s,
    u"$REFRESH ENTRANT"_s, u"$REFRESH DRIVER"_s, u"$REFRESH COMPETITOR"_s, u"$REFRESH RESULTS"_s,
    u"$REFRESH FLAG"_s, u"$REFRESH LAP"_s, u"$REFRESH PITSTOP"_s};

// Connects to the bridge in the constructor, so each test starts with the connection commands
// already received and the rows of runs 7 and 8 in place.
class TavrinRunTest : public testing::Test, public test::TavrinRig
{
protected:
    TavrinRunTest()
    {
        TavrinBridgeHooks hooks;
        // With both hooks answering true, the client looks for no real bridge process and starts
        // none.
        hooks.isProcessRunning = [](const QString &) { return true; };
        hooks.startProgram = [](const QString &) { return true; };
        module.client().setHooks(std::move(hooks));
        module.client().controls.address[0] = u"127.0.0.1"_s;
        module.client().controls.port[0] = bridge.portText();
        module.client().toggleTavrinBridge(0, true);
        // The commands sent on connecting must all be in before a test begins; a late one would
        // land in the list that choose() cuts off after its starting count.
        EXPECT_TRUE(test::waitFor([&] { return bridge.commands().size() >= 22; }));
        sql(u"INSERT INTO Event (Id, TrackId, Name) VALUES (3, 2, 'Grand Prix')"_s);
        sql(u"INSERT INTO Track (Id, Name, ShortName, TrackLength) VALUES "
            "(2, 'Riverside', 'RIV', 2.5)"_s);
        // TimeToGo is in ticks of 100 ns: 1200000000 ticks are 120 seconds, shown as 2:00 in the
        // header.
        sql(u"INSERT INTO Run (Id, Name, Preamble, RunType, ElapsedStartTime, FinishAtLap, "
            "TimeToGo, EventId, TrackSolutionId, CurrentFlagState, CurrentTrackState) VALUES "
            "(7, 'Race One', 'R1', 5, 0, 40, 1200000000, 3, 11, 6, 9)"_s);
        // The columns left out here stay NULL, so run 8 has no event, track solution or states.
        sql(u"INSERT INTO Run (Id, Name, Preamble, RunType) VALUES (8, 'Loose', 'L1', 0)"_s);
    }
    // The body runs before the bridge member is destroyed, so the worker is stopped while the fake
    // bridge still exists.
    ~TavrinRunTest() override
    {
        module.client().setHooks({});
        module.worker().stop();
    }

    // ASSERT_TRUE needs a function returning void, so it could not stand in the constructor
    // itself. A failure here ends only this helper; the caller carries on with the failure
    // recorded.
    void sql(const QString &text)
    {
        QSqlQuery query(module.database().connection());
        ASSERT_TRUE(query.exec(text)) << text.toStdString();
    }
    QSqlRecord run(int id)
    {
        QSqlQuery query(module.database().connection());
        query.prepare(u"SELECT * FROM Run WHERE Id=?"_s);
        query.addBindValue(id);
        EXPECT_TRUE(query.exec() && query.next());
        return query.record();
    }
    // Chooses run id and returns the commands the bridge received for it.
    QStringList choose(int id, TavrinRunChoice expected = TavrinRunChoice::Done)
    {
        // Taken before the call, so that the returned list holds only what this choice caused.
        const qsizetype before = bridge.commands().size();
        EXPECT_EQ(SetActiveRunID(module, run(id)), expected);
        if (expected == TavrinRunChoice::Done) {
            EXPECT_TRUE(test::waitFor([&] { return bridge.commands().size() >= before + 16; }));
        }
        QCoreApplication::processEvents();
        return bridge.commands().mid(before);
    }
    // One text per row, with a NULL StartTime shown as "-" to tell it apart from a stored 0.
    QStringList sessionInfoRows()
    {
        QSqlQuery query(rig.live.database().connection());
        query.exec(u"SELECT SessionCode, RunType, StartDateTime, StartTime FROM SessionInfo"_s);
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + u' ' + query.value(1).toString() + u' '
                    + query.value(2).toString() + u' '
                    + (query.value(3).isNull() ? u"-"_s : query.value(3).toString());
        return rows;
    }

    test::FakeBridge bridge;
};

TEST_F(TavrinRunTest, NewRunClearsOnceFillsTheHeaderAndTellsTheBridge)
{
    rig.model.LiveSessionInfo.TimeUnit = 1;
    EXPECT_EQ(choose(7), runCommands);
    EXPECT_EQ(rig.calls[u"ClearData"_s], 1);
    const TSessionInfo &info = rig.model.LiveSessionInfo;
    EXPECT_EQ(info.SessionCode, u"R1"_s);
    EXPECT_EQ(info.Title, u"Race One"_s);
    EXPECT_EQ(info.RunType, u"T"_s);
    EXPECT_EQ(info.TimeToGoSeconds, 120.0);
    EXPECT_EQ(info.TimeToGoText, u"2:00"_s);
    EXPECT_EQ(info.ScheduledDuration, 120.0);
    // Dates count days from 1899-12-30, so a start of 0 ticks, the 1970 epoch, becomes day 25569.
    EXPECT_EQ(info.StartDateTime, 25569.0);
    EXPECT_EQ(info.StartDate, 25569);
    EXPECT_EQ(info.StartTime, 0);
    EXPECT_EQ(info.RaceLaps, 40);
    EXPECT_EQ(info.StateText, u"Waiting to Begin"_s);
    EXPECT_EQ(info.TrackStatus, u"U"_s);
    EXPECT_EQ(info.EventName, u"Grand Prix"_s);
    EXPECT_EQ(info.Title2, u"Riverside"_s);
    EXPECT_EQ(info.TrackLength, 2.5);
    EXPECT_EQ(rig.model.TrackData.Venue, u"RIV"_s);
    // A choice by hand sets the override, under which DecideTavrinRun ignores another run even
    // when it is live.
    EXPECT_TRUE(module.overrideRun);
    EXPECT_EQ(module.activeRunId, 7);
    EXPECT_EQ(module.activeEventId, 3);
    // The track comes from event 3, whose TrackId is 2; the fixture adds no TrackSolution row for
    // solution 11.
    EXPECT_EQ(module.activeTrackId, 2);
    EXPECT_EQ(sessionInfoRows(), QStringList {u"R1 T 25569 -"_s});

    // The active run again: nothing cleared, the header and the lines again.
    rig.model.LiveSessionInfo.Title = u"edited"_s;
    EXPECT_EQ(choose(7), runCommands);
    EXPECT_EQ(rig.calls[u"ClearData"_s], 1);
    EXPECT_EQ(rig.model.LiveSessionInfo.Title, u"Race One"_s);
    EXPECT_EQ(sessionInfoRows(), QStringList {u"R1 T 25569 -"_s});

    // Another run: the session before keeps its header row in its own file.
    const QString before = rig.live.sessionDatabaseFile();
    choose(8);
    EXPECT_NE(rig.live.sessionDatabaseFile(), before);
    EXPECT_EQ(sessionInfoRows(), QStringList {u"L1 P 25569 -"_s});
    {
        // A connection name of its own keeps the default connection untouched. The inner block
        // destroys the query and the database handle before removeDatabase, which requires that
        // nothing still uses the connection.
        QSqlDatabase old = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"previous"_s);
        old.setDatabaseName(before);
        ASSERT_TRUE(old.open());
        QSqlQuery query(old);
        ASSERT_TRUE(query.exec(u"SELECT SessionCode FROM SessionInfo"_s));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), u"R1"_s);
    }
    QSqlDatabase::removeDatabase(u"previous"_s);
}

TEST_F(TavrinRunTest, DisabledLoggingWritesNoRowButFillsAndSends)
{
    rig.model.DatabaseLogging = false;
    EXPECT_EQ(choose(7), runCommands);
    EXPECT_EQ(rig.model.LiveSessionInfo.SessionCode, u"R1"_s);
    EXPECT_TRUE(sessionInfoRows().isEmpty());
}

TEST_F(TavrinRunTest, RunWithoutEventOrSolutionLeavesEventAndTrack)
{
    rig.model.LiveSessionInfo.EventName = u"Kept"_s;
    rig.model.LiveSessionInfo.Title2 = u"Kept track"_s;
    rig.model.LiveSessionInfo.TrackLength = 1.5;
    choose(8);
    // The new session emptied the header; the event and track steps wrote nothing back.
    const TSessionInfo &info = rig.model.LiveSessionInfo;
    EXPECT_EQ(info.SessionCode, u"L1"_s);
    EXPECT_EQ(info.RunType, u"P"_s);
    EXPECT_EQ(module.activeEventId, 0);
    EXPECT_EQ(module.activeTrackId, 0);
    // Chosen again without a clear, hand-set names stay.
    rig.model.LiveSessionInfo.EventName = u"Kept"_s;
    rig.model.LiveSessionInfo.Title2 = u"Kept track"_s;
    rig.model.LiveSessionInfo.TrackLength = 1.5;
    choose(8);
    EXPECT_EQ(info.EventName, u"Kept"_s);
    EXPECT_EQ(info.Title2, u"Kept track"_s);
    EXPECT_EQ(info.TrackLength, 1.5);
}

TEST_F(TavrinRunTest, RefusedWhileAPassHoldsTheBusyFlag)
{
    // Holding the flag stands in for a pass in progress. SetActiveRunID must then answer Busy
    // before it clears, fills or sends anything.
    ASSERT_TRUE(rig.processor.inputBusy().tryAcquire());
    EXPECT_TRUE(choose(7, TavrinRunChoice::Busy).isEmpty());
    rig.processor.inputBusy().release();
    EXPECT_EQ(rig.calls[u"ClearData"_s], 0);
    EXPECT_TRUE(rig.model.LiveSessionInfo.SessionCode.isEmpty());
    EXPECT_FALSE(module.overrideRun);
    EXPECT_EQ(module.activeRunId, 0);
}

TEST_F(TavrinRunTest, ARowWithoutIdChangesNothing)
{
    QSqlRecord row = run(7);
    row.setNull(u"Id"_s);
    EXPECT_EQ(SetActiveRunID(module, row), TavrinRunChoice::NoRun);
    EXPECT_EQ(module.activeRunId, 0);
}

// Run 8 has neither an Active state nor a track state: the record tells them apart from false
// and 0.
TEST_F(TavrinRunTest, EmptyStatesReadAsAbsent)
{
    sql(u"UPDATE Run SET Active = 1 WHERE Id = 7"_s);
    const std::optional<TRun> full = ReadTavrinRun(run(7));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Active, std::optional<bool>(true));
    EXPECT_EQ(full->CurrentTrackState, std::optional<int32_t>(9));
    const std::optional<TRun> loose = ReadTavrinRun(run(8));
    ASSERT_TRUE(loose);
    // An optional converts to true when it holds a value, even false or 0, so these two checks
    // pass only if the value is absent.
    EXPECT_FALSE(loose->Active);
    EXPECT_FALSE(loose->CurrentTrackState);
    TSessionInfo info;
    FillTavrinRunState(*loose, info, 1);
    // An absent track state gives "G", whereas the 9 of run 7 gives "U".
    EXPECT_EQ(info.TrackStatus, u"G"_s);
}

TEST(TavrinRunHeader, StartTimeOfDayAndTotals)
{
    TRun run;
    // 2021-01-01 12:00:00.5 UTC in ticks.
    run.ElapsedStartTime = (int64_t(1609502400) * 1000 + 500) * 10000;
    run.GreenTime = 100;
    run.YellowTime = 20.5;
    run.RedTime = 4;
    run.TimeToGo = 36'000'000'000; // one hour
    TSessionInfo info;
    FillTavrinRunHeader(run, info, 10);
    // 1609459200 seconds up to that midnight are 18628 days, and 25569 + 18628 = 44197.
    EXPECT_EQ(info.StartDate, 44197);
    // The time of day is 43200.5 seconds or 43,200,500 ms, multiplied by the time unit of 10.
    EXPECT_EQ(info.StartTime, 432'005'000);
    // Elapsed time is the sum of the flag times, 100 + 20.5 + 4; adding the 3600 seconds to go
    // gives the scheduled 3724.5.
    EXPECT_EQ(info.ElapsedSeconds, 124.5);
    EXPECT_EQ(info.ScheduledDuration, 3724.5);
    EXPECT_EQ(info.TimeToGoText, u"1:00:00"_s);
    EXPECT_EQ(info.RunType, u"P"_s);
    FillTavrinRunHeader(run, info, 0); // a zero unit counts as milliseconds
    EXPECT_EQ(info.StartTime, 43'200'500);
    // 18:08:03.888: through a date-time in days this came out a millisecond short.
    run.ElapsedStartTime = 17184748838880000;
    FillTavrinRunHeader(run, info, 1);
    EXPECT_EQ(info.StartTime, 65'283'888);
}

// The scheduled end a Run object leaves: the elapsed seconds plus its time to go, except that a
// run under way that states none (a race on laps) keeps the end the header had, if any, and counts
// down to it.
TEST(TavrinRunHeader, ARunUnderWayWithoutTimeToGoKeepsItsScheduledEnd)
{
    // The rows below are filled by position, so the order of these members must match them: three
    // inputs, then the two expected results.
    struct Case
    {
        double elapsed;
        double scheduledBefore;
        int64_t timeToGoTicks;
        double scheduled;
        double timeToGo;
    };
    // In the third row, 6'000'000'000 ticks are 600 seconds, so 200 elapsed gives an end at 800.
    // In the fifth the run states no time to go, so the earlier end of 800 stays and 800 - 700
    // leaves 100.
    const Case cases[] = {
        {0, 0, 0, 0, 0}, // before the start
        {0, 0, 6'000'000'000, 600, 600}, {200, 0, 6'000'000'000, 800, 600},
        {200, 0, 0, 0, 0}, // a race on laps, refreshed in its third lap
        {700, 800, 0, 800, 100}, // stale: the end it had stands
        {800, 800, 0, 800, 0}, // a timed run whose time ran out
    };
    for (const Case &c : cases) {
        TRun run;
        run.TimeToGo = c.timeToGoTicks;
        TSessionInfo info;
        // FillTavrinRunState takes the elapsed seconds and the earlier end from the header, so
        // both must be set before the call.
        info.ElapsedSeconds = c.elapsed;
        info.ScheduledDuration = c.scheduledBefore;
        FillTavrinRunState(run, info, 1);
        EXPECT_EQ(info.ScheduledDuration, c.scheduled) << c.elapsed << ' ' << c.timeToGoTicks;
        EXPECT_EQ(info.TimeToGoSeconds, c.timeToGo) << c.elapsed << ' ' << c.timeToGoTicks;
    }
}

} // namespace
