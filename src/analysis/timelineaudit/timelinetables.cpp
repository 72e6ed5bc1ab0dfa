/*
 * Keeps one table of crossings per watched timing line and turns its rows into grid cells.
 * SelectTimeLine ties a monitor to a table in the shared store, and RefreshTimeLineMonitors then
 * walks the line's crossing list from the monitor's LastIndex and appends what the table lacks.
 * Monitors of one line share a table but each has its own LastIndex, so the lookup by car and
 * elapsed time is what prevents double rows. The remaining functions clear the tables, find a row
 * by time and format cells and captions.
 */
#include "analysis/timelineaudit/timelinetables.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool timeLineCrossingsEmpty(const SessionModel &model)
{
    return model.LineCrossingList.isEmpty();
}

// The index of the first timing line named line (exact), -1 when none; the lookup that adds
// nothing.
int64_t timeLineIndexOf(const SessionModel &model, const QString &line)
{
    const auto &lines = model.TrackData.TimeLines;
    for (int64_t i = 0; i < lines.length(); ++i) {
        // An empty name finds nothing, even when a timing line has no name itself.
        if (!line.isEmpty() && lines[i].Name == line)
            return i;
    }
    return -1;
}

// The first section, in the track's order, that ends at line and whose name begins with prefix.
std::optional<QString> timeLineSectionEndingAt(
    const SessionModel &model, const QString &line, QChar prefix)
{
    const auto &sections = model.TrackData.SectionList;
    for (int64_t i = 0; i < sections.length(); ++i) {
        const auto &section = sections[i];
        if (section.EndLine == line && section.Name.startsWith(prefix))
            return section.Name;
    }
    return std::nullopt;
}

QString timeLineTimeText(int64_t value, int64_t timeUnit)
{
    try {
        // timeUnit is the number of time units in a millisecond: 300000 with a unit of 1, or
        // 3000000 with a unit of 10, are both 300 seconds.
        return SecondsToTimeText(double(value) / 1000.0 / double(timeUnit), true, 3);
    } catch (const std::exception &) {
        return QString(); // a value no time text can hold draws nothing
    }
}

// The section log's time of a car's section on one lap, through one prepared statement.
class TimeLineSectionTimes
{
public:
    explicit TimeLineSectionTimes(const QSqlDatabase &db)
    {
        // Without an open database the query stays unset and find() answers none for every
        // crossing.
        if (!db.isValid() || !db.isOpen())
            return;
        m_query.emplace(db);
        m_query->setForwardOnly(true);
        if (!m_query->prepare(u"SELECT \"SectionTime\" FROM \"SectionLog\" WHERE \"Number\" = ? "
                              "AND \"Section\" = ? AND \"Lap\" = ? ORDER BY \"IDX\" LIMIT 1"_s)) {
            qWarning("TimeLineAudit: the section log cannot be read: %s",
                qPrintable(m_query->lastError().text()));
            // Dropping the query turns later lookups into none, so the failure is logged once per
            // object and not once per crossing.
            m_query.reset();
        }
    }

    std::optional<int32_t> find(const QString &car, const QString &section, int32_t lap)
    {
        if (!m_query || section.isEmpty())
            return std::nullopt;
        m_query->bindValue(0, car);
        m_query->bindValue(1, section);
        m_query->bindValue(2, lap);
        std::optional<int32_t> time;
        // A failed query, no matching row and a NULL time all come out as none.
        if (m_query->exec() && m_query->next() && !m_query->value(0).isNull())
            time = m_query->value(0).toInt();
        // Ends the read on the statement while keeping it prepared, so the next find() can bind
        // new values.
        m_query->finish();
        return time;
    }

private:
    std::optional<QSqlQuery> m_query;
};

} // namespace

// The order must match TimeLineColumn, because AppendTimeLineCells casts a column's position
// straight to that enum.
const QStringList &TimeLineFields()
{
    static const QStringList fields = {u"TOD"_s, u"ElapsedTime"_s, u"SectionTime"_s, u"Car"_s,
        u"Lap"_s, u"Line"_s, u"Delta"_s, u"Flag"_s};
    return fields;
}

// constFind adds no entry for an unknown car, as operator[] would.
bool TimeLineTable::contains(const QString &car, int64_t elapsed) const
{
    const auto byCar = m_index.constFind(car);
    return byCar != m_index.constEnd() && byCar->contains(elapsed);
}

void TimeLineTable::append(TimeLineRow row)
{
    // The size before push_back is the new row's position, and the row's fields have to be read
    // before it is moved away.
    m_index[row.Car].insert(row.ElapsedTime, int32_t(m_rows.size()));
    m_rows.push_back(std::move(row));
}

void TimeLineTable::clear()
{
    m_rows.clear();
    // Must be emptied together with the rows; a leftover entry would make contains() refuse a
    // crossing that is no longer listed.
    m_index.clear();
}

std::shared_ptr<TimeLineTable> TimeLineTables::find(const QString &line) const
{
    const auto found = m_tables.find(line);
    return found == m_tables.end() ? nullptr : found->second;
}

