#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The stint report's corrections of a car's stints: editing one, splitting one in two and merging
// one into its neighbour. Each finds the stint as the report shows it, changes the car's Stints,
// pulls the neighbouring stints into line and recomputes the car's stint statistics. They change
// LiveCompetitors; the caller holds InputLock and then rewrites the Stints table.

// How the report names a stint: its car's number and the stint's start lap, end lap and driver.
struct StintKey
{
    QString Car;
    int32_t StartLap = 0;
    int32_t EndLap = 0;
    QString Driver;
};

// The car (its index in LiveCompetitors; never added) and its first stint that matches the key
// exactly; nullopt when there is none.
struct StintPlace
{
    int32_t Car = -1;
    int32_t Stint = -1;
};
std::optional<StintPlace> FindStint(SessionModel &model, const StintKey &key);

// The elapsed time (time units) of the car's crossing of timing line `line` on lap `lap`, when
// the track has that line (line 0 or more) and the crossing is known (above 0) and fits 32 bits.
std::optional<int32_t> LineCrossingElapsed(const TCompetitorInfo &car, int32_t lap, int32_t line);

// New values for a stint; an unset value keeps the stint's. Times are session elapsed times in
// time units; a time set also sets its time of day (StintTimeOfDay).
struct StintValues
{
    std::optional<int32_t> StartLap;
    std::optional<int32_t> StartTime;
    std::optional<QString> Driver;
    std::optional<int32_t> EndLap;
    std::optional<int32_t> EndTime;
};

// Pulls the neighbours of the car's stint at index into line: the previous stint ends before its
// start lap when they overlap, and ends at its start time when they overlap or touch (then at the
// pit-in crossing of its end lap when known); the next stint starts behind its end lap when they
// overlap, and at its end time when it starts at or after that end (then at the pit-out crossing
// of its start lap when known). A moved time takes its time of day with it.
void AlignStintNeighbours(const SessionModel &model, TCompetitorInfo &car, int32_t index);

// Gives the stint the key finds the values, aligns its neighbours and recomputes the car's
// statistics. False, with nothing changed, when no stint matches.
bool EditStint(SessionModel &model, const StintKey &key, const StintValues &values);

// Splits the stint the key finds: a copy of it follows it, takes the values, and its neighbours
// (the found stint before it) are aligned; then the statistics. False when no stint matches.
bool InsertStint(SessionModel &model, const StintKey &key, const StintValues &values);

// Removes the stint the key finds: a later stint is merged into the one before it, a first stint
// takes the following one in (when that starts past lap 0), else it just goes. A merged stint
// runs from the earlier start to the later end with the chosen stint's driver, and keeps its
// length in StopTime. False when no stint matches.
bool DeleteStint(SessionModel &model, const StintKey &key);

} // namespace vantrel
