/*
 * Turns a computed FastestLapsTable into the texts, colours, widths and sort fields of the
 * best-lap grid. BestLapColumnTitles first fixes the columns and records where the three columns
 * of each section stand; the fill, the widths and the sort lookup then find their way by that
 * layout, so it must belong to the same table. BestLapCells runs a short-lived GridFill, which
 * selects the rows, writes the plain columns, then the section columns, and styles the finished
 * texts last. The track's section list may have grown since the titling, which the fill notices
 * and reports.
 */
#include "analysis/splitanalysis/bestlapsgrid.h"

#include "analysis/splitanalysis/splitrows.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Rows whose best time is not below this (in time units, whatever the unit) never show.
constexpr int64_t ShownBestTimeLimit = 36000000;
// A section value from this on is no time of the car's.
constexpr int64_t SectionTimeLimit = 999999;

// Columns are recognised by comparing their titles with these texts, so titling, filling, widths
// and sorting must share the same constants.
const QString Delta = u"Delta"_s;
const QString DeltaPercent = u"Delta %"_s;
const QString PlusMinusFLT = u"\u00b1 FLT"_s;
const QString PlusMinusPT = u"\u00b1 PT"_s;

// The letters may stand anywhere in the type, and a P overrules the others: "S" passes, "SP" does
// not.
bool sectionKind(const QString &type)
{
    return (type.contains(u'S') || type.contains(u'C') || type.contains(u'I')
               || type.contains(u'T'))
        && !type.contains(u'P');
}

QString bestLapsFixed(double value, int32_t precision, int32_t decimals)
{
    // Adding 0 turns a negated zero into a plain zero.
    return FixedSecondsText(value + 0.0, precision, std::max(decimals, 0));
}

// An index outside the list, such as the -1 of an unknown car, gives null, so callers must test
// the result. The pointer refers into the model and holds only while its car list stays unchanged.
const TCompetitorInfo *bestLapsViewCar(const SessionModel &model, int32_t index)
{
    return index >= 0 && index < model.ViewCompetitors.length() ? &model.ViewCompetitors[index]
                                                                : nullptr;
}

// A section the lap does not have reads as 0, which the callers treat as no time.
int64_t bestLapsSectionTime(const TLapTimes &lap, int32_t section)
{
    return section >= 0 && section < lap.SectionTimes.length()
        ? lap.SectionTimes[section].SectionTime
        : 0;
}

// Keeps references to its arguments, so it must not outlive them. fill sets m_firstTime before it
// composes a text, because the percentage deltas divide by it.
class GridFill
{
public:
    GridFill(const SessionModel &model, const FastestLapsTable &table, const BestLapLayout &layout,
        const TLapTimes &reference, const BestLapGridOptions &options)
        : m_model(model)
        , m_table(table)
        , m_layout(layout)
        , m_reference(reference)
        , m_options(options)
    {
        const TSessionInfo &info = model.LiveSessionInfo;
        // The unit is a divisor in seconds(), so a session without one counts as 1.
        m_timeUnit = std::max(info.TimeUnit, 1);
        m_decimals = std::max(info.Decimals, 0);
        // Report texts get at most as many decimals as the session's own times: with 3 in the
        // session and 4 asked for, 3 are shown.
        m_reportDecimals = std::min(m_decimals, options.ReportDigits);
        m_metric = info.Metric ? KmPerMile : 1.0;
        m_trackLength = info.TrackLength;
        // If two cars share a number, the later one replaces the earlier in the lookup.
        for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
            m_cars.insert(model.ViewCompetitors[i].Number, int32_t(i));
    }

    BestLapGrid fill(const std::vector<int32_t> &order);

private:
    // Times count in fractions of a millisecond given by the unit: with unit 10, 654321 is 65.4321
    // seconds.
    double seconds(double value) const { return value / 1000.0 / m_timeUnit; }
    QString clock(double value, int32_t decimals) const
    {
        return SecondsToTimeText(seconds(value), true, decimals);
    }
    QString lapTimeText(int64_t value) const;
    QString deltaText(const BestLapRow &row) const;
    QString fieldText(const QString &title, const BestLapRow &row) const;
    // False when a track section has no field or columns.
    bool sections(CellTable &cells, int32_t r, const BestLapRow &row) const;
    void style(CellTable &cells) const;

