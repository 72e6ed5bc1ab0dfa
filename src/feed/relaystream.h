#pragma once

#include <QByteArray>

#include <optional>

namespace vantrel {

// Where a session snapshot stands in the line stream of the relay that made it: the relay's
// stream (a number drawn when the workstation starts), the number of its last line whose record
// the snapshot holds or carries, and the lines received and not yet decoded when it was taken,
// which the receiver decodes before the lines after lastLine. streamId 0: the sender named no
// line (a peer that does not number its lines).
struct StreamBoundary
{
    quint64 streamId = 0;
    qint64 lastLine = 0;
    QByteArray undecoded;
};

// The line a relay sends a client after its banner, and again whenever its numbering skips:
// the lines that follow come after line lastLine of stream streamId. It holds no "$", so a
// reader that does not know it drops it as it drops the banner. Without its line end.
QByteArray RelayLineText(quint64 streamId, qint64 lastLine);

// The same text after a snapshot's bytes, followed by undecodedBytes bytes of undecoded lines.
QByteArray RelayBoundaryText(quint64 streamId, qint64 lastLine, qint64 undecodedBytes);

// Reads either text (line ends trimmed). nullopt for any other line; undecodedBytes is -1 for
// the text without it.
struct RelayLineMark
{
    quint64 streamId = 0;
    qint64 lastLine = 0;
    qint64 undecodedBytes = -1;
};
std::optional<RelayLineMark> ParseRelayLineText(const QByteArray &line);

} // namespace vantrel
