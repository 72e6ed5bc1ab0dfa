/*
 * Supplies the telemetry table with its columns, the car behind each row, its refresh timing and
 * its message texts, leaving the grid itself to the caller. Column titles travel as one
 * comma-separated text, which TelemetryTitleColumns cuts into pieces and pairs with widths; the
 * same title strings select the measured widths, so a renamed title loses its own width. The
 * remaining functions are independent conversions from the model or from an answer to text or
 * numbers.
 */
#include "analysis/telemetry/telemetrytable.h"

#include "common/textutils.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool isTireTitle(const QString &title)
{
    static const QStringList tyres {u"FL"_s, u"FR"_s, u"RL"_s, u"RR"_s, u"FLT"_s, u"FRT"_s,
        u"RLT"_s, u"RRT"_s};
    return tyres.contains(title);
}

// The comma-separated pieces of a title list, cut the way the settings' lists are read.
QStringList titlePieces(QString text)
{
    QStringList pieces;
    // Works on its own copy of the text and relies on NextField taking the returned piece off the
    // front; the loop ends when nothing is left.
    while (!text.isEmpty())
        pieces.append(NextField(u","_s, text));
    return pieces;
}

QString samplesEnding(const std::shared_ptr<TelemetrySampleList> &list)
{
    // A list that was never created and one without samples give the same text.
    const size_t n = list ? list->samples.size() : 0;
    return n > 0 ? u" : %1 records."_s.arg(n) : u" : NO records."_s;
}

} // namespace

QString DefaultTelemetryTitles()
{
    // The order of the names is the order of the columns, and the names are matched exactly, case
    // included, by TelemetryColumnWidth.
    return u"P,P+,Car,Brake,Throttle,Steering,Speed,RPM,Gear,Distance,P2P,Tire,FL,FR,RL,RR,"
           "MaxSpeed,MaxRPM,Status,Alt,Lat,Long,TOD,FuelUsed,Freq.,FLT,FRT,RLT,RRT"_s;
}

QString ShortTelemetryTitles()
{
    return u"P,Car,Lat,Long,TOD,Freq."_s;
}

int32_t TelemetryColumnWidth(
    const QString &title, bool showTireData, const TelemetryTextWidth &textWidth)
{
    static const QStringList ownWidth {u"Car"_s, u"Distance"_s, u"Speed"_s, u"Gear"_s,
        u"Brake"_s, u"Throttle"_s, u"Steering"_s, u"FuelUsed"_s, u"Tire"_s, u"Status"_s,
        u"MaxSpeed"_s, u"MaxRPM"_s};
    if (title == u"P"_s || title == u"P+"_s)
        return textWidth(u"00x"_s);
    if (ownWidth.contains(title))
        return textWidth(title);
    if (title == u"TOD"_s)
        return textWidth(u"00:00:00.000"_s) + 5;
    if (title == u"RPM"_s)
        return textWidth(u"00000"_s) + 5;
    if (title == u"P2P"_s)
        return textWidth(u"00/000"_s);
    if (title == u"Alt"_s)
        return textWidth(u"000.0000"_s) + 10;
    if (title == u"Lat"_s || title == u"Long"_s)
        return textWidth(u"-000.0000000"_s) + 10;
    // A width of 0 collapses the tyre columns while keeping them in the list, so the column
    // indexes do not shift when tyre data is switched off.
    if (isTireTitle(title))
        return showTireData ? textWidth(u"00.00"_s) + 10 : 0;
    // Titles without a rule of their own end here, for example "Freq.".
    return textWidth(u"000"_s) + 10;
}

std::vector<TelemetryColumn> TelemetryTitleColumns(
    QString &fieldTitles, const TelemetryColumnInput &input, const TelemetryTextWidth &textWidth)
{
    // Changes the caller's text: below five columns the stored titles are dropped, and the empty
    // text then selects the short list further down.
    if (input.columnCount < 5)
        fieldTitles.clear();
    std::vector<TelemetryColumn> columns;
    if (!fieldTitles.isEmpty()) {
        const QStringList pieces = titlePieces(fieldTitles);
        for (qsizetype i = 0; i < pieces.size() && i < MaxTelemetryColumns; ++i) {
            const auto column = static_cast<int32_t>(i);
            // The current width, or the default for a column beyond the known ones, is just the
            // starting value; a saved width replaces it.
            int32_t width = column < static_cast<int32_t>(input.currentWidths.size())
                ? input.currentWidths[static_cast<size_t>(column)]
                : input.defaultWidth;
            if (input.savedWidth) {
                if (const std::optional<int32_t> saved = input.savedWidth(column))
                    width = std::clamp(*saved, 0, std::max(0, input.screenWidth));
            }
            columns.push_back({pieces.at(i).trimmed(), width});
        }
        return columns;
    }
    // The short list is always measured afresh, without saved or current widths, and fieldTitles
    // stays empty.
    for (const QString &title : titlePieces(ShortTelemetryTitles()))
        columns.push_back({title, TelemetryColumnWidth(title, input.showTireData, textWidth)});
    return columns;
}

