/*
 * Turns laps of the team's car into cell operations for the sheets and cells the options choose.
 * The lap update walks the fields in order, finds each field's sheet and cell, and writes the
 * value as many rows below that cell as the lap's number. The gap fields get their values from
 * separate rules that read the lap chart and return an outcome (a number, a text or nothing, with
 * a note flag) which one helper writes. Titles go into the chosen cells themselves, and the
 * summary fills single cells for the team and the leader. Nothing here remembers which laps were
 * exported: the caller passes the last updated laps in.
 */
#include "analysis/exchange/teamexport.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

double teamExportSeconds(const SessionModel &model, int64_t value)
{
    return WorkbookSeconds(value, model.LiveSessionInfo.TimeUnit);
}

// The chart's list for lap n, or null while the chart has not reached it.
const DynArray<TLapInfo> *teamExportChartLap(const SessionModel &model, int32_t n)
{
    if (n < 0 || n >= model.LapChartPositions.length())
        return nullptr;
    return &model.LapChartPositions[n];
}

// The car a number names without adding one; when several match, the last, as the lookup of
// the model does.
const TCompetitorInfo *teamExportFindCar(const SessionModel &model, const QString &number)
{
    if (number.isEmpty())
        return nullptr;
    // Room for 64 matches. The count is not relied on to stay within that, so 3 matches pick slot
    // 2 and 100 would pick slot 63.
    std::array<int32_t, 64> found {};
    const int32_t count = FindCompetitorIndices(model, number, found, -1, -1, -1);
    if (count <= 0)
        return nullptr;
    const int32_t index = found[size_t(std::min<int32_t>(count, int32_t(found.size())) - 1)];
    // The index is tested against the live list before it is used, and a miss reads as no car.
    if (index < 0 || index >= model.LiveCompetitors.length())
        return nullptr;
    return &model.LiveCompetitors[index];
}

// Looks the chart's car up by its number, because the class is read from the live car. A number
// that matches no car counts as another class.
bool teamExportClassCarAt(const SessionModel &model, const DynArray<TLapInfo> &chart, int64_t p)
{
    const TCompetitorInfo *car = teamExportFindCar(model, chart[p].CarNumber);
    return car && car->ClassName == model.TeamCarInfo.ClassName;
}

TeamGapOutcome teamExportNumber(const SessionModel &model, int64_t difference)
{
    return {TeamGapOutcome::Kind::Number, teamExportSeconds(model, difference), {}, false};
}

TeamGapOutcome teamExportText(const QString &text, bool note)
{
    return {TeamGapOutcome::Kind::Text, 0, text, note};
}

TeamGapOutcome teamExportNothing(bool note)
{
    return {TeamGapOutcome::Kind::Nothing, 0, {}, note};
}

} // namespace

// Compares the car with the leader at the leader's own lap: the elapsed time of lap n less the
// leader's elapsed time at the lap recorded as LeaderLap. The lap n must exist in the team car's
// list, since it is read without a test; the same holds for the three gap rules below.
TeamGapOutcome DiffOnTrackValue(const SessionModel &model, int32_t n)
{
    const TLapTimes &lap = model.TeamCarInfo.LapList[n];
    // A lap with status P and a car in first place or without a rank have no difference to show.
    if (lap.LapStatus == u"P" || lap.Rank <= 1)
        return {};
    const int32_t m = lap.LeaderLap;
    const DynArray<TLapInfo> *chart = teamExportChartLap(model, m);
    // Positions start at entry 1, so a list of length 1 names no leader yet.
    if (!chart || chart->length() <= 1)
        return {};
    const TCompetitorInfo *leader = teamExportFindCar(model, (*chart)[1].CarNumber);
    if (!leader || m < 0 || m >= leader->LapList.length())
        return {};
    // With 500.0 seconds for the car and 488.5 for the leader the result is 11.5.
    const double seconds
        = teamExportSeconds(model, lap.ElapsedTime - leader->LapList[m].ElapsedTime);
    // Handed on as text with the session's decimals, unlike the gap rules below, which return
    // plain numbers.
    return teamExportText(FixedSecondsText(seconds, 12, model.LiveSessionInfo.Decimals), false);
}

