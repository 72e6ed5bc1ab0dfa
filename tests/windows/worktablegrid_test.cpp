/*
 * Tests grid windows that show a database work table, inside the whole program started offline in
 * a temporary folder. At each refresh the test window rebuilds its table under the input lock,
 * hands its name to the grid and has the grid read it again. The tests act through menu actions,
 * header signals, mouse presses and ini files, and read the outcome from the grid's model, the
 * window or written files. A counter in each test window shows whether an action caused a refresh.
 * A second kind of window, docked by default and not refreshed by its page, serves as the
 * contrast.
 */
#include "windows/worktablegrid.h"

#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/columnset.h"
#include "shell/dockhost.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/printcanvas.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The order matters: the rows in compute are bound by position, and the five-field window takes
// the first five, which leaves out Tire.
const QStringList SixFields {
    u"Car"_s, u"Lap"_s, u"Driver"_s, u"PitTime"_s, u"TimeLost"_s, u"Tire"_s};

// A grid window over a small work table of pit stops, rebuilt at every refresh as the pit stop
// analysis rebuilds its own: four stops of cars " 12" and " 15" and one without a car. It counts
// its refreshes and has one option of its own.
class GridWindow : public AnalysisWindow
{
public:
    // The parameters are moved from in the first initialisers, so the later ones read this->fields
    // and this->traits(). The process id and the form name in the table name keep two windows, or
    // two test runs at once, from sharing a table.
    GridWindow(TfrmMain &main, AnalysisWindowTraits traits, QStringList fields,
        const QString &layoutFile, QWidget *owner)
        : AnalysisWindow(main, std::move(traits), owner)
        , fields(std::move(fields))
        , table(u"%1_Test_"_s.arg(QCoreApplication::applicationPid()) + this->traits().formName)
        , work(new WorkTableGrid(*this, main, {this->fields, layoutFile}))
    { }

    // Members are initialised in the order they are declared: fields and table have to stay above
    // work, whose construction reads the fields.
    QStringList fields;
    QString table;
    WorkTableGrid *work;
    // Tests take this before an action and compare it afterwards; one more means one refresh.
    int computed = 0;
    int ownKeyColor = -1; // written as "Color" with the window's own keys when 0 or more

protected:
    // Drops, creates and fills the table from scratch, so whatever a test changed in it, such as a
    // renamed column, is gone after the next refresh. Sorting is left to the grid, which has to
    // apply its order again on reload.
    void compute() override
    {
        ++computed;
        {
            // Covers the drop, the create and the inserts, so that another holder of the lock does
            // not meet a half-filled table. It is released before the grid reads the table.
            const QMutexLocker lock(&m_main.session().input().InputLock);
            QSqlQuery q(m_main.session().database().connection());
            // The name begins with the digits of the process id, which SQL accepts as an
            // identifier only in quotes.
            const QString name = u'"' + table + u'"';
            EXPECT_TRUE(q.exec(u"DROP TABLE IF EXISTS "_s + name));
            QStringList columns;
            for (const QString &field : fields) {
                // The type follows from the field's name: Lap is an integer, PitTime and TimeLost
                // contain "Time" and are real, and the rest are text. Numbers thus sort by value
                // and not by their digits.
                const QString type = field == u"Lap" ? u" INTEGER"_s
                    : field.contains(u"Time")        ? u" REAL"_s
                                                     : u" TEXT"_s;
                columns.append(field + type);
            }
            EXPECT_TRUE(q.exec(u"CREATE TABLE "_s + name + u" ("_s + columns.join(u", "_s) + u')'));
            // Laps stand in the order 3, 2, 1, 4, so an unsorted grid can be told from one sorted
            // either way by lap. The last row's car is a null string and is stored as NULL.
            const QVariantList rows[] = {
                {u" 12"_s, 3, u"Ann"_s, 31.5, 20.25, u"A"_s},
                {u" 15"_s, 2, u"Bo"_s, 30.0, 19.0, u"B"_s},
                {u" 12"_s, 1, u"Ann"_s, 33.0, 22.0, u"B"_s},
                {QVariant(QMetaType(QMetaType::QString)), 4, u"Cy"_s, 29.5, 18.5, u"A"_s},
            };
            for (const QVariantList &row : rows) {
                q.prepare(u"INSERT INTO "_s + name + u" VALUES ("_s
                    + QStringList(fields.size(), u"?"_s).join(u',') + u')');
                // Binds as many values as there are fields. With five fields the sixth value of
                // each row is passed over; more than six would read past the end of the row.
                for (int c = 0; c < fields.size(); ++c)
                    q.addBindValue(row.at(c));
                EXPECT_TRUE(q.exec());
            }
        }
        // The grid gets the table's name only when the table is complete, and reload then reads
        // the new rows.
        work->setWorkTable(table);
        work->reload();
    }

