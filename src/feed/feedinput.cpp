#include "feed/feedinput.h"

#include <QRandomGenerator>

#include <algorithm>

namespace vantrel {

FeedInput::FeedInput()
    : StreamId(QRandomGenerator::global()->generate64() | 1u)
{ }

qint64 FeedInput::appendRelayed(
    const QByteArray &line, quint64 upstreamId, qint64 upstreamLine, qint64 *end)
{
    const QMutexLocker lock(&InputLock);
    const qint64 number = ++m_relayedLines;
    if (end)
        *end = Received;
    if (upstreamId != 0 && upstreamLine > 0) {
        readsRelay(upstreamId);
        if (upstreamLine <= m_heldThrough)
            return number;
        // Lines the parse loop has taken are forgotten, so the list never outgrows the buffer.
        const qint64 bufferStart = Received - InputBuffer.size();
        while (!m_upstreamLines.empty() && m_upstreamLines.front().start < bufferStart)
            m_upstreamLines.pop_front();
        m_upstreamLines.push_back({upstreamLine, Received});
    }
    InputBuffer.append(line);
    Received += line.size();
    if (end)
        *end = Received;
    return number;
}

void FeedInput::readsRelay(quint64 upstreamId)
{
    const QMutexLocker lock(&InputLock);
    if (upstreamId == m_upstreamId)
        return;
    // Another relay, or the same one started again: its numbers start over.
    m_upstreamId = upstreamId;
    m_heldThrough = 0;
    m_upstreamLines.clear();
}

StreamBoundary FeedInput::boundary() const
{
    const QMutexLocker lock(&InputLock);
    return {StreamId, m_relayedLines, InputBuffer};
}

bool FeedInput::continueAfter(const StreamBoundary &boundary)
{
    const QMutexLocker lock(&InputLock);
    if (boundary.streamId == 0 || boundary.streamId != m_upstreamId)
        return false;
    const auto after = std::find_if(m_upstreamLines.cbegin(), m_upstreamLines.cend(),
        [&boundary](const UpstreamLine &line) { return line.number > boundary.lastLine; });
    // The lines from the first one after the boundary on stand at the end of the buffer; the
    // text before them is in the snapshot, or among the lines the sender had not decoded.
    const qint64 kept = after == m_upstreamLines.cend()
        ? 0
        : std::min<qint64>(Received - after->start, InputBuffer.size());
    InputBuffer = boundary.undecoded + InputBuffer.right(kept);
    m_upstreamLines.erase(m_upstreamLines.cbegin(), after);
    m_heldThrough = std::max(m_heldThrough, boundary.lastLine);
    return true;
}

} // namespace vantrel
