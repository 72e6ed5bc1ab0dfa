#pragma once

#include "analysis/graphs/graphseries.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantrel {

// The chart's data as text for the clipboard and for a CSV file, and the chart's look as a
// template file. Rows are keyed by x value, so series that start at different laps line up.
// Stateless; main thread (the series are the window's copy).

struct ChartDataRow
{
    QString key; // the lap, or "h:mm:ss.zzz" on a time axis
    QStringList cells; // one per series; " " where the series has no point at this x
};

struct ChartDataTable
{
    QStringList titles;
    std::vector<ChartDataRow> rows;
};

// One row per distinct x of any series, ascending; values in fixed notation with precision 6
// and decimals digits, always with ".".
ChartDataTable ChartData(const GraphChart &chart, int32_t decimals);

// Tab-separated: the header "#" and the quoted titles, then the rows; every cell followed by a
// tab and every line by LF.
QString ChartClipboardText(const ChartDataTable &table);
// Comma-separated, titles quoted with inner quotes doubled; every cell followed by "," and every
// line by LF.
QString ChartCsvText(const ChartDataTable &table);

// A chart's look: colours (TColor values), legend, titles.
struct ChartLook
{
    int32_t backColor = 0xFFFFFF;
    int32_t textColor = 0;
    bool legend = true;
    QString title;
    QString leftTitle;
    QString bottomTitle;
};

// Reads a template: none when the file holds no chart section (a damaged or foreign file); a
// colour outside the colour range or an overlong title keeps the value of current.
std::optional<ChartLook> ReadChartLook(const QString &fileName, const ChartLook &current);
// Writes a template; false when the file cannot be written.
bool WriteChartLook(const QString &fileName, const ChartLook &look);

} // namespace vantrel
