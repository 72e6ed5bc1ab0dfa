#include "feedserver.h"
#include "linepacing.h"
#include "racegenerator.h"

#include "analysis/trackmap/mapfilereader.h"
#include "platform/win1252.h"
#include "support/testfiles.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

std::vector<QByteArray> fieldsOf(const QByteArray &line)
{
    std::vector<QByteArray> fields;
    for (const QByteArray &field : line.chopped(2).split('\xA6'))
        fields.push_back(field);
    return fields;
}

std::vector<QByteArray> linesOf(const QByteArray &feed)
{
    std::vector<QByteArray> lines;
    qsizetype from = 0;
    while (from < feed.size()) {
        const qsizetype end = feed.indexOf('\n', from) + 1;
        lines.push_back(feed.mid(from, (end > 0 ? end : feed.size()) - from));
        from = end > 0 ? end : feed.size();
    }
    return lines;
}

const GeneratedSession &demo()
{
    static const GeneratedSession session = GenerateSession(SimOptions::demoRace());
    return session;
}

int runProgram(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(vantrel::test::ProcessDeadlineMs))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitCode();
}

} // namespace

// The repository's demo race is exactly what its documented command makes, so the command in
// the README stays true and the bundled race changes only on purpose.
TEST(FeedSimulator, BundledDemoRaceIsWhatItsCommandWrites)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString written = out.filePath(u"demo_race.log"_s);
    ASSERT_EQ(
        runProgram(QStringLiteral(VANTREL_FEEDSIM_EXE), {u"--demo"_s, u"--write"_s, written}), 0);
    const QByteArray bundled = test::FileContents(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_FALSE(bundled.isEmpty());
    EXPECT_TRUE(test::FileContents(written) == bundled);
    EXPECT_TRUE(demo().feed == bundled);
    EXPECT_LT(bundled.size(), 4 << 20);
}

// The full race the command writes is in the server's 0.1 ms as every other race, and in
// milliseconds only when --ms says so.
TEST(FeedSimulator, FullRaceFollowsTheDefaultUnit)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const int32_t unitsPerMs : {10, 1}) {
        const QString written = out.filePath(u"full%1.log"_s.arg(unitsPerMs));
        QStringList arguments {u"--full-race"_s, u"--laps"_s, u"3"_s, u"--write"_s, written};
        if (unitsPerMs == 1)
            arguments << u"--ms"_s;
        ASSERT_EQ(runProgram(QStringLiteral(VANTREL_FEEDSIM_EXE), arguments), 0);
        SimOptions options = SimOptions::fullRace();
        options.laps = 3;
        options.unitsPerMs = unitsPerMs;
        EXPECT_TRUE(test::FileContents(written) == GenerateSession(options).feed) << unitsPerMs;
    }
}

// The bundled demo track map is what its command writes, and it reads as one point per metre of
// the 2.4-mile lap (152,064 inches: 3,862 points, last index a multiple of 3, so no padding) with
// the timing lines named where the feed puts them: I1 at 51,701 in = 1,313 m, I2 at 2,665 m.
TEST(FeedSimulator, BundledDemoTrackMapIsWhatItsCommandWrites)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString written = out.filePath(u"track.csv"_s);
    ASSERT_EQ(
        runProgram(QStringLiteral(VANTREL_FEEDSIM_EXE), {u"--demo"_s, u"--map"_s, written}), 0);
    const QByteArray map = test::FileContents(QStringLiteral(VANTREL_DEMO_MAP));
    const QByteArray pit = test::FileContents(QStringLiteral(VANTREL_DEMO_PIT_MAP));
    EXPECT_TRUE(test::FileContents(written) == map);
    EXPECT_TRUE(test::FileContents(out.filePath(u"track_Pit.csv"_s)) == pit);

    const QList<QByteArray> lines = map.split('\n');
    ASSERT_GT(lines.size(), 2665);
    EXPECT_TRUE(lines[0].startsWith("SF,0,"));
    EXPECT_TRUE(lines[1313].startsWith("I1,1313,"));
    EXPECT_TRUE(lines[2665].startsWith("I2,2665,"));

    for (const bool pitLane : {false, true}) {
        QByteArray bytes = pitLane ? pit : map;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const MapPolylineRead read = ReadMapPolyline(buffer, pitLane);
        ASSERT_EQ(read.outcome, MapPolylineRead::Outcome::Read) << pitLane;
        ASSERT_EQ(read.points.length(), 3862) << pitLane;
        EXPECT_DOUBLE_EQ(read.points[3861].Distance, 3861);
    }
    // Inside the track between pit-in and pit-out (231 m), on it elsewhere.
    const QList<QByteArray> pitLines = pit.split('\n');
    EXPECT_NE(pitLines[100], lines[100]);
    EXPECT_EQ(pitLines[2000], lines[2000]);
}

