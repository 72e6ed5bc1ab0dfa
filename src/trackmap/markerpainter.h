#pragma once

#include "analysis/trackmap/carmarkers.h"
#include "analysis/trackmap/markershapes.h"

#include <QFont>

#include <vector>

class QPainter;

namespace vantrel {

// Paints the moving layer of a live map: car markers and track bands, from the lists the
// headless passes built. Main thread; needs no lock, since it reads only what it is handed.

struct MarkerPaintStyle
{
    int32_t EdgeWidth = 1; // pixels
    int32_t CarAlpha = 191;
    QFont CarFont;
    bool BlinkOn = true; // BlinkPhaseOn of the moment painted
};

// One shape: its fills (each with a one-pixel outline), then the edge band, edgeWidth wide and
// centred on the outline.
void PaintShape(QPainter &painter, const ShapeDrawing &shape, int32_t edgeWidth);

// The markers in order, each with its number on top.
void PaintCarMarkers(
    QPainter &painter, const std::vector<CarMarker> &markers, const MarkerPaintStyle &style);

// A band along the track, postPitSize pixels wide in colour at alpha 191, or its dot: a circle
// of radius postPitSize, opaque, with a black outline.
void PaintTrackBand(
    QPainter &painter, const TrackBandPoints &band, Argb colour, int32_t postPitSize);

} // namespace vantrel
