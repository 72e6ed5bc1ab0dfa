/*
 * Takes a weather record apart from the front, one field at a time, so the order of the reads is
 * the record's layout. Head readings go into the live session header as soon as they are read,
 * line temperatures into the timing lines, and their average becomes the track temperature. Only
 * then do the hooks see the header, first for the log and then for the database row. Nothing is
 * rolled back when a later field throws.
 */
#include "feed/weatherrecord.h"

#include "common/daynumber.h"
#include "common/textutils.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/tracktemperature.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A reading that is kept as it was when its field is empty or not hexadecimal.
std::optional<int32_t> reading(const QByteArray &field)
{
    if (field.isEmpty())
        return std::nullopt;
    try {
        return ParseFeedHex(field);
    } catch (const FeedConversionError &) {
        return std::nullopt;
    }
}

// Cuts the next field off rest, trimmed.
QByteArray nextWeatherField(QByteArray &rest)
{
    return TrimFeedBlanks(NextFieldAnsi(FeedSeparator(), rest));
}

} // namespace

// Each point covers 16 steps counted up from its own start: 0 to 15 give N, 64 / 16 = 4 gives E,
// and 255 / 16 = 15 gives NNW, the last entry of the table.
QString WindCompassPoint(int32_t direction)
{
    static const char *const points[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S",
        "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    if (direction < 0 || direction > 255)
        return {};
    return QString::fromLatin1(points[direction / 16]);
}

void ProcessWeather(TTimeGear &gear, const QByteArray &record, const WeatherHooks &hooks)
{
    SessionModel &model = gear.session();
    TSessionInfo &session = model.LiveSessionInfo;
    QByteArray rest = record;
    for (int n = 1; n <= 4; ++n)
        nextWeatherField(rest);
    // Kept as text until a line temperature needs it, so a bad time costs the time stamp and not
    // the whole record.
    const QByteArray timeOfDay = nextWeatherField(rest);
    if (const auto v = reading(nextWeatherField(rest)))
        session.AmbTemp = *v;
    // The feed sends the relative humidity in hundredths of a percent; the header keeps a
    // fraction like every other source of it, the Weather rows a percentage.
    if (const auto v = reading(nextWeatherField(rest)))
        session.Humidity = *v / 10000.0;
    // Sent in hundredths: 2992 is stored as 29.92.
    if (const auto v = reading(nextWeatherField(rest)))
        session.Pressure = *v / 100.0;
    if (const auto v = reading(nextWeatherField(rest)))
        session.WindSpeed = *v;
    const QByteArray wind = nextWeatherField(rest);
    // Unlike the readings above, text that is not hexadecimal throws here. An empty field or a
    // value above 255 keeps the previous direction.
    if (!wind.isEmpty()) {
        const QString point = WindCompassPoint(ParseFeedHex(wind));
        if (!point.isEmpty())
            session.WindDirection = point;
    }
    int32_t pairs = 0;
    // An unreadable count means no pairs, and the field after it is then read as the heat index.
    try {
        pairs = ParseFeedDecimal(nextWeatherField(rest));
    } catch (const FeedConversionError &) {
        pairs = 0;
    }
    // Each pair names a timing line, so a track's worth of lines is the most a record can carry.
    RequireFeedRange(pairs, 0, MaxFeedTimingLines, "line temperature count");

    // A line that this record does not name ends up with 0 rather than with an earlier reading.
    // The count is checked first, so a refused one leaves the old values.
    for (TTimeLine &line : model.TrackData.TimeLines) {
        line.SensorValue = 0;
        line.SensorTime = 0;
    }
    // A TimeUnit below 1 counts as 1, which keeps the divisions below away from zero.
    const double unit = double(session.TimeUnit < 1 ? 1 : session.TimeUnit);
    double sum = 0;
    for (int32_t i = 0; i < pairs; ++i) {
        const QString name = decodeWindows1252(nextWeatherField(rest));
        const QByteArray value = nextWeatherField(rest);
        // Looks the name up without adding it, so that the limit is checked before the model
        // grows.
        if (!name.isEmpty() && FindOrAddTimeLine(model, name, false) < 0)
            RequireFeedTimingLineCount(int64_t(model.TrackData.TimeLines.length()) + 1);
        const int32_t index = FindOrAddTimeLine(model, name, true);
        if (index < 0)
            continue;
        // Taken after the lookup that may add a line, because growing the list can move its
        // elements.
        TTimeLine &line = model.TrackData.TimeLines[index];
        line.SensorValue = ParseFeedHex(value) / 100.0;
        try {
            // Whole day plus the fraction of it: with a unit of 1, a time of 43200000 gives 43200
            // seconds, or 0.5, which is noon today.
            const double today = std::floor(hooks.now ? hooks.now() : localDayNumberNow());
            line.SensorTime = today + ParseFeedHex(timeOfDay) / 1000.0 / unit / 86400.0;
        } catch (const FeedConversionError &) {
            gear.FeedStatusText = u"Error processing Timestamp"_s;
        }
        sum += line.SensorValue;
    }
    // Without pairs the previous track temperature stays.
    if (pairs > 0)
        SetSessionTrackTemperature(session, sum / pairs);
    if (const auto v = reading(nextWeatherField(rest)))
        session.HeatIndex = *v;
    if (const auto v = reading(nextWeatherField(rest)))
        session.DewPoint = *v;

    if (hooks.appendWeatherLog)
        hooks.appendWeatherLog(session, model.TrackData);

    // The log above is written whether or not DatabaseLogging is set; only the table row depends
    // on it.
    if (!gear.session().DatabaseLogging || !hooks.appendWeatherRow)
        return;
    WeatherRow row;
    row.TrackStatus = session.TrackStatus;
    // Falls back to the feed's own time as a bare day fraction, without a date.
    row.TOD = session.TimeOfDay > 0 ? session.TimeOfDay
                                    : double(session.FeedTOD) / 1000.0 / unit / 86400.0;
    row.ElapsedTime = truncTo<int32_t>(session.ElapsedSeconds);
    row.TrackTemp = session.TrackTemp;
    row.AmbientTemp = session.AmbTemp;
    row.Pressure = session.Pressure;
    row.Humidity = session.Humidity * 100.0;
    row.WindSpeed = session.WindSpeed;
    row.WindDirection = session.WindDirection;
    row.DewPoint = session.DewPoint;
    row.HeatIndex = session.HeatIndex;
    hooks.appendWeatherRow(row);
}

void registerWeather(TTimeGear &gear, WeatherHooks hooks)
{
    // The handler owns the hooks but only refers to gear, which must therefore outlive it.
    gear.setHandler('W', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        ProcessWeather(gear, record, hooks);
        return TTimeGear::ResultWeather;
    });
}

} // namespace vantrel
