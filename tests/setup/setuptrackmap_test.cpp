// The Track map and GPS Map tabs on the program's own window and primary track map.

#include "setupfixture.h"

#include "shell/userquestion.h"

#include <QGroupBox>
#include <QLabel>

namespace vantrel::test_setup {
namespace {

// Drives the setup window's map edits, option boxes and colour command on a real main window, and
// checks what reaches its primary track map. The fixture requests a track map before the base
// set-up runs, then keeps the map in `map`. Tests type through `enter`, click boxes or call a
// command, then read the result back from the map's settings, menu items, timer or GPS reference.
// Car colours live in the shared session model, so those reads and writes hold `lock()`. A derived
// fixture adds the demo map for comparing drawn images.
class TrackMapTab : public SetupWindow
{
protected:
    void SetUp() override
    {
        m_withTrackMap = true;
        SetupWindow::SetUp();
        map = PrimaryTrackMap(m_window.get());
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a null map.
        ASSERT_NE(map, nullptr);
        setup->show();
    }
    void TearDown() override
    {
        // The prompt handler is set through a free function and is not part of the fixture, so a
        // colour lambda from one test would otherwise stay installed for the next.
        SetColorPromptHandler({});
        SetupWindow::TearDown();
    }
    QAction *item(const QString &name) const { return map->menu()->item(name); }

