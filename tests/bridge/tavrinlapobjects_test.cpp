#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinlapobjects.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

void addLapSection(SessionModel &model)
{
    TSectionData lap;
    lap.Name = u"LAP"_s;
    model.TrackData.SectionList.append(lap);
}

// One column of every row of a session table, in row order ("null" for none).
QStringList sessionColumn(TavrinModule &module, const QString &table, const QString &column)
{
    QStringList values;
    QSqlQuery query(module.session().database().connection());
    EXPECT_TRUE(query.exec(u"SELECT \"%1\" FROM \"%2\" ORDER BY IDX"_s.arg(column, table)));
    while (query.next())
        values << (query.value(0).isNull() ? u"null"_s : query.value(0).toString());
    return values;
}

class TavrinLapTest : public test::TavrinObjectTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        module.activeRunId = 12;
        rig.model.LiveSessionInfo.SessionCode = u"R1"_s;
        rig.model.LiveSessionInfo.TimeUnit = 1;
        rig.model.LiveSessionInfo.Decimals = 3;
    }

    // A lap of the active run: the members given after the lap's own.
    void lap(const QString &car, int lapNo, const QString &more = {}, int id = 0)
    {
        QString json = u"{\"RunId\":12,\"CarNo\":\"%1\",\"LapCount\":%2"_s.arg(car).arg(lapNo);
        if (id > 0)
            json += u",\"Id\":%1"_s.arg(id);
        if (!more.isEmpty())
            json += u',' + more;
        line(u"Lap"_s, json + u'}');
    }
    TCompetitorInfo &car(const QString &number)
    {
        const int32_t index = FindLiveCar(rig.model, number);
        EXPECT_GE(index, 0);
        return rig.model.LiveCompetitors[index];
    }
    QStringList log(const QString &column)
    {
        return sessionColumn(module, u"SessionLog"_s, column);
    }
};

TEST_F(TavrinLapTest, ALapOfAnotherRunKeepsItsRowAndCountsButAddsNoCar)
{
    line(u"Lap"_s, uR"({"Id":1,"RunId":13,"CarNo":"7","LapCount":1,"LapTime":90000000})"_s);
    EXPECT_EQ(rows(u"Lap"_s, {u"Id"_s, u"RunId"_s, u"CarNo"_s, u"LapCount"_s}),
        QStringList {u"Id=1 RunId=13 CarNo=7 LapCount=1"_s});
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
    EXPECT_TRUE(log(u"Number"_s).isEmpty());
    EXPECT_EQ(module.progress.LapCount, 1);
}

TEST_F(TavrinLapTest, ALaterLapGrowsTheLapListWithEmptyRecords)
{
    for (int n = 0; n <= 2; ++n)
        lap(u"7"_s, n, u"\"LapTime\":90000000"_s);
    lap(u"7"_s, 5, u"\"LapTime\":91000000,\"ElapsedTime\":\"7:40.5\""_s);
    const TCompetitorInfo &c = car(u"7"_s);
    ASSERT_EQ(c.LapList.length(), 6);
    for (int n : {3, 4}) {
        EXPECT_EQ(c.LapList[n].Lap, 0) << n;
        EXPECT_EQ(c.LapList[n].LapTime, 0) << n;
    }
    EXPECT_EQ(c.LapList[5].Lap, 5);
    EXPECT_EQ(c.LapList[5].LapTime, 91000);
    EXPECT_EQ(c.LapList[5].ElapsedTime, 460500);
    EXPECT_EQ(c.Laps, 5);
    EXPECT_EQ(c.LapTime, 91000);
    EXPECT_EQ(c.ElapsedTime, 460500);
    EXPECT_EQ(module.progress.LapCount, 4);
}

struct LapFieldCase
{
    const char *members;
    int32_t timeUnit;
    int32_t decimals;
    const char *field;
    const char *expected;
};

class TavrinLapFields : public TavrinLapTest, public testing::WithParamInterface<LapFieldCase>
{
};

