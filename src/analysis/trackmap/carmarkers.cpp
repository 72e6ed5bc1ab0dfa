/*
 * Turns the model's cars into painter-ready markers for one map refresh, along with the post-pit
 * bands that go between them. RefreshMapCars sends the pit lane and then the track through
 * DrawCars, updating positions before each; DrawCars picks the cars and their order and has
 * DrawCar build each marker. DrawCar filters with gated, finds the point with basePoint and
 * sideBySide, takes layered colours from baseColours, then lets race state override them and
 * choose the shape. One DrawCarState runs through both passes: its fan counter depends on the cars
 * drawn just before, so drawing order matters, and the last caption set wins.
 */
#include "analysis/trackmap/carmarkers.h"

#include "common/colorutils.h"
#include "common/hybridcolors.h"
#include "common/textutils.h"
#include "model/competitorregistry.h"
#include "model/replayview.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

constexpr Argb ArgbLime = 0xFF00FF00;
constexpr Argb ArgbAqua = 0xFF00FFFF;
// Of three cars running abreast one keeps its point and the others fan out to either side.
constexpr double SideBySideAngle = 1.047192;

// Both arguments are 64-bit, so 32-bit indices and container lengths compare without narrowing;
// the -1 used for "none" fails the test.
bool markerValidIndex(int64_t index, int64_t length)
{
    return index >= 0 && index < length;
}