    TfrmCarTracker *map = nullptr;
};

TEST_F(TrackMapTab, NumberEditsStoreTheMapSettings)
{
    // 50 % is alpha 128 with blending; 150 % is ignored; 100 % and 0 % are both opaque.
    QLineEdit *opacity = edit(u"edtMapTransparency"_s);
    enter(opacity, u"50"_s);
    EXPECT_EQ(map->windowTransparencyAlpha(), 128);
    EXPECT_NEAR(map->windowOpacity(), 128 / 255.0, 0.01);
    enter(opacity, u"150"_s);
    EXPECT_EQ(map->windowTransparencyAlpha(), 128);
    for (const QString &percent : {u"100"_s, u"0"_s}) {
        // Going back to 50 % starts both passes from alpha 128. Without it, the pass for 0 % would
        // succeed on the 255 left by 100 %.
        enter(opacity, u"50"_s);
        enter(opacity, percent);
        EXPECT_EQ(map->windowTransparencyAlpha(), 255) << percent.toStdString();
        EXPECT_EQ(map->windowOpacity(), 1.0);
    }

    enter(edit(u"edtCarTransparency"_s), u"75"_s);
    // 75 % of 255 is 191.25, stored as 191. That is 74.9 % when turned back, so the refill has to
    // round to show 75 again.
    EXPECT_EQ(map->settings().CarAlpha, 191);
    setup->RefreshSettings();
    EXPECT_EQ(edit(u"edtCarTransparency"_s)->text(), u"75"_s);

    enter(edit(u"edtMapRefreshInterval"_s), u"99.6"_s);
    // 99.6 rounds to 100, where cutting would give 99. The one entry has to reach the setting, the
    // running timer and the menu caption.
    EXPECT_EQ(map->settings().RefreshInterval, 100);
    EXPECT_EQ(map->displayTimer().interval(), 100);
    EXPECT_EQ(item(u"mnuRefreshInterval"_s)->text(), u"Refresh (100 ms)"_s);
    // Moves the timer away from the stored 100, so that an empty entry which applied the setting
    // again would show up as 100 instead of 250.
    map->displayTimer().setInterval(250);
    enter(edit(u"edtMapRefreshInterval"_s), QString());
    EXPECT_EQ(map->displayTimer().interval(), 250);
    EXPECT_EQ(map->settings().RefreshInterval, 100);

    enter(edit(u"edtCautionSpeed"_s), u"62.5"_s);
    enter(edit(u"edtMinimumSpacing"_s), u"x"_s);
    enter(edit(u"edtTrackWidth"_s), u"7"_s);
    EXPECT_EQ(map->settings().CautionSpeed, 62.5);
    // The "x" leaves a spacing of 0, which the refill writes as 0.00, while the edits entered
    // before and after it still store their numbers.
    EXPECT_EQ(map->settings().MinSpacing, 0);
    EXPECT_EQ(map->settings().TrackWidth, 7);
    setup->RefreshSettings();
    EXPECT_EQ(edit(u"edtCautionSpeed"_s)->text(), u"62.5"_s);
    EXPECT_EQ(edit(u"edtMinimumSpacing"_s)->text(), u"0.00"_s);
}

TEST_F(TrackMapTab, OptionBoxesCopyEveryItem)
{
    item(u"mnuHideInactive"_s)->setChecked(false);
    item(u"mnuSectionLabels"_s)->setChecked(false);
    // Brings the boxes in line with the two items just unchecked, so the click that follows ticks
    // its box.
    setup->RefreshSettings();
    box(u"ckHideInactive"_s)->click();
    EXPECT_TRUE(item(u"mnuHideInactive"_s)->isChecked());
    // Another box's click copies the others as they stand.
    item(u"mnuHideInactive"_s)->setChecked(false);
    box(u"ckSectionLabels"_s)->click();
    EXPECT_TRUE(item(u"mnuSectionLabels"_s)->isChecked());
    // This item was unchecked behind its box's back. The box was still ticked, and the click on
    // the other box copied that tick into the item.
    EXPECT_TRUE(item(u"mnuHideInactive"_s)->isChecked());
    EXPECT_FALSE(box(u"ckTrackData"_s)->isEnabled());
}

TEST_F(TrackMapTab, DefaultCarColourAsksWhetherEveryCarChanges)
{
    {
        const QMutexLocker guard(&lock());
        for (const QString &number : {u"3"_s, u"4"_s}) {
            // The checks further down address these cars as entries 0 and 1 of LiveCompetitors.
            const int32_t car = FindOrAddCompetitor(model(), number, -1, true);
            model().LiveCompetitors[car].CarColor = model().DefaultCarColor;
        }
        model().LiveCompetitors[1].CarColor = 0x123456; // a colour of its own
    }
    // Red sits in the lowest byte of a TColor, so 0x0000FF is red, as the comparison with Qt::red
    // confirms.
    SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(0x0000FF); });
    answer = QuestionAnswer::No;
    setup->setDefaultColor();
    EXPECT_EQ(questions.value(0), u"Reset All Car Colors?"_s);
    {
        const QMutexLocker guard(&lock());
        // After No, a car that still had the old default follows the new one, while a car with its
        // own colour keeps it.
        EXPECT_EQ(model().LiveCompetitors[0].CarColor, 0x0000FF);
        EXPECT_EQ(model().LiveCompetitors[1].CarColor, 0x123456);
    }
    EXPECT_EQ(setup->findChild<QLabel *>(u"labDefaultColor"_s)->palette().color(QPalette::Window),
        QColor(Qt::red));
    // Yes also overwrites the car that had a colour of its own.
    answer = QuestionAnswer::Yes;
    SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(0x00FF00); });
    setup->setDefaultColor();
    const QMutexLocker guard(&lock());
    EXPECT_EQ(model().LiveCompetitors[1].CarColor, 0x00FF00);
}

