/*
 * Writes one car's row into a cell table from the session model, either the whole row or just the
 * cells of one named section. FillLiveSectionRow checks the car and settles the row, then builds a
 * RowFill, whose constructor works out the clock, the leader, the reference lap and the lap in
 * progress before any cell is written. fillRow then goes through sections, projection and fixed
 * columns in that order. Columns are looked up by title through LiveColumnMap, and a lookup that
 * yields -1 turns put and bar into no-ops, so hidden columns need little special handling.
 */
#include "analysis/livesections/livesectionsrow.h"

#include "analysis/results/resultstext.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString ProjTitle = u"Proj."_s;
const QString ProjSpeedTitle = u"Proj.*"_s;
const QString FltTitle = u"\u00b1 FLT"_s;
const QString P1Title = u"\u00b1 P1"_s;
const QString P6Title = u"\u00b1 P6"_s;

// A section entry of a lap, null when the lap holds none for that index.
const TSectionTimes *rowEntryOf(const TLapTimes &lap, int32_t section)
{
    if (section < 0 || section >= lap.SectionTimes.length())
        return nullptr;
    return &lap.SectionTimes[section];
}

int32_t rowSectionTimeOf(const TLapTimes &lap, int32_t section)
{
    const TSectionTimes *entry = rowEntryOf(lap, section);
    // A missing entry reads as 0, the same as a section without a time, so callers test both with
    // one "< 1".
    return entry ? entry->SectionTime : 0;
}

// A car of an order: the competitor index at that position when it lies in the view's field.
const TCompetitorInfo *carAt(const SessionModel &model, const TArrayOfScoreboard &order, int64_t p)
{
    // The position is used directly as the array index: callers pass 1 for the leader and 6 for
    // sixth place, so entry 0 is not read as a car here.
    if (p < 0 || p >= order.length())
        return nullptr;
    const int32_t index = order[p].CompetitorIndex;
    if (index < 0 || index >= model.ViewCompetitors.length())
        return nullptr;
    return &model.ViewCompetitors[index];
}

// Everything one call of the fill works out before it writes a cell.
class RowFill
{
public:
    // carIndex is used unchecked in the initialiser list, so the caller must have tested it
    // against ViewCompetitors first.
    RowFill(CellTable &cells, const LiveRowContext &context, int32_t carIndex, int32_t row)
        : m_cells(cells)
        , m_context(context)
        , m_model(context.model)
        , m_o(context.options)
        , m_carIndex(carIndex)
        , m_car(context.model.ViewCompetitors[carIndex])
        , m_session(context.model.ViewSessionInfo)
        , m_row(row)
    {
        m_text.ResultsDigits = m_o.LiveSectionDigits;
        m_text.ShowMinutes = m_o.ShowMinutes;
        m_text.LiveTimeUnit = m_model.LiveSessionInfo.TimeUnit;
        // TimeUnit is the number of time units in a millisecond: 12.5 s at a TimeUnit of 10 gives
        // 125000.
        m_now = m_session.ElapsedSeconds * 1000.0 * double(m_session.TimeUnit);
        m_roundedNow = std::nearbyint(m_now);
        m_leader = carAt(m_model, m_model.ViewScoreboard, 1);
        // In a race the running order does not tell who holds the best lap, so the P1 lap then
        // comes from the best-time order; in other runs the leader of the view's order supplies
        // it.
        const TCompetitorInfo *p1 = m_session.RunType == u"R"_s
            ? carAt(m_model, m_model.BestTimeScoreboard, 1)
            : m_leader;
        if (p1)
            m_p1Lap = p1->BestLap;
        // Must follow the P1 lap above, because referenceLap may return m_p1Lap.
        m_reference = referenceLap();
        m_currentLap = m_car.Laps + 1;
        const TTrackData &track = m_model.TrackData;
        // An empty pit control line, or one equal to the control line, counts as no separate line.
        m_separatePitLine
            = !track.PitControlLine.isEmpty() && track.PitControlLine != track.ControlLine;
    }

