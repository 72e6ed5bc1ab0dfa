/*
 * Draws the pit window chart with a QPainter: shaded row bands and a lap header with vertical lap
 * lines first, then the bars and markers of the picture's items. PaintPitWindows derives two
 * lap-to-pixel axes from the same picture and width, one for the background and one for the items,
 * and draws nothing unless both exist. The background must come first because it fills the whole
 * area. The caller supplies the row rectangles, and an item's Row is an index into them. The
 * painter's state is saved before drawing and restored after it.
 */
#include "windows/pitwindowspicture.h"

#include "common/colorutils.h"
#include "platform/tcolor_gui.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor WetTireColor = 0xFFFF00; // aqua

// Lives for one paint call: it keeps references to the painter, picture, style and row rectangles,
// so they must outlive it. background() has to run before items().
class PicturePainter
{
public:
    PicturePainter(QPainter &painter, QSize size, const PitWindowsPicture &picture,
        const PitPictureStyle &style, const std::vector<QRect> &rows)
        : m_p(painter)
        , m_size(size)
        , m_picture(picture)
        , m_style(style)
        , m_rows(rows)
        , m_metrics(style.Font)
    { }

    void background(const PitWindowAxis &axis);
    void items(const PitWindowAxis &axis);

private:
    int textWidth(const QString &text) const { return m_metrics.horizontalAdvance(text); }
    void text(int x, int y, const QString &text, TColor colour);
    void box(int x1, int y1, int x2, int y2, TColor brush, TColor pen);
    void windowBar(const PitWindowAxis &axis, const PitWindowItem &it, int y);
    void stintBar(const PitWindowAxis &axis, const PitWindowItem &it, int y, int h);
    void positionMarker(const PitWindowAxis &axis, const PitWindowItem &it, int y);
    bool caution(int32_t lap) const
    {
        // CautionLaps is indexed by lap number. The sign is tested before the cast to size_t, and
        // a lap outside the list counts as no caution.
        return lap >= 0 && size_t(lap) < m_picture.CautionLaps.size()
            && m_picture.CautionLaps[size_t(lap)];
    }

    QPainter &m_p;
    QSize m_size;
    const PitWindowsPicture &m_picture;
    const PitPictureStyle &m_style;
    const std::vector<QRect> &m_rows;
    // Measured from the style's font, while text is drawn in the painter's font. PaintPitWindows
    // sets the same font on the painter, which keeps the widths and centring right.
    QFontMetrics m_metrics;
    TColor m_ink = Colors::Black; // pen and text on the form colour
};

