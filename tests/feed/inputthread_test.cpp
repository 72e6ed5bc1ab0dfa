/*
 * Runs TInputThread against loopback sockets and checks what reaches the session log file, the
 * shared input buffer, the lineReceived relay and the settings file. A typical test builds a
 * thread from the fixture's settings, starts it and polls with waitFor, because the intake works
 * on its own thread and its results appear some time later. Log and buffer belong to the fixture
 * and are written by the thread, so the thread has to end before they do. The last group drives
 * ConnectToTimingScoring, which creates, starts and destroys the thread through hooks that record
 * what was asked.
 */
#include "feed/inputthread.h"

#include "feed/feedinput.h"
#include "platform/inifile.h"

#include "support/eventwait.h"
#include "support/feedserver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace vantrel {
namespace {

using test::FeedServer;
using test::waitFor;

// SetUp makes the log but no thread: a test creates m_thread itself once it knows the port and the
// idle limit. Whatever the intake thread also touches is read through the locking helpers below,
// not directly.
class InputThreadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(u"logs"_s);
        // Name and version come back in the log as "Vantrel 1.0", which the endpoint checks in the
        // tests match literally.
        m_log = std::make_unique<SessionLog>(QDir(m_dir.path()).filePath(u"logs"_s),
            QDir(m_dir.path()).filePath(u"data"_s), u"Vantrel"_s, u"1.0"_s);
    }

    // Shutdown order of the program: the intake first, then the log it writes.
    void TearDown() override
    {
        // This can't be left to the destructor. The program log and its mutex are declared after
        // m_thread, so they would be destroyed before it, while the thread's programLog hook may
        // still append to them.
        m_thread.reset();
        m_log.reset();
    }

    // The 100 ms watchdog replaces the 1000 ms default to keep the tests short. At that rate 600
    // ticks are 60 s, so tests passing 600 keep clear of the idle close, while those passing 1
    // reach it almost at once.
    static InputThreadSettings fastSettings(const QString &port, int32_t idleTicks)
    {
        InputThreadSettings settings;
        settings.PrimaryAddr = u"127.0.0.1"_s;
        settings.PrimaryPort = port;
        settings.IdleTimeout = idleTicks;
        settings.watchdogPeriod = 100ms;
        return settings;
    }

    // Builds a thread that isn't started yet. It works on the fixture's own log and buffer, which
    // is why tests can read the results from m_log and m_input.
    std::unique_ptr<TInputThread> makeThread(const InputThreadSettings &settings)
    {
        InputThreadHooks hooks;
        // Fixed session details; they show up again in the "*** New Session - Spring Race (P1)"
        // heading and in the closing message of the idle test.
        hooks.sessionInfo = [] {
            return SessionLogInfo {
                u"Spring Race"_s, u"Oval"_s, u"Practice 1"_s, u"Indy"_s, u"P1"_s};
        };
        // May be called on the intake thread while the test reads, so it takes the same mutex as
        // programLog().
        hooks.programLog = [this](const QString &line) {
            const QMutexLocker lock(&m_programLogMutex);
            m_programLog.append(line);
        };
        return std::make_unique<TInputThread>(settings, *m_log, m_input, hooks);
    }

    // Reads the whole file afresh on each call, so it can be polled while the thread is still
    // writing. A log that has no name yet or can't be opened gives an empty array, which the
    // waiting conditions take as "not there yet".
    QByteArray logText() const
    {
        const QString name = m_log->SessionLogFileName(); // empty until the thread opened it
        QFile file(name);
        return !name.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Returns a copy. It is made before the lock is released, so the caller can look through it
    // while the thread goes on appending.
    QStringList programLog()
    {
        const QMutexLocker lock(&m_programLogMutex);
        return m_programLog;
    }

    // InputLock guards the buffer the intake appends to; the copy is taken under it, as in
    // programLog().
    QByteArray inputBuffer() const
    {
        const QMutexLocker lock(&m_input.InputLock);
        return m_input.InputBuffer;
    }

    // SetUp doesn't create this file, so an entry a test finds in it was put there by the code
    // under test.
    QString settingsFile() const { return QDir(m_dir.path()).filePath(u"Vantrel.ini"_s); }

    // Declared first and so destroyed last: the folder is removed only after the members that may
    // hold files in it.
    QTemporaryDir m_dir;
    FeedInput m_input;
    std::unique_ptr<SessionLog> m_log;
    std::unique_ptr<TInputThread> m_thread;
    std::mutex m_programLogMutex;
    QStringList m_programLog;
};

