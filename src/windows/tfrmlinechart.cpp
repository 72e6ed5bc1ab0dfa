/*
 * Shows the crossings of the session's time lines in a grid, with one column per time line in each
 * lap group, beside an index that jumps to a lap and a panel with details of the selected
 * crossing. Show() is the centre: under InputLock it loads new crossings into m_chart and brings
 * m_cells up to date, then it fills both grids from copies with the lock released. The last
 * released cell is kept in SelCol, SelRow and SelShift for the double click and the menu.
 * HighlightCar is shared by selection, mouse-over and menu, and a change of it restyles the cells
 * without a new load.
 */
#include "windows/tfrmlinechart.h"

#include "feed/feedinput.h"
#include "grids/frozencolumns.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/sessionmodel.h"
#include "model/trackstatus.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/programlog.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/tfrmgraphanalysis.h"
#include "windows/tfrmrunningorder.h"

#include <QAction>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString LineChartFormName = u"frmLineChart"_s;
constexpr TColor LineChartFreezeColour = 0x800080; // purple

AnalysisWindowTraits lineChartTraits()
{
    AnalysisWindowTraits traits = MonitorWindowTraits(LineChartFormName, u"Line Chart"_s);
    traits.designSize = QSize(889, 293);
    traits.clampToDesktop = true;
    traits.imageCopyCaption.clear();
    traits.fontCaption.clear();
    return traits;
}

} // namespace

TfrmLineChart::TfrmLineChart(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, lineChartTraits(), owner)
{
    // The chart reports through this callback, so clearSession has to carry it over when it
    // replaces m_chart.
    m_chart.log = [this](const QString &text) { m_main.programLog().write(text); };
    buildControls();
    buildMenu();
    // Registered once the controls and the menu exist, since a refresh can come in from then on.
    m_main.session().windowRefresh().targets().frmLineChart = this;
    m_sessionAlive = m_main.displayRefresh();
}

TfrmLineChart::~TfrmLineChart()
{
    // At the program's end the main window's session is gone before its child windows; its
    // display refresh goes before the session, so while that lives the session does too.
    if (!m_sessionAlive)
        return;
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    // Cleared when it still names this window, so that a later instance keeps its registration.
    if (targets.frmLineChart == this)
        targets.frmLineChart = nullptr;
}

