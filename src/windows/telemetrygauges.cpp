/*
 * Paints three small gauges with QPainter: a round dial in three styles, a vertical bar and a text
 * panel. Setters store what they are given and ask for a repaint where the picture depends on it,
 * and paintEvent draws everything again from the stored state. In the dial, fraction() turns the
 * value into a share of the range that each style maps to an angle, while valueText() writes the
 * number itself.
 */
#include "windows/telemetrygauges.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The square face of a dial, centred in its widget, less a margin.
QRectF dialFace(const QRect &area, double margin)
{
    // The shorter side decides: an area of 100 by 60 with a margin of 3 gives a face of 54. The
    // lower bound keeps a tiny widget from getting a negative side.
    const double side = std::max(0.0, std::min(area.width(), area.height()) - 2 * margin);
    return QRectF(area.center().x() - side / 2 + 0.5, area.center().y() - side / 2 + 0.5, side,
        side);
}

// The point at angle degrees (0 right, counter-clockwise) on a circle round centre.
QPointF dialPoint(const QPointF &centre, double radius, double degrees)
{
    const double r = degrees * std::numbers::pi / 180.0;
    // The sine is subtracted because y grows downwards in a widget, so 90 degrees lies above the
    // centre.
    return {centre.x() + radius * std::cos(r), centre.y() - radius * std::sin(r)};
}

QFont dialFont(const QWidget &widget, double pixels, bool bold)
{
    QFont font = widget.font();
    // Qt rejects a pixel size of zero or less, which a very small dial would otherwise ask for.
    font.setPixelSize(std::max(6, static_cast<int>(pixels)));
    font.setBold(bold);
    return font;
}

} // namespace

TelemetryDial::TelemetryDial(Style style, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_caption(caption)
{
    // The dial does not cover its corners, so Qt must go on filling the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TelemetryDial::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    update();
}

void TelemetryDial::setValue(double value)
{
    // A NaN would differ from itself in the test below and so repaint and signal on each call;
    // infinities become 0 as well.
    if (!std::isfinite(value))
        value = 0;
    // An unchanged value neither repaints nor signals, which also ends a loop between two objects
    // that set each other's value.
    if (value == m_value)
        return;
    m_value = value;
    update();
    emit valueChanged(value);
}

void TelemetryDial::setInnerColor(const QColor &color)
{
    m_inner = color;
    update();
}

void TelemetryDial::setColors(const QColor &background, const QColor &pen)
{
    m_background = background;
    m_pen = pen;
    update();
}

void TelemetryDial::setSideTexts(const QString &left, const QString &right)
{
    m_left = left;
    m_right = right;
    update();
}

double TelemetryDial::fraction() const
{
    const double span = m_maximum - m_minimum;
    // An empty or reversed range would divide by zero or run backwards; the gauge then stands at
    // its start.
    if (span <= 0)
        return 0;
    // With a range of 0 to 200, a value of 50 gives 0.25 and a value of 250 gives 1.
    return std::clamp((m_value - m_minimum) / span, 0.0, 1.0);
}

QString TelemetryDial::valueText() const
{
    // The clamp keeps the number within what long long can hold, since llround has no defined
    // result beyond it.
    const long long whole = std::llround(std::clamp(m_value, -1.0e12, 1.0e12));
    // The sign is put on after the padding: -7 with three digits becomes "-007". A number longer
    // than the width is not cut, and -0.4 rounds to 0 and gets no sign.
    QString text = QString::number(std::llabs(whole)).rightJustified(m_digits, u'0');
    return whole < 0 ? u"-"_s + text : text;
}

void TelemetryDial::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Accepting the event keeps it from going on to the parent widget.
    event->accept();
    emit doubleClicked();
}

void TelemetryDial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = dialFace(rect(), 3);
    // This limit holds for the Needle style too, although that style then works out its own size
    // from the widget.
    if (face.width() < 8)
        return;
    switch (m_style) {
    case Style::Smooth:
        paintSmooth(p, face);
        break;
    case Style::Circle:
        paintCircle(p, face);
        break;
    case Style::Needle:
        paintNeedle(p, face);
        break;
    }
}

