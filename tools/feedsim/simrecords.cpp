/*
 * Builds feed record lines and the number texts that go into them, in integer arithmetic only.
 * Each method that adds a field goes through text(), which puts the separator first and returns
 * the record, so calls chain in the order the fields are sent.
 */
#include "simrecords.h"

namespace vantrel {

namespace {

constexpr char FieldSeparator = '\xA6';

QByteArray twoDigits(int64_t value)
{
    return QByteArray::number(qlonglong(value)).rightJustified(2, '0');
}

} // namespace

SimRecord::SimRecord(const char *kind)
    : m_text(kind)
{ }

SimRecord &SimRecord::text(const QByteArray &field)
{
    m_text += FieldSeparator;
    m_text += field;
    return *this;
}

SimRecord &SimRecord::hex(int64_t value)
{
    return text(HexText(value));
}

SimRecord &SimRecord::dec(int64_t value)
{
    return text(QByteArray::number(qlonglong(value)));
}

SimRecord &SimRecord::fields(std::initializer_list<QByteArray> texts)
{
    for (const QByteArray &field : texts)
        text(field);
    return *this;
}

// A count of 0 or less adds nothing.
SimRecord &SimRecord::empty(int count)
{
    for (int i = 0; i < count; ++i)
        text(QByteArray());
    return *this;
}

QByteArray HexText(int64_t value)
{
    if (value < 0)
        return "-" + QByteArray::number(qlonglong(-value), 16).toUpper();
    return QByteArray::number(qlonglong(value), 16).toUpper();
}

QByteArray ClockText(int64_t msOfDay)
{
    // A time past midnight starts again at 0: 90061000 ms is 90061 s, which leaves 3661 s and
    // gives "1:01:01".
    const int64_t seconds = (msOfDay / 1000) % 86400;
    return QByteArray::number(qlonglong(seconds / 3600)) + ':' + twoDigits(seconds / 60 % 60) + ':'
        + twoDigits(seconds % 60);
}

QByteArray ClockTextMs(int64_t msOfDay)
{
    return ClockText(msOfDay) + '.'
        + QByteArray::number(qlonglong(msOfDay % 1000)).rightJustified(3, '0');
}

QByteArray FixedText(int64_t scaled, int decimals)
{
    int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    // The sign is taken off first, as -5 / 10 is 0 and would lose it: -5 with one decimal gives
    // "-0.5".
    const bool negative = scaled < 0;
    const int64_t magnitude = negative ? -scaled : scaled;
    QByteArray text = QByteArray::number(qlonglong(magnitude / unit));
    if (decimals > 0)
        text += '.' + QByteArray::number(qlonglong(magnitude % unit)).rightJustified(decimals, '0');
    return negative ? "-" + text : text;
}

} // namespace vantrel
