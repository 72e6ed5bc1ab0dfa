/*
 * Lays out timing-line monitors side by side, each a group box with line buttons, a label and a
 * grid. Choosing a line fills the monitor's table from the session model, syncCells copies new
 * table rows into the grid's cell model, and a proxy over those cells filters by team car and
 * orders by elapsed time. A table row and its cell row share one index, which lets the proxy judge
 * a cell row by looking up the table. Copying and deleting act on the monitor that LastClicked
 * points into, so a press must have been recorded first. Saved layouts rebuild the same list,
 * monitor by monitor.
 */
#include "windows/tfrmtimelineaudit.h"

#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/columnset.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/menustates.h"
#include "shell/programsettings.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TimeLineAuditFormName = u"frmTimeLineAudit"_s;
const QString TimeLineAuditCaptionText = u"Time Line Audit"_s;
const QString TimeLineAuditSection = u"TimeLineAudit"_s;
const QString TimeLineAuditColumnFile = u"TimeLineAudit.dbg"_s;

AnalysisWindowTraits timeLineAuditTraits()
{
    AnalysisWindowTraits traits
        = MonitorWindowTraits(TimeLineAuditFormName, TimeLineAuditCaptionText);
    traits.designSize = QSize(693, 322);
    traits.imageCopyCaption = u"Copy Image to Clipboard"_s;
    return traits;
}

// "Team Car Only" and, after a double click, the order by elapsed time, over a monitor's cells;
// the rows themselves come from the monitor's table.
class TimeLineAuditProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The same table object the monitor's State holds, so rows appended there are seen here
    // without another assignment. Null until SelectTimeLine has chosen a line.
    std::shared_ptr<TimeLineTable> table;
    bool teamCarOnly = false;
    QString teamCar;

    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        // With no table, or for a cell row beyond it, there is no car to test, so the row shows
        // only while the team filter is off.
        if (!table || sourceRow < 0 || size_t(sourceRow) >= table->rows().size())
            return !teamCarOnly;
        return TimeLineRowShown(table->rows()[size_t(sourceRow)], teamCarOnly, teamCar);
    }
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        if (!table)
            return left.row() < right.row();
        const auto &rows = table->rows();
        // Compares the stored times rather than the cell texts, whatever column is sorted. A row
        // outside the table gets INT64_MAX and sorts last.
        const auto elapsed = [&rows](int row) {
            return size_t(row) < rows.size() ? rows[size_t(row)].ElapsedTime : INT64_MAX;
        };
        return elapsed(left.row()) < elapsed(right.row());
    }
};

