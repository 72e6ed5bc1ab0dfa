/*
 * Runs the pit stop analysis window inside a main window started offline and checks its menu,
 * columns, filters, saved layouts and computed times. The fixture starts the program in a
 * temporary folder; a test then fills the session model by hand or feeds it a race log, triggers
 * menu actions, and reads the result from the grid's model, the settings file or the session
 * model. The pointer to the window belongs to the main window built by the latest start, so tests
 * that restart close and destroy the old main window first. The session model is shared with the
 * running program, so it is read and changed under its lock.
 */
#include "windows/tfrmpitstopanalysis.h"

#include "analysis/pitstops/pitstoptable.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/userquestion.h"
#include "shell/usermessage.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"
#include "windows/worktablegrid.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program started offline with the pit stop analysis attached as the program's main file
// attaches it.
class PitStopAnalysisWindow : public test::MainWindowTest
{
protected:
    // The handlers go in before start(), so a question or message raised during start-up is
    // answered or recorded here instead of waiting for a user. A fatal failure in start() also
    // fails SetUp, and the test body is then skipped.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        start();
    }

    // The program's start-up in the test's folder, as after an earlier run there.
    // With templates the main window loads its display template as it shows, as the program does.
    void start(bool templates = false)
    {
        MainWindowHooks hooks;
        if (templates)
            AttachDisplayTemplates(hooks);
        // The new main window is constructed before the assignment destroys an old one. Restarting
        // tests therefore reset m_window first, so that two programs never share the folder at
        // once.
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // Attaching registers the window, and showing the start-up windows makes it available
        // under its object name, so the lookup below must come after both.
        AttachPitStopAnalysis(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        // The cast gives null when the window is missing or of another type. A restart replaces
        // this pointer, and the one from before the restart must not be used again.
        w = qobject_cast<TfrmPitStopAnalysis *>(m_window->startupWindow(u"frmPitStopAnalysis"_s));
        ASSERT_NE(w, nullptr);
    }

    // The setup tab hook is static and kept by window name, so it would outlast the test. One
    // test's hook refers to a counter on its own stack, so the hook is emptied here.
    void TearDown() override
    {
        AnalysisWindow::setSetupTabHook(u"frmPitStopAnalysis"_s, {});
        test::MainWindowTest::TearDown();
    }

    // A race of car 7 with 20 laps and stops on laps 5 and 12 on a track of one logical section.
    void addRace()
    {
        // Held until the whole race is in place, so the program cannot read a half-filled model.
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.Decimals = 3;
        m.LiveSessionInfo.RunType = u"R"_s;
        TSectionData section;
        section.Name = u"PIT"_s;
        section.Alias = u"Pit Lane"_s;
        // With this type the section's columns, IN-0 among them, stay hidden until mnuShowLn is
        // ticked.
        section.SectionType = u"L"_s;
        m.TrackData.SectionList = {section};
        // Two cars get identical laps and stops. Two stops each make the four rows that many tests
        // count on.
        for (const QString &number : {u"7"_s, u"12"_s}) {
            TCompetitorInfo car;
            car.Number = number;
            car.LastName = u"Driver"_s;
            car.Engine = u"V6"_s;
            // An entry for lap 0 comes first, so that a lap's index equals its number: lap 1 lands
            // at index 1 and lap 20 at index 20, giving a length of 21.
            car.LapList.setLength(1);
            for (int32_t n = 1; n <= 20; ++n) {
                TLapTimes lap;
                lap.Lap = n;
                // Times are in thousandths of a second and differ from lap to lap: lap 1 takes
                // 80.001 s, lap 20 takes 80.020 s.
                lap.LapTime = 80000 + n;
                lap.ElapsedTime = n * 80000;
                // One entry, matching the single section in SectionList.
                lap.SectionTimes.setLength(1);
                car.LapList.append(lap);
            }
            for (const int32_t lap : {5, 12}) {
                TSectionTimes stop;
                stop.Lap = lap;
                stop.SectionTime = 30000;
                // The same formula as the lap's own elapsed time, so the stop on lap 5 and lap 5
                // itself both carry 400000.
                stop.ElapsedTime = lap * 80000;
                stop.TrackStatus = u"G"_s;
                car.PitLanePassages.append(stop);
            }
            m.LiveCompetitors.append(car);
        }
    }

    QAction *item(const QString &name) const { return w->item(name); }
    int column(const QString &field) const
    {
        // A field the table does not have gives -1. Section fields such as IN-0 exist only once a
        // table with sections has been built.
        return int(w->work()->model()->fieldNames().indexOf(field));
    }
    bool hidden(const QString &field) const
    {
        // A column can be out of sight in two ways, hidden or at zero width, and either one
        // counts.
        return w->grid()->isColumnHidden(column(field)) || w->grid()->columnWidth(column(field)) == 0;
    }
    // Builds a new IniFile on every call, so a test sees what the program has written so far and
    // not an earlier copy.
    IniFile settings() const { return IniFile(m_window->ProgramSettingsFileName()); }

    TfrmPitStopAnalysis *w = nullptr;
    QStringList messages;
};

