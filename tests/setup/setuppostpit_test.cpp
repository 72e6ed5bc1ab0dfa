// The post-pit-car window on the program's own window and primary track map.

#include "setupfixture.h"

#include "analysis/trackmap/carmarkers.h"
#include "analysis/trackmap/postpit.h"
#include "model/competitorregistry.h"
#include "setup/setuppostpit.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QLabel>
#include <QMenu>

namespace vantrel::test_setup {
namespace {

// Works the post-pit window's boxes by name and checks what they pass on: the first marker and the
// team car to the settings, the fuel figures to the car, the second marker to the track map.
class PostPitWindow : public SetupWindow
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, because the last test needs the primary track map that goes
        // with this flag.
        m_withTrackMap = true;
        SetupWindow::SetUp();
        postPit = qobject_cast<TfrmPostPitCar *>(m_window->startupWindow(u"frmPostPitCar"_s));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use postPit
        // without checking it.
        ASSERT_NE(postPit, nullptr);
    }
    void TearDown() override
    {
        SetColorPromptHandler({});
        SetupWindow::TearDown();
    }
    // A function that returns a value cannot use ASSERT, so a missing box is recorded as a failure
    // and null is still returned.
    QLineEdit *field(const QString &name) const
    {
        auto *found = postPit->findChild<QLineEdit *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    int32_t addCar(const QString &number)
    {
        const QMutexLocker guard(&lock());
        return FindOrAddCompetitor(model(), number, -1, true);
    }
    // Car 12 on a 1.5-mile track: an 18.5-gallon tank, 3.25 and 7.0 mpg, on lap 2 with 12.25
    // gallons used.
    void fuelCar()
    {
        // addCar takes the lock itself, so it is called before this function takes its own.
        const int32_t index = addCar(u"12"_s);
        const QMutexLocker guard(&lock());
        model().TrackData.TrackLength = 1.5;
        TCompetitorInfo &car = model().LiveCompetitors[index];
        car.FuelCapacity = 18.5;
        car.FuelGreen = 3.25;
        car.FuelYellow = 7.0;
        car.Laps = 2;
        // The list is indexed by lap number: three entries are needed for lap 2, the car's current
        // lap, to have one.
        car.LapList.setLength(3);
        car.LapList[2].FuelUsed = 12.25;
    }
    // Types the number and calls the slot directly, so the number need not be picked from the
    // drop-down list.
    void choose(const QString &number)
    {
        auto *cars = postPit->findChild<QComboBox *>(u"cbxCarNumber"_s);
        cars->setEditText(number);
        postPit->SelectCar();
    }

    TfrmPostPitCar *postPit = nullptr;
};

TEST_F(PostPitWindow, MarkerBoxesKeepStartRangeAndEnd)
{
    ProgramSettings &settings = m_window->settings();
    settings.PitStopRange = 5000;
    postPit->show();
    // The end box follows as start + range: 30 + 5 = 35. The start is stored as 30000, the range
    // setting being 5000 already.
    enter(field(u"edtPostPitStart"_s), u"30"_s);
    EXPECT_EQ(field(u"edtPostPitEnd"_s)->text(), u"35"_s);
    EXPECT_EQ(settings.PitStopTime, 30000);
    // A new end is turned into a range, 40 - 30 = 10, but only in the box. The setting keeps 5000
    // until the range box itself is entered.
    enter(field(u"edtPostPitEnd"_s), u"40"_s);
    EXPECT_EQ(field(u"edtPostPitRange"_s)->text(), u"10"_s);
    EXPECT_EQ(settings.PitStopRange, 5000);
    enter(field(u"edtPostPitRange"_s), u"10"_s);
    EXPECT_EQ(settings.PitStopRange, 10000);
    // A text that is no number leaves the stored start alone.
    enter(field(u"edtPostPitStart"_s), u"soon"_s);
    EXPECT_EQ(settings.PitStopTime, 30000);

    // The second marker changes no setting.
    field(u"edtPostPit2Start"_s)->setText(u"20"_s);
    enter(field(u"edtPostPit2Range"_s), u"2.5"_s);
    EXPECT_EQ(field(u"edtPostPit2End"_s)->text(), u"22.5"_s);
    EXPECT_EQ(settings.PitStopRange, 10000);
}

TEST_F(PostPitWindow, TeamCarBoxPutsItsCarFirst)
{
    for (const QString &number : {u"5"_s, u"12"_s, u"20"_s})
        addCar(number);
    postPit->show();
    m_window->settings().TeamCars = u"5,12,20"_s;
    // Car 12 moves to the front without being listed twice, and 5 and 20 keep their order behind
    // it.
    enter(field(u"edtPostPitCar"_s), u"12"_s);
    EXPECT_EQ(m_window->settings().TeamCars, u"12,5,20"_s);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().TeamCarInfo.Number, u"12"_s);
    }
    m_window->settings().TeamCars.clear();
    // Car 7 was not added to the field, yet the box accepts it and it becomes the whole list.
    enter(field(u"edtPostPitCar"_s), u"7"_s);
    EXPECT_EQ(m_window->settings().TeamCars, u"7"_s);
}

TEST_F(PostPitWindow, StatusTimerShowsTheTeamCar)
{
    QLineEdit *edit = field(u"edtPostPitCar"_s);
    addCar(u"7"_s);
    addCar(u"12"_s);
    m_window->settings().TeamCars = u"12,7"_s;
    // The timer's work is called directly, so the test does not wait for a tick.
    m_window->frameCommands().statusTimer();
    EXPECT_EQ(edit->text(), u"12"_s);

    // A number that is not in the field clears the box; nothing is added to the field.
    const int64_t cars = model().LiveCompetitors.length();
    m_window->settings().TeamCars = u"99"_s;
    m_window->frameCommands().statusTimer();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(model().LiveCompetitors.length(), cars);

    // No team car at all leaves the box as the user left it.
    edit->setText(u"31"_s);
    m_window->settings().TeamCars.clear();
    m_window->frameCommands().statusTimer();
    EXPECT_EQ(edit->text(), u"31"_s);
}