bool timeLineAuditHasControlCharacters(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

TfrmTimeLineAudit::TfrmTimeLineAudit(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, timeLineAuditTraits(), owner)
{
    // The monitors take the window; the frame's own grid is not used.
    grid()->hide();
    addItems();
}

TfrmTimeLineAudit::~TfrmTimeLineAudit() = default;

void TfrmTimeLineAudit::addItems()
{
    QMenu *menu = popupMenu();
    menu->clear();
    const auto add = [this, menu](const QString &name, const QString &caption, const QString &keys,
                         auto handler) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        if (!keys.isEmpty()) {
            // A shortcut works only once its action belongs to a widget, hence addAction on the
            // window as well as the menu. The context lets the keys work while a child such as a
            // grid has the focus.
            action->setShortcut(QKeySequence(keys));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(u"mnuAddMonitor"_s, u"Add Monitor"_s, QString(), [this] { AddMonitor(); });
    add(u"mnuDeleteMonitor"_s, u"Delete Monitor"_s, QString(), [this] { DeleteMonitor(); });
    add(u"SaveLayout1"_s, u"Save Layout"_s, QString(), [this] { SaveLayout(); });
    add(u"LoadLayout1"_s, u"Load Layout"_s, QString(), [this] { LoadLayout(); });
    menu->addSeparator()->setObjectName(u"N1"_s);
    add(u"mnuTeamCarOnly"_s, u"Team Car Only"_s, QString(), [this] {
        toggleMenuItem();
    })->setCheckable(true);
    add(u"mnuCopyDataToClipboard"_s, u"Copy Data To Clipboard"_s, u"Ctrl+C"_s,
        [this] { CopyDataToClipboard(); });
    add(u"mnuCopyImagetoClipboard"_s, u"Copy Image to Clipboard"_s, u"Ctrl+Shift+C"_s,
        [this] { CopyImagetoClipboard(); });
    add(u"mnuClearData"_s, u"Clear Data"_s, QString(), [this] { ClearData(false); });
    QAction *onTop
        = add(u"mnuStayOnTop"_s, u"Stay On Top"_s, QString(), [this] { toggleMenuItem(); });
    onTop->setCheckable(true);
    // setChecked emits toggled but not triggered, so toggleMenuItem does not run during
    // construction. The window flag follows when compute calls it.
    onTop->setChecked(true);
}

QStringList TfrmTimeLineAudit::timeLineNames() const
{
    // Copies the names while holding InputLock, so callers can build buttons from them after the
    // lock is released.
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    QStringList names;
    const auto &lines = session.model().TrackData.TimeLines;
    for (int64_t i = 0; i < lines.length(); ++i)
        names.append(lines[i].Name);
    return names;
}

TimeLineCellOptions TfrmTimeLineAudit::cellOptions() const
{
    TimeLineCellOptions o;
    // The unit last read from the session by SelectTimeLine or SelectCell; 1 before either has
    // read it.
    o.TimeUnit = m_timeUnit;
    o.SelectedCar = SelectedCar;
    o.TeamCarColor = m_main.settings().Colors.TeamCar;
    return o;
}

int TfrmTimeLineAudit::monitorOf(const QWidget *control) const
{
    // Climbs from the control to its nearest group box and finds that box in the list, so a label,
    // button, grid or the box itself gives the same index. Null or a control outside the monitors
    // gives -1. The index holds only until the list changes.
    const QWidget *box = control;
    while (box && !qobject_cast<const QGroupBox *>(box))
        box = box->parentWidget();
    for (size_t i = 0; i < MonitorList.size(); ++i) {
        if (box && MonitorList[i].Box == box)
            return int(i);
    }
    return -1;
}

void TfrmTimeLineAudit::makeLineButtons(TTimeLineMonitor &monitor)
{
    const QStringList names = timeLineNames();
    // Buttons beyond a shrunken list leave the array but stay on the group box.
    if (monitor.LineButtons.size() > size_t(names.size()))
        monitor.LineButtons.resize(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        // Existing buttons are reused by position, and a new one is made only when i reaches the
        // end of the array. The click handler passes the button itself, so a relabelled button
        // chooses the line it shows now.
        if (size_t(i) == monitor.LineButtons.size()) {
            auto *button = new QPushButton(monitor.Box);
            connect(
                button, &QPushButton::clicked, this, [this, button] { SelectTimeLine(button); });
            monitor.LineButtons.push_back(button);
        }
        QPushButton *button = monitor.LineButtons[size_t(i)];
        button->setObjectName(u"LineButton"_s + QString::number(i));
        // Buttons sit edge to edge, 20 pixels wide: button 3 starts at x = 60.
        button->setGeometry(20 * i, 10, 20, button->sizeHint().height());
        button->setText(names.at(i));
        button->show();
    }
}

void TfrmTimeLineAudit::AddMonitor()
{
    // Ends up just right of the last monitor kept, or 0 when there is none. The loop also drops
    // monitors without a line name before the new one is placed.
    int left = 0;
    for (size_t i = 0; i < MonitorList.size();) {
        const TTimeLineMonitor &monitor = MonitorList[i];
        if (monitor.State.LineName.isEmpty()) {
            monitor.Box->hide();
            monitor.Box->deleteLater();
            MonitorList.erase(MonitorList.begin() + std::ptrdiff_t(i));
            // The next monitor has moved into position i, so i must not advance here.
            continue;
        }
        if (monitor.State.LineName == TimeLineWaiting)
            return; // one monitor at a time waits for its line
        // QRect::right() is the last pixel inside: a box at 0 with width 275 gives 274, and the
        // next one starts at 275.
        left = monitor.Box->geometry().right() + 1;
        ++i;
    }
    TTimeLineMonitor monitor;
    const int index = int(MonitorList.size());
    monitor.Box = new QGroupBox(this);
    monitor.Box->setObjectName(u"TimeLineMonitor"_s + QString::number(index));
    SetWindowTag(monitor.Box, index);
    const int width = MonitorList.empty() ? 275 : MonitorList.front().Box->width();
    monitor.Box->setGeometry(left, 0, width, height());
    monitor.Box->installEventFilter(this);

    monitor.LineLabel = new QLabel(TimeLineWaiting, monitor.Box);
    monitor.LineLabel->setObjectName(u"LineLabel"_s);
    QFont labelFont = monitor.LineLabel->font();
    labelFont.setPointSize(20);
    monitor.LineLabel->setFont(labelFont);
    monitor.LineLabel->adjustSize();
    monitor.LineLabel->move(monitor.Box->contentsRect().width() - 50, 10);
    monitor.LineLabel->installEventFilter(this);

    makeLineButtons(monitor);

    monitor.Grid = MakeGridView(monitor.Box);
    monitor.Grid->setObjectName(u"Grid"_s);
    monitor.Cells = GridModelOf(monitor.Grid);
    monitor.Cells->setFieldNames(TimeLineFields());
    // Owned by the grid, so it goes when the monitor's box is deleted.
    auto *proxy = new TimeLineAuditProxy(monitor.Grid);
    proxy->setSourceModel(monitor.Cells);
    proxy->setDynamicSortFilter(true);
    monitor.Source = proxy;
    monitor.Grid->setModel(proxy);
    // There is no table yet, so this only creates the titled columns and their first widths. It
    // has to come before the saved column set is loaded, which would otherwise be overwritten.
    syncCells(monitor, true);
    // Mouse events in a table view arrive at its viewport, not at the view, so the filter is
    // installed there.
    monitor.Grid->viewport()->installEventFilter(this);
    // Captures the box and looks the index up at each double click, because deleting a monitor
    // shifts the indexes of those after it.
    connect(monitor.Grid, &QTableView::doubleClicked, this,
        [this, box = monitor.Box](
            const QModelIndex &index) { SelectCell(monitorOf(box), index.row()); });
    // Leaves two pixels under the label: with its bottom at 39, the grid starts at 42. FormResize
    // uses the same distance.
    const int top = monitor.LineLabel->geometry().bottom() + 3;
    monitor.Grid->setGeometry(0, top, monitor.Box->width(), monitor.Box->height() - top);
    monitor.Grid->verticalHeader()->setDefaultSectionSize(
        QFontMetrics(monitor.Grid->font()).height() + 4);
    const QString columnFile = DataFolder() + TimeLineAuditColumnFile;
    if (QFileInfo::exists(columnFile))
        LoadColumnSet(*monitor.Grid, columnFile); // a file that does not fit changes nothing
    monitor.Box->show();
    MonitorList.push_back(std::move(monitor));
    const QRect last = MonitorList.back().Box->geometry();
    // A floating window grows to hold the new box plus 5 pixels: two boxes of 275 end at 549,
    // giving a width of 555. The resize event then shares that width out, 277 each. A docked
    // window keeps its size and only shares it out again.
    if (!docked())
        resize(last.right() + 1 + 5, height());
    else
        FormResize();
}

void TfrmTimeLineAudit::DeleteMonitor()
{
    // The monitor to delete is the one last pressed; without one nothing happens.
    const int gone = LastClicked ? monitorOf(LastClicked) : -1;
    if (gone < 0)
        return;
    int x = MonitorList[size_t(gone)].Box->x();
    // Cleared because it points into the box about to be deleted, and later commands would walk up
    // its parents.
    LastClicked = nullptr;
    // Freed once the event that asked for it is done: a double click on the monitor's own label
    // deletes it from inside that label's event.
    MonitorList[size_t(gone)].Box->hide();
    MonitorList[size_t(gone)].Box->deleteLater();
    MonitorList.erase(MonitorList.begin() + gone);
    // Closes the gap and keeps each tag equal to the list index. With boxes of 200 at 0, 200 and
    // 400, deleting the second moves the third to 200 and leaves x at 400, the new window width.
    for (size_t i = size_t(gone); i < MonitorList.size(); ++i) {
        QGroupBox *box = MonitorList[i].Box;
        box->move(x, box->y());
        SetWindowTag(box, int32_t(i));
        x = box->geometry().right() + 1;
    }
    // x is 0 when the only monitor was deleted; the window then keeps its size and FormResize
    // returns at once.
    if (!docked() && x > 0)
        resize(x, height());
    else
        FormResize();
}

void TfrmTimeLineAudit::RefreshLineButtons()
{
    const qsizetype lines = timeLineNames().size();
    for (TTimeLineMonitor &monitor : MonitorList) {
        if (monitor.LineButtons.size() != size_t(lines))
            makeLineButtons(monitor);
    }
    // A refresh that throws is logged here, so compute still goes on to apply the menu states.
    try {
        SelectTimeLine(nullptr);
    } catch (const std::exception &error) {
        qWarning("frmTimeLineAudit: the monitors were not refreshed: %s", error.what());
    }
}

void TfrmTimeLineAudit::compute()
{
    setPalette(m_main.palette());
    // The first showing creates one monitor; later ones bring the existing monitors up to date.
    if (MonitorList.empty())
        AddMonitor();
    else
        RefreshLineButtons();
    toggleMenuItem();
}

void TfrmTimeLineAudit::SelectTimeLine(QPushButton *sender)
{
    // Works in two stages: a sender first sets its own monitor's line, then every monitor is
    // refreshed. A null sender goes straight to the second stage.
    if (sender) {
        const int index = monitorOf(sender);
        // Being on the group box is not enough: makeLineButtons can drop a button from the array
        // while it stays on the box, so the array decides.
        if (index < 0
            || std::find(MonitorList[size_t(index)].LineButtons.begin(),
                   MonitorList[size_t(index)].LineButtons.end(), sender)
                == MonitorList[size_t(index)].LineButtons.end()) {
            ShowUserMessage(
                UserMessageKind::Error, u"TimeLineMonitors not configured correctly."_s);
            return;
        }
        TTimeLineMonitor &monitor = MonitorList[size_t(index)];
        {
            LiveSession &session = m_main.session();
            const QMutexLocker lock(&session.input().InputLock);
            // The qualifier is needed because the member function of the same name hides the free
            // one.
            vantrel::SelectTimeLine(session.model(), m_tables, monitor.State, sender->text());
        }
        monitor.LineLabel->setText(monitor.State.LineName);
        monitor.LineLabel->adjustSize();
        // The proxy needs the new table before syncCells replaces the cells, since filtering and
        // sorting the new rows look them up in it.
        static_cast<TimeLineAuditProxy *>(monitor.Source)->table = monitor.State.Table;
        // The table may be a different one, so its row count says nothing about which cells are
        // already right; everything is rebuilt.
        syncCells(monitor, true);
    }
    std::vector<bool> found;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        // Pointers into MonitorList, valid because the list does not change before the refresh
        // returns.
        std::vector<TimeLineMonitorState *> states;
        for (TTimeLineMonitor &monitor : MonitorList)
            states.push_back(&monitor.State);
        // Without crossings the grids, the team car and the time unit stay as they were.
        if (session.model().LineCrossingList.isEmpty())
            return;
        found = RefreshTimeLineMonitors(session.model(), session.database().connection(), states);
        m_teamCar = session.model().TeamCarInfo.Number;
        m_timeUnit = sessionTimeUnit(session.model());
    }
    for (size_t i = 0; i < MonitorList.size(); ++i) {
        TTimeLineMonitor &monitor = MonitorList[i];
        // A user who has scrolled at least ten rows back keeps the place; otherwise the grid
        // follows the newest rows.
        const QModelIndex current = monitor.Grid->currentIndex();
        // Measured by the current cell and taken before syncCells changes the row count. With 50
        // rows, row 40 is kept and row 41 follows the end; with fewer than ten rows the grid
        // follows the end whatever the current row.
        const bool keep = current.isValid() && current.row() <= monitor.Source->rowCount() - 10;
        syncCells(monitor, false);
        if (i >= found.size() || !found[i])
            continue;
        applyFilter(monitor);
        if (!keep)
            monitor.Grid->scrollToBottom();
    }
}

void TfrmTimeLineAudit::syncCells(TTimeLineMonitor &monitor, bool rebuild)
{
    // Brings the cells level with the table. Normally only rows from CellRows on are appended; a
    // rebuild starts again from empty columns.
    const TimeLineTable *table = monitor.State.Table.get();
    const int32_t rows = table ? int32_t(table->rows().size()) : 0;
    if (rows < monitor.CellRows)
        rebuild = true; // the table was emptied
    CellTable cells;
    if (!rebuild)
        cells = monitor.Cells->cells();
    if (rebuild || cells.columnCount() != int32_t(TimeLineFields().size())) {
        cells = CellTable(0, int32_t(TimeLineFields().size()));
        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            cells.title(c).Text = TimeLineFields().at(c);
            cells.title(c).Style.DrawnText = cells.title(c).Text;
        }
        // Makes the append below start at the table's first row.
        monitor.CellRows = 0;
    }
    if (rows == monitor.CellRows && !rebuild)
        return;
    // Row count before the append, so that only new rows are measured for the column widths.
    const int32_t first = cells.rowCount();
    if (table)
        AppendTimeLineCells(*table, monitor.CellRows, cellOptions(), cells);
    // Read before setCells, after which the two counts are equal and the first fill could no
    // longer be recognised.
    const bool fresh = monitor.Cells->columnCount() != cells.columnCount();
    // A column narrower than a new text (or its title) with the cell margins widens to it; none
    // narrows.
    const QFontMetrics metrics(monitor.Grid->font());
    std::vector<int> widths(size_t(cells.columnCount()), 0);
    for (int32_t c = 0; c < cells.columnCount(); ++c) {
        // The 14 pixels are the cell margins: a text 40 pixels wide needs a column of 54.
        widths[size_t(c)] = metrics.horizontalAdvance(cells.title(c).Text) + 14;
        for (int32_t r = first; r < cells.rowCount(); ++r)
            widths[size_t(c)]
                = std::max(widths[size_t(c)], metrics.horizontalAdvance(cells.at(r, c).Text) + 14);
    }
    monitor.Cells->setCells(std::move(cells));
    monitor.CellRows = rows;
    for (int c = 0; c < int(widths.size()); ++c) {
        if (c == int(TimeLineColumn::ElapsedTime)) {
            if (fresh)
                monitor.Grid->setColumnWidth(c, 0); // kept for the order, not shown
            continue;
        }
        if (fresh || monitor.Grid->columnWidth(c) < widths[size_t(c)])
            monitor.Grid->setColumnWidth(c, widths[size_t(c)]);
    }
}

