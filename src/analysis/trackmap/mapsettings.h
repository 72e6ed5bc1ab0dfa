#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

namespace vantrel {

class IniFile;

// The stored options of one track-map window: placement, colours, sizes, thresholds, fonts and
// the map file, as read from and written to a settings file. The window owns its record and
// applies it; these routines only read, bound and write values. Main thread, no lock.

// The section every map shares: the primary map's options and every other map's defaults.
inline constexpr char16_t MapSharedSection[] = u"TrackMap";
// The primary map's own section (its object name).
inline constexpr char16_t PrimaryMapSection[] = u"frmCarTracker";

// A font kept as four keys: prefix + "Name", "Size", "Color" (a $00BBGGRR value) and "Style"
// (1 bold, 2 italic, 4 underline, 8 strikeout).
struct MapFontSetting
{
    QString name = QStringLiteral("MS Sans Serif");
    int32_t size = 8;
    int32_t color = 0xFFFFFF;
    int32_t style = 0;

    friend bool operator==(const MapFontSetting &, const MapFontSetting &) = default;
};

// Colours are $00BBGGRR values.
struct MapSettings
{
    QRect rect {0, 0, 933, 413}; // "Left", "Top", "Width", "Height"
    QString RegNr1;
    QString RegNr2;
    QString Path; // the map folder
    int32_t SmoothFactor = 10;
    int32_t TrackColor = 0xC0C0C0;
    int32_t PitColor = 0x00A5FF; // the pit lane's colour
    int32_t LabelColor = 0x00A5FF;
    int32_t BGColor = 0; // the window's own background
    int32_t LeaderColor = 0x00FF00;
    int32_t SlowColor = 0xFFFF;
    int32_t TeamCarColor = 0xFF00FF;
    int32_t PostPitCarColor = 0xFF00FF;
    int32_t CarColor = 0x8000; // the default car colour
    int32_t AlternateTireColor = 255;
    int32_t Caution = 0xFFFF;
    int32_t Top6 = 0x8000;
    int32_t NonTop6 = 0xFFFF;
    int32_t Bump = 0x00FF00;
    int32_t ProjP1 = 0xFFFFFF;
    int32_t CarAlpha = 191;
    int32_t PostPitSize = 5;
    int32_t GapThreshold = 500;
    QPoint Flag; // "FlagLeft", "FlagTop": the track-status flag's place
    int32_t EdgeWidth = 1;
    int32_t GPSSize = 8;
    double GPSSpeedThreshold = 0;
    MapFontSetting MapFont;
    MapFontSetting CustomFont;
    MapFontSetting TemperatureFont;
    MapFontSetting CarFont;
    double MinSpacing = 0;
    double SlowTheshold = 1.5;
    bool Docked = false;
    QString DockSite;
    bool Visible = false;
    int32_t RefreshInterval = 100; // ms
    double PiOffset = 0;
    double Angle = 0; // degrees
    QString filename; // the current map file; read only while empty
    bool HidePitCars = false;
    double CautionSpeed = 50; // mph
    int32_t TrackWidth = 5;
    QString BackgroundImage;
    QString TowTimeLines = QStringLiteral(",SF,SFT,T1,T1T,BS,T3,T3T,FS,");
    bool Spacing = false; // written for other programs; the menu check is what comes back
};

// What a load needs to know about the window besides its record.
struct MapSettingsScope
{
    QString section; // the window's own section
    bool primary = false;
    // The primary map takes its map, custom-label and temperature fonts only when it first
    // creates them; later loads keep what it shows.
    bool fontsCreated = false;
};

// Reads a window's record; current gives the values a missing key keeps where no default is
// fixed (placement, refresh interval, angle, map file). A numbered or analysis map takes each
// shared key from "TrackMap" and then from its own section when present there. Values out of
// range are bounded: a refresh interval outside 10 - 60,000 ms reads 100, widths and sizes stay
// within 0 - 100 pixels, font sizes within 1 - 200 points, CarAlpha within 0 - 255; a smoothing
// step below 11 reads 10, a caution speed of 0 or less 50 and a track width of 0 reads 5.
MapSettings ReadMapSettings(
    const IniFile &ini, const MapSettingsScope &scope, const MapSettings &current);

// How the window sits when it is saved.
struct MapPlacement
{
    bool hasParent = false; // docked as a page or into a panel
    QString parentSite; // the name of the parent's parent: the dock site
    bool drawsInMainImage = false; // the primary map showing in the main window's image
    bool visible = false;
};

// Erases the window's section and writes its placement and record: the primary map writes its
// options to "TrackMap", the others to their own section (without the map folder, the map
// file, the alternate tyre colour and the GPS speed threshold, which only the primary map
// keeps). The menu checks are the window's to add; the caller saves the file.
void WriteMapSettings(IniFile &ini, const MapSettingsScope &scope, const MapSettings &settings,
    const MapPlacement &placement);

// The left and top where a saved window rectangle stays on the desktop (the union of all
// screens): each edge is moved inside, and a window wider or taller than the desktop keeps
// its far edge on the desktop's.
QPoint KeepOnDesktop(const QRect &window, const QRect &desktop);

// A background image is read only from a regular file no larger than this.
inline constexpr qint64 MaxBackgroundImageBytes = 64 * 1024 * 1024;
bool UsableBackgroundImage(const QString &fileName);

} // namespace vantrel
