#pragma once

#include <QByteArray>

#include <cstdint>
#include <stdexcept>

namespace vantrel {

// The number rules of feed record fields. A handler reads each integer field
// by one of three rules: always hexadecimal, always decimal, or the protocol
// version's rule (hexadecimal until the server announces version 1.5.3 or
// above). Stateless; any thread.

// A field that is not a number of the expected base (an empty field included).
// Inside a handler it fails the record.
class FeedConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Hexadecimal digits (either case, no sign, no prefix, no blanks) or a decimal
// integer (optional sign, digits, no blanks). Hexadecimal values of up to eight
// significant digits wrap to the signed width, so "FFFFFFFF" is -1; a longer
// value, a decimal outside Int32 or any other text throws FeedConversionError.
int32_t ParseFeedInteger(const QByteArray &field, bool hexadecimal);

// The fixed rules, for fields that do not follow the protocol version.
inline int32_t ParseFeedHex(const QByteArray &field)
{
    return ParseFeedInteger(field, true);
}
inline int32_t ParseFeedDecimal(const QByteArray &field)
{
    return ParseFeedInteger(field, false);
}

// Compares two dotted version texts numerically, component by component
// ("1.10.0" is above "1.5.3"); a missing component counts as 0 and a component
// counts by its leading digits. Returns <0, 0 or >0.
int CompareProtocolVersions(const QByteArray &a, const QByteArray &b);

// The first protocol version whose integer fields are decimal.
inline constexpr char DecimalProtocolVersion[] = "1.5.3";

// True while the announced protocol version is below 1.5.3, including before
// any version was announced (empty text).
bool ProtocolNumbersAreHex(const QByteArray &protocolVersion);

} // namespace vantrel
