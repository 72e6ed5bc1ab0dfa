/*
 * Drives ProcessCompletedLap with $C records and checks the car, its lap list, the scoreboards and
 * the rows written. lapRecord builds a complete record in which a test replaces single fields by
 * number, process() hands it to the handler, and FakeLapRows keeps the rows in memory. Model,
 * gear, settings and hooks are shared within a test, so one that restarts the field calls
 * clearField and enters its cars again. The order of records matters, because the handler treats a
 * lap as new, repeated or older by what the car already holds.
 */
#include "feed/completedlap.h"

#include "feed/feedlimits.h"
#include "feed/laprows.h"
#include "feed/timegear.h"
#include "model/laplist.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <map>
#include <ostream>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Records the rows the handler writes.
class FakeLapRows : public LapRows
{
public:
    // One switch answers for both tables, so open = false looks like having no database at all.
    bool sessionTableExists() override { return open; }
    bool sessionLogTableExists() override { return open; }
    // Appends on each write, also for a lap already written, so the size of sessionRows counts
    // writes and not distinct laps.
    void writeSessionRow(const CompletedLapRow &row) override { sessionRows.push_back(row); }
    bool addSessionLogRow(const CompletedLapRow &row) override
    {
        logRows.push_back(row);
        return true;
    }
    std::optional<CompletedLapRow> sessionLogRow(
        const QString &sessionCode, const QString &number, int32_t laps) override
    {
        // Searched from the newest row back: a corrected lap is appended as another row, and its
        // latest values must win.
        for (auto row = logRows.rbegin(); row != logRows.rend(); ++row) {
            if (row->SessionCode == sessionCode && row->Number == number && row->Laps == laps)
                return *row;
        }
        return std::nullopt;
    }

    bool open = true;
    std::vector<CompletedLapRow> sessionRows;
    std::vector<CompletedLapRow> logRows;
};

QByteArray hex(int64_t value)
{
    // Upper-case digits without a prefix, as the record fields have them: hex(90000) is 15F90.
    return QByteArray::number(qlonglong(value), 16).toUpper();
}

using Fields = std::map<int, QByteArray>;

// A $C record of car `number` completing lap `laps` at `elapsed` ms with a lap
// of `lapTime` ms, green, in position 1, its best lap that lap; `changes`
// replaces fields by number.
QByteArray lapRecord(
    const char *number, int laps, int64_t elapsed, int64_t lapTime, const Fields &changes = {})
{
    // Field 7 is 0x64, transponder 100, and field 27 is 0xA, a push-to-pass count of 10. Fields 12
    // and 13 name this very lap as the car's best, so a test in which an earlier lap is the best
    // has to replace both.
    Fields fields {{1, "$C"}, {2, ""}, {3, "ID" + QByteArray::number(laps)}, {4, "R1"}, {5, "1"},
        {6, number}, {7, "64"}, {8, hex(laps)}, {9, hex(elapsed)}, {10, hex(lapTime)},
        {11, "Active"}, {12, hex(lapTime)}, {13, hex(laps)}, {14, "0"}, {15, "0"}, {16, "0"},
        {17, "0"}, {18, "1"}, {19, hex(lapTime)}, {20, "Active"}, {21, "G"}, {22, "0"}, {23, "0"},
        {24, "3"}, {25, "0"}, {26, "Ann Driver"}, {27, "A"}};
    for (const auto &[n, value] : changes)
        fields[n] = value;
    QByteArray text;
    // The map yields its keys in ascending order, so a field lands in its place as long as 1 to 27
    // are present without a gap. A change keyed 30 would end up as field 28.
    for (const auto &[n, value] : fields)
        text += (n == 1 ? QByteArray() : QByteArray(1, TTimeGear::FieldSeparator)) + value;
    return text;
}

// A road course with the given number of sections and these timing lines.
void setTrack(SessionModel &model, int sections, const QStringList &lines)
{
    TTrackData &track = model.TrackData;
    track.SectionList.setLength(sections);
    for (int i = 0; i < sections; ++i)
        track.SectionList[i].Name = u"S"_s + QString::number(i + 1);
    track.Sections = sections;
    track.TimeLines.setLength(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        track.TimeLines[i].Name = lines.at(i);
    track.InLapIndex = -1;
    track.OutLapIndex = -1;
}

class CompletedLapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded from an empty ini file, so the gear's settings do not depend on a file of the
        // machine.
        gear.Settings.load(IniFile());
        gear.setProgramLog([this](const QString &line) { log << line; });
        // Notes car and lap as "7:1", which shows whether the listener ran, for which lap and how
        // often.
        gear.OnLapCompleted = [this](const TCompetitorInfo &car, int32_t laps) {
            completed << car.Number + u':' + QString::number(laps);
        };
        TSessionInfo &info = model.LiveSessionInfo;
        info.SessionCode = u"R1"_s;
        info.RunType = u"R"_s;
        // With unit 1 the times in a record are milliseconds, and with three decimals 8000 reads
        // 8.000.
        info.TimeUnit = 1;
        info.Decimals = 3;
        info.TrackLength = 2.5;
        setTrack(model, 4, {u"SF"_s, u"L1"_s, u"L2"_s, u"L3"_s});
        // Rows are reached by address and settings through a call at the time of use, so a test
        // may still change either after SetUp.
        hooks.rows = &rows;
        hooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        hooks.settings = [this] { return settings; };
    }

    // Hands back the handler's result, which is 100 where the tests below check a lap that was
    // applied.
    int32_t process(const QByteArray &record) { return ProcessCompletedLap(gear, record, hooks); }

    // A car of the entry list: it has a class, so its rows are written.
    TCompetitorInfo &enter(const char *number, const QString &status = u"Active"_s)
    {
        // The reference returned points into LiveCompetitors, so a test that enters another car or
        // clears the field should fetch the car again through car().
        const int32_t index = FindOrAddCompetitor(
            model, QString::fromLatin1(number), -1, true, 100, -1, false, CarSettingsFolders {});
        TCompetitorInfo &car = model.LiveCompetitors[index];
        car.ClassName = u"IC"_s;
        car.Status = status;
        return car;
    }

    TCompetitorInfo &car(int index = 0) { return model.LiveCompetitors[index]; }

    // Starts the field over, as between sessions.
    void clearField()
    {
        // The view list is then overwritten with the emptied live list, so no car of the previous
        // round remains there. Settings, hooks and the program log carry over; a round that
        // depends on them has to set them itself.
        ClearCompetitors(model);
        model.ViewCompetitors = model.LiveCompetitors;
        model.LapChartPositions = {};
        rows.sessionRows.clear();
        rows.logRows.clear();
        completed.clear();
    }

    SessionModel model;
    TTimeGear gear {model};
    FakeLapRows rows;
    CompletedLapSettings settings;
    CompletedLapHooks hooks;
    QStringList log;
    QStringList completed;
};

