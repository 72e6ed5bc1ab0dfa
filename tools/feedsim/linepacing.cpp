/*
 * Turns a raw log into lines stamped with a send time on one clock that starts at 0 and never goes
 * back. PaceLog cuts the log at line feeds and asks elapsedOf for a time in each line; a line
 * without a usable one inherits the clock of the line before it. Only differences between times
 * move the clock, so the log's first time may be any value.
 */
#include "linepacing.h"

#include <optional>

namespace vantrel {

namespace {

constexpr char FieldSeparator = '\xA6';
// Elapsed times above this are not session times (the timestamp form of $L, a damaged field).
constexpr int64_t MaxElapsedMs = int64_t(30) * 24 * 3600 * 1000;
constexpr int64_t NewSessionBackstepMs = 60000;

// Field 9 of $L and $C, field 7 of $H, as hexadecimal milliseconds.
std::optional<int64_t> elapsedOf(const QByteArray &line, int32_t unitsPerMs)
{
    const qsizetype start = line.indexOf('$');
    if (start < 0 || start + 1 >= line.size())
        return std::nullopt;
    const char kind = line[start + 1];
    const int field = kind == 'H' ? 7 : (kind == 'L' || kind == 'C') ? 9 : 0;
    if (field == 0 || start + 2 >= line.size() || line[start + 2] != FieldSeparator)
        return std::nullopt;
    qsizetype from = start;
    // Each pass steps over one separator, so field 7 starts after the sixth.
    for (int f = 1; f < field; ++f) {
        from = line.indexOf(FieldSeparator, from);
        if (from < 0)
            return std::nullopt;
        ++from;
    }
    qsizetype to = line.indexOf(FieldSeparator, from);
    if (to < 0)
        to = line.size();
    const QByteArray text = line.mid(from, to - from).trimmed();
    bool ok = false;
    // With 10 units per ms, hexadecimal 2710 is 10000 units, or 1000 ms.
    const qlonglong value = text.toLongLong(&ok, 16);
    if (!ok || value < 0 || value / unitsPerMs > MaxElapsedMs)
        return std::nullopt;
    return int64_t(value) / unitsPerMs;
}

} // namespace

std::vector<PacedLine> PaceLog(const QByteArray &log, int32_t unitsPerMs)
{
    // Keeps the divisor in elapsedOf at 1 or more.
    unitsPerMs = unitsPerMs > 1 ? unitsPerMs : 1;
    std::vector<PacedLine> lines;
    int64_t clock = 0;
    std::optional<int64_t> last;
    qsizetype from = 0;
    while (from < log.size()) {
        qsizetype end = log.indexOf('\n', from);
        end = end < 0 ? log.size() : end + 1;
        PacedLine line;
        line.bytes = log.mid(from, end - from);
        if (const std::optional<int64_t> elapsed = elapsedOf(line.bytes, unitsPerMs)) {
            // Times 100000, 103000, 102000, 500 and 1500 give clocks 0, 3000, 3000, 3000 and 4000.
            // The small step back leaves last at 103000; the drop to 500 exceeds a minute, so
            // counting resumes from there.
            if (!last || *elapsed >= *last) {
                clock += last ? *elapsed - *last : 0;
                last = elapsed;
            } else if (*last - *elapsed > NewSessionBackstepMs) {
                last = elapsed;
            }
        }
        line.ms = clock;
        lines.push_back(std::move(line));
        from = end;
    }
    return lines;
}

} // namespace vantrel
