#include "bridgeserver.h"
#include "racegenerator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <algorithm>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

const GeneratedSession &plainBridgeRace()
{
    static const GeneratedSession session = GenerateSession(SimOptions::demoRace());
    return session;
}

const GeneratedSession &awkwardBridgeRace()
{
    static const GeneratedSession session = [] {
        SimOptions options = SimOptions::demoRace();
        options.awkwardBridge = true;
        return GenerateSession(options);
    }();
    return session;
}

std::vector<QJsonObject> bridgeObjectsOf(const GeneratedSession &session, const QByteArray &type)
{
    std::vector<QJsonObject> objects;
    for (const SimBridgeObject &object : session.bridge) {
        if (object.type == type)
            objects.push_back(QJsonDocument::fromJson(object.json).object());
    }
    return objects;
}

// Reads from the socket while the server's events run, until the text holds the end or time is
// up.
QByteArray receiveUntil(QTcpSocket &socket, const QByteArray &end, int milliseconds)
{
    QByteArray received;
    const QDeadlineTimer deadline(milliseconds);
    while (!received.contains(end) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        received += socket.readAll();
    }
    return received;
}

QList<QByteArray> bridgeLinesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

// The bridge objects describe the race of the feed: every entered car with its driver, every
// lap and crossing the feed has, with ids, run and loop ids that agree with each other.
TEST(BridgeSimulator, ObjectsAreTheFeedsRaceAndAgreeWithEachOther)
{
    const GeneratedSession &session = plainBridgeRace();
    for (size_t i = 1; i < session.bridge.size(); ++i)
        ASSERT_LE(session.bridge[i - 1].ms, session.bridge[i].ms) << i;
    for (const SimBridgeObject &object : session.bridge) {
        QJsonParseError error;
        QJsonDocument::fromJson(object.json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << object.json.constData();
    }
    // The run before the start, then again at each flag change: one active run throughout,
    // chequered at the end.
    const auto runs = bridgeObjectsOf(session, "Run");
    ASSERT_EQ(runs.size(), session.flags.size() + 1);
    const int runId = runs[0][u"Id"_s].toInt();
    for (const QJsonObject &run : runs) {
        EXPECT_TRUE(run[u"Active"_s].toBool());
        EXPECT_EQ(run[u"Id"_s].toInt(), runId);
    }
    EXPECT_EQ(runs.back()[u"CurrentTrackState"_s].toInt(), 4);

    std::map<QString, const SimCar *> cars;
    for (const SimCar &car : session.cars)
        cars[QString::fromLatin1(car.number)] = &car;
    const auto competitors = bridgeObjectsOf(session, "Competitor");
    ASSERT_EQ(competitors.size(), session.cars.size());
    std::set<int> drivers;
    for (const QJsonObject &driver : bridgeObjectsOf(session, "Driver"))
        drivers.insert(driver[u"Id"_s].toInt());
    for (const QJsonObject &competitor : competitors) {
        EXPECT_EQ(competitor[u"RunId"_s].toInt(), runId);
        const auto car = cars.find(competitor[u"CarNo"_s].toString());
        ASSERT_NE(car, cars.end());
        EXPECT_EQ(competitor[u"Class"_s].toString().toLatin1(), car->second->className);
        EXPECT_TRUE(drivers.contains(competitor[u"DriverId"_s].toInt()));
    }

    std::set<int> loops;
    for (const QJsonObject &loop : bridgeObjectsOf(session, "Loop"))
        loops.insert(loop[u"Id"_s].toInt());
    std::map<QString, int64_t> laps, crossings;
    std::set<qint64> lapIds;
    for (const QJsonObject &lap : bridgeObjectsOf(session, "Lap")) {
        EXPECT_EQ(lap[u"RunId"_s].toInt(), runId);
        const QString number = lap[u"CarNo"_s].toString();
        EXPECT_EQ(lap[u"LapCount"_s].toInt(), ++laps[number]) << number.toStdString();
        EXPECT_TRUE(lapIds.insert(lap[u"Id"_s].toInteger()).second);
    }
    for (const QJsonObject &crossing : bridgeObjectsOf(session, "LineCrossing")) {
        EXPECT_TRUE(loops.contains(crossing[u"LoopId"_s].toInt()));
        ++crossings[crossing[u"CarNo"_s].toString()];
    }
    for (const SimCar &car : session.cars) {
        const QString number = QString::fromLatin1(car.number);
        EXPECT_EQ(laps[number], car.laps) << car.number.constData();
        EXPECT_EQ(crossings[number], car.crossings) << car.number.constData();
    }
    std::set<QString> flagIds;
    for (const QJsonObject &flag : bridgeObjectsOf(session, "Flag"))
        flagIds.insert(flag[u"Id"_s].toString());
    EXPECT_EQ(flagIds.size(), session.flags.size());
    size_t stops = 0;
    for (const SimCar &car : session.cars)
        stops += car.pitStopMs.size();
    EXPECT_EQ(bridgeObjectsOf(session, "PitStop").size(), stops);
    EXPECT_FALSE(bridgeObjectsOf(session, "SectionTime").empty());
    EXPECT_FALSE(bridgeObjectsOf(session, "Weather").empty());
}

// The second scenario adds the awkward cases and nothing else: the feed stays the same.
TEST(BridgeSimulator, AwkwardScenarioAddsItsCasesOnly)
{
    EXPECT_EQ(awkwardBridgeRace().feed, plainBridgeRace().feed);
    const auto laps = bridgeObjectsOf(awkwardBridgeRace(), "Lap");
    EXPECT_EQ(std::count_if(laps.begin(), laps.end(),
                  [](const QJsonObject &lap) { return !lap.contains(u"Id"_s); }),
        1);
    EXPECT_EQ(bridgeObjectsOf(awkwardBridgeRace(), "Results").size(),
        bridgeObjectsOf(plainBridgeRace(), "Results").size() + 1);
    EXPECT_EQ(bridgeObjectsOf(awkwardBridgeRace(), "Competitor").size(),
        bridgeObjectsOf(plainBridgeRace(), "Competitor").size() + 1);
    const auto crossings = bridgeObjectsOf(awkwardBridgeRace(), "LineCrossing");
    EXPECT_EQ(crossings.size(), bridgeObjectsOf(plainBridgeRace(), "LineCrossing").size() + 1);
    std::set<qint64> ids;
    bool older = false;
    for (const QJsonObject &crossing : crossings)
        older = older || !ids.insert(crossing[u"Id"_s].toInteger()).second;
    EXPECT_TRUE(older);
    bool oddName = false;
    for (const QJsonObject &team : bridgeObjectsOf(awkwardBridgeRace(), "Team")) {
        const QString name = team[u"Name"_s].toString();
        oddName
            = oddName || (name.contains(u'"') && name.contains(u'*') && name.contains(QChar(0xE8)));
    }
    EXPECT_TRUE(oddName);
}

// Unpaced, the whole run is "so far": a refresh of a type sends all its objects as star lines
// between the comments that announce and close the transfer; the data set and object type
// questions get their star lines, and every command is reported.
TEST(BridgeServerTest, AnswersTheConnectCommands)
{
    BridgeServer server(plainBridgeRace().bridge, 0);
    QStringList commands;
    QObject::connect(&server, &BridgeServer::commandReceived, &server,
        [&commands](const QString &, const QString &command) { commands << command; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)) << server.errorString().toStdString();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write("$DATASETS\r\n$OBJECTTYPES\r\n$REFRESH LAP\r\n$REFRESH\r\n");
    const QList<QByteArray> lines
        = bridgeLinesOf(receiveUntil(client, "HeartBeat objects sent.", 30000));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("*DATASETS="));
    EXPECT_TRUE(lines.contains("*OBJECTTYPES=Sim.Lap"));
    const qsizetype laps = qsizetype(bridgeObjectsOf(plainBridgeRace(), "Lap").size());
    const QByteArray announce = "#Comment Sending " + QByteArray::number(laps) + " Laps.";
    const qsizetype from = lines.indexOf(announce);
    ASSERT_GE(from, 0);
    EXPECT_EQ(lines.at(from + laps + 1), "#Comment " + QByteArray::number(laps) + " Laps sent.");
    for (qsizetype i = from + 1; i <= from + laps; ++i)
        EXPECT_TRUE(lines.at(i).startsWith("*Sim.Bridge.Lap:{")) << lines.at(i).constData();
    // The full refresh sends every object once more, of the run and of each flag period its
    // last version only.
    qsizetype objects = 0;
    for (const QByteArray &line : lines)
        objects += line.startsWith("*Sim.Bridge.") ? 1 : 0;
    const qsizetype runs = qsizetype(bridgeObjectsOf(plainBridgeRace(), "Run").size());
    const qsizetype flags = qsizetype(bridgeObjectsOf(plainBridgeRace(), "Flag").size());
    const qsizetype periods = qsizetype(plainBridgeRace().flags.size());
    EXPECT_EQ(objects,
        laps + qsizetype(plainBridgeRace().bridge.size()) - (runs - 1) - (flags - periods));
    ASSERT_EQ(commands.size(), 4);
    EXPECT_EQ(commands.at(2), u"$REFRESH LAP"_s);
}

