/*
 * Drives the bridge window inside the real main window, offline in a temporary folder, and checks
 * what reaches its controls, the module, the session's model, the database tables and the settings
 * file. The fixture builds that program before a test; the tests then find controls by object name
 * and click them, emit their signals or call the window's methods directly. Data comes in as rows
 * inserted by SQL, as bridge lines handed to a dispatcher or replayed from a log, and as a
 * connection to a fake bridge. File choices, prompts and messages go to handlers set by the tests,
 * so none waits for a person. Several tests rest on a Qt rule: click() emits clicked, while
 * setChecked() changes the state without it.
 */
#include "windows/tfrmtavrinmodule.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgedispatcher.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinhandlers.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinreplay.h"
#include "feed/displaytexts.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/eventwait.h"
#include "support/fakebridge.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program offline in a temporary folder with the bridge module made beside its live session
// and its window attached as the program's main file does it.
class TavrinWindow : public test::MainWindowTest
{
protected:
    // A fatal failure inside start() makes GoogleTest skip the test body, so the tests can use the
    // bridge pointer without checking it first.
    void SetUp() override { start(); }

    // Can run a second time after stop(): the temporary folder is kept, so the new program reads
    // the settings file the earlier one wrote. An ASSERT here leaves this function alone, not a
    // test that calls it from its body.
    void start()
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both handlers are set before the window is made, so a question or message raised while
        // it starts is answered here too.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        const ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        m_window = std::make_unique<TfrmMain>(env, MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        // The module works on the session owned by the main window, so the window has to exist
        // first. Its three folders lie in the temporary folder, which keeps databases and logs
        // away from real data.
        m_module = std::make_unique<TavrinModule>(m_window->session(),
            TavrinFolders {m_dir.filePath(u"db"_s), m_dir.filePath(u"defaultdb"_s),
                m_dir.filePath(u"logs"_s)});
        m_module->start({});
        // The same registry goes first to the attach call and then to the call that shows the
        // startup windows; the bridge window can be looked up by its name after both.
        WindowRegistry registry;
        AttachTavrinModule(*m_window, registry, *m_module);
        test::ShowWithStartupWindows(*m_window, registry);
        bridge = qobject_cast<TfrmTavrinModule *>(m_window->startupWindow(u"frmTavrinModule"_s));
        ASSERT_NE(bridge, nullptr);
    }

    // Ends the program in the middle of a test so that start() can build it anew. Deleting the
    // bridge window clears the QPointer, and the module goes last because the windows were
    // attached to it.
    void stop()
    {
        delete bridge;
        m_window->close();
        m_window.reset();
        m_module.reset();
    }

    void TearDown() override
    {
        // The worker uses the session's database, which goes with the main window.
        if (m_module)
            m_module->worker().stop();
        // Does nothing when the window is already gone: the QPointer is null then, and deleting
        // null is allowed.
        delete bridge;
        test::MainWindowTest::TearDown();
        m_module.reset();
    }

    // Searches the bridge window's whole object tree for a child with this name and this type. A
    // missing one is recorded as a failure with its name and returned as null, so a loop over
    // names reports all the missing ones in one run.
    template <typename T>
    T *control(const QString &name)
    {
        T *found = bridge->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Gives an empty text when there is no main window or the file can't be opened. A check that
    // something is absent therefore also holds while no settings file has been written.
    QString settingsText() const
    {
        QFile f(m_window ? m_window->ProgramSettingsFileName() : QString());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<TavrinModule> m_module;
    // Clears itself when the window is destroyed, whoever deletes it, which lets the tests ask
    // whether closing destroyed it or merely hid it.
    QPointer<TfrmTavrinModule> bridge;
};

TEST_F(TavrinWindow, OpensFromTheMenuOnSettingsWithEveryNamedControlAndClosingOnlyHides)
{
    m_window->menus().item(u"mnuTavrinBridge"_s)->trigger();
    ASSERT_TRUE(bridge->isVisible());
    EXPECT_TRUE(bridge->windowFlags() & Qt::WindowStaysOnTopHint);
    auto *pages = control<QTabWidget>(u"pgTavrin"_s);
    EXPECT_EQ(pages->currentWidget()->objectName(), u"tabSettings"_s);
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(control<QWidget>(u"tabOutput"_s))));
    // Looked up as plain QObject because the list mixes boxes, edits, tables, pages and a menu;
    // the test is for the name alone.
    for (const QString &name : {u"ckTavrinBridge"_s, u"edtBridgeAddress"_s, u"edtBridgePort"_s,
             u"ckTavrinBridge2"_s, u"edtBridgeAddress2"_s, u"edtBridgePort2"_s,
             u"ckTavrinServer"_s, u"edtTavrinServerAddress"_s, u"edtTavrinServerPort"_s,
             u"edtTavrinUserName"_s, u"edtTavrinPassword"_s, u"mnuShowBridge"_s,
             u"btnHideBridge"_s, u"ckAutoSeries"_s, u"ckProcessTavrin"_s, u"ckLiveRun"_s,
             u"ckBaseTelemetry"_s, u"ckTelevisionTelemetry"_s, u"ckTireTelemetry"_s,
             u"ckExtendedTelemetry"_s, u"ckLogTelemetry"_s, u"grpDatasets"_s, u"lstDataSets"_s,
             u"btnSendTavrinBridgeCommand"_s, u"edtBridgeCommand"_s, u"dbgEvents"_s,
             u"dbgRuns"_s, u"grpRuns"_s, u"btnRefresh"_s, u"cbxRefreshObject"_s,
             u"btnRefreshAll"_s, u"btnGetSectionTimes"_s, u"btnGetLineCrossings"_s,
             u"btnDefineTrack"_s, u"btnProcessTavrin"_s, u"mmoTavrinBridgeMessage"_s,
             u"ckDisplayTavrinLog"_s, u"dbgResults"_s, u"tabResults"_s, u"ckAutoRefresh"_s,
             u"ckUseQuery"_s, u"tabOutput"_s, u"StatusBar"_s, u"PopupMenu"_s})
        control<QObject>(name);
    // These must be actions, so the stricter type is asked for: a widget of the same name would
    // fail.
    for (const QString &name : {u"mnuSetTavrinDatabase"_s, u"mnuLoadReplay"_s,
             u"mnuPlayTavrin"_s, u"mnuCloseFile"_s, u"mnuSortTrack"_s, u"mnuVerboseLogging"_s,
             u"mnuMultiThread"_s, u"mnuResetTavrinMessageThread"_s, u"mnuRefreshDataSets"_s,
             u"mnuInstallkelvoTavrinBridge"_s, u"mnuConfigureTavrinBridge"_s,
             u"mnuShowOutput"_s})
        control<QAction>(name);
    EXPECT_EQ(control<QLineEdit>(u"edtTavrinPassword"_s)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(control<QComboBox>(u"cbxRefreshObject"_s)->currentText(), u"Select"_s);

    control<QAction>(u"mnuShowOutput"_s)->trigger();
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(control<QWidget>(u"tabOutput"_s))));
    // A mark left in the edit: finding it again after closing and reopening shows that the same
    // window came back with its contents, not a new one.
    control<QLineEdit>(u"edtBridgeCommand"_s)->setText(u"$SHOW"_s);
    bridge->close();
    EXPECT_FALSE(bridge->isVisible());
    ASSERT_FALSE(bridge.isNull());
    m_window->menus().item(u"mnuTavrinBridge"_s)->trigger();
    EXPECT_TRUE(bridge->isVisible());
    EXPECT_EQ(control<QLineEdit>(u"edtBridgeCommand"_s)->text(), u"$SHOW"_s);

    // The hook is tested before it is called. Without one, the checks below see a default state.
    const WindowTitleState title = m_window->hooks().bridgeTitleState
        ? [&] { WindowTitleState s; m_window->hooks().bridgeTitleState(*m_window, s); return s; }()
        : WindowTitleState {};
    EXPECT_TRUE(title.BridgeExists);
    EXPECT_FALSE(title.BridgeConnected);
}

