/*
 * Turns the track layout rows of the bridge database into the session model's length, timing lines
 * and sections. DefineTrack sets the sensor readings aside, runs defineTrackFromRows inside
 * KeepingLineTablesByName and puts the readings back by line name, also after a failure. The rows
 * are first copied into plain structs, and TavrinTrackBuilder then joins sequences, segments,
 * sections and loops by their ids. It writes the model's section list from the front, so the order
 * of the calls on it is the order of the sections. The control line check and the timing rebuild
 * follow once the section list has its final length.
 */
#include "bridge/tavrintrack.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "feed/feedlimits.h"
#include "feed/livesessionevents.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/trackmodel.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <map>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr double tavrinMetresPerMile = 1609.344;

struct TavrinLoopRow
{
    int64_t id = 0;
    QString name;
    bool pit = false;
    double distance = 0; // metres
};

// The loop ids stay QVariant so that an empty column remains distinct from loop 0; tavrinSamePair
// and findLoop depend on that.
struct TavrinSegmentRow
{
    int64_t id = 0;
    QVariant entry;
    QVariant exit;
};

struct TavrinSectionRow
{
    QString name;
    QString description;
    double length = 0;
    QVariant entry;
    QVariant exit;
    bool useSpeed = false;
};

struct TavrinSequenceRow
{
    QString name;
    // Null when the table has no SegmentOrder column or the row leaves it empty; the sequence then
    // writes no sections.
    QVariant segmentOrder;
};

// The rows of a bound query, at most limit of them; the rest are counted in skipped.
std::vector<QSqlRecord> tavrinRows(const QSqlDatabase &db, const QString &sql,
    const QVariantList &values, int32_t limit, int64_t &skipped)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(("DefineTrack: " + query.lastError().text()).toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(("DefineTrack: " + query.lastError().text()).toStdString());
    std::vector<QSqlRecord> rows;
    skipped = 0;
    while (query.next()) {
        // Rows past the limit are still stepped through, so that the caller can report how many
        // were left out. The records are copies and outlive the query.
        if (int32_t(rows.size()) < limit)
            rows.push_back(query.record());
        else
            ++skipped;
    }
    return rows;
}

// Compares entry with entry and exit with exit. An empty id equals nothing, not even another empty
// one, so a section that lacks either loop belongs to no segment.
bool tavrinSamePair(const QVariant &a1, const QVariant &b1, const QVariant &a2, const QVariant &b2)
{
    auto same = [](const QVariant &x, const QVariant &y) {
        return !x.isNull() && !y.isNull() && x.toLongLong() == y.toLongLong();
    };
    return same(a1, a2) && same(b1, b2);
}

