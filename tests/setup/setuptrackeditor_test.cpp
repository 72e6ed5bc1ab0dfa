// The Track Editor tab's grids on the program's own main window: the fill from the track model,
// the units and the sections generated from the timing lines.

#include "setupfixture.h"

#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "support/crossinglines.h"
#include "support/lookimage.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using test_setup::SetupWindow;

// Checks the track editor's grids, edits and menu actions against the track model. SetUp fills the
// model with a small track of four timing lines and three sections, showTab brings the page to the
// front, and a test then types into cells, triggers actions or presses keys and reads both the
// grid and the model. Prompts, questions and messages are answered or recorded by handlers, so no
// dialog waits for a user. The model is shared and is read under lock(). Grid rows and list
// positions differ by one for sections, because STOPTIME is first in the list but not in the grid.
class TrackEditorTab : public SetupWindow
{
protected:
    void SetUp() override
    {
        SetupWindow::SetUp();
        const QMutexLocker guard(&lock());
        TTrackData &track = model().TrackData;
        // The track length is in miles: the metric test expects these 2 to show as 3.2187 km.
        track.TrackLength = 2;
        track.LapLengthMetres = 0;
        const auto addLine = [&track](const QString &name, double metres, bool pit) {
            const int64_t n = track.TimeLines.length();
            track.TimeLines.setLength(n + 1);
            track.TimeLines[n].Name = name;
            // A pit line names the track line it corresponds to, here SF, while a line on the
            // track names itself.
            track.TimeLines[n].TrackLine = pit ? u"SF"_s : name;
            track.TimeLines[n].LapDistance = metres;
            track.TimeLines[n].Pit = pit;
            track.TimeLines[n].Active = true;
        };
        // The lines are added out of distance order, 0, 1200, 900 and 500 m, so that a test can
        // tell whether they have been sorted.
        addLine(u"SF"_s, 0, false);
        addLine(u"T2"_s, 1200, false);
        addLine(u"PI"_s, 900, true);
        addLine(u"T1"_s, 500, false);
        const auto addSection = [&track](const QString &name, const QString &kind) {
            const int64_t n = track.SectionList.length();
            track.SectionList.setLength(n + 1);
            track.SectionList[n].Name = name;
            track.SectionList[n].SectionType = kind;
            // One mile, which the grid shows as 63360 inches or 1609.3440 metres.
            track.SectionList[n].Length = 1;
        };
        addSection(u"STOPTIME"_s, u"X"_s);
        addSection(u"T1"_s, u"T"_s);
        addSection(u"OLD"_s, u"S"_s);
        // The count is kept beside the list and has to be brought up to date after sections are
        // added.
        track.Sections = int32_t(track.SectionList.length());
    }

    QTableWidget *grid(const QString &name) const
    {
        return setup->findChild<QTableWidget *>(name);
    }
    // A copy of the named section: a rebuild of the track model may reorder the list.
    TSectionData section(const QString &name)
    {
        const QMutexLocker guard(&lock());
        const int32_t index = FindSectionIndex(model(), name);
        EXPECT_GE(index, 0) << name.toStdString();
        // A name that is not found has already failed the check above. The empty section lets the
        // caller carry on without indexing at -1.
        return index < 0 ? TSectionData {} : model().TrackData.SectionList[index];
    }
    static int rowNamed(const QTableWidget *grid, const QString &name)
    {
        for (int row = 0; row < grid->rowCount(); ++row) {
            // A cell that was never filled has no item, so the pointer is tested before its text
            // is read.
            if (grid->item(row, 0) && grid->item(row, 0)->text() == name)
                return row;
        }
        return -1;
    }
    static QStringList column(const QTableWidget *grid, int col)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts.append(grid->item(row, col) ? grid->item(row, col)->text() : QString());
        // Cells without an item come out as empty strings, so the list has one entry for each row
        // and its indexes match the grid.
        return texts;
    }
    void showTab()
    {
        setup->show();
        auto *page = setup->findChild<QWidget *>(u"tabTrackEditor"_s);
        setup->pgMain()->setCurrentWidget(page);
    }
};

