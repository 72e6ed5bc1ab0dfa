// The telemetry table's columns, refresh rate, captions, audit and row-to-car rule, and the gauge
// windows' car choice, values, colours, transparency and layouts.

#include "analysis/telemetry/telemetrygauges.h"
#include "analysis/telemetry/telemetrytable.h"
#include "model/sessionmodel.h"
#include "model/telemetryreset.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Every character 7 pixels wide: widths follow from the measured text alone.
int32_t sevenPerChar(const QString &text)
{
    return static_cast<int32_t>(text.size()) * 7;
}

QStringList titlesOf(const std::vector<TelemetryColumn> &columns)
{
    QStringList titles;
    for (const TelemetryColumn &c : columns)
        titles.append(c.title);
    return titles;
}

// A field whose overall order is the given cars' order; entry 0 of each order holds no car.
struct TelemetryField
{
    SessionModel model;

    // The overall order starts with only its unused entry 0, so a field without cars still has the
    // list shape that rank 1 is counted from.
    TelemetryField() { model.OverallScoreboard.setLength(1); }

    // Returns the car's index in LiveCompetitors, which the tests compare with the functions'
    // results. A rank of 0 leaves the car in the field but out of the overall order.
    int32_t addCar(const QString &number, const QString &status, int32_t rank = 0)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.FirstName = u"First"_s + number;
        car.LastName = u"Last"_s + number;
        car.Status = status;
        car.Rank = rank;
        const int32_t index = model.LiveCompetitors.length();
        model.LiveCompetitors.append(car);
        if (rank > 0) {
            // The order only grows, so a car with a lower rank added later cannot cut off entries
            // already set. Rank 3 needs length 4 because of entry 0.
            if (model.OverallScoreboard.length() <= rank)
                model.OverallScoreboard.setLength(rank + 1);
            model.OverallScoreboard[rank].CompetitorIndex = index;
        }
        return index;
    }
};

} // namespace

// The same fieldTitles string runs through all the calls, and the function may change it. The
// steps therefore depend on their order: the reset empties the string, and the six-column rebuild
// then starts from that empty string.
TEST(TelemetryTable, ColumnRule)
{
    TelemetryColumnInput input;
    input.columnCount = 5;
    // Column 0 has a saved width within bounds, column 2 one far wider than the 1000 pixel screen,
    // and column 1 none. They come out as 33, as 1000 (cut to the screen width) and as 64 (from
    // the title's own rule).
    std::map<int32_t, int32_t> saved {{0, 33}, {2, 99999}};
    input.savedWidth = [&saved](int32_t column) -> std::optional<int32_t> {
        const auto found = saved.find(column);
        return found == saved.end() ? std::nullopt : std::optional<int32_t>(found->second);
    };
    input.screenWidth = 1000;

    // Settings without "Titles": the default list makes 29 columns, saved widths bounded.
    QString fieldTitles = DefaultTelemetryTitles();
    std::vector<TelemetryColumn> columns = TelemetryTitleColumns(fieldTitles, input, sevenPerChar);
    ASSERT_EQ(columns.size(), 29U);
    EXPECT_EQ(columns[0].width, 33);
    EXPECT_EQ(columns[1].width, 64);
    EXPECT_EQ(columns[2].width, 1000);
    EXPECT_EQ(columns[24].title, u"Freq."_s);

    // Titles from the settings are outside input: trimmed, at most 50.
    QStringList many;
    // The blanks around the titles show the trimming: the fourth entry is " T3 " and comes back as
    // "T3". Seventy titles are enough to go past the limit.
    for (int i = 0; i < 70; ++i)
        many.append(u" T%1 "_s.arg(i));
    fieldTitles = many.join(u',');
    columns = TelemetryTitleColumns(fieldTitles, input, sevenPerChar);
    ASSERT_EQ(columns.size(), 50U);
    EXPECT_EQ(columns[3].title, u"T3"_s);

    // A reset (one column) drops the settings' titles and brings back the short set.
    input.columnCount = 1;
    // fieldTitles still holds the seventy titles here, so a column count of 1 has to win over a
    // filled list.
    columns = TelemetryTitleColumns(fieldTitles, input, sevenPerChar);
    EXPECT_TRUE(fieldTitles.isEmpty());
    EXPECT_EQ(titlesOf(columns).join(u','), u"P,Car,Lat,Long,TOD,Freq."_s);
    // The saved widths of columns 0 and 2 are still on offer, yet these come out as 21 and 94
    // instead of 33 and 1000: a reset ignores saved widths.
    const std::vector<int32_t> widths {21, 21, 94, 94, 89, 31};
    for (size_t i = 0; i < widths.size(); ++i)
        EXPECT_EQ(columns[i].width, widths[i]) << columns[i].title.toStdString();
    // The next rebuild of a six-column table keeps the short set.
    input.columnCount = 6;
    EXPECT_EQ(titlesOf(TelemetryTitleColumns(fieldTitles, input, sevenPerChar)).join(u','),
        u"P,Car,Lat,Long,TOD,Freq."_s);
}

