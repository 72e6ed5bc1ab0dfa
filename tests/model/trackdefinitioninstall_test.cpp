#include "model/trackdefinitioninstall.h"

#include "model/customsections.h"
#include "model/sessionmodel.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"
#include "support/crossinglines.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

IniFile iniOf(const QString &text)
{
    IniFile ini;
    ini.setText(text);
    return ini;
}

TSectionData feedSection(const QString &name, double endMetres)
{
    TSectionData s;
    s.Name = name;
    s.Length = 1.0;
    s.EndDistance = endMetres;
    s.SectionType = u"L"_s;
    return s;
}

// A two-section track with two lines, claiming authority over the feed's sections. S2 has no
// length of its own: it runs from S1's end to its own.
const QString AuthoritativeFile = u"[Track]\n"
                                  "Venue=R\nName=Circuit\nCustomDefined=1\n"
                                  "Sections=2\nLength=1,5\n"
                                  "ControlLine=SF\nPitControlLine=PF\nPitLane=S2\nBlendLine=\n"
                                  "[Sections]\nSection_0=S1\nSection_1=S2\n"
                                  "[S1]\nX=120\nY=-40\nStart=SF\nEnd=T1\nLapDistance=1609.344\n"
                                  "Length=1\nType=L\n"
                                  "[S2]\nStart=T1\nEnd=SF\nLapDistance=2414.016\nType=L\n"
                                  "[Timelines]\nnumber=2\nLine_0=SF\nLine_1=T1\n"
                                  "[SF]\nLapDistance=0\n"
                                  "[T1]\nLapDistance=1609.344\nPit=0\nTrackLine=T1\n"_s;

TEST(InstallTrackDefinition, AuthoritativeFileReplacesTheTrack)
{
    SessionModel model;
    model.LiveSessionInfo.TimeUnit = 1;
    model.TrackData.SectionList = {feedSection(u"L9"_s, 400)};
    model.TrackData.LastTrackRecord = u"$T,feed"_s;
    model.TrackData.LastTimelineRecord = u"$L,feed"_s;
    const IniFile ini = iniOf(AuthoritativeFile);
    const TrackDefinitionLoad result = InstallTrackDefinition(model, ini, true, {}, {});

    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(result.fullRead);
    EXPECT_EQ(result.setSFCaption, u"Set SF (SF/PF)"_s);
    const TTrackData &t = model.TrackData;
    EXPECT_TRUE(t.CustomDefined);
    EXPECT_EQ(t.Venue, u"R"_s);
    EXPECT_DOUBLE_EQ(t.TrackLength, 1.5);
    EXPECT_DOUBLE_EQ(model.ViewSessionInfo.TrackLength, 1.5);
    EXPECT_EQ(t.StartLine, u"SF"_s) << "no start line: the control line";
    EXPECT_TRUE(model.BlendLine.isEmpty());
    ASSERT_EQ(t.SectionList.length(), 2);
    EXPECT_EQ(t.SectionList[0].MapX, 120);
    EXPECT_DOUBLE_EQ(t.SectionList[1].Length, 0.5);
    EXPECT_DOUBLE_EQ(t.SectionList[1].StartDistance, 1609.344);
    EXPECT_EQ(model.PitLaneSectionIndex, 1);
    // 250 mph over a mile is 14.4 s.
    ASSERT_GE(model.MinSectionTimes.length(), 2);
    EXPECT_EQ(model.MinSectionTimes[0].Section, u"S1"_s);
    EXPECT_EQ(model.MinSectionTimes[0].SectionTime, 14400);
    EXPECT_EQ(model.MinSectionTimes[1].SectionTime, 7200);
    ASSERT_EQ(t.TimeLines.length(), 2);
    EXPECT_EQ(t.TimeLines[1].Name, u"T1"_s);
    EXPECT_DOUBLE_EQ(t.TimeLines[1].LapDistance, 1609.344);
    EXPECT_TRUE(t.LastTrackRecord.isEmpty());
    EXPECT_TRUE(t.LastTimelineRecord.isEmpty());
}

// A map window that is not the primary map leaves the control lines and special-line names.
TEST(InstallTrackDefinition, OnlyThePrimaryMapTakesTheControlLines)
{
    SessionModel model;
    model.TrackData.ControlLine = u"S/F"_s;
    const IniFile ini = iniOf(AuthoritativeFile);
    const TrackDefinitionLoad result = InstallTrackDefinition(model, ini, false, {}, {});
    EXPECT_TRUE(result.setSFCaption.isEmpty());
    EXPECT_EQ(model.TrackData.ControlLine, u"S/F"_s);
    EXPECT_EQ(model.BlendLine, u"PO"_s);
}

