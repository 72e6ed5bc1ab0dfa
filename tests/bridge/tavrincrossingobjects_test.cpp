#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrincrossingobjects.h"
#include "bridge/tavrinservers.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "support/eventwait.h"
#include "support/lapchartrows.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// One column of every LineCrossingLog row, in row order.
QStringList crossingLogColumn(TavrinModule &module, const QString &column)
{
    QStringList values;
    QSqlQuery query(module.session().database().connection());
    EXPECT_TRUE(query.exec(u"SELECT \"%1\" FROM LineCrossingLog ORDER BY IDX"_s.arg(column)));
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// The track: loops 1 to 4 are the timing lines SF (control line), L2, L3 and PIT (pit control
// line), in that order.
const char *const tavrinCrossingLoops[] = {
    R"({"Id":1,"Name":"SF","DistanceFromSF":0})",
    R"({"Id":2,"Name":"L2","DistanceFromSF":0.5})",
    R"({"Id":3,"Name":"L3","DistanceFromSF":1.0})",
    R"({"Id":4,"Name":"PIT","DistanceFromSF":1.2,"IsInPit":true})",
};

class TavrinCrossingTest : public test::TavrinObjectTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        module.activeRunId = 12;
        rig.model.LiveSessionInfo.SessionCode = u"R1"_s;
        rig.model.LiveSessionInfo.TimeUnit = 1;
        rig.model.LiveSessionInfo.Decimals = 3;
        rig.model.LiveSessionInfo.RunType = u"P"_s;
        for (const char *loop : tavrinCrossingLoops)
            line(u"Loop"_s, QString::fromUtf8(loop));
        rig.model.TrackData.ControlLineIndex = 0;
        rig.model.TrackData.PitControlLineIndex = 3;
        ASSERT_EQ(rig.model.TrackData.TimeLines.length(), 4);
    }

    // A crossing of the active run at a loop, elapsed time in seconds.
    void cross(const QString &car, int loop, int seconds, const QString &more = {}, int id = -1)
    {
        QString json
            = u"{\"RunId\":12,\"CarNo\":\"%1\",\"LoopId\":%2,\"ElapsedTime\":\"%3\""_s.arg(car)
                  .arg(loop)
                  .arg(seconds);
        if (id >= 0)
            json += u",\"Id\":%1"_s.arg(id);
        if (!more.isEmpty())
            json += u',' + more;
        line(u"LineCrossing"_s, json + u'}');
    }
    // The rows a query of the session file reads, each as its values joined by blanks.
    QStringList storedRows(const QString &sql)
    {
        QStringList texts;
        QSqlQuery query(rig.live.database().connection());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields << query.value(i).toString();
            texts << fields.join(u' ');
        }
        return texts;
    }
    TCompetitorInfo &car(const QString &number)
    {
        const int32_t index = FindLiveCar(rig.model, number);
        EXPECT_GE(index, 0);
        return rig.model.LiveCompetitors[index];
    }
    // The line's log as "car@elapsed" texts.
    QStringList lineLog(int line)
    {
        QStringList texts;
        if (line < rig.model.LineCrossingList.length()) {
            for (const TCrossingInfo &c : rig.model.LineCrossingList[line].Crossings)
                texts << c.Number + u'@' + QString::number(c.ElapsedTime);
        }
        return texts;
    }
    QStringList logRows(const QString &column) { return crossingLogColumn(module, column); }
};

