#pragma once

namespace vantrel {

// The value of one hexadecimal digit of either case, -1 for any other character.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

constexpr int hexDigitValue(char c)
{
    return hexDigitValue(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

} // namespace vantrel
