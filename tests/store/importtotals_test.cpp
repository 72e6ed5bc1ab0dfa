/*
 * Checks CalculateImportTotals against a small race held in a model and in a session database in a
 * temporary folder. The fixture builds the track, the classes and the hooks; a test then fills the
 * field with setField, inserts log rows, ticks passes in m_boxes and calls run. Results are read
 * back in three ways: from the model, from the database through column, and from the caption and
 * memo lists. The best splits are calculated even with no box ticked and write the first three
 * memo lines, which is why some tests compare the memo from index 3 on.
 */
#include "store/importtotals.h"

#include "model/sessionmodel.h"
#include "store/rowstatements.h"
#include "store/sessiondatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include <set>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TSectionData section(const QString &name, const QString &type)
{
    TSectionData s;
    s.Name = name;
    s.SectionType = type;
    return s;
}

// Position i of sectionTimes belongs to position i of TrackData.SectionList, so {30000, 40000, 0}
// means S1, S2 and L2. A shorter list leaves the remaining sections without an entry, which is a
// different input from an entry of 0.
TLapTimes lap(int32_t number, int64_t lapTime, std::initializer_list<int32_t> sectionTimes = {})
{
    TLapTimes l;
    l.Lap = number;
    l.LapTime = lapTime;
    for (const int32_t t : sectionTimes) {
        TSectionTimes s;
        s.SectionTime = t;
        l.SectionTimes.append(s);
    }
    return l;
}

// The position in lapList is the lap number, so the list has to start with lap 0. The tests here
// pass a laps value one below the length of the list.
TCompetitorInfo car(const QString &number, int32_t laps, TLapTimesArray lapList)
{
    TCompetitorInfo c;
    c.Number = number;
    c.DisplayNumber = number;
    c.Laps = laps;
    c.LapList = lapList;
    return c;
}

// A race on a track of two timed sections and the pit lane "L2" between timing lines "SF" and
// "I1", with cars 7 and 12 and an empty session database; every box starts cleared.
class ImportTotalsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder for its database.
        ASSERT_TRUE(m_dir.isValid());
        m_database.setDatabaseFolder(m_dir.path());
        m_database.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_database, u"Import.db"_s, true);
        m_db = m_database.connection();

        TSessionInfo &info = m_model.LiveSessionInfo;
        info.SessionCode = u"R"_s;
        info.RunType = u"R"_s;
        info.TrackStatus = u"G"_s;
        info.TimeUnit = 1;
        // S1 and S2 differ in type on purpose: both S and ST add to an optimal lap, while LP does
        // not. Sections below repeats the length of this list.
        m_model.TrackData.SectionList
            = {section(u"S1"_s, u"S"_s), section(u"S2"_s, u"ST"_s), section(u"L2"_s, u"LP"_s)};
        m_model.TrackData.Sections = 3;
        TTimeLine sf;
        sf.Name = u"SF"_s;
        TTimeLine i1;
        i1.Name = u"I1"_s;
        m_model.TrackData.TimeLines = {sf, i1};
        TClassLeader gt;
        gt.Name = u"GT"_s;
        TClassLeader proto;
        proto.Name = u"P"_s;
        m_model.ClassList = {gt, proto};

        // The hook looks at m_boxes when it is called, not when it is assigned, so a test can tick
        // passes after SetUp and can even clear one during a run.
        m_hooks.checked = [this](ImportTotalsPass pass) { return m_boxes.contains(pass); };
        m_hooks.caption = [this](const QString &text) { m_captions << text; };
        m_hooks.memo = [this](const QString &text) { m_memo << text; };
        // A fixed duration keeps the memo texts predictable; 12.4 shows up in them as "12 s.",
        // without decimals.
        m_hooks.seconds = [] { return 12.4; };
    }

    // Live and view data start out equal. The list of live cars is replaced here, so take
    // references into it after this call, and change LiveSessionInfo before it if the view is to
    // have the change too.
    void setField(std::initializer_list<TCompetitorInfo> cars)
    {
        m_model.LiveCompetitors = cars;
        m_model.ViewCompetitors = m_model.LiveCompetitors;
        m_model.ViewSessionInfo = m_model.LiveSessionInfo;
    }

    void insert(const QString &table, const ColumnValues &columns)
    {
        InsertTableRow(m_db, table, columns);
    }

    // One column of the rows of table in rowid order, as texts; "-" stands for null.
    QStringList column(const QString &table, const QString &name)
    {
        // No row is deleted, so rowid order is the order of insertion and an expected list reads
        // like the test's own insert calls.
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(u"SELECT \"%1\" FROM \"%2\" ORDER BY rowid"_s.arg(name, table)));
        QStringList values;
        while (q.next())
            values << (q.value(0).isNull() ? u"-"_s : q.value(0).toString());
        // Keeping null apart from 0 lets a test tell a row the pass left alone from one that was
        // given the value zero.
        return values;
    }

    void run() { CalculateImportTotals(m_model, m_db, m_hooks); }

    // Members are destroyed in reverse order: the copy of the connection goes before the
    // SessionDatabase it came from, and the folder holding the file goes last.
    QTemporaryDir m_dir;
    SessionDatabase m_database {u"vantrel"_s};
    QSqlDatabase m_db;
    SessionModel m_model;
    std::set<ImportTotalsPass> m_boxes;
    ImportTotalsHooks m_hooks;
    QStringList m_captions;
    QStringList m_memo;
};

