/*
 * Builds the outgoing text records of a timing session from the model's session, track, flag and
 * competitor data. Most functions start a RecordLine with the record's kind, append fields in a
 * fixed order and take the finished bytes; EValoTrackLine writes a comma-separated line with
 * quoted texts instead. A reader finds fields by position, so their order and number are part of
 * the format. No line end is added. The model is only read; the one thing changed for a caller is
 * the heartbeat counter. Section and crossing records can come back empty, meaning there is
 * nothing to send.
 */
#include "bridge/mlprecords.h"

#include "bridge/tavrinflags.h"
#include "feed/timegear.h"
#include "model/competitor.h"
#include "model/feedrecords.h"
#include "model/sessioninfo.h"
#include "model/trackdata.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Track and section lengths are taken as miles and time-line distances as metres; where inches are
// sent, they are whole inches.
constexpr double InchesPerMile = 63360.0;
constexpr double MetresPerMile = 1609.344;
constexpr double UnixEpochDay = 25569.0; // 1970-01-01 in days since 1899-12-30

// One record under construction: each field is preceded by the separator.
class RecordLine
{
public:
    explicit RecordLine(const char *kind)
        : m_line(kind)
    { }

    // Adds the bytes unchecked, so they must already be encoded and free of the separator. An
    // empty field still adds its separator, which keeps the later fields in position.
    RecordLine &raw(const QByteArray &field)
    {
        m_line += TTimeGear::FieldSeparator;
        m_line += field;
        return *this;
    }

    // A text from the model: the separator and line ends inside it would cut the record, so
    // they are replaced; the rest goes out as Windows-1252.
    RecordLine &text(const QString &field)
    {
        QString clean = field;
        clean.replace(u'\u00A6', u'|');
        clean.replace(u'\r', u' ');
        clean.replace(u'\n', u' ');
        return raw(encodeWindows1252(clean));
    }

    // The overload follows the type of the model field, and this shows for negative values: -1
    // gives 8 digits as int32_t and 16 as int64_t.
    RecordLine &hex(int32_t v) { return raw(MlpHex(v)); }
    RecordLine &hex(int64_t v) { return raw(MlpHex(v)); }
    RecordLine &dec(int64_t v) { return raw(QByteArray::number(qlonglong(v))); }

    // Moves the buffer out, so this is the last call on a line. The result is a value of its own
    // and outlives a temporary RecordLine at the end of a call chain.
    QByteArray take() { return std::move(m_line); }

private:
    QByteArray m_line;
};

// Model time units per millisecond; an unset or negative unit counts as 1, so times are not
// multiplied by zero. With a unit of 10, 1.5 seconds become 15000.
int32_t timeUnitOf(const TSessionInfo &s)
{
    return s.TimeUnit > 0 ? s.TimeUnit : 1;
}

// Seconds as model time: Trunc(seconds x 1000 x unit).
int64_t units(const TSessionInfo &s, double seconds)
{
    return truncTo<int64_t>(seconds * 1000.0 * timeUnitOf(s));
}

// Whole seconds since 1970-01-01 00:00 of a date-time.
int64_t epoch(double dateTime)
{
    return truncTo<int64_t>((dateTime - UnixEpochDay) * 86400.0);
}

// The fraction of an inch is cut off; 2.5 miles give 158400.
int64_t inches(double miles)
{
    return truncTo<int64_t>(miles * InchesPerMile);
}

QByteArray fixed(double v, int decimals)
{
    return QByteArray::number(v, 'f', decimals);
}

// The fewest digits that read back as the same double, in plain notation without an exponent,
// where fixed rounds to a set number of decimals.
QByteArray general(double v)
{
    return QByteArray::number(v, 'f', QLocale::FloatingPointShortest);
}

QDateTime fromDays(double dateTime)
{
    static const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0));
    return origin.addMSecs(static_cast<qint64>(std::llround(dateTime * 86400000.0)));
}

// The status letter of a heartbeat from the session's state text.
QString heartbeatStatus(const TSessionInfo &s)
{
    // These three states take precedence over the flag. The comparison is exact, so a state text
    // with other wording or case falls through to the track status.
    if (s.StateText == u"Waiting to Begin"_s)
        return u"U"_s;
    if (s.StateText == u"Checkered"_s)
        return u"K"_s;
    if (s.StateText == u"Finished"_s)
        return u"C"_s;
    return s.TrackStatus; // "In Progress" and any other state
}

