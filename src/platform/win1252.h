#pragma once

#include <QByteArray>
#include <QString>

namespace vantrel {

// Feed lines and older files are 8-bit Windows-1252 text. Bytes 0x80-0x9F map
// through the code page's table (the five undefined ones to U+0080 + n, as the
// platform did); every other byte is Latin-1.
QString decodeWindows1252(const QByteArray &bytes);
QString decodeWindows1252(const char *data, qsizetype size);

// Characters that Windows-1252 cannot hold become '?'.
QByteArray encodeWindows1252(const QString &text);

// True when the bytes are well-formed UTF-8 (an empty array is).
bool isValidUtf8(const QByteArray &bytes);

} // namespace vantrel
