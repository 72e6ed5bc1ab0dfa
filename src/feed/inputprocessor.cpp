/*
 * Drives the decoding of buffered feed text into the session model and passes the resulting window
 * work to the main thread. A timer tick picks one of two drivers: the loop in ProcessInput, which
 * decodes, checks and delivers record by record, or the worker path, where decodeBatch gathers a
 * batch and finishWorkerBatch does the rest on the main thread. Both share applyResult, deliver
 * and afterLoop, and both hold the busy flag from the first record to the last delivery. InputLock
 * guards the buffer and the model and is given up before the session checks run. Database rows
 * travel in a ParsePass, which must be settled before a check may change the session.
 */
#include "feed/inputprocessor.h"

#include "common/textutils.h"
#include "feed/announcementlines.h"
#include "feed/feedinput.h"
#include "feed/feedlimits.h"
#include "feed/livesessionevents.h"
#include "feed/sessionchanges.h"
#include "feed/sessionsteps.h"
#include "feed/timegear.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "model/standings.h"
#include "platform/modellock.h"
#include "platform/threadhandoff.h"

#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr uint32_t StoredParseInterval = 250; // ms, until the main window is first shown
constexpr uint32_t ParseInterval = 125;

} // namespace

// What the parse worker hands to the main thread after a batch. The checks run once, after the
// batch's last record; a batch ends after every record that changed what they read.
struct WorkerBatch
{
    SessionCheckState state; // taken before the batch's first record
    WindowWork work; // of the records before the last
    WindowWork lastWork; // of the last record: done only when the checks keep its session
    RecordResult last; // the last record's result
    bool fastReplay = false; // read on the main thread when the batch was asked for
    bool failed = false; // the decoder threw
    QString commitError; // the batch's rows could not be stored
};

// Skips the arrow and one character after it: in "RC->:GO" the arrow is at 2, so the message
// starts at 5 and is "GO". A text that ends before that point gives an empty string, which the
// callers in this class take as nothing to announce.
QString AnnouncementMessage(const QString &text)
{
    // Without "->" indexOf gives -1, and the message starts at the third character.
    return text.mid(text.indexOf(u"->"_s) + 3);
}

// ProcessInput asks this before a delivery to decide whether held rows must be written first.
// Telemetry is left out as well, since its windows read no rows, so a stream of samples does not
// force a write for each one.
bool WindowWork::reachesWindows() const
{
    // A changed running order is only noted here; the windows follow it later.
    return !announcements.isEmpty() || !steering.isEmpty() || !lapCars.isEmpty()
        || !startFinishCrossings.empty() || !blendLineCrossings.empty() || !trackMapChecks.empty()
        || crossingWindows || splitWindows || trackMapRedraw;
}

// Merges the work of later records behind what is here, so lists keep record order and a flag once
// raised stays raised. The argument is only read, not emptied, so a caller that reuses it must
// reset it.
void WindowWork::append(WindowWork &&later)
{
    announcements += later.announcements;
    steering += later.steering;
    // Car numbers are kept once, at their first place: 7, 22 followed by 22, 5 gives 7, 22, 5. The
    // crossing lists keep repeats, because each entry there is an event of its own.
    for (const QString &car : std::as_const(later.lapCars)) {
        if (!lapCars.contains(car))
            lapCars.append(car);
    }
    startFinishCrossings.insert(startFinishCrossings.end(), later.startFinishCrossings.begin(),
        later.startFinishCrossings.end());
    blendLineCrossings.insert(
        blendLineCrossings.end(), later.blendLineCrossings.begin(), later.blendLineCrossings.end());
    trackMapChecks.insert(
        trackMapChecks.end(), later.trackMapChecks.begin(), later.trackMapChecks.end());
    crossingWindows = crossingWindows || later.crossingWindows;
    splitWindows = splitWindows || later.splitWindows;
    trackMapRedraw = trackMapRedraw || later.trackMapRedraw;
    telemetryWindows = telemetryWindows || later.telemetryWindows;
    runningOrderChanged = runningOrderChanged || later.runningOrderChanged;
}

