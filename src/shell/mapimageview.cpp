#include "shell/mapimageview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vantrel {

MapImageView::MapImageView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // The frame covers the whole view: nothing behind it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MapImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void MapImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    if (m_image.isNull()) {
        painter.fillRect(rect(), background);
        return;
    }
    painter.drawImage(QPoint(0, 0), m_image);
    // A frame drawn for a smaller size leaves the rest of the view to the background.
    if (m_image.width() < width())
        painter.fillRect(m_image.width(), 0, width() - m_image.width(), height(), background);
    if (m_image.height() < height())
        painter.fillRect(
            0, m_image.height(), m_image.width(), height() - m_image.height(), background);
}

void MapImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized(size());
}

void MapImageView::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event->position().toPoint(), event->button(), event->modifiers());
}

void MapImageView::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event->position().toPoint(), event->buttons());
}

void MapImageView::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleased(event->position().toPoint(), event->button());
}

void MapImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is still a press for whoever follows the mouse.
    mousePressEvent(event);
    emit mouseDoubleClicked(event->position().toPoint(), event->button());
}

void MapImageView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void MapImageView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit mouseLeft();
}

void MapImageView::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event->key(), event->modifiers());
    QWidget::keyPressEvent(event);
}

} // namespace vantrel

#include "moc_mapimageview.cpp"
