/*
 * Pins down the text helpers: cutting delimited fields, padding, splitting names, reading UTF-16
 * files, cleaning file names, spreadsheet references, rotating points and searching comma-framed
 * lists. Most groups pair a table of cases with a parameterised test, so a new case is one more
 * table row, and PrintTo makes a failing row readable. Where two functions share a rule, as with
 * the text and byte field cutters, one table drives both. Bad input mostly gives an empty or zero
 * result; results beyond 32 bits throw OverflowError in the column and rotation helpers, while
 * CellRefToRow returns 0.
 */
#include "common/textutils.h"

#include "platform/checked.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <numbers>
#include <ostream>
#include <string_view>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

std::string utf8(const QString &s)
{
    return s.toStdString();
}

// ---- field cutters ---------------------------------------------------------

struct CutCase
{
    const char *before;
    const char *field;
    // What is left in the line after the call: the cutter removes the returned field and its
    // delimiter from its argument.
    const char *after;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << "[" << c.before << "]";
}

class CutQuotedFields : public testing::TestWithParam<CutCase>
{};

TEST_P(CutQuotedFields, Text)
{
    const CutCase &c = GetParam();
    QString line = QString::fromUtf8(c.before);
    const QString field = NextField(u","_s, line);
    EXPECT_EQ(utf8(field), c.field);
    EXPECT_EQ(utf8(line), c.after);
}

// The byte version must agree with the text version on every case, so both run through the same
// table.
TEST_P(CutQuotedFields, Bytes)
{
    const CutCase &c = GetParam();
    QByteArray line(c.before);
    const QByteArray field = NextFieldAnsi(QByteArray(","), line);
    EXPECT_EQ(field.toStdString(), c.field);
    EXPECT_EQ(line.toStdString(), c.after);
}

// A field that opens with a quote ends at a quote directly followed by the delimiter, or at the
// end of the line. So "a"b",c gives a"b, because the inner quote is followed by b. Quotes that do
// not open the field are ordinary characters, and an unclosed field takes the whole rest. "abc"
// and "abc," both leave an empty line, so the remainder alone does not tell whether a last empty
// field follows.
INSTANTIATE_TEST_SUITE_P(Lines, CutQuotedFields, testing::Values(
    CutCase{"abc,def", "abc", "def"},
    CutCase{",def", "", "def"},
    CutCase{"abc", "abc", ""},
    CutCase{"abc,", "abc", ""},
    CutCase{"", "", ""},
    CutCase{"\"a,b\",c", "a,b", "c"},
    CutCase{"\"a,b\"", "a,b", ""},
    CutCase{"\"a,b", "a,b", ""},
    CutCase{"\"a\"b\",c", "a\"b", "c"},
    CutCase{"x\"y\",z", "x\"y\"", "z"},
    CutCase{"\"", "", ""},                // a lone quote
    CutCase{"\"\",x", "", "x"},           // empty quoted field
    CutCase{"\",a\",b", ",a", "b"},       // the opening quote never closes the field
    CutCase{" a , b", " a ", " b"}));     // fields are not trimmed

TEST(NextFieldAnsi, FeedRecordEndingInDelimiterGivesFinalEmptyField)
{
    // A lone 0xA6 byte is not valid UTF-8, so such a record has to be cut as bytes before any
    // decoding.
    const QByteArray sep("\xA6");
    // The literal is split before 12 because a hex escape takes all hex digits that follow;
    // "\xA612" would be read as one oversized character.
    QByteArray line("$L\xA6\"7\xA6x\"\xA6" "12\xA6");
    EXPECT_EQ(NextFieldAnsi(sep, line), QByteArray("$L"));
    EXPECT_EQ(NextFieldAnsi(sep, line), QByteArray("7\xA6x"));
    EXPECT_EQ(NextFieldAnsi(sep, line), QByteArray("12"));
    EXPECT_EQ(line, QByteArray("")); // the record's trailing empty field
    // Cutting an empty line is allowed and gives an empty field again, so a caller's loop needs
    // its own end condition.
    EXPECT_EQ(NextFieldAnsi(sep, line), QByteArray(""));
    EXPECT_TRUE(line.isEmpty());
}

