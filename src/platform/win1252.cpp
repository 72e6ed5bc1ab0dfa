/*
 * Converts between Windows-1252 bytes and UTF-16 text one unit at a time, and tests bytes for
 * well-formed UTF-8. Both directions share one table for bytes 0x80 to 0x9F and keep other codes
 * as they are, so decoded bytes encode back to themselves.
 */
#include "platform/win1252.h"

#include <QStringDecoder>

#include <array>

namespace vantrel {

namespace {

constexpr std::array<char16_t, 32> HighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Works on single UTF-16 units, so a character stored as a surrogate pair becomes two question
// marks.
char encodeOne(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (size_t i = 0; i < HighTable.size(); ++i) {
        if (HighTable[i] == u)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

QString decodeWindows1252(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(HighTable[b - 0x80]) : QChar(b);
    }
    return out;
}

QString decodeWindows1252(const QByteArray &bytes)
{
    return decodeWindows1252(bytes.constData(), bytes.size());
}

QByteArray encodeWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(encodeOne(c.unicode()));
    return out;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result; turning it into a QString runs the decoder, and only then
    // does hasError() mean anything.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace vantrel
