/*
 * Builds the table of lap or section times, with a column per shown car in standing order and, on
 * request, rows of averages and rankings above the laps. UpdateLapTimes gives the work to a
 * Builder, whose run() fixes the row layout, the reference time and the number of laps to average
 * before it places the first car, because placeCar depends on them. Placing a car also collects
 * its sums in an AverageTimesRow, and the ranking rows are written from those once the last car is
 * in. LapTimesHint later reads the same row layout back to name the car and lap under a cell.
 */
#include "analysis/laptimes/laptimesanalysis.h"

#include "common/timetext.h"
#include "common/units.h"
#include "feed/feedlimits.h"
#include "model/sessionmodel.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A lap or section time the feed sends for "no time"; it never shows, whatever the TimeUnit.
constexpr int64_t NoTime = 3599999;
// Start value for the search for a car's smallest time in averages(); it lies above the lap times
// that search accepts.
constexpr int64_t NoBestTime = 2147483647;

// How a value text is shortened under 1/100th.
enum class TextKind : uint8_t {
    LapCell, // keep Decimals - 2 fewer characters
    Average, // drop the last character
    TopAverage, // formatted anew with 2 decimals
    Report, // formatted anew with ReportDigits decimals
    Plain, // unchanged
};

// std::nearbyint follows the current rounding mode, which by default sends halves to the even
// number: 2.5 gives 2 and 3.5 gives 4.
int64_t roundHalfEven(double v)
{
    return int64_t(std::nearbyint(v));
}

// Serves for one run: run() moves the finished grid out, so a second pass needs a new object. The
// model, the state and the session info are held by reference and must outlive it, while the
// checks are a copy.
class Builder
{
public:
    Builder(const SessionModel &model, const LapTimesChecks &checks, const LapTimesState &state)
        : m_model(model)
        , m_checks(checks)
        , m_state(state)
        , m_info(model.ViewSessionInfo)
    {
        // Both units end up as divisors or factors, so they are held at 1 or more. The view's unit
        // scales the displayed times; the live session's unit only scales the limit above which a
        // time counts as missing.
        m_timeUnit = std::max(m_info.TimeUnit, 1);
        m_liveTimeUnit = std::max(model.LiveSessionInfo.TimeUnit, 1);
        m_decimals = std::max(m_info.Decimals, 0);
        m_grid.MaxLapTime = model.MaxLapTime;
    }

    LapTimesGrid run();

private:
    struct Column
    {
        int32_t index = 0; // competitor index
        int32_t highestRow = 0;
    };

    // With a live time unit of 10, values from 35999990 up count as missing as well as 3599999
    // itself. The callers use this test to leave a cell blank or a lap out of an average.
    bool missing(int64_t t) const { return t < 1 || t == NoTime || t >= NoTime * m_liveTimeUnit; }
    // A selection outside the section list counts as no selection, so the grid falls back to whole
    // laps even with SectionAnalysis on. The other methods index SectionList with SelectedSection
    // only after this has returned true.
    bool sectionMode() const
    {
        return m_checks.SectionAnalysis && m_state.SelectedSection >= 0
            && m_state.SelectedSection < m_model.TrackData.SectionList.length();
    }
    // A section without a positive length yields the track length. rankings() checks for that case
    // itself, since a speed worked out from the whole track would mean nothing for a section.
    double sectionLength() const
    {
        if (sectionMode()) {
            const double length = m_model.TrackData.SectionList[m_state.SelectedSection].Length;
            if (length > 0)
                return length;
        }
        return m_info.TrackLength;
    }

    QString timeText(int64_t t, TextKind kind) const;
    QString speedText(int64_t t) const;
    QString valueText(int64_t t, TextKind kind) const
    {
        return m_checks.ShowSpeed ? speedText(t) : timeText(t, kind);
    }
    double speed(int64_t t) const;

    void setCell(int32_t row, int32_t column, const QString &text);
    void growRows(int32_t rows);
    void layoutHeader();
    void placeCar(int32_t column, const TCompetitorInfo &car, AverageTimesRow &row);
    QString letters(const TCompetitorInfo &car, const TLapTimes &lap, const TLapTimes *previous,
        int64_t lapNumber) const;
    void averages(const TCompetitorInfo &car, const std::vector<TLapTimes> &sorted, int32_t column,
        AverageTimesRow &row);
    int32_t lapsToAverage();
    void rankings();
    bool averageRanking();
    void rowTitles();

