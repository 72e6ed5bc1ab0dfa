#pragma once

namespace vantrel {

// The unit of work of one parse pass: the session store groups the rows that the record handlers
// write during the pass into one transaction on the decoding thread's own connection. Made and
// ended on the decoding thread (the main thread for the parse timer, the parse worker's thread
// for its batches). The parse loop ends a pass before the session checks clear or close a
// session and starts the next one after them.
class ParsePass
{
public:
    virtual ~ParsePass() = default; // an uncommitted pass is rolled back

    // Commits the pass's rows now. Throws (any std::exception) when they cannot be committed.
    virtual void commit() = 0;
    // Ends a pass that no session check follows. A pass that joins a longer run of decoding
    // (a replayed log, a jump) may leave its rows to that run's next commit; the live feed's
    // passes commit here. Throws as commit() does.
    virtual void finish() { commit(); }
    // Writes the rows the pass holds back (a long run of decoding holds some, see
    // model/rowhold.h) before something besides the record handlers may read the database on
    // the pass's connection: the windows. Throws as commit() does.
    virtual void writeHeldRows() { }
};

} // namespace vantrel
