/*
 * Sets up small tracks in a session model, rebuilds them with BuildTrackModel and checks the
 * reference times, aliases, map positions and car times that come out; the saving tests then write
 * a default lap and read the file back. Each test gets its own temporary folder and model, so
 * nothing carries over from one to the next. Lines and sections have to be added before the
 * rebuild, and a default lap file or track ini must already be on disk by then. Sections are
 * looked up by name afterwards, because the rebuild may change their order. The last tests cover
 * only how the default lap's file name is formed.
 */
#include "model/defaultlap.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A 2-mile track named "Road" with sections whose lines are already placed,
// so a rebuild only orders and measures them.
class TrackFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // usable folder.
        ASSERT_TRUE(m_dir.isValid());
        m.BlendLine.clear();
        m.TrackData.TrackName = u"Road"_s;
        m.TrackData.TrackLength = 2.0;
        m.TrackData.ControlLine = u"SF"_s;
        m.LiveSessionInfo.TimeUnit = 1;
        // The folder is passed with a trailing slash here; the file name test at the end shows
        // that one without it works too.
        m_context.dataFolder = m_dir.path() + u'/';
        m_context.trackIniFile = m_dir.filePath(u"road.ini"_s);
    }

    // Line positions are in metres along the lap, while section lengths are in miles. The order of
    // the calls fixes the index of each line as the test sets it up.
    void addLine(const QString &name, double metres)
    {
        TTimeLine line;
        line.Name = name;
        line.LapDistance = metres;
        m.TrackData.TimeLines.append(line);
    }

    void addSection(const QString &name, double miles, const QString &start, const QString &end,
        const QString &kind = {})
    {
        TSectionData s;
        s.Name = name;
        s.Length = miles;
        s.StartLine = start;
        s.EndLine = end;
        // Both distances start at -1 rather than 0, because 0 is a real position on the lap, that
        // of SF in these tests.
        s.StartDistance = -1.0;
        s.EndDistance = -1.0;
        s.SectionType = kind;
        m.TrackData.SectionList.append(s);
    }

    // An index taken when the section was added may point at another section once the rebuild has
    // sorted the list, so tests ask by name after it.
    int32_t sectionIndex(const QString &name) const { return FindSectionIndex(m, name); }

    // Replaces the whole file, since WriteOnly truncates. The file is closed when the function
    // returns, so the text is on disk before the model reads it. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void writeIni(const QString &fileName, const QString &text)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // Has to match what defaultLapFileName() makes of the data folder and the track name "Road"
    // from SetUp; otherwise the tests would write one file and the model read another.
    QString defaultLapFile() const { return m_dir.filePath(u"Road_DefaultLap.lap"_s); }

    // Deletes the folder and its files when the fixture is destroyed after each test.
    QTemporaryDir m_dir;
    TrackModelContext m_context;
    SessionModel m;
};

using SectionReferences = TrackFixture;

// Without a file the references follow from the section length alone: 1 mile at 250 mph takes 3600
// / 250 = 14.4 s, or 14400 ms, and at 50 mph 72 s. The rolling laps carry lap number -1, as their
// times come from no driven lap.
TEST_F(SectionReferences, OneMileAtTimeUnitOneWithoutDefaultLap)
{
    addSection(u"S1"_s, 1.0, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, true, m_context));

    EXPECT_EQ(m.MinSectionTimes[0].SectionTime, 14400); // 250 mph
    EXPECT_EQ(m.MinSectionTimes[0].Section, u"S1"_s);
    EXPECT_EQ(m.YellowRollingLap.SectionTimes[0].SectionTime, 72000); // 50 mph
    EXPECT_EQ(m.YellowRollingLap.SectionTimes[0].Lap, -1);
    EXPECT_EQ(m.GreenRollingLap.SectionTimes[0].SectionTime, 72000);
    EXPECT_EQ(m.GreenRollingLap.SectionTimes[0].Lap, -1);
}

// Times scale with the unit: the same mile at 250 mph is 14400 * 10 = 144000, and at 50 mph 72000
// * 10 = 720000.
TEST_F(SectionReferences, TimeUnitScalesTheReferences)
{
    m.LiveSessionInfo.TimeUnit = 10;
    addSection(u"S1"_s, 1.0, u"SF"_s, u"T1"_s);

    ASSERT_TRUE(BuildTrackModel(m, true, m_context));

    EXPECT_EQ(m.MinSectionTimes[0].SectionTime, 144000);
    EXPECT_EQ(m.YellowRollingLap.SectionTimes[0].SectionTime, 720000);
}

