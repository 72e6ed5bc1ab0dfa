#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// The questions of the stint report's corrections: which values a double click or an item asks
// for, their prompts, the times they propose and how an answer becomes a value. Pure functions;
// the ones that take the session model read it, so their caller holds InputLock.

// Which values are asked for, in this order: start (lap and time), driver, end (lap and time);
// a time as the time of day or as session elapsed time.
struct StintQuestions
{
    bool Start = false;
    bool StartElapsed = false;
    bool Driver = false;
    bool End = false;
    bool EndElapsed = false;
};

// The questions of a field name: empty for all of them (time of day), "TOD_IN" or "Lap_IN" the
// start, "Elapsed_IN" the start by elapsed time, "Driver" the driver, "TOD_OUT" or "Lap_OUT"
// the end, "Elapsed_OUT" the end by elapsed time; any other name asks nothing.
StintQuestions StintQuestionsFor(const QString &field);

enum class StintBoundary { Start, End };

// "TOD Start Time (Pit Out for Lap 12)", "Elapsed End Time (Pit In for Lap 30)", ...
QString StintTimePrompt(StintBoundary boundary, bool timeOfDay, int32_t lap);

// A time in time units as the questions show it: full form with 3 decimals ("14:05:09.250").
QString StintTimeText(const SessionModel &model, int64_t timeUnits);

// The time a question proposes: the stint's time, or, when the lap answer changed the lap to
// changedLap and the car crossed the pit-out line (start) or pit-in line (end) on that lap, that
// crossing's elapsed time; as a time of day (plus the session's start time, within one day)
// when timeOfDay.
int64_t StintTimeProposal(const SessionModel &model, const TCompetitorInfo &car, int32_t time,
    std::optional<int32_t> changedLap, StintBoundary boundary, bool timeOfDay);

// A lap answer: a whole number; none for any other text (the lap stays).
std::optional<int32_t> StintLapAnswer(const QString &answer);

// An elapsed-time answer in time units; none when it does not read as a time or leaves 32 bits.
std::optional<int32_t> StintElapsedAnswer(const SessionModel &model, const QString &answer);

// A time-of-day answer as session elapsed time: the time less the session's start time, one
// day later when that is negative (a start after midnight); none when it does not read as a
// time or leaves 32 bits.
std::optional<int32_t> StintTimeOfDayAnswer(const SessionModel &model, const QString &answer);

} // namespace vantrel
