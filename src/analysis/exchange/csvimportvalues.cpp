#include "analysis/exchange/csvimportvalues.h"

#include "common/csvtext.h"
#include "common/daynumber.h"
#include "common/textutils.h"
#include "feed/feedlimits.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

// Report texts are outside input: no name, number or code is kept longer than the widest
// column that stores such a text.
constexpr qsizetype csvImportTextCap = 80;

QString csvImportCapped(const QString &text)
{
    return CutToColumnWidth(text, csvImportTextCap);
}

namespace {

// Cuts the next value off the line. A value that opens with a double quote under the plain
// comma is read as the reports write it: a doubled quote inside is one quote, and the value
// ends at the quote that closes it. Other values, and a quote never closed, are cut by the
// field cutter, which drops the quotes.
QString csvImportNextValue(const QString &delimiter, QString &line)
{
    if (delimiter != u","_s || !line.startsWith(u'"'))
        return NextField(delimiter, line);
    QString value;
    for (qsizetype at = 1; at < line.size();) {
        const qsizetype quote = line.indexOf(u'"', at);
        if (quote < 0)
            break;
        value += QStringView(line).sliced(at, quote - at);
        if (quote + 1 < line.size() && line.at(quote + 1) == u'"') {
            value += u'"';
            at = quote + 2;
            continue;
        }
        // Text between the closing quote and the delimiter stays with the value.
        QString rest = line.mid(quote + 1);
        value += NextField(delimiter, rest);
        line = rest;
        return value;
    }
    return NextField(delimiter, line);
}

} // namespace

// Cuts count values off the line with the given delimiters (the last one repeats), each
// trimmed; missing values are empty.
QStringList csvImportValues(QString line, int count, const QStringList &delimiters)
{
    QStringList values;
    for (int i = 0; i < count; ++i) {
        const QString &delimiter = delimiters.at(std::min<qsizetype>(i, delimiters.size() - 1));
        values.append(csvImportNextValue(delimiter, line).trimmed());
    }
    return values;
}

// The number of comma-separated values of a line, commas inside double quotes not counting.
qsizetype csvImportValueCount(const QString &line)
{
    qsizetype count = 1;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            ++count;
    }
    return count;
}

std::optional<int32_t> csvImportInt(const QString &text)
{
    bool ok = false;
    const int32_t value = text.toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// A count of laps or a lap number: within 0 .. MaxFeedLaps.
std::optional<int32_t> csvImportLapValue(const QString &text)
{
    const std::optional<int32_t> value = csvImportInt(text);
    if (!value || *value < 0 || *value > MaxFeedLaps)
        return std::nullopt;
    return value;
}

std::optional<double> csvImportDecimal(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

int32_t csvImportTimeUnit(const SessionModel &model)
{
    return model.LiveSessionInfo.TimeUnit > 0 ? model.LiveSessionInfo.TimeUnit : 1;
}

// Seconds as time units, halves to even; no value when the text is no number or the result
// does not fit 32 bits.
std::optional<int32_t> csvImportTime(const SessionModel &model, const QString &text)
{
    const std::optional<double> seconds = csvImportDecimal(text);
    if (!seconds)
        return std::nullopt;
    const double units = std::nearbyint(*seconds * 1000.0 * csvImportTimeUnit(model));
    if (units < double(std::numeric_limits<int32_t>::min())
        || units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(units);
}

QString csvImportFlag(const QString &flag)
{
    if (flag == u"PostSession"_s)
        return u"C"_s;
    if (flag == u"Checker"_s)
        return u"K"_s;
    return csvImportCapped(flag);
}

double csvImportNow(const CsvImportTarget &target)
{
    return target.timeStamp != 0 ? target.timeStamp : toDayNumber(QDateTime::currentDateTime());
}

bool csvImportWrites(const CsvImportTarget &target)
{
    return target.db.isValid() && target.db.isOpen();
}

// A start time of 0 or less is unknown: times stay as the report gives them.
int64_t csvImportSinceStart(const SessionModel &model, int64_t time)
{
    const int32_t start = model.LiveSessionInfo.StartTime;
    return start > 0 ? time - start : time;
}

int32_t csvImportNarrow(int64_t value)
{
    return int32_t(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The session code the rows are written with, a code not known yet as an empty text.
QString csvImportCode(const SessionModel &model)
{
    const QString &code = model.LiveSessionInfo.SessionCode;
    return code.isNull() ? u""_s : code;
}

// The quoted name column holds "Last, First": the car number ends at a comma and a quote,
// the last name at the comma inside the quotes, the first name at the closing quote.
QStringList csvSessionDetailDelimiters()
{
    QStringList delimiters(30, u","_s);
    delimiters[5] = u",\""_s;
    delimiters[7] = u"\","_s;
    return delimiters;
}

} // namespace vantrel
