#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinresultsobjects.h"
#include "model/fueleconomy.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Results objects with run 7 the active run, through the dispatcher on the test's thread.
class TavrinResultsObjectTest : public test::TavrinObjectTest
{
protected:
    TavrinResultsObjectTest()
    {
        module.activeRunId = 7;
        rig.model.LiveSessionInfo.TimeUnit = 1;
        rig.model.LiveSessionInfo.Decimals = 3;
        // On a track of three timing lines the car's status is the row's: on fewer, a result
        // makes the car "Active".
        rig.model.TrackData.TimeLines.setLength(3);
    }

    void results(const QString &json) { line(u"Results"_s, json); }
    // A Results object of car 12 in run 7 with the given members added.
    void car12(const QString &members)
    {
        results(u"{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\","_s + members + u"}"_s);
    }
    void sql(const QString &text)
    {
        QSqlQuery query(module.database().connection());
        ASSERT_TRUE(query.exec(text)) << text.toStdString();
    }
    TCompetitorInfo *car(const QString &number)
    {
        for (int64_t i = 0; i < rig.model.LiveCompetitors.length(); ++i) {
            if (rig.model.LiveCompetitors[i].Number == number)
                return &rig.model.LiveCompetitors[i];
        }
        return nullptr;
    }
    QStringList resultRows(const QStringList &columns) { return rows(u"Results"_s, columns); }
    QStringList lapRows()
    {
        return rows(u"Lap"_s,
            {u"Id"_s, u"RunId"_s, u"CarNo"_s, u"LapCount"_s, u"LapTime"_s, u"LapSpeed"_s,
                u"LapRank"_s, u"DiffTime"_s, u"GapTime"_s, u"LapStatus"_s});
    }
    void setResultsDigits(int32_t digits)
    {
        LiveSessionSettings settings;
        settings.ResultsDigits = digits;
        rig.live.applySettings(settings);
    }
};

// The connect sequence brings the track before the standings, and the track is defined from its
// solution only after the pass: a standing taken in between counts the laps to the car's next
// stop by the length the Track object states, as the feed's first lap does by the session's.
TEST_F(TavrinResultsObjectTest, AStandingAfterTheTrackCountsTheLapsToTheNextStopByItsLength)
{
    line(u"Track"_s, uR"({"Id":3,"Name":"Harrow Bay Circuit","TrackLength":2.4})"_s);
    car12(uR"("Laps":0,"Rank":1)"_s);
    const TCompetitorInfo *c = car(u"12"_s);
    ASSERT_NE(c, nullptr);
    ASSERT_GT(c->FuelGreen, 0);
    const int32_t tankLaps = TankLaps(c->FuelCapacity, c->FuelGreen, 2.4);
    ASSERT_GT(tankLaps, 0);
    QSqlQuery query(rig.live.database().connection());
    ASSERT_TRUE(query.exec(u"SELECT GreenFlagStops FROM SessionLog WHERE Number = '12'"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), tankLaps);
}

// Objects whose keys fail the gate write nothing and reach no car, also for the active run. A
// key that is absent or negative is no row; one of another kind or beyond 32 bits, and a body
// that is no object, are reported.
TEST_F(TavrinResultsObjectTest, KeysThatFailTheGateWriteNothing)
{
    const struct
    {
        QString json;
        QString report; // the first report line's beginning; empty: none
    } cases[] = {
        {u"{\"RunId\":7,\"CarNo\":\"12\",\"Laps\":3}"_s, {}},
        {u"{\"Id\":1,\"CarNo\":\"12\",\"Laps\":3}"_s, {}},
        {u"{\"Id\":1,\"RunId\":-2,\"CarNo\":\"12\",\"Laps\":3}"_s, {}},
        {u"{\"Id\":3000000000,\"RunId\":7,\"CarNo\":\"12\"}"_s,
            u"*** ERROR ProcessResults getting Id/RunId Id (0) =3000000000) @"_s},
        {u"{\"Id\":\"1\",\"RunId\":7,\"CarNo\":\"12\",\"Laps\":3}"_s,
            u"*** ERROR ProcessResults getting Id/RunId Id (0) =\"1\") @"_s},
        {u"{\"Id\":1,\"RunId\":\"7\",\"CarNo\":\"12\",\"Laps\":3}"_s,
            u"*** ERROR ProcessResults getting Id/RunId RunId (1) =\"7\") @"_s},
        {u"[1]"_s, u"*** ERROR Posting Result (none) (-1) =) @"_s},
    };
    for (const auto &c : cases) {
        const qsizetype before = reports().size();
        results(c.json);
        EXPECT_TRUE(resultRows({u"Id"_s}).isEmpty()) << c.json.toStdString();
        const QStringList lines = reports().mid(before);
        if (c.report.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << c.json.toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 2) << c.json.toStdString();
        EXPECT_TRUE(lines[0].startsWith(c.report)) << lines[0].toStdString();
        EXPECT_EQ(lines[1], u"> "_s + c.json + u" <"_s);
    }
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
}

