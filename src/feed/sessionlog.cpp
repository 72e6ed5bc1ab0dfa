#include "feed/sessionlog.h"

#include "common/textutils.h"
#include "platform/systeminfo.h"
#include "platform/win1252.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString LogExtension = u".log"_s;
const QString FallbackFolderName = u"logfiles"_s;

// Feed fields are separated by the broken-bar byte of Windows-1252.
constexpr char FieldSeparator = '\xA6';

QString markerText(SessionLogMarker marker)
{
    switch (marker) {
    case SessionLogMarker::StartLog:
        return u"Start Log ("_s;
    case SessionLogMarker::Connected:
        return u"Connected ("_s;
    case SessionLogMarker::Closed:
        return u"Closed ("_s;
    case SessionLogMarker::ResetIdle:
        return u"Reset Input Connection (idle) ("_s;
    }
    return {};
}

// Cuts the name's stem, never inside a character, until the whole name fits in maxBytes of
// UTF-8; the extension stays.
QString capNameBytes(const QString &name, const QString &extension, qsizetype maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    QString stem = name.left(name.size() - extension.size());
    const qsizetype extensionBytes = extension.toUtf8().size();
    while (!stem.isEmpty() && stem.toUtf8().size() + extensionBytes > maxBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

// Outside text names the log: cleaned of separators and control characters, no hidden file,
// short enough for any file system.
QString cleanLogName(const QString &raw)
{
    QString name = SanitizeName(raw);
    for (qsizetype i = 0; i < name.size() && name.at(i) == u'.'; ++i)
        name[i] = u'_';
    return capNameBytes(name, LogExtension, SessionLog::MaxFileNameBytes);
}

} // namespace

SessionLog::SessionLog(const QString &logFolder, const QString &dataFolder,
    const QString &programTitle, const QString &programVersion)
    : m_logFolder(logFolder)
    , m_dataFolder(dataFolder)
    , m_title(programTitle)
    , m_version(programVersion)
{ }

SessionLog::~SessionLog()
{
    const QMutexLocker lock(&m_mutex);
    // Lines the decoder never reached are kept all the same, after those before them.
    writeHeldLocked(std::numeric_limits<qint64>::max());
    // Lines still waiting for a log get one more try before the program ends.
    if (!m_waiting.isEmpty() && !m_file.isOpen())
        openBetweenSessionsLocked(m_lastInfo, now());
    closeLocked();
}

void SessionLog::setProgramLog(ProgramLogSink sink)
{
    const QMutexLocker lock(&m_mutex);
    m_programLog = std::move(sink);
}

void SessionLog::setClock(Clock clock)
{
    const QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

void SessionLog::setEndpoint(const QString &address, const QString &port)
{
    const QMutexLocker lock(&m_mutex);
    m_address = address;
    m_port = port;
}

QString SessionLog::logFolder() const
{
    const QMutexLocker lock(&m_mutex);
    return m_logFolder;
}

QString SessionLog::SessionLogFileName() const
{
    const QMutexLocker lock(&m_mutex);
    return m_fileName;
}

bool SessionLog::isOpen() const
{
    const QMutexLocker lock(&m_mutex);
    return IsTextFileOpen(&m_file);
}

NewSessionResult SessionLog::NewSession(const SessionLogInfo &info, const SessionLogInfo &before)
{
    const QMutexLocker lock(&m_mutex);
    if (info.SessionCode == u"new"_s)
        return {};
    const QString held = m_unnamedStart && m_file.isOpen() ? m_fileName : QString();
    closeLocked();
    m_lastInfo = info;
    m_openFailed = false;

    const QDateTime stamp = now();
    if (!held.isEmpty() && !before.EventName.isEmpty() && !before.SessionCode.isEmpty()
        && before.SessionCode != u"new"_s)
        renameClosedLocked(held, before, stamp.date());
    const QString name = sessionLogName(info, m_title, stamp.date());
    m_unnamedStart = info.EventName.isEmpty();
    const QString details = info.EventName + u" ("_s + info.SessionCode + u") ("_s + endpointText()
        + u") : "_s + programText() + u" @"_s + stampText(stamp);

    const QString path = QDir(m_logFolder).filePath(name);
    m_fileName = path;
    if (QFileInfo::exists(path)) {
        if (openForAppend(path)) {
            writeWaitingLocked();
            return {true, {}};
        }
        // The log of this session holds data we must keep: continue in a file of its own.
        const QString other = UniqueFilePath(path);
        if (!other.isEmpty() && openNew(other)) {
            m_fileName = other;
            writeCommentLocked(u"*** New Session (append failed) - "_s + details);
            writeWaitingLocked();
            programLog(
                u"*** Session log "_s + path + u" could not be appended to; writing to "_s + other);
            return {true, {}};
        }
    } else if (openNew(path)) {
        writeCommentLocked(u"*** New Session - "_s + details);
        writeWaitingLocked();
        return {true, {}};
    }

    const QString fallbackFolder = QDir(m_dataFolder).filePath(FallbackFolderName);
    QDir().mkpath(fallbackFolder);
    m_logFolder = fallbackFolder;
    const QString fallbackPath = QDir(fallbackFolder).filePath(name);
    m_fileName = fallbackPath;
    // Appending creates a missing file and never empties an existing one.
    if (openForAppend(fallbackPath)) {
        writeCommentLocked(u"*** New Session (2nd attempt) - "_s + details);
        writeWaitingLocked();
        return {true, {}};
    }
    closeLocked();
    // Received lines wait in memory for the next log that opens.
    m_openFailed = true;
    return {false,
        u"Could not open logifle. Please check write permissions for file "_s + fallbackPath};
}

void SessionLog::writeFeedLine(const QByteArray &line, qint64 end, bool opensSession)
{
    const QMutexLocker lock(&m_mutex);
    writeReceivedLocked(line, end, opensSession);
}

void SessionLog::writeMarker(SessionLogMarker marker, const QString &sessionCode, qint64 position)
{
    const QMutexLocker lock(&m_mutex);
    const QString details = endpointText() + u") : "_s + programText() + u" "_s + stampText(now());
    writeReceivedLocked(markerLine(marker, sessionCode, details), position, false);
}

void SessionLog::releaseDecoded(qint64 taken)
{
    const QMutexLocker lock(&m_mutex);
    m_taken = std::max(m_taken, taken);
    writeHeldLocked(m_taken);
}

void SessionLog::writeReceivedLocked(const QByteArray &bytes, qint64 end, bool opensSession)
{
    if (end < 0 && !m_held.empty())
        end = m_held.back().end;
    if (end <= m_taken || (!opensSession && m_held.empty())) {
        writeLocked(bytes);
        return;
    }
    m_held.push_back({end, bytes});
    m_heldBytes += bytes.size();
    // A decoder that stopped taking the feed must not hold it in memory without end: the lines
    // then go on in the log open now.
    if (m_heldBytes > MaxWaitingBytes)
        writeHeldLocked(std::numeric_limits<qint64>::max());
}

void SessionLog::writeHeldLocked(qint64 taken)
{
    while (!m_held.empty() && m_held.front().end <= taken) {
        writeLocked(m_held.front().bytes);
        m_heldBytes -= m_held.front().bytes.size();
        m_held.pop_front();
    }
}

void SessionLog::writeComment(const QString &text)
{
    const QMutexLocker lock(&m_mutex);
    writeLocked(encodeWindows1252(text) + "\r\n");
}

void SessionLog::closeForThreadStart(const SessionLogInfo &info)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_file.isOpen())
        return;
    writeCommentLocked(u"*** Close Session from Thread.Execute - "_s + info.EventName + u" ("_s
        + info.SessionCode + u") ("_s + endpointText() + u") : "_s + programText() + u" @"_s
        + stampText(now()));
    closeLocked();
}

