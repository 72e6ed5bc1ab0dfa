/*
 * Keeps one row of field values per car entry and turns those rows into styled grid texts. A
 * rebuild copies the session model into the rows, working out speeds, gaps and points on the way;
 * order filters and sorts row indexes without moving the rows; fill formats the sorted rows into
 * two grids and styles them last. Sort names and the on-track car number are shared state: rebuild
 * and header clicks write them, order and styling read them. The panel values come straight from
 * the model and need no rows.
 */
#include "analysis/scoreboard/scoreboardboard.h"

#include "analysis/scoreboard/scoreboarddraw.h"
#include "analysis/scoreboard/scoreboardfields.h"
#include "common/colorutils.h"
#include "common/textutils.h"
#include "common/timetext.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "model/teamcargaps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Stored for a missing time or rank, so such rows sort last and show empty cells.
constexpr int64_t BoardNoTime = 3599999;
// Larger than a real rank, so an ascending sort puts unranked cars at the end; formatting turns it
// into an empty cell.
constexpr int64_t BoardNoRank = 99999;
constexpr double BoardMilesToKm = 1.609344;

// The key a row is found by.
enum BoardKeyKind : int32_t { KeyNumberOnly, KeyNumberAndTransponder, KeyNumberTransponderAndRun };

// Session facts worked out once per call. It holds references into the model, so it must not
// outlive it; rebuild and fill each make their own on the stack.
struct BoardSession
{
    const SessionModel &model;
    const TSessionInfo &info;
    bool race;
    bool qualifying;
    bool oval;
    double tl; // track length, miles
    double tu; // time units per millisecond
    double k; // speed factor: hours in ms, times km per mile in metric mode

    // A time unit of 0 or less becomes 1, because the unit is a divisor in the time conversions.
    // The factor k gives a speed as miles * k * tu / lap time: 2.5 miles in 45000 ms with unit 1
    // is 2.5 * 3600000 / 45000 = 200.
    explicit BoardSession(const SessionModel &m)
        : model(m)
        , info(m.ViewSessionInfo)
        , race(info.RunType == u"R"_s)
        , qualifying(info.RunType == u"Q"_s)
        , oval(m.TrackData.IsOval)
        , tl(info.TrackLength)
        , tu(info.TimeUnit > 0 ? double(info.TimeUnit) : 1.0)
        , k(info.Metric ? 3600000.0 * BoardMilesToKm : 3600000.0)
    { }

    // The track length in the unit shown: kilometres in metric mode, miles otherwise. Do not
    // combine it with k, which already holds the same conversion.
    double metricMiles() const { return info.Metric ? tl * BoardMilesToKm : tl; }
    // Null for an index outside the field, so callers can pass -1 or a stale index and test the
    // result.
    const TCompetitorInfo *car(int64_t index) const
    {
        const ArrayOfCompetitors &cars = model.ViewCompetitors;
        return index >= 0 && index < cars.length() ? &cars[index] : nullptr;
    }
    // Scoreboard positions count from 1 and entry 0 is not a car. Null comes back for a position
    // off the board as well as for an entry whose competitor index is out of range.
    const TCompetitorInfo *at(const TArrayOfScoreboard &board, int64_t position) const
    {
        if (position < 1 || position >= board.length())
            return nullptr;
        return car(board[position].CompetitorIndex);
    }
};

// letters is a set of accepted first characters, not a prefix: "GU" accepts a text starting with G
// or with U. Empty text matches nothing.
bool statusStartsWith(const QString &text, QStringView letters)
{
    return !text.isEmpty() && letters.contains(text.front());
}

QString boardSpeedDifference(double value)
{
    return FixedSecondsText(value, 7, 3);
}

QString boardSecondsText(double seconds, int32_t decimals)
{
    return FixedSecondsText(seconds, 7, decimals);
}

// Whether lap j of the car ran under green: the leader's lap-chart entries at both ends of the
// leader lap decide, else the car's own laps at both ends.
bool boardGreenLap(const TCompetitorInfo &car, const SessionModel &model, int64_t j)
{
    const TLapTimesArray &laps = car.LapList;
    if (j < 1 || j >= laps.length())
        return false;
    const TLapChartPositions &chart = model.LapChartPositions;
    // Must be at least 1, since the lap before it is read too. Entry 1 of a chart lap is the
    // leader's, hence the test for a length above 1 at both ends.
    const int64_t l = laps[j].LeaderLap;
    if (l >= 1 && l < chart.length() && chart[l].length() > 1 && chart[l - 1].length() > 1)
        return statusStartsWith(chart[l - 1][1].TrackStatus, u"GU")
            && statusStartsWith(chart[l][1].TrackStatus, u"GK");
    // Used when the chart does not cover the leader lap; both ends must then start with G.
    return statusStartsWith(laps[j - 1].TrackStatus, u"G")
        && statusStartsWith(laps[j].TrackStatus, u"G");
}

// Counts green laps from the one after from up to the car's last lap. With from 20 and 25 laps
// done it tests laps 21 to 25. A negative from starts at lap 1, and the end is held to the
// recorded laps, so a short lap list cannot be overrun.
int64_t boardGreenLapsAfter(const TCompetitorInfo &car, const SessionModel &model, int64_t from)
{
    int64_t count = 0;
    const int64_t last = std::min<int64_t>(car.Laps, car.LapList.length() - 1);
    for (int64_t j = std::max<int64_t>(from + 1, 1); j <= last; ++j) {
        if (boardGreenLap(car, model, j))
            ++count;
    }
    return count;
}

// Accepts a decimal comma as well as a point. Text that is not a number, such as "---" or a gap in
// laps, is not zero and so stays visible.
bool isZeroText(const QString &text)
{
    QString number = text.trimmed();
    number.replace(u',', u'.');
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && value == 0.0;
}

// The car with that number in the field on view; the last of several wins.
const TCompetitorInfo *boardCarOfNumber(const SessionModel &model, const QString &number)
{
    if (number.isEmpty())
        return nullptr;
    // Searching from the end is what makes the last of several equal numbers win.
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    for (int64_t i = cars.length() - 1; i >= 0; --i) {
        if (cars[i].Number == number)
            return &cars[i];
    }
    return nullptr;
}