InputProcessor::InputProcessor(TTimeGear &gear, FeedInput &input, AnnouncementLines &announcements,
    SessionChanges &changes, SessionSteps &steps, LiveSessionEvents &events, QObject *parent)
    : QObject(parent)
    , m_gear(gear)
    , m_input(input)
    , m_announcements(announcements)
    , m_changes(changes)
    , m_steps(steps)
    , m_events(events)
{
    m_timer.setObjectName(u"tmrProcessInput"_s);
    m_timer.setThreadPriority(TThreadPriority::tpHigher);
    m_timer.setInterval(StoredParseInterval);
    m_timer.setOnTimer([this](TQerlTimer *) { ProcessInputTimer(); });
}

InputProcessor::~InputProcessor()
{
    // The worker's jobs capture this object, so the thread must be joined before the members are
    // destroyed. After an earlier stopWorker this does nothing more.
    stopWorker();
}

void InputProcessor::startParseTimer()
{
    // Once stopWorker has run, a late first show of the main window must not switch the timer on
    // again.
    if (m_stopped)
        return;
    m_timer.setInterval(ParseInterval);
    m_timer.setEnabled(true);
}

void InputProcessor::log(const QString &line) const
{
    m_events.programLog(line);
}

void InputProcessor::setOptions(const ParseOptions &options)
{
    if (options != m_options)
        m_options = options;
}

bool InputProcessor::fastReplay() const
{
    return m_events.replayStatus().fastReplay();
}

void InputProcessor::ProcessInputTimer()
{
    // Stamped before any early return, so the time moves on even when the tick finds a parse
    // running or too little text.
    LastTimerTick = QDateTime::currentDateTime();
    try {
        // The flag first: while a session snapshot is encoded it is set and InputLock is held for
        // a long while, which the timer must not wait out. The feed stays buffered meanwhile.
        if (m_stopped || m_busy.isSet())
            return;
        qsizetype waiting = 0;
        {
            // A tick gives up when the lock is taken and leaves the text to the next one. The lock
            // covers just the size and is released before either driver starts, because both take
            // it themselves.
            const ModelTryLocker lock(m_input.InputLock);
            if (!lock.owns())
                return;
            waiting = m_input.InputBuffer.size();
        }
        // Six characters start a parse and five do not. The loops themselves go on while five are
        // left, so a short remainder is still tried by a parse that is already running.
        if (waiting <= 5)
            return;
        if (m_options.UseThread)
            kickWorker();
        else
            ProcessInput();
    } catch (...) {
        // The exception must not leave the timer callback. The timer stays enabled, so the next
        // tick tries again.
        log(u"*** Error in ProcessingInString"_s);
    }
}