TEST_F(CompletedLapTest, RepeatedLapAddsNoLapAndOnlyEditsTheSessionRow)
{
    enter("7");
    model.LiveSessionInfo.LapsToGo = 50;
    EXPECT_EQ(process(lapRecord("7", 1, 90000, 90000)), 100);
    EXPECT_EQ(car().LapsToGo, 50);
    model.LiveSessionInfo.LapsToGo = 40;
    EXPECT_EQ(process(lapRecord("7", 1, 90000, 90000)), 100);

    // Length 2 is lap 0 and lap 1. The two session rows are two writes of the same lap, while the
    // log table and the listener see that lap once.
    EXPECT_EQ(car().LapList.length(), 2);
    EXPECT_EQ(rows.sessionRows.size(), 2u);
    EXPECT_EQ(rows.logRows.size(), 1u);
    EXPECT_EQ(completed, QStringList {u"7:1"_s});
    EXPECT_EQ(car().LapsToGo, 50); // projected for new laps only
}

// The server corrects a lap the car has passed: the lap's row and its entry in the car's lap
// list (what the time card and lap times show) take the corrected values, the car stays on its
// latest lap.
TEST_F(CompletedLapTest, CorrectedOlderLapReachesItsRowAndTheCarsLapList)
{
    enter("7");
    process(lapRecord("7", 1, 90000, 90000));
    process(lapRecord("7", 2, 181000, 91000));
    process(lapRecord("7", 3, 270000, 89000));
    // An identical repeat comes first, to show that sending a passed lap again leaves its time
    // alone. The correction is the next record, with 90500, position 2 and another driver.
    process(lapRecord("7", 2, 181000, 91000));
    EXPECT_EQ(car().LapList[2].LapTime, 91000);

    process(lapRecord("7", 2, 181000, 90500, {{5, "2"}, {26, "Bo Driver"}}));
    const TLapTimes &lap = car().LapList[2];
    EXPECT_EQ(lap.LapTime, 90500);
    EXPECT_EQ(lap.Rank, 2);
    EXPECT_EQ(lap.Driver, u"Bo Driver"_s);
    // Lap 3 and the car's current values lie ahead of the corrected lap and must come through
    // untouched.
    EXPECT_EQ(car().LapList[3].LapTime, 89000);
    EXPECT_EQ(car().Laps, 3);
    EXPECT_EQ(car().LapTime, 89000);
    ASSERT_FALSE(rows.logRows.empty());
    // The fake appends, so the corrected lap 2 is its last row although lap 3 was written earlier.
    EXPECT_EQ(rows.logRows.back().Laps, 2);
    EXPECT_EQ(rows.logRows.back().LapTime, 90500);
}

TEST_F(CompletedLapTest, RepeatRefreshesGapsExceptForAnActiveCarInARace)
{
    for (const QString &runType : {u"R"_s, u"P"_s}) {
        SCOPED_TRACE(runType.toStdString());
        clearField();
        model.LiveSessionInfo.RunType = runType;
        enter("7");
        // 1F40 is 8000 ms and 3E8 is 1000 ms; the repeat raises them to 2EE0, 12000, and 7D0,
        // 2000. In the race the stored times follow but the texts stay at 8.000 and 1.000.
        process(lapRecord("7", 1, 90000, 90000, {{14, "1F40"}, {16, "3E8"}}));
        ASSERT_EQ(car().Diff, u"8.000"_s);
        process(lapRecord("7", 1, 90000, 90000, {{14, "2EE0"}, {16, "7D0"}}));
        // Times behind are taken from every record; the texts only outside races.
        EXPECT_EQ(car().DiffTime, 12000);
        EXPECT_EQ(car().GapTime, 2000);
        EXPECT_EQ(car().Diff, runType == u"R"_s ? u"8.000"_s : u"12.000"_s);
        EXPECT_EQ(car().Gap, runType == u"R"_s ? u"1.000"_s : u"2.000"_s);
    }
}

