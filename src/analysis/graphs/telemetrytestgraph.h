#pragma once

#include "analysis/graphs/graphseries.h"

#include <QSqlDatabase>

#include <vector>

namespace vantrel {

// The graph menu's hidden "test" command: a line of the lap distance of every row of the session
// database's "Telemetry" table, in the table's row order, each point labelled with the row's time
// of day. Reads only.

inline constexpr char16_t TelemetryTestTitle[] = u"Telemetry Test";

// The points: x is the row's place (0, 1, ...), y its "LapDistance", the label its "TOD" as
// stored. None when the database has no such table or the read fails.
std::vector<GraphPoint> TelemetryTestPoints(const QSqlDatabase &database);

// The command on the chart: with series present the first one's points are read again when it is
// the test line (the window redraws any other); without series the test line is added. True
// when the chart changed.
bool ApplyTelemetryTest(const QSqlDatabase &database, GraphChart &chart);

} // namespace vantrel
