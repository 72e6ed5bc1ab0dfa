/*
 * Feeds hand-built records to the weather, telemetry, pit-stop, live-rank, biometric, driver and
 * lap-deletion handlers and checks what they leave in the session model. The fixture holds one
 * model, a TTimeGear built on it and a set of hooks for the handlers; a test prepares the model,
 * builds a record with feedRecord, calls the handler directly and reads the model back. Clocks
 * come from the hooks as fixed values, so stored times can be compared exactly. Numbers in the
 * weather, pit-stop and deletion records are hexadecimal, while biometric and driver records carry
 * decimal text.
 */
#include "feed/carvaluerecords.h"
#include "feed/lapcorrectionrecords.h"
#include "feed/telemetryrecord.h"
#include "feed/weatherrecord.h"

#include "feed/timegear.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "support/crossinglines.h"
#include "tracklinefixture.h"
#include "trackrecordsupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::feedRecord;

// The live session of one car, number 12 with transponder 101, on the five-line track.
class CarRecordsTest : public testing::Test
{
protected:
    // The tests count on this start: five timing lines, so a new one gets index 5, and transponder
    // 101, which driver records write as 101 and deletion records as hex 65.
    CarRecordsTest()
    {
        test::buildFiveLineTrack(model);
        model.LiveSessionInfo.TrackStatus = u"G"_s;
        car12 = FindOrAddCompetitor(model, u"12"_s, -1, true, -1, -1, false, CarSettingsFolders {});
        car().TransponderID = 101;
        car().DisplayNumber = u"12"_s;
        car().Status = u"Active"_s;
        const auto folders = [] { return CarSettingsFolders {}; };
        // Telemetry gets day 46000 at .25 and weather the same day at .75, so a stored time shows
        // whether it came from the hook or from the record.
        telemetry.now = [] { return 46000.25; };
        telemetry.carSettingsFolders = folders;
        values.carSettingsFolders = folders;
        values.debugLog = [this](const QString &line) { debugLines << line; };
        corrections.carSettingsFolders = folders;
        weather.now = [] { return 46000.75; };
    }

    // Looks the car up by index at each call, so a test need not keep a reference across a handler
    // call.
    TCompetitorInfo &car() { return model.LiveCompetitors[car12]; }

    // A 24-field $P line as the race-information bridge writes it, with the
    // tyre and push-to-pass fields given.
    QByteArray bridgeSample(const QByteArray &tyre, const QByteArray &event,
        const QByteArray &remaining, const QByteArray &active,
        const QByteArray &clock = "10:00:00.000")
    {
        // Counting from 1, the tyre is field 15, the event 16, the remaining count 17 and the
        // active flag 18. Short records carry the same four from field 3 on, so adding or dropping
        // a field here would change what is tested.
        return feedRecord({"$P", "12", clock, "0", "120", "9000", "4", "0", "100", "0", "0", "0",
            "0", "0", tyre, event, remaining, active, "0", "0", "0", "0", "0", "0"});
    }

    SessionModel model;
    // Constructed from model, and members are initialised in declaration order, so model has to
    // stay above it.
    TTimeGear gear {model};
    TelemetryHooks telemetry;
    CarValueHooks values;
    LapCorrectionHooks corrections;
    WeatherHooks weather;
    QStringList debugLines;
    int32_t car12 = -1;
};

TEST(WindCompassPoint, SixteenPointsOfTheFullCircle)
{
    // The 256 values fall into sixteen steps of 16 and are cut down, not rounded: 0x4F is 79, 79 /
    // 16 gives 4, which is E, and 0xFF gives 15, NNW, although N is nearer. Values outside 0 to
    // 255 give an empty string.
    const std::vector<std::pair<int32_t, QString>> cases
        = {{0, u"N"_s}, {0x20, u"NE"_s}, {0x4F, u"E"_s}, {0x80, u"S"_s}, {0xF0, u"NNW"_s},
            {0xFF, u"NNW"_s}, {0x100, QString()}, {-1, QString()}};
    for (const auto &[value, point] : cases)
        EXPECT_EQ(WindCompassPoint(value), point) << value;
}