TEST(TelemetryTable, WidthByTitle)
{
    struct Case
    {
        QString title;
        bool tyres;
        int32_t width;
    };
    // "Throttle" is its own eight characters at 7 pixels, 56. Not every width measures the title:
    // "Other" would be 35 that way but gets 31. Tyre columns have width 0, which hides them,
    // unless the tyres flag is on.
    const Case cases[] = {
        {u"P+"_s, false, 21},
        {u"Throttle"_s, false, 56},
        {u"RPM"_s, false, 40},
        {u"P2P"_s, false, 42},
        {u"Alt"_s, false, 66},
        {u"FL"_s, false, 0},
        {u"RRT"_s, false, 0},
        {u"FR"_s, true, 45},
        {u"Other"_s, false, 31},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TelemetryColumnWidth(c.title, c.tyres, sevenPerChar), c.width)
            << c.title.toStdString();
}

TEST(TelemetryTable, RefreshRateAndCaptions)
{
    // The rate is in refreshes per second and the interval in milliseconds: 1000 / 4 is 250, and
    // 1000 / 3 is brought to the whole number 333.
    EXPECT_EQ(TelemetryRefreshInterval(u"4"_s), 250);
    EXPECT_EQ(TelemetryRefreshInterval(u"3"_s), 333);
    // A rate that gives no usable interval yields no value instead of a fallback. "1e12" reads as
    // a number, but its interval would be far below one millisecond.
    for (const QString &bad : {u"0"_s, u"x"_s, u"-2"_s, u""_s, u"nan"_s, u"1e12"_s})
        EXPECT_FALSE(TelemetryRefreshInterval(bad).has_value()) << bad.toStdString();
    EXPECT_EQ(TelemetryRefreshRate(500), 2);

    // The pressures keep the order of the array and get three decimals, so 3.25 is shown as 3.250.
    // In the prompts, index 1 is Front Right and index 2 is Rear Left.
    EXPECT_EQ(TirePressureCaption(u"Minimum Tire Pressure"_s, {1.0, 1.0, 1.0, 1.0}),
        u"Minimum Tire Pressure (1.000/1.000/1.000/1.000)"_s);
    EXPECT_EQ(TirePressureCaption(u"Maximum Tire Pressure"_s, {4.0, 3.25, 2.5, 10.0}),
        u"Maximum Tire Pressure (4.000/3.250/2.500/10.000)"_s);
    EXPECT_EQ(TirePressurePrompts(true).at(2), u"Enter minimum tire pressure for Rear Left."_s);
    EXPECT_EQ(TirePressurePrompts(false).at(1), u"Enter maximum tire pressure for Front Right."_s);
}