TEST(FeedSimulator, SameSeedGivesTheSameBytesAnotherSeedAnotherRace)
{
    SimOptions options = SimOptions::demoRace();
    options.cars = 8;
    options.laps = 6;
    const GeneratedSession first = GenerateSession(options);
    EXPECT_TRUE(GenerateSession(options).feed == first.feed);
    options.seed += 1;
    EXPECT_FALSE(GenerateSession(options).feed == first.feed);
}

// Every line is one record in the server's framing, the server's $V first, and the demo race
// carries every kind of record the decoder reads.
TEST(FeedSimulator, DemoRaceIsWellFramedAndCarriesEveryRecordKind)
{
    const std::vector<QByteArray> lines = linesOf(demo().feed);
    ASSERT_FALSE(lines.empty());
    const std::vector<QByteArray> version = fieldsOf(lines.front());
    ASSERT_EQ(version.size(), 8u);
    EXPECT_EQ(version[0], "$V");
    EXPECT_EQ(version[7], "1.4.0");
    for (const QByteArray &line : lines) {
        ASSERT_TRUE(line.endsWith("\r\n")) << line.toStdString();
        ASSERT_TRUE(line.startsWith('$')) << line.toStdString();
        ASSERT_EQ(line.count('\r'), 1) << line.toStdString();
        if (!line.startsWith("$Tessor:")) {
            ASSERT_EQ(line[2], '\xA6') << line.toStdString();
        }
    }
    EXPECT_EQ(int64_t(lines.size()), demo().records);

    std::set<QByteArray> kinds;
    for (const auto &[kind, count] : demo().recordsByKind) {
        if (count > 0)
            kinds.insert(kind);
    }
    const std::set<QByteArray> expected = {"$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I",
        "$L", "$M", "$N", "$O", "$P", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "DRIVERID"};
    EXPECT_EQ(kinds, expected);
}

// The accented names go out in the feed's 8-bit code page, one of them with a letter that only
// Windows-1252 has (0x9A).
TEST(FeedSimulator, NamesAreSentInTheWesternCodePage)
{
    bool accented = false;
    bool windowsOnly = false;
    for (const SimCar &car : demo().cars) {
        for (const char c : car.driver) {
            accented = accented || uchar(c) >= 0xC0;
            windowsOnly = windowsOnly || (uchar(c) >= 0x80 && uchar(c) < 0xA0);
        }
    }
    EXPECT_TRUE(accented);
    SimOptions many = SimOptions::demoRace();
    many.cars = 99;
    for (const SimCar &car : GenerateSession(many).cars)
        windowsOnly = windowsOnly || car.driver.contains('\x9A');
    EXPECT_TRUE(windowsOnly);
    EXPECT_EQ(decodeWindows1252(QByteArray("Tom\xe1\x9a")), u"Tom\u00e1\u0161"_s);
}

struct RaceCase
{
    const char *name;
    SimOptions::Track track;
    char session;
    int32_t cars;
    int32_t laps;
    bool caution;
    const char *flags; // the flag periods in order
    bool pitStops;
    bool qualifyingRecords;
};

class GeneratedRaces : public testing::TestWithParam<RaceCase>
{
};

