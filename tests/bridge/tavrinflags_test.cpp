/*
 * Checks the three texts a flag code turns into, by running one table of codes through the name,
 * letter and state-text lookups, with codes on both sides of 0 to 6 included.
 */
#include "bridge/tavrinflags.h"
#include "jsonerrorof.h"


#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(TavrinFlags, EveryCodeGivesItsNameLetterAndStateText)
{
    struct Case
    {
        int32_t code;
        QString name, letter, stateText;
    };
    // A letter alone does not identify a flag: 6 (Warm) and the unknown codes 7, 9 and -1 share U,
    // and C is Cold while Checkered is K.
    const Case cases[] = {
        {0, u"Green"_s, u"G"_s, u"In Progress"_s},
        {1, u"Yellow"_s, u"Y"_s, u"In Progress"_s},
        {2, u"Red"_s, u"R"_s, u"In Progress"_s},
        {3, u"White"_s, u"W"_s, u"In Progress"_s},
        {4, u"Checkered"_s, u"K"_s, u"Checkered"_s},
        {5, u"Cold"_s, u"C"_s, u"Finished"_s},
        {6, u"Warm"_s, u"U"_s, u"Waiting to Begin"_s},
        {7, u"UNKNOWN"_s, u"U"_s, u"Unknown"_s},
        {9, u"UNKNOWN"_s, u"U"_s, u"Unknown"_s},
        {-1, u"UNKNOWN"_s, u"U"_s, u"Unknown"_s},
    };
    for (const Case &c : cases) {
        // Puts the code into each failure message, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FlagStateName(c.code), c.name);
        EXPECT_EQ(FlagStateLetter(c.code), c.letter);
        EXPECT_EQ(FlagStateText(c.code), c.stateText);
    }
}

} // namespace
} // namespace vantrel
