/*
 * Checks how cars become markers on the track map: who is shown, where, in what shape and colour,
 * and in what drawing order. Markers builds a small straight-line map and a session; tests add
 * cars to the live list, which is copied to the view, and then change the view that the drawing
 * code reads. DrawCar handles one car, DrawCars a whole running order, and RefreshMapCars places
 * the cars before drawing them. DrawCarState carries data from car to car, such as the
 * side-by-side count, the caption and the post-pit bands, so one pass shares one state.
 */
#include "analysis/trackmap/carmarkers.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace vantrel;

namespace {

constexpr TColor LightYellow = 0x80FFFF; // $00BBGGRR
constexpr int64_t OnPhase = 1'702'000'000'100; // wall clock in the first half of a second

// Marker colours carry the default car alpha.
Argb markerArgb(TColor colour, int32_t alpha = 191)
{
    // The default alpha of 191 is 0xBF, the leading byte of colours written out in full below,
    // such as 0xBFFF0000. TColor holds blue in the high byte and ARGB holds red there, so the two
    // notations read in opposite order.
    return ColorToArgb(colour, alpha);
}

// A race on a 1,000 m lap drawn along the screen row y = 500 (track point i at x = i) with a
// 200 m pit lane on row 700; the car font is 12 pixels high, so markers have half size 9, and
// "XX" is 10 pixels at one pixel per metre.
struct Markers
{
    SessionModel model;
    CarMarkerOptions options;
    std::vector<QPoint> track;
    std::vector<QPoint> pit;
    MapClock clock {0, OnPhase, 45000.0};

    Markers()
    {
        // Runs to 1000 inclusive, giving 1001 points, so that a distance in metres is also the
        // index of its point.
        for (int i = 0; i <= 1000; ++i)
            track.push_back(QPoint(i, 500));
        for (int i = 0; i <= 200; ++i)
            pit.push_back(QPoint(i, 700));
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.TrackStatus = QStringLiteral("G");
        s.RunType = QStringLiteral("R");
        // The track length is kept in miles; dividing by 1609.344 makes the lap exactly 1,000 m.
        model.TrackData.TrackLength = 1000 / 1609.344;
        model.TrackData.SSections = 1;
        TTimeLine line;
        line.Name = QStringLiteral("SF");
        model.TrackData.TimeLines.append(line);
        model.DefaultCarColor = LightYellow;
        // The options point into this object's own vectors. A copied or moved Markers would still
        // point at the vectors of the old one, so it has to stay where it was built.
        options.TrackScreenPoints = &track;
        options.PitScreenPoints = &pit;
        options.CarTextHeight = 12;
        options.TextWidthXX = 10;
        options.MapScale = 1;
        options.BufferSize = QSize(2000, 1000);
        view();
    }

    void view()
    {
        // Replaces the view with the live data. A test that alters live cars after adding them, as
        // the post-pit test does, has to call this again before drawing.
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
    }

    // Returns the car's index in the list, which the other helpers take. The default rank of 5
    // keeps a car from being drawn as the leader.
    int32_t addCar(const QString &number, double distance, int32_t rank = 5,
        const QString &status = QStringLiteral("Active"))
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Rank = rank;
        car.Status = status;
        car.MapDistance = distance;
        car.MapDisplayDistance = distance;
        car.CarColor = LightYellow;
        // -1 means the car is in no section yet; the post-pit test sets a real index because its
        // bands depend on it.
        car.Telemetry.CurrentSectionIndex = -1;
        const int32_t c = int32_t(model.LiveCompetitors.append(car));
        view();
        return c;
    }

    // Gives the view's car, the one that is drawn. DrawCar also writes to it, and some tests read
    // its status back through here.
    TCompetitorInfo &car(int32_t c) { return model.ViewCompetitors[c]; }

    // The one marker car c gets, or none.
    std::optional<CarMarker> marker(int32_t c, bool *numberDrawn = nullptr)
    {
        std::vector<CarMarker> markers;
        // A new state for each call, so nothing carries over from a car drawn earlier.
        DrawCarState state;
        // The return value is not whether a marker was added: a pace car under green returns true
        // and adds none. The two results are therefore handed back separately.
        const bool drawn = DrawCar(model, c, options, clock, state, markers);
        if (numberDrawn)
            *numberDrawn = drawn;
        if (markers.empty())
            return std::nullopt;
        return markers.front();
    }