// Shared by both MlpCompletedLapRecord overloads. The values of the lap come in as parameters,
// while best time, gaps, pit stops and the like are read from the competitor as it stands at the
// call, even when an earlier lap is being sent.
RecordLine lapRecord(const TSessionInfo &s, const TCompetitorInfo &c, int32_t rank, int32_t laps,
    int64_t elapsed, int64_t lapTime, const QString &lapStatus, const QString &trackStatus)
{
    RecordLine line("$C");
    // The record's key joins the result id and the lap: id 26 and lap 5 give "1A0005". Without the
    // padding, id 1 with lap 165 and id 26 with lap 5 would both give "1A5".
    line.raw("U").raw(MlpHex(c.ResultId) + MlpHex4(laps)).text(s.SessionCode);
    line.hex(rank).text(c.Number).hex(c.TransponderID).hex(laps).hex(elapsed).hex(lapTime);
    line.text(lapStatus).hex(c.FastTime).hex(c.FastLap);
    line.hex(c.DiffTime).hex(c.LapsDown).hex(c.GapTime).hex(c.GapLaps);
    line.hex(c.OverallRank).hex(c.OverallBestTime).text(c.Status).text(trackStatus);
    line.hex(c.PitStops).hex(c.LastPitLap).hex(c.StartPosition).hex(c.LapsLed);
    return line;
}

// The common start of the section, crossing and invalid-lap records. The transponder is written
// twice, in the second field as well as after the car number. The line is returned open for the
// caller's own fields.
RecordLine carRecord(const char *kind, const TSessionInfo &s, const TCompetitorInfo &c)
{
    RecordLine line(kind);
    line.raw("U").hex(c.TransponderID).text(s.SessionCode).text(c.Number).hex(c.TransponderID);
    return line;
}

} // namespace

QByteArray MlpHex(int32_t value)
{
    // Going through the unsigned type writes negative values in two's complement; -1 becomes
    // "FFFFFFFF" instead of "-1".
    return QByteArray::number(static_cast<uint32_t>(value), 16).toUpper();
}

QByteArray MlpHex(int64_t value)
{
    return QByteArray::number(static_cast<qulonglong>(value), 16).toUpper();
}

// Pads to at least four digits but does not cut: 5 gives "0005" and 70000 gives "11170".
QByteArray MlpHex4(int32_t value)
{
    return MlpHex(value).rightJustified(4, '0');
}

QByteArray MlpHex16(int64_t value)
{
    return MlpHex(value).rightJustified(16, '0');
}

QByteArray MlpVersionRecord()
{
    return RecordLine("$V").raw("R").raw("1").raw("Z.K").raw("1").raw("3")
        .raw("Tavrin Bridge Feed").take();
}

QByteArray MlpRunRecord(const TSessionInfo &s)
{
    RecordLine line("$R");
    line.raw("U").raw("000").text(s.SessionCode).text(s.EventName).text(s.EventShortName);
    line.text(s.RunName).text(s.RunType).hex(s.StartTime);
    return line.take();
}

QByteArray MlpTrackRecord(const TSessionInfo &s, const TTrackData &t)
{
    RecordLine line("$T");
    const int64_t count = t.SectionList.length();
    line.raw("U").hex(t.TrackNumber).text(s.SessionCode).text(t.TrackName).text(t.Venue);
    // The count goes before the sections so that a reader knows how many groups of four fields
    // follow. The count is hexadecimal, the section lengths are decimal.
    line.raw(fixed(t.TrackLength, 3)).hex(count);
    for (int64_t i = 0; i < count; ++i) {
        const TSectionData &section = t.SectionList[i];
        line.text(section.Name).dec(inches(section.Length)).text(section.StartLine)
            .text(section.EndLine);
    }
    return line.take();
}

QByteArray MlpMavTrackRecord(const TSessionInfo &s, const TTrackData &t)
{
    RecordLine line("$U");
    const int64_t count = t.TimeLines.length();
    line.raw("U").raw("0").text(s.SessionCode).text(t.TrackName).text(t.Venue);
    line.raw(general(t.TrackLength)).hex(count);
    for (int64_t i = 0; i < count; ++i) {
        const TTimeLine &timeLine = t.TimeLines[i];
        // Both the control line of the track and that of the pit lane are marked, by a "*" after
        // the name.
        const bool control = timeLine.Name == t.ControlLine || timeLine.Name == t.PitControlLine;
        line.text(control ? timeLine.Name + u'*' : timeLine.Name);
        line.raw(timeLine.Pit ? "P" : "T");
        line.dec(truncTo<int64_t>(timeLine.LapDistance / MetresPerMile * InchesPerMile));
    }
    return line.take();
}

QByteArray MlpFlagRecord(const TSessionInfo &s, const TFlagInfo &f)
{
    RecordLine line("$F");
    // The record carries the status letter; a period from the bridge holds the flag's name,
    // whose first letter a reader would take for another flag ("Checkered", "Cold").
    line.raw("U").hex(f.Sequence).text(s.SessionCode).text(FlagStatusLetter(f.TrackStatus));
    line.hex(f.LeaderLap);
    // The flag times are written as they stand in the model, without the conversion from seconds
    // that the $X record applies to its own.
    line.hex(f.GreenTime).hex(f.GreenLaps).hex(f.YellowTime).hex(f.YellowLaps);
    line.hex(f.RedTime).hex(f.NumYellows).text(f.Leader).hex(f.LeadChanges);
    line.raw(fixed(f.AverageSpeed, 3));
    return line.take();
}

