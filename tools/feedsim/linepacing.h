#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vantrel {

// One line of a session log with the session time at which the server sends it.
struct PacedLine
{
    int64_t ms = 0; // on the log's own clock, from 0
    QByteArray bytes; // the line with its line end, as in the log
};

// Splits a session log into its lines and times each one by the session elapsed time of the
// records that carry it ($H, $L and $C): a line is sent when the newest such time at or before it
// is due. The clock never runs backwards; an elapsed time that falls back by more than a minute
// starts a new session and the clock goes on from where it stood. A final line without a line
// end is kept as it is. unitsPerMs is the log's time unit: 10 for 0.1 ms, 1 for milliseconds.
std::vector<PacedLine> PaceLog(const QByteArray &log, int32_t unitsPerMs = 10);

} // namespace vantrel