TEST(NextField, LongDelimiterMatchesExactlyAndCaseSensitively)
{
    QString line = u"1H30M15S"_s;
    EXPECT_EQ(utf8(NextField(u"H"_s, line)), "1");
    // A delimiter that is not found hands over the whole rest, here "30M15S", and empties the
    // line.
    EXPECT_EQ(utf8(NextField(u"m"_s, line)), "30M15S"); // no lower-case m
    EXPECT_TRUE(line.isEmpty());

    line = u"12::34::56"_s;
    EXPECT_EQ(utf8(NextField(u"::"_s, line)), "12");
    EXPECT_EQ(utf8(line), "34::56");
}

TEST(NextField, EmptyDelimiterTakesTheWholeLine)
{
    // A delimiter found at once would leave the line unchanged and a caller's
    // loop would never end.
    QString line = u"abc"_s;
    EXPECT_EQ(utf8(NextField(QString(), line)), "abc");
    EXPECT_TRUE(line.isEmpty());
    QByteArray bytes("abc");
    EXPECT_EQ(NextFieldAnsi(QByteArray(), bytes), QByteArray("abc"));
    EXPECT_TRUE(bytes.isEmpty());
}

// ---- padding ---------------------------------------------------------------

struct PadCase
{
    bool left;
    const char *text;
    int32_t width;
    const char *pad;
    const char *expected;
};

void PrintTo(const PadCase &c, std::ostream *os)
{
    *os << (c.left ? "PadLeft(" : "PadRight(") << c.text << ", " << c.width << ", " << c.pad
        << ")";
}

class Padding : public testing::TestWithParam<PadCase>
{};

