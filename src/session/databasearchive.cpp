#include "session/databasearchive.h"

#include "feed/sessionlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// SQLite keeps these beside a database; they must travel with it.
const QStringList CompanionSuffixes {u"-wal"_s, u"-shm"_s, u"-journal"_s};

QRegularExpression archivePattern(const QFileInfo &database)
{
    return QRegularExpression(u"^"_s + QRegularExpression::escape(database.completeBaseName())
            + u"_\\d{4}-\\d{2}-\\d{2}_\\d{6}(_\\d+)?\\."_s
            + QRegularExpression::escape(database.suffix()) + u"$"_s,
        QRegularExpression::CaseInsensitiveOption);
}

void removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    for (const QString &suffix : CompanionSuffixes)
        QFile::remove(path + suffix);
}

} // namespace

QStringList SessionDatabaseArchives(const QString &path)
{
    const QFileInfo database(path);
    const QRegularExpression pattern = archivePattern(database);
    QStringList names;
    const QDir folder = database.dir();
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (pattern.match(name).hasMatch())
            names.append(name);
    }
    // The stamp sorts by time; a same-second "_2" copy sorts after its first ("." < "_").
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a > b; });
    QStringList paths;
    for (const QString &name : names)
        paths.append(folder.filePath(name));
    return paths;
}

DatabaseArchiveResult ArchiveSessionDatabase(const QString &path, const QDateTime &now, int keep)
{
    DatabaseArchiveResult result;
    const QFileInfo database(path);
    if (!database.exists())
        return result;

    const QString wanted = database.dir().filePath(database.completeBaseName() + u'_'
        + now.toString(u"yyyy-MM-dd_HHmmss"_s) + u'.' + database.suffix());
    const QString target = QFileInfo::exists(wanted) ? UniqueFilePath(wanted) : wanted;
    // QFile::rename never replaces an existing file.
    if (target.isEmpty() || !QFile::rename(path, target)) {
        result.failed = true;
        return result;
    }
    for (const QString &suffix : CompanionSuffixes) {
        if (QFileInfo::exists(path + suffix) && !QFileInfo::exists(target + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    result.archived = true;
    result.archivePath = target;

    const QStringList archives = SessionDatabaseArchives(path);
    for (qsizetype i = std::max(keep, 1); i < archives.size(); ++i) {
        removeWithCompanions(archives.at(i));
        result.removed.append(archives.at(i));
    }
    return result;
}

SessionDatabaseLock::SessionDatabaseLock(const QString &databasePath)
    : m_databasePath(databasePath)
{ }

SessionDatabaseLock::~SessionDatabaseLock() = default;

SessionDatabaseLock::Outcome SessionDatabaseLock::tryLock()
{
    if (isLocked())
        return Outcome::Locked;
    auto lock = std::make_unique<QLockFile>(lockFileName(m_databasePath));
    // A running copy holds its database for hours: only a copy that is gone leaves a stale lock.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return Outcome::Locked;
    }
    return lock->error() == QLockFile::LockFailedError ? Outcome::InUse : Outcome::NoLockFile;
}

void SessionDatabaseLock::unlock()
{
    m_lock.reset();
}

bool SessionDatabaseLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

QString SessionDatabaseLock::lockFileName(const QString &databasePath)
{
    return databasePath + u".lock"_s;
}

SessionDatabaseClaim ClaimSessionDatabase(
    const QString &path, const QDateTime &now, qint64 processId, int keep)
{
    SessionDatabaseClaim claim;
    claim.lock = std::make_unique<SessionDatabaseLock>(path);
    const SessionDatabaseLock::Outcome outcome = claim.lock->tryLock();
    if (outcome == SessionDatabaseLock::Outcome::InUse) {
        claim.inUse = true;
    } else {
        // Without a lock file nothing tells of another copy; the archive step still never
        // empties a file it could not move.
        claim.archive = ArchiveSessionDatabase(path, now, keep);
        if (!claim.archive.failed) {
            claim.file = path;
            return claim;
        }
    }

    const QFileInfo shared(path);
    // The run empties the file it opens: a file left by an earlier run under the same process
    // id holds that run's only copy of its session, so a free name is taken beside it.
    claim.file = shared.dir().filePath(
        shared.completeBaseName() + u'_' + QString::number(processId) + u'.' + shared.suffix());
    if (QFileInfo::exists(claim.file))
        claim.file = UniqueFilePath(claim.file);
    claim.lock = std::make_unique<SessionDatabaseLock>(claim.file);
    claim.lock->tryLock();
    const QString reason
        = claim.inUse ? u" is in use by another running copy"_s : u" could not be archived"_s;
    claim.message = u"*** Session database "_s + path + reason + u"; this run uses its own file "_s
        + claim.file;
    return claim;
}

} // namespace vantrel
