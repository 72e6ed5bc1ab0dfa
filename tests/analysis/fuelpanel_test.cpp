// The fuel economy panel: what its boxes and grid show, the checks when a box is left, what a
// save stores and the grid's CSV export and import.

#include "analysis/setup/fuelpanel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Builds the ini in memory, so these checks need no file on disk.
IniFile iniOf(const QString &text)
{
    IniFile ini;
    ini.setText(text);
    return ini;
}

TEST(FuelPanelShow, BoxesFromTheFileOrTheDefaults)
{
    // Imperial: the file's text as it stands.
    const FuelPanelShow imperial
        = FuelPanelShowTexts(iniOf(u"[FuelEconomy]\nGreen=3.30\n"_s), false, 1.5, 18.5);
    // Green keeps its trailing zero because the file's text is shown unformatted. Yellow has no
    // key in the file and falls back to 8.0.
    EXPECT_EQ(imperial.Green, u"3.30"_s);
    EXPECT_EQ(imperial.Yellow, u"8.0"_s);
    EXPECT_EQ(imperial.TrackLength, u"1.500"_s);
    EXPECT_EQ(imperial.Capacity, u"18.5"_s);
    EXPECT_EQ(imperial.GridTitle, u"(mpg)"_s);
    EXPECT_DOUBLE_EQ(imperial.DefaultGreen, 3.3);

    // Metric without a file: 235.21458432752723 / 3.2 and / 8 to 4 digits.
    const FuelPanelShow metric = FuelPanelShowTexts(IniFile(), true, 1.5, 18.5);
    // 235.2146 / 3.2 = 73.5046 and 235.2146 / 8 = 29.4018, each cut to four digits. The length is
    // 1.5 x 1.609344 = 2.414 km and the tank 18.5 x 3.7854118 = 70.0301183 litres.
    EXPECT_EQ(metric.Green, u"73.50"_s);
    EXPECT_EQ(metric.Yellow, u"29.40"_s);
    EXPECT_EQ(metric.TrackLength, u"2.414"_s);
    EXPECT_EQ(metric.Capacity, u"70.0301183"_s);
    EXPECT_EQ(metric.GridTitle, u"(L/100Km)"_s);
    EXPECT_EQ(metric.PaceLaps, 2);
}

// The shared starting point of the checks below. 3.25 mpg on 18.5 gallons is 60.125 miles, or
// 40.083 laps of 1.5 miles per tank. Each test changes its own copy.
FuelPanelBoxes imperialBoxes()
{
    FuelPanelBoxes b;
    b.Green = u"3.25"_s;
    b.Yellow = u"7.0"_s;
    b.Capacity = u"18.5"_s;
    b.TrackLength = u"1.5"_s;
    b.TotalLaps = u"200"_s;
    b.PaceLaps = u"2"_s;
    return b;
}

// Fuel per lap, laps per tank and economy are three views of one figure. The box being left
// decides which of them is the input, and the others are worked out again from the economy.
TEST(FuelPanelCheck, PerLapAndPerTankEntriesDriveTheEconomy)
{
    FuelPanelBoxes perLap = imperialBoxes();
    perLap.PerLapGreen = u"0.5"_s;
    // Half a gallon for 1.5 miles is 3 mpg, and 3 x 18.5 / 1.5 gives 37 laps per tank. The typed
    // 0.5 comes back formatted as 0.500.
    const FuelCheck lap = CheckFuelBox(FuelBox::PerLapGreen, perLap, {}, false, true, 200, 2);
    ASSERT_EQ(lap.Outcome, FuelCheckOutcome::Done);
    EXPECT_EQ(lap.Boxes.Green, u"3.0000"_s);
    EXPECT_EQ(lap.Boxes.PerTankGreen, u"37.00"_s);
    EXPECT_EQ(lap.Boxes.PerLapGreen, u"0.500"_s);

    FuelPanelBoxes perTank = imperialBoxes();
    perTank.PerTankGreen = u"40"_s;
    // 40 laps x 1.5 miles / 18.5 gallons = 3.2432 mpg.
    const FuelCheck tank = CheckFuelBox(FuelBox::PerTankGreen, perTank, {}, false, true, 200, 2);
    EXPECT_EQ(tank.Boxes.Green, u"3.2432"_s);

    // Without a change typed, the economy box holds.
    const FuelCheck unchanged
        = CheckFuelBox(FuelBox::PerTankGreen, perTank, {}, false, false, 200, 2);
    // With the changed flag false, the 40 in the per-tank box is not taken as input. It is
    // replaced by 3.25 x 18.5 / 1.5 = 40.08, so leaving a box whose shown figure was rounded
    // cannot shift the economy.
    EXPECT_EQ(unchanged.Boxes.Green, u"3.2500"_s);
    EXPECT_EQ(unchanged.Boxes.PerTankGreen, u"40.08"_s);
    EXPECT_EQ(unchanged.Boxes.PerLapYellow, u"0.214"_s);
}

