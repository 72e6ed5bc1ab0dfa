#include "model/fueleconomy.h"

#include "platform/inifile.h"

#include <QDir>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The fuel of lap j on top of lap j - 1: green when both laps were green.
double lapFuel(const TCompetitorInfo &car, int64_t j, double length)
{
    const bool green
        = car.LapList[j].TrackStatus == u"G"_s && car.LapList[j - 1].TrackStatus == u"G"_s;
    return length / (green ? car.FuelGreen : car.FuelYellow);
}

void recount(TCompetitorInfo &car, double length, double paceFuel)
{
    const int64_t from = car.LastPitLap;
    if (from == 0)
        car.LapList[0].FuelUsed = paceFuel;
    else
        car.LapList[from].FuelUsed = 0;
    for (int64_t j = from + 1; j <= car.Laps; ++j)
        car.LapList[j].FuelUsed = car.LapList[j - 1].FuelUsed + lapFuel(car, j, length);
}

// The fuel windows counted back from the race's last lap in steps of one tank's range.
void fuelWindows(TCompetitorInfo &car, const TSessionInfo &session)
{
    const double length = session.TrackLength;
    const double tank = car.FuelCapacity * car.FuelGreen / length;
    if (!(tank > 0) || !std::isfinite(tank))
        return;
    const double count = std::trunc(double(session.RaceLaps + session.PaceLaps) / tank);
    // A tank that lasts less than a lap would ask for more windows than laps.
    const int64_t n = count >= 1 ? int64_t(std::min(count, 9999.0)) : 0;
    car.FuelWindows.setLength(n);
    const int64_t step = int64_t(std::trunc(tank));
    int64_t lap = int64_t(session.RaceLaps) - step;
    for (int64_t k = n - 1; k >= 0; --k, lap -= step)
        car.FuelWindows[k] = int32_t(lap);
}

} // namespace

TCompetitorInfo getFuelEconomy(
    const SessionModel &model, TCompetitorInfo car, const QString &dataFolder)
{
    const TSessionInfo &session = model.LiveSessionInfo;
    const double length = session.TrackLength;
    if (!(length > 0))
        return car;
    const IniFile ini(QDir(dataFolder).filePath(u"FuelEconomy.ini"_s));
    const QString common = u"FuelEconomy"_s;
    const QString own = u"Car_"_s + car.Number;
    car.FuelGreen = ini.readFloat(own, u"Green"_s, ini.readFloat(common, u"Green"_s, 3.25));
    car.FuelYellow = ini.readFloat(own, u"Yellow"_s, ini.readFloat(common, u"Yellow"_s, 7.0));
    car.FuelCapacity = ini.readFloat(
        own, u"Capacity"_s, ini.readFloat(common, u"Capacity"_s, model.FuelCapacity));
    fuelWindows(car, session);

    // Economies of 0 in the file leave the lap fuel as it is: it cannot be counted.
    if (!(car.FuelGreen > 0) || !(car.FuelYellow > 0))
        return car;
    const double paceFuel = length / car.FuelYellow * session.PaceLaps;
    if (car.Laps < 1) {
        if (car.LapList.length() < 2)
            car.LapList.setLength(2);
        car.LapList[0].FuelUsed = paceFuel;
        car.LapList[1].FuelUsed = paceFuel;
        return car;
    }
    if (car.LapList.length() <= car.Laps || car.LastPitLap < 0 || car.LastPitLap > car.Laps)
        return car;
    const double used = car.LapList[car.Laps].FuelUsed;
    if ((used > car.FuelCapacity || used == 0) && car.Laps != car.LastPitLap)
        recount(car, length, paceFuel);
    else if (used > car.FuelCapacity)
        car.LapList[car.Laps].FuelUsed = 0;
    return car;
}

void StoreFuelFigures(SessionModel &model, int32_t competitorIndex, const TCompetitorInfo &car)
{
    model.ViewCompetitors[competitorIndex] = car;
}

void SetGreenFlagStops(SessionModel &model, int32_t competitorIndex, int32_t lap)
{
    model.ViewCompetitors[competitorIndex].GreenFlagStops = lap;
}

void ExtendViewRaceLaps(SessionModel &model, int32_t currentLap)
{
    TSessionInfo &session = model.ViewSessionInfo;
    const QString flag = session.TrackStatus.left(1);
    if (session.RunType == u"R"_s && session.RaceLaps > 0 && session.RaceLaps < currentLap
        && currentLap < 6000 && (flag == u"G"_s || flag == u"R"_s || flag == u"Y"_s))
        session.RaceLaps = currentLap;
}

} // namespace vantrel