QString SessionLog::CloseSession(
    const SessionLogInfo &info, bool connected, const std::function<void()> &saveSessionFiles)
{
    QString closedPath;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_file.isOpen())
            appendLocked(
                encodeWindows1252(u"*** Close Session - "_s + info.EventName + u" ("_s
                    + info.SessionCode + u") "_s + programText() + u" @"_s + stampText(now()))
                + "\r\n");
        closeLocked();
        closedPath = m_fileName;
        m_lastInfo = info;
        // Until the next log is open, received lines wait for it: the closed log is about to be
        // renamed and archived.
        m_closing = true;
    }
    // Saving may take InputLock; the log's mutex is not held meanwhile.
    if (saveSessionFiles)
        saveSessionFiles();

    const QMutexLocker lock(&m_mutex);
    m_closing = false;
    m_openFailed = false;
    const QDateTime stamp = now();
    if (!connected) {
        // Lines came in while saving: the connection is back, so they go to the log between
        // sessions, as they would have after a close while connected.
        if (!m_waiting.isEmpty() && !m_file.isOpen())
            openBetweenSessionsLocked(info, stamp);
        return {};
    }
    if (!closedPath.isEmpty())
        closedPath = renameClosedLocked(closedPath, info, stamp.date());
    // A log opened during the save step (a new session) stays the log in use.
    if (m_file.isOpen())
        return closedPath;
    openBetweenSessionsLocked(info, stamp);
    return closedPath;
}

QString SessionLog::sessionLogName(
    const SessionLogInfo &info, const QString &programTitle, const QDate &date)
{
    if (info.EventName.isEmpty())
        return betweenSessionsLogName(programTitle, date);
    const QString day = date.toString(u"yyyy-MM-dd"_s);
    QString name = info.EventName + u"("_s + info.TrackName + u")-"_s + info.RunName;
    if (!info.SessionCode.isEmpty() && info.SessionCode != u"new"_s)
        name += u"_("_s + info.SessionCode + u")_"_s + day;
    else
        name += u"_"_s + info.Series + u"_"_s + day;
    return cleanLogName(name + LogExtension);
}

QString SessionLog::betweenSessionsLogName(const QString &programTitle, const QDate &date)
{
    return cleanLogName(programTitle + u"_"_s + date.toString(u"yyyy-MM-dd"_s) + LogExtension);
}