TColor toTColor(Argb colour)
{
    return rgbToColor(
        uint8_t((colour >> 16) & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t(colour & 0xFF));
}

// The trip through TColor drops the alpha byte of both arguments. DrawCar therefore applies
// CarAlpha at the very end, once the colours are settled.
Argb contrasting(Argb background, Argb text)
{
    return ColorToArgb(ContrastingTextColor(toTColor(background), toTColor(text)));
}

bool markerInTeamList(const QString &number, const QString &teamCarList)
{
    // The added commas make this a whole-entry match: in "12,7" the number 7 is found as ",7,",
    // while 2 is not, since ",2," does not occur. Blanks in the list are not trimmed and count as
    // part of an entry.
    return (u',' + teamCarList + u',').contains(u',' + number + u',');
}

bool isPitStatus(const TCompetitorInfo &car)
{
    // Ignores case, unlike the exact "IN PIT" test in DrawCars. A car with the status "In Pit"
    // therefore gets past that loop and is treated as a pit car here.
    return car.Status.toUpper() == u"IN PIT";
}

// The point of a polyline at a whole-metre distance, clamped to its last point.
QPoint pointAt(const std::vector<QPoint> &line, double metres)
{
    // An empty line has no last point to clamp to, and size() - 1 would wrap around.
    if (line.empty())
        throw RangeError("map polyline is empty");
    const double last = double(line.size() - 1);
    // NaN and infinities go to point 0 before the clamp, because converting them to an index would
    // be undefined. With 10 points, 12.7 m gives index 9, 3.9 m gives 3 and -2 m gives 0.
    const double index = std::isfinite(metres) ? std::clamp(std::trunc(metres), 0.0, last) : 0.0;
    return line[size_t(index)];
}

bool telemetryFresh(
    const TCompetitorInfo &car, const CarMarkerOptions &options, const MapClock &clock)
{
    // The date-times count days, so 86400 turns the difference into seconds; a sample is fresh for
    // just under two minutes. With TelemetryLapDistance off no car counts as fresh and the
    // estimated distances are used.
    return options.TelemetryLapDistance
        && (clock.dateTime - car.Telemetry.SampleTime) * 86400.0 < 120.0;
}

// A car of a practice or qualifying run on its out-lap: test A looks at the lap in progress.
bool outLapA(const SessionModel &model, const TCompetitorInfo &car)
{
    const TTrackData &track = model.TrackData;
    const int32_t out = model.PitOutLineIndex;
    // Both indices are tested before use: the pit-out line must exist on the track, and the lap in
    // progress must already be in the lap list. The crossing list is tested separately because a
    // lap can hold fewer crossings than the track has lines.
    if (car.Laps > 0 && markerValidIndex(out, track.TimeLines.length())
        && markerValidIndex(car.CurrentLap, car.LapList.length())) {
        const TLapTimes &lap = car.LapList[car.CurrentLap];
        if (markerValidIndex(out, lap.Crossings.length())
            && lap.Crossings[out].ElapsedTime > car.ElapsedTime)
            return true;
    }
    // Reached when the crossing test did not succeed. A car with no laps yet counts as on its
    // out-lap only where the pit lane has a control line of its own.
    return car.Laps == 0 && track.ControlLine != track.PitControlLine;
}

// Test B: the car left the pit lane on the lap before the one in progress.
bool outLapB(const SessionModel &model, const TCompetitorInfo &car)
{
    const int32_t in = model.PitInLineIndex;
    const int32_t out = model.PitOutLineIndex;
    // CurrentLap must be above 0 for the lap before it to exist, and checking CurrentLap against
    // the list covers CurrentLap - 1 too. A pit-out line that does not come after the pit-in line
    // switches the test off.
    if (car.CurrentLap <= 0 || in < 0 || out <= in
        || !markerValidIndex(out, model.TrackData.TimeLines.length())
        || !markerValidIndex(car.CurrentLap, car.LapList.length()))
        return false;
    const TLapTimes &previous = car.LapList[car.CurrentLap - 1];
    return markerValidIndex(out, previous.Crossings.length())
        && previous.Crossings[out].ElapsedTime > car.ElapsedTime;
}

// Compares the time since the last line crossing with a reference time for the same section. With
// threshold 1.5 and a green reference of 20 s, a car is slow under green after 31 s (20 * 1.5 +
// 1). Otherwise a caution reference of 30 s makes it slow after 46 s, and the doubled green
// reference after 61 s.
bool slowInSection(const SessionModel &model, const TCompetitorInfo &car, double threshold)
{
    const TSessionInfo &view = model.ViewSessionInfo;
    const int32_t c = car.Telemetry.CurrentSectionIndex;
    const double crossing = car.Telemetry.LastLineTime;
    // Time units since the car's last line crossing, and one second in time units.
    const double t = view.ElapsedSeconds * 1000.0 * view.TimeUnit - crossing;
    const double second = 1000.0 * view.TimeUnit;
    const double hour = 3600000.0 * model.LiveSessionInfo.TimeUnit;
    // Yields 0 for "no usable reference": section index out of range, no crossing yet, or a
    // section time that is not positive or reaches an hour. The callers test for > 0, so without a
    // reference no car is reported slow.
    const auto reference = [&](const TLapTimes &lap) -> double {
        if (!markerValidIndex(c, lap.SectionTimes.length()) || crossing <= 0)
            return 0;
        const double r = lap.SectionTimes[c].SectionTime;
        return r > 0 && r < hour ? r : 0;
    };
    const QString &status = view.TrackStatus;
    const double best = reference(model.GreenRollingLap);
    // A green status that does not pass here falls through to the tests below, so the caution
    // reference can still decide when there is no green one.
    if (status.startsWith(u'G') && best > 0 && t - best * threshold > second)
        return true;
    if (status.isEmpty() || status.startsWith(u'C') || status.startsWith(u'U'))
        return false;
    const double leader = reference(model.YellowRollingLap);
    if (leader > 0 && t - leader * threshold > second)
        return true;
    return best > 0 && t - 2 * best * threshold > second;
}

// The marker point of a car before the side-by-side fan; pit cars stand in the pit lane.
QPoint basePoint(
    const TCompetitorInfo &car, const CarMarkerOptions &options, bool pitCar, bool fresh)
{
    // The caller must have checked that the pit polyline exists and is not empty, since it is
    // dereferenced here. gated does the same for the track polyline.
    if (pitCar) {
        const std::vector<QPoint> &pit = *options.PitScreenPoints;
        if (fresh)
            return pointAt(pit, std::max(1.0, std::trunc(car.Telemetry.Distance)));
        return car.MapDisplayDistance < 0 ? pointAt(pit, 0) : pointAt(pit, car.MapDisplayDistance);
    }
    const std::vector<QPoint> &track = *options.TrackScreenPoints;
    // A negative MapDistance puts the car at the start point even when its telemetry is fresh, so
    // this test has to come before the telemetry one.
    if (car.MapDistance < 0)
        return pointAt(track, 0);
    if (fresh)
        return pointAt(track, std::max(1.0, std::trunc(car.Telemetry.Distance)));
    // The spaced-out display distance is left out in side-by-side mode, where sideBySide separates
    // close cars and measures from the true distance.
    if (options.Spacing && !options.SideBySide)
        return pointAt(track, car.MapDisplayDistance);
    return pointAt(track, car.MapDistance);
}

// Turns P about the point a little behind (or ahead of) the car when it runs beside the car
// ahead of it; any other car starts the count again.
void sideBySide(const SessionModel &model, const TCompetitorInfo &car,
    const CarMarkerOptions &options, bool fresh, QPoint &p, DrawCarState &state)
{
    const double scale = options.MapScale > 0 ? options.MapScale : 1.0;
    // The separation in metres is the larger of a number's width on the map and MinSpacing. A text
    // 20 pixels wide at 0.5 pixels per metre gives 40 m. The fallback scale of 1 avoids a division
    // by zero.
    const double sep = std::max(options.TextWidthXX / scale, options.MinSpacing);
    const TArrayOfScoreboard &order = model.RunningOrderScoreboard;
    const int32_t position = car.RunningPosition;
    // The first car has no car ahead: entry 0 of the order is its placeholder.
    bool beside = options.SideBySide && !car.Number.startsWith(u"PC") && position > 1
        && order.length() > int64_t(position) + 1;
    if (beside) {
        // The car one place ahead in the running order is the only neighbour compared. Its index
        // is validated before it is used on the competitor list.
        const int32_t ahead = order[position - 1].CompetitorIndex;
        beside = markerValidIndex(ahead, model.ViewCompetitors.length());
        if (beside) {
            const TCompetitorInfo &other = model.ViewCompetitors[ahead];
            const double mine
                = options.TelemetryLapDistance ? car.Telemetry.Distance : car.MapDistance;
            const double theirs
                = options.TelemetryLapDistance ? other.Telemetry.Distance : other.MapDistance;
            beside = std::abs(mine - theirs) < sep;
        }
    }
    if (!beside) {
        // A car with clear space ahead ends the group, so the next car found beside another starts
        // again at the first fan position.
        state.SideBySideCounter = 0;
        return;
    }
    const std::vector<QPoint> &track = *options.TrackScreenPoints;
    const double d = fresh ? car.Telemetry.Distance : car.MapDistance;
    QPoint q;
    // Within one separation of the start there is no point far enough behind to turn about. The
    // car's own point becomes the pivot instead, and the point to be turned is taken one
    // separation ahead.
    if (car.MapDistance - sep < 0) {
        q = p;
        const double last = double(track.size() - 1);
        // The lower bound drops to 0 on a one-point line, because std::clamp requires its low
        // bound not to exceed the high one.
        p = pointAt(track, std::clamp(std::trunc(d + sep), std::min(1.0, last), last));
    } else {
        q = pointAt(track, d - sep);
    }
    ++state.SideBySideCounter;
    // Successive cars beside one another cycle through three places: counts 1 and 4 turn one way
    // by about 60 degrees, count 2 turns the other way, and count 3 is not turned.
    switch (state.SideBySideCounter % 3) {
    case 1:
        p = RotatePoint(q, SideBySideAngle, p);
        break;
    case 2:
        p = RotatePoint(q, -SideBySideAngle, p);
        break;
    default:
        break;
    }
}

struct Colours
{
    Argb fill = 0;
    Argb edge = ArgbWhite;
};

// The rules run from general to specific and later ones overwrite earlier ones, so their order is
// the priority. The model is not const because a car found in the pits has its pass-around ended
// here.
Colours baseColours(
    SessionModel &model, int32_t index, const CarMarkerOptions &options, const MapClock &clock)
{
    const TCompetitorInfo &car = model.ViewCompetitors[index];
    const TSessionInfo &view = model.ViewSessionInfo;
    const TTrackData &track = model.TrackData;
    const QString &teamNumber = model.TeamCarInfo.Number;
    const TColor defaultColour = model.DefaultCarColor;
    Colours c;
    // The first match wins: the team car's own colour comes before the follow-list highlight, and
    // that before a custom car colour.
    if (options.HighlightTeamCar && car.Number == teamNumber) {
        c.fill = ColorToArgb(options.TeamCarColor);
        c.edge = contrasting(c.fill, c.edge);
    } else if (options.HighlightFollowCars && markerInTeamList(car.Number, options.TeamCarList)) {
        c.fill = ColorToArgb(options.HighlightColor);
        c.edge = contrasting(c.fill, c.edge);
    } else if (options.UseCustomColors && car.CarColor != defaultColour) {
        c.fill = ColorToArgb(car.CarColor);
        c.edge = ColorToArgb(car.PenColor);
    } else {
        c.fill = ColorToArgb(defaultColour);
    }

    if (car.Rank == 1)
        c.fill = ColorToArgb(options.LeaderColor);

    const QString &lastLine = car.Telemetry.LastLineName;
    // The pit-out line is excepted so that a car that has just crossed it gets its track colours
    // back, provided its status no longer says pit. The status alone does not give the team car
    // the pit colour, but a pit line does.
    if ((lastLine.startsWith(u'P') && lastLine != model.PitOutLine)
        || (isPitStatus(car) && car.Number != teamNumber)) {
        c.fill = ColorToArgb(options.PitColor);
        EndPassAround(model, index);
        if (car.Rank == 1 && view.RunType == u"R")
            c.edge = contrasting(ColorToArgb(options.BGColor), ArgbBlack);
        if (view.RunType == u"R" && options.HighlightYellowPitStop
            && car.String4464.startsWith(u'Y') && car.String4464 != u"YO") {
            c.fill = ArgbYellow;
            c.edge = ArgbRed;
        }
    }

    static const QString special = QStringLiteral("SMPX");
    // Applies to numbers whose first character is S, M, P or X, and replaces the leader and pit
    // colours chosen above. The emptiness test protects at(0).
    if (!car.Number.isEmpty() && special.contains(car.Number.at(0))) {
        if (car.CarColor == defaultColour) {
            c.fill = ArgbRed;
            c.edge = ArgbWhite;
        } else {
            c.fill = ColorToArgb(car.CarColor);
            c.edge = ColorToArgb(car.PenColor);
        }
    }

    if (options.ShowOverTake && car.OTStatus) {
        // Alternates on the rounded session clock, not the wall clock: at 101 s the car is lime
        // with a red edge, at 102 s it keeps its fill and gets a lime edge. DrawCar repeats the
        // same parity test, so marker and number change together.
        if (int64_t(std::nearbyint(view.ElapsedSeconds)) % 2 != 0) {
            c.fill = ArgbLime;
            c.edge = ArgbRed;
        } else {
            c.edge = ArgbLime;
        }
    }

    // The edge now carries the tyre type and replaces whatever edge was set before. A Tire text
    // holding both letters counts as A.
    if (options.TireType) {
        if (car.Tire.contains(u'A'))
            c.edge = ColorToArgb(options.AlternateTireColor);
        else if (car.Tire.contains(u'W'))
            c.edge = ArgbAqua;
        else
            c.edge = ArgbBlack;
    }

    if (options.Fast6Colors && view.RunType == u"Q" && !track.IsOval && view.Series != u"CORVO"
        && view.RunNr < 10) {
        // A rank below 1 matches none of these branches and keeps the fill it already had.
        if (car.Rank == 1)
            c.fill = ColorToArgb(options.LeaderColor);
        else if (car.Rank >= 2 && car.Rank <= 6)
            c.fill = ColorToArgb(options.Top6);
        else if (car.Rank > 6)
            c.fill = ColorToArgb(options.NonTop6);
        // Quarter seconds: half a second on, half off.
        const bool phase = (clock.wallMs / 250) % 4 < 2;
        const double halfLap = track.TrackLength * MetresPerMile / 2;
        // Projections colour a car only in the second half of its lap: on a 2-mile track, beyond
        // about 1609 m. A car ranked 8th and projected 5th blinks in the Bump fill, and one ranked
        // 3rd and projected 1st in ProjP1.
        if (car.ProjectedLapTime > 0 && car.LiveProjectedRank < car.Rank
            && car.MapDistance > halfLap && phase) {
            if (car.ProjectedPosition == 1 && car.Rank > 1)
                c.fill = ColorToArgb(options.ProjP1);
            else if (car.ProjectedPosition >= 1 && car.ProjectedPosition <= 6 && car.Rank > 6)
                c.fill = ColorToArgb(options.Bump);
        } else if (car.ProjectedLapTime > 0 && car.ProjectedLapTime < car.FastTime && phase) {
            c.edge = ColorToArgb(options.Bump);
        }
    }

    // Repeated at the end because the fill may have changed since the edge was chosen.
    c.edge = contrasting(c.fill, c.edge);
    return c;
}

// True means the car gets no marker. The polyline pointer is tested before its contents, and
// passing this gate is what allows basePoint and sideBySide to dereference it. HidePitCars looks
// only at the status, not at the last line crossed.
bool gated(const SessionModel &model, const TCompetitorInfo &car, const CarMarkerOptions &options)
{
    const TSessionInfo &view = model.ViewSessionInfo;
    const bool pit = isPitStatus(car);
    return (!options.DisplayWhenTrackCold && view.TrackStatus.startsWith(u'C'))
        || (!pit && car.Status != u"Active") || !options.TrackScreenPoints
        || options.TrackScreenPoints->empty() || model.TrackData.TimeLines.isEmpty()
        || model.TrackData.SSections == 0 || car.Number == u"PPS" || (pit && options.HidePitCars)
        || (options.HideInactive && car.LastLineElapsed < 1 && view.LeaderCurrentLap > 1)
        || (!options.ShowPaceCars && car.Number.startsWith(u"PC"));
}

} // namespace

