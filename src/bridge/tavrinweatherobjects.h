#pragma once

#include <QString>

#include <cstdint>

namespace vantrel {

class TavrinModule;
struct TavrinHandlerContext;
struct TSessionInfo;

// The bridge's conditions and clock: Weather objects go into the bridge database and the session
// header's weather fields, TrackTemperature objects into the bridge database only, and HeartBeat
// objects set the session clock. The handlers serve both thread forms and run on the thread of
// the dispatch pass; their model steps hold InputLock.

// The session clock at the bridge's instant ticks (100-ns ticks since 1970-01-01 00:00, no time
// zone applied): the current date-time, the time of day in model units with its compact text,
// and the elapsed seconds since StartDateTime (0 before it, and while no start is known). A time
// unit below 1 counts as 1. Caller holds InputLock.
void ApplyTavrinHeartBeat(TSessionInfo &info, int64_t ticks);

void ProcessWeather(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessTrackTemperature(
    TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessHeartBeat(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
