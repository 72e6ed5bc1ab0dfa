// The graphing window's chart under the mouse and its ways out, offscreen on the program's own
// start-up: highlights by series and legend, the car menu, axis limits by prompt and wheel, the
// caution bands of the demo race, the data and image commands, printing and templates.

#include "windows/tfrmgraphanalysis.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "graphwindowfixture.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMutexLocker>
#include <QPrinter>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Drives the graph window with synthesized mouse events, menu actions and canned dialog replies,
// then compares the plot, the window's own series state and the files it writes. Most tests begin
// with shown(), which loads the small field from field() and draws it; the demo race test feeds a
// recorded race instead. Replies are queued in answers before the action that asks for them, and
// the questions put are read back from prompts. Session data is changed only under the lock, in a
// scope that ends before the window is told to redraw.
class ChartInteraction : public test::GraphWindowTest
{
protected:
    // The save and open handlers capture locals of the test body by reference, and those are gone
    // by now. They are cleared before the base class tears down, so nothing running there can call
    // into them.
    void TearDown() override
    {
        SetSaveFileHandler({});
        SetOpenFileHandler({});
        SetColorPromptHandler({});
        GraphWindowTest::TearDown();
    }

    // Cars 7, 9 and 11, all selected: car 7 laps 1 to 3, the others laps 2 and 3 (lap 1
    // untimed), n + 60 seconds a lap for car n.
    void field()
    {
        // Held until the function returns, so shown() calls RefreshChart without the lock.
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.Decimals = 3;
        m.LiveSessionInfo.RunType = u"P"_s;
        m.LiveCompetitors = {};
        for (const int n : {7, 9, 11}) {
            TCompetitorInfo car;
            car.Number = QString::number(n);
            // -1 stands for "no setting of its own", so the cars start with the window's defaults,
            // seen in the tests as pen width 1 and point size 3.
            car.GraphColor = car.GraphShape = car.GraphSize = car.GraphWidth = -1;
            car.Laps = 3;
            // Laps are stored at the index of their number, so 1 to 3 are filled and entries 0 and
            // 4 keep their defaults.
            car.LapList.setLength(5);
            for (int k = 1; k <= 3; ++k) {
                car.LapList[k].Lap = k;
                // In milliseconds: car 7 lap 1 is 67 * 1000 + 250 = 67250, shown as 67.250, and
                // car 9 lap 2 is 69500. A time of 0 marks the untimed lap, which the exports leave
                // blank.
                car.LapList[k].LapTime = n == 7 || k > 1 ? (60 + n) * 1000 + k * 250 : 0;
                car.LapList[k].LapStatus = u"T"_s;
            }
            car.Selected = true;
            m.LiveCompetitors.append(car);
        }
        // The view list is filled by hand as well, since no display refresh runs between here and
        // the drawing.
        m.ViewCompetitors = m.LiveCompetitors;
    }

    // The assertion at the end returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    void shown()
    {
        field();
        graph->setGeometry(30, 30, 900, 600);
        graph->show();
        graph->RefreshChart(true);
        ASSERT_EQ(graph->plottableCount(), 3);
    }

    QCustomPlot *plot() { return graph->chart(); }

    // The pixel of a value of the series at index.
    QPoint pixel(int index, double x, double y)
    {
        // Converted through the series' own axes at their current ranges, so a pixel is valid only
        // until a redraw rescales them.
        const QCPAbstractPlottable *p = graph->plottable(index);
        return QPointF(p->keyAxis()->coordToPixel(x), p->valueAxis()->coordToPixel(y)).toPoint();
    }

    // Rows follow the order of the series, so row 1 is car 9. The rectangle is known only once the
    // chart has been laid out, which shown() sees to.
    QPoint legendRow(int row) { return plot()->legend->item(row)->rect().center(); }

    const GraphSeries &series(int index) { return graph->chartState().series[size_t(index)]; }
};