// The leader runs the laps asked for, every car is classified behind it, the flag periods come
// in their order and pit stops are made only in races.
TEST_P(GeneratedRaces, FollowTheirOptions)
{
    const RaceCase &c = GetParam();
    SimOptions options;
    options.seed = 7;
    options.track = c.track;
    options.sessionType = c.session;
    options.cars = c.cars;
    options.laps = c.laps;
    options.caution = c.caution;
    const GeneratedSession session = GenerateSession(options);

    ASSERT_EQ(int32_t(session.cars.size()), c.cars);
    std::string flags;
    for (const SimFlagPeriod &period : session.flags)
        flags += period.status;
    EXPECT_EQ(flags, c.flags);
    std::set<int32_t> ranks;
    int32_t stops = 0;
    for (const SimCar &car : session.cars) {
        EXPECT_LE(car.laps, c.laps) << car.number.toStdString();
        EXPECT_GE(car.laps, c.laps / 2) << car.number.toStdString();
        // A race's winner has run every lap; outside a race the fastest car need not have.
        if (car.finishRank == 1 && c.session == 'R') {
            EXPECT_EQ(car.laps, c.laps);
        }
        ranks.insert(car.finishRank);
        stops += int32_t(car.pitLaps.size());
        EXPECT_EQ(car.pitLaps.size(), car.pitStopMs.size());
        EXPECT_EQ(car.pitLaneCrossings, 3 * int64_t(car.pitLaps.size()));
    }
    EXPECT_EQ(int32_t(ranks.size()), c.cars);
    EXPECT_EQ(stops > 0, c.pitStops);
    EXPECT_EQ(session.recordsByKind.count("$Q") > 0, c.qualifyingRecords);
}

INSTANTIATE_TEST_SUITE_P(Options, GeneratedRaces,
    testing::Values(
        RaceCase {"RoadRace", SimOptions::Track::Road, 'R', 12, 8, true, "GYGK", true, false},
        RaceCase {"NoCaution", SimOptions::Track::Road, 'R', 6, 5, false, "GK", true, false},
        RaceCase {"ShortRace", SimOptions::Track::Road, 'R', 3, 2, true, "GK", false, false},
        RaceCase {"Oval", SimOptions::Track::Oval, 'R', 10, 30, true, "GYGK", true, false},
        RaceCase {"Qualifying", SimOptions::Track::Road, 'Q', 5, 4, true, "GK", false, true},
        RaceCase {"Practice", SimOptions::Track::Oval, 'P', 4, 3, true, "GK", false, false},
        RaceCase {"OneCar", SimOptions::Track::Road, 'R', 1, 3, true, "GK", true, false}),
    [](const testing::TestParamInfo<RaceCase> &info) { return std::string(info.param.name); });

// A timing server's runs differ: each seed, session and track makes a run id of its own, the
// same options the same one again. Two races fed one after the other under the same session code
// are two sessions: the replay ends with the second race's cars only.
TEST(FeedSimulator, EachRaceIsARunOfItsOwn)
{
    const auto runIdOf = [](const GeneratedSession &session) {
        for (const QByteArray &line : linesOf(session.feed)) {
            if (line.startsWith("$R"))
                return fieldsOf(line).at(2);
        }
        return QByteArray();
    };
    SimOptions road = SimOptions::demoRace();
    road.cars = 6;
    road.laps = 3;
    SimOptions oval = road;
    oval.track = SimOptions::Track::Oval;
    oval.cars = 5;
    oval.seed = 11;
    SimOptions reseeded = road;
    reseeded.seed += 1;
    SimOptions qualifying = road;
    qualifying.sessionType = 'Q';
    SimOptions secondRace = road;
    secondRace.sessionCode = "R2";
    std::set<QByteArray> ids;
    for (const SimOptions &options : {road, oval, reseeded, qualifying, secondRace}) {
        const QByteArray id = runIdOf(GenerateSession(options));
        EXPECT_EQ(id, runIdOf(GenerateSession(options)));
        EXPECT_NE(id.toLongLong(nullptr, 16), 0) << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 5U);

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = out.filePath(u"two.log"_s);
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GenerateSession(road).feed + GenerateSession(oval).feed);
    }
    QString summary;
    ASSERT_EQ(
        runProgram(QStringLiteral(VANTREL_REPLAY_EXE), {log, u"--out"_s, out.path()}, &summary), 0);
    EXPECT_TRUE(summary.contains(u"Cars: 5\n"_s)) << summary.toStdString();
}

