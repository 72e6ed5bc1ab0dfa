/*
 * Shows a race's lap chart as a grid, with a panel above it that describes the selected cell.
 * compute is the main path: under InputLock it brings the stored texts up to date and turns them
 * into styled cells, which showCells hands to the grid model. Selecting or hovering over another
 * car goes through restyle, which styles the stored texts again without rebuilding them. Menu
 * commands set flags around FormShow that compute reads. The stored texts count the header as row
 * 0 while the grid model leaves it out, hence the conversions by one between them.
 */
#include "windows/tfrmlapchart.h"

#include "common/timetext.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/frozencolumns.h"
#include "grids/gridcellpainter.h"
#include "grids/gridtablemodel.h"
#include "model/lapchart.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/popuporder.h"
#include "windows/tfrmlapchartgraph.h"

#include <QAction>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The popup in its order; "-" is the separator. The frame's items are taken over by name.
constexpr PopupEntry LapChartMenu[] = {
    {u"mnuUseClassColors", u"Use Class Colors", u"", true},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", u"", true},
    {u"mnuClasses", u"Classes", u"", false},
    {u"mnuCarColors", u"Car Colors", u"", true},
    {u"mnuDynamicHighlight", u"Highlight MouseOver Car", u"", true},
    {u"mnuHighlightTeamCars", u"Highlight Team Cars", u"", true},
    {u"mnuTireType", u"Tire Type", u"", true},
    {u"mnuHighlightP2PLaps", u"P2P Laps", u"", true},
    {u"-", u"", u"", false},
    {u"mnuPrint", u"Print", u"Ctrl+P", false},
    {u"mnuCopytoClipboard", u"Copy to Clipboard", u"Ctrl+C", false},
    {u"mnuSaveCSV", u"Save CSV", u"Ctrl+S", false},
    {u"mnuCopyImageToClipboard", u"Copy Image To Clipboard", u"Ctrl+Shift+C", false},
    {u"mnuRefresh", u"Refresh", u"F5", false},
    {u"mnuAutoSize", u"Auto Size", u"", true},
    {u"mnuClose", u"Close", u"F8", false},
    {u"mnuSetFont", u"Set Font", u"", false},
};

// The items whose click rebuilds the chart (Car Colors, Auto Size and All Classes included).
constexpr const char16_t *LapChartRebuildItems[]
    = {u"mnuUseClassColors", u"mnuExcludeOtherClasses", u"mnuAllClasses", u"mnuCarColors",
        u"mnuHighlightTeamCars", u"mnuTireType", u"mnuHighlightP2PLaps", u"mnuAutoSize"};

// The panel's labels: fixed ones with their text, value ones with the sample that sizes them,
// at their row and column.
struct PanelLabel
{
    // Becomes the label's object name and the key under which label() finds it.
    const char16_t *name;
    const char16_t *text;
    // Sets a minimum width in the window's font, so the panel does not shift as values change; an
    // empty sample sets none.
    const char16_t *sample;
    int row;
    int column;
};

// The label at row 1, column 0 spans three columns, so columns 1 and 2 of that row must stay free.
constexpr PanelLabel PanelLabels[] = {
    {u"Label1", u"Car#", u"", 0, 0},
    {u"labNr", u"", u"XXXX", 0, 1},
    {u"Label2", u"Lap", u"", 0, 2},
    {u"labLap", u"", u"0000", 0, 3},
    {u"labLapTime", u"", u"0:00.000", 0, 4},
    {u"Label3", u"Gap", u"", 0, 5},
    {u"labLeader", u"", u"0000", 0, 6},
    {u"labBehindLeader", u"", u"0:00.000", 0, 7},
    {u"labDriver", u"", u"000-XXXX", 1, 0},
    {u"labElapsedTime", u"", u"00:00:00.000", 1, 3},
    {u"labCarInFront", u"", u"0000", 1, 6},
    {u"labGapBehind", u"", u"0:00.000", 1, 7},
};

AnalysisWindowTraits lapChartTraits()
{
    AnalysisWindowTraits t;
    t.formName = u"frmLapChart"_s;
    t.caption = u"Lap Chart"_s;
    t.designSize = QSize(567, 303);
    t.closeShortcut = u"F8"_s;
    t.close = CloseRule::HideWhileFloating;
    t.imageCopyCaption = u"Copy Image To Clipboard"_s;
    t.formLayoutKeys = false;
    t.clampToDesktop = true;
    t.recordPositionAtCreate = false;
    t.saveOnHide = true;
    t.aliasesInCopy = false;
    t.carNumberColumn = -1; // the double click opens the clicked cell's car
    return t;
}

} // namespace

