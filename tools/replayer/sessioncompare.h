#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel {

// A column that the program fills from the computer's clock at the moment of the write: it
// differs between any two runs of the same log, live or replayed, and is the only thing a
// comparison of two session databases leaves out unless told more (CompareOptions). One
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
// different row counts, and the first differing rows (rows in the order they were written), each
// named by table, row and column with both values. Empty when they hold the same rows.
struct SessionComparison
{
    QStringList differences;
    int64_t rowsCompared = 0; // rows of the first database held against the second
    bool same() const { return differences.isEmpty(); }
};

// How two files are held against each other. By default rows stand in the order they were
// written; a session that reached a workstation in two parts (a whole-session transfer and the
// live feed after it) holds the same rows written in another order, so its file is compared
// with the rows of each table in order of their values. Columns named in leftOut (besides the
// clock columns) and the tables named in tablesLeftOut are not compared.
struct CompareOptions
{
    bool anyRowOrder = false;
    std::vector<ClockColumn> leftOut;
    QStringList tablesLeftOut;
};

// Compares the session databases a and b, opened read-only. A file that cannot be opened is a
// difference. At most rowsPerTable differing rows are listed per table.
SessionComparison CompareSessionDatabases(
    const QString &a, const QString &b, int rowsPerTable = 3, const CompareOptions &options = {});

} // namespace vantrel
