/*
 * Applies two kinds of feed record to the live session: numbered announcements and messages. Both
 * cut the record into fields stored at their field number, decode the texts from Windows-1252 and
 * put the line to show into the gear's FeedStatusText. An announcement is kept in the model's list
 * under its number, and a "TEMP:" text among them also fills the weather values. A message is not
 * kept, but one with manufacturer points updates the session's named values. Either kind can
 * switch the pit lane status.
 */
#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/sessionrecords.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/win1252.h"

#include <QTime>

#include <array>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Case is ignored, and a text with neither phrase leaves the status as it was.
void watchPitLane(TSessionInfo &s, const QString &text)
{
    const QString upper = text.toUpper();
    if (upper.contains(u"PITS ARE OPEN"_s))
        s.PitLaneStatus = u'O';
    else if (upper.contains(u"PITS ARE CLOSED"_s))
        s.PitLaneStatus = u'C';
}

// The next value of a weather text: up to the delimiter (or the end), trimmed. The blank after a
// comma does not end a value that ends at a blank.
QString nextValue(QString &rest, const QString &delimiter)
{
    qsizetype blanks = 0;
    while (blanks < rest.size() && rest.at(blanks).isSpace())
        ++blanks;
    rest.remove(0, blanks);
    return NextField(delimiter, rest).trimmed();
}

double weatherNumber(const QString &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok); // always "." in these texts
    // Callers skip empty values first, so only text that is present but unreadable throws; the
    // message quotes at most 40 characters of it.
    if (!ok)
        throw FeedConversionError(
            "weather value '" + value.left(40).toStdString() + "' is not a number");
    return number;
}

// The weather values of a "TEMP:" announcement; a value that does not read stops the reading
// and the values before it stay.
void applyWeatherText(SessionRecordContext &context, const QString &text)
{
    TSessionInfo &s = context.session().LiveSessionInfo;
    QString rest = text.mid(text.indexOf(u':') + 1);
    const QString comma = u","_s;
    // The values come in a fixed order, so each call must take its part even when it is empty.
    // "TEMP:75,,14:30" sets the air temperature, keeps the old track temperature and still reads
    // 14:30 as the time.
    QString value = nextValue(rest, comma);
    if (!value.isEmpty())
        s.AmbTemp = weatherNumber(value);
    value = nextValue(rest, comma);
    if (!value.isEmpty())
        s.TrackTemp = weatherNumber(value);
    value = nextValue(rest, comma);
    if (!value.isEmpty()) {
        QTime time = QTime::fromString(value, u"h:mm:ss"_s);
        if (!time.isValid())
            time = QTime::fromString(value, u"h:mm"_s);
        if (!time.isValid())
            throw FeedConversionError(
                "weather time '" + value.left(40).toStdString() + "' is not a time");
        // The text has only a time of day, so the day comes from the context's clock: floor drops
        // that clock's own time and the fraction is added. 14:30 is 52200000 ms, or about 0.604 of
        // a day.
        s.WeatherTime = std::floor(context.now()) + time.msecsSinceStartOfDay() / 86400000.0;
    }
    value = nextValue(rest, comma);
    if (!value.isEmpty()) {
        const double humidity = weatherNumber(value);
        // Humidity is kept as a fraction whether it comes as a percentage or not: 45 becomes 0.45,
        // while 0.45 stays. Exactly 1 is not divided, so it means fully humid.
        s.Humidity = humidity > 1 ? humidity / 100.0 : humidity;
    }
    value = nextValue(rest, comma);
    if (!value.isEmpty())
        s.Pressure = weatherNumber(value);
    // Speed and direction share one part between commas: from " 5 NW, 60" the blank ends the speed
    // "5", and the next call takes "NW" up to the comma.
    value = nextValue(rest, u" "_s);
    if (!value.isEmpty())
        s.WindSpeed = weatherNumber(value);
    value = nextValue(rest, comma);
    if (!value.isEmpty())
        s.WindDirection = value;
    value = nextValue(rest, comma);
    if (!value.isEmpty())
        s.DewPoint = weatherNumber(value);
    value = nextValue(rest, comma);
    if (!value.isEmpty())
        s.HeatIndex = weatherNumber(value);
}

} // namespace

