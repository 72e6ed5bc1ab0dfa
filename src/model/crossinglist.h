#pragma once

#include "model/sessionmodel.h"

#include <cstdint>

namespace vantrel {

// The per-line crossing log (LineCrossingList) and the passes it reveals, as
// the feed's crossing record and the bridge's LineCrossing objects both file
// a crossing. Caller holds InputLock.

// Files crossing, made by the car at carIndex of LiveCompetitors, in the log
// of timing line `line` (grown to lineCount lines): after the crossings of the
// same or an earlier elapsed time, and as the line's newest (with lastTOD as
// its time of day) when it is later than every one before. In a race each
// crossing it moves in front of is a pass over that car B when B was ahead at
// the last line before this one that B crossed on the moved crossing's lap (or,
// when B crossed none of them yet, at the last line of its lap before),
// compared with the inserting car's crossing of that line on lap `lap` (or the
// lap before): B's lap record gains one in TimesPassed, the inserting car's
// lap record `lap` one in Passes, and so do their entries of every section that
// ends at this line. Place and counts are worked out first and the log and
// counters change together: a count that overflows throws and leaves both as
// they were. Throws for a line outside 0 .. lineCount - 1.
void InsertLineCrossing(SessionModel &model, int32_t carIndex, int32_t line, int32_t lineCount,
    const TCrossingInfo &crossing, int32_t lap, int64_t lastTOD);

} // namespace vantrel
