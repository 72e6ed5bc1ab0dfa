// The scoreboard windows on the program's own start-up: their settings sections, the column
// set-up, the column editor and files, the family the Scoreboard command and the templates open,
// docking, the results refresh and a look at the demo race.

#include "windows/tf7.h"

#include "analysis/scoreboard/scoreboardfiles.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "grids/sessionstatusgrid.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/savefileprompt.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Drives one scoreboard window, f7, inside an offline main window and checks what it shows, saves
// and reads back. The fixture's helpers put state in the two places the board reads: ini and
// .fields files on disk, and the shared session model, which is changed under lock(). The tests
// then call the board's methods or trigger its menu items directly, with handlers standing in for
// the dialogs. Those that play the demo race feed lines first, then run UpdateDisplays, then
// UpdateScoreboard with the lock held, and read cells and labels last.
class ScoreboardWindow : public test::MainWindowTest
{
protected:
    // A failed ASSERT in here makes GoogleTest skip the test body, which is why the tests use f7
    // without checking it for null.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Questions are answered No and messages are swallowed, so that no dialog waits for input
        // while the tests run.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        hooks.updateSessionInfo = &UpdateSessionStatusGrid;
        hooks.updateScoreboard = [](TfrmMain &window) {
            UpdateResultsGrid(window);
            UpdateScoreboards(window);
        };
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // The registry has to be filled before the start-up windows are shown from it, because f7
        // is looked up among those windows a few lines below.
        AttachScoreboards(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        // Unchecking the item leaves docking available to the tests that dock a board or expect a
        // saved dock state to be taken up.
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        f7 = qobject_cast<TF7 *>(m_window->startupWindow(u"F7"_s));
        ASSERT_NE(f7, nullptr);
    }

    // Empties the prompt handlers that single tests install. Some of them refer to local variables
    // of the test, which are gone by now, so a handler left in place could be called with dangling
    // references. The base class is torn down last.
    void TearDown() override
    {
        SetOpenFileHandler({});
        SetSaveFileHandler({});
        SetTextPromptHandler({});
        SetColorPromptHandler({});
        test::MainWindowTest::TearDown();
    }

