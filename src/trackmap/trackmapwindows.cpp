/*
 * Builds the program's track maps (one primary, three analysis and the numbered ones) and ties
 * them to the main window. InstallTrackMaps gathers the services once and copies them into each
 * closure that makes a map, so a map reaches the session, docking and settings through them.
 * Template loading and saving go through loadMap and saveMap, which rely on the object name as the
 * settings section. Refreshes from the parse loop reach the primary and analysis maps through a
 * MapRefreshTarget each. The closures hold the main window by reference, so none may run after it
 * is gone.
 */
#include "trackmap/trackmapwindows.h"

#include "model/trackmapvalidation.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "session/windowrefresh.h"
#include "shell/correctioncommands.h"
#include "shell/dockmanager.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/windowopencommands.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/mapprintenvironment.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString PrimaryName = QString::fromUtf16(PrimaryMapSection);

// The template loader and Add Map both hand a map its section: the first load under its final
// name completes its creation, every later one reloads.
void loadMap(QWidget *window, const IniFile &ini, const QString &section)
{
    // The hooks pass a plain widget; one that is not a track map casts to null and is left alone.
    auto *map = qobject_cast<TfrmCarTracker *>(window);
    if (!map)
        return;
    if (!map->created()) {
        // FormCreate gets the ini file but no section, so the object name has to be in place
        // before the call.
        map->setObjectName(section);
        map->FormCreate(&ini);
    } else {
        map->LoadMapSettings(ini, section);
    }
}

void saveMap(QWidget *window, IniFile &ini, const QString &section)
{
    auto *map = qobject_cast<TfrmCarTracker *>(window);
    if (!map)
        return;
    // SaveMapSettings takes no section either, so a map saved under another one is renamed first
    // and keeps that name afterwards. An empty section lets the current name stand.
    if (!section.isEmpty() && map->objectName() != section)
        map->setObjectName(section);
    map->SaveMapSettings(ini);
}

// How the parse loop's refreshes reach a map: the map is marked stale under the loop's lock;
// an analysis map is drawn once the loop has let go of it, the primary map at its next timer
// refresh. Owned by the main window; a map that is gone is skipped.
class MapRefreshTarget : public QObject, public RefreshTarget
{
public:
    // The owner is the main window and the map is held weakly, so the target can outlive its map.
    // It then reports not shown and type Other, and ignores both refresh calls.
    MapRefreshTarget(TfrmCarTracker *map, QObject *owner)
        : QObject(owner)
        , m_map(map)
    { }

    // isVisible is also false when a parent is hidden, so a docked map on a page out of view
    // counts as not shown.
    bool shown() const override { return m_map && m_map->isVisible(); }
    MapDisplayType displayType() const override
    {
        if (!m_map)
            return MapDisplayType::Other;
        // The first ticked item in this order decides: with both Compare2Laps and VsBestLap ticked
        // the answer is Compare2Laps. With none ticked it is Other.
        const MapOptionMenu &menu = *m_map->menu();
        if (menu.checked(u"mnuCompare2Laps"_s))
            return MapDisplayType::Compare2Laps;
        if (menu.checked(u"mnuDisplayTypeVsBestLap"_s))
            return MapDisplayType::VsBestLap;
        if (menu.checked(u"mnuDisplayTypeVsBestSplits"_s))
            return MapDisplayType::VsBestSplits;
        if (menu.checked(u"mnuDisplayTypeVsBestRollingLap"_s))
            return MapDisplayType::VsBestRollingLap;
        return MapDisplayType::Other;
    }
    void setRedrawPending() override
    {
        if (m_map)
            m_map->setRedrawPending();
    }
    void refresh() override
    {
        if (!m_map)
            return;
        // The zero timer runs when control is back in the event loop, so the drawing does not
        // happen inside the caller's locked section. With the map as its context the call is
        // dropped if the map is destroyed first.
        if (m_map->isPrimary())
            m_map->setRedrawPending();
        else
            QTimer::singleShot(0, m_map, [map = m_map] { map->redrawLayer(); });
    }

private:
    QPointer<TfrmCarTracker> m_map;
};

void rescale(TfrmCarTracker *map)
{
    // FormResize is handed the image the map draws on, not the map itself; a map without one is
    // skipped.
    if (MapImageView *image = map->displayImage())
        map->FormResize(image);
}

} // namespace