TEST_F(SectionReferences, DefaultLapFileGivesGreenAndClassReferences)
{
    addLine(u"SF"_s, 0);
    addLine(u"T1"_s, 800);
    addLine(u"T2"_s, 1600);
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    // The kind "L" keeps this section out of the lap sum: it gets its own time, but adds nothing
    // to the running total.
    addSection(u"L1"_s, 0.5, u"T1"_s, u"T2"_s, u"L"_s);
    addSection(u"S2"_s, 1.0, u"T2"_s, u"SF"_s);
    TClassLeader gtp;
    gtp.Name = u"GTP"_s;
    TClassLeader gtd;
    gtd.Name = u"GTD"_s;
    m.ClassList.append(gtp);
    m.ClassList.append(gtd);
    // Track sections and time lines share one set of ini sections: [S1] holds a section time, [T1]
    // a time to the line. A key named after a class holds that class's own time.
    writeIni(defaultLapFile(),
        u"[S1]\nSectionTime=30000\nGTP=31000\n[L1]\nSectionTime=28000\n"
        "[S2]\nSectionTime=50000\n[T1]\nTimeToLine=30500\nGTP=32000\n"_s);

    ASSERT_TRUE(BuildTrackModel(m, false, m_context));

    const TLapTimes &green = m.GreenRollingLap;
    EXPECT_EQ(green.SectionTimes[sectionIndex(u"S1"_s)].SectionTime, 30000);
    EXPECT_EQ(green.SectionTimes[sectionIndex(u"L1"_s)].SectionTime, 28000);
    // Only splits add up to the reference lap; each keeps the running sum.
    EXPECT_EQ(green.LapTime, 80000);
    // S1 brings the sum to 30000 and S2 to 30000 + 50000 = 80000. The 28000 of L1 is left out, and
    // its elapsed time stays 0.
    EXPECT_EQ(green.SectionTimes[sectionIndex(u"S1"_s)].ElapsedTime, 30000);
    EXPECT_EQ(green.SectionTimes[sectionIndex(u"S2"_s)].ElapsedTime, 80000);
    EXPECT_EQ(green.SectionTimes[sectionIndex(u"L1"_s)].ElapsedTime, 0);
    // The time to T1 comes from its own TimeToLine key, not from the 30000 of S1. T2 has no entry
    // in the file and stays at 0.
    EXPECT_EQ(green.Crossings[FindOrAddTimeLine(m, u"T1"_s, false)].ElapsedTime, 30500);
    EXPECT_EQ(green.Crossings[FindOrAddTimeLine(m, u"T2"_s, false)].ElapsedTime, 0);

    const TLapTimes &gtpLap = m.ClassList[0].ClassOptimalLap;
    EXPECT_EQ(gtpLap.SectionTimes[sectionIndex(u"S1"_s)].SectionTime, 31000);
    // A class without a key falls back to the 50 mph time of the section, not to the green time of
    // 50000. One mile gives 72000, so the GTP lap is 31000 + 72000 = 103000.
    EXPECT_EQ(gtpLap.SectionTimes[sectionIndex(u"S2"_s)].SectionTime, 72000); // 50 mph default
    EXPECT_EQ(gtpLap.LapTime, 103000);
    EXPECT_EQ(gtpLap.Crossings[FindOrAddTimeLine(m, u"T1"_s, false)].ElapsedTime, 32000);
    const TLapTimes &gtdLap = m.ClassList[1].ClassOptimalLap;
    // The file has no GTD key at all: half a mile at 50 mph gives 36000. The crossings still get
    // one element for each time line.
    EXPECT_EQ(gtdLap.SectionTimes[sectionIndex(u"S1"_s)].SectionTime, 36000);
    EXPECT_EQ(gtdLap.Crossings.length(), m.TrackData.TimeLines.length());
}

