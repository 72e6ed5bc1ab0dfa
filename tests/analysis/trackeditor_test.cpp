// The track editor's work on the track model: sections generated from the timing lines, the
// kind letters of a section row, the grid units and the tow-timeline list.

#include "analysis/setup/trackeditor.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Name and TrackLine get the same text, which is how StoreTrackEditorLine describes a line on the
// main track. Pit lines are marked only through the flag here.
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
    // Zero stands for a lap length not yet set, so it is derived from TrackLength: 2.0 miles *
    // 1609.344 = 3218.688 m.
    track.LapLengthMetres = 0;
    // Out of order on purpose of the sort: by distance the list becomes SF 0, T1 500, PI 900, T2
    // 1200. Leaving out the pit line PI, three sections result: SF to T1, T1 to T2 and T2 back to
    // SF.
    track.TimeLines = {timingLine(u"T2"_s, 1200), timingLine(u"SF"_s, 0),
        timingLine(u"PI"_s, 900, true), timingLine(u"T1"_s, 500)};
    // S09 gives way to the newly generated sections, while L1 and SP1 are kept and come before
    // them.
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
    // The closing section ends at the lap length, not at the 0 m stored for SF, so its end
    // distance stays beyond its start.
    EXPECT_DOUBLE_EQ(s3.EndDistance, 3218.688);
    EXPECT_DOUBLE_EQ(track.LapLengthMetres, 3218.688);
    EXPECT_EQ(s3.SectionType, u"S"_s);
    const TSectionData &pit = track.SectionList[5];
    EXPECT_EQ(pit.SectionType, u"P"_s);
    EXPECT_EQ(pit.StartLine, u"PI"_s);
    // The start is placed 100 m before the end of the lap, at 3118.688 m, although the start line
    // PI itself lies at 900 m.
    EXPECT_DOUBLE_EQ(pit.StartDistance, 3218.688 - 100);
    // Two kept sections, three generated ones and the pit lane.
    EXPECT_EQ(track.Sections, 6);
    // The model's own list is left sorted, pit line included, so an index into TimeLines taken
    // before the call may point at another line afterwards.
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
    // One mile would give 1609.344 m, so 1500 lets the end distance below tell a kept lap length
    // from a derived one.
    track.LapLengthMetres = 1500;
    track.TimeLines = {timingLine(u"SF"_s, 0), timingLine(u"X1"_s, -1), timingLine(u"X2"_s, -1)};
    ASSERT_TRUE(ApplyTimelineToSections(model));
    EXPECT_EQ(track.TimeLines[0].Name, u"X1"_s); // equal distances keep their order
    EXPECT_EQ(track.TimeLines[1].Name, u"X2"_s);
    EXPECT_EQ(track.SectionList[0].StartLine, u"X1"_s);
    EXPECT_DOUBLE_EQ(track.SectionList[2].EndDistance, 1500); // a set lap length stays

    // Without timing lines the call reports false and leaves even S01 alone, a section of the kind
    // that a successful run replaces.
    SessionModel empty;
    empty.TrackData.SectionList = {sectionOf(u"S01"_s, u"S"_s)};
    EXPECT_FALSE(ApplyTimelineToSections(empty));
    EXPECT_EQ(namesOf(empty.TrackData), QStringList {u"S01"_s});
}

