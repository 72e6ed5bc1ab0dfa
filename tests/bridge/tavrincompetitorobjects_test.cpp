/*
 * Feeds Competitor objects to the bridge as JSON and checks three places they can end up: the
 * bridge's own Competitor table, the live model's car list and the session database's Competitors
 * table. The first fixture dispatches on the test's thread, so results can be read as soon as a
 * call returns. Its constructor stores the driver and entrant rows that the objects refer to by
 * Id. The last fixture instead queues raw bridge text for the worker, so its test has to poll for
 * the outcome and take the locks. One plain test covers the rebuilding of a car's twelve entry
 * fields.
 */
#include "tavrinobjecttest.h"
#include "feedreader.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrincompetitorobjects.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinrunobjects.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTcpSocket>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using test::FeedReader;

// Competitor objects of run 7, the active run, through the dispatcher on the test's thread.
class TavrinCompetitorObjectTest : public test::TavrinObjectTest
{
protected:
    TavrinCompetitorObjectTest()
    {
        // Driver 5 has a blank after the hometown and the licence in the exact spelling; driver 6
        // has NULL columns and a lower-case licence. The expected values below depend on these
        // details.
        sql(u"INSERT INTO Driver (Id, FirstName, LastName, Hometown, License) VALUES "
            "(5, 'Ann', 'Lee', 'Leeds ', 'Rookie'), (6, NULL, 'Moss', NULL, 'rookie')"_s);
        sql(u"INSERT INTO Entrant (Id, TeamId, Name, Engine, Chassis, Tire) VALUES "
            "(9, 3, 'Blue Team', 'Eng', '', NULL)"_s);
        module.activeRunId = 7;
        rig.model.LiveSessionInfo.SessionCode = u"R7"_s;
    }

    // ASSERT_TRUE needs a function returning void, so the constructor can only use it through this
    // helper. A failure leaves the helper alone; the caller carries on. It writes to the bridge's
    // database, while sessionRows reads the session's.
    void sql(const QString &text)
    {
        QSqlQuery query(module.database().connection());
        ASSERT_TRUE(query.exec(text)) << text.toStdString();
    }
    void competitor(const QString &json) { line(u"Competitor"_s, json); }
    // Returns a pointer into the model's own list, or nullptr when no car has the number, so look
    // the car up again after adding cars.
    const TCompetitorInfo *car(const QString &number)
    {
        for (int64_t i = 0; i < rig.model.LiveCompetitors.length(); ++i) {
            if (rig.model.LiveCompetitors[i].Number == number)
                return &rig.model.LiveCompetitors[i];
        }
        return nullptr;
    }
    // The columns go into the SQL as they stand. NULL and an empty text both read as an empty
    // field, so this cannot tell them apart.
    QStringList sessionRows(const QString &columns = u"SessionCode, Number, Class, FullName"_s)
    {
        QSqlQuery query(rig.live.database().connection());
        EXPECT_TRUE(query.exec(u"SELECT "_s + columns + u" FROM Competitors ORDER BY IDX"_s));
        QStringList result;
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.record().count(); ++i)
                fields << query.value(i).toString();
            result << fields.join(u'|');
        }
        return result;
    }

    const QString newCar = u"{\"Id\":44,\"RunId\":7,\"DriverId\":5,\"EntrantId\":9,"
                           "\"Class\":\"Pro\",\"Transponder\":1234,\"CarNo\":\"12\"}"_s;
};

