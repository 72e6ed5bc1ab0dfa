#include "replayfixture.h"

#include "common/timetext.h"
#include "feed/replayremote.h"
#include "model/replayrebuild.h"
#include "model/replayview.h"
#include "model/sessionsnapshot.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The three cars of the log (1, 2, 3) finish lap 1 at 61.0, 62.3 and 63.5 s, lap 2 at 121.0,
// 123.4 and 123.0 s, lap 3 at 181.0, 184.0 and 183.5 s, and cross T1 about 20 s into each lap.
class ReplayRebuild : public test::ReplayFixture
{
protected:
    void SetUp() override
    {
        ReplayFixture::SetUp();
        load("three_cars.log");
        replay->setSpeed(45);
        replay->playPause();
        runToEnd();
        lock = std::make_unique<QMutexLocker<ModelLock>>(&session->input().InputLock);
        ApplyViewSwitch(model());
    }
    void TearDown() override
    {
        lock.reset();
        ReplayFixture::TearDown();
    }

    // Everything of the live model a display or the feed reads: the snapshot (track, header,
    // field with its laps, flag periods), the orders, the bests and the view's own copy.
    QByteArray liveDigest()
    {
        SessionModel &m = model();
        QBuffer snapshot;
        snapshot.open(QIODevice::WriteOnly);
        EXPECT_TRUE(SaveSessionSnapshot(m, snapshot));
        QByteArray extra;
        QDataStream out(&extra, QIODevice::WriteOnly);
        for (const TArrayOfScoreboard *board :
            {&m.OverallScoreboard, &m.BestTimeScoreboard, &m.QualifyingScoreboard,
                &m.BestValidLapScoreboard, &m.LineOrderScoreboard, &m.LastLapScoreboard,
                &m.TrackOrderScoreboard, &m.PitLaneScoreboard, &m.RunningOrderScoreboard}) {
            out << qint64(board->length());
            for (const TScoreboard &entry : *board)
                out << entry.CompetitorIndex << entry.Value;
        }
        for (const TSectionTimes &section : m.SessionBestSections.SectionTimes)
            out << section.SectionTime << section.Section;
        out << m.LeaderLapTime << m.TeamCarInfo.Number << m.NewSplitFlag;
        for (const TCompetitorInfo &car : m.LiveCompetitors)
            for (const TSectionTimes &section : car.OptimalLap.SectionTimes)
                out << section.SectionTime;
        return QCryptographicHash::hash(snapshot.data() + extra, QCryptographicHash::Sha256);
    }

    std::vector<QString> replayOrder()
    {
        std::vector<QString> numbers;
        const TReplayState &r = model().ReplayState;
        for (int64_t p = 1; p < r.OverallScoreboard.length(); ++p)
            numbers.push_back(r.Competitors[r.OverallScoreboard[p].CompetitorIndex].Number);
        return numbers;
    }

    std::unique_ptr<QMutexLocker<ModelLock>> lock;
};

TEST_F(ReplayRebuild, NeverChangesTheLiveModel)
{
    const QByteArray before = liveDigest();
    for (const int32_t target : {0, 70000, 90000, 150000, 1000000000, -1, 90000})
        RebuildReplayState(model(), target);
    EXPECT_EQ(liveDigest(), before);
    EXPECT_EQ(model().ReplayState.Active, 1);
}

struct CarAtTarget
{
    const char *name;
    int32_t target;
    std::vector<const char16_t *> order;
    int32_t laps;
    int32_t currentLap; // 0 before the car's first crossing
    std::vector<int64_t> fastTimes; // per car in array order: 1, 2, 3
    const char16_t *lastLine;
    QStringList withoutCrossing;
};

class CarsAtTarget : public ReplayRebuild, public testing::WithParamInterface<CarAtTarget>
{
};

