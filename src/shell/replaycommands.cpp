/*
 * Connects the replay menu items to a session replay object and shows that object's state back in
 * the menus, the window title and the settings. Menu actions start a load, a speed change, a stop
 * point or a jump, and the replay answers through a set of callbacks that lead back to the window.
 * A jump runs as a chain of zero-delay timer calls, each decoding one slice, until the replay
 * stops reporting that it is running or the user cancels. Starting a jump disables the
 * whole-session commands and ending it enables them again, so both ways out pass through the same
 * clean-up.
 */
#include "shell/replaycommands.h"

#include "feed/displaytexts.h"
#include "feed/relayserver.h"
#include "model/carposition.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/programsettings.h"
#include "shell/restorecommand.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// How long Jump To waits before it asks the parse worker again.
constexpr int JumpRetryMs = 50;

// Lines Jump To decodes before it lets the event loop run again.
constexpr int64_t JumpSliceLines = 2000;

const QString StopPointPrompt = u"Enter the Elapsed Time (h:mm:ss), Time of Day (TOD=h:mm:ss), "
                                "Lap (n), or flag ('G','Y','K','R','C') to pause replay."_s;
const QString JumpPrompt = u"Enter the Elapsed Time (h:mm:ss), Time of Day (TOD=h:mm:ss), or "
                           "flag ('G','Y','K','R','C') to start replay.\r\n"
                           "NOTE: Jump To ignores any data skipped."_s;

} // namespace

ReplayCommands::ReplayCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
    , m_replay(window.session(), hooks())
{
    MainMenus &menus = window.menus();
    menus.item(u"mnuPlayUntil"_s)->setStatusTip(u"Process replay file up to defined point."_s);
    menus.item(u"mnuJumpTo"_s)->setStatusTip(u"Skip processing of file up to defined point."_s);
    menus.item(u"mnuDisableDB"_s)
        ->setStatusTip(u"Speeds up replay function by not logging results to session ABS file."_s);

    // The slots capture this alone; the menus reference is used only while connecting. Passing
    // this as the context object ends the connections when this object is destroyed.
    const auto on = [&menus, this](const char16_t *name, auto handler) {
        connect(menus.item(QString::fromUtf16(name)), &QAction::triggered, this, handler);
    };
    on(u"mnuLoadFile", [this] { LoadFile(); });
    on(u"mnuPlay", [this] { m_replay.playPause(); });
    on(u"mnuPlaybackSpeed", [this] { setPlaybackSpeed(true); });
    on(u"mnuCloseFile", [this] { ClosePlaybackFile(); });
    on(u"mnuPlayUntil", [this] { SetReplayStopPoint(); });
    on(u"mnuJumpTo", [this] { JumpTo(); });
    on(u"mnuRemoteControl", [this] {
        if (QWidget *remote = m_window.startupWindow(u"frmReplayRemote"_s)) {
            remote->show();
            remote->raise();
        }
    });
    // Uses toggled, not triggered, so a check mark changed from code reaches the replay as well as
    // one changed by a click.
    connect(menus.item(u"mnuDisableDB"_s), &QAction::toggled, this,
        [this](bool checked) { m_replay.setDisableDatabase(checked); });
    updateItems();
}

SessionReplayHooks ReplayCommands::hooks()
{
    SessionReplayHooks h;
    // Shown once the replay's step is over: a message box must not run the next step inside it.
    h.message = [this](const QString &text) {
        // The text is captured by value, because the caller's string may be gone when the timer
        // fires.
        QTimer::singleShot(
            0, this, [text] { ShowUserMessage(UserMessageKind::Information, text); });
    };
    h.stateChanged = [this] { updateItems(); };
    h.setReplayCaption
        = [this](const QString &text) { m_window.events().setReplayMenuCaption(text); };
    h.setCaption = [this](const QString &text) { m_window.setWindowTitle(text); };
    h.programLog = [this](const QString &line) { m_window.programLog().write(line); };
    h.relayLine = [this](const QByteArray &line, qint64 number) {
        m_window.session().relayServer().relayReplayLine(line, number);
    };
    // Every live map moves its cars at the playback speed.
    h.setTrackMapSpeed = &SetMapPlaybackSpeed;
    return h;
}

