#include "model/sortedorders.h"

#include "model/orderinsertion.h"
#include "platform/checked.h"
#include "platform/dynarray.h"

#include <QString>

#include <limits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

enum class Step {
    Ahead, // A takes the place of B and moves on up
    Stop, // A stays; the insertion ends
    Skip, // A stays, but the walk goes on with the next pair further up
};

// Inserts every taken car of field into board in array order, moving each
// forward while compare says so. Returns the number of placed cars; board
// ends with that many entries after its placeholder. With guarded set, a
// bad index ends the collection and keeps the cars placed so far.
//
// Runs over the whole field at every crossing, comparing each car with up to
// all the cars before it. The fields the order reads are copied once per car
// (keyOf) into a short list by field position: the comparisons then read that
// list instead of a few fields of two large records each, which missed the
// caches at nearly every step.
template<typename Taken, typename KeyOf, typename Compare>
int32_t insertCars(const ArrayOfCompetitors &field, TArrayOfScoreboard &board, Taken taken,
    KeyOf keyOf, Compare compare, bool guarded)
{
    using Key = decltype(keyOf(std::declval<const TCompetitorInfo &>()));
    thread_local std::vector<Key> keys;

    const int64_t n = field.length();
    board.setLength(n + 1);
    int32_t m = 0;
    try {
        // Every index below is a field position under n placed by this loop,
        // and the board holds n + 1 entries, so they are read without the
        // per-access checks.
        const std::vector<TCompetitorInfo> &cars = field.vector();
        keys.resize(size_t(n));
        const auto places = board.begin();
        for (int32_t i = 0; i < n; ++i) {
            const TCompetitorInfo &car = cars[size_t(i)];
            if (car.DisplayNumber.isEmpty() || !taken(car))
                continue;
            keys[size_t(i)] = keyOf(car);
            ++m;
            places[m].CompetitorIndex = i;
            for (int32_t j = m; j >= 2; --j) {
                const Step step = compare(keys[size_t(places[j].CompetitorIndex)],
                    keys[size_t(places[j - 1].CompetitorIndex)]);
                if (step == Step::Stop)
                    break;
                if (step == Step::Ahead)
                    std::swap(places[j].CompetitorIndex, places[j - 1].CompetitorIndex);
            }
        }
    } catch (const RangeError &) {
        if (!guarded)
            throw;
    }
    board.setLength(m + 1);
    return m;
}

Step aheadWhen(bool ahead)
{
    return ahead ? Step::Ahead : Step::Stop;
}

struct BestTimeKey
{
    int64_t time;
    int64_t elapsedTime;
    int32_t laps;
};

// Best-time rule shared by the best-time and best-valid-lap orders: a time
// beats no time and a slower time; between cars without a time, more laps and
// then the earlier elapsed time. A negative time never moves.
Step byBestTime(const BestTimeKey &a, const BestTimeKey &b)
{
    if (a.time >= 1)
        return aheadWhen(b.time == 0 || b.time > a.time);
    if (a.time == 0 && b.time == 0)
        return aheadWhen(a.laps > b.laps || (a.laps == b.laps && a.elapsedTime < b.elapsedTime));
    return Step::Stop;
}

struct LastLapKey
{
    int64_t lapTime;
    double seenUntil; // two of its own lap times after its last lap end
    int32_t rank;
    bool active;
};

struct LineKey
{
    int64_t lineElapsed;
    int64_t crossingTOD;
    int32_t currentLap;
    int32_t line;
    int32_t projectedBestTime;
};

LineKey lineKey(const TCompetitorInfo &car)
{
    return {car.LastLineElapsed, car.LastCrossingTOD, car.CurrentLap, car.Telemetry.LastLineIndex,
        car.ProjectedBestTime};
}

// The line order's insertion step.
Step lineStep(const LineKey &a, const LineKey &b, bool race)
{
    if (!race) {
        return aheadWhen(a.projectedBestTime > 0
            && (b.projectedBestTime == 0 || b.projectedBestTime > a.projectedBestTime));
    }
    if (a.currentLap != b.currentLap)
        return aheadWhen(a.currentLap > b.currentLap);
    if (a.line < 0 || b.line < 0)
        return Step::Stop;
    if (a.line != b.line)
        return aheadWhen(a.line > b.line);
    if (a.lineElapsed != b.lineElapsed)
        return aheadWhen(a.lineElapsed < b.lineElapsed);
    return aheadWhen(a.crossingTOD < b.crossingTOD);
}

// The step as a strict weak order, which it is while no car is left out of it: in a race a car
// without a line stops every car of its lap in either direction; elsewhere a negative projected
// time stops the cars with a time but is passed by none.
bool lineKeyOrdered(const LineKey &key, bool race)
{
    return race ? key.line >= 0 : key.projectedBestTime >= 0;
}

// The step as a comparison, for keys it orders (lineKeyOrdered): A comes before B when it takes
// B's place.
bool lineBefore(const LineKey &a, const LineKey &b, bool race)
{
    return lineStep(a, b, race) == Step::Ahead;
}

