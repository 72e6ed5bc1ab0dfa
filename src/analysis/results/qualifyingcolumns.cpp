/*
 * Formats a car's qualifying run as times, speeds and plain numbers. The lap columns share one
 * template, which reads the run's own laps once they are all there and the ordinary lap list
 * before that. The total, average and speed columns work from the run's total time and lap count.
 * The target column alone looks beyond the car it is given and sets that car's total against the
 * one now on its run.
 */
#include "analysis/results/qualifyingcolumns.h"

#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString NotAvailable = u"N/A"_s;

QString lapSpeed(const TSessionInfo &session, const ResultsCellContext &context, int64_t time)
{
    return ResultsSpeedText(session.TrackLength, time, session, context.text);
}

// The run's average speed: its laps' distance over its total time.
QString runSpeed(
    const TCompetitorInfo &car, const TSessionInfo &session, const ResultsCellContext &context)
{
    // The whole distance goes in with the whole time: three laps of a 2.5 mile track count as 7.5
    // miles. Slow laps thus weigh by the time they took, which a mean of the lap speeds would not
    // do.
    return ResultsSpeedText(
        session.TrackLength * double(car.QLaps), car.QTotalTime, session, context.text);
}

// Lap n of the run: 0 the warm-up lap, 1 to 4 the timed laps. Until the run's
// list is complete the car's ordinary laps stand in.
template<int64_t n>
QString qualifyingLap(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    const TLapTimesArray &run = car.QLapTimes;
    // The warm-up lap takes entry 0, so a run of four laps is complete at five entries.
    if (run.length() >= int64_t(session.QRunLaps) + 1) {
        // A run of two laps is complete with entries 0 to 2, so the columns of laps 3 and 4 read
        // "N/A".
        if (n >= run.length())
            return NotAvailable;
        const int64_t t = run[n].LapTime;
        // A zero inside a complete run is a lap without a time and shows a dash, unlike the absent
        // entry above.
        if (t == 0)
            return u"-"_s;
        if (column.Flag && t >= 1)
            return lapSpeed(session, context, t);
        return ResultsTimeText(t, session, context.text);
    }
    const TLapTimesArray &laps = car.LapList;
    // Here a time of 0 or less is treated like a lap that is not in the list, so no speed is
    // worked out from it.
    if (n >= laps.length() || laps[n].LapTime <= 0)
        return NotAvailable;
    if (column.Flag)
        return lapSpeed(session, context, laps[n].LapTime);
    return ResultsTimeText(laps[n].LapTime, session, context.text);
}

} // namespace

QString QualifyingWarmUpCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return qualifyingLap<0>(car, session, context, column);
}

QString QualifyingLap1Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return qualifyingLap<1>(car, session, context, column);
}

QString QualifyingLap2Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return qualifyingLap<2>(car, session, context, column);
}

QString QualifyingLap3Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return qualifyingLap<3>(car, session, context, column);
}

QString QualifyingLap4Cell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return qualifyingLap<4>(car, session, context, column);
}

QString QualifyingTotalCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    // Without a total there is no time to divide by, so the time text is shown even when the flag
    // asks for a speed.
    if (column.Flag && car.QTotalTime > 0)
        return runSpeed(car, session, context);
    return ResultsTimeText(car.QTotalTime, session, context.text);
}

QString QualifyingAverageLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // The lap count is the divisor below, and a run without a total has no average to show.
    if (car.QTotalTime <= 0 || car.QLaps <= 0)
        return NotAvailable;
    // The division keeps its fraction: 1000001 units over 4 laps give 250000.25, which whole units
    // would cut off.
    return ResultsFractionalTimeText(
        double(car.QTotalTime) / double(car.QLaps), session, context.text);
}

QString QualifyingSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (car.QTotalTime <= 0)
        return NotAvailable;
    return runSpeed(car, session, context);
}

QString QualifyingStatusCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return car.QStatus;
}

QString QualifyingLapsCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.QLaps);
}

QString QualifyingRankCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.QualifyingPosition);
}

QString QualifyingAttemptCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.QAttempt);
}

QString QualifyingDayCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.QDay);
}

QString QualifyingTargetCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    // The car on its run is named by the records of the live feed and may lie
    // outside a field cleared since.
    const ArrayOfCompetitors &live = context.model.LiveCompetitors;
    const int32_t k = context.model.CurrentQualifier;
    if (k >= 0 && k < live.length()) {
        const TCompetitorInfo &qualifier = live[k];
        // The qualifier must have fewer laps than this car, which also keeps the divisor at 1 or
        // more. A car without a total sets no target.
        if (qualifier.QLaps < car.QLaps && car.QTotalTime > 0) {
            // What the qualifier must average over the laps it has left to
            // match this car's total, in whole time units.
            const int64_t w = (int64_t(car.QTotalTime) - qualifier.QTotalTime)
                / (int64_t(car.QLaps) - qualifier.QLaps);
            // If this car took 1600000 units for 4 laps and the qualifier 1210000 for 3, w is
            // 390000 for the one lap left. Once the qualifier has used up the whole total, w is 0
            // or less: that is still shown as a time, but as a speed the cell stays empty.
            if (!column.Flag)
                return ResultsTimeText(w, session, context.text);
            if (w > 0)
                return lapSpeed(session, context, w);
            return {};
        }
    }
    return column.Flag ? u"-.---"_s : u"-.----"_s;
}

} // namespace vantrel
