// The Pit Stops tab's fuel economy panel and pit-window calculator on the program's own window.

#include "setupfixture.h"

#include "analysis/setup/fuelpanel.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/competitorregistry.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QLabel>
#include <QTableView>

namespace vantrel::test_setup {
namespace {

// Puts two known cars and, where a test wants one, a fuel file in place before the tab is shown,
// then works the boxes, grid and buttons as a user would. Results are read from the boxes, the
// model and the files in the data folder.
class PitStopsTab : public SetupWindow
{
protected:
    void TearDown() override
    {
        // The file and colour lambdas in these tests capture local variables by reference, so they
        // are removed before a later test could call them.
        SetColorPromptHandler({});
        SetOpenFileHandler({});
        SetSaveFileHandler({});
        SetupWindow::TearDown();
    }

    // A 1.5-mile track with 2 pace laps and two cars, 12 and 7.
    void twoCars()
    {
        // The guard lasts to the end of the function, so both cars and the track figures appear to
        // other threads as one change.
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.TrackLength = 1.5;
        model().LiveSessionInfo.PaceLaps = 2;
        for (const QString &number : {u"12"_s, u"7"_s}) {
            const int32_t car = FindOrAddCompetitor(model(), number, -1, true);
            model().LiveCompetitors[car].LastName = u"Driver "_s + number;
        }
    }

    // Showing the window fills the panel and also saves it, so a test has to prepare the cars and
    // the fuel file before this call.
    void showTab()
    {
        setup->show();
        setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabPitStops"_s));
    }

