/*
 * Builds the cells that set a car against a reference car: the leader, the car ahead or the team
 * car. The time gaps are ready-made texts on the car's record, replaced by its status when that
 * says more. The speed differences are computed here as reference minus car, so a slower car gets
 * a positive number. On ovals in qualifying they use the whole qualifying run and the best-time
 * order; otherwise they use fast laps and the overall order. The team car cells check that a team
 * car is set and leave the arithmetic to the model's gap functions.
 */
#include "analysis/results/gapcolumns.h"

#include "analysis/results/identitycolumns.h"
#include "analysis/results/referencecars.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/teamcargaps.h"
#include "platform/checked.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Miles per time unit of a millisecond clock to miles per hour.
constexpr double MphPerMilesPerMs = 3600000.0;

// The statuses under which a car's difference texts mean what they say; any
// other status (a retirement, say) is shown in their place.
bool usualStatus(const QString &status)
{
    // The comparison is exact, so a status in other letter case or an empty one counts as unusual
    // and is shown instead of the gap.
    return status == u"Active"_s || status == u"Finished"_s || status == u"In Pit"_s
        || status == u"Classified"_s;
}

bool gapIsRace(const TSessionInfo &session)
{
    return session.RunType == u"R"_s;
}

bool ovalQualifying(const TSessionInfo &session, const SessionModel &model)
{
    return session.RunType == u"Q"_s && model.TrackData.IsOval;
}

// The speed differences always show three decimals, whatever the grid's
// digits say.
QString speedDeltaText(double value)
{
    return FixedSecondsText(value, 7, 3);
}

// The unit follows the session passed in, not the live one that the fuel columns ask.
double speedFactor(const TSessionInfo &session)
{
    return session.Metric ? MphPerMilesPerMs * KmPerMile : MphPerMilesPerMs;
}

// Average speed of the reference's qualifying run minus the car's.
double qualifyingSpeedDelta(
    const TCompetitorInfo &reference, const TCompetitorInfo &car, const TSessionInfo &session)
{
    // Callers must have checked that both total times are above 0, as they are divisors here. The
    // rates are laps per clock tick; the track length turns them into miles per tick, and
    // TimeUnit, the ticks per millisecond, into miles per millisecond. On a 1 mile track with a
    // TimeUnit of 1, 4 laps in 80000 against 4 in 90000 are 180 and 160 mph, a difference of 20.
    const double referenceRate = double(reference.QLaps) / double(reference.QTotalTime);
    const double carRate = double(car.QLaps) / double(car.QTotalTime);
    return session.TrackLength * speedFactor(session) * double(session.TimeUnit)
        * (referenceRate - carRate);
}

} // namespace

QString DiffCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &, const ResolvedColumn &)
{
    // The status takes over only while a race is in progress; once the session leaves that state,
    // the stored difference is shown again even for a retired car.
    if (gapIsRace(session) && !usualStatus(car.Status) && session.StateText == u"In Progress"_s)
        return car.Status;
    return car.Diff;
}

QString ClassDiffCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &, const ResolvedColumn &)
{
    // Here the session state does not matter: in a race an unusual status replaces the class
    // difference after the finish as well.
    if (gapIsRace(session) && !usualStatus(car.Status))
        return car.Status;
    return car.ClassDiff;
}

QString GapCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    // Neither the run type nor the session state is asked, so the status replaces the gap in
    // practice and qualifying too.
    return usualStatus(car.Status) ? car.Gap : car.Status;
}

QString ClassGapCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return usualStatus(car.Status) ? car.ClassGap : car.Status;
}

