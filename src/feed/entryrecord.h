#pragma once

#include "model/competitorregistry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

class SessionModel;
class TTimeGear;

// The entry record ($E): one car of the entry list with its driver, start
// position and entry texts. Runs on the thread that decodes, under InputLock.

// The car's row of the Competitors table as one entry record writes it.
// Members carry the column names; an empty optional leaves its column as it
// was (unset in a new row).
struct CompetitorEntryRow
{
    QString SessionCode; // with Number and TransponderID the key the row is found by
    QString Number;
    int32_t TransponderID = -1;
    QString ShortName;
    std::optional<int64_t> StartPosition;
    QString FirstName;
    QString LastName;
    QString FullName;
    std::optional<QString> HomeTown;
    std::optional<QString> Class;
    std::optional<QString> Chassis;
    std::optional<QString> TeamName;
    std::optional<QString> Engine;
};

// Where the entry record writes its row. The feed declares it and the session
// store implements it on the session database. Called on the thread that
// decodes, under InputLock; a write failure throws.
class EntryRows
{
public:
    virtual ~EntryRows() = default;
    // False while no session database is open: the record then writes nothing.
    virtual bool competitorsTableExists() = 0;
    // Edits the car's row (found by SessionCode, Number and TransponderID as
    // they will be stored) or inserts it when there is none.
    virtual void writeCompetitorRow(const CompetitorEntryRow &row) = 0;
};

// What the record needs beyond the decoder and its model. Empty members are
// skipped; the hooks are kept for the life of the registration.
struct EntryRecordHooks
{
    // Not owned: it must outlive the registration. No rows while null.
    EntryRows *rows = nullptr;
    // Where a car seen for the first time, and a new class, find their settings files.
    std::function<CarSettingsFolders()> carSettingsFolders;
    // Closes the car's stint and opens one for its new driver; called after
    // the row when the record changed the driver, while rows are written.
    std::function<void(SessionModel &model, int32_t carIndex)> applyDriverChange;
};

// Decodes one $E record (the whole line, field 1 included): finds or adds the
// car, takes its driver's names, keeps its driver roster, entry texts, class
// and makers, then writes its Competitors row while gear.session().DatabaseLogging
// is set. A record names its driver by "First Last"; a name holding a "/"
// (a shared entry) never replaces a driver the car already has.
//
// Returns TTimeGear::ResultEntry whatever happened: a record that cannot be
// applied (a count beyond the feed limits, a full field) ends where it failed,
// keeps what earlier steps stored and is logged through the decoder; a row
// that cannot be written is logged and the driver change still applies.
int32_t ProcessEntry(TTimeGear &gear, const QByteArray &record, const EntryRecordHooks &hooks);

// Registers ProcessEntry as the decoder's handler of kind "E". Call on the
// thread that owns the decoder while no decoding runs.
void registerEntryHandler(TTimeGear &gear, EntryRecordHooks hooks);

} // namespace vantrel