    QString settingsFile() const { return m_window->ProgramSettingsFileName(); }
    // Writes the keys to the program settings on disk, where the board looks when it is given no
    // ini of its own. Call it before the method that reads them; a board that is already loaded
    // does not change through this alone.
    void writeKeys(const QString &section, const std::vector<std::pair<QString, QString>> &keys)
    {
        IniFile ini(settingsFile());
        for (const auto &[key, value] : keys)
            ini.writeString(section, key, value);
        ASSERT_TRUE(ini.updateFile());
    }
    // Sets the run type, code and track kind, then copies the whole live session over the viewed
    // one. Other fields that a test put into LiveSessionInfo beforehand, such as Series, reach the
    // view through this copy, so they must be set before the call.
    void liveSession(const QString &runType, const QString &code, bool oval = false)
    {
        const QMutexLocker locked(&lock());
        model().LiveSessionInfo.RunType = runType;
        model().LiveSessionInfo.SessionCode = code;
        model().TrackData.IsOval = oval;
        model().ViewSessionInfo = model().LiveSessionInfo;
    }
    // Creates the file in the data folder, or replaces its content if it exists. The default bytes
    // make a column file with the single field P.
    void touch(const QString &name, const QByteArray &bytes = "P\r\n")
    {
        QFile file(QDir(DataFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that can't be read gives an empty list, so comparing the result with a non-empty list
    // also proves that the file exists.
    QStringList fileLines(const QString &name)
    {
        return ReadScoreboardFields(QDir(DataFolder()).filePath(name)).value_or(QStringList());
    }

    // Appends a car to the live list and gives it the next scoreboard place, then copies both
    // lists to the view. The place follows the order of the calls and not the rank, so add cars in
    // rank order. The returned index is the car's position in the competitor arrays.
    int32_t addCar(const QString &number, int32_t rank)
    {
        const QMutexLocker locked(&lock());
        TCompetitorInfo car;
        car.Number = number;
        car.Rank = rank;
        car.Status = u"Active"_s;
        const auto index = int32_t(model().LiveCompetitors.append(car));
        model().ViewCompetitors = model().LiveCompetitors;
        // Places count from 1 and entry 0 stays unused, hence the extra element. The first car
        // makes the length 2 and goes into entry 1 with competitor index 0; the second makes it 3
        // and goes into entry 2.
        model().OverallScoreboard.setLength(model().LiveCompetitors.length() + 1);
        model().OverallScoreboard[model().LiveCompetitors.length()].CompetitorIndex = index;
        model().ViewScoreboard = model().OverallScoreboard;
        return index;
    }
    QLabel *panelLabel(const QString &name) const
    {
        return f7->sessionPanel()->findChild<QLabel *>(name);
    }

    // Set anew in SetUp for each test from the main window's start-up windows; the fixture never
    // deletes it.
    TF7 *f7 = nullptr;
};

TEST_F(ScoreboardWindow, NamesItsControlsAndItems)
{
    EXPECT_EQ(f7->windowTitle(), u"F7 - Scoreboard"_s);
    EXPECT_EQ(f7->grid()->objectName(), u"sgdResults"_s);
    EXPECT_EQ(f7->grid2()->objectName(), u"sgdResults2"_s);
    EXPECT_EQ(f7->fieldList()->objectName(), u"cbxFieldList"_s);
    EXPECT_EQ(f7->sessionPanel()->objectName(), u"pnlSessionInfo"_s);
    // The count covers the whole choice list of the column editor, so adding or removing a field
    // there means changing this number too.
    EXPECT_EQ(f7->fieldList()->count(), 98);
    for (const QString &name : {u"mnuRefresh"_s, u"mnuEditColumn"_s, u"mnuAddColumn"_s,
             u"mnuDeleteColumn"_s, u"mnuFullScreen"_s, u"mnuSetFont"_s, u"mnuSessionFont"_s,
             u"mnuTopRow"_s, u"mnuApplyToAll"_s, u"mnuBackgroundColor"_s, u"mnuPrint"_s,
             u"mnuSaveCSV"_s, u"mnuSaveFields"_s, u"mnuLoadFields"_s,
             u"mnuCopyFieldsfromSessionResults"_s, u"mnuCopyToClipboard"_s, u"mnuClose"_s,
             u"mnuAutoDisplayMode"_s, u"mnuAutosize"_s, u"mnuShowAll"_s, u"mnuShadeRows"_s,
             u"mnuGridBorders"_s, u"mnuHideBorders"_s, u"mnuShowSpeed"_s,
             u"mnuExcludeOtherClasses"_s, u"mnuClasses"_s, u"mnuAllClasses"_s,
             u"mnuResetColumnWidths"_s})
        EXPECT_NE(f7->item(name), nullptr) << name.toStdString();
    EXPECT_TRUE(f7->checked(u"mnuAutoDisplayMode"_s));
    EXPECT_TRUE(f7->checked(u"mnuShowAll"_s));
    EXPECT_EQ(f7->item(u"mnuSetFont"_s)->text(), u"Results Font"_s);
}

TEST_F(ScoreboardWindow, MissingSectionTakesTheResultsGridColumnsAndTopRow)
{
    // The keys go under the results grid's section and not the board's own, so whatever the board
    // shows after loading must have come from this fallback. On the way the old title LastTime
    // turns into the field LapTime.
    writeKeys(u"SessionResults"_s,
        {{u"ColCount"_s, u"4"_s}, {u"ColumnTitle_0"_s, u"P"_s}, {u"ColumnTitle_1"_s, u"Nr"_s},
            {u"ColumnTitle_2"_s, u"LastTime"_s}, {u"ColumnTitle_3"_s, u"Gap"_s},
            {u"TopRow"_s, u"3"_s}});
    f7->LoadSettings(nullptr, QString(), u"F7"_s);
    EXPECT_EQ(f7->columns(), (QStringList {u"P"_s, u"Nr"_s, u"LapTime"_s, u"Gap"_s}));
    EXPECT_EQ(f7->TopRow, 3);
    // Columns count from 0, so Nr as the second title gives 1.
    EXPECT_EQ(f7->NrColumn(), 1);

    // Manual mode takes the titles of the program settings, "TOD" as the elapsed time.
    f7->item(u"mnuAutoDisplayMode"_s)->trigger();
    // ColCount says 3 but the middle title is blank. Blank titles are dropped while loading, so
    // two columns remain.
    writeKeys(u"TimingWindow_0"_s,
        {{u"ColCount"_s, u"3"_s}, {u"ColumnTitle_0"_s, u"Nr"_s}, {u"ColumnTitle_1"_s, u""_s},
            {u"ColumnTitle_2"_s, u"TOD"_s}});
    f7->SetColumnTitles();
    EXPECT_EQ(f7->columns(), (QStringList {u"Nr"_s, u"ElapsedTime"_s}));
    // Manual mode also hides the session panel, which automatic mode shows.
    EXPECT_FALSE(f7->sessionPanel()->isVisibleTo(f7));
}

// A maximized board must save the rectangle it returns to, not the screen-sized one; otherwise it
// would come back at full size after being restored. A docked board saves no rectangle at all,
// since its place belongs to the dock site.
TEST_F(ScoreboardWindow, SavesPlacementFloatingOnlyAndTheNormalRectangle)
{
    f7->setGeometry(40, 50, 700, 500);
    f7->show();
    f7->showMaximized();
    IniFile ini(QString {});
    // With an ini passed in, SaveSettings puts its keys there, and the test can read them from the
    // same object without going through the settings file.
    f7->SaveSettings(&ini, QString(), u"F7"_s);
    EXPECT_TRUE(ini.readBool(u"TimingWindow_0"_s, u"Maximized"_s, false));
    EXPECT_TRUE(f7->isMaximized());
    EXPECT_EQ(ini.readInteger(u"TimingWindow_0"_s, u"Width"_s, 0), 700);
    EXPECT_EQ(ini.readInteger(u"TimingWindow_0"_s, u"Left"_s, 0), 40);
    // The default given here is the opposite of the expected value, so the check passes only if
    // the key was really written as false.
    EXPECT_FALSE(ini.readBool(u"F7"_s, u"Docked"_s, true));
    f7->showNormal();

    m_window->docking().dock(f7, DockSite::pgMaster);
    IniFile docked(QString {});
    f7->SaveSettings(&docked, QString(), u"F7"_s);
    EXPECT_TRUE(docked.readBool(u"F7"_s, u"Docked"_s, false));
    EXPECT_EQ(docked.readString(u"F7"_s, u"DockSite"_s, QString()), u"pgMaster"_s);
    // The placement keys are left out while the column keys stay, so a docked board still
    // remembers its layout.
    EXPECT_FALSE(docked.valueExists(u"TimingWindow_0"_s, u"Left"_s));
    EXPECT_FALSE(docked.valueExists(u"TimingWindow_0"_s, u"Width"_s));
    EXPECT_TRUE(docked.valueExists(u"TimingWindow_0"_s, u"ColCount"_s));

    // The dock state comes back with the window's creation; Close leaves a docked board.
    f7->SaveSettings(nullptr, QString(), u"F7"_s);
    f7->UnDock();
    EXPECT_FALSE(f7->docked());
    f7->FormCreate();
    EXPECT_TRUE(f7->docked());
    f7->mnuCloseClick();
    EXPECT_TRUE(f7->docked());
}

TEST_F(ScoreboardWindow, AutoModeTakesTheColumnFileOfTheSession)
{
    // The session code is CQ03 but the file is named CQ: the number at the end of the code is left
    // off when the board looks for a column file.
    liveSession(u"Q"_s, u"CQ03"_s);
    touch(u"CQ.fields"_s, "QRank\r\nNr\r\nName\r\nLapTime\r\n");
    f7->show();
    f7->SetColumnTitles();
    EXPECT_EQ(f7->columns(), (QStringList {u"QRank"_s, u"Nr"_s, u"Name"_s, u"LapTime"_s}));
    EXPECT_TRUE(f7->sessionPanel()->isVisibleTo(f7));

    // Every save writes the file of the naming rule: here CQ.fields again.
    f7->InsertColumn();
    f7->fieldList()->setCurrentText(u"Laps"_s);
    f7->ChangeField();
    EXPECT_EQ(fileLines(u"CQ.fields"_s),
        (QStringList {u"QRank"_s, u"Nr"_s, u"Name"_s, u"LapTime"_s, u"Laps"_s}));
    // Saving must not create a second file under the full session code, or the next load would
    // have two candidates for the same session.
    EXPECT_FALSE(QFile::exists(QDir(DataFolder()).filePath(u"CQ03.fields"_s)));
}

TEST_F(ScoreboardWindow, WithoutAFileASaveWritesTheBareFieldsFile)
{
    liveSession(u"R"_s, u"R1"_s);
    f7->show();
    f7->SetColumnTitles();
    // With no column file for the session, the board falls back to a built-in set of 12 columns
    // instead of showing an empty grid.
    EXPECT_EQ(f7->columns().size(), 12) << "no file and too few columns: the road race set";
    f7->SaveSettings(nullptr, QString(), u"F7"_s);
    // As no file matches the session code, the save goes to a file whose name is just the
    // extension.
    EXPECT_EQ(fileLines(u".fields"_s), f7->columns());
}

TEST_F(ScoreboardWindow, InsertColumnBeforeAnyClickAppendsAndAnEmptyChoiceRemovesIt)
{
    liveSession(u"R"_s, u"R1"_s);
    f7->show();
    f7->SetColumnTitles();
    const QStringList before = f7->columns();
    // -1 means that no cell has been clicked; the append checked below depends on it.
    ASSERT_EQ(f7->clickedCol(), -1);
    f7->InsertColumn();
    EXPECT_EQ(f7->columns().size(), before.size() + 1);
    EXPECT_TRUE(f7->columns().back().isEmpty());
    EXPECT_TRUE(f7->fieldList()->isVisible());
    // Choosing the blank entry cancels the insertion: the column that was just added goes away
    // again and the rest keep their order.
    f7->fieldList()->setCurrentText(QString());
    f7->ChangeField();
    EXPECT_FALSE(f7->fieldList()->isVisible());
    EXPECT_EQ(f7->columns(), before);

    // Deleting the column left of "Nr" moves it left.
    ASSERT_EQ(f7->NrColumn(), 1);
    // The arguments are column first, then row, so this marks the first column in the first row
    // below the header.
    f7->setClickedCell(0, 1);
    f7->DeleteColumn();
    // Nr moves from column 1 to 0. The board must keep this position right, since clicks on car
    // numbers are recognised by it.
    EXPECT_EQ(f7->NrColumn(), 0);
    EXPECT_EQ(f7->columns().size(), before.size() - 1);
}

// A loaded list is filled up with blank columns to 50, whatever the file holds: three names here
// leave 47 blanks. The padded count is also what reaches the settings file, so a later load sees
// 50 and not 3.
TEST_F(ScoreboardWindow, LoadFieldsOfThreeLinesGivesFiftyColumns)
{
    touch(u"three.fields"_s, "P\r\nNr\r\nName\r\n");
    SetOpenFileHandler([](const OpenFilePrompt &prompt) -> std::optional<QString> {
        EXPECT_EQ(prompt.title, u"Load Fields"_s);
        return QDir(DataFolder()).filePath(u"three.fields"_s);
    });
    f7->LoadFields();
    ASSERT_EQ(f7->columns().size(), 50);
    EXPECT_EQ(f7->columns().mid(0, 4), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s, QString()}));
    IniFile ini(settingsFile());
    EXPECT_EQ(ini.readInteger(u"TimingWindow_0"_s, u"ColCount"_s, 0), 50);
}

// Slashes in a session code become underscores before it is used in a file name, so "../../evil"
// turns into ".._.._evil" and the result stays a plain name inside the data folder.
TEST_F(ScoreboardWindow, SessionCodeClimbingOutStaysInTheDataFolder)
{
    liveSession(u"R"_s, u"../../evil"_s);
    f7->SaveFields(false);
    // No file carries the code's name yet, so the save falls back to the bare .fields file.
    EXPECT_TRUE(QFile::exists(QDir(DataFolder()).filePath(u".fields"_s)));
    touch(u".._.._evil.fields"_s);
    // Now that a file with the converted name exists, the same save goes to it and replaces its
    // single field P with the board's columns.
    f7->SaveFields(false);
    EXPECT_EQ(fileLines(u".._.._evil.fields"_s), f7->columns());
    EXPECT_FALSE(QFile::exists(QDir(DataFolder()).filePath(u"../../evil.fields"_s)));
}

TEST_F(ScoreboardWindow, TemplateCountOpensBoardsAndTheSaveWritesThem)
{
    for (int n = 0; n < 3; ++n)
        ASSERT_NE(m_window->openCommands().OpenTimingWindow(), nullptr);
    // F7 itself isn't in this list, so its size matches the three boards opened above. Their names
    // and tags count from 0, which makes the third one F7_2 with tag 2.
    std::vector<QPointer<QWidget>> &boards
        = m_window->templateWindows().list(WindowFamily::Scoreboard);
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(boards[2]->objectName(), u"F7_2"_s);
    EXPECT_EQ(WindowTag(boards[2]), 2);
    // A hidden board isn't counted when the settings are saved: three are open, one is hidden, so
    // TimingWindows becomes 2.
    boards[1]->hide();
    m_window->saveProgramSettings();
    IniFile ini(settingsFile());
    EXPECT_EQ(ini.readInteger(u"Application"_s, u"TimingWindows"_s, 0), 2);
    EXPECT_TRUE(ini.sectionExists(u"TimingWindow_1"_s));
    EXPECT_TRUE(ini.valueExists(u"TimingWindow_0"_s, u"ColCount"_s));

    // The Scoreboard command reuses the hidden board.
    EXPECT_EQ(m_window->openCommands().OpenTimingWindow(), boards[1].data());
}

TEST_F(ScoreboardWindow, TrackChangeMarksEveryBoard)
{
    QWidget *board = m_window->openCommands().OpenTimingWindow();
    ASSERT_NE(board, nullptr);
    // Both flags are cleared first, because a board may still be waiting for a reset from its
    // creation, and the check below would then pass without the call under test.
    f7->ResetPending = false;
    qobject_cast<TF7 *>(board)->ResetPending = false;
    // The mark must reach the start-up board as well as the ones opened by command, although the
    // two kinds are kept in different places.
    m_window->events().markScoreboardsTrackChanged();
    EXPECT_TRUE(f7->ResetPending);
    EXPECT_TRUE(qobject_cast<TF7 *>(board)->ResetPending);
}

TEST_F(ScoreboardWindow, DemoRaceFillsTheBoard)
{
    // Three quarters of the demo race through the feed, as the live program receives it.
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    f7->resize(1000, 720);
    f7->show();
    // Three quarters of the lines leave the race still running, with enough laps done for
    // positions, lap counts and symbols to appear.
    feed.feed(feed.lineCount() * 3 / 4);
    // A team car and a car of its own colour, to look at.
    QString own;
    {
        // The cars are changed inside this block only; the lock is released before the display
        // refresh starts. The viewed copy is edited, since that is the one the board draws from.
        const QMutexLocker locked(&lock());
        const ArrayOfCompetitors &cars = model().ViewCompetitors;
        ASSERT_GT(cars.length(), 3);
        m_window->settings().TeamCars = cars[1].Number;
        own = cars[2].Number;
        model().ViewCompetitors[2].CarColor = int32_t(Colors::Blue);
        model().ViewCompetitors[2].PenColor = int32_t(Colors::Yellow);
    }
    m_window->displayRefresh()->UpdateDisplays();
    // The tester is attached before the refresh, so it follows the model while the rows are
    // filled. In Fatal mode an inconsistent index, count or signal ends the test program at once.
    QAbstractItemModelTester tester(
        f7->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    {
        const QMutexLocker locked(&lock());
        m_window->events().UpdateScoreboard();
    }
    ASSERT_GT(f7->board().rowCount(), 6);
    const QStringList codes = f7->columns();
    const int nr = int(codes.indexOf(u"Nr"_s));
    const int laps = int(codes.indexOf(u"Laps"_s));
    ASSERT_GE(nr, 0);
    ASSERT_GE(laps, 0);
    EXPECT_FALSE(f7->gridModel()->index(0, nr).data().toString().trimmed().isEmpty());
    EXPECT_FALSE(f7->gridModel()->index(0, laps).data().toString().isEmpty());
    EXPECT_FALSE(f7->label(u"valSession"_s).isEmpty());
    int symbols = 0;
    const int pos = int(codes.indexOf(u"P"_s));
    // If the board has no P column, pos is -1 and the loop does not run, so the check below fails
    // rather than passing unnoticed.
    for (int r = 0; pos >= 0 && r < f7->gridModel()->rowCount(); ++r)
        symbols += f7->gridModel()->cells().at(r, pos).Style.Symbol != CellSymbol::None;
    EXPECT_GT(symbols, 0) << "crossing circles or overdue squares";
    // Stays false when the car is not on the board at all, so a missing row fails the test just
    // like a wrong colour.
    bool ownColour = false;
    for (int r = 0; r < f7->gridModel()->rowCount(); ++r) {
        const GridCell &cell = f7->gridModel()->cells().at(r, nr);
        if (cell.Text.trimmed() == own)
            ownColour = cell.Style.Background == Colors::Blue && cell.Style.Font == Colors::Yellow;
    }
    EXPECT_TRUE(ownColour);
    const QImage shot = f7->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"scoreboard-demo.png"_s));
}

