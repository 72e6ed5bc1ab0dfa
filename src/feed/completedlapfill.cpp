/*
 * Turns the fields of a completed-lap record into one car's stored lap and what follows from it:
 * gap texts, minimum gaps, fuel, best laps, lap chart and rolling lap. FillNewLap comes first and
 * creates the lap; KeepNewLapBests then sorts, compares and copies it, so the order of the two
 * calls matters. A repeated lap takes only the gap refresh. A NewLap object carries the model, the
 * car index and the fields through the steps of one call. The two retext functions recognise a
 * text by building it again from the stored time and comparing.
 */
#include "feed/completedlapfill.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/completedlap.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedrecordrules.h"
#include "model/fueleconomy.h"
#include "model/lapstogo.h"
#include "model/listsorting.h"
#include "model/runningorder.h"
#include "model/sectionbests.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "model/sortedorders.h"
#include "model/standings.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "platform/hexdigit.h"
#include "platform/win1252.h"

#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t MostLapsBehind = 65534; // beyond this a laps-behind field is no lap count
constexpr int64_t SectionTimeLimit = 36000000; // ten hours in milliseconds
constexpr int32_t DiffPrecision = 6;
constexpr int32_t LapGapPrecision = 7;

// A hexadecimal field read as 64 bits: at most 16 digits, no sign, no blanks.
int64_t parseHex64(const QByteArray &field)
{
    // Sixteen digits fill 64 bits; a longer field would lose its top digits in the shift below, so
    // it throws, and so does an empty one instead of passing as 0.
    if (field.isEmpty() || field.size() > 16)
        throw FeedConversionError(
            "'" + field.toStdString() + "' is not a 64-bit hexadecimal number");
    uint64_t value = 0;
    for (const char c : field) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            throw FeedConversionError("'" + field.toStdString() + "' is not a hexadecimal number");
        // Each digit moves the value up by four bits and fills them: 1F4 gives 1, then 31, then
        // 500.
        value = (value << 4) | uint64_t(digit);
    }
    // With all sixteen digits used, a first digit of 8 or above gives a negative number: sixteen F
    // digits come out as -1.
    return static_cast<int64_t>(value);
}

QString lapsText(int32_t laps)
{
    return QString::number(laps) + u" L"_s;
}

// Dividing by 1000 turns milliseconds into seconds, and dividing by the session's unit removes its
// finer steps: 123450 at unit 10 is 12.345 seconds.
double gapSeconds(const SessionModel &model, int64_t time)
{
    return double(time) / 1000.0 / double(sessionTimeUnit(model));
}

// A time behind the leader as a crossing writes it: digits are the results digits.
QString diffTimeText(const SessionModel &model, int64_t time, int32_t digits)
{
    return FixedSecondsText(
        gapSeconds(model, time), DiffPrecision, std::min(digits, model.LiveSessionInfo.Decimals));
}

// A time behind the car ahead as a crossing writes it. A new lap of a millisecond session
// shows at most three decimals, whatever decimals the session states.
QString gapTimeText(const SessionModel &model, int64_t time, int32_t digits, bool newLap)
{
    // This branch leaves the session's decimals out: with digits 4 and two session decimals a new
    // lap shows three decimals, any other gap two.
    if (newLap && model.LiveSessionInfo.TimeUnit == 1)
        return FixedSecondsText(double(time) / 1000.0, LapGapPrecision, std::min(digits, 3));
    return FixedSecondsText(
        gapSeconds(model, time), LapGapPrecision, std::min(digits, model.LiveSessionInfo.Decimals));
}

// One car's new lap (or repeated lap) on its way through the model. The car
// is looked up by index at each use, since the model routines it calls may
// move array handles.
class NewLap
{
public:
    // The model and the fields are held by reference, so both must outlive the object; the
    // functions below use it for a single call.
    NewLap(SessionModel &model, int32_t carIndex, const NewLapFields &fields, int32_t digits)
        : m_model(model)
        , m_info(model.LiveSessionInfo)
        , m_index(carIndex)
        , m_f(fields)
        , m_digits(digits)
    { }

