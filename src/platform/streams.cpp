/*
 * Compresses and inflates whole zlib streams between Qt devices, and splits and decodes URL text.
 * Compression hands the source buffer to a DeflateDevice in one write; inflation reads chunks in a
 * loop and collects the output in memory, delivering it only after the stream's end was seen. The
 * URL functions cut at the last delimiter first and decode afterwards, so an escaped delimiter
 * such as "%2F" never splits the text. Failures are thrown as exceptions.
 */
#include "platform/streams.h"
#include "platform/deflatedevice.h"
#include "platform/hexdigit.h"

#include <QBuffer>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qint64 ChunkBytes = 64 * 1024;

// Any single character of delimiters counts. The -1 for no match suits the callers, which add 1
// and so cut at position 0.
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

// Ends the inflate state on every way out, thrown errors included. Copying is barred because two
// copies would both call inflateEnd on the same state.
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

} // namespace

// Takes all of the buffer's bytes, whatever its current position. finish runs only after a
// complete write.
void CompressStream(const QBuffer &source, QIODevice &destination, int level)
{
    DeflateDevice deflater(destination, level);
    const QByteArray &data = source.data();
    if (deflater.write(data) != data.size() || !deflater.finish())
        throw CompressionError(deflater.errorString().toStdString());
}

void DecompressStream(QIODevice &source, QBuffer &destination, qint64 maxOutput)
{
    QByteArray input = source.read(ChunkBytes);
    // An empty source is no error: the destination keeps its content and is only rewound.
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
    // With all 1,000 compressed bytes read, 8,000 is below the floor, so 64 KiB is reserved;
    // 100,000 bytes in total give 800,000. The limit caps both.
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
        // zlib counts in uInt, so a larger free space is offered in several rounds. The output
        // pointer is set anew each round because resize may move the buffer.
        const qint64 room = std::min<qint64>(out.size() - used, std::numeric_limits<uInt>::max());
        z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR with no input left only means that inflate could not progress; the next
        // round reads another chunk or reports a truncated stream.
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
        // A buffer with content is written from its current position.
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
            // A missing digit counts as invalid, so "100%" throws with position 4, counted from 1.
            // "%41" gives 4 * 16 + 1 = 65, "A"; each escape becomes one character of its own.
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

// Without a delimiter the whole text is the file name and ExtractUrlPath returns an empty string;
// a text ending in a delimiter has an empty file name.
QString ExtractUrlFileName(const QString &text, const QString &delimiters)
{
    return UrlDecode(text.mid(lastDelimiter(text, delimiters) + 1));
}

} // namespace vantrel
