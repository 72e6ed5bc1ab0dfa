/*
 * Works out the single row of session status texts and the flag box for one refresh.
 * UpdateSessionInfo copies the viewed session header and passes that copy through the clock, the
 * to-go cell and the flag cells; each helper may rely on what the earlier ones put into it. The
 * computed values then go back to the model, and the fuel windows are recomputed after that.
 * Output starts from the previous refresh's Shown state, so whatever a helper leaves alone keeps
 * its old text or colour. The remaining functions style the cells and handle title clicks, the
 * announcement highlight and day numbers.
 */
#include "analysis/status/sessionstatus.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/fuelwindows.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "platform/tcolor.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr double SystemClockDays = 30.0; // an older scheduled start is not today's session
constexpr int32_t LapsToGoLimit = 65536; // beyond it the feed sent no real count

// The values index Titles, Values and the table columns directly, so their order is the order on
// screen.
enum Column { TimeOfDay, Elapsed, ToGo, Green, YellowColumn, RedColumn };

// Whole seconds in the compact form: the grid's time texts.
QString text(double seconds)
{
    return SecondsToTimeText(seconds, true, 0);
}

// The part before the decimal separator.
QString trimmed(const QString &time)
{
    // The text is cut, not rounded: with a point as separator, "59.9" gives "59". The separator
    // comes from the default locale, so the time texts must use the same one.
    const qsizetype at = time.indexOf(QLocale().decimalPoint());
    return at < 0 ? time : time.left(at);
}

QString starred(int64_t a, int64_t b)
{
    // The asterisks are more than decoration: SessionStatusCellStyle looks for one to paint the
    // to-go cell blue.
    return u'*' + QString::number(a) + u" / "_s + QString::number(b) + u'*';
}

QString plain(int64_t a, int64_t b)
{
    return QString::number(a) + u" / "_s + QString::number(b);
}

// "h:nn:ss" of a date-time's time of day.
QString timeOfDayText(double dayNumber)
{
    // floor instead of truncation keeps the fraction between 0 and 1 for negative day numbers too:
    // -0.25 gives 0.75.
    const double fraction = dayNumber - std::floor(dayNumber);
    // A fraction just below 1 can round up to a full day: 0.999999999 gives 86400000 ms, which
    // would read "24:00:00". The cap of one millisecond less makes it "23:59:59".
    const int64_t ms = std::min<int64_t>(int64_t(std::nearbyint(fraction * SecondsPerDay * 1000.0)),
        int64_t(SecondsPerDay) * 1000 - 1);
    const int64_t seconds = ms / 1000;
    // Hours are not padded, minutes and seconds are: 32707 seconds reads "9:05:07".
    return QString::number(seconds / 3600) + u':'
        + QString::number((seconds / 60) % 60).rightJustified(2, u'0') + u':'
        + QString::number(seconds % 60).rightJustified(2, u'0');
}

// A flag total in whole seconds for the checkered and unflagged rows: without hours when there
// are none, and without the empty thousandths.
QString totalText(double seconds)
{
    return FlagTimeText(std::nearbyint(seconds));
}

// The competitor index of the overall order's P1 in the live field, when there is one.
std::optional<int32_t> liveLeader(const SessionModel &model)
{
    // Entry 1 holds first place, so a length of 1 means that nobody is ranked.
    if (model.OverallScoreboard.length() <= 1)
        return std::nullopt;
    const int32_t index = model.OverallScoreboard[1].CompetitorIndex;
    // Callers index LiveCompetitors with the result without a check of their own, so the range is
    // tested here.
    if (index < 0 || index >= model.LiveCompetitors.length())
        return std::nullopt;
    return index;
}

// The clock texts from the elapsed time and the scheduled duration. A session without a
// scheduled duration (a race run on laps) keeps the time to go "0" the feed gave it, which the
// scoreboards read as no time limit: a time of 0 there would show a lap race as timed out.
void recomputeClock(TSessionInfo &view)
{
    view.ElapsedText = SecondsToTimeText(view.ElapsedSeconds, true, view.Decimals);
    // Once the session overruns, the time to go stays at 0: 3600 s scheduled and 3700 s elapsed
    // give 0, not -100.
    view.TimeToGoSeconds = std::max(0.0, view.ScheduledDuration - view.ElapsedSeconds);
    view.TimeToGoText = view.ScheduledDuration > 0
        ? SecondsToTimeText(view.TimeToGoSeconds, true, view.Decimals)
        : u"0"_s;
}

