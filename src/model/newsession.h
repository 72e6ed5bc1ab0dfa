#pragma once

namespace vantrel {

class SessionModel;

// The model side of New Session: the field, the session header and its flag periods, the lap
// chart, the crossing tables and the track's sections and timing lines start over.
// The caller holds the model lock.
void ClearSessionData(SessionModel &model);

} // namespace vantrel
