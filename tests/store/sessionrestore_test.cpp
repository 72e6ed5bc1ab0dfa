/*
 * Checks that a session stored in a database comes back as the right live model. A test writes
 * sessions, entries, laps, sections or crossings through the fixture's RestoreDatabase, sets
 * options or model values beforehand where they matter, calls RestoreSession and compares the
 * cars, laps and track data it filled. The tests follow the order of the restore: choice of the
 * session, then cars, laps, and sections with crossings, and last the progress reports. Some run a
 * single phase a second time on the restored model, after clearing its results, to see what that
 * phase yields by itself.
 */
#include "store/sessionrestore.h"

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/tracklookups.h"
#include "restorefixture.h"
#include "store/restorephases.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::RestoreDatabase;

// The row builders and storeRoadCourse share this code; a row under another code belongs to
// another session and is not restored with this one.
const QString Code = u"R1"_s;

// Builds a plain entry. Cases that need a NULL or a special column store this row first and then
// overwrite the column with setColumns.
CompetitorEntryRow entry(const QString &number, int32_t transponder, const QString &code = Code)
{
    CompetitorEntryRow row;
    row.SessionCode = code;
    row.Number = number;
    row.TransponderID = transponder;
    row.StartPosition = 0;
    row.FullName = u"Ann Lee"_s;
    row.Class = u"PRO"_s;
    return row;
}

// A completed lap as the lap record writes it: lap n of 90 s laps, run clear of traffic.
CompletedLapRow lap(const QString &number, int32_t transponder, int32_t n, int64_t lapTime = 90000)
{
    CompletedLapRow row;
    row.SessionCode = Code;
    row.Number = number;
    row.TransponderID = transponder;
    row.Rank = 1;
    row.Laps = n;
    // Elapsed time counts 90 s a lap whatever lapTime is passed, so lap 2 has ElapsedTime 180000
    // and TOD 36180000 even when its LapTime is 88000.
    row.ElapsedTime = int64_t(n) * 90000;
    row.TOD = 36000000 + row.ElapsedTime;
    row.LapTime = lapTime;
    row.LapStatus = u"T"_s;
    row.FastTime = lapTime;
    // A row names itself as the fastest lap unless the test overrides FastTime and FastLap.
    row.FastLap = n;
    row.TrackStatus = u"G"_s;
    row.Status = u"Active"_s;
    // Both gaps lie far above the 70000 threshold of the tow test, so a lap counts as towed there
    // only when the test lowers one of them.
    row.GapOnTrack = 200000;
    row.MinGapOnStraights = 200000;
    return row;
}

SectionLogRow section(const QString &number, int32_t transponder, int32_t lap, const QString &name,
    int32_t time, int32_t elapsed)
{
    SectionLogRow row;
    row.SessionCode = Code;
    row.Number = number;
    row.TransponderID = transponder;
    row.Lap = lap;
    row.Section = name;
    row.SectionTime = time;
    row.ElapsedTime = elapsed;
    row.TrackStatus = u"G"_s;
    row.Status = u"T"_s;
    return row;
}

// Gives each test a fresh folder, database, model and options. Nothing is stored by SetUp, so a
// test must store its session first, unless it wants to see an empty SessionInfo.
class Restore : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        store = std::make_unique<RestoreDatabase>(m_dir.path());
        ASSERT_TRUE(store->database.isOpen());
        // These are set before the restore because the model is passed in already made; the gap
        // test changes Decimals to show that it does not decide the digits.
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.Decimals = 3;
        options.carFolders = {m_dir.path(), m_dir.path()};
        options.trackContext.dataFolder = m_dir.path();
        options.databaseFile = store->database.fileName();
    }

    void storeRoadCourse(
        const QString &code = Code, double start = 45000.5, const QString &runType = u"R"_s)
    {
        // S1 to S4 form a closed loop from SF back to SF. L2 runs from PI to PO beside that loop,
        // and the pit stop test stores its passages under this name.
        store->storeSession(code, start, runType,
            {{u"S1", 0.5, u"SF", u"T1"}, {u"S2", 1.0, u"T1", u"T2"}, {u"S3", 0.3, u"T2", u"T3"},
                {u"S4", 0.2, u"T3", u"SF"}, {u"L2", 0.1, u"PI", u"PO"}});
    }

    RestoreResult restore()
    {
        // The model is not cleared first, so values a test has put into it, such as classes, a
        // FastTime or a speed, are what the restore starts from. A cancelled restore also reports
        // completed, so the cancel tests can use this helper too.
        RestoreResult result = RestoreSession(model, store->db(), options);
        EXPECT_TRUE(result.completed) << result.error.toStdString();
        return result;
    }

    int32_t carIndex(const QString &number, int32_t transponder = -1)
    {
        // The first false asks for a lookup only, so a car that was not restored gives a negative
        // index instead of being added. Transponder -1 searches by number alone.
        return FindOrAddCompetitor(
            model, number, -1, false, transponder, -1, false, {m_dir.path(), m_dir.path()});
    }
    const TCompetitorInfo &car(const QString &number, int32_t transponder = -1)
    {
        const int32_t index = carIndex(number, transponder);
        // A GoogleTest ASSERT needs a void function, so a missing car is reported by an exception,
        // which fails the test before a negative index is used.
        if (index < 0)
            throw std::runtime_error("car not restored: " + number.toStdString());
        return model.LiveCompetitors[index];
    }

    // Runs one phase again for one car of the restored model, so that a test sees what the
    // phase itself leaves before the closing recomputation of the best laps.
    template<typename Phase> void runPhase(Phase phase, int32_t index)
    {
        const QSqlDatabase db = store->db();
        RestoreContext context {model, db, options};
        // The phase is called without RestoreSession around it, so the crossing flag and both
        // clocks have to be set up here before it runs.
        context.crossingTable = true;
        context.restoreClock.start();
        context.phaseClock.start();
        phase(context, index);
    }

    // Stands before store because members are destroyed in reverse order: the database object goes
    // first, then its folder.
    QTemporaryDir m_dir;
    std::unique_ptr<RestoreDatabase> store;
    SessionModel model;
    RestoreOptions options;
};

