// The graphing window's chart beyond its series: mouse highlights and car styles, axis limits,
// the caution bands and marker, and the commands that take the chart out. Built without
// QT_NO_FOREACH, like the window's other file: the chart library's header still uses foreach.

#include "windows/tfrmgraphanalysis.h"

#include "common/csvtext.h"
#include "common/timetext.h"
#include "common/units.h"
#include "feed/feedinput.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/printcanvas.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <qcustomplot.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Turns mouse input on the chart into window state (highlighted series, axis ends, a car's style)
// and redraws from that state. buildInteraction connects the chart's signals to the handlers, so
// the chart and its title must exist before it runs. Access to the session model happens under the
// feed's InputLock, which is released before a dialog opens. The caution backdrop follows the
// bottom axis through its range signal, so handlers that move the axis need not call it. A time
// axis runs in seconds on the chart but in days in the prompts and the backdrop calculation, hence
// the SecondsPerDay factor.
const QString InteractionBackdropLayer = QStringLiteral("cautionBands");
const QString InteractionTemplateFilter = QStringLiteral("Chart Template|*.tee|All Files|*.*");
// Print margins of the page, per cent: left and right, top and bottom.
constexpr double InteractionPrintMarginX = 0.24;
constexpr double InteractionPrintMarginY = 0.15;

} // namespace

void TfrmGraphAnalysis::buildInteraction()
{
    // A right press on a legend row swaps in the car menu; the next left press puts this ordinary
    // one back.
    m_chartPopup = popupMenu();
    m_ppmEditCar = new QMenu(this);
    m_ppmEditCar->setObjectName(u"ppmEditCar"_s);
    const auto add
        = [this](const QString &name, const QString &caption, void (TfrmGraphAnalysis::*slot)()) {
              QAction *action = m_ppmEditCar->addAction(caption);
              action->setObjectName(name);
              connect(action, &QAction::triggered, this, slot);
          };
    add(u"mnuEditCarColor"_s, u"Color"_s, &TfrmGraphAnalysis::mnuEditCarColorClick);
    add(u"mnuEditCarLineWidth"_s, u"Line Width"_s, &TfrmGraphAnalysis::mnuEditCarLineWidthClick);
    add(u"mnuEditCarShape"_s, u"Shape"_s, &TfrmGraphAnalysis::mnuEditCarShapeClick);
    add(u"mnuEditCarShapeSize"_s, u"Shape Size"_s, &TfrmGraphAnalysis::mnuEditCarShapeSizeClick);

    // The bands lie on a layer of their own under the grid and the series, which show through.
    m_chart->addLayer(InteractionBackdropLayer, m_chart->layer(u"grid"_s), QCustomPlot::limBelow);
    // With -1 Qt derives the display time from the length of the hint.
    m_chart->setToolTipDuration(-1);
    // The press arrives before the click signals, which QCustomPlot emits on release, so the popup
    // is already reset when a click handler runs.
    connect(m_chart, &QCustomPlot::mousePress, this, &TfrmGraphAnalysis::chartMousePress);
    connect(m_chart, &QCustomPlot::plottableClick, this, &TfrmGraphAnalysis::chartPlottableClick);
    connect(m_chart, &QCustomPlot::axisClick, this,
        [this](QCPAxis *axis, QCPAxis::SelectablePart, QMouseEvent *event) {
            if (event->button() == Qt::LeftButton)
                dbcLapTimesClickAxis(axis);
        });
    connect(m_title, &QCPTextElement::clicked, this, [this](QMouseEvent *event) {
        if (event->button() == Qt::LeftButton)
            dbcLapTimesClickTitle();
    });
    connect(m_chart, &QCustomPlot::mouseWheel, this, [this](QWheelEvent *event) {
        // Some platforms turn a wheel step with Shift held into a horizontal one; y is 0 then and
        // the x turn counts instead.
        const QPoint turn = event->angleDelta();
        if (dbcLapTimesMouseWheel(
                event->position(), turn.y() != 0 ? turn.y() : turn.x(), event->modifiers()))
            event->accept();
    });
    // The bands follow the axes whenever they move, as the chart paints them.
    connect(m_chart->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
        [this] { placeBackdrop(); });
    SaveDialog.filter = InteractionTemplateFilter;
    SaveDialog.defaultExtension = u"tee"_s;
}

