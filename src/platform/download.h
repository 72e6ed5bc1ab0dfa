#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace vantrel {

// A transfer that failed (connection, time-out, HTTP error status) or an address that names no
// file.
class DownloadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct DownloadOptions
{
    QString downloadFolder; // empty: the user's Downloads folder
    // The local file name, cleaned like a name from the URL; empty: the name the URL ends with.
    QString fileName;
    // Shows the messages about the download's own files that could not be deleted or renamed;
    // the steps go on after them.
    std::function<void(const QString &text)> showMessage;
    // Certificates to trust instead of the system's (a private update server); empty: the system's.
    QString caFile;
    // Told of the body bytes received so far and the announced length (0 or less: unknown), on
    // the downloading thread.
    std::function<void(qint64 received, qint64 total)> progress;
};

// Fetches the URL (http or https, certificates verified, 30 s without progress ends it) into the
// download folder under options.fileName or else the file name the URL ends with, decoded, each
// cleaned so it stays in that folder. The data go to name.tmp first; only a complete transfer
// replaces the file, whose earlier copy is kept as name.bak. When an unzip folder is given and the
// file arrived, it is unpacked there with UnzipWithBackup. Returns true when the file arrived under
// its name. A failed transfer throws DownloadError and leaves the earlier file as it was; unpacking
// errors throw ArchiveError. Blocks until the transfer ends; any thread.
bool DownloadFile(
    const QString &url, const QString &unzipFolder, const DownloadOptions &options = {});

// The path DownloadFile(url, ..., options) writes: the download folder (the user's Downloads
// folder when options name none) and the cleaned file name. Empty when the address names no file
// or there is no folder to download into.
QString DownloadTarget(const QString &url, const DownloadOptions &options = {});

// The local file name for a name taken from a URL: trimmed, with separators, the characters
// " * : < > ? | and control characters replaced by "_", at most 200 characters (the extension
// kept); empty when nothing usable is left ("", ".", "..").
QString downloadFileName(const QString &urlFileName);

} // namespace vantrel
