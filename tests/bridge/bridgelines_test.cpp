/*
 * Checks how the bridge's text lines are taken apart and what they change. A line is first cut
 * into its kind, type name and JSON text; comment lines then set transfer totals and start times
 * in the progress record, and the end of a timed transfer goes to the log. The remaining tests
 * cover the texts made from data set lists and unknown objects, and the bounded list of type
 * names. Within a comment test the calls share one progress record and one log, so their order
 * matters.
 */
#include "bridge/bridgelines.h"
#include "bridge/bridgelog.h"
#include "bridge/tjson.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// One input line and the three parts expected from it; an empty type or json means that the line
// yields none.
struct LineCase
{
    const char *line;
    TavrinLineKind kind;
    const char *type;
    const char *json;
};

class TavrinLineKinds : public testing::TestWithParam<LineCase>
{ };

TEST_P(TavrinLineKinds, CutsTheLineByHowItBegins)
{
    const LineCase &c = GetParam();
    const TavrinLine line = ClassifyTavrinLine(QString::fromUtf8(c.line));
    EXPECT_EQ(line.kind, c.kind) << c.line;
    EXPECT_EQ(line.type, QString::fromUtf8(c.type)) << c.line;
    EXPECT_EQ(line.json, QString::fromUtf8(c.json)) << c.line;
}

using K = TavrinLineKind;
// The type is the last dotted part before the first colon, and the JSON is all that follows that
// colon: "*a.b.Lap:{\"Note\":\"x:y.z\"}" gives Lap and the whole object, despite the colon and dot
// inside it. Without a colon, as in "*OBJECTTYPES=Tavrin.Weather", the type is still found and the
// JSON is empty.
INSTANTIATE_TEST_SUITE_P(Lines, TavrinLineKinds,
    testing::Values(LineCase {"+a.b.Lap:{\"Id\":1}", K::Plus, "Lap", "{\"Id\":1}"},
        LineCase {"*a.b.Lap:{\"Id\":1}", K::Star, "Lap", "{\"Id\":1}"},
        // Text before the first "*" is dropped.
        LineCase {"xx*a.b.Lap:{}", K::Star, "Lap", "{}"},
        // A "*" or "#Comment" inside a plus object's strings is part of its JSON.
        LineCase {"+a.b.Lap:{\"Note\":\"a*b #Comment Laps sent\"}", K::Plus, "Lap",
            "{\"Note\":\"a*b #Comment Laps sent\"}"},
        LineCase {"*a.b.Lap:{\"Note\":\"x:y.z\"}", K::Star, "Lap", "{\"Note\":\"x:y.z\"}"},
        LineCase {"*a.b.Lap:", K::Star, "Lap", ""},
        LineCase {"#Comment Sending 250 Laps.", K::Comment, "", ""},
        LineCase {"*DATASETS=a.b.c.d.DataSet:[{\"Code\":\"X\"}]", K::DataSets, "DataSet",
            "[{\"Code\":\"X\"}]"},
        LineCase {"*OBJECTTYPES=Tavrin.Weather", K::ObjectTypes, "Weather", ""},
        LineCase {"*TIMINGSETS=a.b:{}", K::TimingSets, "", ""},
        LineCase {"*SERIES=a.b.c.d.Series:{\"Id\":2}", K::Series, "Series", "{\"Id\":2}"},
        LineCase {"Connected to server", K::Other, "", ""}));

class TavrinCommentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Opened with a fixed time, and the tests pass their own times as well, so that logged
        // times can be compared as exact text.
        log.open(dir.path(), u"Tavrin_Debug_"_s, u"banner"_s, start);
    }

    QStringList logLines()
    {
        QFile f(log.fileName());
        f.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Needs an opened log: removeFirst must not be called on an empty list.
        lines.removeFirst(); // the banner
        return lines;
    }

    // Declared before the log, so that it is destroyed after it and the folder outlives the log
    // that writes there.
    QTemporaryDir dir;
    BridgeLog log;
    TavrinProgress progress;
    const QDateTime start {QDate(2024, 5, 1), QTime(12, 0, 0)};
};

TEST_F(TavrinCommentTest, ALapTransferIsCountedFromItsAnnouncementAndTimedOnce)
{
    // A count left from an earlier transfer, which the announcement has to set back to 0.
    progress.LapCount = 7;
    ApplyTavrinComment(u"#Comment Sending 250 Laps."_s, progress, log, start);
    EXPECT_EQ(progress.LapTotal, 250);
    EXPECT_EQ(progress.LapCount, 0);
    EXPECT_EQ(progress.StartGetLaps, start.toMSecsSinceEpoch());

    const QDateTime end = start.addMSecs(2500);
    ApplyTavrinComment(u"#Comment 250 Laps sent"_s, progress, log, end);
    // The first end phrase logged 2500 ms as "2.500s" and set StartGetLaps to 0. With no start
    // time left, this repeat a second later adds no line.
    ApplyTavrinComment(u"#Comment 250 Laps sent"_s, progress, log, end.addSecs(1));
    EXPECT_EQ(logLines(), QStringList {u"#Comment 250 Laps sent took 2.500s. @12:00:02.500"_s});
    EXPECT_EQ(progress.StartGetLaps, 0);
}

