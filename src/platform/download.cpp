/*
 * Downloads a file over HTTP with libcurl into a temporary file and swaps it into place once
 * complete, keeping the earlier copy as a backup. DownloadFile drives the steps: DownloadTarget
 * fixes a cleaned path, fetch runs the transfer, and the renames and optional unpacking follow.
 * During the transfer curl calls writeToFile and reportProgress, which share a Transfer on fetch's
 * stack and note there why they stopped it. fetch turns any curl failure into a DownloadError,
 * whose text shows the address only through UrlForDisplay.
 */
#include "platform/download.h"

#include "platform/archive.h"
#include "platform/streams.h"
#include "platform/systeminfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype MaxNameLength = 200;

void initCurl()
{
    // Downloads may start on several threads at once, and curl's global set-up must have run once
    // before the first handle is made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCloser
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

// What the transfer's callbacks share with the code that runs it.
struct Transfer
{
    QFile *file = nullptr;
    const DownloadOptions *options = nullptr;
    qint64 written = 0;
    // curl's result code cannot tell why a callback stopped the transfer, so the callbacks leave
    // the reason in these two flags for reasonOf.
    bool tooLarge = false;
    bool cancelled = false;
};

size_t writeToFile(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const qint64 bytes = qint64(size * count);
    // A server that sends no length, or a false one, is held to the bound here as it streams.
    if (transfer->options->maxBytes > 0
        && transfer->written + bytes > transfer->options->maxBytes) {
        // With maxBytes 1000 and 900 written, a block of 100 still passes, while 101 stops the
        // transfer before any of that block reaches the file.
        transfer->tooLarge = true;
        return 0;
    }
    // A short count makes curl abort the transfer with a write error.
    if (transfer->file->write(data, bytes) != bytes)
        return 0;
    transfer->written += bytes;
    return size * count;
}

// Called at least once a second in every phase, a silent server included.
int reportProgress(void *userData, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const DownloadOptions &options = *transfer->options;
    if (options.cancelled && options.cancelled()) {
        // Returning a value other than 0 makes curl give up the transfer.
        transfer->cancelled = true;
        return 1;
    }
    // curl also calls while nothing has arrived yet; the length is 0 as long as it is unknown.
    if (options.progress && received > 0)
        options.progress(qint64(received), total > 0 ? qint64(total) : -1);
    return 0;
}

bool isHttpsUrl(const QString &url)
{
    return url.trimmed().startsWith(u"https:"_s, Qt::CaseInsensitive);
}

DownloadError::Reason reasonOf(CURLcode rc, const Transfer &transfer)
{
    using Reason = DownloadError::Reason;
    // The flags go before the code: a transfer stopped for its size ends with curl's general write
    // error, which would otherwise come out as Other, just like a full disk.
    if (transfer.cancelled)
        return Reason::Cancelled;
    if (transfer.tooLarge)
        return Reason::TooLarge;
    switch (rc) {
    // Comes from CURLOPT_FAILONERROR for any status of 400 or more, so a 500 is reported as
    // NotFound too.
    case CURLE_HTTP_RETURNED_ERROR:
        return Reason::NotFound;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Reason::Refused;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
        return Reason::NoAnswer;
    case CURLE_FILESIZE_EXCEEDED:
        return Reason::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return Reason::Cancelled;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
    // This is also how curl reports a redirect to a protocol that CURLOPT_REDIR_PROTOCOLS
    // excludes, such as https to http.
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Reason::Insecure;
    default:
        return Reason::Other;
    }
}

// For TooLarge and Cancelled curl's own text would speak of a failed write or an aborted callback,
// so plain words replace it.
std::string reasonText(DownloadError::Reason reason, const std::string &curlText)
{
    switch (reason) {
    case DownloadError::Reason::TooLarge:
        return "the file is larger than allowed";
    case DownloadError::Reason::Cancelled:
        return "cancelled";
    case DownloadError::Reason::NoAnswer:
        return "the server did not answer in time (" + curlText + ")";
    default:
        return curlText;
    }
}

void fetch(const QString &url, QFile &file, const DownloadOptions &options)
{
    initCurl();
    std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
    if (!curl)
        throw DownloadError("Cannot start the HTTP client");
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    // A redirect must not take an https download to plain http, where anyone on the way could
    // replace the file.
    const bool https = isHttpsUrl(url);
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
#if LIBCURL_VERSION_NUM >= 0x075500
    // The string options exist from libcurl 7.85.0 (0x075500) on; older versions take the bit
    // masks below.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
#else
    curl_easy_setopt(c, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS,
        https ? long(CURLPROTO_HTTPS) : long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L); // an error page is not the file
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which would not suit a program that
    // downloads on several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // At least 1, because 0 would give curl's default connection time-out and switch the low-speed
    // check off.
    const long stall = long(std::max(1, options.stallSeconds));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, stall);
    // An average below this rate over the stall time ends the transfer: a large file on a slow
    // line passes, a server that sends a byte now and then does not.
    curl_easy_setopt(
        c, CURLOPT_LOW_SPEED_LIMIT, long(std::max<qint64>(1, options.stallBytesPerSecond)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall);
    if (options.deadlineSeconds > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT, long(options.deadlineSeconds));
    // Refuses a file by its announced length before the body is read; writeToFile covers lengths
    // that are missing or wrong.
    if (options.maxBytes > 0)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    const QByteArray caFile = QFile::encodeName(options.caFile);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    Transfer transfer;
    transfer.file = &file;
    transfer.options = &options;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // curl calls reportProgress only with this set to 0. Cancelling depends on it as well, even
    // when no progress function is given.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        const DownloadError::Reason reason = reasonOf(rc, transfer);
        const std::string why = reasonText(
            reason, error[0] ? std::string(error) : std::string(curl_easy_strerror(rc)));
        throw DownloadError("Download of " + UrlForDisplay(url).toStdString() + " failed: " + why,
            reason, QString::fromStdString(why));
    }
}

