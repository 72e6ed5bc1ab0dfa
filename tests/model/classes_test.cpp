/*
 * Checks how race classes are found, added and coloured, how a car's own colours are saved, and
 * how the car palette is generated and lightened. A class's colour, drive times and threshold are
 * settled when it is first added to ClassList, so tests that use ClassColors.ini or ClassMenus.ini
 * write them before that first lookup. Later lookups are answered from the list. To see what was
 * stored for another session, the tests ask a second, empty SessionModel on the same folder. The
 * palette tests need no files and work on the model alone.
 */
#include "model/classes.h"

#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

class Classes : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString folder() const { return m_dir.path() + u'/'; }
    // WriteOnly truncates, so a second call replaces the whole file, and the data is flushed when
    // the QFile goes out of scope. A failed ASSERT leaves just this helper, not the calling test.
    void writeFile(const QString &name, const QByteArray &contents)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QString readFile(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    SessionModel m_model;
};

TEST_F(Classes, NamesAreTrimmedAndMatchedWithoutCase)
{
    // The first spelling met is kept, trimmed but with its case unchanged, so the later "GTP"
    // finds entry 0 and does not rename it. A blank name is refused even when adding is allowed.
    EXPECT_EQ(FindOrAddClass(m_model, u"  gtp "_s, true, folder()), 0);
    EXPECT_EQ(FindOrAddClass(m_model, u"GTP"_s, true, folder()), 0);
    EXPECT_EQ(FindOrAddClass(m_model, u"LMP2"_s, false, folder()), -1);
    EXPECT_EQ(FindOrAddClass(m_model, u"   "_s, true, folder()), -1);
    ASSERT_EQ(m_model.ClassList.length(), 1);
    EXPECT_EQ(m_model.ClassList[0].Name, u"gtp"_s);

    EXPECT_EQ(ClassNameByIndex(m_model, 0), u"gtp"_s);
    EXPECT_EQ(ClassNameByIndex(m_model, -1), QString());
    EXPECT_EQ(ClassNameByIndex(m_model, 1), QString());
}

struct BuiltInCase
{
    const char *name;
    TColor color;
};

// Takes the temporary folder and model from Classes and adds the parameter, so each case runs with
// an empty folder and an empty class list.
class BuiltInColor : public Classes, public testing::WithParamInterface<BuiltInCase>
{
};

TEST_P(BuiltInColor, UsedWithoutAColoursFile)
{
    EXPECT_EQ(
        GetClassColor(m_model, QString::fromLatin1(GetParam().name), folder()), GetParam().color);
}

// White, 0xFFFFFF, is the answer for names without a built-in colour, including a blank one.
INSTANTIATE_TEST_SUITE_P(Classes, BuiltInColor,
    testing::Values(BuiltInCase {"DPi", 0x0000FF}, BuiltInCase {"GTLM", 0x8080FF},
        BuiltInCase {"LMP2", 0x008000}, BuiltInCase {"GTD", 0x80FF80}, BuiltInCase {"GS", 0x008000},
        BuiltInCase {"ST", 0x80FF80},
        BuiltInCase {"gtd", 0xFFFFFF}, // the built-in names are case-sensitive
        BuiltInCase {"Formula", 0xFFFFFF}, BuiltInCase {" ", 0xFFFFFF}));

TEST_F(Classes, UnknownClassIsAddedAndItsColourServedFromTheList)
{
    // Asking for a colour is not a pure read: an unknown class is appended to ClassList with the
    // colour found for it.
    EXPECT_EQ(GetClassColor(m_model, u"GTD"_s, folder()), 0x80FF80);
    ASSERT_EQ(m_model.ClassList.length(), 1);
    EXPECT_EQ(m_model.ClassList[0].Color, 0x80FF80);
    // Same class: the colour loaded for "GTD" stays, white would be the
    // colour of a class first met as "gtd".
    EXPECT_EQ(GetClassColor(m_model, u"gtd"_s, folder()), 0x80FF80);
    EXPECT_EQ(m_model.ClassList.length(), 1);
}

