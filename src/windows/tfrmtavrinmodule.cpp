/*
 * Builds the tabs of the bridge window in code, ties their controls to a TavrinModule handed in by
 * reference, and shows the bridge database in grids of events, runs and results. The constructor's
 * order matters: controls and menu come first because the layout list, the restored settings and
 * the grids look them up or fill them. A click on an event narrows the runs, a click on a run
 * picks the results, and a double click on a run makes it the module's active run. Control states
 * go to the settings file through the layout list, while the password has a file of its own.
 * AttachTavrinModule registers the window's factory and gives the main window its hooks.
 */
#include "windows/tfrmtavrinmodule.h"

#include "bridge/tavrinmodule.h"
#include "bridge/tavrinreplay.h"
#include "bridge/tavrinrun.h"
#include "bridge/tavrintrack.h"
#include "feed/displaytexts.h"
#include "feed/logarchive.h"
#include "model/trackmodel.h"
#include "session/livesession.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/windowregistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Makes a control owned by its parent and gives it an object name. The name is more than a label:
// findChild and the layout list reach the control by it, so a renamed control breaks those lookups
// at run time, not at compile time.
template <typename T>
T *bridgeNamed(QWidget *parent, const QString &name)
{
    auto *control = new T(parent);
    control->setObjectName(name);
    return control;
}

// The server-address box remembers every address used: its text joins its list when the list
// closes up and when the box is left, unless the list holds it already.
class BridgeAddressBox : public QComboBox
{
public:
    explicit BridgeAddressBox(QWidget *parent)
        : QComboBox(parent)
    {
        // Must come before the connect below: lineEdit() returns null while a combo box is not
        // editable.
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        connect(lineEdit(), &QLineEdit::editingFinished, this, &BridgeAddressBox::keepText);
    }

    // The base class closes the list first, so keepText reads the text as it stands after the
    // choice.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        keepText();
    }

private:
    // MatchFixedString alone ignores case, so MatchCaseSensitive is added: with "Host1" in the
    // list, "host1" still joins as a second entry, while "Host1" typed again does not. Empty text
    // is not kept.
    void keepText()
    {
        const QString text = currentText();
        if (!text.isEmpty() && findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            addItem(text);
    }
};

// The state is set before a caller can connect to the box, so the initial value reaches no
// handler. A caller that mirrors the box elsewhere must copy the first value itself, as is done
// for ckLogTelemetry.
QCheckBox *bridgeCheck(QWidget *parent, const QString &name, const QString &caption, bool checked)
{
    auto *box = bridgeNamed<QCheckBox>(parent, name);
    box->setText(caption);
    box->setChecked(checked);
    return box;
}

QLineEdit *bridgeEdit(QWidget *parent, const QString &name, const QString &text)
{
    auto *edit = bridgeNamed<QLineEdit>(parent, name);
    edit->setText(text);
    return edit;
}

QPushButton *bridgeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = bridgeNamed<QPushButton>(parent, name);
    button->setText(caption);
    return button;
}

QTableView *bridgeGrid(QWidget *parent, const QString &name)
{
    auto *grid = bridgeNamed<QTableView>(parent, name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height comes from the vertical header even while that header is hidden, so it is set
    // there: the font's height plus 4 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->hide();
    return grid;
}

} // namespace

