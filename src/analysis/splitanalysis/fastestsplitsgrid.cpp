/*
 * Turns a computed fastest-splits table into the texts and styles of the grid, and answers the
 * questions about it: column widths, sort field, the car of a cell and the hint. One
 * SplitsGridFill lives for one FastestSplitsCells call and keeps references to the arguments and
 * pointers to the table's rows, so these must stay unchanged while it runs. fill settles the P1
 * and compare cars first, then writes the texts row by row, and styles the cells last. That order
 * matters because the styling reads car numbers, ranks and averaged times back from the finished
 * texts. The sort, car and hint functions go from a column to its section through
 * FastestSplitsLayout::blockStart.
 */
#include "analysis/splitanalysis/fastestsplitsgrid.h"

#include "analysis/splitanalysis/sectiontimewalk.h"
#include "analysis/splitanalysis/splitrows.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Decimals below 0 count as 0, because the callers pass the smaller of two settings without a
// lower bound of their own.
QString splitsFixed(double value, int32_t decimals)
{
    // Adding 0 turns a negated zero delta (the reference car's own) into a plain zero.
    return FixedSecondsText(value + 0.0, 15, std::max(decimals, 0));
}

void put(CellTable &cells, int32_t row, int32_t column, const QString &text)
{
    // A write outside the table is dropped, so the fill can address every column of a block
    // without first checking that the header is long enough.
    if (row < 0 || row >= cells.rowCount() || column < 0 || column >= cells.columnCount())
        return;
    cells.at(row, column).Text = text;
}

// Accepts the -1 that stands for no car. The pointer leads into the model's list and holds while
// that list does not change.
const TCompetitorInfo *splitsViewCar(const SessionModel &model, int32_t index)
{
    return index >= 0 && index < model.ViewCompetitors.length() ? &model.ViewCompetitors[index]
                                                                  : nullptr;
}

// The section-k entry of a lap's section list, or null when the list has none.
const TSectionTimes *splitsSectionEntry(const TLapTimes &lap, int32_t section)
{
    return section >= 0 && section < lap.SectionTimes.length() ? &lap.SectionTimes[section]
                                                                 : nullptr;
}

// A missing entry gives 0, the same as an entry without a time, so callers cover both cases with
// one test for a positive value.
int64_t splitsSectionTime(const TLapTimes &lap, int32_t section)
{
    const TSectionTimes *entry = splitsSectionEntry(lap, section);
    return entry ? entry->SectionTime : 0;
}

// What one fill reads once: the time settings and the cars by number.
class SplitsGridFill
{
public:
    SplitsGridFill(const SessionModel &model, const FastestSplitsTable &table,
        const FastestSplitsLayout &layout, const FastestSplitsGridOptions &options)
        : m_model(model)
        , m_table(table)
        , m_layout(layout)
        , m_options(options)
    {
        const TSessionInfo &info = model.LiveSessionInfo;
        // At least 1, since seconds() divides by it.
        m_timeUnit = std::max(info.TimeUnit, 1);
        // Two precisions are kept: this one is capped by ReportDigits, while m_allDecimals follows
        // the session and serves the plain lap time, elapsed time and time of day.
        m_decimals = std::min(info.Decimals, options.ReportDigits);
        m_allDecimals = info.Decimals;
        m_speedDecimals = std::min(options.ReportDigits, 3);
        m_metric = info.Metric ? KmPerMile : 1.0;
        m_trackLength = info.TrackLength;
        // insert replaces an existing key, so of cars with equal numbers the last one counts, as
        // in FastestSplitsHint.
        for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
            m_cars.insert(model.ViewCompetitors[i].Number, int32_t(i));
        // The map points into table.Rows. It serves the heat map, which needs the row of another
        // car when the times are averages.
        for (const FastestSplitsRow &row : table.Rows)
            m_rows.insert(row.No, &row);
    }

    FastestSplitsGrid fill(const std::vector<int32_t> &order);

private:
    // Raw times count 1000 times m_timeUnit ticks per second: with a unit of 10, 654321 becomes
    // 65.4321 seconds.
    double seconds(double value) const { return value / 1000.0 / m_timeUnit; }
    QString timeText(double value) const;
    // An unknown or empty number gives -1, which splitsViewCar turns into null.
    int32_t carIndex(const QString &number) const { return m_cars.value(number.trimmed(), -1); }
    int64_t lapReference(bool positiveOnly) const;
    int64_t sectionReference(int32_t section) const;
    void fixedPart(CellTable &cells, int32_t r, const FastestSplitsRow &row) const;
    // Writes section k's block; false when the table has no field for it.
    bool sectionBlock(CellTable &cells, int32_t r, const FastestSplitsRow &row, int32_t k,
        int32_t column) const;
    void style(CellTable &cells) const;
    std::optional<TColor> heatColour(const CellTable &cells, int32_t r, int32_t c,
        int32_t section, const TCompetitorInfo *car) const;

