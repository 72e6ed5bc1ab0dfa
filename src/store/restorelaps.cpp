/*
 * Rebuilds one car's lap list from its SessionLog rows. RestoreLapTimes selects the rows, looks up
 * the columns once, and for each usable row fills the LapList entry whose index is the lap number,
 * then lets updateBestNoTowLap compare that lap with the bests of the car and the session. The
 * overall best time is settled after the loop. The session code, start time, tow threshold and
 * minimum lap time, and the car's FastTime, FastLap and PracticeTime are only read here, so they
 * must be in the model beforehand.
 */
#include "store/restorephases.h"

#include "feed/feedlimits.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The SessionLog columns phase 2 reads, looked up once per car.
struct LapColumns
{
    explicit LapColumns(const RestoreRows &rows)
        : laps(rows.required(u"Laps"_s))
        , driver(rows.required(u"Driver"_s))
        , rank(rows.required(u"Rank"_s))
        , lapTime(rows.required(u"LapTime"_s))
        , elapsedTime(rows.required(u"ElapsedTime"_s))
        , tod(rows.required(u"TOD"_s))
        , lapStatus(rows.required(u"LapStatus"_s))
        , trackStatus(rows.required(u"TrackStatus"_s))
        , gapOnTrack(rows.column(u"GapOnTrack"_s))
        , priorCar(rows.column(u"PriorCar"_s))
        , leaderLap(rows.column(u"LeaderLap"_s))
        , minimumGap(rows.column(u"MinimumGap"_s))
        , minGapOnStraights(rows.column(u"MinGapOnStraights"_s))
        , pushToPass(rows.column(u"PushToPass"_s))
        , tireType(rows.column(u"TireType"_s))
        , trackTemp(rows.column(u"TrackTemp"_s))
        , ambTemp(rows.column(u"AmbTemp"_s))
        , humidity(rows.column(u"Humidity"_s))
        , pressure(rows.column(u"Pressure"_s))
        , windSpeed(rows.column(u"WindSpeed"_s))
        , windDirection(rows.column(u"WindDirection"_s))
        , windChill(rows.column(u"WindChill"_s))
        , rainToday(rows.column(u"RainToday"_s))
        , rainYesterday(rows.column(u"RainYesterday"_s))
    { }

    // Column indexes, not values; they hold only for the RestoreRows given to the constructor.
    int laps, driver, rank, lapTime, elapsedTime, tod, lapStatus, trackStatus;
    int gapOnTrack, priorCar, leaderLap, minimumGap, minGapOnStraights, pushToPass, tireType;
    int trackTemp, ambTemp, humidity, pressure, windSpeed, windDirection, windChill, rainToday,
        rainYesterday;
};

// An empty value leaves the field as it was: the default of a new entry, or what an earlier row
// for the same lap number set. T is deduced from both arguments, so a reader of another type than
// the field does not compile.
template<typename T> void takeLapField(T &target, const std::optional<T> &value)
{
    if (value)
        target = *value;
}

void readLap(TLapTimes &lap, TCompetitorInfo &car, const RestoreRows &rows, qsizetype row,
    const LapColumns &c, int32_t startTime)
{
    const auto v = [&rows, row](int column) -> const QVariant & { return rows.value(row, column); };
    takeLapField(lap.Driver, textValue(v(c.driver)));
    if (const std::optional<int32_t> rank = int32Value(v(c.rank))) {
        lap.Rank = *rank;
        // Zero stands for no position yet. Ranks 5, 3 and 8 in turn leave BestPosition at 3 and
        // WorstPosition at 8.
        if (car.BestPosition == 0 || car.BestPosition > *rank)
            car.BestPosition = *rank;
        if (car.WorstPosition == 0 || car.WorstPosition < *rank)
            car.WorstPosition = *rank;
    }
    takeLapField(lap.LapTime, int64Value(v(c.lapTime)));
    const std::optional<int64_t> elapsed = int64Value(v(c.elapsedTime));
    takeLapField(lap.ElapsedTime, elapsed);
    // A missing time of day is derived from the session start: elapsed time 250 with a start of
    // 1000 gives 1250. The start is widened so that the sum is made in 64 bits.
    if (const std::optional<int64_t> tod = int64Value(v(c.tod)))
        lap.TOD = *tod;
    else
        lap.TOD = checkedAdd(*elapsed, int64_t(startTime)); // rows without both are skipped
    takeLapField(lap.LapStatus, textValue(v(c.lapStatus)));
    takeLapField(lap.TrackStatus, textValue(v(c.trackStatus)));
    takeLapField(lap.GapOnTrack, int32Value(v(c.gapOnTrack)));
    takeLapField(lap.PriorCar, textValue(v(c.priorCar)));
    takeLapField(lap.LeaderLap, int32Value(v(c.leaderLap)));
    takeLapField(lap.MinimumGap, int32Value(v(c.minimumGap)));
    takeLapField(lap.MinGapOnStraights, int32Value(v(c.minGapOnStraights)));
    takeLapField(lap.PushToPass, int32Value(v(c.pushToPass)));
    takeLapField(lap.TireType, textValue(v(c.tireType)));
    takeLapField(lap.TrackTemp, doubleValue(v(c.trackTemp)));
    takeLapField(lap.AmbTemp, doubleValue(v(c.ambTemp)));
    takeLapField(lap.Humidity, doubleValue(v(c.humidity)));
    takeLapField(lap.Pressure, doubleValue(v(c.pressure)));
    takeLapField(lap.WindSpeed, doubleValue(v(c.windSpeed)));
    takeLapField(lap.WindDirection, textValue(v(c.windDirection)));
    takeLapField(lap.WindChill, doubleValue(v(c.windChill)));
    takeLapField(lap.RainToday, doubleValue(v(c.rainToday)));
    takeLapField(lap.RainYesterday, doubleValue(v(c.rainYesterday)));
}