// Qt::Window makes this a window of its own even with a parent, which then still owns it. The
// build steps below depend on each other and must keep their order.
TfrmTavrinModule::TfrmTavrinModule(TavrinModule &module, Files files, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_module(module)
    , m_files(std::move(files))
    , m_layout(this)
{
    setObjectName(u"frmTavrinModule"_s);
    setWindowTitle(u"Tavrin Bridge"_s);
    resize(1294, 785);
    buildControls();
    buildMenu();
    buildLayoutRegistry();
    // The file question is a replaceable function, so setSetTavrinDatabasefilename can run without
    // a dialog. It gets the current file and returns the chosen one; an empty string means the
    // user cancelled. The dialog keeps its default file mode, which also accepts a name that does
    // not exist yet.
    askDatabaseFile = [this](const QString &current) {
        QFileDialog dialog(this, u"Set Tavrin Database Filename"_s, QFileInfo(current).absolutePath(),
            u"Database (*.db);;All Files (*)"_s);
        dialog.setDefaultSuffix(u"db"_s);
        dialog.selectFile(current);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            ? dialog.selectedFiles().first()
            : QString();
    };
    // Needs the filled layout list, and runs before the grids open so that the module's settings
    // are already read by then.
    restoreSettings();
    openGrids();
    connectBridge();
    connectFeedAndTimers();
}

// Lays out the pages with a running row counter. The values given here are defaults for a first
// start; restoreSettings puts the saved ones over them later.
void TfrmTavrinModule::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = bridgeNamed<QTabWidget>(this, u"pgTavrin"_s);
    outer->addWidget(m_pages);

    auto *settings = bridgeNamed<QWidget>(m_pages, u"tabSettings"_s);
    m_pages->addTab(settings, u"Settings"_s);
    auto *grid = new QGridLayout(settings);
    int row = 0;
    // Captures row by reference and moves it on by one per call, so the two calls below fill grid
    // rows 0 and 1 and the server line lands in row 2.
    auto bridgeRow = [&](const QString &check, const QString &address, const QString &port) {
        auto *box = bridgeCheck(settings, check, u"Tavrin Bridge IP/Hostname"_s, false);
        auto *addressEdit = bridgeEdit(settings, address, u"localhost"_s);
        auto *portEdit = bridgeEdit(settings, port, u"23230"_s);
        grid->addWidget(box, row, 0);
        grid->addWidget(addressEdit, row, 1);
        grid->addWidget(new QLabel(u"Port"_s, settings), row, 2);
        grid->addWidget(portEdit, row, 3);
        ++row;
    };
    bridgeRow(u"ckTavrinBridge"_s, u"edtBridgeAddress"_s, u"edtBridgePort"_s);
    bridgeRow(u"ckTavrinBridge2"_s, u"edtBridgeAddress2"_s, u"edtBridgePort2"_s);

    grid->addWidget(bridgeCheck(settings, u"ckTavrinServer"_s, u"Tavrin Server IP"_s, false), row, 0);
    // The box is still a QComboBox to findChild and qobject_cast, which is how restoreSettings and
    // buildLayoutRegistry find it.
    auto *server = bridgeNamed<BridgeAddressBox>(settings, u"edtTavrinServerAddress"_s);
    // No built-in server address: the race-information servers are set per installation.
    grid->addWidget(server, row, 1);
    grid->addWidget(new QLabel(u"Port"_s, settings), row, 2);
    // row++ sits with the last control of a line; the controls before it use row unchanged and so
    // share that line.
    grid->addWidget(bridgeEdit(settings, u"edtTavrinServerPort"_s, u"23232"_s), row++, 3);
    grid->addWidget(new QLabel(u"Tavrin Username"_s, settings), row, 0);
    grid->addWidget(bridgeEdit(settings, u"edtTavrinUserName"_s, {}), row++, 1);
    grid->addWidget(new QLabel(u"Tavrin Password"_s, settings), row, 0);
    auto *password = bridgeEdit(settings, u"edtTavrinPassword"_s, {});
    password->setEchoMode(QLineEdit::Password);
    grid->addWidget(password, row++, 1);
    // editingFinished also comes when the box is merely left. Only typing sets the modified flag,
    // and setText clears it, so a password loaded by restoreSettings is not written back to its
    // file.
    connect(password, &QLineEdit::editingFinished, this, [this, password] {
        if (!password->isModified())
            return;
        // Cleared before the write, because the message box on failure takes the focus and can
        // bring a second editingFinished. After a failed save, the next attempt therefore needs a
        // new edit.
        password->setModified(false);
        if (!WriteTavrinPassword(m_files.passwordFile, password->text()))
            ShowUserMessage(UserMessageKind::Error,
                u"The bridge password could not be saved in "_s + m_files.passwordFile);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bridgeButton(settings, u"mnuShowBridge"_s, u"Show"_s));
    buttons->addWidget(bridgeButton(settings, u"btnHideBridge"_s, u"Hide"_s));
    buttons->addWidget(bridgeButton(settings, u"btnRefresh"_s, u"Refresh"_s));
    auto *refreshObject = bridgeNamed<QComboBox>(settings, u"cbxRefreshObject"_s);
    refreshObject->setEditable(true);
    refreshObject->setInsertPolicy(QComboBox::NoInsert); // Enter asks before an entry is added
    refreshObject->addItems({u"Competitor"_s, u"Driver"_s, u"EngineMileage"_s, u"Entrant"_s,
        u"Event"_s, u"Flag"_s, u"Lap"_s, u"LineCrossing"_s, u"Message"_s, u"PitStop"_s,
        u"RacePass"_s, u"Results"_s, u"Run"_s, u"SectionTime"_s, u"Team"_s, u"TireTypeStatus"_s,
        u"HeartBeat"_s, u"Loop"_s, u"Section"_s, u"Segment"_s, u"Sequence"_s, u"Series"_s,
        u"Track"_s, u"TrackIndex"_s, u"TrackSolution"_s, u"TrackTemperature"_s, u"Weather"_s});
    // "Select" is not an entry of the list. An editable box shows such text without adding it; a
    // box that is not editable would ignore the call.
    refreshObject->setCurrentText(u"Select"_s);
    buttons->addWidget(refreshObject);
    buttons->addWidget(bridgeButton(settings, u"btnRefreshAll"_s, u"All"_s));
    buttons->addWidget(bridgeButton(settings, u"btnGetSectionTimes"_s, u"SectionTime"_s));
    buttons->addWidget(bridgeButton(settings, u"btnGetLineCrossings"_s, u"LineCrossing"_s));
    buttons->addWidget(bridgeButton(settings, u"btnDefineTrack"_s, u"Define Track"_s));
    buttons->addWidget(bridgeButton(settings, u"btnProcessTavrin"_s, u"Process"_s));
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 4);

    auto *checks = new QHBoxLayout;
    checks->addWidget(bridgeCheck(settings, u"ckAutoSeries"_s, u"Auto Select LIVE Series"_s, true));
    checks->addWidget(bridgeCheck(settings, u"ckProcessTavrin"_s, u"Process Tavrin"_s, true));
    auto *liveRun = bridgeCheck(settings, u"ckLiveRun"_s, u"LIVE Run"_s, true);
    // Uses clicked, which setChecked does not emit, so only the user's own click changes
    // overrideRun here. SetActiveRunID can thus untick the box without running this handler. The
    // sense is inverted: ticked means overrideRun is false.
    connect(liveRun, &QCheckBox::clicked, this,
        [this](bool checked) { m_module.overrideRun = !checked; });
    checks->addWidget(liveRun);
    checks->addWidget(bridgeCheck(settings, u"ckBaseTelemetry"_s, u"Base Telemetry"_s, true));
    checks->addWidget(
        bridgeCheck(settings, u"ckTelevisionTelemetry"_s, u"Television Telemetry"_s, false));
    checks->addWidget(bridgeCheck(settings, u"ckTireTelemetry"_s, u"Tire Telemetry"_s, false));
    checks->addWidget(bridgeCheck(settings, u"ckExtendedTelemetry"_s, u"Extended Telemetry"_s, false));
    auto *logTelemetry = bridgeCheck(settings, u"ckLogTelemetry"_s, u"Log Telemetry"_s, false);
    // toggled fires only on a change, so the module gets the starting value by hand. Unlike
    // clicked, toggled also answers setChecked, so a change made by code reaches the module too.
    m_module.LogTelemetryRows = logTelemetry->isChecked();
    connect(logTelemetry, &QCheckBox::toggled, this,
        [this](bool checked) { m_module.LogTelemetryRows = checked; });
    checks->addWidget(logTelemetry);
    checks->addWidget(bridgeCheck(settings, u"ckDisplayTavrinLog"_s, u"Display Log"_s, false));
    checks->addWidget(bridgeCheck(settings, u"ckAutoRefresh"_s, u"Auto Refresh"_s, false));
    checks->addWidget(bridgeCheck(settings, u"ckUseQuery"_s, u"Use Query"_s, false));
    checks->addStretch();
    grid->addLayout(checks, row++, 0, 1, 4);

    auto *command = new QHBoxLayout;
    command->addWidget(new QLabel(u"Tavrin Bridge Command"_s, settings));
    command->addWidget(bridgeEdit(settings, u"edtBridgeCommand"_s, u"$HEARTBEAT"_s));
    command->addWidget(bridgeButton(settings, u"btnSendTavrinBridgeCommand"_s, u"Send"_s));
    grid->addLayout(command, row++, 0, 1, 4);

    auto *lower = new QHBoxLayout;
    auto *datasets = bridgeNamed<QGroupBox>(settings, u"grpDatasets"_s);
    datasets->setTitle(u"Datasets"_s);
    (new QVBoxLayout(datasets))->addWidget(bridgeNamed<QListWidget>(datasets, u"lstDataSets"_s));
    lower->addWidget(datasets, 1);
    auto *runs = bridgeNamed<QGroupBox>(settings, u"grpRuns"_s);
    runs->setTitle(u"Runs"_s);
    auto *runsLayout = new QHBoxLayout(runs);
    m_events = bridgeGrid(runs, u"dbgEvents"_s);
    m_runs = bridgeGrid(runs, u"dbgRuns"_s);
    runsLayout->addWidget(m_events, 1);
    runsLayout->addWidget(m_runs, 3);
    connect(m_events, &QTableView::doubleClicked, this, [this] { FormShow(); });
    connect(m_events, &QTableView::clicked, this, [this] { SelectEvent(); });
    connect(m_runs, &QTableView::clicked, this, [this] { SelectRun(); });
    // A double click is preceded by a single click, so SelectRun has already loaded the run's
    // results when SetActiveRunID runs.
    connect(m_runs, &QTableView::doubleClicked, this, [this] { SetActiveRunID(); });
    lower->addWidget(runs, 4);
    grid->addLayout(lower, row++, 0, 1, 4);
    auto *memo = bridgeNamed<QPlainTextEdit>(settings, u"mmoTavrinBridgeMessage"_s);
    memo->setPlainText(u"Tavrin Bridge Messages"_s);
    grid->addWidget(memo, row++, 0, 1, 4);
    // row is now one past the last line used, 10 with the lines above. Row 8, the datasets and
    // runs, therefore gets three parts of the spare height and row 9, the messages, one part. A
    // line added after the memo would shift both.
    grid->setRowStretch(row - 2, 3);
    grid->setRowStretch(row - 1, 1);

    auto *resultsPage = bridgeNamed<QWidget>(m_pages, u"tabResults"_s);
    m_pages->addTab(resultsPage, u"Results"_s);
    m_results = bridgeGrid(resultsPage, u"dbgResults"_s);
    m_flag = bridgeNamed<QLabel>(resultsPage, u"dbtFlag"_s);
    auto *resultsLayout = new QVBoxLayout(resultsPage);
    resultsLayout->addWidget(m_flag);
    resultsLayout->addWidget(m_results);
    connect(m_results, &QTableView::clicked, this, [this] { loadResults(); });

    auto *output = bridgeNamed<QWidget>(m_pages, u"tabOutput"_s);
    m_pages->addTab(output, u"Output"_s);
    buildOutputPage(output);
    // The page is built but its tab stays hidden until "Show Output" is chosen, so its controls
    // exist and can be found by name before that.
    m_pages->setTabVisible(m_pages->indexOf(output), false);
    m_pages->setCurrentWidget(settings);

    m_status = bridgeNamed<QStatusBar>(this, u"StatusBar"_s);
    // The panels get no object name, so they can be told apart only by their order in the status
    // bar.
    for (int width : {80, 150, 150, 40}) {
        auto *panel = new QLabel(m_status);
        panel->setMinimumWidth(width);
        m_status->addWidget(panel);
    }
    outer->addWidget(m_status);
}

