/*
 * Connects the window's controls to the bridge client and its worker, and answers their commands.
 * Values travel one way by copy: a changed control runs syncBridgeControls, which fills the
 * client's controls struct, and the client answers through the hooks that connectBridge hands it.
 * Controls are looked up by object name and used unchecked, so they must exist before
 * connectBridge runs. The start commands share startBridgeWorker, which takes the worker's form
 * from the multi-thread menu item. Installing runs on a thread of its own and posts its result
 * back to the main thread.
 */
#include "windows/tfrmtavrinmodule.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeinstall.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinreplay.h"
#include "platform/datafolder.h"
#include "platform/programupdate.h"
#include "platform/threadhandoff.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QThread>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Indexed by bridge number, 0 or 1. The three arrays must stay in step, because one index picks
// the box, address and port of the same bridge; index 1 gives the names ending in 2.
const QString tavrinBridgeBoxes[2] = {u"ckTavrinBridge"_s, u"ckTavrinBridge2"_s};
const QString tavrinAddressEdits[2] = {u"edtBridgeAddress"_s, u"edtBridgeAddress2"_s};
const QString tavrinPortEdits[2] = {u"edtBridgePort"_s, u"edtBridgePort2"_s};

} // namespace

// This body runs before the base class deletes the child widgets, so the hooks are dropped while
// the controls they look up still exist.
TfrmTavrinModule::~TfrmTavrinModule()
{
    // The module outlives the window: nothing of it may call back into a window that is gone.
    m_module.client().setHooks({});
    m_module.worker().setOptionsSource({});
}

// Copies the whole set whichever control changed, so one slot serves all the change signals. It
// runs on each keystroke, and the client's copy is therefore current before an editingFinished
// handler sends it.
void TfrmTavrinModule::syncBridgeControls()
{
    TavrinBridgeControls &c = m_module.client().controls;
    for (int b = 0; b < 2; ++b) {
        c.address[b] = findChild<QLineEdit *>(tavrinAddressEdits[b])->text();
        c.port[b] = findChild<QLineEdit *>(tavrinPortEdits[b])->text();
    }
    c.serverAddress = findChild<QComboBox *>(u"edtTavrinServerAddress"_s)->currentText();
    c.serverPort = findChild<QLineEdit *>(u"edtTavrinServerPort"_s)->text();
    c.userName = findChild<QLineEdit *>(u"edtTavrinUserName"_s)->text();
    c.password = findChild<QLineEdit *>(u"edtTavrinPassword"_s)->text();
    c.autoSeries = findChild<QCheckBox *>(u"ckAutoSeries"_s)->isChecked();
    c.processTavrin = findChild<QCheckBox *>(u"ckProcessTavrin"_s)->isChecked();
    c.verboseLogging = findChild<QAction *>(u"mnuVerboseLogging"_s)->isChecked();
    c.multiThread = findChild<QAction *>(u"mnuMultiThread"_s)->isChecked();
}