    const SessionModel &m_model;
    const FastestLapsTable &m_table;
    const BestLapLayout &m_layout;
    const TLapTimes &m_reference;
    const BestLapGridOptions &m_options;
    double m_timeUnit = 1;
    int32_t m_decimals = 3;
    int32_t m_reportDecimals = 3;
    double m_metric = 1.0;
    double m_trackLength = 0;
    int64_t m_firstTime = 0;
    QHash<QString, int32_t> m_cars;
};

// Gives no text for a time of zero or less, or of about an hour and more. With ShowSpeed the lap
// becomes an average speed, but without a track length there is nothing to compute it from and the
// time is shown instead. For example, length 2.5, unit 10, no metric factor and a lap of 450000
// (45 s) give 2.5 * 3600000 * 10 / 450000 = 200.
QString GridFill::lapTimeText(int64_t value) const
{
    if (value <= 0 || double(value) >= m_timeUnit * 3599999.0)
        return {};
    if (m_options.ShowSpeed && m_trackLength > 0)
        return bestLapsFixed(
            m_trackLength * m_metric * MsPerHour * m_timeUnit / double(value), 7, 3);
    if (m_options.ShowMinutes)
        return clock(double(value), m_decimals);
    return bestLapsFixed(seconds(double(value)), 7, m_decimals);
}

QString GridFill::deltaText(const BestLapRow &row) const
{
    // A missing delta counts as 0 and so leaves the cell empty, as does the zero delta of a row
    // that trails nobody.
    const int64_t delta = row.Delta.value_or(0);
    if (delta <= 0)
        return {};
    if (m_options.DeltaPercentage) {
        if (m_firstTime == 0)
            return {};
        // The base is the best time of the first row shown, which depends on the order passed in.
        // The sign is turned: 4500 behind a first time of 450000 reads -1.
        return bestLapsFixed(-double(delta) / double(m_firstTime) * 100.0, 7, m_reportDecimals);
    }
    if (m_options.ShowSpeed) {
        const int64_t best = row.BestTime.value_or(0);
        // The difference of two speeds, negative when the row is slower than the reference lap: at
        // length 2.5 and unit 10, 460000 against 450000 gives 195.652 - 200 = -4.348. Without a
        // reference lap the delta falls through to a time.
        if (best > 0 && m_reference.LapTime > 0)
            return bestLapsFixed((1.0 / double(best) - 1.0 / double(m_reference.LapTime))
                    * m_trackLength * m_metric * MsPerHour * m_timeUnit,
                7, m_reportDecimals);
    }
    if (m_options.ShowMinutes)
        return clock(double(delta), m_decimals);
    return bestLapsFixed(seconds(double(delta)), 7, m_decimals);
}

// Translates the column title into the table's field name, then picks the format by field and
// value type. The order of the tests matters: counts and strings must leave before the final line,
// which takes what remains for a time in session units.
QString GridFill::fieldText(const QString &title, const BestLapRow &row) const
{
    QString field = title;
    if (title == u"P"_s)
        field = u"Rank"_s;
    else if (title == u"BestSpeed"_s)
        field = u"BestTime"_s;
    else if (title.isEmpty())
        field = u"IDX"_s;
    if (title == Delta || title == DeltaPercent)
        return deltaText(row);
    // An unknown field and a field without a value both show as an empty cell.
    const std::optional<QVariant> value = BestLapField(m_table, row, field);
    if (!value || value->isNull())
        return {};
    const QVariant &v = *value;
    if (field == u"Rank"_s || field == u"PTS"_s || field == u"FL"_s || field == u"Laps"_s
        || field == u"P2P"_s || field == u"IDX"_s)
        return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (field == u"BestTime"_s || field == u"LapTime"_s || field == u"PTime"_s
        || field == u"Average"_s || field == PlusMinusFLT || field == PlusMinusPT)
        return lapTimeText(v.toLongLong());
    // These stay clock times whatever ShowSpeed and ShowMinutes say; zero or less leaves the cell
    // empty.
    if (field == u"ElapsedTime"_s || field == u"Tow"_s || field == u"TOD"_s) {
        const qlonglong t = v.toLongLong();
        return t > 0 ? clock(double(t), m_decimals) : QString();
    }
    if (field == u"Track"_s || field == u"Ambient"_s || field == u"Humidity"_s
        || field == u"WindSpeed"_s)
        return bestLapsFixed(v.toDouble(), 3, 0);
    if (field == u"Pressure"_s)
        return bestLapsFixed(v.toDouble(), 6, 2);
    if (v.typeId() == QMetaType::Double)
        return bestLapsFixed(v.toDouble(), 6, m_reportDecimals);
    if (field.startsWith(u'R'))
        return QString::number(v.toLongLong());
    return bestLapsFixed(seconds(double(v.toLongLong())), 12, m_reportDecimals);
}

