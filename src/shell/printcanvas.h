#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

class QPrinter;

namespace vantrel {

// The page surface the grid printers draw on: a paged device (a QPrinter, or
// a QPdfWriter) with the painter the caller opened on it, in device pixels
// from the printable area's top-left corner. It can keep a record of what it
// drew, page by page, for checking a printout without reading the paper.
// Borrowed by one print call on the main thread; the caller owns both.
class PrintCanvas
{
public:
    // One drawn title or cell box, as recorded.
    struct Item
    {
        int page = 0; // 0 for the first page
        bool title = false; // a title line rather than a cell box
        QRect box;
        QString text;
        QColor fill;
        QColor textColor;
        int pointSize = 0;
    };

    // A cell: the box outlined with the pen and filled, the text laid out in
    // textRect (which may be narrower than the box) and centred vertically.
    struct Cell
    {
        QRect box;
        QColor fill = Qt::white;
        QColor pen = Qt::black;
        int penWidth = 1;
        QRect textRect;
        Qt::Alignment alignment = Qt::AlignLeft;
        QString text;
        QColor textColor = Qt::black;
    };

    PrintCanvas(QPagedPaintDevice &device, QPainter &painter);

    int dpiX() const;
    int dpiY() const;
    // The printable area in pixels.
    int pageWidth() const;
    int pageHeight() const;

    void setFont(const QFont &font);
    QFont font() const { return m_font; }
    // Metrics of the current font on the device.
    QFontMetrics metrics() const;

    void newPage();
    int page() const { return m_page; }

    // Draws text with its top-left corner at (x, y) on a white ground and
    // returns the height of a text line.
    int drawTitle(int x, int y, const QString &text);
    void drawCell(const Cell &cell);

    // The painter open on the device, for pages drawn by other means (a chart's picture).
    QPainter &painter() { return m_painter; }

    void setRecording(bool on) { m_recording = on; }
    const std::vector<Item> &items() const { return m_items; }

private:
    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QFont m_font;
    int m_page = 0;
    bool m_recording = false;
    std::vector<Item> m_items;
};

// Prints one job at high resolution: askPrinter sets the printer up (false cancels), then draw
// fills the pages through a canvas, given the top offset of the printable area. False when
// cancelled or the printer cannot be drawn on.
bool PrintOnPrinter(const std::function<bool(QPrinter &printer)> &askPrinter,
    const std::function<void(PrintCanvas &canvas, int32_t offsetY)> &draw);

} // namespace vantrel