// Three-way comparison for sorting. If either value is a string both are compared as text,
// otherwise as numbers; unset values come before set ones, and two unset ones are equal.
int compareBoardValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull()); // null first
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString());
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// A field of -1 stands for a name that is empty or unknown; order treats such a key as equal for
// every pair of rows.
struct BoardSortKey
{
    int32_t field = -1;
    bool descending = false;
};

// Splits a sort name into field and direction: "Laps DESC" gives the field Laps, descending. The
// suffix is matched in any case and is 5 characters with its blank.
BoardSortKey boardSortKeyOf(const QString &name)
{
    BoardSortKey key;
    QString field = name.trimmed();
    if (field.endsWith(u" DESC"_s, Qt::CaseInsensitive)) {
        key.descending = true;
        field.chop(5);
    }
    key.field = ScoreboardFieldIndex(field.trimmed());
    return key;
}

} // namespace

// Row numbering starts again at 1. The sort names and the on-track car are kept, so a cleared
// board refills in the same order.
void ScoreboardBoard::clear()
{
    m_rows.clear();
    m_nextIdx = 1;
}

// Linear search for the first matching row, or -1. The key kinds are ordered from loose to strict:
// number alone, then also the transponder, then also the run. The first test uses >= because the
// strictest kind includes the transponder, so the enum order must stay.
int32_t ScoreboardBoard::locate(
    const QString &nr, int32_t resultId, int32_t qualId, int32_t keyKind) const
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const auto &v = m_rows[r].Values;
        if (v[sf::Nr].toString() != nr)
            continue;
        if (keyKind >= KeyNumberAndTransponder && v[sf::ResultID].toLongLong() != resultId)
            continue;
        if (keyKind == KeyNumberTransponderAndRun && v[sf::QualID].toLongLong() != qualId)
            continue;
        return int32_t(r);
    }
    return -1;
}

