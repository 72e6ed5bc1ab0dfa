/*
 * Takes each posted Competitor object into the bridge database and, when it belongs to the active
 * run, on to the live car, the session's Competitors table and the feed clients. ProcessCOMPETITOR
 * drives the steps: it checks the keys, writes the bridge row, reads the values back from it and
 * looks up the Driver and Entrant rows. One model step then changes the car and copies out what is
 * needed later, so the session row and the outgoing record are handled without touching the car
 * again. Inside that step the order matters, because the entry fields are built from the car's
 * texts and the session row is partly built from the entry fields.
 */
#include "bridge/tavrincompetitorobjects.h"

#include "bridge/mlprecords.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "common/daynumber.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/stints.h"
#include "platform/checked.h"
#include "session/livesession.h"
#include "store/competitorrowwriter.h"
#include "store/stintrowwriter.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The optional third text is the column name where it differs from the object's member.
// tavrinCompetitorFromRow therefore asks for "EntrantID", while tavrinCompetitorFromObject asks
// for "EntrantId".
const QList<TavrinColumn> &tavrinCompetitorColumns()
{
    using R = TavrinRead;
    static const QList<TavrinColumn> columns = {
        {u"Id"_s, R::Number},
        {u"RunId"_s, R::Number},
        {u"DriverId"_s, R::Number},
        {u"EntrantId"_s, R::Number, u"EntrantID"_s},
        {u"SeriesId"_s, R::Number, u"SeriesID"_s},
        {u"Class"_s, R::Text},
        {u"Transponder"_s, R::Number},
        // The bridge spells the member so.
        {u"TranponderBackup"_s, R::Number, u"TransponderBackup"_s},
        {u"CarNo"_s, R::Text},
        {u"IsActive"_s, R::Boolean},
        {u"IsMainTransponderOwner"_s, R::Boolean},
        {u"IsBackupTransponderOwner"_s, R::Boolean},
    };
    return columns;
}

// A 32-bit value must be cast to uint32_t by the caller. That way -1 gives FFFFFFFF; widened
// directly to 64 bits it would give sixteen digits.
QString tavrinCompetitorHex(uint64_t value)
{
    return QString::number(value, 16).toUpper();
}

QString tavrinCompetitorInitial(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text.left(1);
}

// What the car is taken from: the posted row, or the object when there is no row.
struct TavrinCompetitorValues
{
    // -1 stands for an absent key or Id, whether the member was missing or the column null.
    int32_t id = -1;
    int64_t runId = -1;
    QString carNo;
    int32_t driverId = -1;
    int32_t entrantId = -1;
    // Optional so that absent stays apart from empty: an absent class or transponder leaves the
    // car's value alone, while an empty class text that is present replaces it.
    std::optional<QString> className;
    std::optional<int32_t> transponder;
};

// Id or RunId: -1 when absent; nullopt (the handler ends, the key reported) when of another
// kind or beyond 32 bits.
std::optional<int32_t> tavrinCompetitorKey(TavrinObject &object, const QString &name)
{
    // The try covers both a member that cannot be read and the range error thrown below, so the
    // two end alike: reported, with no key returned.
    try {
        const std::optional<int64_t> value = object.int64(name);
        if (!value)
            return -1;
        // The member is read as 64 bits and checked before the cast. 2147483648, one past the
        // largest 32-bit value, is refused here and does not wrap to a negative key.
        if (*value < std::numeric_limits<int32_t>::min()
            || *value > std::numeric_limits<int32_t>::max())
            throw OverflowError("Competitor key does not fit 32 bits");
        return int32_t(*value);
    } catch (const std::exception &) {
        object.reportPostingFailure();
        return std::nullopt;
    }
}