// "Sort Track" rebuilds the track's timing model with the distances the sections give: a line
// placed at 900 m that a half-mile section from the control line ends at moves to 804.672 m.
TEST_F(TavrinWindow, SortTrackRecalculatesTheLineDistancesFromTheSections)
{
    SessionModel &model = m_window->session().model();
    {
        // Held for this block only, so the lock is free again when the menu action runs on this
        // same thread.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        model.BlendLine.clear();
        model.TrackData.TrackLength = 2.0;
        model.TrackData.ControlLine = u"SF"_s;
        model.TrackData.PitControlLine = u"SFP"_s;
        model.LiveSessionInfo.TimeUnit = 1;
        for (const auto &[name, metres] : {std::pair {u"SF"_s, 0.0}, std::pair {u"T1"_s, 900.0}}) {
            TTimeLine line;
            line.Name = name;
            line.LapDistance = metres;
            model.TrackData.TimeLines.append(line);
        }
        TSectionData section;
        section.Name = u"S1"_s;
        section.Length = 0.5;
        section.StartLine = u"SF"_s;
        section.EndLine = u"T1"_s;
        // Both distances start at -1, a place neither line has, so the section brings just its
        // length and its two line names to the calculation.
        section.StartDistance = -1.0;
        section.EndDistance = -1.0;
        model.TrackData.SectionList.append(section);
    }
    control<QAction>(u"mnuSortTrack"_s)->trigger();
    // Taken again because the model is read from here to the end of the test.
    const QMutexLocker lock(&m_window->session().input().InputLock);
    const int32_t t1 = FindOrAddTimeLine(model, u"T1"_s, false);
    // Guards the index used on the next line: a negative result would reach outside the list.
    ASSERT_GE(t1, 0);
    // The start line stands at 0 and the section is 0.5 mile long: 0 + 0.5 x 1609.344 m = 804.672
    // m, in place of the 900 m entered above.
    EXPECT_DOUBLE_EQ(model.TrackData.TimeLines[t1].LapDistance, 804.672);
}

