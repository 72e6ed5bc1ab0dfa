#include "session/databasearchive.h"

#include "feed/sessionlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

} // namespace vantrel
