/*
 * Checks the fill of a time card that includes invalidated laps, whose rows come from SessionLog
 * and SectionLog instead of the laps held in the model. The tests put log rows into the session
 * database, call fill for a car number and compare the card's rows. The model still matters: it
 * supplies the team, the track's sections and their renames, and the unit setting. Log times are
 * in thousandths of a second, while the card shows seconds.
 */
#include "analysis/timecard/timecardfill.h"
#include "common/dbtools.h"
#include "store/tabledefinition.h"
#include "timecardfixture.h"

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel::testing_timecard {
namespace {

// Cards with Include Invalidated Laps read their laps from the session
// database's lap and section logs.
class TimeCardDatabaseFill : public TimeCardFixture
{
protected:
    // The base set-up runs first and the option is switched on after it, so every test body here
    // starts with a card that reads the logs.
    void SetUp() override
    {
        TimeCardFixture::SetUp();
        card.Options.IncludeInvalid = true;
    }

    // Lap n of a car as the lap log holds it: 60 s, ending at n x 60 s.
    QVariantMap lapRow(const QString &number, int n)
    {
        // The odd 600 in TOD makes the rounding to whole seconds visible: lap 1 gets 1060600,
        // which the card shows as 1061.
        return {{u"Number"_s, number}, {u"Laps"_s, n}, {u"LapTime"_s, 60000},
            {u"ElapsedTime"_s, n * 60000}, {u"TOD"_s, 1000000 + n * 60000 + 600}, {u"Rank"_s, 3},
            {u"Driver"_s, u"Ann Lee"_s}, {u"LapStatus"_s, u"T"_s}, {u"Status"_s, QString()},
            {u"TrackStatus"_s, u"G"_s}, {u"LastPitLap"_s, 0}, {u"MinGapOnStraights"_s, 1000},
            {u"TrackTemp"_s, 95.0}, {u"AmbTemp"_s, 77.0}, {u"Humidity"_s, 0.456},
            {u"Pressure"_s, 30.0}, {u"WindSpeed"_s, 10.0}, {u"WindChill"_s, 70.0},
            {u"TireType"_s, u"W"_s}};
    }

    // The Lap column is 1 in every row, whichever lap the passage belongs to. The fill has to
    // place a passage by its elapsed time: one at 90000 belongs to lap 2, which runs from 60000 to
    // 120000.
    void sectionRow(const QString &number, const QString &name, int elapsed, int time)
    {
        insertRow(u"SectionLog"_s,
            {{u"Number"_s, number}, {u"Section"_s, name}, {u"ElapsedTime"_s, elapsed},
                {u"SectionTime"_s, time}, {u"Lap"_s, 1}});
    }
};

// The quote in the number would end a string literal if it were pasted into SQL unescaped. The lap
// of car 8 is there to show that rows of other cars stay out.
TEST_F(TimeCardDatabaseFill, ReadsTheLogRowsOfACarNumberHoldingAQuote)
{
    const QString number = u"7'"_s;
    model.LiveCompetitors = {car(number, 0)};
    insertRow(u"SessionLog"_s, lapRow(number, 1));
    insertRow(u"SessionLog"_s, lapRow(number, 2));
    insertRow(u"SessionLog"_s, lapRow(u"8"_s, 1));
    sectionRow(number, u"S1"_s, 30000, 29000);
    sectionRow(number, u"S1"_s, 40000, 31000); // a second passage: the first one counts
    sectionRow(number, u"T1"_s, 50000, 3000);
    fill(number);
    fill(number); // rows are found again and rewritten, not added

    ASSERT_EQ(rows().size(), 2u);
    const QSqlRecord r = rows()[0];
    EXPECT_EQ(r.value(u"Car"_s).toString(), number);
    EXPECT_EQ(r.value(u"P"_s).toString(), u"3"_s);
    EXPECT_EQ(r.value(u"Lap"_s).toInt(), 1);
    EXPECT_EQ(r.value(u"Team"_s).toString(), u"Blue Team"_s);
    EXPECT_DOUBLE_EQ(r.value(u"TOD"_s).toDouble(), 1061.0); // whole seconds
    // With no pit stop logged (LastPitLap 0), lap 1 is the first lap since the pit.
    EXPECT_EQ(r.value(u"LSP"_s).toInt(), 1);
    EXPECT_EQ(r.value(u"Tire"_s).toString(), u"W"_s);
    EXPECT_DOUBLE_EQ(r.value(u"S1"_s).toDouble(), 29.0);
    EXPECT_DOUBLE_EQ(r.value(u"T1"_s).toDouble(), 3.0); // never a speed here
    // Both S1 passages end within lap 1, so lap 2 has no time for the section and its column stays
    // null, not 0.
    EXPECT_TRUE(rows()[1].isNull(u"S1"_s));
}

// The track editor renamed S1 to S01 in mid-session: the rows stored under the old name, and
// those the feed still sends under it, are the times of S01.
TEST_F(TimeCardDatabaseFill, ReadsRowsOfARenamedSectionUnderItsNewName)
{
    // The track knows only the new name, and the rename map leads from the old one to it. The row
    // logged as S1 ends at 30000, in lap 1, and the one logged as S01 at 90000, in lap 2, so both
    // must land in the same column.
    model.TrackData.SectionList[0].Name = u"S01"_s;
    model.SectionRenames.insert(u"S1"_s, u"S01"_s);
    model.LiveCompetitors = {car(u"7"_s, 0)};
    insertRow(u"SessionLog"_s, lapRow(u"7"_s, 1));
    insertRow(u"SessionLog"_s, lapRow(u"7"_s, 2));
    sectionRow(u"7"_s, u"S1"_s, 30000, 29000);
    sectionRow(u"7"_s, u"S01"_s, 90000, 28000);
    fill(u"7"_s);

    ASSERT_EQ(rows().size(), 2u);
    EXPECT_DOUBLE_EQ(rows()[0].value(u"S01"_s).toDouble(), 29.0);
    EXPECT_DOUBLE_EQ(rows()[1].value(u"S01"_s).toDouble(), 28.0);
}

// Laps logged for a number the model lacks still get a row, with team and engine empty because
// those come from the competitor. The fill must not add a competitor to the model to get there.
TEST_F(TimeCardDatabaseFill, UnknownNumberGetsItsRowsWithoutEnteringTheField)
{
    model.LiveCompetitors = {car(u"7"_s, 0)};
    insertRow(u"SessionLog"_s, lapRow(u"99"_s, 1));
    fill(u"99"_s);

    EXPECT_EQ(model.LiveCompetitors.length(), 1);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].value(u"Team"_s).toString(), QString());
    EXPECT_EQ(rows()[0].value(u"Engine"_s).toString(), QString());
    EXPECT_EQ(card.CarList, QStringList {u"99"_s});
}

