/*
 * Carries column titles and widths between the main window's grids and the layout rules. Each step
 * reads the live-sections grid into a plain column list, lets a rule function change the list and
 * writes it back to the grid. The fastest-splits grid is derived from the live-sections grid, so
 * it has to be synchronised after the latter has its new columns. InputLock is held only for short
 * accesses to the session model, not while views are changed or files are read.
 */
#include "shell/livesectionslayout.h"

#include "analysis/livesections/livesectionscolumns.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/templaterules.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMutexLocker>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The fastest-splits grid shows its fixed texts in rows 1 to 6.
constexpr int FastestSplitsTextRows = 7;
// Saved widths come from files: anything wider than a screen is a damaged value.
constexpr int MaxColumnWidth = 4000;

// A name without a menu action counts as unchecked.
bool checked(TfrmMain &window, const QString &name)
{
    const QAction *action = window.menus().item(name);
    return action && action->isChecked();
}

// Collected afresh for each layout step, so a menu check changed in between takes effect at the
// next one.
LiveLayoutOptions layoutOptions(TfrmMain &window)
{
    LiveLayoutOptions o;
    o.ShowAsSpeed = checked(window, u"mnuAllAsSpeed"_s);
    o.QualifyingOval = checked(window, u"mnuQualifyingOval"_s);
    o.ResetOnNewSession = checked(window, u"mnuResetonNewSession"_s);
    o.BasicFieldsOnly = checked(window, u"mnuBasicFieldsOnly"_s);
    o.OnlyDeltas = checked(window, u"mnuOnlyDeltas"_s);
    o.ShowLoss = checked(window, u"mnuShowLoss"_s);
    o.DefaultWidth = window.ui().sgdLiveSections->horizontalHeader()->defaultSectionSize();
    return o;
}

LiveLayoutTrack layoutTrack(TfrmMain &window)
{
    // Held until the returned facts have been built. Because the lock is taken here,
    // SyncFastestSplitsLayout closes its own locked block before calling this.
    const QMutexLocker lock(&window.session().input().InputLock);
    return LiveLayoutTrackOf(window.session().model());
}

LiveColumns liveColumns(const QTableView *view)
{
    LiveColumns columns;
    for (const GridColumn &column : MainWindowUi::gridColumns(view))
        columns.push_back({column.Title, column.Width});
    return columns;
}

// Widths are forced into 0 to 4000 before they reach the view: -5 becomes 0 and 9000 becomes 4000.
// For a list that is not empty the view must have a model.
void setLiveColumns(QTableView *view, const LiveColumns &columns)
{
    std::vector<GridColumn> grid;
    for (const LiveColumn &column : columns)
        grid.push_back({column.Title, std::clamp(column.Width, 0, MaxColumnWidth)});
    MainWindowUi::setGridColumns(view, grid);
    // Width 0 hides a column here, which the general column setter does not take.
    for (size_t n = 0; n < grid.size() && int(n) < view->model()->columnCount(); ++n)
        view->setColumnWidth(int(n), grid[n].Width);
}

// The checked session-type item of the Layout menu, empty when none is.
QString checkedTemplateItem(TfrmMain &window)
{
    // The first checked name in the list's order wins if several are checked.
    for (const QString &name : TemplateSessionItems()) {
        if (checked(window, name))
            return name;
    }
    return {};
}

} // namespace

void SetupLiveSectionsLayout(TfrmMain &window, LiveLayoutSender sender)
{
    QTableView *view = window.ui().sgdLiveSections;
    LiveColumns columns = liveColumns(view);
    SetupLiveSectionsColumns(columns, layoutTrack(window), layoutOptions(window), sender);
    setLiveColumns(view, columns);
    view->horizontalHeader()->viewport()->update();
    // Comes after setLiveColumns because it reads titles and widths back from the live-sections
    // grid.
    SyncFastestSplitsLayout(window);
}

void SizeLiveSectionsLayout(TfrmMain &window, LiveLayoutSender sender)
{
    QTableView *view = window.ui().sgdLiveSections;
    const QFontMetrics metrics(view->font());
    // The sample has a capital, a digit and a descender, so the row height follows the full extent
    // of the grid's font.
    view->verticalHeader()->setDefaultSectionSize(metrics.boundingRect(u"X0g"_s).height());
    LiveColumns columns = liveColumns(view);
    // Text is measured in the grid's own font and the current digits setting is passed in, so both
    // must be in place before this step.
    SizeLiveSectionsColumns(
        columns, layoutTrack(window), layoutOptions(window), sender,
        [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); },
        window.settings().LiveSectionsDigits);
    setLiveColumns(view, columns);
    // Needs the sized columns to be back in the grid.
    window.frameCommands().ResetSectionColumns();
}