// A guarded member of another kind is passed over with a report that names it; a null member
// states nothing and passes silently.
TEST_F(TavrinResultsObjectTest, AGuardedMemberOfAnotherKindIsReportedAndPassedOver)
{
    car12(u"\"Laps\":\"4\",\"Rank\":null,\"TotalTime\":\"x\",\"Marker\":2"_s);
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Result Laps (3) =\"4\") @"_s))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"*** ERROR Posting Result TotalTime (5) =\"x\") @"_s))
        << lines[2].toStdString();
    EXPECT_EQ(resultRows({u"CarNo"_s, u"Laps"_s, u"Rank"_s, u"TotalTime"_s, u"Marker"_s}),
        QStringList {u"CarNo=12 Marker=2"_s});
}

TEST_F(TavrinResultsObjectTest, ASecondObjectEditsTheRowAndKeepsWhatItLacks)
{
    car12(u"\"Laps\":4,\"Rank\":2,\"BestLap\":{\"Time\":-1},\"SecondBestLap\":{\"Time\":-1},"
          "\"Status\":\"Active\""_s);
    results(u"{\"Id\":1,\"RunId\":7,\"Rank\":1,\"Transponder\":[]}"_s);
    EXPECT_EQ(resultRows({u"Id"_s, u"RunId"_s, u"CarNo"_s, u"Laps"_s, u"Rank"_s, u"BestLapTime"_s,
                  u"SecondBestLapTime"_s, u"Status"_s}),
        QStringList {u"Id=1 RunId=7 CarNo=12 Laps=4 Rank=1 BestLapTime=0 SecondBestLapTime=-1 "
                     "Status=Active"_s});
    // The car follows the row, not the object.
    EXPECT_EQ(car(u"12"_s)->Laps, 4);
    EXPECT_EQ(car(u"12"_s)->Rank, 1);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinResultsObjectTest, TransponderTakesAFirstElementThatIsANumber)
{
    const struct
    {
        QString value;
        QString stored;
    } cases[] = {{u"[]"_s, u"5"_s}, {u"[\"12\"]"_s, u"5"_s}, {u"7"_s, u"5"_s},
        {u"[12345, 678]"_s, u"12345"_s}};
    for (const auto &c : cases) {
        car12(u"\"Transponder\":[5]"_s);
        car12(u"\"Transponder\":"_s + c.value);
        EXPECT_EQ(resultRows({u"Transponder"_s}), QStringList {u"Transponder="_s + c.stored})
            << c.value.toStdString();
    }
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(TavrinResultsObjectTest, AnUnguardedMemberOfAnotherKindFailsTheRowNamingItsObject)
{
    car12(u"\"Laps\":2"_s);
    car12(u"\"NonTow\":{\"Time\":\"5\",\"Lap\":3},\"Laps\":3"_s);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(resultRows({u"Laps"_s, u"NonTowTime"_s, u"NonTowLap"_s}),
        QStringList {u"Laps=3 NonTowLap=3"_s});

    car12(u"\"Laps\":5,\"Diff\":{\"Time\":\"95\"},\"Rank\":4"_s);
    const QStringList lines = reports();
    // The member's value is pretty-printed over several lines.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[1], u"\"Time\": \"95\""_s);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Result Diff (4) ="_s))
        << lines[0].toStdString();
    // The failed row is not stored; the car took what the object gave before the failure.
    EXPECT_EQ(resultRows({u"Laps"_s}), QStringList {u"Laps=3"_s});
    EXPECT_EQ(car(u"12"_s)->Laps, 5);
}

TEST_F(TavrinResultsObjectTest, DriverAndTeamRows)
{
    car12(
        u"\"Driver\":{\"Id\":-1,\"FirstName\":\"Al\",\"LastName\":7},\"Team\":{\"Id\":3,\"Name\":\"Blue\"}"_s);
    EXPECT_EQ(rows(u"Driver"_s, {u"Id"_s, u"FirstName"_s, u"LastName"_s}),
        QStringList {u"Id=-1 FirstName=Al"_s});
    EXPECT_EQ(rows(u"Team"_s, {u"Id"_s, u"Name"_s}), QStringList {u"Id=3 Name=Blue"_s});
    EXPECT_EQ(resultRows({u"DriverId"_s, u"TeamId"_s}), QStringList {u"TeamId=3"_s});

    // Without "Id" a driver writes nothing, names or not.
    car12(u"\"Driver\":{\"FirstName\":\"Bo\"}"_s);
    EXPECT_EQ(rows(u"Driver"_s, {u"Id"_s}).size(), 1);
    car12(u"\"Driver\":{\"Id\":5,\"FirstName\":\"Bo\"}"_s);
    EXPECT_EQ(resultRows({u"DriverId"_s, u"TeamId"_s}), QStringList {u"DriverId=5 TeamId=3"_s});

    // A driver whose Id is not a number is reported alone; the Results row is still posted.
    car12(u"\"Driver\":{\"Id\":\"x\"},\"Laps\":9"_s);
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Driver Id (0) =\"x\") @"_s))
        << lines[0].toStdString();
    EXPECT_EQ(resultRows({u"Laps"_s}), QStringList {u"Laps=9"_s});
}

