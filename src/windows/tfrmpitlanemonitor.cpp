/*
 * Shows the pit lane grid and turns menu commands, timer ticks and grid clicks into steps on
 * m_monitor. run() is the way from a step to the screen: it copies the menu checks and settings
 * into the monitor, executes the step and styles the cells under InputLock, then updates the timer
 * and the grid once the lock is released. Columns take a second path, in which SetupColumns gets
 * the titles from a file or its cached copy, derives the widths and leaves both in the monitor for
 * the next showCells. Cell positions count the title row as 0, so row 1 is the first car in the
 * grid and in the monitor's lists.
 */
#include "windows/tfrmpitlanemonitor.h"

#include "analysis/pitlane/pitlanemonitorcells.h"
#include "analysis/runningorder/runningordertitles.h"
#include "common/timetext.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/carselection.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

#include <limits>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString PitLaneMonitorFormName = u"frmPitLaneMonitor"_s;
const QString PitLaneMonitorCaption = u"Pit Lane Monitor"_s;
const QString PitLaneMonitorPitBoxKey = u"PitBoxToPitOutTime"_s; // default: the current value
const QString PitLaneMonitorGapKey = u"GapThreshold"_s; // default 0
const QString PitLaneMonitorPassAroundKey = u"PassAroundColor"_s; // default 255
// The starting period only; the Refresh Rate command or a monitor step can replace it through
// applyInterval.
constexpr int PitLaneMonitorInterval = 500; // ms

// One popup row as constant data. The texts are null-terminated UTF-16, which buildMenu turns into
// QString when it makes the action.
struct PitLaneMonitorMenuEntry
{
    const char16_t *name;
    const char16_t *caption;
    // Shortcut text handed to setItemKeys; empty where the item has none.
    const char16_t *keys;
    bool checkable;
    bool checked;
};

// The popup in its order; "-" stands for a separator and "Classes" heads its submenu with
// "All". Items the frame makes are taken over under these names.
constexpr PitLaneMonitorMenuEntry PitLaneMonitorMenu[] = {
    {u"mnuUndo", u"Undo", u"Ctrl+Z", false, false},
    {u"mnuPause", u"Pause", u"P", true, false},
    {u"mnuShowDetails", u"Show Details", u"D", true, false},
    {u"mnuShowDriver", u"Driver Name", u"N", true, false},
    {u"mnuShadedRows", u"Shaded  Rows", u"", true, true},
    {u"mnuHideInactive", u"Hide Inactive", u"", true, false},
    {u"mnuSortbyPitInTime", u"Sort by Pit In Time", u"", true, false},
    {u"-", u"", u"", false, false},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", u"X", true, false},
    {u"mnuClasses", u"Classes", u"", false, false},
    {u"mnuShowAllCars", u"Show All Cars", u"", true, true},
    {u"mnuShowLastStop", u"Show Last Stops", u"", true, true},
    {u"-", u"", u"", false, false},
    {u"mnuFont", u"Font", u"", false, false},
    {u"mnuTimedRefreshes", u"Refresh Rate", u"", false, false},
    {u"mnuSaveCSV", u"Save CSV", u"Ctrl+S", false, false},
    {u"mnuCopyToClipboard", u"Copy To Clipboard", u"Ctrl+C", false, false},
    {u"mnuCopyImageToClipboard", u"Copy Image To Clipboard", u"Ctrl+Shift+C", false, false},
    {u"mnuPrint", u"Print", u"Ctrl+P", false, false},
    {u"mnuClose", u"Close", u"F9", false, false},
    {u"mnuRefresh", u"Refresh", u"F5", false, false},
    {u"mnuResetColumns", u"Reset Columns", u"", false, false},
    {u"-", u"", u"", false, false},
    {u"mnuSetMinimumPitStopTime", u"Minimum Required Pit Stop Time", u"", false, false},
    {u"mnuSetPitBoxtoPitOutTime", u"PitBox to Pit Out Time", u"", false, false},
};

