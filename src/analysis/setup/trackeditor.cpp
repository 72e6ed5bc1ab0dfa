/*
 * Converts between the track editor's texts and the track data in SessionModel, and applies the
 * edits to its sections and timing lines. SaveTrackEditor checks all typed lengths first, then
 * writes rows and fields, and empties TimeLines when something the lines are placed from has
 * changed. ApplyTimelineToSections works the other way, building the physical sections from the
 * timing lines. A new section is prepared by TrackEditorNewSection and enters the model only
 * through StoreTrackEditorSection. Code here that changes the length of SectionList also sets
 * track.Sections to match.
 */
#include "analysis/setup/trackeditor.h"

#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/tracknames.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Reads a number in the default locale's format. Empty text, infinity and NaN give nullopt, so the
// callers need no finite check of their own.
std::optional<double> trackEditorNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// What the timing lines are placed from: the lap length and each section's length to the inch
// (the unit the feed rounds them to), the lines the sections run between, and the lines the
// special names give. Two equal lists place every line alike.
QStringList linePlacing(const SessionModel &model)
{
    const TTrackData &track = model.TrackData;
    // Rounding to a whole inch hides the small error of a length that went through text: the last
    // of six decimals of a mile is about 0.06 inch.
    const auto inches = [](double miles) { return QString::number(miles * InchesPerMile, 'f', 0); };
    QStringList placing {inches(track.TrackLength), track.ControlLine, track.PitControlLine,
        model.BlendLine, model.BlendTrack, model.StintStartLine, model.StintEndLine,
        model.PitLaneSection};
    for (const TSectionData &section : track.SectionList) {
        if (isValidTrackSection(section)) {
            // The separators keep neighbouring names apart, so moving a letter from one name to
            // the next still changes the entry. Entries follow the list order, so reordered
            // sections compare as different too.
            placing << section.Name + u'|' + section.StartLine + u'|' + section.EndLine + u'|'
                    + inches(section.Length);
        }
    }
    return placing;
}

} // namespace

QString TrackEditorLengthRangeText(const QString &typed, bool metric)
{
    const QString most = metric
        ? QString::number(TrackEditorMaxTrackMiles * MetresPerMile / 1000) + u" km"_s
        : QString::number(TrackEditorMaxTrackMiles) + u" miles"_s;
    return u"'"_s + typed + u"' is not a track length: a lap is more than 0 and at most "_s + most
        + u'.';
}

QString TrackEditorLengthText(double miles, TrackEditorUnit unit)
{
    switch (unit) {
    case TrackEditorUnit::Metres:
        return QLocale().toString(miles * MetresPerMile, 'f', 4);
    case TrackEditorUnit::Inches:
        return QLocale().toString(miles * InchesPerMile, 'f', 0);
    case TrackEditorUnit::Miles:
        break;
    }
    return QLocale().toString(miles, 'f', 6);
}

QString TrackEditorDistanceText(double metres, TrackEditorUnit unit)
{
    // Goes through miles so that all units are formatted in one place.
    return TrackEditorLengthText(metres / MetresPerMile, unit);
}

std::optional<double> TrackEditorLengthMiles(const QString &text, TrackEditorUnit unit)
{
    const std::optional<double> value = trackEditorNumber(text);
    if (!value)
        return std::nullopt;
    switch (unit) {
    case TrackEditorUnit::Metres:
        return *value / MetresPerMile;
    case TrackEditorUnit::Inches:
        return *value / InchesPerMile;
    case TrackEditorUnit::Miles:
        break;
    }
    return value;
}

std::optional<double> TrackEditorDistanceMetres(const QString &text, TrackEditorUnit unit)
{
    const std::optional<double> miles = TrackEditorLengthMiles(text, unit);
    if (!miles)
        return std::nullopt;
    // The text was already checked through miles. In metres the typed number is read again and
    // returned directly, because dividing and multiplying by MetresPerMile could change its last
    // digits.
    return unit == TrackEditorUnit::Metres ? trackEditorNumber(text)
                                           : std::optional<double>(*miles * MetresPerMile);
}

QString TrackEditorSectionType(
    bool phy, bool log, bool spd, bool pit, bool intermediate, bool custom)
{
    // The physical kind wins over the logical one, and the other letters follow in a fixed order:
    // phy with spd gives "ST", log with pit gives "LP", and phy with log gives just "S".
    QString type = phy ? u"S"_s : log ? u"L"_s : QString();
    if (spd)
        type += u'T';
    if (pit)
        type += u'P';
    if (intermediate)
        type += u'I';
    if (custom)
        type += u'C';
    return type;
}

