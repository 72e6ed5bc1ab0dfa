/*
 * Shows the fastest lap of each car split into section times, with a popup of options that decide
 * what is computed and which columns appear. computeBestLaps reads the session model under the
 * input lock into m_table, m_layout and m_referenceLap, then hands over to UpdateGrid, which sorts
 * the rows and fills the cells. UpdateGrid can also run alone on the stored table, for example
 * after a change of sort. It calls computeBestLaps back when the table lacks a section. Grid
 * positions count the title row as row 0, so cell data is read at ClickRow - 1.
 */
#include "windows/tf4.h"

#include "analysis/splitanalysis/splitsdatabase.h"
#include "feed/feedinput.h"
#include "grids/frozencolumns.h"
#include "grids/gridtablemodel.h"
#include "grids/windowoptions.h"
#include "model/competitorregistry.h"
#include "model/invalidatelap.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QTableView>

#include <exception>
#include <map>
#include <numeric>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The whole popup in its order, the frame's commands in their places; the object names are the
// keys of the saved checks.
constexpr SplitOptionItem BestLapItems[] = {
    {u"mnuHideColumn", u"Hide Column", false, false},
    {u"mnuShowAllColumns", u"Show All Columns", false, false},
    {u"mnuHideDeltas", u"Hide Deltas", true, false},
    {u"mnuHideSectionTimes", u"Hide Section Times", true, false},
    {u"mnuHideSectionRank", u"Hide Section Rank", true, false},
    {u"mnuShowSpeed", u"Show As Speed", true, false},
    {u"mnuStandardSections", u"Standard Sections", true, true},
    {u"mnuIntermediateSections", u"Intermediate Sections", true, false},
    {u"mnuTrapSpeedSections", u"Trap Speed Sections", true, false},
    {u"mnuCustomSections", u"Custom Sections", true, false},
    {u"mnuEngine", u"Engine", true, false},
    {u"", u"", false, false},
    {u"mnuShowAll", u"Show All Cars", true, false},
    {u"mnuShowByDrivers", u"Show By Drivers", true, false},
    {u"mnuRatings", u"Driver Ratings", false, false},
    {u"mnuRefresh", u"Refresh", false, false, nullptr, u"mnuRefresh"},
    {u"mnuAutosize", u"Autosize", true, false},
    {u"mnuDeltavsBestSectionTime", u"Delta vs Best SectionTime", true, false},
    {u"mnuCarColorRows", u"Car Color Rows", true, false},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", true, true},
    {u"mnuClasses", u"Classes", false, false},
    {u"mnuSetFont", u"Set Font", false, false, nullptr, u"mnuSetFont"},
    {u"mnuInvalidateFastLap", u"Invalidate Fast Lap", false, false},
    {u"mnuResetInvalidatedLaps", u"Reset Invalidated Laps", false, false},
    {u"mnuExcludeP2PLaps", u"Exclude P2P Laps", true, false},
    {u"mnuHeatMap", u"Heat Map \u03b2", true, false},
    {u"mnuPrint", u"Print", false, false, nullptr, u"mnuPrint"},
    {u"mnuSaveCSV", u"Save CSV", false, false, nullptr, u"mnuSaveCSV"},
    {u"mnuCopytoClipboard", u"Copy to Clipboard", false, false, nullptr, u"mnuCopytoClipboard"},
    {u"mnuCopyGraphicToClipBoard", u"Copy Graphic To ClipBoard", false, false, nullptr,
        u"mnuCopyGraphicToClipboard"},
    {u"mnuClose", u"Close", false, false, nullptr, u"mnuClose"},
    {u"mnuUseDatabase", u"Use Database (MultiSession)", true, false},
    {u"mnuCombineQualifying", u"Combine Qualifying", true, false},
};

// The option items whose click recomputes the window through toggleMenuItem.
constexpr const char16_t *BestLapToggleItems[]
    = {u"mnuHideDeltas", u"mnuHideSectionTimes", u"mnuHideSectionRank", u"mnuShowSpeed",
        u"mnuStandardSections", u"mnuIntermediateSections", u"mnuTrapSpeedSections",
        u"mnuCustomSections", u"mnuEngine", u"mnuShowAll", u"mnuShowByDrivers", u"mnuAllRatings",
        u"mnuAutosize", u"mnuDeltavsBestSectionTime", u"mnuCarColorRows", u"mnuExcludeOtherClasses",
        u"mnuAllClasses", u"mnuExcludeP2PLaps", u"mnuHeatMap", u"mnuUseDatabase"};

