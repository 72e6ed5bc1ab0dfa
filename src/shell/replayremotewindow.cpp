/*
 * A small tool window that holds almost no state of its own: its buttons, bars and timers hand the
 * user's input to a ReplayRemoteControl, and showControl then copies the control's answers back
 * into the widgets. Go To, the position bar and the replay timer share one handler,
 * SetReplayElapsedTime, which tells them apart by the sender. A status timer refreshes the window
 * once a second, whether or not the replay timer runs. Wherever the program itself moves a bar or
 * rewrites the speed text, signals are blocked, so that the change does not come back as user
 * input.
 */
#include "shell/replayremotewindow.h"

#include "platform/qerltimer.h"
#include "platform/tcolor_gui.h"
#include "shell/userquestion.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int ClientWidth = 364;
constexpr int ClientHeight = 126;
// About a quarter opaque; changeEvent applies it while another window is active, so that the
// remote stays on top without hiding what is under it.
constexpr double InactiveOpacity = 64.0 / 255.0;

} // namespace

// Widgets get their ranges and starting values first and are connected only near the end, so none
// of these initial changes reaches the control as input.
TfrmReplayRemote::TfrmReplayRemote(
    SessionModel &model, ModelLock &inputLock, ReplayRemoteControl::Hooks hooks, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_control(model, inputLock, std::move(hooks))
{
    setObjectName(u"frmReplayRemote"_s);
    setWindowTitle(u"Replay Remote (\u03b2eta)"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    resize(ClientWidth, ClientHeight);
    // The default prompt, which setAskTime can replace. An empty optional stands for a cancelled
    // box.
    m_askTime = [](const QString &defaultText) {
        return AskText({u"Go to time"_s, u"Elapsed Time"_s, defaultText});
    };

    m_btnLive = new QPushButton(u"Live"_s, this);
    m_btnLive->setObjectName(u"btnLive"_s);
    m_btnLive->setGeometry(4, 4, 60, 25);
    m_btnSetTargetTime = new QPushButton(u"Go To"_s, this);
    m_btnSetTargetTime->setObjectName(u"btnSetTargetTime"_s);
    m_btnSetTargetTime->setGeometry(68, 4, 60, 25);
    m_btnPlay = new QToolButton(this);
    m_btnPlay->setObjectName(u"btnPlay"_s);
    m_btnPlay->setGeometry(132, 4, 30, 25);
    // ">>" and ">|" carry no command: they are kept for the window's look and saved layout, and
    // are deliberately left unconnected.
    m_btnSeekTo = new QToolButton(this);
    m_btnSeekTo->setObjectName(u"btnSeekTo"_s);
    m_btnSeekTo->setText(u">>"_s);
    m_btnSeekTo->setGeometry(166, 4, 30, 25);
    m_btnPlayTo = new QToolButton(this);
    m_btnPlayTo->setObjectName(u"btnPlayTo"_s);
    m_btnPlayTo->setText(u">|"_s);
    m_btnPlayTo->setGeometry(200, 4, 30, 25);
    m_label2 = new QLabel(u"SPEED"_s, this);
    m_label2->setObjectName(u"Label2"_s);
    m_label2->setGeometry(240, 8, 40, 17);
    m_edtSpeed = new QLineEdit(u"1"_s, this);
    m_edtSpeed->setObjectName(u"edtSpeed"_s);
    m_edtSpeed->setGeometry(284, 4, 40, 25);

    m_tbrSpeed = new QSlider(Qt::Horizontal, this);
    m_tbrSpeed->setObjectName(u"tbrSpeed"_s);
    m_tbrSpeed->setRange(ReplayRemoteControl::SpeedMinimum, ReplayRemoteControl::SpeedMaximum);
    // Agrees with the "1" in the speed edit; afterwards the two handlers connected below keep bar
    // and edit in step.
    m_tbrSpeed->setValue(1);
    m_tbrSpeed->setTickInterval(5);
    m_tbrSpeed->setTickPosition(QSlider::TicksBelow);
    m_tbrSpeed->setGeometry(4, 34, ClientWidth - 8, 24);
    m_tbrPosition = new QSlider(Qt::Horizontal, this);
    m_tbrPosition->setObjectName(u"tbrPosition"_s);
    m_tbrPosition->setRange(0, 100);
    m_tbrPosition->setSingleStep(2);
    m_tbrPosition->setTickInterval(10);
    m_tbrPosition->setTickPosition(QSlider::TicksBelow);
    m_tbrPosition->setGeometry(4, 62, ClientWidth - 8, 24);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(u"StatusBar"_s);
    m_statusBar->setSizeGripEnabled(false);
    for (QLabel *&panel : m_panels) {
        panel = new QLabel(m_statusBar);
        panel->setMinimumWidth(50);
        m_statusBar->addWidget(panel);
    }

    // Not started here: showControl switches it on and off as the control's timerRunning says.
    m_replayTimer = new TQerlTimer(this);
    m_replayTimer->setObjectName(u"replayTimer"_s);
    m_replayTimer->setInterval(ReplayRemoteControl::TimerInterval);
    // Passing the timer itself as sender leads SetReplayElapsedTime to its last branch, the timer
    // tick.
    m_replayTimer->setOnTimer([this](TQerlTimer *) { SetReplayElapsedTime(m_replayTimer); });
    m_statusTimer = new QTimer(this);
    m_statusTimer->setObjectName(u"StatusTimer"_s);
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this, &TfrmReplayRemote::UpdateStatus);
    m_statusTimer->start();

    connect(m_btnLive, &QPushButton::clicked, this, &TfrmReplayRemote::btnLiveClick);
    connect(m_btnSetTargetTime, &QPushButton::clicked, this,
        [this] { SetReplayElapsedTime(m_btnSetTargetTime); });
    connect(m_btnPlay, &QToolButton::clicked, this, &TfrmReplayRemote::btnPlayClick);
    connect(m_tbrSpeed, &QSlider::valueChanged, this, [this](int value) {
        m_control.speedBarChanged(value);
        const QSignalBlocker blocker(m_edtSpeed); // the edit follows; it does not move the bar
        m_edtSpeed->setText(m_control.speedText());
    });
    connect(m_edtSpeed, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_control.speedEditChanged(text);
        // Without the blocker the bar's handler would run in turn and rewrite the edit's text
        // while the user is still typing it.
        const QSignalBlocker blocker(m_tbrSpeed);
        m_tbrSpeed->setValue(m_control.speedPosition());
    });
    connect(m_tbrPosition, &QSlider::valueChanged, this,
        [this] { SetReplayElapsedTime(m_tbrPosition); });
    showControl();
}