    void windowSetUp() override
    {
        // A repeated call finds the option by its name and adds no second one.
        if (item(u"mnuOwnOption"_s))
            return;
        QAction *own = popupMenu()->addAction(u"Own Option"_s);
        // The object name is what item() looks for and also the key under which a layout file
        // holds the check.
        own->setObjectName(u"mnuOwnOption"_s);
        own->setCheckable(true);
        connect(own, &QAction::triggered, this, &AnalysisWindow::updateMenuItem);
    }

    void saveOwnKeys(IniFile &ini, const QString &section) override
    {
        // At the initial -1 nothing is written, so only the test that sets a colour sees this key
        // from here.
        if (ownKeyColor >= 0)
            ini.writeInteger(section, u"Color"_s, ownKeyColor);
    }
};

// A window like the pit windows: docked into "pgMain" unless its section says otherwise, its
// own keys after the form-layout keys, and no refresh from its page coming into view.
class PitLikeWindow : public AnalysisWindow
{
public:
    using AnalysisWindow::AnalysisWindow;
    int computed = 0;

protected:
    void compute() override { ++computed; }
    void saveOwnKeys(IniFile &ini, const QString &section) override
    {
        // A fixed value that the test of the writing order looks for after the layout has been
        // saved.
        ini.writeInteger(section, u"Color"_s, 123);
    }
};

// Differs from the grid windows in two ways the tests depend on: an empty section docks the window
// into "pgMain", and selecting its page does not refresh it.
AnalysisWindowTraits pitLikeTraits()
{
    AnalysisWindowTraits traits;
    traits.formName = u"frmPitWindows"_s;
    traits.caption = u"Pit Windows"_s;
    traits.dockedByDefault = true;
    traits.defaultDockSite = u"pgMain"_s;
    traits.pageShowRefreshes = false;
    return traits;
}

