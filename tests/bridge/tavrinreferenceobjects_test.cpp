/*
 * Sends reference objects such as drivers, entrants, series and events to the bridge as text lines
 * and checks what each leaves behind. A line goes through the dispatcher to its handler on the
 * test's thread; the test then reads the bridge table and the debug log, and for events also the
 * live session header. Rows pile up within a test, so later lines often update or depend on
 * earlier ones, and their order matters. A refused object normally leaves two log lines: a report
 * naming the last member looked up, its index and its value, then the object itself. The last test
 * sends one script through the module's worker instead, in both of its thread forms.
 */
#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinobjectframe.h"
#include "model/sessionmodel.h"
#include "store/tabledefinition.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class TavrinReferenceTest : public test::TavrinObjectTest
{
protected:
    // Returns a copy taken under the input lock, so the checks run on a stable value with the lock
    // already released.
    TSessionInfo header()
    {
        const QMutexLocker lock(&rig.input.InputLock);
        return rig.model.LiveSessionInfo;
    }
};

TEST_F(TavrinReferenceTest, DriverRowsAndAnUnexpectedKind)
{
    line(u"Driver"_s, uR"({"Id":3,"FirstName":"Ana","LastName":"Ruiz","License":"A"})"_s);
    // Only Hometown is present, so the names and the license stored by the first line must survive
    // the update.
    line(u"Driver"_s, uR"({"Id":3,"Hometown":"Lyon"})"_s);
    // A null License refuses the whole object, including the valid FirstName before it. The report
    // shows index 2 because members are counted from 0.
    line(u"Driver"_s, uR"({"Id":4,"FirstName":"Ben","License":null})"_s);
    EXPECT_EQ(
        rows(u"Driver"_s, {u"Id"_s, u"FirstName"_s, u"LastName"_s, u"Hometown"_s, u"License"_s}),
        QStringList {u"Id=3 FirstName=Ana LastName=Ruiz Hometown=Lyon License=A"_s});
    EXPECT_EQ(reports(),
        (QStringList {u"*** ERROR Posting Driver License (2) =null) @2024-05-01 12:00:00 ***"_s,
            uR"(> {"Id":4,"FirstName":"Ben","License":null} <)"_s}));
}

TEST_F(TavrinReferenceTest, EntrantDefaultsNameOnlyANewEntry)
{
    line(u"Entrant"_s, uR"({"Id":1,"Name":"Blue"})"_s);
    // Members of the wrong kind count as absent: the null Chassis and the numeric Tire fall back
    // to the defaults, and the TeamId "x" leaves its column null.
    line(u"Entrant"_s, uR"({"Id":2,"Chassis":null,"Tire":7,"TeamId":"x","CarNo":"12"})"_s);
    line(u"Entrant"_s, uR"({"Id":3,"Chassis":"Lola","Tire":"Goodyear"})"_s);
    // An update that names neither Chassis nor Tire keeps Lola and Goodyear; the defaults apply
    // only when the row is new.
    line(u"Entrant"_s, uR"({"Id":3,"Name":"Red"})"_s);
    EXPECT_EQ(
        rows(u"Entrant"_s, {u"Id"_s, u"TeamId"_s, u"Name"_s, u"CarNo"_s, u"Chassis"_s, u"Tire"_s}),
        (QStringList {u"Id=1 Name=Blue Chassis=Dallara Tire=Firestone"_s,
            u"Id=2 CarNo=12 Chassis=Dallara Tire=Firestone"_s,
            u"Id=3 Name=Red Chassis=Lola Tire=Goodyear"_s}));
    EXPECT_TRUE(reports().isEmpty());
    // The key is read without a kind test.
    line(u"Entrant"_s, uR"({"Id":"5"})"_s);
    EXPECT_EQ(reports().value(0),
        uR"(*** ERROR Posting Entrant Id (0) ="5") @2024-05-01 12:00:00 ***)"_s);
}

