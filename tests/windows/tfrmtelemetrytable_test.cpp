// The telemetry table: start-up docking and default columns, Reset Columns and its save, the
// refresh rate, the tyre captions, the audit, the reset and the double-click actions.

#include "windows/tfrmtelemetrytable.h"

#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QTableView>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Each test starts the program on its own data folder with the telemetry table as start-up window
// w. Handlers answer the dialogs, so a test fills answers or colorAnswer first and reads the
// recorded prompts, captions and messages afterwards.
class TelemetryTableWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        // An empty colorAnswer means a cancelled dialog. The captions show which dialogs were
        // asked and in what order.
        SetColorPromptHandler([this](const ColorPrompt &prompt) -> std::optional<TColor> {
            colorCaptions.append(prompt.caption);
            return colorAnswer;
        });
        start();
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it is taken out before the fixture goes.
        SetColorPromptHandler({});
        test::MainWindowTest::TearDown();
    }

    // Separate from SetUp so that a test can start the program a second time on the same folder
    // and find the settings saved by the first run.
    void start()
    {
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks());
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachTelemetryTable(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        w = qobject_cast<TfrmTelemetryTable *>(m_window->startupWindow(u"frmTelemetryTable"_s));
        ASSERT_NE(w, nullptr);
    }

    // A live car at overall place rank, with its GPS position.
    void addCar(const QString &number, int32_t rank, double latitude, double longitude)
    {
        const QMutexLocker guard(&lock());
        SessionModel &m = model();
        TCompetitorInfo car;
        car.Number = number;
        car.FirstName = u"Ann"_s;
        car.LastName = u"Lee"_s;
        car.Status = u"Active"_s;
        car.Rank = rank;
        car.Telemetry.GPSLatitude = latitude;
        car.Telemetry.GPSLongitude = longitude;
        car.Telemetry.Speed = 150;
        // Not zero, so that the audit test can see a double-click on Freq. clear it.
        car.Telemetry.Int9 = 40;
        const int32_t index = int32_t(m.LiveCompetitors.append(car));
        if (m.OverallScoreboard.length() <= rank)
            m.OverallScoreboard.setLength(rank + 1);
        m.OverallScoreboard[rank].CompetitorIndex = index;
    }

    // Sets the active cell and calls the handler directly, without a mouse event. Row 1 is the
    // first car. The column is looked up by title because its position depends on the columns
    // shown.
    void doubleClick(int32_t row, const QString &title)
    {
        w->ActiveRow = row;
        w->ActiveCol = int32_t(w->columnTitles().indexOf(title));
        w->sgdTelemetryDblClick();
    }

    // Measured with the table's own font, so the expected widths also hold on a machine with other
    // fonts.
    int textWidth(const QString &text) const
    {
        return QFontMetrics(w->table()->font()).horizontalAdvance(text);
    }

    TfrmTelemetryTable *w = nullptr;
    QStringList messages;
    QStringList prompts;
    QStringList answers;
    QStringList colorCaptions;
    std::optional<TColor> colorAnswer;
};

} // namespace

TEST_F(TelemetryTableWindow, StartsDockedWithTheDefaultColumnsAndHiddenTyreItems)
{
    EXPECT_TRUE(w->docked());
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMain);
    EXPECT_EQ(w->windowTitle(), u"Telemetry"_s);
    EXPECT_EQ(w->table()->objectName(), u"sgdTelemetry"_s);
    EXPECT_EQ(w->updateTimer()->objectName(), u"tmrUpdateTelemetry"_s);
    // 500 ms is the 2 Hz that the refresh-rate prompt offers as its default.
    EXPECT_EQ(w->updateTimer()->interval(), 500);
    const QStringList titles = w->columnTitles();
    EXPECT_EQ(titles.size(), 29);
    EXPECT_EQ(titles.join(u','),
        u"P,P+,Car,Brake,Throttle,Steering,Speed,RPM,Gear,Distance,P2P,Tire,FL,FR,RL,RR,"
        "MaxSpeed,MaxRPM,Status,Alt,Lat,Long,TOD,FuelUsed,Freq.,FLT,FRT,RLT,RRT"_s);
    // Hiding the items doesn't keep their captions from being built: the two pressure captions
    // below already carry a limit for each wheel.
    for (const char16_t *hidden : {u"mnuShowTireData", u"mnuMinimumTirePressure",
             u"mnuMaximumTirePressure", u"mnuPressureinpsi"})
        EXPECT_FALSE(w->item(QString::fromUtf16(hidden))->isVisible());
    EXPECT_EQ(w->item(u"mnuMinimumTirePressure"_s)->text(),
        u"Minimum Tire Pressure (1.000/1.000/1.000/1.000)"_s);
    EXPECT_EQ(w->item(u"mnuMaximumTirePressure"_s)->text(),
        u"Maximum Tire Pressure (4.000/4.000/4.000/4.000)"_s);
}

