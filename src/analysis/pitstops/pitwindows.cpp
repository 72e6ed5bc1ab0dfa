/*
 * Refreshes the stop table and gathers the items of the picture beside it, without painting
 * either. UpdatePitStops walks the scoreboard, settles a last lap for every car it shows and hands
 * the row to RowBuilder, which writes cell texts and appends bars and markers to the shared
 * picture. Styling runs once after the rows, because it reads the finished texts and the final
 * column count. The axis inputs are also taken after the rows, since building them can change the
 * model's displayed session figures.
 */
#include "analysis/pitstops/pitwindows.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/fueleconomy.h"
#include "model/fuelwindows.h"
#include "model/sessionmodel.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t NrColumn = 1;

// Judges by the first letter, so a status with more text behind the letter still counts; an empty
// status does not.
bool underGreenRedOrYellow(const QString &status)
{
    return status.startsWith(u'G') || status.startsWith(u'R') || status.startsWith(u'Y');
}

// The position of ","number"," in ","list",": 0 for the own car, above 0 for another team
// car, -1 for none.
qsizetype teamPosition(const QString &teamCars, const QString &number)
{
    if (teamCars.isEmpty() || number.isEmpty())
        return -1;
    // The commas added around both sides make whole numbers match: in "12,7" the number "7" is
    // found at 3, while "2" is not found inside "12".
    return (u","_s + teamCars + u","_s).indexOf(u","_s + number + u","_s);
}

// Grows the table and never shrinks it, so a width reached once stays for later refreshes. Cells
// are copied over, but titles are not; styleCells writes every title again at the end of a
// refresh.
void resizeColumns(CellTable &table, int32_t columns)
{
    if (columns <= table.columnCount())
        return;
    CellTable wider(table.rowCount(), columns);
    for (int32_t r = 0; r < table.rowCount(); ++r) {
        for (int32_t c = 0; c < table.columnCount(); ++c)
            wider.at(r, c) = table.at(r, c);
    }
    table = std::move(wider);
}

QString withoutFirst(QString text, QChar mark)
{
    if (const qsizetype at = text.indexOf(mark); at >= 0)
        text.remove(at, 1);
    return text;
}

void setText(CellTable &table, int32_t row, int32_t column, const QString &text)
{
    table.at(row, column).Text = text;
}

// The letter of a stint's tyres: "P" unless the tyre type begins with "A" or "W".
QString tireLetter(const QString &tire)
{
    // Blank tyre types also end as "P", so a caller that wants no letter has to return before
    // coming here, as stopTireLetter does for laps below 1.
    if (tire.startsWith(u'A'))
        return u"A"_s;
    if (tire.startsWith(u'W'))
        return u"W"_s;
    return u"P"_s;
}

// The tyres a stop came in on: those of the lap before it, or of its own lap when the lap
// before has none.
QString stopTireLetter(const TCompetitorInfo &car, int32_t lap)
{
    if (lap < 1)
        return QString();
    // The bounds check turns a lap outside the list into an empty type, which lets a stop on the
    // newest lap fall through to the next choice without reading past the end.
    const auto tireOf = [&car](int64_t n) {
        return n >= 0 && n < car.LapList.length() ? car.LapList[n].TireType : QString();
    };
    const QString before = tireOf(lap - 1);
    return tireLetter(before.isEmpty() ? tireOf(lap) : before);
}

// The first fuel window, searched from the last, that is not after lap; -1 for none.
int64_t windowAtOrBefore(const TCompetitorInfo &car, int32_t lap)
{
    // With windows 20, 45 and 70 and lap 50 this passes over 70 and returns index 1.
    for (int64_t k = car.FuelWindows.high(); k >= 0; --k) {
        if (car.FuelWindows[k] <= lap)
            return k;
    }
    return -1;
}

bool drawsFoundWindows(const TCompetitorInfo &car)
{
    return car.Status == u"Active"_s || car.Status.toUpper() == u"IN PIT"_s;
}