TEST(TrackEditorRows, KindLettersUnitsNamesAndTowTimelines)
{
    // The first flag gives S and the second L, but S suppresses L when both are set. The third
    // adds T, the fourth and fifth together PI, and the sixth C. With no flag set the kind is
    // empty.
    EXPECT_EQ(TrackEditorSectionType(true, true, false, false, false, false), u"S"_s);
    EXPECT_EQ(TrackEditorSectionType(true, true, true, false, false, true), u"STC"_s);
    EXPECT_EQ(TrackEditorSectionType(false, true, false, true, true, false), u"LPI"_s);
    EXPECT_EQ(TrackEditorSectionType(false, false, false, false, false, false), QString());

    // Section lengths are converted to miles whatever the grid unit. The result is optional and
    // empty for text that is no number, so it must be tested before it is dereferenced.
    EXPECT_DOUBLE_EQ(*TrackEditorLengthMiles(u"1609.344"_s, TrackEditorUnit::Metres), 1.0);
    EXPECT_DOUBLE_EQ(*TrackEditorLengthMiles(u"63360"_s, TrackEditorUnit::Inches), 1.0);
    EXPECT_DOUBLE_EQ(*TrackEditorLengthMiles(u"0.5"_s, TrackEditorUnit::Miles), 0.5);
    EXPECT_FALSE(TrackEditorLengthMiles(u"abc"_s, TrackEditorUnit::Metres));
    // Distances go to metres instead, so the same text "1" in miles is 1.0 as a length but
    // 1609.344 as a distance.
    EXPECT_DOUBLE_EQ(*TrackEditorDistanceMetres(u"1"_s, TrackEditorUnit::Miles), 1609.344);
    EXPECT_DOUBLE_EQ(*TrackEditorDistanceMetres(u"63360"_s, TrackEditorUnit::Inches), 1609.344);
    EXPECT_DOUBLE_EQ(*TrackEditorDistanceMetres(u"12.5"_s, TrackEditorUnit::Metres), 12.5);
    // The decimals depend on the unit: four for metres, none for inches, six for miles.
    EXPECT_EQ(TrackEditorLengthText(1.0, TrackEditorUnit::Metres), u"1609.3440"_s);
    EXPECT_EQ(TrackEditorLengthText(1.0, TrackEditorUnit::Inches), u"63360"_s);
    EXPECT_EQ(TrackEditorLengthText(0.25, TrackEditorUnit::Miles), u"0.250000"_s);
    EXPECT_EQ(TrackEditorDistanceText(1609.344, TrackEditorUnit::Miles), u"1.000000"_s);

    // The number is padded to two digits and simply grows wider from 100 on.
    EXPECT_EQ(GeneratedSectionName(1), u"S01"_s);
    EXPECT_EQ(GeneratedSectionName(10), u"S10"_s);
    EXPECT_EQ(GeneratedSectionName(100), u"S100"_s);

    // A comma is added at each end only where it is lacking, and empty text stays empty rather
    // than becoming a lone comma. With both ends closed, a search for ",T1," cannot hit T10.
    EXPECT_EQ(TowTimeLinesFromText(u"SF,T1"_s), u",SF,T1,"_s);
    EXPECT_EQ(TowTimeLinesFromText(u",SF,"_s), u",SF,"_s);
    EXPECT_EQ(TowTimeLinesFromText(QString()), QString());
}

// The kinds follow the argument order of TrackEditorSectionType. The alias stays empty unless the
// test sets it afterwards.
TrackEditorRow rowOf(const QString &name, const QString &length, std::array<bool, 6> kinds)
{
    TrackEditorRow row;
    row.name = name;
    row.length = length;
    row.kinds = kinds;
    return row;
}

