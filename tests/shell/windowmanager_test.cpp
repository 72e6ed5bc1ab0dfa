/*
 * Runs the window manager over a handful of real top-level windows and checks its thumbnails, its
 * desktop picture and its arranging commands. The rig owns the windows and hands the manager a
 * callback that lists them afresh on each call, so a test changes a window and then calls
 * RefreshDisplay() to have the manager look again. The expected positions are worked out from an
 * 800 x 800 screen, which the first test asserts. The last test paints the picture straight into
 * an image, without a manager.
 */
#include "shell/windowmanager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Floating windows on the offscreen platform's one 800 x 800 screen, with the window manager
// over them.
struct ManagerRig
{
    ManagerRig()
    {
        owner.resize(100, 100);
        // The callback reads the rig's lists when it is called, so windows added later are seen.
        // The manager puts itself in the list too and has to leave itself out of the thumbnails.
        manager = new TfrmWindowManager(&owner, [this] {
            QList<QWidget *> list;
            for (const auto &form : forms)
                list.append(form.get());
            for (QWidget *form : docked)
                list.append(form);
            list.append(manager);
            return list;
        });
    }

    QWidget *form(const QString &name, QRect rect, bool visible = true)
    {
        // The windows have no parent and belong to the vector. The reference is good only until
        // the next emplace_back, but the returned pointer stays valid, because the widgets live on
        // the heap.
        auto &made = forms.emplace_back(std::make_unique<QWidget>(nullptr, Qt::Window));
        made->setObjectName(name);
        made->setGeometry(rect);
        made->setVisible(visible);
        return made.get();
    }

    QStringList windowItems() const
    {
        QStringList captions;
        // findChild returns the first menu found below the manager, which is taken to be the one
        // listing the windows.
        const QMenu *windows = manager->findChild<QMenu *>();
        for (const QAction *item : windows->actions())
            captions.append(item->text());
        return captions;
    }

    QWidget owner;
    std::vector<std::unique_ptr<QWidget>> forms;
    std::vector<QWidget *> docked; // owned by the window they are docked in
    TfrmWindowManager *manager = nullptr;
};

TEST(WindowManager, RunsOnTheOffscreenScreen)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
}

TEST(WindowManager, ThumbnailsForVisibleFloatingWindowsOnly)
{
    ManagerRig rig;
    QWidget *lapChart = rig.form(u"frmLapChart"_s, {0, 0, 400, 300});
    rig.form(u"frmFlagTimes"_s, {100, 100, 200, 100}, false);
    auto *docked = new QWidget(lapChart); // a docked window is no form of its own
    docked->setObjectName(u"F1"_s);
    rig.docked.push_back(docked);
    rig.form(u"F3"_s, {400, 300, 400, 300});
    rig.manager->show();
    rig.manager->RefreshDisplay();
    EXPECT_EQ(rig.manager->windowTitle(), u"Window Manager (Beta) Desktop:800x800 (0,0)"_s);

    const QList<QLabel *> &thumbnails = rig.manager->thumbnails();
    ASSERT_EQ(thumbnails.size(), 2);
    EXPECT_EQ(rig.manager->windowOf(thumbnails[0])->objectName(), u"frmLapChart"_s);
    EXPECT_EQ(rig.manager->windowOf(thumbnails[1])->objectName(), u"F3"_s);
    // The number in front of the name is the thumbnail's index, counted from 0.
    EXPECT_EQ(thumbnails[0]->toolTip(), u"0-frmLapChart"_s);
    // Five entries stand ahead of the window names and are skipped.
    EXPECT_EQ(rig.windowItems().mid(5), QStringList({u"frmLapChart"_s, u"F3"_s}));

    lapChart->hide();
    rig.manager->RefreshDisplay();
    // Thumbnails are reused by position: with the chart hidden, F3 moves up to the first label,
    // and the label left over is hidden, shrunk to one pixel and tied to no window.
    EXPECT_EQ(rig.manager->windowOf(thumbnails[0])->objectName(), u"F3"_s);
    EXPECT_FALSE(thumbnails[1]->isVisible());
    EXPECT_EQ(thumbnails[1]->size(), QSize(1, 1));
    EXPECT_EQ(rig.manager->windowOf(thumbnails[1]), nullptr);
    // Items of windows that went away stay.
    EXPECT_EQ(rig.windowItems().mid(5), QStringList({u"frmLapChart"_s, u"F3"_s}));
}

// The thumbnails overlap as their windows do: the windows that stay on top over the others, and
// among those of one kind the one that came to the front last on top.
TEST(WindowManager, ThumbnailsStackAsTheWindowsDo)
{
    ManagerRig rig;
    QWidget *lapTimes = rig.form(u"F3"_s, {0, 0, 400, 300});
    lapTimes->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Changing a window flag hides a window that is already shown, so it has to be shown again.
    lapTimes->show();
    QWidget *lapChart = rig.form(u"frmLapChart"_s, {100, 100, 400, 300});
    rig.form(u"frmFlagTimes"_s, {200, 200, 400, 300});
    lapChart->activateWindow();
    // Activation arrives through the event loop; refreshing before it has taken effect could
    // record the wrong front window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(lapChart));
    rig.manager->show();
    rig.manager->RefreshDisplay();

    QStringList backToFront;
    // Qt keeps sibling widgets in stacking order among their parent's children, the topmost last,
    // so walking the list goes from back to front.
    for (const QObject *child : rig.manager->imgDesktop()->children()) {
        const auto *thumbnail = qobject_cast<const QLabel *>(child);
        if (thumbnail && thumbnail->isVisible())
            backToFront.append(rig.manager->windowOf(thumbnail)->objectName());
    }
    EXPECT_EQ(backToFront, QStringList({u"frmFlagTimes"_s, u"frmLapChart"_s, u"F3"_s}));
}