// One refresh's work for one row, with what every row shares.
class RowBuilder
{
public:
    // Keeps references, not copies, so the model, table, options, settings and picture must
    // outlive the builder. The session reference also shows changes that the model's routines make
    // between rows.
    RowBuilder(SessionModel &model, PitWindowsTable &table, const PitWindowsOptions &options,
        const PitWindowsSettings &settings, PitWindowsPicture &picture)
        : m_model(model)
        , m_session(model.ViewSessionInfo)
        , m_table(table.Cells)
        , m_options(options)
        , m_settings(settings)
        , m_picture(picture)
    { }

    void build(int32_t row, int32_t position, int32_t index, int32_t maxLap);

private:
    TCompetitorInfo &car(int32_t index) { return m_model.ViewCompetitors[index]; }
    void ensureColumns(int32_t columns);
    PitWindowItem item(int32_t row, const TCompetitorInfo &car, PitItemKind kind) const;
    void windowBar(
        int32_t row, const TCompetitorInfo &car, int32_t start, int32_t end, int32_t current);
    void stintBar(int32_t row, const TCompetitorInfo &car, int32_t start, int32_t length,
        bool refuel, const QString &tire, bool finished);
    void positionMarker(int32_t row, const TCompetitorInfo &car, int32_t lap);
    void stops(int32_t row, const TCompetitorInfo &car, double &total);
    void pitTimer(int32_t row, const TCompetitorInfo &car);
    void fuelAndWindows(int32_t row, int32_t index, int32_t maxLap);

    SessionModel &m_model;
    TSessionInfo &m_session;
    CellTable &m_table;
    const PitWindowsOptions &m_options;
    const PitWindowsSettings &m_settings;
    PitWindowsPicture &m_picture;
};

void RowBuilder::ensureColumns(int32_t columns)
{
    resizeColumns(m_table, columns);
}

PitWindowItem RowBuilder::item(int32_t row, const TCompetitorInfo &car, PitItemKind kind) const
{
    PitWindowItem it;
    it.Row = row;
    it.Kind = kind;
    it.RegNr = car.Number;
    return it;
}

// Appends a bar from start to end in laps. A current lap of 0 or more also adds a position marker
// there, while -1 leaves the bar alone.
void RowBuilder::windowBar(
    int32_t row, const TCompetitorInfo &car, int32_t start, int32_t end, int32_t current)
{
    PitWindowItem it = item(row, car, PitItemKind::WindowBar);
    it.StartLap = start;
    it.EndLap = end;
    it.Refuel = true;
    const qsizetype team = teamPosition(m_settings.TeamCars, car.Number);
    // The team's own car is recognised by its number in TeamCarInfo, not by its place in the
    // settings list; a place above 0 in that list gives the highlight colour.
    if (!m_model.TeamCarInfo.Number.isEmpty() && car.Number == m_model.TeamCarInfo.Number)
        it.Brush = m_settings.TeamCarColor;
    else if (team > 0)
        it.Brush = m_settings.HighlightColor;
    else
        it.Brush = m_settings.FormColor;
    m_picture.Items.push_back(it);
    if (current >= 0)
        positionMarker(row, car, current);
}

// The end is carried as StintLength, with EndLap set to -1. A stint from lap 30 with length 22
// ends at lap 52, which is also the text of its stop marker when DrawPitLap is on.
void RowBuilder::stintBar(int32_t row, const TCompetitorInfo &car, int32_t start, int32_t length,
    bool refuel, const QString &tire, bool finished)
{
    PitWindowItem it = item(row, car, PitItemKind::StintBar);
    it.StartLap = start;
    it.EndLap = -1;
    it.StintLength = length;
    it.Refuel = refuel;
    it.TireType = tire;
    // A stop on the same lap as the one before has length 0 and gets no marker.
    it.StopMarker = finished && length > 0;
    it.StopText = m_options.DrawPitLap ? QString::number(start + length) : car.Number;
    if (m_options.DrawDriver) {
        const int32_t lap = start + length;
        // The driver is looked up at the entry before the stint's last lap, so a lap of 0 or one
        // beyond the list leaves DriverIndex at -1.
        if (lap > 0 && lap <= car.Laps && lap - 1 < car.LapList.length()) {
            const QString driver = car.LapList[lap - 1].Driver;
            int32_t index = 0;
            for (; index < car.Drivers.length(); ++index) {
                const TTeamDriver &d = car.Drivers[index];
                // A lap may name its driver in full or by last name, so both are tried. Without a
                // match the index ends at Drivers.length(), one past the last driver, which
                // differs from the -1 of a lap that could not be read.
                if ((d.FirstName + u' ' + d.LastName).trimmed() == driver || d.LastName == driver)
                    break;
            }
            it.DriverIndex = index;
        }
    }
    m_picture.Items.push_back(it);
}