// Measures to the car placed before this one in the chart of lap n, either the next place up or
// the next place up in the same class.
TeamGapOutcome GapBehindValue(const SessionModel &model, int32_t n, bool byClass)
{
    const TLapTimes &lap = model.TeamCarInfo.LapList[n];
    const int32_t r = lap.Rank;
    const DynArray<TLapInfo> *chart = teamExportChartLap(model, n);
    if (byClass) {
        // The class leader and a car without a class rank end here, as does a rank the chart does
        // not hold. This also keeps the reads of entry r below within the list.
        if (!chart || lap.ClassRank <= 1 || chart->length() <= r || r < 1)
            return {};
        // Walks up from the place before: at rank 5, with other classes in 4 and 3 and a class car
        // in 2, the gap is entry 5 less entry 2.
        for (int64_t p = r - 1; p >= 1; --p) {
            // The first time is widened to 64 bits, so that the subtraction is not done in a
            // narrower type.
            if (teamExportClassCarAt(model, *chart, p))
                return teamExportNumber(
                    model, int64_t((*chart)[r].ElapsedTime) - (*chart)[p].ElapsedTime);
        }
        // The rank says that a class car is in front but the chart shows none, so the text stays
        // empty and the note is raised.
        return teamExportText({}, true);
    }
    // A time of zero in the car's own entry means there is nothing to subtract from yet.
    if (r > 1 && chart && chart->length() > r && (*chart)[r].ElapsedTime > 0)
        return teamExportNumber(
            model, int64_t((*chart)[r].ElapsedTime) - (*chart)[r - 1].ElapsedTime);
    // First place has an empty gap as a matter of course; any other rank without a value raises
    // the note.
    return teamExportText({}, r != 1);
}

// Measures to the first car of the chart, or with the class option to the first car of the class,
// so the leader itself gets 0.
TeamGapOutcome DiffValue(const SessionModel &model, int32_t n, bool byClass)
{
    const TLapTimes &lap = model.TeamCarInfo.LapList[n];
    const int32_t r = lap.Rank;
    const DynArray<TLapInfo> *chart = teamExportChartLap(model, n);
    if (byClass) {
        if (lap.ClassRank <= 0 || !chart)
            return teamExportNothing(true);
        // Searches from the top down, so the first class car met is the best placed one of the
        // class in this lap's chart.
        for (int64_t p = 1; p < chart->length(); ++p) {
            if (teamExportClassCarAt(model, *chart, p)) {
                if (r >= 0 && r < chart->length())
                    return teamExportNumber(
                        model, int64_t((*chart)[r].ElapsedTime) - (*chart)[p].ElapsedTime);
                // The class leader is found but the car's own rank is not in the chart. Later
                // class cars would not help, so the search ends with the empty text.
                break;
            }
        }
        return teamExportText({}, true);
    }
    if (r > 0 && chart && chart->length() > 1 && chart->length() > r && (*chart)[1].ElapsedTime > 0)
        return teamExportNumber(model, int64_t((*chart)[r].ElapsedTime) - (*chart)[1].ElapsedTime);
    return teamExportText(u"-"_s, true);
}

// Measures to the car placed after this one, as that car's time less this car's. That entry
// appears only once the car has completed the lap too, which is why the value is often not there
// when the lap is first written and the lap update asks for it a second time.
TeamGapOutcome GapAheadValue(const SessionModel &model, int32_t n, bool byClass)
{
    const TLapTimes &lap = model.TeamCarInfo.LapList[n];
    const int32_t r = lap.Rank;
    const DynArray<TLapInfo> *chart = teamExportChartLap(model, n);
    if (byClass) {
        // At least one entry has to follow the car's own, and a negative rank is refused before it
        // can serve as an index.
        if (lap.ClassRank <= 0 || !chart || chart->length() <= r + 1 || r < 0)
            return teamExportNothing(true);
        for (int64_t p = r + 1; p < chart->length(); ++p) {
            if (teamExportClassCarAt(model, *chart, p))
                return teamExportNumber(
                    model, int64_t((*chart)[p].ElapsedTime) - (*chart)[r].ElapsedTime);
        }
        return teamExportText({}, true);
    }
    // The next car's entry has to exist and carry a time; otherwise a dash marks the cell as still
    // open.
    if (r > 0 && chart && chart->length() > r + 1 && (*chart)[r + 1].ElapsedTime > 0)
        return teamExportNumber(
            model, int64_t((*chart)[r + 1].ElapsedTime) - (*chart)[r].ElapsedTime);
    return teamExportText(u"-"_s, true);
}

