#pragma once

#include "model/linecrossinglog.h"

namespace vantrel {

// Where the line-crossing record writes its LineCrossingLog rows (the row is
// declared with the table's writer in model/linecrossinglog.h). The session
// store implements it on the decoding thread's connection, so the rows join
// the transaction of the parse pass that holds that connection; tests use a
// fake. Called on the decoding thread with InputLock held.
class CrossingRows
{
public:
    virtual ~CrossingRows() = default;

    // Appends the row unless the session holds that crossing already (the race
    // received again after a restart on the same session file). Returns false,
    // writing nothing, when there is no table to write to (no session database
    // open). Throws (any std::exception) when the row cannot be written.
    virtual bool appendLineCrossingRow(const LineCrossingLogRow &row) = 0;
};

} // namespace vantrel
