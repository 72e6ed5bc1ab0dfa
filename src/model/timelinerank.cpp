/*
 * Turns a car's latest crossing of a timing line into a projected lap and, outside races, a
 * projected place. UpdateTimeLineRank drives the helpers: it measures how far the lap has come, by
 * crossing or by sections, then the lap from line to line, and projects from both. Results go into
 * fields of the car that later steps read back, such as DeltaToOwnBest and LineLapTime, so the
 * order of the steps matters. It ends by rebuilding the line order, for cars that are not active
 * too.
 */
#include "model/timelinerank.h"

#include "common/dbtools.h"
#include "model/connectionstatements.h"
#include "model/replayview.h"
#include "model/rowhold.h"
#include "model/sortedorders.h"
#include "platform/checked.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const TLapTimes *lapAt(const TLapTimesArray &laps, int64_t lap)
{
    return ValidIndex(lap, laps.length()) ? &laps[lap] : nullptr;
}

const TCrossingInfo *crossingAt(const TLapTimesArray &laps, int64_t lap, int32_t line)
{
    const TLapTimes *record = lapAt(laps, lap);
    if (!record || !ValidIndex(line, record->Crossings.length()))
        return nullptr;
    return &record->Crossings[line];
}

// Zero stands for both a missing section and one without a time, so callers accept only values
// above zero.
int32_t sectionTimeAt(const TLapTimes &lap, int64_t section)
{
    return ValidIndex(section, lap.SectionTimes.length()) ? lap.SectionTimes[section].SectionTime
                                                          : 0;
}

// Time from the start of a lap to its crossing of line; none when the lap did
// not record that crossing.
std::optional<int64_t> timeToLine(const TLapTimes &lap, int32_t line)
{
    if (!ValidIndex(line, lap.Crossings.length()) || lap.Crossings[line].ElapsedTime <= 0)
        return std::nullopt;
    // ElapsedTime minus LapTime is the start of the lap: a lap of 90000 ending at 500000 began at
    // 410000, so a crossing at 440000 is 30000 into it.
    return lap.Crossings[line].ElapsedTime - (lap.ElapsedTime - lap.LapTime);
}

const TCompetitorInfo *carAt(const SessionModel &model, const TArrayOfScoreboard &board, int64_t p)
{
    if (!ValidIndex(p, board.length()))
        return nullptr;
    // The boards hold indexes into LiveCompetitors, not cars. An entry that names no car gives
    // null, just like a position past the end, so callers cannot tell the two apart.
    const int32_t index = board[p].CompetitorIndex;
    return ValidIndex(index, model.LiveCompetitors.length()) ? &model.LiveCompetitors[index]
                                                             : nullptr;
}

// The car whose best lap the others are measured against: the best-time
// leader in a race, else the overall leader.
const TCompetitorInfo *referenceCar(const SessionModel &model)
{
    const TArrayOfScoreboard &board = model.LiveSessionInfo.RunType == u"R"_s
        ? model.BestTimeScoreboard
        : model.OverallScoreboard;
    return board.length() >= 2 ? carAt(model, board, 1) : nullptr;
}

// What a car has done of its lap, beside the same stretch of the comparison laps. A zero in own or
// ref means there is nothing to compare with, which is why both are tested with >= 1 before use.
struct LapProgress
{
    int64_t timeIntoLap = 0;
    int64_t own = 0; // own best lap to the same point
    int64_t ref = 0; // reference car's best lap to the same point
    int64_t roll = 0; // green rolling lap to the same point
};

LapProgress progressAtLine(
    const SessionModel &model, TCompetitorInfo &car, const TCompetitorInfo *reference)
{
    LapProgress progress;
    const int32_t line = car.Telemetry.LastLineIndex;
    progress.timeIntoLap = checkedSub(car.LastLineElapsed, car.LapStartElapsed);
    const TLapTimes &rolling = model.GreenRollingLap;
    if (ValidIndex(line, rolling.Crossings.length()))
        progress.roll = rolling.Crossings[line].ElapsedTime;

    const TLapTimes &best = car.BestLap;
    const std::optional<int64_t> own
        = best.LapTime >= 1 && best.ElapsedTime >= 1 ? timeToLine(best, line) : std::nullopt;
    // Without a usable best lap the car is compared with itself: 30000 into the lap gives 30000 -
    // 30000, a delta of 0 rather than the whole 30000.
    progress.own = own.value_or(progress.timeIntoLap);

    if (reference) {
        if (const std::optional<int64_t> ref = timeToLine(reference->BestLap, line)) {
            progress.ref = *ref;
            car.DeltaToReference = checkedNarrow<int32_t>(progress.timeIntoLap - *ref);
        }
    }
    return progress;
}

