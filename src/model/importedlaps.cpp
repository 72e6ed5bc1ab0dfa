/*
 * Derives best splits, gaps, pit marks, ranks and the final clock for a session rebuilt from
 * reports. Results go into the model or car passed in and nothing is kept between calls, so later
 * steps read what earlier ones left there. Pit laps have to be marked before the lap walk counts
 * them, and best sections merged before ideal laps are summed. In best times and minimum gaps 0
 * means none yet.
 */
#include "model/importedlaps.h"

#include "common/timetext.h"
#include "model/listsorting.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Clamps instead of wrapping, so a gap too large for 32 bits keeps its sign: 3000000000 becomes
// 2147483647.
int32_t importedLapsNarrow(int64_t value)
{
    return int32_t(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Copies field by field because the lap and the name come from the caller; target fields not
// listed here, such as GapOnTrack, keep their value.
void importedLapsCopySection(TSectionTimes &to, const TSectionTimes &from, int32_t lap, const QString &name)
{
    to.SectionTime = from.SectionTime;
    to.Lap = lap;
    to.Section = name;
    to.ElapsedTime = from.ElapsedTime;
    to.TOD = from.TOD;
    to.StartTOD = from.StartTOD;
    to.EndTOD = from.EndTOD;
    to.TrackStatus = from.TrackStatus;
}

} // namespace

bool EndImportedWaitingState(SessionModel &model)
{
    TSessionInfo &info = model.LiveSessionInfo;
    if (!info.TrackStatus.startsWith(u'U') || !info.StateText.startsWith(u'W'))
        return false;
    const auto &field = model.LiveCompetitors;
    if (std::none_of(field.begin(), field.end(), [](const TCompetitorInfo &car) { return car.Laps > 0; }))
        return false;
    info.StateText = u"FINISHED"_s;
    return true;
}

bool SetImportedSessionClock(SessionModel &model)
{
    const TLapTimes *last = nullptr;
    int32_t leaderLaps = 0;
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        leaderLaps = std::max(leaderLaps, car.Laps);
        for (int64_t j = 1; j < car.LapList.length(); ++j) {
            const TLapTimes &lap = car.LapList[j];
            if (lap.ElapsedTime > 0 && (!last || lap.ElapsedTime > last->ElapsedTime))
                last = &lap;
        }
    }
    if (!last)
        return false;
    TSessionInfo &info = model.LiveSessionInfo;
    // Stored times count 1000 times TimeUnit to the second: with a unit of 10, 615000 is 61.5
    // seconds. The lower limit of 1 prevents a division by zero.
    const double unit = double(std::max(info.TimeUnit, 1));
    info.ElapsedSeconds = double(last->ElapsedTime) / 1000.0 / unit;
    info.ElapsedText = SecondsToTimeText(info.ElapsedSeconds, true, 0);
    // Rounding comes before the wrap at midnight: 86399.6 seconds becomes 86400 and then 0, not 24
    // hours. fmod keeps the sign of its input, so a negative remainder is moved up by a day below,
    // -3600 to 82800.
    const double timeOfDay = std::fmod(std::nearbyint(double(last->TOD) / 1000.0 / unit), 86400.0);
    info.TimeOfDayText = SecondsToTimeText(timeOfDay < 0 ? timeOfDay + 86400.0 : timeOfDay, true, 0);
    info.TimeToGoSeconds = std::max(0.0, info.ScheduledDuration - info.ElapsedSeconds);
    info.TimeToGoText = SecondsToTimeText(info.TimeToGoSeconds, true, 0);
    if (info.RunType == u"R"_s) {
        if (info.RaceLaps <= 0)
            info.RaceLaps = leaderLaps;
        info.LapsToGo = std::max(0, info.RaceLaps - leaderLaps);
    }
    return true;
}

// Returns 0 also when the track has no section of the wanted kind. Sections are matched by index:
// 20000 and 30000 with a third counted section lacking give 0, so a partial sum never passes for a
// lap time.
int64_t ImportedIdealLapTime(const SessionModel &model, const TLapTimes &bestSections)
{
    int64_t sum = 0;
    const auto &track = model.TrackData.SectionList;
    for (int64_t k = 0; k < track.length(); ++k) {
        if (!track[k].SectionType.contains(u'S'))
            continue;
        if (k >= bestSections.SectionTimes.length() || bestSections.SectionTimes[k].SectionTime <= 0)
            return 0;
        sum += bestSections.SectionTimes[k].SectionTime;
    }
    return sum;
}

