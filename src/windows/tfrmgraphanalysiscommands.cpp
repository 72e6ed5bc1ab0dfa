// The graphing window's commands on its car list and its look: the list's cars, the time range,
// line widths and point sizes, and the chart editor. Built without QT_NO_FOREACH, like the
// window's other files: the chart library's header still uses foreach.

// Built without QT_NO_FOREACH (see src/windows/CMakeLists.txt): the chart library's header
// still uses foreach.

#include "windows/tfrmgraphanalysis.h"

#include "analysis/graphs/gapanalysisgraph.h"
#include "analysis/graphs/telemetrytestgraph.h"
#include "common/timetext.h"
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
#include "windows/windowsupport.h"

#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace vantrel {

// Switches the menu to the custom list before asking, so the radio mark and the redraw happen even
// when the prompt is cancelled; only CarList then stays as it was. The prompt starts with the
// present cars joined by commas.
void TfrmGraphAnalysis::EditCarList()
{
    m_menuState.checkRadio(u"mnuCustomCarList"_s);
    writeMenu();
    if (const auto answer = AskText({u"Edit List of Cars to Graph"_s,
            u"Enter comma delimited list of cars to graph"_s, CarList.join(u',')}))
        CarList = ParseCarList(*answer);
    RefreshChart(true);
}

// With a sender the radio item is checked first, and the redraw runs even while paused. A call
// from code leaves the menu alone, and "Pause" can hold its redraw back.
void TfrmGraphAnalysis::SynchronizeCarList(bool withSender)
{
    if (withSender) {
        m_menuState.checkRadio(u"mnuSynchronizeCarList"_s);
        writeMenu();
    }
    RefreshChart(withSender);
}

void TfrmGraphAnalysis::SetExtrapolateLaps()
{
    const QString current = QString::number(ExtrapolateLaps);
    if (const auto answer = AskText({u"Extrapolate laps"_s,
            u"Enter number of laps to extrapolate (zero to disable)"_s, current})) {
        bool ok = false;
        const int32_t laps = answer->trimmed().toInt(&ok);
        // Text that is no integer keeps the old count. Numbers are clamped instead of refused: -5
        // becomes 0, which turns extrapolation off.
        if (ok)
            ExtrapolateLaps = std::clamp(laps, 0, MaxFeedLaps);
    }
    // The check mark is set from the stored count and not from the click, so it is also right
    // after a cancelled prompt: 0 unchecks the item, 3 checks it.
    item(u"mnuExtrapolateLaps"_s)->setChecked(ExtrapolateLaps > 0);
    readMenu();
    RefreshChart(false);
}

void TfrmGraphAnalysis::mnuTimeRangeClick()
{
    // Changes value only when an answer was given and reads as a time; otherwise that end of the
    // range stays. The two ends are asked independently, so cancelling the first prompt still
    // brings up the second.
    const auto ask = [](const QString &prompt, double &value) {
        const QString current = SecondsToTimeText(value, false, 3);
        if (const auto answer = AskText({u"Time Range to Graph"_s, prompt, current})) {
            if (const std::optional<double> seconds = ReadTimeText(*answer))
                value = *seconds;
        }
    };
    ask(u"Enter minimum Time Of Day to graph"_s, TimeRangeMin);
    ask(u"Enter maximum Time Of Day to graph"_s, TimeRangeMax);
    toggleChartMenuItem(u"mnuTimeRange"_s);
}

void TfrmGraphAnalysis::setBaseLapColor()
{
    const QColor chosen = QColorDialog::getColor(toQColor(BaseLapColor), this);
    // A cancelled colour dialog returns an invalid colour; leaving here keeps the field, the
    // settings file and the chart unchanged.
    if (!chosen.isValid())
        return;
    BaseLapColor = fromQColor(chosen);
    IniFile ini(m_main.ProgramSettingsFileName());
    ini.writeInteger(u"BaseLap"_s, u"Color"_s, BaseLapColor);
    ini.updateFile();
    toggleChartMenuItem(u"mnuBaseLapColor"_s);
}

