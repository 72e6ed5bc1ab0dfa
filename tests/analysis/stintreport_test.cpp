/*
 * Follows the stint report from the model to the grid. Cars are chosen by the options, their
 * stints become rows with times in seconds and as fractions of a day, the rows are written to a
 * work table and read back, and single values are turned into cells with text, alignment and
 * colour. Building the rows also completes times of day in the model's stints, so it is not a pure
 * read. The fixture's cars are found by their place in the live list, which makes the order of its
 * calls matter.
 */
#include "analysis/stints/stintreport.h"
#include "analysis/stints/stintreportcells.h"
#include "analysis/worktable/worktablerows.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A running stint is made with 0 as its end lap and end time. The start rank is fixed at 6, which
// the rows show as InRank.
TStint stint(int32_t startLap, int32_t endLap, int32_t startTime, int32_t endTime,
    int32_t endRank = 0, const QString &driver = u"A"_s)
{
    TStint s;
    s.StartLap = startLap;
    s.EndLap = endLap;
    s.StartTime = startTime;
    s.EndTime = endTime;
    s.EndRank = endRank;
    s.StartRank = 6;
    s.DriverName = driver;
    return s;
}

// A session that started at 10:00:00 (milliseconds), 900 s into it, with five cars: 7 (class A,
// a finished stint and a running one from lap 10, on lap 15 in fourth place), 3 (class B, two
// stints from lap 10 and one from lap 11), a safety car, an emergency car and a car without class.
class StintReportTest : public testing::Test
{
protected:
    StintReportTest()
    {
        QLocale::setDefault(QLocale::c());
        TSessionInfo &info = model.LiveSessionInfo;
        info.TimeUnit = 1;
        info.StartTime = 36000000;
        info.ElapsedSeconds = 900;
        // The safety car takes index 0, so car 7 is at index 1 and car 3 at index 4. The tests use
        // index 1 directly, so a car added before car 7 would break them.
        addCar(u"SC1"_s, u"A"_s);
        TCompetitorInfo &seven = addCar(u"7"_s, u"A"_s);
        seven.CurrentLap = 15;
        seven.Rank = 4;
        // 890.25 s after the start, which is 10:14:50.250 by the clock; the caution check below
        // expects this moment.
        seven.LastCrossingTOD = 36000000 + 890250;
        seven.Stints = {stint(0, 9, 0, 500000), stint(10, 0, 600000, 0)};
        addCar(u"E3"_s, u"A"_s);
        addCar(u"9"_s, QString());
        TCompetitorInfo &three = addCar(u"3"_s, u"B"_s);
        // The first two stints both begin on lap 10, so a report that keyed its rows by car and
        // start lap would lose one.
        three.Stints = {stint(10, 10, 600000, 650000, 2), stint(10, 20, 650000, 800000, 3, u"B"_s),
            stint(21, 0, 800000, 0, 0, u"C"_s)};
        three.Rank = 1;
        three.CurrentLap = 24;
    }

    TCompetitorInfo &addCar(const QString &number, const QString &className)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.ClassName = className;
        // Every car gets one blank stint, so a car missing from the report is left out by the
        // choice of cars and not for lack of stints. Cars 7 and 3 have theirs replaced.
        car.Stints = {stint(0, 0, 0, 0)};
        return model.LiveCompetitors[model.LiveCompetitors.append(car)];
    }

    SessionModel model;
};

