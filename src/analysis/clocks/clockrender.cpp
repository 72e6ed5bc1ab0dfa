/*
 * Turns one ClockSnapshot into the text, caption and colours of a single clock window. RenderClock
 * picks a branch by ClockType, the render helpers work out the figures, and the results go into a
 * ClockLook the caller passes in. That look is both input and output: a branch that sets nothing
 * leaves the previous text, caption or colour standing, and some branches read the old values
 * first. Times arrive as integer time units, as seconds or as day numbers with a fraction, so each
 * formula converts to one scale before it adds or subtracts. Session data comes from View for most
 * types and from Live for the pit timers, names and date.
 */
#include "analysis/clocks/clockrender.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vantrel {

namespace {

constexpr TColor ClockAqua = 0xFFFF00;

// One row per clock type: the item name and the readable caption, handed out by ClockTypeItemName
// and ClockTypeCaption.
struct TypeName
{
    const char *item;
    const char *caption;
};

// Rows are found by the enum's numeric value, so they must stay in the order of ClockType. The
// array size comes from ClockTypeCount: a type added there without a row here still compiles and
// leaves null pointers at the end.
constexpr TypeName TypeNames[ClockTypeCount] = {
    {"mnuTimeOfDay", "Time Of Day"},
    {"mnuElapsedTime", "Elapsed Time"},
    {"mnuSessionTime", "Session Time"},
    {"mnuTimeToGo", "Time To Go"},
    {"mnuTTGatSF", "TTG @ SF"},
    {"mnuCurrentTotalLaps", "Current/Total Laps"},
    {"mnuTeamCurrentTotalLaps", "Team Current/Total Laps"},
    {"mnuLapsToGo", "Laps To Go"},
    {"mnuTeamLapsToGo", "Team Laps To Go"},
    {"mnuGreenTime", "Green"},
    {"mnuYellowTime", "Yellow"},
    {"mnuRedTime", "Red"},
    {"mnuCountdownTo", "Countdown to ..."},
    {"mnuCountDownFrom", "Count Down from ..."},
    {"mnuPenaltyClock", "Penalty"},
    {"mnuGuaranteedGreenTime", "Guaranteed Green Time"},
    {"mnuWeather", "Weather"},
    {"mnuBioMetric", "BioMetric"},
    {"mnuCurrentFlagTime", "Current Flag Time"},
    {"mnuPreviousFlagTime", "Previous Flag Time"},
    {"mnuLapTimer", "Lap Timer"},
    {"mnuLapCountDownTimer", "P1 Lap Countdown Timer"},
    {"mnuBestLapCountdownTimer", "Best Lap Countdown Timer"},
    {"mnuTotalPasses", "Total Passes"},
    {"mnuManufacturerPoints", "Manufacturer Points"},
    {"mnuTrackCar", "Track Car"},
    {"mnuMostImproved", "Most Improved"},
    {"mnuFueling", "Fueling"},
    {"mnuEventName", "Event Name"},
    {"mnuTrackName", "Track Name"},
    {"mnuSessionName", "Session Name"},
    {"mnuDate", "Date"},
    {"mnuPitTimer", "Pit Timer"},
    {"mnuPitLaunchTimer", "Pit Launch Timer"},
};

// A time unit of 0 is read as 1: a header not yet filled must not divide by 0.
int32_t unitOf(const TSessionInfo &s) { return s.TimeUnit == 0 ? 1 : s.TimeUnit; }
// TimeUnit is the number of time units in a millisecond: with TimeUnit 10, 123450 units become
// 12.345 seconds.
double secsOf(double timeUnits, const TSessionInfo &s) { return timeUnits / 1000.0 / unitOf(s); }

QString compact(double seconds, int decimals) { return SecondsToTimeText(seconds, true, decimals); }

// An empty status gives a null character, which matches none of the status letters tested below,
// so callers need no check for empty text.
QChar statusLetter(const QString &status) { return status.isEmpty() ? QChar() : status.at(0); }

bool isRace(const TSessionInfo &s) { return s.RunType == QLatin1String("R"); }

// Takes out the first star only; a second one stays and is left for the time reader to judge.
QString firstStarRemoved(QString text)
{
    const qsizetype star = text.indexOf(u'*');
    if (star >= 0)
        text.remove(star, 1);
    return text;
}

// A time text read as a fraction of a day; throws on an unreadable text.
double timeOfDayValue(const QString &text)
{
    const auto seconds = ReadTimeText(firstStarRemoved(text).trimmed());
    if (!seconds)
        throw std::runtime_error("unreadable time of day");
    // Scaled to days so that it can be compared with TargetTime: 06:00:00 gives 0.25. Both callers
    // catch the exception and leave the clock's text as it was.
    return *seconds / 86400.0;
}

// The hours, minutes, seconds and milliseconds of the day in |target - now|,
// in seconds.
double dayPartSeconds(double target, double now)
{
    // Whole days are dropped and the sign is lost: a difference of 1.25 days gives 21600 seconds.
    // Callers that need to know whether the target has passed compare the two times themselves.
    const double diff = std::fabs(target - now);
    const double dayMs = std::round((diff - std::floor(diff)) * 86400000.0);
    // A fraction just under one day can round up to 86400000 ms; the remainder turns that into 0
    // instead of a full 24 hours.
    return std::fmod(dayMs, 86400000.0) / 1000.0;
}

// A status without colours of its own leaves the look untouched, so the clock keeps the colours of
// the last known status.
void applyStatusColors(const QString &status, ClockLook &look)
{
    if (const auto colors = TrackStatusColors(status)) {
        look.Background = colors->first;
        look.FontColor = colors->second;
    }
}

QString fixed(double v, int precision, int decimals) { return FixedSecondsText(v, precision, decimals); }

QString startTimeText(const TSessionInfo &s) { return compact(secsOf(s.StartTime, s), s.Decimals); }

// The font colour is recomputed only when the background really changes, so repeated renders leave
// a font colour set elsewhere alone.
void restoreUserColor(const ClockFields &fields, ClockLook &look)
{
    if (look.Background != fields.UserColor) {
        look.Background = fields.UserColor;
        look.FontColor = ContrastingTextColor(look.Background, Colors::Black);
    }
}

void renderFlagTotal(const ClockSnapshot &snap, ClockType type, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    const QChar flag = type == ClockType::YellowTime ? u'Y'
        : type == ClockType::RedTime                 ? u'R'
                                                     : u'G';
    const double seconds = FlagSecondsNow(v, flag);
    QString text = FlagTimeText(seconds);
    // In a race the yellow total also carries the number of yellow laps, as in " / 6 L".
    if (type == ClockType::YellowTime && isRace(v))
        text += QStringLiteral(" / ") + QString::number(v.YellowLaps) + QStringLiteral(" L");
    // The red total is the one flag total that does not pass through StripDecimals.
    look.Text = type == ClockType::RedTime ? text : StripDecimals(text);
}

// Works in two phases. A duration in TargetMs waits for the session to start and is then turned
// into the absolute TargetTime, which later calls count towards. This is the one renderer that
// writes to the clock's fields, so the caller must keep them between calls.
void renderCountdown(const ClockSnapshot &snap, ClockFields &fields, ClockLook &look)
{
    std::optional<double> value;
    try {
        if (fields.TargetMs > 0 && fields.TargetTime == 0) {
            if (snap.Live.StartDateTime > 0) {
                // Start day plus duration in days: 600000 ms is 600 seconds, about 0.00694 of a
                // day. TargetMs becomes -1 so that this branch cannot run again. No value is set
                // on this pass, so the old text and colour stay until the next render.
                fields.TargetTime = snap.Live.StartDateTime + fields.TargetMs / 86400000.0;
                fields.TargetMs = -1;
            } else {
                // Before the start the full duration stands still on the clock, and the colour
                // stages below already apply to it.
                value = fields.TargetMs / 1000.0;
                look.Text = compact(*value, 0);
            }
        } else if (fields.TargetTime > 0) {
            double now = timeOfDayValue(snap.View.TimeOfDayText);
            // A target above 1 carries a day number, so the time of day needs one too before the
            // two can be compared. A target of 1 or less is a bare time of day and is compared as
            // such.
            if (fields.TargetTime > 1) {
                now += std::trunc(snap.View.StartDateTime + snap.View.ElapsedSeconds / 86400.0);
                // With no session date the sum is still a bare fraction, so the target's own day
                // is borrowed. Otherwise a target of 45000.25 seen at 0.5 would count as ahead;
                // with the day added it is six hours past and turns negative.
                if (now < 1)
                    now += std::trunc(fields.TargetTime);
            }
            double v = dayPartSeconds(fields.TargetTime, now);
            if (now > fields.TargetTime)
                v = -v;
            value = v;
            look.Text = compact(v, 0);
        }
    } catch (const std::exception &) {
        // An unreadable time of day keeps the previous text and colour instead of blanking the
        // clock.
        return;
    }
    if (!value || fields.ColorStages.isEmpty())
        return;
    // Assumes stages in ascending StageTime and picks the first one above the value. With stages
    // at 60 and 300 seconds, 30 takes the first colour, 200 the second, and 300 or more falls past
    // the end to FormColor. Negative values, after the target, take the lowest stage as long as
    // its time is not below them.
    qsizetype i = fields.ColorStages.size() - 1;
    while (i >= 0 && fields.ColorStages[i].StageTime > *value)
        --i;
    ++i;
    look.Background = i >= fields.ColorStages.size() ? fields.FormColor : fields.ColorStages[i].StageColor;
}

void renderPenalty(const ClockSnapshot &snap, const ClockFields &fields, ClockLook &look)
{
    try {
        const double now = timeOfDayValue(snap.View.TimeOfDayText);
        // Truncating first makes the clock step on whole seconds; the decimals asked for here are
        // then removed by StripDecimals below.
        QString text = compact(std::trunc(dayPartSeconds(fields.TargetTime, now)), 3);
        // Once the target has passed the clock turns lime and counts on with a minus sign; up to
        // and including the target itself it is red.
        if (now > fields.TargetTime) {
            text.prepend(u'-');
            look.Background = Colors::Lime;
        } else {
            look.Background = Colors::Red;
        }
        look.Text = StripDecimals(text);
    } catch (const std::exception &) {
    }
}

// Shows the green time run since a base mark, or, when an amount is guaranteed, how much of it is
// left. TargetMs is the base mark here and goes through secsOf, so it is in session time units,
// whereas the countdown reads the same field as plain milliseconds.
void renderGuaranteedGreen(const ClockSnapshot &snap, const ClockFields &fields, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    const double base = secsOf(fields.TargetMs, v);
    const double guaranteed = secsOf(fields.GuaranteedGreen, v);
    const bool green = statusLetter(v.TrackStatus) == u'G';
    // GreenTime plus the running flag period so far. It is used only while the status is green;
    // under another flag the current period must not count, and GreenTime stands alone.
    const double runningGreen = v.GreenTime + v.ElapsedSeconds - v.FlagStartTime;
    if (fields.GuaranteedGreen == 0) {
        look.Text = green ? compact(runningGreen - base, 0) : compact(std::nearbyint(v.GreenTime - base), 0);
        return;
    }
    QString text = compact(green ? guaranteed - (runningGreen - base) : guaranteed - (v.GreenTime - base), 0);
    // Time beyond the guarantee comes out negative and is shown with a plus. With 600 seconds
    // guaranteed, a base of 100 and 750 of green so far, the result is -50, shown as 50 seconds
    // over.
    const qsizetype minus = text.indexOf(u'-');
    if (minus >= 0)
        text.replace(minus, 1, u'+');
    look.Text = text;
}

// Weather values are held in Fahrenheit, so the metric display converts them here: 212 gives 100.
QString celsius(double f, int precision) { return fixed((f - 32) * 5 / 9, precision, 0) + QStringLiteral("\u00BAC "); }
QString fahrenheit(double f, int precision) { return fixed(f, precision, 0) + QStringLiteral("\u00BAF "); }

// Builds one line from the readings present. A temperature of exactly 0 counts as missing while
// negative ones are shown; the other readings appear only above 0. Metric affects the display
// alone, by converting inches of mercury to kilopascals and miles to kilometres.
void renderWeather(const ClockSnapshot &snap, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    const bool metric = v.Metric;
    QString text;
    if (v.AmbTemp != 0)
        text += QStringLiteral("Ambient: ") + (metric ? celsius(v.AmbTemp, 3) : fahrenheit(v.AmbTemp, 3));
    if (v.TrackTemp != 0)
        text += QStringLiteral("Track: ") + (metric ? celsius(v.TrackTemp, 3) : fahrenheit(v.TrackTemp, 3));
    if (v.Humidity > 0)
        text += QStringLiteral("Humidity: ") + fixed(v.Humidity * 100, 3, 0) + QStringLiteral("% ");
    if (v.Pressure > 0)
        text += QStringLiteral("Pressure: ")
            + (metric ? fixed(v.Pressure * 3.386389, 4, 2) + QStringLiteral("kpa ") : fixed(v.Pressure, 4, 2) + u' ');
    if (v.WindSpeed > 0)
        text += QStringLiteral("Wind: ")
            + (metric ? fixed(v.WindSpeed * 1.609344, 4, 1) + QStringLiteral("kph ") : fixed(v.WindSpeed, 4, 0) + QStringLiteral("mph "))
            + v.WindDirection;
    if (v.DewPoint > 0)
        text += QStringLiteral(" DewPoint: ") + (metric ? celsius(v.DewPoint, 3) : fahrenheit(v.DewPoint, 3));
    if (v.HeatIndex > 0)
        text += QStringLiteral("HeatIndex: ") + (metric ? celsius(v.HeatIndex, 4) : fahrenheit(v.HeatIndex, 4));
    if (v.WeatherTime > 0) {
        // WeatherTime is in days, so the zone offset in hours is divided by 24: 0.75 with an
        // offset of -5 gives 13:00:00. Taking the floor keeps the fraction positive even when the
        // offset moves the time into the previous day.
        const double day = v.WeatherTime + snap.Live.TimeZoneHours / 24.0;
        const double frac = day - std::floor(day);
        const QTime time = QTime(0, 0).addMSecs(static_cast<int>(std::round(frac * 86400000.0)) % 86400000);
        text += QStringLiteral("@ ") + time.toString(QStringLiteral("hh:mm:ss"));
    }
    look.Text = text;
}

// Laps a car can still start in the time left: trunc((ttg - S) / best) + 1.
int32_t lapsPossible(const TSessionInfo &v, const ClockCar &car)
{
    // Time to go is brought to the car's time units before the division. With 300 seconds left,
    // TimeUnit 1, a section time of 20000 and a best lap of 90000, 280000 / 90000 truncates to 3,
    // and the result is 4.
    return static_cast<int32_t>(
               std::trunc((v.TimeToGoSeconds * 1000.0 * unitOf(v) - car.ReferenceSectionTime) / car.FastTime))
        + 1;
}

// Must hold before lapsPossible is called: it rules out a best lap of 0, by which that function
// would divide, and the statuses C, K and U.
bool lapsPossibleApplies(const TSessionInfo &v, const ClockCar &car)
{
    const QChar letter = statusLetter(v.TrackStatus);
    return car.ReferenceSectionTime > 0 && car.FastTime > 0 && letter != u'C' && letter != u'K' && letter != u'U';
}

// Outside a race this shows the laps the team car can still fit in, falling back to the time to go
// and then to N/A. In a race it projects the leader's finish from the average lap, or shows the
// bare lap count when there is no leader time or average to project with.
void renderLapsToGo(const ClockSnapshot &snap, const ClockFields &fields, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    const ClockCar &team = snap.TeamCopy;
    const QChar letter = statusLetter(v.TrackStatus);
    if (!isRace(v)) {
        if (!team.Number.isEmpty() && lapsPossibleApplies(v, team)) {
            const int32_t laps = lapsPossible(v, team);
            look.Caption = QStringLiteral("Laps Possible with time remaining");
            // The time shown covers those laps plus the section time: 4 laps of 90000 and a
            // section of 20000 give 380 seconds at TimeUnit 1.
            look.Text = QString::number(laps) + QStringLiteral("L = ")
                + compact(secsOf(double(laps) * team.FastTime + team.ReferenceSectionTime, v), 3);
        } else if (v.ScheduledDuration > 0) {
            look.Text = StripDecimals(v.TimeToGoText);
            look.Caption = QStringLiteral("Time To Go");
        } else {
            look.Text = QStringLiteral("N/A");
            look.Caption = QStringLiteral("Laps To Go");
        }
        return;
    }
    int32_t lapsToGo = v.LapsToGo;
    // Counts above 65000 are treated as no count at all. Under status U the full race distance is
    // taken instead of the count from the session.
    if (lapsToGo > 65000 || letter == u'C' || letter == u'K')
        lapsToGo = 0;
    else if (letter == u'U')
        lapsToGo = v.RaceLaps;
    const double average = snap.LeaderAverageLapTime;
    if (snap.Leader && snap.Leader->ElapsedTime > 0 && average > 0) {
        const ClockCar &leader = *snap.Leader;
        int32_t projected = snap.ProjectedLapsToGo;
        // Under C and K there is nothing left to project, so the user's colour comes back and the
        // text is CHECKERED for K and empty for C.
        if (letter == u'C' || letter == u'K') {
            restoreUserColor(fields, look);
            look.Caption = QStringLiteral("Laps To Go");
            look.Text = letter == u'K' ? QStringLiteral("CHECKERED") : QString();
        } else if (lapsToGo > 0 || projected > 0) {
            int32_t n = 0;
            double red = 0;
            // The smaller of the two counts decides, and a projection of 0 or less is ignored.
            // With 20 laps to go and 12 projected, the 12 win; with 30 projected, the 20 do. Red
            // time is added to the end-of-race time only when the lap count decides.
            if (lapsToGo > 0 && (projected <= 0 || projected > lapsToGo)) {
                n = lapsToGo;
                red = v.RedTime;
            } else if (v.RaceLaps > 0) {
                // Caps the projection at the laps the leader still has to run: RaceLaps 100 with
                // 95 done allows 5 at most.
                projected = std::min(projected, v.RaceLaps - leader.Laps);
                n = projected;
            } else {
                // Projected laps without a lap count: the projection itself.
                n = projected;
            }
            const double toFinish = double(n) * average + leader.ElapsedTime;
            look.Text = QString::number(n) + QStringLiteral("L = ") + compact(secsOf(toFinish, v), 3);
            if (!fields.HideBorders)
                look.Caption = QStringLiteral("End Of Race: ")
                    + compact(secsOf(v.StartTime + double(v.TODOffset) + toFinish, v) + red, 3)
                    + QStringLiteral(" using ") + compact(secsOf(average, v), v.Decimals);
        } else {
            // With neither count above 0 only the colour is reset; the text and caption of the
            // last render remain.
            restoreUserColor(fields, look);
        }
        return;
    }
    look.Text = v.ScheduledDuration > 0
        ? QString::number(lapsToGo) + QStringLiteral("L = ") + compact(v.ScheduledDuration, 3)
        : QString::number(lapsToGo) + QStringLiteral("L");
    look.Caption = QStringLiteral("Laps To Go");
}

// The same idea as renderLapsToGo for the team's own car: it uses the car's lap count and average,
// and adds no red time to the projected end.
void renderTeamLapsToGo(const ClockSnapshot &snap, const ClockFields &fields, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    const ClockCar &team = snap.TeamCopy;
    const QChar letter = statusLetter(v.TrackStatus);
    if (!isRace(v)) {
        if (lapsPossibleApplies(v, team)) {
            int32_t laps = lapsPossible(v, team);
            if (laps > 65000)
                laps = 0;
            look.Text = QString::number(laps) + QStringLiteral("L = ")
                + compact(secsOf(double(laps) * team.FastTime + team.ReferenceSectionTime, v), 3);
        } else {
            look.Text = QString::number(team.LapsToGo);
        }
        look.Caption = QStringLiteral("Team Laps To Go");
        return;
    }
    // A projection needs an elapsed time and some average lap, and more than one entry in the view
    // order. Without them the session's lap count is shown next to the scheduled duration.
    if (snap.ViewOrderCount > 1 && team.ElapsedTime > 0 && (team.RollingAverage > 0 || team.AverageLapOverride > 0)) {
        if (team.LapsToGo > 0 || letter == u'C' || letter == u'K' || letter == u'U') {
            // An override average takes precedence over the rolling one, and the caption says so.
            // With 10 laps to go, an override of 95000 and 3600000 elapsed, the finish is at 4550
            // seconds at TimeUnit 1.
            const bool overridden = team.AverageLapOverride > 0;
            const double average = overridden ? team.AverageLapOverride : team.RollingAverage;
            const double toFinish = double(team.LapsToGo) * average + team.ElapsedTime;
            look.Text = QString::number(team.LapsToGo) + QStringLiteral("L = ") + compact(secsOf(toFinish, v), 3);
            if (!fields.HideBorders)
                look.Caption = QStringLiteral("Team End Of Race: ")
                    + compact(secsOf(v.StartTime + double(v.TODOffset) + toFinish, v), 3)
                    + (overridden ? QStringLiteral(" using OVERRIDE ") : QStringLiteral(" using "))
                    + compact(secsOf(average, v), v.Decimals);
        }
        return;
    }
    look.Text = QString::number(v.LapsToGo) + QStringLiteral("L = ") + compact(v.ScheduledDuration, 3);
    look.Caption = QStringLiteral("Team Laps To Go");
}

void renderCurrentTotal(const ClockSnapshot &snap, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    if (!isRace(v)) {
        look.Text = QString::number(v.RaceLaps);
        return;
    }
    int32_t current = v.LeaderCurrentLap;
    const int32_t total = v.RaceLaps;
    const int32_t projected = snap.ProjectedLapsToGo;
    if (v.TrackStatus == QLatin1String("C") && snap.ViewOrderCount > 1) {
        current = snap.LeaderOrderValue;
        // The lap limit applies when no duration is scheduled or when it comes before the
        // projected end: at lap 45 with 8 projected, a total of 50 is reached first and the text
        // is "45 / 50". A leader beyond the total shows the current lap on both sides, except
        // under K.
        look.Text = QString::number(current) + QStringLiteral(" / ") + QString::number(current);
    } else if (total > 0 && (v.ScheduledDuration < 1 || total < current + projected)) {
        const bool toTotal = current < total || statusLetter(v.TrackStatus) == u'K';
        look.Text = QString::number(current) + QStringLiteral(" / ") + QString::number(toTotal ? total : current);
    } else {
        // The current lap is one of the projected laps, hence the minus one: lap 40 with 10
        // projected ends at 49.
        look.Text = QString::number(current) + QStringLiteral(" / ") + QString::number(current + projected - 1);
    }
}

void renderTeamCurrentTotal(const ClockSnapshot &snap, ClockLook &look)
{
    if (!snap.TeamInField)
        return;
    const ClockCar &car = *snap.TeamInField;
    if (car.Number.isEmpty()) {
        look.Text = QStringLiteral("N/A");
        return;
    }
    if (!isRace(snap.View)) {
        look.Text = QString::number(car.RunningLap);
        return;
    }
    if (car.LapsToGo > 0) {
        // The limit uses the laps in TeamCopy, while the total shown below uses the car in the
        // field. With 5 to go and 45 done in both, lap 46 reads "46 / 50" and lap 51 is held at
        // "50 / 50".
        const int32_t total = car.LapsToGo + snap.TeamCopy.Laps;
        look.Text = car.RunningLap > total
            ? QString::number(total) + QStringLiteral(" / ") + QString::number(total)
            : QString::number(car.RunningLap) + QStringLiteral(" / ") + QString::number(car.LapsToGo + car.Laps);
    } else {
        look.Text = QString::number(car.RunningLap) + QStringLiteral(" / ") + QString::number(snap.View.RaceLaps);
    }
}

void renderMostImproved(const ClockSnapshot &snap, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    QString text;
    if (isRace(v)) {
        int64_t best = 0;
        for (const ClockCar &car : snap.Field) {
            // Places gained since the start: from 12th to 4th is 8. As best starts at 0 and the
            // test is strict, a field without gains gives an empty text and the first car in the
            // list wins a tie.
            const int64_t gain = car.StartPosition - car.Rank;
            if (gain > best) {
                best = gain;
                text = u'#' + car.Number + QStringLiteral(" (+") + QString::number(gain) + QStringLiteral(", P")
                    + QString::number(car.Rank) + u')';
            }
        }
        look.Caption = QStringLiteral("Most Improved: ") + text;
    } else {
        if (snap.Leader && snap.Leader->Rank == 1 && snap.Leader->FastTime > 0)
            text = QStringLiteral("P1 #") + snap.Leader->Number + QStringLiteral(" (")
                + compact(secsOf(snap.Leader->FastTime, v), v.Decimals) + u')';
        look.Caption = QStringLiteral("Best Lap: ") + text;
    }
    look.Text = text;
}

// Shows the fuel to add and the time it takes. Without a team car the look stays as it is; outside
// a race the text is cleared.
void renderFueling(const ClockSnapshot &snap, ClockLook &look)
{
    const ClockCar &team = snap.TeamCopy;
    if (team.Number.isEmpty())
        return;
    if (!isRace(snap.View)) {
        look.Text.clear();
        return;
    }
    // No more than the tank holds is added. The amount stays in gallons for the division by the
    // flow rate, and litres are for display only. With 18 gallons, a rate of 2 and a stop of 3
    // seconds, the text adds 9.0s and 3.0s to 12.0s.
    const double amount = std::min(team.CumulativeFuel, team.FuelCapacity);
    const double stop = snap.PitStopTime / double(unitOf(snap.Live)) / 1000.0;
    const double rate = snap.FuelFlowRate;
    const auto f = [](double x) { return fixed(x, 6, 1); };
    const QString shown = snap.Live.Metric ? f(amount * 3.7854118) + QStringLiteral(" L (")
                                           : f(amount) + QStringLiteral(" gal (");
    // Without a flow rate the fuel time is unknown: the stop time alone.
    const QString text = rate > 0
        ? QStringLiteral("ADD: ") + shown + f(amount / rate) + QStringLiteral("s + ") + f(stop) + QStringLiteral("s = ")
            + f(amount / rate + stop) + QStringLiteral("s)")
        : QStringLiteral("ADD: ") + shown + f(stop) + QStringLiteral("s)");
    look.Caption = QStringLiteral("Fueling: ") + text;
    look.Text = text;
}

// The status text alone is not enough: the timers subtract the entry time, so a recorded pit
// passage with an entry above 0 is required too.
bool inPit(const ClockCar &car)
{
    return car.Status == QLatin1String("In Pit") && car.HasPitPassage && car.PitEntryTime > 0;
}

// The clock's own choice of car comes first; without one it follows the team car.
QString followedNumber(const ClockSnapshot &snap, const ClockFields &fields)
{
    return fields.FollowNumber.isEmpty() ? snap.TeamCopy.Number : fields.FollowNumber;
}

// Runs while the car is in the pit lane, then holds the time of the recorded passage; N/A means
// that no car or no passage is known.
void renderPitTimer(const ClockSnapshot &snap, const ClockFields &fields, ClockLook &look)
{
    const TSessionInfo &live = snap.Live;
    look.Caption = QStringLiteral("Pit Lane Timer for Car #") + followedNumber(snap, fields);
    if (!snap.Followed) {
        look.Text = QStringLiteral("N/A");
        return;
    }
    const ClockCar &car = *snap.Followed;
    if (inPit(car)) {
        // Entry is turned into seconds since the session start and taken from the elapsed time.
        // The day-number form is preferred: an entry 0.01 of a day after the start is at 864
        // seconds, so 900 elapsed shows 36. Otherwise the entry in time units is used.
        const double since = car.PitEntryDateTime > 0
            ? live.ElapsedSeconds - (car.PitEntryDateTime - live.StartDateTime) * 86400.0
            : live.ElapsedSeconds - secsOf(double(car.PitEntryTime) - live.StartTime, live);
        look.Text = compact(since, 0);
    } else if (car.HasPitPassage) {
        look.Text = compact(secsOf(car.PitLaneTime, live), std::min(live.Decimals, snap.ResultsPrecision));
    } else {
        look.Text = QStringLiteral("N/A");
    }
}

// Counts down to the moment the car must leave its box so that the whole pit visit meets the
// required minimum.
void renderPitLaunch(const ClockSnapshot &snap, const ClockFields &fields, ClockLook &look)
{
    const TSessionInfo &live = snap.Live;
    if (!snap.Followed || !inPit(*snap.Followed)) {
        look.Text = QStringLiteral("N/A");
        // The background may still be lime from the last stop, so it is reset as soon as the car
        // is not in the pit.
        look.Background = fields.UserColor;
        return;
    }
    const ClockCar &car = *snap.Followed;
    look.Caption = QStringLiteral("Leave Pit Box Timer for Car #") + car.Number + QStringLiteral(", Pit Time:")
        + compact(secsOf(fields.MinRequiredPitTime, live), 0) + QStringLiteral(", Box To Out:")
        + compact(secsOf(fields.BoxToOutTime, live), 0);
    // Time from pit entry to leaving the box, in time units. A minimum of 60000 less 8000 from box
    // to exit is 52 seconds at TimeUnit 1; with entry at 1000 seconds and 1030 elapsed, 22 remain.
    const double margin = double(fields.MinRequiredPitTime) - fields.BoxToOutTime;
    double remaining = 0;
    double threshold = 1.0;
    if (car.PitEntryDateTime > 0) {
        remaining = (car.PitEntryDateTime - live.StartDateTime) * 86400.0 + secsOf(margin, live) - live.ElapsedSeconds;
        threshold = 0.5;
    } else {
        remaining = secsOf(double(car.PitEntryTime) - live.StartTime + margin, live) - live.ElapsedSeconds;
    }
    look.Text = compact(remaining, 0);
    // Lime means go. It comes on just before zero, half a second early with a day-number entry and
    // one second early otherwise, and stays on while the value is negative.
    look.Background = remaining < threshold ? Colors::Lime : fields.UserColor;
}

} // namespace

