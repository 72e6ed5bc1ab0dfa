#include "analysis/setup/setupdatabase.h"

#include <QRegularExpression>
#include <QSqlError>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Undoes the statement's work when it failed; the savepoint goes either way.
void databaseQueryRollBack(const QSqlDatabase &db)
{
    QSqlQuery undo(db);
    undo.exec(u"ROLLBACK TO customquery"_s);
    undo.exec(u"RELEASE customquery"_s);
}

CustomQueryResult databaseQueryFailed(
    const QSqlDatabase &db, const QString &text, const QSqlError &error)
{
    databaseQueryRollBack(db);
    CustomQueryResult result;
    result.outcome = CustomQueryReadsRows(text) ? CustomQueryOutcome::OpenFailed
                                                : CustomQueryOutcome::ExecuteFailed;
    result.error = error.text();
    return result;
}

} // namespace

CustomQueryResult RunCustomQuery(const QSqlDatabase &db, const QString &text)
{
    QSqlQuery savepoint(db);
    if (!savepoint.exec(u"SAVEPOINT customquery"_s)) {
        CustomQueryResult result;
        result.outcome = CustomQueryReadsRows(text) ? CustomQueryOutcome::OpenFailed
                                                    : CustomQueryOutcome::ExecuteFailed;
        result.error = savepoint.lastError().text();
        return result;
    }
    QSqlQuery query(db);
    if (!query.exec(text))
        return databaseQueryFailed(db, text, query.lastError());
    const bool rows = query.isSelect();
    if (!rows)
        query.finish();
    // A reading statement may stay open across the release; the grid fetches its rows later.
    QSqlQuery release(db);
    if (!release.exec(u"RELEASE customquery"_s)) {
        query.finish();
        return databaseQueryFailed(db, text, release.lastError());
    }
    CustomQueryResult result;
    result.outcome = rows ? CustomQueryOutcome::Rows : CustomQueryOutcome::Executed;
    result.query = std::move(query);
    return result;
}

bool CustomQueryReadsRows(const QString &text)
{
    static const QRegularExpression firstWord(u"^[\\s(]*([A-Za-z]+)"_s);
    const QRegularExpressionMatch match = firstWord.match(text);
    if (!match.hasMatch())
        return false;
    const QString word = match.captured(1);
    for (const QString &query : {u"SELECT"_s, u"WITH"_s, u"VALUES"_s}) {
        if (word.compare(query, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString CustomQueryMessage(CustomQueryOutcome outcome)
{
    switch (outcome) {
    case CustomQueryOutcome::OpenFailed:
        return u"Error opening SQL Query. Please confirm Query."_s;
    case CustomQueryOutcome::ExecuteFailed:
        return u"Error executing SQL Query. Please confirm Query."_s;
    case CustomQueryOutcome::Rows:
    case CustomQueryOutcome::Executed:
        break;
    }
    return {};
}

QString RestoreStatusText(const QString &progressText)
{
    return QString(progressText).replace(u"\r\n"_s, u" - "_s);
}

} // namespace vantrel