void MergeImportedBestSplits(SessionModel &model, TCompetitorInfo &car)
{
    const auto &track = model.TrackData.SectionList;
    TLapTimes &session = model.SessionBestSections;
    car.OptimalLap.SectionTimes.setLength(track.length());
    for (int64_t j = 0; j < car.LapList.length(); ++j) {
        TLapTimes &lap = car.LapList[j];
        for (int64_t k = 0; k < lap.SectionTimes.length(); ++k) {
            const TSectionTimes &cur = lap.SectionTimes[k];
            auto &best = car.OptimalLap.SectionTimes;
            const int32_t bestTime = k < best.length() ? best[k].SectionTime : 0;
            // Without a best yet, even a section without a time is taken, which fills in its lap
            // and name; its 0 still counts as none. Times of 0, 31000, 30500 and 30800 end at
            // 30500.
            if (bestTime != 0 && !(cur.SectionTime > 0 && cur.SectionTime < bestTime))
                continue;
            if (best.length() <= k)
                best.setLength(k + 1);
            if (session.SectionTimes.length() <= k)
                session.SectionTimes.setLength(k + 1);
            const QString name = k < track.length() ? track[k].Name : cur.Section;
            importedLapsCopySection(best[k], cur, int32_t(j), name);
            TSectionTimes &sessionBest = session.SectionTimes[k];
            if (sessionBest.SectionTime == 0
                || (cur.SectionTime > 0 && cur.SectionTime < sessionBest.SectionTime))
                importedLapsCopySection(sessionBest, cur, int32_t(j), name);
        }
        if (model.LiveSessionInfo.StartTime > 0) {
            for (TCrossingInfo &crossing : lap.Crossings)
                crossing.ElapsedTime = crossing.TOD - model.LiveSessionInfo.StartTime;
        }
    }
}

void SetImportedLapFields(SessionModel &model, TCompetitorInfo &car)
{
    if (car.Laps <= 0 || car.Laps >= car.LapList.length())
        return;
    // The driver of the last lap names the car. The reports write "First Last" there: taken
    // whole as the last name it would read "Ann Ann Lee" wherever the full name is shown, so it is
    // parted at its first blank, as entry names are.
    const QString driver = car.LapList[car.Laps].Driver.trimmed();
    // "Ann Mary Lee" gives the first name Ann and the last name Mary Lee; a single word becomes
    // the last name alone. A lap without a driver leaves the car's names as they were.
    if (!driver.isEmpty()) {
        const qsizetype blank = driver.indexOf(u' ');
        car.FirstName = blank < 0 ? QString() : driver.left(blank);
        car.LastName = blank < 0 ? driver : driver.mid(blank + 1).trimmed();
        car.Driver = driver;
    }
    car.OptimalLap.LapTime = ImportedIdealLapTime(model, car.OptimalLap);
    // A copy is sorted because LapList has to stay in lap order: it is indexed by lap number here
    // and in the other routines.
    car.SortedLaps = car.LapList.copy();
    if (car.SortedLaps.isEmpty())
        return;
    SortLapsByTime(car.SortedLaps);
    car.FastLap = car.SortedLaps[0].Lap;
    car.FastTime = car.SortedLaps[0].LapTime;
    if (car.FastLap >= 0 && car.FastLap < car.LapList.length()) {
        car.BestLap = car.LapList[car.FastLap];
        car.BestLap.SectionTimes = car.BestLap.SectionTimes.copy();
        car.BestLap.Crossings = car.BestLap.Crossings.copy();
    }
    if (car.SortedLaps.length() > 1) {
        car.SecondBestLap = car.SortedLaps[1].Lap;
        car.SecondBestTime = car.SortedLaps[1].LapTime;
    }
}

void UpdateSessionIdealLap(SessionModel &model)
{
    model.SessionBestSections.LapTime = ImportedIdealLapTime(model, model.SessionBestSections);
}

// With entries 0 to 4, lap 5 is accepted only with mayGrow and lap 6 is refused. The pointer leads
// into the list, so do not keep it across a later growth.
TLapTimes *ImportedLapEntry(TCompetitorInfo &car, int64_t lap, bool mayGrow)
{
    if (lap < 0 || lap >= car.LapList.length() + (mayGrow ? 1 : 0))
        return nullptr;
    if (car.LapList.length() <= lap)
        car.LapList.setLength(lap + 1);
    return &car.LapList[lap];
}

// Gaps of 0 or less are ignored, since 0 marks a lap without a minimum: 1500, 0, 1200 and 1300
// leave 1200.
void LowerMinimumGap(TLapTimes &lap, int64_t gap)
{
    if (gap > 0 && (lap.MinimumGap == 0 || lap.MinimumGap > gap))
        lap.MinimumGap = importedLapsNarrow(gap);
}

void SetCrossingGap(TLapTimes &lap, int64_t index, int64_t lineCount, int64_t gap)
{
    if (index < 0)
        return;
    if (lap.Crossings.length() <= index)
        lap.Crossings.setLength(std::max(lineCount, index + 1));
    lap.Crossings[index].GapOnTrack = gap;
    LowerMinimumGap(lap, gap);
}

