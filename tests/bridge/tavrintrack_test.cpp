/*
 * Builds a track model from hand-made rows and checks the sections, timing lines and lengths that
 * come out. The tests insert loops, segments, sections, sequences and a track solution into the
 * module's database, then call define(), which runs DefineTrack over them into rig.model. The
 * events object copies the section list at the moment of the map check, so `written` shows the
 * order the rows gave and rig.model the final state. Rows are tied by fixed ids, such as solution
 * 11 and track 2. They must be in place before define(), and a second define() works on the model
 * the first one left.
 */
#include "bridgerig.h"

#include "bridge/tavrincrossingobjects.h"
#include "bridge/tavrintrack.h"
#include "feed/feedlimits.h"
#include "jsonerrorof.h"
#include "model/trackmodel.h"
#include "session/headlessevents.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// One text per section: name, start line-end line, kind. An empty kind still leaves its space, so
// a plain lap section reads "S1 SF-T1 " and the expected texts need that trailing space.
QStringList tavrinSectionTexts(const TTrackData &track)
{
    QStringList texts;
    for (int64_t i = 0; i < track.SectionList.length(); ++i) {
        const TSectionData &s = track.SectionList[i];
        texts << s.Name + u' ' + s.StartLine + u'-' + s.EndLine + u' ' + s.SectionType;
    }
    return texts;
}

// Keeps the section list as the map check sees it, before the rebuild reorders it.
class TavrinTrackEvents : public HeadlessSessionEvents
{
public:
    explicit TavrinTrackEvents(const SessionModel &model)
        : m_model(model)
    { }
    void validateTrackMap(const QString &controlLine, const QString &pitControlLine) override
    {
        // Each call adds an entry, so an empty list shows that the map check never ran.
        checks << controlLine + u' ' + pitControlLine;
        // Replaced, not appended: the list of the latest check remains. Without a check it stays
        // as it was, which is why SegmentOrderTextForms clears it for each case.
        written = tavrinSectionTexts(m_model.TrackData);
    }
    QStringList checks;
    QStringList written;

private:
    // A reference, so that the list is read at the time of the check; the model must outlive this
    // object.
    const SessionModel &m_model;
};

class TavrinTrackTest : public testing::Test, public test::TavrinRig
{
protected:
    TavrinTrackTest() { rig.model.LiveSessionInfo.TimeUnit = 1; }

