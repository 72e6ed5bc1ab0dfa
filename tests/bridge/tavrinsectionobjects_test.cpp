/*
 * Sends section times, telemetry, pit stops and race passes to the bridge as text lines carrying
 * JSON and checks what they leave behind: the car's records in the session model, the database
 * rows, the error reports and the lines forwarded to feed clients. The fixture prepares a run, a
 * track and one car, and its helpers turn short argument lists into objects, so a test states only
 * the values it is about. Model and database are checked apart, because an object can be stored
 * without touching a car. The last test runs one script through both forms of the bridge's worker
 * and compares the results.
 */
#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinsectionobjects.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTcpSocket>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A feed client on loopback that keeps the lines of one record kind.
struct TavrinSectionFeedReader
{
    // Waiting here settles the client's side only. The tests also wait until the server counts one
    // client, so that lines sent after that have a receiver.
    TavrinSectionFeedReader(quint16 port, QByteArray kind)
        : kind(std::move(kind))
    {
        socket->connectToHost(u"127.0.0.1"_s, port);
        socket->waitForConnected(5000);
    }
    // Takes complete lines only; a line still arriving stays in the socket's buffer for the next
    // call. Lines of another kind are consumed and dropped.
    void read()
    {
        while (socket->canReadLine()) {
            // The last two bytes are the line ending, which would otherwise stick to the last
            // field.
            const QByteArray line = socket->readLine().chopped(2);
            // The separator byte is part of the comparison, so a kind that merely begins with the
            // same letters does not match.
            if (line.startsWith(kind + '\xA6'))
                lines.append(line);
        }
    }
    bool waitForLines(qsizetype count)
    {
        // The count is the total since the reader was made, not the number of new lines, and what
        // has arrived stays in lines even when the wait fails.
        return test::waitFor([&] {
            read();
            return lines.size() >= count;
        });
    }
    QByteArray kind;
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QList<QByteArray> lines;
};

// Run 7 is active; the track has two split sections and the pit lane "L2"; car 12 is entered.
// The bridge's Section rows 1 to 3 name them ("s2" in another case), row 4 a section the track
// does not have.
class TavrinSectionTest : public test::TavrinObjectTest
{
protected:
    TavrinSectionTest()
    {
        // The section objects built below carry RunId 7 and so belong to the active run; an object
        // of another run is stored but reaches no car.
        module.activeRunId = 7;
        SessionModel &m = rig.model;
        m.LiveSessionInfo.SessionCode = u"R7"_s;
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.TrackStatus = u"G"_s;
        m.LiveSessionInfo.TrackLength = 2.5;
        m.TrackData.SectionList.setLength(3);
        const char16_t *names[] = {u"S1", u"S2", u"L2"};
        const char16_t *types[] = {u"S", u"S", u"P"};
        for (int i = 0; i < 3; ++i) {
            m.TrackData.SectionList[i].Name = QString::fromUtf16(names[i]);
            m.TrackData.SectionList[i].SectionType = QString::fromUtf16(types[i]);
        }
        m.TrackData.Sections = 3;
        m.TrackData.ControlLine = u"SF"_s;
        m.TrackData.PitControlLine = u"SF"_s;
        // The lower-case 's2' makes the tests depend on a match that ignores case, and it shows
        // which spelling a record keeps: the row's, not the track's.
        sql(u"INSERT INTO Section (Id, Name) VALUES (1, 'S1'), (2, 's2'), (3, 'L2'), "
            "(4, 'Nowhere')"_s);
        addCar(u"12"_s);
    }

    using test::TavrinObjectTest::send;

    // ASSERT_TRUE leaves only this helper: a failed statement marks the test as failed, but the
    // caller goes on.
    void sql(const QString &text)
    {
        QSqlQuery query(module.database().connection());
        ASSERT_TRUE(query.exec(text)) << text.toStdString();
    }
    // The reference points into the model's own list, so changes made through it are changes to
    // the live car.
    TCompetitorInfo &addCar(const QString &number)
    {
        const int32_t index = FindOrAddCompetitor(
            rig.model, number, -1, true, -1, -1, false, rig.live.folders().carSettings);
        return rig.model.LiveCompetitors[index];
    }
    // Throws for a missing car instead of adding one, so a check can't pass on a car made by the
    // lookup itself.
    TCompetitorInfo &car(const QString &number = u"12"_s)
    {
        for (int64_t i = 0; i < rig.model.LiveCompetitors.length(); ++i) {
            if (rig.model.LiveCompetitors[i].Number == number)
                return rig.model.LiveCompetitors[i];
        }
        throw std::runtime_error("no car");
    }

    // One SectionTime object: Time in microseconds, the section ending at 13:53:20.
    static QString sectionTime(
        int id, int sectionId, int lapCount, int64_t timeUs, const QString &more = {})
    {
        // Each arg() fills the lowest marker left, so the calls must follow the marker numbers:
        // the time is %3 and the lap count %4, the reverse of the parameter order. Text given in
        // more lands inside the object after FlagState and has to begin with a comma.
        return uR"({"Id":%1,"SectionId":%2,"RunId":7,"CarNo":"12","ElapsedTime":"1:02.5",)"
               uR"("ExitTime":50000000000,"Time":%3,"LapCount":%4,"FlagState":0%5})"_s.arg(id)
                   .arg(sectionId)
                   .arg(timeUs)
                   .arg(lapCount)
                   .arg(more);
    }
    // Hides the base class's send(), which takes a raw line; the using declaration above keeps
    // both callable.
    void send(int id, int sectionId, int lapCount, int64_t timeUs, const QString &more = {})
    {
        line(u"SectionTime"_s, sectionTime(id, sectionId, lapCount, timeUs, more));
    }
    // Both numbers are indexes from 0: the lap is the object's LapCount plus one, and the section
    // is its place in the track's SectionList, so SectionId 2 is section 1.
    const TSectionTimes &record(int lap, int section)
    {
        return car().LapList[lap].SectionTimes[section];
    }
};

