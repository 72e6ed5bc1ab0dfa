/*
 * Checks how loops, sections, a track header and heartbeats end up in the session data when the
 * functions that apply them are called directly on freshly made data. Loops and sections go
 * through a find-or-add step that hands back an index into the model's list, so a second call with
 * a known name updates the same entry. At the list's bound a new entry raises FeedRecordError,
 * while a known one can still be updated. The heartbeat part turns a tick count into a day number,
 * a scaled time of day, a text and elapsed seconds.
 */
#include "bridge/tavrintrackobjects.h"
#include "bridge/tavrinweatherobjects.h"
#include "feed/feedlimits.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

// The model side of the track layout and clock objects, without the bridge: what a loop makes
// of its timing line, a section of its track section, and a heartbeat of the session clock.

namespace {

// Fills in only the name and id. The flags and the distance keep their defaults, so each test sets
// just the members it is about.
TavrinLoopLine tavrinLoop(const QString &name, int32_t id)
{
    TavrinLoopLine loop;
    loop.name = name;
    loop.id = id;
    return loop;
}

// The value handed back is the line's index in TimeLines. The distance arrives in miles and is
// stored in metres: 1.25 * 1609.344 = 2011.68.
TEST(TavrinLoopLine, TakesDistanceIdFlagsAndTrackLine)
{
    SessionModel model;
    TavrinLoopLine loop = tavrinLoop(u"T2"_s, 7);
    loop.distanceFromSF = 1.25;
    loop.isOnline = true;
    loop.isInPit = false;
    ASSERT_EQ(RegisterTavrinLoop(model, loop), 0);
    const TTimeLine &line = model.TrackData.TimeLines[0];
    EXPECT_DOUBLE_EQ(line.LapDistance, 2011.68);
    EXPECT_EQ(line.BraskLoopIndex, 7);
    EXPECT_TRUE(line.Active);
    EXPECT_FALSE(line.Pit);
    EXPECT_EQ(line.TrackLine, u"T2"_s);

    // A pit loop gets no track line; without a distance it keeps the unknown one.
    TavrinLoopLine pit = tavrinLoop(u"PI2"_s, 8);
    pit.isInPit = true;
    ASSERT_EQ(RegisterTavrinLoop(model, pit), 1);
    EXPECT_TRUE(model.TrackData.TimeLines[1].Pit);
    EXPECT_EQ(model.TrackData.TimeLines[1].TrackLine, QString());
    EXPECT_EQ(model.TrackData.TimeLines[1].LapDistance, -1.0);

    // A loop without a name gives -1 and adds no line, so the count stays at the two registered
    // above.
    EXPECT_EQ(RegisterTavrinLoop(model, tavrinLoop(QString(), 9)), -1);
    EXPECT_EQ(model.TrackData.TimeLines.length(), 2);
}

// Names that differ only in case are separate lines, unlike section names. The third call finds
// "L2" again at index 0 and overwrites its loop index, 1 becoming 3.
TEST(TavrinLoopLine, NamesCompareExactly)
{
    SessionModel model;
    EXPECT_EQ(RegisterTavrinLoop(model, tavrinLoop(u"L2"_s, 1)), 0);
    EXPECT_EQ(RegisterTavrinLoop(model, tavrinLoop(u"l2"_s, 2)), 1);
    EXPECT_EQ(RegisterTavrinLoop(model, tavrinLoop(u"L2"_s, 3)), 0);
    EXPECT_EQ(model.TrackData.TimeLines[0].BraskLoopIndex, 3);
}

// A set flag moves the pit line name to the latest loop that claims it. A takes all three names, B
// then takes only the pit entry, and C changes none of them.
TEST(TavrinLoopLine, TheLastClaimNamesThePitLines)
{
    SessionModel model;
    auto claim = [&](const QString &name, bool pitIn, bool pitOut, bool pitCounter) {
        TavrinLoopLine loop = tavrinLoop(name, 1);
        loop.isPitIn = pitIn;
        loop.isPitOut = pitOut;
        loop.isPitCounter = pitCounter;
        RegisterTavrinLoop(model, loop);
    };
    claim(u"A"_s, true, true, true);
    claim(u"B"_s, true, false, false);
    claim(u"C"_s, false, false, false); // a false flag clears nothing
    EXPECT_EQ(model.PitInLine, u"B"_s);
    EXPECT_EQ(model.PitOutLine, u"A"_s);
    EXPECT_EQ(model.TrackData.PitControlLine, u"A"_s);
}

// The list is filled to MaxFeedTimingLines with distinct names first, so that the next unknown
// name is the one that goes over the bound.
TEST(TavrinLoopLine, ALineBeyondTheBoundIsRefused)
{
    SessionModel model;
    for (int i = 0; i < MaxFeedTimingLines; ++i)
        RegisterTavrinLoop(model, tavrinLoop(u"L%1"_s.arg(i), i));
    TavrinLoopLine extra = tavrinLoop(u"EXTRA"_s, 999);
    extra.isPitIn = true;
    EXPECT_THROW(RegisterTavrinLoop(model, extra), FeedRecordError);
    EXPECT_EQ(model.TrackData.TimeLines.length(), MaxFeedTimingLines);
    // The refused loop claimed the pit entry, yet the name is still the one a model has when no
    // loop has claimed it: the refusal must come before any part of the record is applied.
    EXPECT_EQ(model.PitInLine, u"PI"_s);
    // A line that exists still takes its loop.
    TavrinLoopLine known = tavrinLoop(u"L3"_s, 1234);
    EXPECT_EQ(RegisterTavrinLoop(model, known), 3);
    EXPECT_EQ(model.TrackData.TimeLines[3].BraskLoopIndex, 1234);
}

TavrinSectionValues tavrinSection(const QString &name, double miles = 0.5)
{
    TavrinSectionValues values;
    values.name = name;
    values.length = miles;
    return values;
}

// Joins name and alias with a slash, so that one comparison covers both along with the order of
// the sections. An empty alias leaves a trailing slash, as in "S2/".
QStringList tavrinSectionNames(const SessionModel &model)
{
    QStringList names;
    for (const TSectionData &section : model.TrackData.SectionList)
        names << section.Name + u'/' + section.Alias;
    return names;
}

// A section is looked up by name or alias, and the name it was found by replaces the stored one.
// Index 0 starts as "s1", is matched by "S1", and is last matched through its alias "Turn one",
// which then becomes its name too.
TEST(TavrinSectionModel, FoundInAnyCaseOrByAliasAndRenamed)
{
    SessionModel model;
    TavrinSectionValues first = tavrinSection(u"s1"_s);
    first.description = u"Turn one"_s;
    EXPECT_EQ(ApplyTavrinSection(model, first), 0);
    EXPECT_EQ(ApplyTavrinSection(model, tavrinSection(u"S2"_s)), 1);
    EXPECT_EQ(model.TrackData.Sections, 2);

    TavrinSectionValues upper = tavrinSection(u"S1"_s, 0.75);
    upper.description = u"Another alias"_s; // an alias once set is kept
    EXPECT_EQ(ApplyTavrinSection(model, upper), 0);
    // The section's length is kept in the unit it was sent in, unlike the distances of its ends,
    // which are converted to metres.
    EXPECT_EQ(model.TrackData.SectionList[0].Length, 0.75);
    EXPECT_EQ(ApplyTavrinSection(model, tavrinSection(u"Turn one"_s)), 0);
    EXPECT_EQ(tavrinSectionNames(model), QStringList({u"Turn one/Turn one"_s, u"S2/"_s}));
}

// The letters depend on the two ends, the two flags and what the section held before. P appears
// when an end is a pit loop and the section is no lap section, S for a lap section, and T when
// speed is used.
TEST(TavrinSectionModel, KindLetters)
{
    const TavrinSectionLoop pitIn {u"PI"_s, 1.9, true};
    const TavrinSectionLoop pitOut {u"PO"_s, 0.1, true};
    const TavrinSectionLoop track {u"T1"_s, 0.5, false};
    struct Case
    {
        const char *what;
        TavrinSectionLoop entry;
        TavrinSectionLoop exit;
        bool lapSection;
        bool useSpeed;
        QString before;
        QString after;
    };
    // A second pass must not double letters, so PT stays PT. Letters that no longer hold are
    // dropped, so PT becomes S, while a C already there is kept and gives CP.
    const Case cases[] = {
        {"lap section with speed between pit loops", pitIn, pitOut, true, true, u"P"_s, u"ST"_s},
        {"pit section with speed", pitIn, pitOut, false, true, QString(), u"PT"_s},
        {"the same again", pitIn, pitOut, false, true, u"PT"_s, u"PT"_s},
        {"one pit end", track, pitOut, false, false, u"C"_s, u"CP"_s},
        {"lap section on the track", track, track, true, false, u"PT"_s, u"S"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SessionModel model;
        // The section is put in place under the name the values carry, so the call updates it and
        // has an earlier SectionType to work from.
        model.TrackData.SectionList.setLength(1);
        model.TrackData.SectionList[0].Name = u"X"_s;
        model.TrackData.SectionList[0].SectionType = c.before;
        TavrinSectionValues values = tavrinSection(u"X"_s);
        values.entry = c.entry;
        values.exit = c.exit;
        values.lapSection = c.lapSection;
        values.useSpeed = c.useSpeed;
        ApplyTavrinSection(model, values);
        EXPECT_EQ(model.TrackData.SectionList[0].SectionType, c.after);
    }
}

// With no entry loop given, the start keeps its empty name and zero distance while the end is
// still filled in: 0.5 miles * 1609.344 = 804.672 metres.
TEST(TavrinSectionModel, ALoopNotYetKnownLeavesItsEndAsItWas)
{
    SessionModel model;
    TavrinSectionValues values = tavrinSection(u"S1"_s);
    values.exit = TavrinSectionLoop {u"T1"_s, 0.5, false};
    ApplyTavrinSection(model, values);
    const TSectionData &section = model.TrackData.SectionList[0];
    EXPECT_EQ(section.StartLine, QString());
    EXPECT_EQ(section.StartDistance, 0.0);
    EXPECT_EQ(section.EndLine, u"T1"_s);
    EXPECT_DOUBLE_EQ(section.EndDistance, 804.672);

    // Sending the same section again once the entry loop is known completes the missing end: 0.25
    // miles gives 402.336 metres.
    values.entry = TavrinSectionLoop {u"SF"_s, 0.25, false};
    ApplyTavrinSection(model, values);
    EXPECT_EQ(model.TrackData.SectionList[0].StartLine, u"SF"_s);
    EXPECT_DOUBLE_EQ(model.TrackData.SectionList[0].StartDistance, 402.336);
}

// The bound counts entries whether or not they have a name. "NEW" matches none of them and is
// refused, but "s5" still finds "S5" at index 5.
TEST(TavrinSectionModel, ASectionBeyondTheBoundIsRefused)
{
    SessionModel model;
    model.TrackData.SectionList.setLength(MaxFeedSections);
    model.TrackData.SectionList[5].Name = u"S5"_s;
    EXPECT_THROW(ApplyTavrinSection(model, tavrinSection(u"NEW"_s)), FeedRecordError);
    EXPECT_EQ(model.TrackData.SectionList.length(), MaxFeedSections);
    EXPECT_EQ(ApplyTavrinSection(model, tavrinSection(u"s5"_s, 0.3)), 5);
}

// A member that was not set leaves the model's value alone, so the name "Old" survives. Type 0
// makes the track an oval and type 1 clears that again. The length is kept as sent and also in
// metres: 2.5 * 1609.344 = 4023.36.
TEST(TavrinTrackHeader, SetsWhatWasSent)
{
    SessionModel model;
    model.TrackData.TrackName = u"Old"_s;
    model.TrackData.IsOval = false;
    TavrinTrackHeader header;
    header.trackType = 0;
    header.trackLength = 2.5;
    ApplyTavrinTrackHeader(model, header);
    EXPECT_TRUE(model.TrackData.IsOval);
    EXPECT_EQ(model.TrackData.TrackLength, 2.5);
    EXPECT_DOUBLE_EQ(model.TrackData.LapLengthMetres, 4023.36);
    EXPECT_EQ(model.TrackData.TrackName, u"Old"_s);
    header.trackType = 1;
    header.shortName = u"RIV"_s;
    header.timeZoneOffset = -5;
    ApplyTavrinTrackHeader(model, header);
    EXPECT_FALSE(model.TrackData.IsOval);
    EXPECT_EQ(model.TrackData.Venue, u"RIV"_s);
    EXPECT_EQ(model.TrackData.TimeZoneOffset, -5);
}

// 2024-06-15 00:00:00 as bridge ticks, and as a date-time.
constexpr int64_t tavrinJune15Ticks = 17184096000000000;
// Day numbers count from 1899-12-30, which puts 1970-01-01 at 25569. The ticks are 100 ns steps
// from 1970: 17184096000000000 / 10^7 / 86400 = 19889 days, and 25569 + 19889 = 45458.
constexpr double tavrinJune15 = 45458.0;

// FeedTOD is the milliseconds since midnight times the time unit, with a unit of 0 counted as 1.
// Ninety minutes are 5400000 ms, hence 54000000 at unit 10. ElapsedSeconds stays in seconds
// whatever the unit, and is 0 when the start lies ahead or is not after 1970.
TEST(TavrinHeartBeatClock, Cases)
{
    struct Case
    {
        const char *what;
        int64_t ticks;
        int32_t timeUnit;
        double start;
        double now;
        int64_t timeOfDay;
        QString text;
        double elapsed;
    };
    const int64_t ninetyMinutes = 5400LL * 10000000LL;
    const Case cases[] = {
        {"midnight", tavrinJune15Ticks, 1, 0, tavrinJune15, 0, u"0"_s, 0},
        {"ninety minutes on, tenths", tavrinJune15Ticks + ninetyMinutes, 10, tavrinJune15,
            45458.0625, 54000000, u"1:30:00"_s, 5400},
        {"before the start", tavrinJune15Ticks, 1, tavrinJune15 + 0.5, tavrinJune15, 0, u"0"_s, 0},
        {"start not after 1970", tavrinJune15Ticks + ninetyMinutes, 1, 25569, 45458.0625, 5400000,
            u"1:30:00"_s, 0},
        {"no time unit", tavrinJune15Ticks + ninetyMinutes, 0, 0, 45458.0625, 5400000, u"1:30:00"_s,
            0},
        // 23:29:47.9719998: a double of the ticks rounds up to the next millisecond; the text
        // rounds to whole seconds
        {"whole milliseconds", tavrinJune15Ticks + 845879719998, 1, 0,
            tavrinJune15 + 84587.9719998 / 86400, 84587971, u"23:29:48"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSessionInfo info;
        info.TimeUnit = c.timeUnit;
        info.StartDateTime = c.start;
        ApplyTavrinHeartBeat(info, c.ticks);
        EXPECT_DOUBLE_EQ(info.TimeOfDay, c.now);
        EXPECT_EQ(info.FeedTOD, c.timeOfDay);
        EXPECT_EQ(info.TimeOfDayText, c.text);
        EXPECT_NEAR(info.ElapsedSeconds, c.elapsed, 1e-3);
    }
}

} // namespace
