// The live session's side of the relay and of the session transfer between workstations.

#include "session/livesession.h"

#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"
#include "model/sessionsnapshot.h"

#include <QBuffer>
#include <QMutexLocker>

#include <exception>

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
    if (!loadSnapshotBytes(compressed, error))
        return false;
    // A copied session is not saved here until it is saved as this workstation's own.
    setSessionUnsaved(true);
    return true;
}

} // namespace vantrel