TEST_F(CarRecordsTest, WeatherFillsTheSessionAndTheLines)
{
    model.LiveSessionInfo.Metric = true;
    model.LiveSessionInfo.WindDirection = u"S"_s;
    // 2932E00 is 43,200,000 ms, noon. 1C is 28, 1A0A is 6666 and becomes 0.6666, 27AC is 10156 and
    // becomes 101.56, and F0 is the direction that replaces S. After the count 2 come pairs of
    // line and value: 7D0 is 2000 for 20.0, 8FC is 2300 for 23.0. Heat index 1E and dew point 10
    // follow the last pair, so their place moves with the count.
    ProcessWeather(gear,
        feedRecord({"$W", "U", "x", "24R", "2932E00", " 1C ", "1A0A", "27AC", "C", "F0", "2", "SF",
            "7D0", "L1", "8FC", "1E", "10"}),
        weather);
    const TSessionInfo &s = model.LiveSessionInfo;
    EXPECT_DOUBLE_EQ(s.AmbTemp, 28.0);
    EXPECT_DOUBLE_EQ(s.Humidity, 0.6666);
    EXPECT_DOUBLE_EQ(s.Pressure, 101.56);
    EXPECT_DOUBLE_EQ(s.WindSpeed, 12.0);
    EXPECT_EQ(s.WindDirection, u"NNW"_s);
    // No field holds this value: it is the mean of the two lines, (20.0 + 23.0) / 2.
    EXPECT_DOUBLE_EQ(s.TrackTemp, 21.5);
    EXPECT_DOUBLE_EQ(s.HeatIndex, 30.0);
    EXPECT_DOUBLE_EQ(s.DewPoint, 16.0);
    EXPECT_DOUBLE_EQ(model.TrackData.TimeLines[1].SensorValue, 23.0);
    // The day comes from the hook and the time of day from the record, hence .5 and not the hook's
    // .75.
    EXPECT_DOUBLE_EQ(model.TrackData.TimeLines[0].SensorTime, 46000.5); // today, noon

    // Without the metric flag the track temperature is in Fahrenheit; a
    // direction beyond the circle keeps the last one.
    model.LiveSessionInfo.Metric = false;
    ProcessWeather(gear,
        feedRecord({"$W", "U", "x", "24R", "2932E00", "", "", "", "", "100", "2", "SF", "7D0", "L1",
            "8FC"}),
        weather);
    // The same mean converted: 21.5 * 9 / 5 + 32 = 70.7.
    EXPECT_NEAR(s.TrackTemp, 70.7, 1e-9);
    EXPECT_EQ(s.WindDirection, u"NNW"_s);
    // An empty temperature field leaves the earlier value standing.
    EXPECT_DOUBLE_EQ(s.AmbTemp, 28.0);
}

TEST_F(CarRecordsTest, WeatherWithoutLinesClearsThemAndReadsTheLastFields)
{
    // Both values are set beforehand because they react differently to a count of 0: the line's
    // sensor value is zeroed, while the track temperature, with nothing to average, keeps 33.0.
    // Without pairs the last two fields follow the count directly, 20 for 32 and 11 for 17.
    model.TrackData.TimeLines[2].SensorValue = 19.0;
    model.LiveSessionInfo.TrackTemp = 33.0;
    ProcessWeather(gear,
        feedRecord({"$W", "U", "x", "24R", "2932E00", "", "", "", "", "", "0", "20", "11"}),
        weather);
    EXPECT_DOUBLE_EQ(model.TrackData.TimeLines[2].SensorValue, 0.0);
    EXPECT_DOUBLE_EQ(model.LiveSessionInfo.TrackTemp, 33.0);
    EXPECT_DOUBLE_EQ(model.LiveSessionInfo.HeatIndex, 32.0);
    EXPECT_DOUBLE_EQ(model.LiveSessionInfo.DewPoint, 17.0);
}