TEST_P(CarsAtTarget, StandAsTheyDidThen)
{
    const CarAtTarget &c = GetParam();
    const ReplayRebuildResult result = RebuildReplayState(model(), c.target);
    EXPECT_EQ(result.carsWithoutCrossing, c.withoutCrossing);
    std::vector<QString> order;
    for (const char16_t *number : c.order)
        order.push_back(QString::fromUtf16(number));
    EXPECT_EQ(replayOrder(), order);
    const ArrayOfCompetitors &cars = model().ReplayState.Competitors;
    ASSERT_EQ(cars.length(), 3);
    for (int64_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cars[i].Number.toStdString());
        EXPECT_EQ(cars[i].Laps, c.laps);
        EXPECT_EQ(cars[i].CurrentLap, c.currentLap);
        ASSERT_TRUE(cars[i].Rank >= 1 && cars[i].Rank <= 3) << cars[i].Rank;
        EXPECT_EQ(order[size_t(cars[i].Rank - 1)], cars[i].Number); // the rank is its place
        EXPECT_EQ(cars[i].FastTime, c.fastTimes[size_t(i)]);
        EXPECT_EQ(cars[i].Status, u"Active"_s);
        if (c.withoutCrossing.isEmpty()) {
            EXPECT_EQ(cars[i].Telemetry.LastLineName, QString::fromUtf16(c.lastLine));
        }
    }
    EXPECT_TRUE(model().ViewCompetitors.sharesWith(cars)); // the view shows the copy
    EXPECT_EQ(model().ViewSessionInfo.ElapsedSeconds, double(c.target) / 1000.0);
}

constexpr int64_t NoLap = 2147483647;
INSTANTIATE_TEST_SUITE_P(Targets, CarsAtTarget,
    testing::Values(
        // Before any finished lap: the start order, no best time, no crossing before 0.
        CarAtTarget {"AtTheStart", 0, {u"1", u"2", u"3"}, 0, 0, {NoLap, NoLap, NoLap}, u"",
            {u"1"_s, u"2"_s, u"3"_s}},
        CarAtTarget {"OnLapTwo", 90000, {u"1", u"2", u"3"}, 1, 2, {60000, 60800, 61500}, u"T1", {}},
        // Car 3 passed car 2 on lap 2 with the best lap of the race.
        CarAtTarget {
            "OnLapThree", 150000, {u"1", u"3", u"2"}, 2, 3, {60000, 60800, 59500}, u"T1", {}}),
    [](const testing::TestParamInfo<CarAtTarget> &info) { return std::string(info.param.name); });

// Until the car in first place has a finished lap a race keeps the order it started from:
// the grid, whatever the order of the cars in the field or of the live standings.
TEST_F(ReplayRebuild, BeforeTheFirstLapTheCarsStandOnTheirGrid)
{
    model().LiveCompetitors[0].StartPosition = 3;
    model().LiveCompetitors[1].StartPosition = 0; // unknown: after the others
    model().LiveCompetitors[2].StartPosition = 1;
    RebuildReplayState(model(), 30000);
    EXPECT_EQ(replayOrder(), (std::vector<QString> {u"3"_s, u"1"_s, u"2"_s}));
    const ArrayOfCompetitors &cars = model().ReplayState.Competitors;
    EXPECT_EQ(cars[2].Rank, 1);
    EXPECT_EQ(cars[0].Rank, 2);
    EXPECT_EQ(cars[1].Rank, 3);
}

TEST_F(ReplayRebuild, ATargetAfterTheDataGivesTheLiveStandingsWithTheClockAtTheTarget)
{
    RebuildReplayState(model(), 1000000000);
    EXPECT_EQ(replayOrder(), (std::vector<QString> {u"1"_s, u"3"_s, u"2"_s}));
    for (const TCompetitorInfo &car : model().ReplayState.Competitors)
        EXPECT_EQ(car.Laps, 3);
    EXPECT_EQ(model().ReplayState.SessionInfo.ElapsedSeconds, 1000000.0);
    // Without flag periods the header keeps the live track status.
    EXPECT_EQ(model().ReplayState.SessionInfo.TrackStatus, model().LiveSessionInfo.TrackStatus);
}

TEST_F(ReplayRebuild, ATargetBelowZeroReturnsToTheLiveData)
{
    RebuildReplayState(model(), 90000);
    RebuildReplayState(model(), -1);
    EXPECT_EQ(model().ReplayState.Active, 0);
    EXPECT_TRUE(model().ViewCompetitors.sharesWith(model().LiveCompetitors));
}