TEST_F(TavrinResultsObjectTest, OvalQualifyingLapRows)
{
    const QString oval = u"\"OvalQualifying\":{\"Times\":{\"1\":40000000,\"2\":41000000},"
                         "\"Speeds\":{\"1\":220.5,\"x\":1},\"TotalTime\":1,"
                         "\"OvalDHQualifying\":{\"1\":{\"Rank\":2,\"Diff\":30},\"3\":[1],"
                         "\"TotalTime\":81000000}}"_s;
    car12(oval);
    const QStringList laps = lapRows();
    EXPECT_EQ(laps,
        (QStringList {u"RunId=7 CarNo=12 LapCount=1 LapTime=40000000 LapSpeed=220.5 LapRank=2 "
                      "DiffTime=30"_s,
            u"RunId=7 CarNo=12 LapCount=2 LapTime=41000000"_s}));
    EXPECT_EQ(resultRows({u"OvalQualifyingTotalTime"_s}),
        QStringList {u"OvalQualifyingTotalTime=81000000"_s});
    EXPECT_TRUE(resultRows({u"OvalQualifyingTimes"_s})[0].contains(u"\"2\": 41000000"_s));
    // The same object again edits its rows.
    car12(oval);
    EXPECT_EQ(lapRows(), laps);
    EXPECT_EQ(car(u"12"_s)->QTotalTime, 81000);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinResultsObjectTest, AnotherRunWritesItsRowsAndChangesNoCar)
{
    results(u"{\"Id\":2,\"RunId\":8,\"CarNo\":\"3\",\"Laps\":4,\"Driver\":{\"Id\":6},"
            "\"OvalQualifying\":{\"Times\":{\"0\":1}}}"_s);
    EXPECT_EQ(resultRows({u"RunId"_s, u"CarNo"_s}), QStringList {u"RunId=8 CarNo=3"_s});
    EXPECT_EQ(rows(u"Driver"_s, {u"Id"_s}), QStringList {u"Id=6"_s});
    EXPECT_EQ(lapRows(), QStringList {u"RunId=8 CarNo=3 LapCount=0 LapTime=1"_s});
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
}

// The difference to the leader: laps, or a time with the fewer of the session's and the
// results grid's decimals.
TEST_F(TavrinResultsObjectTest, DifferenceToTheLeader)
{
    const struct
    {
        QString diff;
        int32_t timeUnit;
        int32_t decimals;
        int32_t digits;
        int32_t lapsDown;
        int64_t diffTime;
        QString text;
    } cases[] = {
        {u"{\"Laps\":2,\"Time\":95000000}"_s, 1, 3, 4, 2, 95000, u"2 L"_s},
        {u"{\"Laps\":0,\"Time\":1234567}"_s, 1, 3, 4, 0, 1235, u"1.235"_s},
        {u"{\"Laps\":0,\"Time\":1234567}"_s, 1, 3, 2, 0, 1235, u"1.24"_s},
        {u"{\"Laps\":0,\"Time\":1234567}"_s, 10, 4, 4, 0, 12346, u"1.2346"_s},
    };
    for (const auto &c : cases) {
        rig.model.LiveSessionInfo.TimeUnit = c.timeUnit;
        rig.model.LiveSessionInfo.Decimals = c.decimals;
        setResultsDigits(c.digits);
        car12(u"\"Diff\":"_s + c.diff + u",\"Gap\":"_s + c.diff);
        const TCompetitorInfo *k = car(u"12"_s);
        EXPECT_EQ(k->LapsDown, c.lapsDown) << c.diff.toStdString();
        EXPECT_EQ(k->DiffTime, c.diffTime) << c.diff.toStdString();
        EXPECT_EQ(k->Diff, c.text) << c.diff.toStdString();
        EXPECT_EQ(k->GapLaps, c.lapsDown);
        EXPECT_EQ(k->GapTime, c.diffTime);
        EXPECT_EQ(k->Gap, c.text);
    }
    // Neither column set: the three fields keep their values.
    results(u"{\"Id\":9,\"RunId\":7,\"CarNo\":\"14\"}"_s);
    TCompetitorInfo *k = car(u"14"_s);
    k->LapsDown = 3;
    k->DiffTime = 77;
    k->Diff = u"x"_s;
    results(u"{\"Id\":9,\"RunId\":7,\"Laps\":1}"_s);
    EXPECT_EQ(k->LapsDown, 3);
    EXPECT_EQ(k->DiffTime, 77);
    EXPECT_EQ(k->Diff, u"x"_s);
}

