#pragma once

#include "bridge/tavrinservers.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class TavrinModule;
struct TavrinProgress;

// The work and the texts of the bridge window's three timers, as functions of the module's
// state. Main thread.

// The status tick's intervals: while the first bridge is switched on, and otherwise.
inline constexpr int TavrinStatusIntervalOn = 1000;
inline constexpr int TavrinStatusIntervalOff = 5000;
// Ticks without a connection after which a wanted bridge is started and connected again.
inline constexpr int TavrinRetryTicks = 5;
// Silence after which a connected first bridge no longer counts as active.
inline constexpr qint64 TavrinActiveSilenceMs = 5000;

// What a status tick reads of the window's controls.
struct TavrinStatusControls
{
    bool processTavrin = true; // ckProcessTavrin
    FeedServerSwitch mlp; // ckMLP, edtMLPServerIP, edtMLPServerPort
    FeedServerSwitch eValo; // ckeValoServer, edteValoServerIP, edteValoServerPort
};

// The work of one status tick: lost bridge connections counted and, past TavrinRetryTicks,
// started again while the session database is open; the Active flag; both feed servers kept in
// line with their boxes; the queue emptied while received text is not processed. Returns the
// interval the timer keeps.
int TavrinStatusTick(TavrinModule &module, const TavrinStatusControls &controls,
    bool sessionDatabaseOpen, int currentInterval);

// "Tavrin Module - Thread active. Loop Enabled.(MultiThreaded) Active RunId:12" and its forms.
QString TavrinStatusCaption(
    bool workerActive, bool mainThread, bool overrideRun, int64_t activeRunId);
// The data-set group's caption.
QString TavrinDatasetsCaption(qsizetype count);
// Panel 1: queued characters and received bytes, both grouped ("12,345/67,890"); received bytes
// alone, plain, when the queue's lock is busy (the tick never waits for it).
QString TavrinQueuePanel(TavrinModule &module);
// Panel 2: the collection being received, with its progress where one is announced.
QString TavrinProgressPanel(const QString &collection, const TavrinProgress &progress);

// The refresh tick: a track without sections is defined from the bridge (defineTrack), then the
// feed records go out to every MLP reader; with entries (ckRefreshE) each car's entry and lap.
void TavrinRefreshTick(TavrinModule &module, bool entries, const std::function<void()> &defineTrack);

} // namespace vantrel
