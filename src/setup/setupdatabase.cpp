// The Database tab: Restore Session and Select Session through the program's restore command,
// Merge Sessions, the table browser with its navigator and the custom statement.

#include "setup/setupdatabase.h"

#include "analysis/setup/setupdatabase.h"
#include "analysis/timecard/timecardqueryrunner.h"
#include "common/dbtools.h"
#include "feed/inputbusyflag.h"
#include "session/livesession.h"
#include "setup/customqueryrows.h"
#include "setup/tfrmsetup.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/restorecommand.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "store/sessiondatabase.h"
#include "store/sessionmerge.h"
#include "trackmap/tfrmcartracker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The Tables page's rows: a typed value is checked against the declared type of its column
// before it joins the pending changes.
class CheckedTableModel : public QSqlTableModel
{
public:
    CheckedTableModel(QObject *parent, const QSqlDatabase &db, const QString &table)
        : QSqlTableModel(parent, db)
    {
        QSqlQuery columns(db);
        if (columns.exec(u"PRAGMA table_info(%1)"_s.arg(QuoteSqlIdentifier(table)))) {
            while (columns.next())
                m_types.insert(columns.value(1).toString().toLower(), columns.value(2).toString());
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Roles other than editing are no typed values, so they reach the base class unchecked.
        if (role != Qt::EditRole || !index.isValid())
            return QSqlTableModel::setData(index, value, role);
        // The lookup uses lower case because the constructor stored the names that way.
        const QString column = record().fieldName(index.column());
        QString error;
        const std::optional<QVariant> checked
            = UserCellValue(column, m_types.value(column.toLower()), value, error);
        if (!checked) {
            ShowUserMessage(UserMessageKind::Error, error);
            return false;
        }
        // The checked value goes on, not the typed one. With the manual submit strategy set in
        // cbxTablesChange(), the base class keeps it pending until it is submitted.
        return QSqlTableModel::setData(index, *checked, role);
    }

private:
    QHash<QString, QString> m_types; // declared type by column name in lower case
};

// These captions are also the tab's state: btnSelectDatabaseClick() and SelectSession() take any
// button text other than the idle one as a restore under way.
const QString DatabaseRestoreIdle = u"Restore Session"_s;
const QString DatabaseRestoreRunning = u"Abort Restore."_s;

struct DatabaseNavigatorButton
{
    const char16_t *name;
    const char16_t *text;
    const char16_t *hint;
    bool editing; // only over an editable table
};

// The array's order is the order of the buttons on screen. The names become object names, by which
// button() finds them, so a renamed entry needs the same change in the connections of the
// constructor.
constexpr DatabaseNavigatorButton DatabaseNavigatorButtons[] = {
    {u"nbFirst", u"|<", u"First record", false},
    {u"nbPrior", u"<", u"Prior record", false},
    {u"nbNext", u">", u"Next record", false},
    {u"nbLast", u">|", u"Last record", false},
    {u"nbInsert", u"+", u"Insert record", true},
    {u"nbDelete", u"-", u"Delete record", true},
    {u"nbEdit", u"^", u"Edit record", true},
    {u"nbPost", u"\u2713", u"Post edit", true},
    {u"nbCancel", u"x", u"Cancel edit", true},
    {u"nbRefresh", u"\u21bb", u"Refresh data", false},
};

// The custom context menu policy makes the grid emit customContextMenuRequested, which
// buildTables() and buildCustom() answer with the shared popup menu.
QTableView *databaseGrid(const QString &name, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    return grid;
}

// The calling thread's session connection, or an invalid one (with the reason shown) when the
// database cannot be opened.
QSqlDatabase databaseConnection(TfrmMain &main)
{
    // The exception ends here, so callers need to test only isValid() and can return without a
    // message of their own.
    try {
        return main.session().database().connection();
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromLocal8Bit(error.what()));
        return {};
    }
}

} // namespace

// --- Navigator -----------------------------------------------------------------------------------

