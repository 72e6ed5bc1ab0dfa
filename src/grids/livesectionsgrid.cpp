/*
 * Puts two linked grid views on the live-sections page and fills them at each display refresh. A
 * refresh first gathers the menu checks, settings, titles and column widths into one
 * LiveRefreshInput, then lets RefreshLiveSections work out both tables from the session model, and
 * hands these to the grids' models. The live grid leads in scrolling and column widths, and the
 * splits grid follows it. New splits cells in turn widen the live grid's columns, and that change
 * comes back to the splits through the same link.
 */
#include "grids/livesectionsgrid.h"

#include "analysis/livesections/livesectionsrefresh.h"
#include "grids/columnfit.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "grids/windowoptions.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/livesectionslayout.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The default column width of both grids in the grids' design font.
constexpr int DesignColumnWidth = 45;

// The view remembers which half of the team car's flash the last refresh showed.
const char *const FlashPhaseProperty = "vantrelFlashPhase";

// The items are tried in this order and the first checked one wins; with none checked the
// reference is the best lap.
LiveDeltaReference deltaReference(TfrmMain &window)
{
    if (MenuChecked(window, u"mnuVsBS"_s))
        return LiveDeltaReference::BestSplits;
    if (MenuChecked(window, u"mnuVsP1"_s))
        return LiveDeltaReference::P1Lap;
    if (MenuChecked(window, u"mnuVsCarBestSplits"_s))
        return LiveDeltaReference::CarBestSplits;
    if (MenuChecked(window, u"mnuvsCarBestLap"_s))
        return LiveDeltaReference::CarBestLap;
    return LiveDeltaReference::BestLap;
}

LiveStyleOptions liveStyleOptions(TfrmMain &window)
{
    const ProgramSettings &s = window.settings();
    LiveStyleOptions o;
    o.Grid = WindowGridStyle(window);
    o.SessionBestColor = s.Colors.SessionBest;
    o.PersonalBestColor = s.Colors.PersonalBest;
    o.LappedCarColor = s.Colors.LappedCar;
    o.FlashColor = s.Colors.Flash;
    // Compares the whole run type, so a longer one that merely begins with R does not count.
    o.Race = window.session().model().LiveSessionInfo.RunType == u"R"_s;
    return o;
}

// Gathers the live grid's part of the input. It is more than a read: each call turns the flash
// phase over, so it should run once per refresh, or the flashing loses its rhythm.
LiveRefreshInput liveRefreshInput(TfrmMain &window, QTableView *view, const GridTableModel &model)
{
    const ProgramSettings &s = window.settings();
    LiveRefreshInput in;
    in.Titles = model.titles();
    // Hidden columns stay in the list with width 0, so that Widths and Titles keep matching by
    // index.
    for (int column = 0; column < in.Titles.size(); ++column)
        in.Widths.push_back(view->isColumnHidden(column) ? 0 : view->columnWidth(column));
    in.RowCount = model.rowCount();
    LiveRowOptions &row = in.Row;
    row.Delta = deltaReference(window);
    row.CompareCarNumber = window.menuOptions().CompareCarNumber;
    row.HideSections = MenuChecked(window, u"mnuHideSections"_s);
    row.ClearSectionsOnNewLap = MenuChecked(window, u"mnuClearSectionsonNewLap"_s);
    row.UseProjTimeForP1 = MenuChecked(window, u"mnuUseProjTimeForP1"_s);
    row.IncludeProjTimes = MenuChecked(window, u"mnuIncludeProjTimes"_s);
    row.DeltaPercentage = MenuChecked(window, u"mnuDeltaPercentage"_s);
    row.LiveSectionDigits = s.LiveSectionsDigits;
    row.ShowMinutes = window.session().model().ShowMinutes;
    row.HoldTime = s.HoldTime;
    row.FastLapMargin = s.FastLapMargin;
    in.Style = liveStyleOptions(window);
    // A property that was never set reads as false, so the first refresh gets true, the second
    // false and so on. Kept on the view, the phase lasts exactly as long as the grid.
    const bool phase = !view->property(FlashPhaseProperty).toBool();
    view->setProperty(FlashPhaseProperty, phase);
    in.FlashPhase = phase;
    const MainWindowUi &ui = window.ui();
    // Without a page control the page counts as not shown.
    in.PageShown = ui.pgMain && ui.pgMain->currentWidget() == ui.tabPQ;
    in.ByTrackPosition = MenuChecked(window, u"mnuLiveSectionsByTrackPosition"_s);
    in.ByProjRank = MenuChecked(window, u"mnuLiveSectionsbyProjRank"_s);
    in.ShowAllCars = MenuChecked(window, u"mnuShowAllLiveSections"_s);
    in.ExcludeOtherClasses = MenuChecked(window, u"mnuLiveSectionsExcludeOtherClasses"_s);
    // The class submenu may be absent, which leaves ClassItems empty. Separators are skipped, and
    // the other entries keep their menu order with their check state.
    if (const QAction *classes = window.menus().item(u"mnuLiveSectionClasses"_s);
        classes && classes->menu()) {
        for (const QAction *action : classes->menu()->actions()) {
            if (!action->isSeparator())
                in.ClassItems.push_back({action->text(), action->isChecked()});
        }
    }
    return in;
}

