/*
 * Builds the widget tree of the main page, then moves sizes, fonts and grid columns between those
 * widgets and a ProgramSettings. The constructor nests the panels in splitters below pgMaster;
 * apply pushes stored values in and collect reads them back. The m_ members hold the wanted sizes
 * while the widgets have no real ones, and collapsing and restoring the map panel work on the same
 * kept width. replaceGrid swaps a placeholder for another view, and later calls reach it through
 * the same member.
 */
#include "shell/mainwindowui.h"

#include "common/colorutils.h"
#include "platform/tcolor_gui.h"

#include "shell/layoutcodes.h"
#include "shell/mapimageview.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Has to match the number of titles in resetSessionStatusTitles, which indexes its list up to this
// count.
constexpr int StatusColumns = 6;
constexpr int MapMinimumWidth = 100;
// The results panel keeps room for the status grid and a few cars whatever splitter moves.
constexpr int SessionResultsMinimumHeight = 100;

template<typename T> T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QTableWidget *grid(const QString &name)
{
    auto *table = named(new QTableWidget, name);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

SettingsFont fontOf(const QWidget *widget)
{
    SettingsFont font;
    font.Name = widget->font().family();
    font.Size = widget->font().pointSize();
    font.Style = FontStyleCode(widget->font());
    font.Color = PaletteColorCode(widget, QPalette::WindowText, Colors::SysWindowText);
    return font;
}

// An empty name or a size of 0 or less keeps the widget's present family or size; the style is
// applied without such a check.
void applyFont(QWidget *widget, const SettingsFont &settings, bool withColor)
{
    QFont font = widget->font();
    if (!settings.Name.isEmpty())
        font.setFamily(settings.Name);
    if (settings.Size > 0)
        font.setPointSize(settings.Size);
    ApplyFontStyleCode(font, settings.Style);
    widget->setFont(font);
    if (withColor)
        ApplyPaletteColorCode(widget, QPalette::WindowText, settings.Color);
}

// A size read from a file is bounded before it reaches a layout.
int boundedSize(int value, int fallback)
{
    return value >= 0 && value <= 20000 ? value : fallback;
}

} // namespace