// Follows the same bytes to three places: the buffer, the relay signal and the end of the log
// file.
TEST_F(InputThreadTest, EveryLineReachesLogBufferAndRelayUnchanged)
{
    FeedServer server;
    m_thread = makeThread(fastSettings(server.portText(), 600));
    QList<QByteArray> relayed;
    // The thread object is the context of the connection, so Qt's automatic connection runs the
    // lambda on the thread that object lives in. The list has no lock and relies on this.
    QObject::connect(m_thread.get(), &TInputThread::lineReceived, m_thread.get(),
        [&relayed](const QByteArray &line) { relayed.append(line); });
    m_thread->start();
    // Both sides are waited for, because the server may count a connection before the client side
    // has noticed it.
    ASSERT_TRUE(waitFor([&] { return server.connections() == 1 && m_thread->Connected(); }));

    // A line split across two sends, a lone LF inside a line, every byte value kept.
    server.send(QByteArray("$H\xA6"
                           "1\r\n$C\xA6"
                           "2\r\n$F"));
    // Two complete lines of 6 bytes each make 12. The trailing "$F" of the first send must not be
    // in the buffer yet, since its line end comes with the second send.
    ASSERT_TRUE(waitFor([&] { return inputBuffer().size() == 12; }));
    server.send(QByteArray("\xA6\xE9"
                           "3\r\nA\nB\r\n"));
    // The literals are split after \xA6 because a hex escape takes in all hex digits that follow:
    // \xA61 would be read as one escape and not as the separator and a "1".
    const QByteArray expected("$H\xA6"
                              "1\r\n$C\xA6"
                              "2\r\n$F\xA6\xE9"
                              "3\r\nA\nB\r\n");
    ASSERT_TRUE(waitFor([&] { return inputBuffer() == expected; })) << inputBuffer().constData();
    // Four and not five: the lone LF between A and B doesn't end a line, so "A\nB\r\n" is relayed
    // in one piece.
    ASSERT_TRUE(waitFor([&] { return relayed.size() == 4; }));
    EXPECT_EQ(relayed,
        (QList<QByteArray> {QByteArray("$H\xA6"
                                       "1\r\n"),
            QByteArray("$C\xA6"
                       "2\r\n"),
            QByteArray("$F\xA6\xE9"
                       "3\r\n"),
            "A\nB\r\n"}));

    const QByteArray log = logText();
    EXPECT_TRUE(log.startsWith(
        "*** New Session - Spring Race (P1) (127.0.0.1:" + server.portText().toLatin1()));
    // Nothing may be logged behind the received data as long as the connection stays up.
    EXPECT_TRUE(log.endsWith(expected));
    const QByteArray endpoint = "(127.0.0.1:" + server.portText().toLatin1() + ") : Vantrel 1.0 ";
    const qsizetype start = log.indexOf("$V\xA6N\xA6"
                                        "1\xA6P1\xA6"
                                        "0\xA6"
                                        "0\xA6Start Log "
        + endpoint);
    const qsizetype connected = log.indexOf("\xA6"
                                            "Connected "
        + endpoint);
    // indexOf gives -1 for text that is missing, so these three checks prove presence as well as
    // order: Start Log, then Connected, then the data.
    EXPECT_GE(start, 0);
    EXPECT_GT(connected, start);
    EXPECT_LT(connected, log.indexOf(expected));
}

// The server accepts but sends nothing, so with a limit of one tick the thread has to drop the
// connection and come back by itself.
TEST_F(InputThreadTest, SilentServerIsClosedAfterTheIdleTimeoutAndReconnected)
{
    FeedServer server;
    m_thread = makeThread(fastSettings(server.portText(), 1));
    m_thread->start();
    ASSERT_TRUE(waitFor([&] { return !programLog().isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return server.connections() >= 2; }));

    // The wording, the two blanks before the dash and the session details are fixed; only the
    // clock time and the date may vary.
    const QRegularExpression closing(
        uR"(^SocketClosing @ \d{1,2}:\d\d:\d\d\.\d{3} - no data for 5 seconds  - Spring Race - Practice 1 \(P1\) @\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"_s);
    EXPECT_TRUE(closing.match(programLog().first()).hasMatch())
        << programLog().first().toStdString();

    // The second connection and its log entry don't appear at the same moment, so the log is
    // polled separately before its order is checked.
    ASSERT_TRUE(waitFor([&] { return logText().count("Start Log (") >= 2; }));
    const QByteArray log = logText();
    const qsizetype connected = log.indexOf("Connected (");
    // Searching on from the previous hit ties the entries to one sequence: Connected, then Closed,
    // then a new Start Log. A missing entry gives -1 and fails the comparison below.
    const qsizetype closed = log.indexOf("Closed (", connected);
    EXPECT_GT(connected, 0);
    EXPECT_GT(closed, connected);
    EXPECT_GT(log.indexOf("Start Log (", closed), closed);
}