TEST_F(PitStopAnalysisWindow, MenuItemsInTheirOrder)
{
    // Separators are listed as a dash, so their positions are checked along with the order of the
    // named items.
    QStringList names;
    for (const QAction *action : w->popupMenu()->actions())
        names.append(action->isSeparator() ? u"-"_s : action->objectName());
    EXPECT_EQ(names,
        (QStringList {u"mnuSetBaseLaptime"_s, u"mnuRefresh"_s, u"mnuPrint"_s, u"mnuSaveCSV"_s,
            u"mnuCopytoClipboard"_s, u"mnuCopyGraphicToClipboard"_s, u"mnuClose"_s, u"-"_s,
            u"mnuTimelostvsLeader"_s, u"-"_s, u"mnuHideColumn"_s, u"mnuResetColumns"_s,
            u"mnuShowLn"_s, u"mnuShowSn"_s, u"mnuShowIn"_s, u"mnuShowCustomSections"_s,
            u"mnuShowPrePitLaptimes"_s, u"mnuShowPostPitLaptimes"_s, u"mnuShowAll"_s,
            u"mnuAddPitStopAtChecker"_s, u"mnuEngine"_s, u"mnuExcludeOtherClasses"_s,
            u"mnuClasses"_s, u"mnuCarColorRows"_s, u"Savelayout1"_s, u"LoadLayout1"_s,
            u"mnuSetFont"_s, u"-"_s, u"mnuExcludenonGreenStops"_s, u"mnuCustomFilter"_s,
            u"mnuDeleteEmptyPITLANEstops"_s}));
    EXPECT_EQ(item(u"mnuRefresh"_s)->shortcut(), QKeySequence(u"F5"_s));
    EXPECT_EQ(item(u"mnuPrint"_s)->shortcut(), QKeySequence(u"Ctrl+P"_s));
    EXPECT_EQ(item(u"mnuClose"_s)->shortcut(), QKeySequence(u"Shift+F2"_s));
    EXPECT_EQ(item(u"mnuCopyGraphicToClipboard"_s)->text(), u"Copy Image To Clipboard"_s);
    for (const QString &on : {u"mnuAddPitStopAtChecker"_s, u"mnuShowPrePitLaptimes"_s,
             u"mnuShowPostPitLaptimes"_s, u"mnuEngine"_s})
        EXPECT_TRUE(item(on)->isChecked()) << on.toStdString();
    // Off at the start. With no car selected the table stays empty until this is ticked, which is
    // why most tests trigger it right after addRace().
    EXPECT_FALSE(item(u"mnuShowAll"_s)->isChecked());

    // Hidden, also after their keys were saved as true.
    {
        // The keys must be in the file before FormCreate() below reads the window's section again.
        IniFile ini = settings();
        ini.writeBool(u"frmPitStopAnalysis"_s, u"mnuExcludeOtherClasses"_s, true);
        ini.writeBool(u"frmPitStopAnalysis"_s, u"mnuClasses"_s, true);
        ini.updateFile();
    }
    w->FormCreate();
    // The popup is never opened here, so its signal is emitted by hand to run whatever the menu
    // adjusts on opening. The items must then be ticked from the file and still invisible.
    emit w->popupMenu()->aboutToShow();
    EXPECT_FALSE(item(u"mnuExcludeOtherClasses"_s)->isVisible());
    EXPECT_FALSE(item(u"mnuClasses"_s)->isVisible());
    EXPECT_TRUE(item(u"mnuExcludeOtherClasses"_s)->isChecked());
}