// The demo race is a race worth watching: a caution that bunches the field, pit stops, a car
// lapped after a long stop and the lead changing hands.
// The full race is run on fuel, as a real one: the program's default tank (18.5 US gallons at
// 3.25 miles per gallon) lasts 24 laps of the 2.5-mile oval, and the first tank also runs the
// pace laps. A car stops when its tank needs it, or earlier only under the caution, and never
// for a tank that still reaches the finish.
TEST(FeedSimulator, FullRaceStopsWhenTheTankNeedsIt)
{
    constexpr int32_t TankLaps = 24;
    const GeneratedSession session = GenerateSession(SimOptions::fullRace());
    // The laps run under yellow: a stop there may come early.
    int32_t yellowFrom = -1;
    int32_t yellowTo = -1;
    for (size_t i = 0; i < session.flags.size(); ++i) {
        if (session.flags[i].status == 'Y') {
            yellowFrom = session.flags[i].leaderLap;
            yellowTo = i + 1 < session.flags.size() ? session.flags[i + 1].leaderLap + 1 : 200;
        }
    }
    ASSERT_GT(yellowFrom, 0);
    int32_t finishers = 0;
    for (const SimCar &car : session.cars) {
        SCOPED_TRACE(car.number.toStdString());
        int32_t from = 0;
        for (const int32_t lap : car.pitLaps) {
            const int32_t stint = lap - from;
            EXPECT_LE(stint, from == 0 ? TankLaps - 2 : TankLaps) << "stop on lap " << lap;
            if (lap < yellowFrom || lap > yellowTo + 1) {
                EXPECT_GE(stint, from == 0 ? TankLaps - 4 : TankLaps - 2) << "stop on lap " << lap;
            }
            from = lap;
        }
        EXPECT_LE(car.laps - from, TankLaps) << "the last stint";
        if (car.laps >= 180) {
            ++finishers;
            EXPECT_GE(car.pitLaps.size(), 7u);
            EXPECT_LE(car.pitLaps.size(), 9u);
        }
    }
    EXPECT_GT(finishers, 10);
}

TEST(FeedSimulator, DemoRaceHasLappedCarsPitStopsAndLeadChanges)
{
    const GeneratedSession &session = demo();
    EXPECT_GE(session.leadChanges, 1);
    int32_t lapped = 0;
    for (const SimCar &car : session.cars) {
        EXPECT_FALSE(car.pitLaps.empty()) << car.number.toStdString();
        lapped += car.laps < 10 ? 1 : 0;
    }
    EXPECT_GE(lapped, 1);
    ASSERT_EQ(session.flags.size(), 4u);
    // The first ten cars at the first intermediate on the lap before the yellow and on the last
    // lap under it: the field has closed up behind the safety car.
    std::map<QByteArray, std::vector<int64_t>> times;
    for (const QByteArray &line : linesOf(session.feed)) {
        const std::vector<QByteArray> f = fieldsOf(line);
        if (f[0] == "$L" && f[6] == "I1")
            times[f[4]].push_back(f[8].toLongLong(nullptr, 16));
    }
    const auto spreadOfTen = [&](size_t crossing) {
        std::vector<int64_t> at;
        for (const auto &[car, list] : times) {
            if (list.size() > crossing)
                at.push_back(list[crossing]);
        }
        std::sort(at.begin(), at.end());
        return at.size() >= 10 ? at[9] - at[0] : int64_t(-1);
    };
    const int64_t green = spreadOfTen(3); // lap 4, before the yellow
    const int64_t yellow = spreadOfTen(5); // lap 6, the last under yellow
    ASSERT_GT(green, 0);
    ASSERT_GT(yellow, 0);
    EXPECT_EQ(yellow, 9 * 7000); // nose to tail, 0.7 s apart (times in 0.1 ms)
    EXPECT_LT(yellow, green);
}

