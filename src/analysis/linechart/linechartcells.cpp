/*
 * Turns the line chart's stored texts into styled cell tables and answers what a click, a lap
 * search or a page step refers to. LineChartCells builds the whole results table;
 * UpdateLineChartCells redraws just the columns the chart reports as changed, both through the
 * same per-column routine. Texts come from the chart, while title colours and crossing details
 * come from the model's lap groups, so both must describe the same session state. The chart's
 * line-name row becomes the table title, which puts table row r (r >= 1) at chart row r + 1.
 */
#include "analysis/linechart/linechartcells.h"

#include "analysis/linechart/linechart.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The colour bytes run blue, green, red, so 0x800000 is a dark blue.
constexpr TColor LineChartNavy = 0x800000;
constexpr TColor LineChartLappedGrey = 0xA9A9A9;

// Converts stored time units to display text. Units are divided by 1000 and by TimeUnit, so 75450
// units with TimeUnit 10 give 7.545 seconds. A TimeUnit of zero or less counts as 1, which avoids
// a division by zero, and negative Decimals count as 0.
QString lineChartTime(const SessionModel &model, int64_t units)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    const double seconds = double(units) / 1000.0 / double(info.TimeUnit > 0 ? info.TimeUnit : 1);
    return SecondsToTimeText(seconds, true, std::max(0, info.Decimals));
}

// Returns null for a group or line out of range, so callers may pass g - 1 or g + 1 at either end
// of the session. The pointer refers into the model and must not be kept across a change to the
// lap groups.
const DynArray<TCrossingInfo> *lineChartList(const SessionModel &model, int32_t group, int32_t line)
{
    const auto &groups = model.LapDetailList;
    if (group < 0 || group >= groups.length() || line < 0 || line >= groups[group].Lines.length())
        return nullptr;
    return &groups[group].Lines[line].Crossings;
}

} // namespace

// Only the first character decides, so "Y" and "Yellow" give the same colour. An empty or unlisted
// status gives the caller's fallback.
TColor LineChartStatusColour(const QString &status, TColor other)
{
    switch (status.isEmpty() ? u'\0' : status.at(0).unicode()) {
    case u'C': return LineChartNavy;
    case u'G': return Colors::Lime;
    case u'K': return Colors::Black;
    case u'R': return Colors::Red;
    case u'U': return Colors::Aqua;
    case u'Y': return Colors::Yellow;
    default: return other;
    }
}

// Computes the look of one crossing cell in layers: row shading, markers, pace car, highlight,
// then lapped or contrast font. Later layers overwrite earlier ones, so their order is the
// priority. gridRow is the chart row, so the first crossing, at row 2, gets the shaded background.
CellStyle LineChartCrossingStyle(const QString &text, const QString &number, int32_t gridRow,
    const QString &highlightCar, bool startFinish, const LineChartColours &colours)
{
    CellStyle style;
    style.Align = CellAlign::Right;
    style.Background = gridRow % 2 == 1 ? colours.window : colours.shaded;
    style.Font = Colors::Black;
    style.Bold = startFinish;
    // An empty cell keeps the row shading and is never highlighted or outlined.
    if (text.isEmpty())
        return style;
    // The markers follow the stored car number; a number is never read as markers.
    const QString markers
        = !number.isEmpty() && text.startsWith(number) ? text.mid(number.length()) : QString();
    // The marker letters are shown as colours and not drawn: "12R*" with number "12" draws "12".
    style.DrawnText = number.isEmpty() ? text : number;
    // The loop follows the order of its own string, not of the cell text. For markers "R*" the
    // lime of '*' is set first and then replaced by red. Lapped and pit are only noted here
    // because their effect depends on, or is independent of, the final background.
    bool lapped = false;
    bool pit = false;
    for (const QChar marker : u"UYK*R-P"_s) {
        if (!markers.contains(marker))
            continue;
        switch (marker.unicode()) {
        case u'U': style.Background = Colors::Aqua; break;
        case u'Y': style.Background = Colors::Yellow; break;
        case u'K':
            style.Background = ContrastingTextColor(Colors::Black, colours.window);
            style.Font = ContrastingTextColor(style.Background, Colors::Black);
            break;
        case u'*': style.Background = Colors::Lime; break;
        case u'R':
            style.Background = Colors::Red;
            style.Font = Colors::White;
            break;
        case u'-': lapped = true; break;
        case u'P': pit = true; break;
        default: break;
        }
    }
    if (number.startsWith(u"PC"_s))
        style.Font = Colors::Red;
    // Comes after the markers so the highlight wins over a status colour, and before the lapped
    // step, which picks its font from the resulting background.
    if (!highlightCar.isEmpty() && highlightCar == style.DrawnText)
        style.Background = colours.highlight;
    // Lapped cars get a yellow font, except on yellow, where it would vanish and red is used. An
    // exactly white background is turned grey for the same reason. These fonts skip the contrast
    // step below.
    if (lapped) {
        if (style.Background == Colors::Yellow) {
            style.Font = Colors::Red;
        } else if (style.Background == Colors::White) {
            style.Background = LineChartLappedGrey;
            style.Font = Colors::Yellow;
        } else {
            style.Font = Colors::Yellow;
        }
    } else {
        style.Font = ContrastingTextColor(style.Background, style.Font);
    }
    if (pit) {
        style.OutlineWidth = 1;
        style.Outline = Colors::Blue;
    }
    return style;
}

