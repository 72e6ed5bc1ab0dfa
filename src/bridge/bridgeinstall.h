#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// Installing the bridge program from its signed archive. Blocking and stateless, so the window
// runs it off the main thread. Any thread.
struct TavrinInstallRequest
{
    QString archiveUrl; // https only; empty: no address is set, nothing is fetched
    QString downloadFolder;
    QString caFile; // certificates to trust instead of the system's; empty: the system's
    QByteArray publicKey; // the archive's detached signature must verify with it
    QString programFolder; // unpacked here when it can be written,
    QString dataFolder; // else here
    // Whether a folder can be written; empty: ask the file system.
    std::function<bool(const QString &folder)> folderWritable;
};

enum class TavrinInstallOutcome {
    NoAddress, // no archive address is set
    NotDownloaded, // the archive or its signature did not arrive
    Refused, // bad signature, or an entry that would leave the folder: nothing unpacked
    NoProgram, // unpacked, but the archive holds no bridge program
    Installed,
};

struct TavrinInstallResult
{
    TavrinInstallOutcome outcome = TavrinInstallOutcome::NotDownloaded;
    QString folder; // where the archive was unpacked
    QStringList log;
};

// Downloads the archive with its signature, verifies both and every entry name before anything
// is unpacked, unpacks it, and copies the bridge program to the telemetry bridge's name.
TavrinInstallResult InstallTavrinBridge(const TavrinInstallRequest &request);

// The user's message for a result that installed nothing; empty for an installed program.
QString TavrinInstallMessage(const TavrinInstallResult &result);

} // namespace vantrel
