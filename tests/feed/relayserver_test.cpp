/*
 * Drives a relay server and its clients in one process over loopback TCP, comparing what the
 * clients receive with the bytes expected. The fixture listens on a port chosen by the system, and
 * each client collects its bytes in signal handlers. Those handlers run only while the event loop
 * does, so the tests alternate calls on the server with waits on a condition. Later tests leave
 * the fixture and check address lists, port conflicts, and a long replay to a full set of clients.
 */
#include "feed/relayserver.h"

#include "platform/streams.h"

#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::waitFor;

// A relay client that keeps every byte it receives and notices when the server closes.
struct Peer
{
    // The handlers are connected before the connection starts, so no early byte or close is
    // missed. They capture this, so a Peer has to stay at one address; tests hold it as a local or
    // through a unique_ptr.
    explicit Peer(quint16 port)
    {
        QObject::connect(
            &socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    QTcpSocket socket;
    // Grows for the life of the client and starts with the banner, so expected values start with
    // BannerLine as well.
    QByteArray received;
    // Qt emits disconnected only after a connection was established, so a refused client still
    // counts as having connected first.
    bool closed = false;
};

// These 22 bytes, CR LF included, are the first thing an accepted client gets; a refused one gets
// nothing at all.
const QByteArray BannerLine = "Vantrel Relay Server\r\n";

// GoogleTest builds a new fixture for each test, so client counts, the allow list and the transfer
// interval never carry over from one test to the next.
class RelayServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every peer of these tests is 127.0.0.1; the interval has a test of its own.
        server.setTransferInterval(0);
        // Port 0 lets the system pick a free port, which serverPort() then reports. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    }

    std::unique_ptr<Peer> connectPeer()
    {
        auto peer = std::make_unique<Peer>(server.serverPort());
        // Read before the event loop runs again, so the new connection is not yet in the count.
        const int before = server.clientCount();
        // The match is exact, so nothing may be relayed to this client while it connects. EXPECT
        // is used because ASSERT macros cannot return from a function that yields a value.
        EXPECT_TRUE(waitFor([&] { return peer->received == BannerLine; }));
        EXPECT_EQ(server.clientCount(), before + 1);
        return peer;
    }

    RelayServer server;
};

TEST_F(RelayServerTest, ClientReadsBannerThenEveryLineUnchangedAndInOrder)
{
    auto peer = connectPeer();
    // Live lines go as received, CR LF included, every byte value kept; replayed lines get
    // their CR LF here.
    const QByteArray live1("$H\xA6"
                           "1\xA6\xE9\r\n");
    // The bare LF in the middle has to survive: a live line is passed on whole, not split or given
    // new line ends.
    const QByteArray live2("A\nB\r\n");
    server.relayLiveLine(live1);
    server.relayReplayLine("$F\xA6R1\xA6G");
    server.relayLiveLine(live2);
    const QByteArray expected = BannerLine + live1 + "$F\xA6R1\xA6G\r\n" + live2;
    // Waits on the length only, so wrong content shows up in the comparison below instead of as a
    // timeout.
    ASSERT_TRUE(waitFor([&] { return peer->received.size() >= expected.size(); }));
    EXPECT_EQ(peer->received, expected);
}

TEST_F(RelayServerTest, GetSessionInsideAnyLineIsAnsweredWithTheCompressedSnapshot)
{
    QByteArray snapshot;
    // The pattern repeats every 251 bytes, a prime, so a lost or repeated block of a power-of-two
    // size shifts the bytes that follow and fails the comparison.
    for (int i = 0; i < 20000; ++i)
        snapshot += char(i % 251);
    int requests = 0;
    server.setSnapshotSource([&](QByteArray &out, QString *) {
        ++requests;
        out = snapshot;
        return true;
    });
    // The request is found alone, with a word after it, and in the middle of a line that ends in a
    // bare LF.
    const QByteArray requestLines[]
        = {"$GETSESSION\r\n", "$GETSESSION COMPRESSED\r\n", "please $GETSESSION now\n"};
    for (const QByteArray &request : requestLines) {
        SCOPED_TRACE(request.constData());
        // The previous round's sockets die at the end of the loop body, but the server notices
        // only in the event loop. Without this wait a late departure could upset the count checked
        // in connectPeer.
        ASSERT_TRUE(waitFor([&] { return server.clientCount() == 0; })); // the last round's
        auto peer = connectPeer();
        auto bystander = connectPeer();
        // Both lines go out in one write: the first holds no request and must neither be answered
        // nor hide the second.
        peer->socket.write("hello\r\n" + request);
        // The server closes the connection after the transfer, so from here on the reply is
        // complete.
        ASSERT_TRUE(waitFor([&] { return peer->closed; }));

        QByteArray reply = peer->received.mid(BannerLine.size());
        ASSERT_TRUE(reply.startsWith("SIZE:"));
        const qsizetype end = reply.indexOf("\r\n");
        // Skips the five characters of "SIZE:". For "SIZE:123\r\n" end is 8, so three digits are
        // read and the removal below drops 10 bytes. Unreadable digits give 0, which the next
        // check rejects.
        const qsizetype size = reply.mid(5, end - 5).toLongLong();
        ASSERT_GT(size, 0);
        reply.remove(0, end + 2);
        // sizeof counts the closing NUL, hence the 1 taken off: the trailer is 20 bytes. The exact
        // total rules out stray bytes between or after the parts.
        ASSERT_EQ(reply.size(), size + qsizetype(sizeof("TRANSFER COMPLETE.\r\n") - 1));
        EXPECT_EQ(reply.mid(size), "TRANSFER COMPLETE.\r\n");
        QByteArray compressed = reply.left(size);
        EXPECT_EQ(compressed.at(0), '\x78'); // zlib header
        QBuffer source(&compressed);
        source.open(QIODevice::ReadOnly);
        QByteArray inflated;
        QBuffer destination(&inflated);
        destination.open(QIODevice::WriteOnly);
        DecompressStream(source, destination, 1 << 20);
        EXPECT_EQ(inflated, snapshot);

        // The other client saw nothing of it and is still served.
        server.relayLiveLine("$H\r\n");
        ASSERT_TRUE(waitFor([&] { return bystander->received.endsWith("$H\r\n"); }));
        // Equality with banner plus one line proves that no part of the transfer reached this
        // client.
        EXPECT_EQ(bystander->received, BannerLine + "$H\r\n");
    }
    // One snapshot for each of the three rounds; the "hello" lines caused none.
    EXPECT_EQ(requests, 3);
}

TEST_F(RelayServerTest, ClientReceivingASessionGetsNoLiveLinesButReplayedOnes)
{
    server.setSnapshotSource([](QByteArray &out, QString *) {
        out = "snapshot";
        return true;
    });
    // Relayed the moment the snapshot is queued, before any of it has left.
    QObject::connect(&server, &RelayServer::announcement, &server, [this](const QString &text) {
        // The announcement text is the test's hook into the transfer; if its wording changes,
        // nothing is relayed and the last check fails.
        if (text.contains(u" Sending "_s)) {
            server.relayLiveLine("$LIVE\r\n");
            server.relayReplayLine("$REPLAY");
        }
    });
    auto peer = connectPeer();
    peer->socket.write("$GETSESSION\r\n");
    ASSERT_TRUE(waitFor([&] { return peer->closed; }));
    EXPECT_FALSE(peer->received.contains("$LIVE"));
    // The replayed line comes after the compressed block and before the trailer, so it does not
    // fall inside the bytes that SIZE counts.
    EXPECT_TRUE(peer->received.endsWith("$REPLAY\r\nTRANSFER COMPLETE.\r\n"))
        << peer->received.constData();
}

TEST_F(RelayServerTest, FailedSnapshotClosesOnlyThatClient)
{
    server.setSnapshotSource([](QByteArray &, QString *error) {
        *error = u"encoding failed"_s;
        return false;
    });
    QStringList log;
    QObject::connect(
        &server, &RelayServer::logLine, &server, [&log](const QString &line) { log << line; });
    auto peer = connectPeer();
    auto other = connectPeer();
    peer->socket.write("$GETSESSION\r\n");
    ASSERT_TRUE(waitFor([&] { return peer->closed; }));
    // Not even a SIZE line was sent: the snapshot has to succeed before the reply begins.
    EXPECT_EQ(peer->received, BannerLine);
    EXPECT_TRUE(log.join(u'\n').contains(u"encoding failed"_s)) << log.join(u'\n').toStdString();
    // The client can see the close before the server has dropped it from its count, so the count
    // is waited for too.
    ASSERT_TRUE(waitFor([&] { return server.clientCount() == 1; }));
    server.relayLiveLine("$H\r\n");
    EXPECT_TRUE(waitFor([&] { return other->received.endsWith("$H\r\n"); }));
}

TEST_F(RelayServerTest, OverlongClientLineClosesThatClient)
{
    auto peer = connectPeer();
    // Without a line end, and with one: both exceed the limit.
    peer->socket.write(QByteArray(RelayServer::MaxClientLine + 1, 'a'));
    ASSERT_TRUE(waitFor([&] { return peer->closed; }));
    auto second = connectPeer();
    // Ten bytes over without counting the CR LF, so the line is too long however its end is
    // counted.
    second->socket.write(QByteArray(RelayServer::MaxClientLine + 10, 'b') + "\r\n");
    ASSERT_TRUE(waitFor([&] { return second->closed; }));
    EXPECT_TRUE(waitFor([&] { return server.clientCount() == 0; }));
}

TEST_F(RelayServerTest, ClientBeyondTheLimitAndOneFromOutsideTheAllowListAreRefused)
{
    QStringList log;
    QObject::connect(
        &server, &RelayServer::logLine, &server, [&log](const QString &line) { log << line; });
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < RelayServer::MaxClients; ++i)
        peers.push_back(connectPeer());
    // The TCP connection is made before the server turns it away, so the client sees a close but
    // never a banner.
    Peer extra(server.serverPort());
    ASSERT_TRUE(waitFor([&] { return extra.closed; }));
    EXPECT_TRUE(extra.received.isEmpty());
    EXPECT_EQ(server.clientCount(), RelayServer::MaxClients);