    // A failed ASSERT returns from this helper only: the test body goes on without the row.
    void sql(const QString &text)
    {
        QSqlQuery query(module.database().connection());
        ASSERT_TRUE(query.exec(text)) << text.toStdString();
    }
    // Id 11 is the solution that section() uses by default and sequence() always. The counter text
    // goes in between single quotes, so it cannot hold one itself.
    void solution(const QString &lapCounter)
    {
        sql(u"INSERT INTO TrackSolution (Id, TrackId, Length, Active, LapCounter) VALUES "
            "(11, 2, 2.0, 1, '"_s
            + lapCounter + u"')"_s);
    }
    void loop(int id, const QString &name, int order, double miles, bool pit = false)
    {
        // "Order" needs its quotes because the word is an SQL keyword. The distance goes in as
        // miles, while the model's lines show metres.
        sql(u"INSERT INTO Loop (Id, Name, \"Order\", DistanceFromSF, IsInPit) VALUES (%1, '%2', "
            "%3, %4, %5)"_s.arg(id)
                .arg(name)
                .arg(order)
                .arg(miles)
                .arg(pit ? 1 : 0));
    }
    void segment(int id, int entry, int exit)
    {
        sql(u"INSERT INTO Segment (Id, TrackId, EntryLoopId, ExitLoopId) VALUES (%1, 2, %2, %3)"_s
                .arg(id)
                .arg(entry)
                .arg(exit));
    }
    void section(const QString &name, int order, int entry, int exit, double miles,
        bool useSpeed = false, int solutionId = 11)
    {
        // %1 stands twice, so a section's Id and Order are the same number, and %3 gives both the
        // name and a description such as 'about S1'.
        sql(u"INSERT INTO Section (Id, TrackSolutionId, \"Order\", Name, Description, Length, "
            "EntryLoopId, ExitLoopId, UseSpeed) VALUES (%1, %2, %1, '%3', 'about %3', %4, %5, "
            "%6, %7)"_s.arg(order)
                .arg(solutionId)
                .arg(name)
                .arg(miles)
                .arg(entry)
                .arg(exit)
                .arg(useSpeed ? 1 : 0));
    }
    void sequence(int id, const QString &name, const QString &order)
    {
        QSqlQuery query(module.database().connection());
        // Bound values take the JSON as it is, with its double quotes and line breaks.
        query.prepare(u"INSERT INTO Sequence (Id, TrackSolutionId, Name, SegmentOrder) VALUES "
                      "(?, 11, ?, ?)"_s);
        query.addBindValue(id);
        query.addBindValue(name);
        query.addBindValue(order);
        ASSERT_TRUE(query.exec());
    }
    // A lap of three loops, a pit lane of two and a speed trap loop.
    void layout()
    {
        loop(1, u"SF"_s, 1, 0);
        loop(2, u"T1"_s, 2, 0.5);
        loop(3, u"T2"_s, 3, 1.25);
        loop(4, u"PI"_s, 4, 1.9, true);
        loop(5, u"PO"_s, 5, 0.1, true);
        loop(6, u"TR"_s, 6, 0.3);
        // Segments 31 to 33 run SF-T1, T1-T2 and T2-SF and close the lap; 40 is the pit lane. No
        // segment touches TR.
        segment(31, 1, 2);
        segment(32, 2, 3);
        segment(33, 3, 1);
        segment(40, 4, 5);
        section(u"S1"_s, 1, 1, 2, 0.5);
        // Same loops as S1, one place later: only the first section on a segment is laid into the
        // lap.
        section(u"S1b"_s, 2, 1, 2, 0.5);
        section(u"S2"_s, 3, 2, 3, 0.75);
        section(u"S3"_s, 4, 3, 1, 0.75);
        section(u"PIT"_s, 5, 4, 5, 0.2);
        // TR to T1 matches no segment; the speed flag gives the section kind T.
        section(u"TRAP"_s, 6, 6, 2, 0.2, true);
        // Spans segments 31 and 32 together, so it equals neither and comes out after the lap and
        // the pit lane.
        section(u"SPLIT"_s, 7, 1, 3, 1.25);
    }
    void define()
    {
        // Held for the whole definition, so a caller that has the lock must let go of it first.
        const QMutexLocker lock(&rig.input.InputLock);
        DefineTrack(module.database().connection(), rig.model, events, TrackModelContext {},
            [this](const QString &line) { logged << line; });
    }
    QStringList sectionTexts() const { return tavrinSectionTexts(rig.model.TrackData); }
    QStringList lineTexts() const
    {
        QStringList texts;
        const TTrackData &track = rig.model.TrackData;
        for (int64_t i = 0; i < track.TimeLines.length(); ++i) {
            const TTimeLine &l = track.TimeLines[i];
            // Example: "T1 804.672 2" is name, metres and loop index; a pit line has " pit" after
            // the distance.
            texts << l.Name + u' ' + QString::number(l.LapDistance, 'f', 3)
                    + (l.Pit ? u" pit"_s : u""_s) + u' ' + QString::number(l.BraskLoopIndex);
        }
        return texts;
    }
    // The rig belongs to a base class and so exists before this member takes its model.
    TavrinTrackEvents events {rig.model};
    QStringList logged;
};