    void fill();
    void keepBests(const CompletedLapHooks &hooks);
    void refreshGaps();

private:
    TCompetitorInfo &car() { return m_model.LiveCompetitors[m_index]; }
    // Valid only once the list reaches the car's lap number, which fill() ensures through
    // AddArrivingLap.
    TLapTimes &lap() { return car().LapList[car().Laps]; }
    int64_t timeUnit() const { return sessionTimeUnit(m_model); }
    bool isRace() const { return m_info.RunType == u"R"_s; }

    void fillLapSection();
    void fillMinimumGaps();
    void fillGapTexts();
    void fillFuel();
    void placeOnLapChart();
    void startRollingLap();

    SessionModel &m_model;
    TSessionInfo &m_info;
    const int32_t m_index;
    const NewLapFields &m_f;
    const int32_t m_digits;
};

// Expects the car's Laps and Rank to be those of the new lap already. The inner blocks fetch car
// and lap afresh, because the calls between them may move the arrays the references point into.
void NewLap::fill()
{
    {
        TCompetitorInfo &c = car();
        if (isRace()) {
            // Zero means no position recorded yet, so the first rank sets both ends; ranks 5, 3
            // and 8 in turn leave best 3 and worst 8.
            if (c.BestPosition == 0 || c.BestPosition > c.Rank)
                c.BestPosition = c.Rank;
            if (c.WorstPosition == 0 || c.WorstPosition < c.Rank)
                c.WorstPosition = c.Rank;
        }
        // The first crossing reported after lap 1 was stored: lap 1's sections
        // and time belong to lap 0.
        if (c.Laps == 0 && c.LapList.length() > 1) {
            c.LapList[0] = c.LapList[1];
            // The copied record gets lists of its own, so that later writes to lap 1's lists
            // cannot show in lap 0.
            TakeOwnLists(c.LapList[0], true, true);
            c.LapList[1].SectionTimes = {};
            c.LapList[1].LapTime = 0;
            if (c.LapList[0].TrackStatus.isEmpty() || c.LapList[0].TrackStatus == u"U"_s)
                c.LapList[0].TrackStatus = decodeWindows1252(m_f.TrackStatus);
        }
    }
    if (m_info.RunName == u"Race"_s && car().QStatus.isEmpty())
        UpdateBestTimeOrder(m_model);

    {
        TCompetitorInfo &c = car();
        // The record's status is only a fallback here: a status the car already has wins, and the
        // lap below takes the car's status when it has none itself.
        if (c.TrackStatus.isEmpty())
            c.TrackStatus = decodeWindows1252(m_f.TrackStatus);
        // Must come before the first use of lap(), which indexes the list by the car's lap number.
        AddArrivingLap(c.LapList, c.Laps, m_model.TrackData.Sections,
            checkedNarrow<int32_t>(m_model.TrackData.TimeLines.length()));
        TLapTimes &l = lap();
        l.Rank = c.Rank;
        l.Lap = c.Laps;
        l.LapTime = ParseFeedHex(m_f.LapTime);
        l.ElapsedTime = parseHex64(m_f.ElapsedTime);
        l.TOD = LapTimeOfDay(m_info, l.ElapsedTime);
        l.LapStatus = decodeWindows1252(m_f.LapStatus);
        if (l.TrackStatus.isEmpty())
            l.TrackStatus = c.TrackStatus;
        // PlaceOnLapChart runs only later, in keepBests(), so for the leader's own lap this reads
        // the value from before that step.
        l.LeaderLap = checkedSub(m_info.LeaderCurrentLap, 1);
    }

    // Copies the times, statuses and rank set above into the section entry, so it cannot run
    // earlier.
    fillLapSection();

    {
        TCompetitorInfo &c = car();
        TLapTimes &l = lap();
        if (l.TireType.isEmpty())
            l.TireType = c.Tire;
        l.PushToPass = c.PushToPassRemaining;
        l.TrackTemp = m_info.TrackTemp;
        l.AmbTemp = m_info.AmbTemp;
        l.Humidity = m_info.Humidity;
        l.Pressure = m_info.Pressure;
        l.WindSpeed = m_info.WindSpeed;
        l.WindDirection = m_info.WindDirection;
        l.WindChill = m_info.WindChill;
        l.DewPoint = m_info.DewPoint;
        l.HeatIndex = m_info.HeatIndex;
        // Use is measured against the lap before, and counting starts with lap 2; laps 0 and 1
        // record none.
        if (c.Laps >= 2) {
            SetPushToPassUsed(l, c.LapList[c.Laps - 1].PushToPass);
        } else {
            l.DP2P = 0;
            l.P2PUsed = false;
        }
    }

    fillMinimumGaps();
    {
        TCompetitorInfo &c = car();
        TLapTimes &l = lap();
        l.PriorCar = c.PriorCar;
        l.MinGapPriorCar = c.SectionPriorCar;
        l.Driver = c.Driver;
    }
    fillGapTexts();
    fillFuel();
}