void TfrmTimeLineAudit::applyFilter(TTimeLineMonitor &monitor)
{
    // The cast holds because AddMonitor, the one place that sets Source, makes it a
    // TimeLineAuditProxy.
    auto *proxy = static_cast<TimeLineAuditProxy *>(monitor.Source);
    const QAction *teamOnly = item(u"mnuTeamCarOnly"_s);
    proxy->teamCarOnly = teamOnly && teamOnly->isChecked();
    proxy->teamCar = m_teamCar;
    // Setting the fields does not tell the proxy anything; the rows change only when it is
    // invalidated.
    proxy->refilter();
}

void TfrmTimeLineAudit::toggleMenuItem()
{
    // Serves both checkable entries and applies both states whichever was clicked. A docked window
    // has no flag of its own to set, so that part is skipped.
    const QAction *onTop = item(u"mnuStayOnTop"_s);
    if (isWindow() && onTop) {
        const bool wanted = onTop->isChecked();
        if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != wanted) {
            // Changing a window flag hides a visible window, so it is shown again. Comparing with
            // the present flag first avoids that when nothing changed.
            const bool wasVisible = isVisible();
            setWindowFlag(Qt::WindowStaysOnTopHint, wanted);
            if (wasVisible)
                show();
        }
    }
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        // Read afresh here because SelectTimeLine returns before updating it while the session has
        // no crossings.
        m_teamCar = session.model().TeamCarInfo.Number;
    }
    for (TTimeLineMonitor &monitor : MonitorList) {
        if (monitor.State.Table)
            applyFilter(monitor);
    }
}

