/*
 * Checks the arithmetic behind the linear map: how gaps between cars become positions along an
 * axis, which fill, edge and label a marker gets, and how a click finds a car. The picture tests
 * fill a SessionModel through the fixture, name a reference car with team() where they want one,
 * call refresh() and read the result back as plain items. Gap sums land in the model's live cars
 * and click areas in the fixture's zones, so both can be checked beside the picture. The
 * single-marker tests go through OneMarker instead, which draws one car with the same model and
 * options.
 */
#include "analysis/linearmap/linearmap.h"

#include "common/daynumber.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// In hex this is 0x00A5FF, so blue is 0, green A5 and red FF.
constexpr TColor Orange = 42495; // $00BBGGRR
constexpr TColor SlowYellow = 0xFFFF;

// A 1020 x 200 picture with u = 30: the axis runs from x = 10 (behind) to 1010 (ahead) with the
// reference car at 510, the axis line at y = 140 and the pit row at y = 170. Every character
// of a text is 10 pixels wide. One timing line, time unit 1 ms.
struct LinearMapFixture
{
    SessionModel model;
    LinearMapOptions options;
    std::vector<THitZone> zones;

    LinearMapFixture()
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.RunType = u"R"_s;
        model.LiveSessionInfo.TrackStatus = u"G"_s;
        TTimeLine line;
        line.Name = u"SF"_s;
        model.TrackData.TimeLines.append(line);
        options.Size = QSize(1020, 200);
        options.U = 30;
        options.NumberHeight = 12;
        options.TextHeightX = 12;
        options.TextWidth = [](const QString &text) { return int32_t(text.size() * 10); };
        // Off by default so that tyre letters play no part; the wet tyre test turns it on again.
        options.TireType = false;
    }

    // A car at the next running-order position with its gap on track to the car ahead.
    int32_t addCar(const QString &number, int32_t gapOnTrack, int64_t lastLine = 95000)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.DisplayNumber = number;
        car.Status = u"Active"_s;
        // The first car gets rank 2, so no car here is rank 1 and the leader colour stays out of
        // the way until a test sets the rank itself.
        car.Rank = int32_t(model.LiveCompetitors.length()) + 2;
        car.GapOnTrack = gapOnTrack;
        car.LastLineElapsed = lastLine;
        car.LapTime = 60000;
        car.Telemetry.CurrentSectionIndex = -1;
        car.CarColor = 0x808080;
        // Taken before the append, so it is the slot the new car is about to fill; the scoreboard
        // entry and the returned value both rely on that.
        const int32_t index = int32_t(model.LiveCompetitors.length());
        car.RunningPosition = index + 1;
        model.LiveCompetitors.append(car);
        model.RunningOrderScoreboard.append(TScoreboard {index, 0});
        model.ViewScoreboard = model.RunningOrderScoreboard;
        // The View side is assigned again on every add. A test that edits ViewSessionInfo must do
        // so after its last addCar, or the edit is lost, and one that changes a live car and needs
        // the change here assigns it once more.
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
        return index;
    }

    // Makes the car with this number the reference. TeamCarInfo is taken from the live record at
    // the moment of the call, so a test that wants a changed status in it edits the car first. An
    // unknown number leaves the team fields as they were.
    void team(const QString &number)
    {
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
            if (model.LiveCompetitors[i].Number == number) {
                model.TeamCarIndex = int32_t(i);
                model.TeamCarInfo = model.LiveCompetitors[i];
            }
        }
    }

    LinearMapPicture refresh(int64_t wallMs = 0)
    {
        // The zones outlive the call as a fixture member, which lets a test look up the click area
        // of a car by its index.
        return RefreshLinearMap(model, options, wallMs, zones);
    }

    // The result points into pic.items, so the picture has to be kept in a variable while it is
    // used. Null means that no marker carries the number.
    static const CarMarker *markerOf(const LinearMapPicture &pic, const QString &number)
    {
        for (const LinearMapItem &item : pic.items) {
            if (item.kind == LinearMapItem::Kind::Marker && item.marker.Number == number)
                return &item.marker;
        }
        return nullptr;
    }
};

// team() is not called, so there is no number to append and the caption ends in the blank after
// "Car".
TEST(LinearMapGaps, WithoutReferenceTheCaptionNamesNoCarAndThePictureIsDrawn)
{
    LinearMapFixture f;
    f.addCar(u"5"_s, 0);
    f.model.ViewScoreboard.setLength(1); // no standings, no team car
    const LinearMapPicture pic = f.refresh();
    EXPECT_TRUE(pic.drawn);
    EXPECT_EQ(pic.caption, u"Linear Map - Car "_s);
}

