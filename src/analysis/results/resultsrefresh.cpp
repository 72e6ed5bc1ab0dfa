/*
 * Builds the results grid for one refresh and returns it with the overlay texts, the car of each
 * row and an error caption. RefreshSessionResults copies the old overlay texts and runs a
 * ResultsPass, which resolves the columns, applies the feed warning, fills the rows in one of four
 * sort orders and ends with the pit-lane line. Rows are formatted cell by cell in FillResultsRow.
 * The model is not just read: qualifying positions are assigned and scoreboard entries repaired on
 * the way. Exceptions are caught at the cell, the row or the whole pass and end up as the caption.
 */
#include "analysis/results/resultsrefresh.h"

#include "analysis/results/columndispatch.h"
#include "model/replayview.h"
#include "model/resultsrepairs.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The number column's fallback when no column reads "Nr".
constexpr int32_t DefaultNumberColumn = 2;

QString withoutAccelerators(QString caption)
{
    return caption.remove(u'&');
}

// Hides the cars of unchecked classes while the session has more than one
// class. A car whose class has no menu item is always shown.
class ClassFilter
{
public:
    // The captions are stripped of their "&" marks once per refresh, so that shows() can compare
    // plain class names. With one class or none the list stays empty.
    ClassFilter(const SessionModel &model, const std::vector<ResultsClassItem> &items)
        : m_active(model.ClassList.length() > 1)
    {
        if (!m_active)
            return;
        for (const ResultsClassItem &item : items)
            m_items.push_back({withoutAccelerators(item.Caption), item.Checked});
    }

    bool shows(const TCompetitorInfo &car) const
    {
        if (!m_active)
            return true;
        for (const ResultsClassItem &item : m_items) {
            if (item.Caption.compare(car.ClassName, Qt::CaseInsensitive) == 0)
                return item.Checked;
        }
        return true;
    }

private:
    bool m_active;
    std::vector<ResultsClassItem> m_items;
};

// One refresh from start to end. It keeps references to the model, the input and the result, so
// all three must outlive it. m_context refers to the result's PositionGains while that vector is
// still empty; the formatters see the values once fillPositionGains has put them there.
class ResultsPass
{
public:
    ResultsPass(SessionModel &model, const ResultsRefreshInput &input, ResultsRefresh &out)
        : m_model(model)
        , m_input(input)
        , m_out(out)
        , m_filter(model, input.ClassItems)
        , m_context {model, input.Options,
              ResultsTextSettings {
                  input.Options.ResultsDigits, model.ShowMinutes, model.LiveSessionInfo.TimeUnit},
              out.PositionGains}
    { }

    void run()
    {
        // Comes first, because the rows below are filled from the view's competitors, order and
        // session record.
        ApplyViewSwitch(m_model);
        m_columns = ResolveResultsColumns(m_input.Codes, m_model, m_input.Options);
        // The table starts without rows; they are added as lines are written.
        m_out.Cells = CellTable(0, int32_t(m_input.Codes.size()));
        for (qsizetype c = 0; c < m_input.Codes.size(); ++c)
            m_out.Cells.title(int32_t(c)).Text = m_input.Codes[c];

        // Must come before the pit-lane line: it blanks a warning that no longer holds, which
        // frees the top text for that line in the same refresh.
        ApplyFeedWarning(
            m_input.Connection, m_input.ClockSecond, m_out.CarsInPit, m_out.Announcements);

        // If more than one sort is set, the first in this chain wins; with none set the grid
        // follows the overall order.
        if (m_input.SortByQRankPlus)
            fillQRankPlus();
        else if (m_input.SortByNonTowRank)
            fillNonTowRank();
        else if (m_input.SortByQRank)
            fillQRank();
        else
            fillOverall();

        // Comes last because it prints CarsOnTrack, which is counted while the rows are filled.
        writePitLaneLine();
    }

private:
    // The car an order's entry names in the view, or null for an empty entry.
    const TCompetitorInfo *carAt(const TArrayOfScoreboard &order, int64_t position, int32_t &index)
    {
        // The index is handed out even when the result is null. The position is not checked here,
        // so callers must keep it within the order.
        index = order[position].CompetitorIndex;
        if (index < 0 || index >= m_model.ViewCompetitors.length())
            return nullptr;
        return &m_model.ViewCompetitors[index];
    }

