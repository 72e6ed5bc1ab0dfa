#pragma once

#include "analysis/timecard/timecardcolumns.h"
#include "analysis/timecard/timecardfill.h"
#include "analysis/timecard/timecardformat.h"
#include "shell/windowopencommands.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QDateTime;
class QMenu;
class QTableView;

namespace vantrel {

class GridTableModel;
class IniFile;
class PrintCanvas;
class TfrmMain;
class TimeCardQueryRunner;
struct TimeCardQueryOutcome;

// A time card: the laps of one car, a list of cars or every car, one row per lap, from the
// card's work table (a temporary table on the main thread's session connection). Its fills read
// the session model under InputLock and hand the formatted cells to the grid's model, which
// paints them without the lock. The start-up card (Tag -1, "frmTimeCard") is never filled; the
// cards ShowTimeCard makes are numbered from 1 and named "frmTimeCard_" + Tag, the section of
// their docking state and menu checks. Owned by the main window; main thread only.
class TfrmTimeCard : public QWidget, public TimeCardView
{
    Q_OBJECT

public:
    TfrmTimeCard(TfrmMain &main, int32_t tag, QWidget *parent = nullptr);
    ~TfrmTimeCard() override;

    // What the main window's time card command drives.
    QWidget *widget() override { return this; }
    TimeCardState state() const override;
    void refreshTimeCard() override; // every car, for a card with Show All Cars
    void refresh() override; // the Refresh item
    void setLiveUpdate(bool on) override;
    void compare2Laps() override;

    int32_t tag() const { return m_data.Tag; }
    // The car-list text ShowTimeCard opened the card with; empty once the card was hidden.
    QString CarListText;
    const TimeCardData &data() const { return m_data; }
    bool IsFilling() const { return m_data.IsFilling; }
    const TimeCardSort &sort() const { return m_sort; }

    QTableView *grid() const { return m_grid; }
    GridTableModel *gridModel() const { return m_model; }
    QMenu *popupMenu() const { return m_menu; }
    QAction *item(const QString &name) const;

    // Prepares the card for display and, with the Refresh item as sender, refills every car.
    void FormShow(QObject *sender);
    // Fills the card for a car list ("12,15"; empty: every car) and shows the rows.
    void RefreshTimeCard(const QString &carList);
    void AddCarToCard(const QString &carNumber);
    void UpdateCarList();
    void UpdateMenuItem(QAction *sender);
    // An empty file name and no INI file: the program settings file.
    void LoadLayout(const QString &fileName, const IniFile *ini);
    void SaveLayout(const QString &fileName, IniFile *ini);
    void UnDock();
    bool docked() const;

    void ResetColumns();
    void ToggleAllSections();
    void HideColumn();
    void SelectIndex(int column);
    void setSelectedColumn(int column);
    int selectedColumn() const { return m_selectedColumn; }

    // Print onto a canvas: the page frame with "<caption> <event>-<second> (Printed at:...)".
    void printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt);
    QString printTitle(const QDateTime &printedAt);
    void mnuPrintClick();
    void mnuSaveCSVClick();
    // Writes every row of the work table, filter or not.
    void saveCsv(const QString &fileName);
    void CopyToClipboard();
    void CopyImageToClipboard();
    void mnuSetFontClick();
    void mnuCloseClick();

    // Custom Query: asks for the query (the last one offered again) and shows its rows in place
    // of the work table; an empty answer shows the work table again. Queries only read.
    void setCustomQuery();
    // The filters offer their query text to setCustomQuery.
    void mnuP2PLapsClick();
    void NonP2PLaps();
    void GreenLaps();
    void NonGreenLaps();
    void TopLapsFilter();
    // Two cars around a moment of the session: asks for the cars and the elapsed time, refills
    // the card with both and narrows its rows to the laps around that moment.
    void Compare2Laps();
    // The query text of Custom Query, and whether the grid shows its rows.
    const QString &queryText() const { return m_querySql; }
    bool queryShown() const { return m_queryShown; }
    bool queryRunning() const;

    // Opens or brings forward the card of a car list; set by TimeCardWindows. Compare 2 Laps on
    // a card without a work table runs on the card "X" it opens.
    std::function<TfrmTimeCard *(const QString &carList)> openCard;

    // The setup dialog's time-card tab, shown again after an option change; empty until that
    // dialog exists.
    static void setSetupTabHook(std::function<void()> hook);

    // The shared column-set file of every card's grid.
    QString columnSetFile() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void fill(const QString &carList);
    void reload();
    void showRows(TimeCardShownRows rows);
    void showQueryRows(TimeCardShownRows rows);
    // Starts Custom Query's text read-only on a thread of its own; the rows follow in queryDone.
    // A refused, failing or stopped run keeps the rows shown and, with tell, shows the message.
    // A run stopped at a limit is not repeated by the refresh until the text changes.
    void runQuery(bool tell);
    void queryDone(const TimeCardQueryOutcome &outcome, bool tell);
    void offerQuery(const QString &sql);
    void dropWorkTable();
    // Every change of session: nothing of the session before stays, drawn or not.
    void sessionReplaced();
    void applyFirstShowWidths();
    void loadColumnSet();
    bool checked(const QString &name) const;
    void check(const QString &name, bool on);
    TimeCardColumnOptions columnOptions() const;
    std::unique_ptr<QTableView> datasetView(bool wholeTable);

    TfrmMain &m_main;
    TimeCardData m_data;
    TimeCardSort m_sort;
    QTableView *m_grid = nullptr;
    GridTableModel *m_model = nullptr;
    QMenu *m_menu = nullptr;
    int m_selectedColumn = -1;
    QStringList m_fields; // the shown rows' fields at the last refresh
    QString m_querySql; // Custom Query's text; kept from one query to the next
    bool m_queryShown = false; // the grid shows the query's rows (mnuCustomQuery)
    TimeCardShownRows m_queryRows; // the rows of the last run of the query
    std::unique_ptr<TimeCardQueryRunner> m_queryRunner;
    QString m_queryStopped; // a text whose last run was stopped at a limit
};

} // namespace vantrel
