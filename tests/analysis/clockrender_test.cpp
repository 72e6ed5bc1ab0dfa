/*
 * Checks what a clock label shows for given session data. Most checks come from one table: a case
 * adjusts a baseline snapshot, the clock's fields and the label's look, RenderClock runs once, and
 * the resulting text, caption and, where given, background are compared. Separate tests cover what
 * a single tick cannot show: fields and look that carry over between ticks, colour stages, the
 * transparency conversion, and snapshots taken from a real SessionModel. Fields and look are
 * in-out arguments, so whatever a setup leaves in them counts as the state after the previous
 * tick.
 */
#include "analysis/clocks/clockrender.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrel {
namespace {

// Handed to RenderClock as FormColor, so that a test expecting Form can tell a return to the form
// colour from one of the stage colours.
constexpr TColor Form = 0x123456;

// One tick of one type on a snapshot a case prepares.
struct ClockCase
{
    // Goes into SCOPED_TRACE, so a failure in the shared loop names its case.
    const char *name;
    ClockType type;
    // Runs after the baseline values and the caption marker are set, so it can override them,
    // including the label's old text and background.
    std::function<void(ClockSnapshot &, ClockFields &, ClockLook &)> setup;
    QString text;
    // The default is the same marker the test loop writes into the caption before rendering. A
    // case that leaves this out therefore asserts that the clock does not touch the caption.
    QString caption = QStringLiteral("<unchanged>");
    // Left empty, the background is not compared at all. Set it when the colour is part of what
    // the case proves.
    std::optional<TColor> background {};
};

// Common start for the table and the direct RenderClock tests. With TimeUnit 1 the session's time
// values count in milliseconds, so 3600000 is one hour; members named Seconds stay in seconds.
// View and Live are filled alike because some clocks read one and some the other.
ClockSnapshot baseSnapshot()
{
    ClockSnapshot s;
    s.View.TimeUnit = 1;
    s.View.Decimals = 3;
    s.Live.TimeUnit = 1;
    s.Live.Decimals = 3;
    return s;
}

// The number is what gives a car its identity in these cases; captions and N/A results depend on
// it, so the other fields can stay at their defaults.
ClockCar car(const QString &number)
{
    ClockCar c;
    c.Number = number;
    return c;
}

// Sets the run type on both session infos, so a case need not know which of them its clock reads.
void race(ClockSnapshot &s) { s.View.RunType = s.Live.RunType = QStringLiteral("R"); }

// A race whose leader has 3600 s run and an average lap of 90 s.
void projectedRace(ClockSnapshot &s)
{
    race(s);
    s.View.TrackStatus = QStringLiteral("G");
    // Part of what makes a projection possible: the race cases that leave the count unset show no
    // projected end time.
    s.ViewOrderCount = 3;
    ClockCar leader = car(QStringLiteral("1"));
    leader.ElapsedTime = 3600000;
    s.Leader = leader;
    // In milliseconds like the elapsed time above, so one more lap adds 90 s to a projection.
    s.LeaderAverageLapTime = 90000;
}

// Puts car 7 in the pit 100 s after the start. An entryDateTime of 0 stands for no entry date, and
// the timers then work from PitEntryTime. A date passed in should name the same instant, 46000.0 +
// 100 / 86400, because Live.StartDateTime is 46000.0.
void pitStopped(ClockSnapshot &s, double entryDateTime)
{
    ClockCar c = car(QStringLiteral("7"));
    c.Status = QStringLiteral("In Pit");
    c.HasPitPassage = true;
    c.PitEntryTime = 100000;
    c.PitEntryDateTime = entryDateTime;
    s.Followed = c;
    s.TeamCopy = car(QStringLiteral("7"));
    s.Live.StartTime = 0;
    s.Live.StartDateTime = 46000.0;
}

// Builds the table anew on each call. The setups capture nothing, so the cases do not depend on
// one another or on their order. A new ClockType needs at least one entry here, or
// EveryTypeHasATableCase fails.
std::vector<ClockCase> clockCases()
{
    std::vector<ClockCase> cases;
    // The parameter is a concrete ClockCase so that a braced list can initialise it; trailing
    // members left out take their defaults.
    const auto add = [&](ClockCase c) { cases.push_back(std::move(c)); };

    // The caption's start time is formatted with View.Decimals: 3600000 ms at 0 decimals reads
    // 1:00:00.
    add({"time of day strips decimals", ClockType::TimeOfDay,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.TimeOfDayText = QStringLiteral("14:05:09.123");
             s.View.StartTime = 3600000;
             s.View.Decimals = 0;
         },
         QStringLiteral("14:05:09"), QStringLiteral("Time Of Day: (StartTime:1:00:00)")});
    // Decimals is still 3 here, as the 0.000 in the caption shows, yet the label loses its .456.
    // The cut in the label does not depend on that setting.
    add({"elapsed time coloured by status", ClockType::ElapsedTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.ElapsedText = QStringLiteral("1:02:03.456");
             s.View.TrackStatus = QStringLiteral("Y");
         },
         QStringLiteral("1:02:03"), QStringLiteral("Elapsed Time: (StartTime:0.000)"), Colors::Yellow});
    // Dates count in days, so 90 s is 90 / 86400. Heartbeat minus start gives 90 s, shown as 1:30.
    add({"session time from the heartbeat", ClockType::SessionTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.StartDateTime = 46000.5;
             s.HeartbeatDateTime = 46000.5 + 90.0 / 86400.0;
             s.View.TrackStatus = QStringLiteral("U");
         },
         QStringLiteral("1:30"), QStringLiteral("Session Time: (StartTime:0.000)"), TColor(0xFFFF00)});
    add({"session time before the start", ClockType::SessionTime, [](ClockSnapshot &, ClockFields &, ClockLook &) {},
         QStringLiteral("0"), QStringLiteral("Session Time: (StartTime:0.000)")});
    // With a scheduled duration the clock shows the ready-made text without its decimals. The lap
    // count that can replace it needs a race without a duration, as a later case shows.
    add({"time to go with a duration", ClockType::TimeToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.ScheduledDuration = 3600;
             s.View.TimeToGoText = QStringLiteral("0:45:00.000");
         },
         QStringLiteral("0:45:00"), QStringLiteral("Time To Go")});
    // 5400 s scheduled minus the leader's 3600 s leaves 1800 s, shown as 30:00.000.
    add({"TTG at SF from the leader", ClockType::TTGatSF,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             projectedRace(s);
             s.View.ScheduledDuration = 5400;
         },
         QStringLiteral("30:00.000")});
    // Without a leader there is nothing to compute from, and the text of the previous tick must
    // stay rather than turn blank or N/A.
    add({"TTG at SF without a leader keeps the label", ClockType::TTGatSF,
         [](ClockSnapshot &, ClockFields &, ClockLook &l) { l.Text = QStringLiteral("old"); }, QStringLiteral("old")});
    // The stored total excludes the running period: 100 + (500 - 450) = 150 s, shown as 2:30.
    add({"green running", ClockType::GreenTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.TrackStatus = QStringLiteral("G");
             s.View.GreenTime = 100;
             s.View.ElapsedSeconds = 500;
             s.View.FlagStartTime = 450;
         },
         QStringLiteral("2:30")});
    // The track is green, so yellow is not running and the stored 12 s stand unchanged. The lap
    // part is added because this is a race with yellow laps.
    add({"yellow in a race with laps", ClockType::YellowTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.View.TrackStatus = QStringLiteral("G");
             s.View.YellowTime = 12;
             s.View.YellowLaps = 3;
         },
         QStringLiteral("12 / 3 L")});
    // The half second is cut, not rounded: 61.5 s gives 1:01.
    add({"red not running shows its whole seconds", ClockType::RedTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.View.RedTime = 61.5; }, QStringLiteral("1:01")});
    // A target in elapsed time with no time run yet shows in full: 5400000 ms is 1:30:00.
    add({"elapsed countdown before the start", ClockType::CountdownTo,
         [](ClockSnapshot &, ClockFields &f, ClockLook &) { f.TargetMs = 5400000; }, QStringLiteral("1:30:00")});
    // 10.0 / 24.0 is 10:00:00 as a fraction of a day. The leading asterisk in the time of day must
    // not stop the parsing. Below a minute the overrun is a bare number of seconds with a minus
    // sign.
    add({"countdown five seconds past", ClockType::CountdownTo,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             f.TargetTime = 10.0 / 24.0;
             s.View.TimeOfDayText = QStringLiteral("*10:00:05");
         },
         QStringLiteral("-5")});
    // 10:01:05 is 65 s past the 10:00:00 target; from a minute on, the minutes appear after the
    // sign.
    add({"countdown a minute later", ClockType::CountDownFrom,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             f.TargetTime = 10.0 / 24.0;
             s.View.TimeOfDayText = QStringLiteral("10:01:05");
         },
         QStringLiteral("-1:05")});
    // The target carries a day as well as a time, while the time of day is text without a date.
    // The day 46000 has to come from the session start, giving 11:00 minus 10:30 on the same day;
    // without it the two would lie 46000 days apart.
    add({"countdown to a date uses the session date", ClockType::CountdownTo,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             f.TargetTime = 46000.0 + 11.0 / 24.0;
             s.View.StartDateTime = 46000.0 + 9.0 / 24.0;
             s.View.TimeOfDayText = QStringLiteral("10:30:00");
         },
         QStringLiteral("30:00")});
    add({"countdown with an unreadable time keeps the label", ClockType::CountdownTo,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &l) {
             f.TargetTime = 0.5;
             s.View.TimeOfDayText = QStringLiteral("soon");
             l.Text = QStringLiteral("old");
         },
         QStringLiteral("old")});
    // The penalty ends at 10:04:00, 240 s after 10:00:00, so at 10:01:00 three minutes are left.
    add({"penalty before its end is red", ClockType::PenaltyClock,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             f.TargetTime = 10.0 / 24.0 + 240.0 / 86400.0;
             s.View.TimeOfDayText = QStringLiteral("10:01:00");
         },
         QStringLiteral("3:00"), QStringLiteral("<unchanged>"), Colors::Red});
    // Once the end has passed, the colour flips while the clock keeps counting into the negative.
    add({"penalty served is lime", ClockType::PenaltyClock,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             f.TargetTime = 10.0 / 24.0;
             s.View.TimeOfDayText = QStringLiteral("10:00:07");
         },
         QStringLiteral("-7"), QStringLiteral("<unchanged>"), Colors::Lime});
    // The running green adds up to 100 + 50 = 150 s. The limit is TargetMs plus the guaranteed
    // time, 50 + 120 = 170 s, so 20 s are left.
    add({"guaranteed green left", ClockType::GuaranteedGreenTime,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             s.View.TrackStatus = QStringLiteral("G");
             s.View.GreenTime = 100;
             s.View.ElapsedSeconds = 500;
             s.View.FlagStartTime = 450;
             f.TargetMs = 50000;
             f.GuaranteedGreen = 120000;
         },
         QStringLiteral("20")});
    // No flag is set, so the stored 200 s count as they are. They exceed the guaranteed 120 s by
    // 80 s, and the surplus gets a plus sign instead of a minus.
    add({"guaranteed green beyond shows plus", ClockType::GuaranteedGreenTime,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             s.View.GreenTime = 200;
             f.GuaranteedGreen = 120000;
         },
         QStringLiteral("+1:20")});
    // Zero readings are left out altogether. 13.5 / 24.0 is 13:30 as a fraction of the day.
    add({"weather with all zero shows only the time", ClockType::Weather,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.View.WeatherTime = 46000.0 + 13.5 / 24.0; },
         QStringLiteral("@ 13:30:00")});
    // Humidity is stored as a fraction, so 0.5 reads 50%. No weather time is set, so the part with
    // the @ is missing.
    add({"weather imperial parts", ClockType::Weather,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.AmbTemp = 77;
             s.View.Humidity = 0.5;
             s.View.WindSpeed = 10;
             s.View.WindDirection = QStringLiteral("NW");
         },
         QStringLiteral("Ambient: 77\u00BAF Humidity: 50% Wind: 10mph NW")});
    // The reading arrives in Fahrenheit and is converted for display: 212 becomes 100. The
    // trailing space belongs to the expected text, as nothing follows the track part.
    add({"weather metric converts", ClockType::Weather,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.Metric = true;
             s.View.TrackTemp = 212;
         },
         QStringLiteral("Track: 100\u00BAC ")});
    add({"current/total laps in a lap race", ClockType::CurrentTotalLaps,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.View.LeaderCurrentLap = 12;
             s.View.RaceLaps = 50;
         },
         QStringLiteral("12 / 50")});
    // In a cold race both halves come from the leader's order value, so neither the current lap
    // nor the race distance has to be set.
    add({"current/total laps cold takes the order's value", ClockType::CurrentTotalLaps,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.View.TrackStatus = QStringLiteral("C");
             s.ViewOrderCount = 2;
             s.LeaderOrderValue = 48;
         },
         QStringLiteral("48 / 48")});
    // The first number is the running lap; the total is laps done plus laps to go, 30 + 10 = 40.
    add({"team current/total laps", ClockType::TeamCurrentTotalLaps,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             ClockCar c = car(QStringLiteral("7"));
             c.LapsToGo = 10;
             c.Laps = 30;
             c.RunningLap = 31;
             s.TeamInField = c;
             s.TeamCopy = c;
         },
         QStringLiteral("31 / 40")});
    // The optional holds a car here, but one without a number, and that alone must give N/A.
    add({"team current/total without a number", ClockType::TeamCurrentTotalLaps,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.TeamInField = ClockCar {}; }, QStringLiteral("N/A")});
    add({"biometric without car 37", ClockType::BioMetric, [](ClockSnapshot &, ClockFields &, ClockLook &) {},
         QStringLiteral("N/A")});
    // The three readings are shown with one decimal, so whole values gain a .0.
    add({"biometric of car 37", ClockType::BioMetric,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             ClockCar c = car(QStringLiteral("37"));
             c.HeartRate = 150;
             c.RespirationRate = 30;
             c.SkinTemp = 36.6;
             s.BioCar = c;
         },
         QStringLiteral("HR:150.0 RR:30.0 SkinTemp:36.6")});
    // The look holds the previous tick: 9:00 on lime, a colour that does not belong to the yellow
    // flag. On the change the old text has to move into the caption before the new time, 700 - 640
    // = 60 s, replaces it.
    add({"current flag time on a new flag", ClockType::CurrentFlagTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &l) {
             s.View.TrackStatus = QStringLiteral("Y");
             s.View.ElapsedSeconds = 700;
             s.View.FlagStartTime = 640;
             l.Text = QStringLiteral("9:00");
             l.Background = Colors::Lime;
         },
         QStringLiteral("1:00"), QStringLiteral("Previous Flag Time: 9:00"), Colors::Yellow});
    // The colour is that of the earlier, finished period, not of the current green. The values lie
    // 30 s apart and the expected text is 31, so a plain difference would not pass.
    add({"previous flag time of two periods", ClockType::PreviousFlagTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.FlagPeriods = {{QStringLiteral("Y"), 60000}, {QStringLiteral("G"), 90000}};
         },
         QStringLiteral("31"), QStringLiteral("Previous Flag Time"), Colors::Yellow});
    add({"previous flag time of one period", ClockType::PreviousFlagTime,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.FlagPeriods = {{QStringLiteral("G"), 0}}; },
         QStringLiteral("N/A"), QStringLiteral("Previous Flag Time")});
    // The car's last crossing is in milliseconds and the session clock in seconds: 465 - 400 = 65
    // s.
    add({"lap timer since the line", ClockType::LapTimer,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.ElapsedTime = 400000;
             s.View.ElapsedSeconds = 465;
         },
         QStringLiteral("1:05")});
    add({"lap timer without team car", ClockType::LapTimer, [](ClockSnapshot &, ClockFields &, ClockLook &) {},
         QStringLiteral("N/A")});
    // Aims at the leader's fastest lap: crossing at 400 s plus 90 s gives 490 s, and at 460 s
    // there are 30 s left.
    add({"P1 lap countdown", ClockType::LapCountDownTimer,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.BestOrderHasP1 = true;
             s.Leader = car(QStringLiteral("1"));
             s.Leader->FastTime = 90000;
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.ElapsedTime = 400000;
             s.View.ElapsedSeconds = 460;
         },
         QStringLiteral("30")});
    // A team car is present, so it is the missing P1 in the best order that leaves the label
    // alone.
    add({"P1 lap countdown without a best order keeps the label", ClockType::LapCountDownTimer,
         [](ClockSnapshot &s, ClockFields &, ClockLook &l) {
             s.TeamCopy = car(QStringLiteral("7"));
             l.Text = QStringLiteral("old");
         },
         QStringLiteral("old")});
    // Aims at the team car's own fastest lap instead of the leader's: 400 + 90 = 490 s, passed 10
    // s ago.
    add({"best lap countdown passed", ClockType::BestLapCountdownTimer,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.FastTime = 90000;
             s.TeamCopy.ElapsedTime = 400000;
             s.View.ElapsedSeconds = 500;
         },
         QStringLiteral("-10")});
    add({"total passes", ClockType::TotalPasses, [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.TotalPasses = 42; },
         QStringLiteral("42")});
    // Entries are joined by CR LF, with no line break after the last one.
    add({"manufacturer points", ClockType::ManufacturerPoints,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.ManufacturerPoints = {{QStringLiteral("A"), QStringLiteral("10")}, {QStringLiteral("B"), QStringLiteral("8")}};
         },
         QStringLiteral("A: 10\r\nB: 8")});
    add({"track car without team car", ClockType::TrackCar, [](ClockSnapshot &, ClockFields &, ClockLook &) {},
         QStringLiteral("N/A"), QStringLiteral("Team Car Not Selected.")});
    // The distance is rounded to one decimal, 1234.56 to 1234.6.
    add({"track car", ClockType::TrackCar,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.TeamCopy = car(QStringLiteral("7"));
             ClockCar c = car(QStringLiteral("7"));
             c.ProjectedDistance = 1234.56;
             c.CurrentSectionName = QStringLiteral("S2");
             c.LastLineName = QStringLiteral("T1");
             s.TeamInField = c;
         },
         QStringLiteral("1234.6"), QStringLiteral("Car #7 Current Section:S2 LastLine:T1")});
    // Both cars gained five places, 9 to 4 and 10 to 5. The earlier one in Field has to win, so
    // the search may replace its choice just for a larger gain, not for an equal one.
    add({"most improved keeps the first of equal gains", ClockType::MostImproved,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             ClockCar a = car(QStringLiteral("3"));
             a.StartPosition = 9;
             a.Rank = 4;
             ClockCar b = car(QStringLiteral("8"));
             b.StartPosition = 10;
             b.Rank = 5;
             s.Field = {a, b};
         },
         QStringLiteral("#3 (+5, P4)"), QStringLiteral("Most Improved: #3 (+5, P4)")});
    // No run type is set, so the same clock falls back to the leader's fastest lap, with the
    // session's three decimals.
    add({"most improved outside races is the best lap", ClockType::MostImproved,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.Leader = car(QStringLiteral("1"));
             s.Leader->Rank = 1;
             s.Leader->FastTime = 90123;
         },
         QStringLiteral("P1 #1 (1:30.123)"), QStringLiteral("Best Lap: P1 #1 (1:30.123)")});
    // The amount to add is 10.0 gal. At 0.5 gal/s that takes 20 s, and the 15 s stop time is added
    // to it for 35 s.
    add({"fueling", ClockType::Fueling,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.CumulativeFuel = 10;
             s.TeamCopy.FuelCapacity = 18.5;
             s.PitStopTime = 15000;
             s.FuelFlowRate = 0.5;
         },
         QStringLiteral("ADD: 10.0 gal (20.0s + 15.0s = 35.0s)"),
         QStringLiteral("Fueling: ADD: 10.0 gal (20.0s + 15.0s = 35.0s)")});
    // The 30 gal used exceed the 10 gal tank, so the amount is capped at 10 gal, which is 37.9 L.
    // With no flow rate set there is nothing to divide by, and the stop time stands alone.
    add({"fueling without a flow rate shows the stop time", ClockType::Fueling,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.Live.Metric = true;
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.CumulativeFuel = 30;
             s.TeamCopy.FuelCapacity = 10;
             s.PitStopTime = 15000;
         },
         QStringLiteral("ADD: 37.9 L (15.0s)"), QStringLiteral("Fueling: ADD: 37.9 L (15.0s)")});
    // This clock and the next two read Live rather than View; the session name is held in Title
    // and the track name in Title2.
    add({"event, session and track names", ClockType::EventName,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.Live.EventName = QStringLiteral("Grand Prix"); },
         QStringLiteral("Grand Prix")});
    add({"session name", ClockType::SessionName,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.Live.Title = QStringLiteral("Race 1"); },
         QStringLiteral("Race 1")});
    add({"track name", ClockType::TrackName,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.Live.Title2 = QStringLiteral("Oval"); },
         QStringLiteral("Oval")});
    // Elapsed time is added to the start before the day is taken: 45658.9 + 0.2 = 45659.1, which
    // is past midnight and so January 2.
    add({"date", ClockType::Date,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.Live.StartDateTime = 45658.9; // 2025-01-01, late evening
             s.Live.ElapsedSeconds = 0.2 * 86400;
         },
         QStringLiteral("Jan 2 2025")});
    // Entry at 100 s and a session clock at 112 s give 12 s in the lane.
    add({"pit timer in the pit counts since entry", ClockType::PitTimer,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             pitStopped(s, 0);
             s.Live.ElapsedSeconds = 112;
         },
         QStringLiteral("12"), QStringLiteral("Pit Lane Timer for Car #7")});
    // Once the car has left the pit, the finished lane time replaces the running count. It is
    // rounded to ResultsPrecision, not to Decimals: 23.456 at one decimal is 23.5.
    add({"pit timer after the stop shows the lane time", ClockType::PitTimer,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             pitStopped(s, 0);
             s.Followed->Status = QStringLiteral("On Track");
             s.Followed->PitLaneTime = 23456;
             s.ResultsPrecision = 1;
         },
         QStringLiteral("23.5"), QStringLiteral("Pit Lane Timer for Car #7")});
    // No car is found, so the caption has to take its number from the clock's fields.
    add({"pit timer of an unknown car", ClockType::PitTimer,
         [](ClockSnapshot &, ClockFields &f, ClockLook &) { f.FollowNumber = QStringLiteral("99"); },
         QStringLiteral("N/A"), QStringLiteral("Pit Lane Timer for Car #99")});
    // 20 laps of 90 s are 1800 s; with the leader's 3600 s the race lasts 5400 s, or 1:30:00. The
    // caption adds the start at 10:00:00 and 600 s of red, giving 11:40:00. Decimals affects just
    // the average lap, 1:30.0.
    add({"laps to go projects the end of race", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             projectedRace(s);
             s.View.LapsToGo = 20;
             s.View.StartTime = 36000000;
             s.View.RedTime = 600;
             s.View.Decimals = 1;
         },
         QStringLiteral("20L = 1:30:00.000"), QStringLiteral("End Of Race: 11:40:00.000 using 1:30.0")});
    // The projected 19 laps are capped at what the race distance leaves the leader, 50 - 32 = 18.
    // That gives 3600 + 18 * 90 = 5220 s, or 1:27:00. The caption shows the same time because the
    // start is 0 and the 600 s of red are not added on this path.
    add({"laps to go uses the capped projection without red time", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             projectedRace(s);
             s.View.LapsToGo = 20;
             s.ProjectedLapsToGo = 19;
             s.View.RaceLaps = 50;
             s.Leader->Laps = 32;
             s.View.RedTime = 600;
             s.View.Decimals = 0;
         },
         QStringLiteral("18L = 1:27:00.000"), QStringLiteral("End Of Race: 1:27:00.000 using 1:30")});
    // 99999 lies above the limit and so counts as no laps left. With neither a projection nor a
    // duration, the time part is dropped.
    add({"laps to go above 65000 counts as 0", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.View.LapsToGo = 99999;
         },
         QStringLiteral("0L"), QStringLiteral("Laps To Go")});
    // Nothing is set up to project from, so the scheduled 3600 s fill the time part.
    add({"laps to go without projection shows the duration", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.View.LapsToGo = 12;
             s.View.ScheduledDuration = 3600;
         },
         QStringLiteral("12L = 1:00:00.000"), QStringLiteral("Laps To Go")});
    // The checkered flag wins over the three laps left and the ready projection. The background
    // changes from the old lime to the clock's user colour.
    add({"checkered race", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &l) {
             projectedRace(s);
             s.View.TrackStatus = QStringLiteral("K");
             s.View.LapsToGo = 3;
             f.UserColor = Colors::Blue;
             l.Background = Colors::Lime;
         },
         QStringLiteral("CHECKERED"), QStringLiteral("Laps To Go"), Colors::Blue});
    // The cold status wins over a projection that is otherwise ready, and the plain caption is
    // still written.
    add({"cold race empties the label", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             projectedRace(s);
             s.View.TrackStatus = QStringLiteral("C");
         },
         QString(), QStringLiteral("Laps To Go")});
    // Outside races the laps come from the remaining time: 600 s at the team car's best of 100 s
    // make 6 laps. The reference section's 20 s come on top, 620 s or 10:20.
    add({"laps possible outside races", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             s.View.RunType = QStringLiteral("P");
             s.View.TrackStatus = QStringLiteral("G");
             s.View.TimeToGoSeconds = 600;
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.FastTime = 100000;
             s.TeamCopy.ReferenceSectionTime = 20000;
         },
         QStringLiteral("6L = 10:20.000"), QStringLiteral("Laps Possible with time remaining")});
    add({"laps to go outside races without anything", ClockType::LapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) { s.View.RunType = QStringLiteral("Q"); },
         QStringLiteral("N/A"), QStringLiteral("Laps To Go")});
    // With race laps but no scheduled duration there is no time to count down, so this clock
    // switches to the laps-to-go text and caption.
    add({"time to go of a lap race without duration counts laps", ClockType::TimeToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.Live.RaceLaps = 30;
             s.View.LapsToGo = 5;
         },
         QStringLiteral("5L"), QStringLiteral("Laps To Go")});
    // The override beats the rolling average: 1000 + 10 * 100 = 2000 s, or 33:20, where 95 s laps
    // would give 32:30. HideBorders keeps the caption from being written.
    add({"team laps to go with the override", ClockType::TeamLapsToGo,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             race(s);
             s.ViewOrderCount = 3;
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.LapsToGo = 10;
             s.TeamCopy.ElapsedTime = 1000000;
             s.TeamCopy.RollingAverage = 95000;
             s.TeamCopy.AverageLapOverride = 100000;
             f.HideBorders = true;
         },
         QStringLiteral("10L = 33:20.000")});
    // Same sum as above, but with borders the caption is written and says that the override was
    // used. Decimals 0 shortens the lap time to 1:40 and leaves the projected times at three
    // decimals.
    add({"team laps to go caption names the override", ClockType::TeamLapsToGo,
         [](ClockSnapshot &s, ClockFields &, ClockLook &) {
             race(s);
             s.ViewOrderCount = 3;
             s.View.Decimals = 0;
             s.TeamCopy = car(QStringLiteral("7"));
             s.TeamCopy.LapsToGo = 10;
             s.TeamCopy.ElapsedTime = 1000000;
             s.TeamCopy.AverageLapOverride = 100000;
         },
         QStringLiteral("10L = 33:20.000"), QStringLiteral("Team End Of Race: 33:20.000 using OVERRIDE 1:40")});
    // The car may leave its box at entry plus required time minus the drive out: 100 + 30 - 10 =
    // 120 s. With 1.1 s left the user colour still shows.
    add({"pit launch waits", ClockType::PitLaunchTimer,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             pitStopped(s, 0);
             f.MinRequiredPitTime = 30000;
             f.BoxToOutTime = 10000;
             f.UserColor = Colors::Silver;
             s.Live.ElapsedSeconds = 118.9; // 1.1 s before the release at 120 s
         },
         QStringLiteral("1"), QStringLiteral("Leave Pit Box Timer for Car #7, Pit Time:30, Box To Out:10"),
         Colors::Silver});
    // With 0.9 s left the label is already lime. The text still reads 1 because the remaining time
    // is rounded, not cut. Together with the case above this brackets the switch at about one
    // second.
    add({"pit launch turns lime a second early without entry date", ClockType::PitLaunchTimer,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             pitStopped(s, 0);
             f.MinRequiredPitTime = 30000;
             f.BoxToOutTime = 10000;
             s.Live.ElapsedSeconds = 119.1;
         },
         QStringLiteral("1"), QStringLiteral("Leave Pit Box Timer for Car #7, Pit Time:30, Box To Out:10"),
         Colors::Lime});
    // The entry date names the same instant, 100 s after the start, so 0.9 s are left just as
    // before. With a date the switch to lime comes later, hence the user colour is expected.
    add({"pit launch with entry date waits at 0.9 s", ClockType::PitLaunchTimer,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             pitStopped(s, 46000.0 + 100.0 / 86400.0);
             f.MinRequiredPitTime = 30000;
             f.BoxToOutTime = 10000;
             f.UserColor = Colors::Silver;
             s.Live.ElapsedSeconds = 119.1;
         },
         QStringLiteral("1"), QStringLiteral("Leave Pit Box Timer for Car #7, Pit Time:30, Box To Out:10"),
         Colors::Silver});
    // 0.4 s left rounds to 0 and is within the later limit. This case and the one above hold that
    // limit between 0.4 and 0.9 s.
    add({"pit launch with entry date lime at 0.4 s", ClockType::PitLaunchTimer,
         [](ClockSnapshot &s, ClockFields &f, ClockLook &) {
             pitStopped(s, 46000.0 + 100.0 / 86400.0);
             f.MinRequiredPitTime = 30000;
             f.BoxToOutTime = 10000;
             s.Live.ElapsedSeconds = 119.6;
         },
         QStringLiteral("0"), QStringLiteral("Leave Pit Box Timer for Car #7, Pit Time:30, Box To Out:10"),
         Colors::Lime});
    // With no followed car the label gets the user colour and the caption stays untouched.
    add({"pit launch outside the pit", ClockType::PitLaunchTimer,
         [](ClockSnapshot &, ClockFields &f, ClockLook &) { f.UserColor = Colors::Silver; }, QStringLiteral("N/A"),
         QStringLiteral("<unchanged>"), Colors::Silver});
    return cases;
}