namespace {

QString lineChartStartFinish(const SessionModel &model)
{
    const auto &lines = model.TrackData.TimeLines;
    const int32_t sf = model.TrackData.ControlLineIndex;
    return sf >= 0 && sf < lines.length() ? lines[sf].Name : QString();
}

// Fills one table column from scratch. Title and label are reset first, so a redraw in place
// leaves no old text or style behind.
void lineChartColumn(CellTable &cells, const LineChart &chart, const SessionModel &model,
    const LineChartColours &colours, const QString &highlightCar, const QString &sfName,
    int32_t c)
{
    const auto n = int32_t(model.TrackData.TimeLines.length());
    const int32_t rows = cells.rowCount();
    GridCell &title = cells.title(c);
    title = GridCell {};
    title.Style.Background = colours.title;
    title.Style.Align = CellAlign::Centre;
    GridCell &label = cells.at(0, c);
    label = GridCell {};
    label.Style.Background = colours.title;
    label.Style.Align = CellAlign::Left;
    // Column 0 holds the row numbers and belongs to no lap group. Without timing lines the other
    // columns stay blank, and the early return keeps the divisions by n below from dividing by
    // zero.
    if (c == 0 || n == 0) {
        title.Style.Font = ContrastingTextColor(colours.title, Colors::Black);
        if (c != 0)
            return;
        for (int32_t r = 1; r < rows; ++r) {
            GridCell &number = cells.at(r, 0);
            number.Text = QString::number(r);
            number.Style.DrawnText = number.Text;
            number.Style.Background = colours.title;
        }
        return;
    }
    const int32_t group = (c - 1) / n;
    const int32_t line = (c - 1) % n;
    const QString name = chart.cell(c, 1).text;
    const auto *list = lineChartList(model, group, line);
    // The title takes the track status of the group's first crossing at this line; later status
    // changes within the list do not show.
    if (list && !list->isEmpty() && !(*list)[0].TrackStatus.isEmpty())
        title.Style.Background = LineChartStatusColour((*list)[0].TrackStatus, colours.title);
    title.Text = name;
    title.Style.DrawnText = name == u"SF"_s ? u"S/F"_s : name;
    title.Style.Bold = name == u"SF"_s;
    title.Style.Font = ContrastingTextColor(title.Style.Background, Colors::Black);

    label.Text = chart.cell(c, 0).text;
    label.Style.DrawnText = label.Text;
    label.Style.Font = ContrastingTextColor(colours.title, Colors::Black);

    // Matched by name, so the start/finish line is bold in every lap group. An empty name matches
    // nothing, otherwise blank-named columns would turn bold.
    const bool startFinish = !sfName.isEmpty() && name == sfName;
    for (int32_t r = 1; r < rows; ++r) {
        // With 18 chart rows the table has 17, so r ends at 16 and reads chart row 17, the last
        // one.
        const LineChartText &text = chart.cell(c, r + 1);
        GridCell &cell = cells.at(r, c);
        cell.Text = text.text;
        cell.Style = LineChartCrossingStyle(
            text.text, text.number, r + 1, highlightCar, startFinish, colours);
    }
}

} // namespace