void RowBuilder::positionMarker(int32_t row, const TCompetitorInfo &car, int32_t lap)
{
    PitWindowItem it = item(row, car, PitItemKind::PositionMarker);
    it.StartLap = -1;
    it.EndLap = -1;
    it.CurrentLap = lap;
    it.MarkerColor = PositionMarkerColor(car.Status);
    it.MarkerText = PositionMarkerLabel(car.Number);
    // A projected finish needs a track status that is set and does not begin with "C". A car with
    // 70 laps done and 30 to go then gets 100; otherwise FinishLap stays 0.
    if (!m_session.TrackStatus.isEmpty() && !m_session.TrackStatus.startsWith(u'C')
        && m_options.UseIndividualMaxLaps && car.LapsToGo > 0)
        it.FinishLap = car.LapsToGo + car.Laps;
    m_picture.Items.push_back(it);
    // Changes the model, not just the picture: the displayed race laps may grow to take in this
    // lap.
    ExtendViewRaceLaps(m_model, lap);
}

// Walks the passages from index 0 up, while the columns run the other way, and adds the pit times
// to total for the caller to write. It also widens the table as needed, so it must not hold cell
// references across ensureColumns.
void RowBuilder::stops(int32_t row, const TCompetitorInfo &car, double &total)
{
    const int64_t n = car.PitLanePassages.length();
    const int32_t digits = std::min(m_settings.PitStopDigits, m_session.Decimals);
    // Divides stored times into seconds; the floor of 1 keeps an unset TimeUnit from making the
    // divisor 0.
    const double unit = 1000.0 * std::max(1, m_model.LiveSessionInfo.TimeUnit);
    int32_t previousLap = 0;
    for (int64_t s = 0; s < n; ++s) {
        const TSectionTimes &stop = car.PitLanePassages[s];
        // A passage beyond the laps the car has completed gives no bar, text or time, and
        // previousLap keeps its value, so the next stint is still measured from the last stop
        // counted.
        if (stop.Lap > car.Laps)
            continue;
        // A section time longer than the elapsed time at the stop is kept out of the total, though
        // its cell is still written below.
        if (stop.SectionTime <= stop.ElapsedTime)
            total += stop.SectionTime / unit;
        const QString tire = stopTireLetter(car, stop.Lap);
        const int32_t stint = s == 0 ? stop.Lap : stop.Lap - previousLap;
        if (m_options.DrawAllPitStops) {
            const bool refuel = stop.Lap >= 0 && stop.Lap < car.LapList.length()
                && car.LapList[stop.Lap].FuelUsed == 0;
            stintBar(row, car, s == 0 ? 0 : previousLap, stint, refuel, tire, true);
        }
        // The last passage lands in column 6 and older ones to its right: with three passages, s =
        // 2 gives 6, s = 1 gives 8 and s = 0 gives 10. The pit time takes the column after.
        const int32_t c = int32_t((n - s) * 2 + 4);
        ensureColumns(c + 2);
        QString lapText = QString::number(stop.Lap);
        if (m_options.IncludeStintlength)
            lapText += u"("_s + QString::number(stint) + u")"_s;
        setText(m_table, row, c, lapText);
        const double seconds = stop.SectionTime / unit;
        setText(m_table, row, c + 1,
            m_model.ShowMinutes ? SecondsToTimeText(seconds, true, digits)
                                : FixedSecondsText(seconds, 7, digits));
        previousLap = stop.Lap;
    }
    // Empties what an earlier refresh left to the right. Three passages fill columns 6 to 11, so
    // clearing starts at 12; with no passages it starts at 6.
    for (int32_t c = int32_t(2 * n + 6); c < m_table.columnCount(); ++c)
        setText(m_table, row, c, QString());
}