TEST_F(TavrinResultsObjectTest, TheStandingFromTheRow)
{
    car12(u"\"Laps\":10,\"PitStops\":{\"LapsSincePit\":3,\"Total\":2},\"TotalTime\":2200000000,"
          "\"Marker\":7,\"Telemetry\":{\"TireType\":2},\"Points\":{\"Driver\":120},"
          "\"RacePasses\":{\"Total\":4,\"Passed\":1},\"LastLap\":{\"Time\":90123456},"
          "\"Status\":\"Finished\",\"Rank\":3,\"LiveGap\":{\"Behind\":1500000}"_s);
    TCompetitorInfo *k = car(u"12"_s);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Laps, 10);
    EXPECT_EQ(k->CurrentLap, 11);
    EXPECT_EQ(k->QualifyingPosition, 3);
    EXPECT_EQ(k->LastPitLap, 7);
    EXPECT_EQ(k->PitStops, 2);
    // Beyond 35 min 47 s: the 64-bit field takes it.
    EXPECT_EQ(k->ElapsedTime, 2200000);
    EXPECT_EQ(k->LapTime, 90123);
    EXPECT_EQ(k->GapOnTrack, 1500);
    EXPECT_EQ(k->LapStatus, u"P"_s);
    EXPECT_EQ(k->Tire, u"W"_s);
    EXPECT_EQ(k->Points, 120);
    EXPECT_EQ(k->DriverPoints, 120);
    EXPECT_EQ(k->Passes, 4);
    EXPECT_EQ(k->TimesPassed, 1);
    EXPECT_EQ(k->Status, u"Finished"_s);
    EXPECT_EQ(k->DriverID.length(), 12);

    // Empty pit columns give 0; an empty marker "T"; another tyre code "U".
    results(u"{\"Id\":2,\"RunId\":7,\"CarNo\":\"14\",\"Telemetry\":{\"TireType\":5}}"_s);
    TCompetitorInfo *other = car(u"14"_s);
    other->LastPitLap = 9;
    results(u"{\"Id\":2,\"RunId\":7}"_s);
    EXPECT_EQ(other->LastPitLap, 0);
    EXPECT_EQ(other->LapStatus, u"T"_s);
    EXPECT_EQ(other->Tire, u"U"_s);
}