TEST(TelemetryTable, AuditTexts)
{
    TelemetryField field;
    field.addCar(u"7"_s, u"Active"_s);
    const int32_t withLaps = field.addCar(u"9"_s, u"Active"_s);
    TCompetitorInfo &car = field.model.LiveCompetitors[withLaps];
    // Three entries, laps 0 to 2. Entry 0 gets no sample list at all, while lap 2 gets an empty
    // one; the audit reports both as having no records.
    car.LapList.setLength(3);
    car.LapList[1].TelemetryList = std::make_shared<TelemetrySampleList>();
    car.LapList[1].TelemetryList->samples.resize(4);
    car.LapList[2].TelemetryList = std::make_shared<TelemetrySampleList>(); // empty: not counted
    car.FastLap = 1;
    // The best lap shares lap 1's list instead of copying it, so the audit finds the same 4
    // records under both.
    car.BestLap.TelemetryList = car.LapList[1].TelemetryList;
    car.CurrentLap = 2;
    car.Laps = 1;
    car.LastLapTelemetry = std::make_shared<TelemetrySampleList>();
    car.LastLapTelemetry->samples.resize(2);

    const QStringList texts = TelemetryAuditTexts(field.model);
    ASSERT_EQ(texts.size(), 2);
    // A car without a lap list still gets its text: the lap lines drop out, the count is 0/0, and
    // the best, current and last lap fall back to lap 0.
    EXPECT_EQ(texts[0],
        u"#7-First7 Last7 \r\n0/0 laps with valid telemetry data.\r\n"
        "Best Lap: Lap 0 : NO records.\r\nCurrent Lap: Lap 0 : NO records.\r\n"
        "Last Lap: Lap 0 : NO records.\r\n"_s);
    // The count is 1/3 because entry 0 is included in the total. The last lap takes its number
    // from Laps but its 2 records from LastLapTelemetry, not the 4 stored with lap 1.
    EXPECT_EQ(texts[1],
        u"#9-First9 Last9 \r\nLap 0 : NO records.\r\nLap 1 : 4 records.\r\n"
        "Lap 2 : NO records.\r\n1/3 laps with valid telemetry data.\r\n"
        "Best Lap: Lap 1 : 4 records.\r\nCurrent Lap: Lap 2 : NO records.\r\n"
        "Last Lap: Lap 1 : 2 records.\r\n"_s);
}

TEST(TelemetryTable, RowToCarAndReset)
{
    TelemetryField field;
    const int32_t a = field.addCar(u"1"_s, u"Active"_s, 1);
    const int32_t b = field.addCar(u"2"_s, u"Active"_s, 2);
    // Unlike the overall order, the running order has no unused entry: row 0 is already a car.
    field.model.RunningOrderScoreboard.setLength(2);
    field.model.RunningOrderScoreboard[0].CompetitorIndex = b;
    field.model.RunningOrderScoreboard[1].CompetitorIndex = 17; // outside the field

    EXPECT_EQ(TelemetryRowCar(field.model, 1, TelemetryRowOrder::Rank), a);
    EXPECT_EQ(TelemetryRowCar(field.model, 2, TelemetryRowOrder::Rank), b);
    // Row 0 is the unused entry and row 3 lies past the end of the order; both give -1, as does a
    // row whose stored index is outside the field.
    EXPECT_EQ(TelemetryRowCar(field.model, 0, TelemetryRowOrder::Rank), -1);
    EXPECT_EQ(TelemetryRowCar(field.model, 3, TelemetryRowOrder::Rank), -1);
    EXPECT_EQ(TelemetryRowCar(field.model, 0, TelemetryRowOrder::TrackPosition), b);
    EXPECT_EQ(TelemetryRowCar(field.model, 1, TelemetryRowOrder::TrackPosition), -1);
    // Row 1 has a car by rank, but the car number order gives -1 for it.
    EXPECT_EQ(TelemetryRowCar(field.model, 1, TelemetryRowOrder::CarNumber), -1);

    // The reference stays bound to the car in the model, so the checks below see what the resets
    // change in place. Adding cars after this point could move the storage under it.
    TTelemetryData &t = field.model.LiveCompetitors[a].Telemetry;
    t.Speed = 180;
    t.RPM = 9000;
    t.GPSLatitude = 39.7;
    t.Int9 = 12;
    t.Int13 = 99;
    t.PushToPassRemain = 40;
    // This reset has to come first: Speed still being 180 shows that only the counters are
    // cleared, which could not be told once the full reset has set Speed to 0.
    ResetTelemetryFrequency(field.model);
    EXPECT_EQ(t.Int9, 0);
    EXPECT_EQ(t.Int13, 0);
    EXPECT_EQ(t.Speed, 180);
    ResetLiveTelemetry(field.model);
    EXPECT_EQ(t.Speed, 0);
    EXPECT_EQ(t.RPM, 0);
    EXPECT_EQ(t.GPSLatitude, 0);
    EXPECT_EQ(t.PushToPassRemain, 40); // push-to-pass is no sample value

    EXPECT_EQ(TelemetryCopiedText(true, 39.25), u"Copied Latitude: 39.25 to the clipboard."_s);
}