// Resets the popup on a left press, then looks for a legend row under the pointer. Rows are tested
// here because the handler needs right presses too, with the modifiers of the press.
void TfrmGraphAnalysis::chartMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dbcLapTimesClick();
    if (!m_chart->legend->visible())
        return;
    // The legend's own hit test names the row, and the row's plottable its series.
    for (int i = 0; i < m_chart->legend->itemCount(); ++i) {
        auto *row = qobject_cast<QCPPlottableLegendItem *>(m_chart->legend->item(i));
        // Passing false makes the test ignore whether the row is selectable; a negative result
        // means the pointer is outside it.
        if (!row || row->selectTest(event->position(), false) < 0)
            continue;
        // The handler gets the index of the series, not the row number, as the legend need not
        // list the series one for one. A row that belongs to no series ends the search without a
        // highlight.
        const int index = seriesIndexOf(row->plottable());
        if (index >= 0)
            dbcLapTimesClickLegend(event->button(), event->modifiers(), index);
        return;
    }
}

// Highlights the clicked series and builds an "x,y" text for the clicked point. For a key of 12
// and a value of 61.25 on a lap axis this gives "12,61.25" in an English locale.
void TfrmGraphAnalysis::chartPlottableClick(
    QCPAbstractPlottable *plottable, int dataIndex, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = seriesIndexOf(plottable);
    if (index < 0)
        return;
    QString pointText;
    // The text stays empty when the plottable offers no one-dimensional data or the index lies
    // outside it; the series is highlighted all the same.
    if (QCPPlottableInterface1D *data = plottable->interface1D();
        data && dataIndex >= 0 && dataIndex < data->dataCount()) {
        const double key = data->dataMainKey(dataIndex);
        // Keys on a time axis are seconds, so they are written as a time rather than as a number.
        const QString x = m_state.axes.bottomDateTime ? SecondsToTimeText(key, false, 3)
                                                      : QLocale().toString(key, 'g', 10);
        pointText = x + u',' + QLocale().toString(data->dataMainValue(dataIndex), 'g', 10);
    }
    HighlightSeries(index, event->modifiers().testFlag(Qt::ShiftModifier), pointText);
}

// Finds a series by comparing plottable pointers, which relies on plottable(i) belonging to
// m_state.series[i]. Returns -1 for a plottable that draws no series, and callers must check for
// that.
int TfrmGraphAnalysis::seriesIndexOf(const QCPAbstractPlottable *plottable) const
{
    for (int i = 0; i < int(m_state.series.size()); ++i) {
        // The parameter hides the method of the same name, so this-> is needed.
        if (this->plottable(i) == plottable)
            return i;
    }
    return -1;
}

QString TfrmGraphAnalysis::chartHint() const
{
    return m_chart->toolTip();
}

void TfrmGraphAnalysis::dbcLapTimesClick()
{
    m_chartPopup = popupMenu();
}

// Takes over the result of a highlight calculation and redraws. Both callers release InputLock
// before they come here.
void TfrmGraphAnalysis::applyHighlight(const GraphHighlight &highlight)
{
    HighlightedSeries = highlight.HighlightedSeries;
    m_chart->setToolTip(highlight.hint);
    showState();
}

void TfrmGraphAnalysis::HighlightSeries(int index, bool shift, const QString &pointText)
{
    // The present highlight and hint go into the calculation as its starting point, and its result
    // replaces them.
    GraphHighlight highlight {HighlightedSeries, m_chart->toolTip()};
    {
        // The lock covers the calculation alone, because that is where the session model is read;
        // the redraw follows outside it.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        highlight = HighlightGraphSeries(m_main.session().model(), m_state, index, shift,
            GraphClickSource::Series, highlight, {GraphLineWidth, GraphPointSize, false},
            pointText);
    }
    applyHighlight(highlight);
}

