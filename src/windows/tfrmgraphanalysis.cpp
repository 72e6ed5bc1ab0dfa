// Built without QT_NO_FOREACH (see src/windows/CMakeLists.txt): the chart library's header
// still uses foreach.

#include "windows/tfrmgraphanalysis.h"

#include "analysis/graphs/chartinteraction.h"
#include "analysis/graphs/gapanalysisgraph.h"
#include "common/timetext.h"
#include "common/units.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "feed/feedlimits.h"
#include "model/carselection.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "store/sessiondatabase.h"
#include "windows/popuporder.h"
#include "windows/windowsupport.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Thirty seconds. The timer's redraw counts as asked for, so it also runs while the window is
// paused.
constexpr int WeatherTimerMs = 30000;
// The chart's look shared by every graphing window, in the data folder.
const QString ChartTemplateFile = QStringLiteral("PopUpGraph.tee");
const QString ChartSection = QStringLiteral("Chart");

AnalysisWindowTraits graphAnalysisTraits()
{
    AnalysisWindowTraits t;
    t.formName = u"frmGraphAnalysis"_s;
    t.caption = u"Graphing Analysis"_s;
    t.designSize = QSize(640, 480);
    t.formLayoutKeys = false;
    t.clampToDesktop = true;
    t.placementDefaults = QRect(0, 0, 640, 480);
    t.imageCopyCaption = u"Copy Image To Clipboard"_s;
    t.carNumberColumn = -1;
    t.sectionFromObjectName = true;
    t.visibleFromSection = true;
    return t;
}

// A car's line with each marker in its point's colour, in the order the points were added.
class GraphCurve : public QCPCurve
{
public:
    using QCPCurve::QCPCurve;

    // Runs parallel to the curve's data: entry i colours point i. showState() refills it with the
    // points on each redraw, and a point without an entry takes the pen's colour.
    std::vector<QColor> pointColors;

protected:
    // The pixel positions handed in are ignored, because they do not tell which data point each
    // belongs to. The walk over the data container keeps a running index, which finds the point's
    // colour.
    void drawScatterPlot(QCPPainter *painter, const QVector<QPointF> &, const QCPScatterStyle &style)
        const override
    {
        applyScattersAntialiasingHint(painter);
        const QRectF clip = clipRect();
        size_t i = 0;
        for (auto it = mDataContainer->constBegin(); it != mDataContainer->constEnd(); ++it, ++i) {
            const QPointF at = coordsToPixels(it->key, it->value);
            if (!clip.contains(at))
                continue;
            // The index also advances for points skipped by the clip test, so the colours stay
            // with their points when the chart shows only a part of the curve.
            const QColor color = i < pointColors.size() ? pointColors[i] : pen().color();
            QCPScatterStyle one = style;
            one.setPen(QPen(color));
            // The open circle gets an empty brush and stays hollow; the other shapes are filled
            // with the point's colour.
            one.setBrush(style.shape() == QCPScatterStyle::ssCircle ? QBrush() : QBrush(color));
            one.applyTo(painter, QPen(color));
            one.drawShape(painter, at);
        }
    }
};

// A marker outline from corners on a unit square; the chart draws a custom path at a sixth of
// the marker size per path unit, so the corners are stretched to match the built-in shapes.
QPainterPath polygonPath(std::initializer_list<QPointF> corners)
{
    QPainterPath path;
    QPolygonF polygon;
    // At marker size 9 a corner at 0.5 becomes 3 path units of 1.5 pixels each and lands 4.5
    // pixels from the centre, so the shape is 9 pixels wide.
    for (const QPointF &p : corners)
        polygon << p * 6.0;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// Turns a series' pointer into a chart marker. The image matters for CarNumberImage alone and may
// be null; a pointer value outside the cases ends as a filled disc.
QCPScatterStyle scatterFor(GraphPointer pointer, double size, const QColor &color,
    const std::shared_ptr<CarNumberImage> &image)
{
    const QPen pen(color);
    const QBrush brush(color);
    switch (pointer) {
    case GraphPointer::Circle: return {QCPScatterStyle::ssDisc, pen, brush, size};
    case GraphPointer::Triangle: return {QCPScatterStyle::ssTriangle, pen, brush, size};
    case GraphPointer::DownTriangle:
        return {QCPScatterStyle::ssTriangleInverted, pen, brush, size};
    case GraphPointer::LeftTriangle:
        return {polygonPath({{-0.5, 0}, {0.5, -0.5}, {0.5, 0.5}}), pen, brush, size};
    case GraphPointer::RightTriangle:
        return {polygonPath({{0.5, 0}, {-0.5, -0.5}, {-0.5, 0.5}}), pen, brush, size};
    case GraphPointer::Diamond: return {QCPScatterStyle::ssDiamond, pen, brush, size};
    case GraphPointer::Rectangle: return {QCPScatterStyle::ssSquare, pen, brush, size};
    case GraphPointer::Hexagon:
        return {polygonPath({{0.5, 0}, {0.25, 0.433}, {-0.25, 0.433}, {-0.5, 0},
                    {-0.25, -0.433}, {0.25, -0.433}}),
            pen, brush, size};
    case GraphPointer::Donut: return {QCPScatterStyle::ssCircle, pen, QBrush(), size};
    case GraphPointer::Cross: return {QCPScatterStyle::ssPlus, pen, brush, size};
    case GraphPointer::DiagonalCross: return {QCPScatterStyle::ssCross, pen, brush, size};
    case GraphPointer::Star: return {QCPScatterStyle::ssStar, pen, brush, size};
    // The small dot stays 2 wide whatever point size is set.
    case GraphPointer::SmallDot: return {QCPScatterStyle::ssDisc, pen, brush, 2};
    case GraphPointer::Nothing: return {QCPScatterStyle::ssNone, pen, brush, size};
    case GraphPointer::Arrow:
        return {polygonPath({{0, -0.5}, {0.5, 0}, {0.2, 0}, {0.2, 0.5}, {-0.2, 0.5}, {-0.2, 0},
                    {-0.5, 0}}),
            pen, brush, size};
    case GraphPointer::CarNumberImage: {
        QPixmap picture;
        // Without an image, or with bytes that do not decode to a picture, the car gets a square
        // marker, so its points never vanish. The picture is four times the point size high but at
        // least 12 pixels: size 3 gives 12, size 5 gives 20. Its width follows in proportion.
        if (image && picture.loadFromData(image->bytes) && !picture.isNull())
            return QCPScatterStyle(picture.scaledToHeight(std::max(int(size) * 4, 12)));
        return {QCPScatterStyle::ssSquare, pen, brush, size};
    }
    }
    return {QCPScatterStyle::ssDisc, pen, brush, size};
}

// Finds an action by object name in the menu and, since findChild searches downwards, in its
// submenus too. Returns null for an unknown name; most callers test for that.
QAction *menuItem(const QMenu *menu, const QString &name)
{
    return menu->findChild<QAction *>(name);
}

// The bottom axis with the names the points carry (timing lines, sections, laps): ticks at the
// labelled values in view, each left out where it would print over one already shown.
class PointLabelTicker : public QCPAxisTicker
{
public:
    PointLabelTicker(QCPAxis *axis, std::vector<PointLabel> labels)
        : m_axis(axis)
        , m_labels(std::move(labels))
    { }

    const std::vector<PointLabel> &labels() const { return m_labels; }

    // Gives the axis its ticks and their texts in two lists that must stay equally long. The
    // outputs for sub ticks and labels may be null, and sub ticks are always left empty because
    // only named points count.
    void generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
        QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        ticks.clear();
        if (subTicks)
            subTicks->clear();
        if (tickLabels)
            tickLabels->clear();
        const QFontMetricsF metrics(m_axis->tickLabelFont());
        // Three lists in step: entry k of each belongs to the same label in view, and inView[k] is
        // its place in m_labels. Measuring needs the axis's present range and font, so it is done
        // anew for each call.
        std::vector<size_t> inView;
        std::vector<double> centres;
        std::vector<double> widths;
        for (size_t i = 0; i < m_labels.size(); ++i) {
            if (!range.contains(m_labels[i].x))
                continue;
            inView.push_back(i);
            centres.push_back(m_axis->coordToPixel(m_labels[i].x));
            widths.push_back(metrics.horizontalAdvance(m_labels[i].text));
        }
        // The chosen indexes count the labels in view, not all labels, so they go through inView.
        // With labels 4, 5 and 6 in view, index 1 means label 5.
        for (const size_t k : ShownPointLabels(centres, widths)) {
            ticks.append(m_labels[inView[k]].x);
            if (tickLabels)
                tickLabels->append(m_labels[inView[k]].text);
        }
    }

private:
    QCPAxis *m_axis;
    std::vector<PointLabel> m_labels;
};

} // namespace