// --- Choice of the session ---------------------------------------------------------------

struct SessionChoiceCase
{
    // 0 asks for no particular start. A start that no session has is treated in the same way, and
    // the latest session is taken.
    double startDateTime;
    const char16_t *code;
};

// Restore already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base. The other parameterised fixtures below are
// built alike.
class RestoreSessionChoice : public Restore, public testing::WithParamInterface<SessionChoiceCase>
{
};

TEST_P(RestoreSessionChoice, PicksTheSessionByItsStart)
{
    storeRoadCourse(u"P1"_s, 45000.25, u"P"_s);
    // The latest session is stored in the middle, so picking simply the first or the last row
    // would fail the cases that expect R1.
    storeRoadCourse(u"R1"_s, 45002.5, u"R"_s);
    storeRoadCourse(u"Q1"_s, 45001.5, u"Q"_s);
    store->storeEntry(entry(u"1"_s, 11, u"P1"_s));
    store->storeEntry(entry(u"2"_s, 12, u"R1"_s));
    store->storeEntry(entry(u"3"_s, 13, u"Q1"_s));
    options.startDateTime = GetParam().startDateTime;

    restore();

    const QString code = QString::fromUtf16(GetParam().code);
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, code);
    EXPECT_EQ(model.LiveSessionInfo.RunType, code.left(1));
    ASSERT_EQ(model.LiveCompetitors.length(), 1);
    // Each session has one car with a number of its own, so the number shows that the entries were
    // read for the chosen session and not for a neighbour.
    EXPECT_EQ(model.LiveCompetitors[0].Number,
        QString(code == u"P1"_s   ? u"1"_s
                : code == u"R1"_s ? u"2"_s
                                  : u"3"_s));
    EXPECT_EQ(model.TrackData.SessionCode, code);
    EXPECT_GE(FindSectionIndex(model, u"S2"_s), 0);
}

INSTANTIATE_TEST_SUITE_P(StartDateTimes, RestoreSessionChoice,
    testing::Values(SessionChoiceCase {0, u"R1"}, // the latest start
        SessionChoiceCase {45001.5, u"Q1"}, SessionChoiceCase {45000.25, u"P1"},
        SessionChoiceCase {44000, u"R1"})); // no such start: the latest

TEST_F(Restore, EmptySessionInfoKeepsTheHeaderCode)
{
    // No session is stored in this test. The code already in the model is then the only way to
    // find the entry, and the restore must not blank it.
    model.LiveSessionInfo.SessionCode = Code;
    store->storeEntry(entry(u"5"_s, 15));
    restore();
    EXPECT_EQ(model.LiveSessionInfo.SessionCode, Code);
    EXPECT_EQ(model.LiveCompetitors.length(), 1);
}

// --- Phase 1: cars ---------------------------------------------------------------------------

struct NameCase
{
    const char16_t *fullName;
    // An empty optional becomes a NULL column, which is not the same as a stored empty text.
    std::optional<const char16_t *> firstName;
    std::optional<const char16_t *> lastName;
    const char16_t *expectedFirst;
    const char16_t *expectedLast;
    const char16_t *expectedDriver; // the name the windows show in full
};

class RestoreNames : public Restore, public testing::WithParamInterface<NameCase>
{
};

// With both parts NULL the full name is split after the blank, which stays with the first name:
// "Ann Lee" gives "Ann " and "Lee". A single word goes to the last name. Stored parts win over the
// split, but Driver keeps the full name.
TEST_P(RestoreNames, SplitsTheFullNameUnlessBothPartsAreStored)
{
    const NameCase &c = GetParam();
    storeRoadCourse();
    store->storeEntry(entry(u"7"_s, 17));
    const auto text = [](std::optional<const char16_t *> v) {
        return v ? QVariant(QString::fromUtf16(*v)) : QVariant();
    };
    store->setColumns(u"Competitors"_s, {{u"Number"_s, u"7"_s}},
        {{u"FullName"_s, QString::fromUtf16(c.fullName)}, {u"FirstName"_s, text(c.firstName)},
            {u"LastName"_s, text(c.lastName)}});
    restore();
    EXPECT_EQ(car(u"7"_s).FirstName, QString::fromUtf16(c.expectedFirst));
    EXPECT_EQ(car(u"7"_s).LastName, QString::fromUtf16(c.expectedLast));
    EXPECT_EQ(car(u"7"_s).Driver, QString::fromUtf16(c.expectedDriver));
}

INSTANTIATE_TEST_SUITE_P(Names, RestoreNames,
    testing::Values(NameCase {u"Ann Lee", std::nullopt, std::nullopt, u"Ann ", u"Lee", u"Ann Lee"},
        NameCase {u"Lee", std::nullopt, std::nullopt, u"", u"Lee", u"Lee"},
        NameCase {u"Ann Lee", u"Anna", u"Leigh", u"Anna", u"Leigh", u"Ann Lee"},
        NameCase {u"S\u00F8ren Duarte", std::nullopt, std::nullopt, u"S\u00F8ren ", u"Duarte",
            u"S\u00F8ren Duarte"}));

