/*
 * Moves a car through crossings, driver changes and direct open and close calls, and checks that
 * the stints in memory and the rows of the Stints table agree. A crossing goes through
 * RecordSectionCrossing to the stint hooks, which change the car's Stints and pass the change to
 * the StintRowWriter. Other tests let the two sides drift apart on purpose, switch the writing
 * off, or rewrite the whole table from the model.
 */
#include "store/stintrowwriter.h"

#include "model/sectiontestsupport.h"
#include "model/stints.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr int32_t SessionStart = 36000000; // 10:00 in ms

// Keeps null apart from 0. A running stint has 0 as its end in memory but null in its row, so the
// same stint reads "1-0 0-0" from stints() and "1-_ 0-_" from rows().
std::string orNone(const QVariant &value)
{
    return value.isNull() ? std::string("_") : value.toString().toStdString();
}

class StintRowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_db, u"Race.db"_s, true);

        test::standardTrack(m_model);
        m_model.LiveSessionInfo.SessionCode = u"R1"_s;
        m_model.LiveSessionInfo.StartTime = SessionStart;
        m_model.LiveSessionInfo.StartDateTime = 46000.0;
        m_model.LiveSessionInfo.ElapsedSeconds = 1;
        TCompetitorInfo car = test::carWithLaps(m_model, 12);
        car.Number = u"7"_s;
        car.TransponderID = 7007;
        car.Driver = u"Ada Brandt"_s;
        car.ClassName = u"GT"_s;
        car.Status = u"Active"_s;
        car.TrackStatus = u"G"_s;
        car.Rank = 3;
        car.CurrentStint = -1;
        m_model.LiveCompetitors = {car};
    }

    // Refers into the model, so changes made through it are seen by the code under test. It must
    // not be called once LiveCompetitors is empty.
    TCompetitorInfo &car() { return m_model.LiveCompetitors[0]; }
    // The callback returns a fixed day number, so nothing taken from it varies between runs.
    StintWriting writing()
    {
        return {&m_writer, [] { return 46000.5; }};
    }

    // The car crosses line elapsed ms into the session on lap.
    void cross(const char *line, int64_t elapsed, int32_t lap, const char *trackStatus = "G")
    {
        // The car is brought up to date before the crossing is recorded, because the hooks work on
        // the car as it stands. With an elapsed time of 95000 the time of day is 36095000, which
        // is 10:01:35.
        car().LastCrossingTOD = SessionStart + elapsed;
        car().CurrentLap = lap;
        SectionCrossingHooks hooks;
        hooks.stints = MakeStintHooks(writing());
        RecordSectionCrossing(m_model, car(),
            test::crossingAt(line, SessionStart + elapsed, elapsed, trackStatus, lap), hooks);
    }

    // "startLap-endLap startTime-endTime" per stint.
    std::vector<std::string> stints()
    {
        std::vector<std::string> out;
        for (const TStint &s : car().Stints) {
            out.push_back(std::to_string(s.StartLap) + '-' + std::to_string(s.EndLap) + ' '
                + std::to_string(s.StartTime) + '-' + std::to_string(s.EndTime));
        }
        return out;
    }

    // "startLap-endLap startTime-endTime status" per row in row order; "_" is null.
    std::vector<std::string> rows()
    {
        QSqlQuery q(m_db.connection());
        EXPECT_TRUE(q.exec(u"SELECT StartLap, EndLap, StartTime, EndTime, Status FROM Stints "
                           "ORDER BY IDX"_s));
        std::vector<std::string> out;
        while (q.next()) {
            out.push_back(orNone(q.value(0)) + '-' + orNone(q.value(1)) + ' ' + orNone(q.value(2))
                + '-' + orNone(q.value(3)) + ' ' + orNone(q.value(4)));
        }
        return out;
    }

    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
    // Built from m_db, so it has to be declared after it. The database is opened later, in SetUp,
    // so the writer can't settle at construction whether it is open.
    StintRowWriter m_writer {m_db};
    SessionModel m_model;
};

struct Crossing
{
    const char *line;
    int64_t elapsed;
    int32_t lap;
    const char *carTrackStatus = "G";
};

// A sequence of crossings and the state expected after the last one. The scheduled duration is in
// seconds, while the crossing times are in milliseconds.
struct SequenceCase
{
    const char *name;
    double scheduledDuration;
    std::vector<Crossing> crossings;
    std::vector<std::string> stints;
    std::vector<std::string> rows;
};