TEST_F(TavrinCompetitorObjectTest, ANewCarOfTheActiveRunIsEnteredWithItsRow)
{
    TavrinFeedServer &server = module.MLPServer();
    // Port 0 lets the system pick a free port, so serverPort() has its value only after listen().
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    FeedReader readers[2] = {FeedReader(server.serverPort()), FeedReader(server.serverPort())};
    // Both connections must be counted before the car is sent, or its record could go out before a
    // reader is there to receive it.
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 2; }));
    competitor(newCar);
    // Every feed client gets the car's entry record with its twelve fields.
    for (FeedReader &reader : readers) {
        const QByteArray entry = reader.waitForLineStartingWith("$E");
        const QList<QByteArray> fields = entry.split('\xA6');
        // Nine leading fields and the car's twelve entry fields make 21. Field 8 reads C, which is
        // twelve in hexadecimal, and field 20 is the last entry field.
        ASSERT_EQ(fields.size(), 21) << entry.toStdString();
        EXPECT_EQ(fields[0], "$E");
        EXPECT_EQ(fields[4], "12");
        EXPECT_EQ(fields[6], "Ann Lee");
        EXPECT_EQ(fields[8], "C");
        EXPECT_EQ(fields[20], "2C");
    }
    const TCompetitorInfo *c = car(u"12"_s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->TransponderID, 1234);
    EXPECT_EQ(c->Driver, u"Ann Lee"_s);
    EXPECT_TRUE(c->Rookie);
    EXPECT_EQ(c->TeamName, u"Blue Team"_s);
    QStringList fields;
    for (int64_t i = 0; i < c->DriverID.length(); ++i)
        fields << c->DriverID[i];
    // The last entry is the competitor's Id in hexadecimal: 44 gives 2C. The transponder stays
    // decimal. D/D/E/F comes from the empty chassis, no aero, the engine Eng and the NULL tire,
    // where a missing supplier takes its default letter. The hometown loses its trailing blank
    // here, though the car's HomeTown keeps it.
    EXPECT_EQ(fields,
        (QStringList {u"Pro"_s, u"0"_s, u"1234"_s, u"D/D/E/F"_s, u"Rookie"_s, u"Blue Team"_s,
            u"3"_s, u"Eng"_s, u"9"_s, u"Leeds"_s, u"0"_s, u"2C"_s}));
    EXPECT_EQ(sessionRows(), QStringList {u"R7|12|Pro|Ann Lee"_s});
    EXPECT_EQ(sessionRows(u"Chassis, TeamName, Engine, HomeTown, TransponderID"_s),
        QStringList {u"D/D/E/F|Blue Team|Eng|Leeds|1234"_s});

    // The next object of the car edits its row.
    competitor(u"{\"Id\":44,\"RunId\":7,\"Class\":\"Am\"}"_s);
    // The object names no car number, so Id 44 has to lead to car 12. A single row shows that the
    // row was edited and no second one added.
    EXPECT_EQ(sessionRows(), QStringList {u"R7|12|Am|Ann Lee"_s});
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinCompetitorObjectTest, OnlyTheExactLicenceRookieMakesARookie)
{
    competitor(newCar);
    ASSERT_TRUE(car(u"12"_s)->Rookie);
    // Driver 6: "rookie", and no first name: the car keeps its own.
    competitor(u"{\"Id\":44,\"RunId\":7,\"DriverId\":6}"_s);
    const TCompetitorInfo *c = car(u"12"_s);
    EXPECT_FALSE(c->Rookie);
    EXPECT_EQ(c->DriverID[4], u"Veteran"_s);
    EXPECT_EQ(c->FirstName, u"Ann"_s);
    EXPECT_EQ(c->HomeTown, u"Leeds "_s);
    EXPECT_EQ(c->Driver, u"Ann Moss"_s);
    EXPECT_EQ(sessionRows(), QStringList {u"R7|12|Pro|Ann Moss"_s});
}

// A refresh also reads the stored bridge row, so leaving DriverId out of the object is not enough:
// the stored DriverId is cleared too. Car 12 then keeps the name it took from driver 5.
TEST_F(TavrinCompetitorObjectTest, WithoutDriverIdTheNamesStay)
{
    competitor(newCar);
    sql(u"UPDATE Competitor SET DriverId = NULL"_s);
    competitor(u"{\"Id\":45,\"RunId\":7,\"CarNo\":\"14\"}"_s);
    EXPECT_EQ(car(u"14"_s)->Driver, QString());
    competitor(u"{\"Id\":44,\"RunId\":7,\"IsActive\":true}"_s);
    EXPECT_EQ(car(u"12"_s)->Driver, u"Ann Lee"_s);
}