// Walks the track's present section list instead of the layout's triples, because only that way a
// section added after the titling comes to light. The skip test must match the one in
// BestLapColumnTitles, apart from the length, which is checked below.
bool GridFill::sections(CellTable &cells, int32_t r, const BestLapRow &row) const
{
    const DynArray<TSectionData> &list = m_model.TrackData.SectionList;
    for (int64_t k = 0; k < list.length(); ++k) {
        const TSectionData &section = list[k];
        if (!sectionKind(section.SectionType) || section.Name == u"STOPTIME"_s
            || FindSectionIndex(m_model, section.Name) < 0)
            continue;
        const int32_t s = BestLapTableSection(m_table, int32_t(k), section.Name);
        const BestLapTriple *triple = nullptr;
        for (const BestLapTriple &t : m_layout.Triples) {
            // A section the table does not know (s below 0) never gets a triple, even if a triple
            // also carries -1.
            if (s >= 0 && t.TableSection == s)
                triple = &t;
        }
        if (!triple) {
            // Sections without a length are never given columns, so their lack of a triple is
            // normal. One with a length should have columns, and its absence means the layout is
            // out of date.
            if (section.Length > 0)
                return false;
            continue;
        }
        const int32_t c = triple->Column;
        if (c + 2 >= cells.columnCount())
            continue;
        // A row may hold fewer sections than the table; the empty default then leaves its three
        // cells blank.
        const BestLapSectionValues &v
            = size_t(s) < row.Sections.size() ? row.Sections[size_t(s)] : BestLapSectionValues {};
        const int64_t value = v.Value.value_or(0);
        // Without a usable time the delta and the rank are left out as well.
        if (value <= 0 || value >= SectionTimeLimit)
            continue;
        // Sections with a T in their type show a speed even when ShowSpeed is off; a section
        // without length cannot, as the speed would be 0.
        const bool speed
            = (m_options.ShowSpeed || section.SectionType.contains(u'T')) && section.Length > 0;
        const double length = section.Length * m_metric;
        if (speed)
            cells.at(r, c).Text = bestLapsFixed(
                length * MsPerHour * m_timeUnit / double(value), 7, m_reportDecimals);
        else if (m_options.ShowMinutes)
            cells.at(r, c).Text = clock(double(value), m_reportDecimals);
        else
            cells.at(r, c).Text = bestLapsFixed(seconds(double(value)), 7, m_reportDecimals);

        QString &delta = cells.at(r, c + 1).Text;
        if (m_options.DeltaPercentage) {
            // The reference lap is indexed by the track's section position k, not by the table's
            // index s. Requiring at least 1 guards the division; if it fails, the delta stays
            // empty and does not fall back to a time.
            const int64_t reference = bestLapsSectionTime(m_reference, int32_t(k));
            if (reference >= 1 && v.Delta)
                delta = bestLapsFixed(
                    -double(*v.Delta) / double(reference) * 100.0, 7, m_reportDecimals);
        } else if (speed && v.Delta) {
            // In a speed column the delta is read as thousandths of a speed, so the time unit
            // plays no part: 1500 shows as 1.5.
            delta = bestLapsFixed(double(*v.Delta) / 1000.0, 7, m_reportDecimals);
        } else if (v.Delta) {
            delta = bestLapsFixed(seconds(double(*v.Delta)), 7, m_reportDecimals);
        }
        if (v.Rank)
            cells.at(r, c + 2).Text = QString::number(*v.Rank);
    }
    return true;
}

