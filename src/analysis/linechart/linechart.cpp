/*
 * Charts cars crossing timing lines as a grid with one column per line in each lap group and one
 * car per row. LoadCrossings reads new log rows and hands them to AddCrossing, which chooses a
 * group, inserts the crossing into the model's list in time order and writes its cell;
 * RewriteVisibleColumns then rebuilds the columns in view from those lists. The model's lists are
 * the source and the cells a rendering of them. With n lines, group g and line l sit in column g *
 * n + l + 1, and crossing k sits in row k + 2, below the lap label and the line name.
 */
#include "analysis/linechart/linechart.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/feedlimits.h"
#include "model/linechartcounters.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// LoadCrossings reads these columns by position, so their order has to stay in step with it.
// CrossingQueryText searches for the exact text "IDX>?", which must therefore survive any edit.
const QString LineChartQuery = u"SELECT Number, TimeLine, ElapsedTime, TrackStatus, "
                               u"CrossingStatus, [TimeStamp], Lap, LeaderLap, TOD, IDX FROM "
                               u"LineCrossingLog WHERE IDX>? ORDER BY TOD, ElapsedTime, "
                               u"[TimeStamp], IDX"_s;

double lineChartNow()
{
    // Days since 30 December 1899, the stamp's scale.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return double(epoch.msecsTo(QDateTime::currentDateTime())) / 86'400'000.0;
}

double lineChartSeconds(int64_t units, int32_t timeUnit)
{
    // Before the session header arrives the time unit is 0: read such times as milliseconds.
    return double(units) / 1000.0 / double(timeUnit > 0 ? timeUnit : 1);
}

bool lineChartRace(const SessionModel &model)
{
    return model.LiveSessionInfo.RunType.toUpper() == u"R"_s;
}

// A group or line that does not exist counts as 0, so callers can probe places that have not been
// created yet.
int64_t lineChartCount(const SessionModel &model, int32_t group, int32_t line)
{
    const auto &groups = model.LapDetailList;
    if (group < 0 || group >= groups.length())
        return 0;
    const auto &lines = groups[group].Lines;
    if (line < 0 || line >= lines.length())
        return 0;
    return lines[line].Crossings.length();
}

// The first crossing of a list; throws when the list is missing or empty.
const TCrossingInfo &lineChartFirst(const SessionModel &model, int32_t group, int32_t line)
{
    return model.LapDetailList[group].Lines[line].Crossings[0];
}

} // namespace

// Starts with column 0 alone, which belongs to no timing line. Row 0 of the index is its heading,
// so group g has index row g + 1.
LineChart::LineChart()
    : clock(&lineChartNow)
{
    m_columns.resize(1, std::vector<LineChartText>(size_t(m_rowCount)));
    m_hidden.resize(1, false);
    m_index.resize(size_t(m_indexRowCount));
    m_index[0] = {u"LAP"_s, u"TOD"_s};
}

// A line is hidden when it is unknown, has a blank name, or names another line as its TrackLine.
// AddCrossing charts the crossings of that last kind under the other line.
bool LineChartLineHidden(const SessionModel &model, int32_t line)
{
    const auto &lines = model.TrackData.TimeLines;
    if (line < 0 || line >= lines.length())
        return true;
    const TTimeLine &timeLine = lines[line];
    return timeLine.Name.trimmed().isEmpty() || timeLine.TrackLine != timeLine.Name;
}

// Returns a reference into the grid, or to a shared empty cell when out of range. It does not
// outlive a call that grows the grid.
const LineChartText &LineChart::cell(int32_t column, int32_t row) const
{
    static const LineChartText empty;
    if (column < 0 || column >= columnCount() || row < 0)
        return empty;
    const auto &texts = m_columns[size_t(column)];
    return size_t(row) < texts.size() ? texts[size_t(row)] : empty;
}

bool LineChart::columnHidden(int32_t column) const
{
    return column >= 0 && column < columnCount() && m_hidden[size_t(column)];
}

void LineChart::ensureRows(int32_t row)
{
    if (row < m_rowCount)
        return;
    // Grows to one row more than needed, so asking for row 5 of a five-row grid gives seven rows.
    // The columns are kept at the same length.
    m_rowCount = row + 2;
    m_allChanged = true;
    for (auto &column : m_columns)
        column.resize(size_t(m_rowCount));
}