TEST(LinearMapGaps, ReferenceOutsideTheRunningOrderLeavesEveryGapAsItWas)
{
    LinearMapFixture f;
    f.addCar(u"5"_s, 0);
    const int32_t other = f.addCar(u"7"_s, 4000);
    // There are only two cars, so position 9 matches no place in the running order and the sum has
    // nowhere to start.
    f.model.LiveCompetitors[0].RunningPosition = 9;
    // A value the sum could not produce here: with a gap of 4000, a recalculation would show up as
    // something other than 77.
    f.model.LiveCompetitors[other].LinearMapGap = 77;
    f.team(u"5"_s);
    const LinearMapPicture pic = f.refresh();
    EXPECT_EQ(f.model.LiveCompetitors[other].LinearMapGap, 77);
    EXPECT_EQ(pic.R, 1000); // one second
}

// Gaps of 5 s are on offer, 15 s for the whole round, but without a last line none of them may
// count. The half span falls back to 1000 ms, the label follows it, and the gaps are written as 0.
TEST(LinearMapGaps, NoUsableCrossingsShowOneSecondEitherSide)
{
    LinearMapFixture f;
    for (const QString &n : {u"1"_s, u"2"_s, u"3"_s})
        f.addCar(n, 5000);
    for (int64_t i = 0; i < 3; ++i)
        f.model.LiveCompetitors[i].Telemetry.LastLineIndex = -1;
    const LinearMapPicture pic = f.refresh();
    EXPECT_EQ(pic.R, 1000);
    EXPECT_EQ(pic.scaleText, u"1s"_s);
    EXPECT_EQ(f.model.LiveCompetitors[1].LinearMapGap, 0);
}

TEST(LinearMapGaps, GapsSumRoundTheRunningOrderAndWrapIntoTheHalfLap)
{
    // Lap of gaps: 6 s + 6 s + 8 s = 20 s, so R = 10 s and s = 500 px / 10 s.
    LinearMapFixture f;
    // The reference has the newest crossing, 100000. The default 95000 of the next two cars is 5 s
    // older and still counts, while 30000 is 70 s older. The 8000 here is the gap that closes the
    // round, so it belongs to the lap but not to the sums of cars 2 and 3.
    f.addCar(u"1"_s, 8000, 100000);
    const int32_t b = f.addCar(u"2"_s, 6000);
    const int32_t c = f.addCar(u"3"_s, 6000);
    const int32_t stale = f.addCar(u"4"_s, 3000, 30000); // crossed over a minute ago
    f.team(u"1"_s);
    const LinearMapPicture pic = f.refresh();
    EXPECT_EQ(pic.R, 10000);
    EXPECT_EQ(f.model.LiveCompetitors[b].LinearMapGap, 6000);
    EXPECT_EQ(f.model.LiveCompetitors[c].LinearMapGap, 12000);
    EXPECT_EQ(f.model.LiveCompetitors[stale].LinearMapGap, 12000); // adds nothing
    EXPECT_EQ(f.model.LiveCompetitors[0].LinearMapGap, 0);
    // 0.6 R behind: drawn at its gap; 1.2 R behind: drawn 0.8 R ahead.
    EXPECT_EQ(LinearMapFixture::markerOf(pic, u"2"_s)->Centre.x(), 510 - 300);
    EXPECT_EQ(LinearMapFixture::markerOf(pic, u"3"_s)->Centre.x(), 510 + 400);
    EXPECT_EQ(pic.caption, u"Linear Map - Car 1"_s);
    // Zones are indexed like LiveCompetitors, not by running position. The area reaches 4 px to
    // each side of the marker's centre at (210, 140).
    EXPECT_EQ(f.zones[size_t(b)].Nr, u"2"_s);
    EXPECT_EQ(f.zones[size_t(b)].Zone, QRect(QPoint(206, 136), QPoint(214, 144)));
}

