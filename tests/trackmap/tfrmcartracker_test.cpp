/*
 * Drives the track map windows inside a main window running offline: their numbering, docking,
 * resizing, menus and saved settings. A fixture test calls start() with extra settings text, often
 * adds numbered maps with addMap(), and then looks at window states, saved keys or pixels. The
 * maps share one settings file, where [TrackMap] holds common values and a section such as [Map_0]
 * holds those of one window. The TrackMapDetach tests do without the fixture and check the command
 * line and the window's parent directly.
 */
#include "trackmap/tfrmcartracker.h"

#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/dockhost.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

const QString DemoMap
    = QStringLiteral(VANTREL_TEST_DATA_DIR "/../../../tools/feedsim/demo/demo_race.csv");

// The program offline in a temporary folder with its track maps installed; the settings file
// holds settingsText before the maps read it.
class TrackMapWindowTest : public testing::Test
{
protected:
    // settingsText continues the [TrackMap] section until it opens a section of its own, so keys
    // at its very start become shared map settings. A failed ASSERT here ends start() but not the
    // calling test.
    void start(const QString &settingsText = {})
    {
        ASSERT_TRUE(m_dir.isValid());
        // Questions get No, text prompts are cancelled and messages are dropped, so a test does
        // not wait for a user.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(); });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        m_window = std::make_unique<TfrmMain>(test::OfflineEnvironment(m_dir.path()), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        IniFile ini(m_window->ProgramSettingsFileName());
        IniFile extra;
        extra.setText(u"[TrackMap]\nfilename="_s + QDir::cleanPath(DemoMap) + u'\n' + settingsText);
        // Copied key by key into the program's settings, so whatever else the file already holds
        // stays there.
        for (const QString &section : extra.readSections()) {
            for (const QString &key : extra.readSection(section))
                ini.writeString(section, key, extra.readString(section, key, {}));
        }
        // On disk before InstallTrackMaps, because the maps take their settings from this file.
        ASSERT_TRUE(ini.updateFile());
        WindowRegistry registry;
        m_window->setStartupWindows(registry.createStartupWindows(m_window.get()));
        m_primary = InstallTrackMaps(*m_window);
        m_window->resize(1200, 800);
        m_window->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        if (m_window)
            m_window->close();
        // Destroyed while the handlers are still set, so a question asked during closing still
        // gets its answer.
        m_window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetUserMessageHandler({});
    }

    // Runs the command that adds a map and lets the events settle. The result is null if the
    // command gives back no TfrmCarTracker, so tests assert on it before use.
    TfrmCarTracker *addMap()
    {
        auto *map = qobject_cast<TfrmCarTracker *>(m_window->openCommands().AddMap());
        QApplication::processEvents();
        return map;
    }

    // Opens the file anew on each call, so it shows what has been written to disk and not what a
    // window still holds in memory.
    IniFile settings() const { return IniFile(m_window->ProgramSettingsFileName()); }

    // A picture to look at, not to compare: written only when VANTREL_GRAB_DIR names a folder.
    static void grab(QWidget *widget, const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("VANTREL_GRAB_DIR"))
            return;
        QApplication::processEvents();
        test::SaveImageToLookAt(widget->grab().toImage(), name);
    }

    QTemporaryDir m_dir;
    // A test that needs hooks fills them before start(), which passes them to the window's
    // constructor.
    MainWindowHooks m_hooks;
    // Declared after m_dir, so the window is destroyed before its folder is removed.
    std::unique_ptr<TfrmMain> m_window;
    TfrmCarTracker *m_primary = nullptr;
};