// A null result is a valid outcome: endPass and writeHeldRows accept it and do nothing, so records
// are still decoded into the model when no pass could be opened.
std::unique_ptr<ParsePass> InputProcessor::beginPass() const
{
    try {
        return m_steps.beginParsePass();
    } catch (const std::exception &e) {
        log(u"*** Error in ProcessInput: no parse pass: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        log(u"*** Error in ProcessInput: no parse pass"_s);
    }
    return nullptr;
}

// Takes the pass by reference and empties it, so a second call for the same pass returns at once.
// ProcessInput relies on this: when the loop breaks after a settled pass, its scope guard calls
// here again with null.
QString InputProcessor::endPass(std::unique_ptr<ParsePass> &pass, bool settle) const
{
    if (!pass)
        return {};
    // What the records stored stays: a pass is committed whatever became of its records. The
    // windows that follow the pass read the rows it holds back.
    const QString held
        = !settle && m_events.windowsReadDatabase() ? writeHeldRows(pass) : QString();
    QString error;
    try {
        if (settle)
            pass->commit();
        else
            pass->finish();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = u"unknown error"_s;
    }
    // Dropped even when the commit threw; the next pass then starts afresh instead of reusing the
    // failed one.
    pass.reset();
    if (!error.isEmpty())
        log(u"*** Error in ProcessInput: parse pass not committed: "_s + error);
    // A failed commit outranks an earlier failure to write held rows. Just one text is returned,
    // but both have been logged by then.
    return error.isEmpty() ? held : error;
}

// Leaves the pass open, unlike endPass, so the records that follow go on in the same pass after
// their predecessors' rows have become readable.
QString InputProcessor::writeHeldRows(const std::unique_ptr<ParsePass> &pass) const
{
    if (!pass)
        return {};
    try {
        pass->writeHeldRows();
    } catch (const std::exception &e) {
        const QString error = QString::fromUtf8(e.what());
        log(u"*** Error in ProcessInput: rows not stored: "_s + error);
        return error;
    } catch (...) {
        log(u"*** Error in ProcessInput: rows not stored"_s);
        return u"unknown error"_s;
    }
    return {};
}

void InputProcessor::reportCommitFailure(const QString &error)
{
    // An empty text means success, so callers can hand on each collected result without testing
    // it.
    if (error.isEmpty())
        return;
    // The rows of the pass are lost to the database (the model has them); the user must know
    // at once, and decoding goes on in a fresh transaction.
    m_events.reportError(u"The session database could not store the latest records: "_s + error);
}

void InputProcessor::ProcessInput()
{
    if (m_stopped)
        return;
    // Read once, so a change of replay speed in the middle of the loop cannot make some records
    // skip window work that others of the same loop get.
    const bool fast = fastReplay();
    {
        // Another decoder holds the flag: return without afterLoop, as nothing was decoded here.
        // The scope closes before afterLoop at the end, so the flag is already free when that
        // runs.
        InputBusyScope busy(m_busy);
        if (!busy)
            return;
        SessionCheckState state;
        SessionFacts facts;
        {
            // Both snapshots are taken under one lock and before the first record, so they
            // describe the same session: the state feeds the checks, the facts show whether a
            // record changed what the checks look at.
            const QMutexLocker lock(&m_input.InputLock);
            state = SessionCheckState::take(m_gear.session());
            facts = SessionFacts::of(m_gear.session());
        }
        m_excelUpdate = false;
        m_runningOrderChanged = false;

        std::unique_ptr<ParsePass> pass = beginPass();
        QStringList commitErrors;
        {
            // Ends the open pass on each way out of the loop, an exception included. The inner
            // block makes it run before the errors are reported below; without that block, the
            // result of the last pass would be added too late to be seen.
            const auto commitPass = qScopeGuard([&] { commitErrors << endPass(pass, false); });
            for (;;) {
                RecordResult result;
                WindowWork work;
                bool changed;
                {
                    // Held for one record's decoding and model update, then released, so other
                    // threads can reach the buffer and the model between records and the checks
                    // run without it.
                    const QMutexLocker lock(&m_input.InputLock);
                    try {
                        result = m_gear.ProcessRecord(m_input.InputBuffer);
                    } catch (const std::exception &e) {
                        // A record that throws counts as rejected: it asks for no window work, but
                        // the session checks still run after it and the loop goes on.
                        result = {RecordResult::Kind::Rejected};
                        m_events.setCaption(u"Error in ProcessInput"_s);
                        log(u"*** Error in ProcessInput: "_s + QString::fromUtf8(e.what()));
                    }
                    if (result.incomplete())
                        break;
                    applyResult(result, m_options, fast, work);
                    changed = !facts.matches(m_gear.session());
                }
                // The checks may clear, close or reopen the session's database: the rows
                // decoded before them are committed first.
                if (changed)
                    commitErrors << endPass(pass, true);
                // The same state object goes through the whole loop, so the checks after each
                // record continue from where the previous ones left it.
                const SessionCheckOutcome outcome = m_changes.run(state);
                {
                    const QMutexLocker lock(&m_input.InputLock);
                    // The checks may have changed the session themselves. Without fresh facts, one
                    // change would make each later record look like another, and the pass would be
                    // committed and reopened for every one of them.
                    if (!facts.matches(m_gear.session()))
                        facts = SessionFacts::of(m_gear.session());
                }
                // A refused session drops this record's window work undelivered. A failed check,
                // tested further down, ends the loop only after the delivery.
                if (outcome.refused)
                    break;
                if (changed)
                    pass = beginPass();
                // The windows read the rows of the records before theirs.
                if (work.reachesWindows() && m_events.windowsReadDatabase())
                    commitErrors << writeHeldRows(pass);
                {
                    const QMutexLocker lock(&m_input.InputLock);
                    deliver(work);
                }
                if (outcome.failed || m_input.size() < 5)
                    break;
            }
        }
        // Reported with the pass ended and InputLock free, but with the busy flag still set, so no
        // other parse starts in the meantime.
        for (const QString &error : std::as_const(commitErrors))
            reportCommitFailure(error);
    }
    afterLoop(fast);
}

// Runs on the decoding thread with InputLock held, so it may change the model but must only note
// window work. Options and replay speed come as arguments because the worker must use its batch's
// copies, not the members that the main thread may change.
void InputProcessor::applyResult(
    const RecordResult &result, const ParseOptions &options, bool fastReplay, WindowWork &work)
{
    using K = RecordResult::Kind;
    SessionModel &model = m_gear.session();
    switch (result.kind) {
    case K::LapUpdateNoCar:
        model.MostPositionsGainedCar = FindMostPositionsGained(model);
        work.runningOrderChanged = true;
        UpdateRunningOrder(model, options.MergePitLane, ViewSource::Live);
        work.crossingWindows = true;
        break;
    case K::Announcement:
        // The decoder leaves the text in a shared field. It is copied into the work and cleared,
        // so a later record cannot announce it again.
        work.announcements << m_gear.FeedStatusText;
        m_gear.FeedStatusText.clear();
        break;
    case K::Weather:
        work.trackMapRedraw = true;
        break;
    case K::TrackMapCheck:
        trackMapCheck(work);
        break;
    case K::CarUpdate:
        lapResult(result.car, fastReplay, work);
        break;
    case K::Crossing:
        // A fast replay skips crossings, lap results and telemetry, whose window work would come
        // for nearly every record, while announcements, weather and track map checks are still
        // noted.
        if (!fastReplay)
            crossingResult(result.car, options, work);
        break;
    case K::Incomplete:
    case K::Rejected:
    case K::None:
    case K::Entry:
    case K::Section:
        break;
    case K::Telemetry:
        if (!fastReplay)
            work.telemetryWindows = true;
        break;
    }
}

// Needs the main thread and InputLock. Announcements go out before the steering texts, and lap
// cars before the window refreshes. Calls may follow one another before a single afterLoop, so the
// two members it sets are raised here and lowered elsewhere.
void InputProcessor::deliver(const WindowWork &work)
{
    for (const QString &text : work.announcements)
        announce(text);
    for (const QString &text : work.steering) {
        if (m_announcements.contains(text))
            continue;
        m_announcements.AddAnnouncement(text);
        m_events.showAnnouncement(text);
    }
    const SessionModel &model = m_gear.session();
    for (const QString &number : work.lapCars) {
        if (!LapChangedCars.contains(number))
            LapChangedCars.append(number);
        // Once raised, the flag spares further questions. Without an answer no car counts; with
        // false only the team's own car does, and with true any car does. If the team car is 7 and
        // the answer is false, a lap of car 22 changes nothing and a lap of car 7 asks for the
        // update.
        if (!m_excelUpdate) {
            const std::optional<bool> gapAhead = m_events.excelGapAhead();
            if (gapAhead && (number == model.TeamCarInfo.DisplayNumber || *gapAhead))
                m_excelUpdate = true;
        }
    }
    for (const int32_t car : work.startFinishCrossings)
        m_events.addStartFinishCrossing(car);
    for (const int32_t car : work.blendLineCrossings)
        m_events.addBlendLineCrossing(car);
    if (work.crossingWindows)
        m_events.refreshCrossingWindows(-1);
    if (work.splitWindows)
        m_events.refreshSplitWindows();
    if (work.trackMapRedraw)
        m_events.requestTrackMapRedraw();
    if (work.telemetryWindows)
        m_events.refreshTelemetryWindows();
    // Per check, the order is validation, then the optional column reset, then the map refresh, so
    // the map is refreshed after the other two calls.
    for (const auto &[controlLine, pitControlLine] : work.trackMapChecks) {
        m_events.validateTrackMap(controlLine, pitControlLine);
        if (m_options.ResetOnNewSession)
            m_events.resetLiveSectionsColumns();
        m_events.requestMapRefresh();
    }
    if (work.runningOrderChanged)
        m_runningOrderChanged = true;
}

void InputProcessor::announce(const QString &text)
{
    const QString message = AnnouncementMessage(text);
    // The message part decides on emptiness, "TEMP:" and a leading star, but repeats are found by
    // the whole text. So "RC->:*note" is dropped for its star although the text itself does not
    // start with one.
    if (message.isEmpty() || m_announcements.contains(text) || message.contains(u"TEMP:"_s)
        || message.startsWith(u'*'))
        return;
    TSessionInfo &info = m_gear.session().LiveSessionInfo;
    const QString upper = text.toUpper();
    // Matched on the upper-cased text, so the feed's spelling of capitals does not matter. A text
    // with neither phrase leaves the status as it is.
    if (upper.contains(u"PITS ARE OPEN"_s))
        info.PitLaneStatus = u'O';
    else if (upper.contains(u"PITS ARE CLOSED"_s))
        info.PitLaneStatus = u'C';
    m_announcements.AddAnnouncement(text);
    m_events.showAnnouncement(text);
}

void InputProcessor::trackMapCheck(WindowWork &work)
{
    const SessionModel &model = m_gear.session();
    if (model.LiveSessionInfo.TrackStatus == u"COLD"_s || model.TrackMapFile.contains(u"_PQ"_s))
        return;
    // The fields are cut from a copy, so the decoder's text stays whole. "S1, S2" gives S1 and S2
    // after trimming; if either is blank, no check is noted.
    QString rest = m_gear.FeedStatusText;
    const QString controlLine = NextField(u","_s, rest).trimmed();
    const QString pitControlLine = NextField(u","_s, rest).trimmed();
    if (controlLine.isEmpty() || pitControlLine.isEmpty())
        return;
    work.trackMapChecks.emplace_back(controlLine, pitControlLine);
}

void InputProcessor::lapResult(int32_t carIndex, bool fastReplay, WindowWork &work)
{
    SessionModel &model = m_gear.session();
    // Returning here in a fast replay also leaves NewSplitFlag raised, so a later record at normal
    // speed can still ask for the split windows.
    if (fastReplay || carIndex < 0 || carIndex >= model.LiveCompetitors.length())
        return;
    const QString number = model.LiveCompetitors[carIndex].DisplayNumber;
    if (!work.lapCars.contains(number))
        work.lapCars.append(number);
    model.MostPositionsGainedCar = FindMostPositionsGained(model);
    work.runningOrderChanged = true;
    // Turns the model's flag into a window request and lowers it, so the next record does not ask
    // again for the same split.
    if (model.NewSplitFlag) {
        model.NewSplitFlag = false;
        work.splitWindows = true;
    }
}

void InputProcessor::crossingResult(int32_t carIndex, const ParseOptions &options, WindowWork &work)
{
    SessionModel &model = m_gear.session();
    if (carIndex < 0 || carIndex >= model.LiveCompetitors.length())
        return;
    const TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    const QString &line = car.Telemetry.LastLineName;
    if (line == model.PitInLine)
        work.startFinishCrossings.push_back(carIndex);
    if (line == model.BlendLine)
        work.blendLineCrossings.push_back(carIndex);
    // Any valid crossing asks for this refresh, whether or not its line matched one of the two
    // names above.
    work.crossingWindows = true;
    if (model.NewSplitFlag) {
        model.NewSplitFlag = false;
        work.splitWindows = true;
    }

    const QString text = m_gear.FeedStatusText;
    if (options.MonitorSteering && !AnnouncementMessage(text).isEmpty())
        work.steering << text;
    // Cleared whether or not steering is monitored, so the text cannot be taken for that of a
    // later record.
    m_gear.FeedStatusText.clear();
}

void InputProcessor::afterLoop(bool fastReplay)
{
    // Takes InputLock itself, so callers release it first.
    const QMutexLocker lock(&m_input.InputLock);
    SessionModel &model = m_gear.session();
    if (m_runningOrderChanged && m_options.SortByQRank
        && (m_gear.Settings.switchOn(TimeGearSettings::SwitchO)
            || m_gear.Settings.switchOn(TimeGearSettings::SwitchQ)))
        applyQualifyingRankView();
    // Lowered even when the rank view was not applied, so switching the option on later waits for
    // the next change of the order.
    m_runningOrderChanged = false;

    if (model.NewLapFlag) {
        model.NewLapFlag = false;
        const QString &runType = model.LiveSessionInfo.RunType;
        // On an oval, a run type other than Q or R gets the average; Q and R do not, and a track
        // that is not an oval never does.
        if (m_options.CalculateQRollingLapAverage && runType != u"Q"_s && runType != u"R"_s
            && model.TrackData.IsOval)
            m_events.calculateQRollingLapAverage();
        m_events.refreshLapWindows();
    }
    // A fast replay leaves the flag raised: the tracker windows catch up after it.
    if (!fastReplay && model.NewBestLapFlag) {
        model.NewBestLapFlag = false;
        m_events.refreshTrackerWindows();
    }
    if (m_excelUpdate) {
        m_excelUpdate = false;
        m_events.setExcelUpdateNewLaps();
    }
    m_events.showInCount(m_gear.InCount);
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
        // The position becomes an array index and may set the array's length below, so a value
        // outside the range is logged and the car skipped before either happens.
        if (position < 0 || position > MaxFeedPositions) {
            log(u"*** Qualifying position %1 of car %2 ignored"_s.arg(position).arg(car.Number));
            continue;
        }
        if (position > 0)
            car.OverallRank = position;
        // Grows the list just far enough: with length 10, position 12 sets it to 13, while
        // position 9 already fits. If two cars carry the same position, the one later in the
        // overall order keeps the slot.
        if (model.BestTimeScoreboard.length() <= position)
            model.BestTimeScoreboard.setLength(position + 1);
        model.BestTimeScoreboard[position] = TScoreboard {index, car.Laps};
    }
}