// Grows the grid to fit the cell. Unchanged text returns before the column is marked, so rewriting
// a whole column costs no repaint unless something differs; the flags keep a column from entering
// the changed list twice.
void LineChart::setText(int32_t column, int32_t row, const QString &text, const QString &number)
{
    if (column < 0 || row < 0)
        return;
    if (column >= columnCount()) {
        m_columns.resize(size_t(column) + 1, std::vector<LineChartText>(size_t(m_rowCount)));
        m_hidden.resize(size_t(column) + 1, false);
    }
    ensureRows(row);
    LineChartText &cell = m_columns[size_t(column)][size_t(row)];
    if (cell.text == text && cell.number == number)
        return;
    cell = {text, number};
    if (m_changedFlags.size() <= size_t(column))
        m_changedFlags.resize(size_t(column) + 1, false);
    if (!m_changedFlags[size_t(column)]) {
        m_changedFlags[size_t(column)] = true;
        m_changed.push_back(column);
    }
}

// Hands over the changes gathered since the last call and clears them, so a second caller would
// see none. When all is set, the change goes beyond single cells, such as new rows or columns.
std::vector<int32_t> LineChart::takeChangedColumns(bool &all)
{
    all = m_allChanged;
    m_allChanged = false;
    m_changedFlags.assign(m_changedFlags.size(), false);
    return std::exchange(m_changed, {});
}

void LineChart::relabelIndex(const SessionModel &model)
{
    const auto &groups = model.LapDetailList;
    // Leaves room for the heading, the present groups, the group about to be added and one more:
    // four groups give seven rows.
    m_indexRowCount = std::max(int32_t(groups.length()) + 3, 2);
    m_index.resize(size_t(m_indexRowCount));
    for (int32_t i = 0; i < groups.length(); ++i) {
        const auto &lines = groups[i].Lines;
        // A group with no crossing on its first line has no lap to show yet, so its index row
        // keeps what it had.
        if (lines.isEmpty() || lines[0].Crossings.isEmpty())
            continue;
        const TCrossingInfo &first = lines[0].Crossings[0];
        m_index[size_t(i) + 1] = {PadLeft(QString::number(first.Lap), 3, u" "_s),
            SecondsToTimeText(lineChartSeconds(first.TOD, model.LiveSessionInfo.TimeUnit), false, 0)};
    }
}

void LineChart::AddLapGroup(SessionModel &model, double stamp)
{
    relabelIndex(model);
    const auto &timeLines = model.TrackData.TimeLines;
    const auto n = int32_t(timeLines.length());
    auto &groups = model.LapDetailList;
    // Group keys rise strictly. A stamp that is not later than the newest adds nothing, and
    // neither does a track without lines.
    if (n == 0 || (!groups.isEmpty() && stamp <= groups[groups.high()].Key))
        return;
    TLapDetails group;
    group.Key = stamp;
    for (int32_t i = 0; i < n; ++i) {
        TLineCrossings list;
        list.TimeLine = timeLines[i].Name;
        group.Lines.append(list);
    }
    const int32_t oldCount = columnCount();
    // Tested before the columns are added: the view follows only if it already reaches into the
    // newest group. With 4 lines, 3 groups and 8 visible columns there are 13 columns; a left
    // column of 5 reaches 13, past 9, and moves to 9 once there are 17. A left column of 1 reaches
    // only 9 and stays put.
    const bool follow = leftCol + visibleColumns > oldCount - n;
    groups.append(group);
    m_allChanged = true;
    const int32_t count = int32_t(groups.length()) * n + 1;
    m_columns.resize(size_t(count), std::vector<LineChartText>(size_t(m_rowCount)));
    m_hidden.resize(size_t(count), false);
    if (follow)
        leftCol = std::max(1, count - visibleColumns);
    for (int32_t c = count - n; c < count; ++c) {
        const int32_t line = (c - 1) % n;
        setText(c, 1, timeLines[line].Name);
        m_hidden[size_t(c)] = timeLines[line].LapDistance < 0 || LineChartLineHidden(model, line);
    }
}

