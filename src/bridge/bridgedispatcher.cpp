#include "bridge/bridgedispatcher.h"

#include "bridge/jsontexts.h"
#include "bridge/tavrinflagobjects.h"
#include "bridge/tavrinlapobjects.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinsectionobjects.h"
#include "bridge/tjson.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

bool TavrinDispatchOptions::telemetryOn(TavrinTelemetryBox box) const
{
    switch (box) {
    case TavrinTelemetryBox::None: return true;
    case TavrinTelemetryBox::Base: return BaseTelemetry;
    case TavrinTelemetryBox::Television: return TelevisionTelemetry;
    case TavrinTelemetryBox::Tire: return TireTelemetry;
    case TavrinTelemetryBox::Extended: return ExtendedTelemetry;
    }
    return false;
}

const std::vector<TavrinObjectType> &TavrinObjectTypes()
{
    using H = TavrinHandler;
    using B = TavrinTelemetryBox;
    static const std::vector<TavrinObjectType> types = {
        {u"Run"_s, H::Run},
        {u"Results"_s, H::Results},
        {u"Loop"_s, H::Loop},
        {u"Section"_s, H::Section},
        {u"Segment"_s, H::Segment},
        {u"Sequence"_s, H::Sequence},
        {u"Track"_s, H::Track},
        {u"TrackIndex"_s, H::TrackIndex},
        {u"TrackSolution"_s, H::TrackSolution},
        {u"Series"_s, H::Series},
        {u"Team"_s, H::Team},
        {u"TireTypeStatus"_s, H::TireTypeStatus},
        {u"TrackTemperature"_s, H::TrackTemperature},
        {u"Weather"_s, H::Weather},
        {u"HeartBeat"_s, H::HeartBeat},
        {u"Competitor"_s, H::Competitor},
        {u"Driver"_s, H::Driver},
        {u"EngineMileage"_s, H::EngineMileage},
        {u"Entrant"_s, H::Entrant},
        {u"Event"_s, H::Event},
        {u"Flag"_s, H::Flag},
        {u"Lap"_s, H::Lap},
        {u"LineCrossing"_s, H::LineCrossing},
        {u"SectionTime"_s, H::SectionTime},
        {u"PitStop"_s, H::PitStop},
        {u"RacePass"_s, H::RacePass, false},
        {u"BaseTelemetry"_s, H::Telemetry, true, B::Base},
        {u"TelevisionTelemetry"_s, H::Telemetry, true, B::Television},
        {u"TPMS"_s, H::Telemetry, true, B::Tire},
        {u"ExtendedTelemetry"_s, H::Telemetry, true, B::Extended},
    };
    return types;
}

const TavrinObjectType *FindTavrinObjectType(const QString &name)
{
    for (const TavrinObjectType &type : TavrinObjectTypes()) {
        if (type.name == name)
            return &type;
    }
    return nullptr;
}

TavrinDispatcher::TavrinDispatcher(TavrinModule &module, TavrinHandlers handlers)
    : m_module(module)
    , m_handlers(std::move(handlers))
{ }

void TavrinDispatcher::logError(const QString &text)
{
    m_module.debugLog().writeLine(text);
}