TEST_F(CarRecordsTest, WeatherAddsAnUnknownLineAndRefusesAnOversizedCount)
{
    ProcessWeather(gear,
        feedRecord({"$W", "U", "x", "24R", "2932E00", "", "", "", "", "", "1", "TX", "7D0"}),
        weather);
    // Index 5 is the first after the fixture's lines, and the 20.0 below shows that the record
    // filled the line, not this lookup.
    const int32_t line = FindOrAddTimeLine(model, u"TX"_s, false);
    ASSERT_EQ(line, 5);
    EXPECT_DOUBLE_EQ(model.TrackData.TimeLines[line].LapDistance, -1.0);
    EXPECT_DOUBLE_EQ(model.TrackData.TimeLines[line].SensorValue, 20.0);

    // The count is hex too, so 100000 asks for 1,048,576 lines from a record that holds none.
    EXPECT_THROW(
        ProcessWeather(
            gear, feedRecord({"$W", "U", "x", "24R", "0", "", "", "", "", "", "100000"}), weather),
        std::exception);
    // NW is no hex number and fails the record, unlike the 100 in the test above, which is a
    // number beyond the circle and is ignored.
    EXPECT_THROW(ProcessWeather(gear,
                     feedRecord({"$W", "U", "x", "24R", "0", "", "", "", "", "NW", "0"}), weather),
        std::exception);
}

TEST_F(CarRecordsTest, TelemetryTakesTyreAndPushToPass)
{
    model.LiveSessionInfo.Series = u"CORVO"_s;
    // The push-to-pass mark goes to the section the car is in, here lap 2, section 3, so both
    // arrays are sized first to make that entry exist.
    car().CurrentLap = 2;
    car().LapList.setLength(3);
    car().LapList[2].SectionTimes.setLength(5);
    car().Telemetry.CurrentSectionIndex = 3;

    ProcessTelemetry(gear, bridgeSample("PX12", "2", "7", "1"), telemetry);
    // PX12 splits into tyre P and change lap 12, while TireText keeps the field as sent.
    EXPECT_EQ(car().Tire, u"P"_s);
    EXPECT_EQ(car().TireChangeLap, 12);
    EXPECT_EQ(car().PushToPassRemaining, 7);
    EXPECT_EQ(car().OTEvent, 2);
    EXPECT_TRUE(car().OTStatus);
    // Taken from the hook, not from the record's clock of 10:00.
    EXPECT_DOUBLE_EQ(car().Telemetry.SampleTime, 46000.25);
    EXPECT_EQ(car().Telemetry.TireText, u"PX12"_s);
    EXPECT_TRUE(car().LapList[2].SectionTimes[3].PushToPassUsed);

    // A five-character count is not taken; a clear active field clears the flag.
    ProcessTelemetry(gear, bridgeSample("A3", "0", "12345", "0"), telemetry);
    EXPECT_EQ(car().Tire, u"A"_s);
    EXPECT_EQ(car().TireChangeLap, 3);
    EXPECT_EQ(car().PushToPassRemaining, 7);
    EXPECT_FALSE(car().OTStatus);
    // The three samples of this test share the clock 10:00:00.000 and still apply, since a sample
    // of the same moment with other values is taken. A bare W names no change lap, so the 3 from
    // A3 stays.
    ProcessTelemetry(gear, bridgeSample("W", "0", "6", "-1"), telemetry);
    EXPECT_EQ(car().Tire, u"W"_s);
    EXPECT_EQ(car().TireChangeLap, 3);
    EXPECT_EQ(car().PushToPassRemaining, 6);
}

