#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/trackdefinition.h"
#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "feed/displayrefresh.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "session/windowrefresh.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "trackmap/flagpictures.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "bridgeserver.h"
#include "racegenerator.h"
#include "support/demofeed.h"
#include "support/eventwait.h"
#include "support/lookimage.h"
#include "support/loopbackbridge.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMutexLocker>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program offline with the demo map, after the demo race's log went through its live
// session; car 93 is the team car.
class DemoMaps : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid() && m_maps.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(); });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        m_window = std::make_unique<TfrmMain>(test::OfflineEnvironment(m_dir.path()), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        IniFile ini(m_window->ProgramSettingsFileName());
        // A copy of the demo map: the session writes the track definition beside the map file.
        const QDir demo(QStringLiteral(VANTREL_DEMO_DIR));
        for (const QString &name : {u"demo_race.csv"_s, u"demo_race_Pit.csv"_s})
            ASSERT_TRUE(QFile::copy(demo.filePath(name), m_maps.filePath(name)));
        ini.writeString(u"TrackMap"_s, u"filename"_s, m_maps.filePath(u"demo_race.csv"_s));
        ini.writeInteger(u"Layout"_s, u"MapWidth"_s, 560); // room to see the map
        ASSERT_TRUE(ini.updateFile());
        WindowRegistry registry;
        m_window->setStartupWindows(registry.createStartupWindows(m_window.get()));
        m_primary = InstallTrackMaps(*m_window);
        m_window->resize(1280, 860);
        m_window->show();
        QApplication::processEvents();

        m_feed = std::make_unique<test::DemoFeed>(m_window->session(),
            QDir(QStringLiteral(VANTREL_DEMO_DIR)).filePath(u"demo_race.log"_s));
        ASSERT_TRUE(m_feed->loaded());
        if (!feedsWholeRace())
            return;
        m_feed->feedAll();
        setTeamCar(u"93"_s);
    }

    // A fixture that watches the race as it runs feeds it itself.
    virtual bool feedsWholeRace() const { return true; }

    void setTeamCar(const QString &number)
    {
        m_window->settings().TeamCars = number;
        m_window->frameCommands().setTeamCar(false);
        QApplication::processEvents();
    }

    int lapsOf(const QString &number)
    {
        const QMutexLocker locker(&lock());
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            if (car.Number == number)
                return car.Laps;
        }
        return -1;
    }

    void TearDown() override
    {
        if (m_window)
            m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetUserMessageHandler({});
    }

    static QByteArray demoLog()
    {
        QFile log(QDir(QStringLiteral(VANTREL_DEMO_DIR)).filePath(u"demo_race.log"_s));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // Lines through the window's live session, as the parse timer would decode them.
    void feed(const QByteArray &lines)
    {
        LiveSession &live = m_window->session();
        live.input().append(lines);
        live.decodeBuffered();
        QApplication::processEvents();
    }

    SessionModel &model() { return m_window->session().model(); }
    ModelLock &lock() { return m_window->session().input().InputLock; }

    static void grab(QWidget *widget, const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("VANTREL_GRAB_DIR"))
            return;
        QApplication::processEvents();
        test::SaveImageToLookAt(widget->grab().toImage(), name);
    }

    static void check(TfrmCarTracker *map, const QString &item)
    {
        QAction *action = map->menu()->item(item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        if (!action->isChecked())
            action->trigger();
    }

    // Pixels of the frame in none of the colours given: what the map drew besides them.
    static int pixelsBesides(const QImage &frame, std::initializer_list<QRgb> colours)
    {
        int count = 0;
        for (int y = 0; y < frame.height(); y += 2) {
            for (int x = 0; x < frame.width(); x += 2) {
                const QRgb p = frame.pixel(x, y) | 0xFF000000;
                count += std::find(colours.begin(), colours.end(), p) == colours.end() ? 1 : 0;
            }
        }
        return count;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_maps;
    std::unique_ptr<test::DemoFeed> m_feed;
    MainWindowHooks m_hooks;
    std::unique_ptr<TfrmMain> m_window;
    TfrmCarTracker *m_primary = nullptr;
};

TEST_F(DemoMaps, PrimaryAndFloatingMapsDrawTheReplayedRace)
{
    {
        const QMutexLocker locker(&lock());
        ASSERT_GT(model().LiveCompetitors.length(), 3) << "the race was replayed";
        ASSERT_GT(model().TrackData.TimeLines.length(), 2);
    }
    ASSERT_NE(m_primary, nullptr);
    ASSERT_TRUE(m_primary->drawsInMainImage());
    check(m_primary, u"mnuSectionLabels"_s);
    check(m_primary, u"mnuStandardSections"_s);
    // The replay changed the timing lines after the layer was drawn: a rescale draws it again.
    m_primary->FormResize(m_primary->displayImage());
    const QImage frame = m_window->ui().imgTrackmap->image();
    ASSERT_FALSE(frame.isNull());
    // Track, pit lane, start/finish and the timing-line marks and labels: far more than the
    // background and the track colour.
    EXPECT_GT(pixelsBesides(frame, {qRgb(0, 0, 0), qRgb(0xC0, 0xC0, 0xC0)}), 200);
    grab(m_window.get(), u"mapdraw-primary-in-main-window.png"_s);

    auto *floating = qobject_cast<TfrmCarTracker *>(m_window->openCommands().AddMap());
    ASSERT_NE(floating, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(floating->isWindow());
    check(floating, u"mnuSectionLabels"_s);
    check(floating, u"mnuIntermediateSections"_s);
    ASSERT_FALSE(floating->drawBitmap().isNull());
    EXPECT_GT(pixelsBesides(floating->drawBitmap(), {qRgb(0, 0, 0), qRgb(0xC0, 0xC0, 0xC0)}), 200);
    grab(floating, u"mapdraw-floating-map.png"_s);
}

TEST_F(DemoMaps, BestLapMapDockedInTheMainWindow)
{
    auto *map
        = qobject_cast<TfrmCarTracker *>(m_window->openCommands().ShowBestMap(BestMap::Lap, true));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->menu()->checked(u"mnuDisplayTypeVsBestLap"_s));
    m_window->docking().dock(map, DockSite::pgMaster);
    map->show();
    if (auto *tabs = m_window->findChild<QTabWidget *>(u"pgMaster"_s))
        tabs->setCurrentWidget(map->parentWidget() ? map->parentWidget() : map);
    QApplication::processEvents();
    check(map, u"mnuSectionLabels"_s);
    check(map, u"mnuStandardSections"_s);
    map->FormResize(map->displayImage());
    QApplication::processEvents();
    EXPECT_FALSE(map->isWindow());
    EXPECT_TRUE(
        map->windowTitle() == u"Best LapTimes"_s || map->windowTitle() == u"Best Lap Speeds"_s)
        << map->windowTitle().toStdString();
    ASSERT_NE(map->sectionLabel(0), nullptr);
    EXPECT_TRUE(map->sectionLabel(0)->isVisible());
    grab(m_window.get(), u"mapdraw-best-lap-docked.png"_s);

    // A new best lap reaches the map through the session's refresh, which the timer never does.
    const qint64 shown = map->displayImage()->image().cacheKey();
    {
        const QMutexLocker locker(&lock());
        m_window->session().windowRefresh().RefreshTrackerWindows();
    }
    QApplication::processEvents();
    EXPECT_NE(map->displayImage()->image().cacheKey(), shown);
}

// The program while the demo race runs; each test feeds it.
class DemoMapsDuringTheRace : public DemoMaps
{
protected:
    // The display templates and the maps' part in them, as the program's main file wires them.
    DemoMapsDuringTheRace()
    {
        AttachDisplayTemplates(m_hooks);
        m_hooks.trackMapValidated = &TrackMapsValidated;
        m_hooks.mapSettingsSteps = &MapSettingsSteps;
        m_hooks.saveNumberedMaps = &SaveNumberedMaps;
    }

    bool feedsWholeRace() const override { return false; }
};

// The team car set during the race, after its best lap: the floating Best Lap Map compares that
// lap at once.
TEST_F(DemoMapsDuringTheRace, BestLapMapUsesTheTeamCarsBestLap)
{
    auto *map
        = qobject_cast<TfrmCarTracker *>(m_window->openCommands().ShowBestMap(BestMap::Lap, true));
    ASSERT_NE(map, nullptr);
    map->show();
    map->resize(700, 520);
    ASSERT_TRUE(m_feed->feedUntil([this] { return lapsOf(u"75"_s) >= 5; }));
    setTeamCar(u"75"_s);
    EXPECT_TRUE(map->isWindow());
    EXPECT_TRUE(map->windowTitle().startsWith(u"Best LapTimes: Car #75 (86.2560) vs. Car #"_s))
        << map->windowTitle().toStdString();
    grab(map, u"mapdraw-best-lap-floating.png"_s);
}

// Track Map 0, opened before the feed brought a session: the session's start chooses the race
// layout and reloads the maps, and the window the user opened stays open.
TEST_F(DemoMapsDuringTheRace, MapOpenedBeforeTheSessionStaysOpen)
{
    QPointer<QWidget> map = m_window->openCommands().AddMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->windowTitle(), u"Track Map 0"_s);
    ASSERT_TRUE(m_window->menus().item(u"mnuAutoTemplate"_s)->isChecked());
    m_feed->feed(200);
    QApplication::processEvents();
    EXPECT_TRUE(m_window->menus().item(u"mnuRaceRoad"_s)->isChecked()) << "the race layout";
    ASSERT_FALSE(map.isNull());
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->windowTitle(), u"Track Map 0"_s);
    grab(map, u"mapdraw-map-0-after-session-start.png"_s);

    // Loading a layout by hand still makes the template's windows afresh.
    m_window->menus().item(u"mnuRaceRoad"_s)->trigger();
    EXPECT_TRUE(map.isNull());
}