// The section entry "LAP" that summarises the lap, when the track has one.
void NewLap::fillLapSection()
{
    const int32_t i = FindSectionIndex(m_model, u"LAP"_s);
    if (i < 0)
        return;
    m_model.TrackData.SectionList[i].Enabled = true;
    TLapTimes &l = lap();
    // Index i must exist before the entry is referenced, and growing afterwards could move the
    // array under that reference.
    growSections(l, int64_t(i) + 1);
    TSectionTimes &entry = l.SectionTimes[i];
    // The lap's start is its end less its duration: 3600000 elapsed with a lap of 90000 started at
    // 3510000.
    const int64_t start = checkedSub(l.ElapsedTime, l.LapTime);
    // Date-times count in days, so an offset is divided by the units in a day: at unit 1, 43200000
    // adds 0.5, half a day.
    const double unitsPerDay = 86400000.0 * double(timeUnit());
    entry.Lap = l.Lap;
    entry.Section = u"LAP"_s;
    entry.SectionTime = checkedNarrow<int32_t>(l.LapTime);
    // The lap keeps its elapsed time in 64 bits, the section entry in 32; a value above 2147483647
    // throws here, with the lap's own fields already set.
    entry.ElapsedTime = checkedNarrow<int32_t>(l.ElapsedTime);
    entry.TOD = l.TOD;
    entry.StartTOD = checkedNarrow<int32_t>(start);
    entry.EndTOD = checkedNarrow<int32_t>(l.ElapsedTime);
    entry.StartDateTime = m_info.StartDateTime + double(start) / unitsPerDay;
    entry.EndDateTime = m_info.StartDateTime + double(l.ElapsedTime) / unitsPerDay;
    entry.Status = LapSectionStatus(l.LapStatus);
    entry.TrackStatus = l.TrackStatus;
    entry.Rank = l.Rank;
    UpdateRollingSection(m_model, car(), i);
}

// The smallest gaps on track over the lap's timing lines, all of them and the
// tow lines only; the car's gap at the previous lap's end starts both.
void NewLap::fillMinimumGaps()
{
    FillLapMinimumGaps(m_model, car());
}

// A lap count within range wins over the time. Otherwise a time field that is exactly "0" empties
// the text, and any other is formatted as a time. The fields are hexadecimal, so a lap count of A
// reads "10 L". Only texts are written; DiffTime and GapTime are not touched here.
void NewLap::fillGapTexts()
{
    TCompetitorInfo &c = car();
    const int32_t lapsBehindLeader = ParseFeedHex(m_f.LapsBLeader);
    if (lapsBehindLeader >= 1 && lapsBehindLeader <= MostLapsBehind)
        c.Diff = lapsText(lapsBehindLeader);
    else if (m_f.TimeBLeader == "0")
        c.Diff.clear();
    else
        c.Diff = diffTimeText(m_model, ParseFeedHex(m_f.TimeBLeader), m_digits);

    const int32_t lapsBehindAhead = ParseFeedHex(m_f.LapsBPrec);
    if (lapsBehindAhead >= 1 && lapsBehindAhead <= MostLapsBehind) {
        c.Gap = lapsText(lapsBehindAhead);
    } else if (m_f.TimeBPrec == "0") {
        c.Gap.clear();
    } else {
        c.Gap = gapTimeText(m_model, ParseFeedHex(m_f.TimeBPrec), m_digits, true);
    }

    TLapTimes &l = lap();
    // The lap keeps the texts of its own crossing: refreshGaps() and the retext functions change
    // the car's texts only.
    l.Diff = c.Diff;
    l.Gap = c.Gap;
}

