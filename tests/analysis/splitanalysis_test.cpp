/*
 * Checks which cars get a row in the splits table, how drivers and section fields are named, and
 * what a computation puts into the rows, the header and the sort order. The plain rules are tested
 * as functions of their arguments. The other cases fill the fixture's model with cars, set the
 * checks and the state, call run and then read the table, the state and the returned result. A
 * run(false) refills the table with the sections it already has, while run(true) takes them anew
 * from the track. Rows are looked up again after each run, because the run changes them.
 */
#include "analysis/splitanalysis/splitrows.h"
#include "splitsfixture.h"

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel::testing_splits {
namespace {

struct ListedCase
{
    const char *number;
    int laps;
    int rank;
    bool selected;
    bool showAll;
    bool listed;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ListedCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ListedCase &c, std::ostream *os)
{
    *os << c.number << " laps " << c.laps << " rank " << c.rank << (c.selected ? " sel" : "")
        << (c.showAll ? " all" : "");
}

class ListedCars : public testing::TestWithParam<ListedCase>
{
};

// The car is built from the case alone, so the answer depends on these four fields and showAll,
// with no model involved.
TEST_P(ListedCars, OnlyRankedCarsWithALapGetARow)
{
    const ListedCase &c = GetParam();
    TCompetitorInfo car;
    car.Number = QString::fromLatin1(c.number);
    car.Laps = c.laps;
    car.Rank = c.rank;
    car.Selected = c.selected;
    EXPECT_EQ(IsListedCar(car, c.showAll), c.listed);
}

// P1, PACE and UN5 are refused even with showAll, while U5 passes: a leading U alone does not
// exclude a car. Zero laps or rank 0 also refuse a car whatever showAll says. The last two cases
// show that showAll replaces the selection and nothing else.
INSTANTIATE_TEST_SUITE_P(Cases, ListedCars,
    testing::Values(ListedCase {"7", 3, 1, true, false, true},
        ListedCase {"P1", 3, 1, true, true, false}, ListedCase {"PACE", 3, 1, true, true, false},
        ListedCase {"UN5", 3, 1, true, true, false}, ListedCase {"U5", 3, 1, true, false, true},
        ListedCase {"7", 0, 1, true, true, false}, ListedCase {"7", 3, 0, true, true, false},
        ListedCase {"7", 3, 1, false, false, false}, ListedCase {"7", 3, 1, false, true, true}));

struct DriverCase
{
    const char *first;
    const char *last;
    const char *text;
};

class DriverText : public testing::TestWithParam<DriverCase>
{
};

// Names go through fromUtf8 on both sides, so the comparison is on the decoded text.
TEST_P(DriverText, LastNameUnlessEmptyOrShared)
{
    const DriverCase &c = GetParam();
    EXPECT_EQ(SplitDriverText(QString::fromUtf8(c.first), QString::fromUtf8(c.last)),
        QString::fromUtf8(c.text));
}

// A slash in either name marks a shared car and brings back the first name. With an empty last
// name the text is still first name, blank, last name, hence the trailing blank in "Ann ". An
// empty first name leaves "Lee" without a leading blank.
INSTANTIATE_TEST_SUITE_P(Cases, DriverText,
    testing::Values(DriverCase {"Ann", "Lee", "Lee"}, DriverCase {"Ann", "", "Ann "},
        DriverCase {"Ann/Bob", "Lee", "Ann/Bob Lee"}, DriverCase {"Ann", "Lee/Roe", "Ann Lee/Roe"},
        DriverCase {"", "Lee", "Lee"}));

// Fields are addressed by the section's position, counted from 0, so a section's name cannot
// collide with them. Note that the rank field is SR12, not the R12 used as a column title.
TEST(SectionFieldNames, CarryThePositionNeverTheName)
{
    EXPECT_EQ(SectionFieldName(SectionField::Value, 3), u"S3"_s);
    EXPECT_EQ(SectionFieldName(SectionField::Delta, 0), u"Delta0"_s);
    EXPECT_EQ(SectionFieldName(SectionField::Rank, 12), u"SR12"_s);
    EXPECT_EQ(SectionFieldName(SectionField::TOD, 2), u"S2_TOD"_s);
    // Position 11 has two digits, so a parser that read a single digit would fail the round trip.
    for (const SectionField f : {SectionField::Value, SectionField::Delta, SectionField::Rank,
             SectionField::Lap, SectionField::ElapsedTime, SectionField::T05,
             SectionField::Median}) {
        const std::optional<SectionFieldRef> back = ParseSectionFieldName(SectionFieldName(f, 11));
        // A fatal check, since the next lines dereference the optional.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->field, f);
        EXPECT_EQ(back->position, 11);
    }
    // Rank is the name of the row's own field and must not be taken for a section's. S lacks a
    // position, and S1x has text after it.
    EXPECT_FALSE(ParseSectionFieldName(u"Rank"_s));
    EXPECT_FALSE(ParseSectionFieldName(u"S"_s));
    EXPECT_FALSE(ParseSectionFieldName(u"S1x"_s));
}

using LiveSplits = SplitsFixture;

// Each car after 7 breaks exactly one condition for a row, so one wrongly listed number points at
// the rule that failed.
TEST_F(LiveSplits, ListsSelectedRankedCarsWithALap)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000}));
    addCar(u"P1"_s, bestSections({30000, 40000, 3000}));
    addCar(u"UN5"_s, bestSections({30000, 40000, 3000}));
    // addCar returns a reference to the car in the model, so the change reaches the computation.
    addCar(u"8"_s, bestSections({30000, 40000, 3000})).Laps = 0;
    addCar(u"9"_s, bestSections({30000, 40000, 3000})).Rank = 0;
    addCar(u"10"_s, bestSections({30000, 40000, 3000})).Selected = false;
    const FastestSplitsRun r = run();
    EXPECT_EQ(numbers(), QStringList {u"7"_s});
    // Car 7 is selected and listed, so there is no reason to check ShowAll on the user's behalf.
    EXPECT_FALSE(r.ShowAllChecked);
    EXPECT_FALSE(checks.ShowAll);
}

