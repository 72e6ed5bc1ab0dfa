/*
 * Binds the main window's menu actions, grid popups and status timer to the commands that act on
 * its grids, fonts, colours and files. A column command reads the grid's columns into plain
 * values, lets a free routine change them, and writes them back to the view, so the view itself
 * holds the current columns. Commands that act on one column rely on the cell stored earlier by
 * setPopupCell. Model data is read or changed inside scopes that hold InputLock, and what a dialog
 * or layout needs is copied out first; refreshGrids is the exception, updating the scoreboard with
 * the lock held. Changes to the live-sections columns end by syncing the fastest-splits grid,
 * which follows them.
 */
#include "shell/mainframecommands.h"

#include "analysis/livesections/livesectionscolumns.h"
#include "analysis/results/columnsizing.h"
#include "feed/displaytexts.h"
#include "model/classes.h"
#include "model/teamcar.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/carselection.h"
#include "shell/checkmarkrefill.h"
#include "shell/colourscheme.h"
#include "shell/gridcopy.h"
#include "shell/livesectionslayout.h"
#include "shell/mainlayout.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/printmargins.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The twelve fixed live-sections columns the sections follow.
const QStringList &LiveSectionsFixedTitles()
{
    // ResetLiveSectionColumns uses the number of titles, so adding or removing one changes how
    // many leading columns survive a reset.
    static const QStringList titles {u"P"_s, u"Nr"_s, u"Name"_s, u"Time"_s, u"Proj."_s, u"P+"_s,
        u"\u00b1 FLT"_s, u"Gap"_s, u"FL"_s, u"FastTime"_s, u"Lap"_s, u"\u00b1 P1"_s};
    return titles;
}

// Takes no lock itself: the caller must hold InputLock while this reads the model. The vector it
// returns belongs to the caller, who goes on using it after the lock is released.
std::vector<LiveSection> liveSectionsOf(const SessionModel &model)
{
    std::vector<LiveSection> sections;
    const DynArray<TSectionData> &list = model.TrackData.SectionList;
    for (int64_t i = 0; i < list.length(); ++i)
        sections.push_back({list[i].Name, list[i].Alias, list[i].SectionType});
    return sections;
}

// Measures with the font the widget has now, so a caller that changes the font must do so before
// asking for the height.
int textHeight(const QWidget *widget, const QString &text)
{
    return QFontMetrics(widget->font()).boundingRect(text).height();
}

} // namespace

MainFrameCommands::MainFrameCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    setObjectName(u"MainFrameCommands"_s);
    MainWindowUi &ui = m_window.ui();
    // A child of the results panel, not of the grid, so that it can lie over the grid's title row;
    // EditColumn places it in the panel's coordinates.
    m_fieldList = new QComboBox(ui.pnlSessionResults);
    m_fieldList->setObjectName(u"cbxFieldList"_s);
    m_fieldList->setEditable(true);
    // A code typed by hand goes to the column but is not added to the list.
    m_fieldList->setInsertPolicy(QComboBox::NoInsert);
    m_fieldList->hide();
    connect(m_fieldList->lineEdit(), &QLineEdit::editingFinished, this,
        [this] { changeResultsField(m_fieldList->currentText()); });
    connect(m_fieldList, &QComboBox::activated, this,
        [this] { changeResultsField(m_fieldList->currentText()); });

    // The cast gives the braced list one element type, without which the loop would not compile.
    for (QTableView *view :
        {static_cast<QTableView *>(ui.sgdSessionResults), ui.sgdLiveSections, ui.sgdFastestSplits})
        watchGrid(view);
    ui.lstAnnouncements->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the list's own coordinates, while a popup opens at a screen
    // position, hence the mapping.
    connect(
        ui.lstAnnouncements, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            if (QMenu *popup = m_window.menus().popup(u"ppmAnnouncements"_s))
                popup->popup(m_window.ui().lstAnnouncements->mapToGlobal(pos));
        });
    if (QAction *refreshAll = item(u"mnuRefreshAll"_s))
        refreshAll->setStatusTip(u"Reset Results Columns"_s);
    connectItems();
    // Passing this as the receiver ends the connection when the commands object is destroyed.
    connect(&m_window.tmrStatus(), &QTimer::timeout, this, &MainFrameCommands::statusTimer);
}

QAction *MainFrameCommands::item(const QString &name) const
{
    return m_window.menus().item(name);
}

bool MainFrameCommands::checked(const QString &name) const
{
    // A name with no menu item counts as unchecked, so an option read through here is then simply
    // off.
    const QAction *action = item(name);
    return action && action->isChecked();
}