void TavrinDispatcher::handleLine(
    const QString &text, const TavrinDispatchOptions &options, WindowWork &work)
{
    const TavrinLine line = ClassifyTavrinLine(text);
    // A datasets, object types or series line that fails is logged like an object line: the
    // next line is handled, and the worker goes on.
    auto logged = [this, &line](const QString &marker, const auto &step) {
        try {
            step();
        } catch (const EJsonError &e) {
            logError(u"--- ERROR ProcessTavrinMessage "_s + marker + u":"_s + e.message() + u":"_s
                + line.json);
        } catch (const std::exception &e) {
            logError(u"--- ERROR ProcessTavrinMessage "_s + marker + u":"_s
                + QString::fromUtf8(e.what()) + u":"_s + line.json);
        }
    };
    // Any line but a comment or a held object ends what a refresh held: the older objects go
    // first.
    const bool heldKind = line.kind == TavrinLineKind::Comment || line.kind == TavrinLineKind::Star;
    if (!heldKind)
        takeHeldObjects(options, work);
    switch (line.kind) {
    case TavrinLineKind::Comment: {
        if (line.text.contains(u" sent"_s)) {
            m_inTransfer = false;
            // The connect sequence and a run's selection ask for the laps after the standings
            // and the flag periods: those wait for them.
            const bool ofLaps = line.text.contains(u"Laps sent"_s);
            const bool lapsDue = m_module.progress.RunLapsDue.load() && !ofLaps
                && !line.text.contains(u"LineCrossings sent"_s)
                && !line.text.contains(u"SectionTimes sent"_s);
            if (ofLaps)
                m_module.progress.RunLapsDue = false;
            if (!lapsDue)
                takeHeldObjects(options, work);
        } else if (line.text.contains(u"Sending "_s)) {
            m_inTransfer = true;
            m_module.LiveStandingsInTransfer.clear();
        }
        const bool lapsRunning = m_module.progress.StartGetLaps.load() > 0;
        const bool sectionTimesBulk = m_module.progress.StartGetSectionTimes.load() > 0;
        ApplyTavrinComment(line.text, m_module.progress, m_module.debugLog(), m_module.now());
        // The computations that a bulk transfer held back run once, at its end.
        if (lapsRunning && m_module.progress.StartGetLaps.load() <= 0)
            TavrinLapsSent(m_module);
        if (sectionTimesBulk && m_module.progress.StartGetSectionTimes.load() <= 0)
            FinishTavrinSectionTimes(m_module);
        if (line.text.contains(u" sent"_s))
            takePassedStandings(options, work);
        return;
    }
    case TavrinLineKind::Plus:
        handleObject(line, false, options, work);
        return;
    case TavrinLineKind::Star:
        handleObject(line, true, options, work);
        return;
    case TavrinLineKind::DataSets:
        logged(u"DATASETS"_s, [&] {
            QStringList list = LoadDataSetList(line.json);
            const QMutexLocker lock(&m_module.listLock);
            m_module.DataSetList = std::move(list);
        });
        return;
    case TavrinLineKind::ObjectTypes: {
        TavrinObjectTypeList::Added added;
        {
            const QMutexLocker lock(&m_module.listLock);
            added = m_module.ObjectTypeList.add(line.type);
        }
        if (added == TavrinObjectTypeList::Added::Refused)
            logError(u"--- ERROR ProcessTavrinMessage OBJECTTYPES: more than %1 names or a name"
                     u" over %2 characters; further new names are not kept"_s
                         .arg(TavrinObjectTypeList::MaxNames)
                         .arg(TavrinObjectTypeList::MaxNameLength));
        return;
    }
    case TavrinLineKind::Series:
        callHandler(*FindTavrinObjectType(u"Series"_s), line.json,
            options.mainThread ? u"4-"_s : u"1-"_s, options, work, true);
        return;
    case TavrinLineKind::Other:
        // A replayed traffic log holds the connect's banner where the connect sequence began:
        // its transfers are taken as the connect took them.
        if (line.text.startsWith(TavrinConnectBanner))
            m_module.progress.RunLapsDue = true;
        return;
    case TavrinLineKind::TimingSets:
        return;
    }
}

void TavrinDispatcher::handleObject(
    const TavrinLine &line, bool star, const TavrinDispatchOptions &options, WindowWork &work)
{
    if (star) {
        const QMutexLocker lock(&m_module.listLock);
        m_module.LastCollectionName = line.type;
    }
    if (line.json.isEmpty())
        return;
    const TavrinObjectType *type = FindTavrinObjectType(line.type);
    if (star && type && options.telemetryOn(type->box) && holdObject(line, *type)) {
        if (m_heldFull)
            takeHeldObjects(options, work);
        return;
    }
    if (star)
        takeHeldObjects(options, work);
    const bool handled = type && (star || type->onPlusLines);
    if (handled && options.telemetryOn(type->box)) {
        const QString number = star ? (options.mainThread ? u"4-"_s : u"1-"_s)
                                    : (options.mainThread ? u"6-"_s : u"3-"_s);
        callHandler(*type, line.json, number, options, work, star);
        return;
    }
    // A star line of a switched-off telemetry type is dropped; a plus line of one is described.
    if (star && handled)
        return;
    if (star && !options.mainThread && line.type.contains(u"Networking"_s)) {
        logError(line.type + u":"_s + line.json);
        return;
    }
    describeUnknown(line.json);
}

