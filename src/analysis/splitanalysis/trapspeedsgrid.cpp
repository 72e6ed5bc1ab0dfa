/*
 * Turns the computed trap-speed rows into styled grid cells, and also works out the column widths
 * and the new sort order after a header double click. A short-lived filler reads units, decimals
 * and a car lookup from the model once, writes the titles, then the row texts, and styles last,
 * because styling reads the finished texts back to find team cars and the fastest rows. The layout
 * decides which column each value goes to, so it has to be built for the same table and track.
 */
#include "analysis/splitanalysis/trapspeedsgrid.h"

#include "analysis/splitanalysis/fastestsplitsgrid.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// 59:59.999 in milliseconds. The limit is exclusive and scales with the live time unit: at unit 10
// a best lap of 35999990 or more leaves its cell empty.
constexpr int64_t LastMsOfAnHour = 3599999;

QString trapFixed(double value, int32_t decimals)
{
    // Adding 0 turns a negated zero delta (the fastest row's own) into a plain zero.
    return FixedSecondsText(value + 0.0, 15, std::max(decimals, 0));
}

class TrapGridFill
{
public:
    TrapGridFill(const SessionModel &model, const TrapSpeedTable &table,
        const TrapSpeedLayout &layout, const TrapSpeedGridOptions &options)
        : m_model(model)
        , m_table(table)
        , m_layout(layout)
        , m_options(options)
    {
        const TSessionInfo &view = model.ViewSessionInfo;
        const TSessionInfo &live = model.LiveSessionInfo;
        // Units below 1 become 1, since both are used as divisors.
        m_viewUnit = std::max(view.TimeUnit, 1);
        m_liveUnit = std::max(live.TimeUnit, 1);
        m_lapDecimals = std::min(options.ReportDigits, view.Decimals);
        m_clockDecimals = live.Decimals;
        m_speedDecimals = std::min(options.ReportDigits, 3);
        m_metric = view.Metric ? KmPerMile : 1.0;
        // A number that occurs twice keeps the index of its last competitor.
        for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
            m_cars.insert(model.ViewCompetitors[i].Number, int32_t(i));
    }

    TrapSpeedGrid fill(const std::vector<int32_t> &order) const;

private:
    QString clockText(int64_t value) const
    {
        // Elapsed times and times of day use the live session's unit and decimals, unlike lap and
        // trap times, which are divided by the view's unit. At unit 10, 50250000 becomes 5025
        // seconds.
        return SecondsToTimeText(double(value) / 1000.0 / m_liveUnit, true, m_clockDecimals);
    }
    void fillRow(CellTable &cells, int32_t r, const TrapSpeedRow &row) const;
    void style(CellTable &cells) const;

    const SessionModel &m_model;
    const TrapSpeedTable &m_table;
    const TrapSpeedLayout &m_layout;
    const TrapSpeedGridOptions &m_options;
    // Stored counts per millisecond, held as a double so that the divisions keep their fractions.
    double m_viewUnit = 1;
    double m_liveUnit = 1;
    int32_t m_lapDecimals = 3;
    int32_t m_clockDecimals = 3;
    int32_t m_speedDecimals = 3;
    // Factor from miles to the displayed distance; it turns both lengths and mph values metric.
    double m_metric = 1.0;
    QHash<QString, int32_t> m_cars;
};

