/*
 * Checks the session model's start values and the operations that take it back to an idle state:
 * resetting the live header, clearing the field and deleting one car. Small builders make a car or
 * a running session, a test calls one operation and then looks both at what changed and at what
 * had to stay. Several tests depend on sharing: copying a record shares its arrays and objects, so
 * a change through one holder can be seen through another, while resizing an array separates it.
 */
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TCompetitorInfo car(const char *number)
{
    TCompetitorInfo c;
    c.Number = QString::fromLatin1(number);
    return c;
}

TEST(SessionModel, StartsWithTheProgramDefaults)
{
    const SessionModel m;
    // With no cars yet there is no valid index; 0 would name the first place of the field.
    EXPECT_EQ(m.TeamCarIndex, -1);
    EXPECT_EQ(m.TowThreshold, 70000);
    EXPECT_FALSE(m.TowFilter);
    // Commas stand at both ends as well, so a search for ,T1, finds that entry and does not stop
    // at T1T.
    EXPECT_EQ(m.TowTimeLines, QStringLiteral(",SF,SFT,T1,T1T,BS,T3,T3T,FS,"));
    EXPECT_EQ(m.MaxLapTime, 1200000);
    EXPECT_EQ(m.LapsToAverage, 3);
    EXPECT_EQ(m.YellowLapsToAverage, 1);
    EXPECT_TRUE(m.DatabaseLogging);
    EXPECT_TRUE(m.ShowMinutes);
    EXPECT_EQ(m.LiveSectionsDigits, 4);
    EXPECT_EQ(m.PitLaneSection, QStringLiteral("L2"));
    EXPECT_EQ(m.PitInLine, QStringLiteral("PI"));
    EXPECT_EQ(m.BlendLine, QStringLiteral("PO"));
    EXPECT_EQ(m.PitInCommitLine, QStringLiteral("PIC"));
    EXPECT_EQ(m.PitLaneSectionIndex, -1);
    // A fresh board is not empty: entry 0 is a placeholder, so the cars' places start at index 1.
    for (const TArrayOfScoreboard *board :
        {&m.OverallScoreboard, &m.BestTimeScoreboard, &m.QualifyingScoreboard,
            &m.BestValidLapScoreboard, &m.LineOrderScoreboard, &m.LastLapScoreboard,
            &m.TrackOrderScoreboard, &m.PitLaneScoreboard, &m.RunningOrderScoreboard})
        EXPECT_EQ(board->length(), 1);
    // The view starts on the overall board's own array, not on a copy with equal content.
    EXPECT_TRUE(m.ViewScoreboard.sharesWith(m.OverallScoreboard));
}

// A header in the middle of a session, with everything the reset must keep.
SessionModel runningSession(int32_t timeUnit, const QString &series)
{
    // The values differ from those the reset writes, so a field left alone cannot pass for one
    // that was reset.
    SessionModel m;
    TSessionInfo &s = m.LiveSessionInfo;
    s.Title = QStringLiteral("Grand Prix");
    s.EventName = QStringLiteral("Round 4");
    s.RunType = QStringLiteral("R");
    s.Series = series;
    s.Decimals = 3;
    s.AmbTemp = 71.5;
    s.WindDirection = QStringLiteral("NW");
    s.AlertTheshold = 5;
    s.SessionCode = QStringLiteral("R1");
    s.TrackStatus = QStringLiteral("G");
    s.PrevTrackStatus = QStringLiteral("Y");
    s.StateText = QStringLiteral("Running");
    s.TimeToGoText = QStringLiteral("0:12:00");
    s.RunNr = 7;
    s.LeaderCurrentLap = 42;
    s.LapsToGo = 18;
    s.GreenTime = 1234.5;
    s.StartDateTime = 46000.5;
    s.Int144 = 9;
    s.Int1149 = 3;
    s.TimeUnit = timeUnit;
    TClassLeader cls;
    cls.Name = QStringLiteral("GTP");
    m.ClassList.append(cls);
    return m;
}