DatabaseNavigator::DatabaseNavigator(const QString &name, QTableView *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
{
    setObjectName(name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (const DatabaseNavigatorButton &kind : DatabaseNavigatorButtons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromUtf16(kind.name));
        button->setText(QString::fromUtf16(kind.text));
        button->setToolTip(QString::fromUtf16(kind.hint));
        button->setMinimumWidth(24);
        // A button stays disabled until attach() gives the navigator a model to work on.
        button->setEnabled(false);
        // A click takes the focus, so that a cell still being typed in is ended and kept first.
        button->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(button);
    }
    row->addStretch(1);
    // Read at the time of the click, with row 0 standing in when the grid has no current cell.
    const auto current
        = [this] { return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0; };
    connect(button(u"nbFirst"_s), &QToolButton::clicked, this, [this] { move(0); });
    // At row 0 this asks for row -1, which move() brings back to 0; Next relies on the same
    // clamping at the other end.
    connect(button(u"nbPrior"_s), &QToolButton::clicked, this,
        [this, current] { move(current() - 1); });
    connect(
        button(u"nbNext"_s), &QToolButton::clicked, this, [this, current] { move(current() + 1); });
    connect(button(u"nbLast"_s), &QToolButton::clicked, this, [this] {
        if (m_model) {
            // rowCount() covers only the rows fetched so far. A CustomQueryRows of 600 rows
            // reports 256 at first, so without this loop Last would stop at row 255.
            while (m_model->canFetchMore({}))
                m_model->fetchMore({});
            move(m_model->rowCount() - 1);
        }
    });
    connect(button(u"nbInsert"_s), &QToolButton::clicked, this, [this, current] {
        if (!m_editable || !m_model)
            return;
        // The new row goes in before the current one and takes its number, so the same row can be
        // selected and opened for typing right after.
        const int row = m_model->rowCount() == 0 ? 0 : current();
        if (m_model->insertRow(row)) {
            move(row);
            m_grid->edit(m_grid->currentIndex());
        }
    });
    // The deletion joins the pending changes: Post writes it with them, Cancel brings the row
    // back with them.
    connect(button(u"nbDelete"_s), &QToolButton::clicked, this, [this, current] {
        if (!m_editable || !m_model || m_model->rowCount() == 0)
            return;
        // The question is preset to No, and anything but a clear Yes leaves the row alone.
        if (AskQuestion({u"Delete record?"_s, QuestionButtons::YesNo, QuestionAnswer::No})
            != QuestionAnswer::Yes)
            return;
        m_model->removeRow(current());
    });
    connect(button(u"nbEdit"_s), &QToolButton::clicked, this, [this] {
        if (m_grid->currentIndex().isValid())
            m_grid->edit(m_grid->currentIndex());
    });
    connect(button(u"nbPost"_s), &QToolButton::clicked, this, [this] { post(); });
    connect(button(u"nbCancel"_s), &QToolButton::clicked, this, [this] {
        // A callback set by the owner goes before the table's own revert. The custom statement's
        // navigator uses it, since it has no QSqlTableModel behind it.
        if (cancel)
            cancel();
        else if (m_table)
            m_table->revertAll();
    });
    connect(button(u"nbRefresh"_s), &QToolButton::clicked, this, [this] {
        // Refresh follows the same order as Cancel: the callback first, then a fresh select of the
        // table.
        if (refresh)
            refresh();
        else if (m_table)
            m_table->select();
    });
}

QToolButton *DatabaseNavigator::button(const QString &name) const
{
    return findChild<QToolButton *>(name);
}

// For a table from the database each button is enabled, and Post, Cancel and Refresh can work on
// the model directly. A null table disables them all and makes the click handlers do nothing with
// it.
void DatabaseNavigator::attach(QSqlTableModel *table)
{
    m_table = table;
    m_model = table;
    m_editable = table != nullptr;
    for (QToolButton *b : findChildren<QToolButton *>())
        b->setEnabled(table != nullptr);
}

// For rows that are not a QSqlTableModel. Clearing m_table is what sends post() to the postRows
// callback instead of submitAll().
void DatabaseNavigator::attach(QAbstractItemModel *rows, bool editable)
{
    m_table = nullptr;
    m_model = rows;
    m_editable = rows && editable;
    // Moving and refreshing work over read-only rows too; the buttons marked as editing also need
    // an editable model. Without a model all are disabled.
    for (const DatabaseNavigatorButton &kind : DatabaseNavigatorButtons)
        button(QString::fromUtf16(kind.name))->setEnabled(rows && (m_editable || !kind.editing));
}

// Cancel has two uses, stopping a running statement and dropping pending edits. It therefore stays
// enabled after a run if the rows can be edited.
void DatabaseNavigator::setRunning(bool running)
{
    button(u"nbCancel"_s)->setEnabled(running || m_editable);
}

void DatabaseNavigator::move(int row)
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // The count is not zero here, which std::clamp needs: with no rows the upper bound would be
    // -1, below the lower one.
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    // The column is kept, so that stepping through records stays in the same field.
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    m_grid->setCurrentIndex(m_model->index(row, column));
}

