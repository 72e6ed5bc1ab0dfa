#pragma once

#include <cstdint>

namespace vantrel {

class SessionModel;

// Edits of the cars' pit-lane passage lists that the pit stop analysis and the stint report
// offer. They change LiveCompetitors, which every reader of the pit lists (pit windows, stint
// figures) shares; the caller holds InputLock.

// Removes from every car's PitLanePassages each record without a pit-lane time (SectionTime 0),
// keeping the others in their order. Returns how many records went.
int32_t DeleteEmptyPitStops(SessionModel &model);

} // namespace vantrel
