/*
 * Tests saving a track definition to an ini file and loading it back into a session model and a
 * map window. Each test works in its own temporary directory with a small map file; the ini is
 * either written by SaveTrackDefinition or prepared as text, and the load helper reads it. The
 * saving side finds the ini through the model's TrackMapFile, so that path has to be set before
 * saving, while the load helper sets it itself. Covered are the round trip, merging with existing
 * content, tolerant number and section reading, defaults, oversized lists, and the question about
 * a supplied definition.
 */
#include "analysis/trackmap/trackdefinition.h"

#include "model/sessionmodel.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

class TrackDefinitionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The ini shares the map's folder and base name, since saving derives its target from the
        // map path. The map has to exist on disk, as nothing is saved without it.
        mapFile = dir.filePath(u"Track.csv"_s);
        QFile map(mapFile);
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        map.write("p,0,0,0\r\n\r\n");
        iniFile = dir.filePath(u"Track.ini"_s);
    }

    void writeIni(const QByteArray &text)
    {
        // WriteOnly truncates, so the text becomes the entire content. Line ends are given as \r\n
        // in the text because the file is not opened in text mode.
        QFile file(iniFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray iniBytes() const
    {
        QFile file(iniFile);
        // A file that cannot be opened reads as empty, so a comparison of bytes alone does not
        // tell a missing ini from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TrackDefinitionLoad load(
        SessionModel &model, MapWindowDefinition &window, const TrackDefinitionPrompts &hooks = {})
    {
        model.TrackMapFile = mapFile;
        TrackDefinitionLoadOptions options;
        // The font for labels whose own font is not in the ini; the round trip sees it on the
        // label without a caption.
        options.newFont = {u"Arial"_s, 9, 0, 0};
        TrackModelContext context;
        context.trackIniFile = iniFile;
        return LoadTrackDefinition(model, window, options, hooks, context);
    }

    // Every section is one mile long, so its start lies 1609.344 m before the given end. The start
    // turns negative for ends below that, as with 100.
    static void addSection(SessionModel &m, const QString &name, const QString &start,
        const QString &end, double endMetres, const QString &type)
    {
        TSectionData s;
        s.Name = name;
        s.Alias = name + u" alias"_s;
        s.Length = 1.0;
        s.StartLine = start;
        s.EndLine = end;
        s.EndDistance = endMetres;
        s.StartDistance = endMetres - 1609.344;
        s.SectionType = type;
        m.TrackData.SectionList.append(s);
    }

    QTemporaryDir dir;
    QString mapFile;
    QString iniFile;
};

TEST_F(TrackDefinitionTest, SectionsControlLinesAndLabelsRoundTrip)
{
    SessionModel saved;
    saved.BlendLine.clear();
    saved.TrackMapFile = mapFile;
    TTrackData &track = saved.TrackData;
    track.TrackName = u"Circuit"_s;
    track.Venue = u"R"_s;
    track.TrackLength = 2.0;
    track.ControlLine = u"SF"_s;
    track.PitControlLine = u"PF"_s;
    track.StartLine = u"SL"_s;
    addSection(saved, u"S1"_s, u"SF"_s, u"T1"_s, 1609.344, u"L"_s);
    addSection(saved, u"S2"_s, u"T1"_s, u"SF"_s, 3218.688, u"L"_s);
    // Only the first section has both coordinates nonzero, and a negative Y must survive the ini
    // as well.
    track.SectionList[0].MapX = 120;
    track.SectionList[0].MapY = -40;
    track.SectionList[1].MapX = 55; // Y 0: the label was never placed, nothing written
    track.Sections = 2;
    MapWindowDefinition window;
    window.MapScale = 0.125;
    window.MapOffsetX = -12;
    window.MapOffsetY = 30;
    // As a signed 32-bit number this is -16777201, so the colour must be written and read with its
    // sign.
    const int32_t systemColor = int32_t(0xFF00000F); // a system colour is negative
    window.CustomLabelList = {
        {10, 20, u"Turn 1"_s, true, u"Courier"_s, 11, 0x0000FF, 1},
        {30, 40, u"Pit in"_s, true, u"Courier"_s, 12, systemColor, 2},
        {-5, 7, QString(), false, {}, 0, 0, 0},
        {50, 60, u"Bridge"_s, true, u"Tahoma"_s, 8, 0x00FF00, 4 | 8},
    };

    const TrackDefinitionSave save = SaveTrackDefinition(saved, window);
    ASSERT_TRUE(save.written) << save.error.toStdString();
    const IniFile written(iniFile);
    EXPECT_FALSE(written.sectionExists(u"CustomLabel_2"_s)) << "an empty caption is not written";
    EXPECT_FALSE(written.valueExists(u"S2"_s, u"X"_s));
    // The type is written as held; the rebuild after loading classifies sections anew.
    EXPECT_EQ(written.readString(u"S1"_s, u"Type"_s, {}), u"L"_s);
    // Count includes the label without a caption, so the labels after it keep their numbers and
    // CustomLabel_3 is still found.
    EXPECT_EQ(written.readInteger(u"CustomLabels"_s, u"Count"_s, 0), 4);

    SessionModel loaded;
    loaded.BlendLine.clear();
    loaded.LiveSessionInfo.TimeUnit = 1;
    MapWindowDefinition reloaded;
    const TrackDefinitionLoad result = load(loaded, reloaded);

    EXPECT_TRUE(result.fullRead);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(loaded.TrackData.TrackName, u"Circuit"_s);
    EXPECT_DOUBLE_EQ(loaded.TrackData.TrackLength, 2.0);
    EXPECT_EQ(loaded.TrackData.ControlLine, u"SF"_s);
    EXPECT_EQ(loaded.TrackData.PitControlLine, u"PF"_s);
    EXPECT_EQ(loaded.TrackData.StartLine, u"SL"_s);
    // The caption is built from the loaded control line and pit control line.
    EXPECT_EQ(result.setSFCaption, u"Set SF (SF/PF)"_s);
    ASSERT_EQ(loaded.TrackData.SectionList.length(), 2);
    const TSectionData &s1 = loaded.TrackData.SectionList[0];
    EXPECT_EQ(s1.Name, u"S1"_s);
    EXPECT_EQ(s1.MapX, 120);
    EXPECT_EQ(s1.MapY, -40);
    EXPECT_DOUBLE_EQ(s1.EndDistance, 1609.344);
    EXPECT_DOUBLE_EQ(s1.Length, 1.0);
    EXPECT_EQ(s1.StartLine, u"SF"_s);
    EXPECT_EQ(s1.EndLine, u"T1"_s);
    // The 55 set before saving is gone, because a label position with Y 0 was never written.
    EXPECT_EQ(loaded.TrackData.SectionList[1].MapX, 0);
    EXPECT_DOUBLE_EQ(reloaded.MapScale, 0.125);
    EXPECT_EQ(reloaded.MapOffsetX, -12);
    EXPECT_EQ(reloaded.MapOffsetY, 30);

    ASSERT_EQ(reloaded.CustomLabelList.size(), 4u);
    // Index 2 is left out here, since the label without a caption does not come back as it was and
    // is checked separately below.
    for (size_t i : {0u, 1u, 3u}) {
        const TLabelLocations &a = window.CustomLabelList[i];
        const TLabelLocations &b = reloaded.CustomLabelList[i];
        EXPECT_EQ(b.X, a.X) << i;
        EXPECT_EQ(b.Y, a.Y) << i;
        EXPECT_EQ(b.Caption, a.Caption) << i;
        EXPECT_EQ(b.FontName, a.FontName) << i;
        EXPECT_EQ(b.FontSize, a.FontSize) << i;
        EXPECT_EQ(b.FontColor, a.FontColor) << i;
        EXPECT_EQ(b.FontStyle, a.FontStyle) << i;
    }
    const TLabelLocations &unnamed = reloaded.CustomLabelList[2];
    // With no ini section to read, entry 2 takes its index as caption, position 0, 0 and the
    // default font.
    EXPECT_EQ(unnamed.Caption, u"2"_s);
    EXPECT_EQ(unnamed.X, 0);
    EXPECT_EQ(unnamed.Y, 0);
    EXPECT_EQ(unnamed.FontName, u"Arial"_s);
}

TEST_F(TrackDefinitionTest, SavingMergesAndCountsCustomSections)
{
    // Two kinds of existing content: a section foreign to the track definition, which must
    // survive, and a CustomSections entry that is out of date.
    writeIni("[Other]\r\nKeep=1\r\n[CustomSections]\r\nOld=x\r\n");
    SessionModel model;
    model.TrackMapFile = mapFile;
    addSection(model, u"S1"_s, u"SF"_s, u"T1"_s, 1609.344, u"C"_s);
    addSection(model, u"S2"_s, u"T1"_s, u"SF"_s, 3218.688, u"LC"_s);
    // A "]" in the name would end an ini section header early, so this section is left out and
    // reported in skipped; the rest is still saved.
    addSection(model, u"Bad]Name"_s, u"SF"_s, u"SF"_s, 100, u"L"_s);

    const TrackDefinitionSave save = SaveTrackDefinition(model, {});

    ASSERT_TRUE(save.written);
    EXPECT_EQ(save.skipped.size(), 1);
    const IniFile ini(iniFile);
    EXPECT_EQ(ini.readString(u"Other"_s, u"Keep"_s, {}), u"1"_s);
    // CustomSections is replaced as a whole, not merged key by key, so names no longer in use
    // disappear.
    EXPECT_FALSE(ini.valueExists(u"CustomSections"_s, u"Old"_s));
    // The types C and LC count as custom, the plain L does not. The same number is also stored in
    // the model, so saving changes the model it is given.
    EXPECT_EQ(ini.readInteger(u"CustomSections"_s, u"Count"_s, -1), 2);
    EXPECT_EQ(model.TrackData.CustomCount, 2);
    EXPECT_EQ(ini.readString(u"CustomSections"_s, u"S2"_s, {}), u"S2 alias"_s);

    // The ini is removed along with the map, so that its absence afterwards proves that the
    // refused save created nothing.
    QFile::remove(mapFile);
    QFile::remove(iniFile);
    EXPECT_FALSE(SaveTrackDefinition(model, {}).written);
    EXPECT_FALSE(QFile::exists(iniFile)) << "no definition without a map";
}

struct TimelineSpelling
{
    const char *section;
};

class TimelineSections : public TrackDefinitionTest,
                         public testing::WithParamInterface<TimelineSpelling>
{
};

TEST_P(TimelineSections, ReadLinesSectionsDenselyAndCommaNumbers)
{
    const QByteArray section = GetParam().section;
    // Section_1 is empty on purpose and 0,5 uses a decimal comma. Neither A nor B has a Length
    // key, so their lengths have to come from the lap distances.
    writeIni("[Track]\r\nCustomDefined=1\r\nSections=3\r\nLength=0,5\r\n"
             "[Sections]\r\nSection_0=A\r\nSection_1=\r\nSection_2=B\r\n"
             "[A]\r\nLapDistance=100\r\nType=S\r\n"
             "[B]\r\nLapDistance=300,5\r\n"
             "["
        + section
        + "]\r\nnumber=2\r\nLine_0=SF\r\nLine_1=T1\r\n"
          "[T1]\r\nLapDistance=1,5\r\nPit=1\r\nTrackLine=T1T\r\n");
    SessionModel model;
    model.LiveSessionInfo.TimeUnit = 1;
    MapWindowDefinition window;

    const TrackDefinitionLoad result = load(model, window);

    ASSERT_FALSE(result.failed) << result.message.toStdString();
    const TTrackData &track = model.TrackData;
    EXPECT_DOUBLE_EQ(track.TrackLength, 0.5);
    ASSERT_EQ(track.SectionList.length(), 2);
    // The ini announces 3 sections, but the empty one is dropped: B moves up to index 1 and the
    // count is corrected to 2.
    EXPECT_EQ(track.Sections, 2);
    EXPECT_EQ(track.SectionList[0].Name, u"A"_s);
    EXPECT_EQ(track.SectionList[0].SectionType, u"S"_s);
    // The first section is measured from 0, so its length is its lap distance of 100 m converted
    // to miles.
    EXPECT_DOUBLE_EQ(track.SectionList[0].Length, 100 / 1609.344);
    // The start is end minus length after a trip from metres to miles and back, so it is compared
    // with a tolerance.
    EXPECT_NEAR(track.SectionList[0].StartDistance, 0, 1e-9);
    EXPECT_EQ(track.SectionList[1].Name, u"B"_s);
    // No Length: the difference to the entry filled before it.
    EXPECT_DOUBLE_EQ(track.SectionList[1].Length, 200.5 / 1609.344);
    // 300.5 m end minus 200.5 m length puts the start at A's end.
    EXPECT_NEAR(track.SectionList[1].StartDistance, 100, 1e-9);
    // 100 m at 250 mph: 0.894784 s.
    EXPECT_EQ(model.MinSectionTimes[0].SectionTime, 895);
    ASSERT_EQ(track.TimeLines.length(), 2);
    EXPECT_EQ(track.TimeLines[1].Name, u"T1"_s);
    EXPECT_DOUBLE_EQ(track.TimeLines[1].LapDistance, 1.5);
    EXPECT_TRUE(track.TimeLines[1].Pit);
    EXPECT_EQ(track.TimeLines[1].TrackLine, u"T1T"_s);
}

// Both spellings of the section header have to be accepted with the same result.
INSTANTIATE_TEST_SUITE_P(Spellings, TimelineSections,
    testing::Values(TimelineSpelling {"Timelines"}, TimelineSpelling {"TimeLines"}));

TEST_F(TrackDefinitionTest, LoadingNeverWritesAndDefaultsTheSpecialLines)
{
    // The comment line would be the first thing lost if loading rewrote the ini. BlendLine is
    // present without a value, while the other special lines are absent.
    writeIni("; hand-made\r\n[Track]\r\nName=Circuit\r\nBlendLine=\r\n");
    const QByteArray before = iniBytes();
    SessionModel model;
    MapWindowDefinition window;

    load(model, window);

    EXPECT_EQ(iniBytes(), before);
    // Lines missing from the ini get these defaults, but the BlendLine key that is present and
    // empty stays empty.
    EXPECT_EQ(model.PitLaneSection, u"L2"_s);
    EXPECT_EQ(model.TrackData.InLap, u"L4"_s);
    EXPECT_EQ(model.TrackData.OutLap, u"L3"_s);
    EXPECT_EQ(model.TrackData.ControlLine, u"SF"_s);
    EXPECT_EQ(model.TrackData.PitControlLine, u"SFP"_s);
    EXPECT_EQ(model.TrackData.StartLine, u"SF"_s);
    EXPECT_TRUE(model.BlendLine.isEmpty());
}

TEST_F(TrackDefinitionTest, OverlongListsAreSkippedAndTheRestLoads)
{
    // Both counts are too large, and the custom label between them is valid, so one refused list
    // must not end the load.
    writeIni("[Track]\r\nSections=1001\r\n[Sections]\r\nSection_0=A\r\n[A]\r\nType=L\r\n"
             "[CustomLabels]\r\nCount=1\r\n[CustomLabel_0]\r\nCaption=Kept\r\n"
             "[Timelines]\r\nnumber=5000\r\n");
    SessionModel model;
    MapWindowDefinition window;

    const TrackDefinitionLoad result = load(model, window);

    EXPECT_EQ(result.skipped.size(), 2);
    // The list is refused as a whole and not cut to its limit: even the valid Section_0 is absent.
    EXPECT_EQ(model.TrackData.SectionList.length(), 0);
    EXPECT_EQ(model.TrackData.TimeLines.length(), 0);
    ASSERT_EQ(window.CustomLabelList.size(), 1u);
    EXPECT_EQ(window.CustomLabelList[0].Caption, u"Kept"_s);
}

struct SuppliedCase
{
    const char *name;
    const char *inForce; // SuppliedTrackDefinition before the load
    bool answer;
    bool offered;
    bool applied;
    const char *after; // SuppliedTrackDefinition after
};

class SuppliedDefinition : public TrackDefinitionTest,
                           public testing::WithParamInterface<SuppliedCase>
{
};

TEST_P(SuppliedDefinition, AppliesOnlyOnYes)
{
    const SuppliedCase &c = GetParam();
    // \xc2\xa6 is the UTF-8 form of U+00A6. The literal is split before 2.5 because a hex escape
    // takes every hex digit that follows, and the 2 would become part of it.
    writeIni("[Track]\r\nTrackDefinition=$T\xc2\xa6R1\xc2\xa6"
             "2.5\r\n");
    const QString record = u"$T\u00a6R1\u00a62.5"_s;
    SessionModel model;
    addSection(model, u"S1"_s, u"SF"_s, u"SF"_s, 100, u"L"_s);
    model.SuppliedTrackDefinition = QString::fromUtf8(c.inForce);
    MapWindowDefinition window;
    // Counts the questions, so a case can tell "not asked" from "asked and declined".
    int asked = 0;
    QStringList processed;
    TrackDefinitionPrompts hooks;
    hooks.confirmSuppliedDefinition = [&](const QString &question) {
        ++asked;
        EXPECT_EQ(question, u"Track Definition found. Use supplied track definition?"_s);
        return c.answer;
    };
    // The hook only records the text. The model's SuppliedTrackDefinition checked below is
    // therefore set by the load itself.
    hooks.processTrackRecord = [&](const QString &text) { processed << text; };

    const TrackDefinitionLoad result = load(model, window, hooks);

    EXPECT_EQ(result.suppliedOffered, c.offered) << c.name;
    EXPECT_EQ(asked, c.offered ? 1 : 0) << c.name;
    EXPECT_EQ(result.suppliedApplied, c.applied) << c.name;
    EXPECT_EQ(processed, c.applied ? QStringList {record} : QStringList {}) << c.name;
    EXPECT_EQ(model.SuppliedTrackDefinition, QString::fromUtf8(c.after)) << c.name;
}

// A yes hands the record on and remembers it; a no leaves the old value, so nothing marks the
// definition as taken. A record equal to the one in force is neither asked about nor processed
// again, even though the answer would be yes. The names become part of the test names, so they
// must be unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, SuppliedDefinition,
    testing::Values(SuppliedCase {"yes", "", true, true, true,
                        "$T\xc2\xa6R1\xc2\xa6"
                        "2.5"},
        SuppliedCase {"no", "", false, true, false, ""},
        SuppliedCase {"equal",
            "$T\xc2\xa6R1\xc2\xa6"
            "2.5",
            true, false, false,
            "$T\xc2\xa6R1\xc2\xa6"
            "2.5"}),
    [](const testing::TestParamInfo<SuppliedCase> &info) { return std::string(info.param.name); });

} // namespace