// One reason per object, in order: another run, a SectionId without a row, a section the track
// lacks, a car not entered, no Id. The last one has no key to be stored under, so five objects are
// counted but four rows exist.
TEST_F(TavrinSectionTest, ObjectsThatReachNoCarSectionAreStoredAndCountedOnly)
{
    const QString cases[] = {
        uR"({"Id":1,"SectionId":1,"RunId":8,"CarNo":"12","Time":1000,"LapCount":2})"_s,
        uR"({"Id":2,"SectionId":99,"RunId":7,"CarNo":"12","Time":1000,"LapCount":2})"_s,
        uR"({"Id":3,"SectionId":4,"RunId":7,"CarNo":"12","Time":1000,"LapCount":2})"_s,
        uR"({"Id":4,"SectionId":1,"RunId":7,"CarNo":"99","Time":1000,"LapCount":2})"_s,
        uR"({"SectionId":1,"RunId":7,"CarNo":"12","Time":1000,"LapCount":2})"_s,
    };
    for (const QString &json : cases) {
        SCOPED_TRACE(json.toStdString());
        line(u"SectionTime"_s, json);
    }
    EXPECT_EQ(rows(u"SectionTime"_s, {u"Id"_s}),
        (QStringList {u"Id=1"_s, u"Id=2"_s, u"Id=3"_s, u"Id=4"_s}));
    EXPECT_EQ(module.progress.SectionTimesCount, 5);
    // Car 99 was not entered by the object that names it.
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    // Only the object of an unknown section reached the car: its lap list grew, no section.
    ASSERT_EQ(car().LapList.length(), 4);
    for (int64_t lap = 0; lap < car().LapList.length(); ++lap)
        EXPECT_TRUE(car().LapList[lap].SectionTimes.isEmpty());
    EXPECT_EQ(reports(), QStringList());
}

// Being reported does not keep an object out of the database: only the first, whose Id can't be a
// key, has no row. The other three are stored and then refused on the way to the car.
TEST_F(TavrinSectionTest, ObjectsBeyondTheLimitsAreReportedAndChangeNoCar)
{
    // An Id beyond its 32-bit column, a lap beyond the feed's, a row without a lap count, a time
    // that does not fit a section time.
    const QString cases[] = {
        uR"({"Id":4294967296,"SectionId":1,"RunId":7,"CarNo":"12","Time":1000,"LapCount":2})"_s,
        uR"({"Id":2,"SectionId":1,"RunId":7,"CarNo":"12","Time":1000,"LapCount":99999})"_s,
        uR"({"Id":3,"SectionId":1,"RunId":7,"CarNo":"12","Time":1000})"_s,
        uR"({"Id":4,"SectionId":1,"RunId":7,"CarNo":"12","Time":9e18,"LapCount":0})"_s,
    };
    for (const QString &json : cases) {
        SCOPED_TRACE(json.toStdString());
        const qsizetype before = reports().size();
        line(u"SectionTime"_s, json);
        // Each refusal gives two report lines, so the first object's report starts at index 0 and
        // the second's at index 2.
        EXPECT_EQ(reports().size(), before + 2);
    }
    EXPECT_EQ(module.progress.SectionTimesCount, 4);
    EXPECT_EQ(rows(u"SectionTime"_s, {u"Id"_s}), (QStringList {u"Id=2"_s, u"Id=3"_s, u"Id=4"_s}));
    EXPECT_TRUE(reports()[0].startsWith(u"*** ERROR Posting SectionTime Id (0)"_s));
    EXPECT_TRUE(reports()[2].startsWith(u"*** ERROR Updating SectionTime "_s));
    // The time that does not fit leaves the record's time as it was.
    ASSERT_EQ(car().LapList.length(), 2);
    EXPECT_EQ(car().LapList[1].SectionTimes[0].SectionTime, 0);
}

// LapCount is the number of laps completed, so the time belongs to the lap under way: 4 gives lap
// 5 and a list of six entries, index 0 included. The units change too: 25000400 microseconds
// become 25000 milliseconds, "1:02.5" becomes 62500, and the exit time 50000000000 becomes
// 50000000.
TEST_F(TavrinSectionTest, ALapCountFillsTheNextLapsRecord)
{
    send(1, 2, 4, 25000400);
    ASSERT_EQ(car().LapList.length(), 6);
    const TSectionTimes &r = record(5, 1);
    EXPECT_EQ(r.Lap, 5);
    EXPECT_EQ(r.Section, u"s2"_s);
    EXPECT_EQ(r.SectionTime, 25000);
    EXPECT_EQ(r.ElapsedTime, 62500);
    EXPECT_EQ(r.TOD, 50000000);
    EXPECT_EQ(r.Status, u"T"_s);
    EXPECT_EQ(r.TrackStatus, u"G"_s);
    EXPECT_EQ(rows(u"SectionTime"_s, {u"Id"_s, u"LapCount"_s, u"CarNo"_s}),
        QStringList {u"Id=1 LapCount=4 CarNo=12"_s});

    // A later update of the row keeps what it does not send.
    line(u"SectionTime"_s, uR"({"Id":1,"Time":26000000})"_s);
    // The update names neither car, section nor lap; they come from the row stored under Id 1. It
    // still counts as an object of its own, hence the 2 below.
    EXPECT_EQ(record(5, 1).SectionTime, 26000);
    EXPECT_EQ(module.progress.SectionTimesCount, 2);
}

