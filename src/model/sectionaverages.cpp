/*
 * Turns a car's filed section times into rolling reference times, and its pit-lane passes into
 * passage records and a fuel estimate. The averaging walks the lap list backwards, lets the flag
 * of the starting lap choose between green and yellow, and writes to the car's RollingLap or to
 * the model's two reference laps. The pit-lane part reads the same lap list, so the lap must
 * already hold its pit-lane section time before fuel and LastPitLap can follow.
 */
#include "model/sectionaverages.h"

#include "model/sectionbests.h"
#include "model/sectionentries.h"
#include "platform/checked.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t LongestAveragedTime = 36000000; // an hour at tenths of milliseconds

// The car's time of the section on lap j, when the lap counts for an average.
const TSectionTimes *qualifyingEntry(const TCompetitorInfo &car, int64_t j, int32_t section)
{
    if (j < 0 || j >= car.LapList.length())
        return nullptr;
    const TSectionTimes *e = sectionEntry(car.LapList[j], section);
    if (!e || e->SectionTime <= 0 || e->SectionTime >= LongestAveragedTime)
        return nullptr;
    return e;
}

bool isGreen(const SessionModel &model, const QString &trackStatus)
{
    // Qualifying on an oval is run as green whatever the flag says.
    return trackStatus == u"G"_s || trackStatus == u"GREEN"_s
        || (model.TrackData.IsOval && model.LiveSessionInfo.RunType == u"Q"_s);
}

int32_t sectionClock(int64_t tod)
{
    return checkedNarrow<int32_t>(tod);
}

} // namespace

void UpdateSectionRecordAverages(SessionModel &model, TCompetitorInfo &car, int32_t section,
    int32_t rollingStartLap, const QString &sectionName)
{
    if (section < 0)
        return;
    const int64_t k = rollingStartLap;
    // Laps beyond the list cannot count, so the walks start at the last one there is.
    const int64_t first = std::min<int64_t>(k, car.LapList.high());
    // Looked up at the unclamped lap: a start lap outside the list gives no decider, and the call
    // then takes the yellow path.
    const TSectionTimes *decider
        = k >= 0 && k < car.LapList.length() ? sectionEntry(car.LapList[k], section) : nullptr;

    if (decider && isGreen(model, decider->TrackStatus)) {
        int64_t sum = 0;
        int32_t count = 0;
        // Laps that do not qualify are passed over without using up the quota, so the walk may
        // reach further back than LapsToAverage laps. Lap 0 is never read.
        for (int64_t j = first; j > 0 && count < model.LapsToAverage; --j) {
            const TSectionTimes *e = qualifyingEntry(car, j, section);
            if (!e || !(e->Status == u"T"_s || e->Status == u"Active"_s)
                || !isGreen(model, e->TrackStatus))
                continue;
            sum += e->SectionTime;
            ++count;
        }
        // A green decider does not guarantee a count, as its own time may be 0 or its status
        // another one.
        if (count == 0)
            return;
        // The division drops the fraction: 300, 301 and 301 add up to 902 and give 300.
        const auto average = int32_t(sum / count);
        growSections(car.RollingLap, int64_t(section) + 1);
        car.RollingLap.SectionTimes[section].SectionTime = average;
        car.RollingLap.SectionTimes[section].Lap = car.Laps + 1;
        car.RollingLap.Lap = car.Laps + 1;
        TSectionTimes &seed = ReferenceSectionEntry(model.GreenRollingLap, section, sectionName);
        if (seed.SectionTime == 0)
            seed.SectionTime = average;
        return;
    }

    const TSectionTimes *held = sectionEntry(model.YellowRollingLap, section);
    if (held && held->SectionTime != 0 && car.Rank != 1)
        return;
    // No average here: the newest yellow time that qualifies is taken as it is and ends the walk.
    for (int64_t j = first; j > 0; --j) {
        const TSectionTimes *e = qualifyingEntry(car, j, section);
        if (!e || e->Status != u"T"_s
            || !(e->TrackStatus == u"Y"_s || e->TrackStatus == u"YELLOW"_s))
            continue;
        const int32_t time = e->SectionTime;
        ReferenceSectionEntry(model.YellowRollingLap, section, sectionName).SectionTime = time;
        return;
    }
}

