#include "analysis/trackmap/postpit.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <map>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A 1,000 m lap of four 250 m sections SF-A-B-C-SF, then the pit lane (not a through section)
// ending at SF. The green reference crosses each section in 10 s, the yellow one in 20 s. Car 7
// runs 40 s laps and stands 600 m into the lap: 100 m (4 s at the green pace) into B-C.
struct Fixture
{
    SessionModel model;
    std::map<QString, double> distance {{u"7"_s, 600.0}};

    Fixture()
    {
        model.ViewSessionInfo.TrackStatus = u"G"_s;
        model.LiveSessionInfo.TimeUnit = 1;
        model.TrackData.ControlLine = u"SF"_s;
        const char *lines[] = {"SF", "A", "B", "C", "SF"};
        for (int i = 0; i < 4; ++i)
            addSection(lines[i], lines[i + 1], 250.0 * i, 250.0, "S");
        addSection("PI", "SF", 0, 300.0, "P");
        model.GreenRollingLap.SectionTimes = sectionTimes(10000);
        model.YellowRollingLap.SectionTimes = sectionTimes(20000);

        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.Status = u"Active"_s;
        car.LapTime = 40000;
        car.Telemetry.CurrentSectionIndex = 2;
        car.Telemetry.LastLineName = u"B"_s;
        car.FuelCapacity = 18.5;
        car.Laps = 3;
        car.LapList.setLength(5);
        car.LapList[3].FuelUsed = 10;
        model.LiveCompetitors.append(car);
        model.ViewCompetitors = model.LiveCompetitors;
        model.TeamCarInfo = car;
    }

    void addSection(const char *from, const char *to, double start, double metres, const char *type)
    {
        TSectionData s;
        s.StartLine = QString::fromLatin1(from);
        s.EndLine = QString::fromLatin1(to);
        s.StartDistance = start;
        s.Length = metres / 1609.344;
        s.SectionType = QString::fromLatin1(type);
        s.Enabled = true;
        model.TrackData.SectionList.append(s);
    }

    static DynArray<TSectionTimes> sectionTimes(int32_t each, int count = 5)
    {
        DynArray<TSectionTimes> times;
        for (int i = 0; i < count; ++i) {
            TSectionTimes t;
            t.SectionTime = each;
            times.append(t);
        }
        return times;
    }

    TCompetitorInfo &car() { return model.LiveCompetitors[0]; }

    std::optional<PostPitBand> project(
        PostPitRequest request, PitStopSettings settings = {}, bool display = true)
    {
        return ProjectPostPitCar(model, request, settings, display,
            [this](const TCompetitorInfo &c) { return distance.at(c.Number); });
    }
};

struct ProjectionCase
{
    const char *name;
    std::function<void(Fixture &)> setup;
    PostPitRequest request;
    PitStopSettings settings;
    std::optional<PostPitBand> band;
};

class ProjectPostPit : public testing::TestWithParam<ProjectionCase>
{
};

TEST_P(ProjectPostPit, PlacesTheBandAlongTheLap)
{
    const ProjectionCase &c = GetParam();
    Fixture f;
    if (c.setup)
        c.setup(f);
    const std::optional<PostPitBand> band = f.project(c.request, c.settings);
    ASSERT_EQ(band.has_value(), c.band.has_value()) << c.name;
    if (band) {
        EXPECT_NEAR(band->start, c.band->start, 1e-6) << c.name;
        EXPECT_NEAR(band->length, c.band->length, 1e-6) << c.name;
    }
}

