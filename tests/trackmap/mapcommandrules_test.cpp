/*
 * Checks the rules behind the map's commands without opening a window: how typed answers become
 * stored values, how a circle track is generated, and how custom labels are added, edited, deleted
 * and placed. The label functions ask through a prompt function passed to them, so a scripted one
 * stands in for the user and records each question. Inputs at the edges of a range sit beside
 * ordinary ones, since refusing or clamping them is part of each rule.
 */
#include "analysis/trackmap/customlabels.h"
#include "analysis/trackmap/mapcommandrules.h"
#include "analysis/trackmap/mapgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(MapCommandRules, CarTransparencyStoresARoundedAlphaOfAtLeast25)
{
    struct Case
    {
        double percent;
        int32_t alpha;
    };
    // 12.75 rounds to 13 and is raised to the floor; 25.5 rounds to the even 26.
    for (const Case c : {Case {5, 25}, Case {10, 26}, Case {100, 255}, Case {0, 25}, Case {50, 128},
             Case {250, 255}, Case {-20, 25}})
        EXPECT_EQ(CarAlphaForPercent(c.percent), c.alpha) << c.percent;
    // The way back is rounded too: 191 of 255 is 74.9 %, shown as 75.
    EXPECT_EQ(CarTransparencyPercent(191), 75);
}

// An answer of 0 means the same as 100: opaque, with blending off. Between them the alpha is the
// rounded share of 255, so 1 gives 2.55, stored as 3, and 99 gives 252.45, stored as 252. Anything
// outside 0 to 100 or not a number gives no value at all.
TEST(MapCommandRules, WindowTransparencyBlendsOnlyBetweenClearAndOpaque)
{
    struct Case
    {
        const char16_t *answer;
        bool stored;
        int32_t alpha;
        bool blending;
    };
    for (const Case c : {Case {u"0", true, 255, false}, Case {u"100", true, 255, false},
             Case {u" 50 ", true, 128, true}, Case {u"1", true, 3, true},
             Case {u"99", true, 252, true}, Case {u"101", false, 0, false},
             Case {u"-1", false, 0, false}, Case {u"abc", false, 0, false},
             Case {u"", false, 0, false}}) {
        const QString answer = QString::fromUtf16(c.answer);
        const auto opacity = WindowOpacityForAnswer(answer);
        ASSERT_EQ(opacity.has_value(), c.stored) << answer.toStdString();
        if (!opacity)
            continue;
        EXPECT_EQ(opacity->alpha, c.alpha) << answer.toStdString();
        EXPECT_EQ(opacity->blending, c.blending) << answer.toStdString();
    }
    EXPECT_EQ(WindowTransparencyPercent(128), 50);
}

// An angle already on a multiple moves on to the next one, and the result wraps at 360: 315.5 goes
// to 360, which is 0, and 720 counts as 0 and goes to 45.
TEST(MapCommandRules, DoubleClickTurnsToTheNextMultipleOf45Degrees)
{
    for (const auto &[angle, next] :
        {std::pair {350.0, 0.0}, std::pair {44.9, 45.0}, std::pair {0.0, 45.0},
            std::pair {45.0, 90.0}, std::pair {315.5, 0.0}, std::pair {720.0, 45.0}})
        EXPECT_EQ(NextQuarterAngle(angle), next) << angle;
}