    std::optional<double> fillRow();
    void fillSection(const QString &name);

private:
    TLapTimes referenceLap()
    {
        switch (m_o.Delta) {
        case LiveDeltaReference::BestLap:
            return m_car.BestLap;
        case LiveDeltaReference::BestSplits:
            return m_model.SessionBestSections;
        case LiveDeltaReference::P1Lap:
            return m_p1Lap;
        case LiveDeltaReference::CarBestSplits:
        case LiveDeltaReference::CarBestLap: {
            // The compared car is looked up in LiveCompetitors, not in the view's field. A number
            // that is not found falls back to the row's own car, so its own optimal or best lap
            // becomes the reference.
            const int32_t index = FindOrAddCompetitor(m_model, m_o.CompareCarNumber, -1, false);
            const bool found = index >= 0 && index < m_model.LiveCompetitors.length();
            const TCompetitorInfo &other = found ? m_model.LiveCompetitors[index] : m_car;
            return m_o.Delta == LiveDeltaReference::CarBestSplits ? other.OptimalLap
                                                                  : other.BestLap;
        }
        }
        return m_car.BestLap;
    }

    bool onPitLap() const
    {
        // With LastPitLap 12, a car with 11 completed laps is on its pit lap. At 12 completed laps
        // it still counts as such only where the pit lane has its own control line.
        return m_car.Laps < m_car.LastPitLap
            || (m_separatePitLine && m_car.Laps == m_car.LastPitLap);
    }

    bool active() const { return m_car.Status == u"Active"_s; }

    void put(int32_t column, const QString &text)
    {
        if (column < 0)
            return;
        // The row must exist before at() is called, and growing only here means a skipped column
        // adds no row.
        grow();
        // m_row counts from 1, the table's rows from 0.
        m_cells.at(m_row - 1, column).Text = text;
    }
    void put(const QString &title, const QString &text)
    {
        put(m_context.columns.visible(title), text);
    }

    void grow()
    {
        if (m_row > m_cells.rowCount())
            m_cells.setRowCount(m_row);
    }

    void bar(int32_t column)
    {
        if (column < 0)
            return;
        // Unlike put, this does not grow the table, so the cell's text has to be written first.
        CellStyle &style = m_cells.at(m_row - 1, column).Style;
        style.BarHeight = 2;
        style.Bar = Colors::Blue;
    }

    // The "Proj." column, or its speed twin.
    int32_t projColumn() const
    {
        const int32_t plain = m_context.columns.visible(ProjTitle);
        // The time column wins when both twins are visible.
        return plain >= 0 ? plain : m_context.columns.visible(ProjSpeedTitle);
    }
    bool projIsSpeed(int32_t column) const
    {
        return column >= 0 && column == m_context.columns.visible(ProjSpeedTitle)
            && m_context.columns.visible(ProjTitle) < 0;
    }

    QString timeForm(int64_t value) const { return ResultsTimeText(value, m_session, m_text); }
    QString fixedForm(int64_t value) const
    {
        // The coarser of session and option decides: 3 session decimals with 4 chosen digits give
        // 3.
        const int32_t decimals = std::min(m_session.Decimals, m_o.LiveSectionDigits);
        return FixedSecondsText(
            UnitsToSeconds(value, m_session.TimeUnit), FixedPrecision, decimals);
    }
    QString speedForm(double miles, int64_t time) const
    {
        return ResultsSpeedText(miles, time, m_session, m_text);
    }
    QString percentForm(double value) const
    {
        return FixedSecondsText(value, FixedPrecision, std::min(m_o.LiveSectionDigits, 3));
    }

    QString paceOrOutLap() const
    {
        // "Pace Lap" shows only in a race whose clock has not yet reached one second.
        return m_session.RunType == u"R"_s && m_session.ElapsedSeconds < 1 ? u"Pace Lap"_s
                                                                           : u"Out Lap"_s;
    }

    void emptyProjection()
    {
        put(projColumn(), QString());
        for (const QString &title : {FltTitle, P1Title, P6Title})
            put(title, QString());
    }

    void projectionCells();
    void fixedColumns();
    void sectionsNotTimed();

    CellTable &m_cells;
    const LiveRowContext &m_context;
    SessionModel &m_model;
    const LiveRowOptions &m_o;
    int32_t m_carIndex;
    // This reference and m_leader point into ViewCompetitors, so the array must not be reallocated
    // while a RowFill is in use.
    const TCompetitorInfo &m_car;
    const TSessionInfo &m_session;
    int32_t m_row;
    ResultsTextSettings m_text;
    double m_now = 0;
    double m_roundedNow = 0;
    const TCompetitorInfo *m_leader = nullptr;
    TLapTimes m_p1Lap;
    TLapTimes m_reference;
    int32_t m_currentLap = 0;
    bool m_separatePitLine = false;
};