// Neither lookup checks its index, so the type must be a real ClockType below ClockTypeCount.
QString ClockTypeItemName(ClockType type) { return QString::fromLatin1(TypeNames[int(type)].item); }
QString ClockTypeCaption(ClockType type) { return QString::fromLatin1(TypeNames[int(type)].caption); }

// Only the first letter counts, so a longer status text takes the colours of its initial. K and C
// share white; an empty or unknown status gives no colours, and the caller keeps what it has.
std::optional<QPair<TColor, TColor>> TrackStatusColors(const QString &status)
{
    switch (statusLetter(status).unicode()) {
    case u'G': return QPair<TColor, TColor>(Colors::Lime, Colors::Black);
    case u'Y': return QPair<TColor, TColor>(Colors::Yellow, Colors::Black);
    case u'R': return QPair<TColor, TColor>(Colors::Red, Colors::White);
    case u'U': return QPair<TColor, TColor>(ClockAqua, Colors::Black);
    case u'K':
    case u'C': return QPair<TColor, TColor>(Colors::White, Colors::Black);
    default: return std::nullopt;
    }
}

// The percentage rises with the alpha: 100 gives 255 and 50 gives 128. Values that fall outside 0
// to 255 after rounding, such as 101 percent, give nothing, and small ones are raised to 10.
std::optional<int> TransparencyToAlpha(int percent)
{
    const int alpha = static_cast<int>(std::nearbyint(percent * 255.0 / 100.0));
    if (alpha < 0 || alpha > 255)
        return std::nullopt;
    return std::max(alpha, 10);
}

