/*
 * Shows a report on the drivers of the chosen cars, built as a database table and displayed
 * through m_work. BuildCarList turns the menu checks into CarList; RefreshReport reads the drivers
 * of those cars, filters them by rating, writes the table and reloads the grid. CarList, CountA
 * and CountB carry the choices between the menu handlers and the report, and m_tableMade tells
 * whether the table has been made since the last drop. Model and database are used under InputLock
 * while the list and table are made. Handlers that change which rows belong in the report drop the
 * table before it is made again.
 */
#include "windows/tfrmdriverperformance.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/columnset.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/menustates.h"
#include "shell/programsettings.h"
#include "shell/templatewindows.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/tabledefinition.h"
#include "windows/worktablegrid.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString DriverFormName = u"frmDriverPerformance"_s;
const QString DriverCaption = u"Driver Performance"_s;
// The rating checks live in the driver store under this section, read and written alike.
const QString RatingSection = u"DriverPerformance"_s;

AnalysisWindowTraits driverPerformanceTraits()
{
    AnalysisWindowTraits traits = MonitorWindowTraits(DriverFormName, DriverCaption);
    traits.designSize = QSize(643, 309);
    traits.close = CloseRule::HideWhileFloating;
    traits.imageCopyCaption = u"Copy Image To Clipboard"_s;
    traits.formLayoutKeys = false; // the frame's keys and the popup's checks alone
    traits.placementDefaults = QRect(0, 0, 640, 480);
    traits.aliasesInCopy = false;
    return traits;
}

// The handlers are connected to triggered, which setChecked does not emit, so checks set by code
// do not run toggleMenuItem.
QAction *addCheckItem(QMenu *menu, const QString &name, const QString &caption, bool checked)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

TfrmDriverPerformance::TfrmDriverPerformance(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, driverPerformanceTraits(), owner)
    , m_work(new WorkTableGrid(
          *this, main, {DriverPerformanceFields(), u"DriverPerformanceReport.dbg"_s}))
{
    addItems();
    // The options are gathered anew on each call, so changed settings, colours and counts take
    // effect without setting the rules again.
    m_work->setCellRules([this](const WorkTableRows &rows, CellTable &cells) {
        DriverPerformanceCells(m_main.session().model(), rows, cells, cellOptions());
    });
    m_work->resetColumns = [this] { ResetColumns(); };
    // With no sender, toggleMenuItem skips its class and rating steps and just rebuilds the report
    // from the checks as loaded.
    m_work->layoutLoaded = [this] { toggleMenuItem(nullptr); };
}

TfrmDriverPerformance::~TfrmDriverPerformance() = default;

void TfrmDriverPerformance::addItems()
{
    QMenu *menu = popupMenu();
    // The items are looked up under their existing names and renamed; lookups after this must use
    // the new names.
    item(u"mnuCopytoClipboard"_s)->setObjectName(u"mnuCopyToClipboard"_s);
    item(u"mnuCopyGraphicToClipboard"_s)->setObjectName(u"mnuCopyImageToClipboard"_s);
    menu->addSeparator();
    addCheckItem(menu, u"mnuShowAll"_s, u"Show All Cars"_s, false);
    m_ratings = menu->addMenu(u"Driver Ratings"_s);
    m_ratings->setObjectName(u"mnuRatings"_s);
    addCheckItem(m_ratings, u"mnuAllRatings"_s, u"All"_s, true);
    addCheckItem(menu, u"mnuExcludeOtherClasses"_s, u"Exclude Other Classes"_s, true);
    m_classes = menu->addMenu(u"Classes"_s);
    m_classes->setObjectName(u"mnuClasses"_s);
    // This item cannot be checked, so BuildCarList does not take its text for a class name.
    QAction *allClasses = m_classes->addAction(u"All"_s);
    allClasses->setObjectName(u"mnuAllClasses"_s);
    menu->addSeparator();
    addCheckItem(menu, u"mnuCarColorRows"_s, u"Car Color Rows"_s, false);
    QAction *laps = menu->addAction(u"Set # Laps To Compare"_s);
    laps->setObjectName(u"mnuSetLapsToCompare"_s);
    connect(laps, &QAction::triggered, this, &TfrmDriverPerformance::SetLapsToCompare);
    menu->addSeparator();
    QAction *update = menu->addAction(u"Update Car List"_s);
    update->setObjectName(u"mnuUpdateCarList"_s);
    update->setShortcut(QKeySequence(Qt::Key_F6));
    // The shortcut works only while this window or one of its children has the focus, so several
    // open reports do not compete for F6. For that the action must belong to the window as well as
    // to the menu, hence addAction.
    update->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(update);
    connect(update, &QAction::triggered, this, &TfrmDriverPerformance::UpdateCarList);
    for (const QString &name : {u"mnuShowAll"_s, u"mnuAllRatings"_s, u"mnuExcludeOtherClasses"_s,
             u"mnuAllClasses"_s, u"mnuCarColorRows"_s}) {
        QAction *action = item(name);
        connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    }
    // Set Font remakes the report in the new font.
    QAction *font = item(u"mnuSetFont"_s);
    // Handlers of m_work on this item go first; otherwise they would run beside the one connected
    // below.
    disconnect(font, &QAction::triggered, m_work, nullptr);
    connect(font, &QAction::triggered, this, [this] {
        mnuSetFontClick();
        FormShow();
    });
}

