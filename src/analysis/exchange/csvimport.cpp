#include "analysis/exchange/csvimport.h"
#include "analysis/exchange/csvimportvalues.h"

#include "common/csvtext.h"
#include "common/daynumber.h"
#include "common/dbtools.h"
#include "common/textutils.h"
#include "common/units.h"
#include "feed/feedlimits.h"
#include "model/laplist.h"
#include "model/linecrossinglog.h"
#include "model/sectionlog.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/tracknames.h"
#include "store/rowstatements.h"
#include "store/tabledefinition.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {


// Values read in a fixed order where the first that cannot be read stops the rest: each is
// stored only while every one before it could be read. A value that was there but could not be
// read cuts the line, which the import reports; an empty one ends it quietly.
class CsvImportGuard
{
public:
    template<typename Value, typename Field>
    void take(const std::optional<Value> &value, Field &field, const QString &text)
    {
        if (m_readable && !value.has_value() && !text.isEmpty())
            m_cutAt = text;
        m_readable = m_readable && value.has_value();
        if (m_readable)
            field = *value;
    }
    // The line's message: empty unless a value cut it.
    QString message() const
    {
        return m_cutAt.isEmpty() ? QString()
                                 : u"Error processing value:<%1>, the rest of the line is not "
                                   "taken"_s.arg(csvImportCapped(m_cutAt));
    }

private:
    bool m_readable = true;
    QString m_cutAt;
};

// The most characters a car number of a report has.
constexpr qsizetype csvImportNumberCap = 8;

// A car number as reports write it: letters and digits, at least one digit, at most
// csvImportNumberCap long. A quote that was never closed, a name where the number belongs or a
// header of another report gives a text that is none, and must not become a car.
bool csvImportIsCarNumber(const QString &number)
{
    if (number.isEmpty() || number.size() > csvImportNumberCap)
        return false;
    bool digit = false;
    for (const QChar c : number) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            digit = true;
        else if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return digit;
}

QString csvImportNumberError(const QString &number)
{
    return u"Error processing Car Number:<%1>"_s.arg(csvImportCapped(number));
}

// The competitor of the line's car number, added when new; -1 for an empty number or one that
// is no car number (csvImportIsCarNumber), which the caller reports.
int32_t csvImportCar(CsvImportTarget &target, const QString &number)
{
    if (!csvImportIsCarNumber(number))
        return -1;
    return FindOrAddCompetitor(target.model, number, -1, true, -1, -1, false, target.folders);
}

// The reports call a car that is still in the race "Running"; the program's word for it is
// "Active", which the results grids show the gaps of. Any other status stays as written.
QString csvImportStatus(const QString &status)
{
    return status == u"Running"_s ? u"Active"_s : csvImportCapped(status);
}

QString csvImportEngine(const QString &equipment)
{
    if (equipment.contains(u"/H/"_s))
        return u"Honda"_s;
    if (equipment.contains(u"/C/"_s))
        return u"Chevy"_s;
    return equipment;
}

QString csvImportLapError(const QString &value)
{
    return u"Error processing Lap:<%1>"_s.arg(value);
}

// Why a lap may not grow the car's lap list, or an empty text: the bound every road that fills
// the session keeps (RequireSessionLap), past the field's longest list or its lap records.
QString csvImportLapReach(
    const SessionModel &model, const TLapTimesArray &laps, int64_t lap, const QString &value)
{
    if (lap < laps.length())
        return {};
    if (lap > SessionLapReach(model))
        return csvImportLapError(value) + u" beyond the session's laps"_s;
    try {
        RequireSessionLap(model, laps, lap);
    } catch (const SessionReachError &) {
        return csvImportLapError(value) + u" beyond the session's lap records"_s;
    }
    return {};
}

// Whether the Sections report made the lap a pit lap: its pit-lane passage keeps a record of
// the lap among the car's pit-lane passages.
bool csvImportSectionsPitLap(const TCompetitorInfo &car, int32_t lap)
{
    for (const TSectionTimes &stop : car.PitLanePassages) {
        if (stop.Lap == lap)
            return true;
    }
    return false;
}

bool csvImportIsControlLine(const SessionModel &model, const QString &name)
{
    return !name.isEmpty()
        && (name == model.TrackData.ControlLine || name == model.TrackData.PitControlLine);
}