    QString fuelFile() const { return QDir(DataFolder()).filePath(u"FuelEconomy.ini"_s); }
    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed
    // when the QFile goes out of scope, so its content is on disk before the tab reads it.
    void writeFuelFile(const char *text)
    {
        QFile file(fuelFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    GridTableModel *grid() const { return GridModelOf(setup->sgdFuelEconomy()); }
    QString cell(int row, int column) const
    {
        return grid()->data(grid()->index(row, column)).toString();
    }
    // The label is used without a null check, so the name has to be one that exists in the window.
    QString label(const QString &name) const
    {
        return setup->findChild<QLabel *>(name)->text();
    }
    // Takes no lock itself: the caller holds it for as long as it uses the returned reference. The
    // number has to be one that twoCars added, as the index is used unchecked.
    const TCompetitorInfo &car(const QString &number)
    {
        return model().LiveCompetitors[FindOrAddCompetitor(model(), number, -1, false)];
    }
};

TEST_F(PitStopsTab, ShowFillsTheBoxesAndGridThenChecksAndSaves)
{
    twoCars();
    // The file gives a general green figure but no general yellow one, and a yellow figure for car
    // 7 alone. The yellow box therefore shows the default 8.0000, while 6.5 turns up only in car
    // 7's grid row.
    writeFuelFile("[FuelEconomy]\nGreen=3.30\n[Car_7]\nYellow=6.5\n");
    {
        const QMutexLocker guard(&lock());
        // With the 2 pace laps the fuel has to last 202 laps, the number the stops are worked out
        // from.
        model().LiveSessionInfo.RaceLaps = 200;
        model().LiveCompetitors[0].FuelGreen = 0; // takes the file's default
    }
    showTab();
    EXPECT_EQ(edit(u"edtFuelEconomy_G"_s)->text(), u"3.3000"_s);
    EXPECT_EQ(edit(u"edtFuelEconomy_Y"_s)->text(), u"8.0000"_s);
    EXPECT_EQ(edit(u"edtCapacity"_s)->text(), u"18.5"_s);
    // Laps per tank are capacity * economy / track length: 18.5 * 3.30 / 1.5 = 40.70.
    EXPECT_EQ(edit(u"edtPerTank_G"_s)->text(), u"40.70"_s);
    EXPECT_EQ(label(u"txtStopsRequired"_s), u"4.0 stops"_s); // 202 / 40.7 - 1 = 3.96
    EXPECT_EQ(grid()->headerData(2, Qt::Horizontal).toString(), u"(mpg)"_s);
    EXPECT_EQ(cell(0, 0), u"12"_s);
    EXPECT_EQ(cell(0, 1), u"Driver 12"_s);
    EXPECT_EQ(cell(1, 3), u"6.50"_s);

    // The show's checks saved the panel: the file, the session and the cars.
    const IniFile saved(fuelFile());
    // Read as text to check the four decimals as well as the value.
    EXPECT_EQ(saved.readString(u"FuelEconomy"_s, u"Green"_s, {}), u"3.3000"_s);
    EXPECT_EQ(saved.readInteger(u"FuelEconomy"_s, u"PaceLaps"_s, 0), 2);
    EXPECT_EQ(saved.readFloat(u"Car_7"_s, u"Yellow"_s, 0), 6.5);
    const QMutexLocker guard(&lock());
    EXPECT_DOUBLE_EQ(car(u"12"_s).FuelGreen, 3.3);
    EXPECT_EQ(car(u"12"_s).FuelCapacity, 18.5);
    EXPECT_EQ(car(u"12"_s).FuelWindows.length(), 4); // 202 / 40.7 windows
}

TEST_F(PitStopsTab, MetricDisplayWithoutAFile)
{
    twoCars();
    {
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.Metric = true;
    }
    showTab();
    // Litres per 100 km are 235.2 / mpg, so the default 3.2 mpg shows as 73.5 and 8.0 mpg as 29.4.
    EXPECT_EQ(edit(u"edtFuelEconomy_G"_s)->text(), u"73.5000"_s);
    EXPECT_EQ(edit(u"edtFuelEconomy_Y"_s)->text(), u"29.4000"_s);
    EXPECT_EQ(label(u"labGreenUnits"_s), u"L/100Km"_s);
    EXPECT_EQ(grid()->headerData(3, Qt::Horizontal).toString(), u"(L/100Km)"_s);
    const QMutexLocker guard(&lock());
    // The car's 3.25 mpg from its creation, saved back from the grid's 72.37 L/100 km.
    EXPECT_NEAR(car(u"7"_s).FuelGreen, 3.25, 1e-3);
}

TEST_F(PitStopsTab, LeavingABoxChecksItAndEntriesDriveTheEconomy)
{
    twoCars();
    showTab();
    QLineEdit *perLap = edit(u"edtPerLap_G"_s);
    // Half a gallon for a 1.5-mile lap is 1.5 / 0.5 = 3.0 mpg, and a tank of 18.5 gallons then
    // lasts 18.5 / 0.5 = 37 laps.
    enter(perLap, u"0.5"_s);
    EXPECT_EQ(edit(u"edtFuelEconomy_G"_s)->text(), u"3.0000"_s);
    EXPECT_EQ(edit(u"edtPerTank_G"_s)->text(), u"37.00"_s);

    // The same relation solved the other way: 40 laps * 1.5 miles / 18.5 gallons = 3.2432 mpg.
    enter(edit(u"edtPerTank_G"_s), u"40"_s);
    EXPECT_EQ(edit(u"edtFuelEconomy_G"_s)->text(), u"3.2432"_s);

    enter(edit(u"edtFuelEconomy_G"_s), u"3.25"_s);
    // At 3.25 mpg a tank lasts 40.08 laps, so 202 / 40.08 - 1 = 4.04 stops, shown as 4.0. Leaving
    // the box also stores the race laps in the model.
    enter(edit(u"edtTotalLaps"_s), u"200"_s);
    EXPECT_EQ(label(u"txtStopsRequired"_s), u"4.0 stops"_s);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().LiveSessionInfo.RaceLaps, 200);
    }

