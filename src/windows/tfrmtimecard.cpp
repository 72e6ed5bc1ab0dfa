/*
 * Shows the laps of chosen cars in a grid, fed from a work table in the session database. Menu
 * commands lead to FormShow or RefreshTimeCard; fill brings the table up to date, reload reads it
 * in the chosen sort order and showRows formats the cells for the grid. While a custom query is
 * shown, its stored rows take the table's place in reload. m_data carries the car list, options
 * and table name between these steps, and its IsFilling flag marks a run in progress. The session
 * model and connection are used here under InputLock, which is released before calling another
 * method that takes it.
 */
#include "windows/tfrmtimecard.h"

#include "analysis/timecard/timecardformat.h"
#include "analysis/timecard/timecardquery.h"
#include "analysis/timecard/timecardqueryrunner.h"
#include "common/datasettext.h"
#include "common/dbtools.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/checkmenuoptions.h"
#include "shell/columnset.h"
#include "shell/dockmanager.h"
#include "shell/formlayout.h"
#include "shell/gridcopy.h"
#include "shell/gridprint.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/menustates.h"
#include "shell/printcanvas.h"
#include "shell/printpageframe.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/sessioncommands.h"
#include "shell/userquestion.h"
#include "store/tabledefinition.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Keys for position, size and font go to this one section for every card, while the docking state
// and the menu checks go to a section named after the card's object name.
const QString TimeCardSection = u"F6"_s;

// One popup entry. Separators carry a name too, and checkable entries are the ones whose state the
// card reads through checked().
struct TimeCardMenuItem
{
    const char16_t *name;
    const char16_t *caption; // empty: a separator
    const char16_t *shortcut;
    bool checkable;
};

// The popup menu in its order; the object names are the keys of the saved checks.
constexpr TimeCardMenuItem TimeCardMenuItems[] = {
    {u"mnuRefresh", u"Refresh", u"F6", false},
    {u"mnuUpdateCarList", u"Update Car List", u"", false},
    {u"mnuPrint", u"Print", u"Ctrl+P", false},
    {u"mnuSaveCSV", u"Save CSV", u"Ctrl+S", false},
    {u"mnuCopyToClipboard", u"Copy To Clipboard", u"Ctrl+C", false},
    {u"mnuCopyImageToClipboard", u"Copy Image To Clipboard", u"Ctrl+Shift+C", false},
    {u"mnuClose", u"Close", u"Esc", false},
    {u"mnuHideColumn", u"Hide Column", u"", false},
    {u"mnuResetColumns", u"Reset Columns", u"", false},
    {u"mnuCompare2Laps", u"Compare 2 Laps", u"Shift+F6", false},
    {u"N3", u"", u"", false},
    {u"mnuAllSections", u"All Sections", u"", true},
    {u"mnuTrackSections", u"Track Sections (Snn)", u"", true},
    {u"mnuTrackTrapSections", u"Track Trap Sections (Tnn)", u"", true},
    {u"mnuPitSections", u"Pit Sections (Pnn)", u"", true},
    {u"mnuLogicalSections", u"Logical Sections (Ln)", u"", true},
    {u"mnuIntermediateSections", u"Intermediate Sections (In)", u"", true},
    {u"mnuCustomSections", u"Custom Sections", u"", true},
    {u"mnuWeather", u"Weather (Temp/Humidity)", u"", true},
    {u"mnuEngine", u"Engine", u"", true},
    {u"mnuTeam", u"Team", u"", true},
    {u"N1", u"", u"", false},
    {u"mnuLiveUpdate", u"Live Update", u"", true},
    {u"mnuShowSpeed", u"Show as Speed", u"", true},
    {u"mnuExcludeTowLaps", u"Exclude Tow Laps", u"", true},
    {u"mnuIncludeInvalid", u"Include Invalidated Laps", u"", true},
    {u"mnuShowAll", u"Show All Cars", u"", true},
    {u"mnuCarColorRows", u"Car Color Row", u"", true},
    {u"mnuMPG", u"MPG", u"", true},
    {u"mnuIncludeSessionSummary", u"Include Session Summary", u"", true},
    {u"N4", u"", u"", false},
    {u"mnuCustomQuery", u"Custom Query", u"", true},
    {u"mnuTopLapsFilter", u"Top Laps Filter", u"", false},
    {u"mnuP2PLaps", u"P2P Laps", u"", false},
    {u"mnuNonP2PLaps", u"Non-P2P Laps", u"", false},
    {u"mnuGreenLaps", u"Green Laps", u"", false},
    {u"mnuNonGreenLaps", u"Non-Green Laps", u"", false},
    {u"N2", u"", u"", false},
    {u"Savelayout1", u"Save layout", u"", false},
    {u"LoadLayout1", u"Load Layout", u"", false},
    {u"mnuSetFont", u"Set Font", u"", false},
};

// The items whose change refills the card with the new content options.
constexpr const char16_t *ContentItems[] = {u"mnuLiveUpdate", u"mnuShowSpeed", u"mnuExcludeTowLaps",
    u"mnuIncludeInvalid", u"mnuShowAll", u"mnuCarColorRows", u"mnuIncludeSessionSummary"};

