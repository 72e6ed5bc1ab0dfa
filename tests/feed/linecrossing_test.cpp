/*
 * Sends $L records through TTimeGear and checks what a timing-line crossing does to the session
 * model, the log rows and the running order. The fixture builds a twelve-line track, registers the
 * crossing handler with hooks that record their calls, and offers cross() and crossText() to put a
 * record together and have it decoded. Tests reach their starting state through earlier crossings,
 * so the order of the calls within a test matters. The checks follow a record from its fields to
 * the car, lap and gap it is given, then to its row, its place in the car's lap and the passes
 * counted from the line lists.
 */
#include "feed/linecrossing.h"

#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "support/crossinglines.h"
#include "support/lapchartrows.h"
#include "trackrecordsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::feedLine;
using K = RecordResult::Kind;

// Collects the rows the handler writes; can play a missing table or a failing one.
class FakeRows : public CrossingRows
{
public:
    bool available = true;
    bool failing = false;
    std::vector<LineCrossingLogRow> rows;

    // The two ways of not writing differ: a missing table returns false quietly, while a failing
    // insert throws. Failure is tested first, so it wins if both are set.
    bool appendLineCrossingRow(const LineCrossingLogRow &row) override
    {
        if (failing)
            throw std::runtime_error("disk I/O error");
        if (!available)
            return false;
        rows.push_back(row);
        return true;
    }
};

// Positions in the name list of buildTrack; the two must be changed together. T4, PIC, PO and S9
// stand at 4, 7, 8 and 9 and have no constant here.
constexpr int32_t SF = 0, T1 = 1, T2 = 2, T3 = 3, T5 = 5, PI = 6, S10 = 10, X11 = 11;

// A 2.5-mile road course with twelve timing lines in lap order: SF (control
// line), T1 .. T5, the pit lane PI, PIC and PO, S9, S10, and X11 whose place
// is unknown. Eight plain sections run from line to line round the lap.
void buildTrack(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    track.TrackLength = 2.5;
    track.MinLapTime = 36000; // one lap at 250 mph
    track.ControlLine = u"SF"_s;
    track.PitControlLine = u"SF"_s;
    track.ControlLineIndex = SF;
    track.PitControlLineIndex = SF;
    const QStringList names = {u"SF"_s, u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s, u"T5"_s, u"PI"_s,
        u"PIC"_s, u"PO"_s, u"S9"_s, u"S10"_s, u"X11"_s};
    // Metres from the control line, in the order of the names. PO at 600 lies past SF although it
    // is filed behind PIC, because the pit lane runs across the start/finish line; -1 is the
    // unknown place.
    const double distances[] = {0, 400, 800, 1200, 1600, 2000, 2400, 2500, 600, 2800, 3200, -1};
    for (qsizetype i = 0; i < names.size(); ++i) {
        TTimeLine line;
        line.Name = names[i];
        line.TrackLine = names[i];
        line.LapDistance = distances[i];
        // Marks indices 6 to 8, that is PI, PIC and PO, as pit lines.
        line.Pit = i >= PI && i <= 8;
        line.Active = true;
        track.TimeLines.append(line);
    }
    // Only lines on the track itself take part; the pit lines and X11 bound no section.
    const QStringList ring
        = {u"SF"_s, u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s, u"T5"_s, u"S9"_s, u"S10"_s};
    for (qsizetype i = 0; i < ring.size(); ++i) {
        TSectionData section;
        section.Name = u"S%1"_s.arg(i + 1);
        section.StartLine = ring[i];
        // The remainder closes the ring: for the eighth section (7 + 1) % 8 is 0, so S8 runs from
        // S10 back to SF.
        section.EndLine = ring[(i + 1) % ring.size()];
        // An eighth of the 2.5 miles.
        section.Length = 0.3125;
        section.Enabled = true;
        section.SectionType = u"S"_s;
        track.SectionList.append(section);
    }
    track.Sections = int32_t(track.SectionList.length());
    model.PitInLineIndex = PI;
    model.PitOutLineIndex = 8;
}

class LineCrossingTest : public testing::Test
{
protected:
    // Sets up a green race in session 24R. Every outside effect of the handler goes to a recorder
    // or a fixed value, so results don't depend on the real clock, files or a database.
    LineCrossingTest()
    {
        gear.Settings.load(IniFile());
        gear.Settings.setSwitch(TimeGearSettings::SwitchMonitorTimelines, false);
        gear.Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false); // time unit 1 ms
        gear.setProgramLog([this](const QString &line) { log << line; });
        buildTrack(model);
        TSessionInfo &info = model.LiveSessionInfo;
        info.RunType = u"R"_s;
        info.SessionCode = u"24R"_s;
        info.TrackStatus = u"GREEN"_s;
        info.ElapsedSeconds = 3600;

