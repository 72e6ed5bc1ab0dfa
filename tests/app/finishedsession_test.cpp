// A finished session shows in the program's windows as it showed live at its end, whichever road
// brought it there: the feed, Restore Session of its file, a replay from the Replay menu, or the
// importer's Apply.

#include "programrig.h"

#include "feed/displayrefresh.h"
#include "session/livesession.h"
#include "shell/mainwindowui.h"

#include "support/demorestore.h"
#include "support/lookimage.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The texts of a model's column, found by its title, one per row; empty when no column has it.
QStringList columnTexts(const QAbstractItemModel &model, const QString &title)
{
    QStringList texts;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.headerData(c, Qt::Horizontal).toString().trimmed() != title)
            continue;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r, c).data().toString().trimmed();
        break;
    }
    return texts;
}

// The car numbers among texts (a number with marker letters before or after it counts as its
// number).
QSet<QString> carsAmong(const QStringList &texts)
{
    static const QRegularExpression car(u"^[A-Za-z*]{0,3}(\\d{1,3})[A-Za-z*]{0,3}$"_s);
    QSet<QString> cars;
    for (const QString &text : texts) {
        const QRegularExpressionMatch match = car.match(text);
        if (match.hasMatch())
            cars.insert(match.captured(1));
    }
    return cars;
}

// The time in "[<code> at <time>]" of a caption.
QString captionTime(const QString &caption)
{
    static const QRegularExpression at(u"\\[.* at ([^\\]]*)\\]"_s);
    const QRegularExpressionMatch match = at.match(caption);
    return match.hasMatch() ? match.captured(1) : QString();
}

class FinishedSession : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_rig = std::make_unique<test::ProgramRig>(m_dir.filePath(u"program"_s));
        ASSERT_TRUE(window().DataFolderUsable());
    }

    void TearDown() override { m_rig.reset(); }

    TfrmMain &window() { return *m_rig->window; }
    LiveSession &session() { return window().session(); }

    // The window on its own and shown, as the user brings it up after the session's template
    // laid the windows out.
    QWidget *showOnItsOwn(const QString &formName)
    {
        window().menus().item(u"mnuUndockAll"_s)->trigger();
        QWidget *shown = window().startupWindow(formName);
        if (shown)
            shown->show();
        QApplication::processEvents();
        return shown;
    }

    // A generated session written as a log in the test's folder.
    QString writeLog(const SimOptions &options, const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        if (!QDir().mkpath(folder))
            return {};
        return test::WriteSimRace(options, folder);
    }

    // The log decoded as the program decodes its feed.
    void feed(const QString &log)
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        session().input().append(file.readAll());
        session().decodeBuffered();
    }

    // Two turns of the program's display refresh, with the events they post.
    void displayTurns()
    {
        for (int turn = 0; turn < 2; ++turn) {
            if (DisplayRefresh *refresh = window().displayRefresh())
                refresh->UpdateDisplays();
            QApplication::processEvents();
        }
    }

    QSet<QString> liveCars()
    {
        const QMutexLocker lock(&session().input().InputLock);
        QSet<QString> cars;
        for (const TCompetitorInfo &car : session().model().LiveCompetitors)
            cars.insert(car.Number);
        return cars;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::ProgramRig> m_rig;
};

// A finished oval shows its cars in the running order, live and after Restore Session of its file
// (where the running order showed three blank rows).
TEST_F(FinishedSession, RunningOrderShowsTheFieldLiveAndRestored)
{
    QWidget *runningOrder = window().startupWindow(u"frmRunningOrder"_s);
    ASSERT_NE(runningOrder, nullptr);
    const auto *grid = runningOrder->findChild<QTableView *>();
    ASSERT_NE(grid, nullptr);

    SimOptions oval;
    oval.cars = 12;
    oval.laps = 6;
    oval.track = SimOptions::Track::Oval;
    const QString log = writeLog(oval, u"oval"_s);
    ASSERT_FALSE(log.isEmpty());
    feed(log);
    showOnItsOwn(u"frmRunningOrder"_s);
    displayTurns();
    const QSet<QString> field = liveCars();
    ASSERT_EQ(field.size(), 12);
    // The order as the cars crossed the line at the end, each with its flag mark.
    const QStringList live = columnTexts(*grid->model(), u"Nr"_s);
    EXPECT_EQ(carsAmong(live), field) << "live: " << live.join(u", "_s).toStdString();
    QHash<QString, QStringList> liveGrid;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        liveGrid[title] = columnTexts(*grid->model(), title);
    }

    window().menus().item(u"mnuNew"_s)->trigger();
    displayTurns();
    const QString restored = test::ReplayAndRestore(window(), log, m_dir.filePath(u"restored"_s));
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    showOnItsOwn(u"frmRunningOrder"_s);
    displayTurns();
    const QStringList back = columnTexts(*grid->model(), u"Nr"_s);
    EXPECT_EQ(back, live) << "restored: " << back.join(u", "_s).toStdString();
    test::SaveImageToLookAt(runningOrder->grab().toImage(), u"restored-oval-running-order.png"_s);
    // and every other column of every row as it stood live.
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(columnTexts(*grid->model(), title).join(u" | "_s).toStdString(),
            liveGrid.value(title).join(u" | "_s).toStdString())
            << "column " << title.toStdString();
    }
}