    const SessionModel &m_model;
    LapTimesChecks m_checks;
    const LapTimesState &m_state;
    const TSessionInfo &m_info;
    int32_t m_timeUnit = 1;
    int32_t m_liveTimeUnit = 1;
    int32_t m_decimals = 0;
    int64_t m_reference = 0;
    int32_t m_highestRow = 0;
    int32_t m_n = 0;
    LapTimesGrid m_grid;
    std::vector<Column> m_columns;
};

// Under Hundredths two kinds are formatted with fewer decimals and so are rounded, while the
// others lose characters from the finished text and so are truncated. A lap cell of 45.129 with 3
// decimals becomes 45.12, not 45.13. An Average loses exactly one character whatever the number of
// decimals, so 4 decimals leave 3.
QString Builder::timeText(int64_t t, TextKind kind) const
{
    const double seconds = double(t) / 1000.0 / double(m_timeUnit);
    int32_t decimals = m_decimals;
    if (m_checks.Hundredths && kind == TextKind::TopAverage)
        decimals = 2;
    else if (m_checks.Hundredths && kind == TextKind::Report)
        decimals = std::max(m_state.ReportDigits, 0);
    const int32_t precision = kind == TextKind::LapCell ? 8 : 7;
    QString text = m_model.ShowMinutes ? SecondsToTimeText(seconds, true, decimals)
                                       : FixedSecondsText(seconds, precision, decimals);
    if (!m_checks.Hundredths)
        return text;
    if (kind == TextKind::LapCell && m_decimals > 2)
        text.chop(std::min<qsizetype>(m_decimals - 2, text.size()));
    else if (kind == TextKind::Average)
        text.chop(1);
    return text;
}

// Times count thousandths of a second multiplied by the time unit. With unit 1, a time of 45000 is
// 0.0125 hours, and over 2.5 miles that gives 200. The length is taken as miles and converted only
// for metric sessions. A time of 0 or less gives 0 instead of a division by zero.
double Builder::speed(int64_t t) const
{
    if (t <= 0)
        return 0;
    const double hours = double(t) / (3600000.0 * double(m_timeUnit));
    const double miles = sectionLength() * (m_info.Metric ? KmPerMile : 1.0);
    return miles / hours;
}

QString Builder::speedText(int64_t t) const
{
    return FixedSecondsText(speed(t), 15, 3);
}

// Rows are only ever added. The cells are stored row by row, so appending leaves the existing ones
// at their index, and CellLaps must grow along with Cells because both use the same index.
void Builder::growRows(int32_t rows)
{
    if (rows <= m_grid.RowCount)
        return;
    m_grid.Cells.resize(size_t(rows) * size_t(m_grid.ColumnCount));
    m_grid.CellLaps.resize(m_grid.Cells.size());
    m_grid.RowCount = rows;
}

// Any cell can be written without sizing the grid first: a missing column is added, then missing
// rows. Both steps can move the storage, so a reference to a cell does not survive a call. New
// cells start with an empty text and lap 0.
void Builder::setCell(int32_t row, int32_t column, const QString &text)
{
    if (column >= m_grid.ColumnCount) {
        // Widening a row-major table moves every row: rebuild it once per new column.
        const int32_t columns = column + 1;
        std::vector<QString> cells(size_t(m_grid.RowCount) * size_t(columns));
        std::vector<int32_t> laps(cells.size());
        for (int32_t r = 0; r < m_grid.RowCount; ++r) {
            for (int32_t c = 0; c < m_grid.ColumnCount; ++c) {
                cells[size_t(r) * size_t(columns) + size_t(c)] = m_grid.cell(r, c);
                laps[size_t(r) * size_t(columns) + size_t(c)] = m_grid.lapAt(r, c);
            }
        }
        m_grid.Cells = std::move(cells);
        m_grid.CellLaps = std::move(laps);
        m_grid.ColumnCount = columns;
    }
    growRows(row + 1);
    m_grid.cell(row, column) = text;
}

