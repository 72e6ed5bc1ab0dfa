/*
 * Checks how a map window's settings travel between an ini file held in memory and a MapSettings
 * value, along with two helpers that place a window on the desktop and vet a background image. A
 * read takes the ini, a scope naming the window's section, and the settings now in force, which
 * supply some of the fallbacks. Numbered maps look in their own section first and then in
 * [TrackMap], while the primary map splits its keys between [TrackMap] and [frmCarTracker]. Tables
 * of cases drive the bounds, placement and desktop checks, and a round trip ties writing back to
 * reading.
 */
#include "analysis/trackmap/mapsettings.h"

#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QFile>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

IniFile iniOf(const char *text)
{
    IniFile ini;
    ini.setText(QString::fromUtf8(text));
    return ini;
}

// The initialiser order is section, primary flag, fonts-created flag, so numbered(1) reads and
// writes [Map_1].
MapSettingsScope numbered(int n)
{
    return {u"Map_"_s + QString::number(n), false, false};
}

// With fontsCreated true the reader keeps the current map font and does not take the one in the
// ini.
MapSettingsScope primary(bool fontsCreated = false)
{
    return {u"frmCarTracker"_s, true, fontsCreated};
}

TEST(MapSettings, NumberedMapInheritsSharedValuesAndKeepsItsOwn)
{
    // LabelColor and CarFontSize stand in both sections with different values, so the result shows
    // which one won: 32 over 16 and 14 over 9. TrackColor, FontName and FontSize exist only in the
    // shared section and must come through from there.
    const IniFile ini = iniOf("[TrackMap]\nTrackColor=255\nLabelColor=16\nFontName=Arial\n"
                              "FontSize=12\nCarFontSize=9\n"
                              "[Map_1]\nLabelColor=32\nCarFontSize=14\n");
    const MapSettings s = ReadMapSettings(ini, numbered(1), MapSettings());
    EXPECT_EQ(s.TrackColor, 255); // missing from Map_1
    EXPECT_EQ(s.LabelColor, 32);
    EXPECT_EQ(s.MapFont.name, u"Arial"_s);
    EXPECT_EQ(s.MapFont.size, 12);
    EXPECT_EQ(s.CustomFont.name, u"Arial"_s); // takes the map font when unset
    EXPECT_EQ(s.CarFont.size, 14);
    EXPECT_EQ(s.PitColor, 0x00A5FF); // nowhere: the default

    // The primary map reads only the shared section for these keys.
    const MapSettings p
        = ReadMapSettings(iniOf("[TrackMap]\nLabelColor=16\n[frmCarTracker]\nLabelColor=32\n"),
            primary(), MapSettings());
    EXPECT_EQ(p.LabelColor, 16);
}

// Key and field are separate because an ini key need not match its member: the key FontSize ends
// up in MapFont.size. The expected value is a double so that whole and fractional settings fit one
// table.
struct BoundCase
{
    const char *key;
    const char *value;
    const char *field;
    double expected;
};

double fieldOf(const MapSettings &s, const QString &field)
{
    if (field == u"SmoothFactor")
        return s.SmoothFactor;
    if (field == u"CautionSpeed")
        return s.CautionSpeed;
    if (field == u"TrackWidth")
        return s.TrackWidth;
    if (field == u"RefreshInterval")
        return s.RefreshInterval;
    if (field == u"CarAlpha")
        return s.CarAlpha;
    if (field == u"EdgeWidth")
        return s.EdgeWidth;
    if (field == u"FontSize")
        return s.MapFont.size;
    if (field == u"Angle")
        return s.Angle;
    // No case expects this number, so a misspelt field name in the table fails its comparison.
    return -12345;
}

class MapSettingsBounds : public testing::TestWithParam<BoundCase>
{
};

TEST_P(MapSettingsBounds, ReadsBoundedValue)
{
    const BoundCase &c = GetParam();
    // The temporary string lives until the end of the full expression, so the c_str() pointer
    // stays valid while iniOf copies the text into a QString.
    const IniFile ini = iniOf((std::string("[TrackMap]\n") + c.key + "=" + c.value + "\n").c_str());
    MapSettings current;
    // These two are set to tell fallbacks apart: a non-finite angle returns to the current 30,
    // while an interval out of range becomes 100 and not the current 250.
    current.Angle = 30;
    current.RefreshInterval = 250;
    // The ini has no [Map_0], so the values under test arrive through the shared section.
    const MapSettings s = ReadMapSettings(ini, numbered(0), current);
    EXPECT_DOUBLE_EQ(fieldOf(s, QString::fromLatin1(c.field)), c.expected)
        << c.key << "=" << c.value;
}

