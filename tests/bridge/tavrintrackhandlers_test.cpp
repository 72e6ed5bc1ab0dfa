/*
 * Sends bridge object lines through the handlers and checks what each leaves in the bridge tables,
 * the track model, the session file and the reports. Handlers change the model object by object; a
 * TrackSolution only asks for a definition, which defineRequestedTrack() or the end of a pass then
 * builds from the stored rows. The first tests take a few objects at a time, the later ones a
 * whole layout, at last over a loopback connection with and without the worker. A section finds
 * its lines only once their loops are known, and the solution comes last because the definition
 * reads the rows before it.
 */
#include "tavrinobjecttest.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrintrack.h"
#include "bridge/tavrintrackobjects.h"
#include "feed/feedlimits.h"
#include "model/sessionmodel.h"
#include "model/trackmodel.h"
#include "support/eventwait.h"
#include "support/fakebridge.h"
#include "support/loopbackbridge.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vantrel;

// The track layout objects through the program's handler table: their bridge rows, the track
// model they keep in step, the SectionInfo rows and the reports.

namespace {

class TavrinLayoutTest : public test::TavrinObjectTest
{
protected:
    TavrinLayoutTest()
    {
        const QMutexLocker lock(&rig.input.InputLock);
        // The code stands in each SectionInfo row, so the "R1" in the expected texts comes from
        // here.
        rig.model.LiveSessionInfo.SessionCode = u"R1"_s;
    }

