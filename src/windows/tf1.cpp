/*
 * Runs the fastest-splits window: menu checks become options, options and the session model become
 * a table, and the table becomes grid cells. computeSplits does the whole way and ends in
 * UpdateGrid, which on its own only sorts and formats the table already there. UpdateGrid may call
 * computeSplits once more when a section is missing, with m_rebuildAttempts as the brake. Reads
 * and changes of the session model happen under the session's InputLock, taken in short scopes.
 * m_layout describes the columns as last computed and serves widths, hints and clicks alike.
 */
#include "windows/tf1.h"

#include "windows/tf4.h"

#include "analysis/splitanalysis/splitcommands.h"
#include "analysis/splitanalysis/splitsdatabase.h"
#include "feed/feedinput.h"
#include "grids/frozencolumns.h"
#include "grids/gridtablemodel.h"
#include "grids/windowoptions.h"
#include "model/sectionbests.h"
#include "model/sessionmodel.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/userquestion.h"
#include "shell/windowplacementguard.h"
#include "shell/windowregistry.h"
#include "windows/tf2.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

#include <exception>
#include <numeric>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The window's own popup items, in order, before the frame's commands; their object names are
// the keys of the saved checks.
constexpr SplitOptionItem OwnItems[] = {
    {u"mnuHideColumn", u"Hide Column", false, false},
    {u"mnuShowAllColumns", u"Show All Columns", false, false},
    {u"mnuHideDeltas", u"Hide Deltas", true, false},
    {u"mnuHideSectionRank", u"Hide Section Rank", true, false},
    {u"mnuHideSectionTimes", u"Hide Section Times", true, false},
    {u"mnuIncludeLap", u"Include Lap", true, false},
    {u"mnuIncludeElapsedTime", u"Include ElapsedTime", true, false},
    {u"mnuIncludeTOD", u"Include TOD", true, false},
    {u"mnuEngine", u"Engine", true, true},
    {u"", u"", false, false},
    {u"mnuStandardSections", u"Standard Sections", true, true},
    {u"mnuIntermediateSections", u"Intermediate Sections", true, false},
    {u"mnuLogicalSections", u"Logical Sections", true, false},
    {u"mnuSpeedTraps", u"Speed Traps", true, false},
    {u"mnuPitSections", u"Pit Sections", true, false},
    {u"mnuCustomSections", u"Custom Sections", true, false},
    {u"", u"", false, false},
    {u"mnuShowAll", u"Show All Competitors", true, false},
    {u"mnuShowbyDrivers", u"Show by Drivers", true, false},
    {u"mnuRatings", u"Driver Ratings", false, false},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", true, true, u"X"},
    {u"mnuClasses", u"Classes", false, false},
    {u"", u"", false, false},
    {u"mnuSortbyIndividualSections", u"Sort by Individual Sections", true, false},
    {u"", u"", false, false},
    {u"mnuVsOptimal", u"Vs. Optimal", true, true},
    {u"mnuVsP1", u"Vs. P1", true, false},
    {u"mnuVsCar", u"Vs. Car #", true, false},
    {u"", u"", false, false},
    {u"mnuAverageTimes", u"Average Times", true, false},
    {u"mnuBestRollingLap", u"Best Rolling Lap", true, false},
    {u"mnuShowSpeed", u"Show as Speed", true, false},
    {u"mnuCarColorRows", u"Car Color Rows", true, false},
    {u"mnuIgnoreInLapSectionTimes", u"Ignore In Lap Section Times", true, false},
    {u"mnuHeatMap", u"Heat Map \u03b2", true, false},
    {u"mnuUseDatabase", u"Use Database (multisession support)", true, false},
    {u"", u"", false, false},
};

// The option items whose click recomputes the window through toggleMenuItem.
constexpr const char16_t *ToggleItems[] = {u"mnuHideDeltas", u"mnuHideSectionRank",
    u"mnuHideSectionTimes", u"mnuIncludeLap", u"mnuIncludeElapsedTime", u"mnuIncludeTOD",
    u"mnuEngine", u"mnuStandardSections", u"mnuIntermediateSections", u"mnuLogicalSections",
    u"mnuSpeedTraps", u"mnuPitSections", u"mnuCustomSections", u"mnuShowAll",
    u"mnuShowbyDrivers", u"mnuAllRatings", u"mnuExcludeOtherClasses", u"mnuAllClasses",
    u"mnuSortbyIndividualSections", u"mnuVsOptimal", u"mnuVsP1", u"mnuVsCar", u"mnuAverageTimes",
    u"mnuBestRollingLap", u"mnuShowSpeed", u"mnuCarColorRows", u"mnuIgnoreInLapSectionTimes",
    u"mnuHeatMap", u"mnuUseDatabase"};

} // namespace