// The frame's own items and the names they go by in this window.
constexpr FrameItemName PitLaneMonitorFrameItems[] = {
    {u"mnuSetFont", u"mnuFont"},
    {u"mnuCopytoClipboard", u"mnuCopyToClipboard"},
    {u"mnuCopyGraphicToClipboard", u"mnuCopyImageToClipboard"},
    {u"mnuSaveCSV", u"mnuSaveCSV"},
    {u"mnuPrint", u"mnuPrint"},
    {u"mnuClose", u"mnuClose"},
    {u"mnuRefresh", u"mnuRefresh"},
};

// The items whose click runs toggleMenuItem.
constexpr const char16_t *PitLaneMonitorToggleItems[]
    = {u"mnuShowDetails", u"mnuShowDriver", u"mnuShadedRows", u"mnuHideInactive",
        u"mnuExcludeOtherClasses", u"mnuAllClasses", u"mnuShowAllCars", u"mnuShowLastStop"};

AnalysisWindowTraits pitLaneMonitorTraits()
{
    AnalysisWindowTraits traits
        = MonitorWindowTraits(PitLaneMonitorFormName, PitLaneMonitorCaption);
    traits.designSize = QSize(349, 349);
    traits.imageCopyCaption = u"Copy Image To Clipboard"_s;
    traits.fontCaption = u"Font"_s;
    traits.aliasesInCopy = false;
    traits.carNumberColumn = -1; // a double click hides a car here
    return traits;
}

// Gives the number of model time units in one second, TimeUnit being units per millisecond: a
// TimeUnit of 10 gives 10000. Zero or a negative unit counts as 1, so the result is at least 1000
// and can be divided by. It reads the session model, so call it with InputLock held.
double pitLaneMonitorPerSecond(const SessionModel &model)
{
    const int32_t unit = model.LiveSessionInfo.TimeUnit;
    return 1000.0 * (unit > 0 ? unit : 1);
}

} // namespace

TfrmPitLaneMonitor::TfrmPitLaneMonitor(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, pitLaneMonitorTraits(), owner)
{
    m_tmrUpdate = new QTimer(this);
    m_tmrUpdate->setObjectName(u"tmrUpdate"_s);
    m_tmrUpdate->setInterval(PitLaneMonitorInterval);
    connect(m_tmrUpdate, &QTimer::timeout, this, &TfrmPitLaneMonitor::tmrUpdateTimer);
    buildMenu();

    // The double click hides a car instead of opening its time card.
    SetUpMonitorGrid(
        this, grid(),
        [this](int column, int row) {
            // The cell is stored first because sgdResultsDblClick takes no arguments and works
            // from SelectedCol and SelectedRow alone.
            setSelectedCell(column, row);
            sgdResultsDblClick();
        },
        [this](int from, int to) { columnMoved(from, to); },
        [this](int column, int width) {
            // A width the user drags stays until the next column set-up.
            if (m_showing || column < 0 || column >= int(m_monitor.widths().size()))
                return;
            // Width changes made by showCells and windowResets were dropped above through
            // m_showing. The dragged width goes into the monitor because showCells sets the view
            // from there; left in the view alone, it would be undone by the next repaint.
            std::vector<int32_t> widths = m_monitor.widths();
            widths[size_t(column)] = width;
            m_monitor.setColumns(m_monitor.titles(), widths);
        });
    grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The monitor can call this from inside a step, while run() holds InputLock, so SetupColumns
    // works without the session model and takes no lock.
    m_monitor.SetupColumns = [this] { SetupColumns(false); };
    m_tmrUpdate->start();
}

// Stops the ticks before the members they work on are destroyed; the timer itself is a child
// object and goes later, with the QObject base.
TfrmPitLaneMonitor::~TfrmPitLaneMonitor()
{
    m_tmrUpdate->stop();
}