// A refresh while the race runs sends the run as it stands then, not as it stood before the
// start: the caution on track, and the green time and laps before it.
TEST(BridgeServerTest, ARefreshSendsTheRunAsItStands)
{
    const GeneratedSession &race = plainBridgeRace();
    const auto caution = std::find_if(race.flags.begin(), race.flags.end(),
        [](const SimFlagPeriod &flag) { return flag.status == 'Y'; });
    ASSERT_NE(caution, race.flags.end());
    const BridgeServer server(race.bridge, 0);
    const auto runsAt = [&server](int64_t ms) {
        std::vector<QJsonObject> runs;
        for (const QByteArray &line : bridgeLinesOf(server.answer("$REFRESH RUN", ms))) {
            if (line.startsWith("*Sim.Bridge.Run:"))
                runs.push_back(QJsonDocument::fromJson(line.mid(line.indexOf('{'))).object());
        }
        return runs;
    };
    const std::vector<QJsonObject> before = runsAt(caution->startMs - 1);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0][u"CurrentTrackState"_s].toInt(), 0);
    EXPECT_EQ(before[0][u"FlagTotalTime"_s][u"Green"_s].toInteger(), 0);
    const std::vector<QJsonObject> during = runsAt(caution->startMs + 1000);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0][u"CurrentTrackState"_s].toInt(), 1);
    EXPECT_EQ(during[0][u"FlagTotalTime"_s][u"Green"_s].toInteger(),
        (caution->startMs - race.flags.front().startMs) * 10000);
    EXPECT_EQ(during[0][u"FlagTotalLaps"_s][u"Green"_s].toInt(),
        caution->leaderLap - race.flags.front().leaderLap);
}

