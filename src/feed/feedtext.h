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

// A byte the decoder trims from the ends of a record or field: 0x20 or less.
inline bool IsFeedBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// A field without the bytes up to 0x20 at either end, as the decoder trims records.
inline QByteArray TrimFeedBlanks(const QByteArray &field)
{
    qsizetype first = 0;
    qsizetype last = field.size();
    while (first < last && IsFeedBlank(field.at(first)))
        ++first;
    while (last > first && IsFeedBlank(field.at(last - 1)))
        --last;
    return field.mid(first, last - first);
}

} // namespace vantrel