TEST_F(TrackEditorTab, FillShowsLinesAndSectionsButNotStopTimeInTheChosenUnit)
{
    showTab();
    QTableWidget *lines = grid(u"sgdTimeLines"_s);
    QTableWidget *sections = grid(u"sgdSections"_s);
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(sections, nullptr);
    // The fill keeps the model's order and does not sort by distance.
    EXPECT_EQ(column(lines, 0), (QStringList {u"SF"_s, u"T2"_s, u"PI"_s, u"T1"_s}));
    // Inches by default: 1200 m = 47244 in.
    EXPECT_EQ(lines->item(1, 1)->text(), u"47244"_s);
    EXPECT_EQ(lines->item(2, 3)->text(), u"Y"_s);
    EXPECT_EQ(lines->item(0, 4)->text(), u"Y"_s);
    // STOPTIME is left out, and one empty row follows the last section for typing in a new one.
    EXPECT_EQ(column(sections, 0), (QStringList {u"T1"_s, u"OLD"_s, QString()}));
    EXPECT_EQ(sections->item(0, 1)->text(), u"T1"_s) << "an empty alias takes the name";
    // T1 was given type T, which shows as a Y in column 8. OLD has type S, which shows in column
    // 6.
    EXPECT_EQ(sections->item(0, 8)->text(), u"Y"_s);
    EXPECT_EQ(sections->item(1, 6)->text(), u"Y"_s);
    // The length is held in miles: 1 mile is 63360 inches.
    EXPECT_EQ(sections->item(1, 4)->text(), u"63360"_s);

    // The first button chooses metres, and the grids change at once without a new fill being asked
    // for.
    setup->findChild<QWidget *>(u"rdoUnits"_s)->findChildren<QRadioButton *>().at(0)->click();
    // Metres are shown with four decimals, where inches were whole numbers.
    EXPECT_EQ(lines->item(1, 1)->text(), u"1200.0000"_s);
    EXPECT_EQ(sections->item(1, 4)->text(), u"1609.3440"_s);
    {
        const QMutexLocker guard(&lock());
        // The fill also writes the alias it made up back to the model. Position 1 is T1, since
        // STOPTIME holds position 0.
        EXPECT_EQ(model().TrackData.SectionList[1].Alias, u"T1"_s);
        // One entry for each section in the list, STOPTIME included, and not for each row of the
        // grid.
        EXPECT_EQ(model().MinSectionTimes.length(), 3);
    }
}

TEST_F(TrackEditorTab, ApplyTimelineRefillsTheSectionGridAndSaysWhenThereIsNoLine)
{
    showTab();
    QTableWidget *sections = grid(u"sgdSections"_s);
    auto *apply = sections->findChild<QAction *>(u"mnuApplyTimelineToSections"_s);
    ASSERT_NE(apply, nullptr);
    apply->trigger();
    const QStringList names = column(sections, 0);
    EXPECT_TRUE(names.contains(u"S01"_s));
    EXPECT_TRUE(names.contains(u"S03"_s));
    // The generated sections replace the old ones in the grid instead of joining them.
    EXPECT_FALSE(names.contains(u"OLD"_s));
    EXPECT_FALSE(names.contains(u"STOPTIME"_s));
    test::SaveImageToLookAt(setup->grab().toImage(), u"setup-track-editor.png"_s);

    {
        const QMutexLocker guard(&lock());
        // With no lines left there is nothing to generate from, so the same action must now report
        // that and stop.
        model().TrackData.TimeLines.setLength(0);
    }
    QStringList told;
    // The handler writes to a local list, so the previous one is put back before that list goes
    // out of scope.
    const UserMessageHandler previous = SetUserMessageHandler(
        [&told](UserMessageKind, const QString &text) { told.append(text); });
    apply->trigger();
    SetUserMessageHandler(previous);
    EXPECT_EQ(told, QStringList {u"No timing lines."_s});
    EXPECT_EQ(column(sections, 0), names) << "nothing changed";
}

TEST_F(TrackEditorTab, TrackChangeRefillsTheSectionGridWhileTheTabShows)
{
    showTab();
    {
        const QMutexLocker guard(&lock());
        // List position 2 is OLD, which stands in grid row 1.
        model().TrackData.SectionList[2].Name = u"NEW"_s;
    }
    // The refresh is called by name. A direct connection runs it before this line returns, so the
    // grid can be checked straight away.
    QMetaObject::invokeMethod(setup, "refreshTrackEditor", Qt::DirectConnection);
    EXPECT_EQ(grid(u"sgdSections"_s)->item(1, 0)->text(), u"NEW"_s);
}

