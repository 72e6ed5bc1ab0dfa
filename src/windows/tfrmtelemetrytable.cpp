/*
 * Builds the grid, popup menu and handlers of a telemetry window on top of the shared analysis
 * window. Titles, tire limits and saved widths come in through loadOwnKeys and go out through
 * saveOwnKeys; updateTelemetryTitles turns titles and widths into columns, and the handlers that
 * change the font or the column set end there too. Clicks record a row and a column, and the
 * double click handler reads them to choose its action by the column's title. Handlers that use
 * the session model hold the feed's InputLock for it and keep message boxes and dialogs outside
 * that lock.
 */
#include "windows/tfrmtelemetrytable.h"

#include "analysis/telemetry/telemetrytable.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/classes.h"
#include "model/competitorcleanup.h"
#include "model/sessionmodel.h"
#include "model/telemetryreset.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TelemetrySection = u"Telemetry"_s;

// One popup entry. The name becomes the action's object name, the key by which item() and
// checked() find it later, so it has to match the strings used in addItems and the handlers.
struct TelemetryMenuItem
{
    const char16_t *name; // a caption of "-": a separator
    const char16_t *caption;
    const char16_t *shortcut;
};

// The popup in its order; the sort order's three items form their own submenu.
constexpr TelemetryMenuItem TelemetryMenuItems[] = {
    {u"mnuSetTelemetryFont", u"Font", u""},
    {u"SortOrder1", u"Sort Order", u""},
    {u"mnuResetColumns", u"Reset Columns", u""},
    {u"N1", u"-", u""},
    {u"mnuShowTireData", u"Show Tire Data", u""},
    {u"mnuMinimumTirePressure", u"Minimum Tire Pressure", u""},
    {u"mnuMaximumTirePressure", u"Maximum Tire Pressure", u""},
    {u"mnuPressureinpsi", u"Pressure in psi", u""},
    {u"mnuRefreshRate", u"Refresh Rate", u""},
    {u"mnuAuditTelementryLogs", u"Audit Logs", u""},
    {u"mnuResetTelemetry", u"Reset Telemetry", u""},
};

// The first entry is the one addItems checks at creation, so moving another item to the front
// changes the initial sort order.
constexpr TelemetryMenuItem TelemetrySortItems[] = {
    {u"mnuTelemetryByCarNumber", u"By Car Number", u"Alt+N"},
    {u"mnuTelemetryByRank", u"By Rank", u"Alt+R"},
    {u"mnuTelemetryByTrackPosition", u"By Track Position", u"Alt+T"},
};

AnalysisWindowTraits telemetryTableTraits()
{
    AnalysisWindowTraits traits;
    traits.formName = u"frmTelemetryTable"_s;
    traits.caption = u"Telemetry"_s;
    traits.designSize = QSize(637, 344);
    traits.dockedByDefault = true;
    traits.defaultDockSite = u"pgMain"_s;
    traits.pageShowRefreshes = false;
    return traits;
}

// Takes the window's own screen, then the primary one, then a width of 1920 pixels when there is
// no screen at all.
int32_t screenWidthOf(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1920;
}

} // namespace

TfrmTelemetryTable::TfrmTelemetryTable(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, telemetryTableTraits(), owner)
{
    setFont(QFont(u"Tahoma"_s, 8));
    QTableView *view = grid();
    view->setObjectName(u"sgdTelemetry"_s);
    view->horizontalHeader()->setDefaultSectionSize(64);
    view->horizontalHeader()->setSectionsMovable(true);
    // A double click runs the column's action, not the time card.
    disconnect(view, &QTableView::doubleClicked, this, nullptr);
    connect(view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // Grid rows count the title row as 0, so model row 0 becomes ActiveRow 1.
        ActiveRow = index.row() + 1;
        ActiveCol = index.column();
        sgdTelemetryDblClick();
    });
    connect(view, &QTableView::clicked, this, [this](const QModelIndex &index) {
        ActiveRow = index.row() + 1;
        ActiveCol = index.column();
    });
    // A press on the title row is recorded as row 0, which keeps ActiveRow and ActiveCol in step
    // with the last place pressed.
    connect(view->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int column) {
        ActiveRow = 0;
        ActiveCol = column;
    });
    // Five columns is the count loadOwnKeys asks for before it lays the titles, so with fewer here
    // the titles would not stand after loading.
    setColumnCount(5);

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"tmrUpdateTelemetry"_s);
    m_timer->setInterval(500);
    // The refresh that would fill the rows has nothing to do: the first tick ends the timer.
    connect(m_timer, &QTimer::timeout, m_timer, &QTimer::stop);

    // The signal carries the window that was floated, so other windows have to be filtered out
    // before the layout is saved.
    connect(&main.docking(), &DockManager::windowFloated, this, [this](QWidget *window) {
        if (window == this)
            FormEndDock(true);
    });
    addItems();
}

