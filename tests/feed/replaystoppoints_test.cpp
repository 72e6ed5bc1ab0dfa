#include "feed/replaystoppoints.h"

#include "model/sessioninfo.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class StopPointsTest : public testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

struct AnswerCase
{
    const char16_t *answer;
    ReplayStopPoints::Kind kind;
    int32_t lap, elapsed, timeOfDay;
    const char16_t *flag;
};

class ReadAnswer : public StopPointsTest, public testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ReadAnswer, SetsThePointOfItsKind)
{
    const AnswerCase &c = GetParam();
    ReplayStopPoints points;
    EXPECT_EQ(points.readAnswer(QString::fromUtf16(c.answer)), c.kind);
    EXPECT_EQ(points.StopLap, c.lap);
    EXPECT_EQ(points.StopElapsed, c.elapsed);
    EXPECT_EQ(points.StopTimeOfDay, c.timeOfDay);
    EXPECT_EQ(points.StopFlag, QString::fromUtf16(c.flag));
}

using StopKind = ReplayStopPoints::Kind;
INSTANTIATE_TEST_SUITE_P(Answers, ReadAnswer,
    testing::Values(AnswerCase {u"TOD=1:00:00", StopKind::TimeOfDay, -1, -1, 3600, u""},
        AnswerCase {u" 12:30:00TOD= ", StopKind::TimeOfDay, -1, -1, 45000, u""}, // prefix anywhere
        AnswerCase {u"1:00:00", StopKind::Elapsed, -1, 3600, -1, u""},
        AnswerCase {u"0:45.5", StopKind::Elapsed, -1, 46, -1, u""}, // rounded to the second
        AnswerCase {u"0:44.5", StopKind::Elapsed, -1, 44, -1, u""}, // half to even
        AnswerCase {u"0:00", StopKind::Elapsed, -1, 0, -1, u""},
        AnswerCase {u"1:xx", StopKind::Elapsed, -1, -1, -1, u""}, // unreadable: unset
        // "TOD=" in capitals only; as an elapsed time "tod=1" is no number of minutes.
        AnswerCase {u"tod=1:00:00", StopKind::Elapsed, -1, -1, -1, u""},
        AnswerCase {u"Y", StopKind::Flag, -1, -1, -1, u"Y"},
        AnswerCase {u"GREEN", StopKind::Flag, -1, -1, -1, u"GREEN"},
        AnswerCase {u"g", StopKind::Lap, -1, -1, -1, u""}, // lowercase is no flag and no lap
        AnswerCase {u" 25 ", StopKind::Lap, 25, -1, -1, u""}, AnswerCase {u"45", StopKind::Lap, 45, -1, -1, u""},
        AnswerCase {u"", StopKind::Lap, -1, -1, -1, u""}));

TEST_F(StopPointsTest, AnswerKeepsTheOtherPoints)
{
    ReplayStopPoints points;
    points.readAnswer(u"12"_s);
    points.readAnswer(u"TOD=10:00:00"_s);
    points.readAnswer(u"R"_s);
    EXPECT_EQ(points.StopLap, 12);
    EXPECT_EQ(points.StopTimeOfDay, 36000);
    EXPECT_EQ(points.StopFlag, u"R"_s);
    points.readAnswer(u""_s); // an empty Play Until answer unsets only the lap
    EXPECT_EQ(points.StopLap, -1);
    EXPECT_EQ(points.StopTimeOfDay, 36000);
    EXPECT_EQ(points.StopFlag, u"R"_s);
}

TEST_F(StopPointsTest, DefaultTextShowsTheLastKindSetAndReadsBackAsAnotherKind)
{
    ReplayStopPoints points;
    EXPECT_EQ(points.defaultText(), u""_s);
    points.StopLap = 7;
    EXPECT_EQ(points.defaultText(), u"7"_s);
    points.StopElapsed = 45;
    EXPECT_EQ(points.defaultText(), u"45"_s);
    points.StopTimeOfDay = 3600;
    EXPECT_EQ(points.defaultText(), u"1:00:00"_s);
    points.StopFlag = u"K"_s;
    EXPECT_EQ(points.defaultText(), u"K"_s);

    // A time of day shown without "TOD=" comes back as an elapsed point; an elapsed point under
    // a minute comes back as a lap.
    ReplayStopPoints timeOfDay;
    timeOfDay.StopTimeOfDay = 3600;
    EXPECT_EQ(timeOfDay.readAnswer(timeOfDay.defaultText()), StopKind::Elapsed);
    EXPECT_EQ(timeOfDay.StopElapsed, 3600);
    ReplayStopPoints elapsed;
    elapsed.StopElapsed = 45;
    EXPECT_EQ(elapsed.readAnswer(elapsed.defaultText()), StopKind::Lap);
    EXPECT_EQ(elapsed.StopLap, 45);
}