// Walks the menu table in order, reusing the frame's action where one goes by that name and making
// a new one otherwise, then connects the handlers. The loop has to finish first, since the item()
// calls after it ask for actions by the names set in it.
void TfrmPitLaneMonitor::buildMenu()
{
    QMenu *menu = popupMenu();
    const std::map<QString, QAction *> frame = takeFrameItems(PitLaneMonitorFrameItems);
    for (const PitLaneMonitorMenuEntry &entry : PitLaneMonitorMenu) {
        const QString name = QString::fromUtf16(entry.name);
        if (name == u"-"_s) {
            menu->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        // The lookup uses this window's name for the item: the table's mnuFont finds the action
        // the frame made as mnuSetFont. A reused action keeps its frame connections and gets only
        // the caption, name, keys and check state of the table.
        if (const auto found = frame.find(name); found != frame.end()) {
            action = found->second;
            action->setText(QString::fromUtf16(entry.caption));
            menu->addAction(action);
        } else if (name == u"mnuClasses"_s) {
            // The submenu's own menuAction stands in as the entry, so the common lines below name
            // it like any other item.
            auto *classes = new QMenu(QString::fromUtf16(entry.caption), menu);
            action = classes->menuAction();
            menu->addAction(action);
            QAction *all = classes->addAction(u"All"_s);
            all->setObjectName(u"mnuAllClasses"_s);
            all->setCheckable(true);
        } else {
            action = menu->addAction(QString::fromUtf16(entry.caption));
        }
        action->setObjectName(name);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
        setItemKeys(action, QString::fromUtf16(entry.keys));
    }
    item(u"mnuSetPitBoxtoPitOutTime"_s)->setToolTip(u"Launch time"_s);
    // Hidden again at each opening, so the entry stays out of the popup even if something made it
    // visible in between.
    connect(menu, &QMenu::aboutToShow, this, [this] { item(u"mnuClasses"_s)->setVisible(false); });

    // The handlers hang on triggered, which Qt emits for a user's choice and not for setChecked,
    // so setting a check from code does not start toggleMenuItem. Pause and Sort by Pit In Time
    // are not in this list; their checks are picked up by the next run().
    for (const char16_t *name : PitLaneMonitorToggleItems) {
        QAction *action = item(QString::fromUtf16(name));
        connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    }
    const auto command = [this](const QString &name, void (TfrmPitLaneMonitor::*handler)()) {
        connect(item(name), &QAction::triggered, this, handler);
    };
    // Refresh is this window's own command, not the frame's.
    disconnect(item(u"mnuRefresh"_s), &QAction::triggered, this, nullptr);
    // Has to follow the disconnect above, which drops every triggered connection from this action
    // to this window and would remove this one as well.
    command(u"mnuRefresh"_s, &TfrmPitLaneMonitor::mnuRefreshClick);
    command(u"mnuUndo"_s, &TfrmPitLaneMonitor::mnuUndoClick);
    command(u"mnuTimedRefreshes"_s, &TfrmPitLaneMonitor::mnuTimedRefreshesClick);
    command(u"mnuSetMinimumPitStopTime"_s, &TfrmPitLaneMonitor::mnuSetMinimumPitStopTimeClick);
    command(u"mnuSetPitBoxtoPitOutTime"_s, &TfrmPitLaneMonitor::SetPitBoxtoPitOutTime);
    // SetupColumns changes the monitor but not the view, so the fill that follows is what brings
    // the reset columns to the grid.
    connect(item(u"mnuResetColumns"_s), &QAction::triggered, this, [this] {
        SetupColumns(true);
        run([this](const SessionModel &model) { m_monitor.FillGrid(model); });
    });
}

// An item that does not exist counts as unchecked.
bool TfrmPitLaneMonitor::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Sets the state with the action's signals blocked, so nothing connected to it reacts. A name
// without an item is ignored.
void TfrmPitLaneMonitor::check(const QString &name, bool on)
{
    if (QAction *action = item(name)) {
        const QSignalBlocker block(action);
        action->setChecked(on);
    }
}

// Executes one monitor step and shows its result. The step and the styling share one lock, so the
// cells and the colours come from the same state of the model. Grid and timer work waits until the
// lock is released, which keeps the locked part short. A step should work on m_monitor and the
// model it is given, and leave the widgets to showCells.
void TfrmPitLaneMonitor::run(const std::function<void(const SessionModel &model)> &step)
{
    const ProgramSettings &settings = m_main.settings();
    // Taken afresh before each step, so a changed check counts from the next step on. Show Details
    // and Driver Name are absent because they act on the column widths, where SetupColumns reads
    // them.
    PitLaneMonitorChecks &c = m_monitor.Checks;
    c.Pause = checked(u"mnuPause"_s);
    c.HideInactive = checked(u"mnuHideInactive"_s);
    c.SortByPitInTime = checked(u"mnuSortbyPitInTime"_s);
    c.ShowAllCars = checked(u"mnuShowAllCars"_s);
    c.ShowLastStops = checked(u"mnuShowLastStop"_s);
    const TemplateExtras &extras = m_main.displayTemplates()->extras();
    m_monitor.Settings.MinimumRequiredTime = extras.MinimumRequiredTime;
    m_monitor.Settings.PitBoxToPitOutTime = extras.PitBoxToPitOutTime;
    m_monitor.Settings.TeamCars = settings.TeamCars;
    m_monitor.Floating = !docked();
    // The interval makes a round trip: the step sees the present value, 0 for a stopped timer, and
    // may change it; applyInterval then puts the result into effect.
    m_monitor.UpdateInterval = m_tmrUpdate->isActive() ? m_tmrUpdate->interval() : 0;

    PitLaneMonitorDrawOptions options;
    options.Title = settings.Colors.Title;
    options.TeamCarColor = settings.Colors.TeamCar;
    options.TeamCars = settings.TeamCars;
    options.RowsToShade = settings.RowsToShade;
    options.ShadedRows = checked(u"mnuShadedRows"_s);
    options.MinimumRequiredTime = extras.MinimumRequiredTime;
    options.PitBoxToPitOutTime = extras.PitBoxToPitOutTime;
    options.GapThreshold = m_monitor.GapThreshold;
    CellTable cells;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        step(model);
        // Styling works on this copy, so the monitor's own table stays as the step left it.
        cells = m_monitor.cells();
        options.TeamCarNumber = model.TeamCarInfo.Number;
        options.Race = model.LiveSessionInfo.RunType == u"R"_s;
        options.UnitsPerSecond = pitLaneMonitorPerSecond(model);
        StylePitLaneMonitorCells(cells, m_monitor.CurrentOrder, model, options);
    }
    applyInterval(m_monitor.UpdateInterval);
    showCells(std::move(cells));
}

