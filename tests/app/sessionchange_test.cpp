// A change of session reaches every window the program can make: race A shown in every window
// kind of the window manager, then replaced by race B along each road, leaves no car of A in
// any window's model.

#include "app/programwindows.h"

#include "bridge/tavrinmodule.h"
#include "exchange/tfrmcsvimporter.h"
#include "feed/displayrefresh.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/windowopencommands.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "support/demorestore.h"
#include "support/eventwait.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

enum class Road { Restore, NewSessionThenFeed, AppliedImport, Replay };

// Every text a model shows: each cell's and each title's.
QStringList modelTexts(const QAbstractItemModel &model)
{
    QStringList texts;
    for (int c = 0; c < model.columnCount(); ++c)
        texts << model.headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c)
            texts << model.index(r, c).data().toString();
    }
    return texts;
}

// A car number as a cell shows it: alone, or with the marker letters after it.
QString carOf(const QString &text)
{
    static const QRegularExpression car(u"^#?(\\d{1,3})[A-Za-z]{0,3}$"_s);
    const QRegularExpressionMatch match = car.match(text.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

class SessionChange : public testing::TestWithParam<Road>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        SetTextPromptHandler([](const TextPrompt &) { return std::nullopt; });
        MainWindowHooks hooks = ProgramWindowHooks();
        hooks.checkForUpdate = {}; // no network in tests
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        const QDir dir(m_dir.path());
        m_tavrin = std::make_unique<TavrinModule>(m_window->session(),
            TavrinFolders {dir.filePath(u"bridge"_s), dir.filePath(u"bridge0"_s),
                dir.filePath(u"logs"_s)});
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
        SetOpenFileHandler({});
    }

    void importRace() { ASSERT_TRUE(test::ImportRaceThroughTheImporter(*m_window)); }

    void replay(const QString &log)
    {
        EXPECT_TRUE(test::ReplayThroughTheMenu(*m_window, log, u"45"_s));
    }

    // Every window of the program, by class and object name: each of a kind the window manager
    // makes, wherever it is docked, and every other window a command made (further scoreboards,
    // time cards, graphs, maps).
    std::map<QString, QWidget *> windows() const
    {
        const QStringList &kinds = WindowRegistry::StartupOrder();
        std::map<QString, QWidget *> found;
        for (QWidget *widget : QApplication::allWidgets()) {
            QString className = QString::fromLatin1(widget->metaObject()->className());
            className = className.mid(className.lastIndexOf(u':') + 1);
            const bool window = widget->isWindow() && widget != m_window.get()
                && !qobject_cast<QMenu *>(widget) && !widget->objectName().isEmpty();
            if (window || kinds.contains(className))
                found[className + u' ' + widget->objectName()] = widget;
        }
        return found;
    }

    // Every command of the window menu, the program's list of the windows it opens on demand, as
    // the user chooses it: the Time Card item answered with no car opens the card of all cars.
    void openEveryWindowOfTheMenu()
    {
        QAction *popUps = m_window->menus().item(u"mnuPopUps"_s);
        ASSERT_TRUE(popUps && popUps->menu());
        for (QAction *command : popUps->menu()->actions()) {
            if (command->isEnabled() && command->isVisible() && !command->isSeparator()
                && !command->menu())
                command->trigger();
        }
        QApplication::processEvents();
    }

    // The cars each window's models show, by window. With carColumns, only the cells of the
    // columns named there count: a value of the new session (a count, a lap) that happens to
    // equal a car number of the one before is no car of it.
    std::map<QString, QSet<QString>> carsShown(
        const std::map<QString, QSet<QString>> *carColumns = nullptr) const
    {
        std::map<QString, QSet<QString>> shown;
        for (const auto &[name, window] : windows()) {
            const QSet<QString> *columns = nullptr;
            if (carColumns) {
                const auto found = carColumns->find(name);
                if (found == carColumns->end())
                    continue;
                columns = &found->second;
            }
            const QList<QAbstractItemModel *> models = window->findChildren<QAbstractItemModel *>();
            for (qsizetype m = 0; m < models.size(); ++m) {
                const QAbstractItemModel &model = *models[m];
                if (!columns) {
                    for (const QString &text : modelTexts(model)) {
                        if (const QString car = carOf(text); !car.isEmpty())
                            shown[name].insert(car);
                    }
                    continue;
                }
                for (int c = 0; c < model.columnCount(); ++c) {
                    if (!columns->contains(columnKey(m, model, c)))
                        continue;
                    for (const QString &text : columnTexts(model, c)) {
                        if (const QString car = carOf(text); !car.isEmpty())
                            shown[name].insert(car);
                    }
                }
            }
        }
        return shown;
    }

    // The columns, by window, whose every text is a car of cars: the columns that show cars.
    std::map<QString, QSet<QString>> carColumns(const QSet<QString> &cars) const
    {
        std::map<QString, QSet<QString>> found;
        for (const auto &[name, window] : windows()) {
            const QList<QAbstractItemModel *> models = window->findChildren<QAbstractItemModel *>();
            for (qsizetype m = 0; m < models.size(); ++m) {
                const QAbstractItemModel &model = *models[m];
                for (int c = 0; c < model.columnCount(); ++c) {
                    int shown = 0;
                    bool onlyCars = true;
                    for (const QString &text : columnTexts(model, c)) {
                        if (text.trimmed().isEmpty())
                            continue;
                        ++shown;
                        onlyCars = onlyCars && cars.contains(carOf(text));
                    }
                    if (shown > 0 && onlyCars)
                        found[name].insert(columnKey(m, model, c));
                }
            }
        }
        return found;
    }

    // A column by its model and title.
    static QString columnKey(qsizetype model, const QAbstractItemModel &items, int column)
    {
        return QString::number(model) + u'|' + items.headerData(column, Qt::Horizontal).toString();
    }

    static QStringList columnTexts(const QAbstractItemModel &model, int column)
    {
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.index(r, column).data().toString();
        return texts;
    }

    QSet<QString> carNumbers()
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        QSet<QString> numbers;
        for (const TCompetitorInfo &car : m_window->session().model().LiveCompetitors)
            numbers.insert(car.Number);
        return numbers;
    }

    // Two turns of the program's display refresh, with the events they post.
    void displayTurns()
    {
        for (int turn = 0; turn < 2; ++turn) {
            if (DisplayRefresh *refresh = m_window->displayRefresh())
                refresh->UpdateDisplays();
            QApplication::processEvents();
        }
    }

    // No window shows a car of the session before (one of carsOfA that is not also one of
    // carsNow, and that the window did not show with no session at all) in a column that showed
    // cars, nor names that session in its caption.
    void expectNothingOf(const QSet<QString> &carsOfA, const QSet<QString> &carsNow,
        const QRegularExpression &captionOfA, const std::map<QString, QSet<QString>> &empty,
        const std::map<QString, QSet<QString>> &columnsOfCars) const
    {
        for (const auto &[name, cars] : carsShown(&columnsOfCars)) {
            QSet<QString> left = cars;
            left.intersect(carsOfA);
            left.subtract(carsNow);
            if (const auto found = empty.find(name); found != empty.end())
                left.subtract(found->second);
            EXPECT_TRUE(left.isEmpty()) << name.toStdString() << " still shows cars "
                                        << QStringList(left.values()).join(u", "_s).toStdString();
        }
        for (const auto &[name, window] : windows()) {
            EXPECT_FALSE(window->windowTitle().contains(captionOfA))
                << name.toStdString()
                << " still names the session before: " << window->windowTitle().toStdString();
        }
    }

    QTemporaryDir m_dir;
    WindowRegistry m_registry;
    std::unique_ptr<TfrmMain> m_window;
    std::unique_ptr<TavrinModule> m_tavrin;
};

