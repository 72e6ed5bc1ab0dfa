/*
 * Checks the text of window titles, menu captions and the download line, and the order and
 * guarding of a display refresh. The text functions are called directly, partly from tables of
 * cases. For the refresh tests the fixture is itself the set of display targets handed to
 * DisplayRefresh: it answers questions from its own fields and records steps, captions and log
 * lines for comparison. A test fills the fixture's fields and the session model first, then calls
 * UpdateDisplays, UpdateCaption or triggerUpdateDisplays.
 */
#include "feed/displayrefresh.h"

#include "feed/feedinput.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using vantrel::ComposeWindowTitle;
using vantrel::DisplayRefresh;
using vantrel::ReplayMenuCaption;
using vantrel::ReplayStatus;
using vantrel::SessionCaption;
using vantrel::SessionDownloadText;
using vantrel::WindowTitleState;

namespace {

// Shared starting point that composes to "Vantrel (V1.2) - O Race 1 (R1)". Flags not set here keep
// their defaults, so a case shows the effect of just the fields it changes.
WindowTitleState baseTitle()
{
    WindowTitleState s;
    s.ProgramTitle = u"Vantrel"_s;
    s.ProgramVersion = u"1.2"_s;
    s.Venue = u"O"_s;
    s.RunName = u"Race 1"_s;
    s.SessionCode = u"R1"_s;
    return s;
}

struct TitleCase
{
    const char *name;
    // Applied to a fresh baseTitle() in the test body, so one case cannot leak its changes into
    // another.
    std::function<void(WindowTitleState &)> change;
    const char *title;
};

class WindowTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(WindowTitle, ComposesTheCaption)
{
    WindowTitleState state = baseTitle();
    GetParam().change(state);
    EXPECT_EQ(ComposeWindowTitle(state), QString::fromLatin1(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowTitle,
    testing::Values(
        TitleCase {"Plain", [](WindowTitleState &) {}, "Vantrel (V1.2) - O Race 1 (R1)"},
        TitleCase {"Metric", [](WindowTitleState &s) { s.Metric = true; },
            "Vantrel (V1.2) - O Race 1 (R1) METRIC"},
        TitleCase {"NotConnected",
            [](WindowTitleState &s) {
                // IntakeConnected keeps its default here. The bracket follows the session code
                // without a blank, which the exact comparison holds fixed.
                s.IntakeExists = true;
                s.IntakeAddress = u"10.0.0.5"_s;
            },
            "Vantrel (V1.2) - O Race 1 (R1)[10.0.0.5 NOT CONNECTED]"},
        TitleCase {"BridgeConnectedHidesIt",
            [](WindowTitleState &s) {
                s.IntakeExists = true;
                s.IntakeAddress = u"10.0.0.5"_s;
                // The same unconnected intake as in the case before; a connected bridge is enough
                // to drop the warning.
                s.BridgeExists = true;
                s.BridgeConnected = true;
            },
            "Vantrel (V1.2) - O Race 1 (R1)"},
        TitleCase {"ConnectedElsewhere",
            [](WindowTitleState &s) {
                s.IntakeExists = true;
                s.IntakeConnected = true;
                s.IntakeAddress = u"10.0.0.5"_s;
            },
            "Vantrel (V1.2) - O Race 1 (R1) * Connected to: 10.0.0.5"},
        TitleCase {"ConnectedToTheStandardServer",
            [](WindowTitleState &s) {
                s.IntakeExists = true;
                s.IntakeConnected = true;
                // A connection to the loopback address is the standard one and adds nothing to the
                // title; another address is named after the asterisk.
                s.IntakeAddress = u"127.0.0.1"_s;
            },
            "Vantrel (V1.2) - O Race 1 (R1)"},
        TitleCase {"SourceTags",
            [](WindowTitleState &s) {
                // Two sources share one pair of parentheses, joined by a plus sign: HeartbeatSeen
                // gives MLP, SeriesHeartbeatSeen gives Mav.
                s.HeartbeatSeen = true;
                s.SeriesHeartbeatSeen = true;
            },
            "Vantrel (V1.2) - O Race 1 (R1) (MLP+Mav)"},
        TitleCase {"AllTags",
            [](WindowTitleState &s) {
                s.BridgeExists = true;
                // BridgeActive brings the Tavrin tag, placed before Mav. HeartbeatSeen stays
                // unset, so MLP is not expected.
                s.BridgeActive = true;
                s.SeriesHeartbeatSeen = true;
            },
            "Vantrel (V1.2) - O Race 1 (R1) (Tavrin+Mav)"},
        TitleCase {"Filter", [](WindowTitleState &s) { s.SessionFilter = u"ABC"_s; },
            "[ ABC ONLY ] Vantrel (V1.2) - O Race 1 (R1)"},
        TitleCase {"ReplayLeadsTheFilter",
            [](WindowTitleState &s) {
                s.Replay = true;
                s.SessionFilter = u"ABC"_s;
            },
            "[Replay] [ ABC ONLY ] Vantrel (V1.2) - O Race 1 (R1)"},
        TitleCase {"TowFilter",
            [](WindowTitleState &s) {
                s.TowFilter = true;
                // The threshold is divided by TimeUnit to get milliseconds: 70000 / 10 = 7000,
                // shown as 7.00 seconds.
                s.TowThreshold = 70000;
                s.TimeUnit = 10;
            },
            "Vantrel (V1.2) - O Race 1 (R1) Tow Filter Enabled (7.00s )"},
        TitleCase {"LoadingSession",
            [](WindowTitleState &s) {
                s.AlertExists = true;
                s.AlertVisible = true;
                s.AlertMessage = u"Loading Session..."_s;
                // Position 25 of 200 rows is 12.5 percent, shown as 12. The percentage comes from
                // these two numbers, as the alert message carries none.
                s.RestorePosition = 25;
                s.RestoreRowCount = 200;
            },
            "Vantrel (V1.2) - O Race 1 (R1)  Loading Session 12%"},
        TitleCase {"RestoringSession",
            [](WindowTitleState &s) {
                s.AlertExists = true;
                // A restoring message takes the place of the whole title, program name included,
                // and only the source tag is still appended. AlertVisible is not set, so this does
                // not depend on a visible alert.
                s.AlertMessage = u"Restoring Session 40%"_s;
                s.HeartbeatSeen = true;
            },
            "Restoring Session 40% (MLP)"}),
    [](const testing::TestParamInfo<TitleCase> &info) { return info.param.name; });

TEST(WindowTitle, TowThresholdUsesTheLocaleSeparator)
{
    // The default locale belongs to the whole process. With a unit of 1 the threshold is 1234567
    // ms, rounded to 1234,57 with a decimal comma and no grouping mark in the thousands.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    WindowTitleState state = baseTitle();
    state.TowFilter = true;
    state.TowThreshold = 1234567;
    state.TimeUnit = 1;
    const QString title = ComposeWindowTitle(state);
    // Put back before the check, since tests run later in the same process would otherwise inherit
    // the comma while their expected texts have a point.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(title.endsWith(u" Tow Filter Enabled (1234,57s )"_s)) << title.toStdString();
}

struct CaptionCase
{
    ReplayStatus replay;
    const char *caption;
};

class ReplayCaption : public testing::TestWithParam<CaptionCase>
{
};

TEST_P(ReplayCaption, ShowsProgress)
{
    EXPECT_EQ(ReplayMenuCaption(GetParam().replay), QString::fromLatin1(GetParam().caption));
}

// Exact halves go to the even number: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38. A file
// of size 0 has no share to compute and a closed file shows none even with size and position set,
// so both fall back to the bare word.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayCaption,
    testing::Values(CaptionCase {{.FileOpen = true, .FileSize = 1024, .Position = 512},
                        "Replay [||] (512/1024 - 50%)"},
        CaptionCase {{.FileOpen = true, .Playing = true, .FileSize = 1024, .Position = 512},
            "Replay [>] (512/1024 - 50%)"},
        CaptionCase {{.FileOpen = true, .FileSize = 8, .Position = 1}, "Replay [||] (1/8 - 12%)"},
        CaptionCase {{.FileOpen = true, .FileSize = 8, .Position = 3}, "Replay [||] (3/8 - 38%)"},
        CaptionCase {{.FileOpen = true, .FileSize = 0}, "Replay"},
        CaptionCase {{.FileSize = 1024, .Position = 512}, "Replay"}));

TEST(SessionCaption, NamesVenueRunAndCodeWithTheTenthsMark)
{
    EXPECT_EQ(SessionCaption(u"Timing"_s, u"Sebring"_s, u"Race"_s, u"R1"_s),
        u"Timing - Vantrel Sebring Race (R1)"_s);
    // The optional last argument puts the mark between the program name and the venue.
    EXPECT_EQ(SessionCaption(u"Timing"_s, u"Sebring"_s, u"Race"_s, u"R1"_s, true),
        u"Timing - Vantrel [HALVARD] Sebring Race (R1)"_s);
    // Empty parts leave their blanks and the parentheses standing; the caption is not tightened.
    EXPECT_EQ(SessionCaption(u"Timing"_s, {}, {}, {}), u"Timing - Vantrel   ()"_s);
}

// Sizes are bytes divided by 1000, not 1024: 12500 becomes 12.500 KB. The share is 12500 / 50000 =
// 25%, and the time is padded to three decimals.
TEST(SessionDownloadText, ShowsSizesTimeAndShare)
{
    EXPECT_EQ(SessionDownloadText(12500, 50000, 2.25),
        u"Get Session - Receiving: 12.500/50.000 KB (2.250 s) - 25%"_s);
}

// Serves as test fixture and as the display at once, so a test can steer the refresh through the
// fields below and read back what it did.
class DisplayRefreshTest : public testing::Test, public vantrel::DisplayTargets
{
protected:
    bool mainWindowVisible() override { return true; }
    // Read anew at each call, so a test can open, play or close the replay between two refreshes.
    ReplayStatus replayStatus() override { return replay; }
    void setReplayMenuCaption(const QString &text) override { replayCaption = text; }
    WindowTitleState titleState() override
    {
        // Only the program name and version are given. The venue, run, code, filter and replay
        // mark in the expected captions therefore have to be filled in by DisplayRefresh from the
        // model, the gear and replayStatus().
        WindowTitleState s;
        s.ProgramTitle = u"Vantrel"_s;
        s.ProgramVersion = u"1.2"_s;
        return s;
    }
    void setCaption(const QString &text) override { captions << text; }
    void UpdateSessionInfo() override { steps << u"UpdateSessionInfo"_s; }
    void UpdateScoreboard() override
    {
        // Recorded before the throw or the nested call, so the step appears in the list even when
        // it fails.
        steps << u"UpdateScoreboard"_s;
        if (failScoreboard)
            throw std::runtime_error("bad row");
        // Calls back into the refresh that is running. The flag stays set, so without a guard in
        // UpdateDisplays this would recurse without end.
        if (reenter)
            refresh.UpdateDisplays();
    }
    void RefreshLiveSections() override { steps << u"RefreshLiveSections"_s; }
    void RefreshPitStops() override { } // no pit windows here
    void RefreshAnalysisWindows() override { }
    bool timeCardsPending() override { return timeCards; }
    void DisplayTimeCard() override { steps << u"DisplayTimeCard"_s; }
    // An empty optional means that no download is under way.
    std::optional<vantrel::SessionDownloadState> sessionDownload() override { return {}; }
    void showAnnouncementLine(const QString &) override { }
    void programLog(const QString &line) override { log << line; }