    // Emptied first because the check below compares the whole list, not just its last entry.
    messages.clear();
    enter(edit(u"edtYellowLaps"_s), u"many"_s);
    EXPECT_EQ(messages, QStringList {u"Value must be numeric"_s});
}

TEST_F(PitStopsTab, SaveTakesTheEditedGridCells)
{
    twoCars();
    showTab();
    // The economy column can be edited and the car number cannot, so the row keeps naming the car
    // its figures are saved to.
    ASSERT_TRUE(grid()->flags(grid()->index(0, 2)) & Qt::ItemIsEditable);
    ASSERT_FALSE(grid()->flags(grid()->index(0, 0)) & Qt::ItemIsEditable);
    enter(edit(u"edtFuelEconomy_G"_s), u"3.5"_s);
    grid()->setData(grid()->index(0, 2), u"0"_s); // not above 0: the green box
    grid()->setData(grid()->index(1, 2), u"4.5"_s);
    grid()->setData(grid()->index(1, 3), u"6"_s);
    // Setting a cell changes only the grid. The save button is what carries the cells to the cars
    // and the file.
    setup->findChild<QPushButton *>(u"btnSave"_s)->click();
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(car(u"12"_s).FuelGreen, 3.5);
        EXPECT_EQ(car(u"7"_s).FuelGreen, 4.5);
        EXPECT_EQ(car(u"7"_s).FuelYellow, 6.0);
    }
    EXPECT_EQ(IniFile(fuelFile()).readFloat(u"Car_7"_s, u"Green"_s, 0), 4.5);

    // A cell that is no number stops the save at its row: the file stays as it was.
    grid()->setData(grid()->index(0, 2), u"fast"_s);
    // Car 7's row comes after the bad cell, so its valid 5 is not reached, and both the file and
    // the car keep 4.5.
    grid()->setData(grid()->index(1, 2), u"5"_s);
    setup->findChild<QPushButton *>(u"btnSave"_s)->click();
    EXPECT_EQ(IniFile(fuelFile()).readFloat(u"Car_7"_s, u"Green"_s, 0), 4.5);
    const QMutexLocker guard(&lock());
    EXPECT_EQ(car(u"7"_s).FuelGreen, 4.5);
}

TEST_F(PitStopsTab, ResetLeavesTheBackupAndTheBoxesInTheGrid)
{
    twoCars();
    showTab();
    // Showing the tab has already written the file, so the reset has something to turn into a
    // backup.
    ASSERT_TRUE(QFileInfo::exists(fuelFile()));
    setup->findChild<QPushButton *>(u"btnReset"_s)->click();
    EXPECT_FALSE(QFileInfo::exists(fuelFile()));
    EXPECT_TRUE(QFileInfo::exists(QDir(DataFolder()).filePath(u"FuelEconomy.bak"_s)));
    // The cells repeat the boxes' own text with its four decimals, where a cell filled from a car
    // shows two, such as 6.50.
    EXPECT_EQ(cell(1, 2), edit(u"edtFuelEconomy_G"_s)->text());
    EXPECT_EQ(cell(1, 3), edit(u"edtFuelEconomy_Y"_s)->text());
}

TEST_F(PitStopsTab, ExportThenImportKeepsEveryCapacity)
{
    twoCars();
    showTab();
    {
        const QMutexLocker guard(&lock());
        // Two capacities that differ from each other and from the 18.5 in the box, so an import
        // that overwrote either of them would show.
        model().LiveCompetitors[0].FuelCapacity = 22;
        model().LiveCompetitors[1].FuelCapacity = 20;
    }
    const QString csv = QDir(m_dir.path()).filePath(u"fuel.csv"_s);
    SetSaveFileHandler([&](const SaveFilePrompt &) { return std::optional<QString>(csv); });
    setup->findChild<QAction *>(u"mnuExportFuelEconomy"_s)->trigger();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the carriage return of the CRLF line end stays in
    // the line and is checked too.
    EXPECT_EQ(file.readLine(), QByteArray("Car,Driver,GREEN(MPG),YELLOW(MPG)\r\n"));
    file.close();

    // With the saved file gone, the figures read back below can only come from the CSV.
    QFile::remove(fuelFile());
    {
        // The import's own show step saves the capacity box into every car; what is checked
        // here is the import itself.
        const QMutexLocker guard(&lock());
        const std::vector<FuelImportLine> lines = ParseFuelEconomyCsv(
            IniFile::decodeText(bytesOf(csv)));
        IniFile ini(fuelFile());
        StoreFuelImport(model(), lines, ini, CarSettingsFolders::current());
        EXPECT_EQ(car(u"12"_s).FuelCapacity, 22.0);
        EXPECT_EQ(car(u"7"_s).FuelCapacity, 20.0);
        EXPECT_EQ(ini.readFloat(u"Car_12"_s, u"Green"_s, 0), 3.25);
    }
    // The same CSV again, this time through the menu item, which asks for the file name and then
    // shows the tab anew.
    SetOpenFileHandler([&](const OpenFilePrompt &) { return std::optional<QString>(csv); });
    setup->findChild<QAction *>(u"mnuImportFuelEconomy"_s)->trigger();
    const IniFile written(fuelFile());
    EXPECT_EQ(written.readFloat(u"Car_7"_s, u"Yellow"_s, 0), 7.0);
    EXPECT_EQ(cell(0, 0), u"12"_s);
}

TEST_F(PitStopsTab, CarColourFromTheNumberCellEvenWhenTheNumberColourIsCancelled)
{
    twoCars();
    showTab();
    int asked = 0;
    SetColorPromptHandler([&asked](const ColorPrompt &) -> std::optional<TColor> {
        // Only the first prompt, for the car colour, gets an answer. The second, for the number
        // colour, counts as cancelled.
        return ++asked == 1 ? std::optional<TColor>(Colors::Red) : std::nullopt;
    });
    TColor pen = 0;
    {
        const QMutexLocker guard(&lock());
        pen = car(u"7"_s).PenColor;
    }
    setup->setCarColor(grid()->index(1, 1)); // the driver column does nothing
    EXPECT_EQ(asked, 0);
    setup->setCarColor(grid()->index(1, 0));
    // One call asks twice, and cancelling the second prompt does not undo the first: CarColor
    // turns red while PenColor keeps the value read before.
    EXPECT_EQ(asked, 2);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(car(u"7"_s).CarColor, Colors::Red);
        EXPECT_EQ(car(u"7"_s).PenColor, pen);
    }
    const IniFile colors(QDir(DataFolder()).filePath(u"CarColors.ini"_s));
    // The fallback of -1 makes a missing key fail the check.
    EXPECT_EQ(colors.readInteger(u"7"_s, u"CarColor"_s, -1), Colors::Red);
    EXPECT_EQ(grid()->data(grid()->index(1, 0), CellStyleRole).value<CellStyle>().Background,
        Colors::Red);
}

