/*
 * Runs the program offline in a temporary folder for time card tests and fills its live session,
 * either with a small made-up field or with the restored demo race. Both ways write to the session
 * of the running window, so SetUp has to come first. A test then opens cards through the attached
 * time cards object, and the free helpers read a card by field title from its grid model once its
 * query has ended.
 */
#pragma once

#include "windows/tfrmtimecard.h"

#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "replayer.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/printcanvas.h"
#include "shell/restorecommand.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/timecardwindows.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demorestore.h"
#include "support/eventwait.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfWriter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace vantrel::test_timecard {

using namespace Qt::StringLiterals;

// The program in a temporary folder, started offline with the time cards attached as the
// program's main file attaches them; the field holds cars 12 and 15 with laps of 80 and 81 s.
class TimeCardWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both handlers go in before the window is made, so that a question raised during start-up
        // is answered with No and a message is dropped instead of waiting for a user.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        m_cards = AttachTimeCards(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
    }

    // Builds one car with made-up laps. With lapTime 80000, lap 2 takes 78000, while ElapsedTime
    // and TOD go on counting in steps of 80000, so lap 2 ends at 160000. FastLap is fixed at 2, so
    // ask for at least two laps.
    static TCompetitorInfo car(const QString &number, int laps, int64_t lapTime)
    {
        TCompetitorInfo c;
        c.Number = number;
        c.FirstName = u"Ann"_s;
        c.LastName = u"Lee"_s;
        // Laps count from 1, so the list has one slot more than there are laps and slot 0 stays as
        // constructed.
        c.LapList.setLength(laps + 1);
        for (int n = 1; n <= laps; ++n) {
            TLapTimes &lap = c.LapList[n];
            lap.Lap = n;
            lap.LapTime = lapTime + (n == 2 ? -2000 : 0); // lap 2 is the best
            lap.ElapsedTime = n * lapTime;
            lap.TOD = 36000000 + n * lapTime;
            lap.LapStatus = n == 3 ? u"P"_s : u"T"_s;
            lap.TrackStatus = u"G"_s;
            lap.MinGapOnStraights = n == 1 ? 100 : 90000;
        }
        c.Laps = laps;
        c.FastLap = 2;
        return c;
    }

    void addField()
    {
        // Held to the end of the method, so that the session values, the sections and the cars
        // change as one step for other users of the lock.
        const QMutexLocker locked(&lock());
        TSessionInfo &s = model().LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.EventName = u"Spring"_s;
        s.Title2 = u"Race"_s;
        s.SessionCode = u"R1"_s;
        s.ElapsedSeconds = 83.5;
        s.TrackLength = 2.0;
        TSectionData s1;
        s1.Name = u"S1"_s;
        s1.Alias = u"Esses"_s;
        s1.Length = 0.5;
        s1.SectionType = u"S"_s;
        TSectionData pit;
        pit.Name = u"PI"_s;
        pit.Length = 0.1;
        pit.SectionType = u"SP"_s;
        model().TrackData.SectionList = {s1, pit};
        model().LiveCompetitors = {car(u"12"_s, 4, 80000), car(u"15"_s, 3, 81000)};
    }

    // The demo race replayed into a session database and restored into the program; the car
    // numbers in running order.
    QStringList restoreDemoSession()
    {
        restoreDemoRace();
        // A failed ASSERT inside a called function only leaves that function, so the failure is
        // checked here and gives an empty list.
        if (HasFatalFailure())
            return {};
        QStringList order;
        const QMutexLocker locked(&lock());
        // Position 0 is skipped. An entry whose index lies outside the competitor list is left
        // out, so the result can be shorter than the scoreboard.
        for (int32_t p = 1; p < model().OverallScoreboard.length(); ++p) {
            const int32_t index = model().OverallScoreboard[p].CompetitorIndex;
            if (index >= 0 && index < model().LiveCompetitors.length())
                order.append(model().LiveCompetitors[index].Number);
        }
        return order;
    }

    TimeCardWindows *m_cards = nullptr;
};

// Gives -1 when no title equals the field.
inline int columnOf(const TfrmTimeCard &card, const QString &field)
{
    return int(card.gridModel()->titles().indexOf(field));
}

inline QString cellText(const TfrmTimeCard &card, int row, const QString &field)
{
    return card.gridModel()->index(row, columnOf(card, field)).data().toString();
}

// Waits until the card's query run, if any, has shown its rows or its message.
inline bool queryDone(const TfrmTimeCard &card)
{
    return test::waitFor([&card] { return !card.queryRunning(); });
}

} // namespace vantrel::test_timecard