// The items that only show or hide columns.
constexpr const char16_t *ColumnItems[]
    = {u"mnuTrackSections", u"mnuTrackTrapSections", u"mnuPitSections", u"mnuLogicalSections",
        u"mnuIntermediateSections", u"mnuCustomSections", u"mnuWeather", u"mnuEngine", u"mnuTeam"};

// Holds the one hook that all cards share. As a static inside the function it is built at first
// use, so it does not depend on the order in which globals are set up.
std::function<void()> &timeCardSetupTabHook()
{
    static std::function<void()> hook;
    return hook;
}

// Clears a flag on the way out, whatever ends the step.
class FlagGuard
{
public:
    explicit FlagGuard(bool &flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    // Puts back the value found at the start rather than plain false, so a guard nested inside
    // another leaves the flag set until the outer one ends.
    ~FlagGuard() { m_flag = m_previous; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

// Builds the grid and the menu first and loads the layout last, because LoadLayout needs both of
// them as well as the object name.
TfrmTimeCard::TfrmTimeCard(TfrmMain &main, int32_t tag, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_main(main)
{
    m_data.Tag = tag;
    // Card 2 becomes frmTimeCard_2. The name is also the settings section of the card, so changing
    // it would lose the saved docking state and checks.
    setObjectName(tag < 0 ? u"frmTimeCard"_s : u"frmTimeCard_"_s + QString::number(tag));
    setWindowTitle(u"Time Card"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    resize(643, 309);
    m_queryRunner = std::make_unique<TimeCardQueryRunner>();

    m_grid = MakeGridView(this);
    m_grid->setObjectName(u"dbgResults"_s);
    m_model = GridModelOf(m_grid);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    buildMenu();

    connect(
        m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmTimeCard::SelectIndex);
    connect(m_grid, &QTableView::clicked, this,
        [this](const QModelIndex &index) { setSelectedColumn(index.column()); });
    connect(m_grid, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right press on a cell chooses the column that Hide Column hides.
        const int column = m_grid->columnAt(at.x());
        // A press beside or below the cells selects nothing and disables Hide Column, so the
        // command cannot act on a column chosen earlier.
        const bool onCell = column >= 0 && m_grid->rowAt(at.y()) >= 0;
        setSelectedColumn(onCell ? column : -1);
        item(u"mnuHideColumn"_s)->setEnabled(onCell);
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });

    // A change of session, by any road: the card's rows, work table and caption are of the
    // session before.
    connect(&main.sessionCommands(), &SessionCommands::sessionWindowsCleared, this,
        &TfrmTimeCard::sessionReplaced);

    LoadLayout(QString(), nullptr);
    // The restored checks may include Custom Query, but a new card has no query rows to show yet.
    check(u"mnuCustomQuery"_s, false);
    item(u"mnuMPG"_s)->setVisible(false);
}

// Forgets all that belongs to the previous session but keeps the car list, so a visible card is
// filled again with the same car numbers. The query flag is cleared first, as FormShow would
// otherwise run the query again in place of a fill.
void TfrmTimeCard::sessionReplaced()
{
    m_queryShown = false;
    m_queryRows = {};
    dropWorkTable();
    m_data.Caption.clear();
    m_data.HasPushToPass = false;
    m_data.HasAltTires = false;
    setWindowTitle(u"Time Card"_s);
    check(u"mnuCustomQuery"_s, false);
    // A card on show draws the session it is given at once; a hidden one when it is shown.
    if (isVisible())
        FormShow(item(u"mnuRefresh"_s));
}

TfrmTimeCard::~TfrmTimeCard() = default;

// Creates the actions from the table and then connects them by name. The initial checks set here
// are only defaults: LoadLayout runs later in the constructor and restores the saved ones.
void TfrmTimeCard::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"ppmMenu"_s);
    for (const TimeCardMenuItem &entry : TimeCardMenuItems) {
        const QString name = QString::fromUtf16(entry.name);
        QAction *action = QString::fromUtf16(entry.caption).isEmpty()
            ? m_menu->addSeparator()
            : m_menu->addAction(QString::fromUtf16(entry.caption));
        action->setObjectName(name);
        action->setCheckable(entry.checkable);
        if (const QString keys = QString::fromUtf16(entry.shortcut); !keys.isEmpty()) {
            action->setShortcut(QKeySequence(keys));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action); // the shortcuts work while the card has the focus
        }
    }
    check(u"mnuTrackSections"_s, true);
    check(u"mnuLiveUpdate"_s, true);

    // Connects to triggered, which fires for a user's choice and not for setChecked, so check()
    // can change an item without running its handler. A name missing from the table would give a
    // null sender, and Qt would connect nothing.
    const auto on = [this](const char16_t *name, auto handler) {
        connect(item(QString::fromUtf16(name)), &QAction::triggered, this, handler);
    };
    on(u"mnuRefresh", [this] { FormShow(item(u"mnuRefresh"_s)); });
    on(u"mnuUpdateCarList", [this] { UpdateCarList(); });
    on(u"mnuPrint", [this] { mnuPrintClick(); });
    on(u"mnuSaveCSV", [this] { mnuSaveCSVClick(); });
    on(u"mnuCopyToClipboard", [this] { CopyToClipboard(); });
    on(u"mnuCopyImageToClipboard", [this] { CopyImageToClipboard(); });
    on(u"mnuClose", [this] { mnuCloseClick(); });
    on(u"mnuHideColumn", [this] { HideColumn(); });
    on(u"mnuResetColumns", [this] { ResetColumns(); });
    on(u"mnuCompare2Laps", [this] { compare2Laps(); });
    on(u"mnuAllSections", [this] { ToggleAllSections(); });
    // The action has already changed its check by the time this runs, so ResetColumns reads the
    // new state. No refill is needed, because the columns are in the grid already and only change
    // width.
    for (const char16_t *name : ColumnItems)
        on(name, [this] { ResetColumns(); });
    for (const char16_t *name : ContentItems) {
        QAction *action = item(QString::fromUtf16(name));
        connect(action, &QAction::triggered, this, [this, action] { UpdateMenuItem(action); });
    }
    // FormShow refills only for the Refresh item. With this sender it just reloads, which is
    // enough to show the same rows in the other unit.
    on(u"mnuMPG", [this] { FormShow(item(u"mnuMPG"_s)); });
    on(u"Savelayout1", [this] { SaveLayout(QString(), nullptr); });
    on(u"LoadLayout1", [this] {
        loadColumnSet();
        // With fewer than six columns after loading, the widths are laid out again from the
        // checks.
        if (m_model->columnCount() < 6)
            ResetColumns();
    });
    on(u"mnuSetFont", [this] { mnuSetFontClick(); });
    on(u"mnuCustomQuery", [this] { setCustomQuery(); });
    on(u"mnuTopLapsFilter", [this] { TopLapsFilter(); });
    on(u"mnuP2PLaps", [this] { mnuP2PLapsClick(); });
    on(u"mnuNonP2PLaps", [this] { NonP2PLaps(); });
    on(u"mnuGreenLaps", [this] { GreenLaps(); });
    on(u"mnuNonGreenLaps", [this] { NonGreenLaps(); });
}

// Searches the menu's direct children only and returns null for an unknown name, which checked()
// and check() both allow for.
QAction *TfrmTimeCard::item(const QString &name) const
{
    return m_menu->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

bool TfrmTimeCard::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Sets a check without emitting toggled or changed, for use when the code and not the user changes
// the state.
void TfrmTimeCard::check(const QString &name, bool on)
{
    if (QAction *action = item(name)) {
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    }
}

// Takes a snapshot, with the car list copied, so whoever receives it can decide about a refresh
// without reaching into the card.
TimeCardState TfrmTimeCard::state() const
{
    TimeCardState s;
    s.visible = isVisible();
    s.busy = m_data.IsFilling;
    s.queryPrepared = true; // the query is a text of the card, always at hand
    s.liveUpdate = checked(u"mnuLiveUpdate"_s);
    s.showAll = checked(u"mnuShowAll"_s);
    s.cars = m_data.CarList;
    return s;
}

void TfrmTimeCard::refreshTimeCard()
{
    RefreshTimeCard(QString());
}

void TfrmTimeCard::refresh()
{
    FormShow(item(u"mnuRefresh"_s));
}

void TfrmTimeCard::setLiveUpdate(bool on)
{
    check(u"mnuLiveUpdate"_s, on);
}

void TfrmTimeCard::compare2Laps()
{
    Compare2Laps();
}

bool TfrmTimeCard::docked() const
{
    return !isWindow();
}

// Prepares the table and redraws the card; the sender decides how much is done. Only the Refresh
// item fills rows or runs the shown query again, while any other sender, such as the font item or
// the card itself, gets the stored rows drawn anew.
void TfrmTimeCard::FormShow(QObject *sender)
{
    // A docked card on a page that cannot be seen does no work at all.
    if (docked() && !SeenWhereDocked(*this))
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(palette);
    // A card with a negative tag gets its color and stops here, so it never has a work table.
    if (m_data.Tag < 0)
        return;

    // While this is set, showEvent does not start another FormShow and state() reports the card as
    // busy. The guard also restores the flag when a step throws.
    const FlagGuard filling(m_data.IsFilling);
    LiveSession &session = m_main.session();
    bool created = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        try {
            created = EnsureTimeCardTable(m_data, session.model(), session.database().connection());
        } catch (const std::exception &) {
            // Without a session database the card shows nothing until one is open.
        }
    }
    if (created) {
        // ResetColumns and the steps after it work from the grid's titles, so the new table has to
        // be loaded into the grid first.
        reload();
        // A new table's columns follow the card's checks from the start; the first-show widths
        // then size the columns left visible, and a saved column set has the last word.
        ResetColumns();
        applyFirstShowWidths();
        loadColumnSet();
        // A saved column set may come from a table with other fields. When it does not fit the
        // present ones, the widths are laid out from the checks once more.
        if (TimeCardColumnsNeedReset(m_model->titles(), m_fields))
            ResetColumns();
    }

    if (sender == item(u"mnuRefresh"_s) && !m_data.WorkTable.isEmpty() && m_queryShown) {
        // The query runs again in place of a fill, its rows shown when it is done; a failing
        // run keeps the rows shown, without a message on every live refresh.
        runQuery(false);
    } else if (sender == item(u"mnuRefresh"_s) && !m_data.WorkTable.isEmpty()) {
        // With no cars chosen, Show All is checked, and a single fill with an empty list then
        // takes the place of the loop over cars.
        if (m_data.CarList.isEmpty())
            check(u"mnuShowAll"_s, true);
        if (checked(u"mnuShowAll"_s)) {
            fill(QString());
        } else {
            // For a floating card the caption is composed anew: its head is set here, and the tail
            // with the session's details follows once all cars are done. A docked card leaves its
            // title alone.
            if (!docked())
                m_data.Caption = u"Time Card for: "_s;
            // Walks a copy of the list, because fill passes m_data on to be changed and the list
            // inside it could change under the loop.
            for (const QString &car : QStringList(m_data.CarList)) {
                try {
                    fill(car);
                } catch (const std::exception &) {
                    // The next car follows.
                }
            }
            if (!docked()) {
                const QMutexLocker lock(&session.input().InputLock);
                m_data.Caption += TimeCardCaptionTail(session.model().LiveSessionInfo);
                setWindowTitle(m_data.Caption);
            }
        }
    }
    reload();
    // A click on Custom Query flips its check at once, so the check is set back here to whether
    // query rows are really on show.
    check(u"mnuCustomQuery"_s, m_queryShown);
}

// Copies the menu checks into m_data's options and runs the fill for the given cars. It neither
// sets IsFilling nor redraws existing columns, so the caller holds the guard and calls reload
// afterwards.
void TfrmTimeCard::fill(const QString &carList)
{
    if (m_data.Tag < 0)
        return;
    m_data.Options.ShowAll = checked(u"mnuShowAll"_s);
    m_data.Options.IncludeInvalid = checked(u"mnuIncludeInvalid"_s);
    m_data.Options.ShowSpeed = checked(u"mnuShowSpeed"_s);
    m_data.Options.ExcludeTowLaps = checked(u"mnuExcludeTowLaps"_s);
    m_data.Options.IncludeSessionSummary = checked(u"mnuIncludeSessionSummary"_s);
    m_data.Options.ExcludeOtherClasses = m_main.menuOptions().ExcludeOtherClasses;
    m_data.Floating = !docked();
    // An empty caption, as sessionReplaced leaves it, starts again from its head; one already
    // begun is kept, so the fills of several cars can share it.
    if (m_data.Caption.isEmpty())
        m_data.Caption = u"Time Card for: "_s;
    LiveSession &session = m_main.session();
    TimeCardFillResult result;
    {
        const QMutexLocker lock(&session.input().InputLock);
        // The namespace is written out because the member function of the same name would
        // otherwise hide the free function.
        result = vantrel::RefreshTimeCard(
            m_data, session.model(), session.database().connection(), carList);
    }
    // The fill receives m_data by reference and may change ShowAll, so the menu check is made to
    // follow the option.
    check(u"mnuShowAll"_s, m_data.Options.ShowAll);
    if (m_data.Floating)
        setWindowTitle(m_data.Caption);
    // Columns are reset only for a new table. Doing so after every fill would undo the widths and
    // hidden columns the user has chosen.
    if (result.tableCreated) {
        reload();
        ResetColumns();
    }
}

// The guard covers the reload as well, so the card counts as busy until its new rows are in the
// grid. If the fill throws, the flag is still restored and the grid keeps its old rows.
void TfrmTimeCard::RefreshTimeCard(const QString &carList)
{
    const FlagGuard filling(m_data.IsFilling);
    fill(carList);
    reload();
}

// Chooses what the grid shows: the stored query rows, nothing when there is no work table, or the
// table's rows in the current sort order.
void TfrmTimeCard::reload()
{
    if (m_queryShown) {
        // Sorts a copy, so the stored rows keep the order the query gave them and each new sort
        // starts from that order.
        TimeCardShownRows rows = m_queryRows;
        SortTimeCardShownRows(rows, m_sort.SortField);
        showRows(std::move(rows));
        return;
    }
    if (m_data.WorkTable.isEmpty()) {
        m_model->setCells({});
        m_fields.clear();
        return;
    }
    // The rows are read completely inside the lock, and the lock is gone before showRows takes it
    // for itself.
    TimeCardShownRows rows;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        try {
            QSqlQuery query
                = SelectSortedTimeCardRows(m_data, session.database().connection(), m_sort);
            rows = ReadTimeCardRows(query);
        } catch (const std::exception &) {
            return; // the table is gone: the grid keeps what it shows
        }
    }
    showRows(std::move(rows));
}

