/*
 * Compares the image painted by the legend window with a layout worked out separately from the
 * same input. Rig holds the model, the lock, the map's options and the window: a test adjusts
 * them, calls make() and then shown(), and asks expected() for the layout. The positions in that
 * layout tell where to look in the image and which colour to find. Further tests cover the timer,
 * the border toggle and the placement kept in the settings file.
 */
#include "trackmap/tfrmlegend.h"

#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "platform/tcolor.h"
#include "platform/tcolor_gui.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr TColor LegendBackground = 0x303030; // dark grey
// The lowest byte of a TColor is red and the third is blue, so this is (0, 128, 0).
constexpr TColor CarColour = 0x008000;
constexpr TColor Yellowish = 0x00FFFF; // (255, 255, 0)

// Everything a legend window needs. The window is declared last and so destroyed first: it saves
// its placement as it goes, and the folder, the model and the lock must still exist then.
struct Rig
{
    SessionModel model;
    ModelLock lock;
    LegendMapSource map;
    // When false, the window is told that there is no primary map.
    bool mapExists = true;
    QTemporaryDir folder;
    std::unique_ptr<TfrmLegend> legend;

    Rig()
    {
        model.LiveSessionInfo.RunType = u"P"_s;
        model.DefaultCarColor = CarColour;
        for (const char *number : {"3", "41", "77"}) {
            TCompetitorInfo car;
            car.Number = QString::fromLatin1(number);
            model.LiveCompetitors.append(car);
        }
        // Car 41 comes first, 3 second and 77 last, so the order differs from that of the
        // competitor list and a mix-up of the two would show.
        for (int32_t index : {1, 0, 2})
            model.OverallScoreboard.append(TScoreboard {index, 0});
        map.options.BGColor = LegendBackground;
        map.options.LeaderColor = Yellowish;
        map.options.SlowColor = Colors::Blue;
        map.options.TrackColor = 0x808080;
        map.options.LabelColor = 0xFFFFFF;
        map.options.FontColor = 0xFFFFFF;
        map.options.TrackWidth = 12;
        QFont font(u"Sans Serif"_s);
        // Set in pixels, so the size does not depend on the screen's resolution.
        font.setPixelSize(16);
        map.carFont = font;
    }

    QString settingsFile() const { return folder.filePath(u"Vantrel.ini"_s); }

    // Creates the window, which reads its saved placement on the way, so a test that wants one
    // writes the settings file before this call. Reading and saving use the same file.
    TfrmLegend &make()
    {
        const QString file = settingsFile();
        legend = std::make_unique<TfrmLegend>(model, lock,
            TfrmLegend::SettingsFiles {[file] { return file; }, [file] { return file; }});
        // The callback looks at mapExists and map whenever it is called, so it hands out their
        // values at that moment.
        legend->setPrimaryMap([this]() -> std::optional<LegendMapSource> {
            if (!mapExists)
                return std::nullopt;
            return map;
        });
        return *legend;
    }

    // The layout the window should have drawn, found with the window's own font.
    LegendLayout expected()
    {
        const QFontMetrics metrics(*map.carFont);
        LegendCars cars;
        {
            // The lock is held only while the cars are read from the model; the layout then works
            // on the local result.
            const QMutexLocker locked(&lock);
            cars = ReadLegendCars(model);
        }
        // The layout depends on the window's height, so expected() has to be called after any
        // resize. It also needs carFont to be set, which the constructor does.
        return LayoutLegend(map.options, cars, legend->height(), [&metrics](const QString &text) {
            return QSize(metrics.horizontalAdvance(text), metrics.height());
        });
    }

    // Draws at once instead of waiting for the timer, which runs at 1000 ms.
    void shown()
    {
        legend->show();
        legend->UpdateDisplay();
    }
};

// The result refers into the layout passed in, so that layout must be kept alive. A missing text
// throws, which fails the test at that point.
const LegendItem &itemNamed(const LegendLayout &layout, const QString &text)
{
    for (const LegendItem &item : layout.items) {
        if (item.text == text)
            return item;
    }
    throw std::runtime_error("no such item");
}

TColor pixel(const QImage &image, int x, int y)
{
    return fromQColor(image.pixelColor(x, y));
}

// Pixels of the square around a symbol's centre, half a unit each way, that are not its fill.
int markedPixels(const QImage &image, const LegendItem &item, int unit)
{
    // Both ends are included: a unit of 16 gives 8 pixels each way, a square of 17 by 17.
    int count = 0;
    for (int y = item.centre.y() - unit / 2; y <= item.centre.y() + unit / 2; ++y) {
        for (int x = item.centre.x() - unit / 2; x <= item.centre.x() + unit / 2; ++x)
            count += pixel(image, x, y) != item.fill ? 1 : 0;
    }
    return count;
}

