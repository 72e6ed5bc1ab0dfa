// The Session Results and Live Sections tabs on the program's own main window: the column lists
// over the results grid and the settings file, the hints, the custom columns, and the live
// sections, fastest splits and time-card section options.

#include "setupfixture.h"

#include "shell/mainwindowui.h"
#include "shell/windowopencommands.h"
#include "windows/tfrmtimecard.h"
#include "grids/gridtablemodel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Works the setup window's results controls and checks what they do to the main window, which
// holds the state under test. Most tests lay down a column set with setColumns, pick a row with
// choose, press a button with click, then compare the main window's columns, read by titles, with
// the setup window's lists, read by texts. A test that changes the main window directly has to
// call RefreshSettings before it expects the setup window to follow. Track and race data belong to
// the shared model and are touched under lock().
class SetupResults : public test_setup::SetupWindow
{
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, so the flag already holds while that runs. The time-card
        // test later opens its cards through m_cards.
        m_withTimeCards = true;
        SetupWindow::SetUp();
    }

    MainFrameCommands &frame() { return m_window->frameCommands(); }
    // Reads the main window's columns, not the setup window's list, so comparing it with texts()
    // checks both sides of a change.
    QStringList titles() { return titlesOf(frame().resultsColumns()); }
    static QStringList titlesOf(const ResultsColumnSet &set)
    {
        QStringList out;
        for (const GridColumn &column : set.columns)
            out.append(column.Title);
        return out;
    }
    void setColumns(const QStringList &codes)
    {
        ResultsColumnSet set;
        for (const QString &code : codes)
            set.columns.push_back({code, 40});
        // Looked up after the loop, because find can see just the columns already in the set.
        set.CarNumberColumn = set.find(u"Nr"_s);
        frame().setResultsColumns(set);
        // The columns were changed without the setup window taking part, so it has to be told to
        // read them again.
        setup->RefreshSettings();
    }
    static QStringList texts(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with
    // whatever row was current before.
    static void choose(QListWidget *list, const QString &code)
    {
        const QList<QListWidgetItem *> found = list->findItems(code, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << code.toStdString();
        list->setCurrentItem(found.first());
    }
    void click(const QString &button)
    {
        auto *found = setup->findChild<QPushButton *>(button);
        ASSERT_NE(found, nullptr) << button.toStdString();
        found->click();
    }
    QAction *item(const QString &name) { return m_window->menus().item(name); }
    // The width of the live-sections column with that title, -1 when there is none.
    int liveWidth(const QString &title)
    {
        QTableView *view = m_window->ui().sgdLiveSections;
        for (int n = 0; n < view->model()->columnCount(); ++n) {
            // A hidden column gives 0 whatever width it would have when shown, so a result above 0
            // means both present and visible.
            if (view->model()->headerData(n, Qt::Horizontal).toString() == title)
                return view->isColumnHidden(n) ? 0 : view->columnWidth(n);
        }
        return -1;
    }
};

// Takes one column set through adding, removing and moving. Each step starts from the columns the
// last one left, so the order of the blocks matters.
TEST_F(SetupResults, AddRemoveAndMoveActOnTheResultsGrid)
{
    setup->show();
    setColumns({u"P"_s, u"Nr"_s, u"Name"_s});
    QListWidget *fields = setup->lbxFields();
    QListWidget *selected = setup->lbxSelected();
    EXPECT_EQ(texts(selected), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s}));
    // The Available list is never cleared: it gains what neither list holds.
    for (const QString &code : ResultFieldCodes())
        EXPECT_TRUE(texts(fields).contains(code) || texts(selected).contains(code)) << code.toStdString();

    choose(fields, u"Gap"_s);
    // Adding puts the code at the end of both the grid and the Selected list, and takes it out of
    // the Available list.
    click(u"btnRight"_s);
    EXPECT_EQ(titles(), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s, u"Gap"_s}));
    EXPECT_FALSE(texts(fields).contains(u"Gap"_s));
    EXPECT_EQ(texts(selected).last(), u"Gap"_s);

    // Back after the nearest preceding table code the list holds; and from the top when none.
    choose(selected, u"Gap"_s);
    click(u"btnLeft"_s);
    EXPECT_EQ(titles(), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s}));
    // Gap has to land directly behind ElapsedTime, not at the end of the list.
    EXPECT_EQ(texts(fields).indexOf(u"Gap"_s), texts(fields).indexOf(u"ElapsedTime"_s) + 1);
    choose(selected, u"P"_s);
    click(u"btnLeft"_s);
    EXPECT_EQ(texts(fields).first(), u"P"_s);

    // A "TOP_" column is not offered again once removed.
    setup->findChild<QLineEdit *>(u"edtTopLaps"_s)->setText(u" 5 "_s);
    click(u"btnAddTopLaps"_s);
    // The blanks around the typed count are dropped: " 5 " becomes TOP_5.
    EXPECT_EQ(titles().last(), u"TOP_5"_s);
    choose(selected, u"TOP_5"_s);
    click(u"btnLeft"_s);
    EXPECT_FALSE(titles().contains(u"TOP_5"_s));
    EXPECT_FALSE(texts(fields).contains(u"TOP_5"_s));
    // An empty count adds nothing.
    setup->findChild<QLineEdit *>(u"edtTopLaps"_s)->clear();
    click(u"btnAddTopLaps"_s);
    // P and TOP_5 were both removed above, which leaves these two.
    EXPECT_EQ(titles(), (QStringList {u"Nr"_s, u"Name"_s}));

    // Up on the first and down on the last do nothing.
    choose(selected, u"Nr"_s);
    click(u"btnUP"_s);
    choose(selected, u"Name"_s);
    click(u"btnDown"_s);
    EXPECT_EQ(titles(), (QStringList {u"Nr"_s, u"Name"_s}));
    EXPECT_EQ(texts(selected), (QStringList {u"Nr"_s, u"Name"_s}));
    // Name is still the chosen row after the down move that did nothing, so this click needs no
    // new choose.
    click(u"btnUP"_s);
    EXPECT_EQ(titles(), (QStringList {u"Name"_s, u"Nr"_s}));
    // The selection travels with the moved row, so a further click would move the same column
    // again.
    EXPECT_EQ(selected->currentItem()->text(), u"Name"_s);
    // The car number index follows its column: Nr was at 0 and is at 1 once Name has passed it.
    EXPECT_EQ(frame().resultsColumns().CarNumberColumn, 1);

    // With "Nr" twice the first "Nr" column moves, wherever the list shows the code.
    setColumns({u"P"_s, u"P"_s, u"Nr"_s, u"Name"_s, u"Nr"_s});
    // The list shows a code once however often the grid has it, so five columns give three rows.
    EXPECT_EQ(texts(selected), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s}));
    choose(selected, u"Nr"_s);
    click(u"btnDown"_s);
    // The Nr at index 2 changes places with Name at index 3, while the second Nr at index 4 stays
    // where it is.
    EXPECT_EQ(titles(), (QStringList {u"P"_s, u"P"_s, u"Name"_s, u"Nr"_s, u"Nr"_s}));
    EXPECT_EQ(texts(selected), (QStringList {u"P"_s, u"Name"_s, u"Nr"_s}));
}