std::optional<double> RowFill::fillRow()
{
    std::optional<double> ratio;
    const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
    // With fewer than three sections the section and projection cells are left as they are, and
    // only the fixed columns are written.
    if (sections.length() >= 3) {
        // LapList is indexed by lap number, so this asks whether the lap in progress already has
        // section entries.
        const bool timed = m_currentLap < m_car.LapList.length()
            && m_car.LapList[m_currentLap].SectionTimes.length() > 0;
        if (timed) {
            if (!m_o.HideSections) {
                for (int64_t i = 0; i < sections.length(); ++i) {
                    if (!sections[i].Name.isEmpty())
                        fillSection(sections[i].Name);
                }
            }
            // An active car gets a projection in oval qualifying, once it has a best lap and a
            // completed lap, or as soon as a projected time exists.
            const bool projected = active()
                && ((m_model.TrackData.IsOval && m_session.RunType == u"Q"_s)
                    || (m_car.BestLap.LapTime > 0 && m_car.Laps >= 1)
                    || m_car.ProjectedLapTime >= 1);
            if (projected) {
                // The test keeps the division from a zero divisor; the ratio then stays unset. A
                // best lap of 600000 against a projected 606000 gives about 0.99.
                if (m_car.ProjectedLapTime != 0)
                    ratio = double(m_car.BestLap.LapTime) / double(m_car.ProjectedLapTime);
                if (m_car.ProjectedLapTime < 1) {
                    // Without a projected time the cell says which kind of lap the car is on, or
                    // holds a single space once it has completed a lap and is off its pit lap.
                    put(projColumn(), m_car.Laps >= 1 && !onPitLap() ? u" "_s : paceOrOutLap());
                    for (const QString &title : {FltTitle, P1Title, P6Title})
                        put(title, QString());
                } else {
                    projectionCells();
                }
            } else {
                // An inactive car gets an empty cell here; its status appears in the "Gap" column
                // instead.
                put(projColumn(),
                    active() && (m_car.Laps == 0 || onPitLap()) ? paceOrOutLap() : QString());
                for (const QString &title : {u"Delta"_s, P1Title, P6Title, FltTitle, u"Rolling"_s})
                    put(title, QString());
            }
        } else {
            sectionsNotTimed();
        }
    }
    fixedColumns();
    return ratio;
}

void RowFill::sectionsNotTimed()
{
    // Reached when the lap in progress has no section entries. There are three outcomes: clear for
    // the new lap, clear because there is no valid lap number, or refill each visible section.
    const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
    const LiveColumnMap &columns = m_context.columns;
    const auto timeColumn = [&columns](const QString &name) {
        const int32_t plain = columns.visible(name);
        return plain >= 0 ? plain : columns.visible(name + u'*');
    };
    const auto deltaColumn = [&columns, this](const QString &name) {
        const int32_t plain = columns.visible(u'D' + name);
        // The percentage twin is considered only when the option is on and the plain delta column
        // is not visible.
        return plain >= 0 || !m_o.DeltaPercentage ? plain : columns.visible(u'D' + name + u'%');
    };
    if (m_o.ClearSectionsOnNewLap) {
        if (!m_o.HideSections) {
            for (int64_t i = 0; i < sections.length(); ++i) {
                const QString &name = sections[i].Name;
                const int32_t time = timeColumn(name);
                const int32_t delta = columns.visible(u'D' + name);
                const bool lapSection = name.compare(u"LAP"_s, Qt::CaseInsensitive) == 0;
                // A lap section goes on only with a visible time column; other sections go on when
                // either cell is visible.
                if (time < 0 && (delta < 0 || lapSection))
                    continue;
                // The section just completed at the line stays until the car's next one.
                if (sections[i].EndLine == m_model.TrackData.ControlLine) {
                    // For a section ending at the control line fillSection reads the lap just
                    // completed, so a value can be found although the new lap has none.
                    fillSection(name);
                } else {
                    put(time, QString());
                    put(delta, QString());
                }
            }
        }
        emptyProjection();
        return;
    }
    if (m_currentLap < 1) {
        emptyProjection();
        if (!m_o.HideSections) {
            for (int64_t i = 0; i < sections.length(); ++i) {
                put(timeColumn(sections[i].Name), QString());
                put(deltaColumn(sections[i].Name), QString());
            }
        }
        return;
    }
    if (!m_o.HideSections) {
        for (int64_t i = 0; i < sections.length(); ++i) {
            const QString &name = sections[i].Name;
            // The projection cells keep their contents on this path. As the lap in progress has no
            // entries, fillSection blanks sections that do not end on a control line and fills the
            // others from the completed lap.
            if (timeColumn(name) >= 0 || deltaColumn(name) >= 0)
                fillSection(name);
        }
    }
}