// The pad text is added until the width is reached, then the first width characters are kept, on
// either side. PadLeft("5", 4, "ab") grows through "ab5" to "abab5" and is cut to "abab", so a pad
// longer than one character can push out the text itself. An empty pad adds nothing but the cut
// still applies, and a width of zero or less gives an empty text.
TEST_P(Padding, KeepsFirstWidthCharacters)
{
    const PadCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QString pad = QString::fromUtf8(c.pad);
    const QString result = c.left ? PadLeft(text, c.width, pad) : PadRight(text, c.width, pad);
    EXPECT_EQ(utf8(result), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Padding, testing::Values(
    PadCase{true, "7", 2, "0", "07"},
    PadCase{true, "5", 3, "0", "005"},
    PadCase{true, "123", 2, "0", "12"},     // a longer text is cut
    PadCase{true, "5", 4, "ab", "abab"},    // a long pad overfills before the cut
    PadCase{true, "12", 3, "ab", "ab1"},
    PadCase{true, "5", 3, "", "5"},
    PadCase{true, "123", 2, "", "12"},
    PadCase{true, "123", 0, "0", ""},
    PadCase{true, "123", -1, "0", ""},
    PadCase{false, "5", 3, "000", "500"},
    PadCase{false, "12", 4, "0", "1200"},
    PadCase{false, "12345", 3, "0", "123"},
    PadCase{false, "5", 0, "0", ""},
    PadCase{false, "5", -3, "0", ""}));

// ---- names -----------------------------------------------------------------

struct NameCase
{
    const char *full;
    const char *first;
    const char *last;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << "[" << c.full << "]";
}

class SplitNames : public testing::TestWithParam<NameCase>
{};

// Both halves are taken from the same full text, so a word must not appear in both or get lost
// between them.
TEST_P(SplitNames, FirstAndLast)
{
    const NameCase &c = GetParam();
    const QString full = QString::fromUtf8(c.full);
    EXPECT_EQ(utf8(ExtractFirstName(full)), c.first);
    EXPECT_EQ(utf8(ExtractLastName(full)), c.last);
}

// The last word is the last name. A suffix such as Jr, Sr, III or (R) takes the word before it
// along, but only one: in "Ann Lee III (R)" the suffix (R) takes III, and Lee stays with the first
// name. A particle such as van or de joins too if a word remains in front for the first name,
// which with a suffix needs four words: "de Lee Sr" gives "de" and "Lee Sr". A missing first name
// is one space, not an empty text.
INSTANTIATE_TEST_SUITE_P(Names, SplitNames, testing::Values(
    NameCase{"Ann Lee", "Ann", "Lee"},
    NameCase{"Ann Marie Lee", "Ann Marie", "Lee"},
    NameCase{"Ann Lee Jr", "Ann", "Lee Jr"},
    NameCase{"Jan van Dijk", "Jan", "van Dijk"},
    NameCase{"Jan van Dijk Jr", "Jan", "van Dijk Jr"},
    NameCase{"Ann Lee III (R)", "Ann Lee", "III (R)"},
    NameCase{"Lee", " ", "Lee"},
    NameCase{"", " ", ""},
    NameCase{"  Lee ", " ", "  Lee "},                // one word: the input unchanged
    NameCase{"  Ann \t  Lee  ", "Ann", "Lee"},       // runs of blanks and controls
    NameCase{"jan VAN dijk jr", "jan", "VAN dijk jr"}, // case-blind, case kept
    NameCase{"Jean de Lee III", "Jean", "de Lee III"},
    NameCase{"de Lee Sr", "de", "Lee Sr"},           // particle only counts with 4 words
    NameCase{"Ann Lee Jr.", "Ann Lee", "Jr."},       // "JR." is no suffix
    NameCase{"\"Mary Ann\" Lee", "Mary Ann", "Lee"},  // quoted word
    NameCase{"Ann Marie \"Lee \"", "Ann Marie", "Lee"}));

// ---- UTF-16 files ----------------------------------------------------------

QByteArray utf16Bytes(std::u16string_view text, bool bigEndian, bool mark)
{
    QByteArray bytes;
    // Writes the two halves of a unit by hand, so the bytes are the same whatever the byte order
    // of the machine running the test.
    const auto put = [&](char16_t unit) {
        const char hi = char(unit >> 8);
        const char lo = char(unit & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    };
    // The mark goes through put() like the text, giving FF FE for little-endian and FE FF for
    // big-endian.
    if (mark)
        put(0xFEFF);
    for (const char16_t unit : text)
        put(unit);
    return bytes;
}

struct Utf16Case
{
    const char *name;
    QByteArray bytes;
    QStringList lines;
};

void PrintTo(const Utf16Case &c, std::ostream *os)
{
    *os << c.name;
}

class LoadUtf16 : public testing::TestWithParam<Utf16Case>
{};

TEST_P(LoadUtf16, SplitsLines)
{
    const Utf16Case &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"report.csv"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    // Closing flushes the buffered bytes; the loader opens the path separately and could otherwise
    // read too little.
    file.close();

    // The old entry shows that a successful load replaces the list instead of appending, also for
    // an empty file.
    QStringList list{u"old"_s};
    ASSERT_TRUE(LoadUtf16TextFile(path, list));
    EXPECT_EQ(list, c.lines);
}

// Holds all three kinds of break. In "\r\r\n" the first CR ends a line by itself and the CR LF
// after it ends an empty one, which is why mixedLines has an empty entry.
const std::u16string_view mixedBreaks = u"Car,Time\r\n7,1:23.4\n\u00e9\u20ac\r\r\nlast";
const QStringList mixedLines{u"Car,Time"_s, u"7,1:23.4"_s, u"\u00e9\u20ac"_s, u""_s, u"last"_s};

// Without a mark the bytes are read as little-endian. A break at the very end opens no further
// line. The lengths 5 and 3 are given explicitly because the literals contain zeros that would
// otherwise end them early. In the odd case 41 00 is "A", and the single byte 42 left over is
// still read as "B".
INSTANTIATE_TEST_SUITE_P(Files, LoadUtf16, testing::Values(
    Utf16Case{"little-endian mark", utf16Bytes(mixedBreaks, false, true), mixedLines},
    Utf16Case{"big-endian mark", utf16Bytes(mixedBreaks, true, true), mixedLines},
    Utf16Case{"no mark", utf16Bytes(mixedBreaks, false, false), mixedLines},
    Utf16Case{"trailing break", utf16Bytes(u"a\r\nb\r\n", false, true), {u"a"_s, u"b"_s}},
    Utf16Case{"zero unit ends text", utf16Bytes(std::u16string_view(u"ab\0cd", 5), false, true),
              {u"ab"_s}},
    Utf16Case{"odd last byte", QByteArray("A\0B", 3), {u"AB"_s}},
    Utf16Case{"empty file", QByteArray(), {}},
    Utf16Case{"only a mark", utf16Bytes(u"", true, true), {}}));

// A false result leaves the caller's list as it was.
TEST(LoadUtf16TextFile, MissingFileFailsAndKeepsList)
{
    QTemporaryDir dir;
    QStringList list{u"keep"_s};
    EXPECT_FALSE(LoadUtf16TextFile(dir.filePath(u"missing.csv"_s), list));
    EXPECT_EQ(list, QStringList{u"keep"_s});
}

// The swap runs up to the first zero unit, so 0x5678 behind it keeps its order. The buffer must be
// terminated; a null pointer is accepted and does nothing.
TEST(SwapUtf16Bytes, StopsAtTerminatingZero)
{
    char16_t buffer[] = {0x1234, 0x00FF, 0x0000, 0x5678};
    SwapUtf16Bytes(buffer);
    EXPECT_EQ(buffer[0], 0x3412);
    EXPECT_EQ(buffer[1], 0xFF00);
    EXPECT_EQ(buffer[2], 0x0000);
    EXPECT_EQ(buffer[3], 0x5678);
    SwapUtf16Bytes(nullptr);
}

// ---- file names ------------------------------------------------------------

struct SanitizeCase
{
    const char *text;
    const char *plain;
    const char *dashes;
};

void PrintTo(const SanitizeCase &c, std::ostream *os)
{
    *os << "[" << c.text << "]";
}

class SanitizeNames : public testing::TestWithParam<SanitizeCase>
{};

TEST_P(SanitizeNames, BothCleaners)
{
    const SanitizeCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(utf8(SanitizeName(text)), c.plain);
    EXPECT_EQ(utf8(SanitizeNameWithDashes(text)), c.dashes);
}

// SanitizeName trims blanks and control characters at the ends and turns forbidden or control
// characters inside into "_", keeping inner spaces. The dash version trims nothing, turns spaces
// and forbidden characters into "-" except "/", which becomes "_", and lets tabs and line breaks
// through. Either may return an empty text only for input with nothing to keep: three spaces give
// "" in the first and "---" in the second.
INSTANTIATE_TEST_SUITE_P(Names, SanitizeNames, testing::Values(
    SanitizeCase{"Race 1", "Race 1", "Race-1"},
    SanitizeCase{"  a/b:c  ", "a_b_c", "--a_b-c--"},
    SanitizeCase{"x\"*<>?\\|y", "x_______y", "x-------y"},
    SanitizeCase{"\tname\n", "name", "\tname\n"},
    SanitizeCase{"a\tb", "a_b", "a\tb"},
    SanitizeCase{"   ", "", "---"},
    SanitizeCase{"", "", ""},
    SanitizeCase{"Gr\xc3\xbcn.ini", "Gr\xc3\xbcn.ini", "Gr\xc3\xbcn.ini"}));

// ---- spreadsheet references ------------------------------------------------

struct ColumnCase
{
    int32_t number;
    const char *letters;
};

void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << c.number;
}

class ColumnLetters : public testing::TestWithParam<ColumnCase>
{};

TEST_P(ColumnLetters, NumberToLetters)
{
    EXPECT_EQ(utf8(ColumnNumberToLetters(GetParam().number)), GetParam().letters);
}

TEST_P(ColumnLetters, LettersBackToNumber)
{
    const ColumnCase &c = GetParam();
    EXPECT_EQ(ColumnLettersToNumber(QString::fromUtf8(c.letters)), c.number);
}

// Letters count in base 26 with digits 1 to 26 and no zero, so Z is followed by AA. AZ is 1 * 26 +
// 26 = 52, and XFD is 24 * 676 + 6 * 26 + 4 = 16384. The last case is the largest 32-bit number,
// so both directions must reach it without overflowing.
INSTANTIATE_TEST_SUITE_P(Columns, ColumnLetters, testing::Values(
    ColumnCase{1, "A"},
    ColumnCase{26, "Z"},
    ColumnCase{27, "AA"},
    ColumnCase{52, "AZ"},
    ColumnCase{703, "AAA"},
    ColumnCase{16384, "XFD"},
    ColumnCase{std::numeric_limits<int32_t>::max(), "FXSHRXW"}));

TEST(ColumnNumberToLetters, NoLettersForZeroAndBelow)
{
    EXPECT_TRUE(ColumnNumberToLetters(0).isEmpty());
    EXPECT_TRUE(ColumnNumberToLetters(-5).isEmpty());
    EXPECT_TRUE(ColumnNumberToLetters(std::numeric_limits<int32_t>::min()).isEmpty());
}

// Other characters are skipped wherever they stand and do not end the reference: "1A2B" reads as
// AB, 1 * 26 + 2 = 28. No letters at all give 0, which is no valid column.
TEST(ColumnLettersToNumber, SkipsOtherCharactersAndIgnoresCase)
{
    EXPECT_EQ(ColumnLettersToNumber(u"AB12"_s), 28);
    EXPECT_EQ(ColumnLettersToNumber(u"1A2B"_s), 28);
    EXPECT_EQ(ColumnLettersToNumber(u"ab"_s), 28);
    EXPECT_EQ(ColumnLettersToNumber(u"$C$7"_s), 3);
    EXPECT_EQ(ColumnLettersToNumber(QString()), 0);
}

TEST(ColumnLettersToNumber, OverflowThrows)
{
    // One past FXSHRXW, the letters of the largest 32-bit number.
    EXPECT_THROW(ColumnLettersToNumber(u"FXSHRXX"_s), OverflowError);
    EXPECT_THROW(ColumnLettersToNumber(u"ZZZZZZZZZZ"_s), OverflowError);
}

struct RowCase
{
    const char *ref;
    int32_t row;
};

void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << "[" << c.ref << "]";
}

