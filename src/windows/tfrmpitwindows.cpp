/*
 * Shows each car's stops in a grid and paints the matching picture beside it, both from one
 * computed result. A timer tick runs the frame's refresh. UpdatePitStops then copies the menu
 * checks and program settings, computes under InputLock and leaves its result in m_table and
 * m_lastPicture. The display steps work from those two members after the lock is free, so
 * scrolling or resizing repaints without computing again. The picture takes its row positions from
 * the grid, so the cells must be in the grid before it is painted. Painting goes into m_image,
 * which a paint event then copies to the screen.
 */
#include "windows/tfrmpitwindows.h"

#include "common/colorutils.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/fueleconomy.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/windowregistry.h"
#include "windows/pitwindowspicture.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One popup entry. A name here has to match the one passed to item() or checked(); checked()
// answers false when item() finds no action, so a mismatch there would show only as an option that
// stays off.
struct PitMenuItem
{
    const char16_t *name; // a caption of "-": a separator
    const char16_t *caption;
    bool checkable;
    bool initial;
};

// The popup in its order; the object names are the keys of the saved checks.
constexpr PitMenuItem PitMenuItems[] = {
    {u"mnuDrawAllPitStops", u"Draw All PitStops", true, true},
    {u"mnuDrawTireType", u"Draw Tire Type", true, true},
    {u"mnuDrawDriver", u"Draw Driver", true, false},
    {u"mnuDrawPitLap", u"Pit Lap #", true, false},
    {u"mnuIncludeStintlength", u"Include Stint length", true, true},
    {u"mnuShowAllPitWindows", u"Show All Cars", true, true},
    {u"mnuUseIndividualMaxLaps", u"Individual Max Laps", true, true},
    {u"mnuShadeRows", u"Shade Rows", true, true},
    {u"mnuFullName", u"Full Name", true, true},
    {u"mnuCarColorRows", u"Car Color Rows", true, false},
    {u"mnuZoomInPitWindows", u"Zoom In", true, false},
    {u"N1", u"-", false, false},
    {u"mnuSetFont", u"Set Font", false, false},
    {u"mnuCopyCharttoClipboard", u"Copy Chart to Clipboard", false, false},
    {u"mnuCopyTabletoClipboard", u"Copy Table to Clipboard", false, false},
    {u"N16", u"-", false, false},
    {u"mnuDeletePitStop", u"Delete Pit Stop", false, false},
    {u"mnuDeleteLastPitStops", u"Delete Last PitStops", false, false},
    {u"mnuSetMinimumPitStopTime", u"Set Minimum Pit Stop Time", false, false},
    {u"mnuRecalculate", u"Recalculate Current Stint", false, false},
};

AnalysisWindowTraits pitWindowsTraits()
{
    AnalysisWindowTraits traits;
    traits.formName = u"frmPitWindows"_s;
    traits.caption = u"Pit Windows"_s;
    traits.designSize = QSize(635, 336);
    traits.dockedByDefault = true;
    traits.defaultDockSite = u"pgMain"_s;
    traits.pageShowRefreshes = false;
    traits.defaultDockSiteAtCreateOnly = true;
    return traits;
}

} // namespace

