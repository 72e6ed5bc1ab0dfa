#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "common/timetext.h"
#include "feed/displayrefresh.h"
#include "grids/livesectionsgrid.h"
#include "grids/resultsgrid.h"
#include "grids/sessionstatusgrid.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"

#include "bridgeserver.h"
#include "gridwindow.h"
#include "racegenerator.h"
#include "support/eventwait.h"
#include "support/lookimage.h"
#include "support/loopbackbridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMutexLocker>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The main window's grids as the program installs them, fed by the bridge module (made beside
// the live session as the program's main file makes it) from the feed simulator's bridge on
// loopback: what a user sees with the bridge driving the session.
class BridgeGrids : public test::MainGridsWindow
{
};

TEST_F(BridgeGrids, TheBridgeFillsTheMainWindowsGrids)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    // Played live, as a bridge sends a running session: the heartbeats that move the session's
    // clock come only live.
    BridgeServer server {race.bridge, 250};
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    LiveSession &live = m_window->session();
    TavrinModule module {live,
        {m_dir.filePath(u"Bridge"_s), m_dir.filePath(u"BridgeDefault"_s), m_dir.filePath(u"Logs"_s)}};
    QStringList unopened;
    module.start([&](const QString &file, const QString &) { unopened << file; });
    ASSERT_TRUE(unopened.isEmpty()) << unopened.join(u' ').toStdString();
    test::ConnectToLoopbackBridge(module, QString::number(server.serverPort()), true);

    int64_t laps = 0;
    for (const SimCar &car : race.cars)
        laps += car.laps;
    // Every car's laps arrive with the refresh of laps, late in the connect sequence.
    const auto lapsInModel = [&] {
        const QMutexLocker lock(&live.input().InputLock);
        int64_t count = 0;
        for (const TCompetitorInfo &car : live.model().LiveCompetitors)
            count += car.Laps;
        return count;
    };
    EXPECT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs + 1000; }, 60000));
    EXPECT_TRUE(test::waitFor([&] { return lapsInModel() == laps; }, 60000)) << lapsInModel();
    EXPECT_TRUE(test::waitFor([&] { return !live.processor().inputBusy().isSet(); }));

    m_window->resize(1400, 900);
    ui().pgMain->setCurrentWidget(ui().tabPQ);
    QApplication::processEvents();
    m_window->displayRefresh()->UpdateDisplays();
    QApplication::processEvents();

    EXPECT_EQ(ui().sgdSessionResults->model()->rowCount(), int(race.cars.size()));
    EXPECT_GT(ui().sgdLiveSections->model()->rowCount(), 0);
    // The heartbeats ran the session clock to the race's end.
    const QTableWidgetItem *elapsed = ui().sgdSessionStatus->item(0, 1);
    ASSERT_NE(elapsed, nullptr);
    EXPECT_EQ(elapsed->text(), SecondsToTimeText(double(race.endMs / 1000), true, 0));
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(), u"bridge-grids.png"_s));

    module.client().setHooks({});
    module.worker().stop();
    module.stop();
}

} // namespace
} // namespace vantrel
