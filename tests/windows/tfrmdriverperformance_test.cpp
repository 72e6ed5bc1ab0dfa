/*
 * Runs the driver performance report inside an offline main window over three quarters of a
 * recorded race and checks its table, settings and templates. The fixture feeds the race into the
 * live session, and the report turns the session's cars into a work table whose model the tests
 * read cell by cell. Prompts for text and files are answered by handlers that must be set before
 * the action that asks. Settings are checked by a round trip: a value goes out through a save and
 * must come back through a load.
 */
#include "windows/tfrmdriverperformance.h"

#include "common/celltable.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/worktablegrid.h"

#include "../shell/offlinewindow.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMutexLocker>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program started offline in a temporary folder with the report attached, the demo race
// fed live up to three quarters.
class DriverPerformanceWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        WindowRegistry registry;
        AttachDriverPerformance(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        // The tests dock the report, which needs docking to be enabled.
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = dynamic_cast<TfrmDriverPerformance *>(
            m_window->startupWindow(u"frmDriverPerformance"_s));
        ASSERT_NE(w, nullptr);
        test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
        ASSERT_TRUE(feed.loaded());
        // Multiplied before dividing, as this is whole-number arithmetic: 3 / 4 on its own would
        // be 0 and feed nothing.
        feed.feed(feed.lineCount() * 3 / 4);
    }

    void TearDown() override
    {
        // The window is closed and destroyed while the handlers are still in place, so a question
        // asked on closing gets its answer. The text prompt handler is cleared too, because a test
        // may have set one that refers to its local variables.
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetTextPromptHandler({});
    }

    // Texts of one field from top to bottom, in the order the rows stand now, so it also shows the
    // effect of a sort. The field must be one the model has, as indexOf gives -1 for any other.
    QStringList column(const QString &field) const
    {
        const int c = int(w->work()->model()->fieldNames().indexOf(field));
        QStringList texts;
        for (int r = 0; r < w->work()->model()->rowCount(); ++r)
            texts.append(w->work()->model()->cells().at(r, c).Text);
        return texts;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    TfrmDriverPerformance *w = nullptr;
};

TEST_F(DriverPerformanceWindow, DemoRaceFillsTheReport)
{
    {
        // The selected cars are covered.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        SessionModel &model = m_window->session().model();
        for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
            model.ViewCompetitors[i].Selected = true;
    }
    w->resize(700, 500);
    w->show();
    // Stays attached for the rest of the test, so the resorting below is checked as well, and a
    // broken model signal aborts at once.
    QAbstractItemModelTester tester(
        w->work()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList drivers = column(u"Driver"_s);
    ASSERT_GT(drivers.size(), 5);
    const QStringList p = column(u"P"_s);
    // P numbers the rows as displayed, counting from 1 without gaps, whatever the sort is. That is
    // why the first row is still 1 after the descending sort at the end.
    for (int r = 0; r < p.size(); ++r)
        EXPECT_EQ(p.at(r), QString::number(r + 1));
    int timed = 0;
    // Counts only the rows that hold a real time, recognised by a colon or a point; a driver
    // without one is allowed.
    for (const QString &fast : column(u"FastTime"_s))
        timed += fast.contains(u':') || fast.contains(u'.') ? 1 : 0;
    EXPECT_GT(timed, 5);
    const int topA = int(w->work()->model()->fieldNames().indexOf(u"Top_A"_s));
    EXPECT_EQ(w->work()->model()->headerData(topA, Qt::Horizontal).toString(), u"Top 3"_s);
    EXPECT_EQ(w->windowTitle(), u"Driver Performance"_s);
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"driverperformance.png"_s));

    // Title clicks: FastTime ascending, then descending.
    const int fast = int(w->work()->model()->fieldNames().indexOf(u"FastTime"_s));
    w->work()->SelectIndex(fast);
    EXPECT_EQ(w->work()->CurrentSort, u"FastTime"_s);
    EXPECT_EQ(w->work()->PreviousSort, u"Driver"_s);
    w->work()->SelectIndex(fast);
    EXPECT_EQ(w->work()->CurrentSort, u"FastTime DESC"_s);
    EXPECT_EQ(column(u"P"_s).front(), u"1"_s);
}