TEST_F(ChartInteraction, SeriesClicksHighlightAndRestore)
{
    ASSERT_NO_FATAL_FAILURE(shown());
    // Midway between two points, so the click has to hit the line itself: car 7 runs 67.250 on lap
    // 1 and 67.500 on lap 2, which gives 67.375 at 1.5.
    QTest::mouseClick(plot(), Qt::LeftButton, {}, pixel(0, 1.5, 67.375));
    EXPECT_EQ(series(0).penWidth, 4);
    EXPECT_EQ(graph->plottable(0)->pen().width(), 4);
    EXPECT_EQ(series(0).pointSize, 6);
    EXPECT_EQ(graph->HighlightedSeries, u"7"_s);
    EXPECT_TRUE(graph->chartHint().startsWith(u"#7 ("_s)) << graph->chartHint().toStdString();
    EXPECT_TRUE(test::SaveImageToLookAt(graph->grab().toImage(), u"graphanalysis-highlight.png"_s));

    // Highlighting another car must first give the previous one its normal width and point size
    // back.
    QTest::mouseClick(plot(), Qt::LeftButton, {}, pixel(1, 2.5, 69.625));
    EXPECT_EQ(series(0).penWidth, 1);
    EXPECT_EQ(series(0).pointSize, 3);
    EXPECT_EQ(series(1).penWidth, 4);

    // With Shift the click clears the highlight, even on the series that carries it.
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::ShiftModifier, pixel(1, 2.5, 69.625));
    EXPECT_EQ(series(1).penWidth, 1);
    EXPECT_EQ(series(1).pointSize, 3);
    EXPECT_TRUE(graph->HighlightedSeries.isEmpty());
    EXPECT_TRUE(graph->chartHint().isEmpty());
}

TEST_F(ChartInteraction, LegendClicksAndTheCarMenu)
{
    ASSERT_NO_FATAL_FAILURE(shown());
    bool editorOpened = false;
    // Queued before the click because the editor runs its own event loop inside it: the timer
    // fires there, finds the dialog and closes it. Without this the click would not return.
    QTimer::singleShot(0, graph, [&] {
        if (auto *editor = graph->findChild<QDialog *>(u"ChartEditor"_s)) {
            editorOpened = true;
            editor->reject();
        }
    });
    QTest::mouseClick(plot(), Qt::LeftButton, Qt::ControlModifier, legendRow(1));
    EXPECT_TRUE(editorOpened);
    EXPECT_TRUE(graph->HighlightedSeries.isEmpty());
    EXPECT_EQ(series(1).penWidth, 1);

    // A right click on the legend both highlights the car and brings up its menu. The hint is the
    // bare number here, whereas a click on the line adds more after it.
    QTest::mouseClick(plot(), Qt::RightButton, {}, legendRow(1));
    EXPECT_EQ(graph->HighlightedSeries, u"9"_s);
    EXPECT_EQ(series(1).penWidth, 4);
    EXPECT_EQ(graph->chartHint(), u"#9"_s);
    EXPECT_EQ(graph->chartPopup(), graph->ppmEditCar());

    // "Shape Size": stored for the car, then -1 takes the key away again.
    const QString colors
        = QDir(m_window->session().folders().dataFolder).filePath(u"CarColors.ini"_s);
    answers = {u"8"_s};
    graph->ppmEditCar()->findChild<QAction *>(u"mnuEditCarShapeSize"_s)->trigger();
    // The last part is the value offered, -1 because car 9 has no size stored yet.
    EXPECT_EQ(
        prompts.last(), u"Set Car #9 Point Size.|Enter Point Size. Enter -1 to use default.|-1"_s);
    EXPECT_EQ(IniFile(colors).readInteger(u"9"_s, u"GraphSize"_s, 0), 8);
    EXPECT_EQ(series(1).pointSize, 8);
    // An out-of-range shape must not reach the file, so the key stays absent.
    answers = {u"20"_s};
    graph->ppmEditCar()->findChild<QAction *>(u"mnuEditCarShape"_s)->trigger();
    EXPECT_FALSE(IniFile(colors).valueExists(u"9"_s, u"GraphShape"_s)) << "no shape 20";
    answers = {u"-1"_s};
    graph->ppmEditCar()->findChild<QAction *>(u"mnuEditCarShapeSize"_s)->trigger();
    EXPECT_FALSE(IniFile(colors).valueExists(u"9"_s, u"GraphSize"_s));
    EXPECT_EQ(series(1).pointSize, graph->GraphPointSize);

    // Five pixels inside the corner of the plot area, away from the legend, the window's general
    // menu replaces the car menu.
    QTest::mouseClick(
        plot(), Qt::LeftButton, {}, plot()->axisRect()->rect().bottomLeft() + QPoint(5, -5));
    EXPECT_EQ(graph->chartPopup(), graph->popupMenu());
}

