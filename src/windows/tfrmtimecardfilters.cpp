// The time card's filtered views (Custom Query and the filters that offer it a text) and the
// two-car comparison.

#include "windows/tfrmtimecard.h"

#include "analysis/timecard/timecardcompare.h"
#include "analysis/timecard/timecardquery.h"
#include "analysis/timecard/timecardqueryrunner.h"
#include "feed/feedinput.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "store/sessiondatabase.h"
#include "store/timecardrows.h"

#include "common/dbtools.h"

#include <QAction>
#include <QMutexLocker>
#include <QSqlQuery>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

bool TfrmTimeCard::queryRunning() const
{
    return m_queryRunner->running();
}

void TfrmTimeCard::runQuery(bool tell)
{
    // The refresh leaves a run under way to answer for it, and a text stopped at a limit to the
    // user: running it again at every refresh would cost the same each time.
    if (!tell && (m_queryRunner->running() || m_querySql == m_queryStopped))
        return;
    QSqlDatabase connection;
    try {
        connection = m_main.session().database().connection();
    } catch (const std::exception &) {
        // Without the session database the query says so itself.
    }
    m_queryRunner->start(connection, m_querySql,
        [this, tell](const TimeCardQueryOutcome &outcome) { queryDone(outcome, tell); });
}

void TfrmTimeCard::queryDone(const TimeCardQueryOutcome &outcome, bool tell)
{
    // A refresh's run may end after the user cleared or changed the query.
    if (!tell && (!m_queryShown || outcome.sql != m_querySql))
        return;
    if (!outcome.rows) {
        const bool firstStop = outcome.limitHit && m_queryStopped != outcome.sql;
        if (outcome.limitHit)
            m_queryStopped = outcome.sql;
        // The rows shown stay. The message waits for no lock: the feed goes on while it is read.
        if (tell || firstStop)
            ShowUserMessage(UserMessageKind::Error, outcome.error);
        return;
    }
    m_queryStopped.clear();
    m_queryRows = *outcome.rows;
    m_queryShown = true;
    const QStringList fieldsBefore = m_fields;
    reload();
    if (m_fields != fieldsBefore)
        ResetColumns();
    check(u"mnuCustomQuery"_s, m_queryShown);
}

void TfrmTimeCard::setCustomQuery()
{
    const QString table = m_data.WorkTable;
    if (table.isEmpty()) {
        // Nothing to query before the card has its table.
        check(u"mnuCustomQuery"_s, m_queryShown);
        return;
    }
    if (m_querySql.isEmpty())
        m_querySql = TimeCardWholeTableQuery(table);
    const QString offered = m_querySql;
    // A cancelled box answers with the text offered, so the query runs as offered.
    m_querySql = AskText({u"Custom Query ("_s + table + u')',
                             u"Enter Query String, clear to disable Custom Query"_s, offered})
                     .value_or(offered);
    if (!m_querySql.trimmed().isEmpty()) {
        runQuery(true); // the rows follow when it is done
        check(u"mnuCustomQuery"_s, m_queryShown);
        return;
    }
    m_queryRunner->cancel();
    m_querySql = TimeCardWholeTableQuery(table);
    m_queryShown = false;
    m_queryRows = {};
    m_queryStopped.clear();
    const QStringList fieldsBefore = m_fields;
    reload();
    if (m_fields != fieldsBefore)
        ResetColumns();
    check(u"mnuCustomQuery"_s, m_queryShown);
}

void TfrmTimeCard::offerQuery(const QString &sql)
{
    if (m_data.WorkTable.isEmpty())
        return;
    m_querySql = sql;
    setCustomQuery();
}

void TfrmTimeCard::mnuP2PLapsClick()
{
    offerQuery(TimeCardFilterQuery(TimeCardFilter::P2PLaps, m_data.WorkTable));
}

void TfrmTimeCard::NonP2PLaps()
{
    offerQuery(TimeCardFilterQuery(TimeCardFilter::NonP2PLaps, m_data.WorkTable));
}

void TfrmTimeCard::GreenLaps()
{
    offerQuery(TimeCardFilterQuery(TimeCardFilter::GreenLaps, m_data.WorkTable));
}

