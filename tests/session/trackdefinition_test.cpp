/*
 * Checks how a live session turns a track record and a session header into grid columns, window
 * captions, timing lines and an open database file. The fixture applies one track record through
 * ProcessTrackRecord, fills in the header by hand and leaves the default database open; a test
 * then changes the model and calls UpdateTrackDefinition. The hooks append their names to a shared
 * list of steps and the events object collects the captions, so both the calls and their order can
 * be compared. Separate tests cover the cleaning of database file names and the rules for
 * accepting a track record, without the fixture.
 */
#include "session/trackdefinition.h"

#include "feed/timegearsettings.h"
#include "parserig.h"
#include "support/crossinglines.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vantrel::SessionDatabaseFileName;
using vantrel::TimeGearSettings;
using vantrel::TrackDefinitionHooks;
using vantrel::test::feedLine;
using vantrel::test::RecordingEvents;

namespace {

// A 1.5-mile oval of three sections over the timing lines SF, L1 and L2.
QString trackRecord()
{
    // The sections form a closed ring: the line that ends one section starts the next, and S3
    // leads back to SF.
    QByteArray line = feedLine({"$T", "U", "x", "R1", "Oval", "O", "1.5", "3", "S1", "31680", "SF",
        "L1", "S2", "31680", "L1", "L2", "S3", "31680", "L2", "SF"});
    // Drops the two closing bytes of the feed line, so that a test can add its own line end or
    // join two records with one.
    line.chop(2);
    return vantrel::decodeWindows1252(line);
}

// A live session in a temporary folder with the program's default database open and the
// windows' hooks recorded: the live grid keeps only its column count.
class TrackDefinitionUpdate : public testing::Test
{
protected:
    // The order matters: the folders are set before a database is opened in them, and the hooks
    // are in place before the track record is applied. Applying the record adds no steps, so the
    // tests can compare the whole list with what UpdateTrackDefinition alone adds. The header
    // fields are filled in last, ready for the file name and the caption.
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(dir.isValid());
        live.setFolders(vantrel::LiveSessionFolders::allIn(dir.path()));
        live.database().setDatabaseFolder(dir.path());
        live.openDatabase(dir.filePath(u"vantrel.db"_s), false);
        TrackDefinitionHooks hooks;
        // Reads the member at the time of the call, so a test can still change the answer after
        // SetUp.
        hooks.primaryMapExists = [this] { return mapExists; };
        hooks.SaveTrackDefinition = [this] { steps << u"SaveTrackDefinition"_s; };
        hooks.refillTrackEditor = [this] { steps << u"TrackEditor"_s; };
        hooks.liveColumnCount = [this] { return liveColumns; };
        // Stores the count as well as recording it, so a later question for the column count gets
        // the new value, as from a real grid.
        hooks.setLiveColumnCount = [this](int count) {
            liveColumns = count;
            steps << u"columns %1"_s.arg(count);
        };
        hooks.resetOnNewSession = [this] { return resetOnNewSession; };
        hooks.SetupLiveSectionsColumns = [this](bool application) {
            steps << (application ? u"Setup Application"_s : u"Setup"_s);
        };
        hooks.SizeLiveSectionsColumns = [this] { steps << u"Size"_s; };
        hooks.LoadLiveSectionsColumns = [this] { steps << u"Load"_s; };
        hooks.requestMapFixUp = [this] { ++mapFixUps; };
        live.setTrackDefinitionHooks(hooks);

        ASSERT_TRUE(live.ProcessTrackRecord(trackRecord()));
        info().EventName = u"Spring Race"_s;
        info().SessionCode = u"R1"_s;
        info().RunName = u"Race 1"_s;
        info().Series = u"CORVO"_s;
        track().PitControlLine = u"L1"_s;
    }

