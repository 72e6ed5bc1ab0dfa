// The live session's side of the relay and of the session transfer between workstations.

#include "session/livesession.h"

#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"
#include "model/sessionsnapshot.h"
#include "model/trackmodel.h"
#include "store/receivedsession.h"

#include <QBuffer>
#include <QMutexLocker>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

void LiveSession::createSessionTransfer()
{
    m_relayServer = std::make_unique<RelayServer>();
    m_relayServer->setSnapshotSource(
        [this](QByteArray &snapshot, StreamBoundary &boundary, QString *error) {
            return writeSnapshot(snapshot, boundary, error);
        });
    m_relayServer->setStreamId(m_input.StreamId);
    m_relayServer->setInputBusy(&m_processor.inputBusy());
    m_relayServer->setBusyHolderWaits(
        [this] { return m_transferClient && m_transferClient->holdsInputBusy(); });
    QObject::connect(m_relayServer.get(), &RelayServer::logLine, m_relayServer.get(),
        [this](const QString &line) { log(line); });

    m_transferClient = std::make_unique<SessionTransferClient>(m_processor.inputBusy(),
        [this](const QByteArray &compressed, const StreamBoundary &boundary, QString *error) {
            return loadTransferredSession(compressed, boundary, error);
        });
    m_transferClient->setDataFolder(folders().dataFolder);
}

// On the relay's snapshot thread, which holds the input-busy flag meanwhile: nothing decodes
// until the encoding is done, and the main thread's periodic readers pass their turn. The lines
// received and not yet decoded are taken with the model under the same lock: they go to the
// reader with the snapshot, as the stream it goes on with.
bool LiveSession::writeSnapshot(QByteArray &snapshot, StreamBoundary &boundary, QString *error)
{
    const QMutexLocker lock(&m_input.InputLock);
    boundary = m_input.boundary();
    QBuffer buffer(&snapshot);
    buffer.open(QIODevice::WriteOnly);
    try {
        return SaveSessionSnapshot(m_model, buffer, error);
    } catch (const std::exception &failure) {
        if (error)
            *error = QString::fromLocal8Bit(failure.what());
        return false;
    }
}

bool LiveSession::loadTransferredSession(
    const QByteArray &compressed, const StreamBoundary &boundary, QString *error)
{
    const RelayFill fill = std::exchange(m_relayFill, RelayFill::None);
    const bool gap = fill != RelayFill::None;
    // Rows this workstation decoded of the session while it waited in the program's file: the
    // transfer brings the whole session into the session's own file, and none of it stays there.
    QString heldFile;
    QString heldCode;
    SessionCheckState before;
    {
        const QMutexLocker lock(&m_input.InputLock);
        if (defaultDatabaseOpen() && !m_database.inMemory())
            heldFile = m_database.fileName();
        heldCode = m_model.LiveSessionInfo.SessionCode;
        before = SessionCheckState::take(m_model);
    }
    if (!loadSnapshotBytes(compressed, error, !gap))
        return false;
    // The snapshot holds the relay's lines up to the one it names: the lines waiting here go on
    // after it, behind those the sender had not decoded. A snapshot from another relay than the
    // one the intake reads names no line of this stream, and the waiting lines stay.
    if (!m_input.continueAfter(boundary) && boundary.streamId != 0)
        log(u"Session received from "_s + m_transferClient->address()
            + u": the relay it came from is not the one the feed comes from"_s);
    // A session received whole is stored whole, so that its file restores to what was shown.
    try {
        const QMutexLocker lock(&m_input.InputLock);
        if (m_database.isOpen())
            StoreReceivedSession(m_model, m_database, trackIniFileName(m_model.TrackMapFile));
    } catch (const std::exception &failure) {
        const QString text
            = u"Session received but not stored: "_s + QString::fromLocal8Bit(failure.what());
        log(u"*** "_s + text);
        if (error)
            *error = text;
        return false;
    }
    if (heldCode.isEmpty() || heldCode == m_model.LiveSessionInfo.SessionCode)
        emptyLeftProgramFile(heldFile);
    // The session's run type and track kind came with it, not through a parse pass: the display
    // template follows them as a pass's checks would have.
    m_changes.chooseTemplate(before);
    // A copied session is not saved here until it is saved as this workstation's own.
    setSessionUnsaved(true);
    if (fill == RelayFill::Gap)
        log(u"Relay gap filled: the whole session received from "_s
            + m_transferClient->address() + u", the live feed follows"_s);
    else if (fill == RelayFill::Joined)
        log(u"Relay joined: the session so far received from "_s + m_transferClient->address()
            + u", the live feed follows"_s);
    return true;
}

void LiveSession::fillRelayGap(const QString &address, const QString &port, bool firstConnect)
{
    if (m_transferClient->isActive())
        return; // a transfer already running brings the whole session
    if (firstConnect)
        log(u"Relay connection to "_s + address + u':' + port
            + u" opened: requesting the session so far"_s);
    else
        log(u"Relay connection to "_s + address + u':' + port
            + u" restored after a gap: requesting the whole session to fill it"_s);
    const bool requested = m_transferClient->request(address, port);
    m_relayFill = !requested ? RelayFill::None : firstConnect ? RelayFill::Joined : RelayFill::Gap;
    if (!requested)
        log(u"*** Relay gap not filled: the session could not be requested from "_s + address
            + u':' + port);
}

} // namespace vantrel
