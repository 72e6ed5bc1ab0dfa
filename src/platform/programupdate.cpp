/*
 * Finds, fetches and installs a new version of the program in three separate steps. CheckForUpdate
 * reads a small INI file from the server, and IsNewerVersion compares its version with the running
 * one. DownloadPackage stores the package and its ".sig" file side by side, where InstallPackage
 * looks for the signature by default. InstallPackage verifies the signature before it unpacks or
 * copies anything, then swaps the program by renames, keeping the old one as a backup. Each step
 * reports through log lines and a result value, and its caller decides whether to go on to the
 * next.
 */
#include "platform/programupdate.h"

#include "platform/archive.h"
#include "platform/download.h"
#include "platform/inifile.h"
#include "platform/streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

#ifndef VANTREL_UPDATE_PUBLIC_KEY
// Must be a string literal of hexadecimal digits, since BuiltInUpdateKey pastes it into
// QByteArrayLiteral; a build sets its own by defining the macro beforehand.
#define VANTREL_UPDATE_PUBLIC_KEY ""
#endif

namespace vantrel {

namespace {

const QString UpdaterSection = u"Updater"_s;
// Used as the default when the information file has no version or date, and compared against
// later, so a server that writes this very text also counts as giving no version.
const QString NotAvailable = u"N/A"_s;

// The bounds of each kind of file fetched: the information file and the version report are a
// few lines, a signature is 64 bytes.
constexpr qint64 InfoMaxBytes = 64 * 1024;
constexpr qint64 SignatureMaxBytes = 1024;
// What of an information file without a version is shown: enough to read a server's error page.
constexpr qsizetype ShownInfoLines = 20;
constexpr qsizetype ShownLineLength = 200;
constexpr int CheckDeadlineSeconds = 60;

QString failureText(const std::exception &error)
{
    // A DownloadError may carry a reason of its own, which is preferred; with an empty reason, or
    // any other exception, what() is shown.
    if (const auto *download = dynamic_cast<const DownloadError *>(&error))
        if (!download->why().isEmpty())
            return download->why();
    return QString::fromUtf8(error.what());
}

bool isHttps(const QString &url)
{
    return QUrl(url).scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
}

QString withFolderSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The file's bytes when it holds at most maxBytes; a larger file is never read.
QByteArray readBounded(const QString &fileName, qint64 maxBytes, bool *ok)
{
    QFile file(fileName);
    *ok = file.open(QIODevice::ReadOnly) && file.size() <= maxBytes;
    if (!*ok)
        return {};
    // One byte more than allowed is asked for, so a file that grew after the size check is
    // noticed: with a limit of 1024, reading 1025 bytes gives failure, while exactly 1024 passes.
    QByteArray data = file.read(maxBytes + 1);
    *ok = data.size() <= maxBytes;
    return *ok ? data : QByteArray();
}

// The name that the program's file has inside a ".zip" package: an entry of the program's own
// name, or else the first one of its extension (a program with one).
QString programEntry(const QString &archive, const QString &programName)
{
    const QString suffix = QFileInfo(programName).suffix();
    QString sameSuffix;
    for (const ZipEntryInfo &entry : ReadZipEntries(archive)) {
        if (entry.isDir || entry.isLink)
            continue;
        const QString name = QFileInfo(entry.name).fileName();
        if (name.compare(programName, Qt::CaseInsensitive) == 0)
            return entry.name;
        // Just remembered, since a later entry may still have the program's own name: for
        // "app.exe", an archive with "setup.exe" and then "bin/App.exe" gives "bin/App.exe".
        if (!suffix.isEmpty() && sameSuffix.isEmpty()
            && QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
            sameSuffix = entry.name;
    }
    return sameSuffix;
}

bool defaultFolderWritable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// "major.minor.release.build" as four numbers; missing parts are 0. Empty when a part is not a
// number or there are more than four.
std::optional<std::array<int64_t, 4>> VersionParts(const QString &text)
{
    // "4.1" becomes 4, 1, 0, 0. An empty text still splits into one empty part, which is not a
    // number, so it gives no version at all.
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() > 4)
        return std::nullopt;
    std::array<int64_t, 4> numbers {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const QString part = parts.at(i).trimmed();
        numbers[size_t(i)] = part.toLongLong(&ok);
        if (!ok || numbers[size_t(i)] < 0)
            return std::nullopt;
    }
    return numbers;
}

UpdateInfo ReadUpdateInfo(const QString &fileName)
{
    const IniFile ini(fileName);
    UpdateInfo info;
    info.version = ini.readString(UpdaterSection, u"Version"_s, NotAvailable).trimmed();
    info.dateText = ini.readString(UpdaterSection, u"date"_s, NotAvailable).trimmed();
    info.date = QDate::fromString(info.dateText, u"MM/dd/yyyy"_s);
    // The second format takes dates without leading zeros, such as a month written "3" instead of
    // "03"; when both fail the date stays invalid and dateText still holds what was written.
    if (!info.date.isValid())
        info.date = QDate::fromString(info.dateText, u"M/d/yyyy"_s);
    info.url = ini.readString(UpdaterSection, u"URL"_s, QString()).trimmed();
    return info;
}

} // namespace

bool IsNewerVersion(const QString &update, const QString &current)
{
    const auto newer = VersionParts(update);
    const auto running = VersionParts(current);
    // Arrays compare from the first number on, as numbers and not as text: "4.10" is newer than
    // "4.9.7" because 10 is greater than 9. Equal versions are not newer, and a text that cannot
    // be read on either side, such as "N/A", gives false.
    return newer && running && *newer > *running;
}

VersionLabel UpdateVersionLabel(const QString &current, const QString &update)
{
    if (IsNewerVersion(update, current))
        return {u"Current: "_s + current + u". New version available: "_s + update + u'.', true};
    return {u"Current: "_s + current + u" is up to date ("_s + update + u")."_s, false};
}

QString UpdateCheckAddress(const QString &updateFolderUrl, const QString &programFile)
{
    // The last extension is replaced, not all of them: "tool.v2.exe" asks for "tool.v2.txt".
    return withFolderSlash(updateFolderUrl) + QFileInfo(programFile).completeBaseName() + u".txt"_s;
}

QByteArray BuiltInUpdateKey()
{
    const QByteArray key = QByteArray::fromHex(QByteArrayLiteral(VANTREL_UPDATE_PUBLIC_KEY));
    // A key of the wrong length is turned into an empty one, which VerifySignature refuses for its
    // size.
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

bool VerifySignature(
    const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    // libsodium takes bare pointers and reads a fixed number of bytes from the signature and the
    // key, so shorter arrays would be read past their end.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature.constData()),
               reinterpret_cast<const unsigned char *>(data.constData()),
               static_cast<unsigned long long>(data.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

bool VerifyFileSignature(const QString &fileName, qint64 maxBytes, const QByteArray &signature,
    const QByteArray &publicKey)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return false;
    // An empty file cannot be mapped, so its signature is checked over no data at all.
    if (file.size() == 0)
        return VerifySignature(QByteArray(), signature, publicKey);
    // Mapped, not read: the system pages the file in as the check walks it, so a large package
    // does not take its size in memory.
    uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return false;
    // fromRawData does not copy, so the mapping has to last until the check has returned;
    // unmapping comes after it for that reason.
    const bool valid = VerifySignature(
        QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(file.size())),
        signature, publicKey);
    file.unmap(mapped);
    return valid;
}

UpdateCheck CheckForUpdate(const UpdateCheckRequest &request)
{
    UpdateCheck result;
    if (!isHttps(request.checkUrl)) {
        result.log << u"The update server's address must begin with https: "_s
                + UrlForDisplay(request.checkUrl);
        return result;
    }
    const QString version = request.currentVersion.trimmed();
    // Encoding keeps a space or "&" in the version from breaking the query: "4.1 b" is sent as
    // "4.1%20b". The encoded text is plain ASCII, so fromLatin1 loses nothing.
    const QString query = u"?version="_s + QString::fromLatin1(QUrl::toPercentEncoding(version));
    DownloadOptions options;
    options.downloadFolder = request.cacheFolder;
    options.caFile = request.caFile;
    options.progress = request.progress;
    options.cancelled = request.cancelled;
    options.maxBytes = InfoMaxBytes;
    options.deadlineSeconds = CheckDeadlineSeconds;

    // Everything up to and including the last slash, so the report goes to a "Register/" folder
    // beside the information file.
    const QString folderUrl = request.checkUrl.left(request.checkUrl.lastIndexOf(u'/') + 1);
    const QString reportUrl = folderUrl + u"Register/"_s + query;
    // The answer is not used. Its name must not end in ".tmp": the download's own temporary file
    // would have the same name.
    options.fileName = u"register.txt"_s;
    try {
        DownloadFile(reportUrl, QString(), options);
    } catch (const std::exception &) {
        result.log << u"Could not register version info: "_s + UrlForDisplay(reportUrl);
    }
    if (const QString reportFile = DownloadTarget(reportUrl, options); !reportFile.isEmpty()) {
        QFile::remove(reportFile);
        // A copy of an earlier answer, kept by the download when that one was not deleted.
        QFile::remove(QFileInfo(reportFile).path() + u"/register.bak"_s);
    }

    result.log << u"Connecting to server: "_s + UrlForDisplay(request.checkUrl);
    const QString infoUrl = request.checkUrl + query;
    options.fileName = ExtractUrlFileName(request.checkUrl, u"/"_s);
    const QString infoFile = DownloadTarget(infoUrl, options);
    try {
        DownloadFile(infoUrl, QString(), options);
    } catch (const std::exception &error) {
        // The reason (a refused certificate, no answer, not found) is what the user can act on.
        result.log << u"Could not reach update server: "_s + UrlForDisplay(infoUrl) + u": "_s
                + failureText(error);
        return result;
    }
    if (!QFile::exists(infoFile)) {
        result.log << infoFile + u" not found."_s;
        return result;
    }

    result.info = ReadUpdateInfo(infoFile);
    if (result.info.version == NotAvailable) {
        bool ok = false;
        // An error page in place of the file shows what the server said, its start only.
        const QStringList lines
            = QString::fromUtf8(readBounded(infoFile, InfoMaxBytes, &ok)).split(u'\n');
        for (qsizetype i = 0; i < std::min(lines.size(), ShownInfoLines); ++i)
            result.log << lines.at(i).left(ShownLineLength);
        result.log << u"Connection to Server failed. Update Information not available. Please "
                      u"try again later."_s;
        return result;
    }
    result.reached = true;
    result.log << u"Version="_s + result.info.version;
    // A date that cannot be read is shown as written; it does not end the check.
    result.log << u"Updated "_s
            + (result.info.date.isValid() ? result.info.date.toString(u"MM/dd/yyyy"_s)
                                          : result.info.dateText);
    result.log << u"URL:"_s + (result.info.url.isEmpty() ? NotAvailable : result.info.url);
    return result;
}

QString PackageFileName(const QString &packageUrl)
{
    // The query and fragment are dropped before the name is taken: an address ending in
    // "pkg.zip?x=1" is cut to one ending in "pkg.zip".
    return downloadFileName(ExtractUrlFileName(
        QUrl(packageUrl).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(), u"/"_s));
}

PackageDownload DownloadPackage(const PackageDownloadRequest &request)
{
    PackageDownload result;
    const QString name = PackageFileName(request.packageUrl);
    if (name.isEmpty())
        return result;
    DownloadOptions options;
    options.downloadFolder = request.downloadFolder;
    options.fileName = name;
    options.caFile = request.caFile;
    options.progress = request.progress;
    options.cancelled = request.cancelled;
    options.maxBytes = request.maxBytes;
    options.showMessage = [&result](const QString &text) { result.messages << text; };
    // Set before the address check and the transfers, so a filled packageFile does not mean that
    // the package has arrived; only ready does.
    result.packageFile = DownloadTarget(request.packageUrl, options);
    if (result.packageFile.isEmpty())
        return result;
    const QString folder = withFolderSlash(QFileInfo(result.packageFile).path());
    if (!isHttps(request.packageUrl)) {
        result.log << u"The update package's address must begin with https: "_s
                + UrlForDisplay(request.packageUrl);
        return result;
    }

    // The address may carry a user's password; logs reach support packages.
    result.log << u"Downloading "_s + UrlForDisplay(request.packageUrl) + u" to "_s
            + result.packageFile;
    // A signature left from an earlier package must never stand for this one.
    QFile::remove(result.packageFile + u".sig"_s);
    try {
        if (!DownloadFile(request.packageUrl, QString(), options))
            return result;
        const QUrl signatureUrl = QUrl(request.packageUrl);
        QUrl withSig = signatureUrl;
        // Added to the path and not to the whole address, so a query stays behind it:
        // "pkg.zip?x=1" becomes "pkg.zip.sig?x=1".
        withSig.setPath(signatureUrl.path() + u".sig"_s);
        options.fileName = name + u".sig"_s;
        options.progress = nullptr;
        options.maxBytes = SignatureMaxBytes;
        if (!DownloadFile(withSig.toString(), QString(), options))
            return result;
    } catch (const std::exception &error) {
        result.log << u"*** Download failed: "_s + QString::fromUtf8(error.what());
        return result;
    }
    result.log << u"Update "_s + name + u" downloaded, "_s
            + QString::number(QFileInfo(result.packageFile).size()) + u" bytes to "_s + folder;
    // Reached only when both files have been fetched. The signature has not been checked yet;
    // InstallPackage does that.
    result.ready = true;
    return result;
}

QString ProgramBackupPath(const QString &programFile, const QString &version)
{
    const QFileInfo info(programFile);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return info.absoluteDir().filePath(
        info.completeBaseName() + u"_V"_s + version.trimmed() + suffix);
}

QStringList DeleteProgramBackups(const QString &programFile)
{
    const QFileInfo program(programFile);
    const QString suffix = program.suffix().isEmpty() ? QString() : u'.' + program.suffix();
    // Matches the names ProgramBackupPath builds from versions of one to four numbers. For
    // "app.exe", "app_V4.1.exe" is deleted, while "app_V4.1b.exe" and "other_V4.1.exe" stay. The
    // names are escaped so that a dot in them stands for a dot and nothing else.
    const QRegularExpression pattern(u"^"_s + QRegularExpression::escape(program.completeBaseName())
            + uR"(_V\d+(\.\d+){0,3})"_s + QRegularExpression::escape(suffix) + u"$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QDir folder = program.absoluteDir();
    const QString running = program.absoluteFilePath();
    QStringList deleted;
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Links are passed over, and so is the program file itself; the list returned holds just
        // the files whose removal succeeded.
        if (file.isSymLink() || !pattern.match(file.fileName()).hasMatch()
            || file.absoluteFilePath() == running)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            deleted << file.absoluteFilePath();
    }
    return deleted;
}

InstallResult InstallPackage(const InstallRequest &request)
{
    InstallResult result;
    const QFileInfo package(request.packageFile);
    QString fileName = package.fileName();
    const QString folder = withFolderSlash(package.absolutePath());
    result.log << u"Installing "_s + fileName;

    const QString signatureFile
        = request.signatureFile.isEmpty() ? request.packageFile + u".sig"_s : request.signatureFile;
    bool signatureRead = false;
    const QByteArray signature = readBounded(signatureFile, SignatureMaxBytes, &signatureRead);
    // Comes before the unpacking and copying below, so a package that is too large, unreadable or
    // wrongly signed leaves the program's folder untouched.
    if (!signatureRead
        || !VerifyFileSignature(
            request.packageFile, request.maxPackageBytes, signature, request.publicKey)) {
        result.outcome = InstallOutcome::Refused;
        result.log << u"*** The update package "_s + fileName
                + u" carries no valid signature. Nothing was installed."_s;
        result.message = u"The update package is not signed by the program's maker and was not "
                         u"installed. Please download the update again."_s;
        return result;
    }

    const QFileInfo program(request.programFile);
    const QString programFolder = program.absolutePath();
    const auto writable = request.folderWritable ? request.folderWritable : defaultFolderWritable;
    if (!writable(programFolder)) {
        result.outcome = InstallOutcome::NotWritable;
        result.log << u"The program's folder "_s + programFolder + u" cannot be written."_s;
        result.message = u"The program's folder "_s + programFolder
            + u" cannot be written. Please update the program through the package manager."_s;
        return result;
    }

    // A package that is not a ".zip" is taken to be the new program file itself.
    QString newFile = request.packageFile;
    if (package.suffix() == u"zip"_s) {
        result.log << u"Decompressing "_s + fileName;
        try {
            const QString entry = programEntry(request.packageFile, program.fileName());
            UnzipWithBackup(request.packageFile, folder);
            // Without a fitting entry both names still refer to the archive, which the name
            // comparison below then refuses, unless the program is called the same.
            if (!entry.isEmpty()) {
                newFile = folder + entry;
                fileName = QFileInfo(entry).fileName();
            }
        } catch (const ArchiveError &error) {
            result.outcome = InstallOutcome::Refused;
            result.log << u"*** "_s + QString::fromStdString(error.what());
            result.message
                = u"The update package cannot be unpacked safely and was not installed."_s;
            return result;
        }
    }

    // programEntry may settle for an entry that shares only the extension, and such a file is
    // stopped here: "setup.exe" does not replace "app.exe". A mere difference in case is accepted.
    if (fileName.toUpper() != program.fileName().toUpper()) {
        result.outcome = InstallOutcome::DifferentName;
        result.message = u"Different filename: "_s + fileName + u"<>"_s + program.fileName()
            + u" ("_s + program.absoluteFilePath() + u')';
        result.log << result.message;
        return result;
    }

    result.log << u"Updating "_s + fileName;
    const QString programPath = program.absoluteFilePath();
    const QString backup = ProgramBackupPath(programPath, request.currentVersion);
    // The new file is put beside the program first, so the final step is a rename within one
    // folder and cannot leave a half-copied program behind.
    const QString staged = QDir(programFolder).filePath(u'.' + program.fileName() + u".new"_s);
    // QFile::copy does not overwrite, so a file left by an interrupted run would make every later
    // copy fail.
    QFile::remove(staged);
    // The program itself has not been touched yet, so a failed copy leaves the present version in
    // use.
    if (!QFile::copy(newFile, staged)) {
        result.log << u"*** Copy downloaded file from: "_s + newFile + u" to "_s + staged
                + u" failed."_s;
        result.message = u"*** Unable to rename update file from: "_s + newFile + u" to "_s
            + programPath + u'.';
        return result;
    }
    // The downloaded file need not be executable; taking over the old program's permissions keeps
    // the new one startable in the same way.
    QFile::setPermissions(staged, program.permissions());

    // QFile::rename does not replace an existing file, so an old backup of the same version has to
    // go first. A failed deletion is only logged here, and the rename below then fails and ends
    // the installation.
    if (QFile::exists(backup)) {
        if (QFile::remove(backup))
            result.log << u"Previous version backup found. Delete backup file: "_s + backup;
        else
            result.log << u"*** Previous version backup found. Delete backup file: "_s + backup
                    + u" failed."_s;
    }
    const QString renameText = u"Previous version found. Rename previous version to backup file "
                               u"from: "_s
        + programPath + u" to "_s + backup;
    if (!QFile::rename(programPath, backup)) {
        result.log << u"*** "_s + renameText + u" failed."_s;
        QFile::remove(staged);
        result.message = u"*** Unable to rename current version: "_s + programPath
            + u". Please move, rename or delete file and try again."_s;
        return result;
    }
    result.log << renameText;
    const QString moveText = u"Rename downloaded file from: "_s + newFile + u" to "_s + programPath;
    // Between the two renames no file has the program's name, so a failure here moves the backup
    // back under it.
    if (!QFile::rename(staged, programPath)) {
        result.log << u"*** "_s + moveText + u" failed."_s;
        QFile::remove(staged);
        QFile::rename(backup, programPath);
        result.message = u"*** Unable to rename update file from: "_s + newFile + u" to "_s
            + programPath + u'.';
        return result;
    }
    result.log << moveText + u". Update software."_s;
    result.outcome = InstallOutcome::Installed;
    return result;
}

} // namespace vantrel