    const SessionModel &m_model;
    const FastestSplitsTable &m_table;
    const FastestSplitsLayout &m_layout;
    const FastestSplitsGridOptions &m_options;
    double m_timeUnit = 1;
    int32_t m_decimals = 3; // min(D, RD)
    int32_t m_allDecimals = 3; // D
    int32_t m_speedDecimals = 3; // min(RD, 3)
    double m_metric = 1.0;
    double m_trackLength = 0;
    QHash<QString, int32_t> m_cars;
    QHash<QString, const FastestSplitsRow *> m_rows;
    int32_t m_p1 = -1;
    int32_t m_compare = -1;
};

QString SplitsGridFill::timeText(double value) const
{
    // With ShowMinutes off the text is a plain decimal number of seconds: 83456 ticks at unit 1
    // and three decimals read 83.456.
    if (m_options.ShowMinutes)
        return SecondsToTimeText(seconds(value), true, m_decimals);
    return splitsFixed(seconds(value), m_decimals);
}

// The theoretical lap the deltas are read against: P1's, the compare car's or the session's
// ideal lap. With positiveOnly a car reference counts only when it has a time.
int64_t SplitsGridFill::lapReference(bool positiveOnly) const
{
    const auto usable = [positiveOnly](const TCompetitorInfo *car) {
        return car && (!positiveOnly || car->OptimalLap.LapTime > 0);
    };
    // Each car branch also tests Reference, so when the chosen car is missing or not usable the
    // result is the session's best, not the other car's lap.
    const TCompetitorInfo *p1 = splitsViewCar(m_model, m_p1);
    if (m_options.Reference == SplitsReference::P1 && usable(p1))
        return p1->OptimalLap.LapTime;
    const TCompetitorInfo *compare = splitsViewCar(m_model, m_compare);
    if (m_options.Reference == SplitsReference::Car && usable(compare))
        return compare->OptimalLap.LapTime;
    return m_model.SessionBestSections.LapTime;
}

// Here the presence of the section entry decides, not its time. A reference car whose entry holds
// 0 returns 0 instead of the session's best, and the percentage delta, which needs a positive
// reference, then stays empty.
int64_t SplitsGridFill::sectionReference(int32_t section) const
{
    const TCompetitorInfo *p1 = splitsViewCar(m_model, m_p1);
    if (m_options.Reference == SplitsReference::P1 && p1 && splitsSectionEntry(p1->OptimalLap, section))
        return splitsSectionTime(p1->OptimalLap, section);
    const TCompetitorInfo *compare = splitsViewCar(m_model, m_compare);
    if (m_options.Reference == SplitsReference::Car && compare
        && splitsSectionEntry(compare->OptimalLap, section))
        return splitsSectionTime(compare->OptimalLap, section);
    return splitsSectionTime(m_model.SessionBestSections, section);
}

