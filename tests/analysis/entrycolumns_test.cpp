#include "analysis/results/columndispatch.h"
#include "analysis/results/entrycolumns.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

class EntryColumns : public testing_results::ResultsColumnsTest
{
protected:
    static TTeamDriver driver(const QString &name, int32_t bestTime, int32_t bestLap)
    {
        TTeamDriver d;
        d.DisplayName = name;
        d.BestTime = bestTime;
        d.BestLapNumber = bestLap;
        return d;
    }

    static TStint stint(int32_t start, int32_t end, const QString &tire)
    {
        TStint st;
        st.StartLap = start;
        st.EndLap = end;
        st.TireType = tire;
        return st;
    }
};

TEST_F(EntryColumns, EntryTextsAreTrimmed)
{
    const int32_t car = s.addCar(u"7"_s, 1);
    TCompetitorInfo &c = s.car(car);
    c.TeamName = u"  Falcon Racing "_s;
    c.Sponsor = u"\tAcme"_s;
    c.Engine = u" Honda  "_s;
    c.Make = u"Dallara "_s;
    EXPECT_EQ(cell(u"Team"_s, car), u"Falcon Racing"_s);
    EXPECT_EQ(cell(u"Sponsor"_s, car), u"Acme"_s);
    // The logo columns keep their name as text: a missing picture and copies show it.
    EXPECT_EQ(cell(u"Engine"_s, car), u"Honda"_s);
    EXPECT_EQ(cell(u"Make"_s, car), u"Dallara"_s);
    EXPECT_EQ(cell(u"License"_s, car), QString());
}

TEST_F(EntryColumns, DriverIdShowsTheIdBeforeTheIndexWhenTheyDiffer)
{
    const int32_t car = s.addCar(u"7"_s, 1);
    struct Case
    {
        std::vector<const char16_t *> ids;
        int32_t index;
        const char16_t *text;
    };
    const Case cases[] = {
        {{u"x", u"1A"}, 26, u"1A/26"},
        {{u"x", u"5"}, 5, u"5"},
        {{u"5"}, 26, u"26"}, // no id for the current driver
        {{}, -1, u"-1"},
    };
    for (const Case &c : cases) {
        DynArray<QString> ids;
        for (const char16_t *id : c.ids)
            ids.append(QString::fromUtf16(id));
        s.car(car).DriverID = ids;
        s.car(car).CurrentDriverIndex = c.index;
        EXPECT_EQ(cell(u"DriverID"_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
    }
}

TEST_F(EntryColumns, DriverFastLapOfTheCurrentDriverOrOfTheCar)
{
    const int32_t car = s.addCar(u"7"_s, 1);
    TCompetitorInfo &c = s.car(car);
    c.FastLap = 12;
    c.FastTime = 81234;

    // No driver list: the car's own.
    c.Driver = u"Anna"_s;
    EXPECT_EQ(cell(u"DriverFL"_s, car), u"12"_s);
    EXPECT_EQ(cell(u"DriverFLTime"_s, car), u"1:21.234"_s);
    c.FastLap = 0;
    c.FastTime = 0;
    EXPECT_EQ(cell(u"DriverFL"_s, car), QString());
    EXPECT_EQ(cell(u"DriverFLTime"_s, car), u"0.000"_s) << "the car's 0 time still shows";
    c.FastTime = 3599000;
    EXPECT_EQ(cell(u"DriverFLTime"_s, car), QString());

    c.Drivers.append(driver(u"Anna"_s, 82500, 9));
    c.Drivers.append(driver(u"Ben"_s, 0, 0));
    EXPECT_EQ(cell(u"DriverFL"_s, car), u"9"_s);
    EXPECT_EQ(cell(u"DriverFLTime"_s, car), u"1:22.500"_s);
    c.Driver = u"Ben"_s; // no lap yet
    EXPECT_EQ(cell(u"DriverFL"_s, car), QString());
    EXPECT_EQ(cell(u"DriverFLTime"_s, car), QString());

    // A driver not in the list is looked up, never added to the live record.
    c.Driver = u"Cleo"_s;
    EXPECT_EQ(cell(u"DriverFL"_s, car), QString());
    EXPECT_EQ(cell(u"DriverFLTime"_s, car), QString());
    EXPECT_EQ(s.car(car).Drivers.length(), 2);
}

TEST_F(EntryColumns, TireLapsCountsEachStintOnItsTyre)
{
    const int32_t car = s.addCar(u"7"_s, 1);
    struct Case
    {
        std::vector<TStint> stints;
        int32_t currentLap;
        const char16_t *tire, *text;
    };
    const Case cases[] = {
        // Laps 1-20 on primaries, then alternates since lap 21, now on lap 31.
        {{stint(1, 20, u"Primary"_s), stint(21, 0, u"Alternate"_s)}, 31, u"Alternate", u"20/10/0"},
        {{}, 31, u"Primary", u"0/0/0"},
        // A running stint counts on the tyre the car has now.
        {{stint(1, 10, u"Wets"_s), stint(11, 0, u"Primary"_s)}, 15, u"Wets", u"0/0/14"},
        // A stint whose end lies at or past the lap in progress still runs.
        {{stint(1, 40, u"Alternate"_s)}, 31, u"Primary", u"30/0/0"},
        // A stint that starts at the lap in progress has no laps yet.
        {{stint(1, 30, u"Primary"_s), stint(31, 0, u"Alternate"_s)}, 31, u"Alternate", u"30/0/0"},
    };
    for (const Case &c : cases) {
        DynArray<TStint> stints;
        for (const TStint &st : c.stints)
            stints.append(st);
        s.car(car).Stints = stints;
        s.car(car).CurrentLap = c.currentLap;
        s.car(car).Tire = QString::fromUtf16(c.tire);
        EXPECT_EQ(cell(u"TireLaps"_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
    }
}

} // namespace
} // namespace vantrel