const auto none = std::optional<PostPitBand>();
const PitStopSettings fuelled {150000, 0, 2.0};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectPostPit,
    testing::Values(
        // 3 s back from 4 s into B-C: 1 s into it, 25 m.
        ProjectionCase {"ShortLossStaysInSection", {}, {u"7"_s, 3000, 0}, {}, PostPitBand {525, 0}},
        ProjectionCase {"TeamCarAndSettingsStandIn", {}, {QString(), -1, -1}, {3000, 0, 0},
            PostPitBand {525, 0}},
        // 11 s further back than B: 1 s into A-B, then SF-A starts the lap, 9 s into it.
        ProjectionCase {"TwoSectionsBack", {}, {u"7"_s, 15000, 0}, {}, PostPitBand {225, 0}},
        ProjectionCase {"WholeLapsComeOffFirst", {}, {u"7"_s, 95000, 0}, {}, PostPitBand {225, 0}},
        // With the car's own 12 s sections: 95 s is 15 s once a 40 s lap is off (287.5 m); with
        // no lap time all 95 s are walked back (620.83 m).
        ProjectionCase {"OwnRollingLapAndLapOff",
            [](Fixture &f) { f.car().RollingLap.SectionTimes = Fixture::sectionTimes(12000); },
            {u"7"_s, 95000, 0}, {}, PostPitBand {287.5, 0}},
        ProjectionCase {"NoLapTimeNothingComesOff",
            [](Fixture &f) {
                f.car().RollingLap.SectionTimes = Fixture::sectionTimes(12000);
                f.car().LapTime = 0;
            },
            {u"7"_s, 95000, 0}, {}, PostPitBand {500 + 5800.0 / 12000 * 250, 0}},
        // Past SF-A the walk continues from the last through section ending at SF: C-SF.
        ProjectionCase {
            "PastTheFirstSectionWrapsToTheLast", {}, {u"7"_s, 30000, 0}, {}, PostPitBand {850, 0}},
        // Refuelling: min(18.5, 10) / 2.0 = 5 s more for the start (400 m), none for the end.
        ProjectionCase {
            "RefuellingAddsToTheStart", {}, {u"7"_s, 3000, 0}, fuelled, PostPitBand {400, 0}},
        ProjectionCase {
            "RefuellingNotForTheEnd", {}, {u"7"_s, 3000, 2000}, fuelled, PostPitBand {350, 50}},
        ProjectionCase {"RefuellingCappedByTheTank", [](Fixture &f) { f.car().FuelCapacity = 8; },
            {u"7"_s, 3000, 0}, fuelled, PostPitBand {425, 0}},
        ProjectionCase {"RefuellingWithoutTheLapRecord", [](Fixture &f) { f.car().Laps = 9; },
            {u"7"_s, 3000, 0}, fuelled, none},
        // R > 0: from 2 s further back (into A-B) up to the start.
        ProjectionCase {
            "PositiveRangeReachesBack", {}, {u"7"_s, 3000, 2000}, {}, PostPitBand {475, 50}},
        ProjectionCase {
            "NegativeRangeReachesOn", {}, {u"7"_s, 3000, -2000}, {}, PostPitBand {525, 50}},
        // Negative T: 3 s forward inside B-C; 20 s forward wraps past SF into SF-A.
        ProjectionCase {
            "ForwardInsideTheSection", {}, {u"7"_s, -3000, 0}, {}, PostPitBand {675, 0}},
        ProjectionCase {"ForwardPastTheLine", {}, {u"7"_s, -20000, 0}, {}, PostPitBand {100, 0}},
        ProjectionCase {"ForwardWithRange", {}, {u"7"_s, -3000, 1000}, {}, PostPitBand {650, 25}},
        ProjectionCase {"ForwardFromTheLastSection",
            [](Fixture &f) {
                f.car().Telemetry.CurrentSectionIndex = 3;
                f.car().Telemetry.LastLineName = u"C"_s;
                f.distance[u"7"_s] = 800;
            },
            {u"7"_s, -10000, 0}, {}, PostPitBand {50, 0}},
        // Yellow: the leader's caution times (20 s sections), else the green ones.
        ProjectionCase {"YellowUsesLeaderTimes",
            [](Fixture &f) { f.model.ViewSessionInfo.TrackStatus = u"Y"_s; }, {u"7"_s, 3000, 0}, {},
            PostPitBand {562.5, 0}},
        ProjectionCase {"YellowFallsBackToGreen",
            [](Fixture &f) {
                f.model.ViewSessionInfo.TrackStatus = u"YELLOW"_s;
                f.model.YellowRollingLap.SectionTimes = Fixture::sectionTimes(20000, 2);
            },
            {u"7"_s, 3000, 0}, {}, PostPitBand {525, 0}},
        ProjectionCase {"YellowWithNeither",
            [](Fixture &f) {
                f.model.ViewSessionInfo.TrackStatus = u"Y"_s;
                f.model.YellowRollingLap.SectionTimes = {};
                f.model.GreenRollingLap.SectionTimes = Fixture::sectionTimes(10000, 2);
            },
            {u"7"_s, 3000, 0}, {}, none},
        ProjectionCase {"Checkered",
            [](Fixture &f) { f.model.ViewSessionInfo.TrackStatus = u"K"_s; }, {u"7"_s, 3000, 0}, {},
            none},
        ProjectionCase {"NoTrackStatus",
            [](Fixture &f) { f.model.ViewSessionInfo.TrackStatus.clear(); }, {u"7"_s, 3000, 0}, {},
            none},
        ProjectionCase {"CarInPit", [](Fixture &f) { f.car().Status = u"In Pit"_s; },
            {u"7"_s, 3000, 0}, {}, none},
        ProjectionCase {"UnknownCar", {}, {u"8"_s, 3000, 0}, {}, none},
        ProjectionCase {"NoTeamCar", [](Fixture &f) { f.model.TeamCarInfo.Number.clear(); },
            {QString(), 3000, 0}, {}, none},
        ProjectionCase {"NoCurrentSection",
            [](Fixture &f) { f.car().Telemetry.CurrentSectionIndex = -1; }, {u"7"_s, 3000, 0}, {},
            none},
        ProjectionCase {"NoReferenceTimeForTheSection",
            [](Fixture &f) { f.model.GreenRollingLap.SectionTimes[2].SectionTime = 0; },
            {u"7"_s, 3000, 0}, {}, none},
        ProjectionCase {"SectionWithoutLength",
            [](Fixture &f) { f.model.TrackData.SectionList[2].Length = 0; }, {u"7"_s, 3000, 0}, {},
            none},
        // Only through sections carry the walk: with A-B a logical section the walk is lost.
        ProjectionCase {"NoUsablePredecessor",
            [](Fixture &f) { f.model.TrackData.SectionList[1].SectionType = u"L"_s; },
            {u"7"_s, 15000, 0}, {}, none},
        // Forward, the last section of the list is taken even when unusable; reference times
        // that add nothing would never end the walk, so it gives up.
        ProjectionCase {"WalkThatNeverEnds",
            [](Fixture &f) {
                for (int i : {0, 1, 3, 4})
                    f.model.GreenRollingLap.SectionTimes[i].SectionTime = 0;
            },
            {u"7"_s, -20000, 0}, {}, none},
        ProjectionCase {"AbsurdFuelRate", {}, {u"7"_s, 3000, 0}, {150000, 0, 1e-9}, none}),
    [](const testing::TestParamInfo<ProjectionCase> &info) { return info.param.name; });