// ClassNr is used as an index into the class list. AM and GT take 0 and 1, number 5 stretches the
// list to six entries with 2 to 4 left blank, and PRO is named at 5. Car 6 has no number, so LMP
// is looked up by name and appended at 6.
TEST_F(Restore, ClassNumberGrowsTheClassListAndNoNumberFindsTheClassByName)
{
    storeRoadCourse();
    FindOrAddClass(model, u"AM"_s, true, m_dir.path());
    FindOrAddClass(model, u"GT"_s, true, m_dir.path());
    store->storeEntry(entry(u"5"_s, 15));
    store->setColumns(u"Competitors"_s, {{u"Number"_s, u"5"_s}}, {{u"ClassNr"_s, 5}});
    store->storeEntry(entry(u"6"_s, 16));
    store->setColumns(
        u"Competitors"_s, {{u"Number"_s, u"6"_s}}, {{u"Class"_s, u"LMP"_s}, {u"ClassNr"_s, {}}});
    // The cars start from none while the two classes added above stay in the model.
    model.LiveCompetitors.setLength(0);

    restore();

    ASSERT_EQ(model.ClassList.length(), 7);
    EXPECT_EQ(model.ClassList[0].Name, u"AM"_s);
    for (int i = 2; i <= 4; ++i)
        EXPECT_TRUE(model.ClassList[i].Name.isEmpty()) << i;
    EXPECT_EQ(model.ClassList[5].Name, u"PRO"_s);
    EXPECT_EQ(car(u"5"_s).ClassIndex, 5);
    EXPECT_EQ(model.ClassList[6].Name, u"LMP"_s);
    EXPECT_EQ(car(u"6"_s).ClassIndex, 6);
}

TEST_F(Restore, TransponderTellsCarsOfOneNumberApart)
{
    storeRoadCourse();
    store->storeEntry(entry(u"9"_s, 19));
    store->storeEntry(entry(u"9"_s, 29));
    store->storeEntry(entry(u"4"_s, 14));
    // A NULL transponder comes back as -1, the same value that means "any" in a lookup.
    store->setColumns(u"Competitors"_s, {{u"Number"_s, u"4"_s}}, {{u"TransponderID"_s, {}}});
    restore();
    ASSERT_EQ(model.LiveCompetitors.length(), 3);
    EXPECT_GE(carIndex(u"9"_s, 19), 0);
    EXPECT_GE(carIndex(u"9"_s, 29), 0);
    EXPECT_NE(carIndex(u"9"_s, 19), carIndex(u"9"_s, 29));
    EXPECT_EQ(car(u"4"_s).TransponderID, -1); // found by number alone
}

TEST_F(Restore, PreviousBestAndFastTimeMakeTheOverallBest)
{
    storeRoadCourse();
    store->storeEntry(entry(u"3"_s, 13));
    store->storeEntry(entry(u"8"_s, 18));
    // 0 stands for no earlier best. Taken as a time it would beat 61000, so car 3 must end with
    // its FastTime, while the 60000 of car 8 is a real time and wins.
    store->setColumns(u"Competitors"_s, {{u"Number"_s, u"3"_s}}, {{u"PrevBestTime"_s, 0}});
    store->setColumns(u"Competitors"_s, {{u"Number"_s, u"8"_s}}, {{u"PrevBestTime"_s, 60000}});
    for (const QString &number : {u"3"_s, u"8"_s}) {
        // The car is added before the restore with the number and transponder of its stored entry,
        // so that the restore fills this car and keeps the FastTime set below.
        const int32_t index = FindOrAddCompetitor(
            model, number, -1, true, number == u"3"_s ? 13 : 18, -1, false, options.carFolders);
        model.LiveCompetitors[index].FastTime = 61000;
    }
    restore();
    EXPECT_EQ(car(u"3"_s).OverallBestTime, 61000);
    EXPECT_EQ(car(u"8"_s).OverallBestTime, 60000);
}

struct GapCase
{
    const char16_t *runType;
    int32_t lapsBehind;
    int32_t timeBehind;
    int32_t digits;
    const char16_t *diff;
};

class RestoreGaps : public Restore, public testing::WithParamInterface<GapCase>
{
};

// In a race a car that is laps down shows the laps, "2 L", and the time is ignored; in qualifying
// the time is shown even with laps behind. A car with neither has an empty text.
TEST_P(RestoreGaps, GapTextsFollowTheRunType)
{
    const GapCase &c = GetParam();
    store->storeSession(Code, 45000.5, QString::fromUtf16(c.runType), {{u"S1", 2.0, u"SF", u"SF"}});
    store->storeEntry(entry(u"2"_s, 12));
    CompletedLapRow row = lap(u"2"_s, 12, 3);
    row.LapsBLeader = c.lapsBehind;
    row.TimeBLeader = c.timeBehind;
    // The gaps to the leader and to the car ahead are given the same values, so one expected text
    // serves for both Diff and Gap.
    row.LapsBPrec = c.lapsBehind;
    row.TimeBPrec = c.timeBehind;
    store->storeLap(row);
    // Differs from the digits of the cases that show a time: 1500 becomes "1.500" with 3 digits
    // and "1.50" with 2, so the option decides and not this field.
    model.LiveSessionInfo.Decimals = 4;
    options.digits = c.digits;
    restore();
    EXPECT_EQ(car(u"2"_s).Diff, QString::fromUtf16(c.diff));
    EXPECT_EQ(car(u"2"_s).Gap, QString::fromUtf16(c.diff));
}

INSTANTIATE_TEST_SUITE_P(RunTypes, RestoreGaps,
    testing::Values(GapCase {u"R", 2, 1500, 3, u"2 L"}, GapCase {u"R", 0, 1500, 3, u"1.500"},
        GapCase {u"Q", 2, 1500, 3, u"1.500"}, GapCase {u"Q", 0, 1500, 2, u"1.50"},
        // The leader: no car ahead, as the live lap record leaves it.
        GapCase {u"R", 0, 0, 4, u""}, GapCase {u"Q", 0, 0, 4, u""}));

// Calls the lookup directly, without a database. Values outside the known codes, here 113, 0 and
// -1, must give UNKNOWN and not fail.
TEST_F(Restore, QualifyingStatusCodesHaveTheirTexts)
{
    const std::pair<int64_t, const char16_t *> cases[] = {{100, u"Qualifying"},
        {104, u"Qualified - Bump Day"}, {109, u"Failed To Qualify - Bump Day"},
        {112, u"No Attempt"}, {113, u"UNKNOWN"}, {0, u"UNKNOWN"}, {-1, u"UNKNOWN"}};
    for (const auto &[code, text] : cases)
        EXPECT_EQ(RestoredQualifyingStatus(code), QString::fromUtf16(text)) << code;
}

