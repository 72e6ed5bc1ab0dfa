/*
 * Drives the linear map window through a real main window that runs offline, with every dialog
 * replaced by a handler. The fixture starts the program and finds the map among its startup
 * windows. The tests then work the map through its menu items, layout calls and mouse handler, and
 * check its public state. Scripted answers go in through one shared list, while prompt titles and
 * user messages come back through two others. Session data is read or changed only while the input
 * lock is held.
 */
#include "windows/tfrmlinearmap.h"

#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program started offline in a temporary folder with the linear map attached.
class LinearMapWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The handlers go in before the main window exists, so a dialog raised during startup is
        // answered too instead of waiting for a user.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        SetTextPromptHandler([this](const TextPrompt &prompt) -> std::optional<QString> {
            asked << prompt.title;
            // Running out of scripted answers acts like a cancelled prompt; otherwise answers are
            // used up in the order they were listed.
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
        // Always cancels, and records nothing in asked, so colour prompts never show up in the
        // lists the tests compare.
        SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(); });
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        WindowRegistry registry;
        // The map has to be attached before the startup windows are shown from the same registry,
        // or the lookup below would find no map.
        AttachLinearMap(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = dynamic_cast<TfrmLinearMap *>(m_window->startupWindow(u"frmLinearMap"_s));
        ASSERT_NE(w, nullptr);
        // A fixed clock keeps whatever the map derives from the current time the same on every
        // run.
        w->clock = [] { return int64_t(1'702'000'000'100); };
    }

    void TearDown() override
    {
        // The window closes while the handlers are still installed, so a question asked on closing
        // gets No. They are cleared afterwards because two of them capture this fixture, which is
        // about to be destroyed.
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetTextPromptHandler({});
        SetColorPromptHandler({});
    }

    SessionModel &model() { return m_window->session().model(); }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    // Not owned: it belongs to the main window's side and must not be used once m_window is reset.
    TfrmLinearMap *w = nullptr;
    QStringList messages;
    QStringList asked;
    QStringList answers;
};

TEST_F(LinearMapWindow, VerticalTurnsTheWindowAndPromptsStoreTheirValues)
{
    w->show();
    w->resize(300, 100);
    w->item(u"mnuVertical"_s)->trigger();
    EXPECT_EQ(w->size(), QSize(100, 300));

    answers = {u"50"_s};
    w->mnuSetCarTransparencyClick();
    // 50 percent of 255 is 127.5, stored rounded up as 128.
    EXPECT_EQ(w->CarAlpha, 128);
    answers = {u"100"_s};
    w->mnuSetCarTransparencyClick();
    EXPECT_EQ(w->CarAlpha, 255);
    answers = {u"junk"_s};
    w->mnuSetCarTransparencyClick();
    // Text that is not a number leaves the earlier value, 255, in place.
    EXPECT_EQ(w->CarAlpha, 255);

    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        model().LiveSessionInfo.TimeUnit = 10; // 0.1 ms
    }
    // The first answer ends up as the end and the second as the start. At 0.1 ms per unit a second
    // is 10,000 units, so 30 becomes 300000 and 10 becomes 100000.
    answers = {u"30"_s, u"10"_s, u"Stop window"_s};
    w->AddTimeRange();
    ASSERT_EQ(w->CustomTimeRanges().size(), 1u);
    EXPECT_EQ(w->CustomTimeRanges()[0].StartTime, 100000);
    EXPECT_EQ(w->CustomTimeRanges()[0].EndTime, 300000);
    EXPECT_EQ(w->CustomTimeRanges()[0].Description, u"Stop window"_s);
    w->ClearCustomRanges();
    EXPECT_TRUE(w->CustomTimeRanges().empty());

    // Unchecking Pass Around Eligible asks nothing.
    asked.clear();
    QAction *passAround = w->item(u"mnuPassAround"_s);
    passAround->trigger(); // checks it: colour, then width
    // Only the width title appears, since the colour prompt goes to the other handler. Both
    // prompts are cancelled here, as the three answers above are already used up.
    EXPECT_EQ(asked, QStringList {u"Set Outline Width"_s});
    asked.clear();
    passAround->trigger();
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(LinearMapWindow, OwnKeysRoundTripWithTheirDefaults)
{
    const QString file = m_dir.filePath(u"own.ini"_s);
    w->LoadLayout(file, nullptr); // an empty file: every default
    EXPECT_EQ(w->EdgeWidth, 2);
    EXPECT_EQ(w->CarAlpha, 200);
    EXPECT_DOUBLE_EQ(w->SlowThreshold, 1.5);
    w->bgcolor = 0x102030;
    w->fgcolor = 0x405060;
    w->EdgeWidth = 4;
    w->CarAlpha = 90;
    w->clLeader = 0x00FFFF;
    w->SlowThreshold = 2.25;
    w->SaveLayout(file, nullptr);
    const IniFile saved(file);
    const QStringList keys = saved.readSection(u"frmLinearMap"_s);
    const QStringList own {u"BGColor"_s, u"FGColor"_s, u"EdgeWidth"_s, u"CarAlpha"_s,
        u"LeaderColor"_s, u"SlowThreshold"_s};
    // Keeps the file's order but drops keys that are not the map's own, so the comparison checks
    // both presence and sequence without depending on what else the section holds.
    QStringList order;
    for (const QString &key : keys) {
        if (own.contains(key))
            order << key;
    }
    EXPECT_EQ(order, own);
    // Wiped first, so that the values checked below can only have come from the file.
    w->bgcolor = w->fgcolor = 0;
    w->EdgeWidth = w->CarAlpha = 0;
    w->LoadLayout(file, nullptr);
    EXPECT_EQ(w->bgcolor, 0x102030);
    EXPECT_EQ(w->fgcolor, 0x405060);
    EXPECT_EQ(w->EdgeWidth, 4);
    EXPECT_EQ(w->CarAlpha, 90);
    EXPECT_EQ(w->clLeader, 0x00FFFF);
    EXPECT_DOUBLE_EQ(w->SlowThreshold, 2.25);
}

