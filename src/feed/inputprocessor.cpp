#include "feed/inputprocessor.h"

#include "common/textutils.h"
#include "feed/announcementlines.h"
#include "feed/feedinput.h"
#include "feed/feedlimits.h"
#include "feed/sessionchanges.h"
#include "feed/timegear.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "model/standings.h"

#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr uint32_t StoredParseInterval = 250; // ms, until the main window is first shown
constexpr uint32_t ParseInterval = 125;

// The lap windows and the track maps are refreshed after a loop that raised these. The
// completed-lap records raise them in the session model; while the model has no such member,
// the flag reads as never raised. This goes once SessionModel carries NewLapFlag and
// NewBestLapFlag beside NewSplitFlag.
template<typename Model> bool takeNewLapFlag(Model &model)
{
    if constexpr (requires { model.NewLapFlag; }) {
        const bool raised = model.NewLapFlag;
        model.NewLapFlag = false;
        return raised;
    } else {
        return false;
    }
}

template<typename Model> bool takeNewBestLapFlag(Model &model)
{
    if constexpr (requires { model.NewBestLapFlag; }) {
        const bool raised = model.NewBestLapFlag;
        model.NewBestLapFlag = false;
        return raised;
    } else {
        return false;
    }
}

} // namespace

// What the parse worker hands to the main thread after a batch. The checks run once, after the
// batch's last record; a batch ends after every record that changed what they read.
struct WorkerBatch
{
    SessionCheckState state; // taken before the batch's first record
    QStringList announcements; // texts of result 5 before the last record
    int32_t lastResult = TTimeGear::ResultFailed;
    QString lastStatus; // FeedStatusText after the last record
    bool failed = false; // the decoder threw
};

QString AnnouncementMessage(const QString &text)
{
    // Without "->" indexOf gives -1, and the message starts at the third character.
    return text.mid(text.indexOf(u"->"_s) + 3);
}

InputProcessor::InputProcessor(TTimeGear &gear, FeedInput &input, AnnouncementLines &announcements,
    SessionChanges &changes, InputProcessorHooks hooks, QObject *parent)
    : QObject(parent)
    , m_gear(gear)
    , m_input(input)
    , m_announcements(announcements)
    , m_changes(changes)
    , m_hooks(std::move(hooks))
{
    m_timer.setObjectName(u"tmrProcessInput"_s);
    m_timer.setThreadPriority(TThreadPriority::tpHigher);
    m_timer.setInterval(StoredParseInterval);
    m_timer.setOnTimer([this](TQerlTimer *) { ProcessInputTimer(); });
}

InputProcessor::~InputProcessor()
{
    m_timer.setEnabled(false);
    stopWorker();
}

void InputProcessor::startParseTimer()
{
    m_timer.setInterval(ParseInterval);
    m_timer.setEnabled(true);
}

void InputProcessor::log(const QString &line) const
{
    if (m_hooks.programLog)
        m_hooks.programLog(line);
}

void InputProcessor::setCaption(const QString &text) const
{
    if (m_hooks.setCaption)
        m_hooks.setCaption(text);
}

bool InputProcessor::fastReplay() const
{
    return m_hooks.replayStatus && m_hooks.replayStatus().fastReplay();
}

void InputProcessor::ProcessInputTimer()
{
    LastTimerTick = QDateTime::currentDateTime();
    try {
        if (m_input.size() <= 5 || m_busy.isSet())
            return;
        if (m_options.UseThread)
            kickWorker();
        else
            ProcessInput();
    } catch (...) {
        log(u"*** Error in ProcessingInString"_s);
    }
}

std::unique_ptr<ParsePass> InputProcessor::beginPass() const
{
    if (!m_hooks.beginParsePass)
        return nullptr;
    try {
        return m_hooks.beginParsePass();
    } catch (...) {
        log(u"*** Error in ProcessInput: no parse pass"_s);
        return nullptr;
    }
}

void InputProcessor::endPass(std::unique_ptr<ParsePass> &pass) const
{
    if (!pass)
        return;
    // What the records stored stays: a pass is committed whatever became of its records.
    try {
        pass->commit();
    } catch (...) {
        log(u"*** Error in ProcessInput: parse pass not committed"_s);
    }
    pass.reset();
}

