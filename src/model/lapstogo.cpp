/*
 * Projects how many laps a car still completes by dividing the remaining time by a lap pace, or
 * from lap counts where no time or pace is usable. The leader's call also stores the projected
 * finish in the session header and re-projects the rest of the field to it. Calls for other cars
 * read that stored finish, so their result depends on the leader having been updated before them.
 * Times are compared in the unit of ElapsedTime, which is milliseconds multiplied by TimeUnit.
 */
#include "model/lapstogo.h"

#include "platform/checked.h"

#include <QStringView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A green lap on track; a lap next to a pit lap or under another flag spoils
// the pace of its neighbour too, so both laps of the pair must qualify.
bool greenTrackLap(const TLapTimes &lap)
{
    return !lap.TrackStatus.isEmpty() && lap.TrackStatus.front() == u'G' && lap.LapStatus == u"T"_s;
}

// The chequered flag ("K") ends the projection; an empty status is no flag yet.
bool underWay(const QString &trackStatus)
{
    return !trackStatus.isEmpty() && trackStatus.front() != u'K';
}

// Whole laps that fit into time, plus the lap in progress.
int64_t lapsIn(double time, double lapTime)
{
    // lapTime must be above 0, which the callers test first. With 125,000 left and laps of 60,000
    // the result is 2 + 1 = 3.
    return checkedAdd<int64_t>(truncTo<int64_t>(time / lapTime), 1);
}

int32_t atMost(int32_t limit, int64_t laps)
{
    // The smaller value is picked in 64 bits before narrowing, so a huge projection is cut to the
    // limit instead of overflowing.
    return checkedNarrow<int32_t>(std::min<int64_t>(limit, laps));
}

// The session's laps to go bounds a projection unless it is 0 (not sent).
int32_t capped(int32_t sessionLaps, int64_t laps)
{
    return sessionLaps == 0 ? checkedNarrow<int32_t>(laps) : atMost(sessionLaps, laps);
}

// Walks back from the car's last lap until enough laps qualify. If lap 8 was a pit lap and laps 9
// and 10 are green, lap 10 counts but lap 9 does not, because its predecessor fails. The result is
// 0 when no lap qualifies, which callers read as no pace. The caller guarantees that LapList holds
// lap car.Laps.
int32_t rollingAverage(const TCompetitorInfo &car, int32_t lapsToAverage)
{
    int32_t sum = 0;
    int32_t count = 0;
    for (int32_t j = car.Laps; j >= 1 && count < lapsToAverage; --j) {
        const TLapTimes &lap = car.LapList[j];
        if (greenTrackLap(lap) && greenTrackLap(car.LapList[j - 1])) {
            sum = checkedAdd(sum, checkedNarrow<int32_t>(lap.LapTime));
            ++count;
        }
    }
    return count > 0 ? roundTo<int32_t>(double(sum) / double(count)) : 0;
}

} // namespace