// Controls are created without a parent and get one when a layout, splitter or tab widget takes
// them. All end up below pgMaster, which a QMainWindow then owns as its central widget.
MainWindowUi::MainWindowUi(QWidget *window)
{
    pgMaster = named(new QTabWidget, u"pgMaster"_s);
    tabDefault = named(new QWidget, u"tabDefault"_s);
    pgMaster->addTab(tabDefault, u"Session"_s);

    pnlTrackMap = named(new QWidget, u"pnlTrackMap"_s);
    pnlTrackMap->setMinimumWidth(MapMinimumWidth);
    imgTrackmap = named(new MapImageView, u"imgTrackmap"_s);
    txtCarsInPit = named(new QLabel(u"CARS IN PIT:"_s), u"txtCarsInPit"_s);
    txtAnnouncements = named(new QLabel, u"txtAnnouncements"_s);
    for (QLabel *line : {txtCarsInPit, txtAnnouncements}) {
        line->setAutoFillBackground(true);
        line->setWordWrap(true);
    }
    auto *mapLayout = new QVBoxLayout(pnlTrackMap);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(0);
    mapLayout->addWidget(txtCarsInPit);
    mapLayout->addWidget(imgTrackmap, 1);
    mapLayout->addWidget(txtAnnouncements);

    pnlSessionResults = named(new QWidget, u"pnlSessionResults"_s);
    pnlSessionResults->setMinimumHeight(SessionResultsMinimumHeight);
    imgPitStatus = named(new QLabel, u"imgPitStatus"_s);
    sgdSessionStatus = grid(u"sgdSessionStatus"_s);
    sgdSessionStatus->setColumnCount(StatusColumns);
    sgdSessionStatus->setRowCount(1);
    sgdSessionResults = grid(u"sgdSessionResults"_s);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(imgPitStatus);
    statusRow->addWidget(sgdSessionStatus, 1);
    auto *resultsLayout = new QVBoxLayout(pnlSessionResults);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addLayout(statusRow);
    resultsLayout->addWidget(sgdSessionResults, 1);

    pnlTop = named(new QWidget, u"pnlTop"_s);
    splSessionResults = named(new QSplitter(Qt::Horizontal), u"splSessionResults"_s);
    splSessionResults->addWidget(pnlTrackMap);
    splSessionResults->addWidget(pnlSessionResults);
    // The factor goes into the size policy of the widget at index 1, the results panel, so it
    // stays with that panel when restoreMapPanel changes the order.
    splSessionResults->setStretchFactor(1, 1);
    // Left to right: a window docked at the results' right edge goes beside them.
    auto *topLayout = new QHBoxLayout(pnlTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(splSessionResults);

    pgMain = named(new QTabWidget, u"pgMain"_s);
    tabPQ = named(new QWidget, u"tabPQ"_s);
    pgMain->addTab(tabPQ, u"Live Sections"_s);
    pnlSplits = named(new QWidget, u"pnlSplits"_s);
    sgdLiveSections = grid(u"sgdLiveSections"_s);
    sgdFastestSplits = grid(u"sgdFastestSplits"_s);
    auto *splitsLayout = new QVBoxLayout(pnlSplits);
    splitsLayout->setContentsMargins(0, 0, 0, 0);
    splitsLayout->addWidget(sgdLiveSections, 1);
    splitsLayout->addWidget(sgdFastestSplits);
    auto *pageLayout = new QVBoxLayout(tabPQ);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(pnlSplits);

    lstAnnouncements = named(new QListWidget, u"lstAnnouncements"_s);
    splAnnouncements = named(new QSplitter(Qt::Vertical), u"splAnnouncements"_s);
    splAnnouncements->addWidget(pgMain);
    splAnnouncements->addWidget(lstAnnouncements);
    splAnnouncements->setStretchFactor(0, 1);

    splLiveSplits = named(new QSplitter(Qt::Vertical), u"splLiveSplits"_s);
    splLiveSplits->addWidget(pnlTop);
    splLiveSplits->addWidget(splAnnouncements);
    splLiveSplits->setStretchFactor(1, 1);
    // Neither splitter may push the results out of sight.
    splLiveSplits->setCollapsible(0, false);
    splAnnouncements->setCollapsible(0, false);

    pnlRightSide = named(new QWidget, u"pnlRightSide"_s);
    splRunningOrder = named(new QSplitter(Qt::Horizontal), u"splRunningOrder"_s);
    splRunningOrder->addWidget(splLiveSplits);
    splRunningOrder->addWidget(pnlRightSide);
    splRunningOrder->setStretchFactor(0, 1);
    splRunningOrder->setSizes({1, 0}); // the dock panel takes room only when a window docks

    auto *pageMain = new QVBoxLayout(tabDefault);
    pageMain->setContentsMargins(0, 0, 0, 0);
    pageMain->addWidget(splRunningOrder);

    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->setCentralWidget(pgMaster);
    // Runs last because it needs the status grid and pnlSessionResults, whose font the grid
    // copies.
    resetSessionStatusTitles(false);
}

void MainWindowUi::collect(ProgramSettings &s) const
{
    // Before the window is laid out the widgets have no real sizes yet: the last applied
    // values stand.
    const bool laidOut = pnlTop->isVisible();
    s.TopHeight = laidOut ? pnlTop->height() : m_topHeight;
    // The widget's width counts once apply has set it and while the panel shows. For a collapsed
    // map the kept width is stored, so saving with the map hidden does not lose it.
    s.MapWidth = laidOut && m_mapWidthApplied && pnlTrackMap->isVisible() ? pnlTrackMap->width()
                                                                          : m_mapWidth;
    s.ResultsWidth = laidOut ? pnlSessionResults->width() : 0;
    s.AnnouncementsHeight = laidOut ? lstAnnouncements->height() : m_announcementsHeight;
    s.MainPageTabIndex = pgMain->currentIndex() < 0 ? 0 : pgMain->currentIndex();
    s.ResultsFont = fontOf(pnlSessionResults);
    s.LiveSectionsFont = fontOf(sgdLiveSections);
    s.AnnouncementsFont = fontOf(lstAnnouncements);
    s.ResultsColumns = gridColumns(sgdSessionResults);
    s.LiveSectionsColumns = gridColumns(sgdLiveSections);
}

void MainWindowUi::collapseMapPanel()
{
    if (pnlTrackMap->isHidden())
        return;
    // Measure before hiding: afterwards isVisible is false and the width would no longer be taken.
    if (m_mapWidthApplied && pnlTrackMap->isVisible())
        m_mapWidth = std::max(pnlTrackMap->width(), pnlTrackMap->minimumWidth());
    pnlTrackMap->hide();
}

void MainWindowUi::restoreMapPanel(bool flipped)
{
    // Inserting a widget the splitter already holds moves it, so this also switches sides.
    splSessionResults->insertWidget(flipped ? 1 : 0, pnlTrackMap);
    splSessionResults->setEnabled(true);
    pnlTrackMap->setMinimumWidth(MapMinimumWidth);
    pnlTrackMap->show();
    const int width = std::max(m_mapWidth, MapMinimumWidth);
    // Leaves the results at least one pixel, as a size of 0 would collapse them. A kept width of
    // 300 in a splitter of 1000 gives 300 and 700; in one still 100 wide, total becomes 301 and
    // the sizes 300 and 1, which the splitter fits to its real width.
    const int total = std::max(splSessionResults->width(), width + 1);
    splSessionResults->setSizes(
        flipped ? QList<int> {total - width, width} : QList<int> {width, total - width});
}

void MainWindowUi::apply(const ProgramSettings &s)
{
    m_topHeight = boundedSize(s.TopHeight, m_topHeight);
    // The minimum is taken after the bound: with a minimum of 100, a stored 40 becomes 100.
    m_mapWidth = std::max(boundedSize(s.MapWidth, m_mapWidth), pnlTrackMap->minimumWidth());
    m_announcementsHeight = boundedSize(s.AnnouncementsHeight, m_announcementsHeight);

    // The top keeps its stored height and the lower part gets the rest: 300 of 900 leaves 600. In
    // a splitter still smaller than that, the extra 1 keeps the lower part from getting size 0.
    const int total = std::max(splLiveSplits->height(), m_topHeight + 1);
    splLiveSplits->setSizes({m_topHeight, total - m_topHeight});
    // From here on collect and collapseMapPanel take the width from the visible panel instead of
    // the kept value.
    m_mapWidthApplied = true;
    // Asks whether the panel would show once its parent does, so it works before the window is
    // first shown. A collapsed map fails the test and its new width waits in m_mapWidth for
    // restoreMapPanel.
    if (pnlTrackMap->isVisibleTo(splSessionResults->parentWidget())) {
        const int width = std::max(splSessionResults->width(), m_mapWidth + 1);
        const bool flipped = splSessionResults->indexOf(pnlTrackMap) == 1;
        splSessionResults->setSizes(flipped ? QList<int> {width - m_mapWidth, m_mapWidth}
                                            : QList<int> {m_mapWidth, width - m_mapWidth});
    }
    const int lower = std::max(splAnnouncements->height(), m_announcementsHeight + 1);
    splAnnouncements->setSizes({lower - m_announcementsHeight, m_announcementsHeight});

    const int page
        = s.MainPageTabIndex >= 0 && s.MainPageTabIndex < pgMain->count() ? s.MainPageTabIndex : 0;
    pgMain->setCurrentIndex(page);

    applyFont(pnlSessionResults, s.ResultsFont, true);
    applyFont(sgdLiveSections, s.LiveSectionsFont, true);
    // No colour here: setAnnouncementListColor picks this list's text colour to suit its
    // background.
    applyFont(lstAnnouncements, s.AnnouncementsFont, false);
    setGridColumns(sgdSessionResults, s.ResultsColumns);
}

std::vector<GridColumn> MainWindowUi::gridColumns(const QTableView *grid)
{
    std::vector<GridColumn> columns;
    const QAbstractItemModel *model = grid->model();
    // A view without a model yields an empty list; passed to setGridColumns, such a list asks for
    // all columns to be removed.
    if (!model)
        return columns;
    for (int n = 0; n < model->columnCount(); ++n)
        columns.push_back(
            {model->headerData(n, Qt::Horizontal).toString(), grid->columnWidth(n)});
    return columns;
}

void MainWindowUi::setGridColumns(QTableView *grid, const std::vector<GridColumn> &columns)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    const int wanted = int(columns.size());
    const int count = model->columnCount();
    // Columns come and go at the right end, so those on the left stay. With 8 wanted, 6 present
    // means inserting 2 at index 6, and 10 present means removing 2 from index 8.
    if (count < wanted)
        model->insertColumns(count, wanted - count);
    else if (count > wanted)
        model->removeColumns(wanted, count - wanted);
    auto *table = qobject_cast<QTableWidget *>(grid);
    // Counts again, since a model may refuse to insert columns.
    for (int n = 0; n < std::min(wanted, model->columnCount()); ++n) {
        // A placeholder's header cells are items of their own, made on first use.
        if (table)
            table->setHorizontalHeaderItem(n, new QTableWidgetItem(columns[size_t(n)].Title));
        else
            model->setHeaderData(n, Qt::Horizontal, columns[size_t(n)].Title);
        grid->setColumnWidth(n, boundedSize(columns[size_t(n)].Width, grid->columnWidth(n)));
    }
}

