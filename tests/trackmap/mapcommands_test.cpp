/*
 * Drives the track map's menu commands, label dragging and session hooks in a real offline main
 * window, and checks the model, the widgets and the files the commands write. The fixture's
 * start() builds the program in a temporary folder and has to run before any other helper touches
 * the window or the map. Prompts are routed to handlers that take replies from the front of one
 * list and log the wording in another, so a test sets its answers, triggers a menu item and then
 * compares both sides. Model data is mostly accessed under the session's input lock, in short
 * scopes closed before a command is triggered.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/trackdefinition.h"
#include "feed/announcementlines.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "support/crossinglines.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program offline in a temporary folder, its primary map on a copy of the demo map (the
// commands write the map's track definition beside it). Prompts are answered from answers and
// recorded in asked.
class MapCommandsTest : public testing::Test
{
protected:
    // Sections and keys in settingsText are merged over the program's settings file. That file is
    // named by the window, so it is written after the window is built but before the maps are
    // installed, which lets the primary map start on the copied track. The prompt handlers come
    // before both, so that nothing raised during startup waits for a user.
    void start(const QString &settingsText = {})
    {
        ASSERT_TRUE(m_dir.isValid());
        const QDir demo(QStringLiteral(VANTREL_DEMO_DIR));
        for (const QString &name : {u"demo_race.csv"_s, u"demo_race_Pit.csv"_s})
            ASSERT_TRUE(QFile::copy(demo.filePath(name), m_dir.filePath(name)));
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([this](const TextPrompt &p) -> std::optional<QString> {
            asked << p.title + u'|' + p.prompt + u'|' + p.value;
            // An empty list means cancel. Tests rely on this by supplying fewer answers than a
            // command has prompts.
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        m_window = std::make_unique<TfrmMain>(test::OfflineEnvironment(m_dir.path()), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        IniFile ini(m_window->ProgramSettingsFileName());
        ini.writeString(u"TrackMap"_s, u"filename"_s, mapFile());
        IniFile extra;
        extra.setText(settingsText);
        for (const QString &section : extra.readSections()) {
            for (const QString &key : extra.readSection(section))
                ini.writeString(section, key, extra.readString(section, key, {}));
        }
        ASSERT_TRUE(ini.updateFile());
        WindowRegistry registry;
        m_window->setStartupWindows(registry.createStartupWindows(m_window.get()));
        m_primary = InstallTrackMaps(*m_window);
        m_window->resize(1200, 800);
        m_window->show();
        QApplication::processEvents();
        ASSERT_TRUE(m_primary->drawsInMainImage());
    }

    // The window is closed and destroyed while the handlers still work. They capture this fixture,
    // so they are then cleared before it goes away.
    void TearDown() override
    {
        if (m_window)
            m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetUserMessageHandler({});
        SetOpenFileHandler({});
        SetColorPromptHandler({});
    }

    QString mapFile() const { return m_dir.filePath(u"demo_race.csv"_s); }
    // Opens the file anew on each call, so a check sees what is on disk now and not an earlier
    // reading. The name follows the map file's, with .ini in place of .csv.
    IniFile definitionFile() const { return IniFile(m_dir.filePath(u"demo_race.ini"_s)); }
    IniFile settings() const { return IniFile(m_window->ProgramSettingsFileName()); }
    SessionModel &model() { return m_window->session().model(); }
    ModelLock &lock() { return m_window->session().input().InputLock; }
    QAction *item(const QString &name) const { return m_primary->menu()->item(name); }

    // Only saves a picture for a person to look at, and only when the environment variable is set;
    // it checks nothing.
    static void grab(QWidget *widget, const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("VANTREL_GRAB_DIR"))
            return;
        QApplication::processEvents();
        test::SaveImageToLookAt(widget->grab().toImage(), name);
    }

    QStringList answers;
    QStringList asked;
    QStringList messages;
    QStringList questions; // for the tests that record the questions asked; outlives the window
    // Declared before the window and so destroyed after it: the folder is still there while the
    // window shuts down.
    QTemporaryDir m_dir;
    MainWindowHooks m_hooks;
    std::unique_ptr<TfrmMain> m_window;
    // Set by start() and null until then; the fixture does not delete it.
    TfrmCarTracker *m_primary = nullptr;
};

TEST_F(MapCommandsTest, DockingMovesThePrimaryMapBetweenItsWindowAndTheMainWindow)
{
    start();
    MainWindowUi &ui = m_window->ui();
    // A fresh settings file gives the map panel its own default width, not the minimum.
    EXPECT_EQ(ui.pnlTrackMap->width(), 300);
    grab(m_window.get(), u"mapcmds-main-window-docked.png"_s);
    // 360 differs from the default of 300, so the later checks can tell a remembered width from a
    // reset one.
    ui.splSessionResults->setSizes({360, ui.splSessionResults->width() - 360});
    QApplication::processEvents();

    item(u"mnuDockMap"_s)->trigger(); // out of the main window
    QApplication::processEvents();
    EXPECT_FALSE(m_primary->drawsInMainImage());
    EXPECT_EQ(m_primary->displayImage(), m_primary->ownImage());
    EXPECT_TRUE(m_primary->isVisible());
    EXPECT_TRUE(ui.pnlTrackMap->isHidden());
    // The item names what a click would do next, so a floating map offers Dock and a docked one
    // Undock. Hide Borders is offered only while the map floats.
    EXPECT_EQ(item(u"mnuDockMap"_s)->text(), u"Dock"_s);
    EXPECT_TRUE(item(u"mnuHideBorders"_s)->isVisible());
    EXPECT_FALSE(m_primary->drawBitmap().isNull());
    ProgramSettings kept;
    ui.collect(kept);
    EXPECT_EQ(kept.MapWidth, 360); // the collapsed panel keeps its width for the settings

    item(u"mnuDockMap"_s)->trigger(); // and back
    QApplication::processEvents();
    EXPECT_TRUE(m_primary->drawsInMainImage());
    EXPECT_TRUE(m_primary->isHidden());
    EXPECT_FALSE(ui.pnlTrackMap->isHidden());
    EXPECT_EQ(ui.pnlTrackMap->width(), 360);
    EXPECT_EQ(item(u"mnuDockMap"_s)->text(), u"Undock"_s);
    EXPECT_FALSE(item(u"mnuHideBorders"_s)->isVisible());
    EXPECT_FALSE(ui.imgTrackmap->image().isNull());

    // A docked map records the panel it sits in by the panel's object name.
    IniFile saved;
    m_primary->SaveMapSettings(saved);
    EXPECT_EQ(saved.readString(u"frmCarTracker"_s, u"DockSite"_s, {}), u"pnlTrackMap"_s);
}

TEST_F(MapCommandsTest, FlippedPanelComesBackRightOfTheResults)
{
    start();
    // The flip is set while the map is docked. The first DockMap call takes the map out and the
    // second puts it back, and only then is the side read.
    m_window->findChild<QAction *>(u"mnuFlipwithTrackMap"_s)->setChecked(true);
    m_primary->DockMap();
    m_primary->DockMap();
    QApplication::processEvents();
    MainWindowUi &ui = m_window->ui();
    // Index 0 of the splitter is the left side, so 1 puts the map to the right.
    EXPECT_EQ(ui.splSessionResults->indexOf(ui.pnlTrackMap), 1);
    EXPECT_GE(ui.pnlTrackMap->width(), 100);
}

TEST_F(MapCommandsTest, ValueCommandsKeepTheOldValueOnABadAnswer)
{
    start();
    MapSettings &s = m_primary->settings();
    struct Case
    {
        const char16_t *item;
        const char16_t *answer;
        std::function<double()> value;
        double expected;
    };
    // The rows build on one another: a row with a refused answer expects the value the row before
    // it stored, so their order matters. Percentages turn into alphas of 255: 10 % is 25.5, stored
    // as 26, 50 % is 127.5, stored as 128, and 40 % is 102. An answer of 150 % is refused and
    // leaves 255 standing.
    const std::vector<Case> cases {
        {u"mnuSmoothing", u"25", [&] { return s.SmoothFactor; }, 25},
        {u"mnuSmoothing", u"0", [&] { return s.SmoothFactor; }, 25},
        {u"mnuSmoothing", u"x", [&] { return s.SmoothFactor; }, 25},
        {u"mnuTrackWidth", u"9", [&] { return s.TrackWidth; }, 9},
        {u"mnuTrackWidth", u"-2", [&] { return s.TrackWidth; }, 9},
        {u"mnuCautionSpeed", u"80.5", [&] { return s.CautionSpeed; }, 80.5},
        {u"mnuCautionSpeed", u"0", [&] { return s.CautionSpeed; }, 80.5},
        {u"mnuMinSpacing", u"3.25", [&] { return s.MinSpacing; }, 3.25},
        {u"mnuMinSpacing", u"-1", [&] { return s.MinSpacing; }, 3.25},
        {u"mnuCarTransparency", u"10", [&] { return s.CarAlpha; }, 26},
        {u"mnuCarTransparency", u"abc", [&] { return s.CarAlpha; }, 26},
        {u"mnuTransparency", u"50", [&] { return m_primary->windowTransparencyAlpha(); }, 128},
        {u"mnuTransparency", u"100", [&] { return m_primary->windowTransparencyAlpha(); }, 255},
        {u"mnuTransparency", u"150", [&] { return m_primary->windowTransparencyAlpha(); }, 255},
        {u"mnuFlagTransparency", u"40", [&] { return m_primary->flagAlpha(); }, 102},
        {u"mnuFlagTransparency", u"x", [&] { return m_primary->flagAlpha(); }, 102},
    };
    for (const Case &c : cases) {
        // Replaces the list instead of adding to it, so an answer left unused by one case cannot
        // reach the next.
        answers = {QString::fromUtf16(c.answer)};
        item(QString::fromUtf16(c.item))->trigger();
        EXPECT_EQ(c.value(), c.expected)
            << QString::fromUtf16(c.item).toStdString() << " " << answers.size();
    }
    EXPECT_TRUE(messages.contains(u"Failed to set caution speed, please enter numeric mph"_s));
    EXPECT_TRUE(asked.contains(u"Car Transparency|Car Transparency (%)|10"_s)); // 26 of 255
}

TEST_F(MapCommandsTest, DoubleClickTurnsTheMap)
{
    start();
    // 350 is past 315, so the next multiple of 45 is 360, stored as 0.
    m_primary->settings().Angle = 350;
    m_primary->imgTrackDblClick();
    EXPECT_EQ(m_primary->settings().Angle, 0);
    m_primary->settings().Angle = 44.9;
    // The second turn goes through the picture's own signal, which also proves that the main
    // window's image is connected to the map while it is docked.
    emit m_window->ui().imgTrackmap->mouseDoubleClicked(QPoint(10, 10), Qt::LeftButton);
    EXPECT_EQ(m_primary->settings().Angle, 45);
    // The transform used for drawing has to follow the setting at once.
    EXPECT_EQ(m_primary->transform().Angle, 45);
}

TEST_F(MapCommandsTest, CompareTwoLapsWithoutAFirstCarUnchecksTheItem)
{
    start();
    // Blanks alone count as no car, so the command stops after its first prompt and takes the
    // check mark off again.
    answers = {u"  "_s};
    item(u"mnuCompare2Laps"_s)->trigger();
    EXPECT_FALSE(item(u"mnuCompare2Laps"_s)->isChecked());
    EXPECT_EQ(asked.size(), 1);

    asked.clear();
    // Four prompts follow: car, lap, car, lap. The lap "bl" is stored in capitals, and an empty
    // lap stays empty without cancelling the command.
    answers = {u"12"_s, u"bl"_s, u"7"_s, u""_s};
    item(u"mnuCompare2Laps"_s)->trigger();
    EXPECT_TRUE(item(u"mnuCompare2Laps"_s)->isChecked());
    EXPECT_EQ(m_primary->settings().RegNr1, u"12"_s);
    EXPECT_EQ(m_primary->compareLap1(), u"BL"_s);
    EXPECT_EQ(m_primary->settings().RegNr2, u"7"_s);
    EXPECT_EQ(m_primary->compareLap2(), QString());
    ASSERT_EQ(asked.size(), 4);
    EXPECT_TRUE(asked[1].endsWith(u"for #12|OPT"_s)) << asked[1].toStdString();
}

TEST_F(MapCommandsTest, CircleTrackWithoutALengthAsksAndBuildsOneMile)
{
    start();
    {
        const QMutexLocker locker(&lock());
        // With no length in the model the command has to ask for one. The unreadable answer that
        // follows then gives one mile.
        model().TrackData.TrackLength = 0;
    }
    answers = {u"abc"_s};
    item(u"mnuCircleTrack"_s)->trigger();
    EXPECT_EQ(asked, QStringList {u"Track length in miles|Track length in miles|1.000"_s});
    EXPECT_TRUE(item(u"mnuCounterClockwise"_s)->isVisible());
    {
        const QMutexLocker locker(&lock());
        EXPECT_EQ(model().TrackData.TrackLength, 1.0);
        // One mile is 1609.344 metres, and the circle has one point for each whole metre.
        EXPECT_EQ(model().CircleTrackPoints.length(), 1609);
    }
    // The map is fitted to the circle: one screen point per circle point.
    EXPECT_EQ(m_primary->screenTrackPoints().size(), 1609u);
}

TEST_F(MapCommandsTest, LoadSettingsCancelledChangesNothingButTheFilter)
{
    start();
    m_primary->settings().TrackWidth = 7;
    // Records the filter that the dialog is offered. The first opening lists templates, and even a
    // cancelled one leaves the map file filter behind for the next.
    QString offeredFilter;
    SetOpenFileHandler([&offeredFilter](const OpenFilePrompt &p) -> std::optional<QString> {
        offeredFilter = p.filter;
        return std::nullopt;
    });
    item(u"mnuLoadSettings"_s)->trigger();
    EXPECT_EQ(offeredFilter, u"Template File|*.ini|All Files|*.*"_s);
    EXPECT_EQ(m_primary->settings().TrackWidth, 7);
    EXPECT_EQ(m_primary->loadSettingsFilter(), u"Map File|*.csv|All Files|*.*"_s);

    // Chosen, the file's map settings apply.
    const QString other = m_dir.filePath(u"other.ini"_s);
    // The underscore is needed because template is a C++ keyword. The file holds a single key, so
    // the width is the one setting it can change.
    IniFile template_(other);
    template_.writeInteger(u"TrackMap"_s, u"TrackWidth"_s, 12);
    ASSERT_TRUE(template_.updateFile());
    SetOpenFileHandler([&other](const OpenFilePrompt &) { return std::optional<QString>(other); });
    item(u"mnuLoadSettings"_s)->trigger();
    EXPECT_EQ(m_primary->settings().TrackWidth, 12);
}

TEST_F(MapCommandsTest, HideCarHidesTheCarsNamedAndAsksAboutHiddenOnes)
{
    start();
    {
        const QMutexLocker locker(&lock());
        for (const QString &number : {u"12"_s, u"7"_s, u"3"_s}) {
            const int32_t index = FindOrAddCompetitor(model(), number, -1, true);
            ASSERT_GE(index, 0);
            model().LiveCompetitors[index].Status = u"Active"_s;
            model().LiveCompetitors[index].LastCrossingTOD = 90000;
        }
        // Copied once all three cars are complete, so that both lists hold them in the same order
        // and one index serves for either.
        model().ViewCompetitors = model().LiveCompetitors;
    }
    // Looks the car up without adding it (last argument false) and applies that index to the
    // displayed list. It takes the lock itself, so the checks call it before they take their own.
    const auto status = [this](const QString &number) {
        const QMutexLocker locker(&lock());
        return model().ViewCompetitors[FindOrAddCompetitor(model(), number, -1, false)].Status;
    };
    answers = {u"12 7,3"_s};
    item(u"mnuHideCar"_s)->trigger();
    for (const QString &number : {u"12"_s, u"7"_s, u"3"_s}) {
        // Hiding keeps the old status inside brackets, which is how a later Hide Car recognises a
        // car that is hidden already.
        EXPECT_EQ(status(number), u"(Active)"_s) << number.toStdString();
        const QMutexLocker locker(&lock());
        const TCompetitorInfo &car
            = model().ViewCompetitors[FindOrAddCompetitor(model(), number, -1, false)];
        // Hiding also leaves each car with one stint, and that stint has an end time.
        ASSERT_EQ(car.Stints.length(), 1);
        EXPECT_NE(car.Stints[0].EndTime, 0) << number.toStdString();
    }

    asked.clear();
    // Car 7 is hidden by now, so the command asks for its new status and offers the one inside the
    // brackets. Number 99 belongs to no car and brings up no prompt.
    answers = {u"7 99"_s, u"Active"_s};
    item(u"mnuHideCar"_s)->trigger();
    EXPECT_EQ(asked,
        (QStringList {u"Hide Competitor|Hide Competitor|"_s,
            u"Change Car Status|Change Car Satus ((Active))|Active"_s}));
    EXPECT_EQ(status(u"7"_s), u"Active"_s);
    const QMutexLocker locker(&lock());
    EXPECT_EQ(model().LiveCompetitors.length(), 3); // 99 was not added
}

TEST_F(MapCommandsTest, HighlightCarSetsTheTeamCarWithoutAddingOne)
{
    start();
    answers = {u" 42 7 "_s};
    item(u"mnuHighlightCar"_s)->trigger();
    EXPECT_EQ(asked, QStringList {u"Set Team Car|Enter Car Number|"_s});
    // The numbers are stored as a comma-separated list whatever separated them in the answer, even
    // though no such car is in the session yet.
    EXPECT_EQ(m_window->settings().TeamCars, u"42,7"_s);
    const QMutexLocker locker(&lock());
    // -1 stands for no team car. Neither number matches a competitor, and the command must not
    // create one.
    EXPECT_EQ(model().TeamCarIndex, -1);
    EXPECT_TRUE(model().TeamCarInfo.Number.isEmpty());
    EXPECT_EQ(model().LiveCompetitors.length(), 0);
}

TEST_F(MapCommandsTest, BackgroundImageAndSavedImage)
{
    start();
    const QString picture = m_dir.filePath(u"track.png"_s);
    // An unusual size, so that the loaded background can be recognised by its dimensions alone.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    const QString notAPicture = m_dir.filePath(u"notes.bmp"_s);
    {
        QFile file(notAPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // The handler reads this variable by reference, so changing it later changes which file the
    // next dialog returns.
    QString answer = picture;
    SetOpenFileHandler(
        [&answer](const OpenFilePrompt &) { return std::optional<QString>(answer); });
    item(u"mnuBackgroundImage"_s)->trigger();
    EXPECT_EQ(m_primary->backgroundImage().size(), QSize(40, 30));
    EXPECT_EQ(settings().readString(u"TrackMap"_s, u"BackgroundImage"_s, {}), picture);

    answer = notAPicture;
    item(u"mnuBackgroundImage"_s)->trigger();
    // A file that cannot be read as a picture also removes the background that was shown before.
    EXPECT_TRUE(m_primary->backgroundImage().isNull());
    EXPECT_TRUE(messages.contains(u"Error opening Background Image:"_s + notAPicture
        + u". Please check file and file format."_s));

    item(u"mnuClearBackgroundImage"_s)->trigger();
    // Clearing removes the key altogether; it does not leave an empty value behind.
    EXPECT_FALSE(settings().valueExists(u"TrackMap"_s, u"BackgroundImage"_s));

    struct Case
    {
        const char16_t *name;
        QByteArray start;
    };
    // The extension picks the format, and one that is not known falls back to BMP. The first bytes
    // of the file prove it: PNG files start with 0x89 and "PNG", BMP files with "BM".
    for (const Case &c : {Case {u"map.png", QByteArray("\x89PNG")}, Case {u"map.bmp", "BM"},
             Case {u"map.image", "BM"}}) {
        const QString file = m_dir.filePath(QString::fromUtf16(c.name));
        SetSaveFileHandler(
            [&file](const SaveFilePrompt &) { return std::optional<QString>(file); });
        item(u"mnuSaveBitmap"_s)->trigger();
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_TRUE(saved.read(4).startsWith(c.start)) << file.toStdString();
    }
    // TearDown does not clear this handler, and the last one refers to a string of the finished
    // loop, so it has to go here.
    SetSaveFileHandler({});
}

TEST_F(MapCommandsTest, SetStartFinishWritesTheControlLinesAtOnce)
{
    start();
    // The first answer is the control line and the second the pit control line. Blanks around a
    // name are trimmed before it is stored.
    answers = {u" T1 "_s, u"SFP"_s};
    item(u"mnuSetSF"_s)->trigger();
    EXPECT_EQ(item(u"mnuSetSF"_s)->text(), u"Set SF (T1/SFP)"_s);
    EXPECT_EQ(definitionFile().readString(u"Track"_s, u"ControlLine"_s, {}), u"T1"_s);
    EXPECT_EQ(definitionFile().readString(u"Track"_s, u"PitControlLine"_s, {}), u"SFP"_s);
    // Cancelled at the pit line: nothing changes.
    answers = {u"SF"_s};
    item(u"mnuSetSF"_s)->trigger();
    const QMutexLocker locker(&lock());
    EXPECT_EQ(model().TrackData.ControlLine, u"T1"_s);
}

// Measured from the typed control line the lines come in a new order: the crossings filed before
// stay with the lines they were made at.
TEST_F(MapCommandsTest, SetStartFinishKeepsTheCrossingsAtTheirLines)
{
    start();
    {
        const QMutexLocker locker(&lock());
        SessionModel &m = model();
        m.BlendLine.clear();
        // Sets up a lap of two sections, SF to T1 and T1 back to SF, each 1.0 long. Together they
        // make the track length of 2.0.
        m.LiveSessionInfo.TimeUnit = 1;
        TTrackData &track = m.TrackData;
        track.TrackLength = 2.0;
        track.ControlLine = u"SF"_s;
        track.PitControlLine = u"SFP"_s;
        for (const auto &[name, from, to] :
            {std::array {u"S1"_s, u"SF"_s, u"T1"_s}, std::array {u"S2"_s, u"T1"_s, u"SF"_s}}) {
            TSectionData section;
            section.Name = name;
            section.Length = 1.0;
            section.StartLine = from;
            section.EndLine = to;
            section.SectionType = u"S"_s;
            track.SectionList.append(section);
        }
        ASSERT_TRUE(BuildTrackModel(m, true, {}));
        // The control line comes first in the line list. This fixes the starting order, which the
        // command then has to turn round.
        ASSERT_EQ(FindOrAddTimeLine(m, u"SF"_s, false), 0);
        // One crossing at SF and two at T1, so that a crossing left under its old position would
        // show up at the wrong line.
        test::FileCrossing(m, u"7"_s, u"SF"_s, 1000);
        test::FileCrossing(m, u"7"_s, u"T1"_s, 50000);
        test::FileCrossing(m, u"9"_s, u"T1"_s, 52000);
    }
    answers = {u"T1"_s, u"SFP"_s};
    item(u"mnuSetSF"_s)->trigger();

    const QMutexLocker locker(&lock());
    // With T1 as the control line the order is T1, SF, so every line now has another index than
    // the one its crossings were filed under.
    ASSERT_EQ(FindOrAddTimeLine(model(), u"T1"_s, false), 0);
    EXPECT_EQ(test::MisfiledCrossings(model()).join(u", "_s).toStdString(), "");
    // The list runs line by line in the new order, which puts both T1 crossings ahead of the
    // earlier one at SF.
    EXPECT_EQ(test::FiledCrossings(model()).join(u", "_s).toStdString(),
        "7 T1 50000, 9 T1 52000, 7 SF 1000");
}

TEST_F(MapCommandsTest, CustomLabelsAreAddedEditedAndWrittenWithTheDefinition)
{
    start();
    // The first answer is the number of labels, the others their captions in order.
    answers = {u"3"_s, u"Hairpin"_s, u"Bridge"_s, u"Tower"_s};
    item(u"mnuAddCustom"_s)->trigger();
    ASSERT_EQ(m_primary->definition().CustomLabelList.size(), 3u);
    EXPECT_EQ(asked.first(), u"Add Custom Labels|Number of labels to add (0+)|1"_s);

    // The second label's caption is emptied: counted in the file but not written, and what
    // was written of it before is gone.
    m_primary->definition().CustomLabelList[1].X = 40;
    m_primary->definition().CustomLabelList[1].Y = 60;
    ASSERT_TRUE(m_primary->SaveTrackDefinition());
    // Sections in the file count labels from 0 while the prompts count from 1, so the second label
    // is CustomLabel_1 here and Custom Label 2 in the prompt.
    EXPECT_EQ(definitionFile().readString(u"CustomLabel_1"_s, u"Caption"_s, {}), u"Bridge"_s);
    // An empty answer is not a cancelled one: it is accepted and empties the caption.
    answers = {QString()};
    m_primary->setSelectedLabelIndex(1);
    m_primary->customLabelItem(u"mnuEditLabel"_s)->trigger();
    EXPECT_EQ(asked.last(), u"Custom Label 2|Label|Bridge"_s);
    EXPECT_TRUE(m_primary->SaveTrackDefinition());
    const IniFile written = definitionFile();
    EXPECT_EQ(written.readInteger(u"CustomLabels"_s, u"Count"_s, -1), 3);

    // Changed in memory only. Finding 0 after loading proves that the position came from the
    // file's missing entry and not from what was left in the list.
    m_primary->definition().CustomLabelList[1].X = 500;
    m_primary->LoadLabelsClick();
    const std::vector<TLabelLocations> &loaded = m_primary->definition().CustomLabelList;
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].Caption, u"Hairpin"_s);
    EXPECT_EQ(loaded[1].Caption, u"1"_s); // its index counted from 0
    EXPECT_EQ(loaded[1].X, 0);
    EXPECT_EQ(loaded[1].Y, 0);
    EXPECT_EQ(loaded[2].Caption, u"Tower"_s);

    m_primary->DockMap(); // floating, to look at the labels in the map's own window
    grab(m_primary, u"mapcmds-custom-labels.png"_s);

    m_primary->setSelectedLabelIndex(0);
    // Deleting the first label moves the other two down, so Tower goes from index 2 to index 1.
    m_primary->customLabelItem(u"mnuDeleteLabel"_s)->trigger();
    ASSERT_EQ(m_primary->definition().CustomLabelList.size(), 2u);
    EXPECT_EQ(m_primary->definition().CustomLabelList[1].Caption, u"Tower"_s);
}

TEST_F(MapCommandsTest, ClearCustomLabelsClearsOrResizesAndWritesTheDefinition)
{
    start();
    answers = {u"3"_s, u"Hairpin"_s, u"Bridge"_s, u"Tower"_s};
    item(u"mnuAddCustom"_s)->trigger();
    ASSERT_EQ(m_primary->definition().CustomLabelList.size(), 3u);

    // No: the number is asked, offered as it stands; the labels past it go.
    asked.clear();
    SetQuestionHandler([this](const Question &q) {
        questions << q.text;
        return QuestionAnswer::No;
    });
    // Lowering the number from 3 to 2 drops the last label and keeps the captions of the others,
    // so no caption is asked.
    answers = {u"2"_s};
    item(u"mnuClearCustomLabels"_s)->trigger();
    EXPECT_EQ(questions,
        QStringList {u"Clear all custom labels? This will delete all custom labels. No to change "
                     u"the number of custom labels without deleting all existing labels."_s});
    EXPECT_EQ(
        asked, QStringList {u"Set Number of Custom Labels|Enter number of custom labels|3"_s});
    ASSERT_EQ(m_primary->definition().CustomLabelList.size(), 2u);
    EXPECT_EQ(m_primary->definition().CustomLabelList[1].Caption, u"Bridge"_s);
    EXPECT_EQ(definitionFile().readInteger(u"CustomLabels"_s, u"Count"_s, -1), 2);

    // Raised to 4: the two new labels are asked their captions.
    asked.clear();
    // Two labels are new but only one caption is supplied, so the second caption prompt is
    // cancelled and that label keeps its number as caption.
    answers = {u"4"_s, u"Pit In"_s};
    item(u"mnuClearCustomLabels"_s)->trigger();
    EXPECT_EQ(asked,
        (QStringList {u"Set Number of Custom Labels|Enter number of custom labels|2"_s,
            u"Custom Label 3|Label|3"_s, u"Custom Label 4|Label|4"_s}));
    ASSERT_EQ(m_primary->definition().CustomLabelList.size(), 4u);
    EXPECT_EQ(m_primary->definition().CustomLabelList[2].Caption, u"Pit In"_s);
    EXPECT_EQ(m_primary->definition().CustomLabelList[3].Caption, u"4"_s); // cancelled: default
    EXPECT_EQ(definitionFile().readString(u"CustomLabel_2"_s, u"Caption"_s, {}), u"Pit In"_s);

    // Yes: all of them go, nothing more asked.
    asked.clear();
    SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
    item(u"mnuClearCustomLabels"_s)->trigger();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(m_primary->definition().CustomLabelList.empty());
    EXPECT_EQ(definitionFile().readInteger(u"CustomLabels"_s, u"Count"_s, -1), 0);
}

// A track record in feed form, fields joined by the feed's separator.
QString feedTrackRecord(const QStringList &fields)
{
    return fields.join(QChar(0x00A6));
}

// Load Labels on a definition file that stores a track record of the feed's own track: the
// record is offered, and a Yes makes it the track in place of the feed's.
TEST_F(MapCommandsTest, LoadLabelsOffersTheStoredTrackRecord)
{
    start();
    // After the section count each section gives its name, length, start line and end line. This
    // record has three sections of 31680; the stored one has two, of 31680 and 63360. Both add up
    // to 95040, so the section count is what tells them apart.
    const QString feedTrack = feedTrackRecord({u"$T"_s, u"U"_s, u"x"_s, u"R1"_s, u"Oval"_s, u"O"_s,
        u"1.5"_s, u"3"_s, u"S1"_s, u"31680"_s, u"SF"_s, u"L1"_s, u"S2"_s, u"31680"_s, u"L1"_s,
        u"L2"_s, u"S3"_s, u"31680"_s, u"L2"_s, u"SF"_s});
    const QString stored
        = feedTrackRecord({u"$T"_s, u"U"_s, u"x"_s, u"R1"_s, u"Oval"_s, u"O"_s, u"1.5"_s, u"2"_s,
            u"S1"_s, u"31680"_s, u"SF"_s, u"L1"_s, u"S2"_s, u"63360"_s, u"L1"_s, u"SF"_s});
    ASSERT_TRUE(m_window->session().ProcessTrackRecord(feedTrack));
    const auto sections = [this] {
        const QMutexLocker locker(&lock());
        return model().TrackData.SectionList.length();
    };
    ASSERT_EQ(sections(), 3);
    IniFile definition(m_dir.filePath(u"demo_race.ini"_s));
    // The file's track name matches the feed's, which makes it a definition for the same track.
    definition.writeString(u"Track"_s, u"Name"_s, u"Oval"_s);
    definition.writeString(u"Track"_s, u"TrackDefinition"_s, stored);
    ASSERT_TRUE(definition.updateFile());

    // Shared, so the test can change the reply without installing a new handler. The handler stays
    // in place until TearDown, after this function's variables are gone, and its own copy keeps
    // the value alive.
    auto answer = std::make_shared<QuestionAnswer>(QuestionAnswer::No);
    SetQuestionHandler([this, answer](const Question &q) {
        questions << q.text;
        // A question with other buttons or another default adds an extra entry, which makes the
        // comparison of the recorded questions fail.
        if (q.buttons != QuestionButtons::YesNo || q.defaultAnswer != QuestionAnswer::Yes)
            questions << u"(not Yes/No with Yes the default)"_s;
        return *answer;
    });
    // No (as a question left unanswered closes): the feed's track stays.
    item(u"mnuLoadLabels"_s)->trigger();
    // Runs whatever the command queued before the result is looked at.
    QApplication::processEvents();
    EXPECT_EQ(questions, QStringList {u"Track Definition found. Use supplied track definition?"_s});
    EXPECT_EQ(sections(), 3);
    {
        const QMutexLocker locker(&lock());
        EXPECT_TRUE(model().SuppliedTrackDefinition.isEmpty());
    }

    // Yes: the stored record is the track, and stands in for the feed's from now on.
    *answer = QuestionAnswer::Yes;
    item(u"mnuLoadLabels"_s)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(sections(), 2);
    // The feed sends its own three-section record again. It is accepted, yet the track keeps the
    // two sections of the stored one.
    ASSERT_TRUE(m_window->session().ProcessTrackRecord(feedTrack));
    EXPECT_EQ(sections(), 2);
    {
        const QMutexLocker locker(&lock());
        EXPECT_EQ(model().SuppliedTrackDefinition, stored);
    }
    // In force: not offered again.
    item(u"mnuLoadLabels"_s)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(questions.size(), 2);
}

// A definition file of the feed's track that stores a track record of another track: Load Labels
// and Load Map leave the feed's track, ask nothing, and the announcement list says why.
TEST_F(MapCommandsTest, RefusedStoredTrackRecordIsAnnounced)
{
    // Two ways to the same definition file: Load Labels reads it directly, and Load Map reaches it
    // through the map file chosen in the dialog. The functions are only stored here and run after
    // start().
    const std::function<void()> commands[] = {
        [this] { item(u"mnuLoadLabels"_s)->trigger(); },
        [this] {
            SetOpenFileHandler([file = mapFile()](const OpenFilePrompt &) {
                return std::optional<QString>(file);
            });
            m_primary->LoadMap();
        },
    };
    start();
    ASSERT_TRUE(m_window->session().ProcessTrackRecord(feedTrackRecord({u"$T"_s, u"U"_s, u"x"_s,
        u"R1"_s, u"Oval"_s, u"O"_s, u"1.5"_s, u"3"_s, u"S1"_s, u"31680"_s, u"SF"_s, u"L1"_s,
        u"S2"_s, u"31680"_s, u"L1"_s, u"L2"_s, u"S3"_s, u"31680"_s, u"L2"_s, u"SF"_s})));
    IniFile definition(m_dir.filePath(u"demo_race.ini"_s));
    definition.writeString(u"Track"_s, u"Name"_s, u"Oval"_s);
    // The file's Name entry says Oval, but the record inside it names Road Course. The refusal
    // therefore has to come from the record itself.
    definition.writeString(u"Track"_s, u"TrackDefinition"_s,
        feedTrackRecord({u"$T"_s, u"U"_s, u"x"_s, u"R1"_s, u"Road Course"_s, u"O"_s, u"1.5"_s,
            u"2"_s, u"S1"_s, u"31680"_s, u"SF"_s, u"L1"_s, u"S2"_s, u"63360"_s, u"L1"_s, u"SF"_s}));
    ASSERT_TRUE(definition.updateFile());
    // Yes is the answer that would let the record in, so a question asked by mistake would be
    // recorded and would change the track as well.
    SetQuestionHandler([this](const Question &q) {
        questions << q.text;
        return QuestionAnswer::Yes;
    });
    const QString why = u"Track definition: supplied track record not used: it describes Road "
                        u"Course, not the session's Oval"_s;
    // Each command must announce the refusal again: the newest line is at the front, and the
    // number of equal lines rises from 1 to 2.
    for (size_t n = 0; n < std::size(commands); ++n) {
        commands[n]();
        QApplication::processEvents();
        EXPECT_TRUE(questions.isEmpty()) << n;
        EXPECT_EQ(m_window->session().announcements().lines().value(0), why) << n;
        EXPECT_EQ(m_window->session().announcements().lines().count(why), qsizetype(n + 1)) << n;
        const QMutexLocker locker(&lock());
        EXPECT_EQ(model().TrackData.TrackName, u"Oval"_s) << n;
        EXPECT_EQ(model().TrackData.SectionList.length(), 3) << n;
    }
}

TEST_F(MapCommandsTest, DraggingALabelStoresItsPlaceAtOnce)
{
    start();
    // Index 1 is the label dragged later; it differs from the section's index 0, so a mix-up of
    // the two kinds would show.
    m_primary->definition().CustomLabelList.resize(2);
    m_primary->definition().CustomLabelList[1].Caption = u"Hairpin"_s;
    {
        const QMutexLocker locker(&lock());
        TSectionData section;
        section.Name = u"S1"_s;
        section.SectionType = u"S"_s;
        // Dragging a section label writes to the section at the given index, so the model needs
        // one.
        model().TrackData.SectionList = {section};
    }
    // Ctrl hands the press to the map: no drag, nothing moves.
    m_primary->SelectLabel(TfrmCarTracker::MapLabelKind::Section, 0, QRect(100, 100, 40, 16),
        QPoint(110, 105), Qt::ControlModifier);
    EXPECT_FALSE(m_primary->draggingLabel());
    m_primary->ReleaseLabel();
    {
        const QMutexLocker locker(&lock());
        EXPECT_EQ(model().TrackData.SectionList[0].MapX, 0);
    }

    // The press lands 10 right of and 5 below the label's corner, and that offset is kept while
    // dragging. Moving the pointer to (150, 145) thus puts the corner at (140, 140).
    m_primary->SelectLabel(TfrmCarTracker::MapLabelKind::Section, 0, QRect(100, 100, 40, 16),
        QPoint(110, 105), Qt::NoModifier);
    ASSERT_TRUE(m_primary->draggingLabel());
    m_primary->MoveLabel(QPoint(150, 145));
    EXPECT_EQ(m_primary->dragLabelRect().topLeft(), QPoint(140, 140));
    m_primary->ReleaseLabel();
    EXPECT_FALSE(m_primary->draggingLabel());
    // The section label's top-left corner, where the analysis pass stands its control.
    const QPoint expected = ScreenToMap(m_primary->transform(), QPoint(140, 140));
    {
        const QMutexLocker locker(&lock());
        EXPECT_EQ(model().TrackData.SectionList[0].MapX, expected.x());
        EXPECT_EQ(model().TrackData.SectionList[0].MapY, expected.y());
    }
    // Releasing the label writes the definition file at once, under a section named after the
    // track section.
    EXPECT_EQ(definitionFile().readInteger(u"S1"_s, u"X"_s, 0), expected.x());
    EXPECT_EQ(definitionFile().readInteger(u"S1"_s, u"Y"_s, 0), expected.y());

    // Custom labels are stored by their centre, not their corner. The press is 5 pixels in on both
    // axes, so the pointer at (205, 105) puts the corner at (200, 100), and half of 50 by 20 added
    // gives (225, 110).
    m_primary->SelectLabel(TfrmCarTracker::MapLabelKind::Custom, 1, QRect(300, 200, 50, 20),
        QPoint(305, 205), Qt::NoModifier);
    EXPECT_EQ(m_primary->selectedLabelIndex(), 1);
    m_primary->MoveLabel(QPoint(205, 105));
    m_primary->ReleaseLabel();
    const QPoint label = ScreenToMap(m_primary->transform(), QPoint(225, 110));
    EXPECT_EQ(m_primary->definition().CustomLabelList[1].X, label.x());
    EXPECT_EQ(definitionFile().readInteger(u"CustomLabel_1"_s, u"X"_s, 0), label.x());
}

TEST_F(MapCommandsTest, DeltaColoursBlueFlagGapAndGpsThresholdAreAsked)
{
    start();
    // Set All asks for the five delta colours in order; a cancelled one keeps its colour.
    QStringList captions;
    // One reply for each of the five prompts; the empty third one stands for a cancelled colour
    // dialog, after which the remaining colours are still asked.
    QList<std::optional<TColor>> colours {0x000011, 0x000022, std::nullopt, 0x000044, 0x000055};
    SetColorPromptHandler([&](const ColorPrompt &prompt) {
        captions << prompt.caption;
        return colours.isEmpty() ? std::nullopt : colours.takeFirst();
    });
    // Read before the command, since the colour from the settings is what a cancelled prompt must
    // leave in place.
    const TColor keptDeltaR3 = m_window->settings().Colors.DeltaR3;
    item(u"mnuSetAllDeltaColors"_s)->trigger();
    EXPECT_EQ(captions,
        QStringList({u"Delta R1"_s, u"Delta R2"_s, u"Delta R3"_s, u"Delta R"_s, u"Delta G"_s}));
    const ProgramColors &set = m_window->settings().Colors;
    EXPECT_EQ(set.DeltaR1, 0x000011);
    EXPECT_EQ(set.DeltaR2, 0x000022);
    EXPECT_EQ(set.DeltaR3, keptDeltaR3);
    EXPECT_EQ(set.DeltaG, 0x000055);
    colours = {0x000066};
    item(u"mnuDeltaR"_s)->trigger();
    EXPECT_EQ(captions.last(), u"Delta R"_s);
    EXPECT_EQ(m_window->settings().Colors.DeltaR, 0x000066);
    SetColorPromptHandler({});

    // Blue Flag Eligible asks only when it becomes checked; a bad gap is ignored.
    QAction *blue = item(u"mnuBlueFlagEligible"_s);
    answers = {u"0.5"_s};
    blue->trigger();
    ASSERT_TRUE(blue->isChecked());
    EXPECT_EQ(asked.last(), u"Set Blue Flag Threshold|Enter gap time to monitor|0.250"_s);
    EXPECT_DOUBLE_EQ(model().BlueFlagThreshold, 0.5);
    // This local count hides the fixture's list of the same name for the rest of the test.
    const qsizetype questions = asked.size();
    blue->trigger(); // unchecked: nothing is asked
    EXPECT_EQ(asked.size(), questions);
    answers = {u"abc"_s};
    blue->trigger();
    EXPECT_DOUBLE_EQ(model().BlueFlagThreshold, 0.5);

    // One answer for each of the two triggers; the unreadable second one leaves 12.5 in place.
    answers = {u"12.5"_s, u"x"_s};
    item(u"mnuGPSSpeedThreshold"_s)->trigger();
    EXPECT_DOUBLE_EQ(m_primary->settings().GPSSpeedThreshold, 12.5);
    item(u"mnuGPSSpeedThreshold"_s)->trigger();
    EXPECT_DOUBLE_EQ(m_primary->settings().GPSSpeedThreshold, 12.5);
}

TEST_F(MapCommandsTest, ShowingForcesTheFlagAndHideBordersHoldsTheRefresh)
{
    start();
    {
        const QMutexLocker locker(&lock());
        model().LiveSessionInfo.TrackStatus = u"G"_s;
        model().ViewSessionInfo.TrackStatus = u"G"_s;
    }
    QTest::qWait(300); // past the hold of the first layout
    m_primary->refreshmap();
    EXPECT_EQ(m_primary->lastTrackStatus(), u"G"_s);
    // Showing the window sets the remembered status to X, which differs from the session's G. The
    // next refresh therefore sees a change and shows the flag again, although the session's status
    // stayed the same.
    m_primary->FormShow();
    EXPECT_EQ(m_primary->lastTrackStatus(), u"X"_s);
    QTest::qWait(300);
    m_primary->refreshmap(); // the same status is shown again
    EXPECT_EQ(m_primary->lastTrackStatus(), u"G"_s);

    // Waits until no hold is left, so that the one found after the click can only come from Hide
    // Borders.
    QTest::qWait(300);
    EXPECT_FALSE(m_primary->refreshHeld());
    item(u"mnuHideBorders"_s)->trigger();
    EXPECT_TRUE(m_primary->refreshHeld());
}

TEST_F(MapCommandsTest, ShowingLoadsAgainAMapFilePickedButNotLoaded)
{
    start();
    const auto loadedFile = [this] {
        const QMutexLocker locker(&lock());
        return model().TrackMapFile;
    };
    const auto forget = [this] {
        const QMutexLocker locker(&lock());
        model().TrackMapFile.clear(); // as a Load Map that failed leaves it
    };
    const qsizetype shown = messages.size();
    forget();
    // A picked file that does not exist makes the reload fail. This happens without a message, and
    // the model still has no map file.
    m_primary->setPickedMapFile(m_dir.filePath(u"missing.csv"_s));
    m_primary->FormShow();
    EXPECT_TRUE(loadedFile().isEmpty()); // the failure says nothing
    EXPECT_EQ(messages.size(), shown);

    m_primary->setPickedMapFile(mapFile());
    m_primary->FormShow();
    // Both paths are normalised first, so a difference in spelling alone does not count.
    EXPECT_EQ(QDir::cleanPath(loadedFile()), QDir::cleanPath(mapFile()));
    EXPECT_EQ(messages.size(), shown);
    EXPECT_FALSE(m_primary->reloadPickedMapFile()); // the loaded file is not loaded again
}

TEST_F(MapCommandsTest, SessionHooksReachThePrimaryMap)
{
    start();
    m_primary->definition().CustomLabelList.resize(1);
    m_primary->definition().CustomLabelList[0].Caption = u"Tower"_s;
    // Save > Settings of the map writes the track definition with the map's settings.
    item(u"mnuSaveSettings"_s)->trigger();
    EXPECT_EQ(definitionFile().readString(u"CustomLabel_0"_s, u"Caption"_s, {}), u"Tower"_s);
    EXPECT_TRUE(settings().sectionExists(u"frmCarTracker"_s));
    m_primary->definition().CustomLabelList[0].Caption = u"Tower 2"_s;

    // The main window's track-definition hooks find the primary map by its name and reach its
    // write by name too.
    EXPECT_EQ(m_window->findChild<QWidget *>(u"frmCarTracker"_s), m_primary);
    {
        const QMutexLocker locker(&lock());
        // The method is found by its name at run time, so it must stay invokable and keep this
        // name; the compiler would not notice a change. It also runs while the caller holds the
        // input lock, and the call is direct, so the file is written when it returns.
        EXPECT_TRUE(QMetaObject::invokeMethod(
            m_window->findChild<QWidget *>(u"frmCarTracker"_s), "SaveTrackDefinition"));
    }
    EXPECT_EQ(definitionFile().readString(u"CustomLabel_0"_s, u"Caption"_s, {}), u"Tower 2"_s);

    // A new session empties the track; the primary map loads its map again.
    {
        const QMutexLocker locker(&lock());
        // Emptied by hand, so that the points counted afterwards can only come from loading the
        // map again.
        model().TrackPoints.setLength(0);
    }
    // Called after the lock's scope has ended; the events run next let the map finish its reload.
    m_window->session().newSession();
    QApplication::processEvents();
    {
        const QMutexLocker locker(&lock());
        EXPECT_GT(model().TrackPoints.length(), 100);
    }
    // The label is still there after the reload, with the caption that was last written to the
    // definition file.
    ASSERT_EQ(m_primary->definition().CustomLabelList.size(), 1u);
    EXPECT_EQ(m_primary->definition().CustomLabelList[0].Caption, u"Tower 2"_s);
}

} // namespace
} // namespace vantrel
