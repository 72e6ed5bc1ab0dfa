/*
 * Pins down what BuildTrackModel does to a session model: it places lines and sections along the
 * lap, orders and classifies them, and ties pit lines to main-track lines. A test fills a
 * SessionModel through the small helpers, runs the rebuild once and then looks entries up by name,
 * because the rebuild reorders both lists and earlier indexes no longer hold. Section lengths are
 * in miles and line distances in metres, with -1 for a distance not known yet. Further tests cover
 * track lengths that are refused and the ini file name derived from another path.
 */
#include "model/trackmodel.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// 2 x 1609.344 m, the same factor that turns the section lengths into metres below.
constexpr double TwoMileLap = 3218.688; // metres

// A 2-mile road course with the usual control lines, time unit 1 and no
// blend line (its default name would add a line to every rebuild).
void setTwoMileTrack(SessionModel &m)
{
    m.BlendLine.clear();
    m.TrackData.TrackLength = 2.0;
    m.TrackData.ControlLine = u"SF"_s;
    m.TrackData.PitControlLine = u"SFP"_s;
    m.LiveSessionInfo.TimeUnit = 1;
}

// A section as a restore leaves it: distances unknown until the rebuild.
void addSection(
    SessionModel &m, const QString &name, double miles, const QString &start, const QString &end)
{
    TSectionData s;
    s.Name = name;
    s.Length = miles;
    s.StartLine = start;
    s.EndLine = end;
    s.StartDistance = -1.0;
    s.EndDistance = -1.0;
    m.TrackData.SectionList.append(s);
}

// Appends without sorting, so the list order before a rebuild is the order of the calls. A
// negative distance enters the line as not yet placed.
void addLine(SessionModel &m, const QString &name, double metres)
{
    TTimeLine line;
    line.Name = name;
    line.LapDistance = metres;
    m.TrackData.TimeLines.append(line);
}

// The reference points into the model's own list, so take it after the rebuild; a rebuild may
// reorder the list under it.
const TSectionData &section(const SessionModel &m, const QString &name)
{
    const int32_t index = FindSectionIndex(m, name);
    EXPECT_GE(index, 0) << name.toStdString();
    return m.TrackData.SectionList[index];
}

// The lookup needs a model it may change, hence the non-const parameter; with false as its last
// argument an unknown name is expected to give a negative index, which fails the test here.
const TTimeLine &line(SessionModel &m, const QString &name)
{
    const int32_t index = FindOrAddTimeLine(m, name, false);
    EXPECT_GE(index, 0) << name.toStdString();
    return m.TrackData.TimeLines[index];
}

// Comparing the whole name list checks the order and also that no line is missing, doubled or
// unexpected.
QStringList lineOrder(const SessionModel &m)
{
    QStringList names;
    for (const TTimeLine &l : m.TrackData.TimeLines)
        names << l.Name;
    return names;
}

QStringList sectionOrder(const SessionModel &m)
{
    QStringList names;
    for (const TSectionData &s : m.TrackData.SectionList)
        names << s.Name;
    return names;
}

// Without sections there is nothing to measure from, so the call succeeds but leaves lines, pit
// lane name and TrackChanged alone. TrackChanged staying true is the difference from a full
// rebuild, which clears it.
TEST(BuildTrackModel, EmptySectionListOnlyFixesTimeUnitAndTraps)
{
    SessionModel m;
    m.LiveSessionInfo.TimeUnit = 0;
    m.TrackData.TrackLength = 2.0;
    m.TrackData.TrapSections.append(TSectionData {});
    m.TrackData.TrackChanged = true;
    m.PitLaneSection = u"PL"_s;
    addLine(m, u"T1"_s, -1.0);

    EXPECT_TRUE(BuildTrackModel(m, true, {}));

    EXPECT_EQ(m.LiveSessionInfo.TimeUnit, 1);
    EXPECT_TRUE(m.TrackData.TrapSections.isEmpty());
    EXPECT_TRUE(m.TrackData.TrackChanged);
    EXPECT_EQ(m.PitLaneSection, u"PL"_s);
    EXPECT_EQ(m.TrackData.TimeLines[0].LapDistance, -1.0);
    EXPECT_EQ(m.TrackData.MinLapTime, 0);
}