void RowFill::projectionCells()
{
    const int64_t hour = int64_t(m_session.TimeUnit) * MillisecondsPerHour;
    const bool hasBest = m_car.BestLap.LapTime > 0;
    QString m;
    if (m_car.DeltaToOwnBest < 0)
        m = u"*"_s;
    // Beating the leader's fast time outranks beating the car's own best, so "**" replaces "*".
    if (m_leader && hasBest && active() && m_car.ProjectedLapTime < m_leader->FastTime)
        m = u"**"_s;
    // The car's distance into the lap has no source in the model yet, so this reads 0.
    const double distanceIntoLap = 0.0;
    if (m_leader && hasBest && m_car.ProjectedLapTime < m_leader->FastTime + m_o.FastLapMargin
        && distanceIntoLap > m_session.TrackLength * 1609.344 / 3)
        m += u'+';

    if (const int32_t proj = projColumn(); proj >= 0) {
        const bool speed = projIsSpeed(proj);
        // The completed lap stays until HoldTime after the car's ElapsedTime: with 900000 and a
        // hold of 50000 it shows while the clock is below 950000. At a TimeUnit of 10 that hold
        // lasts 5 s. The first test switches the hold off during the session's opening HoldTime.
        const bool hold = m_o.HoldTime > 0 && m_now > m_o.HoldTime
            && double(m_car.ElapsedTime) + m_o.HoldTime > m_roundedNow;
        if (hold) {
            put(proj,
                m
                    + (speed && m_car.LapTime >= 1 ? speedForm(m_session.TrackLength, m_car.LapTime)
                                                   : timeForm(m_car.LapTime)));
        } else if (m_car.ProjectedLapTime >= hour) {
            // A projection of an hour or more is no usable lap time, so a slash stands in for it.
            put(proj, u"/"_s);
        } else {
            put(proj,
                m
                    + (speed ? speedForm(m_session.TrackLength, m_car.ProjectedLapTime)
                             : timeForm(m_car.ProjectedLapTime)));
        }
    }
    // Gaps would mean little before the first completed lap or on a pit lap, so all three delta
    // cells are blanked together.
    const bool noDeltas = m_car.Laps == 0 || onPitLap();
    put(FltTitle, noDeltas ? QString() : m + fixedForm(m_car.DeltaToOwnBest));
    if (noDeltas) {
        put(P1Title, QString());
    } else if (m_o.UseProjTimeForP1 && m_leader && m_leader->FastTime >= 1) {
        // Widened to 64 bits before subtracting. A projected 615000 against the leader's 612500
        // shows a gap of 2500 units; without a leader's fast time the model's DeltaToReference is
        // shown instead.
        put(P1Title, timeForm(int64_t(m_car.ProjectedLapTime) - m_leader->FastTime));
    } else {
        put(P1Title, timeForm(m_car.DeltaToReference));
    }
    const TCompetitorInfo *sixth = carAt(m_model, m_model.ViewScoreboard, 6);
    // Fewer than six cars in the order, or a sixth car without a fast time, leaves the cell empty.
    if (noDeltas || !sixth || sixth->FastTime < 1) {
        put(P6Title, QString());
    } else {
        const int64_t d = int64_t(m_car.ProjectedLapTime) - sixth->FastTime;
        // The star marks a projection that beats sixth place: 611000 against 612000 gives -1000
        // and a star.
        put(P6Title, d >= 0 ? fixedForm(d) : u'*' + fixedForm(d));
    }
}

