/*
 * Runs the input processor on one thread through a ParseRig. A test feeds records into the input
 * buffer, calls ProcessInputTimer() and reads the outcome from the model, the announcement list
 * and the calls the rig recorded. Where a test needs certain values in the model, it decodes the
 * entries in a first tick, changes the model by hand and feeds the record of interest for a second
 * tick. Some tests replace the decoder's handler for a record letter to force a failure or a
 * particular result.
 */
#include "feed/inputprocessor.h"

#include "parserig.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using vantrel::AnnouncementMessage;
using vantrel::ParseOptions;
using vantrel::TScoreboard;
using vantrel::TTimeGear;
using vantrel::test::feedLine;
using vantrel::test::ParseRig;

namespace {

// Cars enter LiveCompetitors in the order of their entries, so the tests can address the first one
// as index 0 whatever its number.
QByteArray entry(const char *number)
{
    return feedLine({"$E", "N", "1", "R1", number});
}

// The lap time is the same for every lap; only the car and lap number tell the records apart.
QByteArray lap(const char *number, const char *lapNumber)
{
    return feedLine({"$C", "N", "1", "R1", number, lapNumber, "90000"});
}

QByteArray crossing(const char *number, const char *line, const char *message = "")
{
    return feedLine({"$L", "N", "1", "R1", number, line, message});
}

QByteArray announcement(const char *text)
{
    return feedLine({"$A", "N", "1", "R1", text});
}

struct BufferCase
{
    const char *buffer;
    const char *left; // what the tick leaves in the buffer
};

class TimerTick : public testing::TestWithParam<BufferCase>
{
};

TEST_P(TimerTick, ShortOrRecordlessBufferDoesNothingElse)
{
    ParseRig rig;
    rig.feed(GetParam().buffer);
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.input.InputBuffer, QByteArray(GetParam().left));
    EXPECT_EQ(rig.gear.InCount, 0);
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_TRUE(rig.captions.isEmpty());
    EXPECT_TRUE(rig.announcements.lines().isEmpty());
    // A flag left set here would hold off every later tick.
    EXPECT_FALSE(rig.processor.inputBusy().isSet());
}

INSTANTIATE_TEST_SUITE_P(Buffers, TimerTick,
    testing::Values(BufferCase {"abcde", "abcde"}, // five characters: not even looked at
        BufferCase {"abcdef", ""}, // no record start: the decoder drops it
        BufferCase {"$$$$$$", "$$$$$$"})); // a record may still follow: kept

// The test takes the flag itself, as a pass in progress would. Both entries must then return at
// once without decoding, and the record must stay in the buffer: the car count is 0 until the
// release and 1 after the next tick.
TEST(InputProcessor, BusyFlagHoldsOffBothEntries)
{
    ParseRig rig;
    rig.feed(entry("7"));
    ASSERT_TRUE(rig.processor.inputBusy().tryAcquire());
    rig.processor.ProcessInputTimer();
    rig.processor.ProcessInput();
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);

    rig.processor.inputBusy().release();
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    EXPECT_FALSE(rig.processor.inputBusy().isSet());
}

TEST(InputProcessor, OneTickDecodesTheWholeBacklog)
{
    ParseRig rig;
    // The last piece has no line end, so it counts as a record still arriving.
    rig.feed(entry("7") + entry("12") + entry("3") + "$E\xA6N");
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 3);
    EXPECT_EQ(rig.input.InputBuffer, QByteArray("$E\xA6N")); // the partial record waits
}

// A record that fails is logged and the pass goes on with the next one: only an incomplete
// record waits for the next tick.
TEST(InputProcessor, FailingRecordIsLoggedAndThePassGoesOn)
{
    ParseRig rig;
    // A $D handler's failure is not caught by the decoder.
    rig.gear.setHandler(
        'D', [](const QByteArray &) -> int32_t { throw std::runtime_error("bad lap"); });
    // Three records: one whose handler throws, one too short, one good. The literal is split after
    // \xA6 because a hex escape takes in all hex digits that follow, and the 1 would become part
    // of it.
    rig.feed(feedLine({"$D", "N", "1", "R1", "7"}) + "$H\xA6" "1\r\n" + entry("7"));
    rig.processor.ProcessInputTimer();
    // Just one caption: the exception sets it, while the short record only goes to the log.
    EXPECT_EQ(rig.captions, QStringList {u"Error in ProcessInput"_s});
    EXPECT_TRUE(rig.programLog.contains(u"*** Error in ProcessInput: bad lap"_s));
    EXPECT_TRUE(rig.programLog.contains(u"*** Record too short, skipped: $H\u00a6" "1"_s));
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    // Failed records are consumed too; left in the buffer, they would fail again on each tick.
    EXPECT_EQ(rig.input.size(), 0);
}