TEST(TrackEditorSave, KindLettersLengthsNewRowsAndTheEditBoxes)
{
    SessionModel model;
    TTrackData &track = model.TrackData;
    track.TrackLength = 2;
    track.SectionList = {
        sectionOf(u"STOPTIME"_s, u"X"_s), sectionOf(u"S1"_s, u"L"_s), sectionOf(u"S2"_s, u"S"_s)};
    track.TimeLines = {timingLine(u"SF"_s, 0), timingLine(u"SFP"_s, 10, true)};
    // Row s1 finds section S1 despite the case and passes on its own spelling. S2 has no length
    // text, which is accepted. NEW matches no section and is appended, its 804.672 m becoming 0.5
    // miles. The last row has no name, so it is skipped and its unreadable length is not reported
    // as a bad row.
    std::vector<TrackEditorRow> rows {
        rowOf(u"s1"_s, u"1609.344"_s, {true, true, true, false, false, true}),
        rowOf(u"S2"_s, QString(), {false, true, false, true, true, false}),
        rowOf(u"NEW"_s, u"804.672"_s, {false, false, true, false, false, false}),
        rowOf(QString(), u"junk"_s, {})};
    rows[1].alias = u"Back"_s;
    TrackEditorFields fields;
    fields.length = u"4.8280"_s; // km
    fields.controlLine = u"SF"_s;
    fields.pitControlLine = u"GONE"_s;
    fields.towTimeLines = u"SF,T1"_s;
    fields.pitLane = u"PL"_s;

    // The unit applies to the row lengths, while the final flag makes the track length in the
    // fields count as kilometres. The rows are passed to be changed: the filled-in alias is
    // written back to them.
    const TrackEditorSave saved
        = SaveTrackEditor(model, rows, fields, TrackEditorUnit::Metres, true);
    ASSERT_FALSE(saved.badRow);
    EXPECT_EQ(namesOf(track), (QStringList {u"STOPTIME"_s, u"s1"_s, u"S2"_s, u"NEW"_s}));
    EXPECT_EQ(track.SectionList[0].SectionType, u"X"_s) << "a section without a row keeps its kind";
    EXPECT_EQ(track.SectionList[1].SectionType, u"STC"_s) << "PHY wins over LOG";
    EXPECT_EQ(track.SectionList[2].SectionType, u"LPI"_s);
    EXPECT_EQ(track.SectionList[3].SectionType, u"T"_s);
    EXPECT_DOUBLE_EQ(track.SectionList[1].Length, 1.0);
    EXPECT_DOUBLE_EQ(track.SectionList[3].Length, 0.5);
    EXPECT_EQ(track.SectionList[1].Alias, u"s1"_s) << "an empty alias takes the name";
    EXPECT_EQ(rows[0].alias, u"s1"_s);
    EXPECT_EQ(track.SectionList[2].Alias, u"Back"_s);
    EXPECT_EQ(track.SectionList[0].StartDistance, -1);
    // 4.8280 km / 1.609344 is about 2.99998 miles, because the text holds only four decimals,
    // hence the tolerance.
    EXPECT_NEAR(track.TrackLength, 3.0, 1e-4);
    EXPECT_EQ(model.LiveSessionInfo.TrackLength, track.TrackLength);
    // This is SF's place in the list as it was before the save, although TimeLines is empty
    // afterwards. A control line that is not found, such as GONE, gives -1.
    EXPECT_EQ(track.ControlLineIndex, 0);
    EXPECT_EQ(track.PitControlLineIndex, -1);
    EXPECT_EQ(model.TowTimeLines, u",SF,T1,"_s);
    EXPECT_EQ(model.PitLaneSection, u"PL"_s);
    EXPECT_EQ(track.TimeLines.length(), 0) << "rebuilt from the sections";
    // One alias for each named row; the nameless row adds none.
    EXPECT_EQ(saved.aliases.size(), 3u);
}

TEST(TrackEditorSave, ABadLengthChangesNothing)
{
    SessionModel model;
    TTrackData &track = model.TrackData;
    track.TrackLength = 2;
    track.SectionList = {sectionOf(u"A"_s, u"S"_s), sectionOf(u"B"_s, u"S"_s)};
    track.SectionList[0].Length = 0.25;
    track.TimeLines = {timingLine(u"SF"_s, 0)};
    // The first two rows are valid and would change lengths and clear kinds, so the checks below
    // would notice a save that wrote rows before reaching the bad third one. Lengths must all be
    // read before anything is stored.
    std::vector<TrackEditorRow> rows {
        rowOf(u"A"_s, u"99"_s, {}), rowOf(u"B"_s, u"1"_s, {}), rowOf(u"C"_s, u"1,2x"_s, {})};
    TrackEditorFields fields;
    fields.length = u"5"_s;
    const TrackEditorSave saved
        = SaveTrackEditor(model, rows, fields, TrackEditorUnit::Miles, false);
    // The row number counts from zero, so 2 is row C.
    ASSERT_EQ(saved.badRow, 2);
    EXPECT_TRUE(saved.aliases.empty());
    EXPECT_EQ(namesOf(track), (QStringList {u"A"_s, u"B"_s}));
    EXPECT_EQ(track.SectionList[0].Length, 0.25);
    EXPECT_EQ(track.SectionList[0].SectionType, u"S"_s);
    EXPECT_EQ(track.TrackLength, 2);
    EXPECT_EQ(track.TimeLines.length(), 1);
}