// Writes columns 0 to 6, the part before the sections. In the sorted-by-sections layout these
// columns still follow the given row order, while the blocks beside them are placed by section
// rank.
void SplitsGridFill::fixedPart(CellTable &cells, int32_t r, const FastestSplitsRow &row) const
{
    put(cells, r, 0, QString::number(row.IDX));
    if (row.Rank)
        put(cells, r, 1, QString::number(*row.Rank));
    put(cells, r, 2, row.No);
    put(cells, r, 3, row.Driver);

    // Without a positive lap time the row ends after the driver, because speeds and percentages
    // below divide by it.
    const int64_t lapTime = row.LapTime.value_or(0);
    if (lapTime <= 0)
        return;
    const double lap = double(lapTime);
    const bool speed = m_options.ShowSpeed && m_trackLength > 0;
    // Dividing this by a raw time gives a speed; the time unit cancels the finer ticks. With
    // length 2.5, no metric factor, unit 1 and 3600000 ms per hour the scale is 9000000, so a lap
    // of 90000 gives 100.
    const double speedScale = m_trackLength * m_metric * MsPerHour * m_timeUnit;
    const int64_t deltaLap = row.DeltaLap.value_or(0);
    if (speed) {
        put(cells, r, 4, splitsFixed(speedScale / lap, 3));
        // A reference without a time has no speed: the delta stays empty.
        if (const int64_t reference = lapReference(false); reference > 0)
            put(cells, r, 5, splitsFixed((1.0 / lap - 1.0 / double(reference)) * speedScale,
                                 m_speedDecimals));
    } else {
        // The form with minutes uses the capped decimals, the plain seconds show the full session
        // precision.
        put(cells, r, 4,
            m_options.ShowMinutes ? SecondsToTimeText(seconds(lap), true, m_decimals)
                                  : splitsFixed(seconds(lap), m_allDecimals));
        if (m_options.DeltaPercentage) {
            // Asking for a positive time lets a car without one give way to the session's best
            // lap. The sign is turned for percentages: a DeltaLap of 900 on a reference of 90000
            // shows -1.
            if (const int64_t reference = lapReference(true); reference > 0)
                put(cells, r, 5,
                    splitsFixed(-double(deltaLap) / double(reference) * 100.0, m_speedDecimals));
        } else {
            put(cells, r, 5, splitsFixed(seconds(double(deltaLap)), m_decimals));
        }
    }

    if (!row.DeltaFL2OL)
        return;
    const int64_t d = *row.DeltaFL2OL;
    // A negative difference is shown only for averages; otherwise the cell stays empty.
    if (d < 0 && !m_options.AverageTimes)
        return;
    // lap + d is the slower lap, so the result is the speed lost to it: at a scale of 9000000, a
    // lap of 90000 and d of 10000 give 100 - 90 = 10. A d of zero or below takes the percentage or
    // time form instead.
    if (speed && d > 0)
        put(cells, r, 6, splitsFixed((1.0 / lap - 1.0 / (lap + double(d))) * speedScale, m_speedDecimals));
    else if (m_options.DeltaPercentage)
        put(cells, r, 6, splitsFixed(-double(d) / lap * 100.0, m_speedDecimals));
    else
        put(cells, r, 6, splitsFixed(seconds(double(d)), m_decimals));
}

bool SplitsGridFill::sectionBlock(CellTable &cells, int32_t r, const FastestSplitsRow &row, int32_t k,
    int32_t column) const
{
    const TSectionData &section = m_model.TrackData.SectionList[k];
    // k counts the track's sections, while the table has its own order, so the position of the
    // values is looked up. This comes before anything is written, so a section unknown to the
    // table leaves no half-written block.
    const int32_t position = TableSectionIndex(m_table, k, section.Name);
    if (position < 0)
        return false;
    // A row with fewer values than the table has sections reads as an empty value, which leaves
    // the block blank.
    const FastestSplitsValues &v = position < int32_t(row.Sections.size())
        ? row.Sections[size_t(position)]
        : FastestSplitsValues {};
    const bool sorted = m_layout.SortByIndividualSections;
    if (sorted) {
        // The block row is the car's rank in the section; a car without one writes nothing.
        if (!v.Rank || *v.Rank <= 0 || *v.Rank > cells.rowCount())
            return true;
        // From here r is the row of the rank, not the row being filled: rank 3 goes to data row 2
        // wherever the car's fixed columns stand. Ranks must therefore be unique within a section,
        // or a later car overwrites an earlier one.
        r = int32_t(*v.Rank) - 1;
        put(cells, r, column, row.No);
        ++column;
    }
    if (!v.Value || *v.Value <= 0 || *v.Value >= NoSectionTime)
        return true;

    const double value = double(*v.Value);
    // A section whose type contains T shows speed even with ShowSpeed off. Without a positive
    // length there is no speed to compute, and the time is shown.
    const bool speed
        = (m_options.ShowSpeed || section.SectionType.contains(u'T')) && section.Length > 0;
    const double speedScale = section.Length * m_metric * MsPerHour * m_timeUnit;
    if (speed)
        put(cells, r, column, splitsFixed(speedScale / value, m_speedDecimals));
    else
        put(cells, r, column, timeText(value));

    if (v.Delta) {
        const double delta = double(*v.Delta);
        // The reference times are indexed by the model's section index, which is not the table
        // position used for v.
        const int32_t s = FindSectionIndex(m_model, section.Name);
        if (m_options.DeltaPercentage) {
            if (const int64_t reference = sectionReference(s); reference > 0)
                put(cells, r, column + 1,
                    splitsFixed(-delta / double(reference) * 100.0, m_speedDecimals));
        } else if (speed && value - delta > 0) {
            // value - delta is the time compared against, hence the check that it is positive.
            // With value 30000, delta 5000 and a scale of 3600000 the cell shows 144 - 120 = 24.
            put(cells, r, column + 1,
                splitsFixed((1.0 / (value - delta) - 1.0 / value) * speedScale, m_speedDecimals));
        } else {
            put(cells, r, column + 1, splitsFixed(seconds(delta), m_decimals));
        }
    }
    int32_t next = column + 2;
    // The sorted layout has no rank column, as the row itself tells the rank. It spends that
    // column on the leading car number, so both layouts fill six columns and the step from block
    // to block is the same.
    if (!sorted) {
        if (v.Rank)
            put(cells, r, next, QString::number(*v.Rank));
        ++next;
    }
    // An average belongs to no single lap, so the lap, elapsed time and time of day cells stay
    // empty.
    if (!m_options.AverageTimes) {
        if (v.Lap)
            put(cells, r, next, QString::number(*v.Lap));
        if (v.ElapsedTime)
            put(cells, r, next + 1, SecondsToTimeText(seconds(double(*v.ElapsedTime)), true,
                                        m_allDecimals));
        if (v.TOD)
            put(cells, r, next + 2,
                SecondsToTimeText(seconds(double(*v.TOD)), true, m_allDecimals));
    }
    return true;
}

