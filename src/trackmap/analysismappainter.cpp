/*
 * Turns ready-made drawing data of a map layer into painter calls; it works out no layout beyond
 * the font's ascent and the right alignment. PaintAnalysisLayer is the entry: it paints the labels
 * of the layer's deltas first, then the labels and the rows of its tables, so later parts lie over
 * earlier ones. The two painting functions below it save the painter, set the font once and
 * restore the painter at the end. The text helpers read the font back from the painter, so they
 * measure with the font that is set at that moment.
 */
#include "trackmap/analysismappainter.h"

#include "platform/tcolor_gui.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantrel {

namespace {

// Replaces whatever alpha the converted colour has; 128 of 255 makes the box about half opaque.
QColor boxColor(TColor color)
{
    QColor c = toQColor(color);
    c.setAlpha(AnalysisBoxAlpha);
    return c;
}

// The box replaces the pixels under it: drawn over the band it would blend twice as dark on a
// layer that is redrawn over itself.
void fillBox(QPainter &painter, const QRect &box, TColor color)
{
    // Without the save and restore the Source mode would stay on for the texts and lines painted
    // next.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(box, boxColor(color));
    painter.restore();
}

void drawRightAligned(QPainter &painter, int right, int top, const QString &text)
{
    if (text.isEmpty())
        return;
    const QFontMetrics metrics(painter.font());
    // With right = 100 and a text 30 pixels wide the drawing starts at x = 70.
    DrawTextAt(painter, QPoint(right - metrics.horizontalAdvance(text), top), text);
}

} // namespace

void DrawTextAt(QPainter &painter, const QPoint &topLeft, const QString &text)
{
    const QFontMetrics metrics(painter.font());
    // drawText places a text by its baseline: top 20 with an ascent of 11 gives a baseline at y =
    // 31.
    painter.drawText(QPointF(topLeft) + QPointF(0, metrics.ascent()), text);
}

void PaintSectionLabels(QPainter &painter, const std::vector<SectionLabelDrawing> &labels,
    TColor leaderColor, const QFont &font)
{
    painter.save();
    painter.setFont(font);
    for (const SectionLabelDrawing &label : labels) {
        // The leader goes first, so a box that overlaps its end replaces those pixels.
        if (label.leader) {
            // A plain one-pixel line ending at the section, as the marks are drawn.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(QPen(toQColor(leaderColor), 1));
            painter.drawLine(*label.leader);
        }
        if (label.boxed)
            fillBox(painter, label.box, label.boxColor);
        if (!label.drawsText)
            continue;
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(toQColor(label.textColor));
        DrawTextAt(painter, label.textAt, label.labelText);
        if (!label.deltaText.isEmpty())
            DrawTextAt(painter, label.deltaAt, label.deltaText);
    }
    painter.restore();
}

void PaintAnalysisTables(
    QPainter &painter, const std::vector<AnalysisTable> &tables, const QFont &font)
{
    painter.save();
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const AnalysisTable &table : tables) {
        for (const AnalysisTableRow &row : table.rows) {
            fillBox(painter, row.rect, row.color);
            painter.setPen(toQColor(row.textColor));
            DrawTextAt(painter, row.rect.topLeft(), row.name);
            drawRightAligned(painter, row.rankRight, row.rect.top(), row.rank);
            drawRightAligned(painter, row.valueRight, row.rect.top(), row.value);
        }
    }
    painter.restore();
}

void PaintAnalysisLayer(QPainter &painter, const MapLayer &layer, const QFont &font)
{
    if (layer.deltas)
        PaintSectionLabels(painter, layer.deltas->labels, layer.tickColor, font);
    // Deltas and tables are tested separately, so a layer that has both gets both.
    if (layer.tables) {
        PaintSectionLabels(painter, layer.tables->labels, layer.tickColor, font);
        PaintAnalysisTables(painter, layer.tables->tables, font);
    }
}

} // namespace vantrel