// With no selected car the first pass would give an empty table. The run then checks ShowAll
// itself, both in the checks and in its result, and computes again.
TEST_F(LiveSplits, NoSelectedCarChecksShowAllAndRunsAgain)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000})).Selected = false;
    addCar(u"8"_s, bestSections({31000, 40000, 3000})).Selected = false;
    const FastestSplitsRun r = run();
    EXPECT_TRUE(r.ShowAllChecked);
    EXPECT_TRUE(checks.ShowAll);
    EXPECT_EQ(numbers(), (QStringList {u"7"_s, u"8"_s}));
    // The ranks belong to the second pass: 31000 stands behind car 7's 30000.
    EXPECT_EQ(row(u"8"_s)->Sections[0].Rank, 2);
}

TEST_F(LiveSplits, BestSplitsRowCarriesTheOptimalLapAndWhereEachSectionWasSet)
{
    // Two times are given for three sections: S2 has a zero and T1 no entry. The last argument is
    // the car's fastest lap.
    TCompetitorInfo &car = addCar(u"7"_s, bestSections({30000, 0}), 75000);
    car.FirstName = u"Ann"_s;
    car.LastName = QString();
    model.SessionBestSections.LapTime = 69000;
    run();
    const FastestSplitsRow *r = row(u"7"_s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Rank, 1);
    EXPECT_EQ(r->Driver, u"Ann "_s);
    EXPECT_EQ(r->Class, u"GT"_s);
    EXPECT_EQ(r->Engine, u"V8"_s);
    // The optimal lap is the total of the times that exist. The missing sections show the marker
    // in their own cells but add nothing here, unlike the totals by drivers.
    EXPECT_EQ(r->LapTime, 30000);
    // Measured from the session's best lap: 30000 - 69000 = -39000, negative because the lap is
    // incomplete.
    EXPECT_EQ(r->DeltaLap, 30000 - 69000);
    EXPECT_EQ(r->DeltaFL2OL, 75000 - 30000);
    // The fastest lap has a field of its own, filled in the cases with AverageTimes; here it shows
    // through DeltaFL2OL alone.
    EXPECT_EQ(r->FLapTime, std::nullopt);
    ASSERT_EQ(r->Sections.size(), 3u);
    const FastestSplitsValues &s1 = r->Sections[0];
    EXPECT_EQ(s1.Value, 30000);
    EXPECT_EQ(s1.Lap, 2);
    EXPECT_EQ(s1.ElapsedTime, 1000);
    EXPECT_EQ(s1.TOD, 5000);
    EXPECT_EQ(s1.T05, std::nullopt);
    // No time in S2, no entry at all for T1: the marker, with lap, elapsed time and time of day 0.
    for (const size_t k : {1u, 2u}) {
        const FastestSplitsValues &none = r->Sections[k];
        EXPECT_EQ(none.Value, NoSectionTime) << k;
        EXPECT_EQ(none.Lap, 0) << k;
        EXPECT_EQ(none.ElapsedTime, 0) << k;
        EXPECT_EQ(none.TOD, 0) << k;
        EXPECT_EQ(none.Rank, 1) << k; // the marker still ranks
    }
}

