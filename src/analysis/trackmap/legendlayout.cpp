/*
 * Computes a map legend as a list of filled outlines with their texts, colours and car numbers.
 * ReadLegendCars picks the car numbers out of the session first; LayoutLegend then works from that
 * small result, the map options and a text-measuring callback, so it needs no session itself. One
 * unit a, derived from the text height, scales the symbols, gaps and margins. Markers and colour
 * bars share one running position and one right edge, so the bars continue in the column where the
 * markers stopped.
 */
#include "analysis/trackmap/legendlayout.h"

#include "common/colorutils.h"
#include "common/textutils.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor BrightGreen = 0x00FF00;
constexpr TColor DarkGreen = 0x008000;

// nearbyint follows the current rounding mode, by default halves to the even neighbour: 13.5 gives
// 14 and 16.5 gives 16.
int32_t legendRoundHalfEven(double value)
{
    return int32_t(std::nearbyint(value));
}

// Goes from scoreboard position to an index into LiveCompetitors and checks both against their
// lists. Position 0 is refused, so usable entries start at 1.
std::optional<QString> legendCarAt(const SessionModel &model, int64_t position)
{
    const TArrayOfScoreboard &board = model.OverallScoreboard;
    if (board.length() < 2 || position < 1 || position >= board.length())
        return std::nullopt;
    const int32_t index = board[position].CompetitorIndex;
    if (index < 0 || index >= model.LiveCompetitors.length())
        return std::nullopt;
    return model.LiveCompetitors[index].Number;
}

std::vector<QPointF> square(QPoint c, int32_t a)
{
    return {QPointF(c.x() - a, c.y() - a), QPointF(c.x() + a, c.y() - a),
        QPointF(c.x() + a, c.y() + a), QPointF(c.x() - a, c.y() + a)};
}

// The box grown by 0.414 a on each side, so the diamond looks as large as the square; its
// corners sit at the middles of the grown box's sides.
std::vector<QPointF> legendDiamond(QPoint c, int32_t a)
{
    // With a = 10 the growth is 4.14, rounded to 4, so half is 14.
    const int32_t half = a + legendRoundHalfEven(0.414 * 2 * a / 2);
    const double left = c.x() - half;
    const double top = c.y() - half;
    // The extra pixel to the right and below moves the middle by half a pixel: for a = 10 the box
    // runs from -14 to +15 around c, and midX is c.x() + 0.5.
    const double right = c.x() + half + (half > 0 ? 1 : 0);
    const double bottom = c.y() + half + (half > 0 ? 1 : 0);
    const double midX = (left + right) / 2;
    const double midY = (top + bottom) / 2;
    return {QPointF(midX, top), QPointF(right, midY), QPointF(midX, bottom), QPointF(left, midY)};
}

// A regular polygon fine enough to look round at its size.
std::vector<QPointF> legendCircle(QPoint c, int32_t a)
{
    const int32_t n = a < 9 ? 8 : a < 17 ? 16 : a <= 32 ? 32 : 64;
    std::vector<QPointF> corners;
    corners.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Turns the point (0, a) about the origin and adds the centre afterwards. The corners lie
        // on whole pixels because the rotated point is a QPoint.
        const QPoint p = RotatePointXY(0, a, i * 2 * std::numbers::pi / n, 0, 0);
        corners.emplace_back(c.x() + p.x(), c.y() + p.y());
    }
    return corners;
}

// A marker that has no place yet. LayoutLegend fills it with braced lists, so the order of the
// fields matters.
struct Entry
{
    LegendShape shape;
    TColor fill;
    QString text;
    std::optional<QString> number; // replaces the number shown so far when present
};

} // namespace

LegendCars ReadLegendCars(const SessionModel &model)
{
    LegendCars cars;
    cars.RunType = model.LiveSessionInfo.RunType;
    cars.DefaultCarColor = model.DefaultCarColor;
    cars.leader = legendCarAt(model, 1);
    cars.second = legendCarAt(model, 2);
    // An empty board gives position -1, which yields no number. On a board of length 2 this is
    // position 1, the leader again, while second is missing.
    cars.last = legendCarAt(model, model.OverallScoreboard.length() - 1);
    return cars;
}

TColor LegendContrastColour(TColor fill)
{
    // Red is the lowest byte of a TColor. The weights add up to 256, so grey 0x808080 gives 128
    // and takes white, while 0x00A5FF (r 255, g 165, b 0) gives 172 and takes black.
    const int32_t r = fill & 0xFF;
    const int32_t g = (fill >> 8) & 0xFF;
    const int32_t b = (fill >> 16) & 0xFF;
    return (61 * r + 174 * g + 21 * b) / 256 > 149 ? Colors::Black : Colors::White;
}