void updateClock(TSessionInfo &view, const SessionStatusInput &input)
{
    const SessionStatusOptions &o = input.Options;
    const double now = input.Now;
    // A header without a start (0) fails the age test for any present-day clock, because the
    // difference is then the whole day number. A start in the future gives a negative difference
    // and passes.
    if (o.UseSystemClock && !o.ReplayFileOpen && now - view.StartDateTime < SystemClockDays) {
        view.TimeOfDayText = timeOfDayText(now);
        if (view.StartDateTime > 0 && std::trunc(view.StartDateTime) >= 1) {
            // Until the scheduled start the elapsed time is held at 0; half a day after it, it is
            // 43200 s.
            view.ElapsedSeconds
                = now > view.StartDateTime ? (now - view.StartDateTime) * SecondsPerDay : 0.0;
            recomputeClock(view);
        }
    } else if (view.StartDateTime > 0 && !o.ReplayFileOpen && !o.FeedConnected) {
        // While the feed is connected its clock texts stand as it sent them.
        recomputeClock(view);
    }
}

// The race's laps-to-go cell; returns false when the cell keeps its text.
bool raceToGoCell(SessionModel &model, TSessionInfo &view, const SessionStatusInput &input,
    QChar flag, QString &cell, bool &switchMode)
{
    // The flag cases come before the race mode, so a white, checkered or unflagged race shows its
    // final count in every mode. The leader here comes from the live field, even while a replay is
    // viewed.
    const std::optional<int32_t> p1 = liveLeader(model);
    // Dereferences p1 unchecked, so each call must sit behind a test of p1.
    const auto p1Laps = [&] { return model.LiveCompetitors[*p1].Laps; };
    // One lap remains after those the leader has done: 39 laps give "*1 / 40*".
    if (flag == u'W' && p1) {
        view.LapsToGo = 1;
        view.RaceLaps = p1Laps() + 1;
        cell = starred(view.LapsToGo, view.RaceLaps);
        return true;
    }
    // The distance becomes what the leader has completed, for example "*0 / 40*".
    if ((flag == u'C' || flag == u'K') && p1) {
        view.LapsToGo = 0;
        view.RaceLaps = p1Laps();
        cell = starred(view.LapsToGo, view.RaceLaps);
        return true;
    }
    // Without a leader the race laps keep their value and only the laps to go drop to 0.
    if (flag == u'U' && view.ElapsedSeconds > 0) {
        view.LapsToGo = 0;
        if (p1)
            view.RaceLaps = p1Laps();
        cell = starred(view.LapsToGo, view.RaceLaps);
        return true;
    }
    if (input.Options.Mode == RaceMode::Timed) {
        // Projects from the leader's lap: current lap 20 with 15 to go gives "*15 / 35*". The sum
        // is made in 64 bits so that two large feed values cannot overflow.
        if (view.TimeToGoSeconds > 0 || view.LapsToGo < 2) {
            cell = starred(
                view.LeaderLapsToGo, int64_t(view.LeaderCurrentLap) + int64_t(view.LeaderLapsToGo));
            return true;
        }
        // Time is up with two or more laps left. The mode is not changed here; the request goes
        // out to the caller in SwitchToTimeDistanceRace, and the cell keeps its text for this
        // refresh.
        switchMode = true;
        return false;
    }
    // LeaderLapTime is a divisor below, so it must be at least 1. If this condition fails, the
    // race is treated as ending on distance.
    if (input.Options.Mode == RaceMode::TimeDistance && model.ViewScoreboard.length() > 1
        && model.LeaderLapTime >= 1) {
        const int32_t leader = model.ViewScoreboard[1].CompetitorIndex;
        if (leader >= 0 && leader < model.ViewCompetitors.length()) {
            const int64_t elapsed = model.ViewCompetitors[leader].ElapsedTime;
            // Converted to the time units of ElapsedTime: 3600 s is 3600000 at a TimeUnit of 1 and
            // 36000000 at 10.
            const double duration = view.ScheduledDuration * 1000.0 * view.TimeUnit;
            // True when the remaining laps can be run before time is up. Ten laps of 90000 units
            // need 900000, which fits when 1600000 are left. A count of 0 or from LapsToGoLimit up
            // never fits, so the race then counts as ending on time.
            const bool lapsFitInTime = view.LapsToGo > 0 && view.LapsToGo < LapsToGoLimit
                && double(view.LapsToGo) * double(model.LeaderLapTime) < duration - double(elapsed);
            if (elapsed > 0 && double(elapsed) < duration && !lapsFitInTime) {
                // The race ends on time.
                int64_t a = view.LapsToGo;
                int64_t b = view.RaceLaps;
                // The current lap is one of the laps to go, hence the -1: lap 30 with 12 to go
                // ends on lap 41.
                if (flag == u'G' || flag == u'U' || flag == u'Y') {
                    a = view.LeaderLapsToGo;
                    b = int64_t(view.LeaderCurrentLap) + a - 1;
                } else if (flag == u'R') {
                    // Under red the laps are estimated from the time left, rounded up since a
                    // started lap is finished: 1000 s at 90 s a lap is 11.1, so 12.
                    a = int64_t(std::ceil((view.ScheduledDuration - view.ElapsedSeconds) * 1000.0
                        * view.TimeUnit / double(model.LeaderLapTime)));
                    b = int64_t(view.LeaderCurrentLap) + a - 1;
                }
                // The scheduled distance is shown unstarred when it is reached no later than the
                // projected last lap, as with 40 scheduled and 41 projected. A zero in either
                // count rules this out.
                const bool distanceFirst
                    = view.RaceLaps != 0 && view.LapsToGo != 0 && view.RaceLaps <= b;
                cell = distanceFirst || view.ElapsedSeconds <= 0
                    ? plain(view.LapsToGo, view.RaceLaps)
                    : starred(a, b);
                return true;
            }
        }
    }
    // The race ends on distance.
    if (model.ReplayState.Active == 0)
        view.LapsToGo = p1 ? std::max(0, view.RaceLaps - p1Laps()) : view.RaceLaps;
    // Outside the replay view the laps to go have just been recounted from the live leader: 40
    // scheduled and 28 done give "12 / 40". In the replay view the replayed header's own count
    // stands, as the live leader does not belong to it.
    cell = plain(view.LapsToGo, view.RaceLaps);
    return true;
}

