/*
 * Runs the session, correction and parameter commands of a real main window, installed offline in
 * a temporary folder. The fixture replaces the program's prompts with handlers that take answers
 * from its fields and record what was asked. A test usually fills in the answers, triggers a menu
 * item by name, and then checks the model, the settings, the item's caption or the settings file.
 * Handlers have to be set before the window is built and removed after it is destroyed.
 */
#include "shell/sessioncommands.h"

#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/correctioncommands.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/parametercommands.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "offlinewindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMutexLocker>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program installed in a temporary folder, offline. Every prompt is answered here from the
// queue of answers; none reaches a dialog.
class SessionMenuTest : public testing::Test
{
protected:
    // The window is built last, so questions raised while it starts already reach these handlers.
    void SetUp() override
    {
        SetQuestionHandler([this](const Question &question) {
            questions.append(question.text);
            // "Save Settings" gets No whatever a test has chosen, so the default Yes does not
            // extend to it. The question is still recorded and counts in questions.
            return question.text == u"Save Settings"_s ? QuestionAnswer::No : questionAnswer;
        });
        SetTextPromptHandler([this](const TextPrompt &prompt) {
            prompts.append(prompt.title);
            // An empty queue gives an empty optional, as when the user cancels. That differs from
            // a queued empty string, which counts as an answer with nothing typed.
            if (answers.isEmpty())
                return std::optional<QString>();
            return std::optional<QString>(answers.takeFirst());
        });
        SetSaveFileHandler([this](const SaveFilePrompt &prompt) {
            // The offered name is kept even when the prompt is then cancelled, so a test can check
            // it without saving.
            offeredSaveName = prompt.fileName;
            return saveAnswer;
        });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });

        window
            = std::make_unique<TfrmMain>(test::OfflineEnvironment(dir.path(), u"Vantrel Test"_s));
        ASSERT_TRUE(window->DataFolderUsable());
        WindowRegistry registry;
        test::ShowWithStartupWindows(*window, registry, false);
    }

    // The window goes first, while the handlers can still answer what it asks on closing. They
    // capture this fixture, so they must not stay behind after it.
    void TearDown() override
    {
        window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetSaveFileHandler({});
        SetUserMessageHandler({});
    }

    QAction *item(const QString &name) const { return window->menus().item(name); }
    SessionModel &model() { return window->session().model(); }
    ModelLock &lock() { return window->session().input().InputLock; }

    // Adds a car under the lock and returns its index in LiveCompetitors, which the tests use to
    // find it again or to compare with TeamCarIndex.
    int32_t addCar(const QString &number)
    {
        const QMutexLocker locker(&lock());
        TCompetitorInfo car;
        car.Number = number;
        car.DisplayNumber = number;
        return int32_t(model().LiveCompetitors.append(car));
    }

    // The folder outlives the window, so a test can close the program and start it again on the
    // same files.
    QTemporaryDir dir;
    std::unique_ptr<TfrmMain> window;
    QStringList answers;
    QStringList prompts;
    QStringList questions;
    QStringList messages;
    QuestionAnswer questionAnswer = QuestionAnswer::Yes;
    // Empty means that the save prompt is cancelled.
    std::optional<QString> saveAnswer;
    QString offeredSaveName;
};

TEST_F(SessionMenuTest, NewSessionClearsTheFieldTheGridsAndTheAnnouncements)
{
    addCar(u"7"_s);
    window->AddAnnouncement(u"Pits open"_s);
    QAbstractItemModel *results = window->ui().sgdSessionResults->model();
    // Fills the grid up to 30 rows, so the small count expected afterwards can only come from the
    // command shrinking it.
    results->insertRows(0, 30 - results->rowCount());
    ASSERT_EQ(window->ui().lstAnnouncements->count(), 1);

    item(u"mnuNew"_s)->trigger();

    EXPECT_EQ(model().LiveCompetitors.length(), 0);
    EXPECT_EQ(window->ui().lstAnnouncements->count(), 0);
    // Five grid rows: the title row and four empty ones.
    EXPECT_EQ(window->ui().sgdSessionResults->model()->rowCount(), 4);
    EXPECT_EQ(window->ui().sgdLiveSections->model()->columnCount(), 12); // "Reset on NewSession"
}