void SetSectionGap(TLapTimes &lap, int64_t index, int64_t sectionCount, int64_t gap)
{
    if (index < 0)
        return;
    if (lap.SectionTimes.length() <= index)
        lap.SectionTimes.setLength(std::max(sectionCount, index + 1));
    lap.SectionTimes[index].GapOnTrack = importedLapsNarrow(gap);
    LowerMinimumGap(lap, gap);
}

// With a separate pit finish line, lap 12 gives 11. The result can be 0 or less;
// RecordImportedPitStop then marks no lap but can still record the passage.
int64_t ImportedPitLap(const SessionModel &model, int64_t lap)
{
    const bool separatePitFinish = model.TrackData.ControlLine != model.TrackData.PitControlLine;
    return separatePitFinish ? lap - 1 : lap;
}

bool RecordImportedPitStop(TCompetitorInfo &car, int64_t pitLap, TSectionTimes passage)
{
    // The mark is set before the search for an earlier passage, so a repeated stop marks the lap
    // too. TakeImportedLap counts stops by this mark.
    if (pitLap > 0 && pitLap < car.LapList.length()) {
        car.LapList[pitLap].LapStatus = u"P"_s;
        car.LapList[pitLap].FuelUsed = 0;
    }
    for (const TSectionTimes &stop : car.PitLanePassages) {
        if (stop.Lap == pitLap)
            return false;
    }
    passage.Lap = importedLapsNarrow(pitLap);
    car.PitLanePassages.append(passage);
    return true;
}

// TakeImportedLap adds to PitStops and compares with FastTime, so a walk started on old values
// would count stops twice and keep old bests.
void ClearImportedLapFields(SessionModel &model)
{
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        car.PitStops = 0;
        car.LastPitLap = 0;
        car.FastLap = 0;
        car.FastTime = 0;
        car.Laps = 0;
        car.ElapsedTime = 0;
        car.LapTime = 0;
        car.SecondBestTime = 0;
        car.SecondBestLap = 0;
    }
}

// The lap is used as an index unchecked. Laps have to come in ascending order, as Laps and the
// elapsed time simply follow the last one passed.
bool TakeImportedLap(TCompetitorInfo &car, int64_t lap)
{
    const TLapTimes &entry = car.LapList[lap];
    const bool pit = entry.LapStatus == u"P"_s;
    if (pit) {
        ++car.PitStops;
        car.LastPitLap = importedLapsNarrow(lap);
    }
    car.Laps = importedLapsNarrow(lap);
    car.LapTime = entry.LapTime;
    car.ElapsedTime = entry.ElapsedTime;
    // A lap faster than the time set before the session is not a lap the car could have driven
    // here: it never becomes its best.
    if (car.LapTime >= car.PracticeTime
        && (car.FastTime == 0 || (car.LapTime > 0 && car.LapTime < car.FastTime))) {
        // The old best is moved before it is overwritten: after 95000, a lap of 92000 leaves 92000
        // as best and 95000 as second.
        car.SecondBestLap = car.FastLap;
        car.SecondBestTime = car.FastTime;
        car.FastLap = car.Laps;
        car.FastTime = car.LapTime;
    }
    return pit;
}

int32_t SetLapRunningRank(TCompetitorInfo &car, int64_t lap, int64_t gap)
{
    TLapTimes &entry = car.LapList[lap];
    entry.Rank = car.Rank;
    entry.GapOnTrack = importedLapsNarrow(gap);
    return entry.MinimumGap >= 1 ? entry.MinimumGap : entry.GapOnTrack;
}

void ClearLapsLed(SessionModel &model)
{
    for (TCompetitorInfo &car : model.LiveCompetitors)
        car.LapsLed = 0;
}

// Call it in finishing order, with the counters at zero when a lap starts: the class place is the
// number of class cars seen so far, so a counter at 3 gives 4. Class places and laps led count
// even when the lap is not in the car's list.
int32_t SetLapRaceRank(TCompetitorInfo &car, int64_t lap, int32_t rank, std::vector<int32_t> &classCounters)
{
    const bool lapKnown = lap >= 0 && lap < car.LapList.length();
    if (lapKnown)
        car.LapList[lap].Rank = rank;
    int32_t classRank = 0;
    if (car.ClassIndex >= 0 && size_t(car.ClassIndex) < classCounters.size()) {
        classRank = ++classCounters[size_t(car.ClassIndex)];
        if (lapKnown)
            car.LapList[lap].ClassRank = classRank;
    }
    if (rank == 1)
        ++car.LapsLed;
    return classRank;
}

} // namespace vantrel
