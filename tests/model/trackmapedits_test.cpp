/*
 * Checks the edits a track map makes to the SessionModel: control lines, map file and polylines,
 * circle track, car colours, label places, track length and the reset before a new map. Each test
 * builds its own model, applies the edit and reads the fields back, including those that must stay
 * as they were. Changed control lines reach the line distances only through a following
 * BuildTrackModel. Section lengths and the track length are in miles, line distances in metres.
 */
#include "model/trackmapedits.h"

#include "model/sectionplaces.h"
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
    // The line is emptied explicitly because a new model may already name one.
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
        // Minus one marks both distances as unknown, so the build has to derive them from the
        // lengths and the line names.
        section.StartDistance = -1.0;
        section.EndDistance = -1.0;
        // Places other than zero let a test see that an edit has cleared them.
        section.MapX = 40;
        section.MapY = 60;
        m.TrackData.SectionList.append(section);
    }
}

// Looks the line up without adding it, so a missing line fails the test instead of being created.
// The failed expectation does not stop the function, hence the guard against indexing with -1; the
// -2.0 it returns cannot be mistaken for the -1 of an unknown distance.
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
    // Half a mile of S1 after SF: 0.5 * 1609.344 = 804.672 m.
    ASSERT_DOUBLE_EQ(lapDistance(m, u"T1"_s), 804.672);

    // The blanks and the tab stand for typed input; the names are stored trimmed, otherwise " T1 "
    // would match no line.
    SetControlLines(m, u" T1 "_s, u"SFP\t"_s);
    ASSERT_TRUE(BuildTrackModel(m, true, {}));

    EXPECT_EQ(m.TrackData.ControlLine, u"T1"_s);
    EXPECT_EQ(m.TrackData.PitControlLine, u"SFP"_s);
    EXPECT_DOUBLE_EQ(lapDistance(m, u"T1"_s), 0.0);
    // Measured from T1, the mile of S2 ends at T2 (1609.344 m) and the half mile of S3 at SF
    // (1609.344 + 804.672 = 2414.016 m). SF no longer stands at 0.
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
    // The new default colour also goes to the car, because it wore the old default 0x8000.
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

    // The zero length is stored all the same; only the empty polylines are refused, so one point
    // remains in both the track and the pit circle.
    SetCircleTrack(m, 0.0, {}, {});
    EXPECT_EQ(m.TrackData.TrackLength, 0.0);
    EXPECT_EQ(m.CircleTrackPoints.length(), 1);
    EXPECT_EQ(m.CirclePitPoints.length(), 1);
}

// One way of changing the default colour: everyCar false recolours only cars that wear the old
// default, true recolours them all.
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
    // Two cars wear the old default 0x8000, and the one between them has a colour of its own.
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

TTimeLine namedLine(const QString &name, double distance)
{
    TTimeLine line;
    line.Name = name;
    line.TrackLine = name;
    line.LapDistance = distance;
    line.Active = true;
    return line;
}

// Point i lies at distance i, so a line of n points ends at distance n - 1.
TTrackPolyline polyline(int points)
{
    TTrackPolyline line;
    for (int i = 0; i < points; ++i) {
        TTrackArray p;
        p.Distance = i;
        p.X = i;
        line.append(p);
    }
    return line;
}

// A label dragged by name finds its line where it is now, and only its place changes; a line
// gone since mouse-down is reported, and nothing else moves.
TEST(MapLabelPlaces, DraggedLineTakesOnlyItsPlace)
{
    SessionModel model;
    model.TrackData.TimeLines = {namedLine(u"SF"_s, 0), namedLine(u"T1"_s, 49.6)};
    // The insert moves T1 from index 1 to 2, as a feed update during a drag could. An index
    // remembered from before would now point at SF.
    model.TrackData.TimeLines.insert(0, namedLine(u"PI"_s, 10));
    ASSERT_TRUE(SetTimeLineLabelPlace(model, u"T1"_s, 53, -104));
    const TTimeLine &t1 = model.TrackData.TimeLines[2];
    EXPECT_EQ(t1.TempLocation_X, 53);
    EXPECT_EQ(t1.TempLocation_Y, -104);
    EXPECT_EQ(t1.LapDistance, 49.6);
    EXPECT_TRUE(t1.Active);
    EXPECT_FALSE(SetTimeLineLabelPlace(model, u"T9"_s, 1, 1));
    EXPECT_EQ(model.TrackData.TimeLines.length(), 3);
    for (const int i : {0, 1})
        EXPECT_EQ(model.TrackData.TimeLines[i].TempLocation_X, 0) << i;

    // The int64_t argument selects the overload that takes an index rather than a name.
    SetTimeLineLabelPlace(model, int64_t(0), 7, 8);
    EXPECT_EQ(model.TrackData.TimeLines[0].TempLocation_Y, 8);
    // With three lines, index 3 is one past the end. This overload throws, whereas an unknown name
    // only gives false.
    EXPECT_THROW(SetTimeLineLabelPlace(model, int64_t(3), 1, 1), RangeError);
}

