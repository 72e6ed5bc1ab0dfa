/*
 * Keeps a race's lap chart, the order of the cars at the end of each lap, in step with the cars'
 * lap records. BuildLapChart first makes the table long enough, then fills it either from elapsed
 * times or from the ranks already in the lap records. The two ways are linked: ordering by elapsed
 * time writes each placed car's rank back into its lap record, where a later build by rank reads
 * it.
 */
#include "model/lapchart.h"

#include "platform/checked.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The chart never grows beyond this many laps, whatever race length the feed
// reports.
constexpr int64_t MaxLapChartLaps = 9999;

// The lap has to be 0 or more; a negative one would pass this test.
bool hasLap(const TCompetitorInfo &car, int64_t lap)
{
    return car.LapList.length() > lap;
}

// Spare is left alone, so the time of day kept there outlives a rewrite of the position. If the
// narrowing throws, the number and both statuses are already written.
void placeCar(TLapInfo &entry, const TCompetitorInfo &car, const TLapTimes &lap)
{
    entry.CarNumber = car.Number;
    entry.TrackStatus = lap.TrackStatus;
    entry.LapStatus = lap.LapStatus;
    entry.ElapsedTime = checkedNarrow<int32_t>(lap.ElapsedTime);
    entry.ChartValue = lap.ChartValue;
}

void emptyPosition(TLapInfo &entry)
{
    entry.CarNumber.clear();
    entry.TrackStatus.clear();
    entry.LapStatus.clear();
    entry.ElapsedTime = 0;
}

// Competitor indexes at positions 1 .. count (entry 0 a placeholder): the
// cars with the lap by elapsed time, earliest first, then the others in field
// order. A car whose lap has no elapsed time stays where it was inserted.
std::vector<int64_t> carOrderOnLap(const ArrayOfCompetitors &cars, int64_t lap)
{
    std::vector<int64_t> order(size_t(cars.length() + 1), -1);
    for (int64_t i = 0; i < cars.length(); ++i) {
        size_t pos = size_t(i + 1);
        order[pos] = i;
        if (!hasLap(cars[i], lap))
            continue;
        const int64_t elapsed = cars[i].LapList[lap].ElapsedTime;
        if (elapsed < 1)
            continue;
        // A car moves forward past cars without the lap and past later ones, and stops behind an
        // equal time. Cars 0 and 2 with 95000 and 94000, and car 1 without the lap, end as 2, 0,
        // 1. Stopping at position 1 keeps the placeholder -1 from being used as an index.
        while (pos > 1) {
            const TCompetitorInfo &ahead = cars[order[pos - 1]];
            if (hasLap(ahead, lap) && elapsed >= ahead.LapList[lap].ElapsedTime)
                break;
            std::swap(order[pos - 1], order[pos]);
            --pos;
        }
    }
    return order;
}

void growTable(SessionModel &model)
{
    TLapChartPositions &table = model.LapChartPositions;
    const int64_t raceLaps = model.LiveSessionInfo.RaceLaps;
    const int64_t leaderLaps = model.OverallScoreboard[1].Value;
    if (table.length() > raceLaps && table.length() > leaderLaps)
        return;
    // One row more than laps, since row 0 exists: 50 race laps and a leader with 52 make 53 rows.
    const int64_t rows = std::min(std::max(raceLaps, leaderLaps), MaxLapChartLaps) + 1;
    // When the cap applies, the table can already be as long as allowed; without this test
    // setLength could shorten it.
    if (rows <= table.length())
        return;
    table.setLength(rows);
    // Older rows lose their car numbers too, so a fill has to follow, as it does in BuildLapChart.
    for (DynArray<TLapInfo> &row : table) {
        row.setLength(model.LiveCompetitors.length() + 1);
        for (TLapInfo &entry : row)
            entry.CarNumber.clear();
    }
}