TEST(TrackEditorRows, RowsSkipStopTime)
{
    SessionModel model;
    model.TrackData.SectionList
        = {sectionOf(u"A"_s, u"S"_s), sectionOf(u"STOPTIME"_s, u""_s), sectionOf(u"B"_s, u"S"_s)};
    // The result holds indexes into SectionList, not row numbers: the second grid row belongs to
    // section 2 because STOPTIME sits at 1. Deleting takes such a section index.
    EXPECT_EQ(TrackEditorRowSections(model), (std::vector<int64_t> {0, 2}));
    ASSERT_TRUE(DeleteTrackEditorSection(model, 2));
    EXPECT_EQ(namesOf(model.TrackData), (QStringList {u"A"_s, u"STOPTIME"_s}));
    EXPECT_EQ(model.TrackData.Sections, 2);
    // Index 2 is now past the end of the list, which is refused.
    EXPECT_FALSE(DeleteTrackEditorSection(model, 2));
}

TEST(TrackEditorSection, DistancesLengthsAndMissingLines)
{
    SessionModel model;
    model.LiveSessionInfo.TrackLength = 2;
    model.TrackData.TimeLines
        = {timingLine(u"SF"_s, 0), timingLine(u"T1"_s, 500), timingLine(u"T3"_s, 3000)};
    // This only builds the section; nothing enters the model until StoreTrackEditorSection is
    // called.
    TrackEditorSection plain = TrackEditorNewSection(model, u"X1"_s, u"SF"_s, u"T1"_s);
    EXPECT_TRUE(TrackEditorMissingLinesText(plain).isEmpty());
    EXPECT_EQ(plain.section.SectionType, u"C"_s);
    EXPECT_EQ(plain.section.Alias, u"X1"_s);
    EXPECT_DOUBLE_EQ(plain.section.Length, 500 / 1609.344);

    const TrackEditorSection over = TrackEditorNewSection(model, u"X2"_s, u"T3"_s, u"T1"_s);
    // From 3000 m to 500 m gives -2500 m, about -1.553 miles. Adding the 2 mile lap from
    // LiveSessionInfo makes it about 0.447.
    EXPECT_DOUBLE_EQ(over.section.Length, -2500 / 1609.344 + 2) << "runs over S/F";

    struct Case
    {
        QString start, end, text;
    };
    const Case cases[] = {
        {u"SF"_s, u"NO"_s,
            u"Section End Timeline (NO) not found. Please use a valid timeline for the end of the section. Cancel to Abort, Ignore to Add anyways."_s},
        {u"NO"_s, u"SF"_s,
            u"Section Start Timeline (NO) not found. Please use a valid timeline for the start of the section. Cancel to Abort, Ignore to Add anyways."_s},
        {u"A"_s, u"B"_s,
            u"Section Timelines (A, B) not found. Please use valid timelines for the start and end of the section. Cancel to Abort, Ignore to Add anyways."_s}};
    // One missing line is enough to leave length and start distance at 0, even if the other is
    // known. A section is still returned, so the caller can add it anyway.
    for (const Case &c : cases) {
        const TrackEditorSection missing = TrackEditorNewSection(model, u"X3"_s, c.start, c.end);
        EXPECT_EQ(TrackEditorMissingLinesText(missing), c.text);
        EXPECT_EQ(missing.section.Length, 0);
        EXPECT_EQ(missing.section.StartDistance, 0);
    }

    StoreTrackEditorSection(model, plain.section);
    plain.section.EndLine = u"T3"_s;
    StoreTrackEditorSection(model, plain.section);
    ASSERT_EQ(model.TrackData.SectionList.length(), 1) << "an existing section is replaced";
    EXPECT_EQ(model.TrackData.SectionList[0].EndLine, u"T3"_s);
    EXPECT_EQ(model.TrackData.Sections, 1);
}

