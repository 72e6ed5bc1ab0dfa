/*
 * Builds the list of pit stops from the live session, writes it to a database work table of its
 * own and shows that table in a grid with styled cells. compute drops the old table and runs
 * RefreshPitStops, which rebuilds m_table and copies the section types and cell settings under
 * InputLock, so that styling and column sizing can work from those copies later. An emptied
 * m_table is the signal that the columns start over; otherwise a refresh keeps the user's column
 * arrangement. The popup's ticks are the options: they are read afresh for each build and for each
 * sizing of the columns.
 */
#include "windows/tfrmpitstopanalysis.h"

#include "analysis/pitstops/pitstopfilter.h"
#include "analysis/pitstops/pitstopworktable.h"
#include "analysis/worktable/worktablerows.h"
#include "common/dbtools.h"
#include "platform/inifile.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/competitorregistry.h"
#include "model/pitstopedits.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "session/livesession.h"
#include "shell/checkmenuoptions.h"
#include "shell/columnset.h"
#include "shell/displaytemplates.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/templaterules.h"
#include "shell/userquestion.h"
#include "shell/usermessage.h"
#include "shell/templatewindows.h"
#include "shell/windowregistry.h"
#include "windows/worktablegrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

#include <algorithm>
#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString PitStopFormName = u"frmPitStopAnalysis"_s;
// Handed to WorkTableGrid in the constructor. The methods below ask the grid's layoutFile() for
// the file to use and take an empty answer as no file.
const QString PitStopLayoutFile = u"RI2_PitStops.dbg"_s;
// A loaded column layout showing fewer columns than this gives way to the default columns.
constexpr int PitStopLayoutMinimumColumns = 6;

// Only Toggle entries become checkable; a Separator has no action of its own and counts only by
// its place in the list.
enum class PitStopItemKind { Command, Toggle, Separator, Submenu };

// One popup entry. The list serves twice: addItems creates the entries that have a caption, then
// arrangeMenu puts all entries into this order.
struct PitStopMenuItem
{
    // The action's object name, by which item() and checked() look it up. A name changed here must
    // be changed in those calls too.
    const char16_t *name;
    // Null means that addItems does not create the action; arrangeMenu then places the one that
    // already exists under the name.
    const char16_t *caption;
    PitStopItemKind kind;
    // The first tick of a Toggle; the other kinds ignore it.
    bool initial;
};

// The popup in its order; the frame's and the grid's items keep their own names.
constexpr PitStopMenuItem PitStopMenuItems[] = {
    {u"mnuSetBaseLaptime", u"Set Base Laptime", PitStopItemKind::Command, false},
    {u"mnuRefresh", nullptr, PitStopItemKind::Command, false},
    {u"mnuPrint", nullptr, PitStopItemKind::Command, false},
    {u"mnuSaveCSV", nullptr, PitStopItemKind::Command, false},
    {u"mnuCopytoClipboard", nullptr, PitStopItemKind::Command, false},
    {u"mnuCopyGraphicToClipboard", nullptr, PitStopItemKind::Command, false},
    {u"mnuClose", nullptr, PitStopItemKind::Command, false},
    {u"", nullptr, PitStopItemKind::Separator, false},
    {u"mnuTimelostvsLeader", u"Timelost vs. Leader", PitStopItemKind::Toggle, false},
    {u"", nullptr, PitStopItemKind::Separator, false},
    {u"mnuHideColumn", nullptr, PitStopItemKind::Command, false},
    {u"mnuResetColumns", nullptr, PitStopItemKind::Command, false},
    {u"mnuShowLn", u"Show All Logical Sections", PitStopItemKind::Toggle, false},
    {u"mnuShowSn", u"Show Physical Sections", PitStopItemKind::Toggle, false},
    {u"mnuShowIn", u"Show Intermediate Sections", PitStopItemKind::Toggle, false},
    {u"mnuShowCustomSections", u"Show Custom Sections", PitStopItemKind::Toggle, false},
    {u"mnuShowPrePitLaptimes", u"Show Pre Pit Laptimes", PitStopItemKind::Toggle, true},
    {u"mnuShowPostPitLaptimes", u"Show Post Pit Laptimes", PitStopItemKind::Toggle, true},
    {u"mnuShowAll", u"Show All Cars", PitStopItemKind::Toggle, false},
    {u"mnuAddPitStopAtChecker", u"Add Pit Stop At Checker", PitStopItemKind::Toggle, true},
    {u"mnuEngine", u"Engine", PitStopItemKind::Toggle, true},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", PitStopItemKind::Toggle, false},
    {u"mnuClasses", u"Classes", PitStopItemKind::Submenu, false},
    {u"mnuCarColorRows", u"Car Color Rows", PitStopItemKind::Toggle, false},
    {u"Savelayout1", nullptr, PitStopItemKind::Command, false},
    {u"LoadLayout1", nullptr, PitStopItemKind::Command, false},
    {u"mnuSetFont", nullptr, PitStopItemKind::Command, false},
    {u"", nullptr, PitStopItemKind::Separator, false},
    {u"mnuExcludenonGreenStops", u"Exclude non-Green Stops", PitStopItemKind::Toggle, false},
    {u"mnuCustomFilter", u"Custom Filter", PitStopItemKind::Toggle, false},
    {u"mnuDeleteEmptyPITLANEstops", u"Delete Empty PITLANE stops", PitStopItemKind::Command, false},
};

