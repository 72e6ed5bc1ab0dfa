/*
 * Checks how a results column code becomes a ResolvedColumn, and how that column then counts laps
 * or formats a cell. The fixture holds one session with two track sections, and its resolve helper
 * passes the model and options as they stand at the call, so a test sets them first and resolves
 * afterwards. The tests go from the table of exact codes to the patterns with a number or section
 * name, then to percentages, option flags, empty cells and the default column sets.
 */
#include "analysis/results/columndispatch.h"
#include "analysis/results/defaultcolumns.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;
using testing_results::ResultsSession;

class ColumnDispatch : public testing::Test
{
protected:
    ColumnDispatch()
    {
        // S1 has an alias and S2 has none. Their order matters too, as the pattern cases expect
        // index 0 for S1 or Turn1 and index 1 for S2.
        TSectionData s1;
        s1.Name = u"S1"_s;
        s1.Alias = u"Turn1"_s;
        TSectionData s2;
        s2.Name = u"S2"_s;
        s.model.TrackData.SectionList.append(s1);
        s.model.TrackData.SectionList.append(s2);
    }

    ResolvedColumn resolve(const QString &code)
    {
        return ResolveResultsColumn(code, s.model, s.options);
    }

    ResultsSession s;
};

TEST_F(ColumnDispatch, ExactTableHasEveryCodeOnce)
{
    const std::vector<QStringList> &rows = ExactResultsCodes();
    // This ends the test on failure, because the reads of rows[115] and of both ends below need a
    // filled table.
    ASSERT_EQ(rows.size(), 124u);
    QSet<QString> seen;
    for (const QStringList &codes : rows) {
        for (const QString &code : codes) {
            EXPECT_FALSE(seen.contains(code)) << qPrintable(code);
            seen.insert(code);
        }
    }
    EXPECT_EQ(rows.front(), QStringList {u"CK"_s});
    EXPECT_EQ(rows[115], (QStringList {u"CurrentSection"_s, u"Section"_s, u"Sec"_s}));
    EXPECT_EQ(rows.back(), QStringList {u"PR"_s});
    // Every exact code resolves to its own row.
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const QString &code : rows[r]) {
            const ResolvedColumn column = resolve(code);
            EXPECT_EQ(column.Rule, ColumnRule::Exact) << qPrintable(code);
            // ExactRow counts from 1, so the codes in rows[115], such as Section, resolve to row
            // 116.
            EXPECT_EQ(column.ExactRow, int32_t(r + 1)) << qPrintable(code);
        }
    }
}

TEST_F(ColumnDispatch, SharedCodesShareTheFormatter)
{
    EXPECT_EQ(resolve(u"LastTime"_s).ExactRow, resolve(u"LapTime"_s).ExactRow);
    EXPECT_EQ(resolve(u"LastTime"_s).Formatter, resolve(u"LapTime"_s).Formatter);
    EXPECT_EQ(resolve(u"LD"_s).ExactRow, resolve(u"LapsDown"_s).ExactRow);
    EXPECT_EQ(resolve(u"SecSpd"_s).ExactRow, resolve(u"SectionSpeed"_s).ExactRow);
}

struct PatternCase
{
    const char16_t *code;
    ColumnRule rule;
    // The number written in the code or, for the section rules, the zero-based index in
    // SectionList; 0 is expected where nothing matches.
    int32_t number;
};

TEST_F(ColumnDispatch, PatternCodesCarryTheirNumberOrSection)
{
    const PatternCase cases[] = {
        {u"3rdFTime", ColumnRule::NthFastestLap, 3},
        {u"11thFTime", ColumnRule::NthFastestLap, 11},
        {u"FTime", ColumnRule::None, 0}, // no number
        {u"LAP_12", ColumnRule::LapTimeOfLap, 12},
        {u"LAP_ 7 ", ColumnRule::LapTimeOfLap, 7},
        {u"LAP_x", ColumnRule::None, 0},
        {u"LRank_4", ColumnRule::RankAfterLap, 4},
        {u"QRank_2", ColumnRule::QualifyingRankAfterLap, 2},
        {u"QRank", ColumnRule::Exact, 0}, // the exact code comes first
        {u"TOP_5", ColumnRule::TopLapsAverage, 5},
        {u"TOP_", ColumnRule::None, 0},
        {u"S2", ColumnRule::Section, 1},
        {u"s1", ColumnRule::Section, 0}, // names ignore letter case
        {u"Turn1", ColumnRule::Section, 0}, // the alias
        {u"turn1", ColumnRule::None, 0}, // an alias is matched exactly
        {u"BL_S2", ColumnRule::BestLapSection, 1},
        {u"BL_Turn1", ColumnRule::BestLapSection, 0},
        {u"BLD_S1", ColumnRule::BestLapSectionDelta, 0},
        {u"BS_S2", ColumnRule::BestSection, 1},
        {u"BSD_Turn1", ColumnRule::BestSectionDelta, 0},
        {u"BL_S9", ColumnRule::None, 0},
        {u"lapTime", ColumnRule::None, 0}, // codes are case-sensitive
        {u"", ColumnRule::None, 0},
    };
    for (const PatternCase &c : cases) {
        const ResolvedColumn column = resolve(QString::fromUtf16(c.code));
        EXPECT_EQ(column.Rule, c.rule) << caseText(c.code);
        // An exact code such as QRank is identified by ExactRow, so Number is left unchecked for
        // it.
        if (c.rule != ColumnRule::Exact) {
            EXPECT_EQ(column.Number, c.number) << caseText(c.code);
        }
    }
}

