/*
 * Checks how the pit-stop table sizes its columns and draws its cells. The width tests pass a
 * field name, an optional section type and the show options to PitStopColumnWidth, where 0 means a
 * hidden column. The style tests go through a fixture whose cell() helper hands the current
 * settings to PitStopCellStyle, so a test changes a setting and calls it again. Settings hold
 * times in milliseconds, while the cell values are in seconds.
 */
#include "analysis/pitstops/pitstopformat.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <optional>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Every character 7 pixels wide.
int sevenEach(const QString &text)
{
    return int(text.size()) * 7;
}

struct WidthCase
{
    QString field;
    // Empty for a field that is not a section column; only the IN and OUT fields carry a type
    // here.
    std::optional<QString> sectionType;
    int width;
};

TEST(PitStopColumnWidth, StartingOptions)
{
    const PitStopColumnOptions options;
    const WidthCase cases[] = {{u"Tire"_s, {}, 31}, {u"Flag"_s, {}, 31}, {u"LSP"_s, {}, 31},
        {u"Car"_s, {}, 31}, {u"Driver"_s, {}, 129}, {u"TOD"_s, {}, 101},
        {u"ElapsedTime"_s, {}, 101}, {u"PitLane"_s, {}, 66}, {u"Engine"_s, {}, 66},
        {u"Pit-4"_s, {}, 66}, {u"Pit+4"_s, {}, 66}, {u"IN-1"_s, u"L"_s, 0}, {u"OUT-1"_s, u"L"_s, 0},
        {u"IN-2"_s, u"TP"_s, 0}, {u"IN-3"_s, u"S"_s, 0}, {u"IN-4"_s, u"I"_s, 0},
        {u"IN-5"_s, u"C"_s, 0}, {u"IN-6"_s, u"X"_s, 66}};
    for (const WidthCase &c : cases)
        EXPECT_EQ(PitStopColumnWidth(c.field, c.sectionType, options, sevenEach), c.width)
            << c.field.toStdString();
}

TEST(PitStopColumnWidth, OptionsShowAndHide)
{
    // The options build up from one check to the next, so the order of the lines matters: "TP" is
    // still hidden with ShowSn alone and appears once ShowLn is added.
    PitStopColumnOptions options;
    options.ShowSn = true; // "TP" stays hidden: it is a logical section
    EXPECT_EQ(PitStopColumnWidth(u"IN-2"_s, u"TP"_s, options, sevenEach), 0);
    EXPECT_EQ(PitStopColumnWidth(u"IN-2"_s, u"T"_s, options, sevenEach), 66);
    options.ShowLn = true;
    EXPECT_EQ(PitStopColumnWidth(u"IN-2"_s, u"TP"_s, options, sevenEach), 66);
    options.Engine = false;
    options.ShowPrePitLaptimes = false;
    EXPECT_EQ(PitStopColumnWidth(u"Engine"_s, {}, options, sevenEach), 0);
    EXPECT_EQ(PitStopColumnWidth(u"Pit-1"_s, {}, options, sevenEach), 0);
    // Hiding the laps before the stop leaves those after it alone.
    EXPECT_EQ(PitStopColumnWidth(u"Pit+1"_s, {}, options, sevenEach), 66);
}

class PitStopCellStyleTest : public testing::Test
{
protected:
    PitStopCellStyleTest()
    {
        settings.WindowColor = 0xF0F0F0;
        settings.Shaded = Colors::Silver;
        settings.TeamCar = 0x00A5FF;
        settings.Highlight = 0x00FFAA;
        settings.TeamCars = u"7,12"_s;
        settings.Decimals = 1;
    }
    // An empty car number stands for a row without a car: it passes a null value and no car
    // colours.
    CellStyle cell(const QString &field, PitStopFieldKind kind, const QVariant &value,
        const QString &car = u"1"_s, int32_t row = 0)
    {
        return PitStopCellStyle(field, kind, value, row, car.isEmpty() ? QVariant() : car,
            car.isEmpty() ? std::nullopt : std::optional(colors), settings);
    }
    PitStopCellSettings settings;
    PitStopCarColors colors {0x123456, 0};
};

