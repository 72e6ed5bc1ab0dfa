#include "common/windowplacement.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vantrel;

namespace {

// Two screens side by side: the main window's 1920 x 1080 (work area without a 40-pixel panel
// at the bottom) and a 1280 x 1024 one to its right.
const QRect Home(0, 0, 1920, 1040);
const QRect Second(1920, 0, 1280, 1024);

struct PlaceCase
{
    const char *name;
    QRect frame;
    bool firstShow;
    QRect expected;
};

void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReachableFrameRule : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(ReachableFrameRule, WholeFrameOnOneScreen)
{
    const PlaceCase &c = GetParam();
    EXPECT_EQ(ReachableFrame(c.frame, c.firstShow, {Home, Second}, Home), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ReachableFrameRule,
    testing::Values(
        // A saved place wholly on a screen is kept, on the main window's screen or another.
        PlaceCase {"kept on home", {100, 80, 400, 300}, true, {100, 80, 400, 300}},
        PlaceCase {"kept on second", {2000, 500, 600, 400}, true, {2000, 500, 600, 400}},
        PlaceCase {"kept at the very edges", {0, 0, 1920, 1040}, false, {0, 0, 1920, 1040}},
        // Opened at the top-left corner of the client area: its title bar (24 pixels) is above
        // the screen; shown for the first time it opens in the middle of the home screen.
        PlaceCase {"title bar above, first show", {0, -24, 431, 241}, true, {744, 399, 431, 241}},
        // Shown before: it moves the least way, onto the screen it was on.
        PlaceCase {"title bar above, later", {300, -24, 431, 241}, false, {300, 0, 431, 241}},
        PlaceCase {"below the panel", {700, 900, 500, 400}, false, {700, 640, 500, 400}},
        PlaceCase {"over the right edge of the second", {3000, 100, 500, 300}, false,
            {2700, 100, 500, 300}},
        // Straddling both screens: onto the one it overlaps most.
        PlaceCase {
            "straddling, mostly second", {1800, 100, 400, 300}, false, {1920, 100, 400, 300}},
        PlaceCase {"straddling, mostly home", {1700, 100, 400, 300}, false, {1520, 100, 400, 300}},
        // Off every screen (a monitor that is gone, the panel strip): centred on home.
        PlaceCase {"off every screen", {5000, 3000, 400, 300}, false, {760, 370, 400, 300}},
        PlaceCase {"only in the panel strip", {100, 1045, 400, 30}, false, {760, 505, 400, 30}},
        PlaceCase {"under the second screen", {2000, 1030, 300, 200}, false, {810, 420, 300, 200}},
        // Larger than the screen: it shrinks to the work area.
        PlaceCase {"too large, first show", {-10, -30, 2500, 1200}, true, {0, 0, 1920, 1040}},
        PlaceCase {"too tall, later", {1950, -10, 600, 1500}, false, {1950, 0, 600, 1024}}),
    [](const testing::TestParamInfo<PlaceCase> &info) { return std::to_string(info.index); });

// The main window at the program's start: its frame is the default 1024 x 768 client area with a
// 24-pixel title bar above, at the screen's corner, or its saved place. home is the primary
// screen's work area.
struct MainCase
{
    const char *name;
    QRect frame;
    bool savedPlace;
    std::vector<QRect> screens;
    QRect expected;
};

void PrintTo(const MainCase &c, std::ostream *os)
{
    *os << c.name;
}

class MainWindowFrameRule : public testing::TestWithParam<MainCase>
{
};

TEST_P(MainWindowFrameRule, WholeFrameOnThePrimaryScreen)
{
    const MainCase &c = GetParam();
    EXPECT_EQ(ReachableFrame(c.frame, !c.savedPlace, c.screens, c.screens.front()), c.expected);
}

const QRect Small(0, 0, 800, 600);

INSTANTIATE_TEST_SUITE_P(Frames, MainWindowFrameRule,
    testing::Values(
        // No saved place: the title bar is above the screen; the window moves to the middle.
        MainCase {"first start", {0, -24, 1024, 792}, false, {Home, Second}, {448, 124, 1024, 792}},
        // A screen smaller than the window: it moves to the corner and shrinks to the work area.
        MainCase {"first start, small screen", {0, -24, 1024, 792}, false, {Small}, Small},
        MainCase {"first start, wider only", {0, -24, 1024, 792}, false, {{0, 0, 900, 1040}},
            {0, 124, 900, 792}},
        // A saved place on a screen is kept, on the primary screen or another.
        MainCase {"saved on home", {40, 36, 700, 544}, true, {Home, Second}, {40, 36, 700, 544}},
        MainCase {"saved on second", {2000, 36, 700, 544}, true, {Home, Second},
            {2000, 36, 700, 544}},
        // Saved with the title bar above the screen: it moves down the least way.
        MainCase {"saved, title bar above", {300, -10, 700, 544}, true, {Home, Second},
            {300, 0, 700, 544}},
        // Saved on a screen that is gone: the middle of the primary screen.
        MainCase {"saved off every screen", {4000, 200, 700, 544}, true, {Home, Second},
            {610, 248, 700, 544}}),
    [](const testing::TestParamInfo<MainCase> &info) { return std::to_string(info.index); });

TEST(ReachableFrame, NoScreensOrNoFrameLeavesItAlone)
{
    EXPECT_EQ(ReachableFrame({-50, -50, 100, 100}, true, {}, QRect()), QRect(-50, -50, 100, 100));
    EXPECT_EQ(ReachableFrame(QRect(), true, {Home}, Home), QRect());
}

} // namespace
