/*
 * Keeps a window's live order and blend order and brings its caption and grid up to date from the
 * session model. A refresh first lets a start or restart order take the live order's place,
 * rebuilds the live order from the scoreboard when GridLap is still negative, then fills the grid.
 * The two crossing hooks move one car within the blend order as it passes a line. Place changes
 * are measured against the frozen or the blend order, whichever the Blend Line check selects.
 */
#include "analysis/runningorder/runningorderstate.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString PausedPrefix = u"PAUSED - "_s;

// A unit of zero or less counts as 1, so dividing by it stays defined. With a unit of 10, a time
// of 305000 is 305000 / 1000 / 10 = 30.5 seconds.
int32_t timeUnitOf(const TSessionInfo &info)
{
    return info.TimeUnit > 0 ? info.TimeUnit : 1;
}

// The car at a scoreboard position, or null for an index outside the field.
const TCompetitorInfo *boardCarAt(
    const TArrayOfScoreboard &board, int64_t position, const ArrayOfCompetitors &cars)
{
    if (position < 0 || position >= board.length())
        return nullptr;
    const int32_t index = board[position].CompetitorIndex;
    if (index < 0 || index >= cars.length())
        return nullptr;
    return &cars[index];
}

// Service and safety vehicles, by the upper-case first letter of their number.
bool serviceNumber(const QString &number)
{
    // The empty test comes first because front() needs a character. "E" is not in the set, so
    // emergency cars get their own rules in the live order.
    return number.isEmpty() || QStringView(u"FMSWX").contains(number.front());
}

// A blend-order row: only what the blend columns show is kept.
TRunningOrderDetail crossingRow(const TCompetitorInfo &car)
{
    TRunningOrderDetail row;
    row.Number = car.Number;
    row.Gap = car.GapOnTrack;
    row.LineName = car.Telemetry.LastLineName;
    row.LineTime = car.Telemetry.LastLineTime;
    row.LineFlag = car.Telemetry.String384;
    // Laps here, where the live order takes CurrentLap, so the two lap numbers of a car need not
    // agree.
    row.Lap = car.Laps;
    row.Position = car.Rank;
    row.Status = car.Status == u"Active"_s ? u"T"_s : u"P"_s;
    return row;
}

// The number of the car furthest round the lap among the track order's positions: most laps,
// then the later line, then the earlier crossing; the earlier position on a full tie.
QString furthestCarNumber(const SessionModel &model)
{
    const TArrayOfScoreboard &board = model.TrackOrderScoreboard;
    const TCompetitorInfo *best = nullptr;
    for (int64_t p = 1; p < board.length(); ++p) {
        const TCompetitorInfo *car = boardCarAt(board, p, model.ViewCompetitors);
        if (!car)
            continue;
        if (!best) {
            best = car;
            continue;
        }
        // The time is negated so that the earlier crossing compares greater: on equal laps and
        // line, 5000 beats 5200 because -5000 > -5200.
        const auto key = [](const TCompetitorInfo *c) {
            return std::tuple(
                c->Laps, c->Telemetry.LastLineIndex, -int64_t(c->Telemetry.LastLineTime));
        };
        if (key(car) > key(best))
            best = car;
    }
    return best ? best->Number : QString();
}

} // namespace

RunningOrderState::RunningOrderState()
{
    setColumns(DefaultRunningOrderTitles(), std::vector<int32_t>(20, 64));
}

void RunningOrderState::setColumns(const QStringList &titles, const std::vector<int32_t> &widths)
{
    const auto count = int32_t(titles.size());
    // Cells are carried over by column index: going from 20 to 22 columns copies 0 to 19. With an
    // unchanged count the table stays as it is and only the titles are rewritten.
    if (count != m_cells.columnCount()) {
        CellTable table(m_cells.rowCount(), count);
        const int32_t kept = std::min(count, m_cells.columnCount());
        for (int32_t r = 0; r < table.rowCount(); ++r) {
            for (int32_t c = 0; c < kept; ++c)
                table.at(r, c) = m_cells.at(r, c);
        }
        m_cells = std::move(table);
    }
    for (int32_t c = 0; c < count; ++c)
        m_cells.title(c).Text = titles.at(c);
    // Starting from zero hides columns that have no width given; surplus widths are ignored.
    m_widths.assign(size_t(count), 0);
    for (size_t c = 0; c < m_widths.size() && c < widths.size(); ++c)
        m_widths[c] = widths[c];
}

