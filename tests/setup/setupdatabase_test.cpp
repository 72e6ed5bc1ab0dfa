// The setup window's Database tab on the program's own main window: Restore Session and its
// abort, Select Session, Merge Sessions, the table browser, the custom statement and the popup,
// on session databases the headless replayer wrote from the demo race.

#include "setup/setupdatabase.h"

#include "common/dbtools.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "setup/tfrmsetup.h"
#include "shell/mainwindow.h"
#include "shell/restorecommand.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "store/sessionmerge.h"

#include "setupfixture.h"
#include "replayer.h"
#include "support/lookimage.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <random>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Runs sql on a connection of its own to file.
void setupDatabaseExec(const QString &file, const QString &sql)
{
    const QString name = u"setupdatabase_test"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

// A file's page size and bytes, for damaging a session file as a failing disk would.
struct SessionFileBytes
{
    QByteArray bytes;
    int pageSize = 0;
    uint32_t be(qsizetype at, int width) const
    {
        uint32_t value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | uint8_t(bytes.at(at + i));
        return value;
    }
    qsizetype pageStart(uint32_t page) const { return qsizetype(page - 1) * pageSize; }
    qsizetype headerOf(uint32_t page) const { return pageStart(page) + (page == 1 ? 100 : 0); }
};

// Zeroes the type byte of a leaf page in the middle of table's rows, found by walking its b-tree
// from the root down the middle child. The file is first taken out of WAL so that every row is in
// the file itself. Returns the damaged page, 0 when none was found.
uint32_t zeroMiddleLeafPage(const QString &file, const QString &table)
{
    uint32_t root = 0;
    const QString name = u"damage_test"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(u"PRAGMA journal_mode=DELETE"_s);
            query.exec(u"SELECT rootpage FROM sqlite_master WHERE name = '"_s + table + u"'"_s);
            if (query.next())
                root = query.value(0).toUInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    QFile f(file);
    if (root == 0 || !f.open(QIODevice::ReadWrite))
        return 0;
    SessionFileBytes image {f.readAll(), 0};
    image.pageSize = int(image.be(16, 2));
    uint32_t page = root;
    while (uint8_t(image.bytes.at(image.headerOf(page))) == 0x05) { // interior table page
        const qsizetype header = image.headerOf(page);
        const uint32_t cells = image.be(header + 3, 2);
        const uint32_t cell = image.be(header + 12 + 2 * (cells / 2), 2);
        page = image.be(image.pageStart(page) + cell, 4);
    }
    if (page == root || uint8_t(image.bytes.at(image.headerOf(page))) != 0x0D)
        return 0;
    f.seek(image.headerOf(page));
    f.write(QByteArray(1, '\0'));
    return page;
}

// Flips count bytes past the first page at places a fixed seed picks.
void flipBytes(const QString &file, int count)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    std::mt19937 random(151);
    std::uniform_int_distribution<qsizetype> at(4096, bytes.size() - 1);
    for (int i = 0; i < count; ++i)
        bytes[at(random)] ^= char(0x5A);
    f.seek(0);
    f.write(bytes);
}

// The setup window's fixture with the file dialog answered by `chosen`.
class SetupDatabase : public test_setup::SetupWindow
{
protected:
    void SetUp() override
    {
        SetOpenFileHandler([this](const OpenFilePrompt &prompt) {
            prompts.append(prompt.title);
            return chosen;
        });
        test_setup::SetupWindow::SetUp();
        if (HasFatalFailure())
            return;
        tab = &setup->databaseTab();
        restoreButton = setup->findChild<QPushButton *>(u"btnSelectDatabase"_s);
        ASSERT_NE(restoreButton, nullptr);
    }
    void TearDown() override
    {
        SetOpenFileHandler({});
        test_setup::SetupWindow::TearDown();
    }

