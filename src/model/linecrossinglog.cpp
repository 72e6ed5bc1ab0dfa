#include "model/linecrossinglog.h"

#include "common/dbtools.h"
#include "model/sqlsavepoint.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The columns this routine writes, in binding order; the others (Source,
// TimeStamp, TimeToLine, OT_Event, OT_Remain, QTimeToLine) keep what a row
// holds.
const QStringList &writtenColumns()
{
    static const QStringList columns = {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s,
        u"TimeLine"_s, u"ElapsedTime"_s, u"TOD"_s, u"TrackStatus"_s, u"CrossingStatus"_s,
        u"Driver"_s, u"Lap"_s, u"LeaderLap"_s, u"GapOnTrack"_s, u"PriorCar"_s};
    return columns;
}

QString tableName()
{
    return QuoteSqlIdentifier(u"LineCrossingLog"_s);
}

// Cuts text to the width of its column, as every writer of the table does, so
// that a row written here is found again by the same values.
QString cut(const QString &text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    qsizetype size = width;
    if (text.at(size - 1).isHighSurrogate())
        --size; // never keep half of a surrogate pair
    return text.left(size);
}

[[noreturn]] void fail(const QSqlQuery &query)
{
    throw DatabaseError(u"LineCrossingLog: %1"_s.arg(query.lastError().text()).toStdString());
}

void prepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        fail(query);
}

class CrossingWriter
{
public:
    explicit CrossingWriter(const QSqlDatabase &db)
        : m_find(db)
        , m_insert(db)
        , m_update(db)
    {
        const QString table = tableName();
        // The unary + keeps SQLite on the ElapsedTime index: one elapsed time
        // holds a crossing or two, a line or a car thousands.
        prepare(m_find,
            u"SELECT \"IDX\" FROM %1 WHERE +\"Number\" = ? AND +\"TimeLine\" = ? "
            u"AND \"ElapsedTime\" = ? ORDER BY \"IDX\" LIMIT 1"_s.arg(table));
        QStringList quoted;
        QStringList marks;
        QStringList assignments;
        for (const QString &column : writtenColumns()) {
            quoted.append(QuoteSqlIdentifier(column));
            marks.append(u"?"_s);
            assignments.append(QuoteSqlIdentifier(column) + u" = ?"_s);
        }
        prepare(m_insert,
            u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                table, quoted.join(u", "_s), marks.join(u", "_s)));
        prepare(m_update,
            u"UPDATE %1 SET %2 WHERE \"IDX\" = ?"_s.arg(table, assignments.join(u", "_s)));
    }

    void write(const QString &sessionCode, const TCompetitorInfo &car, const TLapTimes &lap,
        int32_t lapNumber, const TCrossingInfo &crossing)
    {
        const QString number = cut(car.Number, 4);
        const QString line = cut(crossing.TimeLine, 6);
        const QVariant elapsed = QVariant::fromValue<qint64>(crossing.ElapsedTime);
        const QVariantList values = {cut(sessionCode, 4), number, car.TransponderID, line, elapsed,
            QVariant::fromValue<qint64>(crossing.TOD), cut(crossing.TrackStatus, 1),
            cut(crossing.CrossingStatus, 1), cut(lap.Driver, 50), lapNumber, lap.LeaderLap,
            QVariant::fromValue<qint64>(crossing.GapOnTrack), cut(crossing.PriorCar, 4)};

        m_find.bindValue(0, number);
        m_find.bindValue(1, line);
        m_find.bindValue(2, elapsed);
        if (!m_find.exec())
            fail(m_find);
        const bool found = m_find.next();
        const QVariant idx = found ? m_find.value(0) : QVariant();
        m_find.finish();

        QSqlQuery &query = found ? m_update : m_insert;
        int position = 0;
        for (const QVariant &value : values)
            query.bindValue(position++, value);
        if (found)
            query.bindValue(position, idx);
        if (!query.exec())
            fail(query);
    }

    void finish()
    {
        m_find.finish();
        m_insert.finish();
        m_update.finish();
    }

private:
    QSqlQuery m_find;
    QSqlQuery m_insert;
    QSqlQuery m_update;
};

bool isEmptySlot(const TCrossingInfo &crossing)
{
    return crossing.TimeLine.isEmpty() && crossing.ElapsedTime == 0;
}

// The lap a crossing is written with: the lap in progress carries no number
// yet and takes the car's CurrentLap, an earlier unnumbered lap its index.
int32_t lapNumberOf(const TCompetitorInfo &car, const TLapTimes &lap, int64_t index)
{
    if (lap.Lap == 0 && index == car.LapList.high())
        return car.CurrentLap;
    if (lap.Lap == 0 && index > 0)
        return int32_t(index);
    return lap.Lap;
}

} // namespace

bool SaveLineCrossingLog(
    const SessionModel &model, const QSqlDatabase &db, const LineCrossingLogProgress &progress)
{
    SqlSavepoint savepoint(db, u"SaveLineCrossingLog"_s);
    CrossingWriter writer(db);
    const ArrayOfCompetitors &cars = model.LiveCompetitors;
    const QString &sessionCode = model.LiveSessionInfo.SessionCode;
    for (int64_t i = 0; i < cars.length(); ++i) {
        const TCompetitorInfo &car = cars[i];
        if (progress
            && !progress(LineCrossingLogCaption(car.Number, i, cars.length()), i, cars.length())) {
            writer.finish();
            savepoint.rollback();
            return false;
        }
        for (int64_t j = 0; j < car.LapList.length(); ++j) {
            const TLapTimes &lap = car.LapList[j];
            const int32_t lapNumber = lapNumberOf(car, lap, j);
            for (const TCrossingInfo &crossing : lap.Crossings) {
                if (!isEmptySlot(crossing))
                    writer.write(sessionCode, car, lap, lapNumber, crossing);
            }
        }
    }
    writer.finish();
    savepoint.release();
    return true;
}

QString LineCrossingLogCaption(const QString &number, int64_t carIndex, int64_t carCount)
{
    const double percent = carCount > 0 ? double(carIndex) / double(carCount) * 100.0 : 0.0;
    return u"Saving Line Crossings for Car #"_s + number + u" ("_s
        + QLocale().toString(percent, 'f', 1) + u"%)"_s;
}

} // namespace vantrel
