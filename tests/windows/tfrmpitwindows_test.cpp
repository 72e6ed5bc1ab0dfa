// The pit windows: start-up registration, controls and options, the timer and the display
// refresh's step, and the demo race fed live.

#include "windows/tfrmpitwindows.h"

#include "feed/displayrefresh.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/pitwindowspicture.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class PitWindowsWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        MainWindowHooks hooks;
        hooks.refreshPitStops = &RefreshPitWindows;
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachPitWindows(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = qobject_cast<TfrmPitWindows *>(m_window->startupWindow(u"frmPitWindows"_s));
        ASSERT_NE(w, nullptr);
    }

    // The window floating on its own, large enough to show the field.
    void floatLarge()
    {
        w->UnDock();
        w->resize(1100, 640);
        w->show();
    }

    int rowsWithText(int column) const
    {
        int rows = 0;
        for (int r = 0; r < w->gridModel()->rowCount(); ++r)
            rows += w->gridModel()->index(r, column).data().toString().isEmpty() ? 0 : 1;
        return rows;
    }

    TfrmPitWindows *w = nullptr;
};

TEST_F(PitWindowsWindow, StartsDockedInTheMainPagesWithItsControlsAndOptions)
{
    EXPECT_TRUE(w->docked());
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMain);
    EXPECT_EQ(w->windowTitle(), u"Pit Windows"_s);
    EXPECT_EQ(w->table()->objectName(), u"sgdPitStops"_s);
    EXPECT_NE(w->findChild<QSplitter *>(u"splPitStops"_s), nullptr);
    EXPECT_EQ(w->picture()->objectName(), u"imgPitWindows"_s);
    EXPECT_EQ(w->displayTimer()->objectName(), u"tmrDisplay"_s);
    EXPECT_EQ(w->displayTimer()->interval(), 500);
    EXPECT_TRUE(w->displayTimer()->isActive());
    EXPECT_EQ(w->popupMenu()->objectName(), u"ppmPitStops"_s);

    const std::pair<const char16_t *, bool> checks[] = {{u"mnuDrawAllPitStops", true},
        {u"mnuDrawTireType", true}, {u"mnuDrawPitLap", false}, {u"mnuIncludeStintlength", true},
        {u"mnuShowAllPitWindows", true}, {u"mnuUseIndividualMaxLaps", true},
        {u"mnuShadeRows", true}, {u"mnuFullName", true}, {u"mnuCarColorRows", false},
        {u"mnuZoomInPitWindows", false}};
    for (const auto &[name, on] : checks) {
        const QAction *action = w->item(QString::fromUtf16(name));
        ASSERT_NE(action, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(action->isChecked(), on) << QString::fromUtf16(name).toStdString();
    }
    const QAction *driver = w->item(u"mnuDrawDriver"_s);
    EXPECT_FALSE(driver->isVisible());
    EXPECT_FALSE(driver->isChecked());
    EXPECT_FALSE(driver->isEnabled());
    // The frame's own commands gave way.
    EXPECT_EQ(w->item(u"mnuPrint"_s), nullptr);
}

TEST_F(PitWindowsWindow, DisplayStepRefreshesOnlyWhileTheTimerIsOff)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    floatLarge();
    feed.feed(feed.lineCount() / 2);
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_EQ(w->gridModel()->rowCount(), 0) << "the window's own timer refreshes it";

    w->displayTimer()->stop();
    w->displayTimer()->setInterval(0);
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_GT(rowsWithText(1), 6);
    EXPECT_TRUE(w->lastPicture().Axis.Race || !w->lastPicture().Items.empty());
}

TEST_F(PitWindowsWindow, ShowAllCarsCutsTheTableUntilTheNextRefresh)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    floatLarge();
    feed.feed(feed.lineCount() / 2);
    w->UpdateDisplay();
    ASSERT_GT(w->gridModel()->rowCount(), 2);
    w->item(u"mnuShowAllPitWindows"_s)->trigger();
    EXPECT_EQ(w->gridModel()->rowCount(), 1);
    // Unchecked with no team car and nobody selected: the next refresh checks it again.
    w->UpdateDisplay();
    EXPECT_TRUE(w->item(u"mnuShowAllPitWindows"_s)->isChecked());
    EXPECT_GT(w->gridModel()->rowCount(), 2);
}

TEST_F(PitWindowsWindow, DemoRaceFedLiveFillsTableAndPicture)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    QAbstractItemModelTester tester(
        w->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    floatLarge();
    feed.feed(feed.lineCount() * 3 / 4);
    // The timer's tick, as the running program takes it.
    QTRY_VERIFY_WITH_TIMEOUT(rowsWithText(1) > 6, 3000);
    EXPECT_GT(rowsWithText(4), 6) << "the race cars show their fuel";
    EXPECT_GT(rowsWithText(5), 3) << "and their next stop";
    bool stops = false;
    for (int r = 0; r < w->gridModel()->rowCount(); ++r)
        stops = stops || !w->gridModel()->index(r, 6).data().toString().isEmpty();
    EXPECT_TRUE(stops) << "cars that stopped show their stops";
    int windows = 0;
    for (const PitWindowItem &it : w->lastPicture().Items)
        windows += it.Kind == PitItemKind::WindowBar ? 1 : 0;
    EXPECT_GT(windows, 0);
    // Every text whole, with the cell's margins.
    const QFontMetrics metrics(w->table()->font());
    for (int r = 0; r < w->gridModel()->rowCount(); ++r) {
        for (int c = 0; c < w->gridModel()->columnCount(); ++c) {
            const QString shown = w->gridModel()->index(r, c).data().toString();
            EXPECT_GE(w->table()->columnWidth(c), metrics.horizontalAdvance(shown) + 9)
                << shown.toStdString();
        }
    }
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"pitwindows-demo.png"_s));
}

TEST(PitWindowsPainting, NarrowPictureDrawsNothing)
{
    PitWindowsPicture picture;
    picture.Axis.Race = true;
    picture.Axis.RaceLaps = 200;
    PitWindowItem marker;
    marker.Kind = PitItemKind::PositionMarker;
    marker.CurrentLap = 10;
    marker.MarkerColor = Colors::Red;
    picture.Items.push_back(marker);
    const std::vector<QRect> rows {QRect(0, 20, 10, 16)};
    QImage image(10, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QImage before = image;
    {
        QPainter painter(&image);
        PaintPitWindows(painter, image.size(), picture, PitPictureStyle {}, rows);
    }
    EXPECT_EQ(image, before);

    // Wide enough: the red marker shows in its row.
    QImage wide(300, 60, QImage::Format_RGB32);
    {
        QPainter painter(&wide);
        PaintPitWindows(painter, wide.size(), picture, PitPictureStyle {}, {QRect(0, 20, 300, 16)});
    }
    EXPECT_EQ(wide.pixelColor(10 * 280 / 200 + 5, 28), QColor(Qt::red));
}

} // namespace
