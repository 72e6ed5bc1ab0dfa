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
        [this](QByteArray &snapshot, QString *error) { return writeSnapshot(snapshot, error); });
    m_relayServer->setInputBusy(&m_processor.inputBusy());
    m_relayServer->setBusyHolderWaits(
        [this] { return m_transferClient && m_transferClient->holdsInputBusy(); });
    QObject::connect(m_relayServer.get(), &RelayServer::logLine, m_relayServer.get(),
        [this](const QString &line) { log(line); });

    m_transferClient = std::make_unique<SessionTransferClient>(
        m_processor.inputBusy(), [this](const QByteArray &compressed, QString *error) {
            return loadTransferredSession(compressed, error);
        });
    m_transferClient->setDataFolder(folders().dataFolder);
}

// On the relay's snapshot thread, which holds the input-busy flag meanwhile: nothing decodes
// until the encoding is done, and the main thread's periodic readers pass their turn.
bool LiveSession::writeSnapshot(QByteArray &snapshot, QString *error)
{
    const QMutexLocker lock(&m_input.InputLock);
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

bool LiveSession::loadTransferredSession(const QByteArray &compressed, QString *error)
{
    const bool gap = std::exchange(m_fillingRelayGap, false);
    if (!loadSnapshotBytes(compressed, error, !gap))
        return false;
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
    // A copied session is not saved here until it is saved as this workstation's own.
    setSessionUnsaved(true);
    if (gap)
        log(u"Relay gap filled: the whole session received from "_s
            + m_transferClient->address() + u", the live feed follows"_s);
    return true;
}

void LiveSession::fillRelayGap(const QString &address, const QString &port)
{
    if (m_transferClient->isActive())
        return; // a transfer already running brings the whole session
    log(u"Relay connection to "_s + address + u':' + port
        + u" restored after a gap: requesting the whole session to fill it"_s);
    m_fillingRelayGap = m_transferClient->request(address, port);
    if (!m_fillingRelayGap)
        log(u"*** Relay gap not filled: the session could not be requested from "_s + address
            + u':' + port);
}

} // namespace vantrel