void TfrmGraphAnalysis::dbcLapTimesClickLegend(
    Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int row)
{
    // Ctrl opens the chart editor and leaves the highlight and the popup as they were.
    if (modifiers.testFlag(Qt::ControlModifier))
        return showChartEditor();
    // With one series there is nothing to set apart. The test for a negative row must precede the
    // cast to size_t, which would turn -1 into a huge number.
    if (m_state.series.size() <= 1 || row < 0 || size_t(row) >= m_state.series.size())
        return;
    GraphHighlight highlight {HighlightedSeries, m_chart->toolTip()};
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        highlight = HighlightGraphSeries(m_main.session().model(), m_state, row,
            modifiers.testFlag(Qt::ShiftModifier), GraphClickSource::Legend, highlight,
            {GraphLineWidth, GraphPointSize, false});
    }
    // The car menu fits here because its commands take their car from HighlightedSeries, which
    // applyHighlight sets just below.
    if (button == Qt::RightButton)
        m_chartPopup = m_ppmEditCar;
    applyHighlight(highlight);
}

// Looks the car up by number and runs the callback on it under InputLock; returns false, without
// calling it, when there is no such entry to give. The reference is meant for the duration of the
// callback, since the feed may change the list once the lock is gone. The callback must not open a
// dialog, which would hold up the feed.
bool TfrmGraphAnalysis::withGraphCar(
    const QString &number, const std::function<void(TCompetitorInfo &car)> &use)
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    SessionModel &model = m_main.session().model();
    const int32_t at = FindOrAddCompetitor(model, number, -1, false);
    if (at < 0)
        return false;
    use(model.LiveCompetitors[at]);
    return true;
}

// Works in three steps: read the present value under the lock, ask without it, then look the car
// up again and store the answer. The second lookup is needed because the list may have changed
// while the prompt was open.
void TfrmGraphAnalysis::editCarStyle(GraphCarStyleItem styleItem)
{
    const QString number = GraphMenuCar(HighlightedSeries);
    const QString folder = m_main.session().folders().dataFolder;
    // Returns a reference, so the same choice of field serves for reading the old value and for
    // writing the new one.
    const auto field = [styleItem](TCompetitorInfo &car) -> int32_t & {
        if (styleItem == GraphCarStyleItem::Shape)
            return car.GraphShape;
        if (styleItem == GraphCarStyleItem::ShapeSize)
            return car.GraphSize;
        return car.GraphWidth;
    };
    QString current;
    if (!withGraphCar(number, [&](TCompetitorInfo &car) { current = QString::number(field(car)); }))
        return;
    QString what = u"line width."_s;
    QString text = u"Enter Line Width. Enter -1 to use default."_s;
    if (styleItem == GraphCarStyleItem::Shape) {
        what = u"Point Shape."_s;
        text = u"Enter Point Shape. Enter -1 to use default."_s;
    } else if (styleItem == GraphCarStyleItem::ShapeSize) {
        what = u"Point Size."_s;
        text = u"Enter Point Size. Enter -1 to use default."_s;
    }
    // Asked without the lock: the feed goes on while the user answers.
    const std::optional<QString> answer
        = AskText({u"Set Car #"_s + number + u' ' + what, text, current});
    // A cancelled prompt and an answer that cannot be read both end up empty here, and the car
    // keeps its value.
    const std::optional<int32_t> typed
        = answer ? ReadGraphCarStyle(styleItem, *answer) : std::nullopt;
    if (!typed)
        return;
    withGraphCar(number, [&](TCompetitorInfo &car) {
        field(car) = *typed;
        // Saved inside the callback, while the lock still protects the model and the car.
        SaveCarColors(m_main.session().model(), car, folder);
    });
}