// Bad values are handled in different ways. CarAlpha and FontSize are clamped to the nearest end
// (300 gives 255, 5000 gives 200), whereas RefreshInterval is replaced by 100 on both sides, for 9
// as well as for 60001. CautionSpeed turns zero, negative and nan into 50. SmoothFactor raises 5
// to 10 but leaves the odd 11 alone.
INSTANTIATE_TEST_SUITE_P(Keys, MapSettingsBounds,
    testing::Values(BoundCase {"SmoothFactor", "5", "SmoothFactor", 10},
        BoundCase {"SmoothFactor", "11", "SmoothFactor", 11},
        BoundCase {"SmoothFactor", "12", "SmoothFactor", 12},
        BoundCase {"CautionSpeed", "0", "CautionSpeed", 50},
        BoundCase {"CautionSpeed", "-3", "CautionSpeed", 50},
        BoundCase {"CautionSpeed", "80.5", "CautionSpeed", 80.5},
        BoundCase {"CautionSpeed", "nan", "CautionSpeed", 50},
        BoundCase {"TrackWidth", "0", "TrackWidth", 5},
        BoundCase {"TrackWidth", "7", "TrackWidth", 7},
        BoundCase {"TrackWidth", "5000", "TrackWidth", 100},
        BoundCase {"EdgeWidth", "-4", "EdgeWidth", 0},
        BoundCase {"RefreshInterval", "250", "RefreshInterval", 250},
        BoundCase {"RefreshInterval", "9", "RefreshInterval", 100},
        BoundCase {"RefreshInterval", "0", "RefreshInterval", 100},
        BoundCase {"RefreshInterval", "60001", "RefreshInterval", 100},
        BoundCase {"CarAlpha", "300", "CarAlpha", 255}, BoundCase {"CarAlpha", "-1", "CarAlpha", 0},
        BoundCase {"FontSize", "0", "FontSize", 1}, BoundCase {"FontSize", "5000", "FontSize", 200},
        BoundCase {"Angle", "inf", "Angle", 30}, BoundCase {"Angle", "-45.5", "Angle", -45.5}));

TEST(MapSettings, MissingKeysKeepDefaultsAndCurrentValues)
{
    MapSettings current;
    current.rect = QRect(10, 20, 300, 200);
    current.RefreshInterval = 250;
    current.filename = u"/maps/oval.csv"_s;
    current.BGColor = 0x123456;
    // With an empty ini, whatever comes back is either a built-in default or a value carried over
    // from current.
    const MapSettings s = ReadMapSettings(IniFile(), numbered(2), current);
    EXPECT_EQ(s.rect, QRect(10, 20, 300, 200));
    EXPECT_EQ(s.RefreshInterval, 250);
    EXPECT_EQ(s.filename, u"/maps/oval.csv"_s); // the current file is kept
    EXPECT_EQ(s.BGColor, 0x123456);
    EXPECT_EQ(s.PostPitCarColor, 0xFF00FF); // follows the team car colour
    EXPECT_FALSE(s.Docked);
    EXPECT_TRUE(s.DockSite.isEmpty());

    // The same empty ini gives the primary map other defaults than a numbered one: it starts
    // docked in its panel and has a file name.
    const MapSettings p = ReadMapSettings(IniFile(), primary(), MapSettings());
    EXPECT_TRUE(p.Docked);
    EXPECT_EQ(p.DockSite, u"pnlTrackMap"_s);
    EXPECT_EQ(p.filename, u"map.csv"_s);
    EXPECT_FALSE(p.Visible);

    // Only the team colour is given. The post-pit colour must fall back to the 77 just read, so it
    // has to be resolved after the team colour.
    const MapSettings team
        = ReadMapSettings(iniOf("[TrackMap]\nTeamCarColor=77\n"), numbered(0), MapSettings());
    EXPECT_EQ(team.PostPitCarColor, 77);
}