    // The demo race as the replayer stores it, in a folder of the test.
    QString replayDemo(const QString &folder)
    {
        QDir(m_dir.path()).mkpath(folder);
        ReplayOptions options;
        options.logFile = QStringLiteral(VANTREL_DEMO_RACE);
        options.outFolder = QDir(m_dir.path()).filePath(folder);
        ReplaySummary summary;
        QString error;
        EXPECT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
        return summary.database;
    }
    // The demo race twice in one database: as stored, and as "LATE", which started a day later.
    QString twoSessions()
    {
        const QString first = replayDemo(u"first"_s);
        const QString late = replayDemo(u"late"_s);
        for (const QString &table :
            {u"Competitors"_s, u"Session"_s, u"SessionLog"_s, u"SessionInfo"_s, u"SectionInfo"_s,
                u"SectionLog"_s, u"LineCrossingLog"_s, u"Stints"_s, u"FlagTimes"_s})
            setupDatabaseExec(late, u"UPDATE "_s + table + u" SET SessionCode = 'LATE'"_s);
        setupDatabaseExec(late, u"UPDATE SessionInfo SET StartDateTime = StartDateTime + 1"_s);
        const QString name = u"setupdatabase_merge"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(first);
            EXPECT_TRUE(db.open());
            MergeSessionDatabase(db, late);
        }
        QSqlDatabase::removeDatabase(name);
        return first;
    }
    QString sessionCode()
    {
        const QMutexLocker guard(&lock());
        return model().LiveSessionInfo.SessionCode;
    }
    bool waitForRestore()
    {
        RestoreCommand &restore = m_window->restoreCommand();
        const QDeadlineTimer deadline(vantrel::test::EventDeadlineMs);
        while ((restore.running() || !restore.lastResult()) && !deadline.hasExpired())
            QTest::qWait(20);
        return restore.lastResult().has_value() && !restore.running();
    }
    // The demo race restored from a file that stays for the whole test: the custom statement
    // opens the session file again on a connection of its own.
    void restoreKeptDemoRace()
    {
        chosen = replayDemo(u"kept"_s);
        restoreButton->click();
        ASSERT_TRUE(waitForRestore());
        ASSERT_TRUE(m_window->restoreCommand().lastResult()->completed);
    }
    QTableView *grid(const QString &name) const { return setup->findChild<QTableView *>(name); }
    void showTable(const QString &table)
    {
        tab->tabDatabaseShow();
        setup->findChild<QComboBox *>(u"cbxTables"_s)->setCurrentText(table);
    }
    // Types text, leaves with Enter and waits until the statement has answered.
    void runQuery(const QString &text)
    {
        auto *edit = setup->findChild<QLineEdit *>(u"edtCustomQuery"_s);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->customStatementRunning(); }, vantrel::test::EventDeadlineMs));
    }
    void turnTo(const QString &page)
    {
        auto *tables = setup->findChild<QTabWidget *>(u"pgDatabaseTables"_s);
        tables->setCurrentWidget(tables->findChild<QWidget *>(page));
    }

    SetupDatabaseTab *tab = nullptr;
    QPushButton *restoreButton = nullptr;
    QStringList prompts;
    std::optional<QString> chosen;
};

TEST_F(SetupDatabase, RestoreSessionLoadsTheLatestSessionAndItsClickAborts)
{
    const QString database = twoSessions();
    const QString before = m_window->session().database().fileName();

    // Cancel in the file dialog loads nothing; a text file is refused and the database stays.
    chosen = std::nullopt;
    restoreButton->click();
    EXPECT_EQ(prompts, QStringList {u"Open Session to load"_s});
    EXPECT_FALSE(m_window->restoreCommand().lastResult().has_value());
    QFile text(QDir(m_dir.path()).filePath(u"notes.txt"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database\r\n");
    text.close();
    chosen = text.fileName();
    restoreButton->click();
    EXPECT_FALSE(m_window->restoreCommand().running());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"is not a session database"_s))
        << messages.first().toStdString();
    EXPECT_EQ(m_window->session().database().fileName(), before);
    EXPECT_EQ(restoreButton->text(), u"Restore Session"_s);

    chosen = database;
    restoreButton->click();
    EXPECT_EQ(restoreButton->text(), u"Abort Restore."_s);
    EXPECT_TRUE(setup->windowTitle().startsWith(u"Restoring Session "_s));
    ASSERT_TRUE(waitForRestore());
    EXPECT_TRUE(m_window->restoreCommand().lastResult()->completed);
    EXPECT_EQ(sessionCode(), u"LATE"_s);
    EXPECT_EQ(restoreButton->text(), u"Restore Session"_s);
    EXPECT_EQ(m_window->session().database().fileName(), database);
    EXPECT_FALSE(setup->statusPanel(1).contains(u"\r\n"_s));

    // A click while it runs stops it and frees the button at once; the session that was loaded
    // stays, and the caption names it again once the display has drawn. Whether a progress
    // report reached the caption before the click depends on the machine's load.
    restoreButton->click();
    ASSERT_TRUE(m_window->restoreCommand().running());
    messages.clear();
    tab->SelectSession();
    EXPECT_EQ(messages,
        QStringList {u"Please abort current restore before selecting a different session."_s});
    restoreButton->click();
    EXPECT_EQ(restoreButton->text(), u"Restore Session"_s);
    ASSERT_TRUE(waitForRestore());
    EXPECT_TRUE(m_window->restoreCommand().lastResult()->cancelled);
    EXPECT_EQ(sessionCode(), u"LATE"_s);
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_TRUE(m_window->windowTitle().contains(u"(LATE"_s)) << m_window->windowTitle().toStdString();
    EXPECT_FALSE(m_window->windowTitle().contains(u"Loading Session"_s))
        << m_window->windowTitle().toStdString();
    EXPECT_FALSE(m_window->session().processor().inputBusy().isSet());
}

