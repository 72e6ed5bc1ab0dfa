/*
 * Builds the text of a comparison grid: per track section and for a few lap-wide columns, rows 1
 * to 6 set an optimal and a best reference lap against the team car, and row 7 carries the live
 * value. A single pass picks the live car, then the P1 car, then copies the reference laps, and
 * only then writes columns, because each step reads what the earlier ones stored. The row rules
 * for times and speeds sit in FillSplitColumn, which sees plain numbers and options; the pass
 * gathers those numbers and copies the resulting strings into the cells. Text-only and delta
 * columns bypass it and write their rows directly.
 */
#include "analysis/livesections/fastestsplits.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/sectionbests.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Times from an hour on are no lap or section time, whatever the time unit.

// The number forms of the grid, bound to one session's unit and decimals.
class SplitTexts
{
public:
    // Section and lap times use the smaller of the session's decimals and the option: 4 and 2 give
    // 2. Speeds ignore the session's decimals and stop at 3, so an option of 5 still prints three.
    SplitTexts(const TSessionInfo &session, const FastestSplitsOptions &o)
        : m_unit(session.TimeUnit)
        , m_decimals(std::min(session.Decimals, o.LiveSectionDigits))
        , m_sessionDecimals(session.Decimals)
        , m_speedDecimals(o.LiveSectionDigits > 2 ? 3 : o.LiveSectionDigits)
        , m_showMinutes(o.ShowMinutes)
        , m_metric(session.Metric)
    { }

    // One unit short of an hour, and callers compare with a strict less-than: at unit 1 the
    // largest accepted time is 3,599,998.
    int64_t hourLimit() const { return MillisecondsPerHour * m_unit - 1; }
    bool metric() const { return m_metric; }

    // Stored times count TimeUnit parts of a millisecond: 605,000 at unit 10 is 60.5 seconds.
    double seconds(int64_t units) const
    {
        // Floating-point division by zero would pass on infinity or NaN without an error, so a
        // zero unit raises an exception instead.
        if (m_unit == 0)
            throw std::domain_error("time unit 0");
        return double(units) / 1000.0 / m_unit;
    }
    QString fixed(int64_t units) const { return fixedWith(units, m_decimals); }
    QString fixedWith(int64_t units, int32_t decimals) const
    {
        // A negative decimals setting is raised to 0 before it reaches the formatter.
        return FixedSecondsText(seconds(units), FixedPrecision, std::max(decimals, 0));
    }
    // Time text with ShowMinutes, else the seconds form; usual decimals unless told.
    QString time(int64_t units) const { return timeWith(units, m_decimals); }
    QString timeWith(int64_t units, int32_t decimals) const
    {
        return m_showMinutes ? SecondsToTimeText(seconds(units), true, std::max(decimals, 0))
                             : fixedWith(units, decimals);
    }
    int32_t sessionDecimals() const { return m_sessionDecimals; }

    // Miles (already in km with Metric) over a time as an hourly speed.
    double speed(double length, int64_t units) const
    {
        // Checked for the same reason as the unit; callers test that a time is present before
        // asking for its speed.
        if (units == 0)
            throw std::domain_error("speed over time 0");
        // The unit cancels out, leaving length per hour: 2.5 over 45,000 at unit 1 gives 2.5 *
        // 3,600,000 / 45,000 = 200.
        return length * double(MillisecondsPerHour) * m_unit / double(units);
    }
    QString speedText(double value) const
    {
        return FixedSecondsText(value, FixedPrecision, m_speedDecimals);
    }

    bool showMinutes() const { return m_showMinutes; }

private:
    int32_t m_unit;
    int32_t m_decimals;
    int32_t m_sessionDecimals;
    int32_t m_speedDecimals;
    bool m_showMinutes;
    bool m_metric;
};

// Under these live titles row 7 shows the value itself, whatever delta reference is chosen. The
// match is exact, including case and the star.
bool isPlainLiveTitle(const QString &title)
{
    static const QStringList titles {
        u"Time"_s, u"Proj."_s, u"Proj.*"_s, u"FastTime"_s, u"LapSpeed"_s, u"FastSpeed"_s};
    return titles.contains(title);
}

