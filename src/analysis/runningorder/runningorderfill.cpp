// The grid's cell texts from the orders: the place numbers, the frozen (or blend) columns beside
// the live ones, the one-letter marks the drawing turns into colours, and the team car's gap
// columns with the post-pit rejoin marks.

#include "analysis/runningorder/runningorderstate.h"

#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A capital "P" anywhere in the line name counts, not just at its start.
bool hasPit(const QString &lineName)
{
    return lineName.contains(u'P');
}

} // namespace

// Column indexes of one fill; -1 for a column that is not shown (not found, at index 0 or of
// width 0), except where a title counts whenever it is found.
struct RunningOrderState::Columns
{
    int32_t frozenP = -1, frozenGap = -1, frozenNr = -1, frozenLap = -1, frozenLine = -1,
            frozenElapsed = -1;
    int32_t nr = -1, change = -1, gap = -1, lap = -1, p = -1, line = -1, elapsed = -1, lsp = -1,
            ld = -1, driver = -1, lastLap = -1;
};

// The texts of one fill, with the session's values it reads.
class RunningOrderState::RowFill
{
public:
    // m_unit is the number of time units in a second: with a TimeUnit of 10 it is 10000, so a gap
    // of 12500 reads as 1.25 seconds. A TimeUnit of 0 or less counts as 1, which keeps the
    // divisions valid. The object refers to the state and must not outlive it.
    RowFill(const RunningOrderState &state, const SessionModel &model)
        : m_state(state)
        , m_showMinutes(model.ShowMinutes)
        , m_unit(1000.0 * (model.ViewSessionInfo.TimeUnit > 0 ? model.ViewSessionInfo.TimeUnit : 1))
    { }

    QString gapText(int64_t value) const
    {
        const double seconds = double(value) / m_unit;
        return m_showMinutes ? SecondsToTimeText(seconds, true, m_state.DisplayPrecision)
                             : FixedSecondsText(seconds, 7, m_state.DisplayPrecision);
    }
    QString elapsedText(int64_t value) const
    {
        return SecondsToTimeText(double(value) / m_unit, true, m_state.DisplayPrecision);
    }
    // Unlike the gap and elapsed texts, the value is formatted as it comes, without dividing by
    // m_unit. Speed goes before the minutes form and shows at most 3 decimals, even when
    // DisplayDigits is higher.
    QString lastLapText(double value) const
    {
        const int32_t digits = m_state.Settings.DisplayDigits;
        if (m_state.Checks.ShowSpeed)
            return FixedSecondsText(value, 6, std::min(digits, 3));
        if (m_showMinutes)
            return SecondsToTimeText(value, true, digits);
        return FixedSecondsText(value, 6, digits);
    }

private:
    const RunningOrderState &m_state;
    bool m_showMinutes;
    double m_unit;
};

RunningOrderState::Columns RunningOrderState::findColumns() const
{
    // Index 0 holds the place numbers, so it counts as not found. The index test must come before
    // the width is read, because columnOf can give a negative index.
    const auto shown = [this](const QString &title) {
        const int32_t c = columnOf(title);
        return c > 0 && m_widths[size_t(c)] > 0 ? c : -1;
    };
    const auto found = [this](const QString &title) {
        const int32_t c = columnOf(title);
        return c > 0 ? c : -1;
    };
    Columns k;
    k.frozenP = shown(u"P-"_s);
    k.frozenGap = shown(u"Gap-"_s);
    k.frozenNr = shown(u"Nr-"_s);
    k.frozenLap = shown(u"Lap-"_s);
    k.frozenLine = shown(u"Line-"_s);
    k.frozenElapsed = shown(u"Elapsed-"_s);
    k.nr = shown(u"Nr"_s);
    k.change = shown(u"\u00b1"_s);
    k.gap = shown(u"Gap"_s);
    k.lap = shown(u"Lap"_s);
    k.p = shown(u"P"_s);
    k.line = shown(u"Line"_s);
    k.elapsed = shown(u"Elapsed"_s);
    k.lsp = shown(u"LSP"_s);
    k.ld = shown(u"LD"_s);
    // The driver and last-lap texts are kept whatever the width, for copies and a later show.
    k.driver = found(u"Driver"_s);
    k.lastLap = found(u"LastLap"_s);
    return k;
}

// Lowers Filling as well, so that the next fill is not turned away at its Filling test. Callers in
// this fill carry on with their remaining steps afterwards.
void RunningOrderState::showError()
{
    Filling = false;
    Caption = u"Error"_s;
}