QString pitLaneWord(const TSessionInfo &view)
{
    // The pit lane state replaces the word only in races of this one series; an unknown state also
    // falls back to "YELLOW".
    if (view.Series != u"CORVO"_s || view.RunType != u"R"_s)
        return u"YELLOW"_s;
    switch (view.PitLaneStatus) {
    case u'C':
        return u"Pits CLOSED"_s;
    case u'M':
        return u"Pits OPEN -"_s;
    case u'O':
        return u"Pits OPEN"_s;
    case u'P':
        return u"Pits OPEN +"_s;
    default:
        return u"YELLOW"_s;
    }
}

// The flag cells and the box word and colour; the box is drawn when this returns true. The flag
// totals and the yellow laps are those every window shows (FlagSecondsNow, FlagLapsNow).
bool flagCells(const TSessionInfo &view, const FlagLapCounts &laps, const SessionStatusInput &input,
    std::array<QString, SessionStatusColumns> &cells, QString &word, TColor &color)
{
    if (view.TrackStatus.isEmpty())
        return false;
    const bool race = view.RunType == u"R"_s;
    const double sessionTime = (view.TimeOfDay - view.StartDateTime) * SecondsPerDay;
    // In this mode the red cell shows the session time that is neither green nor yellow: 3600 s
    // less 3000 and 400 gives 200. Any recorded red time turns it off, and the recorded total is
    // shown.
    const bool sessionTimeMode
        = input.Options.SessionTime && view.StartDateTime > 0 && view.RedTime == 0;
    const double green = FlagSecondsNow(view, u'G');
    const double yellow = FlagSecondsNow(view, u'Y');
    const double red = FlagSecondsNow(view, u'R');
    // Races count yellow in laps, as in "7 L"; other sessions show its time.
    const QString yellowAsInGreen = race ? QString::number(laps.Yellow) + u" L"_s : text(yellow);

    const auto yellowRow = [&](bool withSessionTime) {
        word = pitLaneWord(view);
        cells[Green] = text(green);
        cells[YellowColumn] = yellowAsInGreen;
        cells[RedColumn]
            = withSessionTime ? text(std::max(0.0, sessionTime - yellow - green)) : text(red);
        color = Colors::Yellow;
    };

    const QChar flag = view.TrackStatus.front();
    if (flag == u'G') {
        word = u"GREEN"_s;
        cells[Green] = text(green);
        cells[YellowColumn] = yellowAsInGreen;
        cells[RedColumn]
            = sessionTimeMode ? text(std::max(0.0, sessionTime - green - yellow)) : text(red);
        color = Colors::Lime;
    } else if (flag == u'R') {
        word = u"RED"_s;
        cells[Green] = text(green);
        cells[YellowColumn] = yellowAsInGreen;
        cells[RedColumn]
            = sessionTimeMode ? text(std::max(0.0, sessionTime - green - yellow)) : text(red);
        color = Colors::Red;
    } else if (flag == u'Y') {
        yellowRow(sessionTimeMode);
    } else if (flag == u'W') {
        // The white flag shows the flag it came under.
        const QString previous
            = view.PrevTrackStatus.isEmpty() ? view.TrackStatus : view.PrevTrackStatus;
        // front() needs a non-empty text, which holds because TrackStatus was tested at the top.
        // Under K only the word changes; for an unlisted flag the word, colour and cells all stay
        // as they came in.
        switch (previous.front().unicode()) {
        case u'G':
            word = u"GREEN"_s;
            cells[Green] = text(green);
            cells[YellowColumn] = yellowAsInGreen;
            cells[RedColumn] = text(red);
            color = Colors::Lime;
            break;
        case u'K':
            word = u"CHECKERED"_s;
            break;
        case u'R':
            word = u"RED"_s;
            cells[Green] = text(green);
            cells[YellowColumn] = yellowAsInGreen;
            cells[RedColumn] = text(red);
            color = Colors::Red;
            break;
        case u'Y':
            yellowRow(false);
            break;
        default:
            break;
        }
    } else {
        // A flag not handled below shows its raw status text on white.
        word = view.TrackStatus;
        color = Colors::White;
        if (flag == u'C') {
            word = u"COLD"_s;
            color = Colors::Blue;
        } else if (flag == u'K') {
            word = u"CHECKERED"_s;
            color = Colors::Black;
        } else if (flag == u'U') {
            word = u"UNFLAGGED"_s;
            color = Colors::Aqua;
        }
        cells[Green] = text(green);
        // Yellow is a time here even in a race, unlike the laps shown under green, yellow and red.
        cells[YellowColumn] = totalText(yellow);
        cells[RedColumn] = totalText(red);
    }
    return true;
}

} // namespace

