#pragma once

// Workstations that read each other's relay on this machine, and the checks the relay and
// session-transfer tests make of their session files.

#include "sessioncompare.h"
#include "stationrig.h"

#include "session/headlessevents.h"
#include "session/livesession.h"

#include "feed/inputthread.h"
#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"

#include "support/eventwait.h"
#include "support/feedserver.h"
#include "support/intakesettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::test {

// The number of rows of a table of a session database file, and of those with a non-empty value
// in column when one is named.
inline int64_t rowCount(const QString &file, const QString &table, const QString &column = {})
{
    int64_t count = -1;
    const QString name = QStringLiteral("count-") + file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            const QString where = column.isEmpty()
                ? QString()
                : QStringLiteral(" WHERE coalesce(\"") + column + QStringLiteral("\", '') <> ''");
            if (query.exec(QStringLiteral("SELECT count(*) FROM \"") + table + u'"' + where)
                && query.next())
                count = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// Every car's number and laps, "7/12", by number: a loaded field keeps its own order.
inline std::string carLaps(LiveSession &live)
{
    const QMutexLocker lock(&live.input().InputLock);
    QStringList cars;
    for (const TCompetitorInfo &car : live.model().LiveCompetitors)
        cars << car.Number + u'/' + QString::number(car.Laps);
    cars.sort();
    return cars.join(u' ').toStdString();
}

// A workstation's events that keep the display templates its feed checks loaded, in order, as
// a program whose "Auto" is checked and whose template items start unchecked.
class TemplateKeepingEvents : public HeadlessSessionEvents
{
public:
    using HeadlessSessionEvents::HeadlessSessionEvents;
    bool templateChecked(DisplayTemplate kind) override
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return !m_loaded.empty() && m_loaded.back() == kind;
    }
    void loadTemplate(DisplayTemplate kind) override
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_loaded.push_back(kind);
    }
    std::vector<DisplayTemplate> loaded()
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_loaded;
    }

private:
    std::mutex m_mutex;
    std::vector<DisplayTemplate> m_loaded;
};

// A workstation whose intake reads a timing server or another one's relay on this machine, its
// program log kept.
struct RelayReader
{
    explicit RelayReader(quint16 port)
    {
        live.setFolders(LiveSessionFolders::allIn(dir.path()));
        live.openDatabase(dir.filePath(QStringLiteral("reader.db")), false);
        live.createInputThread(writeIntakeSettings(dir.path(), port));
        live.inputThread()->start();
    }
    ~RelayReader() { live.stopIntake(); }
    QStringList log()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }

    QTemporaryDir dir;
    std::mutex mutex;
    QStringList lines;
    TemplateKeepingEvents events {[this](const QString &line) {
        const std::lock_guard<std::mutex> guard(mutex);
        lines << line;
    }};
    LiveSession live {{QStringLiteral("Vantrel"), QStringLiteral("0.1"), QStringLiteral("vantrel")},
        events, events};
};

// The demo race's lines, each with its line end.
inline QList<QByteArray> relayedRaceLines()
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    QList<QByteArray> lines;
    if (!demo.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : demo.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << line + '\n';
    }
    return lines;
}

// A workstation reading a feed: the feed lines its intake has taken, counted as they come.
struct CountedReader : RelayReader
{
    explicit CountedReader(quint16 port)
        : RelayReader(port)
    {
        QObject::connect(live.inputThread(), &TInputThread::lineReceived, live.inputThread(),
            [this](const QByteArray &line) {
                if (line.startsWith('$'))
                    ++feedLines;
            });
    }
    // Runs the parse timer until everything received is decoded.
    bool decoded()
    {
        return waitFor([this] {
            live.ProcessInputTimer();
            return live.input().size() == 0 && !live.transferClient().isActive();
        });
    }
    qsizetype feedLines = 0;
};

// The first workstation at the track: its intake reads the demo race line by line from a timing
// server on this machine, its relay serves the others, and its parse loop runs only when the
// test says, so that lines can wait received and not decoded.
struct TrackWorkstation
{
    TrackWorkstation()
    {
        EXPECT_TRUE(waitFor([this] { return source.connected(); }));
        EXPECT_TRUE(
            reader.live.relayServer().listen(QStringLiteral("127.0.0.1"), QStringLiteral("0")));
    }
    quint16 relayPort() { return reader.live.relayServer().serverPort(); }
    QString relayPortText() { return QString::number(relayPort()); }
    // The timing server sends lines [sent, to) and the intake takes them.
    void sendUpTo(qsizetype to)
    {
        QByteArray block;
        for (; sent < to; ++sent)
            block += lines[sent];
        source.send(block);
        EXPECT_TRUE(waitFor([&] { return reader.feedLines == to; }));
    }
    void sendBytes(const QByteArray &bytes) { source.send(bytes); }
    bool decoded() { return reader.decoded(); }
    // The race goes on up to line to, as at the track: a few lines at a time, each decoded
    // here before the next come, and alongside() lets the others decode theirs. A feed that
    // backs up drops telemetry, so neither this workstation nor its readers may fall far behind.
    bool runUpTo(qsizetype to, const std::function<void()> &alongside = {})
    {
        while (sent < to) {
            sendUpTo(std::min(to, sent + 40));
            if (!decoded())
                return false;
            if (alongside)
                alongside();
        }
        return true;
    }

    QList<QByteArray> lines = relayedRaceLines();
    qsizetype sent = 0;
    FeedServer source;
    CountedReader reader {source.port()};
};

// The file a workstation holds equals the first one's as the replayer's comparison holds them
// against each other, and restores in a fresh program to the whole session.
inline void expectSameFileAndRestore(
    const QString &file, const QString &first, const std::string &cars)
{
    const SessionComparison comparison = CompareSessionDatabases(file, first, 10);
    EXPECT_GT(comparison.rowsCompared, 500);
    EXPECT_TRUE(comparison.same()) << comparison.differences.join(u'\n').toStdString();

    StationRig fresh;
    ASSERT_TRUE(fresh.live.openForRestore(file));
    ASSERT_TRUE(fresh.live.restoreOpenedSession(0.0).completed);
    fresh.live.finishRestore(QStringLiteral("Vantrel"));
    EXPECT_EQ(carLaps(fresh.live), cars);
}

} // namespace vantrel::test
