/*
 * Checks how cars are selected, hidden, recoloured and unstuck in a SessionModel, both in memory
 * and in the CarColors.ini of a temporary folder. The CarSelection tests build LiveCompetitors row
 * by row and look at that list after the call. The HideCarTest tests fill LiveCompetitors first,
 * assign it to ViewCompetitors, and then look at the view list. Rows are reached by index, so the
 * tests depend on cars keeping the position at which they were added. Several tests also pass an
 * unknown number, which must leave the number of cars unchanged.
 */
#include "model/carselection.h"

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Appends the car and a scoreboard row that points to it, so the returned index serves for both.
// ViewCompetitors is not filled here. ClassIndex stays -1, which leaves the class name as the
// car's only link to a class.
int32_t addCar(SessionModel &model, const QString &number, const QString &status = u"Active"_s,
    const QString &className = u"GTD"_s)
{
    TCompetitorInfo car;
    car.Number = number;
    car.DisplayNumber = number;
    car.Status = status;
    car.ClassName = className;
    car.ClassIndex = -1;
    const auto index = int32_t(model.LiveCompetitors.append(car));
    model.OverallScoreboard.append(TScoreboard {index, 0});
    return index;
}

class CarSelection : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString folder() const { return m_dir.path(); }
    // Opens the file anew on each call, so it sees what was stored rather than what the model
    // holds. A missing section reads as false, just like a stored 0, so only a true result proves
    // that something was written.
    bool storedSelected(const QString &number) const
    {
        return IniFile(QDir(folder()).filePath(u"CarColors.ini"_s))
            .readBool(number, u"Selected"_s, false);
    }

    QTemporaryDir m_dir;
    SessionModel m_model;
};

TEST_F(CarSelection, SelectAllFlipsEveryRow)
{
    QStringList cells;
    // Cars 1 to 3 start selected and 4 to 10 do not, so flipping all ten leaves 10 - 3 = 7
    // selected. Setting them all would give 10.
    for (int n = 1; n <= 10; ++n) {
        const int32_t index = addCar(m_model, QString::number(n));
        m_model.LiveCompetitors[index].Selected = n <= 3;
        // The cell text differs from the car number here, yet car 2 must still be found and
        // flipped from selected to not selected.
        cells.append(n == 2 ? u"K2"_s : QString::number(n)); // a marked number cell
    }
    SelectAllResults(m_model, cells, folder());

    int selected = 0;
    for (int64_t i = 0; i < m_model.LiveCompetitors.length(); ++i)
        selected += m_model.LiveCompetitors[i].Selected ? 1 : 0;
    EXPECT_EQ(selected, 7);
    EXPECT_FALSE(m_model.LiveCompetitors[1].Selected);
    EXPECT_TRUE(m_model.LiveCompetitors[9].Selected);
    EXPECT_FALSE(storedSelected(u"2"_s));
    EXPECT_TRUE(storedSelected(u"10"_s));
}

TEST_F(CarSelection, CheckClickOnUnknownCarChangesNothing)
{
    addCar(m_model, u"7"_s);
    EXPECT_EQ(ToggleCarSelection(m_model, u"99"_s, folder()), -1);
    EXPECT_EQ(m_model.LiveCompetitors.length(), 1);
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(u"CarColors.ini"_s)));
}

TEST_F(CarSelection, ClearAllFollowsCheckedClassesOnlyWithSeveralClasses)
{
    const int32_t a = addCar(m_model, u"1"_s, u"Active"_s, u"GTD"_s);
    const int32_t b = addCar(m_model, u"2"_s, u"Active"_s, u"LMP2"_s);
    const int32_t c = addCar(m_model, u"3"_s, u"Active"_s, u"GTLM"_s);
    for (int32_t i : {a, b, c})
        m_model.LiveCompetitors[i].Selected = true;
    // Three answers are possible: checked, unchecked, or no item at all for the class. The last
    // must clear the car just as a checked class does.
    const auto items = [](const QString &name) -> std::optional<bool> {
        if (name == u"GTD"_s)
            return true;
        if (name == u"LMP2"_s)
            return false;
        return std::nullopt; // GTLM has no item
    };

    // The length of ClassList alone decides whether the items count. With one class, the unchecked
    // LMP2 item is ignored and car b is cleared too.
    m_model.ClassList.setLength(1);
    DeselectAllResults(m_model, items);
    EXPECT_FALSE(m_model.LiveCompetitors[b].Selected) << "one class: every car is cleared";

    // Car b is selected again because the first call cleared it. With three classes its unchecked
    // item now has to protect it.
    m_model.LiveCompetitors[b].Selected = true;
    m_model.ClassList.setLength(3);
    DeselectAllResults(m_model, items);
    EXPECT_FALSE(m_model.LiveCompetitors[a].Selected);
    EXPECT_TRUE(m_model.LiveCompetitors[b].Selected);
    EXPECT_FALSE(m_model.LiveCompetitors[c].Selected);
}

