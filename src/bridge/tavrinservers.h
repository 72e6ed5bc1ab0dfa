#pragma once

#include <QDateTime>
#include <QString>

class QTcpSocket;

namespace vantrel {

class TavrinFeedServer;
class TavrinModule;

// The bridge module's two re-publishing servers at work: their switches, the MLP feed server's
// sequences and the eValo track line. Main thread; each takes InputLock while it reads the model
// into lines and sends them once it has let go.

// The box's wish for a server: the allow-list and listen address it should take.
struct FeedServerSwitch
{
    bool checked = false;
    QString address;
    QString port;
    // "[RelayServer] AllowedClients"; empty gives the default ranges.
    QString allowedClients;
};

// A server counts as closed when it neither listens nor holds a reader.
bool FeedServerClosed(const TavrinFeedServer &server);
// The switch (toggleMLP, toggleeValo): closes a server that is not closed, then, while the box
// is checked, listens. A listen that fails leaves the server closed for the next tick to retry.
// Returns whether the server listens.
bool ToggleFeedServer(TavrinModule &module, TavrinFeedServer &server, const FeedServerSwitch &box);
// Runs the switch when box and server disagree (the status timer).
void KeepFeedServerInLine(
    TavrinModule &module, TavrinFeedServer &server, const FeedServerSwitch &box);

// The MLP connect sequence to one new reader.
void MLPServerClientConnect(TavrinModule &module, QTcpSocket *client);
// The Refresh button: the whole session to every reader.
void btnRefreshMLPClick(TavrinModule &module);
// The refresh timer's records; with entries (ckRefreshE) each car's entry and latest lap too.
void SendMLPRefresh(TavrinModule &module, bool entries);
// The heartbeat timer: "$H" only with heartbeat (ckH), "$X" with mavHeartbeat (ckMavHeartbeat).
void SendMLPHeartbeats(TavrinModule &module, bool heartbeat, bool mavHeartbeat,
    const QDateTime &utcNow = QDateTime::currentDateTimeUtc());

// The live track model's eValo line to every eValo reader.
void SendeValoTrack(TavrinModule &module);

} // namespace vantrel
