#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QSqlDatabase;

namespace vantrel {

class SessionModel;
class TavrinModule;
struct TavrinHandlerContext;
struct TSectionData;

// The bridge's track layout objects: Track, TrackSolution, Loop, Section, Segment, Sequence and
// TrackIndex. Each handler keeps its object in the bridge database; Track, Loop and Section also
// keep the session's track model in step at once, and a TrackSolution asks for the whole track
// to be defined again from the bridge rows (TavrinModule::requestDefineTrack). The handlers serve
// both thread forms and run on the thread of the dispatch pass; their model steps hold InputLock.

// A loop as its timing line takes it; members that were not sent are left out.
struct TavrinLoopLine
{
    QString name;
    int32_t id = 0;
    std::optional<double> distanceFromSF; // miles
    std::optional<bool> isOnline;
    std::optional<bool> isInPit;
    std::optional<bool> isPitCounter;
    std::optional<bool> isPitIn;
    std::optional<bool> isPitOut;
};

// Finds the timing line of the loop's exact name or appends it, and sets its loop index, distance
// (metres), online and pit flags, and its track line while it is not in the pit; a loop that
// claims the pit control, pit-in or pit-out line takes it (a false flag clears nothing). Returns
// the line's index, -1 for an empty name. A new line beyond MaxFeedTimingLines is refused with
// FeedRecordError, nothing changed. Caller holds InputLock.
int32_t RegisterTavrinLoop(SessionModel &model, const TavrinLoopLine &loop);

// The loop row a section starts or ends at, as its section takes it.
struct TavrinSectionLoop
{
    QString name;
    double distanceFromSF = 0; // miles
    bool isInPit = false;
};

// A posted Section row as the track model takes it.
struct TavrinSectionValues
{
    QString name;
    QString description;
    double length = 0; // miles
    std::optional<TavrinSectionLoop> entry; // none while that loop's row has not arrived
    std::optional<TavrinSectionLoop> exit;
    bool lapSection = false;
    bool useSpeed = false;
};

// Updates the section found by name in any letter case or by its alias (it takes the new name),
// or appends one: alias from the description while it has none, length, the start and end lines
// and distances of the loops that are known, and the kind letters: "P" for a pit loop at either
// end, "S" for a lap section, "T" last when its speed is used, each letter at most once. Returns
// the section's index. A new section beyond MaxFeedSections is refused with FeedRecordError,
// nothing changed. Caller holds InputLock.
int32_t ApplyTavrinSection(SessionModel &model, const TavrinSectionValues &values);

// The SectionInfo row of the section at index on the session database connection db, found
// by Name (edit, else append): SessionCode, ID, Length in inches, Start and End lines. Throws
// DatabaseError.
void WriteTavrinSectionInfo(
    const QSqlDatabase &db, const QString &sessionCode, const TSectionData &section, int32_t index);

// The members of a Track object that the track header takes; absent ones are left out.
struct TavrinTrackHeader
{
    std::optional<QString> name;
    std::optional<QString> shortName;
    std::optional<int64_t> trackType; // 0 is an oval
    std::optional<double> trackLength; // miles
    std::optional<int32_t> timeZoneOffset; // whole hours
};

// Track name, venue (the short name), oval flag, length in miles (and metres) and time-zone
// offset of the track model. Caller holds InputLock.
void ApplyTavrinTrackHeader(SessionModel &model, const TavrinTrackHeader &header);

// The handlers, one per object type.
void ProcessTrack(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessTrackSolution(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessLoop(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessSection(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessSegment(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessSequence(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessTrackIndex(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
