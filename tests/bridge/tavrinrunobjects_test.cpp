#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinrunobjects.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Run objects through the dispatcher on the test's thread; a session step that a line leaves
// runs right after it, as the main thread would run it.
class TavrinRunObjectTest : public test::TavrinObjectTest
{
protected:
    TavrinRunObjectTest()
    {
        sql(u"INSERT INTO Event (Id, TrackId, Name) VALUES (3, 2, 'Grand Prix')"_s);
        sql(u"INSERT INTO Track (Id, Name, ShortName, TrackLength) VALUES "
            "(2, 'Riverside', 'RIV', 2.5)"_s);
    }

    void sql(const QString &text)
    {
        QSqlQuery query(module.database().connection());
        ASSERT_TRUE(query.exec(text)) << text.toStdString();
    }
    void handle(const QString &type, const QString &json)
    {
        line(type, json);
        if (std::function<void()> step = dispatcher.takeSessionStep()) {
            ++sessionSteps;
            step();
        }
    }
    // A Run object: Id 7 unless given, with its clock and states; extra members appended.
    void runObject(int id, bool active, const QString &extra = {})
    {
        handle(u"Run"_s,
            u"{\"Id\":%1,\"Name\":\"Run %1\",\"Preamble\":\"R%1\",\"RunType\":2,"
            "\"ElapsedStartTime\":0,\"FinishAtLap\":40,\"TimeToGo\":1200000000,\"Active\":%2,"
            "\"EventId\":3,\"TrackSolutionId\":11,\"CurrentFlagState\":0,"
            "\"CurrentTrackState\":0%3}"_s.arg(id)
                .arg(active ? u"true"_s : u"false"_s, extra));
    }
    QStringList sessionInfoRows()
    {
        QSqlQuery query(rig.live.database().connection());
        query.exec(u"SELECT SessionCode, RunName, StartDateTime, StartTime FROM SessionInfo"_s);
        QStringList result;
        while (query.next())
            result << query.value(0).toString() + u' ' + query.value(1).toString() + u' '
                    + query.value(2).toString() + u' '
                    + (query.value(3).isNull() ? u"-"_s : query.value(3).toString());
        return result;
    }
    const TSessionInfo &info() const { return rig.model.LiveSessionInfo; }
    int clears() { return rig.calls[u"ClearData"_s]; }

    int sessionSteps = 0;
};

TEST_F(TavrinRunObjectTest, TheFirstRunTakesTheSessionAndTheLiveRunFollows)
{
    // Not active, but no session is open yet.
    runObject(7, false);
    EXPECT_EQ(sessionSteps, 1);
    EXPECT_EQ(clears(), 1);
    EXPECT_EQ(module.activeRunId, 7);
    EXPECT_EQ(info().SessionCode, u"R7"_s);
    EXPECT_EQ(info().Title, u"Run 7"_s);
    EXPECT_EQ(info().RunType, u"R"_s);
    EXPECT_EQ(info().RaceLaps, 40);
    EXPECT_EQ(info().TimeToGoText, u"2:00"_s);
    EXPECT_EQ(info().StateText, u"In Progress"_s);
    EXPECT_EQ(info().TrackStatus, u"G"_s);
    EXPECT_EQ(info().EventName, u"Grand Prix"_s);
    EXPECT_EQ(info().Title2, u"Riverside"_s);
    // A start at the epoch has no time of day, so the row has no StartTime.
    EXPECT_EQ(info().StartDateTime, 25569.0);
    EXPECT_EQ(sessionInfoRows(), QStringList {u"R7 Run 7 25569 -"_s});

    // Another run that is not live changes nothing.
    runObject(8, false);
    EXPECT_EQ(clears(), 1);
    EXPECT_EQ(module.activeRunId, 7);

    // The live run with another Id: a new session, then its header.
    runObject(9, true);
    EXPECT_EQ(clears(), 2);
    EXPECT_EQ(module.activeRunId, 9);
    EXPECT_EQ(info().SessionCode, u"R9"_s);
    EXPECT_EQ(sessionInfoRows(), QStringList {u"R9 Run 9 25569 -"_s});

    // The same run again: no new session; header, state text and track status refreshed.
    rig.model.LiveSessionInfo.Title = u"edited"_s;
    runObject(9, true, u",\"CurrentFlagState\":4,\"CurrentTrackState\":1"_s);
    EXPECT_EQ(sessionSteps, 2);
    EXPECT_EQ(clears(), 2);
    EXPECT_EQ(info().Title, u"Run 9"_s);
    EXPECT_EQ(info().StateText, u"Checkered"_s);
    EXPECT_EQ(info().TrackStatus, u"Y"_s);
}