// Sets the row numbers that the other methods build on, so it has to run before a car is placed.
// With averages the car numbers stand in row 5 and the laps start in row 8, or in rows 7 and 10
// with the two tow rows; without averages they are rows 1 and 2. Columns in the rows above the
// header row are ranks, so a number there need not belong to the car whose laps are below it.
void Builder::layoutHeader()
{
    const TTrackData &track = m_model.TrackData;
    m_grid.TowRows
        = m_checks.ShowAverages && track.Sections > 5 && (track.IsOval || m_checks.HighlightTow);
    setCell(0, 0, u"RANK"_s);
    if (m_checks.ShowAverages) {
        setCell(1, 0, u"Car #"_s);
        setCell(2, 0, u"AVERAGE"_s);
        setCell(3, 0, u"CAR #"_s);
        setCell(4, 0, u"FASTTIME"_s);
        m_grid.HeaderRow = 5;
        if (m_grid.TowRows) {
            setCell(5, 0, u"NON-TOW"_s);
            setCell(6, 0, u"TOW DELTA"_s);
            m_grid.HeaderRow = 7;
        }
        setCell(m_grid.HeaderRow + 1, 0, u"G Avg"_s);
        setCell(m_grid.HeaderRow + 2, 0, u"Y Avg"_s);
        m_grid.FirstLapRow = m_grid.HeaderRow + 3;
    } else {
        m_grid.HeaderRow = 1;
        m_grid.FirstLapRow = 2;
    }
    setCell(m_grid.HeaderRow, 0, m_checks.VsLaps ? u"Lap/Car"_s : u"Time/Car"_s);
    growRows(m_grid.FirstLapRow + 1);
}

// The lap-state letters of lap (number lapNumber), previous the lap before it (none for lap 0).
QString Builder::letters(const TCompetitorInfo &car, const TLapTimes &lap,
    const TLapTimes *previous, int64_t lapNumber) const
{
    QString text;
    if (lap.LapStatus == u"P"_s)
        text += u'P';
    if (lap.TrackStatus == u"R"_s)
        text += u'R';
    if (lap.TrackStatus == u"Y"_s)
        text += u'Y';
    // Here "A" has two meanings. On ovals or with HighlightTow it marks the laps of the car's
    // qualifying run, so a start at lap 5 with 4 run laps marks laps 5 to 8. Otherwise it comes
    // from the tyre type, and only then can "W" and "O" appear.
    if (m_model.TrackData.IsOval || m_checks.HighlightTow) {
        const int64_t start = car.QStartLap;
        if (start > 0 && start <= lapNumber && lapNumber < start + m_info.QRunLaps)
            text += u'A';
    } else {
        if (lap.TireType.contains(u'A'))
            text += u'A';
        if (lap.TireType.contains(u'W'))
            text += u'W';
        // PushToPass going down from the previous lap to this one means some was used. The
        // widening to int64_t keeps the subtraction from overflowing.
        if (m_checks.HighlightP2PLaps && previous
            && int64_t(previous->PushToPass) - lap.PushToPass > 0)
            text += u'O';
    }
    if (m_checks.HighlightTow && lap.MinimumGap > 0) {
        const int32_t threshold = m_model.TowThreshold;
        // A gap on the straights of 0 means there is no such value, and the lap's overall minimum
        // gap is tested instead. If there is one, it alone decides, even when the overall gap is
        // below the threshold.
        const bool noStraights = lap.MinGapOnStraights == 0 && lap.MinimumGap < threshold;
        const bool onStraights = lap.MinGapOnStraights >= 1 && lap.MinGapOnStraights < threshold;
        if (noStraights || onStraights)
            text += u'T';
    }
    return text;
}

