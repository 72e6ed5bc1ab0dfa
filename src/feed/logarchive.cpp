/*
 * After a session's log is closed, packs it into a zip beside it and, when the settings name a
 * server, uploads the zip by FTP and announces the outcome. LogArchiver::archive queues one job
 * per log on a single-thread pool; the job runs ArchiveClosedLog, which finds the settings, calls
 * ZipClosedLog and then UploadArchive. One cancelled flag in the shared state is handed down as a
 * check that libzip and libcurl poll, so cancelAndWait also reaches work under way. Jobs hold the
 * shared state and copies of their arguments rather than the archiver, which may be destroyed
 * first.
 */
#include "feed/logarchive.h"

#include "platform/inifile.h"
#include "platform/ziphandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString FtpSection = u"FTP"_s;
const QString HostNameKey = u"HostName"_s;
const QString UserNameKey = u"UserName"_s;
const QString PasswordKey = u"Password"_s;
const QString PassiveKey = u"Passive"_s;
const QString HostDirNameKey = u"HostDirName"_s;
// Also quoted in the text shown when the server offers no TLS, so the user is told the exact key
// that is read here.
const QString RequireTlsKey = u"RequireTLS"_s;

// The hour has no leading zero, minutes and seconds do: seven seconds past five past nine in the
// morning ends in "9:05:07". A clock in the options replaces the system time.
QString localTimeText(const UploadOptions &options)
{
    const QDateTime now = options.clock ? options.clock() : QDateTime::currentDateTime();
    return now.toString(u"yyyy-MM-dd h:mm:ss"_s);
}

// The host name becomes part of a URL: only a plain name, an IPv4 address or a bracketed IPv6
// address, with an optional port, may pass, so the file cannot redirect the transfer.
bool isPlainHost(const QString &host)
{
    // Anchored at both ends, so "ftp.example.com:2121" and "[::1]" match, while "host/dir",
    // "user@host" and an empty name do not.
    static const QRegularExpression pattern(
        uR"(^(?:[A-Za-z0-9](?:[A-Za-z0-9._-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(?::[0-9]{1,5})?$)"_s);
    return pattern.match(host).hasMatch();
}

// Encodes each part on its own, so the slashes stay separators while a blank, '#' or '?' in a name
// cannot end or split the URL path: "logs/my race.zip" becomes "logs/my%20race.zip". Empty parts
// are kept, so a leading slash survives.
QByteArray encodedRemotePath(const QString &remoteFile)
{
    QByteArrayList parts;
    for (const QString &part : remoteFile.split(u'/'))
        parts.append(QUrl::toPercentEncoding(part));
    return parts.join('/');
}

// Lets CurlHandle free the transfer handle on each of UploadArchive's many return paths.
struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// libcurl's read callback: it fills at most size * count bytes, and returning 0 at the end of the
// file tells libcurl the data is complete. The negative result of a failed read must be caught
// before the cast, which would turn it into a huge count.
size_t readFromFile(char *buffer, size_t size, size_t count, void *userData)
{
    auto *file = static_cast<QFile *>(userData);
    const qint64 read = file->read(buffer, static_cast<qint64>(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

// An empty check means the work cannot be cancelled.
bool isCancelled(const CancelCheck &cancelled)
{
    return cancelled && cancelled();
}

// libcurl's progress callback, called at least once a second in every phase of a transfer,
// waiting for a silent server included; non-zero aborts the transfer.
int transferProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return isCancelled(*static_cast<const CancelCheck *>(userData)) ? 1 : 0;
}

// libzip polls this while zip_close writes the archive; non-zero makes the close fail, and
// ZipClosedLog then returns no archive.
int zipCancel(zip_t *, void *userData)
{
    return isCancelled(*static_cast<const CancelCheck *>(userData)) ? 1 : 0;
}

// libcurl's global set-up has to come before the first handle; call_once keeps it to one run even
// when several threads upload at the same time.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Registers one file under its bare name, without folders. libzip reads the contents only in
// zip_close, so the file must stay in place until then.
bool addFile(zip_t *zip, const QString &file, QString *error)
{
    const QByteArray path = QFile::encodeName(file);
    // Start 0 and length 0 take the whole file.
    zip_source_t *source = zip_source_file(zip, path.constData(), 0, 0);
    if (!source) {
        *error = QString::fromUtf8(zip_strerror(zip));
        return false;
    }
    const QByteArray entry = QFileInfo(file).fileName().toUtf8();
    // The overwrite flag replaces an entry of the same name, so an extra file that is the log
    // itself does not fail the archive.
    const zip_int64_t index
        = zip_file_add(zip, entry.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // zip_file_add takes over the source only when it succeeds; after a failure it is still
        // ours to free.
        zip_source_free(source);
        *error = QString::fromUtf8(zip_strerror(zip));
        return false;
    }
    if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0) {
        *error = QString::fromUtf8(zip_strerror(zip));
        return false;
    }
    return true;
}

} // namespace

