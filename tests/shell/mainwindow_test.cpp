#include "shell/mainwindow.h"

#include "feed/displayrefresh.h"
#include "feed/inputthread.h"
#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"
#include "feed/timegear.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/qerltimer.h"
#include "replayer.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "shell/alertwindow.h"
#include "shell/mainmenus.h"
#include "shell/restorecommand.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowframe.h"
#include "shell/windowregistry.h"
#include "support/eventwait.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::waitFor;

const QString Title = u"CORVO Brenn Vantrel T&S Analysis Module"_s;

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A program installed in a temporary folder: its data folder is that folder unless a test says
// otherwise. Every question is answered here; none may reach a dialog.
class MainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetQuestionHandler([this](const Question &question) {
            questions.append(question.text);
            return question.text == u"Save Settings"_s ? saveAnswer : QuestionAnswer::Yes;
        });
        SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(); });
        SetOpenFileHandler([](const OpenFilePrompt &) { return std::optional<QString>(); });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
    }

    void TearDown() override
    {
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetOpenFileHandler({});
        SetUserMessageHandler({});
    }

    QString data() const { return dir.path() + u'/'; }
    QString settingsFile() const { return data() + u"vantrel.ini"_s; }

    ProgramEnvironment environment(const QStringList &parameters = {u"-OFFLINE"_s}) const
    {
        ProgramEnvironment result;
        result.title = Title;
        result.location.programFile = data() + u"vantrel"_s;
        result.location.perUserFolder = data() + u"user"_s;
        result.location.versionText = u"4.1.0.12"_s;
        result.location.registryFile = data() + u"registry.ini"_s;
        result.arguments = QStringList {result.location.programFile} + parameters;
        return result;
    }

    // Creates the main window and the start-up windows as the program does, and shows it.
    std::unique_ptr<TfrmMain> start(const ProgramEnvironment &env)
    {
        auto window = std::make_unique<TfrmMain>(env, hooks);
        EXPECT_TRUE(window->DataFolderUsable());
        WindowRegistry registry;
        registry.registerWindow(u"TfrmAlert"_s, [](QWidget *main) { return new TfrmAlert(main); });
        window->setStartupWindows(registry.createStartupWindows(window.get()));
        window->show();
        return window;
    }

    void addCar(TfrmMain &window, const QString &number)
    {
        SessionModel &model = window.session().model();
        const QMutexLocker lock(&window.session().input().InputLock);
        TCompetitorInfo car;
        car.Number = number;
        car.DisplayNumber = number;
        model.LiveCompetitors.append(car);
    }

    QTemporaryDir dir;
    MainWindowHooks hooks;
    QStringList questions;
    QuestionAnswer saveAnswer = QuestionAnswer::No;
};

TEST_F(MainWindowTest, StartUpCreatesTheWindowsInOrderAndShowsTheBanner)
{
    auto window = start(environment());
    EXPECT_EQ(window->objectName(), u"frmMain"_s);
    EXPECT_EQ(window->windowTitle(), Title + u" - Vantrel 4.1.0.12"_s);

    const QStringList &order = WindowRegistry::StartupOrder();
    ASSERT_EQ(order.size(), 34);
    const auto children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QStringList created;
    for (QWidget *child : children) {
        if (child->isWindow() && !qobject_cast<QMenu *>(child))
            created.append(child->objectName());
    }
    QStringList expected;
    for (const QString &className : order)
        expected.append(WindowRegistry::FormName(className));
    EXPECT_EQ(created, expected);
    auto *frame = qobject_cast<WindowFrame *>(window->startupWindow(u"F7"_s));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->className(), u"TF7"_s);
    EXPECT_FALSE(frame->isVisible());

    TfrmAlert *alert = window->alertWindow();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->txtAlert()->text(), Title + u" 4.1.0.12"_s);
    EXPECT_EQ(alert->Timer()->interval(), 10000);
    EXPECT_TRUE(window->tmrProcessInput().enabled());
    EXPECT_EQ(window->tmrProcessInput().interval(), 125U);

    const ArrayOfHeatMap &heat = window->HeatMap();
    const double thresholds[]
        = {-100.0, -10.0, -5.0, -2.0, -1.0, -0.5, -1e-7, 0.0, 0.5, 1.0, 2.0, 5.0, 10.0, 100.0};
    const TColor colours[] = {255, 17919, 36095, 42495, 55295, 65535, 8388736, 10025880, 3329330,
        65280, 8388352, 10156544, 32768, 25600};
    ASSERT_EQ(heat.length(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(heat[i].Threshold, thresholds[i]) << i;
        EXPECT_EQ(heat[i].Color, colours[i]) << i;
    }
    // "-OFFLINE": no connection at start.
    EXPECT_FALSE(window->menus().item(u"mnuConnecttoTimingScoring"_s)->isChecked());
    ASSERT_NE(window->session().inputThread(), nullptr);
    EXPECT_FALSE(window->session().inputThread()->isRunning());
}