// Rank 3 with share 0.274 gives "3 (27%)". In the default rounding mode nearbyint sends halves to
// the even number, so 12.5 becomes 12.
QString rankText(int32_t rank, bool withShare, double share)
{
    QString text = QString::number(rank);
    if (withShare)
        text += u" ("_s + QString::number(int64_t(std::nearbyint(share * 100))) + u"%)"_s;
    return text;
}

} // namespace

// Rows 1 to 3 hold the optimal reference v.O, the team's v.C and the rank v.G; rows 4 to 6 hold
// v.B, v.E and v.H in the same way; row 7 is v.Live. Zero stands for a missing value throughout. A
// row that no rule fills stays an empty string, so a caller that writes all rows back also clears
// old text.
SplitColumnRows FillSplitColumn(const SplitColumnValues &v, bool speedForm,
    const QString &liveTitle, const FastestSplitsOptions &o, const TSessionInfo &session)
{
    const SplitTexts t(session, o);
    const int64_t limit = t.hourLimit();
    // With Metric the length is converted here, which makes the speeds kilometres per hour;
    // v.Length itself must therefore come in as miles.
    const double length = t.metric() ? v.Length * KmPerMile : v.Length;
    SplitColumnRows rows;
    // The looser of the two tests: it accepts an hour and more, for the rows whose time text can
    // show it.
    const auto present = [](int64_t time) { return time >= 1; };
    const auto below = [limit](int64_t time) { return time >= 1 && time < limit; };
    // A speed column without a positive length falls back to times, since a speed cannot be worked
    // out.
    const bool speeds = speedForm && length > 0;

    // Row 7: the live value, plain or against the checked reference.
    const auto live = [&](const auto &form, const auto &difference) -> QString {
        if (!below(v.Live))
            return {};
        // The chosen reference counts only if it holds a usable time; otherwise the plain live
        // value is shown. With P1Lap, Live 30,500 and B 30,200 show a difference of 300 units, but
        // with B 0 the full 30,500.
        if (!isPlainLiveTitle(liveTitle)) {
            if (o.Delta == LiveDeltaReference::P1Lap && below(v.B))
                return difference(v.Live, v.B);
            if (o.Delta == LiveDeltaReference::BestSplits && below(v.O))
                return difference(v.Live, v.O);
            if (o.Delta == LiveDeltaReference::BestLap && below(v.E))
                return difference(v.Live, v.E);
        }
        return form(v.Live);
    };

    if (speeds) {
        const auto speed = [&](int64_t time) { return t.speed(length, time); };
        // Writes a reference speed and the team's row under it. Without a usable reference both
        // rows stay empty. With HideDeltas the lower row is the team's speed minus the reference,
        // so 178.5 against 180 gives -1.5, and an equal time leaves it empty.
        const auto pair = [&](int64_t reference, int64_t team, QString &top, QString &under) {
            if (!below(reference))
                return;
            top = t.speedText(speed(reference));
            if (team < 1 || (o.HideDeltas && team == reference))
                return;
            under = t.speedText(o.HideDeltas ? speed(team) - speed(reference) : speed(team));
        };
        pair(v.O, v.C, rows[0], rows[1]);
        pair(v.B, v.E, rows[3], rows[4]);
        // The speeds are subtracted, not the times, so a faster live section gives a positive
        // number here and a negative one in the time form below.
        rows[6] = live([&](int64_t time) { return t.speedText(speed(time)); },
            [&](int64_t a, int64_t b) { return t.speedText(speed(a) - speed(b)); });
    } else {
        // The seconds form has no room for an hour; time text has.
        const auto shown
            = [&](int64_t time) { return t.showMinutes() ? present(time) : below(time); };
        if (shown(v.O))
            rows[0] = t.time(v.O);
        // With HideDeltas row 2 is the team's time minus the reference, and equal times leave the
        // row empty rather than showing zero.
        if (o.HideDeltas) {
            if (below(v.C) && v.C != v.O)
                rows[1] = t.time(v.C - v.O);
        } else if (below(v.C)) {
            rows[1] = t.time(v.C);
        }
        // Row 5 depends on row 4: without a usable best reference the team's best time is not
        // shown either. Row 2 has no such tie to row 1.
        if (below(v.B)) {
            rows[3] = t.time(v.B);
            if (o.HideDeltas) {
                if (shown(v.E) && v.E != v.B)
                    rows[4] = t.time(v.E - v.B);
            } else if (shown(v.E)) {
                rows[4] = t.time(v.E);
            }
        }
        rows[6] = live([&](int64_t time) { return t.time(time); },
            [&](int64_t a, int64_t b) { return t.time(a - b); });
    }

    // A rank of 0 means none. The share is this column's gap as a part of the whole gap v.L: O - C
    // of -300 with L of -1,200 adds "(25%)". The test on v.L keeps the division away from zero.
    if (v.G != 0) {
        const bool share = o.ShowLoss && v.L != 0 && v.C < limit;
        rows[2] = rankText(v.G, share, share ? double(v.O - v.C) / double(v.L) : 0.0);
    }
    if (v.H != 0) {
        // Equal times get the bare rank instead of a 0% share. The last test drops a share of
        // exactly -100%: B - E of -300 with M of 300 sums to 0, so only the rank appears.
        const bool share
            = o.ShowLoss && v.M != 0 && v.B != v.E && v.E != limit && (v.B - v.E) + v.M != 0;
        rows[5] = rankText(v.H, share, share ? double(v.B - v.E) / double(v.M) : 0.0);
    }
    return rows;
}

