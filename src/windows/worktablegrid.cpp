/*
 * Runs the grid of a window over a work table, from reading the rows to sorting, column layouts
 * and output. A reload reads rows and builds cells under InputLock, then hands them to the grid's
 * model after releasing it. A title click works out a new order and reloads. Print, CSV and copy
 * do not use the cells on screen: they query the table again in the same order and take over the
 * grid's column arrangement. The table name and the order are the state these paths share, and
 * while the name is empty they do nothing.
 */
#include "windows/worktablegrid.h"

#include "common/datasettext.h"
#include "common/dbtools.h"
#include "feed/feedinput.h"
#include "grids/columnfit.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/columnset.h"
#include "shell/formlayout.h"
#include "shell/gridcopy.h"
#include "shell/gridprint.h"
#include "shell/mainwindow.h"
#include "shell/printpageframe.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/windowopencommands.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Serves both as the grid's object name and as the key for finding its column set file, so the two
// must stay the same.
const QString GridName = u"dbgResults"_s;

// The popup in its order: the frame's items and the grid's own.
constexpr const char16_t *MenuOrder[] = {u"mnuRefresh", u"mnuPrint", u"mnuSaveCSV",
    u"mnuCopytoClipboard", u"mnuCopyGraphicToClipboard", u"mnuClose", u"mnuHideColumn",
    u"mnuResetColumns", u"Savelayout1", u"LoadLayout1", u"mnuSetFont"};

// "Load Layout" keeps a column set that shows at least this many columns.
constexpr int LayoutMinimumColumns = 6;

} // namespace

// Traits not set here keep the defaults of AnalysisWindowTraits.
AnalysisWindowTraits WorkTableWindowTraits(const QString &formName, const QString &caption)
{
    AnalysisWindowTraits traits;
    traits.formName = formName;
    traits.caption = caption;
    traits.placementDefaults = QRect(0, 0, 640, 480);
    traits.closeShortcut = u"Shift+F2"_s;
    traits.close = CloseRule::HideWhileFloating;
    traits.imageCopyCaption = u"Copy Image To Clipboard"_s;
    traits.clampToDesktop = true;
    traits.formLayoutLast = true;
    traits.aliasesInCopy = false;
    return traits;
}

WorkTableGrid::WorkTableGrid(AnalysisWindow &window, TfrmMain &main, Options options)
    : QObject(&window)
    , m_window(window)
    , m_main(main)
    , m_options(std::move(options))
    , m_grid(window.grid())
    , m_model(window.gridModel())
{
    m_grid->setObjectName(GridName);
    // Without clickable sections the header emits no sectionClicked and titles would not sort;
    // without the custom policy it emits no customContextMenuRequested and the popup would not
    // open over the titles.
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    FormLayout &layout = window.formLayout();
    layout.add(m_grid, FormLayout::Kind::DBGrid);
    // The column set lies beside the program settings file, found by its path.
    if (!SettingsBasePath().isEmpty())
        layout.setColumnSetFolder(QFileInfo(SettingsBasePath()).absolutePath());

    // Only the field names are filled, so the grid starts with columns and no rows. If the first
    // table read has these same fields in the same order, showCells does not load the column set
    // again.
    WorkTableRows design;
    design.fields = m_options.fields;
    m_model->setFieldNames(design.fields);
    m_model->setCells(WorkTableCells(design));

    takeOverMenu();
    // Mouse presses reach the viewports, not the grid or header themselves. The press arrives
    // before the popup opens, so Hide Column is already enabled or disabled to suit the column
    // under the mouse.
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &WorkTableGrid::SelectIndex);
    connect(m_grid->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
        [this](const QPoint &at) {
            // A scroll area reports the menu position in its viewport's coordinates, so the
            // viewport has to do the mapping.
            m_window.popupMenu()->popup(m_grid->horizontalHeader()->viewport()->mapToGlobal(at));
        });
    // The table's "Car" field names the car, wherever its column is.
    disconnect(m_grid, &QTableView::doubleClicked, &m_window, nullptr);
    connect(m_grid, &QTableView::doubleClicked, this,
        [this](const QModelIndex &index) { dbgResultsDblClick(index.row()); });
}

WorkTableGrid::~WorkTableGrid() = default;