// Worked from SF at 0: S1 is 0.5 x 1609.344 = 804.672 m, so T1 lies there; S2 adds 1609.344 m and
// puts T2 at 2414.016; S3 adds the last 804.672 m and reaches 3218.688, the full lap. The model
// starts without lines, so the three found afterwards come from the section ends.
TEST(BuildTrackModel, PlacesSectionsAndLinesFromTheControlLine)
{
    SessionModel m;
    setTwoMileTrack(m);
    m.TrackData.TrackChanged = true;
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(m, u"S2"_s, 1.0, u"T1"_s, u"T2"_s);
    addSection(m, u"S3"_s, 0.5, u"T2"_s, u"SF"_s);

    ASSERT_TRUE(BuildTrackModel(m, true, {}));

    EXPECT_EQ(lineOrder(m), (QStringList {u"SF"_s, u"T1"_s, u"T2"_s}));
    EXPECT_DOUBLE_EQ(line(m, u"SF"_s).LapDistance, 0.0);
    EXPECT_DOUBLE_EQ(line(m, u"T1"_s).LapDistance, 804.672);
    EXPECT_DOUBLE_EQ(line(m, u"T2"_s).LapDistance, 2414.016);
    EXPECT_DOUBLE_EQ(section(m, u"S1"_s).StartDistance, 0.0);
    EXPECT_DOUBLE_EQ(section(m, u"S1"_s).EndDistance, 804.672);
    EXPECT_DOUBLE_EQ(section(m, u"S2"_s).StartDistance, 804.672);
    EXPECT_DOUBLE_EQ(section(m, u"S2"_s).EndDistance, 2414.016);
    // The section that closes the lap ends at the lap length, its end line at 0.
    EXPECT_DOUBLE_EQ(section(m, u"S3"_s).StartDistance, 2414.016);
    EXPECT_DOUBLE_EQ(section(m, u"S3"_s).EndDistance, TwoMileLap);

    EXPECT_EQ(m.TrackData.Sections, 3);
    EXPECT_EQ(m.TrackData.SSections, 3);
    EXPECT_EQ(m.TrackData.LSections, 3); // no loop section: the section count
    EXPECT_EQ(m.TrackData.SPSections, 0);
    // 2 / 250 hours are 28.8 seconds, which is 28800 at time unit 1, where times count in
    // milliseconds.
    EXPECT_EQ(m.TrackData.MinLapTime, 28800); // 2 miles at 250 mph
    EXPECT_EQ(m.TrackData.ControlLineIndex, 0);
    EXPECT_FALSE(m.TrackData.TrackChanged);
    // A line the rebuild adds itself must come out usable: active, and as a main-track line its
    // own TrackLine.
    EXPECT_TRUE(line(m, u"T1"_s).Active);
    EXPECT_EQ(line(m, u"T1"_s).TrackLine, u"T1"_s);
}

// One run with T1 already placed: the flag handed to the rebuild, and T1's distance before and
// after it.
struct RecalculateCase
{
    bool recalculate;
    double given; // T1's metres before the rebuild
    double t1; // metres after the rebuild
};

class RecalculateFlag : public testing::TestWithParam<RecalculateCase>
{
};

// Recalculating measures T1 again from its one section unless it lies within that section's
// rounding (an inch) of the measured 804.672 m.
TEST_P(RecalculateFlag, DerivedDistancesOverwriteKnownLinesOnlyWhenRecalculating)
{
    SessionModel m;
    setTwoMileTrack(m);
    addLine(m, u"SF"_s, 0);
    addLine(m, u"T1"_s, GetParam().given);
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, GetParam().recalculate, {}));

    EXPECT_DOUBLE_EQ(line(m, u"T1"_s).LapDistance, GetParam().t1);
    // The section end comes from the start plus the section's own length, so it is 804.672 even in
    // the runs where T1 keeps another distance such as 900.
    EXPECT_DOUBLE_EQ(section(m, u"S1"_s).EndDistance, 804.672);
}

// The limit is 0.0254 m: 804.692 and 804.652 are 0.02 away and stay, 804.732 is 0.06 away and is
// measured again. Without recalculation even 900, some 95 m off, is kept.
INSTANTIATE_TEST_SUITE_P(Flags, RecalculateFlag,
    testing::Values(RecalculateCase {true, 900, 804.672}, RecalculateCase {false, 900, 900},
        RecalculateCase {true, 804.692, 804.692}, // 2 cm off: the section's rounding
        RecalculateCase {true, 804.652, 804.652},
        RecalculateCase {true, 804.732, 804.672})); // 6 cm off: placed elsewhere