bool TfrmDriverPerformance::checked(const QString &name) const
{
    // A name without an item counts as unchecked.
    const QAction *action = item(name);
    return action && action->isChecked();
}

void TfrmDriverPerformance::loadOwnKeys(const IniFile &ini, const QString &section)
{
    // Kept as floating point because the prompt in SetLapsToCompare accepts a number or a
    // percentage of laps.
    CountA = ini.readFloat(section, u"CountA"_s, 3);
    CountB = ini.readFloat(section, u"CountB"_s, 10);
}

void TfrmDriverPerformance::saveOwnKeys(IniFile &ini, const QString &section)
{
    ini.writeFloat(section, u"CountA"_s, CountA);
    ini.writeFloat(section, u"CountB"_s, CountB);
    if (docked())
        ini.writeString(section, u"DockParentClass"_s, u"TTabSheet"_s);
    // The column file goes with the section, in the data folder.
    if (m_work->model()->columnCount() > 2)
        SaveColumnSet(*grid(), m_work->layoutFile());
}

void TfrmDriverPerformance::BuildCarList()
{
    CarListChoice choice;
    choice.TeamCars = m_main.settings().TeamCars;
    choice.ShowAll = checked(u"mnuShowAll"_s);
    choice.ExcludeOtherClasses = checked(u"mnuExcludeOtherClasses"_s);
    for (QAction *action : m_classes->actions()) {
        if (action->isCheckable() && action->isChecked())
            choice.CheckedClasses.append(action->text());
    }
    {
        // The lock covers just the reading of the model and is released before the menu is
        // touched.
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        CarList = DriverPerformanceCars(session.model(), choice);
    }
    // ShowAll was copied from this very check, so the line changes something only if the choice
    // came back from DriverPerformanceCars with ShowAll switched on.
    if (choice.ShowAll)
        item(u"mnuShowAll"_s)->setChecked(true);
}

// Finds the submenu item of a rating by its text, or makes it on first sight, so the Driver
// Ratings menu grows with the ratings met in the data. The All item is left out of the comparison,
// so a rating with that same text gets an item of its own.
QAction *TfrmDriverPerformance::ratingItem(const QString &rating)
{
    for (QAction *action : m_ratings->actions()) {
        if (action->objectName() != u"mnuAllRatings"_s && action->text() == rating)
            return action;
    }
    // The name doubles as the key in the driver store, so changing how it is formed loses the
    // stored checks. If SanitizeName leaves "Semi-Pro" as it is, the name is mnuSemi_Pro. A rating
    // without a stored key starts checked.
    const QString name = u"mnu"_s + SanitizeName(rating).replace(u'-', u'_').remove(u' ');
    const IniFile *store = m_main.DriverStore();
    QAction *action = addCheckItem(
        m_ratings, name, rating, store ? store->readBool(RatingSection, name, true) : true);
    connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    return action;
}

