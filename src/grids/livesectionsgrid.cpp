#include "grids/livesectionsgrid.h"

#include "analysis/livesections/livesectionsrefresh.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "grids/windowoptions.h"
#include "session/livesession.h"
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
#include <QTabWidget>
#include <QTableView>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The view remembers which half of the team car's flash the last refresh showed.
const char *const FlashPhaseProperty = "vantrelFlashPhase";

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

LiveStyleOptions styleOptions(TfrmMain &window)
{
    const ProgramSettings &s = window.settings();
    LiveStyleOptions o;
    o.Grid = WindowGridStyle(window);
    o.SessionBestColor = s.Colors.SessionBest;
    o.PersonalBestColor = s.Colors.PersonalBest;
    o.LappedCarColor = s.Colors.LappedCar;
    o.FlashColor = s.Colors.Flash;
    o.Race = window.session().model().LiveSessionInfo.RunType == u"R"_s;
    return o;
}

LiveRefreshInput refreshInput(TfrmMain &window, QTableView *view, const GridTableModel &model)
{
    const ProgramSettings &s = window.settings();
    LiveRefreshInput in;
    in.Titles = model.titles();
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
    in.Style = styleOptions(window);
    const bool phase = !view->property(FlashPhaseProperty).toBool();
    view->setProperty(FlashPhaseProperty, phase);
    in.FlashPhase = phase;
    const MainWindowUi &ui = window.ui();
    in.PageShown = ui.pgMain && ui.pgMain->currentWidget() == ui.tabPQ;
    in.ByTrackPosition = MenuChecked(window, u"mnuLiveSectionsByTrackPosition"_s);
    in.ByProjRank = MenuChecked(window, u"mnuLiveSectionsbyProjRank"_s);
    in.ShowAllCars = MenuChecked(window, u"mnuShowAllLiveSections"_s);
    in.ExcludeOtherClasses = MenuChecked(window, u"mnuLiveSectionsExcludeOtherClasses"_s);
    if (const QAction *classes = window.menus().item(u"mnuLiveSectionClasses"_s);
        classes && classes->menu()) {
        for (const QAction *action : classes->menu()->actions()) {
            if (!action->isSeparator())
                in.ClassItems.push_back({action->text(), action->isChecked()});
        }
    }
    return in;
}

// The title rule of these grids: a visible column narrower than its painted title grows to it.
void widenToTitles(QTableView *view, const CellTable &cells)
{
    const QFontMetrics metrics(view->horizontalHeader()->font());
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        const int width = view->columnWidth(column);
        const int title = metrics.horizontalAdvance(cells.title(column).Style.DrawnText);
        if (width > 0 && width < title)
            view->setColumnWidth(column, title);
    }
}

QTableView *installView(TfrmMain &window, const QString &name, QTableView *frameView)
{
    QTableView *view = MakeGridView();
    const QFontMetrics metrics(frameView->font());
    view->verticalHeader()->setDefaultSectionSize(metrics.boundingRect(u"X0g"_s).height());
    view->horizontalHeader()->setDefaultSectionSize(45);
    window.frameCommands().installGrid(name, view);
    return view;
}

} // namespace

void InstallLiveSectionsGrid(TfrmMain &window)
{
    MainWindowUi &ui = window.ui();
    installView(window, u"sgdLiveSections"_s, ui.sgdLiveSections);
    QTableView *splits = installView(window, u"sgdFastestSplits"_s, ui.sgdFastestSplits);
    splits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    splits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InitLiveSectionsLayout(window);
}

void UpdateLiveSectionsGrid(TfrmMain &window)
{
    QTableView *view = window.ui().sgdLiveSections;
    GridTableModel *model = GridModelOf(view);
    if (!model)
        return;
    view->setShowGrid(MenuChecked(window, u"mnuGridborders"_s));
    LiveRefresh pass
        = RefreshLiveSections(window.session().model(), refreshInput(window, view, *model));
    if (!pass.Ran)
        return;
    if (pass.CheckShowAllCars) {
        if (QAction *item = window.menus().item(u"mnuShowAllLiveSections"_s))
            item->setChecked(true);
    }
    widenToTitles(view, pass.Cells);
    model->setCells(std::move(pass.Cells));
}

} // namespace vantrel
