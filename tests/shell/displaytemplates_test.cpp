#include "shell/displaytemplates.h"

#include "feed/sessionchanges.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/savefileprompt.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"

#include "offlinewindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QListWidget>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A floating stand-in for a window kind whose code does not exist yet.
QWidget *standIn(QWidget *owner, const QString &name = {})
{
    // Qt::Window makes it a floating window although it has an owner; as a child it is still
    // deleted with that owner. It starts hidden, since nothing here shows it.
    auto *window = new QWidget(owner, Qt::Window);
    window->setObjectName(name);
    window->setGeometry(50, 50, 200, 120);
    return window;
}

// The program offline in a temporary folder, with stand-in windows registered for every family
// and for F1; what the stand-ins read and write is recorded.
class DisplayTemplateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([this](const TextPrompt &prompt) -> std::optional<QString> {
            m_prompts.append(prompt.title + u'|' + prompt.prompt + u'|' + prompt.value);
            return std::nullopt;
        });
        // One variable serves both dialogs, so a save followed by a load uses the same file. An
        // empty value means the dialog was cancelled.
        SetOpenFileHandler([this](const OpenFilePrompt &) { return m_chosenFile; });
        SetSaveFileHandler([this](const SaveFilePrompt &) { return m_chosenFile; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});

        // The hooks must be complete before the window is built with them. This one counts how
        // often the default columns are asked for.
        m_hooks.setDefaultResultsColumns = [this](TfrmMain &) { ++m_defaultColumns; };
        AttachDisplayTemplates(m_hooks);
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());

        TemplateWindows &windows = m_window->templateWindows();
        for (const WindowFamily family : {WindowFamily::Scoreboard, WindowFamily::Clock,
                 WindowFamily::Map, WindowFamily::Graph}) {
            WindowFamilyHooks hooks;
            // family is captured by copy because the hook runs after this loop has ended, when a
            // reference to the loop variable would dangle.
            hooks.create = [this, family](QWidget *owner) {
                // Add Map names its windows itself; the loader renames what it makes.
                return standIn(owner,
                    family == WindowFamily::Map ? u"Map_"_s + QString::number(++m_mapsMade)
                                                : QString());
            };
            hooks.loadSettings
                = [this](QWidget *window, const IniFile &ini, const QString &section) {
                      // An entry reads section=Id, with - in place of the Id when the file has
                      // none in that section.
                      m_loaded.append(section + u'=' + ini.readString(section, u"Id"_s, u"-"_s));
                      window->setProperty("loadedFrom", section);
                  };
            hooks.saveSettings = [this](QWidget *window, IniFile &ini, const QString &section) {
                // The Id comes from the window's id property, which a test sets so that it can
                // recognise the window's settings after a save and a load.
                ini.writeString(section, u"Id"_s, window->property("id").toString());
                m_saved.append(section);
            };
            windows.registerFamily(family, hooks);
        }
        windows.registerLayout(u"F1"_s,
            {[this](QWidget *, const IniFile &ini, const QString &) {
                 m_loaded.append(u"F1="_s + ini.readString(u"F1"_s, u"Id"_s, u"-"_s));
             },
                [](QWidget *, IniFile &ini, const QString &) {
                    ini.writeString(u"F1"_s, u"Id"_s, u"f1"_s);
                }});

        WindowRegistry registry;
        registry.registerWindow(u"TF1"_s, [](QWidget *main) { return standIn(main); });
        test::ShowWithStartupWindows(*m_window, registry);
        // What the start-up itself did is not under test here.
        m_loaded.clear();
        m_prompts.clear();
        m_defaultColumns = 0;
    }

    void TearDown() override
    {
        // The window goes first: its hooks and the handlers use members of this fixture, so both
        // must still be there while it closes.
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetOpenFileHandler({});
        SetSaveFileHandler({});
        SetUserMessageHandler({});
    }

    QAction *item(const QString &name) { return m_window->menus().item(name); }
    DisplayTemplates &templates() { return *m_window->displayTemplates(); }
    // Gives the window list itself, not a copy. Its entries are QPointers, which turn null when
    // their window is deleted.
    std::vector<QPointer<QWidget>> &list(WindowFamily family)
    {
        return m_window->templateWindows().list(family);
    }
    QString settingsFile() { return ProgramSettingsSaveFile(SettingsBasePath()); }
    QString file(const QString &name) { return QDir(m_dir.path()).filePath(name); }
    QString topAnnouncement() { return m_window->ui().lstAnnouncements->item(0)->text(); }

    void write(const QString &path, const QString &text)
    {
        IniFile ini;
        ini.setText(text);
        ini.setFileName(path);
        ASSERT_TRUE(ini.updateFile());
    }

    QTemporaryDir m_dir;
    MainWindowHooks m_hooks;
    std::unique_ptr<TfrmMain> m_window;
    std::optional<QString> m_chosenFile;
    QStringList m_prompts;
    QStringList m_loaded;
    QStringList m_saved;
    int m_defaultColumns = 0;
    int m_mapsMade = 0;
};