// The drawing places a section label once; the drop of a dragged one moves it. An index outside
// the list writes nothing.
TEST(MapLabelPlaces, SectionLabelIsStoredInsideTheListOnly)
{
    SessionModel model;
    // Two default sections, so index 2 below is the first one outside the list.
    model.TrackData.SectionList.setLength(2);
    EXPECT_TRUE(StoreSectionLabelPlace(model, 1, QPoint(120, -45)));
    EXPECT_EQ(model.TrackData.SectionList[1].MapX, 120);
    EXPECT_EQ(model.TrackData.SectionList[1].MapY, -45);
    EXPECT_EQ(model.TrackData.SectionList[0].MapX, 0);
    EXPECT_FALSE(StoreSectionLabelPlace(model, 2, QPoint(1, 1)));
    EXPECT_FALSE(StoreSectionLabelPlace(model, -1, QPoint(1, 1)));
}

TEST(MapLabelPlaces, ShiftClickResetsEveryLabel)
{
    SessionModel model;
    TTimeLine t1 = namedLine(u"T1"_s, 10);
    t1.TempLocation_X = 5;
    t1.TempLocation_Y = 6;
    TSectionData s1;
    s1.MapX = 7;
    s1.MapY = 8;
    // The same line twice: the reset has to go through the whole list, not stop at the first
    // match.
    model.TrackData.TimeLines = {t1, t1};
    model.TrackData.SectionList = {s1};
    ResetLabelPlaces(model);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(model.TrackData.TimeLines[i].TempLocation_X, 0);
        EXPECT_EQ(model.TrackData.TimeLines[i].TempLocation_Y, 0);
    }
    EXPECT_EQ(model.TrackData.SectionList[0].MapX, 0);
    EXPECT_EQ(model.TrackData.SectionList[0].MapY, 0);
}

struct DistanceCase
{
    double distance;
    double bounded;
};

class LineDistance : public testing::TestWithParam<DistanceCase>
{
};

// A distance that does not fit a signed 32-bit integer becomes -1, the value of an unknown
// distance. 2147483647 is the largest one kept, 2147483648 the first one dropped; 812.5 keeps its
// fraction, so nothing is rounded on the way.
TEST_P(LineDistance, BeyondThirtyTwoBitsIsNowhere)
{
    SessionModel model;
    model.TrackData.TimeLines = {namedLine(u"T1"_s, GetParam().distance)};
    BoundTimeLineDistance(model, 0);
    EXPECT_EQ(model.TrackData.TimeLines[0].LapDistance, GetParam().bounded);
}

INSTANTIATE_TEST_SUITE_P(Distances, LineDistance,
    testing::Values(DistanceCase {2147483648.0, -1}, DistanceCase {4e12, -1},
        DistanceCase {2147483647.0, 2147483647.0}, DistanceCase {812.5, 812.5},
        DistanceCase {-1, -1}));

TEST(TrackMapLoad, PolylinesAndMapFileGoInTogetherAndABadTrackLineEmptiesBoth)
{
    SessionModel model;
    InstallTrackMapPolylines(model, u"/maps/Oval.csv"_s, polyline(5), polyline(3));
    EXPECT_EQ(model.TrackMapFile, u"/maps/Oval.csv"_s);
    EXPECT_EQ(model.TrackPoints.length(), 5);
    EXPECT_EQ(model.PitPoints.length(), 3);
    // An empty pit line replaces the three old points, so the pit lane of the previous map does
    // not stay under the new track.
    InstallTrackMapPolylines(model, u"/maps/Road.csv"_s, polyline(4), TTrackPolyline());
    EXPECT_EQ(model.TrackPoints.length(), 4);
    EXPECT_TRUE(model.PitPoints.isEmpty());

    InstallTrackMapPolylines(model, u"/maps/Road.csv"_s, polyline(4), polyline(2));
    // Clearing empties both polylines but leaves the file name, which still says Road.csv.
    ClearTrackMapPolylines(model);
    EXPECT_TRUE(model.TrackPoints.isEmpty());
    EXPECT_TRUE(model.PitPoints.isEmpty());
    EXPECT_EQ(model.TrackMapFile, u"/maps/Road.csv"_s);
}