// The bridge connected in the middle of the race, as a user connects it beside the demo map: the
// connect sequence's track definition gives the primary map the layout's sections (not the
// single lap section of a layout not yet known), and the cars are drawn from their next crossings.
TEST_F(DemoMapsDuringTheRace, TheBridgesTrackDefinitionAtConnectGivesTheMapSectionsAndCars)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    BridgeServer server {race.bridge, 100};
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(test::waitFor(
        [&] { return server.playMs() > race.endMs / 4; }, vantrel::test::EventDeadlineMs));
    LiveSession &live = m_window->session();
    TavrinModule module {live,
        {m_dir.filePath(u"Bridge"_s), m_dir.filePath(u"BridgeDefault"_s),
            m_dir.filePath(u"Logs"_s)}};
    module.start([](const QString &, const QString &) {});
    test::ConnectToLoopbackBridge(module, QString::number(server.serverPort()), true);

    QStringList sent;
    for (const SimBridgeObject &object : race.bridge) {
        if (object.type == "Section")
            sent << QJsonDocument::fromJson(object.json).object().value(u"Name"_s).toString();
    }
    ASSERT_FALSE(sent.isEmpty());
    const auto sectionNames = [&] {
        const QMutexLocker locker(&lock());
        QStringList names;
        for (const TSectionData &section : model().TrackData.SectionList)
            names << section.Name;
        return names;
    };
    const auto hasAllSent = [&] {
        const QStringList names = sectionNames();
        return std::all_of(sent.begin(), sent.end(),
            [&](const QString &name) { return names.contains(name); });
    };
    EXPECT_TRUE(test::waitFor(hasAllSent, vantrel::test::EventDeadlineMs))
        << sectionNames().join(u' ').toStdString() << " of " << sent.join(u' ').toStdString();
    EXPECT_FALSE(sectionNames().contains(u"S01"_s));
    ASSERT_TRUE(m_primary->drawsInMainImage());
    EXPECT_TRUE(test::waitFor(
        [&] {
            m_primary->refreshmap();
            return !m_primary->livePass().markers.empty();
        },
        vantrel::test::EventDeadlineMs))
        << "no car drawn";
    grab(m_window.get(), u"mapdemo-bridge-connect.png"_s);

    module.client().setHooks({});
    module.worker().stop();
    module.stop();
}