TEST_F(ScoreboardWindow, FormSectionTakesTheLayoutKeysAndAFamilyBoardItsDockState)
{
    f7->show();
    IniFile ini(QString {});
    // The board's state is split over two sections: window layout such as the border style goes
    // under the form's name, columns and top row under TimingWindow_0.
    f7->SaveSettings(&ini, QString(), u"F7"_s);
    EXPECT_TRUE(ini.valueExists(u"F7"_s, u"BorderStyle"_s));
    EXPECT_TRUE(ini.valueExists(u"F7"_s, u"WindowState"_s));
    EXPECT_FALSE(ini.valueExists(u"TimingWindow_0"_s, u"BorderStyle"_s));

    // Hiding the board saves its section.
    f7->TopRow = 7;
    f7->hide();
    // Pending events run before the file is read, so that a save set off by hiding has had its
    // turn. The fresh IniFile then reads what is really on disk.
    QCoreApplication::processEvents();
    EXPECT_EQ(IniFile(settingsFile()).readInteger(u"TimingWindow_0"_s, u"TopRow"_s, 0), 7);

    // A board the Scoreboard command opens docks where its own form section says.
    writeKeys(u"F7_0"_s, {{u"Docked"_s, u"1"_s}, {u"DockSite"_s, u"pgMaster"_s}});
    auto *board = qobject_cast<TF7 *>(m_window->openCommands().OpenTimingWindow());
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->created());
    EXPECT_TRUE(board->docked());
    EXPECT_FALSE(f7->docked()) << "F7 keeps its own dock state";
}