// Gives each case a fresh snapshot, fields and look, so nothing leaks from one case to the next.
// The checks are EXPECT rather than ASSERT, which lets the rest of the table run after a failure.
TEST(ClockRender, EachTypeShowsItsValue)
{
    for (const ClockCase &c : clockCases()) {
        SCOPED_TRACE(c.name);
        ClockSnapshot snap = baseSnapshot();
        ClockFields fields;
        fields.FormColor = Form;
        ClockLook look;
        // Has to come before the setup and match the default in ClockCase, or cases without a
        // caption of their own would fail.
        look.Caption = QStringLiteral("<unchanged>");
        c.setup(snap, fields, look);
        RenderClock(snap, c.type, fields, look);
        EXPECT_EQ(look.Text, c.text);
        EXPECT_EQ(look.Caption, c.caption);
        if (c.background) {
            EXPECT_EQ(look.Background, *c.background);
        }
    }
}

// Guards the table against gaps: a type added to the enum without a case fails here and is named
// in the message. It relies on the enum values running from 0 to ClockTypeCount - 1, since they
// index the vector directly.
TEST(ClockRender, EveryTypeHasATableCase)
{
    std::vector<bool> covered(ClockTypeCount, false);
    for (const ClockCase &c : clockCases())
        covered[int(c.type)] = true;
    for (int i = 0; i < ClockTypeCount; ++i)
        EXPECT_TRUE(covered[i]) << ClockTypeItemName(ClockType(i)).toStdString();
}

