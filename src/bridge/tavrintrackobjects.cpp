/*
 * Takes the bridge's JSON objects that describe the track, stores them as rows and carries what
 * the live session needs into its model. A handler wraps its text in a TavrinObject, stops when
 * the text is no object or the id gate refuses it, and writes the row; those that change the model
 * do so afterwards, inside modelStep. RegisterTavrinLoop and the Apply functions hold the model's
 * rules and take values already read, so they know nothing of JSON. Segment and Sequence rows go
 * no further than their tables, where DefineTrack reads them. A section looks its loops up in the
 * stored rows, so a loop has to be there first to place it.
 */
#include "bridge/tavrintrackobjects.h"

#include "bridge/tavrinobjectframe.h"
#include "bridge/tavrinrun.h"
#include "common/dbtools.h"
#include "feed/feedlimits.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "session/livesession.h"
#include "store/rowstatements.h"
#include "store/sessionrowwriter.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr double tavrinLayoutMetresPerMile = 1609.344;
constexpr double tavrinLayoutInchesPerMile = 63360;

// A member read as an Int64 that must fit 32 bits; a value outside fails naming the member.
std::optional<int32_t> tavrinLayoutStrictInt32(TavrinObject &object, const QString &member)
{
    const std::optional<int64_t> value = object.int64(member);
    if (!value)
        return std::nullopt;
    // 3000000000 is refused here; the bare cast would turn it into -1294967296 and so name a
    // different row.
    if (*value < std::numeric_limits<int32_t>::min()
        || *value > std::numeric_limits<int32_t>::max())
        throw FeedRecordError(
            member.toStdString() + ' ' + std::to_string(*value) + " outside the 32-bit range");
    return int32_t(*value);
}

// A member's value as pretty-printed JSON text (arrays and objects kept whole in a Memo column).
std::optional<QString> tavrinLayoutJsonText(TavrinObject &object, const QString &member)
{
    // A missing member gives none, and the callers then do not set the column. The text returned
    // here is what DefineTrack later takes apart, for LapCounter as well as SegmentOrder.
    const int32_t index = object.find(member);
    if (index < 0)
        return std::nullopt;
    return object.object()->GetMemberValue(index)->ToString(true, false, 2);
}

// After the row: the model steps go on when the row was posted, and while the bridge database
// is closed (the model does not wait for it); a row refused for a bad member was reported, and
// the same member would only fail again.
bool tavrinLayoutRowDone(TavrinObject &object, bool posted)
{
    return posted || !object.bridgeConnection().isValid();
}

// Leaves the letter in the type exactly once, at the end: P on "PT" gives "TP", and P on "TP"
// changes nothing. A section sent again therefore does not pile up letters.
void tavrinLayoutRemoveAndAppend(QString &kind, QChar letter)
{
    kind.remove(letter);
    kind.append(letter);
}

// The loop row of id on the bridge connection; none when no such row exists. A row whose
// distance or pit flag is still empty cannot place a section: that fails the section.
std::optional<TavrinSectionLoop> tavrinLayoutLoopRow(const QSqlDatabase &db, const QVariant &id)
{
    if (id.isNull() || !db.isValid())
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT Name, DistanceFromSF, IsInPit FROM \"Loop\" WHERE Id=?"_s))
        throw DatabaseError(("Loop: " + query.lastError().text()).toStdString());
    query.addBindValue(id.toLongLong());
    if (!query.exec())
        throw DatabaseError(("Loop: " + query.lastError().text()).toStdString());
    if (!query.next())
        return std::nullopt;
    if (query.value(1).isNull() || query.value(2).isNull())
        throw FeedRecordError(
            "Loop " + std::to_string(id.toLongLong()) + ": DistanceFromSF or IsInPit is empty");
    return TavrinSectionLoop {
        query.value(0).toString(), query.value(1).toDouble(), query.value(2).toBool()};
}

QVariant tavrinLayoutRequired(const QVariant &value, const char *column)
{
    if (value.isNull())
        throw FeedRecordError(std::string("Section column ") + column + " is empty");
    return value;
}

} // namespace