// The primary window has a slot of its own among the refresh targets and each further window joins
// the list. The destructor undoes both, so a new way of registering needs its counterpart there.
TfrmGraphAnalysis::TfrmGraphAnalysis(TfrmMain &main, bool primary, QWidget *parent)
    : AnalysisWindow(main, graphAnalysisTraits(), parent)
    , m_primary(primary)
{
    buildChart();
    buildMenu();
    buildInteraction();
    m_tmrUpdate.setObjectName(u"tmrUpdate"_s);
    m_tmrUpdate.setInterval(WeatherTimerMs);
    connect(&m_tmrUpdate, &QTimer::timeout, this, [this] { RefreshChart(true); });
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    if (m_primary)
        targets.frmGraphAnalysis = this;
    else
        targets.GraphWindows.push_back(this);
    // The destructor asks this before it touches the session, whose refresh targets can be gone
    // when the window is destroyed.
    m_sessionAlive = m_main.displayRefresh();
}

// Takes the window out of the refresh targets, which hold plain pointers: one left behind would be
// called after the window is gone. Both places are cleared without asking which one was used;
// erasing a pointer that is not in the list does nothing.
TfrmGraphAnalysis::~TfrmGraphAnalysis()
{
    if (!m_sessionAlive)
        return;
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    if (targets.frmGraphAnalysis == this)
        targets.frmGraphAnalysis = nullptr;
    std::erase(targets.GraphWindows, static_cast<RefreshTarget *>(this));
}

// Lays the chart out as a grid: the title in row 0 and a body in row 1, with the plot at its left
// and the legend column at its right. applyTitles() later slips the subtitle between title and
// body, and wrapLegend() counts on this arrangement for its height.
void TfrmGraphAnalysis::buildChart()
{
    grid()->hide();
    m_chart = new QCustomPlot(this);
    m_chart->setObjectName(u"dbcLapTimes"_s);
    // The plot stands in row 0 of a new chart. The inserted row pushes it to row 1 and frees row 0
    // for the title; further down the plot is taken out and the body put in the cell it leaves.
    m_chart->plotLayout()->insertRow(0);
    m_title = new QCPTextElement(m_chart, u"(Lap Times)"_s);
    m_chart->plotLayout()->addElement(0, 0, m_title);
    // The legend stands beside the plot, not over it: over the plot it hid the newest laps,
    // and a long field ran off the bottom.
    QCPAxisRect *plot = m_chart->axisRect();
    auto *body = new QCPLayoutGrid;
    m_chart->plotLayout()->take(plot);
    m_chart->plotLayout()->addElement(1, 0, body);
    body->addElement(0, 0, plot);
    // A new chart keeps its legend in the plot's inset layout. It is taken out there before the
    // side column gets it, since an element belongs to one layout at a time.
    plot->insetLayout()->take(m_chart->legend);
    // The legend column holds the legend at its top and an empty cell below it, so an empty
    // legend does not cap the plot's height.
    auto *side = new QCPLayoutGrid;
    // The legend's frame stands inside the chart: at the chart's edge its right line is cut.
    side->setMargins(QMargins(0, 0, 2, 2));
    body->addElement(0, 1, side);
    // A stretch factor must be above zero. At 0.001 against the plot's 1 the legend column gets
    // hardly more than the least width it needs and the plot takes the rest.
    body->setColumnStretchFactor(1, 0.001);
    side->addElement(0, 0, m_chart->legend);
    side->addElement(1, 0, new QCPLayoutElement(m_chart));
    side->setRowStretchFactor(0, 0.001);
    // Items run down a column first and go on in the next column when it is full; wrapLegend()
    // sets how many rows a column holds.
    m_chart->legend->setFillOrder(QCPLayoutGrid::foRowsFirst, false);
    m_chart->legend->setVisible(true);
    // The rows that fit depend on the chart's height and titles, so they are counted again before
    // each replot, including the one a resize brings.
    connect(m_chart, &QCustomPlot::beforeReplot, this, &TfrmGraphAnalysis::wrapLegend);
    m_chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_chart, &QCustomPlot::customContextMenuRequested, this,
        [this](const QPoint &at) { m_chartPopup->popup(m_chart->mapToGlobal(at)); });
    connect(m_chart, &QCustomPlot::mouseDoubleClick, this, [this] { showChartEditor(); });
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addWidget(m_chart);
}

