/*
 * Lays out a one-dimensional map of the cars around a reference car and finds the car under a
 * point. RefreshLinearMap picks the reference, sets the axis, lets ComputeTrackGaps add up the
 * gaps, derives the scale and then emits lines, texts, bands and markers as picture items. A gap g
 * lands at axis coordinate C - g * s throughout, so the sign of s alone sets the direction. The
 * zones vector, indexed like ViewCompetitors, carries gaps and marker rectangles from the refresh
 * to LinearMapHit, and the caller must keep it between the two.
 */
#include "analysis/linearmap/linearmap.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/linearmapgap.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Ticks beyond this many either side would all lie off the picture.
constexpr int64_t LinearMapMaxTicks = 10000;

// Folds a gap into -r to r by a single step of 2r, which suffices up to 3r either way. With r
// 45000, a gap of 60000 becomes -30000: two thirds of a lap behind is one third ahead. Values of
// exactly -r or r stay as they are.
double linearMapWrap(double value, double r)
{
    if (value < -r)
        return value + 2 * r;
    if (value > r)
        return value - 2 * r;
    return value;
}

// Builds the picture's items; along is the coordinate on the axis, across the one across it.
class LinearMapCanvas
{
public:
    // Holds references to both arguments, so they must outlive the canvas. The picture's axis must
    // be set before band() is called, since that reads it.
    LinearMapCanvas(LinearMapPicture &picture, const LinearMapOptions &options)
        : m_picture(picture)
        , m_options(options)
    { }

    QPoint at(int32_t along, int32_t across) const
    {
        return m_options.Vertical ? QPoint(across, along) : QPoint(along, across);
    }
    int32_t alongExtent() const
    {
        return m_options.Vertical ? m_options.Size.height() : m_options.Size.width();
    }
    int32_t acrossExtent() const
    {
        return m_options.Vertical ? m_options.Size.width() : m_options.Size.height();
    }
    int32_t width(const QString &text) const
    {
        // Without a measuring callback texts count as zero wide, so labels meant to end at a point
        // start there instead.
        return m_options.TextWidth ? m_options.TextWidth(text) : 0;
    }
    void line(QPoint from, QPoint to, Argb colour)
    {
        LinearMapItem item;
        item.kind = LinearMapItem::Kind::Line;
        item.from = from;
        item.to = to;
        item.colour = colour;
        m_picture.items.push_back(std::move(item));
    }
    // A line across the whole picture at an axis coordinate.
    void crossLine(int32_t along, Argb colour)
    {
        line(at(along, 0), at(along, acrossExtent()), colour);
    }
    void text(const QString &text, QPoint topLeft, Argb colour)
    {
        LinearMapItem item;
        item.kind = LinearMapItem::Kind::Text;
        item.text = text;
        item.from = topLeft;
        item.colour = colour;
        m_picture.items.push_back(std::move(item));
    }
    // A band from along coordinate a to b, across the picture's label side of the axis.
    void band(int32_t a, int32_t b, Argb colour)
    {
        // The ends may come in either order, and an empty band adds nothing. The far end is drawn
        // at hi - 1 because a QRect built from two points includes both: 10 to 20 covers 10
        // through 19, and adjoining bands do not overlap.
        const int32_t lo = std::min(a, b);
        const int32_t hi = std::max(a, b);
        if (hi <= lo)
            return;
        const LinearMapAxis &axis = m_picture.axis;
        LinearMapItem item;
        item.kind = LinearMapItem::Kind::Band;
        item.band = m_options.Vertical
            ? QRect(QPoint(axis.L, lo), QPoint(m_options.Size.width(), hi - 1))
            : QRect(QPoint(lo, 0), QPoint(hi - 1, axis.L));
        item.colour = colour;
        m_picture.items.push_back(std::move(item));
    }
    void marker(const CarMarker &marker)
    {
        LinearMapItem item;
        item.kind = LinearMapItem::Kind::Marker;
        item.marker = marker;
        m_picture.items.push_back(std::move(item));
    }

private:
    LinearMapPicture &m_picture;
    const LinearMapOptions &m_options;
};