// Turns raw rows into finished cells: it replaces each field's title by its display text, keeps
// the raw name in m_fields, and formats all the cells under the lock because they depend on the
// session model.
void TfrmTimeCard::showRows(TimeCardShownRows rows)
{
    LiveSession &session = m_main.session();
    CellTable cells;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        const bool metric = model.LiveSessionInfo.Metric;
        const bool mpg = checked(u"mnuMPG"_s);
        m_fields.clear();
        for (TimeCardField &field : rows.Fields) {
            field.Title = TimeCardTitle(
                model, field.Name, m_main.menuOptions().UseAlternateSectionNames, mpg, metric);
            // m_fields runs parallel to the grid's columns and keeps the table's own names, which
            // SelectIndex needs for sorting since the shown title may differ.
            m_fields.append(field.Name);
            // The unit item has no fixed meaning: its text follows the session's units each time
            // the fuel column is drawn.
            if (field.Name == u"LapFuelUsed"_s) {
                if (QAction *fuel = item(u"mnuMPG"_s))
                    fuel->setText(metric ? u"L/100Km"_s : u"MPG"_s);
            }
        }
        const ProgramSettings &settings = m_main.settings();
        TimeCardCellOptions options;
        options.CardColor = settings.Colors.Application;
        options.ShadedColor = settings.Colors.Shaded;
        // The text color comes from the grid's palette, where LoadLayout puts the saved one, and
        // not from the program settings.
        options.FontColor = fromQColor(m_grid->palette().color(QPalette::Text));
        options.TeamColor = settings.Colors.TeamCar;
        options.HighlightColor = settings.Colors.Highlight;
        options.DefaultCarColor = TColor(model.DefaultCarColor);
        options.TeamCarList = settings.TeamCars;
        options.CarCount = int32_t(m_data.CarList.size());
        options.CarColorRows = checked(u"mnuCarColorRows"_s);
        options.ShowSpeed = checked(u"mnuShowSpeed"_s);
        options.Mpg = mpg;
        options.ShowMinutes = model.ShowMinutes;
        options.Decimals = model.LiveSessionInfo.Decimals;
        options.TrackLength = model.LiveSessionInfo.TrackLength;
        options.Metric = metric;
        cells
            = FormatTimeCardCells(rows, TimeCardCarLooksOf(model), options, settings.Colors.Title);
    }
    // Painting reads these cells later, without the lock.
    m_model->setCells(std::move(cells));
}

