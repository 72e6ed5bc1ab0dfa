#pragma once

#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace vantrel {

// An archive that cannot be opened or read, an entry that would land outside the target folder
// (absolute name, "..", link), or a file that cannot be moved aside or written.
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Unpacks a zip archive into the target folder, keeping the folders stored in the archive. A file
// that an entry would replace is first renamed to its name with "_" and the local time
// "yyyyMMdd_hhmmss" before its extension (Bridge.exe becomes Bridge_20240131_154502.exe); other
// files of the folder stay untouched. Every entry is checked before anything is renamed or
// written. Returns true; failures throw ArchiveError. Any thread.
bool UnzipWithBackup(const QString &archiveFile, const QString &targetFolder);

// The same with the time stamp of the backup names given.
bool UnzipWithBackup(const QString &archiveFile, const QString &targetFolder, const QDateTime &now);

} // namespace vantrel
