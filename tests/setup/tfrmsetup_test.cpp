// The setup window on the program's own main window: its frame and pages, the numeric edits,
// the server address list and connection switch, the General values, the mirror of the main
// window's check items, the Clean commands, and the commands of other windows that reach it.

#include "setupfixture.h"

#include "support/demofeed.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "shell/programlog.h"
#include "windows/tfrmtavrinmodule.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using test_setup::SetupWindow;

TEST_F(SetupWindow, OpensOnGeneralWithEveryPageAndItsCaptions)
{
    EXPECT_TRUE(setup->isWindow());
    EXPECT_TRUE(setup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(setup->windowTitle(), u"Setup"_s);
    EXPECT_EQ(setup->pgMain()->currentWidget()->objectName(), u"tabGeneral"_s);
    for (const QString &name : {u"tabGeneral"_s, u"tabResults"_s, u"tabLiveSections"_s,
             u"tabPitStops"_s, u"tabGraphing"_s, u"tabTrackmap"_s, u"tabTrackEditor"_s,
             u"tabReports"_s, u"tabDatabase"_s, u"tabGPSMap"_s, u"tabF1"_s, u"tabF2"_s, u"tabF3"_s,
             u"tabF4"_s, u"tabF6"_s, u"tabF8"_s, u"tabF9"_s, u"tabRI2"_s,
             u"tabDriverPerformance"_s, u"tabStints"_s, u"tabTables"_s, u"tabCustomQuery"_s})
        EXPECT_NE(setup->findChild<QWidget *>(name), nullptr) << name.toStdString();
    const auto visible = [](QTabWidget *tabs, const QString &name) {
        return tabs->isTabVisible(tabs->indexOf(tabs->findChild<QWidget *>(name)));
    };
    EXPECT_FALSE(visible(setup->pgMain(), u"tabGPSMap"_s));
    EXPECT_TRUE(visible(setup->pgMain(), u"tabDatabase"_s));
    EXPECT_FALSE(visible(setup->pgReports(), u"tabStints"_s));
    EXPECT_TRUE(setup->pgReports()->usesScrollButtons());

    setup->pgMain()->setCurrentIndex(3);
    EXPECT_EQ(setup->windowTitle(), u"Settings - Pit Stops"_s);
    setup->pgReports()->setCurrentIndex(2);
    EXPECT_EQ(setup->windowTitle(), u"Settings - F3 - Lap Times"_s);

    // Esc puts the window away.
    setup->show();
    QTest::keyClick(setup, Qt::Key_Escape);
    EXPECT_FALSE(setup->isVisible());
}

TEST_F(SetupWindow, PitStopRangeAndFuelFlowRateAreStoredWhenLeft)
{
    ProgramSettings &settings = m_window->settings();
    setup->show();
    enter(edit(u"edtPitStopRange"_s), u"4.5"_s);
    EXPECT_EQ(settings.PitStopRange, 4500);
    {
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.Metric = true;
    }
    enter(edit(u"edtFuelFlowRate"_s), u"3.7854118"_s); // litres per second
    EXPECT_DOUBLE_EQ(settings.FuelFlowRate, 1.0);
    // Range and flow rate are stored with the pit time: a flow rate that is no number turns
    // the pit time red.
    enter(edit(u"edtFuelFlowRate"_s), u"x"_s);
    EXPECT_TRUE(isRed(edit(u"edtPitTime"_s)));
    EXPECT_DOUBLE_EQ(settings.FuelFlowRate, 1.0);
}

TEST_F(SetupWindow, NumericEditsTurnRedAndKeepTheSetting)
{
    ProgramSettings &settings = m_window->settings();
    setup->show();
    const int32_t digits = settings.ResultsDigits;
    QLineEdit *resultsDigits = edit(u"edtResultsDigits"_s);
    enter(resultsDigits, u"abc"_s);
    EXPECT_TRUE(isRed(resultsDigits));
    EXPECT_EQ(settings.ResultsDigits, digits);

    // Apply: the Track Editor never filled its Max Track Time, which turns red while the other
    // fields are stored; a time beyond 32 bits in time units is no time.
    const int32_t maxTrackTime = settings.MaxTrackTime;
    resultsDigits->setText(u"abc"_s);
    edit(u"edtMaxLapTime"_s)->setText(u"95.5"_s);
    edit(u"edtReportDigits"_s)->setText(u"2"_s);
    edit(u"edtPitStopTime"_s)->setText(u"2147484"_s);
    const int32_t pitStopTime = settings.PitStopTime;
    // The results columns as the user left them, not yet saved: Apply keeps them.
    ResultsColumnSet columns;
    columns.columns = {{u"P"_s, 30}, {u"Nr"_s, 30}, {u"Laps"_s, 40}};
    m_window->frameCommands().setResultsColumns(columns);
    setup->ApplySettings();
    EXPECT_EQ(m_window->frameCommands().resultsColumns().count(), 3);
    EXPECT_TRUE(isRed(resultsDigits));
    EXPECT_EQ(settings.ResultsDigits, digits);
    EXPECT_TRUE(isRed(edit(u"edtMaxTrackTime"_s)));
    EXPECT_EQ(settings.MaxTrackTime, maxTrackTime);
    EXPECT_TRUE(isRed(edit(u"edtPitStopTime"_s)));
    EXPECT_EQ(settings.PitStopTime, pitStopTime);
    EXPECT_EQ(settings.MaxLapTime, 95500);
    EXPECT_EQ(settings.ReportDigits, 2);
    EXPECT_FALSE(isRed(edit(u"edtMaxLapTime"_s)));
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().MaxLapTime, 95500); // applied to the live session
    }

    // A good entry turns the edit back; the tow threshold reaches the model.
    enter(resultsDigits, u"3"_s);
    EXPECT_FALSE(isRed(resultsDigits));
    EXPECT_EQ(settings.ResultsDigits, 3);
    enter(edit(u"edtTowThreshold"_s), u"0.8"_s);
    EXPECT_EQ(settings.TowThreshold, 800);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().TowThreshold, 800);
    }

    // "x" in Tow Threshold: the old value comes back with the message, no red.
    messages.clear();
    enter(edit(u"edtTowThreshold"_s), u"x"_s);
    EXPECT_EQ(edit(u"edtTowThreshold"_s)->text(), u"0.800"_s);
    EXPECT_FALSE(isRed(edit(u"edtTowThreshold"_s)));
    EXPECT_EQ(messages, QStringList {u"Error updating TowFlter, reset to original value. Please try again."_s});
    EXPECT_EQ(settings.TowThreshold, 800);
}