TEST_F(DriverPerformanceWindow, LapsToCompareRetitlesAndIsSaved)
{
    w->item(u"mnuShowAll"_s)->setChecked(true);
    w->item(u"mnuExcludeOtherClasses"_s)->setChecked(false);
    w->show();
    // Both prompts carry the same title, so only the order tells them apart. A percentage is kept
    // as a fraction, 25% as 0.25, while a plain 5 stays a count; the heading turns 0.25 back into
    // "Top 25%".
    QStringList answers {u"25%"_s, u"5"_s};
    SetTextPromptHandler([&answers](const TextPrompt &prompt) -> std::optional<QString> {
        EXPECT_EQ(prompt.title, u"Number of Best Laps to Compare"_s);
        return answers.takeFirst();
    });
    w->SetLapsToCompare();
    EXPECT_DOUBLE_EQ(w->CountA, 0.25);
    EXPECT_DOUBLE_EQ(w->CountB, 5);
    const int topA = int(w->work()->model()->fieldNames().indexOf(u"Top_A"_s));
    EXPECT_EQ(w->work()->model()->headerData(topA, Qt::Horizontal).toString(), u"Top 25%"_s);

    m_window->docking().dock(w, DockSite::pgMain);
    w->SaveLayout(QString(), nullptr);
    const IniFile ini(m_window->ProgramSettingsFileName());
    EXPECT_DOUBLE_EQ(ini.readFloat(u"frmDriverPerformance"_s, u"CountA"_s, 0), 0.25);
    EXPECT_TRUE(ini.readBool(u"frmDriverPerformance"_s, u"Docked"_s, false));
    EXPECT_EQ(ini.readString(u"frmDriverPerformance"_s, u"DockSite"_s, {}), u"pgMain"_s);
    w->UnDock();
    // A different value is put in, so that finding 0.25 afterwards proves FormCreate read it from
    // the file. The saved docking state returns the same way, after UnDock had taken the report
    // out.
    w->CountA = 3;
    w->FormCreate();
    EXPECT_DOUBLE_EQ(w->CountA, 0.25);
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMain);
    w->item(u"mnuClose"_s)->trigger();
    EXPECT_TRUE(w->docked()) << "Close while docked does nothing";
}

TEST_F(DriverPerformanceWindow, TemplateLoadShowsItAndSaveWritesIt)
{
    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmDriverPerformance"_s, u"Visible"_s, true);
        ini.writeBool(u"frmDriverPerformance"_s, u"Docked"_s, false);
        ini.writeFloat(u"frmDriverPerformance"_s, u"CountA"_s, 5);
        // The template has to be on disk before the menu item is triggered, since loading opens it
        // by name.
        ini.updateFile();
    }
    SetOpenFileHandler([file](const OpenFilePrompt &) { return file; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    EXPECT_TRUE(w->isVisible());
    // The 5 exists only in the template, so it shows that the load reached the report. The save
    // below must then write the same value to the other file.
    EXPECT_DOUBLE_EQ(w->CountA, 5);

    const QString saved = m_dir.filePath(u"saved.ini"_s);
    SetSaveFileHandler([saved](const SaveFilePrompt &) { return saved; });
    m_window->menus().item(u"mnuSaveTemplate"_s)->trigger();
    SetSaveFileHandler({});
    EXPECT_DOUBLE_EQ(IniFile(saved).readFloat(u"frmDriverPerformance"_s, u"CountA"_s, 0), 5);
}

TEST_F(DriverPerformanceWindow, TypedCarsAreOnlyCarNumbers)
{
    w->show();
    // Nothing in this answer is a car number, so no car is left in the list. An empty list has to
    // mean no rows; it must not fall back to showing every car.
    SetTextPromptHandler(
        [](const TextPrompt &) -> std::optional<QString> { return u"CLASS=GT,\" OR 1=1 --"_s; });
    w->UpdateCarList();
    EXPECT_FALSE(w->item(u"mnuShowAll"_s)->isChecked());
    EXPECT_EQ(w->work()->model()->rowCount(), 0);
}

} // namespace
} // namespace vantrel
