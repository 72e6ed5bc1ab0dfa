/*
 * Runs the bridge client against a fake bridge on this machine and checks what it sends, shows,
 * logs and passes on. A toggle makes the client connect and send its commands, which the fake
 * records; text the fake sends back goes through the client into the module's queue, and the
 * worker takes it from there to a recorder. Client and worker share that queue, so tests read it
 * under streamcriticalsection. Hooks stand in for the process list, program start, messages and
 * captions, and note their calls in the fixture. Traffic is asynchronous, so tests wait for a
 * count before they compare contents.
 */
#include "bridgerig.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "support/eventwait.h"
#include "support/fakebridge.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// The 22 commands of a first connect. Tests compare the whole list, so order counts as well as
// content, and the reconnect test builds its longer list from this one around the place of
// $REFRESH LAP.
const QStringList connectCommands = {u"$DATASETS"_s, u"$OBJECTTYPES"_s,
    u"$TAVRINSERVER AUTOSERIES True"_s, u"$TAVRINSERVER AUTOSUBSCRIBE True"_s,
    u"$REFRESH EVENT"_s, u"$REFRESH SERIES"_s, u"$REFRESH RUN"_s, u"$REFRESH TRACK"_s,
    u"$REFRESH LOOP"_s, u"$REFRESH SECTION"_s, u"$REFRESH SEGMENT"_s, u"$REFRESH SEQUENCE"_s,
    u"$REFRESH TRACKINDEX"_s, u"$REFRESH TRACKSOLUTION"_s, u"$REFRESH TEAM"_s,
    u"$REFRESH ENTRANT"_s, u"$REFRESH DRIVER"_s, u"$REFRESH COMPETITOR"_s, u"$REFRESH RESULTS"_s,
    u"$REFRESH FLAG"_s, u"$REFRESH LAP"_s, u"$REFRESH PITSTOP"_s};

// The rig is a base class and so is constructed before the members here, which lets the worker's
// initialiser use module, recorder and rig.
class TavrinClientTest : public testing::Test, public test::TavrinRig
{
protected:
    TavrinClientTest()
    {
        // Reads programRunning at the moment of the call, so a test can let the program appear
        // while the client is already waiting for it.
        hooks.isProcessRunning = [this](const QString &name) {
            processChecks << name;
            return programRunning;
        };
        // Notes the path and reports success without running anything; whether the process then
        // seems to exist depends on programRunning alone.
        hooks.startProgram = [this](const QString &program) {
            started << program;
            return true;
        };
        hooks.showMessage = [this](const QString &text) { messages << text; };
        hooks.boxChanged = [this](int bridge, bool checked) { boxes[bridge] = checked; };
        hooks.setCaption = [this](const QString &text) { captions << text; };
        client = std::make_unique<TavrinBridgeClient>(module, worker, hooks);
        client->programFolder = dir.filePath(u"program"_s);
        // Some tests create the program as an empty file in this folder, and QFile does not create
        // missing directories.
        QDir().mkpath(client->programFolder);
        client->controls.port[0] = bridge.portText();
        client->controls.serverAddress = u"10.0.0.5"_s;
        client->controls.userName = u"team"_s;
        client->controls.password = u"s3cret"_s;
    }
    ~TavrinClientTest() override
    {
        // The client goes first, while the worker and the lists its hooks write to still exist.
        // Left to member order, captions and boxes, declared after the client, would be destroyed
        // before it.
        client.reset();
        worker.stop();
    }

    // Connects the first bridge at address and waits for the whole connect sequence.
    void connectAt(const QString &address)
    {
        client->controls.address[0] = address;
        client->toggleTavrinBridge(0, true);
        // The count fits a connection without server commands. At a local address four of those
        // come first, so this wait can end with four commands outstanding and the caller must wait
        // again. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(test::waitFor([&] {
            return bridge.commands().size() >= connectCommands.size();
        }));
    }

    test::FakeBridge bridge;
    TavrinBridgeWorker worker {module, recorder.handlers(rig.model, rig.input)};
    TavrinBridgeHooks hooks;
    std::unique_ptr<TavrinBridgeClient> client;
    bool programRunning = true;
    QStringList processChecks;
    QStringList started;
    QStringList messages;
    QStringList captions;
    std::map<int, bool> boxes;
};

