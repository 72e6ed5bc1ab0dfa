#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace vantrel {

// A transfer that failed (connection, time-out, HTTP error status, size limit, cancelled) or an
// address that names no file. The text never holds a password of the address.
class DownloadError : public std::runtime_error
{
public:
    enum class Reason {
        Other,
        NotFound, // the server answered with an error status
        Refused, // no connection: nothing listens, or the name does not resolve
        NoAnswer, // the server did not answer, or too slowly, within the limits
        TooLarge, // more data than the limit for this kind of file
        Cancelled,
        Insecure, // the certificate was refused, or a redirect would leave https
    };

    explicit DownloadError(
        const std::string &text, Reason reason = Reason::Other, const QString &why = {})
        : std::runtime_error(text)
        , m_reason(reason)
        , m_why(why)
    { }
    Reason reason() const { return m_reason; }
    // What went wrong without the address ("SSL certificate problem: ..."); may be empty.
    const QString &why() const { return m_why; }

private:
    Reason m_reason;
    QString m_why;
};

// The bound of a download whose caller names none: larger than any package the program takes.
inline constexpr qint64 DefaultMaxDownloadBytes = 512LL * 1024 * 1024;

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
    // The largest file taken, in bytes: more ends the transfer as DownloadError::TooLarge. Each
    // caller sets the bound of its kind of file (a text file small, a package larger).
    qint64 maxBytes = DefaultMaxDownloadBytes;
    // A transfer that moves fewer than stallBytesPerSecond on average over stallSeconds is
    // given up, so a server that trickles a few bytes cannot hold it open.
    int stallSeconds = 30;
    qint64 stallBytesPerSecond = 1024;
    // The whole transfer, connecting included, ends after this many seconds; 0: no limit.
    int deadlineSeconds = 30 * 60;
    // Polled at least once a second on the downloading thread; true ends the transfer as
    // DownloadError::Cancelled.
    std::function<bool()> cancelled;
};

// Fetches the URL (http or https, certificates verified; an https address is never followed to
// plain http; the limits of the options) into the download folder under options.fileName or
// else the file name the URL ends with, decoded, each cleaned so it stays in that folder. The data
// go to name.tmp first; only a complete transfer replaces the file, whose earlier copy is kept as
// name.bak. When an unzip folder is given and the file arrived, it is unpacked there with
// UnzipWithBackup. Returns true when the file arrived under its name. A failed transfer throws
// DownloadError and leaves the earlier file as it was; unpacking errors throw ArchiveError. Blocks
// until the transfer ends; any thread.
bool DownloadFile(
    const QString &url, const QString &unzipFolder, const DownloadOptions &options = {});

// The path DownloadFile(url, ..., options) writes: the download folder (the user's Downloads
// folder when options name none) and the cleaned file name. Empty when the address names no file
// or there is no folder to download into.
QString DownloadTarget(const QString &url, const DownloadOptions &options = {});

// The address as logs and messages may show it: a password in it is left out.
QString UrlForDisplay(const QString &url);

// The local file name for a name taken from a URL: trimmed, with separators, the characters
// " * : < > ? | and control characters replaced by "_", at most 200 characters (the extension
// kept); empty when nothing usable is left ("", ".", "..").
QString downloadFileName(const QString &urlFileName);

} // namespace vantrel