void TfrmTimeLineAudit::ClearData(bool restart)
{
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        std::vector<TimeLineMonitorState *> states;
        for (TTimeLineMonitor &monitor : MonitorList)
            states.push_back(&monitor.State);
        ClearTimeLineTables(session.model(), m_tables, states, restart);
    }
    // No forced rebuild is needed: an emptied table has fewer rows than CellRows, and syncCells
    // then rebuilds by itself.
    for (TTimeLineMonitor &monitor : MonitorList)
        syncCells(monitor, false);
}

void TfrmTimeLineAudit::setTimeLine(QLabel *label)
{
    // Taken before any deletion, since the label's box may leave the list further down.
    const int index = monitorOf(label);
    if (index < 0)
        return;
    const std::optional<QString> answer
        = AskText({u"Select Timeline"_s, u"Enter Timeline"_s, label->text()});
    if (!answer)
        return;
    const QString name = answer->trimmed();
    // A name that would break the track's line list or the settings file is refused.
    if (name.isEmpty() || name == TimeLineWaiting || timeLineAuditHasControlCharacters(name))
        return;
    label->setText(name);
    label->adjustSize();
    // A name the track does not know is added to its lines. The monitor that asked is then
    // deleted, and compute updates the buttons of the others or makes a new monitor if it was the
    // only one.
    if (!timeLineNames().contains(name)) {
        {
            // The lock covers only the insertion and is released before compute, whose refresh
            // takes it again.
            LiveSession &session = m_main.session();
            const QMutexLocker lock(&session.input().InputLock);
            FindOrAddTimeLine(session.model(), name, true);
        }
        DeleteMonitor();
        compute();
    }
    // The deletion may have shortened the list: after the second of two monitors is gone, index 1
    // no longer exists. After an only monitor, index 0 is its replacement.
    if (size_t(index) >= MonitorList.size())
        return;
    for (QPushButton *button : MonitorList[size_t(index)].LineButtons) {
        if (button->text() == name) {
            // click() runs the connected SelectTimeLine before it returns, just as a press by the
            // user would.
            button->click();
            break;
        }
    }
}