// Builds the popup from the table of menu items. Each action's object name is its key: menuItem(),
// clicked() and the menu state all find it by that name, so a name changed in one place must
// change in the others.
void TfrmGraphAnalysis::buildMenu()
{
    QMenu *menu = popupMenu();
    // The frame's commands give way to the chart's own.
    for (auto &[name, action] : ArrangePopup(this, menu, {}))
        delete action;
    std::map<QString, QMenu *> submenus;
    for (const GraphMenuItem &entry : GraphMenuItems()) {
        const QString name = QString::fromUtf16(entry.name);
        const QString parentName = QString::fromUtf16(entry.parent);
        // A submenu must stand in the table before its items: at() throws for a parent that has
        // not been made yet.
        QMenu *into = parentName.isEmpty() ? menu : submenus.at(parentName);
        if (entry.kind == GraphItemKind::Separator) {
            into->addSeparator();
            continue;
        }
        QAction *action = nullptr;
        if (entry.kind == GraphItemKind::Submenu) {
            auto *sub = new QMenu(QString::fromUtf16(entry.caption), into);
            submenus[name] = sub;
            action = sub->menuAction();
            into->addAction(action);
        } else {
            action = into->addAction(QString::fromUtf16(entry.caption));
            action->setCheckable(entry.kind != GraphItemKind::Command);
            if (const QString keys = QString::fromUtf16(entry.shortcut); !keys.isEmpty()) {
                action->setShortcut(QKeySequence(keys));
                // The keys work only while the focus is in this window, so several graph windows
                // with the same shortcuts do not compete for them. For that the action must belong
                // to the window as well as to the menu, hence addAction() below.
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                addAction(action);
            }
            connect(action, &QAction::triggered, this, [this, name] { clicked(name); });
        }
        action->setObjectName(name);
    }
    // Gives the new actions the marks, visibility and enabled state that m_menuState starts with.
    writeMenu();
}

// Copies the marks from the actions into m_menuState. Only the checked mark travels this way;
// visibility and the enabled state are decided in the state and go out through writeMenu(). An
// entry without an action keeps its mark.
void TfrmGraphAnalysis::readMenu()
{
    for (const auto &[name, state] : m_menuState.items()) {
        if (const QAction *action = menuItem(popupMenu(), name))
            m_menuState.item(name).checked = action->isChecked();
    }
}

// The other direction of readMenu(). Whoever changes m_menuState must call this before the next
// readMenu(), or the actions' old marks overwrite the change.
void TfrmGraphAnalysis::writeMenu()
{
    for (const auto &[name, state] : m_menuState.items()) {
        QAction *action = menuItem(popupMenu(), name);
        if (!action)
            continue;
        // setChecked() would emit toggled; the blocker keeps the update from looking like a user's
        // change.
        const QSignalBlocker quiet(action);
        action->setChecked(state.checked);
        action->setVisible(state.visible);
        action->setEnabled(state.enabled);
    }
}

// Runs a menu click. Commands and options with a method of their own are sent there and end the
// call; a few marks need no step at all; whatever remains goes by name to toggleChartMenuItem().
void TfrmGraphAnalysis::clicked(const QString &name)
{
    QAction *action = menuItem(popupMenu(), name);
    // Qt has already flipped a checkable action when triggered arrives, so this stores the mark as
    // it is after the click.
    readMenu();
    if (name == u"mnuCustomCarList"_s)
        return EditCarList();
    if (name == u"mnuSynchronizeCarList"_s)
        return SynchronizeCarList(true);
    if (name == u"mnuExtrapolateLaps"_s)
        return SetExtrapolateLaps();
    if (name == u"mnuTimeRange"_s)
        return mnuTimeRangeClick();
    if (name == u"mnuBaseLapColor"_s)
        return setBaseLapColor();
    if (name == u"mnuLineWidth"_s)
        return setLineWidth(true);
    if (name == u"mnuPointSize"_s)
        return setPointSize(true);
    if (name == u"mnuChartEditor"_s)
        return showChartEditor();
    if (name == u"mnuCopyImageToClipboard"_s)
        return CopyImageToClipboard();
    if (name == u"mnuPrint"_s)
        return mnuPrintClick();
    if (name == u"mnuSetMinMax"_s)
        return SetMinMax(true);
    if (name == u"mnuSaveSettings"_s)
        return SaveChartSettings();
    if (name == u"mnuLoadSettings"_s)
        return LoadChartSettings();
    if (name == u"mnuCopyDatatoClipboard"_s)
        return CopyDatatoClipboard();
    if (name == u"mnuSaveCSV"_s)
        return SaveCSV();
    if (name == u"mnuStayOnTop"_s || name == u"mnuHideBorders"_s)
        return toggleMenuItem();
    if (name == u"mnuDarkMode"_s)
        return togglDarkMode();
    if (name == u"mnuTest"_s)
        return mnuTestClick();
    if (name == u"mnuAddVirtualCar"_s)
        return AddVirtualCar();
    // For these the mark is all there is: readMenu() has stored it, and code that looks at it
    // finds it at its next run. The click itself draws nothing.
    static const std::set<QString> withoutHandler {u"mnuLockScale"_s, u"mnuGapAtEachLine"_s,
        u"mnuUseCarNumberImages"_s, u"mnuTODFilter"_s, u"mnuPause"_s,
        u"mnuGapToClassLeaderAnalysis"_s, u"mnuAmbientTemp"_s, u"mnuTrackTemp"_s, u"mnuPressure"_s,
        u"mnuHumidity"_s, u"mnuWindSpeed"_s, u"mnuWindDirection"_s};
    if (withoutHandler.contains(name))
        return;
    // The handler applies the click's mark itself: the action's own toggle is undone first.
    if (action && action->isCheckable())
        m_menuState.item(name).checked = !action->isChecked();
    toggleChartMenuItem(name);
}