TF1::TF1(TfrmMain &main, QWidget *owner)
    : SplitWindow(
        main, SplitWindowTraits(u"F1"_s, u"F1 -  Split Analysis (Fastest Splits)"_s), owner)
{
    addItems();
    // Refresh passes true and so asks for a new table. The popup's items are made before this
    // call.
    setUpSplitWindow(u"Section times for fastest laptime in session"_s, true, &RefreshTargets::F1,
        [this] { computeSplits(true); });
}

void TF1::addItems()
{
    QMenu *menu = popupMenu();
    // Each item is inserted before this action, which keeps the table's order and puts the whole
    // block ahead of Print.
    QAction *frameFirst = item(u"mnuPrint"_s);
    // An action group is exclusive by default, so checking one of the "Vs." items unchecks the
    // others.
    auto *references = new QActionGroup(menu);
    for (const SplitOptionItem &entry : OwnItems) {
        QAction *action = makeOptionItem(entry, false);
        menu->insertAction(frameFirst, action);
        // The prefix matches mnuVsOptimal, mnuVsP1 and mnuVsCar; a new item whose name starts the
        // same way would join the exclusive choice.
        if (action->objectName().startsWith(u"mnuVs"_s))
            references->addAction(action);
    }
    item(u"mnuIgnoreInLapSectionTimes"_s)
        ->setToolTip(u"Don't use In Lap Section Times for Best Splits"_s);
    // Qt menus do not show their actions' tooltips unless this is switched on.
    menu->setToolTipsVisible(true);

    QAction *recalculate = menu->addAction(u"Recalculate"_s);
    recalculate->setObjectName(u"mnuRecalculate"_s);
    QAction *combine = menu->addAction(u"Combine Qualifying"_s);
    combine->setObjectName(u"mnuCombineQualifying"_s);
    combine->setCheckable(true);

    // Has to follow the loop, because the items are looked up by name, among them the two "All"
    // items that makeOptionItem creates inside the submenus.
    connectToggleItems(ToggleItems);
    connect(item(u"mnuHideColumn"_s), &QAction::triggered, this, &TF1::mnuHideColumnClick);
    connect(item(u"mnuShowAllColumns"_s), &QAction::triggered, this, &TF1::mnuShowAllColumnsClick);
    connect(recalculate, &QAction::triggered, this, &TF1::mnuRecalculateClick);
}

FastestSplitsChecks TF1::checks() const
{
    FastestSplitsChecks c;
    c.ShowAll = checked(u"mnuShowAll"_s);
    c.ShowByDrivers = checked(u"mnuShowbyDrivers"_s);
    // Visibility is passed along as well as the check, because computeSplits treats a hidden item
    // differently from one that is merely unchecked.
    c.ShowByDriversVisible = item(u"mnuShowbyDrivers"_s)->isVisible();
    // P1 and Car are asked for by name; anything else, including no check at all, means Optimal.
    c.Reference = checked(u"mnuVsP1"_s) ? SplitsReference::P1
        : checked(u"mnuVsCar"_s)        ? SplitsReference::Car
                                        : SplitsReference::Optimal;
    c.ExcludeOtherClasses = checked(u"mnuExcludeOtherClasses"_s);
    c.CombineQualifying = checked(u"mnuCombineQualifying"_s);
    c.SortByIndividualSections = checked(u"mnuSortbyIndividualSections"_s);
    c.AverageTimes = checked(u"mnuAverageTimes"_s);
    c.BestRollingLap = checked(u"mnuBestRollingLap"_s);
    c.UseDatabase = checked(u"mnuUseDatabase"_s);
    return c;
}

