/*
 * Tests the replay remote window and the main window's Replay menu against recorded log files,
 * with handlers standing in for the user at each prompt. The remote's tests append a log's bytes
 * to a LiveSession's input, decode them at once, then build the window over that session's model
 * and lock and click its widgets. The menu tests load the log through the main window's own
 * commands, so playing and jumping need the event loop, and waitFor polls until the expected state
 * arrives. Model values are read under InputLock, which the windows share.
 */
#include "shell/replayremotewindow.h"

#include "feed/displayrefresh.h"
#include "platform/qerltimer.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/replaycommands.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "offlinewindow.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::waitFor;

// The build has to supply the path as a string literal, because QStringLiteral works at compile
// time. The remote's fixture and the menu's file prompt both use this log, so the three cars and
// three laps expected in both come from it.
const QString LogFile = QStringLiteral(VANTREL_REPLAY_LOG);

// The replay remote over a session that decoded the whole log: three cars, three laps, about
// 184 s of session.
class ReplayRemoteWindow : public testing::Test
{
protected:
    // The database is open and the time unit set before decodeBuffered runs, so the whole log is
    // decoded under the same settings. A failed ASSERT here ends the set-up, and gtest then skips
    // the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        session.database().setDatabaseFolder(m_dir.path());
        session.openDatabase(m_dir.filePath(u"remote.db"_s), true);
        // The log counts in milliseconds.
        session.decoder().Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false);
        QFile log(LogFile);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        session.input().append(log.readAll());
        session.decodeBuffered();
    }

    // Counts the cars of the replay view that have exactly this number of laps, so a car moves out
    // of the count for 0 once it finishes a lap. The lock is held for the count alone, which lets
    // waitFor poll this without keeping it between polls.
    int64_t replayCars(int laps)
    {
        const QMutexLocker lock(&session.input().InputLock);
        int64_t count = 0;
        for (const TCompetitorInfo &car : session.model().ReplayState.Competitors)
            count += car.Laps == laps ? 1 : 0;
        return count;
    }

    // Members are destroyed in reverse order, so the session goes first and the folder holding its
    // database file last. The session's initialiser also needs events to exist already.
    QTemporaryDir m_dir;
    HeadlessSessionEvents events;
    LiveSession session {{u"t"_s, QString(), u"t"_s}, events, events};
};

// One whole use of the remote in order: seek to a typed time, set the speed, play to the end, go
// back to live. Each stage starts from the state the one before left.
TEST_F(ReplayRemoteWindow, DrivesTheReplayViewToTheEndOfTheSession)
{
    TfrmReplayRemote window(session.model(), session.input().InputLock);
    // Answers the time prompt in place of a dialog, so the click on btnSetTargetTime returns
    // without a user.
    window.setAskTime([](const QString &) { return std::optional<QString>(u"0:30"_s); });
    window.show();
    EXPECT_EQ(window.objectName(), u"frmReplayRemote"_s);
    EXPECT_EQ(window.windowTitle(), u"Replay Remote (\u03b2eta)"_s);
    // The pointers fetched below are used without a null check, so a widget whose object name has
    // changed is named in the output here first.
    for (const QString &name :
        {u"btnLive"_s, u"btnSetTargetTime"_s, u"btnPlay"_s, u"Label2"_s, u"edtSpeed"_s,
            u"tbrSpeed"_s, u"tbrPosition"_s, u"btnSeekTo"_s, u"btnPlayTo"_s, u"StatusBar"_s})
        EXPECT_NE(window.findChild<QWidget *>(name), nullptr) << name.toStdString();
    auto *play = window.findChild<QToolButton *>(u"btnPlay"_s);
    auto *speed = window.findChild<QSlider *>(u"tbrSpeed"_s);
    auto *speedText = window.findChild<QLineEdit *>(u"edtSpeed"_s);
    auto *position = window.findChild<QSlider *>(u"tbrPosition"_s);
    EXPECT_EQ(play->text(), u">"_s);

    window.findChild<QPushButton *>(u"btnSetTargetTime"_s)->click();
    EXPECT_TRUE(window.control().replayShown());
    EXPECT_EQ(replayCars(0), 3); // nobody has finished a lap at 0:30

    // Fifty times real time is 5 s a tick, so the 154 s from 0:30 to the last lap at 184 s take
    // about 31 ticks.
    speed->setValue(50);
    EXPECT_EQ(speedText->text(), u"50"_s);
    play->click();
    EXPECT_EQ(play->text(), u"||"_s);
    EXPECT_TRUE(window.replayTimer()->enabled());
    // 5 s of session a tick of 100 ms: about 3 s to pass the last lap at 184 s.
    ASSERT_TRUE(waitFor([this] { return replayCars(3) == 3; }, vantrel::test::EventDeadlineMs));
    // The bar moves with the target, to its end at the end of the live data (185 s).
    ASSERT_TRUE(waitFor([&] { return position->value() == position->maximum(); }, vantrel::test::EventDeadlineMs));

    window.findChild<QPushButton *>(u"btnLive"_s)->click();
    EXPECT_FALSE(window.control().replayShown());
    EXPECT_EQ(play->text(), u">"_s);
    EXPECT_FALSE(window.replayTimer()->enabled());
}

