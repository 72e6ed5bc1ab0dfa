#include "bridge/tavrinweatherobjects.h"

#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "common/daynumber.h"
#include "common/timetext.h"
#include "model/sessioninfo.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/tracktemperature.h"

#include <QSqlRecord>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Bridge instants count 100-ns ticks from 1970-01-01, day 25569 of the date-time scale.
constexpr double tavrinWeatherTicksPerDay = 864000000000.0;
constexpr double tavrinWeatherUnixDay = 25569.0;

// The weather values of one object that the session header keeps; members not sent stay out.
struct TavrinWeatherHeader
{
    std::optional<double> messageTime;
    std::optional<double> ambientTemperature;
    std::optional<double> heatIndex;
    std::optional<double> dewPoint;
    std::optional<double> relativeHumidity;
    std::optional<double> barometricPressure;
    std::optional<double> windSpeed;
    std::optional<QString> windDirection;
    std::optional<double> rainToday;

    // Stored as sent, in the feed's weather units, which are the bridge's; the humidity alone
    // comes as a percentage where the header keeps a fraction (48 % as 0.48), as the weather
    // clock, the lap records and the time cards read it.
    void applyTo(TSessionInfo &info) const
    {
        if (messageTime)
            info.WeatherTime = *messageTime;
        if (ambientTemperature)
            info.AmbTemp = *ambientTemperature;
        if (heatIndex)
            info.HeatIndex = *heatIndex;
        if (dewPoint)
            info.DewPoint = *dewPoint;
        if (relativeHumidity)
            info.Humidity = *relativeHumidity / 100.0;
        if (barometricPressure)
            info.Pressure = *barometricPressure;
        if (windSpeed)
            info.WindSpeed = *windSpeed;
        if (windDirection)
            info.WindDirection = *windDirection;
        if (rainToday)
            info.RainToday = *rainToday;
    }
};

const QList<TavrinColumn> &tavrinWeatherColumns()
{
    static const QList<TavrinColumn> columns {{u"Id"_s, TavrinRead::Int64},
        {u"MessageTime"_s, TavrinRead::DateTime}, {u"AmbientTemperature"_s, TavrinRead::Number},
        {u"AmbientTemperatureHigh"_s, TavrinRead::Number},
        {u"AmbientTemperatureLow"_s, TavrinRead::Number}, {u"HeatIndex"_s, TavrinRead::Number},
        {u"DewPoint"_s, TavrinRead::Number}, {u"RelativeHumidity"_s, TavrinRead::Number},
        {u"BarometricPressure"_s, TavrinRead::Number},
        {u"BarometricPressureN3"_s, TavrinRead::Number},
        {u"BarometricPressureStatus"_s, TavrinRead::Number}, {u"WindSpeed"_s, TavrinRead::Number},
        {u"WindDirection"_s, TavrinRead::Text}, {u"RainToday"_s, TavrinRead::Number},
        {u"RainLastHour"_s, TavrinRead::Number}, {u"Location"_s, TavrinRead::Text}};
    return columns;
}

} // namespace

void ApplyTavrinHeartBeat(TSessionInfo &info, int64_t ticks)
{
    const int32_t unit = info.TimeUnit > 0 ? info.TimeUnit : 1;
    const double now = double(ticks) / tavrinWeatherTicksPerDay + tavrinWeatherUnixDay;
    info.TimeOfDay = now;
    info.FeedTOD = TavrinTicksTimeOfDay(ticks, unit);
    info.TimeOfDayText = SecondsToTimeText(double(info.FeedTOD) / 1000.0 / unit, true, 0);
    if (info.StartDateTime > tavrinWeatherUnixDay)
        info.ElapsedSeconds = std::max(0.0, (now - info.StartDateTime) * 86400.0);
    else
        info.ElapsedSeconds = 0;
}

