#include "tavrinobjecttest.h"

#include "analysis/pitstops/pitwindows.h"
#include "analysis/status/sessionstatus.h"
#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinflags.h"
#include "bridge/tavrinservers.h"
#include "bridge/tavrinstatus.h"
#include "bridgeserver.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmapvalidation.h"
#include "model/trackmodel.h"
#include "racegenerator.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "storeddifferences.h"
#include "support/eventwait.h"
#include "support/loopbackbridge.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace vantrel;

// A whole generated race through the program's bridge client, against the feed simulator's
// bridge on loopback, in both thread forms: the model and the session database must end with
// the race the simulator generated. The assertions of each handler sit in their own block, so
// that a handler that joins adds its block.

namespace {

// The demo race, plain or with the awkward objects a client must cope with mixed in.
const GeneratedSession &bridgeRace(bool awkward)
{
    static const GeneratedSession plain = GenerateSession(SimOptions::demoRace());
    static const GeneratedSession mixed = [] {
        SimOptions options = SimOptions::demoRace();
        options.awkwardBridge = true;
        return GenerateSession(options);
    }();
    return awkward ? mixed : plain;
}

// The generated race as the bridge objects state it, by type, for comparing with the model.
struct SentObjects
{
    explicit SentObjects(const std::vector<SimBridgeObject> &objects)
    {
        for (const SimBridgeObject &object : objects)
            byType[object.type].push_back(QJsonDocument::fromJson(object.json).object());
    }
    const std::vector<QJsonObject> &operator[](const char *type) const
    {
        static const std::vector<QJsonObject> none;
        const auto found = byType.find(QByteArray(type));
        return found == byType.end() ? none : found->second;
    }
    // Milliseconds of an elapsed-time text "h:mm:ss.zzz", read exactly.
    static int64_t ms(const QJsonValue &text)
    {
        const QStringList parts = text.toString().split(u':');
        const QStringList seconds = parts.value(2).split(u'.');
        return ((parts.value(0).toLongLong() * 60 + parts.value(1).toLongLong()) * 60
                   + seconds.value(0).toLongLong())
            * 1000
            + seconds.value(1).toLongLong();
    }

    std::map<QByteArray, std::vector<QJsonObject>> byType;
};

struct BridgeForm
{
    bool mainThread = false;
    bool awkward = false;
    // The run plays live and the simulator drops the connection half way.
    bool reconnect = false;
    bool live = false;
    // Every line the simulator sends ends in LF alone.
    bool lfOnly = false;
    // The session's time unit as the program's start-up leaves it (the decoder's settings
    // loaded), instead of milliseconds.
    bool programStart = false;
    // The client connects in mid-race, once half the field has made its stop.
    bool midRace = false;
};

void PrintTo(const BridgeForm &form, std::ostream *out)
{
    *out << (form.mainThread ? "main thread" : "worker") << (form.awkward ? ", awkward" : "")
         << (form.reconnect ? ", reconnect" : "") << (form.live ? ", live" : "")
         << (form.lfOnly ? ", LF only" : "") << (form.programStart ? ", program start" : "")
         << (form.midRace ? ", mid-race" : "");
}

std::string formName(const testing::TestParamInfo<BridgeForm> &info);

// Fast enough to play the demo race in a few seconds, slow enough that the client is
// connected and receiving live objects when a drop comes.
constexpr double LiveSpeed = 250;

class BridgeSessionTest : public testing::TestWithParam<BridgeForm>, public test::TavrinRig
{
protected:
    BridgeSessionTest()
    {
        {
            const QMutexLocker lock(&rig.input.InputLock);
            if (GetParam().programStart)
                rig.live.decoder().LoadSettings(dir.filePath(u"vantrel.ini"_s));
            else
                rig.model.LiveSessionInfo.TimeUnit = 1;
        }
        // The track-map check sets the control lines the bridge's layout names, as in the
        // program; it runs under the lock the track definition holds.
        rig.events.onValidateTrackMap = [this](const QString &control, const QString &pit) {
            ValidateTrackMap(rig.model, control, pit, TrackModelContext {});
        };
        if (GetParam().reconnect)
            server.dropAt(race.endMs / 2);
        if (GetParam().lfOnly)
            server.setLineEnd("\n");
        QObject::connect(&server, &BridgeServer::commandReceived, &server,
            [this](const QString &, const QString &command) { commands << command; });
        QObject::connect(&server, &BridgeServer::clientDropped, &server, [this] { ++drops; });
        QObject::connect(&server, &BridgeServer::clientConnected, &server, [this] {
            if (connectMs < 0)
                connectMs = server.playMs();
        });
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        if (!GetParam().midRace)
            connectClient();
    }
    void connectClient()
    {
        test::ConnectToLoopbackBridge(
            module, QString::number(server.serverPort()), !GetParam().mainThread);
    }
    // The moment half the field has made its stop: the PitStop objects due by then.
    int64_t afterTheFirstStops() const
    {
        std::vector<int64_t> stops;
        for (const SimBridgeObject &object : race.bridge) {
            if (object.type == "PitStop")
                stops.push_back(object.ms);
        }
        std::sort(stops.begin(), stops.end());
        return stops.empty() ? 0 : stops[stops.size() / 2];
    }
    ~BridgeSessionTest() override
    {
        module.client().setHooks({});
        module.worker().stop();
    }

    int64_t bridgeRows(const QString &table)
    {
        QSqlQuery query(module.database().connection());
        query.exec(u"SELECT COUNT(*) FROM \""_s + table + u"\""_s);
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    QStringList bridgeTexts(const QString &sql)
    {
        QStringList result;
        QSqlQuery query(module.database().connection());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields << query.value(i).toString();
            result << fields.join(u' ');
        }
        return result;
    }

    // Everything the bridge sent has been handled: no text queued or taken and not yet handled,
    // no track definition waiting for the main thread, no section rows waiting for the next
    // pass, and no pass or main-thread step holding the input.
    bool bridgeSettled()
    {
        {
            const QMutexLocker lock(&module.streamcriticalsection);
            if (!module.instream.isEmpty())
                return false;
        }
        return module.tmpstreamSize.load() == 0 && !module.trackDefinitionRequested()
            && !module.sectionInfoQueued() && !rig.processor.inputBusy().isSet();
    }