// Selects the rows, fixes the first time, writes the texts and styles them. Styling must come
// last, since it reads the car number and the section ranks back from the cells.
BestLapGrid GridFill::fill(const std::vector<int32_t> &order)
{
    std::vector<const BestLapRow *> rows;
    for (const int32_t index : order) {
        if (index < 0 || size_t(index) >= m_table.Rows.size())
            continue;
        const BestLapRow &row = m_table.Rows[size_t(index)];
        const int64_t best = row.BestTime.value_or(0);
        if (best > 0 && best < ShownBestTimeLimit)
            rows.push_back(&row);
    }
    m_firstTime = rows.empty() ? 0 : rows.front()->BestTime.value_or(0);

    const QStringList &header = m_layout.Header;
    BestLapGrid grid;
    grid.Cells = CellTable(std::max<int32_t>(int32_t(rows.size()), 1), int32_t(header.size()));
    for (int32_t c = 0; c < header.size(); ++c)
        grid.Cells.title(c).Text = header[c];

    const bool sectionPass = m_layout.SectionLayout && m_model.TrackData.SectionList.length() > 1;
    for (int32_t r = 0; r < int32_t(rows.size()); ++r) {
        const BestLapRow &row = *rows[size_t(r)];
        for (int32_t c = 0; c < header.size(); ++c) {
            // Section columns are left to sections(), which needs the layout's triple and not the
            // title to find their values.
            if (!m_layout.tripleAt(c))
                grid.Cells.at(r, c).Text = fieldText(header[c], row);
        }
        if (sectionPass && !sections(grid.Cells, r, row)) {
            // The rows not reached keep empty texts but are still styled, so the grid returned is
            // complete in shape.
            grid.SectionMissing = true;
            break;
        }
    }
    style(grid.Cells);
    return grid;
}

