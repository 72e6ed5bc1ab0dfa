/*
 * Checks that the report pages of the setup window and the report windows they mirror stay in
 * step. Control runs both ways: a click on a page's box or button works the window's menu item,
 * and a change made in the window comes back to the box, at once or when the page's show method is
 * called. The tests look up boxes, buttons and actions by object name, count triggered signals to
 * catch an item being clicked twice, and answer file and font prompts through handlers that
 * TearDown removes. Model data is read under the fixture's lock.
 */
#include "setupfixture.h"

#include "shell/savefileprompt.h"
#include "shell/userquestion.h"
#include "windows/tfrmtimecard.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

namespace vantrel::test_setup {
namespace {

// The setup window with the fastest-splits (F1), trap-speed (F2) and best-lap (F4) windows
// attached.
class SetupReports : public SetupWindow
{
protected:
    void SetUp() override
    {
        // Both flags go before the base SetUp, which prepares the window that the lookups below
        // search.
        m_withReports = true;
        m_withTimeCards = true;
        SetupWindow::SetUp();
        f1 = m_window->startupWindow(u"F1"_s);
        f2 = m_window->startupWindow(u"F2"_s);
        ASSERT_NE(f1, nullptr);
        ASSERT_NE(f2, nullptr);
        setup->show();
    }
    void TearDown() override
    {
        // The handlers refer to variables of the test that set them, so they must be gone before
        // another test can raise a prompt.
        SetSaveFileHandler({});
        SetFontPromptHandler({});
        SetupWindow::TearDown();
    }