void LineChart::appendGroup(SessionModel &model)
{
    // Groups need later stamps than the newest; a clock that stands still or goes back (or
    // several groups in one pass) takes the next representable instant instead of waiting.
    double stamp = clock ? clock() : lineChartNow();
    const auto &groups = model.LapDetailList;
    if (!groups.isEmpty())
        stamp = std::max(stamp,
            std::nextafter(groups[groups.high()].Key, std::numeric_limits<double>::infinity()));
    AddLapGroup(model, stamp);
}

// Appends status letters to the car number: car 12 crossing under a status starting with Y, with
// crossing status P, reads "12YP". In a race a minus marks a car on a lower lap than the first in
// the list, so the crossing must already be stored, as reading the first entry of an empty list
// throws.
QString LineChart::cellText(const SessionModel &model, const LineChartCrossing &crossing,
    int32_t group, int32_t line) const
{
    QString text = crossing.number;
    const QString &status = crossing.trackStatus;
    if (status == u"U"_s)
        text += u'U';
    if (status.startsWith(u'Y'))
        text += u'Y';
    if (status.startsWith(u'R'))
        text += u'R';
    if (status == u"K"_s || status == u"C"_s)
        text += u'K';
    if (crossing.crossingStatus == u"P"_s)
        text += u'P';
    if (lineChartRace(model) && crossing.lap < lineChartFirst(model, group, line).Lap)
        text += u'-';
    return text;
}

void LineChart::labelGroup(const SessionModel &model, int32_t group)
{
    const auto n = int32_t(model.TrackData.TimeLines.length());
    if (lineChartCount(model, group, 0) == 0) {
        caption = u"Error labeling top row."_s;
        return;
    }
    const TCrossingInfo &first = lineChartFirst(model, group, 0);
    const int32_t unit = model.LiveSessionInfo.TimeUnit;
    setText(group * n + 1, 0,
        QString::number(first.Lap) + u" L ("_s
            + SecondsToTimeText(lineChartSeconds(first.TOD, unit), true, 4) + u')');
    if (size_t(group) + 2 > m_index.size()) {
        m_index.resize(size_t(group) + 2);
        m_indexRowCount = std::max(m_indexRowCount, group + 2);
    }
    m_index[size_t(group) + 1] = {PadLeft(QString::number(first.Lap), 3, u" "_s),
        SecondsToTimeText(lineChartSeconds(first.TOD, unit), false, 0)};
}