TEST(ProjectPostPitOption, DrawsNothingWithTheMapOptionOff)
{
    Fixture f;
    EXPECT_TRUE(f.project({u"7"_s, 3000, 0}, {}, true));
    EXPECT_FALSE(f.project({u"7"_s, 3000, 0}, {}, false));
}

} // namespace

namespace {

TEST(SecondPostPitCar, FieldNamesALeaderOrACar)
{
    Fixture f;
    TCompetitorInfo other;
    other.Number = u"31"_s;
    f.model.LiveCompetitors.append(other);
    f.model.ClassList.setLength(2);
    f.model.ClassList[1].LeaderIndex = 1;
    f.model.TeamCarInfo.ClassIndex = 1;
    f.model.OverallScoreboard.setLength(2);
    f.model.OverallScoreboard[1].CompetitorIndex = 0;
    EXPECT_EQ(SecondPostPitCarNumber(f.model, u"P1"_s), u"7"_s);
    EXPECT_EQ(SecondPostPitCarNumber(f.model, u"CP1"_s), u"31"_s);
    EXPECT_EQ(SecondPostPitCarNumber(f.model, u"44"_s), u"44"_s);
    // Without such a leader the text is taken as a car number.
    f.model.OverallScoreboard.setLength(1);
    f.model.TeamCarInfo.ClassIndex = 5;
    EXPECT_EQ(SecondPostPitCarNumber(f.model, u"P1"_s), u"P1"_s);
    EXPECT_EQ(SecondPostPitCarNumber(f.model, u"CP1"_s), u"CP1"_s);
}

TEST(SecondPostPitCar, SecondsBecomeTimeUnits)
{
    struct Case
    {
        const char *text;
        int32_t unit;
        std::optional<int32_t> units;
    };
    for (const Case &c : {Case {"25", 1, 25000}, Case {" 2.5 ", 10, 25000}, Case {"0.00019", 10, 1},
             Case {"-3", 1, -3000}, Case {"abc", 1, std::nullopt}, Case {"", 1, std::nullopt},
             Case {"1e12", 1, std::nullopt}})
        EXPECT_EQ(PostPitSecondsToUnits(QString::fromLatin1(c.text), c.unit), c.units) << c.text;
}

} // namespace
