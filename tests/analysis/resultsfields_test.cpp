// What the setup window's Session Results lists offer: the hints of the column codes, the codes
// the Available list gains, where a removed code goes back, and the custom column's sections.

#include "analysis/setup/resultsfields.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

struct HintCase
{
    const char16_t *code;
    const char16_t *hint;
};

class ResultFieldHints : public testing::TestWithParam<HintCase> {};

TEST_P(ResultFieldHints, ExactCodesThenPrefixesThenTheNthFastestLap)
{
    const HintCase &c = GetParam();
    EXPECT_EQ(ResultFieldHint(QString::fromUtf16(c.code)), QString::fromUtf16(c.hint));
}

INSTANTIATE_TEST_SUITE_P(Table, ResultFieldHints,
    testing::Values(HintCase {u"TrackGap2Us", u"TackGap2Us - Gap to team car on track"},
        HintCase {u"CLSDiff", u"CLSGap - Gap to class leader"},
        HintCase {u"P", u"P - Position"},
        HintCase {u"\u00b1 FLT", u" FLT - Delta to Fast Lap Time"},
        HintCase {u"Tow FL",
            u"Tow FL - minimum Gap On Track for Fast Lap, used to guage tow factor of Fast Lap"},
        HintCase {u"NTFTime", u"NTFTime - Non-Tow Fast Lap Time"}, // the table before "FTime"
        HintCase {u"2ndFTime", u"2ndFTime - 2nd fastest lap time"},
        HintCase {u"3rdFTimeFTime", u"3rdFTimeFTime - 3rd fastest lap time"},
        HintCase {u"FTime", u"FTime"}, // "FTime" at the start names no lap
        HintCase {u"TOP_5", u"TOP_5 - Average of top 5 lap"},
        HintCase {u"TOP_10%", u"TOP_10% - Average of top 10% lap"},
        HintCase {u"BSD_S3", u"BSD_S3 - Best Sector time/speed delta to leader for S3"},
        HintCase {u"BLD_BL_S1", u"BLD_BL_S1 - Best Lap Sector time/speed delta to leader for BL_S1"},
        HintCase {u"BS_S2", u"BS_S2 - Best Sector time/speed for S2"},
        HintCase {u"BL_T1", u"BL_T1 - Best Lap Sector time/speed for T1"},
        HintCase {u"LSP_MAX", u"LSP_MAX - Maximum Laps Since Pit"},
        HintCase {u"\u00b1 Restart", u"\u00b1 Restart - Total Change in position on Restarts"},
        HintCase {u"Imp", u"Imp - Positions improved since start of race"},
        HintCase {u"gap", u"gap"}, // case counts
        HintCase {u"XYZ", u"XYZ"}, HintCase {u"", u""}));

const QStringList Codes {u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"LapTime"_s, u"Gap"_s,
    u"Diff"_s};

TEST(ResultFieldLists, SelectedListsEachTitleOnceAndAvailableGainsTheRestInTableOrder)
{
    EXPECT_EQ(SelectedResultFields({u"Nr"_s, u"P"_s, u"Nr"_s, u"TOP_5"_s}),
        (QStringList {u"Nr"_s, u"P"_s, u"TOP_5"_s}));
    // The available list is never cleared: what it holds stays, the rest follows in table order.
    EXPECT_EQ(ResultFieldsToOffer({u"Gap"_s}, {u"P"_s, u"Laps"_s}, Codes),
        (QStringList {u"Nr"_s, u"Name"_s, u"LapTime"_s, u"Diff"_s}));
    EXPECT_TRUE(ResultFieldsToOffer(Codes, {}, Codes).isEmpty());
}

TEST(ResultFieldLists, RemovedCodeGoesBackAfterTheNearestPrecedingTableCode)
{
    struct Case
    {
        QStringList available;
        const char16_t *code;
        std::optional<qsizetype> position;
    };
    const Case cases[] = {
        {{u"Name"_s, u"Diff"_s}, u"Gap", 1}, // after Name: LapTime and Laps are not listed
        {{u"Diff"_s, u"Name"_s}, u"Gap", 2}, // after Name wherever it stands
        {{u"Diff"_s}, u"Gap", 0}, // nothing before it listed: the top
        {{}, u"P", 0},
        {{u"P"_s, u"Nr"_s}, u"Nr", 2}, // the code itself counts as the first one looked at
        {{u"Name"_s}, u"TOP_5", std::nullopt}, // outside the table: not offered again
        {{u"Name"_s}, u"BS_S1", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromUtf16(c.code);
        EXPECT_EQ(ReturnedFieldPosition(c.available, Codes, code), c.position)
            << code.toStdString() << " into " << c.available.join(u',').toStdString();
    }
}

TEST(ResultFieldLists, SectionBoxGainsLaterSectionsBehindTheEarlierOnesOnce)
{
    using Items = std::vector<std::pair<QString, qsizetype>>;
    EXPECT_EQ(SectionItemsToAdd({}, {u"S1"_s, u"S2"_s, u"S1"_s}),
        (Items {{u"S1"_s, 0}, {u"S2"_s, 1}}));
    // A section the feed added since the last drop-down: only it, with its list position.
    EXPECT_EQ(SectionItemsToAdd({u"S1"_s, u"S2"_s}, {u"S1"_s, u"S2"_s, u"T1"_s}),
        (Items {{u"T1"_s, 2}}));
    EXPECT_TRUE(SectionItemsToAdd({u"S1"_s}, {u"S1"_s}).empty());
}

} // namespace