FastestSplitsGrid SplitsGridFill::fill(const std::vector<int32_t> &order)
{
    FastestSplitsGrid grid;
    const TArrayOfScoreboard &view = m_model.ViewScoreboard;
    // Entry 1 of the scoreboard supplies P1, so a shorter list means no P1. Both cars must be set
    // before the rows are filled, since the delta references read them.
    m_p1 = view.length() >= 2 ? view[1].CompetitorIndex : -1;
    // An index outside ViewCompetitors becomes -1, so P1Index in the result is either usable or
    // -1.
    if (!splitsViewCar(m_model, m_p1))
        m_p1 = -1;
    m_compare = FindCarIndex(m_model, m_options.CompareCarNumber);
    grid.P1Index = m_p1;
    grid.CompareCarIndex = m_compare;

    const QStringList &header = m_layout.Header;
    int32_t columns = int32_t(header.size());
    // Engine is the last title when present, so leaving it out does not move another column.
    if (!m_options.Engine && !header.isEmpty() && header.back() == u"Engine"_s)
        --columns;
    const int32_t rows = std::max<int32_t>(int32_t(order.size()), 1);
    grid.Cells = CellTable(rows, columns);
    for (int32_t c = 0; c < columns; ++c)
        grid.Cells.title(c).Text = header[c];

    const int32_t perSection = std::max(m_layout.ColumnsPerSection, 1);
    const int32_t sections = int32_t(m_model.TrackData.SectionList.length());
    for (int32_t r = 0; r < int32_t(order.size()); ++r) {
        const int32_t index = order[size_t(r)];
        // A stale or invalid index leaves its grid row empty and keeps the rows after it in place.
        if (index < 0 || size_t(index) >= m_table.Rows.size())
            continue;
        const FastestSplitsRow &row = m_table.Rows[size_t(index)];
        fixedPart(grid.Cells, r, row);
        int32_t column = m_layout.FirstSectionColumn;
        for (int32_t k = 0; k < sections; ++k) {
            // The lookup does not depend on the row, so a missing section stops the fill at the
            // first valid row. The cells are still styled before returning, so the partial grid
            // has complete styles.
            if (!sectionBlock(grid.Cells, r, row, k, column)) {
                grid.SectionMissing = true;
                style(grid.Cells);
                return grid;
            }
            // The step is also taken after a blank block, which keeps the blocks under their
            // titles: with a first column of 7 and 6 per section, k = 2 starts at column 19.
            column += perSection;
        }
        if (m_options.Engine)
            put(grid.Cells, r, column, row.Engine);
    }
    style(grid.Cells);
    return grid;
}

