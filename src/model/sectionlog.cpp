#include "model/sectionlog.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/connectionstatements.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {


const QString &insertStatement()
{
    static const QString statement = [] {
        const QStringList columns = {u"SessionCode"_s, u"Number"_s, u"Driver"_s, u"TransponderID"_s,
            u"Section"_s, u"ElapsedTime"_s, u"TOD"_s, u"SectionTime"_s, u"Lap"_s, u"TrackStatus"_s,
            u"Status"_s, u"GapOnTrack"_s, u"PriorCar"_s, u"LapStatus"_s, u"TireType"_s,
            u"OT_Status"_s};
        QStringList quoted;
        QStringList marks;
        for (const QString &column : columns) {
            quoted.append(QuoteSqlIdentifier(column));
            marks.append(u"?"_s);
        }
        return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            QuoteSqlIdentifier(u"SectionLog"_s), quoted.join(u", "_s), marks.join(u", "_s));
    }();
    return statement;
}

template<typename T> QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

void BindSectionLogRow(QSqlQuery &query, const SectionLogRow &row)
{
    query.bindValue(0, CutToColumnWidth(row.SessionCode, 4));
    query.bindValue(1, CutToColumnWidth(row.Number, 4));
    query.bindValue(2, CutToColumnWidth(row.Driver, 50));
    query.bindValue(3, row.TransponderID);
    query.bindValue(4, CutToColumnWidth(row.Section, 5));
    query.bindValue(5, optionalValue(row.ElapsedTime));
    query.bindValue(6, optionalValue(row.TOD));
    query.bindValue(7, row.SectionTime);
    query.bindValue(8, row.Lap);
    query.bindValue(9, CutToColumnWidth(row.TrackStatus, 1));
    query.bindValue(10, CutToColumnWidth(row.Status, 10));
    query.bindValue(11, QVariant::fromValue(row.GapOnTrack));
    query.bindValue(12, CutToColumnWidth(row.PriorCar, 4));
    query.bindValue(13, CutToColumnWidth(row.LapStatus, 1));
    query.bindValue(14, CutToColumnWidth(row.TireType, 3));
    query.bindValue(15, row.OT_Status);
}

void AppendSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row)
{
    execPrepared(db, insertStatement(), u"SectionLog"_s,
        [&row](QSqlQuery &query) { BindSectionLogRow(query, row); });
}

SectionLogWriter sqlSectionLogWriter(const QSqlDatabase &db)
{
    return [db](const SectionLogRow &row) { AppendSectionLogRow(db, row); };
}

} // namespace vantrel
