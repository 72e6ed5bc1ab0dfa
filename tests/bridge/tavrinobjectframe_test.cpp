#include "tavrinobjecttest.h"

#include "bridge/tavrinobjectframe.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "model/sessionsnapshot.h"
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class TavrinFrameTest : public test::TavrinObjectTest
{
protected:
    // A handler of the test's own: a TireTypeStatus row for every run, and the event name set
    // from "Name" only for the active run.
    void runScoped(const QString &json)
    {
        TavrinObject object(module, context, u"TireTypeStatus"_s, json);
        if (!object.object() || !object.passesIdGate())
            return;
        const int64_t runId = object.int64(u"RunId"_s).value_or(-1);
        object.writeRow(u"TireTypeStatus"_s, u"Id"_s,
            [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
            {{u"Id"_s, TavrinRead::Int64}, {u"RunId"_s, TavrinRead::Int64}});
        if (object.isActiveRun(runId)) {
            const QString name = object.text(u"Name"_s).value_or(QString());
            object.modelStep([&](SessionModel &model) { model.LiveSessionInfo.EventName = name; });
        }
    }

    // The live model as a snapshot encodes it.
    QByteArray modelDigest()
    {
        const QMutexLocker lock(&rig.input.InputLock);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(SaveSessionSnapshot(rig.model, buffer));
        return buffer.data();
    }

    QString failureLine(const QString &json, const QString &lookup)
    {
        TavrinObject object(module, context, u"Results"_s, json);
        if (!lookup.isEmpty())
            object.find(lookup);
        return object.postingFailureLine(test::pinnedNow());
    }

    TavrinDispatchOptions options;
    WindowWork work;
    QString type = u"TireTypeStatus"_s;
    TavrinHandlerContext context {options, type, work};
};

TEST_F(TavrinFrameTest, ReadsTheLastOfARepeatedNameAndKeepsTheCurrentMemberIndex)
{
    TavrinObject object(module, context, u"Team"_s, uR"({"Id":1,"Name":"a","Id":2})"_s);
    EXPECT_EQ(object.int64(u"Id"_s), 2);
    EXPECT_EQ(object.currentIndex(), 2);
    EXPECT_EQ(object.text(u"Missing"_s), std::nullopt);
    EXPECT_EQ(object.currentIndex(), TavrinNoMember);
    // Guarded reads skip another kind; unguarded ones fail on it.
    EXPECT_EQ(object.guardedNumber(u"Name"_s), std::nullopt);
    EXPECT_EQ(object.currentIndex(), 1);
    EXPECT_THROW(object.number(u"Name"_s), EJsonError);

    line(u"Team"_s, uR"({"Id":7,"Name":"first","Name":"last"})"_s);
    EXPECT_EQ(rows(u"Team"_s, {u"Id"_s, u"Name"_s}), QStringList {u"Id=7 Name=last"_s});
}

TEST_F(TavrinFrameTest, ANullIdPassesTheGateAndIsReported)
{
    line(u"Team"_s, uR"({"Id":null,"Name":"x"})"_s);
    EXPECT_EQ(rows(u"Team"_s, {u"Id"_s}), QStringList());
    EXPECT_EQ(reports(),
        (QStringList {u"*** ERROR Posting Team Id (0) =null) @2024-05-01 12:00:00 ***"_s,
            uR"(> {"Id":null,"Name":"x"} <)"_s}));
    // No "Id" at all: the gate stops the object without a report.
    line(u"Team"_s, uR"({"Name":"x"})"_s);
    EXPECT_EQ(reports().size(), 2);
}

// A body that is valid JSON but no object is refused by every object type's handler with a
// report: nothing of it is kept without a word.
TEST_F(TavrinFrameTest, EveryTypeReportsABodyThatIsNoObject)
{
    for (const TavrinObjectType &type : TavrinObjectTypes()) {
        if (!options.telemetryOn(type.box))
            continue; // dropped before any handler, as the user chose
        const qsizetype before = reports().size();
        line(type.name, u"7"_s);
        const QStringList lines = reports().mid(before);
        ASSERT_FALSE(lines.isEmpty()) << type.name.toStdString();
        EXPECT_TRUE(lines.first().contains(u"ERROR"_s)) << lines.first().toStdString();
        EXPECT_TRUE(lines.last().endsWith(u" 7 <"_s) || lines.last().endsWith(u": 7"_s))
            << lines.last().toStdString();
    }
}

// Names stored from the bridge hold no control character: a terminal escape or a line break in
// a name, sent alone or inside a Results object, is stored as a blank and the row is kept.
TEST_F(TavrinFrameTest, StoredTextsHoldNoControlCharacters)
{
    line(u"Team"_s, uR"({"Id":7,"Name":"Red\u001b[31m Bull"})"_s);
    line(u"Driver"_s, uR"({"Id":8,"FirstName":"Ann\u0007","LastName":"Lee\nJr"})"_s);
    module.activeRunId = 5;
    line(u"Results"_s,
        uR"({"Id":1,"RunId":5,"CarNo":"3","Team":{"Id":9,"Name":"\u009bBlue"},"Driver":{"Id":10,"FirstName":"Bo\tB"}})"_s);
    EXPECT_EQ(rows(u"Team"_s, {u"Id"_s, u"Name"_s}),
        (QStringList {u"Id=7 Name=Red [31m Bull"_s, u"Id=9 Name= Blue"_s}));
    EXPECT_EQ(rows(u"Driver"_s, {u"Id"_s, u"FirstName"_s, u"LastName"_s}),
        (QStringList {u"Id=8 FirstName=Ann  LastName=Lee Jr"_s, u"Id=10 FirstName=Bo B"_s}));
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

TEST_F(TavrinFrameTest, AFailedRowIsCancelledAndLeavesTheTableAsItWas)
{
    line(u"TireTypeStatus"_s, uR"({"Id":5,"RunId":2,"LapNo":3})"_s);
    line(u"TireTypeStatus"_s, uR"({"Id":5,"RunId":9,"LapNo":"abc"})"_s);
    EXPECT_EQ(reports().value(0),
        uR"(*** ERROR Posting TireTypeStatus LapNo (2) ="abc") @2024-05-01 12:00:00 ***)"_s);
    // The next row is written alone: nothing of the failed one is posted with it.
    line(u"TireTypeStatus"_s, uR"({"Id":6})"_s);
    EXPECT_EQ(rows(u"TireTypeStatus"_s, {u"Id"_s, u"RunId"_s, u"LapNo"_s}),
        (QStringList {u"Id=5 RunId=2 LapNo=3"_s, u"Id=6"_s}));
}

TEST_F(TavrinFrameTest, AnIntegerColumnRefusesWhatItCannotHold)
{
    line(u"TireTypeStatus"_s, uR"({"Id":1,"LapNo":3000000000})"_s);
    EXPECT_EQ(rows(u"TireTypeStatus"_s, {u"Id"_s}), QStringList());
    EXPECT_EQ(reports().value(0),
        u"*** ERROR Posting TireTypeStatus LapNo (1) =3000000000) @2024-05-01 12:00:00 ***"_s);

    TavrinRow row(module.database().connection(), u"TireTypeStatus"_s);
    row.open(u"Id"_s, {1});
    EXPECT_THROW(row.set(u"LapNo"_s, qint64(2147483648)), DatabaseError);
    EXPECT_THROW(row.set(u"LapNo"_s, u"12x"_s), DatabaseError);
    EXPECT_THROW(row.set(u"RunId"_s, 1e19), DatabaseError); // LargeInt
    row.set(u"LapNo"_s, -2147483648.0);
    row.set(u"TireTypeStatus"_s, 2.5); // half to even
    row.set(u"RunId"_s, 3000000000.0);
    row.post();
    EXPECT_EQ(rows(u"TireTypeStatus"_s, {u"LapNo"_s, u"TireTypeStatus"_s, u"RunId"_s}),
        QStringList {u"LapNo=-2147483648 TireTypeStatus=2 RunId=3000000000"_s});
}

TEST_F(TavrinFrameTest, ReportLinesNameTheLastLookup)
{
    EXPECT_EQ(failureLine(uR"({"CarNo":"12","Laps":"x"})"_s, u"Laps"_s),
        uR"(*** ERROR Posting Results Laps (1) ="x") @2024-05-01 12:00:00 ***)"_s);
    // A first Results object without "CarNo": the failure is still told.
    EXPECT_EQ(failureLine(uR"({"Id":1})"_s, u"CarNo"_s),
        u"*** ERROR Posting Results (none) (-1) =) @2024-05-01 12:00:00 ***"_s);
    EXPECT_EQ(failureLine(uR"({"Id":{"a":[1,2]}})"_s, u"Id"_s),
        u"*** ERROR Posting Results Id (0) ={\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ]\r\n}) "
        u"@2024-05-01 "
        "12:00:00 ***"_s);
}

TEST_F(TavrinFrameTest, ConvertsBridgeTimes)
{
    EXPECT_EQ(TavrinTicksToDateTime(0), 25569.0);
    EXPECT_EQ(TavrinTicksToSeconds(5400e7), 5400.0);
    EXPECT_EQ(TavrinModelTime(TavrinMicrosecondsToSeconds(83456789), 10), 834567);
    EXPECT_EQ(TavrinModelTime(1.5, 0), 1500); // no time unit yet: milliseconds
    // The texts' milliseconds survive the double; a fraction of a unit is cut off.
    EXPECT_EQ(TavrinModelTime(TimeTextToSeconds(u"0:01:33.427"_s), 1), 93427);
    EXPECT_EQ(TavrinModelTime(TimeTextToSeconds(u"0:05:58.559"_s), 1), 358559);
    EXPECT_EQ(TavrinModelTime(TimeTextToSeconds(u"0:01:33.427"_s), 10), 934270);
    EXPECT_EQ(TavrinModelTime(1.2345, 1), 1234);
    EXPECT_EQ(TavrinModelTime(-1.2345, 1), -1234);
    EXPECT_EQ(TavrinModelTime32(214748.3647, 10), 2147483647);
    EXPECT_THROW(TavrinModelTime32(214748.3648, 10), OverflowError);
    EXPECT_THROW(TavrinModelTime(1e300, 10), OverflowError);
}

// A bridge instant's time of day. The rows below the first came out one unit off when worked
// out through a date-time in days or through a double of the ticks.
TEST(TavrinTicksTimeOfDay, CountsWholeUnitsSinceMidnight)
{
    struct Case
    {
        int64_t ticks;
        int32_t timeUnit;
        int64_t expected;
    };
    const Case cases[] = {
        {17184096000000000 + 5400LL * 10000000, 10, 54000000}, // 2024-06-15 01:30
        {17184096009970000, 1, 997},
        {17184748838880000, 1, 65283888},
        {17184734365309997, 1, 63836530},
        {17184951832129999, 1, 85583212},
        {17184941879719998, 1, 84587971},
        {17184871196500998, 10, 775196500},
        {17184558327969999, 10, 462327969},
        {17184096009999999, 0, 999}, // no time unit yet: milliseconds
        {-1, 10, 863999999}, // a tick before 1970 is the last of its day
    };
    for (const Case &c : cases)
        EXPECT_EQ(TavrinTicksTimeOfDay(c.ticks, c.timeUnit), c.expected) << c.ticks;
}

TEST_F(TavrinFrameTest, AnObjectOfAnotherRunWritesItsRowOnly)
{
    module.activeRunId = 42;
    const QByteArray before = modelDigest();
    runScoped(uR"({"Id":1,"RunId":41,"Name":"Other"})"_s);
    EXPECT_EQ(modelDigest(), before);
    runScoped(uR"({"Id":2,"RunId":42,"Name":"Active"})"_s);
    EXPECT_EQ(rows(u"TireTypeStatus"_s, {u"Id"_s, u"RunId"_s}),
        (QStringList {u"Id=1 RunId=41"_s, u"Id=2 RunId=42"_s}));
    EXPECT_NE(modelDigest(), before);
    const QMutexLocker lock(&rig.input.InputLock);
    EXPECT_EQ(rig.model.LiveSessionInfo.EventName, u"Active"_s);
}

} // namespace
