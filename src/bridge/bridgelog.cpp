/*
 * Writes the bridge's log files and keeps outside text in them short and printable. BridgeLog
 * guards its file and line limit with one mutex, and writeLine passes a line through
 * BridgeLogExcerpt when a limit is set. BridgeOnceLog sits in front of a BridgeLog and lets a line
 * through once per key. It takes its own lock before the log's, and BridgeLog never calls back, so
 * the two locks have one order.
 */
#include "bridge/bridgelog.h"

#include <QDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

QString BridgeLogStamp(const QDateTime &time)
{
    return time.toString(u"yyyy-MM-dd H:mm:ss"_s);
}

QString BridgeLogExcerpt(const QString &text, qsizetype limit)
{
    QString shown;
    shown.reserve(std::min(text.size(), limit) + 16);
    qsizetype i = 0;
    for (; i < text.size() && shown.size() < limit; ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        bool pair = false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            pair = true;
        }
        const bool layout = code == u'\n' || code == u'\r' || code == u'\t';
        if (code == 0xFFFD || (c.isSurrogate() && !pair) || (!QChar::isPrint(code) && !layout)) {
            // Writes one UTF-16 unit; an unprintable pair comes out as two escapes, its second
            // half being caught as a lone surrogate on the next turn.
            shown += u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
            continue;
        }
        shown += c;
        if (pair)
            shown += text.at(++i);
    }
    if (i < text.size())
        shown += u" ... (%1 characters)"_s.arg(text.size());
    return shown;
}

bool BridgeLog::open(
    const QString &folder, const QString &prefix, const QString &banner, const QDateTime &now)
{
    std::lock_guard lock(m_mutex);
    // A second call moves the log to a new file. The date in the name is fixed here, so lines
    // after midnight stay in the same file until the next open.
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
    const QString shown = m_lineLimit > 0 ? BridgeLogExcerpt(line, m_lineLimit) : line;
    m_file.write((shown + u'\n').toUtf8());
    m_file.flush();
}

void BridgeLog::setLineLimit(qsizetype limit)
{
    std::lock_guard lock(m_mutex);
    m_lineLimit = limit;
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
        // Cut before the lookup, so keys alike in their first 64 characters count as one.
        const QString kept = key.left(MaxKeyLength);
        if (m_keys.contains(kept))
            return false;
        if (m_keys.size() >= MaxKeys) {
            if (m_full)
                return false;
            // The first new key past the limit still gets its line, followed by the notice; later
            // new keys are dropped silently.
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
