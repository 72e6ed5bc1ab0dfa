/*
 * Checks how time card values turn into text, field types, titles and painted cells. The float
 * cases feed one value and a set of options to the formatter and compare the string. The cell
 * tests build small rows with lapRows and lapRow, add car looks and the options from cellOptions,
 * format the whole table and read single cells back. The colours there overlap, so the
 * expectations pin the order in which shade, car colour, best lap and letter colours are laid over
 * each other.
 */
#include "analysis/timecard/timecardformat.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr TColor DarkRed = rgbToColor(139, 0, 0);

struct FloatCase
{
    const char *field;
    double value;
    bool showMinutes;
    bool showSpeed;
    bool metric;
    bool mpg;
    const char *text;
};

class FloatText : public testing::TestWithParam<FloatCase>
{
};

// Decimals and the 2.0 mile track length are the same for each case; the track length matters only
// where fuel per lap becomes a distance figure.
TEST_P(FloatText, ByFieldAndOptions)
{
    const FloatCase &c = GetParam();
    TimeCardCellOptions options;
    options.ShowMinutes = c.showMinutes;
    options.ShowSpeed = c.showSpeed;
    options.Metric = c.metric;
    options.Mpg = c.mpg;
    options.Decimals = 3;
    options.TrackLength = 2.0;
    EXPECT_EQ(TimeCardFloatText(QString::fromLatin1(c.field), c.value, options),
        QString::fromLatin1(c.text))
        << c.field << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Values, FloatText,
    testing::Values(FloatCase {"LapTime", 83.4567, false, false, false, false, "83.457"},
        FloatCase {"LapTime", 83.4567, true, false, false, false, "1:23.457"},
        FloatCase {"LapTime", 83.4567, true, true, false, false, "83.457"},
        FloatCase {"LapTime", 0.0, true, false, false, false, ""},
        FloatCase {"LapTime", 0.0, false, false, false, false, ""},
        FloatCase {"ElapsedTime", 3725.5, false, false, false, false, "1:02:05.500"},
        FloatCase {"TOD", 45000.0, false, true, false, false, "12:30:00.000"},
        FloatCase {"GapOnTrack", 1.5, true, false, false, false, "1.500"},
        FloatCase {"Speed", 120.5, true, false, false, false, "120.500"},
        FloatCase {"SP1", 95.25, true, false, false, false, "95.250"},
        FloatCase {"T1", 150.25, true, false, false, false, "150.250"},
        // The weather numbers keep their own formats with minutes on.
        FloatCase {"WindChill", 75.0, true, false, false, false, "75.000"},
        FloatCase {"Pressure", 29.921, true, false, false, false, "29.92"},
        FloatCase {"WindSpeed", 12.6, true, false, false, false, "13"},
        FloatCase {"FuelUsed", 2.5, true, false, false, false, "2.500"},
        FloatCase {"FuelUsed", 2.5, true, false, true, false, "9.464"},
        FloatCase {"LapFuelUsed", 0.5, true, false, false, true, "4.000"},
        FloatCase {"LapFuelUsed", 0.5, true, false, true, true, "58.804"},
        FloatCase {"LapFuelUsed", 0.5, true, false, false, false, "0.500"}));

// Fields as the work table has them: P, Car, Lap, LapTime, Status, Tire, Flag.
TimeCardShownRows lapRows(const std::vector<QVariantList> &rows, bool withLap = true)
{
    // The field list and the cells must lose the Lap column together, or later cells would stand
    // under the wrong field. The loop below takes each row by value, so the removal leaves the
    // caller's data alone.
    TimeCardShownRows shown;
    for (const char16_t *name : {u"P", u"Car", u"Lap", u"LapTime", u"Status", u"Tire", u"Flag"}) {
        const QString field = QString::fromUtf16(name);
        if (field == u"Lap"_s && !withLap)
            continue;
        shown.Fields.push_back({field, TimeCardFieldTypeOf(field, {}), field});
    }
    for (QVariantList row : rows) {
        if (!withLap)
            row.removeAt(2);
        shown.Rows.push_back(row);
    }
    return shown;
}