// Follows the same read, ask and write steps as editCarStyle, but returns before the refresh when
// no colour is chosen.
void TfrmGraphAnalysis::mnuEditCarColorClick()
{
    const QString number = GraphMenuCar(HighlightedSeries);
    const QString folder = m_main.session().folders().dataFolder;
    TColor current = 0;
    if (!withGraphCar(number, [&](const TCompetitorInfo &car) { current = car.GraphColor; }))
        return;
    // A negative stored colour is replaced by 0, black, as the dialog's starting colour; the car
    // itself changes only after a choice.
    const std::optional<TColor> chosen
        = AskColor({u"Car #"_s + number, current < 0 ? TColor(0) : current});
    if (!chosen)
        return;
    withGraphCar(number, [&](TCompetitorInfo &car) {
        car.GraphColor = *chosen;
        SaveCarColors(m_main.session().model(), car, folder);
    });
    RefreshChart(true);
}

void TfrmGraphAnalysis::mnuEditCarLineWidthClick()
{
    editCarStyle(GraphCarStyleItem::LineWidth);
    // editCarStyle does not report whether anything changed, so the chart is refreshed after a
    // cancelled prompt as well.
    RefreshChart(true);
}

void TfrmGraphAnalysis::mnuEditCarShapeClick()
{
    editCarStyle(GraphCarStyleItem::Shape);
    RefreshChart(true);
}

void TfrmGraphAnalysis::mnuEditCarShapeSizeClick()
{
    editCarStyle(GraphCarStyleItem::ShapeSize);
    RefreshChart(true);
}

// Handles a click on either main axis: the left one goes to SetMinMax, the bottom one is asked for
// here, and other axes are ignored.
void TfrmGraphAnalysis::dbcLapTimesClickAxis(QCPAxis *axis)
{
    if (axis == m_chart->yAxis)
        return SetMinMax(false);
    if (axis != m_chart->xAxis)
        return;
    // Laps since pit and lap distance are counted like laps; only the time axes take times.
    const bool lapAxis = !m_state.axes.bottomDateTime;
    // Converts between chart units and prompt units. On a time axis 43200 seconds divided by 86400
    // is offered as 0.5 day; on a lap axis the factor is 1 and changes nothing.
    const double scale = m_state.axes.bottomDateTime ? SecondsPerDay : 1.0;
    // The axis scales itself to the data first; the answers then fix its ends.
    m_state.axes.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
    m_state.axes.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
    applyAxes();
    const double min = m_chart->xAxis->range().lower / scale;
    const double max = m_chart->xAxis->range().upper / scale;
    const AxisLimitPrompt first = BottomAxisMinimumPrompt(lapAxis, min, max);
    // Cancelling counts as accepting the offered value, through value_or. Only an answer that
    // cannot be read stops the command, and the bottom axis is then left automatic.
    const std::optional<QString> minText = AskText({first.caption, first.text, first.value});
    const std::optional<double> newMin
        = ReadBottomAxisAnswer(lapAxis, minText.value_or(first.value));
    if (!newMin)
        return;
    // The second prompt is built from the minimum just given, so the two questions cannot be asked
    // in the other order.
    const AxisLimitPrompt second = BottomAxisMaximumPrompt(lapAxis, *newMin, max);
    const std::optional<QString> maxText = AskText({second.caption, second.text, second.value});
    const std::optional<double> newMax
        = ReadBottomAxisAnswer(lapAxis, maxText.value_or(second.value));
    if (!newMax)
        return;
    const BottomAxisLimits limits = ApplyBottomAxisLimits(*newMin, *newMax, max);
    // setChecked does not emit triggered, so the menu is read again by hand to pick up the new
    // tick.
    item(u"mnuLockScale"_s)->setChecked(limits.lockScale);
    readMenu();
    // A limit without a value leaves that end of the axis to scale itself.
    const auto end = [](const std::optional<double> &value) {
        return value ? GraphAxisEnd {GraphAxisEnd::Mode::Fixed, *value}
                     : GraphAxisEnd {GraphAxisEnd::Mode::Auto, 0};
    };
    m_state.axes.bottomMin = end(limits.limits.min);
    m_state.axes.bottomMax = end(limits.limits.max);
    applyAxes();
    m_chart->replot();
}