    void countOnTrack(const TCompetitorInfo &car)
    {
        // Where a class filter applies, this is called ahead of it, so the cars of hidden classes
        // count too.
        if (car.Status == u"Active")
            ++m_out.CarsOnTrack;
    }

    void growTo(int32_t gridRow)
    {
        // Grid rows count from 1 here. The table and RowCars grow together, so that each row has
        // its entry; -1 marks a row without a car.
        if (gridRow > m_out.Cells.rowCount()) {
            m_out.Cells.setRowCount(gridRow);
            m_out.RowCars.resize(size_t(gridRow), -1);
        }
    }

    void writeLine(int32_t index, int32_t gridRow)
    {
        growTo(gridRow);
        const QString caption
            = FillResultsRow(m_out.Cells, gridRow - 1, m_model.ViewCompetitors[index], m_columns,
                m_input.Codes, m_model.ViewSessionInfo, m_context);
        m_out.RowCars[size_t(gridRow - 1)] = index;
        // Only a failure sets the caption, so an error in row 2 is not wiped out by the good rows
        // after it.
        if (!caption.isEmpty())
            m_out.Caption = caption;
    }

    void clearLine(int32_t gridRow)
    {
        growTo(gridRow);
        for (int32_t c = 0; c < m_out.Cells.columnCount(); ++c)
            m_out.Cells.at(gridRow - 1, c).Text.clear();
        m_out.RowCars[size_t(gridRow - 1)] = -1;
    }

    // At least four car rows stand; rows past the last car go.
    void finishRows(int32_t lastRow)
    {
        const int32_t rows = std::max(lastRow, MinimumResultsRows);
        m_out.Cells.setRowCount(rows);
        m_out.RowCars.resize(size_t(rows), -1);
    }

    void fillQRankPlus()
    {
        // There is no lap to sort by: the caller is told to uncheck the sort and gets the previous
        // table back, with none of its rows tied to a car.
        if (m_input.QRankLap < 0) {
            m_out.UncheckSortByQRankPlus = true;
            if (m_input.Previous != nullptr) {
                m_out.Cells = *m_input.Previous;
                m_out.RowCars.assign(size_t(m_out.Cells.rowCount()), -1);
            }
            return;
        }
        // Starting at the previous height keeps the grid from shrinking between refreshes; rows
        // that no car fills stay blank.
        if (m_input.Previous != nullptr)
            growTo(m_input.Previous->rowCount());
        const ArrayOfCompetitors &field = m_model.ViewCompetitors;
        for (int64_t i = 0; i < field.length(); ++i) {
            const TLapTimesArray &laps = field[i].QLapTimes;
            if (laps.length() <= m_input.QRankLap)
                continue;
            // The rank is itself the grid row, so ranks 1 and 3 leave row 2 blank. A car with a
            // rank of 0 or less has no row and is left out.
            const int32_t rank = laps[m_input.QRankLap].Rank;
            if (rank > 0)
                writeLine(int32_t(i), rank);
        }
    }

    void fillNonTowRank()
    {
        int32_t row = 0;
        const TArrayOfScoreboard &order = m_model.BestValidLapScoreboard;
        for (int64_t p = 1; p < order.length(); ++p) {
            int32_t index = -1;
            const TCompetitorInfo *car = carAt(order, p, index);
            if (car == nullptr)
                continue;
            countOnTrack(*car);
            if (!m_filter.shows(*car))
                continue;
            writeLine(index, ++row);
        }
        row = appendUnranked(row, [](const TCompetitorInfo &car) { return car.NonTowRank == 0; });
        finishRows(row);
    }

