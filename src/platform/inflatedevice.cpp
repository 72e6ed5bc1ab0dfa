#include "platform/inflatedevice.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Small enough to stay in the processor's cache while the reader decodes it.
constexpr qsizetype BlockBytes = 256 * 1024;
// How far the inflating thread may run ahead of the reader.
constexpr int BlocksAhead = 8;

struct Block
{
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(BlockBytes);
    qint64 used = 0;
};

} // namespace

// The zlib stream and the blocks it fills, shared by the reader and the inflating thread: the
// thread fills free blocks and queues them, the reader takes them in order and gives each back
// when it has read it all. The mutex guards the queues and the end state.
struct InflateDevice::Inflater
{
    QByteArray compressed;
    qint64 maxOutput = 0;
    z_stream z {};
    bool zReady = false;
    qint64 produced = 0; // inflating thread only

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<Block *> free;
    std::deque<Block *> filled;
    Block *reading = nullptr; // the reader's block, neither free nor queued
    bool done = false; // no block will be queued any more
    bool stop = false;
    std::string error; // set with done when the stream failed
    std::thread thread;

    ~Inflater()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
        if (zReady)
            inflateEnd(&z);
    }

    // Fills one block; returns false with error set on a damaged stream, and sets ended when
    // the stream's end was reached.
    bool fill(Block &block, bool &ended)
    {
        block.used = 0;
        while (block.used < BlockBytes) {
            // One byte past the limit tells an oversized stream.
            const qint64 room = std::min<qint64>(BlockBytes - block.used, maxOutput + 1 - produced);
            z.next_out = reinterpret_cast<Bytef *>(block.bytes.get() + block.used);
            z.avail_out = static_cast<uInt>(room);
            const int rc = inflate(&z, Z_NO_FLUSH);
            const qint64 made = room - qint64(z.avail_out);
            block.used += made;
            produced += made;
            if (produced > maxOutput) {
                error = "zlib: inflated data exceed the allowed size";
                return false;
            }
            if (rc == Z_STREAM_END) {
                ended = true; // bytes after the end of the stream are not part of it
                return true;
            }
            if (rc == Z_BUF_ERROR && z.avail_in == 0) {
                // zlib takes at most 4 GB of input per call: hand it the rest.
                const qsizetype consumed = qsizetype(z.total_in);
                const qsizetype left = compressed.size() - consumed;
                if (left <= 0) {
                    error = "zlib: truncated stream";
                    return false;
                }
                z.next_in = reinterpret_cast<Bytef *>(compressed.data() + consumed);
                z.avail_in = static_cast<uInt>(
                    std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
                continue;
            }
            if (rc != Z_OK) {
                error = std::string("zlib: ") + (z.msg ? z.msg : zError(rc));
                return false;
            }
        }
        return true;
    }

    void run()
    {
        for (;;) {
            Block *block = nullptr;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stop || !free.empty(); });
                if (stop)
                    return;
                block = free.back();
                free.pop_back();
            }
            bool ended = false;
            const bool sound = fill(*block, ended);
            {
                std::lock_guard lock(mutex);
                if (sound && block->used > 0)
                    filled.push_back(block);
                else
                    free.push_back(block); // the bytes just before the damage are not handed out
                done = !sound || ended;
            }
            changed.notify_all();
            if (!sound || ended)
                return;
        }
    }

    // The next filled block after giving back the one read; null at the end.
    Block *next()
    {
        std::unique_lock lock(mutex);
        if (reading) {
            free.push_back(reading);
            reading = nullptr;
            changed.notify_all();
        }
        changed.wait(lock, [this] { return done || !filled.empty(); });
        if (filled.empty())
            return nullptr;
        reading = filled.front();
        filled.pop_front();
        return reading;
    }
};

InflateDevice::InflateDevice(QByteArray compressed, qint64 maxOutput)
    : m_inflater(std::make_unique<Inflater>())
    , m_maxOutput(maxOutput)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    Inflater &inflater = *m_inflater;
    if (compressed.isEmpty()) {
        m_ended = true; // nothing to inflate is no stream at all, not a damaged one
        return;
    }
    if (inflateInit(&inflater.z) != Z_OK) {
        m_ended = m_failed = true;
        setErrorString(u"zlib: cannot initialise inflate"_s);
        return;
    }
    inflater.zReady = true;
    inflater.compressed = std::move(compressed);
    inflater.maxOutput = maxOutput;
    inflater.z.next_in = reinterpret_cast<Bytef *>(inflater.compressed.data());
    inflater.z.avail_in = static_cast<uInt>(
        std::min<qsizetype>(inflater.compressed.size(), std::numeric_limits<uInt>::max()));
    for (int i = 0; i < BlocksAhead; ++i) {
        auto block = std::make_unique<Block>();
        inflater.free.push_back(block.get());
        inflater.blocks.push_back(std::move(block));
    }
    try {
        inflater.thread = std::thread([&inflater] { inflater.run(); });
    } catch (const std::system_error &) {
        // No thread to spare: the reader inflates each block when it needs it.
    }
}

InflateDevice::~InflateDevice() = default;

QByteArrayView InflateDevice::chunk()
{
    if (m_blockRead < m_blockSize || m_ended)
        return QByteArrayView(m_block + m_blockRead, m_blockSize - m_blockRead);
    Inflater &inflater = *m_inflater;
    if (!inflater.thread.joinable() && !inflater.done) {
        // Without the thread: fill one free block here.
        Block *block = inflater.reading ? inflater.reading : inflater.free.back();
        if (!inflater.reading)
            inflater.free.pop_back();
        inflater.reading = nullptr;
        bool ended = false;
        const bool sound = inflater.fill(*block, ended);
        if (sound && block->used > 0)
            inflater.filled.push_back(block);
        else
            inflater.free.push_back(block);
        inflater.done = !sound || ended;
    }
    const Block *block = inflater.next();
    if (!block) {
        m_block = nullptr;
        m_blockSize = m_blockRead = 0;
        m_ended = true;
        std::lock_guard lock(inflater.mutex);
        if (!inflater.error.empty()) {
            m_failed = true;
            setErrorString(QString::fromStdString(inflater.error));
        }
        return {};
    }
    m_block = block->bytes.get();
    m_blockSize = block->used;
    m_blockRead = 0;
    m_received += block->used;
    return QByteArrayView(m_block, m_blockSize);
}

void InflateDevice::advance(qint64 size)
{
    m_blockRead += std::clamp<qint64>(size, 0, m_blockSize - m_blockRead);
}

qint64 InflateDevice::boundAfterChunk() const
{
    return m_ended ? 0 : m_maxOutput - m_received;
}

bool InflateDevice::atEnd() const
{
    if (m_blockRead < m_blockSize)
        return false;
    if (m_ended)
        return true;
    // Every block read: the end when no other is queued or coming.
    Inflater &inflater = *m_inflater;
    std::lock_guard lock(inflater.mutex);
    return inflater.done && inflater.filled.empty();
}

qint64 InflateDevice::bytesAvailable() const
{
    return (m_blockSize - m_blockRead) + QIODevice::bytesAvailable();
}

qint64 InflateDevice::readData(char *data, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize) {
        const QByteArrayView available = chunk();
        if (available.isEmpty())
            break;
        const qint64 part = std::min<qint64>(maxSize - copied, available.size());
        std::memcpy(data + copied, available.data(), size_t(part));
        advance(part);
        copied += part;
    }
    return copied == 0 && m_failed ? -1 : copied;
}

qint64 InflateDevice::writeData(const char *, qint64)
{
    return -1;
}

} // namespace vantrel