// Puts a comma at both ends where one is missing, so each name in the list stands between two
// commas: "SF,T1" becomes ",SF,T1,". Empty text stays empty, and spaces are left as typed.
QString TowTimeLinesFromText(const QString &text)
{
    QString list = text;
    if (list.isEmpty())
        return list;
    if (!list.startsWith(u','))
        list.prepend(u',');
    if (!list.endsWith(u','))
        list.append(u',');
    return list;
}

// Pads the number to two digits: 7 gives S07 and 100 gives S100.
QString GeneratedSectionName(int n)
{
    // Never cut: a hundredth section must not take the name of the tenth.
    return u"S"_s + QString::number(n).rightJustified(2, u'0');
}

// Sorts the timing lines by lap distance, then replaces the plain physical sections with one
// section between each pair of neighbouring lines that are not pit lines, plus one that closes the
// lap. With SF at 0, T1 at 1000, T2 at 2500, a pit line at 3800 and a lap of 4000 metres, the
// result is S01 of 1000, S02 of 1500 and S03 from T2 to SF of 1500 metres.
bool ApplyTimelineToSections(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    // Without lines the model is left as it is. The steps below rely on this, since they use the
    // first line without a further test.
    if (track.TimeLines.length() == 0)
        return false;
    std::vector<TTimeLine> lines;
    for (int64_t n = 0; n < track.TimeLines.length(); ++n) {
        // A line moves in front only of the lines strictly further round.
        const TTimeLine &line = track.TimeLines[n];
        // The search runs from the back and stops at an equal distance, so lines at the same place
        // keep their order: 0, 500, 300 becomes 0, 300, 500.
        auto at = lines.end();
        while (at != lines.begin() && (at - 1)->LapDistance > line.LapDistance)
            --at;
        lines.insert(at, line);
    }
    track.TimeLines.setLength(0);
    for (const TTimeLine &line : lines) {
        const int64_t n = track.TimeLines.length();
        track.TimeLines.setLength(n + 1);
        track.TimeLines[n] = line;
    }

    std::vector<TSectionData> sections;
    for (int64_t n = 0; n < track.SectionList.length(); ++n) {
        // Only sections typed exactly "S" are dropped, so a second run replaces the generated ones
        // instead of adding to them. Types with more letters, such as "ST", are kept and come
        // before the new sections.
        if (track.SectionList[n].SectionType != u"S"_s)
            sections.push_back(track.SectionList[n]);
    }
    const auto physical = [](const TTimeLine &from, const TTimeLine &to, int number) {
        TSectionData section;
        section.Name = GeneratedSectionName(number);
        section.StartLine = from.Name;
        section.EndLine = to.Name;
        section.StartDistance = from.LapDistance;
        section.EndDistance = to.LapDistance;
        // Distances are in metres, but a section's Length is in miles.
        section.Length = (to.LapDistance - from.LapDistance) / MetresPerMile;
        section.SectionType = u"S"_s;
        return section;
    };
    int number = 0;
    // Index of the line where the next section starts. A skipped pit line does not move it, so the
    // section runs on to the next line that is not a pit line. The first line opens a section
    // whatever its Pit flag says.
    size_t open = 0;
    for (size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].Pit)
            continue;
        sections.push_back(physical(lines[open], lines[n], ++number));
        open = n;
    }
    // A lap length already known in metres is kept; only an unset one is derived from the length
    // in miles.
    if (track.LapLengthMetres <= 0)
        track.LapLengthMetres = track.TrackLength * MetresPerMile;
    // The closing section ends at the first line, whose own distance lies at the start of the lap.
    // Its end is therefore replaced by the lap length, without which the section's length would
    // come out zero or negative. With a single line this is the only section generated.
    TSectionData closing = physical(lines[open], lines.front(), ++number);
    closing.EndDistance = track.LapLengthMetres;
    closing.Length = (closing.EndDistance - closing.StartDistance) / MetresPerMile;
    sections.push_back(closing);

    track.SectionList.setLength(0);
    track.SectionList.setLength(int64_t(sections.size()));
    for (size_t n = 0; n < sections.size(); ++n)
        track.SectionList[int64_t(n)] = sections[n];
    track.Sections = int32_t(sections.size());

    // The search needs the new SectionList already in the model. If the pit lane section is not
    // found, a default one is added from 100 metres before the end of the lap to 100 metres after
    // its start, so its StartDistance is normally the larger of the two.
    if (FindSectionIndex(model, model.PitLaneSection) < 0) {
        TSectionData pit;
        pit.Name = model.PitLaneSection;
        pit.Alias = model.PitLaneSection;
        pit.Length = 0.1242742384474668; // 200 metres
        pit.StartDistance = track.TrackLength * MetresPerMile - 100;
        pit.EndDistance = 100;
        pit.StartLine = u"PI"_s;
        pit.EndLine = u"PO"_s;
        pit.SectionType = u"P"_s;
        pit.Enabled = true;
        pit.Int93 = -1;
        const int64_t n = track.SectionList.length();
        track.SectionList.setLength(n + 1);
        track.SectionList[n] = pit;
        track.Sections = int32_t(n + 1);
    }
    return true;
}

