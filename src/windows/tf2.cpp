/*
 * Computes the session's top trap speeds and shows them in a sortable grid, with menu options that
 * choose which laps and columns appear. computeTraps reads the option checks and fills m_table
 * from the session model under InputLock, then hands over to UpdateGrid, which takes the lock
 * again to build cells and passes them to the grid model. SetupColumns sizes or hides columns from
 * sample texts and the cells in place. Option clicks recompute, while a header double click only
 * sorts the table and refills the grid. m_table, m_layout and m_sort carry the state between these
 * steps.
 */
#include "windows/tf2.h"

#include "feed/feedinput.h"
#include "grids/frozencolumns.h"
#include "grids/gridtablemodel.h"
#include "grids/windowoptions.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/windowplacementguard.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The window manager's icon and buttons beside a floating window's caption.
constexpr int CaptionButtonsWidth = 120;

// The window's option items, after the frame's commands; their object names are the keys of the
// saved checks.
constexpr SplitOptionItem F2OptionItems[] = {
    {u"", u"", false, false},
    {u"mnuShowAll", u"Show All", true, false},
    {u"mnuShowByDrivers", u"Show By Drivers", true, false},
    {u"", u"", false, false},
    {u"mnuIncludeInvalidatedLaps", u"Include Invalidated Laps", true, false},
    {u"mnuShowPitTraps", u"Show Pit Traps", true, false},
    {u"mnuSortByTime", u"Sort By Top Speed", true, false},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", true, true},
    {u"mnuRatings", u"Driver Ratings", false, false},
    {u"", u"", false, false},
    {u"mnuClasses", u"Classes", false, false},
    {u"mnuIncludeLap", u"Include Lap", true, false},
    {u"mnuIncludeElapsedTime", u"Include ElapsedTime", true, false},
    {u"mnuIncludeTOD", u"Include TOD", true, false},
    {u"mnuEngine", u"Engine", true, true},
    {u"mnuCarColorRows", u"Car Color Rows", true, false},
};

// The option items whose click runs toggleMenuItem.
constexpr const char16_t *F2ToggleItems[]
    = {u"mnuShowAll", u"mnuShowByDrivers", u"mnuIncludeInvalidatedLaps", u"mnuShowPitTraps",
        u"mnuSortByTime", u"mnuExcludeOtherClasses", u"mnuAllRatings", u"mnuIncludeLap",
        u"mnuIncludeElapsedTime", u"mnuIncludeTOD", u"mnuEngine", u"mnuCarColorRows"};

// Two sections of the driver store: the first maps a driver's name to a rating, the second keeps
// the check of each rating item under its object name.
const QString DriverClassificationSection = u"Driver Classification"_s;
const QString RatingChecksSection = u"BestSplits"_s;

AnalysisWindowTraits trapSpeedTraits()
{
    AnalysisWindowTraits traits = SplitWindowTraits(u"F2"_s, u"F2 - TrapSpeeds"_s);
    traits.imageCopyCaption = u"Copy Image To Clipboard"_s;
    traits.clampToDesktop = true;
    traits.recordPositionAtCreate = false;
    return traits;
}

} // namespace

// The items come first because computeTraps looks them up by name and reads m_ratings.
TF2::TF2(TfrmMain &main, QWidget *owner)
    : SplitWindow(main, trapSpeedTraits(), owner)
{
    addItems();
    setUpSplitWindow(u"Fastest Trap Speeds in Session"_s, false, &RefreshTargets::F2,
        [this] { computeTraps(true); });
}

void TF2::addItems()
{
    QMenu *menu = popupMenu();
    for (const SplitOptionItem &entry : F2OptionItems) {
        QAction *action = makeOptionItem(entry, false);
        menu->addAction(action);
        // The submenu is kept here because ratingItem adds an action to it for each rating met.
        if (action->objectName() == u"mnuRatings"_s)
            m_ratings = action->menu();
    }
    item(u"mnuIncludeInvalidatedLaps"_s)->setToolTip(u"Include Red Laps"_s);
    menu->setToolTipsVisible(true);
    connectToggleItems(F2ToggleItems);
}