TfrmTelemetryTable::~TfrmTelemetryTable() = default;

void TfrmTelemetryTable::addItems()
{
    // menu->actions() returns a list of its own, so deleting the actions while walking it does not
    // disturb the loop; a deleted action leaves the menu by itself.
    QMenu *menu = popupMenu();
    // The frame's commands give way to the window's own.
    for (QAction *frame : menu->actions())
        delete frame;
    menu->setObjectName(u"ppmTelemetry"_s);
    for (const TelemetryMenuItem &entry : TelemetryMenuItems) {
        const QString caption = QString::fromUtf16(entry.caption);
        const QString name = QString::fromUtf16(entry.name);
        if (name == u"SortOrder1"_s) {
            QMenu *sort = menu->addMenu(caption);
            sort->setObjectName(name);
            // The submenu and its action are two objects. Both get the name, so a search for
            // either an action or a menu finds the entry.
            sort->menuAction()->setObjectName(name);
            // An action group is exclusive by default: checking one order clears the other two,
            // and checked() can hold for at most one of them.
            auto *group = new QActionGroup(sort);
            for (const TelemetryMenuItem &order : TelemetrySortItems) {
                QAction *action = sort->addAction(QString::fromUtf16(order.caption));
                action->setObjectName(QString::fromUtf16(order.name));
                action->setCheckable(true);
                action->setShortcut(QKeySequence(QString::fromUtf16(order.shortcut)));
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                // Adding the action to the window as well lets its shortcut work while the popup
                // is closed, as long as the focus is in the window or one of its children.
                addAction(action);
                group->addAction(action);
            }
            sort->actions().constFirst()->setChecked(true);
            continue;
        }
        QAction *action = caption == u"-"_s ? menu->addSeparator() : menu->addAction(caption);
        action->setObjectName(name);
    }
    item(u"mnuShowTireData"_s)->setCheckable(true);
    item(u"mnuPressureinpsi"_s)->setCheckable(true);
    // These entries are built and connected like the others and only hidden, so loadOwnKeys can
    // set their captions and checked() can read their state.
    for (const char16_t *hidden : {u"mnuShowTireData", u"mnuMinimumTirePressure",
             u"mnuMaximumTirePressure", u"mnuPressureinpsi"})
        item(QString::fromUtf16(hidden))->setVisible(false);

    connect(item(u"mnuSetTelemetryFont"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::mnuSetTelemetryFontClick);
    // Of the three orders this one also runs a handler. Rank and track position act through their
    // check alone, which the double click reads.
    connect(item(u"mnuTelemetryByCarNumber"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::mnuTelemetryByCarNumberClick);
    connect(item(u"mnuResetColumns"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::ResetColumns);
    // Qt flips a checkable action before it emits triggered, so ResetColumns already reads the new
    // state of the check.
    connect(item(u"mnuShowTireData"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::ResetColumns);
    connect(item(u"mnuMinimumTirePressure"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::setMinimumTirePressure);
    connect(item(u"mnuMaximumTirePressure"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::mnuMaximumTirePressureClick);
    connect(item(u"mnuRefreshRate"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::setRefreshRate);
    connect(item(u"mnuAuditTelementryLogs"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::mnuAuditTelementryLogsClick);
    connect(item(u"mnuResetTelemetry"_s), &QAction::triggered, this,
        &TfrmTelemetryTable::mnuResetTelemetryClick);
}

// A name that is not in the menu counts as unchecked.
bool TfrmTelemetryTable::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Adds or removes columns at the right end, so the ones that stay keep their titles and widths.
// Going from 5 to 1 removes four columns starting at index 1; going from 1 to 5 inserts four at
// index 1.
void TfrmTelemetryTable::setColumnCount(int32_t count)
{
    GridTableModel *model = gridModel();
    const int now = model->columnCount();
    if (count > now)
        model->insertColumns(now, count - now);
    else if (count < now)
        model->removeColumns(count, now - count);
}

// Lists the titles in model order. The user can drag sections about, but that changes only the
// visual order, so the saved titles and the ColWidth numbers stay matched.
QStringList TfrmTelemetryTable::columnTitles() const
{
    QStringList titles;
    for (int c = 0; c < gridModel()->columnCount(); ++c)
        titles.append(gridModel()->headerData(c, Qt::Horizontal).toString());
    return titles;
}

int32_t TfrmTelemetryTable::columnWidth(int32_t column) const
{
    return grid()->horizontalHeader()->sectionSize(column);
}

// Collects the current widths, the saved widths and the screen width, lets TelemetryTitleColumns
// work out the column list, then applies that list to the grid. It measures with the window's
// font, so a new font has to be set on the window before the call.
void TfrmTelemetryTable::updateTelemetryTitles()
{
    QTableView *view = grid();
    view->setFont(font());
    const QFontMetrics metrics(view->font());
    // A minimum of one pixel leaves the row height to the font: the next line takes the height of
    // a capital together with a letter that has a descender.
    view->verticalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setDefaultSectionSize(metrics.boundingRect(u"Xg"_s).height());

    TelemetryColumnInput input;
    input.columnCount = gridModel()->columnCount();
    for (int c = 0; c < input.columnCount; ++c)
        input.currentWidths.push_back(columnWidth(c));
    input.defaultWidth = view->horizontalHeader()->defaultSectionSize();
    input.showTireData = checked(u"mnuShowTireData"_s);
    input.screenWidth = screenWidthOf(this);
    const IniFile ini(m_main.ProgramSettingsFileName());
    // An absent key gives no value rather than 0, so a stored width of 0 can be told from a column
    // that was never saved. The function refers to the local ini object and must not outlive this
    // call.
    input.savedWidth = [&ini](int32_t column) -> std::optional<int32_t> {
        const QString key = u"ColWidth_"_s + QString::number(column);
        if (!ini.valueExists(TelemetrySection, key))
            return std::nullopt;
        return ini.readInteger(TelemetrySection, key, 0);
    };
    const std::vector<TelemetryColumn> columns = TelemetryTitleColumns(fieldtitles, input,
        [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });

    // The columns have to exist before titles and widths are set, because both calls address them
    // by index.
    setColumnCount(static_cast<int32_t>(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        gridModel()->setHeaderData(column, Qt::Horizontal, columns[c].title);
        view->horizontalHeader()->resizeSection(column, columns[c].width);
    }
}

// The current column count and widths are part of what TelemetryTitleColumns is given, so cutting
// down to one column first keeps the other old widths out of the result.
void TfrmTelemetryTable::ResetColumns()
{
    setColumnCount(1);
    updateTelemetryTitles();
}

void TfrmTelemetryTable::compute()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(m_main.settings().Colors.Application));
    setPalette(p);
    updateTelemetryTitles();
    // Without the menu item, telemetry counts as switched off and the timer is stopped.
    const QAction *enabled = m_main.menus().item(u"mnuTelemetryEnabled"_s);
    if (enabled && enabled->isChecked())
        m_timer->start();
    else
        m_timer->stop();
    // Only a floating window has a position worth keeping; when docked, its geometry is relative
    // to the dock site.
    if (!docked())
        WindowPosition = geometry();
}

// Reads from the fixed Telemetry section and leaves the section argument unused. Missing limits
// fall back to 1.0 and 4.0 for each wheel, with keys running from TPMin_0 to TPMin_3 and likewise
// for TPMax.
void TfrmTelemetryTable::loadOwnKeys(const IniFile &ini, const QString &)
{
    fieldtitles = ini.readString(TelemetrySection, u"Titles"_s, DefaultTelemetryTitles());
    for (int32_t wheel = 0; wheel < 4; ++wheel) {
        const QString n = QString::number(wheel);
        TPMin[size_t(wheel)] = ini.readFloat(TelemetrySection, u"TPMin_"_s + n, 1.0);
        TPMax[size_t(wheel)] = ini.readFloat(TelemetrySection, u"TPMax_"_s + n, 4.0);
    }
    item(u"mnuMinimumTirePressure"_s)
        ->setText(TirePressureCaption(u"Minimum Tire Pressure"_s, TPMin));
    item(u"mnuMaximumTirePressure"_s)
        ->setText(TirePressureCaption(u"Maximum Tire Pressure"_s, TPMax));
    // The titles stand from creation on, so a save before the first show keeps them.
    if (gridModel()->columnCount() >= 5)
        updateTelemetryTitles();
}

// Writes the titles the grid holds now, joined by commas, and each width under the column's model
// index. updateTelemetryTitles looks the widths up by the same ColWidth key, so the two must
// change together.
void TfrmTelemetryTable::saveOwnKeys(IniFile &ini, const QString &)
{
    ini.writeString(TelemetrySection, u"Titles"_s, columnTitles().join(u','));
    for (int32_t wheel = 0; wheel < 4; ++wheel) {
        const QString n = QString::number(wheel);
        ini.writeFloat(TelemetrySection, u"TPMin_"_s + n, TPMin[size_t(wheel)]);
        ini.writeFloat(TelemetrySection, u"TPMax_"_s + n, TPMax[size_t(wheel)]);
    }
    for (int c = 0; c < gridModel()->columnCount(); ++c)
        ini.writeInteger(TelemetrySection, u"ColWidth_"_s + QString::number(c), columnWidth(c));
}

void TfrmTelemetryTable::FormEndDock(bool floated)
{
    // Restoring a layout can float the window too; saving then would write settings back while
    // they are still being read.
    if (floated && !loadingLayout())
        SaveLayout(QString(), nullptr);
}

// The prompt starts from the present interval expressed as a rate. Cancelling, or an answer for
// which TelemetryRefreshInterval gives no interval, leaves the timer as it was.
void TfrmTelemetryTable::setRefreshRate()
{
    const std::optional<QString> answer = AskText({u"Telemetry Refresh Rate"_s,
        u"Enter Refresh Rate in Hz."_s, QString::number(TelemetryRefreshRate(m_timer->interval()))});
    if (!answer)
        return;
    if (const std::optional<int32_t> interval = TelemetryRefreshInterval(*answer)) {
        m_timer->setInterval(*interval);
        m_timer->start();
    }
}

// Asks once for each wheel and writes straight into TPMin or TPMax. A cancelled prompt skips only
// its own wheel: the answers 2.1, cancel, abc and 2.3 change wheels 0 and 3 and leave 1 and 2
// alone.
void TfrmTelemetryTable::askTirePressures(bool minimum)
{
    const QString title = minimum ? u"Minimum Tire Pressure"_s : u"Maximum Tire Pressure"_s;
    std::array<double, 4> &limits = minimum ? TPMin : TPMax;
    const QStringList prompts = TirePressurePrompts(minimum);
    for (int32_t wheel = 0; wheel < 4; ++wheel) {
        double &limit = limits[size_t(wheel)];
        const std::optional<QString> answer
            = AskText({title, prompts.at(wheel), QString::number(limit, 'g', 15)});
        if (!answer)
            continue;
        bool ok = false;
        const double value = answer->trimmed().toDouble(&ok);
        if (ok && std::isfinite(value))
            limit = value;
    }
}

void TfrmTelemetryTable::setMinimumTirePressure()
{
    askTirePressures(true);
}

void TfrmTelemetryTable::mnuMaximumTirePressureClick()
{
    askTirePressures(false);
}

void TfrmTelemetryTable::mnuSetTelemetryFontClick()
{
    // The window gets the font as well as the grid, because updateTelemetryTitles copies the
    // window's font back to the grid and would otherwise undo the choice.
    if (const std::optional<QFont> chosen = AskFont({QString(), grid()->font(), this})) {
        grid()->setFont(*chosen);
        setFont(*chosen);
    }
    updateTelemetryTitles();
}

// Choosing this order also brings the class ranks up to date in the session model.
void TfrmTelemetryTable::mnuTelemetryByCarNumberClick()
{
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    UpdateClassRank(session.model());
}

// Gathers the texts under the lock and shows them after releasing it, so an open message box does
// not hold up whoever waits for InputLock.
void TfrmTelemetryTable::mnuAuditTelementryLogsClick()
{
    QStringList texts;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        texts = TelemetryAuditTexts(session.model());
    }
    for (const QString &text : texts)
        ShowUserMessage(UserMessageKind::Information, text);
}

void TfrmTelemetryTable::mnuResetTelemetryClick()
{
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    ResetLiveTelemetry(session.model());
}

void TfrmTelemetryTable::sgdTelemetryDblClick()
{
    // ActiveCol is -1 until the first click, and it can point past the end once the column set has
    // shrunk.
    if (ActiveCol < 0 || ActiveCol >= gridModel()->columnCount())
        return;
    const QString title = gridModel()->headerData(ActiveCol, Qt::Horizontal).toString();
    LiveSession &session = m_main.session();
    // This column's action concerns the frequency of the whole session, so it runs whichever row
    // was clicked.
    if (title == u"Freq."_s) {
        const QMutexLocker lock(&session.input().InputLock);
        ResetTelemetryFrequency(session.model());
        return;
    }
    if (title != u"Lat"_s && title != u"Long"_s && title != u"Car"_s)
        return;
    // The row number means a different car in each order, so the check is read here and passed on
    // with ActiveRow. With neither of these two checked, car number order applies.
    const TelemetryRowOrder order = checked(u"mnuTelemetryByRank"_s) ? TelemetryRowOrder::Rank
        : checked(u"mnuTelemetryByTrackPosition"_s)                  ? TelemetryRowOrder::TrackPosition
                                                                     : TelemetryRowOrder::CarNumber;
    int32_t index = -1;
    TCompetitorInfo car;
    {
        const QMutexLocker lock(&session.input().InputLock);
        index = TelemetryRowCar(session.model(), ActiveRow, order);
        // Takes a copy of the car, so its coordinates and colors can be used in the dialogs below
        // after the lock is gone.
        if (index >= 0)
            car = session.model().LiveCompetitors[index];
    }
    if (index < 0)
        return;
    if (title == u"Lat"_s || title == u"Long"_s) {
        const bool latitude = title == u"Lat"_s;
        const double value = latitude ? car.Telemetry.GPSLatitude : car.Telemetry.GPSLongitude;
        // Fifteen significant digits keep the coordinate's precision without adding rounding
        // noise: 39.795 is copied as 39.795.
        QGuiApplication::clipboard()->setText(QString::number(value, 'g', 15));
        ShowUserMessage(UserMessageKind::Information, TelemetryCopiedText(latitude, value));
        return;
    }
    // The car's colours: fill first, then the outline; the dialogs run without the lock.
    const std::optional<TColor> fill = AskColor({u"Change Car Color"_s, car.CarColor});
    if (!fill)
        return;
    const std::optional<TColor> outline = AskColor({u"Change Outline Color"_s, car.PenColor});
    const QMutexLocker lock(&session.input().InputLock);
    SessionModel &model = session.model();
    // The field may have changed while the dialogs were open: the car is found by number again.
    const int32_t now = index < model.LiveCompetitors.length()
            && model.LiveCompetitors[index].Number == car.Number
        ? index
        : -1;
    // If car 24 was at index 3 and that place now holds car 7, or the list has become shorter,
    // both chosen colors are dropped rather than given to another car.
    if (now < 0)
        return;
    TCompetitorInfo &live = model.LiveCompetitors[now];
    live.CarColor = *fill;
    // Cancelling the second dialog keeps the old outline but still stores the new fill, whereas
    // cancelling the first one ends the whole action.
    if (outline)
        live.PenColor = *outline;
    SaveCarColors(model, live);
}

void AttachTelemetryTable(TfrmMain &main, WindowRegistry &registry)
{
    // The maker captures nothing and works on the arguments it is given, so it can be kept after
    // this call returns.
    AttachAnalysisWindow(main, registry, u"TfrmTelemetryTable"_s,
        [](TfrmMain &m, QWidget *owner) { return new TfrmTelemetryTable(m, owner); });
}

} // namespace vantrel

#include "moc_tfrmtelemetrytable.cpp"