QString withExtension(const QString &name, const QString &extension)
{
    // Only the last extension is exchanged: "a.tar.gz" gives "a.tar.tmp", and "tool" without a dot
    // gives "tool.tmp".
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot >= 0 ? name.left(dot) : name) + extension;
}

} // namespace

QString DownloadTarget(const QString &url, const DownloadOptions &options)
{
    // A name given by the caller goes through the same cleaning as one from the address, so
    // neither can lead out of the folder.
    const QString name = downloadFileName(
        options.fileName.isEmpty() ? ExtractUrlFileName(url, u"/"_s) : options.fileName);
    const QString folder = options.downloadFolder.isEmpty()
        ? GetKnownFolderPath(KnownFolder::Downloads)
        : options.downloadFolder;
    if (name.isEmpty() || folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

QString UrlForDisplay(const QString &url)
{
    // Only the password goes; the rest stays exactly as written, escapes included, so the text
    // still names what the user typed.
    static const QRegularExpression password(u"(//[^/?#@:]*):[^/?#]*@"_s);
    QString text = url;
    return text.replace(password, u"\\1@"_s);
}

QString downloadFileName(const QString &urlFileName)
{
    qsizetype begin = 0;
    qsizetype end = urlFileName.size();
    while (begin < end && urlFileName.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && urlFileName.at(end - 1).unicode() <= 0x20)
        --end;
    QString name = urlFileName.mid(begin, end - begin);
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || u"\"*/:<>?\\|"_s.contains(c))
            c = u'_';
    }
    if (name.size() > MaxNameLength) {
        const qsizetype dot = name.lastIndexOf(u'.');
        // The extension counts with its dot and is kept up to 16 characters; a longer one is cut
        // like the rest. A 210-character name ending in ".zip" keeps its first 196 characters plus
        // those 4, which makes 200.
        const qsizetype extension = dot >= 0 && name.size() - dot <= 16 ? name.size() - dot : 0;
        name = name.left(MaxNameLength - extension) + name.right(extension);
    }
    // Both consist of allowed characters but name folders, so they are refused after the cleaning.
    if (name == u"."_s || name == u".."_s)
        return {};
    return name;
}

bool DownloadFile(const QString &url, const QString &unzipFolder, const DownloadOptions &options)
{
    const auto message = [&options](const QString &text) {
        if (options.showMessage)
            options.showMessage(text);
    };

    const QString target = DownloadTarget(url, options);
    if (target.isEmpty())
        throw DownloadError("The address names no file or there is no folder to download into: "
            + UrlForDisplay(url).toStdString());
    const QString folder = QFileInfo(target).path() + u'/';
    const QString name = QFileInfo(target).fileName();
    if (!QDir().mkpath(folder))
        throw DownloadError("No folder to download into: " + folder.toStdString());
    const QString tmpName = withExtension(name, u".tmp"_s);
    const QString bakName = withExtension(name, u".bak"_s);

    // A leftover that cannot be removed is only reported; opening the file below then truncates it
    // or throws.
    if (QFile::exists(folder + tmpName) && !QFile::remove(folder + tmpName))
        message(u"Could not download file. Please restart the software and try again."_s);

    {
        // The block ends the life of the QFile before the renames, since Windows may refuse to
        // rename a file that is still open.
        QFile file(folder + tmpName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DownloadError("Cannot create " + file.fileName().toStdString() + ": "
                + file.errorString().toStdString());
        try {
            fetch(url, file, options);
        } catch (...) {
            file.remove(); // a partial file must never be taken for the download
            throw;
        }
        file.close();
        // Checked after close, because buffered bytes may reach the disk only then and a full disk
        // can show up this late.
        if (file.error() != QFileDevice::NoError) {
            file.remove();
            throw DownloadError("Cannot write " + file.fileName().toStdString());
        }
    }

    bool result = false;
    if (QFile::exists(folder + tmpName)) {
        if (QFile::exists(folder + name)) {
            // QFile::rename does not overwrite, so the old backup must go before the current file
            // can take its name. If the current file cannot be moved away, the last rename fails
            // too and the result is false.
            if (QFile::exists(folder + bakName) && !QFile::remove(folder + bakName))
                message(u"Could not delete previous file "_s + folder + bakName + u".\n"_s
                    + u"Please rename or delete the file and try to download the update again."_s);
            if (!QFile::rename(folder + name, folder + bakName))
                message(u"Could not rename "_s + folder + name + u".\n"_s
                    + u"Please rename or delete the file and try to download the update again."_s);
        }
        result = QFile::rename(folder + tmpName, folder + name);
        if (!result)
            message(u"Could not rename "_s + folder + tmpName + u".\n"_s
                + u"Please try to download the update again."_s);
    }

    // Only a file that arrived complete is unpacked: an older copy must not be installed in its
    // place.
    if (result && !unzipFolder.isEmpty())
        UnzipWithBackup(folder + name, unzipFolder);
    return result;
}

} // namespace vantrel
