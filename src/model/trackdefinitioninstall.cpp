/*
 * Installs a track definition from an INI file into the session model, in full or on top of a
 * track already there. InstallTrackDefinition runs the whole install inside
 * KeepingLineTablesByName, so crossings and section entries filed earlier follow their lines and
 * sections by name. A full read, done when the section list is empty or the file is
 * custom-defined, takes sections and then timing lines from the file. Otherwise the sections stay,
 * a track record held in the file may be offered through the prompts, and custom sections are
 * loaded. TrackDefinitionLoad reports back what was skipped, offered or failed.
 */
#include "model/trackdefinitioninstall.h"

#include "common/units.h"
#include "model/customsections.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"

#include <QLocale>

#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TrackSection = u"Track"_s;
const QString SectionsSection = u"Sections"_s;
const QString TimelinesSection = u"Timelines"_s;

// Keys missing from the file fall back in two ways: the control, stint and pit-in commit lines
// keep the model's value, while the others take a fixed default or become empty.
void readControlLines(const IniFile &ini, SessionModel &model)
{
    TTrackData &track = model.TrackData;
    track.ControlLine = ini.readString(TrackSection, u"ControlLine"_s, track.ControlLine);
    track.PitControlLine = ini.readString(TrackSection, u"PitControlLine"_s, track.PitControlLine);
    track.StartLine = ini.readString(TrackSection, u"StartLine"_s, QString());
    model.PitLaneSection = ini.readString(TrackSection, u"PitLane"_s, u"L2"_s);
    track.InLap = ini.readString(TrackSection, u"InLap"_s, u"L4"_s);
    track.OutLap = ini.readString(TrackSection, u"OutLap"_s, u"L3"_s);
    model.BlendLine = ini.readString(TrackSection, u"BlendLine"_s, u"PO"_s);
    model.BlendTrack = ini.readString(TrackSection, u"BlendTrack"_s, QString());
    model.StintStartLine = ini.readString(TrackSection, u"StintStart"_s, model.StintStartLine);
    model.StintEndLine = ini.readString(TrackSection, u"StintEnd"_s, model.StintEndLine);
    model.PitInCommitLine = ini.readString(TrackSection, u"PitInCommit"_s, model.PitInCommitLine);
    // The order matters: StartLine copies ControlLine, so ControlLine needs its own default first.
    // With neither name in the file or the model, both end up as SF.
    if (track.ControlLine.isEmpty())
        track.ControlLine = u"SF"_s;
    if (track.PitControlLine.isEmpty())
        track.PitControlLine = u"SFP"_s;
    if (track.StartLine.isEmpty())
        track.StartLine = track.ControlLine;
}

