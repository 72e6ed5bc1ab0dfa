/*
 * Paints cells and titles into images and reads single pixels back, to check what a CellStyle
 * looks like on screen. Most tests go through paintCell, which puts one styled cell into a model
 * and hands it to a GridCellDelegate; inkColumns and inkCount then find the text by its exact
 * colour. The last two tests work without paintCell: one checks that the delegate restores the
 * painter's state, the other grabs the header of a real grid.
 */
#include "grids/gridcelldelegate.h"

#include "grids/gridheaderview.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The pixel positions expected below follow from this size: the last column is 79 and the last row
// 19.
constexpr int CellWidth = 80;
constexpr int CellHeight = 20;

// One cell painted by the delegate into a white image of the cell's size, the way a view
// calls it: from the model's index and the view's font.
QImage paintCell(const CellStyle &style, const QString &text = u"12"_s,
    const GridImageSource &images = {}, const QFont &font = QFont(u"DejaVu Sans"_s, 10))
{
    GridTableModel model;
    CellTable cells(1, 1);
    cells.at(0, 0).Text = text;
    cells.at(0, 0).Style = style;
    model.setCells(cells);
    GridCellDelegate delegate;
    delegate.setImageSource(images);

    QImage image(CellWidth, CellHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill gives whatever the delegate leaves
    // unpainted a known colour.
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // With the cell at the origin, cell coordinates are image coordinates.
    option.rect = QRect(0, 0, CellWidth, CellHeight);
    option.font = font;
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// The columns that hold pixels of the given colour (text), first and last; nullopt for none.
std::optional<std::pair<int, int>> inkColumns(const QImage &image, const QColor &ink)
{
    // Both start outside the image, so the first match sets both and a last still at -1 means that
    // no pixel matched.
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Matches the exact colour, so the blended pixels of smoothed glyph edges do not count
            // as ink.
            if (image.pixelColor(x, y) == ink) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    if (last < 0)
        return std::nullopt;
    return std::pair {first, last};
}

// Counts pixels of exactly this colour, by which the tests tell text from no text and bold from
// regular.
int inkCount(const QImage &image, const QColor &ink)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == ink ? 1 : 0;
    }
    return count;
}

// One style, one pixel of the painted cell and the colour expected there; what names the case when
// it fails.
struct PixelCase
{
    const char *what;
    CellStyle style;
    QPoint at;
    QColor expected;
};

// The defaults give a plain fill without frame or outline, so a case turns on just the part it
// looks at.
CellStyle styled(
    TColor background, bool frame = false, int8_t outline = 0, TColor outlineColour = 0)
{
    CellStyle style;
    style.Background = background;
    style.Frame = frame;
    style.OutlineWidth = outline;
    style.Outline = outlineColour;
    return style; // no drawn text: only the fills show
}

// A fresh value's bar: two pixel rows along the bottom edge in the bar's colour.
CellStyle barred(int8_t height)
{
    // The bar's colour is not set here; the cases expect blue. Height 0 stands for no bar.
    CellStyle style = styled(0xFFFFFF);
    style.BarHeight = height;
    return style;
}

// The split grids' silver line down each cell's right edge.
CellStyle rightEdged()
{
    CellStyle style = styled(0xFFFFFF);
    style.RightEdge = true;
    return style;
}

// Runs a case per entry in the list below; a new style rule can be covered by adding an entry
// there.
class DelegatePixels : public testing::TestWithParam<PixelCase>
{
};

TEST_P(DelegatePixels, PaintsTheStoredStyle)
{
    const PixelCase &c = GetParam();
    const QImage image = paintCell(c.style);
    EXPECT_EQ(image.pixelColor(c.at), c.expected) << c.what;
}

