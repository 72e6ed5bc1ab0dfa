/*
 * Holds the checks that follow a record to what they do when the session code, run type, track
 * status or track record changes. A test calls start, which fills the header and takes the state
 * from it, then changes the model as a record would and calls run. The state carries over from one
 * run to the next, so a second run compares with what the first one left. Results are read from
 * the rig: call counts, announcements, the two logs, the questions asked and the templates loaded.
 */
#include "feed/sessionchanges.h"

#include "parserig.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vantrel::DisplayTemplate;
using vantrel::SessionCheckOutcome;
using vantrel::SessionCheckState;
using vantrel::TCompetitorInfo;
using vantrel::TScoreboard;
using vantrel::test::ChangesRig;

namespace {

class SessionChangesTest : public testing::Test
{
protected:
    // The model as the loop starts: session code, run type and track status.
    void start(const QString &code, const QString &status = u"G"_s, const QString &runType = u"R"_s)
    {
        info().SessionCode = code;
        info().TrackStatus = status;
        info().RunType = runType;
        info().EventName = u"Spring Race"_s;
        info().RunName = u"Race 1"_s;
        // Taken last, so the values above count as already seen and the first run finds only what
        // the test changes afterwards.
        state = SessionCheckState::take(rig.model);
    }

    // Updates state in place; a test that needs a fresh comparison takes the state again itself.
    SessionCheckOutcome run() { return rig.changes.run(state); }

    vantrel::TSessionInfo &info() { return rig.model.LiveSessionInfo; }
    // A name that was not counted reads as 0. The checks for "not called" rely on this, so a
    // misspelt name would pass them unnoticed.
    int calls(const char *name) { return rig.calls[QString::fromLatin1(name)]; }

    void addCar(const char *number)
    {
        // Rank, line and elapsed times all differ from the values a reset gives them (0, an empty
        // name and -1), so a test can tell whether a reset reached the car.
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        car.Rank = 3;
        car.Laps = 5;
        car.Telemetry.LastLineName = u"SF"_s;
        car.Telemetry.LastLineIndex = 2;
        car.LastLineElapsed = 500;
        car.LapStartElapsed = 400;
        rig.model.LiveCompetitors.append(car);
    }

    ChangesRig rig;
    SessionCheckState state;
};

class PreviousCodes : public SessionChangesTest, public testing::WithParamInterface<const char *>
{
};

// Going from one of the parameter codes to R1 takes over the code but is no change of session:
// nothing is cleared, logged or announced.
TEST_P(PreviousCodes, StartNoNewSession)
{
    start(QString::fromLatin1(GetParam()));
    info().SessionCode = u"R1"_s;
    run();
    EXPECT_EQ(calls("ClearData"), 0);
    EXPECT_EQ(calls("NewSessionLog"), 0);
    EXPECT_TRUE(rig.announcements.lines().isEmpty());
    EXPECT_EQ(state.SessionCode, u"R1"_s); // the next record compares with the new code
}

INSTANTIATE_TEST_SUITE_P(
    FirstOfTheDayAndPlaceholders, PreviousCodes, testing::Values("", "XT00", "XT01"));

// A parse batch ends after the record that changes a value the checks read. Each case changes
// one of them after the facts were taken; the model must no longer match them.
struct FactChange
{
    const char *name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*change)(vantrel::SessionModel &model);
};

class SessionFactChange : public testing::TestWithParam<FactChange>
{
};