void TfrmTavrinModule::buildMenu()
{
    m_menu = bridgeNamed<QMenu>(this, u"PopupMenu"_s);
    // Returns the new action so that callers can connect it or set its state. The menu owns it.
    auto add = [this](const QString &name, const QString &caption, const QString &shortcut = {}) {
        QAction *action = m_menu->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(shortcut));
        // Adding the action to the window as well lets its shortcut work while the popup menu is
        // closed.
        addAction(action);
        return action;
    };
    connect(add(u"mnuSetTavrinDatabase"_s, u"Set Tavrin Database"_s), &QAction::triggered, this,
        [this] { setSetTavrinDatabasefilename(true); });
    add(u"mnuLoadReplay"_s, u"Load Replay"_s, u"Ctrl+Shift+L"_s);
    QAction *play = add(u"mnuPlayTavrin"_s, u"Play"_s, u"Ctrl+Shift+P"_s);
    play->setCheckable(true);
    play->setEnabled(false);
    add(u"mnuCloseFile"_s, u"Close File"_s)->setEnabled(false);
    connect(add(u"mnuSortTrack"_s, u"Sort Track"_s), &QAction::triggered, this,
        [this] { m_module.sortTrack(); });
    add(u"mnuVerboseLogging"_s, u"Verbose Logging"_s)->setCheckable(true);
    QAction *multi = add(u"mnuMultiThread"_s, u"MultiThread"_s);
    multi->setCheckable(true);
    multi->setChecked(true);
    // The sense is inverted: a ticked item means mainThread is false. triggered comes from the
    // user's choice, not from the setChecked above.
    connect(multi, &QAction::triggered, this,
        [this](bool checked) { m_module.mainThread = !checked; });
    add(u"mnuResetTavrinMessageThread"_s, u"Reset TavrinMessage Thread"_s);
    add(u"mnuRefreshDataSets"_s, u"Refresh Datasets"_s);
    add(u"mnuInstallkelvoTavrinBridge"_s, u"Install kelvoTavrinBridge"_s);
    add(u"mnuConfigureTavrinBridge"_s, u"Configure Tavrin Bridge"_s);
    connect(add(u"mnuShowOutput"_s, u"Show Output"_s), &QAction::triggered, this, [this] {
        m_pages->setTabVisible(m_pages->indexOf(findChild<QWidget *>(u"tabOutput"_s)), true);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a point in the window's own coordinates while popup wants screen
    // coordinates. popup returns at once and does not wait for a choice.
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { m_menu->popup(mapToGlobal(at)); });
}

