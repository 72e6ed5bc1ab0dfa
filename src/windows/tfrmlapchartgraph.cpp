// Built without QT_NO_FOREACH (see src/windows/CMakeLists.txt): the chart library's header
// still uses foreach.

#include "windows/tfrmlapchartgraph.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/gridcopy.h"
#include "shell/layoutcodes.h"
#include "shell/mainwindow.h"
#include "shell/menustates.h"
#include "shell/userquestion.h"
#include "store/sessiondatabase.h"
#include "windows/popuporder.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPagedPaintDevice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The popup in its order; "-" is the separator. The frame's items are taken over by name.
constexpr PopupEntry GraphMenu[] = {
    {u"mnuChartEditor", u"Chart Editor", u"", false},
    {u"mnuAddCar", u"Add Car", u"", false},
    {u"mnuAllCars", u"Add All Cars", u"", false},
    {u"mnuClearAll", u"Clear All", u"", false},
    {u"mnuExcludeOtherClasses", u"Exclude Other Classes", u"", true},
    {u"mnuClasses", u"Classes", u"", false},
    {u"mnuRefresh", u"Refresh", u"F5", false},
    {u"mnuPrint", u"Print", u"Ctrl+P", false},
    {u"mnuSaveChartSettings", u"Save Settings", u"", false},
    {u"mnuLoadChartSettings", u"Load Settings", u"", false},
    {u"-", u"", u"", false},
    {u"mnuCopyImageToClipboard", u"Copy Image To Clipboard", u"Ctrl+Shift+C", false},
    {u"mnuCopyToClipboard", u"Copy To Clipboard", u"Ctrl+C", false},
};

// The colours a line takes when its car has none of its own, in turn.
constexpr TColor GraphPalette[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0x000000,
    0x008080, 0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x808080, 0x0080FF, 0xFF8000};

// The page margins of a printout, in percent of the page.
constexpr double PrintMarginX = 0.15;
// Each margin is taken off both sides: a page of 1000 by 1000 units leaves 700 by 560 for the
// chart, starting at (150, 220).
constexpr double PrintMarginY = 0.22;

AnalysisWindowTraits graphTraits()
{
    AnalysisWindowTraits t;
    t.formName = u"frmLapChartGraph"_s;
    t.caption = u"Graph"_s;
    t.designSize = QSize(640, 420);
    t.imageCopyCaption = u"Copy Image To Clipboard"_s;
    t.aliasesInCopy = false;
    t.carNumberColumn = -1;
    return t;
}

} // namespace

// The window puts itself in as the refresh target here and takes itself out in the destructor.
// m_sessionAlive stands for the main window's session and is tested there before that session is
// touched.
TfrmLapChartGraph::TfrmLapChartGraph(TfrmMain &main, QWidget *parent)
    : AnalysisWindow(main, graphTraits(), parent)
{
    buildChart();
    buildMenu();
    m_main.session().windowRefresh().targets().frmLapChartGraph = this;
    m_sessionAlive = m_main.displayRefresh();
}

// The settings are saved first, while the popup and the window's geometry can still be read. The
// target is cleared only if it still points here, so a window that registered later keeps its
// place.
TfrmLapChartGraph::~TfrmLapChartGraph()
{
    saveOnDestroy();
    if (!m_sessionAlive)
        return;
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    if (targets.frmLapChartGraph == this)
        targets.frmLapChartGraph = nullptr;
}

void TfrmLapChartGraph::buildChart()
{
    grid()->hide();
    m_chart = new QCustomPlot(this);
    m_chart->setObjectName(u"DBChart"_s);
    // Inserting row 0 moves the axes down to row 1, which frees the top row for the title.
    m_chart->plotLayout()->insertRow(0);
    auto *title = new QCPTextElement(m_chart, u"Lap Chart "_s);
    title->setObjectName(u"ChartTitle"_s);
    m_chart->plotLayout()->addElement(0, 0, title);
    m_chart->xAxis->setLabel(u"Lap"_s);
    m_chart->yAxis->setLabel(u"Position"_s);
    // Position 1 belongs at the top, so the axis runs downwards.
    m_chart->yAxis->setRangeReversed(true);
    m_chart->xAxis->setRange(0, 10);
    // Half a position is left at either end, so positions 1 to 10 are clear of the frame. This
    // range and the lap range hold until rescale finds a line with points.
    m_chart->yAxis->setRange(0.5, 10.5);
    m_chart->legend->setVisible(true);
    m_chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_chart, &QCustomPlot::customContextMenuRequested, this,
        [this](const QPoint &at) { popupMenu()->popup(m_chart->mapToGlobal(at)); });
    connect(m_chart, &QCustomPlot::legendClick, this,
        [this](QCPLegend *, QCPAbstractLegendItem *legendItem, QMouseEvent *) {
            // A click on the legend's background comes without an item. The cast is then null and
            // ends the loop before its first pass.
            auto *entry = qobject_cast<QCPPlottableLegendItem *>(legendItem);
            for (int i = 0; entry && i < seriesCount(); ++i) {
                if (m_series[size_t(i)].Graph == entry->plottable())
                    editSeries(i);
            }
        });
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addWidget(m_chart);
}

