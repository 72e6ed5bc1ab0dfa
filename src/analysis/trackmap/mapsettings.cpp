/*
 * Loads and saves a map window's settings in an INI file, and checks a window position and a
 * background image file. Reading starts from the current settings and looks keys up along a chain
 * of sections, so a secondary map inherits shared values and overrides them with its own. Writing
 * mirrors this: the primary map stores its appearance in the shared section, other maps in their
 * own, while window placement goes to the window's own section for both. Several values read are
 * clamped or replaced when out of range, so a hand-edited file cannot pass them on.
 */
#include "analysis/trackmap/mapsettings.h"

#include "platform/inifile.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t MinRefreshInterval = 10;
constexpr int32_t MaxRefreshInterval = 60000;
constexpr int32_t FallbackRefreshInterval = 100;
constexpr int32_t MaxPixelWidth = 100;
constexpr int32_t MinFontSize = 1;
constexpr int32_t MaxFontSize = 200;
constexpr int32_t MinSmoothFactor = 11; // below it the curve step is the fixed 10
constexpr int32_t SmallSmoothFactor = 10;

const QString Shared = QString::fromUtf16(MapSharedSection);

// Reads a key along a chain of sections, each read with the value before as its default, so
// a key missing from a later section keeps the earlier one's value.
class ChainReader
{
public:
    ChainReader(const IniFile &ini, QStringList sections)
        : m_ini(ini)
        , m_sections(std::move(sections))
    { }

    // With sections Shared and own and a default of 5, a shared 8 and no own key give 8; an own 12
    // gives 12. The last section that has the key wins.
    int32_t integer(const QString &key, int32_t value) const
    {
        for (const QString &section : m_sections)
            value = m_ini.readInteger(section, key, value);
        return value;
    }
    double number(const QString &key, double value) const
    {
        for (const QString &section : m_sections)
            value = m_ini.readFloat(section, key, value);
        return value;
    }
    bool boolean(const QString &key, bool value) const
    {
        for (const QString &section : m_sections)
            value = m_ini.readBool(section, key, value);
        return value;
    }
    QString text(const QString &key, QString value) const
    {
        for (const QString &section : m_sections)
            value = m_ini.readString(section, key, value);
        return value;
    }
    // The four keys are looked up separately, so a font can take its name from one section and its
    // size from another. A size of 0 becomes 1, and the style keeps its low four bits: 18 becomes
    // 2.
    MapFontSetting font(const QString &prefix, MapFontSetting value) const
    {
        value.name = text(prefix + u"Name"_s, value.name);
        value.size = std::clamp(integer(prefix + u"Size"_s, value.size), MinFontSize, MaxFontSize);
        value.color = integer(prefix + u"Color"_s, value.color);
        value.style = integer(prefix + u"Style"_s, value.style) & 0xF;
        return value;
    }

private:
    const IniFile &m_ini;
    QStringList m_sections;
};

int32_t pixelWidth(int32_t value)
{
    return std::clamp(value, 0, MaxPixelWidth);
}

void writeFont(
    IniFile &ini, const QString &section, const QString &prefix, const MapFontSetting &font)
{
    ini.writeString(section, prefix + u"Name"_s, font.name);
    ini.writeInteger(section, prefix + u"Size"_s, font.size);
    ini.writeInteger(section, prefix + u"Color"_s, font.color);
    ini.writeInteger(section, prefix + u"Style"_s, font.style);
}

QString fileNamePart(const QString &path)
{
    // Both separators count on any platform. Without one, lastIndexOf gives -1 and mid(0) returns
    // the whole name; "maps/road.csv" gives "road.csv".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

} // namespace