void TrapGridFill::fillRow(CellTable &cells, int32_t r, const TrapSpeedRow &row) const
{
    // Columns outside the table are ignored, so a layout column of -1 writes nothing.
    const auto put = [&cells, r](int32_t column, const QString &text) {
        if (column >= 0 && column < cells.columnCount())
            cells.at(r, column).Text = text;
    };
    put(0, QString::number(row.IDX));
    if (row.Rank)
        put(1, QString::number(*row.Rank));
    put(2, row.Nr);
    put(3, row.Driver);

    const int64_t lapTime = row.LapTime.value_or(0);
    if (lapTime > 0 && lapTime < LastMsOfAnHour * int64_t(m_liveUnit)) {
        const double seconds = double(lapTime) / 1000.0 / m_viewUnit;
        put(4,
            m_options.ShowMinutes ? SecondsToTimeText(seconds, true, m_lapDecimals)
                                  : FixedSecondsText(seconds, 7, std::max(m_lapDecimals, 0)));
    }
    if (m_layout.TopSpeedColumn >= 0 && row.TopSpeed && *row.TopSpeed > 0)
        put(m_layout.TopSpeedColumn, trapFixed(*row.TopSpeed * m_metric, m_speedDecimals));

    for (const TrapSpeedGroup &group : m_layout.Groups) {
        if (group.Trap < 0 || size_t(group.Trap) >= row.Traps.size())
            continue;
        const TrapSpeedValues &v = row.Traps[size_t(group.Trap)];
        // Rows holding the 999999 marker pass the table's filter, so they do reach this point;
        // their whole group stays empty.
        if (!v.Value || *v.Value <= 0 || *v.Value >= NoTrapTime)
            continue;
        // The section index is used directly, so the layout must match the model's current section
        // list.
        const double length = m_model.TrackData.SectionList[group.Section].Length * m_metric;
        const int32_t c = group.FirstColumn;
        // Length over time, scaled to an hour. A 0.05 mile trap crossed in 1000 ms at unit 1 gives
        // 0.05 / 1000 * 3600000 = 180 mph.
        put(c, trapFixed(length / double(*v.Value) * MsPerHour * m_viewUnit, m_speedDecimals));
        // The stored delta lacks the trap length; multiplying by the already converted length
        // gives the deficit in the same speed unit as the cell before it.
        if (v.Delta)
            put(c + 1, trapFixed(length * *v.Delta, m_speedDecimals));
        put(c + 2, v.Rank ? QString::number(*v.Rank) : u"N/A"_s);
        if (v.Lap)
            put(c + 3, QString::number(*v.Lap));
        if (v.ElapsedTime)
            put(c + 4, clockText(*v.ElapsedTime));
        if (v.TOD)
            put(c + 5, clockText(*v.TOD));
    }
    if (m_layout.EngineColumn >= 0)
        put(m_layout.EngineColumn, row.Engine);
}

void TrapGridFill::style(CellTable &cells) const
{
    const GridStyleOptions &g = m_options.Grid;
    for (int32_t c = 0; c < cells.columnCount(); ++c) {
        GridCell &title = cells.title(c);
        title.Style = GridTitleStyle(g, m_model, title.Text);
        title.Style.RightEdge = true;
    }
    // At least 1, because the row number is divided by it. With 2, rows 0 and 1 take the grid
    // colour, rows 2 and 3 the shade colour, and so on.
    const int32_t band = std::max(g.RowsToShade, 1);
    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        const QString number = cells.at(r, 2).Text.trimmed();
        const int32_t index = m_cars.value(number, -1);
        const TCompetitorInfo *car = index >= 0 ? &m_model.ViewCompetitors[index] : nullptr;
        CellStyle row;
        row.Font = g.GridFontColor;
        row.Background = (r / band) % 2 == 1 ? g.ShadeColor : g.GridColor;
        switch (TeamListPosition(g.TeamCarNumbers, number)) {
        case 1:
            row.Background = g.TeamCarColor;
            // Clamped to -100 to 100 so that the cast to int8_t can't overflow.
            row.SizeStep = static_cast<int8_t>(std::clamp(g.GrowFont, -100, 100));
            row.Bold = g.BoldFont;
            break;
        case 2:
            row.Background = g.HighlightColor;
            break;
        default:
            break;
        }
        // Car colours replace the team background but leave the team car's size and bold font. A
        // car with the default colour and pen 0 keeps the row colours chosen above.
        if (m_options.CarColorRows && car
            && !(car->CarColor == g.DefaultCarColor && car->PenColor == 0)) {
            row.Background = car->CarColor;
            row.Font = car->PenColor;
        }
        // Runs after the last background choice, as the font is adjusted to that colour.
        row.Font = ContrastingTextColor(row.Background, row.Font);
        row.RightEdge = true;

        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            GridCell &cell = cells.at(r, c);
            CellStyle s = row;
            s.DrawnText = cell.Text;
            if (c == 1) {
                s.Align = CellAlign::Centre;
            } else if (c == 3) {
                s.Align = CellAlign::Left;
            } else {
                // The fastest row of a trap shows its whole group in the session-best colour.
                if (const TrapSpeedGroup *group = m_layout.groupAt(c);
                    group && cells.at(r, group->FirstColumn + 2).Text == u"1"_s) {
                    s.Background = m_options.SessionBestColor;
                    s.Font = ContrastingTextColor(s.Background, s.Font);
                }
                // Groups are six columns wide, so this three-column pattern falls the same way in
                // each group.
                s.Align = c % 3 == 0 ? CellAlign::Right : CellAlign::Centre;
            }
            cell.Style = std::move(s);
        }
    }
}