// "Define Track" builds the track from the layout the bridge sent, in the order of its "Track"
// sequence, and the session file's sections follow: each Section object filed its row as it came,
// the definition numbers the rows by the sections' places, as a restore reads them back.
TEST_F(TavrinWindow, DefineTrackNumbersTheSessionFilesSectionsByTheirPlaces)
{
    LiveSession &live = m_window->session();
    {
        const QMutexLocker lock(&live.input().InputLock);
        live.model().LiveSessionInfo.SessionCode = u"R1"_s;
        live.model().LiveSessionInfo.TimeUnit = 1;
    }
    ASSERT_TRUE(live.database().isOpen());
    // Lines are handed straight to the dispatcher, with no bridge connected and no worker to wait
    // for, so their effect on the table can be read right after the loop.
    TavrinDispatcher dispatcher {*m_module, TavrinObjectHandlers(*m_module)};
    WindowWork work;
    const QString prefix = u"*Sim.Timing."_s;
    // The sequence puts segment 31 first and 32 second. Segment 31 runs from loop 1 to loop 2 as
    // S1 does, and 32 from loop 2 back to loop 1 as S2 does, so the track order is S1, S2 although
    // S2 arrives first.
    for (const QString &line : {
             uR"(Loop:{"Id":1,"Name":"SF","Order":1,"DistanceFromSF":0,"IsInPit":false})"_s,
             uR"(Loop:{"Id":2,"Name":"T1","Order":2,"DistanceFromSF":0.5,"IsInPit":false})"_s,
             // The lap's second section first.
             uR"(Section:{"Id":2,"TrackSolutionId":11,"Name":"S2","EntryLoopId":2,"ExitLoopId":1,)"
             uR"("Length":1.5,"Order":2,"LapSection":true,"UseSpeed":false})"_s,
             uR"(Section:{"Id":1,"TrackSolutionId":11,"Name":"S1","EntryLoopId":1,"ExitLoopId":2,)"
             uR"("Length":0.5,"Order":1,"LapSection":true,"UseSpeed":false})"_s,
             uR"(Segment:{"Id":31,"TrackId":2,"EntryLoopId":1,"ExitLoopId":2})"_s,
             uR"(Segment:{"Id":32,"TrackId":2,"EntryLoopId":2,"ExitLoopId":1})"_s,
             uR"(Sequence:{"Id":1,"TrackSolutionId":11,"Name":"Track","SegmentOrder":{"31":1,"32":2}})"_s,
         })
        dispatcher.handleLine(prefix + line, {.mainThread = true}, work);
    QSqlQuery rows(live.database().connection());
    // Runs the query afresh at each call and gives one text per row in the form "ID Name Length
    // Start-End". Sorting by rowid shows the order in which the table holds the rows, apart from
    // the ID column. "End" is quoted because END is an SQL keyword.
    const auto sections = [&rows] {
        EXPECT_TRUE(rows.exec(
            u"SELECT ID, Name, Length, Start, \"End\" FROM SectionInfo ORDER BY rowid"_s));
        QStringList found;
        while (rows.next()) {
            found << u"%1 %2 %3 %4-%5"_s.arg(rows.value(0).toString(), rows.value(1).toString(),
                rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toString());
        }
        return found;
    };
    // Numbered by arrival: S2 came first and has 0. The lengths are stored in inches, at 63360 to
    // the mile: 1.5 x 63360 = 95040 and 0.5 x 63360 = 31680.
    EXPECT_EQ(sections().join(u", "_s).toStdString(), "0 S2 95040 T1-SF, 1 S1 31680 SF-T1");

    // The solution comes in its own pass in the program; here the button defines the track.
    dispatcher.handleLine(prefix
            + uR"(TrackSolution:{"Id":11,"TrackId":2,"Length":2.0,"Active":true,"LapCounter":[1]})"_s,
        {.mainThread = true}, work);
    control<QPushButton>(u"btnDefineTrack"_s)->click();
    // S1 now has ID 0 and also stands first by rowid, while both lengths and line names are as
    // before.
    EXPECT_EQ(sections().join(u", "_s).toStdString(), "0 S1 31680 SF-T1, 1 S2 95040 T1-SF");
    EXPECT_TRUE(test::SaveImageToLookAt(bridge->grab().toImage(), u"bridge-define-track.png"_s));
    // Locked only after the click, so the button's handler doesn't run while this thread holds the
    // lock.
    const QMutexLocker lock(&live.input().InputLock);
    ASSERT_EQ(live.model().TrackData.SectionList.length(), 2);
    EXPECT_EQ(live.model().TrackData.SectionList[0].Name, u"S1"_s);
}