std::shared_ptr<TimeLineTable> TimeLineTables::create(const QString &line)
{
    // operator[] enters a null pointer for a new line, which is filled at once; an existing table
    // is returned with its rows.
    std::shared_ptr<TimeLineTable> &table = m_tables[line];
    if (!table)
        table = std::make_shared<TimeLineTable>();
    return table;
}

void SelectTimeLine(const SessionModel &model, TimeLineTables &tables,
    TimeLineMonitorState &monitor, const QString &line)
{
    monitor.LineName = line;
    monitor.LastIndex = 0;
    if (const std::optional<QString> section = timeLineSectionEndingAt(model, line, u'L'))
        monitor.SectionName = *section;
    std::shared_ptr<TimeLineTable> table = tables.find(line);
    // The shared table is taken over with its rows. LastIndex 0 makes the next refresh walk the
    // whole list again, and crossings already entered are skipped.
    if (!timeLineCrossingsEmpty(model) && table) {
        monitor.Table = table;
        return;
    }
    // A table made now, or started again while there are no crossings.
    if (const std::optional<QString> section = timeLineSectionEndingAt(model, line, u'S'))
        monitor.SectionName = *section;
    if (table)
        table->clear();
    // Returns the same object when the table exists, so other monitors of this line see it emptied
    // too.
    monitor.Table = tables.create(line);
}

// For each monitor with a table, finds its line, walks the new crossings and appends a row for
// each that qualifies. The section log statement is shared by all monitors within one call.
std::vector<bool> RefreshTimeLineMonitors(const SessionModel &model, const QSqlDatabase &db,
    std::span<TimeLineMonitorState *const> monitors)
{
    std::vector<bool> found(monitors.size(), false);
    if (timeLineCrossingsEmpty(model))
        return found;
    std::optional<TimeLineSectionTimes> sectionTimes; // prepared at the first new crossing
    const int64_t todShift
        = int64_t(model.LiveSessionInfo.StartTime) + int64_t(model.LiveSessionInfo.TODOffset);
    for (size_t m = 0; m < monitors.size(); ++m) {
        TimeLineMonitorState &monitor = *monitors[m];
        if (!monitor.Table)
            continue;
        const int64_t idx = timeLineIndexOf(model, monitor.LineName);
        // The crossing lists are matched to the track's timing lines by position, and there may be
        // fewer lists than lines.
        if (idx < 0 || idx >= model.LineCrossingList.length())
            continue;
        found[m] = true;
        const DynArray<TCrossingInfo> &crossings = model.LineCrossingList[idx].Crossings;
        const int64_t count = crossings.length();
        TimeLineTable &table = *monitor.Table;
        // LastIndex is the last crossing processed, so that one is looked at again. With 3
        // crossings it ends at 2; when a fourth arrives the walk starts at 2, where contains()
        // skips the known row, and appends the one at 3.
        for (int64_t k = std::max<int64_t>(monitor.LastIndex, 0); k < count; ++k) {
            const TCrossingInfo &c = crossings[k];
            if (c.TrackStatus != u"U"_s && !table.contains(c.Number, c.ElapsedTime)) {
                if (!sectionTimes)
                    sectionTimes.emplace(db);
                TimeLineRow row;
                row.TOD = c.ElapsedTime + todShift;
                row.ElapsedTime = c.ElapsedTime;
                row.Car = c.Number;
                row.Lap = c.Lap;
                row.Line = c.TimeLine;
                row.Flag = c.TrackStatus;
                row.SectionTime = sectionTimes->find(c.Number, monitor.SectionName, c.Lap);
                // Measured from the neighbour in the raw list, not from the last row shown: with
                // elapsed times 1000, 1500 (status "U") and 1800, the third row's Delta is 300.
                if (k > 0)
                    row.Delta = c.ElapsedTime - crossings[k - 1].ElapsedTime;
                table.append(std::move(row));
            }
            // Also advances past crossings that gave no row, so they are not walked again on each
            // refresh.
            monitor.LastIndex = int32_t(k);
        }
    }
    return found;
}

// Without restart the monitors keep LastIndex, so the next refresh goes on from the last processed
// crossing instead of filling the tables from the start.
void ClearTimeLineTables(const SessionModel &model, const TimeLineTables &tables,
    std::span<TimeLineMonitorState *const> monitors, bool restart)
{
    const bool anyTable = std::any_of(monitors.begin(), monitors.end(),
        [](const TimeLineMonitorState *monitor) { return bool(monitor->Table); });
    if (anyTable) {
        const auto &lines = model.TrackData.TimeLines;
        for (int64_t i = 0; i < lines.length(); ++i) {
            // Uses find() and not create(), so lines nobody has watched get no table.
            if (const std::shared_ptr<TimeLineTable> table = tables.find(lines[i].Name))
                table->clear();
        }
    }
    if (restart) {
        for (TimeLineMonitorState *monitor : monitors)
            monitor->LastIndex = 0;
    }
}

bool TimeLineRowShown(const TimeLineRow &row, bool teamCarOnly, const QString &teamCar)
{
    return !teamCarOnly || row.Car == teamCar;
}