TEST_F(SetupDatabase, SelectSessionLoadsTheChosenRowOrTheLatest)
{
    const QString database = twoSessions();
    chosen = database;
    restoreButton->click();
    ASSERT_TRUE(waitForRestore());
    ASSERT_EQ(sessionCode(), u"LATE"_s);

    showTable(u"SessionInfo"_s);
    QSqlTableModel *table = tab->selectedTable();
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->rowCount(), 2);
    const auto storedRow = [](QSqlTableModel *rows) {
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->record(row).value(u"SessionCode"_s).toString() != u"LATE"_s)
                return row;
        }
        return -1;
    };
    int firstRow = storedRow(table);
    ASSERT_GE(firstRow, 0);
    const QString firstCode = table->record(firstRow).value(u"SessionCode"_s).toString();
    grid(u"dbgSelectedTable"_s)->setCurrentIndex(table->index(firstRow, 0));
    tab->SelectSession();
    EXPECT_EQ(restoreButton->text(), u"Abort Restore."_s);
    ASSERT_TRUE(waitForRestore());
    EXPECT_EQ(restoreButton->text(), u"Restore Session"_s);
    EXPECT_EQ(sessionCode(), firstCode);
    EXPECT_EQ(m_window->session().database().fileName(), database) << "the database stays";
    {
        const QMutexLocker guard(&lock());
        EXPECT_GT(model().LiveCompetitors.length(), 0);
    }

    // An empty StartDateTime takes the latest session.
    setupDatabaseExec(database,
        u"UPDATE SessionInfo SET StartDateTime = NULL WHERE SessionCode = '"_s + firstCode
            + u"'"_s);
    showTable(u"SessionInfo"_s);
    table = tab->selectedTable();
    firstRow = storedRow(table);
    grid(u"dbgSelectedTable"_s)->setCurrentIndex(table->index(firstRow, 0));
    tab->SelectSession();
    ASSERT_TRUE(waitForRestore());
    EXPECT_EQ(sessionCode(), u"LATE"_s);
}

TEST_F(SetupDatabase, MergeSessionsAppendsAndNamesTheTablesItCannotFind)
{
    const QString other = replayDemo(u"other"_s);
    setupDatabaseExec(other, u"CREATE TABLE Notes (Text VARCHAR(20))"_s);
    QSqlQuery count(m_window->session().database().connection());
    const auto sessionRows = [&count] {
        count.exec(u"SELECT count(*), count(DISTINCT IDX) FROM Session"_s);
        count.next();
        return std::pair(count.value(0).toInt(), count.value(1).toInt());
    };
    const int before = sessionRows().first;

    chosen = other;
    setup->findChild<QPushButton *>(u"btnMergeSessions"_s)->click();
    EXPECT_EQ(prompts.last(), u"Merge Sessions"_s);
    EXPECT_EQ(
        messages, (QStringList {u"ERROR, could not find table Notes"_s, u"Database merged."_s}));
    const int added = sessionRows().first - before;
    EXPECT_GT(added, 0);
    EXPECT_EQ(setup->windowTitle(),
        u"Database "_s + other + u" merged with current database "_s
            + m_window->session().database().fileName());

    messages.clear();
    setup->findChild<QPushButton *>(u"btnMergeSessions"_s)->click();
    EXPECT_EQ(messages.last(), u"Database merged."_s);
    EXPECT_EQ(sessionRows(), std::pair(before + 2 * added, before + 2 * added))
        << "each with a new IDX";
}