// The same row is sent again with one flag after another, so each case starts from the letter the
// last one left. Flag 9 has to follow 6: its expected U is the letter kept, and R after it shows
// that the record still accepts changes.
TEST_F(TavrinSectionTest, FlagStatesAndSectionKinds)
{
    struct Case
    {
        int flag;
        const char16_t *letter;
    };
    // 9 has no letter: the record keeps the one before.
    for (const Case &c : {Case {3, u"W"}, Case {6, u"U"}, Case {9, u"U"}, Case {2, u"R"}}) {
        SCOPED_TRACE(c.flag);
        line(u"SectionTime"_s,
            uR"({"Id":1,"SectionId":1,"RunId":7,"CarNo":"12","Time":9000,"LapCount":1,"FlagState":%1})"_s
                .arg(c.flag));
        EXPECT_EQ(record(2, 0).TrackStatus, QString::fromUtf16(c.letter));
    }
    // Section 3 is the track's section of type P. Its status goes by that type and leaves the T of
    // the split section on the same lap alone.
    send(2, 3, 1, 30000000);
    EXPECT_EQ(record(2, 2).Status, u"P"_s);
    EXPECT_EQ(record(2, 0).Status, u"T"_s);
}

// Three objects for the same car, lap and section: a first time, the same time again and a changed
// one. Two lines must come out.
TEST_F(TavrinSectionTest, ANewOrChangedTimeIsForwardedARepeatIsNot)
{
    TavrinFeedServer &server = module.MLPServer();
    // Port 0 lets the system pick a free one, which serverPort() then reports to the reader.
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    TavrinSectionFeedReader reader(server.serverPort(), "$S");
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    send(1, 1, 0, 25000000);
    send(1, 1, 0, 25000000);
    send(1, 1, 0, 24000000);
    ASSERT_TRUE(reader.waitForLines(2));
    // The condition is never true, so this is a plain pause of 200 ms. It gives an unwanted third
    // line time to arrive before the count is checked.
    test::waitFor([] { return false; }, 200);
    reader.read();
    ASSERT_EQ(reader.lines.size(), 2);
    EXPECT_TRUE(reader.lines[0].contains("\xA6S1\xA6")) << reader.lines[0].toStdString();
    EXPECT_NE(reader.lines[0], reader.lines[1]);
}

// Of three objects one row remains: the second repeats a passage already logged, and the third
// arrives with logging off.
TEST_F(TavrinSectionTest, SectionLogRowsWhileLoggingIsOn)
{
    send(1, 1, 2, 25000000);
    send(1, 1, 2, 25000000); // the same passage again: its row stands
    rig.model.DatabaseLogging = false;
    // Another section with a new Id, which is no repeat, so only the switch can keep it out of the
    // log.
    send(2, 2, 2, 26000000);
    QSqlQuery query(rig.live.database().connection());
    ASSERT_TRUE(query.exec(u"SELECT SessionCode, Number, Section, Lap, SectionTime, TOD, "
                           "Status, TrackStatus FROM SectionLog"_s));
    QStringList logged;
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 8; ++i)
            fields << query.value(i).toString();
        logged << fields.join(u'|');
    }
    // The status is the car's, as the feed's section time record logs it.
    EXPECT_EQ(logged, QStringList {u"R7|12|S1|3|25000|50000000|IN PIT|G"_s});
}