void TfrmTimeLineAudit::SelectCell(int monitorIndex, int viewRow)
{
    if (monitorIndex < 0 || size_t(monitorIndex) >= MonitorList.size())
        return;
    TTimeLineMonitor &clicked = MonitorList[size_t(monitorIndex)];
    // The filter and the order make view rows differ from table rows, so the clicked row is mapped
    // back before the table is read.
    const QModelIndex source = clicked.Source->mapToSource(clicked.Source->index(viewRow, 0));
    const TimeLineTable *table = clicked.State.Table.get();
    if (!source.isValid() || !table || size_t(source.row()) >= table->rows().size())
        return;
    const TimeLineRow &row = table->rows()[size_t(source.row())];
    SelectedElapsed = row.ElapsedTime;
    SelectedCar = row.Car;
    int64_t startTime = 0;
    {
        // The lock covers only the start time and the unit; the loop below works on the monitors'
        // own tables.
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        startTime = session.model().LiveSessionInfo.StartTime;
        m_timeUnit = sessionTimeUnit(session.model());
    }
    setWindowTitle(TimeLineAuditCaption(SelectedCar, SelectedElapsed, startTime, m_timeUnit));
    for (TTimeLineMonitor &monitor : MonitorList) {
        syncCells(monitor, true); // the selected car's rows take the team colour
        // Every monitor goes into ascending order of elapsed time, so the times collected next are
        // ascending too.
        monitor.Source->sort(int(TimeLineColumn::ElapsedTime), Qt::AscendingOrder);
        // One time for each visible row in view order, so the position TimeLineAlignRow returns is
        // a view row. A negative result leaves that monitor's place unchanged.
        std::vector<int64_t> elapsed;
        const TimeLineTable *own = monitor.State.Table.get();
        for (int r = 0; own && r < monitor.Source->rowCount(); ++r) {
            const int s = monitor.Source->mapToSource(monitor.Source->index(r, 0)).row();
            elapsed.push_back(own->rows()[size_t(s)].ElapsedTime);
        }
        const int32_t at = TimeLineAlignRow(elapsed, SelectedElapsed);
        if (at < 0)
            continue;
        // The Car column is used because the elapsed time column has zero width.
        const QModelIndex target = monitor.Source->index(at, int(TimeLineColumn::Car));
        monitor.Grid->setCurrentIndex(target);
        // Putting the matching row at the top of each grid brings the same moment to the same
        // height across the monitors.
        monitor.Grid->scrollTo(target, QAbstractItemView::PositionAtTop);
    }
}