// gtest calls this to print the parameter; without it a failure would show the struct as raw
// bytes. The names contain spaces, so they could not serve as test name suffixes.
void PrintTo(const SequenceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Uses WithParamInterface because StintRowsTest already derives from testing::Test, and
// TestWithParam would bring in that base a second time.
class StintSequence : public StintRowsTest, public testing::WithParamInterface<SequenceCase>
{
};

TEST_P(StintSequence, KeepsStintsAndRowsTogether)
{
    const SequenceCase &c = GetParam();
    m_model.LiveSessionInfo.ScheduledDuration = c.scheduledDuration;
    for (const Crossing &x : c.crossings) {
        // The status goes onto the car only. The crossing itself keeps the default "G", so the
        // black-flag case depends on the car's own status.
        car().TrackStatus = QString::fromLatin1(x.carTrackStatus);
        cross(x.line, x.elapsed, x.lap);
    }
    EXPECT_EQ(stints(), c.stints);
    EXPECT_EQ(rows(), c.rows);
}

// The first stint starts at 0, not at the first crossing at 95000. In the pit stop case PI closes
// it at 300000 on lap 3, PO opens the next at 330000, and the SF crossing at 390000 changes
// nothing. A second PO on the same lap moves that start to 345000 and adds no third stint. With
// 600 seconds scheduled, PI at 700000 is stored as 600000 while the lap stays 8. With status "K"
// neither PI nor PO touches the stint.
INSTANTIATE_TEST_SUITE_P(Crossings, StintSequence,
    testing::Values(SequenceCase {"the first crossing opens a running stint", 0, {{"SF", 95000, 1}},
                        {"1-0 0-0"}, {"1-_ 0-_ RUNNING"}},
        SequenceCase {"a pit stop completes one stint and opens the next", 0,
            {{"SF", 95000, 1}, {"PI", 300000, 3}, {"PO", 330000, 3}, {"SF", 390000, 4}},
            {"1-3 0-300000", "3-0 330000-0"}, {"1-3 0-300000 COMPLETED", "3-_ 330000-_ RUNNING"}},
        SequenceCase {"out twice on the start lap moves the start", 0,
            {{"SF", 95000, 1}, {"PI", 300000, 3}, {"PO", 330000, 3}, {"PO", 345000, 3}},
            {"1-3 0-300000", "3-0 345000-0"}, {"1-3 0-300000 COMPLETED", "3-_ 345000-_ RUNNING"}},
        SequenceCase {"a stint past the scheduled length is cut to it", 600,
            {{"SF", 95000, 1}, {"PI", 700000, 8}}, {"1-8 0-600000"}, {"1-8 0-600000 COMPLETED"}},
        SequenceCase {"a black-flagged car keeps its stint in the pit lane", 0,
            {{"SF", 95000, 1}, {"PI", 300000, 3, "K"}, {"PO", 330000, 3, "K"}}, {"1-0 0-0"},
            {"1-_ 0-_ RUNNING"}}));

TEST_F(StintRowsTest, StartRowsCarryTheCarAndTheSessionDate)
{
    cross("SF", 95000, 1);
    TableCursor table = m_db.openTable(u"Stints"_s);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"SessionCode"_s).toString(), u"R1"_s);
    EXPECT_EQ(table.value(u"Number"_s).toString(), u"7"_s);
    EXPECT_EQ(table.value(u"Class"_s).toString(), u"GT"_s);
    EXPECT_EQ(table.value(u"TransponderID"_s).toInt(), 7007);
    EXPECT_EQ(table.value(u"DriverName"_s).toString(), u"Ada Brandt"_s);
    // The stint starts at 0 ms, so this equals the session's StartDateTime and not the 46000.5
    // from the callback.
    EXPECT_DOUBLE_EQ(table.value(u"StartTOD"_s).toDouble(), 46000.0);
    EXPECT_EQ(table.value(u"StartRank"_s).toInt(), 3);
}

TEST_F(StintRowsTest, ADriverChangeSplitsTheStint)
{
    cross("SF", 95000, 1);
    cross("SF", 190000, 2);
    car().Driver = u"Tom Moy"_s;
    // The split falls on the last crossing: 190000 on lap 2 ends the old stint and starts the new
    // one, leaving no gap as a pit stop would.
    ApplyDriverChange(m_model, car(), writing());

    const std::vector<std::string> expected = {"1-2 0-190000 COMPLETED", "2-_ 190000-_ RUNNING"};
    EXPECT_EQ(rows(), expected);
    TableCursor table = m_db.openTable(u"Stints"_s);
    ASSERT_TRUE(table.last());
    EXPECT_EQ(table.value(u"DriverName"_s).toString(), u"Tom Moy"_s);
}

// A row finished this way gets the status COMPLETE, where an ordinary close writes COMPLETED. Its
// end also differs from memory: the stint there was closed at 300000, while the row takes 330000.
TEST_F(StintRowsTest, AStartFinishesARowLeftOpenAsComplete)
{
    cross("SF", 95000, 1);
    // Closed while the table was not written: its row still runs.
    CloseStint(m_model, car(), 300000, 3, -1.0, -1, -1, {});
    StartStint(m_model, car(), 330000, 3, -1.0, -1, writing());
    // The finished row takes the new stint's start as its end.
    const std::vector<std::string> expected = {"1-3 0-330000 COMPLETE", "3-_ 330000-_ RUNNING"};
    EXPECT_EQ(rows(), expected);
}

struct ReopenCase
{
    const char *trackStatus;
    std::vector<std::string> rows;
};

