#include "store/crossingrowwriter.h"

#include "common/dbtools.h"
#include "store/sessiondatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TableName = u"LineCrossingLog"_s;

// Cuts text to the width of its column, never keeping half a surrogate pair.
QString cut(const QString &text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    qsizetype size = width;
    if (text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

const QString &insertStatement()
{
    static const QString statement = [] {
        const QStringList columns = {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s, u"Driver"_s,
            u"TimeLine"_s, u"Source"_s, u"ElapsedTime"_s, u"TOD"_s, u"TrackStatus"_s,
            u"CrossingStatus"_s, u"Lap"_s, u"LeaderLap"_s, u"OT_Event"_s, u"OT_Remain"_s,
            u"GapOnTrack"_s, u"PriorCar"_s, u"TimeToLine"_s, u"QTimeToLine"_s, u"TimeStamp"_s};
        QStringList quoted;
        QStringList marks;
        for (const QString &column : columns) {
            quoted.append(QuoteSqlIdentifier(column));
            marks.append(u"?"_s);
        }
        return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            QuoteSqlIdentifier(TableName), quoted.join(u", "_s), marks.join(u", "_s));
    }();
    return statement;
}

[[noreturn]] void fail(const QSqlQuery &query)
{
    throw DatabaseError(u"%1: %2"_s.arg(TableName, query.lastError().text()).toStdString());
}

void prepare(QSqlQuery &query)
{
    if (!query.prepare(insertStatement()))
        fail(query);
}

// Binds in the column order of insertStatement().
void bindRow(QSqlQuery &query, const LineCrossingLogRow &row)
{
    query.bindValue(0, cut(row.SessionCode, 4));
    query.bindValue(1, cut(row.Number, 4));
    query.bindValue(2, row.TransponderID);
    query.bindValue(3, cut(row.Driver, 50));
    query.bindValue(4, cut(row.TimeLine, 6));
    query.bindValue(5, cut(row.Source, 1));
    query.bindValue(6, row.ElapsedTime);
    query.bindValue(7, QVariant::fromValue<qint64>(row.TOD));
    query.bindValue(8, cut(row.TrackStatus, 1));
    query.bindValue(9, cut(row.CrossingStatus, 1));
    query.bindValue(10, row.Lap);
    query.bindValue(11, row.LeaderLap);
    query.bindValue(12, row.OT_Event);
    query.bindValue(13, row.OT_Remain);
    query.bindValue(14, row.GapOnTrack);
    query.bindValue(15, cut(row.PriorCar, 4));
    query.bindValue(16, row.TimeToLine);
    query.bindValue(17, row.QTimeToLine);
    query.bindValue(18, row.TimeStamp);
}

} // namespace

void AppendLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row)
{
    QSqlQuery query(db);
    prepare(query);
    bindRow(query, row);
    if (!query.exec())
        fail(query);
}

CrossingRowWriter::CrossingRowWriter(SessionDatabase &database)
    : m_database(database)
{ }

CrossingRowWriter::~CrossingRowWriter() = default;

QSqlQuery &CrossingRowWriter::statementFor(const QSqlDatabase &db, bool fresh)
{
    Statement &statement = m_statements[QThread::currentThread()];
    if (fresh || !statement.query || statement.connectionName != db.connectionName()) {
        statement.query = std::make_unique<QSqlQuery>(db);
        statement.connectionName = db.connectionName();
        prepare(*statement.query);
    }
    return *statement.query;
}

bool CrossingRowWriter::appendLineCrossingRow(const LineCrossingLogRow &row)
{
    if (!m_database.isOpen())
        return false;
    const QSqlDatabase db = m_database.connection();
    if (!db.isValid() || !db.isOpen())
        return false;
    QSqlQuery *query = &statementFor(db, false);
    bindRow(*query, row);
    if (query->exec())
        return true;
    // Reopening the session database closes the connection under a prepared
    // statement; prepare it once more before taking the failure as real.
    query = &statementFor(db, true);
    bindRow(*query, row);
    if (!query->exec())
        fail(*query);
    return true;
}

} // namespace vantrel
