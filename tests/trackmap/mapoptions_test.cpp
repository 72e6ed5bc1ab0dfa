/*
 * Drives the map window's menu commands against a running main window and checks what reaches the
 * model, the settings files and the other menus. Every test calls start() first and then works on
 * m_primary, the map it gets from the fixture. Dialogs are scripted: replies are queued in
 * answers, files and colours before a command runs, and a box that finds its queue empty counts as
 * cancelled. What was asked or reported is read back from prompts, filePrompts, messages and
 * colourDialogs. The model is touched only under lock(), in short scopes that end before the next
 * command.
 */
#include "mapwindowfixture.h"

#include "platform/modellock.h"
#include "shell/mainmenus.h"
#include "shell/mapimageview.h"
#include "shell/windowopencommands.h"
#include "trackmap/mapoptionmenu.h"

#include "../platform/zipwriter.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Compared as a whole with the recorded file prompts, so it has to match the dialog's filter to
// the letter.
const QString MapFilter = u"Map File|*.csv;*.zip|All Files|*.*"_s;

class MapOptions : public test::MapWindowFixture
{
protected:
    // Without a map given, the item comes from the primary map's menu.
    QAction *item(const QString &name, TfrmCarTracker *map = nullptr) const
    {
        return (map ? map : m_primary)->menu()->item(name);
    }
    // An unknown name counts as not shown, the same as a hidden item.
    bool shown(const QString &name) const { return item(name) && item(name)->isVisible(); }

    // The string is copied while the lock is held, so the caller can use it after the lock is
    // gone.
    QString mapFile()
    {
        const QMutexLocker locked(&lock());
        return model().TrackMapFile;
    }

