/*
 * Fixes the byte format of TVoskDynamic, a binary serializer for records, strings and dynamic
 * arrays, by comparing encodings with bytes written out in hex. Values go through small helpers
 * that write to or read from a QBuffer, with or without the four-byte header that carries format,
 * flags and version. The options change the width of lengths and counts and the form of text, and
 * a reader using the header takes them from there. Further tests check that sizes agree with what
 * is written, that values survive a round trip, and that damaged streams raise.
 */
#include "model/recordfields.h"
#include "model/voskdynamic.h"
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

// A record without strings or arrays: its encoding is its packed image.
struct PlainRecord
{
    int32_t A = 0;
    double B = 0;
    uint8_t C = 0;
    std::array<uint8_t, 3> D {};
    uint16_t E = 0;
    int64_t F = 0;
    bool G = false;
};

// The offsets are those of the packed image, each the previous offset plus the previous size: 0 +
// 4, 4 + 8, 12 + 1, 13 + 3, 16 + 2, 18 + 8, 26 + 1 = 27. The struct in memory is larger because of
// alignment, so a change to a field must be carried over here by hand.
template<> struct RecordLayout<PlainRecord>
{
    static constexpr int32_t PackedSize = 27;
    template<typename Visitor> static constexpr void fields(Visitor &&v)
    {
        v(field("A", 0, &PlainRecord::A));
        v(field("B", 4, &PlainRecord::B));
        v(field("C", 12, &PlainRecord::C));
        v(field("D", 13, &PlainRecord::D));
        v(field("E", 16, &PlainRecord::E));
        v(field("F", 18, &PlainRecord::F));
        v(field("G", 26, &PlainRecord::G));
    }
};