// Collects the objects whose state RestoreFormLayout and SaveFormLayoutToIniFile handle. It must
// run after buildControls and buildMenu, since a control made later would be neither restored nor
// saved.
void TfrmTavrinModule::buildLayoutRegistry()
{
    // Check boxes, edits and combo boxes in creation order; the password stays out.
    for (QObject *child : findChildren<QObject *>()) {
        const QString name = child->objectName();
        if (name == u"edtTavrinPassword"_s)
            continue;
        // The order of the tests does not let a combo box's inner line edit in: that is a separate
        // child object, made by Qt without a name, and the name test on line edits drops it.
        if (qobject_cast<QCheckBox *>(child))
            m_layout.add(child, FormLayout::Kind::CheckBox);
        else if (qobject_cast<QComboBox *>(child))
            m_layout.add(child, FormLayout::Kind::ComboBox);
        else if (qobject_cast<QLineEdit *>(child) && !name.isEmpty())
            m_layout.add(child, FormLayout::Kind::Edit);
    }
    for (const QString &item : {u"mnuPlayTavrin"_s, u"mnuVerboseLogging"_s, u"mnuMultiThread"_s})
        m_layout.add(findChild<QAction *>(item), FormLayout::Kind::Menu);
    // The timer pointers are taken as they stand now, so the timers must exist before this runs.
    for (QTimer *timer : {m_statusTimer, m_refreshTimer, m_heartbeatTimer})
        m_layout.add(timer, FormLayout::Kind::Timer);
}

