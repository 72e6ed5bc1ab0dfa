#pragma once

#include <QString>

#include <stdexcept>

class QBuffer;
class QIODevice;

namespace vantrel {

// zlib compression of whole memory streams (session snapshots and their transfer between
// workstations) and the decoding of URL text. Stateless; any thread.

// A corrupt, truncated or oversized zlib stream, or a destination that refuses bytes.
class CompressionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A "%" that is not followed by two hexadecimal digits.
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Compresses the whole source buffer, from its first byte whatever its position, at the given
// zlib level, 9 unless told (zlib format: header, deflate data, Adler-32), and writes the result
// at the destination's position, which is left after the written bytes. Every level inflates the
// same way; the level trades time for size. A source over 1 MB is deflated in 1 MB pieces on
// several threads: its stream differs from a single run's (and is a little larger) but inflates
// to the same bytes, and the same source always gives the same stream: the one a DeflateDevice
// writes for these bytes.
void CompressStream(const QBuffer &source, QIODevice &destination, int level = 9);

// Inflates the zlib stream from the source's position to its end and writes the result at the
// destination's position; with no bytes left nothing is written. On success and when nothing is
// left the destination is positioned at 0. Throws CompressionError, writing nothing, for a corrupt
// or truncated stream and for one that would inflate to more than maxOutput bytes.
void DecompressStream(QIODevice &source, QBuffer &destination, qint64 maxOutput);

// "+" becomes a blank and "%" with two hex digits the character of that code (0-255); codes are
// not joined into multi-byte characters. Throws ConversionError for a malformed "%".
QString UrlDecode(const QString &text);

// The text up to and including its last delimiter character, URL-decoded; empty without one.
QString ExtractUrlPath(const QString &text, const QString &delimiters);

// The text after its last delimiter character (all of it without one), URL-decoded.
QString ExtractUrlFileName(const QString &text, const QString &delimiters);

} // namespace vantrel
