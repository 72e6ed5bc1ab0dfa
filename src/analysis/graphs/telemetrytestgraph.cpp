/*
 * Feeds a chart command that plots one value per row of a database table. ApplyTelemetryTest looks
 * at the chart's first series and refills its own line, leaves the chart alone, or adds a line to
 * an empty chart; whenever it fills a line, the points come from TelemetryTestPoints. The series
 * title is the only sign by which the line is known again.
 */
#include "analysis/graphs/telemetrytestgraph.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

std::vector<GraphPoint> TelemetryTestPoints(const QSqlDatabase &database)
{
    std::vector<GraphPoint> points;
    if (!database.isOpen() || !database.tables().contains(u"Telemetry"_s, Qt::CaseInsensitive))
        return points;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT \"LapDistance\", \"TOD\" FROM \"Telemetry\" ORDER BY rowid"_s))
        return points;
    while (query.next()) {
        GraphPoint point;
        // The size before the push is the row's place: the third row finds two points and gets x =
        // 2.
        point.x = double(points.size());
        point.y = query.value(0).toDouble();
        point.label = query.value(1).toString();
        points.push_back(std::move(point));
    }
    if (query.lastError().isValid())
        points.clear(); // a read that stopped half way shows nothing rather than part
    return points;
}

bool ApplyTelemetryTest(const QSqlDatabase &database, GraphChart &chart)
{
    const QString title = QString::fromUtf16(TelemetryTestTitle);
    if (!chart.series.empty()) {
        GraphSeries &first = chart.series.front();
        if (first.title != title)
            return false;
        first.points = TelemetryTestPoints(database);
        return true;
    }
    GraphSeries series;
    series.id = chart.nextId++;
    series.kind = GraphSeriesKind::Line;
    series.title = title;
    series.colorEachPoint = false;
    series.points = TelemetryTestPoints(database);
    chart.series.push_back(std::move(series));
    return true;
}

} // namespace vantrel
