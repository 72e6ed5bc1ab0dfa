#include "model/carposition.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantrel;

namespace {

constexpr double Caution = 0.022352; // 50 mph in metres per millisecond
constexpr double Start = 10'000; // monotonic ms of the first estimate

// A two-mile lap (3,218.688 m) in milliseconds: sections S1 0-1000 m, S2 1000-2000 m and S3
// from 2000 m to the line; timing lines SF, PO (pit out, 150 m), T1 (1000 m), T2 (2000 m),
// PI (pit in, 3100 m). Cars race under green; the view shows the live field.
struct Estimate
{
    SessionModel model;
    CarPositionOptions options;

    Estimate()
    {
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.TrackStatus = QStringLiteral("G");
        s.RunType = QStringLiteral("R");
        TTrackData &t = model.TrackData;
        t.TrackLength = 2.0;
        t.ControlLine = QStringLiteral("SF");
        t.PitControlLine = QStringLiteral("SF");
        addLine(QStringLiteral("SF"), 0);
        model.PitOutLineIndex = addLine(QStringLiteral("PO"), 150);
        addLine(QStringLiteral("T1"), 1000);
        addLine(QStringLiteral("T2"), 2000);
        model.PitInLineIndex = addLine(QStringLiteral("PI"), 3100);
        addSection(QStringLiteral("S1"), 0, 1000);
        addSection(QStringLiteral("S2"), 1000, 2000);
        addSection(QStringLiteral("S3"), 2000, 0);
        options.TrackScreenPointCount = 3220;
        options.TrackPointCount = 3220;
        view();
    }

    int32_t addLine(const QString &name, double distance)
    {
        TTimeLine line;
        line.Name = name;
        line.LapDistance = distance;
        return int32_t(model.TrackData.TimeLines.append(line));
    }

    void addSection(const QString &name, double start, double end)
    {
        TSectionData section;
        section.Name = name;
        section.StartDistance = start;
        section.EndDistance = end;
        section.Length = ((end > 0 ? end : 3218.688) - start) / MetresPerMile;
        model.TrackData.SectionList.append(section);
    }

    void view()
    {
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
    }

    int32_t addCar(const QString &number, double distance, int32_t section = -1,
        const QString &status = QStringLiteral("Active"))
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Status = status;
        car.MapDistance = distance;
        car.Telemetry.CurrentSectionIndex = section;
        car.Telemetry.LastLineIndex = 0;
        const int32_t c = int32_t(model.LiveCompetitors.append(car));
        view();
        return c;
    }

    TCompetitorInfo &car(int32_t c) { return model.ViewCompetitors[c]; }

    // Advances a car last estimated at Start by ms; returns the estimate's result.
    double advance(int32_t c, double ms, double limit = 0)
    {
        car(c).MapUpdateTime = Start;
        return UpdateCarTrackPosition(model, car(c), options, Start + ms, limit);
    }
};

TLapTimes sectionLap(int32_t section, int32_t time)
{
    TLapTimes lap;
    lap.SectionTimes.setLength(3);
    lap.SectionTimes[section].SectionTime = time;
    return lap;
}

} // namespace

TEST(CarPosition, FirstCallOnlyStampsTheTime)
{
    Estimate e;
    const int32_t c = e.addCar(QStringLiteral("5"), 100);
    UpdateCarTrackPosition(e.model, e.car(c), e.options, Start, 0);
    EXPECT_DOUBLE_EQ(e.car(c).MapDistance, 100);
    EXPECT_DOUBLE_EQ(e.car(c).MapUpdateTime, Start);
    UpdateCarTrackPosition(e.model, e.car(c), e.options, Start + 500, 0);
    EXPECT_NEAR(e.car(c).MapDistance, 100 + 500 * Caution, 1e-9);
}

// Where a car stands after one second, from a start distance and a model change.
struct AdvanceCase
{
    const char *name;
    double start;
    int32_t section;
    std::function<void(Estimate &, int32_t)> setup;
    double distance;
    double timeFactor = 1;
};