TEST_F(SessionMenuTest, CopyDatabaseOffersATimeStampedNameAndAnnouncesTheCopy)
{
    const QString file = window->session().sessionDatabaseFile();
    ASSERT_FALSE(file.isEmpty());
    item(u"mnuCopyDatabase"_s)->trigger(); // cancelled: nothing happens
    EXPECT_TRUE(offeredSaveName.startsWith(file + u'_')) << offeredSaveName.toStdString();
    EXPECT_TRUE(offeredSaveName.endsWith(u".db"_s));

    // With a file name to return, the same command now makes the copy.
    saveAnswer = dir.filePath(u"copy.db"_s);
    item(u"mnuCopyDatabase"_s)->trigger();
    EXPECT_TRUE(QFileInfo::exists(*saveAnswer));
    // A new announcement goes to the top of the list, at row 0.
    const QString top = window->ui().lstAnnouncements->item(0)->text();
    EXPECT_TRUE(top.startsWith(u"Database copied to "_s + *saveAnswer + u" @ "_s))
        << top.toStdString();
}

TEST_F(SessionMenuTest, FindCarEditsTheTeamCarsAndPicksTheFirst)
{
    addCar(u"5"_s);
    const int32_t seven = addCar(u"7"_s);
    window->settings().TeamCars = u"5,9"_s;

    // A number not yet in the list goes to its front, so "5,9" becomes "7,5,9" and car 7 becomes
    // the team car.
    answers = {u"7"_s};
    item(u"mnuFindCar"_s)->trigger();
    EXPECT_EQ(prompts.last(), u"Find Car (5,9)"_s);
    EXPECT_EQ(window->settings().TeamCars, u"7,5,9"_s);
    EXPECT_EQ(item(u"mnuSetTeamCar"_s)->text(), u"Set Team Car [7,5,9]"_s);
    EXPECT_EQ(model().TeamCarIndex, seven);

    // A leading x takes the number out again. The first one left, 5, becomes the team car.
    answers = {u"x7"_s};
    item(u"mnuFindCar"_s)->trigger();
    EXPECT_EQ(window->settings().TeamCars, u"5,9"_s);
    EXPECT_EQ(model().TeamCarInfo.Number, u"5"_s);
}

TEST_F(SessionMenuTest, SessionFilterIsSavedOnlyWithAWildcardAndConsent)
{
    const QString settings = window->ProgramSettingsFileName();
    // The filter is stored in upper case. Its wildcard raises the question whether to save it, and
    // the default Yes writes it to the file.
    answers = {u"r1*"_s};
    item(u"mnuFilterSession"_s)->trigger();
    EXPECT_EQ(window->settings().SessionFilter, u"R1*"_s);
    EXPECT_EQ(item(u"mnuFilterSession"_s)->text(), u"Filter Session (R1*)"_s);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(IniFile(settings).readString(u"TimeGear"_s, u"SessionFilter"_s, {}), u"R1*"_s);

    answers = {u"R1"_s};
    item(u"mnuFilterSession"_s)->trigger();
    EXPECT_EQ(questions.size(), 1); // an exact code is never asked about
    // The exact code is not just left unsaved: the wildcard filter stored before is removed from
    // the file as well.
    EXPECT_FALSE(IniFile(settings).valueExists(u"TimeGear"_s, u"SessionFilter"_s));

    // One empty string rather than an empty queue, so the prompt is answered and the filter
    // switched off.
    answers = {QString()};
    item(u"mnuFilterSession"_s)->trigger();
    EXPECT_EQ(item(u"mnuFilterSession"_s)->text(), u"Filter Session (disabled)"_s);
}