        LineCrossingHooks hooks;
        // The hooks share ownership of the fake, so the test can go on reading the rows it
        // collects.
        hooks.rows = rows;
        // A fixed time in days with the time of day as fraction, so .25 is 06:00. It can be
        // compared exactly in the stored clocks and time stamps.
        hooks.now = [] { return 45000.25; };
        hooks.debugTrace = [this](const QString &text) { traces << text; };
        hooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        // Read at the time of the call, so a test can still set teamCars after the handler is
        // registered.
        hooks.teamCars = [this] { return teamCars; };
        // Only counts the calls, so the running order is not computed in tests that keep these
        // hooks. ModelRoutinesRunWithoutReplacements registers the handler again without them.
        hooks.UpdateRunningOrder = [this](SessionModel &, bool merge) {
            EXPECT_FALSE(merge);
            ++runningOrderCalls;
        };
        registerLineCrossing(gear, std::move(hooks));
    }

    // One $L record through the decoder; returns its result code.
    RecordResult cross(const QByteArray &number, const QByteArray &line, int64_t elapsed,
        const QByteArray &trackStatus = "G", const QByteArray &crossingStatus = "",
        const QByteArray &transponder = "1F", const QByteArray &sessionCode = "24R")
    {
        // Times travel as upper-case hex: 5000 is sent as "1388". crossText() takes the text
        // itself, for times that are unreadable or in another form.
        return crossText(number, line, QByteArray::number(elapsed, 16).toUpper(), trackStatus,
            crossingStatus, transponder, sessionCode);
    }
    RecordResult crossText(const QByteArray &number, const QByteArray &line, const QByteArray &time,
        const QByteArray &trackStatus = "G", const QByteArray &crossingStatus = "",
        const QByteArray &transponder = "1F", const QByteArray &sessionCode = "24R")
    {
        // The "A" is the field that comes back as Source in the stored crossing and in the row.
        QByteArray buffer = feedLine({"$L", "U", "x", sessionCode, number, transponder, line, "A",
            time, trackStatus, crossingStatus});
        return gear.ProcessRecord(buffer);
    }

    TCompetitorInfo &car(const QString &number)
    {
        // Looks the car up without adding it, so a car no record has created gives a negative
        // index and is reported. The tests use the returned reference no longer than up to the
        // next record, which may add a car to the list.
        const int32_t index = FindOrAddCompetitor(model, number, -1, false, -1, -1, false, {});
        EXPECT_GE(index, 0) << qPrintable(number);
        return model.LiveCompetitors[index];
    }
    const TCrossingInfo &stored(const QString &number, int32_t lap, int32_t line)
    {
        return car(number).LapList[lap].Crossings[line];
    }
    // Car numbers in the order of the line's list. The tests expect that order to follow elapsed
    // time and not the order of arrival.
    QStringList listed(int32_t line) const
    {
        QStringList numbers;
        for (const TCrossingInfo &c : model.LineCrossingList[line].Crossings)
            numbers << c.Number;
        return numbers;
    }
    // Needs at least one row, since back() is undefined on an empty vector.
    const LineCrossingLogRow &lastRow() const { return rows->rows.back(); }

    SessionModel model;
    // Refers to the model, which therefore has to be declared before it.
    TTimeGear gear {model};
    std::shared_ptr<FakeRows> rows = std::make_shared<FakeRows>();
    QStringList traces;
    QStringList log;
    QString teamCars;
    int runningOrderCalls = 0;
};

// --- decoding ---------------------------------------------------------------

struct FieldCase
{
    const char *sessionCode;
    const char *line;
    const char *crossingStatus;
    const char *expectedCode;
    const char *expectedStatus;
};
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << "code " << c.sessionCode << " line " << c.line << " status '" << c.crossingStatus << "'";
}

class LineCrossingFields : public LineCrossingTest, public testing::WithParamInterface<FieldCase>
{
};

// The cases show the rule for the session code: it counts with three to five characters and a
// point in it, otherwise the session's own 24R is used. An empty crossing status becomes P at the
// pit lines PI, PIC and PO and T elsewhere.
TEST_P(LineCrossingFields, SessionCodeAndCrossingStatus)
{
    const FieldCase &c = GetParam();
    ASSERT_EQ(cross("7", c.line, 5000, "G", c.crossingStatus, "1F", c.sessionCode), (RecordResult {K::Crossing, 0}));
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(lastRow().SessionCode, QString::fromLatin1(c.expectedCode));
    EXPECT_EQ(lastRow().CrossingStatus, QString::fromLatin1(c.expectedStatus));
    EXPECT_EQ(lastRow().TimeLine, QString::fromLatin1(c.line));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Records, LineCrossingFields, testing::Values(
    FieldCase{"1.2", "SF", "", "1.2", "T"},
    FieldCase{"1.234", "T1", "", "1.234", "T"},
    FieldCase{"12", "PI", "", "24R", "P"},       // two characters
    FieldCase{"1.2345", "PIC", "", "24R", "P"},  // six characters
    FieldCase{"ABC", "PO", "", "24R", "P"},      // no point
    FieldCase{"1.2", "PI", "T", "1.2", "T"}));   // a given status stays
// clang-format on

struct TimeCase
{
    const char *transponder;
    const char *time;
    double start; // StartDateTime
    double heartbeat; // the last heartbeat's date-time
    int32_t expectedElapsed;
};
void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << "transponder '" << c.transponder << "' time " << c.time;
}

class LineCrossingTimes : public LineCrossingTest, public testing::WithParamInterface<TimeCase>
{
};

// With an ordinary transponder and a short time, the hex value is the elapsed time itself: 4B0 is
// 1200. With transponder -1 or a nine-digit time it counts microseconds since 1970 and is set
// against the session start. A0EFE8644 is 43201234500 microseconds, or 12:00:01.2345, so a noon
// start leaves 1234 whole milliseconds. With an 11:00 start the extra hour is taken off and the
// result is the same.
TEST_P(LineCrossingTimes, NormalAndTimestampMode)
{
    const TimeCase &c = GetParam();
    model.LiveSessionInfo.StartDateTime = c.start;
    model.LiveSessionInfo.TimeOfDay = c.heartbeat;
    ASSERT_EQ(crossText("7", "T1", c.time, "G", "", c.transponder), (RecordResult {K::Crossing, 0}));
    EXPECT_EQ(lastRow().ElapsedTime, c.expectedElapsed);
}

// Day 25569 is 1 January 1970 when days are counted from 30 December 1899; the half day makes it
// noon.
constexpr double Noon1970 = 25569.5;
constexpr double Eleven1970 = 25569.5 - 1.0 / 24.0;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Records, LineCrossingTimes, testing::Values(
    TimeCase{"1F", "4B0", 0, 0, 1200},                          // time units
    TimeCase{"1F", "ZZ", 0, 0, 0},                              // unreadable: 0
    TimeCase{" 1F ", "4B0", 0, 0, 1200},
    TimeCase{"-1", "4B0", 25569.0, 25569.0, 1},                 // 1200 microseconds after 1970
    TimeCase{"1F", "A0EFE8644", Noon1970, Noon1970, 1234},      // nine digits: 12:00:01.2345
    TimeCase{"1F", "A0EFE8644", Eleven1970, Eleven1970, 1234})); // clock one hour ahead
// clang-format on