void DatabaseNavigator::post()
{
    // Without a table the rows belong to the custom statement, whose owner writes them through the
    // callback.
    if (!m_table) {
        if (m_editable && postRows)
            postRows();
        return;
    }
    // A failed submit drops the pending changes. The error text is taken before the revert, and
    // the message comes last, when the grid already shows the reverted rows.
    if (!m_table->submitAll()) {
        const QString error = m_table->lastError().text();
        m_table->revertAll();
        ShowUserMessage(UserMessageKind::Error, error);
    }
}

// --- The tab -------------------------------------------------------------------------------------

SetupDatabaseTab::SetupDatabaseTab(
    TfrmSetup &setup, TfrmMain &main, QWidget *page, QTabWidget *tables)
    : QObject(&setup)
    , m_setup(setup)
    , m_main(main)
    , m_page(page)
    , m_pgDatabaseTables(tables)
{
    auto *controls = new QWidget(page);
    controls->setObjectName(u"pnlDatabaseControls"_s);
    auto *buttons = new QHBoxLayout(controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_btnSelectDatabase = new QPushButton(DatabaseRestoreIdle, controls);
    m_btnSelectDatabase->setObjectName(u"btnSelectDatabase"_s);
    m_btnMergeSessions = new QPushButton(u"Merge Sessions"_s, controls);
    m_btnMergeSessions->setObjectName(u"btnMergeSessions"_s);
    buttons->addWidget(m_btnSelectDatabase);
    buttons->addWidget(m_btnMergeSessions);
    buttons->addStretch(1);
    // The row of buttons goes above whatever the page's layout already holds.
    if (auto *layout = qobject_cast<QVBoxLayout *>(page->layout()))
        layout->insertWidget(0, controls);
    connect(m_btnSelectDatabase, &QPushButton::clicked, this, [this] { btnSelectDatabaseClick(); });
    connect(m_btnMergeSessions, &QPushButton::clicked, this, [this] { MergeSessions(); });

    // One menu serves both grids. Its entries are shown or hidden each time it opens, according to
    // the page in front.
    m_ppmDatabase = new QMenu(page);
    m_ppmDatabase->setObjectName(u"ppmDatabase"_s);
    m_mnuSelectSession = m_ppmDatabase->addAction(u"Select Session"_s);
    m_mnuSelectSession->setObjectName(u"mnuSelectSession"_s);
    m_mnuResizeGrid = m_ppmDatabase->addAction(u"Resize Grid"_s);
    m_mnuResizeGrid->setObjectName(u"mnuResizeGrid"_s);
    connect(m_ppmDatabase, &QMenu::aboutToShow, this, [this] { ppmDatabasePopup(); });
    connect(m_mnuSelectSession, &QAction::triggered, this, [this] { SelectSession(); });
    connect(m_mnuResizeGrid, &QAction::triggered, this, [this] { mnuResizeGridClick(); });

    // The pages are recognised by object name, so their order does not matter and a page with
    // another name is left as it is.
    for (int i = 0; i < tables->count(); ++i) {
        QWidget *sheet = tables->widget(i);
        if (sheet->objectName() == u"tabTables"_s)
            buildTables(sheet);
        else if (sheet->objectName() == u"tabCustomQuery"_s)
            buildCustom(sheet);
    }
    tables->setCurrentIndex(0);
    // The filter lets the tab see the page's Show event, on which the list of tables is read
    // again.
    page->installEventFilter(this);
}

void SetupDatabaseTab::buildTables(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    m_cbxTables = new QComboBox(page);
    m_cbxTables->setObjectName(u"cbxTables"_s);
    // The name can be typed as well as picked. NoInsert keeps typed text from joining the list,
    // which holds just what the database reports.
    m_cbxTables->setEditable(true);
    m_cbxTables->setInsertPolicy(QComboBox::NoInsert);
    m_cbxTables->setMinimumWidth(180);
    // Set before the signal is connected below, so this prompt is not looked up as a table name.
    m_cbxTables->setEditText(u"Select Table"_s);
    m_dbgSelectedTable = databaseGrid(u"dbgSelectedTable"_s, page);
    m_tableNavigator
        = new DatabaseNavigator(u"DBNavigator_SessionInfo"_s, m_dbgSelectedTable, page);
    top->addWidget(m_cbxTables);
    top->addWidget(m_tableNavigator, 1);
    layout->addLayout(top);
    layout->addWidget(m_dbgSelectedTable, 1);
    connect(m_cbxTables, &QComboBox::currentTextChanged, this, [this] { cbxTablesChange(); });
    connect(
        m_dbgSelectedTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            // The grid gives the position in its viewport's coordinates, so the viewport, not the
            // grid, has to map it; otherwise the headers would shift the menu.
            m_ppmDatabase->popup(m_dbgSelectedTable->viewport()->mapToGlobal(at));
        });
}