TEST(ResetSessionInfo, PutsTheHeaderIntoTheWaitingState)
{
    // Unit 0 and a null series are inputs the reset replaces, with 1 and the text Series; the next
    // test shows that a usable unit and name stay.
    SessionModel m = runningSession(0, QString());
    ResetSessionInfo(m);
    const TSessionInfo &s = m.LiveSessionInfo;
    EXPECT_EQ(s.TimeUnit, 1);
    EXPECT_EQ(s.Series, QStringLiteral("Series"));
    EXPECT_EQ(s.TrackStatus, QStringLiteral("U"));
    EXPECT_EQ(s.PrevTrackStatus, QStringLiteral("U"));
    EXPECT_EQ(s.StateText, QStringLiteral("Waiting to Begin"));
    EXPECT_EQ(s.TimeToGoText, QStringLiteral("0"));
    EXPECT_EQ(s.TimeOfDayText, QStringLiteral("0:00:00"));
    EXPECT_EQ(s.ElapsedText, QStringLiteral("0:00:00"));
    EXPECT_TRUE(s.SessionCode.isEmpty());
    EXPECT_EQ(s.RunNr, 0);
    EXPECT_EQ(s.LeaderCurrentLap, 0);
    EXPECT_EQ(s.LapsToGo, 0);
    EXPECT_EQ(s.GreenTime, 0.0);
    EXPECT_EQ(s.StartDateTime, 0.0);
    EXPECT_EQ(s.Int144, 1);
    EXPECT_EQ(s.Int1149, -1);
    EXPECT_EQ(m.ClassList.length(), 0);

    EXPECT_EQ(s.Title, QStringLiteral("Grand Prix"));
    EXPECT_EQ(s.EventName, QStringLiteral("Round 4"));
    EXPECT_EQ(s.RunType, QStringLiteral("R"));
    EXPECT_EQ(s.Decimals, 3);
    EXPECT_EQ(s.AmbTemp, 71.5);
    EXPECT_EQ(s.WindDirection, QStringLiteral("NW"));
    EXPECT_EQ(s.AlertTheshold, 5);
}

TEST(ResetSessionInfo, KeepsATenthMillisecondUnitAndANamedSeries)
{
    SessionModel m = runningSession(10, QStringLiteral("Pro Series"));
    ResetSessionInfo(m);
    EXPECT_EQ(m.LiveSessionInfo.TimeUnit, 10);
    EXPECT_EQ(m.LiveSessionInfo.Series, QStringLiteral("Pro Series"));
}

TEST(ClearCompetitors, EmptyFieldLeavesThePlaceholdersOnly)
{
    SessionModel m;
    // The entries beyond the placeholder must go, length 3 to 1, while entry 0 keeps its content.
    // BestTimeScoreboard below is the opposite case: it has lost its placeholder and must get one
    // back.
    m.OverallScoreboard.setLength(3);
    m.OverallScoreboard[0].CompetitorIndex = -7; // placeholder content stays as it is
    m.BestTimeScoreboard = {};
    m.ClassList.append(TClassLeader {});

    ClearCompetitors(m);

    EXPECT_EQ(m.LiveCompetitors.length(), 0);
    ASSERT_EQ(m.OverallScoreboard.length(), 1);
    EXPECT_EQ(m.OverallScoreboard[0].CompetitorIndex, -7);
    EXPECT_EQ(m.BestTimeScoreboard.length(), 1);
    EXPECT_EQ(m.ClassList.length(), 0);
}