    // Static and given its window, because the actions belong to the report windows and not to the
    // setup window. A missing one is recorded as a failure and null is returned.
    static QAction *item(QWidget *window, const QString &name)
    {
        auto *found = window->findChild<QAction *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QPushButton *button(const QString &name) const
    {
        auto *found = setup->findChild<QPushButton *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    QWidget *f1 = nullptr;
    QWidget *f2 = nullptr;
};

TEST_F(SetupReports, WindowMenuTogglesAreCopiedBackWithoutClickingTheItemAgain)
{
    QAction *hideDeltas = item(f1, u"mnuHideDeltas"_s);
    QCheckBox *mirror = box(u"ckF1HideDeltas"_s);
    ASSERT_NE(mirror, nullptr);
    ASSERT_FALSE(mirror->isChecked());
    // The spy counts triggered, which setChecked does not emit. A count of one therefore shows
    // that copying the state back to the box did not click the item again.
    const QSignalSpy clicks(hideDeltas, &QAction::triggered);

    hideDeltas->trigger(); // the F1 window's own menu

    EXPECT_TRUE(hideDeltas->isChecked());
    EXPECT_TRUE(mirror->isChecked());
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(SetupReports, BoxClickTogglesTheItemOnceAndThenShowsItsState)
{
    QAction *pitTraps = item(f2, u"mnuShowPitTraps"_s);
    QCheckBox *mirror = box(u"ckF2ShowPitTraps"_s);
    ASSERT_NE(mirror, nullptr);
    // Both starting states are tried, since a box that only ever switched the item on would pass
    // with the first alone.
    for (const bool itemBefore : {false, true}) {
        SCOPED_TRACE(itemBefore);
        pitTraps->setChecked(itemBefore);
        {
            // With its signals blocked the box can be brought level with the item without working
            // it.
            const QSignalBlocker outOfStep(mirror);
            mirror->setChecked(itemBefore); // the click turns the box away from the item
        }
        // Made anew in each round and after the setup steps, so it counts this one click only.
        const QSignalSpy clicks(pitTraps, &QAction::triggered);
        mirror->click();
        EXPECT_EQ(clicks.size(), 1);
        EXPECT_EQ(pitTraps->isChecked(), !itemBefore);
        EXPECT_EQ(mirror->isChecked(), pitTraps->isChecked());
    }
}

TEST_F(SetupReports, SaveCsvBringsTheHiddenReportUpAndWritesItsGrid)
{
    f1->hide();
    // Called directly to make the page look at the report window again; the Open Window button
    // appears because that window is now hidden.
    setup->tabF1Show();
    QPushButton *open = button(u"btnF1OpenWindow"_s);
    // isHidden tells whether the button itself was hidden. isVisible would also be false merely
    // because its page is not the one on screen.
    EXPECT_FALSE(open->isHidden());

    const QString file = m_dir.filePath(u"splits.csv"_s);
    QStringList captions;
    SetSaveFileHandler([&](const SaveFilePrompt &prompt) -> std::optional<QString> {
        captions.append(prompt.title);
        return file;
    });
    button(u"btnF1SaveCSV"_s)->click();

    EXPECT_TRUE(f1->isVisible());
    EXPECT_EQ(captions, QStringList {u"Save CSV"_s});
    // The size is 0 for a missing file too, so this checks that it exists and has content.
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_TRUE(open->isHidden()); // Open Window only while the report is hidden
}

TEST_F(SetupReports, LapTimesPageShowsAndSetsTheLapsToAverage)
{
    auto *f3 = qobject_cast<TF3 *>(m_window->startupWindow(u"F3"_s));
    ASSERT_NE(f3, nullptr);
    QLineEdit *laps = edit(u"edtF3LapsToAverage"_s);
    // A fraction above zero is what the box shows, as a percentage: 0.25 gives 25.00%. Once it is
    // 0, the plain lap count is shown instead.
    f3->AverageFraction = 0.25;
    setup->tabF3Show();
    EXPECT_EQ(laps->text(), u"25.00%"_s);
    f3->AverageFraction = 0;
    f3->LapsToAverage = 5;
    setup->tabF3Show();
    EXPECT_EQ(laps->text(), u"5"_s);

    laps->clear();
    // Typed key by key, since setText would not emit textEdited. The value is taken without Enter:
    // 20% becomes 0.2.
    QTest::keyClicks(laps, u"20%"_s);
    EXPECT_DOUBLE_EQ(f3->AverageFraction, 0.2);
}

TEST_F(SetupReports, LapTimesSectionTheWindowDoesNotOfferIsReported)
{
    auto *list = setup->findChild<QListWidget *>(u"lstF3Sections"_s);
    ASSERT_NE(list, nullptr);
    // Adds a section to the page's list alone, so that the window has no item to match it.
    auto *gone = new QListWidgetItem(u"S9"_s, list);
    gone->setFlags(gone->flags() | Qt::ItemIsUserCheckable);
    // The signal is emitted by hand, so no real click ticks the entry. That it ends up checked is
    // the page's own doing, and it happens even though the section is then not found.
    emit list->itemClicked(gone);
    EXPECT_EQ(gone->checkState(), Qt::Checked);
    EXPECT_EQ(messages, QStringList {u"Section not found."_s});
}

TEST_F(SetupReports, TowFilterBoxDrivesTheProgramWideFilter)
{
    QCheckBox *tow = box(u"ckF4TowFilter"_s);
    QAction *item = m_window->menus().item(u"mnuTowFilter"_s);
    ASSERT_NE(tow, nullptr);
    ASSERT_FALSE(item->isChecked());
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        tow->click();
        EXPECT_EQ(item->isChecked(), on);
        // Taken after the click and released at the end of the round, so the next click does not
        // run under it.
        const QMutexLocker guard(&lock());
        EXPECT_EQ(model().TowFilter, on);
    }
    // Set from the main window's menu, the box follows when the page is shown.
    item->setChecked(true);
    setup->tabF4Show();
    EXPECT_TRUE(tow->isChecked());
}

TEST_F(SetupReports, TimeCardPageSetsEveryOpenCard)
{
    QCheckBox *weather = box(u"ckF6Weather"_s);
    ASSERT_NE(weather, nullptr);
    int dialogs = 0;
    SetFontPromptHandler([&](const FontPrompt &) -> std::optional<QFont> {
        ++dialogs;
        // Cancelling leaves the fonts alone; only the number of prompts matters here.
        return std::nullopt;
    });

    // No card open: nothing happens and the boxes stay as they are.
    weather->click();
    button(u"btnF6ApplyToAllTimeCards"_s)->click();
    button(u"btnF6Font"_s)->click();
    setup->tabF6Show();
    EXPECT_TRUE(weather->isChecked());
    EXPECT_EQ(dialogs, 0);

    restoreDemoRace();
    QStringList cars;
    {
        const QMutexLocker guard(&lock());
        // Only the numbers are copied under the lock, which is released before any card is opened.
        for (int64_t n = 0; n < model().LiveCompetitors.length() && cars.size() < 3; ++n)
            cars.append(model().LiveCompetitors[n].Number);
    }
    // Three cars are needed because the indexes 0 to 2 are used below.
    ASSERT_EQ(cars.size(), 3);
    TfrmTimeCard *first = m_cards->ShowTimeCard(cars.at(0));
    TfrmTimeCard *second = m_cards->ShowTimeCard(cars.at(1));
    ASSERT_TRUE(first && second && first != second);
    // The cards start out different, so the state shown by the page tells which card it was read
    // from.
    first->item(u"mnuWeather"_s)->setChecked(true);
    second->item(u"mnuWeather"_s)->setChecked(false);

    // The first card's state is shown; a click sets every card to the box's state.
    setup->tabF6Show();
    ASSERT_TRUE(weather->isChecked());
    weather->click();
    EXPECT_FALSE(first->item(u"mnuWeather"_s)->isChecked());
    EXPECT_FALSE(second->item(u"mnuWeather"_s)->isChecked());
    weather->click();
    EXPECT_TRUE(first->item(u"mnuWeather"_s)->isChecked());
    EXPECT_TRUE(second->item(u"mnuWeather"_s)->isChecked());

    // Apply To All hands on the ten section and option boxes, not Car Color Rows or Speed.
    second->item(u"mnuLogicalSections"_s)
        ->setChecked(!first->item(u"mnuLogicalSections"_s)->isChecked());
    // The second card has this on while the box is set to off, so handing it over would show as a
    // change.
    second->item(u"mnuCarColorRows"_s)->setChecked(true);
    box(u"ckF6CarColorRows"_s)->setChecked(false);
    // Reloads the boxes from the first card, so that Apply passes on that card's Logical Sections
    // state.
    setup->tabF6Show();
    button(u"btnF6ApplyToAllTimeCards"_s)->click();
    EXPECT_EQ(second->item(u"mnuLogicalSections"_s)->isChecked(),
        first->item(u"mnuLogicalSections"_s)->isChecked());
    EXPECT_TRUE(second->item(u"mnuCarColorRows"_s)->isChecked());

    ASSERT_NE(m_cards->ShowTimeCard(cars.at(2)), nullptr);
    button(u"btnF6Font"_s)->click();
    // One prompt for each of the three open cards: cancelling one does not stop the others.
    EXPECT_EQ(dialogs, 3);
}

TEST_F(SetupReports, RunningOrderAndPitStopPagesFollowTheirWindowsBothWays)
{
    QWidget *runningOrder = m_window->startupWindow(u"frmRunningOrder"_s);
    QWidget *pitStops = m_window->startupWindow(u"frmPitStopAnalysis"_s);
    ASSERT_NE(runningOrder, nullptr);
    ASSERT_NE(pitStops, nullptr);

    // The window's own menu: the page follows through the window's call back.
    QAction *details = item(runningOrder, u"mnuShowDetails"_s);
    // The starting state is read rather than assumed, so the test holds whichever way the item
    // begins.
    const bool before = details->isChecked();
    details->trigger();
    EXPECT_EQ(box(u"ckF9ShowDetails"_s)->isChecked(), !before);

    QAction *timeLost = item(pitStops, u"mnuTimelostvsLeader"_s);
    const QSignalSpy clicks(timeLost, &QAction::triggered);
    const bool lostBefore = timeLost->isChecked();
    box(u"ckRI2TimeLostVsLeader"_s)->click();
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(timeLost->isChecked(), !lostBefore);
    EXPECT_EQ(box(u"ckRI2TimeLostVsLeader"_s)->isChecked(), !lostBefore);
}

TEST_F(SetupReports, LapChartPageSavesTheChartsCsv)
{
    QWidget *chart = m_window->startupWindow(u"frmLapChart"_s);
    ASSERT_NE(chart, nullptr);
    // Hidden first, so that the check below shows the save bringing the chart up.
    chart->hide();
    const QString file = m_dir.filePath(u"lapchart.csv"_s);
    SetSaveFileHandler([&](const SaveFilePrompt &) -> std::optional<QString> { return file; });
    button(u"btnF8SaveCSV"_s)->click();
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(SetupReports, PagesOnTheDemoRace)
{
    restoreDemoRace();
    setup->resize(815, 583);
    setup->pgMain()->setCurrentWidget(setup->findChild<QWidget *>(u"tabReports"_s));
    for (const QString &page : {u"tabF1"_s, u"tabF3"_s, u"tabF6"_s, u"tabRI2"_s}) {
        setup->pgReports()->setCurrentWidget(setup->findChild<QWidget *>(page));
        if (page == u"tabF3"_s)
            box(u"ckF3SectionAnalysis"_s)->click(); // the section list follows the window's menu
        // Lets the event loop run briefly, so that pending layout and paint work is done before
        // the picture is taken.
        QTest::qWait(20);
        // mid(3) drops the leading "tab" from the page name, so tabRI2 is saved as
        // setup_reports_RI2.png.
        EXPECT_TRUE(test::SaveImageToLookAt(
            setup->grab().toImage(), u"setup_reports_"_s + page.mid(3) + u".png"_s));
    }
    EXPECT_FALSE(edit(u"edtF3LapsToAverage"_s)->text().isEmpty());
    EXPECT_GT(setup->findChild<QListWidget *>(u"lstF3Sections"_s)->count(), 0);
}

TEST_F(SetupReports, FontClicksTheReportsFontItem)
{
    int dialogs = 0;
    SetFontPromptHandler([&](const FontPrompt &) -> std::optional<QFont> {
        ++dialogs;
        return std::nullopt;
    });
    button(u"btnF1Font"_s)->click();
    button(u"btnF2Font"_s)->click();
    button(u"btnF4Font"_s)->click();
    // One prompt per button, and a cancelled one does not keep the next button from asking.
    EXPECT_EQ(dialogs, 3);
}

} // namespace
} // namespace vantrel::test_setup