TEST_F(TelemetryTableWindow, ResetColumnsGivesTheShortSetWhichTheSaveKeeps)
{
    w->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_EQ(w->columnTitles().join(u','), u"P,Car,Lat,Long,TOD,Freq."_s);
    // The expected width is that of a sample text plus a margin: none for P and Car, 10 pixels for
    // Lat, Long and Freq., and 5 for TOD.
    const int widths[] = {textWidth(u"00x"_s), textWidth(u"Car"_s),
        textWidth(u"-000.0000000"_s) + 10, textWidth(u"-000.0000000"_s) + 10,
        textWidth(u"00:00:00.000"_s) + 5, textWidth(u"000"_s) + 10};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(w->columnWidth(c), widths[c]) << c;

    // With no file name and no IniFile the layout goes to the program settings file, which is read
    // back below.
    w->SaveLayout(QString(), nullptr);
    {
        const IniFile ini(m_window->ProgramSettingsFileName());
        EXPECT_EQ(ini.readString(u"Telemetry"_s, u"Titles"_s, QString()),
            u"P,Car,Lat,Long,TOD,Freq."_s);
        EXPECT_EQ(ini.readInteger(u"Telemetry"_s, u"ColWidth_2"_s, 0), widths[2]);
        EXPECT_TRUE(ini.readBool(u"frmTelemetryTable"_s, u"Docked"_s, false));
    }
    // A new start reads the short set back with its widths.
    m_window->close();
    // w must not be used from here until start() has looked it up in the new main window.
    m_window.reset();
    start();
    EXPECT_EQ(w->columnTitles().join(u','), u"P,Car,Lat,Long,TOD,Freq."_s);
    EXPECT_EQ(w->columnWidth(3), widths[3]);
}

TEST_F(TelemetryTableWindow, RefreshRateSetsTheTimerOnlyForAPositiveRate)
{
    answers = {u"4"_s};
    // The interval is 1000 ms divided by the rate: 4 Hz gives 250, and 3 Hz gives 333 without the
    // fraction.
    w->setRefreshRate();
    EXPECT_EQ(prompts.value(0), u"Telemetry Refresh Rate|Enter Refresh Rate in Hz.|2"_s);
    EXPECT_EQ(w->updateTimer()->interval(), 250);
    EXPECT_TRUE(w->updateTimer()->isActive());
    answers = {u"3"_s};
    w->setRefreshRate();
    EXPECT_EQ(w->updateTimer()->interval(), 333);
    // Stopped first, so that a refused rate can be seen to leave the timer alone: 0 has no
    // interval and x is no number.
    w->updateTimer()->stop();
    for (const QString &bad : {u"0"_s, u"x"_s}) {
        answers = {bad};
        w->setRefreshRate();
        EXPECT_EQ(w->updateTimer()->interval(), 333);
        EXPECT_FALSE(w->updateTimer()->isActive());
    }
}