TEST_F(TavrinTrackTest, SequencesGiveLapThenPitThenOtherSections)
{
    // Loop 1 is the control line and loop 4 the pit control line, hence "SF PI" in the check.
    solution(u"[1, 4]"_s);
    layout();
    sequence(1, u"Track"_s, uR"({"31":1,"32":2})"_s);
    sequence(2, u"Pits"_s, uR"({"40":1})"_s);
    define();
    // S1 before S1b on the same loops; S3 lies on segment 33, so it is no remaining section.
    EXPECT_EQ(events.written,
        QStringList({u"S1 SF-T1 "_s, u"S2 T1-T2 "_s, u"PIT PI-PO P"_s, u"TRAP TR-T1 T"_s,
            u"SPLIT SF-T2 "_s}));
    EXPECT_EQ(events.checks, QStringList {u"SF PI"_s});
    EXPECT_EQ(rig.model.TrackData.Sections, 5);
    EXPECT_EQ(rig.model.TrackData.TrackLength, 2.0);
    // 2.0 miles x 1609.344; TrackLength itself keeps the miles.
    EXPECT_DOUBLE_EQ(rig.model.TrackData.LapLengthMetres, 3218.688);
    EXPECT_EQ(rig.model.LiveSessionInfo.TrackLength, 2.0);
    // The alias comes from the section's Description.
    EXPECT_EQ(rig.model.TrackData.SectionList[0].Alias.startsWith(u"about "_s), true);
}

TEST_F(TavrinTrackTest, RebuiltLinesKeepTheirLoopDistances)
{
    solution(u"[1]"_s);
    layout();
    sequence(1, u"Track"_s, uR"({"31":1,"32":2,"33":3})"_s);
    define();
    const QStringList lines = lineTexts();
    // 0.5 and 1.25 miles in metres. With a sequence the loop indexes are filled in; without one
    // they are 0, as SectionsWithoutSequencesChangeOnlyLengthAndLines expects. Places in the list
    // are not compared.
    for (const QString &wanted : {u"SF 0.000 1"_s, u"T1 804.672 2"_s, u"T2 2011.680 3"_s})
        EXPECT_TRUE(lines.contains(wanted))
            << wanted.toStdString() << " in " << lines.join(u", "_s).toStdString();
}

