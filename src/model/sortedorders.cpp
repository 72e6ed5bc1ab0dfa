#include "model/sortedorders.h"

#include "platform/checked.h"
#include "platform/dynarray.h"

#include <QString>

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
template<typename Taken, typename Compare>
int32_t insertCars(const ArrayOfCompetitors &field, TArrayOfScoreboard &board, Taken taken,
    Compare compare, bool guarded)
{
    const int64_t n = field.length();
    board.setLength(n + 1);
    int32_t m = 0;
    try {
        // Runs over the whole field at every crossing. Every index below is a
        // field position under n placed by this loop, and the board holds n + 1
        // entries, so they are read without the per-access checks.
        const std::vector<TCompetitorInfo> &cars = field.vector();
        const auto places = board.begin();
        for (int32_t i = 0; i < n; ++i) {
            const TCompetitorInfo &car = cars[size_t(i)];
            if (car.DisplayNumber.isEmpty() || !taken(car))
                continue;
            ++m;
            places[m].CompetitorIndex = i;
            for (int32_t j = m; j >= 2; --j) {
                const Step step = compare(cars[size_t(places[j].CompetitorIndex)],
                    cars[size_t(places[j - 1].CompetitorIndex)]);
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

// Best-time rule shared by the best-time and best-valid-lap orders: a time
// beats no time and a slower time; between cars without a time, more laps and
// then the earlier elapsed time. A negative time never moves.
Step byBestTime(int64_t timeA, int64_t timeB, const TCompetitorInfo &a, const TCompetitorInfo &b)
{
    if (timeA >= 1)
        return aheadWhen(timeB == 0 || timeB > timeA);
    if (timeA == 0 && timeB == 0)
        return aheadWhen(a.Laps > b.Laps || (a.Laps == b.Laps && a.ElapsedTime < b.ElapsedTime));
    return Step::Stop;
}

} // namespace

void UpdateBestTimeOrder(SessionModel &model)
{
    ArrayOfCompetitors &field = model.ViewCompetitors;
    TArrayOfScoreboard &board = model.BestTimeScoreboard;
    const int32_t m = insertCars(
        field, board,
        [](const TCompetitorInfo &car) { return car.OverallBestTime > 0 || car.ElapsedTime >= 0; },
        [](const TCompetitorInfo &a, const TCompetitorInfo &b) {
            return byBestTime(a.OverallBestTime, b.OverallBestTime, a, b);
        },
        false);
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
        [](const TCompetitorInfo &a, const TCompetitorInfo &b) {
            return byBestTime(a.NonTowFastTime, b.NonTowFastTime, a, b);
        },
        false);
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
    const auto active = [](const TCompetitorInfo &car) { return car.Status == u"Active"_s; };
    // The end of the window in which a car counts as seen: two of its own lap
    // times after its last lap end.
    const auto seenUntil = [](const TCompetitorInfo &car) {
        return double(car.ElapsedTime) + 2.0 * double(car.LapTime);
    };

    const int32_t m = insertCars(
        field, board, [](const TCompetitorInfo &) { return true; },
        [&](const TCompetitorInfo &a, const TCompetitorInfo &b) {
            if (double(a.LapTime) > 1073741823.5)
                return Step::Skip;
            if (a.LapTime > 0 && active(a) && seenUntil(a) > now) {
                if (b.LapTime == 0 || !active(b) || seenUntil(b) < now || a.LapTime < b.LapTime)
                    return Step::Ahead;
            }
            if (active(a) && seenUntil(a) >= now)
                return Step::Stop;
            return aheadWhen(a.Rank < b.Rank);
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
    const int32_t m = insertCars(
        field, board, [](const TCompetitorInfo &) { return true; },
        [race](const TCompetitorInfo &a, const TCompetitorInfo &b) {
            if (!race) {
                return aheadWhen(a.ProjectedBestTime > 0
                    && (b.ProjectedBestTime == 0 || b.ProjectedBestTime > a.ProjectedBestTime));
            }
            if (a.CurrentLap != b.CurrentLap)
                return aheadWhen(a.CurrentLap > b.CurrentLap);
            const int32_t lineA = a.Telemetry.LastLineIndex;
            const int32_t lineB = b.Telemetry.LastLineIndex;
            if (lineA < 0 || lineB < 0)
                return Step::Stop;
            if (lineA != lineB)
                return aheadWhen(lineA > lineB);
            if (a.LastLineElapsed != b.LastLineElapsed)
                return aheadWhen(a.LastLineElapsed < b.LastLineElapsed);
            return aheadWhen(a.LastCrossingTOD < b.LastCrossingTOD);
        },
        true);
    for (int32_t k = 1; k <= m; ++k) {
        if (!ValidIndex(board[k].CompetitorIndex, field.length()))
            continue;
        TCompetitorInfo &car = field[board[k].CompetitorIndex];
        car.LiveProjectedRank = k;
        if (race)
            car.ProjectedPosition = k;
    }
}

} // namespace vantrel