namespace {

// Brings the list to the track's section count, growing or cutting it, and leaves a list that
// already fits untouched.
void padSections(TLapTimes &lap, int64_t sections)
{
    if (lap.SectionTimes.length() != sections)
        lap.SectionTimes.setLength(sections);
}

// Null for a section outside the lap's list. The pointer leads into that list, so it must not be
// kept across a change of the list's length.
const TSectionTimes *entryOf(const TLapTimes &lap, int64_t s)
{
    return s >= 0 && s < lap.SectionTimes.length() ? &lap.SectionTimes[s] : nullptr;
}

// The lap number is used directly as the list index, with null for one outside the list.
const TLapTimes *lapOf(const TCompetitorInfo &car, int64_t lap)
{
    return lap >= 0 && lap < car.LapList.length() ? &car.LapList[lap] : nullptr;
}

// A missing entry reads as 0, which the row rules already treat as no time.
int32_t sectionTimeOf(const TLapTimes &lap, int64_t s)
{
    const TSectionTimes *entry = entryOf(lap, s);
    return entry ? entry->SectionTime : 0;
}

bool inHour(int64_t time)
{
    return time > 0 && time < MillisecondsPerHour;
}

// The state of one refresh. It keeps references to the model, the cells and the input, so all
// three must outlive it, while the live car and the two reference laps are its own members, filled
// by run() before a column is written.
class SplitsPass
{
public:
    SplitsPass(SessionModel &model, CellTable &cells, const FastestSplitsInput &input)
        : m_model(model)
        , m_cells(cells)
        , m_in(input)
        , m_o(input.Options)
        , m_session(model.LiveSessionInfo)
        , m_texts(model.LiveSessionInfo, input.Options)
    {
        // Only grows the grid: put() addresses rows 1 to 7 without a check, and extra rows are
        // left alone.
        if (m_cells.rowCount() < FastestSplitsDataRows)
            m_cells.setRowCount(FastestSplitsDataRows);
    }

    void run()
    {
        // Comes before the padding because it assigns m_live, whose lists would otherwise be
        // replaced after they were padded.
        liveAndTeamCar();
        const int64_t sections = m_model.TrackData.SectionList.length();
        if (!team().DisplayNumber.isEmpty())
            PadTeamCarLists(m_model, sections);
        if (!m_live.DisplayNumber.isEmpty())
            PadCarLists(m_live, sections);
        // Must come before references(), which takes its laps from the P1 car when there is one.
        findP1();
        references();
        for (int64_t s = 0; s < sections; ++s)
            section(s);
        fixedColumns();
    }

private:
    const TCompetitorInfo &team() const { return m_model.TeamCarInfo; }
    bool hasNumber() const { return !m_model.TeamCarInfo.Number.isEmpty(); }
    bool liveHasNumber() const { return !m_live.Number.isEmpty(); }
    bool validP1() const { return m_p1 >= 0; }
    const TCompetitorInfo &p1() const { return m_model.LiveCompetitors[m_p1]; }

    // Rows count from 1 as in the rules, the table's from 0. Only the text changes, not the rest
    // of the cell.
    void put(int32_t column, int32_t row, const QString &text)
    {
        m_cells.at(row - 1, column).Text = text;
    }
    void putRows(int32_t column, const SplitColumnRows &rows)
    {
        for (int32_t r = 0; r < FastestSplitsDataRows; ++r)
            put(column, r + 1, rows[size_t(r)]);
    }

