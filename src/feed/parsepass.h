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

    // Throws (any std::exception) when the rows cannot be committed.
    virtual void commit() = 0;
};

} // namespace vantrel