// Builds the menu and panel, then replaces the base window's click handling with one that works on
// single cells, and finally registers the window for display refreshes.
TfrmLapChart::TfrmLapChart(TfrmMain &main, QWidget *parent)
    : AnalysisWindow(main, lapChartTraits(), parent)
{
    buildMenu();
    buildPanel();
    QTableView *view = grid();
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Without tracking, move events arrive only while a button is held, and hovering would
    // highlight nothing.
    view->setMouseTracking(true);
    // An item view receives its mouse events on the viewport, so the filter has to sit there and
    // not on the view.
    view->viewport()->installEventFilter(this);
    // Drops the double-click connections to this window made so far. It must stand before the
    // connect below, which it would otherwise remove too.
    disconnect(view, &QTableView::doubleClicked, this, nullptr);
    connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Makes the clicked cell the active one first, because openActiveCar reads the car from
        // there.
        sgdResultsSelectCell(index.column(), index.row() + 1);
        openActiveCar();
    });
    // The current cell also changes with the arrow keys, so the panel follows the keyboard as well
    // as the mouse.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (current.isValid())
                sgdResultsSelectCell(current.column(), current.row() + 1);
        });
    // A header click is reported as row 0, the header's row in the stored texts.
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int column) { sgdResultsSelectCell(column, 0); });
    SetFrozenColumns(view, 1);

    m_main.session().windowRefresh().targets().frmLapChart = this;
    // Lets the destructor find out whether the session can still be reached.
    m_sessionAlive = m_main.displayRefresh();
}

TfrmLapChart::~TfrmLapChart()
{
    // At the program's end the main window's session is gone before its child windows; its
    // display refresh goes before the session, so while that lives the session does too.
    if (!m_sessionAlive)
        return;
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    // The entry is cleared only if it still points here, as another lap chart may have taken it
    // over since.
    if (targets.frmLapChart == this)
        targets.frmLapChart = nullptr;
}

void TfrmLapChart::buildMenu()
{
    QMenu *menu = popupMenu();
    // The renaming must come before ArrangePopup, which finds existing items by the names in the
    // table.
    if (QAction *image = item(u"mnuCopyGraphicToClipboard"_s))
        image->setObjectName(u"mnuCopyImageToClipboard"_s);
    ArrangePopup(this, menu, LapChartMenu);
    for (const char16_t *name : LapChartRebuildItems) {
        QAction *action = item(QString::fromUtf16(name));
        // The action is used without a null check, so each name in the list must exist once
        // ArrangePopup has run.
        connect(action, &QAction::triggered, this, [this, action] { rebuildFromMenu(action); });
    }
    QAction *refresh = item(u"mnuRefresh"_s);
    // Earlier connections are removed so that a click runs one rebuild, the one that also
    // recalculates the positions.
    disconnect(refresh, &QAction::triggered, this, nullptr);
    connect(refresh, &QAction::triggered, this, [this, refresh] { rebuildFromMenu(refresh); });
}

// Fills the panel from the PanelLabels table and places it at the top of the window's layout.
void TfrmLapChart::buildPanel()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(u"pnlCrossingDetails"_s);
    auto *layout = new QGridLayout(m_panel);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(5);
    const QFontMetrics metrics(font());
    for (const PanelLabel &entry : PanelLabels) {
        auto *label = new QLabel(QString::fromUtf16(entry.text), m_panel);
        label->setObjectName(QString::fromUtf16(entry.name));
        const QString sample = QString::fromUtf16(entry.sample);
        if (!sample.isEmpty())
            label->setMinimumWidth(metrics.horizontalAdvance(sample));
        layout->addWidget(
            label, entry.row, entry.column, 1, entry.column == 0 && entry.row == 1 ? 3 : 1);
        m_labels[label->objectName()] = label;
    }
    // Column 8 lies just past the last one in use and takes up the spare width, which keeps the
    // labels together on the left.
    layout->setColumnStretch(8, 1);
    if (auto *box = qobject_cast<QVBoxLayout *>(this->layout())) {
        box->insertWidget(0, m_panel);
        // Auto Size and the user may make the window smaller than the panel's labels.
        box->setSizeConstraint(QLayout::SetNoConstraint);
    }
}