// Surrounding blanks and line breaks are dropped, since the texts read here come from JSON that
// may be spread over lines: " 12" gives 12, while an empty text or "1.5" gives none.
std::optional<int64_t> tavrinWhole(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

// Writes sections over the model's list from position 0 and counts them in m_count. The list is
// not emptied first, so the caller must cut it to count() once the last section is written. A
// section can be written twice when both sequences name its segment.
class TavrinTrackBuilder
{
public:
    TavrinTrackBuilder(SessionModel &model, std::vector<TavrinLoopRow> loops,
        std::vector<TavrinSegmentRow> segments, std::vector<TavrinSectionRow> sections)
        : m_model(model)
        , m_loops(std::move(loops))
        , m_segments(std::move(segments))
        , m_sections(std::move(sections))
    { }

    int64_t count() const { return m_count; }
    const std::vector<TavrinLoopRow> &loops() const { return m_loops; }

    // Writes the sections of the segments a sequence names, in the order of its text.
    void walkSequence(const QString &segmentOrder, const QString &kind)
    {
        // The segment ids are the keys of the JSON object: {"12":1,"7":2} becomes "12":1,"7":2,
        // the first pass reads 12 and drops its value 1, the second reads 7.
        QString text = segmentOrder;
        text.remove(u'{').remove(u'}');
        while (!text.isEmpty()) {
            QString key = NextField(u":"_s, text);
            key.remove(u'"');
            const std::optional<int64_t> id = tavrinWhole(key);
            // A key that is no number leaves the text as it stands: its value is the next key.
            if (!id)
                continue;
            NextField(u","_s, text);
            const TavrinSegmentRow *segment = findSegment(*id);
            if (!segment)
                continue;
            // A segment row does not name its section: the first section running between the same
            // two loops stands for it, and where there is none the key is skipped.
            const TavrinSectionRow *section = findSection(segment->entry, segment->exit);
            if (!section)
                continue;
            TSectionData &written = write(*section);
            // A null kind, as the Track sequence passes, leaves the type already at that list
            // position.
            if (!kind.isNull())
                written.SectionType = kind;
        }
    }

    // The sections that belong to no segment of the track, in their order.
    void writeRemaining()
    {
        for (const TavrinSectionRow &section : m_sections) {
            bool onSegment = false;
            // A section on a segment that neither sequence names is left out here as well, so it
            // does not reach the model.
            for (const TavrinSegmentRow &segment : m_segments)
                onSegment = onSegment
                    || tavrinSamePair(section.entry, section.exit, segment.entry, segment.exit);
            if (onSegment)
                continue;
            TSectionData &written = write(section);
            // Set in both cases, because the list position may still hold the type of an earlier
            // section.
            written.SectionType = section.useSpeed ? u"T"_s : QString(u""_s);
        }
    }

private:
    const TavrinSegmentRow *findSegment(int64_t id) const
    {
        for (const TavrinSegmentRow &segment : m_segments) {
            if (segment.id == id)
                return &segment;
        }
        return nullptr;
    }
    const TavrinSectionRow *findSection(const QVariant &entry, const QVariant &exit) const
    {
        for (const TavrinSectionRow &section : m_sections) {
            if (tavrinSamePair(section.entry, section.exit, entry, exit))
                return &section;
        }
        return nullptr;
    }
    const TavrinLoopRow *findLoop(const QVariant &id) const
    {
        if (id.isNull())
            return nullptr;
        for (const TavrinLoopRow &loop : m_loops) {
            if (loop.id == id.toLongLong())
                return &loop;
        }
        return nullptr;
    }

    // Overwrites section n field by field (the list grows when needed); the kind is kept.
    TSectionData &write(const TavrinSectionRow &from)
    {
        DynArray<TSectionData> &list = m_model.TrackData.SectionList;
        // m_count is both the next position and the number written. Growing may move the list, so
        // a returned reference is for use before the next write.
        if (m_count >= list.length())
            list.setLength(m_count + 1);
        TSectionData &section = list[m_count++];
        section.Name = from.name;
        section.Alias = from.description;
        section.Length = from.length;
        if (const TavrinLoopRow *loop = findLoop(from.entry))
            section.StartLine = loop->name;
        if (const TavrinLoopRow *loop = findLoop(from.exit))
            section.EndLine = loop->name;
        section.Enabled = true;
        return section;
    }

    SessionModel &m_model;
    std::vector<TavrinLoopRow> m_loops;
    std::vector<TavrinSegmentRow> m_segments;
    std::vector<TavrinSectionRow> m_sections;
    int64_t m_count = 0;
};

} // namespace