// Zero or less stops the timer and stores 0 as its interval, which is also what the Refresh Rate
// box then shows as the current value.
void TfrmPitLaneMonitor::applyInterval(int32_t interval)
{
    if (interval <= 0) {
        m_tmrUpdate->stop();
        m_tmrUpdate->setInterval(0);
        return;
    }
    // A timer already running at this interval is left alone, because start() begins the period
    // anew. As run() comes here after every step, a click 400 ms into a 500 ms period would
    // otherwise put the tick off to 900 ms.
    if (!m_tmrUpdate->isActive() || m_tmrUpdate->interval() != interval)
        m_tmrUpdate->start(interval);
}

// Hands the table to the grid model, then brings the view's columns in line with the monitor's
// widths, widening those whose text needs more room. A width of 0 or less marks a hidden column.
void TfrmPitLaneMonitor::showCells(CellTable cells)
{
    // While this is set, the width callback from the constructor ignores the changes made here
    // instead of storing them as a user's drag.
    m_showing = true;
    gridModel()->setCells(std::move(cells));
    QTableView *view = grid();
    // The widths come from sample texts; a longer text (a gap of over a minute, a long name)
    // widens its shown column instead of being cut. Columns never narrow here.
    std::vector<int32_t> widths = m_monitor.widths();
    const GridTableModel *model = gridModel();
    bool widened = false;
    // Bounded by both counts, since the width list and the table may differ in length.
    for (int column = 0; column < int(widths.size()) && column < model->columnCount(); ++column) {
        // The width test skips hidden columns, so a long text cannot make one appear.
        for (int row = 0; widths[size_t(column)] > 0 && row < model->rowCount(); ++row) {
            // The drawn text is measured, with the same 9 pixels added as for a sample. In a
            // column 60 wide, a text of 70 pixels needs 79, so the column grows to 79.
            const int32_t need = sampleWidth(
                model->index(row, column).data(CellStyleRole).value<CellStyle>().DrawnText);
            if (need > widths[size_t(column)]) {
                widths[size_t(column)] = need;
                widened = true;
            }
        }
    }
    // The wider values are kept in the monitor; otherwise a column would shrink again as soon as
    // its long text left the grid.
    if (widened)
        m_monitor.setColumns(m_monitor.titles(), widths);
    for (int column = 0; column < int(widths.size()); ++column) {
        const int32_t width = widths[size_t(column)];
        // Showing the column comes before the width comparison, because a hidden section reports a
        // width of 0.
        view->setColumnHidden(column, width <= 0);
        if (width > 0 && view->columnWidth(column) != width)
            view->setColumnWidth(column, width);
    }
    m_showing = false;
    setWindowTitle(m_monitor.Caption);
}