void Builder::placeCar(int32_t column, const TCompetitorInfo &car, AverageTimesRow &row)
{
    const int32_t firstLapRow = m_grid.FirstLapRow;
    // Lap n is expected at index n, with lap 0 in front, hence Laps + 1 entries. The list may be
    // shorter than the lap count says: Laps 10 with 8 entries copies 8. The copy is needed because
    // section mode overwrites times and flags, and the model must stay as it is.
    const int64_t copied = std::min<int64_t>(int64_t(car.Laps) + 1, car.LapList.length());
    std::vector<TLapTimes> laps;
    laps.reserve(size_t(std::max<int64_t>(copied, 0)));
    for (int64_t i = 0; i < copied; ++i)
        laps.push_back(car.LapList[i]);
    if (sectionMode()) {
        const int32_t k = m_state.SelectedSection;
        // Putting the section's time and flag in place of the lap's lets the code below treat both
        // modes alike. The lap status is kept, so a pit lap still counts as one in every section.
        // This must happen before the sorted copy is taken.
        for (TLapTimes &lap : laps) {
            if (k >= lap.SectionTimes.length()) {
                lap.LapTime = NoTime;
                lap.TrackStatus = u"U"_s;
            } else {
                const TSectionTimes &section = lap.SectionTimes[k];
                lap.LapTime = section.SectionTime < 1 ? NoTime : section.SectionTime;
                lap.TrackStatus = section.TrackStatus;
            }
        }
    }
    std::vector<TLapTimes> sorted = laps;
    // Laps without a time go last; equal times keep their lap order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TLapTimes &a, const TLapTimes &b) {
        const int64_t ka = a.LapTime > 0 ? a.LapTime : std::numeric_limits<int64_t>::max();
        const int64_t kb = b.LapTime > 0 ? b.LapTime : std::numeric_limits<int64_t>::max();
        return ka < kb;
    });

    int32_t highest = 0;
    // The text goes in first, since setCell may widen or lengthen the grid; only then is the index
    // into CellLaps valid.
    auto place = [&](int32_t r, const QString &text, int64_t lapNumber) {
        setCell(r, column, text);
        m_grid.CellLaps[size_t(r) * size_t(m_grid.ColumnCount) + size_t(column)]
            = int32_t(lapNumber);
        highest = std::max(highest, r);
    };

    // Lap 1 enters neither sum, because "U" matches none of the states asked for in the previous
    // lap.
    QString prevTrack = u"U"_s;
    QString prevLap = u"U"_s;
    int64_t stintLaps = 0;
    int64_t stintTotal = 0;
    const int32_t maxLapTime = m_grid.MaxLapTime;
    for (size_t i = 1; i < laps.size(); ++i) {
        const TLapTimes &lap = laps[i];
        const int64_t t = lap.LapTime;
        if (m_checks.TowFilter && lap.MinGapOnStraights < m_model.TowThreshold)
            continue;
        const bool timed = t > 0 && t < maxLapTime;
        // A lap counts for the green average only if the lap before it was also an ordinary green
        // one, which leaves out laps that begin in the pits or under yellow. With lap statuses T,
        // P, T, T all under green, only the fourth counts. Yellow laps likewise need a yellow lap
        // before them.
        if (timed && lap.LapStatus != u"P"_s && lap.TrackStatus != u"Y"_s
            && lap.TrackStatus != u"R"_s && prevTrack == u"G"_s && prevLap == u"T"_s) {
            ++row.ValidLaps;
            row.TotalTime += t;
        } else if (timed && lap.TrackStatus == u"Y"_s && prevTrack == u"Y"_s) {
            ++row.YellowLaps;
            row.YellowTime += t;
        }
        // An empty status leaves the last known one in force. Laps dropped by the tow filter never
        // get here, so the next lap is compared with the last lap that passed it.
        if (!lap.TrackStatus.isEmpty())
            prevTrack = lap.TrackStatus.left(1);
        if (!lap.LapStatus.isEmpty())
            prevLap = lap.LapStatus.left(1);
        // In sorted mode this loop is needed only for the sums; the cells are filled from the
        // sorted copy further down.
        if (m_checks.SortByLapTimes)
            continue;

        // The lap's offset from the first lap row. A lap whose row lies outside the lap rows (a
        // bad elapsed time) is not placed, so bad data can neither overwrite the statistics rows
        // nor build millions of rows.
        const int64_t offset = m_checks.VsLaps ? int64_t(i) - 1 : lap.ElapsedTime / m_reference + 1;
        const bool placed = offset >= 0 && offset < MaxFeedLaps;
        const int32_t rowIndex = placed ? int32_t(offset) + firstLapRow : 0;
        // A lap without a time still records its number, so the hint can name it over a blank
        // cell. It does not count towards the stint.
        if (missing(t)) {
            if (placed)
                place(rowIndex, QString(), int64_t(i));
            continue;
        }
        QString text;
        // Only the text is withheld from a slow lap; it still counts for the stint and receives
        // its letters.
        if (!(m_checks.ExcludeSlowLaps && maxLapTime > 0 && t >= maxLapTime))
            text = valueText(t, TextKind::LapCell);
        if (placed)
            place(rowIndex, text, int64_t(i));

        ++stintLaps;
        stintTotal += t;
        if (lap.LapStatus == u"P"_s) {
            ++stintLaps;
            stintTotal += t;
            if (placed && m_checks.ExcludeShortStint && m_state.MinStintLaps > 0
                && stintLaps < m_state.MinStintLaps) {
                // The pit lap has been added to stintLaps twice, so the bound is stintLaps - 2: a
                // count of 6 blanks five rows, from the pit lap upwards. The row check keeps this
                // from reaching the average rows. Only texts are cleared, so the lap numbers stay
                // available to the hint.
                for (int64_t k = 0; k <= stintLaps - 2; ++k) {
                    if (int64_t(i) - k > 0 && rowIndex - k >= firstLapRow)
                        setCell(int32_t(rowIndex - k), column, QString());
                }
            }
            // The average replaces the pit lap's own text and is written after the blanking, so it
            // remains visible for a short stint. It is a time even when the grid shows speeds.
            if (placed && m_checks.StintAverages && stintLaps > 0 && stintTotal > 0) {
                const int64_t average = roundHalfEven(double(stintTotal) / double(stintLaps));
                setCell(rowIndex, column, timeText(average, TextKind::Plain));
            }
            stintLaps = 0;
            stintTotal = 0;
        }
        // The letters come last because the steps above may have replaced the text; a blanked pit
        // lap still shows its "P".
        if (placed)
            setCell(rowIndex, column,
                m_grid.cell(rowIndex, column) + letters(car, lap, &laps[i - 1], int64_t(i)));
    }

    if (m_checks.SortByLapTimes) {
        // The row follows from the place in the sorted list, counting filtered laps too, so a lap
        // dropped by the tow filter leaves a gap instead of moving the rest up.
        for (size_t k = 0; k < sorted.size() && int64_t(k) < MaxFeedLaps; ++k) {
            const TLapTimes &lap = sorted[k];
            if (m_checks.TowFilter && lap.MinGapOnStraights < m_model.TowThreshold)
                continue;
            const int32_t r = int32_t(k) + firstLapRow;
            if (missing(lap.LapTime)) {
                place(r, QString(), lap.Lap);
                continue;
            }
            // The letters describe the lap shown; its previous lap is found by its number.
            const TLapTimes *previous = lap.Lap >= 1 && size_t(lap.Lap) < laps.size()
                ? &laps[size_t(lap.Lap) - 1]
                : nullptr;
            place(r,
                valueText(lap.LapTime, TextKind::LapCell) + letters(car, lap, previous, lap.Lap),
                lap.Lap);
        }
    }

    m_columns[size_t(column) - 1].highestRow = highest;
    m_highestRow = std::max(m_highestRow, highest);
    // Must follow the lap loop, whose sums it turns into averages.
    if (m_checks.ShowAverages)
        averages(car, sorted, column, row);
}