void TfrmLineChart::buildControls()
{
    QTableView *results = grid();
    // scrollToColumn hands the scroll bar a pixel position, which fits per-pixel mode; in per-item
    // mode the bar would count columns.
    results->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    results->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The bar is out of sight but still holds the vertical position, which Show and the Lock Top
    // handler read and set.
    results->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(results->font());
    // This default width is what visibleColumns divides by and what showCells restores.
    results->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(u"XXX"_s) + 10);
    results->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    // Every column keeps the default width: a group label spans its lines' columns and must
    // not widen the first of them, and the row numbers stay in view.
    disconnect(gridModel(), &GridTableModel::cellsReplaced, results, nullptr);
    SetFrozenColumns(results, 1);
    // The filter sees releases and moves before the view does. Tracking lets moves arrive with no
    // button held, which the mouse-over highlight needs.
    results->viewport()->installEventFilter(this);
    results->viewport()->setMouseTracking(true);
    // The frame's double click opens the car of a fixed column; here the released cell decides.
    disconnect(results, &QTableView::doubleClicked, this, nullptr);
    connect(results, &QTableView::doubleClicked, this, [this] { sgdResultsDblClick(); });
    // The header is not part of the grid's viewport, so its clicks do not reach eventFilter. The
    // cell is therefore set by hand as row 1, the row on which a double click freezes the order.
    connect(results->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
        [this](int column) {
            setReleasedCell(column, 1, SelShift);
            sgdResultsDblClick();
        });
    connect(results->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        setReleasedCell(column, 1, SelShift);
        sgdResultsSelectCell(column, 1);
    });
    connect(results, &QTableView::clicked, this, [this](const QModelIndex &index) {
        sgdResultsSelectCell(index.column(), gridRow(index.row()));
    });
    // Setting the bar to 0 raises this signal again, and the test for a value other than 0 ends it
    // there.
    connect(results->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Lock Top keeps the first positions in view; the columns still scroll.
        if (value != 0 && checked(u"mnuLockTop"_s))
            grid()->verticalScrollBar()->setValue(0);
    });

    auto *details = new QWidget(this);
    details->setObjectName(u"pnlCrossingDetails"_s);
    details->setFixedHeight(35);
    auto *panel = new QGridLayout(details);
    panel->setContentsMargins(4, 0, 4, 0);
    panel->setVerticalSpacing(0);
    const auto label = [&](const QString &name, const QString &text, int row, int column) {
        auto *widget = new QLabel(text, details);
        widget->setObjectName(name);
        panel->addWidget(widget, row, column);
        return widget;
    };
    label(u"Label1"_s, u"Car#"_s, 0, 0);
    label(u"Label2"_s, u"Lap"_s, 0, 2);
    label(u"Label3"_s, u"Gap"_s, 0, 5);
    QLabel *tod = label(u"Label4"_s, u"TOD"_s, 1, 2);
    // eventFilter knows this label by its object name, Label4, and answers a double click on it
    // with RefreshCrossingFlags.
    tod->installEventFilter(this);
    // The order must match the texts in showDetails, which fills these labels by position.
    m_labels = {label(u"labNr"_s, QString(), 0, 1), label(u"labDriver"_s, QString(), 1, 0),
        label(u"labLap"_s, QString(), 0, 3), label(u"labElapsedTime"_s, QString(), 0, 4),
        label(u"labTOD"_s, QString(), 1, 3), label(u"labCarInFront"_s, QString(), 0, 6),
        label(u"labGapBehind"_s, QString(), 0, 7), label(u"labCarBehind"_s, QString(), 1, 6),
        label(u"labGapLead"_s, QString(), 1, 7)};
    // The empty stretching column pushes the three buttons to the right edge.
    panel->setColumnStretch(8, 1);
    const auto button = [&](const QString &name, const QString &caption, int column) {
        auto *widget = new QPushButton(caption, details);
        widget->setObjectName(name);
        // Without focus of its own, a clicked button leaves the keyboard with the widget that had
        // it.
        widget->setFocusPolicy(Qt::NoFocus);
        panel->addWidget(widget, 0, column, 2, 1);
        return widget;
    };
    connect(button(u"btnPageLeft"_s, u"<<<"_s, 9), &QPushButton::clicked, this,
        &TfrmLineChart::PageLeft);
    // The caption doubles as the state: Show follows new crossings while it reads "Pause".
    m_pause = button(u"btnPause"_s, u"Pause"_s, 10);
    connect(m_pause, &QPushButton::clicked, this, &TfrmLineChart::PauseScroll);
    connect(button(u"btnPageRight"_s, u">>>"_s, 11), &QPushButton::clicked, this,
        &TfrmLineChart::PageRight);
    showDetails();

    m_index = MakeGridView(this);
    m_index->setObjectName(u"sgdIndex"_s);
    m_indexModel = GridModelOf(m_index);
    m_index->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_index->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    // sgdIndexSelectCell counts rows from 1, the view from 0.
    connect(m_index, &QTableView::clicked, this,
        [this](const QModelIndex &index) { sgdIndexSelectCell(index.row() + 1); });
    auto *indexPanel = new QWidget(this);
    indexPanel->setObjectName(u"pnlIndex"_s);
    indexPanel->setFixedWidth(101);
    auto *indexLayout = new QVBoxLayout(indexPanel);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(m_index);

    // The results grid sits directly in the frame's layout; it is taken out and set beside the
    // index, below the details panel. removeWidget does not delete the grid or change its parent.
    auto *frame = qobject_cast<QVBoxLayout *>(layout());
    frame->removeWidget(results);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(indexPanel);
    body->addWidget(results, 1);
    frame->addWidget(details);
    frame->addLayout(body, 1);
}

