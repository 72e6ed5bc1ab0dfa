/*
 * Checks the bridge's status display and its two periodic ticks without a running bridge. The
 * first tests compare captions and progress texts with fixed strings. The others call the ticks
 * directly instead of waiting for a timer, so each step of the retry count, the queue and the
 * track definition can be checked on its own.
 */
#include "bridgerig.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinstatus.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTcpServer>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

struct ProgressCase
{
    const char *collection;
    int32_t count;
    int32_t total;
    const char *text;
};

class TavrinProgressPanelTest : public testing::TestWithParam<ProgressCase>
{ };

// Only the pair of numbers that belongs to the collection is filled. Competitor has no branch
// here, so its panel shows the bare name despite the 3 and 9.
TEST_P(TavrinProgressPanelTest, ShowsTheAnnouncedProgress)
{
    const ProgressCase &c = GetParam();
    TavrinProgress p;
    const QString name = QString::fromLatin1(c.collection);
    if (name == u"Lap"_s) {
        p.LapCount = c.count;
        p.LapTotal = c.total;
    } else if (name == u"Weather"_s) {
        p.WeatherCount = c.count;
        p.WeatherTotal = c.total;
    } else if (name == u"SectionTime"_s) {
        p.SectionTimesCount = c.count;
        p.SectionTimesTotal = c.total;
    } else if (name == u"LineCrossing"_s) {
        p.LineCrossingsCount = c.count;
        p.LineCrossingsTotal = c.total;
    }
    EXPECT_EQ(TavrinProgressPanel(name, p).toStdString(), c.text);
}

// Weather alone puts the fraction before the percentage. 1 of 3 shows as a whole 33%.
INSTANTIATE_TEST_SUITE_P(Collections, TavrinProgressPanelTest,
    testing::Values(ProgressCase {"Lap", 10, 20, "Lap(50% 10/20)"},
        // Live laps after the transfer: its progress stays at its end.
        ProgressCase {"Lap", 199, 18, "Lap(100% 18/18)"},
        ProgressCase {"Weather", 10, 40, "Weather(10/40 25%)"},
        ProgressCase {"SectionTime", 1, 3, "SectionTime(33% 1/3)"},
        ProgressCase {"LineCrossing", 7, 0, "LineCrossing"}, // nothing announced
        ProgressCase {"Competitor", 3, 9, "Competitor"}));

TEST(TavrinStatusTextTest, CaptionAndDatasets)
{
    EXPECT_EQ(TavrinStatusCaption(true, false, false, 12),
        u"Tavrin Module - Thread active. Loop Enabled.(MultiThreaded) Active RunId:12"_s);
    EXPECT_EQ(TavrinStatusCaption(false, true, true, 7),
        u"Tavrin Module - Thread not active. Loop Enabled. Viewing RunId:7"_s);
    EXPECT_EQ(TavrinDatasetsCaption(3), u"Datasets (3)"_s);
}

class TavrinStatusTest : public testing::Test, public test::TavrinRig
{
protected:
    // Runs before the rig base is destroyed, so the worker no longer uses the module when that
    // goes.
    ~TavrinStatusTest() override { module.worker().stop(); }

    // The first bridge wanted at an address where nothing answers.
    void wantUnreachableBridge()
    {
        // Borrows a port number from the system and gives it back, so most likely nobody listens
        // there when the client connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        module.client().controls.address[0] = u"127.0.0.2"_s; // not started as a local program
        module.client().controls.port[0] = QString::number(probe.serverPort());
        probe.close();
        module.client().toggleTavrinBridge(0, true);
    }
};

// Five ticks only count up and return the interval they were given; the sixth starts a new attempt
// and sets the count back to 0.
TEST_F(TavrinStatusTest, TheSixthTickWithoutAConnectionTriesAgainWhileASessionDatabaseIsOpen)
{
    wantUnreachableBridge();
    TavrinBridgeClient &client = module.client();
    EXPECT_EQ(client.statusInterval(), TavrinStatusIntervalOn);
    module.Active = true;
    for (int tick = 1; tick <= 5; ++tick) {
        EXPECT_EQ(TavrinStatusTick(module, {}, true, 1000), 1000);
        EXPECT_EQ(client.retryCounter(0), tick);
    }
    // Was set by hand above; a tick without a connection clears it.
    EXPECT_FALSE(module.Active);
    TavrinStatusTick(module, {}, true, 1000);
    EXPECT_EQ(client.retryCounter(0), 0); // a new attempt
    EXPECT_TRUE(client.checked(0));

    // Eight ticks are more than a retry needs, so a count running without a session database would
    // show.
    for (int tick = 1; tick <= 8; ++tick)
        TavrinStatusTick(module, {}, false, 1000);
    EXPECT_EQ(client.retryCounter(0), 0); // no session database: nothing is retried

    client.toggleTavrinBridge(0, false);
    EXPECT_EQ(TavrinStatusTick(module, {}, true, 1000), TavrinStatusIntervalOff);
}

TEST_F(TavrinStatusTest, QueuePanelGroupsBothCountsAndTheUnprocessedQueueIsEmptied)
{
    const QLocale pinned;
    // The thousands separator comes from the default locale, so it is fixed for this check and put
    // back afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    module.instream = QString(12345, u'x');
    module.inbytes = 67890;
    EXPECT_EQ(TavrinQueuePanel(module), u"12,345/67,890"_s);
    {
        const QMutexLocker busy(&module.streamcriticalsection);
        QString panel;
        // The lock is held by this thread, so the panel is built on another one that finds it
        // taken. It then shows the byte count alone, without grouping. wait() must come before
        // panel is read, as the other thread writes it.
        QThread *other = QThread::create([&] { panel = TavrinQueuePanel(module); });
        other->start();
        other->wait();
        delete other;
        EXPECT_EQ(panel, u"67890"_s); // the tick does not wait for the lock
    }
    QLocale::setDefault(pinned);

    TavrinStatusControls controls;
    // With processing off, the tick discards the waiting input.
    controls.processTavrin = false;
    TavrinStatusTick(module, controls, true, 5000);
    EXPECT_TRUE(module.instream.isEmpty());
    EXPECT_TRUE(module.MLPServer().greeting().startsWith(u"Kelvo MLP Server -2024-05-01 12:00:00"_s));
    EXPECT_EQ(module.eValoServer().greeting(), u"eValo Server - 2024-05-01 12:00:00"_s);
}

// The callback is called only while the section list is empty. It adds no section itself, so the
// test has to append one before the second tick.
TEST_F(TavrinStatusTest, TheRefreshTickDefinesATrackWithoutSections)
{
    int defined = 0;
    TavrinRefreshTick(module, false, [&] { ++defined; });
    EXPECT_EQ(defined, 1);
    {
        const QMutexLocker lock(&rig.input.InputLock);
        rig.model.TrackData.SectionList.append(TSectionData {});
    }
    TavrinRefreshTick(module, false, [&] { ++defined; });
    EXPECT_EQ(defined, 1);
}

} // namespace
