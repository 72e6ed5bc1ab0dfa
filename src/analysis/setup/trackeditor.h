#pragma once

#include "model/trackdata.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// What the setup window's track editor does to the track model: the generated sections, the
// kind letters of a section row, the units its grids show and the tow-timeline list. The
// routines that take the model need the model lock (InputLock); the rest are pure functions.

// Units of the track editor's grids; the model keeps metres and miles.
enum class TrackEditorUnit { Metres, Inches, Miles };

// A section length (miles) and a timing-line distance (metres) as the grids show them:
// metres with 4 decimals, inches with none, miles with 6.
QString TrackEditorLengthText(double miles, TrackEditorUnit unit);
QString TrackEditorDistanceText(double metres, TrackEditorUnit unit);
// A Length cell read in the grid's unit, in miles; a Distance cell, in metres; nullopt when the
// text is no number.
std::optional<double> TrackEditorLengthMiles(const QString &text, TrackEditorUnit unit);
std::optional<double> TrackEditorDistanceMetres(const QString &text, TrackEditorUnit unit);

// A section row's kind letters: PHY gives "S", else LOG gives "L"; then T, P, I, C for SPD,
// PIT, INT and CUS.
QString TrackEditorSectionType(bool phy, bool log, bool spd, bool pit, bool intermediate,
    bool custom);

// Tow Timelines as stored: a non-empty list wrapped in commas (",SF,T1,").
QString TowTimeLinesFromText(const QString &text);

// The name of the n-th generated section: "S" and the number, at least two digits ("S01",
// "S100").
QString GeneratedSectionName(int n);

// Apply Timeline to Sections: the timing lines sorted by distance (stable; -1 first), every
// section of kind exactly "S" replaced by one per stretch between consecutive non-pit lines and
// a closing one back to the first line (ending at the lap length in metres, set from the track
// length when missing), and the pit-lane section added when no section answers to its name.
// Other sections stay in their order. False, with nothing changed, when there is no timing line.
bool ApplyTimelineToSections(SessionModel &model);

// The edit boxes of the tab: the track's name, venue and length, its control lines and special
// sections. The length is miles, or kilometres when the session is metric.
struct TrackEditorFields
{
    QString name;
    QString venue;
    QString length;
    QString startLine;
    QString controlLine;
    QString pitControlLine;
    QString blendLine;
    QString blendTrack;
    QString pitLane;
    QString inLap;
    QString outLap;
    QString stintStart;
    QString stintEnd;
    QString towTimeLines;
    QString pitInCommit;
};
TrackEditorFields TrackEditorFieldsOf(const SessionModel &model, bool metric);

// One row of the section grid as typed: SEC, ALIAS, START, END and Length, and the six kind
// columns (PHY, LOG, SPD, PIT, INT, CUS) holding "Y".
struct TrackEditorRow
{
    QString name;
    QString alias;
    QString startLine;
    QString endLine;
    QString length;
    std::array<bool, 6> kinds {};
};

// Save's model part. Every Length cell is read first: the first that is no number gives its
// row (0-based) and nothing changes. Otherwise the rows update their sections (a new SEC adds
// one, an empty ALIAS takes the name), the edit boxes the track and its lines, each section
// with a row takes the row's alias and kind letters (a section without a row, such as
// STOPTIME, keeps its letters), every section's distances become unknown, the timing lines go
// (unless nothing they are placed from changed: lap length, control, blend, stint and pit-lane
// names, each section's lines and length to the inch) and the track model is rebuilt from the
// sections by the caller. aliases lists the
// name/alias pairs the track definition file keeps.
struct TrackEditorSave
{
    std::optional<int> badRow;
    // The track length typed is no number, below 0, 0 in place of a length, or longer than any
    // lap (TrackEditorMaxTrackMiles): nothing changed.
    bool lengthOutOfRange = false;
    std::vector<std::pair<QString, QString>> aliases;
};
TrackEditorSave SaveTrackEditor(SessionModel &model, std::vector<TrackEditorRow> &rows,
    const TrackEditorFields &fields, TrackEditorUnit unit, bool metric);

// The longest lap the track length may be set to, in miles; a longer one is refused.
inline constexpr double TrackEditorMaxTrackMiles = 100;
// The message for a track length beyond it, in the unit the box shows (km when metric).
QString TrackEditorLengthRangeText(const QString &typed, bool metric);

// The sections the grid shows, in row order: every index of the section list but STOPTIME's.
std::vector<int64_t> TrackEditorRowSections(const SessionModel &model);

// Add/Edit Section: the section record built from a name and its two lines. missing names the
// lines not in the timing list ("start", "end" or both); its distances and length are then 0.
// A section over S/F (start further round than end) gets the track length added.
struct TrackEditorSection
{
    TSectionData section;
    bool startMissing = false;
    bool endMissing = false;
};
TrackEditorSection TrackEditorNewSection(
    SessionModel &model, const QString &name, const QString &startLine, const QString &endLine);
// The confirmation for a section whose lines are not all known; empty when both are.
QString TrackEditorMissingLinesText(const TrackEditorSection &section);
// Appends the section, or replaces the one of that name as a whole.
void StoreTrackEditorSection(SessionModel &model, const TSectionData &section);
// Removes the section at index (later ones move up); false when there is none.
bool DeleteTrackEditorSection(SessionModel &model, int64_t index);

// Add/Edit Timeline: the line found or added by label, at metres from S/F, with its track line;
// a line whose track line differs from its label is a pit line. A negative distance changes
// nothing (false).
bool StoreTrackEditorLine(
    SessionModel &model, const QString &label, double metres, const QString &trackLine);
// Enter on a timeline row: the line's distance; false when the line does not exist.
bool SetTrackEditorLineDistance(SessionModel &model, const QString &label, double metres);
// Delete on a timeline row: false when the line does not exist.
bool DeleteTrackEditorLine(SessionModel &model, const QString &label);

// Reset Track: every section list and the timing lines emptied, the counts zeroed and the last
// track records forgotten, so that the next track record applies afresh.
void ResetTrackEditorTrack(SessionModel &model);

// The preset of the Tow Timelines box.
inline const QString TrackEditorTowPreset = QStringLiteral(",SF,SFT,T1,T1T,BS,T3,T3T,FS,");

} // namespace vantrel
