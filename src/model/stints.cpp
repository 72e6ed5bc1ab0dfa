/*
 * Records a car's stints while the session runs and derives their lap statistics. Starting a stint
 * closes an open last one and appends; closing fills in the end; a driver change does both in
 * turn. The operations replace negative arguments with the car's present state, change car.Stints,
 * recount the statistics and only then pass the changed stint to the rows, so a row is written
 * from finished numbers. Since the in-memory change comes first, it stands even when the row
 * writing throws. The hooks at the end offer the same operations with their writing already bound.
 */
#include "model/stints.h"

#include "model/sectionentries.h"
#include "platform/checked.h"

#include <QDateTime>

#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The car's elapsed time at its last timing-line crossing.
int32_t presentElapsed(const SessionModel &model, const TCompetitorInfo &car)
{
    // The subtractions run in 64 bits and only the result is narrowed, so a large time of day is
    // fine as long as the elapsed time fits. A crossing at 50000000 with a start of 36000000 and
    // no offset gives 14000000.
    const TSessionInfo &info = model.LiveSessionInfo;
    return checkedNarrow<int32_t>(checkedSub(
        checkedSub(car.LastCrossingTOD, int64_t(info.StartTime)), int64_t(info.TODOffset)));
}

// A time in the session's time units as seconds, and as days.
double toSeconds(const SessionModel &model, double timeUnits)
{
    // Dividing by the session's unit gives milliseconds, then 1000 gives seconds: at a unit of 10,
    // 905000 becomes 90.5.
    return timeUnits / double(sessionTimeUnit(model)) / 1000.0;
}
double toDays(const SessionModel &model, double timeUnits)
{
    return toSeconds(model, timeUnits) / 86400.0;
}

double dayTime(const SessionModel &model, int32_t elapsed)
{
    // The sum is checked in 32 bits and throws when it does not fit. At a unit of 1, a start of
    // 36000000 (10:00) plus 7200000 is 43200000, which gives 0.5, noon. Nothing wraps at midnight,
    // so a later boundary reads 1 or more.
    return toDays(model, double(checkedAdd(model.LiveSessionInfo.StartTime, elapsed)));
}

