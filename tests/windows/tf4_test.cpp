/*
 * Drives the best-lap window F4 inside a complete main window started offline. The fixture catches
 * questions, messages and text prompts in lists, so a test can fire a menu command and check what
 * the user would have been asked or told. A test fills the session model by hand, from a restored
 * demo race or from a generated feed, lets the window compute, and reads the result as text from
 * the grid model. Hand edits of the live cars end in ApplyViewSwitch or UpdateBestValidLaps before
 * the window is asked to compute again. The model lock is held just for the test's own reads and
 * writes and is released before a command is triggered.
 */
#include "windows/tf4.h"

#include "common/timetext.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/frozencolumns.h"
#include "grids/gridtablemodel.h"
#include "model/competitorregistry.h"
#include "model/lapvalidity.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/checkmarkrefill.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/sessioncommands.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/tf1.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/demorestore.h"
#include "support/lookimage.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr int BestLapsS1Column = 6; // the first section triple: S1, Delta, R1

// The program in a temporary folder, started offline with the best-lap window and the time cards
// attached as the program's main file attaches them. The field: car 12 with laps 3 (1:21.000),
// 5 (1:20.500) and 7 (1:20.900) among slower ones, and car 8, on a track of two sections.
class BestLapWindow : public test::MainWindowTest
{
protected:
    // The handlers are in place before the main window is built, so nothing it asks can wait for a
    // user. Both Attach calls must fill the registry before ShowWithStartupWindows uses it, and F4
    // can be looked up by name only after that. A failed ASSERT here keeps the test body from
    // running, so the tests use f4 without a null check.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([this](const Question &question) {
            // The main window's own questions (closing, saving) are answered No.
            if (!question.text.startsWith(u"Invalidate"_s))
                return QuestionAnswer::No;
            // Only questions that begin with "Invalidate" reach this list, so the counts the tests
            // compare are not disturbed by the main window's own questions. The reply is read from
            // the field at the moment of asking, which lets a test switch from Yes to Cancel
            // halfway through.
            questions.append(question.text);
            EXPECT_EQ(question.buttons, QuestionButtons::YesAbort);
            return answer;
        });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        // A test puts its replies into answers before it triggers the command; the prompts shown
        // are collected in prompts as title, label and offered text joined by a bar.
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        const ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        AttachDisplayTemplates(hooks);
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        m_cards = AttachTimeCards(*m_window, registry);
        AttachBestLaps(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        SetCheckmarkRefill(&RefillSplitGrids);
        f4 = qobject_cast<TF4 *>(m_window->startupWindow(u"F4"_s));
        ASSERT_NE(f4, nullptr);
    }

    void TearDown() override
    {
        test::MainWindowTest::TearDown();
        // The refill function is set through a free function, not on the window, so it would stay
        // set for the next test if it were not cleared here.
        SetCheckmarkRefill({});
    }

    static TSectionData section(const QString &name)
    {
        TSectionData s;
        s.Name = name;
        s.SectionType = u"S"_s;
        s.Length = 0.5;
        return s;
    }

    // Splits the lap over the two sections with the second 1000 longer: 80500 gives 39750 and
    // 40750. The parts add up to the lap time for even times only, since the halves are integer
    // divisions. A faster lap therefore also has a faster S1, which the sort test relies on.
    static TLapTimes lap(int32_t number, int64_t time)
    {
        TLapTimes l;
        l.Lap = number;
        l.LapTime = time;
        l.LapStatus = u"T"_s;
        l.SectionTimes.setLength(2);
        l.SectionTimes[0].SectionTime = int32_t(time / 2 - 500);
        l.SectionTimes[1].SectionTime = int32_t(time / 2 + 500);
        return l;
    }

    // Builds a car whose lap numbers equal their indexes in LapList. The times must not be empty,
    // because back() is called on them.
    static TCompetitorInfo car(const QString &number, const std::vector<int64_t> &times)
    {
        TCompetitorInfo c;
        c.Number = number;
        c.LastName = u"Lee"_s + number;
        c.Selected = true;
        // Slot 0 is a placeholder, so the first time becomes lap 1 and a FastLap of 0 can mean
        // that none has been found yet.
        c.LapList.setLength(1);
        for (const int64_t time : times) {
            // The length before the append is the index the new lap will get, so it serves as the
            // lap number.
            c.LapList.append(lap(int32_t(c.LapList.length()), time));
            const int32_t n = int32_t(c.LapList.high());
            // The strict comparison keeps the earlier of two equal laps. For car 12, FastLap moves
            // from 1 (90000) to 3 (81000) and then to 5 (80500); lap 7 with 80900 does not replace
            // it.
            if (c.FastLap == 0 || time < c.LapList[c.FastLap].LapTime)
                c.FastLap = n;
        }
        c.Laps = int32_t(times.size());
        c.LapTime = times.back();
        c.FastTime = c.LapList[c.FastLap].LapTime;
        c.BestLap = c.LapList[c.FastLap];
        return c;
    }

    // Puts the two cars into the live session. It does not touch the window, so the tests call it
    // before show(), which computes the grid from what is here.
    void addField()
    {
        const QMutexLocker locked(&lock());
        TSessionInfo &s = model().LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.SessionCode = u"P1"_s;
        s.RunType = u"P"_s;
        model().TrackData.SectionList = {section(u"S1"_s), section(u"S2"_s)};
        model().TrackData.SSections = 2;
        model().LiveCompetitors = {
            car(u"12"_s, {90000, 91000, 81000, 92000, 80500, 93000, 80900}), car(u"8"_s, {80700})};
        model().LiveCompetitors[0].Rank = 1;
        model().LiveCompetitors[1].Rank = 2;
        // Slot 0 of the scoreboard is a placeholder too, so position 1 holds competitor index 0
        // (car 12) and position 2 holds index 1 (car 8), in step with the ranks set above.
        model().OverallScoreboard.setLength(1);
        for (int32_t index = 0; index < 2; ++index) {
            TScoreboard entry;
            entry.CompetitorIndex = index;
            model().OverallScoreboard.append(entry);
        }
        ApplyViewSwitch(model());
    }

    // Row and column are those of the model, where row 0 is the first car. A row from rowOf() or
    // ClickRow counts the titles as row 0, so it needs 1 taken off before it is passed here.
    QString text(int row, int column) const
    {
        return f4->gridModel()->index(row, column).data().toString();
    }

    // The grid row (titles row 0) of a car; 0 when it has none.
    int rowOf(const QString &number) const
    {
        for (int r = 0; r < f4->gridModel()->rowCount(); ++r) {
            // The number column pads to three characters, as in "  8", so the text is trimmed
            // before the comparison.
            if (text(r, 2).trimmed() == number)
                return r + 1;
        }
        return 0;
    }

    void doubleClickTitle(int column)
    {
        // The header's signal is emitted directly, which spares the test from working out where
        // the title lies on the screen.
        emit f4->grid()->horizontalHeader()->sectionDoubleClicked(column);
    }

    TimeCardWindows *m_cards = nullptr;
    TF4 *f4 = nullptr;
    QStringList questions;
    QStringList messages;
    QStringList prompts;
    QStringList answers;
    // The reply to the invalidate question; a test changes it to Cancel to check the abort path.
    QuestionAnswer answer = QuestionAnswer::Yes;
};