void InputProcessor::finishForeignPass(const WindowWork &work, const QString &commitError)
{
    {
        const QMutexLocker lock(&m_input.InputLock);
        // The block ends the lock before the report and afterLoop, which takes the lock again.
        deliver(work);
    }
    reportCommitFailure(commitError);
    afterLoop(false);
}

bool InputProcessor::workerRunning() const
{
    return m_workerThread && m_workerThread->isRunning();
}

void InputProcessor::kickWorker()
{
    if (m_stopped)
        return;
    // The thread is made at the first request and kept for later ones. Jobs posted to the context
    // object run in that thread's event loop, one after another.
    if (!m_workerThread) {
        m_workerThread = std::make_unique<QThread>();
        m_workerThread->setObjectName(u"ProcessInputThread"_s);
        m_workerContext = new QObject;
        m_workerContext->moveToThread(m_workerThread.get());
        connect(m_workerThread.get(), &QThread::finished, m_workerContext, &QObject::deleteLater);
        // The direct connection runs the ending steps in the finishing thread itself, where
        // currentThread still names the worker. Queued, they would need an event loop that has
        // already ended.
        connect(
            m_workerThread.get(), &QThread::finished, m_workerContext,
            [this] {
                m_steps.workerThreadEnding();
                threadEnding(QThread::currentThread());
            },
            Qt::DirectConnection);
        m_workerThread->start();
    }
    // The replay's speed and the options are read here, on the main thread, for the whole
    // batch: the main window may change them while the worker decodes.
    const bool fast = fastReplay();
    postToThread(m_workerContext, [this, options = m_options, fast] { workerPass(options, fast); });
}

