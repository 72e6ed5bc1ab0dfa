#pragma once

#include <QString>

#include <cstdint>

namespace vantrel {

// Unpacking a track-map archive (map, pit-lane and definition files together)
// into the map folder. An archive is outside input: every entry is checked
// before anything is written, and a refused archive writes nothing. Any thread.

constexpr int64_t MaxMapArchiveEntries = 1000;
constexpr uint64_t MaxMapArchiveBytes = 64ull * 1024 * 1024;

struct MapArchiveUnpack
{
    enum class Outcome {
        Unpacked, // mapFile names the first "*.csv" entry, placed in the folder
        NoMapFile, // no "*.csv" entry; nothing written
        Refused, // unreadable, unsafe entry name, link, too many entries or too large
    };
    Outcome outcome = Outcome::Refused;
    QString mapFile;
    QString reason; // why an archive was refused, for the log
};

// Unpacks the whole archive into mapFolder once every entry has passed: names
// must be relative, without "..", drive letters or backslashes, no entry may be
// a link, and the archive holds at most MaxMapArchiveEntries entries and
// MaxMapArchiveBytes unpacked. The first entry whose name ends in ".csv" (any
// case), in archive order, names the map file: its file name in mapFolder. A
// file an entry replaces is kept aside under a time-stamped name.
MapArchiveUnpack UnpackMapArchive(const QString &archiveFile, const QString &mapFolder);

} // namespace vantrel