FastestSplitsGridOptions TF1::gridOptions() const
{
    FastestSplitsGridOptions o;
    o.HideDeltas = checked(u"mnuHideDeltas"_s);
    o.HideSectionRank = checked(u"mnuHideSectionRank"_s);
    o.HideSectionTimes = checked(u"mnuHideSectionTimes"_s);
    o.IncludeLap = checked(u"mnuIncludeLap"_s);
    o.IncludeElapsedTime = checked(u"mnuIncludeElapsedTime"_s);
    o.IncludeTOD = checked(u"mnuIncludeTOD"_s);
    o.Engine = checked(u"mnuEngine"_s);
    o.StandardSections = checked(u"mnuStandardSections"_s);
    o.IntermediateSections = checked(u"mnuIntermediateSections"_s);
    o.LogicalSections = checked(u"mnuLogicalSections"_s);
    o.SpeedTraps = checked(u"mnuSpeedTraps"_s);
    o.PitSections = checked(u"mnuPitSections"_s);
    o.CustomSections = checked(u"mnuCustomSections"_s);
    o.SortByIndividualSections = checked(u"mnuSortbyIndividualSections"_s);
    // Taken from checks() so that the grid compares against the same reference the computation
    // used.
    const FastestSplitsChecks c = checks();
    o.Reference = c.Reference;
    o.AverageTimes = c.AverageTimes;
    o.UseDatabase = c.UseDatabase;
    o.ShowSpeed = checked(u"mnuShowSpeed"_s);
    o.CarColorRows = checked(u"mnuCarColorRows"_s);
    o.HeatMap = checked(u"mnuHeatMap"_s);

    TfrmMain &main = m_main;
    const ProgramSettings &settings = main.settings();
    o.ReportDigits = settings.ReportDigits;
    o.ShowMinutes = main.menuOptions().ShowMinutes;
    o.DeltaPercentage = main.menuOptions().DeltaPercentage;
    // Comes from the main window's menu options and not from this window's item of the same name,
    // which windowSetUp unchecks and hides.
    o.ExcludeOtherClasses = main.menuOptions().ExcludeOtherClasses;
    o.Grid = WindowGridStyle(main);
    o.Grid.GridColor = settings.Colors.Application;
    o.Grid.GridFontColor = fromQColor(grid()->palette().color(QPalette::Text));
    o.SessionBestColor = settings.Colors.SessionBest;
    o.HeatMapBands = main.HeatMap();
    o.CompareCarNumber = m_state.CompareCarNumber;
    return o;
}

void TF1::windowResets()
{
    // Allows UpdateGrid its one automatic rebuild again.
    m_rebuildAttempts = 0;
    m_state.ColumnsPerSection = 6;
}

void TF1::windowSetUp()
{
    QAction *engine = item(u"mnuEngine"_s);
    engine->setEnabled(true);
    engine->setVisible(true);
    // Cells filled from an existing table are kept; the blank ones are only for a window that has
    // none yet.
    if (!m_table.Exists)
        gridModel()->setCells(CellTable(1, 6));
    QAction *exclude = item(u"mnuExcludeOtherClasses"_s);
    // Cleared as well as hidden, since checks() reads the check whether or not the item can be
    // seen.
    check(u"mnuExcludeOtherClasses"_s, false);
    exclude->setVisible(false);
    // After this at least one kind of section is on: Custom Sections if it was checked, otherwise
    // Standard Sections.
    if (!checked(u"mnuCustomSections"_s))
        check(u"mnuStandardSections"_s, true);
    SetFrozenColumns(grid(), 5);
}

// Hides the items this window does not offer and shows the Include items only while Average Times
// is off. It runs when the popup opens, but also on activation and before each computation,
// because checks() reads the state it leaves behind. Show by Drivers is therefore unchecked here
// as well as hidden.
void TF1::ppmMenuPopup()
{
    item(u"mnuRatings"_s)->setVisible(false);
    QAction *byDrivers = item(u"mnuShowbyDrivers"_s);
    byDrivers->setVisible(false);
    check(u"mnuShowbyDrivers"_s, false);
    item(u"mnuClasses"_s)->setVisible(false);
    const bool include = !checked(u"mnuAverageTimes"_s);
    for (const QString &name : {u"mnuIncludeLap"_s, u"mnuIncludeElapsedTime"_s, u"mnuIncludeTOD"_s})
        item(name)->setVisible(include);
}

void TF1::changeEvent(QEvent *event)
{
    AnalysisWindow::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain
    // matters here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ppmMenuPopup();
}

