/*
 * Appends diagnostic lines to a file that is opened anew for each line, so no handle stays open
 * between calls.
 */
#include "model/diagnosticlogwriter.h"

#include <QFile>

namespace vantrel {

DiagnosticLogWriter::DiagnosticLogWriter(const QString &filePath)
    : m_filePath(filePath)
{ }

void DiagnosticLogWriter::setFilePath(const QString &filePath)
{
    m_filePath = filePath;
}

void DiagnosticLogWriter::writeLine(const QString &text) const
{
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray line = text.toUtf8();
    // Joined to the text first, so both go out in one write.
    line.append('\n');
    file.write(line); // a short or failed write is ignored on purpose
}

} // namespace vantrel