TEST(ClearCompetitors, ReleasesOwnedObjectsWithoutPullingThemFromCopies)
{
    SessionModel m;
    TCompetitorInfo c = car("7");
    c.CarImage = std::make_shared<CarNumberImage>();
    c.CurrentLapTelemetry = std::make_shared<TelemetrySampleList>();
    // Samples are needed here, because an emptied list could not be told from one that never held
    // any.
    c.CurrentLapTelemetry->samples.resize(3);
    c.LapList.setLength(2);
    c.LapList[1].TelemetryList = std::make_shared<TelemetrySampleList>();
    c.LapList[1].TelemetryList->samples.resize(2);
    c.LapRecord6648.TelemetryList = std::make_shared<TelemetrySampleList>();
    m.LiveCompetitors.append(c);
    m.LiveCompetitors.append(car("8")); // no objects at all: nothing to release
    // The record copy shares the telemetry list and the lap array with car 0, so both have a
    // second holder when the field is cleared.
    m.TeamCarInfo = m.LiveCompetitors[0];
    const std::shared_ptr<TelemetrySampleList> heldByCopy = m.TeamCarInfo.CurrentLapTelemetry;

    // Copying the array shares its buffer, so the laps can still be reached once LiveCompetitors
    // is empty.
    const TLapTimesArray laps = m.LiveCompetitors[0].LapList;
    ClearCompetitors(m);

    EXPECT_EQ(m.LiveCompetitors.length(), 0);
    // The team car copy still points at the list; it is emptied, not freed.
    ASSERT_TRUE(heldByCopy);
    EXPECT_TRUE(heldByCopy->samples.empty());
    // The lap list buffer is shared, so its slot is cleared for every holder.
    EXPECT_FALSE(laps[1].TelemetryList);
}

TEST(DeleteCompetitor, LaterCarsMoveDownOnePlace)
{
    SessionModel m;
    m.LiveCompetitors.append(car("1"));
    m.LiveCompetitors.append(car("22"));
    m.LiveCompetitors.append(car("333"));
    auto image = std::make_shared<CarNumberImage>();
    // Comparing shared pointers tests identity, so the check at the end shows whether car 333
    // brought its own image from index 2 to index 1 or was left with the deleted car's.
    m.LiveCompetitors[2].CarImage = image;
    m.LiveCompetitors[1].CarImage = std::make_shared<CarNumberImage>();

    DeleteCompetitor(m, 1);

    ASSERT_EQ(m.LiveCompetitors.length(), 2);
    EXPECT_EQ(m.LiveCompetitors[0].Number, QStringLiteral("1"));
    EXPECT_EQ(m.LiveCompetitors[1].Number, QStringLiteral("333"));
    // The moved car keeps its own objects.
    EXPECT_EQ(m.LiveCompetitors[1].CarImage, image);
}

TEST(DeleteCompetitor, LastIndexAndBadIndex)
{
    SessionModel m;
    m.LiveCompetitors.append(car("1"));
    m.LiveCompetitors.append(car("2"));
    DeleteCompetitor(m, 1);
    ASSERT_EQ(m.LiveCompetitors.length(), 1);
    EXPECT_EQ(m.LiveCompetitors[0].Number, QStringLiteral("1"));

    // One car is left, so index 1 is now just past the end; the call throws and takes nothing out.
    EXPECT_THROW(DeleteCompetitor(m, 1), RangeError);
    EXPECT_THROW(DeleteCompetitor(m, -1), RangeError);
    EXPECT_EQ(m.LiveCompetitors.length(), 1);
}

TEST(LapCopies, ShareSectionListsWithTheCarsLapList)
{
    TCompetitorInfo c = car("5");
    c.LapList.setLength(3);
    c.LapList[2].SectionTimes.setLength(4);
    c.BestLap = c.LapList[2];

    // A section time that arrives after the copy shows in the best lap too.
    c.LapList[2].SectionTimes[1].SectionTime = 31250;
    EXPECT_EQ(c.BestLap.SectionTimes[1].SectionTime, 31250);

    // Resizing through the copy gives the copy its own list.
    c.BestLap.SectionTimes.setLength(5);
    c.BestLap.SectionTimes[1].SectionTime = 1;
    // Still 31250 and length 4: the car's own list saw neither the write of 1 nor the growth to 5.
    EXPECT_EQ(c.LapList[2].SectionTimes[1].SectionTime, 31250);
    EXPECT_EQ(c.LapList[2].SectionTimes.length(), 4);

    // A record copy (the team car) shares the car's lap list itself.
    TCompetitorInfo copy = c;
    // Index access does not separate a shared array as setLength does, so this write reaches c as
    // well.
    copy.LapList[1].LapTime = 90000;
    EXPECT_EQ(c.LapList[1].LapTime, 90000);
}

} // namespace
