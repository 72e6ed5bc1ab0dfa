/*
 * Paints car markers, track bands and a single shape into images and checks chosen pixels. The
 * first test follows the whole path: the map file is read and fitted to the screen, a session
 * model is filled by hand, UpdateCarPositions places the cars, DrawCars turns them into markers
 * and PaintCarMarkers draws those. The second test gives PaintShape and PaintTrackBand fixed
 * geometry, with no model or map.
 */
#include "trackmap/markerpainter.h"

#include "analysis/trackmap/mapfilereader.h"
#include "analysis/trackmap/mapgeometry.h"
#include "model/carposition.h"
#include "model/sessionmodel.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

namespace vantrel {
namespace {

// Fully opaque, so reading a pixel of the premultiplied image gives back exactly this value.
constexpr QRgb Background = 0xFF203020;

// A race on the demo map laid out at 1920 x 1080: six cars spread round the lap with the
// leader, a lapped car, a car on alternate tyres, a pace car under yellow and three cars side by
// side, and a post-pit band over the line; then the same a second later, every car moved. The
// two pictures go to /tmp for a look.
TEST(MarkerPainter, PaintsCarsOnTheDemoMap)
{
    QFile file(QStringLiteral(VANTREL_DEMO_MAP));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const MapPolylineRead read = ReadMapPolyline(file, false);
    ASSERT_EQ(read.outcome, MapPolylineRead::Outcome::Read);
    MapTransform transform;
    ASSERT_TRUE(FitTrackToArea(transform, read.points, {}, MapFitArea {1920, 1080}));
    const std::vector<QPoint> track = ScreenPolyline(transform, read.points, false);
    // The first 300 track points serve as the pit lane, so the track must have at least that many.
    const std::vector<QPoint> pit(track.begin(), track.begin() + 300);

    SessionModel model;
    model.LiveSessionInfo.TimeUnit = 1;
    model.LiveSessionInfo.RunType = QStringLiteral("R");
    model.LiveSessionInfo.TrackStatus = QStringLiteral("Y");
    model.TrackData.SSections = 1;
    model.TrackData.TimeLines.append(TTimeLine {});
    model.DefaultCarColor = 0xC0FFFF;
    // The number of steps between points, one less than the number of points. Car distances are
    // fractions of it, so they count along the screen points.
    const double lap = double(track.size() - 1);
    // Makes one step between points worth one metre of track.
    model.TrackData.TrackLength = lap / MetresPerMile;
    struct Car
    {
        const char *number;
        double fraction;
        int32_t rank;
    };
    // Cars 31, 32 and 33 are 0.0003 of a lap apart: on a lap of 2000 steps that would be 0.6 of a
    // step, which puts them side by side.
    const Car cars[] = {{"1", 0.30, 1}, {"22", 0.55, 2}, {"7", 0.10, 3}, {"PC1", 0.80, 0},
        {"31", 0.70, 4}, {"32", 0.7003, 5}, {"33", 0.7006, 6}};
    TArrayOfScoreboard order;
    // Entry 0 is a placeholder; the cars start at entry 1, as the loop over the positions below
    // expects.
    order.append(TScoreboard {});
    for (const Car &c : cars) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(c.number);
        car.Status = QStringLiteral("Active");
        car.Rank = c.rank;
        car.MapDistance = car.MapDisplayDistance = c.fraction * lap;
        car.CarColor = model.DefaultCarColor;
        car.Telemetry.CurrentSectionIndex = -1;
        order.append(TScoreboard {int32_t(model.LiveCompetitors.append(car)), 0});
    }
    // Indexes follow the cars array from 0, so 2 is car 7 and 1 is car 22.
    model.LiveCompetitors[2].LapsDown = 1;
    model.LiveCompetitors[1].Tire = QStringLiteral("Alternate");
    for (int64_t p = 1; p < order.length(); ++p)
        model.LiveCompetitors[order[p].CompetitorIndex].RunningPosition = int32_t(p);
    model.RunningOrderScoreboard = order;
    // Assigned last, once laps down, tyres and running positions are set, so the view starts from
    // the finished cars.
    model.ViewCompetitors = model.LiveCompetitors;
    model.ViewSessionInfo = model.LiveSessionInfo;

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    CarMarkerOptions options;
    // The options keep pointers to track and pit, and textWidth below refers to metrics, so these
    // locals must live as long as the options are used.
    options.TrackScreenPoints = &track;
    options.PitScreenPoints = &pit;
    options.CarTextHeight = metrics.height();
    options.TextWidthXX = metrics.horizontalAdvance(QStringLiteral("XX"));
    options.textWidth
        = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    options.MapScale = transform.Scale;
    options.BufferSize = QSize(1920, 1080);
    options.HighlightSlowCars = true;
    options.SideBySide = true;
    // The position pass runs in road order, the first call only stamping the time.
    TArrayOfScoreboard road;
    road.append(TScoreboard {});
    // Indexes into the cars array from the furthest round the lap to the least: PC1 at 0.80, then
    // 33, 32, 31, 22, 1 and finally 7 at 0.10.
    for (const int32_t c : {3, 6, 5, 4, 1, 0, 2})
        road.append(TScoreboard {c, 0});
    CarPositionOptions positions;
    positions.TrackScreenPointCount = int64_t(track.size());
    positions.TrackPointCount = int64_t(track.size());
    positions.PitScreenPointCount = int64_t(pit.size());
    const auto paint = [&](double monotonicMs, const QString &fileName) {
        // Only the monotonic time differs between the two calls; the other clock values stay
        // fixed.
        const MapClock clock {monotonicMs, 1'702'000'000'100, 45000};
        // The positions are kept in the shared model from one call to the next, so the picture for
        // 2000 has to be painted after the one for 1000.
        UpdateCarPositions(model, road, positions, clock.monotonicMs);
        std::vector<CarMarker> markers;
        DrawCarState state;
        DrawCars(model, order, options, clock, state, markers);
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(Background);
        QPainter painter(&image);
        painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 8));
        QPolygon line;
        for (const QPoint &p : track)
            line << p;
        painter.drawPolyline(line);
        // The band starts 400 steps before the end of the lap; the check at lap - 200 looks inside
        // it.
        PaintTrackBand(painter, TrackBand(track, lap - 400, 900, 10), 0xFF00A5FF, 5);
        PaintCarMarkers(painter, markers, MarkerPaintStyle {1, 191, font, true});
        // Painting has to end before the image is saved and copied into the result.
        painter.end();
        test::SaveImageToLookAt(image, fileName);
        return std::pair {image, markers};
    };
    const auto [image, markers] = paint(1000, QStringLiteral("markers.png"));
    ASSERT_EQ(markers.size(), 7u);
    const auto [later, moved] = paint(2000, QStringLiteral("markers-1s.png"));
    ASSERT_EQ(moved.size(), 7u);
    for (size_t i = 0; i < markers.size(); ++i)
        EXPECT_NE(markers[i].Centre, moved[i].Centre) << markers[i].Number.toStdString();

    // Every marker covers its centre in its own colour, and the band is painted.
    for (const CarMarker &m : markers) {
        // Taken a little below the centre: a half size of 10 gives 6 pixels down.
        const QRgb pixel = image.pixel(m.Centre + QPoint(0, m.HalfSize / 2 + 1));
        EXPECT_NE(pixel, Background) << m.Number.toStdString();
    }
    // The band's colour has blue 255 and red 0. The grey track line has 144 in both, so an
    // uncovered line would fail both checks.
    const QRgb band = later.pixel(track[size_t(lap - 200)]);
    EXPECT_GT(qBlue(band), 200);
    EXPECT_LT(qRed(band), 100);
}

TEST(MarkerPainter, EdgeBandAndDot)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Background);
    QPainter painter(&image);
    // Centred on (30, 30). Row 21 is 9 pixels above the centre and row 16 is 14 above, on either
    // side of the outer rim of the edge band.
    const ShapeDrawing box = MarkerDrawing(MarkerShape::Box, 30, 30, 10, 10, 0xFFFF0000, 0xFF0000FF,
        ShapeSwitches {false, true, false}, true, 255);
    PaintShape(painter, box, 4);
    TrackBandPoints dot;
    dot.dot = true;
    dot.dotCentre = QPoint(75, 75);
    // The colour has 0x40 in its alpha byte, yet the pixel below must come out with full alpha and
    // unmixed green.
    PaintTrackBand(painter, dot, 0x4000FF00, 6);
    painter.end();
    EXPECT_EQ(image.pixel(30, 30), 0xFF0000FFu); // fill
    EXPECT_EQ(image.pixel(30, 21), 0xFFFF0000u); // inside the edge band
    EXPECT_EQ(image.pixel(30, 16), Background); // past it
    EXPECT_EQ(image.pixel(75, 75), 0xFF00FF00u); // the dot is opaque
}

} // namespace
} // namespace vantrel