TEST_F(Restore, QualifyingRowFillsTheRunAndItsLaps)
{
    storeRoadCourse(Code, 45000.5, u"Q"_s);
    store->storeEntry(entry(u"6"_s, 16));
    store->storeLap(lap(u"6"_s, 16, 2));
    QualifyingSessionRow q;
    q.SessionCode = Code;
    q.Number = u"6"_s;
    q.TransponderID = 16;
    q.QRank = 4;
    q.WUTime = 95000;
    q.L1Time = 91000;
    q.L2Time = 90500;
    // The sum of the two timed laps, 91000 + 90500; the warm-up lap is not part of it.
    q.QTime = 181500;
    q.QLaps = 2;
    q.QStatus = 104;
    store->storeQualifying(q);
    restore();
    const TCompetitorInfo &c = car(u"6"_s);
    EXPECT_EQ(c.QualifyingPosition, 4);
    // Five places whatever number of laps was run: the warm-up at index 0 and timed lap n at index
    // n, so index 2 holds L2Time.
    ASSERT_EQ(c.QLapTimes.length(), 5);
    EXPECT_EQ(c.QLapTimes[0].LapTime, 95000);
    EXPECT_EQ(c.QLapTimes[2].LapTime, 90500);
    EXPECT_EQ(c.QTotalTime, 181500);
    EXPECT_EQ(c.QLaps, 2);
    EXPECT_EQ(c.QStatus, u"Qualified - Bump Day"_s);
}

// Rows of a feed that sent two cars one place and skipped another: each car stands once in the
// restored order, no place blank. Outside a race the total laps are the field's laps, as live.
TEST_F(Restore, OverallOrderHoldsEachCarOnceAndQualifyingCountsTheFieldsLaps)
{
    storeRoadCourse(Code, 45000.5, u"Q"_s);
    const struct
    {
        const char16_t *number;
        int32_t rank;
        int32_t laps;
    } rows[] = {{u"71", 1, 5}, {u"17", 1, 4}, {u"69", 3, 5}, {u"9", 5, 3}};
    // Cars 71 and 17 both claim place 1, and nobody claims 2 or 4. The restore has to close this
    // up to places 1 to 4.
    int32_t transponder = 10;
    for (const auto &r : rows) {
        const QString number = QString::fromUtf16(r.number);
        store->storeEntry(entry(number, ++transponder));
        for (int32_t n = 1; n <= r.laps; ++n) {
            CompletedLapRow row = lap(number, transponder, n);
            row.Rank = r.rank;
            store->storeLap(row);
        }
    }
    restore();
    QStringList order;
    // Places count from 1, so entry 0 of the scoreboard is passed over.
    for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p) {
        const int32_t index = model.OverallScoreboard[p].CompetitorIndex;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, model.LiveCompetitors.length());
        order << model.LiveCompetitors[index].Number;
        // The stored rank is replaced by the place in the order: car 9 was stored with rank 5 and
        // ends with 4.
        EXPECT_EQ(model.LiveCompetitors[index].Rank, p);
    }
    EXPECT_EQ(order.size(), 4);
    EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), 4);
    // Only the last two places are fixed. The two cars that share rank 1 may stand in either
    // order.
    EXPECT_EQ(order.mid(2), (QStringList {u"69"_s, u"9"_s}));
    // The laps of the whole field are added up: 5 + 4 + 5 + 3.
    EXPECT_EQ(model.LiveSessionInfo.RaceLaps, 17);
}

TEST_F(Restore, SpeedsNeedATrackLengthAndALapTime)
{
    store->storeSession(Code, 45000.5, u"R"_s, {{u"S1", 2.0, u"SF", u"SF"}}, 2.0);
    store->storeEntry(entry(u"1"_s, 11));
    store->storeEntry(entry(u"2"_s, 12));
    store->storeLap(lap(u"1"_s, 11, 3, 72000));
    store->storeLap(lap(u"2"_s, 12, 3, 72000));
    // Car 2 keeps its lap but loses the time in its Session row. Without a time no speed can be
    // worked out, so the 33 set below has to survive the restore.
    store->setColumns(u"Session"_s, {{u"Number"_s, u"2"_s}}, {{u"LapTime"_s, {}}});
    const int32_t second
        = FindOrAddCompetitor(model, u"2"_s, -1, true, 12, -1, false, options.carFolders);
    model.LiveCompetitors[second].LastLapSpeed = 33;
    restore();
    // 2.0 * 3600 / 72 gives 100.
    EXPECT_DOUBLE_EQ(car(u"1"_s).LastLapSpeed, 100.0); // 2 miles in 72 s
    EXPECT_DOUBLE_EQ(car(u"1"_s).BestLapSpeed, 100.0);
    EXPECT_DOUBLE_EQ(car(u"2"_s).LastLapSpeed, 33);

    SessionModel flat;
    flat.LiveSessionInfo.TimeUnit = 1;
    // The track length is 0 here although S1 still has 2.0, so the speeds must stay 0. R2 starts
    // later than R1, which is why the unchanged options now pick it.
    store->storeSession(u"R2"_s, 45001.5, u"R"_s, {{u"S1", 2.0, u"SF", u"SF"}}, 0.0);
    CompletedLapRow other = lap(u"1"_s, 11, 3, 72000);
    other.SessionCode = u"R2"_s;
    store->storeLap(other);
    CompetitorEntryRow otherEntry = entry(u"1"_s, 11, u"R2"_s);
    store->storeEntry(otherEntry);
    ASSERT_TRUE(RestoreSession(flat, store->db(), options).completed);
    ASSERT_EQ(flat.LiveCompetitors.length(), 1);
    EXPECT_EQ(flat.LiveCompetitors[0].LastLapSpeed, 0);
    EXPECT_EQ(flat.LiveCompetitors[0].BestLapSpeed, 0);
}

