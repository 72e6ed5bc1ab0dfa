#include "shell/restorecommand.h"

#include "feed/displayrefresh.h"
#include "feed/inputthread.h"
#include "platform/threadhandoff.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "store/sessionmerge.h"

#include <QAction>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// What must not run while the model is being rebuilt: another restore, leaving the program, and
// the commands that replace or reload the whole session.
constexpr const char16_t *BlockedCommands[] = {u"mnuRestoreSession", u"mnuExit", u"mnuLoadFile",
    u"mnuGetSession", u"mnuNew", u"mnuNewDatabase", u"mnuLoadStream", u"mnuSaveStream"};

} // namespace

RestoreCommand::RestoreCommand(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    if (QAction *item = window.menus().item(u"mnuRestoreSession"_s)) {
        item->setStatusTip(u"Restore stints and pit stops"_s);
        connect(item, &QAction::triggered, this, [this] { run(); });
    }
}

RestoreCommand::~RestoreCommand()
{
    if (m_thread.joinable()) {
        m_abort = true;
        m_thread.join();
    }
}

void RestoreCommand::run()
{
    if (running())
        return;
    OpenFilePrompt prompt;
    prompt.title = u"Open Session to load"_s;
    prompt.filter = u"Database|*.db|All Files|*.*"_s;
    prompt.folder = m_window.settings().DatabaseLoadPath;
    if (const std::optional<QString> file = AskOpenFileName(prompt))
        start(*file);
}

bool RestoreCommand::start(const QString &file, Reporting reporting)
{
    if (running())
        return false;
    // Checked before anything switches: a file that is no session database must not replace
    // the one in use.
    QString why;
    if (!IsSessionDatabaseFile(file, &why)) {
        ShowUserMessage(UserMessageKind::Error,
            u"Session not restored: "_s + file + u" is not a session database ("_s + why + u")."_s);
        return false;
    }
    m_file = file;
    m_reporting = std::move(reporting);
    m_titleBefore = m_window.windowTitle();
    m_window.setWindowTitle(u"Restoring Session "_s + file);
    m_trial = true;
    launch(0, false);
    return true;
}

void RestoreCommand::switchToFile()
{
    LiveSession &session = m_window.session();
    // A replay would go on feeding the model that is being rebuilt.
    if (QAction *closeFile = m_window.menus().item(u"mnuCloseFile"_s);
        closeFile && closeFile->isEnabled())
        closeFile->trigger();
    RestoreResult refused;
    try {
        if (!session.openForRestore(m_file))
            refused.error = u"the feed was being decoded. Try again."_s;
    } catch (const std::exception &error) {
        refused.error = QString::fromLocal8Bit(error.what());
    }
    if (!refused.error.isEmpty()) {
        endRun(std::move(refused));
        return;
    }
    if (TInputThread *intake = session.inputThread()) {
        intake->suspend();
        m_intakePaused = true;
    }
    m_trial = false;
    launch(0, false);
}

bool RestoreCommand::startStored(double startDateTime, Reporting reporting)
{
    LiveSession &session = m_window.session();
    if (running() || session.processor().inputBusy().isSet())
        return false;
    m_file = session.sessionDatabaseFile();
    m_reporting = std::move(reporting);
    m_startDateTime = startDateTime;
    // The field is emptied only once the session has been read whole from the file; a database
    // held in memory has no file to try and is restored at once.
    m_trial = QFileInfo(m_file).isFile();
    if (!m_trial && !session.beginStoredRestore()) {
        m_reporting = {};
        return false;
    }
    launch(startDateTime, true);
    return true;
}