// Reads the menu afresh on each call, for the computation and again for the layout in UpdateGrid.
// The rating callbacks stay unset here; computeTraps adds them to its own copy.
TrapSpeedChecks TF2::checks() const
{
    TrapSpeedChecks c;
    c.ShowAll = checked(u"mnuShowAll"_s);
    c.ShowByDrivers = checked(u"mnuShowByDrivers"_s);
    c.IncludeInvalidatedLaps = checked(u"mnuIncludeInvalidatedLaps"_s);
    c.ShowPitTraps = checked(u"mnuShowPitTraps"_s);
    c.SortByTopSpeed = checked(u"mnuSortByTime"_s);
    c.Engine = checked(u"mnuEngine"_s);
    c.TowFilter = m_main.menuOptions().TowFilter;
    c.Floating = !docked();
    return c;
}

TrapSpeedGridOptions TF2::gridOptions() const
{
    TrapSpeedGridOptions o;
    o.IncludeLap = checked(u"mnuIncludeLap"_s);
    o.IncludeElapsedTime = checked(u"mnuIncludeElapsedTime"_s);
    o.IncludeTOD = checked(u"mnuIncludeTOD"_s);
    o.CarColorRows = checked(u"mnuCarColorRows"_s);
    const ProgramSettings &settings = m_main.settings();
    o.ReportDigits = settings.ReportDigits;
    o.ShowMinutes = m_main.menuOptions().ShowMinutes;
    // The whole style is assigned first, since the two colours below replace fields of it.
    // DefaultCarColor is left to UpdateGrid, which reads it from the model under the lock.
    o.Grid = WindowGridStyle(m_main);
    o.Grid.GridColor = settings.Colors.Application;
    o.Grid.GridFontColor = fromQColor(grid()->palette().color(QPalette::Text));
    o.SessionBestColor = settings.Colors.SessionBest;
    return o;
}

// Clearing the count gives the next missing trap its one rebuild again.
void TF2::windowResets()
{
    m_rebuildAttempts = 0;
}

void TF2::windowSetUp()
{
    if (!m_table.Exists)
        gridModel()->setCells(CellTable(1, 5));
    // These items are unchecked as well as hidden: a hidden item that stayed checked would still
    // steer checks(), and the user could not click it off.
    for (const QString &name : {u"mnuExcludeOtherClasses"_s, u"mnuShowByDrivers"_s}) {
        check(name, false);
        item(name)->setVisible(false);
    }
    item(u"mnuRatings"_s)->setVisible(false);
    SetFrozenColumns(grid(), 4);
}

// Columns are sized first because UpdateGrid, reached through computeTraps, adds up their widths
// to size a floating window.
void TF2::layoutColumns()
{
    SetupColumns();
    computeTraps(false);
}

void TF2::ppmMenuPopup()
{
    item(u"mnuClasses"_s)->setVisible(false);
}

// Finds the item by its text, or makes it on first meeting. The all-ratings item is passed over,
// so a rating with the same text still gets its own item.
QAction *TF2::ratingItem(const QString &rating)
{
    for (QAction *action : m_ratings->actions()) {
        if (action->text() == rating && action->objectName() != u"mnuAllRatings"_s)
            return action;
    }
    QAction *action = m_ratings->addAction(rating);
    action->setParent(popupMenu());
    action->setObjectName(RatingItemName(rating));
    action->setCheckable(true);
    const IniFile *store = m_main.DriverStore();
    // The object name set above is the store key, so it must be in place before this read.
    // setChecked does not emit triggered, so restoring the check starts no new computation.
    action->setChecked(
        store ? store->readBool(RatingChecksSection, action->objectName(), true) : true);
    connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    return action;
}