namespace {

// Encodes the bare value without a header. The options are then not recorded in the bytes, so the
// reader has to be given the same ones.
template<typename T> QByteArray encodeNH(const T &value, TVoskDynamicOptions options = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TVoskDynamic::WriteToNH(buffer, value, options);
    return buffer.data();
}

template<typename T> QByteArray encodeWithHeader(const T &value, TVoskDynamicOptions options = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Version 1 with the last argument true, the setting under which a limit error leaves the
    // buffer empty (see the pre-allocation test).
    TVoskDynamic::WriteTo(buffer, value, 1, options, true);
    return buffer.data();
}

template<typename T> T decodeNH(const QByteArray &bytes, TVoskDynamicOptions options = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    T value {};
    TVoskDynamic::ReadFromNH(buffer, value, options);
    // The reader must take exactly the bytes given: one left over means it misread a width.
    EXPECT_EQ(buffer.pos(), bytes.size());
    return value;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A lap with every kind of content: text outside Latin-1, sections,
// crossings and an owned telemetry list that the stream does not carry.
TLapTimes populatedLap()
{
    TLapTimes lap;
    lap.Rank = 3;
    lap.Lap = 12;
    lap.LapTime = 81234;
    lap.ElapsedTime = -5;
    lap.Diff = u"+1.234"_s;
    // The last character lies outside the 16-bit range and takes two code units, so a length
    // counted in characters would cut the text.
    lap.Driver = u"Jos\u00e9 \u00c5str\u00f6m \U0001F3C1"_s;
    lap.TrackStatus = u"G"_s;
    lap.FuelUsed = 0.1;
    lap.Reserved230 = {1, 2, 3, 4, 5, 6, 7, 8};
    lap.TowLap = true;
    TSectionTimes s1;
    s1.Section = u"S1"_s;
    s1.SectionTime = 21000;
    s1.StartDateTime = 45123.5;
    TSectionTimes s2;
    s2.Section = u"L2"_s;
    s2.Status = u"P"_s;
    lap.SectionTimes = {s1, s2};
    TCrossingInfo c;
    c.Number = u"27"_s;
    c.TimeLine = u"SF"_s;
    // The largest value shows a 64-bit field that is narrowed on the way.
    c.ElapsedTime = std::numeric_limits<int64_t>::max();
    lap.Crossings = {TCrossingInfo {}, c};
    lap.TelemetryList = std::make_shared<TelemetrySampleList>();
    lap.ChartValue = 99;
    return lap;
}

} // namespace

// Numbers are little-endian: -2 gives fe ff ff ff and 0x1234 gives 34 12. No padding stands
// between the fields, so the size is exactly the 27 of the layout.
TEST(VoskDynamicEncoding, RecordWithoutManagedFieldsIsItsPackedImage)
{
    PlainRecord r;
    r.A = -2;
    r.B = 2.0;
    r.C = 0xAB;
    r.D = {1, 2, 3};
    r.E = 0x1234;
    r.F = 0x0102030405060708;
    r.G = true;
    const QByteArray bytes = encodeNH(r);
    EXPECT_EQ(bytes.size(), 27);
    EXPECT_EQ(bytes,
        hex("feffffff"
            "0000000000000040"
            "ab"
            "010203"
            "3412"
            "0807060504030201"
            "01"));
    EXPECT_TRUE(TVoskDynamic::Compare(decodeNH<PlainRecord>(bytes), r));
}

// An empty string is its 4-byte length of 0, so 88 - 3 x 4 = 76. The text "Y" adds its two UTF-16
// bytes right after the length 1 and shifts every later field by two, so offsets in the layout are
// not offsets in the stream. StartElapsed 258 is 0x0102, written 02 01 00 00.
TEST(VoskDynamicEncoding, RecordStringsAreEncodedInPlace)
{
    TFlagInfo empty;
    EXPECT_EQ(encodeNH(empty).size(), 76); // 88 bytes, three 8-byte references become 4

    TFlagInfo flag;
    flag.Sequence = 3;
    flag.TrackStatus = u"Y"_s;
    flag.StartElapsed = 258;
    flag.LeaderLap = 7;
    flag.NumYellows = 2;
    flag.AverageSpeed = 1.5;
    EXPECT_EQ(encodeNH(flag),
        hex("03000000"
            "010000005900"
            "0000000000000000"
            "02010000"
            "00000000"
            "07000000"
            "00000000000000000000000000000000000000000200000000000000"
            "000000000000f83f"
            "0000000000000000"
            "00000000"));
}

// A text, the options and its exact encoding.
struct StringCase
{
    QString text;
    TVoskDynamicOptions options;
    const char *bytes;
};

class VoskDynamicStrings : public testing::TestWithParam<StringCase>
{
};

// The same bytes serve three checks, so writer, size calculation and reader cannot drift apart
// unnoticed.
TEST_P(VoskDynamicStrings, EncodeDecodeAndSize)
{
    const StringCase &c = GetParam();
    const QByteArray expected = hex(c.bytes);
    EXPECT_EQ(encodeNH(c.text, c.options), expected);
    EXPECT_EQ(TVoskDynamic::GetSizeNH(c.text, c.options), expected.size());
    EXPECT_EQ(decodeNH<QString>(expected, c.options), c.text);
}

// The length counts what follows in its own unit: UTF-16 code units normally, bytes with UTF-8.
// The two-character text therefore has length 2 in one form and 5 in the other. The word-size
// option shrinks the length field from four bytes to two.
INSTANTIATE_TEST_SUITE_P(Texts, VoskDynamicStrings,
    testing::Values(StringCase {QString(), {}, "00000000"},
        StringCase {u"A"_s, {},
            "01000000"
            "4100"},
        StringCase {u"\u00e9\u20ac"_s, {},
            "02000000"
            "e900ac20"},
        StringCase {u"\U0001F600"_s, {},
            "02000000"
            "3dd800de"}, // two code units
        StringCase {u"\u00e9\u20ac"_s, qzoUTF16ToUTF8,
            "05000000"
            "c3a9e282ac"},
        StringCase {QString(), qzoUTF16ToUTF8, "00000000"},
        StringCase {u"A"_s, qzoLimitToWordSize,
            "0100"
            "4100"},
        StringCase {u"A"_s, qzoAnsiStringCodePage,
            "01000000"
            "4100"})); // no effect on UTF-16

// The code page follows the text as two bytes, 1250 = 0x04E2 written e2 04, and only with its
// option. An empty string omits it even then, so a reader must not look for it after a length of
// 0.
TEST(VoskDynamicEncoding, AnsiStringCarriesItsCodePageOnlyWhenNotEmpty)
{
    AnsiString empty;
    EXPECT_EQ(encodeNH(empty, qzoAnsiStringCodePage), hex("00000000"));
    AnsiString one {QByteArray("x"), 1250};
    EXPECT_EQ(encodeNH(one, qzoAnsiStringCodePage),
        hex("01000000"
            "78"
            "e204"));
    EXPECT_EQ(encodeNH(one),
        hex("01000000"
            "78"));
    EXPECT_EQ(decodeNH<AnsiString>(hex("01000000"
                                       "78"
                                       "e204"),
                  qzoAnsiStringCodePage)
                  .CodePage,
        1250);
    EXPECT_EQ(decodeNH<AnsiString>(hex("ffffffff")).Bytes, QByteArray()); // negative length: empty
}

struct CountCase
{
    TVoskDynamicOptions options;
    const char *bytes;
};

class VoskDynamicCounts : public testing::TestWithParam<CountCase>
{
};

// One array of two int32_t values; only the count in front of them changes with the options, never
// the elements.
TEST_P(VoskDynamicCounts, CountWidthFollowsOptions)
{
    const CountCase &c = GetParam();
    const QByteArray expected = hex(c.bytes);
    DynArray<int32_t> values = {1, -1};
    EXPECT_EQ(encodeNH(values, c.options), expected);
    EXPECT_EQ(TVoskDynamic::GetSizeNH(values, c.options), expected.size());
    EXPECT_TRUE(TVoskDynamic::Compare(decodeNH<DynArray<int32_t>>(expected, c.options), values));
}

// The count takes 8 bytes by default, 4 with qzoCPUArchCompatibility and 2 with
// qzoLimitToWordSize, which wins when both are set.
INSTANTIATE_TEST_SUITE_P(Widths, VoskDynamicCounts,
    testing::Values(CountCase {{},
                        "0200000000000000"
                        "01000000ffffffff"},
        CountCase {qzoCPUArchCompatibility,
            "02000000"
            "01000000ffffffff"},
        CountCase {qzoLimitToWordSize,
            "0200"
            "01000000ffffffff"},
        CountCase {qzoLimitToWordSize | qzoCPUArchCompatibility,
            "0200"
            "01000000ffffffff"}));

TEST(VoskDynamicEncoding, NilArrayIsItsCountAloneAndEmptiesOnRead)
{
    const DynArray<TFlagInfo> nil;
    EXPECT_EQ(encodeNH(nil), hex("0000000000000000"));

    QBuffer buffer;
    buffer.setData(hex("0000000000000000"));
    buffer.open(QIODevice::ReadOnly);
    // Starts with two elements to show that reading a count of 0 empties the target instead of
    // leaving it as it was.
    DynArray<TFlagInfo> target = {TFlagInfo {}, TFlagInfo {}};
    TVoskDynamic::ReadFromNH(buffer, target);
    EXPECT_TRUE(target.isEmpty());
}

// The first byte is the format, 1 with qzoCPUArchCompatibility and otherwise 2. The second adds up
// flags: 0x01 is set in each of these headers, 0x02 stands for UTF-8, 0x04 for word size, 0x08 for
// the code page and 0x10 for 32-bit counts, so UTF-8 with word size gives 07. The version follows
// as two little-endian bytes, 0xBEEF as ef be.
TEST(VoskDynamicEncoding, HeaderFollowsOptions)
{
    const DynArray<int32_t> nil;
    EXPECT_EQ(encodeWithHeader(nil, qzoAnsiStringCodePage).left(4), hex("02090100"));
    EXPECT_EQ(encodeWithHeader(nil).left(4), hex("02010100"));
    EXPECT_EQ(encodeWithHeader(nil, qzoUTF16ToUTF8 | qzoLimitToWordSize).left(4), hex("02070100"));
    EXPECT_EQ(encodeWithHeader(nil, qzoCPUArchCompatibility).left(4), hex("01110100"));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TVoskDynamic::WriteTo(buffer, nil, 0xBEEF);
    EXPECT_EQ(buffer.data(),
        hex("0201efbe"
            "0000000000000000"));
}

// 65535 is the last value a two-byte length holds and must pass; 65536 must raise, as it would
// otherwise be written as 0. The limit applies to text and arrays alike, and GetSize raises as
// well as the writer.
TEST(VoskDynamicEncoding, WordSizeLimitsLengthsAndCounts)
{
    const QString longest(65535, u'x');
    EXPECT_EQ(encodeNH(longest, qzoLimitToWordSize).size(), 2 + 2 * 65535);

    const QString tooLong(65536, u'x');
    try {
        encodeNH(tooLong, qzoLimitToWordSize);
        FAIL() << "65536 characters were accepted";
    } catch (const EVoskDynamicWordLimit &e) {
        EXPECT_STREQ(e.what(), "Invalid dynamic array size 65536 (max 65535)");
    }
    EXPECT_THROW(TVoskDynamic::GetSize(tooLong, qzoLimitToWordSize), EVoskDynamicWordLimit);

    DynArray<int32_t> many;
    many.setLength(65536);
    EXPECT_THROW(encodeNH(many, qzoLimitToWordSize), EVoskDynamicWordLimit);
    many.setLength(65535);
    EXPECT_EQ(encodeNH(many, qzoLimitToWordSize).size(), 2 + 4 * 65535);
}

// The error has to come before the first byte, so not even the four header bytes are in the
// buffer.
TEST(VoskDynamicEncoding, LimitErrorWithPreAllocationWritesNothing)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_THROW(TVoskDynamic::WriteTo(buffer, QString(70000, u'x'), 1, qzoLimitToWordSize, true),
        EVoskDynamicLimit);
    EXPECT_EQ(buffer.size(), 0);
}

