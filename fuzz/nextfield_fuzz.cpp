// The field cutters over arbitrary lines and delimiters. The first byte gives the delimiter's
// length (1 to 4 bytes, taken from the input after it). Every cut must shorten the line, or the
// record loops that call it until the line is empty would never end.

#include "common/textutils.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void stuck(const char *routine)
{
    std::fprintf(stderr, "%s did not shorten the line\n", routine);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    if (size < 1)
        return 0;
    const size_t delimiterLength = std::min<size_t>(1 + data[0] % 4, size - 1);
    const char *text = reinterpret_cast<const char *>(data + 1);
    const QByteArray delimiter(text, qsizetype(delimiterLength));
    QByteArray line(text + delimiterLength, qsizetype(size - 1 - delimiterLength));

    const QString textDelimiter = QString::fromLatin1(delimiter);
    QString textLine = QString::fromLatin1(line);

    while (!line.isEmpty()) {
        const qsizetype before = line.size();
        const QByteArray field = NextFieldAnsi(delimiter, line);
        if (line.size() >= before)
            stuck("NextFieldAnsi");
        if (field.size() > before)
            std::abort();
    }
    while (!textLine.isEmpty()) {
        const qsizetype before = textLine.size();
        const QString field = NextField(textDelimiter, textLine);
        if (textLine.size() >= before)
            stuck("NextField");
        if (field.size() > before)
            std::abort();
    }
    return 0;
}