TEST_F(TavrinCommentTest, AnnouncementsPickTheirCollection)
{
    // A count that cannot be read gives a total of -1, which keeps it apart from an announced 0.
    ApplyTavrinComment(u"#Comment Sending x Laps."_s, progress, log, start);
    EXPECT_EQ(progress.LapTotal, -1);
    ApplyTavrinComment(u"#Comment Sending 12 SectionTimes."_s, progress, log, start);
    EXPECT_EQ(progress.SectionTimesTotal, 12);
    ApplyTavrinComment(u"#Comment Sending 3 LineCrossings."_s, progress, log, start);
    EXPECT_EQ(progress.LineCrossingsTotal, 3);
    ApplyTavrinComment(u"#Comment Sending 4 Weather."_s, progress, log, start);
    EXPECT_EQ(progress.WeatherTotal, 4);
    ApplyTavrinComment(u"#Comment Sending 9 PitStops."_s, progress, log, start);
    EXPECT_EQ(progress.StartGetPitStops, start.toMSecsSinceEpoch());
    // An end phrase of a collection that is not timed, and any other comment, change nothing.
    ApplyTavrinComment(u"#Comment Flags sent"_s, progress, log, start);
    ApplyTavrinComment(u"#Comment Hello"_s, progress, log, start);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(TavrinCommentTest, AWholeRefreshKeepsItsSentLinesFromStartingATiming)
{
    // A start time other than 0 here marks a whole refresh as running.
    progress.StartGetRefresh = start.toMSecsSinceEpoch();
    // The line reads as an announcement but also holds "sent"; during a whole refresh it sets
    // neither the lap total nor the start time.
    ApplyTavrinComment(u"#Comment Sending 250 Laps. 3 sent"_s, progress, log, start);
    EXPECT_EQ(progress.StartGetLaps, 0);
    EXPECT_EQ(progress.LapTotal, 0);
}

TEST(TavrinDataSets, ListsCodesAndDescribesWhatHasNone)
{
    // An entry with a Code gives that code, and one that is no object gives an empty text.
    // Otherwise the last member describes it by its index and its kind, padded to eight
    // characters: Year is member 1 and a number, hence "1-Number  ".
    EXPECT_EQ(LoadDataSetList(
                  u"[{\"Code\":\"INDY\",\"Name\":\"x\"},{\"Name\":\"Zoë\",\"Year\":2024},7]"_s),
        QStringList({u"INDY"_s, u"1-Number  "_s, QString()}));
    // The last member names the entry; a boolean counts as a literal, as its last test holds.
    EXPECT_EQ(LoadDataSetList(u"[{\"A\":1,\"B\":\"Zoë\"},{\"A\":true},{\"A\":null},{}]"_s),
        QStringList({u"Zoë (1) String  "_s, u"0-Literal "_s, u"0-Null    "_s, u"Object  "_s}));
    // An object in place of the array lists its members' values as text.
    EXPECT_EQ(LoadDataSetList(u"{\"a\":\"One\",\"b\":2}"_s), QStringList({u"One"_s, u"2"_s}));

    EXPECT_EQ(DescribeUnknownObject(u"{\"Id\":1,\"Name\":\"x\"}"_s),
        QStringList({u"Id"_s, u"Name"_s}));
    // In an array, an entry with a Code gets an empty text. The others show the last member's
    // name, where LoadDataSetList shows its string value.
    EXPECT_EQ(DescribeUnknownObject(u"[{\"Code\":\"X\"},{\"Name\":\"x\"}]"_s),
        QStringList({QString(), u"Name (0) String  "_s}));

    // Both JSON that breaks off and a valid value that is neither array nor object throw.
    EXPECT_THROW(LoadDataSetList(u"[1,"_s), EJsonError);
    EXPECT_THROW(LoadDataSetList(u"\"text\""_s), EJsonError);
}

TEST(TavrinObjectTypeList, AddsANameOnceAndRefusesPastItsBounds)
{
    using Added = TavrinObjectTypeList::Added;
    TavrinObjectTypeList list;
    EXPECT_EQ(list.add(u"Lap"_s), Added::New);
    // Names differ by case, so this is a second entry.
    EXPECT_EQ(list.add(u"lap"_s), Added::New);
    EXPECT_EQ(list.add(u"Lap"_s), Added::Known);
    EXPECT_EQ(list.names(), QStringList({u"Lap"_s, u"lap"_s}));

    EXPECT_EQ(list.add(QString(TavrinObjectTypeList::MaxNameLength + 1, u'x')), Added::Refused);
    // Starts at 2 because two names are already held, and so fills the list to exactly MaxNames.
    for (int i = 2; i < TavrinObjectTypeList::MaxNames; ++i)
        ASSERT_EQ(list.add(QString::number(i)), Added::New);
    // This is the list's second refusal, after the name that was too long, and it is reported as
    // RefusedAgain although the cause is now the full list.
    EXPECT_EQ(list.add(u"one more"_s), Added::RefusedAgain);
    // A full list still recognises the names it holds.
    EXPECT_EQ(list.add(u"Lap"_s), Added::Known);
    EXPECT_EQ(list.names().size(), TavrinObjectTypeList::MaxNames);
}

} // namespace
