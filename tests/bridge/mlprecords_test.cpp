/*
 * Checks the text records that carry a session to outside readers: hexadecimal numbers first, then
 * single records, then the sequences sent on connect, on refresh and by the refresh timer. Small
 * builders supply a session, an oval and its lines; a test sets the fields it cares about and
 * compares the finished record as text, with the separator made readable. The single-record tests
 * fix field order, units and which missing values suppress a record. The sequence tests build on
 * the same writers and fix the order of the lines and what a failing writer costs. The tests share
 * no state, so their order is free.
 */
#include "bridge/mlprecords.h"
#include "bridge/tavrinfeed.h"

#include "model/competitor.h"
#include "model/sessionmodel.h"
#include "model/sessioninfo.h"
#include "model/trackdata.h"
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A record as readable text: the separator byte shown as "|".
std::string shown(const QByteArray &record)
{
    // A real "|" in the record looks the same as a separator once replaced, so tests that care
    // about field boundaries also count the raw byte.
    QByteArray copy = record;
    copy.replace('\xA6', '|');
    return copy.toStdString();
}

TSessionInfo session()
{
    TSessionInfo s;
    s.SessionCode = u"R1"_s;
    // With a time unit of 1 the writers state model times as they are, and seconds as thousandths:
    // 1.5 s becomes 1500, sent as 5DC.
    s.TimeUnit = 1;
    return s;
}

TSectionData section(const QString &name, const QString &from, const QString &to, double miles)
{
    TSectionData d;
    d.Name = name;
    d.StartLine = from;
    d.EndLine = to;
    d.Length = miles;
    return d;
}

TTimeLine timeLine(const QString &name, double metres, bool pit = false)
{
    TTimeLine line;
    line.Name = name;
    line.LapDistance = metres;
    line.Pit = pit;
    return line;
}

TTrackData oval()
{
    TTrackData t;
    t.TrackName = u"Oval"_s;
    t.Venue = u"O"_s;
    t.TrackLength = 1.5;
    t.ControlLine = u"SF"_s;
    t.PitControlLine = u"SFP"_s;
    // STOPTIME spans the whole lap, so it starts and ends on the control line, while S1 and S2
    // split the same 1.5 miles. At 63360 inches a mile they give 95040 and 47520 twice.
    t.SectionList.append(section(u"STOPTIME"_s, u"SF"_s, u"SF"_s, 1.5));
    t.SectionList.append(section(u"S1"_s, u"SF"_s, u"L1"_s, 0.75));
    t.SectionList.append(section(u"S2"_s, u"L1"_s, u"SF"_s, 0.75));
    return t;
}

