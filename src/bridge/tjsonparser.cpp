/*
 * Turns JSON text into a tree of TJson values by recursive descent and raises an EJsonError with
 * row and column at the first mistake. The byte, stream and file entry points all decode to a
 * QString and end in Parse, which resets the shared state and calls parseValue; that picks a
 * routine from the first character, and arrays and objects call back into it. The routines share
 * one read position, one depth counter and one string buffer, so a parser handles one text at a
 * time. Each routine leaves the position just behind what it consumed, and its caller skips the
 * whitespace that follows.
 */
#include "bridge/tjsonparser.h"

#include "platform/win1252.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vantrel {

using namespace Qt::StringLiterals;

namespace {

constexpr int TabWidth = 8;
// An exponent is read whatever its length; past this it cannot change the result any more.
constexpr int64_t ExponentLimit = 1'000'000'000'000;

// Just the four blanks JSON allows. Any other space character, such as U+00A0, becomes part of a
// word and fails in parseWord.
bool isWhitespace(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isStructural(QChar c)
{
    return c == u',' || c == u':' || c == u'[' || c == u']' || c == u'{' || c == u'}';
}

// ASCII digits only, unlike QChar::isDigit, so the casts to char in parseNumber lose nothing.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Returns -1 for a character that is no hexadecimal digit; parseString uses the same value for the
// end of the text.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// The double nearest to digits x 10^exponent (digits without leading zeros, not empty), an
// infinity beyond the double range and zero below it.
double decimalToDouble(const std::string &digits, int64_t exponent)
{
    // The decimal exponent of the first digit: far outside the range the answer is known, and
    // the text handed on below keeps an exponent that the conversion can hold.
    const int64_t leading = exponent + int64_t(digits.size()) - 1;
    // For digits "15" and exponent -1, leading is 0 and the text "15e-1" gives 1.5. Doubles end
    // near 1.8e308 and 4.9e-324, so 400 either way leaves a margin, and borderline cases go to
    // from_chars.
    if (leading > 400)
        return std::numeric_limits<double>::infinity();
    if (leading < -400)
        return 0.0;
    const std::string text = digits + 'e' + std::to_string(exponent);
    double value = 0;
    // from_chars ignores the locale, so the decimal separator set for the program cannot affect
    // the result.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range covers both overflow and underflow and leaves value untouched; the sign of
    // leading tells the two apart.
    if (result.ec == std::errc::result_out_of_range)
        return leading > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

QByteArray readAll(QIODevice &stream)
{
    if (!stream.isReadable())
        throw EJsonFileError(u"Stream not open for reading"_s);
    return stream.readAll();
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EJsonFileError(file.errorString());
    QByteArray bytes = file.readAll();
    // readAll has no error result of its own, so a read that failed midway shows only in the
    // file's error state.
    if (file.error() != QFileDevice::NoError)
        throw EJsonFileError(file.errorString());
    return bytes;
}

} // namespace

TJsonParser::TJsonParser()
{
    m_stringBuilder.reserve(256);
}

// Sets m_lastRow and m_lastColumn, both counted from 1, for a position in m_text. Columns count
// UTF-16 units, so a character outside the basic plane takes two. Rows are worked out only when an
// error is raised, which keeps normal parsing free of the bookkeeping.
void TJsonParser::rowAndColumn(qsizetype position)
{
    position = std::min(position, m_text.size());
    qsizetype i = 0;
    int32_t row = 1;
    int32_t column = 1;
    // A later error in the same text carries on from the cached position.
    if (m_lastPosition >= 0 && m_lastPosition <= position) {
        i = m_lastPosition;
        row = m_lastRow;
        column = m_lastColumn;
    }
    for (; i < position; ++i) {
        const QChar c = m_text.at(i);
        if (c == u'\r') {
            ++row;
            column = 1;
        } else if (c == u'\n') {
            // The LF of a CR LF pair was already counted at its CR; an LF alone starts a new row.
            if (i == 0 || m_text.at(i - 1) != u'\r')
                ++row;
            column = 1;
        } else if (c == u'\t') {
            // Moves to the next tab stop: from column 3 the step is 8 - 2 = 6, giving column 9.
            column += TabWidth - (column - 1) % TabWidth;
        } else {
            ++column;
        }
    }
    m_lastPosition = position;
    m_lastRow = row;
    m_lastColumn = column;
}

// The text goes in with the last arg call, so a "%1" quoted from the input is not taken for a
// placeholder.
void TJsonParser::raiseAt(qsizetype position, const QString &text)
{
    rowAndColumn(position);
    throw EJsonError(u"Error at %1, %2: %3"_s.arg(m_lastRow).arg(m_lastColumn).arg(text));
}

void TJsonParser::skipWhitespace()
{
    while (!atEnd() && isWhitespace(current()))
        ++m_position;
}

// All state is reset here, so a parser can be used again after an error, which leaves m_depth
// wherever the throw found it. Exactly one value is accepted: anything but whitespace behind it is
// an error.
TJsonPtr TJsonParser::Parse(const QString &Text)
{
    m_text = Text;
    m_position = 0;
    // Marks the cached row and column as invalid, since they belong to the previous text.
    m_lastPosition = -1;
    m_depth = 0;
    TJsonPtr root = parseValue();
    skipWhitespace();
    if (!atEnd())
        raiseAt(m_position, u"Unexpected character"_s);
    return root;
}

TJsonPtr TJsonParser::parseValue()
{
    skipWhitespace();
    if (atEnd())
        raiseAt(m_position, u"No JSON value found"_s);
    const QChar c = current();
    if (c == u'"') {
        parseString();
        return TJsonString::Create(m_stringBuilder);
    }
    if (c == u'-' || isDigit(c))
        return parseNumber();
    if (c == u'[')
        return parseArray();
    if (c == u'{')
        return parseObject();
    return parseWord();
}

// Takes everything up to a delimiter as one word, so "nullx" is reported whole instead of as null
// with a stray character. On a delimiter the word is empty and fails at once, which is how the "]"
// in "[1,]" is refused.
TJsonPtr TJsonParser::parseWord()
{
    const qsizetype start = m_position;
    while (!atEnd()) {
        const QChar c = current();
        if (isWhitespace(c) || isStructural(c) || c == u'-' || c == u'"')
            break;
        ++m_position;
    }
    const QStringView word = QStringView(m_text).mid(start, m_position - start);
    // The literals are shared instances; TJsonDeleter leaves them alone, so wrapping them in an
    // owning pointer is fine.
    if (word == u"null")
        return TJsonPtr(JsonNull());
    if (word == u"false")
        return TJsonPtr(JsonFalse());
    if (word == u"true")
        return TJsonPtr(JsonTrue());
    raiseAt(start, u"Incorrect value "_s + word.toString());
}

// Collects digits and a power of ten instead of computing as it reads, so rounding happens once.
// "0.0025e1" gives digits "25" and exponent -4, then -3 after the "e1", hence 0.025.
TJsonPtr TJsonParser::parseNumber()
{
    const bool negative = current() == u'-';
    if (negative)
        ++m_position;
    if (atEnd() || !isDigit(current()))
        raiseAt(m_position, u"Number expected"_s);

    // The significant digits without leading zeros; value = digits x 10^exponent.
    std::string digits;
    int64_t exponent = 0;
    if (current() == u'0') {
        // In "012" the number ends after the 0, and the caller then fails on the 1.
        ++m_position; // a leading 0 is the whole integer part
    } else {
        for (; !atEnd() && isDigit(current()); ++m_position)
            digits.push_back(char(current().unicode()));
    }
    if (!atEnd() && current() == u'.') {
        ++m_position;
        if (atEnd() || !isDigit(current()))
            raiseAt(m_position, u"Digit expected"_s);
        for (; !atEnd() && isDigit(current()); ++m_position) {
            // Zeros in front of the first significant digit are not stored but still lower the
            // exponent.
            if (!digits.empty() || current() != u'0')
                digits.push_back(char(current().unicode()));
            --exponent;
        }
    }
    if (!atEnd() && (current() == u'e' || current() == u'E')) {
        ++m_position;
        bool negativeExponent = false;
        if (!atEnd() && (current() == u'+' || current() == u'-')) {
            negativeExponent = current() == u'-';
            ++m_position;
        }
        if (atEnd() || !isDigit(current()))
            raiseAt(m_position, u"Digit expected"_s);
        int64_t written = 0;
        // Capping at each step keeps written * 10 far inside int64_t, however many digits follow.
        for (; !atEnd() && isDigit(current()); ++m_position)
            written = std::min(written * 10 + (current().unicode() - u'0'), ExponentLimit);
        exponent += negativeExponent ? -written : written;
    }
    // Without significant digits the value is zero whatever the exponent. The sign is applied
    // afterwards, so "-0" gives negative zero.
    const double magnitude = digits.empty() ? 0.0 : decimalToDouble(digits, exponent);
    return TJsonNumber::Create(negative ? -magnitude : magnitude);
}

// Expects the position on the opening quote and leaves it behind the closing one. The decoded text
// is in m_stringBuilder, valid until the next call. Raw control characters, line breaks included,
// are accepted as they stand.
void TJsonParser::parseString()
{
    if (atEnd() || current() != u'"')
        raiseAt(m_position, u"String expected"_s);
    ++m_position;
    m_stringBuilder.resize(0);
    const QChar *data = m_text.constData();
    const qsizetype size = m_text.size();
    for (;;) {
        // Runs of plain characters go in at once.
        const qsizetype start = m_position;
        while (m_position < size && data[m_position] != u'"' && data[m_position] != u'\\')
            ++m_position;
        m_stringBuilder.append(data + start, m_position - start);
        if (atEnd())
            raiseAt(m_position, u"Unterminated string"_s);
        if (current() == u'"') {
            ++m_position;
            return;
        }
        // Kept so that an unknown escape is reported at its backslash, not at the character after
        // it.
        const qsizetype backslash = m_position++;
        if (atEnd())
            raiseAt(m_position, u"Unterminated string"_s);
        const char16_t c = current().unicode();
        switch (c) {
        case u'"':
        case u'/':
        case u'\\':
            m_stringBuilder.append(QChar(c));
            break;
        case u'b':
            m_stringBuilder.append(u'\b');
            break;
        case u'f':
            m_stringBuilder.append(u'\f');
            break;
        case u'n':
            m_stringBuilder.append(u'\n');
            break;
        case u'r':
            m_stringBuilder.append(u'\r');
            break;
        case u't':
            m_stringBuilder.append(u'\t');
            break;
        case u'u': {
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                // Advancing before each read leaves the position on the fourth digit, so the
                // common step below the switch fits this case too.
                ++m_position;
                const int digit = atEnd() ? -1 : hexValue(current());
                if (digit < 0)
                    raiseAt(m_position, u"Hexadecimal digit expected"_s);
                unit = char16_t(unit * 16 + digit);
            }
            // Each escape adds one UTF-16 unit: two in a row form a surrogate pair by themselves,
            // and a lone surrogate stays in the text.
            m_stringBuilder.append(QChar(unit));
            break;
        }
        default:
            raiseAt(backslash, u"Incorrect escape sequence"_s);
        }
        ++m_position;
    }
}

// Bounds the recursion, and with it the call stack, on deeply nested input. Called before the
// bracket is consumed, so the error points at it; each successful call is matched by a decrement
// at the end of the container.
void TJsonParser::enter()
{
    if (m_depth >= MaxDepth)
        raiseAt(m_position, u"Nesting too deep"_s);
    ++m_depth;
}

void TJsonParser::expect(char16_t c)
{
    if (atEnd() || current() != c)
        raiseAt(m_position, u"'"_s + QChar(c) + u"' expected"_s);
    ++m_position;
}

// The container owns each value once it is stored, so an error anywhere below releases it and
// everything in it.
TJsonPtr TJsonParser::parseArray()
{
    enter();
    ++m_position;
    auto array = TJsonArray::Create();
    array->m_elements.reserve(16);
    skipWhitespace();
    // An empty array skips the loop. Inside it a value must follow each comma, so a trailing comma
    // fails in parseValue.
    if (!atEnd() && current() != u']') {
        for (;;) {
            array->append(parseValue());
            skipWhitespace();
            if (atEnd() || current() != u',')
                break;
            ++m_position;
            skipWhitespace();
        }
    }
    // Also reports a missing comma: "[1 2]" stops at the 2 with "']' expected".
    expect(u']');
    array->m_elements.shrink_to_fit();
    --m_depth;
    return array;
}

TJsonPtr TJsonParser::parseObject()
{
    enter();
    ++m_position;
    auto object = TJsonObject::Create();
    skipWhitespace();
    if (!atEnd() && current() != u'}') {
        for (;;) {
            parseString();
            // A copy is needed because parsing the value overwrites m_stringBuilder as soon as it
            // meets a string.
            const QString name = m_stringBuilder;
            skipWhitespace();
            expect(u':');
            skipWhitespace();
            // append does not search for the name, so repeated names all stay, in order, and
            // adding a member does not slow down as the object grows.
            object->append(name, parseValue());
            skipWhitespace();
            if (atEnd() || current() != u',')
                break;
            ++m_position;
            skipWhitespace();
        }
    }
    expect(u'}');
    --m_depth;
    return object;
}

TJsonPtr TJsonParser::ParseUtf8(const QByteArray &Utf8)
{
    // A view, so dropping the byte-order mark copies nothing; Utf8 outlives it.
    QByteArrayView bytes(Utf8);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // A second mark is text (U+FEFF), which the plain UTF-8 conversion would drop as well. The
    // whole text is decoded in one call, so a sequence cut off at its end becomes U+FFFD like
    // any other malformed one instead of waiting, unseen, for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Input that held bytes but decoded to nothing is an encoding error. Empty input, or a mark
    // alone, passes on and fails in parseValue with "No JSON value found".
    if (!bytes.isEmpty() && text.isEmpty())
        throw EJsonError(u"Incorrect UTF-8 encoding"_s);
    return Parse(text);
}

TJsonPtr TJsonParser::ParseUtf8(QIODevice &Stream)
{
    return ParseUtf8(readAll(Stream));
}

TJsonPtr TJsonParser::ParseUtf8File(const QString &FileName)
{
    return ParseUtf8(readFile(FileName));
}

// Takes the bytes as Windows-1252; from there on the path is the same as for UTF-8.
TJsonPtr TJsonParser::ParseAnsi(const QByteArray &Ansi)
{
    return Parse(decodeWindows1252(Ansi));
}

TJsonPtr TJsonParser::ParseAnsi(QIODevice &Stream)
{
    return ParseAnsi(readAll(Stream));
}

TJsonPtr TJsonParser::ParseAnsiFile(const QString &FileName)
{
    return ParseAnsi(readFile(FileName));
}

} // namespace vantrel