// Colours a section time by its distance from a reference, in percent of that reference. Without a
// text, bands or a usable P1 time there is no colour and the caller keeps the background it has.
std::optional<TColor> SplitsGridFill::heatColour(const CellTable &cells, int32_t r, int32_t c,
    int32_t section, const TCompetitorInfo *car) const
{
    const TArrayOfScoreboard &view = m_model.ViewScoreboard;
    const QString &text = cells.at(r, c).Text;
    if (view.length() < 2 || text.isEmpty() || m_options.HeatMapBands.isEmpty())
        return std::nullopt;
    const TCompetitorInfo *reference = splitsViewCar(m_model, view[1].CompetitorIndex);
    if (!reference)
        return std::nullopt;
    const int64_t t1 = splitsSectionTime(reference->OptimalLap, section);
    // The upper bound is one hour in raw ticks. P1's time is tested even when a class leader's
    // time becomes the reference below.
    if (t1 <= 0 || t1 >= int64_t(m_timeUnit) * 3600000)
        return std::nullopt;

    // Stays null unless other classes are excluded and the car has a valid class; P1 then remains
    // the reference.
    const TCompetitorInfo *leader = nullptr;
    if (m_options.ExcludeOtherClasses && car && car->ClassIndex >= 0
        && car->ClassIndex < m_model.ClassList.length())
        leader = splitsViewCar(m_model, m_model.ClassList[car->ClassIndex].LeaderIndex);

    double ref = 0;
    double diff = 0;
    if (m_options.AverageTimes) {
        // The averaged value of the leader's (or the reference car's) row in this section.
        const FastestSplitsRow *row = leader ? m_rows.value(leader->Number) : nullptr;
        if (!row)
            row = m_rows.value(reference->Number);
        int32_t position = -1;
        const QString &name = m_model.TrackData.SectionList[section].Name;
        for (size_t p = 0; p < m_table.Sections.size(); ++p) {
            if (m_table.Sections[p].Name == name) {
                position = int32_t(p);
                break;
            }
        }
        if (!row || position < 0 || size_t(position) >= row->Sections.size())
            return std::nullopt;
        ref = seconds(double(row->Sections[size_t(position)].Value.value_or(0)));
        bool number = false;
        // The car's own average is read back from the cell text, so the texts must be complete
        // before styling. A text that is no plain number leaves diff at 0, and the cell gets the
        // band of 0 percent.
        const double own = QLocale().toDouble(text.trimmed(), &number);
        if (number && car && splitsSectionTime(car->OptimalLap, section) > 0)
            diff = ref - own;
    } else {
        ref = seconds(double(t1));
        // The class leader replaces P1 only when it has a time in this section.
        if (leader && splitsSectionTime(leader->OptimalLap, section) > 0)
            ref = seconds(double(splitsSectionTime(leader->OptimalLap, section)));
        const int64_t own = car ? splitsSectionTime(car->OptimalLap, section) : 0;
        if (own >= 1)
            diff = ref - seconds(double(own));
    }
    // A reference without a value has no share to band.
    if (!(ref > 0))
        return std::nullopt;
    // Rounding to ten decimals removes floating-point noise from the subtraction, which could
    // otherwise push a value across a band limit. A reference of 30 and an own time of 30.3 give
    // -0.3, or -1 percent: slower is negative.
    diff = std::nearbyint(diff * 1e10) / 1e10;
    const double percent = diff / ref * 100.0;
    return m_options.HeatMapBands[HeatMapBand(m_options.HeatMapBands, percent)].Color;
}