TavrinCompetitorValues tavrinCompetitorFromRow(TavrinRow &row)
{
    auto number = [&row](const QString &column) {
        const QVariant value = row.value(column);
        return value.isNull() ? -1 : value.toInt();
    };
    TavrinCompetitorValues values;
    values.id = number(u"Id"_s);
    // The run is read as 64 bits, unlike the other Ids, and compared with the active run in that
    // width.
    values.runId = row.value(u"RunId"_s).isNull() ? -1 : row.value(u"RunId"_s).toLongLong();
    values.carNo = row.value(u"CarNo"_s).toString();
    values.driverId = number(u"DriverId"_s);
    values.entrantId = number(u"EntrantID"_s);
    if (const QVariant value = row.value(u"Class"_s); !value.isNull())
        values.className = value.toString();
    if (const QVariant value = row.value(u"Transponder"_s); !value.isNull())
        values.transponder = value.toInt();
    return values;
}

// The object's own members; throws EJsonError for a member of another kind.
TavrinCompetitorValues tavrinCompetitorFromObject(TavrinObject &object, int32_t id, int32_t runId)
{
    TavrinCompetitorValues values;
    values.id = id;
    values.runId = runId;
    values.carNo = object.text(u"CarNo"_s).value_or(QString());
    values.driverId = object.int32(u"DriverId"_s).value_or(-1);
    values.entrantId = object.int32(u"EntrantId"_s).value_or(-1);
    values.className = object.text(u"Class"_s);
    values.transponder = object.int32(u"Transponder"_s);
    return values;
}

std::optional<TavrinDriverRow> tavrinCompetitorDriver(const QSqlDatabase &db, int32_t driverId)
{
    // The positions read below follow the order of this column list, and the braces follow the
    // member order of TavrinDriverRow. A change to one needs the same change in the others.
    const auto row = TavrinFirstRow(db,
        u"SELECT FirstName, LastName, Hometown, License FROM \"Driver\" WHERE Id=?"_s, driverId);
    if (!row)
        return std::nullopt;
    return TavrinDriverRow {row->value(0).toString(), row->value(1).toString(),
        row->value(2).toString(), row->value(3).toString()};
}

std::optional<TavrinEntrantRow> tavrinCompetitorEntrant(const QSqlDatabase &db, int32_t entrantId)
{
    const auto row = TavrinFirstRow(db,
        u"SELECT Id, TeamId, Name, Engine, Chassis, Tire FROM \"Entrant\" WHERE Id=?"_s, entrantId);
    if (!row)
        return std::nullopt;
    return TavrinEntrantRow {row->value(0).toLongLong(), row->value(1).toInt(),
        row->value(2).toString(), row->value(3).toString(), row->value(4).toString(),
        row->value(5).toString()};
}

} // namespace

void ApplyTavrinDriver(TCompetitorInfo &car, const TavrinDriverRow &driver)
{
    if (!driver.FirstName.isEmpty())
        car.FirstName = driver.FirstName;
    if (!driver.LastName.isEmpty())
        car.LastName = driver.LastName;
    if (!driver.Hometown.isEmpty())
        car.HomeTown = driver.Hometown;
    if (!driver.License.isEmpty())
        car.Rookie = driver.License == u"Rookie"_s;
    // trimmed() removes the space that is left over when one of the two names is empty.
    car.Driver = (car.FirstName + u' ' + car.LastName).trimmed();
}

void ApplyTavrinDriverChange(
    TavrinModule &module, SessionModel &model, TCompetitorInfo &car, const QString &previousDriver)
{
    // An object that repeats the same driver stops here, so refreshed entries do not cut the stint
    // in progress.
    if (car.Driver == previousDriver)
        return;
    try {
        StintRowWriter rows(module.session().database(), &model.DatabaseLogging);
        // writing keeps a pointer to rows, so rows must be declared first and outlive it. The
        // clock is read when the function is called, not here.
        const StintWriting writing {&rows, [&module] { return toDayNumber(module.now()); }};
        // The first driver a car is known by drove it from the start, however late in its first
        // lap the object naming him comes.
        if (car.Stints.isEmpty() && car.Laps < 1)
            StartStint(model, car, 0, 0, -1.0, -1, writing);
        else
            ApplyDriverChange(model, car, writing);
    } catch (const std::exception &e) {
        // The car keeps its new driver; its stints follow with the next change.
        module.debugLog().writeLine(u"*** ERROR Posting Stints "_s + QString::fromUtf8(e.what()));
    }
}