void TfrmLapChartGraph::buildMenu()
{
    QMenu *menu = popupMenu();
    // These two items are renamed before ArrangePopup runs: it takes items over by name, and under
    // their old names they would be among the items deleted below.
    if (QAction *image = item(u"mnuCopyGraphicToClipboard"_s))
        image->setObjectName(u"mnuCopyImageToClipboard"_s);
    if (QAction *copy = item(u"mnuCopytoClipboard"_s))
        copy->setObjectName(u"mnuCopyToClipboard"_s);
    // The frame's items this window has no use for go.
    for (auto &[name, action] : ArrangePopup(this, menu, GraphMenu))
        delete action;
    QAction *all = item(u"mnuAllClasses"_s);
    auto *classes = qobject_cast<QMenu *>(all->parent());
    // setChecked emits toggled but not triggered, so checking the items from inside this handler
    // does not run it again.
    connect(all, &QAction::triggered, this, [classes, all] {
        // Every class is checked, then All Classes itself is not.
        for (QAction *one : classes->actions())
            one->setChecked(true);
        all->setChecked(false);
    });
    // windowSetUp hides this entry once; hiding it at every opening keeps it out of the popup even
    // if it was made visible in between.
    connect(menu, &QMenu::aboutToShow, this, [this] { item(u"mnuClasses"_s)->setVisible(false); });

    // Replaces whatever this window had connected to the item's triggered signal, the frame's own
    // handling included, so that one click runs one handler. Connections to other receivers stay.
    const auto command = [this](const QString &name, void (TfrmLapChartGraph::*handler)()) {
        QAction *action = item(name);
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, handler);
    };
    command(u"mnuAddCar"_s, &TfrmLapChartGraph::AddCar);
    command(u"mnuAllCars"_s, &TfrmLapChartGraph::AddAllCars);
    // The check mark has already changed when triggered arrives, so the cars added here take the
    // new setting. Lines already in the chart keep the kind of position they were added with.
    command(u"mnuExcludeOtherClasses"_s, &TfrmLapChartGraph::AddAllCars);
    command(u"mnuClearAll"_s, &TfrmLapChartGraph::ClearAllCars);
    command(u"mnuRefresh"_s, &TfrmLapChartGraph::RefreshChart);
    command(u"mnuPrint"_s, &TfrmLapChartGraph::mnuPrintClick);
    command(u"mnuCopyImageToClipboard"_s, &TfrmLapChartGraph::CopyImageToClipboard);
    command(u"mnuCopyToClipboard"_s, &TfrmLapChartGraph::CopyToClipboard);
    // The menu has no clicked line to go by, so the editor opens at the first one; with an empty
    // chart editSeries returns at once.
    connect(item(u"mnuChartEditor"_s), &QAction::triggered, this, [this] { editSeries(0); });
}

void TfrmLapChartGraph::windowSetUp()
{
    // The name is kept because saveOnDestroy may run when the main window can no longer be asked
    // for it.
    m_settingsFile = m_main.ProgramSettingsFileName();
    item(u"mnuExcludeOtherClasses"_s)->setVisible(false);
    item(u"mnuClasses"_s)->setVisible(false);
}

int TfrmLapChartGraph::lineCount() const
{
    return m_chart->graphCount();
}

QString TfrmLapChartGraph::seriesName(int index) const
{
    return index >= 0 && index < seriesCount() ? m_series[size_t(index)].Name : QString();
}