TEST_F(Classes, ColoursFileGivesColourDriveTimesAndThreshold)
{
    // 16711680 is 0xFF0000 in decimal, so the file's value wins over the built-in 0x80FF80 for
    // GTD.
    writeFile(u"ClassColors.ini"_s,
        "[ClassColors]\nGTD=16711680\n[MinimumDriveTimes]\nGTD=45\n[MaximumDriveTimes]\nGTD=120\n");
    // The threshold lives in a different file from the colour and drive times, yet one
    // FindOrAddClass call fills the entry from both.
    writeFile(u"ClassMenus.ini"_s, "[LSP Threshold]\nGTD=28\n");
    const int32_t index = FindOrAddClass(m_model, u"GTD"_s, true, folder());
    ASSERT_EQ(index, 0);
    const TClassLeader &entry = m_model.ClassList[0];
    EXPECT_EQ(entry.Color, 0xFF0000);
    EXPECT_EQ(entry.MinimumDriveTime, 45);
    EXPECT_EQ(entry.MaximumDriveTime, 120);
    EXPECT_EQ(entry.LSPThreshold, 28);
}

// The class files are kept once read, yet a file edited meanwhile is read again for the next
// new class, and a colour set here is what the next session reads.
TEST_F(Classes, EditedFilesAreReadAgainForTheNextClass)
{
    writeFile(u"ClassColors.ini"_s, "[ClassColors]\nGTD=255\n");
    writeFile(u"ClassMenus.ini"_s, "[LSP Threshold]\nGTD=5\n");
    EXPECT_EQ(GetClassColor(m_model, u"GTD"_s, folder()), 255);
    // GTD is already in the list, so GTP is the class that makes the edited files matter. With
    // stale contents it would get neither 65280 nor 17.
    writeFile(u"ClassColors.ini"_s, "[ClassColors]\nGTD=255\nGTP=65280\n");
    writeFile(u"ClassMenus.ini"_s, "[LSP Threshold]\nGTD=5\nGTP=17\n");
    const int32_t index = FindOrAddClass(m_model, u"GTP"_s, true, folder());
    ASSERT_EQ(index, 1);
    EXPECT_EQ(m_model.ClassList[1].Color, 65280);
    EXPECT_EQ(m_model.ClassList[1].LSPThreshold, 17);

    SetClassColor(m_model, u"GTP"_s, 0x123456, folder());
    // A new model has no classes, so the colour cannot come from m_model's list and must have been
    // stored by SetClassColor.
    SessionModel next;
    EXPECT_EQ(GetClassColor(next, u"GTP"_s, folder()), 0x123456);
}

TEST_F(Classes, SetClassColorPersistsForTheNextSession)
{
    SetClassColor(m_model, u"LMP2"_s, 0xFF0000, folder());
    ASSERT_EQ(m_model.ClassList.length(), 1);
    EXPECT_EQ(m_model.ClassList[0].Color, 0xFF0000);
    SessionModel next;
    EXPECT_EQ(GetClassColor(next, u"LMP2"_s, folder()), 0xFF0000);

    // A blank name is ignored, so the list still holds just LMP2.
    SetClassColor(m_model, u"  "_s, 0x123456, folder());
    EXPECT_EQ(m_model.ClassList.length(), 1);
}

TEST_F(Classes, SaveCarColorsOfADefaultCarRemovesItsSection)
{
    m_model.DefaultCarColor = 0x008000;
    writeFile(u"CarColors.ini"_s, "[7]\nCarColor=255\nbitmap=c:\\seven.bmp\n[8]\nCarColor=9\n");
    TCompetitorInfo car;
    // The car's colour equals the default and its graph values are -1, meaning not set, so nothing
    // of its own remains to save. The whole section 7 goes, bitmap line included, while section 8
    // is kept.
    car.Number = u"7"_s;
    car.CarColor = 0x008000;
    car.GraphColor = -1;
    car.GraphShape = -1;
    car.GraphSize = -1;
    car.GraphWidth = -1;
    EXPECT_TRUE(SaveCarColors(m_model, car, folder()));
    const IniFile ini(m_dir.filePath(u"CarColors.ini"_s));
    EXPECT_FALSE(ini.sectionExists(u"7"_s));
    EXPECT_EQ(ini.readInteger(u"8"_s, u"CarColor"_s, 0), 9);
}