TEST(FuelPanelCheck, StopsAndTheSessionValues)
{
    FuelPanelBoxes boxes = imperialBoxes();
    // The race laps passed in are 0 while the box says 200, so the result carries the new 200. The
    // pace laps in the box equal the 2 passed in, and that field stays empty.
    const FuelCheck check = CheckFuelBox(FuelBox::TotalLaps, boxes, {}, false, false, 0, 2);
    EXPECT_EQ(check.StopsText, u"4.0 stops"_s); // 202 / 40.0833 - 1
    EXPECT_EQ(check.RaceLaps, 200);
    EXPECT_FALSE(check.PaceLaps);
    EXPECT_EQ(check.TrackLength, 1.5);
    EXPECT_EQ(check.Capacity, 18.5);
    FuelPanelBoxes noRace = boxes;
    // With no race laps, the two pace laps alone would give 2 / 40.08 - 1, a negative count. The
    // text must stop at zero instead.
    noRace.TotalLaps = u"0"_s;
    EXPECT_EQ(CheckFuelBox(FuelBox::TotalLaps, noRace, {}, false, false, 200, 2).StopsText,
        u"0.0 stops"_s);

    // Metric: the shown 73.50 goes back and forth to 73.5000.
    FuelPanelBoxes metric = boxes;
    metric.Green = u"73.50"_s;
    metric.Yellow = u"29.40"_s;
    metric.TrackLength = u"2.414"_s;
    metric.Capacity = u"70.0301183"_s;
    // 73.50 L/100 km becomes 3.2002 mpg inside and returns as 73.5000, so leaving the box
    // untouched does not make the figure drift. The capacity goes from litres back to gallons,
    // hence the tolerance.
    const FuelCheck shown = CheckFuelBox(FuelBox::Green, metric, {}, true, false, 200, 2);
    EXPECT_EQ(shown.Boxes.Green, u"73.5000"_s);
    EXPECT_EQ(shown.Boxes.Yellow, u"29.4000"_s);
    EXPECT_NEAR(*shown.Capacity, 18.5, 1e-9);
}

// Each failure has its own outcome, and what the result already holds at that point depends on the
// order in which the boxes are read.
TEST(FuelPanelCheck, FailuresStopTheCheck)
{
    FuelPanelBoxes boxes = imperialBoxes();
    boxes.PerLapGreen = u"abc"_s;
    EXPECT_EQ(CheckFuelBox(FuelBox::PerLapGreen, boxes, {}, false, true, 0, 2).Outcome,
        FuelCheckOutcome::NotNumeric);
    // The yellow laps text comes in as the third argument and is not part of FuelPanelBoxes.
    EXPECT_EQ(CheckFuelBox(FuelBox::YellowLaps, boxes, u"x"_s, false, true, 0, 2).Message,
        u"Value must be numeric"_s);

    FuelPanelBoxes length = imperialBoxes();
    length.TrackLength = u"long"_s;
    const FuelCheck badLength = CheckFuelBox(FuelBox::Green, length, {}, false, false, 0, 2);
    EXPECT_EQ(badLength.Outcome, FuelCheckOutcome::BadNumber);
    // The track length could not be read, so none is handed back to replace the session's value.
    EXPECT_FALSE(badLength.TrackLength);

    FuelPanelBoxes laps = imperialBoxes();
    // 20.5 is a number, but laps must be whole.
    laps.TotalLaps = u"20.5"_s;
    EXPECT_EQ(CheckFuelBox(FuelBox::TotalLaps, laps, {}, false, false, 0, 2).Outcome,
        FuelCheckOutcome::BadNumber);

    FuelPanelBoxes figures = imperialBoxes();
    figures.Capacity = u"full"_s;
    const FuelCheck badFigures = CheckFuelBox(FuelBox::Green, figures, {}, false, false, 0, 2);
    EXPECT_EQ(badFigures.Outcome, FuelCheckOutcome::BadFigures);
    EXPECT_EQ(badFigures.TrackLength, 1.5); // stored before the figures were read
}

