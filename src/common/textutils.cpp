#include "common/textutils.h"
#include "platform/asciitext.h"

#include "platform/checked.h"

#include <QFile>
#include <QStringView>

#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

template<typename Str> struct FieldTraits;

template<> struct FieldTraits<QByteArray>
{
    static constexpr char Quote = '"';
};

template<> struct FieldTraits<QString>
{
    static constexpr QChar Quote {u'"'};
};

// One implementation for bytes and text. Only the field is copied: cutting the
// front off a line that is not shared moves its start pointer and neither
// allocates nor moves the rest, which keeps the feed decoder's per-field cost
// at one small allocation.
template<typename Str> Str nextField(const Str &delimiter, Str &line)
{
    constexpr auto quote = FieldTraits<Str>::Quote;
    const bool quoted = !line.isEmpty() && line.at(0) == quote;
    const qsizetype start = quoted ? 1 : 0;

    // An empty delimiter never matches: finding it at once would hand back an
    // empty field and leave the line as it was, and the caller's loop would
    // never end.
    qsizetype end = -1; // where the field stops
    qsizetype after = 0; // where the rest of the line begins
    if (quoted) {
        // The delimiter in use is the quote followed by the delimiter: look for
        // each delimiter and accept the first one preceded by a quote that is
        // not the opening one.
        if (delimiter.isEmpty()) {
            end = line.indexOf(quote, start);
            after = end + 1;
        } else {
            for (qsizetype from = start + 1;;) {
                const qsizetype at = line.indexOf(delimiter, from);
                if (at < 0)
                    break;
                if (line.at(at - 1) == quote) {
                    end = at - 1;
                    after = at + delimiter.size();
                    break;
                }
                from = at + 1;
            }
        }
    } else if (!delimiter.isEmpty()) {
        end = line.indexOf(delimiter);
        after = end + delimiter.size();
    }

    if (end >= 0) {
        Str field = line.sliced(start, end - start);
        line.remove(0, after);
        return field;
    }

    Str field = quoted ? line.sliced(start) : std::move(line);
    line = Str();
    // An unterminated quoted field loses a closing quote at the very end.
    const qsizetype inUseLength = delimiter.size() + (quoted ? 1 : 0);
    const bool inUseStartsWithQuote = quoted || (!delimiter.isEmpty() && delimiter.at(0) == quote);
    if (inUseLength >= 2 && inUseStartsWithQuote && field.endsWith(quote))
        field.chop(1);
    return field;
}

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString trimBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// Words as a blank-delimited string list reads them: runs of blanks and control
// characters separate words and give no empty words; a word that starts with a
// double quote runs to the closing quote (a doubled quote stands for one) and
// loses its quotes.
QStringList splitNameWords(const QString &name)
{
    QStringList words;
    const qsizetype n = name.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlankOrControl(name.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        if (name.at(i) == u'"') {
            QString word;
            ++i;
            while (i < n) {
                if (name.at(i) == u'"') {
                    if (i + 1 < n && name.at(i + 1) == u'"') {
                        word += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += name.at(i++);
            }
            words.append(word);
        } else {
            const qsizetype begin = i;
            while (i < n && !isBlankOrControl(name.at(i)))
                ++i;
            words.append(name.sliced(begin, i - begin));
        }
        skipBlanks();
    }
    return words;
}

bool isNameSuffix(const QString &word)
{
    static const QStringList suffixes = {u"JR"_s, u"SR"_s, u"III"_s, u"IV"_s, u"V"_s, u"VI"_s,
        u"VII"_s, u"IIX"_s, u"IX"_s, u"X"_s, u"XI"_s, u"XII"_s, u"(R)"_s, u"(P)"_s};
    return suffixes.contains(word.toUpper());
}

bool isNameParticle(const QString &word)
{
    static const QStringList particles = {u"DE"_s, u"VON"_s, u"VAN"_s};
    return particles.contains(word.toUpper());
}

// Index of the first word of the last name; only for three words or more.
qsizetype lastNameStart(const QStringList &words)
{
    const qsizetype n = words.size();
    if (isNameSuffix(words.at(n - 1))) {
        if (n >= 4 && isNameParticle(words.at(n - 3)))
            return n - 3;
        return n - 2;
    }
    if (isNameParticle(words.at(n - 2)))
        return n - 2;
    return n - 1;
}

QString joinWords(const QStringList &words, qsizetype from, qsizetype to)
{
    QString result;
    for (qsizetype i = from; i < to; ++i) {
        if (i > from)
            result += u' ';
        result += words.at(i);
    }
    return result;
}

} // namespace

QByteArray NextFieldAnsi(const QByteArray &delimiter, QByteArray &line)
{
    return nextField(delimiter, line);
}

QString NextField(const QString &delimiter, QString &line)
{
    return nextField(delimiter, line);
}

QString PadLeft(const QString &text, int32_t width, const QString &pad)
{
    if (width <= 0)
        return {};
    const qsizetype missing = width - text.size();
    if (missing <= 0 || pad.isEmpty())
        return text.left(width);
    // Only the first width characters survive, so the repeats stop once they
    // fill that many.
    QString result;
    result.reserve(width + pad.size());
    for (qsizetype i = 0; i < missing && result.size() < width; ++i)
        result += pad;
    result += text;
    result.truncate(width);
    return result;
}

QString PadRight(const QString &text, int32_t width, const QString &pad)
{
    if (width <= 0)
        return {};
    if (width <= text.size() || pad.isEmpty())
        return text.left(width);
    QString result;
    result.reserve(width + pad.size());
    result += text;
    while (result.size() < width)
        result += pad;
    result.truncate(width);
    return result;
}

QString ExtractFirstName(const QString &fullName)
{
    const QStringList words = splitNameWords(fullName);
    if (words.size() < 2)
        return u" "_s;
    if (words.size() == 2)
        return words.at(0);
    return joinWords(words, 0, lastNameStart(words));
}

QString ExtractLastName(const QString &fullName)
{
    const QStringList words = splitNameWords(fullName);
    if (words.size() < 2)
        return fullName;
    if (words.size() == 2)
        return words.at(1);
    const qsizetype start = lastNameStart(words);
    if (start == words.size() - 1)
        return trimBlanksAndControls(words.last());
    return joinWords(words, start, words.size());
}

void SwapUtf16Bytes(char16_t *buffer)
{
    if (!buffer)
        return;
    for (char16_t *p = buffer; *p != 0; ++p)
        *p = char16_t((*p >> 8) | (*p << 8));
}

bool LoadUtf16TextFile(const QString &fileName, QStringList &list)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;

    // Code units as stored (little-endian), always followed by a zero unit; an
    // odd last byte becomes the low byte of a unit of its own.
    std::vector<char16_t> units(static_cast<size_t>(bytes.size() + 1) / 2 + 1, 0);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<char16_t>(static_cast<uint8_t>(bytes.at(i)));
        units[static_cast<size_t>(i / 2)] |= (i % 2 == 0) ? byte : char16_t(byte << 8);
    }
    char16_t *text = units.data();
    if (*text == 0xFFFE)
        SwapUtf16Bytes(text);
    if (*text == 0xFEFF)
        ++text;

    const QStringView view(text);
    QStringList lines;
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype begin = i;
        while (i < view.size() && view.at(i) != u'\r' && view.at(i) != u'\n')
            ++i;
        lines.append(view.sliced(begin, i - begin).toString());
        if (i < view.size() && view.at(i) == u'\r')
            ++i;
        if (i < view.size() && view.at(i) == u'\n')
            ++i;
    }
    list = std::move(lines);
    return true;
}

