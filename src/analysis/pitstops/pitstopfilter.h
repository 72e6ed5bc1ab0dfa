#pragma once

#include "analysis/pitstops/pitstoptable.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

// The rows a pit stop table shows: "Exclude non-Green Stops" (Flag = 'G') or the user's custom
// filter, a small expression over the table's fields. A field name (or a section column's
// title, "IN-S1"; a name with blanks in square brackets) compared with a number or a quoted
// text by =, <>, <, <=, >, >=; AND, OR, NOT and parentheses; times in seconds. A comparison with
// an empty field is false. Filters come in settings files and templates from other
// workstations, so the text is only ever read, never handed on. Plain values; any thread.
class PitStopFilter
{
public:
    // An empty text filters nothing. Text that does not read, or names no field of the columns,
    // gives a filter that is not valid and lets every row through.
    static PitStopFilter parse(const QString &text, const PitStopColumns &columns);
    static PitStopFilter greenOnly(const PitStopColumns &columns);

    bool valid() const { return m_error.isEmpty(); }
    // Why the text was not used ("unknown field X", "expected a value at 12").
    const QString &error() const { return m_error; }
    bool matches(const PitStopRow &row) const;

private:
    enum class Op : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
    enum class Kind : uint8_t { Compare, And, Or, Not };
    struct Node
    {
        Kind kind = Kind::Compare;
        int32_t left = -1;
        int32_t right = -1;
        int32_t field = -1;
        Op op = Op::Eq;
        QString text;
        double number = 0;
        bool isNumber = false;
    };
    class Parser;

    bool evaluate(int32_t node, const PitStopRow &row) const;

    std::vector<Node> m_nodes;
    int32_t m_root = -1;
    QString m_error;
};

} // namespace vantrel