// Replaces the newest stop's two cells with a running time while the car stands in the pits, so it
// has to run after stops. The total is not touched.
void RowBuilder::pitTimer(int32_t row, const TCompetitorInfo &car)
{
    if (car.PitLanePassages.isEmpty() || car.Status != u"In Pit"_s
        || !underGreenRedOrYellow(m_session.TrackStatus)
        || !(car.TrackStatus.isEmpty() || underGreenRedOrYellow(car.TrackStatus)))
        return;
    const TSectionTimes &newest = car.PitLanePassages[car.PitLanePassages.high()];
    if (newest.StartTOD <= 0)
        return;
    const double unit = std::max(1, m_model.LiveSessionInfo.TimeUnit);
    // Despite its name this is the moment of pit entry on the session's clock, in stored time
    // units, not a duration.
    const double sincePitIn = double(newest.StartTOD) - m_session.StartTime - m_session.TODOffset;
    if (!(m_session.ElapsedSeconds - sincePitIn / 1000 / unit > 0))
        return;
    ensureColumns(8);
    setText(m_table, row, 6, QString::number(car.Laps));
    // The entry is cut to whole seconds before subtracting. With a TimeUnit of 1, an entry at
    // 3700400 and 3725 elapsed seconds show 25 seconds.
    setText(m_table, row, 7,
        SecondsToTimeText(
            m_session.ElapsedSeconds - std::trunc(sincePitIn / 1000) / unit, true, 0));
}

QString nextText(
    const TCompetitorInfo &car, int32_t next, int64_t required, int32_t maxLap, bool checkered)
{
    // Once the flag is out there is no next stop, so the cell shows the laps done and the laps
    // since the last stop: 100 laps with a last stop on 82 read "100 (18)".
    if (checkered) {
        return QString::number(car.Laps) + u" ("_s + QString::number(car.Laps - car.LastPitLap)
            + u")"_s;
    }
    // A next stop at or past the car's last lap is not needed, and the cell stays empty.
    if (next < maxLap)
        return QString::number(next) + u" ("_s + QString::number(required) + u")"_s;
    return QString();
}

// Fills the Fuel and Next cells, then adds the window for the next stop and those for the stints
// after it. Along the way it stores the next stop lap and, when they are empty, the fuel windows
// in the model.
void RowBuilder::fuelAndWindows(int32_t row, int32_t index, int32_t maxLap)
{
    const TCompetitorInfo &c = car(index);
    const double length = m_session.TrackLength;
    setText(m_table, row, 4, FuelInCarText(c, m_session.Metric));
    if (!(length > 0)) {
        setText(m_table, row, 5, QString());
        return;
    }

    // A next stop from NextStopLap is preferred and is stored as the green flag stop; the estimate
    // of one full tank from the current lap is used without being stored.
    int32_t next = c.Laps;
    if (const std::optional<int32_t> stop = NextStopLap(c, length)) {
        next = *stop;
        SetGreenFlagStops(m_model, index, next);
    } else if (length > 0) {
        next = c.Laps + TankLaps(c.FuelCapacity, c.FuelGreen, length);
    }

    int64_t required = 0;
    if (next < maxLap) {
        const int64_t found = windowAtOrBefore(c, next);
        if (found >= 0) {
            if (drawsFoundWindows(c))
                windowBar(row, c, c.FuelWindows[found], next, -1);
        } else {
            windowBar(row, c, 1, next, -1);
        }
        // Counts the found window and those after it: windows 20, 45 and 70 with a next stop on 50
        // give index 1 and so 3 - 1 = 2 stops. When no window has opened by then, -1 makes it one
        // more than the list's length.
        required = c.FuelWindows.length() - found;
    }
    const bool checkered = m_options.IncludeStintlength
        && (m_session.TrackStatus.startsWith(u'C') || m_session.TrackStatus.startsWith(u'K'));
    setText(m_table, row, 5, nextText(c, next, required, maxLap, checkered));

    // The stints to come: the first step with the default tank, then with the car's own.
    const int32_t step = TankLaps(c.FuelCapacity, c.FuelGreen, length);
    // The loop below advances by this step, so a step of 0 would never reach maxLap.
    if (step < 1)
        return; // a tank that lasts under a lap has no windows ahead
    next += TankLaps(m_settings.DefaultFuelCapacity, c.FuelGreen, length);
    // The loop needs windows to search, so they are worked out here if the car has none; c refers
    // to the same entry and sees the result.
    if (c.FuelWindows.isEmpty())
        CalcFuelWindows(m_model, car(index));
    if (c.FuelWindows.isEmpty())
        return;
    // With next at 75, a step of 25 and a last lap of 120, bars are tried for 75 and 100, and 125
    // ends the loop.
    for (; next < maxLap; next += step) {
        const int64_t found = windowAtOrBefore(c, next);
        if (found >= 0) {
            if (drawsFoundWindows(c))
                windowBar(row, c, c.FuelWindows[found], next, -1);
        } else {
            windowBar(row, c, 1, next, c.Laps + 1);
        }
    }
}