TEST_F(ChartInteraction, BottomAndLeftAxisLimits)
{
    ASSERT_NO_FATAL_FAILURE(shown());
    item(u"mnuLockScale"_s)->setChecked(true);
    // The minimum is asked for first, then the maximum.
    answers = {u"2"_s, u"3"_s};
    graph->dbcLapTimesClickAxis(plot()->xAxis);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].startsWith(u"Minimum Lap to Display|Minimum Lap to Display (<3)|"_s))
        << prompts[0].toStdString();
    EXPECT_TRUE(item(u"mnuLockScale"_s)->isChecked());
    EXPECT_EQ(plot()->xAxis->range(), QCPRange(2, 3));
    // A redraw would otherwise fit the axis to laps 1 to 3 again.
    graph->RefreshChart(true);
    EXPECT_EQ(plot()->xAxis->range(), QCPRange(2, 3)) << "kept while the scale is locked";

    // Zero for both limits drops them and also releases the scale lock.
    answers = {u"0"_s, u"0"_s};
    graph->dbcLapTimesClickAxis(plot()->xAxis);
    EXPECT_FALSE(item(u"mnuLockScale"_s)->isChecked());
    EXPECT_EQ(plot()->xAxis->range(), QCPRange(1, 3)) << "automatic again";

    // The title asks for the average lap only in the gap graph against the average lap.
    prompts.clear();
    graph->dbcLapTimesClickTitle();
    EXPECT_TRUE(prompts.isEmpty());

    // Letters change nothing and draw nothing: the field shrinks but the chart stays.
    const QCPRange before = plot()->yAxis->range();
    {
        const QMutexLocker locked(&lock());
        // Deselecting car 7 without a redraw makes any later redraw visible: the series count
        // would fall from 3 to 2.
        model().LiveCompetitors[0].Selected = false;
        model().ViewCompetitors = model().LiveCompetitors;
    }
    // One unreadable entry is enough to reject the pair; the valid 60 is not applied either.
    answers = {u"abc"_s, u"60"_s};
    item(u"mnuSetMinMax"_s)->trigger();
    EXPECT_EQ(plot()->yAxis->range(), before);
    EXPECT_EQ(graph->plottableCount(), 3);

    // Valid limits do redraw, so the deselected car now disappears as well.
    answers = {u"72"_s, u"66"_s};
    item(u"mnuSetMinMax"_s)->trigger();
    EXPECT_EQ(graph->plottableCount(), 2);
    EXPECT_EQ(plot()->yAxis->range(), QCPRange(66, 72));

    // Shift + wheel forward in the axis's top tenth moves only the minimum.
    const QRect rect = plot()->axisRect()->rect();
    // 5 % of the height below the top edge, well within the top tenth.
    const QPointF at(rect.center().x(), rect.top() + rect.height() * 0.05);
    // An angle delta of 120 is one notch of an ordinary wheel, positive for forward.
    QWheelEvent wheel(at, plot()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &wheel);
    EXPECT_EQ(plot()->yAxis->range().upper, 72);
    EXPECT_GT(plot()->yAxis->range().lower, 66);
}

TEST_F(ChartInteraction, DataOnTheClipboardAndInACsv)
{
    ASSERT_NO_FATAL_FAILURE(shown());
    // Emptied first so that text left from earlier cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    item(u"mnuCopyDatatoClipboard"_s)->trigger();
    const QString text = QGuiApplication::clipboard()->text();
    // Each row ends with a separator before the line break, and an untimed lap is a single space,
    // as for cars 9 and 11 on lap 1.
    EXPECT_TRUE(text.startsWith(
        u"#\t\"7\"\t\"9\"\t\"11\"\t\n1\t67.250\t \t \t\n2\t67.500\t69.500\t71.500\t\n"_s))
        << text.toStdString();

    std::optional<SaveFilePrompt> asked;
    const QString csv = m_dir.filePath(u"chart.csv"_s);
    SetSaveFileHandler([&](const SaveFilePrompt &prompt) {
        asked = prompt;
        return std::optional<QString>(csv);
    });
    item(u"mnuSaveCSV"_s)->trigger();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.startsWith(u"#,\"7\",\"9\",\"11\",\n1,67.250, , ,\n"_s))
        << written.toStdString();

    // "Save Settings" takes the dialog as the CSV left it.
    asked.reset();
    // asked was emptied just before, so it is set again only if this command really opens the
    // dialog.
    item(u"mnuSaveSettings"_s)->trigger();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, u"Save CSV"_s);
    EXPECT_EQ(asked->filter, u"CSV|*.csv|All Files|*.*"_s);

    // A file that cannot be written is reported, not left half done.
    SetSaveFileHandler([&](const SaveFilePrompt &) {
        // The folder is never created, so opening the file fails. The single message also shows
        // that the earlier saves reported nothing.
        return std::optional<QString>(m_dir.filePath(u"missing/chart.csv"_s));
    });
    item(u"mnuSaveCSV"_s)->trigger();
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(ChartInteraction, TemplateFromOneWindowToAnother)
{
    ASSERT_NO_FATAL_FAILURE(shown());
    // Dark mode gives the plot a black background, the visible mark by which the loaded template
    // is recognised later.
    item(u"mnuDarkMode"_s)->trigger();
    const QString look = m_dir.filePath(u"dark.tee"_s);
    SetSaveFileHandler([&](const SaveFilePrompt &) { return std::optional<QString>(look); });
    item(u"mnuSaveSettings"_s)->trigger();

    auto *other = qobject_cast<TfrmGraphAnalysis *>(m_window->openCommands().AddGraph());
    ASSERT_NE(other, nullptr);
    const QString damaged = m_dir.filePath(u"damaged.tee"_s);
    {
        // The inner scope closes the file, so its bytes are on disk before the window reads it.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x7f\x45garbage");
    }
    QString chosen = damaged;
    // chosen is captured by reference, so the same handler offers the damaged file first and the
    // good one later.
    SetOpenFileHandler([&](const OpenFilePrompt &) { return std::optional<QString>(chosen); });
    const QString title = other->chartTitle();
    const QBrush before = other->chart()->axisRect()->backgroundBrush();
    // The action is looked up in the other window's own menu, since item() serves the first
    // window. A failed load must leave both background and title as they were.
    other->popupMenu()->findChild<QAction *>(u"mnuLoadSettings"_s)->trigger();
    EXPECT_EQ(other->chart()->axisRect()->backgroundBrush(), before);
    EXPECT_EQ(other->chartTitle(), title);
    chosen = look;
    other->popupMenu()->findChild<QAction *>(u"mnuLoadSettings"_s)->trigger();
    EXPECT_EQ(other->chart()->axisRect()->backgroundBrush().color(), QColor(Qt::black));
    EXPECT_EQ(other->chartTitle(), graph->chartTitle());
}

