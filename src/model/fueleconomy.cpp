/*
 * Keeps each car's economies, tank capacity and per-lap fuel totals, and works out from them the
 * lap of its next stop. Figures come from the ini file, the saved panel or an import; the ini read
 * and the panel save then rebuild the window laps and refresh the lap fuel, in that order after
 * the figures are set. Lap fuel is a running total since the last stop, so each count goes upward
 * from a lap whose total is known. Most writes go to the live session and its cars, while the last
 * few functions write to the displayed copies.
 */
#include "model/fueleconomy.h"

#include "model/classes.h"
#include "model/fuelwindows.h"
#include "platform/checked.h"
#include "platform/inifile.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The fuel of lap j on top of lap j - 1: green when both laps were green.
double fuelLapStep(const TCompetitorInfo &car, int64_t j, double length)
{
    // Unlike CountLapFuel, this accepts "G" alone as green for the lap itself, and lap 1 also
    // needs a green lap 0. j must be at least 1.
    const bool green
        = car.LapList[j].TrackStatus == u"G"_s && car.LapList[j - 1].TrackStatus == u"G"_s;
    return length / (green ? car.FuelGreen : car.FuelYellow);
}

// The stint from the last stop counted again: from the pace-lap fuel before the first stop,
// from 0 on the stop's lap otherwise. The caller has checked every index.
void fuelRecount(TCompetitorInfo &car, double length, double paceFuel)
{
    // The starting lap is fixed first, since the loop adds to it. When the car is on its pit lap
    // the loop does not run and the total is simply 0.
    const int64_t from = car.LastPitLap;
    if (from == 0)
        car.LapList[0].FuelUsed = paceFuel;
    else
        car.LapList[from].FuelUsed = 0;
    for (int64_t j = from + 1; j <= car.Laps; ++j)
        car.LapList[j].FuelUsed = car.LapList[j - 1].FuelUsed + fuelLapStep(car, j, length);
}

} // namespace

double MpgToLitresPer100Km(double value)
{
    // The formula is its own inverse: 4 mpg gives about 58.8 litres, and 58.8 litres gives 4 mpg
    // again.
    return MpgLitresPer100Km / value;
}

double ReadFuelNumber(
    const IniFile &ini, const QString &section, const QString &key, double defaultValue)
{
    QString text = ini.readString(section, key, QString()).trimmed();
    // A lone comma is taken as the decimal sign only when there is no point, so "3,25" reads as
    // 3.25.
    if (!text.contains(u'.') && text.count(u',') == 1)
        text.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) ? value : defaultValue;
}

void ReadCarFuelFigures(const IniFile &ini, TCompetitorInfo &car, double defaultCapacity)
{
    const QString common = u"FuelEconomy"_s;
    const QString own = u"Car_"_s + car.Number;
    // The shared section's result is the default for the car's own key, so a car value that cannot
    // be read falls back to the shared one and then to the built-in one. car.Number must be set
    // beforehand because it names the section.
    car.FuelGreen = ReadFuelNumber(
        ini, own, u"Green"_s, ReadFuelNumber(ini, common, u"Green"_s, DefaultFuelGreen));
    car.FuelYellow = ReadFuelNumber(
        ini, own, u"Yellow"_s, ReadFuelNumber(ini, common, u"Yellow"_s, DefaultFuelYellow));
    car.FuelCapacity = ReadFuelNumber(
        ini, own, u"Capacity"_s, ReadFuelNumber(ini, common, u"Capacity"_s, defaultCapacity));
}

TCompetitorInfo getFuelEconomy(
    const SessionModel &model, TCompetitorInfo car, const QString &dataFolder)
{
    const TSessionInfo &session = model.LiveSessionInfo;
    if (!(session.TrackLength > 0))
        return car;
    const IniFile ini(QDir(dataFolder).filePath(u"FuelEconomy.ini"_s));
    ReadCarFuelFigures(ini, car, model.FuelCapacity);
    RebuildPitWindowLaps(session, car);
    RefreshLapFuel(session, car, LapFuelForm::Reading);
    return car;
}

void RebuildPitWindowLaps(const TSessionInfo &session, TCompetitorInfo &car)
{
    // SetFuelWindowLaps divides by these values. Old windows are cleared here, whereas
    // CalcFuelWindows keeps them.
    if (!(session.TrackLength > 0 && car.FuelCapacity > 0 && car.FuelGreen > 0)) {
        car.FuelWindows.setLength(0);
        return;
    }
    SetFuelWindowLaps(car, session.RaceLaps, session.PaceLaps, session.TrackLength);
}

