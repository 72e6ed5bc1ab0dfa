/*
 * Turns the laps held by the session model into CSV text and puts it on disk, either appended one
 * lap at a time or as a whole session at once. The header and the line builder each make a
 * LineContext from the same model and options, and its predicates decide which columns exist, so a
 * column added to one builder needs the same condition and position in the other. Both writers add
 * the line ends themselves and report failure by exception. Nothing is kept between calls: a live
 * file carries the header of its first append, even if sections or options change later.
 */
#include "store/lapcsv.h"

#include "common/csvtext.h"
#include "common/textutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "store/weatherlog.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Converts inches of mercury to kilopascals: 29.92 becomes 101.32 in a metric session.
constexpr double KpaPerInHg = 3.386389;
// Counted in UTF-8 bytes over stem and tail together, since one character can take several bytes.
constexpr qsizetype MaxNameBytes = 200;

const QString LineEnd = u"\r\n"_s;

// Text from the feed never starts a spreadsheet formula.
QString guarded(const QString &text)
{
    if (!text.isEmpty()
        && (text.front() == u'=' || text.front() == u'+' || text.front() == u'-'
            || text.front() == u'@'))
        return u'\'' + text;
    return text;
}

QString quoted(const QString &text)
{
    // The guard comes before the doubling of quotes, so the apostrophe lands inside the field:
    // =A"1 becomes "'=A""1".
    QString inner = guarded(text);
    return u'"' + inner.replace(u"\""_s, u"\"\""_s) + u'"';
}

QString unquoted(const QString &text)
{
    return CsvQuote(guarded(text));
}

// Rounded to `precision` significant digits, written with exactly `decimals` decimals and ".".
QString fixed(double value, int precision, int decimals)
{
    return formatWeatherValue(value, precision, std::max(decimals, 0));
}

struct LineContext
{
    const TSessionInfo &info;
    const TTrackData &track;
    const LapCsvOptions &options;

    // Zero or negative units count as 1, which keeps seconds() from dividing by zero.
    int32_t timeUnit() const { return info.TimeUnit > 0 ? info.TimeUnit : 1; }
    int decimals() const { return std::clamp(info.Decimals, 0, 9); }
    // With a TimeUnit of 10, a raw time of 250000 gives 25 seconds.
    double seconds(double time) const { return time / 1000.0 / timeUnit(); }
    bool metric() const { return info.Metric; }
    bool roadCourse() const { return !track.IsOval; }
    bool race() const { return info.RunType == u"R"_s; }

    // Header and lines both ask this, which keeps titles and values aligned. In basic mode a type
    // needs an S or a T and must have no P, so "T" stays and "TP" drops out.
    bool sectionWritten(const TSectionData &section) const
    {
        if (section.Name == u"LAP"_s)
            return false;
        if (!options.basic)
            return true;
        const QString &type = section.SectionType;
        return (type.contains(u'S') || type.contains(u'T')) && !type.contains(u'P');
    }
};

QString sectionValue(const LineContext &ctx, const TSectionData &section, const TSectionTimes &time)
{
    const double s = ctx.seconds(time.SectionTime);
    // A missing time is written as zero with the session's decimals; leaving here also keeps zero
    // out of the division below.
    if (time.SectionTime == 0 || s == 3600.0)
        return QString::number(0.0, 'f', ctx.decimals());
    if (section.SectionType.contains(u'T') && section.Length > 0) {
        // Despite its name, this holds kilometres in a metric session. A length of 0.5 miles
        // covered in 9 seconds gives 200.000 in a non-metric one.
        const double miles = ctx.metric() ? section.Length * KmPerMile : section.Length;
        return fixed(miles * 3600.0 / s, 6, 3);
    }
    return fixed(s, 6, ctx.decimals());
}

// "IN PIT" matches in any letter case and on any track, while a plain "P" counts only where the
// control line and the pit control line are equal.
bool sectionMarksPit(const LineContext &ctx, const TSectionTimes &time)
{
    return time.Status.toUpper() == u"IN PIT"_s
        || (time.Status == u"P"_s && ctx.track.ControlLine == ctx.track.PitControlLine);
}