    int32_t columnCount() const
    {
        // Titles and grid may differ in length; a column counts only if both have it.
        return std::min(m_cells.columnCount(), int32_t(m_in.Titles.size()));
    }
    int32_t find(const QStringList &titles, const QString &title) const
    {
        const qsizetype at = titles.indexOf(title);
        return at < 0 ? -1 : int32_t(at);
    }
    // A section column: found and wider than 0.
    int32_t visible(const QString &title) const
    {
        const int32_t c = find(m_in.Titles, title);
        // A column without a width entry is treated like one of width 0, that is, hidden.
        if (c < 0 || c >= columnCount() || size_t(c) >= m_in.Widths.size()
            || m_in.Widths[size_t(c)] <= 0)
            return -1;
        return c;
    }
    // A fixed column: found past the first column and inside the grid.
    int32_t fixed(const QStringList &titles, const QString &title, bool anyPosition = false) const
    {
        const int32_t c = find(titles, title);
        // The first column is refused unless anyPosition is set, which only the "P" column asks
        // for.
        if (c < 0 || c >= columnCount() || (c == 0 && !anyPosition))
            return -1;
        return c;
    }
    QString liveTitle(int32_t column) const
    {
        return column < m_in.LiveTitles.size() ? m_in.LiveTitles.at(column) : QString();
    }

    // In this state the live car is the current qualifier rather than the team car, and section()
    // may take row 7 from that car.
    bool ovalQualifying() const
    {
        return m_model.TrackData.IsOval
            && (m_session.RunType == u"Q"_s || m_session.RunType == u"I"_s);
    }
    // The team car's class when other classes are excluded. Null means no class limit applies: the
    // option is off, the team car has no number, or its class index is outside the list.
    const TClassLeader *teamClass() const
    {
        if (!m_o.ExcludeOtherClasses || !hasNumber())
            return nullptr;
        const int32_t index = team().ClassIndex;
        return index >= 0 && index < m_model.ClassList.length() ? &m_model.ClassList[index]
                                                                : nullptr;
    }

    void liveAndTeamCar();
    void findP1();
    void references();
    void section(int64_t s);
    void deltaColumn(int64_t s, const TSectionData &data, bool speedForm);
    void fixedColumns();
    void timeColumns();
    void textColumns();