// The column options that write the section at once; the others wait for its next save.
constexpr const char16_t *PitStopSavingColumnOptions[]
    = {u"mnuShowLn", u"mnuShowPrePitLaptimes", u"mnuShowPostPitLaptimes", u"mnuEngine"};

AnalysisWindowTraits pitStopTraits()
{
    AnalysisWindowTraits traits = WorkTableWindowTraits(PitStopFormName, u"Pit Stops "_s);
    traits.designSize = QSize(643, 309);
    return traits;
}

} // namespace

// The table name carries the process id and this window's tag, and every drop, write and edit
// below goes to that one name.
TfrmPitStopAnalysis::TfrmPitStopAnalysis(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, pitStopTraits(), owner)
    , m_tableName(PitStopTableName(QCoreApplication::applicationPid(), WindowTag(this)))
{
    // The grid must exist before addItems, which takes two of the grid's own menu commands over.
    // An empty SessionModel supplies the field names here, as no session data is needed for them
    // yet.
    m_work = new WorkTableGrid(*this, main, {PitStopTableColumns(SessionModel()).fields, PitStopLayoutFile});
    m_work->setCellRules(
        [this](const WorkTableRows &rows, CellTable &cells) { fillCells(rows, cells); });
    // Passes the reset action as the sender, so ResetColumns runs FormShow first. That name is not
    // among the saving options, so the section is not written.
    m_work->resetColumns = [this] { ResetColumns(item(u"mnuResetColumns"_s)); };
    addItems();
    // Runs last because it can only place actions that exist by then.
    arrangeMenu();
    connect(popupMenu(), &QMenu::aboutToShow, this, &TfrmPitStopAnalysis::ppmMenuPopup);
}

TfrmPitStopAnalysis::~TfrmPitStopAnalysis() = default;

