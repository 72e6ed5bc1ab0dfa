#pragma once

class QSqlDatabase;

namespace vantrel {

class SessionModel;

// Brings the Competitors, SessionInfo and Session tables on db in line with
// the live model at once: one Competitors row per car, the session's
// SessionInfo row and one Session row per ranked car, each found again by its
// key (session code and car Number) or appended. now is the local date-time
// (days since 1899-12-30) stamped on the Session rows. Changes two model
// fields as it goes: an empty track status of a car takes the session's, and
// every ranked car's OverallBestTime is recomputed. Nothing is written without
// cars; a missing table is skipped; a failure on the SessionInfo row is
// dropped quietly, any other throws DatabaseError (rows posted before stay).
// Main thread, under InputLock.
void WriteSessionTables(SessionModel &model, const QSqlDatabase &db, double now);

} // namespace vantrel