TEST_F(TavrinWindow, SettingsRoundTripWithoutThePasswordAndWithoutRunningHandlers)
{
    auto *bridgeBox = control<QCheckBox>(u"ckTavrinBridge"_s);
    // Changes the state without emitting clicked, so the box is saved as checked although no
    // connection was asked for here.
    bridgeBox->setChecked(true);
    control<QCheckBox>(u"ckLiveRun"_s)->setChecked(false);
    control<QLineEdit>(u"edtBridgeAddress"_s)->setText(u"bridgehost"_s);
    control<QLineEdit>(u"edtTavrinPassword"_s)->setText(u"s3cret-pass"_s);
    control<QLineEdit>(u"edtTavrinPassword"_s)->setModified(true); // as typing leaves it
    // Emitted by hand because setting the text in code moves no focus and presses no key, the two
    // things that make Qt send this signal.
    emit control<QLineEdit>(u"edtTavrinPassword"_s)->editingFinished();
    auto *server = control<QComboBox>(u"edtTavrinServerAddress"_s);
    // Two entries make the saved list need a separator: the settings hold it as one value, with
    // the <CRLF> mark looked for below.
    server->addItem(u"10.1.1.2"_s);
    server->addItem(u"10.1.1.1"_s);
    server->setCurrentText(u"10.1.1.1"_s);
    control<QComboBox>(u"cbxRefreshObject"_s)->addItem(u"Lap"_s);
    control<QComboBox>(u"cbxRefreshObject"_s)->setCurrentText(u"Telemetry"_s);
    control<QAction>(u"mnuMultiThread"_s)->setChecked(false);
    m_window->saveProgramSettings(); // the bridge's section is its last step
    const QString text = settingsText();
    EXPECT_TRUE(text.contains(u"[frmTavrinModule]"_s));
    // Read at creation from the then empty server box; nothing else changes it.
    EXPECT_TRUE(text.contains(u"TavrinMainIP=\n"_s) || text.contains(u"TavrinMainIP=\r\n"_s));
    EXPECT_TRUE(text.contains(u"DatabaseFilename="_s));
    EXPECT_TRUE(text.contains(u"edtTavrinServerAddress_Items="_s));
    EXPECT_TRUE(text.contains(u"<CRLF>"_s));
    // Neither the password's plain text nor its control's name may stand in the file, yet the
    // restarted window shows the password again further down.
    EXPECT_FALSE(text.contains(u"s3cret-pass"_s));
    EXPECT_FALSE(text.contains(u"edtTavrinPassword"_s));

    // From here on the program is a new one on the same folder; what the checks find was read
    // back, not left in memory.
    stop();
    start();
    EXPECT_TRUE(control<QCheckBox>(u"ckTavrinBridge"_s)->isChecked());
    // Restored without its click: the address stays editable until the bridge connects, and
    // the bridge is wanted, so the status timer's retry connects it.
    EXPECT_TRUE(control<QLineEdit>(u"edtBridgeAddress"_s)->isEnabled());
    EXPECT_TRUE(m_module->client().checked(0));
    EXPECT_FALSE(m_module->client().checked(1));
    EXPECT_FALSE(control<QCheckBox>(u"ckLiveRun"_s)->isChecked());
    EXPECT_FALSE(m_module->overrideRun);
    EXPECT_FALSE(control<QAction>(u"mnuMultiThread"_s)->isChecked());
    // Restoring unchecks the menu item without running its handler, so the module's flag stays
    // false. Triggering the item is what moves a running worker to the main thread, as the
    // connection test shows.
    EXPECT_FALSE(m_module->mainThread);
    EXPECT_EQ(control<QLineEdit>(u"edtBridgeAddress"_s)->text(), u"bridgehost"_s);
    EXPECT_EQ(control<QComboBox>(u"edtTavrinServerAddress"_s)->currentText(), u"10.1.1.1"_s);
    EXPECT_EQ(control<QComboBox>(u"cbxRefreshObject"_s)->findText(u"Lap"_s) >= 0, true);
    // Typed, not in its list: kept as typed.
    EXPECT_EQ(control<QComboBox>(u"cbxRefreshObject"_s)->currentText(), u"Telemetry"_s);
    EXPECT_EQ(control<QLineEdit>(u"edtTavrinPassword"_s)->text(), u"s3cret-pass"_s);
    EXPECT_EQ(m_module->settings.TavrinReplayPause, 10);
}

TEST_F(TavrinWindow, ServerAddressJoinsItsListOnLeavingAndOnCloseUpOnce)
{
    auto *server = control<QComboBox>(u"edtTavrinServerAddress"_s);
    server->setCurrentText(u"10.1.1.7"_s);
    // Stands for leaving the box: the signal comes from the line edit inside the combo box, which
    // is where the typing happens.
    emit server->lineEdit()->editingFinished();
    EXPECT_EQ(server->count(), 1);
    EXPECT_EQ(server->itemText(0), u"10.1.1.7"_s);

    server->setCurrentText(u"10.1.1.8"_s);
    server->hidePopup();
    server->setCurrentText(u"10.1.1.7"_s);
    server->hidePopup();
    server->setCurrentText(QString());
    emit server->lineEdit()->editingFinished();
    EXPECT_EQ(server->count(), 2);
    EXPECT_EQ(server->itemText(1), u"10.1.1.8"_s);
}