TrapSpeedGrid TrapGridFill::fill(const std::vector<int32_t> &order) const
{
    TrapSpeedGrid grid;
    if (m_layout.TrapMissing) {
        grid.TrapMissing = true;
        return grid;
    }
    // The widths function uses the same minimum of 5, so both agree on the column count even for a
    // short header.
    const int32_t columns = std::max<int32_t>(int32_t(m_layout.Header.size()), 5);
    grid.Cells = CellTable(std::max<int32_t>(int32_t(order.size()), 1), columns);
    for (int32_t c = 0; c < int32_t(m_layout.Header.size()); ++c)
        grid.Cells.title(c).Text = m_layout.Header[c];
    for (int32_t r = 0; r < int32_t(order.size()); ++r) {
        const int32_t index = order[size_t(r)];
        if (index >= 0 && size_t(index) < m_table.Rows.size())
            fillRow(grid.Cells, r, m_table.Rows[size_t(index)]);
    }
    // Needs titles and row texts in place, since styles are derived from them.
    style(grid.Cells);
    return grid;
}

} // namespace

TrapSpeedGrid TrapSpeedCells(const SessionModel &model, const TrapSpeedTable &table,
    const std::vector<int32_t> &order, const TrapSpeedLayout &layout,
    const TrapSpeedGridOptions &options)
{
    return TrapGridFill(model, table, layout, options).fill(order);
}

std::vector<int> TrapSpeedColumnWidths(const QStringList &header,
    const TrapSpeedGridOptions &options, const TrapSpeedSampleWidths &samples)
{
    std::vector<int> widths(size_t(std::max<qsizetype>(header.size(), 5)), samples.Default);
    widths[0] = 0;
    widths[1] = samples.Position;
    widths[2] = samples.Number;
    widths[3] = samples.Driver;
    widths[4] = samples.BestTime;
    // Columns are recognised by title; trap speeds, deltas, the top speed and the engine keep the
    // default width.
    for (int32_t c = 5; c < int32_t(header.size()); ++c) {
        const QString &title = header[c];
        int &w = widths[size_t(c)];
        if (title == u"R"_s)
            w = samples.Position;
        else if (title == u"Lap"_s)
            w = options.IncludeLap ? samples.Lap : 0;
        else if (title == u"Elapsed"_s)
            w = options.IncludeElapsedTime ? samples.Clock : 0;
        else if (title == u"TOD"_s)
            w = options.IncludeTOD ? samples.Clock : 0;
    }
    return widths;
}

bool TrapSpeedHeaderSort(
    const TrapSpeedTable &table, const TrapSpeedLayout &layout, TrapSpeedSort &sort, int32_t column)
{
    QString field;
    switch (column) {
    case 1:
        field = u"Rank"_s;
        break;
    case 2:
        field = u"Nr"_s;
        break;
    case 3:
        field = u"Driver"_s;
        break;
    case 4:
        field = u"LapTime"_s;
        break;
    default:
        if (column <= 0)
            return false;
        if (column == layout.TopSpeedColumn) {
            field = u"TopSpeed"_s;
        } else if (const TrapSpeedGroup *group = layout.groupAt(column)) {
            // Any of the group's six columns sorts by the trap's name, which stands for its
            // section time, so ascending order puts the fastest car with a time ahead of slower
            // ones.
            field = layout.Header.value(group->FirstColumn);
        } else {
            field = u"Rank"_s;
        }
        break;
    }
    // Updates both field names in place, so it must come before apply. If the table lacks a field,
    // apply keeps the old order, yet the result is still true.
    ToggleSortField(sort.SortFieldName, sort.PrevSortFieldName, field);
    sort.apply(table, sort.SortFieldName, sort.PrevSortFieldName);
    return true;
}

} // namespace vantrel