// Places one crossing in three steps: find its line, choose the group g, then insert and draw. A
// lap out of range throws before the model is touched. The choice of group rests on the lap
// numbers and on the car's last position in the chart.
void LineChart::AddCrossing(SessionModel &model, const LineChartCrossing &crossing)
{
    if (crossing.lap < 0 || crossing.lap > MaxFeedLaps || crossing.leaderLap < -1
        || crossing.leaderLap > MaxFeedLaps)
        throw std::out_of_range("line chart: lap out of range");
    // When the two lines differ, crossings of the pit-out line are left off the chart.
    if (model.PitOutLine != model.BlendLine && crossing.timeLine == model.PitOutLine)
        return;
    int32_t l = FindOrAddTimeLine(model, crossing.timeLine, false);
    if (l < 0)
        return;
    {
        const TTimeLine &own = model.TrackData.TimeLines[l];
        if (own.TrackLine != own.Name)
            l = FindOrAddTimeLine(model, own.TrackLine, false);
    }
    if (l < 0)
        return;
    // Read after both lookups, so that a line they add is counted in the column arithmetic below.
    const auto n = int32_t(model.TrackData.TimeLines.length());
    auto &groups = model.LapDetailList;
    if (groups.isEmpty())
        appendGroup(model);
    const auto newest = [&groups] { return int32_t(groups.high()); };
    const auto pos = [n](int32_t group, int32_t line) { return group * n + line; };
    const auto cnt = [&model](int32_t group, int32_t line) {
        return lineChartCount(model, group, line);
    };
    const auto first = [&model](int32_t group, int32_t line) -> const TCrossingInfo & {
        return lineChartFirst(model, group, line);
    };
    const auto setListFields = [&](int32_t group, int32_t line) {
        TLineCrossings &list = groups[group].Lines[line];
        list.TimeLine = crossing.timeLine;
        list.Number = crossing.number;
        list.LastElapsed = crossing.elapsedTime;
    };

    int32_t g = newest();
    const int32_t car = FindLiveCar(model, crossing.number);
    const int32_t p = LineChartPosition(model, car);
    const auto requireCar = [car] {
        if (car < 0)
            throw std::runtime_error("line chart: car without a record");
    };
    const int32_t lap = crossing.lap;

    if (!lineChartRace(model)) {
        if (cnt(g, l) == 0 && g > 0)
            --g;
        if (car >= 0 && p > 0 && p > pos(g, l)) {
            ++g;
            if (g > newest())
                appendGroup(model);
        }
        if (g > newest() || groups[g].Lines.length() <= l)
            appendGroup(model);
        if (cnt(g, l) > 0) {
            const auto &list = groups[g].Lines[l].Crossings;
            // A car appears once per line in a group, so a second crossing goes to the next group.
            if (std::any_of(list.begin(), list.end(),
                    [&](const TCrossingInfo &c) { return c.Number == crossing.number; }))
                ++g;
        }
        if (g > newest()) {
            appendGroup(model);
            g = newest();
        }
        if (cnt(g, l) == 0)
            setListFields(g, l);
    } else {
        if (crossing.leaderLap >= 0) {
            // The leader's lap is the group index itself, and missing groups are added up to it. A
            // car on lap 11 while the leader is on lap 12 goes to group 11 if nobody has opened
            // this line in group 12.
            g = crossing.leaderLap;
            while (newest() < g)
                appendGroup(model);
            if (lap < crossing.leaderLap
                && (groups[g].Lines[l].LastElapsed <= 0 || cnt(g, l) == 0))
                --g;
        } else if (crossing.trackStatus == u"U"_s) {
            if (cnt(g, l) > 0) {
                if (car >= 0 && p == pos(g, l))
                    return;
                if (car >= 0 && p > pos(g, l)) {
                    if (model.LiveCompetitors[car].Rank == 1)
                        appendGroup(model);
                    g = newest();
                }
            } else {
                // Without a record there is no position to compare, so the crossing is given up.
                requireCar();
                if (p < pos(g, l) && g > 0 && p < pos(g - 1, l)) {
                    if (model.LiveCompetitors[car].Rank > 1)
                        --g;
                    else
                        caption = u"Lap Leader"_s;
                }
                if (p > pos(g, l)) {
                    appendGroup(model);
                    g = newest();
                }
            }
        } else if (cnt(g, l) > 0) {
            if (lap > first(g, l).Lap || (l == 0 && first(g, 0).TrackStatus == u"U"_s)) {
                appendGroup(model);
                g = newest();
            }
        } else {
            const bool beforeLeader = g > 0 && (cnt(g, 0) == 0 || lap < first(g, 0).Lap);
            if (beforeLeader)
                requireCar();
            if (beforeLeader && p <= pos(g - 1, l))
                --g;
            else if (g > 0 && lap > 0 && cnt(g, 0) > 0 && lap < first(g, 0).Lap)
                --g;
        }
        // Before the crossing opens an empty list, its lap is checked against the first at the
        // control line. A car behind that lap drops back a group; otherwise its data heads the
        // list. Laps 0 and 1 skip the check.
        if (cnt(g, l) == 0) {
            const int32_t sf = model.TrackData.ControlLineIndex;
            if (lap <= 1 || cnt(g, sf) == 0)
                setListFields(g, l);
            else if (lap < first(g, sf).Lap) {
                if (g > 0)
                    --g;
            } else
                setListFields(g, l);
        }
    }

    // Insertion.
    if (g < 0)
        throw std::out_of_range("line chart: no lap group");
    while (g > newest())
        appendGroup(model);
    if (groups[g].Lines.length() <= l)
        groups[g].Lines.setLength(l + 1);
    // Taken only after groups and lines have reached their size, because adding to them could move
    // the lists this points into.
    auto *list = &groups[g].Lines[l].Crossings;
    int64_t k = 0;
    // The same car at the same time of day is the same crossing, so its entry is updated in place
    // and not added twice.
    while (k < list->length()
        && !((*list)[k].Number == crossing.number && (*list)[k].TOD == crossing.tod))
        ++k;
    if (k == list->length())
        list->append(TCrossingInfo {});
    TCrossingInfo &entry = (*list)[k];
    entry.Number = crossing.number;
    entry.ElapsedTime = crossing.elapsedTime;
    entry.TrackStatus = crossing.trackStatus;
    entry.CrossingStatus = crossing.crossingStatus;
    entry.Lap = crossing.lap;
    entry.TimeLine = crossing.timeLine;
    entry.TOD = crossing.tod;
    // The rows must exist before the loop below, which passes references from cell() to setText;
    // growing the rows in between would invalidate them.
    ensureRows(int32_t(k) + 2);

    const bool byTod = lap < 2;
    const auto key = [byTod](const TCrossingInfo &c) { return byTod ? c.TOD : c.ElapsedTime; };
    const int32_t column = pos(g, l) + 1;
    // Moves the entry up past later times and shifts each overtaken car's text down a row. With
    // elapsed times 100, 120 and 130, a new 110 swaps twice and ends at index 1. Equal times keep
    // their order of arrival. Laps 0 and 1 compare time of day instead.
    while (k > 0 && key((*list)[k]) < key((*list)[k - 1])) {
        std::swap((*list)[k], (*list)[k - 1]);
        setText(column, int32_t(k) + 2, cell(column, int32_t(k) + 1).text,
            cell(column, int32_t(k) + 1).number);
        --k;
    }
    // A lapped car that opened the list ahead of cars on a later lap belongs to the group
    // before; the cells this list's ordering moved down wait for the next column rewrite.
    if (lineChartRace(model) && k == 0 && list->length() > 1 && lap < (*list)[1].Lap && g > 0) {
        const TCrossingInfo moved = (*list)[0];
        list->remove(0);
        --g;
        if (groups[g].Lines.length() <= l)
            groups[g].Lines.setLength(l + 1);
        list = &groups[g].Lines[l].Crossings;
        k = list->append(moved);
        ensureRows(int32_t(k) + 2);
    }

    // Written once group and row are final, since the minus sign depends on which car leads the
    // list.
    setText(pos(g, l) + 1, int32_t(k) + 2, cellText(model, crossing, g, l), crossing.number);
    // The next crossing of this car is compared with this position.
    if (car >= 0)
        SetLineChartPosition(model, car, pos(g, l));
    if (l == 0 && k == 0)
        labelGroup(model, g);
}