// The sign of s decides which end means ahead. Unreversed, s is positive on a horizontal map and
// negative on a vertical one, which puts minus at the left or bottom end, where positive gaps lie,
// and the ahead label at the other.
void linearMapEndLabels(LinearMapCanvas &canvas, const LinearMapPicture &pic,
    const LinearMapOptions &options, const QString &t)
{
    const LinearMapAxis &a = pic.axis;
    const Argb colour = ColorToArgb(options.FontColor, 255);
    const QString plus = u"+"_s + t;
    const QString minus = u"-"_s + t;
    const QString ahead = options.LeaderOnTop ? u"0"_s : plus;
    if (!options.Vertical) {
        canvas.text(pic.s > 0 ? minus : plus, QPoint(a.B, a.F), colour);
        if (pic.s > 0) {
            // "0" stands where "+T" would.
            canvas.text(ahead, QPoint(a.A - canvas.width(plus), a.F), colour);
        } else {
            canvas.text(minus, QPoint(a.A - canvas.width(minus), a.F), colour);
        }
        return;
    }
    canvas.text(pic.s <= 0 ? minus : ahead, QPoint(5, a.B - options.TextHeightX), colour);
    canvas.text(pic.s <= 0 ? ahead : minus, QPoint(5, a.A), colour);
}

// Needs a non-zero unit, which RefreshLinearMap has checked, since the step is a divisor. With R
// 90000, unit 1 and a 5 second step there are 18 ticks on either side of C.
void linearMapTicks(LinearMapCanvas &canvas, const LinearMapPicture &pic,
    const LinearMapOptions &options, double unit)
{
    const double stepUnits = pic.tickStepSeconds * 1000.0 * unit;
    const int64_t n
        = std::min<int64_t>(int64_t(std::trunc(pic.R)) / int64_t(stepUnits), LinearMapMaxTicks);
    const Argb colour = ColorToArgb(options.FGColor, 255);
    const int32_t u = options.U;
    const LinearMapAxis &a = pic.axis;
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t seconds = i * pic.tickStepSeconds;
        // With 1 second steps the long ticks fall at 5, 10, 15 seconds; with 5 second steps they
        // fall at 10, 20, 30.
        const bool isLong = seconds % (pic.tickStepSeconds == 5 ? 10 : 5) == 0;
        const int32_t half = isLong ? u : roundTo<int32_t>(u / 2.0);
        const int32_t offset = int32_t(std::trunc(double(i) * stepUnits * pic.s));
        for (const int32_t c : {a.C - offset, a.C + offset})
            canvas.line(canvas.at(c, a.L - half), canvas.at(c, a.L + half), colour);
    }
}