// Runs the computation and refreshes menu, caption and grid from its result. A docked window that
// is not seen returns before touching anything, even when a rebuild is asked for.
void TF2::computeTraps(bool rebuild)
{
    if (docked() && !SeenWhereDocked(*this))
        return;
    LiveSession &session = m_main.session();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(palette);
    ppmMenuPopup();

    // The ratings met are looked up in the driver store; their items are made after the
    // computation, outside the model lock.
    TrapSpeedChecks c = checks();
    QStringList met;
    const IniFile *store = m_main.DriverStore();
    const bool allRatings = checked(u"mnuAllRatings"_s);
    if (c.ShowByDrivers) {
        c.RatingOf = [store](const QString &driver) {
            return store ? store->readString(DriverClassificationSection, driver, QString())
                         : QString();
        };
        // Called during the computation to note each rating once and tell whether its drivers are
        // listed. The all-ratings check wins, then the rating's own item, then the stored check,
        // with true as the default. It captures locals by reference, so it must not outlive this
        // call.
        c.RatingListed = [&](const QString &rating) {
            if (!met.contains(rating))
                met.append(rating);
            if (allRatings)
                return true;
            for (const QAction *action : m_ratings->actions()) {
                if (action->text() == rating && action->objectName() != u"mnuAllRatings"_s)
                    return action->isChecked();
            }
            return store ? store->readBool(RatingChecksSection, RatingItemName(rating), true)
                         : true;
        };
    }
    TrapSpeedRun run;
    try {
        // The lock covers the computation alone and is released before UpdateGrid, which takes it
        // itself.
        const QMutexLocker lock(&session.input().InputLock);
        run = ComputeTrapSpeeds(session.model(), c, m_table, m_sort, rebuild);
    } catch (const std::exception &error) {
        // On failure the caption carries the error text, and the grid keeps its earlier cells and
        // layout.
        setWindowTitle(u"F2 - "_s + QString::fromUtf8(error.what()));
        return;
    }
    // New items read the same store key and default as RatingListed did, so their checks agree
    // with the result just computed.
    for (const QString &rating : met)
        ratingItem(rating);
    // Set before UpdateGrid, which reads the checks again to build its layout.
    if (run.ShowAllChecked)
        check(u"mnuShowAll"_s, true);
    setWindowTitle(run.Caption);
    // Compared before m_layout is overwritten; afterwards the two headers would always match.
    const bool reshaped = run.Layout.Header != m_layout.Header;
    m_layout = run.Layout;
    UpdateGrid();
    if (rebuild || run.Rebuilt || reshaped)
        SetupColumns();
}

// Refills the grid from m_table without recomputing, unless a trap is missing. It can re-enter
// itself through computeTraps(true); the inner call then does the filling and the outer one
// returns.
void TF2::UpdateGrid()
{
    if (!m_table.Exists) {
        m_rebuildAttempts = 0;
        return;
    }
    const std::vector<int32_t> order = m_sort.order(m_table);
    TrapSpeedGridOptions options = gridOptions();
    TrapSpeedGrid filled;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        options.Grid.DefaultCarColor = TColor(model.DefaultCarColor);
        // The layout follows the track as it is now: a trap added since the build shows.
        m_layout = BuildTrapSpeedLayout(model, m_table, checks());
        filled = TrapSpeedCells(model, m_table, order, m_layout, options);
    }
    if (filled.TrapMissing) {
        // One rebuild takes in the new trap; a second miss in a row stops here.
        if (++m_rebuildAttempts < 2)
            computeTraps(true);
        return;
    }
    // The column count is compared before the cells are moved into the model.
    const bool reshaped = filled.Cells.columnCount() != gridModel()->columnCount();
    gridModel()->setCells(std::move(filled.Cells));
    if (reshaped)
        SetupColumns();
    // Only a floating window is fitted to its contents. With columns and row header adding up to
    // 380 pixels and a caption of 300, the caption side gives 300 + 120 = 420 and sets the width.
    if (!docked()) {
        int width = 2;
        for (int c = 0; c < gridModel()->columnCount(); ++c)
            width += grid()->isColumnHidden(c) ? 0 : grid()->columnWidth(c);
        int height = grid()->horizontalHeader()->height() + 40;
        for (int r = 0; r < gridModel()->rowCount(); ++r)
            height += grid()->rowHeight(r);
        width += grid()->verticalHeader()->width();
        // The window manager cuts a caption wider than the frame: the caption (it names the trap
        // and the session time) sets the least width, with room for the frame's buttons.
        const int caption = QFontMetrics(QApplication::font()).horizontalAdvance(windowTitle());
        ResizeOnScreen(this, QSize(std::max(width, caption + CaptionButtonsWidth), height));
    }
    m_rebuildAttempts = 0;
}

