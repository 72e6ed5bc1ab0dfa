/*
 * Exercises the lap-times window inside a whole program started offline: its grid, menu commands,
 * prompts, layout files, docking, copies and printout. The fixture records the questions, messages
 * and text prompts the program raises and supplies their answers from its own fields, so a test
 * can set an answer, trigger a menu item and then check both the dialog text and the effect. Laps
 * are written to the shared model under lock(); the window turns them into a LapTimesGrid, which
 * the view's model presents with grid row 0 as its titles. Completed laps only mark the window
 * stale, and UpdateDisplays does the computing.
 */
#include "windows/tf3.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "replayer.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/printcanvas.h"
#include "shell/restorecommand.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/tabledefinition.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demorestore.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program in a temporary folder, started offline with the lap-times window attached as the
// program's main file attaches it. The field: car 12 with laps of 80, 78 (its fast lap), 80 (a
// pit lap) and 80 s, car 15 with three laps of 81 s.
class LapTimesWindow : public test::MainWindowTest
{
protected:
    // Kept apart from start() so that a derived fixture can launch the same program with other
    // parameters.
    void SetUp() override { start({u"-OFFLINE"_s}); }

    // Must run once before a test touches f3. The dialog handlers are installed ahead of TfrmMain
    // so that a question during the start is already answered, and the window is attached before
    // ShowWithStartupWindows, which receives the same registry.
    void start(const QStringList &parameters)
    {
        ASSERT_TRUE(m_dir.isValid());
        // Reads the answer field at the moment of the question, so a test can switch from Yes to
        // Cancel between two triggers.
        SetQuestionHandler([this](const Question &q) {
            questions.append(q.text);
            return answer;
        });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        // The first argument, the program's own name, is kept; the given list follows it, so its
        // first entry is the program's first parameter.
        env.arguments = QStringList {env.arguments.front()} + parameters;
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachLapTimes(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        f3 = qobject_cast<TF3 *>(m_window->startupWindow(u"F3"_s));
        ASSERT_NE(f3, nullptr);
        // A started session has its lap log; the window waits for it.
        const QMutexLocker locked(&lock());
        // The copied QSqlDatabase still refers to the session's connection, so the table is
        // created where the window looks for it. The check comes first because creating an
        // existing table would fail.
        QSqlDatabase db = m_window->session().database().connection();
        if (!tableExists(db, u"SessionLog"_s))
            QSqlQuery(db).exec(u"CREATE TABLE SessionLog (Car TEXT)"_s);
    }

    // Builds a car from lap times in thousandths of a second. Entry 0 of LapList is a blank
    // placeholder, which makes lap n entry n. Elapsed time is the running sum: 80000, 158000,
    // 238000, 318000 for car 12. Only car 12's third lap gets status P.
    static TCompetitorInfo car(const QString &number, const std::vector<int64_t> &times)
    {
        TCompetitorInfo c;
        c.Number = number;
        c.FirstName = u"Ann"_s;
        c.LastName = u"Lee"_s;
        c.ClassIndex = -1;
        c.LapList.setLength(1);
        int64_t elapsed = 0;
        for (const int64_t time : times) {
            TLapTimes lap;
            lap.Lap = int32_t(c.LapList.length());
            lap.LapTime = time;
            elapsed += time;
            lap.ElapsedTime = elapsed;
            lap.LapStatus = lap.Lap == 3 && number == u"12"_s ? u"P"_s : u"T"_s;
            lap.TrackStatus = u"G"_s;
            lap.MinGapOnStraights = 90000;
            c.LapList.append(lap);
            // The strict comparison keeps the earliest of equal times: car 15, with three laps of
            // 81 s, has fast lap 1, while car 12 has fast lap 2.
            if (c.FastTime == 0 || time < c.FastTime) {
                c.FastTime = time;
                c.FastLap = lap.Lap;
            }
        }
        c.Laps = int32_t(times.size());
        c.BestLap = c.LapList[c.FastLap];
        return c;
    }

    void addField()
    {
        const QMutexLocker locked(&lock());
        TSessionInfo &s = model().LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.EventName = u"Spring"_s;
        s.Title2 = u"Race"_s;
        s.SessionCode = u"R1"_s;
        s.RunType = u"P"_s;
        // Two tests compute with these values: 25 % of 20 laps gives the average count, and 83.5 s
        // appears in the window title as 1:23.500.
        s.LeaderCurrentLap = 20;
        s.ElapsedSeconds = 83.5;
        // Without minutes a lap of 80 s reads 80.000, the form the tests search for.
        model().ShowMinutes = false;
        model().LiveCompetitors
            = {car(u"12"_s, {80000, 78000, 80000, 80000}), car(u"15"_s, {81000, 81000, 81000})};
        // Entry 0 is a placeholder here as well, so the entry's index is the place, while
        // CompetitorIndex counts from 0 into LiveCompetitors: place 1 is car 12, place 2 is car
        // 15.
        model().OverallScoreboard.setLength(1);
        for (int32_t index = 0; index < 2; ++index) {
            TScoreboard entry;
            entry.CompetitorIndex = index;
            model().OverallScoreboard.append(entry);
        }
        ApplyViewSwitch(model());
    }

    // The view's row of grid row r is r - 1: grid row 0 is the title row.
    QString gridText(int32_t row, int32_t column) const { return f3->lapTimes().cell(row, column); }
    // Finds a lap by the number in column 0, starting at FirstLapRow so that heading and summary
    // rows above it cannot match. Returns a grid row, which is one more than the view's row, or -1
    // if the lap is not shown.
    int32_t lapRow(int32_t lap) const
    {
        const LapTimesGrid &grid = f3->lapTimes();
        for (int32_t r = grid.FirstLapRow; r < grid.RowCount; ++r) {
            if (grid.cell(r, 0).trimmed() == QString::number(lap))
                return r;
        }
        return -1;
    }
    // Looks the car number up in the header row and skips column 0, which holds the row labels.
    // Returns -1 when the car has no column.
    int32_t carColumn(const QString &number) const
    {
        const LapTimesGrid &grid = f3->lapTimes();
        for (int32_t c = 1; c < grid.ColumnCount; ++c) {
            if (grid.cell(grid.HeaderRow, c).trimmed() == number)
                return c;
        }
        return -1;
    }

    TF3 *f3 = nullptr;
    QStringList questions;
    QStringList messages;
    QStringList prompts;
    QStringList answers;
    QuestionAnswer answer = QuestionAnswer::Yes;
};

TEST_F(LapTimesWindow, StartupWindowNamesMenuAndFirstFill)
{
    EXPECT_EQ(f3->objectName(), u"F3"_s);
    EXPECT_EQ(f3->grid()->objectName(), u"sgdResults"_s);
    EXPECT_EQ(f3->popupMenu()->objectName(), u"ppmMenu"_s);
    EXPECT_TRUE(f3->item(u"mnuShowAll"_s)->isChecked());
    EXPECT_TRUE(f3->item(u"mnuVsLaps"_s)->isChecked());
    EXPECT_TRUE(f3->item(u"mnuShowAverages"_s)->isChecked());
    EXPECT_FALSE(f3->item(u"mnuExcludeOtherClasses"_s)->isVisible());
    EXPECT_EQ(f3->item(u"mnuClose"_s)->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(f3->item(u"mnuRefresh"_s)->shortcut(), QKeySequence(Qt::Key_F5));

    addField();
    m_window->menus().item(u"mnuLapTimes"_s)->trigger(); // F3 of the main window
    ASSERT_TRUE(f3->isVisible());
    EXPECT_EQ(f3->windowTitle().toStdString(), "F3 - Lap Times per Driver [R1 at 1:23.500]");
    ASSERT_GE(carColumn(u"12"_s), 1);
    ASSERT_GE(carColumn(u"15"_s), 1);
    // One average for each of the two cars in the field.
    EXPECT_EQ(f3->AverageTimes.size(), 2u);
    // The view shows grid row 0 as its titles.
    EXPECT_EQ(f3->gridModel()->headerData(0, Qt::Horizontal).toString(), gridText(0, 0));
    EXPECT_EQ(f3->gridModel()->rowCount(), f3->lapTimes().RowCount - 1);
    QAbstractItemModelTester tester(
        f3->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Fills the window once more with the tester attached, so the model's signals during a second
    // fill are checked too.
    f3->FormShow(nullptr);
}

// Follows one pit lap from the grid text through the cell style to the painted pixel.
TEST_F(LapTimesWindow, PitLapPaintsRedThroughTheDelegate)
{
    addField();
    f3->resize(600, 500);
    f3->show();
    const int32_t row = lapRow(3);
    const int32_t column = carColumn(u"12"_s);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(gridText(row, column).contains(u'P')) << gridText(row, column).toStdString();

    // The model has no row for the titles, hence row - 1; with the plain grid row the style of the
    // following lap would be read.
    const QModelIndex index = f3->gridModel()->index(row - 1, column);
    const CellStyle style = index.data(CellStyleRole).value<CellStyle>();
    EXPECT_EQ(style.Background, Colors::Red);
    // The cell's text contains the letter P, but what is drawn is the bare time.
    EXPECT_EQ(style.DrawnText, u"80.000"_s);
    EXPECT_EQ(style.Align, CellAlign::Right);

    QImage image(120, 20, QImage::Format_RGB32);
    // White first, so that red in the picture can only come from the delegate.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.font = f3->grid()->font();
        f3->grid()->itemDelegate()->paint(&painter, option, index);
    }
    // The text is right-aligned, so a point two pixels from the left edge shows background and not
    // a glyph. The block above has ended the painter before the image is read.
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::red));
}