int32_t RunningOrderState::columnOf(const QString &title) const
{
    for (int32_t c = 0; c < m_cells.columnCount(); ++c) {
        if (m_cells.title(c).Text == title)
            return c;
    }
    return -1;
}

void RunningOrderState::titles()
{
    // Calling an empty std::function throws, so a window without a builder is skipped. The builder
    // may change the columns, so a column index found before this call can be stale after it.
    if (UpdateTitles)
        UpdateTitles();
}

void RunningOrderState::AddStartFinishCrossing(const SessionModel &model, int32_t carIndex)
{
    if (BlendOrder.isEmpty() || carIndex < 0 || carIndex >= model.LiveCompetitors.length())
        return;
    const TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    const int32_t p = FindCarInOrder(car.Number, BlendOrder);
    if (p >= 0) {
        if (LiveOrder.isEmpty())
            return;
        BlendOrder.remove(p);
        // The head of the queue crossed: the car furthest round the lap heads it again. The
        // crossing car is out of the rotation and goes last, so every car keeps one row.
        if (p == 1 && BlendOrder.length() > 2) {
            // For rows A, B, C, D with A crossing and C furthest round, B, C, D turns to C, D, B
            // and A is appended: C, D, B, A.
            const QString head = furthestCarNumber(model);
            std::vector<TRunningOrderDetail> rows(BlendOrder.begin() + 1, BlendOrder.end());
            // The turn count is bounded: if the head has no row here, a full round of turns leaves
            // the rows as they were.
            for (size_t turn = 0; turn < rows.size() && rows.front().Number != head; ++turn)
                std::rotate(rows.begin(), rows.begin() + 1, rows.end());
            for (size_t i = 0; i < rows.size(); ++i)
                BlendOrder[int64_t(i) + 1] = rows[i];
        }
    }
    BlendOrder.append(crossingRow(car));
}

void RunningOrderState::AddBlendLineCrossing(const SessionModel &model, int32_t carIndex)
{
    if (BlendOrder.isEmpty() || carIndex < 0 || carIndex >= model.LiveCompetitors.length())
        return;
    const TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    int32_t g = FindCarInOrder(car.Number, BlendOrder);
    // The blank row only makes room; the shift below moves it to the target, where the car's data
    // overwrites it.
    if (g < 0)
        g = int32_t(BlendOrder.append(TRunningOrderDetail {}));

    const TArrayOfScoreboard &board = model.RunningOrderScoreboard;
    const int32_t r = car.RunningPosition;
    const TCompetitorInfo *first = boardCarAt(board, 1, model.ViewCompetitors);
    int32_t t = 1;
    if (r > 1 && !(first && first->Number == car.Number)) {
        // A prior car outside the field is looked up by an empty number.
        const TCompetitorInfo *prior = boardCarAt(board, int64_t(r) - 1, model.ViewCompetitors);
        // The empty number finds the blank row 0, which makes t 1 and puts the car at the top.
        const QString priorNumber = prior ? prior->Number : QString();
        t = std::min(FindCarInOrder(priorNumber, BlendOrder) + 1, int32_t(BlendOrder.high()));
    }
    // Zero comes from -1 + 1: the prior car has a number but no row in the blend order, so there
    // is no place to insert behind.
    if (t == 0) {
        Caption = u"Could not find prior Car"_s;
        return;
    }
    int32_t target = t;
    // Moving up, from g = 5 to t = 3, rows 3 and 4 slide down to 4 and 5 and row 3 is free. Moving
    // down, from g = 2 to t = 5, rows 3 and 4 slide up to 2 and 3, so the free row is 4, one less
    // than t.
    if (t <= g) {
        for (int32_t i = g; i > t; --i)
            BlendOrder[i] = BlendOrder[i - 1];
    } else {
        for (int32_t i = g; i < t - 1; ++i)
            BlendOrder[i] = BlendOrder[i + 1];
        target = t - 1;
    }
    BlendOrder[target] = crossingRow(car);

    FillBlendColumns(model);
    if (Checks.BlendLine) {
        const double seconds
            = double(car.Telemetry.LastLineTime) / 1000.0 / timeUnitOf(model.ViewSessionInfo);
        Caption = u"BlendedFreeze at: "_s + SecondsToTimeText(seconds, true, 4);
    }
}