// The same test DrawCar uses for its highlight, but without DrawCar's conditions: an Active
// status, a section index of at least 0 and a positive session start time. Callers that need those
// must check them themselves.
bool CarSlowInSection(const SessionModel &model, const TCompetitorInfo &car, double threshold)
{
    return slowInSection(model, car, threshold);
}

bool DrawCar(SessionModel &model, int32_t index, const CarMarkerOptions &options,
    const MapClock &clock, DrawCarState &state, std::vector<CarMarker> &markers)
{
    const TCompetitorInfo &car = model.ViewCompetitors[index];
    if (gated(model, car, options))
        return false;
    // Runs before colours and shape are chosen because it can change this car's Status; car is a
    // reference, so the tests below see the new value.
    RetireOvalQualifier(model, index);

    const TSessionInfo &view = model.ViewSessionInfo;
    const QString &teamNumber = model.TeamCarInfo.Number;
    // Marker size follows the car font: a text height of 16 gives 12.
    const int32_t s = roundTo<int32_t>(0.75 * options.CarTextHeight);
    const bool fresh = telemetryFresh(car, options, clock);
    // Wider than the pit test in baseColours: a pit-out line whose name starts with P still places
    // the car on the pit polyline, although it no longer gives it the pit colour.
    const bool pitCar = car.Telemetry.LastLineName.startsWith(u'P') || isPitStatus(car);
    if (pitCar && (!options.PitScreenPoints || options.PitScreenPoints->empty()))
        throw RangeError("no pit lane to draw a pit car on");
    // pointAt would quietly put a non-finite distance at the pit entry, so the car is left out and
    // the caption reports the value.
    if (pitCar && !fresh && !std::isfinite(car.MapDisplayDistance)) {
        state.Caption = QStringLiteral("Error setting Pit Position:")
            + QString::number(car.MapDisplayDistance);
        return false;
    }
    QPoint p = basePoint(car, options, pitCar, fresh);
    if (!pitCar)
        sideBySide(model, car, options, fresh, p, state);

    Colours colours = baseColours(model, index, options, clock);
    const bool phase = BlinkPhaseOn(clock.wallMs);

    CarMarker marker;
    marker.Number = car.Number;
    marker.CompetitorIndex = index;
    marker.Centre = p;

    if (car.Number.startsWith(u"PC")) {
        // Under green a pace car adds no marker but still returns true, so DrawCars counts it.
        if (view.TrackStatus.startsWith(u'G'))
            return true;
        marker.Shape = MarkerShape::Circle;
        marker.HalfSize = s / 2;
        marker.Fill = withAlpha(ArgbRed, options.CarAlpha);
        marker.Edge = withAlpha(ArgbYellow, options.CarAlpha);
        markers.push_back(marker);
        return true;
    }

    if (options.HighlightSlowCarsInSection && car.Status == u"Active"
        && car.Telemetry.CurrentSectionIndex >= 0 && view.StartTime > 0) {
        try {
            // The marker alternates between a solid SlowColor fill and white with a SlowColor
            // edge. If the test throws, the colours stay as they were and the car is still drawn.
            if (slowInSection(model, car, options.SlowTheshold)) {
                if (phase) {
                    colours.fill = ColorToArgb(options.SlowColor);
                } else {
                    colours.fill = ArgbWhite;
                    colours.edge = ColorToArgb(options.SlowColor);
                }
            }
        } catch (const std::exception &) {
            state.Caption = car.Number + QStringLiteral(" highlight car slow in section error");
        }
    }

    const bool tt = options.TireType;
    const bool hl = options.HighlightLeaders;
    const bool dp = options.TrackDataPoints;
    const bool teamFlash = options.FlashTeamCar
        && (options.HighlightFollowCars ? markerInTeamList(car.Number, options.TeamCarList)
                                        : car.Number == teamNumber);
    const QString &run = view.RunType;
    const bool a = outLapA(model, car);
    const bool b = outLapB(model, car);
    // Slow means laps down in a race, or an out-lap by either test in practice. In qualifying,
    // test A counts only off ovals while test B counts everywhere.
    const bool slow = options.HighlightSlowCars
        && ((run == u"R" && car.LapsDown > 0) || (run == u"P" && a)
            || (run == u"Q" && !model.TrackData.IsOval && a) || (run == u"P" && b)
            || (run == u"Q" && b));
    // With LeaderOnTrack set, no car is the leader outside a race, and in a race it is the car
    // with live projected rank 1. The separate Rank == 1 branches further down exist for that
    // setting.
    const bool leader
        = options.LeaderOnTrack ? (run == u"R" && car.LiveProjectedRank == 1) : car.Rank == 1;
    const bool cautionFlash = options.FlashLeaderUnderCaution && view.TrackStatus.startsWith(u'Y');
    const bool passAround = model.LiveSessionInfo.RunType == u"R"
        && model.LiveSessionInfo.TrackStatus == u"Y" && options.PassAround && car.Byte381 != 0;
    // The contrast is taken against the map background, not the fill. A marker already filled with
    // the leader colour keeps its edge, as does any marker whose edge shows the tyre type.
    const auto leaderEdge = [&] {
        if (colours.fill != ColorToArgb(options.LeaderColor) && !tt)
            colours.edge = contrasting(ColorToArgb(options.BGColor), ArgbBlack);
    };
    // Greys only cars still in the default colour, so team, custom, pit and section-slow colours
    // survive.
    const auto slowFill = [&] {
        if (car.Status.trimmed().toUpper() != u"IN PIT" && car.Number != teamNumber
            && colours.fill == ColorToArgb(model.DefaultCarColor)) {
            colours.fill = ColorToArgb(options.SlowColor);
            if (!tt)
                colours.edge = ArgbBlack;
        }
    };
    // Arguments are half size, team flash, edge and blink. The edge switch follows the tyre
    // display except in the pass-around branches, which force it on so that their colour shows.
    const auto set = [&](MarkerShape shape, int32_t half, bool flash, bool edge, bool blink) {
        marker.Shape = shape;
        marker.HalfSize = half;
        marker.Switches = ShapeSwitches {flash, edge, blink};
    };

    // The first matching branch decides the shape: a diamond for a leader, a box for a slow car, a
    // circle otherwise. The combined cases must come before the single ones, or a slow leader
    // would be drawn as a box. The leader alone gets s + 1, a slow leader only s.
    if (slow && leader) {
        leaderEdge();
        if (cautionFlash && phase) {
            colours.fill = ArgbRed;
            colours.edge = ArgbYellow;
            set(MarkerShape::Diamond, s, false, tt, hl);
        } else if (cautionFlash) {
            set(MarkerShape::Diamond, s, teamFlash, tt, false);
        } else {
            set(MarkerShape::Diamond, s, teamFlash && !dp, tt, hl);
        }
    } else if (slow && passAround) {
        slowFill();
        colours.edge = ColorToArgb(options.PassAroundColor);
        set(MarkerShape::Box, s, teamFlash, true, false);
    } else if (slow) {
        slowFill();
        set(MarkerShape::Box, s, false, tt, false);
    } else if (leader) {
        leaderEdge();
        if (cautionFlash && phase) {
            colours.fill = ArgbRed;
            if (!tt)
                colours.edge = ArgbYellow;
            set(MarkerShape::Diamond, s + 1, true, tt, false);
        } else if (cautionFlash) {
            set(MarkerShape::Diamond, s + 1, teamFlash, tt, hl);
        } else {
            // leaderEdge may just have replaced the red edge that baseColours gave the overtake
            // flash, so the lime phase is set again.
            if (options.ShowOverTake && car.OTStatus
                && int64_t(std::nearbyint(view.ElapsedSeconds)) % 2 != 0) {
                colours.fill = ArgbLime;
                if (!tt)
                    colours.edge = ArgbRed;
            }
            set(MarkerShape::Diamond, s + 1, teamFlash, tt, hl);
        }
    } else if (car.Rank == 1 && run != u"R" && options.HighlightLeaderInPQ) {
        leaderEdge();
        set(MarkerShape::Diamond, s + 1, false, tt, false);
    } else if (car.Rank == 1) {
        // Reached with LeaderOnTrack set, for example by a race's first-ranked car that is not
        // first in the live projection. It keeps a circle, while the projected leader has the
        // diamond.
        leaderEdge();
        set(MarkerShape::Circle, s, false, tt, hl);
    } else if (passAround) {
        colours.edge = ColorToArgb(options.PassAroundColor);
        set(MarkerShape::Circle, s, teamFlash, true, false);
    } else {
        set(MarkerShape::Circle, s, teamFlash && !dp, tt, false);
    }
    marker.Fill = withAlpha(colours.fill, options.CarAlpha);
    marker.Edge = withAlpha(colours.edge, options.CarAlpha);

    if (options.ShowHybrid) {
        if (car.Telemetry.DeployActive)
            colours.fill = HybridDeployColor;
        else if (car.Telemetry.RegenActive)
            colours.fill = HybridRegenColor;
    }

    const QSize size = options.BufferSize;
    // The comparison is strict, so a centre on or outside the buffer's border gets no number. Its
    // marker is still appended, but the false result keeps it out of the count in DrawCars.
    marker.ShowNumber = p.x() > 0 && p.x() < size.width() && p.y() > 0 && p.y() < size.height();
    if (marker.ShowNumber) {
        // In the lime-edge half of the overtake flash the number is lime too, or red where the
        // fill is lime and would hide it.
        if (options.ShowOverTake && car.OTStatus
            && int64_t(std::nearbyint(view.ElapsedSeconds)) % 2 == 0)
            marker.TextColour = colours.fill == ArgbLime ? ArgbRed : ArgbLime;
        else
            marker.TextColour = contrasting(colours.fill, ColorToArgb(car.PenColor));
        const int32_t width = options.textWidth ? options.textWidth(car.Number) : 0;
        // Centres the text on the marker: width 20 and height 12 at point (100, 50) start at (90,
        // 44). Without a measuring function the width is 0 and the text starts at the centre.
        marker.TextTopLeft = QPoint(p.x() - width / 2, p.y() - options.CarTextHeight / 2);
    }
    markers.push_back(marker);
    return marker.ShowNumber;
}