TEST_F(DisplayTemplateTest, AMissingTemplateLoadsTheSettingsFileYetChecksTheItem)
{
    const QString settings = m_window->ProgramSettingsFileName();
    write(settings, u"[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\n"_s);
    QAction *raceOval = item(u"mnuRaceOval"_s);
    // No Race Oval template exists, so the settings file just written is loaded in its place. The
    // menu route also sets run type R, which the feed's route in the next test must not do.
    raceOval->trigger();

    EXPECT_TRUE(raceOval->isChecked());
    EXPECT_EQ(templates().lastLoadedFile(), settings);
    EXPECT_EQ(topAnnouncement(), u"Template "_s + settings + u" loaded."_s);
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        EXPECT_EQ(m_window->session().model().LiveSessionInfo.RunType, u"R"_s);
    }
    EXPECT_EQ(MainWindowUi::gridColumns(m_window->ui().sgdSessionResults).at(0).Title, u"Pos"_s);
    EXPECT_EQ(m_defaultColumns, 0);
    EXPECT_TRUE(item(u"mnuDisableDocking"_s)->isChecked());
}

TEST_F(DisplayTemplateTest, TheFeedsChoiceChecksItsItemAndLeavesTheRunType)
{
    const QString qualifying
        = TemplateFileFor(m_window->ProgramSettingsFileName(), u"mnuQualifyingRoad"_s);
    write(qualifying, u"[SessionResults]\nColumnTitle_0=Q\nColumnWidth_0=30\n"_s);
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        m_window->session().model().LiveSessionInfo.RunType = u"Q1"_s;
        // The load runs while this thread holds InputLock, so nothing in it may wait for another
        // thread that needs the lock. The run type Q1 has to survive it, unlike a choice made from
        // the menu.
        m_window->events().loadTemplate(DisplayTemplate::QualifyingRoad);
        EXPECT_EQ(m_window->session().model().LiveSessionInfo.RunType, u"Q1"_s);
    }
    EXPECT_TRUE(item(u"mnuQualifyingRoad"_s)->isChecked());
    EXPECT_EQ(templates().lastLoadedFile(), qualifying);
    EXPECT_EQ(MainWindowUi::gridColumns(m_window->ui().sgdSessionResults).at(0).Title, u"Q"_s);
}

