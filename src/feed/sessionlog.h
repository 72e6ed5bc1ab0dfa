#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>

namespace vantrel {

// The fields of the live session header that name a session log and fill its comment lines.
// Callers copy them out of the model under InputLock and pass the copy, so the log never
// touches the model.
struct SessionLogInfo
{
    QString EventName;
    QString TrackName;
    QString RunName;
    QString Series;
    QString SessionCode;
};

// The $V marker lines the intake writes into the log, so that a replay passes them through
// the decoder like any record.
enum class SessionLogMarker { StartLog, Connected, Closed, ResetIdle };

struct NewSessionResult
{
    bool opened = false; // false also when nothing was to be done (session code "new")
    QString message; // for the user when no folder would take the log
};

// The raw session log: every received feed line byte for byte, the intake's marker lines and
// the session comment lines. One instance, owned by the program; it outlives the intake thread.
// The intake thread appends feed lines and markers; the main thread opens, closes, renames and
// writes comments. Every member takes the log's own mutex for a line-sized write and never
// takes InputLock, so any thread may call it, with or without InputLock held.
// No received line is dropped while no log is open: during the save step of CloseSession lines
// wait in memory for the log that follows; at any other time the between-sessions log is
// opened at once to take them. A write that fails is reported to the program log.
class SessionLog
{
public:
    using ProgramLogSink = std::function<void(const QString &line)>;
    using Clock = std::function<QDateTime()>;

    // logFolder: where logs go (LogFolder); dataFolder: whose "logfiles" sub-folder takes over
    // when the log folder refuses a new file.
    SessionLog(const QString &logFolder, const QString &dataFolder, const QString &programTitle,
        const QString &programVersion);
    ~SessionLog();

    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    // Called in the writing thread with the log's mutex held: it must not call the log, take
    // InputLock or wait for another thread. Failures of the program log are ignored.
    void setProgramLog(ProgramLogSink sink);
    // Local time for file names and line stamps; tests pin it.
    void setClock(Clock clock);
    // The intake socket's address and port, shown in the marker and comment lines.
    void setEndpoint(const QString &address, const QString &port);

    QString logFolder() const; // changes when the fallback folder was taken
    QString SessionLogFileName() const; // full path of the log in use or last used
    bool isOpen() const;

    // Opens the log of the session: appends to a log of the same name, else creates it with a
    // "*** New Session - " line. An existing log that refuses appending is left alone and a new
    // file with a unique suffix is opened instead. Does nothing for the session code "new".
    // before names the session the log open now holds: when that log was opened before any
    // session was named (the first session after the intake started runs in it), it is closed
    // under that session's own name, as a session's end renames its log. The log between two
    // sessions, opened by CloseSession, keeps its name.
    NewSessionResult NewSession(const SessionLogInfo &info, const SessionLogInfo &before = {});

    // A received line exactly as it came (it carries its own CR LF), flushed at once. While no
    // log is open the line goes to the log that opens next (see the class comment). end is the
    // feed position after the line (FeedInput::append). A line that may start a new session
    // (opensSession), and every line and marker after it, waits in memory until the decoder
    // has passed it (releaseDecoded): the session checks decide on that record first, so a new
    // session's first record goes to its own log, never to the log of the session before.
    // Without a position a line or marker is written at once, unless lines wait before it.
    void writeFeedLine(const QByteArray &line, qint64 end = -1, bool opensSession = false);
    // position: the feed position when the marker came.
    void writeMarker(SessionLogMarker marker, const QString &sessionCode, qint64 position = -1);
    // The decoder has taken the feed up to taken, and the session checks have run on what it
    // took: the waiting lines before it go to the log open now.
    void releaseDecoded(qint64 taken);
    // A line of the log's own ("*** ..."); CR LF is added.
    void writeComment(const QString &text);

    // When the intake thread starts while a log is still open: a closing line, then close.
    void closeForThreadStart(const SessionLogInfo &info);