TEST_F(TavrinRunObjectTest, UnderTheSameEventTheTrackComesFromTheTrackSolution)
{
    sql(u"INSERT INTO Track (Id, Name, ShortName, TrackLength) VALUES (4, 'Oval', 'OV', 1.5)"_s);
    sql(u"INSERT INTO TrackSolution (Id, TrackId) VALUES (12, 4)"_s);
    runObject(7, true);
    EXPECT_EQ(info().Title2, u"Riverside"_s);
    runObject(7, true, u",\"TrackSolutionId\":12"_s);
    EXPECT_EQ(info().Title2, u"Oval"_s);
    EXPECT_EQ(rig.model.TrackData.Venue, u"OV"_s);
    EXPECT_EQ(module.activeTrackId, 4);
    // The solution whose track the header holds already is not looked up again.
    sql(u"UPDATE TrackSolution SET TrackId = 2"_s);
    module.activeTrackSolutionId = 12;
    runObject(7, true, u",\"TrackSolutionId\":12"_s);
    EXPECT_EQ(info().Title2, u"Oval"_s);
}

// The session's header row as a catch-up leaves it, where the run comes once and before its
// track: the start keeps its time of day (sessions of one day are told apart by it), and the
// Track object that comes after gives the row the track's short name.
TEST_F(TavrinRunObjectTest, TheHeaderRowKeepsTheStartTimeAndTakesTheTrackSentAfterTheRun)
{
    sql(u"DELETE FROM Track"_s);
    // 2026-05-17 13:00 in ticks of 100 ns from 1970.
    handle(u"Run"_s,
        u"{\"Id\":7,\"Name\":\"Run 7\",\"Preamble\":\"R7\",\"RunType\":2,"
        "\"ElapsedStartTime\":17790228000000000,\"FinishAtLap\":40,\"Active\":true,"
        "\"EventId\":3,\"TrackSolutionId\":11,\"CurrentFlagState\":0,"
        "\"CurrentTrackState\":0}"_s);
    handle(u"Track"_s,
        u"{\"Id\":2,\"Name\":\"Riverside\",\"ShortName\":\"RIV\",\"TrackLength\":2.5}"_s);
    QSqlQuery query(rig.live.database().connection());
    ASSERT_TRUE(query.exec(u"SELECT EventShortName, StartDateTime FROM SessionInfo"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), u"RIV"_s);
    EXPECT_NEAR(query.value(1).toDouble(), 46159.0 + 13.0 / 24.0, 1e-6);
    EXPECT_FALSE(query.next());
}

// The run comes before its track, and again at each flag change once the track is defined from
// its solution: a Track row without a length leaves the defined length (and with it the places
// of the timing lines on the map), as the track's own object does.
TEST_F(TavrinRunObjectTest, ARunSentAgainKeepsTheLengthItsTrackRowLacks)
{
    sql(u"DELETE FROM Track"_s);
    sql(u"INSERT INTO TrackSolution (Id, TrackId) VALUES (11, 2)"_s);
    runObject(7, true);
    sql(u"INSERT INTO Track (Id, Name, ShortName) VALUES (2, 'Riverside', 'RIV')"_s);
    rig.model.TrackData.TrackLength = 2.0;
    rig.model.TrackData.LapLengthMetres = 3218.688;
    rig.model.LiveSessionInfo.TrackLength = 2.0;
    runObject(7, true, u",\"CurrentTrackState\":1"_s);
    EXPECT_EQ(info().Title2, u"Riverside"_s);
    EXPECT_EQ(rig.model.TrackData.Venue, u"RIV"_s);
    EXPECT_EQ(rig.model.TrackData.TrackLength, 2.0);
    EXPECT_EQ(rig.model.TrackData.LapLengthMetres, 3218.688);
    EXPECT_EQ(info().TrackLength, 2.0);
}

TEST_F(TavrinRunObjectTest, CodesOutsideTheTablesReadAsUnknownAndTest)
{
    runObject(7, true, u",\"RunType\":5,\"CurrentFlagState\":7,\"CurrentTrackState\":7"_s);
    EXPECT_EQ(info().RunType, u"T"_s);
    EXPECT_EQ(info().StateText, u"Unknown"_s);
    EXPECT_EQ(info().TrackStatus, u"U"_s);
}