// Computes the table from the session and then refills the grid. With rebuild set, a new table is
// asked for and the column widths are measured afresh. A docked window that is not seen returns at
// once and keeps its old contents.
void TF1::computeSplits(bool rebuild)
{
    if (docked() && !SeenWhereDocked(*this))
        return;
    LiveSession &session = m_main.session();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(palette);
    // Must run before checks(), which picks up the visibility and checks set here.
    ppmMenuPopup();
    FastestSplitsChecks c = checks();
    m_state.Floating = !docked();
    m_state.DeltaPercentage = m_main.menuOptions().DeltaPercentage;
    FastestSplitsRun run;
    try {
        // Held while stored cars are added and the splits are computed, as both work on the
        // session's model. It ends with the try block, before UpdateGrid takes the same lock
        // itself.
        const QMutexLocker lock(&session.input().InputLock);
        // A closed database is passed on as a default QSqlDatabase, which is not valid, so the
        // test below skips the stored cars.
        const QSqlDatabase db
            = session.database().isOpen() ? session.database().connection() : QSqlDatabase();
        // ppmMenuPopup has just hidden Show by Drivers, so the condition passed here comes out
        // true through its second half.
        if (c.UseDatabase && db.isValid())
            AddStoredCars(session.model(), db, c.ShowByDrivers || !c.ShowByDriversVisible,
                session.folders().carSettings);
        run = ComputeFastestSplits(session.model(), db, c, m_state, m_table, rebuild);
    } catch (const std::exception &error) {
        // The error is shown in the title, and the grid and layout stay as they were before the
        // call.
        setWindowTitle(u"F1 - "_s + QString::fromUtf8(error.what()));
        return;
    }
    // The computation can ask for Show All; the menu follows with its signals blocked.
    if (run.ShowAllChecked)
        check(u"mnuShowAll"_s, true);
    setWindowTitle(run.Caption);
    // The state's columns are copied before UpdateGrid, which formats the cells by m_layout.
    m_layout.Header = m_state.Header;
    m_layout.FirstSectionColumn = m_state.FirstSectionColumn;
    m_layout.ColumnsPerSection = m_state.ColumnsPerSection;
    m_layout.SortByIndividualSections = c.SortByIndividualSections;
    UpdateGrid();
    // A new table or new titles can make the old widths wrong. Otherwise the widths are left
    // alone, so columns sized by hand survive an ordinary refresh.
    if (rebuild || run.Rebuilt || run.HeaderRetitled)
        SetColumnWidths(true);
}

void TF1::UpdateGrid()
{
    // Without a table there is nothing to sort or draw; the cells already in the grid stay.
    if (!m_table.Exists) {
        m_rebuildAttempts = 0;
        return;
    }
    std::optional<std::vector<int32_t>> order
        = OrderFastestSplits(m_table, m_sortFieldName, m_prevSortFieldName);
    // The chosen sort gave an order, so it is remembered as the one to fall back on. If a later
    // table cannot be sorted by the chosen fields, the remembered pair is tried instead, while the
    // choice itself is kept.
    if (order) {
        m_activeSort = m_sortFieldName;
        m_activePrevSort = m_prevSortFieldName;
    } else {
        order = OrderFastestSplits(m_table, m_activeSort, m_activePrevSort);
    }
    // Neither sort applies, so the rows keep the table's own order: 0, 1, 2 and so on.
    if (!order) {
        order.emplace(m_table.Rows.size());
        std::iota(order->begin(), order->end(), 0);
    }
    FastestSplitsGridOptions options = gridOptions();
    FastestSplitsGrid filled;
    {
        // The lock covers only the reading of the model. It must be free again before the rebuild
        // below, where computeSplits takes it once more.
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        options.Grid.DefaultCarColor = TColor(model.DefaultCarColor);
        filled = FastestSplitsCells(model, m_table, *order, m_layout, options);
        m_titleSections = TitleSections(model, m_layout.Header);
    }
    if (filled.SectionMissing) {
        // One rebuild takes in the new section; a second miss in a row stops here.
        if (++m_rebuildAttempts < 2) {
            // The first miss raises the counter to 1 and rebuilds; that call runs UpdateGrid
            // itself, so this one is finished. If the section is missing there too, the counter
            // reaches 2 and the incomplete cells are shown instead of recursing further.
            computeSplits(true);
            return;
        }
    }
    // Compared before setCells, because afterwards the model has the new column count and
    // filled.Cells has been moved from.
    const bool reshaped = filled.Cells.columnCount() != gridModel()->columnCount();
    gridModel()->setCells(std::move(filled.Cells));
    if (reshaped) {
        // Saved widths fit only if they were taken for the same number of columns; otherwise the
        // widths are measured anew.
        if (m_widths.size() == size_t(gridModel()->columnCount()))
            applyWidths(m_widths);
        else
            SetColumnWidths(true);
    }
    // Leaves the counter as it is, so later refreshes with the section still missing do not
    // rebuild each time. A complete fill, a missing table or windowResets sets it back to 0.
    if (filled.SectionMissing)
        return;
    // A floating window is sized to its contents, and hidden columns count as 0. Columns adding up
    // to 600 and rows with their header adding up to 300 ask for 620 by 320.
    if (!docked()) {
        const std::vector<int> widths = currentWidths();
        int rowsHeight = grid()->horizontalHeader()->height();
        for (int r = 0; r < gridModel()->rowCount(); ++r)
            rowsHeight += grid()->rowHeight(r);
        ResizeOnScreen(
            this, QSize(std::accumulate(widths.begin(), widths.end(), 0) + 20, rowsHeight + 20));
    }
    m_rebuildAttempts = 0;
}