// The completed split sections ("S" and one more character) of the lap in
// progress, summed, against the same sections of the reference laps.
LapProgress progressBySections(
    const SessionModel &model, TCompetitorInfo &car, const TCompetitorInfo *reference)
{
    LapProgress progress;
    const TLapTimes *lap = lapAt(car.LapList, int64_t(car.Laps) + 1);
    if (!lap)
        return progress;
    const TLapTimes &rolling = model.GreenRollingLap;
    const TLapTimes &best = car.BestLap;
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    int64_t sectionDelta = 0;
    int64_t referenceDelta = 0;
    for (int64_t k = 0; k < sections.length(); ++k) {
        const QString &name = sections[k].Name;
        // Takes names such as "S1"; "S10" is too long and is left out.
        if (name.size() != 2 || name.front() != u'S')
            continue;
        const int32_t t = sectionTimeAt(*lap, k);
        // Sections not yet completed are skipped before the comparison laps are added, so those
        // sums do not run ahead of the lap in progress.
        if (t <= 0)
            continue;
        progress.timeIntoLap += t;
        if (rolling.LapTime >= 1 && sectionTimeAt(rolling, k) > 0)
            progress.roll += sectionTimeAt(rolling, k);
        // The delta counts only sections timed on both laps: S1 at 30100 against 30000 and S2 at
        // 25000 without a best time give 100.
        if (const int32_t b = sectionTimeAt(best, k); best.Lap >= 1 && b > 0) {
            progress.own += b;
            sectionDelta += t - b;
        }
        if (reference) {
            if (const int32_t r = sectionTimeAt(reference->BestLap, k); r > 0) {
                progress.ref += r;
                referenceDelta += t - r;
            }
        }
    }
    car.SectionDeltaToBest = checkedNarrow<int32_t>(sectionDelta);
    car.DeltaToReference = checkedNarrow<int32_t>(referenceDelta);
    return progress;
}

// The lap measured from this line one lap ago to now. A car whose car ahead
// at the line is itself had nobody between its two crossings, so its gap on
// track is that lap.
void updateLineLapTime(const SessionModel &model, TCompetitorInfo &car)
{
    const int32_t line = car.Telemetry.LastLineIndex;
    const int64_t lastLineTime = car.Telemetry.LastLineTime;
    const bool ownGap = car.PriorCar == car.Number;
    const TCrossingInfo *lastLap = crossingAt(car.LapList, car.Laps, line);
    if (lastLineTime < 1 || !lastLap) {
        car.LineLapTime = ownGap ? car.GapOnTrack : 0;
        return;
    }
    // Stays empty when no earlier crossing can be used; LineLapTime then keeps its former value
    // unless the last branch below sets it.
    std::optional<int64_t> measured;
    const TCrossingInfo *inProgress = crossingAt(car.LapList, int64_t(car.Laps) + 1, line);
    // On the control line, the record of lap Laps + 1 is tried first as the start of the span. A
    // crossing there with the same time as LastLineTime would measure zero, so it is passed over
    // and the crossing on lap Laps is used: 590000 - 500000 gives 90000.
    if (line == model.TrackData.ControlLineIndex && inProgress && inProgress->ElapsedTime > 0
        && lastLineTime - inProgress->ElapsedTime > 0) {
        measured = lastLineTime - inProgress->ElapsedTime;
    } else if (lastLap->ElapsedTime >= 1) {
        measured = lastLineTime - lastLap->ElapsedTime;
    } else if (const TCrossingInfo *current = crossingAt(car.LapList, car.CurrentLap, line);
               current && current->PriorCar == car.Number) {
        car.LineLapTime = car.GapOnTrack;
    }
    if (measured) {
        if (*measured < 1 && car.GapOnTrack > 0 && ownGap)
            measured = car.GapOnTrack;
        car.LineLapTime = checkedNarrow<int32_t>(*measured);
    }
}

