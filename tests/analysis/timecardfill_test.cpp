/*
 * Checks how a fill turns the laps held in the model into rows of a card's own temporary table. A
 * fill reads the car list from a text, creates the table if it is not there, adds rows for laps it
 * does not have yet and updates the caption and flags of the card. The card and the model live
 * through a whole test, so a second fill continues from what the first one left. That is how the
 * tests for refills, pit counts, tow laps and database switches work.
 */
#include "analysis/timecard/timecardfill.h"
#include "analysis/timecard/timecardworktable.h"
#include "store/tabledefinition.h"
#include "timecardfixture.h"

#include <QCoreApplication>
#include <QLocale>

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel::testing_timecard {
namespace {

// Keeps the order of the definition, so comparing the result checks the column order as well as
// the names.
QStringList columnNames(const TableDef &def)
{
    QStringList names;
    for (const FieldDef &field : def.fields)
        names.append(field.name);
    return names;
}

QStringList indexNames(const TableDef &def)
{
    QStringList names;
    for (const IndexDef &index : def.indexes)
        names.append(index.name);
    return names;
}

using TimeCardFill = TimeCardFixture;

// A negative tag makes the fill return with the card untouched: no table name is stored, no car is
// listed and no table exists under the name the tag would give.
TEST_F(TimeCardFill, NegativeTagNeitherFillsNorCreatesATable)
{
    model.LiveCompetitors = {car(u"7"_s, 2)};
    card.Tag = -1;
    fill(u"7"_s);
    EXPECT_TRUE(card.WorkTable.isEmpty());
    EXPECT_TRUE(card.CarList.isEmpty());
    EXPECT_FALSE(tableExists(db(), TimeCardTableBaseName(QCoreApplication::applicationPid(), -1)));
}

TEST_F(TimeCardFill, NameInUseTakesTheFirstFreeSuffix)
{
    const QString base = TimeCardTableBaseName(QCoreApplication::applicationPid(), 1);
    // The process id and the card's tag are both part of the name, which keeps apart cards of one
    // process and cards of several processes.
    EXPECT_EQ(base, u"TimeCard_%1_1"_s.arg(QCoreApplication::applicationPid()));
    // A file table of the card's name, as a custom query might have left one.
    TableDef taken;
    taken.name = base;
    taken.fields = {{u"X"_s, FieldType::Integer, 0}};
    createTable(db(), taken);
    model.LiveCompetitors = {car(u"7"_s, 1)};

    const TimeCardFillResult result = fill(u"7"_s);

    EXPECT_TRUE(result.tableCreated);
    // The occupied name is left alone, and the first suffix tried is _0.
    EXPECT_EQ(card.WorkTable, base + u"_0"_s);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(TimeCardFill, TableIsTemporaryWithOneColumnPerTimedSectionName)
{
    // Of these six sections only the first gets a column. SQLite compares column names without
    // regard to case, so s1 would collide with S1 and LAP with the fixed column Lap; TOD is a
    // fixed column too. S0, with 0.0 as its second value, and the section without a name are left
    // out as well.
    model.TrackData.SectionList = {section(u"S1"_s, 0.5, u"S"_s), section(u"s1"_s, 0.4, u"S"_s),
        section(u"LAP"_s, 2.0, u"S"_s), section(u"S0"_s, 0.0, u"S"_s), section({}, 0.3, u"S"_s),
        section(u"TOD"_s, 0.2, u"S"_s)};
    fill(u"7"_s);

    const TableDef def = readTableDef(db(), card.WorkTable);
    EXPECT_TRUE(def.temporary);
    EXPECT_EQ(columnNames(def),
        (QStringList {u"P"_s, u"Car"_s, u"Driver"_s, u"Lap"_s, u"LapTime"_s, u"Diff"_s, u"Gap"_s,
            u"Status"_s, u"Speed"_s, u"LSP"_s, u"Team"_s, u"Engine"_s, u"Flag"_s, u"S1"_s,
            u"ElapsedTime"_s, u"GapOnTrack"_s, u"LeaderLap"_s, u"TOD"_s, u"MinimumGap"_s,
            u"MinGapOnStraight"_s, u"Tire"_s, u"OT_Remain"_s, u"OT_Used"_s, u"Track"_s,
            u"Ambient"_s, u"Humidity"_s, u"Pressure"_s, u"WindSpeed"_s, u"WindDirection"_s,
            u"WindChill"_s}));
    // The section column S1 gets an index of its own, after those of the fixed columns.
    EXPECT_EQ(indexNames(def),
        (QStringList {u"Car"_s, u"Lap"_s, u"LapTime"_s, u"ElapsedTime"_s, u"TOD"_s, u"S1"_s}));
    // Never in the session file: a second connection does not see it.
    EXPECT_TRUE(tableExists(db(), card.WorkTable));
    // A temporary table is visible only to the connection that made it, so a second connection to
    // the same file shows whether the table was written to the file.
    QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"timecard-other"_s);
    other.setDatabaseName(m_database.fileName());
    ASSERT_TRUE(other.open());
    EXPECT_FALSE(tableExists(other, card.WorkTable));
    other.close();
    // The handle has to let go of the connection before removeDatabase, or Qt warns that the
    // connection is still in use.
    other = {};
    QSqlDatabase::removeDatabase(u"timecard-other"_s);
}

struct CarListCase
{
    const char *text;
    QStringList cars;
};

void PrintTo(const CarListCase &c, std::ostream *os)
{
    *os << '[' << c.text << ']';
}

class TimeCardCarList : public TimeCardFixture, public testing::WithParamInterface<CarListCase>
{
};

// Car 9 is in the model but not in the text, so it must not appear. Each opened car adds its
// number with a blank on both sides to the caption, which explains the double blanks, and a number
// given twice adds nothing the second time.
TEST_P(TimeCardCarList, SplitsAtCommasAndBlanks)
{
    model.LiveCompetitors = {car(u"12"_s, 1), car(u"15"_s, 1), car(u"9"_s, 1)};
    card.Caption = u"Time Card for: "_s;
    fill(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(card.CarList, GetParam().cars);
    EXPECT_EQ(shownCars(), GetParam().cars);
    EXPECT_EQ(card.Caption, u"Time Card for:  12  15 "_s);
}

// A comma followed by blanks counts as one separator, and a trailing comma or a leading blank adds
// no empty car.
INSTANTIATE_TEST_SUITE_P(Texts, TimeCardCarList,
    testing::Values(CarListCase {"12 15", {u"12"_s, u"15"_s}},
        CarListCase {"12,15,", {u"12"_s, u"15"_s}}, CarListCase {"12,  15", {u"12"_s, u"15"_s}},
        CarListCase {" 12 15 12", {u"12"_s, u"15"_s}}));

// An empty field ends the list: the cars after it are not opened.
TEST_F(TimeCardFill, EmptyFieldEndsTheCarList)
{
    model.LiveCompetitors = {car(u"12"_s, 1), car(u"15"_s, 1)};
    fill(u"12,,15"_s);
    EXPECT_EQ(card.CarList, QStringList {u"12"_s});
    EXPECT_EQ(shownCars(), QStringList {u"12"_s});
}

TEST_F(TimeCardFill, RefillAddsOnlyNewLaps)
{
    model.LiveCompetitors = {car(u"7"_s, 3)};
    fill(u"7"_s);
    fill(u"7"_s);
    EXPECT_EQ(rows().size(), 3u);

    // The list also holds the placeholder lap 0, so the appended lap 4 lands at index 4.
    model.LiveCompetitors[0].LapList.append(lap(4));
    const TimeCardFillResult again = fill(u"7"_s);
    EXPECT_FALSE(again.tableCreated);
    ASSERT_EQ(rows().size(), 4u);
    EXPECT_EQ(rows().back().value(u"Lap"_s).toInt(), 4);
}

// The pit lap still counts as the fifth lap of its run, and the count restarts with the lap after
// it. Laps 6 and 7 arrive in a later fill and must give 6 - 5 = 1 and 7 - 5 = 2, so that fill has
// to take the earlier pit lap into account.
TEST_F(TimeCardFill, LapsSincePitCountFromTheLastPitLapAlsoAcrossFills)
{
    TCompetitorInfo c = car(u"7"_s, 5);
    c.LapList[5].LapStatus = u"P"_s;
    model.LiveCompetitors = {c};
    fill(u"7"_s);
    model.LiveCompetitors[0].LapList.append(lap(6));
    model.LiveCompetitors[0].LapList.append(lap(7));
    fill(u"7"_s);

    QList<int> lsp;
    for (const QSqlRecord &r : rows())
        lsp.append(r.value(u"LSP"_s).toInt());
    EXPECT_EQ(lsp, (QList<int> {1, 2, 3, 4, 5, 1, 2}));
}

// A lap with no elapsed time gets its time of day less the session start, here 50000, shown as 50
// seconds. The fill also writes that value back into the model's lap, so it changes its input.
TEST_F(TimeCardFill, LapWithoutElapsedTimeIsPlacedByItsTimeOfDay)
{
    TCompetitorInfo c = car(u"7"_s, 1);
    c.LapList[1].ElapsedTime = 0;
    c.LapList[1].TOD = model.LiveSessionInfo.StartTime + 50000;
    model.LiveCompetitors = {c};
    fill(u"7"_s);

    ASSERT_EQ(rows().size(), 1u);
    EXPECT_DOUBLE_EQ(rows()[0].value(u"ElapsedTime"_s).toDouble(), 50.0);
    EXPECT_EQ(model.LiveCompetitors[0].LapList[1].ElapsedTime, 50000);
}

// Covers the values that are converted or derived for display. OT_Used is the previous lap's count
// less this lap's, 10 - 8 = 2, and humidity goes from a fraction to a rounded percentage, 0.456 to
// 46.
TEST_F(TimeCardFill, ModelRowShowsTheLapInDisplayUnits)
{
    TCompetitorInfo c = car(u"7"_s, 2);
    TLapTimes &second = c.LapList[2];
    second.Driver = u"Bo Day"_s;
    second.Diff = u"1.234"_s;
    second.PushToPass = 8;
    c.LapList[1].PushToPass = 10;
    second.TireType = u"W"_s;
    second.TrackTemp = 95;
    second.Humidity = 0.456;
    second.Pressure = 30.0;
    second.WindSpeed = 10;
    model.LiveCompetitors = {c};
    fill(u"7"_s);

    const std::optional<QSqlRecord> first = row(u"7"_s, 1);
    const std::optional<QSqlRecord> r = row(u"7"_s, 2);
    ASSERT_TRUE(first && r);
    EXPECT_EQ(first->value(u"Driver"_s).toString(), u"Ann Lee"_s);
    EXPECT_EQ(r->value(u"Driver"_s).toString(), u"Bo Day"_s);
    EXPECT_EQ(r->value(u"P"_s).toString(), u"2"_s);
    EXPECT_EQ(r->value(u"Team"_s).toString(), u"Blue Team"_s);
    EXPECT_EQ(r->value(u"Engine"_s).toString(), u"V8"_s);
    EXPECT_EQ(r->value(u"Diff"_s).toString(), u"1.234"_s);
    EXPECT_DOUBLE_EQ(r->value(u"LapTime"_s).toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(r->value(u"Speed"_s).toDouble(), 120.0);
    EXPECT_EQ(r->value(u"OT_Used"_s).toInt(), 2);
    EXPECT_EQ(first->value(u"OT_Used"_s).toInt(), -10); // the placeholder lap 0 counts none
    EXPECT_EQ(r->value(u"Track"_s).toInt(), 95);
    EXPECT_EQ(r->value(u"Humidity"_s).toInt(), 46);
    EXPECT_TRUE(card.HasAltTires);
    EXPECT_TRUE(card.HasPushToPass);

    model.LiveSessionInfo.Metric = true;
    // A fresh card with another tag gets its own table, so its rows are all written in metric
    // units. The track temperature of 95 becomes (95 - 32) x 5 / 9 = 35.
    TimeCardData metric;
    metric.Tag = 2;
    RefreshTimeCard(metric, model, db(), u"7"_s);
    const QSqlRecord m = rows(metric).back();
    EXPECT_DOUBLE_EQ(m.value(u"Speed"_s).toDouble(), 120.0 * 1.609344);
    EXPECT_EQ(m.value(u"Track"_s).toInt(), 35);
    EXPECT_DOUBLE_EQ(m.value(u"Pressure"_s).toDouble(), 30.0 * 3.386389);
    EXPECT_DOUBLE_EQ(m.value(u"WindSpeed"_s).toDouble(), 16.09344);
}

// A nullopt result stands for a null column, which a shown value of 0 would not be.
struct SectionCase
{
    int32_t s1Time;
    bool showSpeed;
    bool timed; // SSections above 1
    std::optional<double> s1;
    std::optional<double> t1; // the trap always shows a speed
};

void PrintTo(const SectionCase &c, std::ostream *os)
{
    *os << c.s1Time << (c.showSpeed ? " as speed" : "") << (c.timed ? "" : " untimed");
}

class TimeCardSections : public TimeCardFixture, public testing::WithParamInterface<SectionCase>
{
};

TEST_P(TimeCardSections, ShowsTimesSpeedsOrNothing)
{
    const SectionCase &c = GetParam();
    TCompetitorInfo entry = car(u"7"_s, 1);
    entry.LapList[1].SectionTimes[0].SectionTime = c.s1Time;
    model.LiveCompetitors = {entry};
    model.TrackData.SSections = c.timed ? 2 : 1;
    card.Options.ShowSpeed = c.showSpeed;
    fill(u"7"_s);

    const std::optional<QSqlRecord> r = row(u"7"_s, 1);
    ASSERT_TRUE(r);
    const auto value = [&](const QString &name) -> std::optional<double> {
        if (r->isNull(name))
            return std::nullopt;
        return r->value(name).toDouble();
    };
    EXPECT_EQ(value(u"S1"_s), c.s1);
    EXPECT_EQ(value(u"T1"_s), c.t1);
}

// As a speed, 30 seconds for S1 gives 60 per hour, which is a distance of 0.5. 3599998 is the
// longest time still shown; 3599999 and 0 both leave the column null. An untimed track blanks the
// trap as well, although the trap does not depend on ShowSpeed.
INSTANTIATE_TEST_SUITE_P(Cases, TimeCardSections,
    testing::Values(SectionCase {30000, false, true, 30.0, 120.0},
        SectionCase {30000, true, true, 60.0, 120.0},
        SectionCase {3599998, false, true, 3599.998, 120.0},
        SectionCase {3599999, false, true, std::nullopt, 120.0}, // an hour, less the last unit
        SectionCase {0, false, true, std::nullopt, 120.0},
        SectionCase {30000, false, false, std::nullopt, std::nullopt}));

// An empty text asks for all cars and sets ShowAll. Only a capital P in first place excludes a
// number, so 1P and p2 stay while P1 goes, and the entry without a number is skipped too. The
// caption shows 65.5 elapsed seconds as 1:05.500.
TEST_F(TimeCardFill, AllCarsSkipsNumbersStartingWithCapitalP)
{
    model.LiveCompetitors = {car(u"P1"_s, 1), car(u"1P"_s, 1), car(u"p2"_s, 1), car({}, 1)};
    model.LiveSessionInfo.EventName = u"Spring Cup"_s;
    model.LiveSessionInfo.Title2 = u"Round 2"_s;
    model.LiveSessionInfo.SessionCode = u"R1"_s;
    model.LiveSessionInfo.ElapsedSeconds = 65.5;
    fill({});

    EXPECT_TRUE(card.Options.ShowAll);
    EXPECT_EQ(card.CarList, (QStringList {u"1P"_s, u"p2"_s}));
    EXPECT_EQ(shownCars(), (QStringList {u"1P"_s, u"p2"_s}));
    EXPECT_EQ(card.Caption, u"Time Card for all cars [Spring Cup-Round 2 R1 at 1:05.500]"_s);
    EXPECT_FALSE(card.IsFilling);
}

// A locale by name: "C" writes a decimal point, "de_DE" a decimal comma.
class TimeCardTowFilter : public TimeCardFixture, public testing::WithParamInterface<const char *>
{
protected:
    // The default locale belongs to the whole process, so it is put back here; otherwise later
    // tests would run with a decimal comma.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// The threshold itself is not enough: with 500, the gaps 400 and 500 are hidden and only lap 3
// with 501 remains. The filter value is 500 / 1000 = 0.5 and must mean the same under both
// locales, since SQL would read "0,5" as two values.
TEST_P(TimeCardTowFilter, KeepsOnlyLapsWithAGapAboveTheThreshold)
{
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
    TCompetitorInfo c = car(u"7"_s, 3);
    c.LapList[1].MinGapOnStraights = 400;
    c.LapList[2].MinGapOnStraights = 500;
    c.LapList[3].MinGapOnStraights = 501;
    model.LiveCompetitors = {c};
    model.OverallScoreboard.append({0, 0});
    model.TowThreshold = 500;
    card.Options.ExcludeTowLaps = true;
    card.Options.IncludeSessionSummary = true;
    fill(u"7"_s);

    ASSERT_TRUE(card.TowFilterSeconds);
    EXPECT_DOUBLE_EQ(*card.TowFilterSeconds, 0.5);
    // The session summary is switched on, yet its rows stay hidden while the filter is set.
    EXPECT_EQ(shownCars(), (QStringList {u"7"_s}));
    EXPECT_EQ(rows()[0].value(u"Lap"_s).toInt(), 3);

    card.Options.ExcludeTowLaps = false;
    fill(u"7"_s);
    EXPECT_FALSE(card.TowFilterSeconds);
    EXPECT_EQ(rows().size(), 3u + 6u); // the summary rows show again
}

INSTANTIATE_TEST_SUITE_P(Locales, TimeCardTowFilter, testing::Values("C", "de_DE"));

// The card still holds its table name after the switch although the table is gone, so a fill must
// check the database and not trust the name. It then creates the table again under the same name
// and writes both laps anew from the model.
TEST_F(TimeCardFill, CardRecreatesItsTableAfterADatabaseSwitch)
{
    model.LiveCompetitors = {car(u"7"_s, 2)};
    EXPECT_TRUE(fill(u"7"_s).tableCreated);
    const QString name = card.WorkTable;

    // New Database, Restore Session and the track update reopen the main
    // connection, which drops its temporary tables.
    OpenSessionDatabase(m_database, u"Other.db"_s, true);
    EXPECT_FALSE(tableExists(db(), name));

    EXPECT_TRUE(fill(u"7"_s).tableCreated);
    EXPECT_EQ(card.WorkTable, name);
    EXPECT_EQ(rows().size(), 2u);
}

} // namespace
} // namespace vantrel::testing_timecard
