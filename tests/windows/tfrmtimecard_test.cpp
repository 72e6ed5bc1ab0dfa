/*
 * Tests how time cards are opened, numbered, filled, sorted, laid out, saved, printed and closed.
 * Cards made through m_cards or the open commands are numbered from 1. A test that needs a card
 * outside that list builds it locally with a tag of its own, and the tag also names the section
 * its layout is stored under. A card keeps its laps in a work table that the grid shows, and an
 * empty WorkTable means that it has none. Each test but the demo one calls addField() first, which
 * supplies cars 12 and 15 with four and three laps.
 */
#include "timecardwindowfixture.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test_timecard::cellText;
using test_timecard::columnOf;
using test_timecard::TimeCardWindow;

TEST_F(TimeCardWindow, StartupCardIsRegisteredAndNeverFilled)
{
    auto *startup = qobject_cast<TfrmTimeCard *>(m_window->startupWindow(u"frmTimeCard"_s));
    ASSERT_NE(startup, nullptr);
    EXPECT_EQ(startup->tag(), -1);
    EXPECT_EQ(startup->grid()->objectName(), u"dbgResults"_s);
    EXPECT_EQ(startup->popupMenu()->objectName(), u"ppmMenu"_s);
    // The field is there before the refresh, so the table stays empty because of the card and not
    // for want of cars.
    addField();
    startup->refresh();
    EXPECT_TRUE(startup->data().WorkTable.isEmpty());
}

TEST_F(TimeCardWindow, OpeningBringsOneCardForwardAndNumbersNewOnes)
{
    addField();
    WindowOpenCommands &open = m_window->openCommands();
    open.ShowTimeCard(u"12"_s);
    open.ShowTimeCard(u"12"_s);
    ASSERT_EQ(m_cards->cards().size(), 1u);
    TfrmTimeCard *first = m_cards->cards().front();
    EXPECT_EQ(first->tag(), 1);
    EXPECT_EQ(first->objectName(), u"frmTimeCard_1"_s);
    EXPECT_TRUE(first->isVisible()) << "a visible floating card is never hidden";
    // Car 12 has four laps; adding car 15 brings its three, for the 7 rows below.
    EXPECT_EQ(first->gridModel()->rowCount(), 4);

    // A car added to a visible card stays after the card is brought forward again.
    open.AddCarToCard(first, u"15"_s);
    EXPECT_EQ(first->data().CarList, (QStringList {u"12"_s, u"15"_s}));
    // The card is still found by 12 although it now holds two cars, and bringing it forward must
    // not cut its list back to the one asked for.
    open.ShowTimeCard(u"12"_s);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->data().CarList, (QStringList {u"12"_s, u"15"_s}));
    EXPECT_EQ(first->gridModel()->rowCount(), 7);

    // Closed (hidden), the card lets its cars and table go; the same car opens a second card.
    first->move(100, 120);
    // Closing only hides the card, which stays in the list. Its cars are gone, so the next call
    // for 12 doesn't match it and makes card 2.
    first->item(u"mnuClose"_s)->trigger();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(first->data().WorkTable.isEmpty());
    EXPECT_TRUE(first->CarListText.isEmpty());
    open.ShowTimeCard(u"12"_s);
    ASSERT_EQ(m_cards->cards().size(), 2u);
    TfrmTimeCard *second = m_cards->cards().back();
    EXPECT_EQ(second->tag(), 2);
    EXPECT_EQ(second->pos(), QPoint(110, 130));
}