const QString BestLapInvalidateCaption = u"Invalidate Lap"_s;

} // namespace

// The items must exist before setUpSplitWindow runs, because the window's set-up looks them up by
// name. The callback asks for a full rebuild of the table each time.
TF4::TF4(TfrmMain &main, QWidget *owner)
    : SplitWindow(main, SplitWindowTraits(u"F4"_s, u"F4 -  Split Analysis (Fastest Laps)"_s), owner)
{
    addItems();
    setUpSplitWindow(u"Section times for fastest laptime in session"_s, true, &RefreshTargets::F4,
        [this] { computeBestLaps(true); });
}

// Empties the popup inherited from the frame and refills it in the order of BestLapItems. Actions
// named by a frameName are moved over rather than made anew, so their existing connections
// survive.
void TF4::addItems()
{
    QMenu *menu = popupMenu();
    std::map<QString, QAction *> frame;
    for (QAction *action : menu->actions()) {
        frame[action->objectName()] = action;
        // removeAction only takes the action out of the menu and does not delete it, so the
        // pointers kept in the map stay usable.
        menu->removeAction(action);
    }
    for (const SplitOptionItem &entry : BestLapItems) {
        // Extracting takes the action out of the map, so what is left afterwards can be deleted.
        // Each frameName must occur in the frame's popup and only once in the table, since an
        // empty node has no mapped value to read.
        QAction *frameItem = entry.frameName
            ? frame.extract(QString::fromUtf16(entry.frameName)).mapped()
            : nullptr;
        menu->addAction(makeOptionItem(entry, true, frameItem));
    }
    // Every frame command has its place above.
    for (auto &[name, action] : frame)
        delete action;

    connectToggleItems(BestLapToggleItems);
    connect(item(u"mnuHideColumn"_s), &QAction::triggered, this, &TF4::mnuHideColumnClick);
    connect(item(u"mnuShowAllColumns"_s), &QAction::triggered, this, &TF4::mnuShowAllColumnsClick);
    connect(item(u"mnuInvalidateFastLap"_s), &QAction::triggered, this,
        &TF4::mnuInvalidateFastLapClick);
    connect(
        item(u"mnuResetInvalidatedLaps"_s), &QAction::triggered, this, &TF4::ResetInvalidatedLaps);
}

BestLapChecks TF4::checks() const
{
    BestLapChecks c;
    c.ShowAll = checked(u"mnuShowAll"_s);
    c.ShowByDrivers = checked(u"mnuShowByDrivers"_s);
    c.ExcludeP2PLaps = checked(u"mnuExcludeP2PLaps"_s);
    c.UseDatabase = checked(u"mnuUseDatabase"_s);
    c.CombineQualifying = checked(u"mnuCombineQualifying"_s);
    c.ShowSpeed = checked(u"mnuShowSpeed"_s);
    c.DeltaVsBestSectionTime = checked(u"mnuDeltavsBestSectionTime"_s);
    return c;
}

