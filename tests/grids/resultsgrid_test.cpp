#include "grids/resultsgrid.h"

#include "analysis/results/columnsizing.h"
#include "analysis/results/defaultcolumns.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridheaderview.h"
#include "grids/gridtablemodel.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"

#include "gridwindow.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QTableView>

#include <future>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program in a temporary folder, started offline with the results grid installed and the
// display refresh's results step wired, as the program's main file does.
class ResultsGrid : public test::GridWindow
{
protected:
    ResultsGrid()
    {
        m_hooks.updateScoreboard = &UpdateResultsGrid;
        m_hooks.setDefaultResultsColumns = &SetDefaultResultsColumns;
    }

    void install(TfrmMain &window) override { InstallResultsGrid(window); }

    GridTableModel *model() { return GridModelOf(ui().sgdSessionResults); }
};

TEST_F(ResultsGrid, TakesTheFramesSlotUnderItsName)
{
    QTableView *view = ui().sgdSessionResults;
    ASSERT_NE(model(), nullptr);
    EXPECT_EQ(view->objectName(), u"sgdSessionResults"_s);
    EXPECT_EQ(m_window->findChildren<QTableView *>(u"sgdSessionResults"_s).size(), 1);
    EXPECT_NE(qobject_cast<GridCellDelegate *>(view->itemDelegate()), nullptr);
    EXPECT_NE(qobject_cast<GridHeaderView *>(view->horizontalHeader()), nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->parentWidget(), ui().pnlSessionResults);
    // The lines the refresh writes over the track map.
    EXPECT_EQ(ui().txtCarsInPit->parentWidget(), ui().pnlTrackMap);
    EXPECT_EQ(ui().txtAnnouncements->parentWidget(), ui().pnlTrackMap);
}

// A first start has no stored columns: the grid takes the default set of the session type (no
// session yet, so not the race set) rather than standing empty.
TEST_F(ResultsGrid, FirstStartShowsTheDefaultColumns)
{
    EXPECT_EQ(test::GridTitles(ui().sgdSessionResults), DefaultResultColumns());
    EXPECT_EQ(model()->titles(), DefaultResultColumns());
    EXPECT_NE(DefaultResultColumns(), DefaultRaceResultColumns());
    // Sized by the column rule: a driver name gets room for twenty letters, a lap count three
    // digits.
    const QTableView *grid = ui().sgdSessionResults;
    const int name = int(DefaultResultColumns().indexOf(u"Name"_s));
    const int laps = int(DefaultResultColumns().indexOf(u"Laps"_s));
    ASSERT_GE(name, 0);
    ASSERT_GE(laps, 0);
    EXPECT_GT(grid->columnWidth(name), 3 * grid->columnWidth(laps));
}

TEST_F(ResultsGrid, TheDisplayRefreshFillsTheGridAndSetsItsLines)
{
    m_window->frameCommands().setResultsColumns({{{u"P"_s, 20}, {u"Nr"_s, 30}, {u"Name"_s, 90}}});
    item(u"mnuGridborders"_s)->setChecked(false);
    item(u"mnuShadeRows"_s)->setChecked(true);
    m_window->settings().Colors.Shaded = 0x123456;
    m_window->displayRefresh()->UpdateDisplays();

    EXPECT_EQ(model()->titles(), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s}));
    EXPECT_GE(model()->rowCount(), 4) << "at least four car rows always stand";
    EXPECT_EQ(ui().sgdSessionResults->columnWidth(2), 90);
    EXPECT_FALSE(ui().sgdSessionResults->showGrid());
    // The styles of the refresh reach the model: the title colour, the shaded second band.
    const CellStyle title
        = model()->headerData(1, Qt::Horizontal, CellStyleRole).value<CellStyle>();
    EXPECT_EQ(title.Background, m_window->settings().Colors.Title);
    EXPECT_EQ(title.DrawnText, u"Nr"_s);
    EXPECT_EQ(model()->index(1, 0).data(CellStyleRole).value<CellStyle>().Background,
        m_window->settings().Colors.Shaded);

    item(u"mnuGridborders"_s)->setChecked(true);
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_TRUE(ui().sgdSessionResults->showGrid());
}