TEST_F(PitStopAnalysisWindow, RefreshBeforeAnyCarChangesNothing)
{
    // The session has no cars yet, so the refresh must cope with an empty model: no rows, no work
    // table, and the title still in its usual form.
    w->show();
    item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 0);
    EXPECT_TRUE(w->windowTitle().startsWith(u"Pit Stops "_s));
    EXPECT_TRUE(w->work()->workTable().isEmpty());
}

TEST_F(PitStopAnalysisWindow, OptionsRebuildSaveAndCallTheSetupTab)
{
    addRace();
    int setupShown = 0;
    AnalysisWindow::setSetupTabHook(u"frmPitStopAnalysis"_s, [&setupShown] { ++setupShown; });
    item(u"mnuShowAll"_s)->trigger(); // saves, rebuilds, shows the setup tab
    w->show();
    EXPECT_EQ(w->work()->model()->rowCount(), 4);
    EXPECT_TRUE(settings().readBool(u"frmPitStopAnalysis"_s, u"mnuShowAll"_s, false));
    // Ticking mnuShowAll has already called the hook, so the count starts again and the next
    // option must call it exactly once.
    setupShown = 0;
    item(u"mnuTimelostvsLeader"_s)->trigger();
    EXPECT_EQ(setupShown, 1);
    EXPECT_TRUE(settings().readBool(u"frmPitStopAnalysis"_s, u"mnuTimelostvsLeader"_s, false));

    // Only a rebuild: the state waits for the next save.
    item(u"mnuExcludenonGreenStops"_s)->trigger();
    // A missing key also reads as false here, so this proves only that true has not been saved
    // yet.
    EXPECT_FALSE(
        settings().readBool(u"frmPitStopAnalysis"_s, u"mnuExcludenonGreenStops"_s, false));
    // All four stops are still green, so the filter removes none of them.
    EXPECT_EQ(w->work()->model()->rowCount(), 4);
    {
        const QMutexLocker locked(&lock());
        // Car 7's stop on lap 12 turns yellow in the model alone. The table still has four rows
        // until the next option rebuilds it, and then the green filter leaves three.
        model().LiveCompetitors[0].PitLanePassages[1].TrackStatus = u"Y"_s;
    }
    item(u"mnuAddPitStopAtChecker"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 3);

    // The custom filter: a text that does not read shows every row and says so.
    item(u"mnuExcludenonGreenStops"_s)->trigger();
    // The trigger above switched the green filter off, so the yellow stop is back and the
    // condition works on four rows. Both cars stopped on lap 12, but only car 7 also meets the
    // second half, which leaves one row.
    SetTextPromptHandler([](const TextPrompt &prompt) -> std::optional<QString> {
        EXPECT_EQ(prompt.title, u"Set Custom Filter"_s);
        return u"Lap = 12 AND Car = '7'"_s;
    });
    item(u"mnuCustomFilter"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 1);
    // The first trigger below only unticks the filter and never reaches this handler. The second
    // ticks it again and receives this text.
    SetTextPromptHandler([](const TextPrompt &) { return std::optional(u"Lap; DROP"_s); });
    item(u"mnuCustomFilter"_s)->trigger(); // off: all rows, no question
    item(u"mnuCustomFilter"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 4);
    EXPECT_TRUE(w->windowTitle().contains(u"filter not applied"_s));
}