TEST_F(TavrinCompetitorObjectTest, AnotherRunWritesTheBridgeRowOnly)
{
    // The member is spelled TranponderBackup here and still fills the TransponderBackup column;
    // correcting the spelling would test another member.
    competitor(u"{\"Id\":50,\"RunId\":8,\"CarNo\":\"3\",\"TranponderBackup\":7}"_s);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
    EXPECT_EQ(rows(u"Competitor"_s, {u"Id"_s, u"RunId"_s, u"CarNo"_s, u"TransponderBackup"_s}),
        QStringList {u"Id=50 RunId=8 CarNo=3 TransponderBackup=7"_s});
    EXPECT_TRUE(sessionRows().isEmpty());
}

TEST_F(TavrinCompetitorObjectTest, AFewMembersRefreshTheCarFromItsStoredRow)
{
    competitor(newCar);
    // The reference is held across the next object, which works because that object adds no car.
    TCompetitorInfo &c = rig.model.LiveCompetitors[0];
    c.ClassName = u"edited"_s;
    c.TransponderID = 1;
    // The object carries neither class nor transponder, so both edited values can only be restored
    // from the stored row. Inactive is stored as 0, and the car stays in the list.
    competitor(u"{\"Id\":44,\"RunId\":7,\"IsActive\":false}"_s);
    EXPECT_EQ(c.ClassName, u"Pro"_s);
    EXPECT_EQ(c.TransponderID, 1234);
    EXPECT_EQ(
        rows(u"Competitor"_s, {u"CarNo"_s, u"IsActive"_s}), QStringList {u"CarNo=12 IsActive=0"_s});
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
}

TEST_F(TavrinCompetitorObjectTest, ObjectsThatTouchNoCar)
{
    competitor(u"[1,2]"_s);
    EXPECT_EQ(reports(), QStringList {u"*** ERROR ProcessCOMPETITORS not Object: [1,2]"_s});
    // A blank number, an Id beyond 32 bits, no Id at all.
    competitor(u"{\"Id\":46,\"RunId\":7,\"CarNo\":\" \"}"_s);
    competitor(u"{\"Id\":4294967296,\"RunId\":7,\"CarNo\":\"15\"}"_s);
    competitor(u"{\"RunId\":7,\"CarNo\":\"\"}"_s);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
    // Id 46 keeps its bridge row although its blank number makes no car; the other two objects
    // leave no row.
    EXPECT_EQ(rows(u"Competitor"_s, {u"Id"_s}), QStringList {u"Id=46"_s});
    // Without a bridge row the object itself names the car.
    competitor(u"{\"RunId\":7,\"CarNo\":\"16\"}"_s);
    ASSERT_NE(car(u"16"_s), nullptr);
    // With no Id the field shows -1 as 32 bits in hexadecimal.
    EXPECT_EQ(car(u"16"_s)->DriverID[11], u"FFFFFFFF"_s);
    // Only the Id beyond 32 bits is reported beside the body that is no object.
    EXPECT_EQ(reports().size(), 3);
}

