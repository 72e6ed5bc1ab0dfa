/*
 * Builds and runs the lap-times window: a grid with a popup menu whose checks are the options of
 * the calculation. The constructor makes the menu, connects it and then loads the saved layout, in
 * that order, because the later steps find the menu items by object name. Option clicks, show
 * events and the stale check lead to FormShow, which returns early when there is nothing to show
 * and otherwise goes on to UpdateLapTimes. That method calculates and builds the cells under
 * InputLock and touches the widgets only after releasing it. Rows are counted in two ways: grid
 * rows include the title row as row 0, so a view row is one less than its grid row.
 */
#include "windows/tf3.h"

#include "analysis/laptimes/laptimesformat.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/formlayout.h"
#include "shell/gridcopy.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/menustates.h"
#include "shell/programsettings.h"
#include "shell/sessioncommands.h"
#include "shell/templatewindows.h"
#include "shell/windowregistry.h"
#include "store/tabledefinition.h"
#include "trackmap/trackmapwindows.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QMutexLocker>
#include <QShowEvent>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// LoadLayout and SaveLayout share this section name, so what one writes the other finds.
const QString F3Section = u"F3"_s;

// One entry of the popup menu table that buildMenu walks. The strings are UTF-16 literals, which
// lets the whole table be constexpr.
struct F3MenuItem
{
    const char16_t *name;
    const char16_t *caption; // empty: a separator
    const char16_t *shortcut;
    // Makes the action checkable, so Qt flips the check before triggered is sent and the handlers
    // read the new state.
    bool autoCheck;
    bool initial;
};

// The popup menu in its order; the object names are the keys of the saved checks. The section
// and class submenus are filled in apart.
constexpr F3MenuItem F3MenuItems[] = {
    {u"mnuSectionAnalysis", u"Section Analysis", u"", true, false},
    {u"mnuSelectSection", u"Select Section", u"", false, false},
    {u"N1", u"", u"", false, false},
    {u"mnuShowAll", u"Show All", u"", true, true},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", u"", true, false},
    {u"mnuClasses", u"Classes", u"", false, false},
    {u"N2", u"", u"", false, false},
    {u"mnuSortByLapTimes", u"Sort By LapTimes", u"", true, false},
    {u"mnuVsLaps", u"Vs. Laps", u"Alt+L", true, true},
    {u"mnuTOD", u"Time Of Day", u"", true, false},
    {u"mnuShowSpeed", u"Show as Speed", u"Alt+S", true, false},
    {u"mnuShowAverages", u"Show Averages", u"Alt+A", true, true},
    {u"mnuLapsToAverage", u"# Laps To Average", u"", false, false},
    {u"mnuTowFilter", u"Tow Filter", u"Alt+T", true, false},
    {u"mnuHighlightTow", u"Highlight Tow Laps", u"Ctrl+T", true, false},
    {u"mnuHighlightP2PLaps", u"Highlight P2P Laps", u"Alt+P", true, false},
    {u"mnuSetHighlightColor", u"Set Highlight Color", u"", false, false},
    {u"mnuStintAverages", u"Stint Averages", u"", true, false},
    {u"mnusnn", u"1/100th (s.nn)", u"", true, false},
    {u"mnuCarColorRows", u"Car Color Rows", u"", true, false},
    {u"mnuSetFont", u"Set Font", u"", false, false},
    {u"mnuInvalidateLap", u"Invalidate Lap", u"", false, false},
    {u"mnuAutoSize", u"Auto Size", u"", true, false},
    {u"mnuExcludeSlowLaps", u"Exclude Slow Laps", u"", true, false},
    {u"mnuExcludeShortStint", u"Exclude Short Stint", u"", true, false},
    {u"mnuManualUpdate", u"Manual Update", u"", true, false},
    {u"N3", u"", u"", false, false},
    {u"mnuCopyToClipboard", u"Copy To Clipboard", u"Ctrl+C", false, false},
    {u"mnuCopyRAWToClipboard", u"Copy RAW To Clipboard", u"Ctrl+Alt+C", false, false},
    {u"mnuCopyGraphicToClipboard", u"Copy Graphic To Clipboard", u"Shift+Ctrl+C", false, false},
    {u"mnuSaveCSV", u"Save CSV", u"Ctrl+S", false, false},
    {u"mnuPrint", u"Print", u"Ctrl+P", false, false},
    {u"mnuClose", u"Close", u"F3", false, false},
    {u"mnuRefresh", u"Refresh", u"F5", false, false},
};