// Works in three steps: adds the grid's own items, points some of the frame's items at the table,
// then sorts the popup. The frame's popup and its items must exist by then, since most of them are
// used without a check.
void WorkTableGrid::takeOverMenu()
{
    QMenu *menu = m_window.popupMenu();
    const auto add = [menu](const QString &name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    connect(add(u"mnuHideColumn"_s, u"Hide Column"_s), &QAction::triggered, this,
        &WorkTableGrid::HideColumn);
    connect(add(u"mnuResetColumns"_s, u"Reset Columns"_s), &QAction::triggered, this,
        &WorkTableGrid::ResetColumns);
    connect(add(u"Savelayout1"_s, u"Save layout"_s), &QAction::triggered, this,
        &WorkTableGrid::Savelayout);
    connect(add(u"LoadLayout1"_s, u"Load Layout"_s), &QAction::triggered, this,
        &WorkTableGrid::LoadLayout);
    item(u"mnuCopytoClipboard"_s)->setText(u"Copy To Clipboard"_s);

    // The table, not the cells on screen, is what these commands print, write and copy.
    const auto replace = [this](const QString &name, auto handler) {
        QAction *action = item(name);
        // The window's own handler has to go first, or one click would run both commands.
        disconnect(action, &QAction::triggered, &m_window, nullptr);
        connect(action, &QAction::triggered, this, handler);
    };
    replace(u"mnuPrint"_s, [this] { Print(); });
    replace(u"mnuSaveCSV"_s, [this] { SaveCSV(); });
    replace(u"mnuCopytoClipboard"_s, [this] { CopyToClipboard(); });
    replace(u"mnuSetFont"_s, [this] {
        // Remembered so that a command that leaves the font unchanged does not rebuild the window.
        const QFont before = m_grid->font();
        m_window.mnuSetFontClick();
        if (m_grid->font() != before)
            m_window.FormShow(); // rebuilt in the new font
    });

    // addAction appends, so taking each item out and adding it again in list order leaves the
    // listed items at the end in that order. Names that are not found are skipped, and an item
    // missing from the list stays ahead of the listed ones.
    for (const char16_t *name : MenuOrder) {
        if (QAction *action = item(QString::fromUtf16(name))) {
            menu->removeAction(action);
            menu->addAction(action);
        }
    }
}

// Nothing on screen changes until both the read and the cell rules have succeeded; a table that
// cannot be read returns before showCells.
void WorkTableGrid::reload()
{
    if (m_table.isEmpty())
        return;
    LiveSession &session = m_main.session();
    WorkTableRows rows;
    CellTable cells;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const QSqlDatabase db = session.database().connection();
        try {
            try {
                rows = ReadWorkTable(db, m_table, m_order);
            } catch (const DatabaseError &) {
                // A rebuilt table may lack a sort field: its own order then.
                rows = ReadWorkTable(db, m_table, {});
            }
        } catch (const DatabaseError &error) {
            qWarning("%s: work table %s cannot be read: %s", qPrintable(m_window.objectName()),
                qPrintable(m_table), error.what());
            return;
        }
        // The cells are built and the window's rules run while the lock is still held, because the
        // rules may read the session model.
        cells = WorkTableCells(rows);
        if (m_cellRules)
            m_cellRules(rows, cells);
    }
    showCells(std::move(rows), std::move(cells));
}

// Replaces the cells and the rows together, so a row number in the grid is also an index into
// m_rows. Titles are carried over by field name rather than by position, so they follow a field
// that changes place.
void WorkTableGrid::showCells(WorkTableRows rows, CellTable cells)
{
    // Titles a column set gave stay over the field names.
    QHash<QString, QString> labels;
    const QStringList shownFields = m_model->fieldNames();
    for (int column = 0; column < shownFields.size() && column < m_model->columnCount(); ++column)
        labels.insert(shownFields.at(column),
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        GridCell &title = cells.title(column);
        // A field that was already shown keeps its title, and a new one keeps the title built with
        // the cells. If a column set titled "Lap" as "Lap No", it is still "Lap No" after the
        // reload.
        title.Text = labels.value(rows.fields.at(column), title.Text);
        title.Style.DrawnText = title.Text;
    }
    // Must be worked out before rows is moved from below. The comparison minds order, so the same
    // fields in another order also count as new columns.
    const bool newColumns = shownFields != rows.fields;
    m_model->setFieldNames(rows.fields);
    m_model->setCells(std::move(cells));
    m_rows = std::move(rows);
    // The column set is read again only when the columns differ. Doing it on each reload would
    // undo widths and hidden columns the user has changed since.
    if (newColumns) {
        const QString file = m_window.formLayout().columnSetFile(GridName);
        if (QFileInfo::exists(file))
            LoadColumnSet(*m_grid, file); // a set that does not fit changes nothing
    }
    // Comes last because a column set may have just changed the widths.
    fitColumns();
}

void WorkTableGrid::fitColumns()
{
    // As the owner-drawn grids do: a column narrower than its widest value grows to it, so no
    // value shows cut; none is narrowed (column sets and the user's sizes stay). The titles
    // keep the widths the windows give them.
    CellTable values = m_model->cells();
    for (int32_t column = 0; column < values.columnCount(); ++column)
        values.title(column) = GridCell {};
    WidenColumns(*m_grid, NeededColumnWidths(values, m_grid->font(), m_grid->font()));
}

