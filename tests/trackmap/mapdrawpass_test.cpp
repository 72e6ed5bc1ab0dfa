/*
 * Drives a real car tracker window over a small hand-made race model and checks what it paints,
 * which caption and labels it shows, and how it answers the mouse, the keys, its menu and
 * refreshes. The fixture fills the model first; open() then builds, shows and lays out the window,
 * and check() clicks menu items so that the window redraws. Results are read back from the painted
 * picture, the label controls, the settings and the model. Window and test share one model and one
 * lock: once the window is open, a test changes the model under the lock and releases it before
 * calling the window again.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/customlabels.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "platform/tcolor_gui.h"
#include "shell/mapimageview.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "trackmap/flagpictures.h"
#include "trackmap/mapoptionmenu.h"

#include "../analysis/analysismapfixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_analysismaps::AnalysisMapFixture;

// A numbered map window over a round one-mile track (one map point per metre) with the
// fixture's sections and trap, the team car 7 and the cars 9 and 12, and the timing line "I1"
// at metre 400 with a temperature reading.
class MapWindowPass : public AnalysisMapFixture
{
protected:
    // Fills the model completely before a window exists, because open() draws at once. A test that
    // needs other track data has to change it before it calls open().
    void SetUp() override
    {
        AnalysisMapFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The circumference is 1609, so the radius is about 256 and metre m lies at the angle m /
        // radius. The loop includes both ends and gives 1610 points; the last one, at a full turn,
        // falls on the first and closes the round.
        const double radius = 1609.0 / (2 * std::numbers::pi);
        for (int m = 0; m <= 1609; ++m) {
            TTrackArray p;
            p.Distance = m;
            p.X = radius * std::cos(m / radius);
            p.Y = radius * std::sin(m / radius);
            model.TrackPoints.append(p);
            // The first 101 points are also the pit lane, pulled in to 80 % of the radius (about
            // 205) so that it runs inside the track. The scaling comes after the append to
            // TrackPoints, which therefore keeps the full radius; Distance is not scaled.
            if (m <= 100) {
                p.X *= 0.8;
                p.Y *= 0.8;
                model.PitPoints.append(p);
            }
        }
        TTimeLine line;
        line.Name = line.TrackLine = u"I1"_s;
        line.LapDistance = 400;
        line.Active = true;
        line.SensorValue = 21.5;
        line.SensorTime = 1;
        model.TrackData.TimeLines.append(line);
        const int32_t team = addCar(u"7"_s, u"Lee"_s);
        const int32_t second = addCar(u"9"_s, u"Ray"_s);
        // Both cars have equal sections except the third, where the team car takes 29000 against
        // 27000. The lap total is given separately as 61000 minus the car's index, not as the sum
        // of the sections, and gives the captions their 61.000 for car 7 and 60.999 for car 9.
        for (const int32_t car : {team, second}) {
            TCompetitorInfo &c = model.LiveCompetitors[car];
            c.BestLap = lap({10000, 20000, car == team ? 29000 : 27000, 3000}, 61000 - car);
            c.OptimalLap = c.BestLap;
            c.BestRollingLap = c.BestLap;
        }
        // Copied only after the laps are filled in, so that the view and the team car information
        // carry the same times as the live competitors.
        model.ViewCompetitors = model.LiveCompetitors;
        model.TeamCarIndex = team;
        model.TeamCarInfo = model.LiveCompetitors[team];
        TScoreboard entry;
        // Entry 0 stays a default one; the cars are in entries 1 and 2, with car 9 ahead of the
        // team car.
        model.ViewScoreboard = {TScoreboard {}, entry, entry};
        model.ViewScoreboard[1].CompetitorIndex = second;
        model.ViewScoreboard[2].CompetitorIndex = team;
        // The same section times as car 9's, so against the session best, too, the team car loses
        // only in the third section: 29000 - 27000 = 2000.
        model.SessionBestSections = lap({10000, 20000, 27000, 3000}, 60000);
        model.ViewSessionInfo.Metric = true;
    }

    void TearDown() override
    {
        // The window goes first, while the model, the lock and the folder it was given still
        // exist. The handlers are cleared because they outlive a test body, and some of them hold
        // a reference to a local list of that body.
        map.reset();
        SetUserMessageHandler({});
        SetTextPromptHandler({});
    }

    // The window, shown floating at 600 x 400 with its menu as ini leaves it.
    TfrmCarTracker &open(const QString &settings = {})
    {
        // The window gets pointers to the fixture's own model and lock, so a change made by a test
        // is seen by the next pass without handing anything over.
        MapWindowServices services;
        services.model = &model;
        services.lock = &lock;
        services.dataFolder = dir.path();
        map = std::make_unique<TfrmCarTracker>(TfrmCarTracker::Kind::Numbered, services);
        // Set before FormCreate, and equal to the [Map_0] section in which the tests pass their
        // settings.
        map->setObjectName(u"Map_0"_s);
        IniFile ini;
        ini.setText(settings);
        map->FormCreate(&ini);
        map->resize(600, 400);
        map->show();
        // Lets the pending show and resize events arrive before the explicit layout, so that the
        // window has its final size when FormResize computes the transform.
        QApplication::processEvents();
        map->FormResize(map.get());
        return *map;
    }

    // Brings a menu item to the wanted state and clicks it only if it is not there yet, so a call
    // that changes nothing causes no redraw. The ASSERT leaves only this helper: with an unknown
    // item name the test is marked as failed but its body runs on.
    void check(const QString &item, bool on = true)
    {
        QAction *action = map->menu()->item(item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        if (action->isChecked() != on)
            action->trigger(); // as a click: the window redraws
    }

    // The label's place is stored in map coordinates. It is converted with the window's current
    // transform, so the result holds only until the map is turned, moved or resized; call it again
    // after each such step.
    QPoint temperatureLabel()
    {
        const TTimeLine &line = model.TrackData.TimeLines[0];
        return MapPointToScreen(map->transform(), QPoint(line.TempLocation_X, line.TempLocation_Y));
    }

    QTemporaryDir dir;
    ModelLock lock;
    // Declared after the folder and the lock, so it would be destroyed before them even without
    // the reset in TearDown. It is null until open() has been called.
    std::unique_ptr<TfrmCarTracker> map;
};

TEST_F(MapWindowPass, BestLapLabelsAreKeptByIndexAndReplaced)
{
    open();
    check(u"mnuSectionLabels"_s);
    check(u"mnuStandardSections"_s);
    check(u"mnuDisplayTypeVsBestLap"_s);
    EXPECT_EQ(map->windowTitle(), u"Best LapTimes: Car #7 (61.000) vs. Car #9 (60.999)"_s);
    ASSERT_GE(map->sectionLabelStates().size(), 3u);
    QLabel *first = map->sectionLabel(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text(), u"S1"_s);
    EXPECT_EQ(first->parentWidget(), map->displayImage());
    // Counts the labels under the image once the analysis is drawn. The same count after three
    // more passes proves that controls are reused; comparing the first pointer alone would not
    // notice extra ones piling up.
    const qsizetype labels = map->displayImage()->findChildren<QLabel *>().size();
    // S3 is lost to car 9: its box is DeltaR1, the others no loss.
    ASSERT_TRUE(map->sectionLabelStates()[2].has_value());
    // Car 7 needs 29000 for the third section and car 9 27000, a loss of 2000; the first two
    // sections are equal at 10000 and 20000.
    EXPECT_EQ(map->sectionLabelStates()[2]->color, DeltaColors().DeltaR1);

    for (int pass = 0; pass < 3; ++pass) {
        check(u"mnuHidePercent"_s, pass % 2 == 0); // each click draws the layer again
        EXPECT_EQ(map->sectionLabel(0), first);
    }
    EXPECT_EQ(map->displayImage()->findChildren<QLabel *>().size(), labels);

    // Back to the plain map: the labels go, the controls stay for the next analysis.
    check(u"mnuDisplayTypeDefault"_s);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(map->sectionLabel(0), first);
}

TEST_F(MapWindowPass, DrawingIntoACallersImageLeavesTheWindowAlone)
{
    open();
    check(u"mnuSectionLabels"_s);
    check(u"mnuStandardSections"_s);
    check(u"mnuDisplayTypeVsBestLap"_s);
    // Holding this copy matters: QImage shares its pixels, so if the window painted into its own
    // picture it would have to detach from the copy, and the cacheKey compared below would change.
    const QImage before = map->drawBitmap();
    const SectionLabelStates states = map->sectionLabelStates();
    const QString caption = map->windowTitle();

    // Half the window's size in each direction, so fitting the map to this image needs another
    // transform than the window's. Label places computed for it must not end up in the window's
    // own states.
    QImage target(300, 200, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    map->DrawTrackMap(target);
    int drawn = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x)
            drawn += target.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    }
    EXPECT_GT(drawn, 100) << "the track is drawn over the caller's picture, which stays";
    EXPECT_EQ(map->drawBitmap().cacheKey(), before.cacheKey());
    // The sizes, and then has_value, are asserted before the entries are read, since a section
    // without a label has an empty state that must not be dereferenced.
    ASSERT_EQ(map->sectionLabelStates().size(), states.size());
    for (size_t i = 0; i < states.size(); ++i) {
        ASSERT_EQ(map->sectionLabelStates()[i].has_value(), states[i].has_value());
        if (states[i]) {
            EXPECT_EQ(map->sectionLabelStates()[i]->place, states[i]->place);
        }
    }
    EXPECT_EQ(map->windowTitle(), caption);
}

TEST_F(MapWindowPass, UnknownCompareCarShowsTheMessageAndSwitchesTheOptionOff)
{
    QStringList messages;
    SetUserMessageHandler([&](UserMessageKind, const QString &text) { messages << text; });
    // Car 99 is not in the model, car 9 is, so exactly one of the two lookups fails.
    open(u"[Map_0]\nRegNr1=99\nRegNr2=9\n"_s);
    ASSERT_EQ(map->settings().RegNr1, u"99"_s);
    // As the Compare 2 cars command leaves it after asking for the cars.
    QAction *compare = map->menu()->item(u"mnuCompare2Cars"_s);
    // setChecked changes the mark without emitting triggered, so the command behind the item does
    // not run and asks nothing. The comparison starts only with the display type clicked below.
    compare->setChecked(true);
    ASSERT_TRUE(compare->isChecked()) << "a check item of the menu";
    check(u"mnuDisplayTypeVsBestSplits"_s);
    EXPECT_EQ(messages, QStringList {u"Car #1:99 not valid for comparison"_s});
    EXPECT_FALSE(map->menu()->checked(u"mnuCompare2Cars"_s));
    // Taken after the last call into the window and held to the end of the body; it is released
    // before TearDown destroys the window.
    const QMutexLocker locker(&lock);
    EXPECT_EQ(model.LiveCompetitors.length(), 2) << "no car is added";
}

TEST_F(MapWindowPass, CompareTwoLapsDrawsTheDeltasAndNamesTheLaps)
{
    open(u"[Map_0]\nRegNr1=7\nRegNr2=9\n"_s);
    check(u"mnuSectionLabels"_s);
    check(u"mnuStandardSections"_s);
    map->setCompareLaps(u"BL"_s, u"BL"_s);
    // The command asks for both cars and laps: every answer keeps the value offered.
    SetTextPromptHandler(
        [](const TextPrompt &prompt) { return std::optional<QString>(prompt.value); });
    check(u"mnuCompare2Laps"_s);
    EXPECT_EQ(
        map->windowTitle(), u"Compare 2 Laps: Car #7 Lap 0 (61.000) vs. Car #9 Lap 0 (60.999)"_s);
    ASSERT_NE(map->sectionLabel(2), nullptr);
    EXPECT_TRUE(map->sectionLabel(2)->isVisible());
}

TEST_F(MapWindowPass, SummaryTablesRaiseAZeroTrackWidth)
{
    open();
    check(u"mnuSectionLabels"_s);
    check(u"mnuStandardSections"_s);
    // Zero is written straight into the settings, past the menu and its prompts. The summary pass
    // itself has to raise it, and the 5 is expected in the settings, not just in the drawing.
    map->settings().TrackWidth = 0;
    check(u"mnuDisplayTypeSummary"_s);
    EXPECT_EQ(map->settings().TrackWidth, 5);
    EXPECT_EQ(map->windowTitle(), u"Summary vs Best Splits"_s); // the optimal lap and one car
    ASSERT_NE(map->sectionLabel(0), nullptr);
    EXPECT_TRUE(map->sectionLabel(0)->isVisible());
    // The table boxes keep half their alpha in the layer, but the screen shows them opaque in
    // their full colour: no pixel of the frame is see-through.
    const QImage frame = map->drawBitmap().convertToFormat(QImage::Format_ARGB32);
    int seeThrough = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            seeThrough += qAlpha(frame.pixel(x, y)) < 255 ? 1 : 0;
    }
    EXPECT_EQ(seeThrough, 0);
}

TEST_F(MapWindowPass, MapWithoutTrackPointsDrawsNothingAndKeepsTheCaption)
{
    // Emptied before open(), because the window already draws while it is being opened; clearing
    // them later would leave a finished picture behind.
    model.TrackPoints = TTrackPolyline();
    model.PitPoints = TTrackPolyline();
    open();
    // A caption that no pass would produce, so any caption set by DrawTrackMap would show.
    map->setWindowTitle(u"kept"_s);
    map->DrawTrackMap();
    EXPECT_EQ(map->windowTitle(), u"kept"_s);
    EXPECT_TRUE(map->drawBitmap().isNull());
}

TEST_F(MapWindowPass, DraggingATemperatureLabelMovesOnlyItsPlace)
{
    open();
    const QPoint label = temperatureLabel();
    ASSERT_NE(label, QPoint(0, 0)) << "the pass placed the label";
    // Clicked through the image, as the user does.
    QTest::mousePress(map->displayImage(), Qt::LeftButton, {}, label + QPoint(3, 2));
    EXPECT_EQ(map->selectedLine().Name, u"I1"_s);
    {
        const QMutexLocker locker(&lock);
        // The release may write back only the place. If it stored the whole line as it was at the
        // press, the reading of 30 would be overwritten by the old 21.5.
        model.TrackData.TimeLines[0].SensorValue = 30; // a reading arrives during the drag
    }
    map->MouseMove({}, label.x() + 23, label.y() + 2);
    map->MouseUp({}, label.x() + 23, label.y() + 2);
    EXPECT_TRUE(map->selectedLine().Name.isEmpty());
    // Minus one in both coordinates marks that no mouse gesture is in progress.
    EXPECT_EQ(map->lastMouse(), QPoint(-1, -1));
    const QPoint moved = temperatureLabel();
    EXPECT_NEAR(moved.x(), label.x() + 20, 2);
    EXPECT_NEAR(moved.y(), label.y(), 2);
    const QMutexLocker locker(&lock);
    EXPECT_EQ(model.TrackData.TimeLines[0].SensorValue, 30);
}

TEST_F(MapWindowPass, ShiftClickPutsEveryLabelBack)
{
    open();
    {
        const QMutexLocker locker(&lock);
        // Gives one section a place of its own, so the check below cannot pass merely because
        // nothing was ever moved. A place of 0, 0 means that none is stored.
        model.TrackData.SectionList[1].MapX = 40;
        model.TrackData.SectionList[1].MapY = 50;
    }
    // Press and release are at the same point, so this is a click with Shift and not a drag.
    map->imgTrackMouseDown(Qt::LeftButton, Qt::ShiftModifier, 5, 5);
    map->MouseUp(Qt::ShiftModifier, 5, 5);
    const QMutexLocker locker(&lock);
    for (const TSectionData &s : model.TrackData.SectionList)
        EXPECT_EQ(QPoint(s.MapX, s.MapY), QPoint()) << s.Name.toStdString();
    // The pass that follows puts the temperature label at its default place again.
    const TTimeLine &line = model.TrackData.TimeLines[0];
    EXPECT_NE(QPoint(line.TempLocation_X, line.TempLocation_Y), QPoint());
}

TEST_F(MapWindowPass, ShiftCtrlClickOnTheFirstPointShowsTheReferenceLongitude)
{
    QStringList messages;
    SetUserMessageHandler([&](UserMessageKind, const QString &text) { messages << text; });
    open();
    GpsReference gps;
    // Only the longitude fields are filled, and the latitude is reported as N/A.
    gps.SFLongitude = 10.5;
    gps.LongitudeScale = 86300;
    map->setGpsReference(gps);
    // The first track point is where the reference applies: its offset from itself is zero, so the
    // longitude comes out as exactly 10.5, shown with ten decimals.
    const QPoint first = map->screenTrackPoints().front();
    const Qt::KeyboardModifiers keys = Qt::ShiftModifier | Qt::ControlModifier;
    map->imgTrackMouseDown(Qt::LeftButton, keys, first.x(), first.y());
    map->MouseUp(keys, first.x(), first.y());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], u"Longitude:10.5000000000 Latitude:N/A"_s);
}

// One row of the drag table: the modifier keys held during the drag, and whether that drag is
// expected to turn the map.
struct DragCase
{
    Qt::KeyboardModifiers keys;
    bool turns;
};

class MapWindowDrag : public MapWindowPass, public testing::WithParamInterface<DragCase>
{
};

// "Auto resize" keeps the map fitted: only a turn moves it.
TEST_P(MapWindowDrag, AutoResizeLeavesOnlyTheTurn)
{
    open();
    ASSERT_TRUE(map->menu()->checked(u"mnuAutoresize"_s));
    const MapTransform before = map->transform();
    const std::vector<QPoint> track = map->screenTrackPoints();
    // The same drag for each row, 30 to the right and 10 down. With Ctrl it ends at an angle of -2
    // in the settings; with Shift or Alt the angle stays 0.
    map->imgTrackMouseDown(Qt::LeftButton, GetParam().keys, 100, 100);
    map->MouseMove(GetParam().keys, 130, 110);
    map->MouseUp(GetParam().keys, 130, 110);
    EXPECT_EQ(map->transform().Angle != before.Angle, GetParam().turns);
    EXPECT_EQ(map->settings().Angle, GetParam().turns ? -2.0 : 0.0);
    // Scale, offset and points are compared only when nothing turned, since a turned track has to
    // be laid out anew. The comparison is exact because the transform must be left untouched, not
    // computed back to nearly the same value.
    if (!GetParam().turns) {
        EXPECT_EQ(map->transform().Scale, before.Scale);
        EXPECT_EQ(map->transform().OffsetX, before.OffsetX);
        EXPECT_EQ(map->screenTrackPoints(), track);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, MapWindowDrag,
    testing::Values(DragCase {Qt::ShiftModifier, false}, DragCase {Qt::AltModifier, false},
        DragCase {Qt::ControlModifier, true}));

TEST_F(MapWindowPass, KeysToggleOrRunTheirItems)
{
    // An empty optional cancels each prompt, so a command run by a key cannot stop the test with a
    // question.
    SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(); });
    open();
    struct KeyCase
    {
        int key;
        Qt::KeyboardModifiers keys;
        const char16_t *item;
        // True if the key flips the item's check mark without emitting triggered, false if it runs
        // the item as a click would.
        bool toggles;
    };
    // G appears twice: Ctrl+Alt+G and Alt+G belong to different items, so the modifiers have to
    // match exactly and not just be contained in the combination.
    const KeyCase cases[] = {
        {Qt::Key_G, Qt::ControlModifier | Qt::AltModifier, u"mnuGPSAllCars", true},
        {Qt::Key_H, Qt::ControlModifier, u"mnuHideCar", false},
        {Qt::Key_S, Qt::ControlModifier, u"mnuSideBySide", false},
        {Qt::Key_G, Qt::AltModifier, u"mnuGPS", true},
        {Qt::Key_T, Qt::AltModifier, u"mnuHighlightTeamCars", true},
    };
    for (const KeyCase &c : cases) {
        QAction *action = map->menu()->item(QString::fromUtf16(c.item));
        ASSERT_NE(action, nullptr);
        const bool was = action->isChecked();
        // Created anew for each case, so it counts only the signals of this one key: none for a
        // toggle, exactly one for a command.
        QSignalSpy runs(action, &QAction::triggered);
        map->imgWTrackKeyDown(c.key, c.keys);
        EXPECT_EQ(runs.size(), c.toggles ? 0 : 1) << QString::fromUtf16(c.item).toStdString();
        if (c.toggles) {
            EXPECT_NE(action->isChecked(), was) << QString::fromUtf16(c.item).toStdString();
        }
    }
    // Other keys do nothing.
    QAction *gps = map->menu()->item(u"mnuGPS"_s);
    const bool gpsChecked = gps->isChecked();
    map->imgWTrackKeyDown(Qt::Key_G, Qt::ShiftModifier);
    EXPECT_EQ(gps->isChecked(), gpsChecked);
}

TEST_F(MapWindowPass, FlagPictureFollowsTheTrackStatus)
{
    // Puts the pictures into the temporary folder that open() hands to the window as its data
    // folder. An empty result is required before going on.
    ASSERT_TRUE(InstallFlagPictures(dir.path()).isEmpty());
    open();
    check(u"mnuEnableTrackStatusFlag"_s);
    struct FlagCase
    {
        const char16_t *status;
        const char16_t *picture;
    };
    for (const FlagCase c : {FlagCase {u"K", u"flag_checker.png"},
             FlagCase {u"", u"flag_unflagged.png"}, FlagCase {u"G", u"flag_green.png"}}) {
        {
            const QMutexLocker locker(&lock);
            model.ViewSessionInfo.TrackStatus = QString::fromUtf16(c.status);
        }
        map->UpdateFlagImage();
        ASSERT_NE(map->flagImage(), nullptr);
        EXPECT_TRUE(map->flagImage()->isVisible());
        const QImage shown = map->flagImage()->pixmap().toImage();
        // Both sides are converted to one format first, because a picture that went through a
        // pixmap may come back in another format than the one it was loaded in.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
            FlagPicture(QString::fromUtf16(c.picture)).convertToFormat(QImage::Format_ARGB32))
            << QString::fromUtf16(c.picture).toStdString();
    }
    {
        const QMutexLocker locker(&lock);
        EXPECT_EQ(model.ViewSessionInfo.TrackStatus, u"G"_s);
        model.ViewSessionInfo.TrackStatus.clear();
    }
    // An empty status is not only shown as unflagged but also written back to the model as U,
    // while G was left as it was.
    map->UpdateFlagImage();
    {
        const QMutexLocker locker(&lock);
        EXPECT_EQ(model.ViewSessionInfo.TrackStatus, u"U"_s);
    }
    // The status is now U, so the next update needs just this file. The picture was shown a moment
    // ago, yet the flag must disappear.
    ASSERT_TRUE(QFile::remove(dir.filePath(u"images/flag_unflagged.png"_s)));
    map->UpdateFlagImage();
    EXPECT_FALSE(map->flagImage()->isVisible()) << "a missing picture hides the flag";
    check(u"mnuEnableTrackStatusFlag"_s, false);
    {
        const QMutexLocker locker(&lock);
        // The green picture is still in the folder, so only the switched-off option can keep the
        // flag hidden here.
        model.ViewSessionInfo.TrackStatus = u"G"_s;
    }
    map->UpdateFlagImage();
    EXPECT_FALSE(map->flagImage()->isVisible());
}

// Whether any pixel of area differs from the background.
bool hasInk(const QImage &image, const QRect &area, const QColor &background)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y) && image.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}

TEST_F(MapWindowPass, CustomLabelsAreDrawnAndTakeTheMouse)
{
    open();
    // The window's own list, edited in place. The window is not told about it, so redrawLayer has
    // to be called before the labels have rectangles to test.
    std::vector<TLabelLocations> &labels = map->definition().CustomLabelList;
    labels.resize(2);
    labels[0].Caption = u"Hairpin"_s; // the middle of the round track
    labels[1].Caption = u"Tower"_s;
    labels[1].X = 150;
    labels[1].Y = 150;
    map->redrawLayer();
    MapImageView *image = map->displayImage();
    const QRect before = map->customLabelRect(0);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(hasInk(map->drawBitmap(), before, toQColor(map->settings().BGColor)));
    EXPECT_FALSE(map->customLabelRect(1).intersects(before));
    const MapTransform fit = map->transform();

    // A Ctrl press is the map's gesture: no drag, the label stays.
    emit image->mousePressed(before.center(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(map->draggingLabel());
    EXPECT_EQ(map->lastMouse(), before.center());
    emit image->mouseReleased(before.center(), Qt::LeftButton);
    EXPECT_EQ(labels[0].X, 0);

    // Dragged with the mouse: stored where it was dropped and drawn there; the map stays put.
    emit image->mousePressed(before.center(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(map->draggingLabel());
    EXPECT_EQ(map->selectedLabelIndex(), 0);
    emit image->mouseMoved(before.center() + QPoint(40, 30), Qt::LeftButton);
    const QRect dropped = before.translated(40, 30);
    // Counts pixels of the label font's colour along the upper edge of the expected frame, in the
    // picture on the screen and not in the drawn layer. More than a third of the width is enough,
    // so the outline need not be solid.
    int framed = 0;
    for (int x = dropped.left(); x <= dropped.right(); ++x)
        framed += image->image().pixelColor(x, dropped.top())
                == toQColor(map->settings().CustomFont.color)
            ? 1
            : 0;
    EXPECT_GT(framed, dropped.width() / 3) << "a frame shows where the label goes";
    emit image->mouseReleased(before.center() + QPoint(40, 30), Qt::LeftButton);
    EXPECT_FALSE(map->draggingLabel());
    // A custom label is stored by its centre, in map coordinates. The transform from before the
    // drag is used, as the map must not have moved.
    EXPECT_EQ(QPoint(labels[0].X, labels[0].Y), ScreenToMap(fit, LabelCentre(dropped)));
    EXPECT_LE((map->customLabelRect(0).topLeft() - dropped.topLeft()).manhattanLength(), 2);
    EXPECT_TRUE(
        hasInk(map->drawBitmap(), map->customLabelRect(0), toQColor(map->settings().BGColor)));
    EXPECT_EQ(map->transform().OffsetX, fit.OffsetX);
    EXPECT_EQ(map->transform().OffsetY, fit.OffsetY);

    // The right button opens the label's popup over a label, the map menu elsewhere.
    emit image->customContextMenuRequested(map->customLabelRect(1).center());
    EXPECT_TRUE(map->customLabelMenu()->isVisible());
    EXPECT_EQ(map->selectedLabelIndex(), 1);
    map->customLabelMenu()->hide();
    emit image->customContextMenuRequested(QPoint(2, 2));
    EXPECT_FALSE(map->customLabelMenu()->isVisible());
    EXPECT_TRUE(map->menu()->isVisible());
    map->menu()->hide();

    // Hidden labels are not under the mouse.
    check(u"mnuShowCustomLabels"_s, false);
    emit image->mousePressed(map->customLabelRect(1).center(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(map->draggingLabel());
    emit image->mouseReleased(map->customLabelRect(1).center(), Qt::LeftButton);
}

TEST_F(MapWindowPass, SectionLabelIsDraggedWithTheMouseAndStaysWhereDropped)
{
    open(u"[Map_0]\nRegNr1=7\nRegNr2=9\n"_s);
    check(u"mnuSectionLabels"_s);
    check(u"mnuStandardSections"_s);
    map->setCompareLaps(u"BL"_s, u"BL"_s);
    SetTextPromptHandler(
        [](const TextPrompt &prompt) { return std::optional<QString>(prompt.value); });
    check(u"mnuCompare2Laps"_s);
    QLabel *label = map->sectionLabel(1);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    // The tag is the index into the model's SectionList. It can differ from the label's own index,
    // so it is read here to find the entry the drop must change.
    const int32_t section = map->sectionLabelStates()[1]->tag;
    const QRect before = label->geometry();
    const QPoint grab = before.topLeft() + QPoint(3, 3);
    MapImageView *image = map->displayImage();

    emit image->mousePressed(grab, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(map->draggingLabel());
    emit image->mouseMoved(grab + QPoint(25, -15), Qt::LeftButton);
    EXPECT_EQ(label->pos(), before.topLeft() + QPoint(25, -15)) << "the label follows the mouse";
    emit image->mouseReleased(grab + QPoint(25, -15), Qt::LeftButton);
    EXPECT_FALSE(map->draggingLabel());
    // A section label is stored by its upper left corner, unlike a custom label with its centre.
    // The drop adds 25, -15 to the old corner; the 3, 3 of the grab point must not be counted.
    const QPoint stored = ScreenToMap(map->transform(), before.topLeft() + QPoint(25, -15));
    {
        const QMutexLocker locker(&lock);
        EXPECT_EQ(model.TrackData.SectionList[section].MapX, stored.x());
        EXPECT_EQ(model.TrackData.SectionList[section].MapY, stored.y());
    }
    // Laid out again from the stored place, the label does not jump.
    map->FormResize(map.get());
    ASSERT_EQ(map->sectionLabel(1), label);
    EXPECT_LE((label->pos() - (before.topLeft() + QPoint(25, -15))).manhattanLength(), 2);
}

TEST_F(MapWindowPass, RefreshFollowsTheTrackStatusWithFlagAndTrackColour)
{
    ASSERT_TRUE(InstallFlagPictures(dir.path()).isEmpty());
    open();
    QTest::qWait(300); // past the hold of the first resize
    check(u"mnuEnableTrackStatusFlag"_s);
    // Changes the status as incoming data would. The inner block ends the lock before refreshmap,
    // which works on the same model and lock.
    const auto showStatus = [this](const QString &status) {
        {
            const QMutexLocker locker(&lock);
            model.ViewSessionInfo.TrackStatus = status;
        }
        map->refreshmap();
    };
    const auto flagShows = [this](const QString &picture) {
        return map->flagImage() && map->flagImage()->isVisible()
            && map->flagImage()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32)
            == FlagPicture(picture).convertToFormat(QImage::Format_ARGB32);
    };
    // The share of track points painted in colour.
    const auto trackIn = [this](TColor colour) {
        // Looks at every 40th point only: 1610 points give 41 samples, so a share above 0.8 needs
        // 33 hits and leaves room for points covered by other drawing. An empty track would divide
        // zero by zero, and no comparison is true for that result.
        const std::vector<QPoint> &track = map->screenTrackPoints();
        int hits = 0;
        int all = 0;
        for (size_t i = 0; i < track.size(); i += 40, ++all)
            hits += map->drawBitmap().pixelColor(track[i]) == toQColor(colour) ? 1 : 0;
        return double(hits) / all;
    };
    map->settings().Caution = 0x00FFFF;
    map->settings().TrackColor = 0x808080;
    showStatus(u"G"_s);
    EXPECT_TRUE(flagShows(u"flag_green.png"_s));
    EXPECT_GT(trackIn(0x808080), 0.8);
    showStatus(u"Y"_s);
    EXPECT_TRUE(flagShows(u"flag_yellow.png"_s));
    EXPECT_GT(trackIn(0x00FFFF), 0.8) << "the layer is built again in the caution colour";

    // The flag is dragged to a new place, which the settings keep and the next change keeps.
    MapImageView *image = map->displayImage();
    const QPoint start = map->flagImage()->pos();
    const QPoint grab = map->flagImage()->geometry().center();
    const MapTransform fit = map->transform();
    emit image->mousePressed(grab, Qt::LeftButton, Qt::NoModifier);
    emit image->mouseMoved(grab + QPoint(120, 70), Qt::LeftButton);
    emit image->mouseReleased(grab + QPoint(120, 70), Qt::LeftButton);
    EXPECT_EQ(map->flagImage()->pos(), start + QPoint(120, 70));
    EXPECT_EQ(map->settings().Flag, start + QPoint(120, 70));
    EXPECT_EQ(map->transform().OffsetX, fit.OffsetX) << "the map does not pan under the flag";
    // A new status swaps the picture, and the new one has to appear at the dropped place, not at
    // the default one.
    showStatus(u"G"_s);
    EXPECT_EQ(map->flagImage()->pos(), start + QPoint(120, 70));

    // "Tranparency" 40 % draws the picture at 40 % opacity.
    SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(u"40"_s); });
    map->menu()->item(u"mnuFlagTransparency"_s)->trigger();
    const QImage flag = map->flagImage()->pixmap().toImage();
    const QImage opaque = FlagPicture(u"flag_green.png"_s);
    const QPoint middle(flag.width() / 2, flag.height() / 2);
    // The expected alpha is 40 % of 255 = 102, which holds only where the picture itself is
    // opaque; hence this check of the middle pixel first.
    ASSERT_EQ(opaque.pixelColor(middle).alpha(), 255);
    EXPECT_NEAR(flag.pixelColor(middle).alpha(), 102, 1);
}

TEST_F(MapWindowPass, RefreshDrawsTheLayerAgainWhenATimingLineChangesState)
{
    open();
    QTest::qWait(300); // past the hold of the first resize
    // A colour picked out so that the marks can be counted in the picture. The literal in marks()
    // must stay the same as this one.
    map->settings().LabelColor = 0x80FF00; // the timing-line marks
    map->redrawLayer();
    const auto marks = [this] {
        int count = 0;
        const QImage &frame = map->drawBitmap();
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x)
                count += frame.pixelColor(x, y) == toQColor(0x80FF00) ? 1 : 0;
        }
        return count;
    };
    // A refresh before the count as well, so both counts are taken after the same kind of call and
    // differ only by the line's state.
    map->refreshmap();
    const int active = marks();
    ASSERT_GT(active, 0);
    {
        const QMutexLocker locker(&lock);
        model.TrackData.TimeLines[0].Active = false;
    }
    map->refreshmap();
    EXPECT_LT(marks(), active) << "the inactive line loses its mark";
}

TEST_F(MapWindowPass, ResizeHoldsTheRefreshForAMoment)
{
    open();
    // The resize done in open() starts a hold too. It has to run out first, or the hold seen below
    // could still be the old one.
    QTest::qWait(300);
    EXPECT_FALSE(map->refreshHeld());
    map->resize(640, 420);
    // The hold starts with the resize event, so the event has to be delivered before the check.
    // The check follows at once, while the hold still lasts; after 300 ms it must be over.
    QApplication::processEvents();
    EXPECT_TRUE(map->refreshHeld());
    QTest::qWait(300);
    EXPECT_FALSE(map->refreshHeld());
}

} // namespace
} // namespace vantrel