    // Read through the parse loop's own connection, on the test's thread.
    int64_t sessionCount(const QString &sql)
    {
        QSqlQuery query(rig.live.database().connection());
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ' ' << query.lastError().text().toStdString();
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    // Rows of a bridge table once every object sent has been stored: objects with the same Id
    // share a row, one without an Id has none.
    static int64_t rowsOf(const std::vector<QJsonObject> &objects)
    {
        std::set<int64_t> ids;
        for (const QJsonObject &object : objects) {
            if (object.contains(u"Id"_s))
                ids.insert(object[u"Id"_s].toInteger());
        }
        return int64_t(ids.size());
    }

    const GeneratedSession &race = bridgeRace(GetParam().awkward);
    void expectTheGeneratedRace();

    // The drop half way through the run, then the status timer's six ticks, the sixth of which
    // connects again, once the run has gone on for raceMsMissed without the client.
    void reconnectAfterTheDrop(int64_t raceMsMissed)
    {
        TavrinBridgeClient &client = module.client();
        ASSERT_TRUE(test::waitFor([&] { return drops == 1; }, vantrel::test::EventDeadlineMs));
        ASSERT_TRUE(
            test::waitFor([&] { return client.state(0) == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(commands.count(u"$REFRESH LAP"_s), 1);
        ASSERT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs / 2 + raceMsMissed; },
            vantrel::test::EventDeadlineMs));
        for (int tick = 1; tick <= 5; ++tick) {
            TavrinStatusTick(module, {}, true, TavrinStatusIntervalOn);
            EXPECT_EQ(client.state(0), QAbstractSocket::UnconnectedState) << "tick " << tick;
        }
        TavrinStatusTick(module, {}, true, TavrinStatusIntervalOn);
        EXPECT_NE(client.state(0), QAbstractSocket::UnconnectedState);
        ASSERT_TRUE(test::waitFor([&] { return commands.count(u"$REFRESH LAP"_s) == 2; }));
        ASSERT_GT(server.playMs(), race.endMs / 2);
    }

    BridgeServer server {race.bridge, GetParam().reconnect || GetParam().live ? LiveSpeed : 0};
    QStringList commands; // as the simulator received them
    int drops = 0;
    // The run's elapsed time when the client first connected: the crossings after it come live.
    int64_t connectMs = -1;
};

// The model, the bridge database and the session database hold the generated race, each lap,
// crossing and row once.
void BridgeSessionTest::expectTheGeneratedRace()
{
    const SentObjects sent(race.bridge);
    int64_t laps = 0;
    int64_t lapSum = 0; // of the lap numbers 0 .. laps of every car
    for (const SimCar &car : race.cars) {
        laps += car.laps;
        lapSum += int64_t(car.laps) * (car.laps + 1) / 2;
    }
    // The Lap table is filled by the refresh of laps, which comes late in the connect sequence.
    ASSERT_TRUE(test::waitFor([&] { return bridgeRows(u"Lap"_s) == rowsOf(sent["Lap"]); }, vantrel::test::EventDeadlineMs))
        << bridgeRows(u"Lap"_s) << " of " << laps << '\n'
        << debugLines().join(u'\n').toStdString();
    // The pit stops come after the laps. Crossings and section times of the past are not part
    // of the connect sequence: the user fetches them with the two buttons.
    ASSERT_TRUE(test::waitFor([&] {
        return bridgeRows(u"PitStop"_s) == int64_t(sent["PitStop"].size());
    })) << bridgeRows(u"PitStop"_s);
    module.client().RefreshObject(u"LineCrossing"_s);
    module.client().RefreshObject(u"SectionTime"_s);
    ASSERT_TRUE(test::waitFor([&] {
        return bridgeRows(u"LineCrossing"_s) == rowsOf(sent["LineCrossing"])
            && bridgeRows(u"SectionTime"_s) == rowsOf(sent["SectionTime"]);
    })) << bridgeRows(u"LineCrossing"_s)
        << ' ' << bridgeRows(u"SectionTime"_s);
    // The bridge rows are committed at the end of a pass; what the pass leaves for the main
    // thread (a track definition, a session step) and the section rows a definition leaves for
    // the next pass come after it, and each crossing's session row is written with its filing.
    ASSERT_TRUE(test::waitFor([&] {
        return bridgeSettled()
            && sessionCount(u"SELECT COUNT(*) FROM LineCrossingLog"_s)
            == rowsOf(sent["LineCrossing"]);
    })) << sessionCount(u"SELECT COUNT(*) FROM LineCrossingLog"_s)
        << " crossing rows";
    // No run was chosen: the Run object that says it is active made the session.
    EXPECT_EQ(module.activeRunId, 7);
    EXPECT_FALSE(module.overrideRun);

    const QMutexLocker lock(&rig.input.InputLock);
    std::map<int32_t, QString> drivers;
    for (const QJsonObject &driver : sent["Driver"])
        drivers[driver[u"Id"_s].toInt()]
            = driver[u"FirstName"_s].toString() + u' ' + driver[u"LastName"_s].toString();
    std::map<int32_t, QString> teams;
    for (const QJsonObject &team : sent["Team"])
        teams[team[u"Id"_s].toInt()] = team[u"Name"_s].toString();
    // Competitors: every car with its number, driver, class and team (the awkward race sends
    // one car's Competitor first with its keys alone, and a team name with a quote, a star and
    // accented letters).
    ASSERT_EQ(rig.model.LiveCompetitors.length(), int32_t(race.cars.size()));
    for (const QJsonObject &competitor : sent["Competitor"]) {
        if (!competitor.contains(u"Class"_s))
            continue;
        const int32_t index = FindLiveCar(rig.model, competitor[u"CarNo"_s].toString());
        ASSERT_GE(index, 0) << competitor[u"CarNo"_s].toString().toStdString();
        const TCompetitorInfo &c = rig.model.LiveCompetitors[index];
        EXPECT_EQ(c.ClassName, competitor[u"Class"_s].toString()) << c.Number.toStdString();
        EXPECT_EQ(c.Driver, drivers[competitor[u"DriverId"_s].toInt()]) << c.Number.toStdString();
    }
    for (const QJsonObject &results : sent["Results"]) {
        const int32_t index = FindLiveCar(rig.model, results[u"CarNo"_s].toString());
        ASSERT_GE(index, 0);
        EXPECT_EQ(rig.model.LiveCompetitors[index].TeamName,
            teams[results[u"Team"_s].toObject()[u"Id"_s].toInt()]);
    }
    // Each car's lap records run to the lap its last crossing of the line began, as the feed's.
    for (const SimCar &car : race.cars) {
        const int32_t index = FindLiveCar(rig.model, QString::fromLatin1(car.number));
        ASSERT_GE(index, 0) << car.number.constData();
        EXPECT_EQ(rig.model.LiveCompetitors[index].LapList.length() - 2, car.laps)
            << car.number.constData();
    }
    // Laps: number, lap time and elapsed time as the Lap objects sent them (in ms: model times
    // are read in the session's time unit), the rank as the car's Results object after that lap
    // stated it.
    const int64_t unit = std::max(1, rig.model.LiveSessionInfo.TimeUnit);
    std::map<std::pair<QString, int32_t>, int32_t> ranks;
    for (const QJsonObject &results : sent["Results"])
        ranks[{results[u"CarNo"_s].toString(), results[u"Laps"_s].toInt()}]
            = results[u"Rank"_s].toInt();
    for (const QJsonObject &lap : sent["Lap"]) {
        const QString number = lap[u"CarNo"_s].toString();
        const int32_t index = FindLiveCar(rig.model, number);
        ASSERT_GE(index, 0);
        const TCompetitorInfo &c = rig.model.LiveCompetitors[index];
        const int32_t n = lap[u"LapCount"_s].toInt();
        ASSERT_LT(n, c.LapList.length()) << number.toStdString() << " lap " << n;
        const TLapTimes &record = c.LapList[n];
        EXPECT_EQ(record.Lap, n) << number.toStdString() << " lap " << n;
        EXPECT_EQ(record.LapTime / unit, lap[u"LapTime"_s].toInteger() / 1000)
            << number.toStdString() << " lap " << n;
        EXPECT_EQ(record.ElapsedTime / unit, SentObjects::ms(lap[u"ElapsedTime"_s]))
            << number.toStdString() << " lap " << n;
        EXPECT_EQ(record.Rank, (ranks[{number, n}])) << number.toStdString() << " lap " << n;
    }
    // Crossings: every timing line's log holds the crossings sent for its loop, once each, in
    // time order.
    std::map<int32_t, QString> loops;
    for (const QJsonObject &loop : sent["Loop"])
        loops[loop[u"Id"_s].toInt()] = loop[u"Name"_s].toString();
    std::map<QString, std::vector<std::pair<int64_t, QString>>> crossings;
    for (const QJsonObject &crossing : sent["LineCrossing"]) {
        auto &line = crossings[loops[crossing[u"LoopId"_s].toInt()]];
        const std::pair<int64_t, QString> entry {
            SentObjects::ms(crossing[u"ElapsedTime"_s]), crossing[u"CarNo"_s].toString()};
        if (std::find(line.begin(), line.end(), entry) == line.end())
            line.push_back(entry);
    }
    int64_t crossingCount = 0;
    for (auto &[name, expected] : crossings) {
        const int32_t line = FindOrAddTimeLine(rig.model, name, false);
        ASSERT_GE(line, 0) << name.toStdString();
        ASSERT_LT(line, rig.model.LineCrossingList.length()) << name.toStdString();
        std::vector<std::pair<int64_t, QString>> filed;
        for (const TCrossingInfo &crossing : rig.model.LineCrossingList[line].Crossings)
            filed.emplace_back(crossing.ElapsedTime / unit, crossing.Number);
        EXPECT_TRUE(std::is_sorted(filed.begin(), filed.end(), [](const auto &a, const auto &b) {
            return a.first < b.first;
        })) << name.toStdString();
        std::sort(filed.begin(), filed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filed, expected) << name.toStdString();
        crossingCount += int64_t(expected.size());
    }
    // Section times: in the section's record of the lap the object names (LapCount + 1).
    std::map<int32_t, QString> sections;
    for (const QJsonObject &section : sent["Section"])
        sections[section[u"Id"_s].toInt()] = section[u"Name"_s].toString();
    for (const QJsonObject &time : sent["SectionTime"]) {
        const QString number = time[u"CarNo"_s].toString();
        const int32_t index = FindLiveCar(rig.model, number);
        const int32_t section = FindSectionIndex(rig.model, sections[time[u"SectionId"_s].toInt()]);
        ASSERT_GE(section, 0) << sections[time[u"SectionId"_s].toInt()].toStdString();
        const int32_t lap = time[u"LapCount"_s].toInt() + 1;
        const TCompetitorInfo &c = rig.model.LiveCompetitors[index];
        ASSERT_LT(lap, c.LapList.length()) << number.toStdString();
        ASSERT_LT(section, c.LapList[lap].SectionTimes.length()) << number.toStdString();
        const TSectionTimes &record = c.LapList[lap].SectionTimes[section];
        EXPECT_EQ(record.SectionTime / unit, time[u"Time"_s].toInteger() / 1000)
            << number.toStdString() << " lap " << lap;
        EXPECT_EQ(record.ElapsedTime / unit, SentObjects::ms(time[u"ElapsedTime"_s]))
            << number.toStdString() << " lap " << lap;
    }
    // Flags: one period per flag change.
    EXPECT_EQ(rig.model.FlagPeriods.length(), int32_t(race.flags.size()));
    // Track: the timing lines of the layout and the pit lines.
    EXPECT_EQ(rig.model.TrackData.TimeLines.length(), int32_t(loops.size()));

    // Pit stops: the bridge database's rows, as sent.
    QStringList expectedStops;
    for (const QJsonObject &stop : sent["PitStop"])
        expectedStops << QString::number(stop[u"Id"_s].toInt()) + u' ' + stop[u"CarNo"_s].toString()
                + u' ' + QString::number(stop[u"Lap"_s].toInt()) + u' '
                + QString::number(stop[u"PitStopTime"_s].toInteger()) + u' '
                + QString::number(stop[u"PitLaneTime"_s].toInteger());
    EXPECT_EQ(
        bridgeTexts(u"SELECT Id, CarNo, Lap, PitStopTime, PitLaneTime FROM PitStop ORDER BY Id"_s),
        expectedStops);

    // The session database: the entry, one standing per car, one lap row per car and lap, and
    // the crossing, section and flag logs.
    // Competitors rows are keyed by number and transponder: the awkward race's Competitor with
    // its keys alone files its car under no transponder first, and the car's full Competitor
    // takes that row over. The start position comes with the Results objects, after the row.
    EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM Competitors WHERE TransponderID > 0"_s),
        int64_t(race.cars.size()));
    EXPECT_EQ(sessionCount(u"SELECT COUNT(DISTINCT Number) FROM Competitors"_s),
        int64_t(race.cars.size()));
    EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM Competitors WHERE TransponderID <= 0"_s), 0);
    for (const QJsonObject &results : sent["Results"]) {
        const QString number = results[u"CarNo"_s].toString();
        EXPECT_EQ(sessionCount(
                      u"SELECT StartPosition FROM Competitors WHERE Number = '%1'"_s.arg(number)),
            results[u"StartPosition"_s].toInt())
            << number.toStdString();
    }
    // Session rows are keyed by number and transponder too. Played live, a car's Results
    // object can come before the refresh brings its Competitor (the live lines do not wait for
    // the refresh's answers), and the standing is filed under no transponder first.
    EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM Session WHERE TransponderID > 0"_s),
        int64_t(race.cars.size()));
    EXPECT_EQ(
        sessionCount(u"SELECT COUNT(DISTINCT Number) FROM Session"_s), int64_t(race.cars.size()));
    EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM Session"_s),
        sessionCount(
            u"SELECT COUNT(*) FROM (SELECT DISTINCT Number, TransponderID FROM Session)"_s));
    if (!GetParam().live && !GetParam().reconnect) {
        EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM Session"_s), int64_t(race.cars.size()));
    }
    // The standing before the start is lap 0's row.
    const int64_t lapRows = laps + int64_t(race.cars.size());
    EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM SessionLog"_s), lapRows);
    EXPECT_EQ(
        sessionCount(u"SELECT COUNT(*) FROM (SELECT DISTINCT Number, Laps FROM SessionLog)"_s),
        lapRows);
    EXPECT_EQ(sessionCount(u"SELECT SUM(Laps) FROM SessionLog"_s), lapSum);
    EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM LineCrossingLog"_s), crossingCount);
    EXPECT_EQ(
        sessionCount(u"SELECT COUNT(*) FROM SectionLog"_s), int64_t(sent["SectionTime"].size()));
    EXPECT_EQ(sessionCount(u"SELECT COUNT(*) FROM FlagTimes"_s), int64_t(race.flags.size()));

    // None of the awkward objects is an error: the late crossing is known, the repeated
    // Results object rewrites its rows, the lap without an Id fills its lap record alone.
    EXPECT_TRUE(debugLines().filter(u"*** ERROR"_s).isEmpty())
        << debugLines().filter(u"*** ERROR"_s).mid(0, 10).join(u'\n').toStdString();
}

