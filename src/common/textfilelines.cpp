/*
 * Reads a small text file into lines, checking size and content before decoding and trimming the
 * result to the line limit afterwards.
 */
#include "common/textfilelines.h"

#include "platform/win1252.h"

#include <QFile>

namespace vantrel {

std::optional<QStringList> ReadBoundedTextLines(
    const QString &fileName, qint64 maxBytes, qsizetype maxLines)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    // The extra byte reveals a file that grew after the size check.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || bytes.contains('\0'))
        return std::nullopt;
    const QString text = isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the break that ends the last line starts no new one
    if (lines.size() > maxLines)
        lines.resize(maxLines);
    // Splitting at LF leaves the CR of a CR LF break on the line.
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace vantrel