TEST_F(SetupWindow, TrackEditorOnTheDemoRaceTrack)
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    while (!demo.atEnd()) {
        const QByteArray line = demo.readLine().trimmed();
        // The first track record that mentions SF is enough. The loop stops there, so the rest of
        // the race is not played.
        if (line.startsWith("$T") && line.contains("SF")) {
            ASSERT_TRUE(m_window->session().ProcessTrackRecord(QString::fromLatin1(line)));
            break;
        }
    }
    setup->show();
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabTrackEditor"_s));
    auto *lines = setup->findChild<QTableWidget *>(u"sgdTimeLines"_s);
    auto *sections = setup->findChild<QTableWidget *>(u"sgdSections"_s);
    ASSERT_GT(lines->rowCount(), 1);
    // The section grid ends with an empty row, so a single row would not show that any section was
    // loaded.
    ASSERT_GT(sections->rowCount(), 1);
    EXPECT_FALSE(lines->item(0, 0)->text().isEmpty());
    QCoreApplication::processEvents(); // the relabelled length lays out again
    test::SaveImageToLookAt(setup->grab().toImage(), u"setup-track-editor-demo.png"_s);
}

// A length no lap can have, or text that is no number, is refused with a message, and the track
// keeps its lines and length.
TEST_F(SetupWindow, TrackEditorRefusesALengthNoTrackHas)
{
    restoreDemoRace();
    int64_t lines = 0;
    double length = 0;
    {
        const QMutexLocker guard(&lock());
        lines = model().TrackData.TimeLines.length();
        length = model().TrackData.TrackLength;
    }
    ASSERT_GT(lines, 2);
    setup->show();
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabTrackEditor"_s));
    // The values cover a number far too large, one just over the limit of 100, a negative one,
    // zero, which is excluded too, and text that is no number.
    for (const QString &typed : {u"1e17"_s, u"100.5"_s, u"-5"_s, u"0"_s, u"abc"_s}) {
        messages.clear();
        edit(u"edtTrackLength"_s)->setText(typed);
        setup->findChild<QPushButton *>(u"btnTrackSave"_s)->click();
        EXPECT_EQ(messages,
            QStringList {u"'"_s + typed
                + u"' is not a track length: a lap is more than 0 and at most 100 miles."_s});
        // The lock lasts to the end of this pass and is released before the next press of Save.
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().TrackData.TimeLines.length(), lines);
        // Compared exactly, since a refused length must not be written back even after a
        // conversion.
        EXPECT_EQ(model().TrackData.TrackLength, length);
    }
}

TEST_F(TrackEditorTab, EditsShowTheTrackAndKilometresWhenMetric)
{
    {
        const QMutexLocker guard(&lock());
        model().TrackData.TrackName = u"Ridge"_s;
        model().TrackData.ControlLine = u"SF"_s;
        model().BlendTrack = u"BT"_s;
        // The session's metric flag decides the units at first: kilometres for the track length
        // and metres for the grids.
        model().LiveSessionInfo.Metric = true;
    }
    // Held in milliseconds and shown in seconds, so 95999 appears as 95.999.
    m_window->settings().MaxTrackTime = 95999;
    showTab();
    EXPECT_EQ(edit(u"edtTrackName"_s)->text(), u"Ridge"_s);
    EXPECT_EQ(edit(u"edtControlLine"_s)->text(), u"SF"_s);
    EXPECT_EQ(edit(u"edtBlendTrack"_s)->text(), u"BT"_s);
    // 2 miles times 1.609344 is 3.218688, shown with four decimals.
    EXPECT_EQ(edit(u"edtTrackLength"_s)->text(), u"3.2187"_s);
    EXPECT_EQ(setup->findChild<QLabel *>(u"labTrackEditorLength"_s)->text(), u"Track Length (km)"_s);
    EXPECT_EQ(edit(u"edtMaxTrackTime"_s)->text(), u"95.999"_s);
    EXPECT_EQ(grid(u"sgdSections"_s)->item(1, 4)->text(), u"1609.3440"_s) << "metres chosen";
    EXPECT_NE(setup->findChild<QGroupBox *>(u"grpControlLines"_s), nullptr);
    EXPECT_NE(setup->findChild<QGroupBox *>(u"grpSpecialSections"_s), nullptr);
    // Lets pending layout work finish before the picture is taken.
    QCoreApplication::processEvents();
    test::SaveImageToLookAt(setup->grab().toImage(), u"setup-track-editor-edits.png"_s);

    // Save turns the kilometres back into miles.
    edit(u"edtTrackLength"_s)->setText(u"4.828032"_s);
    setup->findChild<QPushButton *>(u"btnTrackSave"_s)->click();
    const QMutexLocker guard(&lock());
    // 4.828032 divided by 1.609344 is 3. The small tolerance allows for rounding in the division.
    EXPECT_NEAR(model().TrackData.TrackLength, 3.0, 1e-9);
}

