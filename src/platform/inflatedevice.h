#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <memory>

namespace vantrel {

// A read-only sequential device that inflates a zlib stream held in memory as it is read, so a
// large value is decoded without its plain bytes ever being in memory whole. A thread of its own
// inflates a few blocks ahead of the reader, so inflating and decoding overlap. A reader can take
// the inflated bytes in place (chunk() and advance()) instead of copying them out with read().
// Bytes after the end of the stream are not part of it. A corrupt or truncated stream, or one
// that inflates to more than the limit, ends the bytes early: chunk() is then empty, read()
// returns -1 and errorString() says why. Owned and used by one thread; the inflating thread
// stops and is joined when the device goes.
class InflateDevice : public QIODevice
{
public:
    InflateDevice(QByteArray compressed, qint64 maxOutput);
    ~InflateDevice() override;
    InflateDevice(const InflateDevice &) = delete;
    InflateDevice &operator=(const InflateDevice &) = delete;

    // The inflated bytes not yet read, at least one unless the stream has ended or failed.
    QByteArrayView chunk();
    // Marks the first size bytes of chunk() as read (at most its size).
    void advance(qint64 size);
    // The most bytes that can follow chunk(): none once the stream has ended, else what the size
    // limit leaves.
    qint64 boundAfterChunk() const;
    // The stream failed (corrupt, truncated or over the limit); errorString() says how.
    bool failed() const { return m_failed; }

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct Inflater;

    std::unique_ptr<Inflater> m_inflater;
    qint64 m_maxOutput;
    qint64 m_received = 0; // bytes of the blocks taken from the inflater so far
    const char *m_block = nullptr;
    qint64 m_blockSize = 0;
    qint64 m_blockRead = 0;
    bool m_ended = false;
    bool m_failed = false;
};

} // namespace vantrel
