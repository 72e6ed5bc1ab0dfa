#pragma once

#include "feed/timegear.h"

#include <QByteArray>

namespace vantrel {

// The field separator of feed records as a byte array, the delimiter NextFieldAnsi takes.
inline const QByteArray &FeedSeparator()
{
    static const QByteArray separator(1, TTimeGear::FieldSeparator);
    return separator;
}

// A field without the bytes up to 0x20 at either end, as the decoder trims records.
inline QByteArray TrimFeedBlanks(const QByteArray &field)
{
    qsizetype first = 0;
    qsizetype last = field.size();
    while (first < last && static_cast<unsigned char>(field.at(first)) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(field.at(last - 1)) <= 0x20)
        --last;
    return field.mid(first, last - first);
}

} // namespace vantrel