// Measures in the grid's present font, so a text 40 pixels wide gives 49. SetupColumns and
// showCells both use it, which makes their widths comparable.
int32_t TfrmPitLaneMonitor::sampleWidth(const QString &sample) const
{
    // The sample and 5 pixels, plus the 4 pixels a cell's painting reaches left of its column,
    // so the cell delegate's margins leave the sample whole.
    return QFontMetrics(grid()->font()).horizontalAdvance(sample) + 5 + 4;
}

// Gets the column titles from the cache, the title file or, with reset, a fresh set-up, then
// derives the widths from them and from the menu checks. The file is written on a reset or when
// there is none, except where the read asks to keep it. The grid is not touched here; the new
// columns appear with the next showCells.
void TfrmPitLaneMonitor::SetupColumns(bool reset)
{
    const QString file = PitLaneMonitorFieldsFile(DataFolder());
    // Records the file's state before the read, which may change it; whether it existed then also
    // decides about writing it at the end.
    const QFileInfo before(file);
    const bool existed = before.exists();
    // The freeze step sets the columns up at every tick while the model is locked: the title
    // file is read again only when it changed.
    PitLaneMonitorTitlesRead read;
    // Both time and size must match for the cached titles to be used, and a reset goes past the
    // cache.
    if (!reset && existed && before.lastModified() == m_fieldsStamp
        && before.size() == m_fieldsSize) {
        read.titles = m_fieldsTitles;
    } else {
        read = PitLaneMonitorTitlesFromFile(
            DataFolder(), m_monitor.titles(), reset, QDate::currentDate());
        // A second QFileInfo is needed because the first one caches what it saw before the read.
        const QFileInfo after(file);
        // Only titles that came from an existing file are cached. Otherwise the size becomes -1,
        // which no file has, so the next call reads again. With no file at first, this call writes
        // one, the next reads and caches it, and later calls use the cache.
        const bool loaded = !reset && existed && !read.keepFile && after.exists();
        m_fieldsStamp = loaded ? after.lastModified() : QDateTime();
        m_fieldsSize = loaded ? after.size() : -1;
        m_fieldsTitles = loaded ? read.titles : QStringList();
    }
    PitLaneMonitorWidthOptions options;
    options.ShowDriver = checked(u"mnuShowDriver"_s);
    options.ShowDetails = checked(u"mnuShowDetails"_s);
    options.ReferenceEmpty = m_monitor.ReferenceOrder.isEmpty();
    options.MinimumRequiredTime = m_main.displayTemplates()->extras().MinimumRequiredTime;
    const std::vector<int32_t> widths = PitLaneMonitorWidths(read.titles, m_monitor.widths(),
        grid()->horizontalHeader()->defaultSectionSize(), options,
        [this](const QString &sample) { return sampleWidth(sample); });
    m_monitor.setColumns(read.titles, widths);
    // A file that loaded holds these titles already; a damaged one kept in place is not
    // written over.
    if (!read.keepFile && (reset || !existed || !QFileInfo::exists(file)))
        WriteRunningOrderFields(file, read.titles);
}

