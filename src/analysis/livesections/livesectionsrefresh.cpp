/*
 * Produces one refresh of the live-sections table and, when it has titles, the fastest-splits
 * table. A pass walks one of three running orders, filters the cars, fills a row for those that
 * qualify and notes which car each row holds. Styling reads that row-to-car list, so it follows
 * the fill and the padding of the list. The fastest splits come last and catch their own failures,
 * which leaves the live rows intact. The pass object serves a single run, since its result is
 * moved out at the end.
 */
#include "analysis/livesections/livesectionsrefresh.h"

#include "analysis/results/gridstyle.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool inTeamList(const QString &teamCarNumbers, const QString &number)
{
    // The added commas make whole numbers match: "1" is not found in "11,21". Spaces are not
    // trimmed, so the list must be written without them.
    return (u',' + teamCarNumbers + u',').contains(u',' + number + u',');
}

class LivePass
{
public:
    // The input is kept by reference and must outlive the pass. A negative row count gives an
    // empty table.
    LivePass(SessionModel &model, const LiveRefreshInput &input)
        : m_model(model)
        , m_in(input)
        , m_columns(input.Titles, input.Widths)
    {
        m_result.Cells = CellTable(std::max(input.RowCount, 0), int32_t(input.Titles.size()));
        for (int32_t c = 0; c < m_result.Cells.columnCount(); ++c)
            m_result.Cells.title(c).Text = input.Titles.at(c);
    }

    LiveRefresh run();

private:
    bool wanted(const TCompetitorInfo &car) const
    {
        return m_in.ShowAllCars || car.Selected
            || inTeamList(m_in.Style.Grid.TeamCarNumbers, car.Number);
    }

    bool passesClasses(const TCompetitorInfo &car) const
    {
        // While the team car has no class, the exclusion is skipped and no car is dropped by it.
        const QString &teamClass = m_model.TeamCarInfo.ClassName;
        if (m_in.ExcludeOtherClasses && !teamClass.isEmpty() && car.ClassName != teamClass)
            return false;
        if (m_model.ClassList.length() <= 1)
            return true;
        const auto item = std::find_if(m_in.ClassItems.begin(), m_in.ClassItems.end(),
            [&car](const LiveClassItem &i) { return i.Caption == car.ClassName; });
        // A class without an item in the popup is shown; only an unchecked item hides it.
        return item == m_in.ClassItems.end() || item->Checked;
    }

    void fill(int32_t row, int32_t carIndex)
    {
        const LiveRowContext context {m_model, m_in.Row, m_columns};
        // Rows count from 1 here. A ratio is stored with the car's index, not its row, and only
        // when the row fill returns one.
        if (const auto ratio = FillLiveSectionRow(m_result.Cells, context, carIndex, {}, row))
            m_result.ProjectedRatios.emplace_back(carIndex, *ratio);
        setRowCar(row, carIndex);
    }

    void setRowCar(int32_t row, int32_t carIndex)
    {
        // Rows passed over are filled with -1, meaning no car.
        if (m_result.RowCars.size() < size_t(row))
            m_result.RowCars.resize(size_t(row), -1);
        m_result.RowCars[size_t(row - 1)] = carIndex;
    }

    void trackOrder(const TArrayOfScoreboard &order, bool needsPlace);
    void overallOrder();
    void style();
    void splits();

    SessionModel &m_model;
    const LiveRefreshInput &m_in;
    LiveColumnMap m_columns;
    LiveRefresh m_result;
    int32_t m_rows = 0;
};

LiveRefresh LivePass::run()
{
    // Returns before Ran is set, so the caller can tell a skipped refresh from one that found no
    // cars.
    if (!m_in.PageShown || m_model.TrackData.Sections <= 0)
        return {};
    m_result.Ran = true;
    // Track position wins when both order options are on.
    if (m_in.ByTrackPosition)
        trackOrder(m_model.RunningOrderScoreboard, true);
    else if (m_in.ByProjRank)
        trackOrder(m_model.LineOrderScoreboard, false);
    else
        overallOrder();
    if (m_rows == 0 && m_in.Style.Grid.TeamCarNumbers.isEmpty())
        m_result.CheckShowAllCars = true;
    // The rows below the last car are cleared; the grid keeps its row count.
    if (m_result.Cells.rowCount() < m_rows)
        m_result.Cells.setRowCount(m_rows);
    // Gives every table row an entry, because the styling indexes this list by row without a
    // check. It must follow the growth of the table.
    m_result.RowCars.resize(size_t(m_result.Cells.rowCount()), -1);
    style();
    splits();
    return std::move(m_result);
}

