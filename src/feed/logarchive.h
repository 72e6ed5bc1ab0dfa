#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;

namespace vantrel {

class IniFile;

// Packing closed session logs into zip archives and sending them to the FTP server named in
// "logging.config". Stateless free routines; any thread. Uploading blocks the caller for as
// long as the transfer takes, so the shell runs it away from the main thread and posts the
// announcements back in order.

// Section [FTP] of the upload configuration. The password is never written to a log or shown.
struct LoggingConfig
{
    QString HostName; // empty: no upload; "host" or "host:port"
    QString UserName;
    QString Password;
    bool Passive = true;
    QString HostDirName; // remote folder
    // True (the default): no login unless the server takes the connection to TLS first, so the
    // password never travels in the clear. False only where the user wrote "RequireTLS=0": TLS
    // is still used when offered, and every upload announces a warning.
    bool RequireTLS = true;
    // Where these settings were read, so that a message can tell the user what to change.
    QString File;
    QString Section;

    // From section [FTP], or the named section with the same keys (the support server's account).
    static LoggingConfig read(const IniFile &config);
    static LoggingConfig read(const IniFile &config, const QString &section);
};

// The upload configuration in use: the settings base path with "_logging.config" in place of
// its extension, else "logging.config" in the data folder; empty when neither exists.
QString FindLoggingConfig(const QString &settingsBasePath, const QString &dataFolder);

// Writes a configuration readable by its owner only (it holds passwords), replacing the file
// only when complete.
bool WriteOwnerOnlyConfig(const QString &fileName, const IniFile &ini);

// Writes the upload settings into that configuration; its other sections stay.
bool WriteLoggingConfig(const QString &fileName, const LoggingConfig &config);

// Polled while a long step runs; true stops it.
using CancelCheck = std::function<bool()>;

// Packs the closed log (and, when not empty, the file of that name from the log's folder) with
// the highest compression into the log's name with ".zip", replacing an older archive of that
// name. Returns the archive's path, empty on failure with the reason in *error. A cancelled
// packing leaves no archive (an older one stays as it was).
QString ZipClosedLog(const QString &closedLog, const QString &extraFileName, QString *error,
    const CancelCheck &cancelled = {});

// Cancelled: stopped by UploadOptions::cancelled; nothing more is tried.
enum class UploadOutcome {
    Sent,
    SentSecondAttempt,
    NotSent,
    CouldNotConnect,
    NoTls, // the server answered but would not take the connection to TLS
    Cancelled,
};

struct UploadResult
{
    UploadOutcome outcome = UploadOutcome::NotSent;
    QString announcement; // the text for the announcement list
};

// The warning announced before the outcome of every upload whose settings allow a login without
// TLS; empty when they do not.
QString PlainLoginWarning(const LoggingConfig &config);

struct UploadOptions
{
    std::chrono::seconds connectTimeout {15};
    // A server that stops answering (a reply or transfer bytes) for this long is given up.
    std::chrono::seconds stallTimeout {60};
    std::function<QDateTime()> clock; // local time of the announcements; tests pin it
    // Polled at least once a second while connecting and transferring.
    CancelCheck cancelled;
};

// Sends the archive to HostDirName + "/" + its file name, and tries the transfer once more
// when the first one fails after logging in.
UploadResult UploadArchive(
    const QString &archive, const LoggingConfig &config, const UploadOptions &options = {});

// The archiving end of closing a session (after SessionLog::CloseSession returned the closed
// log): finds the configuration, packs and uploads, and hands each announcement to announce.
// Nothing happens without a configuration file or a closed log; without a host name the archive
// is made but not sent. extraFileName: the live CSV's file name when it is saved automatically,
// else empty. A cancelled run (options.cancelled) announces nothing.
void ArchiveClosedLog(const QString &closedLog, const QString &extraFileName,
    const QString &settingsBasePath, const QString &dataFolder,
    const std::function<void(const QString &)> &announce, const UploadOptions &options = {});

// Archives closed logs away from the caller's thread, one after another in the order they were
// handed in, so their announcements keep that order. Owned by the live session and used from
// its thread. announce runs on the archiving thread and never after cancelAndWait returned.
// At exit, cancelAndWait (also run by the destructor) stops what is queued, cancels the running
// transfer and waits a few seconds at most, so a server that never answers cannot hold up
// closing.
class LogArchiver
{
public:
    using Announce = std::function<void(const QString &text)>;

    static constexpr std::chrono::milliseconds ExitWait {3000};

    // options: time-outs and clock for every upload; its cancelled check is the archiver's own.
    explicit LogArchiver(Announce announce, UploadOptions options = {});
    ~LogArchiver();
    LogArchiver(const LogArchiver &) = delete;
    LogArchiver &operator=(const LogArchiver &) = delete;

    // Queues ArchiveClosedLog for the closed log; does nothing after cancelAndWait.
    void archive(const QString &closedLog, const QString &extraFileName,
        const QString &settingsBasePath, const QString &dataFolder);

    // Drops the queued logs, cancels the running one and waits for it at most maxWait. True when
    // nothing runs any more. A job that outlives the wait (stuck in the system's name lookup)
    // ends on its own later and touches nothing of the owner's.
    bool cancelAndWait(std::chrono::milliseconds maxWait = ExitWait);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    UploadOptions m_options;
    QThreadPool *m_pool; // owned; left running only when a job outlives cancelAndWait
    bool m_poolIdle = true;
};

} // namespace vantrel
