/*
 * Fetches the bridge program's archive, checks it and unpacks it, then words the outcome for the
 * user. InstallTavrinBridge runs in stages, and each failing stage returns at once with its
 * outcome and the log gathered so far. The order matters: the signature is verified before the
 * archive is opened as a zip, and every entry is checked before one is written.
 * TavrinInstallMessage later needs only the outcome. Nothing is kept between calls.
 */
#include "bridge/bridgeinstall.h"

#include "bridge/bridgeclient.h"
#include "platform/archive.h"
#include "platform/programupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The signature file: 64 bytes; anything much larger is no signature and is not read whole.
QByteArray readTavrinArchiveFile(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened gives an empty array, which goes on to the signature check like
    // any other content.
    return f.open(QIODevice::ReadOnly) ? f.read(1024) : QByteArray();
}

const QString tavrinSupportText
    = u" Please contact support with the bridge log files for help with the installation."_s;

} // namespace

TavrinInstallResult InstallTavrinBridge(const TavrinInstallRequest &request)
{
    TavrinInstallResult result;
    if (request.archiveUrl.isEmpty()) {
        result.outcome = TavrinInstallOutcome::NoAddress;
        result.log << u"No address is set for the bridge program's archive."_s;
        return result;
    }
    PackageDownloadRequest download;
    download.packageUrl = request.archiveUrl;
    download.downloadFolder = request.downloadFolder;
    download.caFile = request.caFile;
    const PackageDownload fetched = DownloadPackage(download);
    result.log << fetched.log;
    if (!fetched.ready) {
        result.outcome = TavrinInstallOutcome::NotDownloaded;
        return result;
    }

    // Set ahead of the checks, so each early return below, whether for the signature, an
    // unreadable zip, its limits or an entry, reports a refusal without setting it again.
    result.outcome = TavrinInstallOutcome::Refused;
    const QByteArray signature = readTavrinArchiveFile(fetched.packageFile + u".sig"_s);
    if (request.publicKey.isEmpty()
        || !VerifyFileSignature(
            fetched.packageFile, MaxPackageBytes, signature, request.publicKey)) {
        result.log << u"The archive's signature does not verify; nothing was installed."_s;
        return result;
    }
    std::vector<ZipEntryInfo> entries;
    try {
        entries = ReadZipEntries(fetched.packageFile);
        CheckZipLimits(entries, UnzipLimits());
    } catch (const std::exception &e) {
        result.log << u"The archive cannot be read: "_s + QString::fromUtf8(e.what());
        return result;
    }
    // This is a pass of its own: if the last of ten entries is refused, none of the nine before it
    // has been written. Links are refused because a later entry could be written through one to a
    // place outside the folder.
    for (const ZipEntryInfo &entry : entries) {
        if (!IsSafeZipEntryName(entry.name) || entry.isLink) {
            result.log << u"The archive's entry "_s + entry.name
                + u" would leave its folder; nothing was installed."_s;
            return result;
        }
    }

    // The default test wants an existing directory, so a program folder that is yet to be created
    // sends the install to the data folder.
    const auto writable = request.folderWritable ? request.folderWritable : [](const QString &f) {
        const QFileInfo info(f);
        return info.isDir() && info.isWritable();
    };
    result.folder = writable(request.programFolder) ? request.programFolder : request.dataFolder;
    const QDir target(result.folder);
    try {
        for (const ZipEntryInfo &entry : entries) {
            const QString file = target.filePath(entry.name);
            if (entry.isDir) {
                QDir().mkpath(file);
                continue;
            }
            // An archive may hold "bin/a.dll" without an entry for "bin/", so the parent folder is
            // made for each file.
            QDir().mkpath(QFileInfo(file).absolutePath());
            ExtractZipEntry(fetched.packageFile, entry.name, file);
        }
    } catch (const std::exception &e) {
        result.outcome = TavrinInstallOutcome::NotDownloaded;
        result.log << u"The archive could not be unpacked: "_s + QString::fromUtf8(e.what());
        return result;
    }
    const QString program = target.filePath(QString::fromUtf16(TavrinBridgeProgram));
    if (!QFile::exists(program)) {
        result.outcome = TavrinInstallOutcome::NoProgram;
        return result;
    }
    const QString telemetry = target.filePath(QString::fromUtf16(TavrinTelemetryBridgeProgram));
    // QFile::copy does not overwrite, so without the removal a repeated install would keep the
    // earlier telemetry copy.
    QFile::remove(telemetry);
    QFile::copy(program, telemetry);
    // The execute bit is added before the permissions are read again for the telemetry copy, so
    // both programs get it.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    QFile::setPermissions(telemetry, QFile::permissions(program));
    result.outcome = TavrinInstallOutcome::Installed;
    result.log << u"The bridge program was installed in "_s + result.folder;
    return result;
}

QString TavrinInstallMessage(const TavrinInstallResult &result)
{
    // There is no default label, so a compiler can warn when a new outcome has no case here.
    switch (result.outcome) {
    case TavrinInstallOutcome::Installed:
        return {};
    case TavrinInstallOutcome::NoAddress:
        return u"kelvoTavrinBridge.exe not installed. No address is set for the bridge "
               "program's archive."_s;
    case TavrinInstallOutcome::NoProgram:
        return u"kelvoTavrinBridge.exe not installed. Could not find kelvoTavrinBridge.exe in "
               "downloaded archive."_s
            + tavrinSupportText;
    case TavrinInstallOutcome::Refused:
        return u"kelvoTavrinBridge.exe not installed. The downloaded archive could not be "
               "verified."_s
            + tavrinSupportText;
    case TavrinInstallOutcome::NotDownloaded:
        break;
    }
    return u"kelvoTavrinBridge.exe not installed. Could not downloaded archive."_s
        + tavrinSupportText;
}

} // namespace vantrel
