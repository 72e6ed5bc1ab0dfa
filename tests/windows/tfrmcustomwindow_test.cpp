// The clock windows: settings, the template, transparency, stages, borders, the penalty's wait
// and three clocks over the demo race fed live.

#include "windows/tfrmcustomwindow.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/sessionstatusgrid.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mapimageview.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Fixture for the clock tests: an offline main window in a temporary folder whose prompts are
// answered by handlers instead of dialogs. A test fills answers, calls the clock's method, then
// looks at the clock, prompts or messages. Windows and model state from one test must not be
// expected in the next, as SetUp builds a new main window each time.
class ClockWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The handlers go in before the main window is built, so a question or prompt raised
        // during start-up finds its answer here and cannot stop the run with a dialog.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
        SetColorPromptHandler([](const ColorPrompt &) -> std::optional<TColor> { return std::nullopt; });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages.append(text); });
        // The handler works on the fixture's own lists, so a test can assign answers long after
        // SetUp and the next prompt still sees them.
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        MainWindowHooks hooks;
        // The display refresh brings the live session's header into view, as in the program.
        hooks.updateSessionInfo = &UpdateSessionStatusGrid;
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // The clocks have to be attached to the registry before the start-up windows are shown
        // from it. The registry itself is local and is gone when SetUp returns.
        AttachClockWindows(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
    }

    void TearDown() override
    {
        SetColorPromptHandler({});
        test::MainWindowTest::TearDown();
    }

    // Makes a clock through the main window's own command, so it gets its tag, parent and template
    // as in the program. The cast gives null when the command returns nothing or another kind of
    // window, hence the check in the tests before a clock is used.
    TfrmCustomWindow *addClock()
    {
        return qobject_cast<TfrmCustomWindow *>(m_window->openCommands().AddCustom());
    }

    // Opens the file anew on each call, so a test compares what has reached the disk by then and
    // not values kept in some older IniFile.
    IniFile settingsFile() const { return IniFile(m_window->ProgramSettingsFileName()); }

    // Changes the program's settings file, which a new clock reads while it is created, so call
    // this before addClock. The assertion ends only this helper: a failed write marks the test as
    // failed, but the test's remaining lines still run.
    void writeTemplate(const std::function<void(IniFile &)> &fill)
    {
        IniFile ini(m_window->ProgramSettingsFileName());
        fill(ini);
        ASSERT_TRUE(ini.updateFile());
    }

    QStringList prompts;
    // Used up in order, one per prompt. An action that asks twice needs two entries, as the stage
    // count followed by a stage's time does.
    QStringList answers;
    QStringList messages;
};

// A floating clock stays on top, also after its borders were hidden (which makes the window
// anew), and the main window brings it to the front without hiding or losing it.
TEST_F(ClockWindow, FloatingClockStaysOnTopAndComesToTheFront)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    clock->show();
    ASSERT_TRUE(clock->isWindow());
    EXPECT_TRUE(clock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    QAction *borders = clock->findChild<QAction *>(u"mnuHideBorders"_s);
    ASSERT_NE(borders, nullptr);
    borders->trigger();
    // Qt hides a shown window when its flags change, so this holds only if the clock is shown
    // again after its borders go.
    ASSERT_TRUE(clock->isVisible());
    EXPECT_TRUE(clock->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    m_window->BringCustomWindowsToFront(); // no clock is hidden or lost by it
    EXPECT_TRUE(clock->isVisible());
}

TEST_F(ClockWindow, NewClockTakesTheTemplateBlackOnWhiteWhenItsColoursAreEqual)
{
    // Equal text and background colours would make the digits invisible. The stored pair is
    // therefore expected to be dropped for white and black, while the size and the type from the
    // same section still apply.
    writeTemplate([](IniFile &ini) {
        ini.writeInteger(u"Clock"_s, u"Color"_s, 0x00FF00);
        ini.writeInteger(u"Clock"_s, u"FontColor"_s, 0x00FF00);
        ini.writeString(u"Clock"_s, u"Title"_s, u"Template clock"_s);
        ini.writeInteger(u"Clock"_s, u"Width"_s, 300);
        ini.writeInteger(u"Clock"_s, u"Height"_s, 90);
        // The type is stored as one switch per menu item, named after the item. Turning
        // mnuTimeOfDay off and mnuElapsedTime on is what selects ElapsedTime.
        ini.writeBool(u"Clock"_s, u"mnuTimeOfDay"_s, false);
        ini.writeBool(u"Clock"_s, u"mnuElapsedTime"_s, true);
    });
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->look().Background, Colors::White);
    EXPECT_EQ(clock->look().FontColor, Colors::Black);
    EXPECT_EQ(clock->UserColor, Colors::White);
    EXPECT_EQ(clock->clockType(), ClockType::ElapsedTime);
    EXPECT_EQ(clock->size(), QSize(300, 90));
    // The creating load wrote only "Display".
    const IniFile ini = settingsFile();
    // The first clock has number 0 and so owns the section Clock_0, while the template is the
    // unnumbered section Clock. The two must stay apart, or a new clock would store the template's
    // values as its own.
    EXPECT_EQ(ini.readSection(u"Clock_0"_s), QStringList {u"Display"_s});
}