    TArrayOfScoreboard order(const std::vector<int32_t> &cars)
    {
        TArrayOfScoreboard board;
        // Position 1 is at index 1 of a scoreboard, so an unused entry has to fill index 0.
        board.append(TScoreboard {});
        for (int32_t c : cars)
            board.append(TScoreboard {c, 0});
        return board;
    }
};

std::vector<QString> numbers(const std::vector<CarMarker> &markers)
{
    std::vector<QString> out;
    for (const CarMarker &m : markers)
        out.push_back(m.Number);
    return out;
}

} // namespace

TEST(CarMarkers, WhichCarsAreShown)
{
    struct Case
    {
        const char *name;
        std::function<void(Markers &, int32_t)> setup;
        bool shown;
    };
    const Case cases[] = {
        {"active car", {}, true},
        {"finished car",
            [](Markers &m, int32_t c) { m.car(c).Status = QStringLiteral("Finished"); }, false},
        {"track cold",
            [](Markers &m, int32_t) { m.model.ViewSessionInfo.TrackStatus = QStringLiteral("C"); },
            false},
        {"track cold, shown when cold",
            [](Markers &m, int32_t) {
                // The same cold status as in the case before, so the option alone accounts for the
                // car being shown.
                m.model.ViewSessionInfo.TrackStatus = QStringLiteral("C");
                m.options.DisplayWhenTrackCold = true;
            },
            true},
        {"no track status",
            [](Markers &m, int32_t) { m.model.ViewSessionInfo.TrackStatus.clear(); }, true},
        {"post-pit placeholder",
            [](Markers &m, int32_t c) { m.car(c).Number = QStringLiteral("PPS"); }, false},
        {"pit car", [](Markers &m, int32_t c) { m.car(c).Status = QStringLiteral("In Pit"); },
            true},
        {"pit car with pit cars hidden",
            [](Markers &m, int32_t c) {
                m.car(c).Status = QStringLiteral("In Pit");
                m.options.HidePitCars = true;
            },
            false},
        {"no sections", [](Markers &m, int32_t) { m.model.TrackData.SSections = 0; }, false},
        {"inactive while the leader is past lap 1",
            [](Markers &m, int32_t) {
                m.options.HideInactive = true;
                m.model.ViewSessionInfo.LeaderCurrentLap = 2;
            },
            false},
        {"pace cars off",
            [](Markers &m, int32_t c) {
                m.car(c).Number = QStringLiteral("PC1");
                // Pace cars disappear under green in any case. Yellow makes sure that it is the
                // option that hides this one.
                m.model.ViewSessionInfo.TrackStatus = QStringLiteral("Y");
                m.options.ShowPaceCars = false;
            },
            false},
    };
    for (const Case &c : cases) {
        Markers m;
        const int32_t car = m.addCar(QStringLiteral("5"), 100);
        // Cases without a setup hold an empty function, and calling that would throw.
        if (c.setup)
            c.setup(m, car);
        EXPECT_EQ(m.marker(car).has_value(), c.shown) << c.name;
    }
}

TEST(CarMarkers, PaceCarIsASmallRedCircleGoneUnderGreen)
{
    Markers m;
    const int32_t pc = m.addCar(QStringLiteral("PC1"), 100);
    // The map starts under green, where a pace car gets no marker, so the status has to change
    // first.
    m.model.ViewSessionInfo.TrackStatus = QStringLiteral("Y");
    bool drawn = false;
    const std::optional<CarMarker> marker = m.marker(pc, &drawn);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(marker->Shape, MarkerShape::Circle);
    EXPECT_EQ(marker->HalfSize, 4); // 9 div 2
    EXPECT_EQ(marker->Fill, 0xBFFF0000u);
    EXPECT_EQ(marker->Edge, 0xBFFFFF00u);
    EXPECT_FALSE(marker->ShowNumber);
    EXPECT_FALSE(marker->Switches.flash || marker->Switches.showEdge || marker->Switches.blinkEdge);

    m.model.ViewSessionInfo.TrackStatus = QStringLiteral("G");
    EXPECT_FALSE(m.marker(pc, &drawn));
    // No marker was added, yet the call still returns true.
    EXPECT_TRUE(drawn);
}

