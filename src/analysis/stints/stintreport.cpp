/*
 * Builds the stint report from the live session and stores it in a database table. StintReportCars
 * picks the car numbers, StintReportRows makes one row for each stint of the cars it finds, and
 * WriteStintReportTable replaces the table's contents with those rows. Writing needs only the
 * finished rows, not the model. The field list StintFields drives the table definition, the field
 * names and the insert statement alike.
 */
#include "analysis/stints/stintreport.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/competitorregistry.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "model/stints.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

struct StintField
{
    const char16_t *name;
    FieldType type;
    // The length of a text field; 0 for the other types.
    int size;
};

// The order is that of the table's columns and of the values bound in WriteStintReportTable, so a
// field added or moved here must be added or moved there too.
constexpr StintField StintFields[] = {
    {u"Car", FieldType::String, 4},
    {u"Driver", FieldType::String, 80},
    {u"TOD_IN", FieldType::DateTime, 0},
    {u"TOD_OUT", FieldType::DateTime, 0},
    {u"Elapsed_IN", FieldType::Float, 0},
    {u"Elapsed_OUT", FieldType::Float, 0},
    {u"Lap_IN", FieldType::Integer, 0},
    {u"Lap_OUT", FieldType::Integer, 0},
    {u"InRank", FieldType::Integer, 0},
    {u"OutRank", FieldType::Integer, 0},
    {u"Laps", FieldType::Integer, 0},
    {u"Average", FieldType::Float, 0},
    {u"GL", FieldType::Integer, 0},
    {u"GLapTime", FieldType::Float, 0},
    {u"YL", FieldType::Integer, 0},
    {u"YLapTime", FieldType::Float, 0},
    {u"FL", FieldType::Integer, 0},
    {u"FLapTime", FieldType::Float, 0},
    {u"Duration", FieldType::Float, 0},
    {u"TimeInWindow", FieldType::Float, 0},
};

