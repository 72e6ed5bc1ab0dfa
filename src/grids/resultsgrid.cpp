#include "grids/resultsgrid.h"

#include "analysis/results/resultsstyle.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridheaderview.h"
#include "grids/gridtablemodel.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QTableView>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype MaxPictureName = 100;

bool checked(TfrmMain &window, const QString &name)
{
    const QAction *action = window.menus().item(name);
    return action && action->isChecked();
}

// What the results pass hands over: the texts under the grid's codes, the car of each row and
// the position gains the "Imp" colours read.
struct ResultsPass
{
    CellTable Cells;
    std::vector<int32_t> RowCars;
    std::vector<int32_t> PositionGains;
};

// The results pass over the session model for the grid's column codes. Until the row order and
// the column formatters arrive this gives the titles over four empty rows, the least the grid
// ever shows.
ResultsPass RunResultsPass(const SessionModel &, const QStringList &codes)
{
    ResultsPass pass;
    pass.Cells = CellTable(4, int32_t(codes.size()));
    for (int32_t column = 0; column < pass.Cells.columnCount(); ++column)
        pass.Cells.title(column).Text = codes.at(column);
    return pass;
}

// The colour settings and checks the styles read, as the window holds them now.
ResultsStyleOptions styleOptions(TfrmMain &window)
{
    const ProgramSettings &s = window.settings();
    ResultsStyleOptions o;
    o.Grid.TitleColor = s.Colors.Title;
    o.Grid.ShadeColor = s.Colors.Shaded;
    o.Grid.RowsToShade = s.RowsToShade;
    o.Grid.TeamCarColor = s.Colors.TeamCar;
    o.Grid.HighlightColor = s.Colors.Highlight;
    o.Grid.GrowFont = s.GrowFont;
    o.Grid.BoldFont = s.BoldFont;
    o.Grid.TeamCarNumbers = s.TeamCars;
    o.Grid.ShadeRows = checked(window, u"mnuShadeRows"_s);
    o.Grid.CarColorRows = checked(window, u"mnuCarColorRows"_s);
    o.Grid.UseAlternateSectionNames = checked(window, u"mnuUseAlternateSectionNames"_s);
    o.LappedCarColor = s.Colors.LappedCar;
    o.SessionBestColor = s.Colors.SessionBest;
    o.PersonalBestColor = s.Colors.PersonalBest;
    o.WarnColor = s.Colors.Warn;
    o.AlertColor = s.Colors.Alert;
    o.HoldTime = s.HoldTime;
    o.FuelCapacity = s.FuelCapacity;
    o.ExcludeOtherClasses = checked(window, u"mnuExcludeOtherClasses"_s);
    o.HeatMap = checked(window, u"mnuHeatMap"_s);
    return o;
}

// A style that failed: the caption names the grid and the cell with the rectangle the view
// gives it now (row 0 is the title row).
void reportStyleFailure(TfrmMain &window, QTableView *view, const CellStyleFailure &failure)
{
    QRect rect;
    if (failure.Row == 0) {
        const QHeaderView *header = view->horizontalHeader();
        rect = QRect(header->sectionViewportPosition(failure.Column), 0,
            header->sectionSize(failure.Column), header->height());
    } else {
        rect = view->visualRect(view->model()->index(failure.Row - 1, failure.Column));
    }
    window.setWindowTitle(DrawCellErrorCaption(view->objectName(), failure.Column, failure.Row,
        rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1));
}

// Names from the feed (a make, an engine) become file names: anything that could leave the
// pictures folder or is unreasonably long gets no picture.
bool usablePictureName(const QString &name)
{
    return !name.isEmpty() && name.size() <= MaxPictureName && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(u':') && !name.contains(u".."_s);
}

// The logos of the results grid: "images/<name>.png" in the data folder, read once each. A
// missing file is remembered too, so painting touches the disk once per name.
GridImageSource logoPictures(TfrmMain &window)
{
    auto cache = std::make_shared<QHash<QString, QImage>>();
    return [&window, cache](const QString &name) -> QImage {
        if (!usablePictureName(name))
            return {};
        const QString file
            = QDir(window.session().folders().dataFolder).filePath(u"images/"_s + name + u".png"_s);
        if (const auto found = cache->constFind(file); found != cache->cend())
            return *found;
        QImage picture;
        if (QFileInfo(file).isFile())
            picture.load(file);
        cache->insert(file, picture);
        return picture;
    };
}

} // namespace

QTableView *MakeGridView(QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setHorizontalHeader(new GridHeaderView(view));
    auto *model = new GridTableModel(view);
    view->setModel(model);
    view->setItemDelegate(new GridCellDelegate(view));
    view->verticalHeader()->hide();
    view->verticalHeader()->setMinimumSectionSize(1);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    return view;
}

GridTableModel *GridModelOf(const QTableView *view)
{
    return view ? qobject_cast<GridTableModel *>(view->model()) : nullptr;
}

void InstallResultsGrid(TfrmMain &window)
{
    QTableView *view = MakeGridView();
    // A new default size resizes every column, so it comes before the columns do.
    const QFontMetrics metrics(window.ui().sgdSessionResults->font());
    view->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    view->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(u"0:00.0000"_s) + 5);
    if (auto *delegate = qobject_cast<GridCellDelegate *>(view->itemDelegate()))
        delegate->setImageSource(logoPictures(window));
    window.frameCommands().installGrid(u"sgdSessionResults"_s, view);
}

void UpdateResultsGrid(TfrmMain &window)
{
    QTableView *view = window.ui().sgdSessionResults;
    GridTableModel *model = GridModelOf(view);
    if (!model)
        return;
    view->setShowGrid(checked(window, u"mnuGridborders"_s));
    const SessionModel &session = window.session().model();
    ResultsPass pass = RunResultsPass(session, model->titles());
    ResultsStyleInput input;
    input.RowCars = std::move(pass.RowCars);
    input.PositionGains = std::move(pass.PositionGains);
    input.HeatMapScale = window.HeatMap();
    const std::vector<CellStyleFailure> failures
        = StyleResultsTable(pass.Cells, session, input, styleOptions(window));
    model->setCells(std::move(pass.Cells));
    if (!failures.empty())
        reportStyleFailure(window, view, failures.front());
}

} // namespace vantrel