TEST_F(SetupWindow, AddressListPutsTheEnteredAddressOnTopAndSwitchesTheServer)
{
    TInputThread *intake = m_window->session().inputThread();
    ASSERT_NE(intake, nullptr);
    {
        QFile file(addressFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("10.0.0.1\r\n\r\n10.0.0.3\r\n10.0.0.3\r\n");
    }
    // Load Settings reads the file again through the window's reload step.
    SetOpenFileHandler([this](const OpenFilePrompt &) { return std::optional<QString>(settingsFile()); });
    setup->pgMain()->setCurrentIndex(2);
    m_window->LoadSettings(nullptr);
    SetOpenFileHandler({});
    EXPECT_EQ(setup->pgMain()->currentWidget()->objectName(), u"tabGeneral"_s);
    ASSERT_EQ(addressBox()->count(), 4);

    const QString oldAddress = intake->socketAddr();
    const QString port = intake->socketPort();
    edit(u"edtPort"_s)->setText(port);
    leaveAddress(u"10.0.0.3"_s);
    EXPECT_EQ(bytesOf(addressFile()), QByteArray("10.0.0.3\r\n10.0.0.1\r\n"));
    // A new server: the intake takes it, and the settings file keeps the old one as Secondary.
    EXPECT_EQ(intake->socketAddr(), u"10.0.0.3"_s);
    EXPECT_EQ(addressBox()->currentText(), u"10.0.0.3"_s);
    const IniFile ini(settingsFile());
    EXPECT_EQ(ini.readString(u"Primary"_s, u"Addr"_s, QString()), u"10.0.0.3"_s);
    EXPECT_EQ(ini.readString(u"Secondary"_s, u"Addr"_s, QString()), oldAddress);

    // Leaving the box empty does nothing at all.
    leaveAddress(QString());
    EXPECT_EQ(bytesOf(addressFile()), QByteArray("10.0.0.3\r\n10.0.0.1\r\n"));
    EXPECT_EQ(intake->socketAddr(), u"10.0.0.3"_s);

    // Apply without a change rewrites both files and leaves the connection.
    addressBox()->setEditText(u"10.0.0.3"_s);
    ASSERT_TRUE(QFile::remove(addressFile()));
    ASSERT_TRUE(QFile::remove(settingsFile()));
    setup->ApplySettings();
    EXPECT_EQ(bytesOf(addressFile()), QByteArray("10.0.0.3\r\n10.0.0.1\r\n"));
    EXPECT_TRUE(QFileInfo::exists(settingsFile()));
    EXPECT_EQ(intake->socketAddr(), u"10.0.0.3"_s);
    EXPECT_EQ(IniFile(settingsFile()).readString(u"Secondary"_s, u"Addr"_s, QString()), QString());

    // Ctrl+Del takes the typed address off the list only.
    addressBox()->setEditText(u"10.0.0.1"_s);
    QTest::keyClick(addressBox()->lineEdit(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(addressBox()->count(), 1);
    EXPECT_EQ(bytesOf(addressFile()), QByteArray("10.0.0.3\r\n10.0.0.1\r\n"));
}

TEST_F(SetupWindow, RowsToGroupAndSessionFilter)
{
    ProgramSettings &settings = m_window->settings();
    QLineEdit *rows = edit(u"edtRowsToShade"_s);
    rows->setText(u"-3"_s);
    EXPECT_EQ(settings.RowsToShade, 1);
    rows->setText(u"4"_s);
    rows->setText(u"0"_s);
    EXPECT_EQ(settings.RowsToShade, 4);
    rows->setText(u"x"_s);
    EXPECT_EQ(settings.RowsToShade, 4);

    {
        IniFile ini(settingsFile());
        ini.writeString(u"TimeGear"_s, u"SessionFilter"_s, u"Q*"_s);
        ASSERT_TRUE(ini.updateFile());
    }
    QLineEdit *filter = edit(u"edtSessionFilter"_s);
    questions.clear();
    filter->setText(u"r"_s);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(settings.SessionFilter, u"R"_s);
    EXPECT_FALSE(IniFile(settingsFile()).valueExists(u"TimeGear"_s, u"SessionFilter"_s));
    answer = QuestionAnswer::Yes;
    filter->setText(u"r*"_s);
    EXPECT_EQ(questions, QStringList {u"Save SessionFilter (restore filter between sessions)?"_s});
    EXPECT_EQ(IniFile(settingsFile()).readString(u"TimeGear"_s, u"SessionFilter"_s, QString()),
        u"R*"_s);
    EXPECT_EQ(m_window->menus().item(u"mnuFilterSession"_s)->text(), u"Filter Session (R*)"_s);
}

TEST_F(SetupWindow, MirrorsTheMainWindowsItemsWhileShownAndAtTheNextShow)
{
    QAction *metric = m_window->menus().item(u"mnuMetric"_s);
    ASSERT_NE(metric, nullptr);
    setup->show();
    const bool before = metric->isChecked();
    EXPECT_EQ(box(u"ckMetric"_s)->isChecked(), before);
    metric->trigger(); // the main window's menu
    EXPECT_EQ(box(u"ckMetric"_s)->isChecked(), !before);

    setup->hide();
    metric->trigger();
    EXPECT_EQ(box(u"ckMetric"_s)->isChecked(), !before); // hidden: not yet
    setup->show();
    EXPECT_EQ(box(u"ckMetric"_s)->isChecked(), before);

    // The box sets the item and the main window applies it.
    box(u"ckMetric"_s)->click();
    EXPECT_EQ(metric->isChecked(), !before);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().LiveSessionInfo.Metric, !before);
    }
    // A radio button clicks its item of the radio group.
    auto *timed = setup->findChild<QWidget *>(u"rdoTimeDistance"_s)->findChildren<QAbstractButton *>().at(1);
    timed->click();
    EXPECT_TRUE(m_window->menus().item(u"mnuTimedRace"_s)->isChecked());
    EXPECT_FALSE(m_window->menus().item(u"mnuTimeDistanceRace"_s)->isChecked());

    // An empty-headed results column goes at the next resync; a one-column grid stays.
    MainFrameCommands &frame = m_window->frameCommands();
    ResultsColumnSet set;
    set.columns = {{u"P"_s, 30}, {QString(), 40}, {u"Nr"_s, 30}};
    frame.setResultsColumns(set);
    setup->RefreshSettings();
    ASSERT_EQ(frame.resultsColumns().count(), 2);
    EXPECT_EQ(frame.resultsColumns().title(1), u"Nr"_s);
    set.columns = {{QString(), 40}};
    frame.setResultsColumns(set);
    setup->RefreshSettings();
    EXPECT_EQ(frame.resultsColumns().count(), 1);
}

TEST_F(SetupWindow, SwatchesRunTheColourCommandsAndSwitchesReachTheirOwners)
{
    setup->show();
    QList<TColor> offered;
    SetColorPromptHandler([&offered](const ColorPrompt &prompt) {
        offered.append(prompt.current);
        return std::optional<TColor>(0x101010);
    });
    ProgramColors &colours = m_window->settings().Colors;
    colours.Title = 0xC0C0C0;
    auto *title = setup->findChild<QLabel *>(u"labTitleColor"_s);
    QTest::mouseClick(title, Qt::LeftButton); // a double click opens this one
    EXPECT_TRUE(offered.isEmpty());
    QTest::mouseDClick(title, Qt::LeftButton);
    ASSERT_EQ(offered, QList<TColor> {0xC0C0C0});
    EXPECT_EQ(colours.Title, TColor(0x101010));
    // The swatch shows the colour at once, with text that stays readable on it.
    EXPECT_EQ(title->palette().color(QPalette::Window), QColor(0x10, 0x10, 0x10));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    QTest::mouseClick(setup->findChild<QLabel *>(u"labSessionBestColor"_s), Qt::LeftButton);
    EXPECT_EQ(colours.SessionBest, TColor(0x101010));
    SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(); });
    QTest::mouseClick(setup->findChild<QLabel *>(u"labFlashColor"_s), Qt::LeftButton);
    EXPECT_EQ(colours.Flash, ProgramColors().Flash); // cancelled
    SetColorPromptHandler({});

    // The precision switch goes to the decoder; the tab shows the decoder's state.
    QCheckBox *tenths = box(u"ck01ms"_s);
    const bool on = tenths->isChecked();
    tenths->click();
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(m_window->session().decoder().Settings.switchOn(TimeGearSettings::SwitchUseTenthMs), !on);
    }
    // Lock Docking clicks the main window's item, which flips itself.
    QAction *docking = m_window->menus().item(u"mnuDisableDocking"_s);
    const bool locked = docking->isChecked();
    box(u"ckLockDocking"_s)->click();
    EXPECT_EQ(docking->isChecked(), !locked);
    EXPECT_EQ(box(u"ckLockDocking"_s)->isChecked(), !locked);
}