TEST_F(CompletedLapTest, LapBeyondTheEndLeavesHolesAndSizesOnlyTheArrivingLap)
{
    enter("7");
    process(lapRecord("7", 0, 10000, 10000));
    EXPECT_EQ(car().LapList.length(), 1); // a first crossing makes lap 0 only
    process(lapRecord("7", 1, 100000, 90000));
    process(lapRecord("7", 2, 190000, 90000));
    // Laps 3 and 4 have not arrived, so the list grows from 3 entries to 6. The holes get no
    // section or crossing arrays, and code that walks the laps has to check the lengths before
    // indexing into them.
    process(lapRecord("7", 5, 460000, 90000));

    const TLapTimesArray &laps = car().LapList;
    ASSERT_EQ(laps.length(), 6);
    for (int hole : {3, 4}) {
        EXPECT_EQ(laps[hole].LapTime, 0) << hole;
        EXPECT_EQ(laps[hole].SectionTimes.length(), 0) << hole;
        EXPECT_EQ(laps[hole].Crossings.length(), 0) << hole;
    }
    EXPECT_EQ(laps[5].Lap, 5);
    EXPECT_EQ(laps[5].LapTime, 90000);
    EXPECT_EQ(laps[5].ElapsedTime, 460000);
    // Sized by the fixture's track, which has four sections and four timing lines.
    EXPECT_EQ(laps[5].SectionTimes.length(), 4);
    EXPECT_EQ(laps[5].Crossings.length(), 4);
}

TEST_F(CompletedLapTest, LapZeroRecordTakesOverLapOnesSectionsAndTime)
{
    enter("7");
    process(lapRecord("7", 1, 100000, 90000));
    car().LapList[1].SectionTimes[0].SectionTime = 30000; // a section record of lap 1
    car().LapList[1].Crossings[2].Number = u"7"_s;

    // Lap 0 arrives after lap 1 here. What was filed under lap 1 is moved, not copied: lap 0 gains
    // the sections and the status, lap 1 loses its sections and its time. The record's Y does not
    // replace the G that came along, whereas its lap time of 10000 does replace the one taken
    // over.
    process(lapRecord("7", 0, 10000, 10000, {{21, "Y"}}));

    const TLapTimes &lap0 = car().LapList[0];
    const TLapTimes &lap1 = car().LapList[1];
    EXPECT_EQ(lap0.SectionTimes[0].SectionTime, 30000);
    EXPECT_EQ(lap0.LapTime, 10000); // then filled from the record
    EXPECT_EQ(lap0.TrackStatus, u"G"_s); // lap 1's status came along
    EXPECT_EQ(lap1.SectionTimes.length(), 0);
    EXPECT_EQ(lap1.LapTime, 0);
    EXPECT_EQ(lap1.Crossings[2].Number, u"7"_s); // crossings stay with lap 1
    // The two laps must not hold one crossing array between them, or a change made for one could
    // show in the other.
    EXPECT_FALSE(lap0.Crossings.sharesWith(lap1.Crossings));
}

// One set of the four gap fields with the texts expected from it. The fields are hex counts of
// 1/1000 s at unit 1 and of 1/10000 s at unit 10.
struct GapCase
{
    const char *timeBehindLeader; // field 14
    const char *lapsBehindLeader; // field 15
    const char *timeBehindAhead; // field 16
    const char *lapsBehindAhead; // field 17
    int32_t timeUnit;
    int32_t decimals;
    int32_t digits;
    const char *diff;
    const char *gap;
};

// GoogleTest prints a parameter through this operator, so a failed case shows its fields. Decimals
// and digits are left out, so two cases that differ in these alone, such as the first and the
// sixth, print alike.
std::ostream &operator<<(std::ostream &os, const GapCase &c)
{
    return os << c.timeBehindLeader << '/' << c.lapsBehindLeader << '/' << c.timeBehindAhead << '/'
              << c.lapsBehindAhead << " unit " << c.timeUnit;
}

class GapTexts : public CompletedLapTest, public testing::WithParamInterface<GapCase>
{
};

TEST_P(GapTexts, ComeFromTheTimeOrLapFields)
{
    const GapCase &c = GetParam();
    model.LiveSessionInfo.TimeUnit = c.timeUnit;
    model.LiveSessionInfo.Decimals = c.decimals;
    // Set before the record is processed, because the hook copies the settings when it is called.
    settings.Digits = c.digits;
    enter("7");
    process(lapRecord("7", 1, 90000, 90000,
        {{14, c.timeBehindLeader}, {15, c.lapsBehindLeader}, {16, c.timeBehindAhead},
            {17, c.lapsBehindAhead}}));
    EXPECT_EQ(car().Diff, QString::fromLatin1(c.diff));
    EXPECT_EQ(car().Gap, QString::fromLatin1(c.gap));
    EXPECT_EQ(car().LapList[1].Diff, car().Diff);
    EXPECT_EQ(car().LapList[1].Gap, car().Gap);
}

// A lap count beats a time: 2EE0 with 3 laps reads "3 L", not "12.000". Zeros give an empty text.
// The number of decimals is the smaller of the session's and Digits, so 4 and 3 turn 8000 at unit
// 10 into "0.800". Also at unit 10, 13880 is 80000 and reads "8.0000".
INSTANTIATE_TEST_SUITE_P(Fields, GapTexts,
    testing::Values(GapCase {"1F40", "0", "0", "0", 1, 3, 4, "8.000", ""},
        GapCase {"0", "2", "0", "0", 1, 3, 4, "2 L", ""},
        GapCase {"1F40", "FFFF", "0", "0", 1, 3, 4, "8.000", ""}, // 65535 is no lap count
        GapCase {"0", "0", "2EE0", "0", 1, 3, 4, "", "12.000"},
        GapCase {"0", "0", "2EE0", "3", 1, 3, 4, "", "3 L"},
        GapCase {"1F40", "0", "0", "0", 1, 3, 2, "8.00", ""}, // Digits below the session's
        // Milliseconds: the gap never shows more than 3 decimals.
        GapCase {"1F40", "0", "2EE0", "0", 1, 4, 4, "8.0000", "12.000"},
        GapCase {"13880", "0", "7530", "0", 10, 4, 4, "8.0000", "3.0000"},
        GapCase {"1F40", "0", "0", "0", 10, 4, 3, "0.800", ""}));