    // Name, distance (m), pit flag, track line and loop index of each timing line.
    QStringList lineTexts()
    {
        const QMutexLocker lock(&rig.input.InputLock);
        QStringList texts;
        // Example: "T2 2011.68 T2 3". An empty track line leaves an empty field, seen as two
        // spaces before the loop index.
        for (const TTimeLine &l : rig.model.TrackData.TimeLines)
            texts << u"%1 %2%3 %4 %5"_s.arg(l.Name, QString::number(l.LapDistance, 'f', 2),
                l.Pit ? u" pit"_s : QString(), l.TrackLine, QString::number(l.BraskLoopIndex));
        return texts;
    }
    // Name/alias, lines, distances (m) and kind of each section.
    QStringList sectionTexts()
    {
        const QMutexLocker lock(&rig.input.InputLock);
        QStringList texts;
        // Example: "s1/Turn one SF- 0.00-0.00 S" is a section whose end line is not known yet.
        for (const TSectionData &s : rig.model.TrackData.SectionList)
            texts << u"%1/%2 %3-%4 %5-%6 %7"_s.arg(s.Name, s.Alias, s.StartLine, s.EndLine,
                QString::number(s.StartDistance, 'f', 2), QString::number(s.EndDistance, 'f', 2),
                s.SectionType);
        return texts;
    }
    QStringList sectionInfoRows()
    {
        // This is the session database; the bridge tables are in module.database().
        QSqlQuery query(rig.live.database().connection());
        EXPECT_TRUE(query.exec(
            u"SELECT Name, SessionCode, ID, Length, Start, \"End\" FROM SectionInfo ORDER BY IDX"_s));
        QStringList result;
        while (query.next()) {
            QStringList fields;
            // Six columns, as selected above. A null value and an empty text both read as "", so a
            // missing End shows as a trailing space.
            for (int i = 0; i < 6; ++i)
                fields << query.value(i).toString();
            result << fields.join(u' ');
        }
        return result;
    }
    // One track loop and the two pit loops, for sections that lie in the pit lane.
    void loops()
    {
        line(u"Loop"_s, uR"({"Id":1,"Name":"SF","DistanceFromSF":0,"IsInPit":false})"_s);
        line(u"Loop"_s, uR"({"Id":4,"Name":"PI","DistanceFromSF":1.9,"IsInPit":true})"_s);
        line(u"Loop"_s, uR"({"Id":5,"Name":"PO","DistanceFromSF":0.1,"IsInPit":true})"_s);
    }
};

TEST_F(TavrinLayoutTest, ALoopKeepsMilesInItsRowAndMetresInItsLine)
{
    // 1.25 miles x 1609.344 is 2011.68 m. Id 3 and Order 2 differ, which shows that the line's
    // loop index is the Id.
    line(u"Loop"_s,
        uR"({"Id":3,"Name":"T2","DistanceFromSF":1.25,"IsOnline":true,"IsInPit":false,"Order":2})"_s);
    EXPECT_EQ(rows(u"Loop"_s, {u"Id"_s, u"Name"_s, u"DistanceFromSF"_s, u"IsOnline"_s}),
        QStringList {u"Id=3 Name=T2 DistanceFromSF=1.25 IsOnline=1"_s});
    EXPECT_EQ(lineTexts(), QStringList {u"T2 2011.68 T2 3"_s});

    // The pit-in line is the last loop that claims it; a loop saying false clears nothing.
    line(u"Loop"_s, uR"({"Id":4,"Name":"PI1","IsPitIn":true,"IsInPit":true})"_s);
    line(u"Loop"_s, uR"({"Id":5,"Name":"PI2","IsPitIn":true,"IsInPit":true})"_s);
    line(u"Loop"_s, uR"({"Id":6,"Name":"X","IsPitIn":false})"_s);
    {
        const QMutexLocker lock(&rig.input.InputLock);
        EXPECT_EQ(rig.model.PitInLine, u"PI2"_s);
    }
    // No distance was sent for PI1, so its line has -1 and an empty track line. Should the line be
    // missing, value(1) gives an empty text and the comparison fails without a crash.
    EXPECT_EQ(lineTexts().value(1), u"PI1 -1.00 pit  4"_s);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(TavrinLayoutTest, ALoopWithoutNameOrWithABadIdRegistersNoLine)
{
    // The row is posted all the same; only the timing line needs a name.
    line(u"Loop"_s, uR"({"Id":7,"Description":"no name","DistanceFromSF":0.5})"_s);
    EXPECT_EQ(
        rows(u"Loop"_s, {u"Id"_s, u"Description"_s}), QStringList {u"Id=7 Description=no name"_s});
    // 2^32 is one more than an unsigned 32-bit number can hold. The object is refused whole: no
    // row, no line, and a report with the key, its place in the object (0) and the value.
    line(u"Loop"_s, uR"({"Id":4294967296,"Name":"BIG"})"_s);
    EXPECT_EQ(rows(u"Loop"_s, {u"Id"_s}).size(), 1);
    EXPECT_TRUE(lineTexts().isEmpty());
    EXPECT_EQ(reports().value(0),
        u"*** ERROR Posting Loop Id (0) =4294967296) @2024-05-01 12:00:00 ***"_s);
}

TEST_F(TavrinLayoutTest, ALineBeyondTheBoundIsRefusedAndReported)
{
    {
        // The model is filled to its bound directly, without rows. The lock ends with the block
        // because lineTexts() below takes it again.
        const QMutexLocker lock(&rig.input.InputLock);
        rig.model.TrackData.TimeLines.setLength(MaxFeedTimingLines);
        for (int i = 0; i < MaxFeedTimingLines; ++i)
            rig.model.TrackData.TimeLines[i].Name = u"L%1"_s.arg(i);
    }
    line(u"Loop"_s, uR"({"Id":900,"Name":"EXTRA","DistanceFromSF":0.5})"_s);
    EXPECT_EQ(lineTexts().size(), MaxFeedTimingLines);
    // The bound limits the model, not the table: the row is kept while the line is refused. The
    // report names the key Name, at place 1 of the object.
    EXPECT_EQ(rows(u"Loop"_s, {u"Id"_s}), QStringList {u"Id=900"_s});
    EXPECT_EQ(reports().value(0),
        u"*** ERROR Posting Loop Name (1) =\"EXTRA\") @2024-05-01 12:00:00 ***"_s);
}

TEST_F(TavrinLayoutTest, ASectionTakesItsLoopsWhenTheyArrive)
{
    line(u"Loop"_s, uR"({"Id":1,"Name":"SF","DistanceFromSF":0,"IsInPit":false})"_s);
    line(u"Section"_s,
        uR"({"Id":10,"TrackSolutionId":11,"Name":"s1","Description":"Turn one","EntryLoopId":1,)"
        uR"("ExitLoopId":2,"Length":0.5,"LapSection":true,"UseSpeed":false})"_s);
    // Loop 2 is not known yet, so the end line is empty and the end distance is still 0.
    EXPECT_EQ(sectionTexts(), QStringList {u"s1/Turn one SF- 0.00-0.00 S"_s});
    // Length is in inches here: 0.5 miles x 63360 = 31680. The third field is the section's place
    // in the list, counted from 0.
    EXPECT_EQ(sectionInfoRows(), QStringList {u"s1 R1 0 31680 SF "_s});

    // The exit loop arrives; the section object again, its name in other letters.
    line(u"Loop"_s, uR"({"Id":2,"Name":"T1","DistanceFromSF":0.5,"IsInPit":false})"_s);
    // This object has no loop ids: they come from the row the first one stored. "S1" finds "s1"
    // whatever the letter case, so the model still has one section, now with the new spelling.
    line(u"Section"_s, uR"({"Id":10,"TrackSolutionId":11,"Name":"S1"})"_s);
    EXPECT_EQ(sectionTexts(), QStringList {u"S1/Turn one SF-T1 0.00-804.67 S"_s});
    // The session table tells the two spellings apart, so the second object adds a row and the
    // first stays as it was.
    EXPECT_EQ(sectionInfoRows(), QStringList({u"s1 R1 0 31680 SF "_s, u"S1 R1 0 31680 SF T1"_s}));

    // A section named by another's alias renames it.
    line(u"Section"_s, uR"({"Id":10,"TrackSolutionId":11,"Name":"Turn one"})"_s);
    // The 18 characters are name, slash, alias and space. The alias stays while the name changes.
    EXPECT_EQ(sectionTexts().value(0).left(18), u"Turn one/Turn one "_s);
    // Three objects, one row: Id and TrackSolutionId are the same in all three, and Length stays
    // from the first because the others leave it out.
    EXPECT_EQ(rows(u"Section"_s, {u"Id"_s, u"TrackSolutionId"_s, u"Name"_s, u"Length"_s}),
        QStringList {u"Id=10 TrackSolutionId=11 Name=Turn one Length=0.5"_s});
    EXPECT_TRUE(reports().isEmpty());
}

// The kind is put together from the flags and the loops. LapSection gives S, even between pit
// loops; without it the pit loops give P; UseSpeed adds T. So PL becomes ST and PT becomes PT.
TEST_F(TavrinLayoutTest, SectionKindsBetweenPitLoops)
{
    loops();
    line(u"Section"_s,
        uR"({"Id":20,"Name":"PL","EntryLoopId":4,"ExitLoopId":5,"Length":0.2,"LapSection":true,)"
        uR"("UseSpeed":true})"_s);
    EXPECT_EQ(sectionTexts().value(0).section(u' ', -1), u"ST"_s);
    line(u"Section"_s,
        uR"({"Id":21,"Name":"PT","EntryLoopId":4,"ExitLoopId":5,"Length":0.2,)"
        uR"("LapSection":false,"UseSpeed":true})"_s);
    // The same section with only Id and Name: the kind checked next must hold when an object
    // leaves the loops and flags out.
    line(u"Section"_s, uR"({"Id":21,"Name":"PT"})"_s);
    // The last field is the kind. The section's name is "PT" as well, but it stands first.
    EXPECT_EQ(sectionTexts().value(1).section(u' ', -1), u"PT"_s);
    // Without "TrackSolutionId" the row is keyed and posted with 0.
    EXPECT_EQ(rows(u"Section"_s, {u"Id"_s, u"TrackSolutionId"_s}),
        QStringList({u"Id=20 TrackSolutionId=0"_s, u"Id=21 TrackSolutionId=0"_s}));
}

TEST_F(TavrinLayoutTest, ASectionWithoutTheColumnsItNeedsIsReported)
{
    // The loop ids, LapSection and UseSpeed are missing. Loop ids alone may be missing: the object
    // in TavrinLayoutWithoutDatabase has none and still gets its section.
    line(u"Section"_s, uR"({"Id":30,"Name":"S9","Length":0.4})"_s);
    EXPECT_EQ(rows(u"Section"_s, {u"Id"_s, u"Name"_s}), QStringList {u"Id=30 Name=S9"_s});
    EXPECT_TRUE(sectionTexts().isEmpty());
    // The row and the model are separate outcomes: the row stays although the section is refused,
    // and no SectionInfo row is written for it.
    EXPECT_TRUE(reports().value(0).startsWith(u"*** ERROR Posting Section Name (1) ="_s));
    EXPECT_TRUE(sectionInfoRows().isEmpty());
}

TEST_F(TavrinLayoutTest, TrackSetsTheHeader)
{
    // TrackType 0 makes the track an oval, and the 1 in a later object takes that back. ShortName
    // becomes the Venue.
    line(u"Track"_s,
        uR"({"Id":2,"Name":"Riverside","ShortName":"RIV","TrackType":0,)"
        uR"("TrackLength":2.5,"TimeZoneOffset":-5})"_s);
    EXPECT_EQ(rows(u"Track"_s, {u"Id"_s, u"TrackLength"_s, u"TimeZoneOffSet"_s}),
        QStringList {u"Id=2 TrackLength=2.5 TimeZoneOffSet=-5"_s});
    {
        const QMutexLocker lock(&rig.input.InputLock);
        const TTrackData &track = rig.model.TrackData;
        EXPECT_TRUE(track.IsOval);
        EXPECT_EQ(track.TrackLength, 2.5);
        EXPECT_EQ(track.TrackName, u"Riverside"_s);
        EXPECT_EQ(track.Venue, u"RIV"_s);
        EXPECT_EQ(track.TimeZoneOffset, -5);
    }
    line(u"Track"_s, uR"({"Id":2,"TrackType":1})"_s);
    // Too large for 32 bits: the value is reported and the earlier -5 stays in the model.
    line(u"Track"_s, uR"({"Id":2,"TimeZoneOffset":4294967296})"_s);
    const QMutexLocker lock(&rig.input.InputLock);
    EXPECT_FALSE(rig.model.TrackData.IsOval);
    EXPECT_EQ(rig.model.TrackData.TimeZoneOffset, -5);
    EXPECT_EQ(reports().value(0),
        u"*** ERROR Posting Track TimeZoneOffset (1) =4294967296) @2024-05-01 12:00:00 ***"_s);
}

// Even a TrackSolution that stores no row, or an inactive one, leads to a definition, as long as
// its JSON parses.
TEST_F(TavrinLayoutTest, EveryTrackSolutionDefinesTheTrackFromTheRows)
{
    QSqlQuery query(module.database().connection());
    // Inserted without going through the Loop handler, so the model has no SF line until a
    // definition reads the row.
    ASSERT_TRUE(query.exec(
        u"INSERT INTO Loop (Id, Name, \"Order\", DistanceFromSF, IsInPit) VALUES (1, 'SF', 1, 0, 0)"_s));
    struct Case
    {
        const char *what;
        QString json;
        QStringList rows;
    };
    // The cases share one table that is not emptied between them, so the one that stores a row has
    // to come last.
    const Case cases[] = {
        {"array root", uR"([{"Id":1,"Active":true}])"_s, {}},
        {"no Id", uR"({"Name":"x","Active":true})"_s, {}},
        {"inactive", uR"({"Id":3,"Active":false,"LapCounter":[1]})"_s,
            {u"Id=3 Active=0 LapCounter=[\r\n  1\r\n]"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            const QMutexLocker lock(&rig.input.InputLock);
            // Emptied for each case, so the SF line found afterwards can only come from this
            // round's definition.
            rig.model.TrackData.TimeLines.setLength(0);
        }
        line(u"TrackSolution"_s, c.json);
        // The handler has only noted the request; it is carried out here. With no sequence rows
        // the line's loop index is 0, though the loop's Id is 1.
        module.defineRequestedTrack();
        EXPECT_EQ(lineTexts(), QStringList {u"SF 0.00 SF 0"_s});
        // An array value is stored as indented JSON text with CR LF line ends.
        EXPECT_EQ(rows(u"TrackSolution"_s, {u"Id"_s, u"Active"_s, u"LapCounter"_s}), c.rows);
    }
    // A line that does not parse asks for nothing.
    {
        const QMutexLocker lock(&rig.input.InputLock);
        rig.model.TrackData.TimeLines.setLength(0);
    }
    line(u"TrackSolution"_s, u"{bad"_s);
    module.defineRequestedTrack();
    EXPECT_TRUE(lineTexts().isEmpty());
}

TEST_F(TavrinLayoutTest, TrackIndexAndSequenceRows)
{
    // TrackIndex wants its Id as text: the number 5 is reported, while "6" in the next object is
    // posted.
    line(u"TrackIndex"_s, uR"({"Id":5,"Name":"A"})"_s);
    EXPECT_EQ(
        reports().value(0), u"*** ERROR Posting TrackIndex Id (0) =5) @2024-05-01 12:00:00 ***"_s);
    line(u"TrackIndex"_s, uR"({"Id":"6","LoopId":2,"TimelineName":"T1","OrderId":1})"_s);
    EXPECT_EQ(rows(u"TrackIndex"_s, {u"Id"_s, u"LoopId"_s, u"TimelineName"_s}),
        QStringList {u"Id=6 LoopId=2 TimelineName=T1"_s});

    line(
        u"Sequence"_s, uR"({"Id":1,"TrackSolutionId":11,"Name":"Track","SegmentOrder":[3,1,2]})"_s);
    line(u"Segment"_s, uR"({"Id":31,"TrackId":2,"EntryLoopId":1,"ExitLoopId":2,"Length":0.5})"_s);
    // The elements keep the order they were sent in: 3, 1, 2 is not sorted.
    EXPECT_EQ(rows(u"Sequence"_s, {u"Name"_s, u"SegmentOrder"_s}),
        QStringList {u"Name=Track SegmentOrder=[\r\n  3,\r\n  1,\r\n  2\r\n]"_s});
    EXPECT_EQ(rows(u"Segment"_s, {u"Id"_s, u"Length"_s}), QStringList {u"Id=31 Length=0.5"_s});
    EXPECT_EQ(reports().size(), 2);
}

// The same module on a live session without a session database.
TEST(TavrinLayoutWithoutDatabase, TheModelChangesAndNoSectionInfoRowIsWritten)
{
    // Declared before the rig and the module, so it is removed after them; the module's folders
    // lie in it.
    QTemporaryDir dir;
    test::ParseRig rig;
    TavrinModule module {
        rig.live, {dir.filePath(u"db"_s), dir.filePath(u"defaultdb"_s), dir.filePath(u"logs"_s)}};
    // Pinned before start(), so that the module does not begin on the real time.
    module.setClock(test::pinnedNow);
    module.start([](const QString &, const QString &) {}, test::pinnedNow());
    TavrinDispatcher dispatcher {module, TavrinObjectHandlers(module)};
    TavrinDispatchOptions options;
    WindowWork work;
    // The object name is the last part before the colon: "a.b." in front of it serves as well as
    // "Tavrin.Timing.".
    dispatcher.handleLine(uR"(*a.b.Section:{"Id":1,"Name":"S1","Length":0.5,)"
                          uR"("LapSection":true,"UseSpeed":false})"_s,
        options, work);
    const QMutexLocker lock(&rig.input.InputLock);
    ASSERT_EQ(rig.model.TrackData.SectionList.length(), 1);
    // The section reaches the model, its length still in miles, although there is no session file
    // to write a row to.
    EXPECT_EQ(rig.model.TrackData.SectionList[0].Length, 0.5);
    EXPECT_FALSE(rig.live.database().isOpen());
    // An exact count: one more line in the log, such as a report about the closed session
    // database, fails here.
    EXPECT_EQ(test::TavrinRig::fileLines(module.debugLog().fileName()).size(), 1);
}

// What a track model holds of its lines and sections.
QStringList tavrinTrackModelTexts(const SessionModel &model)
{
    const TTrackData &track = model.TrackData;
    QStringList texts;
    // Distances are rounded to millimetres, so the last bits of a double do not decide whether two
    // models are equal.
    for (const TTimeLine &l : track.TimeLines)
        texts << u"line %1 %2 %3 pit=%4 active=%5 loop=%6"_s.arg(l.Name, l.TrackLine,
            QString::number(l.LapDistance, 'f', 3), QString::number(l.Pit),
            QString::number(l.Active), QString::number(l.BraskLoopIndex));
    for (const TSectionData &s : track.SectionList)
        texts << u"section %1/%2 %3-%4 %5-%6 %7 %8 enabled=%9"_s.arg(s.Name, s.Alias, s.StartLine,
            s.EndLine, QString::number(s.StartDistance, 'f', 3),
            QString::number(s.EndDistance, 'f', 3), QString::number(s.Length), s.SectionType,
            QString::number(s.Enabled));
    // PitInLine and PitOutLine belong to the session model, not to its track data, and are left
    // out here; the bridge test checks them by themselves.
    texts << u"sections=%1 length=%2 control=%3 pit control=%4"_s.arg(
        QString::number(track.Sections), QString::number(track.TrackLength), track.ControlLine,
        track.PitControlLine);
    return texts;
}

// A small layout as the bridge sends it after a run is chosen, in the order it is asked for.
const QStringList tavrinLayoutLines = {
    uR"(*Tavrin.Timing.Track:{"Id":2,"Name":"Riverside","ShortName":"RIV","TrackType":1,"TrackLength":2.0})"_s,
    uR"(*Tavrin.Timing.Loop:{"Id":1,"Name":"SF","Order":1,"DistanceFromSF":0,"IsOnline":true,"IsInPit":false,"IsLapCounter":true})"_s,
    uR"(*Tavrin.Timing.Loop:{"Id":2,"Name":"T1","Order":2,"DistanceFromSF":0.5,"IsOnline":true,"IsInPit":false})"_s,
    uR"(*Tavrin.Timing.Loop:{"Id":3,"Name":"T2","Order":3,"DistanceFromSF":1.25,"IsOnline":true,"IsInPit":false})"_s,
    uR"(*Tavrin.Timing.Loop:{"Id":4,"Name":"PI","Order":4,"DistanceFromSF":1.9,"IsOnline":true,"IsInPit":true,"IsPitIn":true})"_s,
    uR"(*Tavrin.Timing.Loop:{"Id":5,"Name":"PO","Order":5,"DistanceFromSF":0.1,"IsOnline":true,"IsInPit":true,"IsPitOut":true})"_s,
    uR"(*Tavrin.Timing.Section:{"Id":1,"TrackSolutionId":11,"Name":"S1","Description":"Turn 1","EntryLoopId":1,"ExitLoopId":2,"Length":0.5,"Order":1,"LapSection":true,"UseSpeed":false})"_s,
    uR"(*Tavrin.Timing.Section:{"Id":2,"TrackSolutionId":11,"Name":"S2","EntryLoopId":2,"ExitLoopId":3,"Length":0.75,"Order":2,"LapSection":true,"UseSpeed":true})"_s,
    uR"(*Tavrin.Timing.Section:{"Id":3,"TrackSolutionId":11,"Name":"S3","EntryLoopId":3,"ExitLoopId":1,"Length":0.75,"Order":3,"LapSection":true,"UseSpeed":false})"_s,
    uR"(*Tavrin.Timing.Section:{"Id":4,"TrackSolutionId":11,"Name":"PIT","EntryLoopId":4,"ExitLoopId":5,"Length":0.2,"Order":4,"LapSection":false,"UseSpeed":false})"_s,
    uR"(*Tavrin.Timing.Segment:{"Id":31,"TrackId":2,"EntryLoopId":1,"ExitLoopId":2,"Length":0.5})"_s,
    uR"(*Tavrin.Timing.Segment:{"Id":32,"TrackId":2,"EntryLoopId":2,"ExitLoopId":3,"Length":0.75})"_s,
    uR"(*Tavrin.Timing.Segment:{"Id":33,"TrackId":2,"EntryLoopId":3,"ExitLoopId":1,"Length":0.75})"_s,
    uR"(*Tavrin.Timing.Segment:{"Id":40,"TrackId":2,"EntryLoopId":4,"ExitLoopId":5,"Length":0.2})"_s,
    uR"(*Tavrin.Timing.Sequence:{"Id":1,"TrackSolutionId":11,"Name":"Track","SegmentOrder":{"31":1,"32":2,"33":3}})"_s,
    uR"(*Tavrin.Timing.Sequence:{"Id":2,"TrackSolutionId":11,"Name":"Pits","SegmentOrder":{"40":1}})"_s,
    uR"(*Tavrin.Timing.TrackIndex:{"Id":"1","LoopId":1,"Name":"SF","TimelineName":"SF","OrderId":1})"_s,
    uR"(*Tavrin.Timing.TrackSolution:{"Id":11,"TrackId":2,"Name":"Road","Length":2.0,"Active":true,"LapCounter":[1,4]})"_s,
};

// The session file's sections follow the track as the bridge defines it: each Section object
// files its row as it comes, numbered by where its section then stands, and the definition
// orders the sections as the track model lays them out. A restore reads the rows back in their
// order.
TEST_F(TavrinLayoutTest, TheDefinedTrackNumbersTheSessionsSectionRows)
{
    // A copy, since the shared list is const and other tests rely on its order.
    QStringList lines = tavrinLayoutLines;
    // The pit lane's section first, and the lap's sections last to first.
    const qsizetype first = lines.indexOf(lines.filter(u"Timing.Section:"_s).value(0));
    // The 4 is the number of Section lines, which must stand next to each other in the list. S1,
    // S2, S3, PIT becomes PIT, S3, S2, S1.
    std::reverse(lines.begin() + first, lines.begin() + first + 4);
    for (const QString &text : lines)
        send(text);
    // Numbered in order of arrival. In inches, 0.2 miles gives 12672 and 0.75 miles gives 47520.
    EXPECT_EQ(sectionInfoRows(),
        QStringList({u"PIT R1 0 12672 PI PO"_s, u"S3 R1 1 47520 T2 SF"_s,
            u"S2 R1 2 47520 T1 T2"_s, u"S1 R1 3 31680 SF T1"_s}));
    module.defineRequestedTrack();
    QStringList names;
    // The name is what stands before the slash.
    for (const QString &text : sectionTexts())
        names << text.section(u'/', 0, 0);
    EXPECT_EQ(names, QStringList({u"PIT"_s, u"S1"_s, u"S2"_s, u"S3"_s}));
    // PIT stays 0 and S2 stays 2, while S1 goes from 3 to 1 and S3 from 1 to 3. The rows are
    // renumbered, not added to: there are still four.
    EXPECT_EQ(sectionInfoRows(),
        QStringList({u"PIT R1 0 12672 PI PO"_s, u"S1 R1 1 31680 SF T1"_s,
            u"S2 R1 2 47520 T1 T2"_s, u"S3 R1 3 47520 T2 SF"_s}));
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// While the worker runs, its passes hold the session file's write lock, one after another under
// a flood: Define Track leaves its SectionInfo rows to the next pass, which writes them inside
// its own transaction, instead of waiting for the lock on the main thread (and failing when it
// does not come).
TEST_F(TavrinLayoutTest, DefineTrackWritesTheSectionRowsWithTheNextPass)
{
    for (const QString &text : tavrinLayoutLines)
        send(text);
    // The worker is not running yet, so the rows are there when this returns and serve as the
    // expected result.
    module.defineRequestedTrack();
    const QStringList defined = sectionInfoRows();
    ASSERT_EQ(defined.size(), 4);
    {
        QSqlQuery query(rig.live.database().connection());
        // With the table empty, rows seen later must come from the definition made below.
        ASSERT_TRUE(query.exec(u"DELETE FROM SectionInfo"_s));
    }
    module.worker().start(false);
    {
        // Another writer holds the file's lock while the track is defined.
        const QString name = u"lockholder"_s;
        {
            // The inner block ends the query and the connection handle before removeDatabase(),
            // which Qt requires.
            QSqlDatabase holder = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            holder.setDatabaseName(rig.live.sessionDatabaseFile());
            ASSERT_TRUE(holder.open());
            QSqlQuery lock(holder);
            // Takes SQLite's write lock at once, where a plain BEGIN would leave it to the first
            // write. Others can still read, which sectionInfoRows() below relies on.
            ASSERT_TRUE(lock.exec(u"BEGIN IMMEDIATE"_s));
            // This has to return while the lock is held: only this thread gives the lock up, so
            // waiting for it here could not succeed.
            EXPECT_NO_THROW(module.defineTrack());
            // Still empty: the rows are pending and the definition wrote nothing itself.
            EXPECT_TRUE(sectionInfoRows().isEmpty());
            ASSERT_TRUE(lock.exec(u"ROLLBACK"_s));
            lock.finish();
            holder.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Polled, because the rows appear only when a pass of the worker gets the lock and commits.
    EXPECT_TRUE(test::waitFor([&] { return sectionInfoRows() == defined; }))
        << sectionInfoRows().join(u'\n').toStdString();
    // Stopped before the reports are read, so that no pass is adding to them.
    module.worker().stop();
    EXPECT_TRUE(reports().isEmpty()) << reports().join(u'\n').toStdString();
}

// Runs the same layout in two forms: the parameter false connects with the worker, true keeps the
// work on the main thread.
class TavrinLayoutBridgeTest : public testing::TestWithParam<bool>, public test::TavrinRig
{
protected:
    TavrinLayoutBridgeTest()
    {
        {
            // The unit is set before connecting, so no object is handled under another one.
            const QMutexLocker lock(&rig.input.InputLock);
            rig.model.LiveSessionInfo.TimeUnit = 1;
        }
        test::ConnectToLoopbackBridge(module, bridge.portText(), !GetParam());
        // Waits until the bridge end has the connection, so that a test body can send at once.
        EXPECT_TRUE(test::waitFor([&] { return bridge.connected(); }));
    }
    ~TavrinLayoutBridgeTest() override
    {
        // This body runs before `bridge` and the rig are destroyed. With the hooks gone first, the
        // closing connection calls nothing in a fixture that is being taken down.
        module.client().setHooks({});
        module.worker().stop();
    }

    QStringList rows(const QString &table)
    {
        QSqlQuery query(module.database().connection());
        // A query that fails gives no ids, and the waiting caller simply asks again.
        query.exec(u"SELECT Id FROM \""_s + table + u"\""_s);
        QStringList ids;
        while (query.next())
            ids << query.value(0).toString();
        return ids;
    }

    // Exists before the constructor body runs, which needs its port.
    test::FakeBridge bridge;
};

TEST_P(TavrinLayoutBridgeTest, ALayoutGivesTheTrackDefineTrackBuildsFromItsRows)
{
    bridge.send(tavrinLayoutLines);
    // The solution comes last; the track is defined at the end of its pass, after its commit.
    ASSERT_TRUE(test::waitFor([&] { return rows(u"TrackSolution"_s).size() == 1; }, vantrel::test::EventDeadlineMs))
        << debugLines().join(u'\n').toStdString() << trafficLines().join(u'\n').toStdString();
    // In the worker form the track is defined after the commit that the row check sees, so wait
    // for the model to take the track its rows define (or fail after the time-out).
    SessionModel fresh;
    // Must equal the rig's unit, or the two models would be built under different settings.
    fresh.LiveSessionInfo.TimeUnit = 1;
    HeadlessSessionEvents events;
    // The same rows into a fresh model give the expected track. No lock is needed for a model that
    // only this test knows.
    DefineTrack(module.database().connection(), fresh, events, TrackModelContext {});
    const QStringList expected = tavrinTrackModelTexts(fresh);
    QStringList built;
    // The result is not looked at: after a time-out the comparison below fails and prints both
    // lists.
    test::waitFor([&] {
        // Asked before taking the lock, so that a model still being worked on is not compared.
        if (rig.processor.inputBusy().isSet())
            return false;
        const QMutexLocker lock(&rig.input.InputLock);
        built = tavrinTrackModelTexts(rig.model);
        return built == expected;
    }, vantrel::test::EventDeadlineMs);
    EXPECT_EQ(built, expected);
    const QMutexLocker lock(&rig.input.InputLock);
    // A fixed text besides the comparison, which two equally wrong models would pass: 1.25 miles
    // is 2011.680 m, on loop 3.
    EXPECT_TRUE(built.contains(u"line T2 T2 2011.680 pit=0 active=1 loop=3"_s))
        << built.join(u'\n').toStdString();
    // Set by IsPitIn on loop 4 and IsPitOut on loop 5; tavrinTrackModelTexts() does not show them.
    EXPECT_EQ(rig.model.PitInLine, u"PI"_s);
    EXPECT_EQ(rig.model.PitOutLine, u"PO"_s);
    EXPECT_TRUE(debugLines().filter(u"ERROR"_s).isEmpty())
        << debugLines().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, TavrinLayoutBridgeTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) {
        // Has to agree with the constructor, which passes !GetParam(). googletest allows only
        // letters, digits and underscores in these names.
        return info.param ? std::string("MainThread") : std::string("Worker");
    });

} // namespace