TEST_P(SessionFactChange, EndsTheMatch)
{
    vantrel::SessionModel model;
    model.LiveSessionInfo.SessionCode = u"R1"_s;
    model.LiveSessionInfo.RunType = u"R"_s;
    model.LiveSessionInfo.TrackStatus = u"G"_s;
    model.LiveSessionInfo.EventName = u"Spring Race"_s;
    model.TrackData.Venue = u"R"_s;
    // Must not be empty: the "record" case clears it, and clearing an empty text would change
    // nothing.
    model.TrackData.LastTrackRecord = u"1:02.345"_s;
    model.TrackData.SSections = 3;
    const vantrel::SessionFacts facts = vantrel::SessionFacts::of(model);
    // Checked before the change as well, since a matches() that returned false for everything
    // would otherwise pass.
    EXPECT_TRUE(facts.matches(model));
    GetParam().change(model);
    EXPECT_FALSE(facts.matches(model)) << GetParam().name;
    // Facts taken anew must differ too, so the comparison of two facts has to cover the same
    // fields as matches().
    EXPECT_NE(vantrel::SessionFacts::of(model), facts) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Facts, SessionFactChange,
    testing::Values(
        FactChange {"code", [](vantrel::SessionModel &m) { m.LiveSessionInfo.SessionCode = u"R2"_s; }},
        FactChange {"run type", [](vantrel::SessionModel &m) { m.LiveSessionInfo.RunType = u"Q"_s; }},
        FactChange {"flag", [](vantrel::SessionModel &m) { m.LiveSessionInfo.TrackStatus = u"Y"_s; }},
        FactChange {"event", [](vantrel::SessionModel &m) { m.LiveSessionInfo.EventName = u"Fall"_s; }},
        FactChange {"venue", [](vantrel::SessionModel &m) { m.TrackData.Venue = u"O"_s; }},
        FactChange {"record", [](vantrel::SessionModel &m) { m.TrackData.LastTrackRecord.clear(); }},
        FactChange {"sections", [](vantrel::SessionModel &m) { m.TrackData.LSections = 1; }},
        FactChange {"track", [](vantrel::SessionModel &m) { m.TrackData.TrackChanged = true; }}));

// The code changes while the status stays G, so no COLD has closed R1 first. The new log and the
// clearing still follow, but CloseSession is not called.
TEST_F(SessionChangesTest, LiveNewCodeOpensTheNewLogAndClearsWithoutClosing)
{
    start(u"R1"_s);
    addCar("7");
    info().SessionCode = u"R2"_s;
    info().EventName = u"Autumn Race"_s;
    info().RunName = u"Race 2"_s;
    run();
    EXPECT_EQ(calls("CloseSession"), 0);
    EXPECT_EQ(calls("NewSessionLog"), 1);
    // The log open until now is named after the session it held, not the one starting.
    EXPECT_EQ(rig.steps.logBefore.SessionCode, u"R1"_s);
    EXPECT_EQ(rig.steps.logBefore.EventName, u"Spring Race"_s);
    EXPECT_EQ(calls("ClearData"), 1);
    EXPECT_TRUE(state.SessionCleared);
    EXPECT_EQ(
        rig.announcements.lines(), QStringList {u"Clear Data - New Session found. 12:00:00.000"_s});
    // The session that finished is the one before.
    EXPECT_EQ(rig.programLog,
        QStringList {u"*** new session without calling CloseSession @ 12:00:00.000 - Session "
                     "Finished - Spring Race - Race 1 (R1) @2024-05-01 12:00:00 G to COLD ***"_s});
    // On this path the finish line goes to the program log alone. Its text ends in "G to COLD"
    // although the status never left G.
    EXPECT_TRUE(rig.sessionLog.isEmpty());
}

// An applied import is held only against the session the feed had live when it was applied:
// that session's idle records change nothing, another session's go through the rules.
TEST_F(SessionChangesTest, HeldImportRefusesOnlyTheSessionLiveBeforeIt)
{
    start(u"R1"_s);
    // holdSession is given only the code IMP, so this run is where the checks can learn that R1
    // was live before the import.
    run();
    info().SessionCode = u"IMP"_s; // the import put its own session in place
    rig.changes.holdSession(u"IMP"_s);
    // Taken again so that IMP is the session already seen; the old state would make the next run
    // compare with R1.
    state = SessionCheckState::take(rig.model);

    info().SessionCode = u"R1"_s; // the idle heartbeat of the session before
    EXPECT_TRUE(run().refused);
    // The refusal puts the held code back into the model, so the next record is again compared
    // with IMP.
    EXPECT_EQ(info().SessionCode, u"IMP"_s);
    EXPECT_EQ(calls("ClearData"), 0);

    info().SessionCode = u"R2"_s; // the next live session
    EXPECT_FALSE(run().refused);
    EXPECT_EQ(calls("ClearData"), 1);
    // Moving on to R2 also ends the hold.
    EXPECT_TRUE(rig.changes.heldSession().isEmpty());
}

