#pragma once

#include "model/trackdata.h"
#include "model/trackmodel.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;

// The track information record ($T): the track's name, venue, length and its
// timing sections, turned into the track model of a SessionModel. Runs on the
// thread that decodes, under InputLock.

// What the track record needs beyond the model. Empty members fall back to
// their defaults.
struct TrackFeedHooks
{
    // The rebuild context (track INI, data folder, per-car section routines),
    // asked for at every record so that it follows the current track map.
    // Default: the track INI beside the model's TrackMapFile, no data folder.
    std::function<TrackModelContext()> trackModelContext;
    // The user's own track record ("Custom $T" of the setup dialog) that
    // replaces every incoming one while it is not empty. Default: none.
    std::function<QByteArray()> customTrackRecord;
};

// The type letters a section of a track record gets from its name and lines:
// "P" for the pit-lane section (no suffix); "L" for a two-character name
// beginning with "S" whose sub-section name + "A" stands earlier in the
// record (subSectionAEarlier); "S" for other names beginning with "S" except
// "SPD", "SPS" and "STOPTIME"; "T" for speed traps (two characters beginning
// with "T" or "P", three beginning with "P", or "TSF"); "I" for names
// beginning with "I"; "L" for the rest. "P" is appended when the name, the
// start line or the end line contains "P"; the names "SPD", "SPS" and
// "STOPTIME" do not count for that (they hold a "P" but never touch the pit
// lane), their lines do.
QString TrackSectionType(const QString &name, const QString &startLine, const QString &endLine,
    const QString &pitLaneSection, bool subSectionAEarlier);

// Everything a track record says, as the handler reads it before the model
// is touched: the head texts, the track length in miles and the sections with
// their type letters and, where a section starts or ends at a start/finish
// line, their distances on the lap (-1 elsewhere, the rebuild places them).
struct TrackRecordContent
{
    QString sessionCode;
    QString trackName;
    QString venue;
    double trackLength = 0; // miles
    std::vector<TSectionData> sections;
    bool placed = false; // a section starts or ends at a start/finish line
    bool hasPitLane = false; // a section is the pit-lane section
    QString pitInLine; // its start and end lines
    QString pitOutLine;
};

// Reads a $T record (field 1 included) against the model's special names
// (ControlLine, PitControlLine, PitLaneSection; an empty line name counts as
// its default "SF" or "SFP"). The section count is hexadecimal, the lengths
// decimal (inches, the track length miles with a point). A count of 0 reads
// as one section "S01" round the whole lap from the control line back to it.
// Throws FeedConversionError or FeedRecordError for a record that does not
// convert; changes nothing.
TrackRecordContent ReadTrackRecord(const SessionModel &model, const QByteArray &record);

// Decodes one $T record (the whole line, field 1 included) into the track
// model. An empty ControlLine, PitControlLine, OutLap or InLap first takes its
// default ("SF", "SFP", "L3", "L4"). A record equal to the last one processed
// only refreshes the track's line and section indexes. Any other record is
// read completely before anything changes: a record that does not convert
// (a count or length that is no number, a count outside 0..MaxFeedSections,
// a track length that is not a positive number of miles) throws and leaves
// the previous track model as it was. Then the sections replace the old ones
// (the timing lines are rebuilt, so the last timeline record is forgotten),
// the model is rebuilt (BuildTrackModel, LoadCustomSections), missing special
// lines and sections are reset to their defaults (the crossings already filed
// move with their lines by name, a line the new model lacks keeps its
// crossings beyond the list), and only when all this
// succeeded does the record become the last track record, so a record whose
// rebuild failed is decoded again when it repeats. A failed rebuild throws
// FeedRecordError.
void ProcessTrackInfo(SessionModel &model, const QByteArray &record, const TrackFeedHooks &hooks);

} // namespace vantrel