    // Both accessors return references into the live model, so an assignment through them changes
    // what the next update reads.
    vantrel::TSessionInfo &info() { return live.model().LiveSessionInfo; }
    vantrel::TTrackData &track() { return live.model().TrackData; }
    QString openFile() const { return QFileInfo(live.sessionDatabaseFile()).fileName(); }
    // Counts in whichever database is open at the time of the call. A failed query gives -1, which
    // cannot be mistaken for a table without a matching row.
    int headerRows(const QString &code)
    {
        QSqlQuery query(live.database().connection());
        query.prepare(u"SELECT COUNT(*) FROM SessionInfo WHERE SessionCode = ?"_s);
        query.addBindValue(code);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

    // Members are destroyed in reverse order, so the session goes before the events object it was
    // given and before its folder. The log comes before the events object, whose callback writes
    // to it.
    QTemporaryDir dir;
    QStringList programLog;
    RecordingEvents events {[this](const QString &line) { programLog << line; }};
    vantrel::LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    QStringList steps;
    int liveColumns = 12;
    bool mapExists = true;
    bool resetOnNewSession = false;
    int mapFixUps = 0;
};

// The three-section track takes the grid from 12 columns to 18, then the saved layout is loaded
// before the setup runs. The event name and the code give the file name: "Spring Race" and "R1"
// become "Spring Race_R1.db", and the header row is written there.
TEST_F(TrackDefinitionUpdate, NewSectionsReLayTheGridAndSwitchToTheEventDatabase)
{
    live.UpdateTrackDefinition(false);

    EXPECT_EQ(steps, (QStringList {u"columns 18"_s, u"Load"_s, u"Setup"_s}));
    EXPECT_EQ(events.captions, QStringList {u"Vantrel - Vantrel O Race 1 (R1)"_s});
    EXPECT_EQ(openFile(), u"Spring Race_R1.db"_s);
    EXPECT_EQ(QFileInfo(live.sessionDatabaseFile()).absolutePath(),
        QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(headerRows(u"R1"_s), 1);
    EXPECT_EQ(mapFixUps, 1);
}

// With the reset on, the load step is gone: the columns are set twice and go through the
// application setup and the sizing before the usual setup.
TEST_F(TrackDefinitionUpdate, ResetOnNewSessionRebuildsTheColumns)
{
    resetOnNewSession = true;
    live.UpdateTrackDefinition(false);
    EXPECT_EQ(steps,
        (QStringList {
            u"columns 18"_s, u"columns 18"_s, u"Setup Application"_s, u"Size"_s, u"Setup"_s}));
}

// The first update only brings the session to a settled state; its steps and captions are cleared
// so that what follows belongs to the second. The map fix-ups are not cleared, hence 2 at the end.
// An empty code is composed from the series and the run name: "CORVO" and "Race" give
// "CORVO_Race".
TEST_F(TrackDefinitionUpdate, UnchangedTrackLeavesTheGridButCompletesTheRest)
{
    live.UpdateTrackDefinition(false);
    steps.clear();
    events.captions.clear();

    info().SessionCode.clear();
    info().RunName = u"Race"_s;
    live.UpdateTrackDefinition(false);

    EXPECT_EQ(info().SessionCode, u"CORVO_Race"_s);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(events.captions.isEmpty());
    // The event's own file is open now, so it stays; the header goes into it.
    EXPECT_EQ(openFile(), u"Spring Race_R1.db"_s);
    // The track database name follows the new code even though the open file keeps the old one, so
    // the two differ from here on.
    EXPECT_EQ(QFileInfo(live.trackDatabaseFile()).fileName(), u"Spring Race_CORVO_Race.db"_s);
    EXPECT_EQ(headerRows(u"CORVO_Race"_s), 1);
    EXPECT_EQ(mapFixUps, 2);
}

// The missing line L9 and the empty code would each be changed on a feed-defined track. With
// CustomDefined set the update leaves both, keeps the default database open and asks for no map
// fix-up.
TEST_F(TrackDefinitionUpdate, HandMadeTrackIsNeverTouched)
{
    track().CustomDefined = true;
    track().ControlLine = u"L9"_s;
    info().SessionCode.clear();
    live.UpdateTrackDefinition(true);

    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(events.captions.isEmpty());
    EXPECT_TRUE(info().SessionCode.isEmpty());
    EXPECT_EQ(track().ControlLine, u"L9"_s);
    EXPECT_EQ(openFile(), u"vantrel.db"_s);
    EXPECT_EQ(mapFixUps, 0);
}

// A series that is literally "Series" is not used to compose a code. Without a code the grid, the
// caption and the line check are all left out, which is why L9 survives, but the database still
// switches, to a name with nothing after the underscore.
TEST_F(TrackDefinitionUpdate, SeriesPlaceholderKeepsTheCodeEmpty)
{
    info().SessionCode.clear();
    info().Series = u"Series"_s;
    track().ControlLine = u"L9"_s;
    live.UpdateTrackDefinition(false);

    EXPECT_TRUE(info().SessionCode.isEmpty());
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(events.captions.isEmpty());
    EXPECT_EQ(track().ControlLine, u"L9"_s);
    EXPECT_EQ(openFile(), u"Spring Race_.db"_s);
}

// One row of the table below: the names set before the update and those expected after it.
struct LineCase
{
    const char *mapFile;
    const char *controlLine;
    const char *pitControlLine;
    const char *expectedControl; // ControlLine and StartLine afterwards
    const char *expectedPit;
    const char *warning; // the last caption before the title; null: none
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; SetUp therefore runs afresh for each row.
class ControlLines : public TrackDefinitionUpdate, public testing::WithParamInterface<LineCase>
{
};

TEST_P(ControlLines, MissingLinesFallBackWithAWarning)
{
    const LineCase &c = GetParam();
    // Only the name is set and no file is created: whether the map exists is answered by the hook.
    live.model().TrackMapFile = dir.filePath(QString::fromLatin1(c.mapFile));
    track().ControlLine = QString::fromLatin1(c.controlLine);
    track().StartLine = QString::fromLatin1(c.controlLine);
    track().PitControlLine = QString::fromLatin1(c.pitControlLine);
    track().ControlLineIndex = 2; // stale until the model is rebuilt
    live.UpdateTrackDefinition(false);

    EXPECT_EQ(track().ControlLine, QString::fromLatin1(c.expectedControl));
    EXPECT_EQ(track().StartLine, QString::fromLatin1(c.expectedControl));
    EXPECT_EQ(track().PitControlLine, QString::fromLatin1(c.expectedPit));
    ASSERT_FALSE(events.captions.isEmpty());
    EXPECT_EQ(events.captions.last(), u"Vantrel - Vantrel O Race 1 (R1)"_s);
    if (c.warning) {
        // Guards the index below: with a single caption, size minus 2 would be -1.
        ASSERT_GE(events.captions.size(), 2);
        EXPECT_EQ(events.captions.at(events.captions.size() - 2), QString::fromLatin1(c.warning));
        EXPECT_TRUE(steps.contains(u"SaveTrackDefinition"_s));
        EXPECT_TRUE(steps.contains(u"TrackEditor"_s));
        EXPECT_NE(track().ControlLineIndex, 2); // the model was rebuilt
    } else {
        EXPECT_EQ(events.captions.size(), 1);
        EXPECT_FALSE(steps.contains(u"SaveTrackDefinition"_s));
        EXPECT_EQ(track().ControlLineIndex, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ControlLines,
    testing::Values(LineCase {"map.csv", "SF", "L1", "SF", "L1", nullptr},
        LineCase {"map.csv", "L9", "L1", "SF", "L1",
            "Warning: SF Track line (L9) not found, changing to default SF. Please check SF "
            "settings."},
        // A pit-lane qualifying map keeps its names; the warning and the save still come.
        LineCase {"oval_PQ.csv", "L9", "L1", "L9", "L1",
            "Warning: SF Track line (L9) not found, changing to default SF. Please check SF "
            "settings."},
        // No "SFP" line either: the pit takes the control line, and its warning the caption.
        LineCase {"map.csv", "L9", "P9", "SF", "SF",
            "Warning: SF Pit line (P9) not found, changing to default SFP. Please check SFP "
            "settings."}));

// A line added at the end of the list (as the track editor adds one) is sorted into its place
// when the control line falls back and the model is rebuilt: the crossings filed before stay
// with the lines they were made at.
TEST_F(TrackDefinitionUpdate, CrossingsFollowTheirLinesWhenTheControlLineFallsBack)
{
    // L1B starts behind L2 in the list and ends up before it, so a crossing that kept its old
    // index would belong to another line after the rebuild. The crossings at L1B and L2 are the
    // ones that would show this.
    vantrel::SessionModel &model = live.model();
    const int32_t added = vantrel::FindOrAddTimeLine(model, u"L1B"_s, true);
    ASSERT_EQ(added, track().TimeLines.length() - 1);
    track().TimeLines[added].TrackLine = u"L1B"_s;
    track().TimeLines[added].LapDistance = 1000.0; // between L1 and L2
    vantrel::test::FileCrossing(model, u"7"_s, u"L1"_s, 10000);
    vantrel::test::FileCrossing(model, u"7"_s, u"L1B"_s, 20000);
    vantrel::test::FileCrossing(model, u"7"_s, u"L2"_s, 40000);
    vantrel::test::FileCrossing(model, u"9"_s, u"L2"_s, 41000);

    // A control line that does not exist is what sets off the fallback and with it the rebuild.
    track().ControlLine = u"L9"_s;
    live.UpdateTrackDefinition(false);

    ASSERT_EQ(track().ControlLine, u"SF"_s);
    ASSERT_LT(vantrel::FindOrAddTimeLine(model, u"L1B"_s, false),
        vantrel::FindOrAddTimeLine(model, u"L2"_s, false))
        << "sorted into its place";
    EXPECT_EQ(vantrel::test::MisfiledCrossings(model).join(u", "_s).toStdString(), "");
    EXPECT_EQ(vantrel::test::FiledCrossings(model).join(u", "_s).toStdString(),
        "7 L1 10000, 7 L1B 20000, 7 L2 40000, 9 L2 41000");
}

// The same missing line as in the table, but with no map to go with it: no replacement and no
// warning, just the title.
TEST_F(TrackDefinitionUpdate, WithoutThePrimaryMapTheLinesAreNotChecked)
{
    mapExists = false;
    track().ControlLine = u"L9"_s;
    live.UpdateTrackDefinition(false);
    EXPECT_EQ(track().ControlLine, u"L9"_s);
    EXPECT_EQ(events.captions, QStringList {u"Vantrel - Vantrel O Race 1 (R1)"_s});
}

// Opening each file once creates it, and the row for car 7 marks the replay file as used. The
// default database is opened last because the update switches away from that one, while another
// open file would be kept. Since the session's own file already exists, the replay goes to the
// "_replay" file, which is emptied first: the count of competitors is 0.
TEST_F(TrackDefinitionUpdate, ReplayTakesADatabaseOfItsOwn)
{
    const QString replayFile = dir.filePath(u"Spring Race_R1_replay.db"_s);
    live.openDatabase(replayFile, false);
    ASSERT_TRUE(QSqlQuery(live.database().connection())
                    .exec(u"INSERT INTO Competitors (Number) VALUES ('7')"_s));
    live.openDatabase(dir.filePath(u"Spring Race_R1.db"_s), false);
    live.openDatabase(dir.filePath(u"vantrel.db"_s), false);
    events.replay.FileOpen = true;

    live.UpdateTrackDefinition(false);

    EXPECT_EQ(events.captions.last(), u"[Replay] Vantrel - Vantrel O Race 1 (R1)"_s);
    EXPECT_EQ(openFile(), u"Spring Race_R1_replay.db"_s);
    QSqlQuery query(live.database().connection());
    ASSERT_TRUE(query.exec(u"SELECT COUNT(*) FROM Competitors"_s) && query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
}

// The counterpart of the test above: no file exists for this session yet, so the replay takes the
// plain name.
TEST_F(TrackDefinitionUpdate, ReplayOfANewSessionUsesTheSessionsFile)
{
    events.replay.FileOpen = true;
    live.UpdateTrackDefinition(false);
    EXPECT_EQ(openFile(), u"Spring Race_R1.db"_s);
}

// Only the default database is exchanged for the event's file. A restored one stays open, receives
// the header, and the event's file is not even created.
TEST_F(TrackDefinitionUpdate, AnotherOpenDatabaseIsKept)
{
    live.openDatabase(dir.filePath(u"restored.db"_s), false);
    live.UpdateTrackDefinition(false);
    EXPECT_EQ(openFile(), u"restored.db"_s);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"Spring Race_R1.db"_s)));
    EXPECT_EQ(headerRows(u"R1"_s), 1);
}

// Each round reopens the default database, as the update would otherwise stay with the file of the
// round before. The 300-letter name has to come out shortened, to at most 130 characters with code
// and extension.
TEST_F(TrackDefinitionUpdate, HostileEventNamesStayInTheFolder)
{
    for (const QString &event : {u"../x"_s, QString(300, u'e'), u"/etc/passwd"_s}) {
        live.openDatabase(dir.filePath(u"vantrel.db"_s), false);
        info().EventName = event;
        live.UpdateTrackDefinition(false);
        const QFileInfo file(live.sessionDatabaseFile());
        EXPECT_EQ(file.absolutePath(), QFileInfo(dir.path()).absoluteFilePath())
            << event.toStdString();
        EXPECT_TRUE(file.exists()) << event.toStdString();
        EXPECT_FALSE(file.fileName().startsWith(u'.')) << event.toStdString();
        EXPECT_LE(file.fileName().size(), 130) << event.toStdString();
    }
}

struct NameCase
{
    const char *event;
    const char *code;
    bool replay;
    const char *expected;
};

class DatabaseNames : public testing::TestWithParam<NameCase>
{
};

// Compares the returned path only; no session or database is involved.
TEST_P(DatabaseNames, CleanedAndInTheFolder)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(SessionDatabaseFileName(u"/data/db"_s, QString::fromLatin1(c.event),
                  QString::fromLatin1(c.code), c.replay),
        QString::fromLatin1(c.expected));
}

// Characters unfit for a file name each become an underscore: in "../x" the two dots and the slash
// give "___x". An empty code still leaves its separator, as in "Spring_.db".
INSTANTIATE_TEST_SUITE_P(Table, DatabaseNames,
    testing::Values(NameCase {"Spring Race", "R1", false, "/data/db/Spring Race_R1.db"},
        NameCase {"Spring Race", "R1", true, "/data/db/Spring Race_R1_replay.db"},
        NameCase {"Spring", "", false, "/data/db/Spring_.db"},
        NameCase {"../x", "R1", false, "/data/db/___x_R1.db"},
        NameCase {"a/b:c", "Q*1", false, "/data/db/a_b_c_Q_1.db"}));

// A record handed over directly is applied although the switch for track records is off, and the
// switch is found as it was left. A closing line end is accepted, and the call writes one line to
// the log.
TEST(ProcessTrackRecord, AppliesWhileTheBoxIsOffAndLeavesItOff)
{
    QStringList log;
    RecordingEvents events {[&log](const QString &line) { log << line; }};
    vantrel::LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    TimeGearSettings &settings = live.decoder().Settings;
    settings.setSwitch(TimeGearSettings::SwitchT, false);

    EXPECT_TRUE(live.ProcessTrackRecord(trackRecord() + u"\r\n"_s));
    EXPECT_EQ(live.model().TrackData.SectionList.length(), 3);
    EXPECT_FALSE(settings.switchOn(TimeGearSettings::SwitchT));
    EXPECT_EQ(log.size(), 1);
}

// The refusal comes before anything is stored: no sections and no last record, just one log line.
TEST(ProcessTrackRecord, RefusesTwoRecords)
{
    QStringList log;
    RecordingEvents events {[&log](const QString &line) { log << line; }};
    vantrel::LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};

    EXPECT_FALSE(live.ProcessTrackRecord(trackRecord() + u"\r\n"_s + trackRecord()));
    EXPECT_EQ(live.model().TrackData.SectionList.length(), 0);
    EXPECT_TRUE(live.model().TrackData.LastTrackRecord.isEmpty());
    EXPECT_EQ(log.size(), 1);
}

// The feed's record has two sections and the supplied one three, so the section count tells which
// was applied. Once the supplied text is cleared, the very same feed record takes effect.
TEST(ProcessTrackRecord, SuppliedDefinitionStandsInForTheFeedsOwnWhileSet)
{
    RecordingEvents events {[](const QString &) {}};
    vantrel::LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    QByteArray twoSections = feedLine({"$T", "U", "x", "R1", "Oval", "O", "1.5", "2", "S1",
        "31680", "SF", "L1", "S2", "63360", "L1", "SF"});
    twoSections.chop(2);
    live.model().SuppliedTrackDefinition = trackRecord();

    EXPECT_TRUE(live.ProcessTrackRecord(vantrel::decodeWindows1252(twoSections)));
    EXPECT_EQ(live.model().TrackData.SectionList.length(), 3);

    live.model().SuppliedTrackDefinition.clear();
    EXPECT_TRUE(live.ProcessTrackRecord(vantrel::decodeWindows1252(twoSections)));
    EXPECT_EQ(live.model().TrackData.SectionList.length(), 2);
}

} // namespace