// The session sent again from its start brings the car's telemetry samples again: one the car
// has passed leaves it as it is, while a sample after midnight is a new one.
TEST_F(CarRecordsTest, TelemetrySampleSentAgainLeavesTheCarAsItIs)
{
    struct Sample
    {
        const char *clock;
        const char *remaining;
        int32_t held; // the car's push-to-pass count after the sample
    };
    // Rows build on one another, so their order matters. Time is compared around midnight:
    // 23:59:59.5 to 00:00:01 is 1.5 s forward, and the last row, though its clock reads higher,
    // lies 1.5 s behind the car and is dropped.
    const Sample samples[] = {
        {"23:59:58.000", "9", 9},
        {"23:59:59.500", "8", 8},
        {"23:59:58.000", "9", 8}, // passed: sent again
        {"23:59:59.500", "7", 7}, // the same moment with other values
        {"00:00:01.000", "6", 6}, // past midnight
        {"23:59:59.500", "7", 6}, // passed
    };
    for (const Sample &sample : samples) {
        ProcessTelemetry(
            gear, bridgeSample("P", "0", sample.remaining, "0", sample.clock), telemetry);
        EXPECT_EQ(car().PushToPassRemaining, sample.held)
            << sample.clock << ' ' << sample.remaining;
    }
}

TEST_F(CarRecordsTest, TelemetryShortRecordsAndCarsInThePits)
{
    model.LiveSessionInfo.Series = u"CORVO"_s;
    car().Telemetry.PushToPassActive = true;
    // Four fields are enough to stamp the sample and clear the active flag; the three-field record
    // below leaves SampleTime at 0.
    ProcessTelemetry(gear, feedRecord({"$P", "12", "x", "y"}), telemetry);
    EXPECT_DOUBLE_EQ(car().Telemetry.SampleTime, 46000.25);
    EXPECT_FALSE(car().Telemetry.PushToPassActive);

    car().Telemetry.SampleTime = 0;
    ProcessTelemetry(gear, feedRecord({"$P", "12", "x"}), telemetry);
    EXPECT_DOUBLE_EQ(car().Telemetry.SampleTime, 0.0);

    // With the car in the pits at speed 15 the H is not stored. The tyre is still empty here
    // because the short records before it set none either.
    car().Status = u"In Pit"_s;
    car().Telemetry.Speed = 15;
    ProcessTelemetry(gear, feedRecord({"$P", "12", "H", "0", "1", "0"}), telemetry);
    EXPECT_TRUE(car().Tire.isEmpty());

    // A tyre-change lap that is no number fails the record after the rest was applied.
    car().Status = u"Active"_s;
    EXPECT_THROW(ProcessTelemetry(gear, feedRecord({"$P", "12", "Hzz", "0", "4", "0"}), telemetry),
        std::exception);
    EXPECT_EQ(car().Tire, u"H"_s);
    EXPECT_EQ(car().PushToPassRemaining, 4);
}

TEST_F(CarRecordsTest, PitStopTimesGoIntoTheStopTimeSection)
{
    // Length 36 makes laps 0 to 35 valid, which covers hex 22 and 23, laps 34 and 35.
    car().LapList.setLength(36);
    // Creates the STOPTIME section at index 5 but files no time, because the laps hold no section
    // entries yet. The exact comparison of debugLines further down also shows that this call logs
    // nothing.
    ProcessPitStopTime(
        gear, feedRecord({"$G", "U", "x", "24R", "12", "2", "22", "721", "23", "61A8"}), values);
    const int32_t s = FindSectionIndex(model, u"STOPTIME"_s);
    ASSERT_EQ(s, 5);
    EXPECT_EQ(model.TrackData.SectionList[s].SectionType, u"P"_s);
    EXPECT_EQ(model.TrackData.SectionList[s].StartLine, u"PO"_s);

    // Stops are filed only in laps that hold the section.
    car().LapList[34].SectionTimes.setLength(6);
    car().LapList[35].SectionTimes.setLength(6);
    ProcessPitStopTime(
        gear, feedRecord({"$G", "U", "x", "24R", "12", "2", "22", "721", "23", "61A8"}), values);
    // 721 is 1825 and is stored times 100, whereas 61A8 is 25000 and is stored unchanged; the two
    // values pin both scales.
    EXPECT_EQ(car().LapList[34].SectionTimes[s].SectionTime, 182500);
    EXPECT_EQ(car().LapList[34].SectionTimes[s].Section, u"STOPTIME"_s);
    EXPECT_EQ(car().LapList[35].SectionTimes[s].SectionTime, 25000);
    EXPECT_EQ(debugLines,
        QStringList(
            {u"Stop Time: Car #12 - Lap 34 18.25s"_s, u"Stop Time: Car #12 - Lap 35 250.00s"_s}));

    ProcessPitStopTime(gear, feedRecord({"$G", "U", "x", "24R", "12", "1", "22", "800"}), values);
    // 800 is 2048, stored times 100 again, and it replaces the lap's earlier time.
    EXPECT_EQ(car().LapList[34].SectionTimes[s].SectionTime, 204800);
    EXPECT_EQ(debugLines.size(), 2); // a second time for the lap is not logged again
}