TEST_F(ClockWindow, SaveWritesTheSectionAndCountdownTypesEraseIt)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    clock->setWindowTitle(u"Race clock"_s);
    IniFile ini(QString {});
    clock->SaveSettings(&ini);
    EXPECT_EQ(ini.readString(u"Clock_0"_s, u"Title"_s, {}), u"Race clock"_s);
    // The default passed is the opposite of the expected value, so a missing key fails the check
    // instead of passing unnoticed.
    EXPECT_TRUE(ini.readBool(u"Clock_0"_s, u"mnuTimeOfDay"_s, false));
    EXPECT_TRUE(ini.valueExists(u"Clock_0"_s, u"mnuHideBorders"_s));
    EXPECT_TRUE(ini.valueExists(u"Clock_0"_s, u"mnuLabelBelow"_s));
    EXPECT_FALSE(ini.valueExists(u"Clock_0"_s, u"Stages"_s));

    // Each round saves first as time of day, to be sure there is a section to erase, then saves as
    // the countdown type. The switch back at the end lets the next round's first save write the
    // section again.
    for (ClockType type : {ClockType::CountdownTo, ClockType::CountDownFrom, ClockType::PenaltyClock}) {
        SCOPED_TRACE(int(type));
        clock->SaveSettings(&ini);
        ASSERT_TRUE(ini.sectionExists(u"Clock_0"_s));
        clock->typeItem(type)->setChecked(true);
        clock->SaveSettings(&ini);
        EXPECT_FALSE(ini.sectionExists(u"Clock_0"_s));
        clock->typeItem(ClockType::TimeOfDay)->setChecked(true);
    }
}

TEST_F(ClockWindow, SettingsRoundTripThroughATemplate)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    // Checking the item is enough for SaveSettings to store this type; the clock need not be
    // started or ticked.
    clock->typeItem(ClockType::GreenTime)->setChecked(true);
    clock->ColorStages = {{60, Colors::Red}, {300, Colors::Yellow}};
    clock->setWindowTitle(u"Green"_s);
    // The opacity is a fraction in Qt but an alpha step of 0 to 255 in the settings. 128 / 255.0
    // is step 128 exactly, and the later check rounds so that a tiny loss in the fraction does not
    // fail it.
    clock->setWindowOpacity(128 / 255.0);
    IniFile ini(QString {});
    clock->SaveSettings(&ini);
    EXPECT_EQ(ini.readInteger(u"Clock_0"_s, u"Stages"_s, 0), 2);

    auto *again = new TfrmCustomWindow(*m_window);
    // The tag picks the section: 0 makes LoadSettings read Clock_0, which the first clock has just
    // written. It must be set before the load.
    SetWindowTag(again, 0);
    again->LoadSettings(&ini);
    EXPECT_EQ(again->clockType(), ClockType::GreenTime);
    ASSERT_EQ(again->ColorStages.size(), 2);
    EXPECT_EQ(again->ColorStages[1].StageColor, Colors::Yellow);
    EXPECT_EQ(again->windowTitle(), u"Green"_s);
    EXPECT_EQ(std::lround(again->windowOpacity() * 255), 128);
    delete again;

    // A stored alpha outside 0..255 fails the load rather than being taken.
    ini.writeInteger(u"Clock_0"_s, u"AlphaValue"_s, 300);
    auto *bad = new TfrmCustomWindow(*m_window);
    SetWindowTag(bad, 0);
    EXPECT_THROW(bad->LoadSettings(&ini), std::out_of_range);
    delete bad;
}