// In the first text the arrow stands at index 11 and the message starts at 14, past the two arrow
// characters and the space. The second text ends before index 14, so its message is empty. Without
// an arrow the message starts at index 2, which cuts the "12" off the time.
TEST(AnnouncementMessage, IsTheTextAfterTheArrowAndOneCharacter)
{
    EXPECT_EQ(AnnouncementMessage(u"[3]12:00:00-> Pits are open"_s), u"Pits are open"_s);
    EXPECT_EQ(AnnouncementMessage(u"[3]12:00:00->"_s), QString());
    EXPECT_EQ(AnnouncementMessage(u"12:00:00 - Yellow"_s), u":00:00 - Yellow"_s);
}

struct AnnouncementCase
{
    const char *text;
    bool listed;
    char16_t pitLane; // 0: unchanged
};

class Announcements : public testing::TestWithParam<AnnouncementCase>
{
};

TEST_P(Announcements, ListOnlyNewPlainMessages)
{
    const AnnouncementCase &c = GetParam();
    ParseRig rig;
    rig.feed(announcement(c.text));
    rig.processor.ProcessInputTimer();
    // What is listed is the whole text with its number and time, not just the message after the
    // arrow.
    const QStringList expected
        = c.listed ? QStringList {QString::fromLatin1(c.text)} : QStringList();
    EXPECT_EQ(rig.announcements.lines(), expected);
    EXPECT_EQ(rig.shown, expected);
    // The rig is new for each case, so an unchanged status is still 0.
    EXPECT_EQ(int(rig.model.LiveSessionInfo.PitLaneStatus), int(c.pitLane));
    EXPECT_TRUE(rig.gear.FeedStatusText.isEmpty());
}

// The filter looks at the message, not at the raw text: "[6]12:00:00-> *internal" is left out for
// its asterisk although the text starts with a bracket. The pit lane wording is matched without
// regard to case.
INSTANTIATE_TEST_SUITE_P(Texts, Announcements,
    testing::Values(AnnouncementCase {"[3]12:00:00-> Pits are open", true, u'O'},
        AnnouncementCase {"[4]12:00:00-> pits ARE closed now", true, u'C'},
        AnnouncementCase {"[5]12:00:00-> Car 7 warned", true, 0},
        AnnouncementCase {"..Car 7 warned", true, 0}, // no arrow: from the third character
        AnnouncementCase {"..*Car 7 warned", false, 0},
        AnnouncementCase {"[6]12:00:00-> *internal", false, 0},
        AnnouncementCase {"[7]12:00:00-> TEMP:72,95,12:00:00,65", false, 0},
        AnnouncementCase {"[8]12:00:00-> ", false, 0}));

// The repeat is recognised although another announcement came in between. The list has the newest
// line first, and the repeat does not move the old line up.
TEST(InputProcessor, RepeatedAnnouncementIsListedOnce)
{
    ParseRig rig;
    rig.feed(announcement("[3]12:00:00-> Green flag") + announcement("[4]12:00:01-> Yellow")
        + announcement("[3]12:00:00-> Green flag"));
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.announcements.lines(),
        (QStringList {u"[4]12:00:01-> Yellow"_s, u"[3]12:00:00-> Green flag"_s}));
}

TEST(InputProcessor, CrossingsReachTheRunningOrderAndTheCrossingWindows)
{
    ParseRig rig;
    rig.feed(entry("7") + entry("12") + crossing("7", "PI") + crossing("12", "PO")
        + crossing("12", "SF"));
    rig.processor.ProcessInputTimer();
    // The rig records competitor indexes, not car numbers: car 7 is index 0 and car 12 is index 1.
    // The SF crossing adds to neither list but still counts among the three window refreshes.
    EXPECT_EQ(rig.crossingsAtPitStart, std::vector<int32_t> {0});
    EXPECT_EQ(rig.crossingsAtBlend, std::vector<int32_t> {1});
    EXPECT_EQ(rig.calls[u"RefreshCrossingWindows-1"_s], 3);
    EXPECT_TRUE(rig.announcements.lines().isEmpty()); // steering is not monitored
}

TEST(InputProcessor, MonitoredSteeringMessagesAreListedOnce)
{
    ParseRig rig;
    rig.processor.setOptions({.MonitorSteering = true});
    // The first two messages have the same text at different lines, so the text alone decides what
    // is a repeat. The third has nothing after its arrow and is not listed.
    rig.feed(entry("7") + crossing("7", "SF", "[7] T1 -> 12 deg")
        + crossing("7", "T1", "[7] T1 -> 12 deg") + crossing("7", "T2", "[7] T2 ->"));
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.announcements.lines(), QStringList {u"[7] T1 -> 12 deg"_s});
}

