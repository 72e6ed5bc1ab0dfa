// The Pit Stops tab's pit-stop settings on the program's own window with its pit windows.

#include "setupfixture.h"

#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QLabel>

namespace vantrel::test_setup {
namespace {

// Opens the setup window with the pit windows attached, so that a test can type into the Pit Stops
// tab and read the outcome in the settings, the model or a pit window's menu item.
class PitStopSettings : public SetupWindow
{
protected:
    void SetUp() override
    {
        // The flag is set ahead of the base SetUp, so that it is already in place when that call
        // prepares the window used below.
        m_withPitWindows = true;
        SetupWindow::SetUp();
        setup->show();
    }
    void TearDown() override
    {
        // An empty handler takes the test's lambda away, so that it cannot answer a colour prompt
        // in a later test.
        SetColorPromptHandler({});
        SetupWindow::TearDown();
    }
    void setTimeUnit(int32_t unit)
    {
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.TimeUnit = unit;
    }
    // Null when the pit window is absent and also when it has no action of that name, so a caller
    // that cannot rule this out checks the result first.
    QAction *pitItem(const QString &name) const
    {
        QWidget *pit = m_window->startupWindow(u"frmPitWindows"_s);
        return pit ? pit->findChild<QAction *>(name) : nullptr;
    }
};

TEST_F(PitStopSettings, PitTimeRangeAndFlowRateAreStoredTogether)
{
    ProgramSettings &settings = m_window->settings();
    // setText only fills the range box; entering the time box then stores both, 2 s as 2000 and
    // 23.5 s as 23500.
    edit(u"edtPitStopRange"_s)->setText(u"2"_s);
    enter(edit(u"edtPitTime"_s), u"23.5"_s);
    EXPECT_EQ(settings.PitStopTime, 23500);
    EXPECT_EQ(settings.PitStopRange, 2000);
    EXPECT_EQ(edit(u"edtPitStopTime"_s)->text(), u"23.5"_s); // the Track map tab's box follows
    setTimeUnit(10);
    // The stored figure is seconds * 1000 * TimeUnit, so the same text now gives 23.5 * 1000 * 10
    // = 235000. The range is scaled with it, 2 becoming the 20000 checked after the refused entry.
    enter(edit(u"edtPitTime"_s), u"23.5"_s);
    EXPECT_EQ(settings.PitStopTime, 235000);

    // A time text with minutes is no plain number of seconds: red, nothing stored.
    setTimeUnit(1);
    enter(edit(u"edtPitTime"_s), u"1:05.0"_s);
    EXPECT_TRUE(isRed(edit(u"edtPitTime"_s)));
    EXPECT_EQ(settings.PitStopTime, 235000);
    EXPECT_EQ(settings.PitStopRange, 20000);

    {
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.Metric = true;
    }
    // Entering the flow rate stores the waiting pit time too, 20 s as 20000 with the unit back at
    // 1. The rate itself is kept in gallons: 3.5 / 3.785 = 0.9246.
    edit(u"edtPitTime"_s)->setText(u"20"_s);
    enter(edit(u"edtFuelFlowRate"_s), u"3.5"_s); // litres per second
    EXPECT_FALSE(isRed(edit(u"edtPitTime"_s)));
    EXPECT_NEAR(settings.FuelFlowRate, 0.9246, 0.00005);
    EXPECT_EQ(settings.PitStopTime, 20000);
}

TEST_F(PitStopSettings, FlowRateNamesItsUnitByTheMetricFlag)
{
    // The setting holds gallons per second whatever the display shows, so 1.0 reads 1.000 in
    // gallons and 3.785 in litres.
    m_window->settings().FuelFlowRate = 1.0;
    setup->RefreshSettings();
    auto *unit = setup->findChild<QLabel *>(u"labFuelFlowRateUnits"_s);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->parentWidget()->objectName(), u"tabPitStops"_s);
    EXPECT_EQ(unit->text(), u"gal/s"_s);
    EXPECT_EQ(edit(u"edtFuelFlowRate"_s)->text(), u"1.000"_s);
    // The main window's "Metric" reaches the open window at once.
    QAction *metric = m_window->menus().item(u"mnuMetric"_s);
    metric->trigger();
    ASSERT_TRUE(metric->isChecked());
    EXPECT_EQ(unit->text(), u"L/s"_s);
    EXPECT_EQ(edit(u"edtFuelFlowRate"_s)->text(), u"3.785"_s);
    metric->trigger();
    EXPECT_EQ(unit->text(), u"gal/s"_s);
}

TEST_F(PitStopSettings, ThresholdsAndMinimumPitStopTime)
{
    ProgramSettings &settings = m_window->settings();
    enter(edit(u"edtWarnThreshold"_s), u"30"_s);
    enter(edit(u"edtAlertThreshold"_s), u"33"_s);
    EXPECT_EQ(settings.WarningTheshold, 30);
    EXPECT_EQ(settings.AlertTheshold, 33);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().LiveSessionInfo.WarningTheshold, 30);
        EXPECT_EQ(model().LiveSessionInfo.AlertTheshold, 33);
    }
    // A text that is no number is reported with the text in the message, and the earlier 30 stays.
    enter(edit(u"edtWarnThreshold"_s), u"x"_s);
    EXPECT_EQ(messages.value(0), u"Error setting Threshold :x not a valid lap count."_s);
    EXPECT_EQ(settings.WarningTheshold, 30);

    enter(edit(u"edtMinimumPitStopTime"_s), u"12.5"_s);
    EXPECT_EQ(settings.MinimumTime, 12500);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().MinimumPitStopTime, 12500);
    }
    enter(edit(u"edtMinimumPitStopTime"_s), u"abc"_s);
    EXPECT_TRUE(isRed(edit(u"edtMinimumPitStopTime"_s)));
    EXPECT_EQ(settings.MinimumTime, 12500);
}

