// A generated qualifying fed live through the program's own parse passes, then its file
// restored: every window that ranks the field shows each car once, in qualifying rank order.

#include "app/programwindows.h"

#include "bridge/tavrinmodule.h"
#include "feed/displayrefresh.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "racegenerator.h"
#include "support/demorestore.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The car numbers of a grid's rows, read from its car-number column (titled title), with any
// marker letters before or after the number left out; a row without a car reads empty.
QStringList carsDown(const QAbstractItemModel &model, const QString &title)
{
    static const QRegularExpression number(u"(\\d{1,3})"_s);
    int column = -1;
    for (int c = 0; c < model.columnCount() && column < 0; ++c) {
        if (model.headerData(c, Qt::Horizontal).toString().trimmed() == title)
            column = c;
    }
    QStringList cars;
    if (column < 0)
        return cars;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QRegularExpressionMatch match
            = number.match(model.index(r, column).data().toString());
        cars << (match.hasMatch() ? match.captured(1) : QString());
    }
    return cars;
}

class QualifyingOrder : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        SetTextPromptHandler([](const TextPrompt &) { return std::nullopt; });
        MainWindowHooks hooks = ProgramWindowHooks();
        hooks.checkForUpdate = {};
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        const QDir dir(m_dir.path());
        m_tavrin = std::make_unique<TavrinModule>(m_window->session(),
            TavrinFolders {
                dir.filePath(u"bridge"_s), dir.filePath(u"bridge0"_s), dir.filePath(u"logs"_s)});
        RegisterProgramWindows(m_registry, *m_window, *m_tavrin);
        StartProgramWindows(*m_window, m_registry);
        m_window->show();
    }

    void TearDown() override
    {
        if (m_window) {
            delete m_window->startupWindow(u"frmTavrinModule"_s);
            m_window->setBridgeHooks({}, {}, {});
            m_window->close();
        }
        m_window.reset();
        m_tavrin.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetTextPromptHandler({});
    }

    void displayTurns()
    {
        for (int turn = 0; turn < 2; ++turn) {
            if (DisplayRefresh *refresh = m_window->displayRefresh())
                refresh->UpdateDisplays();
            QApplication::processEvents();
        }
    }

    // The session's cars by qualifying rank, and what the session shows as it ended.
    struct Shown
    {
        QStringList byRank;
        QString trackStatus;
        QString state;
        QStringList names;
    };

    Shown shown()
    {
        Shown s;
        const QMutexLocker lock(&m_window->session().input().InputLock);
        const SessionModel &model = m_window->session().model();
        std::vector<const TCompetitorInfo *> cars;
        for (const TCompetitorInfo &car : model.LiveCompetitors)
            cars.push_back(&car);
        std::sort(cars.begin(), cars.end(), [](const TCompetitorInfo *a, const TCompetitorInfo *b) {
            return a->QualifyingPosition < b->QualifyingPosition;
        });
        for (const TCompetitorInfo *car : cars) {
            s.byRank << car->Number;
            s.names << car->FirstName + u' ' + car->LastName;
        }
        s.trackStatus = model.LiveSessionInfo.TrackStatus;
        s.state = model.LiveSessionInfo.StateText;
        return s;
    }

    // Each window that ranks the field, by its name, with the cars of its rows.
    std::map<QString, QStringList> windowOrders()
    {
        std::map<QString, QStringList> orders;
        orders[u"main grid"_s] = carsDown(*m_window->ui().sgdSessionResults->model(), u"Nr"_s);
        for (const QString &className : WindowRegistry::StartupOrder()) {
            QWidget *window = m_window->startupWindow(WindowRegistry::FormName(className));
            if (!window || !window->isVisible())
                continue;
            // The first grid of the window that titles a car-number column.
            for (const QAbstractItemModel *model : window->findChildren<QAbstractItemModel *>()) {
                QStringList cars = carsDown(*model, u"Nr"_s);
                if (cars.isEmpty())
                    cars = carsDown(*model, u"No"_s);
                if (!cars.isEmpty() && !cars.join(QString()).isEmpty()) {
                    orders[className] = cars;
                    break;
                }
            }
        }
        return orders;
    }

    // The gap columns of every grid that shows them, by window and column.
    std::map<QString, QStringList> gapColumns()
    {
        std::map<QString, QStringList> found;
        const auto add = [&found](const QString &name, const QAbstractItemModel &model) {
            for (int c = 0; c < model.columnCount(); ++c) {
                const QString title = model.headerData(c, Qt::Horizontal).toString().trimmed();
                if (title != u"Gap"_s && title != u"Diff"_s)
                    continue;
                QStringList texts;
                for (int r = 0; r < model.rowCount(); ++r)
                    texts << model.index(r, c).data().toString().trimmed();
                found[name + u' ' + title] = texts;
            }
        };
        add(u"main grid"_s, *m_window->ui().sgdSessionResults->model());
        for (const QString &className : WindowRegistry::StartupOrder()) {
            QWidget *window = m_window->startupWindow(WindowRegistry::FormName(className));
            if (!window || !window->isVisible())
                continue;
            const QList<QAbstractItemModel *> models = window->findChildren<QAbstractItemModel *>();
            for (qsizetype m = 0; m < models.size(); ++m)
                add(className + QString::number(m), *models[m]);
        }
        return found;
    }

    QTemporaryDir m_dir;
    WindowRegistry m_registry;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TavrinModule> m_tavrin;
};

