/*
 * Feeds single bridge lines straight to the dispatcher, without a socket or a worker thread, and
 * checks where they end up. An object goes to its handler, which the recorder notes, or its member
 * names go into the module's DataSetList, or it is logged or dropped; the line's first marker, the
 * options and the thread form decide which. Refreshed standings, flags, readings and laps can be
 * held back over several lines and released in race order, so the sequence of lines matters. The
 * dispatcher and the module keep their state between calls within a test.
 */
#include "bridgerig.h"

#include "bridge/bridgedispatcher.h"
#include "common/daynumber.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class TavrinDispatch : public testing::Test, public test::TavrinRig
{
protected:
    // Sets the thread form for the whole call, back to the worker's unless told otherwise. Held
    // objects survive from one call to the next, which lets a test look at the recorder in the
    // middle of a transfer.
    void handle(const QStringList &lines, bool mainThread = false)
    {
        options.mainThread = mainThread;
        for (const QString &line : lines)
            dispatcher.handleLine(line, options, work);
    }
    QStringList dataSets()
    {
        // The returned copy is made before the locker is destroyed, so the list cannot change
        // while it is copied.
        const QMutexLocker lock(&module.listLock);
        return module.DataSetList;
    }
    QString lastCollection()
    {
        const QMutexLocker lock(&module.listLock);
        return module.LastCollectionName;
    }

    TavrinDispatchOptions options;
    WindowWork work;
    TavrinDispatcher dispatcher {module, recorder.handlers(rig.model, rig.input)};
};

TEST(TavrinTypes, ThirtyNamesOnStarLinesServedByTwentySevenHandlers)
{
    const std::vector<TavrinObjectType> &types = TavrinObjectTypes();
    EXPECT_EQ(types.size(), 30u);
    // A set counts a handler once even if several names share it, which is how 30 names come down
    // to 27.
    std::set<TavrinHandler> handlers;
    int onPlus = 0;
    for (const TavrinObjectType &type : types) {
        handlers.insert(type.handler);
        onPlus += type.onPlusLines;
    }
    EXPECT_EQ(handlers.size(), size_t(TavrinHandlerCount));
    // Adds up booleans, so 29 means that exactly one type is not taken on plus lines.
    EXPECT_EQ(onPlus, 29);
    EXPECT_EQ(FindTavrinObjectType(u"TPMS"_s)->box, TavrinTelemetryBox::Tire);
    // The lookup is case-sensitive: "lap" is not found although Lap objects are handled.
    EXPECT_EQ(FindTavrinObjectType(u"lap"_s), nullptr);
}

TEST_F(TavrinDispatch, PlusAndStarObjectsReachTheirHandler)
{
    handle({u"+a.b.Lap:{\"Id\":1}"_s});
    // A plus line reaches its handler but does not name the collection; star lines do.
    EXPECT_EQ(lastCollection(), QString());
    // The star need not be the first character, as the xx line shows. In the last line a star and
    // a #Comment stand inside the JSON of a plus object and must not be taken for markers.
    handle({u"*a.b.Lap:{\"Id\":2}"_s, u"xx*a.b.Lap:{\"Id\":3}"_s,
        u"+a.b.Lap:{\"Note\":\"a*b #Comment Laps sent\"}"_s});
    EXPECT_EQ(lastCollection(), u"Lap"_s);
    EXPECT_EQ(recorder.texts(),
        QStringList({u"Lap:{\"Id\":1}"_s, u"Lap:{\"Id\":2}"_s, u"Lap:{\"Id\":3}"_s,
            u"Lap:{\"Note\":\"a*b #Comment Laps sent\"}"_s}));
}