// A site name as written in a layout file, and the site the window must end up in.
struct DockCase
{
    const char *site;
    DockSite expected;
};

class LapTimesDocking : public LapTimesWindow, public testing::WithParamInterface<DockCase>
{
};

// Loads a docked layout and saves it again. The saved name is that of the site actually used, so a
// file naming pgSomewhere comes back with the name of pgMaster.
TEST_P(LapTimesDocking, DockSiteOfTheLayout)
{
    const QString file = m_dir.filePath(u"layout.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"F3"_s, u"Docked"_s, true);
        ini.writeString(u"F3"_s, u"DockSite"_s, QString::fromLatin1(GetParam().site));
        ini.updateFile();
    }
    f3->LoadLayout(file, nullptr);
    EXPECT_EQ(m_window->docking().siteOf(f3), GetParam().expected);
    EXPECT_TRUE(f3->docked());
    EXPECT_EQ(f3->windowTitle(), u"F3 - Lap Times"_s) << "docked, before any session";

    IniFile saved(m_dir.filePath(u"saved.ini"_s));
    f3->SaveLayout(QString(), &saved);
    EXPECT_TRUE(saved.readBool(u"F3"_s, u"Docked"_s, false));
    EXPECT_EQ(
        saved.readString(u"F3"_s, u"DockSite"_s, QString()), DockSiteName(GetParam().expected));
}