TEST_P(SessionChange, NoWindowKeepsACarOfTheSessionBefore)
{
    // Every window open (the updater aside, which would go out to the network), those the
    // commands made among them.
    openEveryWindowOfTheMenu();
    for (const auto &[name, window] : windows()) {
        if (!name.startsWith(u"TKelvoUpdater "_s))
            window->show();
    }
    const std::map<QString, QSet<QString>> empty = carsShown();
    // The time card of all cars, as the Time Card item opens it.
    ASSERT_EQ(windows().count(u"TfrmTimeCard frmTimeCard_1"_s), 1u);

    QTemporaryDir raceA;
    ASSERT_TRUE(raceA.isValid());
    const QString restored
        = test::ReplayAndRestore(*m_window, QStringLiteral(VANTREL_DEMO_RACE), raceA.path());
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    // The time card of all cars, asked for again with the race on, shows it.
    m_window->menus().item(u"mnuTimeCard"_s)->trigger();
    displayTurns();
    const QSet<QString> carsOfA = carNumbers();
    ASSERT_GT(carsOfA.size(), 10);
    // A caption names its session and the moment shown: "[... R1 at 16:40.000]".
    QString codeOfA;
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        codeOfA = m_window->session().model().LiveSessionInfo.SessionCode;
    }
    const QRegularExpression captionOfA(u"\\b"_s + QRegularExpression::escape(codeOfA) + u" at "_s);
    // The check bites: race A is in the windows before the change.
    int windowsWithA = 0;
    for (const auto &[className, cars] : carsShown())
        windowsWithA += cars.intersects(carsOfA);
    ASSERT_GT(windowsWithA, 5);
    const std::map<QString, QSet<QString>> columnsOfCars = carColumns(carsOfA);
    ASSERT_GT(columnsOfCars.size(), 5u);

    SimOptions optionsB;
    optionsB.cars = 3;
    optionsB.laps = 3;
    optionsB.sequentialNumbers = true;
    optionsB.caution = false;
    optionsB.sessionCode = "R2";
    QTemporaryDir raceB;
    ASSERT_TRUE(raceB.isValid());
    const QString logB = test::WriteSimRace(optionsB, raceB.path());
    ASSERT_FALSE(logB.isEmpty());

    switch (GetParam()) {
    case Road::Restore: {
        const QString error = test::ReplayAndRestore(*m_window, logB, raceB.path());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        break;
    }
    case Road::NewSessionThenFeed: {
        m_window->menus().item(u"mnuNew"_s)->trigger();
        QFile feed(logB);
        ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
        m_window->session().input().append(feed.readAll());
        m_window->session().decodeBuffered();
        break;
    }
    case Road::AppliedImport:
        // As the importer asks: the session before is cleared first.
        m_window->menus().item(u"mnuNew"_s)->trigger();
        importRace();
        break;
    case Road::Replay:
        replay(logB);
        break;
    }
    QApplication::processEvents();
    // Nothing of A stays, even before the display refresh draws the session that took its place.
    expectNothingOf(carsOfA, carNumbers(), captionOfA, empty, columnsOfCars);
    displayTurns();
    const QSet<QString> carsOfB = carNumbers();
    ASSERT_EQ(carsOfB.size(), 3);
    // The windows draw the session that took A's place.
    int windowsWithB = 0;
    for (const auto &[className, cars] : carsShown())
        windowsWithB += cars.intersects(carsOfB);
    EXPECT_GT(windowsWithB, 5);

    expectNothingOf(carsOfA, carsOfB, captionOfA, empty, columnsOfCars);
}

INSTANTIATE_TEST_SUITE_P(Roads, SessionChange,
    testing::Values(Road::Restore, Road::NewSessionThenFeed, Road::AppliedImport, Road::Replay),
    [](const testing::TestParamInfo<Road> &info) -> std::string {
        switch (info.param) {
        case Road::Restore: return "Restore";
        case Road::NewSessionThenFeed: return "NewSessionThenFeed";
        case Road::AppliedImport: return "AppliedImport";
        case Road::Replay: return "Replay";
        }
        return {};
    });

} // namespace
} // namespace vantrel