TEST_F(ClockWindow, TransparencyAndStageCountAreCheckedAnswers)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    // Answers are percentages of the 255 alpha steps. 3 percent would be about 7.65, yet 10 is
    // expected, the floor that low answers are raised to; 100 gives the full 255.
    answers = {u"3"_s};
    clock->SetTransparency();
    EXPECT_EQ(std::lround(clock->windowOpacity() * 255), 10);
    answers = {u"100"_s};
    clock->SetTransparency();
    EXPECT_EQ(std::lround(clock->windowOpacity() * 255), 255);
    // A number above 100 is refused: the opacity stays at 255 and a message appears. The count of
    // one message also shows that 3 and 100 were taken without complaint.
    answers = {u"101"_s};
    clock->SetTransparency();
    EXPECT_EQ(std::lround(clock->windowOpacity() * 255), 255);
    EXPECT_EQ(messages.size(), 1);

    // The first answer is the number of stages and the second is the time of the only stage, so a
    // count of 1 uses up both.
    answers = {u"1"_s, u"60"_s};
    clock->SetNumberofStages();
    ASSERT_EQ(clock->ColorStages.size(), 1);
    EXPECT_EQ(clock->ColorStages[0].StageTime, 60);
    // A refused count must leave the existing stage list alone, and the message quotes the answer
    // as it was typed.
    answers = {u"101"_s};
    clock->SetNumberofStages();
    EXPECT_EQ(clock->ColorStages.size(), 1);
    EXPECT_EQ(messages.last(), u"\"101\" is not a valid number of stages. Please try again."_s);
    IniFile ini(QString {});
    clock->SaveSettings(&ini);
    EXPECT_TRUE(ini.valueExists(u"Clock_0"_s, u"Stages"_s));
    // Zero is a valid count and empties the list. Saving into the same IniFile has to remove the
    // Stages key written just before, or the next load would bring the old stages back.
    answers = {u"0"_s};
    clock->SetNumberofStages();
    clock->SaveSettings(&ini);
    EXPECT_FALSE(ini.valueExists(u"Clock_0"_s, u"Stages"_s));
}

