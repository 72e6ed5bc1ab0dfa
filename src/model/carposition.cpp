/*
 * Moves the cars of the view round the map between timing-line crossings. UpdateCarPositions walks
 * the order and hands each car a limit; UpdateCarTrackPosition advances the car, clamps it to its
 * section or the pit lane, and returns the distance from which the next limit is made. MapDistance
 * carries the free estimate from one refresh to the next, while MapDisplayDistance is that
 * estimate after the limit, so being held back does not slow the estimate itself. During a replay
 * the position is interpolated from recorded section times instead.
 */
#include "model/carposition.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vantrel {

namespace {

// A time in time units per millisecond; a session that has not said treats 0 as 1.
double unitsPerMs(int32_t timeUnit)
{
    return timeUnit > 0 ? double(timeUnit) : 1.0;
}

// The time a reference lap holds for section s, 0 when it has none.
int64_t lapSectionTime(const TLapTimes &lap, int32_t s)
{
    if (!ValidIndex(s, lap.SectionTimes.length()))
        return 0;
    return lap.SectionTimes[s].SectionTime;
}

bool racing(const SessionModel &model, const TCompetitorInfo &car)
{
    const TSessionInfo &view = model.ViewSessionInfo;
    if (view.TrackStatus.isEmpty() || car.Status != u"Active")
        return false;
    if (view.TrackStatus.startsWith(u'G'))
        return true;
    static const QStringList caution {
        QStringLiteral("C"), QStringLiteral("G"), QStringLiteral("K"), QStringLiteral("W")};
    const QString &prev = view.PrevTrackStatus;
    // These statuses count as racing only straight after "G" or "U", or with no previous status:
    // "C" after "G" is racing, "C" after "Y" is not, unless the run is an oval's "Q".
    if (caution.contains(view.TrackStatus) && (prev == u"G" || prev == u"U" || prev.isEmpty()))
        return true;
    return model.TrackData.IsOval && view.RunType == u"Q";
}

double cautionSpeed(const CarPositionOptions &options)
{
    // Miles per hour become metres per millisecond: 50 mph gives about 0.02235.
    return options.CautionSpeed / 3600000.0 * MetresPerMile;
}

// Starts from the caution speed and replaces it with better evidence where there is some: first
// the reference laps' time for the section, then the car's own section, lap or gap time while
// racing. Times are divided by the units per millisecond, so half a mile (804.672 m) in 120000
// units at 10 units per ms is 12000 ms, or about 0.067 m/ms.
double estimatedSpeed(const SessionModel &model, const TCompetitorInfo &car,
    const CarPositionOptions &options, bool isRacing)
{
    const TTrackData &track = model.TrackData;
    const double tu = unitsPerMs(model.ViewSessionInfo.TimeUnit);
    const int32_t s = car.Telemetry.CurrentSectionIndex;
    const bool validSection = ValidIndex(s, track.SectionList.length());
    const double sectionMetres = validSection ? track.SectionList[s].Length * MetresPerMile : 0;
    const double caution = cautionSpeed(options);

    double speed = caution;
    // A racing car without a green time for this section falls through to the yellow lap's time,
    // and without that keeps the caution speed.
    if (validSection && isRacing && lapSectionTime(model.GreenRollingLap, s) > 0)
        speed = sectionMetres * tu / double(lapSectionTime(model.GreenRollingLap, s));
    else if (validSection && lapSectionTime(model.YellowRollingLap, s) > 0)
        speed = sectionMetres / (double(lapSectionTime(model.YellowRollingLap, s)) / tu);

    const double lapMetres = track.TrackLength * MetresPerMile;
    if (isRacing && validSection && lapSectionTime(car.RollingLap, s) > 0) {
        // The caution speed is the floor here, so one very slow section of the car's own does not
        // make its marker crawl.
        speed = std::max(sectionMetres / (double(lapSectionTime(car.RollingLap, s)) / tu), caution);
    } else if (isRacing && s <= 0 && car.FastTime > 0) {
        // Off a slow last lap (a stop, a caution) the car is expected back at its best pace.
        const double liveTu = unitsPerMs(model.LiveSessionInfo.TimeUnit);
        // With a best lap of 60000, a last lap of 70000 is over 66000 and the best lap is used; a
        // last lap of 65000 is used itself. A last lap of 0 leaves the speed chosen above.
        if (double(car.LapTime) > 1.1 * double(car.FastTime))
            speed = lapMetres / (double(car.FastTime) / liveTu);
        else if (car.LapTime > 0)
            speed = lapMetres / (double(car.LapTime) / liveTu);
    } else if (isRacing && s <= 0 && car.GapOnTrack > 0) {
        speed = track.TrackLength / (double(car.GapOnTrack) / tu) * MetresPerMile;
    }

    // A tiny section or lap time would otherwise throw the car far ahead in one refresh.
    speed = std::min(speed, MaxMapSpeed);
    if (car.Status != u"Active")
        speed = std::min(speed, caution);
    return speed;
}

// Places the car by the share of its recorded section time that has passed since its last line:
// halfway through the time of an 804.672 m section starting at 1000 m gives about 1402 m. Without
// a valid section, lap or time it returns 0 and leaves the stored distances alone.
double replayPosition(const SessionModel &model, TCompetitorInfo &car, double nowMs)
{
    const TTrackData &track = model.TrackData;
    const int32_t s = car.Telemetry.CurrentSectionIndex;
    if (!ValidIndex(s, track.SectionList.length())
        || !ValidIndex(car.CurrentLap, car.LapList.length()))
        return 0;
    const int64_t time = lapSectionTime(car.LapList[car.CurrentLap], s);
    if (time <= 0)
        return 0;
    const TSessionInfo &view = model.ViewSessionInfo;
    const double t = view.ElapsedSeconds * 1000.0 * view.TimeUnit - double(car.LastLineElapsed);
    const TSectionData &section = track.SectionList[s];
    car.MapDistance = section.StartDistance + section.Length * MetresPerMile * t / double(time);
    car.MapUpdateTime = nowMs;
    car.MapDisplayDistance = car.MapDistance;
    return car.MapDistance;
}

// Keeps a car that is "In Pit" from running past the pit-out line before it crosses it.
void holdAtPitOut(const SessionModel &model, TCompetitorInfo &car)
{
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    const int32_t in = model.PitInLineIndex;
    const int32_t out = model.PitOutLineIndex;
    if (car.Status != u"In Pit" || !ValidIndex(in, lines.length())
        || !ValidIndex(out, lines.length()))
        return;
    const double dIn = lines[in].LapDistance;
    const double dOut = lines[out].LapDistance;
    const int32_t last = car.Telemetry.LastLineIndex;
    // Pit lines on the same rounded metre leave no stretch to move along, so the car is pinned to
    // the out line.
    if (std::nearbyint(dIn) == std::nearbyint(dOut)) {
        car.MapDistance = dOut;
    } else if (dIn >= dOut) {
        // Here the pit lane runs across the start of the lap. With the in line at 4000 m and the
        // out line at 300 m, a car estimated at 350 m that last crossed a line before the out line
        // goes back to 300 m.
        if (car.MapDistance > dOut && car.MapDistance < dIn && (last < out || last > in))
            car.MapDistance = dOut;
    } else if (last > out && last < in && car.MapDistance > dOut) {
        car.MapDistance = dOut;
    }
}

// For such a car UpdateCarTrackPosition returns the limit it was given instead of the car's own
// distance, so the car does not become the barrier for the one behind it.
bool holdsNobody(const TCompetitorInfo &car)
{
    return car.Number.contains(u'E');
}

} // namespace