void UpdateLapsToGo(SessionModel &model, TCompetitorInfo &car, ViewSource source)
{
    const SourceRecords records = sourceRecords(model, source);
    TSessionInfo &info = records.sessionInfo;

    // The average starts reading at lap car.Laps, so that record must exist. A car without a
    // completed lap keeps its earlier projection.
    if (car.Laps >= 1 && car.Laps < car.LapList.length()) {
        car.RollingAverage = rollingAverage(car, model.LapsToAverage);

        const double timeUnit = info.TimeUnit;
        // A duration of 3600 s with TimeUnit 1 and 3,500,000 elapsed leaves 100,000; at an average
        // of 30,000 that is 3 + 1 = 4 laps.
        const double timeLeft
            = info.ScheduledDuration * 1000.0 * timeUnit - double(car.ElapsedTime);
        const bool timed = info.ScheduledDuration > 60.0;
        const bool running = underWay(car.TrackStatus);
        // Only the branch with an average looks at the chequered flag. Without a time limit or a
        // pace, lap counts decide: with RaceLaps 200 and 60 session laps to go, a car on lap 150
        // gets min(60, 50) = 50.
        if (timed && car.RollingAverage >= 1)
            car.LapsToGo
                = running ? capped(info.LapsToGo, lapsIn(timeLeft, car.RollingAverage)) : 0;
        else if (timed && car.FastTime >= 1)
            car.LapsToGo = capped(info.LapsToGo, lapsIn(timeLeft, double(car.FastTime)));
        else if (timed && car.LapTime >= 1)
            car.LapsToGo = capped(info.LapsToGo, lapsIn(timeLeft, double(car.LapTime)));
        else if (info.LapsToGo < 99999)
            car.LapsToGo = info.RaceLaps < 1
                ? info.LapsToGo
                : atMost(info.LapsToGo, checkedSub(info.RaceLaps, car.Laps));
        else
            car.LapsToGo = 0;

        const QString &teamNumber = model.TeamCarInfo.Number;
        const bool teamCar = car.Number == teamNumber && car.OverrideAverageLapTime > 0;
        // Replaces the value chosen above, so it must come before the leader branch, which builds
        // on car.LapsToGo.
        if (teamCar && running) {
            const int32_t lapsLeft = checkedSub(info.RaceLaps, car.Laps);
            car.LapsToGo = timed ? atMost(lapsLeft, lapsIn(timeLeft, car.OverrideAverageLapTime))
                                 : std::min(info.LapsToGo, lapsLeft);
        }

        if (car.Rank == 1 && car.LapsToGo > 0) {
            model.LeaderLapTime = car.RollingAverage >= 1 ? car.RollingAverage
                                                          : checkedNarrow<int32_t>(car.LapTime);
            // Under other flags the header keeps its previous count, and the finish below is
            // worked out from that one.
            if (!info.TrackStatus.isEmpty()
                && QStringView(u"GRUY").contains(info.TrackStatus.front())) {
                // Once RaceLaps is reached or not set, the difference would be 0 or negative, so
                // the car's own projection is taken.
                info.LeaderLapsToGo = (info.RaceLaps < 1 || info.RaceLaps <= car.Laps)
                    ? car.LapsToGo
                    : std::min(car.LapsToGo, checkedSub(info.RaceLaps, car.Laps));
            }
            // A leader lap of an hour or more leaves the previous finish in place. Otherwise 10
            // laps of 90,000 plus 2,700,000 elapsed make 3,600,000, stored as 3600 s when TimeUnit
            // is 1.
            if (int64_t(model.LeaderLapTime) < int64_t(info.TimeUnit) * 3600000) {
                const int32_t raceLeft = checkedMul(info.LeaderLapsToGo, model.LeaderLapTime);
                info.ProjectedFinishTime
                    = double(checkedAdd<int64_t>(raceLeft, car.ElapsedTime)) / 1000.0 / timeUnit;
            }

            // Everyone else runs until the leader's projected finish.
            const double finish = info.ProjectedFinishTime * 1000.0 * timeUnit;
            const ArrayOfCompetitors &field = records.competitors;
            const TArrayOfScoreboard &board = records.overallScoreboard;
            if (info.LapsToGo > 0 && info.ProjectedFinishTime > 0) {
                // Row 1 is the leader's, already projected. Rows whose index names no car are
                // skipped, and a car with neither override nor average keeps its value.
                for (int64_t p = 2; p < board.length(); ++p) {
                    const int32_t index = board[p].CompetitorIndex;
                    if (index < 0 || index >= field.length())
                        continue;
                    TCompetitorInfo &other = records.competitors[index];
                    if (other.Number == teamNumber && other.OverrideAverageLapTime > 0) {
                        other.LapsToGo = atMost(info.LapsToGo,
                            lapsIn(
                                finish - double(other.ElapsedTime), other.OverrideAverageLapTime));
                    } else if (other.RollingAverage > 0) {
                        // A car whose last lap ended more than a leader's lap ago
                        // is projected from the leader's crossing instead.
                        const int64_t from = car.ElapsedTime - other.ElapsedTime < car.LapTime
                            ? other.ElapsedTime
                            : car.ElapsedTime;
                        // With the leader at 1,000,000 and a lap time of 90,000, a car last seen
                        // at 880,000 is 120,000 behind, so its laps are counted from 1,000,000.
                        other.LapsToGo = atMost(
                            info.LapsToGo, lapsIn(finish - double(from), other.RollingAverage));
                    }
                }
            }
        } else if (info.LapsToGo >= 1 && info.ProjectedFinishTime > 0 && running) {
            // Replaces the estimate from the scheduled time by one to the stored finish: 3600 s
            // less 3,420,000 elapsed leaves 180,000, which at 100,000 a lap gives 1 + 1 = 2.
            // Without a pace the earlier estimate stays.
            const double finish = info.ProjectedFinishTime * 1000.0 * timeUnit;
            const int32_t average = teamCar ? car.OverrideAverageLapTime : car.RollingAverage;
            if (average > 0) {
                car.LapsToGo
                    = atMost(info.LapsToGo, lapsIn(finish - double(car.ElapsedTime), average));
            }
        }
    }
    // Runs for a skipped car too.
    ApplyViewSwitch(model);
}

} // namespace vantrel