// Gathers what decides the column widths. It takes InputLock itself for the decimals, so it must
// be called before the caller takes that lock.
TimeCardColumnOptions TfrmTimeCard::columnOptions() const
{
    TimeCardColumnOptions o;
    o.TrackSections = checked(u"mnuTrackSections"_s);
    o.TrackTrapSections = checked(u"mnuTrackTrapSections"_s);
    o.PitSections = checked(u"mnuPitSections"_s);
    o.LogicalSections = checked(u"mnuLogicalSections"_s);
    o.IntermediateSections = checked(u"mnuIntermediateSections"_s);
    o.CustomSections = checked(u"mnuCustomSections"_s);
    o.Weather = checked(u"mnuWeather"_s);
    o.Engine = checked(u"mnuEngine"_s);
    o.Team = checked(u"mnuTeam"_s);
    o.HasPushToPass = m_data.HasPushToPass;
    o.HasAltTires = m_data.HasAltTires;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        o.Decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    return o;
}

// Lays out every column again from the menu checks, which also brings back columns hidden by hand.
// It looks only at titles, section kinds and options, never at the rows.
void TfrmTimeCard::ResetColumns()
{
    const QStringList fields = m_model->titles();
    const QFontMetrics metrics(m_grid->font());
    const auto width
        = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    const TimeCardColumnOptions options = columnOptions();
    // One entry for each column: the section's type, or no value when the field is not a track
    // section. The index is tested at both ends before it is used on the section list.
    std::vector<std::optional<QString>> kinds;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        for (const QString &field : fields) {
            const int32_t index = FindSectionIndex(model, field);
            kinds.push_back(index >= 0 && index < model.TrackData.SectionList.length()
                    ? std::optional<QString>(model.TrackData.SectionList[index].SectionType)
                    : std::nullopt);
        }
    }
    QHeaderView *header = m_grid->horizontalHeader();
    // Going from left to right, each column is moved into its final place, and later moves do not
    // disturb the ones already placed. From the order B, A, C the first step moves A to the front
    // and gives A, B, C. The column is unhidden before its width is set, as Qt only remembers a
    // width given to a hidden one.
    for (int column = 0; column < int(fields.size()); ++column) {
        // Back in model order, every column shown; width 0 hides.
        header->moveSection(header->visualIndex(column), column);
        m_grid->setColumnHidden(column, false);
        m_grid->setColumnWidth(
            column, TimeCardColumnWidth(fields.at(column), kinds[size_t(column)], options, width));
    }
}