    // The file is closed when the function returns, so its bytes are on disk before the path is
    // used. EXPECT is used because ASSERT works only in functions returning void.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QByteArray demoMap()
    {
        QFile file(QStringLiteral(VANTREL_DEMO_MAP));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
};

TEST_F(MapOptions, DisplayTypeShowsItsItems)
{
    start();
    const QStringList telemetry {u"mnuTelemetryDivider"_s, u"mnuTelemetryCar"_s,
        u"mnuTelemetryGear"_s, u"mnuTelemetrySpeed"_s, u"mnuTelemetryBrake"_s,
        u"mnuTelemetryThrottle"_s};
    const QStringList notDefault {u"mnuHidePercent"_s, u"mnuShowSpeed"_s, u"mnuCompare2Cars"_s};
    struct Case
    {
        const char16_t *type;
        bool telemetry;
        bool vsP1;
        bool others;
    };
    // The default type comes third, so items shown by the types before it must be hidden again.
    // The last type then has to bring the common ones back, while the telemetry items and mnuVsP1
    // stay hidden.
    for (const Case c : {Case {u"mnuDisplayTypeTelemetry", true, false, true},
             Case {u"mnuDisplayTypeVsBestSplits", false, true, true},
             Case {u"mnuDisplayTypeDefault", false, false, false},
             Case {u"mnuDisplayTypeVsBestLap", false, false, true}}) {
        const QString type = QString::fromUtf16(c.type);
        item(type)->trigger();
        ASSERT_TRUE(item(type)->isChecked());
        for (const QString &name : telemetry)
            EXPECT_EQ(shown(name), c.telemetry) << type.toStdString() << name.toStdString();
        for (const QString &name : notDefault)
            EXPECT_EQ(shown(name), c.others) << type.toStdString() << name.toStdString();
        EXPECT_EQ(shown(u"mnuVsP1"_s), c.vsP1) << type.toStdString();
    }
}

TEST_F(MapOptions, FlagPictureFollowsEnableAndCenter)
{
    start();
    // The display image owns the picture as its child. A new child of a window already on screen
    // starts hidden, so seeing it later means the command showed it.
    auto *flag = new QWidget(m_primary->displayImage());
    flag->setObjectName(u"imgFlag"_s);
    flag->setGeometry(3, 4, 41, 21);
    // Cleared first, so that the click turns the item on whatever its starting state.
    item(u"mnuEnableTrackStatusFlag"_s)->setChecked(false);
    item(u"mnuEnableTrackStatusFlag"_s)->trigger();
    EXPECT_TRUE(flag->isVisible());
    const QSize area = m_primary->displayImage()->size();
    // Half of what the picture leaves free, rounded down: an area 800 wide gives (800 - 41) / 2 =
    // 379.
    const QPoint centre((area.width() - 41) / 2, (area.height() - 21) / 2);
    // Either way the item turns, the picture goes to the middle.
    for (int click = 0; click < 2; ++click) {
        // Put back in the corner before each click, or the second pass would find it centred
        // already.
        flag->move(3, 4);
        item(u"mnuCenterTrackStatusFlag"_s)->trigger();
        EXPECT_EQ(flag->pos(), centre) << click;
    }
    flag->move(3, 4);
    // Turning the item off hides the picture but does not move it.
    item(u"mnuEnableTrackStatusFlag"_s)->trigger();
    EXPECT_FALSE(flag->isVisible());
    EXPECT_EQ(flag->pos(), QPoint(3, 4));
}

TEST_F(MapOptions, VsP1AndHideInactiveReachTheMainWindow)
{
    start();
    item(u"mnuDisplayTypeVsBestSplits"_s)->trigger();
    MainMenus &menus = m_window->menus();
    item(u"mnuVsP1"_s)->trigger();
    EXPECT_TRUE(menus.item(u"mnuvsP1Optimal"_s)->isChecked());
    EXPECT_TRUE(item(u"mnuVsP1"_s)->isChecked());
    item(u"mnuVsP1"_s)->trigger();
    EXPECT_TRUE(menus.item(u"mnuvsOptimal"_s)->isChecked());
    EXPECT_FALSE(item(u"mnuVsP1"_s)->isChecked());
    // The main window's own choice reaches the map too.
    menus.item(u"mnuvsP1Optimal"_s)->trigger();
    EXPECT_TRUE(item(u"mnuVsP1"_s)->isChecked());

    for (const bool hide : {false, true}) {
        // setChecked() does not count as a click, so it is UpdateMenuItems that carries the state
        // to the main menu and the model.
        item(u"mnuHideInactive"_s)->setChecked(hide);
        m_primary->UpdateMenuItems(nullptr);
        EXPECT_EQ(menus.item(u"mnuHideInactive"_s)->isChecked(), hide);
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().HideInactive, hide);
    }

    // A car unseen for far more than three laps: only the item's own click marks it.
    const auto status = [this] {
        const QMutexLocker locked(&lock());
        return model().LiveCompetitors[0].Status;
    };
    {
        const QMutexLocker locked(&lock());
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.Status = u"Active"_s;
        // Read as milliseconds this is a 60 second lap, so three laps are 180 seconds against the
        // 1000 elapsed.
        car.LapTime = 60000;
        car.Laps = 1;
        model().LiveCompetitors.append(car);
        model().LiveSessionInfo.TimeUnit = 1;
        model().LiveSessionInfo.ElapsedSeconds = 1000;
    }
    // The loop above left the item checked, and still an update alone must not mark the car.
    m_primary->UpdateMenuItems(nullptr);
    EXPECT_EQ(status(), u"Active"_s);
    // Cleared so that the click checks it again; the status then gains its parentheses.
    item(u"mnuHideInactive"_s)->setChecked(false);
    item(u"mnuHideInactive"_s)->trigger();
    EXPECT_EQ(status(), u"(Active)"_s);
}