// Keeps at least one column even without lines, and as many hidden flags as columns, because
// columnHidden indexes both alike. The next lap group sets the full width.
void LineChart::Reset(SessionModel &model)
{
    ResetLineChart(model);
    const int32_t n = std::max<int32_t>(1, int32_t(model.TrackData.TimeLines.length()));
    m_rowCount = 5;
    m_columns.assign(size_t(n), std::vector<LineChartText>(size_t(m_rowCount)));
    m_hidden.assign(size_t(n), false);
    m_allChanged = true;
}

// Gives the query with the index written in: 42 turns "IDX>?" into "IDX>42".
QString LineChart::CrossingQueryText(int32_t lastIdx)
{
    return QString(LineChartQuery).replace(u"IDX>?"_s, u"IDX>"_s + QString::number(lastIdx));
}

// False means that the query could not be prepared or run. A race whose leader is not known yet
// returns true without reading, and its rows stay waiting for a later call.
bool LineChart::LoadCrossings(SessionModel &model, const QSqlDatabase &db)
{
    const auto n = int32_t(model.TrackData.TimeLines.length());
    const QString &status = model.LiveSessionInfo.TrackStatus;
    // A restart after a red flag: every car's next crossing opens a group past the current
    // ones, whatever lap it is on.
    if (status != LastTrackStatus && LastTrackStatus == u"R"_s && status == u"G"_s)
        RaiseLineChartPositions(model, columnCount() - n);
    // Stored before the leader test can return, so one restart raises the positions only once.
    LastTrackStatus = status;

    if (lineChartRace(model) && RaceLeader.isEmpty()) {
        const auto &board = model.OverallScoreboard;
        // The leader is read from entry 1, so a board with a single entry is not enough.
        if (board.length() > 1) {
            const int32_t leader = board[1].CompetitorIndex;
            if (leader >= 0 && leader < model.LiveCompetitors.length())
                RaceLeader = model.LiveCompetitors[leader].Number;
        }
        if (RaceLeader.isEmpty())
            return true;
    }

    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(LineChartQuery))
        return false;
    query.addBindValue(LineChartLastIdx(model));
    if (!query.exec())
        return false;
    while (query.next()) {
        const QVariant idx = query.value(9);
        bool complete = true;
        // The leader's lap may be null: it becomes -1, which sends AddCrossing to the rules that
        // work without it. The time stamp is not read at all.
        for (const int column : {0, 1, 2, 3, 4, 6, 8})
            complete = complete && !query.value(column).isNull();
        if (complete) {
            bool ok[4] {};
            LineChartCrossing crossing;
            crossing.number = query.value(0).toString();
            crossing.timeLine = query.value(1).toString();
            crossing.elapsedTime = query.value(2).toLongLong(&ok[0]);
            crossing.trackStatus = query.value(3).toString();
            crossing.crossingStatus = query.value(4).toString();
            const qlonglong lap = query.value(6).toLongLong(&ok[1]);
            const QVariant leader = query.value(7);
            const qlonglong leaderLap = leader.isNull() ? -1 : leader.toLongLong(&ok[2]);
            ok[2] = ok[2] || leader.isNull();
            crossing.tod = query.value(8).toLongLong(&ok[3]);
            if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; })) {
                // Not a number: dropped like any failing row.
            } else if (lap < 0 || lap > MaxFeedLaps || leaderLap < -1 || leaderLap > MaxFeedLaps) {
                if (log)
                    log(u"Line chart: crossing %1 of car %2 dropped, lap %3 or leader lap %4 "
                        u"out of range"_s.arg(idx.toString(), crossing.number)
                            .arg(lap)
                            .arg(leaderLap));
            } else {
                crossing.lap = int32_t(lap);
                crossing.leaderLap = int32_t(leaderLap);
                try {
                    AddCrossing(model, crossing);
                } catch (const std::exception &) {
                    // One bad row is dropped; the rows after it still place.
                }
            }
        }
        // Runs for dropped rows too; otherwise a bad row would be fetched again on every load.
        bool idxOk = false;
        const qlonglong read = idx.toLongLong(&idxOk);
        if (!idx.isNull() && idxOk)
            AdvanceLineChartLastIdx(model, read);
    }
    RewriteVisibleColumns(model);
    return true;
}