FastestSplitsOptions splitsOptions(TfrmMain &window)
{
    FastestSplitsOptions o;
    // The menu item names the opposite case: checked, it turns the comparison with the session
    // optimal off.
    o.VsSessionOptimal = !MenuChecked(window, u"mnuvsP1Optimal"_s);
    o.ShowLoss = MenuChecked(window, u"mnuShowLoss"_s);
    o.FLTAsPercentage = MenuChecked(window, u"mnuFLTAsPercentage"_s);
    o.HideDeltas = MenuChecked(window, u"mnuHideDeltas"_s);
    o.OnlyDeltas = MenuChecked(window, u"mnuOnlyDeltas"_s);
    // Knows three references where deltaReference has five: with a car's own best splits or best
    // lap chosen, the splits grid compares with the best lap. P1 is tested first here.
    o.Delta = MenuChecked(window, u"mnuVsP1"_s) ? LiveDeltaReference::P1Lap
        : MenuChecked(window, u"mnuVsBS"_s)     ? LiveDeltaReference::BestSplits
                                                : LiveDeltaReference::BestLap;
    o.ExcludeOtherClasses = window.menuOptions().ExcludeOtherClasses;
    o.ShowMinutes = window.session().model().ShowMinutes;
    o.LiveSectionDigits = window.settings().LiveSectionsDigits;
    // Without display templates DiffThreshold keeps the default of FastestSplitsOptions.
    if (const DisplayTemplates *templates = window.displayTemplates())
        o.DiffThreshold = templates->extras().DiffThreshold;
    return o;
}

// Delta and VsSessionOptimal come from the fill options rather than from the menu again, so the
// colours judge by the same comparison as the texts.
SplitsStyleOptions splitsStyle(TfrmMain &window, const FastestSplitsOptions &fill)
{
    const ProgramColors &c = window.settings().Colors;
    SplitsStyleOptions o;
    o.Grid = WindowGridStyle(window);
    o.SessionBestColor = c.SessionBest;
    o.DeltaR1Color = c.DeltaR1;
    o.DeltaR2Color = c.DeltaR2;
    o.DeltaR3Color = c.DeltaR3;
    o.DeltaRColor = c.DeltaR;
    o.DeltaGColor = c.DeltaG;
    o.Delta = fill.Delta;
    o.VsSessionOptimal = fill.VsSessionOptimal;
    return o;
}

// The fastest-splits grid's part of the refresh: its titles, widths and present cells.
void addSplitsInput(TfrmMain &window, LiveRefreshInput &in)
{
    QTableView *splits = window.ui().sgdFastestSplits;
    const GridTableModel *model = GridModelOf(splits);
    // Without a grid model the splits part of the input stays at its defaults.
    if (!model)
        return;
    in.Splits.Titles = model->titles();
    for (int column = 0; column < in.Splits.Titles.size(); ++column)
        in.Splits.Widths.push_back(
            splits->isColumnHidden(column) ? 0 : splits->columnWidth(column));
    // Copied from the live part, so liveRefreshInput must have filled in.Titles before this runs.
    in.Splits.LiveTitles = in.Titles;
    in.Splits.Options = splitsOptions(window);
    in.SplitsCells = model->cells();
    in.SplitsStyle = splitsStyle(window, in.Splits.Options);
}