TEST_F(Restore, FirstTeamCarNumberIsRestoredAsTheTeamCar)
{
    storeRoadCourse();
    store->storeEntry(entry(u"7"_s, 17));
    store->storeEntry(entry(u"12"_s, 112));
    store->storeLap(lap(u"12"_s, 112, 1));
    // The blanks around the numbers are dropped and the first number counts, although car 7 was
    // stored first.
    options.teamCarNumbers = u" 12 , 7"_s;
    restore();
    ASSERT_GE(model.TeamCarIndex, 0);
    EXPECT_EQ(model.LiveCompetitors[model.TeamCarIndex].Number, u"12"_s);
    EXPECT_EQ(model.TeamCarInfo.Number, u"12"_s);
    EXPECT_EQ(model.TeamCarInfo.LapList[1].LapTime, 90000);

    // A fresh model, so that the team car found above cannot carry over into this second restore.
    SessionModel other;
    options.teamCarNumbers = u"99"_s;
    ASSERT_TRUE(RestoreSession(other, store->db(), options).completed);
    EXPECT_EQ(other.TeamCarIndex, -1);
    EXPECT_EQ(other.LiveCompetitors.length(), 2); // a missing team car is not added
}

TEST_F(Restore, StintsComeInStartOrderWithTheirStopTimes)
{
    storeRoadCourse();
    store->storeEntry(entry(u"4"_s, 14));
    // The later stint is stored first, so the order checked below cannot come from the order of
    // the rows.
    store->storeStint(Code, u"4"_s, 14, u"Bo"_s, 30, 41, 100000, 90000);
    store->storeStint(Code, u"4"_s, 14, u"Al"_s, 1, 29, 0, 2610000);
    restore();
    const DynArray<TStint> &stints = car(u"4"_s).Stints;
    ASSERT_EQ(stints.length(), 2);
    EXPECT_EQ(stints[0].DriverName, u"Al"_s);
    EXPECT_EQ(stints[0].StopTime, 2610000);
    EXPECT_EQ(stints[1].DriverName, u"Bo"_s);
    EXPECT_EQ(stints[1].StopTime, 0); // ends before it starts
    EXPECT_EQ(stints[1].StartLap, 30);
}

TEST_F(Restore, CancelDuringCarsKeepsTheCarsReadWithoutLaps)
{
    storeRoadCourse();
    for (const QString &number : {u"1"_s, u"2"_s, u"3"_s}) {
        store->storeEntry(entry(number, number.toInt()));
        store->storeLap(lap(number, number.toInt(), 1));
        store->storeLap(lap(number, number.toInt(), 2));
        store->storeStint(Code, number, number.toInt(), u"Al"_s, 1, 2, 0, 180000);
    }
    int reports = 0;
    // Returns false once, at the second report of phase 1. By then one car has been read in full,
    // and that car must stay in the model.
    options.progress
        = [&reports](const RestoreProgress &p) { return !(p.phase == 1 && ++reports == 2); };
    const RestoreResult result = restore();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.endText.startsWith(u"Loaded Session "_s));
    // Laps comes from the car's Session row and the stint is read along with the car, so both are
    // there although the lap phase never filled a time.
    ASSERT_EQ(model.LiveCompetitors.length(), 1);
    const TCompetitorInfo &first = model.LiveCompetitors[0];
    EXPECT_EQ(first.Laps, 2);
    EXPECT_EQ(first.Stints.length(), 1);
    for (const TLapTimes &l : first.LapList)
        EXPECT_EQ(l.LapTime, 0) << l.Lap; // no SessionLog row was read
}

TEST_F(Restore, AbortFlagStopsBeforeTheNextCar)
{
    storeRoadCourse();
    store->storeEntry(entry(u"1"_s, 1));
    store->storeEntry(entry(u"2"_s, 2));
    // The options hold only a pointer to the flag, so it must outlive the restore call. It is set
    // from the start, so not even the first car is read.
    std::atomic<bool> abort {true};
    options.abort = &abort;
    const RestoreResult result = restore();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(model.LiveCompetitors.length(), 0);
}

// --- Phase 2: laps ---------------------------------------------------------------------------

TEST_F(Restore, LapListKeepsHolesAndLaterRowsOverwrite)
{
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    // The lap number is added to the time, so lap 5 has 90005 and a row that lands in the wrong
    // place shows up.
    for (int32_t n : {1, 2, 5})
        store->storeLap(lap(u"5"_s, 15, n, 90000 + n));
    CompletedLapRow again = lap(u"5"_s, 15, 2, 88000);
    again.Driver = u"Bo"_s;
    store->storeLapLog(again);
    restore();
    const TCompetitorInfo &c = car(u"5"_s);
    // The lap number is the index, so the list reaches from 0 to 5. The places without a row keep
    // Lap 0 and LapTime 0, and code that walks the list has to expect them.
    ASSERT_EQ(c.LapList.length(), 6);
    for (int32_t hole : {0, 3, 4}) {
        EXPECT_EQ(c.LapList[hole].LapTime, 0) << hole;
        EXPECT_EQ(c.LapList[hole].Lap, 0) << hole;
    }
    EXPECT_EQ(c.LapList[5].Lap, 5);
    EXPECT_EQ(c.LapList[5].LapTime, 90005);
    EXPECT_EQ(c.LapList[2].LapTime, 88000);
    EXPECT_EQ(c.LapList[2].Driver, u"Bo"_s);
}