TEST_F(MainWindowTest, PreviousSessionDatabaseIsArchivedAndANewOneStartsEmpty)
{
    const QString folder = data() + u"Databases/"_s;
    QDir().mkpath(folder);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"previous"_s);
        db.setDatabaseName(folder + u"vantrel.db"_s);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"CREATE TABLE Competitors (Number TEXT)"_s));
        ASSERT_TRUE(query.exec(u"INSERT INTO Competitors VALUES ('12')"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"previous"_s);

    auto window = start(environment());
    const QStringList archives = QDir(folder).entryList({u"vantrel_2*.db"_s}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(window->session().sessionDatabaseFile(), folder + u"vantrel.db"_s);
    QSqlQuery query(window->session().database().connection());
    ASSERT_TRUE(query.exec(u"SELECT count(*) FROM Competitors"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);

    // Settings commands never move or empty the open database.
    window->InitForm(window->menus().item(u"mnuLoadSettings"_s));
    EXPECT_EQ(QDir(folder).entryList({u"vantrel_2*.db"_s}, QDir::Files).size(), 1);
}

TEST_F(MainWindowTest, OnlyTheProgramIniIsReadAndTheFirstSaveCreatesTheSettingsFile)
{
    // Started from the desktop: data and settings go to the per-user folder, so the file
    // beside the program is found only by the second lookup step.
    ProgramEnvironment env = environment();
    env.location.desktopFolder = dir.path();
    env.location.showMessage = [](const QString &) {};
    test::WriteTextFile(data() + u"vantrel.ini"_s,
        u"[Team]\nTeamCars= 12, 7 ,3\n[Playback]\nSpeed=-2\n[PitStops]\nFuelCapacity=2\n"
        "[Layout]\nRowsToShade=0\n[SessionResults]\nColumnWidth_0=30\nColumnTitle_0=LastTime\n"_s);
    const QString userSettings = data() + u"user/vantrel.ini"_s;
    saveAnswer = QuestionAnswer::Yes;
    {
        auto window = start(env);
        EXPECT_EQ(SettingsBasePath(), data() + u"user/vantrel"_s);
        EXPECT_EQ(window->settings().TeamCars, u"12,7,3"_s);
        EXPECT_EQ(window->menus().item(u"mnuSetTeamCar"_s)->text(), u"Set Team Car [12,7,3]"_s);
        EXPECT_EQ(window->menus().item(u"mnuPlaybackSpeed"_s)->text(), u"Speed [1x]"_s);
        EXPECT_EQ(window->settings().FuelCapacity, 18.5);
        EXPECT_EQ(window->settings().RowsToShade, 1);
        ASSERT_FALSE(window->settings().ResultsColumns.empty());
        EXPECT_EQ(window->settings().ResultsColumns[0].Title, u"LapTime"_s);
        EXPECT_FALSE(QFile::exists(userSettings));
        window->close();
    }
    IniFile saved(userSettings);
    EXPECT_EQ(saved.readString(u"Team"_s, u"TeamCars"_s, {}), u"12,7,3"_s);
    EXPECT_EQ(saved.readString(u"SessionResults"_s, u"ColumnTitle_0"_s, {}), u"LapTime"_s);
    EXPECT_TRUE(saved.sectionExists(u"frmMain"_s));
    // The file beside the program is never written by the save.
    EXPECT_FALSE(IniFile(data() + u"vantrel.ini"_s).sectionExists(u"frmMain"_s));
}

TEST_F(MainWindowTest, SaveSettingsAnsweredNoWritesNeitherSettingsNorTemplate)
{
    int templateSaves = 0;
    hooks.saveTemplate = [&](TfrmMain &) { ++templateSaves; };
    {
        auto window = start(environment());
        addCar(*window, u"12"_s);
        {
            const QMutexLocker lock(&window->session().input().InputLock);
            window->session().model().LiveSessionInfo.EventName = u"Indy 500"_s;
            window->session().model().TrackData.Venue = u"O"_s;
            window->session().model().LiveSessionInfo.RunName = u"Race"_s;
        }
        window->session().setSessionUnsaved(true);
        window->close();
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_EQ(questions, (QStringList {u"Close Vantrel?"_s, u"Save Settings"_s}));
    EXPECT_EQ(templateSaves, 0);
    const IniFile ini(settingsFile());
    EXPECT_FALSE(ini.sectionExists(u"frmMain"_s));
    EXPECT_FALSE(ini.sectionExists(u"Layout"_s));
    // The session had run: its snapshot is saved beside the session database.
    EXPECT_EQ(QDir(data() + u"Databases"_s).entryList({u"*.bin"_s}, QDir::Files),
        QStringList {u"Indy 500_O_Race.bin"_s});
}

// Nothing that fails on closing passes for saved: each failure reaches the program log and the
// alert window, and the last caption says so.
TEST_F(MainWindowTest, FailedSavesOnClosingAreReported)
{
    hooks.saveTemplate = [](TfrmMain &) { throw std::runtime_error("disk full"); };
    saveAnswer = QuestionAnswer::Yes;
    auto window = start(environment());
    addCar(*window, u"12"_s);
    {
        const QMutexLocker lock(&window->session().input().InputLock);
        window->session().model().LiveSessionInfo.RunName = u"Race"_s;
    }
    window->session().setSessionUnsaved(true);
    // The database folder is gone, and a file stands in its place.
    ASSERT_TRUE(QDir(data() + u"Databases"_s).removeRecursively());
    test::WriteTextFile(data() + u"Databases"_s, u"not a folder"_s);
    window->close();

    EXPECT_TRUE(window->windowTitle().contains(u"Settings NOT Saved."_s))
        << window->windowTitle().toStdString();
    const QString log = QString::fromUtf8(test::FileContents(window->programLog().fileName()));
    EXPECT_TRUE(log.contains(u"*** Settings NOT Saved: disk full"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"*** Session NOT Saved "_s)) << log.toStdString();
    ASSERT_NE(window->alertWindow(), nullptr);
    EXPECT_TRUE(window->alertWindow()->alertText().startsWith(u"Session NOT Saved "_s));
}

TEST_F(MainWindowTest, SaveSettingsAnsweredYesWritesBothAndNoCarsMeansNoSnapshot)
{
    int templateSaves = 0;
    hooks.saveTemplate = [&](TfrmMain &) { ++templateSaves; };
    saveAnswer = QuestionAnswer::Yes;
    {
        auto window = start(environment());
        window->session().setSessionUnsaved(true);
        window->close();
    }
    EXPECT_EQ(templateSaves, 1);
    const IniFile ini(settingsFile());
    EXPECT_EQ(ini.readString(u"Application"_s, u"Version"_s, {}), u"4.1.0.12"_s);
    EXPECT_TRUE(ini.sectionExists(u"frmMain"_s));
    EXPECT_TRUE(ini.valueExists(u"frmMain"_s, u"mnuDarkTheme"_s));
    EXPECT_TRUE(ini.valueExists(u"Layout"_s, u"TopHeight"_s));
    EXPECT_TRUE(ini.sectionExists(u"TimeGear"_s)); // the decoder saves its own sections first
    EXPECT_TRUE(QDir(data() + u"Databases"_s).entryList({u"*.bin"_s}).isEmpty());
    EXPECT_TRUE(QFile::exists(data() + u"Drivers.txt"_s));
}

TEST_F(MainWindowTest, LoadSettingsAppliesAnotherFileOnceAndTheSaveWritesOurOwn)
{
    const QString other = data() + u"other/team.ini"_s;
    test::WriteTextFile(other, u"[Team]\nTeamCars=44 45\n"_s);
    auto window = start(environment());
    QAction *load = window->menus().item(u"mnuLoadSettings"_s);

    load->trigger(); // the dialog is cancelled: nothing changes
    EXPECT_EQ(window->settings().TeamCars, QString());

    SetOpenFileHandler([&](const OpenFilePrompt &prompt) {
        EXPECT_EQ(prompt.title, u"Load Settings"_s);
        EXPECT_EQ(prompt.fileName, settingsFile());
        return std::optional<QString>(other);
    });
    load->trigger();
    EXPECT_EQ(window->settings().TeamCars, u"44,45"_s);
    EXPECT_EQ(window->menus().item(u"mnuSetTeamCar"_s)->text(), u"Set Team Car [44,45]"_s);
    EXPECT_EQ(window->ProgramSettingsFileName(), settingsFile());

    window->saveProgramSettings();
    EXPECT_EQ(IniFile(settingsFile()).readString(u"Team"_s, u"TeamCars"_s, {}), u"44,45"_s);
    EXPECT_FALSE(IniFile(other).sectionExists(u"frmMain"_s));
}

TEST_F(MainWindowTest, RefusedCloseKeepsTheProgramRunning)
{
    auto window = start(environment());
    SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->tmrProcessInput().enabled());
}

// A timing server on the loopback interface that sends a few lines to whoever connects.
class LoopbackServer : public QObject
{
public:
    explicit LoopbackServer(QByteArray lines)
        : m_lines(std::move(lines))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->write(m_lines);
                socket->flush();
                ++connections;
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int connections = 0;

private:
    QTcpServer m_server;
    QByteArray m_lines;
};

TEST_F(MainWindowTest, RunsAgainstALoopbackServerAndLeavesItsLogAndSettings)
{
    const QByteArray lines = "$H\xA6"
                             "1\xA6"
                             "12:00:00\r\n$H\xA6"
                             "2\xA6"
                             "12:00:01\r\n"
                             "$F\xA6"
                             "99\xA6"
                             "0:10:00\xA6"
                             "12:00:02\r\n";
    LoopbackServer server(lines);
    ASSERT_NE(server.port(), 0);
    // The stored check of the connect item is not used: the program connects at start.
    test::WriteTextFile(settingsFile(),
        u"[Primary]\nAddr=127.0.0.1\nPort=%1\n[frmMain]\nmnuConnecttoTimingScoring=0\n"_s.arg(
            server.port()));
    saveAnswer = QuestionAnswer::Yes;

    QString rawLog;
    {
        auto window = start(environment({}));
        EXPECT_TRUE(window->menus().item(u"mnuConnecttoTimingScoring"_s)->isChecked());
        // The parse timer hands the received lines to the decoder (as they come: on a busy
        // machine it may take them before all three are in the buffer).
        ASSERT_TRUE(waitFor([&] { return window->session().decoder().InCount >= 3; }, vantrel::test::EventDeadlineMs));
        runFor(1500); // the timers run for a while
        EXPECT_TRUE(waitFor([&] { return window->session().input().size() == 0; }, vantrel::test::EventDeadlineMs));
        EXPECT_EQ(window->session().decoder().InCount, 3);
        EXPECT_EQ(server.connections, 1);
        rawLog = window->session().sessionLog()->SessionLogFileName();
        window->close();
        // Joined before the log goes: the socket's close is the log's last line.
        EXPECT_FALSE(window->session().inputThread()->isRunning());
        const QByteArray text = test::FileContents(rawLog);
        EXPECT_TRUE(text.trimmed().split('\n').last().contains("Closed ("));
    }
    EXPECT_TRUE(rawLog.startsWith(data() + u"Logfiles/"_s));
    const QByteArray text = test::FileContents(rawLog);
    EXPECT_TRUE(text.contains(lines)) << text.constData();
    const IniFile ini(settingsFile());
    EXPECT_TRUE(ini.sectionExists(u"frmMain"_s));
    EXPECT_EQ(ini.readInteger(u"Primary"_s, u"Port"_s, 0), server.port());
}

// Connected to a timing server other than the standard one, the caption names its address.
TEST_F(MainWindowTest, CaptionNamesTheServerItIsConnectedTo)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(u"127.0.0.2"_s), 0));
    test::WriteTextFile(
        settingsFile(), u"[Primary]\nAddr=127.0.0.2\nPort=%1\n"_s.arg(server.serverPort()));
    auto window = start(environment({}));
    ASSERT_TRUE(waitFor([&] { return window->session().inputThread()->socketConnected(); }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(waitFor(
        [&] { return window->windowTitle().contains(u" * Connected to: 127.0.0.2"_s); }, vantrel::test::EventDeadlineMs))
        << window->windowTitle().toStdString();
    window->close();
}

// The relay item listens where it is told, but never on the port the feed connection takes on
// this machine; a client gets the banner and the feed, and leaves when the item is unchecked.
TEST_F(MainWindowTest, RelayServerRefusesTheFeedPortAndRelaysTheFeed)
{
    test::WriteTextFile(settingsFile(),
        u"[Primary]\nAddr=127.0.0.1\nPort=9555\n[RelayServer]\nMaxUnsentBytes=200000\n"_s);
    QStringList messages;
    SetUserMessageHandler(
        [&messages](UserMessageKind, const QString &text) { messages.append(text); });
    QString relayPort = u"9555"_s;
    SetTextPromptHandler([&relayPort](const TextPrompt &prompt) -> std::optional<QString> {
        if (prompt.title == u"Relay Server IP Address"_s)
            return u"127.0.0.1"_s;
        if (prompt.title == u"Relay Server Port"_s)
            return relayPort;
        return std::nullopt;
    });
    auto window = start(environment());
    QAction *relayItem = window->menus().item(u"mnuRelayServer"_s);
    RelayServer &relay = window->session().relayServer();

    relayItem->trigger();
    EXPECT_FALSE(relayItem->isChecked());
    EXPECT_EQ(relayItem->text(), u"Relay Server"_s);
    EXPECT_FALSE(relay.isListening());
    EXPECT_EQ(
        messages, QStringList {RelayPortConflictMessage(u"9555"_s, u"127.0.0.1"_s, u"9555"_s)});

    relayPort = u"0"_s; // any free port
    relayItem->trigger();
    ASSERT_TRUE(relayItem->isChecked());
    ASSERT_TRUE(relay.isListening());
    EXPECT_EQ(relay.maxUnsentBytes(), 200000); // from the settings file
    EXPECT_EQ(relayItem->text(), u"Relay Server (0)"_s);
    QTcpSocket client;
    QByteArray received;
    QObject::connect(
        &client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, relay.serverPort());
    // The banner, then the line the client's feed begins after.
    const QByteArray greeting = "Vantrel Relay Server\r\n"
        + RelayLineText(window->session().input().StreamId, 0) + "\r\n";
    ASSERT_TRUE(waitFor([&] { return received == greeting; }, vantrel::test::EventDeadlineMs));
    EXPECT_EQ(relayItem->text(), u"Relay Server (0) - 1"_s);
    emit window->session().inputThread()->lineReceived("$H\xA6"
                                                       "1\r\n",
        1);
    ASSERT_TRUE(waitFor(
        [&] {
            return received.endsWith("$H\xA6"
                                     "1\r\n");
        },
        vantrel::test::EventDeadlineMs));

    relayItem->trigger();
    EXPECT_EQ(relayItem->text(), u"Relay Server"_s);
    EXPECT_FALSE(relay.isListening());
    EXPECT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, vantrel::test::EventDeadlineMs));
}

