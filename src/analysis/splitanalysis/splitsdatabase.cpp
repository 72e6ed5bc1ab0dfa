/*
 * Reads stored cars, engines and green section times from the session database and adds stored
 * cars to the model. The reads share PrepareSplitQuery and ExecSplitQuery, so a failed prepare or
 * run leaves as an exception instead of an empty result. GreenSectionTimesReader keeps its
 * prepared statements between calls, so one reader can serve many cars with new bound values. Its
 * grouping of rows into lists depends on the order the statement asks for.
 */
#include "analysis/splitanalysis/splitsdatabase.h"

#include "common/textutils.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "store/tabledefinition.h"

#include <QSqlError>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

void fail(const QSqlQuery &query)
{
    throwDatabaseError(u"%1: %2"_s.arg(query.lastQuery(), query.lastError().text()));
}

} // namespace

QSqlQuery PrepareSplitQuery(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    // Set before prepare so that it applies when the statement runs. Rows can then be stepped
    // through with next() but not revisited.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query);
    return query;
}

void ExecSplitQuery(QSqlQuery &query)
{
    if (!query.exec())
        fail(query);
}

std::optional<int64_t> OptionalInt(const QVariant &value)
{
    // A Null would read as 0 through toLongLong and could not be told from a stored 0.
    return value.isNull() ? std::nullopt : std::optional<int64_t>(value.toLongLong());
}

namespace {

// The widths the section log stores its texts at: a value is looked up as it was written.
constexpr qsizetype NumberWidth = 4;
constexpr qsizetype DriverWidth = 50;
constexpr qsizetype SectionWidth = 5;

} // namespace

std::vector<StoredCar> ReadStoredCars(const QSqlDatabase &db, bool byDrivers)
{
    // The class is column 2 in the driver list and column 1 in the other. DISTINCT covers the
    // whole row, so one number can come back several times, once for each driver or class it was
    // stored with.
    QSqlQuery query = PrepareSplitQuery(db,
        byDrivers ? u"SELECT DISTINCT \"Number\", \"Driver\", \"Class\" FROM \"SessionLog\" "
                    "ORDER BY \"Number\", \"Driver\""_s
                  : u"SELECT DISTINCT \"Number\", \"Class\" FROM \"Competitors\" "
                    "ORDER BY \"Number\""_s);
    ExecSplitQuery(query);
    std::vector<StoredCar> cars;
    while (query.next()) {
        StoredCar car;
        car.Number = query.value(0).toString();
        if (byDrivers) {
            if (!query.value(1).isNull())
                car.Driver = query.value(1).toString();
            car.Class = query.value(2).toString();
        } else {
            car.Class = query.value(1).toString();
        }
        cars.push_back(std::move(car));
    }
    return cars;
}

int32_t AddStoredCars(
    SessionModel &model, const QSqlDatabase &db, bool byDrivers, const CarSettingsFolders &folders)
{
    int32_t added = 0;
    // The whole list is read before the first car is added, so a failed read leaves the field as
    // it was. The lookup is made row by row because numbers can repeat in the list.
    for (const StoredCar &stored : ReadStoredCars(db, byDrivers)) {
        if (stored.Number.isEmpty() || FindLiveCar(model, stored.Number) >= 0)
            continue;
        try {
            if (FindOrAddCompetitor(model, stored.Number, -1, true, -1, -1, false, folders) >= 0)
                ++added;
        } catch (const FieldFullError &) {
            // Cars added so far stay and are counted.
            break;
        }
    }
    return added;
}

std::optional<QString> ReadStoredEngine(
    const QSqlDatabase &db, const QString &className, const QString &number)
{
    // IS also matches Null with Null, where = would find no row.
    QSqlQuery query = PrepareSplitQuery(db,
        u"SELECT \"Engine\" FROM \"Competitors\" WHERE \"Class\" IS ? AND \"Number\" IS ? "
        "ORDER BY \"IDX\" LIMIT 1"_s);
    query.addBindValue(className);
    query.addBindValue(number);
    ExecSplitQuery(query);
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toString();
}

GreenSectionTimesReader::GreenSectionTimesReader(const QSqlDatabase &db, bool withLap)
    : m_db(db)
    , m_withLap(withLap)
{
}

QString GreenSectionTimesReader::sectionKey(const QString &sectionName)
{
    return CutToColumnWidth(sectionName, SectionWidth);
}

QSqlQuery &GreenSectionTimesReader::query(bool byDriver)
{
    // The two statements differ in their placeholders, so each has its own slot, prepared on first
    // use. A failed prepare throws before the slot is filled, and the next call tries again.
    std::optional<QSqlQuery> &slot = byDriver ? m_driver : m_car;
    if (!slot) {
        const QString sql = u"SELECT \"Section\", \"SectionTime\", \"Lap\", \"ElapsedTime\", "
                            "\"TOD\" FROM \"SectionLog\" WHERE \"Number\" = ?%1 AND "
                            "\"SectionTime\" > 0 AND \"TrackStatus\" = 'G'%2 "
                            "ORDER BY \"Section\", \"SectionTime\", \"IDX\""_s
                                .arg(byDriver ? u" AND \"Driver\" = ?"_s : QString(),
                                    m_withLap ? u" AND \"Lap\" IS NOT NULL"_s : QString());
        slot = PrepareSplitQuery(m_db, sql);
    }
    return *slot;
}

GreenTimesBySection GreenSectionTimesReader::read(
    const QString &number, const std::optional<QString> &driver)
{
    QSqlQuery &q = query(driver.has_value());
    // Positions follow the placeholders: number first, then the driver if the statement has one.
    q.bindValue(0, CutToColumnWidth(number, NumberWidth));
    if (driver)
        q.bindValue(1, CutToColumnWidth(*driver, DriverWidth));
    ExecSplitQuery(q);
    GreenTimesBySection times;
    QString current;
    std::vector<GreenSectionTime> list;
    // Rows come grouped by section; a hash value is not held across inserts.
    const auto flush = [&] {
        if (!list.empty())
            times.insert(current, std::move(list));
        // A moved-from vector has no guaranteed content, so it is emptied before the next section
        // uses it.
        list.clear();
    };
    while (q.next()) {
        const QString section = q.value(0).toString();
        // Rows S1 30, S1 31, S2 20 store {30, 31} under S1 when the third row arrives; S2 has to
        // wait for the flush after the loop.
        if (section != current || list.empty()) {
            flush();
            current = section;
        }
        GreenSectionTime t;
        t.SectionTime = q.value(1).toLongLong();
        t.Lap = OptionalInt(q.value(2));
        t.ElapsedTime = OptionalInt(q.value(3));
        t.TOD = OptionalInt(q.value(4));
        list.push_back(t);
    }
    flush();
    // Releases the result set while keeping the statement prepared for the next car.
    q.finish();
    return times;
}

} // namespace vantrel
