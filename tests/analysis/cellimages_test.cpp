/*
 * Checks how a results cell gets its picture. A car's text is cleaned into a logo file name and
 * joined to the images folder, while a percentage becomes a gauge value and then rectangles and
 * colours for a given cell size. Both kinds of picture are named by a text key in the cell's
 * style, and the key tests make sure neither reader takes the other's. The last test runs the
 * style pass on a small table; its steps build on each other, since table, options and car keep
 * the changes made before each new pass.
 */
#include "analysis/results/cellimages.h"
#include "analysis/results/resultsstyle.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;
using testing_results::ResultsSession;

TEST(CellImages, LogoNamesStayOneFileInTheImagesFolder)
{
    struct Case
    {
        const char16_t *text, *file;
    };
    // Outer spaces are trimmed and each separator or colon becomes one underscore, so "..\..\x"
    // turns into ".._.._x.png". Blank text and the bare folder names "." and ".." give an empty
    // name, which means no logo.
    const Case cases[] = {
        {u"Honda", u"Honda.png"},
        {u" Honda  ", u"Honda.png"},
        {u"../x", u".._x.png"}, // the separator is cleaned away: no way out of "images"
        {u"..\\..\\x", u".._.._x.png"},
        {u"a:b", u"a_b.png"},
        {u"", u""},
        {u"   ", u""},
        {u".", u""},
        {u"..", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogoFileName(QString::fromUtf16(c.text)), QString::fromUtf16(c.file))
            << caseText(c.text);
    // The limit of 100 characters applies before ".png" is added, so the longest result has 104.
    // Longer text is refused, not shortened, because a cut name could match another logo.
    EXPECT_EQ(LogoFileName(QString(101, u'x')), QString()) << "longer than any name";
    EXPECT_EQ(LogoFileName(QString(100, u'x')), QString(100, u'x') + u".png"_s);

    const QString data = QDir::cleanPath(QDir::tempPath() + u"/data"_s);
    // The path step checks the name again instead of relying on the cleaning: ".._x.png" has dots
    // but no separator and is accepted, "../x.png" gets an empty path.
    EXPECT_EQ(LogoFilePath(data, u"Honda.png"_s), data + u"/images/Honda.png"_s);
    EXPECT_EQ(LogoFilePath(data, u".._x.png"_s), data + u"/images/.._x.png"_s);
    EXPECT_EQ(LogoFilePath(data, u"../x.png"_s), QString());
    EXPECT_EQ(LogoFilePath(QString(), u"Honda.png"_s), QString()) << "no data folder yet";
}

TEST(CellImages, KeysRoundTripAndDamagedKeysAreRefused)
{
    EXPECT_EQ(LogoOfImageKey(LogoImageKey(u"Honda.png"_s)), u"Honda.png"_s);
    const HybridGaugeKey gauge {4, HybridGaugeScheme::Deploy, true};
    EXPECT_EQ(GaugeOfImageKey(GaugeImageKey(gauge)), gauge);
    // Logo and gauge keys are both plain strings, so each reader must turn down the other kind.
    EXPECT_EQ(LogoOfImageKey(GaugeImageKey(gauge)), std::nullopt);
    EXPECT_EQ(GaugeOfImageKey(LogoImageKey(u"Honda.png"_s)), std::nullopt);
    // The fields are segments, scheme and grid flag. Eleven or -1 segments, scheme 3 and flag 2
    // are out of range; the others have a field too few, a letter, a field too many, or nothing at
    // all.
    for (const char16_t *damaged : {u"gauge:11:0:0", u"gauge:-1:0:0", u"gauge:3:3:0",
             u"gauge:3:0:2", u"gauge:3:0", u"gauge:x:0:0", u"gauge:3:0:0:0", u""}) {
        EXPECT_EQ(GaugeOfImageKey(QString::fromUtf16(damaged)), std::nullopt) << caseText(damaged);
    }
    EXPECT_EQ(LogoOfImageKey(u"logo:"), std::nullopt);
    EXPECT_EQ(LogoOfImageKey(u"Honda.png"), std::nullopt);
}

TEST(CellImages, GaugeLightsOneSegmentPerTenPercentStarted)
{
    struct Case
    {
        double percent;
        int32_t lit;
    };
    // The results fit rounding to a whole percent first and then counting each started ten: 0.5
    // gives 0, 0.6 becomes 1 and lights one, 10.5 stays at one, 35 lights four. Values outside 0
    // to 100 are held to 0 or 10 segments.
    const Case cases[] = {
        {0.0, 0},
        {0.4, 0},
        {0.5, 0},
        {0.6, 1},
        {10.0, 1},
        {10.5, 1},
        {11.0, 2},
        {35.0, 4},
        {90.0, 9},
        {90.5, 9},
        {91.0, 10},
        {100.0, 10},
        {250.0, 10},
        {-20.0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HybridGaugeOf(c.percent, false, false, false).LitSegments, c.lit) << c.percent;

    // Regeneration wins when both activity flags are set, and Levels applies when neither is.
    EXPECT_EQ(HybridGaugeOf(50, true, true, false).Scheme, HybridGaugeScheme::Regen);
    EXPECT_EQ(HybridGaugeOf(50, false, true, false).Scheme, HybridGaugeScheme::Deploy);
    EXPECT_EQ(HybridGaugeOf(50, false, false, true).Scheme, HybridGaugeScheme::Levels);
    EXPECT_TRUE(HybridGaugeOf(50, false, false, true).DarkGrid);
}

TEST(CellImages, GaugeLayoutInACell)
{
    // 105 x 20: segments 10 pixels apart, the body from (1, 1) to (100, 18).
    const HybridGaugeLayout layout
        = HybridGaugeLayoutOf({4, HybridGaugeScheme::Levels, false}, 105, 20);
    ASSERT_TRUE(layout.Drawn);
    EXPECT_EQ(layout.Background, 0xFFFFFFFFu);
    EXPECT_EQ(layout.Body, (GaugeRect {1, 1, 100, 18}));
    EXPECT_EQ(layout.Terminal, (GaugeRect {100, 5, 103, 14}));
    EXPECT_EQ(layout.LitSegments, 4);
    // Segment i runs from 2 + 10i to 10 + 10i, which leaves two pixels between neighbours; the
    // last one, 92 to 100, ends level with the body.
    EXPECT_EQ(layout.Segments[0], (GaugeRect {2, 1, 10, 18}));
    EXPECT_EQ(layout.Segments[9], (GaugeRect {92, 1, 100, 18}));
    // Colours are filled in for all ten segments although four are lit, so a reader of the layout
    // has to stop at LitSegments.
    const std::array<uint32_t, 10> levels = {0xFFFF0000, 0xFFFF0000, 0xFFFFFF00, 0xFFFFFF00,
        0xFFFFA500, 0xFFFFA500, 0xFF00FF00, 0xFF00FF00, 0xFF00FFFF, 0xFF00FFFF};
    EXPECT_EQ(layout.SegmentColors, levels);

    const HybridGaugeLayout regen
        = HybridGaugeLayoutOf({10, HybridGaugeScheme::Regen, true}, 105, 20);
    EXPECT_EQ(regen.Background, 0xFF000000u);
    for (uint32_t colour : regen.SegmentColors)
        EXPECT_EQ(colour, 0xFFF5F5F5u);
    const HybridGaugeLayout deploy
        = HybridGaugeLayoutOf({10, HybridGaugeScheme::Deploy, false}, 105, 20);
    for (uint32_t colour : deploy.SegmentColors)
        EXPECT_EQ(colour, 0xFF0000FFu);

    EXPECT_FALSE(HybridGaugeLayoutOf({4, HybridGaugeScheme::Levels, false}, 14, 20).Drawn)
        << "narrower than one pixel per segment";
    // The body above starts at 1 and ends two short of the cell height; by the same margins a
    // height of 3 leaves it no rows.
    EXPECT_FALSE(HybridGaugeLayoutOf({4, HybridGaugeScheme::Levels, false}, 105, 3).Drawn);
}

// The style pass names the picture of each image cell from the row's car; the text stays.
TEST(CellImages, TheStylePassAsksForLogosAndGauges)
{
    ResultsSession s;
    const int32_t car = s.addCar(u"7"_s, 1);
    s.car(car).Make = u" Dallara "_s;
    s.car(car).Engine = u".."_s;
    s.car(car).Telemetry.PctRemain = 35.0;
    s.model.ViewCompetitors = s.model.LiveCompetitors;

    CellTable table(2, 4);
    const QStringList codes = {u"Make"_s, u"Engine"_s, u"HybridG"_s, u"Team"_s};
    for (int32_t c = 0; c < 4; ++c) {
        table.title(c).Text = codes[c];
        table.at(0, c).Text = u"text"_s;
        table.at(1, c).Text = u"text"_s; // a row without a car
    }
    table.at(0, 3).Text = u"Falcon"_s;
    ResultsStyleInput input;
    // One entry per table row, holding the index of the row's car; -1 marks a row without one.
    input.RowCars = {car, -1};
    ResultsStyleOptions options;
    EXPECT_TRUE(StyleResultsTable(table, s.model, input, options).empty());

    // The file name comes from the car's Make, trimmed, and not from the cell, whose text is just
    // "text".
    EXPECT_EQ(table.at(0, 0).Style.Image, LogoImageKey(u"Dallara.png"_s));
    EXPECT_EQ(table.at(0, 0).Style.DrawnText, u"text"_s);
    EXPECT_EQ(table.at(0, 1).Style.Image, QString()) << "no usable file name";
    EXPECT_EQ(table.at(0, 2).Style.Image, GaugeImageKey({4, HybridGaugeScheme::Levels, false}));
    EXPECT_EQ(table.at(0, 3).Style.Image, QString());
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(table.at(1, c).Style.Image, QString()) << c;

    // A cell the row fill left empty (a failed formatter) shows no picture.
    table.at(0, 2).Text.clear();
    // A grid colour of 0 sets the dark flag in the gauge key; the first pass, with the default
    // colour, gave false.
    options.Grid.GridColor = 0x000000;
    table.at(0, 0).Text = u"Dallara"_s;
    StyleResultsTable(table, s.model, input, options);
    // The first pass had stored a gauge key here, so the pass must also clear an image left from
    // before.
    EXPECT_EQ(table.at(0, 2).Style.Image, QString());
    s.car(car).Telemetry.RegenActive = true;
    // The cell needs text again, or the gauge would stay hidden whatever the telemetry says.
    table.at(0, 2).Text = u"+35"_s;
    StyleResultsTable(table, s.model, input, options);
    EXPECT_EQ(table.at(0, 2).Style.Image, GaugeImageKey({4, HybridGaugeScheme::Regen, true}));
}

} // namespace
} // namespace vantrel