// A known name is taken as it is; an unknown or empty one falls back to pgMaster.
INSTANTIATE_TEST_SUITE_P(Sites, LapTimesDocking,
    testing::Values(DockCase {"pgMain", DockSite::pgMain},
        DockCase {"pgSomewhere", DockSite::pgMaster}, DockCase {"", DockSite::pgMaster}));

TEST_F(LapTimesWindow, LayoutKeepsChecksColourAndPlace)
{
    const QString file = m_dir.filePath(u"layout.ini"_s);
    f3->item(u"mnuTowFilter"_s)->setChecked(true);
    f3->item(u"mnuShowAverages"_s)->setChecked(false);
    f3->TowLapColor = 0x112233;
    f3->setGeometry(40, 50, 500, 300);
    f3->SaveLayout(file, nullptr);

    // Every saved value is changed before loading, since otherwise a LoadLayout that did nothing
    // would pass. Of the geometry only the size is compared, not the position.
    f3->item(u"mnuTowFilter"_s)->setChecked(false);
    f3->item(u"mnuShowAverages"_s)->setChecked(true);
    f3->TowLapColor = Colors::Gray;
    f3->setGeometry(0, 0, 200, 100);
    f3->LoadLayout(file, nullptr);
    EXPECT_TRUE(f3->item(u"mnuTowFilter"_s)->isChecked());
    EXPECT_FALSE(f3->item(u"mnuShowAverages"_s)->isChecked());
    EXPECT_EQ(f3->TowLapColor, TColor(0x112233));
    EXPECT_EQ(f3->size(), QSize(500, 300));
    EXPECT_FALSE(f3->docked());
}

