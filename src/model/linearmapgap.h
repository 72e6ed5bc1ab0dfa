#pragma once

#include <cstdint>

namespace vantrel {

class SessionModel;

// Stores the linear map's gap of competitor index of the view field (LinearMapGap); an index
// outside the field changes nothing. Under InputLock.
void SetLinearMapGap(SessionModel &model, int32_t index, int32_t gap);

} // namespace vantrel
