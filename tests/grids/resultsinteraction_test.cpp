#include "grids/resultsinteraction.h"

#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"

#include "gridwindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMutexLocker>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program offline with the results grid installed; three cars in the overall order, the
// time cards opened and the questions asked are recorded.
class ResultsInteractionTest : public test::GridWindow
{
protected:
    ResultsInteractionTest()
    {
        m_hooks.updateScoreboard = &UpdateResultsGrid;
        m_hooks.setDefaultResultsColumns = &SetDefaultResultsColumns;
    }

    void install(TfrmMain &window) override { InstallResultsGrid(window); }

    void SetUp() override
    {
        SetTextPromptHandler(test::RecordingTextPrompts(m_prompts, m_answers));
        test::GridWindow::SetUp();
        if (HasFatalFailure())
            return;
        m_window->openCommands().setTimeCardHooks({{},
            [this](const QString &car) {
                if (car == u"99"_s)
                    throw std::runtime_error("no card");
                m_cards.append(car);
            },
            {}});

        m_window->frameCommands().setResultsColumns(
            {{{u"P"_s, 20}, {u"Nr"_s, 30}, {u"Name"_s, 90}, {u"Status"_s, 60}}});
        {
            const QMutexLocker lock(&m_window->session().input().InputLock);
            SessionModel &model = m_window->session().model();
            addCar(model, u"12"_s, 1, u"Active"_s);
            addCar(model, u"7"_s, 2, u"In Pit"_s);
            addCar(model, u"3"_s, 3, u"Retired"_s);
        }
        m_window->displayRefresh()->UpdateDisplays();
    }

    void TearDown() override
    {
        test::GridWindow::TearDown();
        SetTextPromptHandler({});
    }

    static void addCar(
        SessionModel &model, const QString &number, int32_t rank, const QString &status)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Rank = rank;
        car.Status = status;
        const int64_t index = model.LiveCompetitors.append(car);
        model.OverallScoreboard.append(TScoreboard {int32_t(index), 0});
    }

    QString status(int64_t index)
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        return m_window->session().model().LiveCompetitors[index].Status;
    }

    int64_t fieldSize()
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        return m_window->session().model().LiveCompetitors.length();
    }

    bool timeCardTableExists()
    {
        const QSqlDatabase db = m_window->session().database().connection();
        return db.isOpen() && db.tables().contains(u"TimeCard"_s);
    }

    void dropTimeCardTable()
    {
        QSqlQuery query(m_window->session().database().connection());
        ASSERT_TRUE(query.exec(u"DROP TABLE IF EXISTS \"TimeCard\""_s));
    }

    void launch(int column, int row) { LaunchTimeCardFromResults(*m_window, column, row); }
    QTableView *results() { return m_window->ui().sgdSessionResults; }

    QStringList m_cards;
    QStringList m_prompts;
    QStringList m_answers;
};

TEST_F(ResultsInteractionTest, TitleRowColumnZeroAndNoNumberColumnOnlyRebuildTheTimeCardTable)
{
    ASSERT_TRUE(m_window->session().database().isOpen());
    dropTimeCardTable();
    launch(2, 0);
    EXPECT_TRUE(timeCardTableExists());
    dropTimeCardTable();
    launch(0, 1);
    EXPECT_TRUE(timeCardTableExists());

    m_window->frameCommands().setResultsColumns({{{u"P"_s, 20}, {u"Name"_s, 90}}});
    m_window->displayRefresh()->UpdateDisplays();
    dropTimeCardTable();
    launch(1, 1);
    EXPECT_TRUE(timeCardTableExists());
    EXPECT_TRUE(m_cards.isEmpty());
    EXPECT_TRUE(m_prompts.isEmpty());
}