void TfrmTavrinModule::restoreSettings()
{
    // Reads from settingsFile, while saving goes to saveFile; the two are separate entries of
    // Files.
    const IniFile ini(m_files.settingsFile);
    RestoreFormLayout(m_layout, ini, true);
    // The play item starts disabled and unchecked whatever was saved.
    if (QAction *play = findChild<QAction *>(u"mnuPlayTavrin"_s))
        play->setChecked(false);
    // Must follow RestoreFormLayout, because the server address passed in is the text the box
    // holds after the restore.
    m_module.settings = TavrinSettings::read(ini,
        findChild<QComboBox *>(u"edtTavrinServerAddress"_s)->currentText(), QString());
    findChild<QLineEdit *>(u"edtTavrinPassword"_s)->setText(ReadTavrinPassword(m_files.passwordFile));
}

// Can be called again after a change of database: it drops the old models first. The pointers are
// set to null because loadRuns, loadResults and FormShow take null to mean that there is no
// database to show.
void TfrmTavrinModule::openGrids()
{
    delete m_eventModel;
    delete m_runModel;
    delete m_resultModel;
    m_eventModel = nullptr;
    m_runModel = m_resultModel = nullptr;
    QSqlDatabase db;
    // connection() may throw. The window then opens with empty grids instead of failing, since an
    // invalid connection ends the method below.
    try {
        db = m_module.database().connection();
    } catch (const std::exception &) {
        db = {};
    }
    if (!db.isValid())
        return;
    auto open = [this, &db](QTableView *view, const QString &table) {
        auto *model = new QSqlTableModel(this, db);
        model->setTable(table);
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        model->select();
        view->setModel(model);
        return model;
    };
    m_eventModel = open(m_events, u"Event"_s);
    // Runs and results use plain query models because their SQL changes with the selection;
    // loadRuns and loadResults supply it.
    m_runModel = new QSqlQueryModel(this);
    m_runs->setModel(m_runModel);
    m_resultModel = new QSqlQueryModel(this);
    m_results->setModel(m_resultModel);
    loadRuns();
    loadResults();
}