TEST_F(Classes, SaveCarColorsWritesOnlyWhatTheCarHasOfItsOwn)
{
    m_model.DefaultCarColor = 0x008000;
    writeFile(u"CarColors.ini"_s, "[7]\nbitmap=c:\\seven.bmp\nGraphSize=4\n");
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.CarColor = 0x0000FF;
    // Zero is a real value for the pen colour and graph width and is written, whereas -1 leaves
    // the key out.
    car.PenColor = 0;
    car.Selected = true;
    car.GraphColor = 3;
    car.GraphShape = -1;
    car.GraphSize = -1;
    car.GraphWidth = 0;
    ASSERT_TRUE(SaveCarColors(m_model, car, folder()));
    // The section is replaced, not merged: the old bitmap and GraphSize lines are gone. Comparing
    // the full text also fixes the order of the keys.
    EXPECT_EQ(readFile(u"CarColors.ini"_s),
        u"[7]\nCarColor=255\nPenColor=0\nSelected=1\nGraphColor=3\nGraphWidth=0\n"_s);
}

TEST(ColorPalette, GoldenRatioHuesInLightnessGroups)
{
    SessionModel model;
    // Zero for hue and lightness asks for generated values, and the last argument is the
    // saturation. Hues advance by 0.618034 and keep the fraction: the second is 1.236068 - 1 =
    // 0.236068.
    GenerateColorPalette(model, 99, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(model.CarColorPalette.length(), 99);
    // Hue 0.618034 at lightness 0.3: red 0, green (2/3 - h) x 6 x 0.6 x 255
    // = 44.6 -> 45, blue 0.6 x 255 = 153.
    EXPECT_EQ(model.CarColorPalette[0], rgbToColor(0, 45, 153));
    // Hue 0.236068: red (2/3 - h - 1/3) x 6 x 0.6 x 255 = 89.3 -> 89, green 153, blue 0.
    EXPECT_EQ(model.CarColorPalette[1], rgbToColor(89, 153, 0));

    // With full saturation one channel is at q x 255 and one at p x 255, so
    // the brightest channel tells lightness up to 0.5 and the darkest above.
    // At 0.45, q x 255 comes to 229.5 in single precision: even, 230.
    struct Group
    {
        int first;
        int last;
        int brightest;
        int darkest;
    };
    // Both ends of a range are included. At lightness 0.3 the brightest channel is 2 x 0.3 x 255 =
    // 153, and at 0.6 the darkest is (2 x 0.6 - 1) x 255 = 51.
    const Group groups[] = {{0, 12, 153, 0}, {13, 25, 204, 0}, {26, 38, 255, 0}, {39, 51, 255, 51},
        {52, 64, 255, 102}, {91, 98, 230, 0}};
    for (const Group &g : groups) {
        for (int i = g.first; i <= g.last; ++i) {
            const TColor c = model.CarColorPalette[i];
            const int channels[] = {colorRed(c), colorGreen(c), colorBlue(c)};
            EXPECT_EQ(*std::max_element(std::begin(channels), std::end(channels)), g.brightest)
                << i;
            EXPECT_EQ(*std::min_element(std::begin(channels), std::end(channels)), g.darkest) << i;
        }
    }
}

TEST(ColorPalette, FixedHueAndLightnessAreUsedAsGiven)
{
    SessionModel model;
    // Without saturation the hue has no effect and all channels equal the lightness: 0.25 x 255 =
    // 63.75, rounded to 64.
    GenerateColorPalette(model, 3, 0.5f, 0.25f, 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(model.CarColorPalette[i], rgbToColor(64, 64, 64)) << i;
}

// The dark theme lightens the palette in place: each channel gains half of itself, capped at
// 255, so black stays black.
TEST(ColorPalette, DarkThemeLightensEveryColour)
{
    SessionModel model;
    model.CarColorPalette = {0x204080, 0xC0C0C0, 0x000000};
    // The 50 is a percentage. 0x80 gains 0x40 and becomes 0xC0, while 0xC0 would reach 0x120 and
    // is capped at 0xFF, so it cannot spill into the next channel.
    LightenCarColorPalette(model, 50);
    ASSERT_EQ(model.CarColorPalette.length(), 3);
    EXPECT_EQ(model.CarColorPalette[0], 0x3060C0);
    EXPECT_EQ(model.CarColorPalette[1], 0xFFFFFF);
    EXPECT_EQ(model.CarColorPalette[2], 0x000000);
}

} // namespace