// Qualifying as the simulator generates it (places stated by best lap), live and restored:
// before, the orders let a car stand twice and left rows blank, and the restored session ranked
// by another order than QRank.
TEST_F(QualifyingOrder, EveryWindowRanksByQualifyingRankLiveAndRestored)
{
    // Every window the program starts, shown on its own (the updater aside, which would go out).
    m_window->menus().item(u"mnuUndockAll"_s)->trigger();
    for (const QString &className : WindowRegistry::StartupOrder()) {
        QWidget *window = m_window->startupWindow(WindowRegistry::FormName(className));
        if (window && className != u"TKelvoUpdater"_s)
            window->show();
    }
    SimOptions options;
    options.seed = 12;
    options.cars = 8;
    options.laps = 5;
    options.track = SimOptions::Track::Road;
    options.sessionType = 'Q';
    options.sessionCode = "Q1";
    const QByteArray feed = GenerateSession(options).feed;
    const QString log = m_dir.filePath(u"qualifying.log"_s);
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(feed), feed.size());
    }
    m_window->session().input().append(feed);
    m_window->session().decodeBuffered();
    displayTurns();

    const Shown live = shown();
    ASSERT_EQ(live.byRank.size(), 8);
    ASSERT_EQ(QSet<QString>(live.byRank.begin(), live.byRank.end()).size(), 8);
    const auto expectRanked = [&](const char *when) {
        const std::map<QString, QStringList> orders = windowOrders();
        ASSERT_TRUE(orders.count(u"main grid"_s)) << when;
        ASSERT_TRUE(orders.count(u"TF7"_s)) << when << ": the scoreboard";
        for (const auto &[window, cars] : orders) {
            EXPECT_EQ(cars.mid(0, live.byRank.size()), live.byRank)
                << when << " " << window.toStdString() << ": " << cars.join(u", "_s).toStdString();
        }
    };
    expectRanked("live");
    const std::map<QString, QStringList> liveGaps = gapColumns();
    ASSERT_FALSE(liveGaps.empty());

    const QString restored = test::ReplayAndRestore(*m_window, log, m_dir.filePath(u"out"_s));
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    displayTurns();
    const Shown back = shown();
    EXPECT_EQ(back.byRank, live.byRank);
    EXPECT_EQ(back.names, live.names);
    EXPECT_EQ(back.trackStatus, live.trackStatus);
    EXPECT_EQ(back.state, live.state);
    expectRanked("restored");
    // The gaps as the cars showed them live (the qualifying record sent none here).
    for (const auto &[column, texts] : gapColumns()) {
        const auto live = liveGaps.find(column);
        ASSERT_NE(live, liveGaps.end()) << column.toStdString();
        EXPECT_EQ(texts.join(u" | "_s).toStdString(), live->second.join(u" | "_s).toStdString())
            << "restored " << column.toStdString();
    }
}

} // namespace
} // namespace vantrel