TEST(LinearMapGaps, RangeAcrossTheEndOfTheSpanGivesTwoBands)
{
    // R = 30 s; a range 20 s to 40 s behind reaches 10 s past the behind end.
    LinearMapFixture f;
    // Two gaps of 30 s make a round of 60 s, half of it on either side of the reference.
    f.addCar(u"1"_s, 30000, 100000);
    f.addCar(u"2"_s, 30000);
    f.team(u"1"_s);
    f.options.Ranges.push_back(TTimeRange {20000, 40000, u"Window"_s, 0xFF});
    const LinearMapPicture pic = f.refresh();
    ASSERT_EQ(pic.R, 30000);
    std::vector<QRect> bands;
    for (const LinearMapItem &item : pic.items) {
        if (item.kind == LinearMapItem::Kind::Band)
            bands.push_back(item.band);
    }
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].left(), 0);
    // QRect::right() is the last pixel inside, so one is added to get the edge. 20 s of 30 s on
    // 500 px is 333 px. The part beyond 30 s comes back at the other end: 40 s behind is the same
    // place as 20 s ahead. Both bands run on to the picture's border, 10 px past the axis ends.
    EXPECT_EQ(bands[0].right() + 1, 510 - 333); // 20 s behind
    EXPECT_EQ(bands[1].left(), 510 + 333); // 20 s ahead
    EXPECT_EQ(bands[1].right() + 1, 1020);
}

TEST(LinearMapGaps, CloseCarsStepAwayFromTheAxisAndWrapAtTheLimit)
{
    // s = 0.5 px per ms: cars 10 ms apart stand 5 px apart, closer than u.
    LinearMapFixture f;
    // All gaps together are only 60 ms, so the half span is held at its 1000 ms minimum, which
    // gives the 0.5 px per ms.
    f.addCar(u"1"_s, 0, 100000);
    for (int i = 2; i <= 7; ++i)
        f.addCar(QString::number(i), 10);
    f.team(u"1"_s);
    const LinearMapPicture pic = f.refresh();
    std::vector<int32_t> rows;
    for (int i = 1; i <= 7; ++i)
        rows.push_back(LinearMapFixture::markerOf(pic, QString::number(i))->Centre.y());
    // Each car too close to the one before moves up by 30 px: 140, 110, 80, 50, 20. The next step
    // would be -10, outside the picture, so car 6 starts again on the axis.
    EXPECT_EQ(rows, (std::vector<int32_t> {140, 110, 80, 50, 20, 140, 110}));
}

TEST(LinearMapGaps, ReverseDirectionPutsTheMinusLabelAtTheAheadEnd)
{
    for (const bool reverse : {false, true}) {
        LinearMapFixture f;
        f.addCar(u"1"_s, 0, 100000);
        f.team(u"1"_s);
        f.options.ReverseDirection = reverse;
        const LinearMapPicture pic = f.refresh();
        QString atAhead;
        for (const LinearMapItem &item : pic.items) {
            // x = 510 is the middle, so this picks the label of the right-hand end.
            if (item.kind == LinearMapItem::Kind::Text && item.from.x() > 510)
                atAhead = item.text;
        }
        EXPECT_EQ(atAhead, reverse ? u"-1s"_s : u"+1s"_s);
    }
}

// Both spellings of the status count as being in the pit. The gaps do not set the x here: the
// first pit car stands at the middle and the next one 30 px to its left.
TEST(LinearMapMarkers, PitCarsSitInThePitRowOneUnitApart)
{
    LinearMapFixture f;
    f.addCar(u"1"_s, 0, 100000);
    f.addCar(u"2"_s, 1000);
    f.addCar(u"3"_s, 1000);
    f.team(u"1"_s);
    f.model.LiveCompetitors[1].Status = u"In Pit"_s;
    f.model.LiveCompetitors[2].Status = u"IN PIT"_s;
    f.options.PitColor = 0x00FF00;
    const LinearMapPicture pic = f.refresh();
    EXPECT_EQ(LinearMapFixture::markerOf(pic, u"2"_s)->Centre, QPoint(510, 170));
    EXPECT_EQ(LinearMapFixture::markerOf(pic, u"3"_s)->Centre, QPoint(480, 170));
    EXPECT_EQ(LinearMapFixture::markerOf(pic, u"2"_s)->Fill, ColorToArgb(0x00FF00, 200));
}

TEST(LinearMapMarkers, TeamCarInThePitKeepsTheTeamColour)
{
    LinearMapFixture f;
    f.addCar(u"1"_s, 0, 100000);
    f.addCar(u"2"_s, 1000);
    // The status goes in before team(), so that TeamCarInfo and the View copy both describe a car
    // in the pit.
    f.model.LiveCompetitors[1].Status = u"IN PIT"_s;
    f.model.ViewCompetitors = f.model.LiveCompetitors;
    f.team(u"2"_s);
    f.options.TeamCarColor = Orange;
    const LinearMapPicture pic = f.refresh();
    EXPECT_EQ(LinearMapFixture::markerOf(pic, u"2"_s)->Fill, ColorToArgb(Orange, 200));
}