// Best times are picked section by section, so an optimal lap can mix laps. Car 7 takes S1 from
// lap 2 (29000) and S2 from lap 1 (40000), which gives 69000. The 5000 in the pit lane is not
// added.
TEST_F(ImportTotalsTest, BestSplitsOptimalLapsAndTheMemoWithEveryBoxCleared)
{
    // Car 7 has times in both "S" sections; car 12 never has one in S2; the pit lane ("LP") is
    // no part of an optimal lap.
    setField({car(u"7"_s, 2,
                  {lap(0, 0), lap(1, 90000, {30000, 40000, 0}), lap(2, 85000, {29000, 41000, 5000})}),
        car(u"12"_s, 1, {lap(0, 0), lap(1, 95000, {28000, 0})})});
    run();

    const TCompetitorInfo &seven = m_model.LiveCompetitors[0];
    EXPECT_EQ(seven.OptimalLap.SectionTimes[0].SectionTime, 29000);
    EXPECT_EQ(seven.OptimalLap.SectionTimes[0].Lap, 2);
    EXPECT_EQ(seven.OptimalLap.SectionTimes[0].Section, u"S1"_s);
    EXPECT_EQ(seven.OptimalLap.SectionTimes[1].SectionTime, 40000);
    EXPECT_EQ(seven.OptimalLap.LapTime, 69000);
    EXPECT_EQ(seven.FastLap, 2);
    EXPECT_EQ(seven.FastTime, 85000);
    EXPECT_EQ(seven.SecondBestLap, 1);
    EXPECT_EQ(seven.BestLap.LapTime, 85000);

    const TCompetitorInfo &twelve = m_model.LiveCompetitors[1];
    EXPECT_EQ(twelve.OptimalLap.LapTime, 0); // no time in S2
    EXPECT_EQ(twelve.FastLap, 1);
    EXPECT_EQ(twelve.SecondBestLap, 0); // a single timed lap: the untimed lap 0 comes second
    EXPECT_EQ(twelve.SecondBestTime, 0);

    // The session's best of every section over all cars.
    EXPECT_EQ(m_model.SessionBestSections.SectionTimes[0].SectionTime, 28000);
    EXPECT_EQ(m_model.SessionBestSections.SectionTimes[1].SectionTime, 40000);
    // 28000 comes from car 12 and 40000 from car 7, so car 12 contributes to the session's ideal
    // lap although it has no optimal lap of its own.
    EXPECT_EQ(m_model.SessionBestSections.LapTime, 68000);

    EXPECT_EQ(m_memo,
        (QStringList {u"Calculate BestSplits."_s, u"Competitor BestSplits populated. (12 s.)"_s,
            u"OptimalLap populated. (12 s.)"_s}));
    // The test inserts no competitor row, so these two were written by the run with every box
    // cleared.
    EXPECT_EQ(column(u"Competitors"_s, u"Number"_s), (QStringList {u"7"_s, u"12"_s}));
}

