#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vantrel {

// Checking a file chosen as a session database, and merging another session database into the
// open one. The chosen file is outside input: it is only ever read, through a read-only
// connection of its own, and table and column names taken from it are quoted. Any thread, on
// the connections it is given.

// True when file is an SQLite database with a SessionInfo table holding every column the store
// writes there. Otherwise false, and why (when given) says what is wrong, for a message.
bool IsSessionDatabaseFile(const QString &file, QString *why = nullptr);

// Empty when every row of every table of db can be read and SQLite's quick check finds nothing
// wrong; otherwise what is damaged, naming the table that stopped and after how many rows.
// Reads the whole file: long for a large session.
QString SessionFileDamage(const QSqlDatabase &db);

struct SessionMergeReport
{
    QStringList mergedTables; // in the source's own table order
    QStringList missingTables; // tables of the source that the destination lacks
    int64_t rows = 0; // rows appended over all tables
};

// Appends every row of every table of sourceFile that destination has too, table by table in
// the source's order, over the columns both have; "IDX" is left to the destination, so each row
// gets a new one. Nothing is matched or replaced: merging a file twice doubles its rows. Runs in
// one transaction (a savepoint, so it also nests in one already open): a row that cannot be
// written rolls the whole merge back and throws DatabaseError, as does a source that is no
// session database. processing, when given, is told each table before it is copied.
SessionMergeReport MergeSessionDatabase(const QSqlDatabase &destination, const QString &sourceFile,
    const std::function<void(const QString &table)> &processing = {});

} // namespace vantrel