TEST_F(TavrinClientTest, ConnectingSubscribesAndRefreshesInOrder)
{
    // Host names ignore case, so this still reaches the fake on this machine, but the client's own
    // comparison does not match it. Tests use this spelling to connect without the program check
    // and the server commands.
    connectAt(u"LOCALHOST"_s);
    EXPECT_TRUE(processChecks.isEmpty()); // only "localhost" and "127.0.0.1" start a program
    EXPECT_EQ(bridge.commands(), connectCommands);
    EXPECT_TRUE(boxes[0]);
    EXPECT_EQ(captions, QStringList {u"Tavrin Bridge - Thread Started."_s});
    EXPECT_TRUE(worker.isActive());
    EXPECT_FALSE(worker.mainThread());
}

TEST_F(TavrinClientTest, ALocalBridgeIsFirstToldItsServer)
{
    connectAt(u"127.0.0.1"_s);
    EXPECT_EQ(processChecks, QStringList {u"kelvoTavrinBridge.exe"_s});
    EXPECT_TRUE(started.isEmpty()); // it runs already
    const QStringList server = {u"$TAVRINSERVER PORT 23232"_s, u"$TAVRINSERVER USER team"_s,
        u"$TAVRINSERVER PASSWORD s3cret"_s, u"$TAVRINSERVER SERVER 10.0.0.5"_s};
    ASSERT_TRUE(test::waitFor([&] {
        return bridge.commands().size() >= server.size() + connectCommands.size();
    }));
    EXPECT_EQ(bridge.commands(), server + connectCommands);
}

TEST_F(TavrinClientTest, AMissingProgramIsReportedOnceAndLeavesTheBoxUnchecked)
{
    programRunning = false;
    client->controls.address[0] = u"127.0.0.1"_s;
    client->toggleTavrinBridge(0, true);
    // A second attempt to send while the program is missing must not bring up a second message.
    client->SendTavrinMessage(u"$HEARTBEAT"_s);
    // Lets queued events run, so that a late message or connection would show up in the checks
    // below.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
        u"Could not start "_s + QDir(client->programFolder).filePath(u"kelvoTavrinBridge.exe"_s)
            + u". Please check that kelvoTavrinBridge is properly installed or connect to "
              "another TavrinBridge."_s);
    EXPECT_FALSE(boxes[0]);
    EXPECT_FALSE(client->checked(0));
    // The program folder exists but is empty, so the client gives up before it calls the start
    // hook.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(bridge.connections(), 0);
}

TEST_F(TavrinClientTest, AStartedProgramIsWaitedForAndThenConnected)
{
    programRunning = false;
    // An empty file is enough: the client looks for the program on disk, and the start hook never
    // runs it.
    QFile program(QDir(client->programFolder).filePath(u"kelvoTavrinBridge.exe"_s));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    client->controls.address[0] = u"localhost"_s;
    client->toggleTavrinBridge(0, true);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(QFileInfo(started[0]).isAbsolute());
    EXPECT_FALSE(client->checked(0));
    // From here the process check succeeds. The box is not toggled again, so the commands that
    // arrive show that the client went on checking by itself.
    programRunning = true;
    ASSERT_TRUE(test::waitFor([&] { return bridge.commands().size() >= 4; }));
    EXPECT_TRUE(boxes[0]);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TavrinClientTest, ReceivedLinesAreLoggedMaskedAndDispatchedWhole)
{
    client->controls.verboseLogging = true;
    connectAt(u"LOCALHOST"_s);
    // Two lines in one read, then one line split over two.
    bridge.sendRaw("#Comment login s3cret\r\n*a.b.Driver:{\"Name\":\"Zo\xc3\xab\"}\r\n*a.b.Fl");
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() >= 1; }));
    // Sent after the Driver line has been handled, so the two halves of the Flag line cannot
    // arrive in the same read.
    bridge.sendRaw("ag:{\"Id\":1}\r\n");
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() >= 2; }));
    EXPECT_EQ(recorder.texts(),
        QStringList({u"Driver:{\"Name\":\"Zoë\"}"_s, u"Flag:{\"Id\":1}"_s}));
    const QStringList traffic = trafficLines();
    EXPECT_TRUE(traffic.contains(u"2024-05-01 12:00:00.000  - #Comment login ********"_s))
        << traffic.join(u'\n').toStdString();
    EXPECT_FALSE(traffic.join(u'\n').contains(u"s3cret"_s));
    // Counts received lines, not dispatched objects: the comment line is included although the
    // recorder got just two calls.
    EXPECT_EQ(module.incount, 3);
    const QMutexLocker lock(&module.streamcriticalsection);
    // The last line is kept with its line end, unlike the logged and dispatched texts.
    EXPECT_EQ(module.lastTavrinmessage, u"*a.b.Flag:{\"Id\":1}\r\n"_s);
}