TEST(CarPosition, SpeedSourcesCapsAndSectionWindow)
{
    const AdvanceCase cases[] = {
        {"no data: caution speed", 0, -1, {}, 22.352},
        {"no data at time factor 2", 0, -1, {}, 44.704, 2},
        {"400 mph rolling average is capped at 300 mph", 0, 0,
            [](Estimate &e, int32_t c) { e.car(c).RollingLap = sectionLap(0, 5592); }, 134.112},
        {"rolling average slower than caution drives at caution", 0, 0,
            [](Estimate &e, int32_t c) { e.car(c).RollingLap = sectionLap(0, 200000); }, 22.352},
        {"session-best rolling section", 0, 0,
            [](Estimate &e, int32_t) { e.model.GreenRollingLap = sectionLap(0, 20000); }, 50},
        {"not active: never above caution", 0, 0,
            [](Estimate &e, int32_t c) {
                e.car(c).Status = QStringLiteral("(Active)");
                e.model.YellowRollingLap = sectionLap(0, 5592);
                e.car(c).RollingLap = sectionLap(0, 5592);
            },
            22.352},
        {"last lap over 10 % slower: best-lap pace", 0, -1,
            [](Estimate &e, int32_t c) {
                e.car(c).FastTime = 60000;
                e.car(c).LapTime = 66001;
            },
            53.6448},
        {"last lap within 10 %: last-lap pace", 0, -1,
            [](Estimate &e, int32_t c) {
                e.car(c).FastTime = 60000;
                e.car(c).LapTime = 66000;
            },
            48.768},
        {"gap at the line sets the pace without lap times", 0, -1,
            [](Estimate &e, int32_t c) { e.car(c).GapOnTrack = 100000; }, 32.18688},
        {"past the section end waits there", 990, 0, {}, 1000},
        {"before the section start moves to it", 500, 1, {}, 1000},
        {"below 0 wraps by the point count less one", -100, -1, {}, 3219 - 100 + 22.352},
        {"past the map's last point stays on it", 3210, -1, {}, 3218},
    };
    for (const AdvanceCase &c : cases) {
        Estimate e;
        e.options.TimeFactor = c.timeFactor;
        const int32_t car = e.addCar(QStringLiteral("5"), c.start, c.section);
        if (c.setup)
            c.setup(e, car);
        e.advance(car, 1000);
        EXPECT_NEAR(e.car(car).MapDistance, c.distance, 1e-6) << c.name;
        EXPECT_NEAR(e.car(car).MapDisplayDistance, c.distance, 1e-6) << c.name;
    }
}

TEST(CarPosition, HoldBackFreeFlowAndCarsThatHoldNobody)
{
    struct Case
    {
        const char *number;
        bool freeFlow;
        const char *status;
        double display;
        double result;
    };
    const Case cases[] = {
        {"5", false, "G", 10, 10}, {"5", true, "G", 22.352, 22.352}, {"5", true, "Y", 10, 10},
        {"E5", false, "G", 10, 10}, // held itself, but passes the limit on
    };
    for (const Case &c : cases) {
        Estimate e;
        e.options.FreeFlow = c.freeFlow;
        e.model.ViewSessionInfo.TrackStatus = QString::fromLatin1(c.status);
        const int32_t car = e.addCar(QString::fromLatin1(c.number), 0);
        e.model.ViewSessionInfo.TrackStatus = QString::fromLatin1(c.status);
        const double result = e.advance(car, 1000, 10);
        EXPECT_NEAR(e.car(car).MapDistance, 22.352, 1e-9) << c.number << c.status;
        EXPECT_NEAR(e.car(car).MapDisplayDistance, c.display, 1e-9) << c.number << c.status;
        EXPECT_NEAR(result, c.result, 1e-9) << c.number << c.status;
    }
    Estimate e;
    const int32_t e5 = e.addCar(QStringLiteral("E5"), 0);
    EXPECT_DOUBLE_EQ(e.advance(e5, 1000, 500), 500);
}