// What cannot be encoded is noticed when a value of that kind is reached, so a TSessionInfo works
// until its value list gets an element. GetSize raises for the same content.
TEST(VoskDynamicEncoding, UnsupportedKindsRaise)
{
    TSessionInfo info;
    EXPECT_NO_THROW(encodeNH(info)); // an empty value list never meets its element type
    info.Values.append(TValuePair {u"k"_s, QVariant(1)});
    try {
        encodeNH(info);
        FAIL() << "a variant was encoded";
    } catch (const EVoskDynamicInvalidType &e) {
        EXPECT_EQ(e.TypeKind(), FieldKind::Variant);
        EXPECT_STREQ(e.what(), "Unsupported field type Variant");
    }
    EXPECT_THROW(TVoskDynamic::GetSize(info), EVoskDynamicInvalidType);

    // A plain int32_t is refused as the outermost value, although it is accepted as a field or an
    // array element.
    const int32_t plain = 5;
    EXPECT_THROW(encodeNH(plain), EVoskDynamicInvalidType);
}

// The slot of an owned object keeps its eight bytes so that the size stays fixed, but its content
// carries nothing.
TEST(VoskDynamicEncoding, ObjectSlotsAreZerosAndReadBackNull)
{
    TLapTimes lap;
    lap.TelemetryList = std::make_shared<TelemetrySampleList>();
    const QByteArray bytes = encodeNH(lap);
    // 318 packed bytes, nine strings 4 bytes shorter each; the slot follows
    // the two 8-byte empty counts.
    ASSERT_EQ(bytes.size(), 282);
    EXPECT_EQ(bytes.mid(266, 8), QByteArray(8, '\0'));

    QByteArray foreign = bytes;
    foreign.replace(266, 8, QByteArray(8, '\x5A')); // a pointer value from another machine
    // Whatever stands in the slot, the result is null: these bytes must never be turned into a
    // pointer.
    EXPECT_EQ(decodeNH<TLapTimes>(foreign).TelemetryList, nullptr);
}