TEST_F(ChartInteraction, PrintsToAPdfAndStaysOnTop)
{
    ASSERT_NO_FATAL_FAILURE(shown());
    ASSERT_FALSE(item(u"mnuStayOnTop"_s)->isChecked());
    const QString pdf = m_dir.filePath(u"chart.pdf"_s);
    // The callback takes the place of the print dialog: it directs the printer to a PDF file and
    // returns true to go ahead.
    EXPECT_TRUE(graph->printChart([&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }));
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_GT(printed.size(), 1000);
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
    // The flag is set after printing although the menu item was unchecked before. Changing window
    // flags hides a widget in Qt, hence the check that the window is visible again.
    EXPECT_TRUE(graph->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(graph->isVisible());
}

TEST_F(ChartInteraction, DemoRaceBandsLieBehindTheLines)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    graph->resize(900, 600);
    graph->show();
    feed.feed(feed.lineCount());
    {
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        // Selects up to four cars, fewer if the field is smaller.
        for (int64_t i = 0; i < m.LiveCompetitors.length() && i < 4; ++i)
            m.LiveCompetitors[i].Selected = true;
    }
    // Run after the lock is released; it carries the new selection to the chart.
    m_window->displayRefresh()->UpdateDisplays();
    item(u"mnuLapStatus"_s)->trigger();
    ASSERT_TRUE(item(u"mnuLapStatus"_s)->isChecked());
    ASSERT_GT(graph->plottableCount(), 1);
    ASSERT_FALSE(graph->backdrop().bands.empty()) << "the demo race's caution laps";
    const QCPLayer *bands = plot()->layer(u"cautionBands"_s);
    ASSERT_NE(bands, nullptr);
    // QCustomPlot paints layers in index order, so a lower index puts the bands behind the lines.
    EXPECT_LT(bands->index(), graph->plottable(0)->layer()->index());
    const QImage shot = graph->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"graphanalysis-cautionbands.png"_s));

    // The gap graph extrapolating from the leader's last completed lap: the black bar.
    graph->ExtrapolateLaps = 3;
    item(u"mnuExtrapolateLaps"_s)->setChecked(true);
    item(u"mnuGapAnalysis"_s)->trigger();
    ASSERT_TRUE(graph->backdrop().marker);
    int32_t leaderLap = 0;
    {
        const QMutexLocker locked(&lock());
        leaderLap = model().ViewSessionInfo.LeaderCurrentLap;
    }
    // The leader's current lap is still being run, so the last completed one is the lap before it:
    // on lap 10 the bar stands at 9.
    EXPECT_EQ(*graph->backdrop().marker, leaderLap - 1);
    // The marker shares the layer with the bands, hence one child more than there are bands.
    EXPECT_EQ(bands->children().size(), int(graph->backdrop().bands.size()) + 1);
    EXPECT_TRUE(test::SaveImageToLookAt(graph->grab().toImage(), u"graphanalysis-marker.png"_s));
}

} // namespace
} // namespace vantrel
