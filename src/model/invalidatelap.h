#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;

// Striking a lap from a car's record: the lap-times window's Invalidate Lap and the best-lap
// window's Invalidate Fast Lap. Works on LiveCompetitors; the caller holds InputLock and has
// checked, under that lock, that the car and the lap it asked about still exist.

struct InvalidateLapResult
{
    bool Invalidated = false; // false: no such car or lap, nothing changed
    bool FastLapChanged = false;
    int32_t OldFastLap = 0;
    int32_t NewFastLap = 0;
    QString Message; // the text shown to the user afterwards
};

// The confirmation question for lap of the car at index, with the lap's time; none when the car or
// the lap does not exist.
std::optional<QString> InvalidateLapQuestion(const SessionModel &model, int32_t index, int32_t lap);

// Marks the lap "INVALIDATED". When it was the car's fast lap, FastLap, FastTime and BestLap move
// to the fastest completed lap not invalidated (the first of equal times), or to 0, 0 and an empty
// lap when none remains; then the best-time order (race) or the standings are rebuilt, which read
// ViewCompetitors: the view must show the live field.
InvalidateLapResult InvalidateLap(SessionModel &model, int32_t index, int32_t lap);

// The tow filter's strike: marks the lap "TOWLAP" and works out every car's best valid laps
// again, so the next non-tow lap counts. False when the car or the lap does not exist. The
// view must show the live field.
bool StrikeTowLap(SessionModel &model, int32_t index, int32_t lap);

// Gives the car's struck laps back: with the tow filter its "TOWLAP" laps, otherwise its
// "INVALIDATED" laps, each becoming "P" when the car passed the pit lane on that lap, else "T".
// With the tow filter the best valid laps are worked out again; without it FastLap, FastTime and
// BestLap move to the fastest completed lap whatever its status (0, 0 and an empty lap when none
// has a time) and the best-time order (race) or the standings are rebuilt. False when the car
// does not exist. The view must show the live field.
bool ResetInvalidatedLaps(SessionModel &model, int32_t index, bool towFilter);

} // namespace vantrel
