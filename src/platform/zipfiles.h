#pragma once

#include <QString>

#include <vector>

namespace vantrel {

// Whole-archive helpers over libzip for the program's own packages (support package, settings
// export and import, update packages): writing a set of files, listing entries and extracting
// one entry. Stateless; any thread. Failures throw ArchiveError (platform/archive.h).

struct ZipSource
{
    QString file; // the file on disk
    QString entryName; // "/"-separated name inside the archive
};

// Writes the files with the highest compression into a new archive that replaces the file of
// that name only once it is complete; a failure leaves any earlier archive as it was.
void WriteZipArchive(const QString &archiveFile, const std::vector<ZipSource> &files);

struct ZipEntryInfo
{
    QString name; // as stored
    bool isDir = false;
    bool isLink = false; // a Unix symbolic link
};

std::vector<ZipEntryInfo> ReadZipEntries(const QString &archiveFile);

// True when the name stays inside whatever folder it is unpacked into: not empty, relative (no
// leading separator, no drive letter) and without a ".." part; both separators count.
bool IsSafeZipEntryName(const QString &name);

// Writes one entry's data to targetFile, replacing it only once the data are complete.
void ExtractZipEntry(
    const QString &archiveFile, const QString &entryName, const QString &targetFile);

} // namespace vantrel