TEST_F(SetupWindow, CleanDeletesOnlyTheOldSessionFiles)
{
    const QString database = m_window->session().database().fileName();
    const QString weather = m_window->session().database().weatherFileName();
    ASSERT_FALSE(database.isEmpty());
    const QDir folder = QFileInfo(database).dir();
    ASSERT_EQ(QFileInfo(weather).dir(), folder) << weather.toStdString();
    for (const QString &name : {u"old1.db"_s, u"old2.bin"_s}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    edit(u"edtDatabasePath"_s)->setText(folder.path());
    answer = QuestionAnswer::No;
    setup->btnDeleteSessionFilesClick();
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(u"old1.db"_s)));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.last().startsWith(u"Delete old Session files (*.db, *.bin)?"_s));
    EXPECT_TRUE(questions.last().contains(u"2 files"_s)) << questions.last().toStdString();

    answer = QuestionAnswer::Yes;
    setup->btnDeleteSessionFilesClick();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"old1.db"_s)));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"old2.bin"_s)));
    EXPECT_TRUE(QFileInfo::exists(database));
    EXPECT_TRUE(QFileInfo::exists(weather));
    // The weather database comes last by name: in use, it is reported as not deleted.
    EXPECT_EQ(setup->windowTitle(),
        u"Not Deleted: "_s + QDir::toNativeSeparators(QFileInfo(weather).absoluteFilePath()));
    // Every file left is listed where the user can read them all, not only the last.
    ASSERT_FALSE(messages.isEmpty());
    const QStringList listed = messages.last().split(u'\n');
    for (const QString &file : {database, weather})
        EXPECT_TRUE(listed.contains(
            u"Not Deleted: "_s + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())))
            << messages.last().toStdString();
    EXPECT_FALSE(messages.last().contains(u"old1.db"_s));
}

