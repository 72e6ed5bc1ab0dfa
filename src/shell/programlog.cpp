#include "shell/programlog.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace vantrel {

ProgramLog::ProgramLog(const QString &fileName)
    : m_fileName(fileName)
{ }

ProgramLog::~ProgramLog() = default;

QString ProgramLog::fileName() const
{
    const QMutexLocker lock(&m_mutex);
    return m_fileName;
}

void ProgramLog::setFileName(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    if (fileName == m_fileName)
        return;
    m_file.close();
    m_fileName = fileName;
}

qint64 ProgramLog::maxBytes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_maxBytes;
}

void ProgramLog::setMaxBytes(qint64 maxBytes)
{
    const QMutexLocker lock(&m_mutex);
    m_maxBytes = maxBytes;
}

void ProgramLog::write(const QString &line)
{
    const QMutexLocker lock(&m_mutex);
    if (m_fileName.isEmpty())
        return;
    const QByteArray bytes = line.toUtf8() + "\r\n";
    // Another copy of the program (or the user) may have rotated or removed the file under the
    // open handle; the lines belong in the file that has the name now.
    if (m_file.isOpen() && !stillAtPathLocked())
        m_file.close();
    if (!m_file.isOpen() && !openLocked())
        return;
    const qint64 size = m_file.size();
    if (size > 0 && size + bytes.size() > m_maxBytes) {
        rotateLocked();
        if (!openLocked())
            return;
    }
    // Unbuffered: the line is in the operating system when write() returns.
    if (m_file.write(bytes) != bytes.size())
        m_file.close(); // the next line tries a fresh handle
}

QString ProgramLog::defaultFileName(const QString &dataFolder, const QString &programName)
{
    if (dataFolder.isEmpty())
        return {};
    return QDir(dataFolder).filePath(programName + u".log"_s);
}

QString ProgramLog::rotatedFileName(const QString &fileName)
{
    return fileName + u".1"_s;
}

bool ProgramLog::openLocked()
{
    m_file.setFileName(m_fileName);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

bool ProgramLog::stillAtPathLocked() const
{
#ifdef Q_OS_UNIX
    struct stat open = {};
    struct stat named = {};
    const QByteArray path = QFile::encodeName(m_fileName);
    if (::fstat(m_file.handle(), &open) != 0 || ::stat(path.constData(), &named) != 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
#else
    return QFileInfo::exists(m_fileName);
#endif
}

void ProgramLog::rotateLocked()
{
    m_file.close();
    const QString older = rotatedFileName(m_fileName);
    QFile::remove(older);
    // A file that cannot be moved aside is given up rather than grown without bound.
    if (!QFile::rename(m_fileName, older))
        QFile::remove(m_fileName);
}

} // namespace vantrel
