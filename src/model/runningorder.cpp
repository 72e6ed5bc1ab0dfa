#include "model/runningorder.h"

#include "common/timetext.h"
#include "model/orderinsertion.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool inPit(const TCompetitorInfo &car)
{
    return car.Status.compare(u"IN PIT"_s, Qt::CaseInsensitive) == 0;
}

// A car "IN PIT" whose last line lies on the track (past the blend line, or
// any line that is not a pit line) is still running and ordered with the
// track cars.
bool onTrack(const SessionModel &model, const TCompetitorInfo &car)
{
    if (car.Status == u"Active"_s)
        return true;
    if (!inPit(car))
        return false;
    const QString &line = car.Telemetry.LastLineName;
    if (!line.isEmpty() && line == model.BlendLine)
        return true;
    if (!line.isEmpty() && !line.startsWith(u'P') && line != u"SFP"_s)
        return true;
    return line.startsWith(u"PT"_s) || line.startsWith(u"PSS"_s);
}

// What the track order reads of a car, copied once per update: each car is
// compared with up to all the cars before it, and the fields of two large
// records a step missed the caches at nearly every comparison.
struct TrackKey
{
    int32_t trackLineIndex;
    int32_t lastLineTime;
    int32_t rank;
};

TrackKey trackKey(const TCompetitorInfo &car)
{
    return {car.Telemetry.TrackLineIndex, car.Telemetry.LastLineTime, car.Rank};
}

// Track order: further round the lap first; on one line the earlier crossing,
// a crossing time of 0 counting as earliest; cars without times by rank.
bool aheadOnTrack(const TrackKey &a, const TrackKey &b)
{
    if (a.trackLineIndex != b.trackLineIndex)
        return a.trackLineIndex > b.trackLineIndex;
    if (a.lastLineTime < b.lastLineTime)
        return true;
    if (a.lastLineTime > 0 || b.lastLineTime > 0)
        return false;
    return a.rank < b.rank;
}

// Pit lane by timing line: cars past the pit-in line first, then the line
// further along, then the earlier telemetry arrival.
bool aheadInPitLane(const TCompetitorInfo &a, const TCompetitorInfo &b, int32_t pitInLine)
{
    const int32_t la = a.Telemetry.TrackLineIndex;
    const int32_t lb = b.Telemetry.TrackLineIndex;
    const bool pastA = la >= pitInLine;
    const bool pastB = lb >= pitInLine;
    if (pastA != pastB)
        return pastA;
    if (la != lb)
        return la > lb;
    return b.Telemetry.SampleTime > a.Telemetry.SampleTime;
}

int32_t lastPitInTOD(const TCompetitorInfo &car)
{
    const DynArray<TSectionTimes> &passages = car.PitLanePassages;
    return passages.isEmpty() ? 0 : passages[passages.high()].StartTOD;
}

// Merged pit lane: the earlier pit entry first, by PitInTime where both cars
// carry one, else by the pit-in crossing of the last pit-lane passage.
bool enteredPitEarlier(const TCompetitorInfo &a, const TCompetitorInfo &b)
{
    if (a.PitInTime > 0 && b.PitInTime > 0 && b.PitInTime > a.PitInTime)
        return true;
    const int32_t todA = lastPitInTOD(a);
    if (todA <= 0)
        return false;
    const int32_t todB = lastPitInTOD(b);
    return todB == 0 || todA < todB;
}

// Puts car index at position count + 1 and moves it forward while it is
// ahead of the entry before it. Returns the new count.
template<typename Ahead>
int32_t insertCar(const ArrayOfCompetitors &field, TArrayOfScoreboard &board, int32_t count,
    int32_t index, Ahead ahead)
{
    const int32_t position = count + 1;
    if (board.length() < position + 1)
        board.setLength(position + 1);
    // Runs for every car at every crossing. Positions 1 .. position and the
    // cars in them were all placed by this ordering, so they are in range and
    // read without the per-access checks.
    const std::vector<TCompetitorInfo> &cars = field.vector();
    const auto places = board.begin();
    places[position] = TScoreboard {index, cars[size_t(index)].CurrentLap};
    for (int32_t k = position; k >= 2; --k) {
        if (!ahead(cars[size_t(places[k].CompetitorIndex)],
                cars[size_t(places[k - 1].CompetitorIndex)]))
            break;
        std::swap(places[k], places[k - 1]);
    }
    return position;
}