// An economy of 0 would divide 1.5 miles by zero for the fuel per lap, and a tank of 0 gives no
// laps to divide the race by. The boxes then show zeros and the stops text is left unset.
TEST(FuelPanelCheck, EconomyOrCapacityOfZeroShowsZeroFigures)
{
    FuelPanelBoxes boxes = imperialBoxes();
    boxes.Green = u"0"_s;
    boxes.Capacity = u"0"_s;
    const FuelCheck check = CheckFuelBox(FuelBox::Green, boxes, {}, false, false, 200, 2);
    EXPECT_EQ(check.Boxes.PerLapGreen, u"0.0"_s);
    EXPECT_EQ(check.Boxes.PerTankYellow, u"0.00"_s);
    EXPECT_FALSE(check.StopsText);

    FuelPanelBoxes metric = boxes;
    metric.PerLapGreen = u"0"_s;
    // In metric the economy would be divided twice, once for the entry and once for the unit. A
    // per-lap entry of 0 must end as 0.0.
    const FuelCheck shown = CheckFuelBox(FuelBox::PerLapGreen, metric, {}, true, true, 200, 2);
    EXPECT_EQ(shown.Boxes.Green, u"0.0"_s);
}

TEST(FuelPanelSave, RowsTakeTheBoxWhereTheirCellIsNotAboveZero)
{
    FuelSaveTexts texts;
    texts.Boxes = imperialBoxes();
    texts.Duration = u"2:00:00"_s;
    // Each row holds car, green and yellow. Car 7 takes 7.0 from the yellow box for its 0, and car
    // 9 takes 3.25 from the green box for its -1. Car 11 cannot be read, so car 12 is not stored
    // either, although its cells are valid.
    texts.Rows = {{u"7"_s, u"4.00"_s, u"0"_s}, {u"9"_s, u"-1"_s, u"6.5"_s},
        {u"11"_s, u"x"_s, u"6.5"_s}, {u"12"_s, u"4"_s, u"4"_s}};
    const std::optional<FuelPanelSave> save = ReadFuelPanelSave(texts, false);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->GreenKey, u"3.25"_s);
    EXPECT_EQ(save->Duration, 7200.0);
    // A save that stopped at a bad row still returns the rows before it. Callers must look at
    // Complete to know that some are absent.
    EXPECT_FALSE(save->Complete);
    ASSERT_EQ(save->Rows.size(), 2u); // the row of car 11 stops the save
    EXPECT_EQ(save->Rows[0].Green, 4.0);
    EXPECT_EQ(save->Rows[0].Yellow, 7.0);
    EXPECT_EQ(save->Rows[1].Green, 3.25);

    // Unlike a bad row, a capacity that is not a number gives no save at all.
    texts.Boxes.Capacity = u"?"_s;
    EXPECT_FALSE(ReadFuelPanelSave(texts, false));
}

TEST(FuelPanelCsv, ExportQuotesFieldsAndImportReadsThemBack)
{
    const QStringList titles = {u"Car"_s, u"Driver"_s, u"(mpg)"_s, u"(mpg)"_s};
    // Both economy titles read "(mpg)" in the grid, so the export adds the colour to tell the
    // columns apart and keeps the unit for the import. "Smith, J" is quoted because its comma
    // would otherwise split the field.
    const QString csv = FuelEconomyCsvText(
        titles, {{u"12"_s, u"Smith, J"_s, u"3.30"_s, u"7.00"_s}, {u"7"_s, u"Lee"_s, u"4"_s, u"8"_s}});
    EXPECT_EQ(csv,
        u"Car,Driver,GREEN(MPG),YELLOW(MPG)\r\n12,\"Smith, J\",3.30,7.00\r\n7,Lee,4,8\r\n"_s);

    bool header = false;
    const std::vector<FuelImportLine> lines = ParseFuelEconomyCsv(csv, &header);
    EXPECT_TRUE(header);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Car, u"12"_s);
    EXPECT_EQ(lines[0].Driver, u"Smith, J"_s);
    EXPECT_EQ(lines[0].Green, 3.3);
    EXPECT_EQ(lines[0].Yellow, 7.0);
    EXPECT_EQ(lines[0].Capacity, -1.0); // no column: the car keeps its capacity
    EXPECT_EQ(lines[1].Yellow, 8.0);

    // The metric titles are spelled with other capitals than the imperial ones. Without rows, the
    // title line is still written.
    EXPECT_EQ(FuelEconomyCsvText({u"Car"_s, u"Driver"_s, u"(L/100Km)"_s, u"(L/100Km)"_s}, {}),
        u"Car,Driver,Green(L/100KM),Yellow(L/100KM)\r\n"_s);
}