SessionStatus UpdateSessionInfo(SessionModel &model, const SessionStatusInput &input)
{
    // Must come before the copy below, so that a view of the live header carries the corrected
    // unit into the calculations.
    UsableTimeUnit(model.LiveSessionInfo);
    const bool replayView = model.ReplayState.Active != 0;
    // The helpers change this copy, not the header, so if a time text throws on the way, no
    // half-updated clock is left in the model.
    TSessionInfo view = replayView ? model.ReplayState.SessionInfo : model.LiveSessionInfo;

    SessionStatus status;
    status.Shown = input.Shown;
    // A reference into the new state: writing a cell also records it for the next refresh.
    std::array<QString, SessionStatusColumns> &cells = status.Shown.Values;

    updateClock(view, input);
    cells[TimeOfDay] = view.TimeOfDayText;
    cells[Elapsed] = input.Options.SessionTime && view.TimeOfDay > 0 && view.StartDateTime > 0
        ? text((view.TimeOfDay - view.StartDateTime) * SecondsPerDay)
        : trimmed(view.ElapsedText);

    // Without a track status this is the null character, which matches no flag.
    const QChar flag = view.TrackStatus.isEmpty() ? QChar() : view.TrackStatus.front();
    bool raceCellSet = false;
    // Races show laps unless the title was clicked to "TimeToGo"; the initial "To Go" also means
    // laps. raceCellSet stays false outside races, which keeps the fuel windows from being
    // recomputed there.
    if (view.RunType != u"R"_s || input.Shown.Titles[ToGo] == u"TimeToGo"_s) {
        cells[ToGo] = trimmed(view.TimeToGoText);
        raceCellSet = view.RunType == u"R"_s;
    } else {
        raceCellSet
            = raceToGoCell(model, view, input, flag, cells[ToGo], status.SwitchToTimeDistanceRace);
    }

    QString word = input.Shown.FlagWord;
    TColor color = input.Shown.BoxColor;
    status.DrawBox = flagCells(view, FlagLapsNow(model, view), input, cells, word, color);
    if (status.DrawBox) {
        // Saved before the state text and the replay mark are applied. If the decorated word were
        // stored, a refresh that keeps the word would prefix "[REPLAY] " again each time.
        status.Shown.FlagWord = word;
        status.Shown.BoxColor = color;
        if (model.LiveSessionInfo.StateText != u"In Progress"_s)
            word = model.LiveSessionInfo.StateText;
        if (replayView)
            word.prepend(u"[REPLAY] "_s);
        status.Box.Text = word;
        status.Box.Color = color;
        status.Box.TextColor
            = color == Colors::Blue || color == Colors::Red || color == Colors::Black
            ? Colors::White
            : Colors::Black;
    }

    // Runs after flagCells because it overwrites the three flag cells that function filled.
    if (model.TrackData.IsOval && view.RunType == u"Q"_s) {
        for (const int column : {Green, YellowColumn, RedColumn})
            cells[size_t(column)] = u"--.---"_s;
    }

    // Only what was computed goes back: the decoder may have changed the rest since the view
    // was taken.
    StoreViewedClock(model, view);
    status.Shown.LastScheduledLaps = view.RaceLaps;
    // Compares with the incoming state, since status.Shown already holds the new number.
    if (raceCellSet && view.RaceLaps != input.Shown.LastScheduledLaps)
        CalcAllFuelWindows(model); // after the write-back, so they count to the new distance

    status.Cells = CellTable(1, SessionStatusColumns);
    for (int32_t column = 0; column < SessionStatusColumns; ++column) {
        GridCell &title = status.Cells.title(column);
        title.Text = status.Shown.Titles[size_t(column)];
        title.Style = SessionStatusCellStyle(column, title.Text);
        GridCell &value = status.Cells.at(0, column);
        value.Text = cells[size_t(column)];
        value.Style = SessionStatusCellStyle(column, value.Text);
    }
    return status;
}