// Finds or adds the timing line of that name and returns its index, or -1 for an empty name.
// Members the object did not carry are empty optionals and leave the line's value as it is, so a
// partial update loses nothing.
int32_t RegisterTavrinLoop(SessionModel &model, const TavrinLoopLine &loop)
{
    if (loop.name.isEmpty())
        return -1;
    TTrackData &track = model.TrackData;
    // The first look adds nothing: the bound is tested for a new line alone and before it is
    // added, so a full list still takes updates of the lines it has.
    if (FindOrAddTimeLine(model, loop.name, false) < 0)
        RequireFeedTimingLineCount(track.TimeLines.length() + 1);
    const int32_t index = FindOrAddTimeLine(model, loop.name, true);
    TTimeLine &line = track.TimeLines[index];
    line.Name = loop.name;
    line.BraskLoopIndex = loop.id;
    if (loop.distanceFromSF)
        line.LapDistance = *loop.distanceFromSF * tavrinLayoutMetresPerMile;
    if (loop.isOnline)
        line.Active = *loop.isOnline;
    if (loop.isInPit)
        line.Pit = *loop.isInPit;
    // Tests the stored flag, after the update above, so an object without IsInPit is judged by
    // what the line already held.
    if (!line.Pit)
        line.TrackLine = loop.name;
    // A true flag claims the name for this loop; a false or missing one leaves the stored name
    // alone. The two pit flags below work the same way.
    if (loop.isPitCounter.value_or(false))
        track.PitControlLine = loop.name;
    if (loop.isPitIn.value_or(false))
        model.PitInLine = loop.name;
    if (loop.isPitOut.value_or(false))
        model.PitOutLine = loop.name;
    return index;
}

// Finds the section by name or appends it, then sets its fields. The steps on SectionType depend
// on their order: pit loops add P, a lap section replaces the whole type with S, and speed adds T
// last. Pit loops with speed give "PT" from an empty type, and a lap section with speed gives "ST"
// whatever its loops are.
int32_t ApplyTavrinSection(SessionModel &model, const TavrinSectionValues &values)
{
    DynArray<TSectionData> &list = model.TrackData.SectionList;
    int32_t index = FindSectionIndex(model, values.name);
    if (index < 0) {
        RequireFeedSectionCount(list.length() + 1);
        index = int32_t(list.append(TSectionData {}));
        model.TrackData.Sections = int32_t(list.length());
    }
    TSectionData &section = list[index];
    section.Name = values.name;
    // The description fills an empty alias and does not replace one already set.
    if (!values.description.isEmpty() && section.Alias.isEmpty())
        section.Alias = values.description;
    // Length stays in miles, while the distances below are turned into metres.
    section.Length = values.length;
    if (values.entry) {
        section.StartLine = values.entry->name;
        section.StartDistance = values.entry->distanceFromSF * tavrinLayoutMetresPerMile;
        if (values.entry->isInPit)
            tavrinLayoutRemoveAndAppend(section.SectionType, u'P');
    }
    if (values.exit) {
        section.EndLine = values.exit->name;
        section.EndDistance = values.exit->distanceFromSF * tavrinLayoutMetresPerMile;
        if (values.exit->isInPit)
            tavrinLayoutRemoveAndAppend(section.SectionType, u'P');
    }
    if (values.lapSection)
        section.SectionType = u"S"_s;
    if (values.useSpeed)
        tavrinLayoutRemoveAndAppend(section.SectionType, u'T');
    return index;
}

// Files the section in SectionInfo under its name, with its list index as ID. The length goes from
// miles to whole inches, any fraction cut off: 0.25 miles gives 15840.
void WriteTavrinSectionInfo(
    const QSqlDatabase &db, const QString &sessionCode, const TSectionData &section, int32_t index)
{
    WriteTableRow(db, u"SectionInfo"_s, {u"Name"_s}, {section.Name},
        {{u"Name"_s, section.Name}, {u"SessionCode"_s, sessionCode}, {u"ID"_s, index},
            {u"Length"_s, qint64(section.Length * tavrinLayoutInchesPerMile)},
            {u"Start"_s, section.StartLine}, {u"End"_s, section.EndLine}});
}