TEST_F(SectionReferences, AliasesAndMapPositionsFromTheTrackIni)
{
    addLine(u"SF"_s, 0);
    addLine(u"T1"_s, 800);
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(u"S2"_s, 0.5, u"T1"_s, u"T2"_s);
    addSection(u"S3"_s, 0.5, u"T2"_s, u"SF"_s);
    m.TrackData.SectionList[0].Alias = u"Turn 1"_s; // set by the feed: kept
    m.TrackData.SectionList[1].Alias = u"S2"_s; // equal to its name: none
    m.TrackData.TimeLines[1].TempLocation_X = 7;
    m.TrackData.TimeLines[1].TempLocation_Y = 8;
    // The file offers an alias for S1, which already has one that differs from its name, and for
    // S2, whose alias counts as none. Only S2 takes the file's text.
    writeIni(m_context.trackIniFile,
        u"[Alias]\nS1=Ignored\nS2=Back Straight\n"
        "[S2]\nX=120\nY=-40\n[T1]\nTempLocation_X=55\n"_s);

    ASSERT_TRUE(BuildTrackModel(m, false, m_context));

    EXPECT_EQ(m.TrackData.SectionList[sectionIndex(u"S1"_s)].Alias, u"Turn 1"_s);
    EXPECT_EQ(m.TrackData.SectionList[sectionIndex(u"S2"_s)].Alias, u"Back Straight"_s);
    // With no alias in the model or the file, the section's own name is used.
    EXPECT_EQ(m.TrackData.SectionList[sectionIndex(u"S3"_s)].Alias, u"S3"_s);
    EXPECT_EQ(m.TrackData.SectionList[sectionIndex(u"S2"_s)].MapX, 120);
    EXPECT_EQ(m.TrackData.SectionList[sectionIndex(u"S2"_s)].MapY, -40);
    const TTimeLine &t1 = m.TrackData.TimeLines[FindOrAddTimeLine(m, u"T1"_s, false)];
    EXPECT_EQ(t1.TempLocation_X, 55);
    EXPECT_EQ(t1.TempLocation_Y, 8); // no key: keeps its value
}

// Fills in only the name and time; the remaining fields keep their defaults.
TSectionTimes entry(const char *section, int32_t time)
{
    TSectionTimes e;
    e.Section = QString::fromUtf8(section);
    e.SectionTime = time;
    return e;
}

// Lists the names in stored order. An emptied slot shows up as an empty string, so the result also
// tells where the gaps are.
QStringList entrySections(const DynArray<TSectionTimes> &entries)
{
    QStringList names;
    for (const TSectionTimes &e : entries)
        names << e.Section;
    return names;
}

using CompetitorRealignment = TrackFixture;