QString lapField(const TLapTimes &record, const QString &field)
{
    if (field == u"LapTime"_s)
        return QString::number(record.LapTime);
    if (field == u"LapStatus"_s)
        return record.LapStatus;
    if (field == u"TrackStatus"_s)
        return record.TrackStatus;
    if (field == u"TireType"_s)
        return record.TireType;
    if (field == u"Diff"_s)
        return record.Diff;
    if (field == u"Gap"_s)
        return record.Gap;
    if (field == u"PushToPass"_s)
        return QString::number(record.PushToPass);
    if (field == u"TOD"_s)
        return QString::number(record.TOD);
    return u"?"_s;
}

// The lap record as its members give it; a tyre code without a text keeps the one the lap had.
TEST_P(TavrinLapFields, FillTheLapRecord)
{
    const LapFieldCase &c = GetParam();
    rig.model.LiveSessionInfo.TimeUnit = c.timeUnit;
    rig.model.LiveSessionInfo.Decimals = c.decimals;
    lap(u"7"_s, 1, u"\"TireType\":2"_s);
    lap(u"7"_s, 1, QString::fromUtf8(c.members));
    EXPECT_EQ(
        lapField(car(u"7"_s).LapList[1], QString::fromUtf8(c.field)), QString::fromUtf8(c.expected))
        << c.members;
    EXPECT_TRUE(reports().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Members, TavrinLapFields,
    testing::Values(LapFieldCase {"\"LapTime\":-3", 1, 3, "LapTime", "0"},
        LapFieldCase {"\"LapTime\":83456789", 10, 4, "LapTime", "834567"},
        LapFieldCase {"\"LapTime\":1", 1, 3, "LapStatus", "T"},
        LapFieldCase {"\"Pit\":true", 1, 3, "LapStatus", "P"},
        LapFieldCase {"\"FlagState\":1", 1, 3, "TrackStatus", "Y"},
        LapFieldCase {"\"TireType\":1", 1, 3, "TireType", "Alternate"},
        LapFieldCase {"\"TireType\":5", 1, 3, "TireType", "Wets"},
        LapFieldCase {"\"TireType\":1,\"Telemetry\":{\"TireType\":0}", 1, 3, "TireType", "Primary"},
        LapFieldCase {"\"Telemetry\":{\"OvertakeRemaining\":150}", 1, 3, "PushToPass", "150"},
        LapFieldCase {"\"Diff\":{\"Laps\":1,\"Time\":1500000}", 1, 3, "Diff", "1L"},
        LapFieldCase {"\"Diff\":{\"Laps\":0,\"Time\":1500000}", 1, 3, "Diff", "1.500"},
        LapFieldCase {"\"Diff\":{\"Laps\":0,\"Time\":1500000}", 10, 4, "Diff", "1.5000"},
        LapFieldCase {"\"Gap\":{\"Time\":250000}", 1, 3, "Gap", "0.250"},
        // the leader's: no time behind, no text, as the feed's lap
        LapFieldCase {"\"Gap\":{\"Laps\":0,\"Time\":0}", 1, 3, "Gap", ""},
        LapFieldCase {"\"Diff\":{\"Laps\":0,\"Time\":0}", 10, 4, "Diff", ""},
        // whole units of the entry instant's ticks, not one short or over through a double
        LapFieldCase {"\"EntryTime\":17184748838880000", 1, 3, "TOD", "65283888"},
        LapFieldCase {"\"EntryTime\":17184871196500998", 10, 4, "TOD", "775196500"}));

// A flag that changes as a lap ends (the restart, the chequered flag) comes with the lap's
// object but after the car's crossing of the line: the lap, its row and the car take the
// crossing's flag, as the feed's lap does; a lap whose crossing has not come takes its own.
TEST_F(TavrinLapTest, ALapTakesTheFlagOfItsCrossingOfTheLine)
{
    rig.model.TrackData.ControlLineIndex = 0;
    rig.model.TrackData.PitControlLineIndex = 0;
    rig.model.LineCrossingList.setLength(1);
    TCrossingInfo crossing;
    crossing.Number = u"7"_s;
    crossing.ElapsedTime = 90000;
    crossing.TrackStatus = u"Y"_s;
    rig.model.LineCrossingList[0].Crossings.append(crossing);

    lap(u"7"_s, 1, uR"("ElapsedTime":"1:30.000","FlagState":0,"LapTime":90000000)"_s, 1);
    EXPECT_EQ(car(u"7"_s).LapList[1].TrackStatus, u"Y"_s);
    EXPECT_EQ(car(u"7"_s).TrackStatus, u"Y"_s);
    lap(u"7"_s, 2, uR"("ElapsedTime":"3:00.000","FlagState":0,"LapTime":90000000)"_s, 2);
    EXPECT_EQ(car(u"7"_s).LapList[2].TrackStatus, u"G"_s);
    EXPECT_EQ(car(u"7"_s).TrackStatus, u"G"_s);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinLapTest, AnOlderLapChangesOnlyItsOwnRecord)
{
    for (int n = 1; n <= 7; ++n)
        lap(u"7"_s, n, u"\"LapTime\":%1,\"FlagState\":0"_s.arg(90000000 + n * 1000000));
    lap(u"7"_s, 3, u"\"LapTime\":99000000,\"FlagState\":1,\"Diff\":{\"Laps\":2}"_s);
    const TCompetitorInfo &c = car(u"7"_s);
    EXPECT_EQ(c.LapList[3].LapTime, 99000);
    EXPECT_EQ(c.LapList[3].Diff, u"2L"_s);
    EXPECT_EQ(c.Laps, 7);
    EXPECT_EQ(c.LapTime, 97000);
    EXPECT_EQ(c.TrackStatus, u"G"_s);
    EXPECT_TRUE(c.Diff.isEmpty());
}

// The lap chart and the car's projections follow each lap when the track has its "LAP" section;
// without one the lap is still filled and counted.
TEST_F(TavrinLapTest, ComputationsRunOnlyWithALapSection)
{
    lap(u"7"_s, 1, u"\"LapTime\":90000000,\"ElapsedTime\":\"1:30\""_s);
    EXPECT_EQ(rig.model.LapChartPositions.length(), 0);
    EXPECT_EQ(car(u"7"_s).LapList[1].LapTime, 90000);
    EXPECT_EQ(module.progress.LapCount, 1);

    addLapSection(rig.model);
    lap(u"9"_s, 1, u"\"LapTime\":89000000,\"ElapsedTime\":\"1:29\""_s);
    ASSERT_GE(rig.model.LapChartPositions.length(), 2);
    EXPECT_EQ(rig.model.LapChartPositions[1][1].CarNumber, u"9"_s);
    EXPECT_EQ(rig.model.LapChartPositions[1][2].CarNumber, u"7"_s);
}

// Rows: without an Id none; a Results row of the lap is taken over; the SessionLog row of a lap
// is written once and only while database logging is on.
TEST_F(TavrinLapTest, RowsOfALap)
{
    lap(u"7"_s, 1, u"\"LapTime\":90000000"_s);
    EXPECT_EQ(car(u"7"_s).LapList[1].LapTime, 90000);
    EXPECT_TRUE(rows(u"Lap"_s, {u"Id"_s}).isEmpty());
    EXPECT_TRUE(log(u"Laps"_s).isEmpty());

    QSqlQuery bridge(module.database().connection());
    ASSERT_TRUE(
        bridge.exec(u"INSERT INTO Lap (RunId, CarNo, LapCount, LapRank) VALUES (12, '7', 2, 4)"_s));
    lap(u"7"_s, 2, u"\"LapTime\":91000000,\"Diff\":{\"Time\":1500000,\"Laps\":0}"_s, 41);
    EXPECT_EQ(rows(u"Lap"_s, {u"Id"_s, u"CarNo"_s, u"LapCount"_s, u"LapRank"_s, u"LapTime"_s}),
        QStringList {u"Id=41 CarNo=7 LapCount=2 LapRank=4 LapTime=91000000"_s});
    EXPECT_EQ(log(u"Laps"_s), QStringList {u"2"_s});
    EXPECT_EQ(log(u"LapTime"_s), QStringList {u"91000"_s});
    EXPECT_EQ(log(u"TimeBLeader"_s), QStringList {u"1500"_s});
    EXPECT_EQ(log(u"Status"_s), QStringList {u"Active"_s});

    // The same lap again: its record and bridge row follow, its SessionLog row stays.
    lap(u"7"_s, 2, u"\"LapTime\":92000000,\"Pit\":true"_s, 41);
    EXPECT_EQ(car(u"7"_s).LapList[2].LapTime, 92000);
    EXPECT_EQ(rows(u"Lap"_s, {u"Id"_s, u"LapTime"_s}), QStringList {u"Id=41 LapTime=92000000"_s});
    EXPECT_EQ(log(u"LapTime"_s), QStringList {u"91000"_s});

    rig.model.DatabaseLogging = false; // "Disable DB"
    lap(u"7"_s, 3, u"\"LapTime\":93000000"_s, 42);
    EXPECT_EQ(rows(u"Lap"_s, {u"Id"_s}).size(), 2);
    EXPECT_EQ(log(u"Laps"_s), QStringList {u"2"_s});
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(TavrinLapTest, ANullIdFailsTheRowButNotTheLapRecord)
{
    line(u"Lap"_s, uR"({"Id":null,"RunId":12,"CarNo":"7","LapCount":1,"LapTime":90000000})"_s);
    EXPECT_EQ(car(u"7"_s).LapList[1].LapTime, 90000);
    EXPECT_TRUE(rows(u"Lap"_s, {u"RunId"_s}).isEmpty());
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Lap Id (0) =null) @"_s))
        << lines[0].toStdString();
}

// Beyond the lap limit and beyond the session's reach: the lap grows no list and runs no
// computation, and each car's refusal is logged once with its reason however many objects come.
TEST_F(TavrinLapTest, LapsFarPastTheSessionAreRefusedAndLoggedOncePerCar)
{
    addLapSection(rig.model);
    for (int id = 1; id <= 3; ++id) {
        lap(u"7"_s, 10001, u"\"LapTime\":90000000"_s, id);
        lap(u"8"_s, 251, u"\"LapTime\":90000000"_s, 10 + id);
    }
    EXPECT_EQ(FindLiveCar(rig.model, u"7"_s), -1);
    EXPECT_EQ(car(u"8"_s).LapList.length(), 0);
    EXPECT_EQ(rig.model.LapChartPositions.length(), 0);
    EXPECT_EQ(reports(),
        QStringList({u"--- ERROR ProcessLap car 7: lap 10001 outside 0..10000; refused, and logged"
                     u" once for this car"_s,
            u"--- ERROR ProcessLap car 8: lap 251 beyond the session's laps, 0..250; refused, and"
            u" logged once for this car"_s}));
    // The bridge keeps every row.
    EXPECT_EQ(rows(u"Lap"_s, {u"Id"_s}).size(), 6);
    EXPECT_EQ(module.progress.LapCount, 6);
}

// A bulk transfer of laps fills the records only; its end orders every lap of the chart once.
TEST_F(TavrinLapTest, ABulkTransferIsComputedOnceWhenItEnds)
{
    addLapSection(rig.model);
    send(u"#Comment Sending 250 Laps."_s);
    // Five cars, fifty laps each, the cars sent in reverse order of their pace.
    for (int n = 1; n <= 50; ++n) {
        for (int c = 5; c >= 1; --c) {
            const int64_t elapsedMs = int64_t(n) * (90000 + c * 100);
            lap(QString::number(c), n,
                u"\"ElapsedTime\":\"%1\""_s.arg(double(elapsedMs) / 1000.0, 0, 'f', 3));
        }
    }
    EXPECT_EQ(module.progress.LapCount, 250);
    EXPECT_EQ(rig.model.LapChartPositions.length(), 0);

    send(u"#Comment 250 Laps sent"_s);
    ASSERT_EQ(rig.model.LapChartPositions.length(), 51);
    for (int n = 1; n <= 50; ++n) {
        QStringList order;
        for (int p = 1; p <= 5; ++p)
            order << rig.model.LapChartPositions[n][p].CarNumber;
        EXPECT_EQ(order, (QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s})) << n;
    }
    EXPECT_TRUE(module.LapTransferCars.isEmpty());
}