TEST_F(LinearMapWindow, DocksIntoTheRightSideAtItsWidthAndRestores)
{
    w->show();
    w->resize(260, 120);
    // The panel's width follows the map's (the dock manager's own tests cover the splitter).
    m_window->docking().dock(w, DockSite::pnlRightSide);
    EXPECT_EQ(w->parentWidget(), m_window->ui().pnlRightSide);
    w->item(u"mnuHideBorders"_s)->trigger();
    w->item(u"mnuHideBorders"_s)->trigger(); // unchecked: still borderless while docked
    EXPECT_EQ(w->formLayout().borderStyle(), 0);
    // An empty file name means the program settings file, as the read below shows. Saving while
    // still docked is what records the site that the later load restores.
    w->SaveLayout(QString(), nullptr);
    EXPECT_EQ(IniFile(m_window->ProgramSettingsFileName())
                  .readString(u"frmLinearMap"_s, u"DockSite"_s, QString()),
        u"pnlRightSide"_s);

    w->UnDock();
    EXPECT_TRUE(w->isWindow());
    // The border held back while docked returns once the map is a window of its own.
    EXPECT_EQ(w->formLayout().borderStyle(), 2);
    w->LoadLayout(QString(), nullptr);
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pnlRightSide);
    EXPECT_EQ(w->parentWidget(), m_window->ui().pnlRightSide);
}

TEST_F(LinearMapWindow, TemplateLoadShowsItAndSaveWritesIt)
{
    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmLinearMap"_s, u"Visible"_s, true);
        ini.writeBool(u"frmLinearMap"_s, u"Docked"_s, false);
        ini.writeInteger(u"frmLinearMap"_s, u"EdgeWidth"_s, 6);
        // Written out before the menu loads the template through its own reader.
        ini.updateFile();
    }
    SetOpenFileHandler([file](const OpenFilePrompt &) { return file; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    // TearDown does not clear the file handlers, so each is removed right after its use and cannot
    // leak into another test.
    SetOpenFileHandler({});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->EdgeWidth, 6);

    const QString saved = m_dir.filePath(u"saved.ini"_s);
    SetSaveFileHandler([saved](const SaveFilePrompt &) { return saved; });
    m_window->menus().item(u"mnuSaveTemplate"_s)->trigger();
    SetSaveFileHandler({});
    // The default of 0 makes a missing key fail the check.
    EXPECT_EQ(IniFile(saved).readInteger(u"frmLinearMap"_s, u"EdgeWidth"_s, 0), 6);
}

TEST_F(LinearMapWindow, DemoRaceShowsTheFieldAroundTheTeamCarAndClicksNameCars)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    // Multiplying first keeps the integer division accurate: 1001 lines give 3003 / 4 = 750.
    feed.feed(feed.lineCount() * 3 / 4);
    QString team;
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        SessionModel &m = model();
        // Guarantees that index 3 below exists; that entry holds an index into ViewCompetitors,
        // not a car number.
        ASSERT_GT(m.RunningOrderScoreboard.length(), 6);
        team = m.ViewCompetitors[m.RunningOrderScoreboard[3].CompetitorIndex].Number;
        m_window->settings().TeamCars = team;
        ResolveTeamCar(m, team);
    }
    w->resize(1200, 160);
    w->show();
    w->RefreshDisplay();
    EXPECT_EQ(w->windowTitle(), u"Linear Map - Car "_s + team);
    EXPECT_FALSE(w->picture().isNull());

    // A click on a drawn marker names its car.
    int32_t hit = -1;
    for (size_t k = 0; k < w->HitZones().size() && hit < 0; ++k) {
        // A null zone marks a car without a drawn marker. Zones share their index with
        // LiveCompetitors, which is how the expected number is found below.
        if (!w->HitZones()[k].Zone.isNull())
            hit = int32_t(k);
    }
    ASSERT_GE(hit, 0);
    w->imgGapMapMouseDown(w->HitZones()[size_t(hit)].Zone.center());
    QString number;
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        number = model().LiveCompetitors[hit].Number;
    }
    EXPECT_EQ(messages, QStringList {u"Hit Car "_s + number});
    messages.clear();
    w->imgGapMapMouseDown(QPoint(0, 0)); // nothing drawn there
    EXPECT_TRUE(messages.isEmpty());

    // The crossing refresh and the timer's ticks make one redraw per event-loop turn.
    const int32_t before = w->redrawCount();
    for (int i = 0; i < 5; ++i)
        w->refresh();
    QCoreApplication::processEvents();
    // A tick of the 200 ms timer may land in the same turn.
    EXPECT_GE(w->redrawCount(), before + 1);
    // Starting from 7, the count must end at 8 or 9; five separate redraws would give at least 12.
    EXPECT_LE(w->redrawCount(), before + 2);

    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"linearmap-demo.png"_s));
}

} // namespace
} // namespace vantrel