TEST_F(PitStopAnalysisWindow, ColumnsFollowTheOptions)
{
    addRace();
    item(u"mnuShowAll"_s)->trigger();
    w->show();
    EXPECT_TRUE(hidden(u"IN-0"_s)); // a logical section
    EXPECT_FALSE(hidden(u"Pit-4"_s));
    EXPECT_FALSE(hidden(u"Engine"_s));
    // Expected widths are measured with the grid's own font, a sample text plus 10 pixels, so the
    // test does not depend on the font installed.
    const QFontMetrics metrics(w->grid()->font());
    EXPECT_EQ(w->grid()->columnWidth(column(u"Tire"_s)), metrics.horizontalAdvance(u"000"_s) + 10);
    EXPECT_EQ(w->grid()->columnWidth(column(u"TOD"_s)),
        metrics.horizontalAdvance(u"00:00:00.0000"_s) + 10);

    // Stands in for a right click on the column: mnuHideColumn acts on the column made active
    // here.
    w->work()->SetActiveCol(Qt::RightButton, column(u"PitLane"_s));
    item(u"mnuHideColumn"_s)->trigger();
    EXPECT_TRUE(hidden(u"PitLane"_s));
    item(u"mnuResetColumns"_s)->trigger();
    EXPECT_FALSE(hidden(u"PitLane"_s));

    item(u"mnuEngine"_s)->trigger();
    EXPECT_TRUE(hidden(u"Engine"_s));
    // The default is true, so a missing key would fail: the false must really have been written.
    EXPECT_FALSE(settings().readBool(u"frmPitStopAnalysis"_s, u"mnuEngine"_s, true));
    item(u"mnuShowLn"_s)->trigger();
    EXPECT_FALSE(hidden(u"IN-0"_s));
    item(u"mnuShowCustomSections"_s)->trigger();
    EXPECT_FALSE(
        settings().readBool(u"frmPitStopAnalysis"_s, u"mnuShowCustomSections"_s, false));

    // Section titles: the names, or the aliases while the main window asks for them.
    EXPECT_EQ(w->work()->model()->headerData(column(u"IN-0"_s), Qt::Horizontal).toString(),
        u"IN-PIT"_s);
    m_window->menus().item(u"mnuUseAlternateSectionNames"_s)->trigger();
    // The field names keep the section's index, while the titles carry its name or alias. The
    // refresh brings the titles up to date after the main window's option has changed.
    item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(w->work()->model()->headerData(column(u"OUT-0"_s), Qt::Horizontal).toString(),
        u"OUT-Pit Lane"_s);
}

TEST_F(PitStopAnalysisWindow, SavedLayoutKeptAndOneNamingAMissingFieldIgnored)
{
    addRace();
    item(u"mnuShowAll"_s)->trigger();
    w->show();
    // A width unlike the default one, so finding it again after a refresh shows that the saved
    // layout was applied.
    w->grid()->setColumnWidth(column(u"Driver"_s), 222);
    item(u"Savelayout1"_s)->trigger();
    const QString file = QDir(DataFolder()).filePath(u"RI2_PitStops.dbg"_s);
    ASSERT_TRUE(QFileInfo::exists(file));
    item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(w->grid()->columnWidth(column(u"Driver"_s)), 222);

    // Only the first column's entry is changed, to a field the table lacks. The layout is then
    // passed over as a whole: Driver loses its saved width and PitLane stays visible.
    IniFile damaged(file);
    damaged.writeString(u"Column1"_s, u"Field"_s, u"Wing"_s);
    damaged.updateFile();
    item(u"mnuRefresh"_s)->trigger();
    EXPECT_NE(w->grid()->columnWidth(column(u"Driver"_s)), 222);
    EXPECT_FALSE(hidden(u"PitLane"_s));
}

// The grid's layout saved with a table of the session's sections comes back at the next start
// without a word, though the table is built only at the window's first refresh; closed, the
// window stays closed.
TEST_F(PitStopAnalysisWindow, SectionLayoutRestartsQuietlyAndAClosedWindowStaysClosed)
{
    addRace();
    item(u"mnuShowAll"_s)->trigger();
    w->show();
    // The section columns must be in the table before the layout is saved, or the restart would
    // not meet the case under test.
    ASSERT_GE(column(u"IN-0"_s), 0);
    w->SaveLayout(QString(), nullptr);
    // Fails only when neither folder holds a matching file; one in either place is enough.
    ASSERT_FALSE(QDir(m_dir.path()).entryList({u"*_dbgResults.dbg"_s}, QDir::Files).isEmpty()
        && QDir(DataFolder()).entryList({u"*_dbgResults.dbg"_s}, QDir::Files).isEmpty());
    item(u"mnuClose"_s)->trigger();
    ASSERT_FALSE(w->isVisible());
    m_window->close();
    m_window.reset();

    // Drops whatever the first run reported, so that only messages from the restart count.
    messages.clear();
    start();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(w->isVisible());
}