TEST_F(StintReportTest, ChoosesTheCars)
{
    struct Case
    {
        const char *name;
        bool follow;
        bool all;
        QString teamCars;
        QString teamCar;
        QStringList cars;
    };
    // An empty entry in the follow list is dropped, but a number without a car, like 12, stays in
    // the list. The choice of all cars follows the live list and not the rank: 7 comes before 3
    // although 3 leads. It leaves out SC1, E3 and car 9, which has no class.
    const Case cases[] = {
        {"no team car", false, false, u"3,7"_s, QString(), {}},
        {"the team car alone", false, false, u"3,7"_s, u"3"_s, {u"3"_s}},
        {"empty follow list", true, false, QString(), u"3"_s, {}},
        {"follow list in order", true, false, u"3,,12,7"_s, u"3"_s, {u"3"_s, u"12"_s, u"7"_s}},
        {"all classified cars", false, true, QString(), QString(), {u"7"_s, u"3"_s}},
        {"all cars win over follow cars", true, true, u"9"_s, u"9"_s, {u"7"_s, u"3"_s}},
    };
    for (const Case &c : cases) {
        model.TeamCarInfo.Number = c.teamCar;
        EXPECT_EQ(StintReportCars(model, {c.follow, c.all, c.teamCars}), c.cars) << c.name;
    }
    // A listed number no car has gives no row and adds no car.
    const int64_t cars = model.LiveCompetitors.length();
    // The three rows are the stints of car 3.
    EXPECT_EQ(StintReportRows(model, {true, false, u"3,12"_s}).size(), 3u);
    EXPECT_EQ(model.LiveCompetitors.length(), cars);
    EXPECT_TRUE(StintReportRows(model, {true, false, QString()}).empty());
}

TEST_F(StintReportTest, RowsOfFinishedAndRunningStints)
{
    // The fast time counts only when a fast lap is set, so this huge value must come out as 0 in
    // the row.
    model.LiveCompetitors[1].Stints[0].FastTime = 2147483.647; // no timed lap (FastLap 0)
    model.LiveCompetitors[1].Stints[1].FastLap = 12;
    model.LiveCompetitors[1].Stints[1].FastTime = 88.5;
    // The rows keep the order of cars and stints: 0 and 1 are car 7, 2 to 4 are car 3.
    const std::vector<StintReportRow> rows = StintReportRows(model, {false, true, QString()});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].FLapTime, 0.0);
    EXPECT_EQ(rows[1].FL, 12);
    EXPECT_EQ(rows[1].FLapTime, 88.5);

    const StintReportRow &done = rows[0];
    EXPECT_EQ(done.Car, u"7"_s);
    // Both ends count in a finished stint: laps 0 to 9 are 10 laps.
    EXPECT_EQ(done.Laps, 10);
    EXPECT_EQ(done.OutRank, std::nullopt) << "no end rank and not the car's last stint";
    EXPECT_DOUBLE_EQ(done.Elapsed_OUT, 500.0);
    EXPECT_DOUBLE_EQ(done.Duration, 500.0);
    // Times of day are fractions of a day: the start at 36000000 ms of 86400000 is 10:00:00.
    EXPECT_DOUBLE_EQ(done.TOD_IN, 36000000.0 / 86400000.0);
    ASSERT_TRUE(done.TOD_OUT);
    EXPECT_DOUBLE_EQ(*done.TOD_OUT, 36500000.0 / 86400000.0);

    const StintReportRow &running = rows[1];
    EXPECT_EQ(running.Lap_IN, 10);
    // A running stint counts up to the current lap without it: 15 - 10 = 5.
    EXPECT_EQ(running.Laps, 5);
    // The end is the session's elapsed time: 900 s - 600 s = 300 s.
    EXPECT_DOUBLE_EQ(running.Duration, 300.0);
    // Without an end rank, the car's last stint takes its present rank.
    EXPECT_EQ(running.OutRank, 4);
    EXPECT_EQ(running.TOD_OUT, std::nullopt);
    EXPECT_EQ(running.InRank, 6);

    // Two stints of car 3 from lap 10 stay two rows; a completed 10-20 stint has 11 laps.
    EXPECT_EQ(rows[2].Lap_IN, 10);
    EXPECT_EQ(rows[3].Lap_IN, 10);
    EXPECT_EQ(rows[2].Laps, 1);
    EXPECT_EQ(rows[3].Laps, 11);
    // The stint's own end rank wins over the car's present rank, which is 1.
    EXPECT_EQ(rows[3].OutRank, 3);
    EXPECT_EQ(rows[3].Driver, u"B"_s);
    // The stint index counts from 0 within the car, not over the whole report.
    EXPECT_EQ(rows[3].StintIndex, 1);

    // Under caution the running stint ends, for now, at the car's last crossing.
    for (const QString &status : {u"C"_s, u"K"_s}) {
        // Both status codes must act the same way. The rows are built again in each round because
        // the status is read from the model.
        model.LiveSessionInfo.TrackStatus = status;
        const std::vector<StintReportRow> caution
            = StintReportRows(model, {false, true, QString()});
        ASSERT_TRUE(caution[1].TOD_OUT) << status.toStdString();
        EXPECT_DOUBLE_EQ(*caution[1].TOD_OUT, 36890250.0 / 86400000.0);
        EXPECT_EQ(caution[0].TOD_OUT, rows[0].TOD_OUT) << "an ended stint keeps its own";
    }
}

