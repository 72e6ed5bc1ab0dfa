#include "model/replayrebuild.h"

#include "common/timetext.h"
#include "model/lapstogo.h"
#include "model/replayview.h"
#include "model/runningorder.h"
#include "model/sectionbests.h"
#include "model/sectionrebuild.h"
#include "model/sortedorders.h"
#include "model/standings.h"
#include "model/tracklookups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A lap record the rebuild writes gets lists of its own, so the live car's stay as they are.
void detach(TLapTimes &lap)
{
    lap.SectionTimes = lap.SectionTimes.copy();
    lap.Crossings = lap.Crossings.copy();
}

TCompetitorInfo replayCopy(const TCompetitorInfo &live)
{
    TCompetitorInfo car = live;
    for (TLapTimes *lap : {&car.BestLap, &car.BestLapDelta, &car.OptimalLap, &car.OptimalLapDelta,
             &car.OptimalToSessionBest, &car.BestRollingLap, &car.BestRollingLapDelta,
             &car.RollingLap, &car.NonTowFastLapRecord})
        detach(*lap);
    return car;
}

// Writes the kept contents back into the buffer that handle shares, so every other handle onto
// it sees them again.
template<typename T> void copyBack(DynArray<T> &handle, const DynArray<T> &contents)
{
    handle.setLength(contents.length());
    for (int64_t i = 0; i < contents.length(); ++i)
        handle[i] = contents[i];
}

// An order that the routines on view rewrite in place, kept with its contents, and put back
// into the same buffer so that every handle onto it sees the live order again.
class KeptOrder
{
public:
    explicit KeptOrder(TArrayOfScoreboard &order)
        : m_member(order)
        , m_handle(order)
        , m_contents(order.copy())
    { }
    void restore()
    {
        copyBack(m_handle, m_contents);
        m_member = m_handle;
    }

private:
    TArrayOfScoreboard &m_member;
    TArrayOfScoreboard m_handle;
    TArrayOfScoreboard m_contents;
};

// What of the live model the routines on view write besides the view: the orders other than
// the overall one, the live header's leader, the team car, the session bests.
class LiveGuard
{
public:
    explicit LiveGuard(SessionModel &model)
        : m_model(model)
        , m_info(model.LiveSessionInfo)
        , m_teamCar(model.TeamCarInfo)
        , m_bestSections(model.SessionBestSections)
        , m_bestSectionTimes(model.SessionBestSections.SectionTimes)
        , m_bestSectionContents(model.SessionBestSections.SectionTimes.copy())
        , m_greenRolling(model.GreenRollingLap)
        , m_yellowRolling(model.YellowRollingLap)
        , m_leaderLapTime(model.LeaderLapTime)
        , m_newSplit(model.NewSplitFlag)
    {
        for (TArrayOfScoreboard *order :
            {&model.BestTimeScoreboard, &model.QualifyingScoreboard, &model.BestValidLapScoreboard,
                &model.LineOrderScoreboard, &model.LastLapScoreboard, &model.TrackOrderScoreboard,
                &model.PitLaneScoreboard, &model.RunningOrderScoreboard})
            m_orders.emplace_back(*order);
    }
    ~LiveGuard()
    {
        for (KeptOrder &order : m_orders)
            order.restore();
        m_model.LiveSessionInfo = m_info;
        m_model.TeamCarInfo = m_teamCar;
        copyBack(m_bestSectionTimes, m_bestSectionContents);
        m_bestSections.SectionTimes = m_bestSectionTimes;
        m_model.SessionBestSections = m_bestSections;
        m_model.GreenRollingLap = m_greenRolling;
        m_model.YellowRollingLap = m_yellowRolling;
        m_model.LeaderLapTime = m_leaderLapTime;
        m_model.NewSplitFlag = m_newSplit;
    }
    LiveGuard(const LiveGuard &) = delete;
    LiveGuard &operator=(const LiveGuard &) = delete;

private:
    SessionModel &m_model;
    std::vector<KeptOrder> m_orders;
    TSessionInfo m_info;
    TCompetitorInfo m_teamCar;
    TLapTimes m_bestSections;
    DynArray<TSectionTimes> m_bestSectionTimes;
    DynArray<TSectionTimes> m_bestSectionContents;
    TLapTimes m_greenRolling;
    TLapTimes m_yellowRolling;
    int32_t m_leaderLapTime;
    bool m_newSplit;
};