TEST(TrackEditorTimeline, AddEditDistanceDeleteAndReset)
{
    SessionModel model;
    model.TrackData.TimeLines = {timingLine(u"SF"_s, 0), timingLine(u"T1"_s, 500)};
    EXPECT_FALSE(StoreTrackEditorLine(model, u"T2"_s, -1, u"T2"_s));
    EXPECT_EQ(model.TrackData.TimeLines.length(), 2);
    ASSERT_TRUE(StoreTrackEditorLine(model, u"PI"_s, 900, u"SF"_s));
    // This refers into the list, so read it before the next call that may change TimeLines.
    const TTimeLine &pit = model.TrackData.TimeLines[2];
    EXPECT_TRUE(pit.Pit) << "a differing track line makes a pit line";
    EXPECT_EQ(pit.LapDistance, 900);
    // A known name is edited in place, so T1 keeps its index and no second T1 appears.
    ASSERT_TRUE(StoreTrackEditorLine(model, u"T1"_s, 550, u"T1"_s));
    EXPECT_FALSE(model.TrackData.TimeLines[1].Pit);
    EXPECT_EQ(model.TrackData.TimeLines[1].LapDistance, 550);

    EXPECT_TRUE(SetTrackEditorLineDistance(model, u"SF"_s, 3));
    EXPECT_EQ(model.TrackData.TimeLines[0].LapDistance, 3);
    EXPECT_FALSE(SetTrackEditorLineDistance(model, u"ZZ"_s, 3));
    EXPECT_TRUE(DeleteTrackEditorLine(model, u"T1"_s));
    EXPECT_FALSE(DeleteTrackEditorLine(model, u"T1"_s));
    ASSERT_EQ(model.TrackData.TimeLines.length(), 2);
    EXPECT_EQ(model.TrackData.TimeLines[1].Name, u"PI"_s);

    model.TrackData.SectionList = {sectionOf(u"A"_s, u"S"_s)};
    model.TrackData.Sections = model.TrackData.LSections = model.TrackData.SPSections = 1;
    model.TrackData.LastTrackRecord = u"$T..."_s;
    ResetTrackEditorTrack(model);
    EXPECT_EQ(model.TrackData.SectionList.length(), 0);
    EXPECT_EQ(model.TrackData.TimeLines.length(), 0);
    EXPECT_TRUE(model.TrackData.LastTrackRecord.isEmpty());
    EXPECT_EQ(model.TrackData.Sections + model.TrackData.LSections + model.TrackData.SPSections, 0);
}

TEST(TrackEditorFieldsOf, LengthInKilometresWhenMetric)
{
    SessionModel model;
    model.TrackData.TrackLength = 2;
    model.TrackData.ControlLine = u"SF"_s;
    EXPECT_EQ(TrackEditorFieldsOf(model, false).length, u"2.0000"_s);
    // 2 * 1.609344 = 3.218688, shown with four decimals. Saving that text again therefore gives a
    // track length very slightly off 2 miles.
    EXPECT_EQ(TrackEditorFieldsOf(model, true).length, u"3.2187"_s);
    EXPECT_EQ(TrackEditorFieldsOf(model, true).controlLine, u"SF"_s);
    EXPECT_EQ(TrackEditorFieldsOf(model, true).towTimeLines, TrackEditorTowPreset);
}

} // namespace