// The time a stop costs, in the session's time units: PitStopTime plus the time to refuel. A fuel
// amount of 30 at a flow rate of 3 takes 10 seconds, which is 100000 units with a TimeUnit of 10.
// Without the option, a team car in the field, a record for its current lap or a positive flow
// rate, the plain PitStopTime is returned.
int32_t RunningOrderPostPitTime(const SessionModel &model, const RunningOrderChecks &checks,
    const RunningOrderSettings &settings)
{
    const int32_t stop = settings.PitStopTime;
    const int32_t index = model.TeamCarIndex;
    if (!checks.PostPitCar || index < 0 || index >= model.ViewCompetitors.length())
        return stop;
    const TCompetitorInfo &car = model.ViewCompetitors[index];
    // Ensures that the list is long enough for the LapList[car.Laps] read below, and that the flow
    // rate can be divided by.
    if (car.LapList.length() <= car.Laps || settings.FuelFlowRate <= 0)
        return stop;
    const TSessionInfo &live = model.LiveSessionInfo;
    // The fuel to add is capped at what the car can hold.
    const double fuel = std::min(car.FuelCapacity, car.LapList[car.Laps].FuelUsed);
    const int64_t refuel = roundTo<int64_t>(
        fuel / settings.FuelFlowRate * 1000.0 * (live.TimeUnit > 0 ? live.TimeUnit : 1));
    return checkedNarrow<int32_t>(checkedAdd(refuel, int64_t(stop)));
}

void RunningOrderState::FillRunningOrderGrid(const SessionModel &model)
{
    // A paused grid keeps its texts; the prefix is added once, however often the fill is called.
    if (Checks.Pause) {
        if (!Caption.contains(u"PAUSED"_s))
            Caption.prepend(u"PAUSED - "_s);
        return;
    }
    // A fill that starts while another is under way returns at once instead of writing into the
    // same table.
    if (Filling) {
        if (!Docked)
            Caption = u"?"_s;
        return;
    }
    Filling = true;
    // From here on the blend fill is responsible for lowering Filling. An empty blend order falls
    // through to the normal fill.
    if (Checks.BlendLine && !BlendOrder.isEmpty()) {
        FillBlendColumns(model);
        return;
    }

    // The frozen columns come and go with the frozen order.
    const int32_t p = columnOf(u"P-"_s);
    // True when the columns and the order disagree: shown with no frozen order, or hidden with
    // one. This must come before fillRows, whose findColumns reads the widths.
    if (p >= 0 && (FrozenOrder.isEmpty() == (m_widths[size_t(p)] > 0)))
        titles();

    int32_t postPitTime = Settings.PitStopTime;
    // On failure postPitTime keeps the plain PitStopTime set above, and the fill goes on under the
    // error caption.
    try {
        postPitTime = RunningOrderPostPitTime(model, Checks, Settings);
    } catch (const std::exception &) {
        showError();
    }

    // Row 0 is never a car's row, so 0 means that no team car was found. fillRows sets it while
    // writing the "Nr" cells and also sizes the table, so the gap columns can only follow it.
    int32_t teamRow = 0;
    fillRows(model, FrozenOrder, false, &teamRow);

    if (Checks.Gap2Us && teamRow > 0) {
        fillTeamGaps(model, u"Gap2Us"_s, teamRow, postPitTime);
        fillTeamGaps(model, u"BehindUs"_s, teamRow, postPitTime);
    }
    Filling = false;
}

void RunningOrderState::FillBlendColumns(const SessionModel &model)
{
    // The destructor lowers Filling on every way out. That matters here because in blend mode
    // fillRows lets exceptions pass through.
    struct ClearFilling
    {
        bool &filling;
        ~ClearFilling() { filling = false; }
    } clear {Filling};
    fillRows(model, BlendOrder, true, nullptr);
}