void LoadLiveSectionsLayout(TfrmMain &window)
{
    const QString settingsFile = window.ProgramSettingsFileName();
    const QString item = checkedTemplateItem(window);
    QString file = settingsFile;
    if (!item.isEmpty()) {
        // A checked item whose template file does not exist falls back to the program settings
        // file.
        if (const QString templateFile = TemplateFileFor(settingsFile, item);
            QFileInfo(templateFile).isFile())
            file = templateFile;
    }
    {
        // Set before the test for the file, so the oval flag is right even when there is no file
        // to read. It follows the checked item even if that item's template is missing.
        const QMutexLocker lock(&window.session().input().InputLock);
        SessionModel &model = window.session().model();
        SetOvalTrack(model, LiveLayoutOval(item, model.TrackData.Venue));
    }
    if (!QFileInfo(file).isFile())
        return;
    const IniFile ini(file);
    QTableView *view = window.ui().sgdLiveSections;
    LiveColumns columns = liveColumns(view);
    const LiveSavedLayout saved = LoadLiveSectionsColumns(columns, ini);
    setLiveColumns(view, columns);
    ProgramSettings &settings = window.settings();
    // Only digits found in the file replace the current ones: a file with report digits alone
    // leaves the live-sections digits as they were.
    if (saved.LiveSectionDigits)
        settings.LiveSectionsDigits = *saved.LiveSectionDigits;
    if (saved.ReportDigits)
        settings.ReportDigits = *saved.ReportDigits;
    {
        // The block ends before the call below, which takes the same lock itself.
        const QMutexLocker lock(&window.session().input().InputLock);
        SetLiveSectionsDigits(window.session().model(), settings.LiveSectionsDigits);
    }
    SyncFastestSplitsLayout(window);
}

void InitLiveSectionsLayout(TfrmMain &window)
{
    SetupLiveSectionsLayout(window, LiveLayoutSender::Application);
    SizeLiveSectionsLayout(window, LiveLayoutSender::Other);
    // These defaults must precede the loading, which overwrites them only with digits the file
    // holds.
    window.settings().LiveSectionsDigits = 4;
    window.settings().ReportDigits = 4;
    LoadLiveSectionsLayout(window);
}

void SyncFastestSplitsLayout(TfrmMain &window)
{
    MainWindowUi &ui = window.ui();
    QTableView *splits = ui.sgdFastestSplits;
    QAbstractItemModel *model = splits->model();
    if (!model)
        return;
    FastestSplitsFacts facts;
    {
        const QMutexLocker lock(&window.session().input().InputLock);
        // The driver is copied out so that the rest can work without the lock.
        facts.TeamCarDriver = window.session().model().TeamCarInfo.Driver;
    }
    // Without display templates the threshold keeps the default of the facts structure.
    if (const DisplayTemplates *templates = window.displayTemplates())
        facts.DiffThreshold = templates->extras().DiffThreshold;
    const FastestSplitsColumnsLayout layout = SyncFastestSplitsColumns(liveColumns(ui.sgdLiveSections),
        layoutTrack(window).Sections, layoutOptions(window), facts);
    splits->setShowGrid(ui.sgdLiveSections->showGrid());
    setLiveColumns(splits, layout.Columns);
    // The title row is the header and not a model row, so rows 1 to 6 need six model rows. A model
    // with two rows gets four more at its end; a longer one is not shortened.
    if (model->rowCount() < FastestSplitsTextRows - 1)
        model->insertRows(model->rowCount(), FastestSplitsTextRows - 1 - model->rowCount());
    // Clears all cells after the columns have changed, so that no text of the former layout stays
    // behind where the new one has none.
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            model->setData(model->index(row, column), QString());
    }
    for (const FastestSplitsColumnsLayout::FixedText &text : layout.Texts)
        model->setData(model->index(text.Row - 1, text.Column), text.Text);
    window.frameCommands().pnlSplitsResize();
}

} // namespace vantrel
