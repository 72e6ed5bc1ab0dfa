#include "platform/streams.h"
#include "platform/hexdigit.h"

#include <QBuffer>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qint64 ChunkBytes = 64 * 1024;


qsizetype lastDelimiter(const QString &text, const QString &delimiters)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (delimiters.contains(text.at(i)))
            return i;
    }
    return -1;
}

void writeAll(QIODevice &destination, const QByteArray &bytes)
{
    if (destination.write(bytes) != bytes.size())
        throw CompressionError("Stream write error: " + destination.errorString().toStdString());
}

struct Inflater
{
    z_stream z {};
    Inflater()
    {
        if (inflateInit(&z) != Z_OK)
            throw CompressionError("zlib: cannot initialise inflate");
    }
    ~Inflater() { inflateEnd(&z); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
};

// Sources larger than this are compressed in pieces of this size on several threads.
constexpr qsizetype ParallelPieceBytes = 1024 * 1024;
constexpr qsizetype DictionaryBytes = 32 * 1024;

struct PackedPiece
{
    QByteArray bytes; // raw deflate blocks ending on a byte boundary
    uLong adler = 0; // Adler-32 of the piece's plain bytes
    std::string error;
};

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
    flg += 31 - (cmf * 256 + flg) % 31;
    const char header[2] = {char(cmf), char(flg)};
    return QByteArray(header, 2);
}

// Deflates data[from, from + size) as raw deflate blocks with the 32 KB before it as the
// dictionary; the last piece closes the stream, the others end on a byte boundary (sync flush)
// so the next piece's blocks follow directly.
void deflatePiece(
    const char *data, qsizetype from, qsizetype size, bool last, int level, PackedPiece &piece)
{
    z_stream z {};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        piece.error = "zlib: cannot initialise deflate";
        return;
    }
    const auto *plain = reinterpret_cast<const Bytef *>(data);
    if (from > 0) {
        const qsizetype dictionary = std::min(from, DictionaryBytes);
        deflateSetDictionary(&z, plain + from - dictionary, static_cast<uInt>(dictionary));
    }
    piece.bytes.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(size))) + 16);
    z.next_in = const_cast<Bytef *>(plain + from);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef *>(piece.bytes.data());
    z.avail_out = static_cast<uInt>(piece.bytes.size());
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (rc != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0)
        piece.error = std::string("zlib: ") + (z.msg ? z.msg : zError(rc));
    piece.bytes.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    piece.adler = adler32(adler32(0, nullptr, 0), plain + from, static_cast<uInt>(size));
}

} // namespace

void CompressStream(const QBuffer &source, QIODevice &destination, int level)
{
    const QByteArray &data = source.data();
    if (data.size() <= ParallelPieceBytes) {
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        QByteArray packed(static_cast<qsizetype>(size), Qt::Uninitialized);
        const int rc = compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
            reinterpret_cast<const Bytef *>(data.constData()), static_cast<uLong>(data.size()),
            level);
        if (rc != Z_OK)
            throw CompressionError(std::string("zlib: ") + zError(rc));
        packed.truncate(static_cast<qsizetype>(size));
        writeAll(destination, packed);
        return;
    }

    // A large source is cut into pieces that deflate on all cores at once; each piece starts
    // from the last 32 KB of the one before as its dictionary, so matches reach back across the
    // cut as they would in one run, and the pieces join into one zlib stream.
    const qsizetype pieces = (data.size() + ParallelPieceBytes - 1) / ParallelPieceBytes;
    std::vector<PackedPiece> packed(static_cast<size_t>(pieces));
    std::atomic<qsizetype> next {0};
    const auto work = [&] {
        for (qsizetype i = next++; i < pieces; i = next++) {
            const qsizetype from = i * ParallelPieceBytes;
            const qsizetype size = std::min(ParallelPieceBytes, data.size() - from);
            PackedPiece &piece = packed[static_cast<size_t>(i)];
            try {
                deflatePiece(data.constData(), from, size, i == pieces - 1, level, piece);
            } catch (const std::exception &e) {
                piece.error = e.what(); // reported on the calling thread
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < std::min<unsigned>(cores, unsigned(pieces)); ++t)
            helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads than cores: the ones running and this one share the pieces.
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();

    QByteArray out;
    qsizetype total = 6;
    for (const PackedPiece &piece : packed) {
        if (!piece.error.empty())
            throw CompressionError(piece.error);
        total += piece.bytes.size();
    }
    out.reserve(total);
    out.append(zlibHeader(level));
    uLong adler = adler32(0, nullptr, 0);
    qsizetype offset = 0;
    for (const PackedPiece &piece : packed) {
        out.append(piece.bytes);
        const qsizetype size = std::min(ParallelPieceBytes, data.size() - offset);
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(size));
        offset += size;
    }
    const uint32_t check = static_cast<uint32_t>(adler);
    const char trailer[4] = {char(check >> 24), char(check >> 16), char(check >> 8), char(check)};
    out.append(trailer, 4);
    writeAll(destination, out);
}

