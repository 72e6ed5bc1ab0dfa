#include "offlineprogram.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// The program started offline; its floating windows are shown as the menus show them.
class WindowPlacement : public testing::Test
{
protected:
    void SetUp() override { m_screen = m_program.window->screen()->availableGeometry(); }

    // The part of a window that must be on the screen: its title bar and client area.
    static QRect titleAndClient(const QWidget *window)
    {
        const QRect client = window->geometry();
        const int top = window->frameGeometry().top();
        return {client.left(), top, client.width(), client.bottom() - top + 1};
    }

    // A floating window of the program at rect, not shown yet.
    QWidget *floating(const QRect &rect)
    {
        auto *window = new QWidget(m_program.window.get(), Qt::Window | Qt::WindowStaysOnTopHint);
        window->setGeometry(rect);
        return window;
    }

    test::OfflineProgram m_program;
    QRect m_screen;
};

TEST_F(WindowPlacement, FirstShowOffTheScreenOpensInTheMiddleOfTheMainWindowsScreen)
{
    QWidget *window = floating({m_screen.left() - 500, m_screen.top() - 400, 200, 100});
    window->show();
    EXPECT_TRUE(m_screen.contains(titleAndClient(window)));
    EXPECT_EQ(titleAndClient(window).center(), m_screen.center());
    EXPECT_EQ(window->size(), QSize(200, 100));
}

TEST_F(WindowPlacement, ASavedPlaceOnTheScreenIsKeptAndALaterShowMovesTheLeastWay)
{
    QWidget *window = floating({m_screen.left() + 30, m_screen.top() + 40, 200, 100});
    window->show();
    EXPECT_EQ(window->geometry(), QRect(m_screen.left() + 30, m_screen.top() + 40, 200, 100));

    // Hidden, then moved half below the screen's bottom edge: shown again, it comes up to that
    // edge and no further.
    window->hide();
    window->move(m_screen.left() + 30, m_screen.bottom() - 50);
    const int left = window->x();
    window->show();
    EXPECT_EQ(window->x(), left);
    EXPECT_EQ(window->geometry().bottom(), m_screen.bottom());
    EXPECT_EQ(window->size(), QSize(200, 100));
}

TEST_F(WindowPlacement, AWindowLargerThanTheScreenShrinksToIt)
{
    QWidget *window = floating({0, 0, m_screen.width() + 300, m_screen.height() + 200});
    window->show();
    EXPECT_EQ(titleAndClient(window), m_screen);
}

// The program's first start, with no saved place: the main window's frame, title bar included,
// lies wholly on the primary screen. It keeps the default 1024 x 768 where the screen holds it and
// shrinks only to the screen (the test screen is smaller than the default).
TEST(MainWindowPlacement, FirstStartOpensWhollyOnThePrimaryScreen)
{
    test::OfflineProgram program;
    const QWidget &main = *program.window;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = main.frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                        << "x" << frame.height();
    EXPECT_GE(main.geometry().top(), screen.top());
    const QSize borders = frame.size() - main.size();
    EXPECT_GE(main.width(), std::min(1024, screen.width() - borders.width()) - 1);
    EXPECT_GE(main.height(), std::min(768, screen.height() - borders.height()) - 40);
    EXPECT_LE(main.width(), 1024);
    EXPECT_LE(main.height(), 768);
}

} // namespace
} // namespace vantrel