// Adds or updates rows in place and never removes one: a car that drops out of the filter keeps
// its last values until clear. The reference laps are settled first, then each car is located or
// appended and its fields written. Fields written only under a condition keep their earlier value
// when it does not hold.
bool ScoreboardBoard::rebuild(const SessionModel &model, const ScoreboardOptions &options)
{
    const BoardSession s(model);
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    const TCompetitorInfo *leader = s.at(model.ViewScoreboard, 1);
    const TCompetitorInfo *fastest = s.at(model.BestTimeScoreboard, 1);

    // The lap speed differences compare with, and the qualifying leader L.
    TLapTimes reference;
    const TCompetitorInfo *qualLeader = nullptr;
    double qualLeaderTime = 0;
    double qualLeaderLaps = 0;
    if (leader) {
        // Races compare with the fastest car, if there is one, and other sessions with the leader.
        // Without a leader the session's best sections serve as the reference.
        const TCompetitorInfo *refCar = s.race && fastest ? fastest : leader;
        reference = refCar->BestLap;
        // The best lap record may hold no usable time, either 0 or above the missing-time value;
        // the car's fast time then takes its place.
        if (reference.LapTime == 0 || reference.LapTime > BoardNoTime)
            reference.LapTime = refCar->FastTime;
        qualLeader = leader;
        // In qualifying the leader is the first car of the best-time board, provided it has laps.
        // Otherwise time and laps stay 0, which leaves the speed differences to the leader blank.
        if (s.qualifying && fastest && fastest->QLaps > 0) {
            qualLeader = fastest;
            qualLeaderTime = fastest->QTotalTime;
            qualLeaderLaps = fastest->QLaps;
        }
    } else {
        reference = model.SessionBestSections;
    }

    if (options.AutoDisplayMode) {
        const QString &type = s.info.RunType;
        // Set again on each rebuild, so with automatic display a sort picked from a header lasts
        // until the next one.
        SortIndexName = type == u"Q"_s || type == u"I"_s ? u"QRank"_s : u"P"_s;
        TieBreakName.clear();
    }

    const QString &code = s.info.SessionCode;
    // For these sessions the number alone identifies a row, so a car without a qualifying id keeps
    // its row when its transponder changes.
    const bool numberOnly = code == u"CQ03"_s || code == u"CQ04"_s;
    const TCompetitorInfo *team = s.car(model.TeamCarIndex);
    const TCompetitorInfo *qualifier = s.car(model.CurrentQualifier);
    const TArrayOfScoreboard &running = model.RunningOrderScoreboard;
    int64_t mostElapsed = 0;

    for (int64_t i = 0; i < cars.length(); ++i) {
        const TCompetitorInfo &car = cars[i];
        // Numbers starting with P or UN get no row. A rank below 1 is also refused, which the
        // points lookup further down relies on when it uses the rank as an index.
        if (car.Number.isEmpty() || car.Number.startsWith(u'P') || car.Number.startsWith(u"UN"_s)
            || car.Rank < 1 || (!options.ShowAll && !car.Selected))
            continue;
        // Padded, never cut: a longer number keeps a row of its own.
        const QString nr = car.Number.rightJustified(3, u' ');
        // A qualifying id gives each run its own row, so one car can appear several times; it
        // takes precedence over the number-only sessions.
        const int32_t keyKind = car.QualId > 0 ? KeyNumberTransponderAndRun
            : numberOnly                        ? KeyNumberOnly
                                                : KeyNumberAndTransponder;
        // Looks up the padded number, since that is the form stored in the row. Car "7" is stored
        // with two leading blanks.
        int32_t r = locate(nr, car.TransponderID, car.QualId, keyKind);
        if (r < 0) {
            m_rows.emplace_back();
            r = int32_t(m_rows.size()) - 1;
            // Given once when the row is created and not changed by later updates, so it records
            // the order of arrival.
            m_rows.back().Values[sf::IDX] = qlonglong(m_nextIdx++);
        }
        auto &v = m_rows[size_t(r)].Values;
        // Cuts texts to their column size. The number is exempt, because locate compares it whole
        // and a cut one would not be found again, adding a new row at each rebuild.
        const auto set = [&v](int32_t field, const QVariant &value) {
            const ScoreboardField &def = ScoreboardFields()[size_t(field)];
            if (def.Type == ScoreboardFieldType::String && field != sf::Nr)
                v[size_t(field)] = CutToColumnWidth(value.toString(), def.Size);
            else
                v[size_t(field)] = value;
        };
        const auto setInt = [&set](int32_t field, int64_t value) { set(field, qlonglong(value)); };

        set(sf::CK, car.Selected ? u"X"_s : u" "_s);
        setInt(sf::P, car.Rank);
        set(sf::Nr, nr);
        setInt(sf::ResultID, car.TransponderID);
        setInt(sf::QualID, car.QualId);
        set(sf::Name,
            car.LastName.isEmpty() || (car.FirstName + car.LastName).contains(u'/') ? car.Driver
                                                                                   : car.LastName);
        setInt(sf::FastTime, car.FastTime > 0 ? car.FastTime : BoardNoTime);
        setInt(sf::FL, car.FastLap);
        // Last lap minus fastest lap, so a positive value is time lost; 0 when there is no last
        // lap.
        setInt(sf::PlusMinusFLT, car.LapTime > 0 ? car.LapTime - car.FastTime : 0);

        // Speed differences on ovals outside races.
        bool blankAverage = false;
        if (s.oval && !s.race) {
            if (s.qualifying) {
                // Laps per time unit, which the common factor turns into a speed. On 2.5 miles, 4
                // laps in 160000 ms make 225 and 4 laps in 162000 ms make 222.222, so the slower
                // car shows a difference of 2.778.
                const double own = car.QTotalTime > 0 ? double(car.QLaps) / car.QTotalTime : 0;
                if (car.QLaps > 0 && qualLeaderTime > 0 && car.QTotalTime > 0) {
                    set(sf::DiffSPD,
                        boardSpeedDifference(
                            s.tl * s.k * s.tu * (qualLeaderLaps / qualLeaderTime - own)));
                } else {
                    set(sf::DiffSPD, QString());
                    blankAverage = true;
                }
                // The car one qualifying place ahead. The first car has none, and the length test
                // also requires the car's own position to be on the board.
                const TCompetitorInfo *ahead = car.QualifyingPosition > 1
                        && model.BestTimeScoreboard.length() > car.QualifyingPosition
                    ? s.at(model.BestTimeScoreboard, car.QualifyingPosition - 1)
                    : nullptr;
                set(sf::GapSPD,
                    ahead && ahead->QTotalTime > 0 && car.QTotalTime > 0
                        ? boardSpeedDifference(s.tl * s.k * s.tu
                            * (double(ahead->QLaps) / ahead->QTotalTime - own))
                        : QString());
                set(sf::Gap2Us,
                    team && team->QTotalTime > 0 && car.QTotalTime > 0
                        ? boardSpeedDifference(
                            s.tl * s.k * s.tu * (double(team->QLaps) / team->QTotalTime - own))
                        : QString());
            } else {
                set(sf::DiffSPD,
                    car.BestLapSpeed > 0 && reference.LapTime > 0
                        ? boardSpeedDifference(
                            s.tl * s.k * s.tu / double(reference.LapTime) - car.BestLapSpeed)
                        : QString());
                // Outside qualifying the car ahead comes from the board on view by rank, and
                // best-lap speeds are compared directly.
                const TCompetitorInfo *ahead
                    = car.Rank > 1 && model.ViewScoreboard.length() > car.Rank
                    ? s.at(model.ViewScoreboard, car.Rank - 1)
                    : nullptr;
                set(sf::GapSPD,
                    ahead && ahead->BestLapSpeed > 0 && car.BestLapSpeed > 0
                        ? boardSpeedDifference(ahead->BestLapSpeed - car.BestLapSpeed)
                        : QString());
            }
        }

        // Gaps, differences and the team car.
        const int32_t decimals = s.info.Decimals;
        // Oval qualifying is ranked on total run time, so its gaps are differences of totals,
        // positive for the slower car. Other sessions take the gap texts already kept on the car.
        if (s.qualifying && s.oval) {
            const auto timeDiff = [&](const TCompetitorInfo *other) {
                return boardSecondsText(double(car.QTotalTime - other->QTotalTime) / 1000.0 / s.tu,
                    decimals);
            };
            set(sf::Diff,
                qualLeader && qualLeader->QTotalTime > 0 && car.QTotalTime > 0
                    ? timeDiff(qualLeader)
                    : u"---"_s);
            const TCompetitorInfo *ahead = car.QualifyingPosition > 1
                    && model.BestTimeScoreboard.length() > car.QualifyingPosition
                ? s.at(model.BestTimeScoreboard, car.QualifyingPosition - 1)
                : nullptr;
            set(sf::Gap,
                ahead && ahead->QTotalTime > 0 && car.QTotalTime > 0 ? timeDiff(ahead)
                                                                      : QString());
            set(sf::Gap2Us,
                team && team->QTotalTime > 0 && car.QTotalTime > 0 ? timeDiff(team) : QString());
        } else {
            // Without a team car the cell is not touched.
            if (model.TeamCarIndex > -1)
                set(sf::Gap2Us, GapToTeamCarText(model, car, options.ResultsDigits));
            set(sf::Gap, car.Gap);
            set(sf::Diff, car.Diff);
        }

        // Laps, times and pit stops.
        setInt(sf::ElapsedTime, car.ElapsedTime);
        // Finds the car with the greatest elapsed time; on a tie the first one stays. The number
        // is kept unpadded because styling compares it with the trimmed number cell. With no
        // elapsed times the previous car remains.
        if (car.ElapsedTime > mostElapsed) {
            mostElapsed = car.ElapsedTime;
            OnTrackCar = car.Number;
        }
        setInt(sf::Laps, car.Laps);
        setInt(sf::LapTime, car.LapTime > 0 ? car.LapTime : BoardNoTime);
        // Oval qualifying without a time of its own shows no average, whatever the car keeps.
        setInt(sf::Average, blankAverage ? 0 : (car.AvgLapTime > 0 ? car.AvgLapTime : BoardNoTime));
        const DynArray<TSectionTimes> &stops = car.PitLanePassages;
        // The last passage counts as this stop and the one before it as the last stop; either is 0
        // when there are too few passages.
        setInt(sf::ThisPit, stops.isEmpty() ? 0 : stops[stops.length() - 1].SectionTime);
        setInt(sf::LastPit, stops.length() > 1 ? stops[stops.length() - 2].SectionTime : 0);
        setInt(sf::OR, car.OverallRank > 0 ? car.OverallRank : BoardNoRank);
        setInt(sf::LapsDown, s.race ? car.LapsDown : 0);
        setInt(sf::BestTime, car.OverallBestTime);
        setInt(sf::St, car.StartPosition);
        setInt(sf::Led, car.LapsLed);
        setInt(sf::LPit, car.LastPitLap);
        // Can be negative when the last pit lap is beyond the laps done. OutingLaps keeps the
        // sign, while LSP is held at 0 or more.
        const int64_t sincePit = int64_t(car.Laps) - car.LastPitLap;
        setInt(sf::OutingLaps, sincePit);
        // Distance since the stop in thousandths of the shown unit, so an integer keeps three
        // decimals: 12 laps of 2.5 miles give 30000.
        setInt(sf::MSP, int64_t(std::nearbyint(double(sincePit) * s.metricMiles() * 1000.0)));
        setInt(sf::LSP, std::max<int64_t>(sincePit, 0));
        setInt(sf::Pits, car.PitStops);
        // Places gained since the start: from 10th to 4th is 6, and places lost are negative.
        setInt(sf::Imp, car.StartPosition - car.Rank);
        setInt(sf::MaxL, int64_t(car.LapsToGo) + car.Laps);
        setInt(sf::L2G, car.LapsToGo);
        setInt(sf::RollAvg, car.RollingAverage);
        setInt(sf::LLR, car.LastLapRank);
        setInt(sf::Optimal, car.OptimalLap.LapTime);
        setInt(sf::Proj, car.ProjectedLapTime);
        setInt(sf::PPlus, car.ProjectedPosition);
        setInt(sf::PTime, car.PracticeTime);
        setInt(sf::PlusMinusPT,
            car.LapTime > 0 && car.PracticeTime > 0 ? car.LapTime - car.PracticeTime : 0);
        // The table is indexed by rank itself, so entry 1 belongs to the winner. Ranks past its
        // end add nothing, and outside races the car's own points stand unchanged.
        int64_t points = car.Points;
        if (s.race && car.Rank < int64_t(options.PointsTable.size()))
            points += options.PointsTable[size_t(car.Rank)];
        setInt(sf::PTS, points);

        // Qualifying.
        setInt(sf::QRank, car.QualifyingPosition > 0 ? car.QualifyingPosition : BoardNoRank);
        setInt(sf::QLaps, car.QLaps);
        const TLapTimesArray &qlaps = car.QLapTimes;
        if (!qlaps.isEmpty())
            setInt(sf::QWU, qlaps[0].LapTime);
        // Lap 0 goes to QWU and laps 1 to 4 to QL1 to QL4, whose field indexes must therefore be
        // consecutive. Laps not yet run leave their fields alone.
        for (int32_t n = 1; n <= 4; ++n) {
            if (qlaps.length() > n)
                setInt(sf::QL1 + n - 1, qlaps[n].LapTime);
        }
        setInt(sf::QTotal, car.QTotalTime);
        set(sf::QStatus, car.QStatus);
        // Both are needed: laps divide the total for the mean lap, and the total divides the
        // distance for the speed.
        const bool qualified = car.QTotalTime > 0 && car.QLaps > 0;
        setInt(sf::QLTime,
            qualified ? int64_t(std::nearbyint(double(car.QTotalTime) / car.QLaps)) : 0);
        set(sf::QSpeed,
            qualified ? s.metricMiles() * car.QLaps / car.QTotalTime * 3600000.0 * s.tu : 0.0);
        setInt(sf::QAttempt, car.QAttempt);
        setInt(sf::QDay, car.QDay);
        // The average time per lap left to match the current qualifier's difference: 4 laps in
        // 160000 against 2 laps in 81000 gives 79000 / 2 = 39500. The car must have more laps,
        // which also keeps the divisor above 0.
        int64_t target = 0;
        if (qualifier && qualifier->QLaps < car.QLaps)
            target = (int64_t(car.QTotalTime) - qualifier->QTotalTime)
                / (int64_t(car.QLaps) - qualifier->QLaps);
        setInt(sf::QTarget, target);
        setInt(sf::QTotalPlus, car.ProjectedQualTotal);

        // Team, suppliers, points and car data.
        set(sf::Team, car.TeamName);
        set(sf::Chassis, car.Chassis);
        set(sf::Engine, car.Engine);
        set(sf::Aero, car.Aero);
        set(sf::TireSupplier, car.Tires);
        set(sf::Tire, car.Tire);
        set(sf::Make, car.Make);
        set(sf::Sponsor, car.Sponsor);
        set(sf::CLASS, car.ClassName);
        setInt(sf::EntrantPTS, car.EntrantPoints);
        setInt(sf::ChassisPTS, car.ChassisPoints);
        setInt(sf::EnginePTS, car.EnginePoints);
        setInt(sf::P2P, car.PushToPassRemaining);
        setInt(sf::Hybrid, int64_t(std::nearbyint(car.Telemetry.PctRemain)));
        set(sf::DeployActive, bool(car.Telemetry.DeployActive));
        set(sf::RegenActive, bool(car.Telemetry.RegenActive));
        setInt(sf::Passes, car.Passes);
        setInt(sf::BP, car.BestPosition);
        setInt(sf::WP, car.WorstPosition);
        setInt(sf::TCL, car.TireChangeLap);
        // The fast lap is used as an index into the lap list, so a lap not recorded there leaves
        // the field as it was.
        if (car.FastLap >= 0 && car.LapList.length() > car.FastLap)
            setInt(sf::TowFL, car.LapList[car.FastLap].MinimumGap);
        if (car.Laps >= 0 && car.LapList.length() > car.Laps)
            setInt(sf::TowLL, car.LapList[car.Laps].MinimumGap);
        setInt(sf::NTR, car.NonTowRank);
        setInt(sf::NTFLap, car.NonTowFastLap);
        setInt(sf::NTFTime, car.NonTowFastTime);
        set(sf::NTFSpeed,
            car.NonTowFastTime > 0
                ? s.metricMiles() / car.NonTowFastTime * 3600000.0 * s.tu
                : 0.0);
        set(sf::BestSpeed, car.BestLapSpeed);
        set(sf::LastSpeed, car.LastLapSpeed);
        set(sf::Pace, car.Double348);

        // Counted once and reused below when the tyres were changed at the last stop, as the two
        // counts are then the same.
        const int64_t glsp = boardGreenLapsAfter(car, model, car.LastPitLap);
        setInt(sf::GLSP, glsp);
        setInt(sf::LST,
            car.TireChangeLap != car.LastPitLap ? boardGreenLapsAfter(car, model, car.TireChangeLap)
                                                : glsp);

        // Running order.
        if (car.Status == u"Active"_s) {
            setInt(sf::GapOnTrack, car.GapOnTrack);
            // The following car's own gap is the gap to it. Position + 1 is off the board for the
            // last car, and at returns null there.
            const TCompetitorInfo *next = s.at(running, int64_t(car.RunningPosition) + 1);
            if (!next || next->Status != u"Active"_s)
                next = s.at(running, 1); // the order closes round the lap
            setInt(sf::GapToNext, next ? next->GapOnTrack : -1);
        } else {
            // Cars that are not active get -1, which keeps 0 free as a real gap value in the row.
            setInt(sf::GapOnTrack, -1);
            setInt(sf::GapToNext, -1);
        }

        QString status = car.Status;
        // The qualifying status replaces an empty or pit status only, so other states stay
        // visible.
        if ((status == u"IN PIT"_s || status.isEmpty()) && !car.QStatus.isEmpty()) {
            status = car.QStatus;
            // Removes the 10 characters of the round prefix: "Round 1 / Group 2" becomes "Group
            // 2". Only the status shown is shortened; QStatus keeps the full text that fill
            // searches for groups and rounds.
            const qsizetype at = status.indexOf(u"Round 1 / "_s);
            if (at >= 0)
                status.remove(at, 10);
        }
        set(sf::Status, status);
    }
    // False only when there are no rows and the list was limited to selected cars.
    return !m_rows.empty() || options.ShowAll;
}