QVariant nullable(const std::optional<int32_t> &value)
{
    // An absent value becomes a null that still carries its type, so the column is stored as NULL
    // and not as 0.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

QVariant nullable(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

} // namespace

QStringList StintReportCars(const SessionModel &model, const StintReportChoice &choice)
{
    QStringList cars;
    if (choice.IncludeAllCars) {
        for (const TCompetitorInfo &car : model.LiveCompetitors) {
            // Leaves out cars whose number starts with E or SC and those without a class.
            if (car.Number.startsWith(u'E') || car.Number.startsWith(u"SC"_s)
                || car.ClassName.isEmpty())
                continue;
            cars.append(car.Number);
        }
        return cars;
    }
    // A working copy, because the loop ends only as NextField takes the fields off it. Empty
    // fields are dropped: "12,,7" gives two cars.
    QString list = choice.IncludeFollowCars ? choice.TeamCars : model.TeamCarInfo.Number;
    while (!list.isEmpty()) {
        const QString number = NextField(u","_s, list);
        if (!number.isEmpty())
            cars.append(number);
    }
    return cars;
}

std::vector<StintReportRow> StintReportRows(SessionModel &model, const StintReportChoice &choice)
{
    std::vector<StintReportRow> rows;
    const TSessionInfo &info = model.LiveSessionInfo;
    const double unit = double(sessionTimeUnit(model));
    // Time units to seconds: 90500 at a unit of 1 is 90.5.
    const auto seconds = [unit](double timeUnits) { return timeUnits / 1000.0 / unit; };
    // True under C and K, the flags the status box words as "COLD" and "CHECKERED", not under
    // yellow.
    const bool underCaution
        = info.TrackStatus.startsWith(u'C') || info.TrackStatus.startsWith(u'K');
    for (const QString &number : StintReportCars(model, choice)) {
        // A number without a competitor gives a negative index and adds no rows.
        const int32_t index = FindOrAddCompetitor(model, number, -1, false);
        if (index < 0)
            continue;
        TCompetitorInfo &car = model.LiveCompetitors[index];
        // Has to run before the loop, which reads the stints' times of day.
        CompleteStintTimesOfDay(model, car);
        const int64_t last = car.Stints.high();
        for (int64_t i = 0; i <= last; ++i) {
            const TStint &stint = car.Stints[i];
            const bool isLast = i == last;
            StintReportRow row;
            row.Car = car.Number;
            row.Driver = stint.DriverName;
            row.StintIndex = int32_t(i);
            row.Lap_IN = stint.StartLap;
            row.Lap_OUT = stint.EndLap;
            row.Elapsed_IN = seconds(stint.StartTime);
            row.Elapsed_OUT = seconds(stint.EndTime);
            // A stint without an end still runs: it has lasted until the session's present.
            row.Duration = row.Elapsed_OUT > 0 ? seconds(double(stint.EndTime) - stint.StartTime)
                                               : info.ElapsedSeconds - row.Elapsed_IN;
            row.TOD_IN = stint.StartTOD;
            // TOD values are in days, so the last crossing is converted from time units to seconds
            // and then divided by 86400: noon becomes 0.5. In other cases without an end the field
            // stays empty.
            if (stint.EndTOD > 0)
                row.TOD_OUT = stint.EndTOD;
            else if (isLast && underCaution)
                row.TOD_OUT = seconds(double(car.LastCrossingTOD)) / 86400.0;
            row.InRank = stint.StartRank;
            // A rank below 1 means none was recorded. Only the car's last stint may borrow the
            // current rank; for an earlier one it would be wrong, so that stays empty.
            if (stint.EndRank >= 1)
                row.OutRank = stint.EndRank;
            else if (isLast)
                row.OutRank = car.Rank;
            // A finished stint counts both its first and last lap: 11 to 30 is 20 laps. A running
            // one leaves out the lap in progress: from 31 with current lap 35 it is 4.
            if (stint.EndLap >= 1)
                row.Laps = stint.EndLap - stint.StartLap + 1;
            else if (isLast)
                row.Laps = car.CurrentLap - stint.StartLap;
            row.Average = stint.AverageTime;
            row.GL = stint.GreenLaps;
            row.GLapTime = stint.GreenAverage;
            row.YL = stint.YellowLaps;
            row.YLapTime = stint.YellowAverage;
            row.FL = stint.FastLap;
            // Without a timed lap the statistics leave their "no lap yet" maximum as the fastest
            // time: the report shows none.
            row.FLapTime = stint.FastLap > 0 ? stint.FastTime : 0.0;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

QString StintReportTableName()
{
    // The process id keeps two running instances from using the same table name.
    return QString::number(QCoreApplication::applicationPid()) + u"_DriveTimes"_s;
}

QStringList StintReportFields()
{
    QStringList fields;
    for (const StintField &field : StintFields)
        fields.append(QString::fromUtf16(field.name));
    return fields;
}

TableDef StintReportTableDef(const QString &name)
{
    TableDef def;
    def.name = name;
    def.temporary = true;
    for (const StintField &field : StintFields)
        def.fields.append({QString::fromUtf16(field.name), field.type, field.size});
    def.indexes = {
        {u"Driver"_s, {u"Driver"_s}, {}, false},
        {u"Lap"_s, {u"Lap_IN"_s}, {}, false},
        {u"ElapsedTime"_s, {u"Elapsed_IN"_s}, {}, false},
        {u"TOD"_s, {u"TOD_IN"_s}, {}, false},
    };
    // Refers to the index name above, not to a field; the field it sorts by is Lap_IN.
    def.defaultIndex = u"Lap"_s;
    return def;
}

void WriteStintReportTable(
    const QSqlDatabase &db, const QString &table, const std::vector<StintReportRow> &rows)
{
    // The table is created once and emptied on each later call, so a repeated report replaces its
    // rows instead of adding to them.
    if (!tableExists(db, table))
        createTable(db, StintReportTableDef(table));
    emptyTable(db, table);
    QSqlQuery query(db);
    const QStringList fields = StintReportFields();
    QStringList quoted;
    for (const QString &field : fields)
        quoted.append(QuoteSqlIdentifier(field));
    // Prepared once and executed per row, with one placeholder per field. Names cannot be bound as
    // values, so they are quoted; the default table name starts with a digit and needs it.
    if (!query.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(QuoteSqlIdentifier(table),
            quoted.join(u", "_s), QStringList(fields.size(), u"?"_s).join(u", "_s))))
        throwDatabaseError(query.lastError().text());
    for (const StintReportRow &row : rows) {
        // Must match StintFields in order and number, since binding goes by position. The last
        // value fills TimeInWindow, which gets -1 in every row.
        const QVariantList values {row.Car, row.Driver, row.TOD_IN, nullable(row.TOD_OUT),
            row.Elapsed_IN, row.Elapsed_OUT, row.Lap_IN, row.Lap_OUT, row.InRank,
            nullable(row.OutRank), nullable(row.Laps), row.Average, row.GL, row.GLapTime, row.YL,
            row.YLapTime, row.FL, row.FLapTime, row.Duration, -1.0};
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        // The first failing row ends the write. No transaction is opened here, so the rows before
        // it are undone only if the caller holds one.
        if (!query.exec())
            throwDatabaseError(u"%1: %2"_s.arg(table, query.lastError().text()));
    }
}

} // namespace vantrel