// ToggleChartMenuItem() changes the menu state and returns what else is due; this method then
// carries it out on the chart, the lists and the prompts and redraws. An empty sender means no
// click: windowSetUp() uses it to bring the chart in line with the loaded marks.
void TfrmGraphAnalysis::toggleChartMenuItem(const QString &sender)
{
    QString runType;
    {
        // Only the run type is copied under the lock. The prompts further down wait for the user,
        // and holding InputLock across them would keep the feed waiting too.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        runType = m_main.session().model().LiveSessionInfo.RunType;
    }
    const GraphMenuResult r = ToggleChartMenuItem(m_menuState, sender, runType, windowTitle());
    writeMenu();
    if (r.axesAutomatic) {
        m_chart->xAxis->rescale();
        m_chart->yAxis->rescale();
    }
    if (r.weatherTitles) {
        m_title->setText(u"Weather"_s);
        m_state.axes.subTitle.clear();
        m_chart->xAxis->setLabel(QString());
        m_chart->yAxis->setLabel(QString());
        // The redraw shows the chart state's titles: they change with the chart's.
        m_state.axes.chartTitle = u"Weather"_s;
        m_state.axes.bottomTitle.clear();
        m_state.axes.leftTitle.clear();
    }
    if (r.fillSections) {
        QMenu *sections = menuItem(popupMenu(), u"mnuSelectSection"_s)->menu();
        // Held to the end of this block, because track refers into the model and its sections are
        // read in both loops.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const TTrackData &track = m_main.session().model().TrackData;
        // The track's own sections in the order a car runs them, then the pit lane's: the track
        // model keeps them in the order of their start lines, the lane's among the track's.
        std::vector<int64_t> order;
        // Two passes over the list, first the sections without a P in their type, then those with
        // one. Types S, P, S at places 0, 1, 2 give the order 0, 2, 1.
        for (const bool pitLane : {false, true}) {
            for (int64_t i = 0; i < track.SectionList.length(); ++i) {
                if (track.SectionList[i].SectionType.contains(u'P') == pitLane)
                    order.push_back(i);
            }
        }
        for (const int64_t i : order) {
            const TSectionData &section = track.SectionList[i];
            const QString alias = section.Alias.isEmpty() ? section.Name : section.Alias;
            const QString name = SectionItemName(alias);
            // Sections that already have an item are passed over, so filling again adds only new
            // ones. Two sections whose aliases give the same item name share the first one's item.
            if (name.isEmpty() || menuItem(popupMenu(), name))
                continue;
            // The caption is the alias itself: draw() passes the checked item's text on as the
            // selected section, so decorating the caption would change what is selected.
            QAction *item = sections->addAction(alias);
            item->setObjectName(name);
            item->setCheckable(true);
            m_menuState.addSection(name);
            connect(item, &QAction::triggered, this, [this, name] {
                readMenu();
                toggleChartMenuItem(name);
            });
        }
    }
    if (r.lapBehindLeader) {
        // Three cases: no value leaves the list alone, true adds the entry unless it is already
        // there, and false removes it wherever it occurs.
        if (*r.lapBehindLeader && !VirtualCarList.contains(u"L"_s)) {
            VirtualCarList.append(u"L"_s);
            SortVirtualCarList(VirtualCarList);
        } else if (!*r.lapBehindLeader) {
            VirtualCarList.removeAll(u"L"_s);
        }
    }
    if (r.trimSeries)
        TrimSeries();
    setWindowTitle(r.caption);
    for (const GraphPrompt prompt : r.prompts)
        askPrompt(prompt);
    if (r.bottomAutomatic)
        m_chart->xAxis->rescale();
    if (r.clearAllCars)
        ClearAllCars();
    // draw() begins by reading the marks back from the actions, so the state has to be on the
    // actions before the redraw, or the changes made above would be lost.
    writeMenu();
    // With an empty sender the redraw does not count as asked for, and a paused window then only
    // shows its paused caption.
    RefreshChart(!sender.isEmpty());
    if (r.startTimer)
        m_tmrUpdate.start(WeatherTimerMs);
}

// Asks for one value and stores it in the field draw() reads later. A cancelled dialog leaves the
// value as it was; the redraw is left to the caller, which may ask several prompts in a row.
void TfrmGraphAnalysis::askPrompt(GraphPrompt prompt)
{
    const auto toInt = [](const QString &text, int32_t &value) {
        bool ok = false;
        // On text that is no whole number value stays untouched and the result is false, so a
        // caller may pass the field itself.
        const int32_t read = text.trimmed().toInt(&ok);
        if (ok)
            value = read;
        return ok;
    };
    switch (prompt) {
    case GraphPrompt::AverageLaptime: {
        int32_t unit = 1;
        int32_t decimals = 3;
        {
            const QMutexLocker lock(&m_main.session().input().InputLock);
            // Times are kept in units of which TimeUnit make a millisecond. The floor of 1 keeps a
            // session without a unit from dividing by zero below.
            unit = std::max(m_main.session().model().LiveSessionInfo.TimeUnit, 1);
            decimals = m_main.session().model().LiveSessionInfo.Decimals;
        }
        // With a unit of 10 a stored 925000 is shown as 92.5 seconds, and a typed 92.5 is turned
        // back into 925000.
        const QString current = FixedSecondsText(AverageLaptimeOverride / 1000.0 / unit, 6, decimals);
        if (const auto answer = AskText({u"Set Average Laptime"_s,
                u"Average Laptime to use. Enter 0 to reset."_s, current})) {
            bool ok = false;
            const double seconds = answer->trimmed().toDouble(&ok);
            if (ok && std::abs(seconds) < 1e6)
                AverageLaptimeOverride = int32_t(std::nearbyint(seconds * 1000.0 * unit));
        }
        break;
    }
    case GraphPrompt::BaseLap: {
        if (const auto car = AskText({u"Base Lap Car Number"_s,
                u"Base Lap Car Number: "_s + BaseLapCar, BaseLapCar}))
            BaseLapCar = *car;
        const QString lap = QString::number(BaseLapNumber);
        if (const auto answer = AskText(
                {u"Base Lap Lap Number"_s, u"Base Lap Lap Number: "_s + lap, lap}))
            toInt(*answer, BaseLapNumber);
        break;
    }
    case GraphPrompt::CompareLap: {
        const QString lap = QString::number(CompareLapNumber);
        if (const auto answer = AskText(
                {u"Compare Lap Lap Number"_s, u"Compare Lap Lap Number: "_s + lap, lap}))
            toInt(*answer, CompareLapNumber);
        break;
    }
    case GraphPrompt::MaxLaps: {
        const QString current = QString::number(MaxLapsToGraph);
        // Cancelling yields the current count as the answer, so it takes the same path as a typed
        // one, changes nothing and shows no error.
        const QString answer
            = AskText({u"Laps to Graph"_s, u"Number of Laps to Graph"_s, current}).value_or(current);
        // Starts from the present count, and only a readable answer replaces it. The lower limit
        // is -1, so a typed -5 is stored as -1.
        int32_t laps = MaxLapsToGraph;
        const bool ok = toInt(answer, laps);
        // A typed count never exceeds the laps a feed can carry.
        if (ok)
            MaxLapsToGraph = std::clamp(laps, -1, MaxFeedLaps);
        menuItem(popupMenu(), u"mnuMaxLaps"_s)
            ->setText(u"Max Laps ["_s + QString::number(MaxLapsToGraph) + u']');
        if (!ok)
            ShowUserMessage(
                UserMessageKind::Error, u"'"_s + answer + u"' is not a valid integer value"_s);
        break;
    }
    case GraphPrompt::CompareCar:
        if (const auto answer = AskText({u"Compare Car"_s, u"Compare Car"_s, CompareCar}))
            CompareCar = answer->trimmed();
        menuItem(popupMenu(), u"mnuvsSpecificCar"_s)->setText(u"vs Car #"_s + CompareCar);
        break;
    }
}

