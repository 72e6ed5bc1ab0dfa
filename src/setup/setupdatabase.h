#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlTableModel;
class QTabWidget;
class QTableView;
class QToolButton;

namespace vantrel {

class CustomQueryRows;
class TfrmMain;
class TfrmSetup;
class TimeCardQueryRunner;
struct TimeCardQueryOutcome;

// A record navigator over a grid: move to the first, previous, next and last record, and, over an
// editable table, insert, delete, edit, post (write the pending changes), cancel them and
// refresh. Main thread.
class DatabaseNavigator : public QWidget
{
public:
    DatabaseNavigator(const QString &name, QTableView *grid, QWidget *parent);

    // The model the grid shows now; an editable one enables the editing buttons.
    void attach(QSqlTableModel *table);
    void attach(QAbstractItemModel *rows, bool editable = false);
    // What Refresh runs; by default the table is read again.
    std::function<void()> refresh;
    // What Cancel runs over rows that are not a table: the statement under way stops, or the
    // pending changes are dropped.
    std::function<void()> cancel;
    // What Post runs over editable rows that are not a table: their changes are written.
    std::function<void()> postRows;
    // Cancel is offered while a statement runs.
    void setRunning(bool running);

    QToolButton *button(const QString &name) const;

private:
    void move(int row);
    void post();

    QTableView *m_grid;
    QPointer<QSqlTableModel> m_table;
    QPointer<QAbstractItemModel> m_model;
    bool m_editable = false;
};

// The setup window's Database tab (`tabDatabase`): restore a session from a file or from a row of
// SessionInfo through the program's restore command, merge another session database into the
// open one, browse and edit its tables, run the user's own statement. It keeps no settings. Owned
// by the setup window; main thread, on the main thread's session connection (taken afresh for
// each use, as a restore or a new session switches the file under it).
class SetupDatabaseTab : public QObject
{
public:
    SetupDatabaseTab(TfrmSetup &setup, TfrmMain &main, QWidget *page, QTabWidget *tables);

    // The tab is shown: the table list of the session database.
    void tabDatabaseShow();
    // Restore Session, or its abort while a restore started here runs.
    void btnSelectDatabaseClick();
    // Restores the session of the shown SessionInfo row (the latest for an empty StartDateTime).
    void SelectSession();
    // Merges a chosen session database into the open one.
    void MergeSessions();
    // Shows the table named in the combo box, when the database has one of that name.
    void cbxTablesChange();
    // Runs the statement of the custom query box.
    void UpdateCustomQuery();
    // Enter in the custom query box runs it; true when the key was taken.
    bool edtCustomQueryKeyDown(int key);
    // The popup opens: Select Session only on the Tables page while SessionInfo is shown.
    void ppmDatabasePopup();
    // Sizes the columns of the active page's grid to their contents.
    void mnuResizeGridClick();

    // Empties both grids and drops their models and the query's connection.
    void releaseViews();
    QMenu *popup() const { return m_ppmDatabase; }
    QSqlTableModel *selectedTable() const { return m_selectedTable; }
    QAbstractItemModel *customQuery() const;
    // The statement of the custom query box is still running; Cancel stops it.
    bool customStatementRunning() const;
    void cancelCustomStatement();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTables(QWidget *page);
    void buildCustom(QWidget *page);
    void setRestoreCaption(const QString &caption);
    void restoreEnded();
    void customStatementDone(const TimeCardQueryOutcome &outcome);
    // Post and Cancel on the custom query's navigator.
    void postCustomChanges();
    void cancelCustomChanges();
    void customChangesDone(const TimeCardQueryOutcome &outcome);

    TfrmSetup &m_setup;
    TfrmMain &m_main;
    QWidget *m_page;
    QTabWidget *m_pgDatabaseTables;
    QPushButton *m_btnSelectDatabase = nullptr;
    QPushButton *m_btnMergeSessions = nullptr;
    QComboBox *m_cbxTables = nullptr;
    DatabaseNavigator *m_tableNavigator = nullptr;
    QTableView *m_dbgSelectedTable = nullptr;
    QLineEdit *m_edtCustomQuery = nullptr;
    QLabel *m_labCustomQuery = nullptr;
    DatabaseNavigator *m_customNavigator = nullptr;
    QTableView *m_dbgCustomQuery = nullptr;
    QLabel *m_labCustomState = nullptr; // why the rows shown cannot be edited
    QMenu *m_ppmDatabase = nullptr;
    QAction *m_mnuSelectSession = nullptr;
    QAction *m_mnuResizeGrid = nullptr;
    QString m_captionBeforeRestore; // the window's caption while a restore names its file
    QSqlTableModel *m_selectedTable = nullptr;
    QString m_selectedTableName; // as the database spells it
    CustomQueryRows *m_customQuery = nullptr;
    TimeCardQueryRunner *m_statementRunner = nullptr;
    QString m_customStatementText; // the text last run: leaving the box runs only another one
};

} // namespace vantrel