// A session file with a damaged page, or with bytes flipped, is never merged or restored in part:
// both fail naming what could not be read, and the live session and its file stay as they were.
TEST_F(SetupDatabase, DamagedSessionFilesAreNeitherMergedNorRestored)
{
    chosen = replayDemo(u"live"_s);
    const QString live = *chosen;
    restoreButton->click();
    ASSERT_TRUE(waitForRestore());
    ASSERT_TRUE(m_window->restoreCommand().lastResult()->completed);
    const auto tableRows = [this] {
        QSqlQuery count(m_window->session().database().connection());
        QStringList rows;
        for (const QString &table : {u"Session"_s, u"SessionLog"_s, u"SectionLog"_s})
            rows << table + u':'
                    + (count.exec(u"SELECT count(*) FROM "_s + table) && count.next()
                            ? count.value(0).toString()
                            : u"?"_s);
        return rows;
    };
    const auto modelShape = [this] {
        const QMutexLocker guard(&lock());
        int64_t laps = 0;
        for (int32_t car = 0; car < model().LiveCompetitors.length(); ++car)
            laps += model().LiveCompetitors[car].LapList.length();
        return std::tuple(
            model().LiveSessionInfo.SessionCode, model().LiveCompetitors.length(), laps);
    };
    const QStringList rowsBefore = tableRows();
    const auto shapeBefore = modelShape();

    const QString zeroed = replayDemo(u"zeroed"_s);
    ASSERT_NE(zeroMiddleLeafPage(zeroed, u"SectionLog"_s), 0u);
    const QString flipped = replayDemo(u"flipped"_s);
    flipBytes(flipped, 50);

    for (const QString &damaged : {zeroed, flipped}) {
        SCOPED_TRACE(damaged.toStdString());
        chosen = damaged;
        messages.clear();
        setup->findChild<QPushButton *>(u"btnMergeSessions"_s)->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(u"Database not merged: "_s))
            << messages.first().toStdString();
        // Flipped bytes that land in the schema's pages keep the file from opening at all.
        EXPECT_TRUE(messages.first().contains(u"could not be read"_s)
            || messages.first().contains(u"integrity check"_s)
            || messages.first().contains(u"malformed"_s))
            << messages.first().toStdString();
        EXPECT_EQ(tableRows(), rowsBefore);

        messages.clear();
        restoreButton->click();
        ASSERT_TRUE(waitForRestore());
        EXPECT_FALSE(m_window->restoreCommand().lastResult()->completed);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(u"damaged"_s)
            || messages.first().contains(u"malformed"_s))
            << messages.first().toStdString();
        EXPECT_EQ(m_window->session().database().fileName(), live);
        EXPECT_EQ(tableRows(), rowsBefore);
        EXPECT_EQ(modelShape(), shapeBefore);
        EXPECT_EQ(restoreButton->text(), u"Restore Session"_s);
    }
    // The page's damage names its table and how far the read got.
    chosen = zeroed;
    messages.clear();
    setup->findChild<QPushButton *>(u"btnMergeSessions"_s)->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"table SectionLog could not be read after "_s))
        << messages.first().toStdString();

    // Select Session on a session database damaged under the program keeps the field it had.
    ASSERT_NE(zeroMiddleLeafPage(live, u"SectionLog"_s), 0u);
    messages.clear();
    tab->SelectSession();
    ASSERT_TRUE(waitForRestore());
    EXPECT_FALSE(m_window->restoreCommand().lastResult()->completed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(u"table SectionLog could not be read after "_s))
        << messages.first().toStdString();
    EXPECT_EQ(modelShape(), shapeBefore);
    EXPECT_EQ(restoreButton->text(), u"Restore Session"_s);
}

