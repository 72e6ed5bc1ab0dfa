#pragma once

#include "platform/tcolor.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace vantrel {

// A round dial of the telemetry windows. Smooth: a 270-degree scale with ticks, a needle and an
// inner circle in its own colour showing the value; Circle: an arc filled to the value in the
// background colour, the value written in the pen colour; Needle: a half dial from left to
// right with a needle and an end mark. Paints only what was set on it; main thread.
class TelemetryDial : public QWidget
{
    Q_OBJECT

public:
    enum class Style { Smooth, Circle, Needle };

    TelemetryDial(Style style, const QString &caption, QWidget *parent = nullptr);

    void setRange(double minimum, double maximum);
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // A value outside the range is drawn at its end; the text shows it as it is.
    void setValue(double value);
    double value() const { return m_value; }
    void setDigits(int digits) { m_digits = digits; } // value text zero-padded to this width
    void setValueShown(bool shown) { m_valueShown = shown; }
    void setDivisions(int divisions) { m_divisions = divisions; }
    void setInnerColor(const QColor &color);
    QColor innerColor() const { return m_inner; }
    // Circle: the filled arc and the value's text; Needle: the end needle's colour and the face.
    void setColors(const QColor &background, const QColor &pen);
    QColor background() const { return m_background; }
    QColor pen() const { return m_pen; }
    void setArcWidth(int width) { m_arcWidth = width; }
    void setSideTexts(const QString &left, const QString &right);
    void setAnimated(bool animated) { m_animated = animated; }
    bool animated() const { return m_animated; }

signals:
    void valueChanged(double value);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    double fraction() const;
    QString valueText() const;
    void paintSmooth(class QPainter &p, const QRectF &face);
    void paintCircle(class QPainter &p, const QRectF &face);
    void paintNeedle(class QPainter &p, const QRectF &face);

    Style m_style;
    QString m_caption;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_value = 0;
    int m_digits = 0;
    int m_divisions = 5;
    int m_arcWidth = 15;
    bool m_valueShown = true;
    bool m_animated = false;
    QColor m_inner = Qt::red;
    QColor m_background = Qt::white;
    QColor m_pen = Qt::black;
    QString m_left;
    QString m_right;
};

// A vertical bar from 0 to 100. With level colours the bar takes the colour of the level its
// value reached (steps at the given percentages); else one colour on its background.
class TelemetryBar : public QWidget
{
    Q_OBJECT

public:
    explicit TelemetryBar(QWidget *parent = nullptr);

    void setPosition(int position);
    int position() const { return m_position; }
    void setColors(const QColor &fill, const QColor &background);
    // levels[0] below the first step, levels[i] from step i - 1 on.
    void setLevels(std::vector<QColor> levels, std::vector<int> steps);
    QColor barColor() const;
    void setAnimated(bool animated) { m_animated = animated; }
    bool animated() const { return m_animated; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position = 0;
    QColor m_fill = QColor(0, 255, 0);
    QColor m_background = Qt::black;
    std::vector<QColor> m_levels;
    std::vector<int> m_steps;
    bool m_animated = false;
};

// A text in lit segments on a dark panel, as a dashboard's gear display.
class TelemetryLed : public QWidget
{
    Q_OBJECT

public:
    explicit TelemetryLed(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColors(const QColor &fill, const QColor &lit);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_fill = Qt::black;
    QColor m_lit = QColor(255, 160, 0);
};

} // namespace vantrel