// An elapsed-time target turns into a date-time target once the session has
// a start date-time, and then counts on the time of day.
TEST(ClockRender, ElapsedCountdownTurnsIntoDateTarget)
{
    // The same snapshot, fields and look go through three ticks; creating new ones in between
    // would lose the converted target.
    ClockSnapshot snap = baseSnapshot();
    ClockFields fields;
    fields.TargetMs = 5400000;
    ClockLook look;
    RenderClock(snap, ClockType::CountdownTo, fields, look);
    EXPECT_EQ(look.Text, QStringLiteral("1:30:00"));

    // The start is 10:00 on day 46000, set on both session infos to keep them in step.
    snap.Live.StartDateTime = snap.View.StartDateTime = 46000.0 + 10.0 / 24.0;
    RenderClock(snap, ClockType::CountdownTo, fields, look);
    EXPECT_EQ(look.Text, QStringLiteral("1:30:00")); // the converting tick shows nothing new
    // -1 marks the elapsed target as used up, so later ticks go by TargetTime.
    EXPECT_EQ(fields.TargetMs, -1);
    // Start at 10:00 plus 1:30 is 11:30, written as 11.5 / 24. The comparison allows for rounding,
    // as these day fractions are not exact in a double.
    EXPECT_DOUBLE_EQ(fields.TargetTime, 46000.0 + 11.5 / 24.0);

    // Session clock and time of day both move on ten minutes; 11:30 minus 10:10 leaves 1:20:00.
    snap.View.ElapsedSeconds = 600;
    snap.View.TimeOfDayText = QStringLiteral("10:10:00");
    RenderClock(snap, ClockType::CountdownTo, fields, look);
    EXPECT_EQ(look.Text, QStringLiteral("1:20:00"));
}

