#pragma once

#include "analysis/trackmap/mappage.h"
#include "analysis/trackmap/mapsettings.h"
#include "analysis/trackmap/sectiondeltas.h"
#include "shell/printmargins.h"
#include "trackmap/maplayerpainter.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

class QPaintDevice;
class QPainter;

namespace vantrel {

// What a printed map takes from the program around its window: the page margins, the
// program's title for header and footer, the delta colours and the report options.
struct MapPrintEnvironment
{
    PrintMargins margins;
    QString title = QStringLiteral("Vantrel");
    DeltaColors deltaColors;
    int32_t ReportDigits = 4;
    bool UseAliasNames = false;
    bool ExcludeOtherClasses = false;
};

// A stored font as a QFont: name, size in points and the style bits.
QFont MapSettingFont(const MapFontSetting &setting);

// Text extents in fonts as the device (a printer, a PDF, an image) measures them.
MapTextExtent PageTextExtent(const MapLayerFonts &fonts, const QPaintDevice *device);

// Draws points as a chain of cubic Bezier segments: the first point, then every three points
// two control points and an end point. A list of other than 3k + 1 points draws up to its
// last whole segment.
void DrawSmoothPolyline(QPainter &painter, const std::vector<QPoint> &points);

// Paints the page's items in order. Leaves the painter as it found it.
void PaintMapPage(QPainter &painter, const MapPage &page, const MapLayerFonts &fonts);

} // namespace vantrel