int32_t DrawCars(SessionModel &model, const TArrayOfScoreboard &order,
    const CarMarkerOptions &options, const MapClock &clock, DrawCarState &state,
    std::vector<CarMarker> &markers)
{
    state.SideBySideCounter = 0;
    int32_t teamSlot = -1;
    int32_t drawn = 0;
    const int64_t count = model.ViewCompetitors.length();
    const QString teamNumber = model.TeamCarInfo.Number;
    // In side-by-side mode the follow cars stay in their place in the order, because their fan
    // position depends on the cars drawn before them.
    const bool follow = !options.SideBySide && options.HighlightFollowCars;

    // The current marker count fixes the band's depth: markers added so far lie under it, and any
    // that a later pass adds are painted over it. No band is stored when the projection gives
    // none.
    const auto addPostPit = [&](const PostPitRequest &request, TColor colour) {
        const std::optional<PostPitBand> band = ProjectPostPitCar(model, request, options.PitStops,
            true, [](const TCompetitorInfo &car) { return car.MapDistance; });
        if (band)
            state.PostPit.push_back(PostPitMark {*band, colour, markers.size()});
    };
    // Exceptions are caught per car, so one bad car costs only its own marker and leaves its
    // number in the caption.
    const auto draw = [&](int32_t c) {
        try {
            return DrawCar(model, c, options, clock, state, markers);
        } catch (const std::exception &) {
            state.Caption = QStringLiteral("Error DrawCar ") + model.ViewCompetitors[c].Number;
            return false;
        }
    };

    // Runs from the last place forward so that better-placed cars are painted over those behind.
    // It stops at 1 because entry 0 is a placeholder.
    for (int64_t p = order.length() - 1; p >= 1; --p) {
        const int32_t c = order[p].CompetitorIndex;
        if (!markerValidIndex(c, count))
            continue;
        const TCompetitorInfo &car = model.ViewCompetitors[c];
        // "IN PIT" is a car the feed has listed but never reported running.
        if (car.Status == u"IN PIT" || car.OffTrack)
            continue;
        // The team car is only noted here and drawn after the others. Its turn in the fan count is
        // kept so that it still gets the position it would have had in the order.
        if (FollowTeamCarInView(model, c)) {
            teamSlot = state.SideBySideCounter;
        } else if (follow && markerInTeamList(car.Number, options.TeamCarList)) {
            state.Caption = QStringLiteral("Skipping team car ") + car.Number;
        } else if (draw(c)) {
            ++drawn;
        }
    }

    if (follow && !options.TeamCarList.isEmpty()) {
        const QStringList entries = options.TeamCarList.split(u',');
        // Entry 0 is the team car, so the loop stops before it. For "12,7,31" car 31 is drawn
        // first, then 7, which ends up on top.
        for (qsizetype i = entries.size() - 1; i >= 1; --i) {
            const int32_t c = FindOrAddCompetitor(model, entries.at(i), -1, false);
            if (markerValidIndex(c, count) && c != model.TeamCarIndex
                && !model.ViewCompetitors[c].OffTrack && draw(c))
                ++drawn;
        }
    }

    // Read after the loop, because FollowTeamCarInView can change the index while the order is
    // walked.
    const int32_t team = model.TeamCarIndex;
    if (teamSlot != -1 && !teamNumber.isEmpty() && markerValidIndex(team, count)
        && !model.ViewCompetitors[team].OffTrack) {
        // Restores the count from the team car's turn: if it was 1 then, a team car running beside
        // another gets position 2, whatever was drawn in between.
        state.SideBySideCounter = teamSlot;
        draw(team);
        ++drawn;
        if (options.DisplayPostPitCar)
            addPostPit(PostPitRequest {}, -1);
    }

    const std::optional<SecondPostPitMarker> &second = options.SecondPostPit;
    if (options.DisplayPostPitCar && second && !second->car.trimmed().isEmpty()) {
        // A time field that does not read as seconds draws no band rather than one at 0.
        const int32_t unit = model.LiveSessionInfo.TimeUnit;
        const std::optional<int32_t> time = PostPitSecondsToUnits(second->start, unit);
        const std::optional<int32_t> range = PostPitSecondsToUnits(second->range, unit);
        if (time && range)
            addPostPit(PostPitRequest {SecondPostPitCarNumber(model, second->car), *time, *range},
                second->colour);
    }
    return drawn;
}