// The text typed into the prompt and the two fields expected after it.
struct LapsToAverageCase
{
    const char *answer;
    double fraction;
    int32_t laps;
};

class LapsToAverageCommand : public LapTimesWindow,
                             public testing::WithParamInterface<LapsToAverageCase>
{
};

TEST_P(LapsToAverageCommand, SetsFractionOrLaps)
{
    addField();
    f3->show();
    // Starting values no valid answer in the table produces, so "x" leaving 7 and 0 shows that
    // nothing was changed. The 7 is also the default that the prompt must offer.
    f3->LapsToAverage = 7;
    f3->AverageFraction = 0;
    answers = {QString::fromLatin1(GetParam().answer)};
    f3->item(u"mnuLapsToAverage"_s)->trigger();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.front(),
        u"Set Laps To Average|Number of Laps To Average or % laps to aveage (include %)|7"_s);
    EXPECT_DOUBLE_EQ(f3->AverageFraction, GetParam().fraction);
    EXPECT_EQ(f3->LapsToAverage, GetParam().laps);
}

// A percentage sets both fields: 20 * 0.25 = 5, less one, is 4. A plain number sets the laps and
// leaves the fraction at 0. Text that is no number changes neither.
INSTANTIATE_TEST_SUITE_P(Answers, LapsToAverageCommand,
    testing::Values(LapsToAverageCase {"25%", 0.25, 4}, // 25 % of the leader's 20 laps, less one
        LapsToAverageCase {"12", 0.0, 12}, LapsToAverageCase {"x", 0.0, 7}));

TEST_F(LapTimesWindow, ExcludeSlowLapsAndShortStintPrompts)
{
    addField();
    {
        const QMutexLocker locked(&lock());
        // A finer unit than the field's usual one: 95.5 s becomes 95.5 * 1000 * 10 = 955000, so a
        // conversion that ignored TimeUnit would give 95500 and fail.
        model().LiveSessionInfo.TimeUnit = 10;
    }
    f3->show();
    answers = {u"95.5"_s};
    f3->item(u"mnuExcludeSlowLaps"_s)->trigger();
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().MaxLapTime, 955000);
    }
    EXPECT_EQ(f3->item(u"mnuExcludeSlowLaps"_s)->text(), u"Exclude Slow Laps (>95.500 s)"_s);

    // An answer that is no number keeps the bound and the caption.
    answers = {u"soon"_s};
    f3->item(u"mnuExcludeSlowLaps"_s)->trigger(); // unchecked: no question
    f3->item(u"mnuExcludeSlowLaps"_s)->trigger();
    // Three triggers but two prompts: the item asks when it becomes checked and not when it is
    // unchecked.
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(f3->item(u"mnuExcludeSlowLaps"_s)->text(), u"Exclude Slow Laps (>95.500 s)"_s);

    answers = {u"5"_s};
    f3->item(u"mnuExcludeShortStint"_s)->trigger();
    EXPECT_EQ(f3->MinStintLaps, 5);
    EXPECT_EQ(f3->item(u"mnuExcludeShortStint"_s)->text(), u"Exclude Short Stint (<5 Laps)"_s);
}