TEST_F(ResultsInteractionTest, DoubleClickOpensTheTimeCardOfTheNumberWithoutItsMarks)
{
    launch(2, 2);
    EXPECT_EQ(m_cards, QStringList {u"7"_s});

    GridTableModel *model = GridModelOf(results());
    model->setData(model->index(0, 1), u"K12"_s);
    launch(2, 1);
    EXPECT_EQ(m_cards.last(), u"12"_s);

    // A real double click on the third row's name.
    const QRect cell = results()->visualRect(model->index(2, 2));
    QTest::mouseDClick(results()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(m_cards.last(), u"3"_s);

    model->setData(model->index(0, 1), u"99"_s);
    launch(2, 1);
    EXPECT_EQ(m_window->ui().lstAnnouncements->item(0)->text(),
        u"Error Adding TimeCard. Please try again"_s);
}

TEST_F(ResultsInteractionTest, StatusDoubleClickActivatesOrAsksAndNeverAddsACar)
{
    const int64_t cars = fieldSize();
    launch(3, 1);
    EXPECT_EQ(status(0), u"(Active)"_s);
    launch(3, 2);
    EXPECT_EQ(status(1), u"(Active)"_s) << "a car in the pits counts as running";
    EXPECT_TRUE(m_prompts.isEmpty());

    m_answers = {u"Black Flag"_s};
    launch(3, 1);
    EXPECT_EQ(
        m_prompts, QStringList {u"Change Car #12 Status|Change Car Satus ((Active))|(Active)"_s});
    EXPECT_EQ(status(0), u"Black Flag"_s);
    launch(3, 3); // cancelled
    EXPECT_EQ(status(2), u"Retired"_s);

    // The row's car is the one the refresh showed, whatever the number cell says now.
    GridTableModel *model = GridModelOf(results());
    model->setData(model->index(2, 1), u"C55"_s);
    m_answers = {u"Out"_s};
    launch(3, 3);
    EXPECT_EQ(status(2), u"Out"_s);
    launch(3, 4); // a row without a car
    EXPECT_EQ(fieldSize(), cars);
    EXPECT_TRUE(m_cards.isEmpty());
}

TEST_F(ResultsInteractionTest, DigitKeysStartFindCar)
{
    results()->setFocus();
    QTest::keyClick(results(), Qt::Key_7, Qt::KeypadModifier);
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_TRUE(m_prompts.front().startsWith(u"Find Car"_s));
    QTest::keyClick(results(), Qt::Key_2);
    EXPECT_EQ(m_prompts.size(), 2);
    QTest::keyClick(results(), Qt::Key_A);
    EXPECT_EQ(m_prompts.size(), 2);
}

TEST_F(ResultsInteractionTest, WheelMovesOneRowWithinTheRows)
{
    EXPECT_EQ(WheelTopRow(0, false, 30, 10), 0) << "never above the first row";
    EXPECT_EQ(WheelTopRow(0, true, 30, 10), 1);
    EXPECT_EQ(WheelTopRow(19, true, 30, 10), 20);
    EXPECT_EQ(WheelTopRow(20, true, 30, 10), 20) << "never past the last full page";
    EXPECT_EQ(WheelTopRow(5, false, 30, 10), 4);
    EXPECT_EQ(WheelTopRow(0, true, 3, 10), 0) << "everything visible: nothing to scroll";

    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        SessionModel &model = m_window->session().model();
        for (int n = 4; n <= 60; ++n)
            addCar(model, QString::number(100 + n), n, u"Active"_s);
    }
    m_window->displayRefresh()->UpdateDisplays();
    QTableView *view = results();
    ASSERT_GT(view->model()->rowCount(), 50);
    QCoreApplication::processEvents(); // the view lays out its new rows
    ASSERT_GT(view->verticalScrollBar()->maximum(), 2);
    const auto wheel = [view](int delta) {
        const QPoint at = view->viewport()->rect().center();
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &event);
    };
    view->scrollToTop();
    wheel(-120);
    EXPECT_EQ(view->rowAt(0), 1);
    wheel(-120);
    EXPECT_EQ(view->rowAt(0), 2);
    wheel(120);
    wheel(120);
    wheel(120);
    EXPECT_EQ(view->rowAt(0), 0);
}

} // namespace
} // namespace vantrel