TEST_F(TrackEditorTab, SaveWritesKindsNewRowsAliasesAndKeepsStopTime)
{
    // The aliases are read back from a file whose name is made from this one, so it is placed in
    // the test's own directory.
    const QString mapFile = QDir(m_dir.path()).filePath(u"ridge.trk"_s);
    {
        const QMutexLocker guard(&lock());
        model().TrackMapFile = mapFile;
    }
    showTab();
    QTableWidget *sections = grid(u"sgdSections"_s);
    // Metres are chosen first, because the lengths typed below are read in the unit the grid is
    // showing.
    setup->findChild<QWidget *>(u"rdoUnits"_s)->findChildren<QRadioButton *>().at(0)->click();
    // The table takes ownership of the new item and deletes the one it replaces, so an item
    // pointer kept from before would no longer be valid.
    const auto set = [sections](int row, int col, const QString &text) {
        sections->setItem(row, col, new QTableWidgetItem(text));
    };
    // Row 1 (OLD): PHY, LOG, SPD and CUS; row 2 a new section. (The rebuild types a section
    // named like a speed trap, such as T1, by its name.)
    for (int col : {6, 7, 8, 11})
        set(1, col, u"Y"_s);
    set(1, 4, u"1609.344"_s);
    set(0, 1, u"Back straight"_s);
    set(2, 0, u"NEW"_s);
    set(2, 9, u"Y"_s);
    edit(u"edtTowTimeLines"_s)->setText(u"SF,T1"_s);
    setup->findChild<QPushButton *>(u"btnTrackSave"_s)->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(section(u"STOPTIME"_s).SectionType, u"X"_s) << "STOPTIME keeps its kind";
    // Columns 6, 8 and 11 give the letters S, T and C. Column 9 gives the P expected for NEW
    // below.
    EXPECT_EQ(section(u"OLD"_s).SectionType, u"STC"_s);
    // The typed 1609.344 metres are turned back into 1 mile.
    EXPECT_DOUBLE_EQ(section(u"OLD"_s).Length, 1.0);
    EXPECT_EQ(section(u"NEW"_s).SectionType, u"P"_s);
    EXPECT_EQ(section(u"T1"_s).Alias, u"Back straight"_s);
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().TrackData.SectionList.length(), 4);
        // The list is stored with a comma at each end, though it was typed without them.
        EXPECT_EQ(model().TowTimeLines, u",SF,T1,"_s);
    }
    const IniFile ini(trackIniFileName(mapFile));
    EXPECT_EQ(ini.readString(u"Alias"_s, u"T1"_s, QString()), u"Back straight"_s);
    // NEW was given no alias, so its name is saved as one.
    EXPECT_EQ(ini.readString(u"Alias"_s, u"NEW"_s, QString()), u"NEW"_s);

    // A bad length in the third row: the rows above it stay as they are, in the model and the
    // file.
    const int newRow = rowNamed(sections, u"NEW"_s);
    ASSERT_GE(newRow, 0);
    set(rowNamed(sections, u"OLD"_s), 4, u"3218.688"_s);
    set(rowNamed(sections, u"T1"_s), 1, u"Changed"_s);
    set(newRow, 4, u"far"_s);
    setup->findChild<QPushButton *>(u"btnTrackSave"_s)->click();
    // The message counts rows from 1, hence the + 1 on the grid row.
    EXPECT_EQ(messages,
        QStringList {u"'far' is not a valid floating point value (row %1)"_s.arg(newRow + 1)});
    // The grid now says 3218.688 metres, which is 2 miles, but the model keeps 1. The lengths must
    // therefore be checked before any row is stored.
    EXPECT_DOUBLE_EQ(section(u"OLD"_s).Length, 1.0);
    EXPECT_EQ(section(u"T1"_s).Alias, u"Back straight"_s);
    EXPECT_EQ(IniFile(trackIniFileName(mapFile)).readString(u"Alias"_s, u"T1"_s, QString()),
        u"Back straight"_s);
}

