#pragma once

#include <QImage>
#include <QWidget>

namespace vantrel {

// Shows the last frame a track map drew, at its top-left corner and unscaled, and reports the
// mouse, the keys and its size to the map that draws into it. The map owns the frames; this
// view keeps only a shared copy of the last one. Main thread.
class MapImageView : public QWidget
{
    Q_OBJECT

public:
    explicit MapImageView(QWidget *parent = nullptr);

    // The frame shown from now on; implicitly shared, so handing one over costs no copy.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

signals:
    void mousePressed(
        const QPoint &position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void mouseMoved(const QPoint &position, Qt::MouseButtons buttons);
    void mouseReleased(const QPoint &position, Qt::MouseButton button);
    void mouseDoubleClicked(const QPoint &position, Qt::MouseButton button);
    void mouseEntered();
    void mouseLeft();
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The view took a new size: the map fits its drawing to it.
    void resized(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QImage m_image;
};

} // namespace vantrel
