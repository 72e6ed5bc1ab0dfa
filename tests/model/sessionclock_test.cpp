#include "model/sessionclock.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A race of 50 laps to go whose car 7 has run 10 laps: a typed length of 30 laps leaves it 20;
// a duration alone keeps the race length.
TEST(SessionLength, ProjectsEveryCarsLapsToGoAgain)
{
    SessionModel m;
    TSessionInfo &info = m.LiveSessionInfo;
    info.RunType = u"R"_s;
    info.LapsToGo = 50;
    info.RaceLaps = 40;
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.Laps = 10;
    car.LapList.setLength(11);
    car.LapsToGo = -1;
    m.LiveCompetitors.append(car);

    SetSessionLength(m, 0.0, std::nullopt);
    EXPECT_EQ(info.RaceLaps, 40);
    EXPECT_EQ(m.LiveCompetitors[0].LapsToGo, 30);

    SetSessionLength(m, std::nullopt, 30);
    EXPECT_EQ(info.ScheduledDuration, 0.0);
    EXPECT_EQ(info.RaceLaps, 30);
    EXPECT_EQ(m.LiveCompetitors[0].LapsToGo, 20);
}

} // namespace