std::optional<int32_t> TelemetryRefreshInterval(const QString &answer)
{
    bool ok = false;
    // The answer is a rate per second and the result is in milliseconds: 4 gives 250, 3 gives 333
    // and 0.5 gives 2000. The upper limit below keeps the result within int32_t.
    const double rate = answer.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate <= 0)
        return std::nullopt;
    const double interval = roundHalfEven(1000.0 / rate);
    // A rate so high that the interval rounds to nothing is no rate the timer can take.
    if (interval < 1 || interval > 1.0e9)
        return std::nullopt;
    return static_cast<int32_t>(interval);
}

int32_t TelemetryRefreshRate(int32_t intervalMs)
{
    // Whole-number division drops the fraction: 333 gives 3, and an interval above 1000 gives 0.
    // The test avoids dividing by zero.
    return intervalMs > 0 ? 1000 / intervalMs : 0;
}

QString TirePressureCaption(const QString &caption, const std::array<double, 4> &limits)
{
    QStringList parts;
    // Three decimals with a point whatever the system's locale, so limits 20, 20.5, 19 and 19 add
    // " (20.000/20.500/19.000/19.000)".
    for (const double v : limits)
        parts.append(QString::number(v, 'f', 3));
    return caption + u" ("_s + parts.join(u'/') + u")"_s;
}

QStringList TirePressurePrompts(bool minimum)
{
    const QString kind = minimum ? u"minimum"_s : u"maximum"_s;
    QStringList prompts;
    // The order of the wheels sets the order of the prompts, so a caller that pairs answers with
    // prompts by position depends on it.
    for (const char16_t *wheel : {u"Front Left", u"Front Right", u"Rear Left", u"Rear Right"})
        prompts.append(u"Enter %1 tire pressure for %2."_s.arg(kind, QString::fromUtf16(wheel)));
    return prompts;
}

int32_t TelemetryRowCar(const SessionModel &model, int32_t row, TelemetryRowOrder order)
{
    int32_t index = -1;
    if (order == TelemetryRowOrder::Rank) {
        // Rank rows start at 1, while the running order below also accepts row 0. A row outside
        // its list leaves the index at -1.
        if (row >= 1 && row < model.OverallScoreboard.length())
            index = model.OverallScoreboard[row].CompetitorIndex;
    } else if (order == TelemetryRowOrder::TrackPosition) {
        if (row >= 0 && row < model.RunningOrderScoreboard.length())
            index = model.RunningOrderScoreboard[row].CompetitorIndex;
    }
    // The scoreboard's index is checked against the live cars, so a result other than -1 can be
    // used directly on LiveCompetitors.
    return index >= 0 && index < model.LiveCompetitors.length() ? index : -1;
}

QStringList TelemetryAuditTexts(const SessionModel &model)
{
    static const QString crlf = u"\r\n"_s;
    QStringList texts;
    for (int32_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        const TCompetitorInfo &car = model.LiveCompetitors[i];
        QString text = u"#"_s + car.Number + u"-"_s + car.FirstName + u" "_s + car.LastName
            + u" "_s + crlf;
        int32_t counted = 0;
        for (int32_t k = 0; k < car.LapList.length(); ++k) {
            const std::shared_ptr<TelemetrySampleList> &list = car.LapList[k].TelemetryList;
            // A lap may have no list at all, so the pointer is tested before its samples are
            // counted.
            const size_t n = list ? list->samples.size() : 0;
            if (n >= 1) {
                ++counted;
                text += u"Lap %1 : %2 records."_s.arg(k).arg(n) + crlf;
            } else {
                text += u"Lap %1 : NO records."_s.arg(k) + crlf;
            }
        }
        // Laps holding 120, 0 and 95 samples give "2/3 laps". The best, current and last laps
        // below have lists of their own and do not enter this count.
        text += u"%1/%2 laps with valid telemetry data."_s.arg(counted).arg(car.LapList.length())
            + crlf;
        text += u"Best Lap: Lap %1"_s.arg(car.FastLap) + samplesEnding(car.BestLap.TelemetryList)
            + crlf;
        text += u"Current Lap: Lap %1"_s.arg(car.CurrentLap)
            + samplesEnding(car.CurrentLapTelemetry) + crlf;
        text += u"Last Lap: Lap %1"_s.arg(car.Laps) + samplesEnding(car.LastLapTelemetry) + crlf;
        texts.append(text);
    }
    return texts;
}

QString TelemetryCopiedText(bool latitude, double value)
{
    // Fifteen significant digits keep the coordinate's precision without showing binary rounding
    // noise, and trailing zeros are dropped.
    return (latitude ? u"Copied Latitude: "_s : u"Copied Longitude: "_s)
        + QString::number(value, 'g', 15) + u" to the clipboard."_s;
}

} // namespace vantrel