    server.setAllowList(*RelayAllowList::parse(u"10.0.0.0/8"_s));
    // Frees a place, so the next client is refused for its address and not because the server is
    // full.
    peers.pop_back();
    ASSERT_TRUE(waitFor([&] { return server.clientCount() == RelayServer::MaxClients - 1; }));
    Peer outsider(server.serverPort());
    ASSERT_TRUE(waitFor([&] { return outsider.closed; }));
    EXPECT_TRUE(outsider.received.isEmpty());
    EXPECT_EQ(log.filter(u"refused 127.0.0.1 (too many clients)"_s).size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(u"refused 127.0.0.1 (address not allowed)"_s).size(), 1);
}

TEST_F(RelayServerTest, ClosingDisconnectsEveryClientAndCaptionsFollowTheCount)
{
    // Collects both kinds of caption in signal order. The port in them is a fixed text, not the
    // one the server listens on.
    std::vector<QString> captions;
    QObject::connect(&server, &RelayServer::clientConnected, &server,
        [&](int count) { captions.push_back(RelayConnectCaption(u"9000"_s, count)); });
    QObject::connect(&server, &RelayServer::clientDisconnected, &server,
        [&](int count) { captions.push_back(RelayDisconnectCaption(u"9000"_s, count)); });
    auto first = connectPeer();
    auto second = connectPeer();
    server.close();
    // Checked without running the event loop: close() has to stop listening and empty the list
    // before it returns. The clients learn of it only in the wait below.
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.clientCount(), 0);
    ASSERT_TRUE(waitFor([&] { return first->closed && second->closed; }));
    // The signals carry the count after the change: 1 and 2 while connecting, then 1 and 0 while
    // closing. The word "Port" appears only in the captions for a disconnect.
    EXPECT_EQ(captions,
        (std::vector<QString> {u"Relay Server (9000) - 1"_s, u"Relay Server (9000) - 2"_s,
            u"Relay Server (Port 9000) - 1"_s, u"Relay Server (Port 9000) - 0"_s}));
}