// The demo race as the feed brings it, watched through the display refresh: every car keeps a
// row the whole race, through the pit stops too.
TEST_F(ResultsGrid, EveryCarKeepsItsRowThroughThePitStops)
{
    m_window->frameCommands().setResultsColumns(
        {{{u"P"_s, 22}, {u"Nr"_s, 30}, {u"Name"_s, 110}, {u"Laps"_s, 30}, {u"Status"_s, 50}}});
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    QStringList seen; // every car the grid has shown: none may vanish again
    int pitStopsSeen = 0;
    while (!feed.atEnd()) {
        feed.feed(3);
        m_window->displayRefresh()->UpdateDisplays();
        QStringList shown;
        QStringList inPit;
        for (int row = 0; row < model()->rowCount(); ++row) {
            // The number cell carries the marks of the car's flags in front of the number.
            QString number = model()->index(row, 1).data().toString();
            while (!number.isEmpty() && !number.front().isDigit())
                number.remove(0, 1);
            if (number.isEmpty())
                continue;
            shown.append(number);
            if (!seen.contains(number))
                seen.append(number);
            if (model()->index(row, 4).data().toString() == u"In Pit"_s)
                inPit.append(number);
        }
        pitStopsSeen += inPit.isEmpty() ? 0 : 1;
        if (inPit.size() >= 3
            && !test::SaveImageToLookAt(
                ui().sgdSessionResults->grab().toImage(), u"results-during-pit-stops.png"_s))
            ADD_FAILURE() << "picture not written";
        if (shown.size() != seen.size()) {
            ADD_FAILURE() << "after line " << feed.linesFed() << ": " << shown.size() << " of "
                          << seen.size() << " cars shown: " << shown.join(u' ').toStdString()
                          << "; in pit: " << inPit.join(u' ').toStdString();
            break;
        }
    }
    EXPECT_EQ(seen.size(), 20);
    EXPECT_GT(pitStopsSeen, 0) << "the race had its pit stops";
    EXPECT_TRUE(test::SaveImageToLookAt(
        ui().sgdSessionResults->grab().toImage(), u"results-after-the-race.png"_s));
}