// The order matters: hooks first, then the change signals and a first full copy, and only then the
// saved bridge boxes, so the client already has its hooks and addresses when restoreChecked is
// called.
void TfrmTavrinModule::connectBridge()
{
    TavrinBridgeClient &client = m_module.client();
    TavrinBridgeHooks hooks;
    hooks.showMessage
        = [](const QString &text) { ShowUserMessage(UserMessageKind::Error, text); };
    hooks.askTelemetryServer = [] {
        return AskText({u"Set Tavrin Telemetry Server IP Address"_s,
            u"Enter Tavrin Telemetry Server IP Address"_s, QString()});
    };
    hooks.saveSettings = [this] { SaveSettings(); };
    // A bridge's address and port are locked while its box is checked and open for editing again
    // once it is cleared.
    hooks.boxChanged = [this](int bridge, bool checked) {
        auto *box = findChild<QCheckBox *>(tavrinBridgeBoxes[bridge]);
        const QSignalBlocker quiet(box); // the client's own change is no click
        box->setChecked(checked);
        findChild<QLineEdit *>(tavrinAddressEdits[bridge])->setEnabled(!checked);
        findChild<QLineEdit *>(tavrinPortEdits[bridge])->setEnabled(!checked);
    };
    hooks.setCaption = [this](const QString &text) { setWindowTitle(text); };
    // The search gives no object name, so it takes the first label found in the status bar;
    // without one the state is simply not shown.
    hooks.showState = [this](const QString &name) {
        if (auto *panel = m_status->findChild<QLabel *>())
            panel->setText(name);
    };
    client.setHooks(std::move(hooks));
    // Starting value only: a successful install replaces it with the folder the installer reports.
    client.fallbackFolder = DataFolder();
    // The worker never reads a control: each pass gets a copy made here, on the main thread.
    m_module.worker().setOptionsSource([this] {
        TavrinDispatchOptions options;
        options.BaseTelemetry = findChild<QCheckBox *>(u"ckBaseTelemetry"_s)->isChecked();
        options.TelevisionTelemetry
            = findChild<QCheckBox *>(u"ckTelevisionTelemetry"_s)->isChecked();
        options.TireTelemetry = findChild<QCheckBox *>(u"ckTireTelemetry"_s)->isChecked();
        options.ExtendedTelemetry = findChild<QCheckBox *>(u"ckExtendedTelemetry"_s)->isChecked();
        return options;
    });

    // Every control the connections read is copied when it changes.
    for (const QString &name : {u"edtBridgeAddress"_s, u"edtBridgePort"_s, u"edtBridgeAddress2"_s,
             u"edtBridgePort2"_s, u"edtTavrinServerPort"_s, u"edtTavrinUserName"_s,
             u"edtTavrinPassword"_s})
        connect(findChild<QLineEdit *>(name), &QLineEdit::textChanged, this,
            &TfrmTavrinModule::syncBridgeControls);
    // currentTextChanged covers both a pick from the list and typed text.
    connect(findChild<QComboBox *>(u"edtTavrinServerAddress"_s), &QComboBox::currentTextChanged,
        this, &TfrmTavrinModule::syncBridgeControls);
    // toggled, unlike clicked, also fires when code changes the box, so the copy follows restored
    // or programmatic changes too.
    for (const QString &name : {u"ckAutoSeries"_s, u"ckProcessTavrin"_s})
        connect(findChild<QCheckBox *>(name), &QCheckBox::toggled, this,
            &TfrmTavrinModule::syncBridgeControls);
    for (const QString &name : {u"mnuVerboseLogging"_s, u"mnuMultiThread"_s})
        connect(findChild<QAction *>(name), &QAction::toggled, this,
            &TfrmTavrinModule::syncBridgeControls);
    // The signals above report only later changes, so the values already in the controls are
    // copied once here.
    syncBridgeControls();

    for (int b = 0; b < 2; ++b) {
        // Passes on the box as it stands now. The toggle is tied to clicked, which setChecked does
        // not emit, so a box set by code never reaches toggleTavrinBridge through this connection.
        client.restoreChecked(b, findChild<QCheckBox *>(tavrinBridgeBoxes[b])->isChecked());
        connect(findChild<QCheckBox *>(tavrinBridgeBoxes[b]), &QCheckBox::clicked, this,
            [this, b](bool checked) { m_module.client().toggleTavrinBridge(b, checked); });
    }
    auto *server = findChild<QCheckBox *>(u"ckTavrinServer"_s);
    connect(server, &QCheckBox::clicked, this,
        [this](bool checked) { m_module.client().ckTavrinServerClick(checked); });
    // A check box emits clicked for the left button only; the right button is caught in
    // eventFilter.
    server->installEventFilter(this);
    // editingFinished comes on Enter or when the focus leaves, so the bridge gets one message per
    // edit and not one per keystroke. With 1234 in the box the message is "$TAVRINSERVER PORT
    // 1234".
    connect(findChild<QLineEdit *>(u"edtTavrinServerPort"_s), &QLineEdit::editingFinished, this,
        [this] {
            m_module.client().SendTavrinMessage(
                u"$TAVRINSERVER PORT "_s + m_module.client().controls.serverPort);
        });
    connect(findChild<QLineEdit *>(u"edtTavrinUserName"_s), &QLineEdit::editingFinished, this,
        [this] {
            m_module.client().SendTavrinMessage(
                u"$TAVRINSERVER USER "_s + m_module.client().controls.userName);
        });
    connect(findChild<QLineEdit *>(u"edtTavrinPassword"_s), &QLineEdit::editingFinished, this,
        [this] {
            m_module.client().SendTavrinMessage(
                u"$TAVRINSERVER PASSWORD "_s + m_module.client().controls.password);
        });
    // A button emits toggled before clicked, so syncBridgeControls has already stored the new
    // state when this handler and the next one run.
    connect(findChild<QCheckBox *>(u"ckAutoSeries"_s), &QCheckBox::clicked, this,
        [this](bool checked) { m_module.client().ckAutoSeriesClick(checked); });
    connect(findChild<QCheckBox *>(u"ckProcessTavrin"_s), &QCheckBox::clicked, this,
        &TfrmTavrinModule::ckProcessTavrinClick);

    // The window is the context object of the connection, so Qt drops it with the window and the
    // captured this is not used afterwards.
    auto button = [this](const QString &name, auto slot) {
        connect(findChild<QPushButton *>(name), &QPushButton::clicked, this, slot);
    };
    button(u"mnuShowBridge"_s, [this] { m_module.client().SendTavrinMessage(u"$SHOW"_s); });
    button(u"btnHideBridge"_s, [this] { m_module.client().SendTavrinMessage(u"$HIDE"_s); });
    button(u"btnRefresh"_s, [this] { RefreshSelection(); });
    button(u"btnRefreshAll"_s, [this] { m_module.client().refreshAll(); });
    // The button's caption is itself the object name that is requested, so rewording or
    // translating a caption changes what is asked for.
    for (const QString &name : {u"btnGetSectionTimes"_s, u"btnGetLineCrossings"_s}) {
        button(name, [this, name] {
            m_module.client().RefreshObject(findChild<QPushButton *>(name)->text());
        });
    }
    button(u"btnProcessTavrin"_s, [this] { btnProcessTavrinClick(); });
    button(u"btnDefineTrack"_s, [this] { DefineTrack(); });
    connect(findChild<QCheckBox *>(u"ckUseQuery"_s), &QCheckBox::clicked, this, [this] {
        SelectEvent();
        SelectRun();
    });
    auto *command = findChild<QLineEdit *>(u"edtBridgeCommand"_s);
    // The text is read when the command fires, and the button and the Enter key share this one
    // path. An empty line is passed on as well.
    auto sendCommand = [this, command] { m_module.client().SendTavrinMessage(command->text()); };
    button(u"btnSendTavrinBridgeCommand"_s, sendCommand);
    connect(command, &QLineEdit::returnPressed, this, sendCommand);
    auto *refreshObject = findChild<QComboBox *>(u"cbxRefreshObject"_s);
    // lineEdit() is null for a combo box that is not editable, so cbxRefreshObject must be made
    // editable before this runs.
    connect(refreshObject->lineEdit(), &QLineEdit::returnPressed, this,
        &TfrmTavrinModule::RefreshSelection);
    // Both objects are watched because a key press may be delivered to the combo box or to the
    // line edit inside it.
    refreshObject->installEventFilter(this);
    refreshObject->lineEdit()->installEventFilter(this);
    connect(findChild<QListWidget *>(u"lstDataSets"_s), &QListWidget::itemClicked, this,
        &TfrmTavrinModule::RefreshDataSets);

    auto action = [this](const QString &name, auto slot) {
        connect(findChild<QAction *>(name), &QAction::triggered, this, slot);
    };
    action(u"mnuRefreshDataSets"_s, [this] { RefreshDataSets(); });
    action(u"mnuResetTavrinMessageThread"_s, [this] { mnuResetTavrinMessageThreadClick(); });
    action(u"mnuConfigureTavrinBridge"_s, [this] { mnuConfigureTavrinBridgeClick(); });
    action(u"mnuInstallkelvoTavrinBridge"_s, [this] { InstallkelvoTavrinBridge(); });
    // The dispatch form changes with the next pass: a running worker starts again in it.
    action(u"mnuMultiThread"_s, [this](bool checked) {
        if (m_module.worker().isActive())
            m_module.worker().start(!checked);
    });
}

