#pragma once

#include "session/livesession.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

namespace vantrel::test {

// A session log as the timing server delivers it: its lines go into a live session's input a few
// at a time and are decoded on this thread, so a test sees the windows between two records the
// way a user watching the race does. Main thread; the session outlives it.
class DemoFeed
{
public:
    DemoFeed(LiveSession &session, const QString &logFile)
        : m_session(session)
    {
        QFile log(logFile);
        if (log.open(QIODevice::ReadOnly))
            m_lines = log.readAll().split('\n');
        while (!m_lines.isEmpty() && m_lines.constLast().trimmed().isEmpty())
            m_lines.removeLast();
    }

    bool loaded() const { return !m_lines.isEmpty(); }
    bool atEnd() const { return m_next >= m_lines.size(); }
    qsizetype linesFed() const { return m_next; }
    qsizetype lineCount() const { return m_lines.size(); }

    // Decodes the next count lines (fewer at the end of the log).
    void feed(qsizetype count)
    {
        QByteArray batch;
        for (; count > 0 && !atEnd(); --count)
            batch += m_lines.at(m_next++) + '\n';
        m_session.input().append(batch);
        m_session.decodeBuffered();
    }

    // Feeds line by line until done() holds after a line; false when the log ended first.
    bool feedUntil(const std::function<bool()> &done)
    {
        while (!atEnd()) {
            feed(1);
            if (done())
                return true;
        }
        return false;
    }

    // Feeds the rest of the log.
    void feedAll() { feed(m_lines.size()); }

private:
    LiveSession &m_session;
    QList<QByteArray> m_lines;
    qsizetype m_next = 0;
};

} // namespace vantrel::test