// Stored in the order S1, S2, S3, the sections start at 2000, 0 and 1000 m, so
// the rebuild rotates them to S2, S3, S1.
TEST_F(CompetitorRealignment, RotatedOrderKeepsEveryEntryUnderItsSection)
{
    addLine(u"SF"_s, 0);
    addLine(u"T1"_s, 1000);
    addLine(u"T2"_s, 2000);
    addSection(u"S1"_s, 0.5, u"T2"_s, u"SF"_s);
    addSection(u"S2"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(u"S3"_s, 0.5, u"T1"_s, u"T2"_s);
    TCompetitorInfo car;
    car.Number = u"7"_s;
    TLapTimes lap;
    lap.SectionTimes = {entry("S1", 101), entry("S2", 102), entry("S3", 103), entry("S9", 109)};
    car.LapList = {TLapTimes {}, lap};
    car.BestLap = car.LapList[1]; // shares the lap's section buffer
    // Two entries do not cover the three sections of the track. These times are expected to be
    // cleared, not moved: a mere reordering would leave 91 in the first slot.
    car.OptimalLap.SectionTimes = {entry("S1", 90), entry("S2", 91)};
    m.LiveCompetitors.append(car);
    m.SessionBestSections.SectionTimes = {entry("5", 80)};

    ASSERT_TRUE(BuildTrackModel(m, false, m_context));

    // The checks below go by position, so they mean something only if the rotation really took
    // place.
    ASSERT_EQ((QStringList {m.TrackData.SectionList[0].Name, m.TrackData.SectionList[1].Name,
                  m.TrackData.SectionList[2].Name}),
        (QStringList {u"S2"_s, u"S3"_s, u"S1"_s}));
    const TCompetitorInfo &after = m.LiveCompetitors[0];
    const DynArray<TSectionTimes> &sections = after.LapList[1].SectionTimes;
    // S9 no longer exists: its entry is gone, its slot empty.
    EXPECT_EQ(entrySections(sections), (QStringList {u"S2"_s, u"S3"_s, u"S1"_s, QString()}));
    EXPECT_EQ(sections[0].SectionTime, 102);
    EXPECT_EQ(sections[1].SectionTime, 103);
    EXPECT_EQ(sections[2].SectionTime, 101);
    EXPECT_EQ(sections[3].SectionTime, 0);
    // Both laps held the same buffer before the rebuild, so realigning one must not disturb the
    // other.
    EXPECT_EQ(entrySections(after.BestLap.SectionTimes), entrySections(sections));
    EXPECT_EQ(after.OptimalLap.SectionTimes[0].SectionTime, 0);
    EXPECT_EQ(after.OptimalLap.SectionTimes[1].SectionTime, 0);
    EXPECT_TRUE(m.SessionBestSections.SectionTimes.isEmpty());
}

// The hook throws for the car numbered 2, at index 1. Its second hook is then skipped, the next
// car is still handled, and the rebuild itself reports success.
TEST_F(CompetitorRealignment, RunsTheSectionHooksForEveryCarPastAFailure)
{
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    for (const char *number : {"1", "2", "3"}) {
        TCompetitorInfo car;
        car.Number = QString::fromUtf8(number);
        m.LiveCompetitors.append(car);
    }
    QStringList calls;
    // The list is captured by reference, so the hooks may run only while this test body is active.
    m_context.UpdateCurrentSection = [&calls](SessionModel &model, int32_t car) {
        if (model.LiveCompetitors[car].Number == u"2"_s)
            throw std::runtime_error("broken car");
        calls << u"current %1"_s.arg(car);
    };
    m_context.UpdateBestSectionTimes = [&calls](SessionModel &, int32_t car, int32_t section) {
        calls << u"best %1 %2"_s.arg(car).arg(section);
    };

    ASSERT_TRUE(BuildTrackModel(m, true, m_context));

    // The order matters too: both hooks run for one car before the next car's turn, and the
    // best-times hook gets section -1.
    EXPECT_EQ(
        calls, (QStringList {u"current 0"_s, u"best 0 -1"_s, u"current 2"_s, u"best 2 -1"_s}));
}

using SaveDefaultLapTest = TrackFixture;

TEST_F(SaveDefaultLapTest, TeamCarBestLapWithTimesToEachLine)
{
    addLine(u"SF"_s, 0);
    addLine(u"T1"_s, 800);
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(u"S2"_s, 1.5, u"T1"_s, u"SF"_s);
    ASSERT_TRUE(BuildTrackModel(m, false, m_context));

    // Lap 4 began at 100 s elapsed and ended at 160 s; T1 was crossed at 112.5 s.
    TLapTimes best;
    best.Lap = 4;
    best.LapTime = 60000;
    best.ElapsedTime = 160000;
    best.SectionTimes = {entry("S1", 12400), entry("S2", 47600)};
    best.SectionTimes[0].Lap = 4;
    // Crossings run parallel to the time lines: element 0 is SF, element 1 is T1. Element 0 keeps
    // an elapsed time of 0, which counts as not crossed.
    best.Crossings.setLength(2);
    best.Crossings[1].ElapsedTime = 112500;
    m.TeamCarInfo.Number = u"7"_s;
    m.TeamCarInfo.BestLap = best;

    TCompetitorInfo leader;
    leader.Number = u"3"_s;
    leader.BestLap.LapTime = 59000;
    leader.BestLap.ElapsedTime = 300000;
    leader.BestLap.SectionTimes = {entry("S1", 12000)};
    leader.BestLap.Crossings.setLength(2);
    // The leader's lap began at 300000 - 59000 = 241000, so T1 comes 253000 - 241000 = 12000 into
    // it.
    leader.BestLap.Crossings[1].ElapsedTime = 253000;
    m.LiveCompetitors.append(leader);
    TClassLeader cls;
    cls.Name = u"GTP"_s;
    // Index into the live competitors, where the leader was just appended as the first car.
    cls.LeaderIndex = 0;
    m.ClassList.append(cls);

    // An unrelated section already in the file has to survive the save.
    writeIni(defaultLapFile(), u"[Notes]\nKeep=yes\n"_s);

    ASSERT_TRUE(SaveDefaultLap(m, m_context.dataFolder));

    const IniFile ini(defaultLapFile());
    // Session time is turned into time from the start of the lap: 112500 - (160000 - 60000) =
    // 12500. The fallback of -1 tells a missing key from a stored 0.
    EXPECT_EQ(ini.readInt64(u"T1"_s, u"TimeToLine"_s, -1), 12500);
    EXPECT_EQ(ini.readString(u"T1"_s, u"Name"_s, {}), u"T1"_s);
    EXPECT_EQ(ini.readInt64(u"T1"_s, u"GTP"_s, -1), 12000);
    EXPECT_FALSE(ini.sectionExists(u"SF"_s)); // not crossed on the saved lap
    EXPECT_EQ(ini.readInteger(u"S1"_s, u"SectionTime"_s, -1), 12400);
    EXPECT_EQ(ini.readInteger(u"S1"_s, u"Lap"_s, -1), 4);
    EXPECT_EQ(ini.readString(u"S1"_s, u"Length"_s, {}), u"0.5"_s);
    EXPECT_EQ(ini.readInteger(u"S1"_s, u"GTP"_s, -1), 12000);
    EXPECT_EQ(ini.readInteger(u"S2"_s, u"SectionTime"_s, -1), 47600);
    EXPECT_EQ(ini.readString(u"Notes"_s, u"Keep"_s, {}), u"yes"_s);
}

// No car has a lap here, so the save writes back the reference lap the rebuild read from this same
// file. The 30500 to T1 differs from the 30000 of S1, which would expose a time worked out from
// the sections.
TEST_F(SaveDefaultLapTest, WithoutLapsTheReferenceLapIsWrittenBackUnchanged)
{
    addLine(u"SF"_s, 0);
    addLine(u"T1"_s, 800);
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    addSection(u"S2"_s, 1.5, u"T1"_s, u"SF"_s);
    const QString stored = u"[S1]\nName=S1\nSectionTime=30000\n[S2]\nName=S2\nSectionTime=90000\n"
                           "[T1]\nName=T1\nTimeToLine=30500\n"_s;
    writeIni(defaultLapFile(), stored);
    ASSERT_TRUE(BuildTrackModel(m, false, m_context));

    ASSERT_TRUE(SaveDefaultLap(m, m_context.dataFolder));
    // The second save starts from a file the first one wrote, so an offset added or subtracted on
    // writing would show up here.
    ASSERT_TRUE(SaveDefaultLap(m, m_context.dataFolder)); // no drift from save to save

    const IniFile ini(defaultLapFile());
    EXPECT_EQ(ini.readInteger(u"S1"_s, u"SectionTime"_s, -1), 30000);
    EXPECT_EQ(ini.readInteger(u"S2"_s, u"SectionTime"_s, -1), 90000);
    EXPECT_EQ(ini.readInt64(u"T1"_s, u"TimeToLine"_s, -1), 30500);
}

TEST_F(SaveDefaultLapTest, UnwritableFolderReportsFailure)
{
    addSection(u"S1"_s, 0.5, u"SF"_s, u"T1"_s);
    ASSERT_TRUE(BuildTrackModel(m, true, m_context));
    // A plain file stands where the folder should be, so no file can be created below it. The
    // empty folder name in the second call yields no file name at all.
    const QString notAFolder = m_dir.filePath(u"plain.txt"_s);
    writeIni(notAFolder, u"x"_s);
    m.DiagnosticLog.setFilePath(m_dir.filePath(u"diag.txt"_s));

    EXPECT_FALSE(SaveDefaultLap(m, notAFolder));
    EXPECT_FALSE(SaveDefaultLap(m, QString()));

    QFile log(m_dir.filePath(u"diag.txt"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("*** Error in SaveDefaultLap"));
}

struct FileNameCase
{
    const char *trackName;
    const char *fileName;
};

class DefaultLapFileName : public testing::TestWithParam<FileNameCase>
{
};

// Slashes, backslashes and colons each become an underscore, while dots and spaces stay.
// "C:\Maps\Oval" thus turns into "C__Maps_Oval", and an empty track name still gives a file.
TEST_P(DefaultLapFileName, StaysInTheDataFolder)
{
    EXPECT_EQ(defaultLapFileName(u"/data/"_s, QString::fromUtf8(GetParam().trackName)),
        QString::fromUtf8(GetParam().fileName));
}

INSTANTIATE_TEST_SUITE_P(Names, DefaultLapFileName,
    testing::Values(FileNameCase {"Road America", "/data/Road America_DefaultLap.lap"},
        FileNameCase {"", "/data/_DefaultLap.lap"},
        FileNameCase {"../../etc/x", "/data/.._.._etc_x_DefaultLap.lap"},
        FileNameCase {"C:\\Maps\\Oval", "/data/C__Maps_Oval_DefaultLap.lap"}));

// The cut to 100 characters applies to the track name before the ending is added, so the ending
// stays whole. A folder without a trailing slash gets one.
TEST(DefaultLapFileNameLimits, LongNamesAreCutAndNoFolderGivesNoFile)
{
    const QString name = defaultLapFileName(u"/data"_s, QString(500, u'x'));
    EXPECT_EQ(name, u"/data/"_s + QString(100, u'x') + u"_DefaultLap.lap"_s);
    EXPECT_EQ(defaultLapFileName(QString(), u"Road"_s), QString());
}

} // namespace