TEST(MapSettings, PrimaryKeepsItsFontsOnceCreated)
{
    const IniFile ini = iniOf("[TrackMap]\nFontName=Arial\nCarFontName=Courier\n");
    MapSettings current;
    // This name is nowhere in the ini, so finding it after the read proves that it was carried
    // over from current.
    current.MapFont.name = u"Shown"_s;
    const MapSettings later = ReadMapSettings(ini, primary(true), current);
    EXPECT_EQ(later.MapFont.name, u"Shown"_s);
    EXPECT_EQ(later.CarFont.name, u"Courier"_s); // the car font is read on every load
    const MapSettings first = ReadMapSettings(ini, primary(false), current);
    EXPECT_EQ(first.MapFont.name, u"Arial"_s);
}

TEST(MapSettings, WindowReadsBackWhatItWrote)
{
    // A setting that is saved needs a value here and an expectation below, otherwise a key lost on
    // either side goes unnoticed.
    MapSettings s;
    s.rect = QRect(40, 50, 600, 400);
    s.RegNr1 = u"12"_s;
    s.RegNr2 = u"7"_s;
    s.SmoothFactor = 25;
    s.RefreshInterval = 250;
    s.Angle = 90;
    s.TrackColor = 0x0000FF;
    s.CarFont = {u"Verdana"_s, 11, 0x00FF00, 3};
    s.TowTimeLines = u",SF,"_s;
    // Path and filename are not compared after the read, because a numbered map does not write
    // them.
    s.Path = u"/data/maps/"_s;
    s.filename = u"/data/maps/oval.csv"_s;
    // Both scopes are run because they spread the same settings over different sections.
    for (const MapSettingsScope &scope : {primary(), numbered(3)}) {
        IniFile ini;
        // The placement is floating and visible. A docked one would read back with Visible false,
        // whatever was written.
        WriteMapSettings(ini, scope, s, MapPlacement {false, {}, false, true});
        // Reading starts from default settings, not from s, so the values have to come out of the
        // ini.
        const MapSettings r = ReadMapSettings(ini, scope, MapSettings());
        EXPECT_EQ(r.rect, s.rect) << scope.section.toStdString();
        EXPECT_EQ(r.RegNr1, u"12"_s);
        EXPECT_EQ(r.RegNr2, u"7"_s);
        EXPECT_EQ(r.SmoothFactor, 25);
        EXPECT_EQ(r.RefreshInterval, 250);
        EXPECT_DOUBLE_EQ(r.Angle, 90);
        EXPECT_EQ(r.TrackColor, 0x0000FF);
        EXPECT_EQ(r.CarFont, s.CarFont);
        EXPECT_EQ(r.TowTimeLines, u",SF,"_s);
        EXPECT_TRUE(r.Visible);
    }
}

TEST(MapSettings, NumberedMapLeavesPrimaryOnlyKeysOut)
{
    IniFile ini;
    MapSettings s;
    s.Path = u"/maps/"_s;
    s.filename = u"/maps/x.csv"_s;
    WriteMapSettings(ini, numbered(1), s, MapPlacement {});
    for (const char *key : {"Path", "filename", "AlternateTireColor", "GPSSpeedThreshold"})
        EXPECT_FALSE(ini.valueExists(u"Map_1"_s, QString::fromLatin1(key))) << key;
    // Saving a numbered map must not touch the shared section, since other maps inherit from it.
    EXPECT_FALSE(ini.sectionExists(u"TrackMap"_s));

    IniFile shared;
    WriteMapSettings(shared, primary(), s, MapPlacement {});
    // The folder is stored apart from the name: /maps/x.csv with Path /maps/ is saved as x.csv.
    EXPECT_EQ(shared.readString(u"TrackMap"_s, u"filename"_s, {}), u"x.csv"_s);
    EXPECT_EQ(shared.readString(u"TrackMap"_s, u"Path"_s, {}), u"/maps/"_s);
    // The track colour of the primary map belongs in [TrackMap], the section it is read from.
    EXPECT_FALSE(shared.valueExists(u"frmCarTracker"_s, u"TrackColor"_s));
}

TEST(MapSettings, SavingErasesTheSectionFirst)
{
    IniFile ini = iniOf("[Map_0]\nOldKey=1\n[Other]\nKeep=1\n");
    WriteMapSettings(ini, numbered(0), MapSettings(), MapPlacement {});
    EXPECT_FALSE(ini.valueExists(u"Map_0"_s, u"OldKey"_s));
    EXPECT_TRUE(ini.valueExists(u"Other"_s, u"Keep"_s));
}