// Stages entered from lowest to highest: the lowest stage still above the
// value colours the label; at or above every stage the form colour returns.
TEST(ClockRender, CountdownStagesColourTheLabel)
{
    struct StageCase
    {
        int secondsToGo;
        TColor expected;
    };
    // Against stages at 60 and 300 s: 400 is above both, 200 is below 300 alone, and 30 is below
    // both, where the lower stage wins. -10 shows that the red stays after the target has passed.
    const StageCase cases[] = {{400, Form}, {200, Colors::Yellow}, {30, Colors::Red}, {-10, Colors::Red}};
    for (const StageCase &c : cases) {
        SCOPED_TRACE(c.secondsToGo);
        ClockSnapshot snap = baseSnapshot();
        snap.View.TimeOfDayText = QStringLiteral("10:00:00");
        ClockFields fields;
        fields.FormColor = Form;
        // The time of day is fixed at 10:00:00, so the offset added to the target is exactly what
        // the clock has left to count.
        fields.TargetTime = 10.0 / 24.0 + c.secondsToGo / 86400.0;
        fields.ColorStages = {{60, Colors::Red}, {300, Colors::Yellow}};
        ClockLook look;
        RenderClock(snap, ClockType::CountdownTo, fields, look);
        EXPECT_EQ(look.Background, c.expected);
    }
}