// The wall-clock text the messages carry, fixed for the test.
std::function<QString()> duration(const QString &text)
{
    return [text] { return text; };
}

TSessionInfo header(int32_t leaderLap, double elapsed, const QString &status, int64_t feedTod)
{
    TSessionInfo info;
    info.LeaderCurrentLap = leaderLap;
    info.ElapsedSeconds = elapsed;
    info.TrackStatus = status;
    info.FeedTOD = feedTod;
    info.TimeUnit = 1;
    return info;
}

struct FlagCase
{
    const char16_t *target;
    const char16_t *status;
    bool fires;
};

class FlagMatch : public StopPointsTest, public testing::WithParamInterface<FlagCase>
{
};

TEST_P(FlagMatch, FirstLetterOrWholeStatus)
{
    const FlagCase &c = GetParam();
    ReplayStopPoints points;
    points.StopFlag = QString::fromUtf16(c.target);
    const QStringList fired = TestStopPoints(
        points, header(0, 0, QString::fromUtf16(c.status), 0), duration(u"D"_s), false);
    EXPECT_EQ(!fired.isEmpty(), c.fires) << QString::fromUtf16(c.target).toStdString() << " / "
                                         << QString::fromUtf16(c.status).toStdString();
    EXPECT_EQ(points.StopFlag.isEmpty(), c.fires);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagMatch,
    testing::Values(FlagCase {u"Y", u"YELLOW", true}, FlagCase {u"Y", u"y", true},
        FlagCase {u"GREEN", u"GREEN", true}, FlagCase {u"GREEN", u"green", true},
        FlagCase {u"GREEN", u"G", false}, FlagCase {u"GREEN", u"GREENISH", false},
        FlagCase {u"G", u"YELLOW", false}, FlagCase {u"Y", u"", false}));

TEST_F(StopPointsTest, EveryPointFiresOnceInTableOrderWithItsMessage)
{
    ReplayStopPoints points;
    points.StopLap = 5;
    points.StopElapsed = 600;
    points.StopFlag = u"Y"_s;
    points.StopTimeOfDay = 43200;
    const TSessionInfo reached = header(5, 600.0, u"YELLOW"_s, 43200000);
    const QStringList all = TestStopPoints(points, reached, duration(u"0:00:01.250"_s), false);
    EXPECT_EQ(all,
        QStringList({u"Replay paused on Lap 5 (race time 00:10:00). Reached in 0:00:01.250."_s,
            u"Replay paused at 10:00. Reached in 0:00:01.250."_s,
            u"Replay paused at Flag=Y (race time 00:10:00). Reached in 0:00:01.250."_s,
            u"Replay paused at 12:00:00. Reached in 0:00:01.250."_s}));
    EXPECT_TRUE(
        TestStopPoints(points, reached, duration(u"x"_s), false).isEmpty()); // each used once
}

TEST_F(StopPointsTest, NotReachedYetAndFirstOnly)
{
    ReplayStopPoints points;
    points.StopLap = 5;
    points.StopElapsed = 600;
    points.StopTimeOfDay = 43200;
    // Lap 6 is not lap 5; 599.9 s and one unit short of the time of day do not fire.
    EXPECT_TRUE(TestStopPoints(points, header(6, 599.9, u"G"_s, 43199999), duration(u"x"_s), false)
                    .isEmpty());

    // The time of day is in time units: at ten units per millisecond it takes ten times more.
    TSessionInfo tenths = header(0, 0, u"G"_s, 43200000);
    tenths.TimeUnit = 10;
    EXPECT_TRUE(TestStopPoints(points, tenths, duration(u"x"_s), false).isEmpty());

    // A jump ends at the first point that fires and leaves the rest set.
    const QStringList first
        = TestStopPoints(points, header(5, 700, u"G"_s, 0), duration(u"x"_s), true);
    EXPECT_EQ(first, QStringList {u"Replay paused on Lap 5 (race time 00:11:40). Reached in x."_s});
    EXPECT_EQ(points.StopElapsed, 600);
}

TEST_F(StopPointsTest, DurationText)
{
    EXPECT_EQ(ReplayDurationText(0), u"0:00:00.000"_s);
    EXPECT_EQ(ReplayDurationText(3723004), u"1:02:03.004"_s);
    EXPECT_EQ(ReplayDurationText(36000000 + 59999), u"10:00:59.999"_s);
}

} // namespace
} // namespace vantrel