// The line order as insertCars gives it, sorted from the last update's order: runs at every
// crossing. Returns -1, with board untouched, when a car's key leaves the step no order.
int32_t sortLineOrder(const ArrayOfCompetitors &field, TArrayOfScoreboard &board, bool race)
{
    thread_local std::vector<LineKey> keys;
    thread_local std::vector<int32_t> order;
    const auto n = int32_t(field.length());
    const std::vector<TCompetitorInfo> &cars = field.vector();
    keys.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const TCompetitorInfo &car = cars[size_t(i)];
        if (car.DisplayNumber.isEmpty())
            continue;
        keys[size_t(i)] = lineKey(car);
        if (!lineKeyOrdered(keys[size_t(i)], race))
            return -1;
    }
    StartFromBoard(
        board, n, [&cars](int32_t i) { return !cars[size_t(i)].DisplayNumber.isEmpty(); }, order);
    SortFromStart(order, [race](int32_t a, int32_t b) {
        return lineBefore(keys[size_t(a)], keys[size_t(b)], race);
    });
    // As insertCars: the entries' Value stays what it was at each position.
    board.setLength(int64_t(n) + 1);
    const auto places = board.begin();
    for (size_t p = 0; p < order.size(); ++p)
        places[qsizetype(p + 1)].CompetitorIndex = order[p];
    const auto m = int32_t(order.size());
    board.setLength(int64_t(m) + 1);
    return m;
}

} // namespace

void UpdateBestTimeOrder(SessionModel &model)
{
    ArrayOfCompetitors &field = model.ViewCompetitors;
    TArrayOfScoreboard &board = model.BestTimeScoreboard;
    const int32_t m = insertCars(
        field, board,
        [](const TCompetitorInfo &car) { return car.OverallBestTime > 0 || car.ElapsedTime >= 0; },
        [](const TCompetitorInfo &car) {
            return BestTimeKey {car.OverallBestTime, car.ElapsedTime, car.Laps};
        },
        byBestTime, false);
    for (int32_t k = 1; k <= m; ++k) {
        TCompetitorInfo &car = field[board[k].CompetitorIndex];
        car.OverallRank = k;
        board[k].Value = car.Laps;
    }
}

void UpdateBestValidLapOrder(SessionModel &model)
{
    ArrayOfCompetitors &field = model.ViewCompetitors;
    TArrayOfScoreboard &board = model.BestValidLapScoreboard;
    const int32_t m = insertCars(
        field, board,
        [](const TCompetitorInfo &car) { return car.NonTowFastTime > 0 || car.ElapsedTime >= 0; },
        [](const TCompetitorInfo &car) {
            return BestTimeKey {car.NonTowFastTime, car.ElapsedTime, car.Laps};
        },
        byBestTime, false);
    for (int32_t k = 1; k <= m; ++k)
        field[board[k].CompetitorIndex].NonTowRank = k;

    TSessionInfo &view = model.ViewSessionInfo;
    if (board.length() >= 2 && ValidIndex(board[1].CompetitorIndex, field.length())) {
        view.BestValidLapCar = board[1].CompetitorIndex;
        view.BestValidLapTime = field[board[1].CompetitorIndex].NonTowFastTime;
    } else {
        view.BestValidLapCar = -1;
        view.BestValidLapTime = 0;
    }
}

void UpdateLastLapOrder(SessionModel &model)
{
    ArrayOfCompetitors &field = model.ViewCompetitors;
    TArrayOfScoreboard &board = model.LastLapScoreboard;
    const TSessionInfo &view = model.ViewSessionInfo;
    const double now = view.ElapsedSeconds * 1000.0 * view.TimeUnit;
    const int32_t m = insertCars(
        field, board, [](const TCompetitorInfo &) { return true; },
        [](const TCompetitorInfo &car) {
            return LastLapKey {car.LapTime, double(car.ElapsedTime) + 2.0 * double(car.LapTime),
                car.Rank, car.Status == u"Active"_s};
        },
        [now](const LastLapKey &a, const LastLapKey &b) {
            if (double(a.lapTime) > 1073741823.5)
                return Step::Skip;
            if (a.lapTime > 0 && a.active && a.seenUntil > now) {
                if (b.lapTime == 0 || !b.active || b.seenUntil < now || a.lapTime < b.lapTime)
                    return Step::Ahead;
            }
            if (a.active && a.seenUntil >= now)
                return Step::Stop;
            return aheadWhen(a.rank < b.rank);
        },
        true);
    for (int32_t k = 1; k <= m; ++k) {
        if (ValidIndex(board[k].CompetitorIndex, field.length()))
            field[board[k].CompetitorIndex].LastLapRank = k;
    }
}

void UpdateLineOrder(SessionModel &model)
{
    const TSessionInfo &view = model.ViewSessionInfo;
    // Before the start and under the chequered flag the order stays frozen.
    if (view.TrackStatus.isEmpty() || view.TrackStatus.front() == u'C'
        || view.TrackStatus.front() == u'U')
        return;

    ArrayOfCompetitors &field = model.ViewCompetitors;
    TArrayOfScoreboard &board = model.LineOrderScoreboard;
    const bool race = view.RunType == u"R"_s;
    int32_t m = sortLineOrder(field, board, race);
    if (m < 0) {
        m = insertCars(
            field, board, [](const TCompetitorInfo &) { return true; }, lineKey,
            [race](const LineKey &a, const LineKey &b) { return lineStep(a, b, race); }, true);
    }
    // At every crossing: the board holds m places after its placeholder, and a place's index
    // is tested against the field before the car is read, so neither is read with the checks.
    const auto places = board.begin();
    const auto cars = field.begin();
    const int64_t n = field.length();
    for (int32_t k = 1; k <= m; ++k) {
        const int32_t index = places[k].CompetitorIndex;
        if (!ValidIndex(index, n))
            continue;
        TCompetitorInfo &car = cars[index];
        car.LiveProjectedRank = k;
        if (race)
            car.ProjectedPosition = k;
    }
}

} // namespace vantrel
