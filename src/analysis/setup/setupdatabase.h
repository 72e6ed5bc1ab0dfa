#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace vantrel {

// The Database tab's texts that need no window: the user's own statement's messages and the
// restore's progress. The statement itself runs through RunUserStatement
// (analysis/timecard/timecardquery.h) on a connection of its own.

enum class CustomQueryOutcome {
    Rows, // the statement returns rows
    Executed, // it ran and returns none
    OpenFailed, // a query that should return rows failed
    ExecuteFailed, // any other statement failed
};

// Whether a statement that failed before the engine could say was meant to return rows: its first
// word, in any letter case, starts a query (SELECT, WITH, VALUES).
bool CustomQueryReadsRows(const QString &text);

// The message for a failed outcome; empty for the others.
QString CustomQueryMessage(CustomQueryOutcome outcome);

// The most cells (rows times columns) the custom statement's grid is given: a wide join stops at
// as many bytes as a narrow one.
inline constexpr qsizetype CustomStatementMaxCells = 2000000;

// What a statement that changed rows reports: "1 row changed." / "12 rows changed."
QString CustomStatementChangedText(int64_t rows);

// What the custom query's page says over rows that cannot be edited, with the reason.
QString CustomQueryReadOnlyText(const QString &reason);

// What a value typed into a cell of a column declared as declaredType ("INTEGER", "VARCHAR(50)")
// stores: a column of integer affinity (SQLite's rules on the declared type) takes whole numbers,
// one of real or numeric affinity numbers, and a text longer than the width the type names is
// cut to it, as the program's own writers cut texts. A text of the wrong kind gives no value and
// the reason in error. A null value, or one that is not text, passes as it is.
std::optional<QVariant> UserCellValue(
    const QString &column, const QString &declaredType, const QVariant &typed, QString &error);

// A restore progress text as one status-bar panel shows it: line breaks become " - ".
QString RestoreStatusText(const QString &progressText);

} // namespace vantrel