void InputProcessor::ProcessInput()
{
    const bool fast = fastReplay();
    {
        InputBusyScope busy(m_busy);
        if (!busy)
            return;
        SessionCheckState state;
        SessionFacts facts;
        {
            const QMutexLocker lock(&m_input.InputLock);
            state = SessionCheckState::take(m_gear.session());
            facts = SessionFacts::of(m_gear.session());
        }
        m_excelUpdate = false;
        m_runningOrderChanged = false;

        std::unique_ptr<ParsePass> pass = beginPass();
        const auto commitPass = qScopeGuard([&] { endPass(pass); });
        for (;;) {
            int32_t result;
            bool changed;
            {
                const QMutexLocker lock(&m_input.InputLock);
                try {
                    result = m_gear.ProcessRecord(m_input.InputBuffer);
                } catch (...) {
                    result = TTimeGear::ResultFailed;
                    setCaption(u"Error in ProcessInput"_s);
                    log(u"*** Error in ProcessInput"_s);
                }
                changed = SessionFacts::of(m_gear.session()) != facts;
            }
            // The checks may clear, close or reopen the session's database: the rows decoded
            // before them are committed first.
            if (changed)
                endPass(pass);
            const SessionCheckOutcome outcome = m_changes.run(state);
            {
                const QMutexLocker lock(&m_input.InputLock);
                facts = SessionFacts::of(m_gear.session());
            }
            if (outcome.refused)
                break;
            if (changed)
                pass = beginPass();
            if (outcome.failed)
                result = TTimeGear::ResultFailed;
            {
                const QMutexLocker lock(&m_input.InputLock);
                actOnResult(result, fast);
            }
            if (result == TTimeGear::ResultFailed || m_input.size() < 5)
                break;
        }
    }
    afterLoop(fast);
}

void InputProcessor::actOnResult(int32_t result, bool fastReplay)
{
    SessionModel &model = m_gear.session();
    if (result == TTimeGear::ResultLapUpdateNoCar) {
        model.MostPositionsGainedCar = FindMostPositionsGained(model);
        m_runningOrderChanged = true;
        UpdateRunningOrder(model, m_options.MergePitLane, ViewSource::Live);
        if (m_hooks.RefreshCrossingWindows)
            m_hooks.RefreshCrossingWindows(-1);
    } else if (result == TTimeGear::ResultAnnouncement) {
        announce(m_gear.FeedStatusText);
        m_gear.FeedStatusText.clear();
    } else if (result == TTimeGear::ResultWeather) {
        if (m_hooks.requestTrackMapRedraw)
            m_hooks.requestTrackMapRedraw();
    } else if (result == TTimeGear::ResultTrackMapCheck) {
        trackMapCheck();
    } else if (result >= TTimeGear::ResultCarBase && result < TTimeGear::ResultCrossingBase) {
        lapResult(result - TTimeGear::ResultCarBase, fastReplay);
    } else if (result >= TTimeGear::ResultCrossingBase
        && result < 2 * TTimeGear::ResultCrossingBase) {
        if (!fastReplay)
            crossingResult(result - TTimeGear::ResultCrossingBase);
    }
}

void InputProcessor::announce(const QString &text)
{
    const QString message = AnnouncementMessage(text);
    if (message.isEmpty() || m_announcements.contains(text) || message.contains(u"TEMP:"_s)
        || message.startsWith(u'*'))
        return;
    TSessionInfo &info = m_gear.session().LiveSessionInfo;
    const QString upper = text.toUpper();
    if (upper.contains(u"PITS ARE OPEN"_s))
        info.PitLaneStatus = u'O';
    else if (upper.contains(u"PITS ARE CLOSED"_s))
        info.PitLaneStatus = u'C';
    m_announcements.AddAnnouncement(text);
    if (m_hooks.showAnnouncement)
        m_hooks.showAnnouncement(text);
}

void InputProcessor::trackMapCheck()
{
    const SessionModel &model = m_gear.session();
    if (model.LiveSessionInfo.TrackStatus == u"COLD"_s || model.TrackMapFile.contains(u"_PQ"_s))
        return;
    QString rest = m_gear.FeedStatusText;
    const QString controlLine = NextField(u","_s, rest).trimmed();
    const QString pitControlLine = NextField(u","_s, rest).trimmed();
    if (controlLine.isEmpty() || pitControlLine.isEmpty())
        return;
    if (m_hooks.ValidateTrackMap)
        m_hooks.ValidateTrackMap(controlLine, pitControlLine);
    if (m_options.ResetOnNewSession && m_hooks.resetLiveSectionsColumns)
        m_hooks.resetLiveSectionsColumns();
    if (m_hooks.requestMapRefresh)
        m_hooks.requestMapRefresh();
}

