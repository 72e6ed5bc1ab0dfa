/*
 * Checks TJsonParser from the outside: text goes in, and either the returned tree or the exact
 * error message is compared. Failures are a table of text, row, column and wording, with
 * jsonErrorOf giving the message as a string. Further tests cover the UTF-8 and Windows-1252
 * entries, number conversion and the nesting limit. The round-trip tests write a parsed tree,
 * parse the result and compare both trees with sameShape, which walks them in step.
 */
#include "bridge/tjsonparser.h"

#include "jsonerrorof.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;
using test::jsonErrorOf;

// Row and column count from 1. For a text that ends too early they name the place just past its
// last character: "[" fails at column 2.
struct ParseErrorCase
{
    const char16_t *text;
    int row;
    int column;
    const char16_t *message;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing case would
// show as raw bytes.
void PrintTo(const ParseErrorCase &c, std::ostream *out)
{
    *out << QStringView(c.text).toString().toStdString();
}

class TJsonParserErrors : public testing::TestWithParam<ParseErrorCase>
{
};

TEST_P(TJsonParserErrors, NameRowColumnAndText)
{
    const ParseErrorCase &c = GetParam();
    TJsonParser parser;
    const QString expected
        = u"Error at %1, %2: %3"_s.arg(c.row).arg(c.column).arg(QStringView(c.message).toString());
    EXPECT_EQ(jsonErrorOf([&] { parser.Parse(QStringView(c.text).toString()); }), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, TJsonParserErrors,
    testing::Values(ParseErrorCase {u"", 1, 1, u"No JSON value found"},
        ParseErrorCase {u"  \r\n ", 2, 2, u"No JSON value found"},
        ParseErrorCase {u"[1,]", 1, 4, u"Incorrect value "},
        ParseErrorCase {uR"({"a":1,})", 1, 8, u"String expected"},
        ParseErrorCase {u"[", 1, 2, u"']' expected"},
        ParseErrorCase {u"[1 2]", 1, 4, u"']' expected"},
        ParseErrorCase {u"[1,2", 1, 5, u"']' expected"},
        ParseErrorCase {uR"({"a":1)", 1, 7, u"'}' expected"},
        ParseErrorCase {uR"({"a" 1})", 1, 6, u"':' expected"},
        ParseErrorCase {u"01", 1, 2, u"Unexpected character"},
        ParseErrorCase {u"[1,2]]", 1, 6, u"Unexpected character"},
        ParseErrorCase {u"true-1", 1, 5, u"Unexpected character"},
        ParseErrorCase {u"-", 1, 2, u"Number expected"},
        ParseErrorCase {u"[-a]", 1, 3, u"Number expected"},
        ParseErrorCase {u"1.", 1, 3, u"Digit expected"},
        ParseErrorCase {u"1e+", 1, 4, u"Digit expected"},
        ParseErrorCase {u"1e", 1, 3, u"Digit expected"},
        ParseErrorCase {u".5", 1, 1, u"Incorrect value .5"},
        ParseErrorCase {u"+1", 1, 1, u"Incorrect value +1"},
        ParseErrorCase {u"nul", 1, 1, u"Incorrect value nul"},
        ParseErrorCase {u"True", 1, 1, u"Incorrect value True"},
        ParseErrorCase {u"truex", 1, 1, u"Incorrect value truex"},
        ParseErrorCase {u"NaN", 1, 1, u"Incorrect value NaN"},
        ParseErrorCase {u"// note", 1, 1, u"Incorrect value //"},
        ParseErrorCase {u"\tx", 1, 9, u"Incorrect value x"},
        ParseErrorCase {u"[1,\t\tx]", 1, 17, u"Incorrect value x"},
        ParseErrorCase {u"\nx", 2, 1, u"Incorrect value x"},
        ParseErrorCase {u"\n\r\n\rx", 4, 1, u"Incorrect value x"},
        ParseErrorCase {u"{\r\n  \"a\": tru\r\n}", 2, 8, u"Incorrect value tru"},
        ParseErrorCase {uR"([{"a":[1,"x",{"b":tru}]}])", 1, 19, u"Incorrect value tru"},
        ParseErrorCase {u"\uFEFF{}", 1, 1, u"Incorrect value \uFEFF"},
        ParseErrorCase {u"[\xD800]", 1, 2, u"Incorrect value \xD800"},
        ParseErrorCase {u"\"a", 1, 3, u"Unterminated string"},
        ParseErrorCase {u"[\"ab\\", 1, 6, u"Unterminated string"},
        ParseErrorCase {uR"("\x")", 1, 2, u"Incorrect escape sequence"},
        ParseErrorCase {uR"(["ok","\u12"])", 1, 12, u"Hexadecimal digit expected"},
        ParseErrorCase {uR"("\u12)", 1, 6, u"Hexadecimal digit expected"},
        ParseErrorCase {uR"("\u12")", 1, 6, u"Hexadecimal digit expected"}));

TEST(TJsonParser, ParseUtf8SkipsTheByteOrderMarkOnly)
{
    TJsonParser parser;
    const TJsonPtr value = parser.ParseUtf8(QByteArray("\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}"));
    EXPECT_EQ(value->GetItem(u"a"_s)->AsString(), QStringView(u"\u00E9").toString());
    // Malformed UTF-8 becomes U+FFFD instead of failing.
    EXPECT_EQ(
        parser.ParseUtf8(QByteArray("\"\xC3(\""))->AsString(), QStringView(u"\uFFFD(").toString());
    // The skipped mark leaves an empty text and takes up no column.
    EXPECT_EQ(jsonErrorOf([&] { parser.ParseUtf8(QByteArray("\xEF\xBB\xBF")); }),
        u"Error at 1, 1: No JSON value found");
    // Just one mark is dropped. The second decodes to U+FEFF, which does not count as white space
    // and so becomes an incorrect value.
    EXPECT_EQ(jsonErrorOf([&] { parser.ParseUtf8(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[]")); }),
        QStringView(u"Error at 1, 1: Incorrect value \uFEFF").toString());
    // The parser starts afresh after a failure.
    EXPECT_EQ(parser.Parse(u" [ ] "_s)->ToString(), u"[]");
}

TEST(TJsonParser, ASequenceCutOffAtTheEndIsReplacedOnEveryUtf8Entry)
{
    // "\xE2\x82" opens a three-byte sequence that never ends: it is malformed text, not nothing.
    const QByteArray cut("[1]\xE2\x82");
    // The text "[1]" fills columns 1 to 3, so the replacement character for the cut sequence is
    // met at 4, after a complete value.
    const QString unexpected = u"Error at 1, 4: Unexpected character"_s;
    TJsonParser parser;
    EXPECT_EQ(jsonErrorOf([&] { parser.ParseUtf8(cut); }), unexpected);
    QBuffer buffer;
    buffer.setData(cut);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(jsonErrorOf([&] { parser.ParseUtf8(buffer); }), unexpected);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"cut.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cut);
    // Closing writes out what QFile still buffers; otherwise the parser could find an empty file
    // and report a missing value instead.
    file.close();
    EXPECT_EQ(jsonErrorOf([&] { parser.ParseUtf8File(path); }), unexpected);
    // A text of nothing but a cut-off sequence is not empty either.
    EXPECT_EQ(jsonErrorOf([&] { parser.ParseUtf8(QByteArray("\xC3")); }),
        QStringView(u"Error at 1, 1: Incorrect value \uFFFD").toString());
}

TEST(TJsonParser, ParseAnsiReadsWindows1252)
{
    TJsonParser parser;
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells the
    // two encodings apart.
    const TJsonPtr value = parser.ParseAnsi(QByteArray("[\"Caf\xE9 \x80\"]"));
    EXPECT_EQ(value->GetStringAt(0)->Value(), QStringView(u"Caf\u00E9 \u20AC").toString());
}

TEST(TJsonParser, StreamsFromTheirPositionAndFiles)
{
    QBuffer buffer;
    buffer.setData(QByteArray("xx[1,{\"b\":null}]"));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // From position 0 the leading xx would be an incorrect value, so parsing has to start where
    // the device stands.
    buffer.seek(2);
    TJsonParser parser;
    EXPECT_EQ(parser.ParseUtf8(buffer)->ToString(), uR"([1,{"b":null}])");
    buffer.seek(2);
    EXPECT_EQ(parser.ParseAnsi(buffer)->GetAt(1)->GetItem(u"b"_s), JsonNull());

    QTemporaryDir folder;
    const QString path = folder.filePath(u"empty.json"_s);
    QFile empty(path);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(
        jsonErrorOf([&] { parser.ParseUtf8File(path); }), u"Error at 1, 1: No JSON value found");
    // A missing file raises EJsonFileError, unlike the empty file above, which opens and then
    // fails as JSON text.
    EXPECT_THROW(parser.ParseAnsiFile(folder.filePath(u"missing.json"_s)), EJsonFileError);
}

TEST(TJsonParser, StringsKeepControlCharactersAndEscapes)
{
    TJsonParser parser;
    const TJsonPtr value = parser.Parse(
        QStringView(u"\"a\tb\r\nc\x01\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\"")
            .toString());
    EXPECT_EQ(
        value->AsString(), QStringView(u"a\tb\r\nc\x01\"\\/\b\f\n\r\t\u00E9\U0001F600").toString());
}

struct ParserNumberCase
{
    const char *text;
    double value;
};

class TJsonParserNumbers : public testing::TestWithParam<ParserNumberCase>
{
};

TEST_P(TJsonParserNumbers, ReadTheNearestDouble)
{
    const ParserNumberCase &c = GetParam();
    const double value = TJsonParser().Parse(QString::fromLatin1(c.text))->AsNumber();
    EXPECT_EQ(value, c.value) << c.text;
    // -0.0 compares equal to 0.0, so the sign of a zero needs its own check.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
}

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Out-of-range numbers are no errors: too large gives infinity, too small a zero that keeps its
// sign. 2e-324 is less than half the smallest double, about 4.94e-324, and so rounds to 0. The
// exponent 99999999999 does not fit 32 bits and the longest one not even 64, so an exponent must
// not wrap while it is read.
INSTANTIATE_TEST_SUITE_P(Texts, TJsonParserNumbers,
    testing::Values(ParserNumberCase {"0.3", 0.3}, ParserNumberCase {"1e-1", 0.1}, ParserNumberCase {"2e3", 2000},
        ParserNumberCase {"-0", -0.0}, ParserNumberCase {"0e39", 0}, ParserNumberCase {"-0.0e-5", -0.0},
        ParserNumberCase {"1.5e-5", 1.5e-5}, ParserNumberCase {"1E+2", 100}, ParserNumberCase {"12.50", 12.5},
        ParserNumberCase {"0.000001e6", 1},
        ParserNumberCase {"123456789012345678901234567890", 1.2345678901234568e29},
        ParserNumberCase {"1e-39", 1e-39}, ParserNumberCase {"1e39", 1e39},
        ParserNumberCase {"1.7976931348623157e308", 1.7976931348623157e308},
        ParserNumberCase {"4.9406564584124654e-324", 4.9406564584124654e-324},
        ParserNumberCase {"1e400", Infinity}, ParserNumberCase {"-1e400", -Infinity},
        ParserNumberCase {"1e99999999999", Infinity}, ParserNumberCase {"1e-400", 0},
        ParserNumberCase {"-1e-99999999999999999999999", -0.0}, ParserNumberCase {"1e310", Infinity},
        ParserNumberCase {"2e-324", 0}));

TEST(TJsonParser, NestingStopsAt512Levels)
{
    TJsonParser parser;
    const QString deepest = QString(512, u'[') + QString(512, u']');
    EXPECT_TRUE(parser.Parse(deepest)->IsArray());
    const QString tooDeep = QString(513, u'[') + QString(513, u']');
    EXPECT_EQ(jsonErrorOf([&] { parser.Parse(tooDeep); }), u"Error at 1, 513: Nesting too deep");
    QString objects;
    // Each opening takes 5 characters, so the 513th brace is at 512 * 5 + 1 = 2561. The missing
    // closing braces do not matter, because the depth error comes first.
    for (int i = 0; i < 513; ++i)
        objects += u"{\"a\":"_s;
    EXPECT_EQ(jsonErrorOf([&] { parser.Parse(objects); }), u"Error at 1, 2561: Nesting too deep");
}

// Kind, names, strings and literals alike; numbers only by kind, as their text has 15 digits.
testing::AssertionResult sameShape(const TJson &a, const TJson &b)
{
    // Literals are compared by address, which works because equal literals in different trees are
    // one shared object. The kinds must be settled first, as the casts below are valid only when
    // both values are of the tested kind.
    if (a.IsArray() != b.IsArray() || a.IsObject() != b.IsObject() || a.IsNumber() != b.IsNumber()
        || a.IsString() != b.IsString() || (a.IsLiteral() && &a != &b))
        return testing::AssertionFailure() << "kinds differ";
    if (a.IsString() && a.AsString() != b.AsString())
        return testing::AssertionFailure() << "strings differ";
    if (a.IsArray()) {
        const auto &x = static_cast<const TJsonArray &>(a);
        const auto &y = static_cast<const TJsonArray &>(b);
        if (x.ElementCount() != y.ElementCount())
            return testing::AssertionFailure() << "element counts differ";
        for (int32_t i = 0; i < x.ElementCount(); ++i) {
            if (auto result = sameShape(*x.GetElement(i), *y.GetElement(i)); !result)
                return result;
        }
    }
    if (a.IsObject()) {
        const auto &x = static_cast<const TJsonObject &>(a);
        const auto &y = static_cast<const TJsonObject &>(b);
        if (x.MemberCount() != y.MemberCount())
            return testing::AssertionFailure() << "member counts differ";
        for (int32_t i = 0; i < x.MemberCount(); ++i) {
            // Members are compared by position rather than looked up by name, so order counts and
            // a repeated name such as Rep is checked entry by entry.
            if (x.GetMemberName(i) != y.GetMemberName(i))
                return testing::AssertionFailure() << "names differ";
            if (auto result = sameShape(*x.GetMemberValue(i), *y.GetMemberValue(i)); !result)
                return result;
        }
    }
    return testing::AssertionSuccess();
}

constexpr char16_t BridgeObject[]
    = u"{\"Id\":\"6a1f\",\"RunId\":17,\"Number\":\"07\",\"Tags\":[],\"Extra\":{},"
      u"\"Driver\":{\"FirstName\":\"Ren\u00E9\",\"Note\":\"line\\r\\n\\t\\u0001 \\\"q\\\" /\"},"
      u"\"Laps\":[{\"Lap\":1,\"Time\":83.4567,\"Valid\":true},{\"Lap\":2,\"Time\":-0,\"Pit\":null}]"
      u","
      u"\"Rep\":1,\"Rep\":2,\"Tiny\":1.5e-7,\"Big\":1.23456789012346e15,\"Neg\":false,"
      u"\"Pair\":\"\\uD83C\\uDFC1\",\"Lone\":\"\\uDC00\",\"When\":\"2024-05-01T13:45:30.250-05:"
      u"00\"}";

TEST(TJsonRoundTrip, WrittenTextParsesToTheSameShape)
{
    TJsonParser parser;
    const TJsonPtr first = parser.Parse(QStringView(BridgeObject).toString());
    for (const bool pretty : {false, true}) {
        const TJsonPtr second = parser.Parse(first->ToString(pretty, false, 2));
        EXPECT_TRUE(sameShape(*first, *second)) << pretty;
        // sameShape checks numbers only by kind; equal text also ties down their values as far as
        // they are written.
        EXPECT_EQ(second->ToString(), first->ToString());
    }
    const TJsonPtr copy = first->Clone();
    EXPECT_TRUE(sameShape(*first, *copy));
    EXPECT_EQ(copy->ToString(true, true, 1), first->ToString(true, true, 1));
}

TEST(TJsonRoundTrip, Utf8FileWithoutByteOrderMarkOrFinalBreak)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"bridge.json"_s);
    TJsonParser parser;
    const TJsonPtr first = parser.Parse(QStringView(BridgeObject).toString());
    // UTF-8 has no place for a lone surrogate.
    static_cast<TJsonObject *>(first.get())->Delete(u"Lone"_s);
    first->ToUtf8File(path, true, false, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Starting with the brace rules out a byte order mark, and ending with it rules out a final
    // line break.
    EXPECT_TRUE(bytes.startsWith("{\r\n  \"Id\": \"6a1f\","));
    EXPECT_TRUE(bytes.endsWith("-05:00\"\r\n}"));
    const TJsonPtr second = parser.ParseUtf8File(path);
    EXPECT_TRUE(sameShape(*first, *second));
}

} // namespace
} // namespace vantrel
