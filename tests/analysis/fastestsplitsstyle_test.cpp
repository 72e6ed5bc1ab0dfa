/*
 * Checks the colours, alignment and drawn text that styling gives to a seven-row table of live
 * section splits. The first tests call the colour rule alone with a rank and a difference; the
 * others style a whole table for the team car prepared in SetUp. Each style() call builds a new
 * table, so options and team data must be set beforehand.
 */
#include "analysis/livesections/fastestsplitsstyle.h"

#include "livesectionsfixture.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_live::LiveSession;

struct DeltaCase
{
    int32_t rank;
    int32_t difference;
    std::optional<TColor> colour;
};

class SplitDeltaColours : public testing::TestWithParam<DeltaCase>
{
};

TEST_P(SplitDeltaColours, ByRankThenSign)
{
    TSectionTimes entry;
    entry.Rank = GetParam().rank;
    // SectionTime carries a difference here and not a time, so it may be negative.
    entry.SectionTime = GetParam().difference;
    EXPECT_EQ(SplitDeltaColor(SplitsStyleOptions {}, entry), GetParam().colour);
}

// Rank 2 gives the same colour for 120 and -50. At rank 5 the sign decides, and rank 0 gives no
// colour at all.
INSTANTIATE_TEST_SUITE_P(Ranks, SplitDeltaColours,
    testing::Values(DeltaCase {1, 300, 0x0000FF}, DeltaCase {2, 120, 0x0045FF},
        DeltaCase {2, -50, 0x0045FF}, DeltaCase {3, -10, 0x00A5FF}, DeltaCase {5, 120, 0xCBC0FF},
        DeltaCase {5, -50, 0x008000}, DeltaCase {0, 120, std::nullopt}));

// Columns "Nr", "S1", "S3*" (S3 shown as a speed), "S3" and "Proj."; the team car holds the
// session best in S1 (no difference to the session) and is second to P1 there.
class SplitsStyle : public testing::Test
{
protected:
    void SetUp() override
    {
        TSectionTimes none;
        TSectionTimes second;
        second.Rank = 2;
        second.SectionTime = 80;
        TSectionTimes fifth;
        fifth.Rank = 5;
        fifth.SectionTime = -50;
        TCompetitorInfo &team = s.model.TeamCarInfo;
        team.Number = u"12"_s;
        team.OptimalToSessionBest.SectionTimes = {none, none, none};
        team.OptimalLapDelta.SectionTimes = {second, none, none};
        team.BestLapDelta.SectionTimes = {fifth, none, none};
        options.Grid.TeamCarColor = 0x00A5FF;
        options.Grid.ShadeRows = false;
        options.Grid.GridColor = 0xFFFFFF;
        options.Grid.GridFontColor = 0x000000;
    }

    // Each pair is a row counted from 1 and a text for all its columns. Titles and texts go in
    // before styling, because the rules read both.
    CellTable style(const std::vector<std::pair<int32_t, QString>> &texts = {})
    {
        CellTable cells(7, int32_t(titles.size()));
        for (int32_t c = 0; c < cells.columnCount(); ++c)
            cells.title(c).Text = titles.at(c);
        for (const auto &[row, text] : texts) {
            for (int32_t c = 0; c < cells.columnCount(); ++c)
                cells.at(row - 1, c).Text = text;
        }
        StyleFastestSplits(cells, s.model, titles, options);
        return cells;
    }

    // The title must be one of titles, as indexOf gives -1 for an unknown one. The reference
    // points into cells, so the table has to outlive it.
    const CellStyle &at(const CellTable &cells, const QString &title, int32_t row)
    {
        return cells.at(row - 1, int32_t(titles.indexOf(title))).Style;
    }

    LiveSession s;
    QStringList titles {u"Nr"_s, u"S1"_s, u"S3*"_s, u"S3"_s, u"Proj."_s};
    SplitsStyleOptions options;
};

TEST_F(SplitsStyle, TeamRowsTakeDeltaColours)
{
    const CellTable cells = style();
    // No difference to the session best: the P1 difference decides.
    EXPECT_EQ(at(cells, u"S1"_s, 3).Background, 0x0045FF);
    EXPECT_EQ(at(cells, u"S1"_s, 2).Background, 0x0045FF);
    EXPECT_EQ(at(cells, u"S1"_s, 5).Background, 0x008000);
    EXPECT_EQ(at(cells, u"S1"_s, 5).Font, 0xFFFFFF);
    // Without a best-lap difference row 5 keeps the team car's colour and the grid's font.
    EXPECT_EQ(at(cells, u"S3"_s, 5).Background, 0x00A5FF);
    EXPECT_EQ(at(cells, u"S3"_s, 5).Font, 0x000000);
    // Row 3 falls back to the plain grid colour where row 5 falls back to the team colour.
    EXPECT_EQ(at(cells, u"S3"_s, 3).Background, 0xFFFFFF);
}

TEST_F(SplitsStyle, ReferenceRowsFollowTheirItem)
{
    struct Case
    {
        LiveDeltaReference delta;
        TColor row1;
        TColor row4;
    };
    // Each setting marks one of the two rows and leaves the other in the grid colour: row 1 for
    // the best splits, row 4 for both lap references.
    for (const Case c : {Case {LiveDeltaReference::BestSplits, 0x00FF00, 0xFFFFFF},
             Case {LiveDeltaReference::BestLap, 0xFFFFFF, 0x00FF00},
             Case {LiveDeltaReference::P1Lap, 0xFFFFFF, 0x00FF00}}) {
        options.Delta = c.delta;
        const CellTable cells = style();
        EXPECT_EQ(at(cells, u"S1"_s, 1).Background, c.row1) << int(c.delta);
        EXPECT_EQ(at(cells, u"S1"_s, 4).Background, c.row4) << int(c.delta);
    }
}

TEST_F(SplitsStyle, LiveRowMarksGains)
{
    struct Case
    {
        const char *title;
        const char *text;
        bool lime;
    };
    // A gain is positive in the speed column S3* but negative in the time column S3. Proj. stays
    // unmarked even at -1.000.
    for (const Case c :
        {Case {"S3*", "1.204", true}, Case {"S3*", "-0.417", false}, Case {"S3", "-0.083", true},
            Case {"S3", "0.083", false}, Case {"Proj.", "-1.000", false}}) {
        const CellTable cells = style({{7, QString::fromUtf8(c.text)}});
        EXPECT_EQ(at(cells, QString::fromUtf8(c.title), 7).Background == 0x00FF00, c.lime)
            << c.title << " " << c.text;
    }
}

TEST_F(SplitsStyle, AlignsByDotInTitle)
{
    const CellTable cells = style({{1, u"81.000"_s}});
    // The dot in the title decides: S1 stays centred although its text 81.000 has a dot too.
    EXPECT_EQ(at(cells, u"Proj."_s, 1).Align, CellAlign::Right);
    EXPECT_EQ(at(cells, u"Nr"_s, 1).Align, CellAlign::Centre);
    EXPECT_EQ(at(cells, u"S1"_s, 1).Align, CellAlign::Centre);
    EXPECT_EQ(at(cells, u"S1"_s, 1).DrawnText, u"81.000"_s);
}

} // namespace
} // namespace vantrel