TEST_F(SetupDatabase, CustomQueryShowsRowsTellsChangesAndKeepsTheTextOnFailure)
{
    restoreKeptDemoRace();
    turnTo(u"tabCustomQuery"_s);
    setup->show();

    runQuery(u"select Number from Session"_s);
    QAbstractItemModel *rows = tab->customQuery();
    ASSERT_NE(rows, nullptr);
    EXPECT_GT(rows->rowCount(), 0);
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    runQuery(u"SELECT Number FROM Session"_s);
    EXPECT_GT(tab->customQuery()->rowCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
    setup->resize(815, 583);
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabDatabase"_s));
    runQuery(
        u"select Rank, Number, Class, Laps, LapTime, FastTime, Status from Session order by Rank"_s);
    EXPECT_TRUE(messages.isEmpty());
    tab->mnuResizeGridClick();
    QTest::qWait(50);
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_database_custom.png"_s));

    // A failure says why; a schema write is refused before it runs.
    for (const auto &[text, message] : {std::pair(u"select Nope from Session"_s,
                                            u"Error opening SQL Query. Please confirm Query.\n"
                                            "no such column: Nope"_s),
             std::pair(u"UPDATE Nowhere SET A = 1"_s,
                 u"Error executing SQL Query. Please confirm Query.\nno such table: Nowhere"_s),
             std::pair(u"PRAGMA writable_schema=ON"_s,
                 u"Error executing SQL Query. Please confirm Query.\nThe statement was refused: "
                 "the pragma writable_schema may change the database."_s)}) {
        messages.clear();
        runQuery(text);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(message)) << messages.first().toStdString();
        EXPECT_EQ(setup->findChild<QLineEdit *>(u"edtCustomQuery"_s)->text(), text);
    }

    // A row statement tells how many rows it changed.
    const int cars = [this] {
        QSqlQuery count(m_window->session().database().connection());
        return count.exec(u"SELECT count(*) FROM Session"_s) && count.next()
            ? count.value(0).toInt()
            : -1;
    }();
    ASSERT_GT(cars, 1);
    messages.clear();
    runQuery(u"UPDATE Session SET Number = Number"_s);
    EXPECT_EQ(messages, QStringList {QString::number(cars) + u" rows changed."_s});
    // Its answer takes the focus out of the box: the statement does not run again.
    emit setup->findChild<QLineEdit *>(u"edtCustomQuery"_s)->editingFinished();
    EXPECT_FALSE(tab->customStatementRunning());
    EXPECT_EQ(messages.size(), 1);
    messages.clear();
    runQuery(u"DELETE FROM Session"_s);
    EXPECT_EQ(messages, QStringList {QString::number(cars) + u" rows changed."_s});
    EXPECT_TRUE(questions.isEmpty());
    runQuery(u"select count(*) from Session"_s);
    ASSERT_EQ(tab->customQuery()->rowCount(), 1);
    EXPECT_EQ(tab->customQuery()->index(0, 0).data().toInt(), 0);
}