// Lap 1 has no TOD, so it gets StartTime plus ElapsedTime, 50000000 + 3600000 = 53600000. Lap 2
// has neither value and is dropped with one log line. Lap 3 shows that the rows after it are still
// read.
TEST_F(Restore, MissingTodIsTakenFromTheElapsedTimeAndRowsWithoutEitherAreSkipped)
{
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    store->storeLap(lap(u"5"_s, 15, 1));
    store->storeLap(lap(u"5"_s, 15, 2));
    store->storeLap(lap(u"5"_s, 15, 3));
    store->setColumns(
        u"SessionLog"_s, {{u"Laps"_s, 1}}, {{u"TOD"_s, {}}, {u"ElapsedTime"_s, 3600000}});
    store->setColumns(u"SessionLog"_s, {{u"Laps"_s, 2}}, {{u"TOD"_s, {}}, {u"ElapsedTime"_s, {}}});
    store->setColumns(u"SessionInfo"_s, {{u"SessionCode"_s, Code}}, {{u"StartTime"_s, 50000000}});
    const RestoreResult result = restore();
    const TCompetitorInfo &c = car(u"5"_s);
    EXPECT_EQ(c.LapList[1].TOD, 3600000 + 50000000);
    EXPECT_EQ(c.LapList[2].LapTime, 0); // skipped, and the restore went on
    EXPECT_EQ(c.LapList[3].LapTime, 90000);
    // One line, for lap 2 only: filling in the TOD of lap 1 is no cause for a message.
    ASSERT_EQ(result.log.size(), 1);
    EXPECT_TRUE(result.log[0].startsWith(u"*** "_s));
}

struct RankCase
{
    // 0 means that no start position is known, so it must not count as the best position.
    int64_t startPosition;
    std::vector<int32_t> ranks;
    int32_t best;
    int32_t worst;
};

class RestoreRanks : public Restore, public testing::WithParamInterface<RankCase>
{
};

TEST_P(RestoreRanks, LapRanksMoveBestAndWorstPosition)
{
    storeRoadCourse();
    CompetitorEntryRow e = entry(u"5"_s, 15);
    e.StartPosition = GetParam().startPosition;
    store->storeEntry(e);
    int32_t n = 0;
    for (int32_t rank : GetParam().ranks) {
        CompletedLapRow row = lap(u"5"_s, 15, ++n);
        row.Rank = rank;
        row.StartPosition = GetParam().startPosition;
        store->storeLap(row);
    }
    restore();
    EXPECT_EQ(car(u"5"_s).BestPosition, GetParam().best);
    EXPECT_EQ(car(u"5"_s).WorstPosition, GetParam().worst);
}

// Start 6 with ranks 5, 3, 8 spans 3 to 8. Start 0 is left out, so 4 and 7 stand alone. Start 2
// with the single rank 4 keeps 2 as the best, since the start position counts too.
INSTANTIATE_TEST_SUITE_P(Positions, RestoreRanks,
    testing::Values(
        RankCase {6, {5, 3, 8}, 3, 8}, RankCase {0, {4, 7}, 4, 7}, RankCase {2, {4}, 2, 4}));

TEST_F(Restore, FasterLapOutOfTheTowBecomesTheBestNoTowLap)
{
    storeRoadCourse();
    // A lap is out of the tow only when both of its gaps are above this value; a gap equal to it
    // already counts as towed.
    model.TowThreshold = 70000;
    store->storeEntry(entry(u"5"_s, 15));
    CompletedLapRow slow = lap(u"5"_s, 15, 1, 95000);
    CompletedLapRow fast = lap(u"5"_s, 15, 2, 91000);
    CompletedLapRow towed = lap(u"5"_s, 15, 3, 89000);
    towed.MinGapOnStraights = 70000; // at the threshold: in the tow
    CompletedLapRow close = lap(u"5"_s, 15, 4, 89500);
    close.GapOnTrack = 65000;
    CompletedLapRow pit = lap(u"5"_s, 15, 5, 88000);
    pit.LapStatus = u"P"_s;
    // Five laps compete. 88000 drops out as a pit lap, 89000 and 89500 for their gaps, and of the
    // other two 91000 on lap 2 beats 95000.
    for (CompletedLapRow *row : {&slow, &fast, &towed, &close, &pit}) {
        row->FastTime = 88000;
        row->FastLap = 5;
        store->storeLap(*row);
    }
    restore();
    const int32_t index = carIndex(u"5"_s);
    TCompetitorInfo &c = model.LiveCompetitors[index];
    // The first restore has already filled these. They are cleared so that the values checked
    // below come from the second run of the lap phase alone.
    c.NonTowFastTime = 0;
    c.NonTowFastLap = 0;
    model.LiveSessionInfo.BestValidLapCar = index;
    runPhase(RestoreLapTimes, index);
    EXPECT_EQ(c.NonTowFastTime, 91000);
    EXPECT_EQ(c.NonTowFastLap, 2);
    EXPECT_EQ(c.NonTowFastLapRecord.LapTime, 91000);
}

struct OverallBestCase
{
    int64_t practice;
    int64_t fastTime;
    int64_t overallBest;
    int64_t expected;
    // The lap on which the best time was driven, or -1 when the time comes from PrevBestTime and
    // so from no lap of this session.
    int32_t expectedLap;
};

class RestoreOverallBest : public Restore, public testing::WithParamInterface<OverallBestCase>
{
};

// The smallest of PrevBestTime, FastTime and OverallBestTime wins, with 0 meaning unknown. A
// practice time of 59000 beats 60000 and has no lap, while one of 62000 loses to the 60000 of lap
// 3.
TEST_P(RestoreOverallBest, SettlesOnTheSmallestKnownTime)
{
    const OverallBestCase &c = GetParam();
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    store->setColumns(u"Competitors"_s, {{u"Number"_s, u"5"_s}}, {{u"PrevBestTime"_s, qint64(c.practice)}});
    // The row is lap 3 and the builder names it as the fastest lap too, which is where the
    // expected lap 3 comes from.
    CompletedLapRow row = lap(u"5"_s, 15, 3, c.fastTime);
    row.OverallBestTime = c.overallBest;
    store->storeLap(row);
    restore();
    EXPECT_EQ(car(u"5"_s).OverallBestTime, c.expected);
    EXPECT_EQ(car(u"5"_s).Int558, c.expectedLap);
}