void TavrinDispatcher::callHandler(const TavrinObjectType &type, const QString &json,
    const QString &errorNumber, const TavrinDispatchOptions &options, WindowWork &work, bool star)
{
    const TavrinHandlerFunction &handler = m_handlers[size_t(type.handler)];
    if (!handler)
        return;
    TavrinHandlerContext context {options, type.name, work, star};
    try {
        handler(context, json);
    } catch (...) {
        logError(u"--- ERROR ProcessTavrinMessage "_s + errorNumber + type.name + u":"_s + json);
    }
    if (context.sessionStep)
        m_sessionStep = std::move(context.sessionStep);
}

void TavrinDispatcher::takePassedStandings(const TavrinDispatchOptions &options, WindowWork &work)
{
    const std::map<QString, QString> passed = std::exchange(m_module.PassedRefreshStandings, {});
    const TavrinObjectType *results = FindTavrinObjectType(u"Results"_s);
    if (results) {
        for (const auto &[carNo, json] : passed)
            callHandler(
                *results, json, options.mainThread ? u"6-"_s : u"3-"_s, options, work, false);
    }
    m_module.LiveStandingsInTransfer.clear();
}

namespace {

// Among objects of the same moment, the order the bridge sends them in as the race runs: the
// weather and track temperature readings taken there, a flag that changes there, then the lap
// it completes and the standing after it. The crossings and section times come in transfers of
// their own, in the order they came.
int tavrinHeldRank(TavrinHandler handler)
{
    switch (handler) {
    case TavrinHandler::Weather:
        return 0;
    case TavrinHandler::TrackTemperature:
        return 1;
    case TavrinHandler::Flag:
        return 2;
    case TavrinHandler::Lap:
        return 3;
    case TavrinHandler::Results:
        return 4;
    default:
        return -1; // not held
    }
}

// Milliseconds of an elapsed-time member; nullopt when absent or no time text.
std::optional<double> tavrinHeldElapsed(const QJsonObject &object, const QString &member)
{
    const QJsonValue value = object.value(member);
    if (!value.isString())
        return std::nullopt;
    const double seconds = TimeTextToSeconds(value.toString());
    if (!std::isfinite(seconds))
        return std::nullopt;
    // To the microsecond, so that a time text and a count of microseconds of one moment compare
    // equal.
    return std::nearbyint(seconds * 1e6) / 1000.0;
}

// The day number of a date-time member; nullopt when absent or null.
std::optional<double> tavrinHeldDateTime(const QJsonObject &object, const QString &member)
{
    const QJsonValue value = object.value(member);
    if (!value.isString())
        return std::nullopt;
    const std::optional<JsonDateTime> parsed = ParseJsonDateTime(value.toString());
    if (!parsed)
        return std::nullopt;
    return parsed->dateTime;
}

} // namespace

