/*
 * Feeds single announcement and message records to their processing functions and checks what they
 * leave in the session info, the announcement list and the status line. The record helpers build a
 * complete record from the fields that matter to a test and fill the others with fixed values.
 * Several tests send records in sequence to the same fixture, so later expectations depend on the
 * state left by earlier ones.
 */
#include "sessionrecordfixture.h"

#include "common/timetext.h"
#include "feed/feedlimits.h"

using namespace Qt::StringLiterals;
using namespace vantrel;
using namespace vantrel::test;

namespace {

// 2026-12-14 11:00:00 UTC.
constexpr int32_t AnnouncedAt = 1797246000;

class Announcement : public SessionRecordFixture
{
protected:
    // Fills in a new announcement (operation N) without an action unless told otherwise. The time
    // is sent in hexadecimal, and the bounds test writes its numbers that way too.
    static QByteArray record(const QByteArray &number, const QByteArray &text,
        const QByteArray &action = "", const QByteArray &operation = "N")
    {
        return feedRecord(
            {"$A", operation, "1", "R1", number, action, "Race Control", hex(AnnouncedAt), text});
    }

    void announce(const QByteArray &text) { ProcessAnnouncement(*context, text); }
    static QString timeText() { return LongTimeText(UnixSecondsToDateTime(AnnouncedAt)); }
};

// The number is the index in the list: number 3 makes it four entries long, and the unused entry 1
// stays empty.
TEST_F(Announcement, NewTextIsAnnouncedOnceAndWatchesThePitLane)
{
    announce(record("3", "Pits are OPEN"));
    EXPECT_EQ(info.PitLaneStatus, u'O');
    EXPECT_EQ(gear.FeedStatusText, u"[3]"_s + timeText() + u"-> Pits are OPEN"_s);
    ASSERT_EQ(model.AnnouncementList.length(), 4);
    EXPECT_EQ(model.AnnouncementList[3].Text, u"Pits are OPEN"_s);
    EXPECT_EQ(model.AnnouncementList[3].Source, u"Race Control"_s);
    EXPECT_DOUBLE_EQ(model.AnnouncementList[3].Time, UnixSecondsToDateTime(AnnouncedAt));
    EXPECT_TRUE(model.AnnouncementList[1].Text.isEmpty());

    // The same number with the same text is no news, so the status line is left empty and does not
    // keep the earlier text.
    announce(record("3", "Pits are OPEN"));
    EXPECT_TRUE(gear.FeedStatusText.isEmpty());

    // Deleting empties the stored text but the status line still quotes it. With the entry empty,
    // the same text counts as new again.
    announce(record("3", "Pits are OPEN", "D"));
    EXPECT_TRUE(model.AnnouncementList[3].Text.isEmpty());
    EXPECT_EQ(gear.FeedStatusText, u"[3]"_s + timeText() + u"-> DELETE Pits are OPEN"_s);
    announce(record("3", "Pits are OPEN"));
    EXPECT_FALSE(gear.FeedStatusText.isEmpty()); // announced again after the deletion

    announce(record("4", "pits are closed", "", "U"));
    EXPECT_EQ(info.PitLaneStatus, u'C');
    announce(record("5", "Pits are open", "", "R")); // other operations do not watch
    EXPECT_EQ(info.PitLaneStatus, u'C');
}

// The highest number is still accepted and makes the list one longer than itself, because entry 0
// counts. FFFFFFFF is -1 as a signed 32-bit number. Both refused records leave the list empty, so
// the check comes before the list grows.
TEST_F(Announcement, NumberIsBounded)
{
    EXPECT_THROW(announce(record(hex(MaxFeedAnnouncementNumber + 1), "far")), FeedRecordError);
    EXPECT_THROW(announce(record("FFFFFFFF", "negative")), FeedRecordError);
    EXPECT_EQ(model.AnnouncementList.length(), 0);
    announce(record(hex(MaxFeedAnnouncementNumber), "last"));
    EXPECT_EQ(model.AnnouncementList.length(), MaxFeedAnnouncementNumber + 1);
}

// A weather text and the readings that differ between the cases; the other expected values are the
// same for both and stand in the test itself.
struct WeatherCase
{
    const char *text;
    double humidity;
    double windSpeed;
    const char *windDirection;
};

class AnnouncedWeather : public Announcement, public testing::WithParamInterface<WeatherCase>
{
};

TEST_P(AnnouncedWeather, IsRead)
{
    const WeatherCase &c = GetParam();
    announce(record("7", c.text));
    EXPECT_DOUBLE_EQ(info.AmbTemp, 78.5) << c.text;
    EXPECT_DOUBLE_EQ(info.TrackTemp, 101.0);
    // The text has only a time of day; the date is that of the announcement. 14:30 is minute 870
    // of 1440, about 0.604 of a day.
    EXPECT_DOUBLE_EQ(info.WeatherTime, day(2026, 12, 14) + (14 * 60 + 30) / 1440.0);
    EXPECT_DOUBLE_EQ(info.Humidity, c.humidity);
    EXPECT_DOUBLE_EQ(info.Pressure, 29.92);
    EXPECT_DOUBLE_EQ(info.WindSpeed, c.windSpeed);
    EXPECT_EQ(info.WindDirection, QString::fromLatin1(c.windDirection));
}

// The pair covers the accepted spellings: time with and without seconds, humidity as 65 or as
// 0.65, which must both give 0.65, and a text with or without further values after the wind.
INSTANTIATE_TEST_SUITE_P(Texts, AnnouncedWeather,
    testing::Values(
        WeatherCase {"TEMP: 78.5, 101, 14:30:00, 65, 29.92, 8 NW, 60, 80", 0.65, 8, "NW"},
        WeatherCase {"TEMP: 78.5, 101, 14:30, 0.65, 29.92, 12 SSE", 0.65, 12, "SSE"}));

// Values are stored one by one from the left. The temperature 70 is therefore already in place
// when the humidity fails, while the pressure behind it keeps its earlier 30.1. The status line is
// also set despite the exception.
TEST_F(Announcement, WeatherValueThatIsNoNumberStopsTheReading)
{
    info.Pressure = 30.1;
    EXPECT_THROW(announce(record("7", "TEMP: 70, 90, 10:00:00, wet, 29.5")), FeedConversionError);
    EXPECT_DOUBLE_EQ(info.AmbTemp, 70.0);
    EXPECT_DOUBLE_EQ(info.Pressure, 30.1);
    EXPECT_FALSE(gear.FeedStatusText.isEmpty());
}

class Message : public SessionRecordFixture
{
protected:
    // Here the time is sent as decimal text, unlike in an announcement, and a test can replace it
    // with something unreadable.
    static QByteArray record(const QByteArray &operation, const QByteArray &kind,
        const QByteArray &text, const QByteArray &time = "1797246000")
    {
        return feedRecord({"$M", operation, "1", "R1", time, "", kind, text});
    }