void RunningOrderState::fillRows(
    const SessionModel &model, const TRunningOrderArray &reference, bool blend, int32_t *teamRow)
{
    const Columns k = findColumns();
    const RowFill texts(*this, model);
    // Counts the title row too, since element 0 of an order is not used as a car. A live order of
    // length 11 beside a reference of 9 gives 10 data rows; short or empty orders still give 3.
    const auto rowCount = int32_t(std::max<int64_t>({reference.length(), LiveOrder.length(), 4}));
    m_cells.setRowCount(rowCount - 1);
    // Grid row g is data row g - 1; rows beyond the grid (frozen rows pushed down by the safety
    // row) are not kept.
    const auto set = [this, rowCount](int32_t row, int32_t column, const QString &text) {
        // A column of -1 is ignored, so callers can pass hidden columns without testing them
        // first.
        if (column >= 0 && row >= 1 && row < rowCount)
            m_cells.at(row - 1, column).Text = text;
    };
    const int32_t frozenColumns[]
        = {k.frozenP, k.frozenGap, k.frozenNr, k.frozenLap, k.frozenLine, k.frozenElapsed};
    const auto emptyFrozen = [&](int32_t row) {
        for (const int32_t column : frozenColumns)
            set(row, column, QString());
    };

    // A safety car heading the live order stands beside no frozen car: the frozen order goes one
    // row down, its first car level with the first car behind the safety car.
    const auto guarded = [this, blend](const auto &section) {
        // Blend mode leaves exceptions to the caller of FillBlendColumns. Otherwise a failure sets
        // the error caption, keeps the cells written so far and lets the next section run.
        if (blend) {
            section();
            return;
        }
        try {
            section();
        } catch (const std::exception &) {
            showError();
        }
    };
    int32_t d = 0;
    guarded([&] {
        if (LiveOrder.length() > 1 && LiveOrder[1].ClassName == u"Safety"_s) {
            d = 1;
            emptyFrozen(1);
        }
    });

    const TSessionInfo &view = model.ViewSessionInfo;
    // Brought to the same units as LineTime, so that the two can be subtracted in the stale test.
    const double now = view.ElapsedSeconds * 1000.0 * (view.TimeUnit > 0 ? view.TimeUnit : 1);
    const int64_t bestRolling = model.GreenRollingLap.LapTime;
    const bool staleTest = !blend && !Checks.StartGrid && !Checks.Restart && bestRolling > 0;
    // Half the best rolling green lap, but never under 100000 units: a lap of 900000 gives 450000,
    // one of 150000 gives 100000 rather than 75000.
    const double staleAfter = std::max(double(bestRolling) / 2.0, 100000.0);
    const QString &teamNumber = model.TeamCarInfo.Number;
    // A caution threshold of 0 turns the caution rules off, and the green ones apply even under a
    // yellow status.
    const bool caution = view.TrackStatus.startsWith(u'Y') && CautionGapThreshold > 0;

    guarded([&] {
        for (int32_t r = 1; r < rowCount; ++r) {
            // Place number and frozen cells go to row g, live cells to row r. With a safety car in
            // front, the last g lies past the grid and set drops it.
            const int32_t g = r + d;
            set(g, 0, QString::number(r));
            // One mark serves the whole row: a cell takes over what an earlier one left until it
            // is cleared or assigned anew. Changing the order of the blocks therefore changes the
            // letters written.
            QString mark;

            // Frozen (or blend) cells.
            if (r < reference.length()) {
                const TRunningOrderDetail &f = reference[r];
                set(g, k.frozenP, mark + QString::number(f.Position));
                set(g, k.frozenGap, mark + texts.gapText(f.Gap));
                if (k.frozenNr >= 0) {
                    if (f.LineName.isEmpty() || hasPit(f.LineName)
                        || (!blend && f.Status == u"P"_s))
                        mark += u'P';
                    // A star for a car that is still in the live order but has not crossed a line
                    // for longer than staleAfter.
                    if (staleTest) {
                        const int32_t i = FindCarInOrder(f.Number, LiveOrder);
                        if (i >= 0 && now - double(LiveOrder[i].LineTime) > staleAfter)
                            mark += u'*';
                    }
                    set(g, k.frozenNr, mark + f.Number);
                }
                set(g, k.frozenLap, mark + QString::number(int64_t(f.Lap) + 1));
                // The letter goes in front here, and only if the name does not already begin with
                // "P", so it is not doubled.
                const bool pitLetter = !blend && f.Status == u"P"_s && !f.LineName.startsWith(u'P');
                set(g, k.frozenLine, pitLetter ? u"P"_s + f.LineName : f.LineName);
                set(g, k.frozenElapsed, texts.elapsedText(f.LineTime));
            } else {
                emptyFrozen(g);
            }

            // Live cells.
            if (r >= LiveOrder.length()) {
                // The table may hold texts from an earlier fill with more cars, so the live cells
                // are emptied rather than skipped.
                for (const int32_t column : {k.nr, k.change, k.gap, k.lap, k.p, k.line, k.elapsed})
                    set(r, column, QString());
                // The blend fill does not write these four columns, so it leaves their texts as
                // they are.
                if (!blend) {
                    for (const int32_t column : {k.lastLap, k.lsp, k.ld, k.driver})
                        set(r, column, QString());
                }
                continue;
            }
            const TRunningOrderDetail &c = LiveOrder[r];
            // Null in the last row, as previous is in row 1, so the comparisons with a neighbour
            // below must test them first.
            const TRunningOrderDetail *next
                = r + 1 < LiveOrder.length() ? &LiveOrder[r + 1] : nullptr;
            const TRunningOrderDetail *previous = r > 1 ? &LiveOrder[r - 1] : nullptr;
            if (k.nr >= 0) {
                if (!blend && teamRow && !teamNumber.isEmpty() && c.Number == teamNumber)
                    *teamRow = r;
                // The flag letter replaces the mark, and the star for a car other than the
                // reference's in this place is added behind it. "Y*12" is then painted as "12" on
                // yellow.
                if (!c.LineFlag.isEmpty() && QStringView(u"GKRUY").contains(c.LineFlag.front()))
                    mark = c.LineFlag.front();
                if (r < reference.length() && reference[r].Number != c.Number)
                    mark += u'*';
                // Pit replaces flag and star altogether. A car frozen on track and now with pit
                // status gives "*P12", one already in the pits at the freeze "P12".
                if (c.LineName.isEmpty() || hasPit(c.LineName) || (!blend && c.Status == u"P"_s)) {
                    // Pitted since the freeze: on track ("T", a line without "P") when frozen.
                    const int32_t f = FindCarInOrder(c.Number, FrozenOrder);
                    const bool wasOnTrack = f >= 0 && !hasPit(FrozenOrder[f].LineName)
                        && (blend || FrozenOrder[f].Status == u"T"_s);
                    mark = wasOnTrack ? u"*P"_s : u"P"_s;
                }
                set(r, k.nr, mark + c.Number);
            }
            set(r, k.change, QString::number(c.PlaceChange));
            if (k.gap >= 0) {
                // Under caution a large gap is marked, under green a small one.
                const int64_t gap = c.Gap;
                mark.clear();
                // With a caution threshold of 20000, a gap of 25000 gets "R", 15000 gets "O" and
                // 8000 nothing. With a green threshold of 5000, 3000 gets "R", 7000 gets "Y" and
                // 10000 nothing. A gap of 0 or less is never marked.
                if (caution) {
                    if (gap > 0 && gap > CautionGapThreshold)
                        mark = u"R"_s;
                    else if (gap > 0 && gap > CautionGapThreshold / 2)
                        mark = u"O"_s;
                } else if (gap > 0 && gap < GapThreshold) {
                    mark = u"R"_s;
                } else if (gap > 0 && gap < 2 * int64_t(GapThreshold)) {
                    mark = u"Y"_s;
                }
                set(r, k.gap, mark + texts.gapText(c.Gap));
            }
            if (k.lap >= 0) {
                if (next && c.Lap > next->Lap)
                    mark = u"Y"_s;
                set(r, k.lap, QString::number(c.Lap));
            }
            if (k.p >= 0) {
                // Compares scoring position with running order among cars on the same lap, a later
                // rule replacing an earlier one. For positions 3, 5, 4 in a row, the car in 5 gets
                // "G" because a better placed car follows it, and the car in 4 gets the star.
                // Position 1 gets "G" whatever its neighbours.
                mark.clear();
                if (next && c.Position > next->Position && c.Lap == next->Lap)
                    mark = u"G"_s;
                if (previous && c.Position < previous->Position && c.Lap == previous->Lap)
                    mark = u"*"_s;
                if (c.Position == 1)
                    mark = u"G"_s;
                set(r, k.p, mark + QString::number(c.Position));
            }
            // The pit letter goes at the end, where the drawing cuts it off again. Line and
            // elapsed time also carry the row's current mark, so with the "P" column shown they
            // take its colour.
            const bool pitStatus = !blend && c.Status == u"P"_s;
            set(r, k.line, mark + c.LineName + (pitStatus ? u"P"_s : QString()));
            set(r, k.elapsed, mark + texts.elapsedText(c.LineTime));
            if (blend)
                continue;
            set(r, k.lsp, QString::number(c.LapsSincePit));
            set(r, k.ld, QString::number(c.LapsDown));
            set(r, k.driver, c.Name);
            if (k.lastLap >= 0)
                set(r, k.lastLap, texts.lastLapText(c.LastLap));
        }
    });
}