double localNow(const StintWriting &writing)
{
    if (writing.now)
        return writing.now();
    // Whole days count from this date and the fraction is the time of day, so noon on 1 January
    // 1900 is 2.5.
    static const QDate epoch(1899, 12, 30);
    const QDateTime now = QDateTime::currentDateTime();
    return double(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

bool canWrite(const StintWriting &writing)
{
    return writing.rows && writing.rows->isOpen();
}

// Running sums of one countLaps call, in time units. The green sum and count leave out laps that
// touch the pits, so greenCount can be smaller than the stint's GreenLaps.
struct LapTotals
{
    int32_t sum = 0;
    int32_t greenSum = 0;
    int32_t greenCount = 0;
    int32_t yellowSum = 0;
};

// Whether a status text is the one letter given, or starts with it. Every lap of every stint is
// counted again at each of the car's laps, so these stay inline.
bool isLetter(const QString &text, char16_t letter)
{
    return text.size() == 1 && text.front() == letter;
}
bool startsWithLetter(const QString &text, char16_t letter)
{
    return !text.isEmpty() && text.front() == letter;
}

// The statistics of stint over the laps from..to of the car.
void countLaps(
    const SessionModel &model, const TLapTimesArray &laps, TStint &stint, int32_t from, int32_t to)
{
    LapTotals totals;
    int32_t best = std::numeric_limits<int32_t>::max();
    stint.GreenLaps = 0;
    stint.YellowLaps = 0;
    stint.FastLap = 0; // a stint without a timed lap has no fastest lap
    // An open stint has an end lap of 0, which is never past its start, so it counts nothing until
    // CalcStintStatistics passes the car's lap count instead.
    if (to > from) {
        // Each lap is judged together with the one before it, so lap 0 can only serve as a
        // predecessor. With laps 0 to 5 asked for and a high index of 3, laps 1 to 3 are counted.
        const int64_t first = std::max<int64_t>(from, 1);
        const int64_t last = std::min<int64_t>(to, laps.high());
        // first is at least 1 and last at most the list's high index: read unchecked.
        const std::vector<TLapTimes> &list = laps.vector();
        for (int64_t n = first; n <= last; ++n) {
            const TLapTimes &lap = list[size_t(n)];
            const TLapTimes &before = list[size_t(n - 1)];
            const int32_t time = checkedNarrow<int32_t>(lap.LapTime);
            totals.sum = checkedAdd(totals.sum, time);
            // A lap is green only when the lap before it was green or had the status U. For timed
            // laps with the statuses U, G, G, Y, G from lap 0 on, laps 1 and 2 are green and 3 and
            // 4 are not.
            const bool green = startsWithLetter(lap.TrackStatus, u'G')
                && (isLetter(before.TrackStatus, u'U')
                    || startsWithLetter(before.TrackStatus, u'G'))
                && time > 0;
            if (green) {
                ++stint.GreenLaps;
                // A lap marked P, and the lap after it, still count as green laps but stay out of
                // the green average, which pit time would distort. Of three green laps with only
                // the second marked P, just the first enters the average.
                if (!isLetter(before.LapStatus, u'P') && !isLetter(lap.LapStatus, u'P')) {
                    ++totals.greenCount;
                    totals.greenSum = checkedAdd(totals.greenSum, time);
                }
            } else if (time > 0) {
                // Takes every timed lap that did not pass the green test, whatever its status.
                ++stint.YellowLaps;
                totals.yellowSum = checkedAdd(totals.yellowSum, time);
            }
            if (time > 0 && time < best) { // a tie keeps the earlier lap
                best = time;
                stint.FastLap = int32_t(n);
            }
        }
    }
    const int32_t timed = stint.GreenLaps + stint.YellowLaps;
    // Guards the division; without a timed lap the stint keeps the average it had, while the green
    // and yellow averages below fall back to 0.
    if (timed > 0)
        stint.AverageTime = toSeconds(model, double(totals.sum) / timed);
    stint.GreenAverage = totals.greenCount > 0
        ? toSeconds(model, double(totals.greenSum) / totals.greenCount)
        : 0.0;
    stint.YellowAverage = stint.YellowLaps > 0
        ? toSeconds(model, double(totals.yellowSum) / stint.YellowLaps)
        : 0.0;
    stint.FastTime = toSeconds(model, double(best));
}

} // namespace

double StintTimeOfDay(const SessionModel &model, int32_t elapsed)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    // The dated form adds in floating point, so the 32-bit limit concerns only the fallback below.
    if (info.StartDateTime > 0)
        return info.StartDateTime + toDays(model, double(elapsed));
    return dayTime(model, elapsed);
}

void CompleteStintTimesOfDay(const SessionModel &model, TCompetitorInfo &car)
{
    for (TStint &stint : car.Stints) {
        try {
            // A value of 0 means not yet filled, so times already set are left alone. The start is
            // tried first; if it does not fit, this stint's end is not tried.
            if (stint.StartTOD == 0)
                stint.StartTOD = StintTimeOfDay(model, stint.StartTime);
            if (stint.EndTime > 0 && stint.EndTOD == 0)
                stint.EndTOD = StintTimeOfDay(model, stint.EndTime);
        } catch (const OverflowError &) {
            // Shown without its time of day; the next stint is still completed.
        }
    }
}

