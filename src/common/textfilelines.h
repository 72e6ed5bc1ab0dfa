#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

// The lines of a small text file a user may edit by hand, without their line breaks (CR LF or
// LF), at most maxLines; none when the file cannot be read (missing, unopenable, larger than
// maxBytes, or holding binary bytes). Read as UTF-8 when valid, else as Windows-1252. Any
// thread.
std::optional<QStringList> ReadBoundedTextLines(
    const QString &fileName, qint64 maxBytes, qsizetype maxLines);

} // namespace vantrel