class CellRefRows : public testing::TestWithParam<RowCase>
{};

TEST_P(CellRefRows, RowAfterLetters)
{
    EXPECT_EQ(CellRefToRow(QString::fromUtf8(GetParam().ref)), GetParam().row);
}

// Letters in front are skipped and may be absent, as are blanks around the reference. What remains
// must be an integer as a whole, so "B12X" gives 0 and not 12. Since a missing and an unreadable
// row both give 0, callers cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(Refs, CellRefRows, testing::Values(
    RowCase{"B12", 12},
    RowCase{"B", 0},
    RowCase{" xfd1048576 ", 1048576},
    RowCase{"12", 12},
    RowCase{"B12X", 0},
    RowCase{"B1.5", 0},
    RowCase{"", 0},
    RowCase{"A99999999999", 0})); // beyond 32 bits is no integer

// ---- rotation --------------------------------------------------------------

TEST(RotatePointXY, TurnsAboutTheCentre)
{
    // A positive quarter turn takes (10, 0) to (0, -10), which is counter-clockwise where y grows
    // downward. The offset from the centre is what turns: (15, 5) about (5, 5) has offset (10, 0),
    // which becomes (0, -10) and lands on (5, -5).
    const double quarter = std::numbers::pi / 2;
    EXPECT_EQ(RotatePointXY(10, 0, quarter, 0, 0), QPoint(0, -10));
    EXPECT_EQ(RotatePointXY(0, 10, quarter, 0, 0), QPoint(10, 0));
    EXPECT_EQ(RotatePointXY(6, 5, std::numbers::pi, 5, 5), QPoint(4, 5));
    EXPECT_EQ(RotatePointXY(7, -3, 0.0, 100, 100), QPoint(7, -3));
    EXPECT_EQ(RotatePoint(QPoint(15, 5), quarter, QPoint(5, 5)), QPoint(5, -5));
}