MapCarsPass RefreshMapCars(SessionModel &model, const CarPositionOptions &positions,
    const CarMarkerOptions &options, const MapClock &clock)
{
    MapCarsPass pass;
    // Without a positive scale there is nothing to draw on yet. The empty result leaves the
    // caption unchanged.
    if (options.MapScale <= 0 || options.HideAllCars)
        return pass;
    DrawCarState state;
    if (model.PitLaneScoreboard.length() > 1 && !options.HidePitCars) {
        try {
            // Comes before the pit lane is read below, so that any change this update makes is
            // used in the same refresh.
            if (options.PitEntryOrder)
                UpdateRunningOrder(model, true, SelectedViewSource(model));
            const TArrayOfScoreboard pitLane = model.PitLaneScoreboard;
            // Positions must be updated first, since DrawCars places its markers from the
            // distances stored on the cars. Markers added before an exception stay in the result.
            UpdateCarPositions(model, pitLane, positions, clock.monotonicMs);
            DrawCars(model, pitLane, options, clock, state, pass.markers);
        } catch (const std::exception &) {
            pass.log << QStringLiteral("Error UpdateCarPositions(PitPosition)");
        }
    }
    try {
        const TArrayOfScoreboard trackOrder = model.TrackOrderScoreboard;
        UpdateCarPositions(model, trackOrder, positions, clock.monotonicMs);
        // Positions are worked out in track order for every run type; only the drawing order
        // changes in a race.
        const TArrayOfScoreboard drawOrder
            = model.ViewSessionInfo.RunType == u"R" ? model.RunningOrderScoreboard : trackOrder;
        DrawCars(model, drawOrder, options, clock, state, pass.markers);
    } catch (const std::exception &) {
        pass.log << QStringLiteral("Error UpdateCarPositions(TrackPosition)");
    }
    pass.caption = state.Caption;
    pass.postPit = std::move(state.PostPit);
    return pass;
}

