// The telemetry gauge windows: the automatic car choice, the large window's colours,
// transparency and Up and Down keys, the small display's layout and caption, the grouped move,
// and both windows following a car of the demo race fed live.

#include "windows/tfrmtelemdisplay.h"
#include "windows/tfrmtelemetry.h"

#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "feed/displayrefresh.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/telemetrygauges.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Each test gets its own main window with both gauge windows attached and shown. Prompts and
// messages go to handlers instead of dialogs, so a test sets answers first, calls the window, then
// reads what was recorded. Cars come from addCar or from a demo feed.
class TelemetryGaugeWindows : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the bodies can use
        // large and small without checking them again.
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        // Each prompt is recorded as one string, title, question and default joined by bars.
        // Replies are taken from answers in order, one for each prompt.
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        // The program's own display refresh, which carries the large window.
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), std::move(hooks));
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachTelemetry(*m_window, registry);
        AttachTelemDisplay(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        large = qobject_cast<TfrmTelemetry *>(m_window->startupWindow(u"frmTelemetry"_s));
        small = qobject_cast<TfrmTelemDisplay *>(m_window->startupWindow(u"frmTelemDisplay"_s));
        ASSERT_NE(large, nullptr);
        ASSERT_NE(small, nullptr);
    }

    void TearDown() override
    {
        // TelemDisplays() is state outside the fixture, and the grouped-move test puts the address
        // of a local window into it. Emptying it keeps such pointers from reaching the next test.
        TelemDisplays().clear();
        test::MainWindowTest::TearDown();
    }

    // A live car at overall place rank (0: none) with its status and telemetry.
    void addCar(const QString &number, int32_t rank, const QString &status, double speed = 0,
        double rpm = 0)
    {
        const QMutexLocker guard(&lock());
        SessionModel &m = model();
        TCompetitorInfo car;
        car.Number = number;
        car.FirstName = u"Ann"_s;
        car.LastName = u"Lee"_s + number;
        car.Status = status;
        car.Rank = rank;
        car.Telemetry.Speed = speed;
        car.Telemetry.RPM = rpm;
        const int32_t index = int32_t(m.LiveCompetitors.append(car));
        // Places count from 1, so element 0 names no car and the list is one longer than the
        // highest rank. An unranked car still leaves a list of length 1.
        if (m.OverallScoreboard.isEmpty())
            m.OverallScoreboard.setLength(1);
        if (rank > 0) {
            // The list only grows: rank 3 on a length of 3 makes it 4, while a lower rank added
            // later leaves the length alone.
            if (m.OverallScoreboard.length() <= rank)
                m.OverallScoreboard.setLength(rank + 1);
            m.OverallScoreboard[rank].CompetitorIndex = index;
        }
    }

    TfrmTelemetry *large = nullptr;
    TfrmTelemDisplay *small = nullptr;
    QStringList messages;
    QStringList prompts;
    QStringList answers;
};

} // namespace

TEST_F(TelemetryGaugeWindows, BlankOrXXFollowsTheFirstActiveCarAndTheSpeedColours)
{
    // Car 1 leads but is in the pit, so the automatic choice has to pass over place 1 and settle
    // on car 2.
    addCar(u"1"_s, 1, u"In Pit"_s);
    addCar(u"2"_s, 2, u"Active"_s, 200, 1000);
    large->show();
    for (const QString &entry : {u""_s, u"XX"_s}) {
        // Set back to 9 on each pass so that the 2 expected below can't be left over from the pass
        // before. The 9 also shows up as the prompt's default.
        large->RegNr = u"9"_s;
        answers = {entry};
        large->SetCarNo(true);
        EXPECT_EQ(prompts.last(),
            u"Car #|Enter Car # of car to display. (Leave blank or enter XX for autoswitch)|9"_s);
        EXPECT_TRUE(large->AutoSwitch);
        EXPECT_EQ(large->RegNr, u"2"_s);
        EXPECT_EQ(large->windowTitle(), u"Telemetry - Car #2 - Ann Lee2"_s);
    }
    large->UpdateDisplay();
    EXPECT_EQ(large->speedGauge()->value(), 200);
    EXPECT_EQ(large->speedGauge()->innerColor(), QColor(Qt::white));
    EXPECT_EQ(large->rpmGauge()->innerColor(), QColor(Qt::red));
    EXPECT_EQ(large->formColor(), QColor(Qt::black));

    // A number not in the field keeps the gauges and is never added.
    answers = {u"77"_s};
    large->SetCarNo(true);
    EXPECT_FALSE(large->AutoSwitch);
    EXPECT_EQ(large->carLabel()->text(), u"#77"_s);
    const QMutexLocker guard(&lock());
    EXPECT_EQ(model().LiveCompetitors.length(), 2);
}

