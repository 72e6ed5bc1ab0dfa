#include "bridgerig.h"

#include "bridge/tavrinfeedserver.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QTcpSocket>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A reader on loopback that collects complete lines.
struct FeedReader
{
    explicit FeedReader(quint16 port)
    {
        socket.connectToHost(u"127.0.0.1"_s, port);
        socket.waitForConnected(5000);
    }
    // Waits until at least count lines have arrived.
    bool waitForLines(qsizetype count)
    {
        return test::waitFor([&] {
            while (socket.canReadLine())
                lines.append(socket.readLine().chopped(2));
            return lines.size() >= count;
        });
    }
    QTcpSocket socket;
    QList<QByteArray> lines;
};

class TavrinFeedServerTest : public testing::Test, public test::TavrinRig
{ };

TEST_F(TavrinFeedServerTest, SendingWithoutARunningServerDoesNothing)
{
    module.SendToMLPClients("$E\xA6U");
    QThread *thread = QThread::create([this] { module.SendToMLPClients("$E\xA6U"); });
    thread->start();
    thread->wait();
    delete thread;
    QCoreApplication::processEvents();
    EXPECT_EQ(module.MLPServer().clientCount(), 0);
}

TEST_F(TavrinFeedServerTest, LinesFromAWorkerThreadReachTheReadersInOrder)
{
    TavrinFeedServer &server = module.MLPServer();
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    FeedReader reader(server.serverPort());
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    QThread *thread = QThread::create([this] {
        for (int i = 0; i < 3; ++i)
            module.SendToMLPClients("$S\xA6" + QByteArray::number(i));
    });
    thread->start();
    thread->wait();
    delete thread;
    ASSERT_TRUE(reader.waitForLines(4));
    EXPECT_EQ(reader.lines.mid(1),
        (QList<QByteArray> {"$S\xA6" "0", "$S\xA6" "1", "$S\xA6" "2"}));
}

} // namespace