std::string formName(const testing::TestParamInfo<BridgeForm> &info)
{
    const BridgeForm &form = info.param;
    const char *road = !form.programStart ? ""
        : form.reconnect                  ? "Reconnect"
        : form.midRace                    ? "MidRace"
        : form.live                       ? "Live"
                                          : "CatchUp";
    return std::string(form.mainThread ? "MainThread" : "Worker") + (form.awkward ? "Awkward" : "")
        + (form.lfOnly ? "LfOnly" : "") + road;
}

TEST_P(BridgeSessionTest, TheModelHoldsTheGeneratedRace)
{
    expectTheGeneratedRace();
}

using BridgeReconnectTest = BridgeSessionTest;

// The simulator drops the connection half way through the run; the status timer's sixth tick
// connects again, the connect sequence refreshes everything so far once more and the run plays
// on. Nothing the client had is filed twice.
TEST_P(BridgeReconnectTest, TheSixthStatusTickReconnectsAndNothingIsFiledTwice)
{
    TavrinBridgeClient &client = module.client();
    reconnectAfterTheDrop(0);
    ASSERT_FALSE(HasFatalFailure());
    // The rest of the run, live.
    ASSERT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs + 1000; }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(client.checked(0));
    EXPECT_EQ(drops, 1);
    // The reconnect also asked for the crossings and section times, which the connect sequence
    // does not: those the drop missed reach the session database too, and those filed before
    // are not filed again.
    EXPECT_EQ(commands.count(u"$REFRESH LINECROSSING"_s), 1);
    EXPECT_EQ(commands.count(u"$REFRESH SECTIONTIME"_s), 1);
    const SentObjects sent(race.bridge);
    const auto rowsFiled = [&] {
        return sessionCount(u"SELECT COUNT(*) FROM LineCrossingLog"_s)
            == rowsOf(sent["LineCrossing"])
            && sessionCount(u"SELECT COUNT(*) FROM SectionLog"_s)
            == int64_t(sent["SectionTime"].size());
    };
    EXPECT_TRUE(test::waitFor(rowsFiled))
        << sessionCount(u"SELECT COUNT(*) FROM LineCrossingLog"_s) << " crossings, "
        << sessionCount(u"SELECT COUNT(*) FROM SectionLog"_s) << " section times";
    expectTheGeneratedRace();
}