// The rows of a query over one table are edited, inserted and deleted through the navigator and
// the grid, and reach the session database when posted; other rows say why they stay read-only.
TEST_F(SetupDatabase, CustomQueryRowsOfOneTableAreEditedInPlace)
{
    restoreKeptDemoRace();
    turnTo(u"tabCustomQuery"_s);
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabDatabase"_s));
    setup->show();
    auto *navigator = setup->findChild<QWidget *>(u"DBNavigatorCustom"_s);
    const auto button
        = [navigator](const QString &name) { return navigator->findChild<QToolButton *>(name); };
    QTableView *view = grid(u"dbgCustomQuery"_s);
    const auto database = [this](const QString &sql) {
        QStringList found;
        QSqlQuery rows(m_window->session().database().connection());
        EXPECT_TRUE(rows.exec(sql)) << sql.toStdString();
        while (rows.next())
            found.append(rows.value(0).toString());
        return found;
    };
    // Types text into the cell as a user does: Edit, the text, Enter.
    const auto typeInto = [&](int row, int column, const QString &text) {
        view->setCurrentIndex(view->model()->index(row, column));
        button(u"nbEdit"_s)->click();
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
        ASSERT_NE(editor, nullptr) << "no editor open";
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate keeps what was typed once the key has been handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->indexWidget(view->currentIndex()); }));
    };
    const auto waitForPost = [this] {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->customStatementRunning(); }, vantrel::test::EventDeadlineMs));
    };

    // Read-only rows keep the editing buttons off and say why.
    auto *state = setup->findChild<QLabel *>(u"labCustomState"_s);
    ASSERT_NE(state, nullptr);
    for (const auto &[text, why] :
        {std::pair(u"SELECT Number, Driver FROM SessionLog"_s,
             u"Read only: it does not show the key IDX of SessionLog that finds its rows."_s),
            std::pair(u"SELECT Class, count(*) FROM Session GROUP BY Class"_s,
                u"Read only: its column count(*) is worked out, not read from a table."_s),
            std::pair(u"SELECT s.IDX, s.Number FROM Session s JOIN SessionInfo i "
                      "ON i.SessionCode = s.SessionCode"_s,
                u"Read only: it reads more than one table."_s)}) {
        runQuery(text);
        ASSERT_GT(tab->customQuery()->rowCount(), 0) << text.toStdString();
        EXPECT_EQ(state->text(), why);
        for (const QString &name : {u"nbInsert"_s, u"nbDelete"_s, u"nbEdit"_s, u"nbPost"_s})
            EXPECT_FALSE(button(name)->isEnabled()) << name.toStdString();
        EXPECT_FALSE(
            tab->customQuery()->flags(tab->customQuery()->index(0, 1)) & Qt::ItemIsEditable);
    }

    const QStringList before = database(u"SELECT Driver FROM SessionLog ORDER BY IDX"_s);
    ASSERT_GT(before.size(), 3);
    runQuery(u"SELECT IDX, Number, Driver, Laps FROM SessionLog ORDER BY IDX"_s);
    EXPECT_TRUE(state->text().isEmpty());
    QAbstractItemModel *rows = tab->customQuery();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const QString &name :
        {u"nbInsert"_s, u"nbDelete"_s, u"nbEdit"_s, u"nbPost"_s, u"nbCancel"_s})
        EXPECT_TRUE(button(name)->isEnabled()) << name.toStdString();
    EXPECT_FALSE(rows->flags(rows->index(0, 0)) & Qt::ItemIsEditable) << "the key stays";
    const QString firstKey = rows->index(0, 0).data().toString();
    const QString secondKey = rows->index(1, 0).data().toString();

    // Cancel drops what was typed; nothing reaches the database.
    typeInto(0, 2, u"Nobody"_s);
    EXPECT_EQ(rows->index(0, 2).data().toString(), u"Nobody"_s);
    button(u"nbCancel"_s)->click();
    EXPECT_EQ(rows->index(0, 2).data().toString().toStdString(), before.at(0).toStdString());

    // A value of the wrong kind is refused with a message; a text longer than its column is cut
    // to the column's width.
    const QString lapsBefore = rows->index(0, 3).data().toString();
    typeInto(0, 3, u"abc"_s);
    EXPECT_EQ(messages, QStringList {u"Laps takes whole numbers only: \"abc\" is not one."_s});
    EXPECT_EQ(rows->index(0, 3).data().toString(), lapsBefore);
    messages.clear();
    typeInto(0, 2, QString(80, u'x'));
    EXPECT_EQ(rows->index(0, 2).data().toString(), QString(50, u'x'));
    button(u"nbCancel"_s)->click();
    EXPECT_EQ(rows->index(0, 2).data().toString().toStdString(), before.at(0).toStdString());

    // "-" asks first; a deletion and the edits pending beside it wait for Post or Cancel.
    typeInto(0, 2, u"Pending"_s);
    view->setCurrentIndex(rows->index(1, 1));
    button(u"nbDelete"_s)->click();
    EXPECT_EQ(questions, QStringList {u"Delete record?"_s});
    EXPECT_EQ(rows->index(1, 0).data().toString(), secondKey); // answered No
    answer = QuestionAnswer::Yes;
    button(u"nbDelete"_s)->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_NE(rows->index(1, 0).data().toString(), secondKey);
    EXPECT_FALSE(tab->customStatementRunning());
    EXPECT_EQ(database(u"SELECT Driver FROM SessionLog ORDER BY IDX"_s), before);
    button(u"nbCancel"_s)->click();
    EXPECT_EQ(rows->index(1, 0).data().toString(), secondKey);
    EXPECT_EQ(rows->index(0, 2).data().toString().toStdString(), before.at(0).toStdString());
    EXPECT_EQ(database(u"SELECT Driver FROM SessionLog ORDER BY IDX"_s), before);

    // An edit, a new row and the deletion of the second row, posted together.
    typeInto(0, 2, u"O'Brien \"Jr\""_s);
    typeInto(0, 3, u"41"_s);
    view->setCurrentIndex(rows->index(2, 1));
    button(u"nbInsert"_s)->click();
    ASSERT_NE(view->indexWidget(rows->index(2, 1)), nullptr) << "the new row is open to typing";
    QTest::keyClick(view->indexWidget(rows->index(2, 1)), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->indexWidget(rows->index(2, 1)); }));
    ASSERT_EQ(rows->index(2, 0).data().toString(), QString());
    typeInto(2, 1, u"999"_s);
    typeInto(2, 2, u"New Driver"_s);
    view->setCurrentIndex(rows->index(1, 1));
    button(u"nbDelete"_s)->click();
    button(u"nbPost"_s)->click();
    waitForPost();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(database(u"SELECT Driver || '/' || Laps FROM SessionLog WHERE IDX = "_s + firstKey)
                  .join(u'|')
                  .toStdString(),
        "O'Brien \"Jr\"/41");
    EXPECT_TRUE(database(u"SELECT IDX FROM SessionLog WHERE IDX = "_s + secondKey).isEmpty());
    EXPECT_EQ(database(u"SELECT Driver FROM SessionLog WHERE Number = '999'"_s),
        QStringList {u"New Driver"_s});
    EXPECT_EQ(database(u"SELECT count(*) FROM SessionLog"_s),
        QStringList {QString::number(before.size())});
    // The grid shows the rows again as stored, the new one with the key the database gave it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() > 0; }, vantrel::test::EventDeadlineMs));
    EXPECT_EQ(rows->index(0, 2).data().toString(), u"O'Brien \"Jr\""_s);
    EXPECT_NE(rows->index(1, 0).data().toString(), secondKey);
    QTest::qWait(50);
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_custom_edit.png"_s));
}

