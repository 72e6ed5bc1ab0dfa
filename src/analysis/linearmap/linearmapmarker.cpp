/*
 * Turns one car's state into a marker: two colours, a shape, a place, a clickable zone and the
 * number's text. The colour rules run in a fixed order and a later one overwrites an earlier one,
 * so moving a block changes which signal wins; the shape step follows them and reads the fill they
 * leave. Cars in the pits leave the axis and queue along a pit row. The same state object has to
 * go from marker to marker, since the next free pit place and the last edge colour carry over,
 * which makes the order of the cars matter.
 */
#include "analysis/linearmap/linearmap.h"

#include "common/colorutils.h"
#include "common/daynumber.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "platform/tcolor.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The one series whose qualifying the Fast 6 colours follow.
const QString LinearMapFast6Series = u"CORVO"_s;

// Halves round to even before the parity test: 12.5 becomes 12 and is even, 13.5 becomes 14 and is
// even too.
bool linearMapOddSecond(double elapsedSeconds)
{
    return int64_t(std::nearbyint(elapsedSeconds)) % 2 != 0;
}

// An index outside the section list gives an empty name, which then fails the test for a leading
// P.
QString linearMapSectionName(const SessionModel &model, const TCompetitorInfo &car)
{
    const int32_t index = car.Telemetry.CurrentSectionIndex;
    const auto &sections = model.TrackData.SectionList;
    return index >= 0 && index < sections.length() ? sections[index].Name : QString();
}

} // namespace

int32_t LinearMapMarkerRadius(int32_t numberHeight)
{
    return roundTo<int32_t>(0.75 * numberHeight);
}

// Units divide by 1000 and by the time unit to give seconds: 900000 units at a time unit of 10 are
// 90 s, so the window is 270 s. A 50 s lap would give 150 s and gets the 180 s minimum. A time
// unit of 0 counts as 1, which avoids a division by zero.
bool LinearMapAlertFresh(const TCompetitorInfo &car, int32_t timeUnit, int64_t wallMs)
{
    if (car.AlertMark == 0 || car.AlertValue != 0)
        return false;
    const double now = toDayNumber(QDateTime::fromMSecsSinceEpoch(wallMs));
    const double lastLapSeconds = double(car.LapTime) / 1000.0 / std::max(timeUnit, 1);
    const double window = std::max(3 * lastLapSeconds, 180.0);
    return (now - car.AlertTimeStamp) * SecondsPerDay < window;
}

