#pragma once

#include "platform/modellock.h"

#include <QByteArray>
#include <QMutexLocker>

namespace vantrel {

// The shared feed input: received feed text not yet decoded, and InputLock,
// the one lock that guards this buffer and the live session model together.
// The program owns one FeedInput next to the live SessionModel and its decoder
// and hands it to everything that touches either: the intake thread appends
// under the lock, the parse drivers hold it around each decoder call, and the
// main thread holds it while it reads the model for a refresh. Recursive, so a
// holder may call code that takes it again; nobody waits for another thread
// while holding it.
struct FeedInput
{
    QByteArray InputBuffer; // 8-bit feed text, decoded only where stored
    mutable ModelLock InputLock;
    // Every byte ever appended: a byte's place in the feed stays the same while the buffer is
    // taken from the front, so the raw log can tell which of its lines the decoder has passed.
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
};

} // namespace vantrel