void TelemetryDial::paintSmooth(QPainter &p, const QRectF &face)
{
    const QPointF c = face.center();
    const double r = face.width() / 2;
    QRadialGradient rim(c, r);
    rim.setColorAt(0.0, QColor(60, 60, 66));
    rim.setColorAt(0.92, QColor(24, 24, 28));
    rim.setColorAt(1.0, QColor(120, 120, 130));
    p.setPen(QPen(QColor(150, 150, 160), 1.5));
    p.setBrush(rim);
    p.drawEllipse(face);

    // The scale runs clockwise from 225 degrees to -45 degrees.
    const double start = 225;
    const double sweep = 270;
    // At least one division, because the tick loop divides by it.
    const int divisions = std::max(1, m_divisions);
    p.setFont(dialFont(*this, r * 0.13, false));
    // Five steps to a division: 5 divisions give 26 ticks, 10.8 degrees apart, and each fifth one
    // is long and may carry a label.
    for (int i = 0; i <= divisions * 5; ++i) {
        const double a = start - sweep * i / (divisions * 5);
        const bool major = i % 5 == 0;
        p.setPen(QPen(Qt::white, major ? 2.0 : 1.0));
        p.drawLine(dialPoint(c, r * (major ? 0.78 : 0.84), a), dialPoint(c, r * 0.9, a));
        if (major && m_valueShown) {
            // The label's value lies as far along the range as its tick: for 0 to 100 and 5
            // divisions, tick 10 of 25 reads 40.
            const double v = m_minimum + (m_maximum - m_minimum) * i / (divisions * 5);
            const QPointF at = dialPoint(c, r * 0.64, a);
            const QString label = QString::number(std::llround(v));
            p.drawText(QRectF(at.x() - r * 0.3, at.y() - r * 0.1, r * 0.6, r * 0.2),
                Qt::AlignCenter, label);
        }
    }
    // The inner circle shows the value's colour band.
    const double inner = r * 0.36;
    QRadialGradient glow(c, inner);
    glow.setColorAt(0.0, m_inner.lighter(130));
    glow.setColorAt(1.0, m_inner.darker(160));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, inner, inner);

    // Same mapping as the ticks, so needle and scale agree: a fraction of 0.5 gives 90 degrees,
    // straight up.
    const double a = start - sweep * fraction();
    p.setPen(QPen(QColor(255, 80, 40), std::max(2.0, r * 0.04), Qt::SolidLine, Qt::RoundCap));
    // Adding 180 degrees starts the line on the far side of the centre, which gives the needle a
    // short tail.
    p.drawLine(dialPoint(c, r * 0.1, a + 180), dialPoint(c, r * 0.86, a));
    p.setBrush(QColor(200, 200, 200));
    p.setPen(Qt::NoPen);
    // The hub comes after the needle so that it covers the crossing at the centre.
    p.drawEllipse(c, r * 0.07, r * 0.07);

    p.setPen(Qt::white);
    p.setFont(dialFont(*this, r * 0.15, true));
    p.drawText(QRectF(c.x() - r, c.y() + r * 0.4, 2 * r, r * 0.22), Qt::AlignCenter, m_caption);
    if (m_valueShown) {
        p.setFont(dialFont(*this, r * 0.2, true));
        p.drawText(QRectF(c.x() - r, c.y() + r * 0.6, 2 * r, r * 0.3), Qt::AlignCenter,
            valueText());
    }
}

void TelemetryDial::paintCircle(QPainter &p, const QRectF &face)
{
    // At most a quarter of the face, so the ring leaves room for the text: on a face 40 wide, a
    // set width of 15 becomes 10.
    const double width = std::min<double>(m_arcWidth, face.width() / 4);
    // A pen paints half its width on each side of the path, so the arc is moved inwards by that
    // half to stay within the face.
    const QRectF arc = face.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Base));
    p.drawEllipse(face);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(210, 210, 210), width, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise. This is
    // the full track under the filled part.
    p.drawArc(arc, 225 * 16, -270 * 16);
    p.setPen(QPen(m_background, width, Qt::SolidLine, Qt::FlatCap));
    // At a fraction of 0.5 the span is -2160 sixteenths, or 135 degrees clockwise from the lower
    // left.
    p.drawArc(arc, 225 * 16, static_cast<int>(-270 * 16 * fraction()));
    p.setPen(QPen(m_pen.darker(120), 1));
    p.drawEllipse(face);
    const double r = face.width() / 2;
    // Text in the arc's own colour falls back to black.
    p.setPen(m_pen == m_background ? Qt::black : m_pen);
    p.setFont(dialFont(*this, r * 0.38, true));
    p.drawText(face.adjusted(0, -r * 0.15, 0, -r * 0.15), Qt::AlignCenter, valueText());
    p.setPen(Qt::black);
    p.setFont(dialFont(*this, r * 0.18, false));
    p.drawText(face.adjusted(0, r * 0.55, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_caption);
}