TEST_F(StintReportTest, RefreshCompletesTheStintsTimesOfDayInTheDatedForm)
{
    // A dated time is a day number plus a fraction of the day, here day 46000 at 10:00:00.
    model.LiveSessionInfo.StartDateTime = 46000.0 + 36000000.0 / 86400000.0;
    TCompetitorInfo &seven = model.LiveCompetitors[1];
    seven.Stints[0].EndTOD = 0.75; // given by the feed: kept
    // The result is ignored; the call is made for its effect on the model. With no car chosen, the
    // start time must still be 0.
    StintReportRows(model, {false, false, QString()}); // no car chosen: nothing completed
    EXPECT_EQ(seven.Stints[0].StartTOD, 0.0);

    StintReportRows(model, {true, false, u"7"_s});
    EXPECT_DOUBLE_EQ(seven.Stints[0].StartTOD, 46000.0 + 36000000.0 / 86400000.0);
    EXPECT_DOUBLE_EQ(seven.Stints[0].EndTOD, 0.75);
    // The stint began 600000 ms after the session: 36000000 + 600000 = 36600000, or 10:10:00 on
    // the same day.
    EXPECT_DOUBLE_EQ(seven.Stints[1].StartTOD, 46000.0 + 36600000.0 / 86400000.0);
    EXPECT_EQ(seven.Stints[1].EndTOD, 0.0) << "a running stint has no end yet";
}

TEST_F(StintReportTest, WorkTableHoldsEveryRowWithItsNulls)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"stintreport"_s);
    // An in-memory SQLite database lives as long as its connection, so nothing is left behind on
    // disk.
    db.setDatabaseName(u":memory:"_s);
    ASSERT_TRUE(db.open());
    {
        const QString table = StintReportTableName();
        // Only the ending of the name is fixed here, so the rest of it may vary.
        EXPECT_TRUE(table.endsWith(u"_DriveTimes"_s));
        WriteStintReportTable(db, table, StintReportRows(model, {false, true, QString()}));
        // A second write replaces the rows.
        WriteStintReportTable(db, table, StintReportRows(model, {false, true, QString()}));
        // Sorting by start lap gives 0, 10, 10, 10, 21, so only the first and last rows have a
        // sure place. The checks below use just those two. The count of 5 also proves that the
        // second write added nothing.
        const WorkTableRows read = ReadWorkTable(db, table, {u"Lap_IN"_s, QString()});
        EXPECT_EQ(read.fields, StintReportFields());
        ASSERT_EQ(read.rows.size(), 5u);
        // Columns are looked up by name, so the checks on values do not depend on the order of the
        // fields.
        const int laps = read.fieldIndex(u"Laps"_s);
        const int outRank = read.fieldIndex(u"OutRank"_s);
        const int window = read.fieldIndex(u"TimeInWindow"_s);
        EXPECT_TRUE(read.rows[0].at(outRank).isNull()); // car 7's first stint, lap 0
        EXPECT_EQ(read.rows[0].at(laps).toInt(), 10);
        EXPECT_EQ(read.rows[4].at(read.fieldIndex(u"Lap_IN"_s)).toInt(), 21);
        EXPECT_DOUBLE_EQ(read.rows[4].at(window).toDouble(), -1.0);
        // The definition read back from the database must match the declared one, so the field
        // types have to survive the round trip through SQLite.
        const TableDef def = readTableDef(db, table);
        EXPECT_EQ(def.fields, StintReportTableDef(table).fields);
    }
    db.close();
    // Qt wants no handle to a connection left when it is removed. The inner block has ended, and
    // this assignment drops the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"stintreport"_s);
}