MapSettings ReadMapSettings(
    const IniFile &ini, const MapSettingsScope &scope, const MapSettings &current)
{
    // Starting from a copy means that a field not assigned below keeps its current value.
    MapSettings s = current;
    const QString own = scope.section;
    const ChainReader windowOnly(ini, {own});
    const ChainReader sharedOnly(ini, {Shared});
    // Shared keys: a numbered or analysis map takes its own value where it wrote one.
    const ChainReader inherited(
        ini, scope.primary ? QStringList {Shared} : QStringList {Shared, own});

    const int32_t top = windowOnly.integer(u"Top"_s, s.rect.top());
    const int32_t left = windowOnly.integer(u"Left"_s, s.rect.left());
    const int32_t width = std::max(0, windowOnly.integer(u"Width"_s, s.rect.width()));
    const int32_t height = std::max(0, windowOnly.integer(u"Height"_s, s.rect.height()));
    s.rect = QRect(left, top, width, height);

    // The primary map writes its comparison cars to the shared section.
    const ChainReader compareCars(
        ini, scope.primary ? QStringList {own, Shared} : QStringList {own});
    // The empty default means that a missing key clears the car instead of keeping the one in
    // current. For the primary map a shared value beats one in its own section.
    s.RegNr1 = compareCars.text(u"RegNr1"_s, QString());
    s.RegNr2 = compareCars.text(u"RegNr2"_s, QString());
    s.Path = sharedOnly.text(u"Path"_s, QString());

    s.SmoothFactor = inherited.integer(u"SmoothFactor"_s, SmallSmoothFactor);
    // Values of 10 or less, negative ones included, become 10; from 11 up they are kept.
    if (s.SmoothFactor < MinSmoothFactor)
        s.SmoothFactor = SmallSmoothFactor;

    // A missing key falls back in one of two ways: to these built-in defaults, or to current where
    // the present value of the window should survive.
    const MapSettings defaults;
    s.TrackColor = inherited.integer(u"TrackColor"_s, defaults.TrackColor);
    s.PitColor = inherited.integer(u"PitColor"_s, defaults.PitColor);
    s.LabelColor = inherited.integer(u"LabelColor"_s, defaults.LabelColor);
    s.BGColor = inherited.integer(u"BGColor"_s, current.BGColor);
    s.LeaderColor = inherited.integer(u"LeaderColor"_s, defaults.LeaderColor);
    s.SlowColor = inherited.integer(u"SlowColor"_s, defaults.SlowColor);
    s.TeamCarColor = inherited.integer(u"TeamCarColor"_s, defaults.TeamCarColor);
    // The fallback is the team colour read just above, so the two lines must stay in this order.
    s.PostPitCarColor = inherited.integer(u"PostPitCarColor"_s, s.TeamCarColor);
    s.CarColor = inherited.integer(u"CarColor"_s, defaults.CarColor);
    // A key read through sharedOnly ignores a value in the window's own section.
    // WriteMapSettings() matches this by writing it for the primary map only.
    s.AlternateTireColor = sharedOnly.integer(u"AlternateTireColor"_s, defaults.AlternateTireColor);
    s.Caution = inherited.integer(u"Caution"_s, defaults.Caution);
    s.Top6 = inherited.integer(u"Top6"_s, defaults.Top6);
    s.NonTop6 = inherited.integer(u"NonTop6"_s, defaults.NonTop6);
    s.Bump = inherited.integer(u"Bump"_s, defaults.Bump);
    s.ProjP1 = inherited.integer(u"ProjP1"_s, defaults.ProjP1);
    s.CarAlpha = std::clamp(inherited.integer(u"CarAlpha"_s, defaults.CarAlpha), 0, 255);
    s.PostPitSize = pixelWidth(inherited.integer(u"PostPitSize"_s, defaults.PostPitSize));
    s.GapThreshold = inherited.integer(u"GapThreshold"_s, defaults.GapThreshold);
    s.Flag = QPoint(inherited.integer(u"FlagLeft"_s, current.Flag.x()),
        inherited.integer(u"FlagTop"_s, current.Flag.y()));
    s.EdgeWidth = pixelWidth(inherited.integer(u"EdgeWidth"_s, defaults.EdgeWidth));
    s.GPSSize = pixelWidth(inherited.integer(u"GPSSize"_s, defaults.GPSSize));
    s.GPSSpeedThreshold = sharedOnly.number(u"GPSSpeedThreshold"_s, defaults.GPSSpeedThreshold);

    // Once fontsCreated is set, the primary map keeps its current three fonts, which s already
    // holds. MapFont must be read before CustomFont, which falls back to it.
    if (!scope.primary || !scope.fontsCreated) {
        s.MapFont = inherited.font(u"Font"_s, current.MapFont);
        s.CustomFont = inherited.font(u"CustomFont"_s, s.MapFont);
        s.TemperatureFont = inherited.font(u"TemperatureFont"_s, current.MapFont);
    }
    s.CarFont = inherited.font(u"CarFont"_s, current.MapFont);

    s.MinSpacing = inherited.number(u"MinSpacing"_s, defaults.MinSpacing);
    s.SlowTheshold = sharedOnly.number(u"SlowTheshold"_s, defaults.SlowTheshold);

    s.Docked = windowOnly.boolean(u"Docked"_s, scope.primary);
    s.DockSite = windowOnly.text(u"DockSite"_s, scope.primary ? u"pnlTrackMap"_s : QString());
    // A docked map is reported as not visible whatever its Visible key says.
    s.Visible = !s.Docked && windowOnly.boolean(u"Visible"_s, false);

    s.RefreshInterval = inherited.integer(u"RefreshInterval"_s, current.RefreshInterval);
    // An interval out of range is replaced, not clamped to the nearest limit: both 5 and 70000
    // become 100.
    if (s.RefreshInterval < MinRefreshInterval || s.RefreshInterval > MaxRefreshInterval)
        s.RefreshInterval = FallbackRefreshInterval;
    s.PiOffset = inherited.number(u"PiOffset"_s, current.PiOffset);
    s.Angle = inherited.number(u"Angle"_s, current.Angle);
    if (s.filename.isEmpty())
        s.filename = sharedOnly.text(u"filename"_s, u"map.csv"_s);
    s.HidePitCars = inherited.boolean(u"HidePitCars"_s, false);
    s.CautionSpeed = inherited.number(u"CautionSpeed"_s, defaults.CautionSpeed);
    // The negated comparison catches NaN as well as zero and negative speeds.
    if (!(s.CautionSpeed > 0))
        s.CautionSpeed = defaults.CautionSpeed;
    s.TrackWidth = pixelWidth(inherited.integer(u"TrackWidth"_s, defaults.TrackWidth));
    // pixelWidth() has already turned negative widths into 0, so this check covers them too: -3
    // becomes 0 and then the default.
    if (s.TrackWidth == 0)
        s.TrackWidth = defaults.TrackWidth;
    s.BackgroundImage = sharedOnly.text(u"BackgroundImage"_s, QString());
    s.TowTimeLines = inherited.text(u"TowTimeLines"_s, current.TowTimeLines);
    return s;
}

