/*
 * Pins both directions of the laps-to-average entry: formatting a fraction or lap count as text,
 * and parsing typed text into optional new values plus a recompute flag.
 */
#include "analysis/setup/reportsfields.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

TEST(ReportsFields, LapsToAverageShowsTheFractionOrTheLapCount)
{
    EXPECT_EQ(ReportsLapsToAverageText(5, 0.25), u"25.00%"_s);
    EXPECT_EQ(ReportsLapsToAverageText(5, 0.0), u"5"_s);
    // Only a fraction above zero is shown as a percentage; a negative one falls back to the lap
    // count, just as 0.0 does.
    EXPECT_EQ(ReportsLapsToAverageText(0, -1.0), u"0"_s);
}

TEST(ReportsFields, LapsToAverageReadsPercentagesAndLapCounts)
{
    struct Case
    {
        QString text;
        // An empty optional differs from 0.0: the first carries no new fraction, the second resets
        // it.
        std::optional<double> fraction;
        std::optional<int32_t> laps;
        bool recompute;
    };
    const Case cases[] = {
        {u"20%"_s, 0.2, std::nullopt, true},
        {u" 12.5 %"_s, 0.125, std::nullopt, true},
        {u"x%"_s, std::nullopt, std::nullopt, false}, // nothing changes
        {u"7"_s, 0.0, 7, true},
        {u" 7 "_s, 0.0, 7, true},
        {u"x"_s, 0.0, std::nullopt, false}, // the fraction is cleared all the same
        {u""_s, 0.0, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ReportsLapsToAverageEntry entry = ReadReportsLapsToAverage(c.text);
        // Fatal on mismatch, because the dereference below needs entry.fraction to hold a value.
        ASSERT_EQ(entry.fraction.has_value(), c.fraction.has_value());
        if (c.fraction) {
            EXPECT_DOUBLE_EQ(*entry.fraction, *c.fraction);
        }
        EXPECT_EQ(entry.laps, c.laps);
        EXPECT_EQ(entry.recompute, c.recompute);
    }
}

} // namespace
} // namespace vantrel