TEST(TelemetryGauges, AutoChoiceAndKeys)
{
    TelemetryField field;
    field.addCar(u"1"_s, u"In Pit"_s, 1);
    const int32_t second = field.addCar(u"2"_s, u"Active"_s, 2);
    const int32_t third = field.addCar(u"3"_s, u"Active"_s, 3);
    const int32_t unranked = field.addCar(u"4"_s, u"Active"_s);
    (void)unranked;

    EXPECT_TRUE(IsAutoSwitchNumber(u""_s));
    EXPECT_TRUE(IsAutoSwitchNumber(u"XX"_s));
    EXPECT_FALSE(IsAutoSwitchNumber(u"7"_s));
    EXPECT_EQ(AutoSelectTelemetryCar(field.model), second); // the leader in the pit is skipped

    // The last argument gives the direction: true moves towards the leader, false towards last
    // place.
    EXPECT_EQ(TelemetryKeyTarget(field.model, u"3"_s, false), third); // last place stays
    EXPECT_EQ(TelemetryKeyTarget(field.model, u"1"_s, true), 0); // the leader stays
    EXPECT_EQ(TelemetryKeyTarget(field.model, u"4"_s, false), third); // no rank: last place
    EXPECT_EQ(TelemetryKeyTarget(field.model, u"4"_s, true), 0);
    // The key moves to car 1 although it is in the pit. Stepping goes by place alone, while the
    // automatic choice also looks at the status.
    EXPECT_EQ(TelemetryKeyTarget(field.model, u"2"_s, true), 0);
    EXPECT_EQ(TelemetryKeyTarget(field.model, u"2"_s, false), third);

    TelemetryField empty;
    EXPECT_EQ(AutoSelectTelemetryCar(empty.model), -1);
    EXPECT_EQ(TelemetryKeyTarget(empty.model, u"2"_s, false), -1);
}

TEST(TelemetryGauges, LargeValuesAndColours)
{
    struct Case
    {
        double speed;
        double rpm;
        TColor speedColor;
        TColor rpmColor;
    };
    // The limits themselves belong to the lower band: a speed of 200.0 is still white and 200.5 is
    // lime, and an RPM of 1000.0 is still red and 1000.5 is lime.
    const Case cases[] = {
        {200.0, 1000.0, Colors::White, Colors::Red},
        {200.5, 1000.5, Colors::Lime, Colors::Lime},
        {100.0, 0.0, Colors::Yellow, Colors::Red},
        {50.0, 0.0, Colors::Red, Colors::Red},
    };
    TCompetitorInfo car;
    car.Status = u"Active"_s;
    for (const Case &c : cases) {
        car.Telemetry.Speed = c.speed;
        car.Telemetry.RPM = c.rpm;
        const LargeTelemetryValues v = LargeTelemetryGauges(car);
        EXPECT_EQ(v.speedColor, c.speedColor) << c.speed;
        EXPECT_EQ(v.rpmColor, c.rpmColor) << c.rpm;
    }

    car.Telemetry.Steering = 0.25;
    car.Telemetry.Brake = 12.5;
    car.Telemetry.Throttle = 99.6;
    car.Telemetry.PushToPassRemain = 149.6;
    car.Telemetry.PushToPassEvent = 7;
    LargeTelemetryValues v = LargeTelemetryGauges(car);
    EXPECT_EQ(v.windowColor, Colors::Black);
    // Steering changes its sign for the gauge. Brake and throttle become whole numbers, with 12.5
    // going to the even 12 while 99.6 goes up to 100.
    EXPECT_EQ(v.steering, -0.25);
    EXPECT_EQ(v.brake, 12);
    EXPECT_EQ(v.throttle, 100);
    EXPECT_EQ(v.pushToPass.text, u"150"_s);
    EXPECT_EQ(v.pushToPass.background, Colors::Black);
    car.Telemetry.PushToPassActive = true;
    car.Status = u"In Pit"_s;
    v = LargeTelemetryGauges(car);
    // While push-to-pass is active, the event number goes in front of the rounded remainder, 7 and
    // 150; when inactive, only the remainder is shown.
    EXPECT_EQ(v.pushToPass.text, u"7/150"_s);
    EXPECT_EQ(v.pushToPass.background, Colors::Lime);
    EXPECT_EQ(v.pushToPass.textColor, Colors::Green);
    EXPECT_EQ(v.windowColor, Colors::Blue);
    car.Status = u"Retired"_s;
    EXPECT_EQ(LargeTelemetryGauges(car).windowColor, TelemetryColors::Navy);

    car.Driver = u"A. Driver"_s;
    // The number comes from the second argument, as car.Number is never set here. The lap driver's
    // name goes first, and the car's own names step in when it is empty.
    EXPECT_EQ(TelemetryCaption(car, u"12"_s), u"Telemetry - Car #12 - A. Driver"_s);
    car.Driver.clear();
    car.FirstName = u"Ann"_s;
    car.LastName = u"Lee"_s;
    EXPECT_EQ(TelemetryCaption(car, u"12"_s), u"Telemetry - Car #12 - Ann Lee"_s);
}