// The feed's sections stay; the file gives their label places only for the same track, and its
// stored track record is offered: a Yes hands it to the feed's handler in place of the sections,
// a No forgets the record the model held.
TEST(InstallTrackDefinition, FeedSectionsStayAndTheSuppliedRecordIsOffered)
{
    const QString file = u"[Track]\nVenue=R\nName=Circuit\nTrackDefinition=$T,supplied\n"
                         "[S1]\nX=33\nY=44\n"_s;
    for (const bool yes : {true, false}) {
        SessionModel model;
        model.TrackData.Venue = u"R"_s;
        model.TrackData.TrackName = u"Circuit"_s;
        model.TrackData.SectionList = {feedSection(u"S1"_s, 1609.344)};
        model.SuppliedTrackDefinition = u"$T,older"_s;
        QStringList handed;
        TrackDefinitionPrompts prompts;
        prompts.confirmSuppliedDefinition = [yes](const QString &) { return yes; };
        prompts.processTrackRecord = [&handed](const QString &record) { handed << record; };
        const IniFile ini = iniOf(file);
        const TrackDefinitionLoad result = InstallTrackDefinition(model, ini, false, prompts, {});

        EXPECT_FALSE(result.fullRead) << yes;
        EXPECT_TRUE(result.suppliedOffered);
        EXPECT_EQ(result.suppliedApplied, yes);
        if (yes) {
            EXPECT_EQ(model.SuppliedTrackDefinition, u"$T,supplied"_s);
            EXPECT_EQ(handed, QStringList {u"$T,supplied"_s});
            // Until the handler replaces them, the crossings still find their sections.
            EXPECT_EQ(model.TrackData.SectionList.length(), 1);
        } else {
            EXPECT_TRUE(model.SuppliedTrackDefinition.isEmpty());
            EXPECT_TRUE(handed.isEmpty());
            ASSERT_EQ(model.TrackData.SectionList.length(), 1);
            EXPECT_EQ(model.TrackData.SectionList[0].MapX, 33);
            EXPECT_EQ(model.TrackData.SectionList[0].MapY, 44);
        }
    }

    // Another track's file places no label.
    SessionModel other;
    other.TrackData.Venue = u"Q"_s;
    other.TrackData.SectionList = {feedSection(u"S1"_s, 1609.344)};
    other.SuppliedTrackDefinition = u"$T,supplied"_s; // already in force: not offered again
    const TrackDefinitionLoad result = InstallTrackDefinition(other, iniOf(file), false, {}, {});
    EXPECT_FALSE(result.suppliedOffered);
    EXPECT_EQ(other.TrackData.SectionList[0].MapX, 0);
}

// Without a question of its own the load goes on as after a No and hands the record back, to be
// asked once the lock is free; its Yes takes it unless it is in force by then.
TEST(InstallTrackDefinition, SuppliedRecordLeftToTheCallerIsTakenOnItsYes)
{
    SessionModel model;
    model.TrackData.SectionList = {feedSection(u"S1"_s, 1609.344)};
    model.SuppliedTrackDefinition = u"$T,older"_s;
    const TrackDefinitionLoad result = InstallTrackDefinition(
        model, iniOf(u"[Track]\nTrackDefinition=$T,supplied\n"_s), true, {}, {});
    EXPECT_TRUE(result.suppliedOffered);
    EXPECT_FALSE(result.suppliedApplied);
    EXPECT_EQ(result.suppliedRecord, u"$T,supplied"_s);
    EXPECT_TRUE(model.SuppliedTrackDefinition.isEmpty());
    EXPECT_EQ(model.TrackData.SectionList.length(), 1);

    EXPECT_TRUE(AcceptSuppliedTrackDefinition(model, result.suppliedRecord));
    EXPECT_EQ(model.SuppliedTrackDefinition, u"$T,supplied"_s);
    EXPECT_EQ(model.TrackData.SectionList.length(), 1);
    model.TrackData.SectionList = {feedSection(u"S1"_s, 1609.344)};
    EXPECT_FALSE(AcceptSuppliedTrackDefinition(model, result.suppliedRecord)); // in force
    EXPECT_EQ(model.TrackData.SectionList.length(), 1);
}