TEST_F(SetupResults, HintsAndCustomSectionColumns)
{
    setup->show();
    setColumns({u"P"_s, u"TrackGap2Us"_s});
    QListWidget *selected = setup->lbxSelected();
    choose(selected, u"TrackGap2Us"_s);
    QTest::mouseClick(selected->viewport(), Qt::LeftButton, {},
        selected->visualItemRect(selected->currentItem()).center());
    EXPECT_EQ(selected->toolTip(), u"TackGap2Us - Gap to team car on track"_s);
    selected->clearSelection();
    // Three pixels above the bottom edge lies below the two rows, so the click hits no item and
    // the hint has to go.
    QTest::mouseClick(selected->viewport(), Qt::LeftButton, {},
        QPoint(5, selected->viewport()->height() - 3));
    EXPECT_TRUE(selected->toolTip().isEmpty());

    auto *type = setup->findChild<QComboBox *>(u"cbxFieldType"_s);
    auto *section = setup->findChild<QComboBox *>(u"cbxFieldSection"_s);
    messages.clear();
    click(u"btnAddCustomField"_s);
    type->setEditText(u"BSD_"_s);
    click(u"btnAddCustomField"_s);
    // The type is checked before the section: the first click has neither, and the second has a
    // type but still no section.
    EXPECT_EQ(messages, (QStringList {u"Select Field Type"_s, u"Select Section"_s}));
    EXPECT_EQ(titles(), (QStringList {u"P"_s, u"TrackGap2Us"_s}));

    const auto sectionNamed = [](const QString &name) {
        TSectionData data;
        data.Name = name;
        data.SectionType = u"S"_s;
        return data;
    };
    {
        // The lock ends with this block, before the setup window is asked to update its list.
        const QMutexLocker guard(&lock());
        model().TrackData.SectionList = {sectionNamed(u"S1"_s), sectionNamed(u"S2"_s)};
    }
    section->setEditText(u"Select"_s);
    setup->UpdateSectionsList();
    // The second call on an unchanged track must not add the names again.
    setup->UpdateSectionsList();
    {
        const QMutexLocker guard(&lock());
        model().TrackData.SectionList = {
            sectionNamed(u"S1"_s), sectionNamed(u"T1"_s), sectionNamed(u"S2"_s)};
    }
    setup->UpdateSectionsList();
    QStringList items;
    for (int i = 0; i < section->count(); ++i)
        items.append(section->itemText(i));
    // New names go to the end of the box, so T1 comes third although the track lists it between S1
    // and S2.
    EXPECT_EQ(items, (QStringList {u"S1"_s, u"S2"_s, u"T1"_s}));
    EXPECT_EQ(section->currentText(), u"Select"_s);
    // The item data carries the section's position in the track, 1 for T1, and not its row in the
    // box, which is 2.
    EXPECT_EQ(section->itemData(2).toLongLong(), 1);
    section->setCurrentIndex(1);
    click(u"btnAddCustomField"_s);
    // The title joins the type typed earlier, BSD_, to the name at box index 1, S2.
    EXPECT_EQ(titles().last(), u"BSD_S2"_s);
}