// Get Session asks for the server and takes the session it serves (here this program's own
// relay), announcing each step.
TEST_F(MainWindowTest, GetSessionLoadsTheSessionARelayServes)
{
    test::WriteTextFile(settingsFile(), u"[Primary]\nAddr=10.0.0.9\nPort=9555\n"_s);
    QString port;
    SetTextPromptHandler([&port](const TextPrompt &prompt) -> std::optional<QString> {
        if (prompt.title == u"Relay Server IP Address"_s)
            return u"127.0.0.1"_s;
        if (prompt.title == u"Relay Server Port"_s)
            return u"0"_s;
        if (prompt.prompt == u"Session Server IP Address"_s)
            return u"127.0.0.1"_s;
        if (prompt.prompt == u"Session Server Port"_s)
            return port;
        return std::nullopt;
    });
    auto window = start(environment());
    addCar(*window, u"12"_s);
    {
        // A car the load keeps: a loaded field drops cars without a driver name.
        const QMutexLocker lock(&window->session().input().InputLock);
        window->session().model().LiveCompetitors[0].LastName = u"Crane"_s;
    }
    window->menus().item(u"mnuRelayServer"_s)->trigger();
    ASSERT_TRUE(window->session().relayServer().isListening());
    port = QString::number(window->session().relayServer().serverPort());

    window->menus().item(u"mnuGetSession"_s)->trigger();
    const AnnouncementLines &announcements = window->session().announcements();
    ASSERT_TRUE(waitFor(
        [&] { return announcements.lines().filter(u"Session Processed: "_s).size() == 1; }, vantrel::test::EventDeadlineMs))
        << announcements.lines().join(u'\n').toStdString();
    EXPECT_EQ(announcements.lines()
                  .filter(u"Get Session Requested from server 127.0.0.1:"_s + port)
                  .size(),
        1);
    EXPECT_EQ(announcements.lines().filter(u"Session Sent to: 127.0.0.1"_s).size(), 1);
    EXPECT_FALSE(window->session().processor().inputBusy().isSet());
    EXPECT_EQ(window->settings().ClientSocketPort, port);
    const QMutexLocker lock(&window->session().input().InputLock);
    ASSERT_EQ(window->session().model().LiveCompetitors.length(), 1);
    EXPECT_EQ(window->session().model().LiveCompetitors[0].Number, u"12"_s);
}