QString TeamExportSheet(const TeamExportOptions &options, const QString &dropDownText)
{
    for (const QString &name : options.sheetNames) {
        // Letter case is ignored in the comparison, but the name returned is the one from the list
        // of sheets, with its own spelling. An empty result tells the callers to skip the cell.
        if (name.compare(dropDownText, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

namespace {

// A pit crossing of the lap at the line of index `index` named `name`, or null.
const TCrossingInfo *teamExportPitCrossing(
    const SessionModel &model, const TLapTimes &lap, int32_t index, const QString &name)
{
    // The index alone is not enough: the line at that position must also carry the expected name,
    // and the lap must hold a crossing for it.
    if (index < 0 || index >= model.TrackData.TimeLines.length()
        || model.TrackData.TimeLines[index].Name != name || index >= lap.Crossings.length())
        return nullptr;
    const TCrossingInfo &crossing = lap.Crossings[index];
    // Only a crossing with status P and a positive time counts, so an unfilled entry reads as
    // none.
    if (crossing.ElapsedTime <= 0 || crossing.CrossingStatus != u"P")
        return nullptr;
    return &crossing;
}

QString teamExportTopSpeed(const SessionModel &model, const TLapTimes &lap)
{
    double top = 0;
    // A unit of zero or less would turn the product below into zero or a negative speed, so 1
    // stands in for it.
    const int32_t unit = model.LiveSessionInfo.TimeUnit > 0 ? model.LiveSessionInfo.TimeUnit : 1;
    // The two lists are read in parallel by index, so the shorter one sets the end.
    const int64_t count = std::min(lap.SectionTimes.length(), model.TrackData.SectionList.length());
    for (int64_t i = 0; i < count; ++i) {
        const TSectionData &section = model.TrackData.SectionList[i];
        const int32_t t = lap.SectionTimes[i].SectionTime;
        // Takes sections with a length and a "T" in their type. The time must lie strictly between
        // the two limits; the lower one also keeps the division from zero.
        if (section.Length > 0 && section.SectionType.contains(u'T') && t > 0 && t < 3600000)
            top = std::max(top, section.Length / t * MsPerHour * unit);
    }
    // Converted once after the loop, because the scaling does not change which section is the
    // fastest.
    if (model.LiveSessionInfo.Metric)
        top *= KmPerMile;
    // Without a usable section this is the text of zero, not an empty one.
    return FixedSecondsText(top, 10, model.LiveSessionInfo.Decimals);
}

// Prefers the driver recorded with the lap, so a change of driver shows from lap to lap, and falls
// back to the car's own name when the lap has none.
QString teamExportDriver(const TCompetitorInfo &car, const TLapTimes &lap, bool initials)
{
    if (initials && !lap.Driver.isEmpty()) {
        QString rest = lap.Driver;
        const QString first = NextField(u" "_s, rest);
        // Two parts give two letters, so "First Last" becomes "FL". A name of one word has no
        // second initial and is returned whole.
        if (!first.isEmpty() && !rest.isEmpty())
            return QString(first.front()) + rest.front();
        return lap.Driver;
    }
    if (!lap.Driver.isEmpty())
        return lap.Driver;
    return (car.FirstName + u' ' + car.LastName).trimmed();
}

// A time field: with "m:ss.nnn" a time, else the seconds as their fixed-point text reads.
void teamExportTime(CellOperations &out, const QString &sheet, int32_t row, int32_t column,
    double seconds, bool minutes, int32_t decimals)
{
    if (minutes)
        out.time(sheet, row, column, seconds, decimals);
    else
        out.numberOrText(sheet, row, column, FixedSecondsText(seconds, 10, decimals));
}

// Writes a rule's outcome; returns its note.
bool teamExportOutcome(CellOperations &out, const QString &sheet, int32_t row, int32_t column,
    const TeamGapOutcome &outcome, bool overBlankOnly = false)
{
    // The kind Nothing writes no cell at all, so what the sheet shows there stays, while an empty
    // text still queues a write.
    switch (outcome.kind) {
    case TeamGapOutcome::Kind::Nothing:
        break;
    case TeamGapOutcome::Kind::Number:
        out.number(sheet, row, column, outcome.seconds);
        break;
    case TeamGapOutcome::Kind::Text:
        out.numberOrText(sheet, row, column, outcome.text);
        break;
    }
    // The restriction names no cell, so it has to follow directly after the write it is meant for.
    // It is left out for the kind Nothing, which has queued no write.
    if (overBlankOnly && outcome.kind != TeamGapOutcome::Kind::Nothing)
        out.onlyOverBlankOrDash();
    return outcome.note;
}

} // namespace

// Can be called again for the same lap, since each value is worked out afresh from the model. The
// note collects from all fields and tells the caller that some value was not available.
TeamLapRow UpdateLap(
    const SessionModel &model, const TeamExportOptions &options, int32_t lap, CellOperations &out)
{
    TeamLapRow result;
    const TCompetitorInfo &car = model.TeamCarInfo;
    // A lap without a positive time is not complete. The result then keeps its defaults and
    // nothing is queued.
    if (car.Number.isEmpty() || lap < 0 || lap >= car.LapList.length()
        || car.LapList[lap].LapTime <= 0)
        return result;
    // Reports that the lap was there to write, even when no field is switched on or no sheet
    // matches.
    result.written = true;
    const TLapTimes &L = car.LapList[lap];
    const int32_t decimals = model.LiveSessionInfo.Decimals;
    const bool colour = options.colorCells;
    // The loop counter serves as the position in the options and as the enum value in the switch,
    // so both have to keep the same order.
    for (int f = 0; f < TeamFieldCount; ++f) {
        const TeamExportCell &field = options.fields[size_t(f)];
        if (!field.on)
            continue;
        const QString sheet = TeamExportSheet(options, field.sheet);
        if (sheet.isEmpty())
            continue;
        const CellPosition cell = CellOfText(field.cell);
        // The chosen cell is the row of lap 0, which is also where the title goes: with row 3
        // chosen, lap 1 is in row 4 and lap 10 in row 13.
        const int32_t row = cell.row + lap;
        const int32_t column = cell.column;
        const CellRange here = CellRange::cell(row, column);
        switch (TeamField(f)) {
        case TeamField::Lap:
            out.number(sheet, row, column, lap);
            break;
        case TeamField::Driver:
            out.name(sheet, row, column, teamExportDriver(car, L, options.initials));
            break;
        case TeamField::LapTime:
            teamExportTime(out, sheet, row, column, teamExportSeconds(model, L.LapTime),
                options.lapTimeMinutes, decimals);
            break;
        case TeamField::TrackStatus:
            out.text(sheet, row, column, L.TrackStatus);
            // Only the first letter decides, G for lime and Y for yellow. All else gets white,
            // which also replaces a colour left from an earlier write.
            if (colour)
                out.fill(sheet, here,
                    L.TrackStatus.startsWith(u'G')       ? Colors::Lime
                        : L.TrackStatus.startsWith(u'Y') ? Colors::Yellow
                                                         : Colors::White);
            break;
        case TeamField::TOD:
            // The time of day is shown without decimals, whatever the session's setting.
            out.time(sheet, row, column, teamExportSeconds(model, L.TOD), 0);
            break;
        case TeamField::TopSpeed:
            out.numberOrText(sheet, row, column, teamExportTopSpeed(model, L));
            break;
        case TeamField::ElapsedTime:
            teamExportTime(out, sheet, row, column, teamExportSeconds(model, L.ElapsedTime),
                options.elapsedTimeMinutes, decimals);
            break;
        case TeamField::Position:
            // A missing class rank raises the note, while a missing overall rank leaves the cell
            // alone without one.
            if (options.byClass) {
                if (L.ClassRank > 0)
                    out.number(sheet, row, column, L.ClassRank);
                else
                    result.note = true;
            } else if (L.Rank > 0) {
                out.number(sheet, row, column, L.Rank);
            }
            break;
        case TeamField::Status:
            out.text(sheet, row, column, L.LapStatus);
            if (colour)
                out.fill(sheet, here, L.LapStatus == u"P" ? Colors::Red : Colors::White);
            break;
        case TeamField::PitStatus:
            // Either sign is enough, the lap's status or a valid crossing of the pit-in line. On
            // other laps the cell and its colour are left as they are.
            if (L.LapStatus == u"P"
                || teamExportPitCrossing(model, L, model.PitInLineIndex, model.PitInLine)) {
                out.number(sheet, row, column, 1);
                if (colour)
                    out.fill(sheet, here, Colors::Red);
            }
            break;
        case TeamField::PitInTime:
        case TeamField::PitOutTime: {
            // Both pit times share this branch and differ only in the line they look up. Without a
            // valid crossing nothing is written.
            const bool in = TeamField(f) == TeamField::PitInTime;
            if (const TCrossingInfo *crossing
                = teamExportPitCrossing(model, L, in ? model.PitInLineIndex : model.PitOutLineIndex,
                    in ? model.PitInLine : model.PitOutLine))
                out.time(
                    sheet, row, column, teamExportSeconds(model, crossing->ElapsedTime), decimals);
            break;
        }
        case TeamField::LapsDown:
            // A lap whose leader lap is not known yet is no lap behind.
            out.number(
                sheet, row, column, double(std::max<int64_t>(int64_t(L.LeaderLap) - lap, 0)));
            break;
        case TeamField::DiffOnTrack:
            result.note |= teamExportOutcome(out, sheet, row, column, DiffOnTrackValue(model, lap));
            break;
        case TeamField::P2P:
            out.number(sheet, row, column, L.PushToPass);
            break;
        case TeamField::Tire:
            out.text(sheet, row, column, L.TireType);
            if (colour && !L.TireType.isEmpty()) {
                // White with black text is the default for letters without a case below; W changes
                // only the fill and keeps the black text.
                TColor fill = Colors::White;
                TColor font = Colors::Black;
                switch (L.TireType.front().unicode()) {
                case u'A':
                    fill = options.alternateTireColor;
                    // The alternate colour is free to choose, so its text colour is derived from
                    // it instead of being fixed.
                    font = ContrastingTextColor(fill, Colors::White);
                    break;
                case u'P':
                    fill = Colors::Black;
                    font = Colors::White;
                    break;
                case u'W':
                    fill = Colors::Aqua;
                    break;
                default:
                    break;
                }
                out.fill(sheet, here, fill);
                out.fontColor(sheet, here, font);
            }
            break;
        case TeamField::GapBehind:
            result.note |= teamExportOutcome(
                out, sheet, row, column, GapBehindValue(model, lap, options.byClass));
            break;
        case TeamField::Diff:
            result.note |= teamExportOutcome(
                out, sheet, row, column, DiffValue(model, lap, options.byClass));
            break;
        case TeamField::GapAhead:
            // Writes the lap before once more, one row up, because the car behind may have
            // finished it only since then. This repeat is limited to a blank cell or one with a
            // dash, so a value already there stays. Lap 0 is not revisited.
            if (lap > 1)
                result.note |= teamExportOutcome(out, sheet, row - 1, column,
                    GapAheadValue(model, lap - 1, options.byClass), true);
            result.note |= teamExportOutcome(
                out, sheet, row, column, GapAheadValue(model, lap, options.byClass));
            break;
        }
    }
    return result;
}

void LiveTitles(const SessionModel &model, const TeamExportOptions &options, CellOperations &out)
{
    // Without a team car no titles are written, just as no lap would be.
    if (!options.title || model.TeamCarInfo.Number.isEmpty())
        return;
    // The order the titles are written in, with their texts.
    const std::pair<TeamField, QString> titles[]
        = {{TeamField::Lap, u"LAP"_s}, {TeamField::Driver, u"Driver"_s},
            {TeamField::LapTime, u"Time"_s}, {TeamField::TrackStatus, u"Flag"_s},
            {TeamField::TOD, u"TOD"_s}, {TeamField::ElapsedTime, u"Elapsed"_s},
            {TeamField::Position, u"P"_s}, {TeamField::GapBehind, u"Behind"_s},
            {TeamField::Diff, options.byClass ? u"CLS Diff"_s : u"Diff"_s},
            {TeamField::GapAhead, u"Ahead"_s}, {TeamField::TopSpeed, u"Top Speed"_s},
            {TeamField::Status, u"S/F"_s}, {TeamField::PitStatus, u"Pit"_s},
            {TeamField::PitInTime, u"Pit In"_s}, {TeamField::PitOutTime, u"Pit Out"_s},
            {TeamField::LapsDown, u"LD"_s}, {TeamField::DiffOnTrack, u"DiffOnTrack"_s},
            {TeamField::P2P, u"P2P"_s}, {TeamField::Tire, u"Tire"_s}};
    // One text colour fits all titles, as they share the same fill.
    const TColor font = ContrastingTextColor(options.titleColor, Colors::Black);
    for (const auto &[field, title] : titles) {
        const TeamExportCell &cell = options.field(field);
        if (!cell.on)
            continue;
        const QString sheet = TeamExportSheet(options, cell.sheet);
        if (sheet.isEmpty())
            continue;
        // The title takes the chosen cell itself, and the laps from 1 on follow below it.
        const CellPosition at = CellOfText(cell.cell);
        out.text(sheet, at.row, at.column, title);
        out.fill(sheet, CellRange::cell(at.row, at.column), options.titleColor);
        out.fontColor(sheet, CellRange::cell(at.row, at.column), font);
    }
}

int32_t TeamExportInterval(const QString &text)
{
    bool ok = false;
    // Zero, negative numbers and unreadable text all become 1, which means every lap. The callers
    // divide by the result, so it must not be 0.
    const int32_t value = text.trimmed().toInt(&ok);
    return ok && value >= 1 ? value : 1;
}

void TeamExportSummary(const SessionModel &model, const TeamExportOptions &options,
    int32_t lastLapP1Updated, CellOperations &out)
{
    const int32_t decimals = model.LiveSessionInfo.Decimals;
    // Works for the team's and the leader's average alike; a cell that is off or whose sheet is
    // not found is passed over.
    const auto average = [&](const TeamExportCell &cell, int32_t value) {
        const QString sheet = TeamExportSheet(options, cell.sheet);
        if (!cell.on || sheet.isEmpty())
            return;
        const CellPosition at = CellOfText(cell.cell);
        teamExportTime(out, sheet, at.row, at.column, teamExportSeconds(model, value),
            options.lapTimeMinutes, decimals);
    };
    const auto laps = [&](const TeamExportCell &cell, int32_t value) {
        const QString sheet = TeamExportSheet(options, cell.sheet);
        if (!cell.on || sheet.isEmpty())
            return;
        const CellPosition at = CellOfText(cell.cell);
        out.number(sheet, at.row, at.column, value);
    };
    // The team's two cells are written on every call, before the tests that can end the function
    // early for the leader's.
    average(options.teamAverage, model.TeamCarInfo.RollingAverage);
    laps(options.teamLaps, model.TeamCarInfo.Laps);
    if (model.OverallScoreboard.length() <= 1)
        return;
    // Entry 1 of the scoreboard is the leader, and its index is tested because it may name no live
    // car.
    const int32_t k = model.OverallScoreboard[1].CompetitorIndex;
    if (k < 0 || k >= model.LiveCompetitors.length())
        return;
    const TCompetitorInfo &leader = model.LiveCompetitors[k];
    const int32_t m = TeamExportInterval(options.p1UpdateInterval);
    // With an interval of 5 and lap 25 as the last update, the leader's cells are due at lap 30
    // and not at 28. An unchanged lap count leaves 0 and is written again. The 64-bit operand
    // keeps the subtraction from overflowing.
    if ((int64_t(leader.Laps) - lastLapP1Updated) % m != 0)
        return;
    average(options.p1Average, leader.RollingAverage);
    laps(options.p1Laps, leader.Laps);
}

// Returns the laps to export as first and last, both included; a last below the first means that
// none are due.
TeamLapSpan TeamExportLapsDue(int32_t teamLaps, int32_t lastLapUpdated, const QString &interval)
{
    const int32_t n = TeamExportInterval(interval);
    // With interval 3 and lap 6 done, lap 9 gives 7 to 9, so the laps held back are caught up
    // together, while lap 8 gives the empty span 7 to 6. No new lap gives the same empty span by
    // way of the other return.
    if ((int64_t(teamLaps) - lastLapUpdated) % n != 0)
        return {lastLapUpdated + 1, lastLapUpdated};
    return {lastLapUpdated + 1, teamLaps};
}

// Lays the other fields out to the right of the lap cell in its row: from A2 the list begins B2,
// C2, D2. The lap's own cell is not part of it, so the list is one shorter than the number of
// fields.
QStringList TeamExportPopulatedCells(const QString &lapCell)
{
    const CellPosition lap = CellOfText(lapCell);
    QStringList cells;
    for (int32_t k = 1; k < TeamFieldCount; ++k)
        cells << ColumnNumberToLetters(lap.column + k) + QString::number(lap.row);
    return cells;
}

} // namespace vantrel
