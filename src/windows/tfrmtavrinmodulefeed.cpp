/*
 * Runs the window's feed servers, periodic ticks and replay commands. buildOutputPage makes the
 * named controls and the three timers, and connectFeedAndTimers, which must come after it, wires
 * and starts them and creates the replay. The ticks and clicks gather control values into small
 * structs and pass them with the module to free functions that do the work. Lists and text shared
 * with other threads are copied under their locks before a widget is touched. The replay reports
 * back through hooks, and showReplayState derives its menu items from the replay's state.
 */
#include "windows/tfrmtavrinmodule.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinreplay.h"
#include "bridge/tavrinservers.h"
#include "bridge/tavrinstatus.h"
#include "session/livesession.h"
#include "store/sessiondatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Both are in milliseconds: a refresh tick every half minute and a heartbeat tick every second,
// unless a restored interval replaces them.
constexpr int RefreshIntervalMs = 30000;
constexpr int HeartbeatIntervalMs = 1000;

// The object name is the key by which the other methods find the control, so it must match their
// findChild strings exactly. The parent owns the control.
template <typename T>
T *outputNamed(QWidget *parent, const QString &name)
{
    auto *control = new T(parent);
    control->setObjectName(name);
    return control;
}

// The timer is returned stopped; connectFeedAndTimers starts it.
QTimer *namedTimer(QObject *parent, const QString &name, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(interval);
    return timer;
}

} // namespace

void TfrmTavrinModule::buildOutputPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    auto box = [page](const QString &name, const QString &caption) {
        auto *check = outputNamed<QCheckBox>(page, name);
        check->setText(caption);
        return check;
    };
    auto edit = [page](const QString &name, const QString &text) {
        auto *line = outputNamed<QLineEdit>(page, name);
        line->setText(text);
        return line;
    };
    grid->addWidget(box(u"ckMLP"_s, u"MLP Server"_s), 0, 0);
    grid->addWidget(edit(u"edtMLPServerIP"_s, u"0.0.0.0"_s), 0, 1);
    grid->addWidget(new QLabel(u"Port"_s, page), 0, 2);
    grid->addWidget(edit(u"edtMLPServerPort"_s, u"50003"_s), 0, 3);
    auto *refresh = outputNamed<QPushButton>(page, u"btnRefreshMLP"_s);
    refresh->setText(u"Refresh"_s);
    grid->addWidget(refresh, 0, 4);
    grid->addWidget(box(u"ckP"_s, u"$P"_s), 1, 0);
    grid->addWidget(box(u"ckRefreshE"_s, u"$E"_s), 1, 1);
    grid->addWidget(box(u"ckH"_s, u"$H - heartbeat"_s), 1, 2);
    grid->addWidget(box(u"ckMavHeartbeat"_s, u"$X - MavHeartbeat"_s), 1, 3);
    grid->addWidget(box(u"ckeValoServer"_s, u"eValo Server"_s), 2, 0);
    grid->addWidget(edit(u"edteValoServerIP"_s, u"0.0.0.0"_s), 2, 1);
    grid->addWidget(new QLabel(u"Port"_s, page), 2, 2);
    grid->addWidget(edit(u"edteValoServerPort"_s, u"50001"_s), 2, 3);
    // Row 3 and column 5 lie just past the last ones used, 2 and 4. As the only stretching ones
    // they take up the spare space and keep the controls packed at the top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(5, 1);

    // The timers are made here, before the layout registry, so that their saved intervals come
    // back with the window.
    m_statusTimer = namedTimer(this, u"tmrStatus"_s, TavrinStatusIntervalOff);
    m_refreshTimer = namedTimer(this, u"tmrRefresh"_s, RefreshIntervalMs);
    m_heartbeatTimer = namedTimer(this, u"tmrHeartbeat"_s, HeartbeatIntervalMs);
}