// The row takes its times from BestRollingLap, not from the best sections: 31000 and 3100 make
// 34100. A missing section still gets the marker as its value, but lap, elapsed time and time of
// day stay empty instead of 0.
TEST_F(LiveSplits, BestRollingLapLeavesWhereEmptyForAMissingSection)
{
    TCompetitorInfo &car = addCar(u"7"_s, bestSections({30000, 40000, 3000}), 75000);
    car.BestRollingLap = bestSections({31000, 0, 3100});
    model.SessionBestSections.LapTime = 70000;
    checks.BestRollingLap = true;
    run();
    const FastestSplitsRow *r = row(u"7"_s);
    EXPECT_EQ(r->LapTime, 34100);
    EXPECT_EQ(r->DeltaLap, 34100 - 70000);
    EXPECT_EQ(r->DeltaFL2OL, 75000 - 34100);
    EXPECT_EQ(r->Sections[0].Value, 31000);
    EXPECT_EQ(r->Sections[0].Lap, 2);
    EXPECT_EQ(r->Sections[1].Value, NoSectionTime);
    EXPECT_EQ(r->Sections[1].Lap, std::nullopt);
    EXPECT_EQ(r->Sections[1].ElapsedTime, std::nullopt);
    EXPECT_EQ(r->Sections[1].TOD, std::nullopt);
}

TEST_F(LiveSplits, VsCarComparesWithTheCarOrFallsBackToTheSessionBest)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000})); // 73000
    addCar(u"8"_s, bestSections({31000, 39500, 3100})); // 73600
    model.SessionBestSections.LapTime = 69000;
    checks.Reference = SplitsReference::Car;

    // No car has this number, so the index is -1 and lap deltas fall back to the session's best:
    // 73000 - 69000 = 4000 and 73600 - 69000 = 4600.
    state.CompareCarNumber = u"99"_s;
    FastestSplitsRun r = run();
    EXPECT_EQ(r.CompareCarIndex, -1);
    EXPECT_EQ(row(u"7"_s)->DeltaLap, 4000);
    EXPECT_EQ(row(u"8"_s)->DeltaLap, 4600);
    EXPECT_EQ(row(u"7"_s)->Sections[0].Delta, 0); // the fastest row of each section
    EXPECT_EQ(row(u"8"_s)->Sections[0].Delta, 1000);
    // The fallback is chosen per section: S2 is fastest on car 8, so car 7 has 40000 - 39500 = 500
    // there although it leads S1.
    EXPECT_EQ(row(u"7"_s)->Sections[1].Delta, 500);
    EXPECT_EQ(row(u"8"_s)->Sections[1].Delta, 0);

    state.CompareCarNumber = u"8"_s;
    r = run(false);
    // Now car 8 is the zero line and faster cars go negative: 73000 - 73600 = -600 for the lap,
    // 30000 - 31000 = -1000 in S1.
    EXPECT_EQ(r.CompareCarIndex, 1);
    EXPECT_EQ(row(u"7"_s)->DeltaLap, -600);
    EXPECT_EQ(row(u"8"_s)->DeltaLap, 0);
    EXPECT_EQ(row(u"7"_s)->Sections[0].Delta, -1000);
    EXPECT_EQ(row(u"7"_s)->Sections[1].Delta, 500);
    EXPECT_EQ(row(u"8"_s)->Sections[1].Delta, 0);
    // Ranks ignore the reference: 40000 is still second to 39500.
    EXPECT_EQ(row(u"7"_s)->Sections[1].Rank, 2);
}

