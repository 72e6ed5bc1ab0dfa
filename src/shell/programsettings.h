#pragma once

#include "platform/tcolor.h"
#include "shell/printmargins.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

class IniFile;

// The program settings file: where it is, and the main window's own keys in it, as values the
// start-up reads and the Save Settings command writes back. Other windows and the decoder keep
// their own sections of the same file. No widget is touched here: the main window copies the
// values to and from its controls. Main thread.

// The file every reader opens: settingsBasePath + ".ini" when it exists, else the program file's
// path with ".ini" when that exists, else settingsBasePath + ".ini" (which then reads as
// defaults). The decoder finds the same file by the same rule.
QString ProgramSettingsFile(const QString &settingsBasePath, const QString &programFile);
// The file a save writes: always settingsBasePath + ".ini", so a file found beside the program
// is read but never written.
QString ProgramSettingsSaveFile(const QString &settingsBasePath);

// A font as the settings file keeps it; Style is the style set (bold 1, italic 2, underline 4,
// strike-out 8).
struct SettingsFont
{
    QString Name;
    int32_t Size = 0;
    int32_t Style = 0;
    TColor Color = 0;
};

// A font's keys (FontName, FontSize, FontStyle and, when asked, FontColor) in a section; keys
// that are missing leave the font's values.
void ReadSettingsFont(
    const IniFile &ini, const QString &section, SettingsFont &font, bool withColor);
void WriteSettingsFont(IniFile &ini, const QString &section, const SettingsFont &font);

// One column of a string grid: its header text and width in pixels.
struct GridColumn
{
    QString Title;
    int32_t Width = 0;
};

// Display colours of section [Colors].
struct ProgramColors
{
    TColor Application = 0xFFFFFF; // the main window; black in the dark style
    TColor SessionBest = 65280;
    TColor PersonalBest = 15130800;
    TColor TeamCar = 42495;
    TColor Highlight = 42495;
    TColor Announcement = 16776960;
    TColor Title = 12632256;
    TColor Flash = 255;
    TColor LappedCar = 12632256;
    TColor Shaded = 12632256;
    TColor DeltaR1 = 255;
    TColor DeltaR2 = 17919;
    TColor DeltaR3 = 42495;
    TColor DeltaR = 13353215;
    TColor DeltaG = 32768;
    TColor Warn = 42495;
    TColor Alert = 255;
};

// The main window's settings. Values whose default is a control's current state (sizes, fonts,
// grid columns) are filled from the controls before the file is read.
struct ProgramSettings
{
    // [Application]
    QString Version;
    bool Doublebuffered = true;
    bool UseSectionTime = false;
    int32_t WindowState = 0; // 0 normal, 1 minimised, 2 maximised
    SettingsFont ResultsFont; // font of the results panel
    int32_t PrintOrientation = 0; // 0 portrait, 1 landscape
    int32_t TimingWindows = 0;
    int32_t Maps = 0;
    int32_t Graphs = 0;
    // [QRank]
    int32_t QRankLap = -1;
    // [Print]
    PrintMargins Print;
    // [Playback]
    QString PlaybackPath;
    double PlaybackSpeed = 1.0;
    // [ClientSocket]: the session-transfer server, by default the timing server of a standard
    // installation on this machine.
    QString ClientSocketAddr = QStringLiteral("127.0.0.1");
    QString ClientSocketPort = QStringLiteral("50005");
    // [Log] Path, [Database] Path and LoadPath; folders end with "/".
    QString LogFolder;
    QString DatabaseFolder;
    QString DatabaseLoadPath;
    // [PitStops]
    int32_t PitStopTime = 150000;
    int32_t PitStopRange = 0;
    double FuelFlowRate = 0.0;
    int32_t WarningTheshold = 32;
    int32_t AlertTheshold = 34;
    double FuelCapacity = 18.5;
    int32_t MinimumTime = 0;
    int32_t PitStopDigits = 4;
    // [TimeGear] SessionFilter (the decoder's; written by the session parameters)
    QString SessionFilter;
    ProgramColors Colors;
    // [Layout]
    int32_t RowsToShade = 1;
    int32_t TopHeight = 0;
    int32_t ResultsWidth = 0;
    int32_t MapWidth = 0;
    int32_t MainPageTabIndex = 0;
    // The colour of cars about to be lapped, shared by the windows that mark them; the running
    // order keeps it in its own section.
    TColor PassAroundColor = 0x00A5FF;
    // [Team]
    int32_t GrowFont = 0;
    bool BoldFont = false;
    QString TeamCars;
    // [Options]
    int32_t FastLapMargin = 0;
    // [Announcements]
    SettingsFont AnnouncementsFont;
    int32_t AnnouncementsHeight = 0;
    // [SessionResults]
    std::vector<GridColumn> ResultsColumns;
    int32_t ResultsNumberColumn = -1; // the column titled "Nr"
    int32_t MaxLapTime = 120000;
    int32_t MaxTrackTime = 180000;
    int32_t LapFactor = 5;
    int32_t ResultsDigits = 4;
    double HoldTime = 50000.0;
    int32_t TowThreshold = 70000;
    // Read from the settings file and each display template, never written: below 1 the share of
    // an average lap, from 1 up the time units, under which "LTR" marks a lap nearly over.
    double LTRThreshold = 0.1;
    // [LiveSections]
    int32_t LiveSectionsDigits = 4;
    SettingsFont LiveSectionsFont;
    std::vector<GridColumn> LiveSectionsColumns;
    // [Reports]
    int32_t ReportDigits = 4;
    // [RelayServer]
    QString RelayServerAddress = QStringLiteral("0.0.0.0");
    QString RelayServerPort = QStringLiteral("9000");
    // Address ranges relay clients may come from; empty (never read) means the default ranges.
    QString RelayServerAllowedClients;
    // Relayed bytes a client may leave unread before it is closed; 0 until read, when the
    // relay's own default applies.
    int64_t RelayServerMaxUnsentBytes = 0;
};