// A NUL in a text member, escaped or raw, refuses the object's row, also where the member is one
// that a member of the wrong kind would leave as it was: the row is neither made nor changed.
TEST_F(TavrinReferenceTest, ANulInAnEntrantsNameRefusesTheRow)
{
    line(u"Entrant"_s, uR"({"Id":1,"Name":"Blue","CarNo":"12"})"_s);
    // This is a raw literal, so the parser receives the six-character escape. The new CarNo is
    // valid, yet 12 must stay, since the row is refused as a whole.
    line(u"Entrant"_s, uR"({"Id":1,"Name":"Bl\u0000ue","CarNo":"14"})"_s);
    // Not a raw literal, so the text holds a real NUL character; the literal keeps its full length
    // past it.
    line(u"Entrant"_s, u"{\"Id\":2,\"Name\":\"Red\u0000\"}"_s);
    EXPECT_EQ(rows(u"Entrant"_s, {u"Id"_s, u"Name"_s, u"CarNo"_s}),
        QStringList {u"Id=1 Name=Blue CarNo=12"_s});
    const QStringList lines = reports();
    // Two refusals, each with its report and the object's text.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"*** ERROR Posting Entrant Name (1) ="_s))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"*** ERROR Posting Entrant Name (1) ="_s))
        << lines[2].toStdString();
    // The log shows the NUL escaped.
    EXPECT_FALSE(lines.join(u'\n').contains(QChar(0)));
}

// A refused object is logged as a cut excerpt with its length, whatever it holds: an object
// nested too deep for the parser and one with a megabyte text in a member of the wrong kind.
TEST_F(TavrinReferenceTest, ARefusedObjectIsLoggedCut)
{
    const QString deep = u"{\"Id\":1,\"Name\":"_s + QString(200000, u'[') + QString(200000, u']')
        + u"}"_s;
    line(u"Team"_s, deep);
    line(u"Driver"_s,
        uR"({"Id":3,"License":null,"FirstName":")"_s + QString(1000000, u'x') + uR"("})"_s);
    const QStringList lines = reports();
    ASSERT_GE(lines.size(), 3) << lines.join(u'\n').left(2000).toStdString();
    // The 40 extra characters leave room for the note on the cut: " ... (1000042 characters)"
    // takes 25.
    for (const QString &l : lines)
        EXPECT_LE(l.size(), TavrinDebugLineLimit + 40) << l.left(200).toStdString();
    // The length counts the log line before the cut: 36 characters up to the long text, 1000000 of
    // x, 2 to close the object, and 4 for the "> " and " <" around it.
    EXPECT_TRUE(lines.join(u'\n').contains(u" ... (1000042 characters)"_s))
        << lines.join(u'\n').toStdString();
    EXPECT_LT(QFileInfo(module.debugLog().fileName()).size(), 10000);
}

TEST_F(TavrinReferenceTest, EngineMileageKeyedByANumberOrItsText)
{
    line(u"EngineMileage"_s, uR"({"Id":42,"CarNo":"9","Miles":3})"_s);
    // The text "42" finds the row made with the number 42. Miles is cut to 12, not rounded to 13,
    // and the null CarNo leaves 9 in place.
    line(u"EngineMileage"_s, uR"({"Id":"42","Miles":12.7,"CarNo":null})"_s);
    // No row has this key yet, so one is added, but an Id given as text is not stored: the new row
    // shows PitInLaps alone.
    line(u"EngineMileage"_s, uR"({"Id":"43","PitInLaps":2})"_s);
    line(u"EngineMileage"_s, uR"({"Id":true,"Miles":1})"_s); // neither number nor text: absent
    EXPECT_EQ(rows(u"EngineMileage"_s, {u"Id"_s, u"PitInLaps"_s, u"CarNo"_s, u"Miles"_s}),
        (QStringList {u"Id=42 CarNo=9 Miles=12"_s, u"PitInLaps=2"_s}));
    EXPECT_TRUE(reports().isEmpty());
    // Text that is not a whole number is an error, unlike the true above, which is passed over
    // without a report.
    line(u"EngineMileage"_s, uR"({"Id":"4x"})"_s);
    EXPECT_EQ(reports().value(0),
        uR"(*** ERROR Posting EngineMileage Id (0) ="4x") @2024-05-01 12:00:00 ***)"_s);
}