void TfrmLineChart::buildMenu()
{
    QMenu *menu = popupMenu();
    // New items go in before the frame's first action, so they stand at the top in the order of
    // the calls below. In an empty menu value(0) is null and insertAction appends.
    QAction *first = menu->actions().value(0);
    const auto add = [&](const QString &name, const QString &caption, const QString &keys) {
        auto *action = new QAction(caption, menu);
        action->setObjectName(name);
        if (!keys.isEmpty()) {
            action->setShortcut(QKeySequence(keys));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // Adding the action to the window as well lets its key work with the menu closed,
            // while the focus is in this window or a child of it.
            addAction(action);
        }
        menu->insertAction(first, action);
        return action;
    };
    QAction *dynamic = add(u"mnuDynamicHighlight"_s, u"Highlight MouseOver Car"_s, QString());
    dynamic->setCheckable(true);
    connect(dynamic, &QAction::triggered, this, [this] {
        Show(false);
        grid()->viewport()->update();
    });
    connect(add(u"mnuHighlightCar"_s, u"Highlight Car"_s, u"Ctrl+F"_s), &QAction::triggered, this,
        &TfrmLineChart::mnuHighlightCarClick);
    QAction *lockTop = add(u"mnuLockTop"_s, u"Lock Top"_s, QString());
    lockTop->setCheckable(true);
    lockTop->setChecked(true);
    connect(lockTop, &QAction::triggered, this, [this] { Show(false); });
    menu->insertSeparator(first);
    connect(add(u"mnuAddToLapTimeChart"_s, u"Add To LapTime Chart"_s, QString()),
        &QAction::triggered, this, &TfrmLineChart::mnuAddToLapTimeChartClick);
    // Copying stays with the frame's Print and Close; Save CSV leaves the hidden lines out and
    // Refresh starts the chart over.
    QAction *csv = item(u"mnuSaveCSV"_s);
    // Without the disconnect the frame's handler would run beside the new one. This item and
    // Refresh are used without a null test, so the frame's menu must have them; the copy item
    // below may be missing.
    disconnect(csv, &QAction::triggered, this, nullptr);
    connect(csv, &QAction::triggered, this, &TfrmLineChart::mnuSaveCSVClick);
    QAction *refresh = item(u"mnuRefresh"_s);
    disconnect(refresh, &QAction::triggered, this, nullptr);
    connect(refresh, &QAction::triggered, this, [this] { Show(true); });
    if (QAction *copy = item(u"mnuCopytoClipboard"_s))
        copy->setVisible(false);
}

// An item that does not exist counts as unchecked, which also covers scroll signals that come
// before buildMenu has made Lock Top.
bool TfrmLineChart::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Filled by position, so the order here must follow the members of LineChartColours.
LineChartColours TfrmLineChart::colours() const
{
    const ProgramColors &c = m_main.settings().Colors;
    return {c.Title, c.Shaded, c.Highlight, c.Application};
}

// Counts the whole default widths that fit the viewport: 850 pixels at 40 each give 21. The first
// minimum of 1 prevents a division by zero, the second keeps a very narrow window from giving 0.
int32_t TfrmLineChart::visibleColumns() const
{
    const int width = std::max(1, grid()->horizontalHeader()->defaultSectionSize());
    return std::max(1, grid()->viewport()->width() / width);
}

// logicalIndexAt gives -1 when there is no column and can give 0 for the fixed one; both become 1,
// the first crossing column.
int32_t TfrmLineChart::leftColumn() const
{
    const int column = grid()->horizontalHeader()->logicalIndexAt(0);
    return std::max(1, column);
}

// A column the header does not have is ignored, so callers need no check of their own, but new
// cells must be in the grid before it can scroll to them.
void TfrmLineChart::scrollToColumn(int32_t column)
{
    QHeaderView *header = grid()->horizontalHeader();
    if (column < 0 || column >= header->count())
        return;
    grid()->horizontalScrollBar()->setValue(header->sectionPosition(column));
}

void TfrmLineChart::compute()
{
    Show(false);
}

