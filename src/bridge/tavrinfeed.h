#pragma once

#include "bridge/mlprecords.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace vantrel {

class SessionModel;

// A record writer that failed (a time out of range) is reported here and its line left out.
using MlpFailure = std::function<void(const QString &writer, const QString &reason)>;

// The lines of the MLP feed server's sequences, built from the model under InputLock (the
// caller holds it) and sent afterwards without it.

// A new reader: version, run, track, timing lines, the last flag period, then per car its entry
// and one completed lap per lap-list entry, finally the weather.
QList<QByteArray> MlpConnectLines(const SessionModel &model,
    const QList<TrackTemperatureReading> &trackTemperatures, const MlpFailure &failed = {});
// The Refresh button: as on connect, the track and timing lines twice, and per car the section
// times of each lap after its completed lap, then the crossings of every lap.
QList<QByteArray> MlpRefreshLines(const SessionModel &model,
    const QList<TrackTemperatureReading> &trackTemperatures, const MlpFailure &failed = {});
// The refresh timer: version, run, track, timing lines and the last flag period; with
// entries, per car its entry and the lap at its lap count when the lap list holds it.
QList<QByteArray> MlpRefreshTimerLines(
    const SessionModel &model, bool entries, const MlpFailure &failed = {});

// The rows of the bridge database's TrackTemperature table in query order; none when the
// database is closed or the query fails.
QList<TrackTemperatureReading> ReadTrackTemperatures(const QSqlDatabase &db);

} // namespace vantrel