// A refresh of a run that is over, as the connect sequence asks for it: the standings, then the
// flag periods (those that ended come closed), then the laps, each transfer in its own order.
// They are taken together when the laps' transfer ends, in the order the race ran: a period
// open from its start and closed at its end, and at each moment the flag, then the lap, then
// the standing after it.
TEST_F(TavrinDispatch, ARunsRefreshIsTakenInTheOrderTheRaceRan)
{
    // Flags state a date-time and laps an elapsed time; the start of the session is what puts both
    // on one scale.
    rig.model.LiveSessionInfo.StartDateTime
        = toDayNumber(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    // While this is set, standings and flags stay held past the end of their own transfers, until
    // the laps' transfer ends.
    module.progress.RunLapsDue = true;
    const QString green
        = u"\"FlagStartTime\":\"2024-05-01T12:00:00Z\",\"Id\":\"1\",\"TrackState\":0"_s;
    handle({u"#Comment Sending 3 Results objects."_s,
        u"*a.b.Results:{\"CarNo\":\"7\",\"Laps\":0,\"TotalTime\":0}"_s,
        u"*a.b.Results:{\"CarNo\":\"7\",\"Laps\":1,\"TotalTime\":90000000}"_s,
        u"*a.b.Results:{\"CarNo\":\"7\",\"Laps\":2,\"TotalTime\":180000000}"_s,
        u"#Comment 3 Results objects sent."_s, u"#Comment Sending 2 Flag objects."_s,
        u"*a.b.Flag:{\"FlagEndTime\":\"2024-05-01T12:02:00Z\","_s + green + u"}"_s,
        u"*a.b.Flag:{\"FlagStartTime\":\"2024-05-01T12:02:00Z\",\"Id\":\"2\",\"TrackState\":1}"_s,
        u"#Comment 2 Flag objects sent."_s, u"#Comment Sending 2 Laps."_s,
        u"*a.b.Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:01:30.000\",\"LapCount\":1}"_s});
    // Held until the run's laps are in; each lap is counted as it comes.
    EXPECT_EQ(recorder.count(), 0u);
    // LapCount follows arrival, not release: it is 1 while the recorder is still empty.
    EXPECT_EQ(module.progress.LapCount, 1);
    handle({u"*a.b.Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:03:00.000\",\"LapCount\":2}"_s,
        u"#Comment 2 Laps sent."_s});
    // In seconds from the start: at 0 the first flag and the opening standing, at 90 lap 1 and its
    // standing, at 120 the end of the first flag and the second flag, at 180 lap 2 and its
    // standing. TotalTime 90000000 thus stands for the same moment as 0:01:30.000. Seven objects
    // give eight calls because the closed flag is delivered twice, first without its end time and
    // then with it.
    EXPECT_EQ(recorder.texts(),
        QStringList(
            {u"Flag:{\"FlagStartTime\":\"2024-05-01T12:00:00Z\",\"Id\":\"1\",\"TrackState\":0}"_s,
                u"Results:{\"CarNo\":\"7\",\"Laps\":0,\"TotalTime\":0}"_s,
                u"Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:01:30.000\",\"LapCount\":1}"_s,
                u"Results:{\"CarNo\":\"7\",\"Laps\":1,\"TotalTime\":90000000}"_s,
                u"Flag:{\"FlagEndTime\":\"2024-05-01T12:02:00Z\","_s + green + u"}"_s,
                u"Flag:{\"FlagStartTime\":\"2024-05-01T12:02:00Z\",\"Id\":\"2\",\"TrackState\":1}"_s,
                u"Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:03:00.000\",\"LapCount\":2}"_s,
                u"Results:{\"CarNo\":\"7\",\"Laps\":2,\"TotalTime\":180000000}"_s}));
    EXPECT_EQ(module.progress.LapCount, 2);
    EXPECT_FALSE(module.progress.RunLapsDue);
}

// A reconnect also refreshes the weather and track temperature readings, ahead of the laps: they
// are held with them and taken in race order by their date-times, a reading before a lap of the
// same moment, as the bridge sends them live. A reading that states no time stays after the one
// before it.
TEST_F(TavrinDispatch, RefreshedReadingsAreTakenInRaceOrderWithTheLaps)
{
    // Needed to place laps among the readings: with a start at 12:00, elapsed times of 4 and 5
    // minutes become 12:04 and 12:05.
    rig.model.LiveSessionInfo.StartDateTime
        = toDayNumber(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
    module.progress.RunLapsDue = true;
    handle({u"#Comment Sending 2 Weather."_s,
        u"*a.b.Weather:{\"Id\":1,\"MessageTime\":\"2024-05-01T12:00:00Z\"}"_s,
        u"*a.b.Weather:{\"Id\":2,\"MessageTime\":\"2024-05-01T12:05:00Z\"}"_s,
        u"#Comment 2 Weather sent."_s, u"#Comment Sending 3 TrackTemperature objects."_s,
        u"*a.b.TrackTemperature:{\"Id\":1,\"LastTemperatureTime\":\"2024-05-01T12:00:00Z\"}"_s,
        u"*a.b.TrackTemperature:{\"Id\":2,\"LastTemperatureTime\":\"2024-05-01T12:05:00Z\"}"_s,
        u"*a.b.TrackTemperature:{\"Id\":3}"_s, u"#Comment 3 TrackTemperature objects sent."_s,
        u"#Comment Sending 2 Laps."_s,
        u"*a.b.Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:04:00.000\",\"LapCount\":1}"_s,
        u"*a.b.Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:05:00.000\",\"LapCount\":2}"_s});
    // Neither the end of the Weather transfer nor that of the TrackTemperature transfer releases
    // anything.
    EXPECT_EQ(recorder.count(), 0u);
    handle({u"#Comment 2 Laps sent."_s});
    // Lap 1 at 12:04 falls between the readings of 12:00 and 12:05. Lap 2 shares 12:05 with the
    // second readings and follows them, and the third track temperature, which has no time, keeps
    // its place behind the second and so also precedes lap 2.
    EXPECT_EQ(recorder.texts(),
        QStringList({u"Weather:{\"Id\":1,\"MessageTime\":\"2024-05-01T12:00:00Z\"}"_s,
            u"TrackTemperature:{\"Id\":1,\"LastTemperatureTime\":\"2024-05-01T12:00:00Z\"}"_s,
            u"Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:04:00.000\",\"LapCount\":1}"_s,
            u"Weather:{\"Id\":2,\"MessageTime\":\"2024-05-01T12:05:00Z\"}"_s,
            u"TrackTemperature:{\"Id\":2,\"LastTemperatureTime\":\"2024-05-01T12:05:00Z\"}"_s,
            u"TrackTemperature:{\"Id\":3}"_s,
            u"Lap:{\"CarNo\":\"7\",\"ElapsedTime\":\"0:05:00.000\",\"LapCount\":2}"_s}));
}

// Standings asked for alone are taken when their transfer ends; standings held while a live line
// comes go before it, older first.
TEST_F(TavrinDispatch, HeldStandingsGoBeforeALiveLineAndAtTheEndOfTheirOwnTransfer)
{
    handle({u"#Comment Sending 2 Results objects."_s,
        u"*a.b.Results:{\"CarNo\":\"7\",\"TotalTime\":2}"_s,
        u"*a.b.Results:{\"CarNo\":\"8\",\"TotalTime\":1}"_s});
    EXPECT_EQ(recorder.count(), 0u);
    handle({u"#Comment 2 Results objects sent."_s});
    // Ordered by TotalTime, not by arrival: car 8 with 1 goes before car 7 with 2.
    EXPECT_EQ(recorder.texts(),
        QStringList({u"Results:{\"CarNo\":\"8\",\"TotalTime\":1}"_s,
            u"Results:{\"CarNo\":\"7\",\"TotalTime\":2}"_s}));

    module.progress.RunLapsDue = true;
    handle({u"#Comment Sending 1 Results objects."_s,
        u"*a.b.Results:{\"CarNo\":\"9\",\"TotalTime\":3}"_s,
        u"#Comment 1 Results objects sent."_s});
    // Still the two calls from before. With laps due, the end of the standings' own transfer no
    // longer releases them.
    EXPECT_EQ(recorder.count(), 2u);
    handle({u"+a.b.Results:{\"CarNo\":\"9\",\"TotalTime\":4}"_s});
    // The held standing is older than the live one, so it has to be delivered first; the other way
    // round, the handler would end on the outdated total of 3.
    EXPECT_EQ(recorder.texts().mid(2),
        QStringList({u"Results:{\"CarNo\":\"9\",\"TotalTime\":3}"_s,
            u"Results:{\"CarNo\":\"9\",\"TotalTime\":4}"_s}));
}

TEST_F(TavrinDispatch, EmptyObjectsAreSkippedButStillNameTheCollection)
{
    handle({u"*a.b.Flag:"_s, u"+a.b.Lap:"_s});
    EXPECT_EQ(recorder.count(), 0u);
    // The name comes from the star line; the empty plus line for Lap leaves it alone.
    EXPECT_EQ(lastCollection(), u"Flag"_s);
}

TEST_F(TavrinDispatch, RacePassAndSwitchedOffTelemetryAreHandledOnlyWhereTheyBelong)
{
    handle({u"*DATASETS=a.b.c.d.DataSet:[{\"Code\":\"INDY\"}]"_s});
    ASSERT_EQ(dataSets(), QStringList {u"INDY"_s});
    options.BaseTelemetry = false;
    // With the option off, the telemetry object on a star line is dropped without a trace, while
    // RacePass on a star line goes to its handler.
    handle({u"*a.b.RacePass:{\"Id\":1}"_s, u"*a.b.BaseTelemetry:{\"Car\":1}"_s});
    EXPECT_EQ(recorder.texts(), QStringList {u"RacePass:{\"Id\":1}"_s});
    EXPECT_EQ(dataSets(), QStringList {u"INDY"_s}); // the telemetry line was dropped

    // On a plus line RacePass is not dispatched. Its member names replace the data set list
    // instead, and switched-off telemetry is treated in the same way.
    handle({u"+a.b.RacePass:{\"Pass\":1}"_s});
    EXPECT_EQ(dataSets(), QStringList {u"Pass"_s});
    handle({u"+a.b.BaseTelemetry:{\"Car\":1}"_s});
    EXPECT_EQ(dataSets(), QStringList {u"Car"_s});
    // The one call is still that of the RacePass star line.
    EXPECT_EQ(recorder.count(), 1u);

    options.BaseTelemetry = true;
    handle({u"+a.b.BaseTelemetry:{\"Car\":2}"_s});
    EXPECT_EQ(recorder.texts().last(), u"BaseTelemetry:{\"Car\":2}"_s);
}

TEST_F(TavrinDispatch, NetworkingObjectsAreLoggedByTheWorkerAndDescribedOnTheMainThread)
{
    // In the worker's form the object goes to the debug log and the list stays empty; in the
    // main-thread form its member names go into the list.
    handle({u"*a.b.NetworkingStatus:{\"Up\":1}"_s}, false);
    EXPECT_EQ(debugLines().last(), u"NetworkingStatus:{\"Up\":1}"_s);
    EXPECT_TRUE(dataSets().isEmpty());
    handle({u"*a.b.NetworkingStatus:{\"Up\":1}"_s}, true);
    EXPECT_EQ(dataSets(), QStringList {u"Up"_s});
}

TEST_F(TavrinDispatch, AFailingLineIsLoggedWithItsNumberAndTheNextIsHandled)
{
    struct Case
    {
        QString line;
        bool mainThread;
        QString logged;
    };
    // The logged number tells the path: 1 for a star line and 3 for a plus line in the worker's
    // form, 4 and 6 for the same on the main thread. A bad SERIES line is logged with 1, like an
    // object on a star line.
    const Case cases[] = {
        {u"*a.b.Lap:{bad"_s, false, u"--- ERROR ProcessTavrinMessage 1-Lap:{bad"_s},
        {u"+a.b.Lap:{bad"_s, false, u"--- ERROR ProcessTavrinMessage 3-Lap:{bad"_s},
        {u"*a.b.Lap:{bad"_s, true, u"--- ERROR ProcessTavrinMessage 4-Lap:{bad"_s},
        {u"+a.b.Lap:{bad"_s, true, u"--- ERROR ProcessTavrinMessage 6-Lap:{bad"_s},
        {u"*SERIES=a.b.c.d.Series:{bad"_s, false,
            u"--- ERROR ProcessTavrinMessage 1-Series:{bad"_s},
    };
    for (const Case &c : cases) {
        handle({c.line, u"*a.b.Flag:{\"Id\":9}"_s}, c.mainThread);
        // The good Flag line comes after the bad one and logs nothing, so the error is still the
        // last entry.
        EXPECT_EQ(debugLines().last(), c.logged) << c.line.toStdString();
    }
    // One call per case, from the Flag line; no broken object got as far as a handler.
    EXPECT_EQ(recorder.count(), std::size(cases));
}

TEST_F(TavrinDispatch, BadDataSetsAndObjectTypesLinesAreLoggedAndKeepTheLists)
{
    handle({u"*OBJECTTYPES=Tavrin.Lap"_s, u"*OBJECTTYPES=Tavrin.Lap"_s,
        u"*OBJECTTYPES=Tavrin.Flag"_s});
    {
        // The block ends the lock before dataSets() takes the same one further down.
        const QMutexLocker lock(&module.listLock);
        // The repeated Lap is kept once, and names stay in the order they first came.
        EXPECT_EQ(module.ObjectTypeList.names(), QStringList({u"Lap"_s, u"Flag"_s}));
    }
    handle({u"*DATASETS=a.b.c.d.DataSet:[{\"Code\":\"A\"}]"_s,
        u"*DATASETS=a.b.c.d.DataSet:[1,"_s, u"*DATASETS=a.b.c.d.DataSet:42"_s});
    // One bad line is cut off in the middle of its array, the other holds a plain 42 instead of an
    // array. Neither may clear the list that the good line set.
    EXPECT_EQ(dataSets(), QStringList {u"A"_s});
    const QStringList log = debugLines();
    // Stops the test before the index below could fall in front of the list.
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].startsWith(u"--- ERROR ProcessTavrinMessage DATASETS:"_s));
    EXPECT_TRUE(log.last().endsWith(u":42"_s));
}