// Asks for both ends of the left axis and keeps them in m_leftEnds, from which applyLeftAxisEnds
// sets the axis. withSender is handed on to RefreshChart unchanged.
void TfrmGraphAnalysis::SetMinMax(bool withSender)
{
    // The prompts depend on the chart type and the menu's marks, so these are brought up to date
    // first.
    readMenu();
    GraphOptions options;
    ReadGraphMarks(m_menuState, options);
    const QCPRange range = m_chart->yAxis->range();
    const auto prompts = SetMinMaxPrompts(options.type, m_menuState.checked(u"mnuLeaderOnTop"_s),
        options.GraphSpeed, range.lower, range.upper);
    std::array<QString, 2> answers;
    for (size_t i = 0; i < 2; ++i) {
        const AxisLimitPrompt &p = prompts[i];
        // A cancelled prompt keeps its offered value, and the second question is still asked.
        answers[i] = AskText({p.caption, p.text, p.value}).value_or(p.value);
    }
    const std::optional<AxisLimits> limits
        = ApplySetMinMax(prompts, answers, range.lower, range.upper);
    // Without a result the ends set earlier stay in force and nothing is redrawn.
    if (!limits)
        return;
    m_leftEnds = *limits;
    RefreshChart(withSender);
}

// Lays the chosen ends over the current range, each on its own. With a range of 50 to 100, a
// minimum of 60 gives 60 to 100; a minimum of 120 would put the lower end above the upper one, so
// the range stays at 50 to 100.
void TfrmGraphAnalysis::applyLeftAxisEnds()
{
    QCPRange range = m_chart->yAxis->range();
    if (m_leftEnds.min)
        range.lower = *m_leftEnds.min;
    if (m_leftEnds.max)
        range.upper = *m_leftEnds.max;
    if (range.upper > range.lower)
        m_chart->yAxis->setRange(range);
}

void TfrmGraphAnalysis::dbcLapTimesClickTitle()
{
    // The title responds only while Gap Analysis and the comparison with an average lap are both
    // ticked, as the average lap time asked for below belongs to that view.
    if (!item(u"mnuGapAnalysis"_s)->isChecked() || !item(u"mnuvsAverageLap"_s)->isChecked())
        return;
    askPrompt(GraphPrompt::AverageLaptime);
    RefreshChart(true);
}

// Zooms the left axis around the wheel position while Shift is held. The return value tells the
// caller whether the event was used and may be accepted.
bool TfrmGraphAnalysis::dbcLapTimesMouseWheel(
    const QPointF &position, int delta, Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::ShiftModifier))
        return false;
    const QRect rect = m_chart->axisRect()->rect();
    const QCPRange range = m_chart->yAxis->range();
    const auto [min, max]
        = WheelZoomAxis(position.y(), rect.top(), rect.height(), range.lower, range.upper, delta);
    // An empty or reversed result is dropped, so the axis keeps its last usable range.
    if (max > min)
        m_chart->yAxis->setRange(min, max);
    pauseTelemetry();
    m_chart->replot();
    return true;
}

void TfrmGraphAnalysis::pauseTelemetry()
{
    // Ticking the item by setChecked emits toggled but not triggered, so handlers of a menu click
    // do not run.
    if (item(u"mnuTelemetry"_s)->isChecked())
        item(u"mnuPause"_s)->setChecked(true);
}

