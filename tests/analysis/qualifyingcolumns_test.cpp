#include "analysis/results/columndispatch.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

const char16_t *const LapCodes[] = {u"QWU", u"QL1", u"QL2", u"QL3", u"QL4"};

class QualifyingColumns : public testing_results::ResultsColumnsTest
{
protected:
    QualifyingColumns()
    {
        // 2.5 miles: a 40 s lap is 225 mph.
        setSession([](TSessionInfo &info) {
            info.TrackLength = 2.5;
            info.QRunLaps = 4;
        });
        car = s.addCar(u"5"_s, 1);
    }

    using ResultsColumnsTest::cell;
    QString cell(const QString &code) { return cell(code, car); }

    static TLapTimesArray laps(const std::vector<int64_t> &times)
    {
        TLapTimesArray list;
        for (int64_t t : times) {
            TLapTimes lap;
            lap.LapTime = t;
            list.append(lap);
        }
        return list;
    }

    void expectLaps(const std::vector<const char16_t *> &expected)
    {
        for (size_t n = 0; n < expected.size(); ++n) {
            EXPECT_EQ(cell(QString::fromUtf16(LapCodes[n])), QString::fromUtf16(expected[n]))
                << caseText(LapCodes[n]) << (s.options.ShowAsSpeed ? " as speed" : "");
        }
    }

    int32_t car = 0;
};

TEST_F(QualifyingColumns, IncompleteRunShowsTheOrdinaryLaps)
{
    // Four laps make a run; a list of fewer than five entries is not complete.
    s.car(car).QLapTimes = laps({42000, 40000});
    s.car(car).LapList = laps({0, 41000, 40000, -3});
    expectLaps({u"N/A", u"41.000", u"40.000", u"N/A", u"N/A"});
    s.options.ShowAsSpeed = true;
    expectLaps({u"N/A", u"219.512", u"225.000", u"N/A", u"N/A"});
}

TEST_F(QualifyingColumns, CompleteRunShowsItsOwnLaps)
{
    s.car(car).QLapTimes = laps({42000, 40000, 0, 40100, -5});
    s.car(car).LapList = laps({1, 2, 3, 4, 5});
    expectLaps({u"42.000", u"40.000", u"-", u"40.100", u"-0.005"});
    s.options.ShowAsSpeed = true;
    // A lap without a positive time stays a time.
    expectLaps({u"214.286", u"225.000", u"-", u"224.439", u"-0.005"});

    // A two-lap run is complete with three entries; its missing laps are N/A.
    setSession([](TSessionInfo &info) { info.QRunLaps = 2; });
    s.car(car).QLapTimes = laps({42000, 40000, 40500});
    s.options.ShowAsSpeed = false;
    expectLaps({u"42.000", u"40.000", u"40.500", u"N/A", u"N/A"});
}

TEST_F(QualifyingColumns, RunTotalAverageAndSpeed)
{
    TCompetitorInfo &c = s.car(car);
    c.QLaps = 4;

    // No total yet: the total as a time, even when speeds are asked for.
    for (bool speed : {false, true}) {
        s.options.ShowAsSpeed = speed;
        EXPECT_EQ(cell(u"QTotal"_s), u"0.000"_s) << speed;
    }
    EXPECT_EQ(cell(u"QSpeed"_s), u"N/A"_s);
    EXPECT_EQ(cell(u"QLTime"_s), u"N/A"_s);

    c.QTotalTime = 160000;
    s.options.ShowAsSpeed = false;
    EXPECT_EQ(cell(u"QTotal"_s), u"2:40.000"_s);
    EXPECT_EQ(cell(u"QSpeed"_s), u"225.000"_s);
    EXPECT_EQ(cell(u"QLTime"_s), u"40.000"_s);
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"QTotal"_s), u"225.000"_s);

    // The average lap keeps its fraction of a time unit.
    setSession([](TSessionInfo &info) { info.Decimals = 4; });
    s.options.ResultsDigits = 4;
    c.QLaps = 3;
    c.QTotalTime = 120001;
    EXPECT_EQ(cell(u"QLTime"_s), u"40.0003"_s);
    c.QLaps = 0;
    EXPECT_EQ(cell(u"QLTime"_s), u"N/A"_s);
}

TEST_F(QualifyingColumns, PlainValues)
{
    TCompetitorInfo &c = s.car(car);
    c.QLaps = 3;
    c.QualifyingPosition = 7;
    c.QAttempt = 2;
    c.QDay = 1;
    c.QStatus = u"Qualifying"_s;
    EXPECT_EQ(cell(u"QLaps"_s), u"3"_s);
    EXPECT_EQ(cell(u"QRank"_s), u"7"_s);
    EXPECT_EQ(cell(u"QAttempt"_s), u"2"_s);
    EXPECT_EQ(cell(u"QDay"_s), u"1"_s);
    EXPECT_EQ(cell(u"QStatus"_s), u"Qualifying"_s);
}

TEST_F(QualifyingColumns, TargetIsWhatTheQualifierMustAverageToMatchTheCar)
{
    const int32_t qualifier = s.addCar(u"9"_s, 2);
    s.car(qualifier).QLaps = 2;
    s.car(qualifier).QTotalTime = 81000;
    // Taken once the field is complete: adding a car moves the others.
    TCompetitorInfo &c = s.car(car);
    c.QLaps = 4;
    c.QTotalTime = 160000;

    // Nobody on a run, or an index left over from a cleared field.
    for (int32_t index : {-1, 2}) {
        s.model.CurrentQualifier = index;
        s.options.ShowAsSpeed = false;
        EXPECT_EQ(cell(u"QTarget"_s), u"-.----"_s) << index;
        s.options.ShowAsSpeed = true;
        EXPECT_EQ(cell(u"QTarget"_s), u"-.---"_s) << index;
    }

    s.model.CurrentQualifier = qualifier;
    s.options.ShowAsSpeed = false;
    EXPECT_EQ(cell(u"QTarget"_s), u"39.500"_s);
    // The qualifier itself has no more laps than itself.
    EXPECT_EQ(cell(u"QTarget"_s, qualifier), u"-.----"_s);
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"QTarget"_s), u"227.848"_s);
    EXPECT_EQ(cell(u"QTarget"_s, qualifier), u"-.---"_s);

    // Whole time units, cut toward zero: 79,001 over 2 laps.
    setSession([](TSessionInfo &info) { info.Decimals = 4; });
    s.options.ResultsDigits = 4;
    s.options.ShowAsSpeed = false;
    c.QTotalTime = 160001;
    EXPECT_EQ(cell(u"QTarget"_s), u"39.5000"_s);

    // A car the qualifier has already beaten: no speed to aim for.
    c.QTotalTime = 80000;
    EXPECT_EQ(cell(u"QTarget"_s), u"-0.5000"_s);
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"QTarget"_s), QString());

    // A car without a total gives the qualifier nothing to match.
    c.QTotalTime = 0;
    EXPECT_EQ(cell(u"QTarget"_s), u"-.---"_s);
}

} // namespace
} // namespace vantrel
