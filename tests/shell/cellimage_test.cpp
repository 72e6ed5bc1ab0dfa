/*
 * Paints a 10 by 6 picture into a 30 by 20 cell and reads single pixels back to pin down where
 * picture and background end.
 */
#include "shell/cellimage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace vantrel {
namespace {

TEST(CellImage, DrawnCentredOverTheCellBackground)
{
    QImage surface(60, 40, QImage::Format_RGB32);
    surface.fill(Qt::white);
    QImage picture(10, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    {
        // The inner scope ends the painter before the surface is read.
        QPainter painter(&surface);
        painter.setPen(Qt::green);
        PaintCellImage(painter, QRect(10, 10, 30, 20), picture, Qt::blue);
        EXPECT_EQ(painter.pen().color(), QColor(Qt::green)) << "the painter is left as it was";
    }
    EXPECT_EQ(surface.pixelColor(9, 9), QColor(Qt::blue)); // one pixel outside the cell
    EXPECT_EQ(surface.pixelColor(8, 8), QColor(Qt::white));
    // The last picture pixel is (20 + 10 - 1, 17 + 6 - 1), which is (29, 22).
    EXPECT_EQ(surface.pixelColor(20, 17), QColor(Qt::red)); // (10 + 10, 10 + 7)
    EXPECT_EQ(surface.pixelColor(29, 22), QColor(Qt::red));
    EXPECT_EQ(surface.pixelColor(30, 17), QColor(Qt::blue));
    EXPECT_EQ(surface.pixelColor(19, 17), QColor(Qt::blue));
}

} // namespace
} // namespace vantrel