// The four reports of a race applied through the importer: the docked pit windows list its cars
// and the lap times name the moment the status grid and the lap chart name.
TEST_F(FinishedSession, AppliedImportShowsItsCarsAndItsClockInEveryWindow)
{
    QWidget *lapTimes = showOnItsOwn(u"F3"_s);
    QWidget *lapChart = showOnItsOwn(u"frmLapChart"_s);
    ASSERT_NE(lapTimes, nullptr);
    ASSERT_NE(lapChart, nullptr);
    // As the menu's Import asks for it: the importer clears the session before first.
    window().menus().item(u"mnuNew"_s)->trigger();
    ASSERT_TRUE(test::ImportRaceThroughTheImporter(window()));
    displayTurns();
    QWidget *pitWindows = showOnItsOwn(u"frmPitWindows"_s);
    ASSERT_NE(pitWindows, nullptr);
    const auto *pitGrid = pitWindows->findChild<QTableView *>();
    ASSERT_NE(pitGrid, nullptr);
    displayTurns();

    const QStringList pitCars = columnTexts(*pitGrid->model(), u"Nr"_s);
    EXPECT_EQ(carsAmong(pitCars), (QSet<QString> {u"3"_s, u"7"_s, u"12"_s}))
        << pitCars.join(u", "_s).toStdString();
    test::SaveImageToLookAt(pitWindows->grab().toImage(), u"imported-pit-windows.png"_s);
    test::SaveImageToLookAt(lapTimes->grab().toImage(), u"imported-lap-times.png"_s);
    const QString chartTime = captionTime(lapChart->windowTitle());
    EXPECT_FALSE(chartTime.isEmpty()) << lapChart->windowTitle().toStdString();
    EXPECT_NE(chartTime, u"0.000"_s);
    EXPECT_EQ(captionTime(lapTimes->windowTitle()), chartTime)
        << lapTimes->windowTitle().toStdString();
}

// The scoreboard's time-to-go pair of a finished race reads as it read live at the end, after a
// replay of the race's log from the Replay menu and after Restore Session of its file.
TEST_F(FinishedSession, ScoreboardReadsTheFinishAsLiveAfterAReplayAndARestore)
{
    const QString log = QStringLiteral(VANTREL_DEMO_RACE);
    const auto timeToGo = [this](const QString &when) -> QString {
        QWidget *scoreboard = showOnItsOwn(u"F7"_s);
        if (!scoreboard)
            return u"no scoreboard"_s;
        displayTurns();
        const auto *caption = scoreboard->findChild<QLabel *>(u"labTimeToGo"_s);
        const auto *value = scoreboard->findChild<QLabel *>(u"valTimeToGo"_s);
        if (!caption || !value)
            return u"no time to go"_s;
        test::SaveImageToLookAt(
            scoreboard->grab().toImage(), u"finished-scoreboard-"_s + when + u".png"_s);
        return caption->text() + u": "_s + value->text();
    };
    feed(log);
    const QString live = timeToGo(u"live"_s);
    // The demo is a race run on laps, finished: its laps to go, not a time.
    EXPECT_EQ(live.toStdString(), "Laps To Go: 0");

    EXPECT_TRUE(test::ReplayThroughTheMenu(window(), log, u"50"_s));
    EXPECT_EQ(timeToGo(u"replayed"_s).toStdString(), live.toStdString()) << "after the replay";

    const QString restored = test::ReplayAndRestore(window(), log, m_dir.filePath(u"restored"_s));
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    EXPECT_EQ(timeToGo(u"restored"_s).toStdString(), live.toStdString()) << "after the restore";
}

} // namespace
} // namespace vantrel