// Paced, what a refresh sends is what fell due so far; the rest follows live as plus lines.
// A drop closes every connection once; the client that comes back finds the run moved on.
TEST(BridgeServerTest, PlaysLiveAndDropsOnRequest)
{
    BridgeServer server(plainBridgeRace().bridge, 200);
    server.dropAt(120000);
    int dropped = 0;
    QObject::connect(&server, &BridgeServer::clientDropped, &server, [&dropped] { ++dropped; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write("$REFRESH COMPETITOR\r\n");
    QByteArray received;
    const QDeadlineTimer deadline(30000);
    while (client.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        received += client.readAll();
    }
    received += client.readAll();
    EXPECT_EQ(dropped, 1);
    const QList<QByteArray> lines = bridgeLinesOf(received);
    EXPECT_TRUE(lines.contains("#Comment Sending 20 Competitor objects."));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const QByteArray &line) { return line.startsWith("+Sim.Bridge.LineCrossing:{"); }));
    EXPECT_GE(server.playMs(), 120000);

    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(again.waitForConnected(10000));
    again.write("$REFRESH LAP\r\n");
    const QByteArray laps = receiveUntil(again, "Laps sent.", 30000);
    EXPECT_TRUE(laps.contains("*Sim.Bridge.Lap:{"));
    EXPECT_FALSE(laps.contains("Sending 0 Laps."));
    EXPECT_EQ(again.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(dropped, 1);
}

// Unpaced, the run is past any drop second at once: the drop waits for a client to close.
TEST(BridgeServerTest, ADropBeforeAnyClientClosesTheFirstOneThatConnects)
{
    BridgeServer server(plainBridgeRace().bridge, 0);
    server.dropAt(30000);
    QStringList dropped;
    QObject::connect(&server, &BridgeServer::clientDropped, &server,
        [&dropped](const QString &peer) { dropped << peer; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(dropped.isEmpty());

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(10000));
    const QString port = QString::number(client.localPort());
    const QDeadlineTimer deadline(10000);
    while (client.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_TRUE(dropped.first().endsWith(u':' + port)) << dropped.first().toStdString();

    // Once only: the next client stays.
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(again.waitForConnected(10000));
    idle.restart();
    while (idle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(again.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(dropped.size(), 1);
}

// Once a client has the whole run, the bridge's clock does not fall silent: the run's last
// HeartBeat comes again, live, after the answers, so a client that joins after the finish has
// the session's clock and its idle watchdog keeps the connection.
TEST(BridgeServerTest, AfterTheRunTheLastHeartBeatRepeats)
{
    const std::vector<QJsonObject> beats = bridgeObjectsOf(plainBridgeRace(), "HeartBeat");
    ASSERT_FALSE(beats.empty());
    BridgeServer server(plainBridgeRace().bridge, 0);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write("$REFRESH RUN\r\n");
    const QByteArray beat = "+Sim.Bridge.HeartBeat:";
    QByteArray received = receiveUntil(client, beat, 30000);
    const qsizetype first = received.indexOf(beat);
    ASSERT_GT(first, received.indexOf("Run objects sent.")) << received.constData();
    if (received.indexOf('\n', first) < 0)
        received += receiveUntil(client, "\n", 30000);
    const qsizetype end = received.indexOf('\n', first);
    ASSERT_GT(end, first);
    EXPECT_EQ(QJsonDocument::fromJson(received.mid(first + beat.size(), end - first - beat.size()))
                  .object(),
        beats.back());
    // And again a second later.
    QByteArray rest = received.mid(end + 1);
    if (!rest.contains(beat))
        rest += receiveUntil(client, beat, 30000);
    EXPECT_TRUE(rest.startsWith(beat)) << rest.constData();
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
}

// With a traffic log the server hands every client the log as it stands.
TEST(BridgeServerTest, ServesATrafficLog)
{
    const QByteArray log
        = "#Comment Sending 1 Laps.\r\n*a.b.Lap:{\"Id\":1}\r\n#Comment 1 Laps sent.\r\n";
    BridgeServer server(log);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 2; ++i) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_EQ(receiveUntil(client, "sent.\r\n", 30000), log);
    }
}
