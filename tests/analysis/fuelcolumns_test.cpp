#include "analysis/results/columndispatch.h"
#include "analysis/results/fuelcolumns.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

// A 2.5-mile track, 20 laps to go, an 18.5-gallon tank.
class FuelColumns : public testing_results::ResultsColumnsTest
{
protected:
    FuelColumns()
    {
        s.model.TrackData.TrackLength = 2.5;
        s.model.LiveSessionInfo.LapsToGo = 20;
        s.model.ViewSessionInfo = s.model.LiveSessionInfo;
    }

    // A car after `laps` laps whose lap records hold, per lap from 0, the
    // gallons used since the last refuel and the litres used in total.
    int32_t addCar(int32_t laps, std::initializer_list<std::pair<double, double>> fuel)
    {
        const int32_t index = s.addCar(u"9"_s, 1);
        TCompetitorInfo &c = s.car(index);
        c.Laps = laps;
        c.FuelCapacity = 18.5;
        for (const auto &[sincePit, total] : fuel) {
            TLapTimes lap;
            lap.FuelUsed = sincePit;
            lap.MeasuredFuelUsed = total;
            c.LapList.append(lap);
        }
        return index;
    }

    void setMetric(bool metric) { s.model.LiveSessionInfo.Metric = metric; }
};

TEST_F(FuelColumns, MileagesInMilesPerGallonOrLitresPer100Km)
{
    // Lap 10: 8.5 gallons used since the pit stop after lap 5 (10 left in
    // the tank), one gallon (3.7854118 l) used on the lap.
    const int32_t car = addCar(10, {});
    for (int lap = 0; lap <= 11; ++lap) {
        TLapTimes record;
        record.FuelUsed = lap == 10 ? 8.5 : 0.0;
        record.MeasuredFuelUsed = lap == 10 ? 40.0 : lap == 9 ? 40.0 - 3.7854118 : 0.0;
        s.car(car).LapList.append(record);
    }
    s.car(car).LastPitLap = 8;
    struct Case
    {
        const char16_t *code, *miles, *metric;
    };
    const Case cases[] = {
        {u"TMPG", u"5.000", u"47.043"}, // 50 miles on 10 gallons
        {u"LMPG", u"2.500", u"94.086"}, // 2.5 miles on one gallon
        {u"MPG", u"0.588", u"399.865"}, // 5 miles on 8.5 gallons
        {u"TotalFuel", u"10.57", u"40.00"},
        {u"FuelUsed", u"8.50", u"32.18"},
        {u"LFuelUsed", u"1.00", u"3.79"},
    };
    for (const Case &c : cases) {
        setMetric(false);
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.miles))
            << caseText(c.code);
        setMetric(true);
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.metric))
            << caseText(c.code);
    }
}

TEST_F(FuelColumns, BeforeTheFirstLapOnlyTheTotalsShow)
{
    const int32_t car = addCar(0, {{0.0, 0.0}, {0.0, 0.0}});
    EXPECT_EQ(cell(u"TotalFuel"_s, car), u"0.00"_s);
    EXPECT_EQ(cell(u"FuelUsed"_s, car), u"0.00"_s);
    EXPECT_EQ(cell(u"LFuelUsed"_s, car), QString());
    EXPECT_EQ(cell(u"LMPG"_s, car), QString());
    EXPECT_EQ(cell(u"MPG"_s, car), QString());
    EXPECT_EQ(cell(u"TMPG"_s, car), u"2.703"_s); // 50 miles on a full tank
}

TEST_F(FuelColumns, MissingLapsAndZeroDivisorsLeaveTheCellEmpty)
{
    const QStringList codes
        = {u"TMPG"_s, u"LMPG"_s, u"MPG"_s, u"TotalFuel"_s, u"FuelUsed"_s, u"LFuelUsed"_s};
    // Laps says 3, the list holds laps 0 and 1 only.
    const int32_t shortList = addCar(3, {{0.0, 0.0}, {1.0, 3.0}});
    for (const bool metric : {false, true}) {
        setMetric(metric);
        for (const QString &code : codes)
            EXPECT_EQ(cell(code, shortList), QString()) << code.toStdString() << metric;
    }

    const int32_t car = addCar(2, {{0.0, 0.0}, {1.0, 4.0}, {2.0, 4.0}});
    s.car(car).LastPitLap = 2; // pitted on the last lap: no distance since
    for (const bool metric : {false, true}) {
        setMetric(metric);
        EXPECT_EQ(cell(u"LMPG"_s, car), QString()) << "no fuel used on the last lap";
        EXPECT_EQ(cell(u"MPG"_s, car), QString()) << metric;
        s.model.LiveSessionInfo.LapsToGo = 0;
        EXPECT_EQ(cell(u"TMPG"_s, car), QString()) << metric;
        s.model.LiveSessionInfo.LapsToGo = 20;
        EXPECT_EQ(cell(u"LFuelUsed"_s, car), u"0.00"_s) << metric;
    }
    s.car(car).FuelCapacity = 2.0; // the tank is dry
    EXPECT_EQ(cell(u"TMPG"_s, car), QString());
}

TEST_F(FuelColumns, HybridShowsRegenerationDeploymentAndThePercentLeft)
{
    const int32_t car = addCar(0, {});
    struct Case
    {
        double percent;
        bool regen, deploy;
        const char16_t *text;
    };
    const Case cases[] = {
        {57.6, true, false, u"+58"},
        {40.0, false, true, u"*40"},
        {100.0, false, false, u"100"},
        {0.0, true, true, u"+*0"},
    };
    for (const Case &c : cases) {
        TTelemetryData &t = s.car(car).Telemetry;
        t.PctRemain = c.percent;
        t.RegenActive = c.regen;
        t.DeployActive = c.deploy;
        EXPECT_EQ(cell(u"Hybrid"_s, car), QString::fromUtf16(c.text)) << c.percent;
        // The gauge column keeps the reading as its text for copies.
        EXPECT_EQ(cell(u"HybridG"_s, car), QString::fromUtf16(c.text)) << c.percent;
    }
}

} // namespace
} // namespace vantrel
