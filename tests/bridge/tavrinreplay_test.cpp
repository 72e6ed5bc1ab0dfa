/*
 * Checks the replay of a recorded Tavrin log: how a line loses its time stamp, how progress is
 * worded, and how TavrinReplay feeds the lines of a file to the bridge worker. The fixture
 * installs a recorder as the worker's handlers and lets the replay's hooks append to lists, so a
 * test can compare what was played with what was shown. A test writes a log, loads it, calls
 * play() and waits for the recorder before it compares, since lines may still be on their way when
 * play() returns.
 */
#include "bridgerig.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinreplay.h"
#include "common/daynumber.h"
#include "model/sessionmodel.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

struct StampCase
{
    const char *line;
    const char *queued;
};

class TavrinLogStampTest : public testing::TestWithParam<StampCase>
{ };

TEST_P(TavrinLogStampTest, RemovesOnlyAVerboseStamp)
{
    EXPECT_EQ(StripTavrinLogStamp(QString::fromUtf8(GetParam().line)).toStdString(),
        GetParam().queued);
}

// The first two cases differ in the width of the hour, 9 against 12, so the stamp has no fixed
// length. Blanks at the end of the line go with the stamp. The last three have no stamp and must
// come back unchanged.
INSTANTIATE_TEST_SUITE_P(Lines, TavrinLogStampTest,
    testing::Values(StampCase {"2024-05-01 9:08:07.006  - *a.b.Lap:{\"Id\":1}", "*a.b.Lap:{\"Id\":1}"},
        StampCase {"2024-05-01 12:08:07.006  - *a.b.Lap:{}  ", "*a.b.Lap:{}"},
        StampCase {"2031-12-31 23:59:59.999 - #Comment", "#Comment"}, // past 2029 as well
        StampCase {"*a.b.Lap:{\"Lap\":202}", "*a.b.Lap:{\"Lap\":202}"},
        StampCase {"#Com202 begins", "#Com202 begins"}, // "202" at character 5
        StampCase {"202 is not a stamp", "202 is not a stamp"}));

TEST(TavrinReplayProgressTest, CountsBlocksOf128Bytes)
{
    // 640 / 128 = 5 blocks of 1280 / 128 = 10, and 640 of 1280 bytes is 50.0%. In the second call
    // both counts round down to 0, and the answer is 100.0% rather than 40% or a division by zero.
    EXPECT_EQ(TavrinReplayProgress(640, 1280), u"5/10 50.0%"_s);
    EXPECT_EQ(TavrinReplayProgress(40, 100), u"0/0 100.0%"_s); // shorter than one block
}

class TavrinReplayTest : public testing::Test, public test::TavrinRig
{
protected:
    TavrinReplayTest()
    {
        // The recorder has to be in place before a test plays anything, or the first lines would
        // miss it.
        module.worker().setHandlers(recorder.handlers(rig.model, rig.input));
        TavrinReplay::Hooks hooks;
        hooks.showLine = [this](const QString &line) { shown << line; };
        hooks.showQueue = [this](const QString &text) { queue << text; };
        hooks.showProgress = [this](const QString &text) { progress << text; };
        hooks.setCaption = [this](const QString &text) { captions << text; };
        hooks.stateChanged = [this](TavrinReplay::State state) { states.push_back(state); };
        hooks.displayLog = [this] { return displayLog; };
        hooks.multiThread = [] { return true; };
        replay.setHooks(std::move(hooks));
        replay.setPause(0);
    }
    // The worker stops in the destructor's body, before the replay and the lists below are
    // destroyed.
    ~TavrinReplayTest() override { module.worker().stop(); }

    QString logFile(const QString &name, const QByteArray &text)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // f is closed when it goes out of scope, which flushes the text before the caller loads
        // the file.
        return file;
    }
    bool waitForCalls(size_t count)
    {
        return test::waitFor([&] { return recorder.count() >= count; });
    }

    TavrinReplay replay {module};
    QStringList shown;
    QStringList queue;
    QStringList progress;
    QStringList captions;
    std::vector<TavrinReplay::State> states;
    bool displayLog = false;
};

