/*
 * Pins down the zlib stream helpers and the URL helpers, including where they leave the stream
 * positions and what they do on bad input. In-memory QBuffers serve as source and destination,
 * often filled with a few bytes beforehand to show that existing content survives. Compression
 * takes the whole source, while decompression starts at the source's current position, so a test
 * has to seek before it unpacks. Damaged or oversized streams end in CompressionError, malformed
 * escapes in ConversionError.
 */
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <optional>
#include <ostream>
#include <string_view>

using namespace Qt::StringLiterals;
using vantrel::CompressionError;
using vantrel::CompressStream;
using vantrel::ConversionError;
using vantrel::DecompressStream;
using vantrel::ExtractUrlFileName;
using vantrel::ExtractUrlPath;
using vantrel::UrlDecode;

namespace {

// The cast comes before the shift because shifting a plain int by 40 bits is undefined. The result
// is far above what these tests inflate.
constexpr qint64 Unlimited = qint64(1) << 40;

// Gives 50021 bytes: 50000 in a pattern that repeats after 251 bytes, which compresses well, and a
// tail of 21 characters that breaks the pattern, so a lost end would be noticed. The limit tests
// rely on this exact size.
QByteArray sampleBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 50000; ++i)
        bytes.append(char((i * 7) % 251));
    bytes.append("session snapshot tail");
    return bytes;
}

// The source is passed unopened here but already open in the round-trip test, so CompressStream
// has to cope with both.
QByteArray compressed(const QByteArray &plain)
{
    QBuffer source;
    source.setData(plain);
    QBuffer destination;
    destination.open(QIODevice::WriteOnly);
    CompressStream(source, destination);
    return destination.data();
}

} // namespace

TEST(CompressStream, EmptySourceGivesTheMinimalLevel9Stream)
{
    // Header 78 DA (deflate, 32K window, maximum level), an empty fixed block, Adler-32 of nothing.
    EXPECT_EQ(compressed({}), QByteArray::fromHex("78da030000000001"));
}

TEST(CompressStream, RoundTripIgnoresSourcePositionAndKeepsDestinationPositions)
{
    const QByteArray plain = sampleBytes();
    QBuffer source;
    source.setData(plain);
    source.open(QIODevice::ReadOnly);
    source.seek(1234); // the whole source is compressed regardless

    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    // Two bytes in front make the compressed stream begin at offset 2, which shows that output is
    // added at the current position and does not replace what is there.
    packed.write("HD");
    CompressStream(source, packed);
    EXPECT_EQ(packed.pos(), packed.size());
    // Fatal, because the header check below needs bytes 2 and 3 to exist.
    ASSERT_GT(packed.size(), 4);
    EXPECT_EQ(packed.data().mid(2, 2), QByteArray::fromHex("78da"));
    EXPECT_LT(packed.size(), plain.size());

    // CompressStream left the position at the end, and decompressing from there would write
    // nothing. Offset 2 skips "HD", which is not part of the zlib stream.
    packed.seek(2);
    QBuffer unpacked;
    unpacked.open(QIODevice::ReadWrite);
    unpacked.write("pre");
    DecompressStream(packed, unpacked, Unlimited);
    // On success the destination is rewound to its very start, not to the 3 where the output
    // began.
    EXPECT_EQ(unpacked.pos(), 0);
    EXPECT_EQ(unpacked.data(), QByteArray("pre") + plain);
}

// Having nothing left to read counts as success and not as a truncated stream, unlike the
// HeaderOnly case below, where a stream starts but does not finish.
TEST(DecompressStream, SourceAtItsEndWritesNothingAndRewinds)
{
    QBuffer source;
    source.setData(compressed("abc"));
    source.open(QIODevice::ReadOnly);
    source.seek(source.size());
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    destination.write("kept");
    DecompressStream(source, destination, Unlimited);
    EXPECT_EQ(destination.data(), QByteArray("kept"));
    EXPECT_EQ(destination.pos(), 0);
}

struct BadStreamCase
{
    const char *name;
    QByteArray bytes;
    qint64 maxOutput;
};

class DecompressStreamFails : public testing::TestWithParam<BadStreamCase>
{
};

// A failed call must neither write nor rewind. Data that inflated correctly before the error, as
// in the Truncated case, must not reach the destination, and the position stays at 4, just after
// "kept", where a success would have set it to 0.
TEST_P(DecompressStreamFails, ThrowsAndLeavesTheDestinationAlone)
{
    QBuffer source;
    source.setData(GetParam().bytes);
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    destination.write("kept");
    EXPECT_THROW(DecompressStream(source, destination, GetParam().maxOutput), CompressionError);
    EXPECT_EQ(destination.data(), QByteArray("kept"));
    EXPECT_EQ(destination.pos(), 4);
}