    SessionModel &m_model;
    CellTable &m_cells;
    const FastestSplitsInput &m_in;
    const FastestSplitsOptions &m_o;
    const TSessionInfo &m_session;
    SplitTexts m_texts;
    TCompetitorInfo m_live;
    // Index into LiveCompetitors, or -1 for none; p1() does not check it, so test validP1() first.
    int32_t m_p1 = -1;
    TLapTimes m_refOptimal;
    TLapTimes m_refBest;
};

// Outside oval qualifying the live car is a copy of the team car, so both show the same car. If no
// car is found m_live keeps its initial state, and the columns that test liveHasNumber() leave
// their live row empty.
void SplitsPass::liveAndTeamCar()
{
    if (ovalQualifying()) {
        const int32_t q = m_model.CurrentQualifier;
        if (q >= 0 && q < m_model.LiveCompetitors.length())
            m_live = m_model.LiveCompetitors[q];
        // Returns even when the qualifier index is out of range, so the team car never stands in
        // for a missing qualifier.
        return;
    }
    if (team().Number.isEmpty())
        return;
    if (LookUpTeamCar(m_model, team().Number) >= 0)
        m_live = m_model.TeamCarInfo;
}

// Race runs take the leader from the best-time board, other runs from the overall board. The
// leader is read from entry 1, which is why the board needs at least two entries.
void SplitsPass::findP1()
{
    const TArrayOfScoreboard &board
        = m_session.RunType == u"R"_s ? m_model.BestTimeScoreboard : m_model.OverallScoreboard;
    if (board.length() >= 2) {
        const int32_t index = board[1].CompetitorIndex;
        if (index >= 0 && index < m_model.LiveCompetitors.length())
            m_p1 = index;
    }
    // The class leader replaces the board's choice outright. A class with a negative leader index
    // therefore ends with no P1 car, not with the overall leader.
    if (const TClassLeader *cls = teamClass())
        m_p1 = cls->LeaderIndex;
    // Only the upper bound is checked here; validP1() handles negative values.
    if (m_p1 >= m_model.LiveCompetitors.length())
        m_p1 = -1;
}

// Chooses the laps behind rows 1 and 4. Against the session optimal, row 1 uses the session's best
// sections or the class's optimal lap, and row 4 P1's best lap. Otherwise both come from P1, and
// without a P1 car one optimal lap serves for both.
void SplitsPass::references()
{
    const TClassLeader *cls = teamClass();
    if (m_o.VsSessionOptimal) {
        m_refOptimal = m_model.SessionBestSections;
        if (cls && cls->LeaderIndex >= 0) {
            const int32_t leader = cls->LeaderIndex;
            // While the class lap time is still 0 although its leader has an optimal lap, every
            // competitor's sections are passed through UpdateSessionBestSection first. This works
            // on the model itself, and has to precede the copy of the class lap below.
            if (leader < m_model.LiveCompetitors.length()
                && m_model.LiveCompetitors[leader].OptimalLap.LapTime > 0
                && cls->ClassOptimalLap.LapTime == 0) {
                const int32_t sections = int32_t(m_model.TrackData.SectionList.length());
                for (int64_t c = 0; c < m_model.LiveCompetitors.length(); ++c) {
                    for (int32_t s = 0; s < sections; ++s)
                        UpdateSessionBestSection(m_model, m_model.LiveCompetitors[c], s);
                }
            }
            m_refOptimal = m_model.ClassList[team().ClassIndex].ClassOptimalLap;
        }
        m_refBest = validP1() ? p1().BestLap : m_model.SessionBestSections;
    } else if (validP1()) {
        m_refOptimal = p1().OptimalLap;
        m_refBest = p1().BestLap;
    } else {
        m_refOptimal = cls ? cls->ClassOptimalLap : m_model.SessionBestSections;
        m_refBest = m_refOptimal;
    }
    // The copies are read only, but their lists are cut to the track without touching the source.
    const int64_t sections = m_model.TrackData.SectionList.length();
    padSections(m_refOptimal, sections);
    padSections(m_refBest, sections);
}

// Fills one section's column and its delta column. Unnamed sections, and those past the end of the
// session's best list, are skipped entirely.
void SplitsPass::section(int64_t s)
{
    const TSectionData &data = m_model.TrackData.SectionList[s];
    if (data.Name.isEmpty() || s >= m_model.SessionBestSections.SectionTimes.length())
        return;
    bool speedForm = data.SectionType.contains(u'T');
    int32_t column = visible(data.Name);
    // The starred title is tried only if the plain one is absent, and it forces speeds. A plain
    // "S1" column that exists with width 0 stays hidden and does not lead on to "S1*".
    if (find(m_in.Titles, data.Name) < 0) {
        column = visible(data.Name + u'*');
        speedForm = true;
    }
    if (column >= 0) {
        SplitColumnValues v;
        v.O = sectionTimeOf(m_refOptimal, s);
        v.B = sectionTimeOf(m_refBest, s);
        // The "LAP" section gets the references alone, so rows 1 and 4 are the only ones that can
        // hold text.
        if (data.Name == u"LAP"_s) {
            putRows(column, FillSplitColumn(v, speedForm, liveTitle(column), m_o, m_session));
        } else {
            // Team values are prepared apart from v and taken over only in the cases below that
            // call for them; in the others the column shows just the references. The local name
            // hides the method, hence this->team().
            SplitColumnValues team = v;
            const TSectionTimes *optimal = entryOf(this->team().OptimalLap, s);
            const TSectionTimes *best = entryOf(this->team().BestLap, s);
            team.C = optimal ? optimal->SectionTime : 0;
            team.E = best ? best->SectionTime : 0;
            team.G = optimal ? optimal->Rank : 0;
            team.H = best ? best->Rank : 0;
            // The whole-lap gap that row 3's share is measured against; it must belong to the same
            // reference as row 1.
            team.L = m_o.VsSessionOptimal ? this->team().OptimalToSessionBest.LapTime
                                          : this->team().OptimalLapDelta.LapTime;
            team.M = this->team().BestLapDelta.LapTime;
            team.Length = data.Length;
            v.Length = data.Length;

            const TCompetitorInfo &car = this->team();
            // The lap in progress is Laps + 1. Widening before the addition avoids overflow at the
            // largest 32-bit value.
            const TLapTimes *current = hasNumber() ? lapOf(car, int64_t(car.Laps) + 1) : nullptr;
            const TLapTimes *last = hasNumber() ? lapOf(car, car.Laps) : nullptr;
            const TSectionTimes *now = current ? entryOf(*current, s) : nullptr;
            const TSectionTimes *before = last ? entryOf(*last, s) : nullptr;
            const TLapTimes *liveCurrent = lapOf(m_live, int64_t(m_live.Laps) + 1);
            const TLapTimes *liveLast = lapOf(m_live, m_live.Laps);
            const TSectionTimes *liveNow = liveCurrent ? entryOf(*liveCurrent, s) : nullptr;
            const TSectionTimes *liveBefore = liveLast ? entryOf(*liveLast, s) : nullptr;
            // Session time against session time: the clock in the lap record has no start
            // time of day in it.
            const double clock = m_session.ElapsedSeconds * 1000.0 * m_session.TimeUnit;

            // A section already timed on the current lap shows the team values and its live time.
            // If it is not yet timed, the previous lap's time stays for a quarter of a lap: with
            // that lap ended at 600,000 and LapTime 80,000 it shows while the clock is below
            // 620,000. After that only the references remain, except that in oval qualifying the
            // qualifier's current section time can still fill row 7.
            if (now && inHour(now->SectionTime)) {
                v = team;
                v.Live = liveNow && inHour(liveNow->SectionTime) ? liveNow->SectionTime : 0;
            } else if (before && before->SectionTime > 0 && now
                && now->SectionTime<MillisecondsPerHour &&double(last->ElapsedTime)
                    + double(car.LapTime) / 4.0>
                       clock) {
                v = team;
                v.Live = ovalQualifying() && liveBefore ? liveBefore->SectionTime
                                                        : before->SectionTime;
            } else if (ovalQualifying() && liveBefore && liveNow && inHour(liveNow->SectionTime)) {
                v.Live = liveNow->SectionTime;
            }
            putRows(column, FillSplitColumn(v, speedForm, liveTitle(column), m_o, m_session));
        }
    }
    deltaColumn(s, data, speedForm);
}

// Serves the companion column titled "D" plus the section name, such as "DS1" for "S1". It is
// looked up on its own, so it is filled even where the section's main column is hidden.
void SplitsPass::deltaColumn(int64_t s, const TSectionData &data, bool speedForm)
{
    if (m_o.HideDeltas || m_o.OnlyDeltas || data.Name == u"LAP"_s)
        return;
    const int32_t column = visible(u'D' + data.Name);
    if (column < 0)
        return;
    // Indexed without a check: this relies on references() having matched the list to the track's
    // sections.
    const TSectionTimes &ref = m_refOptimal.SectionTimes[s];
    const int64_t o = ref.SectionTime;
    const int64_t b = sectionTimeOf(m_refBest, s);
    const int64_t c = sectionTimeOf(team().OptimalLap, s);
    const int64_t e = sectionTimeOf(team().BestLap, s);
    const bool valid = !team().DisplayNumber.isEmpty() && team().Laps > 0;
    const double length = m_texts.metric() ? data.Length * KmPerMile : data.Length;
    const auto speed = [&](int64_t time) { return m_texts.speed(length, time); };

    // Names where the reference was set: Section "12" on lap 34 gives "#12 - L34" against the
    // session optimal, else just "L34".
    put(column, 1,
        m_o.VsSessionOptimal ? u'#' + ref.Section + u" - L"_s + QString::number(ref.Lap)
                             : u'L' + QString::number(ref.Lap));
    // The speed forms divide by the reference: without one the cell stays empty.
    if (speedForm && data.Length > 0 && c >= 1)
        put(column, 2, o > 0 ? m_texts.speedText(speed(c) - speed(o)) : QString());
    else if (valid)
        put(column, 2, m_texts.fixed(c - o));
    const TSectionTimes *optimal = entryOf(team().OptimalLap, s);
    put(column, 3, valid ? u'L' + QString::number(optimal ? optimal->Lap : 0) : QString());
    put(column, 4, QString());
    if (speedForm && valid && data.Length > 0 && e > 0)
        put(column, 5, b > 0 ? m_texts.speedText(speed(e) - speed(b)) : QString());
    else if (valid)
        put(column, 5, m_texts.fixed(b - e));
    put(column, 6, QString());
}

void SplitsPass::fixedColumns()
{
    timeColumns();
    textColumns();
}

// Fills the lap, fastest-lap and projected columns from one set of lap-wide values. The team's
// part stays 0 without a car number, which leaves its rows empty.
void SplitsPass::timeColumns()
{
    const TCompetitorInfo &t = team();
    SplitColumnValues lap;
    lap.O = m_refOptimal.LapTime;
    lap.B = m_refBest.LapTime;
    lap.Length = m_session.TrackLength;
    if (hasNumber()) {
        lap.C = t.OptimalLap.LapTime;
        lap.E = t.BestLap.LapTime;
        lap.G = t.OptimalLap.Rank;
        lap.H = t.BestLapDelta.Rank;
        lap.L = t.OptimalLapDelta.LapTime;
        lap.M = t.BestLapDelta.LapTime;
    }
    // Looks for the plain title first and for the speed title only if that fails. The values are
    // passed by copy, so the live time set for one column does not reach the next.
    const auto fill = [&](const QStringList &titles, const QString &plain, const QString &speed,
                          SplitColumnValues v, int64_t live) {
        bool speedForm = false;
        int32_t column = fixed(titles, plain);
        if (column < 0) {
            column = fixed(titles, speed);
            speedForm = true;
        }
        if (column < 0)
            return;
        v.Live = liveHasNumber() ? live : 0;
        putRows(column, FillSplitColumn(v, speedForm, liveTitle(column), m_o, m_session));
    };
    fill(m_in.Titles, u"Time"_s, u"LapSpeed"_s, lap, m_live.LapTime);
    // Zero ranks keep rows 3 and 6 empty here and in the projected column, so only the lap column
    // shows ranks.
    SplitColumnValues fast = lap;
    fast.G = 0;
    fast.H = 0;
    fill(m_in.Titles, u"FastTime"_s, u"FastSpeed"_s, fast, m_live.BestLap.LapTime);
    SplitColumnValues projected = fast;
    projected.L = 0;
    projected.M = 0;
    fill(m_in.LiveTitles, u"Proj."_s, u"Proj.*"_s, projected, m_live.ProjectedLapTime);
}

// Writes the columns whose cells are labels, numbers or single differences. Rows without a value
// are set to empty text explicitly, since the cells keep their content between refreshes.
void SplitsPass::textColumns()
{
    const TCompetitorInfo &t = team();
    const bool live = liveHasNumber();
    const auto empty = [this](int32_t column, std::initializer_list<int32_t> rows) {
        for (const int32_t row : rows)
            put(column, row, QString());
    };
    if (const int32_t c = fixed(m_in.Titles, u"P"_s, true); c >= 0) {
        for (int32_t r = 1; r <= 6; ++r)
            put(c, r, r <= 3 ? u"SPL"_s : u"FL"_s);
        put(c, 7, QString::number(m_live.Rank));
    }
    if (const int32_t c = fixed(m_in.Titles, u"P+"_s); c >= 0) {
        empty(c, {1, 2, 3, 4, 5, 6});
        // A projected position of 0 or less means there is none and shows as blank.
        put(c, 7,
            live && m_live.ProjectedPosition > 0 ? QString::number(m_live.ProjectedPosition)
                                                 : QString());
    }
    if (const int32_t c = fixed(m_in.Titles, u"Nr"_s); c >= 0) {
        // Blank against the session optimal, because row 1 is then not taken from the P1 car's own
        // laps.
        put(c, 1, validP1() && !m_o.VsSessionOptimal ? p1().Number : QString());
        put(c, 4, validP1() ? p1().Number : QString());
        put(c, 2, t.Number);
        put(c, 5, t.Number);
        empty(c, {3, 6});
        put(c, 7, m_live.Number);
    }
    if (const int32_t c = fixed(m_in.LiveTitles, u"Name"_s); c >= 0) {
        if (hasNumber() && m_model.TeamCarIndex >= 0
            && m_model.TeamCarIndex < m_model.LiveCompetitors.length()) {
            const QString last = t.LastName.trimmed();
            // A last name that is empty or contains a slash is not shown alone: row 2 then joins
            // first and last name, and row 5 names the driver stored with the best lap.
            if (!last.isEmpty() && !last.contains(u'/')) {
                put(c, 2, last);
                put(c, 5, last);
            } else {
                put(c, 2, t.FirstName.trimmed() + u' ' + t.LastName);
                put(c, 5, t.BestLap.Driver);
            }
        }
        put(c, 7, m_live.LastName.trimmed());
        put(c, 1, m_o.VsSessionOptimal || !validP1() ? u"OPTIMAL LAP"_s : p1().LastName);
        put(c, 4, validP1() ? p1().BestLap.Driver : u"BEST LAP"_s);
    }
    for (const QString &title : {u"Lap"_s, u"FL"_s}) {
        const int32_t c = fixed(m_in.Titles, title);
        if (c < 0)
            continue;
        const bool lapColumn = title == u"Lap"_s;
        empty(c, {1, 2, 3, 6});
        put(c, 4, validP1() ? QString::number(p1().FastLap) : QString());
        // The "Lap" column shows the team's fastest lap number for any car with a number, even 0;
        // "FL" waits until there is one.
        const bool teamLap = lapColumn ? hasNumber() : t.FastLap >= 1;
        put(c, 5, teamLap ? QString::number(t.FastLap) : QString());
        put(c, 7,
            live ? QString::number(lapColumn ? int64_t(m_live.Laps) + 1 : m_live.FastLap)
                 : QString());
    }
    if (const int32_t c = fixed(m_in.LiveTitles, u"Gap"_s); c >= 0) {
        empty(c, {1, 2, 3, 4, 5, 6, 7});
        // The threshold is read in two ways. Between 1 and 5 it is a factor on P1's best lap: 1.07
        // on 60,000 gives 64,200 in row 4 and 4,200 in row 5. From 5 up it is seconds: 65 at unit
        // 1 gives 65,000 and, less the same best lap, 5,000. At 1 or below, or without a P1 car,
        // the column stays empty.
        const double x = m_o.DiffThreshold;
        const int64_t best = validP1() ? p1().BestLap.LapTime : 0;
        const double unit = 1000.0 * m_session.TimeUnit;
        if (validP1() && x > 1 && x < 5 && best > 0) {
            put(c, 4, m_texts.time(int64_t(std::nearbyint(double(best) * x))));
            put(c, 5, m_texts.time(int64_t(std::nearbyint(double(best) * (x - 1)))));
        } else if (validP1() && x >= 5) {
            const int64_t threshold = int64_t(std::nearbyint(x * unit));
            put(c, 4, m_texts.time(threshold));
            put(c, 5, m_texts.time(threshold - best));
        }
    }
    const int64_t projected = m_live.ProjectedLapTime;
    if (const int32_t c = fixed(m_in.LiveTitles, u"\u00b1 FLT"_s); c >= 0) {
        empty(c, {1, 2, 3, 4, 5, 6, 7});
        const int64_t fast = m_live.BestLap.LapTime;
        // Nothing is shown until there is a projection. As a percentage, a projected 60,600
        // against a best lap of 60,000 gives 1.00%.
        if (projected >= 1) {
            if (!m_o.FLTAsPercentage)
                put(c, 7, m_texts.fixed(projected - fast));
            else if (fast != 0) // without a best lap there is no share to show
                put(c, 7,
                    FixedSecondsText(
                        double(projected - fast) / double(fast) * 100, FixedPrecision, 2)
                        + u'%');
        }
    }
    if (const int32_t c = fixed(m_in.LiveTitles, u"\u00b1 P1"_s); c >= 0) {
        empty(c, {2, 3, 5, 6});
        // The two reference rows use the session's full decimals, not the count cut by
        // LiveSectionDigits that row 7 uses.
        const int32_t decimals = m_texts.sessionDecimals();
        const int64_t optimal = m_refOptimal.LapTime;
        const int64_t best = m_refBest.LapTime;
        put(c, 1, optimal >= 1 ? m_texts.fixedWith(optimal, decimals) : QString());
        put(c, 4, best >= 1 ? m_texts.timeWith(best, decimals) : QString());
        put(c, 7, projected >= 1 ? m_texts.time(projected - best) : QString());
    }
}

} // namespace

// The pass lives only for this call, so nothing carries over to the next refresh except what is in
// the model and the cells.
void updateFastestSplits(SessionModel &model, CellTable &cells, const FastestSplitsInput &input)
{
    SplitsPass(model, cells, input).run();
}

} // namespace vantrel