void TfrmPitLaneMonitor::compute()
{
    run([this](const SessionModel &model) { m_monitor.BuildPitLaneList(model); });
}

// The timer keeps running while the window is hidden, but its ticks do nothing, so no lock is
// taken for a grid nobody sees.
void TfrmPitLaneMonitor::tmrUpdateTimer()
{
    if (!isVisible())
        return;
    run([this](const SessionModel &model) { m_monitor.TimerRefresh(model); });
}

// Columns come first so that the fill uses titles changed in the file. Both monitor calls sit in
// one step and so work on the same state of the model.
void TfrmPitLaneMonitor::mnuRefreshClick()
{
    SetupColumns(false);
    run([this](const SessionModel &model) {
        m_monitor.TimerRefresh(model);
        m_monitor.FillGrid(model);
    });
}

// Qt has already flipped the check when this runs, so run() and SetupColumns read the new state.
// The caption is built anew each time, which drops the parts that no longer apply; a null sender
// skips the class handling.
void TfrmPitLaneMonitor::toggleMenuItem(QAction *sender)
{
    QString caption = PitLaneMonitorCaption;
    // Index 1 is the first car, so a list needs a length of 2 before it holds one.
    if (m_monitor.ReferenceOrder.length() >= 2) {
        const TPitLaneDetail &first = m_monitor.ReferenceOrder[1];
        double perSecond = 1000.0;
        {
            // Held just long enough to read the time unit, and released before run() locks it
            // again.
            const QMutexLocker lock(&m_main.session().input().InputLock);
            perSecond = pitLaneMonitorPerSecond(m_main.session().model());
        }
        // Names the lap after the first car's completed count and converts its elapsed time to
        // seconds: Laps 11 gives "Freeze on Lap 12", and a LineElapsed of 36000000 at 10000 units
        // a second is 3600 seconds.
        caption = u"Freeze on Lap "_s + QString::number(int64_t(first.Laps) + 1) + u" at "_s
            + SecondsToTimeText(double(first.LineElapsed) / perSecond, true, 4);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, toQColor(Colors::Yellow));
        setPalette(palette);
    }
    if (sender && sender->objectName() == u"mnuAllClasses"_s) {
        if (QMenu *classes = item(u"mnuClasses"_s)->menu()) {
            for (QAction *action : classes->actions())
                check(action->objectName(), true);
        }
        // The loop above checks "All" along with the classes, so it is cleared afterwards; the
        // item acts as a command and never stays checked.
        check(u"mnuAllClasses"_s, false);
    }
    if (checked(u"mnuExcludeOtherClasses"_s))
        caption += u" - Exclude Other Classes"_s;
    // Set before run(), whose showCells copies the monitor's caption to the window title.
    m_monitor.Caption = caption;
    // Driver Name and Show Details change the widths, so the columns are set up before the rows
    // are filled.
    SetupColumns(false);
    run([this](const SessionModel &model) {
        m_monitor.BuildPitLaneList(model);
        m_monitor.FillGrid(model);
    });
    runSetupTabHook();
}

// Changes the monitor only; the grid follows with the next run(), for example at the next tick.
void TfrmPitLaneMonitor::mnuUndoClick()
{
    m_monitor.Undo();
}

// Takes a whole number of milliseconds, with spaces around it allowed. Cancelling, text that is no
// number, or a negative value leaves the timer as it is; 0 stops it.
void TfrmPitLaneMonitor::mnuTimedRefreshesClick()
{
    const std::optional<QString> answer = AskText({u"Update Interval"_s,
        u"Update Interval (ms), 0=event driven"_s, QString::number(m_tmrUpdate->interval())});
    if (!answer)
        return;
    bool ok = false;
    const int32_t interval = answer->trimmed().toInt(&ok);
    if (ok && interval >= 0)
        applyInterval(interval);
}

