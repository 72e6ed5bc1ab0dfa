#include "feed/trackinforecord.h"

#include "common/textutils.h"
#include "common/units.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/timegear.h"
#include "model/customsections.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/tracknames.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {


QByteArray nextField(QByteArray &rest)
{
    return NextFieldAnsi(FeedSeparator(), rest);
}

QString nextText(QByteArray &rest)
{
    return decodeWindows1252(nextField(rest));
}

bool isOvalVenue(const QString &venue)
{
    return venue == u"O"_s || venue == u"I"_s;
}

// The names that stand for the start/finish line; an empty name takes its
// default, so that a track record on a fresh model places its sections.
struct SpecialLines
{
    QString controlLine;
    QString pitControlLine;
};

SpecialLines specialLines(const TTrackData &track)
{
    return {track.ControlLine.isEmpty() ? u"SF"_s : track.ControlLine,
        track.PitControlLine.isEmpty() ? u"SFP"_s : track.PitControlLine};
}

// The track length: a decimal number with a point, whatever the locale. The
// rebuild needs a positive lap length, so anything else fails the record.
double readTrackLength(const QByteArray &field)
{
    bool ok = false;
    const double miles = field.toDouble(&ok);
    if (!ok || !std::isfinite(miles) || miles <= 0)
        throw FeedRecordError(
            "track length \"" + field.toStdString() + "\" is not a positive number of miles");
    return miles;
}

// A sub-section name + "A" standing earlier in the record turns a two-letter
// "S" name into a logical section; the sections of the record carry no
// aliases yet, so the look-up compares names only.
bool hasEarlierSection(const std::vector<TSectionData> &earlier, const QString &name)
{
    const QString wanted = asciiUpper(name);
    for (const TSectionData &section : earlier) {
        if (asciiUpper(section.Name) == wanted)
            return true;
    }
    return false;
}

TSectionData makeSection(
    const QString &name, double miles, const QString &startLine, const QString &endLine)
{
    TSectionData section;
    section.Name = name;
    section.Length = miles;
    section.StartLine = startLine;
    section.EndLine = endLine;
    section.Enabled = true;
    return section;
}

// Types the section and places it on the lap when it starts or ends at a
// start/finish line; unknown distances are -1.
void classifyAndPlace(TrackRecordContent &content, TSectionData &section,
    const QString &pitLaneSection, const SpecialLines &lines)
{
    if (section.Name == pitLaneSection) {
        content.hasPitLane = true;
        content.pitInLine = section.StartLine;
        content.pitOutLine = section.EndLine;
        section.SectionType = u"P"_s;
    } else {
        const bool subSectionA = section.Name.size() == 2 && beginsWithLetter(section.Name, u'S')
            && hasEarlierSection(content.sections, section.Name + u'A');
        section.SectionType = TrackSectionType(
            section.Name, section.StartLine, section.EndLine, pitLaneSection, subSectionA);
    }

    const auto isStartFinish = [&lines](const QString &name) {
        return name == lines.controlLine || name == lines.pitControlLine;
    };
    const double lapMetres = content.trackLength * MetresPerMile;
    const double sectionMetres = section.Length * MetresPerMile;
    section.StartDistance = -1;
    section.EndDistance = -1;
    if (isStartFinish(section.StartLine)) {
        section.StartDistance = 0;
        section.EndDistance = sectionMetres;
        content.placed = true;
    }
    // A section from the start/finish line back to it keeps these values.
    if (isStartFinish(section.EndLine)) {
        section.StartDistance = lapMetres - sectionMetres;
        section.EndDistance = lapMetres;
        content.placed = true;
    }
}

