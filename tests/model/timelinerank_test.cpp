/*
 * Checks what UpdateTimeLineRank works out when a car crosses a timing line: the deltas to its own
 * best lap and to a reference lap, the projected lap, total and place, the rank at the line and
 * the best rolling lap. SetUp builds one field and a log of crossings in an in-memory SQLite
 * database. A test then changes a few inputs, calls the function once and reads the results from
 * the same car in the model. The deltas and projections need the model alone; the rank at the line
 * comes from the log, in oval qualifying only. Times are in milliseconds.
 */
#include "model/timelinerank.h"

#include "common/dbtools.h"
#include "fieldbuilder.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

TCrossingInfo crossedAt(int64_t elapsed)
{
    TCrossingInfo crossing;
    crossing.ElapsedTime = elapsed;
    return crossing;
}

// Four timing lines (SF = control line, T1, T2, T3). Car "5" has laps of 95,
// 90 and 92 s (best lap 2: began at 95 s, crossed T2 at 140 s, so 45 s in) and
// is on lap 4, which began at 276 s; it has just crossed T2 at 320 s (44 s in),
// 88 s after its T2 crossing on lap 3. Car "1" leads with a best lap of 88 s
// that reached T2 43 s in; car "9" has a best of 89.5 s.
class TimeLineRank : public testing::Test
{
protected:
    void SetUp() override
    {
        TSessionInfo &info = m.LiveSessionInfo;
        info.RunType = u"P"_s;
        info.TrackStatus = u"G"_s;
        info.TimeUnit = 1;
        info.Decimals = 3;
        for (const QString &name : {u"SF"_s, u"T1"_s, u"T2"_s, u"T3"_s}) {
            TTimeLine line;
            line.Name = name;
            m.TrackData.TimeLines.append(line);
        }
        m.TrackData.ControlLineIndex = 0;

        ref = addCar(m, "1");
        addLaps(leader(), {88000, 88000});
        // Crossings are stored in the order of the time lines, so index 2 is T2. An empty entry
        // stands for a line without a recorded crossing.
        leader().LapList[2].Crossings = {crossedAt(176000 - 88000), {}, crossedAt(131000), {}};
        leader().BestLap = leader().LapList[2];

        self = addCar(m, "5");
        TCompetitorInfo &c = car();
        addLaps(c, {95000, 90000, 92000});
        c.FastLap = 2;
        c.LapList[2].Crossings = {crossedAt(95000), {}, crossedAt(140000), {}};
        c.BestLap = c.LapList[2];
        c.LapList[3].Crossings
            = {crossedAt(185000), crossedAt(210000), crossedAt(232000), crossedAt(260000)};
        TLapTimes inProgress;
        inProgress.Crossings = {crossedAt(277000), crossedAt(300000), crossedAt(320000), {}};
        c.LapList.append(inProgress);
        c.CurrentLap = 4;
        c.Rank = 3;
        // This is deliberately not the 277 s of the control line crossing above: 320 - 276 gives
        // the expected 44 s, while the crossing would give 43 s.
        c.LapStartElapsed = 276000;
        c.LastLineElapsed = 320000;
        c.Telemetry.LastLineIndex = 2;
        c.Telemetry.LastLineName = u"T2"_s;
        c.Telemetry.LastLineTime = 320000;
        // No ranking of this small field can give 77, so finding it later proves that the rank was
        // left alone.
        c.LineRank = 77;

        other = addCar(m, "9");
        addLaps(m.LiveCompetitors[other], {89500});

        // Entry 0 is blank because places count from 1. The second scoreboard takes a copy, since
        // plain assignment would leave both sharing one list.
        m.OverallScoreboard
            = {TScoreboard {}, TScoreboard {ref, 2}, TScoreboard {other, 1}, TScoreboard {self, 3}};
        m.BestTimeScoreboard = m.OverallScoreboard.copy();
        viewLive(m);

        // A unique connection name keeps the tests apart. An in-memory database lasts only as long
        // as its connection, so each test sees just the rows inserted below.
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open());
        QSqlQuery create(db);
        ASSERT_TRUE(create.exec(u"CREATE TABLE LineCrossingLog (IDX INTEGER PRIMARY KEY, "
                                u"SessionCode VARCHAR(4), Number VARCHAR(4), TimeLine VARCHAR(6), "
                                u"Lap INTEGER, TrackStatus VARCHAR(1), QTimeToLine INTEGER)"_s));
        struct Row
        {
            const char *number, *line;
            int lap;
            const char *status;
            int timeToLine;
        };
        // For T2, lap 4 and green the times are 100, 150 and 200, which puts "5" third; by order
        // of insertion it would be second. Its rows for lap 3 and for T1 are quicker than all of
        // these, so a query that ignored the lap or the line would rank it differently. Under
        // yellow its 300 beats the 400 of "8".
        for (const Row &r : {Row {"7", "T2", 4, "G", 100}, Row {"5", "T2", 4, "G", 200},
                 Row {"9", "T2", 4, "G", 150}, Row {"5", "T2", 3, "G", 50},
                 Row {"5", "T1", 4, "G", 10}, Row {"5", "T2", 4, "Y", 300},
                 Row {"8", "T2", 4, "Y", 400}}) {
            QSqlQuery insert(db);
            insert.prepare(u"INSERT INTO LineCrossingLog (Number, TimeLine, Lap, TrackStatus, "
                           u"QTimeToLine) VALUES (?, ?, ?, ?, ?)"_s);
            insert.addBindValue(QString::fromLatin1(r.number));
            insert.addBindValue(QString::fromLatin1(r.line));
            insert.addBindValue(r.lap);
            insert.addBindValue(QString::fromLatin1(r.status));
            insert.addBindValue(r.timeToLine);
            ASSERT_TRUE(insert.exec());
        }
    }

    // Qt wants no handle or query left on a connection when it is removed. The handle used for
    // closing is a temporary that is gone by the next statement, and those of SetUp and the test
    // body have already left scope. The false keeps Qt from opening the connection again.
    void TearDown() override
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // The car is looked up by index on each call, so no reference has to be held while addCar
    // extends the list.
    TCompetitorInfo &car() { return m.LiveCompetitors[self]; }
    TCompetitorInfo &leader() { return m.LiveCompetitors[ref]; }

    // Puts the car two laps and 180 s into a run of four laps, against full runs of 350, 360 and
    // 370 s. Car "21" is on the qualifying board without a run, and the car itself is not on the
    // board at all.
    void ovalQualifying()
    {
        m.TrackData.IsOval = true;
        m.LiveSessionInfo.RunType = u"Q"_s;
        m.LiveSessionInfo.QRunLaps = 4;
        car().QTotalTime = 180000;
        car().QLaps = 2;
        const int32_t slower = addCar(m, "20");
        const int32_t last = addCar(m, "21");
        leader().QLaps = 4;
        leader().QTotalTime = 350000;
        m.LiveCompetitors[other].QLaps = 4;
        m.LiveCompetitors[other].QTotalTime = 360000;
        m.LiveCompetitors[slower].QLaps = 4;
        m.LiveCompetitors[slower].QTotalTime = 370000;
        m.QualifyingScoreboard = {TScoreboard {}, TScoreboard {ref, 0}, TScoreboard {other, 0},
            TScoreboard {slower, 0}, TScoreboard {last, 0}};
        viewLive(m);
    }

    SessionModel m;
    int32_t ref = 0;
    int32_t self = 0;
    int32_t other = 0;
    QString m_name;
};