// Builds a grid view sized by the font of the frame's view and installs it under the given name.
// The font is read first, because installGrid puts the new view in that one's place.
QTableView *installView(TfrmMain &window, const QString &name, QTableView *frameView)
{
    QTableView *view = MakeGridView();
    const QFontMetrics metrics(frameView->font());
    // The sample has a capital, a digit and a letter with a descender, so the row height covers
    // the font's usual extent.
    view->verticalHeader()->setDefaultSectionSize(metrics.boundingRect(u"X0g"_s).height());
    view->horizontalHeader()->setDefaultSectionSize(ScaledDesignWidth(DesignColumnWidth, metrics));
    window.frameCommands().installGrid(name, view);
    return view;
}

} // namespace

void InstallLiveSectionsGrid(TfrmMain &window)
{
    MainWindowUi &ui = window.ui();
    QTableView *live = installView(window, u"sgdLiveSections"_s, ui.sgdLiveSections);
    QTableView *splits = installView(window, u"sgdFastestSplits"_s, ui.sgdFastestSplits);
    // The bars are only hidden: the horizontal one still exists and is moved by the connection
    // below.
    splits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    splits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The two grids share their columns: the splits follow the live grid's scrolling and widths.
    splits->setHorizontalScrollMode(live->horizontalScrollMode());
    // A scroll bar counts columns or pixels depending on the scroll mode, so its value can be
    // passed on unchanged only while both views use the same mode.
    QObject::connect(live->horizontalScrollBar(), &QScrollBar::valueChanged, splits,
        [splits](int value) { splits->horizontalScrollBar()->setValue(value); });
    // The link runs one way, from the live grid to the splits. The splits may have fewer columns,
    // and a resize beyond their last one is ignored.
    QObject::connect(live->horizontalHeader(), &QHeaderView::sectionResized, splits,
        [splits](int column, int, int width) {
            if (column < splits->model()->columnCount())
                splits->setColumnWidth(column, width);
        });
    // So the splits widen the live grid's columns to their texts, and follow them from there.
    if (GridTableModel *model = GridModelOf(splits)) {
        // MakeGridView has connected this signal to fit the splits to their own cells. Left in
        // place, that would resize the splits apart from the live grid and break the shared
        // widths.
        QObject::disconnect(model, &GridTableModel::cellsReplaced, splits, nullptr);
        QObject::connect(model, &GridTableModel::cellsReplaced, live,
            [live, splits] { FitColumnsToCells(*splits, *live); });
    }
    // Comes after the connections, so that widths set on the live grid by the layout reach the
    // splits as well.
    InitLiveSectionsLayout(window);
}

void UpdateLiveSectionsGrid(TfrmMain &window)
{
    QTableView *view = window.ui().sgdLiveSections;
    GridTableModel *model = GridModelOf(view);
    if (!model)
        return;
    const bool borders = MenuChecked(window, u"mnuGridborders"_s);
    view->setShowGrid(borders);
    window.ui().sgdFastestSplits->setShowGrid(borders);
    // The live part must come first, since the splits part copies its titles.
    LiveRefreshInput input = liveRefreshInput(window, view, *model);
    addSplitsInput(window, input);
    LiveRefresh pass = RefreshLiveSections(window.session().model(), input);
    // A pass that did not run leaves both grids with the cells they had.
    if (!pass.Ran)
        return;
    // The pass can ask for all cars to be shown; checking the menu item makes the next refresh
    // read it as the user's own choice.
    if (pass.CheckShowAllCars) {
        if (QAction *item = window.menus().item(u"mnuShowAllLiveSections"_s))
            item->setChecked(true);
    }
    model->setCells(std::move(pass.Cells));
    // A splits table with another column count than the grid is dropped. setCells would otherwise
    // reset the view, so here it always takes the path that reports changes only.
    if (GridTableModel *splits = GridModelOf(window.ui().sgdFastestSplits);
        splits && pass.Splits.columnCount() == splits->columnCount())
        splits->setCells(std::move(pass.Splits));
    // An empty caption means no news, and the window title stays.
    if (!pass.Caption.isEmpty())
        window.setWindowTitle(pass.Caption);
}

} // namespace vantrel