QTableView *MainFrameCommands::grid(const QString &name) const
{
    MainWindowUi &ui = m_window.ui();
    // The table holds pointers to members, so the view is looked up in the window's ui at the time
    // of the call. An unknown name gives null, which installGrid relies on to do nothing.
    for (const MainWindowUi::FrameGrid &frameGrid : MainWindowUi::FrameGrids) {
        if (name == QStringView(frameGrid.name))
            return ui.*frameGrid.view;
    }
    return nullptr;
}

void MainFrameCommands::connectItems()
{
    // A name without a menu item is skipped without any message. Qt changes the state of a
    // checkable action before it emits triggered, so a handler that calls checked() sees the new
    // state.
    const auto on = [this](const QString &name, auto handler) {
        if (QAction *action = item(name))
            connect(action, &QAction::triggered, this, handler);
    };
    on(u"mnuEditColumn"_s, [this] { EditColumn(); });
    on(u"mnuAddColumn"_s, [this] { InsertColumn(); });
    on(u"mnuDeleteColumn"_s, [this] { DeleteColumn(); });
    on(u"mnuAutoSizeResultsColumns1"_s, [this] { AutoSizeResultsColumns(); });
    on(u"mnuResultsFont"_s, [this] { setResultsFont(); });
    on(u"mnuResultsSelectAll"_s, [this] { SelectAllResults(); });
    on(u"mnuResultsClearAll"_s, [this] { DeselectAllResults(); });
    on(u"mnuSetTeamCar"_s, [this] { setTeamCar(true); });
    on(u"mnuCopyToClipboard"_s, [this] { copyGrid(MainGrid::Results, false); });
    on(u"mnuCopytoClipboardCSV"_s, [this] { copyGrid(MainGrid::Results, true); });
    on(u"mnuCopyGraphicToClipboard"_s,
        [this] { CopyToClipboard(m_window.ui().sgdSessionResults); });
    on(u"mnuPrintResults"_s, [this] { PrintResults(); });

    on(u"mnuResetLiveSectionColumns"_s, [this] { ResetLiveSectionColumns(); });
    on(u"mnuResetSectionColumns"_s, [this] { ResetSectionColumns(); });
    // Show as Speed turns every time title into its speed title and back.
    on(u"mnuAllAsSpeed"_s, [this] { SetupLiveSectionsLayout(m_window, LiveLayoutSender::Other); });
    // The sync runs even when ShowAsSpeed changed nothing, for instance because the last click was
    // on another grid.
    on(u"mnuShowColumnAsSpeed"_s, [this] {
        ShowAsSpeed();
        SyncFastestSplitsColumns();
    });
    on(u"mnuHideColumn"_s, [this] { HideColumn(); });
    on(u"mnuFreezeColumns"_s, [this] { FreezeColumns(); });
    on(u"mnuSetLiveSectionFont"_s, [this] { SetLiveSectionsFont(); });
    on(u"mnuHideCompetitor"_s, [this] { HideCompetitor(); });
    on(u"mnuHideAllCars"_s, [this] { HideAllCars(); });
    on(u"mnuUnstickCars"_s, [this] { UnstickCars(); });
    on(u"mnuCopyLiveSectionsToClipboard"_s, [this] { copyGrid(MainGrid::LiveSections, false); });
    on(u"mnuCopyLiveSectionsGraphicToClipboard"_s,
        [this] { CopyToClipboard(m_window.ui().sgdLiveSections); });
    on(u"mnuCopyFastestSplitsToClipboard"_s, [this] { copyGrid(MainGrid::FastestSplits, false); });
    on(u"mnuCopyFastestSplitsGraphicToClipboard"_s,
        [this] { CopyToClipboard(m_window.ui().sgdFastestSplits); });
    on(u"mnuvsOptimal"_s, [this] { SyncFastestSplitsColumns(); });
    on(u"mnuvsP1Optimal"_s, [this] { SyncFastestSplitsColumns(); });
    // One handler serves all four items because pnlSplitsResize reads each check afresh and does
    // not need to know which one changed.
    for (const QString &name : {u"mnuHideFastestSplits"_s, u"mnuHideTeamCar"_s,
             u"mnuHideDeltaRank"_s, u"mnuHideLiveTeam"_s})
        on(name, [this] { pnlSplitsResize(); });

    on(u"mnuClearAnnouncements"_s, [this] { ClearAnnouncements(); });
    on(u"mnuSaveAnnouncements"_s, [this] { SaveAnnouncements(); });
    on(u"mnuPrintSetup"_s, [this] { PrintSetup(); });
    on(u"mnuRefresh"_s, [this] { refreshGrids(false); });
    on(u"mnuRefreshAll"_s, [this] { refreshGrids(true); });
    on(u"mnuResetFonts"_s, [this] { ResetFonts(); });
    on(u"mnuDarkTheme"_s, [this] { toggleDarkTheme(); });
    on(u"mnuRenderColorList"_s, [this] { RenderColorList(); });

    // The classes submenu is filled each time its popup is about to open, not once at start-up.
    // The popup is captured so that the handler knows which of the two menus to fill.
    for (const QString &name : {u"ppmSessionResults"_s, u"ppmLiveSections"_s}) {
        if (QMenu *popup = m_window.menus().popup(name))
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { FillClassesSubMenu(popup); });
    }
}