void ApplyTavrinEntrant(TCompetitorInfo &car, const TavrinEntrantRow &entrant)
{
    auto take = [](QString &field, const QString &value) {
        if (!value.isEmpty())
            field = value;
    };
    take(car.TeamName, entrant.Name);
    take(car.Engine, entrant.Engine);
    take(car.Chassis, entrant.Chassis);
    take(car.Tire, entrant.Tire);
}

// Aero is not among the texts ApplyTavrinEntrant takes, so its letter comes from what the car
// already holds or from the default. With an engine text starting with H and the other three
// empty, the result is "D/D/H/F".
QString TavrinSupplierInitials(const TCompetitorInfo &car)
{
    return tavrinCompetitorInitial(car.Chassis, u"D"_s) + u'/'
        + tavrinCompetitorInitial(car.Aero, u"D"_s) + u'/'
        + tavrinCompetitorInitial(car.Engine, u"U"_s) + u'/'
        + tavrinCompetitorInitial(car.Tire, u"F"_s);
}

// Call it after the driver and entrant have been applied, since it copies the car's texts as they
// stand.
void RebuildTavrinEntryFields(
    TCompetitorInfo &car, int32_t competitorId, const std::optional<TavrinEntrantRow> &entrant)
{
    DynArray<QString> &fields = car.DriverID;
    // The array is resized, not cleared, which is what lets fields 6 and 8 keep their former texts
    // when there is no entrant.
    fields.setLength(12);
    fields[0] = car.ClassName.trimmed();
    fields[1] = tavrinCompetitorHex(uint32_t(car.CurrentDriverIndex));
    fields[2] = QString::number(car.TransponderID);
    fields[3] = TavrinSupplierInitials(car);
    fields[4] = car.Rookie ? u"Rookie"_s : u"Veteran"_s;
    fields[5] = car.TeamName.trimmed();
    if (entrant)
        fields[6] = tavrinCompetitorHex(uint32_t(entrant->TeamId));
    fields[7] = car.Engine;
    if (entrant)
        fields[8] = tavrinCompetitorHex(uint64_t(entrant->Id));
    fields[9] = car.HomeTown.trimmed();
    fields[10] = car.OffTrack ? u"-1"_s : u"0"_s;
    // An object without an Id can still reach this point with -1, which is written as FFFFFFFF.
    fields[11] = tavrinCompetitorHex(uint32_t(competitorId));
}

CompetitorEntryRow TavrinCompetitorRow(const TCompetitorInfo &car, const QString &sessionCode)
{
    CompetitorEntryRow row;
    row.SessionCode = sessionCode;
    row.Number = car.Number;
    row.TransponderID = car.TransponderID;
    row.ShortName = car.Driver;
    row.StartPosition = car.StartPosition;
    row.FirstName = car.FirstName;
    row.LastName = car.LastName;
    row.FullName = car.Driver;
    // Each field is read only if the array is long enough, so a car whose entry fields were not
    // built leaves those row members at their defaults.
    const DynArray<QString> &fields = car.DriverID;
    if (fields.length() > 9)
        row.HomeTown = fields[9].trimmed();
    if (fields.length() > 0)
        row.Class = fields[0].trimmed();
    // The row's Chassis is entry field 3, the joined supplier initials, and not the car's own
    // Chassis text.
    if (fields.length() > 3)
        row.Chassis = fields[3].trimmed();
    if (fields.length() > 5)
        row.TeamName = fields[5].trimmed();
    if (fields.length() > 7)
        row.Engine = fields[7].trimmed();
    return row;
}