// A timeline record placed L1 where the track's sections do not (and filed it after L3); the
// rebuild that the first stop time's section brings measures it from the sections again and
// files it after SF. The crossings filed before stay with the lines they were made at.
TEST_F(CarRecordsTest, TheStopTimeSectionLeavesTheCrossingsAtTheirLines)
{
    DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    TTimeLine l1 = lines[1];
    l1.LapDistance = 3000.0;
    // Moves L1 from index 1 to 3, so the rebuild has to renumber three lines: L1 back to 1, L2
    // from 1 to 2 and L3 from 2 to 3.
    lines.remove(1);
    lines.insert(3, l1);
    test::FileCrossing(model, u"12"_s, u"L1"_s, 10000);
    test::FileCrossing(model, u"12"_s, u"L2"_s, 20000);
    test::FileCrossing(model, u"12"_s, u"L3"_s, 30000);

    ProcessPitStopTime(
        gear, feedRecord({"$G", "U", "x", "24R", "12", "2", "22", "721", "23", "61A8"}), values);

    ASSERT_EQ(FindOrAddTimeLine(model, u"L1"_s, false), 1);
    // A crossing that kept its old index would now sit under another line, which this check by
    // line name reveals.
    EXPECT_EQ(test::MisfiledCrossings(model).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(model).join(u", "_s).toStdString(),
        "12 L1 10000, 12 L2 20000, 12 L3 30000");
}

TEST_F(CarRecordsTest, LiveRankNeedsAllFourNumbers)
{
    // The fourth number is empty, so the rank of 3 is not taken; the 0 in the next record does
    // count as a number.
    ProcessCarValues(gear, feedRecord({"$Y", "U", "x", "24R", "12", "3", "1", "2", ""}), values);
    EXPECT_EQ(car().LiveRank, 0);
    ProcessCarValues(gear, feedRecord({"$Y", "U", "x", "24R", "12", "3", "1", "2", "0"}), values);
    EXPECT_EQ(car().LiveRank, 3);
}

TEST_F(CarRecordsTest, BiometricValuesStopAtTheFirstBadOne)
{
    // Sets the process-wide default locale, so that a parse through it reads 1.5 with a decimal
    // point on any machine.
    QLocale::setDefault(QLocale::c());
    // Values are stored one by one, and the x in the place of AccelLongitudal ends the record: the
    // 0.5 before it stays, the 7 after it is not taken.
    ProcessBiometric(
        gear, feedRecord({"$B", " 12 ", "x", "1.5", "2", "3", "4", "0.5", "x", "7"}), values);
    const TTelemetryData &t = car().Telemetry;
    EXPECT_DOUBLE_EQ(t.HeartRate, 1.5);
    EXPECT_DOUBLE_EQ(t.Double245, 4.0);
    EXPECT_DOUBLE_EQ(t.AccelLateral, 0.5);
    EXPECT_DOUBLE_EQ(t.AccelLongitudal, 0.0);
    EXPECT_DOUBLE_EQ(t.AccelVertical, 0.0);

    // The third field is empty here, and the 9 for the heart rate is not stored.
    ProcessBiometric(gear, feedRecord({"$B", "12", "", "9", "9", "9", "9", "9", "9", "9"}), values);
    EXPECT_DOUBLE_EQ(t.HeartRate, 1.5);
}