class DriverOnAClosedRow : public StintRowsTest, public testing::WithParamInterface<ReopenCase>
{
};

// The stint is open in memory but its row was completed: naming the driver
// reopens the row, unless the car is black-flagged.
TEST_P(DriverOnAClosedRow, ReopensTheRowUnlessBlackFlagged)
{
    cross("SF", 95000, 1);
    CloseStint(m_model, car(), 300000, 3, -1.0, -1, -1, writing());
    // An end time and end lap of 0 mark the stint as running again in memory, while its row keeps
    // the completed end.
    car().Stints[0].EndTime = 0;
    car().Stints[0].EndLap = 0;
    // Set after the close, so the flag affects only the call that names the driver.
    car().TrackStatus = QString::fromLatin1(GetParam().trackStatus);
    SetStintDriver(m_model, car(), u"Tom Moy"_s, -1, -1, -1, -1, -1.0, writing());
    EXPECT_EQ(rows(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(TrackStatus, DriverOnAClosedRow,
    testing::Values(
        ReopenCase {"G", {"1-_ 0-_ RUNNING"}}, ReopenCase {"K", {"1-3 0-300000 COMPLETED"}}));

TEST_F(StintRowsTest, ACarOffTrackOnlyMovesARowsEndForward)
{
    cross("SF", 95000, 1);
    CloseStint(m_model, car(), 300000, 5, -1.0, -1, -1, writing());
    // The first close happened while the car was "Active"; from here on a close may extend the
    // finished row but not shorten it. Of the ends 250000 and 400000 only the second replaces
    // 300000, and the lap moves along with the time.
    car().Status = u"In Pit"_s;
    CloseStint(m_model, car(), 250000, 4, -1.0, -1, -1, writing()); // earlier end: kept
    EXPECT_EQ(rows(), std::vector<std::string> {"1-5 0-300000 COMPLETED"});
    CloseStint(m_model, car(), 400000, 6, -1.0, -1, -1, writing());
    EXPECT_EQ(rows(), std::vector<std::string> {"1-6 0-400000 COMPLETED"});
}

TEST(StintRowWriter, LeavesTheStintsInMemoryBeforeTheDatabaseOpens)
{
    SessionDatabase db {u"vantrel"_s};
    StintRowWriter writer(db);
    EXPECT_FALSE(writer.isOpen());
    SessionModel m;
    TCompetitorInfo car;
    // Without an open database the call must neither throw nor skip the stint. The callback is
    // empty, so this path has to manage without it.
    StartStint(m, car, 1000, 1, -1.0, -1, {&writer, {}});
    EXPECT_EQ(car.Stints.length(), 1);
}

// With the decoder's database writes off (a replay with Disable DB) the stints follow in memory
// and no row is written.
TEST_F(StintRowsTest, NoRowsWhileDatabaseWritesAreOff)
{
    // The writer keeps the address of this flag and looks at it on every isOpen(), as the last
    // check shows by flipping it under the same writer. The flag has to outlive the writer.
    bool writesEnabled = false;
    StintRowWriter writer(m_db, &writesEnabled);
    EXPECT_FALSE(writer.isOpen());
    TCompetitorInfo car;
    StartStint(m_model, car, 1000, 1, -1.0, -1, {&writer, {}});
    EXPECT_EQ(car.Stints.length(), 1);
    EXPECT_TRUE(rows().empty());
    writesEnabled = true;
    EXPECT_TRUE(writer.isOpen());
}

TEST_F(StintRowsTest, WriteStintsTableRewritesEveryStintByItsStartLap)
{
    TStint closed;
    closed.StartLap = 1;
    closed.EndLap = 3;
    closed.StartTime = 0;
    closed.EndTime = 300000;
    closed.DriverName = u"Ada Brandt"_s;
    TStint open;
    open.StartLap = 3;
    open.StartTime = 330000;
    open.DriverName = u"Tom Moy"_s;
    // The first stint ends on the lap where the second starts, so only the start laps, 1 and 3,
    // tell the two rows apart.
    car().Stints = {closed, open};

    WriteStintsTable(m_model, m_db.connection(), false);
    // The second run must find the rows of the first by their start lap and not add them again.
    WriteStintsTable(m_model, m_db.connection(), false);
    const std::vector<std::string> expected = {"1-3 0-300000 COMPLETED", "3-_ 330000-_ RUNNING"};
    EXPECT_EQ(rows(), expected);

    car().Stints[1].DriverName = u"Lee Park"_s;
    WriteStintsTable(m_model, m_db.connection(), true);
    EXPECT_EQ(rows(), expected);
    TableCursor table = m_db.openTable(u"Stints"_s);
    ASSERT_TRUE(table.last());
    EXPECT_EQ(table.value(u"DriverName"_s).toString(), u"Lee Park"_s);

    // With no cars left, a run with true empties the table. From here car() has nothing to refer
    // to.
    m_model.LiveCompetitors = {};
    WriteStintsTable(m_model, m_db.connection(), true);
    EXPECT_TRUE(rows().empty());
}

} // namespace
} // namespace vantrel