TEST(InputProcessor, LapsListTheirCarsOnceAndRaiseSplitRefresh)
{
    ParseRig rig;
    rig.feed(entry("7") + entry("12") + lap("7", "1") + lap("12", "1") + lap("7", "2"));
    // Set by hand before the tick. The pass refreshes the split windows once, not once per lap,
    // and clears the flag.
    rig.model.NewSplitFlag = true;
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.processor.LapChangedCars, (QStringList {u"7"_s, u"12"_s}));
    EXPECT_EQ(rig.calls[u"RefreshSplitWindows"_s], 1);
    EXPECT_FALSE(rig.model.NewSplitFlag);
}

TEST(InputProcessor, FastReplaySkipsLapAndCrossingWork)
{
    ParseRig rig;
    // An open file with a size and this playback speed put the processor into fast replay. The
    // records still reach the model, but the per-lap and per-crossing work after decoding is left
    // out.
    rig.replay.FileOpen = true;
    rig.replay.FileSize = 1024;
    rig.replay.PlaybackSpeed = 99.0;
    rig.feed(entry("7") + lap("7", "1") + crossing("7", "PI"));
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.model.LiveCompetitors[0].Laps, 1); // decoded all the same
    EXPECT_TRUE(rig.processor.LapChangedCars.isEmpty());
    EXPECT_TRUE(rig.crossingsAtPitStart.empty());
    EXPECT_EQ(rig.calls[u"RefreshCrossingWindows-1"_s], 0);
}

TEST(InputProcessor, LapUpdateWithoutCarRefreshesTheCrossingWindows)
{
    ParseRig rig;
    rig.feed(entry("7") + entry("12"));
    rig.processor.ProcessInputTimer();
    // Car 0 goes from 1 to 2 and loses a place; car 1 goes from 3 to 1 and gains two. The expected
    // result is therefore index 1.
    rig.model.LiveCompetitors[0].StartPosition = 1;
    rig.model.LiveCompetitors[0].Rank = 2;
    rig.model.LiveCompetitors[1].StartPosition = 3;
    rig.model.LiveCompetitors[1].Rank = 1;
    // Reports a lap update that names no car, so the processor has to work over the whole field.
    rig.gear.setHandler('C', [](const QByteArray &) { return TTimeGear::ResultLapUpdateNoCar; });
    rig.feed(lap("7", "1"));
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.model.MostPositionsGainedCar, 1);
    EXPECT_EQ(rig.calls[u"RefreshCrossingWindows-1"_s], 1);
}

TEST(InputProcessor, TrackMapCheckNeedsBothLineNames)
{
    ParseRig rig;
    // The handler passes the line names on in FeedStatusText, where the processor picks them up. "
    // SF , SFP " yields two trimmed names and one check; "SF," has an empty second name and causes
    // neither a check nor a map refresh.
    rig.gear.setHandler('U', [&rig](const QByteArray &r) {
        rig.gear.FeedStatusText = QString::fromLatin1(r.split('\xA6').value(4));
        return TTimeGear::ResultTrackMapCheck;
    });
    rig.feed(
        feedLine({"$U", "N", "1", "R1", " SF , SFP "}) + feedLine({"$U", "N", "1", "R1", "SF,"}));
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.calls[u"ValidateTrackMap SF SFP"_s], 1);
    EXPECT_EQ(rig.calls[u"mapRefresh"_s], 1);
}

TEST(InputProcessor, QualifyingRankViewPlacesCarsByQualifyingPosition)
{
    ParseRig rig;
    rig.processor.setOptions({.SortByQRank = true});
    rig.feed(entry("7") + entry("12"));
    rig.processor.ProcessInputTimer();
    rig.model.LiveCompetitors[0].QualifyingPosition = 2;
    rig.model.LiveCompetitors[1].QualifyingPosition = 1;
    rig.model.LiveCompetitors[1].Laps = 4;
    rig.model.OverallScoreboard.append(TScoreboard {0, 0});
    rig.model.OverallScoreboard.append(TScoreboard {1, 0});

    rig.feed(lap("7", "3"));
    rig.processor.ProcessInputTimer();
    EXPECT_EQ(rig.model.LiveCompetitors[0].OverallRank, 2);
    EXPECT_EQ(rig.model.LiveCompetitors[1].OverallRank, 1);
    // Rows are numbered by position from 1, so two cars make a length of 3.
    ASSERT_EQ(rig.model.BestTimeScoreboard.length(), 3);
    EXPECT_EQ(rig.model.BestTimeScoreboard[1].CompetitorIndex, 1);
    EXPECT_EQ(rig.model.BestTimeScoreboard[1].Value, 4);
    EXPECT_EQ(rig.model.BestTimeScoreboard[2].CompetitorIndex, 0);
    // The 3 comes from the lap record just fed, the 4 above from the value set by hand: the board
    // is filled after decoding.
    EXPECT_EQ(rig.model.BestTimeScoreboard[2].Value, 3);
}

} // namespace
