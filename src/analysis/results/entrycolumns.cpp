/*
 * Turns one car's record into the text of its entry, driver and tyre cells. The formatters take
 * the same four arguments and return a string, and an empty string leaves the cell blank. The two
 * driver fast-lap cells share one lookup by name in the car's driver list and fall back to the
 * car's own figures only when the list or the current name is empty. The tyre cell adds up laps
 * over the stints, sorting them into three counters by tyre text.
 */
#include "analysis/results/entrycolumns.h"

#include "model/lapvalidity.h"

#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The current driver's entry in the car's driver list, or null. A lookup
// only: a name not in the list is not added, as the live record's list is
// shared with this copy.
const TTeamDriver *currentDriver(const TCompetitorInfo &car)
{
    if (car.Drivers.isEmpty() || car.Driver.isEmpty())
        return nullptr;
    for (int64_t i = 0; i < car.Drivers.length(); ++i) {
        if (car.Drivers[i].DisplayName == car.Driver)
            return &car.Drivers[i];
    }
    return nullptr;
}

// The counter of a tyre type: alternate for a text with "A", wet for one with
// "W", else primary.
size_t tireCounter(const QString &tireType)
{
    // The test for "A" comes first, so a text holding both letters counts as alternate. The match
    // is case-sensitive, and an empty text counts as primary.
    if (tireType.contains(u'A'))
        return 1;
    if (tireType.contains(u'W'))
        return 2;
    return 0;
}

} // namespace

QString TeamCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.TeamName.trimmed();
}

QString SponsorCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Sponsor.trimmed();
}

QString EngineCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Engine.trimmed();
}

QString MakeCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Make.trimmed();
}

QString DriverIdCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    const QString index = QString::number(car.CurrentDriverIndex);
    // Both sides are compared as text, so an id equal to the index is written once. The length
    // test must come first, as it keeps the read of element 1 in range.
    if (car.DriverID.length() >= 2 && car.DriverID[1] != index)
        return car.DriverID[1] + u'/' + index;
    return index;
}

QString LicenseCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return DriverLicenseText(car.Driver, car);
}

QString DriverFastLapCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    // Once the car has both a list and a current name, a driver who is missing from the list or
    // has no best lap gives an empty cell, not the car's lap, which may be another driver's.
    if (!car.Drivers.isEmpty() && !car.Driver.isEmpty()) {
        const TTeamDriver *driver = currentDriver(car);
        if (driver == nullptr || driver->BestLapNumber <= 0)
            return {};
        return QString::number(driver->BestLapNumber);
    }
    if (car.FastLap < 1)
        return {};
    return QString::number(car.FastLap);
}

QString DriverFastTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (!car.Drivers.isEmpty() && !car.Driver.isEmpty()) {
        const TTeamDriver *driver = currentDriver(car);
        if (driver == nullptr || driver->BestTime <= 0
            || !BelowOneHour(driver->BestTime, context.text))
            return {};
        return ResultsTimeText(driver->BestTime, session, context.text);
    }
    if (!BelowOneHour(car.FastTime, context.text))
        return {};
    return ResultsTimeText(car.FastTime, session, context.text);
}

QString TireLapsCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    std::array<int64_t, 3> laps {};
    const int64_t current = car.CurrentLap;
    for (const TStint &stint : car.Stints) {
        // A stint counts as running while its end lies before its start or has not fallen behind
        // the current lap.
        const bool running = stint.EndLap < stint.StartLap || stint.EndLap >= current;
        if (running) {
            // A stint that starts on or after the current lap has no completed lap yet, and
            // subtracting would give zero or less.
            if (stint.StartLap >= current)
                continue;
            // The stint's own tyre may have changed since it began: the car's
            // tyre now counts.
            laps[tireCounter(car.Tire)] += current - stint.StartLap;
        } else {
            // Both end laps belong to the stint, hence the 1. With a stint of laps 1 to 10 on
            // primary and a running one from lap 11 on wet at current lap 15, the cell reads
            // "10/0/4".
            laps[tireCounter(stint.TireType)] += int64_t(stint.EndLap) - stint.StartLap + 1;
        }
    }
    return QString::number(laps[0]) + u'/' + QString::number(laps[1]) + u'/'
        + QString::number(laps[2]);
}

} // namespace vantrel