TEST_F(LineCrossingTest, TimestampModeStartsTheSessionClockAndFailsOnBadTime)
{
    // 1.5 s after the moment the session clock is started at (45000.25).
    model.LiveSessionInfo.TimeOfDay = 45000.25;
    ASSERT_EQ(crossText("7", "T1", "5F6EA0E045B60", "G", "", "-1"), (RecordResult {K::Crossing, 0}));
    EXPECT_EQ(model.LiveSessionInfo.StartDateTime, 45000.25);
    EXPECT_NEAR(lastRow().ElapsedTime, 1500, 1); // a day count near 45000 holds 0.6 ms

    // An unreadable time rejects the record in this mode, and no row is written. In the normal
    // mode the same kind of text counts as 0 and the crossing goes through.
    EXPECT_EQ(crossText("7", "T2", "XYZ", "G", "", "-1"), RecordResult {K::Rejected});
    EXPECT_EQ(rows->rows.size(), 1u);
}

// Blanks around the number are ignored and 1F is read as hex 31; text that isn't a number gives
// -1.
TEST_F(LineCrossingTest, TransponderIsReadAsHexOrMinusOne)
{
    cross("7", "T1", 1000, "G", "", " 1F ");
    EXPECT_EQ(lastRow().TransponderID, 31);
    EXPECT_EQ(car(u"7"_s).TransponderID, 31);
    cross("8", "T1", 2000, "G", "", "none");
    EXPECT_EQ(lastRow().TransponderID, -1);
}

// --- car and line -----------------------------------------------------------

TEST_F(LineCrossingTest, UnknownLineNamesNoCarAndLeavesTheLinesAlone)
{
    // copy() gives the list elements of its own. A plain assignment could share them, and the loop
    // below would compare the list with itself.
    const DynArray<TTimeLine> before = model.TrackData.TimeLines.copy();
    EXPECT_EQ(cross("7", "ZZ", 5000), RecordResult {K::None});
    const DynArray<TTimeLine> &after = model.TrackData.TimeLines;
    ASSERT_EQ(after.length(), before.length());
    for (int64_t i = 0; i < after.length(); ++i) {
        EXPECT_EQ(after[i].Name, before[i].Name);
        EXPECT_EQ(after[i].LastCar, before[i].LastCar);
        EXPECT_EQ(after[i].LastCrossingElapsed, before[i].LastCrossingElapsed);
    }
    EXPECT_TRUE(rows->rows.empty());
    EXPECT_TRUE(model.LineCrossingList.isEmpty());
    // A record without a car number is dropped the same way, even on a known line.
    EXPECT_EQ(cross("", "T1", 5000), RecordResult {K::None});
}

// Two entries carry number 5, so number and transponder alone don't decide. The one whose QStatus
// is Qualifying wins; once neither has it, the later entry, index 1, is taken.
TEST_F(LineCrossingTest, QualifyingRunPicksTheRecordOnItsAttempt)
{
    model.LiveSessionInfo.RunName = u"Corvo Qualifying"_s;
    model.LiveSessionInfo.RunType = u"Q"_s;
    for (int i = 0; i < 2; ++i) {
        const int32_t index = int32_t(model.LiveCompetitors.append(TCompetitorInfo {}));
        TCompetitorInfo &c = model.LiveCompetitors[index];
        c.Number = u"5"_s;
        c.TransponderID = 31;
        c.ClassIndex = -1;
        c.QStatus = i == 0 ? u"Qualifying"_s : u"Waiting"_s;
    }
    EXPECT_EQ(cross("5", "T1", 5000), (RecordResult {K::Crossing, 0}));
    model.LiveCompetitors[0].QStatus = u"Done"_s;
    EXPECT_EQ(cross("5", "T2", 6000), (RecordResult {K::Crossing, 1})); // none qualifies: the last match
}

// --- gaps and the timing line -------------------------------------------------

TEST_F(LineCrossingTest, SecondCarGetsGapAndPriorCar)
{
    cross("7", "T1", 100000);
    // No car has crossed T1 yet, so the gap is measured from 0 and equals the elapsed time itself.
    EXPECT_EQ(car(u"7"_s).GapOnTrack, 100000); // first crossing of the line
    EXPECT_EQ(car(u"7"_s).PriorCar, u""_s);
    cross("12", "T1", 101200);
    // 101200 - 100000, the time since the previous car at the same line.
    EXPECT_EQ(car(u"12"_s).GapOnTrack, 1200);
    EXPECT_EQ(car(u"12"_s).PriorCar, u"7"_s);
    EXPECT_EQ(stored(u"12"_s, 0, T1).PriorCar, u"7"_s);
    EXPECT_EQ(stored(u"12"_s, 0, T1).GapOnTrack, 1200);
    const TTimeLine &line = model.TrackData.TimeLines[T1];
    EXPECT_EQ(line.LastCar, u"12"_s);
    EXPECT_EQ(line.LastCrossingElapsed, 101200);
    EXPECT_EQ(line.LastCrossingClock, 45000.25);
}

// The record arrives second but happened first, 4000 against 5000. A negative gap is not stored:
// it stays 0, a trace reports it, and the line keeps its later time.
TEST_F(LineCrossingTest, OlderCrossingGetsNoGapAndLeavesTheLineState)
{
    model.LiveSessionInfo.StartTime = 36000000;
    cross("7", "T1", 5000);
    const TTimeLine before = model.TrackData.TimeLines[T1];
    cross("12", "T1", 4000);
    EXPECT_EQ(car(u"12"_s).GapOnTrack, 0);
    EXPECT_EQ(car(u"12"_s).PriorCar, u""_s);
    const TTimeLine &after = model.TrackData.TimeLines[T1];
    EXPECT_EQ(after.LastCrossingElapsed, 5000);
    EXPECT_EQ(after.LastCrossing, before.LastCrossing);
    EXPECT_EQ(after.LastCar, u"12"_s); // the last car is taken whatever the time
    ASSERT_FALSE(traces.isEmpty());
    EXPECT_EQ(traces.last(),
        u"Negative GapOnTrack: #12 LAP:0 TL:T1 Previous Time:5000 Current Time:4000"_s);
    EXPECT_EQ(listed(T1), (QStringList {u"12"_s, u"7"_s}));
}

