/*
 * Checks the whole entry list of a zip archive before unpacking it, then reports which map file to
 * load. UnpackMapArchive walks the list once for names, links, sizes and the first map entry, and
 * calls UnzipWithBackup only when that walk has passed and found a map. An ArchiveError from
 * listing or unpacking becomes a Refused result with its text as the reason.
 */
#include "analysis/trackmap/maparchive.h"

#include "platform/archive.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

MapArchiveUnpack refused(const QString &reason)
{
    MapArchiveUnpack result;
    result.outcome = MapArchiveUnpack::Outcome::Refused;
    result.reason = reason;
    return result;
}

} // namespace

MapArchiveUnpack UnpackMapArchive(const QString &archiveFile, const QString &mapFolder)
{
    std::vector<ZipEntryInfo> entries;
    try {
        entries = ReadZipEntries(archiveFile);
    } catch (const ArchiveError &error) {
        return refused(QString::fromStdString(error.what()));
    }
    if (int64_t(entries.size()) > MaxMapArchiveEntries)
        return refused(
            u"%1 entries, at most %2 are unpacked"_s.arg(entries.size()).arg(MaxMapArchiveEntries));
    uint64_t total = 0;
    QString mapEntry;
    for (const ZipEntryInfo &entry : entries) {
        // A backslash is a folder separator to some archivers and part of a name
        // to others; a map archive has no reason to hold either.
        if (entry.name.contains(u'\\') || !IsSafeZipEntryName(entry.name))
            return refused(u"unsafe entry name \"%1\""_s.arg(entry.name));
        if (entry.isLink)
            return refused(u"entry \"%1\" is a link"_s.arg(entry.name));
        // The sum is unsigned 64-bit, so one huge size could wrap it to a small number; testing
        // entry.size by itself catches that. The early return keeps total within the limit before
        // each addition.
        total += entry.size;
        if (entry.size > MaxMapArchiveBytes || total > MaxMapArchiveBytes)
            return refused(u"more than %1 bytes unpacked"_s.arg(MaxMapArchiveBytes));
        // Once set, mapEntry is not replaced by later matches. A folder whose name ends in .csv
        // does not count.
        if (mapEntry.isEmpty() && !entry.isDir
            && entry.name.endsWith(u".csv"_s, Qt::CaseInsensitive))
            mapEntry = entry.name;
    }
    MapArchiveUnpack result;
    if (mapEntry.isEmpty()) {
        result.outcome = MapArchiveUnpack::Outcome::NoMapFile;
        return result;
    }
    try {
        UnzipWithBackup(archiveFile, mapFolder);
    } catch (const ArchiveError &error) {
        return refused(QString::fromStdString(error.what()));
    }
    result.outcome = MapArchiveUnpack::Outcome::Unpacked;
    result.mapFile = QDir(mapFolder).filePath(QFileInfo(mapEntry).fileName());
    return result;
}

} // namespace vantrel