INSTANTIATE_TEST_SUITE_P(Times, RestoreOverallBest,
    testing::Values(OverallBestCase {59000, 60000, 61000, 59000, -1},
        OverallBestCase {0, 60000, 61000, 60000, 3},
        OverallBestCase {62000, 60000, 61000, 60000, 3},
        OverallBestCase {59000, 60000, 0, 59000, -1})); // 0 is no overall best yet

// --- Phase 3: sections and crossings ---------------------------------------------------------

TEST_F(Restore, SectionTimesFillLapsOptimalLapAndSessionBests)
{
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    store->storeEntry(entry(u"6"_s, 16));
    store->storeLap(lap(u"5"_s, 15, 1, 92000));
    store->storeLap(lap(u"5"_s, 15, 2, 90000));
    store->storeLap(lap(u"6"_s, 16, 1, 91000));
    store->storeSection(section(u"5"_s, 15, 1, u"S1"_s, 30000, 30000));
    store->storeSection(section(u"5"_s, 15, 1, u"S2"_s, 45000, 75000));
    // Elapsed time runs on from the lap before: 92000 for lap 1 plus 29000 gives 121000, and the
    // S2 row that wins adds 44000 to reach 165000.
    store->storeSection(section(u"5"_s, 15, 2, u"S1"_s, 29000, 121000));
    store->storeSection(section(u"5"_s, 15, 2, u"S2"_s, 46000, 167000));
    store->storeSection(section(u"5"_s, 15, 2, u"S2"_s, 44000, 165000)); // a later row wins
    store->storeSection(section(u"5"_s, 15, 2, u"X9"_s, 1000, 1000)); // not on this track
    store->storeSection(section(u"6"_s, 16, 1, u"S1"_s, 28500, 28500));
    restore();

    // Section places are looked up by name in the restored track, so the test does not depend on
    // the order in which they were stored.
    const int32_t s1 = FindSectionIndex(model, u"S1"_s);
    const int32_t s2 = FindSectionIndex(model, u"S2"_s);
    ASSERT_GE(s1, 0);
    ASSERT_GE(s2, 0);
    const TCompetitorInfo &c = car(u"5"_s);
    EXPECT_EQ(c.LapList[2].SectionTimes[s2].SectionTime, 44000);
    EXPECT_EQ(c.LapList[2].SectionTimes[s2].ElapsedTime, 165000);
    for (const TLapTimes &l : c.LapList) {
        for (const TSectionTimes &s : l.SectionTimes)
            EXPECT_NE(s.Section, u"X9"_s);
    }

    // Both kinds of best are emptied and the phase is run again for the two cars, because the
    // session bests are gathered across cars and one car alone could not show who holds them.
    model.SessionBestSections.SectionTimes = {};
    for (int32_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        model.LiveCompetitors[i].OptimalLap.SectionTimes = {};
        runPhase(RestoreSectionTimes, i);
    }
    EXPECT_EQ(c.OptimalLap.SectionTimes[s1].SectionTime, 29000);
    EXPECT_EQ(c.OptimalLap.SectionTimes[s1].Lap, 2);
    EXPECT_EQ(c.OptimalLap.SectionTimes[s2].SectionTime, 44000);
    EXPECT_EQ(model.SessionBestSections.SectionTimes[s1].SectionTime, 28500);
    // In the session bests the Section field carries the number of the car that holds the time.
    // Car 6 has S1 with 28500 against 29000, and car 5 has S2.
    EXPECT_EQ(model.SessionBestSections.SectionTimes[s1].Section, u"6"_s);
    EXPECT_EQ(model.SessionBestSections.SectionTimes[s2].Section, u"5"_s);
}

TEST_F(Restore, InLapSectionsCountOnlyForSessionBestsWhenIgnored)
{
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    CompletedLapRow inLap = lap(u"5"_s, 15, 1);
    inLap.LapStatus = u"I"_s;
    store->storeLap(inLap);
    store->storeSection(section(u"5"_s, 15, 1, u"S1"_s, 30000, 30000));
    restore();
    const int32_t index = carIndex(u"5"_s);
    // Set only for the second run, after the bests of the first restore are cleared, so the check
    // sees the effect of this option alone.
    model.IgnoreInLapSectionTimes = true;
    model.SessionBestSections.SectionTimes = {};
    model.LiveCompetitors[index].OptimalLap.SectionTimes = {};
    runPhase(RestoreSectionTimes, index);
    const int32_t s1 = FindSectionIndex(model, u"S1"_s);
    const DynArray<TSectionTimes> &optimal = model.LiveCompetitors[index].OptimalLap.SectionTimes;
    // The place for S1 exists but holds 0: the in-lap section is left out of the car's optimal
    // lap, while the session bests still take its 30000.
    ASSERT_GT(optimal.length(), s1);
    EXPECT_EQ(optimal[s1].SectionTime, 0);
    EXPECT_EQ(model.SessionBestSections.SectionTimes[s1].SectionTime, 30000);
}

TEST_F(Restore, ReferenceLineSectionsArePitStopsOncePerLapOutsideCheckeredLaps)
{
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    CompletedLapRow pitLap = lap(u"5"_s, 15, 1);
    pitLap.FastLap = 1; // the best lap's sections are read in both phases
    store->storeLap(pitLap);
    CompletedLapRow finish = lap(u"5"_s, 15, 2);
    finish.TrackStatus = u"K"_s;
    finish.FastLap = 1;
    store->storeLap(finish);
    store->storeSection(section(u"5"_s, 15, 1, u"L2"_s, 25000, 80000));
    store->storeSection(section(u"5"_s, 15, 2, u"L2"_s, 24000, 170000));
    restore();
    const TCompetitorInfo &c = car(u"5"_s);
    // Two L2 rows but one pit stop. The row of lap 1 is read in two phases and must not count
    // twice, and the row of lap 2 falls on a lap with track status K, which is left out.
    ASSERT_EQ(c.PitLanePassages.length(), 1);
    EXPECT_EQ(c.PitLanePassages[0].Lap, 1);
    EXPECT_EQ(c.PitLanePassages[0].SectionTime, 25000);
    EXPECT_EQ(c.PitStops, 1);
    EXPECT_EQ(c.LastPitLap, 1);
}