// Rebuilds the frame's single grid into a splitter holding the grid and the picture, then connects
// scrolling, the timer, docking and the menu. The timer is only prepared here; windowSetUp starts
// it.
TfrmPitWindows::TfrmPitWindows(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, pitWindowsTraits(), owner)
{
    setFont(QFont(u"Tahoma"_s, 8));
    QTableView *view = grid();
    view->setObjectName(u"sgdPitStops"_s);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setMinimumWidth(200);
    view->horizontalHeader()->setDefaultSectionSize(56);
    // A double click sets the fuel economy, not the time card.
    disconnect(view, &QTableView::doubleClicked, this, nullptr);
    connect(view, &QTableView::doubleClicked, this, &TfrmPitWindows::SetFuelEconomy);
    // Mouse events over the cells go to the viewport, not to the view itself, so the filter has to
    // sit there to see the releases.
    view->viewport()->installEventFilter(this);

    // The view leaves the window's layout before the splitter becomes its parent; the splitter
    // then fills the place it had.
    layout()->removeWidget(view);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(u"splPitStops"_s);
    m_splitter->setHandleWidth(5);
    m_splitter->addWidget(view);
    m_picture = new QWidget(m_splitter);
    m_picture->setObjectName(u"imgPitWindows"_s);
    m_picture->setContextMenuPolicy(Qt::CustomContextMenu);
    // The picture is a plain QWidget without a paint method of its own; eventFilter does its
    // painting and follows its size.
    m_picture->installEventFilter(this);
    m_splitter->addWidget(m_picture);
    // Index 1 is the picture: it takes the width gained when the window grows, while the table
    // keeps its own.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({448, 182});
    layout()->addWidget(m_splitter);
    connect(m_picture, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { popupMenu()->popup(m_picture->mapToGlobal(at)); });
    // Scrolling moves the table's rows, so the picture is painted again to keep each car's strip
    // beside its row.
    connect(
        view->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfrmPitWindows::paintPicture);

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"tmrDisplay"_s);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &TfrmPitWindows::UpdateDisplay);

    // The end of a docking operation saves the section.
    connect(&main.docking(), &DockManager::windowDocked, this, [this](QWidget *window) {
        if (window == this)
            FormEndDock();
    });
    connect(&main.docking(), &DockManager::windowFloated, this, [this](QWidget *window) {
        if (window == this)
            FormEndDock();
    });

    // The default source of missing fuel figures. It is called from the headless update, which
    // runs under InputLock, and it holds a reference to the main window, which therefore has to
    // outlive this window.
    m_fuelEconomy = [&main](const TCompetitorInfo &car) {
        return getFuelEconomy(main.session().model(), car, DataFolder());
    };
    addItems();
}

TfrmPitWindows::~TfrmPitWindows() = default;

// Empties the table and the picture together, so that neither shows cars the other has lost. The
// paint comes last because it asks the grid for its rows.
void TfrmPitWindows::clearSession()
{
    // Rows are only ever added while a session runs: another session's cars must not stay.
    m_table = PitWindowsTable {};
    m_lastPicture = {};
    showCells();
    paintPicture();
}

// Builds the popup from PitMenuItems and connects the commands. Of the checkable entries only
// "Show All Cars" gets a handler here; the others are simply read by options() at the next update.
void TfrmPitWindows::addItems()
{
    // The loop below runs over the list that actions() returned by value, so deleting an action,
    // which also takes it out of the menu, does not disturb the iteration.
    QMenu *menu = popupMenu();
    // The frame's commands give way to the window's own.
    for (QAction *frame : menu->actions())
        delete frame;
    menu->setObjectName(u"ppmPitStops"_s);
    for (const PitMenuItem &entry : PitMenuItems) {
        const QString caption = QString::fromUtf16(entry.caption);
        QAction *action = caption == u"-"_s ? menu->addSeparator() : menu->addAction(caption);
        action->setObjectName(QString::fromUtf16(entry.name));
        action->setCheckable(entry.checkable);
        action->setChecked(entry.initial);
    }
    QAction *copyTable = item(u"mnuCopyTabletoClipboard"_s);
    copyTable->setShortcut(QKeySequence(u"Ctrl+C"_s));
    // With this context the shortcut works while the focus is in the window or one of its
    // children. For that the action has to be added to the window as well as to the popup.
    copyTable->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyTable);

    connect(item(u"mnuShowAllPitWindows"_s), &QAction::triggered, this,
        &TfrmPitWindows::toggleMenuItem);
    connect(item(u"mnuSetFont"_s), &QAction::triggered, this, &TfrmPitWindows::SetFont);
    connect(item(u"mnuDeletePitStop"_s), &QAction::triggered, this, &TfrmPitWindows::DeletePitStop);
    connect(item(u"mnuDeleteLastPitStops"_s), &QAction::triggered, this,
        &TfrmPitWindows::mnuDeleteLastPitStopsClick);
    connect(item(u"mnuSetMinimumPitStopTime"_s), &QAction::triggered, this,
        [this] { SetMinimumPitStopTime(true); });
    connect(item(u"mnuRecalculate"_s), &QAction::triggered, this,
        &TfrmPitWindows::RecalculatePitWindows);
    // Copies the picture as last painted, in the size it has on screen.
    connect(item(u"mnuCopyCharttoClipboard"_s), &QAction::triggered, this,
        [this] { CopyToClipboard(m_image); });
    connect(copyTable, &QAction::triggered, this,
        [this] { CopyGridTextToClipboard(grid(), false, QString()); });
}

