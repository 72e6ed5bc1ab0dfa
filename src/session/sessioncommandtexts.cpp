/*
 * Builds file names and text lines from the arguments alone; the caller supplies the time and does
 * any writing.
 */
#include "session/sessioncommandtexts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace vantrel {

QString NewDatabaseArchiveName(const QString &databaseFile, const QDateTime &now)
{
    const QFileInfo info(databaseFile);
    // Only the last suffix goes: race.v2.db at 14:05:09 becomes race.v2_, the date, then
    // _140509.db, in the same folder.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + u'_' + now.toString(u"yyyy-MM-dd_HHmmss"_s) + u".db"_s);
}

QString CopyDatabaseDefaultName(const QString &databaseFile, const QDateTime &now)
{
    // The old suffix stays inside the name, so live.db yields live.db_ plus the stamp and .db.
    return databaseFile + u'_' + now.toString(u"yyyy_MM_dd_HH-mm-ss"_s) + u".db"_s;
}

QString NewLogFileCloseLine(const QString &eventName, const QString &sessionCode,
    const QString &trackStatus, const QString &programTitle, const QString &programVersion,
    const QDateTime &now)
{
    // The time follows the default locale, so its layout can differ between machines.
    return u"*** CloseFile in NewLogFile - "_s + eventName + u" ("_s + sessionCode + u") Track:"_s
        + trackStatus + u' ' + programTitle + u' ' + programVersion + u" @"_s
        + QLocale().toString(now, QLocale::ShortFormat);
}

QString InsertMessageLine(const QString &text, const QDateTime &now)
{
    return u"*** Comment - "_s + text + u" @"_s + now.toString(u"yyyy-MM-dd HH:mm:ss"_s)
        + u" ***"_s;
}

QString CommandTimeStamp(const QDateTime &now)
{
    // A single H leaves the hour unpadded: 9:05:00, not 09:05:00.
    return u" @ "_s + now.toString(u"yyyy-MM-dd H:mm:ss"_s);
}

} // namespace vantrel
