#include "analysis/pitstops/pitwindows.h"
#include "feed/displayrefresh.h"
#include "grids/gridcellpainter.h"
#include "grids/gridtablemodel.h"
#include "grids/livesectionsgrid.h"
#include "grids/resultsgrid.h"
#include "grids/sessionstatusgrid.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"

#include "gridwindow.h"
#include "support/demorestore.h"
#include "support/lookimage.h"
#include "support/qstringprint.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The main window's grids as the program installs them, for the demo race as a user sees it:
// restored from its session database, or arriving through the live session's decoder.
class DemoGrids : public test::MainGridsWindow
{
protected:
    // The demo race's log from its heartbeat of elapsed second `from` (the start when 0) up to
    // the one of second `until`: the race as the feed gives it in that time.
    static QByteArray demoFeed(int from, int until)
    {
        QFile file(QStringLiteral(VANTREL_DEMO_RACE));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const auto heartbeat = [](int seconds) {
            return "$H\xA6N\xA6" + QByteArray::number(seconds, 16).toUpper() + '\xA6';
        };
        QByteArray feed;
        bool inside = from == 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.startsWith(heartbeat(until)))
                break;
            inside = inside || line.startsWith(heartbeat(from));
            if (inside)
                feed += line;
        }
        return feed;
    }

    // The demo's last record of a type ("$H"), as the feed repeats it while it stands idle.
    static QByteArray lastRecord(const char *type)
    {
        QFile file(QStringLiteral(VANTREL_DEMO_RACE));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray last;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.startsWith(type))
                last = line;
        }
        return last;
    }

    // The demo's last heartbeat, which the feed repeats once a second while it stands idle
    // after the race.
    static QByteArray idleHeartbeat() { return lastRecord("$H"); }

    // The demo's last series heartbeat, which a feed standing idle may repeat beside its
    // heartbeat.
    static QByteArray idleSeriesHeartbeat() { return lastRecord("$X"); }

    // The whole demo race as the feed gave it, the feed still connected after it.
    static QByteArray wholeDemo() { return demoFeed(0, -1); }

    void decode(const QByteArray &feed)
    {
        LiveSession &live = m_window->session();
        live.input().append(feed);
        live.decodeBuffered();
    }

    // Restores a race of four cars over three laps on an oval, run two hours after the demo, as
    // Restore Session does, through its replay and file.
    void restoreShortOval()
    {
        SimOptions other;
        other.cars = 4;
        other.laps = 3;
        other.caution = false;
        other.sequentialNumbers = true;
        other.track = SimOptions::Track::Oval;
        other.startUnixSeconds += 2 * 3600;
        ASSERT_TRUE(m_otherRace.isValid());
        const QString log = test::WriteSimRace(other, m_otherRace.path());
        ASSERT_FALSE(log.isEmpty());
        const QString restored = test::ReplayAndRestore(*m_window, log, m_otherRace.path());
        ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    }
    // The restored race's log and file stay while the session is shown.
    QTemporaryDir m_otherRace;

    QString statusText(int column) const
    {
        const QTableWidgetItem *item = m_window->ui().sgdSessionStatus->item(0, column);
        return item ? item->text() : QString();
    }

    void show()
    {
        m_window->resize(1400, 900);
        ui().pgMain->setCurrentWidget(ui().tabPQ);
        QApplication::processEvents();
        m_window->displayRefresh()->UpdateDisplays();
        QApplication::processEvents();
    }

    // Every shown cell and title whose painted text (in the grid's font, bold and size step
    // included, with the painter's margin) is wider than the cell the view paints (its column
    // less the grid line), as "row,column: text"; the title row is -1. Owner-drawn grids keep
    // their cells in a grid model; the status grid in its items' styles.
    static QStringList cutTexts(const QTableView *view)
    {
        QStringList cut;
        const auto check = [&](int row, int column, const QFont &base, const CellStyle &style) {
            if (style.DrawnText.isEmpty())
                return;
            const int text = QFontMetrics(CellFont(base, style)).horizontalAdvance(style.DrawnText);
            const int line = row >= 0 && view->showGrid() ? 1 : 0;
            const int room = view->columnWidth(column) - line
                - (style.Align == CellAlign::Centre ? 0 : CellTextMargin);
            if (text > room)
                cut.append(QString::number(row) + u',' + QString::number(column) + u": "_s
                    + style.DrawnText);
        };
        const auto *model = qobject_cast<const GridTableModel *>(view->model());
        const auto *table = qobject_cast<const QTableWidget *>(view);
        if (!model && !table)
            return {u"no cells"_s};
        const int columns = view->model()->columnCount();
        for (int column = 0; column < columns; ++column) {
            if (view->isColumnHidden(column) || view->columnWidth(column) <= 0)
                continue;
            if (model) {
                const CellTable &cells = model->cells();
                check(-1, column, view->horizontalHeader()->font(), cells.title(column).Style);
                for (int32_t row = 0; row < cells.rowCount(); ++row)
                    check(row, column, view->font(), cells.at(row, column).Style);
                continue;
            }
            for (int row = 0; row < table->rowCount(); ++row) {
                if (const QTableWidgetItem *item = table->item(row, column))
                    check(row, column, view->font(), item->data(CellStyleRole).value<CellStyle>());
            }
        }
        return cut;
    }

    // The main window's grids: results, session status, live sections, fastest splits.
    std::vector<QTableView *> grids()
    {
        return {ui().sgdSessionResults, ui().sgdSessionStatus, ui().sgdLiveSections,
            ui().sgdFastestSplits};
    }
};

