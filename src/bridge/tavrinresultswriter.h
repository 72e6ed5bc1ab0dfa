#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

class TavrinObject;
class TavrinRow;
class TJson;
class TJsonObject;
struct TavrinResultsRow;

// One Results object being handled: its keys, the car number of its row, the member object read
// last while its rows were written (the one the later steps' failure reports name) and the car.
struct TavrinResultsCall
{
    int32_t Id = -1;
    int32_t RunId = -1;
    QString carNo;
    TJsonObject *nested = nullptr;
    int32_t nestedIndex = -1;
    int32_t compID = -1; // the car in LiveCompetitors, -1 until it is found
    // A refresh's standing of the lap the car last completed, with that lap's total time: the
    // lap's record and row stay as the lap's crossings left them.
    bool repeatsLap = false;
};

// The posting failure report with the step's own first words, for the member at the object's
// current member index. A lookup that found nothing names no member: nothing is written then.
void TavrinResultsReport(TavrinObject &object, const QString &prefix);

// Writes the rows of one Results object: the Results row with the Driver, Team and
// oval-qualifying Lap rows. Reads go through the object, so that a failure report names the
// member read last: the top-level member, or inside Driver the Driver's own member.
class TavrinResultsWriter
{
public:
    TavrinResultsWriter(TavrinObject &object, TavrinResultsCall &call)
        : m_object(object)
        , m_call(call)
        , m_top(object.object())
    { }

    // The Results row as it stands after the object (also when a failure left it unposted, so
    // that the car takes what the object did give); nullopt when the row could not be found or
    // started, or the bridge database is closed.
    std::optional<TavrinResultsRow> write();

private:
    // Reads inside the member object name (when it is a JSON object); the top-level member
    // stays name afterwards, also when the body throws.
    template<class Body> void nested(const QString &name, const Body &body);
    void backToTop(const QString &name);
    void driver(TavrinRow &results);
    void team(TavrinRow &results);
    void ovalQualifying(TavrinRow &results);
    // Lap rows of the members of laps named by a lap number from firstLap (only those that are
    // objects when entriesAreObjects), each found by run, car and lap or inserted, then filled.
    void lapRows(TJson *laps, int32_t firstLap, bool entriesAreObjects,
        const std::function<void(TavrinRow &, TJson *)> &fill);
    std::optional<TavrinRow> openTable(const QString &table);

    TavrinObject &m_object;
    TavrinResultsCall &m_call;
    TJsonObject *m_top;
    QSqlDatabase m_db;
};

} // namespace vantrel