// What a feed reader keeps of a session, as texts that show the differences: the track and the
// timing lines the bridge named, every car with its laps (number, lap time, elapsed time, rank)
// and the flag periods.
QStringList feedSessionTexts(const SessionModel &m, const QStringList &bridgeLines)
{
    QStringList texts;
    texts << u"track "_s + m.TrackData.TrackName;
    QStringList lines;
    for (const TTimeLine &line : m.TrackData.TimeLines) {
        if (bridgeLines.contains(line.Name))
            lines << u"line "_s + line.Name;
    }
    lines.sort();
    texts << lines;
    QStringList cars;
    for (const TCompetitorInfo &car : m.LiveCompetitors) {
        QString text = u"car "_s + car.Number + u" laps "_s + QString::number(car.Laps);
        for (int64_t i = 1; i <= car.Laps && i < car.LapList.length(); ++i) {
            const TLapTimes &l = car.LapList[i];
            text += u"\n  lap "_s + QString::number(l.Lap) + u' ' + QString::number(l.LapTime)
                + u' ' + QString::number(l.ElapsedTime) + u" rank "_s + QString::number(l.Rank);
        }
        cars << text;
    }
    cars.sort();
    texts << cars;
    for (const TFlagInfo &f : m.FlagPeriods)
        texts << u"flag "_s + FlagStatusLetter(f.TrackStatus);
    return texts;
}

using BridgeFeedRoundTripTest = BridgeSessionTest;

// A reader of the program's MLP server, connected before the bridge's objects arrive, runs every
// line it receives through a second live session and ends with the bridge-fed session.
TEST_P(BridgeFeedRoundTripTest, AnMlpReaderEndsWithTheBridgeFedSession)
{
    TavrinFeedServer &mlp = module.MLPServer();
    ASSERT_TRUE(ToggleFeedServer(module, mlp, {true, u"127.0.0.1"_s, u"0"_s, {}}));
    QTcpSocket reader;
    reader.connectToHost(u"127.0.0.1"_s, mlp.serverPort());
    QByteArray received;
    QObject::connect(
        &reader, &QTcpSocket::readyRead, &reader, [&] { received += reader.readAll(); });
    ASSERT_TRUE(test::waitFor([&] { return mlp.clientCount() == 1; }));
    // The window's refresh timer, every 30 seconds of the run: the flag periods and the track
    // reach the readers through it.
    QTimer refresh;
    QObject::connect(
        &refresh, &QTimer::timeout, &refresh, [&] { TavrinRefreshTick(module, false, {}); });
    refresh.start(int(30000 / LiveSpeed));

    ASSERT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs + 1000; }, vantrel::test::EventDeadlineMs));
    expectTheGeneratedRace();
    ASSERT_FALSE(HasFatalFailure());
    refresh.stop();
    TavrinRefreshTick(module, false, {});
    // Everything the handlers sent has arrived once nothing more comes for a while.
    qsizetype before = -1;
    ASSERT_TRUE(test::waitFor([&] {
        const bool quiet = received.size() == before;
        before = received.size();
        if (!quiet)
            QThread::msleep(200);
        return quiet && received.endsWith('\n');
    }));

    QTemporaryDir readerDir;
    HeadlessSessionEvents readerEvents;
    LiveSession session {{u"Reader"_s, u"0.1"_s, u"reader"_s}, readerEvents, readerEvents};
    session.setFolders(LiveSessionFolders::allIn(readerDir.path()));
    session.setClock(test::pinnedNow);
    session.startProgramDatabase(readerDir.path(), false, test::pinnedNow());
    session.input().append(received);
    session.decodeBuffered();

    const QMutexLocker lock(&rig.input.InputLock);
    const QMutexLocker readerLock(&session.input().InputLock);
    QStringList bridgeLines;
    for (const TTimeLine &line : rig.model.TrackData.TimeLines)
        bridgeLines << line.Name;
    EXPECT_EQ(feedSessionTexts(session.model(), bridgeLines).join(u'\n').toStdString(),
        feedSessionTexts(rig.model, bridgeLines).join(u'\n').toStdString());
}

