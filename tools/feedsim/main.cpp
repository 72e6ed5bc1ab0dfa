// vantrel-feedsim: a stand-in for the timing-and-scoring server, for development and demos.
//
//   vantrel-feedsim --demo --write race.log          write the demo race as a session log
//   vantrel-feedsim --demo --serve --speed 4          serve it on 127.0.0.1:50005 at 4x
//   vantrel-feedsim --demo --map demo_race.csv        write the demo track's map and pit-lane files
//   vantrel-feedsim --log race.log --serve --port 50100
//   vantrel-feedsim --demo --bridge --listen 127.0.0.2 --speed 4   the race as bridge objects
//   vantrel-feedsim --bridge --log Tavrin_20260517.log               serve a bridge traffic log
//
// It listens on the loopback address unless --listen names another one.

#include "bridgeserver.h"
#include "feedserver.h"
#include "linepacing.h"
#include "racegenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

void say(const QString &text)
{
    // Flushed at once, so that messages show up in time when stdout is a pipe or a file.
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

// Returns the exit status 2, so that main and serveBridge can report and leave in one statement.
int fail(const QString &text)
{
    std::fputs(qPrintable(u"vantrel-feedsim: "_s + text + u'\n'), stderr);
    return 2;
}

// An option that is not given counts as success and leaves value alone, so callers put the default
// in value first. When the text is no whole number, value is overwritten with 0, so a caller must
// not use it after false.
bool readInteger(const QCommandLineParser &parser, const QString &name, qlonglong &value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    value = parser.value(name).toLongLong(&ok);
    return ok;
}

// Runs the bridge server until the application quits and returns the exit status. Exactly one of
// log and objects matters: with --log the log is handed out as it stands and neither objects nor
// speed is used.
int serveBridge(const QCommandLineParser &parser, const QByteArray &log,
    std::vector<SimBridgeObject> objects, const QString &what, const QHostAddress &address,
    quint16 port, double speed)
{
    const bool fromLog = parser.isSet(u"log"_s);
    const auto owned = fromLog ? std::make_unique<BridgeServer>(log)
                               : std::make_unique<BridgeServer>(std::move(objects), speed);
    BridgeServer &server = *owned;
    // The default -1 leaves the drop off. A negative number typed by the user is refused rather
    // than taken as "never".
    qlonglong dropAt = -1;
    if (!readInteger(parser, u"drop-at"_s, dropAt) || (parser.isSet(u"drop-at"_s) && dropAt < 0))
        return fail(u"--drop-at takes a whole number of seconds"_s);
    if (dropAt >= 0)
        server.dropAt(int64_t(dropAt) * 1000);
    if (!server.listen(address, port))
        return fail(u"cannot listen on "_s + address.toString() + u':' + QString::number(port)
            + u": "_s + server.errorString());
    // Connecting after listen() loses no client: connections are accepted from the event loop,
    // which starts only at exec() below.
    QObject::connect(&server, &BridgeServer::clientConnected, &server,
        [](const QString &peer) { say(u"Bridge client "_s + peer + u" connected"_s); });
    QObject::connect(&server, &BridgeServer::commandReceived, &server,
        [](const QString &peer, const QString &command) {
            say(u"Bridge client "_s + peer + u" sent: "_s + command);
        });
    // A dropped client gives two messages, this one and then "disconnected", because aborting its
    // socket also raises clientGone.
    QObject::connect(&server, &BridgeServer::clientDropped, &server,
        [](const QString &peer) { say(u"Bridge client "_s + peer + u" dropped on request"_s); });
    QObject::connect(&server, &BridgeServer::clientGone, &server,
        [](const QString &peer) { say(u"Bridge client "_s + peer + u" disconnected"_s); });
    // Asks the server for its port instead of printing the requested one, since with --port 0 the
    // system picks it.
    say(u"Serving "_s + (fromLog ? what : u"the bridge objects of "_s + what) + u" on "_s
        + address.toString() + u':' + QString::number(server.serverPort())
        + (address.isLoopback() ? u" (loopback only)"_s : u" (reachable from other machines)"_s)
        + u", speed "_s + (speed > 0 ? QString::number(speed) + u'x' : u"unpaced"_s)
        + u". A developer and demo tool, not the bridge program."_s);
    return QCoreApplication::exec();
}

} // namespace