// S2 has no time in two ways: as an entry of 0 for car 7 and as no entry at all for car 12. The
// total must then be 0, because a sum of what is there (28000) would pass for a very quick lap.
TEST_F(ImportTotalsTest, TheSessionIdealLapIsZeroWhenNoCarHasATimeInAnSSection)
{
    setField({car(u"7"_s, 1, {lap(0, 0), lap(1, 90000, {30000, 0})}),
        car(u"12"_s, 1, {lap(0, 0), lap(1, 95000, {28000})})});
    run();
    EXPECT_EQ(m_model.SessionBestSections.LapTime, 0);
    EXPECT_EQ(m_model.LiveCompetitors[0].OptimalLap.LapTime, 0);
}

// Each timing line is walked on its own, and a gap is the TOD less that of the passage before it
// on the same line; the first is measured from 0. SF has 1000, 1300 and 1400, giving 1000, 300 and
// 100; I1 has 1500 and 2100, giving 1500 and 600.
TEST_F(ImportTotalsTest, GapsOnTrackAtTimingLinesStartFromEachWalksFirstPassage)
{
    setField({car(u"7"_s, 1, {lap(0, 0), lap(1, 90000)}), car(u"12"_s, 1, {lap(0, 0), lap(1, 91000)})});
    // The lines are interleaved so that comparing with the previous table row would be noticed:
    // car 12 at SF would then get 1300 - 1500 = -200 instead of 300.
    for (const auto &[line, number, tod] : std::initializer_list<std::tuple<QString, QString, int>> {
             {u"SF"_s, u"7"_s, 1000}, {u"I1"_s, u"7"_s, 1500}, {u"SF"_s, u"12"_s, 1300},
             {u"I1"_s, u"12"_s, 2100}, {u"SF"_s, u"99"_s, 1400}})
        insert(u"LineCrossingLog"_s,
            {{u"TimeLine"_s, line}, {u"Number"_s, number}, {u"Lap"_s, 1}, {u"TOD"_s, tod}});
    m_boxes = {ImportTotalsPass::Crossings};
    run();

    EXPECT_EQ(column(u"LineCrossingLog"_s, u"GapOnTrack"_s),
        (QStringList {u"1000"_s, u"1500"_s, u"300"_s, u"600"_s, u"100"_s})); // the unknown car 99 keeps its gap too
    const TLapTimes &twelve = m_model.LiveCompetitors[1].LapList[1];
    // Crossings follow the order of TimeLines, so 0 is SF and 1 is I1. The lap's MinimumGap is the
    // smaller of the two gaps.
    EXPECT_EQ(twelve.Crossings[0].GapOnTrack, 300);
    EXPECT_EQ(twelve.Crossings[1].GapOnTrack, 600);
    EXPECT_EQ(twelve.MinimumGap, 300);
    // The counts include the row of car 99, which is not in the field: three crossings at SF and
    // two at I1 make five records.
    EXPECT_EQ(m_memo.mid(3),
        (QStringList {u"GapOnTrack for TimeLine: SF complete, 3 crossings."_s,
            u"GapOnTrack for TimeLine: I1 complete, 2 crossings."_s,
            u"GapOnTrack applied to 2 Timelines, 5 records. (12 s.)"_s}));
}