TEST_F(TelemetryGaugeWindows, TransparencySetsAlphaBlendingAndTheBackground)
{
    large->show();
    // The minus sign picks the transparent background and the amount is 30 percent. That leaves 70
    // percent of 255, which is 178.5, and 179 is expected.
    answers = {u"-30"_s};
    large->mnuTransparencyClick();
    EXPECT_EQ(prompts.value(0), u"Set Window Transparency|Transparency % (0-100), <0 for "
                                "Transparent Background.|0"_s);
    EXPECT_TRUE(large->TransparentBackground);
    EXPECT_TRUE(large->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(large->AlphaBlendValue, 179);
    EXPECT_TRUE(large->AlphaBlend);
    // One percent leaves 252.45 of 255, expected as 252. Blending is off at this setting although
    // the alpha value is below 255.
    answers = {u"1"_s};
    large->mnuTransparencyClick();
    EXPECT_FALSE(large->TransparentBackground);
    EXPECT_EQ(large->AlphaBlendValue, 252);
    EXPECT_FALSE(large->AlphaBlend);
    // Text that is no number must leave 252 in place and give a message. The count of 1 also shows
    // that the two readable answers gave none.
    answers = {u"x"_s};
    large->mnuTransparencyClick();
    EXPECT_EQ(large->AlphaBlendValue, 252);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(TelemetryGaugeWindows, UpAndDownKeysStayInsideTheOrder)
{
    addCar(u"1"_s, 1, u"Active"_s);
    addCar(u"2"_s, 2, u"Active"_s);
    addCar(u"3"_s, 3, u"Active"_s);
    // Rank 0 puts car 4 in the field without a scoreboard row, so it has no place to step from.
    addCar(u"4"_s, 0, u"Active"_s);
    large->show();
    large->RegNr = u"3"_s;
    // keyRelease sends the release alone, so the window is expected to step on release. Car 3 has
    // the last place, and Down must not run past the end.
    QTest::keyRelease(large, Qt::Key_Down);
    EXPECT_EQ(large->RegNr, u"3"_s);
    QTest::keyRelease(large, Qt::Key_Up);
    EXPECT_EQ(large->RegNr, u"2"_s);
    large->RegNr = u"1"_s;
    QTest::keyRelease(large, Qt::Key_Up);
    EXPECT_EQ(large->RegNr, u"1"_s);
    // From a car without a place, Down lands on car 3, the last placed one.
    large->RegNr = u"4"_s;
    QTest::keyRelease(large, Qt::Key_Down);
    EXPECT_EQ(large->RegNr, u"3"_s);
    EXPECT_EQ(large->carLabel()->text(), u"#3"_s);
}

TEST_F(TelemetryGaugeWindows, SmallDisplayLayoutAndGroupedMove)
{
    small->show();
    // The rectangles below belong to this size. The steering gauge is centred, 76 + 152 + 76 =
    // 304. Under it the speed gauge ends at 136, the gear label at 166, and the RPM gauge runs
    // from 167 to 303, one pixel short of the width, as 80 + 120 is one short of the height.
    small->resize(304, 201);
    EXPECT_TRUE(small->windowTitle().startsWith(u"w:"_s));
    EXPECT_TRUE(small->windowTitle().contains(u" h:"_s));
    EXPECT_EQ(small->steeringGauge()->geometry(), QRect(76, 0, 152, 80));
    EXPECT_EQ(small->speedGauge()->geometry(), QRect(0, 80, 136, 120));
    EXPECT_EQ(small->rpmGauge()->geometry(), QRect(167, 80, 136, 120));
    EXPECT_EQ(small->gearLabel()->geometry(), QRect(136, 80, 30, 50));
    EXPECT_EQ(small->steeringGauge()->minimum(), -100);

    TfrmTelemDisplay other(*m_window, m_window.get());
    other.show();
    other.move(500, 300);
    TelemDisplays() = {small, &other};
    small->RegNr = u"7"_s;
    small->move(100, 100);
    small->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(small));
    // windowMoved measures the step from Position, so Position is set to the real place first. The
    // call below then means a step of exactly (30, -10).
    small->Position = small->pos();
    const QPoint before = other.pos();
    small->windowMoved(small->pos() + QPoint(30, -10));
    EXPECT_EQ(other.pos(), before + QPoint(30, -10));
    // Not grouped: the others stay.
    m_window->menus().item(u"mnuTelemetryGrouped"_s)->setChecked(false);
    // Taken from Position, whatever the last call left in it, so this is a real step of (5, 5)
    // that the other window must ignore.
    small->windowMoved(small->Position + QPoint(5, 5));
    EXPECT_EQ(other.pos(), before + QPoint(30, -10));
}

TEST_F(TelemetryGaugeWindows, BothWindowsFollowACarOfTheDemoRace)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    // Half the race gives a field to choose from. The 200 lines fed after the choice bring new
    // data while the windows follow the car.
    feed.feed(feed.lineCount() / 2);
    large->show();
    small->show();
    small->resize(304, 201);
    answers = {u"XX"_s, u"XX"_s};
    large->SetCarNo(true);
    small->SetCarNo();
    feed.feed(200);
    large->UpdateDisplay();
    small->UpdateDisplay();
    EXPECT_FALSE(large->RegNr.isEmpty());
    EXPECT_EQ(small->RegNr, large->RegNr);
    EXPECT_TRUE(large->windowTitle().startsWith(u"Telemetry - Car #"_s + large->RegNr));
    EXPECT_EQ(small->carLabel()->text(), u"#"_s + small->RegNr);
    EXPECT_FALSE(large->pushToPassLabel()->text().isEmpty());
    EXPECT_TRUE(test::SaveImageToLookAt(large->grab().toImage(), u"telemetry-large-demo.png"_s));
    EXPECT_TRUE(test::SaveImageToLookAt(small->grab().toImage(), u"telemetry-small-demo.png"_s));
}