bool TfrmPitWindows::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Copies the checks into plain values, so that the headless update needs no access to the menu.
PitWindowsOptions TfrmPitWindows::options() const
{
    PitWindowsOptions o;
    o.DrawAllPitStops = checked(u"mnuDrawAllPitStops"_s);
    o.DrawTireType = checked(u"mnuDrawTireType"_s);
    o.DrawDriver = checked(u"mnuDrawDriver"_s);
    o.DrawPitLap = checked(u"mnuDrawPitLap"_s);
    o.IncludeStintlength = checked(u"mnuIncludeStintlength"_s);
    o.ShowAllCars = checked(u"mnuShowAllPitWindows"_s);
    o.UseIndividualMaxLaps = checked(u"mnuUseIndividualMaxLaps"_s);
    o.ShadeRows = checked(u"mnuShadeRows"_s);
    o.FullName = checked(u"mnuFullName"_s);
    o.CarColorRows = checked(u"mnuCarColorRows"_s);
    o.ZoomIn = checked(u"mnuZoomInPitWindows"_s);
    return o;
}

PitWindowsSettings TfrmPitWindows::settings() const
{
    const ProgramSettings &program = m_main.settings();
    PitWindowsSettings s;
    s.TeamCars = program.TeamCars;
    s.TeamCarColor = program.Colors.TeamCar;
    s.HighlightColor = program.Colors.Highlight;
    s.ShadedColor = program.Colors.Shaded;
    s.TitleColor = program.Colors.Title;
    s.FormColor = program.Colors.Application;
    // Keeps the text readable on the form colour: a lightness of 51 gives black text, 50 gives
    // white.
    s.FontColor = ColorLightness(program.Colors.Application) >= 51 ? Colors::Black : Colors::White;
    s.RowsToShade = program.RowsToShade;
    s.GrowFont = program.GrowFont;
    s.PitStopDigits = program.PitStopDigits;
    s.DefaultFuelCapacity = program.FuelCapacity;
    return s;
}

void TfrmPitWindows::windowSetUp()
{
    DrawPitStopTitles();
    // Unchecked as well as hidden, because options(), setRowHeight and paintPicture read the check
    // and not the visibility.
    if (QAction *driver = item(u"mnuDrawDriver"_s)) {
        driver->setVisible(false);
        driver->setChecked(false);
        driver->setEnabled(false);
    }
    m_updating = false;
    // Started here and not in the constructor, so that no tick arrives before the set-up is done.
    m_timer->start();
}

void TfrmPitWindows::loadOwnKeys(const IniFile &ini, const QString &)
{
    // The colour is read from the TrackMap section, not from this window's own. The present colour
    // is passed as the default for a missing key.
    m_alternateTire
        = TColor(ini.readInteger(u"TrackMap"_s, u"AlternateTireColor"_s, int32_t(m_alternateTire)));
}

// A row is one text line plus 2 pixels, or two lines in driver mode if all rows and the title row
// then fit into the view. With a text height of 13 and 10 rows, a row is 15 high; driver mode
// makes it 26 once the view is at least 2 * 13 * 11 = 286 high.
void TfrmPitWindows::setRowHeight()
{
    QTableView *view = grid();
    const QFontMetrics metrics(view->font());
    const int text = metrics.boundingRect(u"Hg"_s).height();
    int height = text + 2;
    if (checked(u"mnuDrawDriver"_s) && view->height() >= 2 * text * (gridModel()->rowCount() + 1))
        height = 2 * text;
    view->verticalHeader()->setDefaultSectionSize(height);
    view->verticalHeader()->setMinimumSectionSize(1);
}

