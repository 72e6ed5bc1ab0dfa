/*
 * Keeps two car lists and turns them into grid texts: the cars now in the pit lane, and a
 * reference order taken from one timing-line crossing group under caution. A timer tick first
 * rebuilds the reference, then the current list, then the cells, because the later steps compare
 * each car with the reference. Both lists keep a placeholder at element 0, so a car's index is
 * also its grid row. Pause stops the rebuilding and the filling and marks the caption instead.
 * Texts carry leading marker letters, and columns are found by title, so the titles must be set
 * before a fill can show anything.
 */
#include "analysis/pitlane/pitlanemonitor.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Put in front of the caption and removed again as this exact text, so both places must use the
// same constant.
const QString PitLaneMonitorPaused = u"PAUSED - "_s;

// Converts between the clock's seconds and the integer times. With a session time unit of 10 a
// second is 10000 units, so 12.5 s is 125000.
double pitLaneMonitorUnitsPerSecond(const SessionModel &model)
{
    return 1000.0 * double(sessionTimeUnit(model));
}

// The session's decimals as the time texts can take them.
int32_t pitLaneMonitorDecimals(const SessionModel &model)
{
    return std::clamp(model.LiveSessionInfo.Decimals, 0, 9);
}

// A date-time of the feed as time units from the session's start; none when the result does
// not fit the 32-bit pit times (a session without a start date-time).
std::optional<int32_t> pitLaneMonitorUnitsSinceStart(const SessionModel &model, double dateTime)
{
    // Date-times count in days, so the difference is scaled to milliseconds and then to time
    // units; the fraction is cut off, not rounded.
    const double units = std::trunc((dateTime - model.LiveSessionInfo.StartDateTime) * MillisecondsPerDay
        * double(sessionTimeUnit(model)));
    // Checked before the cast because converting a NaN or an out-of-range double to an integer is
    // undefined behaviour.
    if (!std::isfinite(units) || units < double(std::numeric_limits<int32_t>::min())
        || units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(units);
}

// Saturates instead of wrapping: a value beyond the 32-bit range becomes the nearest limit.
int32_t pitLaneMonitorNarrow(int64_t value)
{
    return int32_t(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Index of the first time line with this name, or -1. An empty name finds nothing, even if a line
// has no name itself; callers use this to learn whether a pit-in or pit-out line is configured.
int32_t pitLaneMonitorTimeLine(const SessionModel &model, const QString &name)
{
    const auto &lines = model.TrackData.TimeLines;
    for (int64_t i = 0; i < lines.length(); ++i) {
        if (!name.isEmpty() && lines[i].Name == name)
            return int32_t(i);
    }
    return -1;
}

// The fields a pit-lane row and a recent-stop row share, from the car number to the laps.
TPitLaneDetail pitLaneMonitorRow(const TCompetitorInfo &car)
{
    TPitLaneDetail row;
    row.CarNumber = car.Number;
    // The full driver text wins; first and last name are joined only when it is empty.
    row.DriverName = car.Driver.isEmpty() ? car.FirstName + u' ' + car.LastName : car.Driver;
    row.GapOnTrack = car.GapOnTrack;
    row.LineName = car.Telemetry.LastLineName;
    row.LineElapsed = car.Telemetry.LastLineTime;
    row.LineTrackStatus = car.Telemetry.String384;
    row.Laps = car.Laps;
    return row;
}

// Fills the fields that depend on the car's standing. PlaceChange starts at 0 here, so a caller
// that compares with the reference must set it after this call. The laps are widened before
// subtracting so that the difference cannot overflow.
void pitLaneMonitorStanding(TPitLaneDetail &row, const TCompetitorInfo &car)
{
    row.Rank = car.Rank;
    row.PitState = car.Status == u"Active"_s ? u"T"_s : u"P"_s;
    row.LapsDown = car.LapsDown;
    row.LapsSincePit = pitLaneMonitorNarrow(int64_t(car.Laps) - car.LastPitLap);
    row.PlaceChange = 0;
}

} // namespace

// A linear search in which the first match wins if a number occurs twice. The result can be used
// directly as a grid row.
int32_t IndexOfCar(const QString &number, const TPitLaneArray &order)
{
    for (int64_t i = 0; i < order.length(); ++i) {
        if (order[i].CarNumber == number)
            return int32_t(i);
    }
    return -1;
}

PitLaneMonitor::PitLaneMonitor() = default;

void PitLaneMonitor::TimerRefresh(const SessionModel &model)
{
    // Paused, neither list changes: the reference is not rebuilt either.
    if (!Checks.Pause && FreezeLapIndex >= 0 && FreezeLineIndex >= 0) {
        const auto &laps = model.LapDetailList;
        if (FreezeLapIndex < laps.length()
            && FreezeLineIndex < laps[FreezeLapIndex].Lines.length()) {
            // The session clock is in seconds while the freeze takes time units, hence the
            // conversion and rounding.
            const double elapsed
                = model.LiveSessionInfo.ElapsedSeconds * pitLaneMonitorUnitsPerSecond(model);
            FreezeAtCrossing(model, laps[FreezeLapIndex].Lines[FreezeLineIndex],
                int64_t(std::nearbyint(elapsed)), FreezeLapIndex, FreezeLineIndex);
            // Runs after the freeze because the current list is compared with the new reference.
            BuildPitLaneList(model);
            return;
        }
        // The group no longer exists. Clearing both indices makes later ticks skip the freeze
        // until FreezeAtCrossing is called with a new group; the last reference order stays in
        // place.
        FreezeLapIndex = -1;
        FreezeLineIndex = -1;
    }
    BuildPitLaneList(model);
}

// Replaces the whole reference order with the cars of one crossing group, in crossing order. The
// group's indices are stored first, so later timer ticks follow the same group. Columns and
// caption are updated afterwards, but the cells are not filled here; that is left to the next
// build or fill.
void PitLaneMonitor::FreezeAtCrossing(const SessionModel &model, const TLineCrossings &group,
    int64_t elapsed, int32_t lapIndex, int32_t lineIndex)
{
    FreezeLapIndex = lapIndex;
    FreezeLineIndex = lineIndex;
    std::vector<TPitLaneDetail> rows(1);
    // Taken only while the track is under caution: under green the order means nothing.
    const bool caution = model.LiveSessionInfo.TrackStatus == u"Y"_s;
    const auto &crossings = group.Crossings;
    // The caution flag sits in the loop condition, so without a caution no car is added and the
    // earlier reference is replaced by the placeholder alone.
    for (int64_t i = 0; caution && i < crossings.length(); ++i) {
        const TCrossingInfo &crossing = crossings[i];
        if (HiddenCars.contains(crossing.Number))
            continue;
        // Only a car found among the live competitors can be dropped as inactive; a crossing whose
        // car is not found there stays in the order.
        if (Checks.HideInactive) {
            const int32_t car = FindLiveCar(model, crossing.Number);
            if (car >= 0) {
                const QString &status = model.LiveCompetitors[car].Status;
                if (status != u"Active"_s && status != u"In Pit"_s)
                    continue;
            }
        }
        TPitLaneDetail row;
        row.CarNumber = crossing.Number;
        row.GapOnTrack = pitLaneMonitorNarrow(crossing.GapOnTrack);
        // The "P" suffix matters later: the fill tests the line name for that letter to tell a pit
        // crossing from one on track.
        row.LineName = group.TimeLine + (crossing.CrossingStatus == u"P"_s ? u"P"_s : QString());
        row.LineElapsed = crossing.ElapsedTime;
        row.LineTrackStatus = crossing.TrackStatus;
        row.Laps = crossing.Lap;
        // Skipped cars still use up a place: if the second of three crossings is hidden, the
        // remaining rows get ranks 1 and 3.
        row.Rank = pitLaneMonitorNarrow(i + 1); // the place in the whole crossing order
        row.PitState = crossing.CrossingStatus;
        rows.push_back(row);
    }
    ReferenceOrder = TPitLaneArray::fromVector(std::move(rows));
    if (SetupColumns)
        SetupColumns();
    if (Floating) {
        const QString at
            = SecondsToTimeText(double(elapsed) / pitLaneMonitorUnitsPerSecond(model), true, 4);
        // With only the placeholder there is no first car to take a lap from, so the caption names
        // just the line. Otherwise the first car's lap is shown plus one, as in the lap cells.
        if (ReferenceOrder.length() <= 1)
            Caption = u"Freeze @ Line:"_s + group.TimeLine + u" at: "_s + at;
        else
            Caption = u"Freeze @ Lap "_s + QString::number(int64_t(ReferenceOrder[1].Laps) + 1)
                + u" Line:"_s + group.TimeLine + u" at: "_s + at;
    }
    // Restarts a stopped timer only; an interval already running is kept.
    if (UpdateInterval == 0)
        UpdateInterval = 1000;
}

// Collects the cars in the lane first, appends recent stops in races, sorts if asked and then
// fills the grid. The reference order is read but not changed, so it has to be up to date before
// this runs.
void PitLaneMonitor::BuildPitLaneList(const SessionModel &model)
{
    if (Checks.Pause) {
        // The check keeps repeated ticks from stacking the prefix.
        if (!Caption.contains(PitLaneMonitorPaused))
            Caption.prepend(PitLaneMonitorPaused);
        return;
    }
    Caption.remove(PitLaneMonitorPaused);
    const bool pitInLine = pitLaneMonitorTimeLine(model, model.PitInLine) >= 0;
    const bool pitOutLine = pitLaneMonitorTimeLine(model, model.PitOutLine) >= 0;
    const ArrayOfCompetitors &cars = model.LiveCompetitors;
    const int64_t carCount = cars.length();
    const TSessionInfo &session = model.LiveSessionInfo;
    // A car is left out only when the list is limited to team cars and its number is not among
    // them.
    const auto teamExcluded = [this](const QString &number) {
        return !Checks.ShowAllCars && !InTeamCarList(Settings.TeamCars, number);
    };

    std::vector<TPitLaneDetail> rows(1);
    const TArrayOfScoreboard &lane = model.PitLaneScoreboard;
    for (int64_t p = 1; p < lane.length(); ++p) {
        // The scoreboard refers to cars by index, so an entry that points outside the live list is
        // skipped.
        const int32_t k = lane[p].CompetitorIndex;
        if (k < 0 || k >= carCount)
            continue;
        const TCompetitorInfo &car = cars[k];
        // The test for passages must come before the last one is read below.
        if (car.PitLanePassages.isEmpty() || HiddenCars.contains(car.Number)
            || teamExcluded(car.Number))
            continue;
        TPitLaneDetail row = pitLaneMonitorRow(car);
        if (pitInLine) {
            const TSectionTimes &stop = car.PitLanePassages[car.PitLanePassages.high()];
            std::optional<int32_t> pitIn;
            if (session.StartDateTime > 1 && stop.StartDateTime > 0)
                pitIn = pitLaneMonitorUnitsSinceStart(model, stop.StartDateTime);
            // When the passage has no usable start date-time, or the result does not fit, the
            // car's last line crossing stands in for the pit-in.
            row.PitInTime = pitIn.value_or(pitLaneMonitorNarrow(car.Telemetry.LastLineTime));
            row.PitTrackStatus = stop.TrackStatus;
        }
        row.PitOutTime = 0;
        pitLaneMonitorStanding(row, car);
        row.CarClass = car.ClassName;
        // Row minus reference row: a car about to become row 3 that was row 5 in the reference
        // gets -2 before the safety-car term, so a negative value means it moved up.
        const int32_t s = IndexOfCar(car.Number, ReferenceOrder);
        if (!ReferenceOrder.isEmpty() && s >= 0) {
            const auto c = int32_t(rows.size());
            // A safety car heading the lane moves every other row down one place.
            const bool safetyFirst
                = carCount + 1 > 2 && rows.size() > 1 && rows[1].CarClass == u"Safety"_s;
            row.PlaceChange = c - s + (safetyFirst ? 1 : 0);
        }
        rows.push_back(row);
    }

    // Only race sessions list recent stops. They follow the lane cars, in overall scoreboard
    // order, until the optional sort mixes them.
    if (session.RunType == u"R"_s && Checks.ShowLastStops) {
        const TArrayOfScoreboard &overall = model.OverallScoreboard;
        for (int64_t p = 1; p < overall.length(); ++p) {
            const int32_t k = overall[p].CompetitorIndex;
            if (k < 0 || k >= carCount)
                continue;
            const TCompetitorInfo &car = cars[k];
            if (HiddenCars.contains(car.Number) || car.Status.toUpper() == u"IN PIT"_s
                || teamExcluded(car.Number) || car.PitLanePassages.isEmpty())
                continue;
            const TSectionTimes &stop = car.PitLanePassages[car.PitLanePassages.high()];
            if (stop.StartTOD <= 0 || stop.EndTOD <= 0)
                continue; // not a completed stop
            TPitLaneDetail row = pitLaneMonitorRow(car);
            if (pitInLine) {
                std::optional<int32_t> pitIn;
                if (stop.StartDateTime > 1)
                    pitIn = pitLaneMonitorUnitsSinceStart(model, stop.StartDateTime);
                else
                    pitIn = pitLaneMonitorNarrow(int64_t(stop.StartTOD) - session.StartTime);
                row.PitInTime = pitIn.value_or(0);
                row.PitTrackStatus = stop.TrackStatus;
            }
            if (pitOutLine) {
                std::optional<int32_t> pitOut = stop.EndTOD;
                if (stop.EndDateTime > 0)
                    pitOut = pitLaneMonitorUnitsSinceStart(model, stop.EndDateTime);
                row.PitOutTime = pitOut.value_or(0);
            }
            pitLaneMonitorStanding(row, car);
            // The class comes from the view's competitor list under the same index, with the live
            // car as fallback when that list is shorter.
            row.CarClass = k < model.ViewCompetitors.length() ? model.ViewCompetitors[k].ClassName
                                                              : car.ClassName;
            rows.push_back(row);
        }
    }

    if (Checks.SortByPitInTime) {
        // Insertion sort that moves a row only past a strictly later pit-in: equal times keep
        // the lane's order.
        for (size_t i = 2; i < rows.size(); ++i) {
            // Stopping at j > 1 keeps the placeholder at element 0. Pit-ins 300, 100, 100 for cars
            // A, B, C become B, A, C and then B, C, A; C stops behind B because 100 is not less
            // than 100.
            for (size_t j = i; j > 1 && rows[j].PitInTime < rows[j - 1].PitInTime; --j)
                std::swap(rows[j], rows[j - 1]);
        }
    }
    CurrentOrder = TPitLaneArray::fromVector(std::move(rows));
    FillGrid(model);
}

void PitLaneMonitor::HideCar(const SessionModel &model, const QString &number)
{
    if (!HiddenCars.contains(number))
        HiddenCars.append(number);
    // Removing the car moves later reference cars up one row, while their stored ranks stay as
    // they were.
    const int32_t at = IndexOfCar(number, ReferenceOrder);
    if (at >= 0)
        ReferenceOrder.remove(at);
    // Only the cells are refilled, from the current order as it stands, so the car's own row there
    // remains until the next build. While paused even this fill does nothing.
    FillGrid(model);
}

// The freeze indices are kept, so the next unpaused tick can rebuild the reference from the same
// group. The cells keep their texts until a fill runs.
void PitLaneMonitor::Undo()
{
    HiddenCars.clear();
    ReferenceOrder = {};
}

void PitLaneMonitor::setColumns(const QStringList &titles, const std::vector<int32_t> &widths)
{
    // A column set-up changes titles and widths only: cells of a title kept keep their texts
    // until the next fill, which a paused monitor does not run.
    CellTable cells(m_cells.rowCount(), PitLaneMonitorColumnCount);
    m_widths.assign(size_t(PitLaneMonitorColumnCount), 0);
    for (int32_t c = 0; c < PitLaneMonitorColumnCount; ++c) {
        // A missing title becomes an empty text and a missing width stays 0, so short lists are
        // accepted.
        cells.title(c).Text = titles.value(c);
        if (size_t(c) < widths.size())
            m_widths[size_t(c)] = std::max(0, widths[size_t(c)]);
        // Looks in the old grid, which is why the new one is moved into place only after the loop.
        const int32_t old = columnOf(cells.title(c).Text);
        for (int32_t r = 0; old >= 0 && r < cells.rowCount(); ++r)
            cells.at(r, c) = m_cells.at(r, old);
    }
    m_cells = std::move(cells);
}

QStringList PitLaneMonitor::titles() const
{
    QStringList list;
    for (int32_t c = 0; c < m_cells.columnCount(); ++c)
        list.append(m_cells.title(c).Text);
    return list;
}

int32_t PitLaneMonitor::columnOf(const QString &title) const
{
    for (int32_t c = 0; c < m_cells.columnCount(); ++c) {
        if (m_cells.title(c).Text == title)
            return c;
    }
    return -1;
}

// Column 0 is refused along with a missing title because it holds the row numbers. With withWidth
// a column of width 0 counts as hidden, so no text is written to it.
int32_t PitLaneMonitor::shownColumn(const QString &title, bool withWidth) const
{
    const int32_t c = columnOf(title);
    if (c <= 0 || (withWidth && (size_t(c) >= m_widths.size() || m_widths[size_t(c)] <= 0)))
        return -1;
    return c;
}

void PitLaneMonitor::FillGrid(const SessionModel &model)
{
    if (Checks.Pause) {
        if (!Caption.contains(u"PAUSED"_s))
            Caption.prepend(PitLaneMonitorPaused);
        return;
    }
    // Guards against a fill starting inside another one, which would replace the cells while they
    // are being written.
    if (m_filling) {
        if (Floating)
            Caption = u"?"_s;
        return;
    }
    m_filling = true;
    try {
        fillRows(model);
    } catch (const std::exception &) {
        // A time beyond what a text can show: the rows from that one on stay blank until the
        // next fill.
    }
    // Reached after a caught exception too; if the flag stayed set, every later fill would return
    // at the guard above.
    m_filling = false;
}

void PitLaneMonitor::fillRows(const SessionModel &model)
{
    // The placeholder is counted in the lengths, which yields the empty last row: lengths 4 and 6
    // give six grid rows, with cars in rows 1 to 5 at most.
    const auto rowCount
        = int32_t(std::max<int64_t>({ReferenceOrder.length(), CurrentOrder.length(), 1}));
    // Every fill starts from blank cells: a column that is hidden now shows nothing old later.
    CellTable cells(rowCount, PitLaneMonitorColumnCount);
    // The titles are carried over before the swap because the column lookups below search them in
    // the new grid.
    for (int32_t c = 0; c < PitLaneMonitorColumnCount && c < m_cells.columnCount(); ++c)
        cells.title(c) = m_cells.title(c);
    m_cells = std::move(cells);
    const double perSecond = pitLaneMonitorUnitsPerSecond(model);
    const int32_t decimals = pitLaneMonitorDecimals(model);
    const double now = model.LiveSessionInfo.ElapsedSeconds;
    const int64_t bestRolling = model.GreenRollingLap.LapTime;
    const double minimum = double(Settings.MinimumRequiredTime) / perSecond;
    const auto seconds = [perSecond](int64_t units) { return double(units) / perSecond; };
    const auto compact = [](double value, int32_t digits) {
        // A value that rounds to zero shows no sign: the session clock may trail the pit-in
        // crossing by a fraction of a second.
        const double scale = std::pow(10.0, digits);
        // With no decimals -0.3 rounds to zero and is shown without a sign, while -0.6 rounds to
        // -1 and keeps it.
        if (std::nearbyint(value * scale) == 0.0)
            value = 0.0;
        return SecondsToTimeText(value, true, digits);
    };
    const auto fixed = [](double value, int32_t digits) {
        return FixedSecondsText(value, FixedPrecision, digits);
    };

    struct Column
    {
        int32_t c;
        bool shown() const { return c >= 0; }
    };
    // Two kinds of lookup: "shown" also requires a width above 0, whereas "present" accepts a
    // hidden column as long as its title exists. Both give -1 for no column, which the set helper
    // ignores.
    const auto shown = [this](const QString &title) { return Column {shownColumn(title, true)}; };
    const auto present
        = [this](const QString &title) { return Column {shownColumn(title, false)}; };
    const Column refP = shown(u"P-"_s), refGap = shown(u"Gap-"_s), refNr = shown(u"Nr-"_s),
                 refLap = shown(u"Lap-"_s), refLine = shown(u"Line-"_s),
                 refElapsed = shown(u"Elapsed-"_s);
    const Column nr = shown(u"Nr"_s), gap = shown(u"Gap"_s), lap = shown(u"Lap"_s),
                 place = shown(u"P"_s), line = shown(u"Line"_s), elapsed = shown(u"Elapsed"_s),
                 lsp = shown(u"LSP"_s), ld = shown(u"LD"_s);
    const Column driver = present(u"Driver"_s), pitIn = present(u"PitIn"_s),
                 pitLane = present(u"PitLane"_s), countDown = present(u"CountDown"_s);

    for (int32_t r = 1; r <= rowCount; ++r) {
        const auto set = [this, r](const Column &column, const QString &text) {
            if (column.shown())
                m_cells.at(r - 1, column.c).Text = text;
        };
        // Starts empty for each grid row and is then passed on from one column to the next until a
        // block clears or replaces it, so the order of the blocks below affects the texts.
        QString marker;

        if (r < ReferenceOrder.length()) {
            const TPitLaneDetail &R = ReferenceOrder[r];
            set(refP, marker + QString::number(R.Rank));
            set(refGap, marker + fixed(seconds(R.GapOnTrack), 4));
            if (refNr.shown()) {
                if (R.LineName.isEmpty() || R.LineName.contains(u'P'))
                    marker += u'P';
                else if (R.PitState == u"P"_s)
                    marker += u'P';
                const int32_t e = IndexOfCar(R.CarNumber, CurrentOrder);
                // Stars a car that has not crossed a line for longer than half the best rolling
                // lap, but at least 100000 units. With a best lap of 900000 the limit is 450000;
                // with 150000 it is 100000, not 75000.
                if (bestRolling > 0 && e >= 0
                    && now * perSecond - double(CurrentOrder[e].LineElapsed)
                        > std::max(double(bestRolling) / 2.0, 100000.0))
                    marker += u'*';
                set(refNr, marker + R.CarNumber);
            }
            set(refLap, marker + QString::number(int64_t(R.Laps) + 1));
            set(refLine,
                R.PitState == u"P"_s && !R.LineName.startsWith(u'P') ? u"P"_s + R.LineName
                                                                     : R.LineName);
            set(refElapsed, compact(seconds(R.LineElapsed), decimals));
        }
        // A row past the lane keeps its reference cells; the rest stays blank.
        if (r < ReferenceOrder.length() || r < CurrentOrder.length())
            m_cells.at(r - 1, 0).Text = QString::number(r);
        // The reference may be longer than the current list; from here on only the current car's
        // cells are written.
        if (r >= CurrentOrder.length())
            continue;
        const TPitLaneDetail &C = CurrentOrder[r];
        // Neighbours are null at the ends of the list, so the comparisons below never read the
        // placeholder or run past the last car.
        const TPitLaneDetail *next = r + 1 < CurrentOrder.length() ? &CurrentOrder[r + 1] : nullptr;
        const TPitLaneDetail *previous = r > 1 ? &CurrentOrder[r - 1] : nullptr;

        if (nr.shown()) {
            if (!C.LineTrackStatus.isEmpty()
                && QStringView(u"GKRUY").contains(C.LineTrackStatus.front()))
                marker = C.LineTrackStatus.front();
            // The star means that the reference has a different car in this same row.
            if (r < ReferenceOrder.length() && ReferenceOrder[r].CarNumber != C.CarNumber)
                marker += u'*';
            const bool onTrack
                = !C.LineName.isEmpty() && !C.LineName.contains(u'P') && C.PitState != u"P"_s;
            // For a car not on track the pit marker replaces whatever was gathered above: "*P" if
            // the reference had it on track, plain "P" otherwise, including when the reference
            // does not contain it.
            if (!onTrack) {
                // In the pit since the reference, where it was on track.
                const int32_t s = IndexOfCar(C.CarNumber, ReferenceOrder);
                const bool wasOnTrack = s >= 0 && !ReferenceOrder[s].LineName.contains(u'P')
                    && ReferenceOrder[s].PitState == u"T"_s;
                marker = wasOnTrack ? u"*P"_s : u"P"_s;
            }
            set(nr, marker + C.CarNumber);
        }
        if (gap.shown()) {
            marker.clear();
            if (C.GapOnTrack > 0) {
                // With a threshold of 5000 a gap of 4000 gets R, 7000 gets Y and 10000 gets
                // nothing. A threshold of 0 marks no gap. Doubling is done in 64 bits so that a
                // large threshold cannot overflow.
                if (C.GapOnTrack < GapThreshold)
                    marker = u"R"_s;
                else if (C.GapOnTrack < 2 * int64_t(GapThreshold))
                    marker = u"Y"_s;
            }
            set(gap, marker + fixed(seconds(C.GapOnTrack), decimals));
        }
        if (lap.shown()) {
            if (next && next->Laps < C.Laps)
                marker = u"Y"_s;
            set(lap, QString::number(int64_t(C.Laps) + 1));
        }
        if (place.shown()) {
            marker.clear();
            // Later tests override earlier ones. For neighbours on the same lap with ranks 5 and
            // 3, the first row gets G because a better-placed car follows, and the second gets "*"
            // because it runs behind a worse-placed one. Rank 1 ends up with G in any case.
            if (next && next->Rank < C.Rank && next->Laps == C.Laps)
                marker = u"G"_s;
            if (previous && C.Rank < previous->Rank && C.Laps == previous->Laps)
                marker = u"*"_s;
            if (C.Rank == 1)
                marker = u"G"_s;
            set(place, marker + QString::number(C.Rank));
        }
        set(line,
            marker
                + (C.PitState == u"P"_s && !C.LineName.startsWith(u'P') ? u"P"_s + C.LineName
                                                                        : C.LineName));
        set(elapsed, marker + compact(seconds(C.LineElapsed), decimals));
        set(lsp, QString::number(C.LapsSincePit));
        set(ld, QString::number(C.LapsDown));
        set(driver, C.DriverName);
        set(pitIn, compact(seconds(C.PitInTime), decimals));
        const double inLane = now - seconds(C.PitInTime);
        // No pit-out yet, so the time runs with the session clock in whole seconds. At 10000 units
        // per second, a minimum of 350000, a pit-in at 6000000 and a clock of 612 s give 12 s in
        // the lane and 23 s left. Once the car is out the stored times are used instead: a pit-out
        // at 6400000 gives 40 s and a countdown of -5 s.
        if (C.PitOutTime < 1) {
            set(pitLane, compact(inLane, 0));
            set(countDown, compact(minimum - inLane, 0));
        } else {
            set(pitLane, compact(seconds(int64_t(C.PitOutTime) - C.PitInTime), decimals));
            set(countDown,
                compact(seconds(int64_t(Settings.MinimumRequiredTime) + C.PitInTime - C.PitOutTime),
                    decimals));
        }
    }
}

} // namespace vantrel