// Cumulative fuel: the track length over the car's economy for every lap,
// the yellow economy for laps the leader ran under yellow; a pit lap refuels.
void NewLap::fillFuel()
{
    TCompetitorInfo &c = car();
    TLapTimesArray &laps = c.LapList;
    const double length = m_info.TrackLength;
    const int32_t n = c.Laps;

    // A previous lap without a time means laps went by unrecorded. The search goes back to the
    // last timed lap and adds one lap's fuel for each lap after it: for new lap 6 with laps 4 and
    // 5 untimed, length 2.5 and green economy 5, laps 4 and 5 each add 0.5 to the lap before.
    if (c.FuelGreen > 0 && n > 0 && laps[n - 1].LapTime == 0) {
        int64_t k = n - 1;
        while (k > 0 && laps[k].LapTime == 0)
            --k;
        // Fuel starts over at a pit stop, so the filling never reaches back beyond the last pit
        // lap.
        k = std::max(k, c.LastPitLap);
        const TLapChartPositions &chart = m_model.LapChartPositions;
        for (int64_t j = k + 1; j <= n - 1; ++j) {
            // Entry 1 of a chart row is the car that led that lap. The length tests cover laps the
            // chart does not hold, which then count at the green economy.
            const bool leaderYellow
                = j < chart.length() && chart[j].length() > 1 && chart[j][1].TrackStatus == u"Y"_s;
            if (leaderYellow) {
                // Without a yellow economy there is nothing to divide by, and the lap keeps the
                // fuel value it has.
                if (c.FuelYellow > 0)
                    laps[j].FuelUsed = laps[j - 1].FuelUsed + length / c.FuelYellow;
            } else {
                laps[j].FuelUsed = laps[j - 1].FuelUsed + length / c.FuelGreen;
            }
        }
    }

    // The loop above ends at lap n - 1; the new lap itself is counted here, after the laps before
    // it have their totals.
    CountLapFuel(c, n, decodeWindows1252(m_f.TrackStatus), length, m_model.PitInLineIndex);
}

// Reads FastTime and FastLap without setting them, so both must already take the new lap into
// account. It also needs the minimum gaps that fill() left on the car.
void NewLap::keepBests(const CompletedLapHooks &hooks)
{
    {
        TCompetitorInfo &c = car();
        if (c.LapList.length() > 0) {
            // Sorted into a separate list, because LapList is indexed by lap number and has to
            // stay in lap order.
            SortLapsByTimeInto(c.SortedLaps, c.LapList);
            // The entry after the best lap is the second best; laps faster than
            // the best (those without a time) are passed over.
            int64_t i = 0;
            // With a best of 90000 and sorted times 0, 0, 90000, 90400, the loop stops at index 2
            // and the step after it lands on 90400.
            while (i < c.SortedLaps.length() && c.SortedLaps[i].LapTime < c.FastTime)
                ++i;
            // A second lap equal to the best counts as second best. With only one timed lap the
            // index runs off the end and the stored values stay.
            ++i;
            if (i < c.SortedLaps.length()) {
                c.SecondBestLap = c.SortedLaps[i].Lap;
                c.SecondBestTime = c.SortedLaps[i].LapTime;
            }
        }
    }
    // A hook replaces the model's own calculation; the two never both run.
    if (hooks.UpdateLapsToGo)
        hooks.UpdateLapsToGo(m_model, car());
    else
        UpdateLapsToGo(m_model, car(), ViewSource::Live);
    placeOnLapChart();

    if (car().Laps > 0) {
        TCompetitorInfo &c = car();
        c.BestLap = c.LapList[c.FastLap];
        if (c.FastLap == c.Laps)
            m_model.NewBestLapFlag = true;
        // A lap counts without tow when no car was within the tow threshold at
        // the tow lines and it was slower than one lap at 250 mph.
        if (c.MinGapOnStraights > m_model.TowThreshold
            && (c.NonTowFastTime == 0 || c.NonTowFastTime > c.LapTime)
            && c.LapTime > m_model.TrackData.MinLapTime && c.LapTime >= c.FastTime) {
            // A stored time of 0 means no such lap yet. The comparison is strict, so 91000
            // replaces 91500, but of two equal laps the earlier one stays.
            c.NonTowFastTime = checkedNarrow<int32_t>(c.LapTime);
            c.NonTowFastLap = c.Laps;
            c.NonTowFastLapRecord = lap();
            m_model.NewBestLapFlag = true;
        }
        UpdateBestValidLapOrder(m_model);
    }
    UpdateLastLapOrder(m_model);

    startRollingLap();
    m_model.NewLapFlag = true;

    // Outside these two run types the session's lap count is the sum over all cars: cars with 10,
    // 12 and 8 laps make 30. The sum is built in 64 bits and narrowed once.
    if (m_info.RunType != u"R"_s && m_info.RunType != u"U"_s) {
        int64_t total = 0;
        for (const TCompetitorInfo &other : m_model.LiveCompetitors)
            total = checkedAdd<int64_t>(total, other.Laps);
        m_info.RaceLaps = checkedNarrow<int32_t>(total);
    }

    // Without timing loops no crossing record places the car on track.
    if (m_model.TrackData.TimeLines.length() <= 2) {
        TCompetitorInfo &c = car();
        c.Status = u"Active"_s;
        // The end of the lap stands in for the last line crossed, and is set before the running
        // order is worked out below.
        c.LastLineElapsed = c.ElapsedTime;
        c.Telemetry.Double324 = 0;
        if (hooks.UpdateRunningOrder)
            hooks.UpdateRunningOrder(m_model);
        else
            UpdateRunningOrder(m_model, false, ViewSource::Live);
    }
}