// A loaded column set is sized by the column rule: a code with a sample text takes its width,
// other codes keep the stored one and a hidden column stays hidden.
TEST_F(DisplayTemplateTest, TheLoadedResultsColumnsAreSizedByTheirSampleTexts)
{
    // Name is stored with a width of 7, far less than its sample text needs, so the stored number
    // cannot pass for the computed one. Custom has no sample and keeps 33, and the 0 of Nr marks a
    // hidden column.
    write(file(u"sized.ini"_s),
        u"[SessionResults]\nColumnTitle_0=Name\nColumnWidth_0=7\nColumnTitle_1=Custom\n"
        "ColumnWidth_1=33\nColumnTitle_2=Nr\nColumnWidth_2=0\n"_s);
    m_chosenFile = file(u"sized.ini"_s);
    item(u"mnuLoadTemplate"_s)->trigger();

    const QTableView *grid = m_window->ui().sgdSessionResults;
    const std::vector<GridColumn> columns = MainWindowUi::gridColumns(grid);
    ASSERT_GE(columns.size(), 3u);
    // The sample for Name is twenty X in the grid's own font plus 5 pixels. It is measured here as
    // well because the width depends on the fonts of the machine.
    EXPECT_EQ(
        columns[0].Width, QFontMetrics(grid->font()).horizontalAdvance(QString(20, u'X')) + 5);
    EXPECT_EQ(columns[1].Width, 33);
    EXPECT_EQ(columns[2].Width, 0);
}

TEST_F(DisplayTemplateTest, ATemplateWithoutColumnWidthsGivesTheDefaultColumns)
{
    write(file(u"plain.ini"_s), u"[SessionResults]\nColumnTitle_0=Pos\n"_s);
    m_chosenFile = file(u"plain.ini"_s);
    item(u"mnuLoadTemplate"_s)->trigger();
    EXPECT_EQ(m_defaultColumns, 1);

    // Cancelling the dialog changes nothing.
    m_chosenFile.reset();
    item(u"mnuLoadTemplate"_s)->trigger();
    EXPECT_EQ(m_defaultColumns, 1);
    EXPECT_EQ(templates().lastLoadedFile(), file(u"plain.ini"_s));
}

TEST_F(DisplayTemplateTest, HiddenScoreboardsAreNotSavedWhileHiddenGraphsComeBackShown)
{
    WindowOpenCommands &open = m_window->openCommands();
    for (int i = 0; i < 2; ++i) {
        QWidget *scoreboard = open.OpenTimingWindow();
        ASSERT_NE(scoreboard, nullptr);
        scoreboard->setProperty("id", u"sb"_s + QString::number(i));
        QWidget *graph = open.AddGraph();
        ASSERT_NE(graph, nullptr);
        graph->setProperty("id", u"g"_s + QString::number(i));
    }
    list(WindowFamily::Scoreboard)[0]->hide();
    list(WindowFamily::Graph)[0]->hide();

    m_chosenFile = file(u"saved.ini"_s);
    item(u"mnuSaveTemplate"_s)->trigger();
    const IniFile saved(file(u"saved.ini"_s));
    EXPECT_EQ(saved.readInteger(u"Application"_s, u"TimingWindows"_s, -1), 1);
    // The hidden sb0 is skipped and the sections are numbered without gaps, so sb1 moves from
    // index 1 to TimingWindow_0.
    EXPECT_EQ(saved.readString(u"TimingWindow_0"_s, u"Id"_s, {}), u"sb1"_s);
    EXPECT_EQ(saved.readInteger(u"Application"_s, u"Graphs"_s, -1), 2);
    // Graph sections count from 1 and hidden graphs take part, so g0 is found in section 1
    // although it was hidden when saved.
    EXPECT_EQ(saved.readString(u"frmGraphAnalysis_1"_s, u"Id"_s, {}), u"g0"_s);
    EXPECT_EQ(topAnnouncement(), u"Template "_s + file(u"saved.ini"_s) + u" saved."_s);

    m_loaded.clear();
    item(u"mnuLoadTemplate"_s)->trigger();
    ASSERT_EQ(list(WindowFamily::Scoreboard).size(), 1u);
    ASSERT_EQ(list(WindowFamily::Graph).size(), 2u);
    for (const QPointer<QWidget> &graph : list(WindowFamily::Graph)) {
        ASSERT_TRUE(graph);
        EXPECT_TRUE(graph->isVisible());
    }
    EXPECT_EQ(list(WindowFamily::Graph)[1]->objectName(), u"frmGraphAnalysis_2"_s);
    // The scoreboard reads the program settings file (no session type is checked), the graphs
    // the sections they were saved under.
    EXPECT_TRUE(m_loaded.contains(u"TimingWindow_0=-"_s)) << m_loaded.join(u' ').toStdString();
    EXPECT_TRUE(m_loaded.contains(u"frmGraphAnalysis_1=g0"_s));
    EXPECT_TRUE(m_loaded.contains(u"frmGraphAnalysis_2=g1"_s));
}