void WorkTableGrid::SelectIndex(int column)
{
    const QStringList fields = m_model->fieldNames();
    if (column < 0 || column >= fields.size() || fields.at(column).isEmpty() || m_table.isEmpty())
        return;
    const QString field = fields.at(column);
    // Moves the clicked field into the sort pair that OrderWorkTable then turns into the new
    // order.
    SelectTitleClickSort(CurrentSort, PreviousSort, field);
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        try {
            // m_order is assigned only if the call succeeds; when it throws, the earlier order
            // stays and no reload follows.
            m_order = OrderWorkTable(
                session.database().connection(), m_table, CurrentSort, PreviousSort, field);
        } catch (const DatabaseError &error) {
            // The rows keep the order they have.
            qWarning("%s: no sort index on %s: %s", qPrintable(m_window.objectName()),
                qPrintable(field), error.what());
            return;
        }
    }
    // Called after the block above has released InputLock, since reload takes that lock itself.
    reload();
}

// A press with another button, or off the columns, clears the choice. A right press on column 3
// stores 3 and enables Hide Column; a left press after it stores -1 and disables the item.
void WorkTableGrid::SetActiveCol(Qt::MouseButton button, int column)
{
    const bool chosen = button == Qt::RightButton && column >= 0;
    m_activeColumn = chosen ? column : -1;
    item(u"mnuHideColumn"_s)->setEnabled(chosen);
}

bool WorkTableGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const int x = press->position().toPoint().x();
        int column = -1;
        if (watched == m_grid->viewport()) {
            // Below the last row rowAt gives -1, so a press in the empty area chooses no column.
            if (m_grid->rowAt(press->position().toPoint().y()) >= 0)
                column = m_grid->columnAt(x);
        } else {
            // Like columnAt above, this gives the logical index, so the chosen column stays right
            // after the user has moved columns.
            column = m_grid->horizontalHeader()->logicalIndexAt(x);
        }
        SetActiveCol(press->button(), column);
    }
    // The press is only watched, not consumed, so selection and title clicks still work.
    return QObject::eventFilter(watched, event);
}

void WorkTableGrid::HideColumn()
{
    // Checked again here because a reload after the press may have left fewer columns.
    if (m_activeColumn >= 0 && m_activeColumn < m_model->columnCount())
        m_grid->setColumnHidden(m_activeColumn, true);
}

// A window's own reset replaces the default one entirely; the two never both run.
void WorkTableGrid::ResetColumns()
{
    if (resetColumns) {
        resetColumns();
        return;
    }
    ResetColumnSet(*m_grid);
    FitColumnsToCells(*m_grid, *m_grid);
}

void WorkTableGrid::Savelayout()
{
    m_window.SaveLayout(QString(), nullptr);
}

QString WorkTableGrid::layoutFile() const
{
    // Without this check the path would be the data folder itself, which passes the exists test in
    // LoadLayout.
    if (m_options.layoutFile.isEmpty())
        return QString();
    return QDir(DataFolder()).filePath(m_options.layoutFile);
}

void WorkTableGrid::LoadLayout()
{
    const QString file = layoutFile();
    // Starts from the grid's own column count and takes the file's Count only when the set has
    // loaded. A loaded set with Count 5 is reset and one with 8 is kept. With no file, a grid of
    // 12 columns stays as it is, but the follow-up below still runs.
    int columns = m_model->columnCount();
    // A set that does not load leaves the columns as they are; one that does shows the columns
    // it names.
    if (!file.isEmpty() && QFileInfo::exists(file) && LoadColumnSet(*m_grid, file))
        columns = IniFile(file).readInteger(u"Columns"_s, u"Count"_s, columns);
    if (columns < LayoutMinimumColumns)
        ResetColumns();
    else if (layoutLoaded)
        layoutLoaded();
    else
        m_window.updateMenuItem();
}