TfrmReplayRemote::~TfrmReplayRemote()
{
    // The timer is a child object, deleted by the QWidget base only after m_control is gone, and
    // its callback uses m_control.
    m_replayTimer->setEnabled(false);
}

// Runs after each forwarded action and timer tick, so it must stay cheap and must not trigger
// input itself. The speed bar and edit are left out, as their own handlers keep them current.
void TfrmReplayRemote::showControl()
{
    m_btnPlay->setText(m_control.playCaption());
    m_replayTimer->setEnabled(m_control.timerRunning());
    {
        // Moving the bar by program is not the user's change.
        const QSignalBlocker blocker(m_tbrPosition);
        m_tbrPosition->setValue(m_control.position());
    }
    // Changes a copy of the button's palette, so the other colour roles stay as they are.
    QPalette palette = m_btnLive->palette();
    palette.setColor(QPalette::ButtonText, toQColor(m_control.liveButtonColor()));
    m_btnLive->setPalette(palette);
    for (int i = 0; i < 2; ++i)
        m_panels[i]->setText(m_control.statusPanels()[size_t(i)]);
}

void TfrmReplayRemote::btnLiveClick()
{
    m_control.live();
    showControl();
}

void TfrmReplayRemote::btnPlayClick()
{
    m_control.togglePlay();
    showControl();
}

// A sender that is neither the Go To button nor the position bar, null included, counts as a timer
// tick.
void TfrmReplayRemote::SetReplayElapsedTime(QObject *sender)
{
    if (sender == m_btnSetTargetTime) {
        // A cancelled input box answers with the text it offered.
        const QString offered = m_control.goToDefault();
        m_control.goTo(m_askTime(offered).value_or(offered));
    } else if (sender == m_tbrPosition) {
        // Reached only for changes that were not blocked. The focus flag goes along because the
        // value alone does not say whether the user was on the bar.
        m_control.positionChanged(m_tbrPosition->value(), m_tbrPosition->hasFocus());
    } else {
        m_control.timerTick();
    }
    showControl();
}

void TfrmReplayRemote::UpdateStatus()
{
    m_control.statusTick();
    showControl();
}

void TfrmReplayRemote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both bars start at the same x and run to the right edge: 364 wide with x at 4 gives 360. The
    // lower bound of 1 keeps the width positive in a very narrow window.
    const int barWidth = std::max(width() - m_tbrSpeed->x(), 1);
    m_tbrSpeed->resize(barWidth, m_tbrSpeed->height());
    m_tbrPosition->resize(barWidth, m_tbrPosition->height());
    // The bar's width in pixels is offered as the new maximum; the slider then takes whatever
    // maximum the control reports back.
    m_control.setPositionMaximum(m_tbrPosition->width());
    {
        // A smaller maximum can force the slider's value down, which would otherwise be reported
        // as a move by the user.
        const QSignalBlocker blocker(m_tbrPosition);
        m_tbrPosition->setMaximum(m_control.positionMaximum());
    }
    // No layout manages this window, so the bar is pinned by hand to the bottom 22 pixels: at a
    // height of 126 it starts at y 104.
    m_statusBar->setGeometry(0, height() - 22, width(), 22);
}

void TfrmReplayRemote::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        setWindowOpacity(isActiveWindow() ? 1.0 : InactiveOpacity);
}

} // namespace vantrel

#include "moc_replayremotewindow.cpp"
