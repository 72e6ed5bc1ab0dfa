#include "platform/singleinstance.h"

#include "platform/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int MaxWaits = 30;
constexpr qint64 MaxMessageBytes = 256;
constexpr int SocketWaitMs = 2000;

ActivateWindowHandler s_activateHandler;
std::unique_ptr<QLockFile> s_guard;

// Guard and socket are named after the application; keep the name to plain file-name characters.
QString guardBaseName()
{
    const QString app = QCoreApplication::applicationName();
    QString name;
    for (const QChar c : app) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
        name.append(plain ? c : u'_');
    }
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u"vantrel"_s);
    // The runtime folder belongs to the user alone, so nobody else can hold or fake the guard.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + name;
}

// A window class name as another copy sends it: short, plain identifier characters.
bool isPlainClassName(const QString &name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

void serveActivationRequests(const QString &socketPath)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    // This copy holds the guard, so a socket file left behind belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath);
    auto *server = new QLocalServer(app); // lives as long as the application object
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        qWarning("Single instance: cannot listen on %s: %s", qPrintable(socketPath),
            qPrintable(server->errorString()));
        delete server;
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > MaxMessageBytes)
                        socket->abort();
                    return;
                }
                const QString name = QString::fromUtf8(socket->readLine(MaxMessageBytes).trimmed());
                socket->disconnectFromServer();
                if (isPlainClassName(name) && s_activateHandler)
                    s_activateHandler(name);
            });
        }
    });
}

} // namespace

void setActivateWindowHandler(ActivateWindowHandler handler)
{
    s_activateHandler = std::move(handler);
}

bool EnsureSingleInstance(const QString &mainWindowClassName)
{
    if (s_guard)
        return true; // this copy holds it already
    const bool started
        = HasCommandLineSwitch(u"UPDATING"_s) || HasCommandLineSwitch(u"INSTALLING"_s);
    const QString base = guardBaseName();
    if (base.isEmpty())
        return true;

    auto guard = std::make_unique<QLockFile>(base + u".lock"_s);
    // A running first copy may hold the guard for days; only a dead holder makes it stale.
    guard->setStaleLockTime(0);
    bool locked = guard->tryLock(0);
    if (!locked && guard->error() != QLockFile::LockFailedError) {
        qWarning("Single instance: cannot create %s.lock", qPrintable(base));
        return true;
    }
    if (!locked && started) {
        qInfo("Single instance: waiting for the running copy to end");
        for (int wait = 0; wait < MaxWaits && !locked; ++wait) {
            QThread::sleep(1);
            locked = guard->tryLock(0);
        }
    }
    if (!locked) {
        ActivateWindowByClass(mainWindowClassName);
        std::exit(0);
    }
    s_guard = std::move(guard);
    // Released with the application object, while the runtime folder is sure to exist still.
    if (auto *app = QCoreApplication::instance())
        QObject::connect(app, &QObject::destroyed, [] { s_guard.reset(); });
    serveActivationRequests(base + u".socket"_s);
    return true;
}

void ActivateWindowByClass(const QString &windowClassName)
{
    const QString base = guardBaseName();
    if (base.isEmpty())
        return;
    QLocalSocket socket;
    socket.connectToServer(base + u".socket"_s);
    if (!socket.waitForConnected(SocketWaitMs))
        return;
    socket.write(windowClassName.toUtf8() + '\n');
    socket.waitForBytesWritten(SocketWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(SocketWaitMs);
}

} // namespace vantrel