// Returns a copy of what the chart holds, in lap order, not a fresh read of the database. An index
// out of range gives an empty list, the same as a line without points.
std::vector<LapChartPoint> TfrmLapChartGraph::seriesPoints(int index) const
{
    std::vector<LapChartPoint> points;
    if (index < 0 || index >= seriesCount())
        return points;
    const QSharedPointer<QCPGraphDataContainer> data = m_series[size_t(index)].Graph->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        points.push_back({it->key, it->value});
    return points;
}

bool TfrmLapChartGraph::seriesClassPositions(int index) const
{
    return index >= 0 && index < seriesCount() && m_series[size_t(index)].ClassPositions;
}

// The title is the one set in the editor and stays empty while the legend shows the series' name;
// legendText gives the text really shown. An index out of range gives a default look.
TfrmLapChartGraph::SeriesLook TfrmLapChartGraph::seriesLook(int index) const
{
    SeriesLook look;
    if (index < 0 || index >= seriesCount())
        return look;
    const Series &series = m_series[size_t(index)];
    look.Title = series.Title;
    look.Color = series.Graph->pen().color();
    look.PenWidth = int(series.Graph->pen().widthF());
    look.Visible = series.Graph->visible();
    return look;
}

QString TfrmLapChartGraph::legendText(int index) const
{
    return index >= 0 && index < seriesCount() ? m_series[size_t(index)].Graph->name() : QString();
}

QRect TfrmLapChartGraph::legendRect(int index) const
{
    if (index < 0 || index >= seriesCount())
        return {};
    // The legend is laid out when the chart is drawn.
    m_chart->replot(QCustomPlot::rpImmediateRefresh);
    // The rectangle is in the chart widget's coordinates. It is empty when the line has no legend
    // entry or the entry is hidden.
    const QCPPlottableLegendItem *entry
        = m_chart->legend->itemWithPlottable(m_series[size_t(index)].Graph);
    return entry && entry->visible() ? entry->outerRect() : QRect();
}

void TfrmLapChartGraph::setSeriesLook(int index, const SeriesLook &look)
{
    if (index < 0 || index >= seriesCount())
        return;
    Series &series = m_series[size_t(index)];
    series.Title = look.Title;
    // Clearing the title brings the series' name back into the legend. The name itself never
    // changes here, because addSeries and the editor recognise a line by it.
    series.Graph->setName(look.Title.isEmpty() ? series.Name : look.Title);
    // The limits match the editor's spin box, so a width of 0 from another caller becomes 1 and 50
    // becomes 20.
    series.Graph->setPen(QPen(look.Color, std::clamp(look.PenWidth, 1, 20)));
    series.Graph->setVisible(look.Visible);
    m_chart->replot();
}