QByteArray MlpEntryRecord(const TSessionInfo &s, const TCompetitorInfo &c)
{
    RecordLine line("$E");
    line.raw("U").hex(c.TransponderID).text(s.SessionCode).text(c.Number).hex(c.TransponderID);
    const int64_t drivers = c.DriverID.length();
    // The number of driver ids comes before the ids, since the record's length varies with it.
    line.text(c.Driver).hex(c.StartPosition).hex(drivers);
    for (int64_t i = 0; i < drivers; ++i)
        line.text(c.DriverID[i]);
    return line.take();
}

QByteArray MlpCompletedLapRecord(const TSessionInfo &s, const TCompetitorInfo &c)
{
    return lapRecord(s, c, c.Rank, c.Laps, c.ElapsedTime, c.LapTime, c.LapStatus, c.TrackStatus)
        .take();
}

// For a lap out of the lap list, with its own rank, times and statuses in place of the
// competitor's current ones.
QByteArray MlpCompletedLapRecord(
    const TSessionInfo &s, const TCompetitorInfo &c, const TLapTimes &lap)
{
    return lapRecord(
        s, c, lap.Rank, lap.Lap, lap.ElapsedTime, lap.LapTime, lap.LapStatus, lap.TrackStatus)
        .take();
}

QByteArray MlpSectionRecord(
    const TSessionInfo &s, const TCompetitorInfo &c, const TSectionTimes &passage)
{
    // A passage without a section name or a positive time yields empty bytes, which the caller has
    // to tell from a record.
    if (passage.Section.isEmpty() || passage.SectionTime <= 0)
        return {};
    RecordLine line = carRecord("$S", s, c);
    line.text(passage.Section).hex(passage.ElapsedTime).hex(passage.SectionTime);
    // The lap is sent one lower than the passage holds it, so lap 1 goes out as 0.
    line.hex(checkedSub<int32_t>(passage.Lap, 1));
    return line.take();
}

QByteArray MlpLineCrossingRecord(
    const TSessionInfo &s, const TCompetitorInfo &c, const TCrossingInfo &x)
{
    // The time of day only decides whether there is a record; the time written is the elapsed
    // time.
    if (x.TimeLine.isEmpty() || x.TOD <= 0)
        return {};
    RecordLine line = carRecord("$L", s, c);
    line.text(x.TimeLine).text(x.Source).hex(x.ElapsedTime).text(x.TrackStatus);
    line.text(x.CrossingStatus);
    return line.take();
}

// The lap is identified by its elapsed time alone; no lap number is sent.
QByteArray MlpInvalidLapRecord(
    const TSessionInfo &s, const TCompetitorInfo &c, const TLapTimes &lap)
{
    return carRecord("$I", s, c).hex(lap.ElapsedTime).take();
}

QByteArray MlpWeatherRecord(
    const TSessionInfo &s, const QList<TrackTemperatureReading> &trackTemperatures)
{
    RecordLine line("$W");
    line.raw("U").raw("0").text(s.SessionCode);
    line.text(fromDays(s.WeatherTime).time().toString(u"h:mm:ss"_s) + u" P"_s);
    // The header keeps the humidity as a fraction; the record gives it in whole percent.
    line.raw(fixed(s.AmbTemp, 0)).raw(fixed(s.Humidity * 100.0, 0)).raw(fixed(s.Pressure, 0));
    line.raw(fixed(s.WindSpeed, 0)).text(s.WindDirection).dec(trackTemperatures.size());
    // Readings are held in tenths of a degree: 987 is sent as "99". One name and one temperature
    // follow for each reading counted above.
    for (const TrackTemperatureReading &reading : trackTemperatures)
        line.text(reading.LoopName).raw(fixed(reading.TempFahrenheit / 10.0, 0));
    line.raw(fixed(s.HeatIndex, 0)).raw(fixed(s.DewPoint, 0));
    return line.take();
}

QByteArray MlpHeartBeatRecord(
    const TSessionInfo &s, const TTrackData &t, int64_t &counter, const QDateTime &utcNow)
{
    int64_t clock = 0;
    // The session's own clock is used when there is one. Otherwise the caller's time is shifted by
    // the track's offset in hours, so both branches count local seconds: an offset of -5 takes off
    // 18000.
    if (s.TimeOfDay > 0) {
        clock = epoch(s.TimeOfDay);
    } else {
        const QDateTime utc = utcNow.toUTC();
        clock = checkedAdd<int64_t>(
            utc.toSecsSinceEpoch(), checkedMul<int64_t>(t.TimeZoneOffset, 3600));
    }
    RecordLine line("$H");
    line.raw("U").hex(counter).text(s.SessionCode).text(heartbeatStatus(s)).hex(clock);
    line.hex(units(s, s.ElapsedSeconds)).hex(s.LapsToGo).hex(units(s, s.TimeToGoSeconds));
    // Advanced after the record was filled, so the record carries the old value and the next
    // heartbeat the following one. MlpMavHeartbeatRecord takes the counter by value and leaves it
    // alone.
    ++counter;
    return line.take();
}