TEST_F(TimeCardWindow, RefreshCaptionShowAllAndInactivePage)
{
    addField();
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12,15"_s);
    card->refresh();
    EXPECT_EQ(card->windowTitle(), u"Time Card for:  12  15 [Spring-Race R1 at 1:23.500]"_s);

    // A card without cars shows them all.
    TfrmTimeCard empty(*m_window, 40, m_window.get());
    empty.show();
    empty.refresh();
    EXPECT_TRUE(empty.item(u"mnuShowAll"_s)->isChecked());
    EXPECT_EQ(empty.data().CarList, (QStringList {u"12"_s, u"15"_s}));
    EXPECT_EQ(empty.gridModel()->rowCount(), 7);

    // Docked on a page that is not shown, a card is neither prepared nor refilled: an option
    // change drops its table and the refresh that follows passes it by.
    TfrmTimeCard docked(*m_window, 41, m_window.get());
    m_window->docking().dock(&docked, DockSite::pgMaster);
    docked.show();
    QTabWidget *pages = m_window->ui().pgMaster;
    int own = -1;
    // The number of the card's page isn't known here, so the pages are brought up in turn until
    // the card reports itself visible. Setting own then ends the loop.
    for (int page = 0; page < pages->count() && own < 0; ++page) {
        pages->setCurrentIndex(page);
        if (docked.isVisible())
            own = page;
    }
    ASSERT_GE(own, 0);
    // Another page has to be current for the card to be hidden: page 1 if it sits on page 0,
    // otherwise page 0.
    pages->setCurrentIndex(own == 0 ? 1 : 0);
    ASSERT_FALSE(docked.isVisible());
    docked.item(u"mnuShowSpeed"_s)->trigger();
    EXPECT_TRUE(docked.data().WorkTable.isEmpty());
    docked.refresh();
    EXPECT_TRUE(docked.data().WorkTable.isEmpty());
    pages->setCurrentIndex(own);
    docked.refresh();
    EXPECT_FALSE(docked.data().WorkTable.isEmpty());
    EXPECT_EQ(docked.gridModel()->rowCount(), 7) << "no cars: every car";
    EXPECT_EQ(docked.windowTitle(), u"Time Card"_s) << "a docked card keeps its caption";

    // Esc on a docked card does nothing.
    EXPECT_EQ(docked.item(u"mnuClose"_s)->shortcut(), QKeySequence(Qt::Key_Escape));
    // Triggers the item that the Esc shortcut belongs to. The table that survives shows that the
    // card didn't close, since closing drops it.
    docked.item(u"mnuClose"_s)->trigger();
    EXPECT_FALSE(docked.data().WorkTable.isEmpty());
}

TEST_F(TimeCardWindow, GridColumnsCellsAliasesAndSorting)
{
    addField();
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12"_s);
    // The tester watches the model through the changes of this test and aborts the run at the
    // first broken model rule.
    auto tester = std::make_unique<QAbstractItemModelTester>(
        card->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView *grid = card->grid();
    // A hidden column is one of width 0, so the width tells whether a section is shown.
    EXPECT_GT(grid->columnWidth(columnOf(*card, u"S1"_s)), 0);
    EXPECT_EQ(grid->columnWidth(columnOf(*card, u"PI"_s)), 0) << "a pit section";
    EXPECT_EQ(grid->columnWidth(columnOf(*card, u"Team"_s)), 0);
    card->item(u"mnuPitSections"_s)->trigger();
    EXPECT_GT(grid->columnWidth(columnOf(*card, u"PI"_s)), 0);

    // Lap 2 is the car's best: lime; the pit lap's "P" status is dark red.
    const auto style = [&](int row, const QString &field) {
        return card->gridModel()
            ->index(row, columnOf(*card, field))
            .data(CellStyleRole)
            .value<CellStyle>();
    };
    EXPECT_EQ(style(1, u"Car"_s).Background, Colors::Lime);
    EXPECT_EQ(style(2, u"Status"_s).Font, rgbToColor(139, 0, 0));
    EXPECT_EQ(cellText(*card, 0, u"LapTime"_s), u"1:20.000"_s);

    // Alternate section names title the column with its alias; the column keeps its name.
    QAction *alternate = m_window->menus().item(u"mnuUseAlternateSectionNames"_s);
    ASSERT_NE(alternate, nullptr);
    // setChecked doesn't emit triggered, so the main window's handling of the switch is called by
    // hand, and the card is refreshed to pick up the names.
    alternate->setChecked(true);
    m_window->toggleMenuItem(alternate);
    card->refresh();
    const int s1 = columnOf(*card, u"S1"_s);
    ASSERT_GE(s1, 0);
    EXPECT_EQ(card->gridModel()
                  ->headerData(s1, Qt::Horizontal, CellStyleRole)
                  .value<CellStyle>()
                  .DrawnText,
        u"Esses"_s);

    // Title clicks: LapTime ascending, descending, ascending; then Lap with LapTime second.
    const int lapTime = columnOf(*card, u"LapTime"_s);
    // Emits the header's signal as a click on the title would. The fastest lap, 2, comes first;
    // after the second click it is in row 3, the last of four.
    grid->horizontalHeader()->sectionClicked(lapTime);
    EXPECT_EQ(cellText(*card, 0, u"Lap"_s), u"2"_s);
    grid->horizontalHeader()->sectionClicked(lapTime);
    EXPECT_EQ(card->sort().SortField, u"LapTime DESC"_s);
    EXPECT_EQ(cellText(*card, 0, u"LapTime"_s), u"1:20.000"_s);
    EXPECT_EQ(cellText(*card, 3, u"Lap"_s), u"2"_s);
    grid->horizontalHeader()->sectionClicked(lapTime);
    EXPECT_EQ(card->sort().SortField, u"LapTime"_s);
    // A click on another title starts ascending and keeps the earlier field as the second key.
    grid->horizontalHeader()->sectionClicked(columnOf(*card, u"Lap"_s));
    EXPECT_EQ(card->sort().SortField, u"Lap"_s);
    EXPECT_EQ(card->sort().PrevSortField, u"LapTime"_s);
    EXPECT_EQ(cellText(*card, 0, u"Lap"_s), u"1"_s);

    // Hide Column hides the chosen column.
    card->setSelectedColumn(lapTime);
    card->HideColumn();
    EXPECT_EQ(grid->columnWidth(lapTime), 0);
    card->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_GT(grid->columnWidth(lapTime), 0);
}

TEST_F(TimeCardWindow, LayoutPlacementDockSiteAndChecks)
{
    addField();
    const QString file = m_dir.filePath(u"cards.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmTimeCard_7"_s, u"Docked"_s, true);
        // This name matches no dock site, and the card with tag 7 is expected on pgMaster instead.
        ini.writeString(u"frmTimeCard_7"_s, u"DockSite"_s, u"pgSomewhere"_s);
        ini.writeBool(u"frmTimeCard_8"_s, u"mnuWeather"_s, true);
        ini.updateFile();
    }
    TfrmTimeCard card(*m_window, 8, m_window.get());
    // An IniFile with no entries, so size and place come from the defaults: 640 by 480 at (0, 0).
    const IniFile empty;
    card.LoadLayout(QString(), &empty);
    EXPECT_EQ(card.geometry().size(), QSize(640, 480));
    EXPECT_EQ(card.pos(), QPoint(0, 0));

    TfrmTimeCard docked(*m_window, 7, m_window.get());
    docked.LoadLayout(file, nullptr);
    EXPECT_EQ(m_window->docking().siteOf(&docked), DockSite::pgMaster);

    // Checks go out and come back by the card's form name.
    card.item(u"mnuEngine"_s)->setChecked(true);
    card.SaveLayout(file, nullptr);
    TfrmTimeCard again(*m_window, 8, m_window.get());
    again.LoadLayout(file, nullptr);
    EXPECT_TRUE(again.item(u"mnuEngine"_s)->isChecked());
    EXPECT_FALSE(again.item(u"mnuWeather"_s)->isChecked()) << "saving wrote every check";
}

