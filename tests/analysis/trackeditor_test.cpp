// The track editor's work on the track model: sections generated from the timing lines, the
// kind letters of a section row, the grid units and the tow-timeline list.

#include "analysis/setup/trackeditor.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

TTimeLine timingLine(const QString &name, double metres, bool pit = false)
{
    TTimeLine line;
    line.Name = name;
    line.TrackLine = name;
    line.LapDistance = metres;
    line.Pit = pit;
    return line;
}

TSectionData sectionOf(const QString &name, const QString &type)
{
    TSectionData section;
    section.Name = name;
    section.SectionType = type;
    return section;
}

QStringList namesOf(const TTrackData &track)
{
    QStringList names;
    for (int64_t n = 0; n < track.SectionList.length(); ++n)
        names.append(track.SectionList[n].Name);
    return names;
}

TEST(TrackEditorTimeline, SectionsBetweenNonPitLinesAndBackToTheFirst)
{
    SessionModel model;
    TTrackData &track = model.TrackData;
    track.TrackLength = 2.0;
    track.LapLengthMetres = 0;
    track.TimeLines = {timingLine(u"T2"_s, 1200), timingLine(u"SF"_s, 0),
        timingLine(u"PI"_s, 900, true), timingLine(u"T1"_s, 500)};
    track.SectionList = {sectionOf(u"S09"_s, u"S"_s), sectionOf(u"L1"_s, u"L"_s),
        sectionOf(u"SP1"_s, u"ST"_s)};

    ASSERT_TRUE(ApplyTimelineToSections(model));
    EXPECT_EQ(namesOf(track),
        (QStringList {u"L1"_s, u"SP1"_s, u"S01"_s, u"S02"_s, u"S03"_s, model.PitLaneSection}));
    const TSectionData &s1 = track.SectionList[2];
    EXPECT_EQ(s1.StartLine, u"SF"_s);
    EXPECT_EQ(s1.EndLine, u"T1"_s);
    EXPECT_DOUBLE_EQ(s1.Length, 500 / 1609.344);
    const TSectionData &s2 = track.SectionList[3];
    EXPECT_EQ(s2.StartLine, u"T1"_s);
    EXPECT_EQ(s2.EndLine, u"T2"_s);
    const TSectionData &s3 = track.SectionList[4];
    EXPECT_EQ(s3.StartLine, u"T2"_s);
    EXPECT_EQ(s3.EndLine, u"SF"_s);
    EXPECT_DOUBLE_EQ(s3.EndDistance, 3218.688);
    EXPECT_DOUBLE_EQ(track.LapLengthMetres, 3218.688);
    EXPECT_EQ(s3.SectionType, u"S"_s);
    const TSectionData &pit = track.SectionList[5];
    EXPECT_EQ(pit.SectionType, u"P"_s);
    EXPECT_EQ(pit.StartLine, u"PI"_s);
    EXPECT_DOUBLE_EQ(pit.StartDistance, 3218.688 - 100);
    EXPECT_EQ(track.Sections, 6);
    EXPECT_EQ(track.TimeLines[0].Name, u"SF"_s);
    EXPECT_EQ(track.TimeLines[3].Name, u"T2"_s);

    // Again: the pit-lane section is there now, and the generated sections are replaced.
    ASSERT_TRUE(ApplyTimelineToSections(model));
    EXPECT_EQ(namesOf(track).size(), 6);
}

TEST(TrackEditorTimeline, UnknownDistancesSortFirstAndNoLineChangesNothing)
{
    SessionModel model;
    TTrackData &track = model.TrackData;
    track.TrackLength = 1.0;
    track.LapLengthMetres = 1500;
    track.TimeLines = {timingLine(u"SF"_s, 0), timingLine(u"X1"_s, -1), timingLine(u"X2"_s, -1)};
    ASSERT_TRUE(ApplyTimelineToSections(model));
    EXPECT_EQ(track.TimeLines[0].Name, u"X1"_s); // equal distances keep their order
    EXPECT_EQ(track.TimeLines[1].Name, u"X2"_s);
    EXPECT_EQ(track.SectionList[0].StartLine, u"X1"_s);
    EXPECT_DOUBLE_EQ(track.SectionList[2].EndDistance, 1500); // a set lap length stays

    SessionModel empty;
    empty.TrackData.SectionList = {sectionOf(u"S01"_s, u"S"_s)};
    EXPECT_FALSE(ApplyTimelineToSections(empty));
    EXPECT_EQ(namesOf(empty.TrackData), QStringList {u"S01"_s});
}

TEST(TrackEditorRows, KindLettersUnitsNamesAndTowTimelines)
{
    EXPECT_EQ(TrackEditorSectionType(true, true, false, false, false, false), u"S"_s);
    EXPECT_EQ(TrackEditorSectionType(true, true, true, false, false, true), u"STC"_s);
    EXPECT_EQ(TrackEditorSectionType(false, true, false, true, true, false), u"LPI"_s);
    EXPECT_EQ(TrackEditorSectionType(false, false, false, false, false, false), QString());

    EXPECT_DOUBLE_EQ(*TrackEditorLengthMiles(u"1609.344"_s, TrackEditorUnit::Metres), 1.0);
    EXPECT_DOUBLE_EQ(*TrackEditorLengthMiles(u"63360"_s, TrackEditorUnit::Inches), 1.0);
    EXPECT_DOUBLE_EQ(*TrackEditorLengthMiles(u"0.5"_s, TrackEditorUnit::Miles), 0.5);
    EXPECT_FALSE(TrackEditorLengthMiles(u"abc"_s, TrackEditorUnit::Metres));
    EXPECT_DOUBLE_EQ(*TrackEditorDistanceMetres(u"1"_s, TrackEditorUnit::Miles), 1609.344);
    EXPECT_DOUBLE_EQ(*TrackEditorDistanceMetres(u"63360"_s, TrackEditorUnit::Inches), 1609.344);
    EXPECT_DOUBLE_EQ(*TrackEditorDistanceMetres(u"12.5"_s, TrackEditorUnit::Metres), 12.5);
    EXPECT_EQ(TrackEditorLengthText(1.0, TrackEditorUnit::Metres), u"1609.3440"_s);
    EXPECT_EQ(TrackEditorLengthText(1.0, TrackEditorUnit::Inches), u"63360"_s);
    EXPECT_EQ(TrackEditorLengthText(0.25, TrackEditorUnit::Miles), u"0.250000"_s);
    EXPECT_EQ(TrackEditorDistanceText(1609.344, TrackEditorUnit::Miles), u"1.000000"_s);

    EXPECT_EQ(GeneratedSectionName(1), u"S01"_s);
    EXPECT_EQ(GeneratedSectionName(10), u"S10"_s);
    EXPECT_EQ(GeneratedSectionName(100), u"S100"_s);

    EXPECT_EQ(TowTimeLinesFromText(u"SF,T1"_s), u",SF,T1,"_s);
    EXPECT_EQ(TowTimeLinesFromText(u",SF,"_s), u",SF,"_s);
    EXPECT_EQ(TowTimeLinesFromText(QString()), QString());
}

} // namespace