TEST_F(SetupResults, ColumnSetIsSavedAndComesBackAfterARestart)
{
    setup->show();
    setColumns({u"P"_s, u"Nr"_s, u"\u00b1 FLT"_s});
    choose(setup->lbxFields(), u"Gap"_s);
    click(u"btnRight"_s);
    setup->ApplySettings();
    const QString file = m_window->ProgramSettingsFileName();
    const IniFile ini(file);
    QStringList saved;
    // The keys count from 0, so four columns are saved as ColumnTitle_0 to ColumnTitle_3.
    for (int n = 0; n < 4; ++n)
        saved.append(ini.readString(u"SessionResults"_s, u"ColumnTitle_"_s + QString::number(n), {}));
    EXPECT_EQ(saved, (QStringList {u"P"_s, u"Nr"_s, u"\u00b1 FLT"_s, u"Gap"_s}));
    {
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        // In UTF-8 the plus-minus sign is the two bytes C2 B1. A Latin-1 file would have B1 alone
        // after the equals sign and would not match.
        EXPECT_TRUE(raw.readAll().contains("=\xc2\xb1 FLT")) << "written as UTF-8";
    }

    m_window->close();
    // The old window is destroyed before the new one is built. Assigning the new one straight away
    // would have both alive for a moment.
    m_window.reset();
    // The same directory is passed again, so the new window can find the settings saved above.
    m_window = std::make_unique<TfrmMain>(test::OfflineEnvironment(m_dir.path(), u"Timing"_s));
    WindowRegistry registry;
    AttachSetup(*m_window, registry);
    test::ShowWithStartupWindows(*m_window, registry);
    EXPECT_EQ(titles(), (QStringList {u"P"_s, u"Nr"_s, u"\u00b1 FLT"_s, u"Gap"_s}));
}