void RefreshLapFuel(const TSessionInfo &session, TCompetitorInfo &car, LapFuelForm form)
{
    const double length = session.TrackLength;
    if (!(car.FuelGreen > 0) || !(car.FuelYellow > 0) || !(length > 0))
        return;
    const double paceFuel = length / car.FuelYellow * session.PaceLaps;
    const int64_t laps = car.Laps;
    if (laps < 1) {
        // Reading fills laps 0 and 1 with the pace-lap fuel, growing the list if needed; saving
        // fills lap 0 alone, as laps is below 1 here.
        if (form == LapFuelForm::Reading) {
            if (car.LapList.length() < 2)
                car.LapList.setLength(2);
            car.LapList[0].FuelUsed = paceFuel;
            car.LapList[1].FuelUsed = paceFuel;
        } else {
            if (car.LapList.isEmpty())
                car.LapList.setLength(1);
            car.LapList[std::max<int64_t>(laps, 0)].FuelUsed = paceFuel;
        }
        return;
    }
    // A last stop outside the laps run is a fault of the record; nothing can be counted from it.
    if (car.LapList.length() <= laps || car.LastPitLap < 0 || car.LastPitLap > laps)
        return;
    const double used = car.LapList[laps].FuelUsed;
    // A total of 0 is taken as not yet counted, and one above the capacity as impossible. A total
    // in between is kept, even if the economies have just changed.
    const bool recount = used > car.FuelCapacity || used == 0;
    if (form == LapFuelForm::Saving) {
        if (recount)
            fuelRecount(car, length, paceFuel);
    } else if (recount && laps != car.LastPitLap) {
        fuelRecount(car, length, paceFuel);
    } else if (used > car.FuelCapacity) {
        car.LapList[laps].FuelUsed = 0;
    }
}

void CountLapFuel(
    TCompetitorInfo &car, int64_t n, const QString &flag, double trackLength, int32_t pitInLine)
{
    TLapTimesArray &laps = car.LapList;
    TLapTimes &l = laps[n];
    // pitInLine is checked against Crossings before it is used as an index. If it does not fit, a
    // pit lap is counted like a running lap.
    if (n > 0 && l.LapStatus == u"P"_s && pitInLine >= 0 && pitInLine < l.Crossings.length()
        && l.Crossings[pitInLine].TrackStatus != u"R"_s) {
        if (l.FuelUsed > 0)
            l.FuelUsed = 0;
        return;
    }
    // "W" and "K" count as green for the lap itself, but the lap before must be exactly "G",
    // unless this is lap 1. With 2.0 gallons before, 1.3 miles at 3.25 mpg makes 2.4.
    const bool greenRunning = flag == u"G"_s || flag == u"W"_s || flag == u"K"_s;
    if (greenRunning && n > 0 && (n < 2 || laps[n - 1].TrackStatus == u"G"_s) && car.FuelGreen > 0)
        l.FuelUsed = laps[n - 1].FuelUsed + trackLength / car.FuelGreen;
    else if (n > 0 && car.FuelYellow > 0)
        l.FuelUsed = laps[n - 1].FuelUsed + trackLength / car.FuelYellow;
}

void RecountLapFuel(SessionModel &model)
{
    const double length = model.LiveSessionInfo.TrackLength;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        // An empty list has no lap to visit. Laps go upward because each count builds on the one
        // before.
        const int64_t last = std::min<int64_t>(car.Laps, car.LapList.high());
        for (int64_t n = 1; n <= last; ++n)
            CountLapFuel(car, n, car.LapList[n].TrackStatus, length, model.PitInLineIndex);
    }
}

void FillFuelDefaults(SessionModel &model, double green, double yellow, int32_t paceLaps)
{
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        // Exactly 0 stands for a figure not set; a negative economy is kept.
        if (car.FuelGreen == 0)
            car.FuelGreen = green;
        if (car.FuelYellow == 0)
            car.FuelYellow = yellow;
    }
    if (model.LiveSessionInfo.PaceLaps == 0)
        model.LiveSessionInfo.PaceLaps = paceLaps;
}

void StoreFuelPanel(SessionModel &model, const FuelPanelSave &save, IniFile &ini,
    const CarSettingsFolders &folders)
{
    const QString common = u"FuelEconomy"_s;
    // A typed key is stored as its own text, so the file keeps the form the user entered.
    if (save.GreenKey.isEmpty())
        ini.writeFloat(common, u"Green"_s, save.Green);
    else
        ini.writeString(common, u"Green"_s, save.GreenKey);
    if (save.YellowKey.isEmpty())
        ini.writeFloat(common, u"Yellow"_s, save.Yellow);
    else
        ini.writeString(common, u"Yellow"_s, save.YellowKey);
    // The session is updated before the rows, whose window laps and lap fuel are worked out from
    // these values.
    TSessionInfo &session = model.LiveSessionInfo;
    session.TrackLength = save.TrackLength;
    session.RaceLaps = save.RaceLaps;
    session.PaceLaps = save.PaceLaps;
    session.ScheduledDuration = save.Duration;
    ini.writeInteger(common, u"PaceLaps"_s, save.PaceLaps);
    if (model.LiveCompetitors.isEmpty())
        return;
    for (const FuelSaveRow &row : save.Rows) {
        int32_t index = row.Row;
        // The row's position is a shortcut that holds only while the same car is still there;
        // otherwise the car is looked up by number.
        if (!ValidIndex(index, model.LiveCompetitors.length())
            || model.LiveCompetitors[index].Number != row.Car) {
            try {
                index = FindOrAddCompetitor(model, row.Car, -1, true, -1, -1, false, folders);
            } catch (const FieldFullError &) {
                continue;
            }
        }
        if (!ValidIndex(index, model.LiveCompetitors.length()))
            continue;
        // The reference is taken after the lookup, which can add a car to the list. The one panel
        // capacity goes to each stored car but is not written to the file.
        TCompetitorInfo &car = model.LiveCompetitors[index];
        car.FuelGreen = row.Green;
        car.FuelYellow = row.Yellow;
        car.FuelCapacity = save.Capacity;
        const QString own = u"Car_"_s + car.Number;
        ini.writeFloat(own, u"Green"_s, car.FuelGreen);
        ini.writeFloat(own, u"Yellow"_s, car.FuelYellow);
        if (session.TrackLength > 0 && session.RaceLaps > 0)
            RebuildPitWindowLaps(session, car);
        RefreshLapFuel(session, car, LapFuelForm::Saving);
    }
}