// No section starts or ends at X9, so its distance cannot be derived. It gets 3218.688 - 1 =
// 3217.688 m, which sorts it behind the placed lines yet keeps it inside the lap.
TEST(BuildTrackModel, UnplacedLineEndsOneMetreShortOfTheLap)
{
    SessionModel m;
    setTwoMileTrack(m);
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addLine(m, u"X9"_s, -1.0);

    ASSERT_TRUE(BuildTrackModel(m, true, {}));

    EXPECT_DOUBLE_EQ(line(m, u"X9"_s).LapDistance, TwoMileLap - 1);
    EXPECT_EQ(lineOrder(m).last(), u"X9"_s);
}

// One name to classify, together with the sections around it, since the kind of a section can
// depend on which others exist.
struct KindCase
{
    const char *sections; // names in list order, comma-separated
    const char *name;
    const char *kind; // SectionType after the rebuild
    // The copy shows the order of the steps: it holds the kind the section had just before it
    // became "T".
    const char *trapCopyKind; // kind of its TrapSections copy; nullptr = no trap
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.sections << " -> " << c.name;
}

class SectionKinds : public testing::TestWithParam<KindCase>
{
};

// Builds the listed sections, rebuilds, then checks the kind of one of them and whether a copy of
// it went into TrapSections.
TEST_P(SectionKinds, ClassifiesByName)
{
    const KindCase &c = GetParam();
    SessionModel m;
    setTwoMileTrack(m);
    const QStringList names = QString::fromUtf8(c.sections).split(u',');
    int i = 0;
    for (const QString &name : names) {
        // Every section gets its own pair of lines (A0 and B0, A1 and B1), so no two share an end
        // and the names alone make the difference.
        addSection(m, name, 0.1, u"A%1"_s.arg(i), u"B%1"_s.arg(i));
        // "Q" is a marker that the classification never assigns: a section still "Q" afterwards
        // was left alone.
        m.TrackData.SectionList[i].SectionType = u"Q"_s; // the kind before the rebuild
        ++i;
    }

    ASSERT_TRUE(BuildTrackModel(m, true, {}));

    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(section(m, name).SectionType, QString::fromUtf8(c.kind));
    // Stays -1 when no copy has the name, which is what the cases without a trap expect.
    int64_t trapIndex = -1;
    for (int64_t t = 0; t < m.TrackData.TrapSections.length(); ++t) {
        if (m.TrackData.TrapSections[t].Name == name)
            trapIndex = t;
    }
    if (c.trapCopyKind) {
        ASSERT_GE(trapIndex, 0);
        EXPECT_EQ(
            m.TrackData.TrapSections[trapIndex].SectionType, QString::fromUtf8(c.trapCopyKind));
    } else {
        EXPECT_EQ(trapIndex, -1);
    }
}

// S1 is "L" when both S1A and S1B exist but "S" with S1A alone. A trap copy of "Q" means no
// earlier rule applied; SFT and S1T were first made "S", so their copies carry "S" while the
// sections end as "T".
INSTANTIATE_TEST_SUITE_P(Names, SectionKinds,
    testing::Values(KindCase {"SB", "SB", "L", nullptr},
        KindCase {"S1,S1A,S1B", "S1", "L", nullptr}, KindCase {"S1,S1A,S1B", "S1A", "S", nullptr},
        KindCase {"S1,S1A", "S1", "S", nullptr}, // one half only: a split
        KindCase {"SPS", "SPS", "Q", nullptr}, // neither a split nor a trap
        KindCase {"SPD", "SPD", "T", "Q"}, KindCase {"spd", "spd", "T", "Q"},
        KindCase {"TSF", "TSF", "T", "Q"},
        KindCase {"SFT", "SFT", "T", "S"}, // a split first, then a trap
        KindCase {"S/T", "S/T", "T", "Q"}, KindCase {"T12", "T12", "T", "Q"},
        KindCase {"PIT", "PIT", "T", "Q"},
        KindCase {"S1T", "S1T", "T", "S"}, // first "T" as third character
        KindCase {"P1", "P1", "Q", nullptr}, KindCase {"L2", "L2", "Q", nullptr},
        KindCase {"STOPTIME", "STOPTIME", "Q", nullptr})); // never touched