// The loops come filed in their bridge order and the rebuild sorts them by distance: what a car
// crossed before the track was defined stays at the line it crossed.
TEST_F(TavrinTrackTest, CrossingsFollowTheirLinesWhenTheTrackIsDefined)
{
    solution(u"[1, 4]"_s);
    layout();
    define(); // no sequence yet: the timing lines in loop order
    // TR has order 6, so index 5 in loop order. At 0.3 miles it lies before T1 and T2, so sorting
    // by distance has to move it.
    ASSERT_EQ(rig.model.TrackData.TimeLines[5].Name, u"TR"_s);
    struct Crossed
    {
        QString car;
        QString line;
        int32_t elapsed;
    };
    // Car 7 ends on T2 and car 9 crosses T2 too, so that line's log gets two entries; PO, TR and
    // PI get one each.
    const Crossed crossed[] = {{u"7"_s, u"PO"_s, 1000}, {u"7"_s, u"TR"_s, 3000},
        {u"9"_s, u"T2"_s, 4000}, {u"9"_s, u"PI"_s, 4500}, {u"7"_s, u"T2"_s, 5000}};
    {
        // The lock ends with this block because define() below takes it itself.
        const QMutexLocker lock(&rig.input.InputLock);
        for (const Crossed &c : crossed) {
            TCrossingInfo crossing;
            crossing.Number = c.car;
            crossing.TimeLine = c.line;
            crossing.ElapsedTime = c.elapsed;
            crossing.Lap = 1;
            TavrinCrossingOutcome outcome;
            ApplyTavrinCrossing(rig.model, c.car, crossing, std::nullopt, CarSettingsFolders {},
                outcome, [](const QString &step) { FAIL() << step.toStdString(); });
            ASSERT_GE(outcome.line, 0);
        }
    }
    sequence(1, u"Track"_s, uR"({"31":1,"32":2,"33":3})"_s);
    sequence(2, u"Pits"_s, uR"({"40":1})"_s);
    define();

    const SessionModel &model = rig.model;
    // Looks the place up on each call, since the rebuild changes it; -1 means there is no such
    // line.
    const auto lineOf = [&model](const QString &name) {
        for (int32_t i = 0; i < model.TrackData.TimeLines.length(); ++i) {
            if (model.TrackData.TimeLines[i].Name == name)
                return i;
        }
        return -1;
    };
    ASSERT_NE(lineOf(u"TR"_s), 5) << "the rebuild kept the loop order: nothing to follow";
    for (const QString &name : {u"SF"_s, u"T1"_s, u"T2"_s, u"PI"_s, u"PO"_s, u"TR"_s}) {
        const int32_t line = lineOf(name);
        ASSERT_GE(line, 0) << name.toStdString();
        // The crossing logs may end before the last lines; such a line has nothing to compare.
        if (line >= model.LineCrossingList.length())
            continue;
        // The logs are filed by line index, so lines that moved without their logs would show
        // another line's name here.
        for (const TCrossingInfo &c : model.LineCrossingList[line].Crossings)
            EXPECT_EQ(c.TimeLine, name) << "log of line " << line;
    }
    EXPECT_EQ(model.LineCrossingList[lineOf(u"T2"_s)].Crossings.length(), 2);
    const TCompetitorInfo &car = model.LiveCompetitors[FindLiveCar(model, u"7"_s)];
    // Lap 1 is the lap given to each crossing above; its cells are indexed by timing line, as the
    // logs are.
    const DynArray<TCrossingInfo> &cells = car.LapList[1].Crossings;
    for (const Crossed &c : crossed) {
        if (c.car != u"7"_s)
            continue;
        ASSERT_LT(lineOf(c.line), cells.length());
        EXPECT_EQ(cells[lineOf(c.line)].ElapsedTime, c.elapsed) << c.line.toStdString();
    }
    // Car 7 crossed T2 last, at 5000. The stored index has to move with the line.
    EXPECT_EQ(car.Telemetry.LastLineIndex, lineOf(u"T2"_s));
}

// The track temperature is held on its timing line, and the bridge sends it only as it changes
// (a reconnect asks for none): defining the track again keeps each line's reading, and the map
// and the session's track temperature keep showing it.
TEST_F(TavrinTrackTest, ALinesTemperatureStaysWhenTheTrackIsDefinedAgain)
{
    solution(u"[1, 4]"_s);
    layout();
    define();
    const auto lineOf = [this](const QString &name) {
        const TTrackData &track = rig.model.TrackData;
        for (int32_t i = 0; i < track.TimeLines.length(); ++i) {
            if (track.TimeLines[i].Name == name)
                return i;
        }
        return -1;
    };
    ASSERT_EQ(lineOf(u"TR"_s), 5);
    {
        const QMutexLocker lock(&rig.input.InputLock);
        rig.model.TrackData.TimeLines[lineOf(u"TR"_s)].SensorValue = 38.1;
        rig.model.TrackData.TimeLines[lineOf(u"TR"_s)].SensorTime = 45000.5;
    }
    sequence(1, u"Track"_s, uR"({"31":1,"32":2,"33":3})"_s);
    sequence(2, u"Pits"_s, uR"({"40":1})"_s);
    define();
    ASSERT_NE(lineOf(u"TR"_s), 5) << "the line kept its place: nothing to follow";
    // A missing line gives -1, which passes the check above, and the next step indexes with this
    // value.
    ASSERT_GE(lineOf(u"TR"_s), 0);
    const TTimeLine &line = rig.model.TrackData.TimeLines[lineOf(u"TR"_s)];
    // The readings have to come through unchanged, so the doubles are compared exactly.
    EXPECT_EQ(line.SensorValue, 38.1);
    EXPECT_EQ(line.SensorTime, 45000.5);
    // A reading left at its old index would now belong to another line and show a time other than
    // 0.
    for (const TTimeLine &other : rig.model.TrackData.TimeLines) {
        if (other.Name != u"TR"_s) {
            EXPECT_EQ(other.SensorTime, 0) << other.Name.toStdString();
        }
    }
}

