/*
 * Reads the text lines of the bridge program: sorts and cuts them, follows the transfers they
 * announce, and lists what their JSON text holds. ClassifyTavrinLine comes first and keeps no
 * state; its kind tells the caller which of the other functions suits the line. ApplyTavrinComment
 * drives the atomics of TavrinProgress from a table of collections, and TavrinBridgeWorker reads
 * the start times among them to recognise a running bulk transfer. LoadDataSetList and
 * DescribeUnknownObject share one walk over the parsed JSON. TavrinObjectTypeList is the one type
 * here that gathers state of its own.
 */
#include "bridge/bridgelines.h"

#include "bridge/bridgelog.h"
#include "bridge/tjson.h"
#include "bridge/tjsonparser.h"
#include "common/textutils.h"
#include "common/timetext.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Cuts count name fields, then the type, off rest; what remains is the JSON text.
void cutTavrinObject(QString rest, int names, TavrinLine &line)
{
    // NextField shortens rest as it cuts. With names = 2, "a.b.T:{}" loses "a" and "b", which
    // leaves "T" as the type and "{}" as the JSON text. Since rest is a copy, the caller's string
    // stays whole.
    for (int i = 0; i < names; ++i)
        NextField(u"."_s, rest);
    line.type = NextField(u":"_s, rest);
    line.json = rest;
}

// One row per bulk transfer: the words that announce its start and its end, and the progress
// fields it drives. Pointers to members let one loop serve them all. The removal text opens with a
// space and closes with the full stop, so that cutting it leaves the bare number.
struct TavrinCollection
{
    QString startWord;
    QString removal;
    QString endPhrase;
    std::atomic<int64_t> TavrinProgress::*start;
    std::atomic<int32_t> TavrinProgress::*count; // null: only the start is timed
    std::atomic<int32_t> TavrinProgress::*total;
};

// The rows are tried in this order and the first match wins, so a new row's words must not occur
// in the lines of another collection. Count and total are either both set or both null, because
// only count is tested before both are written.
const TavrinCollection tavrinCollections[] = {
    {u"SectionTimes"_s, u" SectionTimes."_s, u"SectionTimes sent"_s,
        &TavrinProgress::StartGetSectionTimes, &TavrinProgress::SectionTimesCount,
        &TavrinProgress::SectionTimesTotal},
    {u"LineCrossing"_s, u" LineCrossings."_s, u"LineCrossings sent"_s,
        &TavrinProgress::StartGetLineCrossings, &TavrinProgress::LineCrossingsCount,
        &TavrinProgress::LineCrossingsTotal},
    {u"Weather"_s, u" Weather."_s, u"Weather sent"_s, &TavrinProgress::StartGetWeather,
        &TavrinProgress::WeatherCount, &TavrinProgress::WeatherTotal},
    {u"Laps"_s, u" Laps."_s, u"Laps sent"_s, &TavrinProgress::StartGetLaps,
        &TavrinProgress::LapCount, &TavrinProgress::LapTotal},
    {u"PitStops"_s, u" PitStops."_s, u"PitStops sent"_s, &TavrinProgress::StartGetPitStops,
        nullptr, nullptr},
};

QString removeFirst(QString text, const QString &part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

// A string is given without its JSON quotes, any other value as its JSON text, and a missing
// member as empty text.
QString tavrinMemberText(const TJson *value)
{
    if (!value)
        return {};
    return value->IsString() ? value->AsString() : value->ToString();
}

// What one member of an element object says of itself. The kind tests overlap (a boolean is a
// literal too, a date is a string), and the last test that holds, in the order array, boolean,
// date-time, literal, null, number, object, string, names it; so they are made from the end.
QString tavrinMemberKind(const TJsonObject &object, int32_t j, bool names)
{
    // For the second member of {"a":1,"b":"x"} this gives "b (1) String  " with names and "x (1)
    // String  " without. The other kinds show only the index, as in "0-Number  ".
    const TJson *value = object.GetMemberValue(j);
    const QString n = QString::number(j);
    if (value->IsString())
        return (names ? object.GetMemberName(j) : value->AsString()) + u" ("_s + n + u") String  "_s;
    if (value->IsObject())
        return n + u"-Object  "_s;
    if (value->IsNumber())
        return n + u"-Number  "_s;
    if (value->IsNull())
        return n + u"-Null    "_s;
    if (value->IsLiteral())
        return n + u"-Literal "_s;
    if (value->IsDateTime())
        return n + u"-DateTime"_s;
    if (value->IsBoolean())
        return n + u"-Boolean "_s;
    if (value->IsArray())
        return n + u"-Array   "_s;
    return {};
}

// describe: the unknown-object form (member names, coded elements left empty).
QStringList tavrinDataSetEntries(const QString &json, bool describe)
{
    TJsonParser parser;
    const TJsonPtr root = parser.Parse(json);
    QStringList list;
    if (root->IsArray()) {
        const auto *array = static_cast<const TJsonArray *>(root.get());
        for (int32_t i = 0; i < array->ElementCount(); ++i) {
            QString entry;
            const TJson *element = array->GetElement(i);
            if (element && element->IsObject()) {
                const auto *object = static_cast<const TJsonObject *>(element);
                if (object->Find(u"Code"_s) >= 0) {
                    if (!describe)
                        entry = tavrinMemberText(object->GetMember(u"Code"_s));
                } else {
                    entry = u"Object  "_s;
                    // Each turn replaces the entry, so the last member decides the text; "Object
                    // " stays only for an object without members.
                    for (int32_t j = 0; j < object->MemberCount(); ++j)
                        entry = tavrinMemberKind(*object, j, describe);
                }
            }
            // Added for every element, even when empty, so that list positions match array
            // positions. An element that is null or no object gives an empty entry.
            list << entry;
        }
        return list;
    }
    if (root->IsObject()) {
        const auto *object = static_cast<const TJsonObject *>(root.get());
        for (int32_t j = 0; j < object->MemberCount(); ++j)
            list << (describe ? object->GetMemberName(j)
                              : tavrinMemberText(object->GetMemberValue(j)));
        return list;
    }
    throw EJsonError(u"Neither an array nor an object"_s);
}

} // namespace

