#include "analysis/results/lapcolumns.h"

#include "analysis/results/columndispatch.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A "TOP_" lap counts only below this many time units, whatever the unit.
constexpr int64_t TopLapLimit = 3599999;

QString lapNumber(int64_t value)
{
    return QString::number(value);
}

QString lapTimeText(int64_t value, const TSessionInfo &session, const ResultsCellContext &context)
{
    return ResultsTimeText(value, session, context.text);
}

// A lap time as speed over the lap with Show As Speed, else as time; a lap
// without a time shows the time text of 0.
QString lapText(
    int64_t value, const TSessionInfo &session, const ResultsCellContext &context, bool asSpeed)
{
    if (asSpeed && value > 0)
        return ResultsSpeedText(session.TrackLength, value, session, context.text);
    return lapTimeText(value, session, context);
}

// The lap `offset` places after the car's fastest lap in its laps sorted by
// time (0 = the fastest). The laps without a time (lap 0 and the lap in
// progress) sort before it and are passed over. The slowest completed lap is
// the list's last element and counts; past it there is no lap.
QString nthFastestLap(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, bool asSpeed, int64_t offset)
{
    const TLapTimesArray &sorted = car.SortedLaps;
    int64_t i = 0;
    while (i < sorted.high() && sorted[i].LapTime < car.FastTime)
        ++i;
    const int64_t j = checkedAdd(i, offset);
    const int64_t value = j >= 0 && j <= sorted.high() ? sorted[j].LapTime : 0;
    return lapText(value, session, context, asSpeed);
}

// The fastest lap with a time under one hour (units of the live session) that
// passes `accept`, the first of equals; -1 for none. Lap 0 is no lap.
template<typename Accept>
int64_t fastestLapWhere(
    const TCompetitorInfo &car, const ResultsCellContext &context, Accept accept)
{
    const int64_t hour
        = checkedMul(int64_t(context.model.LiveSessionInfo.TimeUnit), int64_t(3600000));
    const TLapTimesArray &laps = car.LapList;
    int64_t best = -1;
    for (int64_t k = 1; k < laps.length(); ++k) {
        const TLapTimes &lap = laps[k];
        if (lap.LapTime <= 0 || lap.LapTime >= hour || !accept(lap))
            continue;
        if (best < 0 || lap.LapTime < laps[best].LapTime)
            best = k;
    }
    return best;
}

QString liveTimeText(int64_t value, const ResultsCellContext &context)
{
    return ResultsTimeText(value, context.model.LiveSessionInfo, context.text);
}

} // namespace

QString LastLapRankCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return car.LastLapRank > 0 ? lapNumber(car.LastLapRank) : u"-"_s;
}

QString NonTowRankCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.NonTowFastLap > 0 ? lapNumber(car.NonTowRank) : u"-"_s;
}

QString NonTowFastLapCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return car.NonTowFastLap > 0 ? lapNumber(car.NonTowFastLap) : u"-"_s;
}

QString NonTowFastTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    return lapTimeText(car.NonTowFastTime, session, context);
}

QString NonTowFastSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (car.NonTowFastTime <= 0)
        return u"---.---"_s;
    return ResultsSpeedText(session.TrackLength, car.NonTowFastTime, session, context.text);
}

QString RollingAverageCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return lapText(car.RollingAverage, session, context, column.Flag);
}

QString SecondFastestLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return nthFastestLap(car, session, context, column.Flag, 1);
}

QString FastLapOffAlternateCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const int64_t k = fastestLapWhere(
        car, context, [](const TLapTimes &lap) { return !lap.TireType.contains(u'A'); });
    return k < 0 ? QString() : liveTimeText(car.LapList[k].LapTime, context);
}

QString FastLapWithPushToPassCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const int64_t k
        = fastestLapWhere(car, context, [](const TLapTimes &lap) { return lap.DP2P > 0; });
    if (k < 0)
        return {};
    const TLapTimes &lap = car.LapList[k];
    return liveTimeText(lap.LapTime, context) + u'(' + lapNumber(lap.DP2P) + u')';
}

QString FastLapWithoutPushToPassCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const int64_t k
        = fastestLapWhere(car, context, [](const TLapTimes &lap) { return lap.DP2P == 0; });
    return k < 0 ? QString() : liveTimeText(car.LapList[k].LapTime, context);
}

QString PositionsGainedCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return lapNumber(checkedNarrow<int32_t>(checkedSub(car.StartPosition, int64_t(car.Rank))));
}

QString PassesCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return lapNumber(car.Passes);
}

QString MaximumLapsCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    int32_t laps = checkedAdd(car.LapsToGo, car.Laps);
    // A race ends at its distance however many laps the clock would allow.
    const TSessionInfo &live = context.model.LiveSessionInfo;
    if (live.RunType == u"R" && live.RaceLaps > 0)
        laps = std::min(laps, live.RaceLaps);
    return lapNumber(laps);
}

QString LapsToGoCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return lapNumber(car.LapsToGo);
}

QString MarkerCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    switch (car.Marker) {
    case 0:
        return {};
    case 4:
        return u"*\u2B9D"_s; // upwards arrowhead
    case 5:
        return u"-\u2B9F"_s; // downwards arrowhead
    default:
        return lapNumber(car.Marker);
    }
}

QString NthFastestLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return nthFastestLap(
        car, session, context, column.Flag, checkedSub(int64_t(column.Number), int64_t(1)));
}

QString LapTimeOfLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    // The list's last element is the lap in progress, which has no time yet.
    const int64_t n = column.Number;
    const int64_t value = n >= 0 && n < car.LapList.high() ? car.LapList[n].LapTime : 0;
    return lapText(value, session, context, column.Flag);
}

QString RankAfterLapCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &column)
{
    const int64_t n = column.Number;
    if (n < 0 || n >= car.LapList.high() || car.LapList[n].Rank < 1)
        return {};
    return lapNumber(car.LapList[n].Rank);
}

QString QualifyingRankAfterLapCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &column)
{
    const int64_t n = column.Number;
    if (n < 0 || n > car.QLapTimes.high() || car.QLapTimes[n].Rank < 1)
        return {};
    return lapNumber(car.QLapTimes[n].Rank);
}

QString TopLapsAverageCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    const int32_t wanted = TopLapsCount(column, car);
    int32_t taken = 0;
    int32_t sum = 0;
    for (const TLapTimes &lap : car.SortedLaps) {
        if (taken >= wanted)
            break;
        if (lap.LapTime <= 0 || lap.LapTime >= TopLapLimit)
            continue;
        sum = checkedAdd(sum, int32_t(lap.LapTime));
        ++taken;
    }
    if (taken != wanted || sum <= 0)
        return {};
    if (column.Flag) {
        // The lap length over the average lap is n laps over their sum.
        return ResultsSpeedText(session.TrackLength * double(wanted), sum, session, context.text);
    }
    return ResultsFractionalTimeText(
        double(sum) / double(wanted), context.model.LiveSessionInfo, context.text);
}

} // namespace vantrel