// Refills the runs for the event in m_runsEvent, not for the event grid's current row, so the
// choice survives a refresh of that grid.
void TfrmTavrinModule::loadRuns()
{
    if (!m_runModel)
        return;
    // The current run stays current when it is still listed.
    const std::optional<QSqlRecord> before = currentRun();
    m_runModel->setQuery(TavrinRunsQuery(m_module.database().connection(), m_runsEvent));
    if (!before)
        return;
    // The model reads rows in blocks when the driver can't report the size of a result, as with
    // SQLite. Without this loop rowCount would cover the first block only, and a current run
    // further down would not be found.
    while (m_runModel->canFetchMore())
        m_runModel->fetchMore();
    const QVariant id = before->value(u"Id"_s);
    for (int row = 0; row < m_runModel->rowCount(); ++row) {
        if (m_runModel->record(row).value(u"Id"_s) == id) {
            // Setting the index in code does not emit clicked, so SelectRun does not run and the
            // results stay as they are.
            m_runs->setCurrentIndex(m_runModel->index(row, 0));
            break;
        }
    }
}

// Shows the rows of the run last clicked, or the whole Results table before any run was chosen. It
// uses the query choice noted by SelectRun, not the box's present state.
void TfrmTavrinModule::loadResults()
{
    if (!m_resultModel)
        return;
    const QSqlDatabase db = m_module.database().connection();
    if (m_resultsRun)
        m_resultModel->setQuery(TavrinResultsQuery(db, *m_resultsRun, m_resultsByQuery));
    else
        m_resultModel->setQuery(QSqlQuery(u"SELECT * FROM \"Results\""_s, db));
}

// Gives the run grid's current row, or nothing without a model, without a current row, or when the
// row has no Id. Callers may therefore read Id without a check.
std::optional<QSqlRecord> TfrmTavrinModule::currentRun() const
{
    const QModelIndex current = m_runs->currentIndex();
    if (!m_runModel || !current.isValid() || current.model() != m_runModel)
        return std::nullopt;
    QSqlRecord row = m_runModel->record(current.row());
    if (!row.contains(u"Id"_s) || row.value(u"Id"_s).isNull())
        return std::nullopt;
    return row;
}

