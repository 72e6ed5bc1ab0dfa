#pragma once

#include <QSqlDatabase>

namespace vantrel {

class SessionModel;

// Writes every lap of every car of the model's live field into the session
// database's table TimeCard: one row per car and lap in display units (seconds,
// mph or km/h, degrees), with one column pair per timed track section. The
// table is rebuilt from scratch when the track has sections; otherwise only
// laps it does not hold yet are added. Failures of single rows are skipped.
// The caller holds the model lock and passes its thread's connection to the
// session database; a table that cannot be deleted or created raises
// DatabaseError.
void BuildTimeCardTable(const SessionModel &model, const QSqlDatabase &db);

} // namespace vantrel
