#include "analysis/results/trackgapcolumns.h"

#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool isActive(const TCompetitorInfo &car)
{
    return car.Status == u"Active";
}

bool validIndex(int64_t index, const ArrayOfCompetitors &field)
{
    return index >= 0 && index < field.length();
}

QString trackGapTimeText(
    int64_t value, const TSessionInfo &session, const ResultsCellContext &context)
{
    return ResultsTimeText(value, session, context.text);
}

// Plain seconds with the results decimals, whatever ShowMinutes says: the
// tow and qualifying-total columns are read as seconds.
QString secondsText(int64_t value, const TSessionInfo &session, const ResultsCellContext &context)
{
    ResultsTextSettings seconds = context.text;
    seconds.ShowMinutes = false;
    return ResultsTimeText(value, session, seconds);
}

// One hour in the time units of the session copy the formatter got.
int64_t oneHour(const TSessionInfo &session)
{
    return checkedMul(int64_t(3600000), int64_t(session.TimeUnit));
}

QString towCell(const TCompetitorInfo &car, int32_t lapNumber, const QString &gapText,
    const ResolvedColumn &column)
{
    QString text = gapText;
    if (column.Flag)
        text += u" ["_s + car.LapList[lapNumber].MinGapPriorCar + u']';
    return text;
}

// The projected place against the place held now: "*" when the projection
// would gain places.
QString projectedPlace(int32_t projected, int32_t now)
{
    return (projected < now ? u"*"_s : QString()) + QString::number(projected);
}

bool trackGapOvalQualifying(const SessionModel &model, const TSessionInfo &session)
{
    const QString &venue = model.TrackData.Venue;
    return session.RunType == u"Q" && (venue == u"I" || venue == u"O");
}

QString projectedPositionText(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, int32_t projected, int32_t now)
{
    if (!isActive(car)) {
        // A car in the pit lane keeps the place its last projection gave.
        if (car.Status == u"In Pit" && projected > 0)
            return projectedPlace(projected, now);
        return {};
    }
    if (trackGapOvalQualifying(context.model, session)) {
        // On an oval qualifying run the bridge's live rank, else the place at
        // the last timing line, says more than a projected lap; the class
        // column shows the same.
        QString text;
        if (car.LiveRank > 0)
            text = QString::number(car.LiveRank);
        else if (car.LineRank > 0)
            text = QString::number(car.LineRank);
        else
            text = u"-"_s;
        if (context.options.DebugMode) {
            if (car.LiveRank > 0 && car.LineRank > 0)
                text += u'-' + QString::number(car.LineRank);
            if (car.ProjectedPosition > 0)
                text += u'+' + QString::number(car.ProjectedPosition);
        }
        return text;
    }
    if (projected > 0)
        return projectedPlace(projected, now);
    if (car.LiveRank > 0)
        return QString::number(car.LiveRank);
    return {};
}

// The time between the two cars' last start/finish crossings, counted from
// the team car when it is the slower one; a lap of the team car is added when
// the order of the crossings says the other car is a lap further round.
// Nothing when it overflows.
std::optional<int64_t> teamCarGap(const TCompetitorInfo &car, const TCompetitorInfo &team)
{
    try {
        if (team.RollingAverage > car.RollingAverage) {
            const int64_t gap = checkedSub(car.ElapsedTime, team.ElapsedTime);
            if (car.ElapsedTime > team.ElapsedTime)
                return gap;
            return checkedAdd(gap, team.LapTime);
        }
        const int64_t gap = checkedSub(team.ElapsedTime, car.ElapsedTime);
        if (car.ElapsedTime > team.ElapsedTime)
            return checkedAdd(gap, team.LapTime);
        return gap;
    } catch (const OverflowError &) {
        return std::nullopt;
    }
}

} // namespace

QString GapOnTrackCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (!isActive(car))
        return car.Status;
    return trackGapTimeText(car.GapOnTrack, session, context);
}