// S1 and L1 both start at SF (0 m), so length decides and 0.5 miles goes before 1.0. S3 is the
// shortest but starts at 2000 m and still comes last: length counts only between equal starts.
TEST(BuildTrackModel, OrdersSectionsByStartThenLength)
{
    SessionModel m;
    setTwoMileTrack(m);
    addLine(m, u"SF"_s, 0);
    addLine(m, u"T1"_s, 1000);
    addLine(m, u"T2"_s, 2000);
    addLine(m, u"T3"_s, 2500);
    addSection(m, u"S3"_s, 0.2, u"T2"_s, u"T3"_s);
    addSection(m, u"L1"_s, 1.0, u"SF"_s, u"T2"_s);
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, false, {}));

    EXPECT_EQ(sectionOrder(m), (QStringList {u"S1"_s, u"L1"_s, u"S3"_s}));
}

// One position of the line PI and the main-track line it must be tied to.
struct PitLineCase
{
    double pitIn; // metres of the pit line between T1 (100) and T2 (300)
    const char *trackLine;
};

class PitLineTies : public testing::TestWithParam<PitLineCase>
{
};

TEST_P(PitLineTies, ToTheNearerMainTrackLineNextOnATie)
{
    SessionModel m;
    setTwoMileTrack(m);
    addLine(m, u"SF"_s, 0);
    addLine(m, u"T1"_s, 100);
    addLine(m, u"PI"_s, GetParam().pitIn);
    addLine(m, u"T2"_s, 300);
    addSection(m, u"S1"_s, 0.1, u"T1"_s, u"T2"_s);

    ASSERT_TRUE(BuildTrackModel(m, false, {}));

    EXPECT_TRUE(line(m, u"PI"_s).Pit);
    EXPECT_EQ(line(m, u"PI"_s).TrackLine, QString::fromUtf8(GetParam().trackLine));
    // The control check: a main-track line of the same rebuild must not be marked as a pit line.
    EXPECT_FALSE(line(m, u"T1"_s).Pit);
}

// 180 is 80 m from T1 and 120 m from T2; 200 is 100 m from both, where the later line wins; 250 is
// 50 m from T2.
INSTANTIATE_TEST_SUITE_P(Distances, PitLineTies,
    testing::Values(PitLineCase {180, "T1"}, PitLineCase {200, "T2"}, PitLineCase {250, "T2"}));

// T1P is entered before T1 on purpose: a sort by distance alone could leave it in front. With T1
// first, both at 500 m, T1P finds its main-track line at distance 0.
TEST(BuildTrackModel, AtEqualDistanceTheMainTrackLineComesFirst)
{
    SessionModel m;
    setTwoMileTrack(m);
    addLine(m, u"SF"_s, 0);
    addLine(m, u"T1P"_s, 500);
    addLine(m, u"T1"_s, 500);
    addSection(m, u"S1"_s, 0.1, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, false, {}));

    EXPECT_EQ(lineOrder(m), (QStringList {u"SF"_s, u"T1"_s, u"T1P"_s}));
    EXPECT_EQ(line(m, u"T1P"_s).TrackLine, u"T1"_s);
}

// One arrangement of the lines TI and TO, with the flag's value before the rebuild and the one
// expected after it.
struct PitCrossingCase
{
    const char *name;
    bool pitLaneSection; // a section "L2" from PI to PO exists
    double ti; // metres, < 0 = no line "TI"
    double to; // metres, < 0 = no line "TO"
    // Set to the opposite of the expected value where the rebuild has to decide, so that a flag
    // left untouched fails; equal to it in the case that must keep the value.
    bool before;
    bool expected;
};