// Builds a separate view, never shown here, that the caller owns; its model is the view's child
// and is deleted with it. The query runs anew on each call, so the output holds the table's
// present rows, which may be newer than those on screen.
std::unique_ptr<QTableView> WorkTableGrid::datasetView()
{
    auto view = std::make_unique<QTableView>();
    auto *dataset = new QSqlQueryModel(view.get());
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        const QSqlDatabase db = session.database().connection();
        QSqlQuery query(db);
        // The same fallback as in reload: when the sorted query fails, the table's own order is
        // used.
        if (!query.exec(WorkTableQuery(m_table, m_order)))
            query.exec(WorkTableQuery(m_table, {}));
        dataset->setQuery(std::move(query));
        // QSqlQueryModel fetches rows in batches on demand. Fetching them here keeps the database
        // reading under the lock and gives the commands the whole table.
        FetchAllRows(*dataset);
    }
    view->setModel(dataset);
    view->setFont(m_grid->font());
    // The columns as the grid shows them: titles, order, widths and hidden ones.
    const QStringList fields = m_model->fieldNames();
    const QHeaderView *shown = m_grid->horizontalHeader();
    QHeaderView *header = view->horizontalHeader();
    int place = 0;
    // Walks the grid's columns from left to right and matches them to the dataset by field name.
    // place advances only on a match, so skipped columns leave no gap. If the grid shows Time,
    // Car, Lap, these go to places 0, 1 and 2, and dataset columns unknown to the grid end up
    // after them.
    for (int visual = 0; visual < shown->count(); ++visual) {
        const int logical = shown->logicalIndex(visual);
        if (logical < 0 || logical >= fields.size())
            continue;
        const int column = dataset->record().indexOf(fields.at(logical));
        if (column < 0)
            continue;
        dataset->setHeaderData(
            column, Qt::Horizontal, m_model->headerData(logical, Qt::Horizontal));
        // The visual index is looked up afresh because each earlier move shifts the columns not
        // yet placed.
        header->moveSection(header->visualIndex(column), place++);
        const int width = m_grid->columnWidth(logical);
        // Qt reports width 0 for a hidden column, so a zero width is passed on as hidden and not
        // set as a size.
        view->setColumnHidden(column, width <= 0 || m_grid->isColumnHidden(logical));
        if (width > 0)
            view->setColumnWidth(column, width);
    }
    return view;
}

QString WorkTableGrid::printTitle(const QDateTime &printedAt) const
{
    return SessionPrintTitle(m_main, m_window.windowTitle(), printedAt);
}

void WorkTableGrid::printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt)
{
    if (m_table.isEmpty())
        return;
    // The title, the number settings and the dataset each take InputLock on their own, one after
    // the other, and the drawing runs without it.
    const QString title = printTitle(printedAt);
    bool showMinutes = true;
    int32_t decimals = 3;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        showMinutes = m_main.session().model().ShowMinutes;
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    std::unique_ptr<QTableView> rows = datasetView();
    const PrintMargins &margins = m_main.settings().Print;
    PrintFramedPages(
        canvas, margins, m_main.environment().title, offsetY, [&](PrintCanvas &page, int top) {
            PrintDBGrid(page, margins, rows.get(), title, top, 0, showMinutes, decimals, false);
        });
}

void WorkTableGrid::Print()
{
    // Checked before the print dialog, so the user is not asked for a printer when there is
    // nothing to print.
    if (m_table.isEmpty())
        return;
    PrintWindowPages(
        &m_window, [this](PrintCanvas &canvas, int offsetY, const QDateTime &printedAt) {
            printPages(canvas, offsetY, printedAt);
        });
}

void WorkTableGrid::SaveCSV()
{
    const std::optional<QString> file = AskSaveFileName(
        {u"Save CSV"_s, u"CSV|*.csv|All Files|*.*"_s, u"csv"_s, QString(), QString()});
    // No file name means nothing is written.
    if (file)
        saveCsv(*file);
}

void WorkTableGrid::saveCsv(const QString &fileName)
{
    if (m_table.isEmpty())
        return;
    std::unique_ptr<QTableView> rows = datasetView();
    // The failure is shown to the user here, because an exception must not pass out of a slot into
    // Qt's event handling.
    try {
        SaveDataSetToCsv(rows->model(), fileName);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
    }
}

void WorkTableGrid::CopyToClipboard()
{
    if (m_table.isEmpty())
        return;
    bool showMinutes = true;
    int32_t decimals = 3;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        showMinutes = m_main.session().model().ShowMinutes;
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    std::unique_ptr<QTableView> rows = datasetView();
    // Copies from the dataset view, so the text follows the grid's titles and column order but not
    // the texts the cell rules put on screen.
    CopyDBGridTextToClipboard(rows.get(), showMinutes, decimals);
}

void WorkTableGrid::dbgResultsDblClick(int row)
{
    // The car comes from the rows as read, not from the displayed cells, so a retitled, moved or
    // hidden "Car" column still works. A table without that field gives a negative index and the
    // click does nothing.
    const int column = m_rows.fieldIndex(u"Car"_s);
    if (row < 0 || row >= int(m_rows.rows.size()) || column < 0)
        return;
    const QVariant car = m_rows.rows[size_t(row)].value(column);
    if (car.isNull())
        return;
    try {
        m_main.openCommands().ShowTimeCard(car.toString().trimmed());
    } catch (const std::exception &) {
        // The card is not opened; the window stays as it is.
    }
}

} // namespace vantrel

#include "moc_worktablegrid.cpp"
