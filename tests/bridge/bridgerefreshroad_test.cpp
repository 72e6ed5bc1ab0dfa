#include "bridgebench.h"
#include "bridgecatchup.h"
#include "storeddifferences.h"

#include <gtest/gtest.h>

#include <QMutexLocker>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// The refresh benchmark times the program's catch-up road: its session must be the one the
// program stores, so that what it times is what the program does. A client that connects after
// the demo race, taking the connect sequence's transfers and then the crossings and section
// times, stores the feed's session but for the columns the bridge does not share.
TEST(BridgeRefreshRoadTest, TheBenchmarksCatchUpStoresTheFeedsSession)
{
    QTemporaryDir dir;
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    bench::BridgeBenchSession bridge(
        dir.filePath(u"bridge"_s), bench::BridgeBenchSession::ProgramStart {});
    // As the client does when it sends the connect sequence.
    bridge.module.progress.RunLapsDue = true;
    for (const auto &[type, lines] : bench::CatchUpAnswers(race))
        bridge.send(lines);

    test::RaceFeedSession fed(race.feed);
    LiveSession &feed = fed.session;

    {
        const QMutexLocker lock(&bridge.live.input().InputLock);
        const QMutexLocker feedLock(&feed.input().InputLock);
        ASSERT_EQ(
            bridge.live.model().LiveSessionInfo.TimeUnit, feed.model().LiveSessionInfo.TimeUnit);
        const QStringList differences = test::StoredDifferences(
            bridge.live.database().connection(), feed.database().connection());
        EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
    }
    bridge.module.stop(bench::BenchNow());
}

} // namespace