void RestoreCommand::launch(double startDateTime, bool storedSession)
{
    LiveSession &session = m_window.session();
    m_storedSession = storedSession;
    m_abort = false;
    m_lastResult.reset();
    m_lastProgress = {};
    if (m_disabled.empty())
        setCommandsEnabled(false);

    if (!m_reporting.progress && !m_progress) {
        m_progress = new QProgressDialog(u"Loading Session \r\n"_s + RestoreDisplayName(m_file),
            u"Cancel"_s, 0, 100, &m_window);
        m_progress->setWindowTitle(u"Restore Session"_s);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        connect(m_progress, &QProgressDialog::canceled, this, [this] { cancel(); });
        m_progress->setValue(0);
        m_progress->show();
    }

    const bool trial = m_trial;
    const QString file = m_file;
    m_thread = std::thread([this, &session, startDateTime, trial, file] {
        RestoreResult result;
        const auto progress = [this](const RestoreProgress &report) {
            postToThread(this, [this, report] { showProgress(report); });
            return true;
        };
        try {
            // The trial reads the chosen file on a connection of its own into a model of its own:
            // the live session and its database are switched only once it has completed.
            result = trial ? session.tryRestore(file, startDateTime, &m_abort, progress)
                           : session.restoreOpenedSession(startDateTime, &m_abort, progress);
        } catch (const std::exception &error) {
            result.error = QString::fromLocal8Bit(error.what());
        }
        // This thread's connection must not outlive it.
        if (!trial)
            session.database().releaseThreadConnections();
        postToThread(this, [this, result] { finish(result); });
    });
}

void RestoreCommand::showProgress(const RestoreProgress &progress)
{
    m_lastProgress = progress;
    if (m_reporting.progress)
        m_reporting.progress(progress);
    if (!m_progress)
        return;
    m_progress->setLabelText(QString(progress.text).replace(u"\r\n"_s, u"\n"_s));
    m_progress->setValue(int(std::clamp(progress.percent, 0.0, 100.0)));
    // The restore holds the model most of the time, so the display refresh seldom composes the
    // caption meanwhile: the progress puts its percentage there itself.
    if (DisplayRefresh *refresh = m_window.displayRefresh())
        refresh->UpdateCaption();
}

void RestoreCommand::fillTitleState(WindowTitleState &state) const
{
    // The box of a run that has ended is on its way out.
    if (!m_progress || !running())
        return;
    state.AlertExists = true;
    state.AlertVisible = m_progress->isVisible();
    state.AlertMessage = m_progress->labelText();
    state.RestorePosition = m_lastProgress.row;
    state.RestoreRowCount = m_lastProgress.rows;
}

void RestoreCommand::finish(RestoreResult result)
{
    // A std::thread: the sanitizer sees this join itself, so it needs no hand-over note.
    if (m_thread.joinable())
        m_thread.join();
    if (m_trial) {
        m_trial = false;
        if (result.completed && !result.cancelled && !m_abort) {
            if (!m_storedSession) {
                switchToFile();
            } else if (m_window.session().beginStoredRestore()) {
                launch(m_startDateTime, true);
            } else {
                RestoreResult refused;
                refused.error = u"the feed was being decoded. Try again."_s;
                endRun(std::move(refused));
            }
            return;
        }
        // The live session and its database are as they were: nothing to finish.
        result.completed = false;
        if (!m_storedSession)
            m_window.setWindowTitle(m_titleBefore);
    } else if (result.completed && !m_storedSession) {
        m_window.session().finishRestore(m_window.environment().title);
    }
    endRun(std::move(result));
}

void RestoreCommand::endRun(RestoreResult result)
{
    if (m_progress)
        m_progress->deleteLater();
    LiveSession &session = m_window.session();
    if (!result.completed && !result.cancelled) {
        ShowUserMessage(UserMessageKind::Error,
            u"Session restore of "_s + m_file + u" ended early: "_s + result.error);
    }
    if (m_intakePaused) {
        if (TInputThread *intake = session.inputThread())
            intake->resume();
        m_intakePaused = false;
    }
    setCommandsEnabled(true);
    m_lastResult = std::move(result);
    const Reporting reporting = std::exchange(m_reporting, {});
    if (reporting.finished)
        reporting.finished(*m_lastResult);
}

void RestoreCommand::setCommandsEnabled(bool enabled)
{
    if (enabled)
        EnableCommands(m_disabled);
    else
        m_disabled = DisableWholeSessionCommands(m_window.menus());
}

std::vector<QPointer<QAction>> DisableWholeSessionCommands(MainMenus &menus)
{
    std::vector<QPointer<QAction>> disabled;
    for (const char16_t *name : BlockedCommands) {
        QAction *item = menus.item(QString::fromUtf16(name));
        if (item && item->isEnabled()) {
            item->setEnabled(false);
            disabled.emplace_back(item);
        }
    }
    return disabled;
}

void EnableCommands(std::vector<QPointer<QAction>> &disabled)
{
    for (const QPointer<QAction> &item : disabled) {
        if (item)
            item->setEnabled(true);
    }
    disabled.clear();
}

} // namespace vantrel