TEST_F(TavrinClientTest, WithProcessTavrinOffLinesAreLoggedButNeverDispatched)
{
    client->controls.processTavrin = false;
    // With a worker already running, an empty recorder shows that nothing was queued, not that
    // nobody was there to take it.
    worker.start(false);
    connectAt(u"LOCALHOST"_s);
    bridge.send({u"*a.b.Flag:{\"Id\":1}"_s});
    ASSERT_TRUE(test::waitFor([&] { return module.incount >= 1; }));
    // The list is searched for a whole entry, so this also shows that without verbose logging the
    // line is written without a time in front.
    EXPECT_TRUE(trafficLines().contains(u"*a.b.Flag:{\"Id\":1}"_s));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count(), 0u);
    const QMutexLocker lock(&module.streamcriticalsection);
    EXPECT_TRUE(module.instream.isEmpty());
}

TEST_F(TavrinClientTest, AClosedBridgeStopsTheWorker)
{
    connectAt(u"LOCALHOST"_s);
    ASSERT_TRUE(worker.isActive());
    bridge.dropClients();
    ASSERT_TRUE(test::waitFor([&] { return !worker.isActive(); }));
    EXPECT_EQ(captions.last(), u"Tavrin Bridge - Thread Stopped."_s);
}

// After a lost connection the refreshes also bring what the drop missed and the first connect
// leaves alone: the weather and track temperature readings, before the laps so that they are
// taken with them, and at the end the crossings and section times.
TEST_F(TavrinClientTest, AReconnectAlsoRefreshesTheReadingsBeforeTheLaps)
{
    connectAt(u"LOCALHOST"_s);
    bridge.dropClients();
    ASSERT_TRUE(test::waitFor([&] { return !worker.isActive(); }));
    client->toggleTavrinBridge(0, true);
    QStringList expected = connectCommands;
    const qsizetype laps = expected.indexOf(u"$REFRESH LAP"_s);
    // Both inserts use the same index, so the second pushes the first back. With LAP at 20, the
    // result is WEATHER at 20, TRACKTEMPERATURE at 21 and LAP at 22.
    expected.insert(laps, u"$REFRESH TRACKTEMPERATURE"_s);
    expected.insert(laps, u"$REFRESH WEATHER"_s);
    expected << u"$REFRESH LINECROSSING"_s << u"$REFRESH SECTIONTIME"_s;
    ASSERT_TRUE(test::waitFor([&] {
        return bridge.connections() == 2 && bridge.commands().size() >= expected.size();
    })) << bridge.commands().join(u", "_s).toStdString();
    EXPECT_EQ(bridge.commands(), expected);
    // Commands are kept per connection: the call without an argument gives those of the latest
    // one, index 0 those of the first.
    EXPECT_EQ(bridge.commands(0), connectCommands);
}

