#pragma once

#include "feed/trackinforecord.h"

namespace vantrel {

class TTimeGear;

// Registers the handlers of the track information record ($T) and the
// timeline message record ($U) with the decoder, bound to its session. The
// hooks are kept by the handlers for the life of the registration. Call on
// the thread that owns the decoder while no decoding runs.
void registerTrackHandlers(TTimeGear &gear, TrackFeedHooks hooks);

} // namespace vantrel