TEST_F(SessionMenuTest, CustomAverageOfTheTeamCar)
{
    const int32_t seven = addCar(u"7"_s);
    {
        const QMutexLocker locker(&lock());
        model().TeamCarInfo.Number = u"7"_s;
        // These two fix the scale of stored times: ten units to the millisecond and four decimals,
        // so 83.4567 s is stored as 834567.
        model().LiveSessionInfo.TimeUnit = 10;
        model().LiveSessionInfo.Decimals = 4;
    }
    answers = {u"83.4567"_s};
    item(u"mnuOverRideAverageLaptime"_s)->trigger();
    EXPECT_EQ(model().LiveCompetitors[seven].OverrideAverageLapTime, 834567);
    EXPECT_EQ(
        item(u"mnuOverRideAverageLaptime"_s)->text(), u"OverRide Average Laptime [83.4567]"_s);

    answers = {u"fast"_s}; // unreadable: what was stored stays
    item(u"mnuOverRideAverageLaptime"_s)->trigger();
    EXPECT_EQ(model().LiveCompetitors[seven].OverrideAverageLapTime, 834567);

    // Zero removes the override, and the caption loses its bracketed value.
    answers = {u"0"_s};
    item(u"mnuOverRideAverageLaptime"_s)->trigger();
    EXPECT_EQ(model().LiveCompetitors[seven].OverrideAverageLapTime, 0);
    EXPECT_EQ(item(u"mnuOverRideAverageLaptime"_s)->text(), u"OverRide Average Laptime"_s);
}

TEST_F(SessionMenuTest, QRankPlusLapSetsTheCheckAndCaption)
{
    QAction *qrank = item(u"mnuSortByQRankPlus"_s);
    // One number drives three things: the check, the lap in the caption, and QRankLap in the
    // settings.
    answers = {u"3"_s};
    qrank->trigger();
    EXPECT_TRUE(qrank->isChecked());
    EXPECT_EQ(qrank->text(), u"Sort By QRank_3"_s);
    EXPECT_EQ(window->settings().QRankLap, 3);

    // Text that is no number is reported and changes nothing, so lap 3 and the check stay.
    answers = {u"three"_s};
    qrank->trigger();
    EXPECT_EQ(messages.last(), u"Invalid Lap Number three. Lap not changed."_s);
    EXPECT_TRUE(qrank->isChecked());
    EXPECT_EQ(window->settings().QRankLap, 3);

    // A negative lap switches the sorting off and brings back the plain caption.
    answers = {u"-1"_s};
    qrank->trigger();
    EXPECT_FALSE(qrank->isChecked());
    EXPECT_EQ(qrank->text(), u"Sort By QRank+"_s);
}