void TfrmTimeLineAudit::LoadLayout()
{
    const IniFile ini(m_main.ProgramSettingsFileName());
    const QString &s = TimeLineAuditSection;
    if (!docked())
        move(ini.readInteger(s, u"Left"_s, x()), ini.readInteger(s, u"Top"_s, y()));
    const int n = ini.readInteger(s, u"Monitors"_s, 1);
    // At most 64 monitors are restored, whatever number the file holds.
    for (int i = 0; i < n && i < 64; ++i) {
        if (size_t(i) >= MonitorList.size()) {
            const size_t before = MonitorList.size();
            AddMonitor();
            // AddMonitor reports nothing, so an unchanged count is the sign that it refused.
            if (MonitorList.size() == before)
                break; // a monitor still waits for its line
        }
        TTimeLineMonitor &monitor = MonitorList[size_t(i)];
        // The present name is the default, so a missing key changes nothing. The name has to be
        // set before the next round, because AddMonitor refuses while a monitor still carries the
        // waiting text.
        monitor.State.LineName
            = ini.readString(s, u"Line_"_s + QString::number(i), monitor.State.LineName);
        const QString name = monitor.State.LineName;
        const std::vector<QPushButton *> buttons = monitor.LineButtons;
        for (QPushButton *button : buttons) {
            if (button->text() == name)
                SelectTimeLine(button);
        }
    }
    // The size comes last because each AddMonitor resizes a floating window.
    if (!docked())
        resize(ini.readInteger(s, u"Width"_s, width()), ini.readInteger(s, u"Height"_s, height()));
    toggleMenuItem();
}