// What a race engineer reads of each car at the finish, one text a car, times in milliseconds
// whatever the session's time unit; the rank before the last lap gives the results' position
// change mark.
QStringList finishTexts(const SessionModel &m)
{
    const int64_t unit = std::max(1, m.LiveSessionInfo.TimeUnit);
    const auto behind = [unit](int32_t laps, int64_t time) {
        return laps > 0 ? QString::number(laps) + u" L"_s : QString::number(time / unit);
    };
    QStringList cars;
    for (const TCompetitorInfo &car : m.LiveCompetitors) {
        int64_t passes = 0;
        int64_t passed = 0;
        for (const TLapTimes &lap : car.LapList) {
            passes += lap.Passes;
            passed += lap.TimesPassed;
        }
        cars << u"car %1 rank %2 laps %3 best %4 diff %5 gap %6 pits %7 last pit %8 led %9"_s
                    .arg(car.Number)
                    .arg(car.Rank)
                    .arg(car.Laps)
                    .arg(car.FastTime / unit)
                    .arg(behind(car.LapsDown, car.DiffTime), behind(car.GapLaps, car.GapTime))
                    .arg(car.PitStops)
                    .arg(car.LastPitLap)
                    .arg(car.LapsLed)
                + u" passes %1 passed %2 rank before the last lap %3"_s.arg(passes)
                      .arg(passed)
                      .arg(car.PrevRank);
    }
    cars.sort();
    return cars;
}

// The track model a session timed by: its length (which places the timing lines on the map), its
// lines in order with their distances, the control lines, and each lap section between its
// lines.
QStringList trackTexts(const SessionModel &m)
{
    const TTrackData &track = m.TrackData;
    QStringList texts;
    texts << u"length %1 mi"_s.arg(track.TrackLength);
    for (const TTimeLine &line : track.TimeLines) {
        texts << u"line %1 at %2 m%3"_s.arg(line.Name)
                     .arg(std::lround(line.LapDistance))
                     .arg(line.Pit ? u" pit"_s : QString());
    }
    texts << u"control %1 / %2"_s.arg(track.ControlLineIndex).arg(track.PitControlLineIndex);
    for (const TSectionData &section : track.SectionList) {
        if (section.SectionType == u"S"_s)
            texts << u"section %1 %2-%3"_s.arg(section.Name, section.StartLine, section.EndLine);
    }
    return texts;
}

// Each car's last line as the map reads it, by index, against the line it last crossed.
QStringList lastLineTexts(const SessionModel &m)
{
    QStringList texts;
    for (const TCompetitorInfo &car : m.LiveCompetitors) {
        const int32_t index = car.Telemetry.LastLineIndex;
        texts << car.Number + u' ' + car.Telemetry.LastLineName + u' '
                + (index >= 0 && index < m.TrackData.TimeLines.length()
                        ? m.TrackData.TimeLines[index].Name
                        : u"none"_s);
    }
    return texts;
}

QStringList flagLetters(const SessionModel &m)
{
    QStringList letters;
    for (const TFlagInfo &period : m.FlagPeriods)
        letters << FlagStatusLetter(period.TrackStatus);
    return letters;
}

// The rows a query reads from a session database, one text a row, its fields joined by blanks.
QStringList sessionRows(const QSqlDatabase &db, const QString &sql)
{
    QStringList rows;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ' '
                                 << query.lastError().text().toStdString();
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        rows << fields.join(u' ');
    }
    return rows;
}

using BridgeFeedComparisonTest = BridgeSessionTest;