std::vector<int> TF1::currentWidths() const
{
    std::vector<int> widths(size_t(gridModel()->columnCount()), 0);
    // A hidden column is recorded as 0, which applyWidths reads as hidden, so one list carries
    // both width and visibility.
    for (int c = 0; c < int(widths.size()); ++c)
        widths[size_t(c)] = grid()->isColumnHidden(c) ? 0 : grid()->columnWidth(c);
    return widths;
}

void TF1::applyWidths(const std::vector<int> &widths)
{
    QTableView *view = grid();
    // Stops at the shorter of the two counts, so a list from another layout cannot reach past the
    // grid; columns beyond the list are left alone.
    for (int c = 0; c < int(widths.size()) && c < gridModel()->columnCount(); ++c) {
        const int w = widths[size_t(c)];
        view->setColumnHidden(c, w <= 0);
        if (w > 0)
            view->setColumnWidth(c, w);
    }
}

// Measures sample texts in the grid's font and lets FastestSplitsColumnWidths turn them into a
// width for each column. The layout and the title sections must come from the same fill, which is
// why UpdateGrid renews m_titleSections together with the cells.
void TF1::SetColumnWidths(bool resetAll)
{
    const QFontMetrics metrics(grid()->font());
    const auto sample
        = [&metrics](const QString &text) { return metrics.horizontalAdvance(text) + 4; };
    SampleTextWidths samples;
    samples.Position = sample(u"XX"_s);
    samples.Theoretical = sample(u"000.0000"_s);
    samples.Driver = sample(QString(16, u'X'));
    samples.Clock = sample(u"00:00:00.0000"_s);
    samples.Short = sample(u"000"_s);
    samples.Other = sample(u"000.000"_s);
    applyWidths(FastestSplitsColumnWidths(
        m_layout, m_titleSections, currentWidths(), resetAll, gridOptions(), samples));
    if (resetAll)
        AutoSizeGridColumns(grid(), 4, false, true);
    // Read back from the view and not from the calculation, so that the automatic sizing above is
    // included.
    m_widths = currentWidths();
}

// Passes the click to ToggleFastestSplitsItem, writes the outcome back to the menu and the
// session, and then rebuilds the table. Qt has already changed the clicked item's check by now, so
// checks() reads the new state.
void TF1::toggleMenuItem(QAction *sender)
{
    const QString name = sender ? sender->objectName() : QString();
    // Four items need handling of their own; the rest go through as Other and take effect in the
    // rebuild at the end.
    SplitsItem kind = SplitsItem::Other;
    if (name == u"mnuVsCar"_s)
        kind = SplitsItem::VsCar;
    else if (name == u"mnuIgnoreInLapSectionTimes"_s)
        kind = SplitsItem::IgnoreInLapSectionTimes;
    else if (name == u"mnuBestRollingLap"_s)
        kind = SplitsItem::BestRollingLap;
    else if (name == u"mnuAverageTimes"_s)
        kind = SplitsItem::AverageTimes;

    LiveSession &session = m_main.session();
    FastestSplitsChecks c = checks();
    QString teamCar;
    {
        // Only the number is copied under the lock. The call below may ask the user for text, and
        // the lock must not be held while the answer is awaited.
        const QMutexLocker lock(&session.input().InputLock);
        teamCar = session.model().TeamCarInfo.Number;
    }
    const SplitsToggleResult result = ToggleFastestSplitsItem(kind, c, m_state,
        checked(u"mnuIgnoreInLapSectionTimes"_s), teamCar, [](const SplitsPrompt &prompt) {
            return AskText({prompt.Title, prompt.Prompt, prompt.Value});
        });
    // The checks are written back because the toggle works on c and not on the menu itself.
    check(u"mnuAverageTimes"_s, c.AverageTimes);
    check(u"mnuBestRollingLap"_s, c.BestRollingLap);
    {
        // Locked a second time, now to store the outcome in the model before computeSplits reads
        // it.
        const QMutexLocker lock(&session.input().InputLock);
        SetIgnoreInLapSectionTimes(
            session.model(), result.IgnoreInLapSectionTimes, result.RecomputeBestSections);
    }
    for (const QString &include :
        {u"mnuIncludeLap"_s, u"mnuIncludeElapsedTime"_s, u"mnuIncludeTOD"_s})
        item(include)->setVisible(result.IncludeItemsVisible);
    runSetupTabHook();
    computeSplits(true);
}