void TfrmTimeLineAudit::SaveLayout()
{
    // Only the first monitor's columns are saved; AddMonitor applies that file to each new
    // monitor.
    if (!MonitorList.empty())
        SaveColumnSet(*MonitorList.front().Grid, DataFolder() + TimeLineAuditColumnFile);
    IniFile ini(m_main.ProgramSettingsFileName());
    const QString &s = TimeLineAuditSection;
    // Removes keys left from a larger layout: going from four monitors to two would otherwise
    // leave Line_2 and Line_3 behind.
    ini.eraseSection(s);
    ini.writeInteger(s, u"Top"_s, y());
    ini.writeInteger(s, u"Left"_s, x());
    ini.writeInteger(s, u"Width"_s, width());
    ini.writeInteger(s, u"Height"_s, height());
    ini.writeInteger(s, u"Monitors"_s, int32_t(MonitorList.size()));
    for (size_t i = 0; i < MonitorList.size(); ++i)
        ini.writeString(s, u"Line_"_s + QString::number(i), MonitorList[i].State.LineName);
    ini.updateFile();
}

void TfrmTimeLineAudit::CopyDataToClipboard()
{
    const int index = LastClicked ? monitorOf(LastClicked) : -1;
    if (index < 0)
        return;
    CopyDBGridTextToClipboard(MonitorList[size_t(index)].Grid, m_main.menuOptions().ShowMinutes,
        m_main.session().model().LiveSessionInfo.Decimals);
}