struct StatusCase
{
    const char *status;
    const char *lapStatus;
    const char *shown;
};

// GoogleTest finds this overload by the argument's type and uses it to describe a case; without it
// the struct would be printed as raw bytes.
void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << '[' << c.status << "] " << c.lapStatus;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TimeCardDatabaseStatus : public TimeCardDatabaseFill,
                               public testing::WithParamInterface<StatusCase>
{
};

// A logged status of "invalidated", in upper or lower case, replaces the lap status with I. With
// an empty or different status the lap status is shown as logged.
TEST_P(TimeCardDatabaseStatus, InvalidatedLapsShowI)
{
    QVariantMap values = lapRow(u"7"_s, 1);
    values[u"Status"_s] = QString::fromLatin1(GetParam().status);
    values[u"LapStatus"_s] = QString::fromLatin1(GetParam().lapStatus);
    insertRow(u"SessionLog"_s, values);
    fill(u"7"_s);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].value(u"Status"_s).toString(), QString::fromLatin1(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Statuses, TimeCardDatabaseStatus,
    testing::Values(StatusCase {"invalidated", "T", "I"}, StatusCase {"INVALIDATED", "P", "I"},
        StatusCase {"", "P", "P"}, StatusCase {"Valid", "T", "T"}));

// The inputs are QVariant so that a case can leave a log column null, which is not the same as 0.
struct GapCase
{
    QVariant lapsBehindLeader;
    QVariant lapsBehindPrior;
    QVariant timeBehindLeader;
    QVariant timeBehindPrior;
    const char *diff;
    const char *gap;
};

void PrintTo(const GapCase &c, std::ostream *os)
{
    *os << c.diff << " / " << c.gap;
}

class TimeCardDatabaseGaps : public TimeCardDatabaseFill,
                             public testing::WithParamInterface<GapCase>
{
};