// One lap lies far above the car's list and one is negative, so both ends of the range are
// covered. The list has to keep its two laps; growing it to reach lap 5000000 would cost millions
// of entries for a single row.
TEST_F(ImportTotalsTest, ALapNumberTheCarDoesNotHoldSkipsItsRow)
{
    setField({car(u"7"_s, 1, {lap(0, 0), lap(1, 90000)})});
    insert(u"LineCrossingLog"_s,
        {{u"TimeLine"_s, u"SF"_s}, {u"Number"_s, u"7"_s}, {u"Lap"_s, 5000000}, {u"TOD"_s, 10}});
    insert(u"SessionLog"_s, {{u"Number"_s, u"7"_s}, {u"Laps"_s, -3}, {u"TOD"_s, 20}});
    m_boxes = {ImportTotalsPass::Crossings, ImportTotalsPass::Laps};
    run();
    EXPECT_EQ(m_model.LiveCompetitors[0].LapList.length(), 2);
    EXPECT_TRUE(m_memo.contains(u"1 rows of LineCrossingLog skipped: their lap is not a lap of the car."_s));
    EXPECT_TRUE(m_memo.contains(u"1 rows of SessionLog skipped: their lap is not a lap of the car."_s));
}

// One pit lane passage and the stop it should leave. lap is the lap written in the row, while
// pitLap is the lap the stop is booked on; they differ when the pit lane has its own finish line.
struct PitCase
{
    const char *status;
    bool separatePitFinish;
    int lap;
    // 0 is a possible lap here, so the absence of a stop needs a state of its own.
    std::optional<int> pitLap; // the PitLanePassages entry; none when no stop is recorded
    bool marksLap;
};

// The base fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PitStops : public ImportTotalsTest, public testing::WithParamInterface<PitCase>
{
};

TEST_P(PitStops, APitLanePassageUnderGreenRedOrYellowMarksItsLap)
{
    const PitCase &c = GetParam();
    setField({car(u"7"_s, 3, {lap(0, 0), lap(1, 90000), lap(2, 120000), lap(3, 90000)})});
    // Different names for the two control lines move the stop back one lap: a row on lap 2 is
    // booked on lap 1, and a row on lap 1 on lap 0.
    if (c.separatePitFinish) {
        m_model.TrackData.ControlLine = u"SF"_s;
        m_model.TrackData.PitControlLine = u"PF"_s;
    }
    // Two passages on the same lap: the second adds no stop.
    for (const int tod : {5000, 6000})
        insert(u"SectionLog"_s,
            {{u"Section"_s, u"L2"_s}, {u"Number"_s, u"7"_s}, {u"Lap"_s, c.lap}, {u"TOD"_s, tod},
                {u"TrackStatus"_s, QString::fromLatin1(c.status)}, {u"SectionTime"_s, 30000},
                {u"ElapsedTime"_s, 200000}});
    m_boxes = {ImportTotalsPass::Sections, ImportTotalsPass::PitStops};
    run();

    const TCompetitorInfo &seven = m_model.LiveCompetitors[0];
    // This asks whether the optional holds a value, so a stop expected on lap 0 still counts as
    // one.
    ASSERT_EQ(seven.PitLanePassages.length(), c.pitLap ? 1 : 0) << c.status;
    if (c.pitLap) {
        const TSectionTimes &stop = seven.PitLanePassages[0];
        EXPECT_EQ(stop.Lap, *c.pitLap);
        EXPECT_EQ(stop.Section, u"L2"_s);
        // The start is the elapsed time less the section time: 200000 - 30000 = 170000. The TOD of
        // 5000 below is that of the first passage; the second, at 6000, has not replaced it.
        EXPECT_EQ(stop.StartTOD, 170000);
        EXPECT_EQ(stop.TOD, 5000);
        EXPECT_EQ(stop.Status, u"In Pit"_s);
    }
    // marked is 0 both without a stop and for a stop on lap 0. The comparison then stops before it
    // reads the lap list and expects marksLap to be false.
    const int marked = c.pitLap.value_or(0);
    EXPECT_EQ(marked > 0 && seven.LapList[marked].LapStatus == u"P"_s, c.marksLap);
}