TEST_F(DemoGrids, RestoredRaceShowsEveryTextWhole)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString restored
        = test::ReplayAndRestore(*m_window, QStringLiteral(VANTREL_DEMO_RACE), out.path());
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    show();
    for (QTableView *view : grids()) {
        EXPECT_GT(view->model()->rowCount(), 0) << view->objectName().toStdString();
        const QStringList cut = cutTexts(view);
        EXPECT_TRUE(cut.isEmpty())
            << view->objectName().toStdString() << ": " << cut.join(u" | "_s).toStdString();
    }
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(), u"demo-grids.png"_s));
}

// Early in the race the live sections project first laps well beyond the lap time: long
// projected times, which must show all their digits.
TEST_F(DemoGrids, LiveRaceShowsLongProjectedTimesWhole)
{
    const QByteArray feed = demoFeed(0, 80);
    ASSERT_FALSE(feed.isEmpty());
    decode(feed);
    show();

    const auto *model = qobject_cast<const GridTableModel *>(ui().sgdLiveSections->model());
    ASSERT_NE(model, nullptr);
    const CellTable &cells = model->cells();
    int32_t projected = -1;
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        if (cells.title(column).Text == u"Proj."_s)
            projected = column;
    }
    ASSERT_GE(projected, 0);
    QStringList times;
    for (int32_t row = 0; row < cells.rowCount(); ++row) {
        if (!cells.at(row, projected).Style.DrawnText.isEmpty())
            times.append(cells.at(row, projected).Style.DrawnText);
    }
    // "m:ss.dddd": as long as a lap time gets.
    ASSERT_FALSE(times.isEmpty());
    EXPECT_GE(times.front().size(), 9) << times.front().toStdString();
    for (QTableView *view : grids()) {
        const QStringList cut = cutTexts(view);
        EXPECT_TRUE(cut.isEmpty())
            << view->objectName().toStdString() << ": " << cut.join(u" | "_s).toStdString();
    }
    EXPECT_TRUE(test::SaveImageToLookAt(m_window->grab().toImage(), u"demo-grids-live.png"_s));
}

// The race clock of the status grid moves with the feed's heartbeats, its time of day as well as
// its elapsed time.
TEST_F(DemoGrids, StatusClockRunsWithTheDemoHeartbeats)
{
    decode(demoFeed(0, 60));
    show();
    EXPECT_EQ(statusText(0), u"13:00:59"_s);
    EXPECT_EQ(statusText(1), u"59"_s);
    decode(demoFeed(60, 91));
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_EQ(statusText(0), u"13:01:30"_s);
    EXPECT_EQ(statusText(1), u"1:30"_s);
}

// A restore while the feed of the race before still sends its idle heartbeat (same session
// code): the restored race keeps its own clock, status and flags.
TEST_F(DemoGrids, RestoredRaceIgnoresTheIdleHeartbeatOfTheRaceBefore)
{
    decode(wholeDemo());
    show();
    ASSERT_EQ(statusText(1), u"16:40"_s);

    ASSERT_NO_FATAL_FAILURE(restoreShortOval());
    show();

    const auto state = [this] {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        const TSessionInfo &info = m_window->session().model().LiveSessionInfo;
        QStringList flags;
        for (const TFlagInfo &period : m_window->session().model().FlagPeriods)
            flags << period.TrackStatus + u'@' + QString::number(period.StartElapsed);
        return QStringList {info.SessionCode, info.TrackStatus, info.StateText,
            QString::number(info.ElapsedSeconds), info.TimeOfDayText, flags.join(u',')};
    };
    const QStringList shown = state();
    const QString time = statusText(0);
    const QString elapsed = statusText(1);
    ASSERT_NE(elapsed, u"16:40"_s);

    const QByteArray idle = idleHeartbeat();
    ASSERT_FALSE(idle.isEmpty());
    decode(idle + idle + idle);
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_EQ(state(), shown);
    EXPECT_EQ(statusText(0), time);
    EXPECT_EQ(statusText(1), elapsed);
}

