#pragma once

#include <QString>

#include <optional>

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

} // namespace vantrel