TEST_F(ClockWindow, HideBordersKeepsTheDigitsInPlace)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    clock->move(200, 200);
    // The frame's size is known only once the window is really on the screen, so positions
    // measured earlier could shift for reasons unrelated to the borders.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(clock));
    // Measured at the label in screen coordinates, because a window's pos() includes its frame
    // while its size() does not. Dropping the frame without correcting the position would move the
    // digits by the frame's width and title bar.
    const QPoint digits = clock->clockLabel()->mapToGlobal(QPoint(0, 0));
    const QSize client = clock->size();
    QAction *hide = clock->menuItem(u"mnuHideBorders"_s);
    hide->trigger();
    EXPECT_TRUE(clock->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(clock->clockLabel()->mapToGlobal(QPoint(0, 0)), digits);
    EXPECT_EQ(clock->size(), client);
    // The same item puts the borders back, and the digits must return to the same screen point
    // without drifting.
    hide->trigger();
    EXPECT_FALSE(clock->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(clock->clockLabel()->mapToGlobal(QPoint(0, 0)), digits);
    EXPECT_EQ(clock->size(), client);
}

TEST_F(ClockWindow, PenaltyWaitsForGreenWithoutBlocking)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    {
        // The session model is shared, so its fields are written under the lock. The inner block
        // releases it before the clock's own code runs.
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.TrackStatus = u"Y"_s;
        model().LiveSessionInfo.TimeOfDayText = u"10:00:00"_s;
        model().ViewSessionInfo.TimeOfDayText = u"10:00:00"_s;
    }
    answers = {u"4:00"_s};
    clock->SetPenaltyClock(); // returns at once: the wait is the window's ticks
    EXPECT_TRUE(clock->penaltyWaiting());
    EXPECT_EQ(clock->windowTitle(), u"Penalty Clock - WAITING FOR GREEN"_s);
    // The tick is called by hand, so the test does not depend on the timer's pace. With the flag
    // still Y it must change nothing.
    clock->tmrDisplayTimer();
    EXPECT_TRUE(clock->penaltyWaiting());
    {
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.TrackStatus = u"G"_s;
    }
    // The first tick that finds the flag G ends the wait. The time of day has not moved since, so
    // the clock shows the full 4:00, and the timer must stay active or the countdown would stand
    // still.
    clock->tmrDisplayTimer();
    EXPECT_FALSE(clock->penaltyWaiting());
    EXPECT_EQ(clock->windowTitle(), u"Penalty Clock - started at: 10:04:00"_s);
    EXPECT_EQ(clock->clockLabel()->text(), u"4:00"_s);
    EXPECT_TRUE(clock->displayTimer()->isActive());
}

TEST_F(ClockWindow, ThreeClocksOverTheDemoRace)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    const ClockType types[] = {ClockType::TimeOfDay, ClockType::LapsToGo, ClockType::GreenTime};
    QList<TfrmCustomWindow *> clocks;
    for (ClockType type : types) {
        TfrmCustomWindow *clock = addClock();
        ASSERT_NE(clock, nullptr);
        // The size matches a row of the sheet below, which is 420 wide and 110 high for each of
        // the three clocks, so the pictures neither overlap nor leave gaps.
        clock->resize(420, 110);
        clock->SetClockType(clock->typeItem(type));
        clocks.append(clock);
    }
    feed.feed(feed.lineCount() / 2);
    QImage sheet(420, 3 * 110, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < clocks.size(); ++i) {
        // Ticked by hand once the feed is in, so each clock takes its reading from the half-run
        // race before its text is checked and its picture taken.
        clocks[i]->tmrDisplayTimer();
        const QString text = clocks[i]->clockLabel()->text();
        EXPECT_FALSE(text.isEmpty()) << i;
        EXPECT_NE(text, u"00:00:00"_s) << i;
        painter.drawImage(0, i * 110, clocks[i]->grab().toImage());
    }
    // The painter has to let go of the image before the image is saved.
    painter.end();
    EXPECT_TRUE(test::SaveImageToLookAt(sheet, u"clocks-demo.png"_s));
}

// Feed lines as the timing server sends them ("|" stands for the field separator), decoded by
// the live session the way the program decodes its intake.
void feedLines(LiveSession &session, const QList<QByteArray> &lines)
{
    QByteArray batch;
    // Taken by value because replace changes the bytes in place and the caller's lines must stay
    // as they are. "$B|37|1" goes into the batch with byte 0xA6 in place of each bar and a CR LF
    // at the end.
    for (QByteArray line : lines)
        batch += line.replace('|', '\xA6') + "\r\n";
    // The whole batch is appended and decoded in this call, so the values are in the live session
    // when the function returns and no waiting is needed.
    session.input().append(batch);
    session.decodeBuffered();
}