void linearMapRanges(LinearMapCanvas &canvas, LinearMapPicture &pic,
    const LinearMapOptions &options)
{
    const LinearMapAxis &a = pic.axis;
    const int32_t extent = canvas.alongExtent();
    const auto coordinate
        = [&](double value) { return a.C - roundTo<int32_t>(value * pic.s); };
    for (const TTimeRange &range : options.Ranges) {
        try {
            const Argb colour = ColorToArgb(range.Color, 64);
            const int32_t e = coordinate(linearMapWrap(range.EndTime, pic.R));
            const int32_t b = coordinate(linearMapWrap(range.StartTime, pic.R));
            int32_t labelAt = std::min(b, e);
            if (b > 0 && b < extent && e > 0 && e < extent) {
                // Increasing time runs down an unreversed vertical map and leftwards on a
                // horizontal one. Ends in the opposite order mean that wrapping split the range
                // across the edge. On a map 1000 wide with R 45000, a range from 40000 to 50000
                // gets b = 64 and e = 936, so it is drawn as 0 to 64 and 936 to 1000.
                bool inOrder = options.Vertical ? b < e : e < b;
                if (options.ReverseDirection)
                    inOrder = !inOrder;
                if (b != e && inOrder) {
                    canvas.band(b, e, colour);
                } else if (b != e) {
                    canvas.band(0, std::min(b, e), colour);
                    canvas.band(std::max(b, e), extent, colour);
                    labelAt = 0;
                }
            } else {
                // The part inside the picture, and what lies beyond an edge wrapped round
                // to the opposite one.
                const int32_t ub = coordinate(range.StartTime);
                const int32_t ue = coordinate(range.EndTime);
                const int32_t lo = std::min(ub, ue);
                const int32_t hi = std::max(ub, ue);
                canvas.band(std::max(lo, 0), std::min(hi, extent), colour);
                if (lo < 0)
                    canvas.band(std::max(lo + extent, 0), extent, colour);
                if (hi > extent)
                    canvas.band(0, std::min(hi - extent, extent), colour);
                labelAt = std::clamp(lo, 0, extent);
            }
            if (!range.Description.isEmpty()) {
                const Argb text = ColorToArgb(
                    ContrastingTextColor(range.Color, options.FontColor), 255);
                const QPoint topLeft = options.Vertical
                    ? QPoint(a.F - canvas.width(range.Description), labelAt)
                    : QPoint(labelAt + 2, a.N);
                canvas.text(range.Description, topLeft, text);
            }
        } catch (const std::exception &) {
            // An exception ends this range alone: items already added stay, and the loop goes on.
            // The message can still be replaced by a caption set later in the refresh.
            if (options.Vertical)
                pic.caption = u"ERROR drawing Custom Time Range:"_s
                    + QString::number(range.StartTime) + u":"_s + QString::number(range.EndTime);
        }
    }
}

// Refuelling time in time units, taking the rate as an amount per second: 60 used at a rate of 2
// is 30 seconds, or 30000 at unit 1. A missing rate or a lap outside the list counts as no
// fuelling time, so the projection then rests on the stop time.
double linearMapFuelTime(const TCompetitorInfo &car, int64_t lapIndex,
    const LinearMapOptions &options, double unit)
{
    if (options.FuelFlowRate <= 0 || lapIndex < 0 || lapIndex >= car.LapList.length())
        return 0;
    return car.LapList[lapIndex].FuelUsed / options.FuelFlowRate * 1000 * unit;
}

} // namespace

// Tries the race leader if asked for, then the team car, then the first scoreboard car, and
// returns -1 if none is usable. Scoreboard cars are read from entry 1, and an index is checked
// against ViewCompetitors before it is returned.
int32_t LinearMapReference(const SessionModel &model, bool leaderOnTop)
{
    const int64_t count = model.ViewCompetitors.length();
    const auto valid = [count](int64_t index) { return index >= 0 && index < count; };
    const TArrayOfScoreboard &board = model.ViewScoreboard;
    if (leaderOnTop && model.LiveSessionInfo.RunType == u"R" && board.length() > 1
        && valid(board[1].CompetitorIndex))
        return board[1].CompetitorIndex;
    if (const QString &team = model.TeamCarInfo.Number; !team.isEmpty()) {
        // The stored index is trusted only while the car there still has the team's number;
        // otherwise the list is searched by number.
        if (valid(model.TeamCarIndex) && model.ViewCompetitors[model.TeamCarIndex].Number == team)
            return model.TeamCarIndex;
        for (int64_t i = 0; i < count; ++i) {
            if (model.ViewCompetitors[i].Number == team)
                return int32_t(i);
        }
    }
    if (board.length() >= 2 && valid(board[1].CompetitorIndex))
        return board[1].CompetitorIndex;
    return -1;
}