void ProcessCOMPETITOR(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Competitor"_s, json);
    if (!object.object()) {
        module.debugLog().writeLine(u"*** ERROR ProcessCOMPETITORS not Object: "_s + json);
        return;
    }
    // RunId is read only when Id was readable, so an object with two bad keys is reported once. An
    // absent key gives -1 and passes the check below; it only rules out the bridge row.
    const std::optional<int32_t> id = tavrinCompetitorKey(object, u"Id"_s);
    const std::optional<int32_t> runId
        = id ? tavrinCompetitorKey(object, u"RunId"_s) : std::nullopt;
    if (!id || !runId)
        return;

    std::optional<TavrinCompetitorValues> values;
    if (*id >= 0 && *runId >= 0) {
        // The car follows the row as it stands after this object, so that an object with only a
        // few members refreshes the car from its stored values.
        object.writeRow(
            u"Competitor"_s, u"Id;RunId"_s,
            [&] {
                return QVariantList {*id, qint64(*runId)};
            },
            tavrinCompetitorColumns(),
            [&](TavrinRow &row) { values = tavrinCompetitorFromRow(row); });
    }
    // Without a row the object's own members serve, but only for the active run; for another run
    // nothing is left to do.
    if (!values) {
        if (*runId != module.activeRunId)
            return;
        try {
            values = tavrinCompetitorFromObject(object, *id, *runId);
        } catch (const std::exception &) {
            return;
        }
    }
    // The run is tested again because a row is written for any run, and values may have come from
    // one. Without a car number there is nothing to find the car by.
    if (!object.isActiveRun(values->runId) || values->carNo.isEmpty())
        return;

    // Both lookups are made before the model step, which keeps these bridge queries out of it.
    const QSqlDatabase bridge = module.handlerConnection(u"Competitor"_s);
    const std::optional<TavrinDriverRow> driver = tavrinCompetitorDriver(bridge, values->driverId);
    const std::optional<TavrinEntrantRow> entrant
        = tavrinCompetitorEntrant(bridge, values->entrantId);
    const CarSettingsFolders folders = module.session().folders().carSettings;
    // Everything used after the model step is copied here by value, including the logging flag as
    // it stood during the step.
    struct Taken
    {
        CompetitorEntryRow row;
        bool logging = false;
        QByteArray entry; // the car's entry record for the feed clients
    };
    const std::optional<Taken> taken = object.modelStep([&](SessionModel &model) {
        const int32_t index
            = FindOrAddCompetitor(model, values->carNo, -1, true, -1, -1, false, folders);
        if (index < 0)
            return std::optional<Taken>();
        // The reference is taken only after the car has been found or added, because adding may
        // move the list's elements.
        TCompetitorInfo &car = model.LiveCompetitors[index];
        if (values->className)
            car.ClassName = *values->className;
        if (values->transponder)
            car.TransponderID = *values->transponder;
        // Copied before ApplyTavrinDriver rebuilds the name; taken later, it would equal the new
        // name and no driver change would be seen.
        const QString previousDriver = car.Driver;
        if (driver)
            ApplyTavrinDriver(car, *driver);
        ApplyTavrinDriverChange(module, model, car, previousDriver);
        if (entrant)
            ApplyTavrinEntrant(car, *entrant);
        // This must come before the row and record below: TavrinCompetitorRow reads class, team,
        // engine and home town from these fields.
        RebuildTavrinEntryFields(car, values->id, entrant);
        return std::optional<Taken>(
            Taken {TavrinCompetitorRow(car, model.LiveSessionInfo.SessionCode),
                model.DatabaseLogging, MlpEntryRecord(model.LiveSessionInfo, car)});
    });
    if (!taken)
        return;
    if (taken->logging) {
        try {
            CompetitorRowWriter writer(module.session().database());
            // Without the table the row is skipped, but the entry record still goes out.
            if (writer.competitorsTableExists()) {
                // A Competitor object may come before the car has its transponder.
                writer.takeOverRowWithoutTransponder(taken->row);
                writer.writeCompetitorRow(taken->row);
            }
        } catch (const std::exception &e) {
            // The car is entered; its row and entry record follow with its next object.
            module.debugLog().writeLine(
                u"*** ERROR Posting Competitors "_s + QString::fromUtf8(e.what()));
            return;
        }
    }
    module.SendToMLPClients(taken->entry);
}

} // namespace vantrel