// In practice a pit line leaves the car's own gap and prior car as the last track line set them,
// and only the stored crossing gets the new gap. In a race the car takes it too: 301500 - 300000
// is 1500.
TEST_F(LineCrossingTest, PitLineGapCountsOnlyInRaces)
{
    model.LiveSessionInfo.RunType = u"P"_s;
    cross("7", "T1", 1000);
    car(u"7"_s).PriorCar = u"3"_s;
    cross("7", "PI", 300000);
    EXPECT_EQ(car(u"7"_s).GapOnTrack, 1000);
    EXPECT_EQ(car(u"7"_s).PriorCar, u"3"_s);
    EXPECT_EQ(stored(u"7"_s, 0, PI).GapOnTrack, 300000); // the crossing has its gap

    model.LiveSessionInfo.RunType = u"R"_s;
    cross("8", "PI", 301500);
    EXPECT_EQ(car(u"8"_s).GapOnTrack, 1500);
    EXPECT_EQ(car(u"8"_s).PriorCar, u"7"_s);
}

struct TowCase
{
    const char *towLines;
    const char *line;
    bool counts;
};
void PrintTo(const TowCase &c, std::ostream *os)
{
    *os << "tow lines '" << c.towLines << "' line " << c.line;
}

class LineCrossingTow : public LineCrossingTest, public testing::WithParamInterface<TowCase>
{
};