TEST_F(TavrinWindow, SetDatabaseBuildsTheFileAndWritesItsNameAtOnceCancelledNothingChanges)
{
    const QString before = m_module->database().fileName();
    // Takes the place of the file dialog; an empty name means the choice was cancelled.
    bridge->askDatabaseFile = [](const QString &) { return QString(); };
    EXPECT_FALSE(bridge->setSetTavrinDatabasefilename(true));
    EXPECT_EQ(m_module->database().fileName(), before);
    EXPECT_FALSE(settingsText().contains(u"DatabaseFilename"_s));

    // The test doesn't create the "chosen" folder, so the name points to a place that doesn't
    // exist before the call.
    const QString chosen = m_dir.filePath(u"chosen/other.db"_s);
    bridge->askDatabaseFile = [&](const QString &) { return chosen; };
    EXPECT_TRUE(bridge->setSetTavrinDatabasefilename(true));
    EXPECT_TRUE(m_module->database().isOpen());
    // Read straight from the file with no saveProgramSettings() in between, which is what proves
    // that the name is written at once.
    EXPECT_EQ(IniFile(m_window->ProgramSettingsFileName())
                  .readString(u"frmTavrinModule"_s, u"DatabaseFilename"_s, {}),
        chosen);
    QSqlQuery count(m_module->database().connection());
    ASSERT_TRUE(count.exec(u"SELECT count(*) FROM sqlite_master WHERE type = 'table'"_s));
    ASSERT_TRUE(count.next());
    // Counts the rows of type table in SQLite's own catalogue, so adding a table to the schema or
    // dropping one changes this number.
    EXPECT_EQ(count.value(0).toInt(), 27);
}

TEST_F(TavrinWindow, ShowsTheThreeTablesFilledWithOnlyTheEventName)
{
    const QSqlDatabase db = m_module->database().connection();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(u"INSERT INTO Event (Id, TrackId, SeriesId, Name, Round) VALUES "
                       "(1, 3, 1, 'Spring Classic', 2), (2, 3, 1, 'Harbour 200', 3)"_s));
    ASSERT_TRUE(q.exec(u"INSERT INTO Run (Id, Name, Preamble, RunType, EventId, Active) VALUES "
                       "(11, 'Practice 1', 'P1', 1, 1, 0), (12, 'Race', 'R', 3, 1, 1)"_s));
    // The first arg() fills both %1 places, Id and Rank. For i = 1 the row is Id 1, car '7', rank
    // 1, 59 laps and a best lap of 4013456.
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(q.exec(u"INSERT INTO Results (Id, RunId, CarNo, Rank, Laps, BestLapTime, "
                           "Status) VALUES (%1, 12, '%2', %1, %3, %4, 'Running')"_s.arg(i)
                               .arg(i * 7)
                               .arg(60 - i)
                               .arg(4012345 + i * 1111)));
    }
    // The rows were written by plain SQL behind the window's back, so the grids have to be told to
    // read them.
    bridge->RefreshGrids();
    // Shown before the widths are compared, so that the table and its viewport have been laid out.
    m_window->menus().item(u"mnuTavrinBridge"_s)->trigger();
    auto *events = control<QTableView>(u"dbgEvents"_s);
    ASSERT_NE(events->model(), nullptr);
    EXPECT_EQ(events->model()->rowCount(), 2);
    // Counts the columns left visible. The one that remains must be headed Name and be at least as
    // wide as the viewport, so it leaves no empty strip beside it.
    int visible = 0;
    for (int c = 0; c < events->model()->columnCount(); ++c) {
        if (!events->isColumnHidden(c)) {
            ++visible;
            EXPECT_EQ(events->model()->headerData(c, Qt::Horizontal).toString(), u"Name"_s);
            EXPECT_GE(events->columnWidth(c), events->viewport()->width());
        }
    }
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(control<QTableView>(u"dbgRuns"_s)->model()->rowCount(), 2);
    EXPECT_EQ(control<QTableView>(u"dbgResults"_s)->model()->rowCount(), 6);
    EXPECT_TRUE(test::SaveImageToLookAt(bridge->grab().toImage(), u"tavrin-settings.png"_s));
    control<QTabWidget>(u"pgTavrin"_s)->setCurrentIndex(1);
    EXPECT_TRUE(test::SaveImageToLookAt(bridge->grab().toImage(), u"tavrin-results.png"_s));
}