// The two changes come in separate records. The first run closes R1; the second finds the status
// still COLD, so it opens the log and clears without closing again.
TEST_F(SessionChangesTest, ColdThenNewCodeClosesOnceAndOpensTheNewLog)
{
    start(u"R1"_s);
    info().TrackStatus = u"COLD"_s;
    run();
    EXPECT_EQ(calls("CloseSession"), 1);
    EXPECT_EQ(rig.sessionLog,
        QStringList {
            u"*** Session Finished - Spring Race - Race 1 (R1) @2024-05-01 12:00:00 G to COLD ***"_s});
    // value(0) gives an empty string when nothing was logged, so a missing line fails the
    // comparison instead of reading past the end. The session log names the status that was left,
    // G, while this line has COLD on both sides.
    EXPECT_EQ(rig.programLog.value(0),
        u"CloseSession - Session COLD @ 12:00:00.000 - Session Finished - Spring Race - Race 1 "
        "(R1) @2024-05-01 12:00:00 COLD to COLD ***"_s);

    info().SessionCode = u"R2"_s;
    run();
    EXPECT_EQ(calls("CloseSession"), 1);
    EXPECT_EQ(calls("NewSessionLog"), 1);
    EXPECT_EQ(calls("ClearData"), 1);
}

// One record brings both changes, so a single run has to close R1 and open R2, each once.
TEST_F(SessionChangesTest, RecordThatBringsCodeAndColdClosesOnceThenOpens)
{
    start(u"R1"_s);
    info().SessionCode = u"R2"_s;
    info().RunName = u"Race 2"_s;
    info().TrackStatus = u"COLD"_s;
    run();
    EXPECT_EQ(calls("CloseSession"), 1);
    EXPECT_EQ(calls("NewSessionLog"), 1);
    // Both lines name the session that closed, not the one whose record closed it.
    EXPECT_EQ(rig.sessionLog,
        QStringList {
            u"*** Session Finished - Spring Race - Race 1 (R1) @2024-05-01 12:00:00 G to COLD ***"_s});
    // This line lacks the "Session COLD" of the test above, which tells a close that came with a
    // new code from one by status alone.
    EXPECT_EQ(rig.programLog.value(0),
        u"CloseSession @ 12:00:00.000 - Session Finished - Spring Race - Race 1 (R1) "
        "@2024-05-01 12:00:00 COLD to COLD ***"_s);
}

// The status goes G, COLD, C and COLD again over three runs, and only the first of them closes the
// session and writes to its log.
TEST_F(SessionChangesTest, ColdAndCAreOneClosedState)
{
    start(u"R1"_s);
    info().TrackStatus = u"COLD"_s;
    run();
    info().TrackStatus = u"C"_s;
    run();
    // A later loop starts from "C": going back to "COLD" closes nothing either.
    state = SessionCheckState::take(rig.model);
    info().TrackStatus = u"COLD"_s;
    run();
    EXPECT_EQ(calls("CloseSession"), 1);
    EXPECT_EQ(rig.sessionLog.size(), 1);
}

// The state is taken once, before there is a track status. The close on COLD therefore depends on
// the first run carrying G into the state.
TEST_F(SessionChangesTest, OpenStatusesInOneLoopStillCloseOnCold)
{
    start(u"R1"_s, QString());
    info().TrackStatus = u"G"_s;
    run();
    info().TrackStatus = u"COLD"_s;
    run();
    EXPECT_EQ(calls("CloseSession"), 1);
}