void InputProcessor::stopWorker()
{
    // Set before the join: a finished batch may still be waiting for the main thread, and its
    // request for another pass then returns at the top of kickWorker.
    m_stopped = true;
    m_timer.setEnabled(false);
    if (!m_workerThread)
        return;
    m_workerThread->requestInterruption(); // the batch ends after its current record
    // Ends the thread's event loop once the running job returns, so the wait below can last as
    // long as one record and the commit after it.
    m_workerThread->quit();
    m_workerThread->wait();
    threadJoined(m_workerThread.get());
    m_workerThread.reset();
    // The object was deleted when the thread finished; just the pointer is cleared here.
    m_workerContext = nullptr;
}

void InputProcessor::workerPass(const ParseOptions &options, bool fastReplay)
{
    // Declared first and so run last, on early returns too: when the count rises, the result has
    // already been posted or the busy flag released. The batch may still be unfinished on the main
    // thread.
    const auto counted
        = qScopeGuard([this] { m_workerPasses.fetch_add(1, std::memory_order_release); });
    if (QThread::currentThread()->isInterruptionRequested())
        return;
    InputBusyScope busy(m_busy);
    if (!busy || m_input.size() == 0)
        return;
    try {
        // Shared ownership keeps the batch alive after this function returns, until the main
        // thread has run the posted job.
        auto batch = std::make_shared<WorkerBatch>(decodeBatch(options, fastReplay));
        // The flag stays set until the main thread has run the checks, so nothing of a new
        // session is decoded before the old one is cleared.
        busy.handOver();
        postToThread(this, [this, batch] { finishWorkerBatch(*batch); });
    } catch (...) {
        log(u"*** Error in ProcessInput"_s);
    }
}