// Fills one row in a fixed order: stops before the timer that overwrites its newest cells, and
// before the Total cell that needs its sum. Fuel, Next and Total are written in a race alone.
void RowBuilder::build(int32_t row, int32_t position, int32_t index, int32_t maxLap)
{
    // A number beginning with "P", or a rank that disagrees with the scoreboard position, leaves
    // the row in place but empties its texts and adds nothing to the picture.
    if (car(index).Number.startsWith(u'P') || car(index).Rank != position) {
        for (int32_t c = 0; c < m_table.columnCount(); ++c)
            m_table.at(row, c).Text.clear();
        return;
    }
    const TCompetitorInfo &c = car(index);
    setText(m_table, row, 0, QString::number(position));
    setText(m_table, row, 1, c.Number);
    const QString last = c.LastName.trimmed();
    // The short form needs a last name; without one the full form is used so that the cell is not
    // blank.
    setText(m_table, row, 2,
        !m_options.FullName && !last.isEmpty() ? c.LastName
                                               : (c.FirstName + u' ' + c.LastName).trimmed());
    double total = 0;
    stops(row, c, total);
    pitTimer(row, c);
    if (m_session.RunType == u"R"_s) {
        fuelAndWindows(row, index, maxLap);
        setText(m_table, row, 3,
            SecondsToTimeText(total, true, std::min(m_settings.PitStopDigits, m_session.Decimals)));
    }
    // Read again after the model's routines have run on this competitor.
    const TCompetitorInfo &now = car(index);
    if (now.Status == u"IN PIT"_s) {
        positionMarker(row, now, 0);
        return;
    }
    // The stint still running starts at the last stop and is not finished, so it has no stop
    // marker: a last stop on 52 with 70 laps done gives length 18.
    stintBar(row, now, int32_t(now.LastPitLap), now.Laps - int32_t(now.LastPitLap), false,
        tireLetter(now.Tire), false);
    positionMarker(row, now, now.CurrentLap);
}

