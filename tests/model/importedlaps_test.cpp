/*
 * Checks how a session built from imported lap records is brought into a consistent state: which
 * lap entries can be reached, what a race rank adds to a car, when a waiting session ends, where
 * the clock stops and which driver names the car. Each test fills a model or a bare car by hand,
 * calls one function and compares the fields it changed, so the tests share no state. Lap n sits
 * at index n of LapList, so a car that has run n laps holds n + 1 entries.
 */
#include "model/importedlaps.h"
#include "model/sessionmodel.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;
using namespace vantrel::test;

TEST(ImportedLapEntry, HoldsTheCarsLapsAndGrowsByTheLapInProgressOnly)
{
    struct Case
    {
        int64_t lap;
        bool mayGrow;
        bool found;
        int64_t lengthAfter;
    };
    // A list of length 3 holds laps 0 to 2. Lap 3 is the next free index and is added only with
    // mayGrow; lap 4 would leave a gap, so it is refused even then. A negative or huge lap number
    // yields null and leaves the length at 3.
    for (const Case &c : {Case {0, false, true, 3}, Case {2, false, true, 3}, Case {3, false, false, 3},
             Case {3, true, true, 4}, Case {4, true, false, 3}, Case {-1, true, false, 3},
             Case {5000000, true, false, 3}}) {
        TCompetitorInfo car;
        car.LapList.setLength(3);
        TLapTimes *entry = ImportedLapEntry(car, c.lap, c.mayGrow);
        EXPECT_EQ(entry != nullptr, c.found) << c.lap << ' ' << c.mayGrow;
        EXPECT_EQ(car.LapList.length(), c.lengthAfter) << c.lap << ' ' << c.mayGrow;
    }
}

TEST(SetLapRaceRank, CountsClassPlacesAndLapsLedAndLeavesLapsTheCarDoesNotHold)
{
    TCompetitorInfo car;
    car.LapList.setLength(3);
    car.ClassIndex = 1;
    std::vector<int32_t> counters {0, 4};
    // ClassIndex 1 selects the counter that stands at 4, so this car takes class place 5. Rank 1
    // also counts as a lap led.
    EXPECT_EQ(SetLapRaceRank(car, 2, 1, counters), 5);
    EXPECT_EQ(car.LapList[2].Rank, 1);
    EXPECT_EQ(car.LapList[2].ClassRank, 5);
    EXPECT_EQ(car.LapsLed, 1);
    // A lap beyond the car's list still counts its class place and its lead.
    EXPECT_EQ(SetLapRaceRank(car, 7, 1, counters), 6);
    EXPECT_EQ(car.LapList.length(), 3);
    EXPECT_EQ(car.LapsLed, 2);
    // A class the list does not have: no place, no counter changes.
    car.ClassIndex = 2;
    // The two counters cover classes 0 and 1, so index 2 is one past the end. Rank 3 is not a
    // lead, which keeps LapsLed at 2.
    EXPECT_EQ(SetLapRaceRank(car, 1, 3, counters), 0);
    EXPECT_EQ(car.LapList[1].ClassRank, 0);
    EXPECT_EQ(counters, (std::vector<int32_t> {0, 6}));
    EXPECT_EQ(car.LapsLed, 2);
}

TEST(EndImportedWaitingState, OnlyAWaitingSessionWithACompletedLapIsEnded)
{
    struct Case
    {
        const char *trackStatus;
        const char *stateText;
        int32_t laps;
        bool ended;
    };
    // The first case meets all three conditions: status U, the waiting text and a completed lap.
    // Each later case breaks exactly one of them and must leave the state text alone.
    for (const Case &c : {Case {"U", "Waiting to Begin", 2, true}, Case {"U", "Waiting to Begin", 0, false},
             Case {"G", "Waiting to Begin", 2, false}, Case {"U", "In Progress", 2, false}}) {
        SessionModel model;
        model.LiveSessionInfo.TrackStatus = QString::fromLatin1(c.trackStatus);
        model.LiveSessionInfo.StateText = QString::fromLatin1(c.stateText);
        const int32_t car = addCar(model, "7");
        model.LiveCompetitors[car].Laps = c.laps;
        EXPECT_EQ(EndImportedWaitingState(model), c.ended) << c.trackStatus << c.stateText << c.laps;
        EXPECT_EQ(model.LiveSessionInfo.StateText == u"FINISHED"_s, c.ended);
    }
}