QString CarsInPitText(const SessionModel &model)
{
    QString list;
    const TArrayOfScoreboard &pitLane = model.PitLaneScoreboard;
    for (int64_t p = 1; p < pitLane.length(); ++p) {
        const int32_t c = pitLane[p].CompetitorIndex;
        if (!markerValidIndex(c, model.ViewCompetitors.length()))
            continue;
        const QString &number = model.ViewCompetitors[c].Number;
        // A pace car such as "PC1" fails the digit test and is left out, while "12" passes.
        if (number.size() >= 1 && number.size() <= 4 && number.at(0) >= u'0'
            && number.at(0) <= u'9')
            list += u',' + number;
    }
    int32_t onTrack = 0;
    const TArrayOfScoreboard &overall = model.ViewScoreboard;
    for (int64_t p = 1; p < overall.length(); ++p) {
        const int32_t c = overall[p].CompetitorIndex;
        if (!markerValidIndex(c, model.ViewCompetitors.length()))
            continue;
        const TCompetitorInfo &car = model.ViewCompetitors[c];
        if (car.Status == u"Active" && car.ClassName != u"Safety")
            ++onTrack;
    }
    // mid(1) drops the leading comma. Cars 12 and 7 in the pits with 20 active cars give "IN PIT:
    // 12,7 [20 cars on track]"; an empty pit lane leaves just the label.
    QString text = QStringLiteral("IN PIT: ") + list.mid(1);
    if (onTrack >= 1)
        text += QStringLiteral(" [%1 cars on track]").arg(onTrack);
    return text;
}

int32_t RefreshTimerInterval(double timeFactor, int32_t refreshInterval)
{
    // A factor of 50 gives 5000 ms and 120 gives 12000 ms; anything below 50 keeps the map's
    // interval. Fractions of a millisecond are cut off.
    if (timeFactor >= 50)
        return truncTo<int32_t>(timeFactor * 100);
    return refreshInterval;
}

} // namespace vantrel