// B and A are the ends of the axis, C the reference car's place on it and L the axis line's
// position across. A 1000 by 200 horizontal map with u 10 gives B 10, A 990, C 500 and L 180. On a
// vertical map B lies at the bottom, so A - B is negative, and that sign passes into the scale.
LinearMapAxis LinearMapLayout(QSize size, int32_t u, bool vertical, bool leaderOnTop)
{
    const int32_t w = size.width();
    const int32_t h = size.height();
    LinearMapAxis a;
    if (vertical) {
        a.B = h - 10;
        a.A = 10;
        a.N = u;
        a.F = w - u;
        a.C = leaderOnTop ? 10 : h / 2;
        a.L = 2 * u;
    } else {
        a.B = 10;
        a.A = w - 10;
        a.N = 10;
        a.F = h - u;
        a.C = leaderOnTop ? w - 10 : w / 2;
        a.L = h - 2 * u;
    }
    return a;
}

// Walks once round the circuit from the reference car and gives the cars it visits the running sum
// of GapOnTrack. Suppose the order is car 1, the reference, car 2, with gaps of 80000, 7000 and
// 3000: car 2 gets 3000, car 1 gets 83000 and the circle closes at 90000. With half a lap as
// radius, 83000 later wraps to -7000, so car 1 shows 7 seconds ahead. An early return leaves the
// stored gaps untouched.
double ComputeTrackGaps(SessionModel &model, const TArrayOfScoreboard &order, int32_t reference,
    LinearMapSpan span, double provisionalR, std::vector<THitZone> &zones)
{
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    const int64_t count = cars.length();
    if (reference < 0 || reference >= count)
        return provisionalR;
    if (zones.size() < size_t(count))
        zones.resize(size_t(count));
    const auto valid = [count](int64_t index) { return index >= 0 && index < count; };
    const TCompetitorInfo &ref = cars[reference];
    const int64_t p = ref.RunningPosition;
    const int64_t n = order.length();
    if (p < 0 || p >= n || !valid(order[p].CompetitorIndex))
        return provisionalR;

    const double unit = model.LiveSessionInfo.TimeUnit;
    const auto &lines = model.TrackData.TimeLines;
    // A car counts when its last timing line is known and is not a pit line; others get gap 0 and
    // leave the sum unchanged.
    const auto counts = [&lines](const TCompetitorInfo &car) {
        const int32_t line = car.Telemetry.LastLineIndex;
        return line >= 0 && line < lines.length() && !lines[line].Pit;
    };
    double sum = 0;
    const auto visit = [&](int64_t position, double minimumWindow) {
        const int32_t x = order[position].CompetitorIndex;
        if (!valid(x))
            return;
        const TCompetitorInfo &car = cars[x];
        if (!counts(car)) {
            SetLinearMapGap(model, x, 0);
            zones[size_t(x)].Gap2Us = 0;
            return;
        }
        // A crossing older than the reference car's lap adds no gap: it is stale.
        const double window = std::max(double(ref.LapTime), minimumWindow);
        if (double(ref.LastLineElapsed) - window < double(car.LastLineElapsed))
            sum += car.GapOnTrack;
        SetLinearMapGap(model, x, roundTo<int32_t>(sum));
        zones[size_t(x)].Gap2Us = sum;
    };
    // Behind the reference car first, then on round the lap to the cars ahead of it.
    for (int64_t i = p + 1; i < n; ++i)
        visit(i, 60000 * unit);
    // These cars continue the same sum, so their gaps come out as most of a lap behind rather than
    // negative. Running this loop first would break the running total.
    for (int64_t i = 1; i < p; ++i)
        visit(i, 10);
    if (counts(ref) && std::max<int64_t>(ref.LapTime, 10) > 0)
        sum += ref.GapOnTrack; // closes the circle: one lap of gaps
    SetLinearMapGap(model, reference, 0);
    zones[size_t(reference)].Gap2Us = 0;

    if (span == LinearMapSpan::OneLap)
        return sum > provisionalR ? sum : provisionalR;
    // For half-lap and custom spans the radius is half the circle. The provisional radius is a
    // floor, so a field without gaps still gives a usable scale.
    return sum / 2 > provisionalR ? sum / 2 : provisionalR;
}

