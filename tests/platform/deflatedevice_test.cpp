#include "platform/deflatedevice.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr qint64 Unlimited = qint64(1) << 40;
constexpr qsizetype MB = 1024 * 1024;

// Text-like bytes that compress but repeat nowhere exactly: what a snapshot looks like to zlib.
QByteArray plainBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char('A' + (state >> 16) % 8);
    }
    return bytes;
}

// The stream the device writes when the bytes arrive in parts of these sizes (the last part
// takes the rest).
QByteArray deflatedInParts(const QByteArray &plain, std::initializer_list<qsizetype> parts)
{
    QBuffer packed;
    packed.open(QIODevice::WriteOnly);
    DeflateDevice deflater(packed, 1);
    qsizetype at = 0;
    for (const qsizetype part : parts) {
        const qsizetype take = std::min(part, plain.size() - at);
        EXPECT_EQ(deflater.write(plain.constData() + at, take), take);
        at += take;
    }
    EXPECT_EQ(deflater.write(plain.constData() + at, plain.size() - at), plain.size() - at);
    EXPECT_TRUE(deflater.finish()) << deflater.errorString().toStdString();
    return packed.data();
}

QByteArray inflated(const QByteArray &packed)
{
    QBuffer source;
    source.setData(packed);
    source.open(QIODevice::ReadOnly);
    QBuffer plain;
    plain.open(QIODevice::ReadWrite);
    DecompressStream(source, plain, Unlimited);
    return plain.data();
}

} // namespace

struct DeflateSizeCase
{
    const char *name;
    qsizetype size;
};

class DeflateDeviceSizes : public testing::TestWithParam<DeflateSizeCase>
{
};

// Whatever parts the bytes come in, the stream is the same and inflates back to them; up to one
// piece it is the single run zlib's compress2 writes.
TEST_P(DeflateDeviceSizes, StreamIsTheSameForAnyPartsAndInflatesBack)
{
    const QByteArray plain = plainBytes(GetParam().size);
    const QByteArray whole = deflatedInParts(plain, {});
    ASSERT_GE(whole.size(), 6);
    EXPECT_EQ(whole.left(2), QByteArray::fromHex("7801"));
    EXPECT_EQ(inflated(whole), plain);
    const qsizetype third = plain.size() / 3;
    EXPECT_EQ(deflatedInParts(plain, {1, third, 7}), whole);
    EXPECT_EQ(deflatedInParts(plain, {std::min(plain.size(), MB)}), whole);
    if (plain.isEmpty()) {
        EXPECT_EQ(whole, QByteArray::fromHex("7801030000000001"));
    } else if (plain.size() <= MB) {
        EXPECT_EQ(whole, qCompress(plain, 1).mid(4)); // Qt's prefix: the plain size
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeflateDeviceSizes,
    testing::Values(DeflateSizeCase {"Empty", 0}, DeflateSizeCase {"Small", 5000},
        DeflateSizeCase {"OnePiece", MB}, DeflateSizeCase {"OnePiecePlusOne", MB + 1},
        DeflateSizeCase {"ManyPieces", 10 * MB + 12345}),
    [](const testing::TestParamInfo<DeflateSizeCase> &info) {
        return std::string(info.param.name);
    });

TEST(DeflateDevice, ADestinationThatRefusesBytesFailsTheStream)
{
    for (const qsizetype size : {qsizetype(100), 3 * MB}) {
        QByteArray kept("kept");
        QBuffer readOnly(&kept);
        readOnly.open(QIODevice::ReadOnly);
        DeflateDevice deflater(readOnly, 1);
        const QByteArray plain = plainBytes(size);
        const qint64 written = deflater.write(plain);
        EXPECT_FALSE(written == plain.size() && deflater.finish()) << size;
        EXPECT_FALSE(deflater.errorString().isEmpty()) << size;
        EXPECT_FALSE(deflater.finish()) << size;
        EXPECT_EQ(kept, QByteArray("kept"));
    }
}

} // namespace vantrel