void LineChart::RewriteVisibleColumns(const SessionModel &model)
{
    const auto n = int32_t(model.TrackData.TimeLines.length());
    if (n == 0)
        return;
    const bool race = lineChartRace(model);
    const auto &groups = model.LapDetailList;
    for (int32_t j = std::max(1, leftCol); j <= leftCol + visibleColumns && j < columnCount(); ++j) {
        const int32_t g = (j - 1) / n;
        const int32_t l = (j - 1) % n;
        int32_t row = 2;
        if (g < groups.length() && l < groups[g].Lines.length()) {
            const auto &list = groups[g].Lines[l].Crossings;
            // The last crossing lies in row length + 1: three crossings fill rows 2 to 4.
            ensureRows(int32_t(list.length()) + 1);
            for (const TCrossingInfo &entry : list) {
                QString text = entry.Number;
                const QChar letter = entry.TrackStatus.isEmpty() ? QChar() : entry.TrackStatus[0];
                if (letter == u'K' || letter == u'R' || letter == u'U' || letter == u'Y')
                    text += letter;
                if (entry.CrossingStatus.startsWith(u'P'))
                    text += u'P';
                if (race && entry.Lap < list[0].Lap)
                    text += u'-';
                setText(j, row++, text, entry.Number);
            }
        }
        // Blanks the rows below the list, so text left by a crossing that moved to another group
        // disappears.
        for (; row < m_rowCount; ++row)
            setText(j, row, QString());
    }
}

} // namespace vantrel
