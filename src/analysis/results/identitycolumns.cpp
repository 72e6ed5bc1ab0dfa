/*
 * Turns one car's record into the text of a single grid cell, with one free function per column.
 * Times stay integers in the session's time units while they are added or subtracted, and become
 * seconds or text only at the end. Lap times and their differences go through one helper, which
 * follows the caller's text settings, and the two clock columns through another with a fixed form.
 * A value that fails a column's own check gives an empty string. No function keeps state, so cells
 * can be formatted in any order.
 */
#include "analysis/results/identitycolumns.h"

#include "common/timetext.h"
#include "model/sectionentries.h"
#include "platform/checked.h"

#include <algorithm>

namespace vantrel {

namespace {

QString number(int64_t value)
{
    return QString::number(value);
}

// The clock columns always use the compact time text, whatever ShowMinutes
// says.
QString clockText(int64_t value, const TSessionInfo &session, const ResultsCellContext &context)
{
    // The smaller digit count wins: a session with 3 decimals and a ResultsDigits of 1 passes 1.
    return SecondsToTimeText(UnitsToSeconds(value, session.TimeUnit), true,
        std::min(session.Decimals, context.text.ResultsDigits));
}

QString identityTimeText(
    int64_t value, const TSessionInfo &session, const ResultsCellContext &context)
{
    return ResultsTimeText(value, session, context.text);
}

} // namespace

// The mark lives strictly between the crossing and one lap time later. With a crossing at 600 s
// and a lap of 90 s it shows at 650 s, but not at 600 s or 690 s. A LapTime of 0 leaves no room
// between the two ends, so there is no mark.
QString PositionChangeMark(const TCompetitorInfo &car, const TSessionInfo &session)
{
    const bool gained = car.PrevRank > car.Rank;
    // A PrevRank of 0 means no earlier rank; without the first test such a car would count as
    // having lost places.
    const bool lost = car.PrevRank > 0 && car.PrevRank < car.Rank;
    if ((!gained && !lost) || car.ElapsedTime < 0)
        return {};
    const double start = UnitsToSeconds(car.ElapsedTime, session.TimeUnit);
    const double end = UnitsToSeconds(checkedAdd(car.ElapsedTime, car.LapTime), session.TimeUnit);
    if (!(start < session.ElapsedSeconds && session.ElapsedSeconds < end))
        return {};
    return gained ? QStringLiteral("*") : QStringLiteral("-");
}

QString SelectionCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Selected ? QStringLiteral("X") : QString();
}

QString PositionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return PositionChangeMark(car, session) + number(car.Rank);
}

// The mark is the same as in PositionCell, but the number is the old rank: a car going from 5 to 3
// shows "*5" here and "*3" there.
QString PreviousRankCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return PositionChangeMark(car, session) + number(car.PrevRank);
}

QString BestPositionCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    const QString text = number(car.BestPosition);
    // This star says that the car now runs at its best position; it is unrelated to the star of
    // PositionChangeMark and does not expire.
    return car.BestPosition == car.Rank ? u'*' + text : text;
}

// The session may be at C, K or U, but the car's own status must start with C or K. Car 12 with
// status "K" then reads "K12". front() needs a non-empty string, so the prefix test has to come
// first.
QString NumberCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &, const ResolvedColumn &)
{
    // Under a full-course caution the cars that took the caution carry its
    // letter in front of the number.
    if (startsWithOneOf(session.TrackStatus, u"CKU") && startsWithOneOf(car.TrackStatus, u"CK"))
        return car.TrackStatus.front() + car.Number;
    return car.Number;
}

QString NameCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &column)
{
    // A last name with "/" lists the drivers sharing the car; the current
    // driver says more.
    if (!car.Driver.isEmpty() && (column.Flag || car.LastName.contains(u'/')))
        return car.Driver;
    // "Abc" and "Xyz" give "A Xyz". Trimming after the join also drops the gap left by a first
    // name that is only a blank.
    if (!car.FirstName.isEmpty()) {
        if (!car.LastName.isEmpty())
            return (car.FirstName.left(1) + u' ' + car.LastName).trimmed();
        return car.FirstName.trimmed();
    }
    return car.LastName.trimmed();
}

QString FastLapCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return number(car.FastLap);
}

QString LapsCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return number(car.Laps);
}

QString FastTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (!BelowOneHour(car.FastTime, context.text))
        return {};
    return identityTimeText(car.FastTime, session, context);
}

QString LapTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    return identityTimeText(car.LapTime, session, context);
}

QString FastLapDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // Both laps must be usable before they are subtracted. A last lap of 91000 units against a
    // best of 90000 gives 1000, and 0 when the last lap is the best.
    if (!BelowOneHour(car.FastTime, context.text) || car.LapTime <= 0)
        return {};
    return identityTimeText(checkedSub(car.LapTime, car.FastTime), session, context);
}

QString OptimalCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (!BelowOneHour(car.OptimalLap.LapTime, context.text))
        return {};
    return identityTimeText(car.OptimalLap.LapTime, session, context);
}

QString BestRollingLapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    const int64_t t = car.BestRollingLap.LapTime;
    // Tested ahead of the Flag, so the speed form never receives a lap time of zero or less.
    if (t <= 0 || !BelowOneHour(t, context.text))
        return {};
    if (column.Flag)
        return ResultsSpeedText(session.TrackLength, t, session, context.text);
    return identityTimeText(t, session, context);
}

QString PreviousBestCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    return identityTimeText(car.PracticeTime, session, context);
}

QString PreviousBestDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // Without a previous best the difference would just repeat the lap time.
    if (car.PracticeTime <= 0)
        return {};
    // Negative when the last lap beat the earlier best: 90000 against 91000 gives -1000 units.
    return identityTimeText(checkedSub(car.LapTime, car.PracticeTime), session, context);
}

QString OverallBestCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    return identityTimeText(car.OverallBestTime, session, context);
}

QString TimeOfDayCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (car.ElapsedTime < 0)
        return {};
    // The three values are summed unscaled, so all must be in the session's time units: 3600000
    // elapsed, a start of 36000000 and no offset make 39600000. Nothing here wraps the sum at
    // midnight.
    const int64_t tod = checkedAdd(
        checkedAdd(car.ElapsedTime, int64_t(session.StartTime)), int64_t(session.TODOffset));
    return clockText(tod, session, context);
}

QString ElapsedTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // Only a negative time blanks the cell; 0 is still printed as a time.
    if (car.ElapsedTime < 0)
        return {};
    return clockText(car.ElapsedTime, session, context);
}

QString BestSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // Uses the speed stored with the car, whereas BestRollingLapCell works its speed out from the
    // track length and the lap time.
    return ResultsStoredSpeedText(car.BestLapSpeed, session, context.text);
}

QString LastSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    return ResultsStoredSpeedText(car.LastLapSpeed, session, context.text);
}

} // namespace vantrel