// A statement that never ends is stopped at its deadline, and a huge answer at its cap, while the
// main thread goes on: its timers keep firing while the statement runs.
TEST_F(SetupDatabase, CustomQueryNeverHoldsTheWindows)
{
    restoreKeptDemoRace();
    turnTo(u"tabCustomQuery"_s);
    setup->show();
    int ticksWhileRunning = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (tab->customStatementRunning())
            ++ticksWhileRunning;
    });
    tick.start(10);
    runQuery(
        u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"_s);
    tick.stop();
    // A statement run on the main thread would leave no turn of the event loop while it runs, so
    // no tick could see it running, however fast or loaded the machine.
    EXPECT_GT(ticksWhileRunning, 0) << "the main thread was held up";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"The query was stopped: it ran longer than"_s))
        << messages.first().toStdString();

    messages.clear();
    runQuery(u"SELECT a.*, b.* FROM LineCrossingLog a, LineCrossingLog b, SessionLog c"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"The query was stopped: it"_s))
        << messages.first().toStdString();
    EXPECT_EQ(tab->customQuery()->rowCount(), 0);

    // Cancel stops a statement under way at once.
    messages.clear();
    auto *edit = setup->findChild<QLineEdit *>(u"edtCustomQuery"_s);
    edit->setText(
        u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(tab->customStatementRunning());
    setup->findChild<QWidget *>(u"DBNavigatorCustom"_s)
        ->findChild<QToolButton *>(u"nbCancel"_s)
        ->click();
    EXPECT_FALSE(tab->customStatementRunning());
    EXPECT_TRUE(messages.isEmpty());
}

// Qt's warnings while the program closes, gathered by a message handler of the test.
QStringList g_closingWarnings;

void gatherClosingWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_closingWarnings.append(text);
}

TEST_F(SetupDatabase, ClosingTheProgramLeavesNoViewOnTheSessionDatabase)
{
    restoreKeptDemoRace();
    showTable(u"Session"_s);
    turnTo(u"tabCustomQuery"_s);
    runQuery(u"SELECT Number FROM Session"_s);
    ASSERT_GT(tab->customQuery()->rowCount(), 0);
    ASSERT_NE(tab->selectedTable(), nullptr);

    g_closingWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&gatherClosingWarning);
    m_window->close();
    setup = nullptr;
    tab = nullptr;
    m_window.reset();
    qInstallMessageHandler(previous);
    for (const QString &warning : g_closingWarnings)
        EXPECT_FALSE(warning.contains(u"still in use"_s)) << warning.toStdString();
}