// Painting works on the handed-over cells only: a decoder holding the model lock on another
// thread does not hold up the grid's repaint.
TEST_F(ResultsGrid, PaintsWhileAnotherThreadHoldsTheModelLock)
{
    m_window->frameCommands().setResultsColumns({{{u"P"_s, 20}, {u"Nr"_s, 30}}});
    m_window->displayRefresh()->UpdateDisplays();

    ModelLock &lock = m_window->session().input().InputLock;
    std::promise<void> locked;
    std::promise<void> release;
    std::thread decoder([&] {
        const QMutexLocker held(&lock);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    const QImage shot = ui().sgdSessionResults->grab().toImage();
    release.set_value();
    decoder.join();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(ResultsGrid, ColumnCommandsWorkOnTheModel)
{
    MainFrameCommands &frame = m_window->frameCommands();
    frame.setResultsColumns({{{u"P"_s, 20}, {u"Nr"_s, 30}, {u"Name"_s, 90}}});
    m_window->displayRefresh()->UpdateDisplays();

    frame.setPopupCell(ui().sgdSessionResults, 1, 0);
    frame.DeleteColumn();
    EXPECT_EQ(test::GridTitles(ui().sgdSessionResults), (QStringList {u"P"_s, u"Name"_s}));
    EXPECT_EQ(ui().sgdSessionResults->columnWidth(1), 90) << "the width goes with its column";

    frame.InsertColumn(); // on column 1 again, and the editor opens on it
    frame.changeResultsField(u"laps"_s);
    EXPECT_EQ(
        test::GridTitles(ui().sgdSessionResults), (QStringList {u"P"_s, u"Laps"_s, u"Name"_s}));
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_EQ(model()->titles(), (QStringList {u"P"_s, u"Laps"_s, u"Name"_s}));
}

TEST_F(ResultsGrid, ColumnsWidthsAndChecksRoundTripThroughTheSettingsFile)
{
    // Codes without a sample text keep their stored widths; the start-up sizes the others by
    // their samples and leaves a hidden column hidden.
    const std::vector<GridColumn> columns {{u"CK"_s, 14}, {u"P"_s, 22}, {u"Nr"_s, 33},
        {u"Name"_s, 121}, {u"LapTime"_s, 0}, {u"Team"_s, 77}};
    m_window->frameCommands().setResultsColumns({columns, 2});
    item(u"mnuGridborders"_s)->trigger(); // unchecked now
    ASSERT_FALSE(item(u"mnuGridborders"_s)->isChecked());
    ASSERT_FALSE(ui().sgdSessionResults->showGrid());
    m_window->saveProgramSettings();
    stop();

    start();
    const std::vector<GridColumn> read = MainWindowUi::gridColumns(ui().sgdSessionResults);
    ASSERT_EQ(read.size(), columns.size());
    for (size_t n = 0; n < read.size(); ++n) {
        EXPECT_EQ(read[n].Title, columns[n].Title) << n;
        const auto sample = ResultsColumnSample(columns[n].Title);
        const int expected = sample && columns[n].Width > 0
            ? QFontMetrics(ui().sgdSessionResults->font()).horizontalAdvance(*sample) + 5
            : columns[n].Width;
        EXPECT_EQ(read[n].Width, expected) << n;
    }
    EXPECT_FALSE(item(u"mnuGridborders"_s)->isChecked());
    EXPECT_FALSE(ui().sgdSessionResults->showGrid());
    EXPECT_NE(model(), nullptr);
}

// Logos from the data folder's "images" folder and hybrid gauges, as the window paints them.
// With VANTREL_SCREENSHOT_DIR set the window's picture is kept there for a look.
TEST_F(ResultsGrid, ShowsLogosAndHybridGauges)
{
    const QString images = QDir(m_window->session().folders().dataFolder).filePath(u"images"_s);
    ASSERT_TRUE(QDir().mkpath(images));
    const QColor logoColour(0x20, 0x60, 0xC0);
    QImage logo(40, 12, QImage::Format_RGB32);
    logo.fill(logoColour);
    {
        QPainter painter(&logo);
        painter.setPen(Qt::white);
        painter.setFont(QFont(u"DejaVu Sans"_s, 6));
        painter.drawText(logo.rect(), Qt::AlignCenter, u"HONDA"_s);
    }
    ASSERT_TRUE(logo.save(QDir(images).filePath(u"Honda.png"_s)));

    {
        QMutexLocker lock(&m_window->session().input().InputLock);
        SessionModel &model = m_window->session().model();
        TArrayOfScoreboard order;
        order.append(TScoreboard {});
        const struct
        {
            const char16_t *number, *name, *engine;
            double percent;
            bool regen, deploy;
        } cars[] = {
            {u"5", u"Berg", u"Honda", 35.0, false, false},
            {u"12", u"Dahl", u"Honda", 80.0, true, false},
            {u"27", u"Lund", u"Ilmor", 62.0, false, true},
            {u"9", u"Sand", u"../Honda", 100.0, false, false},
        };
        for (const auto &c : cars) {
            TCompetitorInfo car;
            car.Number = QString::fromUtf16(c.number);
            car.LastName = QString::fromUtf16(c.name);
            car.Rank = int32_t(order.length());
            car.Status = u"Active"_s;
            car.ElapsedTime = -1;
            car.Engine = QString::fromUtf16(c.engine);
            car.Telemetry.PctRemain = c.percent;
            car.Telemetry.RegenActive = c.regen;
            car.Telemetry.DeployActive = c.deploy;
            order.append(TScoreboard {int32_t(model.LiveCompetitors.append(car)), 0});
        }
        model.OverallScoreboard = order;
    }
    m_window->frameCommands().setResultsColumns({{{u"P"_s, 22}, {u"Nr"_s, 30}, {u"Name"_s, 70},
        {u"Engine"_s, 60}, {u"Hybrid"_s, 40}, {u"HybridG"_s, 110}}});
    m_window->displayRefresh()->UpdateDisplays();

    QTableView *view = ui().sgdSessionResults;
    ASSERT_EQ(model()->index(0, 3).data().toString(), u"Honda"_s);
    EXPECT_EQ(model()->index(0, 5).data().toString(), u"35"_s) << "the reading stays for copies";
    const QImage shot = view->viewport()->grab().toImage();
    const auto at = [&](int row, int column, int x) {
        const QRect cell = view->visualRect(model()->index(row, column));
        return shot.pixelColor(cell.left() + x, cell.center().y());
    };
    // The logo is centred in its 60-pixel cell: its left edge lies 10 pixels in.
    EXPECT_EQ(at(0, 3, 12), logoColour);
    EXPECT_NE(at(2, 3, 12), logoColour) << "no Ilmor logo: the name shows";
    EXPECT_NE(at(3, 3, 12), logoColour) << "nothing is read outside images";
    EXPECT_EQ(at(0, 5, 5), QColor(0xFF, 0, 0)) << "35 %: first segment red";
    EXPECT_EQ(at(0, 5, 35), QColor(0xFF, 0xFF, 0)) << "35 %: fourth segment yellow";
    EXPECT_EQ(at(1, 5, 5), QColor(0xF5, 0xF5, 0xF5)) << "regenerating";
    EXPECT_EQ(at(2, 5, 5), QColor(0, 0, 0xFF)) << "deploying";
    EXPECT_EQ(at(3, 5, 95), QColor(0, 0xFF, 0xFF)) << "full";

    if (const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR"); !folder.isEmpty())
        m_window->grab().save(QDir(folder).filePath(u"results-logos-gauges.png"_s));
}

} // namespace
} // namespace vantrel
