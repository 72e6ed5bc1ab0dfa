#include "model/timelineremap.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "support/crossinglines.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// One car's crossing at each of the lines named, in that order, 1000 apart.
void crossLines(SessionModel &m, const QStringList &names)
{
    for (const QString &name : names)
        FindOrAddTimeLine(m, name, true);
    for (qsizetype i = 0; i < names.size(); ++i)
        test::FileCrossing(m, u"7"_s, names[i], 1000 * (i + 1));
}

// The lines of the crossings past the line list, which no line reads.
QString crossingsPastTheLines(const SessionModel &m)
{
    QStringList names;
    for (int64_t i = m.TrackData.TimeLines.length(); i < m.LineCrossingList.length(); ++i) {
        for (const TCrossingInfo &c : m.LineCrossingList[i].Crossings)
            names << c.TimeLine;
    }
    return names.join(u", "_s);
}

void removeLine(SessionModel &m, const QString &name)
{
    m.TrackData.TimeLines.remove(FindOrAddTimeLine(m, name, false));
}

// A line gone in one step keeps its crossings past the list; one gone in a later step, while a
// new line comes in, keeps its own beside them.
TEST(TimeLineTables, LinesGoneInTwoStepsKeepTheirCrossingsApart)
{
    SessionModel m;
    crossLines(m, {u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    KeepingLineTablesByName(m, [&m] { removeLine(m, u"B"_s); });
    KeepingLineTablesByName(m, [&m] {
        removeLine(m, u"D"_s);
        TTimeLine first;
        first.Name = u"E"_s;
        m.TrackData.TimeLines.insert(0, first);
    });

    EXPECT_EQ(test::MisfiledCrossings(m).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(m).join(u", "_s).toStdString(), "7 A 1000, 7 C 3000");
    EXPECT_EQ(crossingsPastTheLines(m).toStdString(), "D, B");
}

// A step that keeps the tables inside another moves nothing itself: the outer step holds the
// order from before both.
TEST(TimeLineTables, AStepInsideAnotherLeavesTheMoveToTheOuterOne)
{
    SessionModel m;
    crossLines(m, {u"A"_s, u"B"_s, u"C"_s});
    const int32_t lines = KeepingLineTablesByName(m, [&m] {
        KeepingLineTablesByName(m, [&m] {
            TTimeLine last = m.TrackData.TimeLines[0];
            m.TrackData.TimeLines.remove(0);
            m.TrackData.TimeLines.append(last);
        });
        TTimeLine last = m.TrackData.TimeLines[0];
        m.TrackData.TimeLines.remove(0);
        m.TrackData.TimeLines.append(last);
        return int32_t(m.TrackData.TimeLines.length());
    });

    EXPECT_EQ(lines, 3);
    ASSERT_EQ(FindOrAddTimeLine(m, u"A"_s, false), 1);
    EXPECT_EQ(test::MisfiledCrossings(m).join(u", "_s).toStdString(), "");
    EXPECT_EQ(test::FiledCrossings(m).join(u", "_s).toStdString(), "7 C 3000, 7 A 1000, 7 B 2000");
}

} // namespace

namespace {

TSectionData splitSection(const QString &name, const QString &start, const QString &end)
{
    TSectionData section;
    section.Name = name;
    section.StartLine = start;
    section.EndLine = end;
    section.Length = 0.8;
    section.SectionType = u"S"_s;
    section.StartDistance = -1;
    section.EndDistance = -1;
    return section;
}

// The section names of car 7's lap 1 entries, in their places.
QString lapSections(const SessionModel &m)
{
    QStringList names;
    for (const TSectionTimes &entry : m.LiveCompetitors[0].LapList[1].SectionTimes)
        names << entry.Section + u'=' + QString::number(entry.SectionTime);
    return names.join(u", "_s);
}

} // namespace

// The track editor generates the split sections anew under new names: each is the section that
// ran between the same two lines, so the times filed under the old name follow it through the
// rebuild, and the feed's records under the old name find it.
TEST(SectionTables, ASectionRenamedBetweenTheSameLinesKeepsItsEntries)
{
    SessionModel m;
    m.TrackData.TrackLength = 2.4;
    m.TrackData.ControlLine = u"SF"_s;
    m.TrackData.SectionList = {splitSection(u"S1"_s, u"SF"_s, u"I1"_s),
        splitSection(u"S2"_s, u"I1"_s, u"I2"_s), splitSection(u"S3"_s, u"I2"_s, u"SF"_s)};
    ASSERT_TRUE(BuildTrackModel(m, true, {}));
    crossLines(m, {u"SF"_s, u"I1"_s, u"I2"_s});
    TLapTimes &lap = m.LiveCompetitors[0].LapList[1];
    lap.SectionTimes.setLength(3);
    for (int32_t i = 0; i < 3; ++i) {
        lap.SectionTimes[i].Section = m.TrackData.SectionList[i].Name;
        lap.SectionTimes[i].SectionTime = 100 * (i + 1);
    }
    ASSERT_EQ(lapSections(m).toStdString(), "S1=100, S2=200, S3=300");

    KeepingLineTablesByName(m, [&m] {
        m.TrackData.SectionList = {splitSection(u"S01"_s, u"I2"_s, u"SF"_s),
            splitSection(u"S02"_s, u"SF"_s, u"I1"_s), splitSection(u"S03"_s, u"I1"_s, u"I2"_s)};
        ASSERT_TRUE(BuildTrackModel(m, true, {}));
    });

    QStringList order;
    for (const TSectionData &section : m.TrackData.SectionList)
        order << section.Name;
    EXPECT_EQ(order.join(u", "_s).toStdString(), "S02, S03, S01");
    EXPECT_EQ(lapSections(m).toStdString(), "S02=100, S03=200, S01=300");
    QString renamed;
    EXPECT_EQ(FindKeptSectionIndex(m, u"S3"_s, &renamed), 2);
    EXPECT_EQ(renamed, u"S01"_s);
    EXPECT_EQ(FindKeptSectionIndex(m, u"S03"_s, &renamed), 1);
    EXPECT_EQ(FindKeptSectionIndex(m, u"S9"_s, nullptr), -1);

    // Renamed once more, the feed's first name follows to the newest.
    KeepingLineTablesByName(m, [&m] { m.TrackData.SectionList[0].Name = u"A"_s; });
    EXPECT_EQ(FindKeptSectionIndex(m, u"S1"_s, &renamed), 0);
    EXPECT_EQ(renamed, u"A"_s);
    EXPECT_EQ(lapSections(m).toStdString(), "A=100, S03=200, S01=300");
}