// The check text is the control line, then the pit control line. A single id serves as both, and
// braces or spaces around the ids do no harm.
TEST_F(TavrinTrackTest, LapCounterTexts)
{
    struct Case
    {
        QString lapCounter;
        QStringList checks;
    };
    const Case cases[] = {
        {u"[7]"_s, {u"L7 L7"_s}}, // one loop is both lines
        {u"{[1 , 7]}"_s, {u"SF L7"_s}},
        {u"[99]"_s, {}}, // no such loop: the map is not checked
        {u"[x]"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lapCounter.toStdString());
        // Each case inserts the same ids again, so the tables are emptied first.
        sql(u"DELETE FROM TrackSolution"_s);
        sql(u"DELETE FROM Loop"_s);
        sql(u"DELETE FROM Segment"_s);
        sql(u"DELETE FROM Section"_s);
        sql(u"DELETE FROM Sequence"_s);
        events.checks.clear();
        solution(c.lapCounter);
        layout();
        loop(7, u"L7"_s, 7, 1.0);
        // Without a sequence the map check does not run at all, so this row is what lets an empty
        // `checks` speak for the counter text.
        sequence(1, u"Track"_s, uR"({"31":1})"_s);
        define();
        EXPECT_EQ(events.checks, c.checks);
    }
}

// The order of the keys in the text decides, not their values: in the first case 32 stands first
// with value 2, and S2 is laid before S1.
TEST_F(TavrinTrackTest, SegmentOrderTextForms)
{
    struct Case
    {
        QString order;
        QStringList written;
    };
    const Case cases[] = {
        {u"{\n  \"32\": 2,\n  \"31\": 1\n}"_s, {u"S2 T1-T2 "_s, u"S1 SF-T1 "_s}},
        {uR"({"31":1,"77":2,"32":3})"_s, {u"S1 SF-T1 "_s, u"S2 T1-T2 "_s}}, // unknown segment
        // After the failed key its value starts the next key ("1,32"), then "2": no segment.
        {uR"({"x":1,"32":2})"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order.toStdString());
        sql(u"DELETE FROM Loop"_s);
        sql(u"DELETE FROM Segment"_s);
        sql(u"DELETE FROM Section"_s);
        sql(u"DELETE FROM Sequence"_s);
        sql(u"DELETE FROM TrackSolution"_s);
        // A lap section keeps the kind that stood at its place, so nothing of the previous case
        // may remain.
        rig.model.TrackData.SectionList.setLength(0);
        events.written.clear();
        solution(u"[1]"_s);
        loop(1, u"SF"_s, 1, 0);
        loop(2, u"T1"_s, 2, 0.5);
        loop(3, u"T2"_s, 3, 1.25);
        segment(31, 1, 2);
        segment(32, 2, 3);
        segment(33, 3, 1);
        section(u"S1"_s, 1, 1, 2, 0.5);
        section(u"S2"_s, 2, 2, 3, 0.75);
        section(u"S3"_s, 3, 3, 1, 0.75);
        sequence(1, u"Track"_s, c.order);
        define();
        EXPECT_EQ(events.written, c.written);
    }
}