// Car 8 has no S2, so subtracting its marker would give car 7 a meaningless gap. That section
// alone is compared with the fastest row, car 7's 40000, and car 8's own delta becomes the marker
// minus 40000.
TEST_F(LiveSplits, VsCarWithoutATimeOfItsOwnTakesTheFastestRow)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000}));
    addCar(u"8"_s, bestSections({31000, 0, 3100}));
    checks.Reference = SplitsReference::Car;
    state.CompareCarNumber = u"8"_s;
    run();
    EXPECT_EQ(row(u"7"_s)->Sections[1].Delta, 0);
    EXPECT_EQ(row(u"8"_s)->Sections[1].Delta, NoSectionTime - 40000);
}

// The qualifying positions reverse the order of the cars, so the two ways of finding P1 give
// different rows.
TEST_F(LiveSplits, CombineQualifyingRanksByQualifyingAndTakesP1FromTheBestTimes)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000})).QualifyingPosition = 2;
    addCar(u"8"_s, bestSections({31000, 39000, 3000})).QualifyingPosition = 1;
    model.BestTimeScoreboard.append(TScoreboard {1, 0});
    checks.Reference = SplitsReference::P1;

    FastestSplitsRun r = run();
    // P1 comes from the best-time scoreboard here, whose single entry leads to car 7 at index 0.
    EXPECT_EQ(r.P1Index, 0);
    EXPECT_EQ(row(u"7"_s)->Rank, 1);
    EXPECT_EQ(row(u"8"_s)->Sections[0].Delta, 1000); // against P1 = car 7

    checks.CombineQualifying = true;
    r = run(false);
    // Combining qualifying ignores that scoreboard entry: the row ranked 1 by qualifying position
    // becomes the reference.
    EXPECT_EQ(r.P1Index, 1);
    EXPECT_EQ(row(u"7"_s)->Rank, 2);
    EXPECT_EQ(row(u"8"_s)->Rank, 1);
    EXPECT_EQ(row(u"7"_s)->Sections[0].Delta, -1000); // against the row ranked 1, car 8
    // Both cars total 73000, so the lap delta is 0 although the sections differ.
    EXPECT_EQ(row(u"7"_s)->DeltaLap, 73000 - 73000);
}

TEST_F(LiveSplits, LapTotalsSumTheSplitSectionsAndRankIncompleteRowsLast)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000}));
    addCar(u"8"_s, bestSections({29000, 0, 2900}));
    addCar(u"9"_s, bestSections({31000, 41000, 3000}));
    checks.ShowByDrivers = true;
    run();
    EXPECT_EQ(row(u"7"_s)->LapTime, 70000); // the trap T1 is no split section
    EXPECT_EQ(row(u"9"_s)->LapTime, 72000);
    EXPECT_EQ(row(u"8"_s)->LapTime, 29000 + NoSectionTime);
    EXPECT_EQ(row(u"7"_s)->Rank, 1);
    EXPECT_EQ(row(u"9"_s)->Rank, 2);
    EXPECT_EQ(row(u"8"_s)->Rank, 3);
    EXPECT_EQ(row(u"7"_s)->DeltaLap, 0);
    EXPECT_EQ(row(u"9"_s)->DeltaLap, 2000);
    EXPECT_EQ(row(u"8"_s)->DeltaLap, 29000 + NoSectionTime - 70000);
    EXPECT_EQ(row(u"7"_s)->DeltaFL2OL, std::nullopt); // no fastest lap in this mode
}