// TowTimeLines holds line names enclosed in commas, and an empty list lets the line count. Zero
// stands for "no gap yet" and not for the smallest gap, otherwise the first value could never be
// taken.
TEST_P(LineCrossingTow, MinimumGapOnlyAtTowLines)
{
    const TowCase &c = GetParam();
    model.TowTimeLines = QString::fromLatin1(c.towLines);
    cross("7", c.line, 10000);
    cross("12", c.line, 10400); // gap 400: the first value is taken
    EXPECT_EQ(car(u"12"_s).MinGapOnStraights, c.counts ? 400 : 0);
    // 10500 - 10400: the gap is measured from car 12, the last to cross, and not from this car's
    // own earlier crossing.
    cross("7", c.line, 10500); // gap 100 replaces 10000
    EXPECT_EQ(car(u"7"_s).MinGapOnStraights, c.counts ? 100 : 0);
    cross("12", c.line, 11000); // gap 500 does not replace 400
    EXPECT_EQ(car(u"12"_s).MinGapOnStraights, c.counts ? 400 : 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, LineCrossingTow, testing::Values(
    TowCase{",T1,T3,", "T1", true},
    TowCase{",T1,T3,", "T2", false},
    TowCase{"", "T2", true}));
// clang-format on

// --- laps at the start/finish line ------------------------------------------

TEST_F(LineCrossingTest, FirstCrossingBeforeTheMinimumLapTimeCountsNoLap)
{
    cross("7", "SF", 30000);
    EXPECT_EQ(car(u"7"_s).Laps, 0);
    EXPECT_EQ(car(u"7"_s).CurrentLap, 1); // the car is on its first lap now
    EXPECT_EQ(car(u"7"_s).LapStartElapsed, 30000);

    cross("12", "SF", 40000);
    EXPECT_EQ(car(u"12"_s).Laps, 1);
    EXPECT_EQ(car(u"12"_s).ElapsedTime, 40000);
    EXPECT_EQ(car(u"12"_s).CurrentLap, 1);

    cross("7", "SF", 110000);
    EXPECT_EQ(car(u"7"_s).Laps, 1);
    EXPECT_EQ(car(u"7"_s).CurrentLap, 2);
    EXPECT_EQ(car(u"7"_s).LapList[1].TrackStatus, u"G"_s); // the lap it ends
    EXPECT_EQ(stored(u"7"_s, 2, SF).Lap, 2); // kept with the lap it starts
}

// A car that crosses the line at the start itself begins its first lap there as a later car
// does; the same crossing sent again begins none.
TEST_F(LineCrossingTest, FirstCrossingAtElapsedZeroBeginsTheFirstLap)
{
    cross("7", "SF", 0);
    EXPECT_EQ(car(u"7"_s).Laps, 0);
    EXPECT_EQ(car(u"7"_s).CurrentLap, 1);
    // The crossing is kept with the lap it begins, although an elapsed time of 0 looks the same as
    // an empty slot.
    EXPECT_EQ(stored(u"7"_s, 1, SF).ElapsedTime, 0);
    cross("7", "SF", 0);
    EXPECT_EQ(car(u"7"_s).CurrentLap, 1);
    cross("7", "SF", 90000);
    EXPECT_EQ(car(u"7"_s).Laps, 1);
    EXPECT_EQ(car(u"7"_s).CurrentLap, 2);
}

TEST_F(LineCrossingTest, CheckeredCarGainsNoLapButItsTimeMoves)
{
    cross("7", "SF", 100000);
    ASSERT_EQ(car(u"7"_s).Laps, 1);
    // Set by hand: with status K on the car, the next crossing of the line updates its time but
    // adds no lap.
    car(u"7"_s).TrackStatus = u"K"_s;
    cross("7", "SF", 190000, "C");
    EXPECT_EQ(car(u"7"_s).Laps, 1);
    EXPECT_EQ(car(u"7"_s).ElapsedTime, 190000);
    EXPECT_EQ(car(u"7"_s).TrackStatus, u"K"_s); // "C" never replaces the status
}

// With track status U in the session the lap is counted but not finished: elapsed time becomes -1,
// no new lap begins, and LastCrossingTOD takes the feed's time of day.
TEST_F(LineCrossingTest, UnknownTrackStateKeepsTheLapOpen)
{
    model.LiveSessionInfo.TrackStatus = u"U"_s;
    model.LiveSessionInfo.FeedTOD = 123456;
    cross("7", "SF", 100000);
    EXPECT_EQ(car(u"7"_s).Laps, 1);
    EXPECT_EQ(car(u"7"_s).ElapsedTime, -1);
    EXPECT_EQ(car(u"7"_s).LastCrossingTOD, 123456);
    EXPECT_EQ(car(u"7"_s).CurrentLap, 0);
}

struct LateCase
{
    int64_t elapsed;
    const char *expectedStatus;
};
void PrintTo(const LateCase &c, std::ostream *os)
{
    *os << "elapsed " << c.elapsed;
}

class LineCrossingLate : public LineCrossingTest, public testing::WithParamInterface<LateCase>
{
};

// The crossing at 800000 comes first, so the second record is late. Its own status R is ignored in
// favour of the flag period that covers its time: yellow began at 600000, so 700000 gives Y and
// 500000 gives G.
TEST_P(LineCrossingLate, TakesTheFlagPeriodOfItsOwnTime)
{
    TFlagInfo green;
    green.TrackStatus = u"G"_s;
    TFlagInfo yellow;
    yellow.TrackStatus = u"Y"_s;
    yellow.StartElapsed = 600000;
    model.FlagPeriods = {green, yellow};
    cross("7", "T3", 800000, "Y");
    cross("7", "T2", GetParam().elapsed, "R");
    EXPECT_EQ(lastRow().TrackStatus, QString::fromLatin1(GetParam().expectedStatus));
}

INSTANTIATE_TEST_SUITE_P(
    Periods, LineCrossingLate, testing::Values(LateCase {700000, "Y"}, LateCase {500000, "G"}));

// Lap 1 runs from 100000 to 190000 and lap 2 has begun. A crossing at 150000 lies within lap 1, so
// it is filed there and the car's current lap stays 2.
TEST_F(LineCrossingTest, LateCrossingBelongsToTheLapItHappenedIn)
{
    cross("7", "SF", 100000);
    cross("7", "SF", 190000);
    cross("7", "T1", 200000);
    ASSERT_EQ(car(u"7"_s).CurrentLap, 2);
    car(u"7"_s).LapList[1].ElapsedTime = 190000; // as the completed lap stores it
    cross("7", "T2", 150000); // sent late: on lap 1
    EXPECT_EQ(lastRow().Lap, 1);
    EXPECT_EQ(stored(u"7"_s, 1, T2).ElapsedTime, 150000);
    EXPECT_EQ(car(u"7"_s).CurrentLap, 2);
}

// --- pit status -------------------------------------------------------------

struct PitCase
{
    const char *statusBefore;
    int32_t line;
    const char *crossingStatus;
    const char *trackStatus;
    int32_t pitStart;
    int32_t pitEnd;
    bool oval;
    const char *expectedStatus;
    const char *expectedCrossing;
};
void PrintTo(const PitCase &c, std::ostream *os)
{
    *os << c.statusBefore << " line " << c.line << " '" << c.crossingStatus << "' '"
        << c.trackStatus << "' lane " << c.pitStart << ".." << c.pitEnd << (c.oval ? " oval" : "");
}

class LineCrossingPit : public LineCrossingTest, public testing::WithParamInterface<PitCase>
{
};

TEST_P(LineCrossingPit, StatusFromPitLaneAndTrackStatus)
{
    const PitCase &c = GetParam();
    // Creates the car, so that its status can be set before the record under test.
    cross("7", "SF", 1000);
    car(u"7"_s).Status = QString::fromLatin1(c.statusBefore);
    // The lane runs from the in line to the out line in index order and may pass the end of the
    // list: 9 to 2 covers 9, 10, 11, 0, 1 and 2, so S10 and T1 lie in it and T5 does not.
    model.PitInLineIndex = c.pitStart;
    model.PitOutLineIndex = c.pitEnd;
    model.TrackData.IsOval = c.oval;
    // Records name their line, so the index in the case is turned into the name first.
    const QByteArray line = model.TrackData.TimeLines[c.line].Name.toLatin1();
    cross("7", line, 50000, c.trackStatus, c.crossingStatus);
    EXPECT_EQ(car(u"7"_s).Status, QString::fromLatin1(c.expectedStatus));
    EXPECT_EQ(lastRow().CrossingStatus, QString::fromLatin1(c.expectedCrossing));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LineCrossingPit, testing::Values(
    PitCase{"In Pit", T3, "T", "G", 2, 5, false, "In Pit", "P"},   // still in the pit lane
    PitCase{"In Pit", T3, "T", "G", 4, 6, false, "Active", "P"},   // the lane lies elsewhere
    PitCase{"In Pit", T1, "T", "G", 0, 2, false, "Active", "T"},   // T1 is no pit-side line
    PitCase{"Active", S10, "P", "G", 9, 2, false, "In Pit", "P"},  // lane wraps past SF
    PitCase{"Active", T1, "P", "Y", 9, 2, false, "In Pit", "P"},
    PitCase{"Active", T5, "P", "G", 9, 2, false, "Active", "P"},
    PitCase{"Active", T5, "P", "U", 9, 9, false, "In Pit", "P"},   // lane of one line
    PitCase{"Active", T5, "P", "K", 9, 2, true, "In Pit", "P"},    // oval
    PitCase{"Active", S10, "P", "W", 9, 2, false, "Active", "P"},  // other letters: unchanged
    PitCase{"In Pit", T5, "T", "", 9, 2, false, "In Pit", "T"},
    PitCase{"In Pit", T5, "T", "R", 9, 2, false, "Active", "T"}));
// clang-format on

TEST_F(LineCrossingTest, PitInCommitmentUnderCautionIsReported)
{
    model.LiveSessionInfo.PitLaneStatus = u'O';
    EXPECT_EQ(cross("7", "PIC", 50000, "Y"), (RecordResult {K::Crossing, 0}));
    EXPECT_EQ(gear.FeedStatusText, u"Car 7 Crossed PIC under Caution."_s);
    EXPECT_EQ(car(u"7"_s).Int4472, 50000);
    EXPECT_EQ(car(u"7"_s).String4464, u"YO"_s);

    cross("7", "PIC", 60000, "G");
    EXPECT_EQ(gear.FeedStatusText, u""_s);
    EXPECT_EQ(car(u"7"_s).Int4472, 60000);
    EXPECT_EQ(car(u"7"_s).String4464, u"GO"_s);
}

// The pit control line is SF here, the same as the control line, so the stop is counted at PI.
// Status W adds none, and once the pits have a control line of their own, SFP, crossing PI no
// longer counts.
TEST_F(LineCrossingTest, PitStopIsCountedAtPitInWithoutOwnPitControlLine)
{
    cross("7", "PI", 50000, "G");
    EXPECT_EQ(car(u"7"_s).PitStops, 1);
    cross("7", "PI", 150000, "W");
    EXPECT_EQ(car(u"7"_s).PitStops, 1);
    model.TrackData.PitControlLine = u"SFP"_s;
    cross("7", "PI", 250000, "G");
    EXPECT_EQ(car(u"7"_s).PitStops, 1);
}

// --- the crossing store -----------------------------------------------------

TEST_F(LineCrossingTest, CrossingIsStoredAndMovesTheCar)
{
    TSessionInfo &info = model.LiveSessionInfo;
    info.StartTime = 36000000;
    info.TODOffset = 5;
    info.StartDate = 45000;
    cross("7", "SF", 100000);
    car(u"7"_s).PushToPassRemaining = 150;
    cross("7", "T2", 130000, "Y", "", "1F");
    const TCompetitorInfo &c = car(u"7"_s);
    const TCrossingInfo &x = stored(u"7"_s, 1, T2);
    EXPECT_EQ(x.Number, u"7"_s);
    EXPECT_EQ(x.ElapsedTime, 130000);
    EXPECT_EQ(x.TOD, 36130005);
    EXPECT_EQ(x.TrackStatus, u"Y"_s);
    EXPECT_EQ(x.CrossingStatus, u"T"_s);
    EXPECT_EQ(x.Source, u"A"_s);
    EXPECT_EQ(x.TimeLine, u"T2"_s);
    EXPECT_EQ(x.Lap, 1);
    EXPECT_EQ(x.OT_Remain, 150);
    EXPECT_DOUBLE_EQ(x.CrossingDateTime, 45000.0 + 36130000.0 / 86400000.0);
    EXPECT_EQ(c.TimeIntoLap, 30000);
    EXPECT_EQ(c.Telemetry.LastLineName, u"T2"_s);
    EXPECT_EQ(c.Telemetry.LastLineIndex, T2);
    EXPECT_EQ(c.Telemetry.LastLineTime, 130000);
    EXPECT_EQ(c.Telemetry.TrackLineIndex, T2);
    EXPECT_EQ(c.Telemetry.String384, u"Y"_s);
    EXPECT_EQ(c.Telemetry.Double324, 800.0);
    EXPECT_EQ(c.Telemetry.CurrentSectionIndex, 2); // S3 starts at T2
    // One update for each of the two crossings.
    EXPECT_EQ(runningOrderCalls, 2);

    const LineCrossingLogRow &row = lastRow();
    EXPECT_EQ(row.TOD, 36130005);
    EXPECT_EQ(row.TimeToLine, 30000);
    EXPECT_EQ(row.OT_Remain, 150);
    EXPECT_EQ(row.Lap, 1);
    EXPECT_EQ(row.TimeStamp, 45000.25);
}

TEST_F(LineCrossingTest, ModelRoutinesRunWithoutReplacements)
{
    LineCrossingHooks plain;
    plain.carSettingsFolders = [] { return CarSettingsFolders {}; };
    // Registering again replaces the hooks of the fixture, so the model's own running order and
    // gap text are at work from here on, and the fake gets no rows.
    registerLineCrossing(gear, std::move(plain));
    cross("A", "T1", 1000);
    cross("B", "T1", 2000);
    cross("C", "T2", 2500);
    const QStringList numbers = {u"C"_s, u"A"_s, u"B"_s}; // further round the lap first
    // Three cars and an unused place 0, so places can be used directly as indices.
    ASSERT_EQ(model.RunningOrderScoreboard.length(), 4);
    for (int p = 1; p <= 3; ++p) {
        const TCompetitorInfo &placed
            = model.LiveCompetitors[model.RunningOrderScoreboard[p].CompetitorIndex];
        EXPECT_EQ(placed.Number, numbers[p - 1]);
        EXPECT_EQ(placed.RunningPosition, p);
    }
    // 2000 - 1000 at T1, shown in seconds with three decimals.
    EXPECT_EQ(car(u"B"_s).GapOnTrackText, u"1.000"_s);
    EXPECT_EQ(stored(u"B"_s, 0, T1).LeaderLap, 2); // its running position when it crossed
}

// X11 has no known distance, so it can't say where the car is. The row and the line's list still
// get the crossing, but the car's position, its lap and the running order don't.
TEST_F(LineCrossingTest, LineOfUnknownPlaceIsLoggedButDoesNotMoveTheCar)
{
    cross("7", "T1", 10000);
    cross("7", "X11", 20000);
    EXPECT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(car(u"7"_s).Telemetry.LastLineName, u"T1"_s);
    EXPECT_EQ(car(u"7"_s).LapList[0].Crossings[X11].ElapsedTime, 0);
    EXPECT_EQ(runningOrderCalls, 1);
    EXPECT_EQ(listed(X11), QStringList {u"7"_s});
}

// The third pass of SF starts lap 3 at 300000. The time 305000 falls into that lap but before T1
// at 310000, which the car has already crossed, so the record counts as a repeat. A late crossing
// that falls into an earlier lap is stored instead.
TEST_F(LineCrossingTest, RepeatedCrossingIsTracedAndNotStored)
{
    for (int lap = 1; lap <= 3; ++lap)
        cross("7", "SF", 100000 * lap);
    cross("7", "T1", 310000);
    ASSERT_EQ(car(u"7"_s).CurrentLap, 3);
    const int callsBefore = runningOrderCalls;
    // Clears what the setup crossings may have traced, so the single trace below belongs to the
    // repeat.
    traces.clear();
    cross("7", "T2", 305000);
    ASSERT_EQ(traces.size(), 1);
    EXPECT_TRUE(traces[0].startsWith(u"repeat $L:$L\u00a6U\u00a6x\u00a624R\u00a67"_s));
    EXPECT_EQ(stored(u"7"_s, 3, T2).ElapsedTime, 0);
    EXPECT_EQ(runningOrderCalls, callsBefore);
    EXPECT_EQ(car(u"7"_s).Telemetry.LastLineName, u"T1"_s);
    // Three at SF, one at T1 and the repeat.
    EXPECT_EQ(rows->rows.size(), 5u); // logged all the same
}

// S3 ends at T3, and its time of day is already known when the car gets there. The session start
// is worked back from it: 50000000 - 1000000 = 49000000.
TEST_F(LineCrossingTest, StartTimeComesFromTheSectionTimeOfDay)
{
    cross("7", "T1", 1000);
    TCompetitorInfo &c = car(u"7"_s);
    c.Telemetry.CurrentSectionIndex = 2; // S3: T2 -> T3
    // One entry for each of the eight sections, so that index 2 exists.
    c.LapList[0].SectionTimes.setLength(8);
    c.LapList[0].SectionTimes[2].TOD = 50000000;
    cross("7", "T3", 1000000);
    EXPECT_EQ(model.LiveSessionInfo.StartTime, 49000000);
}

// --- the LineCrossingLog row ------------------------------------------------

TEST_F(LineCrossingTest, RowCarriesTheCarValues)
{
    cross("7", "T1", 5000, "G", "", "1F", "1.2");
    TCompetitorInfo &c = car(u"7"_s);
    c.Driver = u"A. Driver"_s;
    c.OTEvent = 4;
    c.QTotalTime = 90000;
    model.LiveSessionInfo.LeaderCurrentLap = 6;
    cross("7", "T2", 9000, "Y");
    const LineCrossingLogRow &row = lastRow();
    EXPECT_EQ(row.SessionCode, u"24R"_s);
    EXPECT_EQ(row.Number, u"7"_s);
    EXPECT_EQ(row.Driver, u"A. Driver"_s);
    EXPECT_EQ(row.Source, u"A"_s);
    EXPECT_EQ(row.ElapsedTime, 9000);
    EXPECT_EQ(row.TrackStatus, u"Y"_s);
    EXPECT_EQ(row.LeaderLap, 6);
    EXPECT_EQ(row.OT_Event, 4);
    EXPECT_EQ(row.GapOnTrack, 9000);
    EXPECT_EQ(row.TimeToLine, 9000);
    EXPECT_EQ(row.QTimeToLine, 99000);
}

TEST_F(LineCrossingTest, EarlierCrossingTakesItsLeaderLapFromTheLapChart)
{
    const auto chartRow
        = [](int32_t elapsed) { return test::LeaderChartRow(u"1"_s, elapsed); };
    // The index is the lap and the value the time at which the leader completed it; lap 4 with 0
    // is not completed yet.
    model.LapChartPositions = {
        DynArray<TLapInfo> {}, chartRow(150000), chartRow(250000), chartRow(350000), chartRow(0)};
    cross("7", "SF", 100000);
    cross("7", "SF", 200000);
    // Makes the crossing at 300000 lie before the car's last counted time, so the current leader
    // lap would be wrong for it. The chart has 250000 for lap 2 and 350000 for lap 3, so the
    // leader was on lap 3.
    car(u"7"_s).ElapsedTime = 400000; // a lap already counted later on
    cross("7", "T3", 300000);
    EXPECT_EQ(lastRow().Lap, 2);
    EXPECT_EQ(lastRow().LeaderLap, 3); // the leader completed lap 2 before, lap 3 after
}

struct WriteCase
{
    bool writesEnabled;
    bool tableAvailable;
    bool failing;
    size_t expectedRows;
    bool logged;
};
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << "writes " << c.writesEnabled << " table " << c.tableAvailable << " failing "
        << c.failing;
}