// Load Layout without a column file: a grid of fewer than 6 columns (a narrow query) gets its
// columns reset, a grid of the work table keeps a hidden column hidden.
TEST_F(TimeCardWindow, LoadLayoutWithoutColumnFileResetsANarrowGrid)
{
    addField();
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12"_s);
    QFile::remove(card->columnSetFile()); // one may have been saved on the way
    ASSERT_FALSE(QFileInfo::exists(card->columnSetFile()));
    QTableView *grid = card->grid();
    const int lapTime = columnOf(*card, u"LapTime"_s);
    // Hidden on purpose to give Load Layout something to undo: this wide grid must keep the column
    // at width 0, while the narrow one below must show its column again.
    card->setSelectedColumn(lapTime);
    card->HideColumn();
    card->item(u"LoadLayout1"_s)->trigger();
    EXPECT_EQ(grid->columnWidth(lapTime), 0) << "the work table has more than 5 columns";

    // Answers the query prompt with three columns of the work table, under the limit of 6. The
    // handler refers to the local card, so it is taken out right after use.
    SetTextPromptHandler([&](const TextPrompt &) {
        return std::optional<QString>(u"SELECT Car, Lap, LapTime FROM "_s + card->data().WorkTable);
    });
    card->item(u"mnuCustomQuery"_s)->trigger();
    SetTextPromptHandler({});
    ASSERT_TRUE(test_timecard::queryDone(*card));
    ASSERT_EQ(card->gridModel()->columnCount(), 3);
    card->setSelectedColumn(2);
    card->HideColumn();
    ASSERT_EQ(grid->columnWidth(2), 0);
    card->item(u"LoadLayout1"_s)->trigger();
    EXPECT_GT(grid->columnWidth(2), 0);
}