TEST_F(TrackEditorTab, DeleteAndDisableActOnThePressedRowPastStopTime)
{
    showTab();
    QTableWidget *sections = grid(u"sgdSections"_s);
    const auto trigger
        = [sections](const QString &name) { sections->findChild<QAction *>(name)->trigger(); };
    sections->setCurrentCell(1, 0); // OLD, list position 2
    trigger(u"mnuDisableSection"_s);
    EXPECT_EQ(
        questions, QStringList {u"Deactivate Section OLD? This will deactivate the section."_s});
    // The first trigger asked without being told yes. The action is triggered again with that
    // answer, which asks a second time.
    answer = QuestionAnswer::Yes;
    trigger(u"mnuDisableSection"_s);
    EXPECT_FALSE(section(u"OLD"_s).Enabled);
    // Disabling replaces the old type S with C, and the grid shows it as a Y in column 11.
    EXPECT_EQ(section(u"OLD"_s).SectionType, u"C"_s);
    EXPECT_EQ(sections->item(1, 11)->text(), u"Y"_s);

    questions.clear();
    sections->setCurrentCell(0, 0); // T1
    trigger(u"mnuDeleteSection"_s);
    EXPECT_EQ(questions,
        QStringList {u"Delete Section T1? This will remove the section from all "
                     u"reports, proceed with caution. Not recommended during "
                     u"sessions."_s});
    {
        const QMutexLocker guard(&lock());
        QStringList names;
        for (int64_t n = 0; n < model().TrackData.SectionList.length(); ++n)
            names.append(model().TrackData.SectionList[n].Name);
        // Sorted because the order after a rebuild is not part of what is checked.
        names.sort();
        EXPECT_EQ(names, (QStringList {u"OLD"_s, u"STOPTIME"_s}));
    }
    EXPECT_EQ(column(sections, 0), (QStringList {u"OLD"_s, QString()}));

    // The empty row names no section.
    questions.clear();
    // With T1 gone, OLD is in row 0 and the empty row has become row 1.
    sections->setCurrentCell(1, 0);
    trigger(u"mnuDeleteSection"_s);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(TrackEditorTab, TimelineGridAddsEditsStoresTheDistanceAndDeletes)
{
    showTab();
    QTableWidget *lines = grid(u"sgdTimeLines"_s);
    QList<TextPrompt> asked;
    QStringList answers {u"T1B"_s, u"640"_s, u"SF"_s};
    // The answers are handed out in order. Once they run out the handler returns no value, as a
    // cancelled prompt would. It refers to locals of this test, so it is removed at the end.
    SetTextPromptHandler([&](const TextPrompt &prompt) {
        asked.append(prompt);
        return answers.isEmpty() ? std::optional<QString>()
                                 : std::optional<QString>(answers.takeFirst());
    });
    lines->setCurrentCell(3, 0); // T1 at 500 m
    QTest::mouseDClick(
        lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(3, 0)).center());
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(0).title, u"Add/Edit Timeline"_s);
    EXPECT_EQ(asked.at(0).value, u"T1"_s);
    EXPECT_EQ(asked.at(1).prompt, u"Distance from SF"_s);
    // The prompt offers the distance in metres although the grid is showing inches.
    EXPECT_EQ(asked.at(1).value, u"500"_s);
    EXPECT_EQ(asked.at(2).prompt, u"Track Timeline, enter equivalent track timeline name."_s);
    {
        const QMutexLocker guard(&lock());
        const TTrackData &track = model().TrackData;
        ASSERT_EQ(track.TimeLines.length(), 5) << "the old line stays, the new one is added";
        // The line that was double-clicked serves as a template and keeps its own distance of 500.
        EXPECT_EQ(track.TimeLines[3].LapDistance, 500);
        EXPECT_EQ(track.TimeLines[4].Name, u"T1B"_s);
        EXPECT_EQ(track.TimeLines[4].LapDistance, 640);
        EXPECT_TRUE(track.TimeLines[4].Pit) << "its track line differs";
    }

    // Enter stores the typed distance in the chosen unit (inches).
    lines->setCurrentCell(1, 1);
    lines->item(1, 1)->setText(u"63360"_s);
    // Return is what stores the typed text: 63360 inches make 1609.344 metres.
    QTest::keyClick(lines, Qt::Key_Return);
    {
        const QMutexLocker guard(&lock());
        EXPECT_DOUBLE_EQ(model().TrackData.TimeLines[1].LapDistance, 1609.344);
    }

    lines->setCurrentCell(2, 0); // PI
    QTest::keyClick(lines, Qt::Key_Delete);
    // The first Delete was not answered with yes, so it must ask and leave the line alone.
    EXPECT_EQ(questions, QStringList {u"Delete Timeline?"_s});
    answer = QuestionAnswer::Yes;
    QTest::keyClick(lines, Qt::Key_Delete);
    {
        const QMutexLocker guard(&lock());
        // With false as the last argument the lookup adds nothing, so -1 means the line is gone.
        EXPECT_EQ(FindOrAddTimeLine(model(), u"PI"_s, false), -1);
        // Four lines at the start, one added by the double click and one deleted.
        EXPECT_EQ(model().TrackData.TimeLines.length(), 4);
    }
    SetTextPromptHandler({});
}