void InputProcessor::refreshSplitWindows()
{
    m_gear.session().NewSplitFlag = false;
    if (m_hooks.RefreshSplitWindows)
        m_hooks.RefreshSplitWindows();
}

void InputProcessor::lapResult(int32_t carIndex, bool fastReplay)
{
    SessionModel &model = m_gear.session();
    if (fastReplay || carIndex >= model.LiveCompetitors.length())
        return;
    const QString number = model.LiveCompetitors[carIndex].DisplayNumber;
    if (!LapChangedCars.contains(number))
        LapChangedCars.append(number);
    if (!m_excelUpdate && m_hooks.excelGapAhead) {
        const std::optional<bool> gapAhead = m_hooks.excelGapAhead();
        if (gapAhead && (number == model.TeamCarInfo.DisplayNumber || *gapAhead))
            m_excelUpdate = true;
    }
    model.MostPositionsGainedCar = FindMostPositionsGained(model);
    m_runningOrderChanged = true;
    if (model.NewSplitFlag)
        refreshSplitWindows();
}

void InputProcessor::crossingResult(int32_t carIndex)
{
    SessionModel &model = m_gear.session();
    if (carIndex >= model.LiveCompetitors.length())
        return;
    const TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    const QString &line = car.Telemetry.LastLineName;
    if (line == model.PitInLine && m_hooks.AddStartFinishCrossing)
        m_hooks.AddStartFinishCrossing(car);
    if (line == model.BlendLine && m_hooks.AddBlendLineCrossing)
        m_hooks.AddBlendLineCrossing(car);
    if (m_hooks.RefreshCrossingWindows)
        m_hooks.RefreshCrossingWindows(-1);
    if (model.NewSplitFlag)
        refreshSplitWindows();

    const QString text = m_gear.FeedStatusText;
    if (m_options.MonitorSteering && !AnnouncementMessage(text).isEmpty()
        && !m_announcements.contains(text)) {
        m_announcements.AddAnnouncement(text);
        if (m_hooks.showAnnouncement)
            m_hooks.showAnnouncement(text);
    }
    m_gear.FeedStatusText.clear();
}

void InputProcessor::afterLoop(bool fastReplay)
{
    const QMutexLocker lock(&m_input.InputLock);
    SessionModel &model = m_gear.session();
    if (m_runningOrderChanged && m_options.SortByQRank
        && (m_gear.Settings.switchOn(TimeGearSettings::SwitchO)
            || m_gear.Settings.switchOn(TimeGearSettings::SwitchQ)))
        applyQualifyingRankView();
    m_runningOrderChanged = false;

    if (takeNewLapFlag(model)) {
        const QString &runType = model.LiveSessionInfo.RunType;
        if (m_options.CalculateQRollingLapAverage && runType != u"Q"_s && runType != u"R"_s
            && model.TrackData.IsOval && m_hooks.CalculateQRollingLapAverage)
            m_hooks.CalculateQRollingLapAverage();
        if (m_hooks.RefreshLapWindows)
            m_hooks.RefreshLapWindows();
    }
    if (!fastReplay && takeNewBestLapFlag(model) && m_hooks.RefreshTrackerWindows)
        m_hooks.RefreshTrackerWindows();
    if (m_excelUpdate) {
        m_excelUpdate = false;
        if (m_hooks.setExcelUpdateNewLaps)
            m_hooks.setExcelUpdateNewLaps();
    }
    if (m_hooks.showInCount)
        m_hooks.showInCount(m_gear.InCount);
}

void InputProcessor::applyQualifyingRankView()
{
    SessionModel &model = m_gear.session();
    // Entry 0 of the overall order is its placeholder and holds no car.
    for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p) {
        const int32_t index = model.OverallScoreboard[p].CompetitorIndex;
        if (index < 0 || index >= model.LiveCompetitors.length())
            continue;
        TCompetitorInfo &car = model.LiveCompetitors[index];
        const int32_t position = car.QualifyingPosition;
        if (position < 0 || position > MaxFeedPositions) {
            log(u"*** Qualifying position %1 of car %2 ignored"_s.arg(position).arg(car.Number));
            continue;
        }
        if (position > 0)
            car.OverallRank = position;
        if (model.BestTimeScoreboard.length() <= position)
            model.BestTimeScoreboard.setLength(position + 1);
        model.BestTimeScoreboard[position] = TScoreboard {index, car.Laps};
    }
}