LoggingConfig LoggingConfig::read(const IniFile &config)
{
    return read(config, FtpSection);
}

// Missing Passive and RequireTLS keys read as true, so encryption is given up only by an explicit
// entry. File and Section record where the values came from, for the text that tells the user what
// to edit.
LoggingConfig LoggingConfig::read(const IniFile &config, const QString &section)
{
    LoggingConfig result;
    // Trimmed because isPlainHost refuses a name with blanks around it; user name and password are
    // taken as written.
    result.HostName = config.readString(section, HostNameKey, {}).trimmed();
    result.UserName = config.readString(section, UserNameKey, {});
    result.Password = config.readString(section, PasswordKey, {});
    result.Passive = config.readBool(section, PassiveKey, true);
    result.HostDirName = config.readString(section, HostDirNameKey, {});
    result.RequireTLS = config.readBool(section, RequireTlsKey, true);
    result.File = config.fileName();
    result.Section = section;
    return result;
}

// The settings file's own config wins over the one shared in the data folder. An empty result
// means neither exists, and ArchiveClosedLog then does nothing.
QString FindLoggingConfig(const QString &settingsBasePath, const QString &dataFolder)
{
    if (!settingsBasePath.isEmpty()) {
        const QFileInfo base(settingsBasePath);
        // Only the last suffix is dropped: "cfg/car.v2.ini" leads to "cfg/car.v2_logging.config".
        // A path without a suffix is used whole.
        const QString stem = base.suffix().isEmpty() ? settingsBasePath
                                                     : base.dir().filePath(base.completeBaseName());
        const QString own = stem + u"_logging.config"_s;
        if (QFileInfo(own).isFile())
            return own;
    }
    if (!dataFolder.isEmpty()) {
        const QString shared = QDir(dataFolder).filePath(u"logging.config"_s);
        if (QFileInfo(shared).isFile())
            return shared;
    }
    return {};
}

// QSaveFile writes to a temporary file and puts it in place only at commit, so each early return
// leaves an existing config as it was.
bool WriteOwnerOnlyConfig(const QString &fileName, const IniFile &ini)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Restricted before the first byte, so the password is never readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray bytes = ini.text().toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool WriteLoggingConfig(const QString &fileName, const LoggingConfig &config)
{
    // The file also holds the bridge's password section: the other sections stay.
    IniFile ini = QFile::exists(fileName) ? IniFile(fileName) : IniFile();
    ini.writeString(FtpSection, HostNameKey, config.HostName);
    ini.writeString(FtpSection, UserNameKey, config.UserName);
    ini.writeString(FtpSection, PasswordKey, config.Password);
    ini.writeBool(FtpSection, PassiveKey, config.Passive);
    ini.writeString(FtpSection, HostDirNameKey, config.HostDirName);
    ini.writeBool(FtpSection, RequireTlsKey, config.RequireTLS);
    return WriteOwnerOnlyConfig(fileName, ini);
}

// Returns the archive's path, or an empty string with the reason in error, which may be null. The
// extra file is optional: an empty name or a missing file is passed over, but one that exists and
// cannot be added fails the whole archive.
QString ZipClosedLog(const QString &closedLog, const QString &extraFileName, QString *error,
    const CancelCheck &cancelled)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (isCancelled(cancelled)) {
        *error = u"cancelled"_s;
        return {};
    }
    const QFileInfo log(closedLog);
    if (!log.isFile()) {
        *error = u"no log file "_s + closedLog;
        return {};
    }
    // "run.1.log" gives "run.1.zip" in the same folder.
    const QString archive = log.dir().filePath(log.completeBaseName() + u".zip"_s);

    int code = 0;
    // libzip writes a temporary file and replaces the old archive only when closing succeeds.
    ZipArchiveHandle zip(
        zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!zip) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        *error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return {};
    }
    // libzip keeps the pointer to the caller's check, which therefore has to outlive the zip
    // handle.
    if (cancelled)
        zip_register_cancel_callback_with_state(
            zip.get(), &zipCancel, nullptr, const_cast<CancelCheck *>(&cancelled));
    if (!addFile(zip.get(), closedLog, error))
        return {};
    if (!extraFileName.isEmpty()) {
        // Only the name part of extraFileName counts; the file is looked for in the log's own
        // folder.
        const QString extra = log.dir().filePath(QFileInfo(extraFileName).fileName());
        if (QFileInfo(extra).isFile() && !addFile(zip.get(), extra, error))
            return {};
    }
    // The compression and writing happen here, so a long log spends its time in this call and a
    // full disk or a cancel shows up here. On failure the handle still owns the archive.
    if (zip_close(zip.get()) != 0) {
        *error = QString::fromUtf8(zip_strerror(zip.get()));
        return {};
    }
    zip.release(); // closed: nothing left to discard
    return archive;
}