void StoreFuelImport(SessionModel &model, const std::vector<FuelImportLine> &lines, IniFile &ini,
    const CarSettingsFolders &folders)
{
    for (const FuelImportLine &line : lines) {
        int32_t index = -1;
        try {
            index = FindOrAddCompetitor(model, line.Car, -1, true, -1, -1, false, folders);
        } catch (const FieldFullError &) {
            continue;
        }
        if (!ValidIndex(index, model.LiveCompetitors.length()))
            continue;
        TCompetitorInfo &car = model.LiveCompetitors[index];
        // An existing driver or class wins over the import. The class name and its index are set
        // together so that they agree.
        if (car.Driver.isEmpty() && line.Driver)
            car.Driver = *line.Driver;
        if (car.ClassName.isEmpty() && !line.ClassName.isEmpty()) {
            car.ClassName = line.ClassName;
            car.ClassIndex = FindOrAddClass(model, line.ClassName, true, folders.dataFolder);
        }
        const QString own = u"Car_"_s + car.Number;
        // Not-given values are -1 and fail this test, leaving both the car and its file section as
        // they were. The capacity below is set on the car alone.
        if (line.Green > 0) {
            car.FuelGreen = line.Green;
            ini.writeFloat(own, u"Green"_s, line.Green);
        }
        if (line.Yellow > 0) {
            car.FuelYellow = line.Yellow;
            ini.writeFloat(own, u"Yellow"_s, line.Yellow);
        }
        if (line.Capacity > 0)
            car.FuelCapacity = line.Capacity;
    }
}

void StoreFuelFigures(SessionModel &model, int32_t competitorIndex, const TCompetitorInfo &car)
{
    // Replaces the whole displayed record, so the caller must pass a valid index and a complete
    // car.
    model.ViewCompetitors[competitorIndex] = car;
}

void SetGreenFlagStops(SessionModel &model, int32_t competitorIndex, int32_t lap)
{
    model.ViewCompetitors[competitorIndex].GreenFlagStops = lap;
}

int32_t TankLaps(double capacity, double economy, double length)
{
    const double laps = capacity * economy / length;
    // The negated test also catches a NaN. The cap of 1e6 below keeps the conversion to 32 bits in
    // range. For example, 18 gallons at 3.25 mpg over 2.5 miles is 23.4, giving 23 laps.
    if (!(laps >= 1) || !std::isfinite(laps))
        return 0;
    return int32_t(std::min(laps, 1e6));
}

std::optional<int32_t> NextStopLap(const TCompetitorInfo &car, double trackLength)
{
    if (!(car.FuelGreen > 0) || car.Laps < 0 || car.Laps >= car.LapList.length())
        return std::nullopt;
    const double used = car.LapList[car.Laps].FuelUsed;
    double left = car.FuelCapacity - used;
    // The count already exceeds the tank, so the stop is due on the next lap.
    if (left < 0)
        return checkedAdd(car.Laps, int32_t(1));
    // The newest lap's fuel is not counted yet: the lap before tells what is left.
    if (!(used > 0) && car.Laps != car.LastPitLap && car.Laps != 0)
        left = car.FuelCapacity - car.LapList[car.Laps - 1].FuelUsed;
    // On lap 30 with 8 of 18 gallons used, 10 remain; at 3.25 mpg over 2.5 miles that is 13 laps,
    // so lap 43.
    return checkedAdd(car.Laps, TankLaps(left, car.FuelGreen, trackLength));
}

void ExtendViewRaceLaps(SessionModel &model, int32_t currentLap)
{
    TSessionInfo &session = model.ViewSessionInfo;
    // Only the first letter of the status is compared. The race laps are raised and never lowered,
    // and a race with no lap count stays without one.
    const QString flag = session.TrackStatus.left(1);
    if (session.RunType == u"R"_s && session.RaceLaps > 0 && session.RaceLaps < currentLap
        && currentLap < 6000 && (flag == u"G"_s || flag == u"R"_s || flag == u"Y"_s))
        session.RaceLaps = currentLap;
}

} // namespace vantrel