// Backgrounds are laid over each other and the last one wins: row shade, team colour, car colour,
// session best, heat map. Columns 1 and 3 take no part in the last two.
void SplitsGridFill::style(CellTable &cells) const
{
    const GridStyleOptions &g = m_options.Grid;
    for (int32_t c = 0; c < cells.columnCount(); ++c) {
        GridCell &title = cells.title(c);
        title.Style = GridTitleStyle(g, m_model, title.Text);
        title.Style.RightEdge = true;
    }
    const int32_t first = m_layout.FirstSectionColumn;
    const int32_t perSection = std::max(m_layout.ColumnsPerSection, 1);
    const int32_t band = std::max(g.RowsToShade, 1);
    // The section lookup depends on the title alone, so it is done once per column and not again
    // for each row; -1 marks a column whose title names no section.
    std::vector<int32_t> columnSections(size_t(cells.columnCount()), -1);
    for (int32_t c = 0; c < cells.columnCount(); ++c)
        columnSections[size_t(c)] = FindSectionIndex(m_model, cells.title(c).Text);

    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            GridCell &cell = cells.at(r, c);
            // The car is found per cell, because in the sorted-by-sections layout one grid row
            // holds a different car in each block.
            const QString number = FastestSplitsCarAt(cells, m_layout, r, c);
            const TCompetitorInfo *car = splitsViewCar(m_model, carIndex(number));
            CellStyle s;
            s.DrawnText = cell.Text;
            s.Font = g.GridFontColor;
            // With band 2, rows 0 and 1 are plain, rows 2 and 3 shaded, and so on.
            s.Background = (r / band) % 2 == 1 ? g.ShadeColor : g.GridColor;
            switch (TeamListPosition(g.TeamCarNumbers, number)) {
            case 1:
                s.Background = g.TeamCarColor;
                // The clamp keeps the value within the range of int8_t before the cast.
                s.SizeStep = static_cast<int8_t>(std::clamp(g.GrowFont, -100, 100));
                s.Bold = g.BoldFont;
                break;
            case 2: s.Background = g.HighlightColor; break;
            default: break;
            }
            // A car with the default colour and pen 0 counts as having no colours of its own, so
            // the shade or team colour stays.
            if (m_options.CarColorRows && car
                && !(car->CarColor == g.DefaultCarColor && car->PenColor == 0)) {
                s.Background = car->CarColor;
                s.Font = car->PenColor;
            }
            s.Font = ContrastingTextColor(s.Background, s.Font);
            if (c == 1) {
                s.Align = CellAlign::Centre;
            } else if (c == 3) {
                s.Align = CellAlign::Left;
            } else {
                if (c > 6) {
                    // In the layout with a rank column, a rank of 1 colours the whole block: with
                    // 6 columns per section, column 14 gives start 13 and reads the rank in column
                    // 15. The bounds check covers a last column that has no full block behind it.
                    const int32_t start = 7 + ((c - 7) / perSection) * perSection;
                    if (start + 2 < cells.columnCount() && cells.at(r, start + 2).Text == u"1"_s)
                        s.Background = m_options.SessionBestColor;
                }
                if (m_options.HeatMap && c >= first && columnSections[size_t(c)] >= 0) {
                    if (const std::optional<TColor> heat
                        = heatColour(cells, r, c, columnSections[size_t(c)], car))
                        s.Background = *heat;
                }
                // Computed again because the session-best or heat colour may have replaced the
                // background the first contrast was chosen for.
                s.Font = ContrastingTextColor(s.Background, s.Font);
                s.Align = c % 3 == 0 ? CellAlign::Right : CellAlign::Centre;
            }
            s.RightEdge = true;
            cell.Style = std::move(s);
        }
    }
}

} // namespace

int32_t FastestSplitsLayout::blockStart(int32_t column) const
{
    // The second test also guards the division below. With the defaults, column 15 gives 7 + (8 /
    // 6) * 6 = 13.
    if (column < FirstSectionColumn || ColumnsPerSection < 1)
        return column;
    return FirstSectionColumn
        + ((column - FirstSectionColumn) / ColumnsPerSection) * ColumnsPerSection;
}

FastestSplitsGrid FastestSplitsCells(const SessionModel &model, const FastestSplitsTable &table,
    const std::vector<int32_t> &order, const FastestSplitsLayout &layout,
    const FastestSplitsGridOptions &options)
{
    return SplitsGridFill(model, table, layout, options).fill(order);
}

std::vector<FastestSplitsSection> TitleSections(
    const SessionModel &model, const QStringList &header)
{
    std::vector<FastestSplitsSection> sections;
    sections.reserve(size_t(header.size()));
    for (const QString &title : header) {
        const int32_t s = FindSectionIndex(model, title);
        if (s < 0) {
            // An empty entry keeps the result aligned with the header, so a column index works for
            // both lists.
            sections.push_back({});
            continue;
        }
        const TSectionData &section = model.TrackData.SectionList[s];
        sections.push_back({section.Name, section.SectionType});
    }
    return sections;
}