TEST_F(PitStopSettings, ThresholdColoursTakeOnlyAnAnswer)
{
    ProgramSettings &settings = m_window->settings();
    auto *alertLabel = setup->findChild<QLabel *>(u"labAlertThreshold"_s);
    const TColor alert = settings.Colors.Alert;
    const QColor shown = alertLabel->palette().color(QPalette::Window);
    // An empty optional stands for a cancelled prompt: neither the setting nor the label's
    // background may change.
    SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(); });
    setup->SetAlertcolor();
    EXPECT_EQ(settings.Colors.Alert, alert);
    EXPECT_EQ(alertLabel->palette().color(QPalette::Window), shown);

    // A TColor keeps blue in its high byte, so 0xFF0000 is blue here and not red.
    SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(0xFF0000); });
    setup->SetWarnColor();
    EXPECT_EQ(settings.Colors.Warn, 0xFF0000);
    EXPECT_EQ(setup->findChild<QLabel *>(u"labWarnThreshold"_s)->palette().color(QPalette::Window),
        QColor(Qt::blue));
}

TEST_F(PitStopSettings, DrawingBoxesSetThePitWindowsItems)
{
    QAction *zoom = pitItem(u"mnuZoomInPitWindows"_s);
    ASSERT_NE(zoom, nullptr);
    // The item is switched on behind the box's back; RefreshSettings copies that state into the
    // box, so the click below turns both off.
    zoom->setChecked(true);
    setup->RefreshSettings();
    QCheckBox *zoomBox = box(u"ckZoomInPitWindows"_s);
    ASSERT_TRUE(zoomBox->isChecked());
    zoomBox->click();
    EXPECT_FALSE(zoom->isChecked());
    box(u"ckDrawPitLap"_s)->click();
    EXPECT_TRUE(pitItem(u"mnuDrawPitLap"_s)->isChecked());
}

} // namespace
} // namespace vantrel::test_setup