TEST_F(CompletedLapTest, PushToPassOfFFFFIsStoredAsNone)
{
    enter("7");
    // The counts left are 8, 7, 5 and then FFFF, which is read as 0, so the uses are 1, 2 and 5.
    // For lap 1 the two places differ on purpose: the lap entry says 0, the row says 1.
    process(lapRecord("7", 0, 10000, 10000, {{27, "8"}}));
    process(lapRecord("7", 1, 100000, 90000, {{27, "7"}}));
    EXPECT_EQ(car().LapList[1].DP2P, 0); // the lap record counts from the second lap
    process(lapRecord("7", 2, 190000, 90000, {{27, "5"}}));
    EXPECT_EQ(car().LapList[2].DP2P, 2);
    EXPECT_TRUE(car().LapList[2].P2PUsed);
    process(lapRecord("7", 3, 280000, 90000, {{27, "FFFF"}}));

    EXPECT_EQ(car().PushToPassRemaining, 0);
    EXPECT_EQ(car().LapList[3].PushToPass, 0);
    EXPECT_EQ(car().LapList[3].DP2P, 5);
    // Laps 0 to 3 were written in order, so the index of a row is its lap.
    ASSERT_EQ(rows.logRows.size(), 4u);
    EXPECT_FALSE(rows.logRows[0].DP2P.has_value()); // lap 0 has none
    EXPECT_EQ(rows.logRows[1].DP2P, 1); // the row counts from lap 1
    EXPECT_EQ(rows.logRows[3].DP2P, 5);
    EXPECT_EQ(rows.logRows[3].PushToPass, 0);
}

TEST_F(CompletedLapTest, SlowLapOnATrackWithoutLoopsCountsAsAPitStop)
{
    // Both rounds have two timing lines and the same lap of 200 s, so the number of sections alone
    // decides: with 2 the slow lap itself is the pit stop, with 4 it stays an active lap.
    for (const int sections : {2, 4}) {
        SCOPED_TRACE(sections);
        clearField();
        setTrack(model, sections, {u"SF"_s, u"L1"_s});
        enter("7");
        process(lapRecord("7", 1, 90000, 90000));
        process(lapRecord("7", 2, 290000, 200000)); // slower than MaxTrackTime 180 s

        const bool pitted = sections == 2;
        EXPECT_EQ(car().PitStops, pitted ? 1 : 0);
        EXPECT_EQ(car().LastPitLap, pitted ? 2 : 0);
        EXPECT_EQ(car().LapList[2].LapStatus, pitted ? u"P"_s : u"Active"_s);
        EXPECT_EQ(car().LapStatus, pitted ? u"P"_s : u"Active"_s);
        ASSERT_EQ(rows.logRows.size(), 2u);
        // The stop has to be counted before the row is written, or the row of lap 2 would still
        // say 0.
        EXPECT_EQ(rows.logRows[1].PitStops, pitted ? 1 : 0);
    }
}

TEST_F(CompletedLapTest, ReportedLastPitLapAddsOnePitLaneEntry)
{
    enter("7");
    process(lapRecord("7", 1, 90000, 90000));
    // Field 22 is the number of stops and field 23 the last pit lap. A lap of 110 s is below the
    // slow-lap limit, so the passage comes from these two fields, and sending the record twice
    // must not file it twice.
    process(lapRecord("7", 2, 200000, 110000, {{22, "1"}, {23, "2"}}));
    process(lapRecord("7", 2, 200000, 110000, {{22, "1"}, {23, "2"}}));

    EXPECT_EQ(car().PitStops, 1);
    EXPECT_EQ(car().LastPitLap, 2);
    ASSERT_EQ(car().PitLanePassages.length(), 1);
    EXPECT_EQ(car().PitLanePassages[0].Lap, 2);
    EXPECT_EQ(car().PitLanePassages[0].TOD, 200000);
}

TEST_F(CompletedLapTest, SecondBestIsTheLapAfterTheBestInTimeOrder)
{
    enter("7");
    process(lapRecord("7", 1, 90000, 90000));
    process(lapRecord("7", 2, 178000, 88000));
    // Fields 12 and 13 keep lap 2 as the best, where lapRecord alone would claim lap 3. In time
    // order the laps are 88000, 89000 and 90000, which makes lap 3 the second best although it was
    // run last.
    process(lapRecord("7", 3, 267000, 89000, {{12, hex(88000)}, {13, "2"}}));

    EXPECT_EQ(car().SecondBestLap, 3);
    EXPECT_EQ(car().SecondBestTime, 89000);
    EXPECT_EQ(car().BestLap.Lap, 2);
    EXPECT_EQ(car().BestLap.LapTime, 88000);
}

// One lap against two limits, 70000 for the gap on track and 36000 for the lap time. Both must be
// exceeded; a value equal to either limit does not count.
struct TowCase
{
    int32_t gapOnTrack;
    int64_t lapTime;
    bool countsWithoutTow;
};

class NonTowLap : public CompletedLapTest, public testing::WithParamInterface<TowCase>
{
};

