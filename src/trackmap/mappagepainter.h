#pragma once

#include "analysis/trackmap/mappage.h"
#include "analysis/trackmap/mapsettings.h"
#include "trackmap/maplayerpainter.h"

#include <QFont>

#include <cstdint>
#include <vector>

class QPaintDevice;
class QPainter;

namespace vantrel {

// Text extents in fonts as the device (a printer, a PDF, an image) measures them.
MapTextExtent PageTextExtent(const MapLayerFonts &fonts, const QPaintDevice *device);

// Draws points as a chain of cubic Bezier segments: the first point, then every three points
// two control points and an end point. A list of other than 3k + 1 points draws up to its
// last whole segment.
void DrawSmoothPolyline(QPainter &painter, const std::vector<QPoint> &points);

// Paints the page's items in order. Leaves the painter as it found it.
void PaintMapPage(QPainter &painter, const MapPage &page, const MapLayerFonts &fonts);

} // namespace vantrel
