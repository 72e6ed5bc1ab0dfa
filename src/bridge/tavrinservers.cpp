/*
 * Opens and closes feed servers to match their settings, and sends them lines built from the live
 * session model. The senders share one pattern: they take InputLock, build byte lines from the
 * model into a local, release the lock, and only then pass the lines to a server. Socket output
 * therefore never runs under the lock. A failure while building goes to the debug log.
 */
#include "bridge/tavrinservers.h"

#include "bridge/tavrinfeed.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinmodule.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"

#include <QTcpSocket>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The returned callable holds module by reference, so it must not outlive the module. Here it is
// used only within the call that makes it.
MlpFailure failureLog(TavrinModule &module)
{
    return [&module](const QString &writer, const QString &reason) {
        module.debugLog().writeLine(u"*** ERROR "_s + writer + u' ' + reason);
    };
}

QList<TrackTemperatureReading> trackTemperatures(TavrinModule &module)
{
    try {
        return ReadTrackTemperatures(module.database().connection());
    } catch (const std::exception &) {
        return {}; // no bridge database: no track temperatures
    }
}

} // namespace

// A server that has stopped listening but still has one client counts as open, so the callers
// below still close it.
bool FeedServerClosed(const TavrinFeedServer &server)
{
    return !server.isListening() && server.clientCount() == 0;
}

// Restarts rather than flips: an open server is closed first, dropping its old settings, and opens
// again only if box is checked. Returns false when left closed, otherwise the result of listen.
bool ToggleFeedServer(TavrinModule &module, TavrinFeedServer &server, const FeedServerSwitch &box)
{
    if (!FeedServerClosed(server))
        server.close();
    if (!box.checked)
        return false;
    QString badEntry;
    // An empty setting stands for the default text. The list is set before listen, so the first
    // client already meets it.
    if (const auto allowed = RelayAllowList::parse(box.allowedClients.isEmpty()
                ? RelayAllowList::DefaultText.toString()
                : box.allowedClients,
            &badEntry)) {
        server.setAllowList(*allowed);
    } else {
        // A typing error in the settings must not open the server to everyone.
        server.setAllowList(RelayAllowList());
        module.debugLog().writeLine(u"*** RelayServer AllowedClients: \""_s + badEntry
            + u"\" is not an address range; the default ranges apply"_s);
    }
    return server.listen(box.address, box.port);
}

void KeepFeedServerInLine(
    TavrinModule &module, TavrinFeedServer &server, const FeedServerSwitch &box)
{
    // Checked and listening matches neither case, so a repeated call leaves a running server
    // alone; a changed port takes effect only through ToggleFeedServer.
    if ((box.checked && !server.isListening()) || (!box.checked && !FeedServerClosed(server)))
        ToggleFeedServer(module, server, box);
}

void MLPServerClientConnect(TavrinModule &module, QTcpSocket *client)
{
    // Read before InputLock is taken, so the database query does not hold up the session's input.
    const QList<TrackTemperatureReading> temperatures = trackTemperatures(module);
    QList<QByteArray> lines;
    {
        LiveSession &session = module.session();
        const QMutexLocker lock(&session.input().InputLock);
        lines = MlpConnectLines(session.model(), temperatures, failureLog(module));
    }
    for (const QByteArray &line : lines)
        module.MLPServer().sendTo(client, line);
}

void btnRefreshMLPClick(TavrinModule &module)
{
    const QList<TrackTemperatureReading> temperatures = trackTemperatures(module);
    QList<QByteArray> lines;
    {
        LiveSession &session = module.session();
        const QMutexLocker lock(&session.input().InputLock);
        lines = MlpRefreshLines(session.model(), temperatures, failureLog(module));
    }
    for (const QByteArray &line : lines)
        module.MLPServer().sendToAll(line);
}

void SendMLPRefresh(TavrinModule &module, bool entries)
{
    QList<QByteArray> lines;
    {
        LiveSession &session = module.session();
        const QMutexLocker lock(&session.input().InputLock);
        lines = MlpRefreshTimerLines(session.model(), entries, failureLog(module));
    }
    for (const QByteArray &line : lines)
        module.MLPServer().sendToAll(line);
}

void SendMLPHeartbeats(
    TavrinModule &module, bool heartbeat, bool mavHeartbeat, const QDateTime &utcNow)
{
    if (!heartbeat && !mavHeartbeat)
        return;
    QByteArray heartbeatLine;
    QByteArray mavLine;
    {
        LiveSession &session = module.session();
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &m = session.model();
        try {
            if (heartbeat) {
                // The record works on a copy that is stored back only once it is built: if
                // building throws, HeartBeatCounter keeps its value.
                int64_t counter = module.HeartBeatCounter;
                heartbeatLine = MlpHeartBeatRecord(m.LiveSessionInfo, m.TrackData, counter, utcNow);
                module.HeartBeatCounter = counter;
            }
        } catch (const std::exception &e) {
            failureLog(module)(u"SendHeartBeat"_s, QString::fromUtf8(e.what()));
        }
        // A separate try, so a failed heartbeat does not cost this line. It runs second and reads
        // the counter as the heartbeat left it.
        try {
            if (mavHeartbeat)
                mavLine = MlpMavHeartbeatRecord(m.LiveSessionInfo, m.TrackData, module.HeartBeatCounter);
        } catch (const std::exception &e) {
            failureLog(module)(u"SendMavHeartbeat"_s, QString::fromUtf8(e.what()));
        }
    }
    module.MLPServer().sendToAll(heartbeatLine);
    module.MLPServer().sendToAll(mavLine);
}

void SendeValoTrack(TavrinModule &module)
{
    QByteArray line;
    {
        LiveSession &session = module.session();
        const QMutexLocker lock(&session.input().InputLock);
        try {
            line = EValoTrackLine(session.model().TrackData);
        } catch (const std::exception &e) {
            module.debugLog().writeLine(u"*** ERROR SendeValoTrack "_s + QString::fromUtf8(e.what()));
        }
    }
    module.eValoServer().sendToAll(line);
}

} // namespace vantrel