// A new map leaves no section or line of the old one, and the next track record counts as new
// ("X" is never a record the feed sends); an authoritative definition keeps its line names.
TEST(TrackMapLoad, NewMapEmptiesTheTrackForTheNextRecord)
{
    for (const bool customDefined : {false, true}) {
        SessionModel model;
        setTwoMileCourse(model);
        model.TrackData.TimeLines = {namedLine(u"SF"_s, 0), namedLine(u"T1"_s, 800)};
        model.TrackData.LSections = 2;
        model.TrackData.SSections = 1;
        model.TrackData.SPSections = 1;
        model.TrackData.LastTrackRecord = u"$T,old"_s;
        model.TrackData.LastTimelineRecord = u"$L,old"_s;
        model.TrackData.CustomDefined = customDefined;
        // Both indexes start at values that are not -1, so a -1 afterwards can only come from a
        // fresh lookup in the emptied lists. Without an authoritative definition they keep 0 and 1
        // although the lists are empty.
        model.TrackData.ControlLineIndex = 0;
        model.PitLaneSectionIndex = 1;
        ResetTrackForNewMap(model);
        const TTrackData &t = model.TrackData;
        EXPECT_EQ(t.SectionList.length(), 0) << customDefined;
        EXPECT_EQ(t.TimeLines.length(), 0);
        EXPECT_EQ(t.Sections + t.LSections + t.SSections + t.SPSections, 0);
        EXPECT_EQ(t.LastTrackRecord, u"X"_s);
        EXPECT_TRUE(t.LastTimelineRecord.isEmpty());
        EXPECT_EQ(t.ControlLine, u"SF"_s);
        // Looked up again only for an authoritative definition: nothing left to find.
        EXPECT_EQ(t.ControlLineIndex, customDefined ? -1 : 0);
        EXPECT_EQ(model.PitLaneSectionIndex, customDefined ? -1 : 1);
    }
}

// A length in miles before the call, the number of map points, the length expected afterwards and
// whether the call reports that it set one.
struct LengthCase
{
    double length;
    int points;
    double expected;
    bool set;
};

class TrackLengthFromMap : public testing::TestWithParam<LengthCase>
{
};

TEST_P(TrackLengthFromMap, OnlyAnUnknownLengthComesFromThePoints)
{
    const LengthCase &c = GetParam();
    SessionModel model;
    model.TrackData.TrackLength = c.length;
    model.TrackPoints = polyline(c.points);
    EXPECT_EQ(SetTrackLengthFromMap(model), c.set);
    EXPECT_DOUBLE_EQ(model.TrackData.TrackLength, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TrackLengthFromMap,
    testing::Values(LengthCase {0, 1610, 1.0004, true}, LengthCase {0, 3219, 2.0002, true},
        LengthCase {0, 0, 0, true}, LengthCase {2.5, 3219, 2.5, false}));

// Only sections the definition file can name are counted, as the file's count says.
TEST(TrackMapLoad, CustomSectionsCountedAsTheFileKeepsThem)
{
    SessionModel model;
    const struct
    {
        const char16_t *name;
        // C1 and C2 count, by their types C and LC. S1 and T1 have other types, and the names
        // "[C3]" and "C=4" contain characters that have a meaning of their own in an ini file.
        const char16_t *type;
    } sections[] = {{u"S1", u"L"}, {u"C1", u"C"}, {u"C2", u"LC"}, {u"[C3]", u"C"}, {u"C=4", u"C"},
        {u"T1", u"T"}};
    for (const auto &s : sections) {
        TSectionData section;
        section.Name = QString::fromUtf16(s.name);
        section.SectionType = QString::fromUtf16(s.type);
        model.TrackData.SectionList.append(section);
    }
    // A wrong count to start with shows that the recount replaces the old value instead of adding
    // to it.
    model.TrackData.CustomCount = 9;
    EXPECT_EQ(RecountCustomSections(model), 2);
    EXPECT_EQ(model.TrackData.CustomCount, 2);
    model.TrackData.SectionList.setLength(0);
    EXPECT_EQ(RecountCustomSections(model), 0);
}

} // namespace
