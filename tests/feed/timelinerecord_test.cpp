/*
 * Feeds $U records to ProcessTimelineMessage on a small track that a $T record built first, and
 * checks line distances, line order, status text and result code. The name marked with * is the
 * start/finish line from which distances count; it is compared with the model's ControlLine and
 * PitControlLine, and a difference asks for a map check. An accepted record is kept in
 * LastTimelineRecord and skipped when it repeats, so tests alter a distance or clear that field to
 * see whether a record was applied. The last test checks that stored crossings move with their
 * lines.
 */
#include "feed/timelinerecord.h"

#include "feed/feedlimits.h"
#include "feed/timegear.h"
#include "feed/trackinforecord.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "trackrecordsupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <initializer_list>
#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::feedRecord;

namespace {

// A $U record for a 1.5-mile track listing the given (name, type, inches)
// triples.
QByteArray timelineRecord(std::initializer_list<std::array<const char *, 3>> lines,
    const char *miles = "1.5", const char *count = nullptr)
{
    // The count field is hexadecimal, so ten lines would be written as a. A count given by the
    // caller goes in unchanged, which lets a test send one that does not fit the lines.
    const QByteArray lineCount = count ? QByteArray(count) : QByteArray::number(lines.size(), 16);
    QByteArray text = feedRecord({"$U", "U", "x", "S1", "", "", miles, lineCount});
    for (const auto &line : lines) {
        for (const char *field : line)
            text += TTimeGear::FieldSeparator + QByteArray(field);
    }
    return text;
}

QStringList lineNames(const SessionModel &model)
{
    QStringList names;
    for (const TTimeLine &line : model.TrackData.TimeLines)
        names << line.Name;
    return names;
}

// A 1.5-mile track built from a $T record: SF at 0, L1 at 804.672 m and L2 at
// 1609.344 m; ControlLine "SF", PitControlLine "SFP" (no line of this track).
class TimelineRecord : public testing::Test
{
protected:
    void SetUp() override
    {
        // A blend line name left in place would add a line to the rebuild, and the list checked
        // below has exactly three.
        model.BlendLine.clear();
        QByteArray track = feedRecord({"$T", "U", "x", "S1", "Oval", "O", "1.5", "3", "S1", "31680",
            "SF", "L1", "S2", "31680", "L1", "L2", "S3", "31680", "L2", "SF"});
        ProcessTrackInfo(model, track, {});
        ASSERT_EQ(lineNames(model), (QStringList {u"SF"_s, u"L1"_s, u"L2"_s}));
    }

    int32_t process(const QByteArray &record)
    {
        return ProcessTimelineMessage(model, record, status);
    }

    TTimeLine &line(const QString &name)
    {
        const int32_t index = FindOrAddTimeLine(model, name, false);
        EXPECT_GE(index, 0) << name.toStdString();
        return model.TrackData.TimeLines[index];
    }