// The car's best lap run outside another car's tow, and the session's.
void updateBestNoTowLap(RestoreContext &context, int32_t carIndex, int32_t n)
{
    SessionModel &model = context.model;
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    const TLapTimes &lap = car.LapList[n];
    const int32_t threshold = model.TowThreshold;
    // Both gaps must be above the threshold. With a threshold of 1000, gaps of 1500 and 1000 still
    // count as a tow.
    if (lap.GapOnTrack <= threshold || lap.MinGapOnStraights <= threshold)
        return;
    // Zero means no such lap yet; an equal time keeps the earlier lap.
    if (car.NonTowFastTime != 0 && lap.LapTime >= car.NonTowFastTime)
        return;
    // A lap quicker than the car's FastTime is refused, while an equal one passes.
    if (lap.LapStatus != u"T"_s || lap.LapTime <= model.TrackData.MinLapTime
        || lap.LapTime < car.FastTime)
        return;
    // Must come before the cast below: the lap time has 64 bits, the best time 32.
    if (lap.LapTime > std::numeric_limits<int32_t>::max()) {
        context.note(u"Lap %1 of car %2: lap time %3 too large for a best lap"_s.arg(n)
                         .arg(car.Number)
                         .arg(lap.LapTime));
        return;
    }
    car.NonTowFastTime = int32_t(lap.LapTime);
    car.NonTowFastLap = n;
    car.NonTowFastLapRecord = lap;

    TSessionInfo &info = model.LiveSessionInfo;
    const int32_t holder = info.BestValidLapCar;
    if (holder < 0 || holder >= model.LiveCompetitors.length())
        return;
    const int32_t holderTime = model.LiveCompetitors[holder].NonTowFastTime;
    const int32_t own = car.NonTowFastTime;
    // A holder without a no-tow time gives way at once; otherwise only a strictly lower time takes
    // over, so 41150 beats 41200 and a tie changes nothing.
    if (holderTime == 0 || (own > 0 && own < holderTime)) {
        info.BestValidLapCar = carIndex;
        info.BestValidLapTime = own;
    }
}

} // namespace

void RestoreLapTimes(RestoreContext &context, int32_t carIndex)
{
    SessionModel &model = context.model;
    RestoreRows rows;
    {
        const TCompetitorInfo &car = model.LiveCompetitors[carIndex];
        rows = RestoreRows::select(context.db, u"SessionLog"_s,
            {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s},
            {model.LiveSessionInfo.SessionCode, car.Number, car.TransponderID}, {u"IDX"_s});
    }
    if (rows.size() > 0) {
        const LapColumns columns(rows);
        for (qsizetype row = 0; row < rows.size() && !context.aborted(); ++row) {
            // Progress counts restored laps, not rows: 30 of 120 gives 25. The cast prevents
            // integer division, and a total below 1 is kept out of the division.
            const double percent = context.totalLaps < 1
                ? 100.0
                : double(context.lapsDone) / context.totalLaps * 100;
            const std::optional<int64_t> laps = int64Value(rows.value(row, columns.laps));
            if (!laps)
                continue;
            const QString &number = model.LiveCompetitors[carIndex].Number;
            // Checked in 64 bits before the narrowing below; it also keeps a bad lap number from
            // growing the list beyond MaxFeedLaps + 1 entries.
            if (*laps < 0 || *laps > MaxFeedLaps) {
                context.note(u"SessionLog row of car %1: lap %2 skipped"_s.arg(number).arg(*laps));
                continue;
            }
            if (rows.value(row, columns.tod).isNull()
                && rows.value(row, columns.elapsedTime).isNull()) {
                context.note(
                    u"SessionLog row of car %1, lap %2: no TOD and no ElapsedTime, skipped"_s
                        .arg(number)
                        .arg(*laps));
                continue;
            }
            context.report(2, percent);
            // Tested again after report(), so an abort raised during that call leaves this lap
            // unwritten.
            if (context.aborted())
                break;
            const int32_t n = int32_t(*laps);
            TCompetitorInfo &car = model.LiveCompetitors[carIndex];
            // Lap numbers may have gaps: rows for laps 1, 2 and 5 on an empty list give length 6,
            // with entries 0, 3 and 4 unfilled. The list must grow before lap is bound, as growing
            // can move the entries.
            if (n >= car.LapList.length())
                car.LapList.setLength(n + 1);
            TLapTimes &lap = car.LapList[n];
            lap.Lap = n;
            readLap(lap, car, rows, row, columns, model.LiveSessionInfo.StartTime);
            ++context.lapsDone;
            updateBestNoTowLap(context, carIndex, n);
        }
    }

    // An overall best time of 0 is unset: the practice time or the best lap fills it.
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    // This part also runs for a car without rows and after an abort.
    if (car.PracticeTime > 0
        && (car.OverallBestTime == 0 || car.PracticeTime < car.OverallBestTime)) {
        car.OverallBestTime = car.PracticeTime;
        car.Int558 = -1; // the lap of the overall best time; -1 for the practice time
    }
    // Compared after the practice time: with 40100 in practice and a FastTime of 39900, an unset
    // best ends at 39900 with FastLap. On a tie the practice time and its -1 stay.
    if (car.FastTime > 0 && (car.OverallBestTime == 0 || car.FastTime < car.OverallBestTime)) {
        car.OverallBestTime = car.FastTime;
        car.Int558 = car.FastLap;
    }
}

} // namespace vantrel