// With neither sequences nor sections the list becomes two sections from SF to itself: S01 of kind
// S, and LAP of kind L with the solution's length, 2.0.
TEST_F(TavrinTrackTest, NoSequenceAndNoSectionGiveTheDefaultLap)
{
    solution(u"[1]"_s);
    loop(1, u"SF"_s, 1, 0);
    rig.model.TrackData.ControlLine = u"SF"_s;
    // Four entries before and two after: the default lap also cuts the list.
    rig.model.TrackData.SectionList.setLength(4);
    define();
    EXPECT_EQ(sectionTexts(), QStringList({u"S01 SF-SF S"_s, u"LAP SF-SF L"_s}));
    EXPECT_EQ(rig.model.TrackData.SectionList[0].Alias, u"S01"_s);
    EXPECT_EQ(rig.model.TrackData.SectionList[1].Length, 2.0);
    EXPECT_EQ(rig.model.TrackData.Sections, 2);
    EXPECT_TRUE(events.checks.isEmpty());
}

// Section rows exist but no sequence lays them out, so the earlier list and control line stay.
TEST_F(TavrinTrackTest, SectionsWithoutSequencesChangeOnlyLengthAndLines)
{
    solution(u"[1]"_s);
    layout();
    rig.model.TrackData.SectionList.setLength(1);
    rig.model.TrackData.SectionList[0].Name = u"OLD"_s;
    rig.model.TrackData.ControlLine = u"OLDLINE"_s;
    define();
    // Only the name is set; the rest is separators around empty lines and an empty kind.
    EXPECT_EQ(sectionTexts(), QStringList {u"OLD - "_s});
    EXPECT_EQ(rig.model.TrackData.ControlLine, u"OLDLINE"_s);
    EXPECT_EQ(rig.model.TrackData.TrackLength, 2.0);
    EXPECT_EQ(lineTexts().size(), 6);
    EXPECT_EQ(lineTexts().at(1), u"T1 804.672 0"_s);
    EXPECT_TRUE(events.checks.isEmpty());
}

TEST_F(TavrinTrackTest, ALongerEarlierListIsCut)
{
    solution(u"[1]"_s);
    layout();
    sequence(1, u"Track"_s, uR"({"31":1})"_s);
    // Longer than the three sections to come; the surplus must be gone by the time of the map
    // check. S2, S3 and PIT are left out because segments exist for their loops, though the
    // sequence names only 31.
    rig.model.TrackData.SectionList.setLength(12);
    rig.model.TrackData.SectionList[0].SectionType = u"C"_s;
    define();
    // The lap section keeps the kind the earlier list had in its place.
    EXPECT_EQ(events.written, QStringList({u"S1 SF-T1 C"_s, u"TRAP TR-T1 T"_s, u"SPLIT SF-T2 "_s}));
}

TEST_F(TavrinTrackTest, WithoutActiveSolutionEverySectionCounts)
{
    sql(u"INSERT INTO TrackSolution (Id, TrackId, Length, Active) VALUES (11, 2, 2.0, 0)"_s);
    loop(1, u"SF"_s, 1, 0);
    loop(2, u"T1"_s, 2, 0.5);
    // A section of solution 12, which has no TrackSolution row, is enough to keep the default lap
    // from replacing the three entries.
    section(u"OTHER"_s, 1, 1, 2, 0.5, false, 12);
    rig.model.TrackData.SectionList.setLength(3);
    define();
    // No sequence of solution -1, and the sections of other solutions: only the lines change.
    EXPECT_EQ(rig.model.TrackData.SectionList.length(), 3);
    EXPECT_EQ(lineTexts().size(), 2);
}

TEST_F(TavrinTrackTest, RowsBeyondTheBoundsAreLeftOutAndLogged)
{
    for (int i = 1; i <= MaxFeedTimingLines + 2; ++i)
        loop(i, u"L%1"_s.arg(i), i, 0.001 * i);
    define();
    EXPECT_EQ(rig.model.TrackData.TimeLines.length(), MaxFeedTimingLines);
    // 258 rows less the bound of 256 leave 2. The text holds the bound as a number, so a change of
    // MaxFeedTimingLines changes this line as well.
    EXPECT_EQ(logged, QStringList {u"DefineTrack: 2 Loop rows left out beyond 256"_s});
}

} // namespace