TEST(TelemetryGauges, SmallValuesAndColours)
{
    struct Case
    {
        double speed;
        TColor background;
        TColor pen;
    };
    // The bounds at 200 matter here too: 201 is lime on green and exactly 200 is green on lime.
    // The small window has its own colours, as 200 is white in the large one.
    const Case cases[] = {{201, Colors::Lime, Colors::Green}, {200, Colors::Green, Colors::Lime},
        {100, Colors::Lime, Colors::Green}, {50, Colors::Yellow, Colors::Red},
        {5, Colors::Red, Colors::Yellow}};
    TCompetitorInfo car;
    for (const Case &c : cases) {
        car.Telemetry.Speed = c.speed;
        const SmallTelemetryValues v = SmallTelemetryGauges(car);
        EXPECT_EQ(v.speedBackground, c.background) << c.speed;
        EXPECT_EQ(v.speedPen, c.pen) << c.speed;
    }
    car.Telemetry.RPM = 10000;
    car.Telemetry.Steering = -0.333;
    car.Telemetry.Gear = 4.4;
    const SmallTelemetryValues v = SmallTelemetryGauges(car);
    EXPECT_EQ(v.rpmBackground, Colors::Green);
    // Steering is negated and scaled to percent, so -0.333 becomes 33.3 and then 33.
    EXPECT_EQ(v.steering, 33);
    EXPECT_EQ(v.gear, u"4"_s);

    // For an active car the number decides: at 9 the given red comes back, and at 10 it turns
    // black. If the colour given is already black, no value is returned. The pit colour applies at
    // 0 as well, and the status is matched without regard to case.
    EXPECT_EQ(SmallTelemetryWindowColor(u"Active"_s, 9, Colors::Red), Colors::Red);
    EXPECT_EQ(SmallTelemetryWindowColor(u"Active"_s, 10, Colors::Red), Colors::Black);
    EXPECT_EQ(SmallTelemetryWindowColor(u"Active"_s, 10, Colors::Black), std::nullopt);
    EXPECT_EQ(SmallTelemetryWindowColor(u"in pit"_s, 0, Colors::Black), Colors::Blue);
    EXPECT_EQ(SmallTelemetryWindowColor(u""_s, 0, Colors::Black), TelemetryColors::Navy);
}