void NewLap::placeOnLapChart()
{
    PlaceOnLapChart(m_model, m_index, decodeWindows1252(m_f.LapStatus));
}

void NewLap::startRollingLap()
{
    StartRollingLap(m_model, m_index);
}

// Follows the same choice as fillGapTexts(), but also stores the numbers behind the texts, and
// leaves the lap record alone.
void NewLap::refreshGaps()
{
    TCompetitorInfo &c = car();
    const int32_t lapsBehindLeader = ParseFeedHex(m_f.LapsBLeader);
    if (lapsBehindLeader >= 1 && lapsBehindLeader <= MostLapsBehind) {
        c.LapsDown = lapsBehindLeader;
        c.Diff = lapsText(lapsBehindLeader);
    } else if (m_f.TimeBLeader == "0") {
        c.DiffTime = 0;
        c.Diff.clear();
    } else {
        c.DiffTime = ParseFeedHex(m_f.TimeBLeader);
        c.Diff = diffTimeText(m_model, c.DiffTime, m_digits);
    }

    const int32_t lapsBehindAhead = ParseFeedHex(m_f.LapsBPrec);
    if (lapsBehindAhead >= 1 && lapsBehindAhead <= MostLapsBehind) {
        c.GapLaps = lapsBehindAhead;
        // The time is stored beside the lap count even though the text shows laps only.
        c.GapTime = ParseFeedHex(m_f.TimeBPrec);
        c.Gap = lapsText(lapsBehindAhead);
    } else if (m_f.TimeBPrec == "0") {
        c.GapTime = 0;
        c.Gap.clear();
    } else {
        c.GapTime = ParseFeedHex(m_f.TimeBPrec);
        // Passing false selects the form limited by the session's decimals, which RetextLapGaps()
        // later tries as its second candidate.
        c.Gap = gapTimeText(m_model, c.GapTime, m_digits, false);
    }
}

} // namespace