// Not an exact inverse, because of that lower bound: 0 percent becomes alpha 10, which reads back
// as 4 percent.
int AlphaToTransparency(int alpha) { return static_cast<int>(std::nearbyint(alpha * 100.0 / 255.0)); }

// Sample text for fitting a clock's font. The label counts only for the two types whose content
// has no fixed length, and those fall back to a fixed sample while it is empty.
QString ClockFitSample(ClockType type, const QString &labelText)
{
    switch (type) {
    case ClockType::Weather: return labelText.isEmpty() ? QStringLiteral("XXXXXXXXXXXXXXXXXXXX") : labelText;
    case ClockType::ManufacturerPoints:
        return labelText.isEmpty() ? QStringLiteral("00:00:00") : labelText;
    case ClockType::LapTimer:
    case ClockType::LapCountDownTimer:
    case ClockType::BestLapCountdownTimer: return QStringLiteral("0:00");
    default: return QStringLiteral("00:00:00");
    }
}

// Gives nothing for types without colours of their own, which is different from returning the
// current look unchanged. The two team types replace the background only and keep the current font
// colour.
std::optional<ClockLook> ClockTypeColors(ClockType type, TColor teamColor, const ClockLook &current)
{
    ClockLook look = current;
    switch (type) {
    case ClockType::GreenTime: look.Background = Colors::Lime; look.FontColor = Colors::Black; return look;
    case ClockType::RedTime: look.Background = Colors::Red; look.FontColor = Colors::White; return look;
    case ClockType::YellowTime: look.Background = Colors::Yellow; look.FontColor = Colors::Black; return look;
    case ClockType::TeamLapsToGo:
    case ClockType::TeamCurrentTotalLaps: look.Background = teamColor; return look;
    default: return std::nullopt;
    }
}