TEST_F(BestLapWindow, StartupWindowMenuAndCreationDefaults)
{
    EXPECT_EQ(f4->objectName(), u"F4"_s);
    EXPECT_EQ(f4->windowTitle(), u"F4 -  Split Analysis (Fastest Laps)"_s);
    // The whole popup in its order, the frame's commands in their places.
    QStringList names;
    for (const QAction *action : f4->popupMenu()->actions())
        names.append(action->isSeparator() ? u"-"_s : action->objectName());
    // Object names are compared rather than texts, and a separator shows as "-". An item added,
    // removed or moved in the popup breaks this string on purpose of the order check, even when
    // the item is hidden.
    EXPECT_EQ(names.join(u' ').toStdString(),
        "mnuHideColumn mnuShowAllColumns mnuHideDeltas mnuHideSectionTimes mnuHideSectionRank "
        "mnuShowSpeed mnuStandardSections mnuIntermediateSections mnuTrapSpeedSections "
        "mnuCustomSections mnuEngine - mnuShowAll mnuShowByDrivers mnuRatings mnuRefresh "
        "mnuAutosize mnuDeltavsBestSectionTime mnuCarColorRows mnuExcludeOtherClasses mnuClasses "
        "mnuSetFont mnuInvalidateFastLap mnuResetInvalidatedLaps mnuExcludeP2PLaps mnuHeatMap "
        "mnuPrint mnuSaveCSV mnuCopytoClipboard mnuCopyGraphicToClipBoard mnuClose "
        "mnuUseDatabase mnuCombineQualifying");
    EXPECT_EQ(f4->item(u"mnuCopyGraphicToClipBoard"_s)->text(), u"Copy Graphic To ClipBoard"_s);
    EXPECT_EQ(
        f4->item(u"mnuCopyGraphicToClipBoard"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+C"_s));
    EXPECT_EQ(f4->item(u"mnuRefresh"_s)->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(f4->item(u"mnuClose"_s)->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(f4->item(u"mnuHeatMap"_s)->text(), u"Heat Map \u03b2"_s);
    EXPECT_FALSE(f4->item(u"mnuExcludeOtherClasses"_s)->isVisible());
    EXPECT_FALSE(f4->item(u"mnuShowByDrivers"_s)->isVisible());
    EXPECT_TRUE(f4->item(u"mnuExcludeP2PLaps"_s)->isVisible());
    EXPECT_TRUE(f4->item(u"mnuStandardSections"_s)->isChecked());
    EXPECT_EQ(m_window->session().windowRefresh().targets().F4, f4);

    // A rating item's check goes to the driver store.
    ASSERT_NE(m_window->DriverStore(), nullptr);
    f4->item(u"mnuAllRatings"_s)->trigger();
    // The default passed to readBool is the opposite of the expected value, so the check passes
    // only if the click really stored false.
    EXPECT_FALSE(m_window->DriverStore()->readBool(u"BestLap"_s, u"mnuAllRatings"_s, true));

    // A template with the window visible opens it, as Load Template reads it.
    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        // The block ends the IniFile's life after updateFile() has written it, before the menu
        // command reads the same file.
        IniFile ini(file);
        ini.writeBool(u"F4"_s, u"Visible"_s, true);
        ini.writeBool(u"F4"_s, u"mnuExcludeP2PLaps"_s, true);
        ini.writeBool(u"F4"_s, u"mnuExcludeOtherClasses"_s, true);
        ini.updateFile();
    }
    SetOpenFileHandler([file](const OpenFilePrompt &) { return file; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    EXPECT_TRUE(f4->isVisible());
    EXPECT_TRUE(f4->item(u"mnuExcludeP2PLaps"_s)->isChecked());
    // The template sets both items to true, yet only the one that is visible in the popup ends up
    // checked; the hidden mnuExcludeOtherClasses stays off.
    EXPECT_FALSE(f4->item(u"mnuExcludeOtherClasses"_s)->isChecked());
}

TEST_F(BestLapWindow, BestLapRefreshMarksStaleAndTheDisplayRefreshRecomputes)
{
    addField();
    f4->show();
    ASSERT_EQ(f4->gridModel()->rowCount(), 2);
    EXPECT_EQ(text(0, 2), u" 12"_s);
    EXPECT_EQ(text(0, 4), u"1:20.500"_s);
    // The best time is in column 4 and the delta in column 5. Car 8's 80700 less car 12's 80500 is
    // 200, shown as 0.200.
    EXPECT_EQ(text(1, 5), u"0.200"_s);
    {
        const QMutexLocker locked(&lock());
        // Car 8's only lap becomes faster than car 12's best. The rows are in rank order, so car 8
        // stays in row 1 and the checks below can keep reading that row.
        model().LiveCompetitors[1].LapList[1].LapTime = 80000;
        ApplyViewSwitch(model());
    }
    m_window->session().windowRefresh().RefreshTrackerWindows();
    EXPECT_TRUE(f4->stale());
    EXPECT_EQ(text(1, 4), u"1:20.700"_s) << "the best-lap refresh only marks the window";
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_FALSE(f4->stale());
    EXPECT_EQ(text(1, 4), u"1:20.000"_s);

    // A check-mark change fills the grid again from the table it has.
    m_window->settings().TeamCars = u"8"_s;
    RefillAfterCheckmark(*m_window);
    // Car 8 stands in row 1 and column 2 holds the number, so this is the cell that must take the
    // team colour.
    EXPECT_EQ(
        f4->gridModel()->cells().at(1, 2).Style.Background, m_window->settings().Colors.TeamCar);

    // A change of session drops the table of a window not drawn now; the next computation
    // builds a new one.
    f4->hide();
    // The signal is emitted by hand in place of a real change of session. The window is hidden
    // first, because the table is expected to go only while the window is not being drawn.
    emit m_window->sessionCommands().sessionWindowsCleared();
    EXPECT_FALSE(f4->table().Exists);
    // Called directly while the window is still hidden, so this also shows that a computation does
    // not need a visible window.
    f4->computeBestLaps(false);
    EXPECT_TRUE(f4->table().Exists);
}

TEST_F(BestLapWindow, TitleDoubleClicksSortAndADataRowOpensItsCard)
{
    addField();
    f4->show();
    // A double-click on the Delta title sorts by the section as well, since the title's whole
    // triple stands for one sort field. Car 12 comes first with a best S1 of 39750 against 39850
    // for car 8.
    doubleClickTitle(BestLapsS1Column + 1); // S1's triple
    EXPECT_EQ(f4->sortFieldName(), u"S0"_s);
    EXPECT_EQ(f4->prevSortFieldName(), u"Rank"_s);
    EXPECT_EQ(text(0, 2), u" 12"_s);
    // The grid is already sorted by S0, so a further double-click reverses the direction, and the
    // next one after that turns it back.
    doubleClickTitle(BestLapsS1Column);
    EXPECT_EQ(f4->sortFieldName(), u"S0 DESC"_s);
    EXPECT_EQ(text(0, 2), u"  8"_s);
    doubleClickTitle(BestLapsS1Column);
    EXPECT_EQ(f4->sortFieldName(), u"S0"_s);
    EXPECT_EQ(text(0, 2), u" 12"_s);

    // After the third double-click the order is ascending again, so row 1 is car 8. The card must
    // receive the plain number "8", not the padded text of the cell.
    emit f4->grid()->doubleClicked(f4->gridModel()->index(1, 4));
    ASSERT_EQ(m_cards->cards().size(), 1u);
    EXPECT_EQ(m_cards->cards().front()->data().CarList, QStringList {u"8"_s});
}

TEST_F(BestLapWindow, PointerOverTheFirstTitlesLetsThePinnedColumnsGo)
{
    addField();
    f4->show();
    QTableView *view = f4->grid();
    ASSERT_EQ(FrozenColumns(view), 4) << "pinned up to Driver";
    const auto moveOver = [](QWidget *widget, int x, int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The move event is sent straight to the widget, so the test does not depend on where the
        // real pointer is. The coordinates must be relative to that widget's viewport.
        QCoreApplication::sendEvent(widget, &move);
    };
    // The pointer on the pinned title of No: the pinned columns' own title row.
    QTableView *pinned = FrozenColumnsView(view);
    ASSERT_NE(pinned, nullptr);
    QHeaderView *titles = pinned->horizontalHeader();
    // Two pixels past the left edge of section 2 lies inside the title of No. That title belongs
    // to the pinned view's own header, so the move has to go to that header and not to the grid's.
    moveOver(titles->viewport(), titles->sectionViewportPosition(2) + 2, 3);
    EXPECT_EQ(FrozenColumns(view), 1);
    // Sizing Driver now sizes the grid's own column, and the pointer on the cells pins again.
    view->horizontalHeader()->resizeSection(3, 180);
    moveOver(
        view->viewport(), view->columnViewportPosition(3) + 2, view->rowViewportPosition(0) + 2);
    EXPECT_EQ(FrozenColumns(view), 4);
    // The width was set on the grid's own header while Driver was free; the pinned view must take
    // it over when the column is pinned again.
    EXPECT_EQ(FrozenColumnsView(view)->columnWidth(3), 180);

    // Over the titles up to one past the pinned count the columns stay free, with no flicker
    // between two moves over the same title; beyond, or on a data row, they are pinned again.
    const struct
    {
        int row;
        int column;
        int fixed;
    } moves[] = {{0, 5, 1}, {0, 3, 1}, {0, 5, 1}, {0, 6, 4}, {0, 6, 4}, {1, 2, 4}, {0, 0, 1},
        {1, 2, 4}, {-1, 2, 4}};
    for (const auto &move : moves) {
        // The order of the moves matters, since the state carries over. After the first move only
        // one column is pinned, yet columns 3 and 5 must still count as near: the limit is
        // reckoned from the full four pinned columns (4 + 1 = 5), not from the one left. Measured
        // from the current count, column 5 would pin them again and the view would flicker. Column
        // 6 is past the limit and pins.
        f4->toggleFixedColumns(move.row, move.column);
        EXPECT_EQ(FrozenColumns(view), move.fixed) << move.row << "," << move.column;
    }
}

TEST_F(BestLapWindow, ClassChecksGoToClassMenusWhileTheClassesAreShown)
{
    addField();
    {
        const QMutexLocker locked(&lock());
        model().ClassList.setLength(2);
    }
    f4->show();
    QMenu *classes = f4->item(u"mnuClasses"_s)->menu();
    ASSERT_NE(classes, nullptr);
    QAction *gtp = classes->addAction(u"GTP"_s);
    QAction *gtd = classes->addAction(u"GTD"_s);
    for (QAction *classItem : {gtp, gtd}) {
        // The object name matters beyond the lookup: it is the key under which the check is stored
        // in ClassMenus.ini, for example mnuClassGTP in section F4.
        classItem->setObjectName(u"mnuClass"_s + classItem->text());
        classItem->setCheckable(true);
        classItem->setChecked(true);
    }
    const QString file
        = QDir(m_window->session().folders().dataFolder).filePath(u"ClassMenus.ini"_s);

    // Hidden, as every popup leaves it: nothing is written.
    gtp->setChecked(false);
    // setChecked() does not run the menu command, so the handler is called by hand with the item
    // whose check has just changed.
    f4->toggleMenuItem(gtp);
    EXPECT_FALSE(QFile::exists(file));

    // Whether the checks are written depends on this item being visible, so it is shown again
    // before each toggle that should save.
    f4->item(u"mnuClasses"_s)->setVisible(true);
    f4->toggleMenuItem(gtp);
    {
        const IniFile ini(file);
        // One toggle writes the checks of both classes. Each default is the opposite of the
        // expected value, so a missing key would fail the test, also for GTD, which was not
        // touched.
        EXPECT_FALSE(ini.readBool(u"F4"_s, u"mnuClassGTP"_s, true));
        EXPECT_TRUE(ini.readBool(u"F4"_s, u"mnuClassGTD"_s, false));
    }
    // The last class unchecked: "All" checks them all again.
    f4->item(u"mnuClasses"_s)->setVisible(true);
    gtd->setChecked(false);
    f4->toggleMenuItem(gtd);
    EXPECT_TRUE(gtp->isChecked());
    EXPECT_TRUE(gtd->isChecked());
    // The "All" item works as a command and keeps no check of its own, even though both classes
    // are now checked.
    EXPECT_FALSE(f4->item(u"mnuAllClasses"_s)->isChecked());
    {
        const IniFile ini(file);
        EXPECT_TRUE(ini.readBool(u"F4"_s, u"mnuClassGTP"_s, false));
        EXPECT_TRUE(ini.readBool(u"F4"_s, u"mnuClassGTD"_s, false));
    }
}

TEST_F(BestLapWindow, InvalidateFastLapStrikesAndResetGivesItBack)
{
    addField();
    f4->show();
    // ClickRow tells the menu commands which row they act on. It is set again before later
    // commands because a recomputation may reorder the rows.
    f4->ClickRow = rowOf(u"12"_s);
    f4->item(u"mnuInvalidateFastLap"_s)->trigger();
    // Lap 5 (80500) is the fastest. Once it is struck, lap 7 (80900) beats lap 3 (81000), hence
    // the change from 5 to 7 in the message.
    EXPECT_EQ(questions, QStringList {u"Invalidate Lap #5 for Car #12?"_s});
    EXPECT_EQ(messages,
        QStringList {u"Refresh displays for updated Fast Lap for Car #12. Changed from 5 to 7."_s});
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().LiveCompetitors[0].LapList[5].LapStatus, u"INVALIDATED"_s);
        EXPECT_EQ(model().LiveCompetitors[0].FastLap, 7);
    }
    EXPECT_EQ(text(rowOf(u"12"_s) - 1, 4), u"1:20.900"_s) << "the grid was recomputed";

    // Abort leaves everything as it is.
    answer = QuestionAnswer::Cancel;
    f4->ClickRow = rowOf(u"12"_s);
    f4->item(u"mnuInvalidateFastLap"_s)->trigger();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(messages.size(), 1);
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().LiveCompetitors[0].FastLap, 7);
    }

    // Reset: silent, lap 5 fast again.
    f4->ClickRow = rowOf(u"12"_s);
    f4->item(u"mnuResetInvalidatedLaps"_s)->trigger();
    EXPECT_EQ(messages.size(), 1);
    {
        const QMutexLocker locked(&lock());
        // The status returns to "T", the value the lap was built with, so the reset must undo the
        // mark and not merely recompute the fast lap.
        EXPECT_EQ(model().LiveCompetitors[0].LapList[5].LapStatus, u"T"_s);
        EXPECT_EQ(model().LiveCompetitors[0].FastLap, 5);
    }
    EXPECT_EQ(text(rowOf(u"12"_s) - 1, 4), u"1:20.500"_s);

    // The title row, and an unknown car that the prompt does not name either, do nothing.
    f4->ClickRow = 0;
    f4->item(u"mnuInvalidateFastLap"_s)->trigger();
    EXPECT_EQ(questions.size(), 2);
    const int eight = rowOf(u"8"_s);
    {
        const QMutexLocker locked(&lock());
        // The car is renumbered in the model while the grid still shows the old "8". The clicked
        // row then names a car the model does not have, which leads to the prompt with "8"
        // offered. The reply "99" matches no car either, so the invalidate question never comes
        // up.
        model().LiveCompetitors[1].Number = u"88"_s;
        ApplyViewSwitch(model());
    }
    answers = QStringList {u"99"_s};
    f4->ClickRow = eight;
    f4->item(u"mnuInvalidateFastLap"_s)->trigger();
    EXPECT_EQ(prompts, QStringList {u"Invalidate Lap|Enter Car Number of Competitor|8"_s});
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(BestLapWindow, TowFilterStrikesTheNonTowLap)
{
    addField();
    {
        const QMutexLocker locked(&lock());
        model().TowFilter = true;
        // car() leaves NonTowFastLap unset, so it has to be worked out here before show() computes
        // the window.
        UpdateBestValidLaps(model());
    }
    f4->show();
    EXPECT_TRUE(f4->windowTitle().startsWith(u"F4 - Best Non-Tow Lap Analysis"_s));
    f4->ClickRow = rowOf(u"12"_s);
    f4->item(u"mnuInvalidateFastLap"_s)->trigger();
    EXPECT_EQ(questions, QStringList {u"Invalidate Lap #5 for Car #12?"_s});
    // With the tow filter on, the same command takes another path: the lap is marked TOWLAP
    // instead of INVALIDATED, NonTowFastLap moves on to lap 7, and no message follows.
    EXPECT_TRUE(messages.isEmpty());
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().LiveCompetitors[0].LapList[5].LapStatus, u"TOWLAP"_s);
        EXPECT_EQ(model().LiveCompetitors[0].NonTowFastLap, 7);
    }
    EXPECT_EQ(text(rowOf(u"12"_s) - 1, 4), u"1:20.900"_s) << "the next best valid lap counts";
}

