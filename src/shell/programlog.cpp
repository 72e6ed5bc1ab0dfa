#include "shell/programlog.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {

ProgramLog::ProgramLog(const QString &fileName)
    : m_fileName(fileName)
{ }

QString ProgramLog::fileName() const
{
    const QMutexLocker lock(&m_mutex);
    return m_fileName;
}

void ProgramLog::setFileName(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    m_fileName = fileName;
}

void ProgramLog::write(const QString &line)
{
    const QMutexLocker lock(&m_mutex);
    if (m_fileName.isEmpty())
        return;
    // Opened per line, so a crash loses nothing that was reported and no handle stays open.
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + "\r\n");
}

QString ProgramLog::defaultFileName(const QString &dataFolder, const QString &programName)
{
    if (dataFolder.isEmpty())
        return {};
    return QDir(dataFolder).filePath(programName + u".log"_s);
}

} // namespace vantrel
