#include "analysis/results/greenlapcolumns.h"

#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>

namespace vantrel {

namespace {

// What the lap-chart test falls back to when the chart cannot tell: "GLSP"
// wants the car's own lap green at both ends, "LST" only at its start.
enum class OwnLapsRule { BothEnds, StartOnly };

bool hasLeader(const DynArray<TLapInfo> &positions)
{
    return positions.length() >= 2;
}

// Whether lap j of the car ran under green, judged by the leader's entries of
// the lap chart at the start and end of the leader lap the car's lap belongs
// to: the start may also be unknown ("U"), the end the chequered flag ("K").
// Without a leader at both ends the car's own laps decide.
bool greenByLapChart(
    const TCompetitorInfo &car, const SessionModel &model, int64_t j, OwnLapsRule rule)
{
    const TLapTimesArray &laps = car.LapList;
    if (j >= laps.length())
        return false;
    const TLapChartPositions &chart = model.LapChartPositions;
    const int64_t l = laps[j].LeaderLap;
    if (l >= 1 && l < chart.length() && hasLeader(chart[l]) && hasLeader(chart[l - 1]))
        return startsWithOneOf(chart[l - 1][1].TrackStatus, u"GU")
            && startsWithOneOf(chart[l][1].TrackStatus, u"GK");
    const bool started = startsWithOneOf(laps[j - 1].TrackStatus, u"G");
    if (rule == OwnLapsRule::StartOnly)
        return started;
    return started && startsWithOneOf(laps[j].TrackStatus, u"G");
}

// Laps from..to (inclusive) green by the lap chart. Laps past the car's list
// are never green, so the count stops there; a range that starts below the
// list fails on its first lap.
int64_t greenLapsByLapChart(const TCompetitorInfo &car, const SessionModel &model, int64_t from,
    int64_t to, OwnLapsRule rule)
{
    to = std::min(to, car.LapList.high());
    int64_t count = 0;
    for (int64_t j = from; j <= to; ++j) {
        if (greenByLapChart(car, model, j, rule))
            ++count;
    }
    return count;
}

// Laps from..to (inclusive) whose own track status and that of the lap before
// both begin with "G". Only laps 1 to the list's last can qualify.
int64_t greenLapsByOwnLaps(const TCompetitorInfo &car, int64_t from, int64_t to)
{
    const TLapTimesArray &laps = car.LapList;
    from = std::max<int64_t>(from, 1);
    to = std::min(to, laps.high());
    int64_t count = 0;
    for (int64_t j = from; j <= to; ++j) {
        if (startsWithOneOf(laps[j].TrackStatus, u"G")
            && startsWithOneOf(laps[j - 1].TrackStatus, u"G"))
            ++count;
    }
    return count;
}

int64_t lapsSincePit(const TCompetitorInfo &car)
{
    return std::max<int64_t>(checkedSub(int64_t(car.Laps), car.LastPitLap), 0);
}

int64_t stintLaps(const TStint &stint)
{
    return int64_t(stint.EndLap) - stint.StartLap + 1;
}

} // namespace

QString LapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(lapsSincePit(car));
}

QString GreenLapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    return QString::number(greenLapsByLapChart(car, context.model,
        checkedAdd(car.LastPitLap, int64_t(1)), car.Laps, OwnLapsRule::BothEnds));
}

QString LapsSinceTireChangeCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const QString count = QString::number(greenLapsByLapChart(
        car, context.model, int64_t(car.TireChangeLap) + 1, car.Laps, OwnLapsRule::StartOnly));
    // Without a recorded tyre change the count runs from the start, which
    // the parentheses say.
    if (car.TireChangeLap != car.LastPitLap && car.TireChangeLap <= 0)
        return u'(' + count + u')';
    return count;
}

QString MostLapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    if (car.Stints.isEmpty())
        return {};
    int64_t most = lapsSincePit(car);
    for (const TStint &stint : car.Stints)
        most = std::max(most, stintLaps(stint));
    return QString::number(most);
}

QString MostGreenLapsSincePitCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    if (car.Stints.isEmpty())
        return {};
    int64_t most = greenLapsByOwnLaps(car, car.LastPitLap, car.CurrentLap);
    for (const TStint &stint : car.Stints)
        most = std::max(most, greenLapsByOwnLaps(car, stint.StartLap, stint.EndLap));
    return QString::number(most);
}

QString PreviousStintLapsCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    const DynArray<TStint> &stints = car.Stints;
    if (stints.isEmpty())
        return {};
    // While the last stint is open its end lap is not set yet; the stint
    // before it is then the one that ended.
    const TStint &last = stints[stints.high()];
    if (last.EndLap > 0)
        return QString::number(stintLaps(last));
    if (stints.length() >= 2 && stints[stints.high() - 1].EndLap > 0)
        return QString::number(stintLaps(stints[stints.high() - 1]));
    return {};
}

} // namespace vantrel