TEST(StintReportCell, TextsByFieldKind)
{
    QLocale::setDefault(QLocale::c());
    struct Case
    {
        const char *name;
        StintFieldKind kind;
        QVariant value;
        bool showMinutes;
        QString text;
        CellAlign align;
    };
    // This value is null but still has the type double, unlike an empty QVariant, which has no
    // type.
    const QVariant nullFloat(QMetaType::fromType<double>());
    // Seconds round to the millisecond: 83.4567 gives 83.457, or 1:23.457 in minutes. 3723.5 s is
    // 1 h 2 min 3.5 s. For a dated time only the fraction counts, so 46000.75 is 18:00. A null
    // string gives one space, while other null values and zero times give an empty text.
    const Case cases[] = {
        {"average in minutes", StintFieldKind::Float, 83.4567, true, u"1:23.457"_s,
            CellAlign::Right},
        {"average in seconds", StintFieldKind::Float, 83.4567, false, u"83.457"_s,
            CellAlign::Right},
        {"duration", StintFieldKind::Float, 3723.5, true, u"1:02:03.500"_s, CellAlign::Right},
        {"zero float", StintFieldKind::Float, 0.0, true, QString(), CellAlign::Right},
        {"null float", StintFieldKind::Float, nullFloat, true, QString(), CellAlign::Right},
        {"integer", StintFieldKind::Integer, 12, true, u"12"_s, CellAlign::Centre},
        {"null integer", StintFieldKind::Integer, QVariant(QMetaType::fromType<int>()), true,
            QString(), CellAlign::Centre},
        {"null string", StintFieldKind::String, QVariant(QMetaType::fromType<QString>()), true,
            u" "_s, CellAlign::Centre},
        {"dateless time of day", StintFieldKind::DateTime, (43200.0 + 1.25) / 86400.0, true,
            u"12:00:01.250"_s, CellAlign::Centre},
        {"dated time of day", StintFieldKind::DateTime, 46000.75, true, u"18:00:00.000"_s,
            CellAlign::Centre},
        {"no time of day", StintFieldKind::DateTime, 0.0, true, QString(), CellAlign::Centre},
    };
    for (const Case &c : cases) {
        StintCellOptions options;
        options.ShowMinutes = c.showMinutes;
        const GridCell cell = StintReportCell(c.kind, c.value, 1, u"7"_s, true, options);
        EXPECT_EQ(cell.Text, c.text) << c.name;
        // The drawn text is kept apart from the cell's text, and both have to be set.
        EXPECT_EQ(cell.Style.DrawnText, c.text) << c.name;
        EXPECT_EQ(cell.Style.Align, c.align) << c.name;
    }
}