// Stored colours are $00BBGGRR: $0000FF is red, $00FFFF yellow, $00A5FF orange.
INSTANTIATE_TEST_SUITE_P(Cells, DelegatePixels,
    testing::Values(PixelCase {"background", styled(0x0000FF), {40, 10}, QColor(255, 0, 0)},
        PixelCase {"system window colour", styled(Colors::SysWindow), {3, 3}, QColor(Qt::white)},
        PixelCase {"frame corner", styled(0x00FFFF, true), {0, 0}, QColor(Qt::black)},
        PixelCase {"frame far corner", styled(0x00FFFF, true), {CellWidth - 1, CellHeight - 1},
            QColor(Qt::black)},
        PixelCase {"inside the frame", styled(0x00FFFF, true), {1, 1}, QColor(255, 255, 0)},
        PixelCase {"no frame", styled(0x00FFFF), {0, 0}, QColor(255, 255, 0)},
        PixelCase {"right edge", rightEdged(), {CellWidth - 1, 10}, QColor(192, 192, 192)},
        PixelCase {"left of the right edge", rightEdged(), {CellWidth - 2, 10}, QColor(Qt::white)},
        PixelCase {"pit outline, outer pixel", styled(0xFFFFFF, false, 2, 0x00A5FF), {0, 10},
            QColor(255, 165, 0)},
        PixelCase {"pit outline, inner pixel", styled(0xFFFFFF, false, 2, 0x00A5FF),
            {CellWidth - 2, 10}, QColor(255, 165, 0)},
        PixelCase {"inside the pit outline", styled(0xFFFFFF, false, 2, 0x00A5FF), {2, 10},
            QColor(Qt::white)},
        PixelCase {"bar, bottom row", barred(2), {40, CellHeight - 1}, QColor(0, 0, 255)},
        PixelCase {"bar, second row", barred(2), {0, CellHeight - 2}, QColor(0, 0, 255)},
        PixelCase {"above the bar", barred(2), {40, CellHeight - 3}, QColor(Qt::white)},
        PixelCase {"no bar", barred(0), {40, CellHeight - 1}, QColor(Qt::white)}));

// The text's box (its advance) starts 5 pixels in from the left, ends 5 pixels in from the
// right, or sits in the middle with the halves rounded down; the glyph's own side bearing shows
// as the same offset of the first inked column in all three.
TEST(GridCellDelegate, PlacesTheTextFiveInFromItsSideOrCentred)
{
    const QFont font(u"DejaVu Sans"_s, 10);
    // Measured in the same font that paintCell is given, or the expected positions would not fit
    // the painted text.
    const int advance = QFontMetrics(font).horizontalAdvance(u"88"_s);
    const auto firstInk = [&](CellAlign align) {
        CellStyle style;
        style.DrawnText = u"88"_s;
        style.Font = 0x000000;
        style.Align = align;
        const auto ink = inkColumns(paintCell(style, u"88"_s, {}, font), Qt::black);
        // Without ink the result is -1, which the check for at least 5 below turns into a failure.
        return ink ? ink->first : -1;
    };
    const int left = firstInk(CellAlign::Left);
    ASSERT_GE(left, 5);
    // The bearing is read off the left-aligned text and reused for the other two. For an advance
    // of 17 the box would start at 80 - 5 - 17 = 58 on the right and at 63 / 2 = 31 in the middle,
    // the half dropped by the integer division.
    const int bearing = left - 5;
    EXPECT_LE(bearing, 2);
    EXPECT_EQ(firstInk(CellAlign::Right), CellWidth - 5 - advance + bearing);
    EXPECT_EQ(firstInk(CellAlign::Centre), (CellWidth - advance) / 2 + bearing);
}

TEST(GridCellDelegate, DrawsTheDrawnTextNotTheStoredOne)
{
    CellStyle style;
    style.Font = 0x000000;
    // The stored text *12 is in the model here, so ink would mean that the delegate had fallen
    // back to it.
    EXPECT_EQ(inkCount(paintCell(style, u"*12"_s), Qt::black), 0) << "no drawn text, no ink";
    style.DrawnText = u"12"_s;
    EXPECT_GT(inkCount(paintCell(style, u"*12"_s), Qt::black), 0);
}

TEST(GridCellDelegate, BoldItalicAndSizeStepChangeTheText)
{
    CellStyle plain;
    plain.DrawnText = u"HHHH"_s;
    plain.Font = 0x0000FF; // red text: counted exactly, the white background never matches
    plain.Background = 0xFFFFFF;
    const int regular = inkCount(paintCell(plain), Qt::red);
    ASSERT_GT(regular, 0);

    CellStyle bold = plain;
    bold.Bold = true;
    EXPECT_GT(inkCount(paintCell(bold), Qt::red), regular);

    CellStyle bigger = plain;
    bigger.SizeStep = 4;
    // Compares the span from first to last inked column, because a larger size must make the text
    // wider and not just heavier.
    const auto wide = inkColumns(paintCell(bigger), Qt::red);
    const auto narrow = inkColumns(paintCell(plain), Qt::red);
    ASSERT_TRUE(wide && narrow);
    EXPECT_GT(wide->second - wide->first, narrow->second - narrow->first);

    CellStyle italic = plain;
    italic.Italic = true;
    // A slant need not change the number of inked pixels, so the whole images are compared.
    EXPECT_NE(paintCell(italic), paintCell(plain));
}