// The demo race through the bridge and through the feed: each car ends with the same standing,
// best lap, gaps, pit stops, laps led and passes, and the session with the same flag periods.
TEST_P(BridgeFeedComparisonTest, EachCarEndsAsTheFeedLeavesIt)
{
    ASSERT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs + 1000; }, vantrel::test::EventDeadlineMs));
    expectTheGeneratedRace();
    ASSERT_FALSE(HasFatalFailure());

    test::RaceFeedSession fed(race.feed);
    LiveSession &feed = fed.session;

    const QMutexLocker lock(&rig.input.InputLock);
    const QMutexLocker feedLock(&feed.input().InputLock);
    EXPECT_EQ(finishTexts(rig.model).join(u'\n').toStdString(),
        finishTexts(feed.model()).join(u'\n').toStdString());
    EXPECT_EQ(flagLetters(rig.model), flagLetters(feed.model()));
    // The entry: each car's Competitors row as the feed's entry record writes it, but for what
    // the two rules make differently. The bridge's row names the driver in full as its short
    // name, the feed's the last name alone; the simulator's Entrant objects state no engine,
    // chassis or tyre, so the bridge's row has no engine and the supplier initials' defaults.
    auto entries = [](const QSqlDatabase &db) {
        QStringList result;
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(
            u"SELECT Number, TransponderID, StartPosition, FirstName, LastName, FullName,"
            u" HomeTown, Class, TeamName, ShortName, Engine, Chassis FROM Competitors"
            u" ORDER BY Number"_s));
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < 12; ++i)
                fields << query.value(i).toString();
            result << fields.join(u'|');
        }
        return result;
    };
    const QStringList bridgeEntries = entries(rig.live.database().connection());
    QStringList feedEntries = entries(feed.database().connection());
    ASSERT_EQ(bridgeEntries.size(), int64_t(race.cars.size()));
    ASSERT_EQ(feedEntries.size(), int64_t(race.cars.size()));
    for (QString &entry : feedEntries) {
        QStringList fields = entry.split(u'|');
        fields[9] = fields[3] + u' ' + fields[4];
        fields[10].clear();
        fields[11] = u"D/D/U/F"_s;
        entry = fields.join(u'|');
    }
    EXPECT_EQ(bridgeEntries.join(u'\n').toStdString(), feedEntries.join(u'\n').toStdString());
    // The bridge's layout objects define the track the feed's track and timing-line records do,
    // and the crossings filed before that still name each car's last line.
    EXPECT_EQ(trackTexts(rig.model).join(u'\n').toStdString(),
        trackTexts(feed.model()).join(u'\n').toStdString());
    for (const QString &text : lastLineTexts(rig.model)) {
        const QStringList parts = text.split(u' ');
        EXPECT_EQ(parts.value(1), parts.value(2)) << "car " << parts.value(0).toStdString();
    }
    EXPECT_EQ(rig.model.LiveSessionInfo.TrackStatus, feed.model().LiveSessionInfo.TrackStatus);
    // The flag box's counters. The Flag objects alone would count the caution a lap short (a new
    // period takes the leader's lap as it stands when the object is handled, before the leader's
    // Results object of that lap); the Run object the bridge sends again at each flag change
    // states the totals of the periods that ended, as the feed's "$F" does.
    const TSessionInfo &bridgeInfo = rig.model.LiveSessionInfo;
    const TSessionInfo &feedInfo = feed.model().LiveSessionInfo;
    EXPECT_EQ(bridgeInfo.GreenLaps, feedInfo.GreenLaps);
    EXPECT_EQ(bridgeInfo.YellowLaps, feedInfo.YellowLaps);
    EXPECT_EQ(bridgeInfo.NumYellows, feedInfo.NumYellows);
    EXPECT_NEAR(bridgeInfo.YellowTime, feedInfo.YellowTime, 1.0);
    EXPECT_NEAR(bridgeInfo.GreenTime, feedInfo.GreenTime, 1.0);

    // Where the two differ by their sources: a Flag object states its period's start and, once
    // the period is over, its end, and the bridge's FlagTimes row takes the period's start and
    // length from them (the row's duration is end minus start). The feed's "$F" arrives as a
    // flag begins and states neither, so its rows keep a duration of 0. The bridge's periods
    // therefore carry the race's own starts and lengths.
    QStringList expected;
    for (size_t i = 0; i < race.flags.size(); ++i) {
        const int64_t end = i + 1 < race.flags.size() ? race.flags[i + 1].startMs : -1;
        expected << u"%1 from %2 ms for %3 s"_s.arg(QChar::fromLatin1(race.flags[i].status))
                        .arg(race.flags[i].startMs)
                        .arg(end < 0
                                ? 0
                                : std::nearbyint(double(end - race.flags[i].startMs) / 1000.0));
    }
    QStringList periods;
    QSqlQuery rows(rig.live.database().connection());
    ASSERT_TRUE(rows.exec(u"SELECT TrackStatus, Duration FROM FlagTimes ORDER BY IDX"_s));
    for (const TFlagInfo &period : rig.model.FlagPeriods) {
        ASSERT_TRUE(rows.next());
        periods << u"%1 from %2 ms for %3 s"_s.arg(FlagStatusLetter(rows.value(0).toString()))
                       .arg(period.StartElapsed / std::max(1, rig.model.LiveSessionInfo.TimeUnit))
                       .arg(std::nearbyint(rows.value(1).toDouble()));
    }
    EXPECT_EQ(periods, expected);

    // The FlagTimes rows as the Flag Times window reads them, times in milliseconds: each
    // period's flag totals at its start, the leader then and the lap the leader was on.
    const auto flagRows = [](const SessionModel &m, QSqlDatabase db) {
        const int64_t unit = std::max(1, m.LiveSessionInfo.TimeUnit);
        QStringList totals;
        QStringList leaders;
        QStringList notSent;
        QSqlQuery row(db);
        EXPECT_TRUE(row.exec(u"SELECT * FROM FlagTimes ORDER BY IDX"_s));
        while (row.next()) {
            const auto ms = [&](const char *column) {
                return QString::number(row.value(QString::fromLatin1(column)).toLongLong() / unit);
            };
            const auto count = [&](const char *column) {
                return row.value(QString::fromLatin1(column)).toString();
            };
            totals << u"%1 at %2: green %3 ms %4 L, yellow %5 ms %6 L, red %7 ms, yellows %8"_s.arg(
                FlagStatusLetter(row.value(u"TrackStatus"_s).toString()), ms("ElapsedTime"),
                ms("GreenTime"), count("GreenLaps"), ms("YellowTime"), count("YellowLaps"),
                ms("RedTime"), count("NumYellows"));
            leaders << count("Leader") + u" on "_s + count("LeaderLap");
            notSent << u"lead changes %1, speed %2"_s.arg(
                row.value(u"LeadChanges"_s).isNull() ? u"none"_s : count("LeadChanges"),
                row.value(u"AverageSpeed"_s).isNull() ? u"none"_s : count("AverageSpeed"));
        }
        return std::tuple {totals, leaders, notSent};
    };
    const auto [bridgeTotals, bridgeLeaders, bridgeNotSent]
        = flagRows(rig.model, rig.live.database().connection());
    const auto [feedTotals, feedLeaders, feedSent]
        = flagRows(feed.model(), feed.database().connection());
    EXPECT_EQ(bridgeTotals.join(u'\n').toStdString(), feedTotals.join(u'\n').toStdString());
    // No car leads before a lap is complete: the start's period names no leader and no lap, on
    // both roads, though the bridge's Results objects state the starting order before the
    // green. At the restart the leader takes the flag coming through the pit lane: the flag
    // comes before the lap the leader completes there, whose crossing of the pit line does not
    // move the car to its next lap, so the period keeps the lap before. At the chequered flag
    // the leader's crossing of the control line does.
    ASSERT_EQ(feedLeaders.size(), qsizetype(race.flags.size()));
    EXPECT_EQ(feedLeaders.value(0), u" on 0"_s);
    EXPECT_EQ(bridgeLeaders, feedLeaders);
    // The bridge states no lead changes and no average speed of the session: its rows leave
    // those columns empty rather than claim a figure.
    for (const QString &text : bridgeNotSent)
        EXPECT_EQ(text, u"lead changes none, speed none"_s);

    const QSqlDatabase bridgeDb = rig.live.database().connection();
    const QSqlDatabase feedDb = feed.database().connection();
    // Times in the rows are read in milliseconds: "%1" in a query stands for the session's time
    // unit.
    const auto inUnits = [](const QString &sql, const TSessionInfo &info) {
        return sql.contains(u"%1"_s) ? sql.arg(std::max(1, info.TimeUnit)) : sql;
    };
    const auto sameRows = [&](const QString &sql, qsizetype rows) {
        const QStringList bridgeRows = sessionRows(bridgeDb, inUnits(sql, bridgeInfo));
        EXPECT_EQ(bridgeRows.size(), rows) << sql.toStdString();
        EXPECT_EQ(bridgeRows.join(u'\n').toStdString(),
            sessionRows(feedDb, inUnits(sql, feedInfo)).join(u'\n').toStdString())
            << sql.toStdString();
    };

    // Pit data. Every car stops once: a stint to its stop and one after it. The crossings of the
    // pit lines close and open the stints as the feed's do.
    sameRows(u"SELECT Number, StartLap, EndLap, StartTime / %1, EndTime / %1, Status FROM Stints"
             u" ORDER BY Number, StartLap"_s,
        40);
    // A Results object with the marker 7 marks the lap that ended in the pit lane.
    sameRows(
        u"SELECT Number, Laps FROM SessionLog WHERE LapStatus = 'P' ORDER BY Number, Laps"_s, 20);
    // The section times of each stop, each on the lap it began: the in lap, the lane's entry
    // part, the lane, its exit part and the out lap.
    const QString pitSections = u"Section IN ('L2', 'L3', 'L4', 'L5', 'L6')"_s;
    sameRows(u"SELECT Number, Section, Lap, SectionTime / %1 FROM SectionLog WHERE "_s + pitSections
            + u" AND Lap > 0 ORDER BY Number, Lap, Section"_s,
        100);
    // Neither files a section of lap 0 whose start no crossing showed: the bridge sends only the
    // sections a car completed, and the feed gives no time to a section without its start.
    const QString lapZero = u"SELECT COUNT(*) FROM SectionLog WHERE Lap = 0 AND "_s + pitSections;
    EXPECT_EQ(sessionRows(bridgeDb, lapZero), QStringList {u"0"_s});
    EXPECT_EQ(sessionRows(feedDb, lapZero), QStringList {u"0"_s});
    // The row's status: a section time takes the car's status as the feed's crossing of the
    // section's end line leaves it, as the feed's section time record does ("In Pit" from the
    // pit-in line up to, not including, the pit-out line); the feed's rows of the sections its
    // timing does not send, made from the crossings, take the crossing's letter ("P" at a pit
    // line).
    const QString statuses = u"SELECT Section, Status, COUNT(*) FROM SectionLog WHERE "_s
        + pitSections + u" AND Lap > 0 GROUP BY Section, Status ORDER BY Section"_s;
    EXPECT_EQ(sessionRows(bridgeDb, statuses),
        QStringList({u"L2 Active 20"_s, u"L3 Active 20"_s, u"L4 In Pit 20"_s, u"L5 In Pit 20"_s,
            u"L6 Active 20"_s}));
    EXPECT_EQ(sessionRows(feedDb, statuses),
        QStringList({u"L2 Active 20"_s, u"L3 T 20"_s, u"L4 P 20"_s, u"L5 P 20"_s, u"L6 P 20"_s}));
    // The pit windows work out fuel and stints from the track's length, which the bridge's Track
    // object states.
    EXPECT_EQ(bridgeInfo.TrackLength, feedInfo.TrackLength);
    // The track's sections as each session file keeps them, in the order a restore reads them
    // back: the same sections at the same places of the track. Their lengths agree to the inch:
    // the bridge states a section's length in miles, the feed's track record in whole inches.
    sameRows(u"SELECT SessionCode, ID, Name, Start, \"End\" FROM SectionInfo ORDER BY rowid"_s, 8);
    const QString lengths = u"SELECT Length FROM SectionInfo ORDER BY Name"_s;
    const QStringList bridgeLengths = sessionRows(bridgeDb, lengths);
    const QStringList feedLengths = sessionRows(feedDb, lengths);
    ASSERT_EQ(bridgeLengths.size(), feedLengths.size());
    for (qsizetype i = 0; i < bridgeLengths.size(); ++i)
        EXPECT_NEAR(bridgeLengths[i].toDouble(), feedLengths[i].toDouble(), 1.0);

    // Crossing and lap rows. Each line's crossings, and each crossing with its lap (a crossing
    // of the line counts the lap it begins), the leader's lap and the gap to the car that
    // crossed the line before it, which the bridge's LiveGap states.
    sameRows(
        u"SELECT TimeLine, COUNT(*) FROM LineCrossingLog GROUP BY TimeLine ORDER BY TimeLine"_s, 6);
    // Rows of a query that only one of the two holds, each way, beside the rows they share.
    const auto expectDifferences = [&](const QString &sql, qsizetype rows,
                                       const QStringList &bridgeOnly, const QStringList &feedOnly) {
        const QStringList bridgeRows = sessionRows(bridgeDb, inUnits(sql, bridgeInfo));
        const QStringList feedRows = sessionRows(feedDb, inUnits(sql, feedInfo));
        EXPECT_EQ(bridgeRows.size(), rows) << sql.toStdString();
        EXPECT_EQ(feedRows.size(), rows) << sql.toStdString();
        const auto onlyIn = [](const QStringList &these, const QStringList &other) {
            QStringList only;
            for (const QString &row : these) {
                if (!other.contains(row))
                    only << row;
            }
            return only;
        };
        EXPECT_EQ(onlyIn(bridgeRows, feedRows), bridgeOnly) << sql.toStdString();
        EXPECT_EQ(onlyIn(feedRows, bridgeRows), feedOnly) << sql.toStdString();
    };
    // Each crossing (number, line, ms, lap, leader's lap, gap). The first crossing of each line
    // has no car ahead: the bridge states no gap, and the crossing counts it from the start as
    // the feed does. Car 75 crossed the line at the session's first instant, the start of its
    // first lap for both.
    expectDifferences(u"SELECT Number, TimeLine, ElapsedTime / %1, Lap, LeaderLap,"
                      u" GapOnTrack / %1 FROM LineCrossingLog"
                      u" ORDER BY ElapsedTime, Number, TimeLine"_s,
        657, {}, {});
    // Each lap's gap on track, the car's at its last crossing of the line; car 75's pit lap
    // ended at the first crossing of the pit lane's line.
    expectDifferences(
        u"SELECT Number, Laps, GapOnTrack / %1 FROM SessionLog ORDER BY Number, Laps"_s, 219, {},
        {});
    // The car ahead on track: the bridge names none, and its crossings leave the prior car
    // unset, as the feed's own timing of the line would only guess it.
    const QString priorCars = u"SELECT (SELECT COUNT(*) FROM LineCrossingLog WHERE PriorCar <> ''),"
                              u" (SELECT COUNT(*) FROM SessionLog WHERE PriorCar <> '')"_s;
    EXPECT_EQ(sessionRows(bridgeDb, priorCars), QStringList {u"0 0"_s});
    EXPECT_EQ(sessionRows(feedDb, priorCars), QStringList {u"651 217"_s});
    // The track temperature each lap takes: the session's, the mean of the lines' readings,
    // from the bridge's TrackTemperature objects. Their first, at the start, came before the
    // client connected, and the connect sequence asks for none: the laps before the second
    // reading, five minutes in, have none.
    sameRows(u"SELECT Number, Laps, TrackTemp FROM SessionLog WHERE ElapsedTime / %1 >= 300000"
             u" ORDER BY Number, Laps"_s,
        139);
    const QString early
        = u"SELECT COUNT(*), MAX(TrackTemp) FROM SessionLog WHERE ElapsedTime / %1 < 300000"_s;
    EXPECT_EQ(sessionRows(bridgeDb, inUnits(early, bridgeInfo)), QStringList {u"80 0"_s});
    EXPECT_EQ(sessionRows(feedDb, inUnits(early, feedInfo)), QStringList {u"80 101.156"_s});
    // The map shows the reading at its line.
    const int32_t line = FindOrAddTimeLine(rig.model, u"SF"_s, false);
    ASSERT_GE(line, 0);
    EXPECT_GT(rig.model.TrackData.TimeLines[line].SensorTime, 0);
    EXPECT_EQ(rig.model.TrackData.TimeLines[line].SensorValue,
        feed.model()
            .TrackData.TimeLines[FindOrAddTimeLine(feed.model(), u"SF"_s, false)]
            .SensorValue);
}

