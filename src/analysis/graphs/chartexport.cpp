/*
 * Turns a chart into rows of text and keeps its look in a template file. ChartData merges the
 * series by x into one table; the clipboard and CSV writers only lay that table out, so numbers
 * and row keys are formatted in one place. ReadChartLook and WriteChartLook do not touch the
 * table: they move colours, legend and titles between a ChartLook and an ini section.
 */
#include "analysis/graphs/chartexport.h"

#include "common/csvtext.h"
#include "common/timetext.h"
#include "platform/inifile.h"

#include <QLocale>
#include <QTime>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString ExportChartSection = QStringLiteral("Chart");
constexpr qsizetype ExportLongestTitle = 200;

QString exportNumber(double value, int32_t precision, int32_t decimals)
{
    // The text goes to other programs: "." whatever the locale.
    return FixedSecondsText(value, precision, decimals).replace(QLocale().decimalPoint(), u"."_s);
}

QString exportKey(double x, bool timeAxis)
{
    if (!timeAxis)
        return CsvNumber(x);
    // Days to a clock time of the day, to the millisecond.
    const double ms = std::nearbyint(x * 86400000.0);
    // The negated test also catches NaN, and it keeps the conversion to int64_t below within
    // range.
    if (!(std::abs(ms) < 1e15))
        return CsvNumber(x);
    const int64_t day = 86400000;
    // Adding a day before the second modulo brings negative times into the day: -0.25 days is
    // -21600000 ms, becomes 64800000 and reads 18:00:00.000. Whole days drop out, so 1.25 days
    // reads 6:00:00.000.
    const int64_t within = ((int64_t(ms) % day) + day) % day;
    return QTime::fromMSecsSinceStartOfDay(int(within)).toString(u"h:mm:ss.zzz"_s);
}

QString exportQuoted(const QString &title)
{
    // The replacement works in place, so it is done on a copy. A title Car "7" comes out as "Car
    // ""7""".
    QString inner = title;
    return u'"' + inner.replace(u"\""_s, u"\"\""_s) + u'"';
}

} // namespace

ChartDataTable ChartData(const GraphChart &chart, int32_t decimals)
{
    ChartDataTable table;
    // Per x: the first value each series holds there.
    std::map<double, std::vector<std::optional<double>>> byX;
    const size_t count = chart.series.size();
    for (size_t s = 0; s < count; ++s) {
        const GraphSeries &series = chart.series[s];
        table.titles.append(series.title);
        for (const GraphPoint &point : series.points) {
            // A NaN key would break the ordering the map relies on.
            if (!std::isfinite(point.x))
                continue;
            // Points share a row only when their x values are exactly equal; the map's order makes
            // the rows ascend.
            std::vector<std::optional<double>> &row = byX[point.x];
            row.resize(count);
            // A later point of the same series at this x is dropped.
            if (!row[s])
                row[s] = point.y;
        }
    }
    for (auto &[x, values] : byX) {
        ChartDataRow row;
        row.key = exportKey(x, chart.axes.bottomDateTime);
        values.resize(count);
        for (const std::optional<double> &value : values)
            row.cells.append(value ? exportNumber(*value, 6, decimals) : u" "_s);
        table.rows.push_back(std::move(row));
    }
    return table;
}

QString ChartClipboardText(const ChartDataTable &table)
{
    QString text = u"#\t"_s;
    for (const QString &title : table.titles)
        text += u'"' + title + u"\"\t"_s;
    text += u'\n';
    for (const ChartDataRow &row : table.rows) {
        text += row.key + u'\t';
        for (const QString &cell : row.cells)
            text += cell + u'\t';
        text += u'\n';
    }
    return text;
}

QString ChartCsvText(const ChartDataTable &table)
{
    QString text = u"#,"_s;
    for (const QString &title : table.titles)
        text += exportQuoted(title) + u',';
    text += u'\n';
    for (const ChartDataRow &row : table.rows) {
        // Cells go out unquoted. That works because exportNumber has already replaced a decimal
        // comma, which would otherwise split one cell into two.
        text += row.key + u',';
        for (const QString &cell : row.cells)
            text += cell + u',';
        text += u'\n';
    }
    return text;
}

std::optional<ChartLook> ReadChartLook(const QString &fileName, const ChartLook &current)
{
    const IniFile file(fileName);
    if (!file.sectionExists(ExportChartSection))
        return std::nullopt;
    // Starting from current lets each missing or refused entry keep its present value.
    ChartLook look = current;
    const auto color = [&file](const QString &key, int32_t &into) {
        // The default -1 lies outside the colour range, so a missing key fails the test below just
        // as a bad value does.
        const int32_t value = file.readInteger(ExportChartSection, key, -1);
        if (value >= 0 && value <= 0xFFFFFF)
            into = value;
    };
    const auto title = [&file](const QString &key, QString &into) {
        const QString value = file.readString(ExportChartSection, key, into);
        // A title of 200 characters is taken, one of 201 is not.
        if (value.size() <= ExportLongestTitle)
            into = value;
    };
    color(u"BackColor"_s, look.backColor);
    color(u"TextColor"_s, look.textColor);
    look.legend = file.readBool(ExportChartSection, u"Legend"_s, look.legend);
    title(u"Title"_s, look.title);
    title(u"LeftTitle"_s, look.leftTitle);
    title(u"BottomTitle"_s, look.bottomTitle);
    return look;
}

bool WriteChartLook(const QString &fileName, const ChartLook &look)
{
    IniFile file(fileName);
    // The section and key names must match those in ReadChartLook, or a saved entry would read
    // back as the current value.
    file.writeInteger(ExportChartSection, u"BackColor"_s, look.backColor);
    file.writeInteger(ExportChartSection, u"TextColor"_s, look.textColor);
    file.writeBool(ExportChartSection, u"Legend"_s, look.legend);
    file.writeString(ExportChartSection, u"Title"_s, look.title);
    file.writeString(ExportChartSection, u"LeftTitle"_s, look.leftTitle);
    file.writeString(ExportChartSection, u"BottomTitle"_s, look.bottomTitle);
    return file.updateFile();
}

} // namespace vantrel
