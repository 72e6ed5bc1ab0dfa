/*
 * Turns numeric flag codes into a name, a status letter and a session state text through one
 * table, with a fallback entry for codes outside it.
 */
#include "bridge/tavrinflags.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

struct TavrinFlagState
{
    const char16_t *name;
    const char16_t *letter;
    const char16_t *stateText;
};

// The position is the code, so the order of the rows matters: code 1 gives Yellow, Y.
constexpr TavrinFlagState tavrinFlagStates[] = {
    {u"Green", u"G", u"In Progress"},
    {u"Yellow", u"Y", u"In Progress"},
    {u"Red", u"R", u"In Progress"},
    {u"White", u"W", u"In Progress"},
    {u"Checkered", u"K", u"Checkered"},
    {u"Cold", u"C", u"Finished"},
    {u"Warm", u"U", u"Waiting to Begin"},
};
constexpr TavrinFlagState tavrinUnknownFlag {u"UNKNOWN", u"U", u"Unknown"};

const TavrinFlagState &tavrinFlagState(int32_t code)
{
    constexpr int32_t count = int32_t(std::size(tavrinFlagStates));
    // Codes 0 to 6 index the table; -1 or 7 gives the UNKNOWN entry.
    return code >= 0 && code < count ? tavrinFlagStates[code] : tavrinUnknownFlag;
}

} // namespace

QString FlagStateName(int32_t code)
{
    return QString::fromUtf16(tavrinFlagState(code).name);
}

QString FlagStateLetter(int32_t code)
{
    return QString::fromUtf16(tavrinFlagState(code).letter);
}

QString FlagStatusLetter(const QString &status)
{
    // Names match exactly, case included. Text that is no name, such as the letter G, comes back
    // unchanged, so names and letters can be mixed.
    for (const TavrinFlagState &state : tavrinFlagStates) {
        if (status == QStringView(state.name))
            return QString::fromUtf16(state.letter);
    }
    if (status == QStringView(tavrinUnknownFlag.name))
        return QString::fromUtf16(tavrinUnknownFlag.letter);
    return status;
}

QString FlagStateText(int32_t code)
{
    return QString::fromUtf16(tavrinFlagState(code).stateText);
}

} // namespace vantrel
