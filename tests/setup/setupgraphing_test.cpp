/*
 * Checks how the setup window's Graphing tab and the graph window's menu actions keep in step.
 * Choices made on the tab act on the graph at once, by triggering its menu actions or setting its
 * number fields. In the other direction nothing is pushed: the tab copies the graph's state only
 * on a resync, which a test starts with tabGraphingShow or by showing the window again. The tests
 * therefore change one side, resync where needed, and then read the other.
 */
#include "setupfixture.h"

#include "setup/setupgraphing.h"
#include "windows/tfrmgraphanalysis.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

namespace vantrel::test_setup {
namespace {

// The setup window with the graph windows attached, on its Graphing tab.
class SetupGraphing : public SetupWindow
{
protected:
    void SetUp() override
    {
        m_withGraph = true;
        SetupWindow::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would go on with a window or setup pointer that may be null.
        if (HasFatalFailure())
            return;
        graph = qobject_cast<TfrmGraphAnalysis *>(m_window->startupWindow(u"frmGraphAnalysis"_s));
        ASSERT_NE(graph, nullptr);
        tab = &setup->graphingTab();
        setup->show();
        setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabGraphing"_s));
    }

    QAction *item(const QString &name) const
    {
        QAction *found = graph->item(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void chooseType(int index)
    {
        // click() emits the button's clicked signal as a user's press would; setChecked would only
        // move the mark.
        tab->graphType()->button(index)->click();
    }
    bool shown(const QString &name) const
    {
        auto *control = setup->findChild<QWidget *>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        // isHidden looks at the control's own hidden state, not at its parents, so the answer does
        // not depend on which tab page is in front. A missing control records a failure and counts
        // as not shown.
        return control && !control->isHidden();
    }

    TfrmGraphAnalysis *graph = nullptr;
    SetupGraphingTab *tab = nullptr;
};

TEST_F(SetupGraphing, ResyncCopiesTheGraphsChoicesAndDefaultsToTheFirstButton)
{
    item(u"mnuCompareCurrentLap"_s)->trigger();
    ASSERT_TRUE(item(u"mnuCompareCurrentLap"_s)->isChecked());
    tab->tabGraphingShow();
    EXPECT_EQ(tab->compareLap()->checkedId(), 3); // "Current Lap"
    EXPECT_EQ(tab->baseLap()->checkedId(), 7); // the graph's own base lap, Zero

    // setChecked changes the marks without emitting triggered, which leaves the graph with no
    // compare lap ticked and makes the resync fall back to id 0.
    for (const char16_t *name : {u"mnuCompareBestLap", u"mnuCompareOptimalLap",
             u"mnuCompareRollingLap", u"mnuCompareCurrentLap", u"mnuCompareSpecificLap"})
        item(QString::fromUtf16(name))->setChecked(false);
    tab->tabGraphingShow();
    EXPECT_EQ(tab->compareLap()->checkedId(), 0); // "Best Lap"

    // The graph does not call back: its own menu shows on the tab at the next resync.
    auto *yellow = setup->findChild<QCheckBox *>(u"ckYellowLaps"_s);
    const bool before = yellow->isChecked();
    item(u"mnuYellowLaps"_s)->trigger();
    EXPECT_EQ(yellow->isChecked(), before);
    tab->tabGraphingShow();
    EXPECT_EQ(yellow->isChecked(), !before);
}

TEST_F(SetupGraphing, ShowingTheWindowOnTheTabResyncsIt)
{
    auto *yellow = setup->findChild<QCheckBox *>(u"ckYellowLaps"_s);
    const bool before = yellow->isChecked();
    setup->hide();
    // Triggered while the window is hidden, so the box can only catch up through the show that
    // follows; no resync is called by hand here.
    item(u"mnuYellowLaps"_s)->trigger();
    setup->show();
    EXPECT_EQ(yellow->isChecked(), !before);
}

TEST_F(SetupGraphing, GraphTypeClicksItsItemAndShowsItsOwnControls)
{
    {
        // The inner block releases the model lock before the click, so the handlers it starts do
        // not run with this thread holding it.
        const QMutexLocker guard(&lock());
        model().LiveSessionInfo.RunType = u"R"_s; // the graph offers gaps only in a race
    }
    chooseType(1);
    EXPECT_TRUE(item(u"mnuGapAnalysis"_s)->isChecked());
    EXPECT_TRUE(shown(u"rdoGapAnalysisBaseLap"_s));
    EXPECT_TRUE(shown(u"btnAddVirtualCar"_s));
    EXPECT_FALSE(shown(u"SectionList"_s));

    chooseType(6);
    EXPECT_TRUE(item(u"mnuSectionAnalysis"_s)->isChecked());
    EXPECT_FALSE(shown(u"rdoGapAnalysisBaseLap"_s));
    EXPECT_FALSE(shown(u"btnAddVirtualCar"_s));
    EXPECT_TRUE(shown(u"SectionList"_s));
}

TEST_F(SetupGraphing, BoxesAndButtonsClickTheirItemOnce)
{
    // Counting the signal, rather than reading the check mark, also catches an item triggered
    // twice by one click.
    const QSignalSpy pitStops(item(u"mnuPitStops"_s), &QAction::triggered);
    setup->findChild<QCheckBox *>(u"ckPitStops"_s)->click();
    EXPECT_EQ(pitStops.size(), 1);

    // Leader On Top only shows the graph's state.
    const QSignalSpy leader(item(u"mnuLeaderOnTop"_s), &QAction::triggered);
    setup->findChild<QCheckBox *>(u"ckLeaderOnTop"_s)->click();
    EXPECT_EQ(leader.size(), 0);

    const QSignalSpy clear(item(u"mnuClearAllCars"_s), &QAction::triggered);
    setup->findChild<QPushButton *>(u"btnClearAllCars"_s)->click();
    EXPECT_EQ(clear.size(), 1);
}

TEST_F(SetupGraphing, WholeNumbersReachTheGraphAndOtherTextChangesNothing)
{
    QLineEdit *maxLaps = edit(u"edtMaxLaps"_s);
    enter(maxLaps, u"25"_s);
    EXPECT_EQ(graph->MaxLapsToGraph, 25);
    // Rejected text leaves the graph at 25 but stays in the edit. The resync at the end of the
    // test replaces the x with the graph's 25.
    enter(maxLaps, u"x"_s);
    EXPECT_EQ(graph->MaxLapsToGraph, 25);
    EXPECT_EQ(maxLaps->text(), u"x"_s);

    enter(edit(u"edtLineWidth"_s), u"4"_s);
    EXPECT_EQ(graph->GraphLineWidth, 4);
    enter(edit(u"edtPointSize"_s), u"2.5"_s);
    EXPECT_EQ(graph->GraphPointSize, 3);
    tab->tabGraphingShow();
    EXPECT_EQ(edit(u"edtMaxLaps"_s)->text(), u"25"_s);
}

TEST_F(SetupGraphing, SectionListOnTheDemoRaceIsASingleChoiceWithoutPitSections)
{
    restoreDemoRace();
    // The order matters: the type must be chosen first, because the resync fills the tab's list
    // from that menu.
    chooseType(6); // Section Analysis fills the graph's section menu
    tab->tabGraphingShow();
    QListWidget *list = tab->sectionList();
    // Rows 0 and 1 are both used below, so at least two sections are needed.
    ASSERT_GT(list->count(), 1);
    {
        const QMutexLocker guard(&lock());
        for (int64_t i = 0; i < model().TrackData.SectionList.length(); ++i) {
            const TSectionData &section = model().TrackData.SectionList[i];
            const QString name = section.Alias.isEmpty() ? section.Name : section.Alias;
            if (section.SectionType.contains(u'P')) {
                EXPECT_TRUE(list->findItems(name, Qt::MatchExactly).isEmpty()) << name.toStdString();
            }
        }
    }
    // Row 1 is selected first so that choosing row 0 has a tick to clear; if the old one stayed,
    // the count below would be 2.
    tab->selectSection(list->item(1));
    tab->selectSection(list->item(0));
    int checked = 0;
    for (int row = 0; row < list->count(); ++row)
        checked += list->item(row)->checkState() == Qt::Checked ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(messages.isEmpty());
    setup->resize(815, 583);
    // Lets the event loop handle the resize and repaint before the picture is taken.
    QTest::qWait(50);
    EXPECT_TRUE(test::SaveImageToLookAt(setup->grab().toImage(), u"setup_graphing.png"_s));

    // Giving the list as parent appends the row and hands it to the list to delete. No section of
    // the graph bears this name, so selecting it must give the message.
    auto *offered = new QListWidgetItem(u"Nowhere"_s, list);
    tab->selectSection(offered);
    EXPECT_EQ(messages, QStringList {u"Section not found."_s});
}

// Without a graph window the resync only puts the graph type back on its first button.
class SetupGraphingAlone : public SetupWindow
{ };

TEST_F(SetupGraphingAlone, ResyncWithoutAGraphOnlyResetsTheType)
{
    SetupGraphingTab &tab = setup->graphingTab();
    // Starts from button 4 so that id 0 afterwards can only come from the resync.
    tab.graphType()->button(4)->setChecked(true);
    tab.tabGraphingShow();
    EXPECT_EQ(tab.graphType()->checkedId(), 0);
    setup->findChild<QPushButton *>(u"btnShowGraph"_s)->click(); // nothing to show, no crash
}

} // namespace
} // namespace vantrel::test_setup
