/*
 * Gives an imported session a file named after it and switches the open database over to that
 * file. Earlier files are shifted first: the old backup is deleted, then the existing session file
 * takes its place, and only then is the copy made. Each step returns at its first failure with the
 * reason in the result, and steps already done are not undone.
 */
#include "session/importdatabase.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/sessioninfo.h"
#include "store/sessiondatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype importDatabaseMaxBase = 120;
const QStringList importDatabaseCompanions {u"-wal"_s, u"-shm"_s};

} // namespace

QString ImportDatabaseFileName(const QString &folder, const TSessionInfo &session, bool backup)
{
    QString base
        = SanitizeName(session.EventName + u'_' + session.RunName + u'_' + session.SessionCode);
    // Cut before the suffix is added, so both names share one base: 120 characters plus "_bak.db"
    // gives at most 127.
    base.truncate(importDatabaseMaxBase);
    // A leading dot would hide the file, and ".." would leave the folder.
    for (qsizetype i = 0; i < base.size() && base.at(i) == u'.'; ++i)
        base[i] = u'_';
    return QDir(folder).filePath(base + (backup ? u"_bak.db"_s : u".db"_s));
}

ImportDatabaseMove MoveImportDatabase(
    SessionDatabase &database, const TSessionInfo &session, const QString &folder)
{
    ImportDatabaseMove result;
    const QString target = ImportDatabaseFileName(folder, session, false);
    const QString backup = ImportDatabaseFileName(folder, session, true);
    // Absolute paths are compared so that a relative spelling still matches; otherwise the open
    // database would itself be renamed to the backup.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(database.fileName()).absoluteFilePath()) {
        result.error = target + u" is the database in use."_s;
        return result;
    }
    if (QFileInfo::exists(target)) {
        // An old backup's companions go too, since SQLite could take a leftover "-wal" for part of
        // the newly renamed backup.
        for (const QString &suffix : QStringList {QString()} + importDatabaseCompanions) {
            if (QFileInfo::exists(backup + suffix) && !QFile::remove(backup + suffix)) {
                result.error = u"Cannot delete "_s + backup + suffix;
                return result;
            }
        }
        // QFile::rename never replaces a file.
        if (!QFile::rename(target, backup)) {
            result.error = u"Cannot rename "_s + target + u" to "_s + backup;
            return result;
        }
        for (const QString &suffix : importDatabaseCompanions) {
            if (QFileInfo::exists(target + suffix) && !QFile::rename(target + suffix, backup + suffix)) {
                result.error = u"Cannot rename "_s + target + suffix + u" to "_s + backup + suffix;
                return result;
            }
        }
    }
    try {
        // If the copy or the reopening throws, the session's earlier file remains under the backup
        // name.
        CopyDatabaseTo(target, database.connection());
        OpenSessionDatabase(database, target, false, false);
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
        return result;
    }
    // Opening may also fail without an exception, so success is reported only after this check.
    if (!database.isOpen()) {
        result.error = u"Cannot open "_s + target;
        return result;
    }
    result.moved = true;
    result.file = target;
    return result;
}

} // namespace vantrel