// A key of another kind or beyond 32 bits refuses the object, and the report names the key.
TEST_F(TavrinCompetitorObjectTest, AKeyThatIsNoNumberOf32BitsIsReported)
{
    // Cut to 32 bits, 4294967296 would become 0 and -4294967297 would become -1, both plausible
    // keys, so the report has to show the value as it was sent. The number in brackets is 0 for Id
    // and 1 for RunId.
    const struct
    {
        QString json;
        QString report;
    } cases[] = {
        {u"{\"Id\":4294967296,\"RunId\":7,\"CarNo\":\"15\"}"_s,
            u"*** ERROR Posting Competitor Id (0) =4294967296) @"_s},
        {u"{\"Id\":\"45\",\"RunId\":7,\"CarNo\":\"15\"}"_s,
            u"*** ERROR Posting Competitor Id (0) =\"45\") @"_s},
        {u"{\"Id\":45,\"RunId\":-4294967297,\"CarNo\":\"15\"}"_s,
            u"*** ERROR Posting Competitor RunId (1) =-4294967297) @"_s},
        {u"{\"Id\":45,\"RunId\":true,\"CarNo\":\"15\"}"_s,
            u"*** ERROR Posting Competitor RunId (1) =true) @"_s},
    };
    for (const auto &c : cases) {
        // Reports pile up over the cases, so each case looks only at the lines added since this
        // count.
        const qsizetype before = reports().size();
        competitor(c.json);
        const QStringList lines = reports().mid(before);
        ASSERT_EQ(lines.size(), 2) << c.json.toStdString();
        // Only the start is compared, up to the @; what follows it is left open.
        EXPECT_TRUE(lines[0].startsWith(c.report)) << lines[0].toStdString();
        EXPECT_EQ(lines[1], u"> "_s + c.json + u" <"_s);
    }
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
    EXPECT_TRUE(rows(u"Competitor"_s, {u"Id"_s}).isEmpty());
}

TEST(TavrinEntryFields, SupplierInitialsAndDriverIndex)
{
    TCompetitorInfo car;
    // A car with no suppliers shows the defaults, in the order chassis, aero, engine, tire.
    EXPECT_EQ(TavrinSupplierInitials(car), u"D/D/U/F"_s);
    car.Chassis = u"Xeno"_s;
    car.Aero = u"Aero"_s;
    car.Engine = u"Volt"_s;
    car.Tire = u"Grip"_s;
    EXPECT_EQ(TavrinSupplierInitials(car), u"X/A/V/G"_s);
    car.CurrentDriverIndex = -1;
    car.OffTrack = true;
    // Fourteen entries, two more than the record holds, so the rebuild must also shorten the list.
    car.DriverID = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"team"_s, u"h"_s, u"entrant"_s,
        u"j"_s, u"k"_s, u"l"_s, u"m"_s, u"n"_s};
    // The driver index -1 becomes FFFFFFFF, off track becomes -1 and the Id 255 becomes FF.
    // Without an entrant, entries 6 and 8 keep their old texts.
    RebuildTavrinEntryFields(car, 255, std::nullopt);
    ASSERT_EQ(car.DriverID.length(), 12);
    EXPECT_EQ(car.DriverID[1], u"FFFFFFFF"_s);
    EXPECT_EQ(car.DriverID[6], u"team"_s); // no entrant: kept
    EXPECT_EQ(car.DriverID[8], u"entrant"_s);
    EXPECT_EQ(car.DriverID[10], u"-1"_s);
    EXPECT_EQ(car.DriverID[11], u"FF"_s);
}

// A Run that changes the session, followed at once by Competitor objects of the new run, in
// one piece of bridge text: the cars land in the new field and their rows in the new session's
// database, in both thread forms, and the input stays held from the pass to the new session.
class TavrinSessionChangeTest : public testing::Test, public test::TavrinRig
{
protected:
    // Stops the worker before the rig it uses is destroyed, also when a failed ASSERT left the
    // test early.
    ~TavrinSessionChangeTest() override { module.worker().stop(); }