// Collects what the cells and column widths depend on. The section and column choices come from
// this popup, while minutes, delta percentage and the exclusion of other classes come from the
// main window's menu options. DefaultCarColor is left to UpdateGrid, which reads it from the model
// under the lock.
BestLapGridOptions TF4::gridOptions() const
{
    BestLapGridOptions o;
    o.HideDeltas = checked(u"mnuHideDeltas"_s);
    o.HideSectionTimes = checked(u"mnuHideSectionTimes"_s);
    o.HideSectionRank = checked(u"mnuHideSectionRank"_s);
    o.ShowSpeed = checked(u"mnuShowSpeed"_s);
    o.StandardSections = checked(u"mnuStandardSections"_s);
    o.IntermediateSections = checked(u"mnuIntermediateSections"_s);
    o.TrapSpeedSections = checked(u"mnuTrapSpeedSections"_s);
    o.CustomSections = checked(u"mnuCustomSections"_s);
    o.Engine = checked(u"mnuEngine"_s);
    o.ShowByDrivers = checked(u"mnuShowByDrivers"_s);
    o.CarColorRows = checked(u"mnuCarColorRows"_s);
    o.HeatMap = checked(u"mnuHeatMap"_s);

    TfrmMain &main = m_main;
    const ProgramSettings &settings = main.settings();
    o.ReportDigits = settings.ReportDigits;
    o.ShowMinutes = main.menuOptions().ShowMinutes;
    o.DeltaPercentage = main.menuOptions().DeltaPercentage;
    o.ExcludeOtherClasses = main.menuOptions().ExcludeOtherClasses;
    o.Grid = WindowGridStyle(main);
    o.Grid.GridColor = settings.Colors.Application;
    o.Grid.GridFontColor = fromQColor(grid()->palette().color(QPalette::Text));
    o.SessionBestColor = settings.Colors.SessionBest;
    o.HeatMapBands = main.HeatMap();
    return o;
}

void TF4::windowSetUp()
{
    QAction *p2p = item(u"mnuExcludeP2PLaps"_s);
    p2p->setEnabled(true);
    p2p->setVisible(true);
    check(u"mnuShowByDrivers"_s, false);
    item(u"mnuShowByDrivers"_s)->setVisible(false);
    item(u"mnuRatings"_s)->setVisible(false);
    check(u"mnuExcludeOtherClasses"_s, false);
    item(u"mnuExcludeOtherClasses"_s)->setVisible(false);
    // Unless custom sections are chosen, the standard sections are switched on, so the window does
    // not open without section columns.
    if (!checked(u"mnuCustomSections"_s))
        check(u"mnuStandardSections"_s, true);
    // Until a table has been computed, the grid gets one empty row of six columns, which gives the
    // pinned columns something to work on.
    if (!m_table.Exists)
        gridModel()->setCells(CellTable(1, 6));
    SetFrozenColumns(grid(), pinnedColumns());
    watchPointer();
}

// Pins the columns up to and including the driver. With "Driver" at index 5 the result is 6. If
// the title is missing, or no layout exists yet, four columns are pinned.
int TF4::pinnedColumns() const
{
    const qsizetype driver = m_layout.Header.indexOf(u"Driver"_s);
    return driver > 0 ? int(driver) + 1 : 4;
}

void TF4::watchPointer()
{
    std::vector<QWidget *> watched {grid()->viewport(), grid()->horizontalHeader()->viewport()};
    // The pinned columns are a separate view with its own header. Without watching that header
    // too, moves over the pinned titles would go unnoticed.
    if (QTableView *pinned = FrozenColumnsView(grid()))
        watched.push_back(pinned->horizontalHeader()->viewport());
    for (QWidget *widget : watched) {
        // Without mouse tracking, Qt reports moves only while a button is held down.
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }
}

// Turns the pointer position into a grid row and column for toggleFixedColumns. Moves are only
// observed: the event goes on to the base class in each case, so the widgets still react to it.
bool TF4::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseMove)
        return AnalysisWindow::eventFilter(watched, event);
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    QTableView *pinned = FrozenColumnsView(grid());
    if (watched == grid()->viewport()) {
        const int row = grid()->rowAt(at.y());
        // A miss stays -1. Adding 1 to it would give 0, which stands for the title row and would
        // release the pinned columns when the pointer is over empty space.
        toggleFixedColumns(row < 0 ? -1 : row + 1, grid()->columnAt(at.x()));
    } else if (watched == grid()->horizontalHeader()->viewport()) {
        toggleFixedColumns(0, grid()->horizontalHeader()->logicalIndexAt(at.x()));
    } else if (pinned && watched == pinned->horizontalHeader()->viewport()) {
        toggleFixedColumns(0, pinned->horizontalHeader()->logicalIndexAt(at.x()));
    }
    return AnalysisWindow::eventFilter(watched, event);
}