TEST_F(PitStopsTab, CalculatorWithTheCommonFigures)
{
    twoCars();
    showTab();
    enter(edit(u"edtFuelEconomy_G"_s), u"3.25"_s);
    enter(edit(u"edtFuelEconomy_Y"_s), u"7.0"_s);
    // Zero laps make the calculator derive the distance from the race duration instead.
    enter(edit(u"edtTotalLaps"_s), u"0"_s);
    edit(u"edtGreenLapTime"_s)->setText(u"40.000"_s);
    edit(u"edtYellowLapTime"_s)->setText(u"1:00.000"_s);
    edit(u"edtYellowLaps"_s)->setText(u"20"_s);
    edit(u"edtPitTime"_s)->setText(u"25.000"_s);
    edit(u"edtRaceDuration"_s)->setText(u"2:00:00"_s);
    setup->findChild<QPushButton *>(u"btnCalc"_s)->click();
    // 178 laps of 40 s and 4 stops of 25 s take 7120 + 100 = 7220 s, the 2:00:20 below; 177 laps
    // would end at 7180 s, short of the two hours. The stops are (178 + 2) / 40.08 - 1 = 3.49,
    // shown as 3.5 and timed as 4 whole ones.
    EXPECT_EQ(edit(u"edtTotalLaps"_s)->text(), u"178"_s);
    EXPECT_EQ(label(u"txtStopsRequired"_s), u"3.5 stops"_s);
    EXPECT_EQ(label(u"labETAGreen"_s), u"2:00:20.000"_s);
    // 169 laps with 20 of them yellow: 149 * 40 + 20 * 60 + 3 stops * 25 = 5960 + 1200 + 75 = 7235
    // s.
    EXPECT_EQ(label(u"labETAYellow"_s), u"2:00:35.000"_s);
    EXPECT_EQ(label(u"labTotalLapswYellow"_s), u"169L (3.0 PS)"_s);
    // The pit time was only set as text, so it is the button that stored it.
    EXPECT_EQ(m_window->settings().PitStopTime, 25000);
    const QMutexLocker guard(&lock());
    EXPECT_EQ(model().LiveSessionInfo.RaceLaps, 178);
}