    int32_t message(const QByteArray &text) { return ProcessMessage(*context, text); }

    // The fallback text tells a maker without a pair from one whose value is empty.
    QString pointsOf(const QString &name) const
    {
        for (const TValuePair &pair : info.Values) {
            if (pair.Name == name)
                return pair.Value.toString();
        }
        return u"(none)"_s;
    }
};

TEST_F(Message, ManufacturerPointsKeepOnePairPerMaker)
{
    EXPECT_EQ(message(record("N", "I", "Manufacturer Points: Arvo 120, Brenn 98")), -1);
    EXPECT_EQ(info.Values.length(), 2);
    EXPECT_EQ(pointsOf(u"Arvo"_s), u"120"_s);
    EXPECT_EQ(pointsOf(u"Brenn"_s), u"98"_s);
    // A message naming one maker replaces that maker's value and leaves the other pair alone, so
    // the count stays at 2.
    EXPECT_EQ(message(record("N", "I", "Manufacturer Points: Brenn 105")), -1);
    EXPECT_EQ(info.Values.length(), 2);
    EXPECT_EQ(pointsOf(u"Arvo"_s), u"120"_s);
    EXPECT_EQ(pointsOf(u"Brenn"_s), u"105"_s);
}

TEST_F(Message, KindsAndOperationsChooseTheLine)
{
    gear.setProtocolVersion("1.5.3");
    const QString at = LongTimeText(UnixSecondsToDateTime(1797246000));
    // Without a text the line falls back to the kind, here P.
    EXPECT_EQ(message(record("R", "P", "")), 5);
    EXPECT_EQ(gear.FeedStatusText, at + u" - P"_s);

    // Operation N shows the session's time of day in brackets, while R shows the time from the
    // record. Spaces around the text are dropped.
    info.TimeOfDayText = u"11:00:05"_s;
    EXPECT_EQ(message(record("N", "X", " Pits are open ")), 5);
    EXPECT_EQ(gear.FeedStatusText, u"[11:00:05] - Pits are open"_s);
    EXPECT_EQ(info.PitLaneStatus, u'O');

    // Operation R shows the text but does not touch the pit lane status, which keeps the O from
    // the message before.
    EXPECT_EQ(message(record("R", "X", "Pits are closed")), 0);
    EXPECT_EQ(gear.FeedStatusText, at + u" - Pits are closed"_s);
    EXPECT_EQ(info.PitLaneStatus, u'O');

    // A time that does not read shows as midnight.
    EXPECT_EQ(message(record("R", "T", "Session resumed", "soon")), 5);
    // -1.0 is a whole number of days, so it has no time-of-day part and prints as midnight.
    EXPECT_EQ(gear.FeedStatusText, LongTimeText(-1.0) + u" - Session resumed"_s);
}

} // namespace