// A section's row takes the car as the feed's crossing of the section's end line leaves it: a
// crossing in the pit lane is "In Pit" up to the lane's last line, the pit-out line is
// "Active"; the lap status is the car's last lap completed before that crossing (a lap the
// crossing itself completes counts only after it).
TEST_F(TavrinSectionTest, ARowTakesTheCarAsItsEndLineCrossingLeavesIt)
{
    // The time lines get the indexes 0 (PI), 1 (SFP) and 2 (PO) in the order they are added. The
    // pit-in and pit-out indexes and the places in LineCrossingList below rely on that order.
    SessionModel &m = rig.model;
    for (const char16_t *name : {u"PI", u"SFP", u"PO"})
        FindOrAddTimeLine(m, QString::fromUtf16(name), true);
    ASSERT_EQ(m.TrackData.TimeLines.length(), 3);
    // The crossing lists go by time line index. The list is only lengthened, never cut.
    if (m.LineCrossingList.length() < 3)
        m.LineCrossingList.setLength(3);
    m.PitInLine = u"PI"_s;
    m.PitOutLine = u"PO"_s;
    m.PitInLineIndex = 0;
    m.PitOutLineIndex = 2;
    // The car crosses SFP and PO at 62500, the "1:02.5" that the section objects carry, so each
    // end line has a crossing at the moment its section ends.
    for (int line = 1; line <= 2; ++line) {
        TCrossingInfo crossing;
        crossing.Number = u"12"_s;
        crossing.TimeLine = m.TrackData.TimeLines[line].Name;
        crossing.ElapsedTime = 62500;
        crossing.CrossingStatus = u"P"_s;
        crossing.TrackStatus = u"G"_s;
        m.LineCrossingList[line].Crossings.append(crossing);
    }
    TCompetitorInfo &c = car();
    c.LapList.setLength(4);
    const char16_t *statuses[] = {u"T", u"T", u"P", u"T"};
    // The laps end at 1000, 30000, 50000 and 62500. Lap 3 ends exactly at the crossing and so does
    // not count yet; the last lap completed before it is lap 2 with status P, which both rows must
    // show although the car already has Laps 3.
    const int64_t ends[] = {1000, 30000, 50000, 62500};
    for (int n = 0; n < 4; ++n) {
        c.LapList[n].ElapsedTime = ends[n];
        c.LapList[n].LapStatus = QString::fromUtf16(statuses[n]);
    }
    c.Laps = 3;

    m.TrackData.SectionList[2].StartLine = u"PI"_s;
    m.TrackData.SectionList[2].EndLine = u"PO"_s;
    // The pit lane ends at PO, the pit-out line, so its row says Active, on lap 2 from LapCount 1.
    send(1, 3, 1, 12500000);
    m.TrackData.SectionList[1].EndLine = u"SFP"_s; // a section ending in the lane
    // SFP lies between pit-in and pit-out, so a section ending there leaves the car In Pit, even
    // though the section itself is of type S.
    send(2, 2, 2, 12500000);

    QSqlQuery query(rig.live.database().connection());
    ASSERT_TRUE(query.exec(
        u"SELECT Section, Lap, Status, LapStatus FROM SectionLog ORDER BY Section"_s));
    QStringList logged;
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 4; ++i)
            fields << query.value(i).toString();
        logged << fields.join(u' ');
    }
    EXPECT_EQ(logged, (QStringList {u"L2 2 Active P"_s, u"s2 3 In Pit P"_s}));
}

// With the pit control line equal to the track's, each object is a passage: laps 7 and 8 give two.
// With a line of its own, an object for the lap right after the last passage adds none: laps 7 and
// 8 leave only 7, and laps 7, 8 and 9 leave 7 and 9.
TEST_F(TavrinSectionTest, PitLanePassages)
{
    struct Case
    {
        const char16_t *pitControlLine;
        std::vector<int> lapCounts; // of the pit-lane objects, in order
        int64_t entries;
        int lastLap;
    };
    const Case cases[] = {
        {u"SF", {6, 7}, 2, 8},
        {u"PSF", {6, 7}, 1, 7},
        {u"PSF", {6, 7, 8}, 2, 9},
    };
    // The Ids run on through all the cases, so no object is an update of an earlier row.
    int id = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pitControlLine).toStdString());
        // Each case's passes are new ones: a time the lap holds already was recorded.
        car().PitLanePassages.setLength(0);
        for (int64_t lap = 0; lap < car().LapList.length(); ++lap)
            car().LapList[lap].SectionTimes.setLength(0);
        rig.model.TrackData.PitControlLine = QString::fromUtf16(c.pitControlLine);
        for (int lapCount : c.lapCounts)
            send(id++, 3, lapCount, 40000000);
        ASSERT_EQ(car().PitLanePassages.length(), c.entries);
        const TSectionTimes &last = car().PitLanePassages[c.entries - 1];
        EXPECT_EQ(last.Lap, c.lastLap);
        EXPECT_EQ(last.SectionTime, 40000);
        EXPECT_EQ(last.ElapsedTime, 62500);
        EXPECT_EQ(last.EndTOD, 50000000);
        // The object gives only the end of the passage; the start is the end less the time spent,
        // 50000000 - 40000 = 49960000.
        EXPECT_EQ(last.StartTOD, 50000000 - 40000);
    }
    EXPECT_EQ(car().LastPitLap, 9);

    // Under any status but green, yellow and red the pit lane records nothing.
    car().PitLanePassages.setLength(0);
    rig.model.LiveSessionInfo.TrackStatus = u"C"_s;
    // LapCount 11 would make lap 12 the last pit lap; the unchanged 9 below shows that LastPitLap
    // is left alone along with the passages.
    send(id++, 3, 11, 40000000);
    EXPECT_TRUE(car().PitLanePassages.isEmpty());
    EXPECT_EQ(car().LastPitLap, 9);
}