std::vector<int> FastestSplitsColumnWidths(const FastestSplitsLayout &layout,
    const std::vector<FastestSplitsSection> &titleSections, const std::vector<int> &current,
    bool resetAll, const FastestSplitsGridOptions &options, const SampleTextWidths &samples)
{
    const QStringList &titles = layout.Header;
    const int32_t count = int32_t(current.size());
    const auto titleAt = [&titles](int32_t i) { return i < titles.size() ? titles[i] : QString(); };
    const auto sectionAt = [&titleSections](int32_t i) -> const FastestSplitsSection * {
        if (i < 0 || size_t(i) >= titleSections.size() || titleSections[size_t(i)].Name.isEmpty())
            return nullptr;
        return &titleSections[size_t(i)];
    };
    // The type is a set of letters, and one enabled match is enough. S does not count when P is
    // also there: a section of type SP is hidden with only StandardSections on and shown with
    // PitSections on.
    const auto kindShown = [&options](const QString &type) {
        return (options.StandardSections && type.contains(u'S') && !type.contains(u'P'))
            || (options.IntermediateSections && type.contains(u'I'))
            || (options.PitSections && type.contains(u'P'))
            || (options.SpeedTraps && type.contains(u'T'))
            || (options.LogicalSections && type.contains(u'L'))
            || (options.CustomSections && type.contains(u'C'));
    };
    const bool includeVisible = !options.AverageTimes;

    std::vector<int> widths = current;
    const FastestSplitsSection *currentSection = nullptr;
    int32_t blockStart = -1;
    for (int32_t i = 0; i < count; ++i) {
        const QString title = titleAt(i);
        int &w = widths[size_t(i)];
        // A hidden column has lost its width, so it restarts from the sample and can reappear once
        // its option allows it. A column with a width keeps it unless resetAll is set.
        if (w <= 0 || resetAll) {
            if (title == u"P"_s || title == u"Pos"_s)
                w = samples.Position;
            else if (title == u"Theoretical"_s)
                w = samples.Theoretical;
            else if (title == u"Driver"_s)
                w = samples.Driver;
            else if (title == u"Elapsed"_s || title == u"TOD"_s)
                w = samples.Clock;
            else if (title == u"Nr"_s || title.startsWith(u'R') || title.startsWith(u"Lap"_s))
                w = samples.Short;
            else
                w = samples.Other;
        }
        if (i >= layout.FirstSectionColumn) {
            // In the sorted layout a block opens with the car number, and the section's name
            // stands one column further on. Looking ahead makes the number column at 7 open the
            // block named in column 8.
            const int32_t probe = layout.SortByIndividualSections ? i + 1 : i;
            if (const FastestSplitsSection *named = sectionAt(probe);
                named && titleAt(probe) != u"Lap"_s) {
                currentSection = named;
                blockStart = i;
            }
            // The current section carries over to the following columns, whose titles name no
            // section, but no further than the length of one block.
            const bool inBlock = currentSection && i - blockStart < layout.ColumnsPerSection;
            const bool keep = inBlock && !options.HideSectionTimes
                && currentSection->Name != u"LAP"_s && kindShown(currentSection->Type);
            if (!keep)
                w = 0;
        }
        // From here on the rules can only hide a column, so their order among themselves does not
        // matter.
        if (title.startsWith(u"Delta"_s) && options.HideDeltas)
            w = 0;
        if (title.startsWith(u"Lap"_s) && !(options.IncludeLap && includeVisible))
            w = 0;
        if (title.startsWith(u"Elapsed"_s) && !(options.IncludeElapsedTime && includeVisible))
            w = 0;
        if (title.startsWith(u"TOD"_s) && !(options.IncludeTOD && includeVisible))
            w = 0;
        if (title.startsWith(u"Top 5"_s) || title.startsWith(u"Top 10"_s)
            || title.startsWith(u"SD"_s) || title.startsWith(u"Median"_s))
            w = 0;
        // Past blockStart, a title beginning with R is taken as the rank. The test on i keeps the
        // opening column of a block visible when the section's own name begins with R.
        if (options.HideSectionRank && currentSection && i > blockStart && title.startsWith(u'R'))
            w = 0;
        if (title.isEmpty() || title == u"IDX"_s)
            w = 0;
    }
    return widths;
}

QString FastestSplitsSortField(
    const FastestSplitsTable &table, const FastestSplitsLayout &layout, int32_t column)
{
    // In this layout each block is already ordered by its own rank, so there is no common row
    // order to choose.
    if (layout.SortByIndividualSections)
        return {};
    switch (column) {
    case 1: return u"Rank"_s;
    case 2: return u"No"_s;
    case 3: return u"Driver"_s;
    case 4:
    case 5: return u"LapTime"_s;
    default: break;
    }
    if (column < layout.FirstSectionColumn)
        return {};
    // A click anywhere in a block sorts by that section's value: with the defaults, column 10
    // leads to the title in column 7.
    const int32_t start = layout.blockStart(column);
    if (start >= layout.Header.size())
        return {};
    const QString &title = layout.Header[start];
    // The Engine column follows the last full block, so blockStart returns the column itself:
    // after two sections of six it is 19.
    if (title == u"Engine"_s)
        return title;
    for (size_t p = 0; p < table.Sections.size(); ++p) {
        // The field name is built from the table position, so the title is matched against the
        // table's sections and not the track's.
        if (table.Sections[p].Name == title)
            return SectionFieldName(SectionField::Value, int32_t(p));
    }
    return {};
}