void ReplayCommands::updateItems()
{
    MainMenus &menus = m_window.menus();
    const bool open = m_replay.fileOpen();
    for (const QString &name :
        {u"mnuPlay"_s, u"mnuCloseFile"_s, u"mnuPlayUntil"_s, u"mnuJumpTo"_s, u"mnuDisableDB"_s})
        menus.item(name)->setEnabled(open);
    menus.item(u"mnuPlay"_s)->setText(m_replay.playing() ? u"&Pause"_s : u"Play"_s);
}

QString ReplayCommands::sessionTitle() const
{
    LiveSession &session = m_window.session();
    // The lock is held until the returned caption has been built, so the venue, run name and
    // session code are read under a single lock.
    const QMutexLocker lock(&session.input().InputLock);
    const SessionModel &model = session.model();
    return SessionCaption(m_window.environment().title, model.TrackData.Venue,
        model.LiveSessionInfo.RunName, model.LiveSessionInfo.SessionCode);
}

// Asks for a file until one loads, the user cancels, or a file that is not an archive fails. The
// title and the live connection are touched only after a successful load.
void ReplayCommands::LoadFile()
{
    ProgramSettings &settings = m_window.settings();
    for (;;) {
        const std::optional<QString> chosen = AskOpenFileName({u"Open Replay File"_s,
            u"Replay Files|*.log;*.txt|Zipped Files|*.zip|All Files|*.*"_s, QString(), QString(),
            settings.PlaybackPath});
        if (!chosen)
            return;
        // Stored before the load is tried, so a second pass after a rejected archive opens in the
        // same folder. The folder is kept even when the load fails.
        settings.PlaybackPath = QFileInfo(*chosen).absolutePath();
        QString error;
        if (m_replay.load(*chosen, &error))
            break;
        // An archive without a log: choose again.
        if (!ReplayFile::isArchiveName(*chosen)) {
            ShowUserMessage(UserMessageKind::Information, u"Unable to open file:"_s + *chosen);
            return;
        }
    }
    QAction *connectItem = m_window.menus().item(u"mnuConnecttoTimingScoring"_s);
    // Triggering a checkable item flips it, so the check mark is tested first; without the test an
    // unconnected program would start connecting here.
    if (connectItem && connectItem->isChecked())
        connectItem->trigger(); // the live feed is disconnected
    m_window.setWindowTitle(ReplayMarkedCaption(sessionTitle(), true));
    m_window.activateWindow();
}

// With fromMenu the user is asked for the speed; otherwise the one in the settings is applied. A
// cancelled or unreadable answer leaves replay, settings and caption as they were.
void ReplayCommands::setPlaybackSpeed(bool fromMenu)
{
    if (fromMenu) {
        const QLocale locale;
        const std::optional<QString> answer = AskText({u"Playback Speed"_s,
            u"Rate to playback replay files:\r\n>20, fast as possible\r\n>39, update 1/second\r\n"
            ">49 update 1/5 seconds."_s,
            locale.toString(m_replay.speed(), 'g', 15)});
        if (!answer)
            return;
        bool ok = false;
        // The same locale formats the offered number and parses the answer, so where the decimal
        // sign is a comma, 1.5 is offered as "1,5" and reads back as 1.5.
        const double speed = locale.toDouble(answer->trimmed(), &ok);
        if (!ok)
            return;
        m_replay.setSpeed(speed);
    } else {
        m_replay.setSpeed(m_window.settings().PlaybackSpeed);
    }
    // Read back from the replay, so the settings and the caption show the speed it actually holds.
    m_window.settings().PlaybackSpeed = m_replay.speed();
    m_window.menus().item(u"mnuPlaybackSpeed"_s)->setText(PlaybackSpeedCaption(m_replay.speed()));
}

void ReplayCommands::ClosePlaybackFile()
{
    m_replay.close();
    m_window.setWindowTitle(sessionTitle());
}