// The pit lane's times fetched after the race (a client that connected in mid-race fetches the
// stops made before it): each stop counts under the flag the car entered the lane under, not
// the chequered flag of the moment, and takes a passage of its own in lap order beside the stops
// filed since.
TEST_F(TavrinSectionTest, AStopTakenLateCountsUnderItsOwnFlagAsAPassageOfItsOwn)
{
    rig.model.PitInLineIndex = 0;
    rig.model.LiveSessionInfo.TrackStatus = u"F"_s;
    TCompetitorInfo &c = car();
    c.LapList.setLength(12);
    for (int lap = 0; lap < 12; ++lap) {
        c.LapList[lap].ElapsedTime = 10000 + lap * 10000;
        c.LapList[lap].Crossings.setLength(1);
    }
    c.Laps = 11;
    // The car stands at 120000, the end of lap 11, while the stop left the lane at 62500. That gap
    // is what makes the stop a late one.
    c.ElapsedTime = 120000;
    c.LapList[5].Crossings[0].Number = c.Number;
    // LapCount 4 puts the stop on lap 5, whose pit-in crossing was under yellow. Judged by the
    // session's F the stop would not be recorded.
    c.LapList[5].Crossings[0].TrackStatus = u"Y"_s;
    TSectionTimes filed;
    filed.Lap = 9;
    filed.SectionTime = 40000;
    c.PitLanePassages.append(filed);

    send(1, 3, 4, 30000000);
    QStringList stops;
    for (const TSectionTimes &stop : c.PitLanePassages)
        stops << u"lap %1 %2"_s.arg(stop.Lap).arg(stop.SectionTime);
    // Lap 5 must come before lap 9 although it was filed later, so the new passage is inserted by
    // lap and not appended.
    EXPECT_EQ(stops, (QStringList {u"lap 5 30000"_s, u"lap 9 40000"_s}));
}

// Three things decide the fuel count of the lap: the time in the lane against the minimum of 20000
// ms, the flag at the pit-in crossing and the session's status. LapCount 7 means lap 8, the car's
// newest, except in the late stop.
TEST_F(TavrinSectionTest, FuelAtThePitLane)
{
    rig.model.MinimumPitStopTime = 20000;
    rig.model.PitInLineIndex = 0;
    TCompetitorInfo &c = car();
    c.FuelGreen = 5.0;
    c.LapList.setLength(10);
    c.Laps = 8;
    // Puts the laps back between cases. Lap 8 gets 3.0, so an emptied count (0.0) and an untouched
    // one can be told apart, and its section times are cleared because a time it holds already
    // would pass as recorded.
    auto prepare = [&](const QString &pitInStatus) {
        for (int lap = 0; lap < 10; ++lap) {
            c.LapList[lap].FuelUsed = lap;
            c.LapList[lap].TrackStatus = u"G"_s;
            c.LapList[lap].Crossings.setLength(1);
            c.LapList[lap].Crossings[0].TrackStatus = pitInStatus;
        }
        c.LapList[8].FuelUsed = 3.0;
        c.LapList[8].SectionTimes.setLength(0);
    };
    // A stop with a green pit-in crossing: the car refuelled.
    prepare(u"G"_s);
    send(1, 3, 7, 30000000);
    EXPECT_EQ(c.LapList[8].FuelUsed, 0.0);
    // The same stop under red: the field stopped, nobody refuelled.
    prepare(u"R"_s);
    send(2, 3, 7, 30000000);
    EXPECT_EQ(c.LapList[8].FuelUsed, 3.0);
    // A drive-through continues the count from the lap before.
    prepare(u"G"_s);
    // Lap 8 starts at 0, so the result can only be built on lap 7: 2.0 plus 0.5, the track length
    // 2.5 over FuelGreen 5.0. The 10000 ms in the lane are below the minimum and make this a
    // drive-through.
    c.LapList[8].FuelUsed = 0;
    c.LapList[7].FuelUsed = 2.0;
    send(3, 3, 7, 10000000);
    EXPECT_DOUBLE_EQ(c.LapList[8].FuelUsed, 2.5);
    // A stop taken late (after a drop), the car two laps on since it left the lane at 1:02.5:
    // the lap it stood on then is emptied, not its newest. Sent again, it changes nothing.
    prepare(u"G"_s);
    // Lap n now ends at n * 10000, so 62500 falls after the end of lap 6 at 60000 and before that
    // of lap 7.
    for (int lap = 0; lap < 10; ++lap)
        c.LapList[lap].ElapsedTime = lap * 10000;
    send(4, 3, 5, 30000000);
    EXPECT_EQ(c.LapList[6].FuelUsed, 0.0);
    EXPECT_EQ(c.LapList[8].FuelUsed, 3.0);
    EXPECT_EQ(c.Laps, 8);
    // A value other than 0, since a second emptying would not show on a count that is already 0.0.
    c.LapList[6].FuelUsed = 1.5;
    send(4, 3, 5, 30000000);
    EXPECT_EQ(c.LapList[6].FuelUsed, 1.5);
    EXPECT_EQ(c.LapList[8].FuelUsed, 3.0);
    // Without end times the next object is no late stop, so the closed pit lane is the only
    // difference left.
    for (int lap = 0; lap < 10; ++lap)
        c.LapList[lap].ElapsedTime = 0;
    // Under a closed pit lane the fuel is left alone.
    rig.model.LiveSessionInfo.TrackStatus = u"C"_s;
    prepare(u"G"_s);
    send(5, 3, 7, 30000000);
    EXPECT_EQ(c.LapList[8].FuelUsed, 3.0);
}

// The per-car figures a section time recomputes.
QStringList tavrinSectionStats(const SessionModel &m)
{
    QStringList out;
    // Writes a lap as its section times, a slash and the lap time: sections 20000 and 20300 with a
    // lap time of 40300 read "20000,20300/40300".
    auto times = [](const TLapTimes &lap) {
        QStringList t;
        for (int64_t i = 0; i < lap.SectionTimes.length(); ++i)
            t << QString::number(lap.SectionTimes[i].SectionTime);
        return t.join(u',') + u'/' + QString::number(lap.LapTime);
    };
    for (int64_t i = 0; i < m.LiveCompetitors.length(); ++i) {
        const TCompetitorInfo &c = m.LiveCompetitors[i];
        out << c.Number + u" optimal "_s + times(c.OptimalLap) + u" to best "_s
                + times(c.OptimalToSessionBest) + u" delta "_s + times(c.BestLapDelta);
    }
    out << u"session "_s + times(m.SessionBestSections);
    return out;
}

