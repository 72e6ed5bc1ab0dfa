/*
 * Turns a run of writes into one zlib stream by deflating pieces in parallel and joining their raw
 * blocks. writeData fills a piece, submit hands it to a task, and writeDone collects from the
 * front of the queue, so blocks and checksum come out in stream order. Tasks touch only their own
 * Piece; the queue, the checksum and the destination stay with the calling thread, so no lock is
 * needed. finish must be called to close the stream, as the destructor does not.
 */
#include "platform/deflatedevice.h"

#include <zlib.h>

#include <algorithm>
#include <future>
#include <string>
#include <system_error>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype PieceBytes = 1024 * 1024;
constexpr qsizetype DictionaryBytes = 32 * 1024;

// The two zlib header bytes zlib itself writes for this level (32K window, no dictionary).
QByteArray zlibHeader(int level)
{
    const int levelFlags = level == Z_DEFAULT_COMPRESSION ? 2
        : level < 2                                       ? 0
        : level < 6                                       ? 1
        : level == 6                                      ? 2
                                                          : 3;
    const int cmf = 0x78;
    int flg = levelFlags << 6;
    // Makes the two bytes, read as one big-endian number, a multiple of 31, as the zlib format
    // demands. Level 6: 30720 + 128 = 30848 leaves 3, so 28 is added and the header is 78 9C.
    flg += 31 - (cmf * 256 + flg) % 31;
    const char header[2] = {char(cmf), char(flg)};
    return QByteArray(header, 2);
}

} // namespace

// One slice of the input with its results. submit fills it before the task starts, and writeDone
// reads the results only after the task has ended.
struct DeflateDevice::Piece
{
    QByteArray dictionary;
    QByteArray plain;
    bool last = false;
    int level = 0;
    // Kept apart because deflatePlain empties plain, while writeDone still needs the length to
    // combine checksums.
    qsizetype plainSize = 0;
    QByteArray packed; // raw deflate blocks ending on a byte boundary
    uint32_t adler = 0; // Adler-32 of the plain bytes
    std::string error;
    std::future<void> done;

    // Deflates the plain bytes as raw deflate blocks; the last piece closes the stream, the
    // others end on a byte boundary (sync flush) so the next piece's blocks follow directly.
    void deflatePlain()
    {
        z_stream z {};
        // Negative window bits give raw deflate with a 32 KB window: a header or trailer per piece
        // would break the joined stream.
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            error = "zlib: cannot initialise deflate";
            return;
        }
        if (!dictionary.isEmpty()) {
            deflateSetDictionary(&z, reinterpret_cast<const Bytef *>(dictionary.constData()),
                static_cast<uInt>(dictionary.size()));
        }
        // deflate gets a single call, so the buffer must hold everything; the 16 bytes on top
        // leave room for the sync flush marker.
        packed.resize(
            static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(plain.size()))) + 16);
        z.next_in = reinterpret_cast<Bytef *>(plain.data());
        z.avail_in = static_cast<uInt>(plain.size());
        z.next_out = reinterpret_cast<Bytef *>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (rc != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0)
            error = std::string("zlib: ") + (z.msg ? z.msg : zError(rc));
        packed.resize(static_cast<qsizetype>(z.total_out));
        deflateEnd(&z);
        adler = static_cast<uint32_t>(adler32(adler32(0, nullptr, 0),
            reinterpret_cast<const Bytef *>(plain.constData()), static_cast<uInt>(plain.size())));
        plain = {}; // the piece's plain bytes are not needed once deflated
    }
};

DeflateDevice::DeflateDevice(QIODevice &destination, int level)
    : m_destination(destination)
    , m_level(level)
    , m_maxPending(std::max(2u, std::thread::hardware_concurrency()))
    , m_adler(static_cast<uint32_t>(adler32(0, nullptr, 0)))
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

DeflateDevice::~DeflateDevice()
{
    // Each task works through a raw pointer to its piece, so no piece may be freed earlier. An
    // invalid future means there is no task left to wait for.
    for (const std::unique_ptr<Piece> &piece : m_pending) {
        if (piece->done.valid())
            piece->done.wait();
    }
}

qint64 DeflateDevice::readData(char *, qint64)
{
    return -1;
}