bool DetachedWindows(const QStringList &arguments)
{
    // Argument 0 is the program, so the size test guards the access to argument 1. "-detach" and
    // "nodetach" both match, "-Detach" does not.
    return arguments.size() > 1 && arguments.at(1).contains(u"detach"_s, Qt::CaseSensitive);
}

// Plain values such as the folders and the detached flag are fixed at this call. The lambdas ask
// the main window again each time, so changed colours, margins or a new settings file name reach
// maps that are already open.
MapWindowServices MainWindowMapServices(TfrmMain &main)
{
    MapWindowServices services;
    LiveSession &session = main.session();
    services.model = &session.model();
    services.lock = &session.input().InputLock;
    services.docking = &main.docking();
    services.mainWindow = &main;
    services.mainImage = main.ui().imgTrackmap;
    const ProgramLocation &location = main.environment().location;
    services.registryFile = location.registryFile;
    services.detached = DetachedWindows(main.environment().arguments);
    services.programFolder = QFileInfo(location.programFile).absolutePath();
    services.settingsFile = [&main] { return main.ProgramSettingsFileName(); };
    services.printEnvironment = [&main] {
        const ProgramSettings &settings = main.settings();
        const ProgramColors &colors = settings.Colors;
        MapPrintEnvironment environment;
        environment.margins = settings.Print;
        environment.title = main.environment().title;
        environment.deltaColors
            = {colors.DeltaR1, colors.DeltaR2, colors.DeltaR3, colors.DeltaR, colors.DeltaG};
        environment.ReportDigits = settings.ReportDigits;
        environment.UseAliasNames = main.menuOptions().UseAlternateSectionNames;
        environment.ExcludeOtherClasses = main.menuOptions().ExcludeOtherClasses;
        return environment;
    };
    services.dataFolder = QFileInfo(main.ProgramSettingsFileName()).absolutePath();
    services.primaryMapFloats = [&main] {
        // The results panel takes the room the map panel leaves.
        main.ui().collapseMapPanel();
        // Looked up by name at each call; primaryMapDocked makes the item visible again.
        if (auto *flip = main.findChild<QAction *>(u"mnuFlipwithTrackMap"_s))
            flip->setVisible(false);
    };
    services.primaryMapMoved = [&main] {
        // Each linked clock keeps its offset to the map; the clock window's slot decides.
        for (const QPointer<QWidget> &clock : main.templateWindows().list(WindowFamily::Clock))
            if (clock)
                QMetaObject::invokeMethod(clock.data(), "FollowTrackMap");
    };
    services.bringCustomWindowsToFront = [&main] { main.BringCustomWindowsToFront(); };
    services.primaryMapDocked = [&main] {
        auto *flip = main.findChild<QAction *>(u"mnuFlipwithTrackMap"_s);
        if (flip)
            flip->setVisible(true);
        // Without the flip item the panel is restored with false, as if the item were unticked.
        main.ui().restoreMapPanel(flip && flip->isChecked());
    };
    services.teamCars = [&main] { return main.settings().TeamCars; };
    services.setTeamCars = [&main](const QString &list) {
        // An unknown first number clears the team car, as the status tick does.
        main.frameCommands().applyTeamCarList(list, true);
    };
    services.processTrackRecord
        = [&main](const QString &record) { return main.session().ProcessTrackRecord(record); };
    services.announce = [&main](const QString &text) { main.AddAnnouncement(text); };
    services.showLegend = [&main] {
        // The legend is searched for when the command is used, so it may be created after these
        // services. show alone does not lift a legend that is already visible, hence the raise.
        if (auto *legend = main.findChild<QWidget *>(u"frmLegend"_s)) {
            legend->show();
            legend->raise();
        }
    };
    return services;
}