TEST_F(ScoreboardWindow, TopRowFullScreenAndBorders)
{
    f7->show();
    SetTextPromptHandler([](const TextPrompt &prompt) -> std::optional<QString> {
        EXPECT_EQ(prompt.title, u"Top Row"_s);
        return u"5"_s;
    });
    f7->item(u"mnuTopRow"_s)->trigger();
    EXPECT_EQ(f7->TopRow, 5);
    EXPECT_EQ(f7->item(u"mnuTopRow"_s)->text(), u"Top Row [5]"_s);
    // With a chosen top row the board decides what is in view, so the scroll bar is turned off.
    EXPECT_EQ(f7->grid()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(u"x"_s); });
    f7->mnuTopRowClick();
    EXPECT_EQ(f7->TopRow, 5) << "a text that is no number leaves it";

    // Full screen takes the window frame away as well and ticks the matching item. toggleBorders
    // brings the frame back on its own.
    f7->item(u"mnuFullScreen"_s)->trigger();
    EXPECT_TRUE(f7->checked(u"mnuHideBorders"_s));
    EXPECT_TRUE(f7->windowFlags().testFlag(Qt::FramelessWindowHint));
    f7->toggleBorders();
    EXPECT_FALSE(f7->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(ScoreboardWindow, ApplyToAllCopiesColumnsFontsAndChecks)
{
    liveSession(u"R"_s, u"R1"_s);
    // Both targets must be open before the copy, as Apply to All is checked here on boards that
    // already exist.
    auto *second = qobject_cast<TF7 *>(m_window->openCommands().OpenTimingWindow());
    auto *third = qobject_cast<TF7 *>(m_window->openCommands().OpenTimingWindow());
    ASSERT_TRUE(second && third);
    f7->show();
    // These differ from the state a new board starts with, or are compared as such, so that the
    // values found on the other boards must have been copied.
    f7->item(u"mnuAutoDisplayMode"_s)->setChecked(false);
    f7->item(u"mnuShowSpeed"_s)->setChecked(true);
    QFont big = f7->font();
    big.setPointSize(19);
    f7->setFont(big);
    f7->mnuApplyToAllClick();
    IniFile ini(settingsFile());
    for (TF7 *board : {second, third}) {
        EXPECT_EQ(board->columns(), f7->columns());
        EXPECT_EQ(board->font().pointSize(), 19);
        EXPECT_TRUE(board->checked(u"mnuShowSpeed"_s));
        EXPECT_FALSE(board->checked(u"mnuAutoDisplayMode"_s));
        // Each board's section is built from its tag. The copied settings have to be in the file
        // as well as on screen, or they would be lost at the next start.
        const QString section = u"TimingWindow_"_s + QString::number(WindowTag(board));
        EXPECT_EQ(ini.readInteger(section, u"FontSize"_s, 0), 19) << section.toStdString();
        EXPECT_TRUE(ini.readBool(section, u"mnuShowSpeed"_s, false));
    }
}

TEST_F(ScoreboardWindow, ClassItemsFollowTheSessionAndExcludeOthers)
{
    {
        const QMutexLocker locked(&lock());
        model().ClassList.setLength(2);
        // The item name is made from the class name: the hyphen becomes an underscore and the
        // space is dropped, so "GT-Pro Am" is found as mnuGT_ProAm.
        model().ClassList[0].Name = u"GT-Pro Am"_s;
        model().ClassList[1].Name = u"LMP2"_s;
    }
    // The class items are made when the menu opens, from the class list as it is then, so the list
    // has to be filled first.
    f7->ppmMenuPopup();
    QAction *gt = f7->item(u"mnuGT_ProAm"_s);
    QAction *lmp = f7->item(u"mnuLMP2"_s);
    ASSERT_TRUE(gt && lmp);
    EXPECT_TRUE(f7->item(u"mnuClasses"_s)->isVisible());
    EXPECT_TRUE(gt->isChecked());
    // Excluding other classes starts by clearing all of them. The user then ticks the ones to see,
    // here LMP2 alone, and All Classes brings the rest back.
    f7->item(u"mnuExcludeOtherClasses"_s)->trigger();
    EXPECT_FALSE(gt->isChecked());
    EXPECT_FALSE(lmp->isChecked());
    lmp->trigger();
    EXPECT_TRUE(lmp->isChecked());
    EXPECT_FALSE(gt->isChecked());
    f7->item(u"mnuAllClasses"_s)->trigger();
    EXPECT_TRUE(gt->isChecked());
}

TEST_F(ScoreboardWindow, MouseColoursSelectsSortsAndOpensCards)
{
    liveSession(u"R"_s, u"R1"_s);
    // The index is kept to find the car in the model later; the click itself goes by grid row.
    const int32_t seven = addCar(u"7"_s, 1);
    addCar(u"9"_s, 2);
    f7->show();
    f7->Rebuild(true);
    const int nr = f7->NrColumn();
    ASSERT_GE(nr, 0);
    std::vector<QString> asked;
    SetColorPromptHandler([&asked](const ColorPrompt &prompt) -> std::optional<TColor> {
        asked.push_back(prompt.caption);
        return prompt.caption == u"Change Car Color"_s ? Colors::Blue : Colors::Yellow;
    });
    QStringList shown;
    QStringList added;
    TimeCardHooks hooks;
    hooks.showTimeCard = [&shown](const QString &car) { shown.append(car); };
    m_window->openCommands().setTimeCardHooks(hooks);
    // Mouse rows count the header as 0, so row 1 is car 7 and row 2 is car 9. A control click on
    // the number asks for the car colour first, then the outline colour, and also opens a time
    // card for that car.
    f7->sgdResultsMouseUp(f7->grid(), nr, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(asked, (std::vector<QString> {u"Change Car Color"_s, u"Change Outline Color"_s}));
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(TColor(model().ViewCompetitors[seven].CarColor), Colors::Blue);
        EXPECT_EQ(TColor(model().ViewCompetitors[seven].PenColor), Colors::Yellow);
    }
    EXPECT_EQ(shown, QStringList {u"7"_s});

    // With a card open, the newest one takes the car instead.
    struct Card : TimeCardView
    {
        QWidget *widget() override { return &window; }
        TimeCardState state() const override { return {}; }
        void refreshTimeCard() override { }
        void refresh() override { }
        void setLiveUpdate(bool) override { }
        void compare2Laps() override { }
        QWidget window;
    } older, newer;
    QWidget *extended = nullptr;
    // The newest card comes last in the list, so the expected target is newer and not older.
    hooks.windows = [&] { return std::vector<TimeCardView *> {&older, &newer}; };
    hooks.addCarToCard = [&](QWidget *card, const QString &car) {
        extended = card;
        added.append(car);
    };
    m_window->openCommands().setTimeCardHooks(hooks);
    const int laps0 = int(f7->columns().indexOf(u"Laps"_s));
    f7->sgdResultsMouseUp(f7->grid(), laps0, 2, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(extended, &newer.window);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.front().trimmed(), u"9"_s);
    // Still one entry: the car was added to the open card and no new card was asked for.
    EXPECT_EQ(shown.size(), 1);

    f7->sgdResultsMouseUp(f7->grid(), nr, 1, Qt::LeftButton, Qt::ShiftModifier);
    {
        const QMutexLocker locked(&lock());
        EXPECT_TRUE(model().ViewCompetitors[seven].Selected);
    }

    // Header double clicks: "P" turns the order, "Laps" orders with "P" as the tie-break.
    const int pos = int(f7->columns().indexOf(u"P"_s));
    const int laps = int(f7->columns().indexOf(u"Laps"_s));
    ASSERT_GE(pos, 0);
    ASSERT_GE(laps, 0);
    // boardDoubleClick takes no position and works on the last clicked cell, so the cell must be
    // set first. Row 0 is the header.
    f7->setClickedCell(pos, 0);
    f7->boardDoubleClick();
    EXPECT_EQ(f7->board().SortIndexName, u"P DESC"_s);
    f7->boardDoubleClick();
    EXPECT_EQ(f7->board().SortIndexName, u"P"_s);
    f7->setClickedCell(laps, 0);
    f7->boardDoubleClick();
    f7->boardDoubleClick();
    EXPECT_EQ(f7->board().SortIndexName, u"Laps DESC"_s);
    EXPECT_EQ(f7->board().TieBreakName, u"P"_s);
}

TEST_F(ScoreboardWindow, PanelCaptionsAndArrangementBySession)
{
    {
        const QMutexLocker locked(&lock());
        model().LiveSessionInfo.TimeToGoText = u"0"_s;
    }
    // This call carries the "0" set above over to the viewed session, where the panel finds it and
    // counts laps rather than time to go.
    liveSession(u"R"_s, u"R1"_s);
    f7->resize(900, 700);
    f7->show();
    f7->SetColumnTitles();
    EXPECT_EQ(panelLabel(u"labTimeToGo"_s)->text(), u"Laps To Go"_s);
    EXPECT_FALSE(panelLabel(u"labTotalLaps"_s)->isVisibleTo(f7));
    EXPECT_FALSE(f7->panelIsStrip());

    {
        const QMutexLocker locked(&lock());
        model().LiveSessionInfo.Series = u"CORVO"_s;
    }
    liveSession(u"Q"_s, u"CQ02"_s);
    f7->SetColumnTitles();
    EXPECT_TRUE(f7->panelIsStrip());
    QLabel *logo2 = f7->sessionPanel()->findChild<QLabel *>(u"imgLogo2"_s);
    ASSERT_NE(logo2, nullptr);
    EXPECT_FALSE(logo2->pixmap().isNull()) << "the built-in logo";
    // QRect::right() is the last column inside the rectangle, one less than left plus width. A
    // logo 100 wide at 800 gives 899, and the added 1 makes it 900, the full width of the window.
    EXPECT_EQ(logo2->geometry().right() + 1, f7->contentsRect().width());
    QCoreApplication::processEvents();
    EXPECT_EQ(f7->sessionPanel()->width(), f7->contentsRect().width());
    EXPECT_TRUE(test::SaveImageToLookAt(f7->grab().toImage(), u"scoreboard-strip.png"_s));
}

// The green and yellow laps of the panel move on with the leader, though the demo feed reports
// the flags only when they change: its green period from lap 7 adds to the 4 green laps before
// the yellow of laps 5 and 6.
TEST_F(ScoreboardWindow, FlagLapsFollowTheLeaderBetweenFlagReports)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    f7->resize(1000, 720);
    f7->show();
    struct Case
    {
        int32_t leaderLaps;
        QString green; // the laps before the "/"
        QString yellow;
    };
    // While the leader is on lap 10, nine laps are complete: 1 to 4 and 7 to 9 are green, which
    // makes 7, and 5 and 6 are yellow, which makes 2. The cases must stay in rising order, because
    // one feed runs on through all of them.
    const Case cases[] = {{3, u"3"_s, u"0"_s}, {5, u"4"_s, u"1"_s}, {9, u"7"_s, u"2"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.leaderLaps);
        ASSERT_TRUE(feed.feedUntil([&] {
            const QMutexLocker locked(&lock());
            return model().LiveSessionInfo.LeaderCurrentLap == c.leaderLaps + 1;
        }));
        m_window->displayRefresh()->UpdateDisplays();
        {
            const QMutexLocker locked(&lock());
            m_window->events().UpdateScoreboard();
        }
        // The label holds laps and time with a slash between them; the part before it is compared,
        // so the running time does not matter.
        EXPECT_EQ(f7->label(u"valGreenTime"_s).section(u'/', 0, 0), c.green);
        EXPECT_EQ(f7->label(u"valYellowTime"_s).section(u'/', 0, 0), c.yellow);
    }
}