TEST(CarMarkers, ShapeAndColourCascade)
{
    struct Case
    {
        const char *name;
        std::function<void(Markers &, int32_t)> setup;
        MarkerShape shape;
        int32_t half;
        Argb fill;
        Argb edge;
        // Left out in most cases, which then expect no shown edge; the tyre cases set it.
        bool showEdge = false;
    };
    const Case cases[] = {
        {"plain car", {}, MarkerShape::Circle, 9, markerArgb(LightYellow), markerArgb(Colors::Black)},
        {"leader", [](Markers &m, int32_t c) { m.car(c).Rank = 1; }, MarkerShape::Diamond, 10,
            markerArgb(0x00FFFF), markerArgb(Colors::Black)},
        {"lapped race car under Highlight Slow Cars",
            [](Markers &m, int32_t c) {
                // Being a lap down is not enough by itself for the grey box; the option has to be
                // on as well.
                m.options.HighlightSlowCars = true;
                m.car(c).LapsDown = 1;
            },
            MarkerShape::Box, 9, markerArgb(0x808080), markerArgb(Colors::Black)},
        {"tyre type alternate",
            [](Markers &m, int32_t c) {
                // The tyre shows in the edge and leaves the fill alone: alternate gives red
                // (0x0000FF, as red is the low byte), primary gives black, and in both cases the
                // edge is switched on.
                m.options.TireType = true;
                m.car(c).Tire = QStringLiteral("A");
            },
            MarkerShape::Circle, 9, markerArgb(LightYellow), markerArgb(0x0000FF), true},
        {"tyre type primary",
            [](Markers &m, int32_t c) {
                m.options.TireType = true;
                m.car(c).Tire = QStringLiteral("P");
            },
            MarkerShape::Circle, 9, markerArgb(LightYellow), markerArgb(Colors::Black), true},
        {"pit car", [](Markers &m, int32_t c) { m.car(c).Status = QStringLiteral("In Pit"); },
            MarkerShape::Circle, 9, markerArgb(0xFFFF00), markerArgb(Colors::Black)},
        {"special number without its own colour",
            [](Markers &m, int32_t c) { m.car(c).Number = QStringLiteral("X9"); },
            MarkerShape::Circle, 9, markerArgb(0x0000FF), markerArgb(Colors::White)},
        {"team car highlighted",
            [](Markers &m, int32_t c) {
                m.options.HighlightTeamCar = true;
                // The team car is recognised by its number, so copying this car's number is enough
                // to make it the team car.
                m.model.TeamCarInfo.Number = m.car(c).Number;
            },
            MarkerShape::Circle, 9, markerArgb(0x00FF00), markerArgb(Colors::Black)},
        {"pit car of a race with a yellow pit stop",
            [](Markers &m, int32_t c) {
                // An ordinary pit car is filled with cyan, 0xFFFF00 in this byte order. With the
                // status, the string and the option set together, the fill becomes yellow and the
                // edge dark red.
                m.car(c).Status = QStringLiteral("In Pit");
                m.car(c).String4464 = QStringLiteral("YC");
                m.options.HighlightYellowPitStop = true;
            },
            MarkerShape::Circle, 9, markerArgb(0x00FFFF), markerArgb(0x0000BF)},
    };
    for (const Case &c : cases) {
        Markers m;
        const int32_t car = m.addCar(QStringLiteral("5"), 100);
        if (c.setup)
            c.setup(m, car);
        const std::optional<CarMarker> marker = m.marker(car);
        // Stops the test before the marker is read, since the lines below would otherwise use an
        // empty optional.
        ASSERT_TRUE(marker) << c.name;
        EXPECT_EQ(marker->Shape, c.shape) << c.name;
        EXPECT_EQ(marker->HalfSize, c.half) << c.name;
        EXPECT_EQ(marker->Fill, c.fill) << c.name;
        EXPECT_EQ(marker->Edge, c.edge) << c.name;
        EXPECT_EQ(marker->Switches.showEdge, c.showEdge) << c.name;
    }
}

