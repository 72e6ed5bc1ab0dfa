// The session-transfer client over an arbitrary answer: a stand-in relay on this machine takes
// the request, sends the input and closes. Whatever came (no size, a size out of range, fewer or
// more bytes than announced, damaged snapshot bytes) the download must end, and the input-busy
// flag that holds the live feed back must be free again.

#include "fuzzsupport.h"

#include "feed/inputbusyflag.h"
#include "feed/sessiontransferclient.h"
#include "model/sessionmodel.h"
#include "store/snapshotfiles.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QTcpServer &standIn()
{
    static QTcpServer *server = nullptr; // kept for the run, like the application
    if (!server) {
        server = new QTcpServer();
        if (!server->listen(QHostAddress::LocalHost, 0))
            std::abort();
    }
    return *server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    fuzz::ensureApplication();
    QTcpServer &server = standIn();

    InputBusyFlag busy;
    SessionTransferClient client(
        busy, [](const QByteArray &compressed, const StreamBoundary &, QString *error) {
            SessionModel model;
            return LoadCompressedSnapshot(model, compressed, {}, error);
        });
    SessionTransferLimits limits;
    limits.maxCompressedBytes = 1 << 20;
    limits.idleTimeoutMs = 300;
    client.setLimits(limits);
    if (!client.request(u"127.0.0.1"_s, QString::number(server.serverPort())))
        std::abort();

    fuzz::waitUntil([&] { return server.hasPendingConnections(); }, 5000, "the client connecting");
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    fuzz::waitUntil(
        [&] { return peer->canReadLine() || peer->state() != QAbstractSocket::ConnectedState; },
        5000, "the request line");
    peer->readAll();
    peer->write(reinterpret_cast<const char *>(data), qint64(size));
    fuzz::waitUntil(
        [&] {
            return peer->bytesToWrite() == 0 || peer->state() != QAbstractSocket::ConnectedState;
        },
        5000, "sending the answer");
    peer->disconnectFromHost();
    fuzz::waitUntil([&] { return !client.isActive(); }, 5000, "the download ending");
    if (busy.isSet() || client.holdsInputBusy()) {
        std::fprintf(stderr, "the input-busy flag is still held after the download\n");
        std::abort();
    }
    return 0;
}