// From Q1 to Q2 with CombineQ the cars and their laps stay, while rank, last line and lap start
// are reset. The session is not cleared and no new log is opened.
TEST_F(SessionChangesTest, CombinedQualifyingKeepsCarsAndResetsTheirPlace)
{
    start(u"Q1"_s, u"G"_s, u"Q"_s);
    rig.changes.setOptions({.CombineQ = true});
    addCar("7");
    addCar("12");
    rig.model.OverallScoreboard.append(TScoreboard {0, 5});
    rig.model.OverallScoreboard.append(TScoreboard {1, 5});
    info().SessionCode = u"Q2"_s;
    run();

    EXPECT_EQ(calls("ClearData"), 0);
    EXPECT_EQ(calls("NewSessionLog"), 0);
    ASSERT_EQ(rig.model.LiveCompetitors.length(), 2);
    for (const TCompetitorInfo &car : rig.model.LiveCompetitors) {
        EXPECT_EQ(car.Laps, 5);
        EXPECT_EQ(car.Rank, 0);
        EXPECT_EQ(car.Telemetry.LastLineIndex, -1);
        EXPECT_TRUE(car.Telemetry.LastLineName.isEmpty());
        EXPECT_EQ(car.LastLineElapsed, -1);
        EXPECT_EQ(car.LapStartElapsed, -1);
    }
    // Places start at index 1 in these boards, as replayOrder in replayrebuild_test.cpp reads
    // them, so a length of 1 is a board without places.
    EXPECT_EQ(rig.model.OverallScoreboard.length(), 1);
}

// Combining joins the rounds of one qualifying only: a qualifying after practice (or a race after
// qualifying) is a new session with its own log and file, whatever the check says.
TEST_F(SessionChangesTest, CombinedQualifyingFollowsOnlyAQualifyingSession)
{
    rig.changes.setOptions({.CombineQ = true});
    for (const auto &[before, after] : {std::pair {u"P"_s, u"Q"_s}, std::pair {u"Q"_s, u"R"_s}}) {
        // Both rounds share one rig and its counts keep growing, so each round compares with the
        // counts from before its own run.
        const int clears = calls("ClearData");
        const int logs = calls("NewSessionLog");
        // Gives P1 followed by Q1 in the first round, and Q1 followed by R1 in the second.
        start(before + u'1', u"G"_s, before);
        addCar("7");
        info().SessionCode = after + u'1';
        info().RunType = after;
        run();
        EXPECT_EQ(calls("ClearData"), clears + 1) << after.toStdString();
        EXPECT_EQ(calls("NewSessionLog"), logs + 1) << after.toStdString();
        EXPECT_TRUE(state.SessionCleared);
    }
}

TEST_F(SessionChangesTest, ReplayRefusedKeepsThePreviousSession)
{
    start(u"R1"_s);
    // An open replay file is what makes the checks ask before they clear; a live session is
    // cleared without a question.
    rig.replay.FileOpen = true;
    rig.prompts.answer = false;
    addCar("7");
    // The literal is split after \xA6 where a digit follows, because a hex escape takes in all hex
    // digits after it: \xA61 would be read as one escape.
    rig.feed("$C\xA6N\xA6"
             "1\xA6R2\xA6"
             "7\r\n");
    info().SessionCode = u"R2"_s;
    const SessionCheckOutcome outcome = run();

    EXPECT_TRUE(outcome.refused);
    EXPECT_EQ(rig.prompts.questions,
        QStringList {u"New Session Starting (R2), okay to clear previous session (R1)?"_s});
    // A refusal restores the old code, empties the input and keeps the cars.
    EXPECT_EQ(info().SessionCode, u"R1"_s);
    EXPECT_EQ(rig.input.size(), 0);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    EXPECT_EQ(calls("pauseReplay"), 1);
    // The replay was paused for the question and stays paused after a No.
    EXPECT_EQ(calls("resumeReplay"), 0);
    EXPECT_EQ(calls("restoreWithoutMaps"), 1);
    EXPECT_EQ(calls("ClearData"), 0);
}

// A new run under an unchanged code (a second event under one code) reaches the checks marked
// "new": the question names the code the run goes on under, not the mark.
TEST_F(SessionChangesTest, ReplayAsksWithTheCodeANewRunKeeps)
{
    start(u"R1"_s);
    rig.replay.FileOpen = true;
    info().SessionCode = u"new"_s;
    run();
    EXPECT_EQ(rig.prompts.questions,
        QStringList {u"New Session Starting (R1), okay to clear previous session (R1)?"_s});
}

