#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vantrel::test {

// Small fields of cars for the order and standings tests.

// The car at a competitor index of the live field.
inline TCompetitorInfo &at(SessionModel &model, int32_t index)
{
    return model.LiveCompetitors[index];
}

// Appends a running car numbered number (DisplayNumber alike, status
// "Active", named driver, class "GTD") and returns its index. Like a car the
// feed enters, it has no elapsed time (-1) until a crossing gives it one.
inline int32_t addCar(SessionModel &model, const char *number)
{
    TCompetitorInfo car;
    car.ElapsedTime = -1;
    car.Number = QString::fromLatin1(number);
    car.DisplayNumber = car.Number;
    car.Status = QStringLiteral("Active");
    car.FirstName = QStringLiteral("Alex");
    car.LastName = QStringLiteral("Driver");
    car.ClassName = QStringLiteral("GTD");
    car.ClassIndex = -1;
    return static_cast<int32_t>(model.LiveCompetitors.append(car));
}

// Gives the car clean green laps of the given times: LapList element n is lap
// n (element 0 empty), and Laps, ElapsedTime, LapTime, FastTime and
// OverallBestTime follow from them.
inline void addLaps(TCompetitorInfo &car, std::initializer_list<int64_t> lapTimes)
{
    car.LapList.setLength(1);
    int64_t elapsed = 0;
    for (const int64_t time : lapTimes) {
        TLapTimes lap;
        lap.Lap = static_cast<int32_t>(car.LapList.length());
        lap.LapTime = time;
        elapsed += time;
        lap.ElapsedTime = elapsed;
        lap.LapStatus = QStringLiteral("T");
        lap.TrackStatus = QStringLiteral("G");
        lap.GapOnTrack = 100000;
        car.LapList.append(lap);
        if (car.FastTime == 0 || time < car.FastTime)
            car.FastTime = time;
        car.LapTime = time;
    }
    car.Laps = static_cast<int32_t>(lapTimes.size());
    car.ElapsedTime = elapsed;
    car.OverallBestTime = car.FastTime;
}

// Points the view at the live model, as the display refresh does.
inline void viewLive(SessionModel &model)
{
    model.ReplayState.Active = 0;
    model.ViewCompetitors = model.LiveCompetitors;
    model.ViewScoreboard = model.OverallScoreboard;
    model.ViewSessionInfo = model.LiveSessionInfo;
}

// The competitor indexes at positions 1 .. end of a scoreboard.
inline std::vector<int32_t> placed(const TArrayOfScoreboard &board)
{
    std::vector<int32_t> indexes;
    for (int64_t p = 1; p < board.length(); ++p)
        indexes.push_back(board[p].CompetitorIndex);
    return indexes;
}

} // namespace vantrel::test