// Fills one gap column around the team car in row t, reading live order element i for grid row i,
// so the table must already be sized by fillRows. Each pass has its own try block: a failure in
// one, such as a sum out of range, keeps what it has written and the others still run.
void RunningOrderState::fillTeamGaps(
    const SessionModel &model, const QString &title, int32_t t, int32_t postPitTime)
{
    const int32_t column = columnOf(title);
    if (column < 0)
        return;
    // A column of width 0 is opened on its first fill.
    if (m_widths[size_t(column)] == 0)
        m_widths[size_t(column)] = Gap2UsWidth;
    const RowFill texts(*this, model);
    const bool gap2Us = title == u"Gap2Us"_s;
    const int64_t lapTime = model.TeamCarInfo.LapTime;
    const int32_t last = m_cells.rowCount(); // the grid's last row
    const auto cell
        = [this, column](int32_t row) -> QString & { return m_cells.at(row - 1, column).Text; };
    // Shared by both passes, so that at most one rejoin point is marked; the cars behind are tried
    // first.
    bool placed = false;

    // Behind: the gaps summed down the order; a stop rejoins behind the first car beyond it.
    try {
        int32_t s = 0;
        for (int32_t i = t + 1; i < LiveOrder.length(); ++i) {
            // A car in the pit lane shows "Pit" and its gap is not added to the sum.
            if (hasPit(LiveOrder[i].LineName)) {
                cell(i) = u"Pit"_s;
                continue;
            }
            s = checkedAdd(s, LiveOrder[i].Gap);
            // For "Gap2Us" a negative sum is also tried with one lap added.
            const bool rejoin = gap2Us ? s > postPitTime || (s < 0 && s + lapTime > postPitTime)
                                       : s > postPitTime;
            // With a stop of 40000 and gaps of 15000 and 30000, the sums are 15000 and 45000: the
            // second car is the first beyond the stop and gets "--", the row above it "+". The row
            // above must already be written, since its sign is put before its text.
            if (Checks.PostPitCar && !placed && rejoin) {
                placed = true;
                cell(i - 1).prepend(u'+');
                cell(i) = u"--"_s + texts.gapText(s);
            } else {
                cell(i) = texts.gapText(s);
            }
        }
    } catch (const std::exception &) {
        showError();
    }

    // Ahead: the gaps summed up the order, passing over cars in the pit lane.
    try {
        int32_t s = 0;
        for (int32_t i = t - 1; i >= 1; --i) {
            if (hasPit(LiveOrder[i].LineName)) {
                cell(i) = u"Pit"_s;
                continue;
            }
            // Looks for the next car below that is not in the pit lane, whose Gap leads up to this
            // one. With a Gap of 20000 for the team car and 15000 for the car ahead, the rows
            // above show -20000 and -35000.
            int32_t j = i + 1;
            while (j < LiveOrder.length() && hasPit(LiveOrder[j].LineName))
                ++j;
            if (j < LiveOrder.length())
                s = checkedSub(s, LiveOrder[j].Gap);
            // "BehindUs" adds a lap to turn the same distance round: -20000 with a lap of 900000
            // gives 880000.
            const QString value = texts.gapText(gap2Us ? int64_t(s) : s + lapTime);
            // The signs are the other way round from the pass above: this row gets "+" and the one
            // below it "--". With a lap of 900000 and a stop of 300000, a sum of -650000 is the
            // first to qualify, as 250000 is left.
            if (Checks.PostPitCar && !placed && s + lapTime < postPitTime) {
                placed = true;
                cell(i + 1).prepend(u"--"_s);
                cell(i) = u"+"_s + value;
            } else {
                cell(i) = value;
            }
        }
    } catch (const std::exception &) {
        showError();
    }

    try {
        // Neither pass found a place, so the rejoin is marked between the grid's last row and its
        // first.
        if (Checks.PostPitCar && !placed) {
            cell(last).prepend(u'+');
            cell(1).prepend(u"--"_s);
        }
    } catch (const std::exception &) {
        showError();
    }
    // Written last, so it replaces any sign the passes put on the team car's own row. It begins
    // with a single minus, so the drawing does not take it for a rejoin mark.
    try {
        cell(t) = u"-.---"_s;
    } catch (const std::exception &) {
        showError();
    }
}

} // namespace vantrel
