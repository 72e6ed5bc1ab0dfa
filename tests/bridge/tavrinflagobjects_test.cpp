#include "tavrinobjecttest.h"

#include "bridge/tavrinflagobjects.h"
#include "common/daynumber.h"
#include "bridgeserver.h"
#include "model/sessionmodel.h"
#include "store/sessionrowwriter.h"
#include "racegenerator.h"

#include <gtest/gtest.h>

#include <QMutexLocker>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class TavrinFlagTest : public test::TavrinObjectTest
{
protected:
    void SetUp() override
    {
        module.activeRunId = 12;
        TSessionInfo &info = rig.model.LiveSessionInfo;
        info.TimeUnit = 1;
        info.TrackStatus = u"Y"_s;
        info.StartDateTime = toDayNumber(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    }

    void flag(const QString &json) { line(u"Flag"_s, json); }
    // The refresh of a run with a green (12:00 to 12:02), a yellow (to 12:03) and a green on
    // track: the periods that ended come closed.
    void refreshThreePeriods()
    {
        send(u"#Comment Sending 3 Flag objects."_s);
        flag(
            uR"({"Id":"1","FlagStartTime":"2024-05-01T12:00:00Z","FlagEndTime":"2024-05-01T12:02:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);
        flag(
            uR"({"Id":"2","FlagStartTime":"2024-05-01T12:02:00Z","FlagEndTime":"2024-05-01T12:03:00Z","FlagState":1,"TrackState":1,"RunId":12})"_s);
        flag(
            uR"({"Id":"3","FlagStartTime":"2024-05-01T12:03:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);
        send(u"#Comment 3 Flag objects sent."_s);
    }

    // FlagTimes as "TrackStatus/TOD as h:mm:ss/Duration", in row order.
    QStringList flagTimes()
    {
        QStringList result;
        QSqlQuery query(module.session().database().connection());
        EXPECT_TRUE(query.exec(u"SELECT * FROM FlagTimes ORDER BY IDX"_s));
        while (query.next()) {
            const double day = query.value(u"TOD"_s).toDouble();
            const QTime tod
                = QTime(0, 0).addMSecs(int(qRound64((day - std::floor(day)) * 86400000.0)));
            result << query.value(u"TrackStatus"_s).toString() + u'/' + tod.toString(u"h:mm:ss"_s)
                    + u'/' + query.value(u"Duration"_s).toString();
        }
        return result;
    }
    QStringList periods()
    {
        QStringList result;
        for (const TFlagInfo &p : rig.model.FlagPeriods)
            result << p.TrackStatus + u'#' + QString::number(p.Sequence);
        return result;
    }
    // Two columns of every FlagTimes row, as "first second", in row order.
    QStringList flagColumns(const QString &first, const QString &second)
    {
        QStringList result;
        QSqlQuery query(module.session().database().connection());
        EXPECT_TRUE(query.exec(
            u"SELECT "_s + first + u", "_s + second + u" FROM FlagTimes ORDER BY IDX"_s));
        while (query.next())
            result << query.value(0).toString() + u' ' + query.value(1).toString();
        return result;
    }
};

// A client that joins after the race: the run object states the flag totals at its end, and the
// refresh sends the periods that ended closed. Taken in the order the race ran, each period is
// open from its start, and its row holds the totals as they stood when it began.
TEST_F(TavrinFlagTest, ARefreshsPeriodsCountTheirTotalsFromTheStart)
{
    TSessionInfo &info = rig.model.LiveSessionInfo;
    info.GreenTime = 500;
    info.YellowTime = 100;
    send(u"#Comment Sending 2 Flag objects."_s);
    flag(
        uR"({"Id":"1","FlagStartTime":"2024-05-01T12:00:00Z","FlagEndTime":"2024-05-01T12:02:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);
    flag(
        uR"({"Id":"2","FlagStartTime":"2024-05-01T12:02:00Z","FlagState":1,"TrackState":1,"RunId":12})"_s);
    send(u"#Comment 2 Flag objects sent."_s);
    EXPECT_EQ(flagTimes(), (QStringList {u"Green/12:00:00/120"_s, u"Yellow/12:02:00/0"_s}));
    EXPECT_EQ(
        flagColumns(u"GreenTime"_s, u"YellowTime"_s), (QStringList {u"0 0"_s, u"120000 0"_s}));
    // No car leads yet: the rows name none, as an empty text, as the feed's do.
    QSqlQuery query(module.session().database().connection());
    ASSERT_TRUE(query.exec(u"SELECT COUNT(*) FROM FlagTimes WHERE Leader = ''"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 2);
    EXPECT_EQ(info.TrackStatus, u"Y"_s);
    EXPECT_DOUBLE_EQ(info.GreenTime, 120.0);
}

// A client that joins after a run with a green, a yellow and a green: the refresh sends the
// periods that ended closed. Over the day's bridge database that holds the run's periods already
// (an earlier connect, the run selected again), the session counts them as over a fresh one.
class TavrinFlagCatchUp : public TavrinFlagTest, public testing::WithParamInterface<bool>
{ };

TEST_P(TavrinFlagCatchUp, CountsThePeriodsWhateverTheBridgeDatabaseHolds)
{
    if (GetParam()) {
        module.activeRunId = 13; // only the bridge's rows are written
        refreshThreePeriods();
        module.activeRunId = 12;
    }
    TSessionInfo &info = rig.model.LiveSessionInfo;
    // The run object states the totals at the run's end.
    info.GreenTime = 120;
    info.YellowTime = 60;
    info.TrackStatus = u"G"_s;
    refreshThreePeriods();
    EXPECT_EQ(flagTimes(),
        (QStringList {u"Green/12:00:00/120"_s, u"Yellow/12:02:00/60"_s, u"Green/12:03:00/0"_s}));
    EXPECT_EQ(flagColumns(u"GreenTime"_s, u"YellowTime"_s),
        (QStringList {u"0 0"_s, u"120000 0"_s, u"120000 60000"_s}));
    EXPECT_DOUBLE_EQ(info.GreenTime, 120.0);
    EXPECT_DOUBLE_EQ(info.YellowTime, 60.0);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BridgeDatabase, TavrinFlagCatchUp, testing::Bool(),
    [](const testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("HoldingTheRun") : std::string("Fresh");
    });

// A client that reconnects: the session holds the periods up to the drop (green from 12:00, then
// the yellow from 12:02, on track when the connection went). The run object comes first with the
// totals of now, which count the yellow that ended at 12:03 while the client was away; then the
// refresh sends the periods from the run's first, and the yellow closes again as the green of
// 12:03 begins. It counts once, in the session and in the new period's row.
TEST_F(TavrinFlagTest, AReconnectsPeriodsCountThoseOfTheDropOnce)
{
    TSessionInfo &info = rig.model.LiveSessionInfo;
    const auto liveFlag = [&](const QString &json) { send(u"+a.b.Flag:"_s + json); };
    liveFlag(
        uR"({"Id":"1","FlagStartTime":"2024-05-01T12:00:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);
    liveFlag(
        uR"({"Id":"1","FlagStartTime":"2024-05-01T12:00:00Z","FlagEndTime":"2024-05-01T12:02:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);
    liveFlag(
        uR"({"Id":"2","FlagStartTime":"2024-05-01T12:02:00Z","FlagState":1,"TrackState":1,"RunId":12})"_s);
    ASSERT_DOUBLE_EQ(info.GreenTime, 120.0);

    // The run object of the reconnect.
    info.YellowTime = 60;
    info.TrackStatus = u"G"_s;
    refreshThreePeriods();

    EXPECT_EQ(flagTimes(),
        (QStringList {u"Green/12:00:00/120"_s, u"Yellow/12:02:00/60"_s, u"Green/12:03:00/0"_s}));
    EXPECT_EQ(flagColumns(u"GreenTime"_s, u"YellowTime"_s),
        (QStringList {u"0 0"_s, u"120000 0"_s, u"120000 60000"_s}));
    EXPECT_EQ(info.TrackStatus, u"G"_s);
    EXPECT_DOUBLE_EQ(info.GreenTime, 120.0);
    EXPECT_DOUBLE_EQ(info.YellowTime, 60.0);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinFlagTest, OtherRunsAndObjectsWithoutRunKeepOnlyTheirFlagRow)
{
    flag(
        uR"({"Id":"a","FlagStartTime":"2024-05-01T13:02:00Z","FlagState":1,"TrackState":1,"RunId":13})"_s);
    flag(uR"({"Id":"b","FlagStartTime":"2024-05-01T13:02:00Z","FlagState":1,"TrackState":1})"_s);
    EXPECT_EQ(
        rows(u"Flag"_s, {u"Id"_s, u"RunId"_s}), (QStringList {u"Id=a RunId=13"_s, u"Id=b"_s}));
    EXPECT_TRUE(flagTimes().isEmpty());
    EXPECT_TRUE(periods().isEmpty());
    EXPECT_EQ(rig.model.LiveSessionInfo.FlagStartTime, 0.0);
}

// A period sent open and again once closed: one row, one period, the start moved only while open
// and only for the session's own track status.
TEST_F(TavrinFlagTest, APeriodSentOpenThenClosedKeepsOneRowAndOnePeriod)
{
    flag(
        uR"({"Id":"p1","FlagStartTime":"2024-05-01T13:02:00Z","FlagState":1,"TrackState":1,"RunId":12})"_s);
    EXPECT_DOUBLE_EQ(rig.model.LiveSessionInfo.FlagStartTime, 3720.0);
    EXPECT_EQ(flagTimes(), QStringList {u"Yellow/13:02:00/0"_s});

    rig.model.LiveSessionInfo.FlagStartTime = 1.0;
    flag(uR"({"Id":"p1","FlagEndTime":"2024-05-01T13:07:30Z","RunId":12})"_s);
    EXPECT_EQ(rig.model.LiveSessionInfo.FlagStartTime, 1.0); // closed: the start stays
    EXPECT_EQ(flagTimes(), QStringList {u"Yellow/13:02:00/330"_s});
    EXPECT_EQ(periods(), QStringList {u"Y#1"_s});

    // An open period of another letter is the flag on track now: the session takes its letter
    // and start. The row names an unknown state so, the period keeps its letter.
    flag(
        uR"({"Id":"p2","FlagStartTime":"2024-05-01T13:10:00Z","FlagState":9,"TrackState":0,"RunId":12})"_s);
    EXPECT_EQ(rig.model.LiveSessionInfo.TrackStatus, u"G"_s);
    EXPECT_EQ(rig.model.LiveSessionInfo.PrevTrackStatus, u"Y"_s);
    EXPECT_DOUBLE_EQ(rig.model.LiveSessionInfo.FlagStartTime, 4200.0);
    // The yellow that ended there counts from its start (moved to 1 s above) to 4,200 s.
    EXPECT_DOUBLE_EQ(rig.model.LiveSessionInfo.YellowTime, 4199.0);
    // One yellow period came, though the session showed the yellow before it.
    EXPECT_EQ(rig.model.LiveSessionInfo.NumYellows, 1);
    EXPECT_EQ(flagTimes(), (QStringList {u"Yellow/13:02:00/330"_s, u"UNKNOWN/13:10:00/0"_s}));
    EXPECT_EQ(periods(), (QStringList {u"Y#1"_s, u"U#2"_s}));
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinFlagTest, ANewPeriodTakesTheSessionStatistics)
{
    TSessionInfo &info = rig.model.LiveSessionInfo;
    info.TrackStatus = u"G"_s; // the period goes on: no accumulator changes
    info.TimeUnit = 10;
    info.GreenTime = 75.5;
    info.GreenLaps = 12;
    info.YellowTime = 30;
    info.AverageSpeed = 181.5;
    // The yellow count is the run's yellow periods filed: two of this run, one of another.
    QSqlQuery filed(module.database().connection());
    ASSERT_TRUE(filed.exec(u"INSERT INTO Flag (Id, RunId, TrackState) VALUES "
                           "('y1', 12, 1), ('y2', 12, 1), ('y3', 13, 1), ('g1', 12, 0)"_s));
    rig.model.OverallScoreboard.setLength(1); // only the placeholder: no leader yet
    flag(
        uR"({"Id":"g","FlagStartTime":"2024-05-01T12:30:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);

    ASSERT_EQ(rig.model.FlagPeriods.length(), 1);
    const TFlagInfo &p = rig.model.FlagPeriods[0];
    EXPECT_EQ(p.TrackStatus, u"G"_s);
    EXPECT_EQ(p.StartElapsed, 18000000); // 30 minutes in tenths of milliseconds
    EXPECT_EQ(p.GreenTime, 755000);
    EXPECT_EQ(p.GreenLaps, 12);
    EXPECT_EQ(p.YellowTime, 300000);
    EXPECT_EQ(p.NumYellows, 2);
    EXPECT_EQ(p.AverageSpeed, 181.5);
    EXPECT_EQ(p.LeaderLap, 0);
    EXPECT_TRUE(p.Leader.isEmpty());
}

// The green at the start comes once the grid order ranks the pole car first and its first lap
// has begun: no car leads before a lap is complete, so the start's row names no leader and no
// lap. A later period names the leader and its lap.
TEST_F(TavrinFlagTest, TheStartsPeriodNamesNoLeaderBeforeALapIsComplete)
{
    TSessionInfo &info = rig.model.LiveSessionInfo;
    info.TrackStatus = u"G"_s;
    TCompetitorInfo pole;
    pole.Number = u"75"_s;
    pole.Laps = 0;
    pole.CurrentLap = 1;
    rig.model.LiveCompetitors.append(pole);
    rig.model.OverallScoreboard.setLength(2);
    rig.model.OverallScoreboard[1].CompetitorIndex = 0;
    flag(
        uR"({"Id":"g","FlagStartTime":"2024-05-01T12:00:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);

    TCompetitorInfo &car = rig.model.LiveCompetitors[0];
    car.Laps = 4;
    car.CurrentLap = 5;
    flag(
        uR"({"Id":"y","FlagStartTime":"2024-05-01T12:06:00Z","FlagState":1,"TrackState":1,"RunId":12})"_s);

    QSqlQuery query(module.session().database().connection());
    ASSERT_TRUE(query.exec(
        u"SELECT TrackStatus, typeof(Leader), Leader, LeaderLap FROM FlagTimes ORDER BY IDX"_s));
    QStringList stored;
    while (query.next())
        stored << QStringList {query.value(0).toString(), query.value(1).toString(),
                      query.value(2).toString(), query.value(3).toString()}
                      .join(u' ');
    EXPECT_EQ(stored, (QStringList {u"Green text  0"_s, u"Yellow text 75 5"_s}));
    ASSERT_EQ(rig.model.FlagPeriods.length(), 2);
    EXPECT_TRUE(rig.model.FlagPeriods[0].Leader.isEmpty());
    EXPECT_EQ(rig.model.FlagPeriods[0].LeaderLap, 0);
}

// Each period's row holds the laps the leader completed under each flag before it began, as
// the feed's flag records count them: the start's period from the leader's first lap, and a lap
// that ends as the flag changes under the flag it ran under, though its results come after the
// flag's object.
TEST_F(TavrinFlagTest, APeriodsRowCountsTheLeadersLapsUnderEachFlag)
{
    TSessionInfo &info = rig.model.LiveSessionInfo;
    info.TrackStatus.clear();
    info.RunType = u"R"_s;
    TCompetitorInfo leader;
    leader.Number = u"75"_s;
    rig.model.LiveCompetitors.append(leader);
    rig.model.OverallScoreboard.setLength(2);
    rig.model.OverallScoreboard[1].CompetitorIndex = 0;
    // The leader completes a lap at each of these elapsed seconds.
    const auto complete = [&](std::initializer_list<int64_t> seconds) {
        TCompetitorInfo &car = rig.model.LiveCompetitors[0];
        for (const int64_t at : seconds) {
            ++car.Laps;
            car.CurrentLap = car.Laps + 1;
            car.LapList.setLength(car.Laps + 2);
            car.LapList[car.Laps].Lap = car.Laps;
            car.LapList[car.Laps].ElapsedTime = at * 1000;
            rig.model.LapLeaderList.setLength(car.Laps + 1);
            rig.model.LapLeaderList[car.Laps] = car.LapList[car.Laps];
            const QMutexLocker lock(&rig.input.InputLock);
            SessionRowWriter rows(module.session().database());
            TavrinFlagPeriodLaps(rig.model, &rows);
        }
    };
    flag(
        uR"({"Id":"g","FlagStartTime":"2024-05-01T12:00:00Z","FlagState":0,"TrackState":0,"RunId":12})"_s);
    complete({50, 100});
    // Mid-lap: two green laps.
    flag(
        uR"({"Id":"y","FlagStartTime":"2024-05-01T12:02:00Z","FlagState":1,"TrackState":1,"RunId":12})"_s);
    complete({150});
    // The restart as the leader ends its lap: that lap was run under the caution.
    flag(
        uR"({"Id":"g2","FlagStartTime":"2024-05-01T12:03:20Z","FlagState":0,"TrackState":0,"RunId":12})"_s);
    complete({200, 250});

    EXPECT_EQ(
        flagColumns(u"GreenLaps"_s, u"YellowLaps"_s), (QStringList {u"0 0"_s, u"2 0"_s, u"2 2"_s}));
    ASSERT_EQ(rig.model.FlagPeriods.length(), 3);
    EXPECT_EQ(rig.model.FlagPeriods[2].YellowLaps, 2);
    EXPECT_EQ(info.YellowLaps, 2);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinFlagTest, ARunIdBeyond32BitsIsReportedAndNotPosted)
{
    flag(uR"({"Id":"x","FlagState":1,"RunId":2147483648})"_s);
    EXPECT_TRUE(rows(u"Flag"_s, {u"Id"_s}).isEmpty());
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Flag RunId (2) =2147483648) @"_s))
        << lines[0].toStdString();
}

// The period and its row go together: a row that could not be written leaves no period, and
// the period's next object adds exactly one.
TEST_F(TavrinFlagTest, AFailedFlagTimesRowAddsNoPeriod)
{
    QSqlQuery db(module.session().database().connection());
    ASSERT_TRUE(db.exec(u"ALTER TABLE FlagTimes RENAME TO FlagTimesAway"_s));
    const QString open
        = uR"({"Id":"p","FlagStartTime":"2024-05-01T13:00:00Z","FlagState":2,"TrackState":2,"RunId":12})"_s;
    flag(open);
    EXPECT_TRUE(periods().isEmpty());
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Flag "_s));

    ASSERT_TRUE(db.exec(u"ALTER TABLE FlagTimesAway RENAME TO FlagTimes"_s));
    flag(open);
    flag(uR"({"Id":"p","FlagEndTime":"2024-05-01T13:05:30Z","RunId":12})"_s);
    EXPECT_EQ(periods(), QStringList {u"R#1"_s});
    EXPECT_EQ(flagTimes(), QStringList {u"Red/13:00:00/330"_s});
}

// A client that joins the demo race after its caution: the connect sequence asks for the run
// before the flag periods, so the session already shows the run's green when the caution's
// period arrives, closed. The caution is counted once, and stays counted once when the periods
// and the run come again in either order.
using TavrinFlagCount = test::TavrinObjectTest;

TEST_F(TavrinFlagCount, AClientJoiningAfterTheCautionCountsItOnce)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    int64_t joinMs = -1;
    for (size_t i = 0; i + 1 < race.flags.size(); ++i) {
        if (race.flags[i].status == 'Y')
            joinMs = race.flags[i + 1].startMs + 30000; // half a minute after the restart
    }
    ASSERT_GT(joinMs, 0);
    const BridgeServer bridge {race.bridge, 0};
    const auto answer = [&](const char *command) {
        for (const QByteArray &text : bridge.answer(command, joinMs).split('\n')) {
            if (!text.startsWith('*'))
                continue;
            send(QString::fromUtf8(text.trimmed()));
            if (std::function<void()> step = dispatcher.takeSessionStep())
                step();
        }
    };
    const auto yellows = [&] {
        const QMutexLocker lock(&rig.input.InputLock);
        return rig.model.LiveSessionInfo.NumYellows;
    };
    for (const char *command : {"$REFRESH EVENT", "$REFRESH RUN", "$REFRESH TRACK",
             "$REFRESH COMPETITOR", "$REFRESH RESULTS", "$REFRESH FLAG"})
        answer(command);
    EXPECT_EQ(yellows(), 1);
    answer("$REFRESH FLAG");
    answer("$REFRESH RUN");
    EXPECT_EQ(yellows(), 1);
}

} // namespace