// The time to cover a section at 250 mph, in time units.
int32_t minimumSectionTime(double lengthMiles, int32_t timeUnit)
{
    // 250 / 3600 is miles per second, so 2.5 miles takes 36 s, or 36000 ms; a timeUnit of 10 makes
    // that 360000. A negative, non-finite or too large result becomes 0, because converting it to
    // int32_t would not give a usable number.
    const double time = std::nearbyint(lengthMiles / (250.0 / 3600.0) * 1000.0 * timeUnit);
    if (!std::isfinite(time) || time < 0 || time > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(time);
}

void readSections(const IniFile &ini, SessionModel &model, TrackDefinitionLoad &result)
{
    TTrackData &track = model.TrackData;
    const int32_t count = BoundedDefinitionCount(track.Sections, u"Sections"_s, result.skipped);
    track.SectionList.setLength(count);
    int32_t j = 0;
    for (int32_t i = 0; i < count; ++i) {
        // i counts the file's entries and j the filled slots. An entry with no name or no INI
        // section of its own leaves j alone, so the next one reuses the slot: if Section_1 of
        // three is missing, Section_2 lands in slot 1 and the list is cut to two at the end.
        TSectionData &entry = track.SectionList[j];
        entry.Name = ini.readString(SectionsSection, u"Section_"_s + QString::number(i), QString());
        if (entry.Name.isEmpty() || !ini.sectionExists(entry.Name))
            continue;
        const QString &name = entry.Name;
        entry.MapX = ini.readInteger(name, u"X"_s, 0);
        entry.MapY = ini.readInteger(name, u"Y"_s, 0);
        // A key that is absent leaves the slot's value alone, whereas a LapDistance that is
        // present but unreadable becomes -1.
        if (ini.valueExists(name, u"Start"_s))
            entry.StartLine = ini.readString(name, u"Start"_s, QString());
        if (ini.valueExists(name, u"End"_s))
            entry.EndLine = ini.readString(name, u"End"_s, QString());
        if (ini.valueExists(name, u"LapDistance"_s))
            entry.EndDistance = ReadDefinitionNumber(ini, name, u"LapDistance"_s, -1.0);
        if (ini.valueExists(name, u"Length"_s))
            entry.Length = ReadDefinitionNumber(ini, name, u"Length"_s, 0.0);
        entry.SectionType = ini.readString(name, u"Type"_s, entry.SectionType);
        // Relies on file order, as the gap is measured from the previous filled slot. Ends at 1000
        // m and 1800 m give a length of 800 m, stored in miles, and StartDistance below works out
        // at 1000 m again.
        if (entry.Length == 0) {
            // A section without a length runs from the one filled before it, or
            // from the start/finish line when it is the first.
            entry.Length = j > 0
                ? (entry.EndDistance - track.SectionList[j - 1].EndDistance) / MetresPerMile
                : entry.EndDistance / MetresPerMile;
            // An end that lies before the previous one would give a negative length; with 0 the
            // section starts where it ends. A first section at -1 also gets length 0 and keeps a
            // negative start, which means unknown.
            if (entry.Length < 0 || !std::isfinite(entry.Length))
                entry.Length = 0;
        }
        entry.StartDistance = entry.EndDistance - entry.Length * MetresPerMile;
        // MinSectionTimes runs parallel to SectionList by index. It only grows here, so entries
        // past the last section read stay as they were.
        if (model.MinSectionTimes.length() < j + 1)
            model.MinSectionTimes.setLength(j + 1);
        model.MinSectionTimes[j].Section = entry.Name;
        model.MinSectionTimes[j].SectionTime
            = minimumSectionTime(entry.Length, model.LiveSessionInfo.TimeUnit);
        ++j;
    }
    track.SectionList.setLength(j);
    track.Sections = j;
}

// False when the file names a line outside the list: the install stops there.
bool readTimeLines(const IniFile &ini, SessionModel &model, TrackDefinitionLoad &result)
{
    TTrackData &track = model.TrackData;
    const int32_t count = BoundedDefinitionCount(
        ini.readInteger(TimelinesSection, u"number"_s, 0), u"Timelines number"_s, result.skipped);
    // A custom-defined file dictates the line order: Line_i goes to index i, and an empty name
    // leaves its slot untouched. Otherwise lines are matched by name and added when new, so the
    // list may hold lines the file doesn't mention.
    if (track.CustomDefined)
        track.TimeLines.setLength(count);
    for (int32_t i = 0; i < count; ++i) {
        const QString name = ini.readString(TimelinesSection, u"Line_"_s + QString::number(i), {});
        if (name.isEmpty())
            continue;
        const int32_t index = track.CustomDefined ? i : FindOrAddTimeLine(model, name, true);
        if (index < 0 || index >= track.TimeLines.length()) {
            result.failed = true;
            result.message = u"It should never get here."_s;
            return false;
        }
        TTimeLine &line = track.TimeLines[index];
        line.Name = name;
        // The current values serve as fallbacks, so a line already in the list keeps whatever the
        // file leaves out.
        line.TrackLine = ini.readString(name, u"TrackLine"_s, line.TrackLine);
        line.LapDistance = ReadDefinitionNumber(ini, name, u"LapDistance"_s, line.LapDistance);
        line.Pit = ini.readBool(name, u"Pit"_s, line.Pit);
        line.BraskLoopIndex = ini.readInteger(name, u"BraskLoopIndex"_s, line.BraskLoopIndex);
        line.BraskLoopName = ini.readString(name, u"BraskLoopName"_s, line.BraskLoopName);
    }
    return true;
}

// Leaves early when there is no record, when it is the one already accepted, or when it is
// refused; the last two checks also note a reason in skipped. After that the outcome depends on
// which callbacks the caller supplied.
void offerSuppliedDefinition(const IniFile &ini, SessionModel &model,
    const TrackDefinitionPrompts &prompts, TrackDefinitionLoad &result)
{
    const QString record = ini.readString(TrackSection, u"TrackDefinition"_s, QString());
    if (record.isEmpty() || record == model.SuppliedTrackDefinition)
        return;
    if (record.contains(u'\r') || record.contains(u'\n')) {
        result.skipped.append(u"supplied track record holds more than one line; not used"_s);
        return;
    }
    if (prompts.refuseSuppliedRecord) {
        const QString refused = prompts.refuseSuppliedRecord(record);
        if (!refused.isEmpty()) {
            result.skipped.append(u"supplied track record not used: "_s + refused);
            return;
        }
    }
    result.suppliedOffered = true;
    // Without a confirm callback the record goes back in suppliedRecord, so the caller can put
    // SuppliedDefinitionQuestion to the user and then call AcceptSuppliedTrackDefinition. Clearing
    // also drops a record accepted earlier.
    if (!prompts.confirmSuppliedDefinition) {
        // Asked later by the caller; until a Yes the feed's track records apply unchanged.
        model.SuppliedTrackDefinition.clear();
        result.suppliedRecord = record;
        return;
    }
    if (!prompts.confirmSuppliedDefinition(SuppliedDefinitionQuestion())) {
        // Later track records of the feed apply unchanged.
        model.SuppliedTrackDefinition.clear();
        return;
    }
    // The record is stored before processTrackRecord runs, so the handler already finds it in the
    // model.
    AcceptSuppliedTrackDefinition(model, record);
    if (prompts.processTrackRecord)
        prompts.processTrackRecord(record);
    result.suppliedApplied = true;
}

} // namespace

