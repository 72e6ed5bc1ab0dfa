// The relay server's reading of client lines over arbitrary bytes: a client on this machine
// connects, sends the input and closes; the server must count it in and out again whatever it
// sent (requests, long lines, no line end) and answer requests with the session snapshot.

#include "fuzzsupport.h"

#include "feed/relayserver.h"

#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

vantrel::RelayServer &server()
{
    static vantrel::RelayServer *relay = nullptr; // kept for the run, like the application
    if (!relay) {
        relay = new vantrel::RelayServer();
        relay->setSnapshotSource([](QByteArray &snapshot, QString *) {
            snapshot = QByteArray(2000, 'S');
            return true;
        });
        if (!relay->listen(u"127.0.0.1"_s, u"0"_s))
            std::abort();
    }
    return *relay;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    fuzz::ensureApplication();
    RelayServer &relay = server();

    QTcpSocket client;
    QObject::connect(&client, &QTcpSocket::readyRead, &client, [&client] { client.readAll(); });
    client.connectToHost(u"127.0.0.1"_s, relay.serverPort());
    fuzz::waitUntil([&] { return relay.clientCount() == 1; }, 5000, "the relay accepting a client");
    client.write(reinterpret_cast<const char *>(data), qint64(size));
    fuzz::waitUntil(
        [&] {
            return client.bytesToWrite() == 0 || client.state() != QAbstractSocket::ConnectedState;
        },
        5000, "sending to the relay");
    client.disconnectFromHost();
    fuzz::waitUntil(
        [&] { return relay.clientCount() == 0; }, 5000, "the relay letting a client go");
    return 0;
}
