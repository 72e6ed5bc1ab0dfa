#pragma once

#include "platform/tcolor.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The layout of the map legend: which symbols and colour bars it shows, where, in which colours
// and with which texts and car numbers. Pure functions; the legend window reads the cars under
// InputLock, lays out without a display (text sizes come from the caller) and paints the result.

// What the legend takes from the primary map window (colours are $00BBGGRR).
struct LegendMapOptions
{
    TColor BGColor = 0xFFFFFF;
    TColor LeaderColor = 0x0000FF;
    TColor SlowColor = 0x808080;
    TColor TrackColor = 0x808080;
    TColor LabelColor = 0x000000;
    TColor PitLaneColor = 0x00A5FF;
    TColor FontColor = 0x000000; // colour of the map's car font
    int32_t TrackWidth = 10;
    bool HighlightLeaderinPQ = false; // mnuHighlightLeaderinPQ
    bool HidePitCars = false; // mnuHidePitCars
    bool TrackFlag = false; // mnuTrackFlag: the track is drawn in the flag's colour
};

// What the legend takes from the session. A number is missing where the overall scoreboard has
// fewer than two entries or no valid car at that position.
struct LegendCars
{
    QString RunType;
    TColor DefaultCarColor = 0;
    std::optional<QString> leader; // position 1
    std::optional<QString> second; // position 2
    std::optional<QString> last; // the last position
};

// Reads the session's part of the legend; the caller holds InputLock.
LegendCars ReadLegendCars(const SessionModel &model);

enum class LegendShape { Diamond, Circle, Square, Bar };

// One symbol or bar and its text, in pixels of the legend image.
struct LegendItem
{
    LegendShape shape = LegendShape::Square;
    std::vector<QPointF> corners; // the closed outline to fill
    TColor fill = 0;
    TColor outline = 0;
    QString text;
    QPoint textTopLeft;
    TColor textColour = 0;
    QString carNumber; // centred on centre; empty: none
    QPoint centre;
    TColor numberColour = 0;
};

struct LegendLayout
{
    TColor background = 0;
    int32_t unit = 0; // a: half the size of a symbol
    std::vector<LegendItem> items;
    bool failed = false; // an item could not be laid out and was left out
};

// The pixel size of a text in the legend's font.
using LegendTextSize = std::function<QSize(const QString &text)>;

// Black on a light fill, white on a dark one: black when (61 r + 174 g + 21 b) div 256 > 149.
TColor LegendContrastColour(TColor fill);

// Lays the legend out for a client area of the given height: the marker entries top-down from
// the top-left corner, then the colour bars, starting a further column to the right whenever the
// next entry would pass the bottom.
LegendLayout LayoutLegend(const LegendMapOptions &map, const LegendCars &cars, int32_t clientHeight,
    const LegendTextSize &textSize);

} // namespace vantrel