// A feed standing idle after its race that repeats its series heartbeat beside its heartbeat:
// the held heartbeat does not count as arrived, so once a heartbeat would no longer own the
// clock the series heartbeat must not bring the race before's clock, laps or event back over a
// restored race, nor over the empty session after New Session.
TEST_F(DemoGrids, IdleSeriesHeartbeatOfTheRaceBeforeChangesNothing)
{
    QDateTime clock = QDateTime::currentDateTime();
    m_window->session().setClock([&clock] { return clock; });
    decode(wholeDemo());
    show();
    ASSERT_EQ(statusText(1), u"16:40"_s);
    const QByteArray idle = idleHeartbeat() + idleSeriesHeartbeat();
    ASSERT_TRUE(idle.startsWith("$H") && idle.contains("\n$X"));
    // The feed's ticks, each long after the last heartbeat that counted.
    const auto idleTicks = [&] {
        for (int tick = 0; tick < 3; ++tick) {
            clock = clock.addSecs(30);
            decode(idle);
        }
        show();
    };
    const auto header = [this] {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        const TSessionInfo &info = m_window->session().model().LiveSessionInfo;
        QStringList flags;
        for (const TFlagInfo &period : m_window->session().model().FlagPeriods)
            flags << period.TrackStatus + u'@' + QString::number(period.StartElapsed);
        return QStringList {info.SessionCode, info.EventName, info.TrackStatus, info.StateText,
            QString::number(info.ElapsedSeconds), QString::number(info.RaceLaps),
            info.TimeOfDayText, flags.join(u',')};
    };

    ASSERT_NO_FATAL_FAILURE(restoreShortOval());
    show();
    const QStringList shown = header();
    const QString time = statusText(0);
    const QString elapsed = statusText(1);
    ASSERT_NE(elapsed, u"16:40"_s);
    idleTicks();
    EXPECT_EQ(header(), shown);
    EXPECT_EQ(statusText(0), time);
    EXPECT_EQ(statusText(1), elapsed);

    item(u"mnuNew"_s)->trigger();
    show();
    const QStringList cleared = header();
    const QString clearedElapsed = statusText(1);
    idleTicks();
    EXPECT_EQ(header(), cleared);
    EXPECT_EQ(statusText(1), clearedElapsed);
}

// New Session while the feed of the race before still sends its idle heartbeat: nothing of that
// race comes back, not even the last announcement on the line under the map, and the next race
// on the feed has the flag periods it has on its own.
TEST_F(DemoGrids, NewSessionIgnoresTheIdleHeartbeatOfTheRaceBefore)
{
    SimOptions next;
    next.cars = 4;
    next.laps = 4;
    next.sequentialNumbers = true;
    QTemporaryDir race;
    ASSERT_TRUE(race.isValid());
    QFile log(test::WriteSimRace(next, race.path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray nextRace = log.readAll();

    const auto flags = [this] {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        QStringList texts;
        for (const TFlagInfo &period : m_window->session().model().FlagPeriods)
            texts << period.TrackStatus + u'@' + QString::number(period.StartElapsed);
        return texts;
    };
    decode(nextRace);
    const QStringList alone = flags();
    ASSERT_GE(alone.size(), 2);

    item(u"mnuNew"_s)->trigger();
    decode(wholeDemo());
    // Read before any display refresh, which in a test without a feed connection writes its
    // connection warning on the same line.
    ASSERT_TRUE(ui().txtAnnouncements->text().contains(u"flag at ElapsedTime"_s))
        << ui().txtAnnouncements->text().toStdString();
    item(u"mnuNew"_s)->trigger();
    EXPECT_TRUE(ui().txtAnnouncements->text().isEmpty())
        << ui().txtAnnouncements->text().toStdString();
    const auto header = [this] {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        const TSessionInfo &info = m_window->session().model().LiveSessionInfo;
        return QStringList {info.SessionCode, info.TrackStatus, info.StateText,
            QString::number(info.ElapsedSeconds), info.TimeOfDayText};
    };
    const QStringList cleared = header();
    const QByteArray idle = idleHeartbeat();
    decode(idle + idle + idle);
    EXPECT_EQ(header(), cleared);
    EXPECT_TRUE(flags().isEmpty()) << flags().join(u' ').toStdString();

    decode(nextRace);
    EXPECT_EQ(flags(), alone);
}

// A finished race restored shows what the live race showed at its end: the laps cell beside the
// flag box and the fuel each car has left (Pit Windows' Fuel column).
TEST_F(DemoGrids, RestoredRaceShowsTheLapsAndFuelOfTheLiveRace)
{
    const auto fuelLeft = [this] {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        std::map<QString, QString> fuel;
        for (const TCompetitorInfo &car : m_window->session().model().LiveCompetitors)
            fuel[car.Number] = FuelInCarText(car, false);
        return fuel;
    };
    decode(wholeDemo());
    show();
    const QString liveLaps = statusText(2);
    const std::map<QString, QString> liveFuel = fuelLeft();
    ASSERT_GT(liveFuel.size(), 10u);
    // The check bites: the field has burnt fuel.
    ASSERT_NE(liveFuel.begin()->second, u"18.5 g"_s);

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString restored
        = test::ReplayAndRestore(*m_window, QStringLiteral(VANTREL_DEMO_RACE), out.path());
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    show();
    EXPECT_EQ(statusText(2), liveLaps);
    EXPECT_EQ(fuelLeft(), liveFuel);
}

} // namespace
} // namespace vantrel
