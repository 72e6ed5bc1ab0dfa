/*
 * Finds each car's fastest unbroken run of clean laps and ranks the field by it. CalcQualifyingRun
 * stores a run's total, start lap and lap copies in the car; UpdateQualifyingOrder only reads
 * those results, so it has to run after them to show a new run. The run length comes from the
 * session's QRunLaps in both, and changing it makes stored QLaps values stop matching.
 */
#include "model/qualifyingruns.h"

#include "platform/checked.h"

#include <QString>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool isClean(const TLapTimes &lap, int32_t towThreshold)
{
    // The gap must exceed the threshold; a gap equal to it fails the lap.
    return lap.LapTime > 0 && lap.LapStatus == u"T"_s && lap.TrackStatus == u"G"_s
        && lap.GapOnTrack > towThreshold;
}

// Complete runs by total time (ties by rank) before everything else; cars
// without a complete run by rank among themselves.
bool aheadInQualifying(const TCompetitorInfo &a, const TCompetitorInfo &b, int32_t runLaps)
{
    if (a.QTotalTime >= 1 && a.QLaps == runLaps) {
        return b.QLaps < runLaps || b.QTotalTime == 0 || b.QTotalTime > a.QTotalTime
            || (b.QTotalTime == a.QTotalTime && a.Rank < b.Rank);
    }
    return a.QLaps < runLaps && b.QLaps < runLaps && a.Rank < b.Rank;
}

void growTo(TArrayOfScoreboard &board, int32_t position)
{
    if (board.length() < position + 1)
        board.setLength(position + 1);
}

} // namespace

void CalcQualifyingRun(const SessionModel &model, TCompetitorInfo &car, int32_t fromLap)
{
    const int32_t runLaps = model.LiveSessionInfo.QRunLaps;
    const int32_t towThreshold = model.TowThreshold;
    const TLapTimesArray &laps = car.LapList;
    const int64_t n = laps.length();

    // With 12 laps and runs of 3, a fromLap of 8 is used as given, while 0 or 9 starts at lap 10,
    // where only the run of laps 10 to 12 can be new.
    const int32_t first
        = (fromLap != 0 && fromLap <= car.Laps - 4) ? fromLap : std::max(car.Laps - runLaps + 1, 1);
    for (int64_t l = first; l <= car.Laps && l < n; ++l) {
        if (!isClean(laps[l], towThreshold))
            continue;
        int64_t total = laps[l].LapTime;
        int32_t counted = 1;
        for (int64_t k = l + 1; counted < runLaps && k < n && isClean(laps[k], towThreshold); ++k) {
            total = checkedAdd(total, laps[k].LapTime);
            ++counted;
        }
        // QTotalTime carries over between calls, with 0 meaning no run yet, so a later call can
        // only improve it; an equal total keeps the earlier run.
        if (counted == runLaps && (car.QTotalTime == 0 || car.QTotalTime > total)) {
            car.QTotalTime = checkedNarrow<int32_t>(total);
            car.QStartLap = static_cast<int32_t>(l);
        }
    }

    // The stored run is shown with the lap before it, and only once the lap
    // after it has been recorded.
    if (car.QStartLap >= 1 && car.QStartLap + runLaps <= n - 1) {
        car.QLaps = runLaps;
        if (car.QLapTimes.length() < runLaps + 1)
            car.QLapTimes.setLength(runLaps + 1);
        for (int32_t i = 0; i <= runLaps; ++i)
            car.QLapTimes[i] = laps[car.QStartLap - 1 + i];
        car.QStatus = u"Calc."_s;
    } else {
        car.QStatus = u"N/A"_s;
    }
}

void UpdateQualifyingOrder(SessionModel &model)
{
    ArrayOfCompetitors &field = model.LiveCompetitors;
    const int64_t n = field.length();
    if (n == 0)
        return;
    const int32_t runLaps = model.LiveSessionInfo.QRunLaps;
    TArrayOfScoreboard &board = model.QualifyingScoreboard;

    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        TCompetitorInfo &car = field[i];
        const bool takesPart
            = !car.DisplayNumber.isEmpty() && !(car.ElapsedTime < 0 && car.Status.startsWith(u'I'));
        if (!takesPart) {
            car.QualifyingPosition = 0;
            continue;
        }
        ++count;
        growTo(board, count);
        board[count].CompetitorIndex = i;
        if (car.Number.startsWith(u'P')) {
            car.QualifyingPosition = 0;
            continue;
        }
        car.QualifyingPosition = count;
        // Insertion sort from the back, stopping at entry 1 because entry 0 is the placeholder.
        // Only indexes are swapped; Value is filled once the order is final.
        for (int32_t j = count; j >= 2; --j) {
            if (!aheadInQualifying(
                    field[board[j].CompetitorIndex], field[board[j - 1].CompetitorIndex], runLaps))
                break;
            std::swap(board[j].CompetitorIndex, board[j - 1].CompetitorIndex);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (field[i].QualifyingPosition != 0)
            continue;
        ++count;
        growTo(board, count);
        board[count] = TScoreboard {i, 0};
    }

    // growTo never shrinks the board, so entries left from a longer earlier order are cut off
    // here.
    board.setLength(count + 1);
    TArrayOfScoreboard &bestTime = model.BestTimeScoreboard;
    bestTime.setLength(count + 1);
    for (int32_t p = 1; p <= count; ++p) {
        TCompetitorInfo &car = field[board[p].CompetitorIndex];
        // Replaces the provisional number given before sorting, which the swaps did not update.
        car.QualifyingPosition = p;
        board[p].Value = car.QLaps;
        bestTime[p] = board[p];
    }
}

} // namespace vantrel