TEST_F(LiveSplits, TrackWithoutSectionsKeepsTheTenFixedFields)
{
    model.TrackData.SectionList = {};
    addCar(u"7"_s, bestSections({}), 75000);
    checks.AverageTimes = true;
    const FastestSplitsRun r = run();
    EXPECT_TRUE(r.Rebuilt);
    EXPECT_TRUE(table.Sections.empty());
    // Without sections Engine follows directly after FL-OL. The first title is empty.
    EXPECT_EQ(state.Header,
        (QStringList {QString(), u"Pos"_s, u"Nr"_s, u"Driver"_s, u"Theoretical"_s, u"Delta"_s,
            u"FL-OL"_s, u"Engine"_s}));
    ASSERT_EQ(table.Rows.size(), 1u);
    EXPECT_TRUE(table.Rows[0].Sections.empty());
    EXPECT_EQ(table.Rows[0].LapTime, 0);
    // There is no optimal lap to subtract, so the difference is 0 and not 75000.
    EXPECT_EQ(table.Rows[0].DeltaFL2OL, 0);
    EXPECT_EQ(table.Rows[0].FLapTime, 75000);
}

// Car 7 already has a fourth time, which no column shows until S3 joins the track.
TEST_F(LiveSplits, ARefillKeepsTheSectionsOfTheBuildAndARebuildTakesNewOnes)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000, 5000}));
    run();
    model.TrackData.SectionList.append(section(u"S3"_s, u"S"_s));
    FastestSplitsRun r = run(false);
    EXPECT_FALSE(r.Rebuilt);
    // The model has four sections by now, but the refilled rows must match the columns of the last
    // build.
    EXPECT_EQ(table.Sections.size(), 3u);
    EXPECT_EQ(TableSectionIndex(table, 3, u"S3"_s), -1); // the grid asks for a rebuild
    r = run(true);
    EXPECT_TRUE(r.Rebuilt);
    EXPECT_EQ(TableSectionIndex(table, 3, u"S3"_s), 3);
    EXPECT_EQ(table.Rows[0].Sections[3].Value, 5000);
}

// The names are those of the row's rank and of the first section's delta. Storing values by name
// would replace both.
TEST_F(LiveSplits, SectionNamedLikeAFixedFieldOverwritesNothing)
{
    model.TrackData.SectionList = {section(u"Rank"_s, u"S"_s), section(u"Delta0"_s, u"S"_s)};
    addCar(u"7"_s, bestSections({30000, 40000}));
    addCar(u"8"_s, bestSections({31000, 39000}));
    run();
    EXPECT_EQ(row(u"8"_s)->Rank, 2);
    EXPECT_EQ(row(u"8"_s)->Sections[0].Value, 31000);
    EXPECT_EQ(row(u"8"_s)->Sections[0].Delta, 1000);
    EXPECT_EQ(row(u"8"_s)->Sections[1].Value, 39000);
    EXPECT_EQ(state.Header[7], u"Rank"_s); // the name stays the column title
    // Asking for Rank gives the row's rank, 2. The section called Rank is reached by position as
    // S0.
    EXPECT_EQ(*FastestSplitsField(table, *row(u"8"_s), u"Rank"_s), QVariant(qlonglong(2)));
    EXPECT_EQ(*FastestSplitsField(table, *row(u"8"_s), u"S0"_s), QVariant(qlonglong(31000)));
}

