#pragma once

#include "model/trackdata.h"
#include "platform/asciitext.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// The most sections a track description from a file or database may bring; a
// circuit has tens. A larger count is damaged input, not a track.
inline constexpr int32_t MaxTrackSections = 1000;

// Name rules shared by the track-model builders. Section and line names come
// from the feed as short upper-case texts; "begins with" compares the first
// character exactly, and upper-casing touches ASCII letters only, so a
// non-ASCII letter never turns into a name the rules look for.

// A section the builders work on: named, and not the "STOPTIME" pseudo-section.
inline bool isValidTrackSection(const TSectionData &section)
{
    return !section.Name.isEmpty() && section.Name != QLatin1String("STOPTIME");
}

// The section that the first pit-stop times add to the track after its track record: named
// "STOPTIME" and of the pit kind. No track record brings it, so the header and section rows
// that the track record's arrival writes never hold it.
inline bool isAddedStopTimeSection(const TSectionData &section)
{
    return section.Name == QLatin1String("STOPTIME") && section.SectionType == QLatin1String("P");
}

inline bool beginsWithLetter(const QString &name, char16_t letter)
{
    return !name.isEmpty() && name.front().unicode() == letter;
}

// A section that its name makes a speed trap: the two-letter "T." and "P." names, "TSF", "SPD"
// and the three-letter "P.." names. Every other "S.." name is a split, whatever follows the "S".
inline bool isSpeedTrapName(const QString &name)
{
    const QString upper = asciiUpper(name);
    if (beginsWithLetter(name, u'S') && upper != QLatin1String("SPD"))
        return false;
    return (name.size() == 2 && (beginsWithLetter(name, u'T') || beginsWithLetter(name, u'P')))
        || name == QLatin1String("TSF") || upper == QLatin1String("SPD")
        || (name.size() == 3 && beginsWithLetter(name, u'P'));
}

} // namespace vantrel