// The filter is cleared first, so a click on a row without a usable Id leaves no earlier event's
// filter behind.
void TfrmTavrinModule::SelectEvent()
{
    m_runsEvent.reset();
    const QModelIndex current = m_events->currentIndex();
    if (m_eventModel && current.isValid()) {
        const QVariant id = m_eventModel->record(current.row()).value(u"Id"_s);
        if (!id.isNull() && id.isValid())
            m_runsEvent = id.toLongLong();
    }
    loadRuns();
}

void TfrmTavrinModule::SelectRun()
{
    const std::optional<QSqlRecord> run = currentRun();
    if (!run)
        return;
    m_resultsRun = run->value(u"Id"_s).toLongLong();
    // Read at the click: ticking "Use Query" later takes effect with the next run clicked.
    m_resultsByQuery = findChild<QCheckBox *>(u"ckUseQuery"_s)->isChecked();
    loadResults();
    if (run->contains(u"CurrentFlagState"_s))
        m_flag->setText(run->value(u"CurrentFlagState"_s).toString());
}

void TfrmTavrinModule::SetActiveRunID()
{
    const std::optional<QSqlRecord> run = currentRun();
    if (!run)
        return;
    // The qualifier is needed: inside this class the plain name finds the member without
    // parameters, which hides the free function.
    switch (vantrel::SetActiveRunID(m_module, *run)) {
    case TavrinRunChoice::Done:
        // The run is now a chosen one, so the box is unticked. setChecked emits no clicked, so
        // overrideRun is not written from here.
        findChild<QCheckBox *>(u"ckLiveRun"_s)->setChecked(false);
        break;
    case TavrinRunChoice::Busy:
        ShowUserMessage(UserMessageKind::Information,
            u"Set Active Run: the feed is being decoded. Try again."_s);
        break;
    case TavrinRunChoice::NoRun:
        break;
    }
}

void TfrmTavrinModule::DefineTrack()
{
    defineTrack(false);
}

// Keeps exceptions from leaving the window. With quiet set the error goes to the debug log, so no
// message box interrupts; otherwise the user sees it.
void TfrmTavrinModule::defineTrack(bool quiet)
{
    try {
        m_module.defineTrack();
    } catch (const std::exception &e) {
        const QString text = u"Define Track: "_s + QString::fromUtf8(e.what());
        if (quiet)
            m_module.debugLog().writeLine(u"*** ERROR "_s + text);
        else
            ShowUserMessage(UserMessageKind::Error, text);
    }
}

// The events are read again before the runs and results, and FormShow comes last so that the
// columns are fitted to the new rows.
void TfrmTavrinModule::RefreshGrids()
{
    if (m_eventModel)
        m_eventModel->select();
    loadRuns();
    loadResults();
    FormShow();
}

void TfrmTavrinModule::FormShow()
{
    if (m_runModel)
        AutoSizeDBGridColumns(m_runs, 2, false, false);
    if (!m_eventModel)
        return;
    const int fields = m_eventModel->columnCount();
    // fieldIndex gives -1 when the table has no Name column; no column matches then and the loop
    // hides them all.
    const int name = m_eventModel->fieldIndex(u"Name"_s);
    for (int c = 0; c < fields; ++c) {
        if (c == name) {
            m_events->setColumnHidden(c, false);
            // Hidden columns take no room (no grid lines), so Name takes the whole width.
            m_events->setColumnWidth(c, m_events->viewport()->width());
        } else {
            m_events->setColumnHidden(c, true);
        }
    }
}

void TfrmTavrinModule::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Fitted after the base call because Name takes the viewport's width, which the layout settles
    // when the window is shown.
    FormShow();
}

void TfrmTavrinModule::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; the bridge goes on.
    hide();
    // Tells Qt that the close was refused, so the widget lives on and can be shown again.
    event->ignore();
}

// Only fills the given IniFile; calling updateFile is left to the caller. This lets the main
// window's hook add the bridge's settings to a file it is writing itself.
void TfrmTavrinModule::SaveSettings(IniFile &ini)
{
    m_module.settings.write(ini, m_module.database().fileName());
    SaveFormLayoutToIniFile(m_layout, ini, true);
}

void TfrmTavrinModule::SaveSettings()
{
    IniFile ini(m_files.saveFile);
    SaveSettings(ini);
    if (!ini.updateFile())
        ShowUserMessage(UserMessageKind::Error,
            u"The settings could not be saved: "_s + ini.errorString());
}