// The three flags add a car number to each section block, swap lap, elapsed time and time of day
// for the average columns, and show deltas in percent.
TEST(FastestSplitsHeaderTitles, NamesEverySectionBlock)
{
    const std::vector<FastestSplitsSection> sections {{u"S1"_s, u"S"_s}, {u"S12"_s, u"S"_s}};
    FastestSplitsHeader h = BuildFastestSplitsHeader(sections, false, false, false);
    EXPECT_EQ(h.ColumnsPerSection, 6);
    // One untitled column and the six fixed titles come before the first section.
    EXPECT_EQ(h.FirstSectionColumn, 7);
    // Rank titles take their number from the section's name, S12 giving R12, and not from its
    // position.
    EXPECT_EQ(h.Titles.mid(7),
        (QStringList {u"S1"_s, u"Delta"_s, u"R1"_s, u"Lap"_s, u"Elapsed"_s, u"TOD"_s, u"S12"_s,
            u"Delta"_s, u"R12"_s, u"Lap"_s, u"Elapsed"_s, u"TOD"_s, u"Engine"_s}));

    h = BuildFastestSplitsHeader(sections, false, true, false);
    // Four average columns replace three, so the block grows from 6 to 7.
    EXPECT_EQ(h.ColumnsPerSection, 7);
    EXPECT_EQ(h.Titles.mid(7, 7),
        (QStringList {u"S1"_s, u"Delta"_s, u"R1"_s, u"Top 5"_s, u"Top 10"_s, u"SD"_s,
            u"Median"_s}));

    h = BuildFastestSplitsHeader(sections, true, false, true);
    EXPECT_EQ(h.Titles.mid(1, 6),
        (QStringList {u"Pos"_s, u"Nr"_s, u"Driver"_s, u"Theoretical"_s, u"Delta %"_s,
            u"FL-OL %"_s}));
    // The car number leads the block, which moves the section's value one column to the right.
    EXPECT_EQ(h.Titles.mid(7, 3), (QStringList {u"Nr"_s, u"S1"_s, u"Delta %"_s}));
}

TEST_F(LiveSplits, DeltaPercentChangeRetitlesTheHeaderAtTheNextRun)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000}));
    run();
    // One Delta for the lap and one for each of the three sections.
    EXPECT_EQ(state.Header.count(u"Delta"_s), 4);

    state.DeltaPercentage = true;
    FastestSplitsRun r = run(false);
    EXPECT_TRUE(r.HeaderRetitled);
    EXPECT_EQ(state.Header.count(u"Delta"_s), 0);
    EXPECT_EQ(state.Header.count(u"Delta %"_s), 4);
    EXPECT_EQ(state.Header[6], u"FL-OL %"_s);
    // The retitling is reported once. With the setting unchanged the next run leaves the header
    // alone.
    EXPECT_FALSE(run(false).HeaderRetitled);

    state.DeltaPercentage = false;
    r = run(false);
    EXPECT_TRUE(r.HeaderRetitled);
    EXPECT_EQ(state.Header.count(u"Delta"_s), 4);
    EXPECT_EQ(state.Header[6], u"FL-OL"_s);
}

TEST_F(LiveSplits, OrderFollowsTheGridsSortFields)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000}));
    addCar(u"8"_s, bestSections({29000, 41000, 3000}));
    addCar(u"9"_s, bestSections({29000, 39000, 3000}));
    run();
    // Turns an order into car numbers. A refused sort field gives its own text, so it cannot pass
    // for an order without rows.
    const auto order = [this](const QString &first, const QString &second) {
        QStringList list;
        const std::optional<std::vector<int32_t>> rows = OrderFastestSplits(table, first, second);
        if (!rows)
            return QStringList {u"no order"_s};
        for (const int32_t i : *rows)
            list.append(table.Rows[size_t(i)].No);
        return list;
    };
    EXPECT_EQ(order(u"Rank"_s, QString()), (QStringList {u"7"_s, u"8"_s, u"9"_s}));
    // Cars 8 and 9 tie at 29000 and keep their order in the table.
    EXPECT_EQ(order(u"S0"_s, QString()), (QStringList {u"8"_s, u"9"_s, u"7"_s}));
    EXPECT_EQ(order(u"S0"_s, u"S1 DESC"_s), (QStringList {u"8"_s, u"9"_s, u"7"_s}));
    // The second field decides the tie, and each field has its own direction: 30000 first, then
    // 39000 before 41000.
    EXPECT_EQ(order(u"S0 DESC"_s, u"S1"_s), (QStringList {u"7"_s, u"9"_s, u"8"_s}));
    EXPECT_FALSE(OrderFastestSplits(table, u"Nonsense"_s, QString()));
    // Names count from 0, so S3 is well formed but lies past the last of three sections.
    EXPECT_FALSE(OrderFastestSplits(table, u"S3"_s, QString())); // no fourth section
}

} // namespace
} // namespace vantrel::testing_splits