namespace {

// Fills the model step by step, so a query that throws leaves the steps before it in place. It has
// three ends: no sequences but some sections returns with the section list untouched, neither of
// them gives the two default sections, and otherwise the sections are rebuilt in full.
void defineTrackFromRows(const QSqlDatabase &db, SessionModel &model, LiveSessionEvents &events,
    const TrackModelContext &context, const std::function<void(const QString &)> &log)
{
    TTrackData &track = model.TrackData;
    auto report = [&log](int64_t skipped, const QString &what, int32_t limit) {
        if (skipped > 0 && log)
            log(u"DefineTrack: "_s + QString::number(skipped) + u' ' + what
                + u" rows left out beyond "_s + QString::number(limit));
    };
    // Each tavrinRows call sets it anew, so a report has to come before the next query.
    int64_t skipped = 0;

    // No active solution: ids that match no row, so the section query takes every section.
    int64_t solutionId = -1;
    int64_t trackId = -1;
    std::optional<int64_t> lapCounter;
    std::optional<int64_t> pitLapCounter;
    const auto solutions
        = tavrinRows(db, u"SELECT * FROM \"TrackSolution\" WHERE Active=?"_s, {true}, 1, skipped);
    if (!solutions.empty()) {
        const QSqlRecord &row = solutions.front();
        solutionId = row.value(u"Id"_s).toLongLong();
        // Length is in miles, which TrackLength keeps: 2.5 miles gives a LapLengthMetres of
        // 4023.36.
        const double miles = row.value(u"Length"_s).toDouble();
        track.TrackLength = miles;
        track.LapLengthMetres = miles * tavrinMetresPerMile;
        model.LiveSessionInfo.TrackLength = miles;
        trackId = row.value(u"TrackId"_s).toLongLong();
        if (row.contains(u"LapCounter"_s)) {
            // LapCounter holds a list of loop ids: the first gives the control line and the second
            // the pit control line. [5,7] gives 5 and 7, while [5] gives 5 for both.
            QString text = row.value(u"LapCounter"_s).toString();
            text.remove(u'{').remove(u'}').remove(u'[').remove(u']');
            lapCounter = tavrinWhole(NextField(u","_s, text));
            pitLapCounter = text.trimmed().isEmpty() ? lapCounter : tavrinWhole(text);
        }
    }

    std::vector<TavrinLoopRow> loops;
    for (const QSqlRecord &row : tavrinRows(
             db, u"SELECT * FROM \"Loop\" ORDER BY \"Order\""_s, {}, MaxFeedTimingLines, skipped)) {
        loops.push_back({row.value(u"Id"_s).toLongLong(), row.value(u"Name"_s).toString(),
            row.value(u"IsInPit"_s).toBool(),
            row.value(u"DistanceFromSF"_s).toDouble() * tavrinMetresPerMile});
    }
    report(skipped, u"Loop"_s, MaxFeedTimingLines);
    track.TimeLines.setLength(int64_t(loops.size()));
    for (size_t i = 0; i < loops.size(); ++i) {
        TTimeLine &line = track.TimeLines[int64_t(i)];
        line.Name = loops[i].name;
        line.TrackLine = loops[i].name;
        line.Pit = loops[i].pit;
        line.LapDistance = loops[i].distance;
        line.Active = true;
    }
    // The control lines are taken by name before the loops are moved into the builder.
    QString controlLine;
    QString pitControlLine;
    for (const TavrinLoopRow &loop : loops) {
        if (lapCounter && loop.id == *lapCounter && controlLine.isEmpty())
            controlLine = loop.name;
        if (pitLapCounter && loop.id == *pitLapCounter && pitControlLine.isEmpty())
            pitControlLine = loop.name;
    }

    std::vector<TavrinSegmentRow> segments;
    for (const QSqlRecord &row :
        tavrinRows(db, u"SELECT * FROM \"Segment\" WHERE (TrackId=?) ORDER BY Id"_s,
            {qint64(trackId)}, MaxFeedSections, skipped)) {
        segments.push_back({row.value(u"Id"_s).toLongLong(), row.value(u"EntryLoopId"_s),
            row.value(u"ExitLoopId"_s)});
    }
    report(skipped, u"Segment"_s, MaxFeedSections);
    auto sectionRows = tavrinRows(db,
        u"SELECT * FROM \"Section\" WHERE (TrackSolutionId=?) ORDER BY \"Order\""_s,
        {qint64(solutionId)}, MaxFeedSections, skipped);
    // A solution without sections of its own falls back to the sections of all solutions.
    if (sectionRows.empty())
        sectionRows = tavrinRows(
            db, u"SELECT * FROM \"Section\" ORDER BY \"Order\""_s, {}, MaxFeedSections, skipped);
    report(skipped, u"Section"_s, MaxFeedSections);
    std::vector<TavrinSectionRow> sections;
    for (const QSqlRecord &row : sectionRows) {
        sections.push_back({row.value(u"Name"_s).toString(), row.value(u"Description"_s).toString(),
            row.value(u"Length"_s).toDouble(), row.value(u"EntryLoopId"_s),
            row.value(u"ExitLoopId"_s), row.value(u"UseSpeed"_s).toBool()});
    }
    std::vector<TavrinSequenceRow> sequences;
    for (const QSqlRecord &row :
        tavrinRows(db, u"SELECT * FROM \"Sequence\" WHERE (TrackSolutionId=?) ORDER BY Id"_s,
            {qint64(solutionId)}, MaxFeedSections, skipped)) {
        sequences.push_back({row.value(u"Name"_s).toString(),
            row.contains(u"SegmentOrder"_s) ? row.value(u"SegmentOrder"_s) : QVariant()});
    }

    if (sequences.empty()) {
        if (!sections.empty())
            return;
        // Nothing known of the layout: one lap section and the lap, both on the control line.
        track.SectionList.setLength(2);
        const QString names[2] = {u"S01"_s, u"LAP"_s};
        const QString kinds[2] = {u"S"_s, u"L"_s};
        for (int i = 0; i < 2; ++i) {
            TSectionData &section = track.SectionList[i];
            section.Name = names[i];
            section.Alias = names[i];
            section.Length = track.TrackLength;
            section.StartLine = track.ControlLine;
            section.EndLine = track.ControlLine;
            section.StartDistance = 0;
            section.SectionType = kinds[i];
        }
        track.Sections = 2;
        return;
    }

    TavrinTrackBuilder builder(model, std::move(loops), std::move(segments), std::move(sections));
    auto walk = [&](const QString &name, const QString &kind) {
        // The first sequence of that name decides; a second one is not looked at even when the
        // first has no segment order.
        for (const TavrinSequenceRow &sequence : sequences) {
            if (sequence.name == name) {
                if (!sequence.segmentOrder.isNull())
                    builder.walkSequence(sequence.segmentOrder.toString(), kind);
                return;
            }
        }
    };
    walk(u"Track"_s, QString());
    walk(u"Pits"_s, u"P"_s);
    builder.writeRemaining();
    // Cuts off sections left from a longer earlier layout: 12 before and 9 written now leaves 9.
    track.SectionList.setLength(builder.count());
    track.Sections = int32_t(builder.count());
    if (!controlLine.isEmpty())
        events.validateTrackMap(controlLine, pitControlLine);
    // -1 takes the place of distances from the earlier layout before the timing model is rebuilt.
    for (int64_t i = 0; i < track.SectionList.length(); ++i) {
        track.SectionList[i].StartDistance = -1;
        track.SectionList[i].EndDistance = -1;
    }
    // Emptied so that the rebuild starts without the lines filed above. What they held of the
    // loops is lost with them and is put back by name below.
    track.TimeLines.setLength(0);
    BuildTrackModel(model, true, context);
    // The rebuilt lines take their loop's distance, pit flag and id again.
    const std::vector<TavrinLoopRow> &kept = builder.loops();
    for (int64_t i = 0; i < track.TimeLines.length(); ++i) {
        TTimeLine &line = track.TimeLines[i];
        for (const TavrinLoopRow &loop : kept) {
            if (loop.name == line.Name) {
                line.LapDistance = loop.distance;
                line.Pit = loop.pit;
                // ProcessLoop refuses an Id outside 32 bits, so this cast keeps the value of the
                // rows it stored.
                line.BraskLoopIndex = int32_t(loop.id);
                break;
            }
        }
    }
}

} // namespace

