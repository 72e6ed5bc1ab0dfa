#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <array>
#include <cstdint>

class QDateTime;

namespace vantrel {

class SessionModel;

// The session status grid above the results (six columns: time of day, elapsed or session time,
// laps or time to go, green, yellow and red time) and the flag box beside it, worked out at each
// display tick together with the session clock of the session header. The caller holds the model
// lock (InputLock) for the whole refresh; the window shows the result afterwards.

constexpr int32_t SessionStatusColumns = 6;

// The race-mode radio items of the Options menu.
enum class RaceMode : uint8_t {
    TimeDistance, // mnuTimeDistanceRace: ends on time or distance, whichever comes first
    Distance, // mnuDistanceRace
    Timed, // mnuTimedRace
};

struct SessionStatusOptions
{
    bool SessionTime = false; // mnuSessionTime: the feed's date-time minus the scheduled start
    bool UseSystemClock = false; // mnuUseSystemClock
    RaceMode Mode = RaceMode::TimeDistance;
    bool ReplayFileOpen = false; // mnuCloseFile is enabled
    bool FeedConnected = false; // the intake exists and its socket is connected
};

// What the grid and the box show; a refresh that leaves a cell or the box alone keeps it.
struct SessionStatusShown
{
    std::array<QString, SessionStatusColumns> Titles {QStringLiteral("Time"),
        QStringLiteral("Elapsed"), QStringLiteral("To Go"), QStringLiteral("Green"),
        QStringLiteral("Yellow"), QStringLiteral("Red")};
    std::array<QString, SessionStatusColumns> Values;
    // The flag word before the session state and the replay mark replace or prefix it.
    QString FlagWord;
    TColor BoxColor = Colors::White;
    // The scheduled laps of the previous refresh; a change recomputes the fuel windows.
    int32_t LastScheduledLaps = 0;

    friend bool operator==(const SessionStatusShown &, const SessionStatusShown &) = default;
};

struct SessionStatusInput
{
    SessionStatusOptions Options;
    SessionStatusShown Shown;
    // The local date-time now, days since 1899-12-30; tests pin it.
    double Now = 0;
};

// The flag box as it is drawn: the word in TextColor on Color.
struct FlagBox
{
    QString Text;
    TColor Color = Colors::White;
    TColor TextColor = Colors::Black;

    friend bool operator==(const FlagBox &, const FlagBox &) = default;
};

struct SessionStatus
{
    // The new state of the grid and the box (titles as they came in).
    SessionStatusShown Shown;
    // The grid as painted: the six titles and one row of values, styled by column.
    CellTable Cells;
    // The box, when the track status gave it something to show; otherwise it stays as drawn.
    bool DrawBox = false;
    FlagBox Box;
    // "Timed Race" ran out of time with laps still to go: "Time/Distance Race" takes over.
    bool SwitchToTimeDistanceRace = false;
};

// The refresh. Takes the header of the view (the replay copy while the replay view is on, else
// the live one) into ViewSessionInfo, brings its clock up to date, works out the laps or time to
// go and the flag times, and writes back into that header only what it computed: the clock texts
// and seconds, the laps to go and the scheduled laps, so a track status or a flag time the
// decoder set meanwhile is kept. A live TimeUnit below 1 becomes 1. The fuel windows are
// recomputed when a race's scheduled laps changed. Throws when a value breaks the time texts
// (the display refresh reports it in the caption); the headers are then left as they were.
SessionStatus UpdateSessionInfo(SessionModel &model, const SessionStatusInput &input);

// How a cell of the grid is painted, titles and values alike: the background of its column (red
// for a "N/A" time to go, blue for a starred projection), white text on red or blue, centred.
CellStyle SessionStatusCellStyle(int32_t column, const QString &text);

// The third title after a click on it: "TimeToGo" outside races; in a race "LapsToGo", or
// "TimeToGo" when it already read "LapsToGo".
QString ToGoTitleAfterClick(const QString &title, const QString &runType);

// True when the announcement list's highlight has run its time: the list shows the highlight
// colour and more than 2 seconds (of the time of day; whole days are not counted) passed since
// the last announcement. Date-times in days since 1899-12-30.
bool AnnouncementHighlightEnds(bool highlighted, double lastAnnouncement, double now);

// Days since 1899-12-30 of a local date-time.
double DayNumber(const QDateTime &local);

} // namespace vantrel
