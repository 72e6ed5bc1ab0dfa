#include "grids/resultsgrid.h"

#include "common/colorutils.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridheaderview.h"
#include "grids/gridtablemodel.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype MaxPictureName = 100;

bool checked(TfrmMain &window, const QString &name)
{
    const QAction *action = window.menus().item(name);
    return action && action->isChecked();
}

// The cells of one refresh for the grid's column codes: the title row as the title rule paints
// it and the rows the results pass fills.
CellTable ResultsCellsFor(TfrmMain &window, const QStringList &codes, int32_t rows)
{
    const TColor titleColor = window.settings().Colors.Title;
    CellTable cells(rows, int32_t(codes.size()));
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        GridCell &title = cells.title(column);
        title.Text = codes.at(column);
        title.Style.DrawnText = title.Text;
        if (const qsizetype star = title.Text.indexOf(u'*'); star >= 0)
            title.Style.DrawnText.remove(star, 1);
        title.Style.Background = titleColor;
        title.Style.Font = ContrastingTextColor(titleColor, Colors::SysWindowText);
        title.Style.Align = CellAlign::Centre;
    }
    return cells;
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
    window.frameCommands().installGrid(u"sgdSessionResults"_s, view);
    if (auto *delegate = qobject_cast<GridCellDelegate *>(view->itemDelegate()))
        delegate->setImageSource(logoPictures(window));
    const QFontMetrics metrics(view->font());
    view->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    view->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(u"0:00.0000"_s) + 5);
}

void UpdateResultsGrid(TfrmMain &window)
{
    QTableView *view = window.ui().sgdSessionResults;
    GridTableModel *model = GridModelOf(view);
    if (!model)
        return;
    view->setShowGrid(checked(window, u"mnuGridborders"_s));
    model->setCells(ResultsCellsFor(window, model->titles(), 4));
}

} // namespace vantrel