TEST_F(TavrinWindow, TheBoxesAndButtonsDriveTheBridgeConnection)
{
    // The status tick would put the module's state into the caption this test reads.
    control<QTimer>(u"tmrStatus"_s)->stop();
    // Listens on a port of its own, which the port edit takes over below, and keeps the commands
    // it receives in order.
    test::FakeBridge fake;
    control<QLineEdit>(u"edtBridgeAddress"_s)->setText(u"LOCALHOST"_s);
    control<QLineEdit>(u"edtBridgePort"_s)->setText(fake.portText());
    // A real click, not setChecked(), because it is the box's click that starts the connection.
    control<QCheckBox>(u"ckTavrinBridge"_s)->click();
    // The commands arrive through the event loop, so the test waits for them. Connecting sends 22,
    // beginning with $DATASETS and ending with $REFRESH PITSTOP; a further command sent on
    // connecting changes this count and the two places below that build on it.
    ASSERT_TRUE(test::waitFor([&] { return fake.commands().size() >= 22; }));
    EXPECT_EQ(fake.commands().first(), u"$DATASETS"_s);
    EXPECT_EQ(fake.commands().last(), u"$REFRESH PITSTOP"_s);
    EXPECT_FALSE(control<QLineEdit>(u"edtBridgeAddress"_s)->isEnabled());
    EXPECT_EQ(bridge->windowTitle(), u"Tavrin Bridge - Thread Started."_s);
    EXPECT_TRUE(m_module->worker().isActive());

    control<QPushButton>(u"btnRefreshAll"_s)->click();
    control<QPushButton>(u"btnGetLineCrossings"_s)->click();
    control<QLineEdit>(u"edtBridgeCommand"_s)->setText(u"$HEARTBEAT"_s);
    control<QPushButton>(u"btnSendTavrinBridgeCommand"_s)->click();
    // The 22 commands from connecting plus one for each of the three buttons make 25; mid(22) then
    // leaves just these three, in the order they were clicked.
    ASSERT_TRUE(test::waitFor([&] { return fake.commands().size() >= 25; }));
    EXPECT_EQ(fake.commands().mid(22),
        QStringList({u"$REFRESH"_s, u"$REFRESH LINECROSSING"_s, u"$HEARTBEAT"_s}));

    // MultiThread switched off: the running worker goes on in the main-thread form.
    control<QAction>(u"mnuMultiThread"_s)->trigger();
    EXPECT_TRUE(m_module->worker().isActive());
    EXPECT_TRUE(m_module->worker().mainThread());

    control<QCheckBox>(u"ckTavrinBridge"_s)->click();
    EXPECT_TRUE(control<QLineEdit>(u"edtBridgeAddress"_s)->isEnabled());
    // The address can be edited again at once, but the worker ends later, so its end is waited for
    // instead of checked directly.
    ASSERT_TRUE(test::waitFor([&] { return !m_module->worker().isActive(); }));
}

TEST_F(TavrinWindow, ConfigureMasksThePasswordAndInstallWithoutAnAddressSaysSo)
{
    std::vector<TextPrompt> prompts;
    // Records each prompt and answers the user name alone; nullopt cancels the rest. That five
    // prompts are still recorded shows that a cancelled one doesn't end the series.
    SetTextPromptHandler([&](const TextPrompt &prompt) -> std::optional<QString> {
        prompts.push_back(prompt);
        return prompt.prompt == u"Tavrin User Name"_s ? std::optional<QString>(u"crew"_s)
                                                       : std::nullopt;
    });
    control<QAction>(u"mnuConfigureTavrinBridge"_s)->trigger();
    // Removed at once because the handler refers to the local list of prompts. The message handler
    // below is replaced for the same reason.
    SetTextPromptHandler({});
    ASSERT_EQ(prompts.size(), 5u);
    EXPECT_EQ(prompts[0].title, u"Configure Tavrin Server Settings"_s);
    EXPECT_EQ(prompts[4].prompt, u"Tavrin Password"_s);
    EXPECT_TRUE(prompts[4].masked);
    EXPECT_FALSE(prompts[3].masked);
    EXPECT_EQ(control<QLineEdit>(u"edtTavrinUserName"_s)->text(), u"crew"_s);
    // The name has to reach the client's settings as well as the edit that shows it.
    EXPECT_EQ(m_module->client().controls.userName, u"crew"_s);

    QStringList messages;
    SetUserMessageHandler([&](UserMessageKind, const QString &text) { messages << text; });
    bool done = false;
    bridge->InstallkelvoTavrinBridge([&] { done = true; });
    SetUserMessageHandler([](UserMessageKind, const QString &) {});
    // Checked with no waiting: when no address is set, the callback has already run by the time
    // the call returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(messages,
        QStringList {u"kelvoTavrinBridge.exe not installed. No address is set for the bridge "
                     "program's archive."_s});
}