// Returns indexes into the rows, not copies, so the result holds only until the rows are cleared.
// The rows themselves stay in order of arrival.
std::vector<int32_t> ScoreboardBoard::order(int32_t topRow) const
{
    std::vector<int32_t> rows;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const QVariant &p = m_rows[r].Values[sf::P];
        // A top row of 11 leaves out positions 1 to 10 and rows without a position; 0 or less
        // keeps all rows.
        if (topRow > 0 && (p.isNull() || p.toLongLong() < topRow))
            continue;
        rows.push_back(int32_t(r));
    }
    const BoardSortKey primary = boardSortKeyOf(SortIndexName);
    const BoardSortKey second = boardSortKeyOf(TieBreakName);
    // An unknown field compares as equal, so the decision passes to the second key. Descending
    // order flips the sign, which also moves unset values to the end.
    const auto compare = [this](const BoardSortKey &key, int32_t a, int32_t b) {
        if (key.field < 0)
            return 0;
        const int c = compareBoardValues(
            m_rows[size_t(a)].Values[size_t(key.field)], m_rows[size_t(b)].Values[size_t(key.field)]);
        return key.descending ? -c : c;
    };
    // Stable, so rows equal in both keys keep their order of arrival and do not swap places
    // between refreshes.
    std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
        if (const int c = compare(primary, a, b); c != 0)
            return c < 0;
        return compare(second, a, b) < 0;
    });
    return rows;
}