TEST(CarPosition, ReplayInterpolatesThroughTheSection)
{
    Estimate e;
    e.addSection(QStringLiteral("R1"), 1000, 1500); // 500 m
    const int32_t c = e.addCar(QStringLiteral("5"), 0, 3);
    TCompetitorInfo &car = e.car(c);
    car.CurrentLap = 1;
    car.LapList.setLength(2);
    car.LapList[1].SectionTimes.setLength(4);
    car.LapList[1].SectionTimes[3].SectionTime = 20000;
    car.LastLineElapsed = 95000;
    e.model.ReplayState.Active = 1;
    e.model.ViewSessionInfo.ElapsedSeconds = 100; // 5,000 units into the section

    EXPECT_DOUBLE_EQ(UpdateCarTrackPosition(e.model, car, e.options, Start, 0), 1125);
    EXPECT_DOUBLE_EQ(car.MapDistance, 1125);
    EXPECT_DOUBLE_EQ(car.MapDisplayDistance, 1125);

    // Without a section time nothing moves and the result is 0.
    car.LapList[1].SectionTimes[3].SectionTime = 0;
    car.MapDistance = 40;
    EXPECT_DOUBLE_EQ(UpdateCarTrackPosition(e.model, car, e.options, Start, 0), 0);
    EXPECT_DOUBLE_EQ(car.MapDistance, 40);
}

TEST(CarPosition, PitLaneCars)
{
    Estimate e;
    e.options.PitScreenPointCount = 400;
    // A car the feed listed but never reported running takes the pit-in line as its last line
    // and, with no section, stands at the end of its window (the lap's end).
    const int32_t listed = e.addCar(QStringLiteral("7"), 0, -1, QStringLiteral("IN PIT"));
    e.advance(listed, 1000);
    EXPECT_EQ(e.car(listed).Telemetry.LastLineIndex, e.model.PitInLineIndex);
    EXPECT_EQ(e.car(listed).Telemetry.LastLineName, QStringLiteral("PI"));

    // In the pit-lane section with "Pit Entry Order", a car stays inside the section and is
    // held at the limit the car ahead left.
    e.addSection(QStringLiteral("L2"), 100, 300);
    e.model.PitLaneSectionIndex = 3;
    e.options.PitEntryOrder = true;
    const int32_t inPit = e.addCar(QStringLiteral("8"), 120, 3, QStringLiteral("In Pit"));
    e.model.PitInLineIndex = -1; // no hold at the pit-out line
    const double result = e.advance(inPit, 1000, 130);
    EXPECT_NEAR(e.car(inPit).MapDistance, 120 + Caution * 1000, 1e-9);
    EXPECT_DOUBLE_EQ(e.car(inPit).MapDisplayDistance, 130);
    EXPECT_DOUBLE_EQ(result, 130);

    // "Hide Pit Cars": the previous distance comes back and nothing is placed.
    e.options.HidePitCars = true;
    const int32_t hidden = e.addCar(QStringLiteral("9"), 250, 3, QStringLiteral("In Pit"));
    e.car(hidden).MapDisplayDistance = 77;
    EXPECT_DOUBLE_EQ(e.advance(hidden, 1000, 0), 250);
    EXPECT_DOUBLE_EQ(e.car(hidden).MapDisplayDistance, 77);
}

