#pragma once

#include <QMutex>
#include <QString>

namespace vantrel {

// The program log: a text file in the data folder to which failures and trace lines are
// appended, one line each (most begin "*** "). The program owns one; any thread may write,
// each line under the log's own mutex, which is never held while anything else is waited for.
// A line that cannot be written is dropped: logging never stops the work that reports.
class ProgramLog
{
public:
    explicit ProgramLog(const QString &fileName = {});

    QString fileName() const;
    void setFileName(const QString &fileName);

    // Appends the line and CR LF; an empty file name writes nothing.
    void write(const QString &line);

    // The log of a program: "<program name>.log" in the data folder.
    static QString defaultFileName(const QString &dataFolder, const QString &programName);

private:
    mutable QMutex m_mutex;
    QString m_fileName;
};

} // namespace vantrel