// The look of every cell, as the grid paints it.
void styleCells(const SessionModel &model, CellTable &table, const PitWindowsOptions &options,
    const PitWindowsSettings &settings)
{
    for (int32_t c = 0; c < table.columnCount(); ++c) {
        GridCell &title = table.title(c);
        title.Text = PitStopTitle(c);
        title.Style = CellStyle {};
        title.Style.DrawnText = withoutFirst(title.Text, u'*');
        title.Style.Background = settings.TitleColor;
        title.Style.Font = ContrastingTextColor(settings.TitleColor, settings.FontColor);
        title.Style.Align = CellAlign::Centre;
    }
    // When two competitors share a number, the later one replaces the earlier in this lookup.
    QHash<QString, int32_t> byNumber;
    for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
        byNumber.insert(model.ViewCompetitors[i].Number, int32_t(i));
    // At least 1, because the row number is divided by it. A value of 2 leaves rows 0 and 1 plain
    // and shades rows 2 and 3.
    const int32_t bands = std::max(1, settings.RowsToShade);
    for (int32_t r = 0; r < table.rowCount(); ++r) {
        CellStyle base;
        base.Background
            = options.ShadeRows && (r / bands) % 2 == 1 ? settings.ShadedColor : settings.FormColor;
        base.Font = settings.FontColor;
        base.Align = CellAlign::Centre;
        base.RightEdge = true;
        // The row's car is found again through the text of its number cell, so an emptied row
        // matches no car and keeps just the shading.
        const QString number
            = withoutFirst(withoutFirst(table.at(r, NrColumn).Text, u'K'), u'C').trimmed();
        const qsizetype team = teamPosition(settings.TeamCars, number);
        if (team == 0) {
            base.Background = settings.TeamCarColor;
            // Clamped so the step fits the eight-bit field.
            base.SizeStep = int8_t(std::clamp(settings.GrowFont, -20, 20));
        } else if (team > 0) {
            base.Background = settings.HighlightColor;
        }
        const auto found = number.isEmpty() ? byNumber.cend() : byNumber.constFind(number);
        const TCompetitorInfo *car
            = found == byNumber.cend() ? nullptr : &model.ViewCompetitors[*found];
        const bool ownColour = car && car->CarColor != model.DefaultCarColor;
        // Later choices win: the car's colour replaces the team or highlight colour, which
        // replaced the shading.
        if (options.CarColorRows && ownColour)
            base.Background = car->CarColor;
        base.Italic = car && car->OffTrack;
        for (int32_t c = 0; c < table.columnCount(); ++c) {
            GridCell &cell = table.at(r, c);
            CellStyle style = base;
            if (c == NrColumn && ownColour) {
                style.Background = car->CarColor;
                style.Font = car->PenColor;
            }
            // Done after the background is final, since the font is checked against the colour it
            // will stand on.
            style.Font = ContrastingTextColor(style.Background, style.Font);
            style.DrawnText = cell.Text;
            cell.Style = std::move(style);
        }
    }
}

} // namespace

QString PitStopTitle(int32_t column)
{
    static const QString fixed[] = {QString(), u"Nr"_s, u"Name"_s, u"Total"_s, u"Fuel"_s,
        u"Next(#Rq)"_s, u"Stop N"_s, u"Pit Time"_s};
    if (column >= 0 && column < 8)
        return fixed[column];
    if (column % 2 == 1)
        return u"Pit Time"_s;
    // Column 8 gives "Stop -1" and column 10 "Stop -2".
    return u"Stop -"_s + QString::number((column - 6) / 2);
}

QString FuelInCarText(const TCompetitorInfo &car, bool metric)
{
    if (!(car.Laps >= 0 && car.Laps < car.LapList.length() && car.FuelCapacity > 0
            && car.FuelGreen > 0))
        return QString();
    double used = car.LapList[car.Laps].FuelUsed;
    // Zero use on the current lap falls back to the lap before, except right after a stop, where
    // zero stands for a full tank. The test for lap 0 keeps the index from going below the list.
    if (!(used > 0) && car.Laps != car.LastPitLap && car.Laps != 0)
        used = car.LapList[car.Laps - 1].FuelUsed;
    // A capacity of 18.5 with 7.4 used leaves 11.1, shown as "11.1 g".
    const double left = car.FuelCapacity - used;
    if (metric)
        return FixedSecondsText(left * LitresPerGallon, 3, 1) + u" L"_s;
    return FixedSecondsText(left, 3, 1) + u" g"_s;
}