DriverCellOptions TfrmDriverPerformance::cellOptions() const
{
    const ProgramSettings &settings = m_main.settings();
    DriverCellOptions o;
    o.ShowMinutes = m_main.menuOptions().ShowMinutes;
    o.Decimals = m_main.session().model().LiveSessionInfo.Decimals;
    o.WindowColor = settings.Colors.Application;
    o.ShadedColor = settings.Colors.Shaded;
    o.TeamCarColor = settings.Colors.TeamCar;
    o.HighlightColor = settings.Colors.Highlight;
    // Taken from the grid rather than the settings, so the cells follow the palette the grid has
    // now.
    o.FontColor = fromQColor(grid()->palette().color(QPalette::Text));
    o.TeamCars = settings.TeamCars;
    o.CarColorRows = checked(u"mnuCarColorRows"_s);
    o.DefaultCarColor = m_main.session().model().DefaultCarColor;
    o.CountA = CountA;
    o.CountB = CountB;
    return o;
}

// Rebuilds the car list from the menu each time, whereas RefreshReport by itself keeps a list that
// is not empty. UpdateCarList relies on this difference and calls RefreshReport directly, so that
// the typed cars are not replaced.
void TfrmDriverPerformance::compute()
{
    BuildCarList();
    RefreshReport();
}

// Makes the table and brings the grid up to date. A failure while making it is logged and the
// method goes on, so the title is still reset at the end; m_tableMade then keeps its former value.
void TfrmDriverPerformance::RefreshReport()
{
    setWindowTitle(DriverCaption + u" - calculating"_s);
    // BuildCarList takes InputLock itself, so it is called before the locked block below.
    if (CarList.isEmpty())
        BuildCarList();
    grid()->setFont(dialogFont());
    // The window's tag goes into the table name, and dropTable derives the name in the same way.
    const QString table = DriverPerformanceTableName(WindowTag(this));
    LiveSession &session = m_main.session();
    const bool allDrivers = checked(u"mnuShowAll"_s) || checked(u"mnuAllRatings"_s);
    const IniFile *store = m_main.DriverStore();
    // Remembered now, because m_tableMade is set below before the column widths are decided.
    const bool firstFill = !m_tableMade;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const QSqlDatabase db = session.database().connection();
        try {
            std::vector<DriverOfCar> chosen;
            for (const DriverOfCar &entry : ReadDriversOfCars(db, u"Stints"_s, CarList)) {
                const QString rating = store
                    ? store->readString(u"Driver Classification"_s, entry.Driver, QString())
                    : QString();
                // Asked for even when all drivers are shown, so that the submenu still gets an
                // item for each rating found.
                QAction *ratingAction = ratingItem(rating);
                if (allDrivers || ratingAction->isChecked())
                    chosen.push_back(entry);
            }
            WriteDriverPerformanceTable(
                db, table, DriverPerformanceRows(session.model(), chosen, CountA, CountB));
            m_tableMade = true;
        } catch (const std::exception &error) {
            qWarning("frmDriverPerformance: the report cannot be made: %s", error.what());
        }
    }
    // Runs when the grid does not show this table yet. Later refreshes skip it, so the sort order
    // the user chose is kept.
    if (m_tableMade && m_work->workTable() != table) {
        m_work->setWorkTable(table);
        m_work->CurrentSort = u"Driver"_s;
        m_work->PreviousSort.clear();
        m_work->setOrder({u"Driver"_s, QString()});
    }
    m_work->reload();
    // The Top titles follow the counts, over any title kept from a column set.
    const QStringList fields = m_work->model()->fieldNames();
    // indexOf gives -1 for a missing field, for instance when no table could be made, and the
    // title is then left alone.
    const int a = int(fields.indexOf(u"Top_A"_s));
    const int b = int(fields.indexOf(u"Top_B"_s));
    if (a >= 0)
        m_work->model()->setHeaderData(a, Qt::Horizontal, ComparisonTitle(CountA));
    if (b >= 0)
        m_work->model()->setHeaderData(b, Qt::Horizontal, ComparisonTitle(CountB));
    // Widths are set only on the first fill, so later refreshes keep what the user dragged.
    // Measured widths come first, a stored column file then overrides them, and fitColumns works
    // on the result. After dropTable the next successful fill counts as a first one again.
    if (firstFill && m_tableMade) {
        const QFontMetrics metrics(grid()->font());
        const auto textWidth
            = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
        for (int column = 0; column < fields.size(); ++column)
            grid()->setColumnWidth(
                column, DriverPerformanceColumnWidth(fields.at(column), textWidth));
        const QString file = m_work->layoutFile();
        if (QFileInfo::exists(file))
            LoadColumnSet(*grid(), file); // a file that does not fit changes nothing
        m_work->fitColumns();
    }
    setWindowTitle(DriverCaption);
}