TEST_F(DisplayTemplateTest, ExtraMapsComeBackUnderTheNamesTheyWereSavedUnder)
{
    // The primary map; extra maps are laid out only while it exists.
    auto *primary = new QWidget(m_window->ui().pnlTrackMap);
    // Extra maps are saved under this name with a number added, which is how Map_2 becomes
    // frmCarTracker_1 below.
    primary->setObjectName(u"frmCarTracker"_s);
    WindowOpenCommands &open = m_window->openCommands();
    QWidget *first = open.AddMap();
    QWidget *second = open.AddMap();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->objectName(), u"Map_2"_s);
    first->hide(); // not saved, not re-created
    second->setProperty("id", u"second"_s);

    m_chosenFile = file(u"maps.ini"_s);
    item(u"mnuSaveTemplate"_s)->trigger();
    // Saving renames the window itself and numbers just the shown maps: the first is hidden, so
    // the second gets number 1.
    EXPECT_EQ(second->objectName(), u"frmCarTracker_1"_s);
    item(u"mnuLoadTemplate"_s)->trigger();

    ASSERT_EQ(list(WindowFamily::Map).size(), 1u);
    // Taken from the list again, because the load makes the map windows anew and the earlier
    // pointers may no longer be good.
    QWidget *made = list(WindowFamily::Map)[0];
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectName(), u"frmCarTracker_1"_s);
    EXPECT_TRUE(m_loaded.contains(u"frmCarTracker_1=second"_s));
    EXPECT_EQ(WindowTag(made), 0);
}

TEST_F(DisplayTemplateTest, OnlyWindowsWhoseOpenStateChangesTakeTheTemplatesLayout)
{
    QWidget *f1 = m_window->startupWindow(u"F1"_s);
    ASSERT_NE(f1, nullptr);
    // Visible=1 opens the window, and that change of state is what makes its layout be read, seen
    // as F1=tpl in m_loaded.
    write(file(u"f1.ini"_s), u"[F1]\nVisible=1\nId=tpl\n"_s);
    m_chosenFile = file(u"f1.ini"_s);
    item(u"mnuLoadTemplate"_s)->trigger();
    EXPECT_TRUE(f1->isVisible());
    EXPECT_EQ(m_loaded, QStringList {u"F1=tpl"_s});

    // Open and wanted open: left exactly as it is.
    m_loaded.clear();
    // The same file a second time: F1 is already open, so its layout hook is not called and a
    // position changed since the first load would stay.
    item(u"mnuLoadTemplate"_s)->trigger();
    EXPECT_TRUE(m_loaded.isEmpty());

    write(file(u"f1.ini"_s), u"[F1]\nVisible=0\nDocked=0\n"_s);
    item(u"mnuLoadTemplate"_s)->trigger();
    EXPECT_FALSE(f1->isVisible());
}

TEST_F(DisplayTemplateTest, SavingOnClosingWritesTheTemplateKeysIntoTheSettingsFile)
{
    m_window->settings().Colors.Flash = 123;
    // A null sender stands for closing, which saves without a dialog into the program settings
    // file.
    templates().SaveTemplate(nullptr);
    const IniFile ini(settingsFile());
    EXPECT_EQ(ini.readInteger(u"Colors"_s, u"Flash"_s, 0), 123);
    EXPECT_TRUE(ini.valueExists(u"Application"_s, u"FontName"_s)); // closing writes the fonts
    EXPECT_TRUE(ini.valueExists(u"Telemetry"_s, u"BrakeThreshold"_s));
    EXPECT_TRUE(ini.valueExists(u"RelayServer"_s, u"Port"_s)); // the program settings came first

    // With Race Oval checked a save goes to its template.
    item(u"mnuRaceOval"_s)->setChecked(true);
    EXPECT_EQ(templates().presetFile(), file(u"vantrel_RaceOval.ini"_s));
}