// The lap time is fixed at 83.4567, and the defaults make a lap whose status, tyre and flag add no
// background of their own.
QVariantList lapRow(const char *car, int lap, const char *status = "T", const char *tire = "",
    const char *flag = "G")
{
    return {u"1"_s, QString::fromLatin1(car), lap, 83.4567, QString::fromLatin1(status),
        QString::fromLatin1(tire), QString::fromLatin1(flag)};
}

TimeCardCellOptions cellOptions()
{
    // Card, shade, team, highlight and alternate tyre colours all differ, so a cell's background
    // tells which rule painted it. The default car colour equals the green in the car looks of
    // these tests, so those cars count as having no colour of their own.
    TimeCardCellOptions o;
    o.CardColor = Colors::White;
    o.ShadedColor = Colors::Silver;
    o.TeamColor = rgbToColor(255, 165, 0);
    o.HighlightColor = rgbToColor(0, 0, 200);
    o.AlternateTireColor = Colors::Red;
    o.DefaultCarColor = Colors::Green;
    o.ShowMinutes = false;
    return o;
}

// The order must match the field list in lapRows. When Lap is left out, the columns from LapTime
// on move down by one and these names no longer fit the cells.
enum Column { P, Car, Lap, LapTime, Status, Tire, Flag };

TEST(TimeCardCells, BandsBestLapAndLetters)
{
    // The 5 is the car's best lap, so the second and third rows qualify and lap 4 does not.
    const TimeCardCarLooks cars {{u"12"_s, {u"12"_s, 5, Colors::Green, 0}}};
    const TimeCardShownRows rows = lapRows({lapRow("12", 4, "P", "P", "Y"), lapRow("12", 5),
        lapRow("12 ", 5, "T", "W", "R"), lapRow("99", 6, "T", "", "K")});
    const CellTable cells = FormatTimeCardCells(rows, cars, cellOptions(), Colors::Silver);
    ASSERT_EQ(cells.rowCount(), 4);

    EXPECT_EQ(cells.title(LapTime).Text, u"LapTime"_s);
    EXPECT_EQ(cells.title(LapTime).Style.Background, Colors::Silver);

    // Record 1: the card colour; a "P" status is dark red, a "P" tyre white on black.
    EXPECT_EQ(cells.at(0, P).Style.Background, Colors::White);
    EXPECT_EQ(cells.at(0, Status).Style.Font, DarkRed);
    EXPECT_EQ(cells.at(0, Status).Style.Align, CellAlign::Centre);
    EXPECT_EQ(cells.at(0, Tire).Style.Background, Colors::Black);
    EXPECT_EQ(cells.at(0, Tire).Style.Font, Colors::White);
    EXPECT_EQ(cells.at(0, Flag).Style.Background, Colors::Yellow);
    EXPECT_EQ(cells.at(0, LapTime).Text, u"83.457"_s);
    EXPECT_EQ(cells.at(0, LapTime).Style.Align, CellAlign::Right);
    EXPECT_EQ(cells.at(0, Lap).Text, u"4"_s);
    EXPECT_EQ(cells.at(0, Lap).Style.Align, CellAlign::Centre);

    // Record 2, a shaded one, is the car's best lap: lime over the shade.
    EXPECT_EQ(cells.at(1, P).Style.Background, Colors::Lime);
    // The "G" flag paints nothing, so the lime of the best lap shows through here, unlike the "R"
    // in the next record.
    EXPECT_EQ(cells.at(1, Flag).Style.Background, Colors::Lime);

    // Record 3: the car found by its trimmed number; the letters paint over the best lap.
    EXPECT_EQ(cells.at(2, LapTime).Style.Background, Colors::Lime);
    EXPECT_EQ(cells.at(2, Tire).Style.Background, Colors::Aqua);
    EXPECT_EQ(cells.at(2, Tire).Style.Font, Colors::Black);
    EXPECT_EQ(cells.at(2, Flag).Style.Background, Colors::Red);
    EXPECT_EQ(cells.at(2, Flag).Style.Font, Colors::White);

    // Record 4: a car the field lacks, on the shade; "K" is white on black.
    EXPECT_EQ(cells.at(3, P).Style.Background, Colors::Silver);
    EXPECT_EQ(cells.at(3, Flag).Style.Background, Colors::Black);
    EXPECT_EQ(cells.at(3, Flag).Style.Font, Colors::White);
    EXPECT_EQ(cells.at(3, Tire).Text, u""_s) << "an empty tyre text keeps the row's colours";
    EXPECT_EQ(cells.at(3, Tire).Style.Background, Colors::Silver);
}