TEST_F(PostPitWindow, FuelCalculatorFollowsTheBoxes)
{
    fuelCar();
    postPit->show();
    choose(u"12"_s);
    // From the car's figures: 18.5 - 12.25 = 6.25 gallons left, 1.5 / 3.25 = 0.462 gallons per
    // green lap and 3.25 * 18.5 / 1.5 = 40.083 laps per tank. Yellow works the same way with 7.0
    // mpg.
    EXPECT_EQ(field(u"edtCustomFuelCapacity"_s)->text(), u"18.500"_s);
    EXPECT_EQ(field(u"edtCustomFuelUsed"_s)->text(), u"12.250"_s);
    EXPECT_EQ(field(u"edtCustomFuelAvailable"_s)->text(), u"6.250"_s);
    EXPECT_EQ(field(u"edtCustomGreenPerLap"_s)->text(), u"0.462"_s);
    EXPECT_EQ(field(u"edtCustomGreenPerTank"_s)->text(), u"40.083"_s);
    EXPECT_EQ(field(u"edtCustomYellowPerLap"_s)->text(), u"0.214"_s);
    EXPECT_EQ(field(u"edtCustomYellowPerTank"_s)->text(), u"86.333"_s);

    // Available and used add up to the capacity, so 10 left means 8.5 used.
    enter(field(u"edtCustomFuelAvailable"_s), u"10"_s);
    EXPECT_EQ(field(u"edtCustomFuelUsed"_s)->text(), u"8.500"_s);
    // Laps per tank drive the economy back: 40 * 1.5 / 18.5 = 3.243 mpg, and 18.5 / 40 = 0.4625
    // gallons per lap.
    enter(field(u"edtCustomGreenPerTank"_s), u"40"_s);
    EXPECT_EQ(field(u"edtCustomGreenEconomy"_s)->text(), u"3.243"_s);
    EXPECT_EQ(field(u"edtCustomGreenPerLap"_s)->text(), u"0.463"_s);

    // Apply stores the figures, then the Pit Stops tab shows and saves them again: to its
    // grid's two decimals, and an empty box (stored as 0, not set) as the default economy.
    field(u"edtCustomYellowEconomy"_s)->clear();
    postPit->findChild<QPushButton *>(u"btnApply"_s)->click();
    EXPECT_EQ(field(u"edtCustomYellowEconomy"_s)->text(), u"0.00"_s);
    {
        const QMutexLocker guard(&lock());
        const TCompetitorInfo &car = model().LiveCompetitors[0];
        // The tolerance covers the rounding to two decimals, 3.243 coming back as 3.24.
        EXPECT_NEAR(car.FuelGreen, 3.243, 0.005);
        EXPECT_GT(car.FuelYellow, 0);
        EXPECT_DOUBLE_EQ(car.LapList[2].FuelUsed, 8.5);
        EXPECT_DOUBLE_EQ(car.FuelCapacity, 18.5);
    }

    // The unusable capacity is reported once another box is entered. Only the last message is
    // read, as earlier steps may have left some.
    field(u"edtCustomFuelCapacity"_s)->setText(u"full"_s);
    enter(field(u"edtCustomGreenEconomy"_s), u"3.5"_s);
    EXPECT_EQ(messages.value(messages.size() - 1), u"Enter Fuel Capacity."_s);
}

TEST_F(PostPitWindow, SecondMarkerGivesTheMapABandForTheLeader)
{
    restoreDemoRace();
    postPit->show();
    QWidget *second = postPit->findChild<QWidget *>(u"shpPPS2"_s);
    SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(0xFF0000); });
    // The press records which marker the menu belongs to, so it has to come before the colour
    // command.
    postPit->shpPPSMouseDown(second, Qt::LeftButton);
    postPit->mnuSetColorClick();
    EXPECT_EQ(second->palette().color(QPalette::Window), QColor(Qt::blue));
    // P1 names a position, not a car number. The map's options keep this text as typed, and the
    // car is looked up from the scoreboard when needed.
    field(u"edtPostPit2Car"_s)->setText(u"P1"_s);
    field(u"edtPostPit2Start"_s)->setText(u"30"_s);
    field(u"edtPostPit2Range"_s)->setText(u"0"_s);
    choose(u"12"_s);
    EXPECT_TRUE(test::SaveImageToLookAt(postPit->grab().toImage(), u"postpitcar.png"_s));

    TfrmCarTracker *map = PrimaryTrackMap(m_window.get());
    ASSERT_NE(map, nullptr);
    // What the map reads at its next draw: the leader's band in the sample's blue.
    const CarMarkerOptions options = map->markerOptions();
    ASSERT_TRUE(options.SecondPostPit.has_value());
    EXPECT_EQ(options.SecondPostPit->car, u"P1"_s);
    EXPECT_EQ(options.SecondPostPit->start, u"30"_s);
    EXPECT_EQ(options.SecondPostPit->colour, 0xFF0000);
    const QMutexLocker guard(&lock());
    // The leader is read from entry 1 of the scoreboard, so the list needs at least two entries.
    ASSERT_GT(model().OverallScoreboard.length(), 1);
    const QString leader
        = model().LiveCompetitors[model().OverallScoreboard[1].CompetitorIndex].Number;
    EXPECT_FALSE(leader.isEmpty());
    EXPECT_EQ(SecondPostPitCarNumber(model(), u"P1"_s), leader);
}

} // namespace
} // namespace vantrel::test_setup