// The order of the lines the import places: by their distance into the lap, the lines of no
// known distance after them, then by name.
bool csvImportLineBefore(const TTimeLine &a, const TTimeLine &b)
{
    const bool aKnown = a.LapDistance >= 0;
    const bool bKnown = b.LapDistance >= 0;
    if (aKnown != bKnown)
        return aKnown;
    if (aKnown && a.LapDistance != b.LapDistance)
        return a.LapDistance < b.LapDistance;
    return a.Name < b.Name;
}

// Puts the line at index in its place among the track's lines (csvImportLineBefore), whichever
// report named it first, so that the reports give the same track in any order. The crossings
// the cars made follow their lines.
void csvImportPlaceLine(SessionModel &model, int32_t index)
{
    KeepingLineTablesByName(model, [&model, index] {
        DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
        TTimeLine line = lines[index];
        lines.remove(index);
        int64_t at = 0;
        while (at < lines.length() && !csvImportLineBefore(line, lines[at]))
            ++at;
        lines.insert(at, std::move(line));
    });
    TTrackData &track = model.TrackData;
    track.ControlLineIndex = std::max(0, FindOrAddTimeLine(model, track.ControlLine, false));
    track.PitControlLineIndex = std::max(0, FindOrAddTimeLine(model, track.PitControlLine, false));
}

// A timing line of a section or a passing that the track did not know: added with the distance
// the section gives it when none is known, at its place among the lines.
void csvImportSectionLine(SessionModel &model, const QString &name, double distance)
{
    if (name.isEmpty())
        return;
    int32_t index = FindOrAddTimeLine(model, name, false);
    if (index < 0) {
        if (model.TrackData.TimeLines.length() >= MaxFeedTimingLines)
            return;
        TTimeLine line;
        line.Name = name;
        line.LapDistance = csvImportIsControlLine(model, name) ? 0.0 : -1.0;
        if (line.LapDistance < 0 && distance > -1)
            line.LapDistance = distance;
        model.TrackData.TimeLines.append(line);
        csvImportPlaceLine(model, int32_t(model.TrackData.TimeLines.length() - 1));
        return;
    }
    TTimeLine &line = model.TrackData.TimeLines[index];
    if (line.LapDistance < 0 && distance > -1) {
        line.LapDistance = distance;
        csvImportPlaceLine(model, index);
    }
}

// The values of one Sections line in the short layout's terms.
struct CsvImportSectionLine
{
    bool wide = false;
    QStringList values;
    QString number, firstName, lastName, sectionName, shortName, time, entry, exit, lap, flag;
    QString length; // wide layout only
};

CsvImportSectionLine csvImportSectionValues(const QString &line)
{
    CsvImportSectionLine s;
    s.wide = csvImportValueCount(line) > 17;
    s.values = csvImportValues(line, s.wide ? 21 : 15);
    const QStringList &v = s.values;
    if (s.wide) {
        s.number = v[5];
        s.lastName = v[6];
        s.shortName = v[9];
        s.sectionName = v[10];
        s.length = v[11];
        s.time = v[12];
        s.entry = v[14];
        s.exit = v[15];
        s.lap = v[18];
        s.flag = v[20];
    } else {
        s.number = v[0];
        s.firstName = v[1];
        s.lastName = v[2];
        s.sectionName = v[3];
        s.shortName = v[4];
        s.time = v[5];
        s.entry = v[7];
        s.exit = v[8];
        s.lap = v[9];
        s.flag = v[13];
    }
    s.number = csvImportCapped(s.number);
    s.firstName = csvImportCapped(s.firstName);
    s.lastName = csvImportCapped(s.lastName);
    s.sectionName = csvImportCapped(s.sectionName);
    s.shortName = csvImportCapped(s.shortName);
    s.flag = csvImportFlag(s.flag);
    return s;
}

struct CsvImportSectionTimes
{
    int32_t lap = 0;
    int32_t section = 0;
    int32_t entry = 0;
    int32_t exit = 0;
};