// Applies GraphLineWidth to the series already in m_state, asking for a new width first when asked
// is true. No builder runs; showState() hands the changed series on.
void TfrmGraphAnalysis::setLineWidth(bool asked)
{
    if (asked) {
        const QString current = QString::number(GraphLineWidth);
        const auto answer = AskText({u"Set Graph Line Width"_s, u"Graph Line Width"_s, current});
        bool ok = false;
        // A cancelled prompt falls back to the current number, which parses, so the present width
        // is simply applied again. Only typed text that is no integer reaches the error message.
        const int32_t width = answer.value_or(current).trimmed().toInt(&ok);
        if (!ok) {
            ShowUserMessage(UserMessageKind::Error,
                u"Invalid integer:"_s + answer.value_or(current) + u". Please try again."_s);
            return;
        }
        GraphLineWidth = std::clamp(width, 0, 100);
    }
    for (GraphSeries &series : m_state.series) {
        // Width 0 marks every series transparent but leaves its penWidth alone, so a later width
        // of 1 or more still finds it above zero and can set it. A series whose penWidth is
        // already 0 keeps 0. With width 3, a title such as "12 - Name" gets 6, while one
        // containing "-Lap" gets 3.
        series.transparent = GraphLineWidth < 1;
        if (GraphLineWidth >= 1 && series.penWidth > 0) {
            // Titles with "-" (driver, make) stand out at double width; the lap-down lines not.
            const bool wide = series.title.contains(u'-') && !series.title.contains(u"-Lap"_s);
            series.penWidth = wide ? GraphLineWidth * 2 : GraphLineWidth;
        }
    }
    showState();
}

void TfrmGraphAnalysis::setPointSize(bool asked)
{
    if (asked) {
        const QString current = QString::number(GraphPointSize);
        const auto answer = AskText({u"Graph Point Size"_s, u"Graph Point Size"_s, current});
        bool ok = false;
        const int32_t size = answer.value_or(current).trimmed().toInt(&ok);
        // Text that is no integer ends the command with the old size kept and nothing redrawn; a
        // cancelled prompt reapplies the current size.
        if (!ok)
            return;
        GraphPointSize = std::clamp(size, 0, 100);
    }
    for (GraphSeries &series : m_state.series)
        series.pointSize = GraphPointSize;
    showState();
}

void TfrmGraphAnalysis::toggleMenuItem()
{
    const bool onTop = item(u"mnuStayOnTop"_s)->isChecked();
    const bool noBorder = item(u"mnuHideBorders"_s)->isChecked();
    if (docked())
        return;
    // Qt hides a window when its flags change, so the visibility is read beforehand and the window
    // shown again only if it was visible.
    const bool shownNow = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    setWindowFlag(Qt::FramelessWindowHint, noBorder);
    if (shownNow)
        show();
}

void TfrmGraphAnalysis::togglDarkMode()
{
    const bool dark = item(u"mnuDarkMode"_s)->isChecked();
    applyLook(dark ? Qt::black : Qt::white, dark ? Qt::white : Qt::black);
    // QCustomPlot paints changed colours only on a replot.
    m_chart->replot();
}

void TfrmGraphAnalysis::mnuTestClick()
{
    if (!ApplyTelemetryTest(m_main.session().database().connection(), m_state)) {
        RefreshChart(false); // the first series is a builder's: its source is the model
        return;
    }
    showState();
}