// The program's own start-up with its display template: the window opened from the main menu,
// an option ticked (which saves its section at once, open), then closed. After File > Exit with
// the settings saved the next start leaves it closed; without, the section saved with the
// option still says open, and the start opens it again.
TEST_F(PitStopAnalysisWindow, ClosedWindowAtTheNextStartAsTheSettingsLastSaved)
{
    // The second round runs in the same folder, so it starts from the files the first round left
    // behind.
    for (const QuestionAnswer saveSettings : {QuestionAnswer::Yes, QuestionAnswer::No}) {
        SCOPED_TRACE(saveSettings == QuestionAnswer::Yes ? "settings saved" : "settings not saved");
        m_window->close();
        m_window.reset();
        start(true);
        addRace();
        m_window->menus().item(u"mnuPitStopAnalysis"_s)->trigger();
        ASSERT_TRUE(w->isVisible());
        // The saved settings may already have this ticked, and trigger() would then switch it off.
        // Unticking first makes sure the trigger ticks it, saves the section and fills the table.
        item(u"mnuShowAll"_s)->setChecked(false);
        item(u"mnuShowAll"_s)->trigger();
        ASSERT_GT(w->work()->model()->rowCount(), 0);
        item(u"mnuClose"_s)->trigger();
        ASSERT_FALSE(w->isVisible());
        // Only the question about saving the settings gets the answer under test. Any other is
        // answered Yes so that the exit goes through.
        SetQuestionHandler([saveSettings](const Question &q) {
            return q.text == u"Save Settings"_s ? saveSettings : QuestionAnswer::Yes;
        });
        m_window->menus().item(u"mnuExit"_s)->trigger();
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        m_window.reset();

        start(true);
        EXPECT_EQ(w->isVisible(), saveSettings == QuestionAnswer::No);
    }
}

TEST_F(PitStopAnalysisWindow, SetBaseLaptimeAndDeleteEmptyStops)
{
    addRace();
    item(u"mnuShowAll"_s)->trigger();
    w->show();
    const int lap = column(u"Lap"_s);
    int row = 0;
    // Needs a stop on lap 12, which addRace() gives to both cars; the search ends at the first
    // one.
    while (w->work()->model()->index(row, lap).data().toString() != u"12"_s)
        ++row;
    // The menu item takes its lap from the grid's current row. The prompt below names only the
    // lap, as the new base applies to every car that stopped on it.
    w->grid()->setCurrentIndex(w->work()->model()->index(row, 0));
    SetTextPromptHandler([](const TextPrompt &prompt) -> std::optional<QString> {
        EXPECT_EQ(prompt.prompt, u"Lap 12"_s);
        return u"1:25.5"_s;
    });
    item(u"mnuSetBaseLaptime"_s)->trigger();
    int changed = 0;
    for (int r = 0; r < w->work()->model()->rowCount(); ++r) {
        // The typed 1:25.5 is 60 + 25.5 = 85.5 seconds, the unit the table holds.
        if (w->work()->rows().rows[size_t(r)].value(column(u"BaseLap"_s)).toDouble() == 85.5)
            ++changed;
    }
    EXPECT_EQ(changed, 2); // both cars' stops on lap 12
    SetTextPromptHandler([](const TextPrompt &) { return std::optional(u"fast"_s); });
    item(u"mnuSetBaseLaptime"_s)->trigger();
    // The whole list is compared, so the valid time entered before must not have produced a
    // message.
    EXPECT_EQ(messages, QStringList {u"invalid laptime"_s});

    {
        const QMutexLocker locked(&lock());
        // A stop without time in the pit lane is an empty one. This is car 12's stop on lap 5; the
        // block ends before the menu action, so the lock is free when the action runs.
        model().LiveCompetitors[1].PitLanePassages[0].SectionTime = 0;
    }
    item(u"mnuDeleteEmptyPITLANEstops"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 3);
    const QMutexLocker locked(&lock());
    // The stop is gone from the session model as well, not just from the table, so a later rebuild
    // cannot bring it back.
    EXPECT_EQ(model().LiveCompetitors[1].PitLanePassages.length(), 1);
}

TEST_F(PitStopAnalysisWindow, SetupCsvRebuildsOnTheRowsItHasAndWritesThem)
{
    addRace();
    item(u"mnuShowAll"_s)->trigger();
    w->show();
    const QString csv = m_dir.filePath(u"stops.csv"_s);
    w->saveCsvForSetup(csv);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Trimming removes the final line break, which would otherwise add an empty last entry to the
    // split and spoil the count.
    const QList<QByteArray> lines = written.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5); // the titles and four stops
    EXPECT_TRUE(lines.at(0).contains("PitLane"));
}