TEST(FuelPanelCsv, ImportUnitsColumnsAndOutsideText)
{
    // Titles match without regard to case, "nr" stands for the car and "Cls" for the class. Cells
    // are trimmed, and the blank line gives no entry, which leaves three.
    const QString csv = u"nr,GREEN(L/100KM),Yellow,FuelCapacity,Cls\n"
                        " 5 ,47.04,0,70,  GT \n"
                        ",,abc,,\n"
                        "\n"_s
        + QString(200, u'9') + u",-2,8\n"_s;
    const std::vector<FuelImportLine> lines = ParseFuelEconomyCsv(csv);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Car, u"5"_s);
    // 235.2146 / 47.04 = 5.0003 mpg.
    EXPECT_NEAR(lines[0].Green, 5.0003, 5e-5);
    // The yellow column has no unit of its own: it keeps the green one, so 0 is not given.
    EXPECT_EQ(lines[0].Yellow, -1.0);
    EXPECT_NEAR(lines[0].Capacity, 70 / 3.7854118, 1e-9); // litres with a metric file
    EXPECT_EQ(lines[0].ClassName, u"GT"_s);
    EXPECT_FALSE(lines[0].Driver);
    // A line without a car takes the car before it.
    EXPECT_EQ(lines[1].Car, u"5"_s);
    // Text that is not a number counts as not given, and the line is kept.
    EXPECT_EQ(lines[1].Green, -1.0);
    // The 200-digit car number is cut to the length limit.
    EXPECT_EQ(lines[2].Car.size(), FuelImportTextLength);
    EXPECT_NEAR(lines[2].Yellow, 235.21458432752723 / 8, 1e-9);

    // No car named yet: the line is passed over. An empty file has no title row.
    EXPECT_TRUE(ParseFuelEconomyCsv(u"Car,Green\n,4\n"_s).empty());
    // Starts as true to prove that the parser clears it.
    bool header = true;
    EXPECT_TRUE(ParseFuelEconomyCsv(QString(), &header).empty());
    EXPECT_FALSE(header);
}

TEST(FuelPanelGrid, CellsShowTheCarsFileValuesAndColours)
{
    FuelGridCar red;
    red.Number = u"12"_s;
    red.Driver = u"J Smith"_s;
    red.Green = 3.2;
    red.Yellow = 8;
    red.CarColor = Colors::Red;
    red.PenColor = Colors::White;
    FuelGridCar plain;
    plain.Number = u"7"_s;
    plain.LastName = u"Lee"_s;
    plain.FirstName = u"Ann"_s;
    plain.Green = 0;
    plain.Yellow = 8;
    plain.CarColor = Colors::White; // the default colour: drawn as the grid draws it
    // The file's 3.3 for car 12 wins over the car's own 3.2. Its section has no Yellow key, so the
    // car's 8 is shown.
    const CellTable cells = FuelEconomyCells(
        {red, plain}, iniOf(u"[Car_12]\nGreen=3.3\n"_s), false, Colors::White);
    EXPECT_EQ(cells.title(2).Text, u"(mpg)"_s);
    EXPECT_EQ(cells.title(2).Style.Background, Colors::Lime);
    EXPECT_EQ(cells.title(3).Style.Background, Colors::Yellow);
    EXPECT_EQ(cells.at(0, 1).Text, u"J Smith"_s);
    EXPECT_EQ(cells.at(0, 2).Text, u"3.30"_s);
    EXPECT_EQ(cells.at(0, 3).Text, u"8.00"_s);
    EXPECT_EQ(cells.at(0, 0).Style.Background, Colors::Red);
    EXPECT_EQ(cells.at(0, 0).Style.Font, Colors::White);
    EXPECT_EQ(cells.at(1, 0).Style.Background, Colors::SysBtnFace);
    // Without a Driver text the last name is used, and the first name is left out.
    EXPECT_EQ(cells.at(1, 1).Text, u"Lee"_s);
    EXPECT_EQ(cells.at(1, 3).Style.Background, Colors::Yellow);

    const CellTable metric = FuelEconomyCells({plain}, IniFile(), true, Colors::White);
    EXPECT_EQ(metric.at(0, 2).Text, u"0.0"_s); // no economy: nothing to divide
    EXPECT_EQ(metric.at(0, 3).Text, u"29.40"_s);
    // An empty field still leaves one row in the grid.
    EXPECT_EQ(FuelEconomyCells({}, IniFile(), false, Colors::White).rowCount(), 1);
}

TEST(FuelPanelReset, FileBecomesTheBackup)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    EXPECT_FALSE(BackUpFuelEconomyFile(dir.path()));
    // A backup is already present, and Qt's file rename does not replace an existing target, so
    // the old one has to make way for the new one.
    for (const auto &[name, text] : {std::pair {"FuelEconomy.ini", "[FuelEconomy]\nGreen=4\n"},
             std::pair {"FuelEconomy.bak", "old"}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file closes when it goes out of scope at the end of each round, so the text is on
        // disk before the backup runs.
        file.write(text);
    }
    EXPECT_TRUE(BackUpFuelEconomyFile(dir.path()));
    EXPECT_FALSE(folder.exists(u"FuelEconomy.ini"_s));
    QFile backup(folder.filePath(u"FuelEconomy.bak"_s));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), QByteArray("[FuelEconomy]\nGreen=4\n"));
}

} // namespace
