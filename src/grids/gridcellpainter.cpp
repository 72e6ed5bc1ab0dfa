/*
 * Paints a grid cell in layers, each over the one before: background, frame, outline, then either
 * a picture or the text, bar, symbol and edge lines. CellFont and CellTextWidth are shared with
 * the column fitting, so measured and painted texts agree; a change to font or margin rules must
 * reach both. The caller's painter state is saved first and restored on each way out once painting
 * has begun.
 */
#include "grids/gridcellpainter.h"

#include "platform/tcolor_gui.h"
#include "shell/cellimage.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace vantrel {

QFont CellFont(const QFont &base, const CellStyle &style)
{
    QFont font = base;
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    // A font is sized either in points or in pixels, and Qt reports -1 for the one not in use, so
    // the step goes to whichever is set. The result never drops below 1: size 8 with step -10
    // gives 1.
    if (style.SizeStep != 0) {
        if (font.pointSize() > 0)
            font.setPointSize(std::max(1, font.pointSize() + style.SizeStep));
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, font.pixelSize() + style.SizeStep));
    }
    return font;
}

int CellTextWidth(const QFontMetrics &metrics, const CellStyle &style)
{
    if (style.DrawnText.isEmpty())
        return 0;
    const int text = metrics.horizontalAdvance(style.DrawnText);
    // Left and right texts keep the margin on one side only; centred ones need none.
    return style.Align == CellAlign::Centre ? text : text + CellTextMargin;
}

namespace {

// The drawn text, ended by an ellipsis where it is wider than the room the cell leaves it.
QString fittedText(
    const QFontMetrics &metrics, const QString &text, const QRect &rect, CellAlign align)
{
    // The same margin rule as CellTextWidth, so a column of exactly that width shows its text
    // whole.
    const int room = align == CellAlign::Centre ? rect.width() : rect.width() - CellTextMargin;
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // In a cell narrower than the margin the room is negative and counts as 0.
    return metrics.elidedText(text, Qt::ElideRight, std::max(room, 0));
}

QPoint textOrigin(
    const QRect &rect, const QFontMetrics &metrics, const QString &text, CellAlign align)
{
    // Measures the text after shortening, so that an elided text is aligned by what is really
    // drawn.
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    // rect.right() is the last pixel inside; the cell's edge is one past it.
    const int edge = rect.x() + rect.width();
    int y = rect.y() + (rect.height() - height) / 2;
    int x = 0;
    switch (align) {
    case CellAlign::Left:
        x = rect.x() + CellTextMargin;
        break;
    case CellAlign::Centre:
        x = rect.x() + (rect.width() - width) / 2;
        break;
    case CellAlign::Right:
        x = std::max(edge - CellTextMargin - width, 1);
        y = std::max(y, 1);
        break;
    }
    // drawText expects the baseline, so the ascent is added to the top of the text.
    return {x, y + metrics.ascent()};
}

// The symbol box of a cell: s = (height div 2) * 2 - 4, from 2 pixels in.
QRect symbolBox(const QRect &rect)
{
    // Odd heights round down: 20 and 21 both give s = 16 and a box of 17 pixels.
    const int s = (rect.height() / 2) * 2 - 4;
    return QRect(rect.left() + 2, rect.top() + 2, s + 1, s + 1);
}

void paintSortMark(QPainter &painter, const QRect &rect, bool ascending)
{
    // Half the symbol size: a cell 20 high gives a mark 8 high and 8 wide. Below 6 pixels nothing
    // is left to draw.
    const int h = ((rect.height() / 2) * 2 - 4) / 2;
    if (h <= 0)
        return;
    const int right = rect.x() + rect.width() - 2;
    const int top = rect.top() + 2;
    // The first point is repeated at the end to close the triangle, since a polyline does not
    // close itself.
    const QPoint ascendingPoints[]
        = {{right - h / 2, top}, {right - h, top + h}, {right, top + h}, {right - h / 2, top}};
    const QPoint descendingPoints[]
        = {{right - h / 2, top + h}, {right - h, top}, {right, top}, {right - h / 2, top + h}};
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(ascending ? ascendingPoints : descendingPoints, 4);
}

void paintSymbol(QPainter &painter, const QRect &rect, const QFont &font, const CellStyle &style)
{
    // Sort marks sit at the right edge with their own geometry and end here, so such a cell gets
    // no pit circle.
    if (style.Symbol == CellSymbol::SortAscending || style.Symbol == CellSymbol::SortDescending) {
        paintSortMark(painter, rect, style.Symbol == CellSymbol::SortAscending);
        return;
    }
    const QRect box = symbolBox(rect);
    if (box.width() <= 2)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(toQColor(style.SymbolFill));
    // With a one-pixel pen Qt draws a rectangle one pixel past its width and height, so the shape
    // is made one smaller to stay in the box.
    const QRect inner = box.adjusted(0, 0, -1, -1);
    const int s = inner.width();
    const int a = inner.left();
    const int b = inner.top();
    switch (style.Symbol) {
    case CellSymbol::Circle:
        painter.drawEllipse(inner);
        break;
    case CellSymbol::Square:
        painter.drawRect(inner);
        break;
    case CellSymbol::Arrow: {
        // Clockwise from the tip. With s = 16 the head spans the full width down to 8, and the
        // shaft runs from 4 to 12 across.
        const QPoint points[] = {{a + s / 2, b}, {a + s, b + s / 2}, {a + 3 * s / 4, b + s / 2},
            {a + 3 * s / 4, b + s}, {a + s / 4, b + s}, {a + s / 4, b + s / 2}, {a, b + s / 2}};
        painter.drawPolygon(points, 7);
        break;
    }
    // Reached with no symbol when the cell has only a pit circle, which is painted below.
    default:
        break;
    }
    if (style.PitCircle) {
        // After a status circle the pen is silver; after a square or an arrow, or alone, black.
        painter.setPen(QPen(
            style.Symbol == CellSymbol::Circle ? QColor(192, 192, 192) : QColor(Qt::black), 1));
        painter.setBrush(QColor(0, 0, 255));
        painter.drawEllipse(inner);
        QFont bold = font;
        bold.setBold(true);
        // Sized in pixels from the box, so the letter follows the cell's height and not the grid
        // font: s = 16 gives 12.
        bold.setPixelSize(std::max(6, s * 3 / 4));
        painter.setFont(bold);
        painter.setPen(Qt::white);
        painter.drawText(inner, Qt::AlignCenter, QStringLiteral("P"));
    }
}

} // namespace