TEST_F(MapOptions, RefreshRateTakesOnlyAUsablePeriod)
{
    start();
    QAction *refresh = item(u"mnuRefreshInterval"_s);
    struct Case
    {
        // No value means nothing is queued, so the box is cancelled.
        std::optional<QString> answer;
        int interval;
        bool refused;
    };
    // The interval carries over from row to row. The rows that must keep the initial 100 come
    // first, and the one that changes it comes last.
    for (const Case &c : {Case {std::nullopt, 100, false}, Case {u"0"_s, 100, true},
             Case {u"-5"_s, 100, true}, Case {u"abc"_s, 100, true}, Case {u"250"_s, 250, false}}) {
        messages.clear();
        answers.clear();
        if (c.answer)
            answers << *c.answer;
        refresh->trigger();
        EXPECT_EQ(m_primary->refreshInterval(), c.interval)
            << c.answer.value_or(u"cancel"_s).toStdString();
        EXPECT_EQ(messages.size(), c.refused ? 1 : 0);
        if (!c.refused) {
            EXPECT_EQ(refresh->text(), u"Refresh (%1 ms)"_s.arg(c.interval));
            EXPECT_EQ(m_primary->displayTimer().interval(), c.interval);
        }
    }
    // The prompts are not cleared in the loop, so the first is from the cancelled row and offers
    // the interval then in force.
    EXPECT_EQ(prompts.first(), u"Refresh Rate|100"_s);
}

