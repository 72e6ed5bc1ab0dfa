#pragma once

#include <QString>

#include <cstdint>

namespace vantrel {

// The race-information system's flag-state codes: 0 Green, 1 Yellow, 2 Red, 3 White,
// 4 Checkered, 5 Cold, 6 Warm; any other code is unknown.

// The code's name ("Green" .. "Warm", "UNKNOWN").
QString FlagStateName(int32_t code);
// The one-letter track status of a code; "Warm" shares "U" with an unknown code.
QString FlagStateLetter(int32_t code);
// The one-letter track status of a flag period's status: a flag name ("Checkered", as the
// bridge's periods hold it) gives its letter ("K"), a status that is already one letter, or
// that names no flag, stays as it is.
QString FlagStatusLetter(const QString &status);
// The session's state text of a run's flag state ("In Progress", "Checkered", "Finished",
// "Waiting to Begin", "Unknown").
QString FlagStateText(int32_t code);

} // namespace vantrel