void LivePass::splits()
{
    if (m_in.Splits.Titles.isEmpty())
        return;
    // Starts from the cells handed in, so texts the fill does not write, such as the fixed labels,
    // carry over.
    m_result.Splits = m_in.SplitsCells;
    // The fill's failure stops it where it was; the live rows and the cells so far stay.
    try {
        updateFastestSplits(m_model, m_result.Splits, m_in.Splits);
    } catch (const std::exception &) {
        m_result.Caption = u"Error updateFastestSplits"_s;
    }
    // Has its own try block so that the cells are styled even after the fill has failed part-way.
    try {
        StyleFastestSplits(m_result.Splits, m_model, m_in.Splits.LiveTitles, m_in.SplitsStyle);
    } catch (const std::exception &) {
        m_result.Caption = u"Error updateFastestSplits"_s;
    }
}

void LivePass::trackOrder(const TArrayOfScoreboard &order, bool needsPlace)
{
    const int64_t last = order.length() - 1;
    // Entry 0 of the order is not read. The length is tested again at each step, so the loop stays
    // in bounds should the list become shorter during a fill.
    for (int64_t p = 1; p <= last && p < order.length(); ++p) {
        const int32_t index = order[p].CompetitorIndex;
        if (index < 0 || index >= m_model.ViewCompetitors.length())
            continue;
        const TCompetitorInfo &car = m_model.ViewCompetitors[index];
        if (!wanted(car) || !passesClasses(car) || car.Rank <= 0)
            continue;
        // A car is placed on the track once it has crossed a timing line.
        if (needsPlace && car.Telemetry.LastLineTime <= 0)
            continue;
        // The row number rises only for accepted cars, so this order leaves no gaps.
        fill(++m_rows, index);
    }
}

void LivePass::overallOrder()
{
    const TArrayOfScoreboard &order = m_model.ViewScoreboard;
    const int64_t last = order.length() - 1;
    for (int64_t j = 1; j <= last && j < order.length(); ++j) {
        const int32_t index = order[j].CompetitorIndex;
        if (index < 0 || index >= m_model.ViewCompetitors.length())
            continue;
        const TCompetitorInfo &car = m_model.ViewCompetitors[index];
        if (car.Number.startsWith(u'P') || !wanted(car))
            continue;
        // Counted before the rank test to keep later cars in place: if the car at position 2 has
        // rank 3, row 2 stays empty and the next car still goes to row 3.
        ++m_rows;
        // While the car's rank and its place in the order disagree its row stays empty.
        if (car.Rank == j)
            fill(m_rows, index);
    }
}

void LivePass::style()
{
    CellTable &cells = m_result.Cells;
    const LiveStyleOptions &o = m_in.Style;
    for (int32_t c = 0; c < cells.columnCount(); ++c)
        cells.title(c).Style = GridTitleStyle(o.Grid, m_model, cells.title(c).Text);
    LiveTeamCarFacts team;
    team.Status = m_model.TeamCarInfo.Status;
    team.LastPitLap = m_model.TeamCarInfo.LastPitLap;
    team.Laps = m_model.TeamCarInfo.Laps;
    // The last lap the team car's fuel reaches has no source in the model yet: 0, no flash.
    const bool flashOn = m_in.FlashPhase && LiveFuelWindowFlash(team, o.Race);
    // Below three sections the empty section cells are not greyed, whatever the option says.
    const bool hideSections = m_in.Row.HideSections && m_model.TrackData.SectionList.length() >= 3;
    // Sized even when the option is off, since the cell loop below reads it for every column.
    std::vector<bool> sectionColumn(size_t(cells.columnCount()), false);
    if (hideSections) {
        // Column 0 is left out. The marks are stripped to find the section behind a title: "DS1*"
        // is looked up as "S1".
        for (int32_t c = 1; c < cells.columnCount(); ++c) {
            QString title = cells.title(c).Text;
            title.remove(u'*');
            if (title.startsWith(u'D'))
                title.remove(0, 1);
            title.remove(u'%');
            sectionColumn[size_t(c)] = !title.isEmpty() && FindSectionIndex(m_model, title) >= 0;
        }
    }
    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        const int32_t carIndex = m_result.RowCars[size_t(r)];
        // Rows without a car are styled too, with a null car and an empty number.
        const TCompetitorInfo *car = carIndex >= 0 ? &m_model.ViewCompetitors[carIndex] : nullptr;
        const QString number = car ? car->Number : QString();
        const CellStyle row = LiveRowStyle(o, r + 1, number, car, flashOn);
        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            GridCell &cell = cells.at(r, c);
            // The next line replaces the whole style, so the bar height already in the cell is
            // saved and put back.
            const int8_t bar = cell.Style.BarHeight;
            cell.Style = LiveCellStyle(o, row, cells.title(c).Text, cell.Text, car);
            cell.Style.BarHeight = bar;
            // Follows the cell style so that the grey replaces whatever background it chose.
            if (sectionColumn[size_t(c)] && cell.Text.isEmpty())
                cell.Style.Background = Colors::SysBtnFace;
        }
    }
}

} // namespace

LiveRefresh RefreshLiveSections(SessionModel &model, const LiveRefreshInput &input)
{
    return LivePass(model, input).run();
}

} // namespace vantrel
