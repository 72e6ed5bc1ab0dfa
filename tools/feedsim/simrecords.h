#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

namespace vantrel {

// Builds one feed record line: fields joined by the 0xA6 separator, ended by CR LF. Numbers go
// out as the server writes them: hexadecimal in upper case (the protocol this simulator
// announces is below the version that switches to decimal) or decimal where a field is read as
// decimal whatever the version.
class SimRecord
{
public:
    explicit SimRecord(const char *kind);

    SimRecord &text(const QByteArray &field);
    SimRecord &hex(int64_t value);
    SimRecord &dec(int64_t value);
    SimRecord &fields(std::initializer_list<QByteArray> texts);
    SimRecord &empty(int count = 1);

    QByteArray line() const { return m_text + "\r\n"; }

private:
    QByteArray m_text;
};

QByteArray HexText(int64_t value);

// "h:mm:ss" and "h:mm:ss.zzz" of a time of day in milliseconds since midnight.
QByteArray ClockText(int64_t msOfDay);
QByteArray ClockTextMs(int64_t msOfDay);

// A decimal with one or two fraction digits, always with a point: 1415 and 1 give "141.5".
QByteArray FixedText(int64_t scaled, int decimals);

} // namespace vantrel