// A negative delta means quicker: 44 - 45 = -1 s against its own best and 44 - 43 = +1 s against
// the leader. Only the first enters the projection.
TEST_F(TimeLineRank, DeltasAndProjectionOnARoadCourse)
{
    UpdateTimeLineRank(m, car(), db());

    const TCompetitorInfo &c = car();
    EXPECT_EQ(c.TimeIntoLap, 44000);
    EXPECT_EQ(c.DeltaToOwnBest, -1000);
    EXPECT_EQ(c.DeltaToReference, 1000);
    EXPECT_EQ(c.LineLapTime, 88000);
    EXPECT_EQ(c.ProjectedLapTime, 89000); // best lap 90 s, 1 s up
    EXPECT_EQ(c.ProjectedBestTime, 89000);
    EXPECT_EQ(c.ProjectedPosition, 2); // beats car "9" (89.5 s), not the leader
    EXPECT_EQ(c.LineRank, 77); // only oval qualifying ranks at the line
    EXPECT_EQ(c.LiveProjectedRank, 1); // the line order ran: the only projected time
}

// The track is an oval here, to show that this is not enough: without a qualifying run the total
// keeps its 5 and the rank its 77.
TEST_F(TimeLineRank, RaceHasNoProjectedPositionOrLineRank)
{
    m.LiveSessionInfo.RunType = u"R"_s;
    m.TrackData.IsOval = true;
    car().ProjectedQualTotal = 5;
    viewLive(m);

    UpdateTimeLineRank(m, car(), db());

    const TCompetitorInfo &c = car();
    EXPECT_EQ(c.DeltaToOwnBest, -1000);
    EXPECT_EQ(c.DeltaToReference, 1000); // the best-time leader
    EXPECT_EQ(c.ProjectedLapTime, 89000);
    EXPECT_EQ(c.ProjectedBestTime, 89000);
    EXPECT_EQ(c.ProjectedQualTotal, 5);
    EXPECT_EQ(c.LineRank, 77);
    EXPECT_EQ(c.ProjectedPosition, c.LiveProjectedRank); // in a race: the line order
}