void TF1::mnuHideColumnClick()
{
    // ClickCol is -1 until a cell is clicked, and it can point past the end once the grid has
    // fewer columns.
    if (ClickCol < 0 || ClickCol >= gridModel()->columnCount())
        return;
    grid()->setColumnHidden(ClickCol, true);
    // Saved so that UpdateGrid hides the column again when it puts the saved widths back.
    m_widths = currentWidths();
}

void TF1::mnuShowAllColumnsClick()
{
    // The three hide options are cleared first, because SetColumnWidths reads them through
    // gridOptions.
    check(u"mnuHideDeltas"_s, false);
    check(u"mnuHideSectionTimes"_s, false);
    check(u"mnuHideSectionRank"_s, false);
    SetColumnWidths(true);
}

void TF1::mnuRecalculateClick()
{
    LiveSession &session = m_main.session();
    // Works on the session's model alone; this window's table and grid are not touched here.
    const QMutexLocker lock(&session.input().InputLock);
    RecalculateBestSections(session.model());
}

void TF1::sgdResultsMouseUp(int32_t row, int32_t column)
{
    // A plain click arrives only through this call, so the cell is stored here; for double clicks
    // and the context menu SetUpSplitGrid stores it.
    ClickCol = column;
    ClickRow = row;
    QString text;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        text = FastestSplitsHint(
            session.model(), gridModel()->cells(), m_layout, gridOptions(), row, column);
    }
    // Replaces the general hint from the constructor with one for the clicked cell; hint() reads
    // it back from here.
    grid()->viewport()->setToolTip(text);
}

QString TF1::hint() const
{
    return grid()->viewport()->toolTip();
}

// A double click on a title sorts by that column, and one on a cell opens the time card of the car
// found there.
void TF1::sgdResultsDblClick()
{
    if (ClickRow == 0) {
        const QString field = FastestSplitsSortField(m_table, m_layout, ClickCol);
        if (field.isEmpty())
            return;
        ToggleSortField(m_sortFieldName, m_prevSortFieldName, field);
        // Sorting needs only the table already computed, so the splits are not computed again.
        UpdateGrid();
        return;
    }
    // A row of -1 means the last press was outside the rows.
    if (ClickRow < 0)
        return;
    // Click rows count the title as 0 while the cells start at the first data row, so click row 1
    // is cell row 0.
    const QString number
        = FastestSplitsCarAt(gridModel()->cells(), m_layout, ClickRow - 1, ClickCol);
    if (number.isEmpty())
        return;
    openTimeCard(number);
}

void TF1::setSetupTabHook(std::function<void()> hook)
{
    AnalysisWindow::setSetupTabHook(u"F1"_s, std::move(hook));
}

void AttachFastestSplits(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TF1"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * { return new TF1(frame, owner); });
}

// Formats the split windows again from the tables they already have, without computing. The cast
// gives null for a window that is absent or of another type, and a hidden F1 or F2 window is
// skipped.
void RefillSplitGrids(TfrmMain &main)
{
    if (auto *f1 = qobject_cast<TF1 *>(main.startupWindow(u"F1"_s)); f1 && f1->isVisible())
        f1->UpdateGrid();
    RefillBestLapGrid(main);
    if (auto *f2 = qobject_cast<TF2 *>(main.startupWindow(u"F2"_s)); f2 && f2->isVisible())
        f2->UpdateGrid();
}

} // namespace vantrel

#include "moc_tf1.cpp"