bool InputProcessor::workerRunning() const
{
    return m_workerThread && m_workerThread->isRunning();
}

void InputProcessor::kickWorker()
{
    if (!m_workerThread) {
        m_workerThread = std::make_unique<QThread>();
        m_workerThread->setObjectName(u"ProcessInputThread"_s);
        m_workerContext = new QObject;
        m_workerContext->moveToThread(m_workerThread.get());
        connect(m_workerThread.get(), &QThread::finished, m_workerContext, &QObject::deleteLater);
        if (m_hooks.workerThreadEnding)
            connect(m_workerThread.get(), &QThread::finished, m_workerContext,
                m_hooks.workerThreadEnding, Qt::DirectConnection);
        m_workerThread->start();
    }
    QMetaObject::invokeMethod(
        m_workerContext, [this] { workerPass(); }, Qt::QueuedConnection);
}

void InputProcessor::stopWorker()
{
    if (!m_workerThread)
        return;
    m_workerThread->requestInterruption(); // the batch ends after its current record
    m_workerThread->quit();
    m_workerThread->wait();
    m_workerThread.reset();
    m_workerContext = nullptr;
}

void InputProcessor::workerPass()
{
    if (QThread::currentThread()->isInterruptionRequested())
        return;
    InputBusyScope busy(m_busy);
    if (!busy || m_input.size() == 0)
        return;
    try {
        auto batch = std::make_shared<WorkerBatch>(decodeBatch());
        // The flag stays set until the main thread has run the checks, so nothing of a new
        // session is decoded before the old one is cleared.
        busy.handOver();
        QMetaObject::invokeMethod(
            this, [this, batch] { finishWorkerBatch(*batch); }, Qt::QueuedConnection);
    } catch (...) {
        log(u"*** Error in ProcessInput"_s);
    }
}

WorkerBatch InputProcessor::decodeBatch()
{
    WorkerBatch batch;
    SessionFacts before;
    {
        const QMutexLocker lock(&m_input.InputLock);
        batch.state = SessionCheckState::take(m_gear.session());
        before = SessionFacts::of(m_gear.session());
    }
    // Committed before the batch goes to the main thread, whose checks may clear the session.
    std::unique_ptr<ParsePass> pass = beginPass();
    const auto commitPass = qScopeGuard([&] { endPass(pass); });
    bool first = true;
    for (;;) {
        const QMutexLocker lock(&m_input.InputLock);
        int32_t result;
        try {
            result = m_gear.ProcessRecord(m_input.InputBuffer);
        } catch (...) {
            result = TTimeGear::ResultFailed;
            batch.failed = true;
            log(u"*** Error in ProcessInput"_s);
        }
        if (!first && batch.lastResult == TTimeGear::ResultAnnouncement)
            batch.announcements.append(batch.lastStatus);
        first = false;
        batch.lastResult = result;
        batch.lastStatus = m_gear.FeedStatusText;
        if (result == TTimeGear::ResultAnnouncement)
            m_gear.FeedStatusText.clear();
        if (result == TTimeGear::ResultFailed || m_input.InputBuffer.size() <= 4
            || SessionFacts::of(m_gear.session()) != before
            || QThread::currentThread()->isInterruptionRequested())
            break;
    }
    return batch;
}

void InputProcessor::finishWorkerBatch(const WorkerBatch &batch)
{
    bool again = false;
    {
        struct Release
        {
            InputBusyFlag &flag;
            ~Release() { flag.release(); }
        } release {m_busy};
        try {
            {
                const QMutexLocker lock(&m_input.InputLock);
                for (const QString &text : batch.announcements)
                    announce(text);
            }
            if (batch.failed)
                setCaption(u"Error in ProcessInput"_s);
            SessionCheckState state = batch.state;
            const SessionCheckOutcome outcome = m_changes.run(state);
            if (!outcome.refused && batch.lastResult == TTimeGear::ResultAnnouncement) {
                const QMutexLocker lock(&m_input.InputLock);
                announce(batch.lastStatus);
            }
            // A batch that ended on a session change leaves records waiting; one that ended on
            // an incomplete record waits for the next tick instead of spinning on it.
            again = !outcome.refused && !outcome.failed
                && batch.lastResult != TTimeGear::ResultFailed;
        } catch (...) {
            log(u"*** Error in ProcessingInString"_s);
        }
    }
    if (again && m_options.UseThread && m_input.size() > 4)
        kickWorker();
}

} // namespace vantrel

#include "moc_inputprocessor.cpp"