// Notes the view's position, loads and builds the cells under the lock, fills the grids, then
// restores or advances the position. m_loading turns away a call that arrives while one is at
// work, since filling and scrolling raise signals of their own.
void TfrmLineChart::Show(bool fullReset)
{
    // A hidden chart reads nothing: its next show reads every row stored since.
    if (!isVisible() || m_loading)
        return;
    m_loading = true;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(palette);

    // Measured before the grids are refilled, because new cells can move the scroll position.
    // atBottom is also true when all rows fit.
    const int32_t visible = visibleColumns();
    const int32_t left = leftColumn();
    const bool atBottom
        = grid()->verticalScrollBar()->value() >= grid()->verticalScrollBar()->maximum();
    CellTable cells;
    CellTable index;
    int32_t lines = 0;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        SessionModel &model = m_main.session().model();
        lines = int32_t(model.TrackData.TimeLines.length());
        SessionDatabase &database = m_main.session().database();
        // The read position belongs to one session database: another one starts the chart
        // over, so its crossings show at once.
        const quint64 generation = database.sessionGeneration();
        if (generation != m_generation) {
            m_generation = generation;
            fullReset = true;
        }
        // Follows new crossings when the view ends within one group of the last column. With 3
        // lines, 21 visible columns and 64 in all, a left column of 40 follows (40 + 21 + 3 = 64)
        // and 39 does not, so a user who has scrolled back stays there. It must precede the load,
        // which can raise columnCount().
        const bool follow = m_pause->text() == u"Pause"_s
            && left + visible + lines >= m_chart.columnCount();
        if (lines > 0) {
            if (fullReset)
                m_chart.Reset(model);
            m_chart.visibleColumns = visible;
            m_chart.leftCol = left;
            try {
                m_chart.LoadCrossings(model, database.connection());
            } catch (const std::exception &) {
                // The database could not be reached; the next load tries again.
            }
            // Settled again after the load: the old column without follow, otherwise the one that
            // puts the last columns in view. With 67 columns and 21 visible that is 46.
            if (!follow)
                m_chart.leftCol = left;
            else
                m_chart.leftCol = std::max(1, m_chart.columnCount() - visible);
        }
        // m_cells is kept between calls and updated in place; the copy lets the grids be filled
        // after the lock is released.
        UpdateLineChartCells(m_cells, m_chart, model, colours(), HighlightCar, fullReset);
        cells = m_cells;
        index = LineChartIndexCells(
            m_chart, model, m_main.settings().Colors.Title, m_main.settings().Colors.Application);
    }
    showCells(std::move(cells), std::move(index), lines);
    // Comes after showCells because the target column may be one that has just been added.
    if (lines > 0)
        scrollToColumn(m_chart.leftCol);
    // A view that stood at its foot stays there as rows are added, unless Lock Top holds the first
    // rows.
    if (atBottom && !checked(u"mnuLockTop"_s))
        grid()->scrollToBottom();
    if (!m_chart.caption.isEmpty())
        setWindowTitle(m_chart.caption);
    m_loading = false;
}

void TfrmLineChart::clearSession()
{
    // The lap groups, caution laps and finish of the session before go with it; the next
    // computation reads the new session's crossings from the first.
    auto log = std::move(m_chart.log);
    // The assignment replaces the whole chart, log callback included, which is why that was moved
    // out before and is put back after.
    m_chart = LineChart {};
    m_chart.log = std::move(log);
    m_details = LineChartDetails {};
    m_cells = CellTable {};
    m_indexModel->setCells(CellTable {});
    // No database has this generation: the next computation starts the chart over.
    m_generation = std::numeric_limits<quint64>::max();
    FrozenOrder = TRunningOrderArray {};
    // With no released cell a double click does nothing until the next release sets one.
    // HighlightCar is not reset here and carries on into the next session.
    SelCol = -1;
    SelRow = -1;
    showDetails();
}