// Returns null for an unknown name.
QLabel *TfrmLapChart::label(const QString &name) const
{
    const auto found = m_labels.find(name);
    return found == m_labels.end() ? nullptr : found->second;
}

// An item that is missing counts as not ticked.
bool TfrmLapChart::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

void TfrmLapChart::windowSetUp()
{
    // The class items are cleared as well as hidden, so no tick remains that the user cannot see.
    for (const QString &name : {u"mnuExcludeOtherClasses"_s, u"mnuUseClassColors"_s}) {
        item(name)->setChecked(false);
        item(name)->setVisible(false);
    }
    item(u"mnuExcludeOtherClasses"_s)->setEnabled(false);
    item(u"mnuClasses"_s)->setVisible(false);
    for (const QString &name : {u"mnuTireType"_s, u"mnuHighlightP2PLaps"_s}) {
        item(name)->setVisible(true);
        item(name)->setEnabled(true);
    }
    // Comes last because it ends in FormShow, which should find the menu already settled.
    layoutColumns();
}

void TfrmLapChart::layoutColumns()
{
    QTableView *view = grid();
    const QFontMetrics metrics(view->font());
    // Row height and column width come from the grid's font, so this has to run again after a font
    // change to take effect.
    view->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    // The cell's right margin comes on top, so a three-digit car is painted whole.
    view->horizontalHeader()->setDefaultSectionSize(
        metrics.horizontalAdvance(u"XXX"_s) + 4 + CellTextMargin);
    // The flag makes this show count as a menu command, so compute clears the rows and redraws
    // even outside a race.
    m_fromMenu = true;
    FormShow();
    m_fromMenu = false;
}

void TfrmLapChart::loadOwnKeys(const IniFile &ini, const QString &)
{
    // The track map's colours the chart frames its pit laps and tyre laps with.
    m_pitColor = TColor(ini.readInteger(u"TrackMap"_s, u"PitColor"_s, int32_t(m_pitColor)));
    // For both keys the present colour is passed as the fallback, so a missing entry changes
    // nothing.
    m_alternateTireColor = TColor(
        ini.readInteger(u"TrackMap"_s, u"AlternateTireColor"_s, int32_t(m_alternateTireColor)));
}

// Gathers what the cell styling needs from the settings, the menu and the model. Both callers hold
// InputLock, which the model's values require.
LapChartDrawOptions TfrmLapChart::drawOptions(const SessionModel &model) const
{
    const ProgramSettings &settings = m_main.settings();
    LapChartDrawOptions o;
    // Set by compute on each run, so a restyle in between uses the colour of the last one.
    o.Window = m_windowColor;
    o.Title = settings.Colors.Title;
    o.Shaded = settings.Colors.Shaded;
    o.RowsToShade = settings.RowsToShade;
    o.TeamCarColor = settings.Colors.TeamCar;
    o.HighlightColor = settings.Colors.Highlight;
    o.DefaultCarColor = TColor(model.DefaultCarColor);
    o.PitColor = m_pitColor;
    o.AlternateTireColor = m_alternateTireColor;
    o.TeamCarNumber = model.TeamCarInfo.Number;
    o.TeamCars = settings.TeamCars;
    o.CarColors = checked(u"mnuCarColors"_s);
    o.HighlightTeamCars = checked(u"mnuHighlightTeamCars"_s);
    o.SelectedCar = m_selectedCar;
    return o;
}

// Runs FormShow with the flags set for just that call; compute reads them while it lasts.
void TfrmLapChart::rebuildFromMenu(QAction *sender)
{
    m_fromMenu = true;
    // Only Refresh asks for the positions to be calculated again. The test for a null sender keeps
    // it from matching a missing item.
    m_rebuildPositions = sender && sender == item(u"mnuRefresh"_s);
    FormShow();
    m_fromMenu = false;
    m_rebuildPositions = false;
}

void TfrmLapChart::clearSession()
{
    // The stored texts grow with each lap: rows and lap columns of the session before would
    // stay beside the new session's, and a session that is no race draws nothing over them.
    m_text = LapChartGridText {};
    gridModel()->setCells(CellTable {});
    // The selection goes with the old session, or its car number would highlight a car of the new
    // one. The -1 values mean that no cell is active.
    m_selectedCar.clear();
    m_activeCol = -1;
    m_activeRow = -1;
    setDetails(LapChartDetails {});
}