// Replaces the caution bands and the marker with new ones for the visible part of the bottom axis.
// It takes InputLock itself, which matters to code that changes the axis range. It does not
// replot; the new items appear with the chart's next replot.
void TfrmGraphAnalysis::placeBackdrop()
{
    // The flag stops a nested call from rebuilding the item list while it is being filled.
    if (m_placingBackdrop || !m_chart)
        return;
    m_placingBackdrop = true;
    const QCPRange bottom = m_chart->xAxis->range();
    const double scale = m_state.axes.bottomDateTime ? SecondsPerDay : 1.0;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        // The visible range goes in as days on a time axis, and the results come back in the same
        // unit, so they are multiplied by scale again below.
        m_backdrop = LapStatusColor(m_main.session().model(), m_menuState, ExtrapolateLaps,
            bottom.lower / scale, bottom.upper / scale);
    }
    // removeItem deletes the rectangle, so the stored pointers are dead until the list is cleared
    // right after the loop.
    for (QCPItemRect *rect : m_backdropItems)
        m_chart->removeItem(rect);
    m_backdropItems.clear();
    const auto add = [&](double from, double to, const QBrush &brush, const QPen &pen) {
        // The constructor registers the rectangle with the chart, which owns it from then on; the
        // list only remembers it for removal.
        auto *rect = new QCPItemRect(m_chart);
        rect->setLayer(InteractionBackdropLayer);
        rect->setClipToAxisRect(true);
        rect->setSelectable(false);
        // Horizontally the corners follow the axis values, vertically they are fractions of the
        // plot area. With 0 at the top and 1 at the bottom a band fills the full height whatever
        // the left axis shows.
        rect->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
        rect->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
        rect->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
        rect->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
        rect->topLeft->setCoords(from, 0);
        rect->bottomRight->setCoords(to, 1);
        rect->setBrush(brush);
        rect->setPen(pen);
        m_backdropItems.push_back(rect);
    };
    // On a time axis a band from 0.25 to 0.5 day is drawn from 21600 to 43200 seconds.
    for (const CautionBand &band : m_backdrop.bands)
        add(band.from * scale, band.to * scale, QBrush(Qt::yellow), Qt::NoPen);
    if (m_backdrop.marker) {
        // Four pixels wide wherever the axis stands.
        const double x = *m_backdrop.marker * scale;
        // The width is set in pixels and converted back: a marker at pixel 200 runs from 198 to
        // 202.
        const double pixel = m_chart->xAxis->coordToPixel(x);
        add(m_chart->xAxis->pixelToCoord(pixel - 2), m_chart->xAxis->pixelToCoord(pixel + 2),
            QBrush(Qt::black), QPen(Qt::white));
    }
    m_placingBackdrop = false;
}