void csvImportLapLine(CsvImportTarget &target, const CsvImportSectionLine &s, int32_t carIndex,
    const CsvImportSectionTimes &t)
{
    SessionModel &model = target.model;
    if (s.wide && !s.length.isEmpty()) {
        const std::optional<double> length = csvImportDecimal(s.length);
        if (!length)
            throw CsvImportError("Invalid lap length \"" + s.length.toStdString() + '"');
        model.TrackData.TrackLength = *length;
        model.LiveSessionInfo.TrackLength = *length;
    }
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    const QString driver = s.firstName + u' ' + s.lastName;
    const int64_t elapsed = csvImportSinceStart(model, t.exit);
    TLapTimes &lap = car.LapList[t.lap];
    lap.LapTime = t.section;
    lap.Lap = t.lap;
    lap.ElapsedTime = elapsed;
    lap.TOD = t.exit;
    lap.TrackStatus = s.flag;
    lap.Driver = driver;
    if (t.lap > car.Laps) {
        car.Laps = t.lap;
        car.LapTime = t.section;
        car.ElapsedTime = elapsed;
        car.TrackStatus = s.flag;
    }
    if ((car.FastTime < 1 || car.FastTime > t.section) && s.flag.toUpper() == u"G"_s) {
        car.FastLap = t.lap;
        car.FastTime = t.section;
        car.BestLap = lap;
    }
    if (!csvImportWrites(target))
        return;
    ColumnValues columns {{u"SessionCode"_s, model.LiveSessionInfo.SessionCode},
        {u"Number"_s, s.number}, {u"Driver"_s, driver}, {u"Class"_s, car.ClassName},
        {u"Laps"_s, t.lap}, {u"ElapsedTime"_s, qint64(lap.ElapsedTime)}, {u"TOD"_s, qint64(t.exit)},
        {u"LapTime"_s, t.section}, {u"FastTime"_s, qint64(car.FastTime)},
        {u"FastLap"_s, car.FastLap}, {u"TrackStatus"_s, s.flag},
        {u"TimeStamp"_s, csvImportNow(target)}};
    if (lap.LapStatus == u"P"_s || lap.LapStatus == u"T"_s)
        columns.append({u"LapStatus"_s, lap.LapStatus});
    InsertTableRow(target.db, u"SessionLog"_s, columns);
}

QString csvImportNewSection(SessionModel &model, const CsvImportSectionLine &s)
{
    TTrackData &track = model.TrackData;
    if (track.SectionList.length() >= MaxFeedSections)
        return u"Error processing Section:<%1>"_s.arg(s.shortName);
    TSectionData section;
    section.Name = s.shortName;
    if (s.wide && !s.length.isEmpty())
        section.Length = csvImportDecimal(s.length).value_or(0.0);
    const qsizetype to = s.sectionName.indexOf(u" to "_s);
    section.StartLine = (to < 0 ? s.sectionName : s.sectionName.left(to)).trimmed();
    section.EndLine = to < 0 ? QString() : s.sectionName.mid(to + 4).trimmed();
    section.StartDistance = -1;
    section.EndDistance = -1;
    const double length = section.Length * MetresPerMile;
    const double lapLength = track.TrackLength * MetresPerMile;
    if (csvImportIsControlLine(model, section.StartLine)) {
        section.StartDistance = 0;
        section.EndDistance = length;
    }
    if (csvImportIsControlLine(model, section.EndLine)) {
        section.StartDistance = lapLength - length;
        section.EndDistance = lapLength;
    }
    track.SectionList.append(section);
    if (s.shortName == model.PitLaneSection) {
        model.PitInLine = section.StartLine;
        model.PitOutLine = section.EndLine;
    } else if (isSpeedTrapName(s.shortName)) {
        // The speed traps by the model's one rule, as the session restored from its database
        // has them: an "S.." name is a split, "SPD" aside.
        track.TrapSections.append(section);
        track.SPSections = int32_t(track.TrapSections.length());
    }
    track.Sections = int32_t(track.SectionList.length());
    csvImportSectionLine(model, section.StartLine, section.StartDistance);
    csvImportSectionLine(model, section.EndLine, section.EndDistance);
    return {};
}