// Gathers the edit texts from both the track and the model, since the special line names are
// divided between them. The length is shown in kilometres or miles with four decimals: 2.5 miles
// reads 4.0234 when metric.
TrackEditorFields TrackEditorFieldsOf(const SessionModel &model, bool metric)
{
    const TTrackData &track = model.TrackData;
    TrackEditorFields fields;
    fields.name = track.TrackName;
    fields.venue = track.Venue;
    fields.length = QLocale().toString(
        metric ? track.TrackLength * MetresPerMile / 1000 : track.TrackLength, 'f', 4);
    fields.startLine = track.StartLine;
    fields.controlLine = track.ControlLine;
    fields.pitControlLine = track.PitControlLine;
    fields.blendLine = model.BlendLine;
    fields.blendTrack = model.BlendTrack;
    fields.pitLane = model.PitLaneSection;
    fields.inLap = track.InLap;
    fields.outLap = track.OutLap;
    fields.stintStart = model.StintStartLine;
    fields.stintEnd = model.StintEndLine;
    fields.towTimeLines = model.TowTimeLines;
    fields.pitInCommit = model.PitInCommitLine;
    return fields;
}

namespace {

// Appends and returns the new section's index, setting the count in the same step so that callers
// need not.
int64_t trackEditorAppendSection(TTrackData &track, const TSectionData &section)
{
    const int64_t n = track.SectionList.append(section);
    track.Sections = int32_t(n + 1);
    return n;
}

} // namespace