// A lap count above 0 wins over the time: 2 laps and 125000 give "2L". With 0 or null laps the
// time is shown, 5250 as "5.250", and a null time leaves the text empty. Diff and Gap are decided
// separately, so one row can show laps in one and seconds in the other.
TEST_P(TimeCardDatabaseGaps, DiffAndGapInLapsOrSeconds)
{
    const GapCase &c = GetParam();
    QVariantMap values = lapRow(u"7"_s, 1);
    values[u"LapsBLeader"_s] = c.lapsBehindLeader;
    values[u"LapsBPrec"_s] = c.lapsBehindPrior;
    values[u"TimeBLeader"_s] = c.timeBehindLeader;
    values[u"TimeBPrec"_s] = c.timeBehindPrior;
    insertRow(u"SessionLog"_s, values);
    fill(u"7"_s);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].value(u"Diff"_s).toString(), QString::fromLatin1(c.diff));
    EXPECT_EQ(rows()[0].value(u"Gap"_s).toString(), QString::fromLatin1(c.gap));
}

INSTANTIATE_TEST_SUITE_P(Gaps, TimeCardDatabaseGaps,
    testing::Values(GapCase {2, 1, 125000, 700, "2L", "1L"},
        GapCase {2, 0, 125000, 700, "2L", "0.700"}, GapCase {0, 0, 5250, 700, "5.250", "0.700"},
        GapCase {QVariant(), QVariant(), 5250, QVariant(), "5.250", ""},
        GapCase {QVariant(), QVariant(), QVariant(), QVariant(), "", ""}));

// The same lap is given once in the model and once in the log, and the two cards must agree. The
// second card has its own tag, which is part of the table name, so the two fills do not share a
// table.
TEST_F(TimeCardDatabaseFill, MetricUnitsMatchTheModelFill)
{
    model.LiveSessionInfo.Metric = true;
    TCompetitorInfo c = car(u"7"_s, 1);
    TLapTimes &l = c.LapList[1];
    l.TrackTemp = 95.0;
    l.AmbTemp = 77.0;
    l.Humidity = 0.456;
    l.Pressure = 30.0;
    l.WindSpeed = 10.0;
    model.LiveCompetitors = {c};
    insertRow(u"SessionLog"_s, lapRow(u"7"_s, 1));

    TimeCardData fromModel;
    fromModel.Tag = 2;
    RefreshTimeCard(fromModel, model, db(), u"7"_s);
    fill(u"7"_s);

    const QSqlRecord m = rows(fromModel).at(0);
    const QSqlRecord d = rows().at(0);
    for (const QString &column :
        {u"Speed"_s, u"Pressure"_s, u"Track"_s, u"Ambient"_s, u"Humidity"_s, u"WindSpeed"_s}) {
        EXPECT_DOUBLE_EQ(d.value(column).toDouble(), m.value(column).toDouble())
            << column.toStdString();
    }
    // Agreement alone would also hold if neither fill converted anything, so two values are pinned
    // as well: 120 miles per hour and 30 inches of mercury in their metric units.
    EXPECT_DOUBLE_EQ(d.value(u"Speed"_s).toDouble(), 120.0 * 1.609344);
    EXPECT_DOUBLE_EQ(d.value(u"Pressure"_s).toDouble(), 30.0 * 3.386389);
}

// With SSections at 1 the section columns stay null even though the log holds a matching passage.
TEST_F(TimeCardDatabaseFill, OneSectionTrackLeavesSectionColumnsEmpty)
{
    model.TrackData.SSections = 1;
    insertRow(u"SessionLog"_s, lapRow(u"7"_s, 1));
    sectionRow(u"7"_s, u"S1"_s, 30000, 29000);
    fill(u"7"_s);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_TRUE(rows()[0].isNull(u"S1"_s));
}

// A failed read must reach the caller as an exception and still clear IsFilling, while the car
// list keeps the requested number. The second fill, with the option off, takes the two laps from
// the model and so succeeds without the deleted log.
TEST_F(TimeCardDatabaseFill, ErrorReachesTheCallerWithTheCardLeftUsable)
{
    model.LiveCompetitors = {car(u"7"_s, 2)};
    deleteTable(db(), u"SessionLog"_s);
    EXPECT_THROW(fill(u"7"_s), DatabaseError);
    EXPECT_FALSE(card.IsFilling);
    EXPECT_EQ(card.CarList, QStringList {u"7"_s});

    card.Options.IncludeInvalid = false;
    fill(u"7"_s);
    EXPECT_EQ(rows().size(), 2u);
}

} // namespace
} // namespace vantrel::testing_timecard