// insertCar for the track order, comparing the cars' keys (keys[i] belongs to
// field position i).
int32_t insertOnTrack(const ArrayOfCompetitors &field, TArrayOfScoreboard &board,
    std::vector<TrackKey> &keys, int32_t count, int32_t index)
{
    const int32_t position = count + 1;
    if (board.length() < position + 1)
        board.setLength(position + 1);
    const TCompetitorInfo &car = field.vector()[size_t(index)];
    const auto places = board.begin();
    places[position] = TScoreboard {index, car.CurrentLap};
    keys[size_t(index)] = trackKey(car);
    for (int32_t k = position; k >= 2; --k) {
        if (!aheadOnTrack(keys[size_t(places[k].CompetitorIndex)],
                keys[size_t(places[k - 1].CompetitorIndex)]))
            break;
        std::swap(places[k], places[k - 1]);
    }
    return position;
}

// The track order of the cars on track (field positions in field order), as insertOnTrack one
// car after the other gives it. aheadOnTrack is a strict weak order while no crossing time is
// negative (a negative time and a time of 0 would each pass the other), so the cars are then
// sorted from the last update's order, which a crossing changes by a car or two.
int32_t placeOnTrack(const ArrayOfCompetitors &field, TArrayOfScoreboard &board,
    std::vector<TrackKey> &keys, const std::vector<int32_t> &onTrack)
{
    const std::vector<TCompetitorInfo> &cars = field.vector();
    bool ordered = true;
    for (const int32_t i : onTrack) {
        keys[size_t(i)] = trackKey(cars[size_t(i)]);
        ordered = ordered && keys[size_t(i)].lastLineTime >= 0;
    }
    if (!ordered) {
        int32_t count = 0;
        for (const int32_t i : onTrack)
            count = insertOnTrack(field, board, keys, count, i);
        return count;
    }
    thread_local std::vector<char> isOnTrack;
    thread_local std::vector<int32_t> order;
    const auto n = int32_t(cars.size());
    isOnTrack.assign(size_t(n), 0);
    for (const int32_t i : onTrack)
        isOnTrack[size_t(i)] = 1;
    StartFromBoard(board, n, [](int32_t i) { return isOnTrack[size_t(i)] != 0; }, order);
    SortFromStart(order, [&keys](int32_t a, int32_t b) {
        return aheadOnTrack(keys[size_t(a)], keys[size_t(b)]);
    });
    const auto count = int32_t(order.size());
    if (board.length() < int64_t(count) + 1)
        board.setLength(int64_t(count) + 1);
    const auto places = board.begin();
    for (int32_t p = 1; p <= count; ++p) {
        const int32_t i = order[size_t(p - 1)];
        places[p] = TScoreboard {i, cars[size_t(i)].CurrentLap};
    }
    return count;
}

// The merged pit lane sorts by one pass from the new entry to the front that
// never stops early: a pair that stays put does not end the walk.
int32_t insertByPitIn(
    const ArrayOfCompetitors &field, TArrayOfScoreboard &board, int32_t count, int32_t index)
{
    const int32_t position = count + 1;
    if (board.length() < position + 1)
        board.setLength(position + 1);
    const std::vector<TCompetitorInfo> &cars = field.vector();
    const auto places = board.begin();
    places[position] = TScoreboard {index, cars[size_t(index)].CurrentLap};
    for (int32_t k = position; k >= 2; --k) {
        if (enteredPitEarlier(cars[size_t(places[k].CompetitorIndex)],
                cars[size_t(places[k - 1].CompetitorIndex)]))
            std::swap(places[k], places[k - 1]);
    }
    return position;
}