void FillMinimumGapsOfLap(
    const SessionModel &model, TCompetitorInfo &c, int32_t n, int32_t gapOnTrack)
{
    if (n < 0 || n >= c.LapList.length())
        return;
    TLapTimes &l = c.LapList[n];
    // Zero or less means no gap. If both ends of the lap have one, the smaller starts the search:
    // 1200 and 800 give 800. If only one has, that one is used, so 0 and 800 also give 800.
    int64_t start = 0;
    if (n > 0) {
        const int64_t previous = c.LapList[n - 1].GapOnTrack;
        const int64_t current = gapOnTrack;
        start = previous > 0 && current > 0 ? std::min(previous, current)
                                            : std::max(previous, current);
    }
    int64_t allLines = start;
    int64_t towLines = start;
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    // A list one shorter than the timing lines is accepted as it is: with five lines, three
    // crossings grow to five but four stay four. The loop below is therefore bounded by both
    // lengths.
    if (l.Crossings.length() < lines.length() - 1)
        l.Crossings.setLength(lines.length());
    for (int64_t k = 0; k < lines.length() && k < l.Crossings.length(); ++k) {
        const int64_t gap = l.Crossings[k].GapOnTrack;
        if (gap <= 0)
            continue;
        // Zero stands for no gap found so far, so the first positive gap is taken whatever its
        // size.
        if (allLines == 0 || allLines > gap)
            allLines = gap;
        // When no tow lines are named, every line counts as one and both minima come out equal.
        if (model.TowTimeLines.isEmpty()
            || ContainsCommaFramed(model.TowTimeLines, lines[k].Name)) {
            if (towLines == 0 || towLines > gap)
                towLines = gap;
        }
    }
    l.GapOnTrack = gapOnTrack;
    // If neither the lap's ends nor its crossings gave a positive gap, the value passed in is
    // stored as it is, even zero or negative.
    l.MinimumGap = allLines > 0 ? checkedNarrow<int32_t>(allLines) : gapOnTrack;
    l.MinGapOnStraights = towLines > 0 ? checkedNarrow<int32_t>(towLines) : gapOnTrack;
}

void FillLapMinimumGaps(const SessionModel &model, TCompetitorInfo &c)
{
    // The callee makes the same check, but the lap is indexed again after the call.
    if (c.Laps < 0 || c.Laps >= c.LapList.length())
        return;
    FillMinimumGapsOfLap(model, c, c.Laps, c.GapOnTrack);
    const TLapTimes &l = c.LapList[c.Laps];
    c.MinimumGap = l.MinimumGap;
    c.MinGapOnStraights = l.MinGapOnStraights;
}

void FillNewLap(SessionModel &model, int32_t carIndex, const NewLapFields &fields, int32_t digits)
{
    NewLap(model, carIndex, fields, digits).fill();
}

void KeepNewLapBests(SessionModel &model, int32_t carIndex, const NewLapFields &fields,
    const CompletedLapHooks &hooks)
{
    // The digits are passed as 0 because keepBests() writes no gap text.
    NewLap(model, carIndex, fields, 0).keepBests(hooks);
}

void RefreshRepeatedLapGaps(
    SessionModel &model, int32_t carIndex, const NewLapFields &fields, int32_t digits)
{
    NewLap(model, carIndex, fields, digits).refreshGaps();
}

void PlaceOnLapChart(SessionModel &model, int32_t carIndex, const QString &lapStatus)
{
    TCompetitorInfo &c = model.LiveCompetitors[carIndex];
    TSessionInfo &info = model.LiveSessionInfo;
    if (info.RunType != u"R"_s || c.Rank <= 0)
        return;
    // Rank and lap are checked before the chart grows, so a wild value throws instead of sizing
    // the arrays.
    const int32_t rank = RequireFeedPosition(c.Rank);
    RequireFeedLap(c.Laps);
    const TLapTimes &lap = c.LapList[c.Laps];
    TLapChartPositions &chart = model.LapChartPositions;
    // Rows are indexed by lap number and entries by rank, so each length is one more than the
    // highest index: lap 12 at rank 3 needs 13 rows and 4 entries in the last.
    if (chart.length() < int64_t(c.Laps) + 1)
        chart.setLength(int64_t(c.Laps) + 1);
    DynArray<TLapInfo> &row = chart[c.Laps];
    if (row.length() < int64_t(rank) + 1)
        row.setLength(int64_t(rank) + 1);
    TLapInfo &entry = row[rank];
    entry.CarNumber = c.Number;
    entry.TrackStatus = lap.TrackStatus;
    entry.LapStatus = lapStatus;
    entry.ElapsedTime = checkedNarrow<int32_t>(c.ElapsedTime);
    // The chart readers take the lap's time of day from the entry's spare bytes.
    qToLittleEndian<qint64>(LapTimeOfDay(info, c.ElapsedTime), entry.Spare.data());

    if (rank == 1) {
        info.LeaderCurrentLap = c.CurrentLap;
        info.LeaderNumber = c.Number;
        TLapTimesArray &leaders = model.LapLeaderList;
        if (leaders.length() <= c.Laps)
            leaders.setLength(int64_t(c.Laps) + 1);
        leaders[c.Laps] = lap;
    }
}