// The last timing line the demo log names for a car up to a line count.
QString lastLineOf(const QString &logFile, qsizetype lines, const QByteArray &car)
{
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QString name;
    const QList<QByteArray> all = log.readAll().split('\n');
    // Stops at the line count or the end of the log, whichever comes first. Later matches
    // overwrite earlier ones, so the name left at the end is the most recent.
    for (qsizetype i = 0; i < lines && i < all.size(); ++i) {
        const QList<QByteArray> f = all[i].split('\xA6');
        // The size check must come first, since f[6] is read below and shorter records are common
        // to skip here. An empty result means that the car had no such line or the log did not
        // open.
        if (f.size() > 6 && f[0] == "$L" && f[4].trimmed() == car)
            name = QString::fromLatin1(f[6].trimmed());
    }
    return name;
}

// Passes, manufacturer points, biometrics and the weather sent in the middle of the demo race
// reach the clocks of their types, each at the window's default size.
TEST_F(ClockWindow, FeedValuesReachTheirClocks)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feed(feed.lineCount() / 2);
    // The menu item asks for the team car and takes this answer. Car 12 is the one the TrackCar
    // clock then follows, and the one lastLineOf looks up below.
    answers = {u"12"_s};
    m_window->menus().item(u"mnuSetTeamCar"_s)->trigger();
    // The weather fields are hexadecimal: 4E is 78 degrees, BAD is 2989 and shows as 29.89, 12BD
    // is 4797 and shows as 48%, A is 10 mph. The two $O lines hold 5 and 7 third from the end,
    // adding up to the 12 passes expected below.
    feedLines(m_window->session(),
        {"$E|N|1|R1|37|1E0037|Ada Brook|15|A|PRO|||D-H-F||Brook Racing||Hx||Leeds",
            "$B|37|1|152.5|31.0|97.5|0.5|0.0|0.0|0.0",
            "$M|N|1|R1|6A09BE34||T|Manufacturer Points: Chevy 120, Honda 98",
            "$O|N|1|R1|1F9503|||F|0|F|D9350|3|D9C06|9|87A3B6|0|0|0|0|0|0|0|||1|1|5|||80|Tom|Okafor|"
            "AM|D-H-F||Greyfield Motorsport|0|0||0|0|0||0||5|96|1",
            "$O|N|1|R1|1FA4F6|||5|0|8|D2A00|2|D33CE|9|85C708|0|0|0|0|0|0|0|||1|1|5|||64|Marta|"
            "Brennan|PRO|D-H-F||Kestrel Racing|0|0||0|0|0||0||7|96|1",
            "$W|N|1|R1|1BE51D00|4E|12BD|BAD|A|28|1|SF|F02|52|38"});
    // Brings the decoded values into view at once instead of waiting for the refresh timer. The
    // clocks made below would otherwise read the state from before these lines.
    m_window->displayRefresh()->UpdateDisplays();

    struct Case
    {
        ClockType type;
        // When empty, the label's text depends on how the demo race stands, and the test asks only
        // that there is some text.
        QString text;
        QString caption; // empty: the type's own caption
    };
    // Reads the log only as far as it was fed, so the name is the one the session has seen last.
    // An empty name would leave the expected caption without the part worth checking, hence the
    // assertion.
    const QString lastLine = lastLineOf(QStringLiteral(VANTREL_DEMO_RACE), feed.linesFed(), "12");
    ASSERT_FALSE(lastLine.isEmpty());
    const Case cases[] = {
        {ClockType::TotalPasses, u"12"_s, {}},
        {ClockType::ManufacturerPoints, u"Chevy: 120\r\nHonda: 98"_s, {}},
        {ClockType::BioMetric, u"HR:152.5 RR:31.0 SkinTemp:97.5"_s, {}},
        {ClockType::Weather,
            u"Ambient: 78\u00BAF Track: 101\u00BAF Humidity: 48% Pressure: 29.89 Wind: 10mph NE"
            u" DewPoint: 56\u00BAF HeatIndex: 82\u00BAF "_s,
            {}},
        {ClockType::TrackCar, {}, u" LastLine:"_s + lastLine},
        {ClockType::CurrentFlagTime, {}, {}},
        {ClockType::CurrentTotalLaps, {}, {}},
        {ClockType::LapTimer, {}, {}},
        {ClockType::LapsToGo, {}, {}},
    };
    // One row of 180 pixels per case, so nine cases make a sheet 1620 high, and an added case
    // makes it grow. A new QImage holds undefined pixels, so it is filled first in case a clock
    // does not cover its row.
    QImage sheet(668, int(std::size(cases)) * 180, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(ClockTypeCaption(c.type).toStdString());
        TfrmCustomWindow *clock = addClock();
        ASSERT_NE(clock, nullptr);
        clock->SetClockType(clock->typeItem(c.type));
        clock->tmrDisplayTimer();
        QLabel *label = clock->clockLabel();
        if (!c.text.isEmpty()) {
            EXPECT_EQ(label->text(), c.text);
        }
        if (!c.caption.isEmpty()) {
            // Only the end is compared, because the caption begins with the car and its current
            // section, which depend on the race.
            EXPECT_TRUE(clock->windowTitle().endsWith(c.caption))
                << clock->windowTitle().toStdString();
        }
        EXPECT_FALSE(label->text().isEmpty());
        // The manufacturer points are several lines, and horizontalAdvance measures a text as a
        // single line, so the width check would mean nothing for them.
        if (c.type != ClockType::ManufacturerPoints) {
            // The whole text fits the label, and a short one fills its height.
            const QFontMetrics metrics(label->font());
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
            // Eight characters is the length of an hh:mm:ss reading. A longer text is limited by
            // the window's width and may rightly be much lower than the label.
            if (label->text().size() <= 8) {
                EXPECT_GT(metrics.height(), label->height() / 2) << label->font().pixelSize();
            }
        }
        painter.drawImage(0, row++ * 180, clock->grab().toImage());
    }
    painter.end();
    EXPECT_TRUE(test::SaveImageToLookAt(sheet, u"clocks-feed-values.png"_s));

    // A short text after the long weather line fills the window again.
    TfrmCustomWindow *switched = addClock();
    switched->SetClockType(switched->typeItem(ClockType::Weather));
    // This tick sets the long text and shrinks the font. Without it the font would never have been
    // small, and the check after the switch would prove nothing.
    switched->tmrDisplayTimer();
    switched->SetClockType(switched->typeItem(ClockType::TotalPasses));
    switched->tmrDisplayTimer();
    EXPECT_GT(QFontMetrics(switched->clockLabel()->font()).height(),
        switched->clockLabel()->height() / 2);

    // Set Font makes the manufacturer points one line per manufacturer high.
    TfrmCustomWindow *points = addClock();
    points->SetClockType(points->typeItem(ClockType::ManufacturerPoints));
    points->tmrDisplayTimer();
    QFont chosen(u"Tahoma"_s);
    chosen.setPixelSize(24);
    // The handler refers to the local font, so it is removed again straight after SetFont and
    // cannot outlive it.
    SetFontPromptHandler([&](const FontPrompt &) -> std::optional<QFont> { return chosen; });
    points->SetFont();
    SetFontPromptHandler({});
    // Two manufacturers were fed, Chevy and Honda, so the window is two lines of the chosen font
    // high.
    EXPECT_EQ(points->height(), 2 * QFontMetrics(chosen).height());

    // The track car's section is one of the track's, named in the caption.
    TfrmCustomWindow *track = addClock();
    track->SetClockType(track->typeItem(ClockType::TrackCar));
    track->tmrDisplayTimer();
    const QString caption = track->windowTitle();
    ASSERT_TRUE(caption.startsWith(u"Car #12 Current Section:"_s)) << caption.toStdString();
    // Takes the text between the first and second colon, then cuts it at the first space: "Car #12
    // Current Section:S1 LastLine:..." gives "S1 LastLine" and then "S1". With no current section
    // the result is empty, which the loop below refuses to accept as known.
    const QString section = caption.section(u':', 1, 1).section(u' ', 0, 0);
    bool known = false;
    {
        const QMutexLocker guard(&lock());
        for (const TSectionData &s : model().TrackData.SectionList)
            known = known || (!section.isEmpty() && s.Name == section);
    }
    EXPECT_TRUE(known) << section.toStdString();
}

} // namespace

