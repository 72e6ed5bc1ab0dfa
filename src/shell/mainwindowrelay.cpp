// The main window's side of the relay server and of Get Session: the menu commands, their
// prompts and the captions and texts that follow the connections.

#include "shell/mainwindow.h"

#include "feed/inputthread.h"
#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowevents.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString RelayServerItem = u"mnuRelayServer"_s;
const QString PlainRelayCaption = u"Relay Server"_s;

} // namespace

void TfrmMain::setupRelay()
{
    // The handlers read the port from the settings when a client comes or goes, so the caption
    // follows a port changed in the prompt.
    RelayServer &relay = m_session->relayServer();
    connect(&relay, &RelayServer::clientConnected, this, [this](int count) {
        item(RelayServerItem)->setText(RelayConnectCaption(m_settings.RelayServerPort, count));
    });
    connect(&relay, &RelayServer::clientDisconnected, this, [this](int countBefore) {
        item(RelayServerItem)
            ->setText(RelayDisconnectCaption(m_settings.RelayServerPort, countBefore));
    });
    connect(&relay, &RelayServer::announcement, this, &TfrmMain::AddAnnouncement);
    // triggered comes from the user's click and not from setChecked(), so switching the item off
    // in code does not run the toggle again.
    connect(item(RelayServerItem), &QAction::triggered, this, [this] { toggleRelayServer(true); });
    // The session's check takes the same path without the prompts.
    m_session->setRelayServerCheck([this] { toggleRelayServer(false); });

    SessionTransferClient &client = m_session->transferClient();
    connect(&client, &SessionTransferClient::statusText, this,
        [this](const QString &text) { m_events->showAnnouncement(text); });
    connect(&client, &SessionTransferClient::announcement, this, &TfrmMain::AddAnnouncement);
    connect(item(u"mnuGetSession"_s), &QAction::triggered, this, &TfrmMain::mnuGetSessionClick);
}

// Brings the relay in line with the item's check mark: unchecked closes it, checked starts it
// unless it already listens. Only the menu path asks for address and port.
void TfrmMain::toggleRelayServer(bool fromMenu)
{
    QAction *menuItem = item(RelayServerItem);
    RelayServer &relay = m_session->relayServer();
    // Clearing the check mark also ends the retries: the next check from the session finds the
    // item unchecked and does not try to listen again.
    const auto switchOff = [&] {
        const QSignalBlocker blocker(menuItem);
        menuItem->setChecked(false);
        relay.close(); // first: each departing client rewrites the caption
        menuItem->setText(PlainRelayCaption);
    };
    if (!menuItem->isChecked()) {
        relay.close();
        menuItem->setText(PlainRelayCaption);
        return;
    }

    // Closed before the prompts, since a relay still listening would end this method at
    // isListening() below and keep its old address and port.
    if (fromMenu) {
        relay.close();
        menuItem->setText(PlainRelayCaption);
        // A prompt left without an answer keeps the stored value, and the start goes on with it.
        if (const auto answer = AskText({u"Relay Server IP Address"_s,
                u"Set Relay Server Listen Address (0.0.0.0 for all IP's)"_s,
                m_settings.RelayServerAddress}))
            m_settings.RelayServerAddress = *answer;
        if (const auto answer = AskText({u"Relay Server Port"_s, u"Set Relay Server Listen Port"_s,
                m_settings.RelayServerPort}))
            m_settings.RelayServerPort = *answer;
        menuItem->setText(RelayServerCaption(m_settings.RelayServerPort));
    }

    // Tested ahead of isListening(), so a conflict that arises later also stops a relay already
    // running. Without an intake thread there is nothing to conflict with.
    if (TInputThread *intake = m_session->inputThread(); intake
        && RelayPortConflict(
            intake->socketAddr(), intake->socketPort(), m_settings.RelayServerPort)) {
        switchOff();
        ShowUserMessage(UserMessageKind::Error,
            RelayPortConflictMessage(
                m_settings.RelayServerPort, intake->socketAddr(), intake->socketPort()));
        return;
    }
    if (relay.isListening())
        return;

    // The allow list is in place before listen(), so no client is judged by an older one. A
    // changed setting takes effect at the next start, as a listening relay returned above.
    QString badEntry;
    if (const auto allowed = RelayAllowList::parse(m_settings.RelayServerAllowedClients.isEmpty()
                ? RelayAllowList::DefaultText.toString()
                : m_settings.RelayServerAllowedClients,
            &badEntry)) {
        relay.setAllowList(*allowed);
    } else {
        // A typing error in the settings must not open the relay to everyone.
        relay.setAllowList(RelayAllowList());
        m_programLog.write(u"*** RelayServer AllowedClients: \""_s + badEntry
            + u"\" is not an address range; the default ranges apply"_s);
    }
    // Zero or a negative value leaves the relay's own limit as it is.
    if (m_settings.RelayServerMaxUnsentBytes > 0)
        relay.setMaxUnsentBytes(m_settings.RelayServerMaxUnsentBytes);
    if (!relay.listen(m_settings.RelayServerAddress, m_settings.RelayServerPort))
        switchOff();
}

// One command for both directions: with no transfer active it asks for the server and starts one,
// otherwise it offers to stop the one in progress.
void TfrmMain::mnuGetSessionClick()
{
    SessionTransferClient &client = m_session->transferClient();
    if (!client.isActive()) {
        const auto address = AskText(
            {u"Get Session"_s, u"Session Server IP Address"_s, m_settings.ClientSocketAddr});
        if (!address)
            return;
        const auto port
            = AskText({u"Get Session"_s, u"Session Server Port"_s, m_settings.ClientSocketPort});
        if (!port)
            return;
        // Stored only once both prompts are answered, so cancelling at the port also discards the
        // address just typed.
        m_settings.ClientSocketAddr = *address;
        m_settings.ClientSocketPort = *port;
        if (!client.request(*address, *port))
            m_events->showAnnouncement(u"Get Session - Error"_s);
        return;
    }
    const QuestionAnswer answer
        = AskQuestion({u"Get Session in progress. Downloading current session from server: "_s
                + client.address() + u"\r\nOK to continue download, ABORT to stop download."_s,
            QuestionButtons::OkAbort, QuestionAnswer::Yes});
    // Only Cancel stops the download; any other answer lets it run on.
    if (answer == QuestionAnswer::Cancel)
        client.abort();
}

} // namespace vantrel