INSTANTIATE_TEST_SUITE_P(Statuses, PitStops,
    testing::Values(PitCase {"G", false, 2, 2, true}, PitCase {"R", false, 2, 2, true},
        PitCase {"Y", false, 2, 2, true}, PitCase {"F", false, 2, std::nullopt, false},
        PitCase {"", false, 2, std::nullopt, false}, PitCase {"G", true, 2, 1, true},
        PitCase {"G", true, 1, 0, false})); // lap 0: an entry, but no lap to mark

TEST_F(ImportTotalsTest, ClearingSectionsEndsThePassAtTheCurrentRowAndTheOtherSectionsStillReport)
{
    setField({car(u"7"_s, 1, {lap(0, 0), lap(1, 90000)})});
    for (const auto &[name, tod] : std::initializer_list<std::pair<QString, int>> {
             {u"S1"_s, 100}, {u"S1"_s, 200}, {u"S1"_s, 300}, {u"S2"_s, 400}})
        insert(u"SectionLog"_s,
            {{u"Section"_s, name}, {u"Number"_s, u"7"_s}, {u"Lap"_s, 1}, {u"TOD"_s, tod}});
    m_boxes = {ImportTotalsPass::Sections};
    int rowsSeen = 0;
    // run does not return before the passes are over, so the box has to be cleared from inside the
    // hook, at the moment the pass asks for it.
    m_hooks.checked = [this, &rowsSeen](ImportTotalsPass pass) {
        if (pass == ImportTotalsPass::Sections && ++rowsSeen == 3)
            m_boxes.erase(pass); // read at the pass's start, then before each row: cleared before row 2
        return m_boxes.contains(pass);
    };
    run();
    EXPECT_EQ(column(u"SectionLog"_s, u"GapOnTrack"_s), (QStringList {u"100"_s, u"-"_s, u"-"_s, u"-"_s}));
    // The memo counts the rows found, not those written: S1 reports 3 and the total is 4, although
    // a single row received a gap.
    EXPECT_EQ(m_memo.mid(3),
        (QStringList {u"GapOnTrack for Section: S1 complete, 3 sections. (12 s.)"_s,
            u"GapOnTrack for Section: S2 complete, 1 sections. (12 s.)"_s,
            u"GapOnTrack for Section: L2 complete, 0 sections. (12 s.)"_s,
            u"GapOnTrack applied to 3 Sections, 4 records. (12 s.)"_s}));
}

