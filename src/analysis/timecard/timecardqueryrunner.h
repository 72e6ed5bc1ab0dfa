#pragma once

#include "analysis/timecard/timecardquery.h"

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace vantrel {

// What a typed query came to: its rows, or why not (limitHit when it was stopped at a limit).
struct TimeCardQueryOutcome
{
    QString sql;
    std::optional<TimeCardShownRows> rows;
    QString error;
    bool limitHit = false;
    int64_t changedRows = -1; // for a statement that changes rows: how many it changed
    UserResultSource source; // for the Database tab's query: where its rows come from
};

// Runs a time card's typed query on a thread of its own, on a connection of its own made like
// the main thread's and a copy of the work tables, so that neither the windows nor the feed wait
// for it. The thread touches no object of the program: it may outlive the session's database
// object until the runner is destroyed. One query at a time: a new one, a cancel or the runner's
// end stops the one before, whose outcome is dropped. Owned by one card on the main thread; the
// outcome arrives there.
class TimeCardQueryRunner : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const TimeCardQueryOutcome &outcome)>;

    explicit TimeCardQueryRunner(QObject *parent = nullptr);
    ~TimeCardQueryRunner() override;

    // Copies the work tables from the main thread's session connection, then runs sql on a
    // connection opened like it.
    void start(const QSqlDatabase &mainConnection, const QString &sql, Done done,
        const TimeCardQueryLimits &limits = {});
    // The Database tab's statement: RunUserStatement with row statements allowed, on a connection
    // opened like the main one, without the cards' work tables.
    void startStatement(const QSqlDatabase &mainConnection, const QString &sql, Done done,
        const TimeCardQueryLimits &limits = {});
    // Writes changes to the rows of the Database tab's query (WriteUserRowChanges) on a
    // connection opened like the main one; the outcome has empty rows when all were written.
    void startChanges(const QSqlDatabase &mainConnection, const QString &table,
        const QString &keyColumn, std::vector<UserRowChange> changes, Done done,
        const TimeCardQueryLimits &limits = {});
    // Stops the query under way; its outcome never arrives. Returns within milliseconds.
    void cancel();
    // From start until the outcome has been handed over or the query was cancelled.
    bool running() const { return m_thread != nullptr; }

private:
    // Runs sql on the thread's own connection; the outcome's sql is filled in by the runner.
    using Work = std::function<void(const QSqlDatabase &db, const QString &sql,
        const TimeCardQueryLimits &limits, TimeCardQueryOutcome &outcome)>;
    void launch(const QSqlDatabase &mainConnection, const QString &sql, Done done,
        const TimeCardQueryLimits &limits, Work work);
    void finished(quint64 run, const TimeCardQueryOutcome &outcome);

    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    Done m_done;
    quint64 m_run = 0;
};

} // namespace vantrel