QByteArray MlpMavHeartbeatRecord(const TSessionInfo &s, const TTrackData &t, int64_t counter)
{
    RecordLine line("$X");
    line.raw("U").raw(MlpHex16(counter)).text(s.SessionCode).text(s.EventName);
    line.text(t.TrackName).raw(fixed(t.TrackLength, 3)).text(t.Venue);
    // These durations are held in seconds and scaled to model time here; the start time at the end
    // is written unscaled, as in the $R record.
    line.hex(units(s, s.GreenTime)).hex(units(s, s.YellowTime)).hex(units(s, s.RedTime));
    line.text(s.TrackStatus).hex(units(s, s.FlagStartTime)).hex(units(s, s.TimeToGoSeconds));
    line.hex(s.RaceLaps).hex(epoch(s.TimeOfDay)).hex(units(s, s.ElapsedSeconds));
    line.hex(s.StartTime);
    return line.take();
}

namespace {

QByteArray quoted(const QString &text)
{
    QString clean = text;
    // Doubling a quote keeps it from ending the field. Commas need no change inside quotes, but
    // line ends would split the line and become blanks.
    clean.replace(u'"', u"\"\""_s);
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');
    return '"' + encodeWindows1252(clean) + '"';
}

} // namespace

QByteArray EValoTrackLine(const TTrackData &t)
{
    // The whole lap is the first entry, running from the control line to the pit control line,
    // with the length last. The entries are gathered apart from the head because their count
    // stands before them and is known only after the loop.
    QByteArray entries = ',' + quoted(u"LAP"_s) + ',' + quoted(t.ControlLine) + ','
        + quoted(t.PitControlLine) + ',' + QByteArray::number(qlonglong(inches(t.TrackLength)));
    const QByteArray head = "$T," + quoted(t.TrackName) + ',' + quoted(t.Venue) + ','
        + quoted(QString::fromLatin1(fixed(t.TrackLength, 3)));
    // Starts at 1 for the lap entry, and skipped sections are not counted: three sections of which
    // one is STOPTIME give 3.
    int64_t count = 1;
    for (int64_t i = 0; i < t.SectionList.length(); ++i) {
        const TSectionData &section = t.SectionList[i];
        if (section.Name == u"STOPTIME"_s)
            continue;
        entries += ',' + quoted(section.Name) + ',' + quoted(section.StartLine) + ','
            + quoted(section.EndLine) + ',' + QByteArray::number(qlonglong(inches(section.Length)));
        ++count;
    }
    return head + ',' + QByteArray::number(qlonglong(count)) + entries;
}

QByteArray MlpTelemetryRecord(const TCompetitorInfo &car)
{
    const TTelemetryData &t = car.Telemetry;
    // Fifteen significant digits, with an exponent for very large or very small values.
    auto number = [](double v) { return QString::number(v, 'g', 15).toLatin1(); };
    // True is written as -1, not 1.
    auto flag = [](bool v) { return v ? QByteArray("-1") : QByteArray("0"); };
    const int64_t ms = std::llround(t.TimeOfDay);
    // The time here is in milliseconds, not days as in the session. The remainder of a negative
    // number is negative in C++, so a day is added and the remainder taken again: -1000 becomes
    // 86399000, which is 23:59:59, and 90000000 becomes 1:00:00.
    const int64_t dayMs = ((ms % 86400000) + 86400000) % 86400000;
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(dayMs));
    RecordLine line("$P");
    line.text(car.Number).raw(time.toString(u"H:mm:ss.zzz"_s).toLatin1());
    // The order of this list is the order of the fields in the record.
    for (double v : {t.Distance, t.Speed, t.RPM, t.Gear, t.Brake, t.Throttle, t.Steering,
             t.AccelLongitudal, t.AccelLateral, t.AccelVertical})
        line.raw(number(v));
    line.raw("0").text(t.TireText).raw(number(t.PushToPassEvent)).raw(number(t.PushToPassRemain));
    line.raw(flag(t.PushToPassActive));
    for (double v : {t.GPSAltitude, t.GPSLatitude, t.GPSLongitude, t.PctRemain})
        line.raw(number(v));
    line.raw(flag(t.DeployActive)).raw(flag(t.RegenActive));
    return line.take();
}

} // namespace vantrel