// Car "21" has no total and must not count as quicker, or the place would be 3.
TEST_F(TimeLineRank, OvalQualifyingProjectsTheRunAndItsPlace)
{
    ovalQualifying();

    UpdateTimeLineRank(m, car(), db());

    const TCompetitorInfo &c = car();
    EXPECT_EQ(c.ProjectedLapTime, 88000); // the line lap replaces the projection
    EXPECT_EQ(c.ProjectedQualTotal, 356000); // 180 s + 2 x 88 s
    EXPECT_EQ(c.ProjectedPosition, 2); // behind 350 s, ahead of 360 s
    EXPECT_EQ(c.LineRank, 3); // T2, lap 4, green: "7", "9", "5"
}

// With two laps done in a run of 0 laps, -2 laps remain, and 0 - 2 x 88 s gives the negative
// total. Such a total would beat every real one, so it gets -1 instead of a place.
TEST_F(TimeLineRank, OvalQualifyingWithoutTotalHasNoPlace)
{
    ovalQualifying();
    m.LiveSessionInfo.QRunLaps = 0;
    car().QTotalTime = 0;

    UpdateTimeLineRank(m, car(), db());

    EXPECT_EQ(car().ProjectedQualTotal, -176000);
    EXPECT_EQ(car().ProjectedPosition, -1);
}

struct LineRankCase
{
    const char *trackStatus;
    const char *lineName;
    int32_t expected;
};

// The parameter comes in through WithParamInterface because TimeLineRank is already the test base
// and TestWithParam would bring in a second one.
class LineRankAtLine : public TimeLineRank, public testing::WithParamInterface<LineRankCase>
{
};

