// The scoreboard's session panel: captions by the kind of session and the two arrangements.

#include "analysis/scoreboard/scoreboardpanel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using L = ScoreboardPanelLabel;

// One row of the caption table. The first five fields build the ScoreboardPanelKind and the last
// three are the captions expected from it, where an empty string means that the caption must come
// out blank.
struct CaptionCase
{
    const char *runType;
    const char *series;
    bool oval;
    const char *timeToGoText;
    // In the race rows with a running clock, 5 laps give "Laps/Time To Go", while both 0 and 90000
    // drop the laps and leave "Time To Go".
    int32_t lapsToGo;
    const char *toGo;
    const char *green;
    const char *yellow;
};

class ScoreboardPanelCaptionsTest : public testing::TestWithParam<CaptionCase>
{
};

TEST_P(ScoreboardPanelCaptionsTest, BySessionKind)
{
    const CaptionCase &c = GetParam();
    const ScoreboardPanelKind kind {QString::fromUtf8(c.runType), QString::fromUtf8(c.series),
        c.oval, QString::fromUtf8(c.timeToGoText), c.lapsToGo};
    const ScoreboardPanelCaptions captions = ScoreboardPanelCaptionsOf(kind);
    EXPECT_EQ(captions.TimeToGo, QString::fromUtf8(c.toGo)) << c.runType << c.lapsToGo;
    EXPECT_EQ(captions.GreenTime, QString::fromUtf8(c.green));
    EXPECT_EQ(captions.YellowTime, QString::fromUtf8(c.yellow));
}

// The race rows vary the clock and the lap count. The oval qualifying rows expect blank green and
// yellow captions with and without a series, so the series must not matter there.
INSTANTIATE_TEST_SUITE_P(Cases, ScoreboardPanelCaptionsTest,
    testing::Values(
        CaptionCase {"R", "", false, "0", 5, "Laps To Go", "Green Laps/Time", "Yellow Laps/Time"},
        CaptionCase {
            "R", "", false, "0:10:00", 5, "Laps/Time To Go", "Green Laps/Time", "Yellow Laps/Time"},
        CaptionCase {
            "R", "", false, "0:10:00", 90000, "Time To Go", "Green Laps/Time", "Yellow Laps/Time"},
        CaptionCase {
            "R", "", false, "0:10:00", 0, "Time To Go", "Green Laps/Time", "Yellow Laps/Time"},
        CaptionCase {"Q", "", true, "0:10:00", 0, "Time To Go", "", ""},
        CaptionCase {"Q", "CORVO", true, "0:10:00", 0, "Time To Go", "", ""},
        CaptionCase {"Q", "CORVO", false, "0:10:00", 0, "Time To Go", "Green Time", "Yellow Time"},
        CaptionCase {"P", "", false, "0:10:00", 0, "Time To Go", "Green Time", "Yellow Time"}));

// Every label 60 x 20, the yellow caption 120 wide; logos 80 x 40 and 100 x 50, flag 64 x 40.
ScoreboardPanelSizes sizes(int yellowCaptionWidth = 120)
{
    ScoreboardPanelSizes s;
    s.Labels.fill(QSize(60, 20));
    // This has to follow the fill, which would otherwise set the yellow caption back to 60 wide.
    s.Labels[size_t(L::labYellowTime)] = QSize(yellowCaptionWidth, 20);
    s.Logo1 = QSize(80, 40);
    s.Logo2 = QSize(100, 50);
    s.Flag = QSize(64, 40);
    // The column takes its height, 700, from this client area and the strip takes its width, 900.
    s.Client = QSize(900, 700);
    return s;
}

// Time and laps to go stay at their defaults, because the layout tests vary only the run type, the
// series and the oval flag.
ScoreboardPanelKind kindOf(
    const QString &runType, const QString &series = QString(), bool oval = false)
{
    ScoreboardPanelKind kind;
    kind.RunType = runType;
    kind.Series = series;
    kind.IsOval = oval;
    return kind;
}

QRect labelRect(const ScoreboardPanelPlacement &p, L label)
{
    return p.Labels[size_t(label)];
}