struct PacingCase
{
    const char *name;
    int32_t unitsPerMs;
    std::vector<QByteArray> lines;
    std::vector<int64_t> ms;
};

class LogPacing : public testing::TestWithParam<PacingCase>
{
};

TEST_P(LogPacing, TimesEachLineByTheRecordsBeforeIt)
{
    const PacingCase &c = GetParam();
    QByteArray log;
    for (const QByteArray &line : c.lines)
        log += line;
    const std::vector<PacedLine> paced = PaceLog(log, c.unitsPerMs);
    ASSERT_EQ(paced.size(), c.ms.size());
    for (size_t i = 0; i < paced.size(); ++i) {
        EXPECT_EQ(paced[i].ms, c.ms[i]) << i;
        EXPECT_EQ(paced[i].bytes, c.lines[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, LogPacing,
    testing::Values(PacingCase {"HeartbeatCrossingAndLap", 1,
                        {"$E\xa6N\xa6"
                         "1\xa6R1\xa6"
                         "7\r\n",
                            "$H\xa6N\xa6"
                            "1\xa6R1\xa6G\xa6"
                            "0\xa6"
                            "3E8\r\n",
                            "$A\xa6N\xa6"
                            "1\r\n",
                            "$L\xa6N\xa6"
                            "1\xa6R1\xa6"
                            "7\xa6"
                            "1\xa6SF\xa6"
                            "A\xa6"
                            "7D0\r\n",
                            "$C\xa6N\xa6x\xa6R1\xa6"
                            "1\xa6"
                            "7\xa6"
                            "1\xa6"
                            "1\xa6"
                            "BB8\r\n"},
                        {0, 0, 0, 1000, 2000}},
        // A late crossing does not turn the clock back; a big step back is a new session whose
        // clock goes on from where the last one stood.
        PacingCase {"LateCrossingAndNewSession", 1,
            {"$H\xa6N\xa6"
             "1\xa6R1\xa6G\xa6"
             "0\xa6"
             "2710\r\n",
                "$L\xa6N\xa6"
                "1\xa6R1\xa6"
                "7\xa6"
                "1\xa6SF\xa6"
                "A\xa6"
                "2328\r\n",
                "$H\xa6N\xa6"
                "1\xa6R1\xa6G\xa6"
                "0\xa6"
                "124F8\r\n",
                "*** New Session\r\n",
                "$H\xa6N\xa6"
                "1\xa6Q1\xa6G\xa6"
                "0\xa6"
                "0\r\n",
                "$H\xa6N\xa6"
                "1\xa6Q1\xa6G\xa6"
                "0\xa6"
                "1F4\r\n"},
            {0, 0, 65000, 65000, 65000, 65500}},
        // Damaged or foreign values leave the clock alone; the last line may lack its end.
        // The server's 0.1 ms unit.
        PacingCase {"TenthsOfAMillisecond", 10,
            {"$H\xa6N\xa6"
             "1\xa6R1\xa6G\xa6"
             "0\xa6"
             "2710\r\n",
                "$L\xa6N\xa6"
                "1\xa6R1\xa6"
                "7\xa6"
                "1\xa6SF\xa6"
                "A\xa6"
                "4E20\r\n"},
            {0, 1000}},
        PacingCase {"DamagedFieldsAndOpenLastLine", 1,
            {"$H\xa6N\xa6"
             "1\xa6R1\xa6G\xa6"
             "0\xa6"
             "64\r\n",
                "$H\xa6N\xa6"
                "1\xa6R1\xa6G\xa6"
                "0\xa6zz\r\n",
                "$L\xa6N\xa6"
                "1\xa6R1\xa6"
                "7\xa6-1\xa6SF\xa6"
                "A\xa6"
                "5F5E1000000\r\n",
                "$H\xa6short\r\n",
                "$H\xa6N\xa6"
                "1\xa6R1\xa6G\xa6"
                "0\xa6"
                "C8"},
            {0, 0, 0, 0, 100}}),
    [](const testing::TestParamInfo<PacingCase> &info) { return std::string(info.param.name); });

namespace {

// Reads from the socket while the server's events run, until the bytes are in or time is up.
QByteArray receive(QTcpSocket &socket, qsizetype bytes, int milliseconds)
{
    QByteArray received;
    const QDeadlineTimer deadline(milliseconds);
    while (received.size() < bytes && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        received += socket.readAll();
    }
    return received;
}

} // namespace

// Each client gets the whole log from its first line, also one that connects after another
// has been served.
TEST(FeedServerTest, EveryClientGetsTheWholeLogFromTheStart)
{
    const QByteArray log = demo().feed;
    FeedServer server(PaceLog(log), 0);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)) << server.errorString().toStdString();
    QTcpSocket first;
    QTcpSocket second;
    first.connectToHost(QHostAddress::LocalHost, server.serverPort());
    second.connectToHost(QHostAddress::LocalHost, server.serverPort());
    EXPECT_TRUE(receive(first, log.size(), 30000).startsWith(log));
    EXPECT_TRUE(receive(second, log.size(), 30000).startsWith(log));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, server.serverPort());
    EXPECT_TRUE(receive(late, log.size(), 30000).startsWith(log));
}

