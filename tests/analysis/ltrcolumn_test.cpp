#include "analysis/results/columndispatch.h"
#include "analysis/results/resultsrefresh.h"
#include "platform/checked.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;
using testing_results::ResultsSession;
using Mode = LapTimeRemainingMode;

// 1,000 s into a millisecond session; car "7" crossed the line 50 s ago with
// a rolling average of 90 s, a fast lap of 85 s and a last lap of 88 s; P1
// "1" averages 80 s, its fast lap 78 s and its last lap 79 s. The session's
// best rolling lap is 82 s, the leader's rolling lap under caution 120 s.
class LapTimeRemaining : public testing_results::ResultsColumnsTest
{
protected:
    LapTimeRemaining()
    {
        setTrack(u"G"_s);
        p1 = s.addCar(u"1"_s, 1);
        s.car(p1).RollingAverage = 80000;
        s.car(p1).FastTime = 78000;
        s.car(p1).LapTime = 79000;
        car = s.addCar(u"7"_s, 2);
        s.car(car).ElapsedTime = 950000;
        s.car(car).RollingAverage = 90000;
        s.car(car).FastTime = 85000;
        s.car(car).LapTime = 88000;
        s.model.OverallScoreboard = ResultsSession::order({p1, car});
        s.model.GreenRollingLap.LapTime = 82000;
        s.model.YellowRollingLap.LapTime = 120000;
    }

    void setTrack(const QString &status, double now = 1000.0)
    {
        s.model.LiveSessionInfo.TrackStatus = status;
        s.model.LiveSessionInfo.ElapsedSeconds = now;
        s.model.ViewSessionInfo = s.model.LiveSessionInfo;
    }

    QString ltr(Mode mode)
    {
        s.options.LtrMode = mode;
        return cell(u"LTR"_s, car);
    }

    int32_t p1 = -1;
    int32_t car = -1;
};

TEST_F(LapTimeRemaining, BaseLapByModeAndTrackState)
{
    struct Case
    {
        const char16_t *track;
        Mode mode;
        const char16_t *text;
    };
    const Case cases[] = {
        {u"G", Mode::AverageLap, u"40"},
        {u"G", Mode::BestLap, u"35"},
        {u"G", Mode::LastLap, u"38"},
        {u"G", Mode::LeaderAverageLap, u"30"},
        {u"G", Mode::LeaderBestLap, u"28"},
        {u"G", Mode::LeaderLastLap, u"29"},
        // Under caution the average modes take the leader's rolling lap.
        {u"Y", Mode::AverageLap, u"1:10"},
        {u"Y", Mode::LeaderAverageLap, u"1:10"},
        {u"U", Mode::AverageLap, u"1:10"},
        {u"Y", Mode::BestLap, u"35"},
        {u"Y", Mode::LeaderLastLap, u"29"},
        // Other flags are no caution.
        {u"K", Mode::AverageLap, u"40"},
        {u"R", Mode::LeaderAverageLap, u"30"},
        {u"", Mode::AverageLap, u"40"},
    };
    for (const Case &c : cases) {
        setTrack(QString::fromUtf16(c.track));
        EXPECT_EQ(ltr(c.mode), QString::fromUtf16(c.text))
            << caseText(c.track) << " mode " << int(c.mode);
    }
}

TEST_F(LapTimeRemaining, MissingBaseLapsFallBackToTheSessionsRollingLaps)
{
    // No fast lap: the best rolling lap (82 s), not the last lap (88 s).
    s.car(car).FastTime = 0;
    EXPECT_EQ(ltr(Mode::BestLap), u"32"_s);
    s.car(car).RollingAverage = 0;
    EXPECT_EQ(ltr(Mode::AverageLap), u"32"_s);

    // No P1: the P1 modes fall back as well.
    s.model.OverallScoreboard = ResultsSession::order({});
    EXPECT_EQ(ltr(Mode::LeaderLastLap), u"32"_s);
    s.model.OverallScoreboard = ResultsSession::order({5});
    EXPECT_EQ(ltr(Mode::LeaderBestLap), u"32"_s);

    // Under caution without the leader's rolling lap: the best rolling lap.
    setTrack(u"Y"_s);
    s.model.YellowRollingLap.LapTime = 0;
    EXPECT_EQ(ltr(Mode::AverageLap), u"32"_s);

    // Green flag, no rolling average and no best rolling lap: nothing to show,
    // while the leader's rolling lap only counts under caution.
    setTrack(u"G"_s);
    s.model.YellowRollingLap.LapTime = 120000;
    s.model.GreenRollingLap.LapTime = 0;
    EXPECT_EQ(ltr(Mode::AverageLap), QString());
}