TEST_F(PitStopAnalysisWindow, CellsOfAnUnknownCarAddNoCar)
{
    addRace();
    item(u"mnuShowAll"_s)->trigger();
    w->show();
    {
        const QMutexLocker locked(&lock());
        model().LiveCompetitors.remove(1);
    }
    w->work()->reload(); // rows of car 12 stay in the table, its car is gone
    EXPECT_EQ(w->work()->model()->rowCount(), 4);
    const QMutexLocker locked(&lock());
    // Reading the cells of a car that has left must not put it back: a lookup that appended a
    // missing car would make this 2.
    EXPECT_EQ(model().LiveCompetitors.length(), 1);
}

TEST_F(PitStopAnalysisWindow, LayoutDocksAndATemplateShowsTheWindow)
{
    const QString file = m_dir.filePath(u"layout.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmPitStopAnalysis"_s, u"Docked"_s, true);
        ini.writeString(u"frmPitStopAnalysis"_s, u"DockSite"_s, u"pgMain"_s);
        ini.writeString(u"frmPitStopAnalysis"_s, u"CustomFilter"_s, u"PitLane > 30"_s);
        ini.writeBool(u"frmPitStopAnalysis"_s, u"mnuCarColorRows"_s, true);
        ini.updateFile();
    }
    w->LoadLayout(file, nullptr);
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMain);
    EXPECT_EQ(w->CustomFilter, u"PitLane > 30"_s);
    EXPECT_TRUE(item(u"mnuCarColorRows"_s)->isChecked());
    // SaveLayout() writes into the object passed to it, and the values are read back from that
    // same object, so the file need not be updated in between.
    IniFile saved(m_dir.filePath(u"saved.ini"_s));
    w->SaveLayout(QString(), &saved);
    EXPECT_EQ(saved.readString(u"frmPitStopAnalysis"_s, u"DockSite"_s, QString()), u"pgMain"_s);
    EXPECT_EQ(saved.readString(u"frmPitStopAnalysis"_s, u"CustomFilter"_s, QString()),
        u"PitLane > 30"_s);

    // Puts the window into the opposite state, so that only the template can make it visible. The
    // template says nothing about docking, and the window must stay undocked.
    w->UnDock();
    w->hide();
    const QString shown = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(shown);
        ini.writeBool(u"frmPitStopAnalysis"_s, u"Visible"_s, true);
        ini.writeBool(u"frmPitStopAnalysis"_s, u"mnuShowAll"_s, true);
        ini.updateFile();
    }
    // Answers the open dialog with the template's path. The handler refers to a local variable, so
    // it is removed as soon as the template is loaded.
    SetOpenFileHandler([&shown](const OpenFilePrompt &) { return std::optional<QString>(shown); });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->docked());
    EXPECT_TRUE(item(u"mnuShowAll"_s)->isChecked());
}

// Opened from the main menu before the race, with no car selected: the grid is empty until
// "Show All Cars" is ticked during the race, which shows every car's stops at once, no Refresh
// needed.
TEST_F(PitStopAnalysisWindow, ShowAllCarsTickedFillsTheOpenWindow)
{
    m_window->menus().item(u"mnuPitStopAnalysis"_s)->trigger();
    ASSERT_TRUE(w->isVisible());
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    // Three quarters of the log leaves the race under way, with stops already made.
    feed.feed(feed.lineCount() * 3 / 4);
    item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(w->work()->model()->rowCount(), 0);
    item(u"mnuShowAll"_s)->trigger();
    ASSERT_TRUE(item(u"mnuShowAll"_s)->isChecked());
    EXPECT_GT(w->work()->model()->rowCount(), 3);
    int shown = 0;
    // The conditional applies to the whole "or" expression, so a column adds 1 only when it is
    // neither hidden nor of zero width.
    for (int c = 0; c < w->work()->model()->columnCount(); ++c)
        shown += w->grid()->isColumnHidden(c) || w->grid()->columnWidth(c) == 0 ? 0 : 1;
    EXPECT_GT(shown, 6);
    feed.feed(200);
    // Lets the event loop run, so that a refresh caused by the new lines can take place; the rows
    // must survive it.
    QTest::qWait(50);
    EXPECT_GT(w->work()->model()->rowCount(), 3);
}

