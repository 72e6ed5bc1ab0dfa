#include "shell/windowplacementguard.h"

#include "common/windowplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QSize>
#include <QStyle>
#include <QWidget>

#include <vector>

namespace vantrel {

namespace {

// Set on a window once it has been shown, so a later show is not its first.
constexpr char ShownBefore[] = "vantrelShownBefore";

bool isGuardedWindow(const QWidget *window, const QWidget *mainWindow)
{
    if (!window || window == mainWindow || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return false;
    // A maximised or full-screen window is placed by its state.
    return !(
        window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

QMargins frameMargins(const QWidget *window, const QWidget *mainWindow)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
    // Before its first show the window manager has not framed the window yet: the main
    // window's frame is the best guess of the title bar and borders it will get.
    if (mainWindow && mainWindow->isVisible()) {
        const QRect mainFrame = mainWindow->frameGeometry();
        const QRect mainClient = mainWindow->geometry();
        return {mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
            mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom()};
    }
    return {};
}

std::vector<QRect> workAreas()
{
    std::vector<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    return screens;
}

} // namespace

void PlaceMainWindow(QWidget *mainWindow, bool firstShow)
{
    if (!mainWindow || !mainWindow->isWindow()
        || (mainWindow->windowState()
            & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    QMargins margins;
    if (!(mainWindow->windowFlags() & Qt::FramelessWindowHint)) {
        const QRect frame = mainWindow->frameGeometry();
        const QRect client = mainWindow->geometry();
        // Not framed yet: the title bar the style would draw stands in for the window manager's.
        margins = frame != client
            ? QMargins(client.left() - frame.left(), client.top() - frame.top(),
                frame.right() - client.right(), frame.bottom() - client.bottom())
            : QMargins(0, mainWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    }
    const QRect frame = mainWindow->geometry().marginsAdded(margins);
    const QRect placed
        = ReachableFrame(frame, firstShow, workAreas(), primary->availableGeometry());
    if (placed == frame)
        return;
    const QRect client = placed.marginsRemoved(margins);
    if (mainWindow->testAttribute(Qt::WA_WState_Created)) {
        mainWindow->setGeometry(client);
        return;
    }
    // A window not made yet takes move() as the place of its frame's corner: the window manager
    // puts the title bar there, whatever height it gives it.
    mainWindow->resize(client.size());
    mainWindow->move(placed.topLeft());
}

void ResizeOnScreen(QWidget *window, const QSize &size)
{
    if (!window || !window->isWindow())
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(size);
        return;
    }
    // As when shown: the title bar and client area stay on the screen, the thin borders may not.
    const QMargins margins(0, frameMargins(window, nullptr).top(), 0, 0);
    const QRect frame = QRect(window->geometry().topLeft(), size).marginsAdded(margins);
    const QRect placed = ReachableFrame(frame, false, workAreas(), screen->availableGeometry());
    window->setGeometry(placed.marginsRemoved(margins));
}

WindowPlacementGuard::WindowPlacementGuard(QWidget *mainWindow)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
{ }

void WindowPlacementGuard::place(QWidget *window, bool firstShow) const
{
    const std::vector<QRect> screens = workAreas();
    const QScreen *homeScreen = m_mainWindow ? m_mainWindow->screen() : nullptr;
    if (!homeScreen)
        homeScreen = QGuiApplication::primaryScreen();
    const QRect home = homeScreen ? homeScreen->availableGeometry() : QRect();

    // What must be on a screen is the title bar and the client area; the thin side and bottom
    // borders may hang over an edge, as they do for a window the window manager snapped to it.
    const QMargins margins(0, frameMargins(window, m_mainWindow).top(), 0, 0);
    const QRect frame = window->geometry().marginsAdded(margins);
    const QRect placed = ReachableFrame(frame, firstShow, screens, home);
    if (placed != frame)
        window->setGeometry(placed.marginsRemoved(margins));
}

bool WindowPlacementGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (isGuardedWindow(window, m_mainWindow)) {
            const bool firstShow = !window->property(ShownBefore).toBool();
            window->setProperty(ShownBefore, true);
            place(window, firstShow);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel

#include "moc_windowplacementguard.cpp"