// A fraction above 0 is taken of the laps done by the leader of the team car's class, or of the
// session leader's current lap less one if that class leader is not known. At 0.5 and 40 laps that
// is 20 or 19. Before the first lap the second form gives -1, which is out of range and becomes
// 9999, meaning as many laps as there are.
int32_t Builder::lapsToAverage()
{
    const double fraction = m_state.AverageFraction;
    if (fraction <= 0)
        return m_state.LapsToAverage;
    const TCompetitorInfo &team = m_model.TeamCarInfo;
    int64_t n = 0;
    const int32_t classIndex = team.ClassIndex;
    if (!team.Number.isEmpty() && classIndex >= 0 && classIndex < m_model.ClassList.length()
        && m_model.ClassList[classIndex].LeaderIndex >= 0
        && m_model.ClassList[classIndex].LeaderIndex < m_model.ViewCompetitors.length()) {
        const int32_t leader = m_model.ClassList[classIndex].LeaderIndex;
        n = roundHalfEven(fraction * double(m_model.ViewCompetitors[leader].Laps));
    } else {
        n = roundHalfEven(fraction * double(m_info.LeaderCurrentLap) - 1.0);
    }
    if (n < 0 || n > MaxFeedLaps)
        n = 9999;
    return int32_t(n);
}

