#include "shell/windowmanagergeometry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Two 1920 x 1080 monitors side by side in the window manager's 635 x 337 picture.
const QRect Left {0, 0, 1920, 1080};
const QRect Right {1920, 0, 1920, 1080};

TEST(WindowManagerGeometry, TwoMonitorsFitTheirWidthIntoThePicture)
{
    const QRect desktop = DesktopRect({Left, Right});
    EXPECT_EQ(desktop, QRect(0, 0, 3840, 1080));
    const double scale = DesktopScale({635, 337}, desktop);
    EXPECT_NEAR(scale, 0.16536458, 1e-8); // 635 / 3840, smaller than 337 / 1080
    // 1920 x scale = 317.5 rounds to the even 318; the right monitor ends at the picture's edge.
    const QRect second = PictureRect(Right, desktop, scale);
    EXPECT_EQ(second.left(), 318);
    EXPECT_EQ(second.left() + second.width(), 635);
    EXPECT_EQ(PictureRect(Left, desktop, scale), QRect(0, 0, 318, 179));
    EXPECT_EQ(WindowManagerCaption(desktop), u"Window Manager (Beta) Desktop:3840x1080 (0,0)"_s);
}

TEST(WindowManagerGeometry, MonitorLeftOfThePrimaryStillStartsAtThePictureEdge)
{
    const QRect leftOfPrimary {-1920, 0, 1920, 1080};
    const QRect desktop = DesktopRect({Left, leftOfPrimary});
    EXPECT_EQ(desktop.left(), -1920);
    const double scale = DesktopScale({635, 337}, desktop);
    EXPECT_EQ(PictureRect(leftOfPrimary, desktop, scale).left(), 0);
    EXPECT_EQ(PictureRect(Left, desktop, scale).left(), 318);
    EXPECT_EQ(
        WindowManagerCaption(desktop), u"Window Manager (Beta) Desktop:3840x1080 (-1920,0)"_s);
}

TEST(WindowManagerGeometry, DraggedThumbnailPlacesItsWindow)
{
    struct Case
    {
        QRect desktop;
        QPoint thumbnail;
        QPoint window;
    };
    const double scale = 635.0 / 3840.0;
    const Case cases[] = {
        // Left 100 dragged 10 pixels right: 110 / scale = 665.19...
        {{0, 0, 3840, 1080}, {110, 0}, {665, 0}},
        {{-1920, 0, 3840, 1080}, {110, 0}, {665 - 1920, 0}},
        {{0, -200, 3840, 1080}, {0, 20}, {0, 121 - 200}}, // 20 / scale = 120.94...
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowSpotOfThumbnail(c.thumbnail, c.desktop, scale), c.window)
            << c.thumbnail.x();
}

TEST(WindowManagerGeometry, EmptyDesktopHasNoScale)
{
    EXPECT_EQ(DesktopScale({635, 337}, DesktopRect({})), 0.0);
    EXPECT_EQ(WindowSpotOfThumbnail({10, 10}, QRect(5, 6, 0, 0), 0.0), QPoint(5, 6));
}

// The default 635 x 337 picture left a third of a 1280 x 1024 desktop's picture black.
TEST(WindowManagerGeometry, ThePictureTakesTheDesktopsProportions)
{
    const QSize picture(635, 337);
    EXPECT_EQ(FittedPictureSize(picture, {0, 0, 1280, 1024}), QSize(635, 508));
    EXPECT_EQ(FittedPictureSize(picture, {0, 0, 1920, 1080}), QSize(635, 357));
    EXPECT_EQ(FittedPictureSize(picture, {-1920, 0, 3840, 1080}), QSize(635, 179));
    EXPECT_EQ(FittedPictureSize(picture, {0, 0, 1080, 1920}), QSize(190, 337));
    EXPECT_EQ(FittedPictureSize(picture, QRect()), picture);
    // Fitted, the whole picture is desktop: no column or row of it is left black.
    const QRect desktop(0, 0, 1280, 1024);
    const QSize fitted = FittedPictureSize(picture, desktop);
    EXPECT_EQ(PictureRect(desktop, desktop, DesktopScale(fitted, desktop)).size(), fitted);
}

TEST(WindowManagerGeometry, ArrangeCommands)
{
    const QRect desktop {0, 0, 3840, 1080};
    EXPECT_EQ(StackTop(0, 3, desktop), 0);
    EXPECT_EQ(StackTop(1, 3, desktop), 360);
    EXPECT_EQ(StackTop(2, 3, desktop), 720);
    EXPECT_EQ(StackTop(1, 7, QRect(0, 40, 100, 1080)), 40 + 154); // 1080 div 7 = 154
    EXPECT_EQ(StackTop(0, 0, desktop), 0);
    EXPECT_EQ(CascadeSpot(0, QRect(-1920, 10, 3840, 1080)), QPoint(-1920, 10));
    EXPECT_EQ(CascadeSpot(3, QRect(-1920, 10, 3840, 1080)), QPoint(-1770, 160));
    EXPECT_EQ(CenterSpot({635, 337}, desktop), QPoint(1602, 371)); // 3205 div 2, 743 div 2
    // A window larger than the desktop: the negative half truncates towards zero.
    EXPECT_EQ(CenterSpot({4000, 1081}, desktop), QPoint(-80, 0));
}

TEST(WindowManagerGeometry, WindowListCaptions)
{
    EXPECT_EQ(WindowListCaption(u"frmLapChart"_s), u"LapChart"_s);
    EXPECT_EQ(WindowListCaption(u"Map_2"_s), u"Map_2"_s);
    EXPECT_EQ(WindowListCaption(u"F1"_s), u"F1"_s);
    EXPECT_TRUE(SameMenuCaption(u"&LapChart"_s, u"lapchart"_s));
    EXPECT_TRUE(SameMenuCaption(u"Map_&2"_s, u"MAP_2"_s));
    EXPECT_FALSE(SameMenuCaption(u"LapChart"_s, u"LapChartGraph"_s));
}

} // namespace
} // namespace vantrel