// The old view is deleted here, so a caller that wants to carry its columns over has to read them
// with gridColumns first.
void MainWindowUi::replaceGrid(QTableView *old, QTableView *view)
{
    QTableView **slot = nullptr;
    for (const FrameGrid &frameGrid : FrameGrids) {
        if (old && old == this->*frameGrid.view)
            slot = &(this->*frameGrid.view);
    }
    QWidget *parent = old ? old->parentWidget() : nullptr;
    // Every condition is checked before anything changes, so a refused call leaves both views and
    // the layout as they were.
    if (!slot || !view || !parent || !parent->layout())
        return;
    view->setObjectName(old->objectName());
    view->setFont(old->font());
    view->setShowGrid(old->showGrid());
    // replaceWidget hands back the old view's layout item, which the caller has to delete; the old
    // widget itself is not deleted by that.
    delete parent->layout()->replaceWidget(old, view);
    *slot = view;
    // By now the member names the new view, so it is not left pointing at a deleted one.
    delete old;
}

// Copies the panel's font as it is now and computes widths and height from it, so a later font
// change shows in this grid after another call.
void MainWindowUi::setSessionStatusHeader(bool sessionTime)
{
    sgdSessionStatus->setFont(pnlSessionResults->font());
    const QFontMetrics metrics(sgdSessionStatus->font());
    const int width = metrics.horizontalAdvance(u"0:00:00.000"_s) + 8;
    for (int n = 0; n < StatusColumns; ++n) {
        // Makes missing title items, so the text set on column 1 below has an item to go to;
        // present ones keep their text.
        if (!sgdSessionStatus->horizontalHeaderItem(n))
            sgdSessionStatus->setHorizontalHeaderItem(n, new QTableWidgetItem);
        sgdSessionStatus->setColumnWidth(n, width);
    }
    sgdSessionStatus->horizontalHeaderItem(1)->setText(sessionTime ? u"Session"_s : u"Elapsed"_s);
    sgdSessionStatus->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    // Two rows high (titles and values); the results grid takes the rest of the panel.
    sgdSessionStatus->setFixedHeight(sgdSessionStatus->horizontalHeader()->sizeHint().height()
        + metrics.height() + 4 + 2 * sgdSessionStatus->frameWidth());
    sgdSessionStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgdSessionStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void MainWindowUi::resetSessionStatusTitles(bool sessionTime)
{
    const QStringList titles {u"Time"_s, sessionTime ? u"Session"_s : u"Elapsed"_s, u"To Go"_s,
        u"Green"_s, u"Yellow"_s, u"Red"_s};
    for (int n = 0; n < StatusColumns; ++n) {
        if (QTableWidgetItem *title = sgdSessionStatus->horizontalHeaderItem(n))
            title->setText(titles.at(n));
        else
            sgdSessionStatus->setHorizontalHeaderItem(n, new QTableWidgetItem(titles.at(n)));
    }
    setSessionStatusHeader(sessionTime);
}

void MainWindowUi::closeActivePage(QWidget *owner)
{
    const int index = pgMaster->currentIndex();
    QWidget *page = pgMaster->widget(index);
    // tabDefault holds the controls this class points to, so it stays open.
    if (!page || page == tabDefault)
        return;
    // Only direct children count as docked windows; the widgets inside them move along with them.
    const auto docked = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *window : docked) {
        // Taking the window out of the page first keeps it from being deleted with the page.
        window->setParent(owner, Qt::Window);
        window->close();
    }
    pgMaster->removeTab(index);
    // removeTab does not delete the page. Deletion waits for the event loop, so a call that came
    // from one of the page's own widgets can still return.
    page->deleteLater();
}

void MainWindowUi::addAnnouncement(const QString &text)
{
    lstAnnouncements->insertItem(0, text);
    lstAnnouncements->scrollToTop();
}

void MainWindowUi::setAnnouncementListColor(const QColor &color)
{
    QPalette palette = lstAnnouncements->palette();
    palette.setColor(QPalette::Base, color);
    // The theme's text colour is for the theme's own background, not for this one: light text
    // of the dark look would vanish on a light list.
    palette.setColor(
        QPalette::Text, toQColor(ContrastingTextColor(fromQColor(color), Colors::Black)));
    lstAnnouncements->setPalette(palette);
}

// Returns the Base role that setAnnouncementListColor writes, so the value can be handed back
// later to restore the background.
QColor MainWindowUi::announcementListColor() const
{
    return lstAnnouncements->palette().color(QPalette::Base);
}

} // namespace vantrel
