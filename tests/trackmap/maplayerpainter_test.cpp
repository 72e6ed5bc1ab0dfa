#include "trackmap/maplayerpainter.h"

#include "analysis/trackmap/mapgeometry.h"
#include "analysis/trackmap/trackmapfile.h"
#include "model/sessionmodel.h"
#include "support/lookimage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr TColor LayerBackground = 0x202020;
constexpr TColor Track = 0xC0C0C0;
constexpr TColor Pit = 0xFF8000; // blue-ish in $00BBGGRR

QRgb rgbOf(TColor c)
{
    return qRgb(colorRed(c), colorGreen(c), colorBlue(c));
}

// The demo race's map, loaded as the primary map loads it, fitted to 800 x 600.
class DemoMapPainting : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QDir demo(QStringLiteral(VANTREL_DEMO_DIR));
        for (const QString &name : {u"demo_race.csv"_s, u"demo_race_Pit.csv"_s})
            ASSERT_TRUE(QFile::copy(demo.filePath(name), dir.filePath(name))) << name.toStdString();
        TrackMapLoadOptions options;
        options.mapFolder = dir.path();
        MapWindowDefinition window;
        const TrackMapLoad load
            = LoadTrackMapFile(model, window, dir.filePath(u"demo_race.csv"_s), options);
        ASSERT_EQ(load.outcome, TrackMapLoad::Outcome::Loaded) << load.message.toStdString();
        ASSERT_TRUE(FitTrackToArea(transform, model.TrackPoints, model.PitPoints, {800, 600}));
        track = ScreenPolyline(transform, model.TrackPoints, false);
        pit = ScreenPolyline(transform, model.PitPoints, false);
    }

    QTemporaryDir dir;
    SessionModel model;
    MapTransform transform;
    std::vector<QPoint> track;
    std::vector<QPoint> pit;
};

TEST_F(DemoMapPainting, FillsTheTrackPitLaneAndMarks)
{
    model.ViewSessionInfo.TrackStatus = u"G"_s;
    model.TrackData.TrackLength = double(track.size()) / 1609.344;
    TTimeLine sf;
    sf.Name = u"SF"_s;
    sf.TrackLine = sf.Name;
    sf.Active = true;
    TTimeLine t1 = sf;
    t1.Name = u"T1"_s;
    t1.TrackLine = t1.Name;
    t1.LapDistance = double(track.size() / 3);
    t1.SensorTime = 46000;
    t1.SensorValue = 31.5;
    model.TrackData.TimeLines = {sf, t1};
    model.ViewSessionInfo.Metric = true;

    MapLayerFonts fonts;
    fonts.map.setPixelSize(14);
    fonts.temperature.setPixelSize(12);
    fonts.custom = fonts.map;
    MapLayerOptions o;
    o.SmoothFactor = 10;
    o.TrackWidth = 8;
    o.TrackFlag = true;
    o.BGColor = LayerBackground;
    o.TrackColor = Track;
    o.PitColor = Pit;
    o.LabelColor = 0xFFFFFF;
    o.MapFontColor = 0xFFFFFF;
    o.TemperatureFontColor = 0x00FFFF;
    o.AreaWidth = 800;
    o.AreaHeight = 600;
    o.Transform = transform;
    o.TextExtent = FontTextExtent(fonts);
    const MapLayer layer = BuildMapLayer(model, track, pit, o);

    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        PaintMapLayer(painter, layer, fonts);
    }
    test::SaveImageToLookAt(image, u"demo-map-layer.png"_s);

    EXPECT_EQ(image.pixel(2, 2), rgbOf(LayerBackground));
    // On a dark background the green track is lime; the middle of a band
    // over a sampled point is fully covered.
    EXPECT_EQ(image.pixel(track[track.size() / 2]), rgbOf(0x00FF00));
    EXPECT_EQ(image.pixel(track[0]), qRgb(255, 0, 0)); // the start/finish mark
    // A pit-lane point more than 8 pixels from the track's centre line (the
    // track band reaches 4 pixels and a little smoothing) shows the pit colour.
    const auto farFromTrack = [&](const QPoint &p) {
        return std::all_of(track.begin(), track.end(), [&](const QPoint &t) {
            const QPoint d = t - p;
            return QPoint::dotProduct(d, d) > 64;
        });
    };
    bool checked = false;
    for (size_t i = 0; i < pit.size() && !checked; i += 10) {
        // Away from the start/finish mark, which crosses the pit lane.
        if (farFromTrack(pit[i]) && (pit[i] - track[0]).manhattanLength() > 30) {
            EXPECT_EQ(image.pixel(pit[i]), rgbOf(Pit)) << i;
            checked = true;
        }
    }
    EXPECT_TRUE(checked) << "the demo pit lane never leaves the track";
    ASSERT_EQ(layer.texts.size(), 3u);
    EXPECT_EQ(layer.texts[2].text, u"31.5\u00B0C"_s);
}

} // namespace
} // namespace vantrel
