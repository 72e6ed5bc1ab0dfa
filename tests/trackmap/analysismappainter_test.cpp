/*
 * Paints section labels, analysis tables and a whole map layer into small in-memory images and
 * then checks single pixels or counts them. The helpers supply an opaque black image, a ready-made
 * label and a count of differing pixels, so each test sets only what it is about. Every painter
 * lives in an inner scope and has ended before its image is read. Positions are chosen so that a
 * sample falls on one painted element and clear of the others.
 */
#include "trackmap/analysismappainter.h"

#include "trackmap/maplayerpainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr TColor Background = 0x000000;
// The low byte of these colour numbers is red and the third byte blue, the reverse of QRgb. That
// is why the checks spell colours out with qRgb.
constexpr TColor Loss = 0x0000FF; // red
constexpr TColor Leader = 0x00FF00; // green

QImage canvas()
{
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// How many pixels of the rectangle differ from colour.
int pixelsOtherThan(const QImage &image, const QRect &area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != colour ? 1 : 0;
    }
    return count;
}

SectionLabelDrawing label(const QRect &box, TColor colour)
{
    SectionLabelDrawing l;
    l.boxed = true;
    l.box = box;
    l.boxColor = colour;
    l.textColor = 0xFFFFFF;
    l.drawsText = true;
    l.labelText = u"S1 [2]"_s;
    l.deltaText = u"0.250"_s;
    l.textAt = box.topLeft();
    l.deltaAt = box.topLeft() + QPoint(0, box.height() / 2);
    return l;
}

// The box replaces what lies below it with its colour at half opacity, whatever was painted
// there before: a second pass over the same layer gives the same pixels.
TEST(AnalysisMapPainter, BoxesReplaceThePixelsAtHalfOpacity)
{
    // Two opposite backgrounds show that nothing shines through: ordinary blending over white
    // would leave green and blue well above 0 and the alpha at 255.
    for (const QColor under : {QColor(Qt::black), QColor(Qt::white)}) {
        QImage image = canvas();
        image.fill(under);
        SectionLabelDrawing l = label(QRect(20, 20, 80, 30), Loss);
        l.drawsText = false;
        {
            QPainter painter(&image);
            PaintSectionLabels(painter, {l}, Leader, QFont());
        }
        const QColor inside = image.pixelColor(60, 35);
        EXPECT_EQ(inside.alpha(), AnalysisBoxAlpha);
        // pixelColor converts the stored premultiplied value back to a plain colour, and that
        // rounding can cost a step or two, hence the tolerance.
        EXPECT_NEAR(inside.red(), 255, 2);
        EXPECT_EQ(inside.green(), 0);
        EXPECT_EQ(inside.blue(), 0);
        EXPECT_EQ(image.pixelColor(10, 10), under) << "outside the box nothing changes";
    }
}

TEST(AnalysisMapPainter, LeaderLineTextsAndNoBoxWhenNotBoxed)
{
    QImage image = canvas();
    SectionLabelDrawing l = label(QRect(100, 10, 80, 30), Loss);
    // The line's midpoint is (60, 55), the pixel sampled below. At y = 70 it passes near x = 47,
    // clear of the bare label's sample at (20, 70).
    l.leader = QLine(100, 10, 20, 100);
    SectionLabelDrawing bare = label(QRect(10, 60, 60, 20), Loss);
    bare.boxed = false;
    bare.drawsText = false;
    {
        QPainter painter(&image);
        PaintSectionLabels(painter, {l, bare}, Leader, QFont());
    }
    EXPECT_EQ(image.pixel(60, 55), qRgb(0, 255, 0)) << "the leader in the leader colour";
    EXPECT_EQ(image.pixel(20, 70), qRgb(0, 0, 0)) << "an unboxed label leaves the map alone";
    // Both text lines are written inside the box: white pixels in its upper and lower half.
    int white = 0;
    // The loops cover the box exactly, x 100 to 179 and y 10 to 39. Its red fill has no green, so
    // only text pixels pass both thresholds.
    for (int y = 10; y < 40; ++y) {
        for (int x = 100; x < 180; ++x)
            white += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(white, 10);
}

TEST(AnalysisMapPainter, TableRowsFillTheirRectanglesAndRightAlignNumbers)
{
    QImage image = canvas();
    AnalysisTable table;
    // The last two numbers are the right edges of the rank and value columns; 159 is also the last
    // column of a row that starts at 10 and is 150 wide.
    AnalysisTableRow row0 {
        QRect(10, 10, 150, 14), 0x00FFFF, 0x000000, u"Optimal"_s, QString(), u"20.100"_s, 110, 159};
    AnalysisTableRow row1 {
        QRect(10, 24, 150, 14), Loss, 0xFFFFFF, u"Lindqvist"_s, u"3"_s, u"0.250"_s, 110, 159};
    table.rows = {row0, row1};
    {
        QPainter painter(&image);
        PaintAnalysisTables(painter, {table}, QFont());
    }
    EXPECT_EQ(image.pixelColor(158, 11).alpha(), AnalysisBoxAlpha);
    EXPECT_EQ(image.pixelColor(158, 37).alpha(), AnalysisBoxAlpha);
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
    // The value ends at its right edge and the rank at its own; the names start at the left.
    const QRgb fill1 = image.pixel(158, 37);
    EXPECT_GT(pixelsOtherThan(image, QRect(140, 25, 19, 12), fill1), 0) << "value";
    EXPECT_GT(pixelsOtherThan(image, QRect(100, 25, 10, 12), fill1), 0) << "rank";
    EXPECT_GT(pixelsOtherThan(image, QRect(10, 25, 30, 12), fill1), 0) << "name";
    EXPECT_EQ(pixelsOtherThan(image, QRect(112, 25, 10, 12), fill1), 0) << "between rank and value";
}

// The map layer paints the analysis over the bands and under the timing-line marks.
TEST(AnalysisMapPainter, LayerPaintsLabelsBetweenBandsAndMarks)
{
    MapLayer layer;
    layer.clearBackground = true;
    layer.background = Background;
    // The band is 20 wide around y = 60, the box covers x 30 to 89 and the mark stands at x = 50.
    // So x = 50, 70 and 150 sample mark, box and bare band.
    layer.strokes.push_back({{QPoint(0, 60), QPoint(200, 60)}, 0xC0C0C0, 20});
    layer.tickColor = Leader;
    layer.ticks.emplace_back(QPoint(50, 40), QPoint(50, 80));
    SectionDeltasDrawing deltas;
    SectionLabelDrawing l = label(QRect(30, 50, 60, 20), TrapLabelColor);
    l.drawsText = false;
    deltas.labels.push_back(l);
    layer.deltas = deltas;
    QImage image = canvas();
    {
        QPainter painter(&image);
        PaintMapLayer(painter, layer, MapLayerFonts());
    }
    EXPECT_EQ(image.pixel(50, 60), qRgb(0, 255, 0)) << "the mark is drawn over the box";
    const QColor box = image.pixelColor(70, 60);
    EXPECT_EQ(box.alpha(), AnalysisBoxAlpha);
    EXPECT_NEAR(box.red(), 0x80, 2);
    EXPECT_NEAR(box.blue(), 0x80, 2);
    EXPECT_EQ(image.pixel(150, 60), qRgb(0xC0, 0xC0, 0xC0)) << "the band outside the box";
}

} // namespace
} // namespace vantrel