void PrintTo(const PitCrossingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PitCrossesControlLine : public testing::TestWithParam<PitCrossingCase>
{
};

// PO at 50 m and PI at 2950 m are the same in every case, so they cannot cause the different
// results; the places of TI and TO and the presence of L2 do.
TEST_P(PitCrossesControlLine, DecidedByTheTwinsOfThePitLines)
{
    const PitCrossingCase &c = GetParam();
    SessionModel m;
    setTwoMileTrack(m);
    m.TrackData.PitCrossesControlLine = c.before;
    addLine(m, u"SF"_s, 0);
    addLine(m, u"PO"_s, 50);
    addLine(m, u"PI"_s, 2950);
    if (c.ti >= 0)
        addLine(m, u"TI"_s, c.ti);
    if (c.to >= 0)
        addLine(m, u"TO"_s, c.to);
    addSection(m, u"S1"_s, 0.1, u"SF"_s, u"T1"_s);
    if (c.pitLaneSection)
        addSection(m, u"L2"_s, 0.2, u"PI"_s, u"PO"_s);

    ASSERT_TRUE(BuildTrackModel(m, false, {}));

    EXPECT_EQ(m.TrackData.PitCrossesControlLine, c.expected);
}

// True when TO lies before TI: 100 < 3000 crosses, 3100 does not. The cases with one line absent
// come out as if its distance were -1: -1 < 3000 gives true, 100 < -1 gives false.
INSTANTIATE_TEST_SUITE_P(Tracks, PitCrossesControlLine,
    testing::Values(PitCrossingCase {"ExitBeforeEntry", true, 3000, 100, false, true},
        PitCrossingCase {"ExitAfterEntry", true, 3000, 3100, true, false},
        PitCrossingCase {"NoExitTwin", true, 3000, -1, false, true},
        PitCrossingCase {"NoEntryTwin", true, -1, 100, true, false},
        PitCrossingCase {"NoPitLaneKeepsValue", false, 3000, 3100, true, true}));

// The name falls back to L2 even though no section L2 exists here, so the index stays -1 and has
// to be checked before use.
TEST(BuildTrackModel, MissingPitLaneSectionResetsItsNameToL2)
{
    SessionModel m;
    setTwoMileTrack(m);
    m.PitLaneSection = u"PL"_s;
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, true, {}));

    EXPECT_EQ(m.PitLaneSection, u"L2"_s);
    EXPECT_EQ(m.PitLaneSectionIndex, -1);
}

// The pit lane section is the source for both pit lines: its start line becomes PitInLine and its
// end line PitOutLine, whatever they are called.
TEST(BuildTrackModel, PitLaneSectionNamesThePitLinesAndTheirIndexes)
{
    SessionModel m;
    setTwoMileTrack(m);
    m.PitLaneSection = u"PL"_s;
    addLine(m, u"SF"_s, 0);
    addLine(m, u"IN"_s, 3000);
    addLine(m, u"OUT"_s, 200);
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(m, u"PL"_s, 0.3, u"IN"_s, u"OUT"_s);
    m.StintStartLine = u"ST"_s;

    ASSERT_TRUE(BuildTrackModel(m, false, {}));

    EXPECT_EQ(m.PitInLine, u"IN"_s);
    EXPECT_EQ(m.PitOutLine, u"OUT"_s);
    // Compared with a fresh lookup because the ordering moves the lines: OUT was added after IN
    // but lies at 200 m, in front of IN at 3000 m.
    EXPECT_EQ(m.PitInLineIndex, FindOrAddTimeLine(m, u"IN"_s, false));
    EXPECT_EQ(m.PitOutLineIndex, FindOrAddTimeLine(m, u"OUT"_s, false));
    EXPECT_TRUE(line(m, u"OUT"_s).Pit); // named as a pit line though it has no "P"
    // The stint line is added after the ordering, at the end and unplaced.
    EXPECT_EQ(lineOrder(m).last(), u"ST"_s);
    EXPECT_EQ(line(m, u"ST"_s).LapDistance, -1.0);
}

// PO is in no section and has no distance of its own; it takes the 1500 m of T3, the line named by
// BlendTrack. At that tie the main-track line again goes first.
TEST(BuildTrackModel, BlendLineIsAddedAtItsTrackLine)
{
    SessionModel m;
    setTwoMileTrack(m);
    m.BlendLine = u"PO"_s;
    m.BlendTrack = u"T3"_s;
    addLine(m, u"SF"_s, 0);
    addLine(m, u"T3"_s, 1500);
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, true, {}));

    EXPECT_DOUBLE_EQ(line(m, u"PO"_s).LapDistance, 1500);
    EXPECT_TRUE(line(m, u"PO"_s).Pit);
    EXPECT_EQ(line(m, u"PO"_s).TrackLine, u"T3"_s);
    EXPECT_EQ(lineOrder(m), (QStringList {u"SF"_s, u"T1"_s, u"T3"_s, u"PO"_s}));
}