// Sends the double-click event alone, straight to the widget, without the presses and releases
// that come with a real one.
void doubleClick(QWidget *widget)
{
    const QPointF at(10, 10);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &click);
}

TEST(LegendWindow, MadeAsDesigned)
{
    Rig rig;
    TfrmLegend &legend = rig.make();
    EXPECT_EQ(legend.objectName(), u"frmLegend"_s);
    EXPECT_EQ(legend.windowTitle(), u"Legend"_s);
    EXPECT_EQ(legend.imgLegend()->objectName(), u"imgLegend"_s);
    EXPECT_EQ(legend.Timer()->objectName(), u"Timer"_s);
    EXPECT_EQ(legend.Timer()->interval(), 1000);
    // No settings file exists in the new folder, so this is the size the window has by itself.
    EXPECT_EQ(legend.size(), QSize(635, 337));
    EXPECT_TRUE(legend.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(legend.isVisible());
    EXPECT_FALSE(legend.Timer()->isActive());
}

TEST(LegendWindow, TimerRunsOnlyWhileVisible)
{
    Rig rig;
    TfrmLegend &legend = rig.make();
    legend.show();
    EXPECT_TRUE(legend.Timer()->isActive());
    legend.hide();
    EXPECT_FALSE(legend.Timer()->isActive());
}

TEST(LegendWindow, PaintsTheLayoutInTheMapColours)
{
    Rig rig;
    rig.map.options.LeaderColor = 0x123456; // a colour nothing else in the legend has
    rig.make();
    rig.shown();
    const QImage &image = rig.legend->image();
    ASSERT_EQ(image.size(), QSize(635, 337));
    EXPECT_EQ(pixel(image, 1, 1), LegendBackground);
    const LegendLayout layout = rig.expected();
    const int a = layout.unit;
    // Practice without Highlight Leader: "On Track" at the top left, no leader diamond at all.
    const LegendItem &onTrack = layout.items.front();
    ASSERT_EQ(onTrack.text, u"On Track"_s);
    EXPECT_EQ(onTrack.centre, QPoint(2 * a, 2 * a));
    // The circle's centre is at 2a and its radius is a, so its top is at a. With a = 16 the sample
    // is (32, 19), 3 pixels below the top.
    EXPECT_EQ(pixel(image, 2 * a, a + 3), CarColour); // inside the circle, above its number
    int leaderPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            leaderPixels += pixel(image, x, y) == 0x123456 ? 1 : 0;
    }
    EXPECT_EQ(leaderPixels, 0);
    for (const LegendItem &item : layout.items) {
        // Samples stay clear of any text in the middle: bars are read 3 pixels in from their left
        // corner, symbols 3 pixels below their top.
        const QPoint inside = item.shape == LegendShape::Bar
            ? QPoint(int(item.corners[0].x()) + 3, item.centre.y())
            : QPoint(item.centre.x(), item.centre.y() - a + 3);
        EXPECT_EQ(pixel(image, inside.x(), inside.y()), item.fill) << item.text.toStdString();
    }
    test::SaveImageToLookAt(image, u"legend-practice.png"_s);
}

TEST(LegendWindow, NumbersContrastWithTheirFill)
{
    Rig rig;
    // In a race the legend has the leader and lapped car entries, which show the first and the
    // last car of the scoreboard.
    rig.model.LiveSessionInfo.RunType = u"R"_s;
    rig.make();
    rig.shown();
    const QImage &image = rig.legend->image();
    const LegendLayout layout = rig.expected();
    const LegendItem &leader = itemNamed(layout, u"Race Leader"_s);
    const LegendItem &lapped = itemNamed(layout, u"Lapped Cars"_s);
    EXPECT_EQ(leader.carNumber, u"41"_s);
    EXPECT_EQ(lapped.carNumber, u"77"_s);
    // The number is the only thing inside a symbol that is not its fill: black on (255, 255, 0),
    // white on (0, 0, 255).
    const auto numberPixels = [&](const LegendItem &item, TColor colour) {
        int count = 0;
        for (int y = item.centre.y() - layout.unit / 2; y <= item.centre.y() + layout.unit / 2;
             ++y) {
            for (int x = item.centre.x() - layout.unit / 2; x <= item.centre.x() + layout.unit / 2;
                 ++x)
                count += pixel(image, x, y) == colour ? 1 : 0;
        }
        return count;
    };
    // Only exact matches count, so blended pixels at the edges of the digits do not matter.
    EXPECT_GT(numberPixels(leader, 0x000000), 0);
    EXPECT_EQ(numberPixels(leader, 0xFFFFFF), 0);
    EXPECT_GT(numberPixels(lapped, 0xFFFFFF), 0);
    EXPECT_EQ(numberPixels(lapped, 0x000000), 0);
    test::SaveImageToLookAt(image, u"legend-race.png"_s);
}