// Pass the same look and fields on every call for a given clock: the countdown stores its target
// in fields, and the flag clock reads its own last text and colour.
void RenderClock(const ClockSnapshot &snap, ClockType type, ClockFields &fields, ClockLook &look)
{
    const TSessionInfo &v = snap.View;
    const TSessionInfo &live = snap.Live;
    switch (type) {
    case ClockType::TimeOfDay:
        if (unitOf(v) >= 1) {
            look.Caption = QStringLiteral("Time Of Day: (StartTime:") + startTimeText(v) + u')';
            look.Text = StripDecimals(v.TimeOfDayText);
        }
        break;
    case ClockType::ElapsedTime:
        look.Caption = QStringLiteral("Elapsed Time: (StartTime:") + startTimeText(v) + u')';
        look.Text = StripDecimals(v.ElapsedText);
        applyStatusColors(v.TrackStatus, look);
        break;
    case ClockType::SessionTime:
        look.Text = v.StartDateTime > 0 ? compact((snap.HeartbeatDateTime - v.StartDateTime) * 86400.0, 0)
                                        : QStringLiteral("0");
        look.Caption = QStringLiteral("Session Time: (StartTime:") + startTimeText(v) + u')';
        applyStatusColors(v.TrackStatus, look);
        break;
    case ClockType::TimeToGo:
        // A session run to time, or one with no lap count either, shows the time; one run to laps
        // shows the laps to go instead.
        if (v.ScheduledDuration > 0 || live.RaceLaps == 0) {
            look.Text = StripDecimals(v.TimeToGoText);
            look.Caption = QStringLiteral("Time To Go");
        } else if (v.ScheduledDuration == 0) {
            renderLapsToGo(snap, fields, look);
        }
        break;
    case ClockType::TTGatSF:
        if (snap.Leader)
            look.Text = compact(v.ScheduledDuration - secsOf(snap.Leader->ElapsedTime, v), 3);
        break;
    case ClockType::GreenTime:
    case ClockType::YellowTime:
    case ClockType::RedTime: renderFlagTotal(snap, type, look); break;
    case ClockType::CountdownTo:
    case ClockType::CountDownFrom: renderCountdown(snap, fields, look); break;
    case ClockType::LapsToGo: renderLapsToGo(snap, fields, look); break;
    case ClockType::TeamLapsToGo: renderTeamLapsToGo(snap, fields, look); break;
    case ClockType::PenaltyClock:
        if (fields.TargetTime > 0)
            renderPenalty(snap, fields, look);
        break;
    case ClockType::Weather: renderWeather(snap, look); break;
    case ClockType::CurrentTotalLaps: renderCurrentTotal(snap, look); break;
    case ClockType::TeamCurrentTotalLaps: renderTeamCurrentTotal(snap, look); break;
    case ClockType::BioMetric:
        look.Text = snap.BioCar ? QStringLiteral("HR:") + fixed(snap.BioCar->HeartRate, 4, 1) + QStringLiteral(" RR:")
                + fixed(snap.BioCar->RespirationRate, 4, 1) + QStringLiteral(" SkinTemp:")
                + fixed(snap.BioCar->SkinTemp, 4, 1)
                                : QStringLiteral("N/A");
        break;
    case ClockType::CurrentFlagTime:
        if (!v.TrackStatus.isEmpty()) {
            // A changed background means a new flag. At that moment look.Text still holds the last
            // time shown under the old one, so it must be copied to the caption before the new
            // time overwrites it below.
            const TColor before = look.Background;
            applyStatusColors(v.TrackStatus, look);
            if (look.Background != before)
                look.Caption = QStringLiteral("Previous Flag Time: ") + look.Text;
        }
        look.Text = compact(v.ElapsedSeconds - v.FlagStartTime, 0);
        break;
    case ClockType::PreviousFlagTime:
        look.Caption = QStringLiteral("Previous Flag Time");
        // A period's length is the gap to the start of the next one, so two periods are needed.
        // The result has one second added: starts at 600000 and 750000 give 151 seconds at
        // TimeUnit 1.
        if (snap.FlagPeriods.size() > 1) {
            const ClockFlagPeriod &last = snap.FlagPeriods.last();
            const ClockFlagPeriod &before = snap.FlagPeriods.at(snap.FlagPeriods.size() - 2);
            if (before.TrackStatus.isEmpty()) {
                look.Background = Colors::White;
                look.FontColor = Colors::Black;
            } else {
                applyStatusColors(before.TrackStatus, look);
            }
            look.Text = compact(secsOf(double(last.PeriodStart) - before.PeriodStart, live) + 1, 0);
        } else {
            look.Text = QStringLiteral("N/A");
        }
        break;
    case ClockType::LapTimer:
        look.Text = snap.TeamCopy.Number.isEmpty()
            ? QStringLiteral("N/A")
            : compact(v.ElapsedSeconds - secsOf(snap.TeamCopy.ElapsedTime, v), 0);
        break;
    case ClockType::LapCountDownTimer:
        // Without a P1 in the best-lap order the previous text stays on the clock.
        if (!snap.BestOrderHasP1)
            break;
        if (snap.TeamCopy.Number.isEmpty())
            look.Text = QStringLiteral("N/A");
        else if (snap.Leader)
            look.Text = compact(secsOf(double(snap.Leader->FastTime) + snap.TeamCopy.ElapsedTime, v) - v.ElapsedSeconds, 0);
        break;
    case ClockType::BestLapCountdownTimer:
        // Counts down to when the car would complete a lap equal to its best: a best of 90000 and
        // 470000 elapsed at the last count, seen at 500 seconds, leave 60. It goes negative once
        // that lap time is exceeded.
        look.Text = snap.TeamCopy.Number.isEmpty()
            ? QStringLiteral("N/A")
            : compact(secsOf(double(snap.TeamCopy.FastTime) + snap.TeamCopy.ElapsedTime, v) - v.ElapsedSeconds, 0);
        break;
    case ClockType::TotalPasses: look.Text = QString::number(snap.TotalPasses); break;
    case ClockType::ManufacturerPoints: {
        QString text;
        for (const auto &entry : snap.ManufacturerPoints)
            text += entry.first + QStringLiteral(": ") + entry.second + QStringLiteral("\r\n");
        // Every entry ends with a line break; trimming takes off the last one so that no empty
        // line follows.
        look.Text = text.trimmed();
        break;
    }
    case ClockType::GuaranteedGreenTime: renderGuaranteedGreen(snap, fields, look); break;
    case ClockType::MostImproved: renderMostImproved(snap, look); break;
    case ClockType::Fueling: renderFueling(snap, look); break;
    case ClockType::PitTimer: renderPitTimer(snap, fields, look); break;
    case ClockType::PitLaunchTimer: renderPitLaunch(snap, fields, look); break;
    case ClockType::EventName: look.Text = live.EventName; break;
    case ClockType::SessionName: look.Text = live.Title; break;
    case ClockType::TrackName: look.Text = live.Title2; break;
    case ClockType::Date: {
        // Day numbers count from 30 December 1899. Adding the elapsed time lets the date roll over
        // during a session that runs past midnight: day 45000.9 plus four hours falls on day
        // 45001. The C locale keeps month names in English on any system.
        const double day = live.StartDateTime + live.ElapsedSeconds / 86400.0;
        look.Text = QLocale::c().toString(QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(day))),
                                          QStringLiteral("MMM d yyyy"));
        break;
    }
    case ClockType::TrackCar:
        // Both the team copy and its entry in the field are needed, since the distance, section
        // and line come from the latter.
        if (!snap.TeamCopy.Number.isEmpty() && snap.TeamInField) {
            const ClockCar &car = *snap.TeamInField;
            look.Text = fixed(car.ProjectedDistance, 6, 1);
            look.Caption = QStringLiteral("Car #") + car.Number + QStringLiteral(" Current Section:")
                + car.CurrentSectionName + QStringLiteral(" LastLine:") + car.LastLineName;
        } else {
            look.Caption = QStringLiteral("Team Car Not Selected.");
            look.Text = QStringLiteral("N/A");
        }
        break;
    }
}

} // namespace vantrel