TEST_F(LapTimeRemaining, MarksWhenTheLapIsNearlyOverOrOverdue)
{
    struct Case
    {
        const char16_t *status;
        double now;
        double threshold;
        const char16_t *text;
    };
    // Mode Best Lap: the base lap ends at 1,035 s.
    const Case cases[] = {
        {u"In Pit", 1015.0, 0.1, u"20P"},
        {u"In Pit", 1038.0, 0.1, u"**-3P"},
        {u"Active", 1038.0, 0.1, u"**-3"},
        // A tenth of the car's 90 s average: a star below 9 s.
        {u"Active", 1027.0, 0.1, u"*8"},
        {u"Active", 1026.0, 0.1, u"9"},
        // From 1 up the threshold is time units: 5,000 ms.
        {u"Active", 1031.0, 5000.0, u"*4"},
        {u"Active", 1030.0, 5000.0, u"5"},
        // 1 counts as one time unit, not as a whole lap.
        {u"Active", 1035.0, 1.0, u"*0"},
        {u"Active", 1034.999, 1.0, u"0"},
    };
    for (const Case &c : cases) {
        s.car(car).Status = QString::fromUtf16(c.status);
        s.options.LTRThreshold = c.threshold;
        setTrack(u"G"_s, c.now);
        EXPECT_EQ(ltr(Mode::BestLap), QString::fromUtf16(c.text))
            << caseText(c.status) << " at " << c.now << " threshold " << c.threshold;
    }
}

TEST_F(LapTimeRemaining, TheStarScalesWithTheCarsOwnAverageInTheP1Modes)
{
    // P1's last lap ends at 1,029 s; 8 s left is under a tenth of the car's
    // 90 s average though not of P1's 80 s.
    s.car(p1).RollingAverage = 10000;
    setTrack(u"G"_s, 1021.0);
    EXPECT_EQ(ltr(Mode::LeaderLastLap), u"*8"_s);
    s.car(car).RollingAverage = 0;
    EXPECT_EQ(ltr(Mode::LeaderLastLap), u"8"_s);
}

TEST_F(LapTimeRemaining, NowRoundsHalvesToEven)
{
    // Now is 2,002.5 ms, read as 2,002: the 3,002 ms lap has exactly the
    // threshold's 1,000 ms left, which is not below it.
    s.car(car).ElapsedTime = 0;
    s.car(car).FastTime = 3002;
    s.options.LTRThreshold = 1000.0;
    setTrack(u"G"_s, 2.0025);
    EXPECT_EQ(ltr(Mode::BestLap), u"1"_s);
    // 2,001.5 ms reads as 2,002: a 3,001 ms lap has 999 ms left.
    s.car(car).FastTime = 3001;
    setTrack(u"G"_s, 2.0015);
    EXPECT_EQ(ltr(Mode::BestLap), u"*1"_s);
}

TEST_F(LapTimeRemaining, OnlyCarsOnTrackOrInThePitLaneHaveAValue)
{
    for (const char16_t *status : {u"Finished", u"Classified", u"Off-Track", u"active", u""}) {
        s.car(car).Status = QString::fromUtf16(status);
        for (const Mode mode : {Mode::AverageLap, Mode::BestLap, Mode::LastLap,
                 Mode::LeaderAverageLap, Mode::LeaderBestLap, Mode::LeaderLastLap}) {
            EXPECT_EQ(ltr(mode), QString()) << caseText(status) << " mode " << int(mode);
        }
    }
}

TEST_F(LapTimeRemaining, ValuesBeyondThirtyTwoBitsFailTheCell)
{
    s.car(car).FastTime = int64_t(1) << 31; // the base lap
    EXPECT_THROW(ltr(Mode::BestLap), OverflowError);
    EXPECT_EQ(ltr(Mode::LastLap), u"38"_s);

    s.car(car).ElapsedTime = int64_t(3) << 31; // the remaining time
    EXPECT_THROW(ltr(Mode::LastLap), OverflowError);

    // In the row the failure empties the cell and the rest of the row.
    s.options.LtrMode = Mode::LastLap;
    const QStringList codes = {u"Laps"_s, u"LTR"_s, u"Nr"_s};
    CellTable cells(1, 3);
    const QString caption
        = FillResultsRow(cells, 0, s.car(car), ResolveResultsColumns(codes, s.model, s.options),
            codes, s.model.ViewSessionInfo, s.context());
    EXPECT_EQ(caption, u"Error UpdateResultLine for each column - 1:1 - LTR column"_s);
    EXPECT_EQ(cells.at(0, 0).Text, u"0"_s);
    EXPECT_EQ(cells.at(0, 1).Text, QString());
    EXPECT_EQ(cells.at(0, 2).Text, QString());
}

} // namespace
} // namespace vantrel