void RowFill::fixedColumns()
{
    put(u"P"_s, QString::number(m_car.Rank));
    QString number = m_car.Number;
    const auto caution
        = [](const QString &status) { return status.startsWith(u'C') || status.startsWith(u'K'); };
    // The letter is added only when both the session's and the car's status start with C or K: car
    // 24 with a status starting with C reads "24C".
    if (caution(m_session.TrackStatus) && caution(m_car.TrackStatus))
        number += m_car.TrackStatus.at(0);
    put(u"Nr"_s, number);
    // A blank last name, or one holding a slash, is replaced by the Driver text.
    put(u"Name"_s,
        m_car.LastName.trimmed().isEmpty() || m_car.LastName.contains(u'/') ? m_car.Driver
                                                                            : m_car.LastName);

    if (const int32_t column = m_context.columns.visible(u"P+"_s); column >= 0) {
        const int32_t value
            = m_o.IncludeProjTimes ? m_car.LiveProjectedRank : m_car.ProjectedPosition;
        QString text;
        if (value >= 1) {
            // A star marks a projected gain: rank 5 with a projected 3 gives "*3". Values below 1
            // leave the cell empty.
            if (value < m_car.Rank)
                text = u"*"_s;
            // The run stamp of the car's qualifying run has no source in the model yet: 0.
            const int32_t runStamp = 0;
            if (m_car.LineRank >= 1 && m_car.QLaps < m_session.QRunLaps
                && m_model.TrackData.Venue != u"I"_s && runStamp >= 1)
                text += QString::number(m_car.LineRank) + u'-';
            text += QString::number(value);
        }
        put(column, text);
    }

    // The speed twin is looked at only when the time column is not visible. It spreads the total
    // over the whole run, so 4 laps of 2.5 miles count as 10 miles.
    if (const int32_t column = m_context.columns.visible(u"QTotal+"_s); column >= 0) {
        put(column, m_car.ProjectedQualTotal < 1 ? u"-"_s : fixedForm(m_car.ProjectedQualTotal));
    } else if (const int32_t speed = m_context.columns.visible(u"QTotal+*"_s); speed >= 0) {
        put(speed,
            m_car.ProjectedQualTotal < 1
                ? u"-"_s
                : speedForm(m_session.QRunLaps * m_session.TrackLength, m_car.ProjectedQualTotal));
    }

    put(u"Time"_s, timeForm(m_car.LapTime));
    put(u"LapSpeed"_s,
        m_car.LapTime >= 1 ? speedForm(m_session.TrackLength, m_car.LapTime)
                           : timeForm(m_car.LapTime));

    if (m_car.GapOnTrackText.isEmpty())
        FormatGapOnTrack(m_model, m_model.ViewCompetitors[m_carIndex]);
    QString mark;
    if (m_car.Diff.contains(u'L'))
        mark = u"*"_s;
    // Comes after the test on Diff so that first place wins with "**".
    if (m_car.Rank == 1)
        mark = u"**"_s;
    if (!active()) {
        put(u"Gap"_s, m_car.Status);
    } else {
        QString gap = m_car.GapOnTrackText;
        // Stars already in the stored text are dropped, so that only the mark chosen above can set
        // the look.
        gap.remove(u'*');
        put(u"Gap"_s, mark + gap);
    }
    const QString &flag = m_session.TrackStatus;
    // Under these flags the lap in progress is counted, so 11 completed laps show as 12; otherwise
    // the completed laps are shown.
    const bool running = !flag.isEmpty() && QStringView(u"CGKRWY").contains(flag.at(0));
    put(u"Lap"_s, mark + QString::number(running ? m_car.Laps + 1 : m_car.Laps));
    put(u"FL"_s, QString::number(m_car.FastLap));
    put(u"FastTime"_s, timeForm(m_car.FastTime));
    put(u"FastSpeed"_s,
        m_car.FastTime >= 1 ? speedForm(m_session.TrackLength, m_car.FastTime)
                            : timeForm(m_car.FastTime));
}