// Sorting the lines, deleting one and saving the track each file the lines anew: what the cars
// crossed before stays with the line it was made at.
TEST_F(TrackEditorTab, CrossingsFollowTheirLinesThroughTheEdits)
{
    {
        const QMutexLocker guard(&lock());
        test::FileCrossing(model(), u"7"_s, u"T1"_s, 20000);
        test::FileCrossing(model(), u"7"_s, u"T2"_s, 40000);
        test::FileCrossing(model(), u"9"_s, u"T2"_s, 41000);
        test::FileCrossing(model(), u"9"_s, u"PI"_s, 50000);
    }
    showTab();
    // Fails if any crossing is filed under a wrong line, then returns all of them as one sorted
    // string. Sorting makes the result independent of the order of the lines, which the edits
    // change.
    const auto filed = [this] {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(test::MisfiledCrossings(model()).join(u", "_s).toStdString(), "");
        QStringList texts = test::FiledCrossings(model());
        texts.sort();
        return texts.join(u", "_s).toStdString();
    };

    grid(u"sgdSections"_s)->findChild<QAction *>(u"mnuApplyTimelineToSections"_s)->trigger();
    {
        const QMutexLocker guard(&lock());
        // By distance the lines run SF 0, T1 500, PI 900, T2 1200, so T1 has moved from index 3 to
        // 1.
        ASSERT_EQ(FindOrAddTimeLine(model(), u"T1"_s, false), 1) << "sorted by distance";
    }
    EXPECT_EQ(filed(), "7 T1 20000, 7 T2 40000, 9 PI 50000, 9 T2 41000");

    QTableWidget *lines = grid(u"sgdTimeLines"_s);
    // The row is found by name, since the sort has changed the positions.
    lines->setCurrentCell(rowNamed(lines, u"T1"_s), 0);
    answer = QuestionAnswer::Yes;
    QTest::keyClick(lines, Qt::Key_Delete);
    {
        const QMutexLocker guard(&lock());
        ASSERT_EQ(FindOrAddTimeLine(model(), u"T1"_s, false), -1);
    }
    // The crossing made at T1 goes with its line, and the three others stay under theirs although
    // the lines behind T1 have moved up.
    EXPECT_EQ(filed(), "7 T2 40000, 9 PI 50000, 9 T2 41000");

    setup->findChild<QPushButton *>(u"btnTrackSave"_s)->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Saving files the lines again and must neither lose nor move a crossing.
    EXPECT_EQ(filed(), "7 T2 40000, 9 PI 50000, 9 T2 41000");
}

