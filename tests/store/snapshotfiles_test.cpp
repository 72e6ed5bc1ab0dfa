/*
 * Checks how session snapshots are saved, loaded and named, and how a telemetry log is read back.
 * The snapshot tests mostly fill a model with populate(), send it through a compressed file in a
 * temporary directory and compare what returns. A snapshot that can't be read has to give false
 * and an error text and leave the model as it was, while a damaged telemetry log just ends the
 * reading and keeps the values already read. The last group covers the choice of a file name,
 * which depends on the session information stored inside the files already present.
 */
#include "store/snapshotfiles.h"

#include "model/recordfields.h"
#include "model/sessionmodel.h"
#include "model/voskdynamic.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The model mixes non-ASCII text, an empty lap ahead of a filled one and an empty second car. It
// also sets two things the round trip expects not to come back: the session's Values and the car's
// CarImage.
void populate(SessionModel &m)
{
    m.TrackData.TrackName = u"Ring \u00d6sterreich"_s;
    TTimeLine sf;
    sf.Name = u"SF"_s;
    m.TrackData.TimeLines = {sf};
    m.LiveSessionInfo.EventName = u"Grand Prix"_s;
    m.LiveSessionInfo.SessionCode = u"Q2"_s;
    m.LiveSessionInfo.Values.append(TValuePair {u"x"_s, QVariant(1)});
    TCompetitorInfo car;
    car.Number = u"12"_s;
    car.LastName = u"H\u00e4kkinen"_s;
    TLapTimes lap;
    lap.Lap = 1;
    lap.LapTime = 79500;
    TCrossingInfo crossing;
    crossing.TimeLine = u"SF"_s;
    lap.Crossings = {crossing};
    // With the empty record in front, lap 1 sits at index 1 of LapList.
    car.LapList = {TLapTimes {}, lap};
    car.CarImage = std::make_shared<CarNumberImage>();
    m.LiveCompetitors = {car, TCompetitorInfo {}};
    TFlagInfo green;
    green.TrackStatus = u"G"_s;
    m.FlagPeriods = {green};
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. If the file can't be
// opened, the failure is recorded and the caller goes on with an empty array.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

// A failed ASSERT here leaves only this helper, and the calling test runs on. The QFile closes as
// it goes out of scope, so the bytes are written out before the caller opens the file again.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(SnapshotFiles, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"Grand Prix_Q2.bin"_s);
    writeFile(fileName, QByteArray(100000, 'z')); // an older, longer file is replaced whole

    SessionModel original;
    populate(original);
    QString error;
    ASSERT_TRUE(SaveSnapshotFile(original, fileName, &error)) << error.toStdString();
    const QByteArray saved = readAll(fileName);
    ASSERT_GE(saved.size(), 2);
    EXPECT_EQ(saved.left(2), QByteArray::fromHex("7801")); // zlib, fastest level
    // The target must be the only entry, so a save may not leave a helper file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {u"Grand Prix_Q2.bin"_s});

    SessionModel loaded;
    ASSERT_TRUE(LoadSnapshotFile(loaded, fileName, {}, &error)) << error.toStdString();
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.TrackData, original.TrackData));
    // The original car still has an image and the loaded one has none, so this holds only while
    // Compare disregards CarImage.
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.LiveCompetitors, original.LiveCompetitors));
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.FlagPeriods, original.FlagPeriods));
    EXPECT_EQ(loaded.LiveSessionInfo.SessionCode, u"Q2"_s);
    EXPECT_TRUE(loaded.LiveSessionInfo.Values.isEmpty());
    // Saving drops Values from the file, not from the model being saved.
    EXPECT_EQ(original.LiveSessionInfo.Values.length(), 1);
    EXPECT_EQ(loaded.LiveCompetitors[0].CarImage, nullptr);

    // Packing the loaded model again must give the same bytes, so the fields that are not restored
    // may not influence the file either.
    EXPECT_EQ(CompressedSessionSnapshot(loaded), saved);
}

