/*
 * Lines and errors from several threads pass through one mutex, so the error list and the sink
 * receive errors in the same order.
 */
#include "session/headlessevents.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {

HeadlessSessionEvents::HeadlessSessionEvents(Sink sink, ReplayStatus replay)
    : m_sink(std::move(sink))
    , m_replay(replay)
{ }

QStringList HeadlessSessionEvents::reportedErrors() const
{
    const QMutexLocker lock(&m_mutex);
    return m_errors;
}

bool HeadlessSessionEvents::confirm(const QString &)
{
    return true;
}

void HeadlessSessionEvents::programLog(const QString &line)
{
    const QMutexLocker lock(&m_mutex);
    if (m_sink)
        m_sink(line);
}

void HeadlessSessionEvents::reportError(const QString &text)
{
    const QMutexLocker lock(&m_mutex);
    m_errors << text;
    // The sink runs with this non-recursive mutex held, so it must not log or report through this
    // object.
    if (m_sink)
        m_sink(u"*** "_s + text);
}

} // namespace vantrel
