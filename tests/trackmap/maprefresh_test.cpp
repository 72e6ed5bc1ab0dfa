#include "mapwindowfixture.h"

#include "feed/displayrefresh.h"
#include "model/carposition.h"
#include "model/competitorregistry.h"
#include "platform/modellock.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/replaycommands.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/tfrmlegend.h"

#include "support/eventwait.h"
#include "support/simrestore.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

const QString DemoLog = QStringLiteral(VANTREL_DEMO_DIR "/demo_race.log");

class MapRefresh : public test::MapWindowFixture
{
protected:
    void TearDown() override
    {
        SetMapPlaybackSpeed(1.0);
        test::MapWindowFixture::TearDown();
    }

    // The primary map in a window of its own, and the demo replay playing fast until every car
    // is out on the track; then at the speed given.
    void playDemo(double speed)
    {
        m_primary->UnDock();
        files << DemoLog;
        answers << u"10"_s << QString::number(speed);
        MainMenus &menus = m_window->menus();
        menus.item(u"mnuLoadFile"_s)->trigger();
        menus.item(u"mnuPlaybackSpeed"_s)->trigger();
        menus.item(u"mnuPlay"_s)->trigger();
        ASSERT_TRUE(test::waitFor(
            [this] {
                const QMutexLocker locked(&lock());
                return CarsInPitText(model()).startsWith(u"IN PIT:  ["_s)
                    && m_primary->livePass().markers.size() >= 3;
            },
            vantrel::test::EventDeadlineMs));
        menus.item(u"mnuPlaybackSpeed"_s)->trigger();
    }

    std::map<QString, QPoint> centres() const
    {
        std::map<QString, QPoint> out;
        for (const CarMarker &m : m_primary->livePass().markers)
            out[m.Number] = m.Centre;
        return out;
    }
};

TEST_F(MapRefresh, TimerReArmsAtTheSharedReplaySpeed)
{
    start();
    QTimer &timer = m_primary->displayTimer();
    struct Case
    {
        double speed;
        int interval;
    };
    for (const Case c : {Case {99, 9900}, Case {49, 100}, Case {50, 5000}, Case {0, 100}}) {
        SetMapPlaybackSpeed(c.speed);
        m_primary->DisplayTimerTimer();
        EXPECT_EQ(timer.interval(), c.interval) << c.speed;
        EXPECT_TRUE(timer.isActive());
        EXPECT_FALSE(m_primary->refreshBusy());
    }
    // A tick that finds a refresh running leaves everything as it is.
    SetMapPlaybackSpeed(99);
    m_primary->setRefreshBusy(true);
    m_primary->DisplayTimerTimer();
    EXPECT_EQ(timer.interval(), 100);
    m_primary->setRefreshBusy(false);
}

TEST_F(MapRefresh, UnscaledMapDrawsNothingButFollowsTheFlag)
{
    SessionModel model;
    ModelLock mutex;
    MapWindowServices services;
    services.model = &model;
    services.lock = &mutex;
    TfrmCarTracker map(TfrmCarTracker::Kind::Numbered, services);
    map.setObjectName(u"Map_0"_s);
    map.FormCreate(nullptr);
    map.show();
    QApplication::processEvents();
    QTest::qWait(300); // showing resizes the image, which holds refreshes for a moment
    model.ViewSessionInfo.TrackStatus = u"Y"_s;
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.Status = u"Active"_s;
    model.LiveCompetitors.append(car);
    model.ViewCompetitors = model.LiveCompetitors;
    model.TrackOrderScoreboard.setLength(2);
    model.TrackOrderScoreboard[1].CompetitorIndex = 0;
    map.refreshmap();
    EXPECT_EQ(map.lastTrackStatus(), u"Y"_s);
    EXPECT_TRUE(map.livePass().markers.empty());
}