int32_t StartStint(SessionModel &model, TCompetitorInfo &car, int32_t startTime, int32_t startLap,
    double startTimeOfDay, int32_t startRank, const StintWriting &writing)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    // A start time of 0 fills only an unset value; a positive one always replaces it.
    if (car.CurrentStint < 0 || startTime > 0)
        car.CurrentStint = startTime;
    if (startLap == 0) {
        if (!car.Stints.isEmpty())
            return -1;
        if (startTimeOfDay < 0)
            startTimeOfDay = info.StartDateTime;
    }
    // Must run before the append, because the index -1 names the last stint, which would otherwise
    // be the new one. Negative values are passed on as they are and resolved there from the same
    // car state.
    if (!car.Stints.isEmpty() && car.Stints[car.Stints.high()].EndTime == 0)
        CloseStint(model, car, startTime, startLap, startTimeOfDay, startRank, -1, writing);

    const int32_t index = int32_t(car.Stints.append(TStint()));
    TStint &stint = car.Stints[index];
    // Resolved before the time of day, which is computed from it below.
    if (startTime < 0)
        startTime = presentElapsed(model, car);
    stint.StartTime = startTime;
    stint.DriverName = car.Driver;
    // Ranks count from 1, so 0 or less means that none was given.
    if (startRank < 1)
        startRank = car.Rank;
    stint.StartRank = startRank;
    if (startTimeOfDay < 0) {
        try {
            startTimeOfDay = StintTimeOfDay(model, startTime);
        } catch (const OverflowError &) {
            startTimeOfDay = localNow(writing);
        }
    }
    stint.StartTOD = startTimeOfDay;
    stint.TireType = car.Tire;
    if (startLap < 0)
        startLap = car.CurrentLap;
    stint.StartLap = startLap;
    // The new stint has no end lap yet, so this counts its laps up to the car's present lap count.
    CalcStintStatistics(model, car);
    if (canWrite(writing))
        writing.rows->startStintRows(model, car, car.Stints[index]);
    return index;
}

void CloseStint(SessionModel &model, TCompetitorInfo &car, int32_t endTime, int32_t endLap,
    double endTimeOfDay, int32_t endRank, int32_t stintIndex, const StintWriting &writing)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    if (endTime < 0)
        endTime = presentElapsed(model, car);
    const double timeUnit = double(sessionTimeUnit(model));
    // Compared in seconds; a duration of 0 sets no limit. At a unit of 1 and a duration of 3600,
    // an end of 3700000 becomes 3600000, and the time of day is replaced to match even when the
    // caller gave one.
    if (info.ScheduledDuration > 0 && endTime / timeUnit / 1000.0 > info.ScheduledDuration) {
        endTime = roundTo<int32_t>(info.ScheduledDuration * timeUnit * 1000.0);
        endTimeOfDay = info.StartDateTime + info.ScheduledDuration / 86400.0;
    }
    if (stintIndex < 0)
        stintIndex = int32_t(car.Stints.high());
    if (endLap < 0)
        endLap = car.CurrentLap;
    if (endTimeOfDay < 0)
        endTimeOfDay = dayTime(model, endTime);
    if (endRank < 1)
        endRank = car.Rank;
    // The list was empty, so there was no last index to take: one default stint is made and closed
    // below.
    if (stintIndex < 0) {
        car.Stints.setLength(1);
        stintIndex = 0;
    }

    TStint &stint = car.Stints[stintIndex];
    // Keeps the lap range from running backwards: a start on lap 12 with an end on lap 11 becomes
    // 11.
    if (stint.StartLap > endLap)
        stint.StartLap = endLap;
    // An end time before the stint's start is not recorded, and neither the statistics nor the
    // rows are touched.
    if (stint.StartTime > endTime)
        return;
    stint.EndLap = endLap;
    stint.EndTime = endTime;
    stint.EndTOD = endTimeOfDay;
    stint.EndRank = endRank;
    if (endLap <= car.CurrentLap) {
        stint.TireType = car.Tire;
    } else if (stint.TireType.isEmpty() && endLap < car.LapList.length()) {
        // A stint that ends ahead of the car's own lap count takes the tyre of its last laps.
        const QString &atEnd = car.LapList[endLap].TireType;
        if (!atEnd.isEmpty())
            stint.TireType = atEnd;
        else if (endLap >= 1 && !car.LapList[endLap - 1].TireType.isEmpty())
            stint.TireType = car.LapList[endLap - 1].TireType;
    }
    CalcStintStatistics(model, car);
    if (canWrite(writing))
        writing.rows->closeStintRows(model, car, car.Stints[stintIndex]);
}