TEST_F(ColumnDispatch, TopShareRoundsHalfToEvenAndShowsAtLeastOneLap)
{
    const ResolvedColumn column = resolve(u"TOP_50%"_s);
    ASSERT_EQ(column.Rule, ColumnRule::TopLapsAverage);
    ASSERT_TRUE(column.PercentOfLaps);
    struct Case
    {
        int32_t laps, count;
    };
    // Half of 3 laps is 1.5 and gives 2, half of 5 is 2.5 and also gives 2, and half of 7 is 3.5
    // and gives 4: ties go to the even number. Half of 1 lap would round to 0 and is raised to 1,
    // as is the count of a car without laps.
    for (const Case c : {Case {3, 2}, Case {5, 2}, Case {1, 1}, Case {0, 1}, Case {7, 4}}) {
        TCompetitorInfo car;
        car.Laps = c.laps;
        EXPECT_EQ(TopLapsCount(column, car), c.count) << c.laps;
    }
    TCompetitorInfo car;
    car.Laps = 40;
    // Without a percent sign the number is the count itself, here 8 for a car with 40 laps.
    EXPECT_EQ(TopLapsCount(resolve(u"TOP_8"_s), car), 8);
    EXPECT_EQ(resolve(u"TOP_x%"_s).Rule, ColumnRule::None);
}

TEST_F(ColumnDispatch, TopShareReadsTheLocaleDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const ResolvedColumn column = resolve(u"TOP_12,5%"_s);
    // The default locale belongs to the whole process. It is put back before the assertions, since
    // a failing ASSERT_EQ leaves the test at once and would carry the German separator into later
    // tests.
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(column.Rule, ColumnRule::TopLapsAverage);
    EXPECT_DOUBLE_EQ(column.Percent, 12.5);
}

TEST_F(ColumnDispatch, OptionsReachTheColumnsThatTakeThem)
{
    s.options.FullName = false;
    s.options.ShowAsSpeed = true;
    EXPECT_FALSE(resolve(u"Name"_s).Flag);
    EXPECT_TRUE(resolve(u"BRollLap"_s).Flag);
    EXPECT_TRUE(resolve(u"QL1"_s).Flag);
    EXPECT_TRUE(resolve(u"3rdFTime"_s).Flag);
    EXPECT_FALSE(resolve(u"Section"_s).Flag);
    EXPECT_FALSE(resolve(u"S1"_s).Flag); // the section column takes no option
    EXPECT_FALSE(resolve(u"Tow FL"_s).Flag);
    s.options.IncludeTowCar = true;
    EXPECT_TRUE(resolve(u"Tow FL"_s).Flag);
}

TEST_F(ColumnDispatch, UnknownAndUnbuiltColumnsGiveEmptyCells)
{
    const int32_t car = s.addCar(u"4"_s, 1);
    s.car(car).Laps = 3;
    // Gap is itself an exact code and S1 matches a section, so an empty cell does not mean that
    // the code was unknown. The Laps check below shows that the same car and context do give text.
    for (const QString &code : {u"NoSuchCode"_s, u"Gap"_s, u"S1"_s}) {
        const ResolvedColumn column = resolve(code);
        EXPECT_EQ(
            FormatResultsCell(column, s.car(car), s.model.ViewSessionInfo, s.context()), QString())
            << qPrintable(code);
    }
    EXPECT_EQ(
        FormatResultsCell(resolve(u"Laps"_s), s.car(car), s.model.ViewSessionInfo, s.context()),
        u"3"_s);
}

TEST_F(ColumnDispatch, DefaultSetsFollowTheRunTypeAndUseExactCodes)
{
    const DefaultResultsLayout race = DefaultResultsColumnsFor(u"R"_s);
    EXPECT_EQ(race.Codes,
        (QStringList {u"CK"_s, u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"LapTime"_s, u"Gap"_s,
            u"Diff"_s, u"Gap2Us"_s, u"LSP"_s, u"Pits"_s, u"Status"_s}));
    EXPECT_EQ(race.StatusColumnTitle, u"Laps To Go"_s);
    // A lower-case r and an empty run type get the same set as Q and P, so the race set needs
    // exactly R.
    for (const QString &runType : {u"Q"_s, u"P"_s, u"r"_s, QString()}) {
        const DefaultResultsLayout other = DefaultResultsColumnsFor(runType);
        EXPECT_EQ(other.Codes,
            (QStringList {u"CK"_s, u"P"_s, u"Nr"_s, u"Name"_s, u"FastTime"_s, u"LapTime"_s,
                u"Laps"_s, u"FL"_s, u"Gap"_s, u"Gap2Us"_s, u"Proj."_s, u"Status"_s}))
            << qPrintable(runType);
        EXPECT_EQ(other.StatusColumnTitle, u"Time To Go"_s);
    }
    for (const QStringList *set : {&DefaultResultColumns(), &DefaultRaceResultColumns()}) {
        for (const QString &code : *set)
            EXPECT_EQ(resolve(code).Rule, ColumnRule::Exact) << qPrintable(code);
    }
}

} // namespace
} // namespace vantrel