TEST_F(TrackMapWindowTest, PrimaryMapDrawsInTheMainWindowWithTheDemoMap)
{
    start();
    ASSERT_NE(m_primary, nullptr);
    EXPECT_EQ(PrimaryTrackMap(m_window.get()), m_primary);
    EXPECT_TRUE(m_primary->drawsInMainImage());
    EXPECT_EQ(m_primary->displayImage(), m_window->ui().imgTrackmap);
    EXPECT_TRUE(m_primary->isHidden()); // its own window stays hidden
    {
        // The model is read under the input lock, which is released at the end of this block,
        // before the calls on the map that follow.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        EXPECT_GT(m_window->session().model().TrackPoints.length(), 100);
        EXPECT_GT(m_window->session().model().PitPoints.length(), 10);
    }
    EXPECT_TRUE(m_primary->mapLoadMessage().isEmpty()) << m_primary->mapLoadMessage().toStdString();
    EXPECT_FALSE(m_primary->screenTrackPoints().empty());
    const QImage frame = m_window->ui().imgTrackmap->image();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), m_window->ui().imgTrackmap->size());
    // The track is drawn in its colour somewhere on the frame.
    const QPoint onTrack
        = m_primary->screenTrackPoints().at(m_primary->screenTrackPoints().size() / 2);
    // The sample is the middle point of the drawn track. No TrackColor was given to start(), so
    // the default grey is expected.
    EXPECT_EQ(frame.pixelColor(onTrack), QColor(0xC0, 0xC0, 0xC0));
    grab(m_window.get(), u"w47-main-window.png"_s);

    IniFile saved;
    // Saved into an empty IniFile in memory, so the keys found below can only come from this call.
    m_primary->SaveMapSettings(saved);
    EXPECT_EQ(saved.readString(u"frmCarTracker"_s, u"Docked"_s, {}), u"1"_s);
    EXPECT_EQ(saved.readString(u"frmCarTracker"_s, u"DockSite"_s, {}), u"pnlTrackMap"_s);
    EXPECT_TRUE(saved.valueExists(u"TrackMap"_s, u"TrackColor"_s));
}

// Notes whether a window was brought to the front since the last look.
class RaiseProbe : public QObject
{
public:
    explicit RaiseProbe(QWidget *window) { window->installEventFilter(this); }

    // Reads and clears the note in one step, so each look covers only what happened since the one
    // before.
    bool takeRaised() { return std::exchange(m_raised, false); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            m_raised = true;
        // Returning false passes the event on to the window; the probe only watches.
        return false;
    }

private:
    bool m_raised = false;
};

// A floating map that stays on top would cover the clock windows: a click on it, and checking
// Stay On Top, bring them back to the front; a map that is not on top leaves them be.
TEST_F(TrackMapWindowTest, MapOnTopBringsTheClocksToTheFront)
{
    start();
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    map->show();
    ASSERT_TRUE(map->isWindow());
    QWidget clock;
    clock.show();
    m_window->templateWindows().list(WindowFamily::Clock).push_back(&clock);
    RaiseProbe probe(&clock);
    QAction *onTop = map->menu()->item(u"mnuStayOnTop"_s);
    ASSERT_NE(onTop, nullptr);
    // The menu item starts out checked, and the first click below depends on that.
    ASSERT_TRUE(onTop->isChecked());

    map->MouseUp(Qt::NoModifier, 10, 10);
    EXPECT_TRUE(probe.takeRaised());

    // The first trigger unchecks the item and must not raise the clock. Only the second one,
    // further down, which checks it again, does.
    onTop->trigger();
    ASSERT_FALSE(onTop->isChecked());
    EXPECT_FALSE(probe.takeRaised());
    map->MouseUp(Qt::NoModifier, 10, 10);
    EXPECT_FALSE(probe.takeRaised());

    onTop->trigger();
    ASSERT_TRUE(onTop->isChecked());
    EXPECT_TRUE(probe.takeRaised());
}