TEST_F(InputThreadTest, HungConnectAttemptIsResetAfterTwiceTheIdleTimeout)
{
    // A listener whose one-place queue is already taken: further attempts hang unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_GE(filler, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one; getsockname then reads back
    // which.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // Nobody calls accept, so this connection keeps the one queue place for the whole test.
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    m_thread = makeThread(fastSettings(QString::number(ntohs(address.sin_port)), 1));
    m_thread->start();
    const QByteArray reset = "Reset Input Connection (idle) (127.0.0.1:"
        + QByteArray::number(ntohs(address.sin_port)) + ") : Vantrel 1.0 ";
    EXPECT_TRUE(waitFor([&] { return logText().contains(reset); }));
    // The next tick starts a new attempt.
    EXPECT_TRUE(waitFor([&] {
        const QByteArray log = logText();
        // Searching from the reset entry leaves out the Start Log of the first attempt, which
        // stands before it.
        return log.indexOf("Start Log (", log.indexOf(reset)) > 0;
    }));
    EXPECT_FALSE(m_thread->Connected());
    // The thread is stopped while the listener still exists. Closing the listener first could turn
    // a hanging attempt into a refused one while the thread is running.
    m_thread->stop();
    ::close(filler);
    ::close(listener);
}

// The server records the peer address of both connections, which shows that LocalAddr is bound
// again on the reconnect and not just the first time.
TEST_F(InputThreadTest, DroppedConnectionReconnectsFromTheSameLocalAddress)
{
    FeedServer server;
    InputThreadSettings settings = fastSettings(server.portText(), 600);
    settings.LocalAddr = u"127.0.0.2"_s;
    m_thread = makeThread(settings);
    m_thread->start();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 1 && m_thread->Connected(); }));
    server.send("$A\r\n");
    // Waiting for the line before the drop makes sure it belongs to the first connection, so the
    // log check at the end can expect Closed behind it.
    ASSERT_TRUE(waitFor([&] { return inputBuffer() == "$A\r\n"; }));

    server.dropClients();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 2; }));
    ASSERT_TRUE(waitFor([&] { return m_thread->socketConnected(); }));
    server.send("$B\r\n");
    ASSERT_TRUE(waitFor([&] { return inputBuffer() == "$A\r\n$B\r\n"; }));
    EXPECT_EQ(server.peers(),
        (QList<QHostAddress> {QHostAddress(u"127.0.0.2"_s), QHostAddress(u"127.0.0.2"_s)}));
    const QByteArray log = logText();
    // Exactly two of each: one drop leads to one new attempt, not to a series of them.
    EXPECT_EQ(log.count("Start Log ("), 2);
    EXPECT_EQ(log.count("Connected ("), 2);
    EXPECT_GT(log.indexOf("Closed ("), log.indexOf("$A\r\n"));
}

TEST_F(InputThreadTest, SwitchServerMovesAConnectedFeedToTheNewServer)
{
    FeedServer first;
    FeedServer second;
    m_thread = makeThread(fastSettings(first.portText(), 600));
    m_thread->start();
    ASSERT_TRUE(waitFor([&] { return first.connections() == 1 && m_thread->Connected(); }));

    // The former primary pair becomes the secondary one, both in the thread and in the settings
    // file, and the running connection moves without a restart by the test.
    ASSERT_TRUE(m_thread->SwitchServer(settingsFile(), u"127.0.0.1"_s, second.portText()));
    ASSERT_TRUE(waitFor([&] { return second.connections() == 1 && m_thread->socketConnected(); }));
    second.send("$B\r\n");
    ASSERT_TRUE(waitFor([&] { return inputBuffer() == "$B\r\n"; }));
    EXPECT_EQ(first.connections(), 1); // the old server is not tried again
    EXPECT_EQ(m_thread->PrimaryPort(), second.portText());
    EXPECT_EQ(m_thread->SecondaryPort(), first.portText());
    EXPECT_EQ(IniFile(settingsFile()).readString(u"Secondary"_s, u"Port"_s, QString()),
        first.portText());
}

