/*
 * Feeds hand-built $R records to ProcessRunInfo and checks what ends up in the session info and in
 * the captured session rows. The fixture turns a few arguments into a record and runs it against
 * one shared context, so a second record in a test meets the state the first one left. Tests
 * preset info fields to tell a value that was kept from one that was written.
 */
#include "sessionrecordfixture.h"

#include "common/timetext.h"
#include "feed/feednumbers.h"

using namespace Qt::StringLiterals;
using namespace vantrel;
using namespace vantrel::test;

namespace {

class RunInfo : public SessionRecordFixture
{
protected:
    // Builds the nine-field form; the start is hexadecimal Unix seconds. LongFormSkipsFieldEight
    // builds its ten fields itself.
    static QByteArray record(const QByteArray &runId, const QByteArray &code,
        const QByteArray &runName = "Indy Race", const QByteArray &runType = "R",
        const QByteArray &start = "5F5E1000")
    {
        return feedRecord(
            {"$R", "N", runId, code, "Grand Prix of Corvo", "GPC", runName, runType, start});
    }

    void run(const QByteArray &text) { ProcessRunInfo(*context, text); }
};

struct CodeCase
{
    const char *code;
    const char *series;
    int32_t runNr;
};

class RunInfoCodes : public RunInfo, public testing::WithParamInterface<CodeCase>
{
};

TEST_P(RunInfoCodes, GiveSeriesAndRunNumber)
{
    const CodeCase &c = GetParam();
    info.Series = u"before"_s;
    info.RunNr = 9;
    run(record("5", c.code));
    EXPECT_EQ(info.Series, QString::fromLatin1(c.series)) << c.code;
    EXPECT_EQ(info.RunNr, c.runNr) << c.code;
    EXPECT_EQ(info.SessionCode, QString::fromLatin1(c.code));
}

// The character after the first letter is the run number, read as a hexadecimal digit: PB.P gives
// 11, while QX.L has no digit there and gives 1. Suffix Z yields R for R.Z but Z for Q2.Z. RACE1
// has no dot, so the preset series and number 9 stay.
INSTANTIATE_TEST_SUITE_P(Patterns, RunInfoCodes,
    testing::Values(CodeCase {"R.I", "CORVO", 1}, CodeCase {"Q2.L", "Corvo Juniors", 2},
        CodeCase {"QX.L", "Corvo Juniors", 1}, CodeCase {"R.Z", "R", 1}, CodeCase {"Q2.Z", "Z", 2},
        CodeCase {"P.F", "Corvo Starter", 1}, CodeCase {"PB.P", "Corvo Academy", 11},
        CodeCase {"RACE1", "before", 9}));

TEST_F(RunInfo, RunTypeNamesTheRunAndSetsTheTitle)
{
    run(record("5", "R3.I", "  Indy Race  ", "R"));
    EXPECT_EQ(info.RunName, u"Indy Race"_s);
    EXPECT_EQ(info.RunType, u"R"_s);
    EXPECT_EQ(info.Title, u" Indy Race 3"_s);
    EXPECT_EQ(info.EventName, u"Grand Prix of Corvo"_s);
    EXPECT_EQ(info.EventShortName, u"GPC"_s);

    // The longer type Race replaces the record's run name, where the single letter R left it in
    // use.
    run(record("5", "R3.I", "Indy Race", "Race"));
    EXPECT_EQ(info.RunName, u"Race"_s);
    EXPECT_EQ(info.RunType, u"Race"_s);
    EXPECT_EQ(info.Title, u" Race 3"_s);

    info.RunNr = 0;
    run(record("5", "RACE1", "Warm up", "P"));
    EXPECT_EQ(info.Title, u" Warm up"_s);
}

TEST_F(RunInfo, ANewRunUnderTheOldCodeBecomesNew)
{
    run(record("5", "R.I"));
    run(record("6", "R.I"));
    EXPECT_EQ(info.SessionCode, u"new"_s);
    ASSERT_EQ(rows->sessionRows.size(), 2u);
    EXPECT_EQ(rows->sessionRows[1].SessionCode, u"new"_s);
    EXPECT_EQ(rows->sessionRows[1].RunType, u"R"_s);

    // Run id 6 is now the known one, so repeating the record brings its real code back.
    run(record("6", "R.I"));
    EXPECT_EQ(info.SessionCode, u"R.I"_s);
}

TEST_F(RunInfo, EmptyCodeIsMadeFromSeriesAndRunName)
{
    info.Series = u"X"_s;
    info.RunName = u"Final"_s;
    // The code uses the run name held before this record: Final, not the record's Indy Race.
    run(record("0", ""));
    EXPECT_EQ(info.SessionCode, u"X_Final"_s);
    ASSERT_EQ(rows->sessionRows.size(), 1u);
    EXPECT_EQ(rows->sessionRows[0].SessionCode, u"X_Final"_s);
}

TEST_F(RunInfo, OverrideSessionKeepsRunNameTypeAndTitle)
{
    gear.Settings.setSwitch(TimeGearSettings::SwitchOverrideSession, true);
    info.RunName = u"Mine"_s;
    info.RunType = u"T"_s;
    info.Title = u" Mine"_s;
    run(record("5", "Q2.L", "Qualifying 2", "Q"));
    EXPECT_EQ(info.RunName, u"Mine"_s);
    EXPECT_EQ(info.RunType, u"T"_s);
    EXPECT_EQ(info.Title, u" Mine"_s);
    EXPECT_EQ(info.EventName, u"Grand Prix of Corvo"_s);
    EXPECT_EQ(info.Series, u"Corvo Juniors"_s);
    EXPECT_EQ(info.SessionCode, u"Q2.L"_s);
    // The row still takes the record's own name and type; the switch protects the info alone.
    ASSERT_EQ(rows->sessionRows.size(), 1u);
    EXPECT_EQ(rows->sessionRows[0].RunName, u"Qualifying 2"_s);
    EXPECT_EQ(rows->sessionRows[0].RunType, u"Q"_s);
}

TEST_F(RunInfo, LongFormSkipsFieldEight)
{
    run(feedRecord({"$R", "N", "5", "R.I", "Event", "", "Race 1", "ignored", "R", "5F5E1000"}));
    EXPECT_EQ(info.RunType, u"R"_s);
    EXPECT_EQ(info.EventShortName, u"X"_s);
    ASSERT_EQ(rows->sessionRows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows->sessionRows[0].StartDateTime, UnixSecondsToDateTime(0x5F5E1000));
}

TEST_F(RunInfo, BadRunIdFailsAfterTheSeriesAndBadStartOnlyLosesTheRow)
{
    // The series is set before the run id is converted, so the throw leaves it changed and the
    // code empty.
    EXPECT_THROW(run(record("run", "R.I")), FeedConversionError);
    EXPECT_EQ(info.Series, u"CORVO"_s);
    EXPECT_TRUE(info.SessionCode.isEmpty());

    run(record("5", "R.I", "Indy Race", "R", "later"));
    EXPECT_EQ(info.SessionCode, u"R.I"_s);
    EXPECT_TRUE(rows->sessionRows.empty());
}

} // namespace
