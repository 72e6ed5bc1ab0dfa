#pragma once

#include "model/stints.h"

class QSqlDatabase;

namespace vantrel {

class SessionDatabase;

// Mirrors the stint operations into the Stints table of the open session
// database, on the calling thread's connection, so the rows join the parse
// pass's transaction. Rows are located by session code and car Number. Owned
// beside the database, which must outlive it; used under InputLock.
class StintRowWriter : public StintRows
{
public:
    // With writesEnabled (the decoder's database-writes switch), no row is written while it is
    // off, as no other feed row is (a replay with Disable DB); the stints in memory still follow.
    explicit StintRowWriter(SessionDatabase &database, const bool *writesEnabled = nullptr);

    bool isOpen() override;
    void startStintRows(
        const SessionModel &model, const TCompetitorInfo &car, const TStint &stint) override;
    void closeStintRows(
        const SessionModel &model, const TCompetitorInfo &car, const TStint &stint) override;
    void driverStintRows(const SessionModel &model, const TCompetitorInfo &car, const TStint &stint,
        int32_t oldStartLap) override;

private:
    SessionDatabase &m_database;
    const bool *m_writesEnabled;
};

// Writes every stint of every live car to the Stints table on db: the row of
// the car's stint start lap is rewritten, or one appended; an open stint
// leaves its end columns alone. emptyFirst deletes every row before. Does
// nothing when db has no Stints table. Throws DatabaseError.
void WriteStintsTable(const SessionModel &model, const QSqlDatabase &db, bool emptyFirst);

} // namespace vantrel