    SessionModel model;
    // Starts as a marker text, so a test can tell a status left alone from one that was emptied or
    // rewritten.
    QString status = u">"_s;
};

struct StartFinishCase
{
    const char *pitControlLine;
    int32_t result;
    const char *status;
};

void PrintTo(const StartFinishCase &c, std::ostream *os)
{
    *os << "PitControlLine " << c.pitControlLine;
}

class TimelineStartFinish : public TimelineRecord,
                            public testing::WithParamInterface<StartFinishCase>
{
};

TEST_P(TimelineStartFinish, MarkedLineIsComparedWithTheModelsLines)
{
    const StartFinishCase &c = GetParam();
    model.TrackData.PitControlLine = QString::fromLatin1(c.pitControlLine);
    // Moved off its place, so that the 804.672 m below (31680 inches times 0.0254) can come from
    // the record alone.
    line(u"L1"_s).LapDistance = 100;

    EXPECT_EQ(process(timelineRecord({{{"SF*", "T", "0"}}, {{"L1", "T", "31680"}}})), c.result);

    EXPECT_DOUBLE_EQ(line(u"L1"_s).LapDistance, 804.672);
    EXPECT_EQ(status, QString::fromLatin1(c.status));
    // Both start/finish names are known (the pit one copied), so the record is kept.
    EXPECT_FALSE(model.TrackData.LastTimelineRecord.isEmpty());
}

// The record marks SF and no pit line, so SF stands for both. Against SFP the pit name differs and
// a map check is asked for; against SF both names agree, and the status reports how far the marked
// line was found from SF.
INSTANTIATE_TEST_SUITE_P(PitLines, TimelineStartFinish,
    testing::Values(StartFinishCase {"SFP", TTimeGear::ResultTrackMapCheck, "SF,SF"},
        StartFinishCase {"SF", 0, "$U SF Line SF found 0 inches from SF."}));

TEST(TimelineRecordTrack, NeedsATrackFromATrackRecord)
{
    // With LastTrackRecord empty or holding just X, the call must return 0 and leave lines and
    // status untouched.
    for (const QString &last : {QString(), u"X"_s}) {
        SessionModel model;
        model.TrackData.LastTrackRecord = last;
        QString status = u">"_s;
        const QByteArray record
            = feedRecord({"$U", "U", "x", "S1", "", "", "1.5", "1", "L1", "T", "100"});
        EXPECT_EQ(ProcessTimelineMessage(model, record, status), 0);
        EXPECT_TRUE(model.TrackData.TimeLines.isEmpty());
        EXPECT_EQ(status, u">"_s);
    }
}

TEST_F(TimelineRecord, RepeatedRecordIsSkipped)
{
    const QByteArray record = timelineRecord({{{"SF*", "T", "0"}}, {{"L1", "T", "31680"}}});
    process(record);
    // Displaces L1 after the record was applied; if the repeat were applied too, the distance
    // would return to 804.672.
    line(u"L1"_s).LapDistance = 5;
    status = u">"_s;
    EXPECT_EQ(process(record), 0);
    EXPECT_DOUBLE_EQ(line(u"L1"_s).LapDistance, 5.0);
    EXPECT_EQ(status, u">"_s);
}

TEST_F(TimelineRecord, NewTrackRecordLetsTheSameTimelineApplyAgain)
{
    const QByteArray record = timelineRecord({{{"SF*", "T", "0"}}, {{"T9", "T", "40000"}}});
    process(record);
    ASSERT_GE(FindOrAddTimeLine(model, u"T9"_s, false), 0);

    // A changed track record rebuilds the lines from its sections: T9 is gone.
    ProcessTrackInfo(model,
        feedRecord({"$T", "U", "x", "S2", "Oval", "O", "1.5", "1", "S1", "95040", "SF", "SF"}),
        {});
    ASSERT_LT(FindOrAddTimeLine(model, u"T9"_s, false), 0);

    // The bytes equal those processed before, so this works only because the new track record made
    // the remembered $U record invalid. 40000 inches are 1016 m.
    process(record);
    EXPECT_DOUBLE_EQ(line(u"T9"_s).LapDistance, 1016.0);
}

TEST_F(TimelineRecord, DistancesCountFromTheControlLine)
{
    // SF lies 12000 inches (304.8 m) into the list; A before it folds to the end of the lap.
    process(timelineRecord({{{"A", "T", "0"}}, {{"SF*", "T", "12000"}}, {{"L1", "T", "40000"}}}));

    EXPECT_DOUBLE_EQ(line(u"SF"_s).LapDistance, 0.0);
    // 40000 - 12000 = 28000 inches, or 711.2 m. For A, -304.8 m plus the lap of 2414.016 m gives
    // 2109.216.
    EXPECT_DOUBLE_EQ(line(u"L1"_s).LapDistance, 711.2);
    EXPECT_DOUBLE_EQ(line(u"A"_s).LapDistance, 2109.216);
    EXPECT_EQ(lineNames(model), (QStringList {u"SF"_s, u"L1"_s, u"L2"_s, u"A"_s}));
    EXPECT_EQ(model.TrackData.ControlLineIndex, 0);
}

TEST_F(TimelineRecord, DistancesFoldIntoOneLap)
{
    // 95040 inches are 1.5 miles, the whole lap. The fold applies above that length and not at it,
    // so E1 sorts last while E2 lands just behind SF.
    process(timelineRecord({{{"E1", "T", "95040"}}, {{"E2", "T", "95041"}}}));
    EXPECT_DOUBLE_EQ(line(u"E1"_s).LapDistance, 2414.016); // exactly one lap stays
    EXPECT_NEAR(line(u"E2"_s).LapDistance, 0.0254, 1e-9); // one inch past the line
    EXPECT_EQ(lineNames(model), (QStringList {u"SF"_s, u"E2"_s, u"L1"_s, u"L2"_s, u"E1"_s}));
}

TEST_F(TimelineRecord, PitLineGoesAfterTheTrackLineAtTheSameDistance)
{
    // Both lines carry type T and lie at 1270 m, and P1 comes first in the record, so neither the
    // type field nor the record's order accounts for the result.
    process(timelineRecord({{{"P1", "T", "50000"}}, {{"L9", "T", "50000"}}}));
    EXPECT_EQ(lineNames(model), (QStringList {u"SF"_s, u"L1"_s, u"L9"_s, u"P1"_s, u"L2"_s}));
}

TEST_F(TimelineRecord, MarkedPitLineAloneNamesBothStartFinishLines)
{
    // SFP has to exist first, since a marked name that the track does not know ends in the
    // not-found status.
    FindOrAddTimeLine(model, u"SFP"_s, true);
    EXPECT_EQ(process(timelineRecord({{{"SFP*", "P", "0"}}})), TTimeGear::ResultTrackMapCheck);
    EXPECT_EQ(status, u"SFP,SFP"_s);

    model.TrackData.ControlLine = u"SFP"_s;
    model.TrackData.PitControlLine = u"SFP"_s;
    // Without this the second call would be skipped as a repeat and return 0 whatever the names
    // are.
    model.TrackData.LastTimelineRecord.clear();
    EXPECT_EQ(process(timelineRecord({{{"SFP*", "P", "0"}}})), 0);
}

TEST_F(TimelineRecord, RecordWithoutMarkedLineAsksForAMapCheck)
{
    // With no marked line both names stay empty, hence the lone comma. The record is not
    // remembered, so a repeat is read again.
    EXPECT_EQ(process(timelineRecord({{{"L1", "T", "31680"}}})), TTimeGear::ResultTrackMapCheck);
    EXPECT_EQ(status, u","_s);
    EXPECT_TRUE(model.TrackData.LastTimelineRecord.isEmpty());
}

TEST_F(TimelineRecord, UnknownMarkedLineIsReportedAndTriedAgain)
{
    model.TrackData.LastTimelineRecord = u"earlier"_s;
    const QByteArray record = timelineRecord({{{"L7", "T", "1000"}}, {{"ZZ*", "T", "0"}}});
    EXPECT_EQ(process(record), 0);
    EXPECT_EQ(status, u"$U SF Line ZZ not found."_s);
    EXPECT_TRUE(model.TrackData.LastTimelineRecord.isEmpty());
    EXPECT_DOUBLE_EQ(line(u"L7"_s).LapDistance, -1.0); // added, no distance set

    status = u">"_s;
    EXPECT_EQ(process(record), 0);
    EXPECT_EQ(status, u"$U SF Line ZZ not found."_s);
}

TEST_F(TimelineRecord, UnreadableNumbersCountAsZeroOrKeepTheLength)
{
    process(timelineRecord({{{"L5", "T", "lots"}}}, "far"));
    EXPECT_DOUBLE_EQ(model.TrackData.TrackLength, 1.5);
    EXPECT_DOUBLE_EQ(line(u"L5"_s).LapDistance, 0.0);

    const qsizetype lines = model.TrackData.TimeLines.length();
    // A count that cannot be read becomes 0, so L6 is not added; with no marked line the result is
    // still a map check.
    EXPECT_EQ(process(timelineRecord({{{"L6", "T", "100"}}}, "1.5", "zz")),
        TTimeGear::ResultTrackMapCheck);
    EXPECT_EQ(model.TrackData.TimeLines.length(), lines);
}

TEST_F(TimelineRecord, BadCountsAndNamelessLinesFailTheRecord)
{
    EXPECT_THROW(process(timelineRecord({{{"L5", "T", "0"}}}, "1.5", "FFFFFFFF")), FeedRecordError);
    EXPECT_THROW(process(timelineRecord({{{"L5", "T", "0"}}}, "1.5", "101")), FeedRecordError);
    // The blank name stands second, so L5 is already in the track when the record fails.
    EXPECT_THROW(process(timelineRecord({{{"L5", "T", "0"}}, {{" ", "T", "0"}}})), FeedRecordError);
    EXPECT_GE(FindOrAddTimeLine(model, u"L5"_s, false), 0); // lines added before the failure stay
}

TEST_F(TimelineRecord, TrackDoesNotGrowBeyondTheLineLimit)
{
    // Each name carries the current length, so it is new and the list grows with each pass; a name
    // found again would keep the loop running forever.
    while (model.TrackData.TimeLines.length() < MaxFeedTimingLines)
        FindOrAddTimeLine(
            model, u"X"_s + QString::number(model.TrackData.TimeLines.length()), true);
    EXPECT_THROW(process(timelineRecord({{{"NEW", "T", "0"}}})), FeedRecordError);
    EXPECT_EQ(model.TrackData.TimeLines.length(), MaxFeedTimingLines);
}

// A reorder of the lines after crossings were stored keeps every crossing
// with its line, in every table indexed by line position.
TEST_F(TimelineRecord, ReorderKeepsStoredCrossingsOnTheirLines)
{
    const QStringList before = lineNames(model);
    TCompetitorInfo car;
    car.Number = u"5"_s;
    for (int lap = 0; lap < 2; ++lap) {
        TLapTimes record;
        record.Lap = lap;
        record.Crossings.setLength(before.size());
        for (int k = 0; k < before.size(); ++k) {
            record.Crossings[k].TimeLine = before[k];
            // The time encodes lap and old line index: L1 has index 1, so in lap 1 it gets 1000 *
            // 2 + 1 = 2001 and can be recognised after the move.
            record.Crossings[k].ElapsedTime = 1000 * (lap + 1) + k;
        }
        car.LapList.append(record);
    }
    // The copy shares its crossing array with the lap. The reorder must keep that sharing, or best
    // lap and lap list would end up with separate arrays.
    car.BestLap = car.LapList[1]; // shares the lap's crossings
    car.Telemetry.LastLineIndex = 2; // L2
    car.Telemetry.TrackLineIndex = 2;
    model.LiveCompetitors.append(car);

    TLapDetails row;
    for (const QString &name : before) {
        TLineCrossings lineCrossings;
        lineCrossings.TimeLine = name;
        model.LineCrossingList.append(lineCrossings);
        row.Lines.append(lineCrossings);
    }
    model.LapDetailList.append(row);
    for (int k = 0; k < before.size(); ++k)
        model.GreenRollingLap.Crossings[k].ElapsedTime = 100 + k;

    // L2 moves before L1 and a new line T1 comes between them.
    process(timelineRecord({{{"SF*", "T", "0"}}, {{"L2", "T", "10000"}}, {{"T1", "T", "20000"}},
        {{"L1", "T", "50000"}}}));
    // 10000, 20000 and 50000 inches are 254, 508 and 1270 m, so L2 goes from index 2 to 1 and L1
    // from 1 to 3, with T1 new at 2.
    ASSERT_EQ(lineNames(model), (QStringList {u"SF"_s, u"L2"_s, u"T1"_s, u"L1"_s}));

    const auto expectOnTheirLines = [this](const DynArray<TCrossingInfo> &crossings) {
        for (int64_t k = 0; k < crossings.length(); ++k) {
            if (!crossings[k].TimeLine.isEmpty()) {
                EXPECT_EQ(crossings[k].TimeLine, model.TrackData.TimeLines[k].Name) << k;
            }
        }
    };
    const TCompetitorInfo &stored = model.LiveCompetitors[0];
    for (const TLapTimes &lap : stored.LapList) {
        expectOnTheirLines(lap.Crossings);
        EXPECT_EQ(lap.Crossings[3].ElapsedTime, 1000 * (lap.Lap + 1) + 1); // L1's crossing
    }
    EXPECT_TRUE(stored.BestLap.Crossings.sharesWith(stored.LapList[1].Crossings));
    // The telemetry holds positions, not names, so both indexes have to follow L2 from 2 to 1.
    EXPECT_EQ(stored.Telemetry.LastLineIndex, 1);
    EXPECT_EQ(stored.Telemetry.TrackLineIndex, 1);
    for (int64_t k = 0; k < model.LineCrossingList.length(); ++k) {
        const QString &name = model.LineCrossingList[k].TimeLine;
        if (!name.isEmpty()) {
            EXPECT_EQ(name, model.TrackData.TimeLines[k].Name) << k;
        }
        const QString &detail = model.LapDetailList[0].Lines[k].TimeLine;
        if (!detail.isEmpty()) {
            EXPECT_EQ(detail, model.TrackData.TimeLines[k].Name) << k;
        }
    }
    // Recognised by time: L1 was given 101 at its old index 1, and L2 was given 102 at index 2.
    EXPECT_EQ(model.GreenRollingLap.Crossings[3].ElapsedTime, 101); // L1's time to line
    EXPECT_EQ(model.GreenRollingLap.Crossings[1].ElapsedTime, 102); // L2's
}

} // namespace