TEST_F(TavrinWindow, EventAndRunClicksFilterRunsAndResults)
{
    QSqlQuery q(m_module->database().connection());
    ASSERT_TRUE(q.exec(u"INSERT INTO Event (Id, Name) VALUES (1, 'Spring'), (2, 'Harbour')"_s));
    // The start times run against the Ids: 50 for Other, 100 for Early and 900 for Late, so an
    // order by Id would not pass for the order by start time.
    ASSERT_TRUE(q.exec(u"INSERT INTO Run (Id, Name, EventId, ElapsedStartTime, "
                       "CurrentFlagState) VALUES (11, 'Late', 1, 900, 4), (12, 'Early', 1, 100, "
                       "0), (13, 'Other', 2, 50, 0)"_s));
    // Equal ranks: the table order breaks them by TotalTime, the query leaves them by Id.
    ASSERT_TRUE(q.exec(u"INSERT INTO Results (Id, RunId, CarNo, Rank, TotalTime) VALUES "
                       "(1, 11, 'A', 2, 5), (2, 11, 'B', 1, 9), (3, 11, 'C', 1, 3), "
                       "(4, 12, 'D', 1, 1)"_s));
    bridge->RefreshGrids();
    auto *events = control<QTableView>(u"dbgEvents"_s);
    auto *runs = control<QTableView>(u"dbgRuns"_s);
    auto *results = control<QTableView>(u"dbgResults"_s);
    // Gives one column's texts from top to bottom, so a single comparison checks both which rows
    // are shown and their order.
    auto column = [](QTableView *grid, int c) {
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            texts << grid->model()->index(r, c).data().toString();
        return texts;
    };
    // No event chosen: every run in start order; a click on no run changes nothing.
    EXPECT_EQ(column(runs, 1), QStringList({u"Other"_s, u"Early"_s, u"Late"_s}));
    bridge->SelectRun();
    EXPECT_EQ(results->model()->rowCount(), 4);

    // Choosing a row in code doesn't click it, so the method behind the click is called by hand
    // afterwards.
    events->setCurrentIndex(events->model()->index(0, 0));
    bridge->SelectEvent();
    EXPECT_EQ(column(runs, 1), QStringList({u"Early"_s, u"Late"_s}));
    // Row 1 is Late, run 11, because the runs of event 1 are sorted by start time with Early
    // first.
    runs->setCurrentIndex(runs->model()->index(1, 0));
    bridge->SelectRun();
    const int carNo = 3;
    // C and B share rank 1; C comes first with a total time of 3 against 9, and A follows with
    // rank 2. Run 12's car D is filtered out.
    EXPECT_EQ(column(results, carNo), QStringList({u"C"_s, u"B"_s, u"A"_s}));
    // Shows the CurrentFlagState of the chosen run, which is 4 for run 11.
    EXPECT_EQ(control<QLabel>(u"dbtFlag"_s)->text(), u"4"_s);

    control<QCheckBox>(u"ckUseQuery"_s)->click();
    // The same three rows by rank and then Id: B has Id 2 and C has Id 3, so the two change
    // places.
    EXPECT_EQ(column(results, carNo), QStringList({u"B"_s, u"C"_s, u"A"_s}));
    control<QCheckBox>(u"ckUseQuery"_s)->click();
    EXPECT_EQ(column(results, carNo), QStringList({u"C"_s, u"B"_s, u"A"_s}));
}

TEST_F(TavrinWindow, OutputPageSwitchesTheFeedServersAndTheStatusTickFollowsTheBoxes)
{
    for (const auto &[name, text] : {std::pair {u"edtMLPServerIP"_s, u"0.0.0.0"_s},
             std::pair {u"edtMLPServerPort"_s, u"50003"_s},
             std::pair {u"edteValoServerIP"_s, u"0.0.0.0"_s},
             std::pair {u"edteValoServerPort"_s, u"50001"_s}})
        EXPECT_EQ(control<QLineEdit>(name)->text(), text) << name.toStdString();
    for (const QString &name : {u"ckMLP"_s, u"ckP"_s, u"ckRefreshE"_s, u"ckH"_s,
             u"ckMavHeartbeat"_s, u"ckeValoServer"_s})
        EXPECT_FALSE(control<QCheckBox>(name)->isChecked()) << name.toStdString();
    // Qt counts in milliseconds: 5 seconds for the status, 30 for the refresh and 1 for the
    // heartbeat.
    EXPECT_EQ(control<QTimer>(u"tmrStatus"_s)->interval(), 5000);
    EXPECT_EQ(control<QTimer>(u"tmrRefresh"_s)->interval(), 30000);
    EXPECT_EQ(control<QTimer>(u"tmrHeartbeat"_s)->interval(), 1000);

    control<QLineEdit>(u"edtMLPServerIP"_s)->setText(u"127.0.0.1"_s);
    // Port 0 lets the system pick a free port, so the test can't collide with a program that
    // already uses the default one.
    control<QLineEdit>(u"edtMLPServerPort"_s)->setText(u"0"_s);
    control<QCheckBox>(u"ckMLP"_s)->click();
    EXPECT_TRUE(m_module->MLPServer().isListening());
    // The box turned off without its click: the next status tick closes the server.
    control<QCheckBox>(u"ckMLP"_s)->setChecked(false);
    EXPECT_TRUE(m_module->MLPServer().isListening());
    // Called directly instead of waiting five seconds for the timer.
    bridge->tmrStatusTimer();
    EXPECT_FALSE(m_module->MLPServer().isListening());

    control<QLineEdit>(u"edteValoServerIP"_s)->setText(u"127.0.0.1"_s);
    control<QLineEdit>(u"edteValoServerPort"_s)->setText(u"0"_s);
    // The opposite direction: a box turned on without its click has its server opened by the tick.
    control<QCheckBox>(u"ckeValoServer"_s)->setChecked(true);
    bridge->tmrStatusTimer();
    EXPECT_TRUE(m_module->eValoServer().isListening());
    EXPECT_EQ(bridge->windowTitle(),
        u"Tavrin Module - Thread not active. Loop Enabled.(MultiThreaded) Active RunId:0"_s);
    EXPECT_EQ(control<QGroupBox>(u"grpDatasets"_s)->title(), u"Datasets (0)"_s);
    bridge->show();
    control<QAction>(u"mnuShowOutput"_s)->trigger();
    control<QTabWidget>(u"pgTavrin"_s)->setCurrentWidget(control<QWidget>(u"tabOutput"_s));
    EXPECT_TRUE(test::SaveImageToLookAt(bridge->grab().toImage(), u"tavrin-output.png"_s));
}