// Get Session's status texts are shown on the announcement line under the track map; a port that
// is not a number ends the request at once with the error text.
TEST_F(MainWindowTest, GetSessionStatusShowsOnTheAnnouncementLine)
{
    SetTextPromptHandler([](const TextPrompt &prompt) -> std::optional<QString> {
        if (prompt.prompt == u"Session Server IP Address"_s)
            return u"127.0.0.1"_s;
        if (prompt.prompt == u"Session Server Port"_s)
            return u"relay"_s;
        return std::nullopt;
    });
    auto window = start(environment());
    window->menus().item(u"mnuGetSession"_s)->trigger();
    const auto *line = window->findChild<QLabel *>(u"txtAnnouncements"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), u"Get Session - Error"_s);
    EXPECT_FALSE(line->isHidden());
    EXPECT_FALSE(window->session().transferClient().isActive());
}

// A track record of session 24R and two cars crossing the line.
QByteArray trackAndTwoCrossings()
{
    // clang-format off
    return "$T\xA6U\xA6x\xA6" "24R\xA6Test Park\xA6R\xA6" "2.5\xA6" "3\xA6"
           "S1\xA6" "52800\xA6SF\xA6T1\xA6S2\xA6" "52800\xA6T1\xA6T2\xA6"
           "S3\xA6" "52800\xA6T2\xA6SF\r\n"
           "$L\xA6U\xA6x\xA6" "24R\xA6" "1\xA6" "65\xA6SF\xA6" "A\xA6" "3E8\xA6G\xA6\r\n"
           "$L\xA6U\xA6x\xA6" "24R\xA6" "2\xA6" "66\xA6SF\xA6" "A\xA6" "5DC\xA6G\xA6\r\n";
    // clang-format on
}