TEST_F(TavrinReferenceTest, TheFirstEventNamesTheSessionsEventAndSeries)
{
    // The series must be stored before the event, whose series name is looked up by SeriesId.
    line(u"Series"_s, uR"({"Id":9,"Name":"Open Wheel"})"_s);
    // An Event needs a numeric Id; with a text one the object is dropped without a row or a
    // report.
    line(u"Event"_s, uR"({"Id":"1","Name":"Ignored","SeriesId":9})"_s);
    EXPECT_EQ(rows(u"Event"_s, {u"Id"_s}), QStringList());
    line(u"Event"_s,
        uR"({"Id":1,"TrackId":4,"SeriesId":9,"Name":"Summer 500","BeginDate":"2024-06-14T00:00:00Z",)"
        uR"("EndDate":"2024-06-16T00:00:00Z","Round":"x"})"_s);
    // 45457 is the date as days since 1899-12-30, here 2024-06-14. Round is missing because its
    // text value is skipped.
    EXPECT_EQ(rows(u"Event"_s, {u"Id"_s, u"TrackId"_s, u"Name"_s, u"BeginDate"_s, u"Round"_s}),
        QStringList {u"Id=1 TrackId=4 Name=Summer 500 BeginDate=45457"_s});
    TSessionInfo info = header();
    EXPECT_EQ(info.EventName, u"Summer 500"_s);
    EXPECT_EQ(info.Series, u"Open Wheel"_s);
    // The event's SeriesId ends up here.
    EXPECT_EQ(info.Int299, 9);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(TavrinReferenceTest, AnEventRowWithoutSeriesIsPostedAndReported)
{
    line(u"Event"_s,
        uR"({"Id":1,"SeriesId":2,"Name":"Spring","BeginDate":"2024-04-01T00:00:00Z",)"
        uR"("EndDate":"2024-04-03T00:00:00Z"})"_s);
    // Overlaps the stored event: the header is named only from the posted row, which has no
    // series, so that step fails after the row is kept.
    line(u"Event"_s,
        uR"({"Id":2,"Name":"Clash","BeginDate":"2024-04-02T00:00:00Z",)"
        uR"("EndDate":"2024-04-05T00:00:00Z"})"_s);
    // The second row is there although its handling failed, because the failure comes after the
    // post.
    EXPECT_EQ(rows(u"Event"_s, {u"Id"_s, u"Name"_s}),
        (QStringList {u"Id=1 Name=Spring"_s, u"Id=2 Name=Clash"_s}));
    EXPECT_EQ(header().EventName, u"Spring"_s);
    // "(none) (-1)" is how a report shows that the last member looked up was not in the object.
    EXPECT_EQ(
        reports().value(0), u"*** ERROR Posting Event (none) (-1) =) @2024-05-01 12:00:00 ***"_s);
    // A third event in days of its own names the session before its row fails the same way.
    line(u"Event"_s, uR"({"Id":3,"Name":"Autumn","BeginDate":"2024-09-01T00:00:00Z"})"_s);
    EXPECT_EQ(header().EventName, u"Autumn"_s);
}

TEST_F(TavrinReferenceTest, SeriesArraysHandleEachObjectAlone)
{
    // The middle element has no Id and is passed over in silence; its neighbours are stored.
    line(u"Series"_s, uR"([{"Id":1,"Name":"A"},{"Name":"B"},{"Id":3,"Name":"C"}])"_s);
    EXPECT_EQ(rows(u"Series"_s, {u"Id"_s, u"Name"_s}),
        (QStringList {u"Id=1 Name=A"_s, u"Id=3 Name=C"_s}));
    EXPECT_TRUE(reports().isEmpty());

    const QString failing
        = uR"([{"Id":4,"Active":true},{"Id":5,"Active":"yes"},{"Id":6,"Preamble":"X"}])"_s;
    // Element 5 fails on a text where a boolean is needed, but 4 before it and 6 after it are
    // kept. The report gives the index within the element, while the quoted text is the whole
    // array.
    line(u"Series"_s, failing);
    EXPECT_EQ(reports(),
        (QStringList {u"*** ERROR Posting Series Active (1) =\"yes\") @2024-05-01 12:00:00 ***"_s,
            u"> "_s + failing + u" <"_s}));
    // Elements that are not objects give no rows and do not stop the object after them.
    line(u"Series"_s, uR"([7,"text",null,{"Id":8}])"_s);
    line(u"Series"_s, u"[]"_s);
    // This longer form of address, with its own prefix, must reach the same handler. A false
    // Active is stored as 0, not left null.
    send(u"*SERIES=a.b.c.d.Series:{\"Id\":9,\"Preamble\":\"OW\",\"Active\":false}"_s);
    EXPECT_EQ(rows(u"Series"_s, {u"Id"_s, u"Preamble"_s, u"Active"_s}),
        (QStringList {u"Id=1"_s, u"Id=3"_s, u"Id=4 Active=1"_s, u"Id=6 Preamble=X"_s, u"Id=8"_s,
            u"Id=9 Preamble=OW Active=0"_s}));
}

TEST_F(TavrinReferenceTest, TeamAndTireTypeStatusRows)
{
    line(u"Team"_s, uR"({"Id":1,"Name":"Blue"})"_s);
    // A repeated Id without a Name keeps the stored one, while an unknown Id makes a row even with
    // nothing else to store.
    line(u"Team"_s, uR"({"Id":1})"_s);
    line(u"Team"_s, uR"({"Id":2})"_s);
    EXPECT_EQ(
        rows(u"Team"_s, {u"Id"_s, u"Name"_s}), (QStringList {u"Id=1 Name=Blue"_s, u"Id=2"_s}));

    module.activeRunId = 5;
    // Run 6 is not the active run, yet its row is stored; being active is no condition for the
    // table.
    line(u"TireTypeStatus"_s,
        uR"({"Id":1,"RunId":6,"CarNo":"7","LapNo":3,"TireTypeStatus":1,"TireChangeStatus":2})"_s);
    // Belongs to the active run but is refused, because CarNo has to be text and is a number here.
    line(u"TireTypeStatus"_s, uR"({"Id":2,"RunId":5,"CarNo":7})"_s);
    EXPECT_EQ(rows(u"TireTypeStatus"_s,
                  {u"Id"_s, u"RunId"_s, u"CarNo"_s, u"LapNo"_s, u"TireTypeStatus"_s,
                      u"TireChangeStatus"_s}),
        QStringList {u"Id=1 RunId=6 CarNo=7 LapNo=3 TireTypeStatus=1 TireChangeStatus=2"_s});
    EXPECT_EQ(reports().value(0),
        u"*** ERROR Posting TireTypeStatus CarNo (2) =7) @2024-05-01 12:00:00 ***"_s);
}

// A NUL inside a string, escaped or raw, would end the stored text early for every reader of
// the column: the object's row is refused and reported, naming the member. Another control
// character keeps its row, stored as a blank.
TEST_F(TavrinReferenceTest, ATextWithANulCharacterRefusesItsRow)
{
    line(u"Team"_s, uR"({"Id":1,"Name":"Nul\u0000Byte"})"_s);
    // The raw NUL is appended as a character, so the parser meets it unescaped inside the string.
    line(u"Team"_s, u"{\"Id\":2,\"Name\":\"Nul"_s + QChar(0) + u"Byte\"}"_s);
    line(u"Team"_s, uR"({"Id":3,"Name":"Tab\tKept"})"_s);
    EXPECT_EQ(rows(u"Team"_s, {u"Id"_s, u"Name"_s}), QStringList {u"Id=3 Name=Tab Kept"_s});
    // Picks out the report lines and leaves the quoted objects aside.
    const QStringList posting = reports().filter(u"*** ERROR Posting Team"_s);
    ASSERT_EQ(posting.size(), 2);
    EXPECT_TRUE(posting[0].startsWith(u"*** ERROR Posting Team Name (1) ="_s))
        << posting[0].toStdString();
}

TEST_F(TavrinReferenceTest, ASeriesArrayIsHandledUpToItsBound)
{
    // Empty objects fill the array exactly to its bound and store nothing, having no Id. The two
    // that follow would each make a row if they were handled, so an empty table shows that the
    // bound holds.
    QString array = u"["_s;
    for (int i = 0; i < TavrinMaxArrayElements; ++i)
        array += u"{},"_s;
    array += uR"({"Id":77},{"Id":78}])"_s;
    line(u"Series"_s, array);
    EXPECT_EQ(rows(u"Series"_s, {u"Id"_s}), QStringList());
    EXPECT_EQ(reports(), QStringList {u"*** ERROR Series: 2 elements beyond 10000 not handled"_s});
}

// The same script through the worker and through the main-thread form gives the same rows.
TEST_F(TavrinReferenceTest, BothThreadFormsGiveTheSameRows)
{
    // Two objects are meant to fail, Driver 3 on its null License and Series 11 on its text
    // Active, so that refusals are compared as well. Each line ends in CR LF, as the stream is
    // split into lines by the worker.
    const QString script
        = uR"(*a.b.Series:{"Id":9,"Name":"Open Wheel","Active":true})"
          "\r\n"
          uR"(*a.b.Team:{"Id":1,"Name":"Blue"})"
          "\r\n"
          uR"(*a.b.Driver:{"Id":3,"FirstName":"Ana","License":null})"
          "\r\n"
          uR"(*a.b.Driver:{"Id":4,"FirstName":"Ben"})"
          "\r\n"
          uR"(*a.b.Entrant:{"Id":1,"Name":"Blue","TeamId":1})"
          "\r\n"
          uR"(*a.b.EngineMileage:{"Id":"42","Miles":12.7})"
          "\r\n"
          uR"(*a.b.Event:{"Id":1,"SeriesId":9,"Name":"Summer","BeginDate":"2024-06-14T00:00:00Z"})"
          "\r\n"
          uR"(*a.b.TireTypeStatus:{"Id":1,"RunId":2,"CarNo":"7"})"
          "\r\n"
          uR"(*SERIES=a.b.c.d.Series:[{"Id":10},{"Id":11,"Active":"x"}])"
          "\r\n"_s;
    const QStringList tables {u"Series"_s, u"Team"_s, u"Driver"_s, u"Entrant"_s, u"EngineMileage"_s,
        u"Event"_s, u"TireTypeStatus"_s};
    // Takes the column names from the table definitions, so a difference in any column shows. Each
    // table's name goes in ahead of its rows, which keeps rows of different tables apart.
    auto snapshot = [&] {
        QStringList all;
        for (const QString &table : tables) {
            QStringList columns;
            for (const TableDef &def : TavrinTableDefs()) {
                if (def.name == table) {
                    for (const FieldDef &field : def.fields)
                        columns << field.name;
                }
            }
            all << table << rows(table, columns);
        }
        return all;
    };
    QStringList results[2];
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        // Both runs must begin with empty tables, or the second would update the rows of the
        // first.
        for (const QString &table : tables)
            emptyTable(module.database().connection(), table);
        module.worker().start(mainThread);
        // Read before the text is queued, so that a pass finishing at once is still seen as a new
        // one.
        const uint64_t passes = module.worker().passes();
        {
            // The input stream is shared with the worker, so it is changed only under its lock;
            // the block releases the lock before the wake below.
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream += script;
        }
        module.worker().wake();
        ASSERT_TRUE(test::waitFor([&] { return module.worker().passes() > passes; }));
        // Stopped before the tables are read, so nothing writes to them during the snapshot.
        module.worker().stop();
        // The flag serves as the index: 0 for the worker, 1 for the main thread.
        results[mainThread] = snapshot();
        EXPECT_EQ(header().EventName, u"Summer"_s);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0].count(), 7 + 8); // the table names, one row each but two of Series
}

} // namespace
