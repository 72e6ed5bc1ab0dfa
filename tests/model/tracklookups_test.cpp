/*
 * Checks how sections and timing lines are found in the track data of a SessionModel. The section
 * lookups give an index or -1 and match a name loosely but an alias exactly, while the line lookup
 * compares case and can append the line it misses. The loop lookup goes from a loop index to a
 * loop name. Each test fills its own model, so list positions follow from the order of the
 * inserts.
 */
#include "model/tracklookups.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// Appends, so the order of the calls fixes the index a lookup is expected to give.
void addSection(SessionModel &m, const char *name, const char *alias)
{
    TSectionData s;
    s.Name = QString::fromUtf8(name);
    s.Alias = QString::fromUtf8(alias);
    m.TrackData.SectionList.append(s);
}

struct SectionCase
{
    const char *name;
    int32_t index;
};

// googletest finds this overload by argument type and prints a failing case by its name instead of
// as raw bytes.
void PrintTo(const SectionCase &c, std::ostream *os)
{
    *os << '"' << c.name << '"';
}

class FindSectionIndexCase : public testing::TestWithParam<SectionCase>
{
};

TEST_P(FindSectionIndexCase, NameIgnoringAsciiCaseThenExactAlias)
{
    SessionModel m;
    addSection(m, "S1", "Turn 1");
    addSection(m, "L2", "S3"); // alias equal to a later section's name
    addSection(m, "S3", "");
    addSection(m, "É1", "");
    addSection(m, "S1", ""); // duplicate name: the first wins
    EXPECT_EQ(FindSectionIndex(m, QString::fromUtf8(GetParam().name)), GetParam().index)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, FindSectionIndexCase,
    testing::Values(SectionCase {"s1", 0}, SectionCase {"S1", 0}, SectionCase {"Turn 1", 0},
        SectionCase {"turn 1", -1}, // aliases are matched exactly
        SectionCase {"s3", 2}, // the name beats the earlier alias "S3"
        SectionCase {"l2", 1}, SectionCase {"é1", -1}, // only ASCII letters fold
        SectionCase {"É1", 3}, SectionCase {"", -1}, // not the first section without an alias
        SectionCase {"S9", -1}));

TEST(FindSectionIndex, EmptyListGivesMinusOne)
{
    const SessionModel m;
    EXPECT_EQ(FindSectionIndex(m, QStringLiteral("S1")), -1);
    EXPECT_EQ(FindSectionIndexByAlias(m, QString()), -1);
}

TEST(FindSectionIndexByAlias, MatchesExactlyAndFirst)
{
    SessionModel m;
    addSection(m, "S0", "");
    addSection(m, "S1", "Back");
    addSection(m, "S2", "Back");
    EXPECT_EQ(FindSectionIndexByAlias(m, QStringLiteral("Back")), 1);
    // S0 has an empty alias, yet an empty search does not find it.
    EXPECT_EQ(FindSectionIndexByAlias(m, QString()), -1);
    EXPECT_EQ(FindSectionIndexByAlias(m, QStringLiteral("back")), -1);
    EXPECT_EQ(FindSectionIndexByAlias(m, QStringLiteral("S2")), -1);
}

TEST(FindOrAddTimeLine, EmptyNameAddsNothing)
{
    SessionModel m;
    FindOrAddTimeLine(m, QStringLiteral("SF"), true);
    EXPECT_EQ(FindOrAddTimeLine(m, QString(), true), -1);
    EXPECT_EQ(m.TrackData.TimeLines.length(), 1);
}

TEST(FindOrAddTimeLine, NewNameIsAppendedWithUnknownDistance)
{
    SessionModel m;
    EXPECT_EQ(FindOrAddTimeLine(m, QStringLiteral("SF"), true), 0);
    // A known distance on the first line shows that the -1 below belongs to the new line alone.
    m.TrackData.TimeLines[0].LapDistance = 0.0;
    EXPECT_EQ(FindOrAddTimeLine(m, QStringLiteral("T1"), true), 1);

    const TTimeLine &line = m.TrackData.TimeLines[1];
    EXPECT_EQ(line.Name, QStringLiteral("T1"));
    EXPECT_EQ(line.LapDistance, -1.0);
    EXPECT_FALSE(line.Pit);
    EXPECT_FALSE(line.Active);
    EXPECT_TRUE(line.TrackLine.isEmpty());
    // Asking for an add is harmless when the name exists: the present index comes back and the
    // list stays at two.
    EXPECT_EQ(FindOrAddTimeLine(m, QStringLiteral("T1"), true), 1);
    EXPECT_EQ(m.TrackData.TimeLines.length(), 2);
}

TEST(FindOrAddTimeLine, MatchesCaseSensitively)
{
    SessionModel m;
    FindOrAddTimeLine(m, QStringLiteral("SF"), true);
    // Section names fold ASCII case, line names do not: "sf" is missing here and becomes a second
    // line below.
    EXPECT_EQ(FindOrAddTimeLine(m, QStringLiteral("sf"), false), -1);
    EXPECT_EQ(m.TrackData.TimeLines.length(), 1);
    EXPECT_EQ(FindOrAddTimeLine(m, QStringLiteral("sf"), true), 1);
}

TEST(TimeLineNameByLoopId, FirstLineWithTheIndex)
{
    SessionModel m;
    TTimeLine a;
    a.Name = QStringLiteral("SF");
    a.BraskLoopIndex = 4; // matches, but carries no loop name
    TTimeLine b;
    b.Name = QStringLiteral("T1");
    b.BraskLoopIndex = 4;
    b.BraskLoopName = QStringLiteral("Loop 4");
    TTimeLine c;
    c.BraskLoopIndex = 5;
    c.BraskLoopName = QStringLiteral("Loop 5");
    m.TrackData.TimeLines = {a, b, c};

    EXPECT_EQ(TimeLineNameByLoopId(m, 5), QStringLiteral("Loop 5"));
    // The search stops at the first line with index 4, which is SF, and returns its empty loop
    // name; T1's "Loop 4" is not reached.
    EXPECT_EQ(TimeLineNameByLoopId(m, 4), QString());
    EXPECT_EQ(TimeLineNameByLoopId(m, 9), QString());
}

} // namespace