void TfrmLineChart::showCells(CellTable cells, CellTable index, int32_t lines)
{
    QTableView *view = grid();
    gridModel()->setCells(std::move(cells));
    m_indexModel->setCells(std::move(index));
    // The view keeps its spans when the cells change, so old ones must go before groups are laid
    // out with a possibly different width.
    view->clearSpans();
    const int columns = gridModel()->columnCount();
    for (int c = 0; c < columns; ++c)
        view->setColumnHidden(c, m_chart.columnHidden(c));
    // A group's label spans its lines' columns.
    if (lines > 1) {
        // Groups start at 1, after the fixed column: with 3 lines and 10 columns the spans begin
        // at 1, 4 and 7. The bound c + lines - 1 leaves out a last group that is not complete.
        for (int c = 1; c + lines - 1 < columns; c += lines)
            view->setSpan(0, c, 1, lines);
    }
    const int width = view->horizontalHeader()->defaultSectionSize();
    for (int c = 0; c < columns; ++c) {
        // A hidden column reports a width of 0 and is skipped; the others are set when their width
        // differs from the default.
        if (!m_chart.columnHidden(c) && view->columnWidth(c) != width)
            view->setColumnWidth(c, width);
    }
    const QFontMetrics metrics(m_index->font());
    const int lapWidth = metrics.horizontalAdvance(u"XXX"_s) + 10;
    const int todWidth = metrics.horizontalAdvance(u"00:00:00"_s) + 10;
    m_index->setColumnWidth(0, lapWidth);
    m_index->setColumnWidth(1, todWidth);
    // The index is as wide as its two columns and its frame, the scroll bar that a long race
    // brings counted in, so no time of day is cut.
    int frame = 2 * m_index->frameWidth() + m_index->verticalScrollBar()->sizeHint().width();
    if (m_index->verticalHeader()->isVisible())
        frame += m_index->verticalHeader()->width();
    if (QWidget *panel = m_index->parentWidget())
        panel->setFixedWidth(frame + lapWidth + todWidth + 2);
}

// Rebuilds the result cells from what m_chart already holds, with no database read. The index, the
// spans and the hidden columns stay as showCells left them.
void TfrmLineChart::restyle()
{
    CellTable cells;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        UpdateLineChartCells(
            m_cells, m_chart, m_main.session().model(), colours(), HighlightCar, true);
        cells = m_cells;
    }
    gridModel()->setCells(std::move(cells));
}

// Mouse-over calls this for each move over a car's cell, and restyle rebuilds the table under
// InputLock, so the early return matters. HighlightCar is set first because restyle reads it.
void TfrmLineChart::setHighlightCar(const QString &number)
{
    // Only a change repaints.
    if (number == HighlightCar)
        return;
    HighlightCar = number;
    restyle();
}

void TfrmLineChart::showDetails()
{
    // Same order as m_labels in buildControls. A label added there needs its text here, or the
    // loop would read past this array.
    const QString texts[] = {m_details.number, m_details.driver, m_details.lap, m_details.elapsed,
        m_details.tod, m_details.carInFront, m_details.gapBehind, m_details.carBehind,
        m_details.gapLead};
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(texts[i]);
}

// Keeps the cell and the modifier keys for commands that come later; -1 for both column and row
// means that no cell was hit.
void TfrmLineChart::setReleasedCell(int32_t column, int32_t row, Qt::KeyboardModifiers shift)
{
    SelCol = column;
    SelRow = row;
    SelShift = shift;
}

// LineChartSelect reads the model and fills m_details, from which the labels and the highlight are
// then set. The lock is let go first, since setHighlightCar can lead to restyle, which takes it
// itself.
void TfrmLineChart::sgdResultsSelectCell(int32_t column, int32_t row)
{
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        LineChartSelect(m_chart, m_main.session().model(), column, row, m_details);
    }
    showDetails();
    if (row == 0)
        grid()->verticalScrollBar()->setValue(0);
    setHighlightCar(m_details.number);
}