// Ten requests on one connection make one snapshot; a second connection from the same address
// within the interval is answered once the interval is over, never refused and never at once.
TEST_F(RelayServerTest, RepeatedRequestsMakeOneSnapshotAndTheSameAddressWaitsItsInterval)
{
    constexpr int IntervalMs = 400;
    // Replaces the interval of 0 set in SetUp.
    server.setTransferInterval(IntervalMs);
    int requests = 0;
    server.setSnapshotSource([&](QByteArray &out, QString *) {
        ++requests;
        out = QByteArray(100000, 'x');
        return true;
    });
    QStringList log;
    QObject::connect(
        &server, &RelayServer::logLine, &server, [&log](const QString &line) { log << line; });
    // The interval runs from the start of the first snapshot, however long its transfer takes.
    QElapsedTimer clock;
    // Started before the first client connects, hence before the first snapshot, so a second
    // answer that keeps the interval cannot arrive before 400 ms on this clock.
    clock.start();
    auto first = connectPeer();
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += "$GETSESSION COMPRESSED\r\n";
    // One write puts all ten requests in the server's hands together, so nine of them meet a
    // transfer already begun and are logged, not served.
    first->socket.write(ten);
    ASSERT_TRUE(waitFor([&] { return first->closed; }));
    EXPECT_TRUE(first->received.endsWith("TRANSFER COMPLETE.\r\n"));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(log.filter(u"asked again during a transfer"_s).size(), 9);

    auto second = connectPeer();
    second->socket.write("$GETSESSION\r\n");
    ASSERT_TRUE(waitFor([&] { return second->closed; }));
    EXPECT_GE(clock.elapsed(), IntervalMs); // waited, and was then served
    EXPECT_TRUE(second->received.endsWith("TRANSFER COMPLETE.\r\n"));
    EXPECT_EQ(requests, 2);
}