// A value that is present replaces the model's, and a missing one leaves it, which lets
// ProcessTrack apply a header it could read only in part.
void ApplyTavrinTrackHeader(SessionModel &model, const TavrinTrackHeader &header)
{
    TTrackData &track = model.TrackData;
    if (header.name)
        track.TrackName = *header.name;
    if (header.shortName)
        track.Venue = *header.shortName;
    if (header.trackType)
        track.IsOval = *header.trackType == 0;
    if (header.trackLength) {
        track.TrackLength = *header.trackLength;
        track.LapLengthMetres = *header.trackLength * tavrinLayoutMetresPerMile;
        // The session's length too, as the run's track gives it: the standings the connect
        // sequence brings next count the laps to the next stop by it, before the track is
        // defined from its solution.
        model.LiveSessionInfo.TrackLength = *header.trackLength;
    }
    if (header.timeZoneOffset)
        track.TimeZoneOffset = *header.timeZoneOffset;
}

void ProcessTrack(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Track"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    const bool posted = object.writeRow(u"Track"_s, u"Id"_s,
        [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        {{u"Id"_s, TavrinRead::Int64}, {u"Name"_s, TavrinRead::Text},
            {u"ShortName"_s, TavrinRead::Text}, {u"TrackType"_s, TavrinRead::Int64},
            {u"TrackLength"_s, TavrinRead::Number},
            {u"TimeZoneOffset"_s, TavrinRead::Int64, u"TimeZoneOffSet"_s}});
    if (!tavrinLayoutRowDone(object, posted))
        return;
    object.reported([&] {
        TavrinTrackHeader header;
        // What was read before a failing member still reaches the header.
        try {
            // The order matters when a member is bad: a TrackLength that cannot be read still lets
            // the names and the type through, but not the time zone offset after it.
            header.name = object.text(u"Name"_s);
            header.shortName = object.text(u"ShortName"_s);
            header.trackType = object.int64(u"TrackType"_s);
            header.trackLength = object.number(u"TrackLength"_s);
            header.timeZoneOffset = tavrinLayoutStrictInt32(object, u"TimeZoneOffset"_s);
        } catch (...) {
            object.modelStep([&](SessionModel &model) { ApplyTavrinTrackHeader(model, header); });
            throw;
        }
        // Filled inside the model step and written after it, so the session database is not
        // written while the model is being changed.
        std::optional<SessionInfoRow> sessionRow;
        object.modelStep([&](SessionModel &model) {
            // Kept from before the header is applied, because a row is wanted for a changed venue
            // alone, not for each repeat of the same track.
            const QString venue = model.TrackData.Venue;
            ApplyTavrinTrackHeader(model, header);
            // The session's header names the track's short name: a Track object that comes
            // after the Run object that made the session (a catch-up sends the run once, before
            // its track) gives it the name, as a later Run object does live.
            if (model.DatabaseLogging && module.activeRunId.load() > 0
                && model.TrackData.Venue != venue && !model.LiveSessionInfo.SessionCode.isEmpty())
                sessionRow = TavrinSessionInfoRow(model);
        });
        if (sessionRow) {
            SessionRowWriter writer(module.session().database());
            if (writer.isOpen())
                writer.writeSessionInfoRow(*sessionRow);
        }
    });
}