TEST_F(InputThreadTest, LinesAfterASessionClosedWhileDisconnectedGoToTheNextLog)
{
    FeedServer server;
    m_thread = makeThread(fastSettings(server.portText(), 600));
    m_thread->start();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 1 && m_thread->Connected(); }));
    server.send("$A\r\n");
    ASSERT_TRUE(waitFor([&] { return inputBuffer() == "$A\r\n"; }));
    // Kept now because SessionLogFileName() names another file once the session is closed and
    // logging has gone on.
    const QString sessionFile = m_log->SessionLogFileName();

    // The connection drops and the session ends meanwhile (its close renames nothing).
    server.dropClients();
    const SessionLogInfo info {u"Spring Race"_s, u"Oval"_s, u"Practice 1"_s, u"Indy"_s, u"P1"_s};
    EXPECT_TRUE(m_log->CloseSession(info, false, {}).isEmpty());
    ASSERT_TRUE(waitFor([&] { return server.connections() == 2 && m_thread->socketConnected(); }));
    server.send("$B\r\n");
    ASSERT_TRUE(waitFor([&] { return inputBuffer() == "$A\r\n$B\r\n"; }));
    // Ending the thread before the files are read means nothing is being written to them any more.
    m_thread.reset();

    const QString between = m_log->SessionLogFileName();
    EXPECT_NE(between, sessionFile);
    QFile closed(sessionFile);
    ASSERT_TRUE(closed.open(QIODevice::ReadOnly));
    const QByteArray closedText = closed.readAll();
    EXPECT_TRUE(closedText.contains("$A\r\n"));
    EXPECT_FALSE(closedText.contains("$B\r\n"));
    const QByteArray betweenText = logText();
    EXPECT_TRUE(betweenText.startsWith("*** Log Intersession - Spring Race - Practice 1 (P1) @"));
    // The line break in front shows that $B begins a line of its own.
    EXPECT_TRUE(betweenText.contains("\r\n$B\r\n"));
}

TEST_F(InputThreadTest, StoppingWhileConnectedClosesAndJoins)
{
    FeedServer server;
    m_thread = makeThread(fastSettings(server.portText(), 600));
    m_thread->start();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 1 && m_thread->Connected(); }));
    server.send("$A\r\n");
    ASSERT_TRUE(waitFor([&] { return inputBuffer() == "$A\r\n"; }));

    m_thread->stop();
    // Checked without waiting: stop() must not return before the thread has ended.
    EXPECT_FALSE(m_thread->isRunning());
    EXPECT_FALSE(m_thread->Connected());
    EXPECT_GT(logText().indexOf("Closed ("), logText().indexOf("$A\r\n"));
    // The server learns of the close through its own socket, possibly later, so this has to be
    // polled.
    EXPECT_TRUE(waitFor([&] { return server.allClientsGone(); }));

    // Started again and destroyed while connected: joined before the log goes.
    m_thread->start();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 2 && m_thread->Connected(); }));
    // Deliberately not waited for, so the line may still be on its way when the thread is
    // destroyed.
    server.send("$B\r\n");
    m_thread.reset();
    // TearDown resets both pointers again, which does nothing on a null unique_ptr.
    m_log.reset();
}

// Stops the thread at whatever point of its start it has reached; twenty rounds on the same object
// vary that point and also show that it can be started again.
TEST_F(InputThreadTest, StopRightAfterStartJoins)
{
    m_thread = makeThread(fastSettings(u"1"_s, 600));
    for (int i = 0; i < 20; ++i) {
        m_thread->start();
        m_thread->stop();
        EXPECT_FALSE(m_thread->isRunning());
    }
}