bool runningCar(const TCompetitorInfo &car)
{
    const QString &line = car.Telemetry.LastLineName;
    return car.Status == u"Active"_s && !line.isEmpty() && !line.startsWith(u'P')
        && car.ClassName != u"Safety"_s && !car.TrackStatus.isEmpty()
        && !car.TrackStatus.startsWith(u'K') && !car.TrackStatus.startsWith(u'C');
}

// Scans positions from..1 of the track order for the first running car.
int32_t lastRunningFrom(
    const ArrayOfCompetitors &field, const TArrayOfScoreboard &board, int64_t from)
{
    for (int64_t p = from; p >= 1; --p) {
        const int32_t index = board[p].CompetitorIndex;
        if (ValidIndex(index, field.length()) && runningCar(field[index]))
            return index;
    }
    return -1;
}

} // namespace

void FormatGapOnTrack(const SessionModel &model, TCompetitorInfo &car)
{
    if (car.Status != u"Active"_s
        || car.Telemetry.LastLineIndex >= model.TrackData.TimeLines.length()) {
        car.GapOnTrackText.clear();
        return;
    }
    const int64_t gap = car.GapOnTrack;
    if (gap <= 0)
        return;
    const TSessionInfo &info = model.LiveSessionInfo;
    const int64_t unit = info.TimeUnit;
    const int32_t decimals = std::min(info.Decimals, model.LiveSectionsDigits);
    QString text = SecondsToTimeText(double(gap) / 1000.0 / double(info.TimeUnit), true, decimals);
    if (gap < 100 * unit)
        text.prepend(u"**"_s);
    else if (gap < 250 * unit)
        text.prepend(u'+');
    else if (gap < 500 * unit)
        text.prepend(u'*');
    car.GapOnTrackText = text;
}

const TCrossingInfo *PlaceCarAtLastCrossing(SessionModel &model, TCompetitorInfo &car,
    const DynArray<TCrossingInfo> &crossings, int64_t before)
{
    int64_t j = crossings.high();
    while (j >= 0 && (crossings[j].ElapsedTime == 0 || crossings[j].ElapsedTime >= before))
        --j;
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    if (j < 0 || j >= lines.length())
        return nullptr;
    const TCrossingInfo &crossing = crossings[j];
    car.Telemetry.LastLineIndex = int32_t(j);
    car.Telemetry.TrackLineIndex = FindOrAddTimeLine(model, lines[j].TrackLine, false);
    car.Telemetry.LastLineName = lines[j].Name;
    car.LastLineElapsed = crossing.ElapsedTime;
    car.Telemetry.LastLineTime = int32_t(crossing.ElapsedTime);
    car.GapOnTrack = int32_t(crossing.GapOnTrack);
    car.Telemetry.String384 = crossing.TrackStatus;
    return &crossing;
}