// Writes to the model as well as reading it: the gaps are stored there, and a zero
// ViewSessionInfo.TimeUnit becomes 1. Without live competitors or a live time unit it returns
// before touching the zones. The axis, gaps and scale must be settled in that order, since the
// drawing steps depend on them.
LinearMapPicture RefreshLinearMap(SessionModel &model, const LinearMapOptions &options,
    int64_t wallMs, std::vector<THitZone> &zones)
{
    LinearMapPicture pic;
    if (model.LiveCompetitors.isEmpty() || model.LiveSessionInfo.TimeUnit == 0)
        return pic;
    if (model.ViewSessionInfo.TimeUnit == 0)
        model.ViewSessionInfo.TimeUnit = 1;
    pic.drawn = true;
    const double unit = model.LiveSessionInfo.TimeUnit;
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    const int64_t count = cars.length();
    const int32_t reference = LinearMapReference(model, options.LeaderOnTop);
    const QString referenceNumber = reference >= 0 ? cars[reference].Number : QString();
    const QString referenceDisplay = reference >= 0 ? cars[reference].DisplayNumber : QString();
    pic.caption = u"Linear Map - Car "_s + referenceNumber;

    const int32_t u = options.U;
    pic.axis = LinearMapLayout(options.Size, u, options.Vertical, options.LeaderOnTop);
    const LinearMapAxis &a = pic.axis;
    const bool halfLap = options.Span != LinearMapSpan::OneLap;
    double r = 1000 * unit;
    if (options.DistanceGap)
        r = halfLap ? model.TrackData.TrackLength / 2 : model.TrackData.TrackLength;
    // Keeps the existing entries, so a car whose drawing fails can retain its rectangle from the
    // previous refresh.
    zones.resize(size_t(count));
    const TArrayOfScoreboard order = model.RunningOrderScoreboard;
    if (!options.DistanceGap)
        r = ComputeTrackGaps(model, order, reference, options.Span, r, zones);
    pic.R = r;

    const double span = a.A - a.B;
    // s is pixels per time unit. A custom scale fits CustomScale seconds into half the axis: with
    // an axis of 980 pixels, unit 1 and a scale of 30, s is 490 / 30000, about 0.0163. Otherwise
    // the radius r fills half the axis, or the whole axis with the leader on top.
    if (options.Span == LinearMapSpan::Custom && options.CustomScale > 0)
        pic.s = span / 2 / (options.CustomScale * 1000 * unit);
    else if (r > 0)
        pic.s = options.LeaderOnTop ? span / r : span / 2 / r;
    // At a time unit of 1, 0.01 is 10 pixels per second; at or below that, ticks 1 second apart
    // would crowd.
    pic.tickStepSeconds = std::abs(pic.s) > 0.01 ? 1 : 5;
    if (options.ReverseDirection)
        pic.s = -pic.s;
    if (options.DistanceGap) {
        pic.background = ArgbBlack;
        return pic;
    }
    const double s = pic.s;
    if (s != 0)
        pic.scaleText = SecondsToTimeText(std::abs(span / 2 / s / 1000 / unit), true, 0) + u"s"_s;

    LinearMapCanvas canvas(pic, options);
    pic.background = ColorToArgb(options.BGColor, 255);
    const Argb fg = ColorToArgb(options.FGColor, 255);
    canvas.line(canvas.at(a.B, a.L), canvas.at(a.A, a.L), fg);
    const Argb team = ColorToArgb(options.TeamCarColor, 255);
    // Three neighbouring lines make the reference line three pixels thick.
    for (const int32_t c : {a.C - 1, a.C, a.C + 1})
        canvas.crossLine(c, team);
    for (const int32_t end : {a.B, a.A})
        canvas.line(canvas.at(end, a.N), canvas.at(end, a.F), fg);
    linearMapEndLabels(canvas, pic, options, pic.scaleText);
    if (options.Ticks && s != 0)
        linearMapTicks(canvas, pic, options, unit);
    linearMapRanges(canvas, pic, options);

    // The car pass, in running order.
    LinearMarkerState state;
    state.pitCursor = a.C;
    const auto within = [&](int32_t c) {
        // The ends swap order with the orientation, since A is the smaller coordinate on a
        // vertical map.
        return options.Vertical ? (a.A <= c && c <= a.B) : (a.B <= c && c <= a.A);
    };
    int32_t last = roundTo<int32_t>(r);
    int32_t row = a.L;
    const QString &teamNumber = model.TeamCarInfo.Number;
    for (int64_t p = 1; p < order.length(); ++p) {
        const int32_t x = order[p].CompetitorIndex;
        if (x < 0 || x >= count)
            continue;
        const TCompetitorInfo &car = cars[x];
        THitZone &zone = zones[size_t(x)];
        try {
            double g = zone.Gap2Us;
            if (zone.Nr == referenceDisplay && g != 0)
                pic.caption = u"Linear Map - Car #"_s + zone.Nr + u" Gap2Us: "_s
                    + QString::number(g, 'f', 3);
            // Turns sums beyond half a lap into negative gaps, which moves those cars to the ahead
            // side.
            if (halfLap)
                g = linearMapWrap(g, r);
            const int32_t c = a.C - roundTo<int32_t>(g * s);
            // Compares with the car drawn just before, which relies on the running order keeping
            // neighbours together. With u 20, a car at 290 after one at 300 is too close and moves
            // one row away from the axis; when the rows run out it starts again at the axis. A
            // jump to the other side by wrapping does not count as close.
            const bool close
                = (s > 0 && last >= c && u > last - c) || (s < 0 && last <= c && u > c - last);
            if (!close) {
                row = a.L;
            } else if (options.Vertical) {
                row = row + u > a.F ? a.L : row + u;
            } else {
                row = row - u < a.N ? a.L : row - u;
            }
            last = c;
            const auto draw = [&](int32_t along) {
                // Each call replaces the zone, so a car drawn twice keeps the rectangle of its
                // second marker; LinearMapHit makes up for this with a shifted search.
                const LinearMarker m = LinearMapMarker(
                    model, car, canvas.at(along, row), options, a, wallMs, state);
                canvas.marker(m.marker);
                zone.Zone = m.zone;
            };
            const bool inPit = car.Status.toUpper() == u"IN PIT";
            // The one-lap map can show a car twice, a lap apart. On a centred horizontal map 1000
            // wide, a positive gap puts one marker at 500 - g * s and the other at 990 - g * s.
            // Cars in the pits get one marker.
            if (!halfLap) {
                draw(c);
                zone.Nr = car.DisplayNumber;
                const bool second = x != reference || (options.LeaderOnTop && options.ReverseDirection);
                if (second && !inPit) {
                    if (g > 0)
                        draw((s > 0 ? a.A : a.B) - roundTo<int32_t>(g * s));
                    else
                        draw(a.C + roundTo<int32_t>((options.LeaderOnTop ? g + r : g + 2 * r) * s));
                }
            } else {
                if (within(c))
                    draw(c);
                else
                    zone.Zone = QRect();
                // In this branch a car off the axis has had its zone cleared, so an old rectangle
                // cannot be hit.
                zone.Nr = car.DisplayNumber;
            }
            const bool sameClass = options.PostPitForMyClass && !teamNumber.isEmpty()
                && car.ClassName == model.TeamCarInfo.ClassName;
            if (inPit && (sameClass || (options.PostPitForSelected && car.Selected))) {
                // Where the car would rejoin: its gap plus the stop and fuelling times. A gap of
                // 5000, a stop of 30000 and fuelling of 20000 make 55000, which with r 45000 wraps
                // to -35000, on the ahead side. The unwrapped zone gap is used, so the sum is
                // folded once.
                const double projected = linearMapWrap(zone.Gap2Us + options.PitStopTime
                        + linearMapFuelTime(car, car.Laps, options, unit),
                    r);
                const int32_t c2 = a.C - int32_t(std::trunc(projected * s));
                const Argb colour = ColorToArgb(state.fill, 128);
                canvas.crossLine(c2, colour);
                const QString label = u"(#"_s + car.Number + u")"_s;
                const QPoint topLeft = options.Vertical
                    ? QPoint(a.F - canvas.width(label), c2)
                    : QPoint(c2 - canvas.width(label) / 2, a.N + u);
                canvas.text(label, topLeft, ColorToArgb(state.fill, 255));
            }
        } catch (const std::exception &) {
            // This car keeps its previous zone; the others are still drawn.
        }
    }
    if (!state.caption.isEmpty())
        pic.caption = state.caption;
    pic.debugLines = state.debugLines;

    // Where the team car rejoins after its stop.
    const TCompetitorInfo &teamCar = model.TeamCarInfo;
    if (!teamNumber.isEmpty() && teamCar.Status.toUpper() == u"IN PIT") {
        // No gap is added here, so the projection starts from the reference line. The fuel comes
        // from the lap at CurrentLap, while the car pass uses Laps.
        const double g = linearMapWrap(
            options.PitStopTime + linearMapFuelTime(teamCar, teamCar.CurrentLap, options, unit), r);
        const QString label = u"PostPit (#"_s + teamNumber + u")"_s;
        const auto projection = [&](int32_t c) {
            canvas.crossLine(c, team);
            const QPoint topLeft = options.Vertical ? QPoint(a.F - canvas.width(label), c)
                                                    : QPoint(c - canvas.width(label) / 2, a.N);
            canvas.text(label, topLeft, team);
        };
        projection(a.C - int32_t(std::trunc(g * s)));
        if (!halfLap)
            projection((s > 0 ? a.A : a.B) - roundTo<int32_t>(g * s));
    }
    return pic;
}

