#pragma once

#include "analysis/pitstops/pitwindows.h"
#include "platform/tcolor.h"

#include <QFont>
#include <QRect>
#include <QSize>

#include <vector>

class QPainter;

namespace vantrel {

// How the pit-window picture is drawn beyond its items: the table's font and row height, the
// colours and the options that change the bars.
struct PitPictureStyle
{
    QFont Font;
    int RowHeight = 16; // the table's default row height: markers and window bars
    TColor FormColor = Colors::White;
    TColor ShadedColor = 12632256;
    int32_t RowsToShade = 1;
    TColor AlternateTireColor = Colors::Red;
    bool DrawTireType = true;
    bool DrawDriver = false;
    bool IncludeStintlength = true;
};

// Paints the picture of one refresh: the background (row bands, lap header with its caution
// laps, ticks and labels), then every item in its table row. rows holds each data row's
// rectangle in the picture's coordinates; an empty one (a row scrolled out of view) draws
// nothing. A picture under MinimumPictureWidth is left as it is.
void PaintPitWindows(QPainter &painter, QSize size, const PitWindowsPicture &picture,
    const PitPictureStyle &style, const std::vector<QRect> &rows);

} // namespace vantrel
