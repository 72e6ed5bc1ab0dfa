/*
 * Draws titles and bordered cells on a paged device through a painter that is already open, and
 * records them when asked. The font is held here as well as on the painter, so text is measured
 * with the font it is drawn in. PrintOnPrinter opens printer and painter, lends them to a canvas
 * for one draw call and ends the job.
 */
#include "shell/printcanvas.h"

#include "shell/printmargins.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace vantrel {

PrintCanvas::PrintCanvas(QPagedPaintDevice &device, QPainter &painter)
    : m_device(device)
    , m_painter(painter)
    , m_font(painter.font())
{ }

int PrintCanvas::dpiX() const
{
    return m_device.logicalDpiX();
}

int PrintCanvas::dpiY() const
{
    return m_device.logicalDpiY();
}

int PrintCanvas::pageWidth() const
{
    return m_device.width();
}

int PrintCanvas::pageHeight() const
{
    return m_device.height();
}

// Both copies must change together: a font set through painter() alone would leave metrics() and
// the recorded point size behind.
void PrintCanvas::setFont(const QFont &font)
{
    m_font = font;
    m_painter.setFont(font);
}

QFontMetrics PrintCanvas::metrics() const
{
    return QFontMetrics(m_font, &m_device);
}

// The page number in the records is right only if pages are started through this call.
void PrintCanvas::newPage()
{
    m_device.newPage();
    ++m_page;
}

int PrintCanvas::drawTitle(int x, int y, const QString &text)
{
    const QFontMetrics fm = metrics();
    const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
    m_painter.save();
    m_painter.fillRect(box, Qt::white);
    m_painter.setPen(Qt::black);
    m_painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    m_painter.restore();
    if (m_recording)
        m_items.push_back(
            {m_page, true, box, text, QColor(Qt::white), QColor(Qt::black), m_font.pointSize()});
    return fm.height();
}

void PrintCanvas::drawCell(const Cell &cell)
{
    m_painter.save();
    m_painter.setPen(QPen(cell.pen, cell.penWidth));
    m_painter.setBrush(cell.fill);
    m_painter.drawRect(QRectF(cell.box));
    // The painter has one pen for outlines and text, so the colour is switched after the box is
    // drawn.
    m_painter.setPen(cell.textColor);
    m_painter.drawText(
        cell.textRect, int(cell.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, cell.text);
    m_painter.restore();
    if (m_recording)
        m_items.push_back(
            {m_page, false, cell.box, cell.text, cell.fill, cell.textColor, m_font.pointSize()});
}

bool PrintOnPrinter(const std::function<bool(QPrinter &printer)> &askPrinter,
    const std::function<void(PrintCanvas &canvas, int32_t offsetY)> &draw)
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer has to be set up before begin(), which starts the print job.
    if (!askPrinter || !askPrinter(printer))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PrintCanvas canvas(printer, painter);
    draw(canvas, PrinterOffsetY(printer));
    painter.end();
    return true;
}

} // namespace vantrel