bool HitZoneContains(const QRect &zone, QPoint point)
{
    // A zone cleared to QRect() is never hit; for others the border pixels count as inside.
    return !zone.isNull() && zone.contains(point);
}

// Returns an index into the zones, which is also the ViewCompetitors index, or -1. Where markers
// overlap, the lowest index wins, not the one drawn last.
int32_t LinearMapHit(
    const std::vector<THitZone> &zones, QPoint point, QSize client, bool vertical)
{
    const auto find = [&zones](QPoint at) {
        for (size_t k = 0; k < zones.size(); ++k) {
            if (HitZoneContains(zones[k].Zone, at))
                return int32_t(k);
        }
        return int32_t(-1);
    };
    if (const int32_t k = find(point); k >= 0)
        return k;
    const int32_t halfW = client.width() / 2;
    QPoint shifted;
    if (point.x() < halfW)
        shifted = QPoint(point.x() + halfW - 10, point.y());
    else if (vertical)
        shifted = QPoint(point.x(), point.y() + client.height() / 2 + 10);
    else
        shifted = QPoint(point.x() - halfW + 10, point.y());
    return find(shifted);
}

// Maps 0 to 100 percent onto 0 to 255, so 40 gives 102. The result is not clamped; the percentage
// must already be in range.
int32_t LinearMapCarAlpha(double percent)
{
    return roundTo<int32_t>(percent * 255 / 100);
}

// Swaps the times alone and keeps the other fields, so 30000 to 10000 becomes 10000 to 30000. The
// order matters because linearMapRanges takes reversed ends for a range that wraps round the edge.
TTimeRange OrderedTimeRange(TTimeRange range)
{
    if (range.EndTime < range.StartTime)
        std::swap(range.StartTime, range.EndTime);
    return range;
}

} // namespace vantrel