TEST_F(LapTimesWindow, InvalidateLapMovesTheFastLapOrOnlySaysSo)
{
    addField();
    f3->show();
    const int32_t column = carColumn(u"12"_s);
    ASSERT_GE(lapRow(2), 0);

    // Another lap than the fast one: only the message.
    f3->setClickedCell(lapRow(4), column);
    f3->item(u"mnuInvalidateLap"_s)->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().startsWith(u"Invalidate Lap #4 for Car #12?\r\n"_s));
    EXPECT_EQ(messages,
        QStringList {u"Lap #4 Invalidated for Car #12. No change to Fast Lap required."_s});

    // The fast lap: the fastest lap left that is not invalidated takes its place (1, 80 s).
    messages.clear();
    // Laps 1 and 3 both have 80 s and lap 4 was invalidated above, so lap 1 is the expected
    // replacement and FastTime rises from 78000 to 80000.
    f3->setClickedCell(lapRow(2), column);
    f3->item(u"mnuInvalidateLap"_s)->trigger();
    EXPECT_EQ(messages,
        QStringList {u"Refresh displays for updated Fast Lap for Car #12. Changed from 2 to 1."_s});
    {
        const QMutexLocker locked(&lock());
        const TCompetitorInfo &twelve = model().LiveCompetitors[0];
        EXPECT_EQ(twelve.FastLap, 1);
        EXPECT_EQ(twelve.FastTime, 80000);
        EXPECT_EQ(twelve.LapList[2].LapStatus, u"INVALIDATED"_s);
    }

    // Abort changes nothing; a click above the lap rows asks nothing.
    messages.clear();
    answer = QuestionAnswer::Cancel;
    f3->setClickedCell(lapRow(3), column);
    f3->item(u"mnuInvalidateLap"_s)->trigger();
    EXPECT_TRUE(messages.isEmpty());
    f3->setClickedCell(f3->HeaderRow, column);
    f3->item(u"mnuInvalidateLap"_s)->trigger();
    // The cancelled command did ask, which makes three; the click on the header row must add no
    // fourth.
    EXPECT_EQ(questions.size(), 3);
}

// With the rows ordered by time a row's place no longer gives the lap number. The first row holds
// car 12's 78 s lap, and both the hint and the command must find lap 2 from the cell itself.
TEST_F(LapTimesWindow, SortedByLapTimeTheCellsLapIsMeant)
{
    addField();
    f3->show();
    f3->item(u"mnuSortByLapTimes"_s)->trigger();
    const int32_t fastest = f3->lapTimes().FirstLapRow;
    const int32_t column = carColumn(u"12"_s);
    ASSERT_TRUE(gridText(fastest, column).startsWith(u"78.000"_s))
        << gridText(fastest, column).toStdString();
    EXPECT_EQ(f3->hintAt(fastest, column), u"#12 (Lap 2) - Ann Lee"_s);

    f3->setClickedCell(fastest, column);
    f3->item(u"mnuInvalidateLap"_s)->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().startsWith(u"Invalidate Lap #2 for Car #12?"_s));
    EXPECT_TRUE(prompts.isEmpty()) << "no lap number asked";
}