void RunningOrderState::RefreshRunningOrder(const SessionModel &model)
{
    // Position 0 holds no car, so a length of 1 means an empty field; the orders, grid and caption
    // then stay as they are.
    if (model.RunningOrderScoreboard.length() <= 1)
        return;
    if (Checks.Pause) {
        // Tested first so that repeated refreshes while paused do not stack the prefix.
        if (!Caption.contains(PausedPrefix))
            Caption.prepend(PausedPrefix);
        return;
    }
    Caption.remove(PausedPrefix);

    if (Checks.StartGrid)
        BuildStartGrid(model);
    if (Checks.Restart)
        BuildRestartOrder(model);
    // Must follow the two builders, which set GridLap when they find their lap and leave it
    // negative when they do not; the live order is then the fallback. While GridLap stays at 0 or
    // more the live order is not rebuilt, even with both checks off.
    if (GridLap < 0)
        rebuildLiveOrder(model);
    FillRunningOrderGrid(model);
    // Comes last because it replaces whatever caption the start or restart order wrote.
    if (Checks.ShowLastCaronLap)
        lastCarCaption(model);
}

void RunningOrderState::rebuildLiveOrder(const SessionModel &model)
{
    const TArrayOfScoreboard &board = model.RunningOrderScoreboard;
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    const TSessionInfo &view = model.ViewSessionInfo;
    const int64_t n = board.length();

    // Under a caution the order starts behind the safety car.
    int64_t s = 1;
    if (view.RunType == u"R"_s
        && (view.TrackStatus.startsWith(u'Y') || view.TrackStatus.startsWith(u'U'))) {
        // With several active safety cars the last one on the scoreboard sets s.
        for (int64_t p = 1; p < n; ++p) {
            const TCompetitorInfo *car = boardCarAt(board, p, cars);
            if (car && car->Number.contains(u"SC"_s) && car->Status == u"Active"_s)
                s = p;
        }
    }
    const bool green = view.TrackStatus.startsWith(u'G');
    const double now = view.ElapsedSeconds * 1000.0 * timeUnitOf(view);
    const double lapUnits = 1000.0 * timeUnitOf(model.LiveSessionInfo);
    const TRunningOrderArray &reference = Checks.BlendLine ? BlendOrder : FrozenOrder;

    // Built apart and put in place at the end, so a failure leaves the previous order.
    TRunningOrderArray order;
    // Room for one row per scoreboard position is enough, since no position is taken twice: pass 3
    // runs only when s > 1, and then passes 1 and 2 take active cars and pass 3 the others.
    order.setLength(n);
    int32_t c = 0;
    const auto take = [&](int pass, int64_t p) {
        const TCompetitorInfo *car = boardCarAt(board, p, cars);
        if (!car)
            return;
        const QString &number = car->Number;
        if (HiddenCars.contains(number))
            return;
        if (pass == 1 && green && (number.startsWith(u"SC"_s) || number.startsWith(u'E')))
            return;
        if (pass != 2 && serviceNumber(number))
            return;
        if (pass == 1) {
            const bool emergency = number.startsWith(u'E');
            // Exclude Emergency (E) Cars holds whether or not Hide Inactive is checked.
            if (emergency && Checks.ExcludeEmergencyCars)
                return;
            // Hides by age, not by Status: with a lap time of 30000, a car last seen at 65000 is
            // dropped at 100000, because 35000 exceeds its lap. A car without a lap time stays.
            if (Checks.HideInactive && car->LapTime > 0 && !number.startsWith(u"SC"_s) && !emergency
                && now - double(car->Telemetry.LastLineTime) > double(car->LapTime))
                return;
        }
        const bool active = car->Status == u"Active"_s;
        // With s at 1 there is no third pass, so inactive cars keep their scoreboard place here.
        if (pass != 3 && s != 1 && !active)
            return;
        if (pass == 3 && active)
            return;

        ++c;
        TRunningOrderDetail &row = order[c];
        row.Number = number;
        row.Name = RunningOrderName(*car, Checks.ShowLastName);
        row.Gap = car->GapOnTrack;
        row.LineName = car->Telemetry.LastLineName;
        row.LineTime = car->Telemetry.LastLineTime;
        row.LineFlag = car->Telemetry.String384;
        row.Lap = car->CurrentLap;
        row.LastLap = Checks.ShowSpeed ? car->LastLapSpeed : double(car->LapTime) / lapUnits;
        // LineRank also serves a hidden window, whatever Live Rank says.
        row.Position = Checks.LiveRank || !Visible ? car->LineRank : car->Rank;
        row.Status = active ? u"T"_s : u"P"_s;
        row.ClassName = car->ClassName;
        row.LapsDown = car->LapsDown;
        // Laps is widened before the subtraction, and the result is range-checked when narrowed
        // back.
        row.LapsSincePit = checkedNarrow<int32_t>(checkedSub(int64_t(car->Laps), car->LastPitLap));
        row.PlaceChange = 0;
        if (!reference.isEmpty()) {
            const int32_t f = FindCarInOrder(number, reference);
            if (f >= 0) {
                // Row 3 for a car on row 5 of the reference gives -2, so a negative value is a
                // gain.
                row.PlaceChange = c - f;
                // A safety car heading the order is no place.
                if (n > 2 && order[1].ClassName == u"Safety"_s)
                    --row.PlaceChange;
            }
        }
    };
    // With active cars at positions 1 to 6 and "SC1" at 3, pass 1 yields 4, 5, 6 and pass 2 adds
    // 1, 2.
    for (int64_t p = s; p < n; ++p)
        take(1, p);
    for (int64_t p = 1; p < s; ++p)
        take(2, p);
    if (s > 1) {
        for (int64_t p = 1; p < n; ++p)
            take(3, p);
    }
    // Drops the unused rows at the end; the extra one is the blank row 0.
    order.setLength(int64_t(c) + 1);
    LiveOrder = order;
}