TEST_F(TrackMapWindowTest, AddMapReusesTheLowestHiddenNumber)
{
    // Map_1 starts with colour 255 in the file. The test later writes 0xFF0000, so finding that
    // value proves the section was read again when the map was reopened.
    start(u"[Map_1]\nTrackColor=255\n"_s);
    std::vector<TfrmCarTracker *> maps;
    for (int n = 0; n < 3; ++n) {
        maps.push_back(addMap());
        ASSERT_NE(maps.back(), nullptr);
        EXPECT_EQ(maps.back()->objectName(), u"Map_"_s + QString::number(n));
        EXPECT_EQ(maps.back()->windowTitle(), u"Track Map "_s + QString::number(n));
        EXPECT_TRUE(maps.back()->isWindow());
        EXPECT_TRUE(maps.back()->isVisible());
    }
    // Map_0 has no section of its own and [TrackMap] names no colour, so the default applies; the
    // value under [Map_1] does not leak into it.
    EXPECT_EQ(maps[0]->settings().TrackColor, 0xC0C0C0);
    EXPECT_FALSE(maps[0]->screenTrackPoints().empty()); // a numbered map floats with the map
    grab(maps[0], u"w47-numbered-map.png"_s);

    // Closing only hides the map: the object survives with its number, and the next addMap()
    // returns the same pointer.
    maps[1]->close();
    IniFile ini = settings();
    ini.writeInteger(u"Map_1"_s, u"TrackColor"_s, 0xFF0000);
    ASSERT_TRUE(ini.updateFile());
    TfrmCarTracker *again = addMap();
    EXPECT_EQ(again, maps[1]);
    EXPECT_EQ(again->windowTitle(), u"Track Map 1"_s);
    EXPECT_EQ(again->objectName(), u"Map_1"_s);
    EXPECT_EQ(again->settings().TrackColor, 0xFF0000); // its own section, read again
    EXPECT_TRUE(again->isVisible());

    // No hidden map is left now, so a new one gets the next number, 3. The list holds four
    // windows, as the reopened map was not entered twice.
    TfrmCarTracker *fourth = addMap();
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->objectName(), u"Map_3"_s);
    EXPECT_EQ(m_window->templateWindows().list(WindowFamily::Map).size(), 4u);
}

TEST_F(TrackMapWindowTest, SaveSettingsWritesTheMapsIntoTheSettingsItSaves)
{
    // Both hooks must be set before start() constructs the window with them.
    m_hooks.mapSettingsSteps = &MapSettingsSteps;
    m_hooks.saveNumberedMaps = &SaveNumberedMaps;
    start();
    std::vector<TfrmCarTracker *> maps {addMap(), addMap(), addMap()};
    ASSERT_NE(maps[2], nullptr);
    // Changed in memory only; it reaches the file through the save below.
    maps[2]->settings().TrackWidth = 7;
    // Leaves Map_0 and Map_2 showing, which is why the saved count is 2 although three maps exist.
    maps[1]->close();
    QStringList captions;
    // Connected only after the set-up, so the titles collected do not include those set while the
    // window was started.
    QObject::connect(m_window.get(), &QWidget::windowTitleChanged, m_window.get(),
        [&captions](const QString &caption) { captions << caption; });

    m_window->saveProgramSettings();

    const IniFile ini = settings();
    // Only the numbered maps that show are counted, and their writes survive the settings'
    // own write.
    EXPECT_EQ(ini.readInteger(u"Application"_s, u"Maps"_s, -1), 2);
    EXPECT_EQ(ini.readInteger(u"Map_2"_s, u"TrackWidth"_s, -1), 7);
    EXPECT_TRUE(ini.sectionExists(u"Map_0"_s));
    EXPECT_TRUE(ini.sectionExists(u"frmCarTracker"_s));
    // A step's caption starts with its result; the next step appends its own text to it.
    const auto shown = [&captions](const QString &start) {
        return std::count_if(captions.cbegin(), captions.cend(),
            [&start](const QString &caption) { return caption.startsWith(start); });
    };
    EXPECT_GT(shown(u"Saved Primary Map Settings: "_s), 0) << captions.join(u'\n').toStdString();
    EXPECT_EQ(shown(u"Saved BestLap Map Settings"_s), 0); // no best-lap map was made
    EXPECT_GT(shown(u"Saved Maps Settings: "_s), 0);
}

