#pragma once

#include "feed/parsepass.h"

#include <QString>

#include <memory>

namespace vantrel {

struct SessionLogInfo;

// The steps of the live session itself that the parse loop and the session checks call: the
// session database, New Session and the raw session log. The live session implements them; they
// are never left to a window. Each method states its thread and lock.
class SessionSteps
{
public:
    virtual ~SessionSteps() = default;

    // Starts a parse pass on the decoding thread, without InputLock; null without a database.
    virtual std::unique_ptr<ParsePass> beginParsePass() = 0;
    // The parse worker thread is ending: its database connection goes with it.
    virtual void workerThreadEnding() = 0;
    // New Session: the model and the session database are emptied. Main thread, InputLock held,
    // with the input-busy flag held so no record is decoded meanwhile.
    virtual void clearData() = 0;
    // Ends the session's raw log. Main thread, InputLock held.
    virtual void closeSession() = 0;
    // Opens the new session's raw log when there is an intake; before names the session the
    // log open until now holds. Main thread, InputLock held.
    virtual void newSessionLog(const SessionLogInfo &before) = 0;
    // One comment line in the raw session log; failures are reported, not thrown.
    virtual void writeSessionLog(const QString &text) = 0;
    // The checks ran on every record taken off the input so far: the raw log's lines held back
    // until then go to the log those checks left open. Main thread, with or without InputLock.
    virtual void recordsChecked() = 0;
    // A new track definition or session: the session's track, grids and database follow it
    // (emptyTables empties the database it switches to). Main thread, InputLock held; throws
    // when the track cannot be rebuilt.
    virtual void updateTrackDefinition(bool emptyTables) = 0;
};

} // namespace vantrel