// The window moves this bar itself while a replay runs, so a changed value alone must not start
// one. Keyboard focus is what tells the user's move from the program's.
TEST_F(ReplayRemoteWindow, OnlyTheUsersMoveOfThePositionBarCounts)
{
    TfrmReplayRemote window(session.model(), session.input().InputLock);
    window.show();
    auto *position = window.findChild<QSlider *>(u"tbrPosition"_s);
    position->setValue(position->maximum() / 2); // without the focus: a change by program
    EXPECT_FALSE(window.control().replayShown());
}

// The demo race, whose clock starts at 13:00:00 and whose start time came from a crossing: the
// replay view at elapsed 8:00 shows the session's time of day then.
TEST(ReplayRemoteDemo, TheReplayViewKeepsTheSessionsTimeOfDay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HeadlessSessionEvents events;
    // Declared after the folder, so the session is gone before its files are removed.
    LiveSession session {{u"t"_s, QString(), u"t"_s}, events, events};
    session.setFolders(LiveSessionFolders::allIn(dir.path())); // the weather log goes there too
    session.database().setDatabaseFolder(dir.path());
    session.openDatabase(dir.filePath(u"remote.db"_s), true);
    QFile log(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    session.input().append(log.readAll());
    session.decodeBuffered();
    TfrmReplayRemote window(session.model(), session.input().InputLock);
    window.setAskTime([](const QString &) { return std::optional<QString>(u"8:00"_s); });
    window.show();
    window.findChild<QPushButton *>(u"btnSetTargetTime"_s)->click();
    ASSERT_TRUE(window.control().replayShown());
    {
        // The block gives the lock back before the next click, because the window works with the
        // same lock.
        const QMutexLocker lock(&session.input().InputLock);
        // The typed 8:00 counts as minutes and seconds: 480 s after the 13:00:00 start is
        // 13:08:00.
        EXPECT_EQ(session.model().ViewSessionInfo.TimeOfDayText, u"13:08:00"_s);
        EXPECT_EQ(session.model().ViewSessionInfo.ElapsedSeconds, 480.0);
        // A start date-time the header knows decides (noon here).
        session.model().LiveSessionInfo.StartDateTime = 46159.5;
    }
    // The changed start shows once the view is built again, so the same seek is repeated: noon
    // plus 480 s gives 12:08:00.
    window.findChild<QPushButton *>(u"btnSetTargetTime"_s)->click();
    const QMutexLocker lock(&session.input().InputLock);
    EXPECT_EQ(session.model().ViewSessionInfo.TimeOfDayText, u"12:08:00"_s);
}

// The Replay menu of the main window plays a log through the program's own live session.
class ReplayMenu : public testing::Test
{
protected:
    // The handlers are in place before a test builds the window, so a prompt raised during
    // start-up is answered as well. Titles and messages are recorded for the tests to compare.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([this](const TextPrompt &prompt) {
            prompts << prompt.title;
            // Stays an empty optional until a test sets it, so by default a prompt gets no text
            // back.
            return answer;
        });
        SetOpenFileHandler([](const OpenFilePrompt &) { return std::optional<QString>(LogFile); });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
    }
    // The handlers are shared by the whole program and two of them capture this fixture, so they
    // are cleared before it is destroyed. A test's window is local to its body and has already
    // closed by then, with the handlers still answering.
    void TearDown() override
    {
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetOpenFileHandler({});
        SetUserMessageHandler({});
    }

    // Builds the main window offline in the temporary folder and shows it with the replay remote
    // as its one registered start-up window. The factory keeps a raw pointer to the window, which
    // stays valid because returning the unique_ptr does not move the object.
    std::unique_ptr<TfrmMain> start()
    {
        auto window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Vantrel"_s, u"1.0"_s));
        TfrmMain *main = window.get();
        WindowRegistry registry;
        registry.registerWindow(u"TfrmReplayRemote"_s, [main](QWidget *parent) {
            // The remote gets the main window's own session and lock, so it works on the same data
            // the Replay menu feeds.
            LiveSession &live = main->session();
            return new TfrmReplayRemote(live.model(), live.input().InputLock, {}, parent);
        });
        test::ShowWithStartupWindows(*window, registry, false);
        return window;
    }

    QTemporaryDir m_dir;
    QStringList prompts;
    QStringList messages;
    std::optional<QString> answer;
};