TEST_F(LapTimesWindow, SectionItemsChooseTheAnalysedSection)
{
    addField();
    {
        const QMutexLocker locked(&lock());
        TSectionData s1;
        s1.Name = u"S1"_s;
        TSectionData pitIn;
        pitIn.Name = u"Pit [In]"_s;
        model().TrackData.SectionList = {s1, pitIn};
        // The analysis reads its own log table, so one is created before the item is triggered; it
        // may stay empty for this test.
        QSqlQuery(m_window->session().database().connection())
            .exec(u"CREATE TABLE SectionLog (Car TEXT, TireType TEXT)"_s);
    }
    f3->show();
    f3->item(u"mnuSectionAnalysis"_s)->trigger();
    ASSERT_TRUE(f3->item(u"mnuSelectSection"_s)->isVisible());
    // Fetched once and used across the triggers below, so the test relies on the menu keeping
    // these action objects when the section changes.
    const QList<QAction *> sections = f3->item(u"mnuSelectSection"_s)->menu()->actions();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections.at(0)->objectName(), u"mnuS1"_s);
    // The space and both brackets each become an underscore, which puts two in a row before In.
    EXPECT_EQ(sections.at(1)->objectName(), u"mnuPit__In_"_s) << "a settings key cannot hold []";

    sections.at(1)->trigger();
    EXPECT_EQ(f3->SelectedSection, 1);
    // Choosing one section must uncheck the other, and SelectedSection is an index into
    // SectionList, so S1 is 0.
    sections.at(0)->trigger();
    EXPECT_EQ(f3->SelectedSection, 0);
    EXPECT_FALSE(sections.at(1)->isChecked());
    EXPECT_TRUE(f3->windowTitle().startsWith(u"F3 - Section Analysis (S1) [R1 at"_s))
        << f3->windowTitle().toStdString();
    f3->item(u"mnuSectionAnalysis"_s)->trigger();
    EXPECT_FALSE(f3->item(u"mnuSelectSection"_s)->isVisible());
}

TEST_F(LapTimesWindow, CompletedLapMarksStaleAndTheDisplayRefreshRecomputes)
{
    addField();
    f3->show();
    ASSERT_EQ(lapRow(5), -1);
    {
        const QMutexLocker locked(&lock());
        TCompetitorInfo &twelve = model().LiveCompetitors[0];
        // Starts from a copy of lap 4 so that the status fields are filled in. Its elapsed time of
        // 318000 grows by the new lap's 79000 to 397000, keeping the running sum right.
        TLapTimes lap = twelve.LapList[4];
        lap.Lap = 5;
        lap.ElapsedTime += 79000;
        lap.LapTime = 79000;
        twelve.LapList.append(lap);
        twelve.Laps = 5;
    }
    m_window->events().refreshLapWindows();
    EXPECT_TRUE(f3->stale());
    EXPECT_EQ(lapRow(5), -1) << "the lap refresh only marks the window";
    // Asking for lap 5 on both sides of this call shows that the computing happens here and not in
    // the lap refresh.
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_FALSE(f3->stale());
    EXPECT_NE(lapRow(5), -1);

    // With Manual Update checked a lap leaves the window alone.
    f3->item(u"mnuManualUpdate"_s)->setChecked(true);
    m_window->events().refreshLapWindows();
    EXPECT_FALSE(f3->stale());
}