// Releases the pinned columns down to one while the pointer is over the leading titles, and pins
// them again once it is elsewhere. With four columns pinned the bound is 5, so titles 0 to 5
// release them. A move over title 6, over a data row or past the last title pins all four again.
void TF4::toggleFixedColumns(int32_t row, int32_t column)
{
    const int fixed = FrozenColumns(grid());
    const int pinned = pinnedColumns();
    // While only column 0 is pinned the titles that let the columns go reach as far as when they
    // were pinned; with the bound of one pinned column the next move over the same title would
    // pin them again, and the grid would flicker between the two on every move.
    const int bound = (fixed == 1 ? pinned : fixed) + 1;
    if (row == 0 && column >= 0 && column <= bound) {
        if (fixed != 1)
            SetFrozenColumns(grid(), 1);
    } else if (fixed == 1) {
        SetFrozenColumns(grid(), pinned);
    }
}

void TF4::loadOwnKeys(const IniFile &ini, const QString &section)
{
    // The saved keys are read first. They may switch the class exclusion on again, so it is
    // cleared and hidden after the read and not before.
    AnalysisWindow::loadOwnKeys(ini, section);
    check(u"mnuExcludeOtherClasses"_s, false);
    item(u"mnuExcludeOtherClasses"_s)->setVisible(false);
}

void TF4::ppmMenuPopup()
{
    item(u"mnuRatings"_s)->setVisible(false);
    item(u"mnuClasses"_s)->setVisible(false);
}

// The table, its column layout and the reference lap belong together and are dropped in one step.
// With Exists false again, UpdateGrid returns before it touches the grid.
void TF4::dropTable()
{
    m_table = FastestLapsTable {};
    m_layout = BestLapLayout {};
    m_referenceLap = TLapTimes {};
}

// Brings the stored table up to date and redraws the grid. A docked window that is not on view
// skips the work. An error while reading the model or the database ends the run with its text in
// the window title, and the grid keeps its cells.
void TF4::computeBestLaps(bool rebuild)
{
    if (docked() && !SeenWhereDocked(*this))
        return;
    LiveSession &session = m_main.session();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(palette);
    ppmMenuPopup();
    BestLapChecks c = checks();
    const bool deltaPercentage = m_main.menuOptions().DeltaPercentage;
    BestLapRun run;
    try {
        // The lock covers adding the stored cars, computing and titling, so all three see the same
        // state of the model. It is released at the end of the try block, before UpdateGrid takes
        // it for itself.
        const QMutexLocker lock(&session.input().InputLock);
        const QSqlDatabase db
            = session.database().isOpen() ? session.database().connection() : QSqlDatabase();
        if (c.UseDatabase && db.isValid())
            AddStoredCars(session.model(), db, c.ShowByDrivers, session.folders().carSettings);
        const SessionModel &model = session.model();
        // The layout is derived from the table, so it is renewed only when the run really rebuilt
        // the table.
        run = ComputeBestLaps(model, db, c, m_table, rebuild, !docked());
        if (run.Rebuilt)
            m_layout = BestLapColumnTitles(model, m_table, c.ShowSpeed, deltaPercentage);
    } catch (const std::exception &error) {
        setWindowTitle(u"F4 - "_s + QString::fromUtf8(error.what()));
        return;
    }
    // The choice between delta times and percentages can change without a rebuild. The titles are
    // therefore checked on each run, and the widths are set again if they changed.
    const bool retitled = RetitleBestLapDeltas(m_layout, deltaPercentage);
    // The run can switch this item on but not off, so a check set by the user stays.
    if (run.ShowAllChecked)
        check(u"mnuShowAll"_s, true);
    setWindowTitle(run.Caption);
    m_referenceLap = run.ReferenceLap;
    UpdateGrid();
    if (run.Rebuilt || retitled)
        SetColumnWidths();
}

