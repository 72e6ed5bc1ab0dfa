/*
 * Checks the helpers behind the graphing setup window by calling them with small inputs built in
 * place. Radio groups come in as arrays of checked flags and edits as text, the track is a list of
 * sections, and the graph type decides which extra controls apply. The cases share no state, so
 * they can run in any order.
 */
#include "analysis/setup/graphingfields.h"
#include "analysis/setup/setupfields.h"

#include <gtest/gtest.h>

#include <array>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

TEST(GraphingFields, RadioGroupsTakeTheFirstCheckedItemElseTheFirstButton)
{
    EXPECT_EQ(GraphingRadioIndex(std::array {false, false, false, true, false}), 3);
    EXPECT_EQ(GraphingRadioIndex(std::array {false, true, false, true, false}), 1);
    EXPECT_EQ(GraphingRadioIndex(std::array {false, false, false, false, false}), 0);
    // An empty group gives index 0 as well, so a caller with no buttons still gets a number.
    EXPECT_EQ(GraphingRadioIndex({}), 0);
}

// Max Laps, Line Width and Point Size are read as the setup window's integer edits.
TEST(GraphingFields, OnlyWholeNumbersAreTaken)
{
    EXPECT_EQ(ReadSetupInteger(u"25"_s), 25);
    EXPECT_EQ(ReadSetupInteger(u" 3 "_s), 3);
    EXPECT_EQ(ReadSetupInteger(u"x"_s), std::nullopt);
    EXPECT_EQ(ReadSetupInteger(u"2.5"_s), std::nullopt);
    EXPECT_EQ(ReadSetupInteger(QString()), std::nullopt);
}

TEST(GraphingFields, SectionsAreListedOnceByAliasWithoutPitSections)
{
    TTrackData track;
    const auto add = [&track](const QString &name, const QString &alias, const QString &type) {
        TSectionData section;
        section.Name = name;
        section.Alias = alias;
        section.SectionType = type;
        track.SectionList.append(section);
    };
    // Types P and SP are the pit sections here and drop out. S2 has no alias and is listed by its
    // name, while S1b repeats "Turn 1" and adds nothing, so five sections give two names in track
    // order.
    add(u"S1"_s, u"Turn 1"_s, u"S"_s);
    add(u"SP1"_s, QString(), u"P"_s);
    add(u"S2"_s, QString(), u"L"_s);
    add(u"S1b"_s, u"Turn 1"_s, u"T"_s);
    add(u"PIT"_s, u"Pit Lane"_s, u"SP"_s);
    EXPECT_EQ(GraphingSectionNames(track), (QStringList {u"Turn 1"_s, u"S2"_s}));
}

TEST(GraphingFields, GapAndSectionControlsFollowTheGraphType)
{
    const GraphingTypeControls gap = GraphingControlsFor(GraphingType::Gap);
    EXPECT_TRUE(gap.gapBase && gap.addVirtualCar);
    EXPECT_FALSE(gap.sectionList);
    const GraphingTypeControls section = GraphingControlsFor(GraphingType::Section);
    EXPECT_FALSE(section.gapBase || section.addVirtualCar);
    EXPECT_TRUE(section.sectionList);
    const GraphingTypeControls lapTime = GraphingControlsFor(GraphingType::LapTime);
    EXPECT_FALSE(lapTime.gapBase || lapTime.addVirtualCar || lapTime.sectionList);
}

} // namespace
} // namespace vantrel
