#pragma once

#include "analysis/splitanalysis/bestlaps.h"
#include "splitsfixture.h"

#include <initializer_list>

namespace vantrel::testing_splits {

// A lap of the given time whose section list holds the given times (0: the entry has no time).
inline TLapTimes timedLap(
    int32_t lapNumber, int64_t lapTime, std::initializer_list<int32_t> sections)
{
    TLapTimes lap = bestSections(sections);
    lap.Lap = lapNumber;
    lap.LapTime = lapTime;
    lap.ElapsedTime = 100000 * lapNumber;
    lap.TOD = 50000000 + lapNumber;
    return lap;
}

// The splits fixture's track (S1, S2 and the trap T1) with two standard sections, a practice
// session. A car gets its laps through addLaps: lap n of the list is lap n + 1 of the car, and
// its fast lap is the fastest of them.
class BestLapsFixture : public SplitsFixture
{
protected:
    void SetUp() override
    {
        SplitsFixture::SetUp();
        model.TrackData.SSections = 2;
        model.LiveSessionInfo.RunType = QStringLiteral("P");
        model.LiveSessionInfo.Decimals = 3;
        model.OverallScoreboard.setLength(1);
        model.BestTimeScoreboard.setLength(1);
        model.BestValidLapScoreboard.setLength(1);
    }

    TCompetitorInfo &addLaps(const QString &number, std::initializer_list<TLapTimes> laps)
    {
        TCompetitorInfo &car = addCar(number, TLapTimes {});
        car.LapList.setLength(1);
        for (const TLapTimes &lap : laps) {
            car.LapList.append(lap);
            const int32_t n = int32_t(car.LapList.high());
            car.LapList[n].Lap = n;
            if (car.FastLap == 0 || lap.LapTime < car.LapList[car.FastLap].LapTime)
                car.FastLap = n;
        }
        car.Laps = int32_t(laps.size());
        car.LapTime = laps.size() ? car.LapList[car.LapList.high()].LapTime : 0;
        car.BestLap = car.LapList[car.FastLap];
        car.FastTime = car.BestLap.LapTime;
        return car;
    }

    BestLapRun compute(bool rebuild = true)
    {
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewScoreboard = model.OverallScoreboard;
        model.ViewSessionInfo = model.LiveSessionInfo;
        return ComputeBestLaps(model, db(), bestChecks, bestTable, rebuild, true);
    }

    const BestLapRow *bestRow(const QString &number) const
    {
        for (const BestLapRow &r : bestTable.Rows) {
            if (r.No.trimmed() == number)
                return &r;
        }
        return nullptr;
    }

    static void rank(TArrayOfScoreboard &board, std::initializer_list<int32_t> indexes)
    {
        board.setLength(1);
        for (const int32_t index : indexes) {
            TScoreboard entry;
            entry.CompetitorIndex = index;
            board.append(entry);
        }
    }

    BestLapChecks bestChecks;
    FastestLapsTable bestTable;
};

} // namespace vantrel::testing_splits