void UpdateRunningOrder(SessionModel &model, bool mergePitLane, ViewSource source)
{
    const SourceRecords records = sourceRecords(model, source);
    ArrayOfCompetitors &field = records.competitors;
    const int64_t n = field.length();
    if (n == 0)
        return;

    // A copy that is not on view is ordered on boards of its own, which are
    // dropped afterwards: the shared boards keep indexing the copy on view.
    const bool shown = source == SelectedViewSource(model);
    TArrayOfScoreboard scratchTrack;
    TArrayOfScoreboard scratchPit;
    TArrayOfScoreboard scratchRunning;
    TArrayOfScoreboard &track = shown ? model.TrackOrderScoreboard : scratchTrack;
    TArrayOfScoreboard &pit = shown ? model.PitLaneScoreboard : scratchPit;
    TArrayOfScoreboard &running = shown ? model.RunningOrderScoreboard : scratchRunning;

    thread_local std::vector<TrackKey> trackKeys;
    thread_local std::vector<int32_t> trackCars;
    trackKeys.resize(size_t(n));
    trackCars.clear();
    int32_t nPit = 0;
    int32_t maxTrackLap = 0;
    // The whole field is walked at every crossing; i stays under n.
    const auto cars = field.begin();
    for (int32_t i = 0; i < n; ++i) {
        TCompetitorInfo &car = cars[i];
        car.RunningPosition = 0;
        if (car.DisplayNumber.isEmpty())
            continue;
        if (onTrack(model, car)) {
            maxTrackLap = std::max(maxTrackLap, car.CurrentLap);
            trackCars.push_back(i);
        } else if (car.Number != u"PPS"_s && inPit(car)) {
            if (mergePitLane) {
                nPit = insertByPitIn(field, pit, nPit, i);
            } else {
                const int32_t pitInLine = model.PitInLineIndex;
                nPit = insertCar(field, pit, nPit, i,
                    [pitInLine](const TCompetitorInfo &a, const TCompetitorInfo &b) {
                        return aheadInPitLane(a, b, pitInLine);
                    });
            }
        }
    }
    const int32_t nTrack = placeOnTrack(field, track, trackKeys, trackCars);
    track.setLength(nTrack + 1);
    pit.setLength(nPit + 1);
    running.setLength(nTrack + nPit + 1);

    const TSessionInfo &view = records.sessionInfo;
    const TArrayOfScoreboard &overall = records.overallScoreboard;
    const double startDateTime = model.LiveSessionInfo.StartDateTime;
    const bool searchLeader = view.RunType == u"R"_s && overall.length() >= 2;
    // Once the overall leader has a lap, the leader on the road is the first
    // car of the track order on the highest lap; before that, rank 1.
    const bool leaderByLap = searchLeader && view.TrackStatus != u"U"_s && overall[1].Value >= 1;

    int32_t pos = 0;
    int32_t leaderSlot = 0;
    // The boards were just sized: positions 1 .. nTrack of both are in range.
    const auto trackPlaces = track.begin();
    const auto runningPlaces = running.begin();
    for (int32_t i = 1; i <= nTrack; ++i) {
        const int32_t index = trackPlaces[i].CompetitorIndex;
        if (!ValidIndex(index, n))
            continue;
        TCompetitorInfo &car = cars[index];
        if (car.Laps < 1) {
            // An elapsed time of -1 is none, and an overall record gives 0 to every car it
            // names before the start: elapsed 0 has begun a lap only for a car that has crossed
            // a line there, at the start itself.
            const bool crossedAtStart
                = car.ElapsedTime == 0 && !car.Telemetry.LastLineName.isEmpty();
            const bool started = car.ElapsedTime > 0 || crossedAtStart
                || (startDateTime > 0 && car.Telemetry.SampleTime > startDateTime);
            car.CurrentLap = started ? 1 : 0;
        }
        trackPlaces[i].Value = car.CurrentLap;

        if (leaderSlot == 0 && searchLeader) {
            const bool leader = leaderByLap ? car.CurrentLap >= maxTrackLap : car.Rank == 1;
            if (leader) {
                runningPlaces[1] = trackPlaces[i];
                pos = 1;
                leaderSlot = i;
                car.RunningPosition = 1;
            }
            continue;
        }

        ++pos;
        runningPlaces[pos] = trackPlaces[i];
        car.RunningPosition = pos;
        // Place 1 was filled first, from a place whose index was tested above.
        const TCompetitorInfo &first = cars[runningPlaces[1].CompetitorIndex];
        const int32_t line = car.Telemetry.LastLineIndex;
        const int32_t firstLine = first.Telemetry.LastLineIndex;
        if (car.Laps < first.Laps
            && (line < firstLine
                || (line == firstLine && car.LastLineElapsed > first.LastLineElapsed))) {
            car.LapsDown = std::max(0, checkedSub(first.Laps, car.Laps));
        }
    }

    // The cars ahead of the leader on the road are about to be lapped: they
    // follow the cars behind it.
    if (leaderSlot > 0) {
        for (int32_t i = 1; i < leaderSlot; ++i) {
            const int32_t index = track[i].CompetitorIndex;
            if (!ValidIndex(index, n))
                continue;
            ++pos;
            running[pos] = track[i];
            field[index].RunningPosition = pos;
        }
        running[1] = track[leaderSlot];
        field[track[leaderSlot].CompetitorIndex].RunningPosition = 1;
    }

    for (int32_t i = 1; i <= nPit; ++i) {
        const int32_t index = pit[i].CompetitorIndex;
        if (!ValidIndex(index, n))
            continue;
        TCompetitorInfo &car = field[index];
        pit[i].Value = car.CurrentLap;
        ++pos;
        if (pos < running.length())
            running[pos] = pit[i];
        car.RunningPosition = pos;
    }
    // A race whose leader is not on track leaves positions unfilled; they are
    // dropped rather than left holding an earlier order's cars.
    running.setLength(pos + 1);

    if (shown && ValidIndex(model.TeamCarIndex, n))
        model.TeamCarInfo = field[model.TeamCarIndex];
}

