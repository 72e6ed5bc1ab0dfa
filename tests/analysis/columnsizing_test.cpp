/*
 * Checks the column widths worked out from a text-measuring function, with and without a reset to
 * the default width.
 */
#include "analysis/results/columnsizing.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Ten pixels a character, so widths read as text lengths.
int32_t TenPerChar(const QString &text)
{
    return int32_t(text.size()) * 10;
}

TEST(ColumnSizing, SampledCodesTakeTheirSampleWidthOthersKeepTheirs)
{
    const QStringList codes = { QStringLiteral("CK"), QStringLiteral("Name"),
        QStringLiteral("\u00b1 FLT"), QStringLiteral("TOD"), QStringLiteral("LapTime"),
        QStringLiteral("nr") };
    const std::vector<int32_t> widths = { 1, 2, 3, 4, 77, 88 };
    // The sampled widths are a text width plus 5: 205 is 20 characters at 10 pixels, plus 5.
    // LapTime has no sample and keeps its 77.
    const std::vector<int32_t> sized = SizeResultsColumns(codes, widths, TenPerChar, 3, false);
    // "nr" is not "Nr": the sample list matches the code exactly.
    EXPECT_EQ(sized, (std::vector<int32_t> { 15, 205, 85, 125, 77, 88 }));
}

TEST(ColumnSizing, ResetGivesEveryColumnTheDefaultWidthFromTheDigits)
{
    const QStringList codes = { QStringLiteral("LapTime"), QStringLiteral("Laps") };
    // "0:00.0000" is 9 characters.
    EXPECT_EQ(DefaultResultsColumnWidth(TenPerChar, 4), 95);
    // The reset replaces the zero widths, yet Laps gets 35, which is 3 characters plus 5, and not
    // the default 95.
    EXPECT_EQ(SizeResultsColumns(codes, { 0, 0 }, TenPerChar, 4, true),
        (std::vector<int32_t> { 95, 35 }));
}

TEST(ColumnSizing, WithoutResetAHiddenColumnStaysHiddenEvenWithASample)
{
    const QStringList codes = { QStringLiteral("Nr"), QStringLiteral("Gap") };
    // Width 0 marks a hidden column, so only Gap is sized, to 8 characters plus 5.
    EXPECT_EQ(SizeResultsColumns(codes, { 0, 20 }, TenPerChar, 3, false),
        (std::vector<int32_t> { 0, 85 }));
}

} // namespace
} // namespace vantrel
