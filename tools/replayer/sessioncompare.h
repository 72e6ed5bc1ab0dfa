#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

// A column that the program fills from the computer's clock at the moment of the write: it
// differs between any two runs of the same log, live or replayed, and is the only thing a
// comparison of two session databases leaves out besides the rows' serial numbers. One
// difference more is the feed's own rule, not a fault: a $P record with 100000 characters or
// more waiting behind it is dropped, so a feed that backs up (a log served faster than it is
// decoded, a whole log decoded in one pass) loses telemetry, and with it the tyre type and
// push-to-pass counts that depend on it.
struct ClockColumn
{
    const char16_t *table;
    const char16_t *column;
};

inline constexpr ClockColumn SessionClockColumns[] = {
    {u"Session", u"TimeStamp"},
    {u"SessionLog", u"TimeStamp"},
    {u"LineCrossingLog", u"TimeStamp"},
};

// What two session databases disagree on, table by table: the tables and columns one lacks,
// different row counts, and the first rows that one holds and the other does not, each named by
// table and its place among its table's rows as written. A row of the first and one of the
// second that both lack a partner are listed together by column with both values; a row left
// without such a pair is named as only in one of them. Empty when they hold the same rows.
struct SessionComparison
{
    QStringList differences;
    int64_t rowsCompared = 0; // rows of the first database held against the second
    bool same() const { return differences.isEmpty(); }
};

// Compares the session databases a and b, opened read-only: each table's rows as a whole,
// whatever order they were written in. A session that reached a workstation in two parts (a
// whole-session transfer and the live feed after it) holds the same rows as the sender's file
// in another order, and the row's serial number (IDX, or the primary key) only numbers that
// order, so it is not compared. A file that cannot be opened is a difference. At most
// rowsPerTable differing rows are listed per table.
SessionComparison CompareSessionDatabases(const QString &a, const QString &b, int rowsPerTable = 3);

} // namespace vantrel