void StartRollingLap(SessionModel &model, int32_t carIndex)
{
    TCompetitorInfo &c = model.LiveCompetitors[carIndex];
    // A rolling lap number below 1 means none is set; once seeded, later laps do not replace it
    // here.
    if (c.RollingLap.Lap < 1 && c.Laps > 1 && c.LapList.length() > c.Laps) {
        const TLapTimes &l = c.LapList[c.Laps];
        // On an oval, a lap of a Q run qualifies whatever its track status; elsewhere the lap must
        // be green.
        const bool countsForRolling = l.TrackStatus == u"G"_s
            || (model.TrackData.IsOval && model.LiveSessionInfo.RunType == u"Q"_s);
        if (countsForRolling && l.SectionTimes.length() > 2
            && IsPlausibleSectionTime(l.SectionTimes[1].SectionTime)) {
            c.RollingLap = l;
            // Rolling averages are written into these section times later;
            // the lap's own times must not change with them.
            TakeOwnLists(c.RollingLap, true, false);
        }
    }

    // The leader's rolling averages (or the first car's while there are none)
    // are the session's.
    const DynArray<TSectionTimes> &rolling = c.RollingLap.SectionTimes;
    TLapTimes &session = model.GreenRollingLap;
    if (rolling.length() >= 1 && (c.Rank == 1 || session.Lap == 0)) {
        growSections(session, rolling.length());
        for (int64_t k = 0; k < rolling.length(); ++k) {
            // An implausible section leaves the session's earlier value in place, so the session's
            // sections can stem from different laps.
            if (IsPlausibleSectionTime(rolling[k].SectionTime))
                session.SectionTimes[k] = rolling[k];
        }
        // A lap number other than 0 ends the phase in which any car may fill the session's
        // sections; from then on only the car ranked first does.
        session.Lap = c.Laps;
        session.LapTime = c.LapTime;
    }
}

// Recognition relies on DiffTime and GapTime still being the times the texts were made from; a
// text that no longer matches its time is left alone.
void RetextLapGaps(SessionModel &model, int32_t fromDigits, int32_t toDigits)
{
    if (fromDigits == toDigits)
        return;
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TCompetitorInfo &car = model.LiveCompetitors[i];
        // Only a text a crossing wrote with the old digits: laps behind, an empty text and the
        // texts of other writers stay as they are.
        if (!car.Diff.isEmpty() && car.Diff == diffTimeText(model, car.DiffTime, fromDigits))
            car.Diff = diffTimeText(model, car.DiffTime, toDigits);
        // The text does not tell which form wrote it, so both are tried, the new-lap form first.
        // Stopping at the first match keeps the rewritten text from being matched and rewritten
        // again.
        for (const bool newLap : {true, false}) {
            if (!car.Gap.isEmpty()
                && car.Gap == gapTimeText(model, car.GapTime, fromDigits, newLap)) {
                car.Gap = gapTimeText(model, car.GapTime, toDigits, newLap);
                break;
            }
        }
    }
}

void RetextStandingsGaps(SessionModel &model, int32_t digits)
{
    const TSessionInfo &view = model.ViewSessionInfo;
    const auto standingsText = [&](int64_t time) {
        // Uses the view session's unit and decimals and the minutes setting, since a text is found
        // only if it is rebuilt exactly as the standings wrote it.
        return GapTimeText(time, view.TimeUnit, view.Decimals, model.ShowMinutes);
    };
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TCompetitorInfo &car = model.LiveCompetitors[i];
        if (!car.Diff.isEmpty() && car.Diff == standingsText(car.DiffTime))
            car.Diff = diffTimeText(model, car.DiffTime, digits);
        if (!car.Gap.isEmpty() && car.Gap == standingsText(car.GapTime))
            car.Gap = gapTimeText(model, car.GapTime, digits, false);
    }
}

bool IsPlausibleSectionTime(int64_t time)
{
    // Both bounds are exclusive: 1 and 35999999 pass, 0 and 36000000 do not.
    return time > 0 && time < SectionTimeLimit;
}

} // namespace vantrel