TEST_F(TavrinDispatch, NewObjectTypeNamesStopAtTheBoundAndAreLoggedOnce)
{
    QStringList lines;
    // Sends 296 different names. The first 256, Type0 to Type255, fill the list and the remaining
    // 40 are refused.
    for (int i = 0; i < TavrinObjectTypeList::MaxNames + 40; ++i)
        lines << u"*OBJECTTYPES=Tavrin.Type%1"_s.arg(i);
    // One character over the length limit of 128.
    lines << u"*OBJECTTYPES=Tavrin."_s + QString(TavrinObjectTypeList::MaxNameLength + 1, u'x');
    // Remembers where the log stood, so that just the entries of this call are compared. The 41
    // refused names must leave a single entry between them.
    const qsizetype logged = debugLines().size();
    handle(lines);
    {
        const QMutexLocker lock(&module.listLock);
        const QStringList &names = module.ObjectTypeList.names();
        ASSERT_EQ(names.size(), TavrinObjectTypeList::MaxNames);
        EXPECT_EQ(names.first(), u"Type0"_s);
        EXPECT_EQ(names.last(), u"Type255"_s);
    }
    EXPECT_EQ(debugLines().mid(logged),
        QStringList {u"--- ERROR ProcessTavrinMessage OBJECTTYPES: more than 256 names or a name"
                     u" over 128 characters; further new names are not kept"_s});
}

} // namespace