// The option items whose change recomputes the grid through toggleMenuItem.
constexpr const char16_t *F3ToggleItems[] = {u"mnuSectionAnalysis", u"mnuShowAll",
    u"mnuExcludeOtherClasses", u"mnuSortByLapTimes", u"mnuVsLaps", u"mnuTOD", u"mnuShowSpeed",
    u"mnuShowAverages", u"mnuTowFilter", u"mnuHighlightTow", u"mnuHighlightP2PLaps",
    u"mnuStintAverages", u"mnusnn", u"mnuCarColorRows", u"mnuAutoSize"};

// The static sits inside the function so that it is made at the first call, whatever the order of
// start-up. While no hook is set it tests false, and toggleMenuItem skips it.
std::function<void()> &f3SetupTabHook()
{
    static std::function<void()> hook;
    return hook;
}

// A section name as part of an object name, which is a key of the settings file: characters
// that could break a key become "_".
QString sectionItemName(const QString &sectionName)
{
    // Letters, digits and "_" are kept and the rest is replaced one for one: "Turn 1-2" becomes
    // "mnuTurn_1_2".
    QString name = u"mnu"_s;
    for (const QChar c : sectionName)
        name += c.isLetterOrNumber() || c == u'_' ? c : u'_';
    return name;
}

// The grid's row 0 is the view's title row; the rows below it are the model's rows.
CellTable viewCells(const CellTable &grid)
{
    // An empty grid has no title row to take off, and the subtraction below would ask for -1 rows.
    if (grid.rowCount() < 1)
        return CellTable(0, grid.columnCount());
    CellTable view(grid.rowCount() - 1, grid.columnCount());
    for (int32_t c = 0; c < grid.columnCount(); ++c) {
        // Grid row 0 becomes the column titles and each later row moves up by one: a grid of 5
        // rows gives 4 view rows, with grid row 3 at view row 2.
        view.title(c) = grid.at(0, c);
        for (int32_t r = 1; r < grid.rowCount(); ++r)
            view.at(r - 1, c) = grid.at(r, c);
    }
    return view;
}

} // namespace