// The best line-to-line lap: the car's values now, with the sections and
// crossings of the last lap's span (from line i one lap ago to line i now).
void updateBestRollingLap(const SessionModel &model, TCompetitorInfo &car)
{
    TLapTimes &rolling = car.BestRollingLap;
    const QString &lineName = car.Telemetry.LastLineName;
    // Needs the LineLapTime that updateLineLapTime has just set. A stored LapTime of 0 means no
    // record yet; an equal time does not replace the record, so the earlier lap stands.
    if (car.Laps <= 1 || car.LineLapTime <= 0
        || (rolling.LapTime != 0 && rolling.LapTime <= car.LineLapTime) || lineName.isEmpty()
        || lineName.endsWith(u'T'))
        return;

    rolling.Rank = car.Rank;
    rolling.Lap = car.CurrentLap;
    rolling.LapTime = car.LineLapTime;
    rolling.ElapsedTime = car.Telemetry.LastLineTime;
    rolling.Driver = car.Driver;
    rolling.TireType = car.Tire;
    rolling.OTEvent = car.OTEvent;
    rolling.PushToPass = roundTo<int32_t>(car.Telemetry.PushToPassRemain);
    rolling.P2PUsed = car.OTStatus;
    rolling.TrackStatus = car.TrackStatus;
    rolling.LapStatus = car.Status;
    rolling.GapOnTrack = car.GapOnTrack;
    rolling.MinimumGap = car.MinimumGap;
    rolling.MinGapOnStraights = car.MinGapOnStraights;
    rolling.PriorCar = car.PriorCar;
    rolling.MinGapPriorCar = car.SectionPriorCar;

    // setLength also gives the record lists of its own, so filling them never
    // writes into a lap that shared them.
    rolling.SectionTimes.setLength(
        std::max(rolling.SectionTimes.length(), model.TrackData.SectionList.length()));
    // The lists only grow here, so entries beyond the present track data are kept.
    rolling.Crossings.setLength(
        std::max(rolling.Crossings.length(), model.TrackData.TimeLines.length()));

    const TLapTimes *current = lapAt(car.LapList, car.CurrentLap);
    if (!current)
        return;
    const TLapTimes *previous = lapAt(car.LapList, int64_t(car.CurrentLap) - 1);
    // Sections already timed on this lap are taken from it, the rest from the lap before, which
    // together make up one full lap ending at the line.
    for (int64_t k = 0; k < rolling.SectionTimes.length(); ++k) {
        if (ValidIndex(k, current->SectionTimes.length())
            && current->SectionTimes[k].SectionTime >= 1)
            rolling.SectionTimes[k] = current->SectionTimes[k];
        else if (previous && ValidIndex(k, previous->SectionTimes.length()))
            rolling.SectionTimes[k] = previous->SectionTimes[k];
    }
    const int32_t line = car.Telemetry.LastLineIndex;
    const int64_t crossings = std::min(current->Crossings.length(), rolling.Crossings.length());
    for (int64_t k = 0; k < crossings; ++k) {
        if (k <= line)
            rolling.Crossings[k] = current->Crossings[k];
        else if (previous && ValidIndex(k, previous->Crossings.length()))
            rolling.Crossings[k] = previous->Crossings[k];
    }
}

// Returns from the first usable source: the fastest stored lap, the best lap if under an hour, the
// overall leader's time, the line-to-line lap, the green rolling lap, else -1. A fastest lap of
// 90000 with DeltaToOwnBest at -250 gives 89750.
int64_t projectedLapTime(
    const SessionModel &model, const TCompetitorInfo &car, const LapProgress &progress)
{
    const int64_t delta = car.DeltaToOwnBest;
    if (const TLapTimes *fast = lapAt(car.LapList, car.FastLap); fast && fast->LapTime > 0)
        return fast->LapTime + delta;
    const int64_t hour = int64_t(model.LiveSessionInfo.TimeUnit) * 3600000;
    if (car.BestLap.LapTime > 0 && car.BestLap.LapTime < hour)
        return car.BestLap.LapTime + delta;
    // With a leader's FastTime of 88000, a car 30500 into its lap where the reference needed 30000
    // is projected at 88500.
    if (progress.ref >= 1 && car.ElapsedTime >= 1 && progress.timeIntoLap >= 1) {
        if (const TCompetitorInfo *leader = carAt(model, model.OverallScoreboard, 1))
            return leader->FastTime + progress.timeIntoLap - progress.ref;
    }
    if (car.LineLapTime >= 1)
        return car.LineLapTime;
    const TLapTimes &rolling = model.GreenRollingLap;
    if (rolling.LapTime >= 1 && progress.timeIntoLap >= 1)
        return rolling.LapTime + progress.timeIntoLap - progress.roll;
    return -1;
}