TEST_F(TavrinWindow, AReplayFillsMemoQueueAndProgressAndItsEndResetsTheMenu)
{
    QByteArray log = "--- Tavrin Bridge Client - 2024-05-01 8:00:00 ---\r\n";
    // Flag i is stamped at second 10 + i, from 8:00:11 to 8:00:50, so a line's time tells which
    // flag it is.
    for (int i = 1; i <= 40; ++i)
        log += "2024-05-01 8:00:" + QByteArray::number(10 + i) + ".250  - *Tavrin.Flag:{\"Id\":"
            + QByteArray::number(i) + ",\"RunId\":3,\"FlagState\":0}\r\n";
    const QString file = m_dir.filePath(u"Tavrin_2024-05-01.log"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(log);
    }
    bridge->askReplayFile = [file] { return file; };
    m_window->menus().item(u"mnuTavrinBridge"_s)->trigger();
    control<QCheckBox>(u"ckDisplayTavrinLog"_s)->setChecked(true);
    // With a minute between steps the replay's own timer doesn't get in between the calls below,
    // which keeps the number of steps exact.
    bridge->replay().setPause(60000); // the test steps the replay itself

    auto *load = control<QAction>(u"mnuLoadReplay"_s);
    auto *play = control<QAction>(u"mnuPlayTavrin"_s);
    auto *close = control<QAction>(u"mnuCloseFile"_s);
    load->trigger();
    EXPECT_EQ(load->text(), u"Close File: Tavrin_2024-05-01.log"_s);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    play->trigger();
    EXPECT_EQ(play->text(), u"Pause"_s);
    EXPECT_TRUE(play->isChecked());
    for (int i = 0; i < 20; ++i)
        bridge->replay().step();
    auto *memo = control<QPlainTextEdit>(u"mmoTavrinBridgeMessage"_s);
    // After twenty steps the top line is flag 20, at second 10 + 20 = 30: the memo has the newest
    // line first.
    EXPECT_TRUE(memo->toPlainText().startsWith(u"2024-05-01 8:00:30.250  - *Tavrin.Flag:"_s))
        << memo->toPlainText().toStdString();
    // Direct children only, so labels nested inside other widgets of the status bar don't shift
    // the positions used below.
    const QList<QLabel *> panels
        = control<QStatusBar>(u"StatusBar"_s)->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    EXPECT_FALSE(panels.at(0)->text().isEmpty());
    EXPECT_TRUE(panels.at(1)->text().endsWith(u'%')) << panels.at(1)->text().toStdString();
    // The replay has the worker running although no bridge is connected.
    EXPECT_TRUE(m_module->worker().isActive());
    EXPECT_TRUE(test::SaveImageToLookAt(bridge->grab().toImage(), u"tavrin-replay.png"_s));

    // Paused, then played to the end.
    play->trigger();
    EXPECT_EQ(play->text(), u"Play"_s);
    // With no pause between lines the remaining flags play by themselves, so the test only has to
    // wait for the end, which it recognises by Close File being disabled.
    bridge->replay().setPause(0);
    play->trigger();
    ASSERT_TRUE(test::waitFor([&] { return !close->isEnabled(); }));
    EXPECT_EQ(load->text(), u"Load Replay"_s);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(play->isChecked());
    EXPECT_EQ(play->text(), u"Play"_s);
    // The progress stays at its final value after the file is closed; it is not cleared with the
    // menu.
    EXPECT_TRUE(panels.at(1)->text().endsWith(u"100.0%"_s)) << panels.at(1)->text().toStdString();
}

} // namespace
} // namespace vantrel