void SetupDatabaseTab::buildCustom(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *panel = new QWidget(page);
    panel->setObjectName(u"pnlCustomQuery"_s);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *queryRow = new QHBoxLayout;
    m_labCustomQuery = new QLabel(u"Custom Query"_s, panel);
    m_edtCustomQuery = new QLineEdit(panel);
    m_edtCustomQuery->setObjectName(u"edtCustomQuery"_s);
    m_labCustomQuery->setBuddy(m_edtCustomQuery);
    queryRow->addWidget(m_labCustomQuery);
    queryRow->addWidget(m_edtCustomQuery, 1);
    m_dbgCustomQuery = databaseGrid(u"dbgCustomQuery"_s, page);
    m_customNavigator = new DatabaseNavigator(u"DBNavigatorCustom"_s, m_dbgCustomQuery, panel);
    // With these three callbacks the navigator drives the statement and its pending rows without
    // knowing about either.
    m_customNavigator->refresh = [this] { UpdateCustomQuery(); };
    m_customNavigator->cancel = [this] { cancelCustomChanges(); };
    m_customNavigator->postRows = [this] { postCustomChanges(); };
    m_statementRunner = new TimeCardQueryRunner(this);
    m_labCustomState = new QLabel(panel);
    m_labCustomState->setObjectName(u"labCustomState"_s);
    auto *navigatorRow = new QHBoxLayout;
    navigatorRow->addWidget(m_customNavigator);
    navigatorRow->addWidget(m_labCustomState, 1);
    panelLayout->addLayout(queryRow);
    panelLayout->addLayout(navigatorRow);
    layout->addWidget(panel);
    layout->addWidget(m_dbgCustomQuery, 1);
    // The edit is watched for Enter and the label for a double click, both of which run the
    // statement.
    m_edtCustomQuery->installEventFilter(this);
    m_labCustomQuery->installEventFilter(this);
    connect(m_edtCustomQuery, &QLineEdit::editingFinished, this, [this] {
        // Closing the program takes the focus too: that is no leaving of the box. Nor is the
        // message box of the statement just run: a statement that changes rows must not run
        // twice because its answer took the focus.
        if (m_main.isVisible() && m_setup.isVisible()
            && m_edtCustomQuery->text() != m_customStatementText)
            UpdateCustomQuery();
    });
    connect(m_dbgCustomQuery, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_ppmDatabase->popup(m_dbgCustomQuery->viewport()->mapToGlobal(at));
    });
}

