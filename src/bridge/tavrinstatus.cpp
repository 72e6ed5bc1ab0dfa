/*
 * Does the periodic work behind the bridge window and composes the texts it shows.
 * TavrinStatusTick runs its steps in a fixed order: the bridge connections and the Active flag
 * first, then the two feed servers, then the receive queue and the greetings. TavrinRefreshTick
 * makes sure the track definition has been tried before the feed records leave. The caption and
 * panel functions change no module state and return a text from their arguments or from a brief
 * look at the module's queue.
 */
#include "bridge/tavrinstatus.h"

#include "bridge/bridgeclient.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinmodule.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A bridge that should be connected and is not: one more tick counted, and a new attempt once
// the count passes the limit (the attempt sets it back to 0).
void retryBridge(TavrinBridgeClient &client, int bridge)
{
    // Counts before it compares: with a limit of 5, ticks one to five only count and the sixth
    // starts the bridge.
    if (++client.retryCounter(bridge) > TavrinRetryTicks)
        client.toggleTavrinBridge(bridge, true);
}

QString percentText(int32_t count, int32_t total)
{
    // Callers pass a total of at least 1, since 0 would divide by zero. 37 of 120 gives 30.83,
    // shown as 31.
    return QLocale().toString(double(count) / double(total) * 100.0, 'f', 0);
}

} // namespace

int TavrinStatusTick(TavrinModule &module, const TavrinStatusControls &controls,
    bool sessionDatabaseOpen, int currentInterval)
{
    TavrinBridgeClient &client = module.client();
    // The interval changes here only when the first bridge is switched off; otherwise the caller's
    // value comes back as it was.
    int interval = currentInterval;
    if (!client.checked(0)) {
        interval = TavrinStatusIntervalOff;
        module.Active = false;
    }
    const bool connected0 = client.state(0) == QAbstractSocket::ConnectedState;
    // With the session database closed no attempt is counted, but a silent bridge still loses its
    // Active flag in the branch below, once more than 5000 ms have passed since the last message.
    if (sessionDatabaseOpen && client.checked(0) && !connected0) {
        module.Active = false;
        retryBridge(client, 0);
    } else if (client.checked(0)
        && module.now().toMSecsSinceEpoch() - module.LastMessageTimestamp > TavrinActiveSilenceMs) {
        module.Active = false;
    }
    if (sessionDatabaseOpen && client.checked(1)
        && client.state(1) != QAbstractSocket::ConnectedState)
        retryBridge(client, 1);

    KeepFeedServerInLine(module, module.eValoServer(), controls.eValo);
    KeepFeedServerInLine(module, module.MLPServer(), controls.mlp);

    if (!controls.processTavrin) {
        {
            // The block ends the lock before reading resumes.
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream.clear();
        }
        client.resumeReading(); // a connection held back by a full queue is read again
    }
    const QString stamp = module.now().toString(u"yyyy-MM-dd H:mm:ss"_s);
    module.eValoServer().setGreeting(u"eValo Server - "_s + stamp);
    module.MLPServer().setGreeting(u"Kelvo MLP Server -"_s + stamp);
    return interval;
}

QString TavrinStatusCaption(
    bool workerActive, bool mainThread, bool overrideRun, int64_t activeRunId)
{
    // The worker's loop is never switched off.
    QString caption = workerActive ? u"Tavrin Module - Thread active. Loop Enabled."_s
                                   : u"Tavrin Module - Thread not active. Loop Enabled."_s;
    if (!mainThread)
        caption += u"(MultiThreaded)"_s;
    caption += overrideRun ? u" Viewing RunId:"_s : u" Active RunId:"_s;
    return caption + QString::number(activeRunId);
}

QString TavrinDatasetsCaption(qsizetype count)
{
    return u"Datasets ("_s + QString::number(count) + u')';
}

QString TavrinQueuePanel(TavrinModule &module)
{
    const qint64 bytes = module.inbytes;
    if (!module.streamcriticalsection.tryLock())
        return QString::number(bytes);
    // Just the length is read under the lock; the formatting waits until it is released.
    const qsizetype queued = module.instream.size();
    module.streamcriticalsection.unlock();
    const QLocale locale;
    return locale.toString(qlonglong(queued)) + u'/' + locale.toString(bytes);
}

QString TavrinProgressPanel(const QString &collection, const TavrinProgress &p)
{
    // The counters go on with the live objects after the transfer: the panel shows the
    // transfer's own progress, which ends at its announced size.
    const auto counted = [&collection](int32_t count, int32_t total) {
        // 30 of 120 laps reads Lap(25% 30/120); a count of 130 is cut to 120, so the panel stops
        // at 100%.
        count = std::min(count, total);
        return collection + u'(' + percentText(count, total) + u"% "_s + QString::number(count)
            + u'/' + QString::number(total) + u')';
    };
    if (collection == u"SectionTime"_s && p.SectionTimesTotal >= 1)
        return counted(p.SectionTimesCount, p.SectionTimesTotal);
    if (collection == u"LineCrossing"_s && p.LineCrossingsTotal >= 1)
        return counted(p.LineCrossingsCount, p.LineCrossingsTotal);
    if (collection == u"Weather"_s && p.WeatherTotal >= 1) {
        return collection + u'(' + QString::number(p.WeatherCount) + u'/'
            + QString::number(p.WeatherTotal) + u' ' + percentText(p.WeatherCount, p.WeatherTotal)
            + u"%)"_s;
    }
    if (collection == u"Lap"_s && p.LapTotal >= 1)
        return counted(p.LapCount, p.LapTotal);
    return collection;
}

void TavrinRefreshTick(TavrinModule &module, bool entries, const std::function<void()> &defineTrack)
{
    bool noSections = false;
    {
        // The lock ends with this block, so defineTrack and SendMLPRefresh can each take InputLock
        // for themselves.
        LiveSession &session = module.session();
        const QMutexLocker lock(&session.input().InputLock);
        noSections = session.model().TrackData.SectionList.length() == 0;
    }
    if (noSections && defineTrack)
        defineTrack();
    SendMLPRefresh(module, entries);
}

} // namespace vantrel
