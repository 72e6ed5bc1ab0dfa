#pragma once

#include "model/sessionmodel.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

// Corrections race control makes by hand on the live session: the team-car list of "Find Car",
// the lap chart and flags rebuilt from the laps, and which timeline checks "Validate Timelines"
// runs. The routines that take a model need the model lock (InputLock).

// The team-car list after a "Find Car" answer: "x" or "X" alone empties it; a lower-case "x"
// before a number removes that number; anything else is put in front (moving it when listed).
// The result is normalised: blanks and commas separate entries, no empty entries.
QString FindCarList(const QString &list, const QString &answer);

// The lap chart rebuilt from the laps' ranks, then every lap, lap detail and crossing stamped
// with the flag in force at its time (rows of db's LineCrossingLog as well when db is open).
void PopulateLapData(SessionModel &model, const QSqlDatabase &db);

// The times of day the timeline check runs with, in order, after "Validate Timelines" was
// switched: none before the session has a start time; else once with 0 in a race, or once the
// leader has a lap in other sessions, and always once with the start time.
std::vector<int32_t> TimelineCheckTimes(const SessionModel &model);

} // namespace vantrel