TEST_F(CarSelection, HideCompetitorHidesRunningCarsAndAsksForOthers)
{
    const int32_t active = addCar(m_model, u"1"_s, u"Active"_s);
    const int32_t inPit = addCar(m_model, u"2"_s, u"In Pit"_s);
    const int32_t finished = addCar(m_model, u"3"_s, u"Finished"_s);

    EXPECT_TRUE(HideCompetitor(m_model, u"1"_s).hidden);
    EXPECT_EQ(m_model.LiveCompetitors[active].Status, u"(Active)"_s);
    // A car in the pit also ends up as "(Active)" here, whereas HideCar turns the same status into
    // "(In Pit)".
    EXPECT_TRUE(HideCompetitor(m_model, u"2"_s).hidden);
    EXPECT_EQ(m_model.LiveCompetitors[inPit].Status, u"(Active)"_s);

    // Any status other than the two above is left alone. The result carries the prompt, a default
    // answer and the car's index, and the status changes once that index goes to ApplyCarStatus.
    const HideCompetitorResult ask = HideCompetitor(m_model, u"3"_s);
    EXPECT_FALSE(ask.hidden);
    EXPECT_EQ(ask.prompt, u"Change Car Satus (Finished)"_s);
    EXPECT_EQ(ask.defaultStatus, u"Active"_s);
    EXPECT_EQ(m_model.LiveCompetitors[finished].Status, u"Finished"_s);
    ApplyCarStatus(m_model, ask.index, u"Active"_s);
    EXPECT_EQ(m_model.LiveCompetitors[finished].Status, u"Active"_s);

    EXPECT_EQ(HideCompetitor(m_model, u"99"_s).index, -1);
    EXPECT_EQ(m_model.LiveCompetitors.length(), 3) << "an unknown number adds no car";
}

// A cancelled pen colour keeps the pen; the colours are kept in the file only when they differ
// from the default car colour.
TEST_F(CarSelection, CustomCarColorsGoToTheCarAndItsFile)
{
    m_model.DefaultCarColor = 0x8000;
    const int32_t car = addCar(m_model, u"7"_s);
    m_model.LiveCompetitors[car].PenColor = 0x10;

    // 0xFF differs from the default 0x8000, so the car gets a section in the file. The missing pen
    // colour leaves 0x10 in place.
    EXPECT_TRUE(SetCarColors(m_model, u"7"_s, 0xFF, std::nullopt, folder()));
    EXPECT_EQ(m_model.LiveCompetitors[car].CarColor, 0xFF);
    EXPECT_EQ(m_model.LiveCompetitors[car].PenColor, 0x10);
    const IniFile stored(QDir(folder()).filePath(u"CarColors.ini"_s));
    EXPECT_TRUE(stored.sectionExists(u"7"_s));

    EXPECT_TRUE(SetCarColors(m_model, u"7"_s, 0xFF, 0x20, QString()));
    EXPECT_EQ(m_model.LiveCompetitors[car].PenColor, 0x20);
    EXPECT_FALSE(SetCarColors(m_model, u"99"_s, 0xFF, 0x20, folder()));
    EXPECT_EQ(m_model.LiveCompetitors.length(), 1) << "an unknown number adds no car";
}

TEST_F(CarSelection, HideAllAndUnstick)
{
    const int32_t active = addCar(m_model, u"1"_s, u"Active"_s);
    const int32_t pit = addCar(m_model, u"2"_s, u"In Pit"_s);
    m_model.LiveCompetitors[active].LastLineElapsed = 500;
    TTimeLine line;
    line.LastCrossing = 900;
    m_model.TrackData.TimeLines.append(line);

    // Here "In Pit" becomes "(Pit)", a third spelling beside those of HideCompetitor and HideCar.
    // Code that compares hidden statuses has to allow for all of them.
    HideAllCars(m_model);
    EXPECT_EQ(m_model.LiveCompetitors[active].Status, u"(Active)"_s);
    EXPECT_EQ(m_model.LiveCompetitors[pit].Status, u"(Pit)"_s);

    UnstickCars(m_model);
    EXPECT_EQ(m_model.LiveCompetitors[active].LastLineElapsed, 0);
    EXPECT_EQ(m_model.TrackData.TimeLines[0].LastCrossing, 0);
}