void Builder::averages(const TCompetitorInfo &car, const std::vector<TLapTimes> &sorted,
    int32_t column, AverageTimesRow &row)
{
    int64_t sum = 0;
    int64_t count = 0;
    int64_t best = NoBestTime;
    // The list is sorted by time, so the first m_n accepted laps are the fastest ones. A car with
    // fewer gets the average of what it has: 3 laps when 5 were asked for.
    for (size_t k = 0; k < sorted.size() && count < m_n; ++k) {
        const TLapTimes &lap = sorted[k];
        // Times below the car's own FastTime are not accepted. In section analysis the comparison
        // is dropped, since a section is naturally shorter than the fastest lap.
        if (!m_checks.SectionAnalysis && lap.LapTime < car.FastTime)
            continue;
        if (missing(lap.LapTime) || lap.Lap < 1 || lap.Lap >= car.LapList.length())
            continue;
        if (car.LapList[lap.Lap].LapStatus == u"INVALIDATED"_s)
            continue;
        sum += lap.LapTime;
        ++count;
        best = std::min(best, lap.LapTime);
    }
    row.Nr = car.Number;
    row.Name = (car.FirstName + u' ' + car.LastName).trimmed();
    row.BestTime = sectionMode() ? best : car.FastTime;
    row.NonTow = car.NonTowFastTime;

    const int32_t header = m_grid.HeaderRow;
    if (row.YellowLaps > 0) {
        const int64_t yellow = roundHalfEven(double(row.YellowTime) / double(row.YellowLaps));
        setCell(header + 2, column,
            m_checks.ShowSpeed && row.YellowTime > 0 ? speedText(yellow)
                                                     : timeText(yellow, TextKind::Average));
    }
    if (m_n > 0 && count > 0)
        row.AverageTopTimes = roundHalfEven(double(sum) / double(count));
    if (row.ValidLaps > 0) {
        row.AverageTime = roundHalfEven(double(row.TotalTime) / double(row.ValidLaps));
        setCell(header + 1, column, valueText(row.AverageTime, TextKind::Average));
    }
}

// Rows of the table in the order of key, only those whose key is above 0; equal keys keep the
// column order.
std::vector<const AverageTimesRow *> rankedBy(
    const std::vector<AverageTimesRow> &rows, int64_t AverageTimesRow::*key)
{
    // The pointers refer into rows, so the vector must not change while the ranking is in use; the
    // callers write only grid cells meanwhile.
    std::vector<const AverageTimesRow *> ranked;
    for (const AverageTimesRow &row : rows)
        if (row.*key > 0)
            ranked.push_back(&row);
    std::stable_sort(ranked.begin(), ranked.end(),
        [key](const AverageTimesRow *a, const AverageTimesRow *b) { return a->*key < b->*key; });
    return ranked;
}

void Builder::rankings()
{
    const auto byBest = rankedBy(m_grid.AverageTimes, &AverageTimesRow::BestTime);
    // The car number is still ranked by time for a section without a length, but no speed is shown
    // for it.
    const bool noSpeedLength = m_checks.SectionAnalysis && m_checks.ShowSpeed && sectionMode()
        && m_model.TrackData.SectionList[m_state.SelectedSection].Length <= 0;
    for (size_t k = 0; k < byBest.size(); ++k) {
        const AverageTimesRow &row = *byBest[k];
        const int32_t column = int32_t(k) + 1;
        setCell(3, column, row.Nr);
        if (noSpeedLength)
            continue;
        setCell(4, column, valueText(row.BestTime, TextKind::Average));
        if (!m_grid.TowRows || row.NonTow <= 0 || row.BestTime <= 0)
            continue;
        if (m_checks.ShowSpeed) {
            setCell(5, column, speedText(row.NonTow));
            // The two deltas have opposite signs: a best lap faster than the non-tow lap gives a
            // positive speed difference but a negative time, such as 45.000 - 45.500 = -0.500.
            setCell(6, column, FixedSecondsText(speed(row.BestTime) - speed(row.NonTow), 15, 3));
        } else {
            setCell(5, column, timeText(row.NonTow, TextKind::Report));
            setCell(6, column, timeText(row.BestTime - row.NonTow, TextKind::Report));
        }
    }
}

// With no laps to average, cars are ranked by the average of their valid green laps, otherwise by
// that of their fastest laps. False means that no car had an average, which run() takes as a
// reason to give up unless ShowAll is on.
bool Builder::averageRanking()
{
    if (m_n < 1) {
        const auto ranked = rankedBy(m_grid.AverageTimes, &AverageTimesRow::AverageTime);
        for (size_t k = 0; k < ranked.size(); ++k) {
            setCell(1, int32_t(k) + 1, ranked[k]->Nr);
            setCell(2, int32_t(k) + 1, valueText(ranked[k]->AverageTime, TextKind::Average));
        }
        return !ranked.empty();
    }
    const auto ranked = rankedBy(m_grid.AverageTimes, &AverageTimesRow::AverageTopTimes);
    const double first = ranked.empty() ? 0.0 : double(ranked.front()->AverageTopTimes);
    for (size_t k = 0; k < ranked.size(); ++k) {
        const AverageTimesRow &row = *ranked[k];
        QString title = row.Nr;
        if (k > 0) {
            // The gap is a share of the slower car's own average, not of the first car's: 50000
            // against 45000 gives 10.00. The bracket it is put in is cut off again by LapTimesHint
            // to get the number back.
            const double slower
                = (double(row.AverageTopTimes) - first) / double(row.AverageTopTimes) * 100.0;
            title += u" ("_s
                + QString::number(slower, 'f', 2).replace(u'.', QLocale().decimalPoint()) + u')';
        }
        setCell(1, int32_t(k) + 1, title);
        setCell(2, int32_t(k) + 1, valueText(row.AverageTopTimes, TextKind::TopAverage));
    }
    return !ranked.empty();
}