void csvImportSectionPassage(CsvImportTarget &target, const CsvImportSectionLine &s,
    int32_t carIndex, int32_t index, const CsvImportSectionTimes &t)
{
    SessionModel &model = target.model;
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    TLapTimes &lap = car.LapList[t.lap];
    const int64_t needed = int64_t(index) + 1;
    if (lap.SectionTimes.length() < needed)
        lap.SectionTimes.setLength(needed);
    const int32_t sinceStart = csvImportNarrow(csvImportSinceStart(model, t.exit));
    TSectionTimes &entry = lap.SectionTimes[index];
    entry.Lap = t.lap;
    entry.Section = s.shortName;
    entry.SectionTime = t.section;
    entry.StartTOD = t.entry;
    entry.ElapsedTime = sinceStart;
    entry.TOD = t.exit;
    entry.EndTOD = sinceStart;
    entry.TrackStatus = s.flag;
    entry.GapOnTrack = -1;

    const bool pitLane = s.shortName == model.PitLaneSection;
    const bool pitFlag
        = s.flag.startsWith(u'G') || s.flag.startsWith(u'R') || s.flag.startsWith(u'Y');
    if (pitLane && t.lap > 0 && pitFlag) {
        // With a pit finish line of its own the lap ends in the pit lane and the passage counts
        // in the lap after it; a lap the report ended before the car entered the pit lane is
        // not that lap, the passage's own lap is.
        const bool separatePitFinish
            = model.TrackData.ControlLine != model.TrackData.PitControlLine;
        const TLapTimes &before = car.LapList[t.lap - 1];
        const bool endedBefore = before.TOD > 0 && before.TOD < t.entry;
        const int32_t pitLap = separatePitFinish && !endedBefore ? t.lap - 1 : t.lap;
        car.LapList[pitLap].LapStatus = u"P"_s;
        car.LapList[pitLap].FuelUsed = 0;
        bool known = false;
        for (const TSectionTimes &stop : car.PitLanePassages)
            known = known || stop.Lap == pitLap;
        if (!known) {
            TSectionTimes stop;
            stop.Lap = pitLap;
            stop.Section = s.shortName;
            stop.SectionTime = t.section;
            stop.ElapsedTime = sinceStart;
            stop.TOD = t.exit;
            stop.StartTOD = csvImportNarrow(csvImportSinceStart(model, t.entry));
            stop.EndTOD = sinceStart;
            stop.Status = u"P"_s;
            stop.TrackStatus = s.flag;
            car.PitLanePassages.append(stop);
        }
    }
    if (car.OptimalLap.SectionTimes.length() < needed)
        car.OptimalLap.SectionTimes.setLength(needed);
    if (model.SessionBestSections.SectionTimes.length() < needed)
        model.SessionBestSections.SectionTimes.setLength(needed);
    TSectionTimes &best = car.OptimalLap.SectionTimes[index];
    if (best.SectionTime == 0 || (t.section > 0 && t.section < best.SectionTime)) {
        best.SectionTime = t.section;
        best.Lap = t.lap;
        best.Section = s.shortName;
        best.ElapsedTime = sinceStart;
        best.TOD = t.exit;
        best.StartTOD = t.entry;
        best.EndTOD = t.exit;
        best.TrackStatus = s.flag;
        TSectionTimes &session = model.SessionBestSections.SectionTimes[index];
        if (session.SectionTime == 0 || t.section < session.SectionTime) {
            session = best;
            session.Section = s.number; // the holder
        }
    }
    if (!csvImportWrites(target))
        return;
    SectionLogRow row;
    row.SessionCode = model.LiveSessionInfo.SessionCode;
    row.Number = s.number;
    row.Section = s.shortName;
    // The passage's own time since the start: the lap line of its lap comes after it, and the
    // time card finds a lap's passages between the lap's start and end.
    row.ElapsedTime = sinceStart;
    row.TOD = t.exit;
    row.SectionTime = t.section;
    row.Lap = t.lap;
    row.Status = lap.LapStatus;
    row.TrackStatus = s.flag;
    row.LapStatus = pitLane && t.lap > 0 ? u"P"_s : u"T"_s;
    try {
        AppendSectionLogRow(target.db, row);
    } catch (const std::exception &) {
        // The passage is in the model; its row is a copy the analyses can do without.
    }
}

} // namespace