TEST_P(NonTowLap, NeedsAGapAboveTheThresholdAndAPlausibleTime)
{
    const TowCase &c = GetParam();
    model.TrackData.MinLapTime = 36000; // one lap of 2.5 miles at 250 mph
    enter("7").GapOnTrack = c.gapOnTrack;
    process(lapRecord("7", 1, c.lapTime, c.lapTime));
    // A lap that is not taken leaves both fields at 0, so time and lap number have to be set
    // together.
    EXPECT_EQ(car().NonTowFastTime, c.countsWithoutTow ? c.lapTime : 0);
    EXPECT_EQ(car().NonTowFastLap, c.countsWithoutTow ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Laps, NonTowLap,
    testing::Values(TowCase {70000, 90000, false}, // equal to TowThreshold: towed
        TowCase {70001, 90000, true}, TowCase {70001, 36000, false}, // not above MinLapTime
        TowCase {70001, 36001, true}));

// The names in towTimeLines stand between commas, with one at either end, and an empty text sets
// no restriction on the lines.
struct TowLinesCase
{
    const char *towTimeLines;
    int32_t minimumGap;
    int32_t minGapOnStraights;
};

class MinimumGaps : public CompletedLapTest, public testing::WithParamInterface<TowLinesCase>
{
};

TEST_P(MinimumGaps, TakeOnlyTheTowLinesForTheStraights)
{
    const TowLinesCase &c = GetParam();
    model.TowTimeLines = QString::fromLatin1(c.towTimeLines);
    gear.session().DatabaseLogging = false; // rows would reset the car's minima
    setTrack(model, 4, {u"SF"_s, u"T1"_s, u"T2"_s, u"T3"_s});
    TCompetitorInfo &car7 = enter("7");
    car7.GapOnTrack = 8000;
    // Crossing records of lap 1 arrived before its completed-lap record.
    car7.LapList.setLength(2);
    car7.LapList[1].Crossings.setLength(4);
    // The gaps at SF, T1, T2 and T3. The 0 at SF is no measurement and must not win, so the
    // overall minimum is 1000 from T2. For ",T1,T3," the straights give the smaller of 5000 and
    // 3000.
    const int64_t gaps[] = {0, 5000, 1000, 3000};
    for (int k = 0; k < 4; ++k)
        car7.LapList[1].Crossings[k].GapOnTrack = gaps[k];

    process(lapRecord("7", 1, 90000, 90000));
    EXPECT_EQ(car().MinimumGap, c.minimumGap);
    EXPECT_EQ(car().MinGapOnStraights, c.minGapOnStraights);
    EXPECT_EQ(car().LapList[1].MinGapOnStraights, c.minGapOnStraights);
    EXPECT_EQ(car().LapList[1].GapOnTrack, 8000);
}

INSTANTIATE_TEST_SUITE_P(Lines, MinimumGaps,
    testing::Values(TowLinesCase {",T1,T3,", 1000, 3000}, TowLinesCase {"", 1000, 1000},
        TowLinesCase {",SF,", 1000, 8000})); // no gap there: the car's gap stands

TEST_F(CompletedLapTest, WrittenRowsResetTheMinimaAndTellTheListeners)
{
    TCompetitorInfo &car7 = enter("7");
    car7.GapOnTrack = 8000;
    car7.LapList.setLength(2);
    car7.LapList[1].Crossings.setLength(4);
    car7.LapList[1].Crossings[1].GapOnTrack = 1000;

    process(lapRecord("7", 1, 90000, 90000));
    ASSERT_EQ(rows.logRows.size(), 1u);
    // The row gets the lap's minimum of 1000, and only then do the car's minima start again from
    // its current gap of 8000. Resetting before the write would lose the minimum of the lap.
    EXPECT_EQ(rows.logRows[0].MinimumGap, 1000);
    EXPECT_EQ(car().MinimumGap, 8000);
    EXPECT_EQ(car().MinGapOnStraights, 8000);
    EXPECT_EQ(completed, QStringList {u"7:1"_s});
}

TEST_F(CompletedLapTest, NoRowsWithoutClassOrWritesOrDatabase)
{
    // Three separate reasons for writing nothing; a round switches on one of them and restores the
    // other two.
    enum Case { NoClass, WritesOff, NoDatabase };
    for (const Case c : {NoClass, WritesOff, NoDatabase}) {
        SCOPED_TRACE(int(c));
        clearField();
        TCompetitorInfo &car7 = enter("7");
        car7.GapOnTrack = 8000;
        car7.LapList.setLength(2);
        car7.LapList[1].Crossings.setLength(4);
        car7.LapList[1].Crossings[1].GapOnTrack = 1000;
        if (c == NoClass)
            car7.ClassName.clear();
        gear.session().DatabaseLogging = c != WritesOff;
        rows.open = c != NoDatabase;

        // The lap itself is applied all the same, with result 100 and two lap entries. What hangs
        // on the written row stays out: the listener call and the reset of the minima.
        EXPECT_EQ(process(lapRecord("7", 1, 90000, 90000)), 100);
        EXPECT_TRUE(rows.sessionRows.empty());
        EXPECT_TRUE(rows.logRows.empty());
        EXPECT_TRUE(completed.isEmpty());
        EXPECT_EQ(car().MinimumGap, 1000); // kept falling: not reset
        EXPECT_EQ(car().LapList.length(), 2);
    }
}

TEST_F(CompletedLapTest, FailingListenerIsLoggedAndTheLapStands)
{
    enter("7");
    // Takes the place of the fixture's listener. Its exception must not leave the handler: the row
    // is kept, the result is still 100 and the failure becomes a single log line.
    gear.OnLapCompleted
        = [](const TCompetitorInfo &, int32_t) { throw std::runtime_error("disk full"); };
    EXPECT_EQ(process(lapRecord("7", 1, 90000, 90000)), 100);
    EXPECT_EQ(rows.logRows.size(), 1u);
    EXPECT_EQ(log, QStringList {u"*** Error in OnLapCompleted: disk full"_s});
}

TEST_F(CompletedLapTest, RowsCarryTheRecordAndTheCar)
{
    model.LiveSessionInfo.StartTime = 36000000;
    model.LiveSessionInfo.TODOffset = 1000;
    model.LiveSessionInfo.TrackTemp = 101.5;
    enter("7");
    model.LiveCompetitors[0].Tire = u"Alt"_s;
    // R.12 has the form of a session code and so goes into the row instead of the session's R1.
    // Fields 16 and 17 are both set, and the row keeps both, 1000 ms and 1 lap, although a gap
    // text shows just one of them.
    process(lapRecord("7", 1, 90000, 90000,
        {{14, "1F40"}, {15, "0"}, {16, "3E8"}, {17, "1"}, {20, ""}, {4, "R.12"}}));

    ASSERT_EQ(rows.logRows.size(), 1u);
    const CompletedLapRow &row = rows.logRows[0];
    EXPECT_EQ(row.SessionCode, u"R.12"_s);
    EXPECT_EQ(row.Number, u"7"_s);
    EXPECT_EQ(row.TransponderID, 100);
    EXPECT_EQ(row.Driver, u"Ann Driver"_s);
    EXPECT_EQ(row.Class, u"IC"_s);
    EXPECT_EQ(row.Laps, 1);
    EXPECT_EQ(row.ElapsedTime, 90000);
    // Start time, offset and elapsed time added up: 36000000 + 1000 + 90000.
    EXPECT_EQ(row.TOD, 36091000);
    EXPECT_EQ(row.TimeBLeader, 8000);
    EXPECT_EQ(row.TimeBPrec, 1000);
    EXPECT_EQ(row.LapsBPrec, 1);
    EXPECT_EQ(row.Status, u"Active"_s); // an empty field 20 reads "Active"
    EXPECT_EQ(row.TrackStatus, u"G"_s);
    EXPECT_EQ(row.StartPosition, 3);
    EXPECT_EQ(row.PushToPass, 10);
    // Copied from the car's entry, where the test put it, and not from a field of the record.
    EXPECT_EQ(row.TireType, u"Alt"_s);
    EXPECT_EQ(row.LeaderLap, 1); // the leader's lap in progress was 2 after this lap
    ASSERT_TRUE(row.Weather.has_value());
    EXPECT_EQ(row.Weather->TrackTemp, 101.5);
}

TEST_F(CompletedLapTest, SessionCodeIsTakenOnlyWhenItLooksLikeOne)
{
    model.LiveSessionInfo.SessionCode = u"LIVE"_s;
    // Accepted is "R." with one to three characters after it. The refused fields fall back to LIVE
    // even though R.123 was accepted before them, so an accepted code goes into the row without
    // replacing the session's own.
    const std::pair<const char *, const char *> cases[] = {
        {"R.1", "R.1"}, {"R.123", "R.123"}, {"R.", "LIVE"}, {"R.1234", "LIVE"}, {"R123", "LIVE"}};
    enter("7");
    int laps = 0;
    for (const auto &[field, code] : cases) {
        // A new lap number for each field, so that none is handled as a repeat of the lap before.
        ++laps;
        process(lapRecord("7", laps, laps * 90000, 90000, {{4, field}}));
        ASSERT_EQ(rows.sessionRows.size(), size_t(laps));
        EXPECT_EQ(rows.sessionRows.back().SessionCode, QString::fromLatin1(code)) << field;
    }
}

TEST_F(CompletedLapTest, RecordWithoutLapsLedChangesNothing)
{
    // Field 25 holds the laps led. When it is empty the record is given up before a car is added,
    // so the competitor list stays empty; a U in field 2 changes the result that is reported, not
    // this outcome.
    EXPECT_EQ(process(lapRecord("7", 1, 90000, 90000, {{25, ""}})), TTimeGear::ResultFailed);
    EXPECT_EQ(process(lapRecord("7", 1, 90000, 90000, {{2, "U"}, {25, ""}})),
        TTimeGear::ResultLapUpdateNoCar);
    EXPECT_EQ(model.LiveCompetitors.length(), 0);
}

TEST_F(CompletedLapTest, RecordsThatCannotBeAppliedFail)
{
    // lapRecord fills the other fields with usable values, so a failure comes from the one field
    // replaced.
    const std::pair<int, const char *> cases[] = {
        {6, ""}, // no car number
        {8, "2711"}, // lap 10001
        {13, "9"}, // best lap beyond the lap list
        {5, "3E9"}, // position 1001 for the overall order
        {10, "XYZ"}, // no number
        {10, "123456789"}, // does not fit 32 bits
    };
    for (const auto &[field, value] : cases) {
        SCOPED_TRACE(field);
        clearField();
        EXPECT_ANY_THROW(process(lapRecord("7", 1, 90000, 90000, {{field, value}})));
        // No car was entered in this test, so car() existing here means that the record had
        // already added it when the lap number was refused.
        if (field == 8) { // a lap beyond the limits never reaches the lap list
            EXPECT_EQ(car().LapList.length(), 0);
        }
    }
}

// The feed keeps the bound on the session's lap records the bridge and the import keep: a lap
// that would grow the field's lists past it is refused with its reason, and a lap the list
// already holds still comes in.
TEST_F(CompletedLapTest, LapPastTheSessionsLapRecordsIsRefused)
{
    // Twenty cars with 10000 entries each reach the limit of 200000 exactly, so there is no room
    // for a single further entry.
    for (int i = 0; i < 20; ++i)
        enter(QByteArray::number(100 + i).constData()).LapList.setLength(MaxSessionLapRecords / 20);
    ASSERT_EQ(SessionLapRecords(model), MaxSessionLapRecords);
    try {
        process(lapRecord("7", 1, 90000, 90000));
        ADD_FAILURE() << "a lap past the session's lap records was taken";
    } catch (const SessionReachError &error) {
        EXPECT_EQ(std::string(error.what()),
            "lap 1 beyond the session's lap records, 200000 of 200000 held");
    }
    // Whether the refused record added car 7 is left open; in either case it must hold no lap
    // entries.
    const int32_t seven = FindOrAddCompetitor(model, u"7"_s, -1, false);
    EXPECT_TRUE(seven < 0 || car(seven).LapList.length() == 0);
    EXPECT_EQ(SessionLapRecords(model), MaxSessionLapRecords);
    // Car 100 was entered first and so has index 0. Lap 5 lies within its 10000 entries, and the
    // total does not grow.
    EXPECT_NO_THROW(process(lapRecord("100", 5, 450000, 90000)));
    EXPECT_EQ(car(0).Laps, 5);
}

TEST_F(CompletedLapTest, UnrankedCarStaysOutOfTheOverallOrder)
{
    model.LiveSessionInfo.RunType = u"P"_s;
    enter("7");
    EXPECT_EQ(process(lapRecord("7", 1, 90000, 90000, {{5, "FFFF"}})), 100);
    // FFFF is kept as rank 65535 but is no place in the order: length 1 is slot 0 alone, as places
    // start at 1. Position 3E9, which is 1001, fails the record instead, as the test of records
    // that cannot be applied shows.
    EXPECT_EQ(car().Rank, 65535);
    EXPECT_EQ(model.OverallScoreboard.length(), 1);
}

TEST_F(CompletedLapTest, LeaderExtendsTheLeaderLapsAndOthersTheChart)
{
    enter("7");
    enter("9");
    process(lapRecord("7", 1, 90000, 90000));
    process(lapRecord("9", 1, 91500, 91500, {{5, "2"}}));

    ASSERT_EQ(model.LapChartPositions.length(), 2);
    // The chart is indexed by lap and then by position. Positions start at 1, so two cars make a
    // row of length 3.
    const DynArray<TLapInfo> &lap1 = model.LapChartPositions[1];
    ASSERT_EQ(lap1.length(), 3);
    EXPECT_EQ(lap1[1].CarNumber, u"7"_s);
    EXPECT_EQ(lap1[2].CarNumber, u"9"_s);
    EXPECT_EQ(lap1[2].ElapsedTime, 91500);
    EXPECT_EQ(lap1[2].LapStatus, u"Active"_s);
    EXPECT_EQ(model.LiveSessionInfo.LeaderNumber, u"7"_s);
    // The leader has completed lap 1 and is therefore on lap 2.
    EXPECT_EQ(model.LiveSessionInfo.LeaderCurrentLap, 2);
    ASSERT_EQ(model.LapLeaderList.length(), 2);
    EXPECT_EQ(model.LapLeaderList[1].LapTime, 90000);
    // Both cars stand in the overall order with their laps.
    ASSERT_EQ(model.OverallScoreboard.length(), 3);
    EXPECT_EQ(model.OverallScoreboard[1].CompetitorIndex, 0);
    EXPECT_EQ(model.OverallScoreboard[2].CompetitorIndex, 1);
    EXPECT_EQ(model.OverallScoreboard[2].Value, 1);
    EXPECT_EQ(car(1).LapsDown, 0);
}

TEST_F(CompletedLapTest, TrackWithoutLoopsPlacesTheCarInTheRunningOrder)
{
    for (const int lines : {2, 4}) {
        SCOPED_TRACE(lines);
        clearField();
        // Cut back to slot 0, so that the length afterwards shows whether this round placed the
        // car.
        model.RunningOrderScoreboard.setLength(1);
        setTrack(model, 2, QStringList {u"SF"_s, u"L1"_s, u"L2"_s, u"L3"_s}.mid(0, lines));
        enter("7", u"IN PIT"_s);
        process(lapRecord("7", 1, 90000, 90000)); // "Active" keeps a status "IN PIT"
        // With two lines the lap record itself returns the car to Active, stamps its last line
        // with 90000 and gives it place 1. With four lines it leaves all of this alone, although
        // the track has two sections in both rounds.
        EXPECT_EQ(car().Status, lines == 2 ? u"Active"_s : u"IN PIT"_s);
        EXPECT_EQ(car().LastLineElapsed, lines == 2 ? 90000 : 0);
        EXPECT_EQ(model.RunningOrderScoreboard.length(), lines == 2 ? 2 : 1);
        EXPECT_EQ(car().RunningPosition, lines == 2 ? 1 : 0);
    }
}

struct RollingCase
{
    const char *runType;
    bool oval;
    const char *lapTrackStatus;
    bool starts;
};

class RollingLapStart : public CompletedLapTest, public testing::WithParamInterface<RollingCase>
{
};

TEST_P(RollingLapStart, FromAGreenLapOrAnyLapOfOvalQualifying)
{
    const RollingCase &c = GetParam();
    model.LiveSessionInfo.RunType = QString::fromLatin1(c.runType);
    model.TrackData.IsOval = c.oval;
    TCompetitorInfo &car7 = enter("7");
    car7.LapList.setLength(3);
    car7.LapList[2].SectionTimes.setLength(4);
    car7.LapList[2].SectionTimes[1].SectionTime = 25000;
    // The status already stored with the lap is what decides. The record keeps its G in field 21,
    // so the yellow race lap would start a rolling lap if the record's flag were used.
    car7.LapList[2].TrackStatus = QString::fromLatin1(c.lapTrackStatus);

    process(lapRecord("7", 2, 180000, 90000));
    EXPECT_EQ(car().RollingLap.Lap, c.starts ? 2 : 0);
    if (c.starts) {
        // The rolling lap needs its own section array, or a later change to the lap's section
        // times could show in it.
        EXPECT_FALSE(car().RollingLap.SectionTimes.sharesWith(car().LapList[2].SectionTimes));
        // The car's rolling lap also becomes the session's green one, section times included, even
        // in the oval qualifying case where the lap is yellow.
        EXPECT_EQ(model.GreenRollingLap.Lap, 2);
        EXPECT_EQ(model.GreenRollingLap.SectionTimes[1].SectionTime, 25000);
    }
}

INSTANTIATE_TEST_SUITE_P(Laps, RollingLapStart,
    testing::Values(RollingCase {"R", false, "G", true}, RollingCase {"R", false, "Y", false},
        RollingCase {"Q", true, "Y", true}, RollingCase {"Q", false, "Y", false}));

TEST_F(CompletedLapTest, FuelFollowsTheFlagsAndAPitLapRefuels)
{
    model.PitInLineIndex = 1;
    TCompetitorInfo &car7 = enter("7");
    car7.FuelGreen = 2.5; // one unit a lap on the 2.5-mile track
    car7.FuelYellow = 5.0; // half a unit
    process(lapRecord("7", 1, 90000, 90000));
    EXPECT_DOUBLE_EQ(car().LapList[1].FuelUsed, 1.0);
    car().TrackStatus = u"Y"_s; // a crossing record under yellow
    process(lapRecord("7", 2, 200000, 110000, {{21, "Y"}}));
    // The total runs on from lap to lap: 1.0 so far plus 2.5 / 5.0 = 0.5 for the yellow lap.
    EXPECT_DOUBLE_EQ(car().LapList[2].FuelUsed, 1.5);
    car().TrackStatus = u"G"_s;
    // Green again, but the lap began under yellow.
    process(lapRecord("7", 3, 300000, 100000));
    EXPECT_DOUBLE_EQ(car().LapList[3].FuelUsed, 2.0);
    process(lapRecord("7", 4, 390000, 90000));
    // Begun and completed under green, this lap costs a full unit again: 2.0 + 1.0.
    EXPECT_DOUBLE_EQ(car().LapList[4].FuelUsed, 3.0);

    car().LapList.setLength(6);
    // Lap 5 is prepared before its record: index 1 is the PitInLineIndex set at the top, and its
    // crossing carries a track status. Together with the P in field 11 this drops the total from
    // 3.5 to 0 instead of adding another lap's fuel.
    car().LapList[5].Crossings.setLength(4);
    car().LapList[5].Crossings[1].TrackStatus = u"G"_s;
    car().LapList[5].FuelUsed = 3.5;
    process(lapRecord("7", 5, 520000, 130000, {{11, "P"}}));
    EXPECT_DOUBLE_EQ(car().LapList[5].FuelUsed, 0.0);
}

// The session clock, the number of timing lines that selects the limit, and the expected status,
// which is put in parentheses once the car counts as inactive.
struct StaleCase
{
    double sessionSeconds;
    int lines;
    const char *status;
};

class StaleCar : public CompletedLapTest, public testing::WithParamInterface<StaleCase>
{
};

TEST_P(StaleCar, WhileInactiveCarsAreHidden)
{
    const StaleCase &c = GetParam();
    model.HideInactive = true;
    // Set before the lap is processed, because the status is judged during that one call; nothing
    // runs afterwards that could update it.
    model.LiveSessionInfo.ElapsedSeconds = c.sessionSeconds;
    setTrack(model, 4, QStringList {u"SF"_s, u"L1"_s, u"L2"_s, u"L3"_s}.mid(0, c.lines));
    enter("7");
    process(lapRecord("7", 1, 90000, 90000));
    EXPECT_EQ(car().Status, QString::fromLatin1(c.status));
}

// Idle time is the session clock minus the lap's 90 s; the lap was 90 s.
INSTANTIATE_TEST_SUITE_P(Clocks, StaleCar,
    testing::Values(StaleCase {360, 4, "Active"}, // idle 270 s: not above three laps
        StaleCase {360.001, 4, "(Active)"}, StaleCase {225, 2, "Active"}, // 135 s idle
        StaleCase {226, 2, "(Active)"})); // above one and a half laps on few lines

TEST_F(CompletedLapTest, RegisteredHandlerDecodesCRecords)
{
    registerCompletedLapHandler(gear, hooks);
    EXPECT_TRUE(gear.handledKinds().contains('C'));
    enter("7");
    enter("9");
    // A whole line with its line end, passed through the gear and not straight to the handler. Car
    // 9 is entered second, so the 1 expected in the result matches its index and cannot be
    // mistaken for a default of 0.
    QByteArray buffer = lapRecord("9", 1, 90000, 90000) + "\r\n";
    EXPECT_EQ(gear.ProcessRecord(buffer), (RecordResult {RecordResult::Kind::CarUpdate, 1}));
    EXPECT_EQ(car(1).Laps, 1);
}

} // namespace