TEST_F(TrackMapWindowTest, NumberedMapInheritsSharedColourAndKeepsItsOwn)
{
    // The first two keys land in [TrackMap]. Map_0 takes TrackColor 65535 from there because its
    // own section has none, but its own LabelColor 32 wins over the shared 16, which the primary
    // map uses.
    start(u"TrackColor=65535\nLabelColor=16\n[Map_0]\nLabelColor=32\n"_s);
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->settings().TrackColor, 65535);
    EXPECT_EQ(map->settings().LabelColor, 32);
    EXPECT_EQ(m_primary->settings().LabelColor, 16);
}

TEST_F(TrackMapWindowTest, RefreshIntervalIsTheDefaultUntilATemplateLoads)
{
    // The file says 250 from the start, yet freshly made maps run at 100 until LoadMapSettings is
    // called on them.
    start(u"RefreshInterval=250\n"_s);
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    for (TfrmCarTracker *window : {m_primary, map})
        EXPECT_EQ(window->refreshInterval(), 100) << window->objectName().toStdString();
    EXPECT_DOUBLE_EQ(map->speedFactor(), 1.0);

    // A display template (or Load Settings) applies the stored value.
    const IniFile ini = settings();
    for (TfrmCarTracker *window : {m_primary, map}) {
        window->LoadMapSettings(ini);
        EXPECT_EQ(window->refreshInterval(), 250) << window->objectName().toStdString();
    }

    // A timer with interval 0 would fire on every pass of the event loop. After the resize both
    // the stored interval and the timer are back at 100.
    map->setRefreshInterval(0);
    map->FormResize(map);
    EXPECT_EQ(map->refreshInterval(), 100);
    EXPECT_EQ(map->displayTimer().interval(), 100);
}

TEST_F(TrackMapWindowTest, ResizingANumberedMapLeavesTheMainWindowAlone)
{
    start();
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    QAction *flip = m_window->menus().item(u"mnuFlipwithTrackMap"_s);
    ASSERT_NE(flip, nullptr);
    // Remembered before the resize, so the test compares before with after instead of assuming one
    // state.
    const bool flipVisible = flip->isVisible();
    map->resize(640, 480);
    // Called directly as well, so the check does not depend on when the resize event arrives.
    map->FormResize(map);
    QApplication::processEvents();
    EXPECT_TRUE(m_window->ui().pnlTrackMap->isVisible());
    EXPECT_EQ(flip->isVisible(), flipVisible);
    // The drawing bitmap has to follow the size of the image it is shown in.
    EXPECT_EQ(map->drawBitmap().size(), map->ownImage()->size());

    // The primary map in a window of its own hides the main window's map panel.
    m_primary->UnDock();
    QApplication::processEvents();
    EXPECT_FALSE(m_primary->drawsInMainImage());
    EXPECT_TRUE(m_primary->isVisible());
    EXPECT_FALSE(m_window->ui().pnlTrackMap->isVisible());
}