// Three cars in the field: 12 on track, 7 in the pit lane, 3 already hidden.
class HideCarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto &[number, status] : {std::pair {u"12"_s, u"Active"_s},
                 std::pair {u"7"_s, u"In Pit"_s}, std::pair {u"3"_s, u"(Active)"_s}}) {
            const int32_t index = FindOrAddCompetitor(model, number, -1, true);
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
            // half-filled field.
            ASSERT_GE(index, 0);
            model.LiveCompetitors[index].Status = status;
            model.LiveCompetitors[index].ElapsedTime = 600000;
            model.LiveCompetitors[index].LastCrossingTOD = 600000;
            model.LiveCompetitors[index].Laps = 5;
        }
        // Must follow the loop: the view list then has the same cars at the same positions, with
        // status, times and laps already set.
        model.ViewCompetitors = model.LiveCompetitors;
    }

    // Looks the number up without adding it and uses the index on the view list, which works while
    // both lists share one order. Pass only numbers from SetUp, since -1 is no valid position.
    TCompetitorInfo &car(const QString &number)
    {
        return model.ViewCompetitors[FindOrAddCompetitor(model, number, -1, false)];
    }

    SessionModel model;
};

TEST_F(HideCarTest, HidesActiveAndInPitCarsAndAsksForTheStatusOfOthers)
{
    const HideCarOutcome active = HideCar(model, u"12"_s, {});
    EXPECT_EQ(active.result, HideCarResult::Hidden);
    EXPECT_EQ(car(u"12"_s).Status, u"(Active)"_s);
    // SetUp created no stint, so hiding the active car must itself leave one behind, with an end
    // time. The pit car below gets none.
    ASSERT_EQ(car(u"12"_s).Stints.length(), 1);
    EXPECT_NE(car(u"12"_s).Stints[0].EndTime, 0); // its stint was closed

    EXPECT_EQ(HideCar(model, u"7"_s, {}).result, HideCarResult::Hidden);
    EXPECT_EQ(car(u"7"_s).Status, u"(In Pit)"_s);
    EXPECT_EQ(car(u"7"_s).Stints.length(), 0);

    // "(Active)" with its brackets is not one of the statuses that can be hidden directly, so the
    // car's current status comes back for the question.
    const HideCarOutcome hidden = HideCar(model, u"3"_s, {});
    EXPECT_EQ(hidden.result, HideCarResult::AskStatus);
    EXPECT_EQ(hidden.status, u"(Active)"_s);
    EXPECT_TRUE(ChangeCarStatus(model, u"3"_s, u"  Active  "_s));
    EXPECT_EQ(car(u"3"_s).Status, u"Active"_s);
    // Thirty characters exceed the limit and are cut to MaxCarStatusLength. The check needs that
    // constant to be no larger than 30.
    EXPECT_TRUE(ChangeCarStatus(model, u"3"_s, QString(30, u'x')));
    EXPECT_EQ(car(u"3"_s).Status.size(), MaxCarStatusLength);

    // An unknown number adds no car.
    EXPECT_EQ(HideCar(model, u"99"_s, {}).result, HideCarResult::Skipped);
    EXPECT_FALSE(ChangeCarStatus(model, u"99"_s, u"Active"_s));
    EXPECT_EQ(model.LiveCompetitors.length(), 3);
}

TEST_F(HideCarTest, UnstickForgetsEveryLastCrossing)
{
    for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
        model.ViewCompetitors[i].LastLineElapsed = 5000 + i;
    TTimeLine line;
    line.Name = u"SF"_s;
    line.LastCrossing = 7;
    // Two lines and three cars, all with nonzero values, show that the reset goes through both
    // lists to the end.
    model.TrackData.TimeLines = {line, line};
    UnstickViewCars(model);
    for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
        EXPECT_EQ(model.ViewCompetitors[i].LastLineElapsed, 0) << i;
    for (int64_t i = 0; i < model.TrackData.TimeLines.length(); ++i)
        EXPECT_EQ(model.TrackData.TimeLines[i].LastCrossing, 0) << i;
}

} // namespace
} // namespace vantrel
