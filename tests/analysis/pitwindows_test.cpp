// The pit windows' refresh: fuel left, next stop and pit windows of a race car, the stop table's
// rows and marks, the picture's items and its lap axis.

#include "analysis/pitstops/pitwindows.h"
#include "analysis/pitstops/pitwindowsaxis.h"
#include "model/fueleconomy.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A 170-lap race on a 1.5-mile track with 2 pace laps, in milliseconds, green, at 1000 s.
// Cars go into the live field in scoreboard order; the view is the live field.
struct PitRace
{
    SessionModel model;
    PitWindowsTable table;
    PitWindowsOptions options;
    PitWindowsSettings settings;
    QTemporaryDir dir;

    PitRace()
    {
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.RunType = u"R"_s;
        s.TrackStatus = u"G"_s;
        s.ElapsedSeconds = 1000;
        s.TrackLength = 1.5;
        s.RaceLaps = 170;
        s.PaceLaps = 2;
        s.LeaderCurrentLap = 31;
        s.LeaderLapsToGo = 140;
        model.ShowMinutes = false;
        options.UseIndividualMaxLaps = false;
        options.ShadeRows = false;
        settings.FormColor = Colors::White;
        model.OverallScoreboard.setLength(1);
        sync();
    }

    // A car whose fuel figures the refresh loads (green economy 0), on lap `laps`, that refuelled
    // on lap lastPit and ran green since.
    int32_t addCar(
        const QString &number, int32_t laps, int32_t lastPit, const QString &status = u"Active"_s)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.LastName = u"Driver "_s + number;
        car.Status = status;
        car.Laps = laps;
        car.CurrentLap = laps + 1;
        car.LastPitLap = lastPit;
        car.LapList.setLength(laps + 1);
        for (int32_t lap = 0; lap <= laps; ++lap) {
            car.LapList[lap].TrackStatus = u"G"_s;
            car.LapList[lap].FuelUsed = lap > lastPit ? (lap - lastPit) * 1.5 / 3.25 : 0.0;
        }
        const auto index = int32_t(model.LiveCompetitors.append(car));
        model.LiveCompetitors[index].Rank = index + 1;
        model.OverallScoreboard.append(TScoreboard {index, 0});
        sync();
        return index;
    }

    TCompetitorInfo &car(int32_t index) { return model.LiveCompetitors[index]; }

    void sync()
    {
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewScoreboard = model.OverallScoreboard;
        model.ViewSessionInfo = model.LiveSessionInfo;
    }

    PitWindowsResult refresh()
    {
        sync();
        const QString folder = dir.path();
        const SessionModel &m = model;
        return UpdatePitStops(model, table, options, settings,
            [&m, folder](const TCompetitorInfo &car) { return getFuelEconomy(m, car, folder); });
    }

    QString cell(int32_t row, int32_t column) const { return table.Cells.at(row, column).Text; }

    // The window bars of a row as (start, end) pairs, in drawing order.
    static std::vector<std::pair<int32_t, int32_t>> windows(
        const PitWindowsResult &result, int32_t row)
    {
        std::vector<std::pair<int32_t, int32_t>> bars;
        for (const PitWindowItem &it : result.Picture.Items) {
            if (it.Row == row && it.Kind == PitItemKind::WindowBar)
                bars.emplace_back(it.StartLap, it.EndLap);
        }
        return bars;
    }

    static std::vector<int32_t> markers(const PitWindowsResult &result, int32_t row)
    {
        std::vector<int32_t> laps;
        for (const PitWindowItem &it : result.Picture.Items) {
            if (it.Row == row && it.Kind == PitItemKind::PositionMarker)
                laps.push_back(it.CurrentLap);
        }
        return laps;
    }
};

using Bars = std::vector<std::pair<int32_t, int32_t>>;