// The demo map, its track definition written by the demo race, stays loaded while an oval race
// comes on the feed: the map is of another track, so the oval's own track is installed (its
// sections and pit lane) and every car's pit stops are those the race made, as with no map.
TEST_F(DemoMapsDuringTheRace, ARaceOnAnotherTrackKeepsItsOwnTrack)
{
    {
        // The demo map's definition as the demo race leaves it: it names its track.
        IniFile definition(m_maps.filePath(u"demo_race.ini"_s));
        definition.writeString(u"Track"_s, u"Name"_s, u"Harrow Bay Circuit"_s);
        definition.writeString(u"Track"_s, u"Length"_s, u"2.4"_s);
        ASSERT_TRUE(definition.updateFile());
    }
    SimOptions options;
    options.seed = 5;
    options.track = SimOptions::Track::Oval;
    options.cars = 8;
    options.laps = 12;
    const GeneratedSession race = GenerateSession(options);
    feed(race.feed);

    const QMutexLocker locker(&lock());
    const TTrackData &track = model().TrackData;
    EXPECT_EQ(track.TrackName, u"Calder Speedway"_s);
    EXPECT_DOUBLE_EQ(track.TrackLength, 2.5);
    EXPECT_GT(track.SectionList.length(), 1);
    EXPECT_GE(FindSectionIndex(model(), model().PitLaneSection), 0) << "the pit lane";
    ASSERT_EQ(model().LiveCompetitors.length(), qsizetype(race.cars.size()));
    for (const SimCar &car : race.cars) {
        const QString number = QString::fromLatin1(car.number);
        bool found = false;
        for (const TCompetitorInfo &live : model().LiveCompetitors) {
            if (live.Number != number)
                continue;
            found = true;
            EXPECT_EQ(live.PitStops, int64_t(car.pitLaps.size())) << number.toStdString();
            EXPECT_EQ(live.Laps, car.laps) << number.toStdString();
        }
        EXPECT_TRUE(found) << number.toStdString();
    }
    // The map panel says whose map it is.
    EXPECT_TRUE(m_primary->otherTrackText().startsWith(
        u"Map demo_race.csv is of another track than the feed's Calder Speedway"_s))
        << m_primary->otherTrackText().toStdString();
    const auto *line = m_window->findChild<QLabel *>(u"lblOtherTrack"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    grab(m_window.get(), u"mapdemo-oval-race-on-the-demo-map.png"_s);
}

// A map's definition stands in for the session's track only when it describes that track, or
// when the session holds no track. A map without a definition, or whose definition names no
// track (the demo's own map), is a drawing of the track the session holds.
TEST(MapDefinitionOfAnotherTrack, NameAndLengthMustMatchTheSessionsTrack)
{
    struct Case
    {
        const char16_t *record; // LastTrackRecord
        int sections; // sections the session holds
        const char16_t *name; // [Track] Name of the definition, null: none
        const char16_t *length; // [Track] Length, null: none
        bool another;
    };
    const Case cases[] = {
        {u"X", 0, u"Harrow Bay Circuit", u"2.4", false}, // the map's own load: no track yet
        {u"$T", 3, u"Calder Speedway", u"2.5", false},
        {u"$T", 3, u"Calder Speedway", nullptr, false},
        {u"$T", 3, u"Calder Speedway", u"2.4", true},
        {u"$T", 3, u"Harrow Bay Circuit", u"2.5", true},
        // Set S/F marks the record as taken; the track is still the feed's.
        {u"X", 3, u"Harrow Bay Circuit", u"2.4", true},
        {u"", 3, u"Harrow Bay Circuit", u"2.4", true},
        {u"$T", 3, nullptr, nullptr, false},
        {u"$T", 3, nullptr, u"2.4", false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString map = dir.filePath(u"track.csv"_s);
    for (const Case &c : cases) {
        QFile::remove(dir.filePath(u"track.ini"_s));
        IniFile ini;
        if (c.name)
            ini.writeString(u"Track"_s, u"Name"_s, QString::fromUtf16(c.name));
        if (c.length)
            ini.writeString(u"Track"_s, u"Length"_s, QString::fromUtf16(c.length));
        ini.setFileName(dir.filePath(u"track.ini"_s));
        ASSERT_TRUE(ini.updateFile());
        SessionModel model;
        model.TrackData.TrackName = u"Calder Speedway"_s;
        model.TrackData.TrackLength = 2.5;
        model.TrackData.LastTrackRecord = QString::fromUtf16(c.record);
        model.TrackData.SectionList.setLength(c.sections);
        EXPECT_EQ(DefinitionOfAnotherTrack(model, map), c.another)
            << QString::fromUtf16(c.record).toStdString() << ' ' << c.sections << ' '
            << QString::fromUtf16(c.name ? c.name : u"-").toStdString() << ' '
            << QString::fromUtf16(c.length ? c.length : u"-").toStdString();
    }
}

TEST_F(DemoMaps, FloatingBestSplitsMapWithTables)
{
    auto *map = qobject_cast<TfrmCarTracker *>(
        m_window->openCommands().ShowBestMap(BestMap::Splits, true));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->menu()->checked(u"mnuDisplayTypeVsBestSplits"_s));
    map->show();
    map->resize(1000, 700);
    QApplication::processEvents();
    check(map, u"mnuSectionLabels"_s);
    check(map, u"mnuStandardSections"_s);
    check(map, u"mnuDisplayTypeSummary"_s);
    map->FormResize(map->displayImage());
    QApplication::processEvents();
    EXPECT_TRUE(map->windowTitle().startsWith(u"Summary"_s)) << map->windowTitle().toStdString();
    ASSERT_NE(map->sectionLabel(0), nullptr);
    EXPECT_TRUE(map->sectionLabel(0)->isVisible());
    grab(map, u"mapdraw-best-splits-tables.png"_s);
}

TEST_F(DemoMaps, PrimaryMapShowsCarsFlagAndACustomLabelFromTheTrackDefinition)
{
    ASSERT_TRUE(InstallFlagPictures(QFileInfo(m_window->ProgramSettingsFileName()).absolutePath())
                    .isEmpty());
    ASSERT_TRUE(m_primary->drawsInMainImage());
    check(m_primary, u"mnuEnableTrackStatusFlag"_s);
    // A label in the middle of the map, written into the track definition the map reads.
    const QSize area = m_primary->displayImage()->size();
    const QPoint middle
        = ScreenToMap(m_primary->transform(), QPoint(area.width() / 2, area.height() / 2));
    {
        IniFile definition(m_maps.filePath(u"demo_race.ini"_s));
        definition.writeInteger(u"CustomLabels"_s, u"Count"_s, 1);
        definition.writeInteger(u"CustomLabel_0"_s, u"X"_s, middle.x());
        definition.writeInteger(u"CustomLabel_0"_s, u"Y"_s, middle.y());
        definition.writeString(u"CustomLabel_0"_s, u"Caption"_s, u"Paddock"_s);
        ASSERT_TRUE(definition.updateFile());
    }
    m_primary->menu()->item(u"mnuLoadLabels"_s)->trigger();
    ASSERT_EQ(m_primary->definition().CustomLabelList.size(), 1u);
    EXPECT_EQ(m_primary->definition().CustomLabelList[0].Caption, u"Paddock"_s);
    QTest::qWait(300); // past the hold of the layout
    m_primary->refreshmap();
    const QRect label = m_primary->customLabelRect(0);
    ASSERT_FALSE(label.isEmpty());
    EXPECT_LE(std::abs(label.center().x() - area.width() / 2), 2);
    EXPECT_GT(pixelsBesides(m_window->ui().imgTrackmap->image().copy(label),
                  {qRgb(0, 0, 0), qRgb(0xC0, 0xC0, 0xC0)}),
        0);
    ASSERT_NE(m_primary->flagImage(), nullptr);
    EXPECT_TRUE(m_primary->flagImage()->isVisible());
    EXPECT_EQ(m_primary->flagImage()->parentWidget(), m_window->ui().imgTrackmap);
    EXPECT_FALSE(m_primary->livePass().markers.empty()) << "the cars are drawn";
    grab(m_window.get(), u"mapjoin-primary-cars-flag-label.png"_s);
}

// The demo race fed line by line: the test decides what the session has seen.
class DemoMapEvents : public DemoMaps
{
protected:
    bool feedsWholeRace() const override { return false; }

    // Lines [from, to) of the demo log, each with its CR LF.
    static QByteArray demoLines(qsizetype from, qsizetype to)
    {
        const QList<QByteArray> lines = demoLog().split('\n');
        QByteArray part;
        for (qsizetype n = from; n < to && n < lines.size(); ++n)
            part += lines[n] + '\n';
        return part;
    }

    // The index of the first line of the demo log of the record kind whose field (counted
    // from the kind, 0) is value; any line of the kind when value is empty.
    static qsizetype firstLine(const QByteArray &kind, int field = 0, const QByteArray &value = {})
    {
        const QList<QByteArray> lines = demoLog().split('\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QList<QByteArray> fields = lines[n].split('\xa6');
            if (fields.first() == kind && (value.isEmpty() || fields.value(field) == value))
                return n;
        }
        return -1;
    }

    // The primary map's frame with its cars hidden: what its layer shows, after the display
    // timer's tick took the view of the session.
    QImage layer()
    {
        if (DisplayRefresh *display = m_window->displayRefresh())
            display->triggerUpdateDisplays();
        m_primary->refreshmap();
        return m_primary->drawBitmap();
    }
};

TEST_F(DemoMapEvents, WeatherAndTrackStatusRecordsDrawThePrimaryMapsLayerAgain)
{
    // Before the first weather record (its temperature at SF): the run, the track, the
    // entries. The first yellow flag comes later.
    const qsizetype weatherLine = firstLine("$W");
    const qsizetype yellowLine = firstLine("$F", 4, "Y");
    ASSERT_GT(weatherLine, 0);
    ASSERT_GT(yellowLine, weatherLine);
    feed(demoLines(0, weatherLine));
    check(m_primary, u"mnuHideAllCars"_s);
    check(m_primary, u"mnuTrackTemperatures"_s);
    m_primary->FormResize(m_primary->displayImage());
    QTest::qWait(300); // past the hold of the layout
    const QImage before = layer();
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(layer(), before) << "nothing changed, nothing is drawn anew";

    feed(demoLines(weatherLine, weatherLine + 1));
    const QImage weather = layer();
    EXPECT_NE(weather, before) << "the line temperature is drawn at SF";
    grab(m_window.get(), u"mapevents-weather.png"_s);

    feed(demoLines(weatherLine + 1, yellowLine));
    const QImage green = layer();
    feed(demoLines(yellowLine, yellowLine + 1));
    EXPECT_NE(layer(), green) << "the track is drawn in the caution colour";
}

// A replayed log whose session code changes asks before the previous session is cleared: the
// floating stay-on-top map goes down for the question and comes back after the Yes, and the
// main window, minimised and brought back, stays in front of it.
TEST_F(DemoMapEvents, NewSessionQuestionOfAReplayMinimisesAndRestoresTheMaps)
{
    QByteArray run2 = demoLines(1, 2);
    ASSERT_TRUE(run2.startsWith("$R"));
    run2.replace("\xA6R1\xA6", "\xA6R2\xA6");
    const QString logFile = m_dir.filePath(u"two_runs.log"_s);
    {
        QFile log(logFile);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(demoLines(0, 47) + run2);
    }

    auto *map
        = qobject_cast<TfrmCarTracker *>(m_window->openCommands().ShowBestMap(BestMap::Lap, true));
    ASSERT_NE(map, nullptr);
    map->show();
    QApplication::processEvents();
    ASSERT_TRUE(map->isWindow());
    ASSERT_TRUE(map->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Every time the main window goes down, noted as it happens.
    struct StateWatch : QObject
    {
        int minimised = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::WindowStateChange
                && static_cast<QWidget *>(watched)->isMinimized())
                ++minimised;
            return false;
        }
    } watch;
    m_window->installEventFilter(&watch);

    int asked = 0;
    bool mapDownWhenAsked = false;
    bool mainUpWhenAsked = false;
    SetQuestionHandler([&](const Question &question) {
        if (!question.text.startsWith(u"New Session Starting (R2)"_s))
            return QuestionAnswer::No;
        ++asked;
        mapDownWhenAsked = map->isMinimized();
        mainUpWhenAsked = !m_window->isMinimized() && watch.minimised == 1;
        return QuestionAnswer::Yes;
    });
    SetOpenFileHandler([&](const OpenFilePrompt &) { return std::optional<QString>(logFile); });
    SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(u"99"_s); });
    MainMenus &menus = m_window->menus();
    menus.item(u"mnuLoadFile"_s)->trigger();
    menus.item(u"mnuPlaybackSpeed"_s)->trigger();
    menus.item(u"mnuPlay"_s)->trigger();
    ASSERT_TRUE(test::waitFor([&] { return asked > 0 && !map->isMinimized(); }));
    m_window->removeEventFilter(&watch);
    SetOpenFileHandler({});

    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(mapDownWhenAsked);
    EXPECT_TRUE(mainUpWhenAsked);
    EXPECT_FALSE(map->isMinimized());
    EXPECT_FALSE(m_window->isMinimized());
    const QListWidget *announcements = m_window->ui().lstAnnouncements;
    ASSERT_GT(announcements->count(), 0);
    EXPECT_TRUE(announcements->item(0)->text().startsWith(u"Clear Data - New Session found."_s));
}

} // namespace
} // namespace vantrel
