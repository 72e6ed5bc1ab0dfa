#pragma once

#include "bridge/tjson.h"

#include <QString>

#include <ostream>

// Failed comparisons show the text, not its code units.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vantrel::test {

// The message of the EJsonError that call raises, "(no error)" when it returns.
template<class Call> QString jsonErrorOf(Call &&call)
{
    try {
        call();
    } catch (const EJsonError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace vantrel::test