// Sends the same 100 objects twice, first as live objects, then between the comments that announce
// and end a transfer. The figures must stay untouched during the transfer and match the live
// result after it.
TEST_F(TavrinSectionTest, ABulkTransferRecomputesOnceAtItsEnd)
{
    addCar(u"7"_s);
    QStringList objects;
    int id = 1;
    for (const QString &number : {u"12"_s, u"7"_s}) {
        for (int lap = 0; lap < 25; ++lap) {
            for (int section = 1; section <= 2; ++section) {
                // The remainder spreads the times over 20.0 to 21.0 s. Car 12 has its best first
                // section at LapCounts 4 and 15 and its best second at 2, 13 and 24, so the
                // optimal lap is put together from different laps. The number's length makes the
                // two cars differ.
                const int64_t time
                    = 20000000 + ((lap * 7 + section * 3 + number.size()) % 11) * 100000;
                // The quotes are part of the search text, so only the car number is replaced and
                // not a bare 12 such as an Id.
                objects << sectionTime(id++, section, lap, time)
                               .replace(u"\"12\""_s, u"\""_s + number + u"\""_s);
            }
        }
    }
    ASSERT_EQ(objects.size(), 100);
    // Clears the laps and the figures derived from them, in the model only. The rows of the first
    // pass stay, so the second pass sends Ids that are already stored.
    auto resetCars = [&] {
        for (int64_t i = 0; i < rig.model.LiveCompetitors.length(); ++i) {
            TCompetitorInfo &c = rig.model.LiveCompetitors[i];
            c.LapList = TLapTimesArray();
            c.OptimalLap = TLapTimes();
            c.OptimalToSessionBest = TLapTimes();
            c.BestLapDelta = TLapTimes();
            c.CurrentLap = 30;
        }
        rig.model.SessionBestSections = TLapTimes();
    };

    resetCars();
    for (const QString &json : objects)
        line(u"SectionTime"_s, json);
    const QStringList live = tavrinSectionStats(rig.model);
    // Were the live pass to compute nothing, the comparisons below would hold for empty figures
    // too.
    ASSERT_NE(car().OptimalLap.SectionTimes.length(), 0);

    resetCars();
    const QStringList untouched = tavrinSectionStats(rig.model);
    send(u"#Comment Sending 100 SectionTimes."_s);
    for (const QString &json : objects)
        line(u"SectionTime"_s, json);
    EXPECT_EQ(tavrinSectionStats(rig.model), untouched);
    // 100 and not 200: the announcement starts the count afresh.
    EXPECT_EQ(module.progress.SectionTimesCount, 100);
    send(u"#Comment 100 SectionTimes sent"_s);
    EXPECT_EQ(tavrinSectionStats(rig.model), live);
}

class TavrinTelemetryTest : public TavrinSectionTest
{
protected:
    // GoogleTest builds a new fixture for each test, so the switch is set again before every one
    // of them.
    TavrinTelemetryTest() { module.LogTelemetryRows = true; }
    void telemetry(const QString &json) { line(u"BaseTelemetry"_s, json); }
};

// An object needs both a SeriesId and a number that isn't empty. Lacking either, it reaches
// neither the car nor the log, and no error is reported.
TEST_F(TavrinTelemetryTest, ObjectsWithoutSeriesOrNumberChangeNothing)
{
    telemetry(uR"({"Id":"a","Number":"12","Speed":100})"_s);
    telemetry(uR"({"Id":"a","SeriesId":1,"Number":"","Speed":100})"_s);
    EXPECT_EQ(car().Telemetry.Speed, 0.0);
    EXPECT_EQ(rows(u"Telemetry"_s, {u"Id"_s}), QStringList());
    EXPECT_EQ(rows(u"TelemetryLog"_s, {u"Id"_s}), QStringList());
}