TEST_F(SetupResults, DeltaCalculationAndFastestSplitsOptions)
{
    setup->show();
    auto *delta = setup->findChild<QGroupBox *>(u"rdoDeltaCalculation"_s);
    const QList<QAbstractButton *> buttons = delta->findChildren<QAbstractButton *>();
    // Has to stop the test on failure, since at(2) below needs three buttons.
    ASSERT_EQ(buttons.size(), 3);
    // Ticked first so that the click on the third button has a car comparison to clear.
    item(u"mnuvsCarBestLap"_s)->setChecked(true);
    buttons.at(2)->click();
    EXPECT_TRUE(item(u"mnuVsP1"_s)->isChecked());
    for (const QString &name : {u"mnuVsBS"_s, u"mnuVsBL"_s, u"mnuVsCarBestSplits"_s,
             u"mnuvsCarBestLap"_s})
        EXPECT_FALSE(item(name)->isChecked()) << name.toStdString();
    buttons.at(2)->click(); // the chosen one again stays chosen
    EXPECT_TRUE(item(u"mnuVsP1"_s)->isChecked());
    // A car comparison chosen in the main window leaves the buttons as they were.
    item(u"mnuVsCarBestSplits"_s)->setChecked(true);
    setup->RefreshSettings();
    EXPECT_FALSE(item(u"mnuVsP1"_s)->isChecked());
    EXPECT_TRUE(buttons.at(2)->isChecked());

    // The vs-P1 choice reaches the primary map.
    auto *comparison = setup->findChild<QGroupBox *>(u"rdoFastestSplits"_s);
    comparison->findChildren<QAbstractButton *>().at(1)->click();
    EXPECT_TRUE(item(u"mnuvsP1Optimal"_s)->isChecked());
    EXPECT_FALSE(item(u"mnuvsOptimal"_s)->isChecked());

    QTableView *splits = m_window->ui().sgdFastestSplits;
    ASSERT_TRUE(splits->isVisible());
    box(u"ckShowFastestSplits"_s)->click();
    // The box and the menu item have opposite senses: unticking "show" ticks "hide".
    EXPECT_TRUE(item(u"mnuHideFastestSplits"_s)->isChecked());
    EXPECT_FALSE(splits->isVisible());
    box(u"ckShowTeamCar"_s)->click();
    // Compared with the box's present state, so the check holds whichever way the box started.
    EXPECT_EQ(item(u"mnuHideTeamCar"_s)->isChecked(), !box(u"ckShowTeamCar"_s)->isChecked());

    EXPECT_TRUE(box(u"ckTelemetryFields"_s)->isHidden());
    item(u"mnuTelemetry"_s)->setChecked(true);
    setup->RefreshSettings();
    // The box stays hidden and unticked even with the telemetry menu item on.
    EXPECT_TRUE(box(u"ckTelemetryFields"_s)->isHidden());
    EXPECT_FALSE(box(u"ckTelemetryFields"_s)->isChecked());
}