TEST(MapCommandRules, CircleTrackOfOneMileHasAPointPerMetre)
{
    // An unreadable answer falls back to one mile. The flag says that the answer is in kilometres,
    // so 1.609344 becomes 1.0.
    EXPECT_EQ(CircleTrackLengthAnswer(u"abc"_s, false), 1.0);
    EXPECT_EQ(CircleTrackLengthAnswer(u"2.5"_s, false), 2.5);
    EXPECT_NEAR(CircleTrackLengthAnswer(u"1.609344"_s, true), 1.0, 1e-12);

    TTrackPolyline track;
    TTrackPolyline pit;
    ASSERT_TRUE(BuildCircleTrack(CircleTrackLengthAnswer(u"abc"_s, false), track, pit));
    // One mile is 1609.344 metres and the fraction is dropped, giving 1609 points.
    ASSERT_EQ(track.length(), 1609);
    ASSERT_EQ(pit.length(), 1609);
    // The radius of a circle one mile round, about 256.1 metres. The lap starts at its leftmost
    // point, and the pit lane is a ring at 0.8 of the radius with as many points.
    const double r = 1609.344 / (2 * std::numbers::pi);
    EXPECT_NEAR(track[0].X, -r, 1e-9);
    EXPECT_NEAR(track[0].Y, 0, 1e-9);
    EXPECT_NEAR(pit[0].X, -0.8 * r, 1e-9);
    // A point's index is also its distance in metres. The samples are the first step, one near a
    // quarter of the lap, and the last point.
    for (const int64_t i : {int64_t(1), int64_t(400), int64_t(1608)}) {
        EXPECT_EQ(track[i].Distance, double(i));
        EXPECT_NEAR(std::hypot(track[i].X, track[i].Y), r, 1e-9) << i;
        EXPECT_NEAR(std::hypot(pit[i].X, pit[i].Y), 0.8 * r, 1e-9) << i;
        EXPECT_EQ(track[i].Aux, 0.0);
    }
    // A quarter of the lap in, the track is at the top: the circle turns anticlockwise.
    EXPECT_NEAR(track[402].Y, r, 0.01);

    // Too long, or no length: refused, the previous circle kept.
    for (const double miles : {62.2, 0.0, -1.0, std::nan("")})
        EXPECT_FALSE(BuildCircleTrack(miles, track, pit)) << miles;
    // 62.2 miles would need 100101 points, more than the 100000 allowed below. The refused calls
    // left both lists as they were.
    EXPECT_EQ(track.length(), 1609);
    EXPECT_TRUE(BuildCircleTrack(MaxCircleTrackMiles, track, pit));
    EXPECT_LE(track.length(), 100000);
}

TEST(MapCommandRules, HideCarNumbersAreSeparatedByBlanksAndCommas)
{
    // Runs of separators and blanks at either end give no empty numbers.
    EXPECT_EQ(HideCarNumbers(u"12 7,3"_s), (QStringList {u"12"_s, u"7"_s, u"3"_s}));
    EXPECT_EQ(HideCarNumbers(u" 12,, 7  "_s), (QStringList {u"12"_s, u"7"_s}));
}

// Answers prompts from a list and records what was asked.
struct ScriptedPrompts
{
    QStringList answers;
    QStringList asked; // "title|prompt|value"

    // The returned function points back at this object, so the object must outlive it. Once the
    // answers are used up, each further prompt counts as cancelled.
    LabelTextPrompt prompt()
    {
        return [this](const QString &title, const QString &text,
                   const QString &value) -> std::optional<QString> {
            asked << title + u'|' + text + u'|' + value;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
    }
};

// Every label gets its own position, caption and font size, so a label that moved in the list can
// be recognised by any of them: the second is at (200, -100) with size 9.
std::vector<TLabelLocations> threeLabels()
{
    std::vector<TLabelLocations> labels(3);
    for (int i = 0; i < 3; ++i) {
        labels[size_t(i)].X = 100 * (i + 1);
        labels[size_t(i)].Y = -50 * (i + 1);
        labels[size_t(i)].Caption = u"Turn "_s + QString::number(i + 1);
        labels[size_t(i)].HasFont = true;
        labels[size_t(i)].FontSize = 8 + i;
    }
    return labels;
}

TEST(CustomLabels, AddAsksForTheCountThenEachNewCaption)
{
    std::vector<TLabelLocations> labels = threeLabels();
    ScriptedPrompts prompts {{u"2"_s, u"Hairpin"_s, u"Bridge"_s}, {}};
    const LabelFontDefaults font {u"Arial"_s, 12, 0xFF, 1};
    EXPECT_EQ(AddCustomLabels(labels, font, prompts.prompt()), 2);
    // The count prompt shows how many labels exist already (3+), and each caption prompt offers
    // the label's number counted from 1.
    EXPECT_EQ(prompts.asked,
        (QStringList {u"Add Custom Labels|Number of labels to add (3+)|1"_s,
            u"Custom Label 4|Label|4"_s, u"Custom Label 5|Label|5"_s}));
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[3].Caption, u"Hairpin"_s);
    EXPECT_EQ(labels[4].Caption, u"Bridge"_s);
    EXPECT_EQ(labels[4].X, 0);
    EXPECT_EQ(labels[4].Y, 0);
    EXPECT_TRUE(labels[4].HasFont);
    EXPECT_EQ(labels[4].FontName, u"Arial"_s);
    EXPECT_EQ(labels[4].FontSize, 12);