// A new column becomes the main sort and the former one, with its direction, the tie-break. The
// same column again only turns the direction: "P", then "P DESC", then "P". False means the header
// names no field and nothing changed.
bool ScoreboardBoard::sortByHeader(const QString &headerCode)
{
    // POS is a computed number with no field behind it, so its header sorts by P.
    const QString code = headerCode == u"POS"_s ? u"P"_s : headerCode;
    if (code.isEmpty() || boardSortKeyOf(code).field < 0)
        return false;
    // The direction is taken off before comparing, otherwise a second click on a descending column
    // would count as a new column.
    QString base = SortIndexName;
    if (const qsizetype at = base.indexOf(u"DESC"_s); at >= 0)
        base.remove(at, 4);
    base = base.trimmed();
    if (base != code) {
        TieBreakName = SortIndexName;
        SortIndexName = code;
    } else {
        SortIndexName = SortIndexName.contains(u"DESC"_s) ? code : code + u" DESC"_s;
    }
    return true;
}

// An invalid value for a row or field that does not exist; a field not yet written comes back null
// as well.
QVariant ScoreboardBoard::value(int32_t row, QStringView field) const
{
    const int32_t f = ScoreboardFieldIndex(field);
    if (row < 0 || row >= rowCount() || f < 0)
        return {};
    return m_rows[size_t(row)].Values[size_t(f)];
}