// Two cars in a millisecond session: the clock takes the lap that ended last, whichever car ran
// it; the scheduled duration and a known race distance leave what is still to go.
TEST(SetImportedSessionClock, StandsAtTheEndOfTheLastLapOfTheField)
{
    struct Case
    {
        const char *runType;
        double scheduled;
        int32_t raceLaps;
        double toGo;
        int32_t raceLapsAfter;
        int32_t lapsToGo;
    };
    // The field's last lap ends at 450 s. A schedule of 600 s leaves 150 s, and no schedule leaves
    // 0. A race without a distance takes the 3 laps run as its length; one of 10 laps has 10 - 3 =
    // 7 to go.
    for (const Case &c : {Case {"P", 600, 0, 150, 0, 0}, Case {"P", 0, 0, 0, 0, 0},
             Case {"R", 0, 0, 0, 3, 0}, Case {"R", 0, 10, 0, 10, 7}}) {
        SessionModel model;
        TSessionInfo &info = model.LiveSessionInfo;
        info.TimeUnit = 1;
        info.RunType = QString::fromLatin1(c.runType);
        info.ScheduledDuration = c.scheduled;
        info.RaceLaps = c.raceLaps;
        // The car with the later end comes first, so a clock taken from the last car visited would
        // show 449 s and fail.
        for (const auto &[number, laps, lastElapsed] :
            {std::tuple {"7", 3, 450000}, std::tuple {"12", 2, 449000}}) {
            TCompetitorInfo &car = model.LiveCompetitors[addCar(model, number)];
            car.Laps = laps;
            car.LapList.setLength(laps + 1);
            car.LapList[laps].ElapsedTime = lastElapsed;
            car.LapList[laps].TOD = lastElapsed + 50400000; // the session started at 14:00
        }
        ASSERT_TRUE(SetImportedSessionClock(model)) << c.runType << c.scheduled;
        EXPECT_EQ(info.ElapsedSeconds, 450);
        EXPECT_EQ(info.ElapsedText, u"7:30"_s);
        EXPECT_EQ(info.TimeOfDayText, u"14:07:30"_s);
        EXPECT_EQ(info.TimeToGoSeconds, c.toGo) << c.runType << c.scheduled;
        EXPECT_EQ(info.RaceLaps, c.raceLapsAfter) << c.runType << c.raceLaps;
        EXPECT_EQ(info.LapsToGo, c.lapsToGo) << c.runType << c.raceLaps;
    }

    // Without a lap that has an elapsed time the clock is left alone.
    SessionModel model;
    // Both entries keep an elapsed time of zero, which counts as no time.
    model.LiveCompetitors[addCar(model, "7")].LapList.setLength(2);
    model.LiveSessionInfo.ElapsedText = u"0:00:00"_s;
    EXPECT_FALSE(SetImportedSessionClock(model));
    EXPECT_EQ(model.LiveSessionInfo.ElapsedText, u"0:00:00"_s);
}

TEST(SetImportedLapFields, TheLastLapsDriverNamesTheCarOnce)
{
    struct Case
    {
        QString driver, firstName, lastName;
    };
    // The name is split at its first space, so everything after it belongs to the last name. A
    // single word becomes the last name and clears the first.
    for (const Case &c : {Case {u"Ann Lee"_s, u"Ann"_s, u"Lee"_s},
             Case {u"Bo Kim"_s, u"Bo"_s, u"Kim"_s}, // a second driver took over
             Case {u"Juan Pablo Ruiz"_s, u"Juan"_s, u"Pablo Ruiz"_s},
             Case {u"Lee"_s, QString(), u"Lee"_s},
             Case {QString(), u"Ann"_s, u"Lee"_s}}) { // no driver: the names stay
        SessionModel model;
        TCompetitorInfo car;
        car.FirstName = u"Ann"_s;
        car.LastName = u"Lee"_s;
        car.Laps = 2;
        car.LapList.setLength(3);
        // Lap 2 equals car.Laps, so this is the entry whose driver counts.
        car.LapList[2].Driver = c.driver;
        SetImportedLapFields(model, car);
        EXPECT_EQ(car.FirstName, c.firstName) << c.driver.toStdString();
        EXPECT_EQ(car.LastName, c.lastName) << c.driver.toStdString();
        // Trimming drops the space that an empty first name leaves in front.
        EXPECT_EQ((car.FirstName + u' ' + car.LastName).trimmed(),
            c.driver.isEmpty() ? u"Ann Lee"_s : c.driver);
    }
}