// Builds a row style first, in rising priority: banding, team or highlighted car, then the car's
// own colours. Each cell starts from a copy, which a section best and then the heat map may
// recolour.
void GridFill::style(CellTable &cells) const
{
    const GridStyleOptions &g = m_options.Grid;
    for (int32_t c = 0; c < cells.columnCount(); ++c) {
        GridCell &title = cells.title(c);
        title.Style = GridTitleStyle(g, m_model, title.Text);
    }
    // At least 1, as the row number is divided by it. With 2, rows 0 and 1 are plain, 2 and 3
    // shaded, 4 and 5 plain again.
    const int32_t band = std::max(g.RowsToShade, 1);
    const QStringList &header = m_layout.Header;

    // The heat map's reference: the overall leader's best lap, or a class leader's.
    const TArrayOfScoreboard &view = m_model.ViewScoreboard;
    // The leader is taken from entry 1 of the scoreboard, hence the test for more than one entry.
    const TCompetitorInfo *leader
        = view.length() > 1 ? bestLapsViewCar(m_model, view[1].CompetitorIndex) : nullptr;
    const double oneHour = m_timeUnit * MsPerHour;

    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        // The car is identified by the text of the "No" column. An empty or unknown number finds
        // no car, and the steps below that need one are skipped or use 0.
        const QString number = cells.columnCount() > 2 ? cells.at(r, 2).Text.trimmed() : QString();
        const TCompetitorInfo *car = bestLapsViewCar(m_model, m_cars.value(number, -1));
        CellStyle base;
        base.Font = g.GridFontColor;
        base.Background = (r / band) % 2 == 1 ? g.ShadeColor : g.GridColor;
        switch (TeamListPosition(g.TeamCarNumbers, number)) {
        case 1:
            base.Background = g.TeamCarColor;
            // Clamped so that the value fits the int8_t it is stored in.
            base.SizeStep = static_cast<int8_t>(std::clamp(g.GrowFont, -100, 100));
            base.Bold = g.BoldFont;
            break;
        case 2:
            base.Background = g.HighlightColor;
            break;
        default:
            break;
        }
        // A car with the default colour and pen 0 counts as having no colours of its own and keeps
        // the row's background. Size and bold of a team car remain either way.
        if (m_options.CarColorRows && car
            && !(car->CarColor == g.DefaultCarColor && car->PenColor == 0)) {
            base.Background = car->CarColor;
            base.Font = car->PenColor;
        }
        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            GridCell &cell = cells.at(r, c);
            CellStyle s = base;
            s.DrawnText = cell.Text;
            const BestLapTriple *triple = m_layout.SectionLayout ? m_layout.tripleAt(c) : nullptr;
            // The test looks at the triple's rank cell from whichever of its columns is being
            // styled, so a rank of 1 colours time, delta and rank together.
            if (triple && triple->Column + 2 < cells.columnCount()
                && header.value(triple->Column + 2).startsWith(u'R')
                && cells.at(r, triple->Column + 2).Text == u"1"_s)
                s.Background = m_options.SessionBestColor;
            // Applies to the time column alone and runs after the section-best test, so its colour
            // wins there.
            if (m_options.HeatMap && triple && c == triple->Column && leader && !cell.Text.isEmpty()
                && !m_options.HeatMapBands.isEmpty()) {
                const int32_t k = FindSectionIndex(m_model, header.value(c));
                const int64_t leaderTime = bestLapsSectionTime(leader->BestLap, k);
                // The leader's time is the divisor of the percentage, so it must be above zero; an
                // hour or more is not taken as a time.
                if (k >= 0 && k < leader->BestLap.SectionTimes.length() && leaderTime > 0
                    && double(leaderTime) < oneHour) {
                    double reference = seconds(double(leaderTime));
                    if (m_options.ExcludeOtherClasses && car && car->ClassIndex >= 0
                        && car->ClassIndex < m_model.ClassList.length()) {
                        const TCompetitorInfo *classLeader = bestLapsViewCar(
                            m_model, m_model.ClassList[car->ClassIndex].LeaderIndex);
                        // The class leader replaces the overall leader only with a time for this
                        // section; otherwise the overall leader's stays the reference.
                        if (classLeader && bestLapsSectionTime(classLeader->BestLap, k) >= 1)
                            reference
                                = seconds(double(bestLapsSectionTime(classLeader->BestLap, k)));
                    }
                    const double own
                        = car ? seconds(double(bestLapsSectionTime(car->BestLap, k))) : 0.0;
                    // Rounding to ten decimals strips floating-point noise, which could otherwise
                    // push a gap on a band's edge into the next band. The percentage is negative
                    // for a slower car: 30.3 against 30.0 gives -1.
                    const double gap = std::nearbyint((reference - own) * 1e10) / 1e10;
                    const double percent = gap / reference * 100.0;
                    s.Background
                        = m_options.HeatMapBands[HeatMapBand(m_options.HeatMapBands, percent)]
                              .Color;
                }
            }
            // Must follow the last change of the background, since the font is chosen to contrast
            // with it.
            s.Font = ContrastingTextColor(s.Background, s.Font);
            const QString &title = header.value(c);
            // Triples start at column 6 and are three wide, so c % 3 == 0 is a section's time,
            // aligned right, while its delta and rank are centred. The columns after the sections
            // follow the same count, except the three clock and gap titles.
            if (c == 1)
                s.Align = CellAlign::Centre;
            else if (c == 3)
                s.Align = CellAlign::Left;
            else if (!m_layout.SectionLayout)
                s.Align = CellAlign::Right;
            else if (c % 3 != 0 && title != u"ElapsedTime"_s && title != u"TOD"_s
                && title != u"Tow"_s)
                s.Align = CellAlign::Centre;
            else
                s.Align = CellAlign::Right;
            s.RightEdge = true;
            cell.Style = std::move(s);
        }
    }
}

} // namespace