void MainFrameCommands::watchGrid(QTableView *view)
{
    if (!view)
        return;
    // Qt delivers an item view's mouse events to its viewport, and the header is a separate view
    // with its own, so both need the filter for clicks on cells and on titles to be seen.
    view->viewport()->installEventFilter(this);
    view->horizontalHeader()->viewport()->installEventFilter(this);
    view->setContextMenuPolicy(Qt::NoContextMenu); // the filter opens the grid's popup
}

void MainFrameCommands::installGrid(const QString &name, QTableView *view)
{
    QTableView *old = grid(name);
    if (!old || !view || old == view)
        return;
    // The columns are read before the swap and set on the new view after it. The new view also
    // needs watchGrid, since an event filter belongs to the widget it was installed on and does
    // not pass to a replacement.
    const std::vector<GridColumn> columns = MainWindowUi::gridColumns(old);
    m_window.ui().replaceGrid(old, view);
    MainWindowUi::setGridColumns(view, columns);
    watchGrid(view);
}

void MainFrameCommands::setPopupCell(QTableView *view, int column, int row)
{
    // The grid is held through a QPointer, which turns null if the view is deleted, so a later
    // comparison with a live grid fails instead of matching a dead one. The column and row are
    // stored unchecked; commands test them against the grid when they run.
    m_popup.grid = view;
    m_popup.column = column;
    m_popup.row = row;
}

// --- Results columns -------------------------------------------------------------------------

ResultsColumnSet MainFrameCommands::resultsColumns() const
{
    // The columns come from the view and the car-number column from the settings. A set changed by
    // a caller must therefore go back through setResultsColumns as a whole, or the two would
    // disagree.
    ResultsColumnSet set;
    set.columns = MainWindowUi::gridColumns(m_window.ui().sgdSessionResults);
    set.CarNumberColumn = m_window.settings().ResultsNumberColumn;
    return set;
}

void MainFrameCommands::setResultsColumns(const ResultsColumnSet &set)
{
    MainWindowUi::setGridColumns(m_window.ui().sgdSessionResults, set.columns);
    m_window.settings().ResultsNumberColumn = set.CarNumberColumn;
}

// Opens the field list over the title of the popup column, filled with the codes to choose from
// and showing the column's present title. The choice arrives later through changeResultsField,
// which uses the same popup column.
void MainFrameCommands::EditColumn()
{
    QTableView *view = m_window.ui().sgdSessionResults;
    const int column = m_popup.column;
    if (column < 0 || column >= view->model()->columnCount())
        return;
    QHeaderView *header = view->horizontalHeader();
    if (header->sectionViewportPosition(column) < 0) {
        // Scrolled out of view: the window grows to show every column.
        int total = 0;
        for (int n = 0; n < header->count(); ++n)
            total += header->sectionSize(n);
        // Swaps the viewport's width for the total of all columns and leaves the rest of the
        // window as it is: a window 900 wide with a viewport of 700 and columns totalling 1000
        // becomes 1200 wide.
        m_window.resize(m_window.width() - view->viewport()->width() + total, m_window.height());
    }
    m_fieldList->clear();
    m_fieldList->setFont(view->font());
    const QFontMetrics metrics(view->font());
    const int arrow = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int width = 50;
    const QStringList codes = FieldListItems(checked(u"mnuSortColumnTitles"_s));
    // The list is as wide as its widest code plus room for the drop-down arrow, but at least 50.
    // With an arrow of 17, a widest code of 60 gives 77, while one of 20 gives 37 and stays at 50.
    for (const QString &code : codes)
        width = std::max(width, metrics.horizontalAdvance(code) + arrow);
    m_fieldList->addItems(codes);

    ResultsColumnSet set = resultsColumns();
    // Holds back the combo box's own signals until the method returns. The line edit inside it is
    // a separate object, so its editingFinished is not blocked.
    const QSignalBlocker blocker(m_fieldList);
    m_fieldList->setEditText(set.title(column));
    const QPoint topLeft = view->mapTo(m_window.ui().pnlSessionResults,
        QPoint(view->frameWidth() + header->sectionViewportPosition(column), 0));
    width = std::max(width, header->sectionSize(column));
    int left = topLeft.x();
    // Keeps the list inside the grid's right edge by moving it left: at left 600 with width 120
    // and a right edge of 680 it moves to 560.
    const int right = view->geometry().right();
    if (left + width > right)
        left = right - width;
    m_fieldList->setGeometry(left, topLeft.y(), width, m_fieldList->sizeHint().height());
    m_fieldList->show();
    m_fieldList->raise();
    m_fieldList->setFocus();
    // The editor took the title from the set above, so a change made to the set here does not
    // alter the text being edited.
    BeginEditColumn(set, column);
    setResultsColumns(set);
}

