#include "model/laplist.h"

#include <gtest/gtest.h>

using namespace vantrel;

// A list of three laps whose second lap is filled: a lap within the bound comes back from the
// list, grown with empty records where needed; one outside throws and changes nothing.
TEST(FindOrAddLap, GrowsToTheLapWithinTheBoundOnly)
{
    struct Case
    {
        int64_t lap;
        bool found;
        int64_t lengthAfter;
    };
    for (const Case &c : {Case {0, true, 3}, Case {1, true, 3}, Case {2, true, 3},
             Case {5, true, 6}, Case {MaxFeedLaps, true, int64_t(MaxFeedLaps) + 1},
             Case {int64_t(MaxFeedLaps) + 1, false, 3}, Case {-1, false, 3},
             Case {int64_t(1) << 40, false, 3}}) {
        TLapTimesArray laps;
        laps.setLength(3);
        laps[1].Lap = 1;
        laps[1].LapTime = 61000;
        if (c.found) {
            TLapTimes &record = FindOrAddLap(laps, c.lap);
            EXPECT_EQ(&record, &laps[c.lap]) << c.lap;
            EXPECT_EQ(record.LapTime, c.lap == 1 ? 61000 : 0) << c.lap;
        } else {
            EXPECT_THROW(FindOrAddLap(laps, c.lap), RangeError) << c.lap;
        }
        EXPECT_EQ(laps.length(), c.lengthAfter) << c.lap;
        EXPECT_EQ(laps[1].LapTime, 61000) << c.lap;
    }
}
