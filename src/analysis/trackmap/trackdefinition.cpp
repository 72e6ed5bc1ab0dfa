/*
 * Keeps a track's definition in an INI file beside its map and decides whether a definition
 * belongs to the track the session already holds. Saving copies track, sections, timing lines,
 * window scale and offsets, and custom labels from the model and window into the file, and
 * collects names it can't write. Loading reads the custom labels first, then has
 * InstallTrackDefinition rebuild the track unless the caller keeps it, and takes scale and offsets
 * last. The check on a supplied track record is hooked into loading by default; the check on a
 * definition file is a separate call that changes nothing.
 */
#include "analysis/trackmap/trackdefinition.h"

#include "feed/trackinforecord.h"
#include "model/sessionmodel.h"
#include "model/trackmapedits.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"
#include "platform/win1252.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TrackSection = u"Track"_s;
const QString SectionsSection = u"Sections"_s;
const QString AliasSection = u"Alias"_s;
const QString CustomSectionsSection = u"CustomSections"_s;
const QString CustomLabelsSection = u"CustomLabels"_s;

// Reading and saving both build the name here, so the numbering from 0 stays the same on both
// sides.
QString labelSection(int32_t index)
{
    return u"CustomLabel_"_s + QString::number(index);
}

void readCustomLabels(const IniFile &ini, MapWindowDefinition &window,
    const LabelFontDefaults &font, QStringList &skipped)
{
    // Cleared before the count is read, so a file without custom labels leaves the window with
    // none.
    window.CustomLabelList.clear();
    const int32_t count = BoundedDefinitionCount(
        ini.readInteger(CustomLabelsSection, u"Count"_s, -1), u"CustomLabels Count"_s, skipped);
    for (int32_t i = 0; i < count; ++i) {
        const QString section = labelSection(i);
        TLabelLocations label;
        label.X = ini.readInteger(section, u"X"_s, 0);
        label.Y = ini.readInteger(section, u"Y"_s, 0);
        // A label without a stored caption shows its index, which is how one saved with an empty
        // caption comes back.
        label.Caption = ini.readString(section, u"Caption"_s, QString::number(i));
        label.HasFont = true;
        label.FontName = ini.readString(section, u"FontName"_s, font.name);
        label.FontSize = ini.readInteger(section, u"FontSize"_s, font.size);
        label.FontColor = ini.readInteger(section, u"FontColor"_s, font.color);
        // Only the low four bits are kept: 0x1F becomes 0xF.
        label.FontStyle = ini.readInteger(section, u"FontStyle"_s, font.style) & 0xF;
        window.CustomLabelList.push_back(label);
    }
}

} // namespace

QString trackDefinitionReadFile(const QString &trackMapFile)
{
    QString name = trackMapFile;
    const qsizetype pit = name.indexOf(u"_Pit"_s);
    // Only the first "_Pit" is cut, in that exact case, so a map named Oval_Pit.bmp reads the
    // definition of Oval.bmp.
    if (pit >= 0)
        name.remove(pit, 4);
    return trackIniFileName(name);
}

TrackDefinitionSave SaveTrackDefinition(SessionModel &model, const MapWindowDefinition &window)
{
    TrackDefinitionSave result;
    // Returns with written false and an empty error, which sets having no map to save for apart
    // from a failed write.
    if (model.TrackMapFile.isEmpty() || !QFileInfo::exists(model.TrackMapFile))
        return result;
    IniFile ini(trackIniFileName(model.TrackMapFile));
    const TTrackData &track = model.TrackData;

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

    const int32_t customCount = RecountCustomSections(model);
    // The keys here are section names, so one that was renamed or is no longer custom would stay
    // listed without the erase. The count is a placeholder until the loops are done.
    ini.eraseSection(CustomSectionsSection);
    ini.writeInteger(CustomSectionsSection, u"Count"_s, 0);

    for (int64_t i = 0; i < track.SectionList.length(); ++i) {
        const TSectionData &section = track.SectionList[i];
        const QString &name = section.Name;
        // The name serves as an INI section and also as a key under Alias and CustomSections, so
        // it has to be valid as both. One that isn't is reported and the rest is still saved.
        if (!IniFile::isValidSectionName(name) || !IniFile::isValidKeyName(name)) {
            result.skipped.append(u"section \"%1\""_s.arg(name));
            continue;
        }
        // Numbered by position in SectionList, so a skipped section leaves a gap: with number 3
        // skipped, Section_2 is followed by Section_4.
        ini.writeString(SectionsSection, u"Section_"_s + QString::number(i), name);
        // A 0 in either coordinate means no place is stored, the same test the delta labels make.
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
        // A C anywhere in the type marks a custom section, which is listed with its alias a second
        // time.
        if (section.SectionType.contains(u'C'))
            ini.writeString(CustomSectionsSection, name, section.Alias);
    }
    for (int64_t i = 0; i < track.TimeLines.length(); ++i) {
        const TTimeLine &line = track.TimeLines[i];
        // A timing line's name is used only as an INI section, so the key check is not needed
        // here.
        if (!IniFile::isValidSectionName(line.Name)) {
            result.skipped.append(u"timing line \"%1\""_s.arg(line.Name));
            continue;
        }
        ini.writeInteger(line.Name, u"TempLocation_X"_s, line.TempLocation_X);
        ini.writeInteger(line.Name, u"TempLocation_Y"_s, line.TempLocation_Y);
    }
    ini.writeInteger(CustomSectionsSection, u"Count"_s, customCount);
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
    // written and error come from this one call. skipped is separate and can hold names although
    // the write succeeded.
    result.written = ini.updateFile();
    if (!result.written)
        result.error = ini.errorString();
    return result;
}