TEST(ClockRender, TransparencyPercentToAlpha)
{
    // Plain scaling of 3 percent would give 7.65, so the expected 10 pins special treatment at the
    // low end. The middle value is rounded up, 127.5 to 128.
    EXPECT_EQ(TransparencyToAlpha(3), 10);
    EXPECT_EQ(TransparencyToAlpha(100), 255);
    EXPECT_EQ(TransparencyToAlpha(50), 128);
    // Percentages outside 0 to 100 must give a result that tests false, not a clamped alpha.
    EXPECT_FALSE(TransparencyToAlpha(101));
    EXPECT_FALSE(TransparencyToAlpha(-1));
    EXPECT_EQ(AlphaToTransparency(255), 100);
}

// The snapshot looks the followed car up by number, so a car that enters the
// pit after it was chosen starts the timer, and a number not in the field is
// not added.
TEST(ClockRender, SnapshotFollowsTheCarsCurrentRecord)
{
    SessionModel model;
    // Needed for the passage time below to count in milliseconds.
    model.LiveSessionInfo.TimeUnit = 1;
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    model.LiveCompetitors.append(car);
    model.ViewCompetitors = model.LiveCompetitors;

    ClockFields fields;
    fields.FollowNumber = QStringLiteral("7");
    ClockLook look;
    // The snapshot is taken while the car is in the field but has no pit passage, so the timer has
    // a car to follow and nothing to count.
    RenderClock(TakeClockSnapshot(model, fields.FollowNumber, 0, 0, 3), ClockType::PitTimer, fields, look);
    EXPECT_EQ(look.Text, QStringLiteral("N/A"));

    // Entry takes both the status and an open passage. Both are set on the model after the clock's
    // fields were filled in, so the next snapshot must look up number 7 again to see them.
    model.LiveCompetitors[0].Status = QStringLiteral("In Pit");
    TSectionTimes passage;
    passage.StartTOD = 100000;
    model.LiveCompetitors[0].PitLanePassages.append(passage);
    model.LiveSessionInfo.ElapsedSeconds = 105;
    // A snapshot is a picture of one moment, so a new one is taken after the model has changed.
    // Entry at 100 s and a clock at 105 s give 5.
    RenderClock(TakeClockSnapshot(model, fields.FollowNumber, 0, 0, 3), ClockType::PitTimer, fields, look);
    EXPECT_EQ(look.Text, QStringLiteral("5"));

    // Remembered so that the last check can show that looking up the absent 99 did not append a
    // car.
    const int64_t before = model.LiveCompetitors.length();
    ClockSnapshot bio = TakeClockSnapshot(model, QStringLiteral("99"), 0, 0, 3);
    RenderClock(bio, ClockType::BioMetric, fields, look);
    EXPECT_EQ(look.Text, QStringLiteral("N/A"));
    EXPECT_FALSE(bio.Followed);
    EXPECT_EQ(model.LiveCompetitors.length(), before);
}

} // namespace
} // namespace vantrel