void ProcessAnnouncement(SessionRecordContext &context, const QByteArray &record)
{
    std::array<QByteArray, 10> f; // f[1] .. f[9]
    QByteArray rest = record;
    for (size_t i = 1; i < f.size(); ++i)
        f[i] = NextFieldAnsi(FeedSeparator(), rest);

    TTimeGear &gear = context.gear;
    SessionModel &model = context.session();
    const QString text = decodeWindows1252(f[9]);
    // This runs before the number and time are checked, so the status has already changed if one
    // of them makes the record throw below.
    if (f[2] == "N" || f[2] == "U")
        watchPitLane(model.LiveSessionInfo, text);

    // The number becomes a list index and can set the list's length, so it must be in range before
    // the list is touched.
    const int32_t number = static_cast<int32_t>(
        RequireFeedRange(ParseFeedHex(f[5]), 0, MaxFeedAnnouncementNumber, "announcement number"));
    const double time = UnixSecondsToDateTime(ParseFeedHex(f[8]));
    ArrayOfAnnouncements &list = model.AnnouncementList;
    // The list only grows here: number 7 in an empty list makes it 8 long, and lower numbers can
    // still arrive later.
    if (number >= list.length())
        list.setLength(int64_t(number) + 1);
    TAnnouncements &entry = list[number];
    const QString head = u'[' + QString::number(number) + u']' + LongTimeText(time);
    const QString source = decodeWindows1252(f[7]);

    // A deleted announcement keeps its slot, so the others stay at their numbers. With its text
    // cleared, the same text sent again under this number counts as new.
    if (f[6] == "D") {
        entry.Text.clear();
        entry.Source = source;
        entry.Time = time;
        gear.FeedStatusText = head + u"-> DELETE "_s + text;
        return;
    }
    // A text already announced under its number is not announced again.
    if (entry.Text != text)
        gear.FeedStatusText = head + u"-> "_s + text;
    else
        gear.FeedStatusText.clear();
    entry.Source = source;
    entry.Time = time;
    if (text.startsWith(u"TEMP:"_s)) {
        if (entry.Text == text)
            return;
        // Stored before the values are read: if one of them throws, a repeat of the same text
        // returns above instead of failing again.
        entry.Text = text;
        applyWeatherText(context, text);
    } else {
        entry.Text = text;
    }
}

int32_t ProcessMessage(SessionRecordContext &context, const QByteArray &record)
{
    std::array<QByteArray, 9> f; // f[1] .. f[8]
    QByteArray rest = record;
    for (size_t i = 1; i < f.size(); ++i) {
        f[i] = NextFieldAnsi(FeedSeparator(), rest);
        if (i != 1 && i != 5)
            f[i] = f[i].trimmed();
    }
    TTimeGear &gear = context.gear;
    TSessionInfo &s = context.session().LiveSessionInfo;
    const QString kind = decodeWindows1252(f[7]);
    // A message without an eighth field uses the seventh as both its kind and its text.
    const QString text = f[8].isEmpty() ? kind : decodeWindows1252(f[8]);
    double time = -1.0;
    try {
        time = UnixSecondsToDateTime(gear.versionedInteger(f[5]));
    } catch (const FeedConversionError &) {
        // An unreadable time shows as midnight; the message itself still counts.
    }

    if (text.startsWith(u"Manufacturer Points:"_s)) {
        QString points = text.mid(text.indexOf(u':') + 1);
        while (!points.isEmpty()) {
            points = points.trimmed();
            if (points.isEmpty())
                break;
            // A name ends at the first blank and its value at the comma, so " Abc 12, Xyz 9" gives
            // Abc the value 12 and Xyz the value 9. A name already listed gets the new value in
            // place.
            const QString name = NextField(u" "_s, points).trimmed();
            const QString value = NextField(u","_s, points).trimmed();
            int64_t found = -1;
            for (int64_t i = 0; i < s.Values.length(); ++i) {
                if (s.Values[i].Name == name) {
                    found = i;
                    break;
                }
            }
            if (found < 0) {
                // Messages naming ever new makers must not grow the list without end.
                if (s.Values.length() >= MaxFeedValuePairs)
                    throw FeedRecordError(
                        "more than " + std::to_string(MaxFeedValuePairs) + " named values");
                s.Values.append(TValuePair {name, {}});
                found = s.Values.length() - 1;
            }
            s.Values[found].Value = value;
        }
        return TTimeGear::ResultFailed;
    }
    // The kind is tested before field 2, so a message of these kinds never reaches the pit lane
    // check below.
    if (kind == u"P"_s || kind == u"T"_s || kind == u"I"_s) {
        gear.FeedStatusText = LongTimeText(time) + u" - "_s + text;
        return TTimeGear::ResultAnnouncement;
    }
    if (f[2] == "N" || f[2] == "U") {
        // These messages show the session's own time of day, not the time sent in field 5.
        gear.FeedStatusText = u'[' + s.TimeOfDayText + u"] - "_s + text;
        watchPitLane(s, text);
        return TTimeGear::ResultAnnouncement;
    }
    gear.FeedStatusText = LongTimeText(time) + u" - "_s + text;
    return TTimeGear::ResultNone;
}

} // namespace vantrel
