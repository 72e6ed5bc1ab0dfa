#pragma once

#include "feed/replaystatus.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace vantrel {

// The texts the display refresh writes into the main window: its caption, the replay menu's
// progress and the session download's progress. Pure functions; any thread. Decimal separators
// come from the locale (QLocale()), since the texts are for the screen.

// Everything the main window's caption is composed of.
struct WindowTitleState
{
    QString ProgramTitle;
    QString ProgramVersion;
    QString Venue; // TrackData.Venue
    QString RunName;
    QString SessionCode;
    bool Metric = false;
    bool Replay = false; // a replay file is loaded

    // The alert window, which shows the progress of a session restore.
    bool AlertExists = false;
    bool AlertVisible = false;
    QString AlertMessage;
    qint64 RestorePosition = 0; // row of the session table being restored
    qint64 RestoreRowCount = 0;

    // The intake thread and its socket, and the race-information bridge.
    bool IntakeExists = false;
    bool IntakeConnected = false;
    QString IntakeAddress;
    bool BridgeExists = false;
    bool BridgeActive = false;
    bool BridgeConnected = false;

    bool HeartbeatSeen = false;
    bool SeriesHeartbeatSeen = false;
    QString SessionFilter;
    bool TowFilter = false;
    int32_t TowThreshold = 0; // time units
    int32_t TimeUnit = 1;
};

// The timing server of a standard installation; a connection elsewhere is named in the title.
QString StandardTimingServerAddress();

// "Vantrel (V1.2) - O Race (R1)[10.0.0.5 NOT CONNECTED] (MLP+Mav)", with the session filter in
// front ("[ ABC ONLY ] ") and the tow filter behind; the replay's mark leads them all.
QString ComposeWindowTitle(const WindowTitleState &state);

// A caption as the window shows it: "[Replay] " in front while a replay file is loaded. Every
// road that sets the main window's caption passes through here, so no refresh drops the mark.
QString ReplayMarkedCaption(const QString &caption, bool replay);

// The caption of a loaded or replayed session: "<program title> - Vantrel <venue> <run name>
// (<session code>)". A session timed in tenths of a millisecond carries " [HALVARD] " after the
// product name instead of the blank.
QString SessionCaption(const QString &programTitle, const QString &venue, const QString &runName,
    const QString &sessionCode, bool tenthsMark = false);

// The Replay menu's caption: "Replay [||] (512/1024 - 50%)" while a loaded file is paused,
// "Replay [>] (...)" while it plays, "Replay" without a file or with an empty one.
QString ReplayMenuCaption(const ReplayStatus &replay);

// "Get Session - Receiving: 12.500/50.000 KB (2.250 s) - 25%".
QString SessionDownloadText(qint64 receivedBytes, qint64 expectedBytes, double seconds);

} // namespace vantrel