// A triple at column 6 covers 6, 7 and 8; column 9 belongs to the next one.
const BestLapTriple *BestLapLayout::tripleAt(int32_t column) const
{
    for (const BestLapTriple &t : Triples) {
        if (column >= t.Column && column < t.Column + 3)
            return &t;
    }
    return nullptr;
}

BestLapLayout BestLapColumnTitles(
    const SessionModel &model, const FastestLapsTable &table, bool showSpeed, bool deltaPercentage)
{
    BestLapLayout layout;
    const QString delta = deltaPercentage ? DeltaPercent : Delta;
    QStringList &h = layout.Header;
    h << QString() << u"P"_s << u"No"_s << u"Driver"_s
      << (showSpeed ? u"BestSpeed"_s : u"BestTime"_s) << delta;
    if (model.TrackData.SSections < 2) {
        h << u"FL"_s << u"Laps"_s << u"LapTime"_s << PlusMinusFLT << u"PTS"_s << u"PTime"_s
          << PlusMinusPT << u"ElapsedTime"_s << u"TOD"_s << u"Average"_s;
        return layout;
    }
    layout.SectionLayout = true;
    const DynArray<TSectionData> &list = model.TrackData.SectionList;
    for (int64_t k = 0; k < list.length(); ++k) {
        const TSectionData &section = list[k];
        // A section with a length that is dropped here but accepted in sections() would make a
        // fill with rows report it as missing, so the two tests have to change together.
        if (!sectionKind(section.SectionType) || section.Length <= 0
            || section.Name == u"STOPTIME"_s || FindSectionIndex(model, section.Name) < 0)
            continue;
        // The column is the header's size before the three titles are appended, so this must come
        // first.
        layout.Triples.push_back(
            {int32_t(h.size()), BestLapTableSection(table, int32_t(k), section.Name), int32_t(k),
                section.Name, section.SectionType});
        // A section named "S12" gets the rank title "R12".
        h << section.Name << delta << u"R"_s + section.Name.mid(1, 2);
    }
    h << u"Engine"_s << u"Tire"_s << u"P2P"_s << u"Track"_s << u"Ambient"_s << u"Humidity"_s
      << u"Pressure"_s << u"WindSpeed"_s << u"WindDirection"_s << u"FL"_s << u"Tow"_s
      << u"ElapsedTime"_s << u"TOD"_s;
    return layout;
}

// Exchanges texts in place, so the column positions stored in the triples stay valid.
bool RetitleBestLapDeltas(BestLapLayout &layout, bool deltaPercentage)
{
    QStringList &titles = layout.Header;
    const bool retitle
        = deltaPercentage ? !titles.contains(DeltaPercent) : titles.indexOf(DeltaPercent, 1) > 0;
    if (!retitle)
        return false;
    const QString &from = deltaPercentage ? Delta : DeltaPercent;
    const QString &to = deltaPercentage ? DeltaPercent : Delta;
    for (QString &title : titles) {
        if (title == from)
            title = to;
    }
    return true;
}

BestLapGrid BestLapCells(const SessionModel &model, const FastestLapsTable &table,
    const std::vector<int32_t> &order, const BestLapLayout &layout, const TLapTimes &reference,
    const BestLapGridOptions &options)
{
    return GridFill(model, table, layout, reference, options).fill(order);
}

