#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vantrel {

// Keeps the session database of the previous run before a new run starts an empty one: the file
// is moved aside under a time-stamped name next to it, and only the newest few such archives are
// kept. Runs on the main thread at program start, before the database is opened.

inline constexpr int KeptDatabaseArchives = 5;

struct DatabaseArchiveResult
{
    bool archived = false; // the file existed and was moved aside
    bool failed = false; // the file exists and could not be moved
    QString archivePath;
    QStringList removed; // older archives deleted to keep the count
};

// Moves path (with the "-wal" and "-shm" files that belong to it, so a database left by a crash
// keeps its last writes) to "<name>_yyyy-MM-dd_hhmmss.db" in the same folder, never over an
// existing file, then deletes all but the `keep` newest archives of that name. Nothing happens
// when path does not exist.
DatabaseArchiveResult ArchiveSessionDatabase(
    const QString &path, const QDateTime &now, int keep = KeptDatabaseArchives);

// The archives of path's database, newest first.
QStringList SessionDatabaseArchives(const QString &path);

} // namespace vantrel
