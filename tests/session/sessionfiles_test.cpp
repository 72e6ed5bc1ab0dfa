#include "model/recordfields.h"
#include "model/sessionsnapshot.h"
#include "model/voskdynamic.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "store/snapshotfiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <map>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

QByteArray entryLog()
{
    QFile file(QStringLiteral(VANTREL_ENTRY_LOG));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A workstation with the real decoder, its own folder and an empty session database there.
struct Station
{
    Station()
    {
        live.setFolders(LiveSessionFolders::allIn(dir.path()));
        live.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0)); });
        live.openDatabase(dir.filePath(u"session.db"_s), false);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void decodeEntries()
    {
        live.input().append(entryLog());
        live.decodeBuffered();
    }
    int64_t cars()
    {
        const QMutexLocker lock(&live.input().InputLock);
        return live.model().LiveCompetitors.length();
    }
    QByteArray snapshot()
    {
        const QMutexLocker lock(&live.input().InputLock);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(SaveSessionSnapshot(live.model(), buffer));
        return bytes;
    }
    qsizetype compressedSize()
    {
        const QMutexLocker lock(&live.input().InputLock);
        return CompressedSessionSnapshot(live.model()).size();
    }
    QStringList announced() { return live.announcements().lines(); }

    QTemporaryDir dir;
    HeadlessSessionEvents events;
    LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
};

// The announcement of a load or save: the text, the file, the seconds taken and the time.
QRegularExpression announcementOf(const QString &text, const QString &file)
{
    return QRegularExpression(u"^"_s + QRegularExpression::escape(text + u" "_s + file)
        + u" \\(\\d+\\.\\d{3}s\\) @ 2024-05-01 12:00:00$"_s);
}

// The race order of a loaded session: car number and rank.
std::map<QString, int32_t> ranksOf(Station &station)
{
    const QMutexLocker lock(&station.live.input().InputLock);
    std::map<QString, int32_t> ranks;
    for (const TCompetitorInfo &car : station.live.model().LiveCompetitors)
        ranks[car.Number] = car.Rank;
    return ranks;
}

// A saved session loaded on another workstation keeps its race order (the orders are rebuilt
// from the loaded header, not from the one it replaced) and works in a database of its own
// named after it; saving and loading it again changes nothing more.
TEST(SessionFiles, LoadedSessionKeepsItsOrderAndSavesAsLoaded)
{
    Station server;
    server.decodeEntries();
    ASSERT_GT(server.cars(), 0);
    const QString saved = server.path(u"race.bin"_s);
    ASSERT_TRUE(server.live.saveSessionStream(saved));
    EXPECT_TRUE(server.announced().first().contains(announcementOf(u"Session Saved"_s, saved)))
        << server.announced().first().toStdString();
    EXPECT_FALSE(server.live.sessionUnsaved());

    Station copy;
    QString error;
    ASSERT_TRUE(copy.live.loadSessionStream(saved, &error)) << error.toStdString();
    // Car 1 leads on laps, car 3 crossed the line before car 2 on the same lap.
    const std::map<QString, int32_t> raceOrder {{u"1"_s, 1}, {u"2"_s, 3}, {u"3"_s, 2}};
    EXPECT_EQ(ranksOf(server), raceOrder);
    EXPECT_EQ(ranksOf(copy), raceOrder);
    EXPECT_EQ(QFileInfo(copy.live.sessionDatabaseFile()).fileName(), u"Test Event_24R.db"_s);
    EXPECT_TRUE(copy.announced().first().contains(announcementOf(u"Session Loaded"_s, saved)))
        << copy.announced().first().toStdString();
    EXPECT_EQ(copy.announced().at(1), u"Session Loading "_s + saved + u" @ 2024-05-01 12:00:00"_s);

    const QString again = copy.path(u"again.bin"_s);
    ASSERT_TRUE(copy.live.saveSessionStream(again));
    Station third;
    ASSERT_TRUE(third.live.loadSessionStream(again, &error)) << error.toStdString();
    EXPECT_EQ(third.snapshot(), copy.snapshot());
}

struct LoadPathCase
{
    const char *name;
    bool snapshotPath;
};

class LoadSessionPath : public testing::TestWithParam<LoadPathCase>
{
};

// Only a file ending exactly in ".bin" is read as a snapshot; any other name rebuilds the last
// session of the database already open (here an empty one), whatever the file holds.
TEST_P(LoadSessionPath, FollowsTheExactExtension)
{
    const LoadPathCase &c = GetParam();
    Station server;
    server.decodeEntries();
    const QString file = server.path(QString::fromLatin1(c.name));
    ASSERT_TRUE(server.live.saveSessionStream(file));

    Station station;
    const QString database = station.live.sessionDatabaseFile();
    station.live.loadSessionStream(file);
    EXPECT_EQ(station.cars(), c.snapshotPath ? server.cars() : 0);
    EXPECT_EQ(station.live.sessionDatabaseFile() == database, !c.snapshotPath);
    EXPECT_TRUE(
        station.announced().contains(u"Session Loading "_s + file + u" @ 2024-05-01 12:00:00"_s));
}

