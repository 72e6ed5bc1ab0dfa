#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QImage;
class QLabel;
class QMenu;
class QMenuBar;
class QPainter;

namespace vantrel {

// Paints the desktop picture: black, each monitor silver with its number and a white frame,
// and the window manager's own rectangle half-transparent green with its name.
void DrawDesktopPicture(QPainter &painter, QSize picture, const std::vector<QRect> &monitors,
    const QRect &desktop, double scale, const QRect &managerRect, const QString &managerName);

// "frmWindowManager": a scaled picture of every monitor with a thumbnail of each visible
// floating window; dragging a thumbnail moves its window, a double click toggles it between
// its monitor's full size and normal, and the Windows menu arranges all windows at once.
// Created at start-up, owned by the main window; main thread.
class TfrmWindowManager : public QWidget
{
    Q_OBJECT

public:
    // forms lists the windows the manager handles, in the order they were made.
    using Forms = std::function<QList<QWidget *>()>;
    TfrmWindowManager(QWidget *owner, Forms forms);

    // The picture again (nothing while hidden).
    void RefreshDisplay();
    double scale() const { return m_scale; }
    QRect desktop() const { return m_desktop; }
    QLabel *imgDesktop() const { return m_picture; }
    // The thumbnails made so far; unused ones are hidden at 1 x 1 pixel.
    const QList<QLabel *> &thumbnails() const { return m_thumbnails; }
    // The window a thumbnail stands for, or null when it has gone.
    QWidget *windowOf(const QLabel *thumbnail) const;
    // A thumbnail was dragged by offset: it and its window move.
    void moveThumbnail(QLabel *thumbnail, QPoint offset);
    void toggleFullScreen(QWidget *form);

    void cascadeWindows();
    void stackWindows();
    void centerWindows();
    void restoreMinimized();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> arranged() const; // visible windows other than this one
    void selectWindow(QAction *item);
    void refreshRateClicked();

    Forms m_forms;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_windowsMenu = nullptr;
    QAction *m_refreshItem = nullptr;
    QLabel *m_picture = nullptr;
    QTimer m_timer;
    double m_scale = 0.0;
    QRect m_desktop;
    QList<QLabel *> m_thumbnails;
    QList<QPointer<QWidget>> m_thumbnailWindows;
    QPoint m_startPosition;
    bool m_pictureFitted = false;
    qulonglong m_frontSerial = 0;
};

} // namespace vantrel