double temperature(const LineContext &ctx, double fahrenheit)
{
    return ctx.metric() ? (fahrenheit - 32.0) * 5.0 / 9.0 : fahrenheit;
}

QString csvFileName(
    const TSessionInfo &session, const QString &logFolder, const QDate &date, const QString &tail)
{
    QString stem = SanitizeName(session.EventName + u'-' + session.RunName + u'_' + session.RunType
        + u'_' + date.toString(u"yyyy-MM-dd"_s));
    // Event and run names come from the feed: the name stays short enough for any file system.
    while (!stem.isEmpty() && (stem + tail).toUtf8().size() > MaxNameBytes) {
        // This removes one UTF-16 unit. If that was the second half of a surrogate pair, the first
        // half must go too, or the name would end in an invalid character.
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return QDir(logFolder).filePath(stem + tail);
}

QByteArray bytesOf(const QString &text)
{
    return text.toUtf8();
}

} // namespace

QString LapCsvHeader(const SessionModel &model, const LapCsvOptions &options)
{
    const LineContext ctx {model.LiveSessionInfo, model.TrackData, options};
    QStringList titles {u"Car"_s, u"Driver Name"_s, u"Lap"_s, u"LapTime"_s, u"MPH"_s};
    for (const TSectionData &section : model.TrackData.SectionList) {
        if (ctx.sectionWritten(section))
            titles << section.Name;
    }
    titles << u"Status"_s << u"TOD"_s;
    if (ctx.roadCourse()) {
        titles << u"TIRE"_s;
        if (ctx.race())
            titles << u"OT Remain"_s << u"OT Used"_s;
    }
    titles << u"TrackTemp"_s << u"AmbTemp"_s << u"Humidity"_s << u"AtmPressure"_s << u"WindSpeed"_s
           << u"WindDirection"_s;
    // Quoting happens after the list is complete, so section names get the same formula guard and
    // quote doubling as the fixed titles.
    for (QString &title : titles)
        title = quoted(title);
    return titles.join(u',');
}

QString LapCsvLine(const SessionModel &model, const TCompetitorInfo &car, int32_t lap,
    const LapCsvOptions &options)
{
    const LineContext ctx {model.LiveSessionInfo, model.TrackData, options};
    const TLapTimes &l = car.LapList[lap];
    const double lapSeconds = ctx.seconds(double(l.LapTime));

    QStringList fields {quoted(car.Number), quoted(car.LastName), QString::number(lap),
        fixed(lapSeconds, 6, ctx.decimals())};
    // Laps under one second, including those with no time, get no speed, which also avoids
    // dividing by zero. Otherwise 2.5 miles in 45 seconds gives 200.
    if (lapSeconds < 1) {
        fields << quoted(u"n/a"_s);
    } else {
        const double length
            = ctx.metric() ? ctx.info.TrackLength * KmPerMile : ctx.info.TrackLength;
        fields << fixed(
            length / lapSeconds * 3600.0, 6, std::clamp(options.liveSectionsDigits, 0, 3));
    }

    // A lap whose section list is shorter than the track's has no time in the missing sections.
    bool pitMark = false;
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    for (int64_t i = 0; i < sections.length(); ++i) {
        // Sections are matched to lap times by position, so i must advance over skipped ones as
        // well. The skip precedes the pit test: only sections with a column can set pitMark.
        if (!ctx.sectionWritten(sections[i]))
            continue;
        const TSectionTimes time
            = i < l.SectionTimes.length() ? l.SectionTimes[i] : TSectionTimes {};
        fields << sectionValue(ctx, sections[i], time);
        pitMark = pitMark || sectionMarksPit(ctx, time);
    }

    // The first letter of the track status, left out when it is G, followed by P for a pit lap: a
    // Y lap in the pits gives "YP", a G lap in the pits "P", and a G lap elsewhere an empty field.
    QString status;
    if (!l.TrackStatus.isEmpty() && l.TrackStatus.front() != u'G')
        status = QString(l.TrackStatus.front());
    if (pitMark || l.LapStatus.toUpper() == u"IN PIT"_s || l.LapStatus == u"P"_s)
        status += u'P';
    fields << (status.isEmpty() ? QString() : quoted(status));

    const double tod = ctx.seconds(
        double(ctx.info.StartTime) + double(ctx.info.TODOffset) + double(l.ElapsedTime));
    // This field is not quoted, so a decimal comma from the locale would split it into two
    // columns.
    QString todText = SecondsToTimeText(tod, true, ctx.decimals());
    fields << todText.replace(QLocale().decimalPoint(), u"."_s);

    if (ctx.roadCourse()) {
        fields << unquoted(l.TireType);
        if (ctx.race()) {
            fields << QString::number(std::max(l.PushToPass, 0));
            // Lap 0 has no lap before it: its used count stays empty, the column is kept.
            fields << (lap > 0 ? QString::number(std::max<int64_t>(
                           int64_t(car.LapList[lap - 1].PushToPass) - l.PushToPass, 0))
                               : QString());
        }
    }

    // Humidity is stored as a fraction, so 0.45 is written as 45.
    fields << fixed(temperature(ctx, l.TrackTemp), 12, 0)
           << fixed(temperature(ctx, l.AmbTemp), 12, 0) << fixed(l.Humidity * 100.0, 12, 0)
           << fixed(ctx.metric() ? l.Pressure * KpaPerInHg : l.Pressure, 12, 2)
           << fixed(ctx.metric() ? l.WindSpeed * KmPerMile : l.WindSpeed, 12, 0)
           << unquoted(l.WindDirection);
    return fields.join(u',');
}

