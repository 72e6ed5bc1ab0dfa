/*
 * Pins the Windows-1252 conversion in both directions, the UTF-8 check and the packing of colours
 * to exact values.
 */
#include "platform/tcolor.h"
#include "platform/win1252.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Windows1252, HighRangeUsesTheCodePageTable)
{
    // The literal is split because the hex escape would otherwise take the C and a of Caf as
    // further digits. Byte 0x81 has no character in the code page; it passes through as U+0081, so
    // the round trip loses nothing.
    const QByteArray bytes("\x80\x93" "Caf\xe9\x94\xa6\x81", 9);
    const QString text = decodeWindows1252(bytes);
    EXPECT_EQ(text, QString::fromUtf8("\u20ac\u201cCaf\u00e9\u201d\u00a6\u0081"));
    EXPECT_EQ(encodeWindows1252(text), bytes);
}

TEST(Windows1252, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(encodeWindows1252(QString::fromUtf8("a\u4e2db")), QByteArray("a?b"));
}

TEST(Windows1252, Utf8Validity)
{
    EXPECT_TRUE(isValidUtf8(QByteArray()));
    EXPECT_TRUE(isValidUtf8(QByteArray("caf\xc3\xa9")));
    EXPECT_FALSE(isValidUtf8(QByteArray("caf\xe9")));
}

TEST(TColor, ChannelsAndSystemColours)
{
    const TColor c = rgbToColor(0x12, 0x34, 0x56);
    // Red is the lowest byte and blue the highest.
    EXPECT_EQ(c, 0x563412);
    EXPECT_EQ(colorRed(c), 0x12);
    EXPECT_EQ(colorBlue(c), 0x56);
    EXPECT_FALSE(isSystemColor(c));
    EXPECT_TRUE(isSystemColor(Colors::SysWindow));
    EXPECT_EQ(resolveSystemColor(Colors::SysWindow), Colors::White);
    EXPECT_EQ(resolveSystemColor(Colors::SysWindowText), Colors::Black);
    EXPECT_EQ(resolveSystemColor(c), c);
}

} // namespace
} // namespace vantrel