TEST_F(DisplayTemplateTest, TheLoadReadsThePointsTable)
{
    // P3 is missing, so reading stops there: the table ends with a 0 in its place and P4 is not
    // taken. Index 0 is a filler, which puts P1 at index 1.
    write(QDir(DataFolder()).filePath(u"Points.txt"_s), u"[Points]\nP1=50\nP2=40\nP4=30\n"_s);
    m_window->loadTemplate(nullptr); // start-up: the program settings file
    EXPECT_EQ(templates().pointsTable(), (std::vector<int32_t> {0, 50, 40, 0}));
}

TEST_F(DisplayTemplateTest, ScoreboardsReuseTheFirstHiddenIndex)
{
    WindowOpenCommands &open = m_window->openCommands();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(open.OpenTimingWindow(), nullptr);
    // Closing leaves slot 1 in the list, so the next open fills that slot and the list stays at 3
    // instead of growing to 4. The window's name, its tag and the settings section it reads follow
    // the slot number.
    list(WindowFamily::Scoreboard)[1]->close();
    m_loaded.clear();
    QWidget *again = open.OpenTimingWindow();
    ASSERT_EQ(list(WindowFamily::Scoreboard).size(), 3u);
    EXPECT_EQ(again, list(WindowFamily::Scoreboard)[1].data());
    EXPECT_EQ(again->objectName(), u"F7_1"_s);
    EXPECT_EQ(WindowTag(again), 1);
    EXPECT_EQ(m_loaded, QStringList {u"TimingWindow_1=-"_s});
}

TEST_F(DisplayTemplateTest, WithRaceOvalCheckedANewScoreboardReadsTheRaceOvalTemplate)
{
    write(m_window->ProgramSettingsFileName(), u"[TimingWindow_0]\nId=settings\n"_s);
    write(TemplateFileFor(m_window->ProgramSettingsFileName(), u"mnuRaceOval"_s),
        u"[TimingWindow_0]\nId=oval\n"_s);
    item(u"mnuRaceOval"_s)->setChecked(true);
    m_loaded.clear();
    m_window->openCommands().OpenTimingWindow();
    EXPECT_EQ(m_loaded, QStringList {u"TimingWindow_0=oval"_s});
}

// A time card window as far as the main window's command sees it.
class StandInTimeCard : public TimeCardView
{
public:
    // The widget belongs to its Qt owner; this object keeps a plain pointer and does not delete
    // it, so cards.clear() in the test below leaves the widgets to the main window.
    StandInTimeCard(QWidget *owner, QStringList cars)
        : m_widget(standIn(owner))
    {
        m_state.visible = true;
        m_state.queryPrepared = true;
        m_state.liveUpdate = true;
        m_state.cars = std::move(cars);
        m_widget->show();
    }
    QWidget *widget() override { return m_widget; }
    TimeCardState state() const override { return m_state; }
    void refreshTimeCard() override { ++refills; }
    void refresh() override { ++refreshes; }
    void setLiveUpdate(bool on) override { m_state.liveUpdate = on; }
    void compare2Laps() override { ++compares; }

    TimeCardState m_state;
    QWidget *m_widget;
    int refills = 0;
    int refreshes = 0;
    int compares = 0;
};