// The remote window's logic, driven as its controls would drive it.
class RemoteControl : public ReplayRebuild
{
protected:
    void SetUp() override
    {
        ReplayRebuild::SetUp();
        lock.reset(); // the control takes InputLock itself
        ReplayRemoteControl::Hooks hooks;
        hooks.clockMs = [this] { return clock; };
        hooks.wallClockText = [] { return u"12:00:00.000"_s; };
        hooks.refreshReplayWindows = [this] { ++refreshes; };
        control = std::make_unique<ReplayRemoteControl>(model(), session->input().InputLock, hooks);
    }
    double replayElapsed()
    {
        const QMutexLocker l(&session->input().InputLock);
        return model().ReplayState.SessionInfo.ElapsedSeconds;
    }

    std::unique_ptr<ReplayRemoteControl> control;
    int refreshes = 0;
};

TEST_F(RemoteControl, SpeedZeroRebuildsWithoutMoving)
{
    ASSERT_TRUE(control->goTo(u"1:30"_s));
    EXPECT_EQ(replayElapsed(), 90.0);
    EXPECT_EQ(control->statusPanels()[0], u"1:30"_s);
    control->speedEditChanged(u"0"_s); // typing 0 leaves the bar where it was
    EXPECT_EQ(control->speedPosition(), 1);
    control->speedBarChanged(0);
    EXPECT_EQ(control->speedText(), u"0"_s);
    control->togglePlay();
    EXPECT_EQ(control->playCaption(), u"||"_s);
    {
        const QMutexLocker l(&session->input().InputLock);
        model().ReplayState.Competitors[0].Laps = 99; // a rebuild starts from scratch
    }
    for (int i = 0; i < 3; ++i)
        control->timerTick();
    EXPECT_EQ(replayElapsed(), 90.0);
    {
        const QMutexLocker l(&session->input().InputLock);
        EXPECT_EQ(model().ReplayState.Competitors[0].Laps, 1);
    }
    control->speedEditChanged(u"20"_s);
    control->timerTick();
    EXPECT_EQ(replayElapsed(), 92.0); // 100 ms times the speed
}

TEST_F(RemoteControl, RunningBackwardsPastTheStartReturnsToLive)
{
    control->goTo(u"0.1"_s);
    control->speedBarChanged(-50);
    control->timerTick();
    EXPECT_FALSE(control->replayShown());
}

TEST_F(RemoteControl, PositionBarCountsOnlyUserChanges)
{
    control->setPositionMaximum(200);
    control->positionChanged(100, false);
    EXPECT_FALSE(control->replayShown());
    double liveElapsed;
    {
        const QMutexLocker l(&session->input().InputLock);
        liveElapsed = model().LiveSessionInfo.ElapsedSeconds;
    }
    control->positionChanged(100, true);
    EXPECT_EQ(replayElapsed(), std::trunc(liveElapsed * 1000.0 / 2.0) / 1000.0);
    // Go To moves the bar to the target's share of the live elapsed time.
    control->goTo(SecondsToTimeText(liveElapsed / 4.0, true, 3));
    EXPECT_EQ(control->position(), 50);
}

TEST_F(RemoteControl, InvalidTimeAndLive)
{
    control->goTo(u"1:00"_s);
    control->statusTick();
    EXPECT_EQ(control->liveButtonColor(), 0x0000FF); // red while the replay is shown
    EXPECT_EQ(refreshes, 1);
    // 600 hours read as a time, but are more milliseconds than the 32-bit target holds.
    EXPECT_FALSE(control->goTo(u"600:00:00"_s));
    EXPECT_EQ(control->statusPanels()[1], u"Invalid Time:600:00:00"_s);
    EXPECT_FALSE(control->replayShown());

    control->goTo(u"1:00"_s);
    control->togglePlay();
    control->live();
    EXPECT_FALSE(control->timerRunning());
    EXPECT_FALSE(control->replayShown());
    EXPECT_EQ(control->liveButtonColor(), 0x00FF00);
    control->statusTick();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(RemoteControl, ASlowRebuildSaysHowLongItTook)
{
    ReplayRemoteControl::Hooks hooks;
    int64_t calls = 0;
    hooks.clockMs = [&calls] { return 15 * calls++; };
    hooks.wallClockText = [] { return u"12:00:00.000"_s; };
    ReplayRemoteControl slow(model(), session->input().InputLock, hooks);
    slow.goTo(u"1:30"_s);
    EXPECT_EQ(slow.statusPanels()[1], u"Took 15 ms at 12:00:00.000"_s);
}

} // namespace
} // namespace vantrel