qint64 DeflateDevice::writeData(const char *data, qint64 size)
{
    if (m_failed || m_finished)
        return -1;
    qint64 written = 0;
    while (written < size) {
        // A full piece goes out only when more bytes follow: the last piece closes the stream.
        if (m_plain.size() == PieceBytes) {
            // With 1 MB plus one byte, the full piece goes out when the extra byte arrives, and
            // finish sends that byte as the last piece. With exactly 1 MB nothing is submitted and
            // finish uses compress2.
            submit(false);
            // A full queue makes the writer wait for its oldest piece, which bounds the memory
            // held when the source outruns deflation.
            if (!writeDone(m_pending.size() >= m_maxPending))
                return -1;
        }
        if (m_plain.capacity() < PieceBytes)
            m_plain.reserve(PieceBytes);
        const qsizetype part
            = qsizetype(std::min<qint64>(size - written, PieceBytes - m_plain.size()));
        m_plain.append(data + written, part);
        written += part;
    }
    return written;
}

void DeflateDevice::submit(bool last)
{
    auto piece = std::make_unique<Piece>();
    piece->dictionary = m_dictionary;
    piece->plain = std::move(m_plain);
    piece->plainSize = piece->plain.size();
    piece->last = last;
    piece->level = m_level;
    // Taken before the task starts, since the task empties plain when it ends.
    m_dictionary = piece->plain.right(DictionaryBytes);
    m_plain = QByteArray();
    Piece *work = piece.get();
    try {
        work->done = std::async(std::launch::async, [work] { work->deflatePlain(); });
    } catch (const std::system_error &) {
        work->deflatePlain(); // no thread to spare: this one does the piece
    }
    m_pending.push_back(std::move(piece));
    m_started = true;
}

// Writes the pieces at the front that are deflated, waiting for the first one when told.
bool DeflateDevice::writeDone(bool wait)
{
    while (!m_pending.empty()) {
        Piece &piece = *m_pending.front();
        if (piece.done.valid()) {
            if (!wait && piece.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return true;
            piece.done.get();
        }
        // Only the first piece is waited for; later ones are written if ready, else left for the
        // next call.
        wait = false;
        if (!piece.error.empty())
            return fail(QString::fromStdString(piece.error));
        if (!m_headerWritten) {
            if (!writeOut(zlibHeader(m_level)))
                return false;
            m_headerWritten = true;
        }
        if (!writeOut(piece.packed))
            return false;
        m_adler = static_cast<uint32_t>(
            adler32_combine(m_adler, piece.adler, static_cast<z_off_t>(piece.plainSize)));
        m_pending.pop_front();
    }
    return true;
}

bool DeflateDevice::writeOut(const QByteArray &bytes)
{
    if (m_destination.write(bytes) != bytes.size())
        return fail(u"Stream write error: "_s + m_destination.errorString());
    return true;
}

bool DeflateDevice::fail(const QString &text)
{
    m_failed = true;
    setErrorString(text);
    return false;
}

bool DeflateDevice::finish()
{
    if (m_failed)
        return false;
    if (m_finished)
        return true;
    // Set before the work, so later writes are refused; a second finish gives true only if this
    // one did not fail.
    m_finished = true;
    if (!m_started) {
        // One run over the whole source, as zlib's own compress2 writes it.
        uLongf size = compressBound(static_cast<uLong>(m_plain.size()));
        QByteArray packed(static_cast<qsizetype>(size), Qt::Uninitialized);
        const int rc = compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
            reinterpret_cast<const Bytef *>(m_plain.constData()),
            static_cast<uLong>(m_plain.size()), m_level);
        if (rc != Z_OK)
            return fail(QString::fromLatin1(zError(rc)).prepend(u"zlib: "_s));
        packed.truncate(static_cast<qsizetype>(size));
        m_plain = QByteArray();
        return writeOut(packed);
    }
    // This piece holds at least one byte, because writeData submits a full piece only when more
    // bytes follow.
    submit(true);
    while (!m_pending.empty()) {
        if (!writeDone(true))
            return false;
    }
    const uint32_t check = m_adler;
    // zlib stores the checksum high byte first: 0x11E60398 goes out as 11 E6 03 98.
    const char trailer[4] = {char(check >> 24), char(check >> 16), char(check >> 8), char(check)};
    return writeOut(QByteArray(trailer, 4));
}

} // namespace vantrel