QString GapToNextCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (!isActive(car))
        return car.Status;
    // The running order indexes the field on view (live or replay), so the
    // car behind is looked up there.
    const ArrayOfCompetitors &field = context.model.ViewCompetitors;
    const TArrayOfScoreboard &order = context.model.RunningOrderScoreboard;
    // The car behind holds the gap to this one; behind the last car, and
    // behind a car that is not running, the first car of the order stands
    // in, as the order closes round the lap.
    const int64_t behind = checkedAdd(int64_t(car.RunningPosition), int64_t(1));
    int64_t next = -1;
    if (behind < order.length()) {
        next = order[behind].CompetitorIndex;
        if (validIndex(next, field) && !isActive(field[next]))
            next = order[1].CompetitorIndex;
    } else if (order.length() > 1) {
        next = order[1].CompetitorIndex;
    }
    if (!validIndex(next, field))
        return u"-"_s;
    return trackGapTimeText(field[next].GapOnTrack, session, context);
}

QString TowFastLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    if (car.FastLap > car.LapList.high())
        return u"N/A"_s;
    return towCell(car, car.FastLap,
        trackGapTimeText(car.LapList[car.FastLap].MinimumGap, session, context), column);
}

QString TowLastLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    if (car.Laps > car.LapList.high())
        return u"N/A"_s;
    return towCell(
        car, car.Laps, secondsText(car.LapList[car.Laps].MinimumGap, session, context), column);
}

QString ProjectedLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    // Right after a crossing the lap just completed is worth more than a
    // projection that has barely started.
    const double hold = context.options.HoldTime;
    const double now = session.ElapsedSeconds * 1000.0 * double(session.TimeUnit);
    if (hold > 0 && now > hold && double(car.ElapsedTime) + hold > roundHalfEven(now)) {
        if (!column.Flag)
            return trackGapTimeText(car.LapTime, session, context);
        if (car.LapTime > 0)
            return ResultsSpeedText(session.TrackLength, car.LapTime, session, context.text);
        return {};
    }

    if (!isActive(car))
        return {};
    const int64_t projected = car.ProjectedLapTime;
    const int64_t hour = oneHour(session);
    if (projected <= 0 || projected >= hour)
        return {};

    const auto beats = [&](int64_t best) { return best > 0 && best < hour && projected < best; };
    QString mark;
    if (beats(car.BestLap.LapTime) || beats(car.FastTime))
        mark = u"*"_s;
    const ArrayOfCompetitors &live = context.model.LiveCompetitors;
    const TArrayOfScoreboard &overall = context.model.OverallScoreboard;
    if (overall.length() > 1 && validIndex(overall[1].CompetitorIndex, live)) {
        // The leader's bound is in raw units, not scaled by the time unit.
        const int64_t leaderBest = live[overall[1].CompetitorIndex].FastTime;
        if (leaderBest > 0 && leaderBest > projected && leaderBest < 3600000)
            mark = u"**"_s;
    }

    if (column.Flag)
        return mark + ResultsSpeedText(session.TrackLength, projected, session, context.text);
    return mark + trackGapTimeText(projected, session, context);
}

QString ProjectedPositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    return projectedPositionText(car, session, context, car.ProjectedPosition, car.Rank);
}

QString ProjectedClassPositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // Int356 holds the car's place in its class.
    return projectedPositionText(car, session, context, car.ProjectedClassRank, car.Int356);
}

QString LineOrderPositionCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    // The car's place in the line order, as the line order stores it.
    const int32_t place = car.LiveProjectedRank;
    if (place <= 0)
        return {};
    QString mark;
    if (place < car.Rank)
        mark = u"*"_s;
    else if (car.Rank > 0 && place > car.Rank)
        mark = u"-"_s;
    return mark + QString::number(place);
}

QString ProjectedQualifyingTotalCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    const int64_t total = car.ProjectedQualTotal;
    if (car.QLaps >= session.QRunLaps || total <= 0)
        return {};
    if (column.Flag) {
        const double miles = session.TrackLength * double(session.QRunLaps);
        return ResultsSpeedText(miles, total, session, context.text);
    }
    return secondsText(total, session, context);
}

QString LapsToPassCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const SessionModel &model = context.model;
    if (model.TeamCarInfo.Number.isEmpty()
        || !validIndex(model.TeamCarIndex, model.ViewCompetitors))
        return u"-"_s;
    const TCompetitorInfo &team = model.ViewCompetitors[model.TeamCarIndex];
    const int64_t gap = teamCarGap(car, team).value_or(0);
    if (gap == 0 || car.RollingAverage == team.RollingAverage)
        return u"-"_s;
    const int32_t closing = checkedSub(car.RollingAverage, team.RollingAverage);
    return FixedSecondsText(double(gap) / double(closing), 6, 3);
}

} // namespace vantrel