// Creates this window's own popup actions and connects them. The order in which they are added
// does not matter, as arrangeMenu sorts the popup afterwards.
void TfrmPitStopAnalysis::addItems()
{
    QMenu *menu = popupMenu();
    for (const PitStopMenuItem &entry : PitStopMenuItems) {
        if (entry.caption == nullptr || entry.kind == PitStopItemKind::Separator)
            continue;
        const QString name = QString::fromUtf16(entry.name);
        const QString caption = QString::fromUtf16(entry.caption);
        QAction *action = nullptr;
        if (entry.kind == PitStopItemKind::Submenu) {
            auto *sub = new QMenu(caption, menu);
            sub->setObjectName(name + u"Menu"_s);
            QAction *all = sub->addAction(u"All"_s);
            // Moves ownership from the submenu to the popup; the action is still listed in the
            // submenu.
            all->setParent(menu);
            all->setObjectName(u"mnuAllClasses"_s);
            all->setCheckable(true);
            all->setChecked(true);
            connect(all, &QAction::triggered, this, &AnalysisWindow::updateMenuItem);
            // The submenu is represented by its menu action, which gets the entry's plain name
            // below, while the QMenu itself is named with "Menu" added: mnuClasses and
            // mnuClassesMenu.
            action = sub->menuAction();
        } else {
            action = new QAction(caption, menu);
        }
        action->setObjectName(name);
        menu->addAction(action);
        if (entry.kind == PitStopItemKind::Toggle) {
            action->setCheckable(true);
            action->setChecked(entry.initial);
        }
    }
    item(u"mnuDeleteEmptyPITLANEstops"_s)->setToolTip(u"Delete Empty PitStops"_s);

    // Handlers hang on triggered, which setChecked does not emit. Setting a tick from code
    // therefore runs none of them; only the user's choice or an explicit trigger does.
    const auto on = [this](const QString &name, auto handler) {
        connect(item(name), &QAction::triggered, this, handler);
    };
    on(u"mnuSetBaseLaptime"_s, &TfrmPitStopAnalysis::SetBaseLaptime);
    for (const QString &name : {u"mnuTimelostvsLeader"_s, u"mnuShowAll"_s,
             u"mnuExcludeOtherClasses"_s, u"mnuCarColorRows"_s})
        on(name, &AnalysisWindow::updateMenuItem);
    // These options change which columns are shown, so they go through ResetColumns. The action is
    // captured because ResetColumns decides by its name whether to save.
    for (const QString &name : {u"mnuShowLn"_s, u"mnuShowSn"_s, u"mnuShowIn"_s,
             u"mnuShowCustomSections"_s, u"mnuShowPrePitLaptimes"_s, u"mnuShowPostPitLaptimes"_s,
             u"mnuEngine"_s}) {
        QAction *action = item(name);
        connect(action, &QAction::triggered, this, [this, action] { ResetColumns(action); });
    }
    on(u"mnuAddPitStopAtChecker"_s, &AnalysisWindow::FormShow);
    on(u"mnuExcludenonGreenStops"_s, &AnalysisWindow::FormShow);
    on(u"mnuCustomFilter"_s, &TfrmPitStopAnalysis::setCustomFilter);
    on(u"mnuDeleteEmptyPITLANEstops"_s, &TfrmPitStopAnalysis::DeleteEmptyPitStops);

    // The grid's layout commands also keep the data folder's column set.
    const auto replace = [this](const QString &name, auto handler) {
        QAction *action = item(name);
        // Removes the connections from triggered to the grid only. Savelayout below calls the
        // grid's Savelayout itself, so with the old connection left in place the layout would be
        // saved twice for one click.
        disconnect(action, &QAction::triggered, m_work, nullptr);
        connect(action, &QAction::triggered, this, handler);
    };
    replace(u"Savelayout1"_s, &TfrmPitStopAnalysis::Savelayout);
    replace(u"LoadLayout1"_s, [this] { LoadLayout(); });
}

// Empties the popup and fills it again in list order. Removing an action does not delete it, so
// item() can still supply it; an action the list does not name stays out of the popup.
void TfrmPitStopAnalysis::arrangeMenu()
{
    QMenu *menu = popupMenu();
    const QList<QAction *> before = menu->actions();
    for (QAction *action : before)
        menu->removeAction(action);
    for (const PitStopMenuItem &entry : PitStopMenuItems) {
        if (entry.kind == PitStopItemKind::Separator) {
            menu->addSeparator();
            continue;
        }
        // A name without an action is passed over, so the list may hold entries that this window
        // lacks.
        if (QAction *action = item(QString::fromUtf16(entry.name)))
            menu->addAction(action);
    }
}

// A missing action counts as not ticked, so option readers need no check of their own.
bool TfrmPitStopAnalysis::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

void TfrmPitStopAnalysis::windowSetUp()
{
    // Hides the class items at set-up already, not just when the popup first opens.
    ppmMenuPopup();
    setWindowTitle(u"Pit Stops "_s);
}

// Connected to aboutToShow, so both class items are hidden again at each opening, whatever made
// them visible in between. Their actions remain and can still be looked up.
void TfrmPitStopAnalysis::ppmMenuPopup()
{
    item(u"mnuExcludeOtherClasses"_s)->setVisible(false);
    item(u"mnuClasses"_s)->setVisible(false);
}

void TfrmPitStopAnalysis::loadOwnKeys(const IniFile &ini, const QString &section)
{
    AnalysisWindow::loadOwnKeys(ini, section);
    // The present value is the default, so a missing key leaves the filter as it is.
    CustomFilter = ini.readString(section, u"CustomFilter"_s, CustomFilter);
    // Comes from the shared TrackMap section, not from this window's own, and is therefore only
    // read: saveOwnKeys does not write it back.
    m_alternateTire = TColor(
        ini.readInteger(u"TrackMap"_s, u"AlternateTireColor"_s, int32_t(m_alternateTire)));
}