CellTable LineChartCells(const LineChart &chart, const SessionModel &model,
    const LineChartColours &colours, const QString &highlightCar)
{
    CellTable cells(std::max(1, chart.rowCount() - 1), chart.columnCount());
    const QString sfName = lineChartStartFinish(model);
    for (int32_t c = 0; c < cells.columnCount(); ++c)
        lineChartColumn(cells, chart, model, colours, highlightCar, sfName, c);
    return cells;
}

// Brings an existing table up to date. A new highlight car or new colours do not mark columns as
// changed in the chart, so the caller must pass full for them to reach every cell.
void UpdateLineChartCells(CellTable &cells, LineChart &chart, const SessionModel &model,
    const LineChartColours &colours, const QString &highlightCar, bool full)
{
    bool all = false;
    // Taken before the size test even when full is set, since taking the list also clears it;
    // otherwise the next call would redraw columns already rebuilt.
    const std::vector<int32_t> changed = chart.takeChangedColumns(all);
    if (full || all || cells.rowCount() != std::max(1, chart.rowCount() - 1)
        || cells.columnCount() != chart.columnCount()) {
        cells = LineChartCells(chart, model, colours, highlightCar);
        return;
    }
    const QString sfName = lineChartStartFinish(model);
    for (const int32_t c : changed) {
        if (c >= 0 && c < cells.columnCount())
            lineChartColumn(cells, chart, model, colours, highlightCar, sfName, c);
    }
}

// Index row 0 supplies the titles, so table row r shows index row r + 1. An index count of 2 gives
// one body row.
CellTable LineChartIndexCells(
    const LineChart &chart, const SessionModel &model, TColor title, TColor own)
{
    const auto &rows = chart.indexRows();
    const int32_t count = std::max(0, chart.indexRowCount() - 1);
    CellTable cells(count, 2);
    for (int32_t c = 0; c < 2; ++c) {
        GridCell &t = cells.title(c);
        t.Text = rows.empty() ? QString() : (c == 0 ? rows[0].lap : rows[0].tod);
        t.Style.DrawnText = t.Text;
        t.Style.Background = title;
        t.Style.Font = ContrastingTextColor(title, Colors::Black);
        t.Style.Align = CellAlign::Left;
    }
    for (int32_t r = 0; r < count; ++r) {
        const LineChartIndexRow row
            = size_t(r) + 1 < rows.size() ? rows[size_t(r) + 1] : LineChartIndexRow {};
        TColor background = own;
        bool ok = false;
        const int32_t lap = row.lap.trimmed().toInt(&ok);
        const auto &positions = model.LapChartPositions;
        // The row colour comes from entry 1 of the lap's positions, so at least two entries are
        // required. A lap text that is not a number keeps the own colour.
        if (ok && lap >= 0 && lap < positions.length() && positions[lap].length() >= 2) {
            const QString &status = positions[lap][1].TrackStatus;
            const QChar letter = status.isEmpty() ? QChar() : status[0];
            // Only these three statuses tint the index; a red or black status keeps the own colour
            // here, unlike in the results grid.
            if (letter == u'G' || letter == u'Y' || letter == u'U')
                background = LineChartStatusColour(status, own);
        }
        for (int32_t c = 0; c < 2; ++c) {
            GridCell &cell = cells.at(r, c);
            cell.Text = c == 0 ? row.lap : row.tod;
            cell.Style.DrawnText = cell.Text;
            cell.Style.Background = background;
            cell.Style.Font = ContrastingTextColor(background, Colors::Black);
            cell.Style.Align = CellAlign::Left;
        }
    }
    return cells;
}