// A refresh sends every standing the bridge holds, the older ones first: one of a lap the car has
// passed is kept in the bridge's database and leaves the car's standing. The same standing sent
// live is a correction, and the car takes it.
TEST_F(TavrinResultsObjectTest, ARefreshedStandingOfALapPassedLeavesTheCar)
{
    car12(u"\"Laps\":6,\"Rank\":2,\"TotalTime\":600000000"_s);
    car12(u"\"Laps\":4,\"Rank\":5,\"TotalTime\":400000000"_s);
    EXPECT_EQ(resultRows({u"Laps"_s, u"Rank"_s}), QStringList {u"Laps=4 Rank=5"_s});
    EXPECT_EQ(car(u"12"_s)->Laps, 6);
    EXPECT_EQ(car(u"12"_s)->Rank, 2);
    EXPECT_EQ(car(u"12"_s)->ElapsedTime, 600000);
    // The lap the car is on comes again as it stands.
    car12(u"\"Laps\":6,\"Rank\":1,\"TotalTime\":600000000"_s);
    EXPECT_EQ(car(u"12"_s)->Rank, 1);

    send(u"+a.b.Results:{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\",\"Laps\":5,\"Rank\":3}"_s);
    EXPECT_EQ(car(u"12"_s)->Laps, 5);
    EXPECT_EQ(car(u"12"_s)->Rank, 3);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// A refresh that ends with a car's standing behind the car's laps: the car's last standing of
// the refresh is a correction that only the refresh sent, and the car takes it as the transfer
// ends. A later standing of the car that stands leaves nothing to take.
TEST_F(TavrinResultsObjectTest, ACorrectionSentOnlyInARefreshReachesTheCarAtItsEnd)
{
    send(u"+a.b.Results:{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\",\"Laps\":6,\"Rank\":1}"_s);
    send(u"+a.b.Results:{\"Id\":2,\"RunId\":7,\"CarNo\":\"14\",\"Laps\":6,\"Rank\":2}"_s);
    send(u"#Comment Sending 4 Results objects."_s);
    car12(u"\"Laps\":4,\"Rank\":2"_s);
    car12(u"\"Laps\":5,\"Rank\":2"_s);
    results(u"{\"Id\":2,\"RunId\":7,\"CarNo\":\"14\",\"Laps\":5,\"Rank\":1}"_s);
    results(u"{\"Id\":2,\"RunId\":7,\"CarNo\":\"14\",\"Laps\":6,\"Rank\":1}"_s);
    // While the transfer runs both cars stay as they were: a refresh's standings are taken
    // together when it ends.
    EXPECT_EQ(car(u"12"_s)->Laps, 6);
    EXPECT_EQ(car(u"14"_s)->Rank, 2);
    send(u"#Comment 4 Results objects sent."_s);
    EXPECT_EQ(car(u"12"_s)->Laps, 5);
    EXPECT_EQ(car(u"12"_s)->Rank, 2);
    EXPECT_EQ(car(u"14"_s)->Laps, 6);
    EXPECT_EQ(car(u"14"_s)->Rank, 1);
    EXPECT_TRUE(module.PassedRefreshStandings.empty());
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// A live standing that comes while a refresh runs is newer than the refresh: the refresh's older
// standings of the car after it are not taken when the transfer ends.
TEST_F(TavrinResultsObjectTest, ALiveStandingDuringARefreshIsNotTakenBackAtItsEnd)
{
    send(u"+a.b.Results:{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\",\"Laps\":6,\"Rank\":1}"_s);
    send(u"#Comment Sending 2 Results objects."_s);
    car12(u"\"Laps\":5,\"Rank\":1"_s);
    send(u"+a.b.Results:{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\",\"Laps\":7,\"Rank\":1}"_s);
    car12(u"\"Laps\":6,\"Rank\":1"_s);
    send(u"#Comment 2 Results objects sent."_s);
    EXPECT_EQ(car(u"12"_s)->Laps, 7);
    EXPECT_TRUE(module.PassedRefreshStandings.empty());
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// A car number that is no short printable text (undecodable bytes, an unpaired surrogate, a
// terminal escape, a number too long) refuses its object: no car, no row, and a report that
// shows the text escaped.
TEST_F(TavrinResultsObjectTest, ACarNumberThatIsNoPrintableTextMakesNoCar)
{
    const QString numbers[] = {u"\\ufffd"_s, u"\\ufffd\\ufffd"_s, u"\\ud800"_s, u"1\\udc00"_s,
        u"\\u001b[2J7"_s, u"\x1b]0;x\x07"_s, u"\\u0085"_s, u"12345678901"_s};
    int64_t id = 10;
    for (const QString &number : numbers) {
        results(u"{\"Id\":%1,\"RunId\":7,\"CarNo\":\"%2\",\"Laps\":3}"_s.arg(++id).arg(number));
        EXPECT_EQ(rig.model.LiveCompetitors.length(), 0) << number.toStdString();
    }
    EXPECT_TRUE(resultRows({u"Id"_s}).isEmpty()) << resultRows({u"Id"_s}).join(u' ').toStdString();
    const QString log = reports().join(u'\n');
    EXPECT_EQ(log.count(u"*** ERROR Posting Result CarNo (2)"_s), 8) << log.toStdString();
    for (const QChar c : log)
        EXPECT_TRUE((c.isPrint() && !c.isSurrogate() && c != QChar(0xFFFD)) || c == u'\n')
            << log.toStdString();
    // A number of printable characters, a blank and a letter included, makes its car.
    results(u"{\"Id\":30,\"RunId\":7,\"CarNo\":\"\u00c71 b\",\"Laps\":3}"_s);
    ASSERT_EQ(rig.model.LiveCompetitors.length(), 1);
    EXPECT_EQ(rig.model.LiveCompetitors[0].Number, u"\u00c71 b"_s);
}

TEST_F(TavrinResultsObjectTest, StatusActiveKeepsTheCarsOwnStatus)
{
    const struct
    {
        QString before;
        QString after;
    } cases[] = {{QString(), u"IN PIT"_s}, {u"In Pit"_s, u"In Pit"_s}, {u"Active"_s, u"Active"_s}};
    car12(u"\"Laps\":1"_s);
    for (const auto &c : cases) {
        car(u"12"_s)->Status = c.before;
        car12(u"\"Status\":\"Active\""_s);
        EXPECT_EQ(car(u"12"_s)->Status, c.after) << c.before.toStdString();
    }
}

TEST_F(TavrinResultsObjectTest, DriverAndTeamNamesFromTheirRows)
{
    sql(u"INSERT INTO Driver (Id, FirstName, LastName, Hometown, License) VALUES "
        "(255, 'Ann', '', 'Leeds', 'Rookie')"_s);
    sql(u"INSERT INTO Team (Id, Name) VALUES (3, 'Blue')"_s);
    car12(u"\"Equipment\":\"D\""_s);
    TCompetitorInfo *k = car(u"12"_s);
    k->LastName = u"Lee"_s;
    k->FirstName = u"Old"_s;
    k->Driver = u"Old Lee"_s;
    // A DriverId without a Driver row changes no name.
    sql(u"UPDATE Results SET DriverId = 256"_s);
    car12(u"\"Laps\":1"_s);
    EXPECT_EQ(k->Driver, u"Old Lee"_s);
    EXPECT_EQ(k->DriverID[1], QString());

    sql(u"UPDATE Results SET DriverId = 255, TeamId = 3, EntrantId = 10"_s);
    car12(u"\"Laps\":2"_s);
    EXPECT_EQ(k->DriverID[1], u"FF"_s);
    EXPECT_EQ(k->DriverID[3], u"D"_s);
    EXPECT_EQ(k->DriverID[6], u"3"_s);
    EXPECT_EQ(k->DriverID[8], u"A"_s);
    EXPECT_EQ(k->Make, u"D"_s);
    // The empty last name is kept and the name rebuilt.
    EXPECT_EQ(k->FirstName, u"Ann"_s);
    EXPECT_EQ(k->LastName, u"Lee"_s);
    EXPECT_EQ(k->Driver, u"Ann Lee"_s);
    EXPECT_TRUE(k->Rookie);
    EXPECT_EQ(k->HomeTown, u"Leeds"_s);
    EXPECT_EQ(k->TeamName, u"Blue"_s);
}

TEST_F(TavrinResultsObjectTest, ARowWithoutACarNumberChangesNoCar)
{
    car12(u"\"Laps\":1"_s);
    car(u"12"_s)->Laps = 1;
    // A new row without CarNo: nothing posted, no car, and no report (CarNo was not there).
    results(u"{\"Id\":5,\"RunId\":7,\"Laps\":4,\"Diff\":{\"Laps\":1}}"_s);
    EXPECT_EQ(resultRows({u"Id"_s}), QStringList {u"Id=1"_s});
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    EXPECT_EQ(car(u"12"_s)->Laps, 1);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();

    // An empty text: the row fails naming CarNo; the copies, with no member object read, name
    // nothing.
    results(u"{\"Id\":5,\"RunId\":7,\"CarNo\":\"\"}"_s);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Result CarNo (2) =\"\") @"_s))
        << lines[0].toStdString();
}

TEST_F(TavrinResultsObjectTest, ABlankCarNumberFindsNoCarAndBothCopiesReportIt)
{
    results(u"{\"Id\":6,\"RunId\":7,\"CarNo\":\" \",\"Diff\":{\"Laps\":1}}"_s);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
    EXPECT_EQ(resultRows({u"CarNo"_s, u"DiffLaps"_s}), QStringList {u"CarNo=  DiffLaps=1"_s});
    // The copies read no JSON: they name the member object's member read last.
    const QStringList lines = reports();
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(
        u"*** ERROR ProcessResult activeRun Assign to Competitors 1 Laps (0) =1) @"_s))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith(
        u"*** ERROR ProcessResult activeRun Assign to Competitors 2 Laps (0) =1) @"_s));
}