TEST_F(PitStopsTab, CalculatorAsksForTheRaceLengthAndStopsWithoutOne)
{
    twoCars();
    showTab();
    edit(u"edtTotalLaps"_s)->setText(u"0"_s);
    edit(u"edtRaceDuration"_s)->setText(u"00:00:00"_s);
    QStringList prompts;
    SetTextPromptHandler([&prompts](const TextPrompt &prompt) -> std::optional<QString> {
        prompts.append(prompt.title + u": "_s + prompt.value);
        // Both prompts get the same useless answer. The duration is asked for first, then the
        // length, each offering its present value, and only then does the calculator give up with
        // a message.
        return u"0"_s;
    });
    messages.clear();
    setup->findChild<QPushButton *>(u"btnCalc"_s)->click();
    EXPECT_EQ(prompts, (QStringList {u"Race Duration: 00:00:00"_s, u"Race Length: 0"_s}));
    EXPECT_EQ(messages, QStringList {u"Race Distance or Duration must be entered"_s});
}

TEST_F(PitStopsTab, CalculatorRefusesLapsNoRaceCanHaveAndKeepsItsLabels)
{
    twoCars();
    showTab();
    enter(edit(u"edtFuelEconomy_G"_s), u"3.25"_s);
    enter(edit(u"edtFuelEconomy_Y"_s), u"7.0"_s);
    enter(edit(u"edtTotalLaps"_s), u"200"_s);
    edit(u"edtGreenLapTime"_s)->setText(u"40.000"_s);
    edit(u"edtYellowLapTime"_s)->setText(u"1:00.000"_s);
    edit(u"edtYellowLaps"_s)->setText(u"20"_s);
    edit(u"edtPitTime"_s)->setText(u"25.000"_s);
    setup->findChild<QPushButton *>(u"btnCalc"_s)->click();
    const QStringList names {
        u"txtStopsRequired"_s, u"labETAGreen"_s, u"labETAYellow"_s, u"labTotalLapswYellow"_s};
    QStringList before;
    for (const QString &name : names)
        before << label(name);
    // Makes sure the first calculation really filled the labels, since comparing empty ones later
    // would prove nothing.
    ASSERT_EQ(before.front(), u"4.0 stops"_s);

    // Leaving the box, then calculating: refused with a message each time, every label kept.
    messages.clear();
    enter(edit(u"edtTotalLaps"_s), u"1000000"_s);
    setup->findChild<QPushButton *>(u"btnCalc"_s)->click();
    // One message comes from leaving the box and one from the button, so the same text is expected
    // twice.
    EXPECT_EQ(messages, QStringList(2, u"Race Laps must be from 0 to 10000."_s));
    QStringList after;
    for (const QString &name : names)
        after << label(name);
    EXPECT_EQ(after, before);
    const QMutexLocker guard(&lock());
    EXPECT_EQ(model().LiveSessionInfo.RaceLaps, 200);
}

TEST_F(PitStopsTab, DemoRaceTab)
{
    // The race is restored before the tab is shown, so that the show fills the grid from its cars.
    restoreDemoRace();
    showTab();
    EXPECT_GT(grid()->rowCount(), 1);
    EXPECT_FALSE(cell(0, 0).isEmpty());
    EXPECT_FALSE(cell(0, 2).isEmpty());
    test::SaveImageToLookAt(setup->grab().toImage(), u"setup-pit-stops-demo.png"_s);
}

} // namespace
} // namespace vantrel::test_setup