bool TavrinDispatcher::holdObject(const TavrinLine &line, const TavrinObjectType &type)
{
    const int rank = tavrinHeldRank(type.handler);
    if (rank < 0 || !m_inTransfer)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(line.json.toUtf8()).object();
    HeldObject held;
    held.rank = rank;
    held.type = &type;
    held.json = line.json;
    // A member that states no time keeps the object where it came, after the one before it, in
    // the one before's measure (elapsed milliseconds or a day number).
    if (!m_held.empty()) {
        held.ms = m_held.back().ms;
        if (m_held.back().rank < 0)
            held.rank = -1 - rank;
    }
    std::optional<double> ms;
    std::optional<double> dateTime; // a flag period's start, a reading's time
    std::optional<double> flagEnd;
    switch (type.handler) {
    case TavrinHandler::Results: {
        const QJsonValue total = object.value(u"TotalTime"_s);
        if (total.isDouble())
            ms = total.toDouble() / 1000.0; // microseconds
        break;
    }
    case TavrinHandler::Flag:
        dateTime = tavrinHeldDateTime(object, u"FlagStartTime"_s);
        flagEnd = tavrinHeldDateTime(object, u"FlagEndTime"_s);
        break;
    case TavrinHandler::Weather:
        dateTime = tavrinHeldDateTime(object, u"MessageTime"_s);
        break;
    case TavrinHandler::TrackTemperature:
        dateTime = tavrinHeldDateTime(object, u"LastTemperatureTime"_s);
        break;
    default:
        ms = tavrinHeldElapsed(object, u"ElapsedTime"_s);
        break;
    }
    if (ms) {
        held.ms = *ms;
        held.rank = rank;
    }
    if (dateTime) {
        // The day number, made the run's elapsed time when the held objects are taken.
        held.ms = *dateTime;
        held.rank = -1 - rank; // marks a day number
        if (flagEnd && *flagEnd >= 1.0) {
            // A period that ended comes closed; as the race ran, it was open from its start on.
            QJsonObject open = object;
            open.remove(u"FlagEndTime"_s);
            HeldObject opened = held;
            opened.json = QString::fromUtf8(QJsonDocument(open).toJson(QJsonDocument::Compact));
            opened.order = qsizetype(m_held.size());
            m_held.push_back(std::move(opened));
            held.ms = *flagEnd;
        }
    }
    held.order = qsizetype(m_held.size());
    m_held.push_back(std::move(held));
    // A transfer that never ends holds no more than this: what it held so far is taken.
    m_heldFull = m_held.size() >= MaxHeldObjects;
    // The transfer's progress counts the objects as they come.
    if (type.handler == TavrinHandler::Lap)
        m_module.progress.LapCount.fetch_add(1);
    return true;
}

void TavrinDispatcher::takeHeldObjects(const TavrinDispatchOptions &options, WindowWork &work)
{
    if (m_held.empty())
        return;
    std::vector<HeldObject> held = std::exchange(m_held, {});
    m_heldFull = false;
    double start = 0;
    {
        LiveSession &session = m_module.session();
        const QMutexLocker lock(&session.input().InputLock);
        start = session.model().LiveSessionInfo.StartDateTime;
        const bool flags = std::any_of(held.begin(), held.end(),
            [](const HeldObject &object) { return object.type->handler == TavrinHandler::Flag; });
        if (flags)
            RestartTavrinFlagTotals(session.model());
    }
    for (HeldObject &object : held) {
        if (object.rank < 0) {
            object.rank = -1 - object.rank;
            // Date-times are stated to the millisecond.
            object.ms = start > 0 ? std::nearbyint((object.ms - start) * 86400000.0) : 0.0;
        }
    }
    std::stable_sort(held.begin(), held.end(), [](const HeldObject &a, const HeldObject &b) {
        if (a.ms != b.ms)
            return a.ms < b.ms;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.order < b.order;
    });
    // They were counted when they came.
    const int32_t laps = m_module.progress.LapCount.load();
    for (const HeldObject &object : held)
        callHandler(
            *object.type, object.json, options.mainThread ? u"4-"_s : u"1-"_s, options, work, true);
    m_module.progress.LapCount = laps;
}

void TavrinDispatcher::describeUnknown(const QString &json)
{
    try {
        QStringList list = DescribeUnknownObject(json);
        const QMutexLocker lock(&m_module.listLock);
        m_module.DataSetList = std::move(list);
    } catch (const EJsonError &e) {
        logError(u"--- ERROR ProcessTavrinMessage unknown object:"_s + e.message() + u":"_s + json);
    }
}

} // namespace vantrel
