#pragma once

#include "platform/tcolor.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The lap chart graph's data: one series per car, its positions lap by lap as the session
// database's lap table SessionLog holds them. The queries bind the car and the session, so
// neither can change what they do. The database reads run on the thread that owns the
// connection (the main thread's); the functions that take a SessionModel read LiveCompetitors,
// OverallScoreboard and DefaultCarColor, so their caller holds InputLock.

// The cars an Add Car answer names: blanks become commas, then the fields up to the first empty
// one, each trimmed ("12 15" and "12,15" name two cars, "12, 15" only 12).
QStringList LapChartCarsToAdd(const QString &answer);

// The series of a car: "Car_" and the trimmed number; also its key (one series per car).
QString LapChartSeriesName(const QString &number);

// The cars of the live overall standings from position 1 down, those in the field.
QStringList LapChartStandingCars(const SessionModel &model);

// The car's own colour when it is in the field and its CarColor differs from DefaultCarColor;
// none when the chart picks the colour.
std::optional<TColor> LapChartCarColor(const SessionModel &model, const QString &number);

struct LapChartPoint
{
    double Lap = 0;
    double Position = 0;

    friend bool operator==(const LapChartPoint &, const LapChartPoint &) = default;
};

// The car's laps of the session with a position above 0, by lap: the overall Rank, or the
// ClassRank when classPositions. Throws DatabaseError when the read fails.
std::vector<LapChartPoint> ReadLapChartSeries(
    const QSqlDatabase &db, const QString &number, const QString &sessionCode, bool classPositions);

// One line of the chart to read again: its car and its kind of position.
struct LapChartSeriesRequest
{
    QString Number;
    bool ClassPositions = false;
};

// Every line's points at once, in the requests' order, each as ReadLapChartSeries gives it: the
// refresh reads the session's laps in one pass instead of one query per car. Throws
// DatabaseError when the read fails.
std::vector<std::vector<LapChartPoint>> ReadLapChartSeries(const QSqlDatabase &db,
    const std::vector<LapChartSeriesRequest> &requests, const QString &sessionCode);

// A series as Copy To Clipboard writes it.
struct LapChartSeriesText
{
    QString Title; // empty unless the user gave one
    std::vector<LapChartPoint> Points;
};

// The chart as text: a line "#" then each series' quoted title, then one line per lap from the
// smallest to the largest lap of any series (rounded half to even), each series' position at
// that lap with decimals decimals or a blank; tab after every cell, LF after every line.
QString LapChartClipboardText(const std::vector<LapChartSeriesText> &series, int32_t decimals);

} // namespace vantrel