void TfrmPitWindows::DrawPitStopTitles()
{
    QTableView *view = grid();
    const QFontMetrics metrics(view->font());
    // Done here too, so that a new font or another number of rows changes the heights along with
    // the widths.
    setRowHeight();
    const auto width = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    const CellTable &cells = gridModel()->cells();
    for (int c = 0; c < gridModel()->columnCount(); ++c) {
        // Columns 4 to 7 start from this width, the others from a sample text in the current font.
        // From column 8 on, odd columns are sized for a figure and even ones for a stop caption.
        // These are only minimums: a title 60 pixels wide in column 5 makes it 69 wide, not 56.
        int w = 56;
        if (c <= 1)
            w = width(u"XX"_s) + 5;
        else if (c == 2)
            w = width(u"XXXXXXXXXXXXXXXXX"_s) + 5;
        else if (c == 3)
            w = width(u"0:00:00.0000"_s) + 5;
        else if (c >= 8)
            w = c % 2 == 1 ? width(u"000.000"_s) + 5 : width(u"Stop 00"_s) + 2;
        // Every text whole, with the cell's margins.
        w = std::max(w, width(cells.title(c).Style.DrawnText) + 9);
        for (int r = 0; r < cells.rowCount(); ++r)
            w = std::max(w, width(cells.at(r, c).Style.DrawnText) + 9);
        view->setColumnWidth(c, w);
    }
}

// The cells go to the grid model first, because DrawPitStopTitles measures the model's texts; in
// the other order the columns would be sized for the previous ones.
void TfrmPitWindows::showCells()
{
    gridModel()->setCells(m_table.Cells);
    DrawPitStopTitles();
}

void TfrmPitWindows::UpdatePitStops()
{
    if (m_updating)
        return;
    m_updating = true;
    // Clears the flag on every way out, an exception included; otherwise one failed update would
    // make all later ones return at once.
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done {m_updating};

    // Options and settings are copied before the lock is taken, so that it is held for the
    // computation alone.
    const PitWindowsOptions o = options();
    const PitWindowsSettings s = settings();
    PitWindowsResult result;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        // The namespace is needed, since the plain name would find this method. The call works on
        // m_table in place, so its rows carry over from one refresh to the next, and it returns
        // the picture separately.
        result = vantrel::UpdatePitStops(session.model(), m_table, o, s, m_fuelEconomy);
    }
    // setChecked emits toggled but not triggered, so toggleMenuItem does not run and the rows just
    // built stay.
    if (result.CheckShowAllCars)
        item(u"mnuShowAllPitWindows"_s)->setChecked(true);
    m_lastPicture = std::move(result.Picture);
    showCells();
    paintPicture();
}

// Draws the last picture into m_image, aligned with the table's rows as they are scrolled now. It
// computes nothing and takes no lock, so it can run on every scroll step and resize.
void TfrmPitWindows::paintPicture()
{
    const QSize size = m_picture->size();
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_RGB32);
    // A picture of zero width or height, as when the splitter has closed it, gives a null image
    // that cannot be painted on.
    if (m_image.isNull())
        return;
    QTableView *view = grid();
    // One rectangle per table row; a row scrolled out of view keeps its empty rectangle, so the
    // indexes still match the table.
    std::vector<QRect> rows(size_t(gridModel()->rowCount()));
    const QRect viewport = view->viewport()->rect();
    for (int r = 0; r < gridModel()->rowCount(); ++r) {
        const QRect cell = view->visualRect(gridModel()->index(r, 0));
        if (cell.isEmpty() || cell.bottom() < 0 || cell.top() > viewport.bottom())
            continue;
        // Shifts the row from viewport to view coordinates, which adds the height of the title
        // row: the first row, at 0 in the viewport, comes to 20 in the picture under a header 20
        // pixels high.
        const QPoint top = view->viewport()->mapTo(view, cell.topLeft());
        rows[size_t(r)] = QRect(0, top.y(), size.width(), cell.height());
    }
    PitPictureStyle style;
    style.Font = view->font();
    style.RowHeight = view->verticalHeader()->defaultSectionSize();
    const ProgramSettings &program = m_main.settings();
    style.FormColor = program.Colors.Application;
    style.ShadedColor = program.Colors.Shaded;
    style.RowsToShade = program.RowsToShade;
    style.AlternateTireColor = m_alternateTire;
    style.DrawTireType = checked(u"mnuDrawTireType"_s);
    style.DrawDriver = checked(u"mnuDrawDriver"_s);
    style.IncludeStintlength = checked(u"mnuIncludeStintlength"_s);
    {
        QPainter painter(&m_image);
        PaintPitWindows(painter, size, m_lastPicture, style, rows);
    }
    // Only schedules a paint event; eventFilter copies the image to the screen when it arrives.
    m_picture->update();
}