TEST_F(ImportTotalsTest, LapsPassRanksEveryRowCountsPitsAndKeepsPracticeTimeAsAFloor)
{
    TCompetitorInfo seven = car(u"7"_s, 2, {lap(0, 0), lap(1, 90000), lap(2, 80000)});
    seven.LapList[1].ElapsedTime = 90000;
    seven.LapList[2].ElapsedTime = 170000;
    seven.LapList[2].LapStatus = u"P"_s;
    // The floor shows in the results: lap 2 at 80000 lies below 85000, so FastLap stays 1 and
    // FastTime stays 90000. Car 12 is given no practice time, and its 78000 does become its best.
    seven.PracticeTime = 85000; // lap 2 is faster than this: never its best
    TCompetitorInfo twelve = car(u"12"_s, 2, {lap(0, 0), lap(1, 91000), lap(2, 78000)});
    twelve.LapList[1].ElapsedTime = 91000;
    twelve.LapList[2].ElapsedTime = 169000;
    // The two cars are copied into the argument here, so their laps must be complete by now.
    setField({seven, twelve});
    // The rows carry neither a lap time nor a status. The P that appears in the last row comes
    // from lap 2 of car 7 in the model.
    for (const auto &[number, laps, tod] : std::initializer_list<std::tuple<QString, int, int>> {
             {u"7"_s, 1, 90000}, {u"12"_s, 1, 91000}, {u"12"_s, 2, 169000}, {u"7"_s, 2, 170000}})
        insert(u"SessionLog"_s, {{u"Number"_s, number}, {u"Laps"_s, laps}, {u"TOD"_s, tod}});
    m_boxes = {ImportTotalsPass::Laps};
    run();

    // The rank starts again at 1 with each lap, while the gaps below run on across laps: 91000 -
    // 90000 = 1000, 169000 - 91000 = 78000 and 170000 - 169000 = 1000.
    EXPECT_EQ(column(u"SessionLog"_s, u"Rank"_s), (QStringList {u"1"_s, u"2"_s, u"1"_s, u"2"_s}));
    EXPECT_EQ(column(u"SessionLog"_s, u"GapOnTrack"_s), (QStringList {u"90000"_s, u"1000"_s, u"78000"_s, u"1000"_s}));
    EXPECT_EQ(column(u"SessionLog"_s, u"MinimumGap"_s), (QStringList {u"90000"_s, u"1000"_s, u"78000"_s, u"1000"_s}));
    EXPECT_EQ(column(u"SessionLog"_s, u"LapStatus"_s), (QStringList {u"T"_s, u"T"_s, u"T"_s, u"P"_s}));
    EXPECT_EQ(column(u"SessionLog"_s, u"PitStops"_s), (QStringList {u"0"_s, u"0"_s, u"0"_s, u"1"_s}));
    EXPECT_EQ(column(u"SessionLog"_s, u"FastLap"_s), (QStringList {u"1"_s, u"1"_s, u"2"_s, u"1"_s}));
    const TCompetitorInfo &s = m_model.LiveCompetitors[0];
    EXPECT_EQ(s.FastTime, 90000);
    EXPECT_EQ(s.PitStops, 1);
    EXPECT_EQ(s.LastPitLap, 2);
    EXPECT_EQ(s.LapList[2].Rank, 2);
    EXPECT_EQ(m_model.LiveCompetitors[1].SecondBestLap, 1); // recomputed from 0
    EXPECT_EQ(m_memo.last(), u"GapOnTrack applied to 4 Lap Crossings. (12 s.)"_s);
}