CellStyle SessionStatusCellStyle(int32_t column, const QString &text)
{
    CellStyle style;
    style.DrawnText = text;
    style.Align = CellAlign::Centre;
    switch (column) {
    case TimeOfDay:
        style.Background = Colors::Silver;
        break;
    case Elapsed:
        style.Background = Colors::White;
        break;
    case ToGo:
        style.Background = text == u"N/A"_s ? Colors::Red
            : text.contains(u'*')           ? Colors::Blue
                                            : Colors::Silver;
        break;
    case Green:
        style.Background = Colors::Lime;
        break;
    case YellowColumn:
        style.Background = Colors::Yellow;
        break;
    case RedColumn:
        style.Background = Colors::Red;
        break;
    default:
        style.Background = Colors::White;
        break;
    }
    // Derived from the background chosen above, so a new dark background needs adding here.
    style.Font = style.Background == Colors::Red || style.Background == Colors::Blue
        ? Colors::White
        : Colors::Black;
    return style;
}

QString ToGoTitleAfterClick(const QString &title, const QString &runType)
{
    if (runType != u"R"_s)
        return u"TimeToGo"_s;
    // The initial title "To Go" turns into "LapsToGo" as well.
    return title == u"LapsToGo"_s ? u"TimeToGo"_s : u"LapsToGo"_s;
}

bool AnnouncementHighlightEnds(bool highlighted, double lastAnnouncement, double now)
{
    if (!highlighted)
        return false;
    // The absolute value lets a clock that was set back end the highlight too.
    const double since = std::fabs(now - lastAnnouncement);
    const double ofDay = (since - std::floor(since)) * SecondsPerDay;
    // Compares whole seconds: 2.9 counts as 2 and keeps the highlight, 3 ends it. The small addend
    // stops an exact 3 that the day fraction yields as 2.9999999 from counting as 2.
    return std::floor(ofDay + 1e-6) > 2;
}

double DayNumber(const QDateTime &local)
{
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const QTime time = local.time();
    // Noon on 1900-01-01 gives 2.5: two whole days since the epoch plus half a day.
    return double(local.date().toJulianDay() - epoch) + time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace vantrel