void TelemetryDial::paintNeedle(QPainter &p, const QRectF &area)
{
    // A half dial across the widget's width, its centre at the bottom.
    const QRectF whole = QRectF(rect()).adjusted(4, 4, -4, -4);
    // The radius must fit both half the width and the height: a widget of 200 by 80 leaves 192 by
    // 72, so the radius is 68, not 96.
    const double r = std::min(whole.width() / 2, whole.height() - 4);
    if (r < 8)
        return;
    const QPointF c(whole.center().x(), whole.bottom());
    Q_UNUSED(area);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(245, 245, 245));
    // From 0 to 180 degrees, which is the upper half of the circle.
    p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 0, 180 * 16);
    // Eleven ticks 18 degrees apart, from 180 at the left to 0 at the right; the two ends and the
    // middle are longer.
    for (int i = 0; i <= 10; ++i) {
        const double a = 180.0 - 18.0 * i;
        p.setPen(QPen(Qt::black, i % 5 == 0 ? 2 : 1));
        p.drawLine(dialPoint(c, r * (i % 5 == 0 ? 0.78 : 0.86), a), dialPoint(c, r * 0.95, a));
    }
    p.setPen(Qt::black);
    p.setFont(dialFont(*this, r * 0.16, false));
    p.drawText(QRectF(c.x() - r, c.y() - r * 0.3, r, r * 0.25), Qt::AlignCenter, m_left);
    p.drawText(QRectF(c.x(), c.y() - r * 0.3, r, r * 0.25), Qt::AlignCenter, m_right);
    // The minimum points left at 180 degrees, the maximum right at 0.
    const double a = 180.0 - 180.0 * fraction();
    const QPointF tip = dialPoint(c, r * 0.9, a);
    p.setPen(QPen(QColor(Qt::gray).lighter(130), std::max(2.0, r * 0.08), Qt::SolidLine,
        Qt::RoundCap));
    // The needle is drawn in two pieces that meet at 0.7 of the radius: a grey shaft and an end in
    // the pen colour.
    p.drawLine(c, dialPoint(c, r * 0.7, a));
    p.setPen(QPen(m_pen, std::max(2.0, r * 0.05), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(dialPoint(c, r * 0.7, a), tip);
}

TelemetryBar::TelemetryBar(QWidget *parent)
    : QWidget(parent)
{ }

void TelemetryBar::setPosition(int position)
{
    // Clamped before the comparison, so going from 120 to 150 counts as no change, both being 100.
    position = std::clamp(position, 0, 100);
    if (position == m_position)
        return;
    m_position = position;
    update();
}

void TelemetryBar::setColors(const QColor &fill, const QColor &background)
{
    m_fill = fill;
    m_background = background;
    // While level colours are set, barColor ignores the fill, so they have to go for the new fill
    // to show. The steps may stay, as they are read only when there are levels.
    m_levels.clear();
    update();
}

void TelemetryBar::setLevels(std::vector<QColor> levels, std::vector<int> steps)
{
    m_levels = std::move(levels);
    m_steps = std::move(steps);
    update();
}

QColor TelemetryBar::barColor() const
{
    if (m_levels.empty())
        return m_fill;
    size_t level = 0;
    // The last step reached wins, so the steps should ascend. With steps 50 and 80 and three
    // colours, 60 takes the second and 80 the third. Steps without a colour of their own are
    // ignored.
    for (size_t i = 0; i < m_steps.size() && i + 1 < m_levels.size(); ++i) {
        if (m_position >= m_steps[i])
            level = i + 1;
    }
    return m_levels[level];
}

void TelemetryBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // drawRect with a thin pen reaches one pixel past the rectangle's width and height, so the
    // frame is made one smaller to stay inside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), m_background);
    // Multiplied before dividing, because integer division of the position by 100 would give 0 for
    // anything below 100.
    const int filled = frame.height() * m_position / 100;
    QLinearGradient shade(frame.topLeft(), frame.topRight());
    const QColor colour = barColor();
    shade.setColorAt(0.0, colour.darker(130));
    shade.setColorAt(0.5, colour.lighter(115));
    shade.setColorAt(1.0, colour.darker(130));
    // The rectangle's top rises with the value, so the bar fills from the bottom.
    p.fillRect(QRect(frame.left(), frame.bottom() - filled, frame.width(), filled), shade);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(frame);
}

TelemetryLed::TelemetryLed(QWidget *parent)
    : QWidget(parent)
{ }

void TelemetryLed::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void TelemetryLed::setColors(const QColor &fill, const QColor &lit)
{
    m_fill = fill;
    m_lit = lit;
    update();
}

void TelemetryLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QFont font = this->font();
    font.setFamily(u"Monospace"_s);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    font.setPixelSize(std::max(6, height() * 3 / 4));
    p.setFont(font);
    // The unlit segments faintly behind the lit text.
    p.setPen(m_lit.darker(400));
    // One eight for each character, in the same font and alignment, so that the lit characters
    // fall on the faint ones. This has to be drawn first or it would cover the text.
    p.drawText(rect(), Qt::AlignCenter, QString(m_text.size(), u'8'));
    p.setPen(m_lit);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace vantrel

#include "moc_telemetrygauges.cpp"