// The argument's type decides how many digits a negative number takes, hence the explicit casts:
// -1 is eight F's in 32 bits and sixteen in 64. The padded forms set a minimum and do not cut, so
// 0x12345 keeps its five digits.
TEST(MlpHexTest, WritesTwoComplementInTheFieldsWidth)
{
    EXPECT_EQ(MlpHex(int32_t(0)), "0");
    EXPECT_EQ(MlpHex(int32_t(255)), "FF");
    EXPECT_EQ(MlpHex(int32_t(-1)), "FFFFFFFF");
    EXPECT_EQ(MlpHex(int64_t(-1)), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(MlpHex4(int32_t(10)), "000A");
    EXPECT_EQ(MlpHex4(int32_t(0x12345)), "12345");
    EXPECT_EQ(MlpHex16(int64_t(26)), "000000000000001A");
}

TEST(MlpRecordsTest, CompletedLapKeysResultIdAndLapsAndUsesTheSeparatorByte)
{
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.TransponderID = 0x2A;
    car.ResultId = 4660;
    car.Laps = 10;
    car.Rank = -1;
    car.ElapsedTime = 600000;
    car.LapTime = 60000;
    car.LapStatus = u"T"_s;
    car.DiffTime = -1;
    car.Status = u"Active"_s;
    car.TrackStatus = u"G"_s;
    // The key joins the result id in hex with the lap in four digits: 4660 is 1234 and lap 10 is
    // 000A, giving 1234000A. Rank -1 and DiffTime -1 show that one field is 32 bits wide and the
    // other 64.
    const QByteArray line = MlpCompletedLapRecord(session(), car);
    EXPECT_EQ(shown(line),
        "$C|U|1234000A|R1|FFFFFFFF|7|2A|A|927C0|EA60|T|0|0|FFFFFFFFFFFFFFFF|0|0|0|0|0|Active|G|0|0|0|0");
    EXPECT_EQ(line.count('\xA6'), 24);

    // One lap of the history: the lap's own rank, number, times and states.
    TLapTimes lap;
    lap.Rank = 3;
    lap.Lap = 2;
    lap.ElapsedTime = 120000;
    lap.LapTime = 61000;
    lap.LapStatus = u"P"_s;
    lap.TrackStatus = u"Y"_s;
    // The key takes the lap's number too (0002), while the result id, car number, transponder,
    // DiffTime and Status still come from the car.
    EXPECT_EQ(shown(MlpCompletedLapRecord(session(), car, lap)),
        "$C|U|12340002|R1|3|7|2A|2|1D4C0|EE48|P|0|0|FFFFFFFFFFFFFFFF|0|0|0|0|0|Active|Y|0|0|0|0");
}

TEST(MlpRecordsTest, SectionsAndCrossingsWithoutTheirKeyAreNotSent)
{
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.TransponderID = 1;
    TSectionTimes passage;
    passage.Section = u"S1"_s;
    passage.SectionTime = 0x1F4;
    passage.ElapsedTime = 0x3E8;
    passage.Lap = 3;
    // The last field is one less than the passage's lap: a section driven in lap 3 is sent with 2,
    // the laps completed by then. The elapsed time stands before the section time.
    EXPECT_EQ(shown(MlpSectionRecord(session(), car, passage)), "$S|U|1|R1|7|1|S1|3E8|1F4|2");
    passage.SectionTime = 0;
    EXPECT_TRUE(MlpSectionRecord(session(), car, passage).isEmpty());
    // The time is put back first, so that the empty name alone has to suppress the record.
    passage.SectionTime = 500;
    passage.Section.clear();
    EXPECT_TRUE(MlpSectionRecord(session(), car, passage).isEmpty());

    TCrossingInfo crossing;
    crossing.TimeLine = u"SF"_s;
    crossing.Source = u"A"_s;
    crossing.ElapsedTime = 16;
    crossing.TrackStatus = u"G"_s;
    crossing.CrossingStatus = u"T"_s;
    crossing.TOD = 5;
    EXPECT_EQ(shown(MlpLineCrossingRecord(session(), car, crossing)), "$L|U|1|R1|7|1|SF|A|10|G|T");
    // The time of day is not a field of the record, yet a crossing whose TOD is zero yields an
    // empty record.
    crossing.TOD = 0;
    EXPECT_TRUE(MlpLineCrossingRecord(session(), car, crossing).isEmpty());
}

TEST(MlpRecordsTest, TrackAnnouncesTheSectionsItListsAndMavTrackMarksTheControlLines)
{
    TTrackData t = oval();
    t.TrackNumber = 12;
    t.Sections = 2; // a stale stored count
    // The count comes from the list, 3, and not from the stored 2. Track number 12 is sent as C.
    EXPECT_EQ(shown(MlpTrackRecord(session(), t)),
        "$T|U|C|R1|Oval|O|1.500|3|STOPTIME|95040|SF|SF|S1|47520|SF|L1|S2|47520|L1|SF");

    t.TimeLines.append(timeLine(u"SF"_s, 0));
    t.TimeLines.append(timeLine(u"L1"_s, 1609.344));
    t.TimeLines.append(timeLine(u"SFP"_s, 10, true));
    t.TimeLines.append(timeLine(u"PI"_s, 2000, true));
    // Positions go from metres to whole inches with the fraction dropped: 1609.344 m is 63360, and
    // 10 m, which is 393.7 inches, is sent as 393. The star marks the two control lines, and T or
    // P follows the line's pit flag.
    EXPECT_EQ(shown(MlpMavTrackRecord(session(), t)),
        "$U|U|0|R1|Oval|O|1.5|4|SF*|T|0|L1|T|63360|SFP*|P|393|PI|P|78740");
}

TEST(MlpRecordsTest, TextsCannotCutTheRecord)
{
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.Driver = u"A\u00A6B\r\n$C"_s;
    car.DriverID.append(u"D1"_s);
    car.DriverID.append(u"Müller"_s);
    const QByteArray line = MlpEntryRecord(session(), car);
    EXPECT_EQ(shown(line), "$E|U|0|R1|7|0|A|B  $C|0|2|D1|M\xFCller");
    // The readable text has eleven bars but the record ten separators: the separator inside the
    // driver's name was turned into a plain "|". The carriage return and the line feed each became
    // a space, so the name cannot start a new line.
    EXPECT_EQ(line.count('\xA6'), 10);
    EXPECT_FALSE(line.contains('\r'));
}

TEST(MlpRecordsTest, FlagRunAndVersion)
{
    TFlagInfo f;
    f.Sequence = 2;
    f.TrackStatus = u"Y"_s;
    f.LeaderLap = 17;
    f.GreenTime = 1000;
    f.GreenLaps = 3;
    f.YellowTime = 256;
    f.YellowLaps = 1;
    f.NumYellows = 1;
    f.Leader = u"9"_s;
    f.LeadChanges = 4;
    f.AverageSpeed = 187.25;
    EXPECT_EQ(shown(MlpFlagRecord(session(), f)), "$F|U|2|R1|Y|11|3E8|3|100|1|0|1|9|4|187.250");
    // A period from the bridge holds the flag's name; the record carries its letter.
    f.TrackStatus = u"Checkered"_s;
    // The letter is not simply the first of the name: Checkered is sent as K.
    EXPECT_EQ(shown(MlpFlagRecord(session(), f)), "$F|U|2|R1|K|11|3E8|3|100|1|0|1|9|4|187.250");
    f.TrackStatus = u"Green"_s;
    EXPECT_EQ(shown(MlpFlagRecord(session(), f)), "$F|U|2|R1|G|11|3E8|3|100|1|0|1|9|4|187.250");

    TSessionInfo s = session();
    s.EventName = u"Spring 500"_s;
    s.EventShortName = u"S500"_s;
    s.RunName = u"Race"_s;
    s.RunType = u"R"_s;
    s.StartTime = 0xABC;
    EXPECT_EQ(shown(MlpRunRecord(s)), "$R|U|000|R1|Spring 500|S500|Race|R|ABC");
    // The literals are split because a hex escape takes every hex digit after it, so "\xA61" would
    // be read as one number. The rest of the record is left open by comparing its start.
    EXPECT_TRUE(MlpVersionRecord().startsWith("$V\xA6R\xA6" "1\xA6Z.K\xA6" "1\xA6" "3\xA6"));
}

TEST(MlpRecordsTest, HeartBeatCountsAndTakesTheBridgeClockOrTheComputersWithTheZone)
{
    TSessionInfo s = session();
    s.StateText = u"Checkered"_s;
    s.ElapsedSeconds = 1.5;
    s.LapsToGo = 2;
    s.TimeToGoSeconds = 0;
    TTrackData t;
    t.TimeZoneOffset = -5;
    int64_t counter = 9;
    const QDateTime now(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC);
    // Without a bridge clock the given time is used, shifted by the track's zone: 86400 s less 5
    // hours is 68400, or 10B30. The record carries counter 9 and then advances it.
    EXPECT_EQ(shown(MlpHeartBeatRecord(s, t, counter, now)), "$H|U|9|R1|K|10B30|5DC|2|0");
    EXPECT_EQ(counter, 10);

    s.StateText = u"In Progress"_s;
    s.TrackStatus = u"G"_s;
    s.TimeOfDay = 25570.5; // 1970-01-02 12:00
    // A bridge clock counts days, with 25569 as 1970-01-01, and is taken without the zone shift:
    // 25570.5 is 129600 s, or 1FA40. While the state is "In Progress" the status letter comes from
    // TrackStatus.
    EXPECT_EQ(shown(MlpHeartBeatRecord(s, t, counter, now)), "$H|U|A|R1|G|1FA40|5DC|2|0");

    s.EventName = u"E"_s;
    s.GreenTime = 1;
    s.FlagStartTime = 0.5;
    s.RaceLaps = 200;
    s.StartTime = 1;
    t.TrackName = u"Oval"_s;
    t.TrackLength = 1.5;
    t.Venue = u"O"_s;
    EXPECT_EQ(shown(MlpMavHeartbeatRecord(s, t, counter)),
        "$X|U|000000000000000B|R1|E|Oval|1.500|O|3E8|0|0|G|1F4|0|C8|1FA40|5DC|1");
    // This heartbeat shows the counter, 11 as sixteen digits ending in B, but does not advance it.
    EXPECT_EQ(counter, 11);
}

TEST(MlpRecordsTest, WeatherListsTheTrackTemperatures)
{
    TSessionInfo s = session();
    s.WeatherTime = 25569.75; // 18:00
    s.AmbTemp = 71.6;
    s.Humidity = 0.40;
    s.Pressure = 29.9;
    s.WindSpeed = 5;
    s.WindDirection = u"NW"_s;
    s.HeatIndex = 72;
    s.DewPoint = 50.2;
    // Track temperatures are held in tenths and rounded: 1104 is sent as 110 and 986 as 99.
    // Humidity is a fraction sent as a percentage, and the count 2 precedes the name and value
    // pairs.
    EXPECT_EQ(shown(MlpWeatherRecord(s, {{u"SF"_s, 1104.0}, {u"T3"_s, 986.0}})),
        "$W|U|0|R1|18:00:00 P|72|40|30|5|NW|2|SF|110|T3|99|72|50");
}

TEST(EValoTrackLineTest, WritesTheExampleTrackByteForByte)
{
    // The LAP entry takes the place of STOPTIME and is counted, so LAP, S1 and S2 make 3.
    EXPECT_EQ(EValoTrackLine(oval()).toStdString(),
        R"($T,"Oval","O","1.500",3,"LAP","SF","SFP",95040,"S1","SF","L1",47520,"S2","L1","SF",47520)");
}

TEST(EValoTrackLineTest, LeavesOutOnlyAStopTimeSectionAndDoublesQuotes)
{
    TTrackData t = oval();
    t.SectionList = {};
    t.SectionList.append(section(u"STOPTIME"_s, u"SF"_s, u"SF"_s, 1.5));
    EXPECT_EQ(EValoTrackLine(t).toStdString(), R"($T,"Oval","O","1.500",1,"LAP","SF","SFP",95040)");

    // The name is matched with its case, so this lower-case section stays in the line and raises
    // the count to 2.
    t.SectionList.append(section(u"stoptime"_s, u"SF"_s, u"SF"_s, 1.5));
    t.TrackName = u"The \"Oval\""_s;
    EXPECT_EQ(EValoTrackLine(t).toStdString(),
        R"($T,"The ""Oval""","O","1.500",2,"LAP","SF","SFP",95040,"stoptime","SF","SF",95040)");
}

// The record kinds of a sequence, in order ("$C" once per lap).
std::string kindsOf(const QList<QByteArray> &lines)
{
    std::string kinds;
    for (const QByteArray &line : lines)
        kinds += line.mid(1, 1).toStdString();
    return kinds;
}

TEST(MlpSequencesTest, ConnectSendsEachCompletedLapAndAFlagOnlyWhenThereIsOne)
{
    SessionModel m;
    m.LiveSessionInfo.TimeUnit = 1;
    EXPECT_EQ(kindsOf(MlpConnectLines(m, {})), "VRTUW");

    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.LapList.setLength(5); // lap 0, three laps, the lap in progress
    for (int lap = 1; lap <= 3; ++lap) {
        car.LapList[lap].Lap = lap;
        car.LapList[lap].LapTime = 60000;
    }
    car.LapList[4].Lap = 4;
    car.Laps = 3;
    m.LiveCompetitors.append(car);
    m.FlagPeriods.append(TFlagInfo {});
    // Two periods give a single flag line, the one for the second, which has a status. The empty
    // field before its Y is the session code, unset in this model.
    m.FlagPeriods.append(TFlagInfo {});
    m.FlagPeriods[1].TrackStatus = u"Y"_s;
    const QList<QByteArray> lines = MlpConnectLines(m, {});
    EXPECT_EQ(kindsOf(lines), "VRTUFECCCW");
    EXPECT_TRUE(lines.at(4).startsWith("$F\xA6U\xA6" "0\xA6\xA6Y\xA6"));
    // Refresh repeats the track records after the flag. The timer's lines carry no weather, and
    // with true they add the entry and one completed lap where connect sends three.
    EXPECT_EQ(kindsOf(MlpRefreshLines(m, {})), "VRTUFTUECCCW");
    EXPECT_EQ(kindsOf(MlpRefreshTimerLines(m, false)), "VRTUF");
    EXPECT_EQ(kindsOf(MlpRefreshTimerLines(m, true)), "VRTUFEC");
}

// Two cars: the first with a completed lap and the lap in progress, each holding a section time
// and a crossing; the second with no laps. Connect sends entries and completed laps only;
// refresh adds each lap's section times after its completed lap, then the crossings of every
// lap, car by car.
TEST(MlpSequencesTest, ConnectAndRefreshSendTheCarsLinesInOrder)
{
    SessionModel m;
    m.LiveSessionInfo = session();
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.TransponderID = 77;
    car.Driver = u"Ann"_s;
    car.LapList.setLength(3);
    TLapTimes &lap = car.LapList[1];
    lap.Lap = 1;
    lap.LapTime = 60000;
    lap.ElapsedTime = 60000;
    lap.LapStatus = u"T"_s;
    lap.TrackStatus = u"G"_s;
    TSectionTimes passage;
    passage.Lap = 1;
    passage.Section = u"S1"_s;
    passage.SectionTime = 20000;
    passage.ElapsedTime = 20000;
    lap.SectionTimes.append(passage);
    TCrossingInfo crossing;
    crossing.TimeLine = u"SF"_s;
    crossing.Source = u"L"_s;
    crossing.TOD = 43260000;
    crossing.ElapsedTime = 60000;
    crossing.TrackStatus = u"G"_s;
    crossing.CrossingStatus = u"T"_s;
    lap.Crossings.append(crossing);
    car.LapList[2].Lap = 2;
    // The same passage and crossing are changed and appended again; the lists hold copies, so lap
    // 1 keeps its values.
    passage.Lap = 2;
    passage.ElapsedTime = 81000;
    passage.SectionTime = 21000;
    car.LapList[2].SectionTimes.append(passage);
    crossing.TimeLine = u"L2"_s;
    crossing.TOD = 43290000;
    crossing.ElapsedTime = 90000;
    car.LapList[2].Crossings.append(crossing);
    m.LiveCompetitors.append(car);
    TCompetitorInfo second;
    second.Number = u"9"_s;
    second.TransponderID = 99;
    m.LiveCompetitors.append(second);

    // The lines after the session state, and the weather that closes both.
    auto carLines = [](const QList<QByteArray> &lines, int stateLines) {
        std::vector<std::string> shownLines;
        for (const QByteArray &line : lines.mid(stateLines))
            shownLines.push_back(shown(line));
        return shownLines;
    };
    const std::string entry7 = "$E|U|4D|R1|7|4D|Ann|0|0";
    // With no result id the key is 0 followed by 0001. The empty field before G is the car's
    // Status, which is not set here.
    const std::string lap1 = "$C|U|00001|R1|0|7|4D|1|EA60|EA60|T|0|0|0|0|0|0|0|0||G|0|0|0|0";
    const std::string entry9 = "$E|U|63|R1|9|63||0|0";
    const std::string weather = "$W|U|0|R1|0:00:00 P|0|0|0|0||0|0|0";
    // There is no flag period, so the version, run and two track records come first: four lines to
    // skip here, and six on refresh, which repeats the track pair.
    EXPECT_EQ(carLines(MlpConnectLines(m, {}), 4),
        (std::vector<std::string> {entry7, lap1, entry9, weather}));
    EXPECT_EQ(carLines(MlpRefreshLines(m, {}), 6),
        (std::vector<std::string> {entry7, lap1, "$S|U|4D|R1|7|4D|S1|4E20|4E20|0",
            "$S|U|4D|R1|7|4D|S1|13C68|5208|1", "$L|U|4D|R1|7|4D|SF|L|EA60|G|T",
            "$L|U|4D|R1|7|4D|L2|L|15F90|G|T", entry9, weather}));
}

TEST(MlpSequencesTest, AWriterThatFailsLosesOnlyItsLine)
{
    SessionModel m;
    m.LiveSessionInfo.TimeUnit = 1;
    m.TrackData.SectionList.append(section(u"S1"_s, u"SF"_s, u"SF"_s, 1e300)); // no inch count
    QStringList failures;
    const QList<QByteArray> lines = MlpConnectLines(
        m, {}, [&](const QString &writer, const QString &) { failures << writer; });
    // The second track record still goes out, since it carries timing lines and no section
    // lengths.
    EXPECT_EQ(kindsOf(lines), "VRUW");
    EXPECT_EQ(failures, QStringList {u"SendTrack"_s});

    m.LiveSessionInfo.ElapsedSeconds = 1e300; // no 64-bit model time
    int64_t counter = 0;
    // Called directly, the writer lets the error through and leaves the counter alone, so a failed
    // heartbeat uses up no number.
    EXPECT_THROW(MlpHeartBeatRecord(m.LiveSessionInfo, m.TrackData, counter, QDateTime()),
        OverflowError);
    EXPECT_EQ(counter, 0);
}

} // namespace