TEST(TimeCardCells, TeamColoursOnlyWithTwoCars)
{
    // Best lap 0 matches no row, which keeps lime out of this test and leaves only shade and team
    // colours.
    const TimeCardCarLooks cars {{u"12"_s, {u"12"_s, 0, Colors::Green, 0}},
        {u"15"_s, {u"15"_s, 0, Colors::Green, 0}}, {u"7"_s, {u"7"_s, 0, Colors::Green, 0}}};
    const TimeCardShownRows rows
        = lapRows({lapRow("15", 1), lapRow("12", 1), lapRow("7", 1), lapRow("1", 1)});
    TimeCardCellOptions options = cellOptions();
    // The first number in the list is the user's car and gets the team colour; the other gets the
    // highlight. Car 1 is in the rows because its text occurs inside "15,12": numbers must match
    // whole, not as part of the string.
    options.TeamCarList = u"15,12"_s;

    options.CarCount = 1;
    CellTable cells = FormatTimeCardCells(rows, cars, options, Colors::Silver);
    EXPECT_EQ(cells.at(0, P).Style.Background, Colors::White);
    EXPECT_EQ(cells.at(1, P).Style.Background, Colors::Silver);

    options.CarCount = 2;
    cells = FormatTimeCardCells(rows, cars, options, Colors::Silver);
    EXPECT_EQ(cells.at(0, P).Style.Background, options.TeamColor) << "the user's car";
    EXPECT_EQ(cells.at(1, P).Style.Background, options.HighlightColor) << "another team car";
    EXPECT_EQ(cells.at(2, P).Style.Background, Colors::White) << "7 is not in 15,12";
    EXPECT_EQ(cells.at(3, P).Style.Background, Colors::Silver) << "1 is not in 15,12";
}

TEST(TimeCardCells, CarColourRowsAndContrast)
{
    const TColor navy = rgbToColor(0, 0, 128);
    // Car 12 has its own background and font colour, and lap 3 as its best. Car 15 has the default
    // green, which must not be painted even with car colour rows on.
    const TimeCardCarLooks cars {
        {u"12"_s, {u"12"_s, 3, navy, Colors::White}}, {u"15"_s, {u"15"_s, 0, Colors::Green, 0}}};
    const TimeCardShownRows rows = lapRows({lapRow("12", 1), lapRow("15", 1), lapRow("12", 3)});
    TimeCardCellOptions options = cellOptions();
    options.CarColorRows = true;
    options.ShadedColor = Colors::Black;
    const CellTable cells = FormatTimeCardCells(rows, cars, options, Colors::Silver);
    EXPECT_EQ(cells.at(0, P).Style.Background, navy);
    EXPECT_EQ(cells.at(0, P).Style.Font, Colors::White);
    // The default colour is no colour of its own: the black shade stays, the text turns white.
    EXPECT_EQ(cells.at(1, P).Style.Background, Colors::Black);
    EXPECT_EQ(cells.at(1, P).Style.Font, Colors::White);
    EXPECT_EQ(cells.at(2, P).Style.Background, Colors::Lime) << "the best lap over the car colour";
}