QString DiffSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (gapIsRace(session))
        return {};
    const SessionModel &model = context.model;
    // An oval qualifying run spans several laps, so the average over the run is compared and the
    // reference is first in the best-time order, who need not be the overall leader.
    if (ovalQualifying(session, model)) {
        const TCompetitorInfo *p1 = ScoreboardCar(model, model.BestTimeScoreboard, 1);
        if (!p1 || car.QLaps <= 0 || p1->QTotalTime <= 0 || car.QTotalTime <= 0)
            return {};
        return speedDeltaText(qualifyingSpeedDelta(*p1, car, session));
    }
    const TCompetitorInfo *p1 = OverallLeader(model);
    if (!p1 || p1->FastTime <= 0 || car.FastTime <= 0)
        return {};
    // One lap divided by its time is the rate, so with a 1 mile track and a TimeUnit of 1, fast
    // times of 20000 and 22500 give 180 minus 160, shown as 20.000. The leader's own difference is
    // 0.
    return speedDeltaText(session.TrackLength * speedFactor(session) * double(session.TimeUnit)
        * (1.0 / double(p1->FastTime) - 1.0 / double(car.FastTime)));
}

QString GapSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (gapIsRace(session))
        return {};
    const SessionModel &model = context.model;
    if (ovalQualifying(session, model)) {
        const int32_t p = car.QualifyingPosition;
        // Position 1 has no car ahead. The upper bound rejects a position the order does not hold
        // yet, so p - 1 is also within it.
        if (p < 2 || p >= model.BestTimeScoreboard.length())
            return {};
        const TCompetitorInfo *ahead = ScoreboardCar(model, model.BestTimeScoreboard, p - 1);
        if (!ahead || ahead->QTotalTime < 1 || car.QTotalTime <= 0)
            return {};
        return speedDeltaText(qualifyingSpeedDelta(*ahead, car, session));
    }
    const int32_t p = car.Rank;
    if (p < 2 || p >= model.OverallScoreboard.length())
        return {};
    const TCompetitorInfo *ahead = ScoreboardCar(model, model.OverallScoreboard, p - 1);
    if (!ahead || ahead->BestLapSpeed <= 0 || car.BestLapSpeed <= 0)
        return {};
    // BestLapSpeed is already in miles per hour, so only the metric factor is applied and neither
    // track length nor TimeUnit plays a part.
    const double delta = ahead->BestLapSpeed - car.BestLapSpeed;
    return speedDeltaText(session.Metric ? delta * KmPerMile : delta);
}

QString PaceCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    // The leader is required even when speeds are shown, so both modes give the same placeholder
    // without one.
    const TCompetitorInfo *p1 = OverallLeader(context.model);
    if (!p1)
        return u"-.---"_s;
    // Double348 is the speed the feed keeps for this column.
    if (column.Flag)
        return ResultsStoredSpeedText(
            car.Rank == 1 ? car.LastLapSpeed : car.Double348, session, context.text);
    // The car in first place shows its full lap time and the others their difference from it: laps
    // of 61.2 and 60.0 seconds give 1.2. A car that lapped faster than the leader gets a negative
    // value.
    if (car.Rank == 1)
        return LapTimeCell(car, session, context, column);
    return ResultsTimeText(checkedSub(car.LapTime, p1->LapTime), session, context.text);
}

QString LapsDownCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (!gapIsRace(session) || !OverallLeader(context.model))
        return u"---"_s;
    // Int360 holds the laps down with the other classes left out.
    return QString::number(context.options.ExcludeOtherClasses ? car.Int360 : car.LapsDown);
}

QString GapToTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // A negative index means no team car is chosen. The cell is then left empty before the model
    // is asked; the three formatters below do the same.
    if (context.model.TeamCarIndex < 0)
        return {};
    return GapToTeamCarText(context.model, car, context.text.ResultsDigits);
}

QString TrackGapToTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    if (context.model.TeamCarIndex < 0)
        return {};
    // The column's flag is handed on unchanged and selects how the gap is measured.
    return TrackGapToTeamCarReadOnly(context.model, car, column.Flag, context.text.ResultsDigits);
}

QString BehindTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (context.model.TeamCarIndex < 0)
        return {};
    return BehindTeamCarText(context.model, car, context.text.ResultsDigits);
}

QString AheadOfTeamCarCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (context.model.TeamCarIndex < 0)
        return {};
    return AheadOfTeamCarText(context.model, car, context.text.ResultsDigits);
}

} // namespace vantrel
