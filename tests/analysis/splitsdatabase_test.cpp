/*
 * Checks the splits computed from section times stored in the database, over several sessions at
 * once. Each case inserts its log rows and section times first and then calls run, which reads
 * them. With UseDatabase the rows themselves come from the stored sessions; without it the cars
 * come from the live field and only their averages from the database. The live cars carry section
 * times of 1, so a live value slipping into a stored result would stand out.
 */
#include "splitsfixture.h"

using namespace Qt::StringLiterals;

namespace vantrel::testing_splits {
namespace {

// Two sessions stored in one database: car 7 (in the live field, with a driver whose name holds
// a quote) in both, car 42 and car 8' in the second only.
class DatabaseSplits : public SplitsFixture
{
protected:
    void SetUp() override
    {
        SplitsFixture::SetUp();
        TCompetitorInfo &car = addCar(u"7"_s, bestSections({1, 1, 1}));
        // The quote here and in the number 8' would end an SQL string early if a query took the
        // text as it is.
        car.Driver = u"Ann O'Neil"_s;
        logRow(u"R1"_s, u"7"_s, u"Ann O'Neil"_s);
        logRow(u"R2"_s, u"7"_s, u"Ann O'Neil"_s);
        logRow(u"R2"_s, u"42"_s, u"Bo Ek"_s);
        logRow(u"R2"_s, u"8'"_s, u"Cy Day"_s);
        // Only car 7 has a competitor entry, so the engines of the other two stay empty.
        insertRow(u"Competitors"_s,
            {{u"SessionCode"_s, u"R1"_s}, {u"Number"_s, u"7"_s}, {u"Class"_s, u"GT"_s},
                {u"Engine"_s, u"V8"_s}});
        sectionTime(u"R1"_s, u"7"_s, u"S1"_s, 30500, 2);
        sectionTime(u"R2"_s, u"7"_s, u"S1"_s, 30100, 3);
        sectionTime(u"R2"_s, u"7"_s, u"S1"_s, 29000, 4, u"Y"_s); // under yellow: never counts
        sectionTime(u"R1"_s, u"7"_s, u"S2"_s, 40000, 2);
        sectionTime(u"R2"_s, u"7"_s, u"S2"_s, 41000, 3);
        sectionTime(u"R2"_s, u"42"_s, u"S1"_s, 31000, 1);
        sectionTime(u"R2"_s, u"42"_s, u"S2"_s, 42000, 1);
        // No S2 for this car, which makes its lap incomplete.
        sectionTime(u"R2"_s, u"8'"_s, u"S1"_s, 32000, 5);
        checks.UseDatabase = true;
        checks.ShowByDriversVisible = false; // the popup hides it
    }