TEST_F(TrackEditorTab, AddSectionAsksForUnknownLinesAndRegeneratesTheSectionTimes)
{
    showTab();
    // These answer the name, the start line and the end line in turn. The track has no T3.
    QStringList answers {u"X1"_s, u"T3"_s, u"T1"_s};
    QList<TextPrompt> asked;
    SetTextPromptHandler([&](const TextPrompt &prompt) {
        asked.append(prompt);
        return answers.isEmpty() ? std::optional<QString>()
                                 : std::optional<QString>(answers.takeFirst());
    });
    auto *add = setup->findChild<QPushButton *>(u"btnAddSection"_s);
    answer = QuestionAnswer::Cancel;
    add->click();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(1).title, u"Add Section X1"_s);
    EXPECT_EQ(asked.at(1).prompt, u"Start Label"_s);
    EXPECT_EQ(questions.size(), 1);
    // All three prompts are answered before the missing start line is reported.
    EXPECT_TRUE(questions.value(0).startsWith(u"Section Start Timeline (T3) not found."_s));
    {
        const QMutexLocker guard(&lock());
        EXPECT_EQ(FindSectionIndex(model(), u"X1"_s), -1) << "Cancel adds nothing";
    }
    // The first round used up the answers, so the list is filled again for the same handler.
    answers = QStringList {u"X1"_s, u"T2"_s, u"T1"_s};
    // The answer is still Cancel, so the section can be added only because both lines are known
    // and no question stands in the way.
    add->click();
    {
        const QMutexLocker guard(&lock());
        const int32_t index = FindSectionIndex(model(), u"X1"_s);
        ASSERT_GE(index, 0);
        const TSectionData &section = model().TrackData.SectionList[index];
        EXPECT_EQ(section.SectionType, u"C"_s);
        EXPECT_EQ(section.StartLine, u"T2"_s);
    }
    EXPECT_TRUE(column(grid(u"sgdSections"_s), 0).contains(u"X1"_s));
    SetTextPromptHandler({});
}

TEST_F(TrackEditorTab, SmallerControlsResetIgnoreTAndTowPreset)
{
    showTab();
    auto *ignore = box(u"ckIgnoreT"_s);
    ASSERT_NE(ignore, nullptr);
    EXPECT_FALSE(ignore->isVisible());
    auto *page = setup->findChild<QWidget *>(u"tabTrackEditor"_s);
    // The press goes to a spot near the page's corner, and the page itself must react to the keys
    // held with it.
    QTest::mousePress(page, Qt::RightButton, Qt::ShiftModifier, QPoint(2, 2));
    EXPECT_FALSE(ignore->isVisible()) << "Shift alone is not enough";
    QTest::mousePress(page, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(2, 2));
    EXPECT_TRUE(ignore->isVisible());
    ignore->click();
    {
        const QMutexLocker guard(&lock());
        // One click on the box has to reach the decoder's own switch, not just change the box.
        EXPECT_FALSE(m_window->session().decoder().Settings.switchOn(TimeGearSettings::SwitchT));
    }
    // Clicked again to undo the change before the next part.
    ignore->click();

    QLineEdit *tow = edit(u"edtTowTimeLines"_s);
    // Emptied first, so the text checked below can come from nothing but the double click.
    tow->clear();
    QTest::mouseDClick(tow, Qt::LeftButton);
    EXPECT_EQ(tow->text(), u",SF,SFT,T1,T1T,BS,T3,T3T,FS,"_s);

    auto *reset = grid(u"sgdSections"_s)->findChild<QAction *>(u"mnuResetTrack"_s);
    reset->trigger();
    EXPECT_EQ(questions, QStringList {u"Clear Track Configuration?"_s});
    {
        const QMutexLocker guard(&lock());
        // All three sections are still there, STOPTIME among them.
        EXPECT_EQ(model().TrackData.SectionList.length(), 3) << "No keeps the track";
    }
    answer = QuestionAnswer::Yes;
    reset->trigger();
    const QMutexLocker guard(&lock());
    // A confirmed reset removes STOPTIME as well, which the other edits keep.
    EXPECT_EQ(model().TrackData.SectionList.length(), 0);
    EXPECT_EQ(model().TrackData.TimeLines.length(), 0);
}

} // namespace
