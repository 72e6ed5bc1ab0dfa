/*
 * Formats values as CSV cells and writes the finished text to disk. A text cell is first classed
 * as number, time or other text, which decides whether its decimal separator is replaced or an
 * apostrophe goes in front, and only then is it quoted. The default locale is read afresh at each
 * use, so no state is kept between calls.
 */
#include "common/csvtext.h"

#include "common/timetext.h"
#include "platform/checked.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int64_t MsPerDay = 86'400'000;

QString localeDecimalPoint()
{
    return QLocale().decimalPoint();
}

} // namespace

QString CsvQuote(const QString &field)
{
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\r')
        || field.contains(u'\n');
    if (!needsQuotes)
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer pair goes on; the other order would double the
    // outer pair too.
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

bool IsNumberOrTimeText(const QString &text)
{
    // Built per call: the decimal separator follows the default locale, which
    // may change at run time.
    QString point = QRegularExpression::escape(u"."_s);
    const QString localePoint = localeDecimalPoint();
    if (localePoint != u"."_s)
        point = u"(?:"_s + point + u'|' + QRegularExpression::escape(localePoint) + u')';
    // "1:23.456" matches as digits, one ":" group and decimals. "5." and ".5" match too, but a
    // lone "." or "-" does not.
    const QRegularExpression pattern(
        u"^[+-]?(?:\\d+d)?(?:\\d+(?::\\d+){0,2}(?:"_s + point + u"\\d*)?|"_s + point + u"\\d+)$"_s);
    return pattern.match(text).hasMatch();
}

QString CsvTextCell(const QString &text)
{
    // Tested before the formula guard, so "-1.5" stays a number while "-abc" gets the apostrophe.
    // With a decimal comma, "1,5" becomes "1.5" before CsvQuote sees it and needs no quotes.
    if (IsNumberOrTimeText(text)) {
        QString number = text;
        const QString localePoint = localeDecimalPoint();
        if (localePoint != u"."_s)
            number.replace(localePoint, u"."_s);
        return CsvQuote(number);
    }
    if (!text.isEmpty()
        && (text.front() == u'=' || text.front() == u'@' || text.front() == u'+'
            || text.front() == u'-'))
        return CsvQuote(u'\'' + text);
    return CsvQuote(text);
}

QString CsvNumber(double value)
{
    return QString::number(value, 'g', 15);
}

QString TimeOfDayText(double seconds)
{
    // Rounded once on the whole millisecond count, so 86399.9996 s wraps to
    // midnight instead of showing 24:00:00.000.
    const int64_t totalMs = roundTo<int64_t>(seconds * 1000.0);
    // The remainder keeps the sign of totalMs, so -1.5 s gives 00:00:01.500. 90061.5 s drops one
    // whole day and gives 01:01:01.500.
    const int64_t ms = std::llabs(totalMs % MsPerDay);
    const int64_t wholeSeconds = ms / 1000;
    return TwoDigitText(wholeSeconds / 3600) + u':' + TwoDigitText((wholeSeconds / 60) % 60) + u':'
        + TwoDigitText(wholeSeconds % 60) + u'.'
        + QString::number(ms % 1000).rightJustified(3, u'0');
}

QString CsvFileName(const QString &fileName)
{
    if (QFileInfo(fileName).suffix().isEmpty())
        return fileName + u".csv"_s;
    return fileName;
}

void WriteCsvFile(const QString &fileName, const QString &text)
{
    const QString name = CsvFileName(fileName);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        throw FileWriteError(
            (u"Cannot create "_s + name + u": "_s + file.errorString()).toStdString());
    }
    const QByteArray bytes = text.toUtf8();
    // After a short write commit is not called, and QSaveFile discards its temporary file when
    // destroyed.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileWriteError(
            (u"Cannot write "_s + name + u": "_s + file.errorString()).toStdString());
    }
}

} // namespace vantrel
