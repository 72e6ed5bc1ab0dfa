#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// The program updater's headless steps: reading versions and the update information file,
// checking for an update, fetching a package with its detached signature, and replacing the
// program file with a verified package. Each step is blocking and stateless, so the updater
// window runs it on a worker thread; log lines come back in the result. Any thread.

// True when update is a newer version than current, part by part as numbers (4.2.10.0 is newer
// than 4.2.9.7). A text that is no version is never newer, nor is anything newer than one.
bool IsNewerVersion(const QString &update, const QString &current);

// The version label's text and whether it announces a new version.
struct VersionLabel
{
    QString text;
    bool newVersion = false;
};
VersionLabel UpdateVersionLabel(const QString &current, const QString &update);

// Section [Updater] of the update information file.
struct UpdateInfo
{
    QString version = QStringLiteral("N/A");
    QString dateText; // as written
    QDate date; // "mm/dd/yyyy"; null when the text is no such date
    QString url; // the package; empty when absent
};

// The information file's address: the update folder's address (ending in "/") followed by the
// program file's base name and ".txt".
QString UpdateCheckAddress(const QString &updateFolderUrl, const QString &programFile);

// The public key that update packages are signed with (32 bytes); empty when the build was made
// without one, and then no package is ever installed.
QByteArray BuiltInUpdateKey();

// True when signature is an Ed25519 detached signature of data by publicKey.
bool VerifySignature(
    const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

// The largest update package taken, downloaded or installed.
inline constexpr qint64 MaxPackageBytes = 256LL * 1024 * 1024;

// VerifySignature over a file's bytes, checked from the file without reading it into memory;
// false for a file larger than maxBytes, which is not looked at.
bool VerifyFileSignature(const QString &fileName, qint64 maxBytes, const QByteArray &signature,
    const QByteArray &publicKey);

using TransferProgress = std::function<void(qint64 received, qint64 total)>;

struct UpdateCheckRequest
{
    QString checkUrl; // https only
    QString currentVersion;
    QString cacheFolder; // receives the information file
    QString caFile; // certificates to trust instead of the system's; empty: the system's
    TransferProgress progress;
    std::function<bool()> cancelled; // polled during the transfers; true ends them
};

struct UpdateCheck
{
    bool reached = false; // the information file arrived and names a version
    UpdateInfo info;
    QStringList log;
};

// Reports the running version (nothing about the machine or the user), then fetches and reads
// the information file. Failures are logged, never thrown.
UpdateCheck CheckForUpdate(const UpdateCheckRequest &request);

// The package's local file name: the address's last part, decoded and cleaned.
QString PackageFileName(const QString &packageUrl);

struct PackageDownloadRequest
{
    QString packageUrl; // https only; its signature is the same address with ".sig" added
    QString downloadFolder;
    QString caFile;
    TransferProgress progress;
    std::function<bool()> cancelled; // polled during the transfers; true ends them
    qint64 maxBytes = MaxPackageBytes; // a larger package is not taken
};

struct PackageDownload
{
    bool ready = false; // package and signature arrived
    QString packageFile;
    QStringList log;
    QStringList messages; // for a message box: files of the download that could not be moved
};
PackageDownload DownloadPackage(const PackageDownloadRequest &request);

// The copy of the replaced program: its path with "_V" + version before the extension.
QString ProgramBackupPath(const QString &programFile, const QString &version);

// Deletes the backups that installations left in the program's folder (names of the
// ProgramBackupPath form for any numeric version); never the running file, never anything else.
// Returns the deleted paths.
QStringList DeleteProgramBackups(const QString &programFile);

struct InstallRequest
{
    QString packageFile;
    QString signatureFile; // empty: packageFile + ".sig"
    QString programFile; // the running program
    QString currentVersion;
    QByteArray publicKey;
    qint64 maxPackageBytes = MaxPackageBytes; // a larger package is refused unread
    // Whether the program's folder can be written; empty: ask the file system.
    std::function<bool(const QString &folder)> folderWritable;
};

enum class InstallOutcome {
    Installed, // the program file was replaced; restart it
    Refused, // signature or package contents not acceptable; nothing replaced
    NotWritable, // the folder belongs to the package manager; nothing replaced
    DifferentName, // the package holds no file of the program's name; nothing replaced
    Failed, // a file step failed; the running program is back in place
};

struct InstallResult
{
    InstallOutcome outcome = InstallOutcome::Failed;
    QStringList log;
    QString message; // for a message box; empty: none
};

// Verifies the package's signature before anything else, unpacks a ".zip" package (every entry
// checked first), then moves the running program to its backup and the new file into its place;
// a failed move puts the program back.
InstallResult InstallPackage(const InstallRequest &request);

} // namespace vantrel