// The flag period in force at the target: the latest one that started (a start of 0 is no
// start) no later than it; before any of them the one ahead of the first that started.
int64_t flagPeriodAt(const ArrayOfFlagInfo &periods, int32_t target)
{
    int64_t i = periods.high();
    while (i > 0 && (periods[i].StartElapsed == 0 || periods[i].StartElapsed > target))
        --i;
    if (periods[i].StartElapsed == 0) {
        int64_t first = 0;
        while (first < periods.length() && periods[first].StartElapsed == 0)
            ++first;
        i = std::max<int64_t>(first - 1, 0);
    }
    return i;
}

void rebuildHeader(SessionModel &model, TSessionInfo &h, int32_t target)
{
    const double unit = double(std::max(model.LiveSessionInfo.TimeUnit, 1));
    const auto seconds = [unit](double timeUnits) { return timeUnits / 1000.0 / unit; };
    h.ElapsedSeconds = seconds(target);
    h.ElapsedText = SecondsToTimeText(h.ElapsedSeconds, true, h.Decimals);

    const ArrayOfFlagInfo &periods = model.FlagPeriods;
    if (periods.isEmpty())
        return;
    const TFlagInfo &period = periods[flagPeriodAt(periods, target)];
    h.FlagStartTime = seconds(period.StartElapsed);
    h.TrackStatus = period.TrackStatus;
    h.GreenTime = seconds(period.GreenTime);
    h.YellowTime = seconds(period.YellowTime);
    h.GreenLaps = 0;
    h.YellowLaps = 0;

    // The leader's laps finished before the target, from the lap chart.
    const TLapChartPositions &chart = model.LapChartPositions;
    int32_t n = 1;
    while (n < chart.length() && chart[n].length() > 1 && chart[n][1].ElapsedTime < target) {
        if (chart[n][1].TrackStatus == u"Y"_s)
            ++h.YellowLaps;
        else
            ++h.GreenLaps;
        ++n;
    }
    h.LeaderCurrentLap = n + 1;
    const int32_t raceLaps = model.LiveSessionInfo.RaceLaps;
    if (raceLaps > 0 && raceLaps > n + 1)
        h.LapsToGo = raceLaps - n + 1;

    h.RedTime = seconds(period.RedTime);
    // Whole seconds of the day here, not time units.
    const TSessionInfo &live = model.LiveSessionInfo;
    double startSeconds = live.StartDateTime * 86400.0;
    if (live.StartDateTime <= 0 && live.FeedTOD > 0) {
        // A start time taken from a crossing sets StartTime alone, and StartDateTime stays
        // unknown; the feed's clock then tells the session's time of day: the time of day of the
        // last heartbeat less the session time at it.
        startSeconds = seconds(double(live.FeedTOD)) - live.ElapsedSeconds;
    }
    const double timeOfDay = std::fmod(std::nearbyint(startSeconds + h.ElapsedSeconds), 86400.0);
    h.FeedTOD = int64_t(timeOfDay < 0 ? timeOfDay + 86400.0 : timeOfDay);
    h.TimeOfDayText = SecondsToTimeText(double(h.FeedTOD), true, 0);
    h.LeadChanges = period.LeadChanges;
    h.AverageSpeed = period.AverageSpeed;
    h.TimeToGoSeconds = h.ScheduledDuration - h.ElapsedSeconds;
    h.TimeToGoText = SecondsToTimeText(h.TimeToGoSeconds, true, 0);
}

