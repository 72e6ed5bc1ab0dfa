#pragma once

#include "platform/modellock.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace vantrel {

class SessionModel;

// The replay remote's state and commands without its widgets: the target elapsed time taken
// from the Go To answer, the position bar or the replay timer, the rebuild of the replay copy
// at that time, and the texts and positions of the window's controls. The window
// (TfrmReplayRemote) shows these values and forwards its controls' changes. The live model is
// only read; the rebuild runs under InputLock. Main thread.
class ReplayRemoteControl
{
public:
    static constexpr int TimerInterval = 100; // ms, `replayTimer`
    static constexpr int SpeedMinimum = -50;
    static constexpr int SpeedMaximum = 50;

    // Whoever calls SetReplayElapsedTime: the target is taken from it.
    enum class Caller { GoToButton, PositionBar, ReplayTimer };

    struct Hooks
    {
        // Monotonic milliseconds, for the time a rebuild took; empty: a steady clock.
        std::function<int64_t()> clockMs;
        // The local wall-clock time as "h:mm:ss.zzz" for the status messages.
        std::function<QString()> wallClockText;
        // Once a second while the replay copy is shown: the analysis windows refresh from it.
        std::function<void()> refreshReplayWindows;
    };

    ReplayRemoteControl(SessionModel &model, ModelLock &inputLock, Hooks hooks = {});

    // `btnSetTargetTime`: the Go To default and the answer.
    QString goToDefault() const;
    // False with "Invalid Time:" + answer on the status panel when it leaves the time range.
    bool goTo(const QString &answer);
    // `tbrPosition` moved; only a change the user made (the bar has the focus) counts.
    void positionChanged(int position, bool byUser);
    // One tick of `replayTimer`.
    void timerTick();

    // `btnLive`: the timer stops and the views return to the live data.
    void live();
    // `btnPlay`: starts or stops the timer.
    void togglePlay();
    bool timerRunning() const { return m_timerRunning; }
    QString playCaption() const
    {
        return m_timerRunning ? QStringLiteral("||") : QStringLiteral(">");
    }

    // `tbrSpeed` and `edtSpeed` follow each other.
    void speedBarChanged(int position);
    void speedEditChanged(const QString &text);
    int speedPosition() const { return m_speedPosition; }
    QString speedText() const { return m_speedText; }

    // `tbrPosition`: its maximum is its width in pixels.
    void setPositionMaximum(int maximum) { m_positionMaximum = std::max(maximum, 1); }
    int positionMaximum() const { return m_positionMaximum; }
    int position() const { return m_position; }

    // `StatusTimer`: the Live button's colour and, while a replay is shown, the refreshes.
    void statusTick();
    bool replayShown() const;
    // $00BBGGRR: red while the replay copy is shown, lime on the live data.
    int32_t liveButtonColor() const { return m_liveButtonColor; }

    // `StatusBar`: panel 0 the target, panel 1 the last notice.
    const std::array<QString, 2> &statusPanels() const { return m_panels; }

private:
    void SetReplayElapsedTime(Caller caller, int64_t target);
    int64_t nowMs() const;
    QString wallClock() const;
    int32_t timeUnit() const;

    SessionModel &m_model;
    ModelLock &m_inputLock;
    Hooks m_hooks;
    bool m_timerRunning = false;
    int m_speedPosition = 1;
    QString m_speedText = QStringLiteral("1");
    int m_position = 0;
    int m_positionMaximum = 100;
    int32_t m_liveButtonColor;
    std::array<QString, 2> m_panels;
};

} // namespace vantrel