bool TfrmPitWindows::eventFilter(QObject *watched, QEvent *event)
{
    // The release is not swallowed: it still reaches the base class and the grid after the cell
    // has been remembered.
    if (watched == grid()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *release = static_cast<QMouseEvent *>(event);
        const QModelIndex cell = grid()->indexAt(release->position().toPoint());
        // Grid rows count the title row as 0.
        setActiveCellFuelInCar(cell.isValid() ? cell.row() + 1 : -1,
            cell.isValid() ? cell.column() : -1, release->button());
    }
    if (watched == m_picture) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(m_picture);
            painter.drawImage(0, 0, m_image);
            // The paint event ends here, so the widget's own handling does not follow the image.
            return true;
        }
        if (event->type() == QEvent::Resize)
            paintPicture();
    }
    return AnalysisWindow::eventFilter(watched, event);
}

void TfrmPitWindows::resizeEvent(QResizeEvent *event)
{
    AnalysisWindow::resizeEvent(event);
    setRowHeight();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(palette);
}

void TfrmPitWindows::UpdateDisplay()
{
    const bool seen = isVisible() && (!docked() || SeenWhereDocked(*this));
    if (!seen)
        return;
    // Stopped for the length of the refresh, so the 500 ms count from its end: after a refresh of
    // 200 ms the next tick comes 700 ms after this one. An unseen window returned above with the
    // timer still running, so it is checked again at the next tick.
    m_timer->stop();
    try {
        FormShow(); // the frame's refresh: it also decides whether drops are taken
    } catch (const std::exception &) {
        // The next tick tries again; UpdatePitStops has cleared its guard.
    }
    m_timer->start();
}

void TfrmPitWindows::RefreshPitStops()
{
    // Goes on only if the timer is stopped and its interval is 0 as well. While UpdateDisplay
    // holds the timer off the interval is still 500, so this step does not start a second refresh
    // inside the first.
    if (m_timer->isActive() || m_timer->interval() != 0)
        return;
    if (!isVisible())
        return;
    FormShow();
}

void TfrmPitWindows::FormEndDock()
{
    // Docking that happens while a layout is loading is not saved, since it could write over
    // settings still being read.
    if (loadingLayout())
        return;
    SaveLayout(QString(), nullptr);
}

void TfrmPitWindows::toggleMenuItem()
{
    // Updates add rows but do not remove them, so cars that are no longer wanted would stay;
    // cutting the table to one row lets the next refresh fill it afresh. A table of one row or
    // none is left as it is.
    if (m_table.Cells.rowCount() > 1)
        m_table.Cells.setRowCount(1);
    gridModel()->setCells(m_table.Cells);
}

void AttachPitWindows(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmPitWindows"_s,
        [](TfrmMain &main, QWidget *owner) { return new TfrmPitWindows(main, owner); });
}

void RefreshPitWindows(TfrmMain &main)
{
    // The cast gives null both for no window and for one of another class; in either case the step
    // does nothing.
    if (auto *pit = qobject_cast<TfrmPitWindows *>(main.startupWindow(u"frmPitWindows"_s)))
        pit->RefreshPitStops();
}

} // namespace vantrel

#include "moc_tfrmpitwindows.cpp"
