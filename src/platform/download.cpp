#include "platform/download.h"

#include "platform/archive.h"
#include "platform/streams.h"
#include "platform/systeminfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype MaxNameLength = 200;
constexpr long TimeoutSeconds = 30;

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCloser
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

size_t writeToFile(char *data, size_t size, size_t count, void *userData)
{
    auto *file = static_cast<QFile *>(userData);
    const qint64 bytes = qint64(size * count);
    // A short count makes curl abort the transfer with a write error.
    return file->write(data, bytes) == bytes ? size * count : 0;
}

int reportProgress(void *userData, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    const auto *options = static_cast<const DownloadOptions *>(userData);
    // curl also calls while nothing has arrived yet; the length is 0 as long as it is unknown.
    if (received > 0)
        options->progress(qint64(received), total > 0 ? qint64(total) : -1);
    return 0;
}

void fetch(const QString &url, QFile &file, const DownloadOptions &options)
{
    initCurl();
    std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
    if (!curl)
        throw DownloadError("Cannot start the HTTP client");
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(c, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L); // an error page is not the file
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, TimeoutSeconds);
    // The time-out is for a stalled transfer, not for a large file on a slow line.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, TimeoutSeconds);
    const QByteArray caFile = QFile::encodeName(options.caFile);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &file);
    if (options.progress) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &reportProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<DownloadOptions *>(&options));
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        const std::string why = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
        throw DownloadError("Download of " + url.toStdString() + " failed: " + why);
    }
}

QString withExtension(const QString &name, const QString &extension)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot >= 0 ? name.left(dot) : name) + extension;
}

} // namespace

QString DownloadTarget(const QString &url, const DownloadOptions &options)
{
    const QString name = downloadFileName(
        options.fileName.isEmpty() ? ExtractUrlFileName(url, u"/"_s) : options.fileName);
    const QString folder = options.downloadFolder.isEmpty()
        ? GetKnownFolderPath(KnownFolder::Downloads)
        : options.downloadFolder;
    if (name.isEmpty() || folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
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
        const qsizetype extension = dot >= 0 && name.size() - dot <= 16 ? name.size() - dot : 0;
        name = name.left(MaxNameLength - extension) + name.right(extension);
    }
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
            + url.toStdString());
    const QString folder = QFileInfo(target).path() + u'/';
    const QString name = QFileInfo(target).fileName();
    if (!QDir().mkpath(folder))
        throw DownloadError("No folder to download into: " + folder.toStdString());
    const QString tmpName = withExtension(name, u".tmp"_s);
    const QString bakName = withExtension(name, u".bak"_s);

    if (QFile::exists(folder + tmpName) && !QFile::remove(folder + tmpName))
        message(u"Could not download file. Please restart the software and try again."_s);

    {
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
        if (file.error() != QFileDevice::NoError) {
            file.remove();
            throw DownloadError("Cannot write " + file.fileName().toStdString());
        }
    }

    bool result = false;
    if (QFile::exists(folder + tmpName)) {
        if (QFile::exists(folder + name)) {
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
