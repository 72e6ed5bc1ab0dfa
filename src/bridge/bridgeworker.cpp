#include "bridge/bridgeworker.h"

#include "bridge/tavrinmodule.h"
#include "feed/inputbusyflag.h"
#include "model/databasetransaction.h"
#include "model/rowhold.h"
#include "platform/threadhandoff.h"
#include "session/livesession.h"

#include <QMutexLocker>
#include <QSqlDatabase>
#include <QThread>

#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The end of the first line in text, LF or CR LF alike: where the line's text ends (end) and
// where the next line begins (next). False while no line is complete.
bool bridgeLineAt(const QString &text, qsizetype &end, qsizetype &next)
{
    const qsizetype lf = text.indexOf(u'\n');
    if (lf < 0)
        return false;
    next = lf + 1;
    end = lf > 0 && text.at(lf - 1) == u'\r' ? lf - 1 : lf;
    return true;
}

// The bridge database's transaction of one pass on the calling thread's connection; none while
// the database is closed or its write lock cannot be had.
std::optional<DatabaseTransaction> openBridgePassTransaction(BridgeDatabase &database)
{
    try {
        const QSqlDatabase db = database.connection();
        if (db.isValid() && db.isOpen())
            return std::optional<DatabaseTransaction>(std::in_place, db);
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

// The input-busy flag of a pass whose session step runs on the main thread: let go once the
// step has run, or when the posted step is dropped unrun (its worker went first), so that the
// feed is never left locked out.
struct BridgePassHandedFlag
{
    explicit BridgePassHandedFlag(InputBusyFlag &flag)
        : flag(flag)
    { }
    ~BridgePassHandedFlag() { flag.release(); }
    BridgePassHandedFlag(const BridgePassHandedFlag &) = delete;
    BridgePassHandedFlag &operator=(const BridgePassHandedFlag &) = delete;
    InputBusyFlag &flag;
};

} // namespace

TavrinBridgeWorker::TavrinBridgeWorker(
    TavrinModule &module, TavrinHandlers handlers, QObject *parent)
    : QObject(parent)
    , m_module(module)
    , m_dispatcher(module, std::move(handlers))
{
    m_mainTimer.setSingleShot(true);
    m_mainTimer.setInterval(0);
    connect(&m_mainTimer, &QTimer::timeout, this, &TavrinBridgeWorker::mainPass);
}

TavrinBridgeWorker::~TavrinBridgeWorker()
{
    stop();
}

void TavrinBridgeWorker::setOptionsSource(std::function<TavrinDispatchOptions()> source)
{
    m_optionsSource = std::move(source);
}

TavrinDispatchOptions TavrinBridgeWorker::currentOptions() const
{
    TavrinDispatchOptions options = m_optionsSource ? m_optionsSource() : TavrinDispatchOptions {};
    options.mainThread = m_mainThread;
    return options;
}

void TavrinBridgeWorker::start(bool mainThread)
{
    stop();
    m_mainThread = mainThread;
    m_active = true;
    if (!mainThread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(u"TavrinBridgeMessageThread"_s);
        m_context = new QObject;
        m_context->moveToThread(m_thread.get());
        connect(m_thread.get(), &QThread::finished, m_context, &QObject::deleteLater);
        // The worker's connections are closed on its own thread, as the last thing it does.
        connect(
            m_thread.get(), &QThread::finished, m_context,
            [this] {
                m_module.session().database().releaseThreadConnections();
                m_module.database().releaseThreadConnections();
                threadEnding(QThread::currentThread());
            },
            Qt::DirectConnection);
        m_thread->start();
    }
    m_passPosted = false; // a pass posted to an ended worker was dropped with it
    wake();
}

void TavrinBridgeWorker::stop()
{
    m_active = false;
    m_mainTimer.stop();
    if (!m_thread)
        return;
    m_thread->requestInterruption(); // the pass ends after its current line
    m_thread->quit();
    m_thread->wait();
    threadJoined(m_thread.get());
    m_thread.reset();
    m_context = nullptr;
}

void TavrinBridgeWorker::wake()
{
    if (!m_active)
        return;
    if (m_mainThread) {
        if (!m_mainTimer.isActive())
            m_mainTimer.start(0);
        return;
    }
    // One pass waiting is enough: it takes whatever is queued when it begins.
    if (m_passPosted.exchange(true))
        return;
    postToThread(m_context, [this, options = currentOptions()] { workerPass(options); });
}

bool TavrinBridgeWorker::takeQueued()
{
    // The queue is moved in one piece, so the socket side waits on the lock only for the move.
    // Lines taken before are handled before more is taken: the two strings together then never
    // hold more than the connection's cap, and the move is mostly a swap rather than a copy.
    // With no complete line left there is nothing else to do, so the lock is waited for: a pass
    // that gave up on it could leave lines queued behind a paused connection with no pass to
    // come.
    qsizetype end = 0;
    qsizetype next = 0;
    if (bridgeLineAt(m_module.tmpstream, end, next))
        return true;
    {
        const QMutexLocker lock(&m_module.streamcriticalsection);
        if (m_module.tmpstream.isEmpty()) {
            m_module.tmpstream.swap(m_module.instream);
            m_module.instream = QString();
            m_cutOff = 0;
        } else {
            m_module.tmpstream += std::exchange(m_module.instream, QString());
        }
        m_module.tmpstreamSize = m_module.tmpstream.size();
    }
    return bridgeLineAt(m_module.tmpstream, end, next);
}

qsizetype TavrinBridgeWorker::dropQueued()
{
    const QMutexLocker lock(&m_module.streamcriticalsection);
    const qsizetype dropped = m_module.instream.size() + m_module.tmpstream.size();
    m_module.instream = QString();
    m_module.tmpstream = QString();
    m_module.tmpstreamSize = 0;
    m_cutOff = 0;
    return dropped;
}

bool TavrinBridgeWorker::cutLine(QString &line)
{
    qsizetype end = 0;
    qsizetype next = 0;
    if (!bridgeLineAt(m_module.tmpstream, end, next))
        return false;
    line = m_module.tmpstream.left(end);
    QString &rest = m_module.tmpstream;
    if (next == rest.size()) {
        rest = QString(); // lets the buffer go
        m_cutOff = 0;
    } else {
        // Cutting at the front only moves the string's start: the lines handled keep their
        // memory until the buffer goes. Once they outweigh the rest, the rest moves to a buffer
        // of its own, so a queue at its cap never holds twice its size.
        rest.remove(0, next);
        m_cutOff += next;
        if (m_cutOff > rest.size() && m_cutOff > 1024 * 1024) {
            rest = QString(rest.constData(), rest.size());
            m_cutOff = 0;
        }
    }
    m_module.tmpstreamSize = rest.size();
    return true;
}

TavrinBridgeWorker::PassOutcome TavrinBridgeWorker::runPass(
    const TavrinDispatchOptions &options, bool waitForFeed, bool &more)
{
    more = false;
    if (!takeQueued() && !m_module.sectionInfoQueued())
        return PassOutcome::Idle;
    LiveSession &session = m_module.session();
    InputBusyFlag &busy = session.processor().inputBusy();
    while (!busy.tryAcquire()) {
        if (!waitForFeed || QThread::currentThread()->isInterruptionRequested())
            return PassOutcome::Busy;
        QThread::msleep(2);
    }
    InputBusyScope scope(busy, InputBusyScope::AlreadySet {});
    WindowWork work;
    QStringList commitErrors;
    {
        std::unique_ptr<ParsePass> pass;
        try {
            pass = session.openParsePass();
        } catch (const std::exception &e) {
            m_module.debugLog().writeLine(
                u"*** ERROR TavrinBridgeMessage: no parse pass: "_s + QString::fromUtf8(e.what()));
        }
        std::optional<DatabaseTransaction> bridgeRows
            = openBridgePassTransaction(m_module.database());
        // A bulk transfer's SectionLog and LineCrossingLog rows wait for the end of the pass and
        // then go in together, as a replay's do. The transfer may begin within the pass (its
        // opening comment is one of the pass's lines): its rows are held from there on.
        std::optional<RowHold> heldRows;
        const auto holdBulkRows = [&] {
            if (pass && !heldRows && bulkTransferRunning())
                heldRows.emplace(session.database().connection());
        };
        holdBulkRows();
        // What the main thread's track definition left for the session file goes in with this
        // pass's rows: the pass holds the file's write lock.
        if (pass)
            m_module.writeQueuedSectionInfo();
        QElapsedTimer passClock;
        passClock.start();
        // A line that asks for the track to be defined ends the pass: the lines after it (a
        // refresh's laps and standings among them) are taken on the track it defines.
        const bool defineAsked = m_module.trackDefinitionRequested();
        for (int handled = 0; !passFull(handled, passClock); ++handled) {
            if (QThread::currentThread()->isInterruptionRequested())
                break;
            QString line;
            if (!cutLine(line))
                break;
            holdBulkRows();
            m_dispatcher.handleLine(line, options, work);
            if (m_dispatcher.sessionStepPending())
                break;
            if (!defineAsked && m_module.trackDefinitionRequested())
                break;
        }
        // What was queued while this pass ran counts too: the connection may wait for it.
        more = takeQueued();
        if (heldRows) {
            try {
                heldRows->write();
            } catch (const std::exception &e) {
                commitErrors << QString::fromUtf8(e.what());
            }
            heldRows.reset();
        }
        if (pass) {
            try {
                pass->finish();
            } catch (const std::exception &e) {
                commitErrors << QString::fromUtf8(e.what());
            }
        }
        if (bridgeRows) {
            try {
                bridgeRows->commit();
            } catch (const std::exception &e) {
                commitErrors << u"bridge database: "_s + QString::fromUtf8(e.what());
            }
        }
    }
    commitErrors.removeAll(QString());
    m_passes.fetch_add(1, std::memory_order_release);
    const QString commitError = commitErrors.join(u"; "_s);
    std::function<void()> step = m_dispatcher.takeSessionStep();
    const bool onMainThread = QThread::currentThread() == thread();
    // The session step and the track's definition keep the flag: the feed and the next bridge
    // pass wait until they are done.
    std::shared_ptr<BridgePassHandedFlag> handed;
    if ((step || m_module.trackDefinitionRequested()) && !onMainThread) {
        scope.handOver();
        handed = std::make_shared<BridgePassHandedFlag>(busy);
    }
    auto finish = [this, work = std::move(work), commitError, step = std::move(step),
                      handed]() mutable {
        m_module.defineRequestedTrack(); // after the commit, so that it reads this pass's rows
        m_module.session().finishForeignPass(work, commitError);
        if (step) {
            try {
                step();
            } catch (const std::exception &e) {
                m_module.debugLog().writeLine(u"*** ERROR TavrinBridgeMessage: session step: "_s
                    + QString::fromUtf8(e.what()));
            } catch (...) {
                m_module.debugLog().writeLine(u"*** ERROR TavrinBridgeMessage: session step"_s);
            }
        }
        handed.reset();
        if (m_drained)
            m_drained();
    };
    if (onMainThread)
        finish();
    else
        postToThread(this, std::move(finish));
    return PassOutcome::Done;
}

bool TavrinBridgeWorker::passFull(int handled, const QElapsedTimer &passClock) const
{
    if (handled < MaxLinesPerPass)
        return false;
    return !bulkTransferRunning() || passClock.elapsed() >= m_bulkPassMs;
}

bool TavrinBridgeWorker::bulkTransferRunning() const
{
    const TavrinProgress &progress = m_module.progress;
    return progress.StartGetRefresh.load() > 0 || progress.StartGetLaps.load() > 0
        || progress.StartGetLineCrossings.load() > 0 || progress.StartGetSectionTimes.load() > 0
        || progress.StartGetWeather.load() > 0 || progress.StartGetPitStops.load() > 0;
}

void TavrinBridgeWorker::workerPass(const TavrinDispatchOptions &options)
{
    // Cleared before the queue is taken, so text queued after the take asks for a pass of its own.
    m_passPosted = false;
    bool more = false;
    if (runPass(options, true, more) == PassOutcome::Done && more
        && !QThread::currentThread()->isInterruptionRequested())
        postToThread(m_context, [this, options] { workerPass(options); });
}

void TavrinBridgeWorker::mainPass()
{
    if (!m_active || !m_mainThread)
        return;
    bool more = false;
    switch (runPass(currentOptions(), false, more)) {
    case PassOutcome::Idle:
        return;
    case PassOutcome::Busy:
        // The feed decodes now; try again shortly rather than spin the event loop.
        m_mainTimer.start(10);
        return;
    case PassOutcome::Done:
        if (more)
            m_mainTimer.start(0);
        return;
    }
}

} // namespace vantrel

#include "moc_bridgeworker.cpp"