void MainFrameCommands::changeResultsField(const QString &text)
{
    // Leaving the editor fires both its signals; the first one decides.
    if (m_committing || !m_fieldList->isVisible())
        return;
    // Hiding the list takes the focus from its line edit, which can emit editingFinished and call
    // this method again before hide returns. The flag turns that nested call away, so the field is
    // changed once.
    m_committing = true;
    // With no popup column the list is closed and the grid stays as it was.
    if (m_popup.column >= 0) {
        ResultsColumnSet set = resultsColumns();
        ChangeResultsField(set, m_popup.column, text);
        setResultsColumns(set);
    }
    m_fieldList->hide();
    m_committing = false;
}

void MainFrameCommands::InsertColumn()
{
    ResultsColumnSet set = resultsColumns();
    const int width = m_window.ui().sgdSessionResults->horizontalHeader()->defaultSectionSize();
    // The qualified name is needed because the member of the same name hides the free function;
    // unqualified, the call would look only at this class.
    const int column = vantrel::InsertColumn(set, m_popup.column, width);
    setResultsColumns(set);
    // The new column becomes the popup column, so the editor opens on it. The set has to be in the
    // grid by then, because EditColumn checks the index against the model's column count and reads
    // the columns again.
    m_popup.column = column;
    EditColumn();
}

void MainFrameCommands::DeleteColumn()
{
    ResultsColumnSet set = resultsColumns();
    vantrel::DeleteColumn(set, m_popup.column);
    setResultsColumns(set);
}

void MainFrameCommands::SaveResultsColumns()
{
    IniFile ini(m_window.ProgramSettingsFileName());
    if (QMenu *popup = m_window.menus().popup(u"ppmSessionResults"_s)) {
        for (const QAction *action : popup->actions()) {
            // The object name is the settings key, so an entry without one, such as a plain
            // separator, cannot be stored and is passed over.
            if (!action->objectName().isEmpty())
                ini.writeBool(u"frmMain"_s, action->objectName(), action->isChecked());
        }
    }
    WriteResultsColumns(ini, resultsColumns().columns);
    ini.updateFile();
}

void MainFrameCommands::AutoSizeResultsColumns()
{
    AutoSizeGridColumns(m_window.ui().sgdSessionResults, 10, true, true);
}

void MainFrameCommands::SizeResultsColumns(bool allColumns)
{
    QTableView *grid = m_window.ui().sgdSessionResults;
    std::vector<GridColumn> columns = MainWindowUi::gridColumns(grid);
    QStringList codes;
    std::vector<int32_t> widths;
    // Codes and widths are parallel lists: entry n of each belongs to column n, and the loop that
    // writes the widths back depends on that order and on getting one width per column.
    for (const GridColumn &column : columns) {
        codes << column.Title;
        widths.push_back(column.Width);
    }
    // Text is measured with the grid's present font, so a font command must set the font before it
    // calls this method.
    const QFontMetrics metrics(grid->font());
    widths = vantrel::SizeResultsColumns(
        codes, widths,
        [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); },
        m_window.settings().ResultsDigits, allColumns);
    for (size_t n = 0; n < columns.size(); ++n)
        columns[n].Width = widths[n];
    MainWindowUi::setGridColumns(grid, columns);
}

// --- Live-sections columns -------------------------------------------------------------------