TEST(TelemetryGauges, Transparency)
{
    const std::optional<TelemetryTransparency> see = TelemetryTransparencyFor(u"-30"_s);
    ASSERT_TRUE(see.has_value());
    EXPECT_TRUE(see->transparentBackground);
    // 30 percent of 255 is 76.5, which leaves 178.5, stored as 179. The minus sign does not enter
    // the alpha; it makes the background transparent.
    EXPECT_EQ(see->alpha, 179);
    EXPECT_TRUE(see->blending);
    const std::optional<TelemetryTransparency> one = TelemetryTransparencyFor(u"1"_s);
    ASSERT_TRUE(one.has_value());
    EXPECT_FALSE(one->transparentBackground);
    EXPECT_EQ(one->alpha, 252);
    EXPECT_FALSE(one->blending);
    EXPECT_EQ(TelemetryTransparencyFor(u"0"_s)->alpha, 255);
    EXPECT_FALSE(TelemetryTransparencyFor(u"x"_s).has_value());
    EXPECT_FALSE(TelemetryTransparencyFor(u"101"_s).has_value());
    // The way back gives a whole percent without the sign: (255 - 179) / 255 is 29.8 percent, so
    // 30, although the setting was -30.
    EXPECT_EQ(TelemetryTransparencyPercent(179), 30);
    EXPECT_EQ(TelemetryTransparencyPercent(255), 0);
}

TEST(TelemetryGauges, Layouts)
{
    // The sizes do not divide evenly, so fractions are cut: a quarter of 201 is 50. The top row
    // fills the width exactly, 76 + 152 + 38 + 38 = 304, while the lower row leaves one pixel
    // between the gear's right edge at 166 and the RPM gauge at 167.
    const SmallTelemetryLayout s = SmallTelemetryGaugeLayout(304, 201);
    EXPECT_EQ(s.car, QRect(0, 0, 76, 50));
    EXPECT_EQ(s.pushToPass, QRect(0, 50, 76, 30));
    EXPECT_EQ(s.steering, QRect(76, 0, 152, 80));
    EXPECT_EQ(s.throttle, QRect(228, 0, 38, 80));
    EXPECT_EQ(s.brake, QRect(266, 0, 38, 80));
    EXPECT_EQ(s.speed, QRect(0, 80, 136, 120));
    EXPECT_EQ(s.gear, QRect(136, 80, 30, 50));
    EXPECT_EQ(s.rpm, QRect(167, 80, 136, 120));
    EXPECT_EQ(s.carFontSize, 25);
    EXPECT_EQ(s.pushToPassFontSize, 15);
    EXPECT_EQ(SmallTelemetrySizeCaption(320, 240), u"w:320 h:240"_s);

    // The rectangles are the controls' places before the layout. The result keeps some of their
    // values, such as the top of 4 and the bar width of 20, and works out the rest from the window
    // and the labels.
    LargeTelemetryLayoutInput in;
    in.width = 389;
    in.height = 325;
    in.windowHeight = 350;
    in.carLabel = QRect(0, 0, 60, 30);
    in.pushToPassLabel = QRect(340, 0, 49, 30);
    in.gear = QRect(170, 200, 50, 40);
    in.steering = QRect(0, 4, 100, 100);
    in.throttle = QRect(0, 4, 20, 100);
    in.brake = QRect(0, 4, 20, 100);
    const LargeTelemetryLayout l = LargeTelemetryGaugeLayout(in);
    EXPECT_EQ(l.labelFontSize, 35);
    // Half of 389 cut to 194 is the side of both round gauges, and 325 - 194 puts their top at
    // 131.
    EXPECT_EQ(l.speed, QRect(0, 131, 194, 194));
    EXPECT_EQ(l.rpm, QRect(194, 131, 194, 194));
    EXPECT_EQ(l.gear, QRect(169, 285, 50, 48));
    EXPECT_EQ(l.steering, QRect(62, 4, 129, 127));
    // The bars stretch from their top at 4 down to the gauges at 131, so they are 127 high.
    // Throttle ends 5 pixels before the push-to-pass label, 340 - 5 - 20 = 315, and brake sits the
    // same distance before throttle, 315 - 5 - 20 = 290.
    EXPECT_EQ(l.throttle, QRect(315, 4, 20, 127));
    EXPECT_EQ(l.brake, QRect(290, 4, 20, 127));
}