TEST_F(TavrinCrossingTest, ACrossingOfAnotherRunOrWithoutCarKeepsOnlyItsRowAndCount)
{
    line(u"LineCrossing"_s, uR"({"Id":1,"RunId":13,"CarNo":"7","LoopId":1,"ElapsedTime":"100"})"_s);
    line(u"LineCrossing"_s, uR"({"Id":2,"RunId":12,"LoopId":1,"ElapsedTime":"100"})"_s);
    line(u"LineCrossing"_s, uR"({"RunId":13,"CarNo":"7","LoopId":1,"ElapsedTime":"100"})"_s);
    line(u"LineCrossing"_s, uR"({"Id":3,"CarNo":"7","LoopId":1,"ElapsedTime":"100"})"_s);
    EXPECT_EQ(rows(u"LineCrossing"_s, {u"Id"_s, u"RunId"_s, u"CarNo"_s}),
        (QStringList {u"Id=1 RunId=13 CarNo=7"_s, u"Id=2 RunId=12"_s, u"Id=3 CarNo=7"_s}));
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
    EXPECT_TRUE(rig.model.LineCrossingList.isEmpty());
    EXPECT_TRUE(logRows(u"Number"_s).isEmpty());
    EXPECT_EQ(module.progress.LineCrossingsCount, 4);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// No Loop row, a Loop row whose name is no timing line, no LoopId: the car is added, nothing
// else changes.
TEST_F(TavrinCrossingTest, AnUnknownLoopAddsTheCarButFilesNothing)
{
    cross(u"7"_s, 1, 100, u"\"ResultId\":5"_s);
    QSqlQuery insert(module.database().connection());
    ASSERT_TRUE(insert.exec(u"INSERT INTO Loop (Id, Name) VALUES (9, 'NOLINE')"_s));
    const TCompetitorInfo before = car(u"7"_s);
    cross(u"7"_s, 99, 200, u"\"ResultId\":6"_s, 10);
    cross(u"7"_s, 9, 210, u"\"ResultId\":6"_s, 11);
    line(u"LineCrossing"_s, uR"({"Id":12,"RunId":12,"CarNo":"8","ElapsedTime":"220"})"_s);

    const TCompetitorInfo &after = car(u"7"_s);
    EXPECT_EQ(after.ResultId, before.ResultId);
    EXPECT_EQ(after.LastLineElapsed, 100000);
    EXPECT_EQ(after.LapList.length(), before.LapList.length());
    EXPECT_GE(FindLiveCar(rig.model, u"8"_s), 0);
    EXPECT_EQ(lineLog(0), QStringList {u"7@100000"_s});
    EXPECT_EQ(logRows(u"ElapsedTime"_s), QStringList {u"100000"_s});
    EXPECT_EQ(rows(u"LineCrossing"_s, {u"Id"_s, u"LoopId"_s}),
        (QStringList {u"Id=10 LoopId=99"_s, u"Id=11 LoopId=9"_s, u"Id=12"_s}));
    EXPECT_EQ(module.progress.LineCrossingsCount, 4);
}

TEST_F(TavrinCrossingTest, TheCarMovesToItsNewestLineAndTheControlLinesSetItsTimes)
{
    cross(u"7"_s, 1, 100, u"\"LineCrossingTimeTicks\":17145648000000000"_s); // 12:00 UTC
    const TCompetitorInfo &c = car(u"7"_s);
    const int64_t sfTod = c.LastCrossingTOD;
    EXPECT_EQ(c.ElapsedTime, 100000);
    EXPECT_EQ(c.LapStartElapsed, 100000);
    EXPECT_NE(sfTod, 0);

    cross(u"7"_s, 2, 130, u"\"LineCrossingTimeTicks\":17145648300000000"_s);
    cross(u"7"_s, 3, 160, u"\"LineCrossingTimeTicks\":17145648600000000"_s);
    EXPECT_EQ(c.Telemetry.LastLineIndex, 2);
    EXPECT_EQ(c.Telemetry.LastLineName, u"L3"_s);
    EXPECT_EQ(c.LastLineElapsed, 160000);
    EXPECT_EQ(c.TimeIntoLap, 60000);
    EXPECT_EQ(c.ElapsedTime, 100000); // other lines leave the lap's times
    EXPECT_EQ(c.LastCrossingTOD, sfTod);
    EXPECT_EQ(c.Status, u"Active"_s);

    cross(u"7"_s, 4, 190, u"\"IsInPit\":true,\"LineCrossingTimeTicks\":17145648900000000"_s);
    EXPECT_EQ(c.ElapsedTime, 190000);
    EXPECT_EQ(c.LapStartElapsed, 190000);
    EXPECT_EQ(c.LastCrossingTOD, sfTod + 90000);
    EXPECT_EQ(c.TimeIntoLap, 90000);
    EXPECT_EQ(c.Status, u"In Pit"_s);
}

TEST_F(TavrinCrossingTest, AnOlderCrossingIsFiledInPlaceButMovesNothing)
{
    cross(u"7"_s, 1, 100, u"\"LapCount\":0"_s);
    cross(u"7"_s, 3, 160, u"\"LapCount\":0,\"LiveGap\":{\"Ahead\":20000000}"_s);
    cross(u"9"_s, 2, 125, u"\"LapCount\":0"_s);
    cross(u"9"_s, 2, 135, u"\"LapCount\":0"_s); // the car's log entries are in time order
    cross(u"7"_s, 2, 130, u"\"LapCount\":0,\"LiveGap\":{\"Ahead\":50000000}"_s);

    const TCompetitorInfo &c = car(u"7"_s);
    EXPECT_EQ(c.Telemetry.LastLineIndex, 2);
    EXPECT_EQ(c.LastLineElapsed, 160000);
    EXPECT_EQ(c.GapOnTrack, 2000);
    EXPECT_EQ(c.TimeIntoLap, 60000);
    ASSERT_EQ(c.LapList.length(), 2);
    ASSERT_EQ(c.LapList[1].Crossings.length(), 4);
    EXPECT_EQ(c.LapList[1].Crossings[1].ElapsedTime, 130000);
    EXPECT_EQ(lineLog(1), (QStringList {u"9@125000"_s, u"7@130000"_s, u"9@135000"_s}));
    EXPECT_EQ(rig.model.LineCrossingList[1].Number, u"9"_s);
    // The row of the older crossing shows the car as it stood there: its gap, and its time
    // into the lap the control line began, whatever came since.
    EXPECT_EQ(logRows(u"TimeToLine"_s).last(), u"30000"_s);
    EXPECT_EQ(logRows(u"GapOnTrack"_s).last(), u"5000"_s);
}

// A crossing's time to the line counts from the car's crossing of a control line that began its
// lap (the pit lane's, where an out lap begins; at a control line, the lap just completed; the
// start's crossing from the session's start), whatever order the crossings come in: a first
// connect fetches the start's crossings after the laps run since, a catch-up takes them all
// after the laps, and a crossing at the session's first instant begins a lap too.
TEST_F(TavrinCrossingTest, EachRowsTimeToLineCountsFromItsLapsStartWhateverTheOrder)
{
    struct Crossing
    {
        int loop;
        int seconds;
        int lapCount;
        bool inPit = false;
    };
    struct Case
    {
        const char *name;
        std::vector<Crossing> crossings; // in the order they come
        QStringList rows; // "line@seconds time to the line", in time order
    };
    const QStringList lap {u"SF@10 10000"_s, u"L2@40 30000"_s, u"L3@70 60000"_s};
    const Case cases[] = {
        {"in order", {{1, 10, 0}, {2, 40, 0}, {3, 70, 0}, {1, 110, 1}},
            lap + QStringList {u"SF@110 100000"_s}},
        {"the start's crossing last", {{2, 40, 0}, {3, 70, 0}, {1, 110, 1}, {1, 10, 0}},
            lap + QStringList {u"SF@110 100000"_s}},
        {"the pit line's crossing after the out lap's",
            {{1, 10, 0}, {2, 40, 0}, {3, 70, 0}, {2, 120, 1}, {4, 90, 1, true}},
            lap + QStringList {u"PIT@90 80000"_s, u"L2@120 30000"_s}},
        {"a start at the first instant", {{1, 0, 0}, {3, 60, 0}, {2, 30, 0}},
            {u"SF@0 0"_s, u"L2@30 30000"_s, u"L3@60 60000"_s}},
    };
    int carNo = 0;
    for (const Case &test : cases) {
        const QString number = QString::number(++carNo);
        for (const Crossing &c : test.crossings)
            cross(number, c.loop, c.seconds,
                u"\"LapCount\":%1%2"_s.arg(c.lapCount)
                    .arg(c.inPit ? u",\"IsInPit\":true"_s : QString()));
        QStringList rows;
        for (const QString &row : storedRows(
                 u"SELECT TimeLine, ElapsedTime / 1000, TimeToLine, QTimeToLine - TimeToLine"
                 u" FROM LineCrossingLog WHERE Number = '%1' ORDER BY ElapsedTime"_s.arg(number))) {
            const QStringList fields = row.split(u' ');
            rows << fields.value(0) + u'@' + fields.value(1) + u' ' + fields.value(2)
                    + (fields.value(3) == u"0"_s ? QString() : u" Q"_s + fields.value(3));
        }
        EXPECT_EQ(rows, test.rows) << test.name;
    }
}

// A refresh's crossings that come after the car's laps (a client that joined after the race
// fetches them): each is older than the car's standing, so none takes the car back to its
// moment, and each row states the leader's lap of that moment, not the leader's last.
TEST_F(TavrinCrossingTest, CrossingsOlderThanTheCarsStandingMoveNothing)
{
    const int32_t index = FindOrAddCompetitor(rig.model, u"7"_s, -1, true);
    ASSERT_GE(index, 0);
    rig.model.LiveCompetitors[index].Laps = 2;
    rig.model.LiveCompetitors[index].ElapsedTime = 300000;
    rig.model.LiveSessionInfo.LeaderCurrentLap = 3;
    cross(u"7"_s, 1, 100, u"\"LapCount\":0"_s);
    cross(u"7"_s, 2, 130, u"\"LapCount\":1"_s);

    const TCompetitorInfo &c = car(u"7"_s);
    EXPECT_EQ(c.ElapsedTime, 300000);
    EXPECT_EQ(c.LastLineElapsed, 0);
    EXPECT_EQ(c.LapList[2].Crossings[1].ElapsedTime, 130000);
    EXPECT_EQ(logRows(u"LeaderLap"_s), (QStringList {u"1"_s, u"2"_s}));
}

// A client that joins after the race takes the laps' results first and the crossings after.
// Each crossing of a control line brings the lap it completes to what the lap holds when the
// crossing comes first: the car's status and gap at the line, the lap's flag there, the minimum
// gaps of the lap's crossings; the car's last lap also its standing row.
TEST_F(TavrinCrossingTest, ACrossingAfterItsLapsResultSettlesTheLapsRows)
{
    rig.model.LiveSessionInfo.TrackStatus = u"G"_s;
    const auto standing = [&](int laps, int totalSeconds) {
        line(u"Results"_s,
            u"{\"Id\":1,\"RunId\":12,\"CarNo\":\"7\",\"Rank\":1,\"Laps\":%1,\"TotalTime\":%2}"_s
                .arg(laps)
                .arg(qint64(totalSeconds) * 1000000));
    };
    standing(0, 10);
    standing(1, 100);
    standing(2, 190);
    // Gaps in ticks of 100 ns; the straights' minimum takes the tow line (SF) alone.
    cross(u"7"_s, 1, 10, uR"("LapCount":0,"LiveGap":{"Ahead":15000000})"_s, 1);
    cross(u"7"_s, 2, 50, uR"("LapCount":0,"LiveGap":{"Ahead":8000000})"_s, 2);
    cross(u"7"_s, 1, 100, uR"("LapCount":1,"TrackState":1,"LiveGap":{"Ahead":20000000})"_s, 3);
    cross(u"7"_s, 2, 140, uR"("LapCount":1,"LiveGap":{"Ahead":30000000})"_s, 4);
    cross(u"7"_s, 4, 190, uR"("LapCount":2,"IsInPit":true,"LiveGap":{"Ahead":25000000})"_s, 5);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();

    EXPECT_EQ(storedRows(u"SELECT Laps, Status, TrackStatus, GapOnTrack, MinimumGap,"
                         u" MinGapOnStraights FROM SessionLog ORDER BY Laps"_s),
        (QStringList {u"0 Active G 1500 1500 1500"_s, u"1 Active Y 2000 800 1500"_s,
            u"2 In Pit G 2500 2000 2000"_s}));
    EXPECT_EQ(storedRows(u"SELECT Laps, Status FROM Session"_s), QStringList {u"2 In Pit"_s});
    const TCompetitorInfo &c = car(u"7"_s);
    EXPECT_EQ(c.LapList[1].TrackStatus, u"Y"_s);
    EXPECT_EQ(c.LapList[1].GapOnTrack, 2000);
    EXPECT_EQ(c.LapList[1].MinimumGap, 800);
    // The car's own minimum gaps start its next lap from its gap at the line, as after a result.
    EXPECT_EQ(c.MinimumGap, 2500);
}

// A reconnect's refresh sends the standing of the car's last completed lap again, after the
// car's crossings moved on (here a caution's crossing mid-lap with 0.7 s to the car ahead): the
// car takes the standing's rank, and the lap keeps the row its crossing of the line settled.
TEST_F(TavrinCrossingTest, ARefreshedStandingOfTheLastLapKeepsWhatItsCrossingSettled)
{
    rig.model.LiveSessionInfo.TrackStatus = u"G"_s;
    const auto standing = [&](const char16_t *kind, int laps, int rank, int totalSeconds) {
        send(QString::fromUtf16(kind)
            + u"a.b.Results:{\"Id\":1,\"RunId\":12,\"CarNo\":\"7\",\"Rank\":%1,\"Laps\":%2,"
              u"\"TotalTime\":%3}"_s.arg(rank)
                  .arg(laps)
                  .arg(qint64(totalSeconds) * 1000000));
    };
    const auto liveCross = [&](int loop, int seconds, const QString &more) {
        send(u"+a.b.LineCrossing:{\"RunId\":12,\"CarNo\":\"7\",\"LoopId\":%1,"
             u"\"ElapsedTime\":\"%2\",%3}"_s.arg(loop)
                 .arg(seconds)
                 .arg(more));
    };
    liveCross(1, 10, uR"("LapCount":0,"LiveGap":{"Ahead":15000000})"_s);
    standing(u"+", 0, 3, 10);
    liveCross(2, 50, uR"("LapCount":0,"LiveGap":{"Ahead":8000000})"_s);
    liveCross(4, 100, uR"("LapCount":1,"IsInPit":true,"LiveGap":{"Ahead":20000000})"_s);
    standing(u"+", 1, 3, 100);
    liveCross(2, 140, uR"("LapCount":1,"TrackState":1,"LiveGap":{"Ahead":7000000})"_s);
    const QString lapRows = u"SELECT Laps, Status, TrackStatus, GapOnTrack, MinimumGap,"
                            u" MinGapOnStraights, Rank FROM SessionLog ORDER BY Laps"_s;
    const QStringList settled = storedRows(lapRows);
    ASSERT_EQ(settled.size(), 2);
    EXPECT_TRUE(settled[1].startsWith(u"1 In Pit G 2000 "_s)) << settled[1].toStdString();

    standing(u"*", 1, 2, 100);
    EXPECT_EQ(storedRows(lapRows), settled);
    EXPECT_EQ(car(u"7"_s).Rank, 2);
    EXPECT_EQ(storedRows(u"SELECT Laps, Rank FROM Session"_s), QStringList {u"1 2"_s});

    // A lap that ended in the drop: its Lap object and crossing are refreshed before its first
    // standing, which fills it.
    send(u"*a.b.Lap:{\"Id\":5,\"RunId\":12,\"CarNo\":\"7\",\"LapCount\":2,"
         u"\"ElapsedTime\":\"3:10\",\"LapTime\":90000000}"_s);
    send(u"*a.b.LineCrossing:{\"RunId\":12,\"CarNo\":\"7\",\"LoopId\":1,"
         u"\"ElapsedTime\":\"190\",\"LapCount\":2,\"LiveGap\":{\"Ahead\":3000000}}"_s);
    standing(u"*", 2, 4, 190);
    const QStringList refreshed = storedRows(lapRows);
    ASSERT_EQ(refreshed.size(), 3);
    EXPECT_TRUE(refreshed[2].startsWith(u"2 "_s) && refreshed[2].endsWith(u" 4"_s))
        << refreshed[2].toStdString();
    EXPECT_EQ(car(u"7"_s).LapList[2].Rank, 4);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// A section time can come before the crossing of its end line (a refresh answered while live
// crossings were on their way): its row takes the car of that moment, and the crossing, when it
// comes, brings the row to what it holds when the crossing comes first.
TEST_F(TavrinCrossingTest, ACrossingAfterItsSectionTimeSettlesTheSectionsRow)
{
    SessionModel &m = rig.model;
    m.LiveSessionInfo.TrackStatus = u"G"_s;
    m.TrackData.SectionList.setLength(1);
    m.TrackData.SectionList[0].Name = u"S1"_s;
    m.TrackData.SectionList[0].SectionType = u"S"_s;
    m.TrackData.SectionList[0].StartLine = u"SF"_s;
    m.TrackData.SectionList[0].EndLine = u"L2"_s;
    m.TrackData.Sections = 1;
    QSqlQuery section(module.database().connection());
    ASSERT_TRUE(section.exec(u"INSERT INTO Section (Id, Name) VALUES (1, 'S1')"_s));
    const QString rows = u"SELECT Lap, Section, Status, TrackStatus, GapOnTrack FROM SectionLog"_s;

    cross(u"7"_s, 1, 10, uR"("LapCount":0,"LiveGap":{"Ahead":15000000})"_s);
    line(u"SectionTime"_s,
        uR"({"Id":1,"SectionId":1,"RunId":12,"CarNo":"7","ElapsedTime":"50",)"
        uR"("ExitTime":50000000000,"Time":40000000,"LapCount":0,"FlagState":0})"_s);
    EXPECT_EQ(storedRows(rows), QStringList {u"1 S1 Active G 1500"_s});
    cross(u"7"_s, 2, 50, uR"("LapCount":0,"TrackState":1,"LiveGap":{"Ahead":8000000})"_s);
    EXPECT_EQ(storedRows(rows), QStringList {u"1 S1 Active Y 800"_s});
    // A crossing that ends no section time the car holds leaves the rows alone.
    cross(u"7"_s, 3, 70, uR"("LapCount":0,"LiveGap":{"Ahead":5000000})"_s);
    EXPECT_EQ(storedRows(rows), QStringList {u"1 S1 Active Y 800"_s});
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// The stints of those crossings: the pit-in line ends the car's stint and the pit-out line
// begins the next, with the lap, rank and times of their moment, as they do in order. A crossing
// older than the car's last stint boundary (one a reconnect missed) changes no stint.
TEST_F(TavrinCrossingTest, OlderCrossingsAfterTheStintsBoundariesEndAndBeginStints)
{
    rig.model.PitInLine = u"L3"_s;
    rig.model.PitOutLine = u"L2"_s;
    const auto standing = [&](int laps, int rank, int totalSeconds) {
        line(u"Results"_s,
            u"{\"Id\":1,\"RunId\":12,\"CarNo\":\"7\",\"Rank\":%1,\"Laps\":%2,\"TotalTime\":%3}"_s
                .arg(rank)
                .arg(laps)
                .arg(qint64(totalSeconds) * 1000000));
    };
    standing(0, 4, 10);
    standing(1, 3, 100);
    standing(2, 6, 190);
    standing(3, 5, 300);
    cross(u"7"_s, 1, 10, uR"("LapCount":0)"_s, 1);
    cross(u"7"_s, 1, 100, uR"("LapCount":1)"_s, 2);
    cross(u"7"_s, 3, 160, uR"("LapCount":1,"IsInPit":true)"_s, 3);
    cross(u"7"_s, 4, 190, uR"("LapCount":2,"IsInPit":true)"_s, 4);
    cross(u"7"_s, 2, 230, uR"("LapCount":2)"_s, 5);
    cross(u"7"_s, 3, 120, uR"("LapCount":1,"IsInPit":true)"_s, 6);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();

    EXPECT_EQ(storedRows(u"SELECT StartLap, StartTime, StartRank, EndLap, EndTime, EndRank,"
                         u" Status FROM Stints ORDER BY StartLap"_s),
        (QStringList {u"0 0 0 2 160000 3 COMPLETED"_s, u"3 230000 6    RUNNING"_s}));
    const TCompetitorInfo &c = car(u"7"_s);
    ASSERT_EQ(c.Stints.length(), 2);
    EXPECT_EQ(c.Stints[0].EndLap, 2);
    EXPECT_EQ(c.Stints[1].EndTime, 0);
}

// A reconnect: the refresh brings the car's standing of now (rank 9, passed while it stood in the
// pit lane), then its crossing of the pit-in line at 160 s that the drop missed, the car's newest.
// The leader completed lap 2 at 150 s and lap 3 at 250 s; the car held rank 3 from its lap 1 on.
class TavrinDroppedCrossingTest : public TavrinCrossingTest
{
protected:
    void SetUp() override
    {
        TavrinCrossingTest::SetUp();
        rig.model.PitInLine = u"L3"_s;
        rig.model.PitOutLine = u"L2"_s;
        crossing(u"+", 1, 10, uR"("LapCount":0)"_s);
        standing(u"+", 0, 4, 10);
        crossing(u"+", 1, 100, uR"("LapCount":1)"_s);
        standing(u"+", 1, 3, 100);
        standing(u"*", 1, 9, 100);
        const auto chartRow
            = [](int32_t elapsed) { return test::LeaderChartRow(u"1"_s, elapsed); };
        rig.model.LapChartPositions
            = {DynArray<TLapInfo> {}, chartRow(90000), chartRow(150000), chartRow(250000)};
        rig.model.LiveSessionInfo.LeaderCurrentLap = 4;
        crossing(u"*", 3, 160, uR"("LapCount":1,"IsInPit":true)"_s);
        EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
    }

    void standing(const char16_t *kind, int laps, int rank, int totalSeconds)
    {
        send(QString::fromUtf16(kind)
            + u"a.b.Results:{\"Id\":1,\"RunId\":12,\"CarNo\":\"7\",\"Rank\":%1,\"Laps\":%2,"
              u"\"TotalTime\":%3}"_s.arg(rank)
                  .arg(laps)
                  .arg(qint64(totalSeconds) * 1000000));
    }
    void crossing(const char16_t *kind, int loop, int seconds, const QString &more)
    {
        send(QString::fromUtf16(kind)
            + u"a.b.LineCrossing:{\"RunId\":12,\"CarNo\":\"7\",\"LoopId\":%1,"
              u"\"ElapsedTime\":\"%2\",%3}"_s.arg(loop)
                  .arg(seconds)
                  .arg(more));
    }
};

TEST_F(TavrinDroppedCrossingTest, LogsTheLeadersLapOfItsMoment)
{
    EXPECT_EQ(logRows(u"LeaderLap"_s), (QStringList {u"1"_s, u"2"_s, u"3"_s}));
}

TEST_F(TavrinDroppedCrossingTest, EndsTheStintAtTheRankOfItsMoment)
{
    EXPECT_EQ(storedRows(u"SELECT EndLap, EndTime, EndRank, Status FROM Stints"_s),
        QStringList {u"2 160000 3 COMPLETED"_s});
    EXPECT_EQ(car(u"7"_s).Rank, 9);
}

// A client that connects after a car crossed the line: the standings of its first laps come in
// the connect's refresh, its crossings when the user fetches them, after later live ones. Each
// lap's gap on track and minimum gaps are then those the crossings give in order (lap 0 ends at
// the line with 6 s to the car ahead; lap 1 begins there, passes L2 at 4 s and ends at the line
// at 5 s; of the lines only SF is a tow line), in the model and in the laps' SessionLog rows.
TEST_F(TavrinCrossingTest, CrossingsFetchedAfterTheirLapsResultsFillTheLapsGaps)
{
    line(u"Results"_s, uR"({"Id":1,"RunId":12,"CarNo":"7","Laps":0,"TotalTime":10000000})"_s);
    line(u"Results"_s, uR"({"Id":1,"RunId":12,"CarNo":"7","Laps":1,"TotalTime":100000000})"_s);
    cross(u"7"_s, 2, 150, u"\"LapCount\":1,\"LiveGap\":{\"Ahead\":20000000}"_s);
    cross(u"7"_s, 1, 10, u"\"LapCount\":0,\"LiveGap\":{\"Ahead\":60000000}"_s);
    cross(u"7"_s, 2, 50, u"\"LapCount\":0,\"LiveGap\":{\"Ahead\":40000000}"_s);
    cross(u"7"_s, 1, 100, u"\"LapCount\":1,\"LiveGap\":{\"Ahead\":50000000}"_s);

    const TCompetitorInfo &c = car(u"7"_s);
    ASSERT_GE(c.LapList.length(), 2);
    const auto gaps = [](const TLapTimes &lap) {
        return u"%1 %2 %3"_s.arg(lap.GapOnTrack).arg(lap.MinimumGap).arg(lap.MinGapOnStraights);
    };
    EXPECT_EQ(gaps(c.LapList[0]), u"6000 6000 6000"_s);
    EXPECT_EQ(gaps(c.LapList[1]), u"5000 4000 5000"_s);
    EXPECT_EQ(storedRows(u"SELECT Laps, GapOnTrack, MinimumGap, MinGapOnStraights FROM SessionLog"
                         u" WHERE Number = '7' ORDER BY Laps"_s),
        (QStringList {u"0 6000 6000 6000"_s, u"1 5000 4000 5000"_s}));
    // The car stays where its newest crossing left it.
    EXPECT_EQ(c.GapOnTrack, 2000);
    EXPECT_EQ(c.LastLineElapsed, 150000);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinCrossingTest, ALineLogStaysInTimeOrder)
{
    cross(u"1"_s, 2, 100);
    cross(u"3"_s, 2, 300);
    cross(u"2"_s, 2, 200);
    EXPECT_EQ(lineLog(1), (QStringList {u"1@100000"_s, u"2@200000"_s, u"3@300000"_s}));
    EXPECT_EQ(rig.model.LineCrossingList[1].Number, u"3"_s);
    EXPECT_EQ(rig.model.LineCrossingList[1].LastElapsed, 300000);
}

// B is ahead of A at L2; A's crossing of L3 arrives after B's but is earlier.
class TavrinCrossingPasses : public TavrinCrossingTest,
                             public testing::WithParamInterface<const char *>
{
};

TEST_P(TavrinCrossingPasses, CountOnlyInRaces)
{
    rig.model.LiveSessionInfo.RunType = QString::fromUtf8(GetParam());
    cross(u"B"_s, 2, 100, u"\"LapCount\":2"_s);
    cross(u"A"_s, 2, 101, u"\"LapCount\":2"_s);
    cross(u"B"_s, 3, 150, u"\"LapCount\":2"_s);
    cross(u"A"_s, 3, 140, u"\"LapCount\":2"_s);
    const bool race = rig.model.LiveSessionInfo.RunType == u"R"_s;
    EXPECT_EQ(car(u"B"_s).LapList[3].TimesPassed, race ? 1 : 0);
    EXPECT_EQ(car(u"A"_s).LapList[3].TimesPassed, 0);
    // The pass is the passer's too, as the feed counts it.
    EXPECT_EQ(car(u"A"_s).LapList[3].Passes, race ? 1 : 0);
    EXPECT_EQ(car(u"B"_s).LapList[3].Passes, 0);
    EXPECT_EQ(lineLog(2), (QStringList {u"A@140000"_s, u"B@150000"_s}));

    // Sent again: nothing filed or counted twice, the row rewritten.
    cross(u"A"_s, 3, 140, u"\"LapCount\":2"_s);
    EXPECT_EQ(car(u"B"_s).LapList[3].TimesPassed, race ? 1 : 0);
    EXPECT_EQ(car(u"A"_s).LapList[3].Passes, race ? 1 : 0);
    EXPECT_EQ(lineLog(2), (QStringList {u"A@140000"_s, u"B@150000"_s}));
    EXPECT_EQ(logRows(u"Number"_s), (QStringList {u"B"_s, u"A"_s, u"B"_s, u"A"_s}));
    EXPECT_EQ(module.progress.LineCrossingsCount, 5);
}

INSTANTIATE_TEST_SUITE_P(RunTypes, TavrinCrossingPasses, testing::Values("R", "P"));

TEST_F(TavrinCrossingTest, AFailedInsertionLeavesTheLogAsItWas)
{
    rig.model.LiveSessionInfo.RunType = u"R"_s;
    cross(u"B"_s, 2, 100);
    cross(u"A"_s, 2, 101);
    cross(u"B"_s, 3, 150);
    car(u"B"_s).LapList[1].TimesPassed = std::numeric_limits<int32_t>::max();
    cross(u"A"_s, 3, 140);
    EXPECT_EQ(lineLog(2), QStringList {u"B@150000"_s});
    EXPECT_EQ(car(u"B"_s).LapList[1].TimesPassed, std::numeric_limits<int32_t>::max());
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR ProcessLineCrossing, update LineCrossing - {"_s))
        << lines[0].toStdString();
    // The car still moved and the crossing is in its lap record.
    EXPECT_EQ(car(u"A"_s).LastLineElapsed, 140000);
    EXPECT_EQ(car(u"A"_s).LapList[1].Crossings[2].ElapsedTime, 140000);
}

struct CrossingFieldCase
{
    const char *members;
    const char *field;
    const char *expected;
};

class TavrinCrossingFields : public TavrinCrossingTest,
                             public testing::WithParamInterface<CrossingFieldCase>
{
};

QString crossingField(const TCrossingInfo &c, const QString &field)
{
    if (field == u"Source"_s)
        return c.Source;
    if (field == u"CrossingStatus"_s)
        return c.CrossingStatus;
    if (field == u"Lap"_s)
        return QString::number(c.Lap);
    if (field == u"GapOnTrack"_s)
        return QString::number(c.GapOnTrack);
    if (field == u"TrackStatus"_s)
        return c.TrackStatus;
    return u"?"_s;
}

TEST_P(TavrinCrossingFields, FillTheCrossingRecord)
{
    const CrossingFieldCase &p = GetParam();
    cross(u"7"_s, 2, 100, QString::fromUtf8(p.members));
    ASSERT_EQ(rig.model.LineCrossingList.length(), 4);
    ASSERT_EQ(rig.model.LineCrossingList[1].Crossings.length(), 1);
    EXPECT_EQ(crossingField(rig.model.LineCrossingList[1].Crossings[0], QString::fromUtf8(p.field)),
        QString::fromUtf8(p.expected));
}

INSTANTIATE_TEST_SUITE_P(Members, TavrinCrossingFields,
    testing::Values(CrossingFieldCase {R"("LineCrossingType":7)", "Source", "U"},
        CrossingFieldCase {R"("LineCrossingType":1)", "Source", "M"},
        CrossingFieldCase {R"("LineCrossingType":0)", "Source", "A"},
        CrossingFieldCase {R"("IsInPit":true)", "CrossingStatus", "P"},
        CrossingFieldCase {R"("IsInPit":false)", "CrossingStatus", "T"},
        CrossingFieldCase {R"("LapCount":4)", "Lap", "5"},
        CrossingFieldCase {R"("LiveGap":{"Ahead":12345678})", "GapOnTrack", "1234"},
        // No car ahead stated: the time since the line's previous crossing, here the start.
        CrossingFieldCase {R"("LiveGap":{"Ahead":2147483647})", "GapOnTrack", "100000"},
        CrossingFieldCase {R"("LiveGap":{"Ahead":null})", "GapOnTrack", "100000"},
        CrossingFieldCase {R"("TrackState":6)", "TrackStatus", "U"},
        CrossingFieldCase {R"("TrackState":1)", "TrackStatus", "Y"}));

// The bridge states no gap for a line's first crossing (no car ahead there yet): the crossing,
// its row and the car take the time since the line's previous crossing, the start for its first,
// as the feed's crossing works it out. A stated gap stands.
TEST_F(TavrinCrossingTest, ACrossingWithNoGapStatedTakesTheTimeSinceTheLinesPrevious)
{
    cross(u"7"_s, 2, 100, {}, 1);
    EXPECT_EQ(car(u"7"_s).GapOnTrack, 100000);
    cross(u"7"_s, 2, 190, {}, 2);
    cross(u"8"_s, 2, 130, {}, 3); // older than car 7's second: the time since car 7's first
    cross(u"9"_s, 2, 200, uR"("LiveGap":{"Ahead":40000000})"_s, 4);
    ASSERT_EQ(rig.model.LineCrossingList.length(), 4);
    QStringList gaps;
    for (const TCrossingInfo &c : rig.model.LineCrossingList[1].Crossings)
        gaps << c.Number + u'@' + QString::number(c.GapOnTrack);
    EXPECT_EQ(gaps, (QStringList {u"7@100000"_s, u"8@30000"_s, u"7@90000"_s, u"9@4000"_s}));
    EXPECT_EQ(
        logRows(u"GapOnTrack"_s), (QStringList {u"100000"_s, u"90000"_s, u"30000"_s, u"4000"_s}));
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinCrossingTest, TheRowsTakeTheMembersAndTheLapInProgress)
{
    cross(u"7"_s, 2, 100,
        uR"("LapCount":4,"FlagState":2,"TrackState":1,"LeaderLap":6,"TireType":1,"Resend":true,)"
        uR"("IsInPit":true,"LineCrossingType":2,"LineCrossingTimeTicks":17145648000000000,)"
        uR"("Telemetry":{"OvertakeRemaining":120,"TireType":3},"LiveGap":{"Ahead":5,"Behind":6})"_s,
        21);
    EXPECT_EQ(rows(u"LineCrossing"_s,
                  {u"Id"_s, u"LapCount"_s, u"FlagState"_s, u"TrackState"_s, u"TireType"_s,
                      u"OverTakeRemaining"_s, u"LiveGapAhead"_s, u"LiveGapBehind"_s,
                      u"ElapsedTime"_s, u"Resend"_s}),
        QStringList {u"Id=21 LapCount=4 FlagState=2 TrackState=1 TireType=3 OverTakeRemaining=120 "
                     u"LiveGapAhead=5 LiveGapBehind=6 ElapsedTime=100 Resend=1"_s});
    const TCompetitorInfo &c = car(u"7"_s);
    ASSERT_EQ(c.LapList.length(), 6);
    EXPECT_EQ(c.LapList[5].Crossings[1].ElapsedTime, 100000);
    EXPECT_EQ(logRows(u"Lap"_s), QStringList {u"5"_s});
    EXPECT_EQ(logRows(u"LeaderLap"_s), QStringList {u"6"_s});
    EXPECT_EQ(logRows(u"Source"_s), QStringList {u"P"_s});
    EXPECT_EQ(logRows(u"TimeLine"_s), QStringList {u"L2"_s});

    // Without the bridge's leader lap the row takes the leader's lap in progress, as the feed's
    // rows do.
    rig.model.LiveSessionInfo.LeaderCurrentLap = 9;
    cross(u"7"_s, 3, 110, u"\"LapCount\":4"_s, 22);
    EXPECT_EQ(logRows(u"LeaderLap"_s), (QStringList {u"6"_s, u"9"_s}));
}

// Objects that do not fit fail alone: each is reported and counted, and the next crossing is
// filed as usual.
TEST_F(TavrinCrossingTest, ObjectsThatDoNotFitFailAlone)
{
    for (const QString &json : {
             uR"({"RunId":12,"CarNo":"9","LoopId":1,"ElapsedTime":"99999999999"})"_s,
             uR"({"RunId":12,"CarNo":"8","LoopId":1,"ElapsedTime":"1","LapCount":2147483647})"_s,
             uR"({"RunId":12,"CarNo":"8","LoopId":1,"ElapsedTime":"2","LapCount":-5})"_s,
             uR"({"RunId":12,"CarNo":"8","LoopId":1,"ElapsedTime":"3","LapCount":10000})"_s,
             uR"({"RunId":12,"CarNo":"8","LoopId":1,"ElapsedTime":"3","LapCount":9000})"_s,
             uR"({"RunId":12,"CarNo":"8","LoopId":1,"ElapsedTime":"x"})"_s,
             uR"({"Id":"a","RunId":12,"CarNo":"8","LoopId":1,"ElapsedTime":"4","LiveGap":7})"_s,
         })
        line(u"LineCrossing"_s, json);
    line(u"LineCrossing"_s, u"[1,2]"_s);
    EXPECT_EQ(module.progress.LineCrossingsCount, 8);
    EXPECT_FALSE(reports().isEmpty());
    // A lap beyond the bound is never filed, nor one far past the session's laps.
    EXPECT_LE(car(u"8"_s).LapList.length(), 10000);
    EXPECT_LT(car(u"8"_s).LapList.length(), 300);

    cross(u"8"_s, 2, 500);
    EXPECT_EQ(car(u"8"_s).LastLineElapsed, 500000);
    EXPECT_EQ(lineLog(1), QStringList {u"8@500000"_s});
}

// The MLP feed's readers get the "$L" of every newest crossing, whether or not the session
// database logs it; an older crossing sends none.
TEST_F(TavrinCrossingTest, NewestCrossingsGoOutAsFeedRecords)
{
    TavrinFeedServer &server = module.MLPServer();
    ASSERT_TRUE(ToggleFeedServer(module, server, {true, u"127.0.0.1"_s, u"0"_s, {}}));
    QTcpSocket client;
    client.connectToHost(u"127.0.0.1"_s, server.serverPort());
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    QByteArray received;
    const auto crossings = [&] {
        received += client.readAll();
        return received.count("\n$L");
    };

    rig.model.DatabaseLogging = false;
    cross(u"7"_s, 2, 130, u"\"LineCrossingTimeTicks\":17145648300000000"_s);
    cross(u"7"_s, 1, 100, u"\"LineCrossingTimeTicks\":17145648000000000"_s); // older
    cross(u"7"_s, 3, 160, u"\"LineCrossingTimeTicks\":17145648600000000"_s);
    ASSERT_TRUE(test::waitFor([&] { return crossings() >= 2; }));
    EXPECT_TRUE(logRows(u"Number"_s).isEmpty());
    EXPECT_EQ(lineLog(0).size(), 1);
    EXPECT_EQ(module.progress.LineCrossingsCount, 3);
    EXPECT_FALSE(test::waitFor([&] { return crossings() > 2; }, 200));
}

// One script of loops and crossings through the worker and through the main thread: the same
// model, logs and rows.
QStringList tavrinCrossingScriptResult(bool mainThread)
{
    test::TavrinRig rig;
    rig.module.activeRunId = 12;
    rig.rig.model.LiveSessionInfo.SessionCode = u"R1"_s;
    rig.rig.model.LiveSessionInfo.TimeUnit = 1;
    rig.rig.model.LiveSessionInfo.RunType = u"R"_s;
    TavrinBridgeWorker worker(rig.module, TavrinObjectHandlers(rig.module));
    worker.start(mainThread);
    QString script;
    for (const char *loop : tavrinCrossingLoops)
        script += u"*a.b.Loop:"_s + QString::fromUtf8(loop) + u'\n';
    script
        += uR"(*a.b.LineCrossing:{"Id":1,"RunId":12,"CarNo":"B","LoopId":2,"ElapsedTime":"100","LapCount":0}
*a.b.LineCrossing:{"Id":2,"RunId":12,"CarNo":"A","LoopId":2,"ElapsedTime":"101","LapCount":0}
*a.b.LineCrossing:{"Id":3,"RunId":12,"CarNo":"B","LoopId":3,"ElapsedTime":"150","LapCount":0}
*a.b.LineCrossing:{"Id":4,"RunId":12,"CarNo":"A","LoopId":3,"ElapsedTime":"140","LapCount":0}
*a.b.LineCrossing:{"Id":4,"RunId":12,"CarNo":"A","LoopId":3,"ElapsedTime":"140","LapCount":0}
*a.b.LineCrossing:{"Id":5,"RunId":13,"CarNo":"C","LoopId":3,"ElapsedTime":"141"}
*a.b.LineCrossing:{"Id":6,"RunId":12,"CarNo":"A","LoopId":1,"ElapsedTime":"200","LapCount":0,"LineCrossingTimeTicks":17145648000000000}
)"_s;
    test::QueueTavrinScript(rig.module, script);
    worker.wake();
    EXPECT_TRUE(test::waitFor([&] { return rig.module.progress.LineCrossingsCount.load() == 7; }));
    worker.stop();

    QStringList result;
    const QMutexLocker lock(&rig.rig.input.InputLock);
    for (const TCompetitorInfo &c : rig.rig.model.LiveCompetitors) {
        result << c.Number + u" last "_s + QString::number(c.LastLineElapsed) + u" into "_s
                + QString::number(c.TimeIntoLap) + u" elapsed "_s + QString::number(c.ElapsedTime)
                + u" tod "_s + QString::number(c.LastCrossingTOD);
        for (const TLapTimes &l : c.LapList) {
            QStringList cells;
            for (const TCrossingInfo &x : l.Crossings)
                cells << QString::number(x.ElapsedTime);
            result << c.Number + u" passed "_s + QString::number(l.TimesPassed) + u" at "_s
                    + cells.join(u',');
        }
    }
    for (const TLineCrossings &entry : rig.rig.model.LineCrossingList) {
        QStringList texts;
        for (const TCrossingInfo &x : entry.Crossings)
            texts << x.Number + u'@' + QString::number(x.ElapsedTime);
        result << entry.TimeLine + u' ' + entry.Number + u": "_s + texts.join(u',');
    }
    result << u"log "_s + crossingLogColumn(rig.module, u"Number"_s).join(u',');
    QSqlQuery bridge(rig.module.database().connection());
    bridge.exec(u"SELECT Id, CarNo FROM LineCrossing ORDER BY rowid"_s);
    while (bridge.next())
        result << u"row "_s + bridge.value(0).toString() + u'/' + bridge.value(1).toString();
    return result;
}

TEST(TavrinCrossingScript, GivesTheSameModelAndRowsInBothThreadForms)
{
    const QStringList worker = tavrinCrossingScriptResult(false);
    const QStringList mainThread = tavrinCrossingScriptResult(true);
    EXPECT_EQ(worker, mainThread);
    EXPECT_TRUE(worker.contains(u"L3 B: A@140000,B@150000"_s))
        << worker.join(u"; "_s).toStdString();
    EXPECT_TRUE(worker.contains(u"B passed 1 at 0,100000,150000,0"_s));
    EXPECT_TRUE(worker.contains(u"log B,A,B,A,A"_s));
    EXPECT_TRUE(worker.contains(u"row 5/C"_s));
}

} // namespace
