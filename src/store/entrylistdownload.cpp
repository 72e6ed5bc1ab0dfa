/*
 * Fetches entry-list files one after another into the download folder and moves each one into the
 * data folder. GetEntryListFiles takes its work list from addresses, calls DownloadFile for each
 * item and passes the result to moveOver; failures are announced through failureText and the loop
 * goes on. A cancel or the end of the common deadline leaves the loop, and the files moved until
 * then are still returned. The callbacks are called on the thread that runs the command.
 */
#include "store/entrylistdownload.h"

#include "platform/download.h"
#include "platform/systeminfo.h"
#include "store/entrylist.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Bytes moved per read in moveOver, so a file is not held in memory whole.
constexpr qint64 CopyChunkBytes = 64 * 1024;

// One file to fetch: where it lies on the server and its name in both local folders.
struct EntryListAddress
{
    QString url;
    QString localName;
};

// Lists the main pair first, then a text and an INI address per class, in the order in which they
// are fetched.
std::vector<EntryListAddress> addresses(const QStringList &classNames, const QString &server)
{
    QString base = server;
    // EntryListServerPath begins with a slash, so slashes at the end of the server address would
    // be doubled.
    while (base.endsWith(u'/'))
        base.chop(1);
    base += QString::fromUtf16(EntryListServerPath);
    std::vector<EntryListAddress> result {
        {base + u"EntryList.txt"_s, u"EntryList.txt"_s},
        {base + u"EntryList.ini"_s, u"EntryList.ini"_s},
    };
    for (const QString &className : classNames) {
        // The server address carries the class name itself, percent-encoded: "GT 3" becomes
        // "GT%203". The local name is cleaned separately, so the two can differ.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(className));
        for (const QString &extension : {u".txt"_s, u".ini"_s}) {
            const QString localName = EntryListClassFileName(className, extension);
            // A class name that yields no file name is left out, as there would be nowhere to
            // store its files.
            if (!localName.isEmpty())
                result.push_back({base + encoded + extension, localName});
        }
    }
    return result;
}

// Puts the downloaded file in place of moved: written beside it and renamed over it, so a step
// that fails leaves the earlier list whole. The download is removed once it is in place.
bool moveOver(const QString &downloaded, const QString &moved, QString *error)
{
    QFile source(downloaded);
    QSaveFile target(moved);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    if (!target.open(QIODevice::WriteOnly)) {
        *error = target.errorString();
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(CopyChunkBytes);
        // An empty chunk before the end of the source means a failed read, so the error text comes
        // from the source; a short write takes it from the target.
        if (chunk.isEmpty() || target.write(chunk) != chunk.size()) {
            *error = chunk.isEmpty() ? source.errorString() : target.errorString();
            target.cancelWriting();
            return false;
        }
    }
    // Until this call the new content is in a temporary file; commit renames it over the earlier
    // list.
    if (!target.commit()) {
        *error = target.errorString();
        return false;
    }
    // Closed before removal, since Windows does not delete a file that is still open. The result
    // of the removal is not checked: the list is already in place, so the move counts as done.
    source.close();
    QFile::remove(downloaded);
    return true;
}

// What the user reads when one file did not come: what happened, so the user knows what to do.
QString failureText(const QString &address, const DownloadError &error)
{
    switch (error.reason()) {
    case DownloadError::Reason::NotFound:
        return address + u" not found."_s;
    case DownloadError::Reason::Refused:
        return address + u" not downloaded: the server refused the connection or is unknown."_s;
    case DownloadError::Reason::NoAnswer:
        return address + u" not downloaded: the server did not answer."_s;
    case DownloadError::Reason::TooLarge:
        return address + u" not downloaded: the file is larger than an entry list can be."_s;
    // Other reasons show why() when it has text and fall back on what(), so the line does not end
    // after the colon.
    default:
        return address + u" not downloaded: "_s
            + (error.why().isEmpty() ? QString::fromUtf8(error.what()) : error.why());
    }
}

} // namespace

QStringList GetEntryListFiles(
    const QStringList &classNames, const EntryListDownloadOptions &options)
{
    // Calling an empty std::function throws, so the optional callback is tested here once for all
    // the messages below.
    const auto announce = [&options](const QString &text) {
        if (options.announce)
            options.announce(text);
    };
    const QString downloads = options.downloadFolder.isEmpty()
        ? GetKnownFolderPath(KnownFolder::Downloads)
        : options.downloadFolder;
    DownloadOptions download;
    download.downloadFolder = downloads;
    download.showMessage = options.showMessage;
    download.cancelled = options.cancelled;
    download.maxBytes = options.maxFileBytes;
    download.stallSeconds = options.stallSeconds;
    // A limit of zero or less is raised to one second, so that the deadline has not already passed
    // when the loop starts.
    const QDeadlineTimer deadline(std::chrono::seconds(std::max(1, options.deadlineSeconds)));

    QStringList arrived;
    const std::vector<EntryListAddress> all = addresses(classNames, options.serverAddress);
    for (size_t i = 0; i < all.size(); ++i) {
        const EntryListAddress &address = all[i];
        if (options.cancelled && options.cancelled()) {
            announce(u"Get Entry List cancelled."_s);
            break;
        }
        // The rest of the time, in milliseconds, is rounded up to whole seconds for the transfer:
        // 1500 left gives 2, and 200 left gives 1 rather than 0.
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            announce(u"Get Entry List stopped: the server took too long."_s);
            break;
        }
        // One deadline for the whole command: each transfer gets what is left of it.
        download.deadlineSeconds = int(std::max<qint64>(1, (left + 999) / 1000));
        if (options.progress)
            options.progress(int(i), int(all.size()));
        // Must name the same folder and file as the download options, because moveOver looks for
        // the arrived file here.
        const QString target = QDir(downloads).filePath(address.localName);
        const QString shown = UrlForDisplay(address.url);
        announce(u"Downloading "_s + shown + u" to "_s + target);
        download.fileName = address.localName;
        // A false result passes on to the next file without an announcement from here; exceptions
        // are announced below, and only a cancel ends the loop.
        try {
            if (!DownloadFile(address.url, QString(), download))
                continue;
        } catch (const DownloadError &error) {
            if (error.reason() == DownloadError::Reason::Cancelled) {
                announce(u"Get Entry List cancelled."_s);
                break;
            }
            announce(failureText(shown, error));
            continue;
        } catch (const std::exception &error) {
            announce(shown + u" not downloaded: "_s + QString::fromUtf8(error.what()));
            continue;
        }
        const QString moved = QDir(options.dataFolder).filePath(address.localName);
        QString error;
        if (!moveOver(target, moved, &error)) {
            // The download stays where it arrived, and the earlier list in the data folder.
            announce(u"Downloaded "_s + target + u", NOT renamed to "_s + moved + u": "_s + error);
            continue;
        }
        // Added after the move has succeeded, so the caller gets paths that hold the new list.
        arrived << moved;
        announce(u"Downloaded "_s + target + u", renamed to "_s + moved);
    }
    return arrived;
}

} // namespace vantrel