class LineCrossingWrites : public LineCrossingTest, public testing::WithParamInterface<WriteCase>
{
};

// The model has to be updated the same way whether or not the row is written. Only a failing
// insert leaves a message in the program log; disabled writes and a missing table are normal
// states and pass without one.
TEST_P(LineCrossingWrites, ModelStepsRunWhateverHappensToTheRow)
{
    const WriteCase &c = GetParam();
    gear.session().DatabaseLogging = c.writesEnabled;
    rows->available = c.tableAvailable;
    rows->failing = c.failing;
    EXPECT_EQ(cross("7", "T1", 5000), (RecordResult {K::Crossing, 0}));
    EXPECT_EQ(rows->rows.size(), c.expectedRows);
    EXPECT_EQ(
        log.filter(u"*** LineCrossingLog row of car 7 not written"_s).size(), c.logged ? 1 : 0);
    EXPECT_EQ(car(u"7"_s).Telemetry.LastLineName, u"T1"_s);
    EXPECT_EQ(stored(u"7"_s, 0, T1).ElapsedTime, 5000);
    EXPECT_EQ(runningOrderCalls, 1);
    EXPECT_EQ(listed(T1), QStringList {u"7"_s});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LineCrossingWrites, testing::Values(
    WriteCase{true, true, false, 1, false},
    WriteCase{false, true, false, 0, false},   // database writes off
    WriteCase{true, false, false, 0, false},   // no session database
    WriteCase{true, true, true, 0, true}));    // the insert fails