QString SanitizeName(const QString &text)
{
    QString result = trimBlanksAndControls(text);
    for (QChar &c : result) {
        switch (c.unicode()) {
        case u'"':
        case u'*':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'?':
        case u'\\':
        case u'|':
            c = u'_';
            break;
        default:
            if (c.unicode() < 32)
                c = u'_';
        }
    }
    return result;
}

QString SanitizeNameWithDashes(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        switch (c.unicode()) {
        case u'/':
            c = u'_';
            break;
        case u'\\':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
        case u' ':
            c = u'-';
            break;
        default:
            break;
        }
    }
    return result;
}

QString ColumnNumberToLetters(int32_t column)
{
    if (column <= 0)
        return {};
    // Seven letters hold every positive 32-bit column number.
    char16_t letters[8];
    qsizetype first = 8;
    for (int32_t value = column - 1; value >= 0; value = value / 26 - 1)
        letters[--first] = char16_t(u'A' + value % 26);
    return QStringView(letters + first, 8 - first).toString();
}

int32_t ColumnLettersToNumber(const QString &text)
{
    // Overflow stops with OverflowError rather than wrapping: a wrapped number
    // would address some unrelated column.
    int32_t result = 0;
    for (const QChar c : text) {
        const char16_t letter = asciiUpper(c.unicode());
        if (letter >= u'A' && letter <= u'Z')
            result = checkedAdd(checkedMul(result, int32_t(26)), int32_t(letter - 64));
    }
    return result;
}

int32_t CellRefToRow(const QString &text)
{
    const QString ref = trimBlanksAndControls(text);
    qsizetype i = 0;
    while (i < ref.size() && isAsciiLetter(ref.at(i).unicode()))
        ++i;
    bool ok = false;
    const int row = QStringView(ref).sliced(i).toInt(&ok, 10);
    return ok ? row : 0;
}

QPoint RotatePointXY(int32_t x, int32_t y, double angle, int32_t cx, int32_t cy)
{
    // The differences are taken in double: far-apart 32-bit coordinates would
    // overflow an integer subtraction.
    const double dx = double(x) - double(cx);
    const double dy = double(y) - double(cy);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPoint(roundTo<int32_t>(dx * c + dy * s + cx), roundTo<int32_t>(dy * c - dx * s + cy));
}

QPoint RotatePoint(const QPoint &point, double angle, const QPoint &centre)
{
    return RotatePointXY(point.x(), point.y(), angle, centre.x(), centre.y());
}

bool ContainsCommaFramed(const QString &list, const QString &item)
{
    const qsizetype length = item.size();
    for (qsizetype from = 1; from + length < list.size();) {
        const qsizetype at = list.indexOf(item, from);
        if (at < 0 || at + length >= list.size())
            return false;
        if (list[at - 1] == u',' && list[at + length] == u',')
            return true;
        from = at + 1;
    }
    return false;
}

QString CutToColumnWidth(const QString &text, qsizetype width)
{
    if (width <= 0 || text.size() <= width)
        return text;
    return ColumnWidthView(text, width).toString();
}

QStringView ColumnWidthView(const QString &text, qsizetype width)
{
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype size = width;
    if (text.at(size - 1).isHighSurrogate())
        --size;
    return QStringView(text).left(size);
}

} // namespace vantrel