    // The cars of the overall order that the sort order has not placed and
    // that hold a rank follow it.
    template<typename Unplaced> int32_t appendUnranked(int32_t row, Unplaced unplaced)
    {
        const TArrayOfScoreboard &order = m_model.ViewScoreboard;
        for (int64_t p = 1; p < order.length(); ++p) {
            int32_t index = -1;
            const TCompetitorInfo *car = carAt(order, p, index);
            if (car == nullptr || !unplaced(*car) || car->Rank <= 0)
                continue;
            countOnTrack(*car);
            writeLine(index, ++row);
        }
        return row;
    }

    // The qualifying order shows each car at the qualifying position it was
    // given when first seen in the best-time order; a car not (yet) at its
    // position leaves its row blank. The class filter compacts the rows but
    // the positions count the whole order, so filtering never moves a car's
    // qualifying position and the row shows the car the filter tested.
    void fillQRank()
    {
        int32_t row = 0;
        int32_t orderRow = 0;
        const TArrayOfScoreboard &order = m_model.BestTimeScoreboard;
        for (int64_t p = 1; p < order.length(); ++p) {
            int32_t index = -1;
            const TCompetitorInfo *car = carAt(order, p, index);
            if (car == nullptr)
                continue;
            countOnTrack(*car);
            ++orderRow;
            if (!m_filter.shows(*car))
                continue;
            ++row;
            // The position is compared with orderRow, not with the row on show: if one car ahead
            // is hidden, the car at position 3 passes the test and is written to row 2.
            if (car->QualifyingPosition == orderRow)
                writeLine(index, row);
            else
                clearLine(row);
            // Comes after the test, so a position given here counts from the next refresh on.
            AssignQualifyingPosition(m_model, index, orderRow);
        }
        row = appendUnranked(
            row, [](const TCompetitorInfo &car) { return car.QualifyingPosition == 0; });
        finishRows(row);
    }

    void fillPositionGains()
    {
        const ArrayOfCompetitors &field = m_model.ViewCompetitors;
        m_out.PositionGains.reserve(size_t(field.length()));
        for (int64_t i = 0; i < field.length(); ++i) {
            // A car that started 8th and is now ranked 3rd counts as 5; lost places come out
            // negative.
            m_out.PositionGains.push_back(
                checkedNarrow<int32_t>(checkedSub(field[i].StartPosition, int64_t(field[i].Rank))));
        }
        std::sort(m_out.PositionGains.begin(), m_out.PositionGains.end());
    }

    void fillOverall()
    {
        const bool hasImp = std::any_of(m_input.Codes.begin(), m_input.Codes.end(),
            [](const QString &code) { return code.compare(u"Imp", Qt::CaseInsensitive) == 0; });
        // Must be done before the first row is written, because the formatters read the finished
        // list through m_context.
        if (hasImp)
            fillPositionGains();

        int32_t row = 0;
        // The order may be sorted afresh inside the loop, so it is read
        // through the model at each position.
        for (int64_t p = 1; p < m_model.ViewScoreboard.length(); ++p) {
            int32_t index = -1;
            const TCompetitorInfo *car = carAt(m_model.ViewScoreboard, p, index);
            if (car == nullptr)
                continue;
            countOnTrack(*car);
            if (!m_filter.shows(*car))
                continue;
            ++row;
            const int32_t rank = car->Rank;
            // The rank must match the position in the order, not the grid row, so the car ranked
            // 5th behind one hidden car still passes and fills row 4. Cars whose number begins
            // with "P" are not written in this sort; their row is cleared.
            if (!car->Number.startsWith(u'P') && rank == p) {
                // Each row has its own try, so one that fails leaves a caption and the loop goes
                // on with the next car.
                try {
                    writeLine(index, row);
                } catch (const std::exception &) {
                    m_out.Caption = u"Error UpdateResultLine"_s;
                }
                continue;
            }
            try {
                // With no car hidden, an entry at position 5 whose car is ranked 7 is handed over
                // for repair. Its row stays blank in this refresh, so that no car shows at a place
                // it does not hold.
                if (rank != row)
                    RepairScoreboardEntry(m_model, int32_t(p), m_input.SortScoreboard);
                clearLine(row);
            } catch (const std::exception &) {
                m_out.Caption = u"Error: ClearLine"_s;
            }
        }
        finishRows(row);
    }

