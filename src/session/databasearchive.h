#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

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

// The mark of a running copy that uses a session database: the lock file "<database>.lock"
// beside it, held from start-up for as long as the database is in use. A lock left by a copy
// that is no longer running (a crash) is stale and taken over. Main thread.
class SessionDatabaseLock
{
public:
    explicit SessionDatabaseLock(const QString &databasePath);
    ~SessionDatabaseLock(); // releases the lock
    SessionDatabaseLock(const SessionDatabaseLock &) = delete;
    SessionDatabaseLock &operator=(const SessionDatabaseLock &) = delete;

    enum class Outcome { Locked, InUse, NoLockFile };
    // Takes the lock. InUse: another running copy holds it. NoLockFile: the lock file cannot be
    // made (a folder without write access), so nothing is known either way.
    Outcome tryLock();
    void unlock();
    bool isLocked() const;
    QString databasePath() const { return m_databasePath; }

    static QString lockFileName(const QString &databasePath);

private:
    QString m_databasePath;
    std::unique_ptr<QLockFile> m_lock;
};

// The session database a starting run uses.
struct SessionDatabaseClaim
{
    QString file; // the database to open
    bool inUse = false; // another running copy holds the shared file; file is this run's own
    DatabaseArchiveResult archive; // the previous database moved aside (not when in use)
    QString message; // for the program log; empty when there is nothing to say
    std::unique_ptr<SessionDatabaseLock> lock; // keep until the database is closed
};

// Start-up: takes the lock of path and, once held, moves the previous database there aside
// (ArchiveSessionDatabase). When another running copy holds the lock, or the previous database
// cannot be moved, path is left alone and this run takes a file of its own beside it,
// "<name>_<processId>.<ext>" (numbered when a file of that name is left from an earlier run),
// locked as well.
SessionDatabaseClaim ClaimSessionDatabase(
    const QString &path, const QDateTime &now, qint64 processId, int keep = KeptDatabaseArchives);

} // namespace vantrel
