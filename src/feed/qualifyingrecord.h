#pragma once

#include "model/competitorregistry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class TTimeGear;

// The qualifying record ($Q): one car's standing in a qualifying session with
// its qualifying run. Runs on the thread that decodes, under InputLock.

// The car's Session row as the qualifying record writes it; members carry the
// column names.
struct QualifyingSessionRow
{
    QString SessionCode; // with Number and TransponderID the key the row is found by
    QString Number; // as received, untrimmed
    int32_t TransponderID = -1;
    int32_t QRank = 0;
    int64_t WUTime = 0;
    int64_t L1Time = 0;
    int64_t L2Time = 0;
    int64_t L3Time = 0;
    int64_t L4Time = 0;
    int32_t QTime = 0;
    int32_t QLaps = 0;
    int32_t QStatus = -1; // the status code, -1 when the record gave none
    // The gaps to the leader and to the car ahead the record gave, in model time units (0 for
    // none): the row keeps the gaps last sent, which the cars show.
    int32_t TimeBLeader = 0;
    int32_t TimeBPrec = 0;
    QDateTime TimeStamp; // local time of writing
};

// Where the qualifying record writes its row. The feed declares it and the
// session store implements it on the session database. Called on the thread
// that decodes, under InputLock; a write failure throws.
class QualifyingRows
{
public:
    virtual ~QualifyingRows() = default;
    // False while no session database is open: the record then writes no row.
    virtual bool sessionTableExists() = 0;
    // Edits the car's Session row (found by SessionCode, Number and
    // TransponderID as they will be stored) or inserts it when there is none.
    virtual void writeQualifyingRow(const QualifyingSessionRow &row) = 0;
};

// What the qualifying and overall records need beyond the decoder and its
// model. Empty members take their defaults; the hooks are kept for the life of
// the registration.
struct StandingRecordHooks
{
    // Not owned: it must outlive the registration. No rows while null.
    QualifyingRows *rows = nullptr;
    std::function<CarSettingsFolders()> carSettingsFolders;
    // The results grid's display digits ([SessionResults] Digits), asked for
    // once per record; 4 when empty.
    std::function<int32_t()> displayDigits;
    // The local date-time now, in days since 1899-12-30. Empty: the system clock.
    std::function<double()> now;
};

// Decodes one $Q record (the whole line, field 1 included): brings its layout
// into the standard one, finds or adds the car by number, transponder and
// qualifying id, takes positions, laps, the qualifying run and status, gaps,
// stops, names, makers and points, places the car in the overall, qualifying
// and best-time orders and writes its Session row (also while
// gear.session().DatabaseLogging is clear).
//
// Returns 0 outside qualifying (a known run type other than "Q"); -1 for a
// record without its off-track field or its car number; else 100 + the car's
// index. Throws for a record that fails before the car is placed (a number
// that does not parse, a position beyond the feed limits); what earlier steps
// stored stays. A failure after that, the row's included, is logged and the
// result stands.
int32_t ProcessQualifying(
    TTimeGear &gear, const QByteArray &record, const StandingRecordHooks &hooks);

// Registers ProcessQualifying as the decoder's handler of kind "Q". Call on the
// thread that owns the decoder while no decoding runs.
void registerQualifyingHandler(TTimeGear &gear, StandingRecordHooks hooks);

} // namespace vantrel
