#pragma once

#include "shell/mainwindowhooks.h"
#include "trackmap/tfrmcartracker.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

namespace vantrel {

class IniFile;
class TemplateWindows;
class TfrmMain;
struct TrackMapValidation;

// How the main window makes, numbers, finds and rescales its track maps. Main thread.

// Whether the maps get taskbar buttons of their own: "detach" (exactly so cased) anywhere in the
// first parameter after the program.
bool DetachedWindows(const QStringList &arguments);

// What a map window uses of the main window.
MapWindowServices MainWindowMapServices(TfrmMain &main);

// Add Map: the lowest number whose map is hidden (or gone) is shown again under its old number
// and reloads its section; with every map showing a new one is made at the end. The map is
// captioned "Track Map " + n and named (and sectioned) "Map_" + n. make builds an unnamed map.
TfrmCarTracker *OpenTrackMapWindow(
    TemplateWindows &windows, const std::function<TfrmCarTracker *()> &make, const IniFile &ini);

// The primary map of the main window, or null.
TfrmCarTracker *PrimaryTrackMap(QWidget *main);
// Every map window of the main window: primary, analysis and numbered.
QList<TfrmCarTracker *> TrackMapWindows(QWidget *main);

// Makes the primary map (reading its settings from the program settings file) and registers
// Add Map, the analysis maps, the map family and layouts of the display templates and Fix Map
// with the main window.
TfrmCarTracker *InstallTrackMaps(TfrmMain &main);

// Saving the program settings: the primary map and the best-lap, best-splits and best-rolling-lap
// maps that exist, in that order, each writing its sections.
std::vector<MapSettingsStep> MapSettingsSteps(TfrmMain &main);
// Every numbered map that shows writes its section into ini and the default car colour into
// "CarColors.ini"; the count of them.
int32_t SaveNumberedMaps(TfrmMain &main, IniFile &ini);

// The feed realigned the map: every map rescales to its image and redraws.
void TrackMapsValidated(TfrmMain &main, const TrackMapValidation &result);

} // namespace vantrel