PitWindowsResult UpdatePitStops(SessionModel &model, PitWindowsTable &table,
    const PitWindowsOptions &options, const PitWindowsSettings &settings,
    const FuelEconomySource &fuelEconomy)
{
    PitWindowsResult result;
    TSessionInfo &session = model.ViewSessionInfo;
    const bool trackKnown = session.TrackLength > 0;
    CellTable &cells = table.Cells;
    resizeColumns(cells, 8);

    // As many stop columns as the race needs tanks.
    if (trackKnown && session.RaceLaps > 0 && !model.ViewCompetitors.isEmpty()) {
        const TCompetitorInfo &first = model.ViewCompetitors[0];
        if (first.FuelCapacity > 0 && first.FuelGreen > 0) {
            // Laps per tank come from the first competitor: 18.5 of fuel, a FuelGreen of 5 and a
            // track length of 2.5 use 0.5 a lap, so a tank lasts 37 laps.
            const double tanks = (session.RaceLaps + session.PaceLaps)
                / (first.FuelCapacity / (session.TrackLength / first.FuelGreen));
            // The number of tanks is taken as the table's whole width, so 12.6 gives 12 columns
            // and anything below 9 changes nothing; stops widens the table further when a car
            // needs it. The limit keeps a tiny fuel figure from asking for a huge table.
            if (tanks < 1000)
                resizeColumns(cells, int32_t(tanks));
        }
    }

    PitWindowsPicture &picture = result.Picture;
    const TArrayOfScoreboard &board = model.ViewScoreboard;
    RowBuilder builder(model, table, options, settings, picture);
    int32_t rows = 0;
    // Positions count from 1, so entry 0 of the scoreboard is not read.
    for (int64_t p = 1; p < board.length(); ++p) {
        const int64_t index = board[p].CompetitorIndex;
        if (index < 0 || index >= model.ViewCompetitors.length())
            continue;
        TCompetitorInfo &car = model.ViewCompetitors[index];
        int32_t maxLap = 0;
        // The car's own projection comes first, then the race length, then the leader's: on lap 41
        // with 60 to go, the last lap is 41 + 60 - 1 = 100.
        if (options.UseIndividualMaxLaps && car.Laps > 0)
            maxLap = car.LapsToGo + car.Laps;
        else if (session.RaceLaps >= 1)
            maxLap = session.RaceLaps;
        else
            maxLap = session.LeaderCurrentLap + session.LeaderLapsToGo - 1;
        if (!options.ShowAllCars && !car.Selected
            && teamPosition(settings.TeamCars, car.Number) < 0)
            continue;
        // Rows are numbered by the cars shown, not by position, so skipped cars leave no gaps.
        const int32_t row = rows++;
        if (cells.rowCount() < row + 1)
            cells.setRowCount(row + 1);
        // Missing fuel figures are loaded before build, which reads them for the Fuel cell and
        // windows. The number and rank tests match those in build, so nothing is loaded for a row
        // that will be emptied.
        if (!car.Number.startsWith(u'P') && car.Rank == p && car.FuelGreen == 0 && fuelEconomy)
            StoreFuelFigures(model, int32_t(index), fuelEconomy(car));
        builder.build(row, int32_t(p), int32_t(index), maxLap);
    }
    result.CheckShowAllCars = rows == 0;
    styleCells(model, cells, options, settings);

    // Taken after the rows because a position marker may have extended the session's race laps.
    PitAxisInputs &axis = picture.Axis;
    axis.Race = session.RunType == u"R"_s;
    axis.LeaderCurrentLap = session.LeaderCurrentLap;
    axis.RaceLaps = session.RaceLaps;
    axis.LeaderLapsToGo = session.LeaderLapsToGo;
    if (board.length() > 1) {
        const int64_t leader = board[1].CompetitorIndex;
        if (leader >= 0 && leader < model.ViewCompetitors.length()) {
            axis.LeaderExists = true;
            axis.LeaderLaps = model.ViewCompetitors[leader].Laps;
        }
    }
    const TCompetitorInfo &own = model.TeamCarInfo;
    axis.OwnLaps = own.Laps;
    // Uses the default tank, not the car's own capacity; without these figures LapsPerTank is not
    // set here and the zoomed axis depends on it being above 0.
    if (trackKnown && own.FuelGreen > 0 && settings.DefaultFuelCapacity > 0)
        axis.LapsPerTank = own.FuelGreen * settings.DefaultFuelCapacity / session.TrackLength;
    axis.ZoomIn = options.ZoomIn;
    axis.DrawAllPitStops = options.DrawAllPitStops;
    axis.DrawTireType = options.DrawTireType;
    if (axis.Race) {
        const TLapChartPositions &chart = model.LapChartPositions;
        // Lap 0 stays false, as does a lap whose order has no entry 1, the leader's.
        picture.CautionLaps.assign(size_t(std::max<int64_t>(chart.length(), 0)), false);
        for (int64_t lap = 1; lap < chart.length(); ++lap) {
            const DynArray<TLapInfo> &order = chart[lap];
            picture.CautionLaps[size_t(lap)]
                = order.length() > 1 && order[1].TrackStatus.startsWith(u'Y');
        }
    }
    return result;
}

} // namespace vantrel