namespace {

// With the primary track map installed and floating on its own.
class ClockLinkedToMap : public ClockWindow
{
protected:
    void SetUp() override
    {
        ClockWindow::SetUp();
        m_map = InstallTrackMaps(*m_window);
        ASSERT_NE(m_map, nullptr);
        // DockMap is a toggle: this call takes the map out, and a later call in a test puts it
        // back into the main window.
        m_map->DockMap(); // out of the main window
        m_map->resize(200, 150);
        m_map->move(50, 50);
        m_map->show();
        QApplication::processEvents();
    }

    // Screen position of the surface the map draws on. The surface is asked for on each call,
    // because docking moves the drawing from the map's own window to the main one.
    QPoint surfaceOrigin() const { return m_map->displayImage()->mapToGlobal(QPoint(0, 0)); }

    TfrmCarTracker *m_map = nullptr;
};

// A clock added from the menu belongs to the main window: it floats on its own and goes when the
// main window goes, instead of outliving the session its timer reads.
TEST_F(ClockWindow, AddedClockGoesWithTheMainWindow)
{
    // A QPointer turns null when its object is destroyed, so the last check can be made without
    // touching a deleted clock.
    const QPointer<TfrmCustomWindow> clock = addClock();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isWindow());
    EXPECT_TRUE(clock->isVisible());
    // Being a window of its own does not stop it from having a parent. That parent is what makes
    // Qt delete the clock along with the main window.
    EXPECT_EQ(clock->parentWidget(), m_window.get());
    m_window->close();
    m_window.reset();
    EXPECT_TRUE(clock.isNull());
}

