#pragma once

#include <QString>

#include <cstdint>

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

// A restore progress text as one status-bar panel shows it: line breaks become " - ".
QString RestoreStatusText(const QString &progressText);

} // namespace vantrel
