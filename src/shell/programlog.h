#pragma once

#include <QFile>
#include <QMutexLocker>
#include <QString>

#include <mutex>

namespace vantrel {

// The program log: a text file in the data folder to which failures and trace lines are
// appended, one line each (most begin "*** "). The program owns one; any thread may write,
// each line under the log's own mutex, which is never held while anything else is waited for.
// The file stays open between lines and each line reaches the operating system before write()
// returns, so a crash loses nothing that was reported. Past MaxBytes the file is renamed to
// "<name>.1" (replacing the older one) and a new file starts, so the log never fills the disk.
// A line that cannot be written is dropped: logging never stops the work that reports.
class ProgramLog
{
public:
    static constexpr qint64 DefaultMaxBytes = 10 * 1024 * 1024;

    explicit ProgramLog(const QString &fileName = {});
    ~ProgramLog();
    ProgramLog(const ProgramLog &) = delete;
    ProgramLog &operator=(const ProgramLog &) = delete;

    QString fileName() const;
    // The next line goes to the new file; the old one is closed.
    void setFileName(const QString &fileName);

    // The size past which the file is rotated; tests make it small.
    qint64 maxBytes() const;
    void setMaxBytes(qint64 maxBytes);

    // Appends the line and CR LF; an empty file name writes nothing.
    void write(const QString &line);

    // The log of a program: "<program name>.log" in the data folder.
    static QString defaultFileName(const QString &dataFolder, const QString &programName);
    // Where a full log goes: "<file name>.1".
    static QString rotatedFileName(const QString &fileName);

private:
    bool openLocked();
    bool stillAtPathLocked() const;
    void rotateLocked();

    mutable std::mutex m_mutex;
    QString m_fileName;
    QFile m_file;
    qint64 m_maxBytes = DefaultMaxBytes;
};

} // namespace vantrel
