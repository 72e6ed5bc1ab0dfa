#pragma once

#include "analysis/trackmap/analysisdata.h"
#include "analysis/trackmap/maplayer.h"

#include <QFont>

#include <vector>

class QPainter;
class QPoint;
class QString;

namespace vantrel {

// Paints what an analysis map lays over its section bands: the label boxes with their texts and
// leader lines, and the per-section tables of the summary map. Main thread, after InputLock was
// released; it reads only the drawing data.

// Analysis label boxes and table rows are filled at this alpha, replacing what lies below them,
// so the map shows through the boxes the same on every pass.
constexpr int AnalysisBoxAlpha = 128;

// Draws a text by its top-left corner, as the map layouts measure texts.
void DrawTextAt(QPainter &painter, const QPoint &topLeft, const QString &text);

// The label boxes, texts and leader lines (in leaderColor) of section and trap labels.
void PaintSectionLabels(QPainter &painter, const std::vector<SectionLabelDrawing> &labels,
    TColor leaderColor, const QFont &font);

// The rows of the summary map's tables: each row's rectangle filled in its colour, the name at
// its left, rank and value right-aligned.
void PaintAnalysisTables(
    QPainter &painter, const std::vector<AnalysisTable> &tables, const QFont &font);

// Everything of a layer's analysis that is not a band.
void PaintAnalysisLayer(QPainter &painter, const MapLayer &layer, const QFont &font);

} // namespace vantrel