double MapTimeFactor(double playbackSpeed)
{
    return playbackSpeed > 0 ? playbackSpeed : 1.0;
}

namespace {
std::atomic<double> &sharedTimeFactor()
{
    static std::atomic<double> factor {1.0};
    return factor;
}
} // namespace

void SetMapPlaybackSpeed(double playbackSpeed)
{
    sharedTimeFactor().store(MapTimeFactor(playbackSpeed));
}

double SharedMapTimeFactor()
{
    return sharedTimeFactor().load();
}

// The order of steps matters: advance, hold at the pit exit, wrap a negative distance, clamp to
// the pit lane or section, and only then apply the limit, which changes the display distance
// alone. The replay branch ignores the limit, so replayed cars are not held behind one another.
double UpdateCarTrackPosition(SessionModel &model, TCompetitorInfo &car,
    const CarPositionOptions &options, double nowMs, double limit)
{
    if (model.ReplayState.Active != 0)
        return replayPosition(model, car, nowMs);

    const TTrackData &track = model.TrackData;
    const TSessionInfo &view = model.ViewSessionInfo;
    const double saved = car.MapDistance;
    const double lapMetres = track.TrackLength * MetresPerMile;
    const double speed = estimatedSpeed(model, car, options, racing(model, car));

    // A clock that has not moved forward gives no advance but is still stamped. At 0.067 m/ms, 40
    // ms at playback factor 2 adds about 5.4 m.
    const double dt = car.MapUpdateTime > 0 ? nowMs - car.MapUpdateTime : 0;
    car.MapUpdateTime = nowMs;
    if (dt > 0)
        car.MapDistance += speed * dt * options.TimeFactor;

    const int32_t last = car.Telemetry.LastLineIndex;
    if (saved < lapMetres && saved > car.MapDistance && last > 0
        && last < track.TimeLines.length() - 1)
        car.MapDistance = saved;

    holdAtPitOut(model, car);

    // With one point per metre, the count less one is the lap in metres: -5 on 4001 points becomes
    // 3995.
    if (car.MapDistance < 0)
        car.MapDistance += double(options.TrackScreenPointCount - 1);

    const int32_t s = car.Telemetry.CurrentSectionIndex;
    const bool validSection = ValidIndex(s, track.SectionList.length());
    double start = 0;
    double end = 0;
    if (validSection) {
        start = std::trunc(track.SectionList[s].StartDistance);
        end = std::trunc(track.SectionList[s].EndDistance);
        // An end of 0 means the section closes at the finish of the lap; left at 0 it would clamp
        // the car to the start.
        if (end == 0)
            end = std::trunc(lapMetres);
    }

    // Any letter case counts as in the pit here. Without a pit polyline the car goes on to the
    // track rules below.
    if (car.Status.trimmed().toUpper() == u"IN PIT" && options.PitScreenPointCount > 0) {
        if (options.HidePitCars)
            return saved;
        // Only the exact spelling "IN PIT" resets the last line to pit-in; "In Pit", which
        // holdAtPitOut tests for, keeps the line it has.
        if (car.Status == u"IN PIT" && last != model.PitInLineIndex) {
            car.Telemetry.LastLineIndex = model.PitInLineIndex;
            car.Telemetry.LastLineName = model.PitInLine;
        }
        if (options.PitEntryOrder
            && ValidIndex(model.PitLaneSectionIndex, track.SectionList.length())) {
            const TSectionData &pitLane = track.SectionList[model.PitLaneSectionIndex];
            start = std::trunc(pitLane.StartDistance);
            end = std::trunc(pitLane.EndDistance);
        }
        const bool ownControlLine = track.ControlLine != track.PitControlLine;
        if (car.MapDistance > 0
            && std::nearbyint(car.MapDistance) < double(options.PitScreenPointCount)
            && s < track.SectionList.length()) {
            const double d = car.MapDistance;
            // With its own control line the pit lane may run past zero, so the invalid stretch
            // lies between end and start: for start 900 and end 200, 500 is moved to 200 while 100
            // stays. Otherwise the valid stretch is simply start to end.
            if (ownControlLine ? (start <= 0 || (d > end && d < start)) : (d < start || d > end))
                car.MapDistance = end;
        } else {
            car.MapDistance = end;
        }
        car.MapDisplayDistance = car.MapDistance;
        if (limit > 0 && car.MapDisplayDistance > limit)
            car.MapDisplayDistance = limit;
        return holdsNobody(car) ? limit : std::trunc(car.MapDisplayDistance);
    }

    const double lastPoint = double(options.TrackPointCount - 1);
    if (std::trunc(car.MapDistance) > lastPoint)
        car.MapDistance = lastPoint;
    const int32_t out = model.PitOutLineIndex;
    if (last == out && ValidIndex(out, track.TimeLines.length())) {
        if (validSection) {
            start = track.SectionList[s].StartDistance;
            end = track.SectionList[s].EndDistance;
        } else {
            // Out of the pit lane without a section: the next line along the lap stops the car.
            const double outDistance = track.TimeLines[out].LapDistance;
            end = std::trunc(lapMetres);
            // Taking the first line beyond the pit exit gives the nearest one only while TimeLines
            // is ordered along the lap.
            for (const TTimeLine &line : track.TimeLines) {
                if (line.LapDistance > outDistance) {
                    end = std::trunc(line.LapDistance);
                    break;
                }
            }
        }
    }
    // The pit-out case re-reads the section's end as stored, so a 0 can come back here, as it does
    // when there is no valid section.
    if (end <= 0)
        end = std::trunc(lapMetres);
    // The reported section overrules the estimate: for a section from 1000 to 1800 m, 950 becomes
    // 1000 and 1850 waits at 1800 until a later section is reported.
    if (s >= 0 && start > car.MapDistance)
        car.MapDistance = start;
    if (car.MapDistance > end)
        car.MapDistance = end;
    if (s >= 0 && car.MapDistance < 0)
        car.MapDistance = 0;
    if (car.MapDistance > lastPoint)
        car.MapDistance = lastPoint;

    car.MapDisplayDistance = car.MapDistance;
    // Free flow lets markers pass each other, except while the track status starts with "Y".
    const bool holdBack = !options.FreeFlow || view.TrackStatus.startsWith(u'Y');
    if (limit > 0 && car.MapDisplayDistance > limit && holdBack)
        car.MapDisplayDistance = limit;
    return holdsNobody(car) ? limit : car.MapDisplayDistance;
}