// Returning true takes the event, as with the key and the double click that ran the statement. The
// page's Show event is passed on, so the page still handles it as usual.
bool SetupDatabaseTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Show) {
        tabDatabaseShow();
    } else if (watched == m_edtCustomQuery && event->type() == QEvent::KeyPress) {
        if (edtCustomQueryKeyDown(static_cast<QKeyEvent *>(event)->key()))
            return true;
    } else if (watched == m_labCustomQuery && event->type() == QEvent::MouseButtonDblClick) {
        UpdateCustomQuery();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SetupDatabaseTab::tabDatabaseShow()
{
    const QSqlDatabase db = databaseConnection(m_main);
    // Clearing and refilling the box changes its text. Unblocked, that would call
    // cbxTablesChange(), which could open a table anew and lose edits pending in the grid.
    const QSignalBlocker blocker(m_cbxTables);
    const QString typed = m_cbxTables->currentText();
    m_cbxTables->clear();
    if (db.isValid())
        m_cbxTables->addItems(db.tables());
    // The text is put back even when the database could not be opened and the list stays empty.
    m_cbxTables->setEditText(typed);
}

// --- Restore -------------------------------------------------------------------------------------

void SetupDatabaseTab::setRestoreCaption(const QString &caption)
{
    m_btnSelectDatabase->setText(caption);
}

// The common end of both ways to restore, reached when the command reports that it has finished
// and when it refuses to start. The title is put back only if one was saved, which SelectSession()
// does not do.
void SetupDatabaseTab::restoreEnded()
{
    m_setup.unsetCursor();
    setRestoreCaption(DatabaseRestoreIdle);
    // The window no longer claims a restore that has ended.
    if (!m_captionBeforeRestore.isEmpty())
        m_setup.setWindowTitle(std::exchange(m_captionBeforeRestore, QString()));
}

void SetupDatabaseTab::btnSelectDatabaseClick()
{
    RestoreCommand &restore = m_main.restoreCommand();
    // The same button starts and aborts; its caption tells which of the two a click means.
    if (m_btnSelectDatabase->text() != DatabaseRestoreIdle) {
        // The restore stops at its next check and ends as usual; the button is free at once.
        restore.cancel();
        setRestoreCaption(DatabaseRestoreIdle);
        return;
    }
    // An aborted restore is still finishing: another one cannot start before it has ended.
    if (restore.running())
        return;
    OpenFilePrompt prompt;
    prompt.title = u"Open Session to load"_s;
    prompt.defaultExtension = u".db"_s;
    prompt.filter = u"Database Files|*.db|All Files|*.*"_s;
    prompt.folder = m_main.settings().DatabaseFolder;
    // Nothing has been changed yet, so leaving the dialog without a file needs no undoing.
    const std::optional<QString> file = AskOpenFileName(prompt);
    if (!file)
        return;
    // Caption, cursor and title change before start() is called. If it refuses, restoreEnded()
    // below undoes all three.
    setRestoreCaption(DatabaseRestoreRunning);
    m_setup.setCursor(Qt::WaitCursor);
    m_captionBeforeRestore = m_setup.windowTitle();
    m_setup.setWindowTitle(u"Restoring Session "_s + *file);
    RestoreCommand::Reporting reporting;
    reporting.progress = [this](const RestoreProgress &progress) {
        m_setup.setStatusPanel(1, RestoreStatusText(progress.text));
    };
    reporting.finished = [this](const RestoreResult &) {
        // The restore's end steps projected the leader's laps to go; the map takes the new track.
        if (auto *map = qobject_cast<TfrmCarTracker *>(m_main.startupWindow(u"frmCarTracker"_s)))
            map->FormResize(&m_main);
        restoreEnded();
    };
    if (!restore.start(*file, std::move(reporting)))
        restoreEnded();
}

void SetupDatabaseTab::SelectSession()
{
    RestoreCommand &restore = m_main.restoreCommand();
    // The caption covers a restore in progress, running() one that was aborted but has not ended
    // yet, as the abort sets the caption back at once.
    if (m_btnSelectDatabase->text() != DatabaseRestoreIdle || restore.running()) {
        ShowUserMessage(UserMessageKind::Information,
            u"Please abort current restore before selecting a different session."_s);
        return;
    }
    // Stays 0 unless the Tables page has SessionInfo open and the row used holds a StartDateTime.
    double startDateTime = 0;
    if (m_selectedTable
        && m_selectedTableName.compare(u"SessionInfo"_s, Qt::CaseInsensitive) == 0) {
        const QModelIndex current = m_dbgSelectedTable->currentIndex();
        // Without a current cell the first row is used.
        const QSqlRecord row = m_selectedTable->record(current.isValid() ? current.row() : 0);
        if (row.contains(u"StartDateTime"_s) && !row.isNull(u"StartDateTime"_s))
            startDateTime = row.value(u"StartDateTime"_s).toDouble();
    }
    // Title and cursor are left alone here, so restoreEnded() finds no saved title and keeps the
    // one shown.
    setRestoreCaption(DatabaseRestoreRunning);
    RestoreCommand::Reporting reporting;
    reporting.progress = [this](const RestoreProgress &progress) {
        m_setup.setStatusPanel(1, RestoreStatusText(progress.text));
    };
    reporting.finished = [this](const RestoreResult &) { restoreEnded(); };
    // On a refusal the button is set back before the message appears, so the tab is ready for
    // another try.
    if (!restore.startStored(startDateTime, std::move(reporting))) {
        restoreEnded();
        ShowUserMessage(UserMessageKind::Error,
            u"Session not restored: the feed was being decoded. Try again."_s);
    }
}

// --- Merge ---------------------------------------------------------------------------------------

void SetupDatabaseTab::MergeSessions()
{
    OpenFilePrompt prompt;
    prompt.title = u"Merge Sessions"_s;
    prompt.defaultExtension = u".db"_s;
    prompt.filter = u"Database Files|*.db|All Files|*.*"_s;
    const std::optional<QString> file = AskOpenFileName(prompt);
    if (!file)
        return;
    QString why;
    // The file is checked before the input is held up or a connection asked for, so a wrong choice
    // costs the running session nothing.
    if (!IsSessionDatabaseFile(*file, &why)) {
        ShowUserMessage(UserMessageKind::Error,
            u"Database not merged: "_s + *file + u" is not a session database ("_s + why + u")."_s);
        return;
    }
    SessionDatabase &database = m_main.session().database();
    // Declared outside the block below, so that the report outlives the busy scope and the input
    // is free again before the missing tables are listed.
    SessionMergeReport report;
    {
        // No parse pass may wait on the merge's transaction: the input waits instead.
        const InputBusyScope busy(m_main.session().processor().inputBusy());
        // The scope tests false when it did not get hold of the input; the merge is then given up
        // instead of waited for.
        if (!busy) {
            ShowUserMessage(UserMessageKind::Error,
                u"Database not merged: the feed was being decoded. Try again."_s);
            return;
        }
        const QSqlDatabase db = databaseConnection(m_main);
        if (!db.isValid())
            return;
        // A failed merge throws. The return skips the report, which would otherwise claim success.
        try {
            report = MergeSessionDatabase(db, *file,
                [this](const QString &table) { m_setup.setWindowTitle(u"Processing "_s + table); });
        } catch (const std::exception &error) {
            ShowUserMessage(UserMessageKind::Error,
                u"Database not merged: "_s + QString::fromLocal8Bit(error.what()));
            return;
        }
    }
    // A missing table does not fail the merge: each one is named, and the merge is still reported
    // as done.
    for (const QString &table : std::as_const(report.missingTables))
        ShowUserMessage(UserMessageKind::Error, u"ERROR, could not find table "_s + table);
    m_setup.setWindowTitle(
        u"Database "_s + *file + u" merged with current database "_s + database.fileName());
    ShowUserMessage(UserMessageKind::Information, u"Database merged."_s);
}

// --- Browse and query ----------------------------------------------------------------------------

void SetupDatabaseTab::cbxTablesChange()
{
    const QString typed = m_cbxTables->currentText();
    // databaseConnection() shows a message when it fails. As this runs at each change of the text,
    // it is asked only while the database is open, so that typing does not bring up message after
    // message.
    const QSqlDatabase db
        = m_main.session().database().isOpen() ? databaseConnection(m_main) : QSqlDatabase();
    if (!db.isValid())
        return;
    QString name;
    // Half-typed names match nothing and leave the grid as it is. Typing "sessioninfo" finds
    // SessionInfo, and the database's own spelling is used from there on.
    for (const QString &table : db.tables()) {
        if (table.compare(typed, Qt::CaseInsensitive) == 0)
            name = table;
    }
    if (name.isEmpty())
        return;
    // A new model each time: a restore or a new session may have switched the connection's file.
    auto *table = new CheckedTableModel(this, db, name);
    // Edits wait in the model until Post submits them or Cancel reverts them; any other strategy
    // could write them as the user leaves a cell or a row.
    table->setEditStrategy(QSqlTableModel::OnManualSubmit);
    table->setTable(QuoteSqlIdentifier(name));
    table->select();
    // The grid and the navigator move to the new model before the old one is deleted, so neither
    // is left pointing at a deleted object.
    m_dbgSelectedTable->setModel(table);
    m_tableNavigator->attach(table);
    delete m_selectedTable;
    m_selectedTable = table;
    m_selectedTableName = name;
    for (int column = 0; column < table->columnCount(); ++column)
        m_dbgSelectedTable->setColumnHidden(column, false);
    AutoSizeDBGridColumns(m_dbgSelectedTable, 0, true, true);
}

// Lets go of everything that uses the session connection: the navigators and grids first, then the
// models behind them, so that no button or view works on a deleted model.
void SetupDatabaseTab::releaseViews()
{
    // attach() has two overloads that take a pointer; a bare nullptr would be ambiguous, so the
    // casts choose one.
    m_tableNavigator->attach(static_cast<QSqlTableModel *>(nullptr));
    m_customNavigator->attach(static_cast<QAbstractItemModel *>(nullptr));
    m_dbgSelectedTable->setModel(nullptr);
    m_dbgCustomQuery->setModel(nullptr);
    delete m_selectedTable;
    m_selectedTable = nullptr;
    m_selectedTableName.clear();
    // The statement's own connection is a clone of the session connection: it ends here too.
    m_statementRunner->cancel();
    delete m_customQuery;
    // Null makes the next UpdateCustomQuery() create the model and attach it to the grid again.
    m_customQuery = nullptr;
}

void TfrmSetup::releaseDatabaseViews()
{
    m_database->releaseViews();
}

bool SetupDatabaseTab::edtCustomQueryKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // Returning true makes eventFilter() take the key, so the line edit does not see it and emits
    // no editingFinished of its own for it.
    UpdateCustomQuery();
    return true;
}