bool TfrmGraphAnalysis::currentLap() const
{
    const QAction *current = menuItem(popupMenu(), u"mnuCompareCurrentLap"_s);
    return current && current->isChecked();
}

// A paused window keeps its drawing and only has its caption marked. A window that is hidden, or
// docked where it is not seen, skips the work altogether.
void TfrmGraphAnalysis::refresh()
{
    if (!isVisible() || (docked() && !SeenWhereDocked(*this)))
        return;
    const QAction *pause = menuItem(popupMenu(), u"mnuPause"_s);
    if (pause && pause->isChecked()) {
        setWindowTitle(PausedCaption(windowTitle()));
        return;
    }
    AnalysisWindow::refresh();
}

// Same as refresh() but without the look at the pause mark, so a paused window is brought up to
// date as well.
void TfrmGraphAnalysis::refreshAsked()
{
    if (!isVisible() || (docked() && !SeenWhereDocked(*this)))
        return;
    AnalysisWindow::refresh();
}

// Draws at once instead of going through refresh(). With withSender true the pause mark is passed
// over, as for a menu click or the timer; without it a paused window only gets its caption.
void TfrmGraphAnalysis::RefreshChart(bool withSender)
{
    if (!isVisible() || (docked() && !SeenWhereDocked(*this)))
        return;
    const QAction *pause = menuItem(popupMenu(), u"mnuPause"_s);
    if (!withSender && pause && pause->isChecked()) {
        setWindowTitle(PausedCaption(windowTitle()));
        return;
    }
    draw();
}

void TfrmGraphAnalysis::compute()
{
    // A count above zero implies the option, so the item is checked first: draw() takes its
    // options from the menu marks and would otherwise leave extrapolation out.
    if (item(u"mnuExtrapolateLaps"_s) && ExtrapolateLaps > 0)
        item(u"mnuExtrapolateLaps"_s)->setChecked(true);
    draw();
}

// One full redraw in three steps: gather the options from menu and fields, let RefreshChartPass()
// fill m_state from the model under the lock, then put m_state on the chart without it.
void TfrmGraphAnalysis::draw()
{
    // A redraw asked for while one is running is dropped, not queued. The flag is cleared only on
    // the last line, so a return added in between would stop the chart from ever drawing again.
    if (m_inRedraw)
        return;
    m_inRedraw = true;
    readMenu();
    GraphOptions options;
    ReadGraphMarks(m_menuState, options);
    options.MaxLapsToGraph = MaxLapsToGraph;
    options.TimeRangeMin = TimeRangeMin;
    options.TimeRangeMax = TimeRangeMax;
    options.GraphLineWidth = GraphLineWidth;
    options.GraphPointSize = GraphPointSize;
    options.BaseLapCar = BaseLapCar;
    options.BaseLapNumber = BaseLapNumber;
    options.CompareLapNumber = CompareLapNumber;
    if (const QAction *sections = menuItem(popupMenu(), u"mnuSelectSection"_s);
        sections && sections->menu()) {
        // With several section items checked the last one counts.
        for (const QAction *section : sections->menu()->actions()) {
            if (section->isChecked())
                options.SelectedSection = section->text();
        }
    }
    options.ExtrapolateLaps = ExtrapolateLaps;
    options.CompareCar = CompareCar;
    options.AverageLaptimeOverride = AverageLaptimeOverride;
    options.VirtualCarList = VirtualCarList;
    // A brush without a style still reports black as its colour, so the style is tested too;
    // otherwise a chart with no background would count as a black one.
    const QBrush &back = m_chart->axisRect()->backgroundBrush();
    options.blackChart = back.style() != Qt::NoBrush && back.color() == QColor(Qt::black);
    // A value axis with a fixed end drops the points beyond it.
    options.leftAxisAutomatic = !m_leftEnds.min && !m_leftEnds.max;
    // An end that is not fixed becomes infinite, so comparing a point with it drops nothing on
    // that side.
    options.leftAxisMin = m_leftEnds.min.value_or(-std::numeric_limits<double>::infinity());
    options.leftAxisMax = m_leftEnds.max.value_or(std::numeric_limits<double>::infinity());
    {
        // Read again at every redraw, so a colour changed in the settings shows at the next one. A
        // missing key keeps the default that options already holds.
        const IniFile ini(m_main.ProgramSettingsFileName());
        options.AlternateTireColor
            = ini.readInteger(u"TrackMap"_s, u"AlternateTireColor"_s, options.AlternateTireColor);
    }
    GraphPassResult result;
    {
        // The model is read here only; painting below works on the copied series.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        // The pass also uses the session's two database connections, so the lock covers those
        // reads as well as the model.
        result = RefreshChartPass(m_main.session().model(), options, CarList, m_state,
            m_main.session().database().connection(), {},
            m_main.session().database().weatherConnection());
    }
    // Marks set by the pass go to the actions straight away, since the next draw() reads the
    // actions back into the state.
    if (result.checkSynchronize) {
        m_menuState.checkRadio(u"mnuSynchronizeCarList"_s);
        writeMenu();
    }
    if (!m_state.checkedByPass.isEmpty()) {
        // The exchange empties the list as it is read, so each mark is applied once and does not
        // override the user's choice at later redraws.
        for (const QString &name : std::exchange(m_state.checkedByPass, {}))
            m_menuState.checkRadio(name);
        writeMenu();
    }
    showState();
    m_inRedraw = false;
}

