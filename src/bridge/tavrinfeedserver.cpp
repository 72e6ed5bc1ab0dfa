/*
 * Accepts TCP connections on Qt's event loop and pushes text lines to those it keeps. A new socket
 * passes the address and count checks, joins m_clients, gets the greeting, then goes to the
 * connected handler. Later lines use the same write path, which closes a reader whose backlog
 * passes the cap. Disconnects, the cap and close() all end in clientGone.
 */
#include "bridge/tavrinfeedserver.h"

#include "platform/win1252.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr char LineEnd[] = "\r\n";

} // namespace

TavrinFeedServer::TavrinFeedServer(const QString &name, const QString &greeting, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_greeting(greeting)
    , m_server(new QTcpServer(this))
{
    // Limits only the connections waiting to be taken; the limit on accepted readers is tested in
    // acceptClients.
    m_server->setMaxPendingConnections(RelayServer::MaxClients);
    connect(m_server, &QTcpServer::newConnection, this, &TavrinFeedServer::acceptClients);
}

TavrinFeedServer::~TavrinFeedServer()
{
    // Readers are children of this object; their signals must not reach a half-destroyed one.
    for (QTcpSocket *socket : m_clients)
        socket->disconnect(this);
}

bool TavrinFeedServer::listen(const QString &address, const QString &port)
{
    return ListenOnAddress(*m_server, address, port);
}

void TavrinFeedServer::close()
{
    m_server->close();
    // abort() can emit disconnected at once, and clientGone then erases from m_clients, so the
    // loop runs over a copy.
    const std::vector<QTcpSocket *> sockets = m_clients;
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        clientGone(socket); // when the abort did not report it already
    }
}

bool TavrinFeedServer::isListening() const
{
    return m_server->isListening();
}

quint16 TavrinFeedServer::serverPort() const
{
    return m_server->serverPort();
}

void TavrinFeedServer::acceptClients()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QString peer = PeerAddressText(socket->peerAddress());
        QString refusal;
        if (!m_allowList.allows(socket->peerAddress()))
            refusal = u"address not allowed"_s;
        else if (clientCount() >= RelayServer::MaxClients)
            refusal = u"too many clients"_s;
        if (!refusal.isEmpty()) {
            emit logLine(m_name + u": refused "_s + peer + u" ("_s + refusal + u')');
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        // Readers send nothing we use; what they send is not kept.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { clientGone(socket); });
        m_clients.push_back(socket);
        write(socket, encodeWindows1252(m_greeting));
        // The greeting itself can pass the cap and drop the socket, so the handler runs only for
        // one still connected.
        if (m_clientConnected && socket->state() == QAbstractSocket::ConnectedState)
            m_clientConnected(socket);
    }
}

void TavrinFeedServer::clientGone(QTcpSocket *socket)
{
    // A socket may come twice, from its signal during abort() and from the call after it; the
    // second finds nothing and returns.
    const auto it = std::find(m_clients.begin(), m_clients.end(), socket);
    if (it == m_clients.end())
        return;
    m_clients.erase(it);
    socket->disconnect(this);
    // Deferred, since this may run inside the socket's own signal and callers still hold the
    // pointer.
    socket->deleteLater();
}

void TavrinFeedServer::drop(QTcpSocket *socket, const QString &reason)
{
    emit logLine(m_name + u": closed "_s + PeerAddressText(socket->peerAddress()) + u" ("_s + reason
        + u')');
    socket->abort();
    clientGone(socket);
}

void TavrinFeedServer::write(QTcpSocket *socket, const QByteArray &line)
{
    socket->write(line + LineEnd);
    // Tested after queueing: a backlog equal to the cap stays, one byte more closes the reader.
    if (socket->bytesToWrite() > m_maxUnsentBytes)
        drop(socket, u"stopped reading"_s);
}

void TavrinFeedServer::sendTo(QTcpSocket *client, const QByteArray &line)
{
    // The pointer is looked up before it is used, so one for a reader already gone is not
    // dereferenced.
    if (line.isEmpty() || std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        return;
    write(client, line);
}

void TavrinFeedServer::sendToAll(const QByteArray &line)
{
    if (line.isEmpty())
        return;
    const std::vector<QTcpSocket *> sockets = m_clients; // a stalled reader leaves the list
    for (QTcpSocket *socket : sockets) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            write(socket, line);
    }
}

} // namespace vantrel

#include "moc_tavrinfeedserver.cpp"