void RowFill::fillSection(const QString &name)
{
    if (name == u"LAP"_s)
        return;
    const int32_t i = FindSectionIndex(m_model, name);
    if (i < 0)
        return;
    const TSectionData &section = m_model.TrackData.SectionList[i];
    const LiveColumnMap &columns = m_context.columns;
    // Uses find rather than visible: a plain time column that exists but has no width still keeps
    // the speed twin from being used.
    int32_t timeColumn = columns.find(name);
    bool speed = false;
    if (timeColumn < 0) {
        timeColumn = columns.find(name + u'*');
        speed = timeColumn >= 0;
    }
    // A section whose type contains T shows speeds even under a plain title.
    speed = speed || section.SectionType.contains(u'T');
    if (timeColumn >= 0 && !columns.shown(timeColumn))
        timeColumn = -1;
    int32_t deltaColumn = columns.visible(u'D' + name);
    if (deltaColumn < 0 && m_o.DeltaPercentage)
        deltaColumn = columns.visible(u'D' + name + u'%');
    if (timeColumn < 0 && deltaColumn < 0)
        return;
    const auto empty = [&] {
        put(timeColumn, QString());
        put(deltaColumn, QString());
    };

    const TTrackData &track = m_model.TrackData;
    // A section inside the lap belongs to the lap in progress, one ending at a control line to the
    // lap just completed: with 7 laps done these are laps 8 and 7.
    int32_t lap = m_car.Laps + 1;
    if (section.EndLine == track.ControlLine || section.EndLine == track.PitControlLine)
        --lap;
    // The factor is three quarters of 1609.344, the metres in a mile. For a section ending in the
    // last quarter of the lap whose time is still 0, the lap before is read, so its value stays on
    // show.
    if (section.EndDistance > m_session.TrackLength * 1207.008 && lap >= 1
        && lap < m_car.LapList.length()) {
        const TSectionTimes *late = rowEntryOf(m_car.LapList[lap], i);
        if (late && late->SectionTime == 0)
            --lap;
    }
    // Also guards the dereference below, since rowEntryOf gives null for a lap without this
    // section.
    if (lap < 0 || lap >= m_car.LapList.length() || !rowEntryOf(m_car.LapList[lap], i)) {
        empty();
        return;
    }
    const TSectionTimes &entry = *rowEntryOf(m_car.LapList[lap], i);
    const double halfFast = double(m_car.FastTime) / 2.0;
    // Half a fast lap after its time stamp the value is taken as old: with FastTime 600000 and an
    // entry at 1200000 the cells go blank once the clock reaches 1500000. A car without a fast
    // time skips this test.
    if (m_o.ClearSectionsOnNewLap && m_car.ElapsedTime >= entry.ElapsedTime && lap >= m_car.Laps
        && m_car.FastTime > 0 && !(double(entry.ElapsedTime) + halfFast > m_roundedNow)) {
        empty();
        return;
    }
    if (m_model.ReplayState.Active != 0) {
        const double replayNow
            = m_session.ElapsedSeconds * 1000.0 * double(m_model.LiveSessionInfo.TimeUnit);
        // In a replay the lap list may hold entries ahead of the replay clock; those must not show
        // yet.
        if (double(entry.ElapsedTime) >= replayNow) {
            empty();
            return;
        }
    }
    grow();

    const int64_t hour = int64_t(m_session.TimeUnit) * MillisecondsPerHour;
    const int32_t reference = rowSectionTimeOf(m_reference, i);
    // No time for this lap yet: the previous lap's time is shown without marks, unless the
    // clearing option finds the entry too old.
    if (entry.SectionTime < 1) {
        if (m_o.ClearSectionsOnNewLap && m_now > double(entry.ElapsedTime) + halfFast) {
            empty();
            return;
        }
        const int32_t previous = lap - 1;
        const int32_t t = previous >= 1 && previous < m_car.LapList.length()
            ? rowSectionTimeOf(m_car.LapList[previous], i)
            : 0;
        if (t < 1 || t >= hour) {
            empty();
            return;
        }
        if (reference < 1) {
            // There is a time but nothing to compare it with, so a placeholder is written instead
            // of a number.
            put(deltaColumn, u"-.---"_s);
        } else {
            const int64_t d = int64_t(t) - reference;
            // A time of 201000 against 200000 differs by 1000, which is 0.5 in the percentage
            // form.
            put(deltaColumn,
                m_o.DeltaPercentage ? percentForm(double(d) / double(reference) * 100.0)
                                    : fixedForm(d));
        }
        put(timeColumn, speed ? speedForm(section.Length, t) : timeForm(t));
        return;
    }

    const int32_t t = entry.SectionTime;
    // Stays 0 when either time is missing or reaches the hour limit, and an exact tie gives 0 too;
    // in these cases the delta cell ends up empty.
    int64_t d = 0;
    if (reference >= 1 && reference < hour - 1 && t < hour - 1)
        d = int64_t(t) - reference;
    // The best-time limits compare with an hour in the units as they stand.
    const auto beats
        = [t](int32_t best) { return best >= 1 && best < MillisecondsPerHour && best >= t; };
    QString m;
    if (beats(reference))
        m = u"*"_s;
    const bool splitsReference = m_o.Delta == LiveDeltaReference::BestSplits
        || m_o.Delta == LiveDeltaReference::CarBestSplits;
    // The "**" mark measures against the session's best sections when the reference is a set of
    // splits, and against the P1 lap's section otherwise.
    if (splitsReference ? beats(rowSectionTimeOf(m_model.SessionBestSections, i))
                        : beats(rowSectionTimeOf(m_p1Lap, i)))
        m = u"**"_s;
    if (entry.TrackStatus == u"Y"_s)
        m = u'Y' + m;

    if (t >= hour - 1) {
        empty();
        return;
    }
    QString delta;
    if (d != 0) {
        if (m_o.DeltaPercentage) {
            delta = m + percentForm(double(d) / double(reference) * 100.0);
        } else if (!speed) {
            delta = m + fixedForm(d);
        } else {
            // Speed gained over the reference, so positive means faster, the opposite sign to a
            // time delta. For half a mile at a TimeUnit of 10, 90000 units are 200 mph and 100000
            // are 180 mph, giving 20.
            double difference = section.Length * (1.0 / double(t) - 1.0 / double(reference))
                * double(MillisecondsPerHour) * double(m_session.TimeUnit);
            if (m_session.Metric)
                difference *= KmPerMile;
            delta = m
                + FixedSecondsText(difference, FixedPrecision, std::min(m_o.LiveSectionDigits, 3));
        }
    }
    put(deltaColumn, delta);
    put(timeColumn, m + (speed ? speedForm(section.Length, t) : timeForm(t)));
    if (!m_o.ClearSectionsOnNewLap) {
        const bool fresh = lap > m_car.Laps
            || double(entry.ElapsedTime) + double(t) + halfFast
                > m_roundedNow + double(m_session.StartTime) + double(m_session.TODOffset);
        // Old values stay on the grid in this mode, so the bar tells the recent ones apart. A
        // section of the lap in progress always counts as fresh.
        if (fresh) {
            // An empty delta gets no bar, as there is no value to point out.
            if (!delta.isEmpty())
                bar(deltaColumn);
            bar(timeColumn);
        }
    }
}

} // namespace