// The index counts the series in m_state, not the chart's own plottables. Null for an index out of
// range and for a series that has not been put on the chart yet.
QCPAbstractPlottable *TfrmGraphAnalysis::plottable(int index) const
{
    if (index < 0 || size_t(index) >= m_state.series.size())
        return nullptr;
    const auto found = m_plottables.find(m_state.series[size_t(index)].id);
    return found == m_plottables.end() ? nullptr : found->second;
}

int TfrmGraphAnalysis::plottableCount() const
{
    return m_chart->plottableCount();
}

int TfrmGraphAnalysis::pointCount(int index) const
{
    QCPAbstractPlottable *p = plottable(index);
    return p && p->interface1D() ? p->interface1D()->dataCount() : 0;
}

QString TfrmGraphAnalysis::plottableName(int index) const
{
    const QCPAbstractPlottable *p = plottable(index);
    return p ? p->name() : QString();
}

QString TfrmGraphAnalysis::chartTitle() const
{
    return m_title->text();
}

QString TfrmGraphAnalysis::chartSubTitle() const
{
    return m_subTitle ? m_subTitle->text() : QString();
}

// Brings the chart in line with m_state.series, matched by series id: plottables whose series is
// gone are removed, known ones get new data, and new ids get a new plottable. Titles, axes and
// legend follow once the data is in place.
void TfrmGraphAnalysis::showState()
{
    std::set<int64_t> ids;
    for (const GraphSeries &series : m_state.series)
        ids.insert(series.id);
    for (auto it = m_plottables.begin(); it != m_plottables.end();) {
        if (ids.contains(it->first)) {
            ++it;
            continue;
        }
        // removePlottable() also deletes the object, so the map entry has to go right after it.
        // erase() returns the next entry, which is why the loop steps forward only for those it
        // keeps.
        m_chart->removePlottable(it->second);
        it = m_plottables.erase(it);
    }
    std::shared_ptr<CarNumberImage> noImage;
    // One bottom axis for every series: times of day of bars and curves meet on it.
    const bool timeAxis = bottomIsTime();
    // Points carry times as fractions of a day, while the chart's time ticker counts seconds: 0.5
    // becomes 43200. applyAxes() scales the fixed axis ends by the same rule, and the two must
    // stay alike.
    const double scale = timeAxis ? SecondsPerDay : 1.0;
    // The bars share one width: four bar series get 0.2 each out of 0.8 axis units, or 15 seconds
    // each out of 60 on a time axis.
    int barCount = 0;
    for (const GraphSeries &series : m_state.series)
        barCount += series.kind == GraphSeriesKind::Bar ? 1 : 0;
    if (!m_bars)
        m_bars = new QCPBarsGroup(m_chart);
    for (const GraphSeries &series : m_state.series) {
        // A reference into the map: a new id starts as null, and the assignment in either branch
        // below stores the new plottable there.
        QCPAbstractPlottable *&plottable = m_plottables[series.id];
        const QColor color = toQColor(series.color);
        if (series.kind == GraphSeriesKind::Bar) {
            // The cast relies on a series id keeping its kind, bar or curve, for as long as its
            // plottable lives.
            auto *bars = plottable ? static_cast<QCPBars *>(plottable)
                                   : new QCPBars(m_chart->xAxis, m_chart->yAxis);
            plottable = bars;
            // The cars' bars of one lap or section stand side by side.
            bars->setWidth((timeAxis ? 60.0 : 0.8) / std::max(barCount, 1));
            if (bars->barsGroup() != m_bars)
                bars->setBarsGroup(m_bars);
            QVector<double> keys;
            QVector<double> values;
            for (const GraphPoint &point : series.points) {
                keys.append(point.x * scale);
                values.append(point.y);
            }
            bars->setData(keys, values);
            bars->setBrush(color);
        } else {
            auto *curve = plottable ? static_cast<GraphCurve *>(plottable)
                                    : new GraphCurve(m_chart->xAxis, m_chart->yAxis);
            plottable = curve;
            QVector<double> t;
            QVector<double> keys;
            QVector<double> values;
            curve->pointColors.clear();
            for (const GraphPoint &point : series.points) {
                // The curve parameter is just the point's number, 0, 1, 2 and so on. The line
                // therefore joins the points in the order they were added, even where x steps
                // back.
                t.append(double(t.size()));
                keys.append(point.x * scale);
                values.append(point.y);
                curve->pointColors.push_back(toQColor(point.color));
            }
            // The last argument promises data sorted by t, which the running number guarantees.
            // Sorting would also break the match with pointColors.
            curve->setData(t, keys, values, true);
            const bool line = series.kind == GraphSeriesKind::Line && !series.transparent
                && series.lineVisible;
            curve->setLineStyle(line ? QCPCurve::lsLine : QCPCurve::lsNone);
            std::shared_ptr<CarNumberImage> image;
            if (series.pointer == GraphPointer::CarNumberImage) {
                // The series knows only the car's number, so its picture is looked up in the
                // model. draw() has released the lock of the pass by now, and this one ends with
                // the block; the shared pointer keeps the picture alive afterwards.
                const QMutexLocker lock(&m_main.session().input().InputLock);
                const ArrayOfCompetitors &cars = m_main.session().model().ViewCompetitors;
                for (int64_t i = 0; i < cars.length(); ++i) {
                    if (cars[i].Number == series.number)
                        image = cars[i].CarImage;
                }
            }
            curve->setScatterStyle(series.pointsVisible
                    ? scatterFor(series.pointer, series.pointSize, color, image)
                    : QCPScatterStyle(QCPScatterStyle::ssNone));
        }
        // Set on each redraw, because a reused plottable may have to change sides when its series
        // does.
        plottable->setValueAxis(series.rightAxis ? m_chart->yAxis2 : m_chart->yAxis);
        QPen pen(color);
        pen.setWidth(std::max(series.penWidth, 0));
        plottable->setPen(pen);
        plottable->setName(series.title);
    }
    // Built anew each time, so the legend follows the order of the series and not the order in
    // which their plottables were first made.
    m_chart->legend->clearItems();
    for (const GraphSeries &series : m_state.series)
        m_plottables[series.id]->addToLegend();
    // The titles come before the axes, because applyAxes() scales the right axis only if
    // applyTitles() has made it visible. Both need the plottables filled and on their axes, and
    // the single replot at the end draws everything together.
    applyTitles();
    applyAxes();
    placeBackdrop();
    m_chart->replot();
}