void SetupDatabaseTab::UpdateCustomQuery()
{
    // The model is made at the first statement, and again after releaseViews() has deleted it.
    if (!m_customQuery) {
        m_customQuery = new CustomQueryRows(this);
        m_dbgCustomQuery->setModel(m_customQuery);
        m_customNavigator->attach(m_customQuery);
    }
    // The old answer goes first, along with any changes still pending in it. If the statement
    // fails or is stopped, the grid stays empty and does not show rows of an earlier statement.
    m_customQuery->setRows({});
    m_customNavigator->attach(m_customQuery);
    m_labCustomState->clear();
    const QSqlDatabase db = databaseConnection(m_main);
    if (!db.isValid())
        return;
    // On a connection and thread of its own, with a deadline and a cap on what it returns, so
    // that no statement can hold the windows; Cancel on the navigator stops it.
    TimeCardQueryLimits limits;
    limits.maxCells = CustomStatementMaxCells;
    // Makes Cancel available for the time of the run, even though the rows are not editable now.
    m_customNavigator->setRunning(true);
    // Kept for two uses: leaving the box does not run the same text again, and customChangesDone()
    // repeats this statement after a post.
    m_customStatementText = m_edtCustomQuery->text();
    // The call hands over the work and the answer arrives later in customStatementDone(), which
    // fills the grid or shows the error.
    m_statementRunner->startStatement(
        db, m_edtCustomQuery->text(),
        [this](const TimeCardQueryOutcome &outcome) { customStatementDone(outcome); }, limits);
}

