#include "analysis/timecard/timecardqueryrunner.h"

#include "store/sessiondatabase.h"

#include <QThread>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

TimeCardQueryRunner::TimeCardQueryRunner(QObject *parent)
    : QObject(parent)
{ }

TimeCardQueryRunner::~TimeCardQueryRunner()
{
    cancel();
}

void TimeCardQueryRunner::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
    if (m_thread) {
        m_thread->wait(); // the cancel flag ends the query within milliseconds
        m_thread.reset();
    }
    m_cancel.reset();
    m_done = {};
    ++m_run; // an outcome already posted belongs to no run now
}

void TimeCardQueryRunner::start(
    SessionDatabase &database, const QString &sql, Done done, const TimeCardQueryLimits &limits)
{
    cancel();
    m_done = std::move(done);
    const quint64 run = m_run;
    // The work tables are temporary tables of this thread's connection; the query reads a copy.
    QByteArray workTables;
    try {
        workTables = TimeCardWorkTablesImage(database.connection());
    } catch (const std::exception &) {
        // Without a session database the query says so itself.
    }
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_thread.reset(
        QThread::create([this, &database, run, sql, limits, workTables, cancel = m_cancel] {
            TimeCardQueryOutcome outcome;
            outcome.sql = sql;
            TimeCardQueryLimits watched = limits;
            watched.cancel = cancel.get();
            try {
                outcome.rows = RunReadOnlyQueryOnCopy(database.connection(), workTables, sql,
                    outcome.error, watched, &outcome.limitHit);
            } catch (const std::exception &e) {
                outcome.error = QString::fromUtf8(e.what());
            }
            database.releaseThreadConnections();
            QMetaObject::invokeMethod(
                this, [this, run, outcome] { finished(run, outcome); }, Qt::QueuedConnection);
        }));
    m_thread->setObjectName(u"TimeCardQuery"_s);
    m_thread->start();
}

void TimeCardQueryRunner::finished(quint64 run, const TimeCardQueryOutcome &outcome)
{
    if (run != m_run)
        return; // cancelled and replaced
    m_thread->wait();
    m_thread.reset();
    m_cancel.reset();
    const Done done = std::move(m_done);
    m_done = {};
    if (done)
        done(outcome);
}

} // namespace vantrel

#include "moc_timecardqueryrunner.cpp"