LinearMarker LinearMapMarker(const SessionModel &model, const TCompetitorInfo &car, QPoint centre,
    const LinearMapOptions &options, const LinearMapAxis &axis, int64_t wallMs,
    LinearMarkerState &state)
{
    const TSessionInfo &live = model.LiveSessionInfo;
    const TSessionInfo &view = model.ViewSessionInfo;
    const QString &teamNumber = model.TeamCarInfo.Number;
    const bool team = !teamNumber.isEmpty() && car.Number == teamNumber;
    // The second modulo keeps the result within 0 to 999 for negative times as well: -1 gives 999.
    const int64_t ms = ((wallMs % 1000) + 1000) % 1000;
    // With a rate of 300 the quotient is 0 or 1 up to 599 ms and 2 or 3 after that, so the off
    // phase runs from 600 to 999 ms of each second. A rate of 500 or more never reaches it, and a
    // rate of 0 skips the division.
    const bool flashOff = options.FlashRate > 0 && (ms / options.FlashRate) / 2 != 0;
    const bool tt = options.TireType;
    const bool overTakeOdd
        = options.ShowOverTake && car.OTStatus && linearMapOddSecond(view.ElapsedSeconds);

    // Colours start from the previous marker's edge.
    TColor fill = state.fill;
    TColor edge = state.edge;
    bool passAround = car.Byte381 != 0;
    if (!team) {
        // The added commas make whole numbers match: car 7 is found in "12,7,31" but not in
        // "12,17,31". A blank after a comma would stop a match.
        const QString list = u","_s + options.TeamCarList + u","_s;
        if (options.HighlightTeamCars && list.contains(u","_s + car.Number + u","_s)) {
            fill = options.HighlightColor;
            edge = ContrastingTextColor(fill, edge);
        } else {
            fill = car.CarColor;
            edge = car.PenColor;
        }
    } else {
        fill = options.TeamCarColor;
        edge = ContrastingTextColor(fill, edge);
    }
    if (car.Rank == 1)
        fill = options.Leader;

    const bool pitStatus = car.Status.toUpper() == u"IN PIT";
    if (linearMapSectionName(model, car).startsWith(u'P') || pitStatus) {
        if (!team) {
            // The team car keeps its own fill and its pass-around mark in the pit row.
            fill = options.PitColor;
            passAround = false; // this marker only: the model keeps the mark
        }
        // Each pit car takes the cursor's place and moves it on by one unit, down when vertical
        // and to the left otherwise. From C = 400 with U = 30, a horizontal map puts them at 400,
        // 370 and 340.
        if (options.Vertical) {
            centre = QPoint(axis.N, state.pitCursor);
            state.pitCursor += options.U;
        } else {
            centre = QPoint(state.pitCursor, axis.F);
            state.pitCursor -= options.U;
        }
        if (car.Rank == 1 && live.RunType == u"R")
            edge = options.Leader;
    }
    // Worked out again because the leader and pit rules may have changed the fill since the edge
    // was chosen.
    edge = ContrastingTextColor(fill, edge);
    if (tt) {
        if (car.Tire.contains(u'A'))
            edge = options.AlternateTireColor;
        else if (car.Tire.contains(u'W'))
            edge = Colors::Aqua;
        else
            edge = Colors::Black;
    }
    if (overTakeOdd) {
        fill = Colors::Lime;
        edge = Colors::Red;
    }
    if (options.Fast6Colors && live.RunType == u"Q" && !model.TrackData.IsOval
        && live.Series == LinearMapFast6Series) {
        // Replaces whatever fill the earlier rules chose, pit and overtake colours included.
        fill = car.Rank == 1 ? options.Leader : (car.Rank <= 6 ? options.Top6 : options.NonTop6);
        // Half a second on, half a second off.
        const bool phase = (wallMs / 250) % 4 / 2 == 0;
        const double halfLap = model.TrackData.TrackLength * MetresPerMile / 2;
        // Projections colour the fill only in the second half of the lap. A car ranked 9 and
        // projected 4 flashes Bump, while one ranked 5 and projected 3 keeps Top6. In the off
        // phase, or when another part of this test fails, a projected lap quicker than the car's
        // fastest marks the edge instead.
        if (phase && car.ProjectedLapTime > 0 && car.LiveProjectedRank < car.Rank
            && car.MapDistance > halfLap) {
            if (car.ProjectedPosition == 1 && car.Rank > 1)
                fill = options.ProjP1;
            else if (car.ProjectedPosition >= 1 && car.ProjectedPosition <= 6 && car.Rank > 6)
                fill = options.Bump;
        } else if (car.ProjectedLapTime > 0 && car.ProjectedLapTime < car.FastTime) {
            edge = options.Bump;
        }
    }
    if (options.HighlightSlowCarsInSection && car.Status == u"Active" && view.StartTime > 0
        && CarSlowInSection(model, car, options.SlowThreshold)) {
        if (flashOff) {
            fill = Colors::White;
            edge = options.SlowCar;
        } else {
            fill = options.SlowCar;
        }
        // A fresh alert overrides the plain slow-car flash: red and the slow colour swap between
        // fill and edge with each phase.
        if (LinearMapAlertFresh(car, view.TimeUnit, wallMs)) {
            fill = flashOff ? Colors::Red : options.SlowCar;
            edge = flashOff ? options.SlowCar : Colors::Red;
        }
        if (options.DebugMode) {
            state.debugLines << u"SlowCarInSection @ "_s
                    + QTime::currentTime().toString(u"hh:mm:ss.zzz"_s) + u" - Car #"_s + car.Number
                    + u" - Lap="_s + QString::number(car.CurrentLap) + u" LineID="_s
                    + linearMapSectionName(model, car);
        }
    }

    // Shape.
    const int32_t r = LinearMapMarkerRadius(options.NumberHeight);
    const QString &run = view.RunType;
    const bool lapTest = car.Laps < car.LastPitLap || car.Laps == 0;
    const bool slow = options.HighlightSlowCars
        && ((run == u"R" && car.LapsDown >= 1) || (run == u"P" && lapTest)
            || (run == u"Q" && !model.TrackData.IsOval && lapTest));
    const bool lineLeader = run == u"R" && car.LiveProjectedRank == 1;
    const bool cautionPass = live.RunType == u"R" && live.TrackStatus.startsWith(u'Y')
        && options.PassAround && passAround;
    MarkerShape shape = MarkerShape::Circle;
    bool thick = tt;
    int32_t zoneHalf = r;
    if (slow && !lineLeader) {
        // Only a car still in the default colour is repainted, so a fill set by an earlier rule
        // stays visible on the box.
        if (car.Status.trimmed().toUpper() != u"IN PIT" && !team && fill == options.CarColor) {
            fill = options.SlowCar;
            if (!tt)
                edge = Colors::Black;
        }
        shape = MarkerShape::Box;
        if (cautionPass) {
            edge = options.PassAroundColor;
            thick = true;
        }
    } else if (lineLeader) {
        if (fill != options.Leader && !tt)
            edge = options.Leader;
        // The leader edge just above may have replaced the overtake red, so both overtake colours
        // are set again.
        if (overTakeOdd) {
            fill = Colors::Lime;
            if (!tt)
                edge = Colors::Red;
        }
        shape = MarkerShape::Diamond;
    } else {
        if (car.Rank == 1) {
            if (fill != options.Leader && !tt)
                edge = options.Leader;
        } else if (cautionPass) {
            edge = options.PassAroundColor;
            thick = true;
        }
        // Circles get half the clickable reach of boxes and diamonds: a radius of 10 gives 5
        // pixels either side of the centre.
        zoneHalf = r / 2;
    }
    bool flash = false;
    if (shape == MarkerShape::Diamond && options.FlashLeaderUnderCaution
        && view.TrackStatus.startsWith(u'Y') && !flashOff) {
        fill = Colors::Red;
        edge = Colors::Yellow;
        flash = true;
    }
    // Only team cars and highlighted cars read the carried edge; the others start from their own
    // pen colour.
    state.fill = fill;
    state.edge = edge;

    // The stored opacity is not bounded, so it is limited here. Diamonds ignore it and are drawn
    // opaque.
    const int32_t alpha = std::clamp(options.CarAlpha, 0, 255);
    LinearMarker out;
    CarMarker &m = out.marker;
    m.Number = car.Number;
    m.Centre = centre;
    m.Shape = shape;
    m.HalfSize = r;
    m.Fill = ColorToArgb(fill, shape == MarkerShape::Diamond ? 255 : alpha);
    m.Edge = ColorToArgb(edge, shape == MarkerShape::Diamond ? 255 : alpha);
    m.Switches = ShapeSwitches {flash, thick, false};
    // Both corners belong to the rectangle, so a reach of 5 makes it 11 pixels wide.
    out.zone = QRect(QPoint(centre.x() - zoneHalf, centre.y() - zoneHalf),
        QPoint(centre.x() + zoneHalf, centre.y() + zoneHalf));

    const QSize size = options.Size;
    m.ShowNumber = centre.x() > 0 && centre.y() > 0 && centre.x() < size.width()
        && centre.y() < size.height();
    if (m.ShowNumber) {
        // On even seconds the overtake signal moves from the marker to its number, which turns
        // lime, or red on a lime fill.
        if (options.ShowOverTake && car.OTStatus && !linearMapOddSecond(view.ElapsedSeconds))
            m.TextColour = ColorToArgb(fill == Colors::Lime ? Colors::Red : Colors::Lime, 255);
        else
            m.TextColour = ColorToArgb(ContrastingTextColor(fill, car.PenColor), 255);
        const int32_t width = options.TextWidth ? options.TextWidth(car.Number) : 0;
        m.TextTopLeft = centre - QPoint(width / 2, options.NumberHeight / 2);
    }
    return out;
}

} // namespace vantrel