QString ImportSessionDetail(CsvImportTarget &target, const QString &line)
{
    if (line.trimmed().isEmpty())
        return {};
    const QStringList v = csvImportValues(line, 30, csvSessionDetailDelimiters());
    SessionModel &model = target.model;
    TSessionInfo &info = model.LiveSessionInfo;
    info.EventName = csvImportCapped(v[0]);
    model.TrackData.TrackName = info.EventName;
    info.Title2 = csvImportCapped(v[1]);
    info.RunName = csvImportCapped(v[2]);
    info.RunType = csvImportCapped(v[4]);
    info.SessionCode = info.RunType;
    const QString number = v[5];
    const int32_t index = csvImportCar(target, number);
    if (index < 0)
        return csvImportNumberError(number);
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.LastName = csvImportCapped(v[6]);
    car.FirstName = csvImportCapped(v[7]);
    car.Driver = (car.FirstName + u' ' + car.LastName).trimmed();
    car.TeamName = csvImportCapped(v[8]);
    car.Engine = csvImportCapped(csvImportEngine(v[9]));
    car.Rookie = v[10] == u"Rookie"_s;

    // The standing columns in their order: the first that cannot be read ends the line.
    CsvImportGuard guard;
    const auto integer = [&v](int i) { return csvImportInt(v[i]); };
    const auto laps = [&v](int i) { return csvImportLapValue(v[i]); };
    const auto time = [&v, &model](int i) { return csvImportTime(model, v[i]); };
    const auto text = [&v](int i) { return std::optional<QString>(csvImportCapped(v[i])); };
    guard.take(integer(11), car.StartPosition, v[11]);
    guard.take(integer(12), car.Rank, v[12]);
    guard.take(laps(13), car.Laps, v[13]);
    guard.take(time(15), car.FastTime, v[15]);
    guard.take(csvImportDecimal(v[16]), car.BestLapSpeed, v[16]);
    guard.take(laps(17), car.FastLap, v[17]);
    guard.take(time(18), car.PracticeTime, v[18]);
    guard.take(text(21), car.Diff, v[21]);
    guard.take(text(22), car.Gap, v[22]);
    guard.take(time(23), car.ElapsedTime, v[23]);
    guard.take(integer(24), car.PitStops, v[24]);
    guard.take(std::optional<QString>(csvImportStatus(v[25])), car.Status, v[25]);
    guard.take(integer(26), car.EntrantPoints, v[26]);
    guard.take(integer(27), car.DriverPoints, v[27]);
    guard.take(integer(28), car.ChassisPoints, v[28]);
    return guard.message();
}

QString ImportPassings(CsvImportTarget &target, const QString &line)
{
    if (line.trimmed().isEmpty())
        return {};
    const QStringList v = csvImportValues(line, 11);
    const QString number = csvImportCapped(v[0]);
    const QString flag = csvImportFlag(v[9]);
    SessionModel &model = target.model;
    const int32_t index = csvImportCar(target, number);
    if (index < 0)
        return csvImportNumberError(number);
    const std::optional<int32_t> reported = csvImportInt(v[7]);
    // A lap beyond the bound would size the lap list after one damaged line.
    if (!reported || *reported + int64_t(1) < 0 || *reported + int64_t(1) > MaxFeedLaps)
        return csvImportLapError(v[7]);
    const int32_t lap = *reported + 1;
    const QString lineName = csvImportCapped(v[3]);
    // The reports may come in any order: a timing line the track does not know yet joins it as
    // a section's line does, and the Sections report finds it there.
    csvImportSectionLine(model, lineName, -1);
    const int32_t lineIndex = FindOrAddTimeLine(model, lineName, false);
    if (lineIndex < 0)
        return u"Error processing TimelineName:<%1>"_s.arg(lineName);
    TCompetitorInfo &car = model.LiveCompetitors[index];
    if (const QString refused = csvImportLapReach(model, car.LapList, lap, v[7]);
        !refused.isEmpty())
        return refused;
    TLapTimes &record = FindOrAddLap(car.LapList, lap);
    if (record.Crossings.length() < int64_t(lineIndex) + 1)
        record.Crossings.setLength(int64_t(lineIndex) + 1);
    if (v[6] == u"True"_s) {
        if (car.LastPitLap < lap)
            car.LastPitLap = lap;
        if (record.LapStatus != u"P"_s)
            ++car.PitStops;
        record.LapStatus = u"P"_s;
    }
    // The control line makes the lap a track lap, unless the Sections report found the car in
    // the pit lane on it: a pit lap stays one whichever report came first.
    if (lineName == model.TrackData.ControlLine)
        record.LapStatus = csvImportSectionsPitLap(car, lap) ? u"P"_s : u"T"_s;
    TCrossingInfo &crossing = record.Crossings[lineIndex];
    if (const auto elapsed = csvImportTime(model, v[5]); elapsed) {
        crossing.ElapsedTime = *elapsed;
        if (const auto tod = csvImportTime(model, v[4]); tod) {
            crossing.TOD = *tod;
            crossing.Lap = lap;
            crossing.TrackStatus = flag;
            crossing.Number = number;
            // A passing's time of day less its time since the start is the session's start,
            // which times the laps and passages of the other reports as this one times its own.
            if (model.LiveSessionInfo.StartTime <= 0 && *tod > *elapsed)
                model.LiveSessionInfo.StartTime = *tod - *elapsed;
        }
    }
    if (!csvImportWrites(target))
        return {};
    LineCrossingLogRow row;
    row.SessionCode = model.LiveSessionInfo.SessionCode;
    row.Number = number;
    row.Driver = csvImportCapped(v[1]) + u' ' + csvImportCapped(v[2]);
    row.TimeLine = lineName;
    row.Source = u"A"_s;
    row.ElapsedTime = csvImportNarrow(crossing.ElapsedTime);
    row.TOD = crossing.TOD;
    row.TrackStatus = flag;
    const bool pit = lineName == model.PitInLine || lineName == model.PitOutLine
        || (!model.TrackData.PitControlLine.isEmpty()
            && lineName == model.TrackData.PitControlLine);
    row.CrossingStatus = pit ? u"P"_s : u"T"_s;
    row.Lap = lap;
    row.TimeStamp = csvImportNow(target);
    try {
        AppendLineCrossingRow(target.db, row);
    } catch (const std::exception &) {
        // The crossing is in the model; the row is a copy the line chart can do without.
    }
    return {};
}