namespace {

// How a column's stored value becomes text. Several codes share a rule, and codes without one are
// shown as plain text.
enum class BoardCodeRule : uint8_t { AsText, Rank, Integer, Position, Time, QualifyingTime, GapText,
    Elapsed, Speed, NotWritten };

BoardCodeRule boardRuleOf(const QString &code)
{
    // Built on the first call and kept. The rules go by column code rather than by field type,
    // because integers may be counts, ranks or times.
    static const std::vector<std::pair<BoardCodeRule, QStringList>> rules = {
        {BoardCodeRule::Rank, {u"OR"_s, u"QRank"_s}},
        {BoardCodeRule::Integer,
            {u"PTS"_s, u"FL"_s, u"Laps"_s, u"QLaps"_s, u"LapsDown"_s, u"St"_s, u"Led"_s, u"P2P"_s,
                u"Pits"_s, u"LPit"_s, u"OutingLaps"_s, u"NTR"_s, u"P+"_s, u"QAttempt"_s,
                u"QDay"_s}},
        {BoardCodeRule::Position, {u"P"_s}},
        {BoardCodeRule::Time,
            {u"FastTime"_s, u"LastTime"_s, u"LapTime"_s, u"Average"_s, u"PTime"_s,
                u"\u00b1 FLT"_s, u"\u00b1 PT"_s, u"BestTime"_s, u"ThisPit"_s, u"LastPit"_s,
                u"GapOnTrack"_s, u"GapToNext"_s, u"NTFTime"_s, u"2ndFTime"_s, u"TowFL"_s,
                u"TowLL"_s}},
        {BoardCodeRule::QualifyingTime,
            {u"QWU"_s, u"QL1"_s, u"QL2"_s, u"QL3"_s, u"QL4"_s, u"QTotal"_s, u"Proj."_s,
                u"Optimal"_s, u"QTarget"_s, u"QTotal+"_s}},
        {BoardCodeRule::GapText, {u"Gap"_s, u"Gap SPD"_s, u"Diff SPD"_s, u"Diff"_s, u"GAP2US"_s}},
        {BoardCodeRule::Elapsed, {u"ElapsedTime"_s}},
        {BoardCodeRule::Speed,
            {u"BestSpeed"_s, u"LastSpeed"_s, u"Pace"_s, u"NTFSpeed"_s, u"QSpeed"_s}},
        {BoardCodeRule::NotWritten, {u"HybridG"_s}},
    };
    for (const auto &[rule, codes] : rules) {
        if (codes.contains(code))
            return rule;
    }
    return BoardCodeRule::AsText;
}

// The negative form counts too, since some time columns hold differences.
bool isNoTime(int64_t value)
{
    return value == 0 || value == BoardNoTime || value == -BoardNoTime;
}

struct BoardFillContext
{
    const BoardSession &s;
    const ScoreboardOptions &options;
    bool showMinutes;