TEST_F(SetupWindow, CleanKeepsEveryFileTheProgramWrites)
{
    // The bridge module as the program makes it: beside the main window, its files opened at
    // start, its window's hooks filled.
    TavrinModule bridge(m_window->session(),
        {m_window->DatabaseFolder(), m_dir.filePath(u"Databases/"_s), m_window->LogFolder()});
    bridge.start([](const QString &file, const QString &reason) {
        ADD_FAILURE() << file.toStdString() << ": " << reason.toStdString();
    });
    WindowRegistry registry;
    AttachTavrinModule(*m_window, registry, bridge);
    const auto stop = qScopeGuard([this, &bridge] {
        m_window->setBridgeHooks({}, {}, {});
        bridge.stop();
    });
    m_window->programLog().write(u"started"_s);
    bridge.trafficLog().writeLine(u"traffic"_s);
    bridge.debugLog().writeLine(u"debug"_s);

    const QStringList kept {bridge.database().fileName(), bridge.trafficLog().fileName(),
        bridge.debugLog().fileName(), m_window->programLog().fileName(),
        m_window->session().database().fileName(),
        m_window->session().database().weatherFileName()};
    for (const QString &file : kept)
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const QString oldLog = QDir(m_window->LogFolder()).filePath(u"old.log"_s);
    const QString oldDatabase = QDir(m_window->DatabaseFolder()).filePath(u"old.db"_s);
    for (const QString &name : {oldLog, oldDatabase}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Every folder the program writes into, by both commands.
    QStringList captions;
    QObject::connect(setup, &QWidget::windowTitleChanged, setup,
        [&captions](const QString &title) { captions << title; });
    answer = QuestionAnswer::Yes;
    const QStringList folders {m_window->LogFolder(), m_window->DatabaseFolder(),
        QFileInfo(m_window->programLog().fileName()).path()};
    for (const QString &folder : folders) {
        edit(u"edtLogPath"_s)->setText(QDir(folder).path() + u'/');
        edit(u"edtDatabasePath"_s)->setText(QDir(folder).path() + u'/');
        setup->DeleteLogfiles();
        setup->btnDeleteSessionFilesClick();
    }
    for (const QString &file : kept) {
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        // The ones a command matched are reported as not deleted.
        const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
        if (file.endsWith(u".log"_s) || file.endsWith(u".db"_s)) {
            EXPECT_TRUE(captions.contains(u"Not Deleted: "_s + shown))
                << shown.toStdString() << "\n" << captions.join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(captions.contains(u"Deleted: "_s + QDir::toNativeSeparators(oldLog)));
    EXPECT_FALSE(QFileInfo::exists(oldLog));
    EXPECT_FALSE(QFileInfo::exists(oldDatabase));
}

// The setup window with the bridge module and its window made as the program makes them.
class SetupWithBridge : public SetupWindow
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        m_window = std::make_unique<TfrmMain>(test::OfflineEnvironment(m_dir.path(), u"Timing"_s));
        ASSERT_TRUE(m_window->DataFolderUsable());
        m_module = std::make_unique<TavrinModule>(m_window->session(),
            TavrinFolders {m_dir.filePath(u"db"_s), m_dir.filePath(u"defaultdb"_s),
                m_dir.filePath(u"logs"_s)});
        m_module->start({});
        WindowRegistry registry;
        AttachTavrinModule(*m_window, registry, *m_module);
        AttachSetup(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        setup = qobject_cast<TfrmSetup *>(m_window->startupWindow(u"frmSetup"_s));
        bridge = m_window->startupWindow(u"frmTavrinModule"_s);
        ASSERT_NE(setup, nullptr);
        ASSERT_NE(bridge, nullptr);
    }

    void TearDown() override
    {
        // The worker uses the session's database, which goes with the main window.
        if (m_module)
            m_module->worker().stop();
        delete bridge;
        SetupWindow::TearDown();
        m_module.reset();
    }

    std::unique_ptr<TavrinModule> m_module;
    QPointer<QWidget> bridge;
};

TEST_F(SetupWithBridge, LaunchShowsTheBridgeWindowAboveTheOthers)
{
    bridge->hide();
    ASSERT_FALSE(bridge->isVisible());
    auto *launch = setup->findChild<QPushButton *>(u"btnLaunchTS"_s);
    ASSERT_NE(launch, nullptr);
    EXPECT_TRUE(launch->isEnabled());
    launch->click();
    EXPECT_TRUE(bridge->isVisible());
    EXPECT_TRUE(bridge->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Pressed again while it shows, it stays one window, shown.
    launch->click();
    EXPECT_TRUE(bridge->isVisible());
    EXPECT_EQ(m_window->startupWindow(u"frmTavrinModule"_s), bridge.data());
}

TEST_F(SetupWindow, OtherWindowsReachTheRealWindow)
{
    setup->hide();
    m_window->menus().item(u"mnuSetFuelEconomy"_s)->trigger();
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->pgMain()->currentWidget()->objectName(), u"tabPitStops"_s);

    m_window->session().input().append("$A,1\r\n");
    m_window->frameCommands().statusTimer();
    EXPECT_EQ(setup->statusPanel(0), u"6"_s);

    // The parse loop writes its record count while the window shows.
    {
        QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        QByteArray lines;
        for (int i = 0; i < 3; ++i)
            lines += demo.readLine();
        m_window->session().input().clear();
        m_window->session().input().append(lines);
    }
    auto *inCount = setup->findChild<QLabel *>(u"labInCount"_s);
    const QDeadlineTimer deadline(5000);
    while (inCount->text().isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);
    {
        const QMutexLocker guard(&lock());
        EXPECT_GT(m_window->session().decoder().InCount, 0);
        EXPECT_EQ(inCount->text(), QString::number(m_window->session().decoder().InCount));
    }

    // Reset Input empties the buffer and the decoder's count.
    {
        const QMutexLocker guard(&lock());
        m_window->session().decoder().InCount = 7;
    }
    setup->btnResetInputClick();
    EXPECT_EQ(m_window->session().input().size(), 0);
    EXPECT_EQ(m_window->session().decoder().InCount, 0);

    // Configuration opens it with the folders; Track Editor turns to its page.
    setup->hide();
    m_window->menus().item(u"mnuConfig"_s)->trigger();
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(edit(u"edtLogPath"_s)->text(), m_window->LogFolder());
    m_window->menus().item(u"mnuTrackEditor"_s)->trigger();
    EXPECT_EQ(setup->pgMain()->currentWidget()->objectName(), u"tabTrackEditor"_s);
}

TEST_F(SetupWindow, EveryReportTabCanBeReachedFromAnyOther)
{
    setup->resize(815, 583);
    setup->show();
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabReports"_s));
    QTabWidget *reports = setup->pgReports();
    QTabBar *bar = reports->tabBar();
    QToolButton *right = nullptr;
    for (QToolButton *arrow : bar->findChildren<QToolButton *>()) {
        if (arrow->arrowType() == Qt::RightArrow)
            right = arrow;
    }
    ASSERT_NE(right, nullptr);
    QStringList shown;
    for (int i = 0; i < reports->count(); ++i) {
        if (reports->isTabVisible(i))
            shown << reports->tabText(i);
    }
    EXPECT_EQ(shown.size(), 8) << shown.join(u", "_s).toStdString();
    EXPECT_EQ(shown.constLast(), u"RI2 - Pit Stop Report"_s);
    const QString grabs[] = {u"setup_reports_F2.png"_s, u"setup_reports_RI2.png"_s};
    for (int i = 0; i < reports->count(); ++i) {
        if (!reports->isTabVisible(i))
            continue;
        reports->setCurrentIndex(i);
        QTest::qWait(20);
        const QString name = reports->tabText(i);
        // The chosen tab shows whole, and the tabs fill the bar from its left end.
        EXPECT_GE(bar->tabRect(i).left(), 0) << qPrintable(name);
        EXPECT_LE(bar->tabRect(i).right(), bar->width()) << qPrintable(name);
        int left = bar->width();
        int end = 0;
        for (int k = 0; k < reports->count(); ++k) {
            if (reports->isTabVisible(k)) {
                left = std::min(left, bar->tabRect(k).left());
                end = std::max(end, bar->tabRect(k).right());
            }
        }
        EXPECT_LE(left, 0) << qPrintable(name);
        // Tabs beyond the right end are reached with the right arrow.
        if (end > bar->width()) {
            EXPECT_TRUE(right->isEnabled()) << qPrintable(name);
        }
        if (name.startsWith(u"F2 "_s) || name.startsWith(u"RI2 "_s)) {
            EXPECT_TRUE(test::SaveImageToLookAt(
                setup->grab().toImage(), grabs[name.startsWith(u"RI2 "_s) ? 1 : 0]));
        }
    }
    // From F2 the arrow walks the bar to the last tab.
    reports->setCurrentIndex(1);
    for (int clicks = 0; clicks < 20 && right->isEnabled(); ++clicks)
        right->click();
    EXPECT_LE(bar->tabRect(7).right(), bar->width());
    EXPECT_GE(bar->tabRect(7).left(), 0);
}

// The times behind the leader and the car ahead that the crossings wrote, with their decimals.
QList<std::pair<QString, int>> gapTimeTexts(const SessionModel &model)
{
    QList<std::pair<QString, int>> texts;
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        for (const QString &text : {car.Diff, car.Gap}) {
            const qsizetype point = text.indexOf(u'.');
            if (point >= 0 && !text.endsWith(u'L'))
                texts.append({car.Number, int(text.size() - point - 1)});
        }
    }
    return texts;
}

TEST_F(SetupWindow, ResultsDigitsReachTheGapsOnShowAtOnce)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feed(feed.lineCount() / 2);
    QList<std::pair<QString, int>> before;
    {
        const QMutexLocker guard(&lock());
        before = gapTimeTexts(model());
    }
    ASSERT_GT(before.size(), 5);
    for (const auto &[car, decimals] : before)
        ASSERT_GE(decimals, 3) << car.toStdString();

    setup->show();
    enter(edit(u"edtResultsDigits"_s), u"2"_s);
    EXPECT_EQ(m_window->settings().ResultsDigits, 2);
    const QMutexLocker guard(&lock());
    const QList<std::pair<QString, int>> after = gapTimeTexts(model());
    EXPECT_EQ(after.size(), before.size());
    for (const auto &[car, decimals] : after)
        EXPECT_EQ(decimals, 2) << car.toStdString();
}

TEST_F(SetupWindow, GeneralOnTheDemoRace)
{
    restoreDemoRace();
    setup->resize(815, 583);
    setup->show();
    EXPECT_EQ(setup->pgMain()->currentWidget()->objectName(), u"tabGeneral"_s);
    EXPECT_EQ(edit(u"edtLogPath"_s)->text(), m_window->LogFolder());
    EXPECT_FALSE(edit(u"edtTowThreshold"_s)->text().isEmpty());
    EXPECT_FALSE(edit(u"edtRowsToShade"_s)->text().isEmpty());
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_general.png"_s));
}

} // namespace