std::vector<int> BestLapColumnWidths(
    const BestLapLayout &layout, const BestLapGridOptions &options, const BestLapSampleWidths &w)
{
    // One enabled kind is enough to show a section whose type has several letters; a P blocks S
    // and T but not C and I.
    const auto kindShown = [&options](const QString &type) {
        return (options.StandardSections && type.contains(u'S') && !type.contains(u'P'))
            || (options.CustomSections && type.contains(u'C'))
            || (options.TrapSpeedSections && type.contains(u'T') && !type.contains(u'P'))
            || (options.IntermediateSections && type.contains(u'I'));
    };
    const QStringList &titles = layout.Header;
    std::vector<int> widths(size_t(titles.size()), 0);
    for (int32_t c = 0; c < titles.size(); ++c) {
        const QString &t = titles[c];
        int &width = widths[size_t(c)];
        // Fixed titles are matched before the layout is asked, so the later branches deal with
        // times, deltas and sections.
        if (t.isEmpty() || t == u"IDX"_s)
            width = 0;
        else if (t == u"P"_s || t == u"No"_s)
            width = w.Short;
        else if (t == u"Tow"_s)
            width = w.Tow;
        else if (t == u"Driver"_s)
            width = w.Driver;
        else if (t == u"Engine"_s)
            width = options.Engine ? w.Engine : 0;
        else if (t == u"Track"_s || t == u"Ambient"_s || t == u"Humidity"_s || t == u"Pressure"_s
            || t == u"WindSpeed"_s || t == u"WindDirection"_s)
            width = w.Weather;
        else if (t == u"FL"_s || t == u"P2P"_s || t == u"Tire"_s)
            width = w.Four;
        else if (t == u"ElapsedTime"_s || t == u"TOD"_s)
            width = w.Clock;
        else if (!layout.SectionLayout) {
            // When the grid is shown by drivers, the columns in this list are hidden and the
            // remaining ones, such as best time and delta, keep the time width.
            const bool carColumn = t == u"Laps"_s || t == u"LapTime"_s || t == u"PTime"_s
                || t == PlusMinusFLT || t == PlusMinusPT || t == u"PTS"_s || t == u"Average"_s;
            if (options.ShowByDrivers)
                width = carColumn ? 0 : w.Time;
            else
                width = t == u"Laps"_s ? w.Short : (t == u"PTS"_s ? w.Points : w.Time);
        } else if (const BestLapTriple *triple = layout.tripleAt(c)) {
            // The time column is told by its place, as its title is the section's name and could
            // itself begin with an R.
            const int32_t inTriple = c - triple->Column;
            if (!kindShown(triple->Type))
                width = 0;
            else if (inTriple == 0)
                width = options.HideSectionTimes ? 0 : w.Time;
            else if (t.startsWith(Delta))
                width = options.HideDeltas ? 0 : w.Delta;
            else if (t.startsWith(u'R'))
                width = options.HideSectionRank ? 0 : w.Short;
            else
                width = w.Time;
        } else {
            width = w.Time;
        }
        // Repeated outside the chain for the delta in column 5, which belongs to no triple. The
        // prefix matches both "Delta" and "Delta %".
        if (options.HideDeltas && t.startsWith(Delta))
            width = 0;
    }
    return widths;
}

QString BestLapSortField(const FastestLapsTable &table, const BestLapLayout &layout, int32_t column)
{
    if (column <= 0 || column >= layout.Header.size())
        return {};
    if (layout.SectionLayout) {
        // In the section layout the delta of column 5 sorts by best time, as column 4 does.
        switch (column) {
        case 1:
            return u"Rank"_s;
        case 2:
            return u"No"_s;
        case 3:
            return u"Driver"_s;
        case 4:
        case 5:
            return u"BestTime"_s;
        default:
            break;
        }
        // Time, delta and rank of a section all sort by its time. The index is checked against the
        // table, since a triple may carry -1 for a section the table does not hold.
        if (const BestLapTriple *triple = layout.tripleAt(column)) {
            if (triple->TableSection < 0 || size_t(triple->TableSection) >= table.Sections.size())
                return {};
            return SectionFieldName(
                SectionField::Value, table.Sections[size_t(triple->TableSection)].Position);
        }
    }
    // The columns after the sections sort by their own titles; titles that read another field
    // sort by that field.
    QString field = layout.Header[column];
    if (field == u"P"_s)
        field = u"Rank"_s;
    else if (field == u"BestSpeed"_s || (column == 4 && !layout.SectionLayout))
        field = u"BestTime"_s;
    else if (field == DeltaPercent)
        field = Delta;
    // The empty row serves to ask whether the table knows the field at all: an unknown name gives
    // no value, and the column then sorts nothing.
    return BestLapField(table, BestLapRow {}, field) ? field : QString();
}

} // namespace vantrel