void TfrmGraphAnalysis::CopyDatatoClipboard()
{
    int32_t decimals = 3;
    {
        // Only the number of decimals comes from the model. The points come from m_state, so the
        // text is built after the lock is released.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    const QString text = ChartClipboardText(ChartData(m_state, decimals));
    // An empty chart leaves the clipboard's present content in place.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TfrmGraphAnalysis::SaveCSV()
{
    // The dialog settings are shared with SaveChartSettings, so title, filter and extension are
    // set before each use here.
    SaveDialog.title = u"Save CSV"_s;
    SaveDialog.filter = u"CSV|*.csv|All Files|*.*"_s;
    SaveDialog.defaultExtension = u"csv"_s;
    const std::optional<QString> file = AskSaveFileName(SaveDialog);
    if (!file)
        return;
    SaveDialog.fileName = *file;
    int32_t decimals = 3;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    try {
        WriteCsvFile(*file, ChartCsvText(ChartData(m_state, decimals)));
    } catch (const FileWriteError &error) {
        // A failed write is reported to the user instead of leaving the menu command as an
        // exception.
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
    }
}

void TfrmGraphAnalysis::mnuPrintClick()
{
    // The dialog is passed in as a callback, so printChart itself does not depend on how the
    // printer is chosen.
    printChart([this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        dialog.setObjectName(u"PrintDialog"_s);
        return dialog.exec() == QDialog::Accepted;
    });
}

// Records the chart as a picture at its screen size and replays that picture, scaled, on the page.
// Returns what PrintOnPrinter reports.
bool TfrmGraphAnalysis::printChart(const std::function<bool(QPrinter &printer)> &askPrinter)
{
    const auto onTop = [this](bool on) {
        if (docked())
            return;
        // Changing a window flag hides a visible window in Qt, so visibility is noted first and
        // the window shown again. A docked chart is no window of its own and is left alone.
        const bool shownNow = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (shownNow)
            show();
    };
    // The print dialog must not hide behind the window.
    onTop(false);
    // The lower bound of 100 keeps the divisions for the scale below away from zero.
    const int width = std::max(m_chart->width(), 100);
    const int height = std::max(m_chart->height(), 100);
    const bool printed = PrintOnPrinter(askPrinter, [&](PrintCanvas &canvas, int32_t) {
        QPicture picture;
        {
            // The inner block ends this painter before the picture is replayed, as the recording
            // is complete only then.
            QCPPainter painter(&picture);
            // Each call adds a mode to those already set. Vector mode suits scalable output, and
            // no caching keeps labels from being drawn out of pixmaps, which would blur when
            // enlarged.
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
            m_chart->toPainter(&painter, width, height);
        }
        QPainter &page = canvas.painter();
        const QRect area = page.viewport();
        // On a page area of 1000 by 800 the target starts at 240, 120 and measures 520 by 560.
        const QRectF target(area.width() * InteractionPrintMarginX,
            area.height() * InteractionPrintMarginY,
            area.width() * (1 - 2 * InteractionPrintMarginX),
            area.height() * (1 - 2 * InteractionPrintMarginY));
        // The smaller ratio keeps the proportions and fits both ways: a chart of 1040 by 700 in a
        // target of 520 by 560 gives 0.5 and 0.8, so 0.5 is used.
        const double fit = std::min(target.width() / width, target.height() / height);
        page.save();
        page.translate(target.topLeft());
        page.scale(fit, fit);
        page.drawPicture(0, 0, picture);
        page.restore();
    });
    // Stays on top afterwards, whatever "Stay On Top" says.
    onTop(true);
    return printed;
}

// Collects the settings a template holds. applyChartLook is its counterpart, so a setting added to
// one has to be added to the other.
ChartLook TfrmGraphAnalysis::currentLook() const
{
    ChartLook look;
    look.backColor = fromQColor(m_chart->axisRect()->backgroundBrush().color());
    look.textColor = fromQColor(m_title->textColor());
    look.legend = m_chart->legend->visible();
    look.title = m_title->text();
    look.leftTitle = m_chart->yAxis->label();
    look.bottomTitle = m_chart->xAxis->label();
    return look;
}

void TfrmGraphAnalysis::applyChartLook(const ChartLook &look)
{
    applyLook(toQColor(look.backColor), toQColor(look.textColor));
    m_chart->legend->setVisible(look.legend);
    m_title->setText(look.title);
    m_chart->yAxis->setLabel(look.leftTitle);
    m_chart->xAxis->setLabel(look.bottomTitle);
}

void TfrmGraphAnalysis::SaveChartSettings()
{
    const std::optional<QString> file = AskSaveFileName(SaveDialog);
    if (!file)
        return;
    SaveDialog.fileName = *file;
    // The current look is written whole; a failed write is reported here by return value, not by
    // exception.
    if (!WriteChartLook(*file, currentLook()))
        ShowUserMessage(UserMessageKind::Error, *file + u" cannot be written."_s);
}

void TfrmGraphAnalysis::LoadChartSettings()
{
    const std::optional<QString> file
        = AskOpenFileName({QString(), InteractionTemplateFilter, u".tee"_s, QString(), QString()});
    if (!file)
        return;
    // A file that is no chart template leaves the chart as it is.
    const std::optional<ChartLook> look = ReadChartLook(*file, currentLook());
    if (!look)
        return;
    applyChartLook(*look);
    // Chosen axis ends are dropped together with the old look, so they do not override the
    // rescaling below.
    m_leftEnds = {};
    m_state.axes.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
    m_state.axes.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
    // Fits the axis to its data; if the range changes, its signal moves the caution bands before
    // the replot.
    m_chart->xAxis->rescale();
    m_chart->yAxis->rescale();
    m_chart->replot();
}

} // namespace vantrel