// Shows a time kept in model units as text and passes the answer to store, again in model units.
// With a TimeUnit of 10, a current value of 450000 is shown as 45 seconds, and the answer 45000 ms
// times 10 gives 450000 back.
void TfrmPitLaneMonitor::askPitTime(const QString &caption, const QString &prompt, int32_t current,
    const std::function<void(int32_t units)> &store)
{
    double perSecond = 1000.0;
    {
        // The lock ends before the box opens, so it is not held while the user types.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        perSecond = pitLaneMonitorPerSecond(m_main.session().model());
    }
    const QString shown = SecondsToTimeText(double(current) / perSecond, true, 3);
    // A cancelled box answers what it showed, so the value comes back in whole milliseconds.
    const QString answer = AskText({caption, prompt, shown}).value_or(shown);
    // Dividing by 1000 turns units per second into units per millisecond. The product is formed in
    // 64 bits, so a large answer is still intact for the range test below, which drops it without
    // calling store.
    const int64_t units = int64_t(TimeTextToMs(answer)) * int64_t(perSecond / 1000.0);
    if (units < std::numeric_limits<int32_t>::min() || units > std::numeric_limits<int32_t>::max())
        return;
    store(int32_t(units));
}

// store runs before askPitTime returns. The new minimum goes to the display templates, and the
// monitor gets it when the next run() copies the extras.
void TfrmPitLaneMonitor::mnuSetMinimumPitStopTimeClick()
{
    DisplayTemplates *templates = m_main.displayTemplates();
    askPitTime(u"Minimum REQUIRED Pit Stop Time"_s, u"Enter Minimum Required Pit Stop Time"_s,
        templates->extras().MinimumRequiredTime,
        [templates](int32_t units) { templates->setMinimumRequiredTime(units); });
}

void TfrmPitLaneMonitor::SetPitBoxtoPitOutTime()
{
    DisplayTemplates *templates = m_main.displayTemplates();
    askPitTime(u"Pit Box To Pit Out Time"_s, u"Pit Box To Pit Out Time"_s,
        templates->extras().PitBoxToPitOutTime,
        [templates](int32_t units) { templates->setPitBoxToPitOutTime(units); });
}

// Row 0 is the title row, and -1 in both means that no cell is selected.
void TfrmPitLaneMonitor::setSelectedCell(int32_t column, int32_t row)
{
    SelectedCol = column;
    SelectedRow = row;
}

// Offers to hide the car in the selected cell. The column's title decides which list the row
// refers to: "Nr" the current order, "Nr-" the reference order; other columns do nothing. Row 3 is
// entry 3 of that list, and a row past its end is ignored.
void TfrmPitLaneMonitor::sgdResultsDblClick()
{
    if (SelectedCol <= 0 || SelectedRow <= 0 || SelectedCol >= m_monitor.cells().columnCount())
        return;
    const QString title = m_monitor.cells().title(SelectedCol).Text;
    const TPitLaneArray *order = nullptr;
    if (title == u"Nr"_s)
        order = &m_monitor.CurrentOrder;
    else if (title == u"Nr-"_s)
        order = &m_monitor.ReferenceOrder;
    if (!order || SelectedRow >= order->length())
        return;
    // Copied before the question is asked, since a timer step could rebuild the list while the box
    // is open.
    const QString number = (*order)[SelectedRow].CarNumber;
    const Question question {
        u"Hide Car "_s + number + u"?"_s, QuestionButtons::YesAbort, QuestionAnswer::Yes};
    if (AskQuestion(question) != QuestionAnswer::Yes)
        return;
    {
        // The session model is changed under its own short lock, released before run() takes it
        // again for the monitor's part and the repaint.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        HideActiveCar(m_main.session().model(), number);
    }
    run([this, &number](const SessionModel &model) { m_monitor.HideCar(model, number); });
}

void TfrmPitLaneMonitor::ClassColor()
{
    EditClassColorCell(m_main, m_monitor.cells(), SelectedCol, SelectedRow);
}