TEST_F(TrackMapTab, GpsEditsGiveTheMapItsReference)
{
    setup->tabGPSMapShow();
    enter(edit(u"edtSFLongitude"_s), u"-86.2"_s);
    enter(edit(u"edtLatitudeScale"_s), u"0"_s);
    // A scale of 0 is not kept: the edit shows 111320 after it is left, and the map gets the same
    // value.
    EXPECT_EQ(edit(u"edtLatitudeScale"_s)->text(), u"111320"_s);
    enter(edit(u"edtGPSRotationAdjustment"_s), u"90"_s);
    enter(edit(u"edtMapRotation"_s), u"45"_s);
    EXPECT_DOUBLE_EQ(map->gpsReference().SFLongitude, -86.2);
    EXPECT_DOUBLE_EQ(map->gpsReference().LatitudeScale, 111320);
    // This rotation is typed in degrees and held in radians, so 90 becomes pi / 2. The map's own
    // Angle stays in degrees.
    EXPECT_NEAR(map->gpsReference().GPSRotation, M_PI / 2, 1e-12);
    EXPECT_DOUBLE_EQ(map->settings().Angle, 45);

    // A text that is no number stops at its edit: the ones after it keep their values.
    edit(u"edtLongitudeScale"_s)->setText(u"wide"_s);
    enter(edit(u"edtGPSRotationAdjustment"_s), u"0"_s);
    EXPECT_NEAR(map->gpsReference().GPSRotation, M_PI / 2, 1e-12);

    QLineEdit *longitude = edit(u"edtSFLongitude"_s);
    // One key press moves the longitude by 0.00001, from -86.2 to -86.19999, and updates both map
    // and text. It works although Longitude Scale still holds "wide".
    QTest::keyClick(longitude, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(map->gpsReference().SFLongitude, -86.19999, 1e-9);
    EXPECT_EQ(longitude->text(), u"-86.19999"_s);
    enter(edit(u"edtLongitudeScale"_s), u"86300"_s);
    // The key goes to the Longitude Scale edit, yet the latitude scale moves as well: 111320 plus
    // 100 gives 111420.
    QTest::keyClick(edit(u"edtLongitudeScale"_s), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(map->gpsReference().LatitudeScale, 111420);
    EXPECT_EQ(edit(u"edtLatitudeScale"_s)->text(), u"111420"_s);
}

class TrackMapTabOnTheDemoMap : public TrackMapTab
{
protected:
    void SetUp() override
    {
        m_withDemoMap = true;
        TrackMapTab::SetUp();
    }
};

TEST_F(TrackMapTabOnTheDemoMap, SectionLabelsBoxTakesTheLabelsOffAndBackAtOnce)
{
    restoreDemoRace();
    map->show();
    map->resize(700, 500);
    // Lets the show and resize events run first, so that the reference image is drawn at the final
    // size.
    QTest::qWait(50);
    map->redrawLayer();
    const QImage labelled = map->drawBitmap();
    ASSERT_FALSE(labelled.isNull());
    ASSERT_TRUE(item(u"mnuSectionLabels"_s)->isChecked());
    setup->RefreshSettings();
    QCheckBox *labels = box(u"ckSectionLabels"_s);
    ASSERT_TRUE(labels->isChecked());

    // Unticked: the map shows at once what a fresh drawing without labels shows.
    labels->click();
    EXPECT_FALSE(item(u"mnuSectionLabels"_s)->isChecked());
    // Taken without a redrawLayer call in between, so a difference from the first image proves
    // that the click itself redrew the map.
    const QImage unlabelled = map->drawBitmap();
    EXPECT_NE(unlabelled, labelled);
    map->redrawLayer();
    EXPECT_EQ(unlabelled, map->drawBitmap());
    EXPECT_TRUE(test::SaveImageToLookAt(unlabelled, u"setup_map_without_labels.png"_s));

    labels->click();
    // Equality with the first image holds only while nothing but the labels changes the drawing,
    // so the test must not feed or resize in between.
    EXPECT_EQ(map->drawBitmap(), labelled);
}

TEST_F(TrackMapTab, TabsOnTheDemoRace)
{
    restoreDemoRace();
    setup->resize(815, 583);
    setup->RefreshSettings();
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabTrackmap"_s));
    QTest::qWait(20);
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_trackmap.png"_s));
    QWidget *gps = setup->findChild<QWidget *>(u"tabGPSMap"_s);
    setup->tabGPSMapShow();
    // The page is sized and grabbed by itself, not as part of the setup window.
    gps->resize(600, 260);
    EXPECT_TRUE(test::SaveImageToLookAt(gps->grab().toImage(), u"setup_gpsmap.png"_s));
    EXPECT_FALSE(edit(u"edtTrackMap"_s)->text().isEmpty());
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabPitStops"_s));
    QTest::qWait(20);
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_pitstops.png"_s));
}

} // namespace
} // namespace vantrel::test_setup