std::vector<int32_t> laps(const DynArray<int32_t> &list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

// Fuel figures of its own, so the refresh loads none for the car.
void figures(TCompetitorInfo &car)
{
    car.FuelGreen = 3.25;
    car.FuelYellow = 7;
    car.FuelCapacity = 18.5;
    car.FuelWindows = DynArray<int32_t> {10, 50, 90, 130};
}

TEST(PitWindowsFuel, FuelEconomyReadsTheFileAndCountsTheWindowsBack)
{
    PitRace race;
    // No file: the built-in figures, and the windows of a 170-lap race.
    TCompetitorInfo car;
    car.Number = u"12"_s;
    TCompetitorInfo loaded = getFuelEconomy(race.model, car, race.dir.path());
    EXPECT_DOUBLE_EQ(loaded.FuelGreen, 3.25);
    EXPECT_DOUBLE_EQ(loaded.FuelYellow, 7.0);
    EXPECT_DOUBLE_EQ(loaded.FuelCapacity, 18.5);
    EXPECT_EQ(laps(loaded.FuelWindows), (std::vector<int32_t> {10, 50, 90, 130}));
    // A car without laps holds the pace-lap fuel on laps 0 and 1.
    ASSERT_EQ(loaded.LapList.length(), 2);
    EXPECT_NEAR(loaded.LapList[1].FuelUsed, 0.4286, 1e-4);

    // A section of its own with only "Yellow"; 200 laps.
    IniFile ini(QDir(race.dir.path()).filePath(u"FuelEconomy.ini"_s));
    ini.writeString(u"Car_12"_s, u"Yellow"_s, u"6.5"_s);
    ASSERT_TRUE(ini.updateFile());
    race.model.LiveSessionInfo.RaceLaps = 200;
    loaded = getFuelEconomy(race.model, car, race.dir.path());
    EXPECT_DOUBLE_EQ(loaded.FuelYellow, 6.5);
    EXPECT_DOUBLE_EQ(loaded.FuelGreen, 3.25);
    EXPECT_EQ(laps(loaded.FuelWindows), (std::vector<int32_t> {0, 40, 80, 120, 160}));

    // Without a track length the car comes back as it went in.
    race.model.LiveSessionInfo.TrackLength = 0;
    EXPECT_DOUBLE_EQ(getFuelEconomy(race.model, car, race.dir.path()).FuelGreen, 0);
}

TEST(PitWindowsFuel, CarOnLap30ShowsFuelNextStopAndItsWindows)
{
    PitRace race;
    const int32_t c = race.addCar(u"7"_s, 30, 14);
    const PitWindowsResult result = race.refresh();
    EXPECT_EQ(race.cell(0, 4), u"11.1 g"_s);
    EXPECT_EQ(race.cell(0, 5), u"54 (3)"_s);
    EXPECT_EQ(PitRace::windows(result, 0), (Bars {{50, 54}, {90, 94}, {130, 134}}));
    EXPECT_EQ(race.car(c).GreenFlagStops, 54);
    EXPECT_EQ(laps(race.car(c).FuelWindows), (std::vector<int32_t> {10, 50, 90, 130}));

    race.model.LiveSessionInfo.Metric = true;
    race.refresh();
    EXPECT_EQ(race.cell(0, 4), u"42.1 L"_s);
}

TEST(PitWindowsFuel, NextStopEdges)
{
    PitRace race;
    // The newest lap not yet counted (fuel 0): the lap before stands for it.
    const int32_t fresh = race.addCar(u"1"_s, 31, 14);
    figures(race.car(fresh));
    race.car(fresh).LapList[31].FuelUsed = 0;
    // More fuel used than the tank holds.
    const int32_t dry = race.addCar(u"2"_s, 30, 0);
    figures(race.car(dry));
    race.car(dry).LapList[30].FuelUsed = 19;
    // Refuelled on lap 160: the tank reaches the flag.
    race.addCar(u"3"_s, 160, 160);
    // Finished: only the window before the first window lap is drawn.
    const int32_t done = race.addCar(u"4"_s, 2, 0, u"Finished"_s);
    race.car(done).LapList[2].FuelUsed = 17;
    const int32_t active = race.addCar(u"5"_s, 2, 0);
    race.car(active).LapList[2].FuelUsed = 17;
    const PitWindowsResult result = race.refresh();

    EXPECT_EQ(race.cell(0, 4), u"11.1 g"_s);
    EXPECT_EQ(race.cell(0, 5), u"55 (3)"_s);
    EXPECT_EQ(race.car(dry).GreenFlagStops, 31);
    EXPECT_EQ(race.cell(2, 5), QString());
    EXPECT_TRUE(PitRace::windows(result, 2).empty());
    EXPECT_EQ(PitRace::windows(result, 3), (Bars {{1, 5}}));
    EXPECT_EQ(
        PitRace::windows(result, 4), (Bars {{1, 5}, {10, 45}, {50, 85}, {90, 125}, {130, 165}}));
}

TEST(PitWindowsFuel, TankUnderOneLapDrawsNoWindowsAhead)
{
    PitRace race;
    const int32_t c = race.addCar(u"9"_s, 10, 0);
    race.car(c).FuelGreen = 3.25;
    race.car(c).FuelYellow = 7;
    race.car(c).FuelCapacity = 0.2; // 0.43 laps a tank
    race.car(c).FuelWindows.setLength(0);
    race.car(c).LapList[10].FuelUsed = 0.1;
    const PitWindowsResult result = race.refresh();
    EXPECT_EQ(PitRace::windows(result, 0).size(), 1u); // the current window only
}

TEST(PitWindowsFuel, FuelTextsInLitres)
{
    struct Case
    {
        double left;
        const char16_t *text;
    };
    for (const Case &c : {Case {11.3, u"42.8 L"}, Case {0.05, u"0.2 L"}}) {
        TCompetitorInfo car;
        car.Laps = 1;
        car.FuelCapacity = 18.5;
        car.FuelGreen = 3.25;
        car.LapList.setLength(2);
        car.LapList[1].FuelUsed = 18.5 - c.left;
        EXPECT_EQ(FuelInCarText(car, true), QString::fromUtf16(c.text)) << c.left;
    }
}

TEST(PitWindowsTable, StopsNewestFirstAndTheirTotal)
{
    PitRace race;
    race.model.LiveSessionInfo.RunType = u"R"_s;
    const int32_t c = race.addCar(u"7"_s, 120, 100);
    const auto stop = [&](int32_t lap, int32_t ms, int32_t elapsed) {
        TSectionTimes s;
        s.Lap = lap;
        s.SectionTime = ms;
        s.ElapsedTime = elapsed;
        race.car(c).PitLanePassages.append(s);
    };
    stop(20, 35000, 1200000);
    stop(60, 40000, 3600000);
    stop(100, 50000, 40000); // pit-lane time above its elapsed time: not in the total
    stop(130, 30000, 7000000); // after the car's laps: left alone
    race.refresh();
    ASSERT_GE(race.table.Cells.columnCount(), 12);
    EXPECT_EQ(race.table.Cells.title(10).Text, u"Stop -2"_s);
    EXPECT_EQ(race.table.Cells.title(6).Text, u"Stop N"_s);
    // Four stops in the list put the newest handled one in column 8.
    EXPECT_EQ(race.cell(0, 8), u"100(40)"_s);
    EXPECT_EQ(race.cell(0, 9), u"50.000"_s);
    EXPECT_EQ(race.cell(0, 12), u"20(20)"_s);
    EXPECT_EQ(race.cell(0, 3), u"1:15.000"_s);

    // Three stops: the newest in columns 6 and 7, the oldest in 10 and 11.
    race.car(c).PitLanePassages.setLength(3);
    race.refresh();
    EXPECT_EQ(race.cell(0, 6), u"100(40)"_s);
    EXPECT_EQ(race.cell(0, 7), u"50.000"_s);
    EXPECT_EQ(race.cell(0, 10), u"20(20)"_s);
    EXPECT_EQ(race.cell(0, 11), u"35.000"_s);
    EXPECT_EQ(race.cell(0, 12), QString());
}

// A race whose track length is unknown (reports imported without one): its cars, stops, totals
// and fuel are listed, and nothing that counts laps of the track is.
TEST(PitWindowsTable, RaceWithoutATrackLengthListsItsCarsAndTheirStops)
{
    PitRace race;
    race.model.LiveSessionInfo.TrackLength = 0;
    const int32_t c = race.addCar(u"7"_s, 40, 20);
    figures(race.car(c));
    race.addCar(u"12"_s, 39, 0);
    TSectionTimes s;
    s.Lap = 20;
    s.SectionTime = 35000;
    s.ElapsedTime = 1200000;
    race.car(c).PitLanePassages.append(s);
    race.model.TeamCarInfo = race.car(c);
    race.settings.DefaultFuelCapacity = 18.5;
    const PitWindowsResult result = race.refresh();
    ASSERT_EQ(race.table.Cells.rowCount(), 2);
    EXPECT_EQ(race.cell(0, 1), u"7"_s);
    EXPECT_EQ(race.cell(1, 1), u"12"_s);
    EXPECT_EQ(race.cell(0, 6), u"20(20)"_s);
    EXPECT_EQ(race.cell(0, 7), u"35.000"_s);
    EXPECT_EQ(race.cell(0, 3), u"35.000"_s);
    EXPECT_FALSE(race.cell(0, 4).isEmpty());
    EXPECT_EQ(race.cell(0, 5), QString());
    EXPECT_EQ(race.table.Cells.columnCount(), 8);
    EXPECT_TRUE(PitRace::windows(result, 0).empty());
    EXPECT_EQ(PitRace::markers(result, 0), (std::vector<int32_t> {41}));
    EXPECT_EQ(result.Picture.Axis.LapsPerTank, 0);
}

TEST(PitWindowsTable, PracticeFillsNamesAndStopsOnly)
{
    PitRace race;
    race.model.LiveSessionInfo.RunType = u"P"_s;
    const int32_t c = race.addCar(u"7"_s, 12, 0);
    race.car(c).FirstName = u"Ana"_s;
    TSectionTimes s;
    s.Lap = 5;
    s.SectionTime = 30000;
    s.ElapsedTime = 500000;
    race.car(c).PitLanePassages.append(s);
    race.refresh();
    EXPECT_EQ(race.cell(0, 0), u"1"_s);
    EXPECT_EQ(race.cell(0, 1), u"7"_s);
    EXPECT_EQ(race.cell(0, 2), u"Ana Driver 7"_s);
    EXPECT_EQ(race.cell(0, 6), u"5(5)"_s);
    for (int32_t column : {3, 4, 5})
        EXPECT_EQ(race.cell(0, column), QString()) << column;
}

TEST(PitWindowsTable, RowsKeptEmptiedAndShowAllCarsCheckedAgain)
{
    PitRace race;
    const int32_t pace = race.addCar(u"7"_s, 30, 14);
    race.addCar(u"12"_s, 30, 14);
    race.refresh();
    ASSERT_EQ(race.cell(0, 1), u"7"_s);
    // The same row now holds a pace car: it stays, empty, and nothing is drawn for it.
    race.car(pace).Number = u"PPS"_s;
    const PitWindowsResult result = race.refresh();
    EXPECT_EQ(race.table.Cells.rowCount(), 2);
    for (int32_t column = 0; column < race.table.Cells.columnCount(); ++column)
        EXPECT_EQ(race.cell(0, column), QString()) << column;
    EXPECT_TRUE(PitRace::markers(result, 0).empty());
    EXPECT_EQ(race.cell(1, 1), u"12"_s);
    EXPECT_FALSE(result.CheckShowAllCars);

    race.options.ShowAllCars = false;
    EXPECT_TRUE(race.refresh().CheckShowAllCars);
    race.settings.TeamCars = u"12"_s;
    EXPECT_FALSE(race.refresh().CheckShowAllCars);
}

TEST(PitWindowsTable, PitTimerAndMarkersFollowTheExactStatus)
{
    PitRace race;
    const int32_t inPit = race.addCar(u"7"_s, 30, 14, u"In Pit"_s);
    const int32_t upper = race.addCar(u"8"_s, 30, 14, u"IN PIT"_s);
    race.addCar(u"9"_s, 30, 14, u"(Active)"_s);
    for (const int32_t c : {inPit, upper}) {
        TSectionTimes s;
        s.Lap = 14;
        s.SectionTime = 30000;
        s.ElapsedTime = 500000;
        s.StartTOD = 950500; // 49.5 s before the session's 1000 s
        race.car(c).PitLanePassages.append(s);
    }
    race.car(inPit).PitLanePassages.append(race.car(inPit).PitLanePassages[0]);
    race.car(inPit).PitLanePassages[1].Lap = 30;
    race.car(inPit).LapList[30].FuelUsed = 0;
    const PitWindowsResult result = race.refresh();
    EXPECT_EQ(race.cell(0, 6), u"30"_s);
    EXPECT_EQ(race.cell(0, 7), u"50"_s);
    EXPECT_EQ(race.cell(1, 6), u"14(14)"_s);
    EXPECT_EQ(PitRace::markers(result, 1), (std::vector<int32_t> {0}));
    EXPECT_EQ(PitRace::markers(result, 0), (std::vector<int32_t> {31}));
    // The current window for "In Pit" and "IN PIT", none for "(Active)".
    EXPECT_EQ(PitRace::windows(result, 1).front(), (std::pair<int32_t, int32_t> {50, 54}));
    EXPECT_TRUE(PitRace::windows(result, 2).empty());
}

TEST(PitWindowsTable, TeamCarsPaintTheirRows)
{
    PitRace race;
    race.settings.TeamCars = u"7,12"_s;
    race.settings.GrowFont = 2;
    race.settings.TeamCarColor = 0x00A5FF;
    race.settings.HighlightColor = 0x00FF00;
    for (const char16_t *number : {u"7", u"12", u"17"})
        race.addCar(QString::fromUtf16(number), 30, 14);
    race.refresh();
    const CellStyle &own = race.table.Cells.at(0, 2).Style;
    EXPECT_EQ(own.Background, 0x00A5FF);
    EXPECT_EQ(own.SizeStep, 2);
    EXPECT_EQ(race.table.Cells.at(1, 2).Style.Background, 0x00FF00);
    EXPECT_EQ(race.table.Cells.at(1, 2).Style.SizeStep, 0);
    EXPECT_EQ(race.table.Cells.at(2, 2).Style.Background, Colors::White);
    EXPECT_TRUE(race.table.Cells.at(2, 2).Style.RightEdge);
}

TEST(PitWindowsPicture, StopsAndRefuelling)
{
    PitRace race;
    const int32_t c = race.addCar(u"7"_s, 40, 30);
    for (const int32_t lap : {20, 30}) {
        TSectionTimes s;
        s.Lap = lap;
        s.SectionTime = 30000;
        s.ElapsedTime = 500000;
        race.car(c).PitLanePassages.append(s);
    }
    race.car(c).LapList[20].FuelUsed = 3; // a stop without fuel
    race.car(c).LapList[19].TireType = u"A"_s;
    const PitWindowsResult result = race.refresh();
    std::vector<PitWindowItem> stints;
    for (const PitWindowItem &it : result.Picture.Items) {
        if (it.Kind == PitItemKind::StintBar)
            stints.push_back(it);
    }
    ASSERT_EQ(stints.size(), 3u);
    EXPECT_EQ(stints[0].StintLength, 20);
    EXPECT_FALSE(stints[0].Refuel);
    EXPECT_EQ(stints[0].TireType, u"A"_s);
    EXPECT_TRUE(stints[0].StopMarker);
    EXPECT_EQ(stints[1].StartLap, 20);
    EXPECT_TRUE(stints[1].Refuel);
    EXPECT_FALSE(stints[2].StopMarker); // the stint being driven
    EXPECT_EQ(StopMarkerTextColor(true), Colors::Red);
    EXPECT_EQ(StopMarkerTextColor(false), Colors::White);
    EXPECT_EQ(PositionMarkerLabel(u"PPS"_s), QString());
    EXPECT_EQ(PositionMarkerLabel(u"7"_s), u"7"_s);
}

TEST(PitWindowsPicture, RaceRunLongStretchesTheDisplayedRaceLaps)
{
    PitRace race;
    race.addCar(u"7"_s, 172, 160);
    race.refresh();
    EXPECT_EQ(race.model.ViewSessionInfo.RaceLaps, 173);
    EXPECT_EQ(race.model.LiveSessionInfo.RaceLaps, 170);
}

TEST(PitWindowsAxis, LapsToPixels)
{
    PitAxisInputs race;
    race.Race = true;
    race.RaceLaps = 200;
    race.LeaderCurrentLap = 50;
    const std::optional<PitWindowAxis> bars = BarAxis(race, 820);
    ASSERT_TRUE(bars);
    EXPECT_DOUBLE_EQ(bars->PixelsPerLap, 4.0);
    EXPECT_EQ(bars->x(50) + 5, 205);
    EXPECT_EQ(BackgroundAxis(race, 820, 20)->LabelStep, 5);
    EXPECT_EQ(BackgroundAxis(race, 820, 21)->LabelStep, 10);

    PitAxisInputs practice;
    practice.LeaderCurrentLap = 8;
    const PitWindowAxis axis = *BackgroundAxis(practice, 820, 20);
    EXPECT_EQ(axis.First, 0);
    EXPECT_EQ(axis.Last, 20);
    EXPECT_EQ(axis.LabelStep, 1);

    PitAxisInputs zoom = race;
    zoom.ZoomIn = true;
    zoom.OwnLaps = 100;
    zoom.LapsPerTank = 40;
    zoom.LeaderCurrentLap = 101;
    zoom.LeaderLapsToGo = 100; // projected finish 200
    EXPECT_EQ(BarAxis(zoom, 820)->First, 40);
    EXPECT_EQ(BarAxis(zoom, 820)->Last, 180);
    zoom.LeaderLapsToGo = 50; // 150
    EXPECT_EQ(BarAxis(zoom, 820)->Last, 150);

    EXPECT_FALSE(BarAxis(race, 10));
    EXPECT_FALSE(BackgroundAxis(race, 10, 20));
    // A picture so narrow that no label fits still ends its step search.
    EXPECT_EQ(BackgroundAxis(race, 21, 20)->LabelStep, 200);
}

TEST(PitWindowsAxis, ShortWindowBarWritesItsLapsOutside)
{
    const WindowBarLabels inside = PlaceWindowBarLabels(100, 160, 12, 12, 36);
    EXPECT_TRUE(inside.Inside);
    EXPECT_EQ(inside.StartX, 102);
    EXPECT_EQ(inside.EndX, 146);
    const WindowBarLabels outside = PlaceWindowBarLabels(100, 120, 12, 12, 36);
    EXPECT_FALSE(outside.Inside);
    EXPECT_EQ(outside.StartX, 86);
    EXPECT_EQ(outside.EndX, 122);
}

} // namespace