// Collects everything that depends on the model inside the lock and leaves the work on widgets for
// afterwards. In a race the grid is always replaced; outside one, only a menu command replaces it.
void TfrmLapChart::compute()
{
    const bool fromMenu = m_fromMenu;
    const bool rebuildPositions = m_rebuildPositions;
    m_windowColor = m_main.settings().Colors.Application;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_windowColor));
    setPalette(palette);

    LapChartMarkOptions marks;
    marks.TireType = checked(u"mnuTireType"_s);
    marks.P2PLaps = checked(u"mnuHighlightP2PLaps"_s);
    QString caption = traits().caption;
    bool race = false;
    CellTable cells;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        SessionModel &model = m_main.session().model();
        if (rebuildPositions) {
            try {
                BuildLapChart(model, true);
            } catch (const std::exception &) {
                // A chart that cannot be rebuilt keeps its previous positions.
            }
        }
        // Only a floating window gets the session code and elapsed time in its caption.
        if (!docked()) {
            const TSessionInfo &info = model.LiveSessionInfo;
            QString elapsed;
            // If the time cannot be formatted, the caption goes without it and the rest of the
            // update continues.
            try {
                elapsed = SecondsToTimeText(info.ElapsedSeconds, true, 3);
            } catch (const std::exception &) { }
            caption = traits().caption + u" ["_s + info.SessionCode + u" at "_s + elapsed + u']';
        }
        // The stored texts otherwise carry over from one run to the next; a menu command starts
        // from empty rows so that changed marks apply to the whole chart.
        if (fromMenu)
            m_text.clearRows();
        if (model.LiveSessionInfo.RunType == u"R"_s)
            UpdateSessionLap(model);
        // The index is built once and shared by both steps below. The grid texts must come first,
        // since the cells are made from them.
        const LapChartCarIndex cars = LapChartCars(model);
        race = BuildLapChartGrid(model, marks, cars, m_text);
        cells = LapChartCells(model, cars, m_text, drawOptions(model));
    }
    if (!race && !docked())
        caption = u"Lap Chart only valid for Race Sessions"_s;
    setWindowTitle(caption);
    if (race || fromMenu)
        showCells(std::move(cells));
    // Runs after showCells because it measures the rows and columns now in the grid.
    if (race && checked(u"mnuAutoSize"_s))
        autoSize();
}

// Applies new draw options, such as another selected car, to the texts already stored. It takes
// InputLock itself, so callers release the lock first.
void TfrmLapChart::restyle()
{
    CellTable cells;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        cells = LapChartCells(model, LapChartCars(model), m_text, drawOptions(model));
    }
    showCells(std::move(cells));
}

void TfrmLapChart::showCells(CellTable cells)
{
    QTableView *view = grid();
    GridTableModel *model = gridModel();
    // Taken before setCells, since the old column count and view position cannot be read
    // afterwards.
    const int oldColumns = model->columnCount();
    // The last column in view; -1 when the view shows the grid's right end.
    const int lastInView = view->columnAt(view->viewport()->width() - 1);
    model->setCells(std::move(cells));
    // With 40 old columns, a view ending at column 35 scrolls on because 35 + 5 reaches 40, while
    // one ending at 34 stays put. The first filling, with no old columns, does not scroll.
    const int newColumns = model->columnCount();
    // The view follows the newest lap while the user looks at the last five columns.
    if (newColumns > oldColumns && oldColumns > 0
        && (lastInView < 0 || lastInView + 5 >= oldColumns)) {
        QScrollBar *bar = view->horizontalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void TfrmLapChart::setDetails(const LapChartDetails &details)
{
    const std::pair<const char16_t *, const QString *> texts[] = {
        {u"labNr", &details.labNr},
        {u"labDriver", &details.labDriver},
        {u"labLap", &details.labLap},
        {u"labLapTime", &details.labLapTime},
        {u"labElapsedTime", &details.labElapsedTime},
        {u"labLeader", &details.labLeader},
        {u"labBehindLeader", &details.labBehindLeader},
        {u"labCarInFront", &details.labCarInFront},
        {u"labGapBehind", &details.labGapBehind},
    };
    // The result of label() is used without a check, so each name above must also stand in
    // PanelLabels.
    for (const auto &[name, text] : texts)
        label(QString::fromUtf16(name))->setText(*text);
}

// Shows the details of a cell and highlights its car. Rows count from 1 below the header.
void TfrmLapChart::sgdResultsSelectCell(int32_t column, int32_t row)
{
    // The header and the first column can be selected but do not become the active cell, so a
    // later double click there keeps the previous one.
    if (row >= 1 && column >= 1) {
        m_activeRow = row;
        m_activeCol = column;
    }
    std::optional<LapChartDetails> details;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        details = LapChartSelectCell(model, LapChartCars(model), m_text, column, row);
    }
    if (!details)
        return; // a car the field does not know: the panel stays
    setDetails(*details);
    // The whole grid is styled again only when the car changes; moving between cells of the same
    // car updates the panel alone.
    if (details->labNr != m_selectedCar) {
        m_selectedCar = details->labNr;
        restyle();
    }
}

void TfrmLapChart::openActiveCar()
{
    // Covers the -1 values that stand for no active cell.
    if (m_activeCol < 1 || m_activeRow < 1)
        return;
    const QString car = LapChartCellCar(m_text.cell(m_activeCol, m_activeRow));
    bool known = false;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        // The cell's text may name no car of the session; a negative index means it was not found.
        known = LapChartFindCar(model, LapChartCars(model), car) >= 0;
    }
    if (!known)
        return;
    try {
        m_main.openCommands().ShowTimeCard(car);
    } catch (const std::exception &) {
        // The card is not opened; the chart stays as it is.
    }
}