// Sees the events of the server box, the refresh combo box and its line edit before they do.
// Returning true swallows the event; whatever is not handled here goes on to the base class.
bool TfrmTavrinModule::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, because static_cast does not check what it is
    // given.
    if (watched == findChild<QCheckBox *>(u"ckTavrinServer"_s)
        && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // A right click connects the bridge to its server again without changing the box.
        m_module.client().sendServerSettings();
        m_module.client().SendTavrinMessage(u"$TAVRINSERVER CONNECT"_s);
        return true;
    }
    auto *refreshObject = findChild<QComboBox *>(u"cbxRefreshObject"_s);
    if ((watched == refreshObject || watched == refreshObject->lineEdit())
        && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl. Plain Delete still edits the text, and
        // Ctrl+Shift+Delete is passed on untouched.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            const int index = refreshObject->findText(refreshObject->currentText());
            if (index >= 0)
                refreshObject->removeItem(index);
            // Text that is not in the list removes nothing but is cleared too. After a removal the
            // combo box may show a neighbouring entry, which this clears away.
            refreshObject->setCurrentText(QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Asks the bridge for the object named in the combo box. A name not yet listed is added only after
// a Yes; any other answer leaves the list alone and sends nothing.
void TfrmTavrinModule::RefreshSelection()
{
    auto *combo = findChild<QComboBox *>(u"cbxRefreshObject"_s);
    const QString text = combo->currentText();
    // The match is case-sensitive, so "abc" counts as new when only "ABC" is listed.
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        if (AskQuestion({text + u" not found in list, add to list?"_s}) != QuestionAnswer::Yes)
            return;
        combo->addItem(text);
        // addItem appends at the end: with three entries before, the new one is at index 3.
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
    m_module.client().RefreshObject(text);
}

void TfrmTavrinModule::RefreshDataSets()
{
    m_module.client().refreshDataSets();
    RefreshGrids();
}

// The flag is the inverse of the menu item: with mnuMultiThread off, mainThread is true and the
// worker is started in that form. The item is read at each start, so a change made while the
// worker is idle counts from the next one.
void TfrmTavrinModule::startBridgeWorker()
{
    m_module.mainThread = !findChild<QAction *>(u"mnuMultiThread"_s)->isChecked();
    m_module.worker().start(m_module.mainThread);
}

// Clearing the box does not stop the worker; the new state reaches the client through
// syncBridgeControls. Checking it while the worker is active changes nothing here.
void TfrmTavrinModule::ckProcessTavrinClick(bool checked)
{
    if (!checked || m_module.worker().isActive())
        return;
    startBridgeWorker();
    // This caption lasts until the next status tick, which sets the window title again.
    setWindowTitle(u"Tavrin Bridge - Thread Started."_s);
}

void TfrmTavrinModule::btnProcessTavrinClick()
{
    TavrinBridgeWorker &worker = m_module.worker();
    ShowUserMessage(UserMessageKind::Information,
        u"TavrinBridgeMessageThread Status:\r\n"_s
            + (worker.isActive() ? u"Active\r\n"_s : u"InActive\r\n"_s)
            + (worker.isActive() ? QString() : u"Stopped\r\n"_s));
    // Yes ends the dialogue here, with a start only if the worker is idle. Any other answer leads
    // on to the second question.
    if (AskQuestion({u"Set Active?"_s}) == QuestionAnswer::Yes) {
        if (!worker.isActive())
            startBridgeWorker();
        return;
    }
    if (AskQuestion({u"Start?"_s}) == QuestionAnswer::Yes)
        startBridgeWorker();
}

// The worker is stopped before it is started, so it comes back in the form the menu item now asks
// for. With an idle worker this is a plain start.
void TfrmTavrinModule::mnuResetTavrinMessageThreadClick()
{
    if (m_module.worker().isActive()) {
        m_module.worker().stop();
        setWindowTitle(u"Tavrin Bridge Message Thread stopped."_s);
    }
    startBridgeWorker();
    setWindowTitle(u"Tavrin Bridge Message Thread started."_s);
}

// Each question stands alone: cancelling one keeps its old value and the next is still asked.
// Answers are put into the controls, whose change signals copy them into the client.
void TfrmTavrinModule::mnuConfigureTavrinBridgeClick()
{
    const QString title = u"Configure Tavrin Server Settings"_s;
    auto *server = findChild<QComboBox *>(u"edtTavrinServerAddress"_s);
    if (auto answer = AskText({title, u"Tavrin Main IP Address"_s, server->currentText()}))
        server->setCurrentText(*answer);
    auto *port = findChild<QLineEdit *>(u"edtTavrinServerPort"_s);
    if (auto answer = AskText({title, u"Tavrin Port Number"_s, port->text()}))
        port->setText(*answer);
    // This address has no control on the window, so it goes straight into the module's settings.
    if (auto answer = AskText(
            {title, u"Tavrin Telemetry Server IP Address"_s, m_module.settings.TavrinTelemIP}))
        m_module.settings.TavrinTelemIP = *answer;
    auto *user = findChild<QLineEdit *>(u"edtTavrinUserName"_s);
    if (auto answer = AskText({title, u"Tavrin User Name"_s, user->text()}))
        user->setText(*answer);
    auto *password = findChild<QLineEdit *>(u"edtTavrinPassword"_s);
    // An unchanged password is skipped, so the password file is rewritten only for a new one.
    if (auto answer = AskText({title, u"Tavrin Password"_s, password->text(), true});
        answer && *answer != password->text()) {
        // The control is set before the file is written, so the new password is used in this
        // session even when saving it fails.
        password->setText(*answer);
        if (!WriteTavrinPassword(m_files.passwordFile, *answer))
            ShowUserMessage(UserMessageKind::Error,
                u"The bridge password could not be saved in "_s + m_files.passwordFile);
    }
    // Runs even when every question was cancelled.
    SaveSettings();
}

void TfrmTavrinModule::InstallkelvoTavrinBridge(std::function<void()> done)
{
    m_module.client().quitBridges();
    // Everything the installer needs is gathered here by value, so the thread below touches
    // neither the settings nor a control.
    TavrinInstallRequest request;
    request.archiveUrl = m_module.settings.TavrinBridgeArchiveURL;
    request.downloadFolder = QDir(DataFolder()).filePath(u"Updates"_s);
    request.caFile = installCaFile;
    request.publicKey = BuiltInUpdateKey();
    request.programFolder = QCoreApplication::applicationDirPath();
    request.dataFolder = DataFolder();
    // Without an archive address no thread is started: the installer is called directly and its
    // result shown as an error. done still runs, so a caller waiting for it is not left hanging.
    if (request.archiveUrl.isEmpty()) {
        ShowUserMessage(UserMessageKind::Error, TavrinInstallMessage(InstallTavrinBridge(request)));
        if (done)
            done();
        return;
    }
    auto *menu = findChild<QAction *>(u"mnuInstallkelvoTavrinBridge"_s);
    // Keeps a second install from being started at the menu while this one runs; the posted
    // function enables the item again.
    menu->setEnabled(false);
    QPointer<TfrmTavrinModule> window(this);
    // The download blocks: it runs on a thread of its own, and its outcome comes back here.
    QThread *thread = QThread::create([request, window, done = std::move(done)] {
        const TavrinInstallResult result = InstallTavrinBridge(request);
        // The window is looked at on the main thread only; it may be gone by then.
        postToThread(QCoreApplication::instance(), [window, result, done] {
            // When the window is gone nothing is shown or logged, and done is not called either.
            if (!window)
                return;
            window->findChild<QAction *>(u"mnuInstallkelvoTavrinBridge"_s)->setEnabled(true);
            // The installer's log lines travel in the result and are written here, on the main
            // thread, before the outcome is shown.
            for (const QString &line : result.log)
                window->m_module.debugLog().writeLine(line);
            if (result.outcome == TavrinInstallOutcome::Installed) {
                // Set before the settings questions, so the client already points at the new
                // folder while they are open.
                window->m_module.client().fallbackFolder = result.folder;
                window->mnuConfigureTavrinBridgeClick();
            } else {
                ShowUserMessage(UserMessageKind::Error, TavrinInstallMessage(result));
            }
            if (done)
                done();
        });
    });
    // The thread has no parent, so it may outlive the window; it deletes itself once it has
    // finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace vantrel