// The prompt's answer is left at its default, which accepts. Unlike a refusal, this resumes the
// replay and restores with the maps.
TEST_F(SessionChangesTest, ReplayAcceptedClearsAndResumes)
{
    start(u"R1"_s);
    rig.replay.FileOpen = true;
    info().SessionCode = u"R2"_s;
    const SessionCheckOutcome outcome = run();

    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(rig.prompts.questions.size(), 1);
    EXPECT_EQ(calls("ClearData"), 1);
    EXPECT_EQ(calls("resumeReplay"), 1);
    EXPECT_EQ(calls("restoreWithMaps"), 1);
    EXPECT_EQ(calls("NewSessionLog"), 0); // a replay writes no session log
    EXPECT_TRUE(state.SessionCleared);
    EXPECT_EQ(
        rig.announcements.lines(), QStringList {u"Clear Data - New Session found. 12:00:00.000"_s});
}

// While the question is open the windows still show the session it asks about clearing: before,
// the title and the scoreboard already named the next one. The answer decides which header stays.
TEST_F(SessionChangesTest, ReplayQuestionShowsThePreviousSessionUntilAnswered)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Writes the whole header again, so the second round does not start from what the first
        // one left there.
        start(u"P1"_s, u"F"_s, u"P"_s);
        rig.replay.FileOpen = true;
        rig.prompts.answer = yes;
        QStringList asked;
        // Called while the question is open, so it records the header that a window would read at
        // that moment.
        rig.events.whileAsking = [&] {
            asked = {info().SessionCode, info().RunName, info().RunType, info().EventName};
        };
        info().SessionCode = u"Q1"_s;
        info().RunName = u"Qualifying"_s;
        info().RunType = u"Q"_s;
        info().EventName = u"Autumn Race"_s;
        run();
        EXPECT_EQ(asked,
            (QStringList {u"P1"_s, u"Race 1"_s, u"P"_s, u"Spring Race"_s}));
        if (yes) {
            EXPECT_EQ(info().SessionCode, u"Q1"_s);
            EXPECT_EQ(info().RunName, u"Qualifying"_s);
        } else {
            EXPECT_EQ(info().SessionCode, u"P1"_s);
            EXPECT_EQ(info().RunName, u"Race 1"_s);
            EXPECT_EQ(info().RunType, u"P"_s);
        }
        // The hook refers to asked, which ends with this round, so it must not stay installed.
        rig.events.whileAsking = {};
    }
}

// The option drops only the question: the data is still cleared on the way to R2.
TEST_F(SessionChangesTest, IgnoredPromptCrossesSessionsWithoutAsking)
{
    start(u"R1"_s);
    rig.replay.FileOpen = true;
    rig.changes.setOptions({.IgnoreNewSessionPrompt = true});
    info().SessionCode = u"R2"_s;
    run();
    EXPECT_TRUE(rig.prompts.questions.isEmpty());
    EXPECT_EQ(calls("ClearData"), 1);
}

// The first run, with status U, leaves the session unmarked; the mark comes with the change to Y.
TEST_F(SessionChangesTest, RunningSessionMarksItUnsaved)
{
    start(u"R1"_s, u"U"_s);
    run();
    EXPECT_FALSE(rig.changes.sessionUnsaved());
    info().TrackStatus = u"Y"_s;
    run();
    EXPECT_TRUE(rig.changes.sessionUnsaved());
}

struct TemplateCase
{
    const char *runType;
    const char *venue;
    const char *series;
    // The template ticked before the run, if there is one. When it is the one the run would
    // choose, nothing is loaded.
    std::optional<DisplayTemplate> alreadyChecked;
    // The template the run must load; nullopt means that it must load none.
    std::optional<DisplayTemplate> loaded;
    // The value expected in QRunLaps after the run, not an input.
    int32_t qualifyingLaps;
};

class AutoTemplate : public SessionChangesTest, public testing::WithParamInterface<TemplateCase>
{
};