void DefineTrack(const QSqlDatabase &db, SessionModel &model, LiveSessionEvents &events,
    const TrackModelContext &context, const std::function<void(const QString &)> &log)
{
    // The loops are filed anew and the rebuild sorts them by distance: the crossings already
    // made must follow their lines to wherever they now stand. So must each line's sensor
    // reading (the track temperature), which the bridge sends only as it changes.
    struct Reading
    {
        double value = 0;
        double time = 0;
    };
    std::map<QString, Reading> readings;
    for (const TTimeLine &line : model.TrackData.TimeLines) {
        if (line.SensorTime > 0)
            readings[line.Name] = {line.SensorValue, line.SensorTime};
    }
    const auto keepReadings = [&] {
        for (TTimeLine &line : model.TrackData.TimeLines) {
            const auto found = readings.find(line.Name);
            // Only a line without a reading is filled, so one that already carries its own is not
            // overwritten.
            if (found != readings.end() && line.SensorTime <= 0) {
                line.SensorValue = found->second.value;
                line.SensorTime = found->second.time;
            }
        }
    };
    try {
        KeepingLineTablesByName(
            model, [&] { defineTrackFromRows(db, model, events, context, log); });
    } catch (...) {
        // The lines may already have been replaced when a later query failed, so the readings go
        // back before the error travels on.
        keepReadings();
        throw;
    }
    keepReadings();
}

} // namespace vantrel
