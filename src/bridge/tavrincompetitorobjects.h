#pragma once

#include "feed/entryrecord.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

struct TavrinHandlerContext;
class SessionModel;
class TavrinModule;
struct TCompetitorInfo;

// The columns of a bridge Driver row that a car takes.
struct TavrinDriverRow
{
    QString FirstName;
    QString LastName;
    QString Hometown;
    QString License;
};

// The columns of a bridge Entrant row that a car takes.
struct TavrinEntrantRow
{
    int64_t Id = 0;
    int32_t TeamId = 0;
    QString Name;
    QString Engine;
    QString Chassis;
    QString Tire;
};

// The car takes the driver's non-empty names and home town, and a non-empty licence decides the
// rookie flag (exactly "Rookie"); the current driver's name is then built from the car's names.
void ApplyTavrinDriver(TCompetitorInfo &car, const TavrinDriverRow &driver);
// A car whose current driver is no longer previousDriver ends its stint and begins the next, its
// Stints rows written while the session is logged, as the feed's entries change drivers. Call
// under InputLock on the thread that holds the session database's connection for the handlers.
void ApplyTavrinDriverChange(
    TavrinModule &module, SessionModel &model, TCompetitorInfo &car, const QString &previousDriver);
// The car takes the entrant's non-empty team name, engine, chassis and tyre texts.
void ApplyTavrinEntrant(TCompetitorInfo &car, const TavrinEntrantRow &entrant);

// The supplier initials of the entry record: chassis, aero, engine and tyre, each its first
// character or its default ("D", "D", "U", "F"), joined by "/".
QString TavrinSupplierInitials(const TCompetitorInfo &car);

// Sets the car's entry fields (DriverID) to exactly twelve texts, the fields of its entry record;
// without an entrant the team and entrant Ids keep their texts. competitorId is the bridge
// Competitor Id.
void RebuildTavrinEntryFields(
    TCompetitorInfo &car, int32_t competitorId, const std::optional<TavrinEntrantRow> &entrant);

// The car's row of the session Competitors table, from the car and its entry fields.
CompetitorEntryRow TavrinCompetitorRow(const TCompetitorInfo &car, const QString &sessionCode);

// Handler of Competitor objects, in both thread forms: the bridge Competitor row of any run, then
// for the active run the car from the row as posted (or, without a row, from the object): found or
// added by number, its names and makers from the bridge Driver and Entrant rows, its entry fields,
// its session Competitors row while the session is logged and its entry record to the feed
// clients.
void ProcessCOMPETITOR(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
