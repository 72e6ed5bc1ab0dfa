#include "bridge/bridgelog.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vantrel {

QString BridgeLogStamp(const QDateTime &time)
{
    return time.toString(u"yyyy-MM-dd H:mm:ss"_s);
}

bool BridgeLog::open(
    const QString &folder, const QString &prefix, const QString &banner, const QDateTime &now)
{
    std::lock_guard lock(m_mutex);
    if (m_file.isOpen())
        m_file.close();
    QDir().mkpath(folder);
    m_file.setFileName(
        QDir(folder).filePath(prefix + now.date().toString(u"yyyy-MM-dd"_s) + u".log"_s));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    m_file.write((banner + u'\n').toUtf8());
    m_file.flush();
    return true;
}

void BridgeLog::writeLine(const QString &line)
{
    std::lock_guard lock(m_mutex);
    if (!m_file.isOpen())
        return;
    m_file.write((line + u'\n').toUtf8());
    m_file.flush();
}

void BridgeLog::close()
{
    std::lock_guard lock(m_mutex);
    m_file.close();
}

bool BridgeLog::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_file.isOpen();
}

QString BridgeLog::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_file.fileName();
}

bool BridgeOnceLog::write(BridgeLog &log, const QString &key, const QString &line)
{
    {
        const std::lock_guard lock(m_mutex);
        const QString kept = key.left(MaxKeyLength);
        if (m_keys.contains(kept))
            return false;
        if (m_keys.size() >= MaxKeys) {
            if (m_full)
                return false;
            m_full = true;
            log.writeLine(line);
            log.writeLine(u"--- ERROR %1 refusals logged: further ones are not"_s.arg(MaxKeys));
            return true;
        }
        m_keys.insert(kept);
    }
    log.writeLine(line);
    return true;
}

} // namespace vantrel