// An object with every member object: every column and every field of the car it names.
TEST_F(TavrinResultsObjectTest, AnObjectWithEveryMemberObject)
{
    results(
        u"{\"Id\":1,\"RunId\":7,\"CarNo\":\"12\",\"Transponder\":[12345,678],\"Driver\":{\"Id\":5,\"FirstName\":\"Ann\",\"LastName\":\"Lee\",\"Hometown\":\"Leeds\",\"License\":\"Rookie\"},\"Equipment\":\"D\",\"Team\":{\"Id\":3,\"Name\":\"Blue\"},\"EntrantId\":9,\"StartPosition\":4,\"LiveRank\":2,\"Rank\":2,\"Laps\":10,\"LapsLed\":3,\"Diff\":{\"Time\":1234567,\"Laps\":0},\"Gap\":{\"Time\":95000000,\"Laps\":2},\"LiveGap\":{\"Ahead\":1000000,\"Behind\":1500000},\"BestLap\":{\"Time\":-1,\"Speed\":221.5,\"Number\":4,\"RunId\":1},\"SecondBestLap\":{\"Time\":-1,\"Speed\":220.1,\"Number\":5,\"RunId\":1},\"OverallBestLap\":{\"Time\":40000000,\"Speed\":222.0,\"Number\":3,\"RunId\":1},\"LastLap\":{\"Time\":41000000,\"Speed\":219.0},\"AverageSpeed\":210.5,\"TotalTime\":2200000000,\"Marker\":7,\"Status\":\"Active\",\"Comment\":\"ok\",\"OffTrack\":false,\"PitStops\":{\"Total\":2,\"PitLastLap\":6,\"LapsSincePit\":4},\"Points\":{\"Driver\":120,\"Entrant\":110,\"Engine\":5,\"PitStopPerformance\":1},\"OvalQualifying\":{\"Times\":{\"1\":40000000,\"2\":41000000},\"Speeds\":{\"1\":220.5,\"2\":219.5},\"TotalTime\":81000000,\"Speed\":220.0,\"Status\":1,\"OvalDHQualifying\":{\"1\":{\"Rank\":2,\"Diff\":30,\"Gap\":10,\"Status\":1},\"2\":[1],\"TotalTime\":82000000,\"Speed\":219.0,\"Status\":2}},\"NonTow\":{\"Time\":\"5\",\"Speed\":218.0,\"Lap\":3,\"Rank\":1},\"RacePasses\":{\"Total\":4,\"Passed\":1},\"Telemetry\":{\"OvertakeRemaining\":150,\"TireType\":2},\"Corvo500Qualifying\":{\"Attempt\":1,\"OnBubble\":true,\"QualId\":2,\"Period\":1}}"_s);
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
    EXPECT_EQ(resultRows({u"Transponder"_s, u"DriverId"_s, u"TeamId"_s, u"BestLapTime"_s,
                  u"OvalQualifyingTotalTime"_s, u"OvalQualifyingStatus"_s, u"NonTowTime"_s,
                  u"NonTowLap"_s, u"Corvo500QualifyingOnBubble"_s, u"Corvo500QualifyingPeriod"_s}),
        QStringList {u"Transponder=12345 DriverId=5 TeamId=3 BestLapTime=0 "
                     "OvalQualifyingTotalTime=82000000 OvalQualifyingStatus=2 NonTowLap=3 "
                     "Corvo500QualifyingOnBubble=1 Corvo500QualifyingPeriod=1"_s});
    EXPECT_EQ(lapRows(),
        (QStringList {u"RunId=7 CarNo=12 LapCount=1 LapTime=40000000 LapSpeed=220.5 LapRank=2 "
                      "DiffTime=30 GapTime=10 LapStatus=1"_s,
            u"RunId=7 CarNo=12 LapCount=2 LapTime=41000000 LapSpeed=219.5"_s}));
    const TCompetitorInfo *k = car(u"12"_s);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Driver, u"Ann Lee"_s);
    EXPECT_EQ(k->TeamName, u"Blue"_s);
    EXPECT_EQ(k->LastPitLap, 6);
    EXPECT_EQ(k->Gap, u"2 L"_s);
    EXPECT_EQ(k->GapTime, 95000);
    EXPECT_EQ(k->FastTime, 0);
    // The row's second-best lap gives way to the one the car's laps give.
    ASSERT_GE(k->SortedLaps.length(), 2);
    EXPECT_EQ(k->SecondBestLap, k->SortedLaps[1].Lap);
    EXPECT_EQ(k->QTotalTime, 82000);
    EXPECT_EQ(k->NonTowFastLap, 3);
    EXPECT_EQ(k->EntrantPoints, 110);
    EXPECT_EQ(k->PushToPassRemaining, 150);
    EXPECT_EQ(k->Tire, u"W"_s);
    EXPECT_EQ(k->StartPosition, 4);
    EXPECT_EQ(k->LiveRank, 2);
}