// Sorts the outcome into three cases: a statement that changed rows reports their number, one that
// read rows fills the grid, and one without rows is an error.
void SetupDatabaseTab::customStatementDone(const TimeCardQueryOutcome &outcome)
{
    m_customNavigator->setRunning(false);
    // A count of 0 still means a changing statement, one that met no row; a negative count marks
    // an answer to be shown in the grid.
    if (outcome.rows && outcome.changedRows >= 0) {
        ShowUserMessage(
            UserMessageKind::Information, CustomStatementChangedText(outcome.changedRows));
        return;
    }
    if (outcome.rows) {
        // The source comes with the rows, and it decides anew for each answer whether the grid may
        // be edited.
        m_customQuery->setRows(*outcome.rows, outcome.source);
        m_customNavigator->attach(m_customQuery, m_customQuery->editable());
        // A read-only answer says why next to the navigator, if the source gives a reason.
        if (!m_customQuery->editable() && !outcome.source.notEditable.isEmpty())
            m_labCustomState->setText(CustomQueryReadOnlyText(outcome.source.notEditable));
        for (int column = 0; column < m_customQuery->columnCount(); ++column)
            m_dbgCustomQuery->setColumnHidden(column, false);
        return;
    }
    QString message = outcome.error;
    // When a limit ended the statement, its text stands alone. Other errors get a first line that
    // depends on whether the statement was one that reads rows.
    if (!outcome.limitHit) {
        const CustomQueryOutcome failed = CustomQueryReadsRows(outcome.sql)
            ? CustomQueryOutcome::OpenFailed
            : CustomQueryOutcome::ExecuteFailed;
        message = CustomQueryMessage(failed) + u"\n"_s + outcome.error;
    }
    ShowUserMessage(UserMessageKind::Error, message);
    // The focus returns to the box for a correction, unless the user has meanwhile turned to
    // another page.
    if (m_edtCustomQuery->isVisible())
        m_edtCustomQuery->setFocus();
}