void Builder::rowTitles()
{
    const int32_t first = m_grid.FirstLapRow;
    for (int32_t r = first; r < m_grid.RowCount; ++r) {
        const int64_t n = r - first + 1;
        if (m_checks.SortByLapTimes || m_checks.VsLaps) {
            setCell(r, 0, QString::number(n));
            continue;
        }
        // Outside lap and sorted mode a row stands for a multiple of the reference time: with
        // 90000 and time unit 1, the second row is 180 seconds. StartTime is added in the same
        // units, before the division.
        double units = double(n) * double(m_reference);
        if (m_checks.TimeOfDay)
            units += double(m_info.StartTime);
        const double seconds = double(roundHalfEven(units / 1000.0 / double(m_timeUnit)));
        QString text = SecondsToTimeText(seconds, false, 3);
        // The seconds are already whole, so the decimals carry nothing and are taken out of the
        // text.
        const QString zeros = QString(QLocale().decimalPoint()) + u"000"_s;
        const qsizetype at = text.indexOf(zeros);
        if (at >= 0)
            text.remove(at, zeros.size());
        setCell(r, 0, text);
    }
}

LapTimesGrid Builder::run()
{
    m_grid.ColumnCount = 1;
    const int64_t ideal = m_model.SessionBestSections.LapTime;
    // A limit below the ideal lap would rule out every realistic lap. It is raised to one and a
    // half times the ideal: 30000 with an ideal of 40000 becomes 60000.
    if (ideal > 0 && ideal < NoTime * m_liveTimeUnit && m_grid.MaxLapTime < ideal)
        m_grid.MaxLapTime = int32_t(roundHalfEven(double(ideal) * 1.5));

    layoutHeader();

    // The reference stays above 0 on every path, which the division by it in placeCar relies on.
    // One minute is the fallback when there is neither an ideal lap nor a best lap of the leader.
    m_reference = 60000 * int64_t(m_timeUnit);
    if (ideal >= 1) {
        m_reference = ideal;
    } else if (m_model.ViewScoreboard.length() > 1) {
        const int32_t leader = m_model.ViewScoreboard[1].CompetitorIndex;
        if (leader >= 0 && leader < m_model.ViewCompetitors.length()
            && m_model.ViewCompetitors[leader].BestLap.LapTime > 0)
            m_reference = m_model.ViewCompetitors[leader].BestLap.LapTime;
    }

    m_n = m_checks.ShowAverages ? lapsToAverage() : m_state.LapsToAverage;
    m_grid.LapsToAverage = m_n;
    const double fraction = m_state.AverageFraction;
    // With 20 laps and a fraction of 0.5 the caption reads "# Laps To Average (20Laps, 50%)"; a
    // fixed count has no percentage.
    QString caption = u"# Laps To Average ("_s + QString::number(m_n) + u"Laps"_s;
    if (fraction == 1.0)
        caption += u", 100%"_s;
    else if (fraction > 0)
        caption += u", "_s + QString::number(roundHalfEven(fraction * 100.0)) + u'%';
    m_grid.LapsToAverageCaption = caption + u')';

    const ArrayOfCompetitors &cars = m_model.ViewCompetitors;
    const TArrayOfScoreboard &board = m_model.ViewScoreboard;
    for (int64_t p = 1; p < board.length(); ++p) {
        const int32_t index = board[p].CompetitorIndex;
        if (index < 0 || index >= cars.length())
            continue;
        const TCompetitorInfo &car = cars[index];
        if (car.Number.startsWith(u'P') || car.Number.startsWith(u"UN"_s) || car.Laps == 0)
            continue;
        if (!m_checks.ShowAll && !car.Selected)
            continue;
        m_columns.push_back({index, 0});
        const int32_t column = int32_t(m_columns.size());
        setCell(m_grid.HeaderRow, column, car.Number);
        // placeCar gets a reference to the new last element, which holds because nothing is
        // appended until it returns.
        m_grid.AverageTimes.emplace_back();
        placeCar(column, car, m_grid.AverageTimes.back());
    }

    for (int32_t c = 1; c < m_grid.ColumnCount; ++c)
        setCell(0, c, QString::number(c));
    const bool anyCar = m_grid.ColumnCount > 1;
    // An empty grid is the signal for UpdateLapTimes to try again with every car. When the
    // scoreboard itself has no entries, the bare headings are kept instead.
    if (!anyCar && board.length() > 1 && !m_checks.ShowAll)
        return {};
    if (m_checks.ShowAverages) {
        rankings();
        if (!averageRanking() && !m_checks.ShowAll)
            return {};
        growRows(std::max(m_highestRow + 1, m_grid.FirstLapRow + 1));
    }
    // Comes last because it titles every lap row and needs the final row count.
    rowTitles();
    return std::move(m_grid);
}

} // namespace