// Once the log is out the connection stays open and the last heartbeat comes again, so the
// client's idle watchdog does not drop it.
TEST(FeedServerTest, AfterTheLogTheLastHeartbeatRepeats)
{
    const QByteArray beat = "$H\xa6N\xa6"
                            "1\xa6R1\xa6G\xa6"
                            "0\xa6"
                            "0\r\n";
    const QByteArray entry = "$E\xa6N\xa6"
                             "1\xa6R1\xa6"
                             "7\r\n";
    FeedServer server(PaceLog(beat + entry), 0);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    EXPECT_TRUE(receive(client, beat.size() + entry.size(), 30000) == beat + entry);
    EXPECT_TRUE(receive(client, beat.size() * 2, 30000) == beat + beat);
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
}

// At real time a line an hour into the session waits for its hour.
TEST(FeedServerTest, LinesWaitForTheirTime)
{
    const QByteArray now = "$H\xa6N\xa6"
                           "1\xa6R1\xa6G\xa6"
                           "0\xa6"
                           "0\r\n";
    const QByteArray later = "$H\xa6N\xa6"
                             "2\xa6R1\xa6G\xa6"
                             "0\xa6"
                             "36EE80\r\n";
    FeedServer server(PaceLog(now + later), 1);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    EXPECT_TRUE(receive(client, now.size(), 30000) == now);
    EXPECT_TRUE(receive(client, 1, 300).isEmpty());
}

namespace {

struct Replayed
{
    QString summary;
    QString database;
};

QVariant scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

} // namespace