class VoskDynamicRoundTrip : public testing::TestWithParam<TVoskDynamicOptions>
{
};

// Writes after three foreign bytes, so the encoding has to start at the buffer's current position
// and not at 0. ReadFrom gets no options, since the header supplies them, and has to stop exactly
// at the end.
TEST_P(VoskDynamicRoundTrip, SizeMatchesAndValueComesBack)
{
    const TVoskDynamicOptions options = GetParam();
    const TLapTimesArray laps = {TLapTimes {}, populatedLap()};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("pre");
    TVoskDynamic::WriteTo(buffer, laps, 7, options, true);
    EXPECT_EQ(buffer.size() - 3, TVoskDynamic::GetSize(laps, options));

    buffer.seek(3);
    TLapTimesArray back;
    ASSERT_TRUE(TVoskDynamic::ReadFrom(buffer, back, 7));
    EXPECT_EQ(buffer.pos(), buffer.size());
    // True although the second lap went in with a telemetry list and came back without one: the
    // comparison leaves object slots out.
    EXPECT_TRUE(TVoskDynamic::Compare(back, laps));
    EXPECT_EQ(back[1].Driver, laps[1].Driver);
    EXPECT_EQ(back[1].Crossings[1].ElapsedTime, std::numeric_limits<int64_t>::max());
}

