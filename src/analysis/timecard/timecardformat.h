#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

class QSqlQuery;

namespace vantrel {

class SessionModel;

// The cells of a time card's grid: each value's text, alignment and colours from the rows the
// card shows, its options and the display settings. Runs once per refresh on the main thread;
// only TimeCardCarLooksOf and TimeCardTitle read the session model, under InputLock. The cells
// it returns are plain values that the grid paints without the lock.

enum class TimeCardFieldType : uint8_t { Text, Integer, Float, Other };

struct TimeCardField
{
    QString Name;
    TimeCardFieldType Type = TimeCardFieldType::Text;
    // The painted title: the name, a section's alias or a fuel label.
    QString Title;
};

// The rows a card shows, in their order; a null QVariant is a field without a value.
struct TimeCardShownRows
{
    std::vector<TimeCardField> Fields;
    std::vector<QVariantList> Rows;
};

// The type of a work-table column by its name (the sections are Float); a field the work table
// does not have takes the type of its value.
TimeCardFieldType TimeCardFieldTypeOf(const QString &name, const QVariant &sample);

// Every row of an executed query with its fields; with maxRows from 0 up, at most that many,
// and *more tells whether the query had another.
TimeCardShownRows ReadTimeCardRows(QSqlQuery &query, qsizetype maxRows = -1, bool *more = nullptr);

// What the cells of one car are painted with; found by the car number as the grid shows it.
struct TimeCardCarLook
{
    QString Number;
    int32_t FastLap = 0;
    TColor CarColor = Colors::White;
    TColor PenColor = Colors::Black;
};
using TimeCardCarLooks = QHash<QString, TimeCardCarLook>;

// One look per car number of the live field (the first entry of a number). Under InputLock.
TimeCardCarLooks TimeCardCarLooksOf(const SessionModel &model);

// The settings and checks the cells read, copied from the window and the model once per refresh.
struct TimeCardCellOptions
{
    TColor CardColor = Colors::White; // odd record numbers
    TColor ShadedColor = 0xC0C0C0; // even record numbers
    TColor FontColor = Colors::Black;
    TColor TeamColor = 0x00A5FF;
    TColor HighlightColor = 0x00A5FF;
    TColor AlternateTireColor = 0x0000FF;
    TColor DefaultCarColor = 0x008000;
    QString TeamCarList; // "12,7": the user's car first
    int32_t CarCount = 0; // cars on the card: team colours need two
    bool CarColorRows = false; // Car Color Row
    bool ShowSpeed = false; // Show as Speed
    bool Mpg = false; // the fuel-economy display
    bool ShowMinutes = true;
    int32_t Decimals = 3;
    double TrackLength = 0; // miles
    bool Metric = false;
};

// The text of a floating-point value: empty for 0; a time text for the time fields; else fixed
// notation after the fuel, pressure and wind rules.
QString TimeCardFloatText(const QString &field, double value, const TimeCardCellOptions &options);

// One cell of a row: text, alignment and colours, contrast included. record is the 1-based
// record number; car the look of the row's car, null when the row has none.
GridCell TimeCardCell(const TimeCardShownRows &rows, int32_t record, int32_t column,
    const TimeCardCarLook *car, const TimeCardCellOptions &options);

// Every cell of the rows, with each field's name as the title code and its title painted on
// titleColor.
CellTable FormatTimeCardCells(const TimeCardShownRows &rows, const TimeCardCarLooks &cars,
    const TimeCardCellOptions &options, TColor titleColor);

// The title of a field: a section's alias with useAlternateNames; the fuel labels of
// "LapFuelUsed" by the MPG check and the unit system; else the name. Under InputLock.
QString TimeCardTitle(
    const SessionModel &model, const QString &field, bool useAlternateNames, bool mpg, bool metric);

} // namespace vantrel