TEST_F(Restore, CrossingsFillTheirTimingLinesAndZeroLapCarsVisitLapZero)
{
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    store->storeEntry(entry(u"8"_s, 18));
    store->storeLap(lap(u"5"_s, 15, 1));
    // This car has a standing at lap 0 and no completed lap.
    CompletedLapRow none = lap(u"8"_s, 18, 0);
    store->storeStanding(none);
    // The timing lines come out of the restored track data, so a first restore into a throwaway
    // model is used to learn two real names before any crossing is stored.
    SessionModel probe;
    RestoreOptions probeOptions = options;
    ASSERT_TRUE(RestoreSession(probe, store->db(), probeOptions).completed);
    const int64_t lines = probe.TrackData.TimeLines.length();
    // Makes sure that index 5, used for the second name, exists.
    ASSERT_GE(lines, 6);
    const QString second = probe.TrackData.TimeLines[2].Name;
    const QString fifth = probe.TrackData.TimeLines[5].Name;
    // ZZ is on no timing line of this track. Its row must be passed over without adding a line or
    // filling a place.
    for (const QString &name : {second, fifth, u"ZZ"_s}) {
        LineCrossingLogRow row;
        row.SessionCode = Code;
        row.Number = u"5"_s;
        row.TransponderID = 15;
        row.TimeLine = name;
        row.Lap = 1;
        row.ElapsedTime = 45000;
        row.CrossingStatus = u"T"_s;
        row.OT_Remain = 120;
        store->storeCrossing(row);
    }
    restore();

    const DynArray<TCrossingInfo> &crossings = car(u"5"_s).LapList[1].Crossings;
    // The list has one place for each timing line of the track, at the same index as in TimeLines,
    // and not one for each stored crossing.
    ASSERT_EQ(crossings.length(), lines);
    const int32_t a = FindOrAddTimeLine(model, second, false);
    const int32_t b = FindOrAddTimeLine(model, fifth, false);
    for (int32_t i = 0; i < lines; ++i) {
        if (i == a || i == b) {
            EXPECT_EQ(crossings[i].TimeLine, model.TrackData.TimeLines[i].Name);
            EXPECT_EQ(crossings[i].Number, u"5"_s);
            EXPECT_EQ(crossings[i].Lap, 1);
            EXPECT_EQ(crossings[i].OT_Remain, 120);
        } else {
            // A place without a stored crossing stays blank, so an empty TimeLine tells that the
            // car was not seen there.
            EXPECT_TRUE(crossings[i].TimeLine.isEmpty()) << i;
        }
    }
    EXPECT_EQ(car(u"8"_s).LapList.length(), 1); // lap 0 is visited
}

// --- Progress --------------------------------------------------------------------------------

TEST_F(Restore, ProgressTextsNameTheDatabaseAndPhase)
{
    // The folder and the file ending are dropped and underscores become blanks.
    EXPECT_EQ(RestoreDisplayName(u"/data/Databases/Spring_Race_R1.db"_s), u"Spring Race R1"_s);
    // Times are passed in seconds and shown with minutes from one minute on: 61 reads 1:01, while
    // 5 stays 5. The estimate is the whole duration and not the time left, here 61 s at 25 percent
    // giving 244 s, or 4:04.
    EXPECT_EQ(RestoreProgressText(2, 25, u"Spring Race"_s, 61, 244),
        u"Loading Session\r\nSpring Race\r\n25.00%\r\nPhase 2 - Restore LapTimes\r\n"
        "Elapsed: 1:01\r\n Estimated: 4:04"_s);
    EXPECT_EQ(RestoreProgressText(1, 50, u"Spring Race"_s, 5, 10),
        u"Loading Session\r\nSpring Race\r\n50.00%\r\nPhase 1: Elapsed: 5\r\n Estimated: 10"_s);
    EXPECT_EQ(RestoreProgressText(3, 0, u"Spring Race"_s, 5, 0),
        u"Restoring Session Spring Race 0.00%"_s);
    // Phase 0 at 100 percent gives the closing text, which has a load time and no estimate.
    EXPECT_EQ(RestoreProgressText(0, 100, u"Spring Race"_s, 3, 0),
        u"Loaded Session \r\nSpring Race\r\n Load Time: 3"_s);
}

TEST_F(Restore, LapPhasesReportTheirShareOfAllLaps)
{
    storeRoadCourse();
    store->storeEntry(entry(u"5"_s, 15));
    for (int32_t n = 1; n <= 4; ++n)
        store->storeLap(lap(u"5"_s, 15, n));
    std::vector<double> lapPhase;
    std::vector<double> sectionPhase;
    // The callback also decides whether the restore goes on, so it has to return true for the run
    // to reach the last phase.
    options.progress = [&](const RestoreProgress &p) {
        if (p.phase == 2)
            lapPhase.push_back(p.percent);
        if (p.phase == 3)
            sectionPhase.push_back(p.percent);
        return true;
    };
    const RestoreResult result = restore();
    // The percentage is taken before a lap is handled, so with four laps the last report of this
    // phase is 75.
    EXPECT_EQ(lapPhase, (std::vector<double> {0, 25, 50, 75}));
    // The section phase also visits lap 0. That makes five reports over the same four laps, and
    // the last one reaches 100.
    EXPECT_EQ(sectionPhase, (std::vector<double> {0, 25, 50, 75, 100})); // laps 0 to 4
    EXPECT_TRUE(result.endText.contains(u"Spring Race"_s));
}

} // namespace
} // namespace vantrel