TEST_F(TelemetryTableWindow, TyrePressuresKeepAWheelWithAnUnreadableAnswer)
{
    // One answer for each wheel, in the order of the caption. The second can't be read, so that
    // wheel keeps 1.0 while the wheels after it are still asked and set.
    answers = {u"1.5"_s, u"x"_s, u"1.25"_s, u"2"_s};
    w->setMinimumTirePressure();
    EXPECT_EQ(prompts.value(0), u"Minimum Tire Pressure|Enter minimum tire pressure for Front Left.|1"_s);
    EXPECT_EQ(w->TPMin, (std::array<double, 4> {1.5, 1.0, 1.25, 2.0}));
    w->SaveLayout(QString(), nullptr);
    // Runs the start-up code again by hand after the save, so that the caption is built anew with
    // the limits.
    w->FormCreate();
    EXPECT_EQ(w->item(u"mnuMinimumTirePressure"_s)->text(),
        u"Minimum Tire Pressure (1.500/1.000/1.250/2.000)"_s);
}

TEST_F(TelemetryTableWindow, AuditResetAndFrequency)
{
    addCar(u"7"_s, 1, 39.5, -86.25);
    w->mnuAuditTelementryLogsClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"#7-Ann Lee \r\n"_s));
    EXPECT_TRUE(messages[0].contains(u"\r\n0/0 laps with valid telemetry data.\r\n"_s));

    w->item(u"mnuResetColumns"_s)->trigger();
    // The rows are still in car-number order, where the next test finds no car behind Lat, yet
    // Freq. clears Int9. Speed must stay, which sets this apart from the full reset below.
    doubleClick(1, u"Freq."_s);
    {
        // The inner scope gives the lock back before the reset item runs, which changes the same
        // cars.
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().LiveCompetitors[0].Telemetry.Int9, 0);
        EXPECT_EQ(model().LiveCompetitors[0].Telemetry.Speed, 150);
    }
    w->item(u"mnuResetTelemetry"_s)->trigger();
    const QMutexLocker guard(&lock());
    EXPECT_EQ(model().LiveCompetitors[0].Telemetry.Speed, 0);
    EXPECT_EQ(model().LiveCompetitors[0].Telemetry.GPSLatitude, 0);
}

TEST_F(TelemetryTableWindow, DoubleClicksFollowTheRowsCarInRankOrder)
{
    addCar(u"7"_s, 1, 39.5, -86.25);
    addCar(u"12"_s, 2, 40.125, -85.5);
    w->item(u"mnuResetColumns"_s)->trigger();

    // In car-number order no row names a car.
    QGuiApplication::clipboard()->setText(u"before"_s);
    doubleClick(2, u"Lat"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s);
    EXPECT_TRUE(messages.isEmpty());

    w->item(u"mnuTelemetryByRank"_s)->trigger();
    // By rank, row 2 is place 2, which is car 12, so its latitude of 40.125 is copied.
    doubleClick(2, u"Lat"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"40.125"_s);
    EXPECT_EQ(messages.value(0), u"Copied Latitude: 40.125 to the clipboard."_s);
    doubleClick(1, u"Long"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"-86.25"_s);
    EXPECT_EQ(messages.value(1), u"Copied Longitude: -86.25 to the clipboard."_s);

    // One answer serves both dialogs, first the car colour and then the outline, so CarColor and
    // PenColor end up equal.
    colorAnswer = 0x123456;
    doubleClick(1, u"Car"_s);
    EXPECT_EQ(colorCaptions, (QStringList {u"Change Car Color"_s, u"Change Outline Color"_s}));
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().LiveCompetitors[0].CarColor, 0x123456);
        EXPECT_EQ(model().LiveCompetitors[0].PenColor, 0x123456);
    }
    const IniFile colors(QDir(DataFolder()).filePath(u"CarColors.ini"_s));
    EXPECT_TRUE(colors.sectionExists(u"7"_s));

    // A cancelled first dialog changes nothing and asks no more.
    colorCaptions.clear();
    colorAnswer.reset();
    doubleClick(2, u"Car"_s);
    EXPECT_EQ(colorCaptions, QStringList {u"Change Car Color"_s});
}