// Shown for the first time, the picture takes the desktop's proportions: no band of it is black.
TEST(WindowManager, ThePictureIsTheWholeDesktop)
{
    ManagerRig rig;
    rig.manager->show();
    rig.manager->RefreshDisplay();
    const QImage picture = rig.manager->imgDesktop()->pixmap().toImage();
    ASSERT_EQ(picture.width(), 635);
    EXPECT_EQ(picture.height(), 635); // the offscreen screen is square
    const QColor silver(0xC0, 0xC0, 0xC0);
    // Two pixels in from the edge rather than one, because the outermost column and row carry the
    // monitor's white frame.
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() / 3), silver);
    EXPECT_EQ(picture.pixelColor(picture.width() / 3, picture.height() - 2), silver);
}

TEST(WindowManager, DraggingAThumbnailMovesItsWindowNotItsSize)
{
    ManagerRig rig;
    QWidget *window = rig.form(u"F3"_s, {0, 0, 400, 300});
    rig.manager->show();
    rig.manager->RefreshDisplay();
    QLabel *thumbnail = rig.manager->thumbnails().at(0);
    // One picture pixel stands for 800 / 635 = 1.26 desktop pixels, so 40 by 20 in the picture is
    // about 50 by 25 on the desktop. The checks ask only for more than the picture distance, which
    // fails if the scale is left out.
    rig.manager->moveThumbnail(thumbnail, {40, 20});
    EXPECT_GT(window->x(), 40);
    EXPECT_GT(window->y(), 20);
    EXPECT_EQ(window->size(), QSize(400, 300));
}

TEST(WindowManager, ArrangeCommands)
{
    ManagerRig rig;
    QWidget *a = rig.form(u"A"_s, {300, 310, 200, 100});
    QWidget *b = rig.form(u"B"_s, {20, 30, 200, 100});
    QWidget *c = rig.form(u"C"_s, {40, 50, 100, 50});
    QWidget *hidden = rig.form(u"D"_s, {5, 5, 100, 100}, false);
    const QPoint hiddenAt = hidden->pos();
    // Positions are those of the outer frame, as the window system places windows.
    const int aLeft = a->x();

    rig.manager->stackWindows();
    EXPECT_EQ(a->pos(), QPoint(aLeft, 0));
    EXPECT_EQ(b->y(), 266); // 800 div 3
    // The step is divided first and then multiplied: 2 x 266 = 532, where 1600 div 3 would give
    // 533. The hidden window is not counted, or the step would be 200.
    EXPECT_EQ(c->y(), 532);
    EXPECT_EQ(hidden->pos(), hiddenAt);

    rig.manager->cascadeWindows();
    EXPECT_EQ(a->pos(), QPoint(0, 0));
    // Each window goes 50 pixels further right and down than the one before it.
    EXPECT_EQ(b->pos(), QPoint(50, 50));
    EXPECT_EQ(c->pos(), QPoint(100, 100));

    rig.manager->centerWindows();
    for (const QWidget *form : {a, b, c}) {
        const QRect frame = form->frameGeometry();
        // The frame is centred, title bar included, on the middle of the 800 pixel screen.
        EXPECT_EQ(frame.left() + frame.width() / 2, 400) << qPrintable(form->objectName());
        EXPECT_EQ(frame.top() + frame.height() / 2, 400) << qPrintable(form->objectName());
    }

    b->showMinimized();
    rig.manager->restoreMinimized();
    EXPECT_FALSE(b->isMinimized());
}

TEST(WindowManager, DesktopPicture)
{
    const std::vector<QRect> monitors {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    const QRect desktop {0, 0, 3840, 1080};
    const double scale = 635.0 / 3840.0;
    // A new QImage has undefined pixels, so the black below the monitors has to be painted by the
    // function itself. At this scale the monitors are 1080 x 0.1654 = 179 rows high, and the rows
    // from there to 336 belong to no monitor.
    QImage image(635, 337, QImage::Format_ARGB32);
    QPainter painter(&image);
    DrawDesktopPicture(
        painter, image.size(), monitors, desktop, scale, {0, 900, 600, 180}, u"frmWindowManager"_s);
    painter.end();
    EXPECT_EQ(image.pixel(634, 336), qRgb(0, 0, 0)); // below the monitors
    EXPECT_EQ(image.pixel(200, 50), qRgb(0xC0, 0xC0, 0xC0)); // monitor 0
    EXPECT_EQ(image.pixel(317, 50), qRgb(0xFF, 0xFF, 0xFF)); // monitor 0's right frame
    EXPECT_EQ(image.pixel(318, 50), qRgb(0xFF, 0xFF, 0xFF)); // monitor 1 starts at 318
    EXPECT_EQ(image.pixel(500, 100), qRgb(0xC0, 0xC0, 0xC0));
    // The manager half green over silver.
    const QRgb manager = image.pixel(50, 170);
    // Half of 0xFF plus half of 0xC0 is about 0xE0 for green, and half of 0xC0 is 0x60 for red;
    // the tolerance allows for rounding in the blend.
    EXPECT_NEAR(qGreen(manager), 0xE0, 2);
    EXPECT_NEAR(qRed(manager), 0x60, 2);
}

} // namespace
} // namespace vantrel