void LineChartSelect(const LineChart &chart, const SessionModel &model, int32_t column,
    int32_t gridRow, LineChartDetails &details)
{
    // A click on the headers or row numbers clears the selection but keeps the two neighbour
    // texts, which are saved first because the assignment replaces the whole struct.
    if (column < 1 || gridRow < 2) {
        const QString carInFront = details.carInFront;
        const QString carBehind = details.carBehind;
        details = LineChartDetails {QString(), QString(), QString(), QString(), QString(),
            carInFront, QString(), carBehind, QString()};
        return;
    }
    const LineChartText &text = chart.cell(column, gridRow);
    if (text.text.isEmpty()) {
        details = LineChartDetails {QString(), QString(), QString(), QString(), QString(),
            QString(), QString(), QString(), QString()};
        return;
    }
    const auto n = int32_t(model.TrackData.TimeLines.length());
    if (n == 0)
        return;
    const int32_t g = (column - 1) / n;
    const int32_t l = (column - 1) % n;
    const int32_t k = gridRow - 2;
    if (!text.number.startsWith(u"PC"_s)) {
        if (const int32_t index = FindLiveCar(model, text.number); index >= 0) {
            const TCompetitorInfo *car = &model.LiveCompetitors[index];
            details.number = car->Number;
            details.driver = car->FirstName + u' ' + car->LastName;
        }
    } else {
        details.number = text.number;
        details.driver = u"Pace Car"_s;
    }
    const auto *list = lineChartList(model, g, l);
    // The grid can hold a text with no crossing behind it in the model; then just the group number
    // is shown, as "[3]".
    if (!list || k >= list->length()) {
        details.lap = u"["_s + QString::number(g) + u']';
        details.elapsed = u"N/A"_s;
        details.tod = u"N/A"_s;
        details.carInFront.clear();
        details.gapBehind.clear();
        details.carBehind.clear();
        details.gapLead.clear();
        return;
    }
    const TCrossingInfo &x = (*list)[k];
    const TSessionInfo &info = model.LiveSessionInfo;
    details.lap = QString::number(x.Lap) + u" - "_s + x.TimeLine;
    // Before the start the elapsed time is still 0: show the time since the scheduled start.
    details.elapsed = lineChartTime(model,
        x.TrackStatus == u"U"_s ? x.TOD - info.StartTime - info.TODOffset : x.ElapsedTime);
    details.tod = lineChartTime(model, x.TOD);

    // The car ahead is the previous crossing of the same line. For the first one in a group it is
    // the last crossing of that line one group earlier, if there is one.
    const TCrossingInfo *ahead = k >= 1 ? &(*list)[k - 1] : nullptr;
    if (!ahead) {
        const auto *previous = lineChartList(model, g - 1, l);
        if (previous && !previous->isEmpty())
            ahead = &(*previous)[previous->high()];
    }
    details.carInFront = ahead ? u"# "_s + ahead->Number : QString();
    // With TimeUnit 1, crossings at 61000 and 60500 give "-" followed by the text for 0.5 seconds.
    details.gapBehind = ahead ? u"-"_s + lineChartTime(model, x.ElapsedTime - ahead->ElapsedTime)
                              : QString();
    const TCrossingInfo *behind = k < list->high() ? &(*list)[k + 1] : nullptr;
    if (!behind) {
        const auto *next = lineChartList(model, g + 1, l);
        if (next && !next->isEmpty())
            behind = &(*next)[0];
    }
    details.carBehind = behind ? u"# "_s + behind->Number : QString();
    details.gapLead = behind ? u"+"_s + lineChartTime(model, behind->ElapsedTime - x.ElapsedTime)
                             : QString();
}

// Returns the stored number, never the marked text, and nothing for headers or pace cars, so
// commands cannot act on those.
QString LineChartCarAt(const LineChart &chart, int32_t column, int32_t gridRow)
{
    if (column < 1 || gridRow < 2)
        return {};
    const QString number = chart.cell(column, gridRow).number.trimmed();
    return number.startsWith(u"PC"_s) ? QString() : number;
}

int32_t LineChartLapColumn(const SessionModel &model, int32_t lap)
{
    const auto n = int32_t(model.TrackData.TimeLines.length());
    const auto &groups = model.LapDetailList;
    if (n == 0 || groups.isEmpty())
        return 1;
    int32_t found = int32_t(groups.high());
    for (int32_t g = 0; g < groups.length(); ++g) {
        const auto *list = lineChartList(model, g, 0);
        if (list && !list->isEmpty() && (*list)[0].Lap >= lap) {
            found = g;
            break;
        }
    }
    return found * n + 1;
}

// Pages overlap by one column: from 10 with 8 visible the view moves to 3, whose last column is
// the old first.
int32_t LineChartPageLeft(int32_t leftCol, int32_t visibleColumns)
{
    return std::max(1, leftCol - visibleColumns + 1);
}

// From 10 with 8 visible the step gives 17, but 21 columns cap it at 14. The outer limit keeps the
// result at 1 when all columns fit.
int32_t LineChartPageRight(int32_t leftCol, int32_t visibleColumns, int32_t columnCount)
{
    return std::max(1, std::min(columnCount - visibleColumns + 1, leftCol + visibleColumns - 1));
}

} // namespace vantrel