bool DefinitionOfAnotherTrack(const SessionModel &model, const QString &trackMapFile)
{
    const TTrackData &track = model.TrackData;
    // The track the session holds, whichever record or check last rebuilt it.
    const bool heldTrack = track.SectionList.length() > 0 && !track.TrackName.isEmpty();
    // Without both sections and a name there is nothing to compare with, so no definition counts
    // as another track's.
    if (!heldTrack)
        return false;
    const IniFile ini(trackDefinitionReadFile(trackMapFile));
    const QString name = ini.readString(TrackSection, u"Name"_s, QString());
    // A map without a definition, or whose definition names no track, is a drawing only.
    if (name.isEmpty())
        return false;
    // The comparison is exact, including case.
    if (name != track.TrackName)
        return true;
    // Lengths as the definition file writes them, to well under a metre.
    const double length = ReadDefinitionNumber(ini, TrackSection, u"Length"_s, 0.0);
    // Lengths are in miles, so the tolerance is about 0.8 m: against a held 2.5, a stored 2.5004
    // is the same track and 2.501 another. A missing length or one of 0 or below decides nothing,
    // and the equal name stands.
    return length > 0 && std::abs(length - track.TrackLength) > 0.0005;
}

// An empty result means no objection; otherwise the text is the reason for refusing. Only names
// are compared, not lengths, and a record that names no track is refused too.
QString SuppliedRecordOfAnotherTrack(const SessionModel &model, const QString &record)
{
    const TTrackData &track = model.TrackData;
    if (track.SectionList.isEmpty() || track.TrackName.isEmpty())
        return {};
    QString named;
    try {
        // The parser takes Windows-1252 bytes, so the text is encoded first. An exception from
        // either step becomes a refusal and doesn't reach the caller.
        named = ReadTrackRecord(model, encodeWindows1252(record)).trackName;
    } catch (const std::exception &) {
        return u"the record does not read as a track record"_s;
    }
    if (named == track.TrackName)
        return {};
    return u"it describes %1, not the session's %2"_s.arg(
        named.isEmpty() ? u"no named track"_s : named, track.TrackName);
}

TrackDefinitionLoad LoadTrackDefinition(SessionModel &model, MapWindowDefinition &window,
    const TrackDefinitionLoadOptions &options, const TrackDefinitionPrompts &hooks,
    const TrackModelContext &context)
{
    const IniFile ini(trackDefinitionReadFile(model.TrackMapFile));
    QStringList labelsSkipped;
    // Runs even with keepTrack set, and before the installation, so the window's labels are
    // already replaced if that fails.
    readCustomLabels(ini, window, options.newFont, labelsSkipped);
    TrackDefinitionLoad result;
    if (!options.keepTrack) {
        // hooks is const, so the default check goes into a copy; a check set by the caller takes
        // precedence.
        TrackDefinitionPrompts prompts = hooks;
        if (!prompts.refuseSuppliedRecord)
            prompts.refuseSuppliedRecord = [&model](const QString &record) {
                return SuppliedRecordOfAnotherTrack(model, record);
            };
        result = InstallTrackDefinition(model, ini, options.primaryMap, prompts, context);
    }
    // The installation replaced result as a whole, so the label messages were held apart and are
    // put in front now.
    result.skipped = labelsSkipped + result.skipped;
    // A failed installation leaves the window's scale and offsets as they were.
    if (result.failed)
        return result;

    // A scale already set is kept unless autoResize asks for the stored one. The offsets are taken
    // from the file whenever it has them; any missing value leaves the present one.
    if (window.MapScale <= 0 || options.autoResize)
        window.MapScale = ReadDefinitionNumber(ini, TrackSection, u"Scale"_s, window.MapScale);
    window.MapOffsetX = ini.readInteger(TrackSection, u"X"_s, window.MapOffsetX);
    window.MapOffsetY = ini.readInteger(TrackSection, u"Y"_s, window.MapOffsetY);
    return result;
}

} // namespace vantrel