void PicturePainter::text(int x, int y, const QString &text, TColor colour)
{
    m_p.setPen(toQColor(colour));
    // The two extra pixels and TextDontClip keep glyph edges from being cut off at the measured
    // width.
    m_p.drawText(QRect(x, y, textWidth(text) + 2, m_metrics.height()),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void PicturePainter::box(int x1, int y1, int x2, int y2, TColor brush, TColor pen)
{
    // Ends given in reverse order are swapped, so the width does not become negative.
    if (x2 < x1)
        std::swap(x1, x2);
    m_p.setBrush(toQColor(brush));
    m_p.setPen(toQColor(pen));
    // x2 and y2 are exclusive. drawRect's outline reaches one pixel past the rectangle's width and
    // height, hence the minus one: x1 = 10 and x2 = 20 give a width of 9 and cover pixels 10 to
    // 19.
    m_p.drawRect(QRect(x1, y1, std::max(0, x2 - x1 - 1), std::max(0, y2 - y1 - 1)));
}

void PicturePainter::background(const PitWindowAxis &axis)
{
    const TColor form = m_style.FormColor;
    m_p.fillRect(QRect(QPoint(0, 0), m_size), toQColor(form));
    const int width = m_size.width();
    // At least one row per band, which also prevents a division by zero below.
    const int bands = std::max(1, m_style.RowsToShade);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const QRect &row = m_rows[r];
        if (row.isEmpty())
            continue;
        // With RowsToShade at 3, rows 0 to 2 keep the form colour, rows 3 to 5 are shaded and rows
        // 6 to 8 are plain again. Empty rows are not painted but still count.
        const TColor band = (int(r) / bands) % 2 == 1 ? m_style.ShadedColor : form;
        m_p.fillRect(QRect(0, row.top(), width, row.height()), toQColor(band));
    }
    const int h = m_metrics.boundingRect(u"0"_s).height();
    m_p.fillRect(QRect(0, 0, width, h), toQColor(Colors::Silver));
    // Caution laps are marked in the header only for a race whose axis starts at lap 0.
    if (m_picture.Axis.Race && axis.First == 0) {
        for (int32_t lap = 1; size_t(lap) < m_picture.CautionLaps.size(); ++lap) {
            if (caution(lap)) {
                // A caution lap reaches to the start of the next lap and is at least one pixel
                // wide, so it still shows when laps lie closer together than a pixel.
                const int x1 = axis.x(lap);
                m_p.fillRect(
                    QRect(x1, 0, std::max(1, axis.x(lap + 1) - x1), h), toQColor(Colors::Yellow));
            }
        }
    }
    m_p.setPen(toQColor(Colors::Black));
    m_p.drawLine(0, h + 1, width, h + 1);
    const int32_t step = std::max(1, axis.LabelStep);
    // Labels start at First and do not pass Last: 0 to 50 in steps of 20 gives 0, 20 and 40.
    for (int32_t i = 0; i <= (axis.Last - axis.First) / step; ++i) {
        const int32_t lap = axis.First + i * step;
        const int x = axis.x(lap) + 5;
        m_p.fillRect(QRect(x, h, 1, m_size.height() - h), toQColor(Colors::Silver));
        const QString label = QString::number(lap);
        const int w = textWidth(label);
        // The label's background is painted over the header strip, so it repeats the caution
        // colour; otherwise it would leave a silver gap in a yellow stretch.
        const bool yellow = m_picture.Axis.Race && axis.First == 0 && caution(lap);
        m_p.fillRect(QRect(x - w / 2, 0, w, h), toQColor(yellow ? Colors::Yellow : Colors::Silver));
        text(x - w / 2, 0, label, Colors::Black);
    }
}

void PicturePainter::windowBar(const PitWindowAxis &axis, const PitWindowItem &it, int y)
{
    const int rowH = m_style.RowHeight;
    const QString start = QString::number(it.StartLap);
    const QString end = QString::number(it.EndLap);
    const int x1 = axis.x(it.StartLap) + 5;
    // A window without a later end lap is widened to hold its one number. If its lap lies at x =
    // 100 and the number is 14 pixels wide, the box runs from 105 to 128.
    const int x2 = it.StartLap < it.EndLap ? axis.x(it.EndLap) + 5
                                           : axis.x(it.EndLap) + 10 + textWidth(start) + 4;
    box(x1, y + 1, x2, y + rowH - 1, it.Brush, ContrastingTextColor(it.Brush, m_ink));
    if (it.StartLap >= it.EndLap) {
        text(x1 + 2, y + 1, start, ContrastingTextColor(it.Brush, m_ink));
        return;
    }
    const WindowBarLabels labels = PlaceWindowBarLabels(
        x1, x2, textWidth(start), textWidth(end), textWidth(start + end + u"  "_s));
    // Labels inside the bar need contrast with the bar's colour; those outside stand on the
    // background and use m_ink.
    if (labels.Inside) {
        const TColor ink = ContrastingTextColor(it.Brush, m_ink);
        text(labels.StartX, y + 1, start, ink);
        text(labels.EndX, y + 1, end, ink);
    } else {
        text(labels.StartX, y, start, m_ink);
        text(labels.EndX, y, end, m_ink);
    }
}

void PicturePainter::stintBar(const PitWindowAxis &axis, const PitWindowItem &it, int y, int h)
{
    // A stint that began before the first lap of the axis is left out whole, even if it reaches
    // into view.
    if (it.StartLap < axis.First)
        return;
    const int rowH = m_style.RowHeight;
    // A start after lap 0 is shifted by one row height, leaving room for a stop marker at that
    // lap. The end is shifted equally, so a stint that starts where another ends meets it exactly.
    const int x1 = axis.x(it.StartLap) + (it.StartLap <= 0 ? 0 : rowH);
    const int x2 = axis.x(it.StartLap + it.StintLength) + rowH;
    TColor brush = m_style.FormColor;
    if (m_style.DrawTireType) {
        TColor fill = Colors::Black;
        bool draw = true;
        if (it.TireType == u"P"_s)
            fill = Colors::Black;
        else if (it.TireType == u"A"_s)
            fill = m_style.AlternateTireColor;
        else if (it.TireType == u"W"_s)
            fill = WetTireColor;
        else
            draw = false;
        // A tire type other than the three above gets no fill.
        if (draw)
            m_p.fillRect(
                QRect(x1, y + 1, std::max(0, x2 - x1), std::max(0, h - 2)), toQColor(fill));
    }
    bool solid = true;
    if (m_style.DrawDriver && it.DriverIndex >= 0) {
        static constexpr Qt::BrushStyle Hatches[]
            = {Qt::SolidPattern, Qt::FDiagPattern, Qt::DiagCrossPattern, Qt::BDiagPattern,
                Qt::CrossPattern, Qt::VerPattern, Qt::HorPattern};
        // The table has seven patterns; a driver index of 7 or more falls back to solid.
        const Qt::BrushStyle hatch
            = it.DriverIndex < 7 ? Hatches[it.DriverIndex] : Qt::SolidPattern;
        solid = hatch == Qt::SolidPattern;
        const int shade = it.DriverIndex % 3;
        // Shades repeat every three drivers, independently of the pattern: index 4 gets the cross
        // pattern and, as 4 % 3 = 1, the darker shade.
        brush = shade == 0 ? LightenColor(brush, 25) : shade == 1 ? DarkenColor(brush, 25) : brush;
        m_p.setBrush(QBrush(toQColor(brush), hatch));
        m_p.setPen(toQColor(ContrastingTextColor(brush, m_ink)));
        m_p.drawRect(QRect(x1, y, std::max(0, x2 - x1 - 1), std::max(0, h - 1)));
    }
    // A stint without length gets neither length text nor stop marker.
    if (it.StintLength <= 0)
        return;
    if (m_style.IncludeStintlength) {
        const QString length = u" <-"_s + QString::number(it.StintLength) + u"-> "_s;
        const int w = textWidth(length);
        // The length is written only where it is narrower than the bar. Its contrast is taken from
        // the brush if that is solid, otherwise from the form colour.
        if (w < x2 - x1) {
            const TColor ink
                = ContrastingTextColor(solid ? brush : m_style.FormColor, Colors::White);
            text(x2 - w - rowH, y + 1, length, ink);
        }
    }
    if (it.StopMarker) {
        // The stop marker is centred at the lap where the stint ends and drawn after the bar, so
        // it lies on top.
        const int xs = axis.x(it.StartLap + it.StintLength) + 5;
        m_p.setBrush(toQColor(Colors::Gray));
        m_p.setPen(toQColor(Colors::Gray));
        m_p.drawEllipse(QRect(xs - rowH / 2, y, rowH - 1, rowH - 1));
        text(xs - textWidth(it.StopText) / 2, y + 1, it.StopText, StopMarkerTextColor(it.Refuel));
    }
}

void PicturePainter::positionMarker(const PitWindowAxis &axis, const PitWindowItem &it, int y)
{
    const int rowH = m_style.RowHeight;
    const int xc = axis.x(it.CurrentLap) + 5;
    m_p.setBrush(toQColor(it.MarkerColor));
    m_p.setPen(toQColor(m_ink));
    m_p.drawEllipse(QRect(xc - rowH / 2, y, rowH - 1, rowH - 1));
    if (!it.MarkerText.isEmpty()) {
        const int textH = m_metrics.boundingRect(u"0"_s).height();
        text(xc - textWidth(it.MarkerText) / 2, y + (rowH - textH) / 2 - 1, it.MarkerText,
            PositionMarkerTextColor(it.MarkerColor));
    }
    // A FinishLap of zero or less draws no finish line.
    if (it.FinishLap > 0) {
        const int xe = axis.x(it.FinishLap);
        m_p.setPen(QPen(toQColor(Colors::Red), 2));
        m_p.drawLine(xe, y, xe, y + 15);
    }
}

void PicturePainter::items(const PitWindowAxis &axis)
{
    // Chosen before any item is drawn, as all of them use it: black on a form colour of lightness
    // 51 or more, white on a darker one.
    m_ink = ColorLightness(m_style.FormColor) >= 51 ? Colors::Black : Colors::White;
    // Items are painted in list order, so a later one covers an earlier one where they overlap.
    for (const PitWindowItem &it : m_picture.Items) {
        if (it.Row < 0 || size_t(it.Row) >= m_rows.size())
            continue;
        const QRect &row = m_rows[size_t(it.Row)];
        // Rows with an empty rectangle, or whose top lies above pixel 1, show no items.
        if (row.isEmpty() || row.top() < 1)
            continue;
        switch (it.Kind) {
        case PitItemKind::WindowBar:
            if (it.StartLap >= 0 && it.EndLap > 0)
                windowBar(axis, it, row.top());
            break;
        case PitItemKind::StintBar:
            if (it.StartLap >= 0)
                stintBar(axis, it, row.top(), row.height());
            break;
        case PitItemKind::PositionMarker:
            if (it.CurrentLap >= 0)
                positionMarker(axis, it, row.top());
            break;
        }
    }
}

} // namespace

void PaintPitWindows(QPainter &painter, QSize size, const PitWindowsPicture &picture,
    const PitPictureStyle &style, const std::vector<QRect> &rows)
{
    const QFontMetrics metrics(style.Font);
    const std::optional<PitWindowAxis> back
        = BackgroundAxis(picture.Axis, size.width(), metrics.horizontalAdvance(u"000"_s));
    const std::optional<PitWindowAxis> bars = BarAxis(picture.Axis, size.width());
    if (!back || !bars)
        return;
    painter.save();
    painter.setFont(style.Font);
    PicturePainter p(painter, size, picture, style, rows);
    p.background(*back);
    p.items(*bars);
    painter.restore();
}

} // namespace vantrel
