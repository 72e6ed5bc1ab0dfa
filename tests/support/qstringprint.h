#pragma once

#include <QString>

#include <ostream>

// GoogleTest prints a failing QString as its text in quotes rather than as raw bytes.
[[maybe_unused]] inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
