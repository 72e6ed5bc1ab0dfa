/*
 * Writes and reads the text marks that place a client or a snapshot in a relay's numbered line
 * stream; one parser reads both forms.
 */
#include "feed/relaystream.h"

#include <QList>

namespace vantrel {

namespace {

constexpr char Prefix[] = "LINE:";

} // namespace

QByteArray RelayLineText(quint64 streamId, qint64 lastLine)
{
    return Prefix + QByteArray::number(lastLine) + ':' + QByteArray::number(streamId, 16);
}

QByteArray RelayBoundaryText(quint64 streamId, qint64 lastLine, qint64 undecodedBytes)
{
    return RelayLineText(streamId, lastLine) + ':' + QByteArray::number(undecodedBytes);
}

std::optional<RelayLineMark> ParseRelayLineText(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (!text.startsWith(Prefix))
        return std::nullopt;
    // sizeof counts the terminating zero, hence the 1 taken off.
    const QList<QByteArray> fields = text.mid(qsizetype(sizeof(Prefix)) - 1).split(':');
    if (fields.size() != 2 && fields.size() != 3)
        return std::nullopt;
    RelayLineMark mark;
    bool lineOk = false;
    bool idOk = false;
    mark.lastLine = fields[0].toLongLong(&lineOk, 10);
    mark.streamId = fields[1].toULongLong(&idOk, 16);
    // Id 0 is refused because it stands for a sender that named no line.
    if (!lineOk || !idOk || mark.lastLine < 0 || mark.streamId == 0)
        return std::nullopt;
    if (fields.size() == 3) {
        bool sizeOk = false;
        mark.undecodedBytes = fields[2].toLongLong(&sizeOk, 10);
        if (!sizeOk || mark.undecodedBytes < 0)
            return std::nullopt;
    }
    return mark;
}

} // namespace vantrel
