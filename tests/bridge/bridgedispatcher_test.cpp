#include "bridgerig.h"

#include "bridge/bridgedispatcher.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class TavrinDispatch : public testing::Test, public test::TavrinRig
{
protected:
    void handle(const QStringList &lines, bool mainThread = false)
    {
        options.mainThread = mainThread;
        for (const QString &line : lines)
            dispatcher.handleLine(line, options, work);
    }
    QStringList dataSets()
    {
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
    std::set<TavrinHandler> handlers;
    int onPlus = 0;
    for (const TavrinObjectType &type : types) {
        handlers.insert(type.handler);
        onPlus += type.onPlusLines;
    }
    EXPECT_EQ(handlers.size(), size_t(TavrinHandlerCount));
    EXPECT_EQ(onPlus, 29);
    EXPECT_EQ(FindTavrinObjectType(u"TPMS"_s)->box, TavrinTelemetryBox::Tire);
    EXPECT_EQ(FindTavrinObjectType(u"lap"_s), nullptr);
}

TEST_F(TavrinDispatch, PlusAndStarObjectsReachTheirHandler)
{
    handle({u"+a.b.Lap:{\"Id\":1}"_s});
    EXPECT_EQ(lastCollection(), QString());
    handle({u"*a.b.Lap:{\"Id\":2}"_s, u"xx*a.b.Lap:{\"Id\":3}"_s,
        u"+a.b.Lap:{\"Note\":\"a*b #Comment Laps sent\"}"_s});
    EXPECT_EQ(lastCollection(), u"Lap"_s);
    EXPECT_EQ(recorder.texts(),
        QStringList({u"Lap:{\"Id\":1}"_s, u"Lap:{\"Id\":2}"_s, u"Lap:{\"Id\":3}"_s,
            u"Lap:{\"Note\":\"a*b #Comment Laps sent\"}"_s}));
}

TEST_F(TavrinDispatch, EmptyObjectsAreSkippedButStillNameTheCollection)
{
    handle({u"*a.b.Flag:"_s, u"+a.b.Lap:"_s});
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_EQ(lastCollection(), u"Flag"_s);
}

TEST_F(TavrinDispatch, RacePassAndSwitchedOffTelemetryAreHandledOnlyWhereTheyBelong)
{
    handle({u"*DATASETS=a.b.c.d.DataSet:[{\"Code\":\"INDY\"}]"_s});
    ASSERT_EQ(dataSets(), QStringList {u"INDY"_s});
    options.BaseTelemetry = false;
    handle({u"*a.b.RacePass:{\"Id\":1}"_s, u"*a.b.BaseTelemetry:{\"Car\":1}"_s});
    EXPECT_EQ(recorder.texts(), QStringList {u"RacePass:{\"Id\":1}"_s});
    EXPECT_EQ(dataSets(), QStringList {u"INDY"_s}); // the telemetry line was dropped

    handle({u"+a.b.RacePass:{\"Pass\":1}"_s});
    EXPECT_EQ(dataSets(), QStringList {u"Pass"_s});
    handle({u"+a.b.BaseTelemetry:{\"Car\":1}"_s});
    EXPECT_EQ(dataSets(), QStringList {u"Car"_s});
    EXPECT_EQ(recorder.count(), 1u);

    options.BaseTelemetry = true;
    handle({u"+a.b.BaseTelemetry:{\"Car\":2}"_s});
    EXPECT_EQ(recorder.texts().last(), u"BaseTelemetry:{\"Car\":2}"_s);
}

TEST_F(TavrinDispatch, NetworkingObjectsAreLoggedByTheWorkerAndDescribedOnTheMainThread)
{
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
        EXPECT_EQ(debugLines().last(), c.logged) << c.line.toStdString();
    }
    EXPECT_EQ(recorder.count(), std::size(cases));
}

TEST_F(TavrinDispatch, BadDataSetsAndObjectTypesLinesAreLoggedAndKeepTheLists)
{
    handle({u"*OBJECTTYPES=Tavrin.Lap"_s, u"*OBJECTTYPES=Tavrin.Lap"_s,
        u"*OBJECTTYPES=Tavrin.Flag"_s});
    {
        const QMutexLocker lock(&module.listLock);
        EXPECT_EQ(module.ObjectTypeList.names(), QStringList({u"Lap"_s, u"Flag"_s}));
    }
    handle({u"*DATASETS=a.b.c.d.DataSet:[{\"Code\":\"A\"}]"_s,
        u"*DATASETS=a.b.c.d.DataSet:[1,"_s, u"*DATASETS=a.b.c.d.DataSet:42"_s});
    EXPECT_EQ(dataSets(), QStringList {u"A"_s});
    const QStringList log = debugLines();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].startsWith(u"--- ERROR ProcessTavrinMessage DATASETS:"_s));
    EXPECT_TRUE(log.last().endsWith(u":42"_s));
}

TEST_F(TavrinDispatch, NewObjectTypeNamesStopAtTheBoundAndAreLoggedOnce)
{
    QStringList lines;
    for (int i = 0; i < TavrinObjectTypeList::MaxNames + 40; ++i)
        lines << u"*OBJECTTYPES=Tavrin.Type%1"_s.arg(i);
    lines << u"*OBJECTTYPES=Tavrin."_s + QString(TavrinObjectTypeList::MaxNameLength + 1, u'x');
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