// Works out how many legend rows fit under the titles and lets further items start a new column.
// It runs before each replot and uses the sizes of the last layout.
void TfrmGraphAnalysis::wrapLegend()
{
    QCPLegend *legend = m_chart->legend;
    const QCPAbstractLegendItem *first = legend->itemCount() > 0 ? legend->item(0) : nullptr;
    if (!first)
        return;
    // The legend's cell is the chart's height below the titles (as last laid out); n rows take
    // n item heights and n - 1 spacings.
    const int spacing = legend->rowSpacing();
    // Laid out, an item may stand a pixel higher than it asks for.
    const int rowHeight
        = std::max(first->minimumOuterSizeHint().height(), first->outerRect().height()) + spacing;
    // The extra spacing makes up for the last row having none below it. With 200 pixels free,
    // items of 18 and a spacing of 2, 202 / 20 gives 10 rows, which take 10 * 18 + 9 * 2 = 198.
    int height = m_chart->viewport().height() - legend->margins().top() - legend->margins().bottom()
        + spacing;
    for (const QCPTextElement *title : {m_title, m_subTitle}) {
        if (title)
            height -= title->outerRect().height() + m_chart->plotLayout()->rowSpacing();
    }
    // At least one row is kept, however low the window, and the inner floor rules out a division
    // by zero.
    const int rows = std::max(1, height / std::max(1, rowHeight));
    // The items are rearranged only when the count changes, so an ordinary replot does not lay the
    // legend out again.
    if (legend->wrap() != rows) {
        legend->setWrap(rows);
        legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
    }
}

void TfrmGraphAnalysis::applyTitles()
{
    const GraphAxes &a = m_state.axes;
    m_title->setText(a.chartTitle);
    // The subtitle has a row of its own only while it has a text.
    if (a.subTitle.isEmpty() != !m_subTitle) {
        // Reached only when text and element disagree: an element without a text is taken away, a
        // text without an element gets one.
        QCPLayoutGrid *layout = m_chart->plotLayout();
        if (m_subTitle) {
            // remove() deletes the element and simplify() drops its empty row, which moves the
            // body back up to row 1.
            layout->remove(m_subTitle);
            layout->simplify();
            m_subTitle = nullptr;
        } else {
            // The new row pushes the body from row 1 to row 2 and leaves row 1 free for the
            // subtitle.
            layout->insertRow(1);
            m_subTitle = new QCPTextElement(m_chart, a.subTitle);
            layout->addElement(1, 0, m_subTitle);
        }
    }
    if (m_subTitle)
        m_subTitle->setText(a.subTitle);
    m_chart->yAxis->setLabel(a.leftTitle);
    m_chart->xAxis->setLabel(a.bottomTitle);
    m_chart->yAxis2->setLabel(a.rightTitle);
    // One series on the right axis is enough to show it; without any it is hidden, and applyAxes()
    // then leaves its scale alone.
    const bool right = std::any_of(m_state.series.begin(), m_state.series.end(),
        [](const GraphSeries &series) { return series.rightAxis; });
    m_chart->yAxis2->setVisible(right);
}

// A single series with times makes the whole axis a time axis. showState() scales the points by
// this answer and applyAxes() the ends and ticks, so both must ask it for the same m_state.
bool TfrmGraphAnalysis::bottomIsTime() const
{
    return m_state.axes.bottomDateTime
        || std::any_of(m_state.series.begin(), m_state.series.end(),
            [](const GraphSeries &series) { return series.dateTimeX; });
}