// Moves the highlight without touching the panel or the active cell, which stay with the last
// selection.
void TfrmLapChart::hoverCell(int32_t column, int32_t row)
{
    if (!checked(u"mnuDynamicHighlight"_s) || column < 1 || row < 1)
        return;
    // The car under the pointer is highlighted: what the item's caption promises.
    const QString car = LapChartCellCar(m_text.cell(column, row));
    // An empty cell keeps the last highlight. Skipping the same car spares a restyle on each small
    // mouse movement.
    if (car.isEmpty() || car == m_selectedCar)
        return;
    m_selectedCar = car;
    restyle();
}

// Sizes a floating window to its content, limited to the space between its top left corner and the
// edges of the desktop.
void TfrmLapChart::autoSize()
{
    if (docked())
        return;
    QTableView *view = grid();
    int columnsWidth = 0;
    for (int c = 0; c < gridModel()->columnCount(); ++c)
        columnsWidth += view->columnWidth(c);
    // Starts with the header, so the sum is the height of the complete grid.
    int rowsHeight = view->horizontalHeader()->height();
    for (int r = 0; r < gridModel()->rowCount(); ++r)
        rowsHeight += view->rowHeight(r);
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QRect frame = geometry();
    // QRect::right() is one less than left plus width, hence the + 1. On a desktop 1920 wide, a
    // window whose left edge is at 100 gets at most 1820.
    const int width = std::min(columnsWidth + 50, desk.right() + 1 - frame.left());
    // Window height less viewport height is what surrounds the rows. With 303, 200 and 400 for the
    // rows the result is 303 - 200 + 5 + 400 + 50 = 558.
    const int height = std::min(frame.height() - view->viewport()->height() + 5 + rowsHeight + 50,
        desk.bottom() + 1 - frame.top());
    // A window placed beyond the desktop's edge would give a limit of zero or less, so 1 is the
    // least.
    resize(std::max(width, 1), std::max(height, 1));
}

bool TfrmLapChart::eventFilter(QObject *watched, QEvent *event)
{
    // Only looks at the movement; the event still goes on to the base class, whose answer is
    // returned.
    if (watched == grid()->viewport() && event->type() == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = grid()->indexAt(mouse->position().toPoint());
        if (index.isValid())
            hoverCell(index.column(), index.row() + 1);
    }
    return AnalysisWindow::eventFilter(watched, event);
}

// Registers the grid window and its graph counterpart together, each with a factory that passes
// the owner on as parent.
void AttachLapCharts(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmLapChart"_s,
        [](TfrmMain &frmMain, QWidget *owner) { return new TfrmLapChart(frmMain, owner); });
    AttachAnalysisWindow(main, registry, u"TfrmLapChartGraph"_s,
        [](TfrmMain &frmMain, QWidget *owner) { return new TfrmLapChartGraph(frmMain, owner); });
}

} // namespace vantrel

#include "moc_tfrmlapchart.cpp"