QString SuppliedDefinitionQuestion()
{
    return u"Track Definition found. Use supplied track definition?"_s;
}

// Returns true only when the record becomes the accepted one; an empty or already accepted record
// changes nothing.
bool AcceptSuppliedTrackDefinition(SessionModel &model, const QString &record)
{
    if (record.isEmpty() || record == model.SuppliedTrackDefinition)
        return false;
    // The sections stay until the record's handler replaces them: emptied here, the crossings
    // that come before it runs (or all of them, when it cannot run) would find no section.
    model.SuppliedTrackDefinition = record;
    return true;
}

// A list over the limit is dropped whole rather than cut short, and the reason is added to
// skipped. A negative count silently becomes 0.
int32_t BoundedDefinitionCount(int32_t count, const QString &what, QStringList &skipped)
{
    if (count > MaxDefinitionListLength) {
        skipped.append(
            u"%1 %2 is over %3; list skipped"_s.arg(what).arg(count).arg(MaxDefinitionListLength));
        return 0;
    }
    return count < 0 ? 0 : count;
}

double ReadDefinitionNumber(
    const IniFile &ini, const QString &section, const QString &key, double fallback)
{
    QString text = ini.readString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return fallback;
    // Accepts a decimal comma whatever the system locale: "1,5" reads as 1.5. Digit grouping is
    // not supported, so "1.234,5" turns into "1.234.5", fails to parse and yields the fallback, as
    // do infinity and NaN.
    text.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) ? value : fallback;
}

namespace {

TrackDefinitionLoad installTrackDefinition(SessionModel &model, const IniFile &ini, bool primaryMap,
    const TrackDefinitionPrompts &prompts, const TrackModelContext &context)
{
    TrackDefinitionLoad result;
    TTrackData &track = model.TrackData;

    const QString venue = ini.readString(TrackSection, u"Venue"_s, QString());
    const QString name = ini.readString(TrackSection, u"Name"_s, QString());
    track.CustomDefined = ini.readBool(TrackSection, u"CustomDefined"_s, false);
    // Compared before a full read overwrites both names. For the same track the map positions are
    // refreshed even if the sections themselves are kept.
    if (venue == track.Venue && name == track.TrackName) {
        for (TSectionData &section : track.SectionList) {
            if (section.Name.isEmpty())
                continue;
            section.MapX = ini.readInteger(section.Name, u"X"_s, 0);
            section.MapY = ini.readInteger(section.Name, u"Y"_s, 0);
        }
    }

    // Must precede the full read, which looks up PitLaneSectionIndex by the PitLaneSection name
    // set here.
    if (primaryMap) {
        readControlLines(ini, model);
        result.setSFCaption = u"Set SF (%1/%2)"_s.arg(track.ControlLine, track.PitControlLine);
    }

    if (track.SectionList.length() == 0 || track.CustomDefined) {
        result.fullRead = true;
        track.TrackName = ini.readString(TrackSection, u"Name"_s, QString());
        track.Venue = ini.readString(TrackSection, u"Venue"_s, QString());
        track.Sections = ini.readInteger(TrackSection, u"Sections"_s, 0);
        track.LSections = ini.readInteger(TrackSection, u"LSections"_s, 0);
        track.SSections = ini.readInteger(TrackSection, u"SSections"_s, 0);
        track.SPSections = ini.readInteger(TrackSection, u"SPSections"_s, 0);
        track.TrackLength = ReadDefinitionNumber(ini, TrackSection, u"Length"_s, 0.0);
        model.ViewSessionInfo.TrackLength = track.TrackLength;
        readSections(ini, model, result);
        // On failure the names, counts and sections read so far stay in the model, and the last
        // track and timeline records are not cleared.
        if (!readTimeLines(ini, model, result))
            return result;
        model.PitLaneSectionIndex = FindSectionIndex(model, model.PitLaneSection);
        // Lines from a custom-defined file stand as read; the track model is built only when the
        // file is not custom-defined or gave no lines.
        if (!(track.TimeLines.length() > 0 && track.CustomDefined)) {
            try {
                BuildTrackModel(model, true, context);
            } catch (const std::exception &) {
                // The next track record rebuilds the model.
            }
        }
    } else {
        offerSuppliedDefinition(ini, model, prompts, result);
        LoadCustomSections(model, context);
    }

    track.LastTrackRecord.clear();
    track.LastTimelineRecord.clear();
    return result;
}

} // namespace

// The prompts' callbacks run inside the keeping step too, so a keeping step they start on the same
// model and thread leaves the move to this one. The tables are also moved when the install fails
// or throws.
TrackDefinitionLoad InstallTrackDefinition(SessionModel &model, const IniFile &ini, bool primaryMap,
    const TrackDefinitionPrompts &prompts, const TrackModelContext &context)
{
    // A definition read in full files the lines and sections anew, by the file's order; the
    // custom sections and control lines rebuild the track. The crossings and passages already
    // filed follow their lines and sections by name.
    return KeepingLineTablesByName(
        model, [&] { return installTrackDefinition(model, ini, primaryMap, prompts, context); });
}

} // namespace vantrel
