/*
 * Strikes laps from a car's record by overwriting their status, and gives them back later, keeping
 * the best laps in step. For invalidated laps the car's own laps are searched here for a new fast
 * lap; for tow laps the best valid laps of the field are worked out again. The status is written
 * first, then the best lap where it has to move, and last the orders that depend on it.
 */
#include "model/invalidatelap.h"

#include "common/timetext.h"
#include "model/lapvalidity.h"
#include "model/sessionmodel.h"
#include "model/sortedorders.h"
#include "model/standings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString Invalidated = u"INVALIDATED"_s;
const QString TowLap = u"TOWLAP"_s;

bool carExists(const SessionModel &model, int32_t index)
{
    return index >= 0 && index < model.LiveCompetitors.length();
}

// Lap 0 cannot be struck: a list of 6 entries accepts laps 1 to 5.
bool lapExists(const SessionModel &model, int32_t index, int32_t lap)
{
    return index >= 0 && index < model.LiveCompetitors.length() && lap >= 1
        && lap < model.LiveCompetitors[index].LapList.length();
}

int32_t timeUnit(const SessionModel &model)
{
    return std::max(model.LiveSessionInfo.TimeUnit, 1);
}

// The lap passed in is a valid index into LapList or 0; 0 can stand for none because the searches
// start at lap 1.
void setFastLap(TCompetitorInfo &car, int32_t fastLap, int64_t fastTime)
{
    car.FastLap = fastLap;
    if (fastLap > 0) {
        car.FastTime = fastTime;
        car.BestLap = car.LapList[fastLap];
    } else {
        // No valid lap left: no best lap at all rather than a one-hour one.
        car.FastTime = 0;
        car.BestLap = TLapTimes {};
    }
}

// In a race the standings follow the laps run, so only the best-time order moves; in practice
// and qualifying the standings follow the best laps.
void updateOrders(SessionModel &model)
{
    if (model.LiveSessionInfo.RunType == u"R"_s)
        UpdateBestTimeOrder(model);
    else
        UpdateStandings(model);
}

} // namespace

std::optional<QString> InvalidateLapQuestion(const SessionModel &model, int32_t index, int32_t lap)
{
    if (!lapExists(model, index, lap))
        return std::nullopt;
    const TCompetitorInfo &car = model.LiveCompetitors[index];
    // With a unit of 10, a stored 915000 reads as 91.5 seconds.
    const double seconds = double(car.LapList[lap].LapTime) / 1000.0 / double(timeUnit(model));
    return u"Invalidate Lap #"_s + QString::number(lap) + u" for Car #"_s + car.Number + u"?\r\n"_s
        + SecondsToTimeText(seconds, true, std::max(model.LiveSessionInfo.Decimals, 0));
}

InvalidateLapResult InvalidateLap(SessionModel &model, int32_t index, int32_t lap)
{
    InvalidateLapResult result;
    if (!lapExists(model, index, lap))
        return result;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.LapList[lap].LapStatus = Invalidated;
    result.Invalidated = true;
    result.OldFastLap = car.FastLap;
    result.NewFastLap = car.FastLap;
    if (lap != car.FastLap) {
        result.Message = u"Lap #"_s + QString::number(lap) + u" Invalidated for Car #"_s
            + car.Number + u". No change to Fast Lap required."_s;
        return result;
    }

    int32_t fastLap = 0;
    // The search starts from one hour in stored units, 36000000 with a unit of 10, so a lap that
    // long or longer is not picked.
    int64_t fastTime = 3600000 * int64_t(timeUnit(model));
    // Only completed laps: the last element of the list is the lap in progress.
    const int64_t last = std::min<int64_t>(car.Laps, car.LapList.high());
    for (int64_t j = 1; j <= last; ++j) {
        const TLapTimes &candidate = car.LapList[j];
        // Strictly faster, so the earlier of equal times stays: 92000, a struck 90500, then 91000
        // twice give lap 3. A tow lap still qualifies, as only the other mark is tested.
        if (candidate.LapStatus != Invalidated && candidate.LapTime >= 1
            && candidate.LapTime < fastTime) {
            fastLap = int32_t(j);
            fastTime = candidate.LapTime;
        }
    }
    setFastLap(car, fastLap, fastTime);
    result.FastLapChanged = true;
    result.NewFastLap = fastLap;
    result.Message = u"Refresh displays for updated Fast Lap for Car #"_s + car.Number
        + u". Changed from "_s + QString::number(result.OldFastLap) + u" to "_s
        + QString::number(fastLap) + u"."_s;

    updateOrders(model);
    return result;
}

bool StrikeTowLap(SessionModel &model, int32_t index, int32_t lap)
{
    if (!lapExists(model, index, lap))
        return false;
    // The mark replaces whatever status the lap had, a pit mark or an invalidation included, so
    // the old one cannot be read back later.
    model.LiveCompetitors[index].LapList[lap].LapStatus = TowLap;
    UpdateBestValidLaps(model);
    return true;
}

bool ResetInvalidatedLaps(SessionModel &model, int32_t index, bool towFilter)
{
    if (!carExists(model, index))
        return false;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    const QString &struck = towFilter ? TowLap : Invalidated;
    // The strike overwrote the earlier status, so the pit mark is worked out again from the
    // recorded passages.
    const auto pitted = [&car](int64_t lap) {
        for (const TSectionTimes &passage : car.PitLanePassages) {
            if (passage.Lap == lap)
                return true;
        }
        return false;
    };
    for (int64_t j = 1; j < car.LapList.length(); ++j) {
        TLapTimes &lap = car.LapList[j];
        if (lap.LapStatus == struck)
            lap.LapStatus = pitted(j) ? u"P"_s : u"T"_s;
    }
    if (towFilter) {
        UpdateBestValidLaps(model);
        return true;
    }

    int32_t fastLap = 0;
    int64_t fastTime = 3600000 * int64_t(timeUnit(model));
    const int64_t last = std::min<int64_t>(car.Laps, car.LapList.high());
    // No status test is needed, because the loop above has just removed this car's invalidated
    // marks. Tow laps take part.
    for (int64_t j = 1; j <= last; ++j) {
        const TLapTimes &candidate = car.LapList[j];
        if (candidate.LapTime >= 1 && candidate.LapTime < fastTime) {
            fastLap = int32_t(j);
            fastTime = candidate.LapTime;
        }
    }
    // Runs even when no lap carried the mark, so the returned true means only that the car exists.
    setFastLap(car, fastLap, fastTime);
    updateOrders(model);
    return true;
}

} // namespace vantrel