// Stores the solution and asks for a new track definition. It does not change the model itself:
// DefineTrack reads the length, LapCounter and sections of the active solution from the rows.
void ProcessTrackSolution(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    {
        TavrinObject object(module, context, u"TrackSolution"_s, json);
        if (object.readsObject() && object.passesIdGate()) {
            QVariant active;
            const bool posted = object.writeRow(
                u"TrackSolution"_s, u"Id"_s,
                [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
                {{u"Id"_s, TavrinRead::Int64}, {u"TrackId"_s, TavrinRead::Int64},
                    {u"Name"_s, TavrinRead::Text}, {u"Description"_s, TavrinRead::Text},
                    {u"Length"_s, TavrinRead::Number}, {u"Active"_s, TavrinRead::Boolean}},
                [&](TavrinRow &row) {
                    if (const std::optional<QString> text
                        = tavrinLayoutJsonText(object, u"LapCounter"_s))
                        row.set(u"LapCounter"_s, *text);
                    // Read from the row rather than the object, so an Active stored earlier counts
                    // when this object leaves it out.
                    active = row.value(u"Active"_s);
                });
            if (posted) {
                object.reported([&] {
                    object.find(u"Active"_s);
                    if (tavrinLayoutRequired(active, "Active").toBool())
                        module.requestDefineTrack();
                });
            }
        }
    }
    // Whatever the object held, the track is defined again from the rows as they now stand.
    module.requestDefineTrack();
}

// Stores the loop and then registers it as a timing line. The model step also runs while the
// bridge database is closed, so it reads its values from the object and not from a row.
void ProcessLoop(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Loop"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    QList<TavrinColumn> columns {{u"Name"_s, TavrinRead::Text},
        {u"Description"_s, TavrinRead::Text}, {u"OrbitsTimelineId"_s, TavrinRead::Int64},
        {u"Order"_s, TavrinRead::Int64}, {u"TwoWayId"_s, TavrinRead::Int64},
        {u"DistanceFromSF"_s, TavrinRead::Number}};
    for (const QString &flag :
        {u"IsOnline"_s, u"IsInPit"_s, u"IsLapCounter"_s, u"IsFirstAfterPits"_s, u"IsBlendLine"_s,
            u"IsPitCounter"_s, u"IsPitIn"_s, u"IsPitOut"_s, u"IsPublic"_s})
        columns.append({flag, TavrinRead::Boolean});
    // Set by the key function and used by the column function, so writeRow has to call them in
    // that order.
    int32_t id = 0;
    const bool posted = object.writeRow(
        u"Loop"_s, u"Id"_s,
        [&] {
            id = *tavrinLayoutStrictInt32(object, u"Id"_s);
            return QVariantList {id};
        },
        columns, [&](TavrinRow &row) { row.set(u"Id"_s, id); });
    if (!tavrinLayoutRowDone(object, posted))
        return;
    object.reported([&] {
        TavrinLoopLine loop;
        loop.id = *tavrinLayoutStrictInt32(object, u"Id"_s);
        loop.distanceFromSF = object.number(u"DistanceFromSF"_s);
        loop.isOnline = object.boolean(u"IsOnline"_s);
        loop.isInPit = object.boolean(u"IsInPit"_s);
        loop.isPitCounter = object.boolean(u"IsPitCounter"_s);
        loop.isPitIn = object.boolean(u"IsPitIn"_s);
        loop.isPitOut = object.boolean(u"IsPitOut"_s);
        // Read last, so that a line refused for the bound is reported under the loop's name.
        loop.name = object.text(u"Name"_s).value_or(QString());
        // A loop without a name can have its row stored but gets no timing line, since lines are
        // found by name.
        if (loop.name.isEmpty())
            return;
        object.modelStep([&](SessionModel &model) { RegisterTavrinLoop(model, loop); });
    });
}