// The target path runs through a regular file as if it were a directory, so the file can't be
// created. The file in the way has to keep its content.
TEST(SnapshotFiles, SaveToAnUnwritablePlaceReportsFailure)
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(u"plain"_s);
    writeFile(plainFile, "data");
    SessionModel model;
    populate(model);
    QString error;
    EXPECT_FALSE(SaveSnapshotFile(model, plainFile + u"/session.bin"_s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(plainFile), QByteArray("data"));
}

// One kind of bad file. The name becomes the suffix of the test name, so it must be unique and
// made of letters, digits and underscores.
struct DamagedFileCase
{
    const char *name;
    QByteArray bytes;
};

class SnapshotFilesDamaged : public testing::TestWithParam<DamagedFileCase>
{
};

TEST_P(SnapshotFilesDamaged, LeavesTheModelUntouched)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"bad.bin"_s);
    writeFile(fileName, GetParam().bytes);
    SessionModel model;
    populate(model);
    // The packed bytes serve as a fingerprint of the model before and after the failed load.
    // Fields that are not saved, such as Values, lie outside this check.
    const QByteArray before = CompressedSessionSnapshot(model);
    QString error;
    EXPECT_FALSE(LoadSnapshotFile(model, fileName, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(CompressedSessionSnapshot(model), before);
}

// left() returns the whole array when keep reaches its size, so keep has to stay below the packed
// size for the result to be damaged.
QByteArray compressedSnapshotCut(qsizetype keep)
{
    SessionModel model;
    populate(model);
    return CompressedSessionSnapshot(model).left(keep);
}

// Sound zlib around a snapshot that is not.
QByteArray compressedPlain(const QByteArray &plain)
{
    QBuffer source;
    source.setData(plain);
    QBuffer packed;
    packed.open(QIODevice::WriteOnly);
    CompressStream(source, packed);
    return packed.data();
}

// The cases fail at different depths: bytes that are no zlib stream, a stream that stops early, no
// bytes at all, and a stream that unpacks well but holds a broken snapshot. The helper calls in
// this list run while gtest registers the tests, before a test body starts.
INSTANTIATE_TEST_SUITE_P(Files, SnapshotFilesDamaged,
    testing::Values(DamagedFileCase {"not_zlib", QByteArray("this is not a snapshot")},
        DamagedFileCase {"cut_compressed", compressedSnapshotCut(60)},
        DamagedFileCase {"empty", QByteArray()},
        DamagedFileCase {"cut_snapshot",
            compressedPlain(QByteArray::fromHex("02090100") + QByteArray(100, '\0'))}),
    [](const testing::TestParamInfo<DamagedFileCase> &info) {
        return std::string(info.param.name);
    });

// Relies on no file of this name lying in the system's temporary directory.
TEST(SnapshotFiles, LoadOfAMissingFileFails)
{
    SessionModel model;
    QString error;
    EXPECT_FALSE(
        LoadSnapshotFile(model, QDir::temp().filePath(u"no-such-vantrel.bin"_s), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

struct DatabaseNameCase
{
    QString event;
    QString code;
    QString expected;
};

class SnapshotDatabaseName : public testing::TestWithParam<DatabaseNameCase>
{
};

TEST_P(SnapshotDatabaseName, IsCleanedAndCapped)
{
    TSessionInfo info;
    info.EventName = GetParam().event;
    info.SessionCode = GetParam().code;
    EXPECT_EQ(SnapshotDatabaseFileName(info), GetParam().expected);
}

// In the second case "/", ":" and "?" each become "_" while the dots stay; the "_" for "?" and the
// separator before the code give the double underscore. Empty event and code leave just the
// separator. With 100 letters the cap of 80 applies to event, separator and code together, before
// ".db" is added, so "_R" is lost.
INSTANTIATE_TEST_SUITE_P(Names, SnapshotDatabaseName,
    testing::Values(DatabaseNameCase {u"Indy GP"_s, u"R1"_s, u"Indy GP_R1.db"_s},
        DatabaseNameCase {u"../a/b:c?"_s, u"Q"_s, u".._a_b_c__Q.db"_s},
        DatabaseNameCase {QString(), QString(), u"_.db"_s},
        DatabaseNameCase {QString(100, u'e'), u"R"_s, QString(80, u'e') + u".db"_s},
        // The cap falls inside a surrogate pair: the whole character goes.
        DatabaseNameCase {
            QString(79, u'e') + u"\U0001F3C1"_s, u"R"_s, QString(79, u'e') + u".db"_s}));

class TelemetryLogFile : public testing::Test
{
protected:
    // Writes the values one after another with no count in front, numbered from 1, and keeps the
    // file size for the tests. ExtraValuesAreNotRead takes a third of that size as one value, so
    // the values must be equally long, which Numbers of differing digit counts could upset.
    void writeLog(int values)
    {
        QFile file(m_dir.filePath(u"telemetry.log"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < values; ++i) {
            ArrayOfTelemetryData entry;
            entry.Number = QString::number(i + 1);
            TTelemetryData sample;
            sample.Speed = 100.5 + i;
            sample.String528 = u"GPS"_s;
            entry.Samples = {sample, sample};
            TVoskDynamic::WriteTo(file, entry, 1);
        }
        m_size = file.size();
    }

    QTemporaryDir m_dir;
    qint64 m_size = 0;
};

// The log starts with four entries for three cars and the file holds two values. The length
// becomes 3, which drops "cut"; entries 0 and 1 are replaced and entry 2 keeps "old".
TEST_F(TelemetryLogFile, FewerValuesThanCarsLeaveTheRestAsTheyWere)
{
    writeLog(2);
    ArrayOfTelemLog log;
    log.setLength(4);
    log[2].Number = u"old"_s;
    log[3].Number = u"cut"_s;
    QFile file(m_dir.filePath(u"telemetry.log"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LoadTelemetryLog(log, 3, file);
    ASSERT_EQ(log.length(), 3);
    EXPECT_EQ(log[0].Number, u"1"_s);
    EXPECT_EQ(log[1].Number, u"2"_s);
    ASSERT_EQ(log[1].Samples.length(), 2);
    EXPECT_EQ(log[1].Samples[1].Speed, 101.5);
    EXPECT_EQ(log[2].Number, u"old"_s);
}

TEST_F(TelemetryLogFile, ExtraValuesAreNotRead)
{
    writeLog(3);
    ArrayOfTelemLog log;
    QFile file(m_dir.filePath(u"telemetry.log"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LoadTelemetryLog(log, 1, file);
    ASSERT_EQ(log.length(), 1);
    EXPECT_EQ(log[0].Number, u"1"_s);
    // Reading stops right behind the first of three equally long values, so the caller could go on
    // from there.
    EXPECT_EQ(file.pos(), m_size / 3);
}

TEST_F(TelemetryLogFile, ADamagedValueEndsTheReadingSilently)
{
    writeLog(2);
    const QString name = m_dir.filePath(u"telemetry.log"_s);
    // Taking 5 bytes off the end leaves the first value whole and breaks the second.
    QFile::resize(name, m_size - 5);
    ArrayOfTelemLog log;
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LoadTelemetryLog(log, 2, file);
    ASSERT_EQ(log.length(), 2);
    EXPECT_EQ(log[0].Number, u"1"_s);
    // The broken value leaves its entry empty instead of half filled, although the log still gets
    // its full length.
    EXPECT_TRUE(log[1].Number.isEmpty());
    EXPECT_TRUE(log[1].Samples.isEmpty());
}

// The close-time snapshot of one session never takes the file of another.
class SnapshotFileForSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_live.LiveSessionInfo.EventName = u"Grand Prix"_s;
        m_live.LiveSessionInfo.SessionCode = u"Q2"_s;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A snapshot of a session with this code saved under name.
    void saveSession(const QString &name, const QString &code)
    {
        SessionModel other;
        other.LiveSessionInfo.EventName = u"Grand Prix"_s;
        other.LiveSessionInfo.SessionCode = code;
        ASSERT_TRUE(SaveSnapshotFile(other, path(name)));
    }

    QTemporaryDir m_dir;
    SessionModel m_live;
};

TEST_F(SnapshotFileForSessionTest, FreeNameOrSameSessionKeepsTheAutomaticName)
{
    // The name says "Qualifying" while the session code is Q2, so Q1, Q2 and Q3 would all share
    // it. Only the content of an existing file tells whose it is.
    const QString automatic = path(u"Grand Prix_Qualifying.bin"_s);
    EXPECT_EQ(SnapshotFileForSession(automatic, m_live), automatic);
    saveSession(u"Grand Prix_Qualifying.bin"_s, u"Q2"_s); // an earlier close of this session
    EXPECT_EQ(SnapshotFileForSession(automatic, m_live), automatic);

    TSessionInfo read;
    QString error;
    ASSERT_TRUE(ReadSnapshotSessionInfo(automatic, read, &error)) << error.toStdString();
    EXPECT_EQ(read.SessionCode, u"Q2"_s);
    EXPECT_EQ(read.EventName, u"Grand Prix"_s);
}

TEST_F(SnapshotFileForSessionTest, AnotherSessionsFileIsNeverTaken)
{
    const QString automatic = path(u"Grand Prix_Qualifying.bin"_s);
    saveSession(u"Grand Prix_Qualifying.bin"_s, u"Q1"_s);
    // The number goes in front of the extension and starts at 2.
    EXPECT_EQ(SnapshotFileForSession(automatic, m_live), path(u"Grand Prix_Qualifying_2.bin"_s));

    // "_2" holds yet another session; "_3" is this one from an earlier close and is reused.
    saveSession(u"Grand Prix_Qualifying_2.bin"_s, u"Q3"_s);
    saveSession(u"Grand Prix_Qualifying_3.bin"_s, u"Q2"_s);
    EXPECT_EQ(SnapshotFileForSession(automatic, m_live), path(u"Grand Prix_Qualifying_3.bin"_s));

    // The same code at another event is another session.
    m_live.LiveSessionInfo.EventName = u"Spring Race"_s;
    // The three files present all hold "Grand Prix", so none matches now and the first free number
    // is 4. The event compared is the one inside the file, not the one in its name.
    EXPECT_EQ(SnapshotFileForSession(automatic, m_live), path(u"Grand Prix_Qualifying_4.bin"_s));
}

TEST_F(SnapshotFileForSessionTest, DamagedOrUnreadableFilesAreKept)
{
    const QString automatic = path(u"Grand Prix_Qualifying.bin"_s);
    writeFile(automatic, QByteArray("not a snapshot"));
    SessionModel saved;
    // Copies the identity of the live session, so the file below would count as its own if it
    // could be read to the end.
    saved.LiveSessionInfo = m_live.LiveSessionInfo;
    QByteArray cut = CompressedSessionSnapshot(saved);
    cut.chop(cut.size() / 2);
    writeFile(path(u"Grand Prix_Qualifying_2.bin"_s), cut); // this session's, but truncated
    // A directory also occupies the name, so the search has to pass over it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"Grand Prix_Qualifying_3.bin"_s)); // not a file at all

    EXPECT_EQ(SnapshotFileForSession(automatic, m_live), path(u"Grand Prix_Qualifying_4.bin"_s));
    TSessionInfo read;
    QString error;
    EXPECT_FALSE(ReadSnapshotSessionInfo(automatic, read, &error));
    EXPECT_FALSE(error.isEmpty());
    // Neither choosing a name nor the failed read may alter the damaged file.
    EXPECT_EQ(readAll(automatic), QByteArray("not a snapshot"));
}

} // namespace vantrel
