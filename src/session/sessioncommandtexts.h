#pragma once

#include <QDateTime>
#include <QString>

namespace vantrel {

// File names and log lines of the whole-session commands, built from what the user sees of the
// session. Pure; any thread.

// New Database keeps the old database as "<name>_yyyy-MM-dd_HHmmss.db" beside it (its extension
// replaced).
QString NewDatabaseArchiveName(const QString &databaseFile, const QDateTime &now);

// Copy Database offers "<whole file name>_yyyy_MM_dd_HH-mm-ss.db": the old extension stays inside
// the name, so the copy is never taken for the live file.
QString CopyDatabaseDefaultName(const QString &databaseFile, const QDateTime &now);

// The session log's last line before New Log File closes it.
QString NewLogFileCloseLine(const QString &eventName, const QString &sessionCode,
    const QString &trackStatus, const QString &programTitle, const QString &programVersion,
    const QDateTime &now);

// Insert Message's comment line; an empty text still makes a line.
QString InsertMessageLine(const QString &text, const QDateTime &now);

// The time stamp that ends the whole-session commands' announcements: " @ yyyy-mm-dd h:nn:ss".
QString CommandTimeStamp(const QDateTime &now);

} // namespace vantrel