// Each car's stops as the Pit Windows page shows them: its total pit time and every stop (lap,
// stint and time) of its row in the stop table, and the stint bars with their stop markers.
QStringList pitWindowsStops(SessionModel &m)
{
    ApplyViewSwitch(m);
    PitWindowsTable table;
    const PitWindowsResult result = UpdatePitStops(m, table, {}, {}, {});
    QStringList rows;
    for (int32_t row = 0; row < table.Cells.rowCount(); ++row) {
        QString text = u"car %1 total %2 stops"_s.arg(
            table.Cells.at(row, 1).Text, table.Cells.at(row, 3).Text);
        for (int32_t c = 6; c < table.Cells.columnCount(); ++c)
            text += u' ' + table.Cells.at(row, c).Text;
        for (const PitWindowItem &item : result.Picture.Items) {
            if (item.Row == row && item.Kind == PitItemKind::StintBar)
                text += u"\n  stint from %1 for %2%3"_s.arg(item.StartLap)
                            .arg(item.StintLength)
                            .arg(item.StopMarker ? u" stop "_s + item.StopText : QString());
        }
        rows << text.trimmed();
    }
    rows.sort();
    return rows;
}

// The demo race through the bridge and through the feed, the session files compared whole:
// every column of the tables a session's windows read holds the feed's value in each row, but
// for the columns the bridge does not send. The live form plays the race as it runs; the
// catch-up form joins after the race, as a client that connects late, and takes the whole run
// in the connect sequence's refreshes (and the crossings and section times the user fetches).
using BridgeFeedColumnsTest = BridgeSessionTest;

