/*
 * Writes the texts that place a car relative to the team car: by race or best-lap time, by the gap
 * on track, and by the time behind or ahead. The public functions look the team car up through
 * teamCarOf, return an empty text without one, and format times through timeText. The live track
 * gap and the behind and ahead times add up GapOnTrack along the running order.
 * TrackGapToTeamCarText and TrackGapToTeamCarReadOnly share one routine and differ only in whether
 * partial sums are stored in the model.
 */
#include "model/teamcargaps.h"

#include "common/timetext.h"
#include "platform/checked.h"

#include <QLocale>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The team car of the view, usable once it has completed a lap.
const TCompetitorInfo *teamCarOf(const SessionModel &model)
{
    if (!ValidIndex(model.TeamCarIndex, model.ViewCompetitors.length()))
        return nullptr;
    const TCompetitorInfo &team = model.ViewCompetitors[model.TeamCarIndex];
    return team.Laps > 0 ? &team : nullptr;
}

// The on-track comparisons need two different cars, both running.
bool comparableOnTrack(const TCompetitorInfo &team, const TCompetitorInfo &car)
{
    // Identity goes by display number rather than by address, so a copy of the team car's record
    // still counts as the team car.
    return car.DisplayNumber != team.DisplayNumber && team.Status == u"Active"_s
        && car.Status == u"Active"_s;
}

QString timeText(const SessionModel &model, int64_t value, int32_t resultsDigits)
{
    const TSessionInfo &info = model.ViewSessionInfo;
    const int32_t decimals = std::min(info.Decimals, resultsDigits);
    // TimeUnit is the number of units in a millisecond: with TimeUnit 10, a value of 834560 is
    // 83456 ms and so 83.456 s.
    const double seconds = double(value) / double(info.TimeUnit) / 1000.0;
    if (model.ShowMinutes)
        return SecondsToTimeText(seconds, true, decimals);
    // The grid's fixed-point format keeps seven significant digits.
    const double kept = QString::number(seconds, 'g', 7).toDouble();
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(kept, 'f', decimals);
}

// Sum of the gaps on track of the cars at running positions from + 1 .. to,
// up to the last position of the running order. An entry that names no car
// either restarts the sum (restartAtGap) or adds nothing.
int64_t gapsBetween(const SessionModel &model, int32_t from, int32_t to, bool restartAtGap)
{
    const TArrayOfScoreboard &board = model.RunningOrderScoreboard;
    const ArrayOfCompetitors &field = model.ViewCompetitors;
    int64_t sum = 0;
    // The entry at from is left out: from 2 to 4 adds the gaps at 3 and 4. Position 0 is never
    // read, and the 64-bit counter keeps from + 1 from overflowing.
    for (int64_t p = std::max<int64_t>(int64_t(from) + 1, 1); p <= to && p < board.length(); ++p) {
        const int32_t index = board[p].CompetitorIndex;
        if (!ValidIndex(index, field.length())) {
            // With a gap of 500 at 3, no car at 4 and 200 at 5, the sum from 2 to 5 is 200 when
            // restarting and 700 otherwise.
            if (restartAtGap)
                sum = 0;
            continue;
        }
        sum = checkedAdd<int64_t>(sum, field[index].GapOnTrack);
    }
    return sum;
}

const TCrossingInfo *timedCrossingAt(const TLapTimesArray &laps, int64_t lap, int32_t line)
{
    if (!ValidIndex(lap, laps.length()) || !ValidIndex(line, laps[lap].Crossings.length()))
        return nullptr;
    const TCrossingInfo &crossing = laps[lap].Crossings[line];
    return crossing.ElapsedTime > 0 ? &crossing : nullptr;
}

// Compares the cars' crossings of the team car's last line: the team car's on
// its lap in progress, the car's on its latest lap that has one.
QString crossingGapText(const SessionModel &model, const TCompetitorInfo &team,
    const TCompetitorInfo &car, int32_t resultsDigits)
{
    const int32_t line = team.Telemetry.LastLineIndex;
    const TCrossingInfo *teamCrossing = timedCrossingAt(team.LapList, team.CurrentLap, line);
    if (!teamCrossing)
        return {};
    for (int64_t k = std::min<int64_t>(car.CurrentLap, car.LapList.high()); k >= 0; --k) {
        const TCrossingInfo *crossing = timedCrossingAt(car.LapList, k, line);
        if (!crossing)
            continue;
        // Positive when the car crossed later. If the team car crossed at 500000 on lap 12 and the
        // car at 430000 on lap 11, the gap is -70000; with a team lap of 90000 the text shows
        // 20000 units.
        const int64_t gap = crossing->ElapsedTime - teamCrossing->ElapsedTime;
        // A lap behind at that line, a negative difference is the rest of
        // the team car's lap.
        if (k < team.CurrentLap && gap < 0)
            return timeText(model, team.LapTime + gap, resultsDigits);
        return timeText(model, gap, resultsDigits);
    }
    return {};
}