TfrmCarTracker *OpenTrackMapWindow(
    TemplateWindows &windows, const std::function<TfrmCarTracker *()> &make, const IniFile &ini)
{
    std::vector<QPointer<QWidget>> &maps = windows.list(WindowFamily::Map);
    std::vector<bool> showing;
    showing.reserve(maps.size());
    // isHidden looks at the map's own state only: a docked map on a page out of view still counts
    // as showing and is not taken for reuse.
    for (const QPointer<QWidget> &map : maps)
        showing.push_back(map && !map->isHidden());
    // The index is also the map's number. With maps 0, 1 and 2 where only 1 is hidden, n is 1 and
    // that map returns as "Track Map 1"; with all three showing n is 3, equal to the size, and a
    // fourth slot is added.
    const size_t n = size_t(ReusableWindowIndex(showing));
    if (n == maps.size())
        maps.emplace_back();
    auto *map = qobject_cast<TfrmCarTracker *>(maps[n].data());
    if (!map) {
        map = make ? make() : nullptr;
        // The slot added above then stays empty; it counts as not showing, so a later call can
        // fill it.
        if (!map)
            return nullptr;
        maps[n] = map;
    }
    const QString number = QString::number(n);
    SetWindowTag(map, int32_t(n));
    map->setWindowTitle(u"Track Map "_s + number);
    loadMap(map, ini, u"Map_"_s + number);
    // loadMap names only a map it creates; a reused one gets its name here.
    map->setObjectName(u"Map_"_s + number);
    map->show();
    map->FormResize(map); // a map shown again at its old size gets no resize of its own
    return map;
}

TfrmCarTracker *PrimaryTrackMap(QWidget *main)
{
    // The search covers the whole object tree and needs both the type and the name, so a numbered
    // map is not mistaken for the primary one.
    return main ? main->findChild<TfrmCarTracker *>(PrimaryName) : nullptr;
}

QList<TfrmCarTracker *> TrackMapWindows(QWidget *main)
{
    return main ? main->findChildren<TfrmCarTracker *>() : QList<TfrmCarTracker *>();
}

std::vector<MapSettingsStep> MapSettingsSteps(TfrmMain &main)
{
    std::vector<MapSettingsStep> steps;
    const auto add = [&steps](QWidget *window, const QString &name) {
        // A map that does not exist casts to null and adds no step. Each step keeps a bare
        // pointer, so the steps must run before their maps are destroyed.
        if (auto *map = qobject_cast<TfrmCarTracker *>(window))
            steps.push_back({name, [map](IniFile &ini) { map->SaveMapSettings(ini); }});
    };
    add(PrimaryTrackMap(&main), u"Primary"_s);
    add(main.openCommands().bestMap(BestMap::Lap), u"BestLap"_s);
    add(main.openCommands().bestMap(BestMap::Splits), u"BestSplits"_s);
    add(main.openCommands().bestMap(BestMap::RollingLap), u"BestRollingLap"_s);
    return steps;
}

int32_t SaveNumberedMaps(TfrmMain &main, IniFile &ini)
{
    int32_t count = 0;
    for (TfrmCarTracker *map : TrackMapWindows(&main)) {
        // The primary and analysis maps are left to MapSettingsSteps, which would otherwise write
        // them a second time.
        if (map->kind() != TfrmCarTracker::Kind::Numbered || !map->isVisible())
            continue;
        map->SaveMapSettings(ini);
        map->SaveDefaultCarColor();
        ++count;
    }
    return count;
}