TEST(InstallTrackDefinition, ListsOverTheLimitAreSkippedAndNamed)
{
    QStringList skipped;
    EXPECT_EQ(BoundedDefinitionCount(1001, u"Sections"_s, skipped), 0);
    EXPECT_EQ(skipped, QStringList {u"Sections 1001 is over 1000; list skipped"_s});
    EXPECT_EQ(BoundedDefinitionCount(1000, u"Sections"_s, skipped), 1000);
    EXPECT_EQ(BoundedDefinitionCount(-3, u"Sections"_s, skipped), 0);
    EXPECT_EQ(skipped.size(), 1);

    SessionModel model;
    const TrackDefinitionLoad result = InstallTrackDefinition(model,
        iniOf(u"[Track]\nSections=5000\n[Timelines]\nnumber=2\nLine_0=SF\n"_s), true, {}, {});
    EXPECT_EQ(result.skipped, QStringList {u"Sections 5000 is over 1000; list skipped"_s});
    EXPECT_EQ(model.TrackData.SectionList.length(), 0);
    EXPECT_FALSE(result.failed);
}

struct NumberCase
{
    const char16_t *text;
    double value;
};

class DefinitionNumber : public testing::TestWithParam<NumberCase>
{
};

TEST_P(DefinitionNumber, PointOrCommaAndTheFallbackOtherwise)
{
    const IniFile ini = iniOf(u"[Track]\nLength="_s + QString::fromUtf16(GetParam().text) + u'\n');
    EXPECT_DOUBLE_EQ(ReadDefinitionNumber(ini, u"Track"_s, u"Length"_s, -7), GetParam().value)
        << QString::fromUtf16(GetParam().text).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, DefinitionNumber,
    testing::Values(NumberCase {u"2.25", 2.25}, NumberCase {u"2,25", 2.25}, NumberCase {u" 3 ", 3},
        NumberCase {u"", -7}, NumberCase {u"two", -7}, NumberCase {u"inf", -7},
        NumberCase {u"1e999", -7}));

} // namespace

namespace {

// The crossings of car 7 at T1 and SF, filed while the lines stand T1 first.
SessionModel modelCrossedT1First()
{
    SessionModel model;
    model.LiveSessionInfo.TimeUnit = 1;
    model.TrackData.SectionList = {feedSection(u"L9"_s, 400)};
    FindOrAddTimeLine(model, u"T1"_s, true);
    FindOrAddTimeLine(model, u"SF"_s, true);
    test::FileCrossing(model, u"7"_s, u"T1"_s, 1000);
    test::FileCrossing(model, u"7"_s, u"SF"_s, 2000);
    return model;
}

} // namespace

// A definition read in full files the lines in its own order (SF first); the crossings already
// filed follow their lines.
TEST(InstallTrackDefinition, ARereadTrackKeepsTheCrossingsAtTheirLines)
{
    SessionModel model = modelCrossedT1First();
    const TrackDefinitionLoad result
        = InstallTrackDefinition(model, iniOf(AuthoritativeFile), true, {}, {});
    ASSERT_TRUE(result.fullRead);
    ASSERT_EQ(FindOrAddTimeLine(model, u"SF"_s, false), 0);
    EXPECT_EQ(test::MisfiledCrossings(model).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(model).join(u", "_s).toStdString(), "7 SF 2000, 7 T1 1000");
}

// The map load's custom sections rebuild the track, which sorts the lines by distance.
TEST(InstallTrackDefinition, CustomSectionsRebuildKeepsTheCrossingsAtTheirLines)
{
    SessionModel model = modelCrossedT1First();
    TTrackData &track = model.TrackData;
    track.TrackLength = 1.5;
    track.ControlLine = u"SF"_s;
    track.SectionList = {feedSection(u"S1"_s, -1), feedSection(u"S2"_s, -1)};
    track.SectionList[0].StartLine = u"SF"_s;
    track.SectionList[0].EndLine = u"T1"_s;
    track.SectionList[1].StartLine = u"T1"_s;
    track.SectionList[1].EndLine = u"SF"_s;
    track.SectionList[1].Length = 0.5;
    LoadCustomSections(model, {});
    ASSERT_EQ(FindOrAddTimeLine(model, u"SF"_s, false), 0) << "sorted by distance";
    EXPECT_EQ(test::MisfiledCrossings(model).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(model).join(u", "_s).toStdString(), "7 SF 2000, 7 T1 1000");
}