// The radii fit three quarters of the height: 7 gives 5.25 and so 5, 24 gives 18, and 22 gives
// 16.5, which goes to the even 16. The last case also shows that a radius of 16 still gets 16
// corners while 18 gets 32.
TEST(LinearMapMarkers, RadiusAndCornersFollowTheNumberFont)
{
    struct Case
    {
        int32_t height;
        int32_t radius;
        int32_t corners;
    };
    for (const Case c : {Case {7, 5, 8}, Case {24, 18, 32}, Case {22, 16, 16}}) {
        EXPECT_EQ(LinearMapMarkerRadius(c.height), c.radius) << c.height;
        EXPECT_EQ(CircleVertexCount(c.radius), c.corners) << c.height;
    }
}

// Draws a single car at a chosen point, without the gap sums or the layout of other cars. The car
// is passed in separately, so a test can change its own record without touching the model.
struct OneMarker : LinearMapFixture
{
    // Must agree with the Size and U that the base fixture puts into the options, since draw()
    // passes both.
    LinearMapAxis axis = LinearMapLayout(QSize(1020, 200), 30, false, false);
    LinearMarkerState state;

    LinearMarker draw(const TCompetitorInfo &car, QPoint at = QPoint(300, 140), int64_t ms = 0)
    {
        // Each draw starts from the same cursor, so repeated draws within one test do not push a
        // pit car along.
        state.pitCursor = axis.C;
        return LinearMapMarker(model, car, at, options, axis, ms, state);
    }
};

TEST(LinearMapMarkers, WetTyresUnderTireTypeGetAnAquaThickEdge)
{
    OneMarker f;
    f.addCar(u"1"_s, 0);
    TCompetitorInfo car = f.model.LiveCompetitors[0];
    car.Tire = u"W"_s;
    f.options.TireType = true;
    const LinearMarker m = f.draw(car);
    // Colours are in blue, green, red order, so 0xFFFF00 is full blue and green: aqua, not yellow.
    EXPECT_EQ(m.marker.Edge, ColorToArgb(0xFFFF00, 200));
    EXPECT_TRUE(m.marker.Switches.showEdge);
}

// The flash follows the wall time within each second: slow colour from 0 to 599 ms, white from 600
// to 999. So 2599 counts as 599 and is on, 1700 counts as 700 and is off. White is not the car's
// own colour, which is 0x808080.
TEST(LinearMapMarkers, SlowCarInSectionFlashesWithTheFlashRate)
{
    OneMarker f;
    f.addCar(u"1"_s, 0);
    TLapTimes reference;
    TSectionTimes section;
    section.SectionTime = 10000;
    reference.SectionTimes.append(section);
    f.model.GreenRollingLap = reference;
    f.model.ViewSessionInfo.StartTime = 1;
    // 100 s of session less the last line at 1000 ms gives 99 s, far over the reference section of
    // 10000 ms.
    f.model.ViewSessionInfo.ElapsedSeconds = 100;
    TCompetitorInfo car = f.model.LiveCompetitors[0];
    car.Telemetry.CurrentSectionIndex = 0;
    car.Telemetry.LastLineTime = 1000; // 99 s in a 10 s section
    f.options.HighlightSlowCarsInSection = true;
    f.options.SlowCar = SlowYellow;
    for (const int64_t ms : {0, 599, 1000, 2599}) {
        const LinearMarker m = f.draw(car, QPoint(300, 140), ms);
        EXPECT_EQ(m.marker.Fill, ColorToArgb(SlowYellow, 200)) << ms;
    }
    for (const int64_t ms : {600, 999, 1700}) {
        const LinearMarker m = f.draw(car, QPoint(300, 140), ms);
        EXPECT_EQ(m.marker.Fill, ColorToArgb(0xFFFFFF, 200)) << ms;
    }
}