// The LineCrossingLog rows of a session database file; -1 when it cannot be read.
int crossingRows(const QString &file)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"crossing-rows"_s);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(u"SELECT COUNT(*) FROM \"LineCrossingLog\""_s) && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(u"crossing-rows"_s);
    return rows;
}

// Crossings reach the session database through the program's own parse loop, and a track record
// of another session starts the field over.
TEST_F(MainWindowTest, DecodesCrossingsIntoTheDatabaseAndANewSessionClearsTheField)
{
    const QByteArray firstSession = trackAndTwoCrossings();
    QByteArray nextSession = firstSession.left(firstSession.indexOf("\r\n") + 2);
    nextSession.replace("24R", "25Q");

    auto window = start(environment());
    LiveSession &host = window->session();
    host.input().append(firstSession);
    ASSERT_TRUE(waitFor([&] { return host.input().size() == 0; }, vantrel::test::EventDeadlineMs));
    {
        const QMutexLocker lock(&host.input().InputLock);
        EXPECT_EQ(host.model().LiveCompetitors.length(), 2);
    }
    QSqlQuery rows(host.database().connection());
    ASSERT_TRUE(rows.exec(u"SELECT COUNT(*) FROM \"LineCrossingLog\""_s) && rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 2);

    const QString firstFile = host.sessionDatabaseFile();
    host.input().append(nextSession);
    ASSERT_TRUE(waitFor([&] { return host.input().size() == 0; }, vantrel::test::EventDeadlineMs));
    {
        const QMutexLocker lock(&host.input().InputLock);
        EXPECT_EQ(host.model().LiveCompetitors.length(), 0);
    }
    // The new session starts in a file of its own; the first one keeps its rows.
    EXPECT_NE(host.sessionDatabaseFile(), firstFile);
    EXPECT_TRUE(host.sessionDatabaseFile().endsWith(u"_25Q.db"_s));
    QSqlQuery fresh(host.database().connection());
    ASSERT_TRUE(fresh.exec(u"SELECT COUNT(*) FROM \"LineCrossingLog\""_s) && fresh.next());
    EXPECT_EQ(fresh.value(0).toInt(), 0);
    EXPECT_EQ(crossingRows(firstFile), 2);
}