void MainFrameCommands::ResetLiveSectionColumns()
{
    std::vector<GridColumn> columns = MainWindowUi::gridColumns(m_window.ui().sgdLiveSections);
    // Cuts the grid back to its fixed leading columns: 30 columns become 12. A grid with fewer is
    // filled up to 12 with default columns.
    columns.resize(LiveSectionsFixedTitles().size());
    // The layout routines are given the window and not this list, so the shortened columns must be
    // in the grid before they run.
    MainWindowUi::setGridColumns(m_window.ui().sgdLiveSections, columns);
    SetupLiveSectionsLayout(m_window, LiveLayoutSender::ResetColumns);
    SizeLiveSectionsLayout(m_window, LiveLayoutSender::ResetColumns);
}

// Rebuilds the section columns from the model's sections and the menu's checks. The sections and
// the digit count are copied under one lock, so they belong to the same state of the model; the
// measuring and the grid changes come after its release.
void MainFrameCommands::ResetSectionColumns()
{
    QTableView *view = m_window.ui().sgdLiveSections;
    std::vector<GridColumn> columns = MainWindowUi::gridColumns(view);
    std::vector<LiveSection> sections;
    int32_t digits = 4;
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        sections = liveSectionsOf(m_window.session().model());
        digits = m_window.session().model().LiveSectionsDigits;
    }
    SectionColumnOptions options;
    options.SnTn = checked(u"mnuSnTn"_s);
    options.SpeedSections = checked(u"mnuSpeedSections"_s);
    options.Ln = checked(u"mnuLn"_s);
    options.Pn = checked(u"mnuPn"_s);
    options.In = checked(u"mnuIn"_s);
    options.CustomSections = checked(u"mnuCustomSections"_s);
    options.AllAsSpeed = checked(u"mnuAllAsSpeed"_s);
    options.OnlyDeltas = checked(u"mnuOnlyDeltas"_s);
    options.HideDeltas = checked(u"mnuHideDeltas"_s);
    // The sample time has as many digits as the model asks for and is measured in the grid's font,
    // so a font change has to be followed by this method for the columns to fit.
    const int sample = QFontMetrics(view->font()).horizontalAdvance(LiveSampleTimeText(digits));
    vantrel::ResetSectionColumns(columns, sections, options, sample);
    MainWindowUi::setGridColumns(view, columns);
    view->viewport()->update();
    // Comes last, because the splits grid is synced from the window's layout and has to see the
    // new columns.
    SyncFastestSplitsColumns();
}

void MainFrameCommands::ShowAsSpeed()
{
    QTableView *view = m_window.ui().sgdLiveSections;
    if (m_popup.grid != view || m_popup.column < 0)
        return;
    std::vector<GridColumn> columns = MainWindowUi::gridColumns(view);
    // The columns may have been reset since the click, so the stored index is checked against the
    // list as it is now.
    if (size_t(m_popup.column) >= columns.size())
        return;
    std::vector<LiveSection> sections;
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        sections = liveSectionsOf(m_window.session().model());
    }
    // An empty result means there is no title to switch to, and the grid is then not written at
    // all.
    if (const auto title = ToggleSpeedTitle(columns[size_t(m_popup.column)].Title, sections)) {
        columns[size_t(m_popup.column)].Title = *title;
        MainWindowUi::setGridColumns(view, columns);
    }
}

void MainFrameCommands::HideColumn()
{
    QTableView *view = m_window.ui().sgdLiveSections;
    // The column stays in the grid with width 0, so the columns after it keep their indexes.
    if (m_popup.grid == view && m_popup.column >= 0)
        view->setColumnWidth(m_popup.column, 0);
    SyncFastestSplitsColumns();
}

void MainFrameCommands::FreezeColumns()
{
    if (m_popup.grid != m_window.ui().sgdLiveSections || m_popup.column < 0)
        return;
    // The clicked index is stored unchanged and equals the number of columns to its left: a click
    // on column 3 stores 3, one on column 0 stores 0.
    m_frozenColumns = m_popup.column;
    // The hook is optional; without one the number and the menu caption still change.
    if (m_window.hooks().freezeColumns)
        m_window.hooks().freezeColumns(m_window.ui().sgdLiveSections, m_frozenColumns);
    if (QAction *freeze = item(u"mnuFreezeColumns"_s))
        freeze->setText(FreezeColumnsCaption(m_frozenColumns));
}

void MainFrameCommands::SyncFastestSplitsColumns()
{
    SyncFastestSplitsLayout(m_window);
}

// --- Colours, fonts and theme ----------------------------------------------------------------

void MainFrameCommands::toggleDarkTheme()
{
    // The menu item has already flipped when this runs, so its check is the theme to switch to.
    const bool dark = checked(u"mnuDarkTheme"_s);
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        RefreshCarColorPalette(m_window.session().model(), dark);
    }
    m_window.applyWindowTheme(dark);
    ProgramColors &colors = m_window.settings().Colors;
    // Must come before the settings are written, because WriteThemeSettings is given this same set
    // of colours and would otherwise store those of the previous theme.
    ApplyThemeColors(colors, dark);
    IniFile ini(ProgramSettingsSaveFile(SettingsBasePath()));
    WriteThemeSettings(ini, colors, dark);
    ini.updateFile();
}

