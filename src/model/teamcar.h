#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// The team cars: a comma-separated list of car numbers whose first entry is "the team car", the
// reference of the team-car columns, maps and "My Class". The list itself is a setting; these
// routines resolve it against the field and edit it. Callers hold the model lock (InputLock)
// for the routines that take a model.

// The team car list as it is kept: "," becomes a blank, the text is trimmed, blanks become ","
// and then each ",," becomes "," once, left to right (so three blanks leave two commas).
QString NormalizeTeamCarList(const QString &text);

// Whether number is one of the list's numbers, compared exactly; an empty number is in no list.
bool InTeamCarList(const QString &teamCarNumbers, const QString &number);

// The first number of the list (up to the first comma, trimmed); empty for an empty list.
QString FirstTeamCar(const QString &teamCarNumbers);

// Resolves the first car of the list without adding a car: TeamCarIndex takes its index (-1
// when the list is empty or the car is not in the field) and, when found, TeamCarInfo becomes a
// copy of its record. An empty list also clears TeamCarInfo's car number. Returns TeamCarIndex.
int32_t ResolveTeamCar(SessionModel &model, const QString &teamCarNumbers);

// The option items' lookup: as ResolveTeamCar, except that a first car not in the field (or an
// empty list) leaves TeamCarInfo as it was. Returns TeamCarIndex.
int32_t LookUpTeamCar(SessionModel &model, const QString &teamCarNumbers);

// As ResolveTeamCar, but a first car that is not in the field also empties TeamCarInfo's car
// number, so nothing keeps showing a car that left (the status tick and Find Car).
int32_t ResolveTeamCarClearingAbsent(SessionModel &model, const QString &teamCarNumbers);

// Adds or removes one car in the list: an empty list becomes the number; a number not in the
// list is put in front (it becomes the team car) or, with append, at the end; a number in the
// list is removed. The result is not normalised beyond what the removal does.
QString ToggleTeamCar(const QString &teamCarNumbers, const QString &number, bool append);

// A map drawing the view's cars met the car at index (of ViewCompetitors): when it carries
// TeamCarInfo's number it is the team car, and TeamCarIndex takes index. Returns whether it is.
bool FollowTeamCarInView(SessionModel &model, int32_t index);

// A car's lists cut or padded to the track's sections, so that absent values read as 0: laps below
// 0 become 0; the best, optimal and delta laps hold sections entries; the lap list holds the
// current lap (Laps + 1), with at least sections entries. The lap list is made the record's own
// first, so a copy of a field car leaves that car's laps alone.
void PadCarLists(TCompetitorInfo &car, int64_t sections);
// The same for TeamCarInfo, the team car's copy the splits read.
void PadTeamCarLists(SessionModel &model, int64_t sections);

} // namespace vantrel