void TfrmLapChartGraph::editSeries(int index)
{
    if (index < 0 || index >= seriesCount())
        return;
    // The editor works on copies of every line's look and hands them to the chart on OK; it does
    // not block, so the refreshes go on while it is open.
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(u"ChartEditor"_s);
    dialog->setWindowTitle(u"Lap Chart Editor"_s);
    auto *form = new QFormLayout(dialog);
    auto *which = new QComboBox(dialog);
    which->setObjectName(u"cbxSeries"_s);
    for (const Series &series : m_series)
        which->addItem(series.Name);
    auto *title = new QLineEdit(dialog);
    title->setObjectName(u"edtTitle"_s);
    auto *color = new QPushButton(dialog);
    color->setObjectName(u"btnColor"_s);
    auto *width = new QSpinBox(dialog);
    width->setObjectName(u"spnPenWidth"_s);
    width->setRange(1, 20);
    auto *visible = new QCheckBox(dialog);
    visible->setObjectName(u"chkVisible"_s);
    form->addRow(u"Series"_s, which);
    form->addRow(u"Title"_s, title);
    form->addRow(u"Colour"_s, color);
    form->addRow(u"Pen width"_s, width);
    form->addRow(u"Visible"_s, visible);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    struct EditorState
    {
        std::vector<SeriesLook> looks;
        // The series' names when the editor opened: a Clear All meanwhile leaves nothing to set.
        QStringList names;
        int shown = 0;
    };
    // The handlers below run after editSeries has returned, as open() does not wait. Each holds
    // its own share of the state, which therefore lives as long as the dialog's connections.
    auto state = std::make_shared<EditorState>();
    for (int i = 0; i < seriesCount(); ++i) {
        state->looks.push_back(seriesLook(i));
        state->names.append(seriesName(i));
    }
    // Makes line i the shown one and fills the fields from its stored look. Whatever was typed for
    // the line shown before is lost unless keepLook has run first.
    const auto showLook = [=](int i) {
        state->shown = i;
        const SeriesLook &look = state->looks[size_t(i)];
        title->setText(look.Title);
        color->setText(look.Color.name());
        color->setStyleSheet(u"background-color: %1"_s.arg(look.Color.name()));
        width->setValue(look.PenWidth);
        visible->setChecked(look.Visible);
    };
    // Stores the fields into the look of the shown line. The colour is left out, since the picker
    // writes it straight into the look.
    const auto keepLook = [=] {
        SeriesLook &look = state->looks[size_t(state->shown)];
        look.Title = title->text();
        look.PenWidth = width->value();
        look.Visible = visible->isChecked();
    };
    connect(color, &QPushButton::clicked, dialog, [=] {
        auto *picker = new QColorDialog(state->looks[size_t(state->shown)].Color, dialog);
        picker->setObjectName(u"ColorDialog"_s);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        connect(picker, &QColorDialog::colorSelected, dialog, [=](const QColor &chosen) {
            if (!chosen.isValid())
                return;
            // showLook below refills every field, so a title or width typed but not yet stored has
            // to be kept first.
            keepLook();
            state->looks[size_t(state->shown)].Color = chosen;
            showLook(state->shown);
        });
        picker->open();
    });
    // The editor opens at the clicked line before the switch is wired: a switch keeps the
    // fields of the line shown before, and there is none yet.
    which->setCurrentIndex(index);
    showLook(index);
    connect(which, &QComboBox::currentIndexChanged, dialog, [=](int i) {
        if (i < 0)
            return;
        // state->shown still names the line being left, so the fields go to that line before
        // showLook moves on to the new one.
        keepLook();
        showLook(i);
    });
    connect(dialog, &QDialog::accepted, this, [=, this] {
        // The line on show has its last edits only in the fields; the other lines were stored when
        // the user switched away from them.
        keepLook();
        // The list may have grown, shrunk or been refilled while the editor was open, so both
        // index and name must match. If the editor opened on cars 5 and 12 and the chart now holds
        // only 12, index 0 no longer has the name of car 5 and nothing is set.
        for (int i = 0; i < int(state->looks.size()) && i < seriesCount(); ++i) {
            if (seriesName(i) == state->names[i])
                setSeriesLook(i, state->looks[size_t(i)]);
        }
    });
    dialog->open();
}

// One answer may name several cars. Each goes through AddToLapChart, with its own read and redraw;
// a cancelled question changes nothing.
void TfrmLapChartGraph::AddCar()
{
    const std::optional<QString> answer
        = AskText({u"Car to add to Lap Chart"_s, u"Car to Add to Lap Chart"_s, QString()});
    if (!answer)
        return;
    for (const QString &car : LapChartCarsToAdd(*answer))
        AddToLapChart(car);
}

void TfrmLapChartGraph::AddAllCars()
{
    QStringList cars;
    {
        // The lock covers only the copying of the list: addSeries takes InputLock itself for each
        // car, and the database read that follows should not hold up the feed.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        cars = LapChartStandingCars(m_main.session().model());
    }
    // addSeries only appends, so the new lines are those from this index on. With 3 lines in the
    // chart and 2 cars added, entries 3 and 4 are read; with none added, readLines returns at
    // once.
    const size_t before = m_series.size();
    for (const QString &car : cars)
        addSeries(car);
    readLines(before);
    rescale();
}

// Adds one car and reads its points straight away. A car already in the chart is not read again,
// but the chart is still rescaled and redrawn.
void TfrmLapChartGraph::AddToLapChart(const QString &number)
{
    if (addSeries(number)) {
        Series &series = m_series.back();
        std::vector<LapChartPoint> points;
        try {
            points = ReadLapChartSeries(m_main.session().database().connection(), series.Number,
                sessionCode(), series.ClassPositions);
        } catch (const std::exception &) {
            points.clear(); // no database or a failed read: the line starts empty
        }
        setPoints(series, points);
    }
    rescale();
}