TrackRecordContent readTrackRecord(
    const SessionModel &model, const QByteArray &record, const SpecialLines &lines)
{
    TrackRecordContent content;
    QByteArray rest = record;
    for (int field = 1; field <= 3; ++field)
        nextField(rest);
    content.sessionCode = nextText(rest);
    content.trackName = nextText(rest);
    content.venue = nextText(rest);
    content.trackLength = readTrackLength(nextField(rest));
    int32_t count = RequireFeedSectionCount(ParseFeedHex(nextField(rest)));

    const QString &pitLaneSection = model.PitLaneSection;
    if (count == 0) {
        // No sections: one section round the whole lap, from the control line
        // back to it, its length in whole inches.
        const auto inches = roundTo<int64_t>(content.trackLength * InchesPerMile);
        TSectionData section = makeSection(
            u"S01"_s, double(inches) / InchesPerMile, lines.controlLine, lines.controlLine);
        classifyAndPlace(content, section, pitLaneSection, lines);
        content.sections.push_back(std::move(section));
        return content;
    }

    content.sections.reserve(size_t(count));
    for (int32_t s = 0; s < count; ++s) {
        const QString name = nextText(rest);
        const int32_t inches = ParseFeedDecimal(nextField(rest));
        const QString startLine = nextText(rest);
        const QString endLine = nextText(rest);
        TSectionData section = makeSection(name, inches / InchesPerMile, startLine, endLine);
        classifyAndPlace(content, section, pitLaneSection, lines);
        content.sections.push_back(std::move(section));
    }
    return content;
}

int32_t lineIndexOrZero(SessionModel &model, const QString &name)
{
    const int32_t index = FindOrAddTimeLine(model, name, false);
    return index < 0 ? 0 : index;
}

// The indexes a repeated record refreshes.
void refreshTrackIndexes(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    track.ControlLineIndex = lineIndexOrZero(model, track.ControlLine);
    track.PitControlLineIndex = lineIndexOrZero(model, track.PitControlLine);
    track.OutLapIndex = FindSectionIndex(model, track.OutLap);
    track.InLapIndex = FindSectionIndex(model, track.InLap);
    // PitCrossesControlLine belongs to the track model's rebuild; whether the pit lane has a
    // control line of its own is ControlLine against PitControlLine.
    if (track.StartLine.isEmpty())
        track.StartLine = track.ControlLine;
    track.StartLineIndex = lineIndexOrZero(model, track.StartLine);
    track.IsOval = isOvalVenue(track.Venue);
}

TrackModelContext contextFor(const SessionModel &model, const TrackFeedHooks &hooks)
{
    if (hooks.trackModelContext)
        return hooks.trackModelContext();
    TrackModelContext context;
    context.trackIniFile = trackIniFileName(model.TrackMapFile);
    return context;
}

void rebuildTrackModel(SessionModel &model, const TrackModelContext &context)
{
    if (!BuildTrackModel(model, true, context))
        throw FeedRecordError("the track model could not be built from the track record");
    LoadCustomSections(model, context);
}

// Special lines and sections the new model lacks go back to their defaults.
// Returns true when nothing had to be repaired.
bool repairSpecialNames(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    const bool keepLineNames = model.TrackMapFile.contains(u"_PQ"_s);
    const auto isLine
        = [&model](const QString &name) { return FindOrAddTimeLine(model, name, false) >= 0; };
    const auto isSection
        = [&model](const QString &name) { return FindSectionIndex(model, name) >= 0; };
    bool intact = true;
    if (!isLine(track.ControlLine)) {
        intact = false;
        if (!keepLineNames)
            track.ControlLine = u"SF"_s;
    }
    if (!isLine(track.PitControlLine)) {
        intact = false;
        if (!keepLineNames)
            track.PitControlLine = u"SFP"_s;
    }
    if (!isLine(track.StartLine)) {
        intact = false;
        track.StartLine = track.ControlLine;
    }
    if (!isSection(model.PitLaneSection)) {
        intact = false;
        model.PitLaneSection = u"L2"_s;
    }
    if (!isSection(track.OutLap)) {
        intact = false;
        track.OutLap = u"L3"_s;
    }
    if (!isSection(track.InLap)) {
        intact = false;
        track.InLap = u"L4"_s;
    }
    return intact;
}