TEST_F(SetupResults, SectionKindsOnTheMainWindowAndOnEveryOpenTimeCard)
{
    restoreDemoRace();
    QString physical;
    QString custom = u"CX1"_s;
    {
        const QMutexLocker guard(&lock());
        TTrackData &track = model().TrackData;
        for (int64_t n = 0; n < track.SectionList.length(); ++n) {
            // A section type is a string of letters that may hold several kinds at once, so the
            // search tests for letters: it wants an S and no P.
            const QString type = track.SectionList[n].SectionType;
            if (physical.isEmpty() && type.contains(u'S') && !type.contains(u'P'))
                physical = track.SectionList[n].Name;
        }
        TSectionData extra;
        extra.Name = custom;
        extra.SectionType = u"C"_s;
        // Taken before the list grows: with n sections the new one goes to index n.
        int64_t last = track.SectionList.length();
        track.SectionList.setLength(last + 1);
        track.SectionList[last] = extra;
    }
    ASSERT_FALSE(physical.isEmpty());
    setup->show();
    QAction *customItem = item(u"mnuCustomSections"_s);
    // The starting state is read, not assumed, and each later check is made relative to it.
    const bool before = customItem->isChecked();
    box(u"ckCustomSections"_s)->click();
    EXPECT_EQ(customItem->isChecked(), !before);
    EXPECT_EQ(liveWidth(custom) > 0, !before) << liveWidth(custom);
    // Hiding and showing again must leave the box in step with the menu item, or the next click
    // would not bring the first state back.
    setup->hide();
    setup->show();
    box(u"ckCustomSections"_s)->click();
    EXPECT_EQ(customItem->isChecked(), before);
    EXPECT_EQ(liveWidth(custom) > 0, before) << liveWidth(custom);

    // No card open: the time-card boxes change nothing.
    auto *cardTrack = box(u"ckF6TrackSections"_s);
    ASSERT_NE(cardTrack, nullptr);
    // Leaves the box ticked, so the click further down unticks it and the cards' columns must
    // disappear.
    cardTrack->setChecked(true);
    QStringList cars;
    {
        const QMutexLocker guard(&lock());
        for (int64_t n = 0; n < model().LiveCompetitors.length() && cars.size() < 2; ++n)
            cars.append(model().LiveCompetitors[n].Number);
    }
    ASSERT_EQ(cars.size(), 2);
    TfrmTimeCard *first = m_cards->ShowTimeCard(cars.at(0));
    TfrmTimeCard *second = m_cards->ShowTimeCard(cars.at(1));
    ASSERT_TRUE(first && second && first != second);
    // Gives -1 for a missing column, while Qt reports a width of 0 for a hidden one. The checks
    // for 0 below therefore prove the column is hidden and not gone.
    const auto width = [&physical](TfrmTimeCard *card) {
        const int column = int(card->gridModel()->titles().indexOf(physical));
        return column < 0 ? -1 : card->grid()->columnWidth(column);
    };
    ASSERT_GT(width(first), 0);
    ASSERT_GT(width(second), 0);
    const bool mainTrack = item(u"mnuSnTn"_s)->isChecked();
    cardTrack->click();
    EXPECT_EQ(width(first), 0);
    EXPECT_EQ(width(second), 0);
    EXPECT_FALSE(first->item(u"mnuTrackSections"_s)->isChecked());
    // The main window's own track sections switch must not move with the one for the cards.
    EXPECT_EQ(item(u"mnuSnTn"_s)->isChecked(), mainTrack);
}

TEST_F(SetupResults, TabsOnTheDemoRace)
{
    restoreDemoRace();
    setColumns({u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"LapTime"_s, u"FastTime"_s, u"Gap"_s,
        u"Diff"_s, u"Pits"_s});
    setup->resize(815, 583);
    setup->show();
    for (const QString &tab : {u"tabResults"_s, u"tabLiveSections"_s}) {
        setup->pgMain()->setCurrentWidget(setup->pgMain()->findChild<QWidget *>(tab));
        // Nine columns were set above, and the list must hold them whichever tab is in front.
        EXPECT_EQ(setup->lbxSelected()->count(), 9);
        EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_"_s + tab + u".png"_s));
    }
}

} // namespace