// Stores the section, applies it to the model and files it in the session's SectionInfo table.
// Each stage needs the one before: the model takes its values from the posted row, and SectionInfo
// takes the section as the model holds it.
void ProcessSection(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Section"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    int32_t id = 0;
    int32_t solutionId = 0;
    QHash<QString, QVariant> posted;
    const bool written = object.writeRow(
        u"Section"_s, u"Id;TrackSolutionId"_s,
        [&] {
            id = *tavrinLayoutStrictInt32(object, u"Id"_s);
            // A section without a solution id is stored under solution 0, as the key needs a
            // value.
            solutionId = tavrinLayoutStrictInt32(object, u"TrackSolutionId"_s).value_or(0);
            return QVariantList {id, solutionId};
        },
        {{u"Name"_s, TavrinRead::Text}, {u"Description"_s, TavrinRead::Text},
            {u"EntryLoopId"_s, TavrinRead::Int64}, {u"ExitLoopId"_s, TavrinRead::Int64},
            {u"Length"_s, TavrinRead::Number}, {u"Order"_s, TavrinRead::Int64},
            {u"LapSection"_s, TavrinRead::Boolean}, {u"UseSpeed"_s, TavrinRead::Boolean},
            {u"Public"_s, TavrinRead::Boolean}},
        [&](TavrinRow &row) {
            row.set(u"Id"_s, id);
            row.set(u"TrackSolutionId"_s, solutionId);
            for (const QString &column : {u"Name"_s, u"Description"_s, u"Length"_s,
                     u"EntryLoopId"_s, u"ExitLoopId"_s, u"LapSection"_s, u"UseSpeed"_s})
                posted.insert(column, row.value(column));
        });
    // Stricter than for a loop: the values come from the written row, so without one the model is
    // left alone.
    if (!written)
        return;
    // The model takes the row as it now stands, with what earlier objects of this section sent.
    const QString name = posted.value(u"Name"_s).toString();
    if (name.isEmpty())
        return;
    int32_t index = -1;
    TSectionData section;
    QString sessionCode;
    const bool applied = object.reported([&] {
        // A failure from here on is reported under the section's name.
        object.find(u"Name"_s);
        TavrinSectionValues values;
        values.name = name;
        values.description = posted.value(u"Description"_s).toString();
        // Length, LapSection and UseSpeed must have been filled by this object or an earlier one;
        // an empty one ends the step before the model is changed.
        values.length = tavrinLayoutRequired(posted.value(u"Length"_s), "Length").toDouble();
        values.lapSection
            = tavrinLayoutRequired(posted.value(u"LapSection"_s), "LapSection").toBool();
        values.useSpeed = tavrinLayoutRequired(posted.value(u"UseSpeed"_s), "UseSpeed").toBool();
        const QSqlDatabase db = object.bridgeConnection();
        values.entry = tavrinLayoutLoopRow(db, posted.value(u"EntryLoopId"_s));
        values.exit = tavrinLayoutLoopRow(db, posted.value(u"ExitLoopId"_s));
        object.modelStep([&](SessionModel &model) {
            index = ApplyTavrinSection(model, values);
            section = model.TrackData.SectionList[index];
            sessionCode = model.LiveSessionInfo.SessionCode;
        });
    });
    if (!applied)
        return;
    // A failure here is logged and goes no further: the model already has the section and keeps
    // it.
    try {
        const QSqlDatabase db = module.session().database().openConnection();
        if (db.isValid())
            WriteTavrinSectionInfo(db, sessionCode, section, index);
    } catch (const std::exception &) {
        const QString stamp = module.now().toString(u"yyyy-MM-dd h:mm:ss"_s);
        module.debugLog().writeLine(
            u"*** ERROR Posting SectionInfo - "_s + json + u" @"_s + stamp + u" ***"_s);
        module.debugLog().writeLine(u"> "_s + json + u" <"_s);
    }
}

// Stores the row alone. DefineTrack reads the segments of the active solution's TrackId and uses
// the loop pair to find the section that runs over each.
void ProcessSegment(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Segment"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    object.writeRow(u"Segment"_s, u"Id"_s,
        [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        {{u"Id"_s, TavrinRead::Int64}, {u"TrackId"_s, TavrinRead::Int64},
            {u"Name"_s, TavrinRead::Text}, {u"Description"_s, TavrinRead::Text},
            {u"EntryLoopId"_s, TavrinRead::Int64}, {u"ExitLoopId"_s, TavrinRead::Int64},
            {u"Length"_s, TavrinRead::Number}});
}

// Stores the row alone. DefineTrack looks for the names Track and Pits and follows their
// SegmentOrder.
void ProcessSequence(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Sequence"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    object.writeRow(
        u"Sequence"_s, u"Id"_s, [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        {{u"Id"_s, TavrinRead::Int64}, {u"TrackSolutionId"_s, TavrinRead::Int64},
            {u"Name"_s, TavrinRead::Text}, {u"Description"_s, TavrinRead::Text},
            {u"Weight"_s, TavrinRead::Int64}},
        [&](TavrinRow &row) {
            // The order of the keys in this text becomes the order of the sections, so it is
            // stored whole.
            if (const std::optional<QString> text = tavrinLayoutJsonText(object, u"SegmentOrder"_s))
                row.set(u"SegmentOrder"_s, *text);
        });
}

// Stores the row alone; neither the model nor the track definition is touched.
void ProcessTrackIndex(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"TrackIndex"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    // Located by the text of its Id: an Id sent as a number is refused.
    object.writeRow(u"TrackIndex"_s, u"Id"_s, [&] { return QVariantList {*object.text(u"Id"_s)}; },
        {{u"Id"_s, TavrinRead::Text}, {u"LoopId"_s, TavrinRead::Int64},
            {u"Name"_s, TavrinRead::Text}, {u"TimelineName"_s, TavrinRead::Text},
            {u"OrderId"_s, TavrinRead::Int64}});
}

} // namespace vantrel
