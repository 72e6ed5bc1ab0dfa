#include "platform/inflatedevice.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstdint>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Bytes that compress but repeat nowhere exactly, over several of the device's blocks.
QByteArray plainBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = 777;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char('a' + (state >> 16) % 5);
    }
    return bytes;
}

QByteArray compressed(const QByteArray &plain)
{
    QBuffer source;
    source.setData(plain);
    QBuffer destination;
    destination.open(QIODevice::WriteOnly);
    CompressStream(source, destination, 1);
    return destination.data();
}

const QByteArray &sample()
{
    static const QByteArray bytes = plainBytes(3 * 1024 * 1024 + 17);
    return bytes;
}

QByteArray withDamagedChecksum(QByteArray packed)
{
    packed[packed.size() - 1] = char(packed.back() ^ 1);
    return packed;
}

} // namespace

TEST(InflateDevice, ReadsAndChunksGiveTheInflatedBytes)
{
    const QByteArray packed = compressed(sample()) + "trailing bytes are not part of the stream";

    InflateDevice byRead(packed, sample().size());
    QByteArray read;
    for (qint64 part = 1; !byRead.atEnd(); part = part * 3 + 1) {
        const QByteArray piece = byRead.read(part);
        ASSERT_FALSE(piece.isEmpty());
        read += piece;
    }
    EXPECT_EQ(read, sample());
    EXPECT_EQ(byRead.read(10), QByteArray());
    EXPECT_FALSE(byRead.failed());

    InflateDevice byChunk(packed, sample().size());
    QByteArray chunks;
    for (QByteArrayView chunk = byChunk.chunk(); !chunk.isEmpty(); chunk = byChunk.chunk()) {
        EXPECT_GE(byChunk.boundAfterChunk(), 0);
        const qint64 taken = std::min<qint64>(chunk.size(), 100001); // partly, then the rest
        chunks += chunk.first(taken).toByteArray();
        byChunk.advance(taken);
    }
    EXPECT_EQ(chunks, sample());
    EXPECT_EQ(byChunk.boundAfterChunk(), 0);
    EXPECT_TRUE(byChunk.atEnd());
}

TEST(InflateDevice, NoBytesAreAnEmptyStreamNotADamagedOne)
{
    InflateDevice device({}, 100);
    EXPECT_TRUE(device.chunk().isEmpty());
    EXPECT_TRUE(device.atEnd());
    EXPECT_FALSE(device.failed());
}

struct BadInflateCase
{
    const char *name;
    QByteArray bytes;
    qint64 maxOutput;
};

class InflateDeviceFails : public testing::TestWithParam<BadInflateCase>
{
};

TEST_P(InflateDeviceFails, EndsWithAnErrorAndNoBytesPastTheDamage)
{
    InflateDevice device(GetParam().bytes, GetParam().maxOutput);
    QByteArray read;
    char buffer[70000];
    qint64 got = 0;
    while ((got = device.read(buffer, sizeof buffer)) > 0)
        read.append(buffer, got);
    EXPECT_EQ(got, -1);
    EXPECT_TRUE(device.failed());
    EXPECT_TRUE(device.errorString().startsWith(u"zlib: "_s)) << device.errorString().toStdString();
    EXPECT_LT(read.size(), qsizetype(GetParam().maxOutput) + 1);
    EXPECT_EQ(read, sample().left(read.size()));
}

INSTANTIATE_TEST_SUITE_P(Streams, InflateDeviceFails,
    testing::Values(BadInflateCase {"Truncated", compressed(sample()).chopped(10), 1 << 30},
        BadInflateCase {"HeaderOnly", QByteArray::fromHex("7801"), 1 << 30},
        BadInflateCase {"NotZlib", QByteArray("PK\x03\x04 not a zlib stream"), 1 << 30},
        BadInflateCase {"DamagedChecksum", withDamagedChecksum(compressed(sample())), 1 << 30},
        // One byte less than the stream inflates to is refused.
        BadInflateCase {"OverTheLimit", compressed(sample()), sample().size() - 1}),
    [](const testing::TestParamInfo<BadInflateCase> &info) {
        return std::string(info.param.name);
    });

} // namespace vantrel