// The binary search needs ascending times. For {100, 200, 300}, 150 gives 1, 300 gives 2, and 400,
// past the end, also gives 2.
int32_t TimeLineAlignRow(const std::vector<int64_t> &elapsedInOrder, int64_t elapsed)
{
    if (elapsedInOrder.empty())
        return -1;
    const auto at = std::lower_bound(elapsedInOrder.begin(), elapsedInOrder.end(), elapsed);
    if (at == elapsedInOrder.end())
        return int32_t(elapsedInOrder.size()) - 1;
    return int32_t(at - elapsedInOrder.begin());
}

QString TimeLineAuditCaption(
    const QString &car, int64_t elapsed, int64_t startTime, int64_t timeUnit)
{
    // A unit below 1 is raised to 1, which keeps the conversion from dividing by zero.
    const int64_t unit = timeUnit < 1 ? 1 : timeUnit;
    return u"Time Line Audit: #"_s + car + u" at "_s + timeLineTimeText(elapsed, unit)
        + u" [TOD: "_s + timeLineTimeText(elapsed + startTime, unit) + u"]"_s;
}

// Sets the text and alignment by column first, then the background, then the font colour, which
// depends on the final background.
GridCell TimeLineCell(
    const TimeLineRow &row, TimeLineColumn column, const TimeLineCellOptions &options)
{
    GridCell cell;
    cell.Style.Align = CellAlign::Centre;
    const int64_t unit = options.TimeUnit < 1 ? 1 : options.TimeUnit;
    // Tells whether there is a value, not whether it gave a text: a value that cannot be formatted
    // still gets its cell coloured.
    const auto time = [&](std::optional<int64_t> value) {
        cell.Style.Align = CellAlign::Right;
        if (value)
            cell.Text = timeLineTimeText(*value, unit);
        return value.has_value();
    };
    bool hasValue = true;
    switch (column) {
    case TimeLineColumn::TOD:
        hasValue = time(row.TOD);
        break;
    case TimeLineColumn::ElapsedTime:
        hasValue = time(row.ElapsedTime);
        break;
    case TimeLineColumn::SectionTime:
        hasValue = time(row.SectionTime ? std::optional<int64_t>(*row.SectionTime) : std::nullopt);
        break;
    case TimeLineColumn::Delta:
        hasValue = time(row.Delta);
        break;
    case TimeLineColumn::Car:
        cell.Text = row.Car;
        break;
    case TimeLineColumn::Lap:
        cell.Text = QString::number(row.Lap);
        break;
    case TimeLineColumn::Line:
        cell.Text = row.Line;
        break;
    case TimeLineColumn::Flag:
        cell.Text = row.Flag;
        break;
    }
    // Leaves before the colouring, so an empty time has no background even in the selected car's
    // rows.
    if (!hasValue)
        return cell; // an empty value is not drawn at all
    if (!options.SelectedCar.isEmpty() && row.Car == options.SelectedCar)
        cell.Style.Background = options.TeamCarColor;
    // Comes after the selected car's colour and so replaces it in the flag and pit line cells;
    // just the flag's first character counts, and an unlisted one keeps the colour set before.
    if (column == TimeLineColumn::Flag && !row.Flag.isEmpty()) {
        switch (row.Flag.front().unicode()) {
        case 'G':
            cell.Style.Background = Colors::Lime;
            break;
        case 'K':
            cell.Style.Background = Colors::Black;
            break;
        case 'R':
            cell.Style.Background = Colors::Red;
            break;
        case 'Y':
            cell.Style.Background = Colors::Yellow;
            break;
        default:
            break;
        }
    } else if (column == TimeLineColumn::Line && row.Line.startsWith(u'P')) {
        cell.Style.Background = Colors::Red;
    }
    if (cell.Style.Background == Colors::Blue)
        cell.Style.Font = Colors::White;
    // Has to follow every change of background, since the contrast is worked out against it.
    cell.Style.Font = ContrastingTextColor(cell.Style.Background, cell.Style.Font);
    cell.Style.DrawnText = cell.Text;
    return cell;
}

void AppendTimeLineCells(const TimeLineTable &table, int32_t firstRow,
    const TimeLineCellOptions &options, CellTable &cells)
{
    const std::vector<TimeLineRow> &rows = table.rows();
    const int32_t columns = int32_t(TimeLineFields().size());
    // A table with another number of columns is replaced by an empty one, so rows it held are
    // lost.
    if (cells.columnCount() != columns)
        cells = CellTable(0, columns);
    // A negative firstRow means from the start; one past the end appends nothing.
    const int32_t first = std::clamp<int32_t>(firstRow, 0, int32_t(rows.size()));
    const int32_t start = cells.rowCount();
    // With 10 rows in cells, 12 in the table and firstRow 10, the count becomes 12 and table row
    // 10 lands in cell row 10.
    cells.setRowCount(start + int32_t(rows.size()) - first);
    for (int32_t r = first; r < int32_t(rows.size()); ++r) {
        for (int32_t c = 0; c < columns; ++c)
            cells.at(start + r - first, c)
                = TimeLineCell(rows[size_t(r)], TimeLineColumn(c), options);
    }
}

} // namespace vantrel