    void writePitLaneLine()
    {
        QStringList numbers;
        const TArrayOfScoreboard &order = m_model.PitLaneScoreboard;
        for (int64_t p = 1; p < order.length(); ++p) {
            int32_t index = -1;
            if (const TCompetitorInfo *car = carAt(order, p, index))
                numbers << car->Number;
        }
        // A connection warning stays in place; the line returns with the first refresh that has
        // none.
        if (!HoldsPitLaneLine(m_out.CarsInPit.Text))
            m_out.CarsInPit.Text = PitLaneLine(numbers, m_out.CarsOnTrack);
    }

    SessionModel &m_model;
    const ResultsRefreshInput &m_input;
    ResultsRefresh &m_out;
    ClassFilter m_filter;
    ResultsCellContext m_context;
    std::vector<ResolvedColumn> m_columns;
};

} // namespace

ResultsRefresh RefreshSessionResults(SessionModel &model, const ResultsRefreshInput &input)
{
    ResultsRefresh out;
    // The old texts go in first, because the pass changes them in place and they must still be
    // there if it throws early.
    out.CarsInPit = input.CarsInPit;
    out.Announcements = input.Announcements;
    try {
        // The pass writes straight into the result, so whatever was filled before an exception is
        // still returned.
        ResultsPass(model, input, out).run();
    } catch (const std::exception &) {
        out.Caption = u"Error in UpdateScoreboard"_s;
    }
    return out;
}

QString FillResultsRow(CellTable &cells, int32_t row, const TCompetitorInfo &car,
    const std::vector<ResolvedColumn> &columns, const QStringList &codes,
    const TSessionInfo &session, const ResultsCellContext &context)
{
    // Rows count from 0 here, unlike the grid rows of ResultsPass.
    if (row >= cells.rowCount())
        cells.setRowCount(row + 1);
    // The table and the resolved columns may differ in number; the smaller count keeps both
    // indexes in range.
    const int32_t columnCount = std::min(cells.columnCount(), int32_t(columns.size()));

    int32_t numberColumn = DefaultNumberColumn;
    for (qsizetype c = 0; c < codes.size(); ++c) {
        if (codes[c].compare(u"Nr", Qt::CaseInsensitive) == 0) {
            numberColumn = int32_t(c);
            break;
        }
    }
    if (numberColumn < cells.columnCount())
        cells.at(row, numberColumn).Text = car.Number;

    for (int32_t c = 0; c < columnCount; ++c) {
        // The first cell that fails ends the row. The cells to its left keep their new texts, and
        // it and the cells to its right are cleared.
        try {
            cells.at(row, c).Text = FormatResultsCell(columns[size_t(c)], car, session, context);
        } catch (const std::exception &) {
            // The rest of the row would otherwise show texts of whichever car
            // had the row before.
            for (int32_t k = c; k < cells.columnCount(); ++k)
                cells.at(row, k).Text.clear();
            // The column is given from 0 and the row from 1: a failure of "LPit" at index 3 in the
            // top row ends in "3:1 - LPit column". For an index beyond the list, codes.value gives
            // an empty string where plain indexing would be out of range.
            return u"Error UpdateResultLine for each column - "_s + QString::number(c) + u':'
                + QString::number(row + 1) + u" - "_s + codes.value(c) + u" column"_s;
        }
    }
    return {};
}

int32_t ResultsRowForCar(const SessionModel &model, const TCompetitorInfo &car, bool sortByQRank)
{
    const int64_t entries = model.BestTimeScoreboard.length();
    // Places count from 1, so an order of 11 entries covers positions 1 to 10. A car without a
    // qualifying position then gets row 11, just behind them.
    if (sortByQRank && entries > 1)
        return car.QualifyingPosition > 0 ? car.QualifyingPosition : int32_t(entries);
    return car.Rank;
}

} // namespace vantrel