// Sorts the stored rows, fills the cells and adjusts the widths. Without a table the grid is left
// as it is and the count of rebuild attempts starts again.
void TF4::UpdateGrid()
{
    if (!m_table.Exists) {
        m_rebuildAttempts = 0;
        return;
    }
    std::optional<std::vector<int32_t>> order
        = OrderBestLaps(m_table, m_sortFieldName, m_prevSortFieldName);
    if (order) {
        // A sort that worked is remembered, so a later one that fails can fall back on it.
        m_activeSort = m_sortFieldName;
        m_activePrevSort = m_prevSortFieldName;
    } else {
        // A sort that cannot be made leaves the order the grid had.
        order = OrderBestLaps(m_table, m_activeSort, m_activePrevSort);
    }
    // If the remembered sort fails as well, the rows keep the table's own order: three rows give
    // 0, 1, 2.
    if (!order) {
        order.emplace(m_table.Rows.size());
        std::iota(order->begin(), order->end(), 0);
    }
    BestLapGridOptions options = gridOptions();
    BestLapGrid filled;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        options.Grid.DefaultCarColor = TColor(model.DefaultCarColor);
        filled = BestLapCells(model, m_table, *order, m_layout, m_referenceLap, options);
    }
    // The first miss raises the counter to 1 and rebuilds, which calls this method again. If that
    // call misses too, the counter reaches 2 and the grid is shown as it stands. The counter
    // returns to 0 only after a fill without a miss or when there is no table, so a lasting miss
    // cannot cause endless rebuilds.
    if (filled.SectionMissing && ++m_rebuildAttempts < 2) {
        // One rebuild takes in the new section; a second miss in a row stops here.
        computeBestLaps(true);
        return;
    }
    // The column counts must be compared before setCells, which replaces the old cells. With an
    // unchanged count the widths are not reset, so columns the user has hidden by hand stay hidden
    // during refreshes.
    const bool reshaped = filled.Cells.columnCount() != gridModel()->columnCount();
    gridModel()->setCells(std::move(filled.Cells));
    if (reshaped)
        SetColumnWidths();
    else if (options.HideDeltas) {
        for (int c = 0; c < m_layout.Header.size(); ++c) {
            if (m_layout.Header[c].startsWith(u"Delta"_s))
                grid()->setColumnHidden(c, true);
        }
    }
    if (!reshaped)
        fitCellTexts();
    if (filled.SectionMissing)
        return;
    m_rebuildAttempts = 0;
    // Autosize adds up the visible columns and the rows. It is skipped while docked, where the
    // window does not have a size of its own.
    if (checked(u"mnuAutosize"_s) && !docked()) {
        int width = grid()->verticalHeader()->isVisible() ? grid()->verticalHeader()->width() : 0;
        for (int c = 0; c < gridModel()->columnCount(); ++c)
            width += grid()->isColumnHidden(c) ? 0 : grid()->columnWidth(c);
        int height = grid()->horizontalHeader()->height();
        for (int r = 0; r < gridModel()->rowCount(); ++r)
            height += grid()->rowHeight(r);
        const QSize frame = frameGeometry().size() - size();
        resize(width + frame.width() + 20, height + frame.height() + 20);
    }
}

// Measures sample texts in the grid's font and lets the layout and options turn them into column
// widths. A width of 0, or a column beyond the list, hides the column. Every other column is shown
// again, including those hidden by hand.
void TF4::SetColumnWidths()
{
    const QFontMetrics metrics(grid()->font());
    const auto sample
        = [&metrics](const QString &text) { return metrics.horizontalAdvance(text) + 4; };
    BestLapSampleWidths samples;
    samples.Short = sample(u"000"_s);
    samples.Points = sample(u"0000"_s);
    samples.Tow = sample(u"00.0000"_s);
    samples.Driver = sample(QString(16, u'X'));
    samples.Engine = sample(QString(10, u'X'));
    samples.Weather = sample(u"XXXXX"_s);
    samples.Four = sample(u"XXXX"_s);
    samples.Clock = sample(u"00:00:00.0000"_s);
    samples.Time = sample(u"000.0000"_s);
    samples.Delta = sample(u"000.000"_s);
    const std::vector<int> widths = BestLapColumnWidths(m_layout, gridOptions(), samples);
    QTableView *view = grid();
    for (int c = 0; c < gridModel()->columnCount(); ++c) {
        const int w = size_t(c) < widths.size() ? widths[size_t(c)] : 0;
        view->setColumnHidden(c, w <= 0);
        if (w > 0)
            view->setColumnWidth(c, w);
    }
    fitCellTexts();
}