TEST_F(MapRefresh, HeldRefreshWaitsAQuarterSecond)
{
    start();
    {
        const QMutexLocker lock(&this->lock());
        model().ViewSessionInfo.TrackStatus = u"G"_s;
    }
    m_primary->holdRefresh(true);
    m_primary->refreshmap();
    EXPECT_TRUE(m_primary->refreshHeld());
    EXPECT_TRUE(m_primary->lastTrackStatus().isEmpty());
    QTest::qWait(300);
    {
        // The program's own timers ran meanwhile and may have drawn the view from the live
        // session again; the refresh after the hold must show the status it finds now.
        const QMutexLocker lock(&this->lock());
        model().ViewSessionInfo.TrackStatus = u"G"_s;
    }
    m_primary->refreshmap();
    EXPECT_FALSE(m_primary->refreshHeld());
    EXPECT_EQ(m_primary->lastTrackStatus(), u"G"_s);
}

TEST_F(MapRefresh, AnnouncementLineFollowsTheMainWindow)
{
    start();
    QLabel *line = m_primary->announcementLabel();
    QLabel *inPit = m_primary->carsInPitLabel();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(inPit, nullptr);
    // In the main window's map panel the main window's own two lines stand over the map, once.
    ASSERT_TRUE(m_primary->drawsInMainImage());
    m_window->ui().txtAnnouncements->setText(u"Rain expected"_s);
    m_primary->UpdateCarsInPit();
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(inPit->isVisible());
    EXPECT_TRUE(m_window->ui().txtCarsInPit->isVisible());
    const QList<QLabel *> labels = m_window->findChildren<QLabel *>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                  [](const QLabel *label) {
                      return label->isVisible() && label->text() == u"Rain expected"_s;
                  }),
        1);

    // In a window of its own the map carries both lines.
    m_window->ui().txtAnnouncements->clear();
    m_primary->UnDock();
    QApplication::processEvents();
    ASSERT_FALSE(m_primary->drawsInMainImage());
    m_primary->UpdateCarsInPit();
    EXPECT_TRUE(inPit->isVisible());
    EXPECT_FALSE(line->isVisible()); // the main window announces nothing yet
    m_window->ui().txtAnnouncements->setText(u"Rain expected"_s);
    m_primary->UpdateCarsInPit();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), u"Rain expected"_s);
    EXPECT_EQ(line->geometry().bottom(), m_primary->displayImage()->height() - 1);
    m_primary->menu()->item(u"mnuDisplayType"_s)->setVisible(false);
    m_primary->UpdateCarsInPit();
    EXPECT_FALSE(line->isVisible());
    // A double click on the in-pit line copies it.
    QApplication::clipboard()->clear();
    QTest::mouseDClick(inPit, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), inPit->text());
    EXPECT_TRUE(inPit->text().startsWith(u"IN PIT: "_s));
}

TEST_F(MapRefresh, DemoReplayMovesTheCarsAndTheLegendShowsThem)
{
    start();
    ASSERT_NO_FATAL_FAILURE(playDemo(1));
    const std::map<QString, QPoint> before = centres();
    grab(m_primary, u"mapcars-replay-1.png"_s);
    QTest::qWait(1000);
    ASSERT_TRUE(test::waitFor([this] { return m_primary->livePass().markers.size() >= 3; }));
    const std::map<QString, QPoint> after = centres();
    grab(m_primary, u"mapcars-replay-2.png"_s);
    int moved = 0;
    for (const auto &[number, centre] : after) {
        const auto was = before.find(number);
        if (was != before.end() && (was->second - centre).manhattanLength() > 3)
            ++moved;
    }
    EXPECT_GE(moved, 2);

    // The markers are painted onto the frame the main window shows.
    const QImage frame = m_primary->displayImage()->image();
    const CarMarker &first = m_primary->livePass().markers.front();
    EXPECT_NE(frame.pixelColor(first.Centre), QColor(0xC0, 0xC0, 0xC0));

    // The "IN PIT" line is a control along the top of the map image, not part of the frame.
    m_primary->UpdateCarsInPit();
    QLabel *line = m_primary->carsInPitLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->parentWidget(), m_primary->displayImage());
    EXPECT_EQ(line->y(), 0);
    EXPECT_TRUE(line->text().startsWith(u"IN PIT: "_s));
    EXPECT_TRUE(line->isVisible());

    TfrmLegend legend(model(), lock(), {}, m_window.get());
    legend.setPrimaryMap(PrimaryMapLegend(m_window.get()));
    legend.show();
    legend.UpdateDisplay();
    const QImage picture = legend.image();
    ASSERT_FALSE(picture.isNull());
    // The legend takes the map's background; something other than it is drawn.
    const QColor background = picture.pixelColor(picture.width() - 1, picture.height() - 1);
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; y += 2) {
        for (int x = 0; x < picture.width() / 2 && !drawn; x += 2)
            drawn = picture.pixelColor(x, y) != background;
    }
    EXPECT_TRUE(drawn);
    test::SaveImageToLookAt(picture, u"mapcars-legend.png"_s);
}