void applyTrackRecord(SessionModel &model, TrackRecordContent content, const SpecialLines &lines,
    const TrackFeedHooks &hooks)
{
    TTrackData &track = model.TrackData;
    TSessionInfo &session = model.LiveSessionInfo;
    if (content.sessionCode != session.SessionCode)
        session.SessionCode = content.sessionCode;
    session.Title2 = content.trackName;
    session.TrackLength = content.trackLength;

    track.ControlLine = lines.controlLine;
    track.PitControlLine = lines.pitControlLine;
    if (track.OutLap.isEmpty())
        track.OutLap = u"L3"_s;
    if (track.InLap.isEmpty())
        track.InLap = u"L4"_s;

    const auto count = static_cast<int32_t>(content.sections.size());
    // The timing lines are rebuilt from the sections: the lines and distances
    // the last timeline record brought are gone, so its next copy must apply.
    track.TimeLines.setLength(0);
    track.LastTimelineRecord.clear();
    // A new track's lines are all shown, whatever the editor deleted from the one before.
    model.DeletedTimeLines.clear();
    track.TrapSections.setLength(0);
    track.SectionList = DynArray<TSectionData>::fromVector(std::move(content.sections));
    model.MinSectionTimes.setLength(count);
    track.TrackName = content.trackName;
    track.Venue = content.venue;
    track.IsOval = isOvalVenue(content.venue);
    track.TrackLength = content.trackLength;
    track.Sections = count;
    if (content.hasPitLane) {
        model.PitInLine = content.pitInLine;
        model.PitOutLine = content.pitOutLine;
    }

    track.LSections = 0;
    track.SPSections = 0;
    track.SSections = 0;
    const TrackModelContext context = contextFor(model, hooks);
    rebuildTrackModel(model, context);
    const bool intact = repairSpecialNames(model);
    // Sections that were not placed from a start/finish line, or names that
    // had to be repaired, need a second pass now that the lines exist.
    if (!content.placed || !intact)
        rebuildTrackModel(model, context);
    track.StartLineIndex = lineIndexOrZero(model, track.StartLine);
}

} // namespace

QString TrackSectionType(const QString &name, const QString &startLine, const QString &endLine,
    const QString &pitLaneSection, bool subSectionAEarlier)
{
    if (name == pitLaneSection)
        return u"P"_s;

    const QString upper = asciiUpper(name);
    const bool timingName = upper == u"SPD"_s || upper == u"SPS"_s || upper == u"STOPTIME"_s;
    QString type;
    if (name.size() == 2 && beginsWithLetter(name, u'S') && subSectionAEarlier)
        type = u"L"_s;
    else if (beginsWithLetter(name, u'S') && !timingName)
        type = u"S"_s;
    else if ((name.size() == 2 && (beginsWithLetter(name, u'T') || beginsWithLetter(name, u'P')))
        || (name.size() == 3 && beginsWithLetter(name, u'P')) || name == u"TSF"_s)
        type = u"T"_s;
    else if (beginsWithLetter(name, u'I'))
        type = u"I"_s;
    else
        type = u"L"_s;

    if ((!timingName && name.contains(u'P')) || startLine.contains(u'P') || endLine.contains(u'P'))
        type += u'P';
    return type;
}

TrackRecordContent ReadTrackRecord(const SessionModel &model, const QByteArray &record)
{
    return readTrackRecord(model, record, specialLines(model.TrackData));
}

void ProcessTrackInfo(SessionModel &model, const QByteArray &record, const TrackFeedHooks &hooks)
{
    QByteArray text = record;
    if (hooks.customTrackRecord) {
        const QByteArray custom = TrimFeedBlanks(hooks.customTrackRecord());
        if (!custom.isEmpty())
            text = custom;
    }
    const QString recordText = decodeWindows1252(text);
    if (recordText == model.TrackData.LastTrackRecord) {
        refreshTrackIndexes(model);
        return;
    }

    const SpecialLines lines = specialLines(model.TrackData);
    TrackRecordContent content = readTrackRecord(model, text, lines);
    // The lines are built anew from the sections, in lap order: the crossings already filed
    // follow their lines by name.
    KeepingLineTablesByName(
        model, [&] { applyTrackRecord(model, std::move(content), lines, hooks); });
    model.TrackData.LastTrackRecord = recordText;
}

} // namespace vantrel