TEST(StintReportCell, ColoursOfRowsTeamCarsAndDriverLetters)
{
    StintCellOptions options;
    options.WindowColor = Colors::White;
    options.ShadedColor = Colors::Silver;
    options.TeamCarColor = 0x0080FF;
    options.HighlightColor = 0x00FF80;
    // The first number of the list is the team car and the later ones are follow cars, so the
    // order decides which colour a car gets.
    options.TeamCars = u"7,1"_s;
    // The options are captured by reference, so the lambda sees the values they hold at the time
    // of each call.
    const auto background = [&](const QString &car, bool found, int32_t record) {
        return StintReportCell(StintFieldKind::Integer, 3, record, car, found, options)
            .Style.Background;
    };
    EXPECT_EQ(background(u"5"_s, true, 1), Colors::White);
    // Odd records take the window colour and even ones the shaded colour, which gives the rows
    // their stripes.
    EXPECT_EQ(background(u"5"_s, true, 2), Colors::Silver);
    EXPECT_EQ(background(u"7"_s, true, 2), 0x0080FF) << "the team car";
    EXPECT_EQ(background(u"1"_s, true, 1), 0x00FF80) << "a follow car";
    EXPECT_EQ(background(u"11"_s, true, 1), Colors::White) << "11 is not 1";
    // The number is in the list, but the flag says no live car was found, so the row keeps its
    // plain colour.
    EXPECT_EQ(background(u"7"_s, false, 1), Colors::White) << "no live car of that number";

    // Record 2 would be shaded, so this also shows that the letter's colour goes over the stripe.
    const GridCell red = StintReportCell(StintFieldKind::String, u"R"_s, 2, u"5"_s, true, options);
    EXPECT_EQ(red.Style.Background, Colors::Red);
    EXPECT_EQ(red.Style.Font, Colors::White);
    EXPECT_EQ(red.Style.Align, CellAlign::Centre);
    const GridCell green
        = StintReportCell(StintFieldKind::String, u"G"_s, 1, u"5"_s, true, options);
    EXPECT_EQ(green.Style.Background, Colors::Lime);
    const GridCell name
        = StintReportCell(StintFieldKind::String, u"Rob"_s, 1, u"5"_s, true, options);
    EXPECT_EQ(name.Style.Background, Colors::White) << "only one letter colours the cell";

    // The dark style's black rows turn a black font white.
    options.WindowColor = Colors::Black;
    // Record 1 is used because odd rows take the window colour, now black; on an even row the
    // background would still be silver.
    const GridCell dark = StintReportCell(StintFieldKind::Integer, 3, 1, u"5"_s, true, options);
    EXPECT_EQ(dark.Style.Font, Colors::White);
}

TEST(StintReportCell, SectionAliasesTitleTheFieldsNamedLikeSections)
{
    SessionModel model;
    TSectionData section;
    section.Name = u"GL"_s;
    section.Alias = u"Green Laps"_s;
    model.TrackData.SectionList.append(section);
    // The result has one entry per field, in the same order, and stays empty where no section has
    // the field's name.
    EXPECT_EQ(StintSectionLabels(model, {u"Car"_s, u"GL"_s, u"YL"_s}),
        (QStringList {QString(), u"Green Laps"_s, QString()}));
}

TEST(StintReportCell, WidthsWhenTheTableIsMade)
{
    // A fixed 7 units per character replaces real font metrics, so the expected widths hold on any
    // machine.
    const auto width = [](const QString &text) { return int32_t(text.size()) * 7; };
    struct Case
    {
        QString field;
        int32_t width;
    };
    // The widths go by the kind of field and not by the length of its name: TOD_IN and Elapsed_OUT
    // have 6 and 11 characters and both get 101.
    const Case cases[] = {
        {u"Car"_s, 31},
        {u"Driver"_s, 143},
        {u"TOD_IN"_s, 101},
        {u"Elapsed_OUT"_s, 101},
        {u"Lap_OUT"_s, 49},
        {u"GL"_s, 49},
        {u"Average"_s, 73},
        {u"YLapTime"_s, 73},
        {u"Duration"_s, 94},
        {u"TimeInWindow"_s, 94},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StintColumnWidth(c.field, width), c.width) << c.field.toStdString();
}

} // namespace
} // namespace vantrel
