#include "shell/sessionfilecommands.h"

#include "feed/sessiontransferclient.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString SessionFileFilter = u"Session File|*.bin|All Files|*.*"_s;

// The session database's file with the extension ".bin": what both dialogs offer first.
QString offeredFileName(LiveSession &session)
{
    const QString database = session.sessionDatabaseFile();
    if (database.isEmpty())
        return {};
    const QFileInfo info(database);
    return info.dir().filePath(info.completeBaseName() + u".bin"_s);
}

} // namespace

SessionFileCommands::SessionFileCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    MainMenus &menus = window.menus();
    connect(
        menus.item(u"mnuLoadStream"_s), &QAction::triggered, this, [this] { LoadSessionStream(); });
    connect(
        menus.item(u"mnuSaveStream"_s), &QAction::triggered, this, [this] { SaveSessionStream(); });
    connect(
        menus.item(u"mnuLoadTelemetry"_s), &QAction::triggered, this, [this] { LoadTelemetry(); });
    // A session fetched from another workstation is a new field too.
    connect(&window.session().transferClient(), &SessionTransferClient::sessionLoaded, this,
        [this] { m_window.frameCommands().setTeamCar(false); });
}

void SessionFileCommands::LoadSessionStream()
{
    LiveSession &session = m_window.session();
    OpenFilePrompt prompt;
    prompt.title = u"Load Session"_s;
    prompt.filter = SessionFileFilter;
    prompt.fileName = offeredFileName(session);
    const std::optional<QString> file = AskOpenFileName(prompt);
    if (!file)
        return;
    QString error;
    if (!session.loadSessionStream(*file, &error)) {
        ShowUserMessage(
            UserMessageKind::Error, u"Session not loaded from "_s + *file + u": "_s + error);
        return;
    }
    // A new field: the team car, its caption, the splits panel and the windows that follow it.
    m_window.frameCommands().setTeamCar(false);
}

void SessionFileCommands::LoadTelemetry()
{
    OpenFilePrompt prompt;
    prompt.title = u"Load Telemetry"_s;
    const std::optional<QString> file = AskOpenFileName(prompt);
    if (!file)
        return;
    QString error;
    if (!m_window.session().loadTelemetry(*file, &error)) {
        ShowUserMessage(
            UserMessageKind::Error, u"Telemetry not loaded from "_s + *file + u": "_s + error);
        return;
    }
    // A new field: the team car, its caption, the splits panel and the windows that follow it.
    m_window.frameCommands().setTeamCar(false);
}

void SessionFileCommands::SaveSessionStream()
{
    LiveSession &session = m_window.session();
    SaveFilePrompt prompt;
    prompt.title = u"Save Session"_s;
    prompt.filter = SessionFileFilter;
    prompt.defaultExtension = u".bin"_s;
    prompt.fileName = offeredFileName(session);
    if (const std::optional<QString> file = AskSaveFileName(prompt))
        session.saveSessionStream(*file); // the outcome is announced
}

} // namespace vantrel