// The place the projected lap would give among the overall order by best time.
void projectPositionByBestTime(const SessionModel &model, TCompetitorInfo &car)
{
    if (car.ProjectedLapTime < car.FastTime || car.FastTime == 0) {
        // Climbs from the place ahead while the cars there are slower; a tie stops it. At Rank 5
        // with 90500, 90200 and 89900 at places 4, 3 and 2, a projection of 90000 stops at 2 and
        // gives place 3.
        int64_t p = int64_t(car.Rank) - 1;
        while (p > 0) {
            const TCompetitorInfo *ahead = carAt(model, model.OverallScoreboard, p);
            if (!ahead || ahead->FastTime <= car.ProjectedLapTime)
                break;
            --p;
        }
        car.ProjectedPosition = checkedNarrow<int32_t>(p + 1);
    } else {
        car.ProjectedPosition = car.Rank;
    }
}

// Oval qualifying: the run's projected total and the place it would take in
// the qualifying order.
void projectQualifying(const SessionModel &model, TCompetitorInfo &car)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    const int64_t unit = info.TimeUnit;
    if (car.ProjectedLapTime < unit * 600000) {
        // The laps still to run are all counted at this one lap time: with QRunLaps 4, QLaps 1,
        // QTotalTime 40000 and a lap of 39800, the total is 40000 + 3 * 39800 = 159400.
        const int32_t lap = car.LineLapTime > 0 ? car.LineLapTime : car.ProjectedLapTime;
        car.ProjectedQualTotal
            = checkedAdd(car.QTotalTime, checkedMul(lap, checkedSub(info.QRunLaps, car.QLaps)));
    } else {
        car.ProjectedQualTotal = 0;
    }
    if (car.ProjectedQualTotal <= 0) {
        car.ProjectedPosition = -1;
        return;
    }
    const TArrayOfScoreboard &board = model.QualifyingScoreboard;
    int64_t p = 1;
    // Stops at the first car this one would displace: not itself, not from an earlier QDay, and
    // either with a lap count other than QRunLaps or with a total no better than the projection.
    // The last board position is not compared; reaching it ends the search there.
    while (p < board.high()) {
        const TCompetitorInfo *other = carAt(model, board, p);
        if (!other)
            break;
        if (car.QDay <= other->QDay && p != car.QualifyingPosition
            && (other->QLaps != info.QRunLaps || car.ProjectedQualTotal <= other->QTotalTime))
            break;
        ++p;
    }
    // Once the search has passed the car's own entry, that entry is taken out of the count: from
    // place 3, stopping at 6 gives 5, while stopping at 2 gives 2.
    car.ProjectedPosition = checkedNarrow<int32_t>(
        car.QualifyingPosition < 1 || p <= car.QualifyingPosition ? p : p - 1);
}

// The car's place among the logged crossings of its line on the lap in
// progress under the session's flag. The line name comes from the feed, so it
// is bound, never spliced into the text.
int32_t lineRank(const SessionModel &model, const TCompetitorInfo &car, const QSqlDatabase &db)
{
    static const QString sql = u"SELECT Number FROM LineCrossingLog WHERE TimeLine = ? AND Lap = ? "
                               u"AND TrackStatus = ? ORDER BY QTimeToLine ASC, IDX ASC"_s;
    const QString &trackStatus = model.LiveSessionInfo.TrackStatus;
    // Comes before the SELECT so that rows still held back are in the table when the ranking is
    // read.
    writeHeldCrossingRows(db);
    SqliteStatement &query = execPrepared(db, sql, u"LineCrossingLog"_s, [&](SqliteStatement &q) {
        q.bindValue(0, car.Telemetry.LastLineName);
        q.bindValue(1, QVariant::fromValue(qlonglong(car.Laps) + 1));
        q.bindValue(2, trackStatus.isEmpty() ? u"G"_s : trackStatus.left(1));
    });
    int32_t row = 0;
    int32_t rank = -1;
    while (query.next()) {
        ++row;
        if (query.value(0).toString() == car.Number) {
            rank = row;
            break;
        }
    }
    // The statement is held by reference and outlives this call; finishing it releases the rows
    // left unread when the loop breaks early.
    query.finish();
    return rank;
}