// The car as it stood at the target; false when it was out on a lap without a usable crossing.
bool rebuildCar(
    SessionModel &model, const TCompetitorInfo &live, TCompetitorInfo &car, int32_t target)
{
    bool crossingFound = true;
    car.FastLap = 0;
    car.LastPitLap = 0;
    car.QFlag = 0;
    car.FastTime = std::numeric_limits<int32_t>::max();
    car.LapsLed = 0;

    const TLapTimesArray &laps = live.LapList;
    int32_t k = 1;
    for (; k <= live.Laps && k < laps.length() && laps[k].ElapsedTime < target; ++k) {
        const TLapTimes &lap = laps[k];
        if (lap.Rank == 1)
            ++car.LapsLed;
        if (lap.LapStatus == u"P"_s)
            car.LastPitLap = k;
        if (lap.LapTime < car.FastTime) {
            car.FastLap = k;
            car.FastTime = lap.LapTime;
        }
    }
    const int32_t n = std::max(k - 1, 0);
    car.Laps = n;
    car.CurrentLap = n + 1;
    car.PrevRank = n > 0 && n - 1 < laps.length() ? laps[n - 1].Rank : int32_t(live.StartPosition);

    if (n < laps.length()) {
        const TLapTimes &lap = laps[n];
        // Before its first finished lap the car has no elapsed time, as when the feed entered it.
        car.ElapsedTime = n > 0 ? lap.ElapsedTime : -1;
        car.LastCrossingTOD = lap.TOD;
        car.LapTime = lap.LapTime;
        car.PushToPassRemaining = lap.PushToPass;
        if (live.Laps > n) {
            car.Status = u"Active"_s;
            const DynArray<TCrossingInfo> crossings
                = n + 1 < laps.length() ? laps[n + 1].Crossings : DynArray<TCrossingInfo>();
            const TCrossingInfo *crossing = PlaceCarAtLastCrossing(model, car, crossings, target);
            if (!crossing)
                crossingFound = false;
            else if (crossing->CrossingStatus == u"P"_s)
                car.Status = u"In Pit"_s;
        } else {
            car.Status = live.Status;
        }
        car.TrackStatus = lap.TrackStatus;
        car.Driver = lap.Driver;
        car.Tire = lap.TireType;
    } else {
        car.Status = live.Status;
    }
    return crossingFound;
}

// The order the rebuild starts from: the cars on their grid, those without a start position
// after them in array order. Until the car in first place has a finished lap the race order
// stands as it is, so a board left at its new, zeroed entries would list the first car in
// every place.
TArrayOfScoreboard gridOrder(ArrayOfCompetitors &cars)
{
    std::vector<int32_t> order(size_t(cars.length()));
    std::iota(order.begin(), order.end(), 0);
    const auto grid = [&cars](int32_t i) {
        const int64_t p = cars[i].StartPosition;
        return p >= 1 ? p : std::numeric_limits<int64_t>::max();
    };
    std::stable_sort(
        order.begin(), order.end(), [&grid](int32_t a, int32_t b) { return grid(a) < grid(b); });
    TArrayOfScoreboard board;
    board.setLength(cars.length() + 1);
    for (size_t k = 0; k < order.size(); ++k) {
        board[int64_t(k) + 1].CompetitorIndex = order[k];
        cars[order[k]].Rank = int32_t(k) + 1;
    }
    return board;
}

} // namespace

void ShowLiveData(SessionModel &model)
{
    model.ReplayState.Active = 0;
    ApplyViewSwitch(model);
}

ReplayRebuildResult RebuildReplayState(SessionModel &model, int32_t target)
{
    ReplayRebuildResult result;
    if (target < 0) {
        ShowLiveData(model);
        return result;
    }
    {
        const LiveGuard guard(model);
        TReplayState &replay = model.ReplayState;
        replay.Active = 1;
        replay.SessionInfo = model.LiveSessionInfo;
        rebuildHeader(model, replay.SessionInfo, target);
        replay.ClassList = model.ClassList.copy();

        const ArrayOfCompetitors &live = model.LiveCompetitors;
        ArrayOfCompetitors cars;
        for (const TCompetitorInfo &car : live)
            cars.append(replayCopy(car));
        replay.Competitors = cars;
        replay.OverallScoreboard = gridOrder(cars);
        PointViewAt(model, ViewSource::Replay);

        for (int64_t i = 0; i < cars.length(); ++i) {
            TCompetitorInfo &car = cars[i];
            if (!rebuildCar(model, live[i], car, target))
                result.carsWithoutCrossing << car.Number;
            UpdateCurrentSection(model, car);
            UpdateLapsToGo(model, car, ViewSource::Replay);
            UpdateBestSectionTimes(model, car, -1);
        }

        PointViewAt(model, ViewSource::Replay);
        UpdateStandings(model);
        UpdateBestValidLapOrder(model);
        UpdateBestTimeOrder(model);
        UpdateLineOrder(model);
        UpdateLastLapOrder(model);
        UpdateRunningOrder(model, false, ViewSource::Replay);
    }
    ApplyViewSwitch(model);
    return result;
}

} // namespace vantrel