TF3::TF3(TfrmMain &main, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_main(main)
{
    setObjectName(u"F3"_s);
    setWindowTitle(u"F3 - Lap Times"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    // Set before LoadLayout runs, which overwrites the family and size with the saved ones.
    m_dialogFont = font();
    resize(431, 217);
    m_detached = DetachedWindows(main.environment().arguments);

    m_grid = MakeGridView(this);
    m_grid->setObjectName(u"sgdResults"_s);
    m_model = GridModelOf(m_grid);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The entered signal that drives the cell hints is sent only while the mouse is tracked
    // without a pressed button.
    m_grid->setMouseTracking(true);
    m_grid->viewport()->setMouseTracking(true);
    m_grid->viewport()->setToolTip(u"Laptimes in session"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    buildMenu();
    connectMenu();
    // A change of session: nothing of the session before stays in the grid, drawn or not.
    connect(&main.sessionCommands(), &SessionCommands::sessionWindowsCleared, this, [this] {
        // The result, the rankings and the painted cells are dropped together, so no part of the
        // window can refer to the old session's cars.
        m_lapTimes = LapTimesGrid {};
        AverageTimes.clear();
        m_model->setCells(CellTable(0, m_model->columnCount()));
        // A visible window is recomputed at once by the next call. A hidden one keeps the mark
        // until a later refreshIfStale finds it on screen.
        m_stale = true;
        refreshIfStale();
    });

    // Grid rows: the view's title row is grid row 0.
    connect(m_grid, &QTableView::pressed, this,
        [this](const QModelIndex &index) { setClickedCell(index.row() + 1, index.column()); });
    // The clicked cell is stored first, with the view row turned into a grid row, so that it is up
    // to date when OpenTimeCard runs.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        setClickedCell(index.row() + 1, index.column());
        OpenTimeCard();
    });
    connect(m_grid, &QTableView::entered, this, [this](const QModelIndex &index) {
        const QString hint = hintAt(index.row() + 1, index.column());
        m_grid->viewport()->setToolTip(hint);
    });
    connect(m_grid, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        const int row = m_grid->rowAt(at.y());
        const int column = m_grid->columnAt(at.x());
        // rowAt and columnAt give -1 beyond the cells. A right click there opens the menu but
        // leaves the last clicked cell as it was.
        if (row >= 0 && column >= 0)
            setClickedCell(row + 1, column);
        ppmMenuPopup();
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });

    // Needs the finished menu and grid: it restores the checks and takes the grid's font as the
    // default.
    LoadLayout(QString(), nullptr);
    FloatRect = geometry();
    // Done after LoadLayout, because a saved check could have switched the option on, and with the
    // item hidden the user could not switch it off again.
    if (QAction *exclude = item(u"mnuExcludeOtherClasses"_s)) {
        exclude->setVisible(false);
        exclude->setEnabled(false);
        check(u"mnuExcludeOtherClasses"_s, false);
    }
    // From here on the session's refresh can reach this window through the pointer, so the
    // destructor has to take it back.
    m_main.session().windowRefresh().targets().F3 = this;
    m_sessionAlive = m_main.displayRefresh();
}

TF3::~TF3()
{
    // At the program's end the main window's session is gone before its child windows; its
    // display refresh goes before the session, so while that lives the session does too.
    if (!m_sessionAlive)
        return;
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    // The pointer is cleared only if it still names this window, so a window registered later
    // keeps its place.
    if (targets.F3 == this)
        targets.F3 = nullptr;
}

// Makes the actions from the table and gives each one its object name, by which item(), the signal
// connections and the saved checks find it.
void TF3::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"ppmMenu"_s);
    for (const F3MenuItem &entry : F3MenuItems) {
        const QString name = QString::fromUtf16(entry.name);
        const QString caption = QString::fromUtf16(entry.caption);
        QAction *action = nullptr;
        if (caption.isEmpty()) {
            action = m_menu->addSeparator();
        } else if (name == u"mnuSelectSection"_s || name == u"mnuClasses"_s) {
            QMenu *sub = m_menu->addMenu(caption);
            sub->setObjectName(name + u"Menu"_s);
            (name == u"mnuSelectSection"_s ? m_sectionMenu : m_classMenu) = sub;
            // A submenu is represented in the popup menu by its menuAction. That action belongs to
            // the submenu, which is why item() needs its second search.
            action = sub->menuAction();
        } else {
            action = m_menu->addAction(caption);
        }
        action->setObjectName(name);
        action->setCheckable(entry.autoCheck);
        action->setChecked(entry.initial);
        if (const QString keys = QString::fromUtf16(entry.shortcut); !keys.isEmpty()) {
            action->setShortcut(QKeySequence(keys));
            // Limits the keys to this window and its children, so common ones such as Ctrl+C or F5
            // stay free for use in other windows.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action); // the shortcuts work while the window has the focus
        }
    }
    m_sectionGroup = new QActionGroup(m_sectionMenu);
    // At most one section is checked, and clicking the checked one again leaves none checked.
    m_sectionGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    QAction *myClass = m_classMenu->addAction(u"My Class"_s);
    myClass->setObjectName(u"mnuMyClass"_s);
    // The action stays listed in the Classes submenu but becomes a direct child of the popup menu,
    // where item() looks first. Without this, connectMenu would not find it by name.
    myClass->setParent(m_menu);
    QAction *allClasses = m_classMenu->addAction(u"All Classes"_s);
    allClasses->setObjectName(u"mnuAllClasses"_s);
    allClasses->setParent(m_menu);
    item(u"mnuClasses"_s)->setVisible(false);
}