TEST_P(BridgeFeedColumnsTest, EveryColumnAsTheFeedStoresIt)
{
    if (GetParam().midRace) {
        const int64_t connectAt = afterTheFirstStops();
        ASSERT_GT(connectAt, 0);
        ASSERT_TRUE(test::waitFor(
            [&] { return server.playMs() > connectAt; }, vantrel::test::EventDeadlineMs));
        connectClient();
    }
    if (GetParam().reconnect) {
        // Three minutes of the race, a lap or two of every car, pass while the bridge is away.
        reconnectAfterTheDrop(180000);
        ASSERT_FALSE(HasFatalFailure());
    }
    if (GetParam().live || GetParam().reconnect) {
        ASSERT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs + 1000; }, 30000));
    }
    expectTheGeneratedRace();
    ASSERT_FALSE(HasFatalFailure());
    // The session's clock comes with the bridge's HeartBeat objects, which no refresh asks for:
    // a client that joins after the finish has it from the next one.
    EXPECT_TRUE(test::waitFor([&] {
        const QMutexLocker lock(&rig.input.InputLock);
        return rig.model.LiveSessionInfo.ElapsedSeconds > 0;
    }));

    test::RaceFeedSession fed(race.feed);
    LiveSession &feed = fed.session;

    const QMutexLocker lock(&rig.input.InputLock);
    const QMutexLocker feedLock(&feed.input().InputLock);
    EXPECT_EQ(rig.model.LiveSessionInfo.TimeUnit, feed.model().LiveSessionInfo.TimeUnit);
    const QStringList differences
        = test::StoredDifferences(rig.live.database().connection(), feed.database().connection(),
            GetParam().midRace ? connectMs * std::max(1, rig.model.LiveSessionInfo.TimeUnit) : 0);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();

    // The fuel the pit windows count from: every lap of every car as the feed counted it.
    QStringList fuel;
    for (const TCompetitorInfo &fed : feed.model().LiveCompetitors) {
        const int32_t index = FindLiveCar(rig.model, fed.Number);
        if (index < 0) {
            fuel << u"car %1 missing"_s.arg(fed.Number);
            continue;
        }
        const TCompetitorInfo &car = rig.model.LiveCompetitors[index];
        EXPECT_GT(fed.FuelGreen, 0) << fed.Number.toStdString();
        for (int32_t n = 0; n <= fed.Laps && n < fed.LapList.length(); ++n) {
            const double bridgeFuel = n < car.LapList.length() ? car.LapList[n].FuelUsed : -1;
            if (std::abs(bridgeFuel - fed.LapList[n].FuelUsed) > 1e-9)
                fuel << u"car %1 lap %2: %3 / %4"_s.arg(fed.Number)
                            .arg(n)
                            .arg(bridgeFuel)
                            .arg(fed.LapList[n].FuelUsed);
        }
    }
    EXPECT_TRUE(fuel.isEmpty()) << fuel.mid(0, 12).join(u'\n').toStdString();
    // The header names the track's short name on every road, the catch-up's too, where the run
    // comes before its track.
    EXPECT_EQ(
        sessionRows(rig.live.database().connection(), u"SELECT EventShortName FROM SessionInfo"_s),
        QStringList {feed.model().TrackData.Venue});
    // The stops the pit windows show from those laps, each car's made before the connect too.
    EXPECT_EQ(pitWindowsStops(rig.model).join(u'\n').toStdString(),
        pitWindowsStops(feed.model()).join(u'\n').toStdString());
    // The status grid's time of day and elapsed time, the feed's program reading its feed's.
    const auto clock = [](SessionModel &m, bool feedConnected) {
        SessionStatusInput input;
        input.Options.FeedConnected = feedConnected;
        return UpdateSessionInfo(m, input).Shown.Values;
    };
    const auto bridgeClock = clock(rig.model, false);
    const auto feedClock = clock(feed.model(), true);
    EXPECT_EQ(bridgeClock[0].toStdString(), feedClock[0].toStdString());
    EXPECT_EQ(bridgeClock[1].toStdString(), feedClock[1].toStdString());
}

INSTANTIATE_TEST_SUITE_P(Forms, BridgeSessionTest,
    testing::Values(BridgeForm {false, false}, BridgeForm {true, false}, BridgeForm {false, true},
        BridgeForm {true, true}, BridgeForm {.lfOnly = true},
        BridgeForm {.mainThread = true, .lfOnly = true}),
    formName);

INSTANTIATE_TEST_SUITE_P(Forms, BridgeReconnectTest,
    testing::Values(BridgeForm {false, false, true}, BridgeForm {true, false, true}), formName);

INSTANTIATE_TEST_SUITE_P(Forms, BridgeFeedComparisonTest,
    testing::Values(BridgeForm {false, false, false, true}, BridgeForm {true, false, false, true}),
    formName);

INSTANTIATE_TEST_SUITE_P(Forms, BridgeFeedColumnsTest,
    testing::Values(BridgeForm {.live = true, .programStart = true},
        BridgeForm {.mainThread = true, .live = true, .programStart = true},
        BridgeForm {.programStart = true}, BridgeForm {.mainThread = true, .programStart = true},
        BridgeForm {.reconnect = true, .programStart = true},
        BridgeForm {.mainThread = true, .reconnect = true, .programStart = true},
        BridgeForm {.live = true, .programStart = true, .midRace = true},
        BridgeForm {.mainThread = true, .live = true, .programStart = true, .midRace = true}),
    formName);

INSTANTIATE_TEST_SUITE_P(Forms, BridgeFeedRoundTripTest,
    testing::Values(BridgeForm {false, false, false, true}, BridgeForm {true, false, false, true}),
    formName);

} // namespace
