#include "bridge/bridgedispatcher.h"

#include "bridge/tavrinlapobjects.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinsectionobjects.h"
#include "bridge/tjson.h"

#include <QMutexLocker>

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
    switch (line.kind) {
    case TavrinLineKind::Comment: {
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
    case TavrinLineKind::TimingSets:
    case TavrinLineKind::Other:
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
    if (!results)
        return;
    for (const auto &[carNo, json] : passed)
        callHandler(*results, json, options.mainThread ? u"6-"_s : u"3-"_s, options, work, false);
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