    struct Case
    {
        const char16_t *count;
        int32_t added;
    };
    // Unreadable adds one, zero or less adds none, a cancelled box adds none.
    for (const Case c : {Case {u"abc", 1}, Case {u"0", 0}, Case {u"-3", 0}, Case {nullptr, 0}}) {
        std::vector<TLabelLocations> list = threeLabels();
        ScriptedPrompts scripted;
        // A null count leaves the answer list empty, which the script reports as a cancelled box.
        // Otherwise "x" stands ready as the caption of the one label that may be added.
        if (c.count)
            scripted.answers = {QString::fromUtf16(c.count), u"x"_s};
        EXPECT_EQ(AddCustomLabels(list, font, scripted.prompt()), c.added);
        EXPECT_EQ(list.size(), size_t(3 + c.added));
    }
    // The list never grows past what a definition file can hold.
    std::vector<TLabelLocations> full(size_t(MaxDefinitionListLength - 1));
    ScriptedPrompts many {{u"50"_s}, {}};
    // Fifty are asked for but one place is free, so one is added. Its caption prompt finds no
    // answer left, and the label is added all the same.
    EXPECT_EQ(AddCustomLabels(full, font, many.prompt()), 1);
}

TEST(CustomLabels, DeleteAndEditKeepTheOtherLabels)
{
    std::vector<TLabelLocations> labels = threeLabels();
    // The later labels move down one place with all their fields, so the former second label is
    // now at index 0.
    EXPECT_TRUE(DeleteCustomLabel(labels, 0));
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].Caption, u"Turn 2"_s);
    EXPECT_EQ(labels[0].X, 200);
    EXPECT_EQ(labels[0].Y, -100);
    EXPECT_EQ(labels[0].FontSize, 9);
    EXPECT_EQ(labels[1].Caption, u"Turn 3"_s);
    EXPECT_EQ(labels[1].FontSize, 10);
    EXPECT_FALSE(DeleteCustomLabel(labels, 2));
    EXPECT_FALSE(DeleteCustomLabel(labels, -1));

    ScriptedPrompts prompts {{u"Pit Entry"_s}, {}};
    EXPECT_TRUE(EditCustomLabel(labels, 1, prompts.prompt()));
    EXPECT_EQ(prompts.asked, QStringList {u"Custom Label 2|Label|Turn 3"_s});
    EXPECT_EQ(labels[1].Caption, u"Pit Entry"_s);
    EXPECT_FALSE(EditCustomLabel(labels, 2, prompts.prompt()));
    EXPECT_EQ(prompts.asked.size(), 1); // past the end: nothing asked
}

TEST(CustomLabels, GpsPlacementRoundTripsWithinAPixel)
{
    // Halves are cut to whole pixels: 10 + 31 / 2 is 25 and 20 + 15 / 2 is 27.
    EXPECT_EQ(LabelCentre(QRect(10, 20, 31, 15)), QPoint(25, 27));
    LabelGpsFrame frame;
    frame.gps.SFLongitude = -86.2353;
    frame.gps.SFLatitude = 39.7950;
    frame.gps.LongitudeScale = 85390;
    frame.gps.LatitudeScale = 111050;
    frame.start = QPoint(412, 300);
    for (const double scale : {0.37, 1.0, 2.85}) {
        frame.mapScale = scale;
        for (const QPoint screen : {QPoint(412, 300), QPoint(10, 590), QPoint(790, 12)}) {
            const auto gps = ScreenToGps(frame, screen);
            ASSERT_TRUE(gps);
            const auto back = GpsToScreen(frame, gps->x(), gps->y());
            ASSERT_TRUE(back);
            // Screen points are whole pixels, so the way back may land one off through rounding.
            EXPECT_LE(std::abs(back->x() - screen.x()), 1) << scale;
            EXPECT_LE(std::abs(back->y() - screen.y()), 1) << scale;
        }
    }
    // With a map scale of 0 neither direction can be computed, and both return no value.
    frame.mapScale = 0;
    EXPECT_FALSE(ScreenToGps(frame, QPoint(1, 1)));
    EXPECT_FALSE(GpsToScreen(frame, 1, 1));
    frame.mapScale = 1;
    frame.gps.LatitudeScale = 0;
    EXPECT_FALSE(GpsFrameUsable(frame));
    frame.gps.LatitudeScale = 111050;
    EXPECT_FALSE(GpsToScreen(frame, 1e9, 0)); // far outside the pixel range
}

} // namespace
} // namespace vantrel