// Connects to triggered, which follows a user's click or shortcut but not setChecked. Restoring
// the saved checks or calling check() therefore starts no recalculation.
void TF3::connectMenu()
{
    for (const char16_t *name : F3ToggleItems) {
        QAction *action = item(QString::fromUtf16(name));
        connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    }
    const auto on = [this](const char16_t *name, auto handler) {
        connect(item(QString::fromUtf16(name)), &QAction::triggered, this, handler);
    };
    on(u"mnuLapsToAverage", [this] { mnuLapsToAverageClick(); });
    on(u"mnuSetHighlightColor", [this] { SetHighlightColor(); });
    on(u"mnuSetFont", [this] { SetFont(); });
    on(u"mnuInvalidateLap", [this] { mnuInvalidateLapClick(); });
    on(u"mnuExcludeSlowLaps", [this] { mnuExcludeSlowLapsClick(); });
    on(u"mnuExcludeShortStint", [this] { mnuExcludeShortStintClick(); });
    on(u"mnuCopyToClipboard", [this] { CopyToClipboard(false); });
    on(u"mnuCopyRAWToClipboard", [this] { CopyToClipboard(true); });
    on(u"mnuCopyGraphicToClipboard", [this] { CopyGraphicToClipboard(); });
    on(u"mnuSaveCSV", [this] { mnuSaveCSVClick(); });
    on(u"mnuPrint", [this] { mnuPrintClick(); });
    on(u"mnuClose", [this] { mnuCloseClick(); });
    // The action is passed as sender. It is neither null nor qApp, so the old cells stay until the
    // new ones are ready and Manual Update does not hold the run back.
    on(u"mnuRefresh", [this] { FormShow(item(u"mnuRefresh"_s)); });
    on(u"mnuMyClass", [this] { SelectOnlyMyClass(); });
    on(u"mnuAllClasses", [this] { mnuAllClassesClick(); });
}