void MainFrameCommands::RenderColorList()
{
    DynArray<int32_t> palette;
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        // A copy of its own before the lock goes.
        palette = m_window.session().model().CarColorPalette.copy();
    }
    // Into the data folder (never the folder the program was started from), through a file
    // beside it, so a failed write leaves an earlier picture whole.
    const QString file = QDir(m_window.session().folders().dataFolder).filePath(u"ColorList.bmp"_s);
    QSaveFile out(file);
    // The steps run from left to right and stop at the first failure: nothing is drawn unless the
    // file opened, and commit is reached only after the whole picture was written.
    if (!out.open(QIODevice::WriteOnly) || !vantrel::RenderColorList(palette).save(&out, "BMP")
        || !out.commit()) {
        ShowUserMessage(UserMessageKind::Error,
            u"Colour list not saved to "_s + file + u": "_s + out.errorString());
    }
}

void MainFrameCommands::setResultsFont()
{
    MainWindowUi &ui = m_window.ui();
    const std::optional<QFont> font = AskFont({QString(), ui.pnlSessionResults->font(), &m_window});
    if (!font)
        return;
    // The fonts go first, since the row height and the column widths below are both measured with
    // the grid's font.
    ui.pnlSessionResults->setFont(*font);
    ui.sgdSessionResults->setFont(*font);
    ui.sgdSessionResults->verticalHeader()->setDefaultSectionSize(
        textHeight(ui.sgdSessionResults, u"0"_s));
    SizeResultsColumns(true);
    ui.setSessionStatusHeader(checked(u"mnuSessionTime"_s));
}

void MainFrameCommands::SetLiveSectionsFont()
{
    MainWindowUi &ui = m_window.ui();
    const std::optional<QFont> font = AskFont({QString(), ui.sgdLiveSections->font(), &m_window});
    if (!font)
        return;
    ui.sgdLiveSections->setFont(*font);
    // Both grids have the new font before the reset, which measures in the live-sections font and
    // then syncs the splits grid.
    ui.sgdFastestSplits->setFont(*font);
    ResetSectionColumns(); // sizes the panel too
}

void MainFrameCommands::ResetFonts()
{
    const std::optional<QFont> chosen = AskFont({QString(), m_window.font(), &m_window});
    if (!chosen)
        return;
    const QFont &font = *chosen;
    m_window.setFont(font);
    MainWindowUi &ui = m_window.ui();
    const std::initializer_list<QWidget *> widgets {ui.pnlSessionResults, ui.lstAnnouncements,
        ui.imgPitStatus, ui.sgdLiveSections, ui.sgdFastestSplits};
    for (QWidget *widget : widgets)
        widget->setFont(font);
    SizeResultsColumns(true);
    ui.setSessionStatusHeader(checked(u"mnuSessionTime"_s));
    // Every other window's grids take the font, with rows as high as "Xg".
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // The main window's own widgets were handled above, its results rows and columns with
        // their own measures.
        if (top == &m_window)
            continue;
        for (QTableView *view : top->findChildren<QTableView *>()) {
            view->setFont(font);
            view->verticalHeader()->setDefaultSectionSize(textHeight(view, u"Xg"_s));
        }
    }
    // Last, because it measures its rows in the font just given to the splits grid.
    pnlSplitsResize();
}

// The grids read the display colours at their next refresh; asking is all a command does.
bool MainFrameCommands::askDisplayColor(TColor ProgramColors::*colour)
{
    // The member pointer lets one routine serve every colour command. The reference leads into the
    // settings, so the same field supplies the dialog's starting colour and receives the choice.
    TColor &stored = m_window.settings().Colors.*colour;
    const std::optional<TColor> chosen = AskColor({m_window.windowTitle(), stored});
    if (!chosen)
        return false;
    stored = *chosen;
    return true;
}

bool MainFrameCommands::setTitleColor()
{
    return askDisplayColor(&ProgramColors::Title);
}

bool MainFrameCommands::SetTeamCarColor()
{
    return askDisplayColor(&ProgramColors::TeamCar);
}

bool MainFrameCommands::setHighlightColor()
{
    return askDisplayColor(&ProgramColors::Highlight);
}

bool MainFrameCommands::SetLappedCarColor()
{
    return askDisplayColor(&ProgramColors::LappedCar);
}

