#include "tavrinobjecttest.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridgeserver.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "racegenerator.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <map>

using namespace Qt::StringLiterals;
using namespace vantrel;

// A whole generated race through the program's bridge client, against the feed simulator's
// bridge on loopback, in both thread forms: the model and the session database must end with
// the race the simulator generated. The assertions of each handler sit in their own block, so
// that a handler that joins adds its block.

namespace {

const GeneratedSession &bridgeRace()
{
    static const GeneratedSession session = GenerateSession(SimOptions::demoRace());
    return session;
}

class BridgeSessionTest : public testing::TestWithParam<bool>, public test::TavrinRig
{
protected:
    BridgeSessionTest()
    {
        {
            const QMutexLocker lock(&rig.input.InputLock);
            rig.model.LiveSessionInfo.SessionCode = u"R1"_s;
            rig.model.LiveSessionInfo.TimeUnit = 1;
        }
        // The run the user chose in the run list: the generated race's active run.
        module.activeRunId = 7;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        TavrinBridgeHooks hooks;
        hooks.isProcessRunning = [](const QString &) { return true; };
        hooks.startProgram = [](const QString &) { return true; };
        module.client().setHooks(std::move(hooks));
        module.client().controls.address[0] = u"127.0.0.1"_s;
        module.client().controls.port[0] = QString::number(server.serverPort());
        module.client().controls.processTavrin = true;
        module.client().controls.multiThread = !GetParam();
        module.client().toggleTavrinBridge(0, true);
    }
    ~BridgeSessionTest() override
    {
        module.client().setHooks({});
        module.worker().stop();
    }

    int64_t bridgeRows(const QString &table)
    {
        QSqlQuery query(module.database().connection());
        query.exec(u"SELECT COUNT(*) FROM \""_s + table + u"\""_s);
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    BridgeServer server {bridgeRace().bridge, 0};
};

TEST_P(BridgeSessionTest, TheModelHoldsTheGeneratedRace)
{
    const GeneratedSession &race = bridgeRace();
    int64_t laps = 0;
    for (const SimCar &car : race.cars)
        laps += car.laps;
    // The Lap table is filled by the refresh of laps, which comes late in the connect sequence.
    ASSERT_TRUE(test::waitFor([&] { return bridgeRows(u"Lap"_s) == laps; }, 60000))
        << bridgeRows(u"Lap"_s) << " of " << laps << '\n'
        << debugLines().join(u'\n').toStdString();
    ASSERT_TRUE(test::waitFor([&] { return !rig.processor.inputBusy().isSet(); }));

    const QMutexLocker lock(&rig.input.InputLock);
    // Competitors: every car with its number and class.
    ASSERT_EQ(rig.model.LiveCompetitors.length(), int32_t(race.cars.size()));
    for (const SimCar &car : race.cars) {
        const int32_t index = FindLiveCar(rig.model, QString::fromLatin1(car.number));
        ASSERT_GE(index, 0) << car.number.constData();
        const TCompetitorInfo &c = rig.model.LiveCompetitors[index];
        EXPECT_EQ(c.ClassName, QString::fromLatin1(car.className)) << car.number.constData();
        // Laps: every lap of the car.
        EXPECT_EQ(c.LapList.length() - 1, car.laps) << car.number.constData();
    }
    // Laps: number, lap time and elapsed time as the Lap objects sent them (model units: ms).
    for (const SimBridgeObject &object : race.bridge) {
        if (object.type != "Lap")
            continue;
        const QJsonObject lap = QJsonDocument::fromJson(object.json).object();
        const int32_t index = FindLiveCar(rig.model, lap[u"CarNo"_s].toString());
        ASSERT_GE(index, 0);
        const TCompetitorInfo &c = rig.model.LiveCompetitors[index];
        const int32_t number = lap[u"LapCount"_s].toInt();
        ASSERT_LT(number, c.LapList.length()) << object.json.constData();
        EXPECT_EQ(c.LapList[number].Lap, number) << object.json.constData();
        EXPECT_EQ(c.LapList[number].LapTime, lap[u"LapTime"_s].toInteger() / 1000)
            << object.json.constData();
        EXPECT_EQ(c.LapList[number].ElapsedTime,
            int64_t(TimeTextToSeconds(lap[u"ElapsedTime"_s].toString()) * 1000))
            << object.json.constData();
    }
    // Flags: one period per flag change.
    EXPECT_EQ(rig.model.FlagPeriods.length(), int32_t(race.flags.size()));
    // Track: the timing lines of the layout (three on the road course, then the pit lines).
    EXPECT_GE(rig.model.TrackData.TimeLines.length(), 3);
    EXPECT_TRUE(debugLines().filter(u"*** ERROR"_s).isEmpty())
        << debugLines().filter(u"*** ERROR"_s).mid(0, 10).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, BridgeSessionTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("MainThread") : std::string("Worker");
    });

} // namespace