void RunningOrderState::lastCarCaption(const SessionModel &model)
{
    // The two indexes belong to different lists, the last car to ViewCompetitors and the checker
    // to LiveCompetitors, so each is checked against its own.
    const int32_t k = FindLastCarOnLap(model);
    const int32_t checker = model.LiveSessionInfo.Int1149;
    const bool checkerValid = checker >= 0 && checker < model.LiveCompetitors.length();
    const bool lastValid = k >= 0 && k < model.ViewCompetitors.length();
    const QString checkerText = checkerValid
        ? u"First Car Checker: "_s + model.LiveCompetitors[checker].Number
        : QString();
    const QString lastText
        = lastValid ? u"Last Car On Lap: "_s + model.ViewCompetitors[k].Number : QString();
    if (lastValid && checkerValid)
        Caption = checkerText + u" "_s + lastText;
    else if (lastValid)
        Caption = lastText;
    else if (checkerValid)
        Caption = checkerText;
    else
        Caption = u"Running Order"_s;
}

QString RunningOrderName(const TCompetitorInfo &car, bool lastNameOnly)
{
    if (!car.Driver.isEmpty()) {
        if (!lastNameOnly)
            return car.Driver;
        // Works on a copy because NextField cuts the first word off the string it is given: "First
        // Last" leaves "Last".
        QString rest = car.Driver;
        NextField(u" "_s, rest);
        return rest;
    }
    return lastNameOnly ? car.LastName : car.FirstName + u" "_s + car.LastName;
}

} // namespace vantrel