void TfrmPitStopAnalysis::saveOwnKeys(IniFile &ini, const QString &section)
{
    AnalysisWindow::saveOwnKeys(ini, section);
    ini.writeString(section, u"CustomFilter"_s, CustomFilter);
}

// The options that decide what goes into the table. The pre-pit and post-pit lap time ticks are
// read here and in columnOptions as well, because they affect both the content and the columns.
PitStopOptions TfrmPitStopAnalysis::buildOptions() const
{
    PitStopOptions options;
    options.ShowAll = checked(u"mnuShowAll"_s);
    options.TimeLostVsLeader = checked(u"mnuTimelostvsLeader"_s);
    options.AddPitStopAtChecker = checked(u"mnuAddPitStopAtChecker"_s);
    options.ShowPrePitLaptimes = checked(u"mnuShowPrePitLaptimes"_s);
    options.ShowPostPitLaptimes = checked(u"mnuShowPostPitLaptimes"_s);
    options.Floating = !docked();
    options.TeamCars = m_main.settings().TeamCars;
    return options;
}

// The options that decide which columns are visible and how wide they are; they have no say in
// which stops are listed.
PitStopColumnOptions TfrmPitStopAnalysis::columnOptions() const
{
    PitStopColumnOptions options;
    options.ShowLn = checked(u"mnuShowLn"_s);
    options.ShowSn = checked(u"mnuShowSn"_s);
    options.ShowIn = checked(u"mnuShowIn"_s);
    options.ShowCustomSections = checked(u"mnuShowCustomSections"_s);
    options.ShowPrePitLaptimes = checked(u"mnuShowPrePitLaptimes"_s);
    options.ShowPostPitLaptimes = checked(u"mnuShowPostPitLaptimes"_s);
    options.Engine = checked(u"mnuEngine"_s);
    return options;
}

// Read under InputLock: the session's time unit, decimals and car colour.
PitStopCellSettings TfrmPitStopAnalysis::cellSettings() const
{
    const ProgramSettings &program = m_main.settings();
    const SessionModel &model = m_main.session().model();
    PitStopCellSettings settings;
    settings.WindowColor = program.Colors.Application;
    settings.Shaded = program.Colors.Shaded;
    settings.TeamCar = program.Colors.TeamCar;
    settings.Highlight = program.Colors.Highlight;
    settings.TeamCars = program.TeamCars;
    // Without display templates both times keep the defaults of PitStopCellSettings.
    if (const DisplayTemplates *templates = m_main.displayTemplates()) {
        settings.MinimumRequiredTime = templates->extras().MinimumRequiredTime;
        settings.PitBoxToPitOutTime = templates->extras().PitBoxToPitOutTime;
    }
    settings.AlternateTireColor = m_alternateTire;
    settings.DefaultCarColor = model.DefaultCarColor;
    settings.CarColorRows = checked(u"mnuCarColorRows"_s);
    settings.ShowMinutes = model.ShowMinutes;
    settings.TimeUnit = model.LiveSessionInfo.TimeUnit;
    settings.Decimals = model.LiveSessionInfo.Decimals;
    return settings;
}

// Goes from a grid column to its field name, to that field's place in m_table.columns, to a
// section number and then to the type. If a field stands at place 9 and sections[9] is 2, the
// result is m_sectionTypes[2]; if sections[9] is -1, there is none. The detour by name is needed
// because the grid's fields need not stand in the order of m_table.columns.
std::optional<QString> TfrmPitStopAnalysis::sectionType(int column) const
{
    const QStringList &fields = m_work->model()->fieldNames();
    if (column < 0 || column >= fields.size())
        return std::nullopt;
    const int index = m_table.columns.fieldIndex(fields.at(column));
    if (index < 0)
        return std::nullopt;
    const int32_t section = m_table.columns.sections[size_t(index)];
    if (section < 0 || section >= m_sectionTypes.size())
        return std::nullopt;
    return m_sectionTypes.at(section);
}