// Finds a menu action by object name and gives null for an unknown name. Names must therefore stay
// the same in the table, in connectMenu and in the methods that use the result unchecked.
QAction *TF3::item(const QString &name) const
{
    if (auto *action = m_menu->findChild<QAction *>(name, Qt::FindDirectChildrenOnly))
        return action;
    // The submenus' own items (Select Section, Classes) belong to their submenus.
    for (QAction *action : m_menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

bool TF3::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Sets a check from code without sending signals, so nothing that listens to the action reacts. An
// unknown name is ignored.
void TF3::check(const QString &name, bool on)
{
    if (QAction *action = item(name)) {
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    }
}

// Reads only the menu and takes no lock, which suits a caller that already holds InputLock.
bool TF3::manualUpdate() const
{
    return checked(u"mnuManualUpdate"_s);
}

// Copies the checks into a plain struct before the lock is taken, so the calculation does not
// depend on widgets. Manual Update, Auto Size and Car Color Rows are not in it; they are read
// where they are used.
LapTimesChecks TF3::checks() const
{
    LapTimesChecks c;
    c.ShowAll = checked(u"mnuShowAll"_s);
    c.ShowAverages = checked(u"mnuShowAverages"_s);
    c.SectionAnalysis = checked(u"mnuSectionAnalysis"_s);
    c.VsLaps = checked(u"mnuVsLaps"_s);
    c.TimeOfDay = checked(u"mnuTOD"_s);
    c.SortByLapTimes = checked(u"mnuSortByLapTimes"_s);
    c.ShowSpeed = checked(u"mnuShowSpeed"_s);
    c.Hundredths = checked(u"mnusnn"_s);
    c.TowFilter = checked(u"mnuTowFilter"_s);
    c.HighlightTow = checked(u"mnuHighlightTow"_s);
    c.HighlightP2PLaps = checked(u"mnuHighlightP2PLaps"_s);
    c.StintAverages = checked(u"mnuStintAverages"_s);
    c.ExcludeSlowLaps = checked(u"mnuExcludeSlowLaps"_s);
    c.ExcludeShortStint = checked(u"mnuExcludeShortStint"_s);
    return c;
}

// Adds the track's sections that the submenu does not have yet. Existing items stay, so the chosen
// section keeps its check when the menu is opened again.
void TF3::addSectionItems()
{
    // The names are copied under the lock and the actions are made after it, which keeps the time
    // the lock is held short.
    QStringList names;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        for (const TSectionData &section : m_main.session().model().TrackData.SectionList)
            names.append(section.Name);
    }
    QStringList captions;
    for (const QAction *existing : m_sectionMenu->actions())
        captions.append(existing->text());
    for (const QString &name : std::as_const(names)) {
        if (name.isEmpty() || captions.contains(name))
            continue;
        QAction *section = m_sectionMenu->addAction(name);
        section->setObjectName(sectionItemName(name));
        section->setCheckable(true);
        m_sectionGroup->addAction(section);
        connect(section, &QAction::triggered, this, [this, section] { toggleMenuItem(section); });
        // Recording the new caption makes a name that occurs twice in the section list give only
        // one item.
        captions.append(name);
    }
}

// Brings the section items in line with the Section Analysis check. It runs before the menu opens
// and again in each FormShow that gets past its early returns, so repeated calls must do no harm.
void TF3::ppmMenuPopup()
{
    const bool sections = checked(u"mnuSectionAnalysis"_s);
    QAction *select = item(u"mnuSelectSection"_s);
    select->setVisible(sections);
    select->setEnabled(sections);
    if (sections)
        addSectionItems();
    item(u"mnuClasses"_s)->setVisible(false);
}

// The click has already flipped the sender's check, so the states read here are the new ones.
// Items that have no meaning under the new options are disabled, then the grid is recomputed.
void TF3::toggleMenuItem(QAction *sender)
{
    // Section items flip their own check in their group, as auto-check items do.
    const bool vsLaps = checked(u"mnuVsLaps"_s);
    const bool sortByTimes = checked(u"mnuSortByLapTimes"_s);
    if (sender == item(u"mnuVsLaps"_s))
        item(u"mnuTOD"_s)->setEnabled(!vsLaps);
    if (sender == item(u"mnuSortByLapTimes"_s)) {
        item(u"mnuVsLaps"_s)->setEnabled(!sortByTimes);
        // Time Of Day needs both other options off. If sorting is switched off while Vs. Laps is
        // checked, Vs. Laps can be clicked again but Time Of Day stays disabled.
        item(u"mnuTOD"_s)->setEnabled(!sortByTimes && !vsLaps);
    }
    if (sender == item(u"mnuSectionAnalysis"_s)
        || (checked(u"mnuSectionAnalysis"_s) && m_sectionMenu->actions().isEmpty()))
        ppmMenuPopup();
    // FormShow can return before it calculates, and the rankings of the former options must not
    // outlive the change.
    AverageTimes.clear();
    FormShow(sender);
    if (f3SetupTabHook())
        f3SetupTabHook()();
}

void TF3::FormShow(QObject *sender)
{
    // A docked window on a page that is not seen does no work; nothing is read or painted for it.
    if (docked() && !SeenWhereDocked(*this))
        return;
    LiveSession &session = m_main.session();
    bool sectionTires = false;
    {
        // The lock covers the checks on the session database too. Without an open database or its
        // SessionLog table there are no laps to show, and the grid is left as it is.
        const QMutexLocker lock(&session.input().InputLock);
        if (!session.database().isOpen())
            return;
        const QSqlDatabase db = session.database().connection();
        if (!tableExists(db, u"SessionLog"_s))
            return;
        // A section is picked further down only if the section table exists and has a TireType
        // column.
        sectionTires = tableExists(db, u"SectionLog"_s)
            && db.record(u"SectionLog"_s).contains(u"TireType"_s);
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(palette);
    ppmMenuPopup();
    if (!sender)
        m_model->setCells(CellTable(0, m_model->columnCount()));
    applyFont(m_dialogFont);

    if (checked(u"mnuSectionAnalysis"_s) && sectionTires) {
        for (const QAction *section : m_sectionMenu->actions()) {
            if (section->isChecked()) {
                // Menu texts can carry an "&" that marks the access key; it has to go before the
                // name is compared with the model's.
                SelectedSectionName = QString(section->text()).remove(u'&');
                break;
            }
        }
        const QMutexLocker lock(&session.input().InputLock);
        // The name is what is remembered. The index is looked up again on each run, under the
        // lock, because it refers to the model's current section list.
        SelectedSection = FindSectionIndex(session.model(), SelectedSectionName);
    }
    // qApp is the sender that refreshIfStale passes. With Manual Update checked such a run stops
    // here, with colours, font and menu prepared, while Show, Refresh and option clicks go on to
    // calculate.
    if (sender == qApp && manualUpdate())
        return;
    UpdateLapTimes();
}

void TF3::UpdateLapTimes()
{
    LiveSession &session = m_main.session();
    const ProgramSettings &settings = m_main.settings();
    const LapTimesChecks c = checks();
    // The window keeps these values between runs and hands them in as input. LapsToAverage comes
    // back from the calculation, possibly changed, and is stored again below.
    LapTimesState state;
    state.LapsToAverage = LapsToAverage;
    state.AverageFraction = AverageFraction;
    state.MinStintLaps = MinStintLaps;
    state.SelectedSection = SelectedSection;
    state.ReportDigits = settings.ReportDigits;

    LapTimesPalette colours;
    colours.Title = settings.Colors.Title;
    colours.Shaded = settings.Colors.Shaded;
    colours.Window = settings.Colors.Application;
    colours.Font = fromQColor(m_grid->palette().color(QPalette::Text));
    colours.Team = settings.Colors.TeamCar;
    colours.Highlight = settings.Colors.Highlight;
    colours.AlternateTire = m_alternateTire;
    colours.TowLap = TowLapColor;
    colours.RowsToShade = settings.RowsToShade;
    LapTimesPaintOptions options;
    options.ShowAverages = c.ShowAverages;
    options.HighlightTow = c.HighlightTow;
    options.CarColorRows = checked(u"mnuCarColorRows"_s);
    options.TeamCarList = settings.TeamCars;

    LapTimesGrid grid;
    CellTable cells;
    QString caption;
    {
        // One lock spans the calculation, the cells and the caption, so all three describe the
        // same state of the model. Settings and palette were copied before it.
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        // The namespace is needed: inside the class the plain name means this method, which hides
        // the free function.
        grid = vantrel::UpdateLapTimes(model, c, state);
        // A raised slow-lap bound holds for the whole program.
        SetMaxLapTime(model, grid.MaxLapTime);
        options.DefaultCarColor = TColor(model.DefaultCarColor);
        cells = LapTimesCells(grid, model, colours, options);
        LapTimesChecks shown = c;
        // The calculation can switch Show All on by itself. The caption has to reflect that now,
        // although the menu item is only checked after the lock is released.
        shown.ShowAll = c.ShowAll || grid.ShowAllChecked;
        caption = LapTimesCaption(model, shown, SelectedSectionName, docked());
    }
    m_main.settings().MaxLapTime = grid.MaxLapTime;
    if (grid.ShowAllChecked)
        check(u"mnuShowAll"_s, true);
    LapsToAverage = grid.LapsToAverage;
    // An empty caption means there is no new text, and the item keeps the one it has.
    if (!grid.LapsToAverageCaption.isEmpty())
        item(u"mnuLapsToAverage"_s)->setText(grid.LapsToAverageCaption);
    // Both are grid rows, so a FirstLapRow of 2 is view row 1.
    HeaderRow = grid.HeaderRow;
    FirstLapRow = grid.FirstLapRow;
    AverageTimes = grid.AverageTimes;
    if (!checked(u"mnuSectionAnalysis"_s)) {
        item(u"mnuSelectSection"_s)->setVisible(false);
        item(u"mnuSelectSection"_s)->setEnabled(false);
    }
    setWindowTitle(caption);
    // The grid is moved from here, so everything needed from it has to be read above this line.
    m_lapTimes = std::move(grid);
    m_model->setCells(viewCells(cells));
    // Comes after setCells because the widths are taken from the new contents.
    if (checked(u"mnuAutoSize"_s))
        AutoSizeGridColumns(m_grid, 10, true, true);
}

// The mark stays set while the window cannot be seen, so laps completed in the meantime lead to
// one recalculation when it is back on screen.
void TF3::refreshIfStale()
{
    if (!m_stale || !isVisible() || (docked() && !SeenWhereDocked(*this)))
        return;
    // Cleared before the work, so a mark set after this point is kept for the next call.
    m_stale = false;
    FormShow(qApp);
}

void TF3::applyFont(const QFont &font)
{
    setFont(font);
    m_grid->setFont(font);
    const QFontMetrics metrics(font);
    // The default column fits a lap time with four decimals plus 10 pixels: if the text measures
    // 50 pixels, the column becomes 60. Rows are sized by "Xg", which has both a capital and a
    // descender.
    m_grid->horizontalHeader()->setDefaultSectionSize(
        metrics.horizontalAdvance(u"0:00.0000"_s) + 10);
    m_grid->verticalHeader()->setDefaultSectionSize(metrics.boundingRect(u"Xg"_s).height() + 2);
}

// A given INI object wins over the file name. Otherwise the file is opened here and has to live
// until the end of the method, since ini points into it.
void TF3::LoadLayout(const QString &fileName, const IniFile *ini)
{
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const QString &s = F3Section;
    // The saved place is a desktop position and would be wrong for a docked window, whose position
    // is relative to its host. A missing width or height keeps the current one.
    if (!docked()) {
        setGeometry(ini->readInteger(s, u"Left"_s, 0), ini->readInteger(s, u"Top"_s, 0),
            ini->readInteger(s, u"Width"_s, width()), ini->readInteger(s, u"Height"_s, height()));
        KeepFormOnDesktop(this);
    }
    RestoreMenuChecks(m_menu, *ini, s);
    TowLapColor = TColor(ini->readInteger(s, u"TowLapColor"_s, int32_t(TowLapColor)));
    // This colour belongs to the TrackMap section; it is read here but SaveLayout does not write
    // it.
    m_alternateTire = TColor(
        ini->readInteger(u"TrackMap"_s, u"AlternateTireColor"_s, int32_t(m_alternateTire)));
    m_dialogFont.setFamily(ini->readString(s, u"Font"_s, m_grid->font().family()));
    m_dialogFont.setPointSize(ini->readInteger(s, u"FontSize"_s, m_grid->font().pointSize()));

    if (ini->readBool(s, u"Docked"_s, false)) {
        const QString site = ini->readString(s, u"DockSite"_s, QString());
        // Stands for a missing site name and for one that is not matched below.
        DockSite target = DockSite::pgMaster;
        if (site == u"pgMain"_s)
            target = DockSite::pgMain;
        else if (site == u"pgPageControl"_s)
            target = DockSite::pgPageControl; // the dock manager makes the host when needed
        // Docking comes before show(), because the show event runs FormShow, which asks whether
        // the window is docked.
        m_main.docking().dock(this, target);
        show();
    } else if (docked()) {
        // The window is docked but the layout wants it floating. Only in this case is the saved
        // visibility applied here.
        UnDock();
        setVisible(ini->readBool(s, u"Visible"_s, false));
    }
    applyFont(m_dialogFont);
    if (!docked())
        KeepFormOnDesktop(this);
}

// Takes its target as LoadLayout does. It also runs when the user closes the window, so the
// program settings then hold the latest state.
void TF3::SaveLayout(const QString &fileName, IniFile *ini)
{
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const QString &s = F3Section;
    SaveMenuChecksToIniFile(m_menu, *ini, s);
    if (docked()) {
        ini->writeBool(s, u"Docked"_s, true);
        const DockSite site = m_main.docking().siteOf(this);
        if (site != DockSite::None)
            ini->writeString(s, u"DockSite"_s, DockSiteName(site));
    } else {
        // Position and size are written only while floating, so docking leaves the last floating
        // place in the file.
        ini->writeBool(s, u"Docked"_s, false);
        ini->writeInteger(s, u"Left"_s, x());
        ini->writeInteger(s, u"Top"_s, y());
        ini->writeInteger(s, u"Width"_s, width());
        ini->writeInteger(s, u"Height"_s, height());
    }
    ini->writeInteger(s, u"TowLapColor"_s, int32_t(TowLapColor));
    ini->writeString(s, u"Font"_s, font().family());
    ini->writeInteger(s, u"FontSize"_s, font().pointSize());
    ini->writeBool(s, u"Visible"_s, isVisible());
    // Only a file opened here is written out; an INI object passed in is left for its caller to
    // save.
    if (own)
        own->updateFile();
}

void TF3::UnDock()
{
    m_main.docking().floatWindow(this);
    // FloatRect holds the last geometry from when the window floated. It is invalid as long as
    // none was recorded, and then the size given by the dock manager stays.
    if (FloatRect.isValid())
        setGeometry(FloatRect);
}

void TF3::CloseWindow()
{
    SaveLayout(QString(), nullptr);
    m_main.activateWindow();
}

void TF3::mnuCloseClick()
{
    // Hiding leads to hideEvent, which saves the layout through CloseWindow, so it is not saved
    // here as well.
    hide();
    if (docked() && m_main.isVisible())
        m_main.setFocus();
}

void TF3::setSetupTabHook(std::function<void()> hook)
{
    f3SetupTabHook() = std::move(hook);
}

void TF3::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Without a transient parent the window manager lists the window on its own.
    if (m_detached && isWindow() && windowHandle())
        windowHandle()->setTransientParent(nullptr);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and need no new calculation. The window itself is passed as sender, so the grid is not
    // cleared first.
    if (!event->spontaneous())
        FormShow(this);
}

void TF3::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page switch or a minimised main window hides the window as well and keeps its layout.
    if (event->spontaneous() || !isHidden())
        return;
    CloseWindow();
}

void TF3::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A docked window's geometry is relative to its host, so it must not replace the remembered
    // floating place.
    if (!docked())
        FloatRect = geometry();
}

void TF3::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!docked())
        FloatRect = geometry();
}

void AttachLapTimes(TfrmMain &main, WindowRegistry &registry)
{
    // The lambda keeps a reference to main, which must outlive the registry's use of it. The new
    // window gets owner as its Qt parent and is deleted with it.
    registry.registerWindow(u"TF3"_s, [&main](QWidget *owner) { return new TF3(main, owner); });
    WindowLayoutHooks layout = WindowLayoutHooksOf<TF3>();
    // The layout hooks are registered under the form name "F3", not the start-up name "TF3" used
    // above.
    main.templateWindows().registerLayout(u"F3"_s, std::move(layout));
}

} // namespace vantrel

#include "moc_tf3.cpp"