TEST_F(SessionMenuTest, QRankPlusCheckedInTheSettingsFileTakesItsLapAtStartUp)
{
    // The window from the set-up is closed before the file is written, so nothing it saves on
    // closing can replace these lines.
    window.reset();
    {
        // The inner block closes the file and so flushes it before the next window reads it.
        QFile file(dir.filePath(u"vantrel.ini"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Menu]\nmnuSortByQRankPlus=1\n[QRank]\nLap=4\n");
    }
    // Not shown this time: building the window is enough to apply the settings file.
    window = std::make_unique<TfrmMain>(test::OfflineEnvironment(dir.path(), u"Vantrel Test"_s));

    QAction *qrank = item(u"mnuSortByQRankPlus"_s);
    EXPECT_EQ(window->settings().QRankLap, 4);
    EXPECT_TRUE(qrank->isChecked());
    EXPECT_EQ(qrank->text(), u"Sort By QRank_4"_s);
}

TEST_F(SessionMenuTest, QualifyingRollingAverageAsksOnlyInQualifying)
{
    QAction *rolling = item(u"mnuCalculateQRollingLapAverage"_s);
    rolling->setChecked(false);
    // The handler is called directly because triggering a checkable item would flip the check the
    // test has just set.
    window->parameterCommands().mnuCalculateQRollingLapAverageClick();
    EXPECT_EQ(model().LiveSessionInfo.QRunLaps, 0); // unchecked: nothing

    rolling->setChecked(true);
    {
        const QMutexLocker locker(&lock());
        model().LiveSessionInfo.RunType = u"Q"_s;
    }
    // In qualifying the command asks first, and No leaves QRunLaps at 0.
    questionAnswer = QuestionAnswer::No;
    window->parameterCommands().mnuCalculateQRollingLapAverageClick();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(model().LiveSessionInfo.QRunLaps, 0);

    {
        const QMutexLocker locker(&lock());
        model().LiveSessionInfo.RunType = u"P"_s;
    }
    window->parameterCommands().mnuCalculateQRollingLapAverageClick();
    EXPECT_EQ(questions.size(), 1);
    // Outside qualifying nothing is asked, so the value is set although the prepared answer is
    // still No.
    EXPECT_EQ(model().LiveSessionInfo.QRunLaps, 2);
}

TEST_F(SessionMenuTest, SectionMinimumTimeFromTheBestSplitsGrid)
{
    {
        // The section and its minimum entry share the name S1, which links the grid column to the
        // stored time.
        const QMutexLocker locker(&lock());
        TSectionData section;
        section.Name = u"S1"_s;
        model().TrackData.SectionList.append(section);
        TSectionTimes minimum;
        minimum.Section = u"S1"_s;
        model().MinSectionTimes.append(minimum);
        model().LiveSessionInfo.TimeUnit = 1;
        model().LiveSessionInfo.Decimals = 3;
    }
    // The section column stands at index 4 with the asterisk of a speed title. The prompt has to
    // name the section without it.
    MainWindowUi::setGridColumns(window->ui().sgdFastestSplits,
        {{u"Nr"_s, 30}, {u"A"_s, 30}, {u"B"_s, 30}, {u"C"_s, 30}, {u"S1*"_s, 30}});

    answers = {u"21.5"_s};
    window->parameterCommands().setMinimumSectionTime(4, 1);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last(), u"Set Section Minimum Time for:S1"_s);
    // With a time unit of 1 the stored value is in milliseconds: 21.5 s becomes 21500.
    EXPECT_EQ(model().MinSectionTimes[0].SectionTime, 21500);

    // Column 2 belongs to no section, so instead of asking for a time the command updates the
    // optimal laps and reports it.
    window->parameterCommands().setMinimumSectionTime(2, 1);
    EXPECT_EQ(messages.last(), u"Session and Class Optimal Lap updated."_s);
    const qsizetype shown = messages.size();
    window->parameterCommands().setMinimumSectionTime(2, 0); // the title cell does nothing
    EXPECT_EQ(messages.size(), shown);
}


TEST_F(SessionMenuTest, CorrectionsSetTheFlagAndReportThePassCount)
{
    item(u"mnuFlagYELLOW"_s)->trigger();
    EXPECT_EQ(model().LiveSessionInfo.TrackStatus, u"Y"_s);
    item(u"mnuFlagGREEN"_s)->trigger();
    EXPECT_EQ(model().LiveSessionInfo.TrackStatus, u"G"_s);

    item(u"mnuRecalculatePasses"_s)->trigger();
    ASSERT_FALSE(messages.isEmpty());
    // No passings were fed to this session, so the count is 0. The time taken varies from run to
    // run, which is why only the start and end of the text are compared.
    EXPECT_TRUE(messages.last().startsWith(u"Recalculate Passes (0 iterations) took "_s))
        << messages.last().toStdString();
    EXPECT_TRUE(messages.last().endsWith(u" s."_s));

    int scaled = 0;
    // A counter takes the place of the map scaling, so the test sees that the menu item calls it
    // exactly once.
    window->correctionCommands().scaleTrackMaps = [&scaled] { ++scaled; };
    item(u"mnuFixMap"_s)->trigger();
    EXPECT_EQ(scaled, 1);
}

} // namespace
} // namespace vantrel
