#pragma once

#include "shell/programsettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class IniFile;

// The rules of the display templates that need no window: which file a load or save uses, how a
// template's grid columns read, the keys a save writes, the points table. A display template is
// a settings file in the program settings file's format, one per session type beside it. The
// shell's DisplayTemplates applies these to the windows. Main thread, like the settings files.

// The six session-type items of the Layout menu, in the order start-up and save look for a
// checked one.
const QStringList &TemplateSessionItems();

// "_" + the item's name without "mnu" + ".ini" ("_RaceOval.ini" for mnuRaceOval).
QString TemplateFileSuffix(const QString &itemName);
// The template of an item: the settings file with the suffix in place of its ".ini".
QString TemplateFileFor(const QString &settingsFile, const QString &itemName);
// The run type a session-type item sets when clicked ("R", "P" or "Q"); empty for other items.
QString TemplateRunType(const QString &itemName);

// Who asked for a template load.
enum class TemplateSender {
    MainWindow, // start-up: the program settings file and the start-up-only keys
    SessionItem, // one of the six session-type items
    LoadItem, // mnuLoadTemplate: a file chosen in the open dialog
    Other, // the file the last load took, or the dialog when there was none
};

struct TemplateLoadChoice
{
    QString fileName; // taken as it is, or the name the dialog offers first
    bool askUser = false; // show the open dialog
    QString runType; // the session's new run type; empty leaves it
};

// Step one of a load. itemChecked is the session-type item's state when the handler runs (a
// clicked radio item is already checked; one the feed passes unchecked leaves the run type).
TemplateLoadChoice ChooseLoadTemplate(TemplateSender sender, const QString &itemName,
    bool itemChecked, const QString &programSettingsFile, const QString &lastLoadedFile);

// A template file that does not exist gives way to the program settings file.
QString ExistingTemplateOr(const QString &fileName, const QString &programSettingsFile,
    const std::function<bool(const QString &)> &exists);

// The file a save without dialog writes: the template of the first checked session type in
// TemplateSessionItems order, else the program settings file.
QString PresetTemplateFile(const QStringList &checkedItems, const QString &settingsFile);

// The results columns of a template: for n = 0, 1, ... while "ColumnWidth_<n>" exists in
// [SessionResults], a non-empty "ColumnTitle_<n>" (default: current column n's title) is kept as
// the next column with "ColumnWidth_<n>" (default: current column n's width); "LastTime" reads as
// "LapTime", "Nr" marks the car-number column; empty titles are dropped. When nothing was kept
// the grid takes the default columns of the session type (useDefault); otherwise at least 5
// columns, the current ones filling up.
struct TemplateResultsColumns
{
    std::vector<GridColumn> columns;
    int32_t numberColumn = -1;
    bool useDefault = false;
};
TemplateResultsColumns ReadTemplateResultsColumns(
    const IniFile &ini, const std::vector<GridColumn> &current, int32_t currentNumberColumn);

// The live-sections columns of a template: for n = 0, 1, ... while "ColumnWidth_<n>" exists in
// [LiveSections], title and width of column n (defaults: the current ones; "Laps" reads as
// "Lap"); then at least 12 columns, the current ones filling up.
std::vector<GridColumn> ReadTemplateLiveSectionsColumns(
    const IniFile &ini, const std::vector<GridColumn> &current);

// The main window's template values the program settings do not hold.
struct TemplateExtras
{
    int32_t RowSpace = -2;
    double DiffThreshold = 1.05;
    int32_t BrakeThreshold = 0;
    int32_t MinimumRequiredTime = 0;
    int32_t PitBoxToPitOutTime = 0;
};

// The keys a load reads over the current values. startup: the load of the program settings file
// at start-up, which alone reads fonts, colours, pit thresholds, rows to shade and the lap and
// track time limits (scaled by timeUnit). Columns are read separately.
void ReadTemplateValues(const IniFile &ini, bool startup, int32_t timeUnit,
    ProgramSettings &settings, TemplateExtras &extras);

// The main window's keys of a save, before the windows save theirs: colours, pit thresholds and
// the [SessionResults] and [Telemetry] values. Keys the save does not own stay in the file.
void WriteTemplateValues(
    IniFile &ini, const ProgramSettings &settings, const TemplateExtras &extras);
// The grid columns and layout keys after the main window's section; the fonts only on closing.
// Column keys beyond the current column counts are removed; other keys stay.
void WriteTemplateLayout(
    IniFile &ini, const ProgramSettings &settings, const TemplateExtras &extras, bool onClosing);

// "Points.txt": section "Points", keys "P1", "P2", ...: index p holds the points of position p
// for the unbroken run from 1; the table is one longer than the first missing position.
std::vector<int32_t> ReadPointsTable(const IniFile &ini);

// The map folder and file a template names. A folder that does not exist gives way to
// fallbackFolder; an empty current file takes the template's; a file that does not exist is
// looked for in the folder by its bare name.
struct MapFiles
{
    QString folder; // ends with "/"
    QString file;
};
MapFiles ReadTemplateMapFiles(const IniFile &ini, const MapFiles &current,
    const QString &fallbackFolder, const std::function<bool(const QString &)> &exists);

} // namespace vantrel
