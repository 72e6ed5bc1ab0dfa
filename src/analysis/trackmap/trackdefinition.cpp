#include "analysis/trackmap/trackdefinition.h"

#include "model/customsections.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TrackSection = u"Track"_s;
const QString SectionsSection = u"Sections"_s;
const QString AliasSection = u"Alias"_s;
const QString CustomSectionsSection = u"CustomSections"_s;
const QString TimelinesSection = u"Timelines"_s;
const QString CustomLabelsSection = u"CustomLabels"_s;
constexpr double MetresPerMile = 1609.344;

// Written with "." always; read with "." or "," so that files written where
// the decimal separator was a comma still load.
double readNumber(const IniFile &ini, const QString &section, const QString &key, double fallback)
{
    QString text = ini.readString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return fallback;
    text.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QString labelSection(int32_t index)
{
    return u"CustomLabel_"_s + QString::number(index);
}

// A list count from the file: a negative count is an empty list, one over the
// limit refuses the list.
int32_t boundedCount(int32_t count, const QString &what, TrackDefinitionLoad &result)
{
    if (count > MaxDefinitionListLength) {
        result.skipped.append(
            u"%1 %2 is over %3; list skipped"_s.arg(what).arg(count).arg(MaxDefinitionListLength));
        return 0;
    }
    return count < 0 ? 0 : count;
}

void readCustomLabels(const IniFile &ini, MapWindowDefinition &window,
    const LabelFontDefaults &font, TrackDefinitionLoad &result)
{
    window.CustomLabelList.clear();
    const int32_t count = boundedCount(
        ini.readInteger(CustomLabelsSection, u"Count"_s, -1), u"CustomLabels Count"_s, result);
    for (int32_t i = 0; i < count; ++i) {
        const QString section = labelSection(i);
        TLabelLocations label;
        label.X = ini.readInteger(section, u"X"_s, 0);
        label.Y = ini.readInteger(section, u"Y"_s, 0);
        label.Caption = ini.readString(section, u"Caption"_s, QString::number(i));
        label.HasFont = true;
        label.FontName = ini.readString(section, u"FontName"_s, font.name);
        label.FontSize = ini.readInteger(section, u"FontSize"_s, font.size);
        label.FontColor = ini.readInteger(section, u"FontColor"_s, font.color);
        label.FontStyle = ini.readInteger(section, u"FontStyle"_s, font.style) & 0xF;
        window.CustomLabelList.push_back(label);
    }
}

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
    const double time = std::nearbyint(lengthMiles / (250.0 / 3600.0) * 1000.0 * timeUnit);
    if (!std::isfinite(time) || time < 0 || time > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(time);
}

void readSections(const IniFile &ini, SessionModel &model, TrackDefinitionLoad &result)
{
    TTrackData &track = model.TrackData;
    const int32_t count = boundedCount(track.Sections, u"Sections"_s, result);
    track.SectionList.setLength(count);
    int32_t j = 0;
    for (int32_t i = 0; i < count; ++i) {
        TSectionData &entry = track.SectionList[j];
        entry.Name = ini.readString(SectionsSection, u"Section_"_s + QString::number(i), QString());
        if (entry.Name.isEmpty() || !ini.sectionExists(entry.Name))
            continue;
        const QString &name = entry.Name;
        entry.MapX = ini.readInteger(name, u"X"_s, 0);
        entry.MapY = ini.readInteger(name, u"Y"_s, 0);
        if (ini.valueExists(name, u"Start"_s))
            entry.StartLine = ini.readString(name, u"Start"_s, QString());
        if (ini.valueExists(name, u"End"_s))
            entry.EndLine = ini.readString(name, u"End"_s, QString());
        if (ini.valueExists(name, u"LapDistance"_s))
            entry.EndDistance = readNumber(ini, name, u"LapDistance"_s, -1.0);
        if (ini.valueExists(name, u"Length"_s))
            entry.Length = readNumber(ini, name, u"Length"_s, 0.0);
        entry.SectionType = ini.readString(name, u"Type"_s, entry.SectionType);
        if (entry.Length == 0) {
            // A section without a length runs from the one filled before it, or
            // from the start/finish line when it is the first.
            entry.Length = j > 0
                ? (entry.EndDistance - track.SectionList[j - 1].EndDistance) / MetresPerMile
                : entry.EndDistance / MetresPerMile;
            if (entry.Length < 0 || !std::isfinite(entry.Length))
                entry.Length = 0;
        }
        entry.StartDistance = entry.EndDistance - entry.Length * MetresPerMile;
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

// False when the file names a line outside the list: the load stops there.
bool readTimeLines(const IniFile &ini, SessionModel &model, TrackDefinitionLoad &result)
{
    TTrackData &track = model.TrackData;
    const int32_t count = boundedCount(
        ini.readInteger(TimelinesSection, u"number"_s, 0), u"Timelines number"_s, result);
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
        line.TrackLine = ini.readString(name, u"TrackLine"_s, line.TrackLine);
        line.LapDistance = readNumber(ini, name, u"LapDistance"_s, line.LapDistance);
        line.Pit = ini.readBool(name, u"Pit"_s, line.Pit);
        line.BraskLoopIndex = ini.readInteger(name, u"BraskLoopIndex"_s, line.BraskLoopIndex);
        line.BraskLoopName = ini.readString(name, u"BraskLoopName"_s, line.BraskLoopName);
    }
    return true;
}

void offerSuppliedDefinition(const IniFile &ini, SessionModel &model,
    const TrackDefinitionPrompts &hooks, TrackDefinitionLoad &result)
{
    const QString record = ini.readString(TrackSection, u"TrackDefinition"_s, QString());
    if (record.isEmpty() || record == model.SuppliedTrackDefinition)
        return;
    if (record.contains(u'\r') || record.contains(u'\n')) {
        result.skipped.append(u"TrackDefinition holds more than one record; not offered"_s);
        return;
    }
    result.suppliedOffered = true;
    const bool accepted = hooks.confirmSuppliedDefinition
        && hooks.confirmSuppliedDefinition(
            u"Track Definition found. Use supplied track definition?"_s);
    if (!accepted) {
        // Later track records of the feed apply unchanged.
        model.SuppliedTrackDefinition.clear();
        return;
    }
    model.SuppliedTrackDefinition = record;
    model.TrackData.SectionList.setLength(0);
    if (hooks.processTrackRecord)
        hooks.processTrackRecord(record);
    result.suppliedApplied = true;
}

} // namespace

QString trackDefinitionReadFile(const QString &trackMapFile)
{
    QString name = trackMapFile;
    const qsizetype pit = name.indexOf(u"_Pit"_s);
    if (pit >= 0)
        name.remove(pit, 4);
    return trackIniFileName(name);
}

TrackDefinitionSave SaveTrackDefinition(SessionModel &model, const MapWindowDefinition &window)
{
    TrackDefinitionSave result;
    if (model.TrackMapFile.isEmpty() || !QFileInfo::exists(model.TrackMapFile))
        return result;
    IniFile ini(trackIniFileName(model.TrackMapFile));
    TTrackData &track = model.TrackData;

    ini.writeString(TrackSection, u"Venue"_s, track.Venue);
    ini.writeString(TrackSection, u"Name"_s, track.TrackName);
    ini.writeString(TrackSection, u"BlendLine"_s, model.BlendLine);
    ini.writeString(TrackSection, u"BlendTrack"_s, model.BlendTrack);
    ini.writeString(TrackSection, u"StintStart"_s, model.StintStartLine);
    ini.writeString(TrackSection, u"StintEnd"_s, model.StintEndLine);
    ini.writeString(TrackSection, u"PitInCommit"_s, model.PitInCommitLine);
    ini.writeString(TrackSection, u"PitLane"_s, model.PitLaneSection);
    ini.writeString(TrackSection, u"InLap"_s, track.InLap);
    ini.writeString(TrackSection, u"OutLap"_s, track.OutLap);
    ini.writeInteger(TrackSection, u"Sections"_s, track.Sections);
    ini.writeInteger(TrackSection, u"LSections"_s, track.LSections);
    ini.writeInteger(TrackSection, u"SSections"_s, track.SSections);
    ini.writeInteger(TrackSection, u"SPSections"_s, track.SPSections);
    ini.writeFloat(TrackSection, u"Length"_s, track.TrackLength);
    ini.writeFloat(TrackSection, u"Scale"_s, window.MapScale);
    ini.writeInteger(TrackSection, u"X"_s, window.MapOffsetX);
    ini.writeInteger(TrackSection, u"Y"_s, window.MapOffsetY);
    // The control lines are kept too, so that a moved start/finish line
    // survives the next load of the map.
    ini.writeString(TrackSection, u"ControlLine"_s, track.ControlLine);
    ini.writeString(TrackSection, u"PitControlLine"_s, track.PitControlLine);
    ini.writeString(TrackSection, u"StartLine"_s, track.StartLine);

    track.CustomCount = 0;
    ini.eraseSection(CustomSectionsSection);
    ini.writeInteger(CustomSectionsSection, u"Count"_s, 0);

    for (int64_t i = 0; i < track.SectionList.length(); ++i) {
        const TSectionData &section = track.SectionList[i];
        const QString &name = section.Name;
        if (!IniFile::isValidSectionName(name) || !IniFile::isValidKeyName(name)) {
            result.skipped.append(u"section \"%1\""_s.arg(name));
            continue;
        }
        ini.writeString(SectionsSection, u"Section_"_s + QString::number(i), name);
        if (section.MapX != 0 && section.MapY != 0) {
            ini.writeInteger(name, u"X"_s, section.MapX);
            ini.writeInteger(name, u"Y"_s, section.MapY);
        }
        if (section.EndDistance > 0)
            ini.writeFloat(name, u"LapDistance"_s, section.EndDistance);
        if (section.Length > 0)
            ini.writeFloat(name, u"Length"_s, section.Length);
        if (!section.StartLine.isEmpty())
            ini.writeString(name, u"Start"_s, section.StartLine);
        if (!section.EndLine.isEmpty())
            ini.writeString(name, u"End"_s, section.EndLine);
        ini.writeString(name, u"Type"_s, section.SectionType);
        ini.writeString(AliasSection, name, section.Alias);
        if (section.SectionType.contains(u'C')) {
            ++track.CustomCount;
            ini.writeString(CustomSectionsSection, name, section.Alias);
        }
    }
    for (int64_t i = 0; i < track.TimeLines.length(); ++i) {
        const TTimeLine &line = track.TimeLines[i];
        if (!IniFile::isValidSectionName(line.Name)) {
            result.skipped.append(u"timing line \"%1\""_s.arg(line.Name));
            continue;
        }
        ini.writeInteger(line.Name, u"TempLocation_X"_s, line.TempLocation_X);
        ini.writeInteger(line.Name, u"TempLocation_Y"_s, line.TempLocation_Y);
    }
    ini.writeInteger(CustomSectionsSection, u"Count"_s, track.CustomCount);
    ini.writeInteger(CustomLabelsSection, u"Count"_s, int32_t(window.CustomLabelList.size()));
    for (size_t i = 0; i < window.CustomLabelList.size(); ++i) {
        const TLabelLocations &label = window.CustomLabelList[i];
        const QString section = labelSection(int32_t(i));
        // A label written before must not come back with its old caption and place.
        ini.eraseSection(section);
        if (label.Caption.isEmpty())
            continue; // counted, not written: it reloads with its number as caption
        ini.writeInteger(section, u"X"_s, label.X);
        ini.writeInteger(section, u"Y"_s, label.Y);
        ini.writeString(section, u"Caption"_s, label.Caption);
        if (label.HasFont) {
            ini.writeString(section, u"FontName"_s, label.FontName);
            ini.writeInteger(section, u"FontSize"_s, label.FontSize);
            ini.writeInteger(section, u"FontColor"_s, label.FontColor);
            ini.writeInteger(section, u"FontStyle"_s, label.FontStyle);
        }
    }
    result.written = ini.updateFile();
    if (!result.written)
        result.error = ini.errorString();
    return result;
}

TrackDefinitionLoad LoadTrackDefinition(SessionModel &model, MapWindowDefinition &window,
    const TrackDefinitionLoadOptions &options, const TrackDefinitionPrompts &hooks,
    const TrackModelContext &context)
{
    TrackDefinitionLoad result;
    const IniFile ini(trackDefinitionReadFile(model.TrackMapFile));
    TTrackData &track = model.TrackData;

    const QString venue = ini.readString(TrackSection, u"Venue"_s, QString());
    const QString name = ini.readString(TrackSection, u"Name"_s, QString());
    track.CustomDefined = ini.readBool(TrackSection, u"CustomDefined"_s, false);
    if (venue == track.Venue && name == track.TrackName) {
        for (TSectionData &section : track.SectionList) {
            if (section.Name.isEmpty())
                continue;
            section.MapX = ini.readInteger(section.Name, u"X"_s, 0);
            section.MapY = ini.readInteger(section.Name, u"Y"_s, 0);
        }
    }

    readCustomLabels(ini, window, options.newFont, result);

    if (options.primaryMap) {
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
        track.TrackLength = readNumber(ini, TrackSection, u"Length"_s, 0.0);
        model.ViewSessionInfo.TrackLength = track.TrackLength;
        readSections(ini, model, result);
        if (!readTimeLines(ini, model, result))
            return result;
        model.PitLaneSectionIndex = FindSectionIndex(model, model.PitLaneSection);
        if (!(track.TimeLines.length() > 0 && track.CustomDefined)) {
            try {
                BuildTrackModel(model, true, context);
            } catch (const std::exception &) {
                // The next track record rebuilds the model.
            }
        }
    } else {
        offerSuppliedDefinition(ini, model, hooks, result);
        LoadCustomSections(model, context);
    }

    if (window.MapScale <= 0 || options.autoResize)
        window.MapScale = readNumber(ini, TrackSection, u"Scale"_s, window.MapScale);
    window.MapOffsetX = ini.readInteger(TrackSection, u"X"_s, window.MapOffsetX);
    window.MapOffsetY = ini.readInteger(TrackSection, u"Y"_s, window.MapOffsetY);
    track.LastTrackRecord.clear();
    track.LastTimelineRecord.clear();
    return result;
}

} // namespace vantrel