// The grid's cell rule. It relies on m_table, m_titleColor and m_cellSettings, which
// RefreshPitStops sets before it reloads the grid.
void TfrmPitStopAnalysis::fillCells(const WorkTableRows &rows, CellTable &cells) const
{
    const SessionModel &model = m_main.session().model();
    const int car = rows.fieldIndex(u"Car"_s);
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        GridCell &title = cells.title(column);
        // A field that m_table does not know keeps the title it came with, but still gets the
        // title colour.
        const int index = m_table.columns.fieldIndex(rows.fields.value(column));
        if (index >= 0)
            title.Text = m_table.columns.titles.at(index);
        title.Style.DrawnText = title.Text;
        title.Style.Background = m_titleColor;
    }
    for (int32_t row = 0; row < cells.rowCount(); ++row) {
        const QVariantList &values = rows.rows[size_t(row)];
        // Stays null when the table has no "Car" field; the row is then styled without car
        // colours.
        const QVariant number = car >= 0 ? values.value(car) : QVariant();
        std::optional<PitStopCarColors> colors;
        if (!number.isNull() && !number.toString().trimmed().isEmpty()) {
            // Looked up, never added: a row of a car no longer in the field is only shaded.
            std::array<int32_t, 16> found {};
            const int32_t count
                = FindCompetitorIndices(model, number.toString().trimmed(), found, -1, -1, -1);
            // With 3 matches the index comes from found[2]. Should the count be 20, the limit of
            // 16 makes it found[15], so the read never passes the end of the array.
            if (count > 0) {
                // The last car of a number is the one the field answers for.
                const int32_t last = found[size_t(std::min<int32_t>(count, found.size()) - 1)];
                const TCompetitorInfo &competitor = model.LiveCompetitors[last];
                colors = PitStopCarColors {competitor.CarColor, competitor.PenColor};
            }
        }
        for (int32_t column = 0; column < cells.columnCount(); ++column) {
            const int index = m_table.columns.fieldIndex(rows.fields.value(column));
            if (index < 0)
                continue;
            GridCell &cell = cells.at(row, column);
            // The row number goes along with the optional car colours, so a row whose car was not
            // found can still be shaded by its position.
            cell.Style = PitStopCellStyle(rows.fields.at(column),
                m_table.columns.kinds[size_t(index)], values.value(column), row, number, colors,
                m_cellSettings);
        }
    }
}

// Full rebuild. With no cars in the session it returns before anything is dropped, so the earlier
// list remains readable.
void TfrmPitStopAnalysis::compute()
{
    {
        // The inner block releases the lock before dropTable and RefreshPitStops, each of which
        // takes it for itself.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        if (m_main.session().model().LiveCompetitors.isEmpty())
            return; // the table shown so far stays
    }
    dropTable();
    RefreshPitStops();
}

void TfrmPitStopAnalysis::dropTable()
{
    // Emptying m_table makes RefreshPitStops treat the next table as new and set the columns up
    // again. This happens even if the database table cannot be deleted.
    m_table = PitStopTable {};
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    try {
        const QSqlDatabase db = session.database().connection();
        if (tableExists(db, m_tableName))
            deleteTable(db, m_tableName);
    } catch (const std::exception &error) {
        qWarning("frmPitStopAnalysis: the old work table stays: %s", error.what());
    }
}