LegendLayout LayoutLegend(const LegendMapOptions &map, const LegendCars &cars, int32_t clientHeight,
    const LegendTextSize &textSize)
{
    LegendLayout layout;
    layout.background = map.BGColor;
    // A text height of 16 gives a = 12; every distance below is a multiple or fraction of it.
    const int32_t a = legendRoundHalfEven(0.75 * textSize(u"Xg"_s).height());
    layout.unit = a;

    const bool race = cars.RunType == u"R"_s;
    // The int tells the loop below which marker it has: 1 selects the narrower column gap and 4
    // ends the loop.
    std::vector<std::pair<int, Entry>> entries;
    if (race || map.HighlightLeaderinPQ) {
        entries.push_back({1,
            {LegendShape::Diamond, map.LeaderColor, race ? u"Race Leader"_s : u"Leader"_s,
                cars.leader}});
    }
    entries.push_back({2, {LegendShape::Circle, cars.DefaultCarColor, u"On Track"_s, cars.second}});
    if (!map.HidePitCars)
        entries.push_back({3, {LegendShape::Circle, map.PitLaneColor, u"In Pit Lane"_s, {}}});
    entries.push_back({4,
        {LegendShape::Square, map.SlowColor, race ? u"Lapped Cars"_s : u"Out Lap"_s, cars.last}});

    const TColor textColour = ContrastingTextColor(map.BGColor, map.FontColor);
    int32_t x = 2 * a;
    int32_t y = 2 * a;
    int32_t right = 0; // the rightmost text edge so far
    // Carried from marker to marker: the pit-lane marker brings no number and repeats the one
    // shown before it. It stays empty until a marker brings one.
    QString number;
    for (const auto &[order, entry] : entries) {
        if (entry.number)
            number = *entry.number;
        LegendItem item;
        item.shape = entry.shape;
        item.fill = entry.fill;
        item.outline = LegendContrastColour(entry.fill);
        item.centre = QPoint(x, y);
        item.text = entry.text;
        item.textTopLeft = QPoint(x + 2 * a, legendRoundHalfEven(y - a / 2.0));
        item.textColour = textColour;
        item.carNumber = number;
        item.numberColour = item.outline;
        // Updated before the shape is built, so the column edge counts this text even if the item
        // is dropped below.
        right = std::max(right, x + 2 * a + textSize(entry.text).width());
        try {
            switch (entry.shape) {
            case LegendShape::Diamond:
                item.corners = legendDiamond(item.centre, a);
                break;
            case LegendShape::Circle:
                item.corners = legendCircle(item.centre, a);
                break;
            default:
                item.corners = square(item.centre, a);
                break;
            }
            layout.items.push_back(std::move(item));
        } catch (const std::exception &) {
            // The loop goes on and y still advances, so a dropped item leaves a gap and the others
            // keep their places.
            layout.failed = true;
        }
        // No step after the last marker: the bars add their own 3 * a, and a step here could
        // already open a new column.
        if (order == 4)
            break;
        y += 3 * a;
        // A symbol reaches a below its centre. With a = 12 and a height of 100, centres fall at 24
        // and 60; 96 + 12 is too low, so the third marker starts a column at y = 24. The new place
        // is not tested again, so a very low area gets one marker per column.
        if (y + a > clientHeight) {
            y = 2 * a;
            x = right + (order == 1 ? 2 * a : 3 * a);
        }
    }

    // The colour bars of the track, the flags and the pit lane, in the label colour.
    y += 3 * a;
    const QString widest = u"YELLOW FLAG"_s;
    // The longest caption sets the width of all bars, so they end at the same edge within a
    // column.
    const int32_t barText = textSize(widest).width();
    const int32_t thickness = (map.TrackWidth + 1) / 2;
    // With TrackFlag on, the green is chosen against the background: bright where its lightness is
    // below 50, dark otherwise.
    const TColor trackFill = !map.TrackFlag ? map.TrackColor
        : ColorLightness(map.BGColor) < 50  ? BrightGreen
                                            : DarkGreen;
    const std::pair<TColor, QString> bars[] = {{trackFill, u"TRACK"_s}, {Colors::Yellow, widest},
        {Colors::Red, u"RED FLAG"_s}, {map.PitLaneColor, u"PIT LANE"_s}};
    const TColor labelColour = ContrastingTextColor(map.BGColor, map.LabelColor);
    bool firstBar = true;
    for (const auto &[fill, text] : bars) {
        if (!firstBar)
            y += legendRoundHalfEven(1.5 * a);
        firstBar = false;
        // Tested before placing, so the first bar too can open a new column.
        if (y + a > clientHeight) {
            y = a;
            x = right + 3 * a;
        }
        right = std::max(right, x + 2 * a + barText);
        LegendItem item;
        item.shape = LegendShape::Bar;
        item.fill = fill;
        item.outline = map.BGColor;
        item.centre = QPoint(x, y);
        const double left = x - a;
        const double barRight = left + barText + 2 * a;
        // thickness / 2 is an integer division: TrackWidth 10 gives thickness 5 and 2 pixels on
        // either side of y.
        item.corners = {QPointF(left, y - thickness / 2), QPointF(barRight, y - thickness / 2),
            QPointF(barRight, y + thickness / 2), QPointF(left, y + thickness / 2)};
        item.text = text;
        item.textTopLeft = QPoint(x + a, y - textSize(text).height() / 2);
        item.textColour = labelColour;
        layout.items.push_back(std::move(item));
    }
    return layout;
}

} // namespace vantrel