TEST_F(TavrinClientTest, ServerCommandsGoToTheCheckedBridge)
{
    connectAt(u"LOCALHOST"_s);
    const qsizetype before = bridge.commands().size();
    client->ckTavrinServerClick(true);
    client->ckTavrinServerClick(false);
    client->ckAutoSeriesClick(false);
    client->RefreshObject(u"SectionTime"_s);
    client->refreshDataSets();
    // Eleven commands: five for checking the server box, one for unchecking it, two for the auto
    // series box, which sends the subscribe setting along, one for RefreshObject, which puts the
    // name in capitals, and two for refreshDataSets.
    ASSERT_TRUE(test::waitFor([&] { return bridge.commands().size() >= before + 11; }));
    EXPECT_EQ(bridge.commands().mid(before),
        QStringList({u"$TAVRINSERVER SERVER 10.0.0.5"_s, u"$TAVRINSERVER PORT 23232"_s,
            u"$TAVRINSERVER USER team"_s, u"$TAVRINSERVER PASSWORD s3cret"_s,
            u"$TAVRINSERVER CONNECT"_s, u"$TAVRINSERVER DISCONNECT"_s,
            u"$TAVRINSERVER AUTOSERIES False"_s, u"$TAVRINSERVER AUTOSUBSCRIBE True"_s,
            u"$REFRESH SECTIONTIME"_s, u"$REFRESH EVENT"_s, u"$REFRESH RUN"_s}));
}

TEST_F(TavrinClientTest, AnOverlongLineIsDroppedAndTheNextHandled)
{
    connectAt(u"LOCALHOST"_s);
    QByteArray huge = "*a.b.Flag:{\"X\":\"";
    // The filler alone exceeds the limit by 10 characters, so the line is too long before its end
    // arrives. The client has to skip up to that line end and start afresh with the next line.
    huge += QByteArray(TavrinBridgeClient::LineLimit + 10, 'x');
    huge += "\"}\r\n*a.b.Flag:{\"Id\":2}\r\n";
    bridge.sendRaw(huge);
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() >= 1; }));
    const std::vector<test::TavrinCall> calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].json, u"{\"Id\":2}"_s);
    EXPECT_EQ(debugLines().last(), u"--- ERROR Tavrin Bridge line over 16777216 characters dropped"_s);
}

} // namespace

namespace {

TEST_F(TavrinClientTest, AFullQueueStopsReadingUntilTheWorkerHasTakenIt)
{
    connectAt(u"LOCALHOST"_s);
    worker.stop();
    worker.setDrainedHook([this] { client->resumeReading(); });
    // A line such as *a.b.Flag:{"Id":0} takes 20 characters with its line end. One line stays
    // below the cap of 30, two make 40 and pass it.
    client->queueCap = 30;
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << u"*a.b.Flag:{\"Id\":%1}"_s.arg(i);
    bridge.send(lines);
    ASSERT_TRUE(test::waitFor([&] { return module.incount >= 2; }));
    // Gives the client time to read on if it wrongly would; without this the check below could
    // pass just by being early.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_LT(module.incount, 20); // the rest waits in the socket
    worker.start(false);
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() == 20; }));
    EXPECT_EQ(recorder.calls().back().json, u"{\"Id\":19}"_s);
}

TEST_F(TavrinClientTest, TheQueueCapCountsWhatTheWorkerTookAndHasNotHandled)
{
    connectAt(u"LOCALHOST"_s);
    worker.stop();
    // A cap of about a thousand lines, twice what a pass handles: a worker that took the whole
    // queue at every pass would hold more after each.
    client->queueCap = 20000;
    qsizetype most = 0;
    worker.setDrainedHook([&] {
        {
            const QMutexLocker lock(&module.streamcriticalsection);
            // Text the worker has taken but not handled sits in tmpstream, so both parts count.
            // The sum is taken before resumeReading can let more in.
            most = std::max(most, module.instream.size() + module.tmpstream.size());
        }
        client->resumeReading();
    });
    // In the main-thread form the queue can be looked at between passes.
    worker.start(true);
    QStringList lines;
    for (int i = 0; i < 6000; ++i)
        lines << u"*a.b.Flag:{\"Id\":%1}"_s.arg(i);
    bridge.send(lines);
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() == 6000; }));
    EXPECT_EQ(recorder.calls().back().json, u"{\"Id\":5999}"_s);
    // Reading stops once the cap is reached, so the line that reaches it may run over: 20000 plus
    // 21 characters plus the line end gives 20023.
    EXPECT_LE(most, client->queueCap + lines.last().size() + 2);
}