void UpdateCarPositions(SessionModel &model, const TArrayOfScoreboard &order,
    const CarPositionOptions &options, double nowMs)
{
    const double wrap = double(options.TrackScreenPointCount - 1);
    double trackLimit = wrap;
    double pitLimit = wrap;

    double pitSpacing = 0;
    const int32_t pitLane = FindSectionIndex(model, model.PitLaneSection);
    if (pitLane >= 0 && !model.PitLaneScoreboard.isEmpty()) {
        // A crowded pit lane squeezes the spacing: 402 m shared by a scoreboard length of 40 gives
        // about 10 m, even when "XXX" covers 25 m.
        pitSpacing = std::min(options.SpacingXXX,
            model.TrackData.SectionList[pitLane].Length * MetresPerMile
                / double(model.PitLaneScoreboard.length()));
    }

    double trackSpacing = 0;
    if (options.Spacing) {
        trackSpacing = options.MinSpacing > 5
            ? options.MinSpacing
            : (options.SideBySide ? options.SpacingXX / 3 : options.SpacingXX);
    }

    ArrayOfCompetitors &cars = model.ViewCompetitors;
    for (int64_t p = 1; p < order.length(); ++p) {
        const int32_t c = order[p].CompetitorIndex;
        if (!ValidIndex(c, cars.length()))
            continue;
        TCompetitorInfo &car = cars[c];
        if (car.Status.toUpper() == u"IN PIT") {
            try {
                pitLimit
                    = UpdateCarTrackPosition(model, car, options, nowMs, pitLimit) - pitSpacing;
                // The pit lane keeps its own chain of limits, so cars there and cars on track do
                // not hold each other.
                if (pitLimit < 0)
                    pitLimit = std::max(0.0, pitLimit + wrap);
            } catch (const std::exception &) {
                // A car whose estimate fails is left where it was; the pit limit stays.
            }
            continue;
        }
        // The live record decides this, not the view's, so both lists must use the same index for
        // a car. Leaving trackLimit untouched keeps the car ahead as the barrier for the next one.
        const bool leaving = ValidIndex(c, model.LiveCompetitors.length())
            && model.LiveCompetitors[c].Telemetry.LastLineIndex == model.PitOutLineIndex;
        if (leaving) {
            try {
                UpdateCarTrackPosition(model, car, options, nowMs, -1);
            } catch (const std::exception &) {
                // Holds nobody either way.
            }
            continue;
        }
        double d = 0;
        try {
            d = UpdateCarTrackPosition(model, car, options, nowMs, trackLimit);
        } catch (const std::exception &) {
            // With spacing off, this 0 becomes the next limit, which holds nothing.
            d = 0;
        }
        if (!options.Spacing) {
            trackLimit = d;
            continue;
        }
        trackLimit = d - trackSpacing;
        // A limit before the start line wraps to the end of the lap: distance 10 less spacing 30
        // is -20, which on a 4000 m lap becomes 3980.
        if (trackLimit < 0)
            trackLimit = std::max(0.0, trackLimit + wrap);
    }
}

void RetireOvalQualifier(SessionModel &model, int32_t index)
{
    TCompetitorInfo &car = model.ViewCompetitors[index];
    const TSessionInfo &view = model.ViewSessionInfo;
    if (car.Status != u"Active" || !model.TrackData.IsOval
        || (view.RunType != u"Q" && view.RunType != u"I") || car.QStatus.isEmpty()
        || car.QStatus == u"Qualifying")
        return;
    const double tu = view.TimeUnit > 0 ? view.TimeUnit : 1;
    // An ElapsedTime of 1200000 at 10 units per ms is 120 s, so the car counts as in the pit once
    // the clock passes 180 s.
    if (view.ElapsedSeconds - double(car.ElapsedTime) / 1000.0 / tu > 60)
        car.Status = QStringLiteral("In Pit");
}

void EndPassAround(SessionModel &model, int32_t index)
{
    model.ViewCompetitors[index].Byte381 = 0;
}

} // namespace vantrel