void TfrmTimeCard::NonGreenLaps()
{
    offerQuery(TimeCardFilterQuery(TimeCardFilter::NonGreenLaps, m_data.WorkTable));
}

void TfrmTimeCard::TopLapsFilter()
{
    const QString answer
        = AskText({u"Top Laps Filter"_s, u"Enter Number of Fast Laps to Include"_s, QString()})
              .value_or(QString());
    const std::optional<int32_t> laps = ReadTopLapsCount(answer);
    if (!laps) {
        ShowUserMessage(UserMessageKind::Information,
            u"Invalid Number of Laps "_s + answer + u". Please try again."_s);
        return;
    }
    // The number as read goes into the text, never the answer as typed.
    offerQuery(TimeCardTopLapsQuery(m_data.WorkTable, *laps));
}

void TfrmTimeCard::Compare2Laps()
{
    if (m_data.WorkTable.isEmpty()) {
        // The comparison card "X" is opened (or found again) and the comparison runs there.
        TfrmTimeCard *card = openCard ? openCard(u"X"_s) : nullptr;
        if (!card || card->data().WorkTable.isEmpty())
            return;
        if (card != this) {
            card->Compare2Laps();
            return;
        }
    }
    const QString title = u"Compare 2 Cars"_s;
    const QString offered = TimeCardCompareDefault(m_data.CarList);
    TimeCardCompareAnswer answer = ReadTimeCardCompareAnswer(
        AskText({title, u"Car 1[,Car 2[,ElapsedTime]]:"_s, offered}).value_or(offered));

    LiveSession &session = m_main.session();
    // The car's lap ends, or the message why there are none; the field is never added to.
    const auto lapEnds = [&session](const QString &number) -> std::optional<std::vector<int64_t>> {
        QString message;
        {
            const QMutexLocker lock(&session.input().InputLock);
            SessionModel &model = session.model();
            const int32_t index = FindOrAddCompetitor(model, number, -1, false);
            if (index >= 0 && index < model.LiveCompetitors.length()) {
                std::vector<int64_t> ends = TimeCardLapEndTimes(model.LiveCompetitors[index]);
                if (ends.size() > 1)
                    return ends;
                message = u"Car "_s + number + u" has no lap data."_s;
            } else {
                message = u"Could not find Car "_s + number;
            }
        }
        ShowUserMessage(UserMessageKind::Information, message);
        return std::nullopt;
    };

    const std::optional<std::vector<int64_t>> car1 = lapEnds(answer.Car1);
    if (!car1)
        return;
    if (answer.Car2.isEmpty() && answer.Elapsed.isEmpty())
        answer.Car2 = AskText({title, u"Car 2:"_s, QString()}).value_or(QString()).trimmed();
    const std::optional<std::vector<int64_t>> car2 = lapEnds(answer.Car2);
    if (!car2)
        return;

    // The card starts again with the two cars, unfiltered until the moment is known.
    {
        const QMutexLocker lock(&session.input().InputLock);
        QSqlQuery empty(session.database().connection());
        empty.exec(u"DELETE FROM "_s + QuoteSqlIdentifier(m_data.WorkTable));
    }
    m_data.CompareFilter.reset();
    m_data.CarList.clear();
    m_data.Caption.clear();
    RefreshTimeCard(answer.Car1 + u',' + answer.Car2);

    if (answer.Elapsed.isEmpty())
        answer.Elapsed = AskText({title, u"ElapsedTime"_s, QString()}).value_or(QString());
    double timeUnit = 1;
    {
        const QMutexLocker lock(&session.input().InputLock);
        timeUnit = TimeCardUnits::of(session.model().LiveSessionInfo).timeUnit;
    }
    const std::optional<int64_t> moment = TimeCardCompareMoment(answer.Elapsed, timeUnit);
    if (!moment) {
        ShowUserMessage(
            UserMessageKind::Information, u"Could not calculate ElapsedTime:"_s + answer.Elapsed);
        return;
    }
    m_data.CompareFilter
        = TimeCardElapsedFilterOf(TimeCardCompareWindow(*car1, *car2, *moment), timeUnit);
    reload();
}

} // namespace vantrel