// Measures sample texts in the grid's current font, so it has to run again when the font, header
// or column options change.
void TF2::SetupColumns()
{
    QTableView *view = grid();
    const QFontMetrics metrics(view->font());
    const auto fit
        = [&metrics](const QString &text) { return metrics.horizontalAdvance(text) + 4; };
    TrapSpeedSampleWidths samples;
    samples.Default = fit(u"0000.0000"_s);
    samples.Position = fit(u"XX"_s);
    samples.Number = fit(u"XXXX"_s);
    samples.BestTime = fit(u"0:00.0000"_s);
    samples.Lap = fit(u"XXX"_s);
    samples.Clock = fit(u"00:00:00.0000"_s);
    // The driver column takes the widest of fifteen X's, its header and every name shown, plus 4
    // pixels. If the X's measure 120 and the longest name 140, the sample is 144.
    int driver = metrics.horizontalAdvance(QString(15, u'X'));
    driver = std::max(
        driver, metrics.horizontalAdvance(gridModel()->headerData(3, Qt::Horizontal).toString()));
    for (int r = 0; r < gridModel()->rowCount(); ++r)
        driver = std::max(
            driver, metrics.horizontalAdvance(gridModel()->index(r, 3).data().toString()));
    samples.Driver = driver + 4;
    view->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);

    QStringList header;
    for (int c = 0; c < gridModel()->columnCount(); ++c)
        header.append(gridModel()->headerData(c, Qt::Horizontal).toString());
    const std::vector<int> widths = TrapSpeedColumnWidths(header, gridOptions(), samples);
    for (int c = 0; c < int(widths.size()) && c < gridModel()->columnCount(); ++c) {
        const int w = widths[size_t(c)];
        // A width of zero or less means hidden. The flag is set both ways, so a column hidden
        // earlier returns once its width is positive.
        view->setColumnHidden(c, w <= 0);
        if (w > 0)
            view->setColumnWidth(c, w);
    }
}

void TF2::toggleMenuItem(QAction *sender)
{
    // The sort changes before computeTraps, which passes m_sort to the computation. Checking the
    // item puts top speed first and the field sorted on until then second.
    if (sender && sender->objectName() == u"mnuSortByTime"_s) {
        if (sender->isChecked())
            m_sort.apply(m_table, u"TopSpeed DESC"_s, m_sort.SortFieldName);
        else
            m_sort.apply(m_table, m_sort.SortFieldName, m_sort.PrevSortFieldName);
    }
    computeTraps(false);
    // computeTraps sizes columns only after a rebuild or a changed header, so an option that
    // affects widths alone needs this call.
    SetupColumns();
    runSetupTabHook();
}

// Remembers the cell for sgdResultsDblClick, which receives no position of its own.
void TF2::sgdResultsMouseUp(int32_t row, int32_t column)
{
    ClickCol = column;
    ClickRow = row;
}

void TF2::sgdResultsDblClick()
{
    // Row 0 is the header. A column that cannot be sorted on leaves everything as it was;
    // otherwise the top-speed check is cleared, because the header's order replaces it.
    if (ClickRow == 0) {
        if (!TrapSpeedHeaderSort(m_table, m_layout, m_sort, ClickCol))
            return;
        check(u"mnuSortByTime"_s, false);
        UpdateGrid();
        return;
    }
    // Data rows count from 1 while model rows count from 0: with 10 rows, a click on row 10 is
    // accepted and reads model row 9. The number sits in column 2, hence the need for three
    // columns.
    if (ClickRow < 0 || ClickRow > gridModel()->rowCount() || gridModel()->columnCount() < 3)
        return;
    const QString number = gridModel()->index(ClickRow - 1, 2).data().toString().trimmed();
    if (number.isEmpty())
        return;
    openTimeCard(number);
}

// The hook is filed under "F2" and is static, so it can be set before a window exists;
// toggleMenuItem runs it after each option click.
void TF2::setSetupTabHook(std::function<void()> hook)
{
    AnalysisWindow::setSetupTabHook(u"F2"_s, std::move(hook));
}

// Hands over a factory instead of a window; the owner passed to it becomes the new window's owner.
void AttachTrapSpeeds(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TF2"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * { return new TF2(frame, owner); });
}

} // namespace vantrel

#include "moc_tf2.cpp"