// Rows count from 1. The lap is read back from the text in the index's first column, and text that
// is not a number is passed on as lap 0.
void TfrmLineChart::sgdIndexSelectCell(int32_t row)
{
    if (row < 1)
        return;
    const QModelIndex cell = m_indexModel->index(row - 1, 0);
    bool ok = false;
    const int32_t lap = cell.data().toString().trimmed().toInt(&ok);
    int32_t column = 1;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        column = LineChartLapColumn(m_main.session().model(), ok ? lap : 0);
    }
    scrollToColumn(column);
    grid()->verticalScrollBar()->setValue(0);
}

// Paging just scrolls. Going left can take the view out of the range in which Show follows, and
// going right to the end can bring it back, with the Pause button untouched.
void TfrmLineChart::PageLeft()
{
    scrollToColumn(LineChartPageLeft(leftColumn(), visibleColumns()));
}

void TfrmLineChart::PageRight()
{
    scrollToColumn(
        LineChartPageRight(leftColumn(), visibleColumns(), gridModel()->columnCount()));
}

// Show compares with this very caption, so a change of wording has to be made there too.
void TfrmLineChart::PauseScroll()
{
    m_pause->setText(m_pause->text() == u"Pause"_s ? u"Continue"_s : u"Pause"_s);
}

// Row 1 freezes the running order at the column's crossing; rows from 2 on lead to the car's time
// card. Column 0 and the value -1 for no cell do nothing.
void TfrmLineChart::sgdResultsDblClick()
{
    if (SelCol < 1)
        return;
    if (SelRow == 1) {
        TLineCrossings group;
        int64_t elapsed = 0;
        int32_t g = 0;
        int32_t l = 0;
        bool found = false;
        {
            const QMutexLocker lock(&m_main.session().input().InputLock);
            const SessionModel &model = m_main.session().model();
            const auto n = int32_t(model.TrackData.TimeLines.length());
            if (n == 0)
                return;
            // Crossing columns start at 1: with 3 lines, column 8 gives (8 - 1) / 3 = 2 and a
            // remainder of 1, the second line of the third group. The return above for n of 0
            // prevents a division by zero.
            g = (SelCol - 1) / n;
            l = (SelCol - 1) % n;
            // The grid can be older than the model, so both indexes are tested; the group must be
            // known to exist before its lines are counted.
            found = g < model.LapDetailList.length() && l < model.LapDetailList[g].Lines.length();
            if (found)
                group = model.LapDetailList[g].Lines[l];
            const TSessionInfo &info = model.LiveSessionInfo;
            // Seconds become units of 1/TimeUnit millisecond: 12.345 seconds with a unit of 10
            // give 123450. A unit of 0 counts as 1.
            elapsed = int64_t(std::llround(info.ElapsedSeconds * 1000.0 * std::max(1, info.TimeUnit)));
        }
        try {
            // Thrown here, after the lock is released, so that a missing group ends in the same
            // message as a window that fails to open.
            if (!found)
                throw std::out_of_range("no such lap group");
            // Made at the first freeze and used again for later ones.
            if (!frmFreezeOrder) {
                frmFreezeOrder = new TfrmRunningOrder(m_main, &m_main, false);
                frmFreezeOrder->setObjectName(u"frmFreezeOrder"_s);
            }
            FrozenOrder
                = frmFreezeOrder->FreezeAtCrossing(group, elapsed, g, l, LineChartFreezeColour);
            if (!frmFreezeOrder->isVisible())
                frmFreezeOrder->show();
        } catch (const std::exception &) {
            ShowUserMessage(UserMessageKind::Error, u"Could not open Freeze Order Window"_s);
        }
        return;
    }
    if (SelRow < 2)
        return;
    const QString number = LineChartCarAt(m_chart, SelCol, SelRow);
    if (number.isEmpty())
        return;
    {
        // The chart can still show a car that is no longer in the live field; such a car gets no
        // time card.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const auto &cars = m_main.session().model().LiveCompetitors;
        if (std::none_of(cars.begin(), cars.end(),
                [&](const TCompetitorInfo &car) { return car.Number == number; }))
            return;
    }
    const std::vector<TimeCardView *> cards = m_main.openCommands().timeCardWindows();
    // Ctrl, as held at the last release, adds the car to the last card window in the list. With no
    // card open the car gets one of its own, as without Ctrl.
    if (SelShift.testFlag(Qt::ControlModifier) && !cards.empty())
        m_main.openCommands().AddCarToCard(cards.back()->widget(), number);
    else
        m_main.openCommands().ShowTimeCard(number);
}