TEST_F(ClockLinkedToMap, LinkedClockFollowsTheMapAndHidesWithIt)
{
    TfrmCustomWindow *linked = addClock();
    TfrmCustomWindow *free = addClock();
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(free, nullptr);
    // Small and well inside the screen, so the tick's desktop clamp leaves them alone.
    linked->resize(100, 50);
    free->resize(100, 50);
    linked->move(300, 300);
    free->move(300, 450);
    // Linking records the offset from where the clock and the map stand at this moment, so both
    // must be in place beforehand.
    linked->menuItem(u"mnuLinktoTrackMap"_s)->trigger();
    ASSERT_TRUE(linked->menuItem(u"mnuLinktoTrackMap"_s)->isChecked());
    const QPoint offset = linked->RelativeOffset;
    // The offset is the surface's origin minus the clock's, so the clock belongs at the surface's
    // origin minus the offset. Swapping the two would send the clock to the opposite side of the
    // map.
    EXPECT_EQ(offset, surfaceOrigin() - linked->mapToGlobal(QPoint(0, 0)));

    // The map goes from (50, 50) to (90, 70), which is 40 right and 20 down. The linked clock has
    // to go from (300, 300) to (340, 320), while the free one stays put.
    m_map->move(90, 70);
    QApplication::processEvents();
    EXPECT_EQ(linked->RelativeOffset, offset);
    EXPECT_EQ(surfaceOrigin() - linked->mapToGlobal(QPoint(0, 0)), offset);
    EXPECT_EQ(free->pos(), QPoint(300, 450));

    // Its map hidden, the linked clock hides on its next tick and comes back with the map.
    m_map->hide();
    linked->tmrDisplayTimer();
    EXPECT_FALSE(linked->isVisible());
    m_map->show();
    linked->tmrDisplayTimer();
    EXPECT_TRUE(linked->isVisible());

    // Docked into the main window, the map draws elsewhere: the clock follows the new surface.
    m_map->DockMap();
    QApplication::processEvents();
    ASSERT_TRUE(m_map->drawsInMainImage());
    EXPECT_EQ(surfaceOrigin() - linked->mapToGlobal(QPoint(0, 0)), offset);
    EXPECT_EQ(free->pos(), QPoint(300, 450));
    // and the main window's moves carry it along.
    m_window->move(m_window->pos() + QPoint(10, 5));
    QApplication::processEvents();
    EXPECT_EQ(surfaceOrigin() - linked->mapToGlobal(QPoint(0, 0)), offset);
}

