#include "replayfixture.h"

#include "platform/threadhandoff.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::ReplayFixture;

class SessionReplayTest : public ReplayFixture
{
};

// The log's heartbeats come once every 20 seconds of the session: $H lines 3, 7, 11, ...
TEST_F(SessionReplayTest, PlaysALogToItsEndLikeTheLiveFeed)
{
    load("three_cars.log");
    EXPECT_TRUE(replay->fileOpen());
    replay->setSpeed(45);
    replay->playPause();
    EXPECT_TRUE(replay->playing());
    EXPECT_TRUE(runToEnd().empty()); // within a second of the reference: no yield at 45
    EXPECT_FALSE(replay->fileOpen());
    EXPECT_FALSE(replay->playing());
    EXPECT_EQ(messages, QStringList {u"Replay took: 0"_s});
    EXPECT_EQ(replayCaptions, QStringList {u"Replay"_s});

    const QMutexLocker lock(&session->input().InputLock);
    ASSERT_EQ(model().LiveCompetitors.length(), 3);
    for (const TCompetitorInfo &car : model().LiveCompetitors)
        EXPECT_EQ(car.Laps, 3) << car.Number.toStdString();
    EXPECT_TRUE(session->model().DatabaseLogging);
    QFile log(test::replayLog("three_cars.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(relayed, log.readAll()); // every line, CR LF ended, went to the relay
}

// The program's windows read the session database when they are told of a crossing: the rows a
// replay holds back until its commit are written for them first. Without windows they wait.
class CrossingWindows : public ReplayFixture, public testing::WithParamInterface<bool>
{
};

TEST_P(CrossingWindows, FindTheRowsOfTheCrossingsBeforeThem)
{
    events->windowsRead = GetParam();
    std::vector<int> seen;
    events->crossingWindows = [&] {
        QSqlQuery query(session->database().connection());
        seen.push_back(query.exec(u"SELECT COUNT(*) FROM LineCrossingLog"_s) && query.next()
                ? query.value(0).toInt()
                : -1);
    };
    load("three_cars.log");
    replay->setSpeed(45);
    replay->playPause();
    runToEnd();

    QSqlQuery total(session->database().connection());
    ASSERT_TRUE(total.exec(u"SELECT COUNT(*) FROM LineCrossingLog"_s) && total.next());
    const int rows = total.value(0).toInt();
    ASSERT_GT(rows, 10);
    ASSERT_EQ(int(seen.size()), rows); // a refresh after each crossing
    if (GetParam()) {
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], int(i) + 1) << "refresh " << i;
    } else {
        EXPECT_EQ(seen.front(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramOrHeadless, CrossingWindows, testing::Bool());

// The log runs faster than its feed did: the overall records judge car 93's telemetry by the
// feed's heartbeats. Three minutes after its telemetry the car takes the record's tyre code 0
// ("Po") and count; one minute after the next telemetry the record's tyre code 2 and count 5 are
// ignored. By the computer's clock every record would have found the telemetry fresh ("Ao").
TEST_F(SessionReplayTest, JudgesTelemetryByTheFeedsClock)
{
    load("stale_telemetry.log");
    replay->setSpeed(45);
    replay->playPause();
    runToEnd();
    EXPECT_FALSE(replay->fileOpen());

    const QMutexLocker lock(&session->input().InputLock);
    ASSERT_EQ(model().LiveCompetitors.length(), 1);
    EXPECT_EQ(model().LiveCompetitors[0].Tire, u"Po"_s);
    EXPECT_EQ(model().LiveCompetitors[0].PushToPassRemaining, 100);
}

struct PaceRun
{
    double speed;
    std::vector<int> firstWaits;
};

class PacedReplay : public ReplayFixture, public testing::WithParamInterface<PaceRun>
{
};

// On a clock that stands still every heartbeat line waits its whole share of a second.
TEST_P(PacedReplay, WaitsAfterEachHeartbeat)
{
    load("three_cars.log");
    replay->setSpeed(GetParam().speed);
    replay->playPause();
    std::vector<int> waits;
    for (size_t i = 0; i < GetParam().firstWaits.size(); ++i)
        waits.push_back(replay->pumpStep());
    EXPECT_EQ(waits, GetParam().firstWaits);
    EXPECT_TRUE(replay->playing());
}

INSTANTIATE_TEST_SUITE_P(Speeds, PacedReplay,
    testing::Values(PaceRun {1, {1000, 1000, 1000}}, PaceRun {2, {500, 500}},
        PaceRun {20, {50, 50}}, PaceRun {20.5, {0, 0, 0}}));

TEST_F(SessionReplayTest, StopPointPausesTheRunAndTellsWhere)
{
    load("three_cars.log");
    replay->stopPoints().readAnswer(u"2"_s); // the leader starts lap 2
    replay->stopPoints().readAnswer(u"TOD=12:01:05"_s);
    replay->setSpeed(25); // stop points tested after every line
    replay->playPause();
    runToEnd();
    EXPECT_FALSE(replay->playing());
    EXPECT_TRUE(replay->fileOpen());
    EXPECT_EQ(messages,
        QStringList {u"Replay paused on Lap 2 (race time 00:00:45). Reached in 0:00:00.000."_s});
    EXPECT_EQ(info().LeaderCurrentLap, 2);
    EXPECT_EQ(replay->stopPoints().StopLap, -1);

    // Play goes on from the next line up to the next point.
    messages.clear();
    replay->playPause();
    runToEnd();
    EXPECT_EQ(messages, QStringList {u"Replay paused at 12:01:05. Reached in 0:00:00.000."_s});
    EXPECT_EQ(info().FeedTOD, 43265000); // 12:01:05 in ms
}

TEST_F(SessionReplayTest, TwoPointsAtOnceGiveTwoMessagesAndOnePause)
{
    load("three_cars.log");
    replay->stopPoints().readAnswer(u"0:00:05"_s);
    replay->stopPoints().readAnswer(u"TOD=12:00:05"_s);
    replay->setSpeed(25);
    replay->playPause();
    runToEnd();
    EXPECT_EQ(messages,
        QStringList({u"Replay paused at 5. Reached in 0:00:00.000."_s,
            u"Replay paused at 12:00:05. Reached in 0:00:00.000."_s}));
    EXPECT_FALSE(replay->playing());
    EXPECT_TRUE(replay->fileOpen());
}

TEST_F(SessionReplayTest, CloseDuringPlaybackEndsTheRunWithoutTheTime)
{
    load("three_cars.log");
    replay->setSpeed(1);
    replay->playPause();
    EXPECT_EQ(replay->pumpStep(), 1000);
    replay->close();
    EXPECT_EQ(replay->pumpStep(), -1);
    EXPECT_FALSE(replay->fileOpen());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SessionReplayTest, AFileAtItsEndClosesAtOnce)
{
    load("three_cars.log");
    replay->setSpeed(45);
    replay->playPause();
    runToEnd();
    ASSERT_TRUE(replay->load(test::replayLog("three_cars.log"), nullptr));
    replay->jumpTo(u"99"_s); // reads to the end
    messages.clear();
    clock = 65000;
    replay->playPause();
    EXPECT_EQ(replay->pumpStep(), -1);
    EXPECT_FALSE(replay->fileOpen());
    // Counted from the first Play since the start, across files.
    EXPECT_EQ(messages, QStringList {u"Replay took: 1:05"_s});
}

TEST_F(SessionReplayTest, DisableDatabaseHoldsRowsOffForTheRun)
{
    load("three_cars.log");
    replay->setDisableDatabase(true);
    replay->setSpeed(1);
    replay->playPause();
    replay->pumpStep();
    EXPECT_FALSE(session->model().DatabaseLogging);
    replay->setSpeed(45);
    runToEnd();
    EXPECT_TRUE(session->model().DatabaseLogging); // the end of the file sets it again
}

// A jump decodes only the records that keep the clock and a few car values current.
TEST_F(SessionReplayTest, JumpToDecodesOnlyTheClockRecordsUpToTheTarget)
{
    load("three_cars.log");
    EXPECT_EQ(replay->jumpTo(u"0:01:40"_s), SessionReplay::JumpResult::Done);
    EXPECT_EQ(messages, QStringList {u"Replay paused at 1:40. Reached in 0:00:00.000."_s});
    EXPECT_EQ(info().ElapsedSeconds, 105.0); // the heartbeat at 1:45
    {
        const QMutexLocker lock(&session->input().InputLock);
        EXPECT_TRUE(model().LiveCompetitors.isEmpty()); // no $L, $C or $R was decoded
        EXPECT_FALSE(session->decoder().JumpActive);
    }
    EXPECT_TRUE(replay->fileOpen());

    // Play continues with the line after the heartbeat: the second lap's crossings.
    messages.clear();
    replay->setSpeed(45);
    replay->playPause();
    runToEnd();
    const QMutexLocker lock(&session->input().InputLock);
    ASSERT_EQ(model().LiveCompetitors.length(), 3);
    EXPECT_EQ(model().LiveCompetitors[0].Number, u"1"_s);
}

TEST_F(SessionReplayTest, JumpToALapNotReachedReadsToTheEnd)
{
    load("three_cars.log");
    EXPECT_EQ(replay->jumpTo(u"3"_s), SessionReplay::JumpResult::Done);
    EXPECT_EQ(messages, QStringList {u"Jump To Point not found. 0:00:00.000."_s});
    EXPECT_EQ(replay->stopPoints().StopLap, 3); // left set for a later Play
    EXPECT_TRUE(replay->fileOpen());
}

TEST_F(SessionReplayTest, JumpTargetsResetTheirLiveValueFirst)
{
    load("three_cars.log");
    {
        const QMutexLocker lock(&session->input().InputLock);
        model().LiveSessionInfo.TrackStatus = u"YELLOW"_s;
    }
    // Without the reset the old "YELLOW" would end the jump at once; the log is green only.
    replay->jumpTo(u"Y"_s);
    EXPECT_EQ(messages, QStringList {u"Jump To Point not found. 0:00:00.000."_s});
    EXPECT_TRUE(info().TrackStatus.startsWith(u'G')) << info().TrackStatus.toStdString();
}

TEST_F(SessionReplayTest, EmptyJumpAnswerChangesNothing)
{
    load("three_cars.log");
    replay->stopPoints().StopLap = 4;
    EXPECT_EQ(replay->jumpTo(QString()), SessionReplay::JumpResult::Done);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(replay->stopPoints().StopLap, 4);
    EXPECT_EQ(replay->status().Position, 0);
}

// A log of two sessions: the three cars' race, then the same again under another code.
QString twoSessionLog(const QString &folder)
{
    QFile race(test::replayLog("three_cars.log"));
    EXPECT_TRUE(race.open(QIODevice::ReadOnly));
    const QByteArray first = race.readAll();
    QByteArray second = first;
    second.replace("\xA6"
                   "24R\xA6",
        "\xA6"
        "25Q\xA6");
    const QString path = QDir(folder).filePath(u"two_sessions.log"_s);
    QFile log(path);
    EXPECT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(first + second);
    return path;
}

class JumpAcrossSessions : public ReplayFixture, public testing::WithParamInterface<bool>
{
};

// A session change inside the jumped range starts the new session through the parse loop's
// checks, as playing through it does: the new code, the field emptied, its own database.
TEST_P(JumpAcrossSessions, StartsTheNewSessionAsPlayingDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_TRUE(replay->load(twoSessionLog(dir.path()), &error)) << error.toStdString();
    if (GetParam()) {
        EXPECT_EQ(replay->jumpTo(u"99"_s), SessionReplay::JumpResult::Done);
    } else {
        replay->setSpeed(99);
        replay->playPause();
        runToEnd();
    }
    EXPECT_EQ(info().SessionCode, u"25Q"_s);
    // (A jump decodes no run record, so its file name lacks the event name.)
    EXPECT_TRUE(session->sessionDatabaseFile().endsWith(u"_25Q.db"_s))
        << session->sessionDatabaseFile().toStdString();
    EXPECT_EQ(
        session->announcements().lines().filter(u"Clear Data - New Session found."_s).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(JumpOrPlay, JumpAcrossSessions, testing::Values(true, false),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "Jump" : "Play"; });

// Jump To reports its progress every slice of lines and stops where it is when told to.
TEST_F(SessionReplayTest, JumpCanBeCancelledFromItsProgress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile race(test::replayLog("three_cars.log"));
    ASSERT_TRUE(race.open(QIODevice::ReadOnly));
    const QByteArray lines = race.readAll();
    const QString path = dir.filePath(u"long.log"_s);
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    for (int i = 0; i < 40; ++i)
        log.write(lines);
    log.close();
    QString error;
    ASSERT_TRUE(replay->load(path, &error)) << error.toStdString();

    std::vector<int64_t> positions;
    const auto progress = [&positions](int64_t position, int64_t size) {
        EXPECT_LE(position, size);
        positions.push_back(position);
        return positions.size() < 2;
    };
    EXPECT_EQ(replay->jumpTo(u"99"_s, progress), SessionReplay::JumpResult::Cancelled);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_LT(positions[0], positions[1]);
    EXPECT_EQ(replay->status().Position, positions[1]);
    EXPECT_TRUE(replay->fileOpen());
    const QMutexLocker lock(&session->input().InputLock);
    EXPECT_FALSE(session->decoder().JumpActive);
}

TEST_F(SessionReplayTest, JumpWaitsForAnotherDecoder)
{
    load("three_cars.log");
    ASSERT_TRUE(session->processor().inputBusy().tryAcquire());
    EXPECT_EQ(replay->jumpTo(u"0:01:40"_s), SessionReplay::JumpResult::Busy);
    EXPECT_EQ(replay->stopPoints().StopElapsed, -1); // the answer is not read yet
    session->processor().inputBusy().release();
}

// The program drives the pump with its timer through the event loop.
TEST_F(SessionReplayTest, TheTimerDrivesARunToItsEnd)
{
    load("three_cars.log");
    replay->setSpeed(99);
    QEventLoop loop;
    replay->playPause();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(10000);
    while (replay->fileOpen() && guard.isActive())
        loop.processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(replay->fileOpen());
    EXPECT_EQ(messages, QStringList {u"Replay took: 0"_s});
}

class ThreadedRestore : public ReplayFixture
{
};

// File > Restore Session restores on a thread of its own while the display refresh goes on
// reading the model under the lock, and the progress reaches the main thread by queued calls.
TEST_F(ThreadedRestore, RestoresBesideTheDisplayRefresh)
{
    load("three_cars.log");
    replay->setSpeed(99);
    replay->playPause();
    runToEnd();
    ASSERT_TRUE(session->openForRestore(session->sessionDatabaseFile()));

    QObject mainThread;
    int progressShown = 0;
    std::atomic<bool> abort {false};
    std::atomic<bool> done {false};
    RestoreResult result;
    std::thread restore([&] {
        result = session->restoreOpenedSession(0, &abort, [&](const RestoreProgress &) {
            postToThread(&mainThread, [&] { ++progressShown; });
            return true;
        });
        session->database().releaseThreadConnections();
        done = true;
    });
    int64_t lapsSeen = 0;
    while (!done) {
        {
            const QMutexLocker lock(&session->input().InputLock);
            for (const TCompetitorInfo &car : model().LiveCompetitors)
                lapsSeen = std::max<int64_t>(lapsSeen, car.Laps);
        }
        QCoreApplication::processEvents();
    }
    restore.join();
    QCoreApplication::processEvents();

    EXPECT_TRUE(result.completed) << result.error.toStdString();
    EXPECT_GT(progressShown, 0);
    EXPECT_LE(lapsSeen, 3);
    const QMutexLocker lock(&session->input().InputLock);
    ASSERT_EQ(model().LiveCompetitors.length(), 3);
    for (const TCompetitorInfo &car : model().LiveCompetitors)
        EXPECT_EQ(car.Laps, 3) << car.Number.toStdString();
}

} // namespace
} // namespace vantrel