TEST_F(TavrinReplayTest, AVerboseLogPlaysIntoTheDispatcherInOrderAndTheEndResetsTheItems)
{
    displayLog = true;
    const QString file = logFile(u"Tavrin_2024-05-01.log"_s,
        "--- Tavrin Bridge Client - 2024-05-01 8:00:00 ---\r\n"
        "2024-05-01 8:00:01.100  - *a.b.Run:{\"Id\":1}\r\n"
        "\r\n"
        "\r\n"
        "2031-01-01 10:00:01.200  - *a.b.Lap:{\"Id\":2}\r\n"
        "*a.b.Flag:{\"Id\":3}\r\n");
    ASSERT_TRUE(replay.load(file));
    EXPECT_EQ(replay.state(), TavrinReplay::State::Loaded);
    replay.play();
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(recorder.texts(),
        (QStringList {u"Run:{\"Id\":1}"_s, u"Lap:{\"Id\":2}"_s, u"Flag:{\"Id\":3}"_s}));
    // Blank lines show nothing and cost no step: four lines, four panel updates.
    EXPECT_EQ(shown.size(), 4);
    // shown keeps the stamp, while the recorder's texts lack both the stamp and the "*a.b."
    // prefix.
    EXPECT_EQ(shown.at(1), u"2024-05-01 8:00:01.100  - *a.b.Run:{\"Id\":1}"_s);
    EXPECT_EQ(queue.size(), 4);
    EXPECT_EQ(replay.state(), TavrinReplay::State::NoFile);
    EXPECT_EQ(states.back(), TavrinReplay::State::NoFile);
    EXPECT_TRUE(captions.contains(u"Tavrin Bridge - Thread Started."_s));
    // The replay writes one header of its own to the traffic log, at 12:00:00 and not the 8:00:00
    // of the file's header.
    EXPECT_TRUE(trafficLines().filter(u"--- Tavrin Bridge Client Replay - 2024-05-01 12:00:00 ---"_s)
                    .size() == 1);
    EXPECT_TRUE(trafficLines().filter(u"Run:"_s).isEmpty()); // replayed lines are not logged
}