// The demo race through the headless replayer: every car, lap, pit stop and flag period that was
// generated is in the session database.
TEST(FeedSimulator, ReplayedDemoRaceFillsTheSessionTables)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = out.filePath(u"demo.log"_s);
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(demo().feed);
    }
    QString summary;
    ASSERT_EQ(
        runProgram(QStringLiteral(VANTREL_REPLAY_EXE), {log, u"--out"_s, out.path()}, &summary), 0);
    const GeneratedSession &race = demo();
    int64_t laps = 0;
    for (const SimCar &car : race.cars)
        laps += car.laps;
    EXPECT_TRUE(summary.contains(u"Not decoded yet: -\n"_s)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"Cars: %1\n"_s.arg(race.cars.size()))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"Laps: %1\n"_s.arg(laps))) << summary.toStdString();

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"demo"_s);
        db.setDatabaseName(out.filePath(u"Harrow Bay Classic_R1.db"_s));
        ASSERT_TRUE(db.open());
        EXPECT_EQ(
            scalar(db, u"SELECT COUNT(*) FROM \"Competitors\""_s).toInt(), int(race.cars.size()));
        EXPECT_EQ(scalar(db, u"SELECT COUNT(*) FROM \"Session\""_s).toInt(), int(race.cars.size()));
        for (const SimCar &car : race.cars) {
            const std::string which = car.number.toStdString();
            QSqlQuery entry(db);
            entry.prepare(u"SELECT \"FullName\", \"Class\", \"TeamName\" FROM \"Competitors\" "
                          "WHERE \"Number\" = ?"_s);
            entry.addBindValue(QString::fromLatin1(car.number));
            ASSERT_TRUE(entry.exec() && entry.next()) << which;
            EXPECT_EQ(entry.value(0).toString(), decodeWindows1252(car.driver)) << which;
            EXPECT_EQ(entry.value(1).toString(), QString::fromLatin1(car.className)) << which;
            EXPECT_EQ(entry.value(2).toString(), decodeWindows1252(car.team)) << which;

            QSqlQuery result(db);
            result.prepare(u"SELECT \"Laps\", \"PitStops\", \"LastPitLap\", \"StartPosition\", "
                           "\"Rank\" FROM \"Session\" WHERE \"Number\" = ?"_s);
            result.addBindValue(QString::fromLatin1(car.number));
            ASSERT_TRUE(result.exec() && result.next()) << which;
            EXPECT_EQ(result.value(0).toInt(), car.laps) << which;
            EXPECT_EQ(result.value(1).toInt(), int(car.pitLaps.size())) << which;
            EXPECT_EQ(result.value(2).toInt(), car.pitLaps.empty() ? 0 : car.pitLaps.back())
                << which;
            EXPECT_EQ(result.value(3).toInt(), car.startPosition) << which;
            EXPECT_EQ(result.value(4).toInt(), car.finishRank) << which;

            // One SessionLog row per completed lap, the pit laps marked as such.
            QSqlQuery lapRows(db);
            lapRows.prepare(u"SELECT \"Laps\", \"LapStatus\" FROM \"SessionLog\" "
                            "WHERE \"Number\" = ? AND \"Laps\" > 0 ORDER BY \"Laps\""_s);
            lapRows.addBindValue(QString::fromLatin1(car.number));
            ASSERT_TRUE(lapRows.exec()) << which;
            std::vector<int32_t> lapsSeen;
            std::vector<int32_t> pitLapsSeen;
            while (lapRows.next()) {
                lapsSeen.push_back(lapRows.value(0).toInt());
                if (lapRows.value(1).toString() == u"P"_s)
                    pitLapsSeen.push_back(lapRows.value(0).toInt());
            }
            std::vector<int32_t> expectedLaps;
            for (int32_t lap = 1; lap <= car.laps; ++lap)
                expectedLaps.push_back(lap);
            EXPECT_EQ(lapsSeen, expectedLaps) << which;
            EXPECT_EQ(pitLapsSeen, car.pitLaps) << which;

            QSqlQuery crossings(db);
            crossings.prepare(u"SELECT COUNT(*), SUM(\"TimeLine\" IN ('PI', 'SFP', 'PO')) "
                              "FROM \"LineCrossingLog\" WHERE \"Number\" = ?"_s);
            crossings.addBindValue(QString::fromLatin1(car.number));
            ASSERT_TRUE(crossings.exec() && crossings.next()) << which;
            EXPECT_EQ(crossings.value(0).toLongLong(), car.crossings) << which;
            EXPECT_EQ(crossings.value(1).toLongLong(), car.pitLaneCrossings) << which;
        }

        QSqlQuery flags(db);
        ASSERT_TRUE(flags.exec(u"SELECT \"TrackStatus\" FROM \"FlagTimes\" ORDER BY \"IDX\""_s));
        QStringList periods;
        while (flags.next())
            periods << flags.value(0).toString();
        EXPECT_EQ(periods, (QStringList {u"G"_s, u"Y"_s, u"G"_s, u"K"_s}));
    }
    QSqlDatabase::removeDatabase(u"demo"_s);
}