bool MainFrameCommands::SetAnnouncementHightlightColor()
{
    return askDisplayColor(&ProgramColors::Announcement);
}

bool MainFrameCommands::setShadeColor()
{
    return askDisplayColor(&ProgramColors::Shaded);
}

bool MainFrameCommands::SetSessionBestColor()
{
    return askDisplayColor(&ProgramColors::SessionBest);
}

bool MainFrameCommands::SetPersonalBestColor()
{
    return askDisplayColor(&ProgramColors::PersonalBest);
}

bool MainFrameCommands::SetBackgroundColor()
{
    return askDisplayColor(&ProgramColors::Application);
}

bool MainFrameCommands::SetFlashColor()
{
    return askDisplayColor(&ProgramColors::Flash);
}

// --- Printing and clipboard ------------------------------------------------------------------

void MainFrameCommands::copyGrid(MainGrid which, bool csv)
{
    MainWindowUi &ui = m_window.ui();
    // Any value other than Results and LiveSections picks the fastest-splits grid.
    QTableView *view = which == MainGrid::Results ? static_cast<QTableView *>(ui.sgdSessionResults)
        : which == MainGrid::LiveSections         ? ui.sgdLiveSections
                                                  : ui.sgdFastestSplits;
    QGuiApplication::clipboard()->setText(MainGridCopyText(view, which, csv));
}

void MainFrameCommands::PrintResults()
{
    // Both texts are copied so that the lock is gone before the print dialog opens; otherwise
    // everything waiting for InputLock would stand still until the user closed it.
    QString eventName, secondTitle;
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        const TSessionInfo &info = m_window.session().model().LiveSessionInfo;
        eventName = info.EventName;
        secondTitle = info.Title2;
    }
    vantrel::PrintResults(m_window.ui().sgdSessionResults, m_window.settings().Print,
        PrintHeaderText(m_window.environment().title),
        ResultsPrintTitle(eventName, secondTitle, QDateTime::currentDateTime()),
        [this](QPrinter &printer) {
            // Runs as a callback with the printer already made; its result tells the print routine
            // whether the user accepted.
            QPrintDialog dialog(&printer, &m_window);
            dialog.setObjectName(u"PrintDialog"_s);
            return dialog.exec() == QDialog::Accepted;
        });
}

void MainFrameCommands::PrintSetup()
{
    EditPrintMargins(m_window.settings().Print);
}

// --- Layout and status -----------------------------------------------------------------------

void MainFrameCommands::pnlSplitsResize()
{
    MainWindowUi &ui = m_window.ui();
    // Nothing is laid out while the panel is hidden, so this has to be called again once it is
    // shown.
    if (!ui.pnlSplits->isVisible())
        return;
    QTableView *splits = ui.sgdFastestSplits;
    splits->setVisible(!checked(u"mnuHideFastestSplits"_s));
    const int rowHeight = textHeight(splits, u"0"_s);
    // The title row is the view's header: the model holds the seven rows under it.
    constexpr int dataRows = FastestSplitsRows - 1;
    // Brings the model to exactly the rows needed: with 5 rows two are added from index 5, with 10
    // the three from index 7 on are removed. The loop below depends on this, since it addresses
    // every one of those rows.
    if (splits->model()->rowCount() != dataRows) {
        const int rows = splits->model()->rowCount();
        if (rows < dataRows)
            splits->model()->insertRows(rows, dataRows - rows);
        else
            splits->model()->removeRows(dataRows, rows - dataRows);
    }
    FastestSplitsRowOptions options;
    options.HideTeamCar = checked(u"mnuHideTeamCar"_s);
    options.HideDeltaRank = checked(u"mnuHideDeltaRank"_s);
    options.HideLiveTeam = checked(u"mnuHideLiveTeam"_s);
    options.noTeamCars = m_window.settings().TeamCars.isEmpty();
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        const SessionModel &model = m_window.session().model();
        options.oval = model.TrackData.IsOval;
        options.runType = model.LiveSessionInfo.RunType;
    }
    const auto hidden = FastestSplitsHiddenRows(options);
    // Adds up the header, a constant 4 and the visible rows. With a header of 20, a row height of
    // 15, grid lines on and five rows showing, that is 4 + 20 + 5 * 16 = 104.
    int height = 4 + splits->horizontalHeader()->height();
    // Entry 0 of the hidden list stands for the title row, which the view does not have as a row,
    // so entry n controls view row n - 1.
    for (int row = 1; row < FastestSplitsRows; ++row) {
        splits->setRowHidden(row - 1, hidden[size_t(row)]);
        splits->setRowHeight(row - 1, rowHeight);
        if (!hidden[size_t(row)])
            height += rowHeight + (splits->showGrid() ? 1 : 0);
    }
    splits->setFixedHeight(height);
}