TEST(GridCellDelegate, APictureReplacesTheTextWhenTheSourceHasOne)
{
    // At 6 by 4 pixels the centred picture covers columns 37 to 42 and rows 8 to 11. The pixels
    // checked below are its two opposite corners and the one just left of it.
    QImage logo(6, 4, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    const GridImageSource images
        = [&](const QString &name, const QSize &) { return name == u"Honda"_s ? logo : QImage(); };
    CellStyle style;
    style.DrawnText = u"Honda"_s;
    style.Font = 0x000000;
    style.Image = u"Honda"_s;
    const QImage withPicture = paintCell(style, u"Honda"_s, images);
    // Centred: (80 - 6) / 2 = 37, (20 - 4) / 2 = 8.
    EXPECT_EQ(withPicture.pixelColor(37, 8), QColor(Qt::blue));
    EXPECT_EQ(withPicture.pixelColor(42, 11), QColor(Qt::blue));
    EXPECT_EQ(withPicture.pixelColor(36, 8), QColor(Qt::white));
    EXPECT_EQ(inkCount(withPicture, Qt::black), 0);

    // The source answers an unknown name with a null image. The drawn text is still Honda, and
    // that is the ink counted here.
    style.Image = u"Unknown"_s;
    EXPECT_GT(inkCount(paintCell(style, u"Unknown"_s, images), Qt::black), 0)
        << "no picture: the text shows";
    style.Image = u"Honda"_s;
    // The style still names a picture, but an empty source has none to give, so the delegate must
    // not depend on having one.
    EXPECT_GT(inkCount(paintCell(style, u"Honda"_s, {}), Qt::black), 0) << "no image source";
}

TEST(GridCellDelegate, LeavesThePainterAsItFoundIt)
{
    GridTableModel model;
    CellTable cells(1, 1);
    cells.at(0, 0).Style.DrawnText = u"12"_s;
    // Frame, outline and bold text give the delegate reason to change pen, brush and font, so a
    // missing restore would show.
    cells.at(0, 0).Style.Frame = true;
    cells.at(0, 0).Style.OutlineWidth = 2;
    cells.at(0, 0).Style.Bold = true;
    model.setCells(cells);
    GridCellDelegate delegate;
    QImage image(CellWidth, CellHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    const QFont font(u"DejaVu Sans"_s, 7);
    painter.setFont(font);
    painter.setPen(QPen(Qt::green, 3));
    painter.setBrush(Qt::magenta);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, CellWidth, CellHeight);
    // Differs from the painter's own 7 point font, so the font check below would notice the cell's
    // font left behind.
    option.font = QFont(u"DejaVu Sans"_s, 12);
    delegate.paint(&painter, option, model.index(0, 0));
    EXPECT_EQ(painter.pen(), QPen(Qt::green, 3));
    EXPECT_EQ(painter.brush(), QBrush(Qt::magenta));
    EXPECT_EQ(painter.font(), font);
    // No clip was set before the call, so one found here would be the delegate's and would cut off
    // whatever is painted next.
    EXPECT_FALSE(painter.hasClipping());
}

TEST(GridHeaderView, PaintsTitlesFromTheirStyle)
{
    std::unique_ptr<QTableView> view(MakeGridView());
    ASSERT_NE(qobject_cast<GridHeaderView *>(view->horizontalHeader()), nullptr);
    CellTable cells(1, 2);
    for (int32_t column = 0; column < 2; ++column) {
        GridCell &title = cells.title(column);
        title.Text = column == 0 ? u"S1"_s : u"Nr"_s;
        title.Style.DrawnText = column == 0 ? u"Turn 1"_s : u"Nr"_s; // the alias shows
        // Stored as blue, green, red: 0x80 is the blue part, which reads back as QColor(0, 0,
        // 128).
        title.Style.Background = 0x800000; // navy
        title.Style.Font = 0xFFFFFF;
        title.Style.Align = CellAlign::Centre;
    }
    GridModelOf(view.get())->setCells(cells);
    view->resize(300, 100);
    // The first title spans x 0 to 99 and the second starts at 100, so the pixels at 3 and 103 lie
    // equally far inside their titles.
    view->setColumnWidth(0, 100);
    view->setColumnWidth(1, 60);
    view->show();
    const QImage header = view->horizontalHeader()->grab().toImage();
    EXPECT_EQ(header.pixelColor(3, 3), QColor(0, 0, 128));
    EXPECT_EQ(header.pixelColor(103, 3), QColor(0, 0, 128));
    // Cut to the first title, since the second one's text is white too and would stretch the span
    // found.
    const auto ink = inkColumns(header.copy(0, 0, 99, header.height()), Qt::white);
    ASSERT_TRUE(ink) << "white title text";
    // The middle of a 100 pixel column is 50; the 4 pixels of tolerance leave room for uneven side
    // bearings and rounding.
    EXPECT_NEAR((ink->first + ink->second) / 2, 50, 4) << "centred";
    EXPECT_GT(ink->second - ink->first, 25) << "the alias, wider than the code";
}

} // namespace
} // namespace vantrel