// Chooses the ticker for the bottom axis, sets its range from the data or the fixed ends, and then
// scales the value axes. It expects the plottables to hold the new data already.
void TfrmGraphAnalysis::applyAxes()
{
    const GraphAxes &a = m_state.axes;
    QCPAxis *bottom = m_chart->xAxis;
    const bool timeTicker = bool(qSharedPointerDynamicCast<QCPAxisTickerDateTime>(bottom->ticker()));
    const bool timeAxis = bottomIsTime();
    // Values along a lap or line axis show the names their points carry; a time axis keeps its
    // clock ticks.
    std::vector<PointLabel> labels;
    if (!timeAxis)
        labels = BottomPointLabels(m_state.series);
    const auto named = qSharedPointerDynamicCast<PointLabelTicker>(bottom->ticker());
    // A time ticker already in place is kept. Named labels get a new ticker on each redraw, as the
    // names may have changed; the plain ticker returns only when a time or named one has to be
    // replaced.
    if (timeAxis && !timeTicker) {
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeFormat(u"h:mm:ss"_s);
        // The values are seconds counted from zero and carry no time zone. Read as UTC, 43200
        // shows as 12:00:00 on any machine; as local time it would be shifted by the zone.
        ticker->setDateTimeSpec(Qt::UTC);
        bottom->setTicker(ticker);
    } else if (!labels.empty()) {
        bottom->setTicker(QSharedPointer<PointLabelTicker>::create(bottom, std::move(labels)));
    } else if (!timeAxis && (timeTicker || named)) {
        bottom->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
    bottom->setTickLabelRotation(a.bottomLabelAngle);
    const double scale = timeAxis ? SecondsPerDay : 1.0;
    bool found = false;
    QCPRange data;
    // Joins the key ranges of all plottables that have points. Those without points report none
    // and are left out, and found stays false if that goes for all of them.
    for (const auto &[id, plottable] : m_plottables) {
        bool has = false;
        const QCPRange keys = plottable->getKeyRange(has);
        if (!has)
            continue;
        data = found ? QCPRange(std::min(data.lower, keys.lower), std::max(data.upper, keys.upper))
                     : keys;
        found = true;
    }
    // Starts from the range now shown, so an end that is neither fixed nor automatic stays where
    // it is, as does an automatic end when there is no data.
    QCPRange range = bottom->range();
    const auto place = [&](const GraphAxisEnd &end, double &value, double automatic) {
        if (end.mode == GraphAxisEnd::Mode::Fixed)
            value = end.value * scale;
        else if (end.mode == GraphAxisEnd::Mode::Auto && found)
            value = automatic;
    };
    place(a.bottomMin, range.lower, data.lower);
    place(a.bottomMax, range.upper, data.upper);
    // One point, or fixed ends that cross, would leave no width to draw in. A lone lap 7 gets the
    // range 7 to 8, and a lone time gets a minute.
    if (range.upper <= range.lower)
        range.upper = range.lower + (timeAxis ? 60 : 1);
    bottom->setRange(range);
    // A chart with nothing to draw shows no scale: the one it has is the graph's before.
    bottom->setTickLabels(found);
    m_chart->yAxis->setTickLabels(found);
    const QAction *lock = item(u"mnuLockScale"_s);
    // With the scale locked, or nothing drawn, the value axes keep the range they have.
    if (!(lock && lock->isChecked()) && found) {
        m_chart->yAxis->rescale();
        const QCPRange left = m_chart->yAxis->range();
        // Five percent of the range on each side, but at least 0.5, so a flat line still gets some
        // height. Values from 80 to 120 are shown from 78 to 122, values from 90 to 100 from 89.5
        // to 100.5.
        const double margin = std::max(left.size() * 0.05, 0.5);
        m_chart->yAxis->setRange(left.lower - margin, left.upper + margin);
        if (m_chart->yAxis2->visible()) {
            m_chart->yAxis2->rescale();
            const QCPRange right = m_chart->yAxis2->range();
            const double pad = std::max(right.size() * 0.05, 0.5);
            m_chart->yAxis2->setRange(right.lower - pad, right.upper + pad);
        }
    }
    // Comes last, because the rescaling above would overwrite ends set earlier.
    applyLeftAxisEnds();
}

// Finishes the set-up once the settings are loaded. The call with an empty name applies the loaded
// marks to menu, titles and chart as if no item had been clicked.
void TfrmGraphAnalysis::windowSetUp()
{
    readMenu();
    if (MaxLapsToGraph > 0)
        item(u"mnuMaxLaps"_s)->setText(u"Max Laps ["_s + QString::number(MaxLapsToGraph) + u']');
    toggleChartMenuItem(QString());
}

void TfrmGraphAnalysis::loadChartTemplate()
{
    const QString file = QDir(m_main.session().folders().dataFolder).filePath(ChartTemplateFile);
    if (!QFileInfo::exists(file))
        return;
    // A file from elsewhere: colours outside the colour range and overlong titles are ignored.
    ChartLook current = currentLook();
    // The reader is handed white and black, not the colours the window has at the moment, together
    // with the rest of the present look.
    current.backColor = 0xFFFFFF;
    current.textColor = 0;
    if (const std::optional<ChartLook> look = ReadChartLook(file, current))
        applyChartLook(*look);
}

void TfrmGraphAnalysis::saveChartTemplate()
{
    const QString folder = m_main.session().folders().dataFolder;
    // Without a data folder nothing is written: an empty folder name would put the file in the
    // working directory.
    if (folder.isEmpty())
        return;
    if (!WriteChartLook(QDir(folder).filePath(ChartTemplateFile), currentLook()))
        qWarning("%s cannot be written", qPrintable(ChartTemplateFile));
}

// Colours the chart, the plot, the title, all axes and the legend alike. The plot's own background
// matters beyond its look: draw() reads that brush to tell whether the chart is black.
void TfrmGraphAnalysis::applyLook(const QColor &back, const QColor &text)
{
    m_chart->setBackground(back);
    m_chart->axisRect()->setBackground(back);
    m_title->setTextColor(text);
    for (QCPAxis *axis : m_chart->axisRect()->axes()) {
        axis->setBasePen(QPen(text));
        axis->setLabelColor(text);
        axis->setTickLabelColor(text);
    }
    m_chart->legend->setBrush(back);
    m_chart->legend->setTextColor(text);
}

void TfrmGraphAnalysis::loadOwnKeys(const IniFile &ini, const QString &section)
{
    loadChartTemplate();
    GraphLineWidth = ini.readInteger(section, u"GraphLineWidth"_s, 1);
    GraphPointSize = ini.readInteger(section, u"GraphPointSize"_s, 3);
    // The same limits as for a typed count, so a settings file edited by hand cannot bring in a
    // larger one. A missing key keeps the present value.
    MaxLapsToGraph
        = std::clamp(ini.readInteger(section, u"MaxLapsToGraph"_s, MaxLapsToGraph), -1, MaxFeedLaps);
    // The telemetry and base lap keys stand in sections of their own, not in this window's, so the
    // graph windows share them and the last one saved decides.
    TelemetryDuration = ini.readFloat(u"Telemetry"_s, u"DisplayDuration"_s, 300000.0);
    TelemetryLaps = ini.readInteger(u"Telemetry"_s, u"TelemLaps"_s, 2);
    BaseLapColor = ini.readInteger(u"BaseLap"_s, u"Color"_s, 8421504);
    readMenu();
}

void TfrmGraphAnalysis::saveOwnKeys(IniFile &ini, const QString &section)
{
    ini.writeInteger(section, u"GraphLineWidth"_s, GraphLineWidth);
    ini.writeInteger(section, u"GraphPointSize"_s, GraphPointSize);
    ini.writeInteger(section, u"MaxLapsToGraph"_s, MaxLapsToGraph);
    ini.writeFloat(u"Telemetry"_s, u"DisplayDuration"_s, TelemetryDuration);
    ini.writeInteger(u"Telemetry"_s, u"TelemLaps"_s, TelemetryLaps);
    ini.writeInteger(u"BaseLap"_s, u"Color"_s, BaseLapColor);
    // The look goes out with each save of the settings. As the file is shared, a window opened
    // later starts with the look of the one saved last.
    saveChartTemplate();
}

} // namespace vantrel

#include "moc_tfrmgraphanalysis.cpp"
