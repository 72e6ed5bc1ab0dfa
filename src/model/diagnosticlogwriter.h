#pragma once

#include <QString>

namespace vantrel {

// The model's diagnostic text log: model routines and the shell append single
// lines ("*** UpdatePasses took 120ms.") to one file. The owner sets the file
// path once (the program uses a file in the data folder); without a path the
// lines are dropped. A line that cannot be written is lost without a report,
// since a failing log must never stop the work that wrote it. Each line is one
// append to the file, so writers on different threads do not mix their lines.
class DiagnosticLogWriter
{
public:
    DiagnosticLogWriter() = default;
    explicit DiagnosticLogWriter(const QString &filePath);

    void setFilePath(const QString &filePath);
    QString filePath() const { return m_filePath; }

    // Appends text and a line end, UTF-8 encoded.
    void writeLine(const QString &text) const;

private:
    QString m_filePath;
};

} // namespace vantrel