// Each option alone, then the four together, because they share one flag byte and act on the same
// length fields.
INSTANTIATE_TEST_SUITE_P(Options, VoskDynamicRoundTrip,
    testing::Values(TVoskDynamicOptions(), TVoskDynamicOptions(qzoAnsiStringCodePage),
        TVoskDynamicOptions(qzoUTF16ToUTF8), TVoskDynamicOptions(qzoLimitToWordSize),
        TVoskDynamicOptions(qzoCPUArchCompatibility),
        qzoUTF16ToUTF8 | qzoLimitToWordSize | qzoAnsiStringCodePage | qzoCPUArchCompatibility));

// Compare works on bytes, without tolerance: one reserved byte inside a nested crossing counts,
// and so does the next double after 0.1. Zero and minus zero are equal as numbers but differ in
// the sign bit.
TEST(VoskDynamicCompare, FindsADifferenceDeepInside)
{
    const TLapTimes a = populatedLap();
    TLapTimes b = populatedLap();
    EXPECT_TRUE(TVoskDynamic::Compare(a, b));
    EXPECT_TRUE(TVoskDynamic::Compare(a.Crossings, a.Crossings));
    b.Crossings[1].Reserved85[15] = 1;
    EXPECT_FALSE(TVoskDynamic::Compare(a, b));
    b = populatedLap();
    b.FuelUsed = std::nextafter(0.1, 1.0);
    EXPECT_FALSE(TVoskDynamic::Compare(a, b));
    TLapTimes zero;
    TLapTimes negativeZero;
    negativeZero.Brake = -0.0; // equal as numbers, not as bytes
    EXPECT_FALSE(TVoskDynamic::Compare(zero, negativeZero));
}

// Another version is an answer, not an error: the reader returns false and goes back to the
// header, so the caller can try again with the next version, as done here with 2 after 1.
TEST(VoskDynamicHeader, OtherVersionLeavesStreamAtHeaderAndValueUntouched)
{
    const DynArray<int32_t> values = {4, 5};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVoskDynamic::WriteTo(buffer, values, 2, qzoAnsiStringCodePage);
    buffer.seek(0);

    DynArray<int32_t> target = {9};
    EXPECT_FALSE(TVoskDynamic::ReadFrom(buffer, target, 1));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(target.length(), 1);
    EXPECT_TRUE(TVoskDynamic::ReadFrom(buffer, target, 2));
    EXPECT_TRUE(TVoskDynamic::Compare(target, values));
}

// The flag byte 01 lacks 0x10, so the stream does not announce its 32-bit counts. The refused
// attempt also puts the position back to 0, which is why the forced one can follow directly.
TEST(VoskDynamicHeader, FormatOneWithoutFlagNeedsForce)
{
    // Format 1 but flag bit 4 clear: 32-bit counts only when the reader forces them.
    const QByteArray bytes = hex("01010100"
                                 "02000000"
                                 "0300000004000000");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    DynArray<int32_t> values;
    EXPECT_FALSE(TVoskDynamic::ReadFrom(buffer, values, 1));
    EXPECT_EQ(buffer.pos(), 0);
    ASSERT_TRUE(TVoskDynamic::ReadFrom(buffer, values, 1, true));
    ASSERT_EQ(values.length(), 2);
    EXPECT_EQ(values[1], 4);

    // Format 2 with the 32-bit flag set is refused either way.
    QBuffer mixed;
    mixed.setData(hex("02110100"
                      "00000000"));
    mixed.open(QIODevice::ReadOnly);
    EXPECT_FALSE(TVoskDynamic::ReadFrom(mixed, values, 1, true));
}