void TfrmPitStopAnalysis::RefreshPitStops()
{
    setWindowTitle(u"Pit Stops "_s);
    m_titleColor = m_main.settings().Colors.Title;
    // Must be read before m_table is rebuilt below, as the columns are filled from then on and the
    // sign of a new table is gone.
    const bool created = m_table.columns.fields.isEmpty();
    LiveSession &session = m_main.session();
    QString filterProblem;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        // The previous table is moved in and the result takes its place, so a refresh without
        // dropTable hands the builder the earlier content. After dropTable it is given an empty
        // one.
        m_table = BuildPitStopTable(model, buildOptions(), std::move(m_table));
        // Replaces the builder's columns with ones whose section names follow the menu option. The
        // filter and the work table below use these, so this line must come before them.
        m_table.columns = PitStopTableColumns(model, m_main.menuOptions().UseAlternateSectionNames);
        // Copied under the lock so that sectionType can answer later without touching the track
        // data.
        m_sectionTypes.clear();
        for (const TSectionData &section : model.TrackData.SectionList)
            m_sectionTypes.append(section.SectionType);
        m_cellSettings = cellSettings();
        for (const QString &problem : m_table.problems)
            qWarning("frmPitStopAnalysis: %s", qPrintable(problem));

        PitStopFilter filter;
        // Green-only wins: with both items ticked the custom filter is not even parsed. With
        // neither, the filter stays as constructed.
        if (checked(u"mnuExcludenonGreenStops"_s)) {
            filter = PitStopFilter::greenOnly(m_table.columns);
        } else if (checked(u"mnuCustomFilter"_s)) {
            filter = PitStopFilter::parse(CustomFilter, m_table.columns);
            if (!filter.valid())
                filterProblem = filter.error();
        }
        try {
            WritePitStopWorkTable(session.database().connection(), m_tableName, m_table, filter);
        } catch (const std::exception &error) {
            qWarning("frmPitStopAnalysis: the work table cannot be written: %s", error.what());
            // An empty name detaches the grid from the table that could not be written. The early
            // return leaves the plain title set at the start.
            m_work->setWorkTable(QString());
            return;
        }
    }
    QString caption = m_table.caption;
    if (!filterProblem.isEmpty())
        caption += u" (filter not applied: "_s + filterProblem + u')';
    setWindowTitle(caption);

    m_work->setWorkTable(m_tableName);
    if (created)
        m_work->model()->setFieldNames({}); // a new table: its columns start over
    m_work->reload();
    // A table made anew leaves the cursor on its last row, the latest stop.
    if (const int rows = m_work->model()->rowCount(); rows > 0) {
        grid()->setCurrentIndex(m_work->model()->index(rows - 1, 0));
        grid()->scrollToBottom();
    }
    // On a plain refresh the widths, order and hidden columns that the user has set stay
    // untouched.
    if (!created)
        return;
    // The default widths come first, so they stand if there is no saved layout or it fails to
    // load.
    applyColumnWidths();
    const QString file = m_work->layoutFile();
    if (!file.isEmpty() && QFileInfo::exists(file) && LoadColumnSet(*grid(), file)) {
        // The saved layout knows nothing of the present ticks, so columns they switch off are
        // hidden before counting. With 5 left visible the defaults return; with 6 the layout is
        // kept.
        applyColumnVisibility();
        int shown = 0;
        for (int column = 0; column < m_work->model()->columnCount(); ++column)
            shown += grid()->isColumnHidden(column) ? 0 : 1;
        if (shown < PitStopLayoutMinimumColumns)
            applyColumnWidths();
        m_work->fitColumns();
    }
}

// Sets titles, visibility and widths from the options, replacing what the user arranged. Unlike
// applyColumnVisibility it also brings hidden columns back.
void TfrmPitStopAnalysis::applyColumnWidths()
{
    QTableView *view = grid();
    ResetColumnSet(*view);
    const QFontMetrics metrics(view->font());
    const auto width = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    const PitStopColumnOptions options = columnOptions();
    const QStringList &fields = m_work->model()->fieldNames();
    for (int column = 0; column < fields.size(); ++column) {
        const int index = m_table.columns.fieldIndex(fields.at(column));
        if (index >= 0)
            m_work->model()->setHeaderData(
                column, Qt::Horizontal, m_table.columns.titles.at(index));
        // A width of 0 means hidden. Texts are measured with the grid's present font, so the
        // widths follow a change of font once this runs again.
        const int w = PitStopColumnWidth(fields.at(column), sectionType(column), options, width);
        view->setColumnHidden(column, w == 0);
        if (w > 0)
            view->setColumnWidth(column, w);
    }
    m_work->fitColumns();
}

// Only ever hides. A column that the loaded layout has hidden stays hidden even when its option is
// ticked.
void TfrmPitStopAnalysis::applyColumnVisibility()
{
    const PitStopColumnOptions options = columnOptions();
    const QStringList &fields = m_work->model()->fieldNames();
    for (int column = 0; column < fields.size(); ++column) {
        if (PitStopColumnHidden(fields.at(column), sectionType(column), options))
            grid()->setColumnHidden(column, true);
    }
}

// With a sender, FormShow runs before the widths are applied and the section may be saved
// afterwards. With null only the widths and the set-up tab's hook are done.
void TfrmPitStopAnalysis::ResetColumns(QAction *sender)
{
    if (sender != nullptr)
        FormShow();
    applyColumnWidths();
    runSetupTabHook();
    if (sender == nullptr)
        return;
    for (const char16_t *name : PitStopSavingColumnOptions) {
        // SaveLayout with a capital L is a different method from Savelayout below, which stores
        // the grid's layout and the column set file.
        if (sender->objectName() == QString::fromUtf16(name))
            SaveLayout(QString(), nullptr);
    }
}