TEST_F(ImportTotalsTest, RaceRankFollowsTheOrderOfCompletingEachLap)
{
    TCompetitorInfo seven = car(u"7"_s, 2, {lap(0, 0), lap(1, 0), lap(2, 0)});
    seven.ClassIndex = 0;
    seven.StartPosition = 2;
    TCompetitorInfo twelve = car(u"12"_s, 2, {lap(0, 0), lap(1, 0), lap(2, 0)});
    twelve.ClassIndex = 0;
    TCompetitorInfo three = car(u"3"_s, 1, {lap(0, 0), lap(1, 0)});
    three.ClassIndex = 1;
    setField({seven, twelve, three});
    m_model.OverallScoreboard.setLength(4);
    // Entry 0 is a placeholder, so the leader stands in entry 1. CompetitorIndex 1 is car 12, the
    // second car of the field; its two laps match the 50% and 100% captions.
    m_model.OverallScoreboard[1].CompetitorIndex = 1;
    // Lap 1: 12, 3, 7; lap 2: 7, 12. The row of car 3 on lap 2 has an elapsed time below its
    // lap time (not a lap of this race) and is left out.
    for (const auto &[number, laps, tod, elapsed, gap] :
        std::initializer_list<std::tuple<QString, int, int, int, int>> {{u"12"_s, 1, 1000, 100, 5},
            {u"3"_s, 1, 1010, 110, 6}, {u"7"_s, 1, 1020, 120, 7}, {u"7"_s, 2, 2000, 200, 8},
            {u"12"_s, 2, 2005, 205, 9}, {u"3"_s, 2, 2100, 10, 1}})
        insert(u"SessionLog"_s,
            {{u"Number"_s, number}, {u"Laps"_s, laps}, {u"TOD"_s, tod}, {u"ElapsedTime"_s, elapsed},
                {u"LapTime"_s, 50}, {u"GapOnTrack"_s, gap}});
    m_boxes = {ImportTotalsPass::RaceRank};
    run();

    EXPECT_EQ(column(u"SessionLog"_s, u"Rank"_s), (QStringList {u"1"_s, u"2"_s, u"3"_s, u"1"_s, u"2"_s, u"-"_s}));
    // The time is taken to the first car on the same lap: 1020 - 1000 = 20 for car 7 on lap 1,
    // then 2005 - 2000 = 5 for car 12 on lap 2.
    EXPECT_EQ(column(u"SessionLog"_s, u"TimeBLeader"_s), (QStringList {u"0"_s, u"10"_s, u"20"_s, u"0"_s, u"5"_s, u"-"_s}));
    // These are the GapOnTrack values already stored in the rows. The laps pass is off in this
    // test, so the rows are inserted with them.
    EXPECT_EQ(column(u"SessionLog"_s, u"TimeBPrec"_s), (QStringList {u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"-"_s}));
    // Cars 7 and 12 share ClassIndex 0 and car 3 is alone in its class, so car 3 is second overall
    // on lap 1 but first in class, and car 7 is third overall but second in class.
    EXPECT_EQ(column(u"SessionLog"_s, u"ClassRank"_s), (QStringList {u"1"_s, u"1"_s, u"2"_s, u"1"_s, u"2"_s, u"-"_s}));
    // A running count per car: car 12 leads lap 1 and still shows 1 on lap 2, where car 7 gets its
    // first.
    EXPECT_EQ(column(u"SessionLog"_s, u"LapsLed"_s), (QStringList {u"1"_s, u"0"_s, u"0"_s, u"1"_s, u"1"_s, u"-"_s}));
    EXPECT_EQ(column(u"SessionLog"_s, u"StartPosition"_s), (QStringList {u"0"_s, u"0"_s, u"2"_s, u"2"_s, u"0"_s, u"-"_s}));
    EXPECT_EQ(m_model.LiveCompetitors[0].LapList[1].Rank, 3);
    EXPECT_EQ(m_model.LiveCompetitors[0].LapList[2].ClassRank, 1);
    EXPECT_EQ(m_model.LiveCompetitors[0].LapsLed, 1);
    EXPECT_EQ(m_captions.mid(m_captions.size() - 3),
        (QStringList {u"Applying Rank to Lap Crossings [50.0%]"_s,
            u"Applying Rank to Lap Crossings [100.0%]"_s, u"Rank applied to Lap Crossings"_s}));
}

TEST_F(ImportTotalsTest, RaceRankWithoutALeaderWritesOnlyItsEndTexts)
{
    setField({car(u"7"_s, 2, {lap(0, 0), lap(1, 0), lap(2, 0)})});
    insert(u"SessionLog"_s, {{u"Number"_s, u"7"_s}, {u"Laps"_s, 1}, {u"TOD"_s, 5}, {u"ElapsedTime"_s, 5},
                                {u"LapTime"_s, 5}});
    m_model.OverallScoreboard.setLength(1); // only the placeholder
    m_boxes = {ImportTotalsPass::RaceRank};
    run();
    EXPECT_EQ(column(u"SessionLog"_s, u"Rank"_s), (QStringList {u"-"_s}));
    // The closing text counts the row even though no rank was written to it.
    EXPECT_EQ(m_memo.last(), u"Rank applied to 1 Lap Crossings. (12 s.)"_s);
}

} // namespace
} // namespace vantrel