// What a connection sent and the worker had not handled when it closed goes with it: the next
// connection, here to another bridge program, handles its own lines only.
TEST_F(TavrinClientTest, TextLeftUnhandledAtACloseGoesWithItsConnection)
{
    connectAt(u"LOCALHOST"_s);
    ASSERT_TRUE(worker.isActive());
    // The feed holds the input-busy flag, so the worker cannot handle what it receives.
    ASSERT_TRUE(rig.processor.inputBusy().tryAcquire());
    bridge.send({u"*a.b.Flag:{\"Id\":1}"_s, u"*a.b.Flag:{\"Id\":2}"_s});
    ASSERT_TRUE(test::waitFor([&] { return module.incount >= 2; }));
    bridge.dropClients();
    ASSERT_TRUE(test::waitFor([&] { return !worker.isActive(); }));
    // Released after the worker has stopped; earlier, it could still have handled the two lines
    // and the test would prove nothing.
    rig.processor.inputBusy().release();
    EXPECT_EQ(recorder.count(), 0u);
    // Two lines of 18 characters, each with a two-character line end, make the 40.
    EXPECT_EQ(debugLines().last(),
        u"--- Tavrin Bridge connection closed with 40 characters received and not yet handled;"
        u" they are dropped with it"_s);

    test::FakeBridge other;
    client->controls.port[0] = other.portText();
    client->toggleTavrinBridge(0, true);
    ASSERT_TRUE(test::waitFor([&] { return other.commands().size() >= connectCommands.size(); }));
    other.send({u"*a.b.Flag:{\"Id\":3}"_s});
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() >= 1; }));
    // Leaves time for leftovers of the first connection to reach the recorder, where the
    // comparison below would show them.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(recorder.texts(), QStringList {u"Flag:{\"Id\":3}"_s});
}

TEST_F(TavrinClientTest, TheTelemetryBridgeRunsAsACopyToldItsOwnServer)
{
    programRunning = false;
    QFile program(QDir(client->programFolder).filePath(u"kelvoTavrinBridge.exe"_s));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    int asked = 0;
    int saved = 0;
    hooks.askTelemetryServer = [&asked]() -> std::optional<QString> {
        ++asked;
        return u"10.9.9.9"_s;
    };
    hooks.saveSettings = [&saved] { ++saved; };
    // The two hooks were added after the client was built, so the set is handed over again before
    // the toggle.
    client->setHooks(hooks);
    client->controls.address[1] = u"127.0.0.1"_s;
    client->controls.port[1] = bridge.portText();
    client->toggleTavrinBridge(1, true);
    const QString copy = QDir(client->programFolder).filePath(u"kelvoTavrinBridge-Telemetry.exe"_s);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(started, QStringList {copy});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(module.settings.TavrinTelemIP, u"10.9.9.9"_s);
    programRunning = true;
    ASSERT_TRUE(test::waitFor([&] { return bridge.commands().size() >= 4; }));
    EXPECT_EQ(bridge.commands().mid(0, 4),
        QStringList({u"$TAVRINSERVER PORT 23232"_s, u"$TAVRINSERVER USER team"_s,
            u"$TAVRINSERVER PASSWORD s3cret"_s, u"$TAVRINSERVER SERVER 10.9.9.9"_s}));
    EXPECT_EQ(processChecks.first(), u"kelvoTavrinBridge-Telemetry.exe"_s);
    EXPECT_EQ(saved, 2); // the answer, then the connect
}

} // namespace