struct PlacementCase
{
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char *name;
    MapPlacement placement;
    const char *docked; // the written values, "" when absent
    const char *dockSite;
};

class MapSettingsPlacement : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(MapSettingsPlacement, WritesDockedAndSite)
{
    const PlacementCase &c = GetParam();
    IniFile ini;
    WriteMapSettings(ini, primary(), MapSettings(), c.placement);
    // The empty default makes an absent key read as an empty string, which is how the table marks
    // it.
    EXPECT_EQ(ini.readString(u"frmCarTracker"_s, u"Docked"_s, {}), QString::fromLatin1(c.docked));
    EXPECT_EQ(
        ini.readString(u"frmCarTracker"_s, u"DockSite"_s, {}), QString::fromLatin1(c.dockSite));
}

// A map in the main image is written as docked in pnlTrackMap although its first flag is false and
// its site is empty. A page writes its own site, and a floating window writes 0.
INSTANTIATE_TEST_SUITE_P(Sites, MapSettingsPlacement,
    testing::Values(PlacementCase {"InMainImage", {false, {}, true, false}, "1", "pnlTrackMap"},
        PlacementCase {"Page", {true, u"pgMaster"_s, false, true}, "1", "pgMaster"},
        PlacementCase {"Floating", {false, {}, false, true}, "0", ""}),
    [](const testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

TEST(MapSettings, DockedWindowIgnoresItsVisibleKey)
{
    // Both windows ask to be visible and differ in Docked, so the docking alone decides the
    // result.
    const IniFile ini = iniOf("[Map_0]\nDocked=1\nDockSite=pgMaster\nVisible=1\n"
                              "[Map_1]\nDocked=0\nVisible=1\n");
    EXPECT_FALSE(ReadMapSettings(ini, numbered(0), MapSettings()).Visible);
    EXPECT_TRUE(ReadMapSettings(ini, numbered(1), MapSettings()).Visible);
}

struct DesktopCase
{
    const char *name;
    QRect window;
    QRect desktop;
    QPoint expected;
};

class MapSettingsDesktop : public testing::TestWithParam<DesktopCase>
{
};

TEST_P(MapSettingsDesktop, KeepsWindowOnDesktop)
{
    const DesktopCase &c = GetParam();
    EXPECT_EQ(KeepOnDesktop(c.window, c.desktop), c.expected);
}

// The window's size is taken off the far edge: 3840 - 800 = 3040 and 1080 - 600 = 480. The near
// edge is the desktop's own origin, which is -1920 with a monitor on the left, not 0. A window
// wider than the desktop keeps its right edge in view: 1920 - 2000 = -80.
INSTANTIATE_TEST_SUITE_P(Places, MapSettingsDesktop,
    testing::Values(
        DesktopCase {"PastRightEdge", {5000, 100, 800, 600}, {0, 0, 3840, 1080}, {3040, 100}},
        DesktopCase {"Inside", {100, 100, 800, 600}, {0, 0, 3840, 1080}, {100, 100}},
        DesktopCase {"AboveAndLeft", {-900, -50, 800, 600}, {0, 0, 1920, 1080}, {0, 0}},
        DesktopCase {"BelowBottom", {10, 2000, 800, 600}, {0, 0, 1920, 1080}, {10, 480}},
        DesktopCase {"LeftMonitor", {-3000, 10, 800, 600}, {-1920, 0, 3840, 1080}, {-1920, 10}},
        DesktopCase {"WiderThanDesktop", {0, 0, 2000, 600}, {0, 0, 1920, 1080}, {-80, 0}}),
    [](const testing::TestParamInfo<DesktopCase> &info) { return info.param.name; });

TEST(MapSettings, BackgroundImageMustBeARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(u"bg.png"_s);
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte that is no PNG is enough, so the check does not depend on the image content.
    file.write("x");
    file.close();
    EXPECT_TRUE(UsableBackgroundImage(image));
    EXPECT_FALSE(UsableBackgroundImage(dir.path())); // a folder
    EXPECT_FALSE(UsableBackgroundImage(dir.filePath(u"missing.png"_s)));
    EXPECT_FALSE(UsableBackgroundImage(QString()));
}

} // namespace