// Runs after the tick has changed. Ticking asks for the filter, and cancelling keeps the former
// text with the item still ticked; unticking asks nothing and keeps the text for next time.
void TfrmPitStopAnalysis::setCustomFilter()
{
    if (checked(u"mnuCustomFilter"_s)) {
        const std::optional<QString> answer = AskText({u"Set Custom Filter"_s,
            u"Enter Filter. Times in seconds. ("_s + CustomFilter + u')', CustomFilter});
        if (answer)
            CustomFilter = *answer;
    }
    FormShow();
}

void TfrmPitStopAnalysis::DeleteEmptyPitStops()
{
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        // The qualified name is needed because this method hides the free function of the same
        // name. It changes the session model itself, not just this window's table, hence the lock.
        vantrel::DeleteEmptyPitStops(m_main.session().model());
    }
    FormShow();
}

// Edits the work table in the database and reloads the grid; m_table is not changed and no rebuild
// is run.
void TfrmPitStopAnalysis::SetBaseLaptime()
{
    const QModelIndex current = grid()->currentIndex();
    const WorkTableRows &rows = m_work->rows();
    const int lapField = rows.fieldIndex(u"Lap"_s);
    const int baseField = rows.fieldIndex(u"BaseLap"_s);
    // Leaves quietly when no table is shown, no row is current, or either field is missing. The
    // row is also checked against the stored rows, since it indexes them directly.
    if (m_work->workTable().isEmpty() || !current.isValid() || lapField < 0 || baseField < 0
        || current.row() >= int(rows.rows.size()))
        return;
    const QVariantList &row = rows.rows[size_t(current.row())];
    const int32_t lap = row.value(lapField).toInt();
    const QVariant base = row.value(baseField);
    // Asked before InputLock is taken, so the feed is not held up while the user types. An unset
    // base lap gives an empty field rather than 0.
    const std::optional<QString> answer = AskText({u"Set base laptime"_s,
        u"Lap "_s + QString::number(lap), base.isNull() ? QString() : QLocale().toString(base.toDouble())});
    if (!answer)
        return;
    const std::optional<double> seconds = ReadBaseLapText(*answer);
    if (!seconds) {
        ShowUserMessage(UserMessageKind::Error, u"invalid laptime"_s);
        return;
    }
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        try {
            // The lap read from the row before the prompt tells the database call which stop to
            // change.
            SetPitStopBaseLap(session.database().connection(), m_tableName, lap, *seconds,
                PitLaneSharesStartFinish(session.model()));
        } catch (const std::exception &) {
            ShowUserMessage(UserMessageKind::Error, u"invalid laptime"_s);
            return;
        }
    }
    m_work->reload();
}

void TfrmPitStopAnalysis::Savelayout()
{
    // The grid's own save comes first; the column set file is an addition to it, and failing to
    // write that file is only logged.
    m_work->Savelayout();
    const QString file = m_work->layoutFile();
    if (!file.isEmpty() && !SaveColumnSet(*grid(), file))
        qWarning("frmPitStopAnalysis: %s cannot be written", qPrintable(file));
}

// Loads the column set over the present columns. A missing file is no error: the columns as they
// stand are then counted.
void TfrmPitStopAnalysis::LoadLayout()
{
    const QString file = m_work->layoutFile();
    if (!file.isEmpty() && QFileInfo::exists(file))
        LoadColumnSet(*grid(), file); // a set that does not load leaves the columns as they are
    int shown = 0;
    for (int column = 0; column < m_work->model()->columnCount(); ++column)
        shown += grid()->isColumnHidden(column) ? 0 : 1;
    // The count is taken before the options hide anything, whereas RefreshPitStops counts
    // afterwards.
    if (shown >= PitStopLayoutMinimumColumns) {
        updateMenuItem();
        applyColumnVisibility();
    } else {
        // Passing the action makes this a full reset with FormShow, not just new widths.
        ResetColumns(item(u"mnuResetColumns"_s));
    }
}

void TfrmPitStopAnalysis::saveCsvForSetup(const QString &fileName)
{
    // Calls RefreshPitStops directly instead of compute, so the table is brought up to date
    // without dropping it and the columns already arranged stay for the export. If no table has
    // been built yet, this sets the columns up as well.
    RefreshPitStops();
    m_work->saveCsv(fileName);
}

// Registers a factory under the window's name; no window is made by this call itself, and the
// factory gets the frame and owner as arguments when it runs.
void AttachPitStopAnalysis(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmPitStopAnalysis"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmPitStopAnalysis(frame, owner);
        });
}

} // namespace vantrel

#include "moc_tfrmpitstopanalysis.cpp"