INSTANTIATE_TEST_SUITE_P(Names, LoadSessionPath,
    testing::Values(LoadPathCase {"race.bin", true}, LoadPathCase {"RACE.BIN", false},
        LoadPathCase {"race.Bin", false}, LoadPathCase {"race.db", false},
        LoadPathCase {"race.bin.old", false}),
    [](const testing::TestParamInfo<LoadPathCase> &info) {
        QString name = QString::fromLatin1(info.param.name);
        return name.replace(u'.', u'_').toStdString();
    });

TEST(SessionFiles, DamagedSnapshotLeavesTheSessionAndSaysSo)
{
    Station station;
    station.decodeEntries();
    const QByteArray before = station.snapshot();
    const QString database = station.live.sessionDatabaseFile();
    const QString file = station.path(u"damaged.bin"_s);
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("x\x9c not a zlib stream");
    damaged.close();

    QString error;
    EXPECT_FALSE(station.live.loadSessionStream(file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(station.snapshot(), before);
    EXPECT_EQ(station.live.sessionDatabaseFile(), database);
    EXPECT_TRUE(station.announced().first().contains(announcementOf(u"Session NOT Loaded"_s, file)))
        << station.announced().first().toStdString();
    EXPECT_FALSE(station.live.processor().inputBusy().isSet());
}

// Files may grow no larger than limit bytes while it lives; a write past it fails as on a full
// disk instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
};

// A save that cannot write its compressed file keeps the previous file as it was, leaves no
// partial file beside it, says so, and the session stays unsaved.
TEST(SessionFiles, FailedCompressionKeepsThePreviousFile)
{
    Station station;
    const QString file = station.path(u"race.bin"_s);
    ASSERT_TRUE(station.live.saveSessionStream(file)); // an empty session: a small file
    const QByteArray previous = fileBytes(file);
    station.decodeEntries();
    station.live.setSessionUnsaved(true);
    ASSERT_GT(station.compressedSize(), previous.size());

    bool saved = true;
    {
        const FileSizeLimit limit(rlim_t(previous.size()));
        saved = station.live.saveSessionStream(file);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(fileBytes(file), previous);
    EXPECT_EQ(
        QDir(station.dir.path()).entryList({u"race*"_s}, QDir::Files), QStringList {u"race.bin"_s});
    EXPECT_TRUE(station.announced().first().contains(
        announcementOf(u"COMPRESS ERROR: Session NOT Saved"_s, file)))
        << station.announced().first().toStdString();
    EXPECT_TRUE(station.live.sessionUnsaved());
}

// An automatic save of a session that has no names at all still has a file: ".bin" beside the
// session database.
TEST(SessionFiles, AutomaticNameOfAnUnnamedSession)
{
    Station station;
    EXPECT_EQ(station.live.automaticSnapshotFile(), station.path(u".bin"_s));
}

// Closing the session's raw log saves the session under its automatic name beside the database.
TEST(SessionFiles, ClosingTheSessionLogSavesTheSession)
{
    Station station;
    station.live.createInputThread(station.path(u"vantrel.ini"_s));
    station.decodeEntries();
    const QString automatic = station.live.automaticSnapshotFile();
    EXPECT_EQ(QFileInfo(automatic).dir(), QDir(station.dir.path()));
    EXPECT_TRUE(QFileInfo(automatic).fileName().startsWith(u"Test Event_"_s))
        << automatic.toStdString();
    station.live.closeSessionLog();
    EXPECT_TRUE(station.announced().first().contains(announcementOf(u"Session Saved"_s, automatic)))
        << station.announced().first().toStdString();
    Station copy;
    ASSERT_TRUE(copy.live.loadSessionStream(automatic));
    EXPECT_EQ(copy.cars(), station.cars());
}

// Load Telemetry reads one telemetry entry per car of the field and says so; a file that cannot
// be opened is reported and changes nothing.
TEST(SessionFiles, LoadTelemetryTakesOneEntryPerCar)
{
    Station station;
    station.decodeEntries();
    const int64_t cars = station.cars();
    ASSERT_GT(cars, 1);
    const QString file = station.path(u"telemetry.log"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ArrayOfTelemetryData entry;
        entry.Number = u"7"_s;
        TTelemetryData sample;
        sample.Speed = 180.5;
        entry.Samples = {sample};
        TVoskDynamic::WriteTo(out, entry, 1); // one entry: the rest of the field stays empty
    }

    EXPECT_FALSE(station.live.loadTelemetry(station.path(u"missing.log"_s)));
    ASSERT_TRUE(station.live.loadTelemetry(file));
    EXPECT_TRUE(
        station.announced().first().contains(announcementOf(u"Session Telemetry Loaded"_s, file)))
        << station.announced().first().toStdString();
    const QMutexLocker lock(&station.live.input().InputLock);
    const ArrayOfTelemLog &log = station.live.model().TelemetryLog;
    ASSERT_EQ(log.length(), cars);
    EXPECT_EQ(log[0].Number, u"7"_s);
    ASSERT_EQ(log[0].Samples.length(), 1);
    EXPECT_EQ(log[0].Samples[0].Speed, 180.5);
    EXPECT_TRUE(log[1].Samples.isEmpty());
}

} // namespace
} // namespace vantrel