TEST_F(TavrinTelemetryTest, ACarsTelemetryAndItsRows)
{
    telemetry(uR"({"Id":"a","SeriesId":1,"Number":"12","TimeOfDay":"2024-05-01T14:03:27.2504Z",)"
              uR"("Speed":181.5,"RPM":11000,"HybridData":{"PctRemain":0.25,"DeployActive":true,)"
              uR"("RegenActive":false},"GPSLatitude":39.79,"FuelUsed":4.5})"_s);
    // A reference into the live car, so the checks after the second object see what that object
    // changed or left.
    const TTelemetryData &t = car().Telemetry;
    // Milliseconds since midnight: 14:03:27.2504 is 50607 s and 250 ms, with the fourth decimal
    // dropped.
    EXPECT_EQ(t.TimeOfDay, 50607250.0);
    EXPECT_EQ(t.Speed, 181.5);
    EXPECT_EQ(t.RPM, 11000.0);
    EXPECT_EQ(t.PctRemain, 0.25);
    EXPECT_TRUE(t.DeployActive);
    EXPECT_EQ(t.GPSLatitude, 39.79);
    EXPECT_EQ(t.FuelUsed, 4.5);
    EXPECT_EQ(t.String528, u"Tavrin"_s);

    // Without HybridData the hybrid values stay; a tyre-only object reaches the rows only.
    telemetry(uR"({"Id":"b","SeriesId":1,"Number":"12","PressureLF":31.5,"TemperatureRR":80})"_s);
    EXPECT_EQ(t.PctRemain, 0.25);
    EXPECT_TRUE(t.DeployActive);
    EXPECT_EQ(t.Speed, 181.5);
    const QStringList columns {u"Id"_s, u"SeriesID"_s, u"Number"_s, u"Speed"_s, u"HybridRemain"_s,
        u"DeployActive"_s, u"PressureLF"_s};
    // Telemetry holds one merged row for the car: the second object replaces the Id and adds the
    // pressure, and the first one's speed stays. TelemetryLog below gets a row per object with
    // only what that object sent.
    EXPECT_EQ(rows(u"Telemetry"_s, columns),
        QStringList {
            u"Id=b SeriesID=1 Number=12 Speed=181.5 HybridRemain=0.25 DeployActive=1 PressureLF=31.5"_s});
    EXPECT_EQ(rows(u"TelemetryLog"_s, columns),
        (QStringList {u"Id=a SeriesID=1 Number=12 Speed=181.5 HybridRemain=0.25 DeployActive=1"_s,
            u"Id=b SeriesID=1 Number=12 PressureLF=31.5"_s}));
    EXPECT_EQ(reports(), QStringList());
}

// Car 99 is not entered: its object gives a log row but no new car, no error report and no feed
// line.
TEST_F(TavrinTelemetryTest, AnUnknownCarIsLoggedOnly)
{
    module.SendTelemetryRecords = true;
    TavrinFeedServer &server = module.MLPServer();
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    TavrinSectionFeedReader reader(server.serverPort(), "$P");
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    telemetry(uR"({"Id":"a","SeriesId":1,"Number":"99","Speed":100,)"
              uR"("HybridData":{"PctRemain":0.5}})"_s);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    EXPECT_EQ(reports(), QStringList());
    EXPECT_EQ(rows(u"TelemetryLog"_s, {u"Number"_s, u"HybridRemain"_s}),
        QStringList {u"Number=99 HybridRemain=0.5"_s});
    // Car 12's line is the first and only one the reader gets.
    telemetry(uR"({"Id":"b","SeriesId":1,"Number":"12","TimeOfDay":"2024-05-01T14:03:27.250Z",)"
              uR"("Speed":0.5,"HybridData":{"DeployActive":true,"RegenActive":false}})"_s);
    // Lines keep their order on the connection, so a line for car 99 would come first and fail the
    // check of fields[1].
    ASSERT_TRUE(reader.waitForLines(1));
    const QList<QByteArray> fields = reader.lines[0].split('\xA6');
    ASSERT_EQ(fields.size(), 24) << reader.lines[0].toStdString();
    EXPECT_EQ(fields[0], "$P");
    EXPECT_EQ(fields[1], "12");
    EXPECT_EQ(fields[2], "14:03:27.250");
    EXPECT_EQ(fields[4], "0.5");
    EXPECT_EQ(fields[13], "0");
    // Flags go out as -1 for true and 0 for false.
    EXPECT_EQ(fields[22], "-1");
    EXPECT_EQ(fields[23], "0");
}

// The number 12 is sent without quotes, and it is reported rather than converted. The second
// report line repeats the object as it came.
TEST_F(TavrinTelemetryTest, AMemberOfTheWrongKindIsReported)
{
    telemetry(uR"({"Id":"a","SeriesId":1,"Number":12})"_s);
    EXPECT_EQ(reports(),
        (QStringList {u"*** ERROR Posting Telemetry Number (2) =12) @2024-05-01 12:00:00 ***"_s,
            uR"(> {"Id":"a","SeriesId":1,"Number":12} <)"_s}));
}

// A time that is zero, negative, 2147483647 or larger, or no number at all is left out without a
// report, while the rest of the object is stored.
TEST_F(TavrinSectionTest, PitStopGuardsItsTimes)
{
    auto pitStop = [&](const QString &json) { line(u"PitStop"_s, json); };
    const QStringList columns {u"Id"_s, u"CarNo"_s, u"PitStopTime"_s, u"PitLaneTime"_s, u"Lap"_s};
    for (const char16_t *bad : {u"0", u"-5", u"2147483647", u"9000000000"}) {
        const QString v = QString::fromUtf16(bad);
        SCOPED_TRACE(v.toStdString());
        // Each value needs a new row, since a time kept from an earlier one would hide what the
        // value did.
        sql(u"DELETE FROM PitStop"_s);
        pitStop(
            uR"({"Id":1,"RunId":7,"CarNo":"12","PitStopTime":%1,"PitLaneTime":%1,"Lap":4})"_s.arg(
                v));
        EXPECT_EQ(rows(u"PitStop"_s, columns), QStringList {u"Id=1 CarNo=12 Lap=4"_s});
    }
    pitStop(uR"({"Id":1,"PitStopTime":125000,"PitLaneTime":"x"})"_s);
    pitStop(uR"({"Id":1,"PitLaneTime":31000})"_s);
    // A refused value doesn't erase a good one: the 125000 stored before stays.
    pitStop(uR"({"Id":1,"PitStopTime":0})"_s);
    EXPECT_EQ(rows(u"PitStop"_s, columns),
        QStringList {u"Id=1 CarNo=12 PitStopTime=125000 PitLaneTime=31000 Lap=4"_s});
    EXPECT_EQ(reports(), QStringList());
}