// Adds an empty line and returns true, or returns false if a line of that name exists. It neither
// reads points nor redraws: the caller has to fill the line and then call rescale.
bool TfrmLapChartGraph::addSeries(const QString &number)
{
    const QString name = LapChartSeriesName(number);
    const bool known = std::any_of(
        m_series.begin(), m_series.end(), [&name](const Series &s) { return s.Name == name; });
    if (known)
        return false;
    Series series;
    series.Name = name;
    series.Number = number.trimmed();
    const QAction *exclude = item(u"mnuExcludeOtherClasses"_s);
    // The choice is stored with the line, and later refreshes read the same kind of position
    // whatever the menu item says by then.
    series.ClassPositions = exclude && exclude->isChecked();
    std::optional<TColor> own;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        own = LapChartCarColor(m_main.session().model(), series.Number);
    }
    // The index is the number of lines already there, counting those with a colour of their own.
    // The palette has 15 entries, so the 16th line (15 % 15 = 0) starts again at the first.
    const TColor color = own ? *own : GraphPalette[m_series.size() % std::size(GraphPalette)];
    series.Graph = m_chart->addGraph();
    series.Graph->setName(name);
    series.Graph->setPen(QPen(toQColor(color), 3));
    series.Graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    // The chart owns the graph and the series only points to it, so copying a series or growing
    // the vector leaves the pointer valid.
    m_series.push_back(series);
    return true;
}

// Returns a copy made under the lock. The lock is released on return, so callers can pass the code
// to a database read without holding it.
QString TfrmLapChartGraph::sessionCode() const
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return m_main.session().model().LiveSessionInfo.SessionCode;
}

// removeGraph deletes the graph, so its series is dropped right after and no entry is left
// pointing to a deleted one. The axes keep their last ranges.
void TfrmLapChartGraph::ClearAllCars()
{
    while (!m_series.empty()) {
        m_chart->removeGraph(m_series.back().Graph);
        m_series.pop_back();
    }
    m_chart->clearGraphs();
    m_chart->replot();
}

void TfrmLapChartGraph::RefreshChart()
{
    FormShow();
}

void TfrmLapChartGraph::compute()
{
    // Noted on every computation, even with no lines in the chart, because saveOnDestroy falls
    // back on it once the main window's session is gone.
    m_dockSite = dockSiteName();
    if (m_series.empty())
        return;
    readLines(0);
    rescale();
}

// Reads the lines from index from to the end in one call. Points are replaced only after the whole
// read has succeeded, so a failure never leaves some lines new and others old.
void TfrmLapChartGraph::readLines(size_t from)
{
    if (from >= m_series.size())
        return;
    std::vector<LapChartSeriesRequest> requests;
    for (size_t i = from; i < m_series.size(); ++i)
        requests.push_back({m_series[i].Number, m_series[i].ClassPositions});
    std::vector<std::vector<LapChartPoint>> lines;
    try {
        lines
            = ReadLapChartSeries(m_main.session().database().connection(), requests, sessionCode());
    } catch (const std::exception &) {
        return; // no database or a failed read: the lines stay as they were
    }
    // Results come in the order of the requests, so result i belongs to series from + i: with from
    // 3, result 0 goes to series 3.
    for (size_t i = 0; i < lines.size(); ++i)
        setPoints(m_series[from + i], lines[i]);
}

// Replaces all the line's points; an empty list empties the line. It does not redraw, so a rescale
// has to follow.
void TfrmLapChartGraph::setPoints(Series &series, const std::vector<LapChartPoint> &points)
{
    QVector<double> laps;
    QVector<double> positions;
    laps.reserve(qsizetype(points.size()));
    positions.reserve(qsizetype(points.size()));
    for (const LapChartPoint &point : points) {
        laps.append(point.Lap);
        positions.append(point.Position);
    }
    // The last argument tells the chart that the laps are already in ascending order, and it skips
    // its own sort. Points in another order would break drawing and range finding.
    series.Graph->setData(laps, positions, true);
}