// One script of flags and laps through the worker and through the main thread: the same model
// and the same rows.
QStringList tavrinLapScriptResult(bool mainThread)
{
    test::TavrinRig rig;
    rig.module.activeRunId = 12;
    rig.rig.model.LiveSessionInfo.SessionCode = u"R1"_s;
    rig.rig.model.LiveSessionInfo.TimeUnit = 1;
    rig.rig.model.LiveSessionInfo.Decimals = 3;
    rig.rig.model.LiveSessionInfo.TrackStatus = u"G"_s;
    addLapSection(rig.rig.model);
    TavrinBridgeWorker worker(rig.module, TavrinObjectHandlers(rig.module));
    worker.start(mainThread);
    const QString script
        = uR"(*a.b.Flag:{"Id":"f1","FlagStartTime":"2024-05-01T12:00:00Z","FlagState":0,"TrackState":0,"RunId":12}
*a.b.Lap:{"Id":1,"RunId":12,"CarNo":"7","LapCount":1,"ElapsedTime":"1:30","LapTime":90000000}
*a.b.Lap:{"Id":2,"RunId":12,"CarNo":"9","LapCount":1,"ElapsedTime":"1:31","LapTime":91000000,"Diff":{"Time":1000000}}
*a.b.Flag:{"Id":"f1","FlagEndTime":"2024-05-01T12:03:00Z","RunId":12}
*a.b.Flag:{"Id":"f2","FlagStartTime":"2024-05-01T12:03:00Z","FlagState":1,"TrackState":1,"RunId":12}
*a.b.Lap:{"Id":3,"RunId":12,"CarNo":"7","LapCount":2,"ElapsedTime":"3:05","LapTime":95000000,"FlagState":1}
*a.b.Lap:{"Id":4,"RunId":13,"CarNo":"8","LapCount":1}
)"_s;
    test::QueueTavrinScript(rig.module, script);
    worker.wake();
    EXPECT_TRUE(test::waitFor([&] { return rig.module.progress.LapCount.load() == 4; }));
    worker.stop();

    QStringList result;
    const QMutexLocker lock(&rig.rig.input.InputLock);
    for (const TCompetitorInfo &c : rig.rig.model.LiveCompetitors) {
        for (const TLapTimes &l : c.LapList)
            result << c.Number + u':' + QString::number(l.Lap) + u'/' + QString::number(l.LapTime)
                    + u'/' + l.TrackStatus + u'/' + l.Diff;
    }
    for (const TFlagInfo &p : rig.rig.model.FlagPeriods)
        result << p.TrackStatus + u'#' + QString::number(p.Sequence);
    for (const auto &[table, column] :
        {std::pair {u"FlagTimes"_s, u"Duration"_s}, std::pair {u"SessionLog"_s, u"LapTime"_s}})
        result << table + u'=' + sessionColumn(rig.module, table, column).join(u',');
    QSqlQuery bridge(rig.module.database().connection());
    bridge.exec(u"SELECT Id, RunId FROM Lap ORDER BY rowid"_s);
    while (bridge.next())
        result << u"Lap "_s + bridge.value(0).toString() + u'/' + bridge.value(1).toString();
    result << u"chart "_s + QString::number(rig.rig.model.LapChartPositions.length());
    return result;
}

TEST(TavrinLapScript, GivesTheSameModelAndRowsInBothThreadForms)
{
    const QStringList worker = tavrinLapScriptResult(false);
    const QStringList mainThread = tavrinLapScriptResult(true);
    EXPECT_EQ(worker, mainThread);
    EXPECT_TRUE(worker.contains(u"FlagTimes=180,0"_s)) << worker.join(u"; "_s).toStdString();
    EXPECT_TRUE(worker.contains(u"SessionLog=90000,91000,95000"_s));
    EXPECT_TRUE(worker.contains(u"9:1/91000//1.000"_s));
    EXPECT_TRUE(worker.contains(u"7:2/95000/Y/"_s));
    EXPECT_TRUE(worker.contains(u"Lap 4/13"_s));
}

} // namespace