// Gives the visible columns their starting widths. Those that ResetColumns set to 0 are passed
// over, so a kind of column that is not checked stays hidden.
void TfrmTimeCard::applyFirstShowWidths()
{
    const QFontMetrics metrics(m_grid->font());
    const auto width
        = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    const QStringList titles = m_model->titles();
    const int32_t decimals = columnOptions().Decimals;
    for (int column = 0; column < int(titles.size()); ++column) {
        if (m_grid->columnWidth(column) <= 0)
            continue;
        if (const std::optional<int32_t> w
            = TimeCardFirstShowWidth(titles.at(column), width, decimals))
            m_grid->setColumnWidth(column, *w);
    }
}

QString TfrmTimeCard::columnSetFile() const
{
    // One column set for every card, as the cards share one layout.
    const FormLayout layout(const_cast<TfrmTimeCard *>(this));
    return QDir(layout.columnSetFolder()).filePath(u"frmTimeCard_dbgResults.dbg"_s);
}

// Without a saved file the present widths stay as they are.
void TfrmTimeCard::loadColumnSet()
{
    if (QFileInfo::exists(columnSetFile()))
        LoadColumnSet(*m_grid, columnSetFile()); // a damaged file changes nothing
}

// Checks the five section kinds and leaves custom sections, weather, engine and team as they are.
// It only sets checks, whichever way the All Sections item itself stands.
void TfrmTimeCard::ToggleAllSections()
{
    for (const char16_t *name : {u"mnuTrackSections", u"mnuTrackTrapSections", u"mnuPitSections",
             u"mnuLogicalSections", u"mnuIntermediateSections"})
        check(QString::fromUtf16(name), true);
    ResetColumns();
}

