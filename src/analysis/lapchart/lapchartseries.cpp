/*
 * Turns session log rows and the live field into the lines of the lap chart. A typed answer
 * becomes car numbers, their SessionLog rows become points of lap and position, and those points
 * become tab-separated text for the clipboard; colours and the standing order come from the live
 * model instead. Both readers cut the car number and the session code to the stored width before
 * comparing and drop positions that are not above 0, so a line looks the same whichever of them
 * read it. No state is kept between calls.
 */
#include "analysis/lapchart/lapchartseries.h"

#include "common/textutils.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "store/tabledefinition.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The widths SessionLog stores these texts at: a value is looked up as it was written.
constexpr qsizetype SessionLogNumberWidth = 4;
constexpr qsizetype SessionCodeWidth = 4;
constexpr int32_t MaxDecimals = 9;
// Laps beyond this are no lap of any race: the copy's line range stays bounded.
constexpr double MaxCopyLap = 99999;

// The clamp comes before the conversion because a double outside the range of int64_t has no
// defined integer value. Halves go to the even lap: 2.5 gives 2 and 3.5 gives 4.
// LapChartClipboardText uses this label both for its line range and for matching points, so the
// two must keep rounding alike.
int64_t lapLabel(double lap)
{
    return int64_t(roundHalfEven(std::clamp(lap, -MaxCopyLap, MaxCopyLap)));
}

} // namespace

QStringList LapChartCarsToAdd(const QString &answer)
{
    QString line = answer.trimmed();
    // A blank after a comma leaves two commas in a row: "12, 15" turns into "12,,15", whose empty
    // second field ends the loop below.
    line.replace(u' ', u',');
    QStringList cars;
    while (true) {
        const QString field = NextField(u","_s, line).trimmed();
        if (field.isEmpty())
            break;
        cars.append(field);
    }
    return cars;
}

QString LapChartSeriesName(const QString &number)
{
    return u"Car_"_s + number.trimmed();
}

QStringList LapChartStandingCars(const SessionModel &model)
{
    QStringList cars;
    const TArrayOfScoreboard &board = model.OverallScoreboard;
    // Entry 0 is not a position, so the walk starts at 1. Entries pointing outside the field are
    // dropped, which means a car's place in the list can be smaller than its position.
    for (int64_t p = 1; p < board.length(); ++p) {
        const int32_t index = board[p].CompetitorIndex;
        if (index >= 0 && index < model.LiveCompetitors.length())
            cars.append(model.LiveCompetitors[index].Number);
    }
    return cars;
}

std::optional<TColor> LapChartCarColor(const SessionModel &model, const QString &number)
{
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    // Searching from the end lets the last car win where numbers repeat. The first hit decides: if
    // it has the default colour, an earlier car with the same number is not tried.
    for (int64_t i = field.length() - 1; i >= 0; --i) {
        if (field[i].Number != number)
            continue;
        if (field[i].CarColor == model.DefaultCarColor)
            return std::nullopt;
        return TColor(field[i].CarColor);
    }
    return std::nullopt;
}

std::vector<LapChartPoint> ReadLapChartSeries(
    const QSqlDatabase &db, const QString &number, const QString &sessionCode, bool classPositions)
{
    const QString sql = classPositions
        ? u"SELECT Number, ClassRank AS P, Laps AS LAP FROM SessionLog "
          u"WHERE Number=? AND SessionCode=? AND ClassRank>0 ORDER BY Laps"_s
        : u"SELECT Number, Rank AS P, Laps AS LAP FROM SessionLog "
          u"WHERE Number=? AND SessionCode=? AND Rank>0 ORDER BY Laps"_s;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throwDatabaseError(u"%1: %2"_s.arg(sql, query.lastError().text()));
    // The placeholders are filled by position, so the number must be bound before the session
    // code.
    query.addBindValue(CutToColumnWidth(number.trimmed(), SessionLogNumberWidth));
    query.addBindValue(CutToColumnWidth(sessionCode, SessionCodeWidth));
    if (!query.exec())
        throwDatabaseError(u"%1: %2"_s.arg(sql, query.lastError().text()));
    std::vector<LapChartPoint> points;
    while (query.next())
        points.push_back({query.value(2).toDouble(), query.value(1).toDouble()});
    return points;
}

std::vector<std::vector<LapChartPoint>> ReadLapChartSeries(const QSqlDatabase &db,
    const std::vector<LapChartSeriesRequest> &requests, const QString &sessionCode)
{
    std::vector<std::vector<LapChartPoint>> series(requests.size());
    if (requests.empty())
        return series;
    // The lines of each stored number; a car asked for twice gets both.
    QHash<QString, std::vector<size_t>> lines;
    for (size_t i = 0; i < requests.size(); ++i)
        lines[CutToColumnWidth(requests[i].Number.trimmed(), SessionLogNumberWidth)].push_back(i);
    // One pass over the session's rows in table order, without ORDER BY: an index walk by lap
    // would fetch every row on its own, which costs more than the scan. Each line is put in lap
    // order below, equal laps in table order.
    const QString sql = u"SELECT Number, Rank, ClassRank, Laps FROM SessionLog "
                        u"WHERE SessionCode=?"_s;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throwDatabaseError(u"%1: %2"_s.arg(sql, query.lastError().text()));
    query.addBindValue(CutToColumnWidth(sessionCode, SessionCodeWidth));
    if (!query.exec())
        throwDatabaseError(u"%1: %2"_s.arg(sql, query.lastError().text()));
    while (query.next()) {
        const auto found = lines.constFind(query.value(0).toString());
        if (found == lines.constEnd())
            continue;
        const double lap = query.value(3).toDouble();
        const int64_t rank = query.value(1).toLongLong();
        const int64_t classRank = query.value(2).toLongLong();
        for (const size_t line : found.value()) {
            // A NULL rank converts to 0 and adds no point, which matches the condition above 0 in
            // the single-car query. A row with Rank 5 and ClassRank 0 therefore feeds an overall
            // line but not a class line.
            const int64_t position = requests[line].ClassPositions ? classRank : rank;
            if (position > 0)
                series[line].push_back({lap, double(position)});
        }
    }
    for (std::vector<LapChartPoint> &points : series) {
        std::stable_sort(points.begin(), points.end(),
            [](const LapChartPoint &a, const LapChartPoint &b) { return a.Lap < b.Lap; });
    }
    return series;
}

QString LapChartClipboardText(const std::vector<LapChartSeriesText> &series, int32_t decimals)
{
    decimals = std::clamp(decimals, 0, MaxDecimals);
    QString text = u"#\t"_s;
    for (const LapChartSeriesText &one : series)
        text += u'"' + one.Title + u"\"\t"_s;
    text += u'\n';
    // The range starts inverted, so it stays that way when no series has a point and only the
    // title line is returned.
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const LapChartSeriesText &one : series) {
        for (const LapChartPoint &point : one.Points) {
            first = std::min(first, point.Lap);
            last = std::max(last, point.Lap);
        }
    }
    if (first > last)
        return text;
    const int64_t from = lapLabel(first);
    const int64_t to = lapLabel(last);
    for (int64_t i = from; i <= to; ++i) {
        text += QString::number(i) + u'\t';
        for (const LapChartSeriesText &one : series) {
            const auto point = std::find_if(one.Points.begin(), one.Points.end(),
                [i](const LapChartPoint &p) { return lapLabel(p.Lap) == i; });
            if (point == one.Points.end())
                text += u" \t"_s;
            else
                text += QString::number(point->Position, 'f', decimals) + u'\t';
        }
        text += u'\n';
    }
    return text;
}

} // namespace vantrel