// A restored race, and then File > New > Session, leave no car of the session before on the map,
// and the flag line shows the session's own flag.
TEST_F(MapRefresh, RestoreAndNewSessionLeaveNoCarOrFlagOfTheSessionBefore)
{
    start();
    ASSERT_NO_FATAL_FAILURE(playDemo(1));
    m_window->menus().item(u"mnuPlay"_s)->trigger(); // pause
    ASSERT_FALSE(m_primary->livePass().markers.empty());
    m_window->menus().item(u"mnuCloseFile"_s)->trigger();
    const auto shownAsTheSession = [this] {
        m_window->displayRefresh()->UpdateDisplays();
        m_primary->refreshmap();
        const QMutexLocker locked(&lock());
        QStringList strangers;
        for (const CarMarker &m : m_primary->livePass().markers) {
            if (FindOrAddCompetitor(model(), m.Number, -1, false) < 0)
                strangers << m.Number;
        }
        EXPECT_EQ(strangers.join(u' ').toStdString(), "") << "cars of the session before";
        EXPECT_EQ(m_primary->lastTrackStatus(), model().ViewSessionInfo.TrackStatus);
    };

    SimOptions options;
    options.seed = 500;
    options.cars = 8;
    options.laps = 12;
    options.track = SimOptions::Track::Oval;
    options.sequentialNumbers = true;
    const QString restored = test::RestoreSimRace(*m_window, options);
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    shownAsTheSession();

    SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
    m_window->menus().item(u"mnuNew"_s)->trigger();
    {
        const QMutexLocker locked(&lock());
        ASSERT_TRUE(model().LiveCompetitors.isEmpty());
    }
    shownAsTheSession();
    EXPECT_TRUE(m_primary->livePass().markers.empty());
}

TEST_F(MapRefresh, TeamCarShowsWhereItWouldRejoin)
{
    start();
    answers << u"93"_s;
    m_window->menus().item(u"mnuSetTeamCar"_s)->trigger();
    ASSERT_NO_FATAL_FAILURE(playDemo(10));
    {
        // A 20 s stop, give or take 5 s, in the session's time units.
        const QMutexLocker locked(&lock());
        const int32_t unit = model().LiveSessionInfo.TimeUnit;
        m_window->settings().PitStopTime = 20'000 * unit;
        m_window->settings().PitStopRange = 5'000 * unit;
    }
    // Once the team car has a lap behind it, its own pace places the band.
    ASSERT_TRUE(test::waitFor(
        [this] {
            const QMutexLocker locked(&lock());
            const int32_t team = model().TeamCarIndex;
            return team >= 0 && team < model().ViewCompetitors.length()
                && model().ViewCompetitors[team].Laps >= 1
                && !m_primary->livePass().postPit.empty();
        },
        vantrel::test::EventDeadlineMs));
    const PostPitMark &band = m_primary->livePass().postPit.front();
    EXPECT_EQ(band.colour, -1);
    EXPECT_GT(band.band.length, 100); // metres

    grab(m_primary, u"mapcars-postpit.png"_s);
}

} // namespace
} // namespace vantrel