LapTimesGrid UpdateLapTimes(
    const SessionModel &model, const LapTimesChecks &checks, const LapTimesState &state)
{
    LapTimesGrid grid = Builder(model, checks, state).run();
    if (grid.ColumnCount > 0)
        return grid;
    // Nothing to show with Show All off: show every car instead.
    LapTimesChecks all = checks;
    // With ShowAll on, run() has no path that returns the empty grid, so one retry is enough.
    // ShowAllChecked tells the caller that the option was switched on here.
    all.ShowAll = true;
    grid = Builder(model, all, state).run();
    grid.ShowAllChecked = true;
    return grid;
}

QString LapTimesHint(const SessionModel &model, const LapTimesGrid &grid, bool showAverages,
    int32_t row, int32_t column)
{
    if (column <= 0 || column >= grid.ColumnCount || row < 0 || row >= grid.RowCount)
        return {};
    QString number;
    int64_t lap = 0;
    bool fastLap = false;
    // showAverages must be the setting the grid was built with, as it decides what the top rows
    // mean. Rows 0 to 2 belong to the average ranking and rows 3 and 4 to the fastest laps, so the
    // car is read from row 1 or row 3 and not from the column's header.
    if (showAverages && row <= 2) {
        number = grid.cell(1, column).section(u'(', 0, 0).trimmed();
    } else if (showAverages && row <= 4) {
        number = grid.cell(3, column).trimmed();
        fastLap = true;
    } else {
        number = grid.cell(grid.HeaderRow, column).trimmed();
        lap = grid.lapAt(row, column);
    }
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    for (int64_t i = 0; i < cars.length(); ++i) {
        const TCompetitorInfo &car = cars[i];
        if (number.isEmpty() || car.Number != number)
            continue;
        if (fastLap)
            lap = car.FastLap;
        const QString names = car.FirstName + u' ' + car.LastName;
        // Without a usable lap number, as over a heading, only the car and its names are given. A
        // lap's own driver takes precedence over those names, because drivers can change during a
        // race.
        if (lap < 1 || lap >= car.LapList.length())
            return u'#' + number + u" - "_s + names;
        const QString &driver = car.LapList[lap].Driver;
        return u'#' + number + u" (Lap "_s + QString::number(lap) + u") - "_s
            + (driver.isEmpty() ? names : driver);
    }
    return {};
}

QString LapTimesCaption(const SessionModel &model, const LapTimesChecks &checks,
    const QString &selectedSectionName, bool docked)
{
    // A docked window gets the short title, without session, time or units.
    if (docked)
        return checks.SectionAnalysis ? u"F3 - Section Analysis"_s : u"F3 - Lap Times"_s;
    const TSessionInfo &info = model.ViewSessionInfo;
    const QString at = u" ["_s + info.SessionCode + u" at "_s
        + SecondsToTimeText(info.ElapsedSeconds, true, 3) + u']';
    QString caption;
    if (!checks.SectionAnalysis)
        caption = u"F3 - Lap Times per Driver"_s + at;
    else if (selectedSectionName.isEmpty())
        caption = u"F3 - Section Analysis (Please Select Section)"_s + at;
    else
        caption = u"F3 - Section Analysis ("_s + selectedSectionName + u')' + at;
    if (info.Metric)
        caption += u" METRIC"_s;
    return caption;
}

} // namespace vantrel