// The frame that stands in for the spreadsheet export where the program has none is asked
// nothing as the laps of the demo race complete: a call it cannot answer would be logged at every
// lap and hide a real failure.
TEST_F(MainWindowTest, LapsAskNothingOfTheFrameStandingInForTheExport)
{
    auto window = start(environment());
    ASSERT_NE(window->startupWindow(u"frmExcelInterface"_s), nullptr);
    static QStringList s_unanswered;
    s_unanswered.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
              if (text.contains(u"No such method"_s))
                  s_unanswered.append(text);
          });
    QFile race(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(race.open(QIODevice::ReadOnly));
    LiveSession &host = window->session();
    host.input().append(race.readAll());
    const bool decoded = waitFor([&] { return host.input().size() == 0; }, vantrel::test::EventDeadlineMs);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(decoded);
    {
        const QMutexLocker lock(&host.input().InputLock);
        ASSERT_GT(host.model().LiveCompetitors.length(), 10);
    }
    EXPECT_TRUE(s_unanswered.isEmpty())
        << s_unanswered.size() << " times: " << s_unanswered.value(0).toStdString();
}

// Lines received but not yet decoded when the program closes are decoded before it saves:
// they reach the model and the session database.
TEST_F(MainWindowTest, ClosingDecodesTheLinesStillBuffered)
{
    const QByteArray lines = trackAndTwoCrossings();
    auto window = start(environment());
    LiveSession &host = window->session();
    const QString file = host.sessionDatabaseFile();
    host.input().append(lines); // arrived just before the close: no parse tick ran since
    window->close();

    EXPECT_EQ(host.input().size(), 0);
    {
        const QMutexLocker lock(&host.input().InputLock);
        EXPECT_EQ(host.model().LiveCompetitors.length(), 2);
    }
    EXPECT_EQ(crossingRows(file), 2);
}

// Every row of the session tables the feed writes, table by table in row order.
QStringList sessionRows(const QSqlDatabase &db)
{
    QStringList rows;
    for (const QString &table : {u"Session"_s, u"SessionLog"_s, u"LineCrossingLog"_s,
             u"SectionLog"_s, u"SectionInfo"_s, u"Competitors"_s}) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(u"SELECT * FROM \""_s + table + u"\" ORDER BY rowid"_s));
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c)
                values << query.value(c).toString();
            rows << table + u": "_s + values.join(u'|');
        }
    }
    return rows;
}