// Follows the menu items through a replay: disabled without a file, enabled by loading, Play
// turning into Pause, and Play disabled again at the end.
TEST_F(ReplayMenu, LoadPlayAndEnd)
{
    auto window = start();
    MainMenus &menus = window->menus();
    const auto enabled = [&menus](const char16_t *name) {
        return menus.item(QString::fromUtf16(name))->isEnabled();
    };
    for (const char16_t *name :
        {u"mnuPlay", u"mnuCloseFile", u"mnuPlayUntil", u"mnuJumpTo", u"mnuDisableDB"})
        EXPECT_FALSE(enabled(name));

    menus.item(u"mnuLoadFile"_s)->trigger();
    for (const char16_t *name :
        {u"mnuPlay", u"mnuCloseFile", u"mnuPlayUntil", u"mnuJumpTo", u"mnuDisableDB"})
        EXPECT_TRUE(enabled(name));
    EXPECT_TRUE(window->windowTitle().startsWith(u"[Replay] Vantrel - Vantrel"_s));
    // The display timer's next tick composes the caption again and keeps the mark.
    window->displayRefresh()->UpdateDisplays();
    EXPECT_TRUE(window->windowTitle().startsWith(u"[Replay] "_s))
        << window->windowTitle().toStdString();

    // Text that is no number leaves the speed at 1.0, while 45 is taken and shown in the item's
    // caption.
    answer = u"nonsense"_s;
    menus.item(u"mnuPlaybackSpeed"_s)->trigger();
    EXPECT_EQ(window->replayCommands()->replay().speed(), 1.0);
    answer = u"45"_s;
    menus.item(u"mnuPlaybackSpeed"_s)->trigger();
    EXPECT_EQ(menus.item(u"mnuPlaybackSpeed"_s)->text(), u"Speed [45x]"_s);

    menus.item(u"mnuPlay"_s)->trigger();
    EXPECT_EQ(menus.item(u"mnuPlay"_s)->text(), u"&Pause"_s);
    ASSERT_TRUE(waitFor([&] { return !enabled(u"mnuPlay"); }, vantrel::test::EventDeadlineMs));
    // The message is waited for separately, so the test does not depend on it arriving together
    // with the disabled item.
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(messages.first().startsWith(u"Replay took: "_s)) << messages.first().toStdString();
    EXPECT_EQ(menus.item(u"mnuPlay"_s)->text(), u"Play"_s);

    LiveSession &live = window->session();
    // The replay can have handed over its last bytes while some still wait to be decoded. The lap
    // counts are final only when the input is empty.
    ASSERT_TRUE(waitFor([&] { return live.input().size() == 0; }, vantrel::test::EventDeadlineMs));
    const QMutexLocker lock(&live.input().InputLock);
    ASSERT_EQ(live.model().LiveCompetitors.length(), 3);
    EXPECT_EQ(live.model().LiveCompetitors[0].Laps, 3);

    menus.item(u"mnuRemoteControl"_s)->trigger();
    EXPECT_TRUE(window->startupWindow(u"frmReplayRemote"_s)->isVisible());
}

// Ctrl+Shift+G is Play Until's: with a file loaded it asks the stop point, and nothing else.
TEST_F(ReplayMenu, CtrlShiftGAsksTheStopPoint)
{
    auto window = start();
    window->menus().item(u"mnuLoadFile"_s)->trigger();
    // Qt delivers shortcuts to the active window, so the key press has to wait for activation.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // With the earlier prompts gone, comparing the whole list also proves that the shortcut raised
    // no second one.
    prompts.clear();
    QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(prompts, QStringList {u"Set Replay Stop Point"_s});
}

// Jump To runs in slices behind a progress box: the whole-session commands rest meanwhile, and
// Cancel stops it where it is with the file still loaded.
TEST_F(ReplayMenu, JumpToShowsItsProgressAndCanBeCancelled)
{
    auto window = start();
    MainMenus &menus = window->menus();
    ReplayCommands &commands = *window->replayCommands();
    menus.item(u"mnuLoadFile"_s)->trigger();

    answer = u"99"_s; // not in the log: the jump reads to its end
    menus.item(u"mnuJumpTo"_s)->trigger();
    // The box exists as soon as trigger returns, but the slices need the event loop. It does not
    // run before the click on Cancel, so the position is still 0 afterwards.
    ASSERT_NE(commands.jumpProgress(), nullptr);
    EXPECT_FALSE(menus.item(u"mnuExit"_s)->isEnabled());
    EXPECT_FALSE(menus.item(u"mnuRestoreSession"_s)->isEnabled());
    commands.jumpProgress()->findChild<QPushButton *>()->click(); // its Cancel
    EXPECT_FALSE(commands.replay().jumping());
    EXPECT_EQ(commands.jumpProgress(), nullptr);
    EXPECT_TRUE(menus.item(u"mnuExit"_s)->isEnabled());
    EXPECT_TRUE(menus.item(u"mnuPlay"_s)->isEnabled());
    EXPECT_EQ(commands.status().Position, 0); // cancelled before its first slice

    // The answer is still 99, so the same jump now runs its slices to the end of the file and
    // reports that the point was not found.
    menus.item(u"mnuJumpTo"_s)->trigger();
    ASSERT_TRUE(waitFor([&] { return commands.jumpProgress() == nullptr; }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(menus.item(u"mnuExit"_s)->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(messages.last().startsWith(u"Jump To Point not found."_s))
        << messages.last().toStdString();
    EXPECT_EQ(commands.status().Position, commands.status().FileSize);
}

} // namespace
} // namespace vantrel