void TfrmTavrinModule::connectFeedAndTimers()
{
    connect(findChild<QCheckBox *>(u"ckMLP"_s), &QCheckBox::clicked, this,
        &TfrmTavrinModule::toggleMLP);
    connect(findChild<QCheckBox *>(u"ckeValoServer"_s), &QCheckBox::clicked, this,
        &TfrmTavrinModule::toggleeValo);
    connect(findChild<QPushButton *>(u"btnRefreshMLP"_s), &QPushButton::clicked, this,
        &TfrmTavrinModule::btnRefreshMLPClick);
    auto *telemetry = findChild<QCheckBox *>(u"ckP"_s);
    // toggled reports only later changes, so the flag is first set from the box as it stands.
    m_module.SendTelemetryRecords = telemetry->isChecked();
    connect(telemetry, &QCheckBox::toggled, this,
        [this](bool checked) { m_module.SendTelemetryRecords = checked; });
    // The first bridge's box sets how often the status tick looks at the connection.
    connect(findChild<QCheckBox *>(u"ckTavrinBridge"_s), &QCheckBox::clicked, this,
        [this] { m_statusTimer->setInterval(m_module.client().statusInterval()); });

    connect(m_statusTimer, &QTimer::timeout, this, &TfrmTavrinModule::tmrStatusTimer);
    connect(m_refreshTimer, &QTimer::timeout, this, &TfrmTavrinModule::tmrRefreshTimer);
    connect(m_heartbeatTimer, &QTimer::timeout, this, &TfrmTavrinModule::SendHeartbeatTimer);
    // The timers also run while the window is hidden, so the feed's ticks do not depend on it
    // being shown.
    for (QTimer *timer : {m_statusTimer, m_refreshTimer, m_heartbeatTimer})
        timer->start();

    // Until this line m_replay is null, so replay() and the replay commands may be used only after
    // it.
    m_replay = std::make_unique<TavrinReplay>(m_module);
    m_replay->setPause(m_module.settings.TavrinReplayPause);
    TavrinReplay::Hooks hooks;
    auto *memo = findChild<QPlainTextEdit *>(u"mmoTavrinBridgeMessage"_s);
    // setPlainText replaces the content, so the memo shows only the latest line.
    hooks.showLine = [memo](const QString &line) { memo->setPlainText(line); };
    // tmrStatusTimer writes panels 0 and 1 as well, so each shows whichever text was written last.
    hooks.showQueue = [this](const QString &text) { statusPanel(0)->setText(text); };
    hooks.showProgress = [this](const QString &text) { statusPanel(1)->setText(text); };
    hooks.setCaption = [this](const QString &text) { setWindowTitle(text); };
    hooks.stateChanged = [this](TavrinReplay::State) { showReplayState(); };
    // This hook and the next read their control at each call, so a change made during a replay is
    // noticed.
    hooks.displayLog = [this] { return findChild<QCheckBox *>(u"ckDisplayTavrinLog"_s)->isChecked(); };
    hooks.multiThread = [this] { return findChild<QAction *>(u"mnuMultiThread"_s)->isChecked(); };
    m_replay->setHooks(std::move(hooks));
    // Replaces whatever was assigned before, so a substitute has to be set after this has run.
    askReplayFile = [this] {
        return QFileDialog::getOpenFileName(this, u"Load Tavrin Replay File"_s,
            m_module.folders().logFolder, u"Replay File (*.log *.txt);;All Files (*)"_s);
    };
    connect(findChild<QAction *>(u"mnuLoadReplay"_s), &QAction::triggered, this,
        &TfrmTavrinModule::LoadReplay);
    connect(findChild<QAction *>(u"mnuPlayTavrin"_s), &QAction::triggered, this,
        &TfrmTavrinModule::mnuPlayTavrinClick);
    connect(findChild<QAction *>(u"mnuCloseFile"_s), &QAction::triggered, this,
        &TfrmTavrinModule::mnuCloseFileClick);
}

// The index follows the order of the labels directly inside the status bar; labels nested deeper
// are left out. at() does not accept an index out of range, so the bar must hold the panels 0 to 2
// used here.
QLabel *TfrmTavrinModule::statusPanel(int index) const
{
    const QList<QLabel *> panels = m_status->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    return panels.at(index);
}

// Reads one server's box, address and port as they are now. Each status tick calls it for both
// servers, so allowedClients, when set, is also asked there and not only on a click.
FeedServerSwitch TfrmTavrinModule::serverSwitch(
    const QString &box, const QString &address, const QString &port)
{
    FeedServerSwitch result;
    result.checked = findChild<QCheckBox *>(box)->isChecked();
    result.address = findChild<QLineEdit *>(address)->text();
    result.port = findChild<QLineEdit *>(port)->text();
    if (allowedClients)
        result.allowedClients = allowedClients();
    return result;
}

TavrinStatusControls TfrmTavrinModule::statusControls()
{
    TavrinStatusControls controls;
    controls.processTavrin = findChild<QCheckBox *>(u"ckProcessTavrin"_s)->isChecked();
    controls.mlp = serverSwitch(u"ckMLP"_s, u"edtMLPServerIP"_s, u"edtMLPServerPort"_s);
    controls.eValo
        = serverSwitch(u"ckeValoServer"_s, u"edteValoServerIP"_s, u"edteValoServerPort"_s);
    return controls;
}

// clicked is emitted after the box has changed, so the switch carries the state just chosen.
void TfrmTavrinModule::toggleMLP()
{
    ToggleFeedServer(m_module, m_module.MLPServer(),
        serverSwitch(u"ckMLP"_s, u"edtMLPServerIP"_s, u"edtMLPServerPort"_s));
}

void TfrmTavrinModule::toggleeValo()
{
    ToggleFeedServer(m_module, m_module.eValoServer(),
        serverSwitch(u"ckeValoServer"_s, u"edteValoServerIP"_s, u"edteValoServerPort"_s));
}