TEST_P(LineRankAtLine, CountsTheLoggedCrossingsOfLineLapAndFlag)
{
    const LineRankCase &c = GetParam();
    ovalQualifying();
    m.LiveSessionInfo.TrackStatus = QString::fromLatin1(c.trackStatus);
    // Only the name changes; LastLineIndex still points at T2, so the crossings in the model are
    // read as before.
    car().Telemetry.LastLineName = QString::fromLatin1(c.lineName);

    UpdateTimeLineRank(m, car(), db());

    EXPECT_EQ(car().LineRank, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineRankAtLine,
    testing::Values(LineRankCase {"G", "T2", 3}, LineRankCase {"", "T2", 3}, // no flag: green
        LineRankCase {"Y", "T2", 1}, LineRankCase {"GREEN", "T2", 3}, // first letter
        LineRankCase {"R", "T2", -1}, // not among the rows
        LineRankCase {"G", "T2' OR '1'='1", -1})); // a line name is a value, not SQL

TEST_F(TimeLineRank, FailingQueryIsReported)
{
    ovalQualifying();
    QSqlQuery drop(db());
    ASSERT_TRUE(drop.exec(u"DROP TABLE LineCrossingLog"_s));

    EXPECT_THROW(UpdateTimeLineRank(m, car(), db()), DatabaseError);
}

// A missing connection is an accepted state that gives rank -1, whereas a query that fails on an
// open database throws. Total and place come from the model and are unaffected.
TEST_F(TimeLineRank, WithoutSessionDatabaseOnlyTheRankIsUnknown)
{
    ovalQualifying();

    UpdateTimeLineRank(m, car(), QSqlDatabase());

    EXPECT_EQ(car().LineRank, -1);
    EXPECT_EQ(car().ProjectedQualTotal, 356000);
    EXPECT_EQ(car().ProjectedPosition, 2);
}

// The values set here must all be wiped, so that a car in the pit does not keep showing an old
// projection. ProjectedBestTime goes back to its own best lap of 90 s. The 77 shows that no rank
// was looked up, as an invalid connection would have made it -1.
TEST_F(TimeLineRank, CarNotActiveIsClearedWithoutQuery)
{
    ovalQualifying();
    TCompetitorInfo &c = car();
    c.Status = u"In Pit"_s;
    c.ProjectedPosition = 4;
    c.ProjectedLapTime = 91000;
    c.SectionDeltaToBest = 3;
    c.DeltaToReference = 4;
    c.DeltaToOwnBest = 5;

    UpdateTimeLineRank(m, c, QSqlDatabase()); // a query would fail

    EXPECT_EQ(c.ProjectedPosition, 0);
    EXPECT_EQ(c.ProjectedLapTime, 0);
    EXPECT_EQ(c.SectionDeltaToBest, 0);
    EXPECT_EQ(c.DeltaToReference, 0);
    EXPECT_EQ(c.DeltaToOwnBest, 0);
    EXPECT_EQ(c.ProjectedBestTime, 90000);
    EXPECT_EQ(c.LineRank, 77);
}

TEST_F(TimeLineRank, BestRollingLapRunsFromTheLineOneLapAgo)
{
    // A slower record that still shares its lists with lap 2.
    car().BestRollingLap = car().LapList[2];
    // At 95 s the record is slower than the 88 s from T2 to T2, so it gets replaced. The new lap
    // takes the lines up to T2 from lap 4 and those after it from lap 3. It needs a list of its
    // own: writing into the shared one would change the crossings of lap 2.
    car().BestRollingLap.LapTime = 95000;

    UpdateTimeLineRank(m, car(), db());

    const TLapTimes &rolling = car().BestRollingLap;
    EXPECT_EQ(rolling.LapTime, 88000);
    EXPECT_EQ(rolling.Lap, 4);
    EXPECT_EQ(rolling.ElapsedTime, 320000);
    ASSERT_EQ(rolling.Crossings.length(), 4);
    EXPECT_EQ(rolling.Crossings[0].ElapsedTime, 277000);
    EXPECT_EQ(rolling.Crossings[2].ElapsedTime, 320000);
    EXPECT_EQ(rolling.Crossings[3].ElapsedTime, 260000); // from lap 3
    EXPECT_EQ(car().LapList[2].Crossings[0].ElapsedTime, 95000); // not written through
    EXPECT_EQ(car().LapList[2].Crossings[2].ElapsedTime, 140000);
}

// The line index and the times are unchanged, so the name alone rules the lap out.
TEST_F(TimeLineRank, NoBestRollingLapAtASpeedTrapEnd)
{
    car().Telemetry.LastLineName = u"SFT"_s;

    UpdateTimeLineRank(m, car(), db());

    EXPECT_EQ(car().BestRollingLap.LapTime, 0);
}

// The new lap of 88 s does not beat 80 s, and Lap still at 0 shows that no part of the record was
// rewritten.
TEST_F(TimeLineRank, FasterBestRollingLapIsKept)
{
    car().BestRollingLap.LapTime = 80000;

    UpdateTimeLineRank(m, car(), db());

    EXPECT_EQ(car().BestRollingLap.LapTime, 80000);
    EXPECT_EQ(car().BestRollingLap.Lap, 0);
}

struct ProjectionCase
{
    const char *name;
    bool reference; // the overall leader's best lap reached T2
    bool lineLap; // the car has a line-to-line lap
    int64_t rollingLap; // green rolling lap, 0 none (reached T2 40 s in)
    int32_t expected;
};

class ProjectionWithoutBestLap : public TimeLineRank,
                                 public testing::WithParamInterface<ProjectionCase>
{
};

// The expected values differ, so each one tells which source was used: 88 + 1 = 89 s from the
// leader, 320 - 232 = 88 s from the line lap, 87 + (44 - 40) = 91 s from the rolling lap, and -1
// when none is left. Sources further down the order are present in the earlier cases and must
// lose.
TEST_P(ProjectionWithoutBestLap, FallsBackInOrder)
{
    const ProjectionCase &c = GetParam();
    car().FastLap = 0;
    car().BestLap = TLapTimes {};
    if (!c.reference)
        m.OverallScoreboard = {TScoreboard {}};
    // Without a time at the last line there is no line-to-line lap, though the crossings in the
    // lists remain.
    if (!c.lineLap)
        car().Telemetry.LastLineTime = 0;
    m.GreenRollingLap.LapTime = c.rollingLap;
    m.GreenRollingLap.Crossings = {{}, {}, crossedAt(40000), {}};
    viewLive(m);

    UpdateTimeLineRank(m, car(), db());

    EXPECT_EQ(car().ProjectedLapTime, c.expected) << c.name;
    EXPECT_EQ(car().DeltaToOwnBest, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectionWithoutBestLap,
    testing::Values(ProjectionCase {"leader's best + 1 s", true, true, 87000, 89000},
        ProjectionCase {"line lap", false, true, 87000, 88000},
        ProjectionCase {"rolling lap + 4 s", false, false, 87000, 91000},
        ProjectionCase {"nothing", false, false, 0, -1}));

// The sums cover the same sections on each lap: 30 + 14 = 44 s now, 29 + 14.5 = 43.5 s on its own
// best and 28.5 + 14 = 42.5 s for the leader. S3 is still 0 on this lap, so the 40 s of the best
// laps must stay out as well. The crossings would give -1 s against its own best, so the +0.5 s
// shows that the splits were used.
TEST_F(TimeLineRank, SectionModeSumsTheCompletedSplits)
{
    m.UseSectionTime = true;
    for (const QString &name : {u"S1"_s, u"S2"_s, u"L2"_s, u"S3"_s}) {
        TSectionData section;
        section.Name = name;
        m.TrackData.SectionList.append(section);
    }
    const auto sections = [](std::initializer_list<int32_t> times) {
        DynArray<TSectionTimes> list;
        for (const int32_t t : times) {
            TSectionTimes entry;
            entry.SectionTime = t;
            list.append(entry);
        }
        return list;
    };
    car().LapList[4].SectionTimes = sections({30000, 14000, 99999, 0});
    car().BestLap.SectionTimes = sections({29000, 14500, 1000, 40000});
    leader().BestLap.SectionTimes = sections({28500, 14000, 1000, 40000});

    UpdateTimeLineRank(m, car(), db());

    const TCompetitorInfo &c = car();
    EXPECT_EQ(c.TimeIntoLap, 44000); // S1 + S2; the pit section does not count
    // This is the running difference over S1 and S2, +1 - 0.5 s, and not that of S2 alone, which
    // is -0.5 s.
    EXPECT_EQ(c.SectionDeltaToBest, 500);
    EXPECT_EQ(c.DeltaToOwnBest, 500);
    EXPECT_EQ(c.DeltaToReference, 1500);
    EXPECT_EQ(c.ProjectedLapTime, 90500);
}

} // namespace