// Any index outside the present columns becomes -1, the mark for no selection that HideColumn
// tests.
void TfrmTimeCard::setSelectedColumn(int column)
{
    m_selectedColumn = column >= 0 && column < m_model->columnCount() ? column : -1;
}

// A width of 0 is this card's way of hiding a column. ResetColumns uses the same value, and
// datasetView leaves such columns out when printing and copying.
void TfrmTimeCard::HideColumn()
{
    if (m_selectedColumn >= 0)
        m_grid->setColumnWidth(m_selectedColumn, 0);
}

// Sorts by the field behind the clicked title. The sort state is kept in m_sort, so later reloads,
// prints and copies follow the same order.
void TfrmTimeCard::SelectIndex(int column)
{
    if (column < 0 || column >= int(m_fields.size()))
        return;
    const QString field = m_fields.at(column);
    if (field.isEmpty())
        return;
    SelectTimeCardSort(m_sort, field);
    reload();
}

void TfrmTimeCard::AddCarToCard(const QString &carNumber)
{
    QString text;
    for (const QString &car : std::as_const(m_data.CarList))
        text += car + u',';
    // With cars 7 and 24 on the card, adding 12 passes 7,24,12, so the cars already there are
    // filled again along with the new one.
    RefreshTimeCard(text + carNumber);
    // Showing comes after the fill. The show event then only redraws, because its sender is not
    // the Refresh item.
    if (isHidden())
        show();
}

void TfrmTimeCard::UpdateCarList()
{
    QString cars;
    for (const QString &car : std::as_const(m_data.CarList))
        cars += car + u',';
    // The list is offered with a comma after each car, as in 7,24, so that another number can be
    // typed at its end. Cancelling gives the same list back, and the card is simply filled again.
    const QString answer = AskText({u"Time Card"_s, u"Cars to display"_s, cars}).value_or(cars);
    if (!m_data.WorkTable.isEmpty()) {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        QSqlQuery empty(m_main.session().database().connection());
        // Removes the rows but keeps the table, so cars taken off the list disappear while the
        // columns and their widths stay.
        empty.exec(u"DELETE FROM "_s + QuoteSqlIdentifier(m_data.WorkTable));
    }
    RefreshTimeCard(answer);
}

// Makes a changed content option take effect by building the work table anew. The layout is saved
// first, because dropWorkTable empties the grid and SaveLayout writes no column set for an empty
// one; FormShow then loads that set for the new table.
void TfrmTimeCard::UpdateMenuItem(QAction *)
{
    SaveLayout(QString(), nullptr);
    dropWorkTable();
    FormShow(item(u"mnuRefresh"_s));
    update();
    if (timeCardSetupTabHook())
        timeCardSetupTabHook()();
}

// Deletes the table and forgets everything tied to it: the comparison filter, the cells and the
// field names. With no table there is nothing to do, so calling it twice does no harm.
void TfrmTimeCard::dropWorkTable()
{
    if (m_data.WorkTable.isEmpty())
        return;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        try {
            deleteTable(m_main.session().database().connection(), m_data.WorkTable);
        } catch (const std::exception &) {
            // Forgotten all the same: the next show takes a free name.
        }
    }
    m_data.WorkTable.clear();
    m_data.CompareFilter.reset();
    m_model->setCells({});
    m_fields.clear();
}

// Reads from the settings given, or opens the named file, or the program settings when the name is
// empty. Missing font keys leave the present values, as these are passed as the defaults.
void TfrmTimeCard::LoadLayout(const QString &fileName, const IniFile *ini)
{
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const TimeCardPlacement place = ReadTimeCardPlacement(*ini);
    // Position and size apply only to a window of its own; inside a dock site they are left to the
    // site.
    if (!docked())
        setGeometry(place.Left, place.Top, place.Width, place.Height);

    QFont font = m_grid->font();
    font.setFamily(ini->readString(TimeCardSection, u"Font"_s, font.family()));
    font.setPointSize(ini->readInteger(TimeCardSection, u"FontSize"_s, font.pointSize()));
    setFont(font);
    m_grid->setFont(font);
    QPalette palette = m_grid->palette();
    const TColor fontColor = TColor(ini->readInteger(
        TimeCardSection, u"FontColor"_s, int32_t(fromQColor(palette.color(QPalette::Text)))));
    palette.setColor(QPalette::Text, toQColor(fontColor));
    m_grid->setPalette(palette);

    // The checks have to be restored before the final ResetColumns, which reads them to decide
    // which columns are shown.
    RestoreMenuChecks(m_menu, *ini, objectName());
    const QString section = objectName();
    if (ini->readBool(section, u"Docked"_s, false)) {
        // pgMaster is the site used unless the saved name is recognized as one of the other two.
        DockSite site = DockSite::pgMaster;
        switch (TimeCardDockSiteOf(ini->readString(section, u"DockSite"_s, QString()))) {
        case TimeCardDockSite::Main:
            site = DockSite::pgMain;
            break;
        case TimeCardDockSite::DockHost:
            site = DockSite::pgPageControl;
            break;
        case TimeCardDockSite::Master:
            break;
        }
        m_main.docking().dock(this, site);
        // Showing the card raises its show event, which prepares the table when the docked page
        // can be seen.
        show();
    } else if (docked()) {
        UnDock();
        setVisible(ini->readBool(section, u"Visible"_s, false));
    }
    // The saved position may lie on a screen that is no longer there, so a floating card is
    // brought back onto the desktop.
    if (!docked())
        KeepFormOnDesktop(this);
    ResetColumns();
}