// Undock All and Close All Popups reach every card of the list.
TEST_F(TimeCardWindow, UndockAllAndCloseAllReachEveryCard)
{
    addField();
    TfrmTimeCard *first = m_cards->ShowTimeCard(u"12"_s);
    TfrmTimeCard *second = m_cards->ShowTimeCard(u"15"_s);
    // One card docked and one floating, so Undock All is tried on both kinds.
    m_window->docking().dock(second, DockSite::pgMaster);
    ASSERT_TRUE(second->docked());
    m_window->menus().item(u"mnuUndockAll"_s)->trigger();
    EXPECT_FALSE(second->docked());
    EXPECT_FALSE(first->docked());

    // A QPointer turns null when its object is deleted, which tells a destroyed card from one that
    // is only hidden, as mnuClose leaves it.
    const QPointer<TfrmTimeCard> one(first);
    const QPointer<TfrmTimeCard> two(second);
    m_window->menus().item(u"mnuCloseAllPopups"_s)->trigger();
    EXPECT_TRUE(m_cards->cards().empty());
    EXPECT_TRUE(one.isNull());
    EXPECT_TRUE(two.isNull());
    // The start-up card is closed along with the cards of the list.
    EXPECT_EQ(m_window->startupWindow(u"frmTimeCard"_s), nullptr);
    // The next card starts the list again.
    EXPECT_EQ(m_cards->ShowTimeCard(u"12"_s)->tag(), 1);
}

TEST_F(TimeCardWindow, CsvAndPrintout)
{
    addField();
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12"_s);
    card->item(u"mnuExcludeTowLaps"_s)->trigger(); // lap 1 of 100 ms falls under the threshold
    EXPECT_EQ(card->gridModel()->rowCount(), 3);

    const QString csv = m_dir.filePath(u"card.csv"_s);
    // Written while the tow lap is filtered out of the grid; the file must still hold all four
    // laps.
    card->saveCsv(csv);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    EXPECT_TRUE(lines.front().startsWith("P,Car,Driver,Lap,LapTime,"));
    EXPECT_EQ(lines.size(), 6) << "the header, all four laps and the end of the last line";
    EXPECT_TRUE(lines.at(1).contains(",10:01:20.000,")) << lines.at(1).toStdString();

    QPdfWriter pdf(m_dir.filePath(u"card.pdf"_s));
    QPainter painter(&pdf);
    PrintCanvas canvas(pdf, painter);
    // Recording keeps the drawn texts with their title flag, so the pages can be checked without
    // reading the PDF.
    canvas.setRecording(true);
    const QDateTime at(QDate(2026, 5, 2), QTime(14, 3, 9));
    card->printPages(canvas, 0, at);
    painter.end();
    QStringList titles;
    for (const PrintCanvas::Item &item : canvas.items()) {
        if (item.title)
            titles.append(item.text);
    }
    EXPECT_TRUE(
        titles.contains(card->windowTitle() + u" Spring-Race (Printed at:2026-05-02 14:03:09)"_s))
        << titles.join(u" | "_s).toStdString();
    EXPECT_EQ(titles.count(u"Timing"_s), 2) << "header and footer";
}

// The demo race replayed and restored, then the leader's card as a user sees it.
TEST_F(TimeCardWindow, DemoSessionCardIsFilled)
{
    const QStringList order = restoreDemoSession();
    ASSERT_FALSE(order.isEmpty());
    const QString leader = order.front();
    TfrmTimeCard *card = m_cards->ShowTimeCard(leader);
    QAbstractItemModelTester tester(
        card->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    card->resize(1100, 500);
    card->refresh();
    EXPECT_GT(card->gridModel()->rowCount(), 5);
    EXPECT_FALSE(cellText(*card, 0, u"LapTime"_s).isEmpty());
    // The time columns hold their texts at the session's decimals.
    const QFontMetrics metrics(card->grid()->font());
    for (const QString &field : {u"LapTime"_s, u"ElapsedTime"_s}) {
        const QString text = cellText(*card, 1, field);
        // The column must be at least 5 pixels wider than the text, measured in the grid's own
        // font.
        EXPECT_GE(
            card->grid()->columnWidth(columnOf(*card, field)), metrics.horizontalAdvance(text) + 5)
            << field.toStdString() << " " << text.toStdString();
    }
    const QImage shot = card->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"timecard-demo.png"_s));
}

} // namespace
} // namespace vantrel