QString ImportResults(CsvImportTarget &target, const QString &line)
{
    if (line.trimmed().isEmpty())
        return {};
    const QStringList v = csvImportValues(line, 17);
    SessionModel &model = target.model;
    const QString number = csvImportCapped(v[1]);
    const int32_t index = csvImportCar(target, number);
    if (index < 0)
        return csvImportNumberError(number);
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.FirstName = csvImportCapped(v[3]);
    car.LastName = csvImportCapped(v[2]);
    car.Make = csvImportCapped(v[4]);
    CsvImportGuard guard;
    guard.take(csvImportInt(v[5]), car.StartPosition, v[5]);
    guard.take(csvImportInt(v[0]), car.Rank, v[0]);
    guard.take(csvImportLapValue(v[6]), car.Laps, v[6]);
    guard.take(csvImportLapValue(v[9]), car.FastLap, v[9]);
    const std::optional<int32_t> best = csvImportTime(model, v[10]);
    guard.take(best, car.FastTime, v[10]);
    guard.take(best, car.PracticeTime, v[10]);
    guard.take(csvImportInt(v[13]), car.PitStops, v[13]);
    guard.take(csvImportLapValue(v[14]), car.LastPitLap, v[14]);
    car.Diff = csvImportCapped(v[7]);
    car.Gap = csvImportCapped(v[8]);
    car.Status = csvImportStatus(v[16]);
    csvImportResultsLaps(car, car.Laps, car.FastLap);
    const QString cut = guard.message();
    if (!csvImportWrites(target))
        return cut;
    const QString &code = model.LiveSessionInfo.SessionCode;
    const ColumnValues columns {{u"SessionCode"_s, code}, {u"Number"_s, number},
        {u"Rank"_s, car.Rank}, {u"Class"_s, car.ClassName}, {u"Laps"_s, car.Laps},
        {u"ElapsedTime"_s, qint64(car.ElapsedTime)},
        {u"TOD"_s, qint64(car.ElapsedTime + std::max(model.LiveSessionInfo.StartTime, 0))},
        {u"LapTime"_s, qint64(car.LapTime)}, {u"LapStatus"_s, car.LapStatus},
        {u"FastTime"_s, qint64(car.FastTime)}, {u"FastLap"_s, car.FastLap},
        {u"OverallRank"_s, car.OverallRank}, {u"OverallBestTime"_s, qint64(car.OverallBestTime)},
        {u"Status"_s, car.Status}, {u"PitStops"_s, qint64(car.PitStops)},
        {u"LastPitLap"_s, qint64(car.LastPitLap)}, {u"StartPosition"_s, qint64(car.StartPosition)},
        {u"LapsLed"_s, qint64(car.LapsLed)}, {u"GreenFlagStops"_s, car.GreenFlagStops},
        {u"PushToPass"_s, car.PushToPassRemaining}, {u"TimeStamp"_s, csvImportNow(target)}};
    WriteTableRow(
        target.db, u"Session"_s, {u"SessionCode"_s, u"Number"_s}, {code, number}, columns);
    return cut;
}