TEST_F(InputThreadTest, SuspendedIntakeLeavesLinesOnTheSocketUntilResumed)
{
    FeedServer server;
    m_thread = makeThread(fastSettings(server.portText(), 600));
    m_thread->start();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 1 && m_thread->Connected(); }));

    m_thread->suspend();
    m_thread->suspend();
    // Two suspends and one resume leave one pause open, so the intake must still be suspended.
    m_thread->resume(); // pauses nest
    EXPECT_TRUE(m_thread->isSuspended());
    server.send("$A\r\n");
    // This wait is meant to run out, so it costs its full 500 ms on success.
    EXPECT_FALSE(waitFor([&] { return !inputBuffer().isEmpty(); }, 500));
    m_thread->resume();
    EXPECT_FALSE(m_thread->isSuspended());
    EXPECT_TRUE(waitFor([&] { return inputBuffer() == "$A\r\n"; }));
    m_thread->resume(); // an extra resume does not count below zero
    // Had the extra resume taken the count to -1, this suspend would only bring it to 0 and the
    // intake would not be suspended.
    m_thread->suspend();
    EXPECT_TRUE(m_thread->isSuspended());
}

struct SaveCase
{
    const char *enteredAddr;
    const char *enteredPort;
    const char *primaryAddr;
    const char *primaryPort;
    const char *secondaryAddr;
    const char *secondaryPort;
};

class SaveServerAddressesTest : public InputThreadTest, public testing::WithParamInterface<SaveCase>
{
};

TEST_P(SaveServerAddressesTest, KeepsThePreviousPairAsSecondary)
{
    const SaveCase &c = GetParam();
    InputThreadSettings settings;
    settings.PrimaryAddr = u"127.0.0.1"_s;
    settings.PrimaryPort = u"50005"_s;
    // Never started: saving addresses works on a thread that isn't running.
    m_thread = makeThread(settings);
    ASSERT_TRUE(m_thread->SaveServerAddresses(
        settingsFile(), QString::fromLatin1(c.enteredAddr), QString::fromLatin1(c.enteredPort)));
    EXPECT_EQ(m_thread->PrimaryAddr(), QString::fromLatin1(c.primaryAddr));
    EXPECT_EQ(m_thread->PrimaryPort(), QString::fromLatin1(c.primaryPort));
    EXPECT_EQ(m_thread->SecondaryAddr(), QString::fromLatin1(c.secondaryAddr));
    EXPECT_EQ(m_thread->SecondaryPort(), QString::fromLatin1(c.secondaryPort));

    // The default "?" tells a missing entry from an empty one. The case that expects an empty
    // secondary pair therefore requires the keys to be in the file.
    const IniFile ini(settingsFile());
    EXPECT_EQ(ini.readString(u"Primary"_s, u"Addr"_s, u"?"_s), QString::fromLatin1(c.primaryAddr));
    EXPECT_EQ(ini.readString(u"Primary"_s, u"Port"_s, u"?"_s), QString::fromLatin1(c.primaryPort));
    EXPECT_EQ(
        ini.readString(u"Secondary"_s, u"Addr"_s, u"?"_s), QString::fromLatin1(c.secondaryAddr));
    EXPECT_EQ(
        ini.readString(u"Secondary"_s, u"Port"_s, u"?"_s), QString::fromLatin1(c.secondaryPort));
}

// A new port or a new address moves the old pair to secondary. Entering the pair already in force
// moves nothing, so secondary stays empty rather than becoming a copy of primary.
INSTANTIATE_TEST_SUITE_P(Cases, SaveServerAddressesTest,
    testing::Values(SaveCase {"127.0.0.1", "50006", "127.0.0.1", "50006", "127.0.0.1", "50005"},
        SaveCase {"127.0.0.1", "50005", "127.0.0.1", "50005", "", ""},
        SaveCase {"timing.local", "50005", "timing.local", "50005", "127.0.0.1", "50005"}));