// For field Rank, "Rank" becomes "Rank DESC" and then "Rank" again. Choosing Driver after "Rank
// DESC" makes Driver the first key and keeps "Rank DESC", direction included, as the second.
void ToggleSortField(QString &sortField, QString &previousSortField, const QString &field)
{
    QString plain = sortField;
    if (const qsizetype at = plain.indexOf(u"DESC"_s); at >= 0)
        plain.remove(at, 4);
    if (field != plain.trimmed()) {
        previousSortField = sortField;
        sortField = field;
        return;
    }
    sortField = sortField.contains(u"DESC"_s) ? field : field + u" DESC"_s;
}

QString FastestSplitsCarAt(
    const CellTable &cells, const FastestSplitsLayout &layout, int32_t dataRow, int32_t column)
{
    if (dataRow < 0 || dataRow >= cells.rowCount())
        return {};
    int32_t carColumn = 2;
    if (layout.SortByIndividualSections && column >= layout.FirstSectionColumn)
        carColumn = layout.blockStart(column);
    if (carColumn >= cells.columnCount())
        return {};
    return cells.at(dataRow, carColumn).Text.trimmed();
}

QString FastestSplitsHint(const SessionModel &model, const CellTable &cells,
    const FastestSplitsLayout &layout, const FastestSplitsGridOptions &options, int32_t row,
    int32_t column)
{
    // Row 0 is the title row, so the last valid row equals rowCount, and the data row is one less.
    if (row <= 0 || column <= 0 || row > cells.rowCount() || column >= cells.columnCount())
        return {};
    const int32_t dataRow = row - 1;
    int32_t carColumn = int32_t(layout.Header.indexOf(u"Nr"_s));
    // Stays -1 for a column before the sections, which ends in an empty hint below.
    int32_t timeColumn = -1;
    if (layout.SortByIndividualSections && column >= layout.FirstSectionColumn) {
        carColumn = layout.blockStart(column);
        timeColumn = carColumn + 1;
    } else if (column >= layout.FirstSectionColumn) {
        timeColumn = layout.blockStart(column);
    }
    // Also catches the -1 that indexOf gives when the header has no Nr title.
    if (carColumn < 0 || carColumn >= cells.columnCount())
        return {};
    const QString number = cells.at(dataRow, carColumn).Text.trimmed();
    if (number.isEmpty() || options.AverageTimes || options.UseDatabase || timeColumn < 0
        || timeColumn >= cells.columnCount() || timeColumn >= layout.Header.size())
        return {};
    const TCompetitorInfo *car = nullptr;
    for (const TCompetitorInfo &candidate : model.ViewCompetitors) {
        if (candidate.Number == number)
            car = &candidate; // the last of equal numbers, as the cell styles take it
    }
    const QString &title = layout.Header[timeColumn];
    const int32_t section = FindSectionIndex(model, title);
    if (!car || section < 0)
        return {};
    const TSectionTimes *entry = splitsSectionEntry(car->OptimalLap, section);
    if (!entry || entry->SectionTime <= 0)
        return {};
    const double timeUnit = std::max(model.LiveSessionInfo.TimeUnit, 1);
    const int32_t decimals = std::min(model.LiveSessionInfo.Decimals, options.ReportDigits);
    const auto seconds = [timeUnit](double value) { return value / 1000.0 / timeUnit; };
    // The time is the cell's own text, so the hint shows a speed where the grid does. Lap, elapsed
    // time and time of day come from the car's optimal lap entry.
    return u"Car #"_s + number + u"\r\n"_s + title + u" - "_s + cells.at(dataRow, timeColumn).Text
        + u"\r\nLap "_s + QString::number(entry->Lap) + u"\r\nElapsed Time: "_s
        + SecondsToTimeText(seconds(entry->ElapsedTime), true, decimals) + u"\r\nTOD: "_s
        + SecondsToTimeText(seconds(double(entry->TOD)), false, decimals);
}

} // namespace vantrel
