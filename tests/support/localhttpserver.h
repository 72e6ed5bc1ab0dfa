#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <future>
#include <memory>
#include <mutex>

namespace vantrel::test {

// A minimal HTTP or HTTPS server on 127.0.0.1 for the blocking download to talk to; it runs its
// own thread because the download blocks the test's thread. HTTPS uses the test-only certificate
// in tests/support/tls (self-signed for 127.0.0.1), which a client must be told to trust.
class LocalHttpServer
{
public:
    enum class Protocol { Http, Https };

    // The certificate an HTTPS client trusts to reach this server.
    static QString certificateFile()
    {
        return QStringLiteral(VANTREL_TEST_TLS_DIR "/localhost.crt");
    }

    struct Reply
    {
        QByteArray status = "200 OK";
        QByteArray body;
        qint64 declaredLength = -1; // more than the body: the connection drops mid-transfer
    };

    // How a reply goes out, where a test needs more than the plain way.
    struct Delivery
    {
        QByteArray headers; // further header lines, each ending in CRLF ("Location: ...\r\n")
        bool sendLength = true; // false: no Content-Length, the closing connection ends the body
        // Not zero: the body goes out one byte per this many milliseconds, and the connection is
        // closed after the last one.
        int trickleMs = 0;
        bool silent = false; // the request is read and never answered

        static Delivery withHeaders(const QByteArray &headers)
        {
            Delivery d;
            d.headers = headers;
            return d;
        }
        static Delivery withoutLength()
        {
            Delivery d;
            d.sendLength = false;
            return d;
        }
        static Delivery trickle(int ms)
        {
            Delivery d;
            d.trickleMs = ms;
            return d;
        }
        static Delivery never()
        {
            Delivery d;
            d.silent = true;
            return d;
        }
    };

    // Clears the proxy variables of the environment: a client would send its requests for
    // 127.0.0.1 through a proxy named there.
    explicit LocalHttpServer(Protocol protocol = Protocol::Http)
        : m_scheme(protocol == Protocol::Https ? "https" : "http")
    {
        for (const char *name :
            {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread.reset(QThread::create([this, &port, protocol] {
            std::unique_ptr<QTcpServer> owned;
            if (protocol == Protocol::Https) {
                auto tls = std::make_unique<QSslServer>();
                tls->setSslConfiguration(tlsConfiguration());
                owned = std::move(tls);
            } else {
                owned = std::make_unique<QTcpServer>();
            }
            QTcpServer &server = *owned;
            if (!server.listen(QHostAddress::LocalHost, 0)) {
                port.set_value(0);
                return;
            }
            // A TLS connection is pending only once its handshake is done.
            QObject::connect(
                &server, &QTcpServer::pendingConnectionAvailable, &server, [this, &server] {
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

    void set(const QByteArray &path, Reply reply, Delivery delivery)
    {
        std::lock_guard lock(m_mutex);
        m_replies.insert(path, {std::move(reply), std::move(delivery)});
    }
    void set(const QByteArray &path, Reply reply) { set(path, std::move(reply), Delivery {}); }

    // The paths asked for, in order, as they arrived (still percent-encoded).
    QList<QByteArray> requested()
    {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(QString::fromLatin1(m_scheme))
            .arg(m_port)
            .arg(path);
    }

private:
    static QSslConfiguration tlsConfiguration()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QFile key(QStringLiteral(VANTREL_TEST_TLS_DIR "/localhost.key"));
        if (key.open(QIODevice::ReadOnly))
            config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        config.setLocalCertificateChain(QSslCertificate::fromPath(certificateFile()));
        config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
        return config;
    }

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
            Stored stored {{"404 Not Found", "no such file", -1}, Delivery()};
            {
                std::lock_guard lock(m_mutex);
                stored = m_replies.value(path, stored);
            }
            const Reply &reply = stored.reply;
            const Delivery &delivery = stored.delivery;
            if (delivery.silent)
                return;
            const qint64 length
                = reply.declaredLength >= 0 ? reply.declaredLength : reply.body.size();
            QByteArray head = "HTTP/1.1 " + reply.status + "\r\n" + delivery.headers;
            if (delivery.sendLength)
                head += "Content-Length: " + QByteArray::number(length) + "\r\n";
            socket->write(head + "Connection: close\r\n\r\n");
            if (delivery.trickleMs <= 0) {
                socket->write(reply.body);
                socket->disconnectFromHost();
                return;
            }
            auto *timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            const QByteArray body = reply.body;
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
                if (*sent >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            timer->start(delivery.trickleMs);
        });
    }

    const char *m_scheme;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    std::mutex m_mutex;
    struct Stored
    {
        Reply reply;
        Delivery delivery;
    };
    QHash<QByteArray, Stored> m_replies;
    QList<QByteArray> m_requested;
    QHash<QTcpSocket *, QByteArray> m_pending; // server thread only
};

} // namespace vantrel::test