// Fits both axes to the points of all lines, hidden ones included, and redraws. Lines without
// points are passed over, and if no line has any the axes stay as they are. The redraw happens in
// either case, and callers rely on it.
void TfrmLapChartGraph::rescale()
{
    bool any = false;
    QCPRange laps;
    QCPRange positions;
    for (const Series &series : m_series) {
        bool found = false;
        const QCPRange keys = series.Graph->getKeyRange(found);
        if (!found)
            continue;
        bool valuesFound = false;
        const QCPRange values = series.Graph->getValueRange(valuesFound);
        // The first line with points sets the ranges instead of widening them: a fresh QCPRange is
        // 0 to 0 and would pull lap 0 and position 0 into view.
        if (!any) {
            laps = keys;
            positions = values;
            any = true;
        } else {
            laps.expand(keys);
            positions.expand(values);
        }
    }
    if (any) {
        // The lap axis is at least one lap wide: if every point is at lap 4, it runs from 4 to 5
        // and not over an empty range.
        m_chart->xAxis->setRange(laps.lower, std::max(laps.upper, laps.lower + 1));
        // Half a position is added at both ends, so positions 1 to 12 give an axis from 0.5 to
        // 12.5.
        m_chart->yAxis->setRange(positions.lower - 0.5, positions.upper + 0.5);
    }
    m_chart->replot();
}

QString TfrmLapChartGraph::clipboardText()
{
    std::vector<LapChartSeriesText> series;
    for (int i = 0; i < seriesCount(); ++i)
        series.push_back({m_series[size_t(i)].Title, seriesPoints(i)});
    int32_t decimals = 3;
    {
        // Only the number of decimals comes from the shared model. The points were taken from the
        // chart's own data and need no lock.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    return LapChartClipboardText(series, decimals);
}

void TfrmLapChartGraph::CopyToClipboard()
{
    QGuiApplication::clipboard()->setText(clipboardText());
}

void TfrmLapChartGraph::CopyImageToClipboard()
{
    // The namespace is spelled out because this class has a member of the same name, without
    // parameters, which would hide the free function.
    vantrel::CopyToClipboard(m_chart->toPixmap().toImage());
}

void TfrmLapChartGraph::printChart(QPagedPaintDevice &device)
{
    // A painter that could not start on the device is not active, and nothing is drawn then.
    QCPPainter painter(&device);
    if (!painter.isActive())
        return;
    const QRect page(0, 0, device.width(), device.height());
    const QRect target
        = page.adjusted(int(page.width() * PrintMarginX), int(page.height() * PrintMarginY),
            -int(page.width() * PrintMarginX), -int(page.height() * PrintMarginY));
    // The chart is laid out at its size on screen and scaled onto the page, so its texts keep
    // their proportions.
    const int width = std::max(m_chart->width(), 100);
    // The lower limit keeps the divisions below from meeting a zero size when the chart has not
    // been laid out.
    const int height = std::max(m_chart->height(), 100);
    // The smaller factor fits the chart in both directions. A chart of 640 by 420 on a target of
    // 700 by 1120 gives 1.09 and 2.67; with 1.09 it fills the width and takes about 459 of the
    // height.
    const double scale = std::min(double(target.width()) / width, double(target.height()) / height);
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    // Each call switches on one more mode and leaves the other set: the chart is drawn as vectors
    // and without cached pixmaps, which would look coarse once scaled to the page.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    m_chart->toPainter(&painter, width, height);
}

void TfrmLapChartGraph::mnuPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(u"PrintDialog"_s);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printChart(printer);
}

// Called from the destructor. Without a file name, as when windowSetUp never ran, nothing is
// written.
void TfrmLapChartGraph::saveOnDestroy()
{
    // The main window's members may be gone by now: the section goes straight into the file
    // named at creation, from the window's own state.
    if (m_settingsFile.isEmpty())
        return;
    IniFile ini(m_settingsFile);
    const QString s = settingsSection();
    if (docked()) {
        ini.writeBool(s, u"Docked"_s, true);
        // The live name is asked for only while the session exists; after that the one noted by
        // the last compute serves. If it is empty, a DockSite already in the file is left alone.
        const QString site = m_sessionAlive ? dockSiteName() : m_dockSite;
        if (!site.isEmpty())
            ini.writeString(s, u"DockSite"_s, site);
    } else {
        ini.writeBool(s, u"Docked"_s, false);
        // Bounds are written only for a floating window. A docked window's geometry is relative to
        // its parent, so the last floating bounds stay in the file instead.
        WriteBoundsKeys(ini, s, geometry());
    }
    SaveMenuChecksToIniFile(popupMenu(), ini, s);
    ini.writeBool(s, u"Visible"_s, isVisible());
    ini.updateFile();
}

} // namespace vantrel

#include "moc_tfrmlapchartgraph.cpp"