TEST_F(TrackMapWindowTest, DropsFollowTheDockingRules)
{
    start();
    TfrmCarTracker *target = addMap();
    TfrmCarTracker *dropped = addMap();
    TfrmCarTracker *late = addMap();
    ASSERT_TRUE(target && dropped && late);
    target->setGeometry(120, 90, 500, 300);
    QApplication::processEvents();
    // Read after the events are processed, so it is the rectangle the window really got, not just
    // the one asked for.
    const QRect targetRect = target->geometry();

    QAction *lock = m_window->menus().item(u"mnuDisableDocking"_s);
    ASSERT_NE(lock, nullptr);
    lock->setChecked(true);
    // With docking locked the drop is refused and the target keeps floating.
    EXPECT_FALSE(target->dropWindow(dropped)); // docking locked
    EXPECT_TRUE(target->isWindow());
    lock->setChecked(false);

    // Dropping one floating map on another moves both into the dock host, so neither is a window
    // of its own any more.
    ASSERT_TRUE(target->dropWindow(dropped));
    TfrmDockHost *host = m_window->docking().dockHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->geometry(), targetRect); // the empty host took the map's place
    EXPECT_FALSE(target->isWindow());
    EXPECT_FALSE(dropped->isWindow());

    // A map that is already docked takes no further drops, and the refused map stays afloat.
    EXPECT_FALSE(target->dropWindow(late)); // target is docked now
    EXPECT_TRUE(late->isWindow());
}

// A dock site name as the settings file gives it, and the site the map must end up in. The two
// differ where the name is unknown or not allowed for a numbered map; pgMaster is then used.
struct SiteCase
{
    const char *site;
    DockSite expected;
};

// Joins the window fixture with a parameter, so each SiteCase gets a main window and a temporary
// folder of its own.
class TrackMapDocking : public TrackMapWindowTest, public testing::WithParamInterface<SiteCase>
{
};

TEST_P(TrackMapDocking, DocksAtItsSiteAndSavesIt)
{
    const SiteCase &c = GetParam();
    start(u"[Map_0]\nDocked=1\nDockSite="_s + QString::fromLatin1(c.site) + u'\n');
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    // The map docks by itself while being added; the test does nothing but supply the settings.
    EXPECT_EQ(m_window->docking().siteOf(map), c.expected);
    EXPECT_FALSE(map->isWindow());

    IniFile saved;
    map->SaveMapSettings(saved);
    EXPECT_EQ(saved.readString(u"Map_0"_s, u"Docked"_s, {}), u"1"_s);
    // The site in use is saved, not the text that was read: for "unknown" the file then says
    // pgMaster.
    EXPECT_EQ(saved.readString(u"Map_0"_s, u"DockSite"_s, {}), DockSiteName(c.expected));

    // Floating again at the saved rectangle.
    saved.writeBool(u"Map_0"_s, u"Docked"_s, false);
    saved.writeBool(u"Map_0"_s, u"Visible"_s, true);
    // Loading into an existing map also moves it: with Docked off it leaves its site and becomes a
    // window again.
    map->LoadMapSettings(saved);
    EXPECT_TRUE(map->isWindow());
    EXPECT_EQ(m_window->docking().siteOf(map), DockSite::None);
}

// The site text doubles as the test's name, so every case needs a different one made of letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Sites, TrackMapDocking,
    testing::Values(SiteCase {"pgMaster", DockSite::pgMaster},
        SiteCase {"pgMain", DockSite::pgMain}, SiteCase {"pgPageControl", DockSite::pgPageControl},
        // Only the primary map draws in the main window's map panel.
        SiteCase {"pnlTrackMap", DockSite::pgMaster}, SiteCase {"unknown", DockSite::pgMaster}),
    [](const testing::TestParamInfo<SiteCase> &info) { return std::string(info.param.site); });

TEST_F(TrackMapWindowTest, UndockAllFloatsDockedMaps)
{
    start(u"[Map_0]\nDocked=1\nDockSite=pgMaster\n"_s);
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(map->isWindow());
    // Triggers the main window's own menu item, so the whole path from the menu to the docked map
    // is covered.
    m_window->menus().item(u"mnuUndockAll"_s)->trigger();
    EXPECT_TRUE(map->isWindow());
    EXPECT_EQ(m_window->docking().siteOf(map), DockSite::None);
    EXPECT_TRUE(m_primary->drawsInMainImage()); // the primary map stays in its panel
}