// Applies the grid and the fields to the model. A refusal is reported through badRow or
// lengthOutOfRange before any change is made. The rows are passed by reference because an empty
// alias is filled in with the row's name.
TrackEditorSave SaveTrackEditor(SessionModel &model, std::vector<TrackEditorRow> &rows,
    const TrackEditorFields &fields, TrackEditorUnit unit, bool metric)
{
    TrackEditorSave result;
    // Every length is read before anything changes, so a typing slip leaves model and file as
    // they were.
    for (size_t r = 0; r < rows.size(); ++r) {
        const TrackEditorRow &row = rows[r];
        // A row without a name is skipped here as it is when writing, so a bad length in it does
        // not block the save. A blank length is accepted and means the stored one stays.
        if (!row.name.isEmpty() && !row.length.trimmed().isEmpty()
            && !TrackEditorLengthMiles(row.length, unit)) {
            result.badRow = int(r);
            return result;
        }
    }
    // A length no track has would rebuild the model into one that drops its timing lines; one
    // below 0 is no length at all. A 0 is what the box shows while the track has no length yet,
    // so it is refused only where it would replace a length.
    const std::optional<double> typedLength = trackEditorNumber(fields.length);
    if (!typedLength && !fields.length.trimmed().isEmpty()) {
        // Text that is no number is refused as a negative length is, before anything changes.
        result.lengthOutOfRange = true;
        return result;
    }
    if (const std::optional<double> length = typedLength) {
        // MetresPerMile / 1000 is the number of kilometres in a mile, so a metric 5 becomes about
        // 3.107 miles.
        const double miles = metric ? *length / (MetresPerMile / 1000) : *length;
        const bool cleared = miles == 0 && model.TrackData.TrackLength > 0;
        if (miles < 0 || cleared || miles > TrackEditorMaxTrackMiles) {
            result.lengthOutOfRange = true;
            return result;
        }
    }
    TTrackData &track = model.TrackData;
    // Must be taken before the first write below; compared at the end, it shows whether the lines
    // have to be placed again.
    const QStringList placedFrom = linePlacing(model);
    for (TrackEditorRow &row : rows) {
        if (row.name.isEmpty())
            continue;
        int64_t index = FindSectionIndex(model, row.name);
        if (index < 0)
            index = trackEditorAppendSection(track, TSectionData {});
        // The reference is taken after a possible append, so it cannot point into storage the list
        // had before it grew.
        TSectionData &section = track.SectionList[index];
        section.Name = row.name;
        // The default is written into the row, not just the section, because the later loop copies
        // the alias from the row again.
        if (row.alias.isEmpty())
            row.alias = row.name;
        section.Alias = row.alias;
        // An empty start or end line, like a blank length, keeps what the section already has.
        if (!row.startLine.isEmpty())
            section.StartLine = row.startLine;
        if (!row.endLine.isEmpty())
            section.EndLine = row.endLine;
        // Dereferencing relies on the first loop, which has already refused every named row whose
        // length does not read as a number.
        if (!row.length.trimmed().isEmpty())
            section.Length = *TrackEditorLengthMiles(row.length, unit);
    }

    track.InLap = fields.inLap;
    track.OutLap = fields.outLap;
    model.PitLaneSection = fields.pitLane;
    model.BlendLine = fields.blendLine;
    model.BlendTrack = fields.blendTrack;
    model.StintStartLine = fields.stintStart;
    model.StintEndLine = fields.stintEnd;
    model.PitInCommitLine = fields.pitInCommit;
    // Blank text or 0 leaves the stored length alone. The live session's copy is set together with
    // the track's, since TrackEditorNewSection uses that copy for sections that cross the start of
    // the lap.
    if (const std::optional<double> length = trackEditorNumber(fields.length);
        length && *length > 0) {
        track.TrackLength = metric ? *length / (MetresPerMile / 1000) : *length;
        model.LiveSessionInfo.TrackLength = track.TrackLength;
    }
    track.StartLine = fields.startLine;
    track.ControlLine = fields.controlLine;
    track.PitControlLine = fields.pitControlLine;
    track.ControlLineIndex = FindOrAddTimeLine(model, track.ControlLine, false);
    track.PitControlLineIndex = FindOrAddTimeLine(model, track.PitControlLine, false);

    for (int64_t n = 0; n < track.SectionList.length(); ++n) {
        TSectionData &section = track.SectionList[n];
        // Names match without regard to letter case, and the first matching row decides. Sections
        // appended above are found here as well, which is how they get their kinds.
        const auto row
            = std::find_if(rows.begin(), rows.end(), [&section](const TrackEditorRow &r) {
                  return r.name.compare(section.Name, Qt::CaseInsensitive) == 0;
              });
        // A section the grid does not show (STOPTIME, or one the feed added since the fill)
        // keeps its kind.
        if (row != rows.end()) {
            section.Alias = row->alias;
            result.aliases.emplace_back(section.Name, section.Alias);
            const std::array<bool, 6> &k = row->kinds;
            section.SectionType = TrackEditorSectionType(k[0], k[1], k[2], k[3], k[4], k[5]);
        }
        // Applies to every section, including those the grid does not show. -1 cannot be confused
        // with a place on the lap, where distances count from 0.
        section.StartDistance = -1;
        section.EndDistance = -1;
    }
    // Like InLap, OutLap and PitInCommitLine, this text is not part of linePlacing, so changing it
    // alone leaves the timing lines in place.
    model.TowTimeLines = TowTimeLinesFromText(fields.towTimeLines);
    // A save that changes nothing the lines are placed from keeps them where the feed or the
    // stored track put them; otherwise the rebuild places them all again.
    if (linePlacing(model) != placedFrom)
        track.TimeLines.setLength(0);
    return result;
}

// Maps grid rows to indexes in SectionList. For S01, STOPTIME, S02 it returns 0 and 2, so a row
// number must go through this list before it is used as a section index, and the list must be
// rebuilt after a section is added or removed.
std::vector<int64_t> TrackEditorRowSections(const SessionModel &model)
{
    std::vector<int64_t> rows;
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    for (int64_t n = 0; n < sections.length(); ++n) {
        if (sections[n].Name != u"STOPTIME"_s)
            rows.push_back(n);
    }
    return rows;
}

// Prepares a custom section without storing it, so the caller can show TrackEditorMissingLinesText
// and still drop it. Distances and length are filled in only when both lines are found.
TrackEditorSection TrackEditorNewSection(
    SessionModel &model, const QString &name, const QString &startLine, const QString &endLine)
{
    TrackEditorSection result;
    TSectionData &section = result.section;
    section.Name = name;
    section.Alias = name;
    section.StartLine = startLine;
    section.EndLine = endLine;
    section.SectionType = u"C"_s;
    const int32_t start = FindOrAddTimeLine(model, startLine, false);
    const int32_t end = FindOrAddTimeLine(model, endLine, false);
    result.startMissing = start < 0;
    result.endMissing = end < 0;
    if (start >= 0 && end >= 0) {
        section.StartDistance = model.TrackData.TimeLines[start].LapDistance;
        section.EndDistance = model.TrackData.TimeLines[end].LapDistance;
        section.Length = (section.EndDistance - section.StartDistance) / MetresPerMile;
        // A start at or past the end means the section crosses the start of the lap. On a 2.5 mile
        // lap, 3900 to 100 metres gives about -2.361 miles, and adding the lap makes 0.139. Equal
        // distances give a full lap.
        if (section.StartDistance >= section.EndDistance)
            section.Length += model.LiveSessionInfo.TrackLength; // runs over S/F
    }
    return result;
}