TEST_F(ClockLinkedToMap, HelpTestBringsTheClocksBackToTheDockedMap)
{
    TfrmCustomWindow *linked = addClock();
    ASSERT_NE(linked, nullptr);
    linked->resize(100, 50);
    linked->move(300, 300);
    linked->menuItem(u"mnuLinktoTrackMap"_s)->trigger();
    const QPoint offset = linked->RelativeOffset;
    m_map->DockMap();
    QApplication::processEvents();
    ASSERT_TRUE(m_map->drawsInMainImage());
    QAction *test = m_window->menus().item(u"est1"_s);
    ASSERT_NE(test, nullptr);

    // Put aside without a move of the map: Test brings it back to its offset.
    linked->move(linked->pos() + QPoint(40, 30));
    // Makes sure that the clock really is out of place before Test is triggered. The clock is not
    // activated here, as moving the active clock would count as a user's drag and set a new
    // offset.
    ASSERT_NE(surfaceOrigin() - linked->mapToGlobal(QPoint(0, 0)), offset);
    test->trigger();
    EXPECT_EQ(surfaceOrigin() - linked->mapToGlobal(QPoint(0, 0)), offset);

    // With the display timer stopped, Test does nothing.
    const QPoint aside = linked->pos() + QPoint(25, 15);
    linked->move(aside);
    m_window->displayRefresh()->displayTimer().stop();
    test->trigger();
    EXPECT_EQ(linked->pos(), aside);
}

TEST_F(ClockLinkedToMap, ClockMovedByTheUserKeepsItsNewOffset)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    clock->resize(100, 50);
    clock->move(300, 300);
    clock->menuItem(u"mnuLinktoTrackMap"_s)->trigger();
    clock->activateWindow();
    // The clock itself, not only the main window that owns it: a window counts as active while
    // its owner is, before its own activation has arrived.
    ASSERT_TRUE(QTest::qWaitFor([clock] { return QApplication::activeWindow() == clock; }));
    // Moving the clock 20 right and 40 down lowers the offset by the same amounts. When the map
    // then moves by 20 and 10, the clock should end at (340, 350), keeping the new offset and not
    // the one from linking.
    clock->move(320, 340); // the user's drag: the clock is the active window
    const QPoint offset = surfaceOrigin() - clock->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(clock->RelativeOffset, offset);
    m_map->move(70, 60);
    QApplication::processEvents();
    EXPECT_EQ(surfaceOrigin() - clock->mapToGlobal(QPoint(0, 0)), offset);
}

TEST_F(ClockLinkedToMap, DockedClockRestoresIntoTheMap)
{
    TfrmCustomWindow *clock = addClock();
    ASSERT_NE(clock, nullptr);
    IniFile ini(QString {});
    // Writes a complete section first, so that Docked is the only value changed by hand and the
    // load has nothing else unusual to deal with.
    clock->SaveSettings(&ini);
    ini.writeBool(u"Clock_0"_s, u"Docked"_s, true);
    auto *restored = new TfrmCustomWindow(*m_window);
    SetWindowTag(restored, 0);
    restored->LoadSettings(&ini);
    EXPECT_EQ(restored->parentWidget(), m_map);
    EXPECT_TRUE(restored->menuItem(u"mnuHideBorders"_s)->isChecked());
    EXPECT_TRUE(restored->menuItem(u"mnuUnDock"_s)->isVisible());
    // Undocking has to reverse what docking did: the clock is a window again, its parent is the
    // main window and no longer the map, and its borders are back.
    restored->menuItem(u"mnuUnDock"_s)->trigger();
    EXPECT_TRUE(restored->isWindow());
    EXPECT_EQ(restored->parentWidget(), m_window.get()) << "floating, it is the main window's";
    EXPECT_FALSE(restored->menuItem(u"mnuHideBorders"_s)->isChecked());
    delete restored;
}

} // namespace