QByteArray SessionLog::markerLine(
    SessionLogMarker marker, const QString &sessionCode, const QString &details)
{
    QByteArray line("$V");
    for (const char *field : {"N", "1"}) {
        line += FieldSeparator;
        line += field;
    }
    line += FieldSeparator;
    line += encodeWindows1252(sessionCode);
    for (const char *field : {"0", "0"}) {
        line += FieldSeparator;
        line += field;
    }
    line += FieldSeparator;
    line += encodeWindows1252(markerText(marker) + details);
    line += "\r\n";
    return line;
}

void SessionLog::closeLocked()
{
    if (m_file.isOpen())
        m_file.close();
}

void SessionLog::writeLocked(const QByteArray &bytes)
{
    if (!m_file.isOpen() && !m_closing && !m_openFailed)
        openBetweenSessionsLocked(m_lastInfo, now());
    if (!m_file.isOpen()) {
        keepWaitingLocked(bytes);
        return;
    }
    appendLocked(bytes);
}

bool SessionLog::appendLocked(const QByteArray &bytes)
{
    if (!m_file.isOpen())
        return false;
    const bool written = m_file.write(bytes) == bytes.size();
    if (m_file.flush() && written) {
        m_writeFailed = false;
        return true;
    }
    // One report per run of failures: a full disk would otherwise add a line per feed line.
    if (!m_writeFailed) {
        m_writeFailed = true;
        programLog(u"*** Session log "_s + m_fileName + u" could not be written: "_s
            + m_file.errorString());
    }
    return false;
}

void SessionLog::keepWaitingLocked(const QByteArray &bytes)
{
    if (m_waiting.size() + bytes.size() <= MaxWaitingBytes) {
        m_waiting += bytes;
        return;
    }
    if (!m_waitingLost) {
        m_waitingLost = true;
        programLog(u"*** Session log: no log is open and %1 bytes are waiting; received lines are "
                   u"lost until a log opens"_s.arg(m_waiting.size()));
    }
}

void SessionLog::writeWaitingLocked()
{
    if (m_waitingLost)
        appendLocked(QByteArrayLiteral("*** Received lines were lost while no log was open\r\n"));
    if (!m_waiting.isEmpty())
        appendLocked(m_waiting);
    m_waiting.clear();
    m_waitingLost = false;
}

QString SessionLog::renameClosedLocked(
    const QString &path, const SessionLogInfo &info, const QDate &date)
{
    const QString finalPath = QDir(m_logFolder).filePath(sessionLogName(info, m_title, date));
    if (finalPath == path)
        return path;
    const QString target = QFileInfo::exists(finalPath) ? UniqueFilePath(finalPath) : finalPath;
    // QFile::rename never replaces an existing file.
    if (!target.isEmpty() && QFile::rename(path, target))
        return target;
    programLog(u"*** Session log "_s + path + u" could not be renamed to "_s + finalPath);
    return path;
}

// The log between sessions: appended to when it exists. Takes the lines that waited.
bool SessionLog::openBetweenSessionsLocked(const SessionLogInfo &info, const QDateTime &stamp)
{
    // This log keeps its name and grows over the day: no session's name is ever given to it.
    m_unnamedStart = false;
    m_fileName = QDir(m_logFolder).filePath(betweenSessionsLogName(m_title, stamp.date()));
    if (!openForAppend(m_fileName)) {
        m_openFailed = true;
        programLog(u"*** Session log "_s + m_fileName + u" could not be opened: "_s
            + m_file.errorString());
        return false;
    }
    const QString threadId
        = QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    writeCommentLocked(u"*** Log Intersession - "_s + info.EventName + u" - "_s + info.RunName
        + u" ("_s + info.SessionCode + u") @"_s + stamp.toString(u"yyyy-MM-dd hh:mm:ss"_s)
        + u" Thread:"_s + threadId + u" ***"_s);
    writeWaitingLocked();
    return true;
}

void SessionLog::writeCommentLocked(const QString &text)
{
    appendLocked(encodeWindows1252(text) + "\r\n");
}

void SessionLog::programLog(const QString &line) const
{
    if (m_programLog)
        m_programLog(line);
}

QString SessionLog::endpointText() const
{
    return m_address + u":"_s + m_port;
}

QString SessionLog::programText() const
{
    return m_title + u" "_s + m_version;
}

// The system's short date and long time.
QString SessionLog::stampText(const QDateTime &now) const
{
    const QLocale locale;
    return locale.toString(now.date(), QLocale::ShortFormat) + u" "_s
        + now.time().toString(u"hh:mm:ss"_s);
}

QDateTime SessionLog::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool SessionLog::openForAppend(const QString &path)
{
    closeLocked();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool SessionLog::openNew(const QString &path)
{
    closeLocked();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

QString StampRunName(const QString &runName, const QDateTime &feedDateTime)
{
    return runName + u"("_s + feedDateTime.toString(u"yyyy-MM-dd_hmmss"_s) + u")"_s;
}

QString UniqueFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix();
    const QString stem = info.dir().filePath(info.completeBaseName());
    for (int n = 2; n < 10000; ++n) {
        const QString candidate = stem + u"_"_s + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace vantrel