    // Makes a driver known for a car in a session. The section times are stored separately.
    void logRow(const QString &session, const QString &number, const QString &driver)
    {
        insertRow(u"SessionLog"_s,
            {{u"SessionCode"_s, session}, {u"Number"_s, number}, {u"Driver"_s, driver},
                {u"Class"_s, u"GT"_s}, {u"Laps"_s, 1}});
    }
};

TEST_F(DatabaseSplits, BestGreenTimesOfEverySessionWithWhereTheyWereSet)
{
    checks.ShowAll = true;
    run();
    // The rows stand in the text order of the numbers, not by rank: car 42 comes first although
    // car 7 leads.
    EXPECT_EQ(numbers(), (QStringList {u"42"_s, u"7"_s, u"8'"_s}));
    EXPECT_EQ(model.LiveCompetitors.length(), 1); // cars of the database stay out of the field

    const FastestSplitsRow *r = row(u"7"_s);
    EXPECT_EQ(r->Class, u"GT"_s);
    EXPECT_EQ(r->Engine, u"V8"_s);
    EXPECT_EQ(r->Driver, u"Ann O'Neil"_s);
    const FastestSplitsValues &s1 = r->Sections[0];
    EXPECT_EQ(s1.Value, 30100); // the second session's, not the first's nor the yellow one
    EXPECT_EQ(s1.Lap, 3);
    EXPECT_EQ(s1.ElapsedTime, 300000);
    EXPECT_EQ(s1.TOD, 3000000 + 30100);
    EXPECT_EQ(r->Sections[1].Value, 40000);
    EXPECT_EQ(r->Sections[1].Lap, 2);
    EXPECT_EQ(r->Sections[2].Value, NoSectionTime); // no time in T1: nothing of where
    EXPECT_EQ(r->Sections[2].Lap, std::nullopt);
    EXPECT_EQ(r->Sections[2].TOD, std::nullopt);

    // S1 comes from the second session and S2 from the first: 30100 + 40000. The missing trap T1
    // adds nothing, since it is no split section.
    EXPECT_EQ(r->LapTime, 70100);
    EXPECT_EQ(r->Rank, 1);
    EXPECT_EQ(r->DeltaLap, 0);
    EXPECT_EQ(r->FLapTime, std::nullopt);
    EXPECT_EQ(r->DeltaFL2OL, std::nullopt);
    EXPECT_EQ(row(u"42"_s)->Rank, 2);
    // 31000 + 42000 = 73000, which is 2900 behind 70100.
    EXPECT_EQ(row(u"42"_s)->DeltaLap, 2900);
    EXPECT_EQ(row(u"42"_s)->Engine, QString());
    EXPECT_EQ(row(u"8'"_s)->Sections[0].Value, 32000);
    EXPECT_EQ(row(u"8'"_s)->Rank, 3); // S2 missing: the marker is added in
}

// Cars 42 and 8' have stored times but no place in the live field, so they need ShowAll.
TEST_F(DatabaseSplits, WithoutShowAllOnlySelectedCarsOfTheFieldGetRows)
{
    run();
    EXPECT_EQ(numbers(), QStringList {u"7"_s});
    EXPECT_FALSE(checks.ShowAll);
    EXPECT_EQ(model.LiveCompetitors.length(), 1);

    // With its only car deselected the field gives no row, so the run checks ShowAll itself and
    // all three stored cars appear.
    model.LiveCompetitors[0].Selected = false;
    const FastestSplitsRun r = run(false);
    EXPECT_TRUE(r.ShowAllChecked);
    EXPECT_EQ(numbers().size(), 3);
    EXPECT_EQ(model.LiveCompetitors.length(), 1);
}

TEST_F(DatabaseSplits, AverageTimesAverageTheBestGreenTimes)
{
    checks.ShowAll = true;
    checks.AverageTimes = true;
    state.AverageCount = 2;
    run();
    const FastestSplitsValues &s1 = row(u"7"_s)->Sections[0];
    // The mean of 30500 and 30100, the car's two green times. The faster yellow one stays out.
    EXPECT_EQ(s1.Value, 30300);
    // Both times lie 200 from the mean, and dividing by n - 1 gives the root of 80000, about
    // 282.8, cut to a whole number.
    EXPECT_EQ(s1.SD, 282); // 400 / sqrt 2
    EXPECT_EQ(s1.Median, 30300);
    EXPECT_EQ(s1.T05, 0);
    EXPECT_EQ(s1.Lap, std::nullopt); // a count names no single passage
    // S2 averages 40000 and 41000 to 40500.
    EXPECT_EQ(row(u"7"_s)->LapTime, 30300 + 40500);
}

TEST_F(DatabaseSplits, ShowByDriversSplitsACarByItsDrivers)
{
    logRow(u"R2"_s, u"7"_s, u"Di Fox"_s);
    sectionTime(u"R2"_s, u"7"_s, u"S1"_s, 29500, 6, u"G"_s, u"Di Fox"_s);
    // Ann's best is now 29900. Di's faster 29500 on the same car must not end up in her row.
    sectionTime(u"R2"_s, u"7"_s, u"S1"_s, 29900, 6, u"G"_s, u"Ann O'Neil"_s);
    checks.ShowAll = true;
    // SetUp has marked the item as hidden, so it is made visible along with its check.
    checks.ShowByDriversVisible = true;
    checks.ShowByDrivers = true;
    run();
    QStringList drivers;
    for (const FastestSplitsRow &r : table.Rows) {
        // An empty value would show as -1 in the text instead of failing on access.
        if (r.No == u"7"_s)
            drivers.append(r.Driver + u'=' + QString::number(r.Sections[0].Value.value_or(-1)));
    }
    EXPECT_EQ(drivers, (QStringList {u"Ann O'Neil=29900"_s, u"Di Fox=29500"_s}));
}

using LiveAverages = SplitsFixture;

TEST_F(LiveAverages, AverageTheCarsGreenTimesOfTheDatabase)
{
    addCar(u"7"_s, bestSections({1, 1, 1}), 71000);
    sectionTime(u"R1"_s, u"7"_s, u"S1"_s, 30000, 2);
    sectionTime(u"R1"_s, u"7"_s, u"S1"_s, 30100, 3);
    sectionTime(u"R1"_s, u"7"_s, u"S1"_s, 30500, 4);
    sectionTime(u"R1"_s, u"7"_s, u"S1"_s, 29000, 5, u"Y"_s);
    sectionTime(u"R1"_s, u"7"_s, u"S2"_s, 40000, 2);
    checks.AverageTimes = true;
    // Two of the three green times count: 30000 and 30100 average to 30050, while 30500 is left
    // out.
    state.AverageCount = 2;
    run();
    const FastestSplitsRow *r = row(u"7"_s);
    EXPECT_EQ(r->Sections[0].Value, 30050);
    EXPECT_EQ(r->Sections[0].Median, 30100); // the live form's median of two: the slower time
    EXPECT_EQ(r->Sections[0].Lap, std::nullopt);
    EXPECT_EQ(r->Sections[0].Rank, 1);
    // Fewer times than the count are enough: one time is its own average.
    EXPECT_EQ(r->Sections[1].Value, 40000);
    EXPECT_EQ(r->Sections[2].Value, NoSectionTime);
    EXPECT_EQ(r->LapTime, 70050);
    EXPECT_EQ(r->FLapTime, 71000);
    // The fastest lap of the live car less the averaged one: 71000 - 70050.
    EXPECT_EQ(r->DeltaFL2OL, 950);
}

} // namespace
} // namespace vantrel::testing_splits
