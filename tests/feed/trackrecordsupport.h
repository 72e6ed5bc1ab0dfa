#pragma once

#include "feed/timegear.h"

#include <QByteArray>
#include <QStringList>

#include <initializer_list>

namespace vantrel::test {

// A feed record as the decoder hands it to a handler: the fields joined by
// the separator byte 0xA6, without the line end.
inline QByteArray feedRecord(std::initializer_list<QByteArray> fields)
{
    QByteArray text;
    bool first = true;
    for (const QByteArray &field : fields) {
        if (!first)
            text += TTimeGear::FieldSeparator;
        text += field;
        first = false;
    }
    return text;
}

// The same record as a feed line, ended by CR LF.
inline QByteArray feedLine(std::initializer_list<QByteArray> fields)
{
    return feedRecord(fields) + "\r\n";
}

} // namespace vantrel::test