// Writes the layout to the settings given or to a file opened here. For a docked card the position
// keys are left untouched, so the last floating place is still there when it is undocked.
void TfrmTimeCard::SaveLayout(const QString &fileName, IniFile *ini)
{
    std::optional<IniFile> own;
    if (!ini) {
        own.emplace(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
        ini = &*own;
    }
    const QString section = objectName();
    if (docked()) {
        ini->writeBool(section, u"Docked"_s, true);
        const DockSite site = m_main.docking().siteOf(this);
        // A card whose site is not known keeps the site name saved before.
        if (site != DockSite::None)
            ini->writeString(section, u"DockSite"_s, DockSiteName(site));
    } else {
        ini->writeBool(section, u"Docked"_s, false);
        ini->writeInteger(TimeCardSection, u"Left"_s, x());
        ini->writeInteger(TimeCardSection, u"Top"_s, y());
        ini->writeInteger(TimeCardSection, u"Width"_s, width());
        ini->writeInteger(TimeCardSection, u"Height"_s, height());
    }
    ini->writeBool(TimeCardSection, u"Visible"_s, isVisible());
    ini->writeString(TimeCardSection, u"Font"_s, font().family());
    ini->writeInteger(TimeCardSection, u"FontSize"_s, font().pointSize());
    ini->writeInteger(TimeCardSection, u"FontColor"_s,
        int32_t(fromQColor(m_grid->palette().color(QPalette::Text))));
    SaveMenuChecksToIniFile(m_menu, *ini, section);
    // Only settings opened here are written to disk at this point; for settings passed in, that
    // step is left to the caller.
    if (own)
        own->updateFile();
    // An empty or nearly empty grid must not replace the saved column set, which all cards share.
    if (m_model->columnCount() > 2) {
        QDir().mkpath(QFileInfo(columnSetFile()).absolutePath());
        SaveColumnSet(*m_grid, columnSetFile());
    }
}

void TfrmTimeCard::UnDock()
{
    m_main.docking().floatWindow(this);
}

// Builds an unseen view for printing, copying and CSV, holding the raw values instead of the
// grid's formatted cells. With wholeTable it ignores a shown query and the current sort. The model
// is a child of the view, so both go together when the caller drops the pointer.
std::unique_ptr<QTableView> TfrmTimeCard::datasetView(bool wholeTable)
{
    auto view = std::make_unique<QTableView>();
    QAbstractItemModel *shownModel = nullptr;
    if (!wholeTable && m_queryShown) {
        // A shown query prints and copies the rows of its last run, in the shown order.
        TimeCardShownRows rows = m_queryRows;
        SortTimeCardShownRows(rows, m_sort.SortField);
        auto *shown
            = new QStandardItemModel(int(rows.Rows.size()), int(rows.Fields.size()), view.get());
        for (int column = 0; column < int(rows.Fields.size()); ++column)
            shown->setHeaderData(column, Qt::Horizontal, rows.Fields[size_t(column)].Name);
        for (int row = 0; row < int(rows.Rows.size()); ++row) {
            for (int column = 0; column < int(rows.Fields.size()); ++column)
                shown->setData(shown->index(row, column), rows.Rows[size_t(row)].at(column));
        }
        shownModel = shown;
    } else {
        auto *dataset = new QSqlQueryModel(view.get());
        // The lock lasts to the end of this branch. A QSqlQueryModel reads its rows in portions,
        // so FetchAllRows has to finish while the connection is still held.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const QSqlDatabase db = m_main.session().database().connection();
        if (wholeTable) {
            // Every row, the tow filter or not; a comparison narrows these rows as well.
            const TimeCardRowFilter filter = TimeCardRowFilterOf(m_data, false);
            QSqlQuery query(db);
            // Both parts are filled in by one arg call, so a percent sign in the table name or the
            // filter is not taken for a placeholder. The filter's values are bound separately, in
            // their order.
            query.prepare(u"SELECT * FROM %1%2 ORDER BY rowid"_s.arg(
                QuoteSqlIdentifier(m_data.WorkTable), filter.Where));
            for (const QVariant &value : filter.Values)
                query.addBindValue(value);
            query.exec();
            dataset->setQuery(std::move(query));
        } else {
            dataset->setQuery(SelectSortedTimeCardRows(m_data, db, m_sort));
        }
        FetchAllRows(*dataset);
        shownModel = dataset;
    }
    view->setModel(shownModel);
    view->setFont(m_grid->font());
    // The columns the card shows, as wide as it shows them.
    for (int column = 0; column < shownModel->columnCount() && column < m_model->columnCount();
         ++column) {
        const int width = m_grid->columnWidth(column);
        view->setColumnWidth(column, width);
        // Columns narrowed to 0 and columns really hidden are both left out, so the output matches
        // what the card shows.
        view->setColumnHidden(column, width <= 0 || m_grid->isColumnHidden(column));
    }
    return view;
}

QString TfrmTimeCard::printTitle(const QDateTime &printedAt)
{
    return SessionPrintTitle(m_main, windowTitle(), printedAt);
}

// Draws the card on any canvas. The title is made once with the given time, so all pages carry the
// same one, and the number format is read under the lock before datasetView takes it again.
void TfrmTimeCard::printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt)
{
    if (m_data.WorkTable.isEmpty())
        return;
    const QString title = printTitle(printedAt);
    bool showMinutes = true;
    int32_t decimals = 3;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        showMinutes = m_main.session().model().ShowMinutes;
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    std::unique_ptr<QTableView> rows = datasetView(false);
    PrintFramedPages(canvas, m_main.settings().Print, m_main.environment().title, offsetY,
        [&](PrintCanvas &page, int top) {
            PrintDBGrid(page, m_main.settings().Print, rows.get(), title, top, 0, showMinutes,
                decimals, false);
        });
}