TEST(LegendWindow, EmptyScoreboardShowsNoNumbers)
{
    Rig rig;
    rig.model.LiveSessionInfo.RunType = u"R"_s;
    // Cuts the scoreboard to a single entry, which must give no car number to any symbol.
    rig.model.OverallScoreboard.setLength(1);
    rig.make();
    rig.shown();
    const LegendLayout layout = rig.expected();
    for (const LegendItem &item : layout.items) {
        if (item.shape != LegendShape::Bar) {
            EXPECT_EQ(markedPixels(rig.legend->image(), item, layout.unit), 0)
                << item.text.toStdString();
        }
    }
}

TEST(LegendWindow, TrackBarInFlagGreenForTheBackground)
{
    // The same flag is tried on a dark and a light background: the dark one gets the bright green,
    // the light one the darker green.
    for (const auto &[background, green] : {std::pair {TColor(0x202020), TColor(0x00FF00)},
             std::pair {TColor(0xF0F0F0), TColor(0x008000)}}) {
        // A new Rig for each background, so neither window nor settings carry over.
        Rig rig;
        rig.map.options.TrackFlag = true;
        rig.map.options.BGColor = background;
        rig.make();
        rig.shown();
        const LegendLayout layout = rig.expected();
        const LegendItem &track = itemNamed(layout, u"TRACK"_s);
        EXPECT_EQ(
            pixel(rig.legend->image(), int(track.corners[0].x()) + 3, track.centre.y()), green);
        EXPECT_EQ(pixel(rig.legend->image(), 1, 1), background);
    }
}

TEST(LegendWindow, ShortWindowUsesFurtherColumns)
{
    Rig rig;
    rig.make();
    // Resized before drawing and before expected(), so both lay out for a height of 120 instead of
    // 337.
    rig.legend->resize(635, 120);
    rig.shown();
    const LegendLayout layout = rig.expected();
    const LegendItem &pitLane = itemNamed(layout, u"PIT LANE"_s);
    // Further right than the first item means that the pit lane bar has moved to another column.
    EXPECT_GT(pitLane.centre.x(), layout.items.front().centre.x());
    EXPECT_EQ(pixel(rig.legend->image(), int(pitLane.corners[0].x()) + 3, pitLane.centre.y()),
        pitLane.fill);
    test::SaveImageToLookAt(rig.legend->image(), u"legend-short.png"_s);
}

TEST(LegendWindow, DrawsNothingWithoutThePrimaryMap)
{
    Rig rig;
    rig.mapExists = false;
    rig.make();
    rig.shown();
    const QImage &image = rig.legend->image();
    // Without a map there is no background option to use, so the image must show the window's own
    // palette colour.
    const TColor form = fromQColor(rig.legend->palette().color(QPalette::Window));
    EXPECT_EQ(pixel(image, 24, 24), form);
    EXPECT_EQ(pixel(image, 300, 200), form);
}

TEST(LegendWindow, DoubleClickTogglesTheBorderKeepingTheClientSize)
{
    Rig rig;
    TfrmLegend &legend = rig.make();
    legend.show();
    // The size excludes the frame, so removing or restoring the border must leave it unchanged.
    const QSize client = legend.size();
    doubleClick(legend.imgLegend());
    EXPECT_TRUE(legend.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(legend.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags change, so the window has to be shown again after
    // the toggle.
    EXPECT_TRUE(legend.isVisible());
    EXPECT_EQ(legend.size(), client);
    doubleClick(legend.imgLegend());
    EXPECT_FALSE(legend.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(legend.size(), client);
}

TEST(LegendWindow, RestoresAndSavesItsPlacement)
{
    Rig rig;
    {
        IniFile ini(rig.settingsFile());
        ini.writeInteger(u"frmLegend"_s, u"Left"_s, 40);
        ini.writeInteger(u"frmLegend"_s, u"Top"_s, 50);
        ini.writeInteger(u"frmLegend"_s, u"Width"_s, 400);
        ini.writeInteger(u"frmLegend"_s, u"Height"_s, 200);
        // A key from a foreign section, to prove that saving the placement leaves the rest of the
        // file intact.
        ini.writeString(u"Other"_s, u"Key"_s, u"kept"_s);
        ASSERT_TRUE(ini.updateFile());
    }
    TfrmLegend &legend = rig.make();
    EXPECT_EQ(legend.size(), QSize(400, 200));
    legend.resize(300, 150);
    // Destroying the window writes its placement. The legend reference above is invalid from here
    // on, so the checks read only the file.
    rig.legend.reset();
    const IniFile saved(rig.settingsFile());
    EXPECT_EQ(saved.readInteger(u"frmLegend"_s, u"Width"_s, 0), 300);
    EXPECT_EQ(saved.readInteger(u"frmLegend"_s, u"Height"_s, 0), 150);
    EXPECT_EQ(saved.readString(u"Other"_s, u"Key"_s, QString()), u"kept"_s);
}

} // namespace
} // namespace vantrel