// The line order of the live field. While the replay copy is shown, the order
// the displays read keeps indexing the replay copy; the live cars still get
// their line ranks.
void updateLiveLineOrder(SessionModel &model)
{
    if (SelectedViewSource(model) == ViewSource::Live) {
        ApplyViewSwitch(model);
        UpdateLineOrder(model);
        return;
    }
    // The destructor puts the shown order and view back even if UpdateLineOrder throws. The board
    // is saved as a copy before the view moves to the live cars, because UpdateLineOrder rewrites
    // LineOrderScoreboard.
    struct RestoreShown
    {
        SessionModel &model;
        TArrayOfScoreboard board;
        ~RestoreShown()
        {
            model.LineOrderScoreboard = board;
            ApplyViewSwitch(model);
        }
    } restore {model, model.LineOrderScoreboard.copy()};
    PointViewAt(model, ViewSource::Live);
    UpdateLineOrder(model);
}

} // namespace

void UpdateTimeLineRank(SessionModel &model, TCompetitorInfo &car, const QSqlDatabase &db)
{
    // LineLapTime, BestRollingLap, TimeIntoLap and LineRank are left as they were.
    if (car.Status != u"Active"_s) {
        car.ProjectedPosition = 0;
        car.ProjectedLapTime = 0;
        car.SectionDeltaToBest = 0;
        car.DeltaToReference = 0;
        car.DeltaToOwnBest = 0;
        car.ProjectedBestTime = checkedNarrow<int32_t>(car.FastTime);
        updateLiveLineOrder(model);
        return;
    }

    // Cleared first because the progress functions write the deltas only when they have something
    // to compare, and old values would otherwise remain.
    car.DeltaToOwnBest = 0;
    car.TimeIntoLap = 0;
    car.SectionDeltaToBest = 0;
    car.DeltaToReference = 0;
    const TCompetitorInfo *reference = referenceCar(model);
    const LapProgress progress = model.UseSectionTime ? progressBySections(model, car, reference)
                                                      : progressAtLine(model, car, reference);
    car.TimeIntoLap = progress.timeIntoLap;
    car.DeltaToOwnBest
        = progress.own >= 1 ? checkedNarrow<int32_t>(progress.timeIntoLap - progress.own) : 0;
    if (car.DeltaToOwnBest == 0 && car.SectionDeltaToBest != 0)
        car.DeltaToOwnBest = car.SectionDeltaToBest;

    // Must follow DeltaToOwnBest and precede the projection: both the best rolling lap and
    // projectedLapTime read LineLapTime.
    updateLineLapTime(model, car);
    updateBestRollingLap(model, car);

    car.ProjectedLapTime = checkedNarrow<int32_t>(projectedLapTime(model, car, progress));
    const int64_t fastTime = car.FastTime;
    if (car.ProjectedLapTime < 1)
        car.ProjectedBestTime = checkedNarrow<int32_t>(fastTime);
    else if (fastTime < 1)
        car.ProjectedBestTime = car.ProjectedLapTime;
    else
        car.ProjectedBestTime
            = checkedNarrow<int32_t>(std::min<int64_t>(car.ProjectedLapTime, fastTime));

    const TSessionInfo &info = model.LiveSessionInfo;
    if (info.RunType != u"R"_s) {
        car.ProjectedPosition = 0;
        if (!model.TrackData.IsOval) {
            projectPositionByBestTime(model, car);
        } else {
            // On ovals a measured line-to-line lap under ten minutes replaces the projection
            // before places are worked out. ProjectedBestTime is already set and does not change
            // with it.
            const int64_t tenMinutes = int64_t(info.TimeUnit) * 600000;
            if (car.LineLapTime > 0 && car.LineLapTime < tenMinutes)
                car.ProjectedLapTime = car.LineLapTime;
            if (info.RunType != u"Q"_s) {
                projectPositionByBestTime(model, car);
            } else {
                projectQualifying(model, car);
                // Without a session database there are no logged crossings to rank.
                car.LineRank = db.isOpen() ? lineRank(model, car, db) : -1;
            }
        }
    }
    // Runs last, when the car's fields for this crossing are in place.
    updateLiveLineOrder(model);
}

void DebugTrace(const QString &text)
{
    // Keeps the empty body from raising an unused-parameter warning; callers still pay for
    // building the text.
    Q_UNUSED(text);
}

} // namespace vantrel