int32_t FindLastCarOnLap(const SessionModel &model)
{
    const ArrayOfCompetitors &field = model.ViewCompetitors;
    const TArrayOfScoreboard &board = model.TrackOrderScoreboard;
    const int64_t last = board.high();
    if (model.LiveSessionInfo.RunType != u"R"_s)
        return lastRunningFrom(field, board, last);

    int64_t linePosition = 0;
    for (int64_t p = last; p >= 1; --p) {
        const int32_t index = board[p].CompetitorIndex;
        if (ValidIndex(index, field.length()) && field[index].ProjectedPosition == 1) {
            linePosition = p;
            break;
        }
    }
    if (linePosition == 0)
        return -1;
    const int32_t behind
        = lastRunningFrom(field, board, linePosition == 1 ? last : linePosition - 1);
    return behind >= 0 ? behind : lastRunningFrom(field, board, last);
}

void SetHideInactive(SessionModel &model, bool hide, bool markNow, const StintHooks &stints)
{
    model.HideInactive = hide;
    if (hide && markNow)
        MarkOverdueCars(model, stints);
}

void MarkOverdueCars(SessionModel &model, const StintHooks &stints)
{
    if (!model.HideInactive)
        return;
    const TSessionInfo &info = model.LiveSessionInfo;
    const double now = info.ElapsedSeconds * 1000.0 * double(info.TimeUnit);
    ArrayOfCompetitors &field = model.LiveCompetitors;

    int64_t leaderLapTime = 0;
    if (model.OverallScoreboard.length() >= 2) {
        const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
        if (ValidIndex(leader, field.length()))
            leaderLapTime = field[leader].LapTime;
    }
    const bool fewLines = model.TrackData.TimeLines.length() < 3;

    for (int64_t i = 0; i < field.length(); ++i) {
        TCompetitorInfo &car = field[i];
        if (car.Status != u"Active"_s)
            continue;
        const double since = now - double(car.ElapsedTime);
        const double sinceLine = now - double(car.Telemetry.LastLineTime);
        const bool notPittedThisLap = car.LastPitLap < car.Laps;
        const bool overdue
            = (car.LapTime > 0 && since > 3.0 * double(car.LapTime) && notPittedThisLap)
            || (fewLines && since > 1.5 * double(car.LapTime) && notPittedThisLap)
            || (car.FastTime > 0 && since > 3.0 * double(car.FastTime) && notPittedThisLap)
            || (!notPittedThisLap && leaderLapTime > 0 && sinceLine > double(leaderLapTime))
            || (car.LapTime <= 0 && leaderLapTime > 0 && sinceLine > double(leaderLapTime));
        if (!overdue)
            continue;
        car.Status = u"(Active)"_s;
        if (!car.Stints.isEmpty() && car.Stints[car.Stints.high()].EndTime == 0
            && stints.CloseStint) {
            stints.CloseStint(
                model, car, checkedNarrow<int32_t>(car.ElapsedTime), -1, -1.0, -1, -1);
        }
    }
}

} // namespace vantrel