// A stop costs its in-lap and out-lap against two laps at the car's pace: the generated oval's
// in-lap (start/finish to pit in) and out-lap (pit out to start/finish) sections with the pit
// lane make up those two laps, so a stop under green loses time, never gains it.
TEST_F(PitStopAnalysisWindow, GreenStopsOfAGeneratedRaceLoseTime)
{
    SimOptions options;
    // A fixed seed gives the same race on every run, so the limits below can be exact.
    options.seed = 500;
    options.cars = 8;
    options.laps = 70;
    options.track = SimOptions::Track::Oval;
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = test::WriteSimRace(options, out.path());
    ASSERT_FALSE(log.isEmpty());
    test::DemoFeed feed(m_window->session(), log);
    ASSERT_TRUE(feed.loaded());
    feed.feedAll();
    // setChecked() does not emit triggered, so this alone does not run the menu action. Ticked
    // before the window is shown, it applies when the table is first built.
    item(u"mnuShowAll"_s)->setChecked(true);
    w->resize(1200, 600);
    w->show();
    ASSERT_GT(w->work()->model()->rowCount(), 8);
    // Stops whose base lap, the lap before, and the stop's two laps ran under green.
    const auto greenAround = [this](const PitStopRow &row) {
        const QMutexLocker locked(&lock());
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            if (car.Number != row.at(PitStopField::Car).toString())
                continue;
            const int32_t lap = row.at(PitStopField::Lap).toInt();
            // For a stop on lap 12 this checks laps 11, 12 and 13. A stop on the last lap has no
            // following lap and a stop on lap 0 has none before it, so neither counts as green.
            for (int32_t n = lap - 1; n <= lap + 1; ++n) {
                if (n < 0 || n >= car.LapList.length() || car.LapList[n].TrackStatus != u"G"_s)
                    return false;
            }
            return true;
        }
        return false;
    };
    int green = 0;
    for (const PitStopRow &row : w->table().rows) {
        const QVariant total = row.at(PitStopField::Total);
        // A stop without a total has no complete pair of laps to judge, so it is left out along
        // with those not run under green.
        if (total.isNull() || !greenAround(row))
            continue;
        ++green;
        // The stop's two laps, when the car ran them both.
        const double in = row.at(PitStopField::InLap).toDouble();
        const double out = row.at(PitStopField::OutLap).toDouble();
        EXPECT_GT(in, 30.0) << "the in-lap's track part";
        EXPECT_GT(out, 30.0) << "the out-lap's track part";
        EXPECT_GT(row.at(PitStopField::TimeLost).toDouble(), 0.0)
            << "car " << row.at(PitStopField::Car).toString().toStdString() << " lap "
            << row.at(PitStopField::Lap).toInt() << " total " << total.toDouble() << " base "
            << row.at(PitStopField::BaseLap).toDouble();
    }
    // Guards against a loop that skipped every row and so checked nothing.
    EXPECT_GT(green, 5);
}

TEST_F(PitStopAnalysisWindow, DemoRaceFedLiveShowsItsStops)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feedAll();
    item(u"mnuShowAll"_s)->setChecked(true);
    item(u"mnuTimelostvsLeader"_s)->setChecked(true);
    w->resize(1200, 600);
    w->show();
    // Follows the model's signals from here to the end of the test and aborts at the first
    // inconsistency.
    QAbstractItemModelTester tester(
        w->work()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_GT(w->work()->model()->rowCount(), 3);
    int filled = 0;
    for (int r = 0; r < w->work()->model()->rowCount(); ++r)
        filled += w->work()->model()->index(r, column(u"PitLane"_s)).data().toString().isEmpty() ? 0 : 1;
    EXPECT_GT(filled, 0);
    EXPECT_TRUE(w->table().problems.isEmpty()) << w->table().problems.join(u'\n').toStdString();
    // Counts the stops for which a base lap was found; without one there is nothing to measure a
    // loss against.
    int based = 0;
    for (const PitStopRow &row : w->table().rows)
        based += row.at(PitStopField::BaseLap).toDouble() > 0 ? 1 : 0;
    EXPECT_GT(based, 0);
    // After a refresh the last row is the current one.
    EXPECT_EQ(w->grid()->currentIndex().row(), w->work()->model()->rowCount() - 1);
    EXPECT_TRUE(w->windowTitle().startsWith(u"Pit Stops "_s));
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"pitstops-demo.png"_s));
}

} // namespace
} // namespace vantrel