WorkerBatch InputProcessor::decodeBatch(const ParseOptions &options, bool fastReplay)
{
    WorkerBatch batch;
    batch.fastReplay = fastReplay;
    SessionFacts before;
    {
        const QMutexLocker lock(&m_input.InputLock);
        batch.state = SessionCheckState::take(m_gear.session());
        before = SessionFacts::of(m_gear.session());
    }
    // Committed before the batch goes to the main thread, whose checks may clear the session.
    std::unique_ptr<ParsePass> pass = beginPass();
    const auto commitPass = qScopeGuard([&] { batch.commitError = endPass(pass, true); });
    for (;;) {
        const QMutexLocker lock(&m_input.InputLock);
        RecordResult result;
        try {
            result = m_gear.ProcessRecord(m_input.InputBuffer);
        } catch (const std::exception &e) {
            result = {RecordResult::Kind::Rejected};
            // The caption belongs to a window, so the worker only notes the failure and
            // finishWorkerBatch sets the caption.
            batch.failed = true;
            log(u"*** Error in ProcessInput: "_s + QString::fromUtf8(e.what()));
        }
        if (result.incomplete())
            break;
        // The previous record proved not to be the last, so its work moves to the batch. After
        // records A, B and C, work holds A and B, and lastWork holds C. The reset that follows is
        // needed because append copies: without it, the old entries would be delivered twice.
        batch.work.append(std::move(batch.lastWork));
        batch.lastWork = {};
        batch.last = result;
        applyResult(result, options, fastReplay, batch.lastWork);
        // Stops when too little text is left, when the record changed the session facts, so the
        // checks can run before another one is decoded, or when stopWorker asks for it. As the
        // first change ends the batch, the facts are never retaken here.
        if (m_input.InputBuffer.size() <= 4 || !before.matches(m_gear.session())
            || QThread::currentThread()->isInterruptionRequested())
            break;
    }
    return batch;
}