TEST(CarPositionPass, SpacingKeepsCarsApartAlongTheLap)
{
    struct Case
    {
        bool spacing;
        bool sideBySide;
        double minSpacing;
        double gap; // between consecutive displayed cars
    };
    const Case cases[] = {
        {false, false, 0, 0},
        {true, false, 3, 9}, // "XX" covers 9 m
        {true, true, 3, 3}, // a third of it side by side
        {true, false, 20, 20},
    };
    for (const Case &c : cases) {
        Estimate e;
        e.options.Spacing = c.spacing;
        e.options.SideBySide = c.sideBySide;
        e.options.MinSpacing = c.minSpacing;
        e.options.SpacingXX = 9;
        TArrayOfScoreboard order;
        order.setLength(4);
        for (int p = 1; p <= 3; ++p) {
            order[p].CompetitorIndex = e.addCar(QString::number(p), 500, 0);
            e.car(order[p].CompetitorIndex).MapUpdateTime = Start;
        }
        UpdateCarPositions(e.model, order, e.options, Start + 1000);
        const double lead = 500 + 1000 * Caution;
        for (int p = 1; p <= 3; ++p) {
            EXPECT_NEAR(
                e.car(order[p].CompetitorIndex).MapDisplayDistance, lead - (p - 1) * c.gap, 1e-9)
                << c.spacing << c.sideBySide << c.minSpacing << " position " << p;
        }
    }
}

TEST(CarPositionPass, SpacingBelowZeroWrapsToTheEndOfTheLap)
{
    Estimate e;
    e.options.Spacing = true;
    e.options.MinSpacing = 50;
    TArrayOfScoreboard order;
    order.setLength(3);
    order[1].CompetitorIndex = e.addCar(QStringLiteral("1"), 0);
    order[2].CompetitorIndex = e.addCar(QStringLiteral("2"), 3200);
    for (int p = 1; p <= 2; ++p)
        e.car(order[p].CompetitorIndex).MapUpdateTime = Start;
    UpdateCarPositions(e.model, order, e.options, Start + 1000);
    // The leader at 22.352 m leaves a limit of 22.352 - 50 + 3219 behind the line.
    EXPECT_NEAR(e.car(order[2].CompetitorIndex).MapDisplayDistance, 3191.352, 1e-9);
}

TEST(CarPositionPass, CarJustOutOfThePitHoldsNobodyAndIsHeldByNobody)
{
    Estimate e;
    TArrayOfScoreboard order;
    order.setLength(4);
    order[1].CompetitorIndex = e.addCar(QStringLiteral("1"), 100);
    order[2].CompetitorIndex = e.addCar(QStringLiteral("2"), 200);
    order[3].CompetitorIndex = e.addCar(QStringLiteral("3"), 300);
    e.model.LiveCompetitors[order[2].CompetitorIndex].Telemetry.LastLineIndex
        = e.model.PitOutLineIndex;
    for (int p = 1; p <= 3; ++p)
        e.car(order[p].CompetitorIndex).MapUpdateTime = Start;
    UpdateCarPositions(e.model, order, e.options, Start + 1000);
    const double lead = 100 + 1000 * Caution;
    EXPECT_NEAR(e.car(order[1].CompetitorIndex).MapDisplayDistance, lead, 1e-9);
    EXPECT_NEAR(e.car(order[2].CompetitorIndex).MapDisplayDistance, 200 + 1000 * Caution, 1e-9);
    EXPECT_NEAR(e.car(order[3].CompetitorIndex).MapDisplayDistance, lead, 1e-9);
}

TEST(CarPositionPass, PitCarsHoldEachOtherInThePitLane)
{
    Estimate e;
    e.options.PitScreenPointCount = 400;
    e.options.SpacingXXX = 12;
    e.addSection(QStringLiteral("L2"), 100, 300); // 200 m of pit lane
    e.model.PitInLineIndex = -1;
    TArrayOfScoreboard order;
    order.setLength(3);
    order[1].CompetitorIndex = e.addCar(QStringLiteral("1"), 150, 3, QStringLiteral("In Pit"));
    order[2].CompetitorIndex = e.addCar(QStringLiteral("2"), 150, 3, QStringLiteral("In Pit"));
    e.model.PitLaneScoreboard = order;
    for (int p = 1; p <= 2; ++p)
        e.car(order[p].CompetitorIndex).MapUpdateTime = Start;
    UpdateCarPositions(e.model, order, e.options, Start + 1000);
    // The spacing is the smaller of "XXX" (12 m) and 200 m over three entries; the limit is
    // the whole metre the car ahead was drawn at.
    EXPECT_NEAR(e.car(order[1].CompetitorIndex).MapDisplayDistance, 172.352, 1e-9);
    EXPECT_NEAR(e.car(order[2].CompetitorIndex).MapDisplayDistance, 160, 1e-9);
}