LiveColumnMap::LiveColumnMap(const QStringList &titles, const std::vector<int32_t> &widths)
    : m_titles(titles)
    , m_widths(widths)
{
    // Titles without a width get 0 and count as hidden, and surplus widths are dropped, so shown
    // can index safely by any title's position.
    m_widths.resize(size_t(m_titles.size()), 0);
}

int32_t LiveColumnMap::find(const QString &title) const
{
    return int32_t(m_titles.indexOf(title));
}

int32_t LiveColumnMap::visible(const QString &title) const
{
    const int32_t column = find(title);
    // Only the first match is tested: if it is hidden, a later visible column with the same title
    // is not found.
    return shown(column) ? column : -1;
}

bool LiveColumnMap::shown(int32_t column) const
{
    return column >= 0 && column < count() && m_widths[size_t(column)] > 0;
}

std::optional<double> FillLiveSectionRow(CellTable &cells, const LiveRowContext &context,
    int32_t carIndex, const QString &sectionName, int32_t row)
{
    SessionModel &model = context.model;
    // Has to come before RowFill is built, because its constructor indexes the array with
    // carIndex.
    if (carIndex < 0 || carIndex >= model.ViewCompetitors.length())
        return std::nullopt;
    if (row < 1)
        row = model.ViewCompetitors[carIndex].Rank;
    // A car without a rank has no row of its own, so nothing is written.
    if (row < 1)
        return std::nullopt;
    RowFill fill(cells, context, carIndex, row);
    if (!sectionName.isEmpty()) {
        // Filling a single section works out no projection, hence the empty result.
        fill.fillSection(sectionName);
        return std::nullopt;
    }
    return fill.fillRow();
}

} // namespace vantrel