// Edits a working copy of each series' look and writes to the chart only after OK, so Cancel
// leaves it untouched. The results go to the chart's own objects; m_state is not changed.
void TfrmGraphAnalysis::showChartEditor()
{
    QDialog dialog(this);
    dialog.setObjectName(u"ChartEditor"_s);
    dialog.setWindowTitle(u"Chart Editor"_s);
    auto *form = new QFormLayout(&dialog);
    auto *title = new QLineEdit(m_title->text(), &dialog);
    auto *left = new QLineEdit(m_chart->yAxis->label(), &dialog);
    auto *bottom = new QLineEdit(m_chart->xAxis->label(), &dialog);
    auto *legend = new QCheckBox(&dialog);
    legend->setChecked(m_chart->legend->visible());
    auto *which = new QComboBox(&dialog);
    for (const GraphSeries &series : m_state.series)
        which->addItem(series.title);
    auto *width = new QSpinBox(&dialog);
    width->setRange(0, 20);
    auto *color = new QPushButton(&dialog);
    auto *visible = new QCheckBox(&dialog);
    form->addRow(u"Title"_s, title);
    form->addRow(u"Left axis"_s, left);
    form->addRow(u"Bottom axis"_s, bottom);
    form->addRow(u"Legend"_s, legend);
    form->addRow(u"Series"_s, which);
    form->addRow(u"Colour"_s, color);
    form->addRow(u"Pen width"_s, width);
    form->addRow(u"Visible"_s, visible);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    struct Look
    {
        QColor color;
        int width;
        bool visible;
    };
    // Indexed like m_state.series, the rows of the combo box and plottable(), so one index serves
    // all of them.
    std::vector<Look> looks;
    for (int i = 0; i < int(m_state.series.size()); ++i) {
        const QCPAbstractPlottable *p = plottable(i);
        looks.push_back({p->pen().color(), int(p->pen().width()), p->visible()});
    }
    // The row whose values the fields now hold; -1 until the first is shown, and it stays so when
    // the chart has no series.
    int shown = -1;
    // Stores the fields of the shown row. The colour is missing here because the button's handler
    // writes it to looks at once.
    const auto keep = [&] {
        if (shown < 0)
            return;
        looks[size_t(shown)].width = width->value();
        looks[size_t(shown)].visible = visible->isChecked();
    };
    const auto show = [&](int i) {
        // Must come before shown changes: going from row 0 to row 2, the fields still hold row 0's
        // values, which would otherwise be stored under row 2.
        keep();
        shown = i;
        if (i < 0)
            return;
        const Look &look = looks[size_t(i)];
        color->setText(look.color.name());
        width->setValue(look.width);
        visible->setChecked(look.visible);
    };
    connect(which, &QComboBox::currentIndexChanged, &dialog, show);
    connect(color, &QPushButton::clicked, &dialog, [&] {
        if (shown < 0)
            return;
        const QColor chosen = QColorDialog::getColor(looks[size_t(shown)].color, &dialog);
        if (chosen.isValid()) {
            looks[size_t(shown)].color = chosen;
            color->setText(chosen.name());
        }
    });
    // The combo box was filled before its signal was connected, so the first row has to be shown
    // by hand.
    show(which->currentIndex());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The last row's width and visibility are still only in the fields, since no row change has
    // stored them.
    keep();
    m_title->setText(title->text());
    m_chart->yAxis->setLabel(left->text());
    m_chart->xAxis->setLabel(bottom->text());
    m_chart->legend->setVisible(legend->isChecked());
    for (int i = 0; i < int(looks.size()); ++i) {
        QCPAbstractPlottable *p = plottable(i);
        p->setPen(QPen(looks[size_t(i)].color, looks[size_t(i)].width));
        p->setVisible(looks[size_t(i)].visible);
    }
    m_chart->replot();
}

void TfrmGraphAnalysis::CopyImageToClipboard()
{
    vantrel::CopyToClipboard(m_chart->toPixmap().toImage());
}

// Returns the new car's index in CarList, or -1 when the number is already listed.
int TfrmGraphAnalysis::AddCarToGraph(const QString &number)
{
    if (CarList.contains(number))
        return -1;
    // Runs before the append because it trims by the list's length: with three cars it passes 3,
    // and the new car then takes index 3.
    TrimSeries();
    CarList.append(number);
    return int(CarList.size()) - 1;
}

void TfrmGraphAnalysis::TrimSeries()
{
    TrimGraphSeries(m_state, int32_t(CarList.size()));
    showState();
}

void TfrmGraphAnalysis::ClearAllCars()
{
    {
        // The lock covers only the change to the model, which needs CarList still filled; the list
        // and the menu are handled after its release.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        ClearCarSelections(m_main.session().model(), CarList);
    }
    CarList.clear();
    for (const QString &name : {u"mnuClearAllCars"_s, u"mnuSelectAllCars"_s, u"mnuMyClass"_s})
        m_menuState.item(name).checked = false;
    writeMenu();
}

void TfrmGraphAnalysis::AddVirtualCar()
{
    const auto ask = [](const VirtualCarPrompt &p) {
        return AskText({p.caption, p.prompt, p.text});
    };
    // When no entry was added, the series and the chart are left as they are.
    if (!AddVirtualCarEntry(VirtualCarList, HighlightedSeries, ask))
        return;
    TrimSeries();
    // With the item as sender: drawn also while paused.
    RefreshChart(true);
}

} // namespace vantrel