// The program in a temporary folder, started offline with the time cards, two grid windows (six
// and five fields) and the pit-like window attached as the program's main file attaches windows.
class WorkTableGridWindow : public testing::Test
{
protected:
    // The order counts: handlers before the window, so start-up does not wait for an answer;
    // attaching before showing, since the start-up step reads the registry; and the lookups by
    // form name last, when the windows exist.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        m_cards = AttachTimeCards(*m_window, registry);
        const auto attachGrid
            = [&](const QString &className, const QString &formName, const QString &caption,
                  const QStringList &fields, const QString &layoutFile) {
                  // The factory copies the names and the field list, because attachGrid takes them
                  // by reference and they may be gone by the time the window is made.
                  AttachAnalysisWindow(
                      *m_window, registry, className, [=](TfrmMain &main, QWidget *owner) {
                          return new GridWindow(main, WorkTableWindowTraits(formName, caption),
                              fields, layoutFile, owner);
                      });
              };
        attachGrid(u"TfrmPitStopAnalysis"_s, u"frmPitStopAnalysis"_s, u"Pit Stop Analysis"_s,
            SixFields, u"RI2_PitStops.dbg"_s);
        attachGrid(u"TfrmStintReport"_s, u"frmStintReport"_s, u"Stint Report"_s,
            SixFields.mid(0, 5), u"VU2_DriveTimesReport.dbg"_s);
        AttachAnalysisWindow(
            *m_window, registry, u"TfrmPitWindows"_s, [](TfrmMain &main, QWidget *owner) {
                return new PitLikeWindow(main, pitLikeTraits(), owner);
            });
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        // The cast gives null both for a window that is missing and for one of another class; the
        // checks below stop the test in either case.
        w = dynamic_cast<GridWindow *>(m_window->startupWindow(u"frmPitStopAnalysis"_s));
        five = dynamic_cast<GridWindow *>(m_window->startupWindow(u"frmStintReport"_s));
        pit = dynamic_cast<PitLikeWindow *>(m_window->startupWindow(u"frmPitWindows"_s));
        ASSERT_NE(w, nullptr);
        ASSERT_NE(five, nullptr);
        ASSERT_NE(pit, nullptr);
    }

    // The window goes first, while the handlers still answer its questions. The handlers and the
    // set-up hook belong to the process and not to the window, and some capture locals of a test,
    // so they are emptied before the next test.
    void TearDown() override
    {
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetSaveFileHandler({});
        SetFontPromptHandler({});
        AnalysisWindow::setSetupTabHook(u"frmPitStopAnalysis"_s, {});
    }

    DockManager &docking() { return m_window->docking(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Adds to a file that exists already: a test can write a second section, or change one key,
    // and the earlier sections still count when the file is loaded.
    void writeSection(const QString &name, const QString &section,
        const std::vector<std::pair<QString, QString>> &keys)
    {
        IniFile ini(file(name));
        for (const auto &[key, value] : keys)
            ini.writeString(section, key, value);
        ini.updateFile();
    }

    // The grid's texts of one field, top to bottom.
    static QStringList column(const GridWindow *window, const QString &field)
    {
        // Looks the column up by field name and not by title, since a column set can give a column
        // another title.
        const int c = int(window->work->model()->fieldNames().indexOf(field));
        QStringList texts;
        for (int r = 0; r < window->work->model()->rowCount(); ++r)
            texts.append(window->work->model()->index(r, c).data().toString());
        return texts;
    }

    // A press of a mouse button on the middle of the grid cell (row, column).
    static void press(const GridWindow *window, Qt::MouseButton button, int row, int column)
    {
        // The cell's rectangle is in viewport coordinates, so the events go to the viewport and
        // not to the grid. A hidden column has an empty rectangle, so press only on a column that
        // is showing.
        QTableView *grid = window->work->grid();
        const QRect cell = grid->visualRect(window->work->model()->index(row, column));
        QTest::mousePress(grid->viewport(), button, Qt::NoModifier, cell.center());
        QTest::mouseRelease(grid->viewport(), button, Qt::NoModifier, cell.center());
    }

    // Declared before the window, so that the folder is removed after the window has been
    // destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    TimeCardWindows *m_cards = nullptr;
    // These three only point to windows of the running program and must not be used once TearDown
    // has reset it.
    GridWindow *w = nullptr;
    GridWindow *five = nullptr;
    PitLikeWindow *pit = nullptr;
};

TEST_F(WorkTableGridWindow, GridShowsTheWorkTableUnderItsCommands)
{
    w->show();
    QAbstractItemModelTester tester(w->work->model());
    EXPECT_EQ(w->work->grid()->objectName(), u"dbgResults"_s);
    EXPECT_EQ(w->work->model()->titles(), SixFields);
    // Without a sort the rows come in the order they were inserted, and the NULL car reads as an
    // empty text.
    EXPECT_EQ(column(w, u"Car"_s), (QStringList {u" 12"_s, u" 15"_s, u" 12"_s, QString()}));
    EXPECT_EQ(column(w, u"Lap"_s), (QStringList {u"3"_s, u"2"_s, u"1"_s, u"4"_s}));

    // Text and shortcut are joined by a bar, so an entry without a shortcut ends in the bar. The
    // window's own option comes after the common entries.
    QStringList items;
    for (const QAction *action : w->popupMenu()->actions())
        items.append(action->text() + u'|' + action->shortcut().toString());
    EXPECT_EQ(items,
        (QStringList {u"Refresh|F5"_s, u"Print|Ctrl+P"_s, u"Save CSV|Ctrl+S"_s,
            u"Copy To Clipboard|Ctrl+C"_s, u"Copy Image To Clipboard|Ctrl+Shift+C"_s,
            u"Close|Shift+F2"_s, u"Hide Column|"_s, u"Reset Columns|"_s, u"Save layout|"_s,
            u"Load Layout|"_s, u"Set Font|"_s, u"Own Option|"_s}));
}

TEST_F(WorkTableGridWindow, EmptySectionFloatsAtTheOriginInTheGridsFont)
{
    w->work->grid()->setFont(QFont(u"Courier"_s, 13));
    // The file is not written in this test, so loading it acts like an empty section. The window
    // is first put elsewhere, which shows that the load moves it to the default place and size,
    // whether it is visible or not.
    for (const bool visible : {false, true}) {
        w->setGeometry(40, 50, 330, 220);
        w->setVisible(visible);
        w->LoadLayout(file(u"empty.ini"_s), nullptr);
        EXPECT_FALSE(w->docked());
        EXPECT_EQ(w->geometry(), QRect(0, 0, 640, 480));
        EXPECT_EQ(w->isVisible(), visible) << "the visibility stays as it was";
        EXPECT_EQ(w->font().family(), w->work->grid()->font().family());
        EXPECT_EQ(w->font().pointSize(), 13);
    }

    // Keys in any case; a check in "Menu" first, the window's own section over it.
    writeSection(u"keys.ini"_s, u"frmPitStopAnalysis"_s,
        {{u"left"_s, u"20"_s}, {u"TOP"_s, u"30"_s}, {u"width"_s, u"500"_s},
            {u"height"_s, u"300"_s}});
    writeSection(u"keys.ini"_s, u"Menu"_s, {{u"mnuOwnOption"_s, u"1"_s}});
    w->LoadLayout(file(u"keys.ini"_s), nullptr);
    EXPECT_EQ(w->geometry(), QRect(20, 30, 500, 300));
    EXPECT_TRUE(w->item(u"mnuOwnOption"_s)->isChecked());
    // "Menu" still holds 1 for this option, so the cleared check can only come from the window's
    // own section.
    writeSection(u"keys.ini"_s, u"frmPitStopAnalysis"_s, {{u"mnuOwnOption"_s, u"0"_s}});
    w->LoadLayout(file(u"keys.ini"_s), nullptr);
    EXPECT_FALSE(w->item(u"mnuOwnOption"_s)->isChecked());
}

TEST_F(WorkTableGridWindow, PlacementKeptWhollyOnTheDesktop)
{
    // The union of all screens, so the test also holds where a screen lies left of the main one
    // and the desktop begins below 0.
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    writeSection(u"left.ini"_s, u"frmPitStopAnalysis"_s,
        {{u"Left"_s, u"-5000"_s}, {u"Top"_s, u"20"_s}, {u"Width"_s, u"300"_s},
            {u"Height"_s, u"200"_s}});
    w->LoadLayout(file(u"left.ini"_s), nullptr);
    EXPECT_EQ(w->geometry().topLeft(), QPoint(desktop.left(), 20));
    // QRect counts its right edge as part of it. On a desktop from 0 to 1919 the section asks for
    // Left 1969; the window, 300 wide, must be moved back to 1620, so that it ends at 1620 + 299 =
    // 1919.
    writeSection(u"right.ini"_s, u"frmPitStopAnalysis"_s,
        {{u"Left"_s, QString::number(desktop.right() + 50)}, {u"Top"_s, u"20"_s},
            {u"Width"_s, u"300"_s}, {u"Height"_s, u"200"_s}});
    w->LoadLayout(file(u"right.ini"_s), nullptr);
    EXPECT_EQ(w->geometry().right(), desktop.right()) << "its right border on the desktop's";
}

TEST_F(WorkTableGridWindow, WhereBothWriteAKeyTheLaterWriterStands)
{
    // The grid windows write the form-layout keys last, the pit windows first.
    w->ownKeyColor = 123;
    IniFile ini(file(u"order.ini"_s));
    // Both windows write "Color" twice in their own section, once as a layout key and once as 123.
    // For the grid window the layout's colour has to replace the 123, for the pit window the 123
    // has to replace the layout's.
    w->SaveLayout(QString(), &ini);
    pit->SaveLayout(QString(), &ini);
    // The default is 123 as well, so a key that was not written at all fails the check too.
    EXPECT_NE(ini.readInteger(u"frmPitStopAnalysis"_s, u"Color"_s, 123), 123);
    EXPECT_EQ(ini.readInteger(u"frmPitWindows"_s, u"Color"_s, 0), 123);
}

TEST_F(WorkTableGridWindow, PitWindowsDockIntoTheMainPagesByDefault)
{
    ASSERT_TRUE(pit->docked()) << "its empty section at start-up docked it";
    EXPECT_EQ(pit->dockSiteName(), u"pgMain"_s);
    // Starts from a floating window: the section with "Docked" 0 must leave it so, against the
    // window's default, and the empty section must then dock it again.
    pit->UnDock();
    writeSection(u"floating.ini"_s, u"frmPitWindows"_s, {{u"Docked"_s, u"0"_s}});
    pit->LoadLayout(file(u"floating.ini"_s), nullptr);
    EXPECT_FALSE(pit->docked());
    pit->LoadLayout(file(u"empty.ini"_s), nullptr);
    EXPECT_EQ(pit->dockSiteName(), u"pgMain"_s);
}

// Each state saved, the window put otherwise, and the section loaded back.
TEST_F(WorkTableGridWindow, SettingsRoundTripDockedFloatingAndHidden)
{
    enum class State { DockHost, Floating, Hidden };
    for (const State state : {State::DockHost, State::Floating, State::Hidden}) {
        SCOPED_TRACE(int(state));
        // The first pass ends with the window docked, and the geometry set next is meant for a
        // floating window.
        if (docking().isDocked(w))
            w->UnDock();
        w->setGeometry(70, 80, 420, 260);
        w->setVisible(state != State::Hidden);
        // Docked only after geometry and visibility are set, so the saved section describes the
        // window on its page.
        if (state == State::DockHost)
            docking().dock(w, DockSite::pgPageControl);
        const QString name = u"state%1.ini"_s.arg(int(state));
        {
            IniFile ini(file(name));
            w->SaveLayout(QString(), &ini);
            ini.updateFile();
        }
        const IniFile saved(file(name));
        if (state == State::DockHost) {
            EXPECT_EQ(saved.readString(u"frmPitStopAnalysis"_s, u"DockSite"_s, QString()),
                u"pgPageControl"_s);
            EXPECT_FALSE(saved.readString(u"frmPitStopAnalysis"_s, u"DockParentClass"_s, QString())
                             .isEmpty());
            // The window is put into a state opposite to the saved one, so that a load that did
            // nothing would fail: a docked one floats hidden, the other two are docked into
            // another site.
            w->UnDock();
            w->hide();
        } else {
            docking().dock(w, DockSite::pgMaster);
        }
        w->LoadLayout(file(name), nullptr);
        if (state == State::DockHost) {
            EXPECT_EQ(docking().siteOf(w), DockSite::pgPageControl);
            // Asks whether the window would show along with its host, which holds even when the
            // host itself is not on the screen.
            EXPECT_TRUE(w->isVisibleTo(docking().dockHost()));
        } else {
            EXPECT_FALSE(w->docked());
            EXPECT_EQ(w->geometry(), QRect(70, 80, 420, 260));
            EXPECT_EQ(w->isVisible(), state == State::Floating);
        }
    }
}

// A click on the sorted column turns its direction; a click on another column sorts by that one
// and keeps the former as the second key.
TEST_F(WorkTableGridWindow, TitleClicksToggleTheSortAndKeepThePreviousKey)
{
    w->show();
    QHeaderView *header = w->work->grid()->horizontalHeader();
    const int lap = 1;
    struct Step
    {
        int column;
        QString currentSort;
        QStringList laps;
    };
    // The steps build on each other. After the third click the sort is Lap ascending, so the click
    // on Car gives the row without a car (lap 4), then car 12 with laps 1 and 3, then car 15 with
    // lap 2.
    const Step steps[] = {
        {lap, u"Lap"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
        {lap, u"Lap DESC"_s, {u"4"_s, u"3"_s, u"2"_s, u"1"_s}},
        {lap, u"Lap"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
        // By car (the row without one first), then by lap.
        {0, u"Car"_s, {u"4"_s, u"1"_s, u"3"_s, u"2"_s}},
    };
    for (const Step &step : steps) {
        emit header->sectionClicked(step.column);
        EXPECT_EQ(w->work->CurrentSort, step.currentSort);
        EXPECT_EQ(column(w, u"Lap"_s), step.laps) << step.currentSort.toStdString();
    }
    EXPECT_EQ(w->work->PreviousSort, u"Lap"_s);

    // The order outlives the refresh that rebuilds the table.
    w->FormShow();
    EXPECT_EQ(column(w, u"Lap"_s), (QStringList {u"4"_s, u"1"_s, u"3"_s, u"2"_s}));

    // A field the table lacks gives no index: the rows keep their order.
    const WorkTableOrder before = w->work->order();
    {
        // The test uses the program's own connection here, so it takes the same lock as compute
        // does.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        QSqlQuery q(m_window->session().database().connection());
        ASSERT_TRUE(q.exec(u"ALTER TABLE \""_s + w->table + u"\" RENAME COLUMN Tire TO Tyre"_s));
    }
    // Column 5 is Tire, which the table now calls Tyre. The sort cannot be carried out, and both
    // the stored order and the rows shown have to stay as they were.
    emit header->sectionClicked(5);
    EXPECT_EQ(w->work->order(), before);
    EXPECT_EQ(column(w, u"Lap"_s), (QStringList {u"4"_s, u"1"_s, u"3"_s, u"2"_s}));
}

TEST_F(WorkTableGridWindow, HideColumnFollowsTheLastPressAndResetBringsItBack)
{
    w->show();
    QAction *hide = w->item(u"mnuHideColumn"_s);
    // A left press chooses no column: the command stays disabled, and triggering it all the same
    // must hide nothing.
    press(w, Qt::LeftButton, 0, 2);
    EXPECT_FALSE(hide->isEnabled());
    EXPECT_EQ(w->work->ActiveColumn(), -1);
    hide->trigger();
    EXPECT_FALSE(w->work->grid()->isColumnHidden(2));

    // A right press makes its column the active one whatever the row; the left press further down
    // takes that choice back.
    press(w, Qt::RightButton, 1, 2);
    EXPECT_TRUE(hide->isEnabled());
    hide->trigger();
    EXPECT_TRUE(w->work->grid()->isColumnHidden(2));
    press(w, Qt::LeftButton, 0, 0);
    EXPECT_FALSE(hide->isEnabled());

    w->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_FALSE(w->work->grid()->isColumnHidden(2));
    // A column can count as shown and still have no width, so the width is checked as well.
    EXPECT_GT(w->work->grid()->columnWidth(2), 0);
}

TEST_F(WorkTableGridWindow, LoadLayoutKeepsSixColumnsAndResetsFewer)
{
    int setupTab = 0;
    // The hook counts in a local of this test, which is why TearDown has to replace it.
    AnalysisWindow::setSetupTabHook(u"frmPitStopAnalysis"_s, [&setupTab] { ++setupTab; });
    EXPECT_EQ(w->work->layoutFile(), QDir(DataFolder()).filePath(u"RI2_PitStops.dbg"_s));
    for (GridWindow *window : {w, five}) {
        window->show();
        // The set is saved with column 2 hidden and the column is then shown again, so after the
        // load a hidden column can only come from the file. The six-column window must hide it;
        // the five-column one must come out reset, with the column showing.
        window->work->grid()->setColumnHidden(2, true);
        ASSERT_TRUE(SaveColumnSet(*window->work->grid(), window->work->layoutFile()));
        window->work->grid()->setColumnHidden(2, false);
        const int refreshes = window->computed;
        window->item(u"LoadLayout1"_s)->trigger();
        if (window == w) {
            EXPECT_TRUE(window->work->grid()->isColumnHidden(2));
            EXPECT_EQ(window->computed, refreshes + 1) << "the options are applied";
            EXPECT_EQ(setupTab, 1);
            EXPECT_TRUE(IniFile(m_window->ProgramSettingsFileName())
                            .sectionExists(u"frmPitStopAnalysis"_s));
        } else {
            EXPECT_FALSE(window->work->grid()->isColumnHidden(2)) << "Reset Columns";
        }
    }
}

TEST_F(WorkTableGridWindow, ColumnSetTravelsWithTheSavedLayout)
{
    w->show();
    w->work->grid()->setColumnHidden(4, true);
    w->work->model()->setHeaderData(1, Qt::Horizontal, u"Lap No"_s);
    w->item(u"Savelayout1"_s)->trigger();
    // The file's name joins the form's name and the grid's object name, and it lies in the folder
    // of the settings base path.
    const QString columns = QDir(QFileInfo(SettingsBasePath()).absolutePath())
                                .filePath(u"frmPitStopAnalysis_dbgResults.dbg"_s);
    ASSERT_TRUE(QFile::exists(columns)) << columns.toStdString();

    // Resetting first makes sure that the hidden column and the changed title seen after
    // FormCreate were read from the file.
    w->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_FALSE(w->work->grid()->isColumnHidden(4));
    w->FormCreate();
    EXPECT_TRUE(w->work->grid()->isColumnHidden(4));
    EXPECT_EQ(w->work->model()->headerData(1, Qt::Horizontal).toString(), u"Lap No"_s);
    w->FormShow();
    EXPECT_EQ(w->work->model()->headerData(1, Qt::Horizontal).toString(), u"Lap No"_s)
        << "a refresh keeps the column set's title";
}

TEST_F(WorkTableGridWindow, SetFontRebuildsTheTableAndCancelKeepsIt)
{
    w->show();
    const int refreshes = w->computed;
    // An empty optional stands for Cancel: no refresh may follow. The second handler returns a
    // font, which must reach the grid and cause exactly one refresh.
    SetFontPromptHandler([](const FontPrompt &) { return std::optional<QFont>(); });
    w->item(u"mnuSetFont"_s)->trigger();
    EXPECT_EQ(w->computed, refreshes);
    SetFontPromptHandler(
        [](const FontPrompt &) { return std::optional<QFont>(QFont(u"Courier"_s, 15)); });
    w->item(u"mnuSetFont"_s)->trigger();
    EXPECT_EQ(w->work->grid()->font().pointSize(), 15);
    EXPECT_EQ(w->computed, refreshes + 1);
}

TEST_F(WorkTableGridWindow, CloseAndDoubleClick)
{
    docking().dock(w, DockSite::pgMaster);
    w->show();
    w->item(u"mnuClose"_s)->trigger();
    EXPECT_FALSE(w->isHidden()) << "docked: Close does nothing";
    w->UnDock();
    w->show();

    QTableView *grid = w->work->grid();
    // Row 3 is the one with the NULL car. Row 1 holds " 15", and the card opened for it must list
    // "15", without the leading blank. The click is on the Driver column, so the car comes from
    // the row and not from the cell.
    emit grid->doubleClicked(w->work->model()->index(3, 2));
    EXPECT_TRUE(m_cards->cards().empty()) << "the row without a car opens nothing";
    emit grid->doubleClicked(w->work->model()->index(1, 2));
    ASSERT_EQ(m_cards->cards().size(), 1u);
    EXPECT_EQ(m_cards->cards().front()->data().CarList, QStringList {u"15"_s});

    w->item(u"mnuClose"_s)->trigger();
    EXPECT_TRUE(w->isHidden()) << "floating: Close hides";
}

TEST_F(WorkTableGridWindow, DockHostTabsRefreshTheGridWindowsOnly)
{
    w->setGeometry(80, 60, 520, 260);
    w->show();
    five->show();
    w->FormShow();
    ASSERT_TRUE(w->dropWindow(five));
    TfrmDockHost *host = docking().dockHost();
    ASSERT_EQ(host->pgPageControl()->count(), 2);
    // A tab widget signals a change only when the index really changes, so the test begins on page
    // 0 and leaves it before coming back.
    host->pgPageControl()->setCurrentIndex(0);

    // Page 1 belongs to the other grid window, so of the two changes only the return to page 0 may
    // raise this counter.
    const int before = w->computed;
    host->pgPageControl()->setCurrentIndex(1);
    host->pgPageControl()->setCurrentIndex(0);
    EXPECT_EQ(w->computed, before + 1) << "selecting its tab refreshed it";

    // A window without the tab refresh is refreshed by its own show only.
    docking().dock(pit, DockSite::pgPageControl);
    pit->show();
    // Taken after the window's own show, which may refresh it; from here on only the page change
    // could raise the count.
    const int pitBefore = pit->computed;
    host->pgPageControl()->setCurrentIndex(0);
    // The page that holds the window is its parent widget, so the index is found through that and
    // does not depend on the order of the tabs.
    host->pgPageControl()->setCurrentIndex(host->pgPageControl()->indexOf(pit->parentWidget()));
    EXPECT_TRUE(pit->isVisible());
    EXPECT_EQ(pit->computed, pitBefore);

    host->resize(560, 240);
    host->pgPageControl()->setCurrentIndex(0);
    const QImage shot = host->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"worktablegrid-dockhost.png"_s));
}

TEST_F(WorkTableGridWindow, PrintCsvAndCopyReadTheWorkTable)
{
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        m_window->session().model().LiveSessionInfo.EventName = u"Spring"_s;
        m_window->session().model().LiveSessionInfo.Title2 = u"Race"_s;
        m_window->session().model().ShowMinutes = false;
    }
    w->show();
    // Sorts by lap before printing, saving and copying, so all three can be checked for following
    // the grid's order and not the order of insertion.
    emit w->work->grid()->horizontalHeader()->sectionClicked(1); // by lap

    QPdfWriter pdf(file(u"print.pdf"_s));
    QPainter painter(&pdf);
    PrintCanvas canvas(pdf, painter);
    // The canvas keeps what it draws as items, so the texts are checked there and not in the PDF.
    canvas.setRecording(true);
    w->work->printPages(canvas, 0, QDateTime(QDate(2026, 5, 2), QTime(14, 3, 9)));
    painter.end();
    QStringList titles;
    QStringList cells;
    for (const PrintCanvas::Item &item : canvas.items())
        (item.title ? titles : cells).append(item.text);
    EXPECT_TRUE(
        titles.contains(u"Pit Stop Analysis Spring-Race (Printed at:2026-05-02 14:03:09)"_s))
        << titles.join(u" | "_s).toStdString();
    EXPECT_EQ(titles.count(u"Timing"_s), 2) << "header and footer";
    EXPECT_TRUE(cells.contains(u"Driver"_s));
    // Lap 1 has the PitTime 33 and lap 3 has 31.5, and lap 3 was inserted first, so this order
    // shows that the print follows the sort.
    EXPECT_LT(cells.indexOf(u"33.000"_s), cells.indexOf(u"31.500"_s)) << "lap 1 before lap 3";

    const QString csv = file(u"stops.csv"_s);
    SaveFilePrompt asked;
    // Answers with a path in place of a dialog and keeps the prompt, so its title and filter can
    // be checked afterwards.
    SetSaveFileHandler([&](const SaveFilePrompt &prompt) {
        asked = prompt;
        return std::optional<QString>(csv);
    });
    w->item(u"mnuSaveCSV"_s)->trigger();
    EXPECT_EQ(asked.title, u"Save CSV"_s);
    EXPECT_EQ(asked.filter, u"CSV|*.csv|All Files|*.*"_s);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    // One header line and four rows.
    ASSERT_GE(lines.size(), 5);
    // A comma follows each field, the last one too, and splitting at the line feed leaves the
    // carriage return on the line.
    EXPECT_EQ(lines[0], QByteArray("Car,Lap,Driver,PitTime,TimeLost,Tire,\r"));
    // The file has the plain number 33 where the print has 33.000, and the car keeps its leading
    // blank.
    EXPECT_EQ(lines[1], QByteArray(" 12,1,Ann,33,22,B,\r"));

    // The copy takes the grid's titles and leaves its hidden columns out.
    w->work->model()->setHeaderData(2, Qt::Horizontal, u"Driver Name"_s);
    w->work->grid()->setColumnHidden(5, true);
    w->item(u"mnuCopytoClipboard"_s)->trigger();
    const QStringList copied = QGuiApplication::clipboard()->text().split(u'\n');
    ASSERT_GE(copied.size(), 2);
    // A tab follows each shown column, the last one too; Tire is hidden and so leaves no empty
    // place behind.
    EXPECT_EQ(copied[0], u"Car\tLap\tDriver Name\tPitTime\tTimeLost\t"_s);
    EXPECT_TRUE(copied[1].startsWith(u" 12\t1"_s)) << copied[1].toStdString();
}

} // namespace
} // namespace vantrel