void WriteMapSettings(IniFile &ini, const MapSettingsScope &scope, const MapSettings &s,
    const MapPlacement &placement)
{
    const QString own = scope.section;
    // Erasing first removes stale keys that the branches below may not write again, such as
    // DockSite after undocking. The shared section is not erased, so other keys in it survive a
    // save by the primary map.
    ini.eraseSection(own);

    // A real parent takes precedence over drawing in the main image. With an empty parentSite no
    // DockSite is written, and the next read falls back to its default.
    if (placement.hasParent) {
        ini.writeBool(own, u"Docked"_s, true);
        if (!placement.parentSite.isEmpty())
            ini.writeString(own, u"DockSite"_s, placement.parentSite);
    } else if (placement.drawsInMainImage) {
        ini.writeBool(own, u"Docked"_s, true);
        ini.writeString(own, u"DockSite"_s, u"pnlTrackMap"_s);
    } else {
        ini.writeBool(own, u"Docked"_s, false);
    }
    ini.writeBool(own, u"Visible"_s, placement.visible);
    ini.writeInteger(own, u"Top"_s, s.rect.top());
    ini.writeInteger(own, u"Left"_s, s.rect.left());
    ini.writeInteger(own, u"Width"_s, s.rect.width());
    ini.writeInteger(own, u"Height"_s, s.rect.height());

    // This choice has to match the chains in ReadMapSettings(). Once a secondary map has been
    // saved, its own values hide later changes to the same shared keys.
    const QString target = scope.primary ? Shared : own;
    writeFont(ini, target, u"Font"_s, s.MapFont);
    writeFont(ini, target, u"CarFont"_s, s.CarFont);
    writeFont(ini, target, u"CustomFont"_s, s.CustomFont);
    writeFont(ini, target, u"TemperatureFont"_s, s.TemperatureFont);
    ini.writeFloat(target, u"MinSpacing"_s, s.MinSpacing);
    ini.writeInteger(target, u"RefreshInterval"_s, s.RefreshInterval);
    ini.writeFloat(target, u"PiOffset"_s, s.PiOffset);
    ini.writeFloat(target, u"Angle"_s, s.Angle);
    if (scope.primary) {
        ini.writeString(target, u"Path"_s, s.Path);
        // The folder is dropped from the stored name; Path is written as a separate key.
        ini.writeString(target, u"filename"_s, fileNamePart(s.filename));
    }
    ini.writeInteger(target, u"TrackWidth"_s, s.TrackWidth);
    ini.writeInteger(target, u"EdgeWidth"_s, s.EdgeWidth);
    ini.writeInteger(target, u"PostPitSize"_s, s.PostPitSize);
    ini.writeBool(target, u"Spacing"_s, s.Spacing);
    ini.writeBool(target, u"HidePitCars"_s, s.HidePitCars);
    ini.writeFloat(target, u"CautionSpeed"_s, s.CautionSpeed);
    ini.writeInteger(target, u"TrackColor"_s, s.TrackColor);
    ini.writeInteger(target, u"PitColor"_s, s.PitColor);
    ini.writeInteger(target, u"LabelColor"_s, s.LabelColor);
    ini.writeInteger(target, u"BGColor"_s, s.BGColor);
    ini.writeInteger(target, u"LeaderColor"_s, s.LeaderColor);
    ini.writeInteger(target, u"SlowColor"_s, s.SlowColor);
    ini.writeInteger(target, u"TeamCarColor"_s, s.TeamCarColor);
    ini.writeInteger(target, u"PostPitCarColor"_s, s.PostPitCarColor);
    ini.writeInteger(target, u"CarColor"_s, s.CarColor);
    if (scope.primary)
        ini.writeInteger(target, u"AlternateTireColor"_s, s.AlternateTireColor);
    ini.writeInteger(target, u"Caution"_s, s.Caution);
    ini.writeString(target, u"TowTimeLines"_s, s.TowTimeLines);
    ini.writeInteger(target, u"Top6"_s, s.Top6);
    ini.writeInteger(target, u"NonTop6"_s, s.NonTop6);
    ini.writeInteger(target, u"Bump"_s, s.Bump);
    ini.writeInteger(target, u"ProjP1"_s, s.ProjP1);
    ini.writeInteger(target, u"GapThreshold"_s, s.GapThreshold);
    ini.writeInteger(target, u"FlagLeft"_s, s.Flag.x());
    ini.writeInteger(target, u"FlagTop"_s, s.Flag.y());
    ini.writeString(target, u"RegNr1"_s, s.RegNr1);
    ini.writeString(target, u"RegNr2"_s, s.RegNr2);
    ini.writeInteger(target, u"SmoothFactor"_s, s.SmoothFactor);
    ini.writeInteger(target, u"CarAlpha"_s, s.CarAlpha);
    ini.writeInteger(target, u"GPSSize"_s, s.GPSSize);
    if (scope.primary)
        ini.writeFloat(target, u"GPSSpeedThreshold"_s, s.GPSSpeedThreshold);
}

QPoint KeepOnDesktop(const QRect &window, const QRect &desktop)
{
    // Left plus width is used because QRect::right() is one less. On a desktop from 0 with width
    // 1920, a window 400 wide at 1800 moves to 1520. The minimum is applied last, so the right and
    // bottom edges win when a window does not fit.
    const int left = std::min(
        std::max(window.left(), desktop.left()), desktop.left() + desktop.width() - window.width());
    const int top = std::min(
        std::max(window.top(), desktop.top()), desktop.top() + desktop.height() - window.height());
    return {left, top};
}

bool UsableBackgroundImage(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo info(fileName);
    // A missing file or a folder fails isFile(), and a file of exactly the maximum size is still
    // accepted.
    return info.isFile() && info.size() <= MaxBackgroundImageBytes;
}

} // namespace vantrel