void MainFrameCommands::refreshGrids(bool all)
{
    {
        // One lock covers both the recompute and the scoreboard update, so no new input can change
        // the model between them. It is released before the sizing and the tracker windows.
        const QMutexLocker lock(&m_window.session().input().InputLock);
        RecomputeForRefresh(m_window.session().model());
        try {
            m_window.events().UpdateScoreboard();
        } catch (const std::exception &) {
            // A failing refresh leaves the grid as it was; the next tick tries again.
        }
    }
    QTableView *view = m_window.ui().sgdSessionResults;
    if (all && view->model()) {
        // Column 0 keeps its width; the others fit their widest text, titles included.
        const int first = view->columnWidth(0);
        AutoSizeGridColumns(view, 10, true, true);
        view->setColumnWidth(0, first);
    }
    m_window.events().refreshTrackerWindows();
    if (all) {
        const QRect screen = m_window.screen() ? m_window.screen()->availableGeometry() : QRect();
        // Moves the window only when no part of it lies on the available area; a window that
        // overlaps it by a corner stays put. Without a screen the rectangle is invalid and the
        // window is left alone.
        if (screen.isValid() && !screen.intersects(m_window.frameGeometry()))
            m_window.move(screen.topLeft());
    }
}

void MainFrameCommands::statusTimer()
{
    // Qt's event loop is not meant to carry exceptions out of a slot, so a failure ends here and
    // shows in the window title.
    try {
        // Filled while the lock is held and shown after its release, so the widget updates below
        // do not keep others from the model.
        StatusTick tick;
        {
            LiveSession &session = m_window.session();
            // A long holder of the model (a session snapshot being encoded) costs this tick.
            const ModelTryLocker lock(session.input().InputLock);
            // Leaves the setup panel and the car box with their last values until a later tick
            // gets the lock.
            if (!lock.owns())
                return;
            tick = RunStatusTick(
                session.model(), m_window.settings().TeamCars, session.input().InputBuffer.size());
        }
        // The first panel of the setup window's status bar: what waits in the input buffer.
        if (QWidget *setup = m_window.startupWindow(u"frmSetup"_s); setup && setup->isVisible()
            && setup->metaObject()->indexOfMethod("setStatusPanel(int,QString)") >= 0)
            QMetaObject::invokeMethod(setup, "setStatusPanel", Qt::DirectConnection, Q_ARG(int, 0),
                Q_ARG(QString, QString::number(tick.inputLength)));
        // The post-pit car window's car box follows the team car, except while someone types in it.
        if (!m_window.settings().TeamCars.trimmed().isEmpty()) {
            QWidget *postPit = m_window.startupWindow(u"frmPostPitCar"_s);
            auto *edit = postPit ? postPit->findChild<QLineEdit *>(u"edtPostPitCar"_s) : nullptr;
            // Skipped when the window or its box does not exist.
            if (edit && !edit->hasFocus())
                edit->setText(tick.teamCarNumber);
        }
    } catch (const std::exception &) {
        m_window.setWindowTitle(u"error StatusTimer"_s);
    }
}

// --- Announcements ---------------------------------------------------------------------------

void MainFrameCommands::ClearAnnouncements()
{
    m_window.ui().lstAnnouncements->clear();
}

void MainFrameCommands::SaveAnnouncements()
{
    const std::optional<QString> file = AskSaveFileName({u"Save Announcements"_s,
        u"Text Files|*.txt|All Files|*.*"_s, u".txt"_s, QString(), m_window.LogFolder()});
    if (!file)
        return;
    // The list is read after the dialog has closed, so entries that arrived while it was open are
    // saved too.
    QStringList lines;
    const QListWidget *list = m_window.ui().lstAnnouncements;
    for (int n = 0; n < list->count(); ++n)
        lines.append(list->item(n)->text());
    QSaveFile out(*file);
    if (out.open(QIODevice::WriteOnly)) {
        // Each entry ends in a carriage return and line feed, the last one included: A and B
        // become A\r\nB\r\n, and an empty list gives a single line break. The file is not opened
        // in text mode, so these endings are written unchanged on every platform.
        out.write((lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
        // QSaveFile writes to a temporary file, and only this call puts it in place of the chosen
        // one; until then an earlier file keeps its contents.
        out.commit();
    }
}

} // namespace vantrel

#include "moc_mainframecommands.cpp"