TEST_F(TrackMapWindowTest, SavedPlacementOffTheDesktopComesBackOnIt)
{
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // Left lies 1000 pixels past the right edge of the desktop, while Top is fine and must stay as
    // it is.
    start(u"[Map_0]\nDocked=0\nVisible=1\nLeft="_s + QString::number(desktop.right() + 1000)
        + u"\nTop=10\nWidth=300\nHeight=200\n"_s);
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    // The map is pushed back until its right side meets the edge. On a desktop from 0 to 1919 the
    // saved Left is 2919 and the restored one 1620, since 1620 + 300 = 1920.
    EXPECT_EQ(map->restoredPosition().x() + 300, desktop.left() + desktop.width());
    EXPECT_EQ(map->restoredPosition().y(), 10);
    // QRect::right() is x + width - 1, so here it equals the desktop's right() with no correction.
    EXPECT_EQ(map->savedRect().right(), desktop.right());
}

TEST_F(TrackMapWindowTest, MenuChecksComeBackFromTheWindowsSection)
{
    // Sets two menu checks through the file; the items not named here show the state they have
    // from creation.
    start(u"[Map_0]\nmnuHideAllCars=1\nmnuShowOverTake=1\n"_s);
    TfrmCarTracker *map = addMap();
    ASSERT_NE(map, nullptr);
    MapOptionMenu *menu = map->menu();
    EXPECT_TRUE(menu->checked(u"mnuHideAllCars"_s));
    EXPECT_TRUE(menu->checked(u"mnuShowOverTake"_s)); // checked from the file ...
    EXPECT_FALSE(menu->item(u"mnuShowOverTake"_s)->isVisible()); // ... yet still hidden
    EXPECT_FALSE(menu->checked(u"mnuUseClassColor"_s)); // unchecked at creation
    EXPECT_TRUE(menu->checked(u"mnuAutoresize"_s));
    EXPECT_FALSE(menu->item(u"mnuPassAround"_s)->isEnabled());

    IniFile saved;
    map->SaveMapSettings(saved);
    EXPECT_EQ(saved.readString(u"Map_0"_s, u"mnuHideAllCars"_s, {}), u"1"_s);
    EXPECT_EQ(saved.readString(u"Map_0"_s, u"N1"_s, {}), u"0"_s);
}

// A full argument list, program name included, and whether it asks for detached windows.
struct DetachCase
{
    QStringList arguments;
    bool detached;
};

TEST(TrackMapDetach, OnlyTheFirstParameterCounts)
{
    // "/nodetachnow" counts because the word may stand anywhere in the parameter, "-Detach" does
    // not because case matters, and "-detach" after "-OFFLINE" comes too late. With the program
    // name alone there is no parameter to look at.
    const std::vector<DetachCase> cases {
        {{u"vantrel"_s, u"-detach"_s}, true},
        {{u"vantrel"_s, u"/nodetachnow"_s}, true},
        {{u"vantrel"_s, u"-Detach"_s}, false},
        {{u"vantrel"_s, u"-OFFLINE"_s, u"-detach"_s}, false},
        {{u"vantrel"_s}, false},
    };
    for (const DetachCase &c : cases)
        EXPECT_EQ(DetachedWindows(c.arguments), c.detached) << c.arguments.join(u' ').toStdString();
}

TEST(TrackMapDetach, DetachedMapHasNoTransientParent)
{
    QWidget main;
    main.show();
    // Both settings are tried: an attached map must have a transient parent and a detached one
    // must have none.
    for (const bool detached : {false, true}) {
        MapWindowServices services;
        services.detached = detached;
        TfrmCarTracker map(TfrmCarTracker::Kind::Numbered, services, &main);
        map.setObjectName(u"Map_0"_s);
        map.show();
        // A widget has no window handle until its native window exists, so the map is shown first.
        ASSERT_NE(map.windowHandle(), nullptr);
        EXPECT_EQ(map.windowHandle()->transientParent() == nullptr, detached);
    }
}

} // namespace
} // namespace vantrel