// A user opens both windows from the PopUps menu, double-clicks the car label to pick a car, and
// watches the push-to-pass value of the demo race's telemetry samples change: the small display
// after the samples are decoded, the large window at the display refresh.
TEST_F(TelemetryGaugeWindows, PopUpsMenuOpensBothWindowsThatFollowTheFeedsSamples)
{
    QAction *gauges = m_window->menus().item(u"mnuTelemetryGauges"_s);
    QAction *display = m_window->menus().item(u"mnuTelemDisplay"_s);
    ASSERT_NE(gauges, nullptr);
    ASSERT_NE(display, nullptr);
    const QAction *popUps = m_window->menus().item(u"mnuPopUps"_s);
    ASSERT_TRUE(popUps && popUps->menu());
    EXPECT_TRUE(popUps->menu()->actions().contains(gauges));
    EXPECT_TRUE(gauges->isVisible());
    EXPECT_TRUE(display->isVisible());

    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feed(feed.lineCount() / 4);
    gauges->trigger();
    display->trigger();
    ASSERT_TRUE(large->isVisible());
    ASSERT_TRUE(small->isVisible());
    answers = {u"12"_s, u"12"_s};
    QTest::mouseDClick(large->carLabel(), Qt::LeftButton);
    QTest::mouseDClick(small->carLabel(), Qt::LeftButton);
    EXPECT_EQ(large->RegNr, u"12"_s);
    EXPECT_EQ(small->RegNr, u"12"_s);

    QSet<QString> largeTexts;
    QSet<QString> smallTexts;
    while (!feed.atEnd()) {
        feed.feed(40);
        // UpdateDisplays reaches the large window through the refreshAnalysisWindows hook set in
        // SetUp. The small display is not refreshed by this loop, as it follows the decoded
        // samples.
        m_window->displayRefresh()->UpdateDisplays();
        const QLabel *label = large->pushToPassLabel();
        largeTexts.insert(label->text());
        smallTexts.insert(small->pushToPassLabel()->text());
        // The whole value, "uses/seconds left" included, fits the label.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    // A set keeps each text once, so a label that never changed would give a size of 1.
    EXPECT_GE(largeTexts.size(), 3) << largeTexts.values().join(u' ').toStdString();
    EXPECT_GE(smallTexts.size(), 3) << smallTexts.values().join(u' ').toStdString();
    // A sample taken while push-to-pass is on shows uses/seconds left.
    EXPECT_TRUE(std::any_of(smallTexts.begin(), smallTexts.end(),
        [](const QString &text) { return text.contains(u'/'); }));

    // The menu item closes the window it opened.
    gauges->trigger();
    EXPECT_FALSE(large->isVisible());
}