void DecompressStream(QIODevice &source, QBuffer &destination, qint64 maxOutput)
{
    QByteArray input = source.read(ChunkBytes);
    if (input.isEmpty()) {
        destination.seek(0);
        return;
    }

    // Inflate completely before writing, so a failure leaves the destination as it was. The
    // output grows in place (no chunk copied twice), first to a guess from the compressed size,
    // then by doubling; one byte beyond the limit is enough to tell an oversized stream.
    Inflater inflater;
    z_stream &z = inflater.z;
    z.next_in = reinterpret_cast<Bytef *>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    const qint64 limit = maxOutput + 1;
    QByteArray out;
    out.resize(static_cast<qsizetype>(std::min(
        std::max<qint64>((input.size() + source.bytesAvailable()) * 8, ChunkBytes), limit)));
    qint64 used = 0;
    for (;;) {
        if (z.avail_in == 0) {
            input = source.read(ChunkBytes);
            if (input.isEmpty())
                throw CompressionError("zlib: truncated stream");
            z.next_in = reinterpret_cast<Bytef *>(input.data());
            z.avail_in = static_cast<uInt>(input.size());
        }
        if (used == out.size()) {
            if (used >= limit)
                throw CompressionError("zlib: inflated data exceed the allowed size");
            out.resize(static_cast<qsizetype>(std::min(used * 2, limit)));
        }
        const qint64 room = std::min<qint64>(out.size() - used, std::numeric_limits<uInt>::max());
        z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const bool needsInput = rc == Z_BUF_ERROR && z.avail_in == 0;
        if (rc != Z_OK && rc != Z_STREAM_END && !needsInput)
            throw CompressionError(std::string("zlib: ") + (z.msg ? z.msg : zError(rc)));
        used += room - qint64(z.avail_out);
        if (used > maxOutput)
            throw CompressionError("zlib: inflated data exceed the allowed size");
        if (rc == Z_STREAM_END)
            break; // bytes after the end of the stream are not part of it
    }
    out.resize(static_cast<qsizetype>(used));
    if (destination.size() == 0) {
        // The usual case, an empty buffer: it takes the inflated bytes without a copy.
        destination.buffer() = std::move(out);
    } else {
        writeAll(destination, out);
    }
    destination.seek(0);
}

QString UrlDecode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'+') {
            out.append(u' ');
        } else if (c == u'%') {
            const int hi = i + 1 < text.size() ? hexDigitValue(text.at(i + 1).unicode()) : -1;
            const int lo = i + 2 < text.size() ? hexDigitValue(text.at(i + 2).unicode()) : -1;
            if (hi < 0 || lo < 0)
                throw ConversionError("Invalid URL escape at position " + std::to_string(i + 1));
            out.append(QChar(char16_t(hi * 16 + lo)));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

QString ExtractUrlPath(const QString &text, const QString &delimiters)
{
    const qsizetype at = lastDelimiter(text, delimiters);
    return at < 0 ? QString() : UrlDecode(text.left(at + 1));
}

QString ExtractUrlFileName(const QString &text, const QString &delimiters)
{
    return UrlDecode(text.mid(lastDelimiter(text, delimiters) + 1));
}

} // namespace vantrel