struct DamagedCase
{
    const char *name;
    const char *bytes;
};

class VoskDynamicDamaged : public testing::TestWithParam<DamagedCase>
{
};

// The target starts with one marked element. It must still be there after the error, so a reader
// may replace the target only once the whole value has been read.
TEST_P(VoskDynamicDamaged, FailsWithoutTouchingTheValue)
{
    QBuffer buffer;
    buffer.setData(hex(GetParam().bytes));
    buffer.open(QIODevice::ReadOnly);
    DynArray<TFlagInfo> target = {TFlagInfo {}};
    target[0].Comment = u"kept"_s;
    EXPECT_THROW(TVoskDynamic::ReadFrom(buffer, target, 1), StreamReadError) << GetParam().name;
    ASSERT_EQ(target.length(), 1);
    EXPECT_EQ(target[0].Comment, u"kept"_s);
}

// A count is not to be believed before the bytes are there: 2^40 elements are announced with four
// bytes left. In the last case one TFlagInfo needs at least 76 bytes and only 8 follow.
INSTANTIATE_TEST_SUITE_P(Streams, VoskDynamicDamaged,
    testing::Values(DamagedCase {"short header", "0209"},
        DamagedCase {"count of 2^40",
            "02090100"
            "0000000000010000"
            "00000000"},
        DamagedCase {"negative count",
            "02090100"
            "ffffffffffffffff"},
        DamagedCase {"more elements than bytes",
            "02090100"
            "0100000000000000"
            "03000000"
            "01000000"}),
    [](const testing::TestParamInfo<DamagedCase> &info) {
        QString name = QString::fromLatin1(info.param.name);
        // Test names may hold only letters, digits and underscores, so "count of 2^40" becomes
        // "count_of_240".
        name.replace(u' ', u'_').remove(u'^');
        return name.toStdString();
    });

// Cuts the encoding at every length from 0 to one byte short of the whole, so the end falls once
// inside each header field, length, text and count. No cut may pass as a shorter valid value or
// leave elements in the target.
TEST(VoskDynamicDamaged, EveryTruncationOfAValueRaises)
{
    const TLapTimesArray laps = {populatedLap(), populatedLap()};
    const QByteArray whole = encodeWithHeader(laps, qzoAnsiStringCodePage);
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        QBuffer buffer;
        buffer.setData(whole.left(cut));
        buffer.open(QIODevice::ReadOnly);
        TLapTimesArray target;
        EXPECT_THROW(TVoskDynamic::ReadFrom(buffer, target, 1), StreamReadError) << cut;
        EXPECT_TRUE(target.isEmpty());
    }
}

// Three ways for a text to fail, each with its own error. The first length is 2147483647 with two
// bytes left, the second is -2, which raises instead of reading as empty like the AnsiString
// length of -1 above. In the third, c3 opens a two-byte UTF-8 character but 28 cannot continue it.
TEST(VoskDynamicDamaged, TextLongerThanTheStreamOrMalformed)
{
    QBuffer tooLong;
    tooLong.setData(hex("ffffff7f"
                        "4100"));
    tooLong.open(QIODevice::ReadOnly);
    QString text;
    EXPECT_THROW(TVoskDynamic::ReadFromNH(tooLong, text), StreamReadError);

    QBuffer negative;
    negative.setData(hex("feffffff"));
    negative.open(QIODevice::ReadOnly);
    EXPECT_THROW(TVoskDynamic::ReadFromNH(negative, text), OverflowError);

    QBuffer badUtf8;
    badUtf8.setData(hex("02000000"
                        "c328"));
    badUtf8.open(QIODevice::ReadOnly);
    try {
        TVoskDynamic::ReadFromNH(badUtf8, text, qzoUTF16ToUTF8);
        FAIL() << "malformed UTF-8 was accepted";
    } catch (const EVoskDynamic &e) {
        EXPECT_STREQ(e.what(), "Utf8ToUnicode failed!");
    }
}

} // namespace vantrel