// A car the database alone holds: the database mode adds it to the field with its settings, and
// its stored selection mark lists it without Show All.
TEST_F(BestLapWindow, DatabaseModeAddsACarTheDatabaseAloneHolds)
{
    // A failed ASSERT inside the helper only leaves the helper. This wrapper stops the test as
    // well, so it does not go on with a half-restored race.
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());
    {
        const QMutexLocker locked(&lock());
        // With all restored cars unselected and Show All off, the one row expected below can come
        // only from the added car.
        for (TCompetitorInfo &c : model().LiveCompetitors)
            c.Selected = false;
        ApplyViewSwitch(model());
        QSqlQuery q(m_window->session().database().connection());
        ASSERT_TRUE(q.exec(u"INSERT INTO Competitors (Number, Class) VALUES ('88X', 'OPEN')"_s));
        ASSERT_TRUE(
            q.exec(u"INSERT INTO SessionLog (Number, Driver, SessionCode, LapTime, FastTime, "
                   u"Laps, ElapsedTime, TOD) VALUES ('88X', 'Ray', 'R1', 61000, 61000, 3, "
                   u"200000, 300000)"_s));
    }
    // The selection mark is kept per car number in CarColors.ini. It has to be on disk before the
    // refresh, because the car takes its settings when it joins the field.
    IniFile colors(
        QDir(m_window->session().folders().carSettings.dataFolder).filePath(u"CarColors.ini"_s));
    colors.writeBool(u"88X"_s, u"Selected"_s, true);
    ASSERT_TRUE(colors.updateFile());

    // setChecked() changes the state without running the items' commands; the Refresh command
    // below then computes with both settings at once.
    f4->item(u"mnuShowAll"_s)->setChecked(false);
    f4->item(u"mnuUseDatabase"_s)->setChecked(true);
    f4->show();
    f4->item(u"mnuRefresh"_s)->trigger();
    {
        const QMutexLocker locked(&lock());
        const int32_t added = FindLiveCar(model(), u"88X"_s);
        ASSERT_GE(added, 0) << "the stored car joins the field";
        EXPECT_TRUE(model().LiveCompetitors[added].Selected);
    }
    EXPECT_FALSE(f4->item(u"mnuShowAll"_s)->isChecked());
    ASSERT_EQ(f4->gridModel()->rowCount(), 1) << "only the selected car is listed";
    bool listed = false;
    // The number's column is not assumed here, so the whole row is searched. "88X" already fills
    // the three characters, so it needs no trimming.
    for (int c = 0; c < f4->gridModel()->columnCount(); ++c)
        listed = listed || text(0, c) == u"88X"_s;
    EXPECT_TRUE(listed);
}