// Switches the bridge to another database file: the one the user picks, or the default for today's
// date when not called from the menu. Returns false only when the user cancels, before anything
// has changed; a failed save of the settings is reported but still returns true, since the switch
// has happened.
bool TfrmTavrinModule::setSetTavrinDatabasefilename(bool fromMenu)
{
    BridgeDatabase &database = m_module.database();
    QString file = database.fileName();
    if (fromMenu) {
        file = askDatabaseFile ? askDatabaseFile(file) : QString();
        if (file.isEmpty())
            return false;
    } else {
        file = DefaultTavrinDatabaseFile(m_module.folders().databaseFolder, QDate::currentDate());
    }
    // The models hold queries on the old connection, so they go before the file name changes.
    // openGrids deletes them again, which does nothing on null.
    delete m_eventModel;
    delete m_runModel;
    delete m_resultModel;
    m_eventModel = nullptr;
    m_runModel = m_resultModel = nullptr;
    database.setFileName(file);
    // The tables must exist before openGrids, because QSqlTableModel reads a table's columns when
    // setTable is called.
    database.CreateTavrinTables();
    openGrids();
    FormShow();
    IniFile ini(m_files.saveFile);
    // The new file name is stored at once, together with the layout, and does not wait for the
    // next SaveSettings.
    ini.writeString(QString::fromUtf16(TavrinSection), u"DatabaseFilename"_s, database.fileName());
    SaveFormLayoutToIniFile(m_layout, ini, true);
    if (!ini.updateFile())
        ShowUserMessage(UserMessageKind::Error,
            u"The settings could not be saved: "_s + ini.errorString());
    return true;
}

void AttachTavrinModule(TfrmMain &main, WindowRegistry &registry, TavrinModule &module)
{
    registry.registerWindow(u"TfrmTavrinModule"_s, [&main, &module](QWidget *owner) {
        const QString base = SettingsBasePath();
        QString passwords = FindLoggingConfig(base, DataFolder());
        // An existing logging file is used where one is found; otherwise the name is built from
        // the settings base path.
        if (passwords.isEmpty())
            passwords = base + u"_logging.config"_s;
        // The braces fill Files by position: the file read at start, the file saved to, then the
        // password file.
        auto *window = new TfrmTavrinModule(module,
            {main.ProgramSettingsFileName(), ProgramSettingsSaveFile(base), passwords}, owner);
        // The feed servers admit the readers the relay admits.
        window->allowedClients = [&main] { return main.settings().RelayServerAllowedClients; };
        return window;
    });
    // The hooks are told apart by position: connection state, title state, saving, and the list of
    // files in use. Three of them hold module by reference, so it must outlive their use by the
    // main window.
    main.setBridgeHooks(
        [&module](TfrmMain &) { return module.connected.load(); },
        [&module](TfrmMain &, WindowTitleState &state) {
            state.BridgeExists = true;
            state.BridgeActive = module.Active;
            state.BridgeConnected = module.connected;
        },
        [](TfrmMain &window, IniFile &ini) {
            // If the window has not been made, the cast gives null and nothing is saved for the
            // bridge.
            if (auto *bridge = qobject_cast<TfrmTavrinModule *>(
                    window.startupWindow(u"frmTavrinModule"_s)))
                bridge->SaveSettings(ini);
        },
        [&module](TfrmMain &) {
            QStringList files;
            if (module.database().isOpen()) {
                const QString database = module.database().fileName();
                // SQLite keeps its write-ahead log and shared memory beside the database:
                // "race.db" gives "race.db", "race.db-wal" and "race.db-shm". The names are listed
                // without checking that the files exist.
                files << database << database + u"-wal"_s << database + u"-shm"_s;
            }
            // A log that is not open adds no name, so the list holds only files the bridge is
            // using now.
            for (BridgeLog *log : {&module.trafficLog(), &module.debugLog()}) {
                if (log->isOpen())
                    files << log->fileName();
            }
            return files;
        });
}

} // namespace vantrel

#include "moc_tfrmtavrinmodule.cpp"