// A section of kind "C" enters with length 0 and gets it from its lines. C1 runs from 2900 m over
// the lap end to 300 m: 3218.688 - 2900 + 300 = 618.688 m, or 0.3844 miles. Its end distance is
// therefore smaller than its start.
TEST(BuildTrackModel, CustomSectionAcrossTheControlLineKeepsItsLength)
{
    SessionModel m;
    setTwoMileTrack(m);
    addLine(m, u"SF"_s, 0);
    addLine(m, u"T1"_s, 300);
    addLine(m, u"T2"_s, 2900);
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(m, u"C1"_s, 0, u"T2"_s, u"T1"_s);
    addSection(m, u"C2"_s, 0, u"T2"_s, u"SF"_s);
    // Indexes are good only here, before the rebuild sorts the list; the checks below go by name.
    m.TrackData.SectionList[1].SectionType = u"C"_s;
    m.TrackData.SectionList[2].SectionType = u"C"_s;

    ASSERT_TRUE(BuildTrackModel(m, false, {}));

    EXPECT_NEAR(section(m, u"C1"_s).Length, 0.38443490018293175, 1e-12);
    EXPECT_DOUBLE_EQ(section(m, u"C1"_s).EndDistance, 300);
    // Ending at the control line: to the end of the lap.
    EXPECT_DOUBLE_EQ(section(m, u"C2"_s).EndDistance, TwoMileLap);
    EXPECT_NEAR(section(m, u"C2"_s).Length, (TwoMileLap - 2900) / 1609.344, 1e-12);
}

class UnusableTrackLength : public testing::TestWithParam<double>
{
};

// A refused length must leave no half-built model. Even the time unit stays 0 and the trap list
// keeps its entry, which the rebuild without sections does change, so the length has to be checked
// before those steps.
TEST_P(UnusableTrackLength, LeavesTheModelAsItWasAndLogs)
{
    // Declared before the model so that the directory is removed after it: the model's diagnostic
    // log lies inside.
    QTemporaryDir dir;
    SessionModel m;
    m.DiagnosticLog.setFilePath(dir.filePath(u"diag.txt"_s));
    m.TrackData.TrackLength = GetParam();
    m.TrackData.ControlLine = u"SF"_s;
    m.TrackData.TrackChanged = true;
    m.TrackData.TrapSections.append(TSectionData {});
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);

    EXPECT_FALSE(BuildTrackModel(m, true, {}));

    EXPECT_TRUE(m.TrackData.TimeLines.isEmpty());
    EXPECT_EQ(m.TrackData.SectionList[0].EndDistance, -1.0);
    EXPECT_EQ(m.TrackData.TrapSections.length(), 1);
    EXPECT_EQ(m.LiveSessionInfo.TimeUnit, 0);
    EXPECT_TRUE(m.TrackData.TrackChanged);
    QFile log(dir.filePath(u"diag.txt"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("*** Error in BuildTrackModel"));
}

// 1e7 miles at 250 mph take 40000 hours, or 1.44e11 milliseconds, far above the 2147483647 an
// int32_t can hold. NaN needs its own case because it fails every comparison, including a test for
// being at most zero.
INSTANTIATE_TEST_SUITE_P(Lengths, UnusableTrackLength,
    testing::Values(0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), 1e300, 1e7)); // 1e7: no Int32 lap time

// At 1e300 a lap length is far below the spacing of doubles, so taking laps off one at a time
// would never change the value and never end. The exact place is not checked, only that it lies
// within the lap, the lap length itself included.
TEST(BuildTrackModel, HugeDistancesWrapIntoTheLapWithoutLooping)
{
    SessionModel m;
    setTwoMileTrack(m);
    addLine(m, u"SF"_s, 0);
    addLine(m, u"FAR"_s, 1e300);
    addLine(m, u"BACK"_s, -1e300);
    addSection(m, u"S1"_s, 0.5, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, false, {}));

    for (const char *name : {"FAR", "BACK"}) {
        const double d = line(m, QString::fromUtf8(name)).LapDistance;
        EXPECT_GE(d, 0) << name;
        EXPECT_LE(d, TwoMileLap) << name;
    }
}

// Only the part after the last dot of the file name is replaced, so "road.course" keeps its dot. A
// dot in a directory name is no extension, and an empty name stays empty instead of turning into
// ".ini".
TEST(TrackIniFileName, ReplacesTheExtension)
{
    EXPECT_EQ(trackIniFileName(u"/maps/road.course.csv"_s), u"/maps/road.course.ini"_s);
    EXPECT_EQ(trackIniFileName(u"/maps.v2/track"_s), u"/maps.v2/track.ini"_s);
    EXPECT_EQ(trackIniFileName(QString()), QString());
}

} // namespace