    vantrel::SessionModel model;
    vantrel::FeedInput input;
    // The order of these members matters: gear is built from model, and refresh from gear, input
    // and the fixture itself, so refresh has to come last. Destruction runs the other way round.
    vantrel::TTimeGear gear {model};
    ReplayStatus replay;
    QStringList captions;
    QStringList steps;
    QStringList log;
    QString replayCaption;
    bool failScoreboard = false;
    bool reenter = false;
    bool timeCards = false;
    DisplayRefresh refresh {gear, input, *this};
};

TEST_F(DisplayRefreshTest, EveryRefreshShowsTheFilterOnce)
{
    // Given in lower case but expected in capitals in the caption.
    gear.setSessionFilter("abc");
    model.LiveSessionInfo.SessionCode = u"ABC"_s;
    model.LiveSessionInfo.RunName = u"Practice"_s;
    model.TrackData.Venue = u"R"_s;
    refresh.UpdateDisplays();
    refresh.UpdateDisplays();
    // Two refreshes give exactly two captions, and the second does not carry a second filter
    // prefix.
    EXPECT_EQ(captions, QStringList(2, u"[ ABC ONLY ] Vantrel (V1.2) - R Practice (ABC)"_s));
}

// A loaded replay file keeps its mark through every refresh and caption update, and loses it
// once the file is closed.
TEST_F(DisplayRefreshTest, LoadedReplayKeepsItsMarkInEveryCaption)
{
    model.LiveSessionInfo.SessionCode = u"R1"_s;
    model.LiveSessionInfo.RunName = u"Race"_s;
    model.TrackData.Venue = u"O"_s;
    // Playing stays unset: the mark depends on the open file, not on playback.
    replay = {.FileOpen = true, .FileSize = 1024, .Position = 512};
    refresh.UpdateDisplays();
    refresh.UpdateCaption();
    replay = {};
    refresh.UpdateDisplays();
    EXPECT_EQ(captions,
        (QStringList {u"[Replay] Vantrel (V1.2) - O Race (R1)"_s,
            u"[Replay] Vantrel (V1.2) - O Race (R1)"_s, u"Vantrel (V1.2) - O Race (R1)"_s}));
}

TEST_F(DisplayRefreshTest, ReenteredRefreshDoesNotDrawTwice)
{
    reenter = true;
    refresh.UpdateDisplays();
    // The nested call adds no steps and the outer refresh still runs to its end.
    EXPECT_EQ(steps,
        (QStringList {u"UpdateSessionInfo"_s, u"UpdateScoreboard"_s, u"RefreshLiveSections"_s}));
    EXPECT_FALSE(refresh.displayBusy());

    reenter = false;
    // A second refresh must draw again, which shows that the guard was released and not just
    // reported as free.
    steps.clear();
    refresh.UpdateDisplays();
    EXPECT_EQ(steps.size(), 3);
}

TEST_F(DisplayRefreshTest, FailingStepIsReportedAndTheNextStepStillRuns)
{
    failScoreboard = true;
    // The time card step runs only while cards are pending; it is switched on to show that the
    // steps after the failure go on to the last one.
    timeCards = true;
    refresh.UpdateDisplays();
    EXPECT_EQ(steps,
        (QStringList {u"UpdateSessionInfo"_s, u"UpdateScoreboard"_s, u"RefreshLiveSections"_s,
            u"DisplayTimeCard"_s}));
    // The error caption names the failed step and comes after the normal title. The exception's
    // own text, "bad row", is in neither the caption nor the log line.
    EXPECT_EQ(captions.last(), u"Error in UpdateScoreboard"_s);
    EXPECT_EQ(log, QStringList {u"*** Error in UpdateScoreboard"_s});
    EXPECT_FALSE(refresh.displayBusy());
}

TEST_F(DisplayRefreshTest, FastReplayRefreshesOnlyTheSessionPanel)
{
    // At this speed even a paused replay skips the scoreboard, live sections and time cards; the
    // caption is still set once.
    replay = {.FileOpen = true, .FileSize = 1024, .PlaybackSpeed = 99.0};
    refresh.UpdateDisplays();
    EXPECT_EQ(steps, QStringList {u"UpdateSessionInfo"_s});
    EXPECT_EQ(captions.size(), 1);

    // While it plays, nothing at all.
    replay.Playing = true;
    steps.clear();
    refresh.UpdateDisplays();
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(DisplayRefreshTest, TimerTickPointsTheViewAtTheReplayState)
{
    // The live list gets one car and the replay list two, so the two cannot be mistaken for each
    // other.
    model.LiveCompetitors.setLength(1);
    model.ReplayState.Active = 1;
    model.ReplayState.Competitors.setLength(2);
    model.ReplayState.SessionInfo.SessionCode = u"OLD"_s;
    replay = {.FileOpen = true, .FileSize = 1024, .Position = 512};
    refresh.triggerUpdateDisplays();
    EXPECT_TRUE(model.ViewCompetitors.sharesWith(model.ReplayState.Competitors));
    EXPECT_EQ(model.ViewSessionInfo.SessionCode, u"OLD"_s);
    EXPECT_EQ(replayCaption, u"Replay [||] (512/1024 - 50%)"_s);
    EXPECT_TRUE(refresh.displayTimer().isActive());

    // Clearing Active alone sends the view back to the live list on the next tick, though the
    // replay file is still open.
    model.ReplayState.Active = 0;
    refresh.triggerUpdateDisplays();
    EXPECT_TRUE(model.ViewCompetitors.sharesWith(model.LiveCompetitors));
    // The trigger leaves the timer running, so it is stopped before the fixture goes away.
    refresh.displayTimer().stop();
}

} // namespace