TEST_F(DisplayTemplateTest, TimeCardCommands)
{
    std::vector<std::unique_ptr<StandInTimeCard>> cards;
    QStringList opened;
    TimeCardHooks hooks;
    // The views are listed in the order the cards were opened, so the last one is the newest. The
    // list is built afresh on each call and does not own the cards.
    hooks.windows = [&cards] {
        std::vector<TimeCardView *> views;
        for (const auto &card : cards)
            views.push_back(card.get());
        return views;
    };
    hooks.showTimeCard = [&](const QString &car) {
        opened.append(car);
        cards.push_back(std::make_unique<StandInTimeCard>(m_window.get(), QStringList {car}));
    };
    WindowOpenCommands &open = m_window->openCommands();
    open.setTimeCardHooks(hooks);
    m_window->settings().TeamCars = u"12,7"_s;

    // No card open, the box cancelled: the team car's card, the default answer.
    item(u"mnuTimeCard"_s)->trigger();
    // 12 is the first entry of the team cars 12,7, and the cancelled prompt falls back on it.
    EXPECT_EQ(m_prompts, QStringList {u"Time Card|Car Number to Display|12"_s});
    EXPECT_EQ(opened, QStringList {u"12"_s});

    // Two cards show car 5: the live refresh updates both.
    hooks.showTimeCard(u"5"_s);
    // The third card is added directly, after the hook call above made the second, so cards 1 and
    // 2 both show car 5 while card 0 shows car 12.
    cards.push_back(std::make_unique<StandInTimeCard>(m_window.get(), QStringList {u"5"_s}));
    open.addPendingTimeCardCar(u"5"_s);
    open.addPendingTimeCardCar(u"99"_s);
    // Both cards of car 5 are refreshed and that car leaves the pending list; car 99 has no open
    // card and stays pending.
    open.DisplayTimeCard(WindowOpenCommands::TimeCardSender::Other);
    EXPECT_EQ(cards[0]->refreshes, 0);
    EXPECT_EQ(cards[1]->refreshes, 1);
    EXPECT_EQ(cards[2]->refreshes, 1);
    EXPECT_EQ(open.pendingTimeCardCars(), QStringList {u"99"_s});

    // Compare 2 Laps works in the newest card, which stops following the live data.
    item(u"mnuCompare2Laps"_s)->trigger();
    EXPECT_EQ(cards.back()->compares, 1);
    EXPECT_FALSE(cards.back()->m_state.liveUpdate);

    cards.clear();
    opened.clear();
    item(u"mnuCompare2Laps"_s)->trigger();
    EXPECT_EQ(opened, QStringList {u"X"_s});
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->compares, 1);
}

// Each load says so once, before and after. The start-up loads the settings file; the demo race's
// first records (a race on a road course) make Layout > Auto load the race-road template, which
// the settings file stands in for while "_RaceRoad.ini" does not exist, so the first run of the
// demo announces the same file twice, and checks "Race Road" for the starts after it.
TEST_F(DisplayTemplateTest, StartupAndTheFeedsRaceEachAnnounceOneLoad)
{
    const QString settings = m_window->ProgramSettingsFileName();
    const QString loading = u"Loading Template "_s + settings + u'.';
    const QString loaded = u"Template "_s + settings + u" loaded."_s;
    // Counts the rows whose whole text matches, so a repeated announcement shows up as 2, which a
    // search for the first match would hide.
    const auto announced = [this](const QString &text) {
        const QListWidget *list = m_window->ui().lstAnnouncements;
        int count = 0;
        for (int row = 0; row < list->count(); ++row)
            count += list->item(row)->text() == text ? 1 : 0;
        return count;
    };
    EXPECT_EQ(announced(loading), 1);
    EXPECT_EQ(announced(loaded), 1);

    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QByteArray opening; // the server's version, the run, the track and its timing lines
    for (int line = 0; line < 4; ++line)
        opening += demo.readLine();
    LiveSession &live = m_window->session();
    // The bytes go into the input buffer and decodeBuffered decodes them within the call, so the
    // template load they cause has been announced by the time the checks below run.
    live.input().append(opening);
    live.decodeBuffered();
    EXPECT_TRUE(item(u"mnuRaceRoad"_s)->isChecked());
    EXPECT_EQ(announced(loading), 2);
    EXPECT_EQ(announced(loaded), 2);
    EXPECT_EQ(templates().lastLoadedFile(), settings);
}

} // namespace
} // namespace vantrel