// The same object is sent with a plus sign and then as a star line; only the second is stored. The
// update that follows names just the Id and a Position, so 3 becomes 2 and the other columns stay.
TEST_F(TavrinSectionTest, RacePassRowsComeFromStarLinesOnly)
{
    const QString pass = uR"({"Id":5,"RunId":3,"LineCrossingId":9,"CarNo":"12","CarNoPassed":"7",)"
                         uR"("LoopId":2,"Lap":14,"ForPosition":true,"Position":3})"_s;
    send(u"+a.b.RacePass:"_s + pass);
    EXPECT_EQ(rows(u"RacePass"_s, {u"Id"_s}), QStringList());
    line(u"RacePass"_s, pass);
    line(u"RacePass"_s, uR"({"Id":5,"Position":2})"_s);
    EXPECT_EQ(rows(u"RacePass"_s,
                  {u"Id"_s, u"RunId"_s, u"CarNo"_s, u"CarNoPassed"_s, u"Lap"_s, u"ForPosition"_s,
                      u"Position"_s}),
        QStringList {u"Id=5 RunId=3 CarNo=12 CarNoPassed=7 Lap=14 ForPosition=1 Position=2"_s});
}

TEST_F(TavrinSectionTest, OneScriptGivesTheSameModelAndRowsInBothForms)
{
    module.LogTelemetryRows = true;
    rig.model.MinimumPitStopTime = 20000;
    QString script;
    int id = 1;
    for (int lap = 0; lap < 4; ++lap) {
        // Four laps of three sections make twelve section times. The section number is added to
        // the microseconds, so each Time in the database is different.
        for (int section = 1; section <= 3; ++section)
            script += u"*a.b.SectionTime:"_s
                + sectionTime(id++, section, lap, 20000000 + lap * 100000 + section) + u"\r\n"_s;
        script += uR"(*a.b.BaseTelemetry:{"Id":"t","SeriesId":1,"Number":"12","Speed":%1})"_s.arg(
                      100 + lap)
            + u"\r\n"_s;
    }
    script += uR"(*a.b.PitStop:{"Id":1,"RunId":7,"CarNo":"12","PitStopTime":31000,"Lap":3})"_s
        + u"\r\n"_s;
    script += uR"(*a.b.RacePass:{"Id":1,"RunId":7,"CarNo":"12","CarNoPassed":"7","Lap":3})"_s
        + u"\r\n"_s;

    // Flattens model and rows into text, so that one comparison covers both and a difference shows
    // as a readable line.
    auto snapshot = [&] {
        QStringList out;
        const TCompetitorInfo &c = car();
        for (int64_t lap = 0; lap < c.LapList.length(); ++lap) {
            const TLapTimes &l = c.LapList[lap];
            for (int64_t s = 0; s < l.SectionTimes.length(); ++s)
                out << u"%1.%2 %3 %4 %5"_s.arg(lap)
                           .arg(s)
                           .arg(l.SectionTimes[s].SectionTime)
                           .arg(l.SectionTimes[s].Status, l.SectionTimes[s].TrackStatus);
        }
        out << u"passages %1 speed %2"_s.arg(c.PitLanePassages.length()).arg(c.Telemetry.Speed);
        out << rows(u"SectionTime"_s, {u"Id"_s, u"Time"_s});
        out << rows(u"Telemetry"_s, {u"Number"_s, u"Speed"_s});
        out << rows(u"TelemetryLog"_s, {u"Speed"_s});
        out << rows(u"PitStop"_s, {u"Id"_s, u"PitStopTime"_s});
        out << rows(u"RacePass"_s, {u"Id"_s, u"CarNoPassed"_s});
        return out;
    };
    QStringList results[2];
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        for (const char16_t *table :
            {u"SectionTime", u"Telemetry", u"TelemetryLog", u"PitStop", u"RacePass"})
            sql(u"DELETE FROM "_s + QString::fromUtf16(table));
        car().LapList = TLapTimesArray();
        car().PitLanePassages = DynArray<TSectionTimes>();
        // The count runs on from the first round to the second, so progress is measured from here
        // and not from zero.
        const int32_t before = module.progress.SectionTimesCount;
        module.worker().start(mainThread);
        {
            // The worker takes its input from instream under the same lock. The block ends before
            // wake(), so the woken worker doesn't find the lock still held.
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream += script;
        }
        module.worker().wake();
        // The pass is the script's last line, so once its row exists the lines before it have been
        // handled too.
        ASSERT_TRUE(test::waitFor([&] {
            return module.progress.SectionTimesCount == before + 12
                && rows(u"RacePass"_s, {u"Id"_s}).size() == 1;
        }));
        // The worker has to be stopped before the snapshot, which reads the model without a lock.
        module.worker().stop();
        results[mainThread ? 1 : 0] = snapshot();
    }
    EXPECT_EQ(results[0], results[1]);
    // The terms follow the snapshot: 12 section records, the passages line, 12 SectionTime rows, 1
    // Telemetry row, 4 log rows, then one row each for the pit stop and the pass. Two equal but
    // incomplete results would fail here.
    EXPECT_EQ(results[0].size(), 12 + 1 + 12 + 1 + 4 + 1 + 1);
    EXPECT_EQ(reports(), QStringList());
}

} // namespace