// Makes up to two attempts on one handle. A second follows only when the first failed after a
// login; a cancel, missing TLS or a login that never happened ends it at once.
UploadResult UploadArchive(
    const QString &archive, const LoggingConfig &config, const UploadOptions &options)
{
    const QString host = config.HostName;
    const QString remoteFile = config.HostDirName + u"/"_s + QFileInfo(archive).fileName();
    const UploadResult couldNotConnect {UploadOutcome::CouldNotConnect,
        u"File "_s + archive + u" NOT Sent. Could not connect to server: "_s + host};
    const UploadResult notSent {UploadOutcome::NotSent, u"File "_s + archive + u" NOT Sent."_s};
    const UploadResult cancelled {UploadOutcome::Cancelled, notSent.announcement};

    if (isCancelled(options.cancelled))
        return cancelled;
    // Checked before the file or the network is touched; a refused name is reported like a server
    // that cannot be reached.
    if (!isPlainHost(host))
        return couldNotConnect;
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return notSent;

    initCurl();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return couldNotConnect;
    // User and password are passed as options, not in the URL, so characters such as '@' or ':' in
    // them need no encoding. The Latin-1 conversion loses nothing, as isPlainHost admits ASCII
    // only.
    const QByteArray url = "ftp://" + host.toLatin1() + "/" + encodedRemotePath(remoteFile);
    const QByteArray user = config.UserName.toUtf8();
    const QByteArray password = config.Password.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which must not happen in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &file);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    if (!config.UserName.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // Without TLS the password would cross the network readable by anyone on the way: only a
    // user's explicit "RequireTLS=0" allows that, and then TLS is still used when offered.
    curl_easy_setopt(
        c, CURLOPT_USE_SSL, static_cast<long>(config.RequireTLS ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // Active mode: the server connects back to us, and "-" lets libcurl choose the local address.
    if (!config.Passive)
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connectTimeout.count()));
    // A server that stalls is given up rather than blocking for ever.
    const long stall = static_cast<long>(options.stallTimeout.count());
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
    // With the next option: a transfer averaging under 1 byte per second for the stall time is
    // ended.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall);
    if (options.cancelled) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &transferProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<CancelCheck *>(&options.cancelled));
        // libcurl leaves the progress callback uncalled unless this is switched to 0.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode first = curl_easy_perform(c);
    if (first == CURLE_ABORTED_BY_CALLBACK)
        return cancelled;
    if (first == CURLE_USE_SSL_FAILED) {
        // The server answered: say why nothing was sent and what the user may choose instead.
        QString where = config.File.isEmpty() ? u"the upload settings"_s : config.File;
        if (!config.Section.isEmpty())
            where = u"section ["_s + config.Section + u"] of "_s + where;
        return {UploadOutcome::NoTls,
            u"File "_s + archive + u" NOT Sent. The server "_s + host
                + u" offered no TLS, so the login was not sent. To send it without encryption, "
                  "write "_s
                + RequireTlsKey + u"=0 in "_s + where + u'.'};
    }
    if (first == CURLE_OK)
        return {UploadOutcome::Sent,
            u"File "_s + archive + u" Sent to "_s + host + u":"_s + remoteFile + u" @ "_s
                + localTimeText(options)};

    // The server answers PWD once logged in; without that path the login never happened.
    const char *entryPath = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entryPath) != CURLE_OK || !entryPath)
        return couldNotConnect;

    // The first attempt may have read part of the file; without the rewind the second would send
    // only the rest.
    if (!file.seek(0))
        return notSent;
    const CURLcode second = curl_easy_perform(c);
    if (second == CURLE_ABORTED_BY_CALLBACK)
        return cancelled;
    if (second == CURLE_OK)
        return {UploadOutcome::SentSecondAttempt,
            u"File "_s + archive + u" Sent to "_s + host + u"/"_s + remoteFile
                + u" on 2nd attempt."_s + u" @ "_s + localTimeText(options)};
    return notSent;
}

// Empty while TLS is required. Otherwise it says "may", since TLS is still tried first.
QString PlainLoginWarning(const LoggingConfig &config)
{
    if (config.RequireTLS)
        return {};
    return u"Warning: the upload settings allow the login to "_s + config.HostName
        + u" without encryption (RequireTLS=0); the password may be sent in the clear."_s;
}

