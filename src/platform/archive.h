#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

#include <stdexcept>
#include <vector>

namespace vantrel {

// An archive that cannot be opened or read, an entry that would land outside the target folder
// (absolute name, "..", link), or a file that cannot be moved aside or written.
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The bounds of an unpacking: an archive of a few megabytes can hold gigabytes of zeros, or
// millions of entries. The stated sizes are checked before anything is written, and the bytes
// that really come out are counted as they are written.
struct UnzipLimits
{
    uint64_t maxTotalBytes = 1024ULL * 1024 * 1024; // unpacked bytes of all entries together
    uint64_t maxEntries = 10000;
};

// Unpacks a zip archive into the target folder, keeping the folders stored in the archive. A file
// that an entry would replace is first renamed to its name with "_" and the local time
// "yyyyMMdd_hhmmss" before its extension (Bridge.exe becomes Bridge_20240131_154502.exe); other
// files of the folder stay untouched. Every entry is checked before anything is renamed or
// written; an archive beyond the limits is refused whole. Returns true; failures throw
// ArchiveError. Any thread.
bool UnzipWithBackup(
    const QString &archiveFile, const QString &targetFolder, const UnzipLimits &limits = {});

// The same with the time stamp of the backup names given.
bool UnzipWithBackup(const QString &archiveFile, const QString &targetFolder, const QDateTime &now,
    const UnzipLimits &limits = {});

// Whole-archive helpers for the program's own packages (support package, settings export and
// import, update packages). Failures throw ArchiveError.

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
    uint64_t size = 0; // unpacked size as the archive states it
};

std::vector<ZipEntryInfo> ReadZipEntries(const QString &archiveFile);

// Throws ArchiveError when the entries, as the archive states them, exceed the limits.
void CheckZipLimits(const std::vector<ZipEntryInfo> &entries, const UnzipLimits &limits);

// True when the name stays inside whatever folder it is unpacked into: not empty, relative (no
// leading separator, no drive letter) and without a ".." part; both separators count.
bool IsSafeZipEntryName(const QString &name);

// Writes one entry's data to targetFile, replacing it only once the data are complete. An entry
// that gives more than maxBytes, or more than its stated size, fails and writes nothing. Returns
// the bytes written.
uint64_t ExtractZipEntry(const QString &archiveFile, const QString &entryName,
    const QString &targetFile, uint64_t maxBytes = UnzipLimits().maxTotalBytes);

} // namespace vantrel