TEST_P(AutoTemplate, ChoosesTheTemplateOfTheSessionType)
{
    const TemplateCase &c = GetParam();
    // Starts without a run type, overriding the default R, so that setting it below is a change
    // the run can see.
    start(u"R1"_s, u"G"_s, QString());
    if (c.alreadyChecked)
        rig.checkedTemplates.push_back(*c.alreadyChecked);
    info().RunType = QString::fromLatin1(c.runType);
    info().Series = QString::fromLatin1(c.series);
    rig.model.TrackData.Venue = QString::fromLatin1(c.venue);
    run();
    // The rig notes a loaded template as the number of its enum value, in text form.
    const QStringList expected
        = c.loaded ? QStringList {QString::number(int(*c.loaded))} : QStringList();
    EXPECT_EQ(rig.loadedTemplates, expected);
    EXPECT_EQ(info().QRunLaps, c.qualifyingLaps);

    // Nothing changed: nothing loads again.
    rig.checkedTemplates.clear();
    // With the ticks cleared, a ticked template can no longer hold back a load, so only the
    // unchanged run type and venue do.
    run();
    EXPECT_EQ(rig.loadedTemplates, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AutoTemplate,
    testing::Values(TemplateCase {"R", "R", "", std::nullopt, DisplayTemplate::RaceRoad, 0},
        TemplateCase {"R", "R", "", DisplayTemplate::RaceRoad, std::nullopt, 0},
        TemplateCase {"P", "O", "", std::nullopt, DisplayTemplate::PracticeOval, 0},
        TemplateCase {"Q", "I", "PRO", std::nullopt, DisplayTemplate::QualifyingOval, 2},
        TemplateCase {"Q", "O", "CORVO", std::nullopt, DisplayTemplate::QualifyingOval, 4},
        TemplateCase {"Q", "R", "PRO", std::nullopt, DisplayTemplate::QualifyingRoad, 0},
        TemplateCase {"T", "R", "", std::nullopt, std::nullopt, 0},
        // The track became an oval, but without a run type there is no template.
        TemplateCase {"", "O", "", std::nullopt, std::nullopt, 0}));

class TrackDefinition : public SessionChangesTest
{
protected:
    void SetUp() override
    {
        // Must come before the track data is set: the state then lacks the new record and its
        // sections, and the first run finds them as a change.
        start(u"R1"_s);
        rig.model.TrackData.LastTrackRecord = u"$T 1"_s;
        rig.model.TrackData.SSections = 4;
    }
};

TEST_F(TrackDefinition, NewTrackRecordRebuildsOnce)
{
    run();
    EXPECT_EQ(calls("UpdateTrackDefinition"), 1);
    EXPECT_EQ(calls("mapRefresh"), 1);
    EXPECT_EQ(calls("scoreboardsTrackChanged"), 1);
    // The first run has taken the record into the state, so this one finds nothing new.
    run();
    EXPECT_EQ(calls("UpdateTrackDefinition"), 1);
}

TEST_F(TrackDefinition, FailedRebuildEndsTheLoopAndIsTriedAgain)
{
    rig.failTrackDefinition = true;
    EXPECT_TRUE(run().failed);
    EXPECT_EQ(rig.captions, QStringList {u"Error in UpdateTrackDefintion"_s});
    EXPECT_EQ(rig.programLog, QStringList {u"*** Error in UpdateTrackDefinition"_s});
    EXPECT_EQ(calls("mapRefresh"), 0);
    // The scoreboards are told about the track even when the rebuild fails; the map is refreshed
    // only after one that worked.
    EXPECT_EQ(calls("scoreboardsTrackChanged"), 1);

    rig.failTrackDefinition = false;
    // No new record is needed for the second try, because the failed run did not mark the
    // definition as done.
    EXPECT_FALSE(run().failed);
    EXPECT_EQ(calls("UpdateTrackDefinition"), 2);
}

TEST_F(TrackDefinition, WaitsForTheEventName)
{
    // The record and its sections are still new here; the empty event name alone holds the rebuild
    // back.
    info().EventName.clear();
    run();
    EXPECT_EQ(calls("UpdateTrackDefinition"), 0);
}

TEST_F(TrackDefinition, SameSectionCountsRebuildOnlyAnIncompleteModel)
{
    // Equals the 4 that SetUp put into SSections, so the record is new but the section count is
    // not.
    state.SectionSum = 4;
    run();
    EXPECT_EQ(calls("UpdateTrackDefinition"), 0);
    // This mark forces the rebuild even though the section count still agrees with the state.
    rig.model.TrackData.TrackChanged = true;
    run();
    EXPECT_EQ(calls("UpdateTrackDefinition"), 1);
}

} // namespace
