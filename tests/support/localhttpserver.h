#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>
#include <memory>
#include <mutex>

namespace vantrel::test {

// A minimal HTTP server on 127.0.0.1 for the blocking download to talk to; it runs its own thread
// because the download blocks the test's thread.
class LocalHttpServer
{
public:
    struct Reply
    {
        QByteArray status = "200 OK";
        QByteArray body;
        qint64 declaredLength = -1; // more than the body: the connection drops mid-transfer
    };

    LocalHttpServer()
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread.reset(QThread::create([this, &port] {
            QTcpServer server;
            if (!server.listen(QHostAddress::LocalHost, 0)) {
                port.set_value(0);
                return;
            }
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
                while (QTcpSocket *socket = server.nextPendingConnection())
                    serve(socket);
            });
            port.set_value(server.serverPort());
            QEventLoop loop;
            loop.exec();
        }));
        m_thread->start();
        m_port = ready.get();
    }

    ~LocalHttpServer()
    {
        m_thread->quit();
        m_thread->wait();
    }

    bool isListening() const { return m_port != 0; }

    void set(const QByteArray &path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies.insert(path, std::move(reply));
    }

    // The paths asked for, in order, as they arrived (still percent-encoded).
    QList<QByteArray> requested()
    {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray &request = m_pending[socket];
            request += socket->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            const QByteArray path = request.split(' ').value(1);
            m_pending.remove(socket);
            {
                std::lock_guard lock(m_mutex);
                m_requested << path;
            }
            Reply reply {"404 Not Found", "no such file", -1};
            {
                std::lock_guard lock(m_mutex);
                reply = m_replies.value(path, reply);
            }
            const qint64 length
                = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
            socket->write("HTTP/1.1 " + reply.status + "\r\nContent-Length: "
                + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + reply.body);
            socket->disconnectFromHost();
        });
    }

    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    std::mutex m_mutex;
    QHash<QByteArray, Reply> m_replies;
    QList<QByteArray> m_requested;
    QHash<QTcpSocket *, QByteArray> m_pending; // server thread only
};

} // namespace vantrel::test