TEST(ScoreboardPanelLayoutTest, ColumnStacksPairsBetweenTheLogos)
{
    const ScoreboardPanelKind practice = kindOf(u"P"_s);
    const ScoreboardPanelPlacement p = ScoreboardPanelLayout(practice, sizes());
    EXPECT_FALSE(p.Strip);
    // The widest label is 120, and 10 more makes 130.
    EXPECT_EQ(p.Panel, QSize(130, 700)) << "the yellow caption is the widest";
    // With the yellow caption cut to 20, the second logo is the widest item: 100 + 10 = 110.
    EXPECT_EQ(ScoreboardPanelLayout(practice, sizes(20)).Panel.width(), 110) << "or a logo";
    EXPECT_EQ(p.Logo1.topLeft(), QPoint(5, 5));
    // The flag is centred, (130 - 64) / 2 = 33, and starts 10 below the first logo: 5 + 40 + 10 =
    // 55.
    EXPECT_EQ(p.Flag.topLeft(), QPoint(33, 55));
    EXPECT_EQ(p.Logo2.topLeft(), QPoint(5, 640)) << "the second logo at the foot";
    // The stack starts 10 below the flag, at 55 + 40 + 10 = 105. The caption is centred at its own
    // width, (130 - 60) / 2 = 35, whereas the value below it spans 120 from the left edge.
    EXPECT_EQ(labelRect(p, L::labSession), QRect(35, 105, 60, 20));
    EXPECT_EQ(labelRect(p, L::valSession), QRect(0, 125, 120, 20));
    // The value ends at 125 + 20 = 145, and a gap of 10 separates it from the next pair.
    EXPECT_EQ(labelRect(p, L::labSessionTime).top(), 155);
    // The yellow periods follow the yellow time without a gap.
    EXPECT_EQ(labelRect(p, L::labYellowPeriods).top(), labelRect(p, L::valYellowTime).bottom() + 1);
    EXPECT_TRUE(p.TotalLapsVisible);
    // QRect::bottom() is top + height - 1, so + 1 means touching and + 11 means a gap of 10.
    EXPECT_EQ(labelRect(p, L::labTotalLaps).top(), labelRect(p, L::valTimeOfDay).bottom() + 11)
        << "practice: total laps at the foot of the stack";

    const ScoreboardPanelPlacement race = ScoreboardPanelLayout(kindOf(u"R"_s), sizes());
    EXPECT_FALSE(race.TotalLapsVisible);
}

TEST(ScoreboardPanelLayoutTest, CorvoRoadQualifyingIsAStrip)
{
    const ScoreboardPanelKind kind = kindOf(u"Q"_s, u"CORVO"_s);
    const ScoreboardPanelPlacement p = ScoreboardPanelLayout(kind, sizes());
    ASSERT_TRUE(p.Strip);
    EXPECT_EQ(p.Panel.width(), 900);
    EXPECT_EQ(p.Logo2.topLeft(), QPoint(800, 5)) << "the second logo at the right edge";
    // Items now run from left to right with gaps of 10: the flag follows the first logo at 5 + 80
    // + 10 = 95, and the labels follow the flag at 95 + 64 + 10 = 169.
    EXPECT_EQ(p.Flag.left(), 95);
    EXPECT_EQ(labelRect(p, L::labSession).topLeft(), QPoint(169, 0));
    // The session-time block ends at 20 + 20 + 10 + 20 + 20 = 90, past the logos' 50.
    EXPECT_EQ(p.Panel.height(), 100);
    EXPECT_EQ(labelRect(p, L::labTimeOfDay).left(), 169 + 60 + 10);
    EXPECT_EQ(labelRect(p, L::labGreenTime).left(), 239 + 60 + 10);
    // The step is 120, the width of the yellow caption, and not the green caption's 60, so a
    // column is as wide as its widest label.
    EXPECT_EQ(labelRect(p, L::labYellowPeriods).left(), 309 + 120 + 10);
    EXPECT_EQ(labelRect(p, L::labYellowPeriods).top(), labelRect(p, L::labYellowTime).top());

    EXPECT_FALSE(ScoreboardPanelLayout(kindOf(u"Q"_s, u"CORVO"_s, true), sizes()).Strip)
        << "oval qualifying keeps the column";
}

TEST(ScoreboardPanelLayoutTest, LabelColours)
{
    EXPECT_EQ(ScoreboardPanelLabelColor(L::labSession), Colors::Silver);
    EXPECT_EQ(ScoreboardPanelLabelColor(L::valSession), Colors::Black);
    EXPECT_EQ(ScoreboardPanelLabelColor(L::labTimeToGo), Colors::Black);
    EXPECT_EQ(ScoreboardPanelLabelColor(L::valGreenTime), Colors::Green);
    EXPECT_EQ(ScoreboardPanelLabelColor(L::labYellowPeriods), TColor(0x008080));
    EXPECT_EQ(ScoreboardPanelLabelName(L::valTotalLaps), u"valTotalLaps"_s);
}

} // namespace
} // namespace vantrel
