#pragma once

#include <QString>

namespace vantrel {

// Case folding of ASCII letters only. Names from the feed, switch words and
// column names compare this way, independent of the locale: "é" and "É" stay
// different.

constexpr char16_t asciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

constexpr char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

inline QString asciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = QChar(asciiUpper(c.unicode()));
    return result;
}

inline QString asciiLower(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = QChar(asciiLower(c.unicode()));
    return result;
}

inline bool equalIgnoringAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiUpper(a.at(i).unicode()) != asciiUpper(b.at(i).unicode()))
            return false;
    }
    return true;
}

} // namespace vantrel