TEST_F(TavrinResultsObjectTest, CarNumbersAreBoundValues)
{
    const QString number = u"1'\\\"2"_s; // 1'"2 in JSON
    results(u"{\"Id\":3,\"RunId\":7,\"CarNo\":\""_s + number
        + u"\",\"OvalQualifying\":{\"Times\":{\"0\":5}}}"_s);
    EXPECT_EQ(resultRows({u"CarNo"_s}), QStringList {u"CarNo=1'\"2"_s});
    EXPECT_EQ(lapRows(), QStringList {u"RunId=7 CarNo=1'\"2 LapCount=0 LapTime=5"_s});
    EXPECT_NE(car(u"1'\"2"_s), nullptr);
}

// One script of Results objects through the worker and through the main thread: the same rows
// and the same cars. The leader, no time behind, has empty Diff and Gap cells, as the feed's.
QStringList tavrinResultsScriptResult(bool mainThread)
{
    test::TavrinRig rig;
    rig.module.activeRunId = 7;
    rig.rig.model.LiveSessionInfo.TimeUnit = 1;
    rig.rig.model.LiveSessionInfo.Decimals = 3;
    rig.rig.model.TrackData.TimeLines.setLength(3);
    TavrinBridgeWorker worker(rig.module, TavrinObjectHandlers(rig.module));
    worker.start(mainThread);
    const QString script = uR"(*a.b.Driver:{"Id":5,"FirstName":"Ann","LastName":"Lee"}
*a.b.Results:{"Id":1,"RunId":7,"CarNo":"12","Driver":{"Id":5},"Laps":3,"Rank":1,"Diff":{"Laps":0,"Time":0},"Gap":{"Laps":0,"Time":0}}
*a.b.Results:{"Id":2,"RunId":7,"CarNo":"14","Laps":3,"Rank":2,"Diff":{"Laps":0,"Time":1500000},"Gap":{"Laps":0,"Time":1500000},"OvalQualifying":{"Times":{"0":1,"1":2}}}
*a.b.Results:{"Id":3,"RunId":8,"CarNo":"15","Laps":3}
*a.b.Results:{"Id":1,"RunId":7,"Laps":4,"Status":"Finished"}
*a.b.Results:{"Id":2,"RunId":7,"Diff":{"Laps":1}}
)"_s;
    test::QueueTavrinScript(rig.module, script);
    worker.wake();
    // The last object is done when car 14's row has its laps down.
    EXPECT_TRUE(test::waitFor([&] {
        QSqlQuery query(rig.module.database().connection());
        return query.exec(u"SELECT DiffLaps FROM Results WHERE Id=2"_s) && query.next()
            && query.value(0).toInt() == 1;
    }));
    worker.stop();

    QStringList result;
    const QMutexLocker lock(&rig.rig.input.InputLock);
    for (const TCompetitorInfo &c : rig.rig.model.LiveCompetitors)
        result << c.Number + u':' + c.Driver + u'/' + QString::number(c.Laps) + u'/'
                + QString::number(c.Rank) + u'/' + c.Diff + u'/' + c.Gap + u'/' + c.Status;
    QSqlQuery bridge(rig.module.database().connection());
    bridge.exec(u"SELECT Id, RunId, CarNo, Laps FROM Results ORDER BY rowid"_s);
    while (bridge.next())
        result << u"Results "_s + bridge.value(0).toString() + u'/' + bridge.value(1).toString()
                + u'/' + bridge.value(2).toString() + u'/' + bridge.value(3).toString();
    bridge.exec(u"SELECT CarNo, LapCount FROM Lap ORDER BY rowid"_s);
    while (bridge.next())
        result << u"Lap "_s + bridge.value(0).toString() + u'/' + bridge.value(1).toString();
    return result;
}

TEST(TavrinResultsScript, GivesTheSameRowsAndCarsInBothThreadForms)
{
    const QStringList worker = tavrinResultsScriptResult(false);
    const QStringList mainThread = tavrinResultsScriptResult(true);
    EXPECT_EQ(worker, mainThread);
    EXPECT_EQ(worker,
        (QStringList {u"12:Ann Lee/4/1///Finished"_s, u"14:/3/2/1 L/1.500/IN PIT"_s,
            u"Results 1/7/12/4"_s, u"Results 2/7/14/3"_s, u"Results 3/8/15/3"_s, u"Lap 14/0"_s,
            u"Lap 14/1"_s}))
        << worker.join(u"; "_s).toStdString();
}

} // namespace