void chartFromLapRecords(SessionModel &model)
{
    TLapChartPositions &table = model.LapChartPositions;
    const ArrayOfCompetitors &cars = model.LiveCompetitors;
    struct Claim
    {
        int32_t rank;
        int64_t elapsed;
        int64_t car;
    };
    std::vector<Claim> claims;
    for (int64_t l = 0; l < table.length(); ++l) {
        DynArray<TLapInfo> &row = table[l];
        claims.clear();
        for (int64_t i = 0; i < cars.length(); ++i) {
            if (!hasLap(cars[i], l))
                continue;
            const TLapTimes &lap = cars[i].LapList[l];
            if (lap.Rank < 0 || lap.Rank > MaxLapChartPosition)
                continue;
            claims.push_back({lap.Rank, lap.ElapsedTime, i});
        }
        // Two cars that cross the line together may both be given the same rank: the later
        // one in elapsed time (then in field order) takes the next position instead of
        // overwriting the first, and the cars behind move down with it.
        std::stable_sort(claims.begin(), claims.end(), [](const Claim &a, const Claim &b) {
            return a.rank != b.rank ? a.rank < b.rank : a.elapsed < b.elapsed;
        });
        int32_t maxPos = 0;
        int32_t taken = 0;
        for (const Claim &claim : claims) {
            // Ranks 1, 2, 2, 3 become positions 1, 2, 3, 4. Rank 0 goes to the placeholder and
            // uses up no position.
            const int32_t p = claim.rank == 0 ? 0 : std::max(claim.rank, taken + 1);
            if (p > MaxLapChartPosition)
                continue;
            if (p > 0)
                taken = p;
            maxPos = std::max(maxPos, p);
            if (row.length() < p + 1)
                row.setLength(p + 1);
            const TCompetitorInfo &car = cars[claim.car];
            const TLapTimes &lap = car.LapList[l];
            placeCar(row[p], car, lap); // a Rank of 0 writes the placeholder
            if (p == 1) {
                if (model.LapLeaderList.length() < table.length())
                    model.LapLeaderList.setLength(table.length());
                // A leader already held with a lap time stays, even if another car now has
                // position 1.
                if (model.LapLeaderList[l].LapTime < 1)
                    model.LapLeaderList[l] = lap;
            }
        }
        // Positions behind the last car placed belong to cars that dropped out.
        for (int64_t q = maxPos + 1; q < row.length(); ++q) {
            emptyPosition(row[q]);
            // emptyPosition does not touch Spare, so without this LapInfoTimeOfDay would still
            // return the time of a car no longer there.
            row[q].Spare = {};
        }
    }
}

} // namespace

void UpdateLapPositions(SessionModel &model, int32_t lap)
{
    TLapChartPositions &table = model.LapChartPositions;
    if (lap < 0) {
        // Each call gets a row that exists, so the table does not grow during this loop.
        for (int64_t l = 1; l < table.length(); ++l)
            UpdateLapPositions(model, int32_t(l));
        return;
    }
    if (table.length() <= lap)
        table.setLength(int64_t(lap) + 1);

    ArrayOfCompetitors &cars = model.LiveCompetitors;
    const std::vector<int64_t> order = carOrderOnLap(cars, lap);
    DynArray<TLapInfo> &row = table[lap];
    if (row.length() < cars.length() + 1)
        row.setLength(cars.length() + 1);
    for (int64_t p = 1; p < row.length(); ++p) {
        // The row can be longer than the field, and the order also holds cars without the lap;
        // both cases end as empty positions.
        const int64_t c = p < int64_t(order.size()) ? order[size_t(p)] : -1;
        if (c >= 0 && c < cars.length() && hasLap(cars[c], lap)) {
            TLapTimes &record = cars[c].LapList[lap];
            placeCar(row[p], cars[c], record);
            record.Rank = int32_t(p);
        } else {
            emptyPosition(row[p]);
        }
    }
}

void BuildLapChart(SessionModel &model, bool byElapsedTime)
{
    // The length test makes the leader's entry at index 1 readable in growTable.
    if (model.LiveSessionInfo.RunType != u"R"_s || model.OverallScoreboard.length() < 2
        || model.LiveCompetitors.isEmpty())
        return;
    growTable(model);
    if (byElapsedTime)
        UpdateLapPositions(model, -1);
    else
        chartFromLapRecords(model);
}

void UpdateSessionLap(SessionModel &model)
{
    if (model.OverallScoreboard.length() < 2)
        return;
    const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
    if (leader < 0 || leader >= model.LiveCompetitors.length())
        return;
    // A leader with 11 laps done is on lap 12.
    model.LiveSessionInfo.LeaderCurrentLap = checkedAdd(model.LiveCompetitors[leader].Laps, 1);
}

} // namespace vantrel