void TfrmTimeCard::mnuPrintClick()
{
    // Without a work table there is nothing to print, so the print dialog does not even open.
    if (m_data.WorkTable.isEmpty())
        return;
    PrintOnPrinter(
        [this](QPrinter &printer) {
            QPrintDialog dialog(&printer, this);
            dialog.setObjectName(u"PrintDialog"_s);
            return dialog.exec() == QDialog::Accepted;
        },
        [this](PrintCanvas &canvas, int32_t offsetY) {
            printPages(canvas, offsetY, QDateTime::currentDateTime());
        });
}

void TfrmTimeCard::mnuSaveCSVClick()
{
    const std::optional<QString> file = AskSaveFileName(
        {u"Save CSV File"_s, u"CSV files|*.csv|All Files|*.*"_s, u"csv"_s, QString(), QString()});
    if (file)
        saveCsv(*file);
}

// Saves the table's rows in rowid order even while a query is shown, unlike printing and copying,
// which follow the screen.
void TfrmTimeCard::saveCsv(const QString &fileName)
{
    if (m_data.WorkTable.isEmpty())
        return;
    std::unique_ptr<QTableView> rows = datasetView(true);
    SaveDataSetToCsv(rows->model(), fileName);
}

// Copies the rows as text in the order shown. The decimals and the choice of minutes come from the
// session, so the raw values are formatted by its present settings.
void TfrmTimeCard::CopyToClipboard()
{
    if (m_data.WorkTable.isEmpty())
        return;
    bool showMinutes = true;
    int32_t decimals = 3;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        showMinutes = m_main.session().model().ShowMinutes;
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    std::unique_ptr<QTableView> rows = datasetView(false);
    CopyDBGridTextToClipboard(rows.get(), showMinutes, decimals);
}

void TfrmTimeCard::CopyImageToClipboard()
{
    // The qualified name calls the free function that takes a widget, not the member above, which
    // copies text.
    vantrel::CopyToClipboard(m_grid);
}

void TfrmTimeCard::mnuSetFontClick()
{
    const std::optional<QFont> font = AskFont({QString(), m_grid->font(), this});
    if (!font)
        return;
    setFont(*font);
    m_grid->setFont(*font);
    // This sender makes FormShow redraw the rows without filling the table again.
    FormShow(item(u"mnuSetFont"_s));
}

void TfrmTimeCard::mnuCloseClick()
{
    // A docked card has no window of its own to close, so Close and its Esc shortcut do nothing
    // there.
    if (!docked())
        hide();
}

// Replaces the hook for all cards at once; an empty function switches the notice off, as
// UpdateMenuItem tests it before calling.
void TfrmTimeCard::setSetupTabHook(std::function<void()> hook)
{
    timeCardSetupTabHook() = std::move(hook);
}

void TfrmTimeCard::showEvent(QShowEvent *event)
{
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored, and need no new table. During a fill the running call already does this work.
    QWidget::showEvent(event);
    // Showing prepares the grid and the table; the opener's fill adds the rows.
    if (!event->spontaneous() && !m_data.IsFilling)
        FormShow(this);
}

// Hiding ends the card's work: the car list, any running query, the query rows and the work table
// all go, so the next show starts with a new table.
void TfrmTimeCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide of the card itself lets it go: a page switch or a minimised main window
    // hides it as well and keeps it.
    if (event->spontaneous() || !isHidden())
        return;
    m_main.activateWindow();
    m_data.CarList.clear();
    CarListText.clear();
    m_queryRunner->cancel();
    m_queryShown = false;
    m_queryRows = {};
    dropWorkTable();
}

// Accepting the close hides the window, and the clean-up then happens in hideEvent, the same way
// as for the Close command.
void TfrmTimeCard::closeEvent(QCloseEvent *event)
{
    setWindowTitle(u"Hide"_s);
    QWidget::closeEvent(event);
}

} // namespace vantrel

#include "moc_tfrmtimecard.cpp"