// An empty IniFile yields the defaults; entries written into it then replace them one by one.
TEST_F(InputThreadTest, SettingsAreReadWithTheirDefaults)
{
    IniFile ini;
    InputThreadSettings read = InputThreadSettings::read(ini);
    EXPECT_EQ(read.IdleTimeout, 10);
    EXPECT_EQ(read.PrimaryPort, u"50005"_s);
    EXPECT_EQ(read.LocalAddr, u"0.0.0.0"_s);
    EXPECT_EQ(read.PrimaryAddr, u"127.0.0.1"_s);
    EXPECT_EQ(read.watchdogPeriod, 1000ms);

    ini.writeString(u"Application"_s, u"Idletimeout"_s, u"25"_s);
    ini.writeString(u"Primary"_s, u"Addr"_s, u"timing.local"_s);
    ini.writeString(u"Primary"_s, u"Port"_s, u"50010"_s);
    ini.writeString(u"Primary"_s, u"LocalAddr"_s, u"127.0.0.2"_s);
    read = InputThreadSettings::read(ini);
    EXPECT_EQ(read.IdleTimeout, 25);
    EXPECT_EQ(read.PrimaryAddr, u"timing.local"_s);
    EXPECT_EQ(read.PrimaryPort, u"50010"_s);
    EXPECT_EQ(read.LocalAddr, u"127.0.0.2"_s);

    ini.writeString(u"Application"_s, u"Idletimeout"_s, u"0"_s); // would close every second
    EXPECT_EQ(InputThreadSettings::read(ini).IdleTimeout, 10);
}

class ConnectToTimingScoringTest : public InputThreadTest
{
protected:
    // Plays the user in the server dialog: askServer notes the address and port it was offered and
    // changes only the port. A created thread starts out with port 1, so a connection to the test
    // server proves that the answer was used.
    ConnectToTimingScoringHooks hooks(const QString &answerPort)
    {
        ConnectToTimingScoringHooks result;
        result.createThread = [this] { return makeThread(fastSettings(u"1"_s, 600)); };
        result.askServer = [this, answerPort](QString &address, QString &port) {
            m_asked.append(address + u":"_s + port);
            port = answerPort;
        };
        result.toggleRelayServer = [this] { ++m_relayToggles; };
        result.settingsFile = settingsFile();
        return result;
    }

    QStringList m_asked;
    int m_relayToggles = 0;
};

TEST_F(ConnectToTimingScoringTest, CheckingAsksSavesAndConnects)
{
    FeedServer server;
    ConnectToTimingScoring(m_thread, true, true, hooks(server.portText()));
    ASSERT_TRUE(m_thread);
    EXPECT_EQ(m_asked, QStringList {u"127.0.0.1:1"_s});
    EXPECT_EQ(m_relayToggles, 1);
    EXPECT_EQ(m_thread->PrimaryPort(), server.portText());
    EXPECT_EQ(m_thread->SecondaryPort(), u"1"_s);
    EXPECT_EQ(IniFile(settingsFile()).readString(u"Primary"_s, u"Port"_s, {}), server.portText());
    EXPECT_TRUE(m_thread->isRunning());
    ASSERT_TRUE(waitFor([&] { return server.connections() == 1 && m_thread->socketConnected(); }));

    // Connected already: nothing to ask or save.
    ConnectToTimingScoring(m_thread, true, true, hooks(u"2"_s));
    EXPECT_EQ(m_asked.size(), 1);

    // Received but not yet decoded when the user disconnects: the lines stay for the parser.
    m_input.append("$A\xA6N\xA6"
                   "1\xA6R1\xA6Pits open\r\n");
    ConnectToTimingScoring(m_thread, false, true, hooks(u"2"_s));
    EXPECT_FALSE(m_thread);
    EXPECT_EQ(inputBuffer(),
        QByteArray("$A\xA6N\xA6"
                   "1\xA6R1\xA6Pits open\r\n"));
}

TEST_F(ConnectToTimingScoringTest, StartUpConnectsWithoutAsking)
{
    FeedServer server;
    m_thread = makeThread(fastSettings(server.portText(), 600));
    // The third argument is false, so the dialog hook is not called and the thread connects with
    // the port it already has.
    ConnectToTimingScoring(m_thread, true, false, hooks(u"2"_s));
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_TRUE(m_thread->isRunning());
    EXPECT_TRUE(waitFor([&] { return server.connections() == 1; }));
}

// The thread was never started, and the buffer holds only part of a line; dropping the thread must
// leave even that in place.
TEST_F(ConnectToTimingScoringTest, UncheckingWhileNotConnectedKeepsTheBuffer)
{
    m_thread = makeThread(fastSettings(u"1"_s, 600));
    m_input.append("$A\xA6");
    ConnectToTimingScoring(m_thread, false, true, hooks(u"2"_s));
    EXPECT_FALSE(m_thread);
    EXPECT_EQ(inputBuffer(), QByteArray("$A\xA6"));
}

} // namespace
} // namespace vantrel