TEST_F(PitStopCellStyleTest, RowBandsAndTeamCars)
{
    EXPECT_EQ(cell(u"Lap"_s, PitStopFieldKind::Integer, 5, u"1"_s, 0).Background, 0xF0F0F0);
    EXPECT_EQ(cell(u"Lap"_s, PitStopFieldKind::Integer, 5, u"1"_s, 1).Background, Colors::Silver);
    EXPECT_EQ(cell(u"Lap"_s, PitStopFieldKind::Integer, 5, u"7"_s).Background, 0x00A5FF);
    // Car 12 is a team car too, but in a shaded row, where it gets the highlight colour instead of
    // the team colour.
    EXPECT_EQ(cell(u"Lap"_s, PitStopFieldKind::Integer, 5, u"12"_s, 1).Background, 0x00FFAA);
    const CellStyle lap = cell(u"Lap"_s, PitStopFieldKind::Integer, 5);
    EXPECT_EQ(lap.DrawnText, u"5"_s);
    EXPECT_EQ(lap.Align, CellAlign::Centre);
    // A row without a car: shaded only, even on its pit-lane time.
    settings.MinimumRequiredTime = 30000;
    const CellStyle noCar = cell(u"PitLane"_s, PitStopFieldKind::Float, 10.0, QString(), 1);
    EXPECT_EQ(noCar.Background, Colors::Silver);
    EXPECT_EQ(noCar.Font, Colors::Black);
}

// The limits are 30 s and 30 - 5 = 25 s. 24.9 is below both and red, 27.0 lies between them and is
// yellow, and 30.0 meets the minimum and is plain.
TEST_F(PitStopCellStyleTest, PitLaneAgainstTheRequiredMinimum)
{
    settings.MinimumRequiredTime = 30000;
    settings.PitBoxToPitOutTime = 5000;
    settings.CarColorRows = true;
    const CellStyle fast = cell(u"PitLane"_s, PitStopFieldKind::Float, 24.9);
    EXPECT_EQ(fast.Background, Colors::Red);
    EXPECT_EQ(fast.Font, Colors::White);
    const CellStyle close = cell(u"PitLane"_s, PitStopFieldKind::Float, 27.0);
    EXPECT_EQ(close.Background, Colors::Yellow);
    EXPECT_EQ(close.Font, Colors::Black);
    const CellStyle fine = cell(u"PitLane"_s, PitStopFieldKind::Float, 30.0);
    EXPECT_EQ(fine.Background, 0xF0F0F0); // no car colours either
    // The same value in another column takes the car colour, so the exception belongs to
    // "PitLane". With a minimum of 0 it ends there as well.
    EXPECT_EQ(cell(u"InLap"_s, PitStopFieldKind::Float, 30.0).Background, 0x123456);
    settings.MinimumRequiredTime = 0;
    EXPECT_EQ(cell(u"PitLane"_s, PitStopFieldKind::Float, 24.9).Background, 0x123456);
}

TEST_F(PitStopCellStyleTest, TyresAndValueTexts)
{
    settings.AlternateTireColor = 0x00AA00;
    const CellStyle alternate = cell(u"Tire"_s, PitStopFieldKind::Text, u"A"_s);
    EXPECT_EQ(alternate.Background, 0x00AA00);
    const CellStyle primary = cell(u"Tire"_s, PitStopFieldKind::Text, u"P"_s);
    EXPECT_EQ(primary.Background, Colors::Black);
    EXPECT_EQ(primary.Font, Colors::Red);
    EXPECT_EQ(cell(u"Tire"_s, PitStopFieldKind::Text, u"W"_s).Background, 0xFFFF00);
    EXPECT_EQ(cell(u"Flag"_s, PitStopFieldKind::Text, QVariant()).DrawnText, u" "_s);

    // Fixes the decimal point for the texts below. The default locale applies to the whole process
    // and stays set after this test.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(cell(u"InLap"_s, PitStopFieldKind::Float, 0.0).DrawnText, QString());
    EXPECT_EQ(cell(u"InLap"_s, PitStopFieldKind::Float, QVariant()).DrawnText, QString());
    // Fuel has two decimals although the settings ask for one.
    EXPECT_EQ(cell(u"FuelUsed"_s, PitStopFieldKind::Float, 3.456).DrawnText, u"3.46"_s);
    for (const bool minutes : {true, false}) {
        settings.ShowMinutes = minutes;
        // 52230.5 s is 14 h (50400) + 30 min (1800) + 30.5 s. A time of day keeps its hours and
        // minutes whatever ShowMinutes says.
        const CellStyle tod = cell(u"TOD"_s, PitStopFieldKind::Float, 52230.5);
        EXPECT_EQ(tod.DrawnText, u"14:30:30.5"_s);
        EXPECT_EQ(tod.Align, CellAlign::Right);
    }
    // ShowMinutes is still false from the last pass of the loop. With it on, 91.26 becomes 1 min
    // and 31.26 s, rounded to 1:31.3.
    EXPECT_EQ(cell(u"PitLane"_s, PitStopFieldKind::Float, 31.25).DrawnText, u"31.3"_s);
    settings.ShowMinutes = true;
    EXPECT_EQ(cell(u"PitLane"_s, PitStopFieldKind::Float, 91.26).DrawnText, u"1:31.3"_s);
}

} // namespace
