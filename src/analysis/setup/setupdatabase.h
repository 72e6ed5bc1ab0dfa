#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace vantrel {

// The Database tab's work on the session database that needs no window: the user's own
// statement and the restore's texts. Runs on the thread that owns db (the main thread's
// session connection).

enum class CustomQueryOutcome {
    Rows, // the statement returns rows; they are in query
    Executed, // it ran and returns none
    OpenFailed, // a query that should return rows failed
    ExecuteFailed, // any other statement failed
};

struct CustomQueryResult
{
    CustomQueryOutcome outcome = CustomQueryOutcome::ExecuteFailed;
    QSqlQuery query; // active and positioned before its first row for Rows
    QString error; // the engine's message on failure
};

// Runs text, whatever it is, on db: running the user's statement is the point. It runs in a
// savepoint (which nests in a transaction already open on db) that is rolled back when it fails,
// so a failed statement leaves the database as it was. Whether rows are shown is the statement's
// own answer (QSqlQuery::isSelect), not its spelling.
CustomQueryResult RunCustomQuery(const QSqlDatabase &db, const QString &text);

// Whether a statement that failed before the engine could say was meant to return rows: its first
// word, in any letter case, starts a query (SELECT, WITH, VALUES).
bool CustomQueryReadsRows(const QString &text);

// The message for a failed outcome; empty for the others.
QString CustomQueryMessage(CustomQueryOutcome outcome);

// A restore progress text as one status-bar panel shows it: line breaks become " - ".
QString RestoreStatusText(const QString &progressText);

} // namespace vantrel