void TfrmTavrinModule::btnRefreshMLPClick()
{
    // The qualified name picks the free function; without it the name would resolve to this
    // member, which takes no argument.
    vantrel::btnRefreshMLPClick(m_module);
}

void TfrmTavrinModule::tmrStatusTimer()
{
    // The tick returns the interval it wants next. It is applied only when it differs, since
    // setting the interval of a running timer starts its wait afresh.
    const int interval = TavrinStatusTick(m_module, statusControls(),
        m_module.session().database().isOpen(), m_statusTimer->interval());
    if (interval != m_statusTimer->interval())
        m_statusTimer->setInterval(interval);

    setWindowTitle(TavrinStatusCaption(m_module.worker().isActive(), m_module.mainThread,
        m_module.overrideRun, m_module.activeRunId));
    QStringList dataSets;
    QString collection;
    {
        // Both values are copied in one locked scope and used after it, so other threads are not
        // held up while the widgets change.
        const QMutexLocker lock(&m_module.listLock);
        dataSets = m_module.DataSetList;
        collection = m_module.LastCollectionName;
    }
    findChild<QGroupBox *>(u"grpDatasets"_s)->setTitle(TavrinDatasetsCaption(dataSets.size()));
    if (findChild<QCheckBox *>(u"ckDisplayTavrinLog"_s)->isChecked()) {
        QString last;
        {
            // A separate lock guards the last message; the first has been released by now, so the
            // two are never held together here.
            const QMutexLocker lock(&m_module.streamcriticalsection);
            last = m_module.lastTavrinmessage;
        }
        findChild<QPlainTextEdit *>(u"mmoTavrinBridgeMessage"_s)->setPlainText(last);
    }
    statusPanel(0)->setText(QString::number(m_module.incount));
    statusPanel(1)->setText(TavrinQueuePanel(m_module));
    statusPanel(2)->setText(TavrinProgressPanel(collection, m_module.progress));

    auto *list = findChild<QListWidget *>(u"lstDataSets"_s);
    // Names are only added, never removed: a list of A and B with data sets A and C becomes A, B,
    // C.
    for (const QString &name : dataSets) {
        if (list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            list->addItem(name);
    }
    // The results are reloaded only while they can be seen, and only once their model exists.
    if (isVisible() && findChild<QCheckBox *>(u"ckAutoRefresh"_s)->isChecked() && m_resultModel)
        loadResults();
}

void TfrmTavrinModule::tmrRefreshTimer()
{
    // The track is defined quietly here, so a lasting failure goes to the log and does not open a
    // message at each tick.
    TavrinRefreshTick(m_module, findChild<QCheckBox *>(u"ckRefreshE"_s)->isChecked(),
        [this] { defineTrack(true); });
}

void TfrmTavrinModule::SendHeartbeatTimer()
{
    SendMLPHeartbeats(m_module, findChild<QCheckBox *>(u"ckH"_s)->isChecked(),
        findChild<QCheckBox *>(u"ckMavHeartbeat"_s)->isChecked());
}

void TfrmTavrinModule::LoadReplay()
{
    // An unset dialog function counts as cancelled, like an empty file name, and leaves the first
    // bridge connected.
    const QString file = askReplayFile ? askReplayFile() : QString();
    if (file.isEmpty())
        return;
    // The replay stands in for the first bridge: its connection closes.
    if (m_module.client().checked(0)) {
        m_module.client().toggleTavrinBridge(0, false);
        // Closing the bridge from code emits no clicked, so the connection that adjusts the status
        // interval does not run and it is set here.
        m_statusTimer->setInterval(m_module.client().statusInterval());
    }
    m_replay->load(file);
}

void TfrmTavrinModule::mnuPlayTavrinClick(bool checked)
{
    if (checked)
        m_replay->play();
    else
        m_replay->pauseReplay();
}

void TfrmTavrinModule::mnuCloseFileClick()
{
    m_replay->close();
}

// Everything is derived from the replay's state. With a.log playing, the load item reads "Close
// File: a.log" and the play item is checked and reads "Pause"; with no file, play and close are
// disabled.
void TfrmTavrinModule::showReplayState()
{
    auto *load = findChild<QAction *>(u"mnuLoadReplay"_s);
    auto *play = findChild<QAction *>(u"mnuPlayTavrin"_s);
    auto *close = findChild<QAction *>(u"mnuCloseFile"_s);
    const TavrinReplay::State state = m_replay->state();
    const bool open = state != TavrinReplay::State::NoFile;
    const bool playing = state == TavrinReplay::State::Playing;
    load->setText(open ? u"Close File: "_s + QFileInfo(m_replay->fileName()).fileName()
                       : u"Load Replay"_s);
    play->setEnabled(open);
    // setChecked emits toggled but not triggered, so this does not call mnuPlayTavrinClick again.
    play->setChecked(playing);
    play->setText(playing ? u"Pause"_s : u"Play"_s);
    close->setEnabled(open);
}

} // namespace vantrel