TEST(RotatePointXY, ResultOutside32BitsThrows)
{
    constexpr int32_t big = std::numeric_limits<int32_t>::max();
    // The offset is 2 * big, already too wide for 32 bits, and half a turn puts the point at -3 *
    // big.
    EXPECT_THROW(RotatePointXY(big, 0, std::numbers::pi, -big, 0), OverflowError);
}

} // namespace
// --- ContainsCommaFramed ------------------------------------------------------

struct FramedCase
{
    const char *list;
    const char *item;
    bool contained;
};

class CommaFramed : public testing::TestWithParam<FramedCase>
{};

// The answer equals a search for the item with a comma on each side. The search must go on after a
// hit that is not framed: in ",T11,T1," the first T1 belongs to T11. An empty item needs two
// commas in a row, so "," does not contain it.
TEST_P(CommaFramed, AsTheFramedTextWouldBeFound)
{
    const FramedCase &c = GetParam();
    EXPECT_EQ(ContainsCommaFramed(QString::fromUtf8(c.list), QString::fromUtf8(c.item)),
        c.contained)
        << c.list << " / " << c.item;
}

INSTANTIATE_TEST_SUITE_P(Lists, CommaFramed, testing::Values(
    FramedCase{",T1,T2,", "T1", true},
    FramedCase{",T1,T2,", "T2", true},
    FramedCase{",T1,T2,", "T", false},      // a prefix of a name
    FramedCase{",T11,T1,", "T1", true},     // the first occurrence is a longer name
    FramedCase{",XT1,", "T1", false},       // a suffix of a name
    FramedCase{"T1,T2,", "T1", false},      // no comma in front
    FramedCase{",T1,T2", "T2", false},      // no comma behind
    FramedCase{",t1,", "T1", false},        // names compare exactly
    FramedCase{",T1,,T2,", "", true},       // an empty name between two commas
    FramedCase{",T1,", "", false},
    FramedCase{",", "", false},
    FramedCase{"", "T1", false},
    FramedCase{",T1,", ",T1,", false}));

} // namespace vantrel