    // The text is appended under the stream's lock in one go, so the Run and its cars cannot be
    // split between two reads. The lock is released before the wake, so the woken worker need not
    // wait for it.
    void queue(const QString &text)
    {
        {
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream += text;
        }
        module.worker().wake();
    }
    // A query that fails gives an empty list, so a poll during the session change simply tries
    // again.
    QStringList sessionCars()
    {
        QSqlQuery query(rig.live.database().connection());
        query.exec(u"SELECT SessionCode, Number FROM Competitors ORDER BY IDX"_s);
        QStringList result;
        while (query.next())
            result << query.value(0).toString() + u' ' + query.value(1).toString();
        return result;
    }
    // Takes the input lock because the worker may be changing the model at the same time.
    QStringList fieldCars()
    {
        const QMutexLocker lock(&rig.input.InputLock);
        QStringList result;
        for (int64_t i = 0; i < rig.model.LiveCompetitors.length(); ++i)
            result << rig.model.LiveCompetitors[i].Number;
        return result;
    }
    static QString runLine(int id, bool active)
    {
        // The first arg() fills every %1, so the Id also makes the name and the preamble; run 7
        // gives R7, the session code expected in the rows.
        return u"*a.b.Run:{\"Id\":%1,\"Name\":\"Run %1\",\"Preamble\":\"R%1\",\"Active\":%2,"
               "\"CurrentFlagState\":0,\"CurrentTrackState\":0}\r\n"_s.arg(id)
                   .arg(active ? u"true"_s : u"false"_s);
    }
    static QString carLine(int id, int run, const QString &number)
    {
        return u"*a.b.Competitor:{\"Id\":%1,\"RunId\":%2,\"CarNo\":\"%3\"}\r\n"_s.arg(id)
            .arg(run)
            .arg(number);
    }
};

TEST_F(TavrinSessionChangeTest, CarsOfTheNewRunLandInTheNewSession)
{
    // The new session's step runs with the input still held, so no feed pass comes between.
    std::vector<bool> heldDuringStep;
    TavrinHandlers handlers = TavrinObjectHandlers(module);
    handlers[size_t(TavrinHandler::Run)] = [&](TavrinHandlerContext &context, const QString &json) {
        ProcessRUN(module, context, json);
        // ProcessRUN leaves a step in the context when there is more to do for the session. It is
        // moved out and wrapped so that the busy flag is noted just before it runs. The step is
        // captured by copy because the local variable ends with this handler.
        if (std::function<void()> step = std::move(context.sessionStep)) {
            context.sessionStep = [&, step] {
                heldDuringStep.push_back(rig.processor.inputBusy().isSet());
                step();
            };
        }
    };
    module.worker().setHandlers(handlers);
    // The second pass needs a run number of its own, or its Run would not change the session
    // again.
    int run = 7;
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        module.worker().start(mainThread);
        // Taken before the text is queued, as the new session replaces the file and adds to the
        // count.
        const QString oldFile = rig.live.sessionDatabaseFile();
        const int clears = rig.calls[u"ClearData"_s];
        queue(runLine(run, true) + carLine(1, run, u"21"_s) + carLine(2, run, u"22"_s)
            + carLine(3, run, u"23"_s));
        const QString code = u"R"_s + QString::number(run);
        const QStringList rows = {code + u" 21"_s, code + u" 22"_s, code + u" 23"_s};
        ASSERT_TRUE(test::waitFor([&] { return sessionCars() == rows; }))
            << sessionCars().join(u", "_s).toStdString();
        // The rows can be there before the input is released, so the release is waited for
        // separately.
        ASSERT_TRUE(test::waitFor([&] { return !rig.processor.inputBusy().isSet(); }));
        EXPECT_EQ(rig.calls[u"ClearData"_s], clears + 1);
        EXPECT_NE(rig.live.sessionDatabaseFile(), oldFile);
        EXPECT_EQ(fieldCars(), (QStringList {u"21"_s, u"22"_s, u"23"_s}));
        module.worker().stop();
        ++run;
    }
    // One entry for each thread form: the step ran once in each pass, with the input held both
    // times.
    EXPECT_EQ(heldDuringStep, (std::vector<bool> {true, true}));
}

} // namespace