TEST(TimeCardCells, RowsWithoutLapFieldStillPaintAndNullsShowAsBlank)
{
    const TimeCardCarLooks cars {{u"12"_s, {u"12"_s, 5, Colors::Green, 0}}};
    QVariantList row = lapRow("12", 5, "T", "A");
    // The Column names are still valid here because lapRows removes Lap only afterwards. The
    // blanked cells then end up at indexes 3 and 2 of the table.
    row[Status] = QVariant();
    row[LapTime] = QVariant();
    const TimeCardShownRows rows = lapRows({row}, false);
    const CellTable cells = FormatTimeCardCells(rows, cars, cellOptions(), Colors::Silver);
    ASSERT_EQ(cells.columnCount(), 6);
    // Lap 5 is the best lap of car 12, yet without a Lap field there is nothing to compare it
    // with, so the card colour stays.
    EXPECT_EQ(cells.at(0, 0).Style.Background, Colors::White) << "no best-lap step";
    EXPECT_EQ(cells.at(0, 1).Text, u"12"_s);
    EXPECT_EQ(cells.at(0, 2).Text, u""_s) << "a null float";
    EXPECT_EQ(cells.at(0, 3).Text, u" "_s) << "a null text";
    EXPECT_EQ(cells.at(0, 4).Style.Background, Colors::Red) << "alternate tyres";
    EXPECT_EQ(cells.at(0, 4).Style.Font, Colors::White);
}

TEST(TimeCardCells, FieldTypesOfTheWorkTableAndOthers)
{
    // Driver stays text although its sample value is an integer: for this field the name outweighs
    // the sample. The next three are typed with no sample at all.
    EXPECT_EQ(TimeCardFieldTypeOf(u"Driver"_s, 5), TimeCardFieldType::Text);
    EXPECT_EQ(TimeCardFieldTypeOf(u"LSP"_s, {}), TimeCardFieldType::Integer);
    EXPECT_EQ(TimeCardFieldTypeOf(u"TOD"_s, {}), TimeCardFieldType::Float);
    EXPECT_EQ(TimeCardFieldTypeOf(u"S1"_s, {}), TimeCardFieldType::Float) << "a section";
    EXPECT_EQ(TimeCardFieldTypeOf(u"Class"_s, u"GT"_s), TimeCardFieldType::Text);
    EXPECT_EQ(TimeCardFieldTypeOf(u"Laps"_s, qlonglong(3)), TimeCardFieldType::Integer);
}

TEST(TimeCardTitles, AliasAndFuelLabels)
{
    SessionModel model;
    TSectionData s1;
    s1.Name = u"S1"_s;
    s1.Alias = u"Turn 1"_s;
    s1.Length = 0.5;
    TSectionData s2;
    s2.Name = u"S2"_s;
    s2.Length = 0.5;
    model.TrackData.SectionList = {s1, s2};
    // The three flags are, in order, use of aliases, miles per gallon and metric. An alias
    // replaces the name only when the first flag is on and the section has one; a field that is no
    // section, such as Lap, keeps its name. With both fuel flags on, the label is litres per 100
    // km.
    EXPECT_EQ(TimeCardTitle(model, u"S1"_s, true, false, false), u"Turn 1"_s);
    EXPECT_EQ(TimeCardTitle(model, u"S1"_s, false, false, false), u"S1"_s);
    EXPECT_EQ(TimeCardTitle(model, u"S2"_s, true, false, false), u"S2"_s) << "no alias";
    EXPECT_EQ(TimeCardTitle(model, u"Lap"_s, true, false, false), u"Lap"_s);
    EXPECT_EQ(TimeCardTitle(model, u"LapFuelUsed"_s, false, true, false), u"Lap MPG"_s);
    EXPECT_EQ(TimeCardTitle(model, u"LapFuelUsed"_s, false, true, true), u"Lap L/100Km"_s);
    EXPECT_EQ(TimeCardTitle(model, u"LapFuelUsed"_s, false, false, false), u"gal/lap"_s);
    EXPECT_EQ(TimeCardTitle(model, u"LapFuelUsed"_s, false, false, true), u"L/lap"_s);
}

} // namespace
} // namespace vantrel