QString LiveCsvFileName(const TSessionInfo &session, const QString &logFolder, const QDate &date)
{
    return csvFileName(session, logFolder, date, u"_live.csv"_s);
}

QString SessionCsvFileName(const TSessionInfo &session, const QString &logFolder, const QDate &date)
{
    return csvFileName(session, logFolder, date, u".csv"_s);
}

void AppendLiveCsvLine(const SessionModel &model, const TCompetitorInfo &car, int32_t lap,
    const QString &logFolder, const LapCsvOptions &options, const QDate &date)
{
    // Built first: a lap that cannot be written leaves the file alone.
    const QString line = LapCsvLine(model, car, lap, options) + LineEnd;
    const QString fileName = LiveCsvFileName(model.LiveSessionInfo, logFolder, date);
    QFile file(fileName);
    // Must be asked before open(), which creates the file and would make the answer always true.
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw FileWriteError(
            (u"Cannot open "_s + fileName + u": "_s + file.errorString()).toStdString());
    }
    const QByteArray bytes
        = bytesOf(created ? LapCsvHeader(model, options) + LineEnd + line : line);
    // The flush pushes buffered bytes out now, so a write error is reported here and not lost when
    // the file closes.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        throw FileWriteError(
            (u"Cannot write "_s + fileName + u": "_s + file.errorString()).toStdString());
    }
}

int64_t SaveSessionCsv(
    const SessionModel &model, const QString &fileName, const LapCsvOptions &options)
{
    QString text = LapCsvHeader(model, options) + LineEnd;
    int64_t lines = 0;
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        // The last completed lap is written even before the lap list has grown past it.
        const int64_t last = std::min<int64_t>(car.Laps, car.LapList.length() - 1);
        for (int64_t lap = 1; lap <= last; ++lap) {
            if (car.LapList[lap].LapTime > 0) {
                text += LapCsvLine(model, car, int32_t(lap), options) + LineEnd;
                ++lines;
            }
        }
    }
    QSaveFile file(fileName);
    const QByteArray bytes = bytesOf(text);
    // QSaveFile writes to a temporary file and commit() puts it in place, so on any failure before
    // that the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileWriteError(
            (u"Cannot write "_s + fileName + u": "_s + file.errorString()).toStdString());
    }
    return lines;
}

} // namespace vantrel