// An alert changes only the off phase of the flash: red instead of white. It counts while its mark
// is set, its value is 0 and its age is below three of the car's laps.
TEST(LinearMapMarkers, AFreshAlertFlashesASlowCarRed)
{
    OneMarker f;
    f.addCar(u"1"_s, 0);
    TLapTimes reference;
    TSectionTimes section;
    section.SectionTime = 10000;
    reference.SectionTimes.append(section);
    f.model.GreenRollingLap = reference;
    f.model.ViewSessionInfo.StartTime = 1;
    f.model.ViewSessionInfo.ElapsedSeconds = 100;
    f.model.ViewSessionInfo.TimeUnit = 1;
    TCompetitorInfo car = f.model.LiveCompetitors[0];
    car.Telemetry.CurrentSectionIndex = 0;
    car.Telemetry.LastLineTime = 1000;
    car.LapTime = 90000; // 3 laps: 270 s
    f.options.HighlightSlowCarsInSection = true;
    f.options.SlowCar = SlowYellow;
    // A whole second, so that adding 100 ms falls in the on phase and adding 700 ms in the off
    // phase.
    const int64_t now = QDateTime(QDate(2026, 12, 16), QTime(14, 0)).toMSecsSinceEpoch();
    const double day = toDayNumber(QDateTime::fromMSecsSinceEpoch(now));
    car.AlertMark = 1;
    // (seconds before now, alert value, red expected): fresh under 270 s, stale after, value set.
    const struct
    {
        int seconds;
        double value;
        bool red;
    } cases[] = {{200, 0, true}, {269, 0, true}, {271, 0, false}, {200, 1.5, false}};
    for (const auto &c : cases) {
        // Day numbers count days, hence the division by the 86400 seconds of a day. The 700 ms
        // added for the off phase do not change a verdict: 269.7 s is still under 270 and 271.7 s
        // is still over.
        car.AlertTimeStamp = day - c.seconds / 86400.0;
        car.AlertValue = c.value;
        const LinearMarker off = f.draw(car, QPoint(300, 140), now + 700); // the off phase
        const LinearMarker on = f.draw(car, QPoint(300, 140), now + 100);
        EXPECT_EQ(off.marker.Fill, ColorToArgb(c.red ? 0x0000FF : 0xFFFFFF, 200)) << c.seconds;
        EXPECT_EQ(on.marker.Fill, ColorToArgb(SlowYellow, 200)) << c.seconds;
        EXPECT_EQ(LinearMapAlertFresh(car, 1, now), c.red) << c.seconds;
    }
    // Without the mark even a time stamp of this very moment is not fresh.
    car.AlertMark = 0;
    car.AlertTimeStamp = day;
    EXPECT_FALSE(LinearMapAlertFresh(car, 1, now));
}

TEST(LinearMapMarkers, LabelOnlyInsideThePictureAndLeaderColourForRankOne)
{
    OneMarker f;
    f.addCar(u"1"_s, 0);
    TCompetitorInfo car = f.model.LiveCompetitors[0];
    car.Rank = 1;
    f.options.Leader = Orange;
    // A marker centred on the left border gets no number; the same car at x = 300 does.
    EXPECT_FALSE(f.draw(car, QPoint(0, 140)).marker.ShowNumber);
    const LinearMarker inside = f.draw(car, QPoint(300, 140));
    EXPECT_TRUE(inside.marker.ShowNumber);
    EXPECT_EQ(inside.marker.Fill, ColorToArgb(Orange, 200));
}

TEST(LinearMapOptions, TransparencyAndRangesAsEntered)
{
    EXPECT_EQ(LinearMapCarAlpha(50), 128); // 127.5 to even
    EXPECT_EQ(LinearMapCarAlpha(100), 255);
    // 10 percent of 255 is 25.5, which goes to the even 26.
    EXPECT_EQ(LinearMapCarAlpha(10), 26); // no lower bound here
    // Entered the wrong way round; the two ends are swapped, not rejected.
    const TTimeRange r = OrderedTimeRange(TTimeRange {30000, 10000, QString(), 0});
    EXPECT_EQ(r.StartTime, 10000);
    EXPECT_EQ(r.EndTime, 30000);
}

TEST(LinearMapOptions, ClicksHitZonesBordersIncludedNeverAnEmptyOne)
{
    // Zone 0 keeps the default QRect, which is empty but has its corner at (0, 0). That is why the
    // click at exactly this point is tried.
    std::vector<THitZone> zones(3);
    zones[1].Zone = QRect(QPoint(100, 50), QPoint(110, 60));
    zones[2].Zone = QRect(QPoint(700, 50), QPoint(710, 60));
    const QSize client(1000, 200);
    EXPECT_EQ(LinearMapHit(zones, QPoint(110, 60), client, false), 1);
    EXPECT_EQ(LinearMapHit(zones, QPoint(0, 0), client, false), -1); // zone 0 is empty
    // Missed: tried once more half a width further on.
    EXPECT_EQ(LinearMapHit(zones, QPoint(215, 55), client, false), 2);
    EXPECT_EQ(LinearMapHit(zones, QPoint(600, 55), client, false), 1);
}

} // namespace