void TfrmLineChart::mnuAddToLapTimeChartClick()
{
    // The car comes from the cell last released, since the menu command itself carries no
    // position.
    const QString number = LineChartCarAt(m_chart, SelCol, SelRow);
    if (number.isEmpty())
        return;
    // If there is no such window, or it is of another class, the cast gives null and the command
    // does nothing.
    if (auto *graph = qobject_cast<TfrmGraphAnalysis *>(
            m_main.startupWindow(u"frmGraphAnalysis"_s)))
        graph->AddCarToGraph(number);
}

void TfrmLineChart::mnuHighlightCarClick()
{
    // The present number is offered as the answer. Cancel hands the same number back, which
    // setHighlightCar ignores, while an empty answer is passed on and replaces it.
    const std::optional<QString> answer
        = AskText({u"Highlight Car"_s, u"Enter Car Number to highlight"_s, HighlightCar});
    setHighlightCar(answer.value_or(HighlightCar));
}

void TfrmLineChart::mnuSaveCSVClick()
{
    const std::optional<QString> file = AskSaveFileName(
        {u"Save LapTimes as CSV file"_s, u"CSV file|*.csv|All Files|*.*"_s, u"csv"_s, QString(),
            QString()});
    if (!file)
        return;
    // Writes from the grid, not from the database, so the file holds what the last Show loaded. A
    // failure ends in a message with the error's own text.
    try {
        SaveGridToCsv(grid(), *file);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
    }
}

// Assigns the flags anew from the database, then brings the display up to date. A failure is
// logged and the two display steps still run.
void TfrmLineChart::RefreshCrossingFlags()
{
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        try {
            AssignFlagsToLaps(m_main.session().model(), m_main.session().database().connection());
        } catch (const std::exception &error) {
            m_main.programLog().write(QString::fromUtf8(error.what()));
        }
    }
    // Show returns at once for a hidden window and restyle does not, so the cells are rebuilt in
    // either case.
    Show(false);
    // Restamped flags recolour headers of columns the load did not rewrite.
    restyle();
}

// Watches the results viewport and the TOD label. Releases and moves are noted and then passed on,
// so the view still handles them, while the label's double click is consumed.
bool TfrmLineChart::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *viewport = grid()->viewport();
    if (watched == viewport && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Runs before the view emits clicked for the same release, and a double click follows a
        // release too, so both find the cell already set. A release beside the cells clears it.
        const QModelIndex index = grid()->indexAt(mouse->position().toPoint());
        if (index.isValid())
            setReleasedCell(index.column(), gridRow(index.row()), mouse->modifiers());
        else
            setReleasedCell(-1, -1, mouse->modifiers());
    } else if (watched == viewport && event->type() == QEvent::MouseMove
        && checked(u"mnuDynamicHighlight"_s)) {
        const QModelIndex index
            = grid()->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // Column 0 and cells without a car give an empty number, which leaves the last highlight
        // standing as the mouse crosses them.
        const QString number = index.isValid() && index.column() > 0
            ? LineChartCarAt(m_chart, index.column(), gridRow(index.row()))
            : QString();
        if (!number.isEmpty())
            setHighlightCar(number);
    } else if (event->type() == QEvent::MouseButtonDblClick
        && watched->objectName() == u"Label4"_s) {
        RefreshCrossingFlags();
        return true;
    }
    return AnalysisWindow::eventFilter(watched, event);
}

// Passes on the function that makes the window together with the name "TfrmLineChart"; the call
// itself constructs nothing in this code.
void AttachLineChart(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmLineChart"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmLineChart(frame, owner);
        });
}

} // namespace vantrel

#include "moc_tfrmlinechart.cpp"
