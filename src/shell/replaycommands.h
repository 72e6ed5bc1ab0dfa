#pragma once

#include "feed/replaystatus.h"
#include "session/sessionreplay.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QAction;
class QProgressDialog;

namespace vantrel {

class TfrmMain;

// The main window's Replay menu: Load File, Play/Pause, Speed, Close File, Remote Control, Play
// Until, Jump To and Disable DB, over the live session's replay. Asks the user, keeps the items'
// captions and availability in step with the replay and shows its messages once the step that
// raised them is over. Owned by the main window; main thread only.
class ReplayCommands : public QObject
{
    Q_OBJECT

public:
    explicit ReplayCommands(TfrmMain &window);

    SessionReplay &replay() { return m_replay; }
    ReplayStatus status() const { return m_replay.status(); }

    void LoadFile();
    void setPlaybackSpeed(bool fromMenu);
    void ClosePlaybackFile();
    void SetReplayStopPoint();
    void JumpTo();
    // The jump's progress box, while a jump runs (tests press its Cancel).
    QProgressDialog *jumpProgress() const;

    // Around the question before a replayed log clears the previous session.
    void pauseForPrompt();
    void resumeAfterPrompt();

private:
    SessionReplayHooks hooks();
    void updateItems();
    void jumpTo(const QString &answer);
    void jumpStep();
    void endJump();
    QString sessionTitle() const;

    TfrmMain &m_window;
    SessionReplay m_replay;
    bool m_pausedForPrompt = false;
    QPointer<QProgressDialog> m_jumpProgress;
    std::vector<QPointer<QAction>> m_disabledForJump;
};

} // namespace vantrel
