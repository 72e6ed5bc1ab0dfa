/*
 * Checks that pit stops without a pit lane time are deleted across the whole field. Three cars
 * cover a mixed list, a list that empties and a list with nothing to delete, and the returned
 * number is the sum over the cars.
 */
#include "model/pitstopedits.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;

namespace {

TSectionTimes passage(int32_t lap, int32_t pitLaneTime)
{
    TSectionTimes record;
    record.Lap = lap;
    record.SectionTime = pitLaneTime;
    return record;
}

std::vector<int32_t> laps(const TCompetitorInfo &car)
{
    std::vector<int32_t> result;
    for (const TSectionTimes &record : car.PitLanePassages)
        result.push_back(record.Lap);
    return result;
}

} // namespace

TEST(DeleteEmptyPitStops, RemovesOnlyRecordsWithoutAPitLaneTimeKeepingTheOrder)
{
    SessionModel model;
    const int32_t seven = addCar(model, "7");
    const int32_t twelve = addCar(model, "12");
    const int32_t one = addCar(model, "1");
    model.LiveCompetitors[seven].PitLanePassages = {
        passage(0, 0), passage(12, 31000), passage(30, 0), passage(45, 29500)};
    model.LiveCompetitors[twelve].PitLanePassages = {passage(20, 0)};
    model.LiveCompetitors[one].PitLanePassages = {passage(15, 30100), passage(50, 28000)};
    // A second handle on the same storage, used below to tell whether the list was rebuilt.
    const DynArray<TSectionTimes> untouched = model.LiveCompetitors[one].PitLanePassages;

    // Two records of car 7 and one of car 12 have time 0, hence 3.
    EXPECT_EQ(DeleteEmptyPitStops(model), 3);

    EXPECT_EQ(laps(model.LiveCompetitors[seven]), (std::vector<int32_t> {12, 45}));
    EXPECT_TRUE(model.LiveCompetitors[twelve].PitLanePassages.isEmpty());
    EXPECT_EQ(laps(model.LiveCompetitors[one]), (std::vector<int32_t> {15, 50}));
    // A list with nothing to delete must keep its storage.
    EXPECT_TRUE(model.LiveCompetitors[one].PitLanePassages.sharesWith(untouched));
    EXPECT_EQ(DeleteEmptyPitStops(model), 0);
}