// The gap on track to the team car; with liveGapOnTrack the partial sums go
// into TrackGapToTeamCar of the cars passed over in storeInto, when given.
QString trackGapText(const SessionModel &model, const TCompetitorInfo &car, bool liveGapOnTrack,
    int32_t resultsDigits, ArrayOfCompetitors *storeInto)
{
    const TCompetitorInfo *teamCar = teamCarOf(model);
    if (!teamCar)
        return {};
    const TCompetitorInfo &team = *teamCar;
    if (!comparableOnTrack(team, car))
        return u"-"_s;
    if (!liveGapOnTrack)
        return crossingGapText(model, team, car, resultsDigits);

    const int32_t c = car.RunningPosition;
    const int32_t t = team.RunningPosition;
    // A lower running position is further ahead, so from is the front car of the two and to the
    // rear one.
    const bool carAhead = t > c;
    const int32_t from = carAhead ? c : t;
    const int32_t to = carAhead ? t : c;
    const TArrayOfScoreboard &board = model.RunningOrderScoreboard;
    const ArrayOfCompetitors &field = model.ViewCompetitors;
    int64_t sum = 0;
    for (int64_t p = std::max<int64_t>(int64_t(from) + 1, 1); p <= to && p < board.length(); ++p) {
        const int32_t index = board[p].CompetitorIndex;
        if (!ValidIndex(index, field.length()))
            continue;
        // With the team car at 3 and the car at 6, gaps of 400, 300 and 200 store 400, 700 and
        // 900. storeInto can be the same array as field: the loop reads GapOnTrack and writes only
        // TrackGapToTeamCar, so the stores do not disturb the sum.
        sum = checkedAdd<int64_t>(sum, field[index].GapOnTrack);
        if (storeInto)
            (*storeInto)[index].TrackGapToTeamCar = checkedNarrow<int32_t>(carAhead ? -sum : sum);
    }
    return timeText(model, carAhead ? -sum : sum, resultsDigits);
}

} // namespace

QString GapToTeamCarText(
    const SessionModel &model, const TCompetitorInfo &car, int32_t resultsDigits)
{
    const TCompetitorInfo *teamCar = teamCarOf(model);
    if (!teamCar)
        return {};
    const TCompetitorInfo &team = *teamCar;
    try {
        if (model.ViewSessionInfo.RunType == u"R"_s) {
            const int64_t apart = car.ElapsedTime - team.ElapsedTime;
            if (car.Laps == team.Laps)
                return timeText(model, apart, resultsDigits);
            // The car has finished one lap more, so its last lap is taken off to compare equal
            // laps: 1000000 against 950000 with a car lap of 90000 gives 50000 - 90000 = -40000.
            if (int64_t(car.Laps) == int64_t(team.Laps) + 1 && car.ElapsedTime > team.ElapsedTime)
                return timeText(model, apart - car.LapTime, resultsDigits);
            // The mirror case: 950000 against 1000000 with a team lap of 90000 gives 40000.
            if (int64_t(car.Laps) == int64_t(team.Laps) - 1 && car.ElapsedTime < team.ElapsedTime)
                return timeText(model, apart + team.LapTime, resultsDigits);
            // With 20 team laps and 17 car laps this is 3 when the car's elapsed time is the
            // smaller, and 4 otherwise.
            const int64_t laps = car.ElapsedTime < team.ElapsedTime
                ? int64_t(team.Laps) - car.Laps
                : int64_t(team.Laps) + 1 - car.Laps;
            return QString::number(laps) + u" L"_s;
        }
        if (car.FastTime > 0)
            return timeText(model, car.FastTime - team.FastTime, resultsDigits);
        return u"-.---"_s;
    } catch (const std::exception &) {
        return {};
    }
}

QString TrackGapToTeamCarText(
    SessionModel &model, const TCompetitorInfo &car, bool liveGapOnTrack, int32_t resultsDigits)
{
    return trackGapText(model, car, liveGapOnTrack, resultsDigits, &model.ViewCompetitors);
}

QString TrackGapToTeamCarReadOnly(const SessionModel &model, const TCompetitorInfo &car,
    bool liveGapOnTrack, int32_t resultsDigits)
{
    return trackGapText(model, car, liveGapOnTrack, resultsDigits, nullptr);
}

QString BehindTeamCarText(
    const SessionModel &model, const TCompetitorInfo &car, int32_t resultsDigits)
{
    const TCompetitorInfo *teamCar = teamCarOf(model);
    if (!teamCar)
        return {};
    const TCompetitorInfo &team = *teamCar;
    if (!comparableOnTrack(team, car))
        return u"-"_s;
    const int32_t c = car.RunningPosition;
    const int32_t t = team.RunningPosition;
    // With the car at 2, the team car at 5, gaps adding up to 4000 and a team lap of 90000, the
    // car is 86000 behind.
    const int64_t behind
        = t > c ? team.LapTime - gapsBetween(model, c, t, true) : gapsBetween(model, t, c, true);
    return timeText(model, behind, resultsDigits);
}

QString AheadOfTeamCarText(
    const SessionModel &model, const TCompetitorInfo &car, int32_t resultsDigits)
{
    const TCompetitorInfo *teamCar = teamCarOf(model);
    if (!teamCar)
        return {};
    const TCompetitorInfo &team = *teamCar;
    if (!comparableOnTrack(team, car))
        return u"-"_s;
    const int32_t c = car.RunningPosition;
    const int32_t t = team.RunningPosition;
    // When every position between the cars names a car, this and the time from BehindTeamCarText
    // add up to the team car's LapTime. Here an entry without a car adds nothing instead of
    // restarting the sum.
    const int64_t ahead
        = t > c ? gapsBetween(model, c, t, false) : team.LapTime - gapsBetween(model, t, c, false);
    return timeText(model, ahead, resultsDigits);
}

} // namespace vantrel