// Widens visible columns to fit their longest text plus 6 pixels and never narrows one. DrawnText
// is measured where it is set, because that is the text painted in place of the cell's own.
void TF4::fitCellTexts()
{
    // The samples are seconds ("000.0000"); a clock text such as "1:26.1234" is wider, and a
    // number is never shown cut.
    const QFontMetrics metrics(grid()->font());
    QTableView *view = grid();
    const CellTable &cells = gridModel()->cells();
    for (int c = 0; c < cells.columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        int w = view->columnWidth(c);
        for (int r = 0; r < cells.rowCount(); ++r) {
            const GridCell &cell = cells.at(r, c);
            const QString &text = cell.Style.DrawnText.isEmpty() ? cell.Text : cell.Style.DrawnText;
            w = std::max(w, metrics.horizontalAdvance(text) + 6);
        }
        if (w > view->columnWidth(c))
            view->setColumnWidth(c, w);
    }
}

void TF4::toggleMenuItem(QAction *sender)
{
    const QString name = sender ? sender->objectName() : QString();
    if (name == u"mnuAllRatings"_s) {
        if (IniFile *drivers = m_main.DriverStore())
            drivers->writeBool(u"BestLap"_s, name, sender->isChecked());
    } else if (name == u"mnuAllClasses"_s) {
        // Every class is shown again; "All" itself is a command, not a state.
        if (QMenu *classes = item(u"mnuClasses"_s)->menu()) {
            for (QAction *action : classes->actions()) {
                // Signals are blocked so that checking the classes one by one does not set off a
                // reaction for each. One recompute at the end covers them all.
                const QSignalBlocker quiet(action);
                action->setChecked(true);
            }
        }
        check(name, false);
    }
    saveClassItems();
    runSetupTabHook();
    SetColumnWidths();
    computeBestLaps(true);
}

// Stores the checks of the class items in ClassMenus.ini, in a section named after this window.
// Nothing is written while the Classes item is hidden, or when the session has no more than one
// class.
void TF4::saveClassItems()
{
    const QMenu *classes = item(u"mnuClasses"_s)->menu();
    int32_t classCount = 0;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        classCount = int32_t(m_main.session().model().ClassList.length());
    }
    if (!item(u"mnuClasses"_s)->isVisible() || classCount <= 1 || !classes)
        return;
    IniFile ini(QDir(m_main.session().folders().dataFolder).filePath(u"ClassMenus.ini"_s));
    bool anyChecked = false;
    bool anyClass = false;
    for (const QAction *classItem : classes->actions()) {
        if (classItem->isSeparator() || classItem->objectName().isEmpty())
            continue;
        ini.writeBool(objectName(), classItem->objectName(), classItem->isChecked());
        // The "All" item is saved but not counted, since only real classes decide whether the
        // selection is empty. An empty selection triggers "All", so the window does not end up
        // with every class excluded.
        if (classItem->objectName() != u"mnuAllClasses"_s) {
            anyClass = true;
            anyChecked = anyChecked || classItem->isChecked();
        }
    }
    ini.updateFile();
    // "All" checks every class, so its own pass here ends; without class items it would not.
    if (anyClass && !anyChecked)
        item(u"mnuAllClasses"_s)->trigger();
}

void TF4::mnuHideColumnClick()
{
    if (ClickCol < 0 || ClickCol >= gridModel()->columnCount())
        return;
    grid()->setColumnHidden(ClickCol, true);
}

void TF4::mnuShowAllColumnsClick()
{
    // Setting the widths again is enough to bring back columns hidden by hand. Columns that the
    // current options switch off get no width and stay hidden.
    SetColumnWidths();
}

void TF4::sgdResultsMouseUp(int32_t row, int32_t column)
{
    ClickCol = column;
    ClickRow = row;
}

// A double click on a title sorts by that column, and one on a data row opens the time card of its
// car. Titles without a sort field do nothing.
void TF4::sgdResultsDblClick()
{
    if (ClickRow == 0) {
        const QString field = BestLapSortField(m_table, m_layout, ClickCol);
        if (field.isEmpty())
            return;
        // The direction suffix is removed before comparing, so a second click on the same title is
        // recognised. Clicking field "X" repeatedly gives "X", "X DESC", then "X" again. On a
        // change of field the old key moves to m_prevSortFieldName with its direction.
        QString plain = m_sortFieldName;
        plain.remove(u" DESC"_s);
        if (plain.trimmed() != field) {
            m_prevSortFieldName = m_sortFieldName;
            m_sortFieldName = field;
        } else {
            m_sortFieldName = m_sortFieldName.endsWith(u" DESC"_s) ? field : field + u" DESC"_s;
        }
        UpdateGrid();
        return;
    }
    if (ClickRow < 0 || ClickRow > gridModel()->rowCount() || gridModel()->columnCount() < 3)
        return;
    const QString number = gridModel()->cells().at(ClickRow - 1, 2).Text.trimmed();
    if (number.isEmpty())
        return;
    openTimeCard(number);
}