// The demo race replayed and restored, then the window as a user sees it.
TEST_F(BestLapWindow, DemoSessionFillsTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());

    // The tester is attached before the grid is filled, so it checks the model's signals and
    // indexes during every later change. In Fatal mode a broken rule ends the whole program rather
    // than failing one check.
    QAbstractItemModelTester tester(
        f4->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    f4->item(u"mnuShowAll"_s)->setChecked(true);
    f4->item(u"mnuExcludeP2PLaps"_s)->setChecked(true);
    f4->item(u"mnuHeatMap"_s)->trigger();
    f4->show();
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_GT(f4->gridModel()->rowCount(), 5);
    EXPECT_GT(f4->gridModel()->columnCount(), 12);
    EXPECT_FALSE(f4->gridModel()->index(0, 4).data().toString().isEmpty());
    EXPECT_FALSE(f4->gridModel()->index(0, BestLapsS1Column).data().toString().isEmpty());
    const QImage shot = f4->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is for a person to look at; the test checks only that it could be saved.
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"bestlaps-demo.png"_s));
}

// A generated oval race fed as the timing server sends it, with the window open: early on the
// feed's best-time order still puts another car first while car 71 already holds the fastest
// lap. Deltas count from the fastest lap; the window follows each lap to the finish, its order
// that of the results, and every time shows whole.
TEST_F(BestLapWindow, LiveRaceDeltasFromTheFastestLapAndFollowingEachLap)
{
    SimOptions options;
    // The fixed seed makes the race the same on each run. The expectation that car 71 holds the
    // fastest lap after the first portion of the feed depends on it.
    options.seed = 500;
    options.cars = 33;
    options.laps = 30;
    options.track = SimOptions::Track::Oval;
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    test::DemoFeed feed(m_window->session(), test::WriteSimRace(options, out.path()));
    ASSERT_TRUE(feed.loaded());
    feed.feed(1000);
    f4->item(u"mnuShowAll"_s)->setChecked(true);
    f4->resize(1400, 900);
    f4->show();
    m_window->displayRefresh()->UpdateDisplays();

    const GridTableModel *grid = f4->gridModel();
    // Returns the first column with that title. "Delta" also occurs in the section triples further
    // right, so the first match is the overall delta next to the best time.
    const auto column = [grid](const QString &title) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (grid->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        }
        return -1;
    };
    const int best = column(u"BestTime"_s);
    const int delta = column(u"Delta"_s);
    const int number = column(u"No"_s);
    ASSERT_GE(best, 0);
    ASSERT_GE(delta, 0);
    // Turns a shown time into seconds: "1:20.500" gives 1 * 60 + 20.5 = 80.5, and a text without a
    // colon, such as "0.200", is read as it is.
    const auto seconds = [](const QString &text) {
        const qsizetype colon = text.indexOf(u':');
        return colon < 0 ? text.toDouble()
                         : text.left(colon).toDouble() * 60 + text.mid(colon + 1).toDouble();
    };
    ASSERT_GT(grid->rowCount(), 5);
    // Finds the fastest row from the shown times, whatever the sort order, then checks each delta
    // against it and returns that car's number. It uses EXPECT because an ASSERT cannot stand in a
    // lambda that returns a value.
    const auto deltasFromTheFastest = [&] {
        int fastestRow = 0;
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (seconds(grid->index(r, best).data().toString())
                < seconds(grid->index(fastestRow, best).data().toString()))
                fastestRow = r;
        }
        const double fastest = seconds(grid->index(fastestRow, best).data().toString());
        for (int r = 0; r < grid->rowCount(); ++r) {
            const double own = seconds(grid->index(r, best).data().toString());
            const QString shown = grid->index(r, delta).data().toString();
            // Equal texts convert to equal doubles, so the exact comparison is reliable, and a car
            // tied for the fastest lap must show an empty delta too. The tolerance below only
            // absorbs rounding in the subtraction.
            if (own == fastest)
                EXPECT_TRUE(shown.isEmpty()) << r;
            else
                EXPECT_NEAR(seconds(shown), own - fastest, 0.00005)
                    << "row " << r << ": " << shown.toStdString();
        }
        return grid->index(fastestRow, number).data().toString().trimmed();
    };
    EXPECT_EQ(deltasFromTheFastest(), u"71"_s);

    while (!feed.atEnd()) {
        feed.feed(500);
        m_window->displayRefresh()->UpdateDisplays();
    }
    QString winner, finish;
    {
        const QMutexLocker locked(&lock());
        const SessionModel &m = model();
        // Entry 1 is the leader, as position 0 of the scoreboard is not used. The number and the
        // time are fetched under the lock so that the window can be compared with them after it is
        // released.
        winner = m.LiveCompetitors[m.OverallScoreboard[1].CompetitorIndex].Number;
        finish = SecondsToTimeText(m.LiveSessionInfo.ElapsedSeconds, true, 3);
    }
    EXPECT_TRUE(f4->windowTitle().endsWith(u" at "_s + finish + u']'))
        << f4->windowTitle().toStdString();
    EXPECT_EQ(grid->index(0, column(u"P"_s)).data().toString(), u"1"_s);
    EXPECT_EQ(grid->index(0, number).data().toString().trimmed(), winner);
    deltasFromTheFastest();
    const QFontMetrics metrics(f4->grid()->font());
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString text = grid->index(r, best).data().toString();
        // The width of the text alone is the least the column must have; a narrower column would
        // cut the time off.
        EXPECT_GE(f4->grid()->columnWidth(best), metrics.horizontalAdvance(text))
            << text.toStdString();
    }
    EXPECT_TRUE(test::SaveImageToLookAt(f4->grab().toImage(), u"bestlaps-live.png"_s));
}

} // namespace
} // namespace vantrel
