#pragma once

#include "feed/replayremote.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class QToolButton;

namespace vantrel {

class TQerlTimer;

// The replay remote ("frmReplayRemote"): a small stay-on-top tool window that shows the session
// as it stood at a chosen elapsed time while the live feed goes on. Its logic is
// ReplayRemoteControl; the window forwards its controls and shows the control's values. Created
// once at start-up, shown from Replay > Remote Control; main thread only.
class TfrmReplayRemote : public QWidget
{
    Q_OBJECT

public:
    // The model and its lock must outlive the window.
    TfrmReplayRemote(SessionModel &model, ModelLock &inputLock,
        ReplayRemoteControl::Hooks hooks = {}, QWidget *parent = nullptr);
    ~TfrmReplayRemote() override; // stops replayTimer

    ReplayRemoteControl &control() { return m_control; }
    TQerlTimer *replayTimer() const { return m_replayTimer; }

    // The Go To prompt; the program asks the user, tests answer themselves.
    using AskTime = std::function<std::optional<QString>(const QString &defaultText)>;
    void setAskTime(AskTime ask) { m_askTime = std::move(ask); }

    void btnLiveClick();
    void btnPlayClick();
    void SetReplayElapsedTime(QObject *sender);
    void UpdateStatus();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showControl();

    ReplayRemoteControl m_control;
    AskTime m_askTime;
    QPushButton *m_btnLive = nullptr;
    QPushButton *m_btnSetTargetTime = nullptr;
    QToolButton *m_btnPlay = nullptr;
    QLabel *m_label2 = nullptr;
    QLineEdit *m_edtSpeed = nullptr;
    QSlider *m_tbrSpeed = nullptr;
    QSlider *m_tbrPosition = nullptr;
    QToolButton *m_btnSeekTo = nullptr;
    QToolButton *m_btnPlayTo = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panels[2] = {nullptr, nullptr};
    TQerlTimer *m_replayTimer = nullptr;
    QTimer *m_statusTimer = nullptr;
};

} // namespace vantrel