// Two sessions of one log: three cars over three laps, then a track record of another session,
// which starts it over (and empties the track), the track again and two crossings of the new
// session.
QByteArray twoSessionLog()
{
    QFile file(QStringLiteral(VANTREL_CROSSING_LOG));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray log = file.readAll();
    QByteArray track = log.mid(log.indexOf("$T"));
    track = track.left(track.indexOf("\r\n") + 2);
    QByteArray next = track;
    next.replace("24R", "25Q");
    return log + next + next
        + "$L\xA6U\xA6x\xA6" "25Q\xA6" "7\xA6" "47\xA6SF\xA6" "A\xA6" "3E8\xA6G\xA6\r\n"
          "$L\xA6U\xA6x\xA6" "25Q\xA6" "7\xA6" "47\xA6T1\xA6" "A\xA6" "5208\xA6G\xA6\r\n";
}

QDateTime pinnedNow()
{
    return QDateTime(QDate(2024, 5, 26), QTime(14, 23, 5));
}

// What the feed made of the model: the session, the track and every car, as text.
QStringList modelText(const SessionModel &model)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    QStringList text {u"session "_s + info.SessionCode + u' ' + info.TrackStatus,
        u"track "_s + model.TrackData.TrackName + u' '
            + QString::number(model.TrackData.TimeLines.length()) + u" lines "_s
            + QString::number(model.TrackData.SectionList.length()) + u" sections"_s,
        u"crossings "_s + QString::number(model.LineCrossingList.length())};
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        text << u"car "_s + car.Number
                + u" laps=%1 rank=%2 elapsed=%3 lap=%4 fast=%5 fastLap=%6 gap=%7 line=%8"_s
                      .arg(car.Laps)
                      .arg(car.Rank)
                      .arg(car.ElapsedTime)
                      .arg(car.LapTime)
                      .arg(car.FastTime)
                      .arg(car.FastLap)
                      .arg(car.GapOnTrack)
                      .arg(car.Telemetry.LastLineName);
    }
    QStringList order;
    for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p)
        order << QString::number(model.OverallScoreboard[p].CompetitorIndex);
    text << u"overall "_s + order.join(u',');
    return text;
}

// File > Restore Session rebuilds a stored session on a thread of its own: while it runs, Exit
// and a second restore wait; afterwards the field is the stored one and the caption names it.
// Cancelled at once, it still ends cleanly and gives the commands back.
TEST_F(MainWindowTest, RestoreSessionRebuildsAStoredSessionAndCanBeCancelled)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ReplayOptions options;
    options.logFile = QStringLiteral(VANTREL_DEMO_RACE);
    options.outFolder = out.path();
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
    ASSERT_GT(summary.cars, 0);

    auto window = start(environment());
    // The restore's caption is checked before the next display refresh would rewrite it.
    if (window->displayRefresh())
        window->displayRefresh()->displayTimer().stop();
    RestoreCommand &restore = window->restoreCommand();
    QAction *exit = window->menus().item(u"mnuExit"_s);
    QAction *item = window->menus().item(u"mnuRestoreSession"_s);

    QString asked;
    SetOpenFileHandler([&](const OpenFilePrompt &prompt) {
        asked = prompt.title;
        return std::optional<QString>(summary.database);
    });
    item->trigger();
    EXPECT_EQ(asked, u"Open Session to load"_s);
    ASSERT_TRUE(restore.running());
    EXPECT_FALSE(exit->isEnabled());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(restore.start(summary.database));
    ASSERT_TRUE(waitFor([&] { return restore.lastResult().has_value(); }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(restore.lastResult()->completed) << restore.lastResult()->error.toStdString();
    EXPECT_TRUE(exit->isEnabled());
    EXPECT_TRUE(item->isEnabled());
    {
        LiveSession &live = window->session();
        const QMutexLocker lock(&live.input().InputLock);
        EXPECT_EQ(live.model().LiveCompetitors.length(), summary.cars);
        int64_t laps = 0;
        for (const TCompetitorInfo &car : live.model().LiveCompetitors)
            laps += car.Laps;
        EXPECT_EQ(laps, summary.laps);
    }
    EXPECT_TRUE(window->windowTitle().startsWith(Title + u" - Vantrel"_s))
        << window->windowTitle().toStdString();

    ASSERT_TRUE(restore.start(summary.database));
    restore.cancel();
    ASSERT_TRUE(waitFor([&] { return restore.lastResult().has_value(); }, vantrel::test::EventDeadlineMs));
    EXPECT_TRUE(restore.lastResult()->cancelled);
    EXPECT_TRUE(exit->isEnabled());
    EXPECT_FALSE(window->session().processor().inputBusy().isSet());
}

// While File > Restore Session runs, the caption tells how far it has come: "  Loading Session "
// and the share of the session's cars restored, put there from the restore's own progress.
TEST_F(MainWindowTest, RestoreSessionShowsItsProgressInTheCaption)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ReplayOptions options;
    options.logFile = QStringLiteral(VANTREL_DEMO_RACE);
    options.outFolder = out.path();
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();

    auto window = start(environment());
    ASSERT_TRUE(window->isVisible());
    QStringList captions;
    QObject::connect(window.get(), &QWidget::windowTitleChanged,
        [&captions](const QString &title) { captions.append(title); });
    SetOpenFileHandler(
        [&](const OpenFilePrompt &) { return std::optional<QString>(summary.database); });
    window->menus().item(u"mnuRestoreSession"_s)->trigger();
    RestoreCommand &restore = window->restoreCommand();
    ASSERT_TRUE(waitFor([&] { return restore.lastResult().has_value(); }, vantrel::test::EventDeadlineMs));
    ASSERT_TRUE(restore.lastResult()->completed);

    const QRegularExpression progress(u"^"_s + QRegularExpression::escape(Title)
        + u" \\(V[^)]*\\) - .*  Loading Session (\\d+)%"_s);
    QList<int> shares;
    for (const QString &caption : std::as_const(captions)) {
        const QRegularExpressionMatch match = progress.match(caption);
        if (match.hasMatch())
            shares.append(match.captured(1).toInt());
    }
    ASSERT_FALSE(shares.isEmpty()) << captions.join(u'\n').toStdString();
    EXPECT_LE(*std::max_element(shares.begin(), shares.end()), 100);
    EXPECT_GT(*std::max_element(shares.begin(), shares.end()), 0);
    // Once the restore has ended, the caption names the session and no longer any progress.
    window->displayRefresh()->UpdateDisplays();
    EXPECT_FALSE(window->windowTitle().contains(u"Loading Session"_s))
        << window->windowTitle().toStdString();
}