// Chopping 10 bytes removes the 4-byte checksum and part of the data before it. DamagedChecksum is
// the valid empty stream from the first test with its last byte changed from 01 to 02.
INSTANTIATE_TEST_SUITE_P(Streams, DecompressStreamFails,
    testing::Values(BadStreamCase {"Truncated", compressed(sampleBytes()).chopped(10), Unlimited},
        BadStreamCase {"HeaderOnly", QByteArray::fromHex("78da"), Unlimited},
        BadStreamCase {"NotZlib", QByteArray("PK\x03\x04 not a zlib stream"), Unlimited},
        BadStreamCase {"DamagedChecksum", QByteArray::fromHex("78da030000000002"), Unlimited},
        // 50021 bytes inflate from the sample: one byte less is refused.
        BadStreamCase {"OverTheLimit", compressed(sampleBytes()), 50020}),
    [](const testing::TestParamInfo<BadStreamCase> &info) { return std::string(info.param.name); });

// Together with the OverTheLimit case this fixes the boundary: the limit is inclusive, so 50021
// bytes pass at 50021 and fail at 50020.
TEST(DecompressStream, OutputOfExactlyTheLimitIsAccepted)
{
    QBuffer source;
    source.setData(compressed(sampleBytes()));
    source.open(QIODevice::ReadOnly);
    QBuffer destination;
    destination.open(QIODevice::ReadWrite);
    DecompressStream(source, destination, 50021);
    EXPECT_EQ(destination.size(), 50021);
}

// The views point into string literals, which live as long as the program, so the cases may be
// copied freely.
struct UrlCase
{
    std::u16string_view text;
    std::optional<std::u16string_view> decoded; // none: the decoding fails

    // GoogleTest finds this by argument lookup and uses it to show the case as readable text in
    // its messages.
    friend void PrintTo(const UrlCase &c, std::ostream *os)
    {
        *os << QString::fromUtf16(c.text.data(), c.text.size()).toStdString();
    }
};

class UrlDecodeCases : public testing::TestWithParam<UrlCase>
{
};

TEST_P(UrlDecodeCases, DecodesOrFails)
{
    const UrlCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text.data(), c.text.size());
    // Tests whether a result is expected, not whether it is empty: the case with two empty strings
    // takes this branch and must decode to an empty string.
    if (c.decoded)
        EXPECT_EQ(UrlDecode(text), QString::fromUtf16(c.decoded->data(), c.decoded->size()))
            << text.toStdString();
    else
        EXPECT_THROW(UrlDecode(text), ConversionError) << text.toStdString();
}

// The length of 2 is given for "%00x" because a view made from the pointer alone would end at the
// null character. "%%41" fails since the second percent sign is no hex digit.
INSTANTIATE_TEST_SUITE_P(Streams, UrlDecodeCases,
    testing::Values(UrlCase {u"a+b%2Fc", u"a b/c"}, UrlCase {u"", u""},
        UrlCase {u"100%25", u"100%"}, UrlCase {u"%41%62", u"Ab"},
        // Escapes are single characters, never joined into UTF-8 sequences.
        UrlCase {u"%C3%A9", u"\u00C3\u00A9"}, UrlCase {u"%00x", std::u16string_view(u"\0x", 2)},
        UrlCase {u"%G1", std::nullopt}, UrlCase {u"%4", std::nullopt},
        UrlCase {u"abc%", std::nullopt}, UrlCase {u"%%41", std::nullopt}));

// The text is cut at the last delimiter first and decoded afterwards. Decoding first would turn
// "..%2Fx" into "../x" and then return just "x". Without a delimiter the whole text is the name;
// after a trailing one the name is empty.
TEST(ExtractUrl, FileNameIsTheDecodedLastPart)
{
    const QString slash = u"/"_s;
    EXPECT_EQ(
        ExtractUrlFileName(u"http://host/dl/Bridge%20Setup.zip"_s, slash), u"Bridge Setup.zip"_s);
    EXPECT_EQ(ExtractUrlFileName(u"http://host/dl/"_s, slash), QString());
    EXPECT_EQ(ExtractUrlFileName(u"Bridge.zip"_s, slash), u"Bridge.zip"_s);
    // A decoded slash is part of the name; making it a safe file name is the downloader's job.
    EXPECT_EQ(ExtractUrlFileName(u"http://host/..%2Fx"_s, slash), u"../x"_s);
    EXPECT_THROW(ExtractUrlFileName(u"http://host/%zz"_s, slash), ConversionError);
}

// The path keeps its last delimiter and is decoded too; without a delimiter it is empty. The
// second argument is a set of characters: in "a:b/c" with ":/" the slash is the later match, which
// gives "a:b/".
TEST(ExtractUrl, PathRunsToTheLastDelimiter)
{
    const QString slash = u"/"_s;
    EXPECT_EQ(
        ExtractUrlPath(u"http://host/my%20dir/Bridge.zip"_s, slash), u"http://host/my dir/"_s);
    EXPECT_EQ(ExtractUrlPath(u"Bridge.zip"_s, slash), QString());
    EXPECT_EQ(ExtractUrlPath(u"a:b/c"_s, u":/"_s), u"a:b/"_s);
}