bool RecordPitLanePass(SessionModel &model, TCompetitorInfo &car, int32_t section, int32_t lap,
    const QString &sectionName, int64_t tod, int32_t sectionTime)
{
    const TSessionInfo &session = model.LiveSessionInfo;
    const TTrackData &track = model.TrackData;
    DynArray<TSectionTimes> &passages = car.PitLanePassages;

    // Where the pit lane crosses the control line a pass on the next lap is still the same
    // stop; with separate lines only a pass on a later lap starts a new one.
    const int32_t sameStopLaps = track.ControlLine != track.PitControlLine ? 1 : 0;
    // With different control lines and the latest passage on lap 10, a pass on lap 11 updates it
    // (10 < 10 fails) and one on lap 12 appends. With a single line, lap 11 already appends.
    if (passages.isEmpty() || int64_t(passages[passages.high()].Lap) < int64_t(lap) - sameStopLaps)
        passages.append(TSectionTimes {});
    TSectionTimes &e = passages[passages.high()];
    const double unit = double(sessionTimeUnit(model));
    e.Section = sectionName;
    e.ElapsedTime = checkedNarrow<int32_t>(tod - session.StartTime - session.TODOffset);
    e.TOD = tod;
    e.SectionTime = sectionTime;
    // Set once, so a stop that runs into the next lap keeps its first lap, which the test above
    // compares with.
    if (e.Lap == 0)
        e.Lap = lap;
    e.Status = car.Status;
    e.StartTOD = sectionClock(tod - sectionTime);
    e.EndTOD = sectionClock(tod);
    // Time units become a fraction of a day: at 10 units per millisecond, 432,000,000 gives 0.5,
    // which is noon.
    e.StartDateTime = session.StartDate + e.StartTOD / 86400000.0 / unit;
    e.EndDateTime = session.StartDate + e.EndTOD / 86400000.0 / unit;
    const int32_t pitIn = model.PitInLineIndex;
    const TCrossingInfo *pitInCrossing = pitIn != -1 && lap >= 0 && lap < car.LapList.length()
        ? crossingEntry(car.LapList[lap], pitIn)
        : nullptr;
    // The flag at pit entry is preferred, since the session's flag may have changed while the car
    // was in the lane.
    e.TrackStatus = pitInCrossing && !pitInCrossing->TrackStatus.isEmpty()
        ? pitInCrossing->TrackStatus
        : session.TrackStatus;
    e.GapOnTrack = car.GapOnTrack;

    if (section < 0 || lap < 0 || lap >= car.LapList.length())
        return false;
    const TSectionTimes *pass = sectionEntry(car.LapList[lap], section);
    if (!pass)
        return false;
    const int32_t passTime = pass->SectionTime;
    const bool lapsListed = car.Laps >= 0 && car.Laps < car.LapList.length();

    // FuelUsed still at 0 means no estimate yet, so a repeated pass does not add the lap twice.
    // Lap 0 has no previous lap to build on.
    if (lapsListed && passTime < model.MinimumPitStopTime && car.LapList[lap].FuelUsed == 0
        && lap > 0) {
        // A drive-through: the lap burns fuel like any other.
        const TLapTimes &previous = car.LapList[lap - 1];
        const double length = session.TrackLength;
        // With 12 used before, a track length of 4 and a FuelGreen of 2, the lap gets 12 + 4 / 2 =
        // 14.
        if (previous.TrackStatus == u"G"_s && car.FuelGreen > 0)
            car.LapList[lap].FuelUsed = previous.FuelUsed + length / car.FuelGreen;
        else if (car.FuelYellow > 0)
            car.LapList[lap].FuelUsed = previous.FuelUsed + length / car.FuelYellow;
    }
    if (lapsListed && passTime >= model.MinimumPitStopTime) {
        // A stop long enough to refuel, unless the field stopped under red.
        const TCrossingInfo *entry = pitIn != -1 ? crossingEntry(car.LapList[lap], pitIn) : nullptr;
        // The flag comes from the pass's lap, but the fuel is cleared on the lap at index
        // car.Laps. Without a pit-in crossing the estimate stays.
        TLapTimes &current = car.LapList[car.Laps];
        if (entry && entry->TrackStatus != u"R"_s && current.FuelUsed > 0)
            current.FuelUsed = 0;
    }
    // Only moves forward, so a record for an earlier lap cannot pull it back.
    if (car.LastPitLap < lap)
        car.LastPitLap = lap;
    return true;
}

} // namespace vantrel