void SetStintDriver(SessionModel &model, TCompetitorInfo &car, const QString &driverName,
    int32_t stintIndex, int32_t startTime, int32_t startLap, int32_t startRank,
    double startTimeOfDay, const StintWriting &writing)
{
    if (stintIndex < 0)
        stintIndex = int32_t(car.Stints.high());
    if (car.Stints.isEmpty()) {
        // Starting on lap 1 avoids the lap 0 rule of StartStint, and with no stints present the
        // returned index is 0, so the access below is valid.
        stintIndex = StartStint(model, car, 0, 1, -1.0, -1, writing);
        startTime = 0;
        if (startTimeOfDay < 0)
            startTimeOfDay = model.LiveSessionInfo.StartDateTime;
    } else if (startTime < 0) {
        startTime = presentElapsed(model, car);
    }

    TStint &stint = car.Stints[stintIndex];
    const QString &name = driverName.isEmpty() ? car.Driver : driverName;
    // A shared name ("A / B") fills an empty stint but never replaces one driver's name.
    if (!name.contains(u'/') || stint.DriverName.isEmpty())
        stint.DriverName = name;
    if (stint.StartTime < 0)
        stint.StartTime = startTime;
    // Taken before the lap is overwritten, because the rows find the stint by the lap it began on.
    const int32_t oldStartLap = stint.StartLap;
    if (startLap >= 0)
        stint.StartLap = startLap;
    if (startRank > 0)
        stint.StartRank = startRank;
    // A session without a date gives 0 here, which keeps the time of day StartStint worked out.
    if (startTimeOfDay > 0)
        stint.StartTOD = startTimeOfDay;
    stint.TireType = car.Tire;
    CalcStintStatistics(model, car);
    if (canWrite(writing))
        writing.rows->driverStintRows(model, car, car.Stints[stintIndex], oldStartLap);
}

void CalcStintStatistics(const SessionModel &model, TCompetitorInfo &car)
{
    if (car.Stints.isEmpty())
        return;
    for (TStint &stint : car.Stints)
        countLaps(model, car.LapList, stint, stint.StartLap, stint.EndLap);
    TStint &last = car.Stints[car.Stints.high()];
    // Second pass for the open stint, replacing the empty result of the first: from lap 20 with 27
    // laps done, it covers laps 20 to 27.
    if (last.EndLap == 0)
        countLaps(model, car.LapList, last, last.StartLap, car.Laps);
}

void ApplyDriverChange(SessionModel &model, TCompetitorInfo &car, const StintWriting &writing)
{
    // A car's first driver has no stint to end: closing one here would leave an empty stint
    // ahead of the first, which the stints table never holds.
    if (!car.Stints.isEmpty())
        CloseStint(model, car, -1, -1, -1.0, -1, -1, writing);
    // car.Driver must already hold the new driver, since StartStint copies it into the stint it
    // opens.
    StartStint(model, car, -1, -1, -1.0, -1, writing);
}

StintHooks MakeStintHooks(StintWriting writing)
{
    // Each hook keeps its own copy of writing, but the rows pointer inside is not owned, so the
    // rows object must outlive the hooks.
    StintHooks hooks;
    hooks.StartStint = [writing](SessionModel &model, TCompetitorInfo &car, int32_t time,
                           int32_t lap, double timeOfDay, int32_t rank) {
        return StartStint(model, car, time, lap, timeOfDay, rank, writing);
    };
    hooks.CloseStint = [writing](SessionModel &model, TCompetitorInfo &car, int32_t time,
                           int32_t lap, double timeOfDay, int32_t rank, int32_t index) {
        CloseStint(model, car, time, lap, timeOfDay, rank, index, writing);
    };
    hooks.SetStintDriver
        = [writing](SessionModel &model, TCompetitorInfo &car, const QString &name, int32_t index,
              int32_t time, int32_t lap, int32_t rank, double timeOfDay) {
              SetStintDriver(model, car, name, index, time, lap, rank, timeOfDay, writing);
          };
    return hooks;
}

} // namespace vantrel