    // Stored times are milliseconds times the time unit: 45000 with unit 1 and 450000 with unit 10
    // are both 45 seconds. Missing times give an empty text.
    QString time(int64_t value) const
    {
        if (isNoTime(value))
            return {};
        const double seconds = double(value) / 1000.0 / s.tu;
        return showMinutes ? SecondsToTimeText(seconds, true, s.info.Decimals)
                           : boardSecondsText(seconds, s.info.Decimals);
    }
};

// The text of one cell of a record (a board row) by its column code; nullopt leaves the cell.
std::optional<QString> boardCellText(const BoardFillContext &c, const ScoreboardRow &row,
    const QString &code, int32_t recordNumber, bool gained)
{
    // The star marks a gained place. Styling later reads it back from the cell text to choose the
    // symbol, so it must stay in front.
    const QString star = gained ? u"*"_s : QString();
    if (code == u"POS"_s) {
        // Counts the records shown, continuing from the top row: with a top row of 11 the first
        // record is 11. It depends on the current sort, whereas P is the stored rank.
        const int32_t position
            = c.options.TopRow < 1 ? recordNumber : recordNumber + c.options.TopRow - 1;
        return star + QString::number(position);
    }
    const int32_t field = ScoreboardFieldIndex(code == u"LD"_s ? u"LapsDown"_s : code);
    // An unknown code leaves the cell alone, while a known field without a value returns an empty
    // text and so clears it.
    if (field < 0)
        return std::nullopt;
    const QVariant &value = row.Values[size_t(field)];
    if (value.isNull())
        return QString();
    switch (boardRuleOf(code)) {
    case BoardCodeRule::Rank:
        return value.toLongLong() < BoardNoRank ? QString::number(value.toLongLong()) : QString();
    case BoardCodeRule::Integer:
        return QString::number(value.toLongLong());
    case BoardCodeRule::Position:
        return star + QString::number(value.toLongLong());
    case BoardCodeRule::Time:
        return c.time(value.toLongLong());
    // With speeds switched on the same columns show distance over time. QTotal spans several laps,
    // so its distance is multiplied: 4 laps of 2.5 miles in 160000 ms make 10 / 160000 * 3600000 =
    // 225. Missing times are dealt with first, as the time is the divisor.
    case BoardCodeRule::QualifyingTime: {
        const int64_t v = value.toLongLong();
        if (isNoTime(v))
            return QString();
        if (!c.options.ShowSpeed)
            return c.time(v);
        double miles = c.s.metricMiles();
        if (code == u"QTotal"_s)
            miles *= row.Values[sf::QLaps].toDouble();
        return FixedSecondsText(miles / double(v) * 3600000.0 * c.s.tu, 7, 3);
    }
    case BoardCodeRule::GapText: {
        const QString text = value.toString();
        return isZeroText(text) ? QString() : text;
    }
    // Uses the clock form whatever the minutes setting, unlike the lap times.
    case BoardCodeRule::Elapsed: {
        const int64_t v = value.toLongLong();
        return v > 0 ? SecondsToTimeText(double(v) / 1000.0 / c.s.tu, true, c.s.info.Decimals)
                     : QString();
    }
    case BoardCodeRule::Speed: {
        const double v = value.toDouble();
        return v > 0 ? boardSecondsText(v, c.s.info.Decimals) : QString();
    }
    case BoardCodeRule::NotWritten:
        return std::nullopt;
    case BoardCodeRule::AsText:
        break;
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"True"_s : u"False"_s;
    return value.toString();
}

// gridRows counts the title row, so the table gets one less and at least one data row. The titles
// hold the column codes, which filling and styling read back to know what a column is.
CellTable emptyBoardGrid(const QStringList &columns, int32_t gridRows)
{
    CellTable table(std::max(gridRows - 1, 1), int32_t(columns.size()));
    for (int32_t c = 0; c < table.columnCount(); ++c) {
        table.title(c).Text = columns[c];
        table.title(c).Style.DrawnText = columns[c];
        table.title(c).Style.Align = CellAlign::Centre;
    }
    return table;
}

void growBoardGrid(CellTable &table, int32_t gridRows)
{
    // Grows only; a smaller request would otherwise drop rows already filled.
    if (gridRows - 1 > table.rowCount())
        table.setRowCount(gridRows - 1);
}

// The looks of one grid: title labels and sort marks, then every data row by its car (the one
// its "Nr" cell names) and every cell by its column. A grid without "Nr" shows its titles only.
struct BoardLook
{
    const SessionModel &model;
    const ScoreboardOptions &options;
    const QString &sortIndexName;
    const QString &onTrackCar;
};

// Works from the texts in the grid, so it has to run after filling. Titles are styled first, then
// rows are coloured from the car found by their number cell; a row without a matching car passes
// null to the colour helpers.
void styleBoardGrid(CellTable &grid, const BoardLook &look)
{
    const ScoreboardOptions &o = look.options;
    const TSessionInfo &info = look.model.ViewSessionInfo;
    int32_t nrColumn = -1;
    for (int32_t c = 0; c < grid.columnCount(); ++c) {
        const QString &code = grid.title(c).Text;
        grid.title(c).Style
            = ScoreboardHeaderStyle(code, look.sortIndexName, o.ShowSpeed, o.Title, o.Text);
        // With several number columns the first one identifies the row.
        if (code == u"Nr"_s && nrColumn < 0)
            nrColumn = c;
    }
    const ScoreboardCarLook carLook {
        o.TeamCars, o.Highlight, o.TeamCar, TColor(look.model.DefaultCarColor)};
    ScoreboardSymbolFacts symbols;
    symbols.RunType = info.RunType;
    symbols.SessionSeconds = info.ElapsedSeconds;
    symbols.TimeUnit = std::max(info.TimeUnit, 1);
    symbols.CrossingHighlightTime = o.CrossingHighlightTime;
    const TArrayOfScoreboard &order = look.model.ViewScoreboard;
    const ArrayOfCompetitors &cars = look.model.ViewCompetitors;
    // Entry 1 is the leader. On an empty board or with a bad index the leader's elapsed time keeps
    // its default.
    if (order.length() > 1 && order[1].CompetitorIndex >= 0
        && order[1].CompetitorIndex < cars.length())
        symbols.LeaderElapsed = cars[order[1].CompetitorIndex].ElapsedTime;
    const bool advancement = o.AutoDisplayMode && info.RunType == u"Q"_s
        && info.Series == u"CORVO"_s && !look.model.TrackData.IsOval;
    const bool ovalQualifying = info.RunName == u"Qualifying"_s && look.model.TrackData.IsOval;

    for (int32_t r = 0; r < grid.rowCount(); ++r) {
        // Without a number column no car can be found, so the cells get a plain style on the
        // window background.
        if (nrColumn < 0) {
            for (int32_t c = 0; c < grid.columnCount(); ++c) {
                grid.at(r, c).Style = CellStyle();
                grid.at(r, c).Style.Background = o.Window;
            }
            continue;
        }
        ScoreboardRowFacts row;
        row.Shaded = o.ShadeRows && ScoreboardRowShaded(r + 1, o.RowsToShade);
        row.Band = row.Shaded ? o.Shaded : o.Window;
        row.Advancement = advancement;
        row.SessionCode = info.SessionCode;
        // Trimmed because the board stores numbers padded to 3 characters, while the model and the
        // on-track number are unpadded.
        row.NrText = grid.at(r, nrColumn).Text.trimmed();
        row.OnTrack = ovalQualifying && row.NrText == look.onTrackCar;
        row.WindowText = o.Text;
        const TCompetitorInfo *car = boardCarOfNumber(look.model, row.NrText);
        const ScoreboardCellColors colors = ScoreboardRowColors(row, car, carLook);
        for (int32_t c = 0; c < grid.columnCount(); ++c) {
            const QString &code = grid.title(c).Text;
            GridCell &cell = grid.at(r, c);
            // Replaces the whole style of the cell, so the position symbol below has to be added
            // afterwards.
            cell.Style = ScoreboardCellStyle(code, cell.Text, colors, car, o.AlternateTire, o.Text);
            if (car && (code == u"P"_s || code == u"POS"_s || code == u"OR"_s))
                ScoreboardPositionSymbol(cell.Style, *car, symbols, cell.Text.startsWith(u'*'));
        }
    }
}

} // namespace

// Builds both grids at a fixed size, places each sorted record in one of them, then styles the
// result. A record's row comes from its order, its position or its qualifying group, depending on
// session and options. The board itself is not changed.
ScoreboardCells ScoreboardBoard::fill(const SessionModel &model, const QStringList &columns,
    bool split, const ScoreboardOptions &options) const
{
    const BoardSession s(model);
    const BoardFillContext context {s, options, model.ShowMinutes};
    const std::vector<int32_t> rows = order(options.TopRow);
    const int32_t n = int32_t(rows.size());
    const QString &code = s.info.SessionCode;
    // Only this kind of session sizes the grids by qualifying group and places records by
    // position; in others a record's place in the sort is its row.
    const bool byQualifying = options.AutoDisplayMode && s.qualifying
        && s.info.Series == u"CORVO"_s && !s.oval;

    // Grid rows include the title row, hence n + 1, and at least 2 so that an empty board still
    // has one data row.
    int32_t rows1 = std::max(n + 1, 2);
    int32_t rows2 = rows1;
    if (byQualifying && code == u"CQ02"_s) {
        // Half the cars to each grid, rounded up: 9 cars give 10 / 2 + 1 = 6 grid rows, which is 5
        // data rows.
        rows1 = rows2 = std::max((n + 1) / 2 + 1, 2);
    } else if (byQualifying && (code == u"CQ03"_s || code == u"CQ04"_s)) {
        // The first grid holds 12 cars and the second the rest: 24 cars give 24 - 11 = 13 grid
        // rows, again 12 data rows.
        rows1 = 13;
        rows2 = std::max(n - 11, 2);
    }
    ScoreboardCells cells {emptyBoardGrid(columns, rows1), emptyBoardGrid(columns, rows2)};

    for (int32_t recordNumber = 1; recordNumber <= n; ++recordNumber) {
        const ScoreboardRow &record = m_rows[size_t(rows[size_t(recordNumber - 1)])];
        const QVariant &p = record.Values[sf::P];
        int64_t row = !p.isNull() && byQualifying ? p.toLongLong() : recordNumber;
        bool second = false;
        bool placed = false; // put by its qualifying group: the second grid grows to take it
        if (split && row >= rows1) {
            // The rows past the first grid continue at the top of the second.
            second = true;
            // With 12 data rows in the first grid, row 13 becomes 1 and row 24 becomes 12 of the
            // second. Row 25 is past both grids and becomes 0, which the range test below drops.
            row = row <= 2 * int64_t(rows1 - 1) ? ((row - 1) % (rows1 - 1)) + 1 : 0;
        }
        const QString status = record.Values[sf::QStatus].toString();
        const int64_t qRank = record.Values[sf::QRank].toLongLong();
        // The group in the status overrides the row worked out so far, so this must follow the
        // split.
        if (options.AutoDisplayMode && code == u"CQ02"_s) {
            if (status.contains(u"Group 2"_s)) {
                second = placed = true;
                row = p.toLongLong();
            } else {
                // Every other qualifying rank belongs to this group: ranks 1, 3 and 5 go to rows
                // 1, 2 and 3.
                row = int64_t(std::nearbyint((double(qRank) + 1.0) / 2.0));
            }
        } else if (options.AutoDisplayMode && (code == u"CQ03"_s || code == u"CQ04"_s)
            && status.contains(u"Round 1"_s)) {
            second = placed = true;
            // The second group's ranks follow the first twelve, so rank 13 starts at row 1. A rank
            // of 12 or less is used as it is.
            row = qRank > 12 ? qRank - 12 : qRank;
        }
        CellTable &grid = second ? cells.Grid2 : cells.Grid1;
        if (placed && row >= grid.rowCount() + 1 && row <= BoardNoRank)
            growBoardGrid(grid, int32_t(row) + 1);
        // A record without a row in its grid is left out rather than moved. Data rows count from 1
        // here, and the cell access below subtracts 1.
        if (row <= 0 || row > grid.rowCount())
            continue;

        const TCompetitorInfo *car = boardCarOfNumber(model, record.Values[sf::Nr].toString().trimmed());
        // A smaller rank is better, so a previous rank above the present one is a gain: from 5 to
        // 3 earns the star.
        const bool gained = car && car->PrevRank > car->Rank && car->ElapsedTime >= 0;
        for (int32_t c = 0; c < grid.columnCount(); ++c) {
            // Driven by the title codes, so the caller's column list decides what is shown and in
            // which order.
            const std::optional<QString> text
                = boardCellText(context, record, grid.title(c).Text, recordNumber, gained);
            if (!text)
                continue;
            GridCell &cell = grid.at(int32_t(row) - 1, c);
            cell.Text = *text;
            cell.Style.DrawnText = *text;
        }
    }
    // A scrolled board gets exactly the visible number of rows in its first grid. This comes after
    // filling, so records past the window are cut, and before styling, so added blank rows are
    // styled too.
    if (options.TopRow > 0 && options.VisibleRows > 0)
        cells.Grid1.setRowCount(options.VisibleRows);
    const BoardLook look {model, options, SortIndexName, OnTrackCar};
    styleBoardGrid(cells.Grid1, look);
    styleBoardGrid(cells.Grid2, look);
    return cells;
}

// Reads the model alone, so it gives the same result whether or not the board has been rebuilt.
ScoreboardPanelValues ScoreboardBoard::panel(const SessionModel &model)
{
    const TSessionInfo &s = model.ViewSessionInfo;
    ScoreboardPanelValues v;
    v.Session = s.RunName;
    // An empty status becomes "U", so taking the first letter is valid and the unflagged image is
    // chosen.
    const QString flag = s.TrackStatus.isEmpty() ? u"U"_s : s.TrackStatus.left(1);
    const QChar letter = flag.front();
    v.FlagFile = u"images/flag_"_s
        + (letter == u'G'     ? u"green"_s
                : letter == u'Y' ? u"yellow"_s
                : letter == u'R' ? u"red"_s
                : letter == u'W' ? u"white"_s
                : letter == u'C' ? u"checker"_s
                                 : u"unflagged"_s)
        + u".png"_s;
    const auto t = [](double seconds) { return SecondsToTimeText(seconds, true, 0); };
    const bool race = s.RunType == u"R"_s;
    const bool ovalQualifying = s.RunType == u"Q"_s && model.TrackData.IsOval;
    // The totals and laps every window shows, so the panel agrees with the status grid and the
    // clocks at every refresh.
    const double green = FlagSecondsNow(s, u'G');
    const double yellow = FlagSecondsNow(s, u'Y');
    if (ovalQualifying) {
        // Both stay empty.
    } else if (race) {
        // Races show laps and time together, such as 35 green laps followed by a slash and the
        // green time. While yellow is out, its time goes through the flag formatter instead of the
        // plain one.
        const FlagLapCounts laps = FlagLapsNow(model, s);
        v.GreenTime = QString::number(laps.Green) + u'/' + t(green);
        if (letter == u'Y') {
            v.YellowTime = QString::number(laps.Yellow) + u'/' + FlagTimeText(yellow);
        } else {
            v.YellowTime = QString::number(laps.Yellow) + u'/' + t(yellow);
        }
    } else {
        v.GreenTime = t(green);
        v.YellowTime = t(yellow);
    }
    v.SessionTime = t(s.ElapsedSeconds);
    if (race) {
        // A time text of "0" leaves the laps alone. Otherwise laps from 1 to 89999 are put before
        // the time with a slash, and counts outside that range are not shown.
        if (s.TimeToGoText == u"0"_s)
            v.TimeToGo = QString::number(s.LapsToGo);
        else if (s.LapsToGo >= 1 && s.LapsToGo <= 89999)
            v.TimeToGo = QString::number(s.LapsToGo) + u'/' + s.TimeToGoText;
        else
            v.TimeToGo = s.TimeToGoText;
    } else {
        // Total laps are filled here only, so in a race that value stays empty.
        v.TimeToGo = s.TimeToGoText;
        v.TotalLaps = QString::number(s.RaceLaps);
    }
    v.YellowPeriods = QString::number(s.NumYellows);
    v.TimeOfDay = s.TimeOfDayText;
    return v;
}

} // namespace vantrel