// The session panel of the demo race before its caution, at the window's default size and in a
// small window: every caption reads whole, inside the panel, and no label lies over a logo.
TEST_F(ScoreboardWindow, PanelCaptionsReadWholeAtEverySize)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    ASSERT_TRUE(feed.feedUntil([&] {
        const QMutexLocker locked(&lock());
        return model().LiveSessionInfo.LeaderCurrentLap == 3;
    }));
    f7->show();
    for (const QSize size : {QSize(920, 722), QSize(800, 420)}) {
        SCOPED_TRACE(size.width());
        f7->resize(size);
        f7->SetColumnTitles();
        m_window->displayRefresh()->UpdateDisplays();
        {
            const QMutexLocker locked(&lock());
            m_window->events().UpdateScoreboard();
        }
        QCoreApplication::processEvents();
        QFrame *panel = f7->sessionPanel();
        std::vector<QRect> logos;
        for (const QString &name : {u"imgLogo1"_s, u"imgLogo2"_s}) {
            const QLabel *logo = panel->findChild<QLabel *>(name);
            ASSERT_NE(logo, nullptr);
            // A logo that is hidden or has no size covers nothing and must not count as an
            // obstacle.
            if (logo->isVisibleTo(panel) && !logo->geometry().isEmpty())
                logos.push_back(logo->geometry());
        }
        for (const QLabel *label : panel->findChildren<QLabel *>()) {
            // Captions are the labels whose names begin with "lab"; the values beside them may
            // change in length and are not measured.
            if (!label->objectName().startsWith(u"lab"_s) || !label->isVisibleTo(panel)
                || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            // The width is measured with the label's own font, since the panel may choose another
            // font size for each window size.
            const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
            EXPECT_GE(label->contentsRect().width(), needed);
            EXPECT_LE(label->geometry().bottom(), panel->height());
            EXPECT_LE(label->geometry().right(), panel->width());
            for (const QRect &logo : logos)
                EXPECT_FALSE(logo.intersects(label->geometry()));
        }
        EXPECT_EQ(panelLabel(u"labGreenTime"_s)->text(), u"Green Laps/Time"_s);
        EXPECT_TRUE(test::SaveImageToLookAt(
            f7->grab().toImage(), u"scoreboard-panel-%1.png"_s.arg(size.height())));
    }
}