// A second thread holds the model's lock while the grid is painted. If painting needed the lock,
// grab() would wait for a thread that is itself waiting for done, and the test would hang rather
// than report a failure.
TEST_F(LapTimesWindow, PaintingNeverTakesTheLock)
{
    addField();
    f3->resize(500, 400);
    f3->show();
    std::atomic<bool> held = false;
    std::atomic<bool> done = false;
    std::thread decoder([&] {
        const QMutexLocker locked(&lock());
        held = true;
        while (!done)
            std::this_thread::yield();
    });
    // Without this wait the picture could be taken before the thread has the lock, and the test
    // would prove nothing.
    while (!held)
        std::this_thread::yield();
    const QImage shot = f3->grid()->grab().toImage();
    // Set before join(), or both threads would wait for ever. No ASSERT may stand between starting
    // the thread and joining it: an early return would destroy a joinable std::thread, which ends
    // the program.
    done = true;
    decoder.join();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(LapTimesWindow, CopiesCsvAndPrintoutReadTheGrid)
{
    addField();
    f3->show();
    f3->item(u"mnuCopyToClipboard"_s)->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(u"RANK\t1\t2"_s)) << copied.left(40).toStdString();
    EXPECT_FALSE(copied.contains(u"80.000P"_s)) << "lap letters are stripped";
    // A time is followed by a tab inside a row and by a line break at its end; either proves that
    // no letter is left.
    EXPECT_TRUE(copied.contains(u"\t80.000\t"_s) || copied.contains(u"\t80.000\n"_s));
    f3->item(u"mnuCopyRAWToClipboard"_s)->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(u"80.000P"_s));

    const QString csv = m_dir.filePath(u"laps.csv"_s);
    f3->saveCsv(csv);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.startsWith("RANK,1,2")) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains("80.000P")) << "the pit lap keeps its letter";

    QPdfWriter pdf(m_dir.filePath(u"laps.pdf"_s));
    QPainter painter(&pdf);
    PrintCanvas canvas(pdf, painter);
    // Switched on before printing, because the titles are checked from the recorded items and not
    // from the PDF.
    canvas.setRecording(true);
    // A fixed moment makes the printed title predictable.
    const QDateTime at(QDate(2026, 5, 2), QTime(14, 3, 9));
    f3->printPages(canvas, 0, at);
    painter.end();
    QStringList titles;
    for (const PrintCanvas::Item &item : canvas.items()) {
        if (item.title)
            titles.append(item.text);
    }
    EXPECT_TRUE(
        titles.contains(f3->windowTitle() + u" Spring-Race (Printed at:2026-05-02 14:03:09)"_s))
        << titles.join(u" | "_s).toStdString();
    // The name given to OfflineEnvironment in start() has to appear exactly twice among the
    // titles.
    EXPECT_EQ(titles.count(u"Timing"_s), 2) << "header and footer";
}

// "detach" in the first parameter gives the window no transient parent, so it gets a taskbar
// entry of its own; the upper-case word does not.
struct DetachCase
{
    const char *parameter;
    bool ownEntry;
};

class LapTimesDetach : public LapTimesWindow, public testing::WithParamInterface<DetachCase>
{
protected:
    // Puts the tested word ahead of -OFFLINE, since it is the first parameter that decides.
    void SetUp() override { start({QString::fromLatin1(GetParam().parameter), u"-OFFLINE"_s}); }
};

TEST_P(LapTimesDetach, TransientParentFollowsTheFirstParameter)
{
    // A widget has a window handle once its native window exists, so it is shown before the parent
    // is read.
    f3->show();
    ASSERT_NE(f3->windowHandle(), nullptr);
    EXPECT_EQ(f3->windowHandle()->transientParent() == nullptr, GetParam().ownEntry);
}

INSTANTIATE_TEST_SUITE_P(Parameters, LapTimesDetach,
    testing::Values(DetachCase {"detach", true}, DetachCase {"DETACH", false}));

// The demo race replayed and restored, then the window as a user sees it.
TEST_F(LapTimesWindow, DemoSessionFillsTheWindow)
{
    // Stops here if the restore fails, as the counts below would then only report an empty
    // session.
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());

    QAbstractItemModelTester tester(
        f3->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    f3->resize(1100, 600);
    f3->show();
    m_window->displayRefresh()->UpdateDisplays();
    // Passes the Refresh item as the sender, where the first test passes null, so a fill requested
    // from the menu is covered on real data.
    f3->FormShow(f3->item(u"mnuRefresh"_s));
    EXPECT_GT(f3->lapTimes().ColumnCount, 3);
    // At least six rows from the first lap row on, and above at least three columns besides the
    // labels: enough to tell a filled grid from an empty one without fixing the demo's exact size.
    EXPECT_GT(f3->lapTimes().RowCount, f3->lapTimes().FirstLapRow + 5);
    const QImage shot = f3->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"laptimes-demo.png"_s));
}

} // namespace
} // namespace vantrel