TEST_F(TavrinRunObjectTest, FlagTotalsReachTheHeaderOnlyForTheActiveRunAndOtherPeriods)
{
    runObject(7, true);
    const QString green = u",\"FlagTotalTime\":{\"Green\":1200000000},\"CurrentTrackState\":%1"_s;
    // Under yellow the green total is complete: row and header.
    runObject(7, true, green.arg(1));
    EXPECT_EQ(rows(u"Run"_s, {u"GreenTime"_s}), QStringList {u"GreenTime=120"_s});
    EXPECT_EQ(info().GreenTime, 120.0);
    // Under green it is still running: the row only.
    rig.model.LiveSessionInfo.GreenTime = 5;
    runObject(7, true, green.arg(0));
    EXPECT_EQ(info().GreenTime, 5.0);
    // Another run's totals, also with laps, stay out of the header.
    runObject(8, false,
        u",\"FlagTotalTime\":{\"Green\":3000000000},\"FlagTotalLaps\":{\"Green\":9},"
        "\"CurrentTrackState\":1"_s);
    EXPECT_EQ(rows(u"Run"_s, {u"GreenTime"_s, u"GreenLaps"_s}),
        (QStringList {u"GreenTime=120"_s, u"GreenTime=300 GreenLaps=9"_s}));
    EXPECT_EQ(info().GreenTime, 5.0);
    EXPECT_EQ(info().GreenLaps, 0);
    // Totals that are not objects are passed over.
    runObject(7, true, u",\"FlagTotalTime\":12,\"FlagTotalLaps\":[1]"_s);
    EXPECT_EQ(rows(u"Run"_s, {u"GreenTime"_s}).first(), u"GreenTime=120"_s);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinRunObjectTest, DisabledLoggingFillsTheHeaderWithoutARow)
{
    rig.model.DatabaseLogging = false;
    runObject(7, true);
    EXPECT_EQ(info().SessionCode, u"R7"_s);
    EXPECT_TRUE(sessionInfoRows().isEmpty());
}

TEST_F(TavrinRunObjectTest, WithLiveRunUncheckedOnlyTheActiveRunCounts)
{
    runObject(7, true);
    module.overrideRun = true;
    runObject(9, true);
    EXPECT_EQ(module.activeRunId, 7);
    EXPECT_EQ(clears(), 1);
    // The active run refreshes the header only while it is live.
    rig.model.LiveSessionInfo.Title = u"edited"_s;
    runObject(7, false);
    EXPECT_EQ(info().Title, u"edited"_s);
    runObject(7, true);
    EXPECT_EQ(info().Title, u"Run 7"_s);
}

TEST_F(TavrinRunObjectTest, AnEmptyActiveColumnIsReportedAndNotPosted)
{
    runObject(7, true);
    handle(u"Run"_s, u"{\"Id\":8,\"Name\":\"No state\"}"_s);
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Run "_s)) << lines[0].toStdString();
    EXPECT_EQ(lines[1], u"> {\"Id\":8,\"Name\":\"No state\"} <"_s);
    EXPECT_EQ(rows(u"Run"_s, {u"Id"_s}), QStringList {u"Id=7"_s});
    EXPECT_EQ(module.activeRunId, 7);
}

// Without a track state the flag times still reach the row, but the header cannot tell which
// period is running: its totals stay as they were and the failure is told on its own.
TEST_F(TavrinRunObjectTest, FlagTimesWithoutATrackStayOutOfTheHeader)
{
    runObject(7, true);
    rig.model.LiveSessionInfo.GreenTime = 5;
    sql(u"UPDATE Run SET CurrentTrackState = NULL WHERE Id = 7"_s);
    handle(u"Run"_s, u"{\"Id\":7,\"Active\":true,\"FlagTotalTime\":{\"Green\":1200000000}}"_s);
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    // The last lookup, "Red", found nothing.
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Run - FlagTotalTime (none) (-1) =) @"_s))
        << lines[0].toStdString();
    EXPECT_EQ(rows(u"Run"_s, {u"GreenTime"_s}), QStringList {u"GreenTime=120"_s});
    EXPECT_EQ(info().GreenTime, 5.0);
}

TEST(TavrinRunDecisionTable, LiveRunNoSessionAndOverride)
{
    struct Case
    {
        int64_t id;
        bool live;
        bool overrideRun;
        int64_t active;
        bool noSession;
        TavrinRunDecision expected;
    };
    using D = TavrinRunDecision;
    const Case cases[] = {
        {7, false, false, 0, true, D::NewSession}, // the first run of all
        {7, false, false, 0, false, D::Ignore},
        {7, true, false, 0, false, D::NewSession},
        {7, true, false, 7, false, D::Refresh},
        {7, false, false, 7, false, D::Ignore},
        {8, true, true, 7, false, D::Ignore}, // "LIVE Run" unchecked
        {8, true, true, 7, true, D::Ignore},
        {7, true, true, 7, false, D::Refresh},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecideTavrinRun(c.id, c.live, c.overrideRun, c.active, c.noSession), c.expected)
            << c.id << ' ' << c.live << ' ' << c.overrideRun << ' ' << c.active << ' '
            << c.noSession;
    }
}

} // namespace