TEST_F(SetupDatabase, AfterARestoreTheCaptionAndTheTableTitlesReadWhole)
{
    chosen = replayDemo(u"demo"_s);
    setup->resize(815, 583);
    setup->show();
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabDatabase"_s));
    ASSERT_EQ(setup->windowTitle(), u"Settings - Database"_s);
    restoreButton->click();
    EXPECT_EQ(setup->windowTitle(), u"Restoring Session "_s + *chosen);
    ASSERT_TRUE(waitForRestore());
    EXPECT_EQ(setup->windowTitle(), u"Settings - Database"_s);

    // Every column of the table browser is at least as wide as its title needs.
    showTable(u"SessionLog"_s);
    QTableView *table = grid(u"dbgSelectedTable"_s);
    const QHeaderView *header = table->horizontalHeader();
    ASSERT_GT(header->count(), 5);
    for (int column = 0; column < header->count(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        EXPECT_GE(table->columnWidth(column), header->sectionSizeHint(column))
            << table->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
    runQuery(u"SELECT SessionCode, Number, Laps FROM SessionLog"_s);
    turnTo(u"tabCustomQuery"_s);
    tab->mnuResizeGridClick();
    QTableView *custom = grid(u"dbgCustomQuery"_s);
    for (int column = 0; column < 3; ++column)
        EXPECT_GE(custom->columnWidth(column), custom->horizontalHeader()->sectionSizeHint(column));
    turnTo(u"tabTables"_s);
    QTest::qWait(50);
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_after_restore.png"_s));
}

TEST_F(SetupDatabase, PopupAndResizeGridFollowTheActivePage)
{
    restoreKeptDemoRace();
    turnTo(u"tabTables"_s);
    tab->ppmDatabasePopup();
    EXPECT_FALSE(setup->findChild<QAction *>(u"mnuSelectSession"_s)->isVisible()) << "no table yet";
    showTable(u"SessionLog"_s);
    tab->ppmDatabasePopup();
    EXPECT_FALSE(setup->findChild<QAction *>(u"mnuSelectSession"_s)->isVisible());
    showTable(u"sessioninfo"_s);
    tab->ppmDatabasePopup();
    EXPECT_TRUE(setup->findChild<QAction *>(u"mnuSelectSession"_s)->isVisible());
    turnTo(u"tabCustomQuery"_s);
    tab->ppmDatabasePopup();
    EXPECT_FALSE(setup->findChild<QAction *>(u"mnuSelectSession"_s)->isVisible());

    // Resize Grid sizes only the grid of the page shown.
    runQuery(u"SELECT EventName FROM SessionInfo"_s);
    QTableView *custom = grid(u"dbgCustomQuery"_s);
    QTableView *tables = grid(u"dbgSelectedTable"_s);
    custom->setColumnWidth(0, 600);
    tables->setColumnWidth(1, 600);
    tab->mnuResizeGridClick();
    EXPECT_LT(custom->columnWidth(0), 600);
    EXPECT_GT(custom->columnWidth(0), 0);
    EXPECT_EQ(tables->columnWidth(1), 600);
}

TEST_F(SetupDatabase, TablesPageOnTheDemoRace)
{
    restoreDemoRace();
    setup->resize(815, 583);
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabDatabase"_s));
    setup->show();
    showTable(u"SessionLog"_s);
    QSqlTableModel *table = tab->selectedTable();
    ASSERT_NE(table, nullptr);
    EXPECT_GT(table->rowCount(), 0);
    EXPECT_EQ(grid(u"dbgSelectedTable"_s)->model(), table);
    QTest::qWait(50);
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_database_tables.png"_s));

    // Edits reach the database when posted.
    const int column = table->fieldIndex(u"Driver"_s);
    ASSERT_GE(column, 0);
    table->setData(table->index(0, column), u"Edited"_s);
    setup->findChild<QWidget *>(u"DBNavigator_SessionInfo"_s)
        ->findChild<QToolButton *>(u"nbPost"_s)
        ->click();
    QSqlQuery check(m_window->session().database().connection());
    ASSERT_TRUE(
        check.exec(u"SELECT count(*) FROM SessionLog WHERE Driver = 'Edited'"_s) && check.next());
    EXPECT_EQ(check.value(0).toInt(), 1);
}

} // namespace