// Returns the index of the clicked row's car, or a negative value if none is found, and asks for a
// number when the one in column 2 is unknown. The number used is handed back through the
// parameter, because an index may no longer fit once the lock has been released.
int32_t TF4::clickedCar(QString &number)
{
    if (ClickRow <= 0 || ClickRow > gridModel()->rowCount() || gridModel()->columnCount() < 3)
        return -1;
    LiveSession &session = m_main.session();
    const auto find = [&session](const QString &text) {
        const QMutexLocker lock(&session.input().InputLock);
        return text.isEmpty() ? -1 : FindOrAddCompetitor(session.model(), text, -1, false);
    };
    number = gridModel()->cells().at(ClickRow - 1, 2).Text.trimmed();
    int32_t index = find(number);
    if (index < 0) {
        number = AskText({BestLapInvalidateCaption, u"Enter Car Number of Competitor"_s, number})
                     .value_or(number)
                     .trimmed();
        index = find(number);
    }
    return index;
}

// Asks before striking the car's fastest lap and changes the model only after a yes. The tow
// filter decides which of two ways the lap is struck.
void TF4::mnuInvalidateFastLapClick()
{
    QString number;
    const int32_t index = clickedCar(number);
    if (index < 0)
        return;
    LiveSession &session = m_main.session();
    std::optional<FastLapStrike> strike;
    bool towFilter = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        strike = FastLapToStrike(session.model(), index);
        // The filter state is kept from the moment the question was made, so the answer applies to
        // the same kind of strike even if the filter is switched meanwhile.
        towFilter = session.model().TowFilter;
    }
    if (!strike)
        return;
    // The question waits for the user without the lock: decoding goes on meanwhile, so the car
    // is looked up again and the fast lap compared again before the change.
    if (AskQuestion({strike->Question, QuestionButtons::YesAbort, QuestionAnswer::Yes})
        != QuestionAnswer::Yes)
        return;
    InvalidateLapResult result;
    bool struck = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        const int32_t now = FindOrAddCompetitor(model, number, -1, false);
        if (towFilter)
            struck = StrikeTowLap(model, now, strike->Lap);
        else
            result = InvalidateLap(model, now, strike->Lap);
    }
    // If neither way changed anything, there is nothing to recompute. Only InvalidateLap has a
    // message to show, and it appears after the lock is released and the grid is up to date.
    if (!struck && !result.Invalidated)
        return;
    computeBestLaps(false);
    if (result.Invalidated)
        ShowUserMessage(UserMessageKind::Information, result.Message);
}

void TF4::ResetInvalidatedLaps()
{
    QString number;
    const int32_t index = clickedCar(number);
    if (index < 0)
        return;
    LiveSession &session = m_main.session();
    bool reset = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        // The namespace picks the free function; without it the name would find this method, which
        // takes no arguments. The tow filter is read under the same lock as the reset.
        reset = vantrel::ResetInvalidatedLaps(model, index, model.TowFilter);
    }
    if (reset)
        computeBestLaps(false);
}

void TF4::setSetupTabHook(std::function<void()> hook)
{
    AnalysisWindow::setSetupTabHook(u"F4"_s, std::move(hook));
}

void AttachBestLaps(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TF4"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * { return new TF4(frame, owner); });
}

// Redraws from the stored table without computing it again. The cast gives null when there is no
// such window, and a hidden window is passed over.
void RefillBestLapGrid(TfrmMain &main)
{
    if (auto *f4 = qobject_cast<TF4 *>(main.startupWindow(u"F4"_s)); f4 && f4->isVisible())
        f4->UpdateGrid();
}

} // namespace vantrel

#include "moc_tf4.cpp"