TEST(CarMarkers, SideBySideCarsFanOutAndTheFrontCarResetsTheCount)
{
    // Running order 1 .. 7; the cars in positions 2 to 6 run within "XX" (10 m) of each other.
    Markers m;
    // Positions 2 to 6 are 4 m apart, inside the 10 m limit. The leader is 200 m ahead of them and
    // the last car 184 m behind, so both keep their own point.
    const double distances[] = {500, 300, 296, 292, 288, 284, 100};
    std::vector<int32_t> cars;
    for (int p = 0; p < 7; ++p) {
        cars.push_back(m.addCar(QString::number(p + 1), distances[p]));
        m.car(cars.back()).RunningPosition = p + 1;
    }
    m.model.RunningOrderScoreboard = m.order(cars);
    m.options.SideBySide = true;

    std::vector<CarMarker> markers;
    DrawCarState state;
    // Goes from the last car to the first with one shared state, because each car's angle depends
    // on how many cars were counted before it.
    for (int p = 6; p >= 0; --p)
        DrawCar(m.model, cars[size_t(p)], m.options, m.clock, state, markers);
    ASSERT_EQ(markers.size(), 7u);
    // Turned about the track point 10 m behind: +60 degrees, -60, none, +60, then the front
    // car of the group (200 m behind the leader) keeps its point.
    const QPoint expected[] = {QPoint(100, 500), QPoint(279, 509), QPoint(283, 491),
        QPoint(292, 500), QPoint(291, 509), QPoint(300, 500), QPoint(500, 500)};
    for (size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(markers[i].Centre, expected[i]) << markers[i].Number.toStdString();
    // Had the count stayed above 0, the next group of cars would start at the wrong angle.
    EXPECT_EQ(state.SideBySideCounter, 0);
}

TEST(CarMarkers, NumberOnlyInsideTheBuffer)
{
    struct Case
    {
        double distance;
        bool number;
    };
    // Track point 0 lies on the left border column.
    for (const Case &c : {Case {0, false}, Case {1, true}, Case {400, true}}) {
        Markers m;
        // Seven pixels a character makes the text 14 wide, so its left edge lies 7 to the left of
        // the centre.
        m.options.textWidth = [](const QString &text) { return int32_t(text.size()) * 7; };
        const int32_t car = m.addCar(QStringLiteral("42"), c.distance);
        bool drawn = true;
        const std::optional<CarMarker> marker = m.marker(car, &drawn);
        ASSERT_TRUE(marker);
        EXPECT_EQ(drawn, c.number) << c.distance;
        EXPECT_EQ(marker->ShowNumber, c.number) << c.distance;
        if (c.number) {
            // The top is half the font height of 12 above the row, 500 - 6 = 494. At distance 1
            // the text starts at -6, so it is the centre that has to lie inside the buffer, not
            // the text.
            EXPECT_EQ(marker->TextTopLeft, QPoint(int(c.distance) - 7, 494));
            EXPECT_EQ(marker->TextColour, 0xFF000000u); // black on the light car colour
        }
    }
}

TEST(CarMarkers, PitCarStandsInThePitLane)
{
    Markers m;
    const int32_t car = m.addCar(QStringLiteral("5"), 900, 5, QStringLiteral("In Pit"));
    m.car(car).MapDisplayDistance = 120.7;
    // The fraction is cut off, not rounded: 120.7 gives point 120. The marker also uses the
    // display distance, not the 900 the car was added with.
    EXPECT_EQ(m.marker(car)->Centre, QPoint(120, 700));
    m.car(car).MapDisplayDistance = 5000; // past the end of the pit lane: its last point
    EXPECT_EQ(m.marker(car)->Centre, QPoint(200, 700));
    // A distance that is not a number cannot be turned into a point, so the car is left out
    // without an error.
    m.car(car).MapDisplayDistance = std::nan("");
    EXPECT_FALSE(m.marker(car));

    // The options point to this vector, so the drawing code sees an empty pit lane at once. That
    // raises an exception, where a bad distance only dropped the marker.
    m.pit.clear();
    std::vector<CarMarker> markers;
    DrawCarState state;
    EXPECT_THROW(DrawCar(m.model, car, m.options, m.clock, state, markers), std::exception);
}

TEST(CarMarkers, OvalQualifierOutOfTimeIsSentToThePit)
{
    struct Case
    {
        const char *qualifying;
        double elapsedSeconds;
        const char *status;
    };
    // The car's elapsed time of 100000 is 100 s, so 161 s is 61 s later and 160 s exactly 60 s.
    // The limit is passed only above 60 s, and only the waived-off car is affected.
    const Case cases[] = {{"Waived Off", 161, "In Pit"}, {"Waived Off", 160, "Active"},
        {"Qualifying", 500, "Active"}, {"", 500, "Active"}};
    for (const Case &c : cases) {
        Markers m;
        m.model.TrackData.IsOval = true;
        // Set on the live session before the car is added, because addCar copies the live session
        // to the view. The elapsed seconds are set on the view afterwards and so are not
        // overwritten.
        m.model.LiveSessionInfo.RunType = QStringLiteral("Q");
        const int32_t car = m.addCar(QStringLiteral("5"), 100);
        m.car(car).QStatus = QString::fromLatin1(c.qualifying);
        m.car(car).ElapsedTime = 100000;
        m.model.ViewSessionInfo.ElapsedSeconds = c.elapsedSeconds;
        // Called for its side effect: drawing the car is what changes its status, so the returned
        // marker is not used.
        m.marker(car);
        EXPECT_EQ(m.car(car).Status, QString::fromLatin1(c.status))
            << c.qualifying << " " << c.elapsedSeconds;
    }
}

TEST(CarMarkers, PitCarLosesItsPassAround)
{
    Markers m;
    const int32_t car = m.addCar(QStringLiteral("5"), 100, 5, QStringLiteral("In Pit"));
    m.car(car).Byte381 = 1;
    // Drawing a car that is in the pit resets this field in the view; the marker itself does not
    // matter here.
    m.marker(car);
    EXPECT_EQ(m.car(car).Byte381, 0);
}

TEST(CarMarkers, FollowCarsAreDrawnAfterTheOthersAndTheTeamCarLast)
{
    Markers m;
    std::vector<int32_t> cars;
    // All cars share one spot, so the result depends on drawing order alone. Later markers cover
    // earlier ones, which is why the order matters.
    for (const char *number : {"12", "3", "7", "4", "31", "9"})
        cars.push_back(m.addCar(QString::fromLatin1(number), 100));
    m.model.TeamCarInfo.Number = QStringLiteral("12");
    m.options.HighlightFollowCars = true;
    m.options.TeamCarList = QStringLiteral("12,7,31");

    std::vector<CarMarker> markers;
    DrawCarState state;
    const int32_t drawn = DrawCars(m.model, m.order(cars), m.options, m.clock, state, markers);
    // The order is walked from the back: 9, 4 and 3 are drawn while 31, 7 and 12 are held back.
    // The follow cars come next, and the team car ends up on top.
    EXPECT_EQ(numbers(markers),
        (std::vector<QString> {QStringLiteral("9"), QStringLiteral("4"), QStringLiteral("3"),
            QStringLiteral("31"), QStringLiteral("7"), QStringLiteral("12")}));
    EXPECT_EQ(drawn, 6);
    // DrawCars also records where it found the team car, matching it by number.
    EXPECT_EQ(m.model.TeamCarIndex, cars[0]);
    // The order loop passes 31, then 7; the caption keeps the last.
    EXPECT_EQ(state.Caption, QStringLiteral("Skipping team car 7"));

    // Side by side draws everyone in order; a list of one car has no follow cars.
    for (const bool sideBySide : {true, false}) {
        Markers n;
        std::vector<int32_t> order;
        for (const char *number : {"12", "7", "9"})
            order.push_back(n.addCar(QString::fromLatin1(number), 100));
        n.model.TeamCarInfo.Number = QStringLiteral("12");
        n.options.HighlightFollowCars = true;
        n.options.SideBySide = sideBySide;
        // Each pass switches off the follow cars in a different way: the first has a real list but
        // is side by side, the second lists only the team car. Both leave the plain order from
        // back to front, and an empty caption shows that no car was skipped.
        n.options.TeamCarList = sideBySide ? QStringLiteral("12,7") : QStringLiteral("12");
        std::vector<CarMarker> out;
        DrawCarState st;
        DrawCars(n.model, n.order(order), n.options, n.clock, st, out);
        EXPECT_EQ(numbers(out),
            (std::vector<QString> {QStringLiteral("9"), QStringLiteral("7"), QStringLiteral("12")}))
            << sideBySide;
        EXPECT_TRUE(st.Caption.isEmpty());
    }
}

TEST(CarMarkers, RefreshPassesPlaceEveryCarButDrawOnlyThoseReported)
{
    Markers m;
    CarPositionOptions positions;
    // The counts come from the same vectors the drawing code indexes, so a placed car cannot point
    // past the end of the map.
    positions.TrackScreenPointCount = int64_t(m.track.size());
    positions.TrackPointCount = positions.TrackScreenPointCount;
    positions.PitScreenPointCount = int64_t(m.pit.size());
    // The status is in capitals, unlike that of car 2. The car is in the same pit and running
    // lists, yet only car 2 is drawn.
    const int32_t listed = m.addCar(QStringLiteral("1"), 50, 1, QStringLiteral("IN PIT"));
    const int32_t inPit = m.addCar(QStringLiteral("2"), 60, 2, QStringLiteral("In Pit"));
    const int32_t racing = m.addCar(QStringLiteral("3"), 300, 3);
    m.model.PitLaneScoreboard = m.order({listed, inPit});
    m.model.TrackOrderScoreboard = m.order({racing});
    m.model.RunningOrderScoreboard = m.order({racing, listed, inPit});
    m.clock.monotonicMs = 5000;

    MapCarsPass pass = RefreshMapCars(m.model, positions, m.options, m.clock);
    // Car 2 appears twice because more than one pass draws it, so the number of markers is not the
    // number of cars.
    EXPECT_EQ(numbers(pass.markers),
        (std::vector<QString> {QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_DOUBLE_EQ(m.car(listed).MapUpdateTime, 5000); // placed, never drawn
    EXPECT_TRUE(pass.log.isEmpty());

    // No map laid out yet: nothing moves and nothing is drawn.
    m.options.MapScale = 0;
    // The clock moves on, so a car placed by the second call would carry 6000. Finding 5000 shows
    // that its position was left alone.
    m.clock.monotonicMs = 6000;
    pass = RefreshMapCars(m.model, positions, m.options, m.clock);
    EXPECT_TRUE(pass.markers.empty());
    EXPECT_DOUBLE_EQ(m.car(racing).MapUpdateTime, 5000);
}

TEST(CarsInPit, ListsShortNumbersAndCountsCarsOnTrack)
{
    Markers m;
    std::vector<int32_t> pit;
    for (const char *number : {"1", "22", "101", "1234", "12345", "PC1"})
        pit.push_back(m.addCar(QString::fromLatin1(number), 0, 0, QStringLiteral("In Pit")));
    m.model.PitLaneScoreboard = m.order(pit);
    // Numbers of up to four characters are listed, so 12345 is missing, and so is the pace car.
    EXPECT_EQ(CarsInPitText(m.model), QStringLiteral("IN PIT: 1,22,101,1234"));

    const int32_t running = m.addCar(QStringLiteral("8"), 0);
    const int32_t safety = m.addCar(QStringLiteral("S1"), 0);
    m.car(safety).ClassName = QStringLiteral("Safety");
    // Of these three only car 8 counts as on track: one is of the Safety class and the other is in
    // the pit.
    m.model.ViewScoreboard = m.order({running, safety, pit[0]});
    EXPECT_EQ(CarsInPitText(m.model), QStringLiteral("IN PIT: 1,22,101,1234 [1 cars on track]"));

    m.model.PitLaneScoreboard = m.order({});
    m.model.ViewScoreboard = m.order({});
    // The prefix stays when nobody is in the pit, and the bracketed count is left out when no car
    // is on track.
    EXPECT_EQ(CarsInPitText(m.model), QStringLiteral("IN PIT: "));
}

TEST(CarMarkers, RefreshIntervalFollowsFastReplays)
{
    // From a factor of 50 on, the interval is the factor times 100 and the given interval no
    // longer matters: 50 with 250 gives 5000. Just below, at 49.9, the given 250 is returned
    // unchanged.
    const std::tuple<double, int32_t, int32_t> cases[]
        = {{99, 100, 9900}, {50, 250, 5000}, {49.9, 250, 250}, {1, 100, 100}, {60, 100, 6000}};
    for (const auto &[factor, interval, expected] : cases)
        EXPECT_EQ(RefreshTimerInterval(factor, interval), expected) << factor;
}

// One 1,000 m through section SF-SF crossed in 40 s at the green pace: a car 600 m in has spent
// 24 s in it, so a stop costing T seconds puts it back at 600 - T x 25 m.
TEST(CarMarkers, PostPitBandsFollowTheTeamCarAndTheSecondCar)
{
    const auto race = [] {
        // Built on the heap because the options hold pointers to the object's own vectors, which
        // have to stay valid after the lambda returns.
        auto m = std::make_unique<Markers>();
        TSectionData lap;
        lap.StartLine = lap.EndLine = QStringLiteral("SF");
        lap.StartDistance = 0;
        lap.Length = 1000 / 1609.344;
        lap.SectionType = QStringLiteral("S");
        lap.Enabled = true;
        m->model.TrackData.SectionList.append(lap);
        m->model.TrackData.ControlLine = QStringLiteral("SF");
        TSectionTimes time;
        time.SectionTime = 40000;
        m->model.GreenRollingLap.SectionTimes.append(time);
        for (const char *number : {"12", "7"}) {
            const int32_t c = m->addCar(QString::fromLatin1(number), 600);
            m->model.LiveCompetitors[c].LapTime = 40000;
            m->model.LiveCompetitors[c].Telemetry.CurrentSectionIndex = 0;
            m->model.LiveCompetitors[c].Telemetry.LastLineName = QStringLiteral("SF");
        }
        // Car 7 has index 1 and leads, so P1 means car 7 in the cases below.
        m->model.OverallScoreboard = m->order({1, 0}); // car 7 leads
        m->view();
        // Copied last, so that the team car's record includes the lap time and telemetry set in
        // the loop.
        m->model.TeamCarInfo = m->model.LiveCompetitors[0];
        m->options.DisplayPostPitCar = true;
        // A stop of 10000 is 10 s, which puts the team car back by 250 m, from 600 to 350.
        m->options.PitStops = PitStopSettings {10000, 0, 0.0};
        return m;
    };
    struct Case
    {
        const char *name;
        std::function<void(Markers &)> setup;
        std::vector<int32_t> order;
        // The last number is how many markers are already in the list when the band is drawn, so 2
        // places it after both cars. A colour of -1 means the band has none of its own.
        std::vector<PostPitMark> bands; // start, length, colour, before which marker
    };
    const std::vector<Case> cases {
        {"TeamCarBandAfterItsMarker", {}, {0, 1}, {{{350, 0}, -1, 2}}},
        {"OptionOff", [](Markers &m) { m.options.DisplayPostPitCar = false; }, {0, 1}, {}},
        {"TeamCarNotInThisPass", {}, {1}, {}},
        {"SecondCarIsTheLeader",
            [](Markers &m) {
                // Five seconds cost 125 m, which gives 475. The order holds only car 7, so the
                // team car's band is absent and this one follows the single marker.
                m.options.SecondPostPit = SecondPostPitMarker {
                    QStringLiteral("P1"), QStringLiteral("5"), QStringLiteral("0"), 0x00FF00};
            },
            {1}, {{{475, 0}, 0x00FF00, 1}}},
        {"SecondCarByNumberWithARange",
            [](Markers &m) {
                // A range of 2 s widens the band by 2 x 25 = 50 m towards the back, from 475 down
                // to 425.
                m.options.SecondPostPit = SecondPostPitMarker {
                    QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("2"), 0xFF};
            },
            {0, 1}, {{{350, 0}, -1, 2}, {{425, 50}, 0xFF, 2}}},
        {"SecondCarTimeNotSeconds",
            [](Markers &m) {
                // Text that is not a number gives no band, rather than one for a stop of zero
                // seconds.
                m.options.SecondPostPit = SecondPostPitMarker {
                    QStringLiteral("7"), QStringLiteral("abc"), QStringLiteral("0"), 0xFF};
            },
            {1}, {}},
        {"SecondCarFieldBlank",
            [](Markers &m) {
                // A field of spaces counts as empty, so no second car is looked for.
                m.options.SecondPostPit = SecondPostPitMarker {
                    QStringLiteral("  "), QStringLiteral("5"), QStringLiteral("0"), 0xFF};
            },
            {1}, {}},
    };
    for (const Case &c : cases) {
        const auto m = race();
        if (c.setup)
            c.setup(*m);
        std::vector<CarMarker> markers;
        DrawCarState state;
        DrawCars(m->model, m->order(c.order), m->options, m->clock, state, markers);
        // Ends the test on a different count, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(state.PostPit.size(), c.bands.size()) << c.name;
        for (size_t i = 0; i < c.bands.size(); ++i) {
            // The distances pass through miles and floating-point division, so they are compared
            // with a small tolerance.
            EXPECT_NEAR(state.PostPit[i].band.start, c.bands[i].band.start, 1e-6) << c.name;
            EXPECT_NEAR(state.PostPit[i].band.length, c.bands[i].band.length, 1e-6) << c.name;
            EXPECT_EQ(state.PostPit[i].colour, c.bands[i].colour) << c.name;
            EXPECT_EQ(state.PostPit[i].beforeMarker, c.bands[i].beforeMarker) << c.name;
        }
    }
}