    // Ends the session's log. Writes "*** Close Session - " and closes; runs saveSessionFiles
    // (snapshot, default lap, CSV; may be empty); then, only while the intake is connected,
    // renames the log to its name built from info (a stamped run name gives a new name; an
    // existing file is never replaced), opens the between-sessions log with its
    // "*** Log Intersession - " line and returns the closed log's path for archiving. Returns
    // an empty path when not connected. The caller stamps info.RunName first (StampRunName)
    // and stores the stamped name in the model. Lines that arrive during saveSessionFiles
    // follow in the between-sessions log, also when not connected (the log is then opened for
    // them only); the closed log never receives another line.
    QString CloseSession(
        const SessionLogInfo &info, bool connected, const std::function<void()> &saveSessionFiles);

    // The log's file name (no folder): cleaned, at most MaxFileNameBytes bytes as UTF-8, no
    // leading dot.
    static QString sessionLogName(
        const SessionLogInfo &info, const QString &programTitle, const QDate &date);
    static QString betweenSessionsLogName(const QString &programTitle, const QDate &date);
    // The marker line as written, CR LF included.
    static QByteArray markerLine(
        SessionLogMarker marker, const QString &sessionCode, const QString &details);

    static constexpr qsizetype MaxFileNameBytes = 200;
    // Received bytes kept in memory while no log can take them; beyond this they are lost and
    // the loss is reported.
    static constexpr qsizetype MaxWaitingBytes = 16 * 1024 * 1024;

private:
    void closeLocked();
    void writeLocked(const QByteArray &bytes);
    void writeReceivedLocked(const QByteArray &bytes, qint64 end, bool opensSession);
    void writeHeldLocked(qint64 taken);
    bool appendLocked(const QByteArray &bytes);
    void keepWaitingLocked(const QByteArray &bytes);
    void writeWaitingLocked();
    bool openBetweenSessionsLocked(const SessionLogInfo &info, const QDateTime &stamp);
    // Renames the closed log at path to the name of the session it holds; the path it ends at.
    QString renameClosedLocked(const QString &path, const SessionLogInfo &info, const QDate &date);
    void writeCommentLocked(const QString &text);
    void programLog(const QString &line) const;
    QString endpointText() const;
    QString programText() const;
    QString stampText(const QDateTime &now) const;
    QDateTime now() const;
    bool openForAppend(const QString &path);
    bool openNew(const QString &path);

    mutable std::mutex m_mutex;
    QFile m_file;
    QString m_fileName;
    QString m_logFolder;
    QString m_dataFolder;
    QString m_title;
    QString m_version;
    QString m_address;
    QString m_port;
    ProgramLogSink m_programLog;
    Clock m_clock;

    struct HeldLine
    {
        qint64 end = 0; // feed position the decoder must pass first
        QByteArray bytes;
    };
    std::deque<HeldLine> m_held; // received, waiting for the session checks on their records
    qsizetype m_heldBytes = 0;
    qint64 m_taken = 0; // the feed position the decoder has passed

    SessionLogInfo m_lastInfo; // names the between-sessions log opened for late lines
    QByteArray m_waiting; // received while no log was open, for the next log
    bool m_unnamedStart = false; // the log open was opened for a session with no name yet
    bool m_closing = false; // CloseSession's save step: lines wait for the log that follows
    bool m_openFailed = false; // a log for late lines could not be opened: they wait
    bool m_writeFailed = false; // reported once until a write succeeds again
    bool m_waitingLost = false; // reported once until the waiting lines were written
};

// The run name with the feed's date and time appended as "(yyyy-mm-dd_hnnss)", the form a
// session log closed by hand carries in its name.
QString StampRunName(const QString &runName, const QDateTime &feedDateTime);

// A path next to the given one that does not exist yet: "name_2.ext", "name_3.ext", ...;
// empty when none is free.
QString UniqueFilePath(const QString &path);

} // namespace vantrel
