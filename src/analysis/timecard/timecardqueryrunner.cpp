/*
 * Runs one typed query, user statement or batch of row changes at a time on a worker thread with a
 * database connection of its own. The three start methods each cancel the run before, then hand
 * launch() a work function that fills the outcome. The worker posts that outcome back to this
 * object, where finished() joins the thread and calls the Done callback. A run number, raised by
 * each cancel(), ties an outcome to the run that produced it.
 */
#include "analysis/timecard/timecardqueryrunner.h"

#include "platform/threadhandoff.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace vantrel {

TimeCardQueryRunner::TimeCardQueryRunner(QObject *parent)
    : QObject(parent)
{ }

TimeCardQueryRunner::~TimeCardQueryRunner()
{
    // The worker captures this object, so it has to be joined before the members go.
    cancel();
}

// Blocks until the worker has ended and drops the callback, so a cancelled run never reports. Does
// no harm when nothing runs.
void TimeCardQueryRunner::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_thread) {
        m_thread->wait(); // the cancel flag ends the query within milliseconds
        threadJoined(m_thread.get());
        m_thread.reset();
    }
    m_cancel.reset();
    m_done = {};
    ++m_run; // an outcome already posted belongs to no run now
}

void TimeCardQueryRunner::start(const QSqlDatabase &mainConnection, const QString &sql, Done done,
    const TimeCardQueryLimits &limits)
{
    cancel();
    // The work tables are temporary tables of the main connection; the query reads a copy.
    const QByteArray workTables = TimeCardWorkTablesImage(mainConnection);
    launch(mainConnection, sql, std::move(done), limits,
        [workTables](const QSqlDatabase &db, const QString &text,
            const TimeCardQueryLimits &watched, TimeCardQueryOutcome &outcome) {
            outcome.rows = RunReadOnlyQueryOnCopy(
                db, workTables, text, outcome.error, watched, &outcome.limitHit);
        });
}

void TimeCardQueryRunner::startStatement(const QSqlDatabase &mainConnection, const QString &sql,
    Done done, const TimeCardQueryLimits &limits)
{
    cancel();
    // Runs directly on the cloned connection, without the copy start() takes, so the main
    // connection's temporary tables are not visible to the statement.
    launch(mainConnection, sql, std::move(done), limits,
        [](const QSqlDatabase &db, const QString &text, const TimeCardQueryLimits &watched,
            TimeCardQueryOutcome &outcome) {
            outcome.rows = RunUserStatement(db, text, outcome.error, watched, &outcome.limitHit,
                &outcome.changedRows, &outcome.source);
        });
}

void TimeCardQueryRunner::startChanges(const QSqlDatabase &mainConnection, const QString &table,
    const QString &keyColumn, std::vector<UserRowChange> changes, Done done,
    const TimeCardQueryLimits &limits)
{
    cancel();
    launch(mainConnection, table, std::move(done), limits,
        [table, keyColumn, changes = std::move(changes)](const QSqlDatabase &db, const QString &,
            const TimeCardQueryLimits &watched, TimeCardQueryOutcome &outcome) {
            // Empty but present rows mean success; on failure rows stays without a value and error
            // has the reason.
            if (WriteUserRowChanges(
                    db, table, keyColumn, changes, outcome.error, watched, &outcome.limitHit))
                outcome.rows = TimeCardShownRows {};
        });
}

void TimeCardQueryRunner::launch(const QSqlDatabase &mainConnection, const QString &sql, Done done,
    const TimeCardQueryLimits &limits, Work work)
{
    m_done = std::move(done);
    const quint64 run = m_run;
    // Only the name crosses to the worker, since a QSqlDatabase may be used only in the thread
    // that created it.
    const QString mainName = mainConnection.connectionName();
    static std::atomic<quint64> s_serial {0};
    const QString ownName = u"TimeCardQuery-%1"_s.arg(++s_serial);
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_thread.reset(QThread::create(
        [this, run, sql, limits, work = std::move(work), mainName, ownName, cancel = m_cancel] {
            TimeCardQueryOutcome outcome;
            outcome.sql = sql;
            TimeCardQueryLimits watched = limits;
            // Replaces any flag the caller set in limits; the captured shared pointer keeps this
            // one alive for the whole run.
            watched.cancel = cancel.get();
            {
                // Made from the main connection's settings by name: file or memory database,
                // connect options and busy timeout alike.
                QSqlDatabase db = QSqlDatabase::cloneDatabase(mainName, ownName);
                if (!db.open())
                    outcome.error = u"The session database is not open"_s;
                else
                    work(db, sql, watched, outcome);
            }
            // Must follow the block above: the connection may be removed only once no QSqlDatabase
            // refers to it.
            QSqlDatabase::removeDatabase(ownName);
            postToThread(this, [this, run, outcome] { finished(run, outcome); });
            threadEnding(QThread::currentThread());
        }));
    m_thread->setObjectName(u"TimeCardQuery"_s);
    m_thread->start();
}

void TimeCardQueryRunner::finished(quint64 run, const TimeCardQueryOutcome &outcome)
{
    // For example, run 4 posts its outcome, cancel() raises m_run to 5, and the late outcome is
    // dropped here.
    if (run != m_run)
        return; // cancelled and replaced
    m_thread->wait();
    threadJoined(m_thread.get());
    m_thread.reset();
    m_cancel.reset();
    // Moved out before the call, so that the callback can start another run, which sets m_done
    // anew.
    const Done done = std::move(m_done);
    m_done = {};
    if (done)
        done(outcome);
}

} // namespace vantrel

#include "moc_timecardqueryrunner.cpp"
