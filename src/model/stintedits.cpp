/*
 * Applies manual corrections to a car's stints by changing car.Stints in place. Each operation
 * looks the stint up by key, returns false before any change when nothing matches, and ends with
 * CalcStintStatistics, so counts and averages follow the new laps. Editing and inserting write the
 * values first and align the neighbours second, because the alignment reads the changed stint's
 * final bounds. Deleting hands one stint's end to another instead and needs no alignment.
 */
#include "model/stintedits.h"

#include "model/competitorregistry.h"
#include "model/stints.h"
#include "platform/checked.h"

#include <limits>

namespace vantrel {

namespace {

// The time of day of a boundary moved to elapsed; one that does not fit keeps the old value.
void setTimeOfDay(const SessionModel &model, double &timeOfDay, int32_t elapsed)
{
    try {
        timeOfDay = StintTimeOfDay(model, elapsed);
    } catch (const OverflowError &) {
        // The time itself moved; its time of day cannot be told and keeps its value.
    }
}

void applyValues(const SessionModel &model, TStint &stint, const StintValues &values)
{
    if (values.StartLap)
        stint.StartLap = *values.StartLap;
    if (values.StartTime) {
        stint.StartTime = *values.StartTime;
        setTimeOfDay(model, stint.StartTOD, stint.StartTime);
    }
    if (values.Driver)
        stint.DriverName = *values.Driver;
    if (values.EndLap)
        stint.EndLap = *values.EndLap;
    if (values.EndTime) {
        stint.EndTime = *values.EndTime;
        setTimeOfDay(model, stint.EndTOD, stint.EndTime);
    }
}

// The length of a merged stint; a stint that still runs has none yet.
int32_t mergedLength(const TStint &merged)
{
    if (merged.EndTime <= 0)
        return 0;
    try {
        return checkedSub(merged.EndTime, merged.StartTime);
    } catch (const OverflowError &) {
        // Reached when the difference leaves 32 bits, as with a large end time and a large
        // negative start.
        return 0;
    }
}

// The later stint's end becomes the earlier one's.
void takeEnd(TStint &into, const TStint &from)
{
    into.EndLap = from.EndLap;
    into.EndTime = from.EndTime;
    into.EndTOD = from.EndTOD;
    into.EndRank = from.EndRank;
    // Comes last because the length is taken from the end time just copied: a stint from 1000 that
    // takes an end of 5000 gets 4000.
    into.StopTime = mergedLength(into);
}

} // namespace

std::optional<StintPlace> FindStint(SessionModel &model, const StintKey &key)
{
    const int32_t car = FindOrAddCompetitor(model, key.Car, -1, false);
    if (car < 0)
        return std::nullopt;
    const DynArray<TStint> &stints = model.LiveCompetitors[car].Stints;
    for (int64_t i = 0; i < stints.length(); ++i) {
        const TStint &s = stints[i];
        // Among stints with equal laps and driver the first in the list wins.
        if (s.StartLap == key.StartLap && s.EndLap == key.EndLap && s.DriverName == key.Driver)
            return StintPlace {car, int32_t(i)};
    }
    return std::nullopt;
}

std::optional<int32_t> LineCrossingElapsed(const TCompetitorInfo &car, int32_t lap, int32_t line)
{
    if (line < 0 || lap < 0 || lap >= car.LapList.length())
        return std::nullopt;
    const DynArray<TCrossingInfo> &crossings = car.LapList[lap].Crossings;
    if (line >= crossings.length())
        return std::nullopt;
    const int64_t elapsed = crossings[line].ElapsedTime;
    // Ruling out times above the 32-bit maximum here lets the cast below keep the value.
    if (elapsed <= 0 || elapsed > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(elapsed);
}

void AlignStintNeighbours(const SessionModel &model, TCompetitorInfo &car, int32_t index)
{
    const TStint s = car.Stints[index];
    if (index >= 1) {
        TStint &p = car.Stints[index - 1];
        // A stint starting on lap 12 cuts a previous end of lap 15 to 11. The lap moves first
        // because the pit-in lookup below uses the new end lap.
        if (p.EndLap >= s.StartLap)
            p.EndLap = s.StartLap - 1;
        if (p.EndTime >= s.StartTime) {
            p.EndTime = s.StartTime;
            if (const auto pitIn = LineCrossingElapsed(car, p.EndLap, model.PitInLineIndex))
                p.EndTime = *pitIn;
            setTimeOfDay(model, p.EndTOD, p.EndTime);
        }
    }
    if (index + 1 < car.Stints.length()) {
        TStint &n = car.Stints[index + 1];
        // An end on lap 20 moves a next start of lap 18 to 21, and the pit-out lookup below then
        // reads lap 21.
        if (s.EndLap >= n.StartLap)
            n.StartLap = s.EndLap + 1;
        if (s.EndTime <= n.StartTime) {
            n.StartTime = s.EndTime;
            if (const auto pitOut = LineCrossingElapsed(car, n.StartLap, model.PitOutLineIndex))
                n.StartTime = *pitOut;
            setTimeOfDay(model, n.StartTOD, n.StartTime);
        }
    }
}

bool EditStint(SessionModel &model, const StintKey &key, const StintValues &values)
{
    const std::optional<StintPlace> place = FindStint(model, key);
    if (!place)
        return false;
    TCompetitorInfo &car = model.LiveCompetitors[place->Car];
    applyValues(model, car.Stints[place->Stint], values);
    AlignStintNeighbours(model, car, place->Stint);
    CalcStintStatistics(model, car);
    return true;
}

bool InsertStint(SessionModel &model, const StintKey &key, const StintValues &values)
{
    const std::optional<StintPlace> place = FindStint(model, key);
    if (!place)
        return false;
    TCompetitorInfo &car = model.LiveCompetitors[place->Car];
    const int32_t index = place->Stint + 1;
    // The copy keeps the old end, so splitting laps 10 to 30 with a start lap of 20 makes the copy
    // 20 to 30, and the alignment cuts the found stint to 10 to 19.
    car.Stints.insert(index, car.Stints[place->Stint]);
    applyValues(model, car.Stints[index], values);
    AlignStintNeighbours(model, car, index);
    CalcStintStatistics(model, car);
    return true;
}

bool DeleteStint(SessionModel &model, const StintKey &key)
{
    const std::optional<StintPlace> place = FindStint(model, key);
    if (!place)
        return false;
    TCompetitorInfo &car = model.LiveCompetitors[place->Car];
    DynArray<TStint> &stints = car.Stints;
    const int32_t i = place->Stint;
    if (i >= 1) {
        TStint &p = stints[i - 1];
        takeEnd(p, stints[i]);
        p.DriverName = stints[i].DriverName;
        // Removed only after its end and driver were read: deleting laps 11 to 20 behind laps 1 to
        // 10 leaves one stint from 1 to 20.
        stints.remove(i);
    } else if (stints.length() > 1 && stints[1].StartLap > 0) {
        takeEnd(stints[0], stints[1]);
        // The first stint stays in place with its own start and driver, so the entry that
        // disappears is the second one.
        stints.remove(1);
    } else {
        stints.remove(i);
    }
    CalcStintStatistics(model, car);
    return true;
}

} // namespace vantrel
