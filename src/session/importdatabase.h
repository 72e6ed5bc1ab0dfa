#pragma once

#include <QString>

namespace vantrel {

class SessionDatabase;
struct TSessionInfo;

// The file an imported session is kept in: "<event>_<run>_<code>.db" in folder, or with backup
// "<event>_<run>_<code>_bak.db". The names come from the reports: cleaned, capped in length and
// never starting with ".", so the file stays in folder.
QString ImportDatabaseFileName(
    const QString &folder, const TSessionInfo &session, bool backup);

struct ImportDatabaseMove
{
    bool moved = false;
    QString file; // the session's file when moved
    QString error; // why the move stopped; the database in use then stays open
};

// Gives an imported session its own file: an existing file of the session's name becomes the
// backup (an older backup is removed first, the "-wal" and "-shm" files move along, never over a
// file), then the open database is copied there and reopened. The open file itself is never
// moved: a worker's connection and its write-ahead log may still be on it, and it is archived at
// the next start. A failed step ends the move and says why. Main thread.
ImportDatabaseMove MoveImportDatabase(
    SessionDatabase &database, const TSessionInfo &session, const QString &folder);

} // namespace vantrel