void InputProcessor::finishWorkerBatch(WorkerBatch &batch)
{
    bool again = false;
    {
        // Frees the flag that the worker handed over, also after an exception. It must happen
        // before kickWorker below, whose pass would find the flag set and return with nothing
        // done.
        struct Release
        {
            InputBusyFlag &flag;
            ~Release() { flag.release(); }
        } release {m_busy};
        try {
            {
                const QMutexLocker lock(&m_input.InputLock);
                // These records came before the one that may have changed the session, so their
                // windows are served before the checks can clear it.
                deliver(batch.work);
            }
            if (batch.failed)
                m_events.setCaption(u"Error in ProcessInput"_s);
            reportCommitFailure(batch.commitError);
            SessionCheckState state = batch.state;
            const SessionCheckOutcome outcome = m_changes.run(state);
            if (!outcome.refused) {
                const QMutexLocker lock(&m_input.InputLock);
                deliver(batch.lastWork);
            }
            // A batch that ended on a session change leaves records waiting; one that ended on
            // an incomplete record waits for the next tick instead of spinning on it.
            again = !outcome.refused && !outcome.failed && !batch.last.incomplete();
        } catch (...) {
            log(u"*** Error in ProcessingInString"_s);
        }
    }
    // Uses the speed the batch was decoded with, not the current one, so the flags it left raised
    // are treated the same way.
    afterLoop(batch.fastReplay);
    // The option is read afresh: if threading was switched off during the batch, no further pass
    // is asked for and the next timer tick decodes on the main thread.
    if (again && m_options.UseThread && m_input.size() > 4)
        kickWorker();
}

} // namespace vantrel

#include "moc_inputprocessor.cpp"