// A traffic log of a connect after two laps: the standings, the flag periods and the laps come
// type by type, and the replay takes them in the order the race ran, as the connect did.
TEST_F(TavrinReplayTest, AConnectsTransfersAreTakenAsTheConnectTookThem)
{
    rig.model.LiveSessionInfo.StartDateTime
        = toDayNumber(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    // Counted from the 12:00 start, the laps end at 12:01:30 and 12:03:00, and the flag's 12:02:00
    // falls between them. TotalTime 90000000 is the same 90 seconds in microseconds, so a Results
    // object comes right after the lap it belongs to.
    const QString file = logFile(u"Tavrin_2024-05-01.log"_s,
        "--- Tavrin Bridge Client Connect - 2024-05-01 12:30:00 ---\r\n"
        "#Comment Sending 2 Results objects.\r\n"
        "*a.b.Results:{\"CarNo\":\"7\",\"Laps\":1,\"TotalTime\":90000000}\r\n"
        "*a.b.Results:{\"CarNo\":\"7\",\"Laps\":2,\"TotalTime\":180000000}\r\n"
        "#Comment 2 Results objects sent.\r\n"
        "#Comment Sending 1 Flag objects.\r\n"
        "*a.b.Flag:{\"FlagStartTime\":\"2024-05-01T12:02:00Z\",\"Id\":\"2\"}\r\n"
        "#Comment 1 Flag objects sent.\r\n"
        "#Comment Sending 2 Laps.\r\n"
        "*a.b.Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:01:30.000\",\"LapCount\":1}\r\n"
        "*a.b.Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:03:00.000\",\"LapCount\":2}\r\n"
        "#Comment 2 Laps sent.\r\n");
    ASSERT_TRUE(replay.load(file));
    replay.play();
    ASSERT_TRUE(waitForCalls(5));
    EXPECT_EQ(recorder.texts(),
        (QStringList {u"Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:01:30.000\",\"LapCount\":1}"_s,
            u"Results:{\"CarNo\":\"7\",\"Laps\":1,\"TotalTime\":90000000}"_s,
            u"Flag:{\"FlagStartTime\":\"2024-05-01T12:02:00Z\",\"Id\":\"2\"}"_s,
            u"Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:03:00.000\",\"LapCount\":2}"_s,
            u"Results:{\"CarNo\":\"7\",\"Laps\":2,\"TotalTime\":180000000}"_s}));
}

TEST_F(TavrinReplayTest, APauseResumesWithTheNextLine)
{
    const QString file = logFile(
        u"r.log"_s, "*a.b.Flag:{\"Id\":1}\r\n*a.b.Flag:{\"Id\":2}\r\n*a.b.Flag:{\"Id\":3}\r\n");
    ASSERT_TRUE(replay.load(file));
    replay.play(); // the first line at once, then the pause before the timer's turn
    replay.pauseReplay();
    ASSERT_TRUE(waitForCalls(1));
    // Gives a timer left running by mistake the chance to play line two before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_EQ(replay.state(), TavrinReplay::State::Loaded);
    // The second play() goes on after line one: the exact list below would show line one twice if
    // the file had been started again.
    replay.play();
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(recorder.texts(),
        (QStringList {u"Flag:{\"Id\":1}"_s, u"Flag:{\"Id\":2}"_s, u"Flag:{\"Id\":3}"_s}));
}

TEST_F(TavrinReplayTest, LoadingWhilePlayingOpensTheNewFilePausedAndAFailedLoadLeavesNoFile)
{
    // Fifty lines and a pause of 1000 keep the first file unfinished when the second is loaded.
    const QString first = logFile(u"a.log"_s, QByteArray("*a.b.Flag:{\"Id\":1}\r\n").repeated(50));
    const QString second = logFile(u"b.log"_s, "*a.b.Run:{\"Id\":9}\r\n");
    replay.setPause(1000);
    ASSERT_TRUE(replay.load(first));
    replay.play();
    replay.step();
    ASSERT_TRUE(replay.load(second));
    EXPECT_EQ(replay.state(), TavrinReplay::State::Loaded);
    EXPECT_EQ(replay.fileName(), second);
    replay.setPause(0);
    replay.play();
    // The lines of the first file that were under way may still arrive before the new one's.
    ASSERT_TRUE(test::waitFor([&] { return recorder.texts().contains(u"Run:{\"Id\":9}"_s); }));
    EXPECT_EQ(recorder.texts().last(), u"Run:{\"Id\":9}"_s);
    EXPECT_EQ(recorder.texts().filter(u"Flag:"_s).size() + 1, recorder.texts().size());

    // The file opened before does not survive the failed load: the state is NoFile, not Loaded.
    EXPECT_FALSE(replay.load(dir.filePath(u"missing.log"_s)));
    EXPECT_EQ(replay.state(), TavrinReplay::State::NoFile);
    replay.play(); // nothing to play
    EXPECT_EQ(replay.state(), TavrinReplay::State::NoFile);
}

TEST_F(TavrinReplayTest, NegativePauseCountsAsZeroAndAnEmptyFileEndsAtOnce)
{
    replay.setPause(-5);
    EXPECT_EQ(replay.pause(), 0);
    // An empty file loads without error; its end shows once it is played, and no line reaches the
    // queue panel.
    ASSERT_TRUE(replay.load(logFile(u"empty.log"_s, {})));
    replay.play();
    replay.step();
    EXPECT_EQ(replay.state(), TavrinReplay::State::NoFile);
    EXPECT_TRUE(queue.isEmpty());
}

} // namespace
