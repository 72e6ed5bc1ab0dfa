#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// A car's fuel model read from "FuelEconomy.ini" in dataFolder: green and yellow economy and
// tank capacity ("Car_<number>", then "FuelEconomy", then 3.25 mpg, 7 mpg and the model's
// FuelCapacity), its fuel windows counted back from the live session's RaceLaps, and its lap
// fuel brought up to date. The car is a copy: its lap list still shares the model's buffer, so
// call with InputLock held. A live session without a track length returns the car unchanged.
TCompetitorInfo getFuelEconomy(
    const SessionModel &model, TCompetitorInfo car, const QString &dataFolder);

// The pit windows' writes into the displayed field, each under InputLock.
// A car whose fuel figures were missing takes the record getFuelEconomy returned.
void StoreFuelFigures(SessionModel &model, int32_t competitorIndex, const TCompetitorInfo &car);
// The lap by which the car must stop next.
void SetGreenFlagStops(SessionModel &model, int32_t competitorIndex, int32_t lap);
// A race running past its scheduled laps under green, yellow or red stretches the displayed
// race laps to the lap a car is on (laps from 6000 on are taken as faults and left alone).
void ExtendViewRaceLaps(SessionModel &model, int32_t currentLap);

} // namespace vantrel