struct SessionOutcome
{
    QStringList rows;
    QStringList model;
};

class SessionParity : public MainWindowTest, public testing::WithParamInterface<bool>
{
};

// The replayer and the program build the same live session: one log through either, with either
// parse driver, leaves the same rows and the same model.
TEST_P(SessionParity, ReplayerAndProgramAgree)
{
    const bool useWorker = GetParam();
    const QByteArray log = twoSessionLog();

    SessionOutcome replayed;
    {
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        const QString logFile = out.filePath(u"two.log"_s);
        QFile file(logFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(log);
        file.close();
        ReplayOptions options;
        options.logFile = logFile;
        options.outFolder = out.filePath(u"db"_s);
        options.useWorker = useWorker;
        options.clock = pinnedNow;
        ReplaySummary summary;
        QString error;
        ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
        EXPECT_EQ(summary.sessionsCleared, 1);
        EXPECT_TRUE(summary.errors.isEmpty()) << summary.errors.join(u'\n').toStdString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"parity"_s);
            db.setDatabaseName(summary.database);
            ASSERT_TRUE(db.open());
            replayed.rows = sessionRows(db);
        }
        QSqlDatabase::removeDatabase(u"parity"_s);
    }

    SessionOutcome program;
    {
        auto window = start(environment());
        window->menus().item(u"mnuUseThread"_s)->setChecked(useWorker);
        LiveSession &live = window->session();
        live.setClock(pinnedNow);
        live.input().append(log);
        ASSERT_TRUE(waitFor(
            [&] { return live.input().size() == 0 && !live.processor().inputBusy().isSet(); },
            vantrel::test::EventDeadlineMs));
        EXPECT_EQ(live.processor().workerRunning(), useWorker);
        program.rows = sessionRows(live.database().connection());
        const QMutexLocker lock(&live.input().InputLock);
        program.model = modelText(live.model());
    }
    {
        // The replay's model, from a second run that keeps its session open.
        QTemporaryDir out;
        HeadlessSessionEvents events;
        LiveSession live({u"t"_s, QString(), u"t"_s}, events, events);
        live.database().setDatabaseFolder(out.path());
        LiveSessionFolders folders;
        folders.dataFolder = out.path();
        folders.logFolder = out.path();
        folders.carSettings = CarSettingsFolders {out.path(), QString()};
        live.setFolders(folders);
        live.setClock(pinnedNow);
        live.openDatabase(u"t.db"_s, false);
        live.input().append(log);
        live.decodeBuffered();
        const QMutexLocker lock(&live.input().InputLock);
        replayed.model = modelText(live.model());
    }

    ASSERT_FALSE(program.rows.isEmpty());
    // The open file holds only the new session's rows; the first session's are in its own file.
    for (const QString &row : std::as_const(program.rows))
        EXPECT_FALSE(row.contains(u"24R"_s)) << row.toStdString();
    EXPECT_EQ(program.rows.join(u'\n').toStdString(), replayed.rows.join(u'\n').toStdString());
    EXPECT_EQ(program.model.join(u'\n').toStdString(), replayed.model.join(u'\n').toStdString());
    EXPECT_EQ(program.model.value(0), u"session 25Q U"_s); // the header starts over
}

INSTANTIATE_TEST_SUITE_P(TimerAndWorker, SessionParity, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "Worker" : "Timer"; });

} // namespace
} // namespace vantrel