// Null before the first statement and after releaseViews().
QAbstractItemModel *SetupDatabaseTab::customQuery() const
{
    return m_customQuery;
}

bool SetupDatabaseTab::customStatementRunning() const
{
    return m_statementRunner->running();
}

void SetupDatabaseTab::cancelCustomStatement()
{
    m_statementRunner->cancel();
    m_customNavigator->setRunning(false);
}

void SetupDatabaseTab::cancelCustomChanges()
{
    // Cancel first stops what is running. During a post this leaves the pending edits in place,
    // and it takes another click, once nothing runs, to revert them.
    if (m_statementRunner->running())
        cancelCustomStatement();
    else if (m_customQuery)
        m_customQuery->revertChanges();
}

void SetupDatabaseTab::postCustomChanges()
{
    // A second click on Post while the first is still being written must not send the same changes
    // again.
    if (!m_customQuery || !m_customQuery->editable() || m_statementRunner->running())
        return;
    std::vector<UserRowChange> changes = m_customQuery->changes();
    // Cells edited and then set back by hand leave nothing to write, although the model still
    // counts as changed.
    if (changes.empty())
        return;
    const QSqlDatabase db = databaseConnection(m_main);
    if (!db.isValid())
        return;
    // Written like the statement itself: on its own connection and thread, under its authorizer,
    // deadline and cap, so that Cancel stops it too.
    TimeCardQueryLimits limits;
    limits.maxCells = CustomStatementMaxCells;
    m_customNavigator->setRunning(true);
    const UserResultSource &source = m_customQuery->source();
    // The runner gets its own list of changes while the model keeps its pending state, so after a
    // failure the same edits can be mended and posted again.
    m_statementRunner->startChanges(
        db, source.table, source.keyColumn, std::move(changes),
        [this](const TimeCardQueryOutcome &outcome) { customChangesDone(outcome); }, limits);
}

void SetupDatabaseTab::customChangesDone(const TimeCardQueryOutcome &outcome)
{
    m_customNavigator->setRunning(false);
    // The missing rows mark the failure, the same test as in customStatementDone().
    if (!outcome.rows) {
        // Nothing was written: the changes stay for the user to mend or cancel.
        ShowUserMessage(UserMessageKind::Error, outcome.error);
        return;
    }
    // The rows as the database now holds them, with the keys of the new ones.
    const QString text = m_customStatementText;
    const QSqlDatabase db = databaseConnection(m_main);
    if (!db.isValid())
        return;
    TimeCardQueryLimits limits;
    limits.maxCells = CustomStatementMaxCells;
    m_customNavigator->setRunning(true);
    // The answer goes the usual way through customStatementDone(), whose setRows() replaces the
    // edited rows and with that clears the pending changes.
    m_statementRunner->startStatement(
        db, text, [this](const TimeCardQueryOutcome &again) { customStatementDone(again); },
        limits);
}

// --- Popup ---------------------------------------------------------------------------------------

void SetupDatabaseTab::ppmDatabasePopup()
{
    const bool tablesPage = m_pgDatabaseTables->currentWidget()
        && m_pgDatabaseTables->currentWidget()->objectName() == u"tabTables"_s;
    // The entry is offered only where SelectSession() can find a start time: on the Tables page
    // with SessionInfo open. The comparison ignores case, as the one there does.
    m_mnuSelectSession->setVisible(tablesPage && m_selectedTable
        && m_selectedTableName.compare(u"SessionInfo"_s, Qt::CaseInsensitive) == 0);
}

void SetupDatabaseTab::mnuResizeGridClick()
{
    // Without a current page the name is empty, matches neither page, and no grid is resized.
    const QString page = m_pgDatabaseTables->currentWidget()
        ? m_pgDatabaseTables->currentWidget()->objectName()
        : QString();
    if (page == u"tabTables"_s)
        AutoSizeDBGridColumns(m_dbgSelectedTable, 0, true, true);
    else if (page == u"tabCustomQuery"_s)
        AutoSizeDBGridColumns(m_dbgCustomQuery, 0, true, true);
}

} // namespace vantrel