void TfrmTimeLineAudit::CopyImagetoClipboard()
{
    CopyToClipboard(grab().toImage());
}

bool TfrmTimeLineAudit::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    if (control && event->type() == QEvent::MouseButtonPress) {
        // The grid's viewport stands for its grid.
        QWidget *pressed = control;
        if (auto *view = qobject_cast<QTableView *>(control->parentWidget()))
            pressed = view;
        // A press outside the monitors keeps the earlier choice. The press itself is not consumed
        // and goes on to the control.
        if (monitorOf(pressed) >= 0)
            LastClicked = pressed;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            // Set before the dialog because setTimeLine may call DeleteMonitor, which removes the
            // monitor LastClicked points into.
            LastClicked = label;
            setTimeLine(label);
            return true;
        }
    }
    return AnalysisWindow::eventFilter(watched, event);
}

void TfrmTimeLineAudit::FormResize()
{
    const int n = int(MonitorList.size());
    if (n == 0)
        return;
    // Whole pixels only: 693 across two monitors gives 346 each, with one pixel left at the right.
    const int w = width() / n;
    for (int i = 0; i < n; ++i) {
        TTimeLineMonitor &monitor = MonitorList[size_t(i)];
        monitor.Box->setGeometry(i * w, monitor.Box->y(), w, height());
        monitor.LineLabel->move(monitor.Box->contentsRect().width() - 50, monitor.LineLabel->y());
        const int top = monitor.LineLabel->geometry().bottom() + 1 + 2;
        monitor.Grid->setGeometry(0, top, monitor.Box->width(), monitor.Box->height() - top);
    }
}

void TfrmTimeLineAudit::resizeEvent(QResizeEvent *event)
{
    AnalysisWindow::resizeEvent(event);
    FormResize();
}

void TfrmTimeLineAudit::contextMenuEvent(QContextMenuEvent *event)
{
    popupMenu()->popup(event->globalPos());
}

void AttachTimeLineAudit(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmTimeLineAudit"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmTimeLineAudit(frame, owner);
        });
    // The templates show the window, load the frame's keys and then the monitors.
    WindowLayoutHooks layout = WindowLayoutHooksOf<AnalysisWindow>();
    // A copy of the frame's loader, taken before the member is replaced, so the new loader can
    // call the old one.
    const auto frameLoad = layout.loadLayout;
    layout.loadLayout = [frameLoad](QWidget *window, const IniFile &ini, const QString &file) {
        frameLoad(window, ini, file);
        // LoadLayout reads the program settings file rather than the ini passed in, and runs last
        // so that its position and size prevail for a floating window.
        if (auto *audit = qobject_cast<TfrmTimeLineAudit *>(window))
            audit->LoadLayout();
    };
    layout.reload = [](QWidget *window) {
        if (auto *analysis = qobject_cast<AnalysisWindow *>(window))
            analysis->FormCreate();
    };
    main.templateWindows().registerLayout(TimeLineAuditFormName, std::move(layout));
}

} // namespace vantrel

#include "moc_tfrmtimelineaudit.cpp"
