#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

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
    bool RequireTLS = false; // refuse to log in without TLS; otherwise TLS is used when offered

    static LoggingConfig read(const IniFile &config);
};

// The upload configuration in use: the settings base path with "_logging.config" in place of
// its extension, else "logging.config" in the data folder; empty when neither exists.
QString FindLoggingConfig(const QString &settingsBasePath, const QString &dataFolder);

// Writes the configuration readable by its owner only (it holds a password), replacing the
// file only when complete.
bool WriteLoggingConfig(const QString &fileName, const LoggingConfig &config);

// Packs the closed log (and, when not empty, the file of that name from the log's folder) with
// the highest compression into the log's name with ".zip", replacing an older archive of that
// name. Returns the archive's path, empty on failure with the reason in *error.
QString ZipClosedLog(const QString &closedLog, const QString &extraFileName, QString *error);

enum class UploadOutcome { Sent, SentSecondAttempt, NotSent, CouldNotConnect };

struct UploadResult
{
    UploadOutcome outcome = UploadOutcome::NotSent;
    QString announcement; // the text for the announcement list
};

struct UploadOptions
{
    std::chrono::seconds connectTimeout {15};
    std::function<QDateTime()> clock; // local time of the announcements; tests pin it
};

// Sends the archive to HostDirName + "/" + its file name, and tries the transfer once more
// when the first one fails after logging in.
UploadResult UploadArchive(
    const QString &archive, const LoggingConfig &config, const UploadOptions &options = {});

// The archiving end of closing a session (after SessionLog::CloseSession returned the closed
// log): finds the configuration, packs and uploads, and hands each announcement to announce.
// Nothing happens without a configuration file or a closed log; without a host name the archive
// is made but not sent. extraFileName: the live CSV's file name when it is saved automatically,
// else empty.
void ArchiveClosedLog(const QString &closedLog, const QString &extraFileName,
    const QString &settingsBasePath, const QString &dataFolder,
    const std::function<void(const QString &)> &announce, const UploadOptions &options = {});

} // namespace vantrel