void ProcessWeather(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Weather"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    // The header takes each value as its member is read, so a member that fails leaves the
    // values before it in the header and the row unposted.
    TavrinWeatherHeader header;
    auto readAll = [&] {
        for (const TavrinColumn &column : tavrinWeatherColumns()) {
            const std::optional<QVariant> value = object.read(column);
            if (!value)
                continue;
            const QString &member = column.member;
            if (member == u"MessageTime"_s)
                header.messageTime = value->toDouble();
            else if (member == u"AmbientTemperature"_s)
                header.ambientTemperature = value->toDouble();
            else if (member == u"HeatIndex"_s)
                header.heatIndex = value->toDouble();
            else if (member == u"DewPoint"_s)
                header.dewPoint = value->toDouble();
            else if (member == u"RelativeHumidity"_s)
                header.relativeHumidity = value->toDouble();
            else if (member == u"BarometricPressure"_s)
                header.barometricPressure = value->toDouble();
            else if (member == u"WindSpeed"_s)
                header.windSpeed = value->toDouble();
            else if (member == u"WindDirection"_s)
                header.windDirection = value->toString();
            else if (member == u"RainToday"_s)
                header.rainToday = value->toDouble();
        }
    };
    const bool read = object.reported([&] {
        auto apply = [&] {
            object.modelStep([&](SessionModel &model) { header.applyTo(model.LiveSessionInfo); });
        };
        try {
            readAll();
        } catch (...) {
            apply();
            throw;
        }
        apply();
    });
    if (!read)
        return;
    if (object.writeRow(
            u"Weather"_s, u"Id"_s, [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
            tavrinWeatherColumns()))
        ++module.progress.WeatherCount;
}

void ProcessTrackTemperature(
    TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"TrackTemperature"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    if (!object.writeRow(u"TrackTemperature"_s, u"Id"_s,
            [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
            {{u"Id"_s, TavrinRead::Int64}, {u"LoopId"_s, TavrinRead::Int64},
                {u"LoopName"_s, TavrinRead::Text}, {u"Temperature"_s, TavrinRead::Int64},
                {u"TempFahrenheit"_s, TavrinRead::Int64},
                {u"LastTemperatureTime"_s, TavrinRead::DateTime}}))
        return;

    // The reading is also the sensor of its timing line, as a feed's weather record's line
    // temperatures are: the map shows it, and the session's track temperature, which each lap
    // takes, is the mean of the lines' readings. The row keeps whole degrees, the line the
    // reading as sent.
    std::optional<double> celsius;
    QString loopName;
    std::optional<int64_t> loopId;
    std::optional<double> taken;
    if (!object.reported([&] {
            celsius = object.number(u"Temperature"_s);
            if (!celsius) {
                if (const std::optional<double> fahrenheit = object.number(u"TempFahrenheit"_s))
                    celsius = (*fahrenheit - 32.0) * 5.0 / 9.0;
            }
            loopName = object.text(u"LoopName"_s).value_or(QString());
            loopId = object.int64(u"LoopId"_s);
            taken = object.guardedDateTime(u"LastTemperatureTime"_s);
        })
        || !celsius)
        return;
    if (loopName.isEmpty() && loopId) {
        if (const std::optional<QSqlRecord> loop = TavrinFirstRow(object.bridgeConnection(),
                u"SELECT Name FROM \"Loop\" WHERE Id=?"_s, qint64(*loopId)))
            loopName = loop->value(0).toString();
    }
    if (loopName.isEmpty())
        return;
    const double takenAt = taken.value_or(toDayNumber(module.now()));
    object.modelStep([&](SessionModel &model) {
        const int32_t index = FindOrAddTimeLine(model, loopName, false);
        if (index < 0)
            return;
        TTimeLine &line = model.TrackData.TimeLines[index];
        line.SensorValue = *celsius;
        line.SensorTime = takenAt;
        if (const std::optional<double> mean = MeanLineTemperature(model.TrackData))
            SetSessionTrackTemperature(model.LiveSessionInfo, *mean);
    });
    // The map draws the reading in the picture it keeps of the track: as after a feed's
    // weather record, that picture is drawn again.
    context.work.trackMapRedraw = true;
}

void ProcessHeartBeat(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Heartbeat"_s, json);
    // The clock itself is the gate: a heartbeat without it is no heartbeat.
    if (!object.readsObject() || !object.has(u"TimeOfDay"_s))
        return;
    try {
        const int64_t ticks = *object.int64(u"TimeOfDay"_s);
        object.modelStep(
            [&](SessionModel &model) { ApplyTavrinHeartBeat(model.LiveSessionInfo, ticks); });
    } catch (const std::exception &) {
        // The frame's report, under this handler's own words.
        const QString posting = u"*** ERROR Posting "_s + object.typeWord() + u' ';
        QString line = object.postingFailureLine(module.now());
        if (line.startsWith(posting))
            line = u"*** ERROR processing Heartbeat "_s + line.mid(posting.size());
        module.debugLog().writeLine(line);
        module.debugLog().writeLine(u"> "_s + json + u" <"_s);
    }
}

} // namespace vantrel