QString ImportSections(CsvImportTarget &target, const QString &line)
{
    if (line.trimmed().isEmpty())
        return {};
    SessionModel &model = target.model;
    const CsvImportSectionLine s = csvImportSectionValues(line);
    if (s.wide) {
        TSessionInfo &info = model.LiveSessionInfo;
        info.EventName = csvImportCapped(s.values[0]);
        model.TrackData.TrackName = info.EventName;
        info.Title2 = csvImportCapped(s.values[1]);
        model.TrackData.Venue = info.Title2;
        info.RunName = csvImportCapped(s.values[2]);
        info.RunType = csvImportCapped(s.values[4]);
        info.SessionCode = info.RunType;
        if (info.RunType.isEmpty())
            return {};
    }
    const int32_t carIndex = csvImportCar(target, s.number);
    if (carIndex < 0)
        return s.number.isEmpty() ? u"Error processing line"_s : csvImportNumberError(s.number);
    if (s.wide) {
        TCompetitorInfo &car = model.LiveCompetitors[carIndex];
        car.TeamName = csvImportCapped(s.values[7]);
        car.Make = csvImportCapped(s.values[8]);
    }
    const std::optional<int32_t> reported = csvImportInt(s.lap);
    if (!reported)
        return csvImportLapError(s.lap);
    const int64_t lapValue = *reported + (s.flag == u"U"_s ? 0 : 1);
    if (lapValue < 0 || lapValue > MaxFeedLaps)
        return csvImportLapError(s.lap);
    CsvImportSectionTimes t;
    t.lap = int32_t(lapValue);
    const std::optional<int32_t> section = csvImportTime(model, s.time);
    if (!section)
        return u"Error processing Section Time:<%1>"_s.arg(s.time);
    const std::optional<int32_t> entry = csvImportTime(model, s.entry);
    if (!entry)
        return u"Error processing Entry Time:<%1>"_s.arg(s.entry);
    const std::optional<int32_t> exit = csvImportTime(model, s.exit);
    if (!exit)
        return u"Error processing Exit Time:<%1>"_s.arg(s.exit);
    t.section = *section;
    t.entry = *entry;
    t.exit = *exit;
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    if (car.LapList.length() < lapValue + 1) {
        // A report lists its laps in order: a lap far past the session's would size every
        // list it names after one damaged line.
        if (const QString refused = csvImportLapReach(model, car.LapList, lapValue, s.lap);
            !refused.isEmpty())
            return refused;
        car.LapList.setLength(lapValue + 1);
        car.Laps = t.lap;
    }
    if (s.shortName == u"L1"_s) {
        csvImportLapLine(target, s, carIndex, t);
        return {};
    }
    const int32_t index = FindSectionIndex(model, s.shortName);
    if (index < 0)
        return csvImportNewSection(model, s); // a line that introduces a section records no time
    csvImportSectionPassage(target, s, carIndex, index, t);
    return {};
}

void PrepareCsvImport(CsvReportKind kind, CsvImportTarget &target)
{
    const bool writes = csvImportWrites(target);
    switch (kind) {
    case CsvReportKind::Sections:
        if (writes) {
            for (const QString &table : {u"SessionLog"_s, u"SectionLog"_s}) {
                if (tableExists(target.db, table))
                    emptyTable(target.db, table);
            }
        }
        break;
    case CsvReportKind::Passings:
        if (writes && tableExists(target.db, u"LineCrossingLog"_s))
            emptyTable(target.db, u"LineCrossingLog"_s);
        target.model.LiveSessionInfo.StartTime = -1;
        break;
    case CsvReportKind::SessionDetail:
    case CsvReportKind::ResultsDetail:
    case CsvReportKind::Unknown:
        break;
    }
}

} // namespace vantrel