// The word DRIVERID in field 4 is what makes this a driver record; with another word there the
// handler returns 0.
QByteArray driverRecord(
    const QByteArray &transponder, const QByteArray &index, const QByteArray &name)
{
    return feedRecord({"$Tessor:", "x", transponder, "DRIVERID", index, name});
}

TEST_F(CarRecordsTest, DriverIdNamesTheDriverAndGrowsTheRoster)
{
    int changes = 0;
    // Counts the driver changes the handler reports, which follow the car's driver name and not
    // the edits of its roster.
    values.applyDriverChange = [&changes](SessionModel &, TCompetitorInfo &) { ++changes; };
    car().Drivers.setLength(1);
    car().Drivers[0].DisplayName = u"Ann Lee"_s;

    // Index 2 in a roster of one grows it to three; slot 1 stays blank, and Ann Lee keeps slot 0
    // until the next record overwrites it.
    EXPECT_EQ(ProcessDriverId(gear, driverRecord("101", "2", "Bo Tan"), values), 1);
    EXPECT_EQ(car().Driver, u"Bo Tan"_s);
    EXPECT_EQ(car().FirstName, u"Bo"_s);
    EXPECT_EQ(car().LastName, u"Tan"_s);
    ASSERT_EQ(car().Drivers.length(), 3);
    EXPECT_TRUE(car().Drivers[1].DisplayName.isEmpty());
    EXPECT_EQ(car().Drivers[2].DisplayName, u"Bo Tan"_s);
    EXPECT_EQ(car().Drivers[2].LastName, u"Tan"_s);
    EXPECT_EQ(car().Drivers[2].DriverIndex, 2);
    EXPECT_EQ(changes, 1);

    // The same driver again updates the roster entry but starts no stint.
    EXPECT_EQ(ProcessDriverId(gear, driverRecord("101", "0", "Bo Tan"), values), 1);
    EXPECT_EQ(car().Drivers[0].DisplayName, u"Bo Tan"_s);
    EXPECT_EQ(changes, 1);

    // Unknown transponder, an index past any roster, no DRIVERID at all.
    EXPECT_EQ(ProcessDriverId(gear, driverRecord("999", "0", "Cy Ode"), values), 1);
    EXPECT_EQ(ProcessDriverId(gear, driverRecord("101", "5000", "Cy Ode"), values), 1);
    // A result of 1 says that the record was a driver record, not that it was applied: neither the
    // unknown transponder nor index 5000 changes the roster.
    EXPECT_EQ(car().Drivers.length(), 3);
    EXPECT_EQ(
        ProcessDriverId(gear, feedRecord({"$Tessor:", "x", "101", "NAME", "0", "Cy"}), values), 0);
    EXPECT_EQ(car().Driver, u"Bo Tan"_s);
}

TEST_F(CarRecordsTest, DeletedLapInvalidatesALapInMemory)
{
    car().LapList.setLength(11);
    // Hex 65 is transponder 101, blanks around it are tolerated, and A is lap 10, the last entry
    // in a list of 11.
    ProcessDeleteLap(
        gear, feedRecord({"$D", "I", "x", "24R", " 65 ", "", "12", "A", "3E8"}), corrections);
    EXPECT_EQ(car().LapList[10].LapStatus, u"Invalidated"_s);

    // B is lap 11, just past the list, and is passed over. The record after it names lap 9 but has
    // X where the others have I, so that lap keeps its empty status.
    ProcessDeleteLap(
        gear, feedRecord({"$D", "I", "x", "24R", "65", "", "12", "B", "3E8"}), corrections);
    ProcessDeleteLap(
        gear, feedRecord({"$D", "X", "x", "24R", "65", "", "12", "9", "3E8"}), corrections);
    EXPECT_TRUE(car().LapList[9].LapStatus.isEmpty());
    EXPECT_THROW(ProcessDeleteLap(gear,
                     feedRecord({"$D", "I", "x", "24R", "65", "", "12", "9", "zz"}), corrections),
        std::exception);
}

} // namespace
} // namespace vantrel