// The settings file is the switch: without one the log is not even zipped. With one but no
// HostName the zip is made and nothing is uploaded or announced. A cancelled job stays silent too.
void ArchiveClosedLog(const QString &closedLog, const QString &extraFileName,
    const QString &settingsBasePath, const QString &dataFolder,
    const std::function<void(const QString &)> &announce, const UploadOptions &options)
{
    if (closedLog.isEmpty())
        return;
    const QString configFile = FindLoggingConfig(settingsBasePath, dataFolder);
    if (configFile.isEmpty())
        return;
    const LoggingConfig config = LoggingConfig::read(IniFile(configFile));

    QString error;
    const QString archive = ZipClosedLog(closedLog, extraFileName, &error, options.cancelled);
    if (config.HostName.isEmpty() || isCancelled(options.cancelled))
        return;
    // Without an archive there is nothing to upload, so the text names the log instead of the zip.
    const UploadResult result = archive.isEmpty()
        ? UploadResult {UploadOutcome::NotSent, u"File "_s + closedLog + u" NOT Sent."_s}
        : UploadArchive(archive, config, options);
    if (result.outcome == UploadOutcome::Cancelled || !announce)
        return;
    if (const QString warning = PlainLoginWarning(config); !warning.isEmpty())
        announce(warning);
    announce(result.announcement);
}

// What a job needs of its archiver; a job keeps it alive, so a job that outlives the archiver
// finds it cancelled with no announcement left to make.
struct LogArchiver::Shared
{
    // Atomic because the job's libzip and libcurl callbacks read it without taking the mutex.
    std::atomic<bool> cancelled {false};
    // Held while announcing, so cancelAndWait can wait an announcement out.
    std::mutex announceMutex;
    // Read and cleared under announceMutex once jobs exist. It runs on the pool's thread with that
    // mutex held, so it must not call cancelAndWait.
    Announce announce;
};

LogArchiver::LogArchiver(Announce announce, UploadOptions options)
    : m_shared(std::make_shared<Shared>())
    , m_options(std::move(options))
    , m_pool(new QThreadPool)
{
    m_shared->announce = std::move(announce);
    // One at a time: the announcements come in the order the sessions closed.
    m_pool->setMaxThreadCount(1);
    m_pool->setObjectName(u"LogArchiver"_s);
}

// Waits once more, for the default time, unless an earlier cancelAndWait already saw the pool
// finish.
LogArchiver::~LogArchiver()
{
    if (cancelAndWait())
        delete m_pool;
    // else: the pool is left to its last job, which ends on its own (it is cancelled and only
    // touches the shared state); deleting it here would wait for it.
}

// Returns at once; the work runs on the pool. Cancelling is final: after cancelAndWait further
// logs are ignored.
void LogArchiver::archive(const QString &closedLog, const QString &extraFileName,
    const QString &settingsBasePath, const QString &dataFolder)
{
    if (m_shared->cancelled.load() || closedLog.isEmpty())
        return;
    UploadOptions options = m_options;
    std::shared_ptr<Shared> shared = m_shared;
    // Replaces any check given in the constructor's options. It captures the shared state, not
    // this, so it stays valid after the archiver is gone.
    options.cancelled = [shared] { return shared->cancelled.load(); };
    m_poolIdle = false;
    m_pool->start([shared, options, closedLog, extraFileName, settingsBasePath, dataFolder] {
        if (shared->cancelled.load())
            return;
        ArchiveClosedLog(
            closedLog, extraFileName, settingsBasePath, dataFolder,
            [&shared](const QString &text) {
                const QMutexLocker lock(&shared->announceMutex);
                // Tested again under the lock: cancelAndWait sets the flag before it locks, so it
                // either waits for this announcement or this test sees the flag.
                if (!shared->cancelled.load() && shared->announce)
                    shared->announce(text);
            },
            options);
    });
}

// Returns whether the pool finished within maxWait. After false a job is still ending, and a later
// call can wait for it again.
bool LogArchiver::cancelAndWait(std::chrono::milliseconds maxWait)
{
    m_shared->cancelled = true;
    {
        // An announcement under way ends before this returns; none starts afterwards.
        const QMutexLocker lock(&m_shared->announceMutex);
        m_shared->announce = nullptr;
    }
    if (m_poolIdle)
        return true;
    // Drops jobs that have not started, leaving at most the running one to wait for.
    m_pool->clear();
    m_poolIdle = m_pool->waitForDone(int(maxWait.count()));
    return m_poolIdle;
}

} // namespace vantrel