TfrmCarTracker *InstallTrackMaps(TfrmMain &main)
{
    const MapWindowServices services = MainWindowMapServices(main);
    TemplateWindows &templates = main.templateWindows();
    // The family's factory returns a map that is not created yet; loadMap completes it once the
    // section is known.
    templates.registerFamily(WindowFamily::Map,
        {[services](QWidget *owner) -> QWidget * {
             return new TfrmCarTracker(TfrmCarTracker::Kind::Numbered, services, owner);
         },
            &loadMap, &saveMap});
    main.openCommands().setAddMapCommand([&main, services]() -> QWidget * {
        // The settings file is opened at each Add Map, so the new map reads what was last written
        // there.
        const IniFile ini(main.ProgramSettingsFileName());
        return OpenTrackMapWindow(
            main.templateWindows(),
            [&main, services] {
                return new TfrmCarTracker(TfrmCarTracker::Kind::Numbered, services, &main);
            },
            ini);
    });
    main.openCommands().setBestMapFactory(
        [services, &main](QWidget *owner, BestMap kind) -> QWidget * {
            auto *map = new TfrmCarTracker(TfrmCarTracker::Kind::Analysis, services, owner);
            map->setObjectName(BestMapName(kind));
            map->FormCreate();
            // Each of the main window's analysis maps shows its own comparison.
            const QString type = kind == BestMap::Lap ? u"mnuDisplayTypeVsBestLap"_s
                : kind == BestMap::Splits             ? u"mnuDisplayTypeVsBestSplits"_s
                                                      : u"mnuDisplayTypeVsBestRollingLap"_s;
            // Triggered after FormCreate, so this choice is applied on top of the state that
            // FormCreate leaves.
            if (QAction *item = map->menu()->item(type))
                item->trigger();
            RefreshTargets &targets = main.session().windowRefresh().targets();
            // A reference to the pointer inside the session's targets: assigning slot below is
            // what connects this map to the parse loop's refreshes.
            RefreshTarget *&slot = kind == BestMap::Lap ? targets.BestLapMap
                : kind == BestMap::Splits               ? targets.BestSplitsMap
                                                        : targets.BestRollingLapMap;
            slot = new MapRefreshTarget(map, &main);
            return map;
        });
    // The primary and analysis maps keep fixed names, so these hooks ignore the section they are
    // given and use the object name.
    const WindowLayoutHooks layout {[](QWidget *window, const IniFile &ini, const QString &) {
                                        loadMap(window, ini, window->objectName());
                                    },
        [](QWidget *window, IniFile &ini, const QString &) {
            saveMap(window, ini, window->objectName());
        }};
    templates.registerLayout(PrimaryName, layout);
    for (const BestMap kind : {BestMap::Lap, BestMap::Splits, BestMap::RollingLap})
        templates.registerLayout(BestMapName(kind), layout);
    main.correctionCommands().scaleTrackMaps = [&main] {
        for (TfrmCarTracker *map : TrackMapWindows(&main))
            rescale(map);
    };

    // Undock All floats the numbered and analysis maps after the windows the shell knows.
    if (QAction *undockAll = main.menus().item(u"mnuUndockAll"_s)) {
        // Qt runs slots in the order they were connected, so this one follows those already
        // connected to the item. The maps are collected before the first UnDock, so changes it
        // makes to the window list cannot upset the loop.
        QObject::connect(undockAll, &QAction::triggered, &main, [&main] {
            QList<QWidget *> maps;
            for (const QPointer<QWidget> &map : main.templateWindows().list(WindowFamily::Map))
                maps.append(map);
            for (const BestMap kind : {BestMap::Lap, BestMap::Splits, BestMap::RollingLap})
                maps.append(main.openCommands().bestMap(kind));
            for (QWidget *window : maps) {
                auto *map = qobject_cast<TfrmCarTracker *>(window);
                if (map && main.docking().isDocked(map))
                    map->UnDock();
            }
        });
    }

    auto *primary = new TfrmCarTracker(TfrmCarTracker::Kind::Primary, services, &main);
    primary->setObjectName(PrimaryName);
    primary->FormCreate();
    main.session().windowRefresh().targets().frmCarTracker = new MapRefreshTarget(primary, &main);
    // The Dock/Undock item names what it will do; borders belong to a floating map only.
    const bool inMainWindow = primary->drawsInMainImage();
    // Read after FormCreate has settled where the map draws: in the main window the item says
    // "Undock" and the two border items are hidden, while a floating map gets "Dock" and shows
    // them.
    if (QAction *dock = primary->menu()->item(u"mnuDockMap"_s))
        dock->setText(inMainWindow ? u"Undock"_s : u"Dock"_s);
    for (const QString &name : {u"mnuHideBorders"_s, u"mnuStayOnTop"_s}) {
        if (QAction *action = primary->menu()->item(name))
            action->setVisible(!inMainWindow);
    }
    return primary;
}

void TrackMapsValidated(TfrmMain &main, const TrackMapValidation &result)
{
    // The maps are rescaled before the message, so they do not wait for the user to answer it.
    if (result.rescaleMaps) {
        for (TfrmCarTracker *map : TrackMapWindows(&main))
            rescale(map);
    }
    if (!result.message.isEmpty())
        ShowUserMessage(UserMessageKind::Information, result.message);
}

} // namespace vantrel