void PaintGridCell(QPainter &painter, const QRect &rect, const QFont &font, const CellStyle &style,
    const QImage &picture)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Keeps clip, pens and antialiasing set for this cell from reaching the next one.
    painter.save();
    const QColor background = toQColor(style.Background);
    painter.fillRect(rect, background);
    if (style.Frame) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    if (style.OutlineWidth > 0) {
        const int width = style.OutlineWidth;
        QPen pen(toQColor(style.Outline), width);
        // Mitred joins give square corners; a QPen bevels them by default.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The line lies inside the cell: its centre half the width in from each edge.
        const qreal half = width / 2.0;
        painter.drawRect(QRectF(rect).adjusted(half, half, -half, -half));
    }
    // A picture replaces everything after the outline: text, bar, symbol and edge lines are left
    // out.
    if (!picture.isNull()) {
        PaintCellImage(painter, rect, picture, background);
        painter.restore();
        return;
    }
    if (!style.DrawnText.isEmpty()) {
        const QFont drawn = CellFont(font, style);
        const QFontMetrics metrics(drawn);
        const QString text = fittedText(metrics, style.DrawnText, rect, style.Align);
        painter.setFont(drawn);
        painter.setPen(toQColor(style.Font));
        // Cuts off glyph parts that reach beyond the cell, as in a row lower than the font.
        painter.setClipRect(rect);
        painter.drawText(textOrigin(rect, metrics, text, style.Align), text);
    }
    // The bar goes on last, over the bottom pixels of the cell.
    if (style.BarHeight > 0) {
        // A bar taller than the cell is cut to the cell's height: 30 in a cell of 20 fills it.
        const int height = std::min<int>(style.BarHeight, rect.height());
        painter.fillRect(QRect(rect.left(), rect.bottom() + 1 - height, rect.width(), height),
            toQColor(style.Bar));
    }
    if (style.Symbol != CellSymbol::None || style.PitCircle) {
        painter.setClipRect(rect);
        paintSymbol(painter, rect, font, style);
    }
    // The edge lines come after the bar and symbol, so neither can cover them.
    if (style.TopLine)
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 2), Qt::black);
    if (style.RightEdge)
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), QColor(192, 192, 192));
    painter.restore();
}

} // namespace vantrel