TEST_F(MapOptions, LoadMapTakesTheFirstMapOfAnArchive)
{
    start();
    test::ZipWriter zip;
    zip.add("first.csv", demoMap());
    zip.add("second.csv", "not a map");
    // The upper-case extension checks that an archive is recognised whatever its case.
    const QString archive = writeFile(u"MAPS.ZIP"_s, zip.bytes());
    files << archive;
    m_primary->LoadMap();
    EXPECT_EQ(QFileInfo(mapFile()).fileName(), u"first.csv"_s);
    // The second entry is unpacked next to the archive too, though only the first is loaded.
    EXPECT_TRUE(QFileInfo::exists(QDir(m_dir.path()).filePath(u"second.csv"_s)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Opened after the load so that it reads what was saved, which is the bare file name without
    // its folder.
    const IniFile ini(m_window->ProgramSettingsFileName());
    EXPECT_EQ(ini.readString(u"TrackMap"_s, u"filename"_s, {}), u"first.csv"_s);
    EXPECT_FALSE(m_primary->refreshBusy());
    EXPECT_FALSE(m_primary->refreshHeld());

    // An archive without a map brings the dialog back on the map files; cancelled there, the
    // map stays.
    test::ZipWriter empty;
    empty.add("notes.txt", "none");
    // Only one file is queued, so the second dialog is the one that gets cancelled.
    files << writeFile(u"empty.zip"_s, empty.bytes());
    filePrompts.clear();
    m_primary->LoadMap();
    EXPECT_EQ(filePrompts, QStringList({MapFilter, MapFilter}));
    EXPECT_EQ(QFileInfo(mapFile()).fileName(), u"first.csv"_s);
}

TEST_F(MapOptions, AMapThatFailsTwiceIsDropped)
{
    start();
    // Read before the load, to show that a failed map leaves the saved file name alone even though
    // the model's own is emptied.
    const IniFile before(m_window->ProgramSettingsFileName());
    const QString bad = writeFile(u"bad.csv"_s, "x");
    // Queued once, although two attempts are reported: the retry uses the same file and does not
    // ask again.
    files << bad;
    m_primary->LoadMap();
    EXPECT_EQ(messages,
        QStringList({u"Could not get map file:"_s + bad + u", retrying."_s,
            u"Could not get map file:"_s + bad + u", failed."_s}));
    EXPECT_TRUE(mapFile().isEmpty());
    const IniFile after(m_window->ProgramSettingsFileName());
    EXPECT_EQ(after.readString(u"TrackMap"_s, u"filename"_s, {}),
        before.readString(u"TrackMap"_s, u"filename"_s, {}));
    EXPECT_FALSE(m_primary->refreshBusy());
    EXPECT_FALSE(m_primary->refreshHeld());
}

TEST_F(MapOptions, ANumberedMapLoadsThePrimaryMapToo)
{
    start();
    // The cast gives null if the command returned some other kind of window.
    auto *numbered = qobject_cast<TfrmCarTracker *>(m_window->openCommands().AddMap());
    ASSERT_NE(numbered, nullptr);
    const QString copy = writeFile(u"copy.csv"_s, demoMap());
    files << copy;
    numbered->LoadMap();
    EXPECT_EQ(mapFile(), copy);
    EXPECT_EQ(m_primary->openDialogFile(), copy);
    EXPECT_EQ(numbered->openDialogFile(), copy);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MapOptions, OutlineWidthAndPostPitSizeQuestions)
{
    start();
    QAction *tires = item(u"mnuTireType"_s);
    QAction *passAround = item(u"mnuPassAround"_s);
    struct Case
    {
        bool tires;
        bool passAround;
        bool asked;
    };
    // Either item is enough for the width to be asked; with both off the command returns without a
    // question. Nothing is queued, so the boxes that do open are cancelled.
    for (const Case c :
        {Case {true, false, true}, Case {false, false, false}, Case {false, true, true}}) {
        tires->setChecked(c.tires);
        passAround->setChecked(c.passAround);
        prompts.clear();
        m_primary->SetEdgeWidth();
        EXPECT_EQ(!prompts.isEmpty(), c.asked) << c.tires << c.passAround;
    }
    tires->setChecked(true);
    answers << u"3"_s;
    m_primary->SetEdgeWidth();
    EXPECT_EQ(m_primary->settings().EdgeWidth, 3);
    // The size is trimmed, the width is not.
    answers << u"7 "_s << u"7 "_s;
    m_primary->setPostPitSize();
    m_primary->SetEdgeWidth();
    EXPECT_EQ(m_primary->settings().PostPitSize, 7);
    EXPECT_EQ(m_primary->settings().EdgeWidth, 3);
}

TEST_F(MapOptions, CustomCarColourIsSavedEvenWhenThePenIsCancelled)
{
    start();
    {
        const QMutexLocker locked(&lock());
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.CarColor = 0x123456;
        model().LiveCompetitors.append(car);
        // The car is put in both lists, the live one and the viewed one.
        model().ViewCompetitors = model().LiveCompetitors;
    }
    // No car has this number, so no colour is asked for and no car is added to the list.
    answers << u"99"_s;
    m_primary->mnuSetCustomCarColorClick();
    EXPECT_EQ(colourDialogs, 0);
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().LiveCompetitors.length(), 1);
    }

    answers << u"7"_s;
    // One colour for two dialogs: the first sets the car's colour, and the second, for the pen, is
    // cancelled.
    colours << 0x0000FF;
    m_primary->mnuSetCustomCarColorClick();
    EXPECT_EQ(colourDialogs, 2);
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().LiveCompetitors[0].CarColor, 0x0000FF);
    }
    const IniFile saved(QDir(QFileInfo(m_window->ProgramSettingsFileName()).absolutePath())
                            .filePath(u"CarColors.ini"_s));
    // The section is the car's number. The default of -1 keeps a missing key from passing for a
    // colour.
    EXPECT_EQ(saved.readInteger(u"7"_s, u"CarColor"_s, -1), 0x0000FF);
}

TEST_F(MapOptions, CopyAndValidate)
{
    start();
    ASSERT_TRUE(m_primary->drawsInMainImage());
    // Emptied first, so that an image left from before cannot satisfy the check.
    QApplication::clipboard()->clear();
    m_primary->CopytoClipboard();
    EXPECT_EQ(QApplication::clipboard()->image().size(), m_primary->displayImage()->size());

    QString control;
    QString pit;
    {
        const QMutexLocker locked(&lock());
        control = model().TrackData.ControlLine;
        pit = model().TrackData.PitControlLine;
    }
    // Both boxes cancelled: the lines in force go through, and nothing is reported.
    m_primary->mnuValidateTrackmapClick();
    // Lets queued events run before the prompts and messages are checked.
    QApplication::processEvents();
    EXPECT_EQ(prompts, QStringList({u"Set New SFT|"_s + control, u"Set New SFP|"_s + pit}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Answers the first box only, the one for the track's control line; the pit box is cancelled
    // again.
    answers << u"NOPE"_s;
    m_primary->mnuValidateTrackmapClick();
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList(u"Track Control Line (NOPE) not found."_s));
}

} // namespace
} // namespace vantrel