// The flag is cleared even if the delete fails, so the next RefreshReport starts as a first fill
// in either case.
void TfrmDriverPerformance::dropTable()
{
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    const QString table = DriverPerformanceTableName(WindowTag(this));
    try {
        const QSqlDatabase db = session.database().connection();
        if (tableExists(db, table))
            deleteTable(db, table);
    } catch (const DatabaseError &error) {
        qWarning("frmDriverPerformance: %s", error.what());
    }
    m_tableMade = false;
}

// Common handler of the menu checks, also called with null after a layout load. The order matters:
// class checks are settled first, BuildCarList reads them, and the layout is saved while the grid
// still has its table.
void TfrmDriverPerformance::toggleMenuItem(QAction *sender)
{
    if (sender && sender->objectName() == u"mnuAllClasses"_s) {
        // These setChecked calls do not trigger the handler again, so checking many classes leads
        // to one rebuild.
        for (QAction *action : m_classes->actions()) {
            if (action != sender && action->isCheckable())
                action->setChecked(true);
        }
    }
    BuildCarList();
    // A rating's check is stored at once in the driver store, where ratingItem looks for it.
    // Actions made by the submenu have it as their parent, which is how they are recognised here.
    if (sender && sender->parent() == m_ratings && sender->objectName() != u"mnuAllRatings"_s) {
        if (IniFile *store = m_main.DriverStore()) {
            store->writeBool(RatingSection, sender->objectName(), sender->isChecked());
            store->updateFile();
        }
    }
    SaveLayout(QString(), nullptr);
    // Rows of cars or drivers no longer chosen go with the table.
    dropTable();
    FormShow();
    update();
    runSetupTabHook();
}

void TfrmDriverPerformance::UpdateCarList()
{
    const QString old = CarList.join(u',');
    CarList.clear();
    const std::optional<QString> answer = AskText({u"Driver Performance Report"_s,
        u"Cars to display (blank=all cars, CLASS=<ClassName> to include all cars from "
        "<ClassName>)"_s,
        old});
    if (!answer)
        return;
    // With Show All off, the rating checks decide again which drivers RefreshReport takes, unless
    // All is checked there.
    item(u"mnuShowAll"_s)->setChecked(false);
    dropTable();
    // Blank pieces and repeats are dropped and the order is kept: "7, 12,,7" gives 7 and 12. If
    // nothing remains, RefreshReport builds the list from the menu.
    for (const QString &piece : answer->split(u',')) {
        const QString car = piece.trimmed();
        if (!car.isEmpty() && !CarList.contains(car))
            CarList.append(car);
    }
    RefreshReport();
}

void TfrmDriverPerformance::SetLapsToCompare()
{
    // Asks for CountA, then CountB, each with its present value filled in. Cancelling the second
    // question keeps the first answer, and the report is shown again in any case.
    for (double *count : {&CountA, &CountB}) {
        const QString shown = ComparisonText(*count);
        const std::optional<QString> answer = AskText({u"Number of Best Laps to Compare"_s,
            u"First top number or % of laps to compare ("_s + shown + u")."_s, shown});
        if (!answer)
            break;
        const std::optional<double> value = ParseComparisonCount(*answer);
        if (!value)
            break; // an unreadable answer ends the questions, keeping what was set
        *count = *value;
    }
    FormShow();
}

// Uses the same measured widths as a first fill but does not read the stored column file. The font
// is set before measuring, since the widths depend on it.
void TfrmDriverPerformance::ResetColumns()
{
    QTableView *view = grid();
    ResetColumnSet(*view);
    view->setFont(dialogFont());
    const QFontMetrics metrics(view->font());
    const auto textWidth
        = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    const QStringList fields = m_work->model()->fieldNames();
    for (int column = 0; column < fields.size(); ++column)
        view->setColumnWidth(column, DriverPerformanceColumnWidth(fields.at(column), textWidth));
    m_work->fitColumns();
}

void AttachDriverPerformance(TfrmMain &main, WindowRegistry &registry)
{
    // The factory captures nothing: the main window and the owner arrive as arguments, and each
    // call makes a new report window.
    AttachAnalysisWindow(main, registry, u"TfrmDriverPerformance"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmDriverPerformance(frame, owner);
        });
}

} // namespace vantrel

#include "moc_tfrmdriverperformance.cpp"