// Works in stages, each of which can end the program: options, map files, session (read or
// generated), session log, server. The first failure returns 2, and a run without a server returns
// 0 once its files are written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel-feedsim"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Generates timing-feed sessions, writes them as session logs and serves logs over "
        "TCP like a timing-and-scoring server (a developer and demo tool)."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"demo"_s, u"The bundled demo race: 20 cars, 10 laps, one caution, pit stops."_s},
        {u"full-race"_s,
            u"The benchmarks' race: 33 cars, 200 laps on the oval, in 0.1 ms as every race "
            "(--ms for the benchmarks' milliseconds)."_s},
        {u"seed"_s, u"Random seed; the same seed gives the same bytes."_s, u"n"_s},
        {u"cars"_s, u"Number of cars (1 to 99)."_s, u"n"_s},
        {u"laps"_s, u"Laps of the leader (1 to 2000)."_s, u"n"_s},
        {u"track"_s, u"road or oval."_s, u"track"_s},
        {u"session"_s, u"Session type: R race, Q qualifying, P practice."_s, u"type"_s},
        {u"no-caution"_s, u"A race without the yellow period."_s},
        {u"ms"_s,
            u"Time fields in milliseconds instead of the server's 0.1 ms, for generating and "
            "for pacing a served log."_s},
        {u"write"_s, u"Write the generated session to this session log."_s, u"file"_s},
        {u"map"_s,
            u"Write the track's map file here and its pit-lane file beside it (\"_Pit.csv\")."_s,
            u"file"_s},
        {u"log"_s, u"Serve this session log instead of a generated session."_s, u"file"_s},
        {u"serve"_s, u"Serve the session over TCP."_s},
        {u"listen"_s, u"Address to listen on (default 127.0.0.1)."_s, u"address"_s},
        {u"port"_s, u"Port to listen on (default 50005)."_s, u"port"_s},
        {u"speed"_s, u"Speed-up: 1 real time, 0 as fast as possible (default 1)."_s, u"x"_s},
        {u"bridge"_s,
            u"Serve the race as the race-information bridge does (default port 23230): answers "
            "$DATASETS, $OBJECTTYPES and $REFRESH, then plays the run live. With --log, serves "
            "that bridge traffic log instead."_s},
        {u"awkward"_s,
            u"Bridge objects with the awkward cases: an older crossing sent late, a repeated "
            "Results object, a partial Competitor, a Lap without Id, odd characters in a name."_s},
        {u"drop-at"_s, u"Bridge: drop every connection once the run reaches this second."_s,
            u"seconds"_s},
    });
    // Handles --help and unknown options by itself and exits then, so the code below sees only
    // options declared above.
    parser.process(app);

    // The preset comes first and the single options then change it, so --demo --laps 5 is the demo
    // race with 5 laps. With both presets given, --full-race wins.
    SimOptions options = parser.isSet(u"full-race"_s) ? SimOptions::fullRace()
        : parser.isSet(u"demo"_s)                     ? SimOptions::demoRace()
                                                      : SimOptions();
    qlonglong seed = qlonglong(options.seed), cars = options.cars, laps = options.laps;
    if (!readInteger(parser, u"seed"_s, seed) || !readInteger(parser, u"cars"_s, cars)
        || !readInteger(parser, u"laps"_s, laps))
        return fail(u"--seed, --cars and --laps take whole numbers"_s);
    // Checked while still 64 bits wide: 4294967297 cars would become 1 in an int32_t and pass. The
    // messages and help texts spell the limits out, so they do not follow a change of MaxCars or
    // MaxLaps.
    if (cars < 1 || cars > SimOptions::MaxCars || laps < 1 || laps > SimOptions::MaxLaps)
        return fail(u"--cars takes 1 to 99, --laps 1 to 2000"_s);
    // A negative seed is accepted and wraps: -1 becomes 18446744073709551615, which is also how it
    // is printed.
    options.seed = uint64_t(seed);
    options.cars = int32_t(cars);
    options.laps = int32_t(laps);
    if (parser.isSet(u"track"_s)) {
        const QString track = parser.value(u"track"_s);
        if (track != u"road"_s && track != u"oval"_s)
            return fail(u"--track takes road or oval"_s);
        options.track = track == u"oval"_s ? SimOptions::Track::Oval : SimOptions::Track::Road;
    }
    if (parser.isSet(u"session"_s)) {
        // Lower case is accepted: "q" gives the type Q and the code "Q1".
        const QString type = parser.value(u"session"_s).toUpper();
        if (type != u"R"_s && type != u"Q"_s && type != u"P"_s)
            return fail(u"--session takes R, Q or P"_s);
        options.sessionType = char(type.at(0).unicode());
        options.sessionCode = type.toLatin1() + '1';
    }
    if (parser.isSet(u"no-caution"_s))
        options.caution = false;
    // Every race written or served here is in the server's 0.1 ms unless --ms asks for
    // milliseconds, the full race too (the benchmarks generate theirs in milliseconds).
    options.unitsPerMs = parser.isSet(u"ms"_s) ? 1 : 10;

    const bool bridge = parser.isSet(u"bridge"_s);
    if (parser.isSet(u"awkward"_s))
        options.awkwardBridge = true;
    // --bridge alone is enough to serve; --serve need not be given with it.
    const bool serve = parser.isSet(u"serve"_s) || bridge;
    const QString writeTo = parser.value(u"write"_s);
    const QString mapTo = parser.value(u"map"_s);
    if (!serve && writeTo.isEmpty() && mapTo.isEmpty())
        return fail(u"nothing to do: give --write <file>, --map <file>, --serve (--help)"_s);
    // Comes before the session is read or generated because the map depends on the track alone.
    if (!mapTo.isEmpty()) {
        const SimMapFiles files = GenerateMapFiles(options.track);
        const QFileInfo map(mapTo);
        // Only the last suffix is cut off: "maps/demo.v2.csv" gets "maps/demo.v2_Pit.csv" beside
        // it.
        const QString pitTo = map.dir().filePath(map.completeBaseName() + u"_Pit.csv"_s);
        const std::pair<QString, QByteArray> outputs[] = {{mapTo, files.map}, {pitTo, files.pitLane}};
        for (const auto &[path, data] : outputs) {
            QSaveFile file(path);
            // A target changes only at commit(). The map is committed before the pit lane is
            // opened, so a failure on the second file leaves the new map in place.
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()
                || !file.commit())
                return fail(u"cannot write "_s + path + u": "_s + file.errorString());
        }
        say(u"Wrote the track map to "_s + mapTo + u" and its pit lane to "_s + pitTo);
        if (!serve && writeTo.isEmpty())
            return 0;
    }

    QByteArray log;
    QString what;
    std::vector<SimBridgeObject> bridgeObjects;
    // With --log the generator does not run: its options have no effect on the data, except that
    // --ms still sets the unit for pacing. bridgeObjects stays empty, which serveBridge allows for
    // in this case.
    if (parser.isSet(u"log"_s)) {
        QFile file(parser.value(u"log"_s));
        if (!file.open(QIODevice::ReadOnly))
            return fail(u"cannot read "_s + file.fileName() + u": "_s + file.errorString());
        log = file.readAll();
        what = file.fileName();
    } else {
        const GeneratedSession session = GenerateSession(options);
        log = session.feed;
        bridgeObjects = session.bridge;
        what = u"a generated session (seed %1, %2 cars, %3 laps, %4 records)"_s.arg(
            QString::number(options.seed), QString::number(options.cars),
            QString::number(options.laps), QString::number(session.records));
    }

    // With --log this copies the file that was read, byte for byte. With --bridge no log is
    // written.
    if (!writeTo.isEmpty() && !bridge) {
        // Written whole or not at all: an existing log is replaced only by a complete one.
        QSaveFile file(writeTo);
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size() || !file.commit())
            return fail(u"cannot write "_s + writeTo + u": "_s + file.errorString());
        say(u"Wrote "_s + what + u" to "_s + writeTo + u" ("_s + QString::number(log.size())
            + u" bytes)"_s);
    }
    if (!serve)
        return 0;

    // Speed and address are looked at only when serving, so a wrong --speed does not stop a run
    // that just writes files.
    double speed = 1.0;
    if (parser.isSet(u"speed"_s)) {
        bool ok = false;
        speed = parser.value(u"speed"_s).toDouble(&ok);
        if (!ok || speed < 0)
            return fail(u"--speed takes a number of 0 or more"_s);
    }
    // The default depends on the mode, so a bridge and a feed server can run side by side without
    // --port. Port 0 is allowed and lets the system choose a free one.
    qlonglong port = bridge ? 23230 : 50005;
    if (!readInteger(parser, u"port"_s, port) || port < 0 || port > 65535)
        return fail(u"--port takes 0 to 65535"_s);
    const QString listen = parser.isSet(u"listen"_s) ? parser.value(u"listen"_s) : u"127.0.0.1"_s;
    // Parses a numeric IPv4 or IPv6 address and looks up no names, so "localhost" ends in the
    // error below.
    const QHostAddress address(listen);
    if (address.isNull())
        return fail(u"--listen takes an IP address"_s);

    if (bridge)
        return serveBridge(parser, log, std::move(bridgeObjects), what, address, quint16(port), speed);

    // The unit has to match the log. Hexadecimal 2710 is 1000 ms in 0.1 ms units but 10000 ms with
    // --ms, so a millisecond log served without --ms plays ten times too fast.
    FeedServer server(PaceLog(log, options.unitsPerMs), speed);
    if (!server.listen(address, quint16(port)))
        return fail(u"cannot listen on "_s + listen + u':' + QString::number(port) + u": "_s
            + server.errorString());
    // As in serveBridge, no client can be accepted before exec(), so these connections are in time
    // for the first one.
    QObject::connect(&server, &FeedServer::clientConnected, &app, [](const QString &peer) {
        say(u"Client "_s + peer + u" connected: sending from the start"_s);
    });
    QObject::connect(&server, &FeedServer::clientServed, &app,
        [](const QString &peer) { say(u"Client "_s + peer + u": whole log sent"_s); });
    QObject::connect(&server, &FeedServer::clientGone, &app,
        [](const QString &peer) { say(u"Client "_s + peer + u" disconnected"_s); });
    say(u"Serving "_s + what + u" on "_s + listen + u':' + QString::number(server.serverPort())
        + (address.isLoopback() ? u" (loopback only)"_s : u" (reachable from other machines)"_s)
        + u", speed "_s + (speed > 0 ? QString::number(speed) + u'x' : u"unpaced"_s)
        + u". A developer and demo tool, not a timing server."_s);
    // Blocks until the application quits. The server is a local of main, so it and its clients
    // live exactly as long as this call needs them.
    return QCoreApplication::exec();
}