// Menu captions that show a setting.
QString PlaybackSpeedCaption(double speed); // "Speed [1x]"
QString FilterSessionCaption(const QString &filter); // "Filter Session (disabled)" when empty
QString TeamCarCaption(const QString &teamCars); // "Set Team Car [12,7,3]"
QString RelayServerCaption(const QString &port); // "Relay Server (9000)"

// The log or database folder named in the file, ending with "/": created when missing; a
// relative path (a file from another system) or one that cannot be created falls back to
// dataFolder + fallbackName, and when that fails too to dataFolder itself.
QString ResolveWorkFolder(
    const QString &value, const QString &dataFolder, const QString &fallbackName);

// Reads the keys the start-up reads, over the values already in settings (which are the
// defaults), and applies their rules: the folder rule, speeds of 0 or less as 1, fuel capacities
// of 2 or less as 18.5, rows to shade and the lap factor at least 1, team cars normalised, the
// [SessionResults] columns over the current ones. timeUnit scales the default maximum lap and
// track times.
void ReadProgramSettings(
    const IniFile &ini, ProgramSettings &settings, const QString &dataFolder, int32_t timeUnit);

// The [SessionResults] column rule: for n = 0, 1, ... while "ColumnWidth_<n>" exists, a
// non-empty "ColumnTitle_<n>" (default the current header) sets column n's title and width,
// growing the list with columns of defaultWidth when needed; "LastTime" reads as "LapTime" and
// the column titled "Nr" becomes numberColumn. False, with nothing changed, when not even
// "ColumnWidth_0" exists.
bool ReadResultsColumns(const IniFile &ini, std::vector<GridColumn> &columns, int32_t &numberColumn,
    int32_t defaultWidth);

// Writes the results columns to section "SessionResults" as "ColumnTitle_<n>" and
// "ColumnWidth_<n>" from column 0 on. A non-empty list first drops every column key there, so
// columns the grid no longer has do not come back on the next read.
void WriteResultsColumns(IniFile &ini, const std::vector<GridColumn> &columns);

// The main window's keys of a save, in the order the file has always had them. Keys of its
// sections that the save does not own stay in the file.
void WriteProgramSettings(IniFile &ini, const ProgramSettings &settings);
// [Application] TimingWindows, Maps and Graphs: how many of those windows the save wrote.
void WriteWindowCounts(IniFile &ini, const ProgramSettings &settings);
// [ClientSocket] Addr and Port, the last keys of a save.
void WriteClientSocket(IniFile &ini, const ProgramSettings &settings);

} // namespace vantrel