TEST(CarPosition, TimeFactorOfTheReplay)
{
    const std::pair<double, double> cases[] = {{0, 1}, {-3, 1}, {1, 1}, {60, 60}};
    for (const auto &[speed, factor] : cases)
        EXPECT_DOUBLE_EQ(MapTimeFactor(speed), factor) << speed;
}

namespace {

struct QualifierCase
{
    const char *name;
    bool oval;
    const char16_t *runType;
    const char16_t *status;
    const char16_t *qStatus;
    int32_t timeUnit;
    int64_t elapsed; // the car's last time, in time units
    const char16_t *expected;
};

class OvalQualifier : public testing::TestWithParam<QualifierCase>
{
};

} // namespace

// The session clock stands at 500 s: an oval qualifier whose last time lies more than a minute
// behind it has left the track.
TEST_P(OvalQualifier, RetiresAfterAMinuteWithoutATime)
{
    const QualifierCase &c = GetParam();
    SessionModel model;
    model.TrackData.IsOval = c.oval;
    model.ViewSessionInfo.RunType = QString::fromUtf16(c.runType);
    model.ViewSessionInfo.TimeUnit = c.timeUnit;
    model.ViewSessionInfo.ElapsedSeconds = 500;
    TCompetitorInfo car;
    car.Status = QString::fromUtf16(c.status);
    car.QStatus = QString::fromUtf16(c.qStatus);
    car.ElapsedTime = c.elapsed;
    model.ViewCompetitors.append(car);
    RetireOvalQualifier(model, 0);
    EXPECT_EQ(model.ViewCompetitors[0].Status, QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cars, OvalQualifier,
    testing::Values(
        QualifierCase {"Qualifying", true, u"Q", u"Active", u"Warm Up", 1, 400000, u"In Pit"},
        QualifierCase {"Individual", true, u"I", u"Active", u"Done", 1, 400000, u"In Pit"},
        QualifierCase {"TenthUnits", true, u"Q", u"Active", u"Done", 10, 4000000, u"In Pit"},
        QualifierCase {"ExactlyAMinute", true, u"Q", u"Active", u"Done", 1, 440000, u"Active"},
        QualifierCase {"RoadCourse", false, u"Q", u"Active", u"Done", 1, 400000, u"Active"},
        QualifierCase {"Race", true, u"R", u"Active", u"Done", 1, 400000, u"Active"},
        QualifierCase {"OnItsRun", true, u"Q", u"Active", u"Qualifying", 1, 400000, u"Active"},
        QualifierCase {"NoQualifyingStatus", true, u"Q", u"Active", u"", 1, 400000, u"Active"},
        QualifierCase {"AlreadyInPit", true, u"Q", u"IN PIT", u"Done", 1, 400000, u"IN PIT"}),
    [](const testing::TestParamInfo<QualifierCase> &info) { return info.param.name; });

TEST(PassAround, CarSeenInThePitLaneLosesItOthersKeepIt)
{
    SessionModel model;
    for (int i = 0; i < 2; ++i) {
        TCompetitorInfo car;
        car.Byte381 = 1;
        model.ViewCompetitors.append(car);
    }
    EndPassAround(model, 1);
    EXPECT_EQ(model.ViewCompetitors[0].Byte381, 1);
    EXPECT_EQ(model.ViewCompetitors[1].Byte381, 0);
    EXPECT_THROW(EndPassAround(model, 2), RangeError);
}
