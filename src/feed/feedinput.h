#pragma once

#include "feed/relaystream.h"
#include "platform/modellock.h"

#include <QByteArray>
#include <QMutexLocker>

#include <deque>

namespace vantrel {

// The shared feed input: received feed text not yet decoded, and InputLock,
// the one lock that guards this buffer and the live session model together.
// The program owns one FeedInput next to the live SessionModel and its decoder
// and hands it to everything that touches either: the intake thread appends
// under the lock, the parse drivers hold it around each decoder call, and the
// main thread holds it while it reads the model for a refresh. Recursive, so a
// holder may call code that takes it again; nobody waits for another thread
// while holding it.
//
// It also numbers the lines that this workstation's relay passes on, so that a session
// snapshot taken here names the last of them it holds; and, when the intake reads another
// workstation's relay, it keeps that relay's numbers of the lines waiting here, so that a
// snapshot from there takes over at exactly the line it names.
struct FeedInput
{
    FeedInput();

    QByteArray InputBuffer; // 8-bit feed text, decoded only where stored
    mutable ModelLock InputLock;
    // Names this workstation's relay stream: a reader matches a snapshot's line numbers only
    // with lines of the same stream.
    const quint64 StreamId;
    // Every byte ever appended: a byte's place in the feed stays the same while the buffer is
    // taken from the front, so the raw log can tell which of its lines the decoder has passed,
    // and the relay's lines where each of them starts.
    qint64 Received = 0;

    // Returns the feed position after the bytes.
    qint64 append(const QByteArray &bytes)
    {
        const QMutexLocker lock(&InputLock);
        InputBuffer.append(bytes);
        Received += bytes.size();
        return Received;
    }

    qint64 received() const
    {
        const QMutexLocker lock(&InputLock);
        return Received;
    }

    // The feed position the decoder has reached: everything before it is decoded or dropped.
    qint64 taken() const
    {
        const QMutexLocker lock(&InputLock);
        return Received - InputBuffer.size();
    }

    // Appends a line that the relay passes on (received or replayed) and returns its number
    // in this workstation's relay stream. upstreamLine is the line's number in the stream
    // upstreamId of the relay the intake reads (0: not numbered); a line that a loaded
    // snapshot already holds is numbered, and passed on, but not decoded again.
    // end, when given, takes the feed position after the line.
    qint64 appendRelayed(const QByteArray &line, quint64 upstreamId = 0, qint64 upstreamLine = 0,
        qint64 *end = nullptr);

    // The intake reads the relay stream upstreamId: a snapshot from there goes on from its lines.
    void readsRelay(quint64 upstreamId);

    // The snapshot's place in this workstation's stream: taken under InputLock together with
    // the model it goes with.
    StreamBoundary boundary() const;

    // After a snapshot from the relay the intake reads was loaded: the buffer keeps only that
    // relay's lines after boundary.lastLine, behind the lines the sender had not decoded; a
    // line up to lastLine that arrives later is not decoded. False, with nothing changed, when
    // the boundary names no line of the stream the intake reads.
    bool continueAfter(const StreamBoundary &boundary);

    // The setup dialog's reset and a disconnect start over with an empty buffer.
    void clear()
    {
        const QMutexLocker lock(&InputLock);
        InputBuffer.clear();
    }

    qsizetype size() const
    {
        const QMutexLocker lock(&InputLock);
        return InputBuffer.size();
    }

private:
    // A line of the upstream relay in the buffer: its number there and where it starts, counted
    // in the bytes ever appended (the buffer only loses text at its front).
    struct UpstreamLine
    {
        qint64 number = 0;
        qint64 start = 0;
    };

    qint64 m_relayedLines = 0;
    quint64 m_upstreamId = 0;
    qint64 m_heldThrough = 0; // upstream lines up to this one are in the loaded snapshot
    std::deque<UpstreamLine> m_upstreamLines;
};

} // namespace vantrel