TavrinLine ClassifyTavrinLine(const QString &line)
{
    TavrinLine result;
    if (line.startsWith(u'#')) {
        result.kind = TavrinLineKind::Comment;
        result.text = line;
        return result;
    }
    if (line.startsWith(u'+')) {
        result.kind = TavrinLineKind::Plus;
        result.text = line;
        cutTavrinObject(line.mid(1), 2, result);
        return result;
    }
    const qsizetype star = line.indexOf(u'*');
    if (star < 0) {
        result.text = line;
        return result;
    }
    const QString text = line.mid(star);
    result.text = text;
    struct Prefix
    {
        QString text;
        TavrinLineKind kind;
    };
    // Each entry includes its "=", so a line such as "*SERIES" without one falls through to the
    // Star kind below.
    static const Prefix prefixes[] = {
        {u"*DATASETS="_s, TavrinLineKind::DataSets},
        {u"*OBJECTTYPES="_s, TavrinLineKind::ObjectTypes},
        {u"*TIMINGSETS="_s, TavrinLineKind::TimingSets},
        {u"*SERIES="_s, TavrinLineKind::Series},
    };
    for (const Prefix &p : prefixes) {
        if (!text.startsWith(p.text))
            continue;
        result.kind = p.kind;
        QString rest = text.mid(p.text.size());
        // These lines carry four name fields before the type, where "+" and plain "*" lines carry
        // two. An object types line has its name in the second field: "a.T.b" gives "T". A timing
        // sets line leaves type and json empty.
        if (p.kind == TavrinLineKind::DataSets || p.kind == TavrinLineKind::Series) {
            cutTavrinObject(rest, 4, result);
        } else if (p.kind == TavrinLineKind::ObjectTypes) {
            NextField(u"."_s, rest);
            result.type = NextField(u"."_s, rest);
        }
        return result;
    }
    result.kind = TavrinLineKind::Star;
    cutTavrinObject(text.mid(1), 2, result);
    return result;
}

void ApplyTavrinComment(
    const QString &line, TavrinProgress &progress, BridgeLog &debugLog, const QDateTime &now)
{
    const int64_t nowMs = now.toMSecsSinceEpoch();
    for (const TavrinCollection &c : tavrinCollections) {
        std::atomic<int64_t> &start = progress.*c.start;
        // Read once, so that the test and the duration use the same value even if another thread
        // changes the field in between.
        const int64_t started = start.load();
        if (!line.contains(c.endPhrase) || started <= 0)
            continue;
        debugLog.writeLine(line + u" took "_s
            + SecondsToTimeText(double(nowMs - started) / 1000.0, true, 3) + u"s. @"_s
            + now.time().toString(u"H:mm:ss.zzz"_s));
        // Zero marks the transfer as ended: a repeated end phrase logs no second duration, and the
        // worker no longer counts this transfer as running.
        start = 0;
        return;
    }
    if (line.contains(u" sent"_s) && progress.StartGetRefresh.load() > 0)
        return;
    if (!line.contains(u"Sending "_s))
        return;
    for (const TavrinCollection &c : tavrinCollections) {
        if (!line.contains(c.startWord))
            continue;
        // From here on the worker sees a bulk transfer running, which lets its passes grow longer
        // and holds back bulk rows. The fields are separate atomics, so a reader may briefly see
        // the new start beside the old count and total.
        progress.*c.start = nowMs;
        if (c.count) {
            progress.*c.count = 0;
            bool ok = false;
            // "#Comment Sending 120 Laps." becomes "120 Laps." and then "120", so the total is
            // 120. Any text left over makes toInt fail, and the total becomes -1.
            const int32_t total
                = removeFirst(removeFirst(line, u"#Comment Sending "_s), c.removal).toInt(&ok);
            progress.*c.total = ok ? total : -1;
        }
        return;
    }
}

QStringList LoadDataSetList(const QString &json)
{
    return tavrinDataSetEntries(json, false);
}

QStringList DescribeUnknownObject(const QString &json)
{
    return tavrinDataSetEntries(json, true);
}

TavrinObjectTypeList::Added TavrinObjectTypeList::add(const QString &name)
{
    // Asked before the limits, so a name already listed is still Known when the list is full.
    if (m_known.contains(name))
        return Added::Known;
    if (m_names.size() >= MaxNames || name.size() > MaxNameLength) {
        // One flag serves both reasons: after a name of 129 characters was refused, a later
        // refusal for a full list is RefusedAgain. Shorter new names are still taken while there
        // is room.
        if (m_refused)
            return Added::RefusedAgain;
        m_refused = true;
        return Added::Refused;
    }
    m_known.insert(name);
    m_names << name;
    return Added::New;
}

} // namespace vantrel