// Works on copies of the titles and widths, so a move that MoveMonitorColumn turns down leaves the
// monitor and the file as they were.
void TfrmPitLaneMonitor::columnMoved(int fromVisual, int toVisual)
{
    QStringList titles = m_monitor.titles();
    std::vector<int32_t> widths = m_monitor.widths();
    if (!MoveMonitorColumn(grid(), titles, widths, fromVisual, toVisual))
        return;
    m_monitor.setColumns(titles, widths);
    // Without this write, the next SetupColumns(false) would bring back the old order from the
    // cache or the file.
    WriteRunningOrderFields(PitLaneMonitorFieldsFile(DataFolder()), titles);
    run([this](const SessionModel &model) { m_monitor.FillGrid(model); });
}

// Puts the monitor's cells into the grid as they are, without run(), so neither the lock nor the
// session model is needed. The header's signals are blocked so that this is not taken for a user
// moving or resizing columns.
void TfrmPitLaneMonitor::windowResets()
{
    // The columns are in the grid before the saved layout is read into it.
    const QSignalBlocker block(grid()->horizontalHeader());
    m_showing = true;
    gridModel()->setCells(m_monitor.cells());
    m_showing = false;
}

void TfrmPitLaneMonitor::windowSetUp()
{
    // The class items are cleared and hidden whatever state they had; check() blocks their
    // signals, so no rebuild starts here.
    for (const QString &name : {u"mnuExcludeOtherClasses"_s, u"mnuClasses"_s, u"mnuAllClasses"_s}) {
        check(name, false);
        item(name)->setVisible(false);
    }
    SetupColumns(false);
    run([this](const SessionModel &model) { m_monitor.FillGrid(model); });
}

void TfrmPitLaneMonitor::layoutColumns()
{
    SetupColumns(false);
    FormShow();
}

// A missing pit box key keeps the present value, while the gap and the colour fall back to fixed
// defaults. The pit box time goes to the main window's templates and the colour to the program
// settings, so loading this window's section changes them outside the window too.
void TfrmPitLaneMonitor::loadOwnKeys(const IniFile &ini, const QString &section)
{
    DisplayTemplates *templates = m_main.displayTemplates();
    templates->setPitBoxToPitOutTime(
        ini.readInteger(section, PitLaneMonitorPitBoxKey, templates->extras().PitBoxToPitOutTime));
    m_monitor.GapThreshold = ini.readInteger(section, PitLaneMonitorGapKey, 0);
    m_main.settings().PassAroundColor
        = TColor(ini.readInteger(section, PitLaneMonitorPassAroundKey, 255));
}

// Writes the keys loadOwnKeys reads; the colour is stored as a plain integer and becomes a TColor
// again on loading.
void TfrmPitLaneMonitor::saveOwnKeys(IniFile &ini, const QString &section)
{
    ini.writeInteger(section, PitLaneMonitorGapKey, m_monitor.GapThreshold);
    ini.writeInteger(
        section, PitLaneMonitorPassAroundKey, int32_t(m_main.settings().PassAroundColor));
    ini.writeInteger(
        section, PitLaneMonitorPitBoxKey, m_main.displayTemplates()->extras().PitBoxToPitOutTime);
}

// Stores the cell under each mouse release on the grid, whichever button it was, so a later
// command knows its target. The view's rows start at the first car, hence the 1 added: view row 2
// becomes row 3. A release outside the cells clears the selection. The event still goes on to the
// base class.
bool TfrmPitLaneMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = grid()->indexAt(mouse->position().toPoint());
        if (index.isValid())
            setSelectedCell(index.column(), index.row() + 1);
        else
            setSelectedCell(-1, -1);
        // Comes after the selection is stored, because ClassColor works on SelectedCol and
        // SelectedRow.
        if (mouse->button() == Qt::LeftButton)
            ClassColor();
    }
    return AnalysisWindow::eventFilter(watched, event);
}

void AttachPitLaneMonitor(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmPitLaneMonitor"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmPitLaneMonitor(frame, owner);
        });
}

} // namespace vantrel

#include "moc_tfrmpitlanemonitor.cpp"
