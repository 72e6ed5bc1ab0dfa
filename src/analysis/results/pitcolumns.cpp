/*
 * Turns one car's pit, stint, push-to-pass and tyre records into cell texts. Counters are printed
 * as they stand, while distances, bars and times are worked out from the last pit lap, the stint's
 * start or the recorded pit-lane passages. Stored times are in time units and become seconds
 * through a session record's TimeUnit, so the clock and the unit of one calculation must come from
 * the same record.
 */
#include "analysis/results/pitcolumns.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString NoPitTime = u"-.---"_s;

// Laps since the last pit stop; not limited at 0, so a stop booked ahead of
// the lap count gives a negative distance and no bars.
int64_t pitLapsSincePit(const TCompetitorInfo &car)
{
    return checkedSub(int64_t(car.Laps), car.LastPitLap);
}

} // namespace

QString PitStopsCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return QString::number(car.PitStops);
}

QString LastPitLapCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return QString::number(car.LastPitLap);
}

QString TireChangeLapCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.TireChangeLap);
}

QString TireCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Tire;
}

QString PushToPassCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    const QString remaining = QString::number(car.PushToPassRemaining);
    if (!car.OTStatus)
        return remaining;
    // With OTStatus set but no event count the cell is the star and the remaining number, as in
    // "*12"; with event 3 it reads "*3/12".
    if (car.OTEvent <= 0)
        return u'*' + remaining;
    return u'*' + QString::number(car.OTEvent) + u'/' + remaining;
}

QString DistanceSincePitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // Counts whole laps: on lap 12 with the last stop on lap 5 this is 7 track lengths. The result
    // is in miles until KmPerMile is applied.
    double distance = double(pitLapsSincePit(car)) * session.TrackLength;
    if (session.Metric)
        distance *= KmPerMile;
    return FixedSecondsText(distance, FixedPrecision, std::min(context.text.ResultsDigits, 3));
}

QString OutingLapsCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const int64_t factor = std::max(context.options.LapFactor, 1);
    // Integer division drops a bar that is only begun: at factor 5, 4 laps give no bar and 14 laps
    // give two. The factor has been raised to at least 1, so it cannot divide by zero.
    const int64_t bars = pitLapsSincePit(car) / factor;
    if (bars <= 0)
        return {};
    return PadLeft(QString(), checkedNarrow<int32_t>(bars), u"|"_s);
}

QString StintCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &, const ResolvedColumn &)
{
    if (car.ElapsedTime <= 0)
        return {};
    const double seconds
        = session.ElapsedSeconds - UnitsToSeconds(car.CurrentStint, session.TimeUnit);
    QString text = SecondsToTimeText(roundHalfEven(seconds), true, 3);
    // Whole seconds show without decimals. Only a point is matched: under a
    // locale with another separator the zeros stay.
    if (const qsizetype zeros = text.indexOf(u".000"); zeros >= 0)
        text.remove(zeros, 4);

    // Only a car that crossed the line within four of its last laps is still
    // out on its stint; a parked car's stint is not worth a warning.
    const double now = session.ElapsedSeconds * 1000.0 * double(session.TimeUnit);
    // Both sides are in time units. With 90 s laps the car counts as running until 360 s after its
    // last crossing.
    const bool running = 4.0 * double(car.LapTime) > now - double(car.ElapsedTime);
    if (!running)
        return text;
    // The limit is 10800 s and the warning starts above 10260 s. The unrounded time is compared,
    // so 10800.4 s reads as three hours and still carries the star.
    const double limit = double(StintTimeLimit) / 1000.0;
    const double warning = double(StintTimeLimit / 100 * 95) / 1000.0;
    if (seconds > limit)
        return u'*' + text;
    if (seconds > warning && seconds < limit)
        return u'/' + text;
    return text;
}

QString TimeSincePitCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // Clock and unit are both taken from the live record, so that they belong together.
    const TSessionInfo &live = context.model.LiveSessionInfo;
    return SecondsToTimeText(
        live.ElapsedSeconds - UnitsToSeconds(car.CurrentStint, live.TimeUnit), true, 0);
}

QString ThisPitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const DynArray<TSectionTimes> &stops = car.PitLanePassages;
    if (stops.isEmpty())
        return NoPitTime;
    // The last passage is the current or the latest stop, so a car back on the track goes on
    // showing how long its latest stop took.
    const TSectionTimes &stop = stops[stops.high()];
    const int32_t required = context.options.MinimumRequiredPitTime;

    if (car.Status == u"In Pit" && stop.StartTOD > 0) {
        // The stop is still running: time it against the heartbeat's wall
        // clock when both ends have one, else against the session clock.
        const TSessionInfo &live = context.model.LiveSessionInfo;
        // The wall clock values count in days, so a difference of 0.0005 gives 43.2 s.
        const double t = live.TimeOfDay > 0 && stop.StartDateTime > 0
            ? (live.TimeOfDay - stop.StartDateTime) * SecondsPerDay
            : live.ElapsedSeconds - UnitsToSeconds(stop.StartTOD, live.TimeUnit);
        const QString text = context.text.ShowMinutes ? SecondsToTimeText(t, true, 0)
                                                      : FixedSecondsText(t, FixedPrecision, 0);
        // One leading minus marks a running stop that is still short of the required time, and it
        // goes once that time is reached. A finished stop that was too short gets a minus on both
        // sides instead.
        if (required > 0 && UnitsToSeconds(required, live.TimeUnit) > t)
            return u'-' + text;
        return text;
    }

    const QString text = SecondsToTimeText(UnitsToSeconds(stop.SectionTime, session.TimeUnit), true,
        std::min(session.Decimals, context.text.ResultsDigits));
    // Both values are in time units, so they compare without conversion. A required time of 0
    // turns the check off.
    if (required >= 1 && stop.SectionTime < required)
        return u'-' + text + u'-';
    return text;
}

QString LastPitCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const DynArray<TSectionTimes> &stops = car.PitLanePassages;
    // With a single passage there is nothing before the stop that ThisPitCell shows.
    if (stops.length() < 2)
        return NoPitTime;
    return ResultsTimeText(stops[stops.high() - 1].SectionTime, session, context.text);
}

} // namespace vantrel