void ReplayCommands::SetReplayStopPoint()
{
    const QString offered = m_replay.stopPoints().defaultText();
    // A cancelled input box answers with the text it offered.
    m_replay.setStopPoint(
        AskText({u"Set Replay Stop Point"_s, StopPointPrompt, offered}).value_or(offered));
}

void ReplayCommands::JumpTo()
{
    const QString offered = m_replay.stopPoints().defaultText();
    jumpTo(AskText({u"Jump to Point"_s, JumpPrompt, offered}).value_or(offered));
}

void ReplayCommands::jumpTo(const QString &answer)
{
    switch (m_replay.beginJump(answer)) {
    case SessionReplay::JumpResult::Busy:
        // The parse worker is finishing a batch; the jump follows as soon as it is done.
        QTimer::singleShot(JumpRetryMs, this, [this, answer] { jumpTo(answer); });
        return;
    case SessionReplay::JumpResult::Running:
        break;
    default:
        return;
    }
    // The jump decodes in slices and the event loop runs between them, so the window keeps
    // drawing and Cancel is heard; meanwhile no other whole-session work may start.
    m_disabledForJump = DisableWholeSessionCommands(m_window.menus());
    m_jumpProgress = new QProgressDialog(u"Jump To "_s + answer, u"Cancel"_s, 0, 100, &m_window);
    m_jumpProgress->setWindowTitle(u"Jump To"_s);
    // By default the dialog resets and hides itself when the value reaches its maximum, which
    // could happen here before the last slice is done. endJump decides when it goes.
    m_jumpProgress->setAutoClose(false);
    m_jumpProgress->setAutoReset(false);
    m_jumpProgress->setMinimumDuration(0);
    connect(m_jumpProgress, &QProgressDialog::canceled, this, [this] {
        m_replay.cancelJump();
        endJump();
    });
    m_jumpProgress->setValue(0);
    m_jumpProgress->show();
    QTimer::singleShot(0, this, &ReplayCommands::jumpStep);
}

QProgressDialog *ReplayCommands::jumpProgress() const
{
    return m_jumpProgress;
}

void ReplayCommands::jumpStep()
{
    // A cancel has already run endJump while this call was still queued, so returning here keeps
    // the clean-up from running twice.
    if (!m_replay.jumping())
        return; // cancelled meanwhile
    if (m_replay.jumpSlice(JumpSliceLines) != SessionReplay::JumpResult::Running) {
        endJump();
        return;
    }
    const ReplayStatus s = m_replay.status();
    // The size test prevents a division by zero. Position 5000 in a file of size 20000 gives 100 *
    // 5000 / 20000 = 25 percent.
    if (m_jumpProgress && s.FileSize > 0)
        m_jumpProgress->setValue(int(100 * s.Position / s.FileSize));
    QTimer::singleShot(0, this, &ReplayCommands::jumpStep);
}

void ReplayCommands::endJump()
{
    // Deletion is deferred because this can run inside the dialog's own canceled signal, where
    // deleting the sender at once would be unsafe.
    if (m_jumpProgress)
        m_jumpProgress->deleteLater();
    m_jumpProgress = nullptr;
    EnableCommands(m_disabledForJump);
    // Comes after the commands are enabled again, so the replay items end up matching whether a
    // file is open.
    updateItems();
}

// Remembers whether the replay was running, so that resumeAfterPrompt restarts only what was
// paused here. Calls must not nest: a second one would find the replay paused, record false, and
// the replay would stay paused.
void ReplayCommands::pauseForPrompt()
{
    m_pausedForPrompt = m_replay.playing();
    if (m_pausedForPrompt)
        m_replay.playPause();
}

void ReplayCommands::resumeAfterPrompt()
{
    // playPause is a toggle, so the playing test keeps a replay that was restarted during the
    // prompt from being paused.
    if (m_pausedForPrompt && !m_replay.playing())
        m_replay.playPause();
    m_pausedForPrompt = false;
}

} // namespace vantrel

#include "moc_replaycommands.cpp"