// Unique lines of about 100 bytes; the reading client checks them all through one hash.
QByteArray numberedLine(int i)
{
    return "$C\xA6R1\xA6" + QByteArray::number(i) + '\xA6' + QByteArray(80, 'a' + char(i % 26))
        + "\r\n";
}

// The process's resident memory, from /proc.
qint64 residentBytes()
{
    QFile status(u"/proc/self/statm"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident size in pages, taken here as 4096 bytes each. The result is
    // 0 when there is nothing to read.
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// A client that connects and never reads is closed once its unsent bytes pass the cap, and the
// program's memory stays near the cap however long the feed goes on; a reading client receives
// every line meanwhile.
TEST_F(RelayServerTest, ClientThatNeverReadsIsClosedAtTheCapAndOthersGetEveryLine)
{
    constexpr int LineCount = 600000; // about 60 MB
    constexpr qint64 Cap = 1024 * 1024;
    server.setMaxUnsentBytes(Cap);
    QStringList log;
    QObject::connect(
        &server, &RelayServer::logLine, &server, [&log](const QString &line) { log << line; });

    QTcpSocket stalled; // no handler reads it; Qt stops taking bytes once its buffer is full
    stalled.setReadBufferSize(1024);
    stalled.connectToHost(QHostAddress::LocalHost, server.serverPort());
    // Waits for the stalled client first, so the reader is the second to connect and the count of
    // 1 at the end can be told apart from this one.
    ASSERT_TRUE(waitFor([&] { return server.clientCount() == 1; }));

    QTcpSocket reader;
    // Hashing as the bytes arrive avoids storing some 60 MB, which would swamp the memory measured
    // below.
    QCryptographicHash readHash(QCryptographicHash::Sha1);
    qint64 readBytes = 0;
    QObject::connect(&reader, &QTcpSocket::readyRead, &reader, [&] {
        const QByteArray bytes = reader.readAll();
        readHash.addData(bytes);
        readBytes += bytes.size();
    });
    reader.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(waitFor([&] { return readBytes == BannerLine.size(); }));

    const qint64 residentBefore = residentBytes();
    QCryptographicHash sentHash(QCryptographicHash::Sha1);
    // The reader's hash covers the banner too, so both start from the same bytes.
    sentHash.addData(BannerLine);
    qint64 sentBytes = BannerLine.size();
    for (int i = 0; i < LineCount; ++i) {
        const QByteArray line = numberedLine(i);
        server.relayLiveLine(line);
        sentHash.addData(line);
        sentBytes += line.size();
        // 5000 lines are at most 475,000 bytes, less than half the cap, so the reader is never cut
        // off between waits. The stalled client's queue keeps growing from one batch to the next.
        if (i % 5000 == 4999) { // a feed leaves the event loop time well before the cap
            ASSERT_TRUE(waitFor([&] { return readBytes == sentBytes; }));
        }
    }
    ASSERT_TRUE(waitFor([&] { return readBytes == sentBytes; }));
    EXPECT_EQ(readHash.result(), sentHash.result());
    EXPECT_EQ(server.clientCount(), 1);
    EXPECT_EQ(
        log.filter(u"closed 127.0.0.1 (not reading: more than 1048576 bytes unsent)"_s).size(), 1)
        << log.join(u'\n').toStdString();
    // Without the cap the stalled client's queue alone would hold the whole 60 MB.
    EXPECT_LT(residentBytes() - residentBefore, Cap + 24 * 1024 * 1024);
}

// The same server object listens successfully after three failed attempts, so a failure must leave
// it usable. 70000 is above 65535, the highest port.
TEST(RelayServerListen, UnusableAddressOrPortFails)
{
    RelayServer server;
    EXPECT_FALSE(server.listen(u"not an address"_s, u"9000"_s));
    EXPECT_FALSE(server.listen(u"127.0.0.1"_s, u"port"_s));
    EXPECT_FALSE(server.listen(u"127.0.0.1"_s, u"70000"_s));
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    RelayServer second;
    // The port is held by the first server, which is still listening.
    EXPECT_FALSE(second.listen(u"127.0.0.1"_s, QString::number(server.serverPort())));
}

struct AllowCase
{
    const char *address;
    bool allowed;
};

class DefaultAllowList : public testing::TestWithParam<AllowCase>
{
};

// A default-constructed list carries the built-in ranges; no server or connection is needed to
// test them.
TEST_P(DefaultAllowList, LetsInLoopbackAndPrivateNetworksOnly)
{
    const AllowCase &c = GetParam();
    EXPECT_EQ(RelayAllowList().allows(QHostAddress(QString::fromLatin1(c.address))), c.allowed)
        << c.address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, DefaultAllowList,
    testing::Values(AllowCase {"127.0.0.1", true}, AllowCase {"127.255.0.9", true},
        AllowCase {"::1", true}, AllowCase {"10.200.3.4", true}, AllowCase {"172.16.0.1", true},
        AllowCase {"172.31.255.255", true}, AllowCase {"172.32.0.1", false},
        AllowCase {"192.168.44.5", true}, AllowCase {"192.169.0.1", false},
        AllowCase {"169.254.10.10", true}, AllowCase {"fd12::7", true}, AllowCase {"fe80::1", true},
        AllowCase {"::ffff:192.168.1.2", true}, AllowCase {"::ffff:8.8.8.8", false},
        AllowCase {"8.8.8.8", false}, AllowCase {"2001:db8::1", false}));

TEST(RelayAllowListParse, TakesRangesAndBareAddressesAndNamesABadEntry)
{
    const auto list = RelayAllowList::parse(u"203.0.113.0/24; 198.51.100.7 ,2001:db8::/32"_s);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->allows(QHostAddress(u"203.0.113.200"_s)));
    EXPECT_TRUE(list->allows(QHostAddress(u"198.51.100.7"_s)));
    EXPECT_FALSE(list->allows(QHostAddress(u"198.51.100.8"_s)));
    EXPECT_TRUE(list->allows(QHostAddress(u"2001:db8::5"_s)));
    EXPECT_FALSE(list->allows(QHostAddress(u"127.0.0.1"_s))); // the defaults are replaced

    QString bad;
    // One bad entry fails the whole list, even after a good one, and its text is handed back
    // through the pointer.
    EXPECT_FALSE(RelayAllowList::parse(u"10.0.0.0/8,example.com"_s, &bad));
    EXPECT_EQ(bad, u"example.com"_s);
    // An IPv4 prefix has at most 32 bits. The pointer for the bad entry may be left out.
    EXPECT_FALSE(RelayAllowList::parse(u"10.0.0.0/33"_s));
}

struct ConflictCase
{
    const char *intakeAddress;
    const char *intakePort;
    bool conflict;
};

class RelayPortConflictTest : public testing::TestWithParam<ConflictCase>
{
};

TEST_P(RelayPortConflictTest, OnlyLocalhostOr127001OnTheSamePortConflicts)
{
    const ConflictCase &c = GetParam();
    // The relay port is always "9000" here; the cases vary only the other endpoint.
    EXPECT_EQ(RelayPortConflict(QString::fromLatin1(c.intakeAddress),
                  QString::fromLatin1(c.intakePort), u"9000"_s),
        c.conflict)
        << c.intakeAddress << ':' << c.intakePort;
}

INSTANTIATE_TEST_SUITE_P(Addresses, RelayPortConflictTest,
    testing::Values(ConflictCase {"localhost", "9000", true},
        ConflictCase {"LocalHost", "9000", true}, ConflictCase {"127.0.0.1", "9000", true},
        ConflictCase {"127.0.0.2", "9000", false}, ConflictCase {"10.0.0.5", "9000", false},
        ConflictCase {"localhost", "9001", false}, ConflictCase {"localhost", "09000", false}));

TEST(RelayPortConflictMessage, NamesBothEndpoints)
{
    // The relay's port comes first, then the address and port of the other endpoint. The doubled
    // ampersands are part of the text.
    EXPECT_EQ(RelayPortConflictMessage(u"9000"_s, u"localhost"_s, u"9000"_s),
        u"RelayServer (9000) and T&&S Connection (localhost:9000) cannot be the same.\r\n"
        "RelayServer disabled. Please select a different RelayServer Port and/or change the "
        "T&&S Server IP"_s);
}

// Every one of the most clients the relay takes receives every line of a long replay, in
// order. Bounded: 32 clients, 100,000 lines.
TEST(RelayServerLoad, EveryClientReceivesEveryLineOfALongReplay)
{
    constexpr int LineCount = 100000;
    RelayServer server;
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < RelayServer::MaxClients; ++i)
        peers.push_back(std::make_unique<Peer>(server.serverPort()));
    // Every client has to be accepted before the replay starts, or a late one would miss the first
    // lines.
    ASSERT_TRUE(waitFor([&] {
        for (const auto &peer : peers)
            if (peer->received != BannerLine)
                return false;
        return true;
    }));

    QByteArray expected = BannerLine;
    for (int i = 0; i < LineCount; ++i) {
        // No line end here: relayReplayLine adds the CR LF, which the expected bytes get
        // separately.
        const QByteArray line = "$C\xA6R1\xA6" + QByteArray::number(i);
        server.relayReplayLine(line);
        expected += line + "\r\n";
        if (i % 2000 == 1999)
            QCoreApplication::processEvents(); // the sockets drain between a replay's steps
    }
    // Each client is due 1,288,912 bytes, banner included, so this wait is given a much larger
    // limit than the others.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto &peer : peers)
                if (peer->received.size() < expected.size())
                    return false;
            return true;
        },
        120000));
    // A plain comparison keeps a failure from printing over a megabyte for each client.
    for (const auto &peer : peers)
        EXPECT_TRUE(peer->received == expected);
}

} // namespace
} // namespace vantrel