// Push-to-pass sent by the feed shows in the board's P2P cell: lime while in use, with the count
// in use before the time remaining; a car not using it keeps its plain cell. The session name
// breaks into lines across the panel.
TEST_F(ScoreboardWindow, PushToPassCellsAndTheSessionNameFollowTheFeed)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    f7->resize(1000, 720);
    f7->show();
    feed.feed(feed.lineCount() / 2);
    QByteArray lines;
    // Each line is a copy, because replace() changes it in place. The bars only keep the text
    // readable; the feed separates its fields with the byte 0xA6.
    for (QByteArray line : {
             QByteArray(
                 "$P|75|13:20:30.784|0|179.3|10850|5|0|100|-1.9|0.12|1.85|0.98|0|P|3|87|1|12.5|"
                 "50.9123|-1.4567|100|0|0"),
             QByteArray("$P|12|13:20:31.539|0|162.8|11095|6|0|100|1.0|0.12|1.85|0.98|0|P|0|140|1|"
                        "12.5|50.9123|-1.4567|100|0|0"),
             QByteArray("$P|50|13:20:31.917|0|163.2|11086|6|0|100|-1.3|0.12|1.85|0.98|0|P|2|61|0|"
                        "12.5|50.9123|-1.4567|100|0|0"),
         })
        lines += line.replace('|', '\xA6') + "\r\n";
    // Appending only fills the input buffer; the lines take effect when decodeBuffered works
    // through it.
    m_window->session().input().append(lines);
    m_window->session().decodeBuffered();
    {
        const QMutexLocker locked(&lock());
        // Set after decoding, so that the feed lines above can't replace it, and long enough to
        // need more than one line in the panel.
        model().LiveSessionInfo.RunName = u"Northern Harbour Sprint Race Final"_s;
    }
    // The race's column file, push-to-pass among its columns.
    touch(u"R1.fields"_s, "P\r\nNr\r\nName\r\nLaps\r\nP2P\r\nStatus\r\n");
    f7->SetColumnTitles();
    m_window->displayRefresh()->UpdateDisplays();
    {
        const QMutexLocker locked(&lock());
        m_window->events().UpdateScoreboard();
    }
    const QStringList codes = f7->columns();
    const int nr = int(codes.indexOf(u"Nr"_s));
    const int p2p = int(codes.indexOf(u"P2P"_s));
    ASSERT_GE(nr, 0);
    ASSERT_GE(p2p, 0) << codes.join(u' ').toStdString();
    struct Case
    {
        QString car;
        QString shown;
        bool lime;
    };
    // The three fields after the "P" give count, remaining and in use. Car 75 sends 3, 87, 1 and
    // shows "3/87" in lime. Car 12 sends 0, 140, 1: in use, but a count of 0 is left out. Car 50
    // sends 2, 61, 0: not in use, so its count is left out too.
    const Case cases[]
        = {{u"75"_s, u"3/87"_s, true}, {u"12"_s, u"140"_s, true}, {u"50"_s, u"61"_s, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.car.toStdString());
        // Without this flag a car missing from the board would skip the checks in the loop and
        // pass.
        bool found = false;
        for (int r = 0; r < f7->gridModel()->rowCount(); ++r) {
            if (f7->gridModel()->cells().at(r, nr).Text.trimmed() != c.car)
                continue;
            found = true;
            const GridCell &cell = f7->gridModel()->cells().at(r, p2p);
            EXPECT_EQ(cell.Style.DrawnText, c.shown);
            EXPECT_EQ(cell.Style.Background == Colors::Lime, c.lime);
            EXPECT_EQ(cell.Style.Align, CellAlign::Centre);
        }
        EXPECT_TRUE(found);
    }
    QLabel *session = panelLabel(u"valSession"_s);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->wordWrap());
    // More than twice the font height less 1 means at least two full lines: with a height of 20
    // the label must be 40 or taller.
    EXPECT_GT(session->height(), 2 * QFontMetrics(session->font()).height() - 1)
        << session->text().toStdString();
    EXPECT_LE(session->width(), f7->sessionPanel()->width());
    EXPECT_TRUE(test::SaveImageToLookAt(f7->grab().toImage(), u"scoreboard-p2p.png"_s));
}

} // namespace
} // namespace vantrel