// clang-format on

// --- crossing lists and passes ----------------------------------------------

class LineCrossingPasses : public LineCrossingTest, public testing::WithParamInterface<const char *>
{
};

// C is last at T2 and first at T3, but its T3 record arrives after those of A and B. The passes
// must be found from the times in the line lists: two for C and one against each of the others,
// and none outside a race.
TEST_P(LineCrossingPasses, EarlierCrossingCountsPassesOnlyInRaces)
{
    // Converted to text before comparing, because == on two char pointers would compare addresses.
    const bool race = QString::fromLatin1(GetParam()) == u"R"_s;
    model.LiveSessionInfo.RunType = QString::fromLatin1(GetParam());
    cross("A", "T2", 100);
    cross("B", "T2", 200);
    cross("C", "T2", 300); // behind A and B at T2
    cross("A", "T3", 1500);
    cross("B", "T3", 2000);
    cross("C", "T3", 1000); // and in front of both at T3
    EXPECT_EQ(listed(T3), (QStringList {u"C"_s, u"A"_s, u"B"_s}));
    const TLineCrossings &entry = model.LineCrossingList[T3];
    // The line's entry names the car that is last in time, B at 2000, and not C, whose record came
    // last.
    EXPECT_EQ(entry.Number, u"B"_s);
    EXPECT_EQ(entry.LastElapsed, 2000);
    EXPECT_EQ(entry.TimeLine, u"T3"_s);

    EXPECT_EQ(car(u"C"_s).LapList[0].Passes, race ? 2 : 0);
    EXPECT_EQ(car(u"A"_s).LapList[0].TimesPassed, race ? 1 : 0);
    EXPECT_EQ(car(u"B"_s).LapList[0].TimesPassed, race ? 1 : 0);
    const int32_t s3 = FindSectionIndex(model, u"S3"_s); // T2 -> T3 ends here
    const DynArray<TSectionTimes> &cSections = car(u"C"_s).LapList[0].SectionTimes;
    // Stops the test here if the section list is too short, before it is indexed.
    ASSERT_GT(cSections.length(), s3);
    EXPECT_EQ(cSections[s3].Passes, race ? 2 : 0);
    const DynArray<TSectionTimes> &aSections = car(u"A"_s).LapList[0].SectionTimes;
    ASSERT_GT(aSections.length(), s3);
    EXPECT_EQ(aSections[s3].TimesPassed, race ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(RunTypes, LineCrossingPasses, testing::Values("R", "P", "Q"));

// C is in front of A at both lines, 50 against 100 and 1000 against 1500. Its records arrive
// later, but arriving later is not being behind, so no pass is counted.
TEST_F(LineCrossingTest, CarAlreadyBehindAtThePreviousLineIsNotPassed)
{
    cross("A", "T2", 100);
    cross("C", "T2", 50); // C was ahead at T2 already
    cross("A", "T3", 1500);
    cross("C", "T3", 1000);
    EXPECT_EQ(car(u"C"_s).LapList[0].Passes, 0);
    EXPECT_EQ(car(u"A"_s).LapList[0].TimesPassed, 0);
}

// Blanks around the first entry are ignored, so 12 is the car that is copied; car 7 in second
// place leaves the copy empty.
TEST_F(LineCrossingTest, OnlyTheFirstTeamCarIsCopied)
{
    teamCars = u" 12 ,7"_s;
    cross("7", "T1", 1000);
    EXPECT_TRUE(model.TeamCarInfo.Number.isEmpty());
    cross("12", "T1", 2000);
    EXPECT_EQ(model.TeamCarInfo.Number, u"12"_s);
    EXPECT_EQ(model.TeamCarInfo.Telemetry.LastLineName, u"T1"_s);
}

TEST_F(LineCrossingTest, LastLineBeforeTheFinishIsPlacedOnce)
{
    TTrackData &track = model.TrackData;
    cross("7", "T1", 1000);
    // A distance of 0 marks T5 as not yet placed. A car that comes from T5 to SF shows it to be
    // the last line, so it is put 10 m before the end of the lap: 2.5 * 1609.344 - 10 = 4013.36 m.
    track.TimeLines[T5].LapDistance = 0.0;
    car(u"7"_s).Telemetry.LastLineIndex = T5;
    cross("7", "SF", 100000);
    // Looked up by name, because placing the line may move it to another index.
    const int32_t t5 = FindOrAddTimeLine(model, u"T5"_s, false);
    ASSERT_GE(t5, 0);
    EXPECT_DOUBLE_EQ(track.TimeLines[t5].LapDistance, 2.5 * 1609.344 - 10.0);
    EXPECT_EQ(car(u"7"_s).Telemetry.LastLineName, u"SF"_s);
}

// The rebuild that places the last line files it at the end of the lap, and every line after
// its old place one place up: what the cars crossed before keeps its own line.
TEST_F(LineCrossingTest, CrossingsKeepTheirLinesWhenTheLastLineIsPlaced)
{
    model.TrackData.TimeLines[T5].LapDistance = 0.0;
    // Builds the track once with T5 at distance 0, which files it at index 1. The crossings below
    // are therefore stored under indices that the later rebuild changes.
    ASSERT_TRUE(BuildTrackModel(model, false, {}));
    ASSERT_EQ(FindOrAddTimeLine(model, u"T5"_s, false), 1) << "T5 filed next to SF";
    cross("8", "T2", 5000);
    cross("7", "T2", 5200);
    cross("8", "T3", 9000);
    cross("7", "T3", 9300);
    cross("8", "T5", 60000);
    cross("7", "T5", 60400);
    // This crossing follows T5 and so triggers the placing, after both cars have crossings stored
    // on lines that move.
    cross("7", "SF", 100000);

    const int32_t t5 = FindOrAddTimeLine(model, u"T5"_s, false);
    ASSERT_GT(t5, FindOrAddTimeLine(model, u"T3"_s, false)) << "the rebuild moved T5";
    EXPECT_DOUBLE_EQ(model.TrackData.TimeLines[t5].LapDistance, 2.5 * 1609.344 - 10.0);
    EXPECT_EQ(test::MisfiledCrossings(model).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(model).join(u", "_s).toStdString(),
        "7 SF 100000, 8 T2 5000, 7 T2 5200, 8 T3 9000, 7 T3 9300, 8 T5 60000, 7 T5 60400");
    // Car 8 sent nothing after T5, so its last line index is right only if the rebuild renumbers
    // all cars and not just the one that crossed.
    EXPECT_EQ(car(u"8"_s).Telemetry.LastLineIndex, t5);
}

} // namespace
} // namespace vantrel
