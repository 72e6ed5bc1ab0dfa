#include "model/trackmapedits.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A 2-mile course of three sections, S1 (half a mile) from SF to T1, S2 (a mile) to T2 and S3
// back to SF, built once from SF; no blend line, which would add a line to every rebuild.
void setTwoMileCourse(SessionModel &m)
{
    m.BlendLine.clear();
    m.LiveSessionInfo.TimeUnit = 1;
    m.TrackData.TrackLength = 2.0;
    m.TrackData.ControlLine = u"SF"_s;
    m.TrackData.PitControlLine = u"SFP"_s;
    const struct
    {
        const char16_t *name;
        double miles;
        const char16_t *start;
        const char16_t *end;
    } sections[]
        = {{u"S1", 0.5, u"SF", u"T1"}, {u"S2", 1.0, u"T1", u"T2"}, {u"S3", 0.5, u"T2", u"SF"}};
    for (const auto &s : sections) {
        TSectionData section;
        section.Name = QString::fromUtf16(s.name);
        section.Length = s.miles;
        section.StartLine = QString::fromUtf16(s.start);
        section.EndLine = QString::fromUtf16(s.end);
        section.StartDistance = -1.0;
        section.EndDistance = -1.0;
        section.MapX = 40;
        section.MapY = 60;
        m.TrackData.SectionList.append(section);
    }
}

double lapDistance(SessionModel &m, const QString &name)
{
    const int32_t index = FindOrAddTimeLine(m, name, false);
    EXPECT_GE(index, 0) << name.toStdString();
    return index < 0 ? -2.0 : m.TrackData.TimeLines[index].LapDistance;
}

TEST(TrackMapEdits, SetSFMeasuresTheTrackFromTheTypedLinesOnceRebuilt)
{
    SessionModel m;
    setTwoMileCourse(m);
    ASSERT_TRUE(BuildTrackModel(m, true, {}));
    ASSERT_DOUBLE_EQ(lapDistance(m, u"T1"_s), 804.672);

    SetControlLines(m, u" T1 "_s, u"SFP\t"_s);
    ASSERT_TRUE(BuildTrackModel(m, true, {}));

    EXPECT_EQ(m.TrackData.ControlLine, u"T1"_s);
    EXPECT_EQ(m.TrackData.PitControlLine, u"SFP"_s);
    EXPECT_DOUBLE_EQ(lapDistance(m, u"T1"_s), 0.0);
    EXPECT_DOUBLE_EQ(lapDistance(m, u"T2"_s), 1609.344);
    EXPECT_DOUBLE_EQ(lapDistance(m, u"SF"_s), 2414.016);
}

TEST(TrackMapEdits, LoadMapDropsTheSuppliedDefinitionAndTheSectionPlaces)
{
    SessionModel m;
    setTwoMileCourse(m);
    m.TrackMapFile = u"/maps/old.csv"_s;
    m.SuppliedTrackDefinition = u"$T|old track"_s;

    StartMapFileLoad(m, u"/maps/new.csv"_s);

    EXPECT_EQ(m.TrackMapFile, u"/maps/new.csv"_s);
    EXPECT_TRUE(m.SuppliedTrackDefinition.isEmpty());
    for (const TSectionData &section : m.TrackData.SectionList) {
        EXPECT_EQ(section.MapX, 0) << section.Name.toStdString();
        EXPECT_EQ(section.MapY, 0) << section.Name.toStdString();
    }
}

// The map file of the settings is taken only while the model has none: the file a load settled
// on stays when the next map window reads its settings.
TEST(TrackMapEdits, MapWindowSettingsKeepTheMapFileALoadSettledOn)
{
    SessionModel m;
    m.DefaultCarColor = 0x8000;
    TCompetitorInfo car;
    car.CarColor = 0x8000;
    m.LiveCompetitors.append(car);

    EXPECT_EQ(ApplyMapWindowSettings(m, u",SF,T1,"_s, 0xFF, u"/maps/a.csv"_s), u"/maps/a.csv"_s);
    EXPECT_EQ(m.TowTimeLines, u",SF,T1,"_s);
    EXPECT_EQ(m.LiveCompetitors[0].CarColor, 0xFF);

    SetTrackMapFile(m, u"/maps/a_unpacked.csv"_s);
    EXPECT_EQ(ApplyMapWindowSettings(m, {}, 0xFF, u"/maps/b.csv"_s), u"/maps/a_unpacked.csv"_s);
    SetTrackMapFile(m, {}); // a load that failed twice keeps no file
    EXPECT_EQ(ApplyMapWindowSettings(m, {}, 0xFF, u"/maps/b.csv"_s), u"/maps/b.csv"_s);
}

TEST(TrackMapEdits, CircleTrackKeepsTheOldCirclesWhenTheLengthCannotBeDrawn)
{
    SessionModel m;
    TTrackPolyline track;
    track.append(TTrackArray {0.0, 1.0, 2.0});
    TTrackPolyline pit = track;

    SetCircleTrack(m, 1.5, track, pit);
    EXPECT_EQ(m.TrackData.TrackLength, 1.5);
    ASSERT_EQ(m.CircleTrackPoints.length(), 1);

    SetCircleTrack(m, 0.0, {}, {});
    EXPECT_EQ(m.TrackData.TrackLength, 0.0);
    EXPECT_EQ(m.CircleTrackPoints.length(), 1);
    EXPECT_EQ(m.CirclePitPoints.length(), 1);
}

struct CarColorCase
{
    const char *name;
    bool everyCar;
    int32_t expected[3]; // the cars' colours after the default became 0xFF0000
};

class DefaultCarColor : public testing::TestWithParam<CarColorCase>
{
};

TEST_P(DefaultCarColor, ReachesTheCarsThatWearTheOldOne)
{
    const CarColorCase &c = GetParam();
    SessionModel m;
    m.DefaultCarColor = 0x8000;
    for (const int32_t colour : {0x8000, 0x0000FF, 0x8000}) {
        TCompetitorInfo car;
        car.CarColor = colour;
        m.LiveCompetitors.append(car);
    }

    SetDefaultCarColor(m, 0xFF0000, c.everyCar);

    EXPECT_EQ(m.DefaultCarColor, 0xFF0000);
    for (int64_t i = 0; i < 3; ++i)
        EXPECT_EQ(m.LiveCompetitors[i].CarColor, c.expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Commands, DefaultCarColor,
    testing::Values(
        // Car Color: the car coloured by hand keeps its blue.
        CarColorCase {"CarColor", false, {0xFF0000, 0x0000FF, 0xFF0000}},
        CarColorCase {"ResetCarColors", true, {0xFF0000, 0xFF0000, 0xFF0000}}),
    [](const testing::TestParamInfo<CarColorCase> &info) { return info.param.name; });

} // namespace