QString TrackEditorMissingLinesText(const TrackEditorSection &section)
{
    const TSectionData &s = section.section;
    // Both missing is tested first, since either single test would also be true then and name only
    // one line.
    if (section.startMissing && section.endMissing)
        return u"Section Timelines ("_s + s.StartLine + u", "_s + s.EndLine
            + u") not found. Please use valid timelines for the start and end of the section. "
              u"Cancel to Abort, Ignore to Add anyways."_s;
    if (section.endMissing)
        return u"Section End Timeline ("_s + s.EndLine
            + u") not found. Please use a valid timeline for the end of the section. Cancel to "
              u"Abort, Ignore to Add anyways."_s;
    if (section.startMissing)
        return u"Section Start Timeline ("_s + s.StartLine
            + u") not found. Please use a valid timeline for the start of the section. Cancel "
              u"to Abort, Ignore to Add anyways."_s;
    return {};
}

// A section of the same name is overwritten whole at its old index, so the count changes only when
// one is appended.
void StoreTrackEditorSection(SessionModel &model, const TSectionData &section)
{
    const int32_t index = FindSectionIndex(model, section.Name);
    if (index >= 0)
        model.TrackData.SectionList[index] = section;
    else
        trackEditorAppendSection(model.TrackData, section);
}

// Takes an index in SectionList, not a grid row. Sections behind the removed one move down by one,
// so indexes taken earlier no longer fit.
bool DeleteTrackEditorSection(SessionModel &model, int64_t index)
{
    TTrackData &track = model.TrackData;
    if (index < 0 || index >= track.SectionList.length())
        return false;
    track.SectionList.remove(index);
    track.Sections = int32_t(track.SectionList.length());
    return true;
}

bool StoreTrackEditorLine(
    SessionModel &model, const QString &label, double metres, const QString &trackLine)
{
    // Written as a negation so that NaN is refused along with negative distances.
    if (!(metres >= 0) || label.isEmpty())
        return false;
    const int32_t index = FindOrAddTimeLine(model, label, true);
    model.DeletedTimeLines.removeAll(label); // added again: shown again
    TTimeLine &line = model.TrackData.TimeLines[index];
    line.Name = label;
    line.TrackLine = trackLine;
    line.LapDistance = metres;
    // A label that differs from its track line makes a pit line, which ApplyTimelineToSections
    // does not use to end a section: label PI on track line T9 sets Pit, T9 on T9 clears it. The
    // comparison is case-sensitive.
    line.Pit = line.Name != line.TrackLine;
    return true;
}

bool SetTrackEditorLineDistance(SessionModel &model, const QString &label, double metres)
{
    const int32_t index = FindOrAddTimeLine(model, label, false);
    if (index < 0)
        return false;
    // The line keeps its position in the list even if it now lies beyond its neighbours;
    // ApplyTimelineToSections does the sorting.
    model.TrackData.TimeLines[index].LapDistance = metres;
    return true;
}

// Removes the line and records its label once in DeletedTimeLines, where it stays until
// StoreTrackEditorLine adds the label again or the track is reset.
bool DeleteTrackEditorLine(SessionModel &model, const QString &label)
{
    const int32_t index = FindOrAddTimeLine(model, label, false);
    if (index < 0)
        return false;
    model.TrackData.TimeLines.remove(index);
    if (!model.DeletedTimeLines.contains(label))
        model.DeletedTimeLines.append(label);
    return true;
}

// Empties the section and line lists and sets their counters to 0 with them. The track's name, its
// length and the chosen special lines stay.
void ResetTrackEditorTrack(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    track.SectionList.setLength(0);
    track.TrapSections.setLength(0);
    track.SpareSectionsA.setLength(0);
    track.SpareSectionsB.setLength(0);
    track.CustomSectionList.setLength(0);
    track.TimeLines.setLength(0);
    // Forgets earlier deletions too, so they do not carry over to the emptied track.
    model.DeletedTimeLines.clear();
    track.LastTrackRecord.clear();
    track.LastTimelineRecord.clear();
    track.Sections = 0;
    track.LSections = 0;
    track.SPSections = 0;
}

} // namespace vantrel
