#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The values the user sets by hand to steer decoding and analysis (session filter, time-of-day
// offsets, section minimum times, the team car's custom average, the qualifying rolling average,
// the QRank+ lap and the lap factor): how their typed texts are read, how they are shown, and the
// recomputations they start. Texts are read with the default QLocale's decimal separator. The
// routines that take a model need the model lock (InputLock).

// A whole number as typed ("-2", " 7 "); nullopt for anything else.
std::optional<int32_t> ReadWholeNumber(const QString &text);

// A stored time in time units as the prompts show it: seconds with the session's decimals.
QString TimeUnitsToSecondsText(int64_t value, int32_t timeUnit, int32_t decimals);
// Seconds as typed, in time units (x 1000 x timeUnit, rounded half to even); nullopt for a text
// that is no number or a value beyond 32 bits.
std::optional<int32_t> SecondsTextToTimeUnits(const QString &text, int32_t timeUnit);

// The session filter as stored: the typed text upper-cased; empty disables it.
QString SessionFilterFromInput(const QString &text);
// Only a filter with "*" may outlive the run, and only when the user agrees; any other filter
// removes the stored one.
bool SessionFilterMayBeSaved(const QString &filter);
inline constexpr char16_t SessionFilterSaveQuestion[]
    = u"Save SessionFilter (restore filter between sessions)?";
// Where the program settings file keeps a saved filter.
inline constexpr char16_t SessionFilterSection[] = u"TimeGear";
inline constexpr char16_t SessionFilterKey[] = u"SessionFilter";

// The team car's custom average lap time as typed: "m:ss.nnn" (read to whole milliseconds) or
// seconds (sub-millisecond digits kept), in time units; nullopt when unreadable.
std::optional<int32_t> ReadCustomAverage(const QString &text, int32_t timeUnit);
// "OverRide Average Laptime", with " [" + seconds + "]" while a custom average is set.
QString OverrideAverageCaption(int32_t customAverage, int32_t timeUnit, int32_t decimals);
// Custom average for the team car (by TeamCarInfo's number; no car is added): stores it, projects
// the car's laps to go and copies the car into TeamCarInfo. False without a team car.
bool ApplyCustomAverage(SessionModel &model, int32_t customAverage);
// The team car's custom average and its rolling average; nullopt without a team car.
struct TeamCarAverages
{
    int32_t custom = 0;
    int32_t rolling = 0;
    // What the prompt offers: the custom average, or the rolling one while none is set.
    int32_t offered() const { return custom < 1 ? rolling : custom; }
};
std::optional<TeamCarAverages> TeamCarAverage(SessionModel &model);

// The QRank+ lap as typed: a lap of 0 or more switches the order on, below 0 off.
struct QRankPlusInput
{
    std::optional<int32_t> lap; // nullopt: unreadable, nothing changes
    QString message; // what the user is told when unreadable
};
QRankPlusInput ReadQRankPlusLap(const QString &text);
QString QRankPlusCaption(int32_t lap); // "Sort By QRank_3", or "Sort By QRank+" below 0

// Whether the qualifying rolling average must be confirmed first: it overwrites the runs the
// timing source sent in a qualifying session.
bool QRollingAverageNeedsConfirmation(const QString &runType);
inline constexpr char16_t QRollingAverageQuestion[]
    = u"Currently in Qualifying Session, are you sure you want to overwrite Mav data?";
// Every car's qualifying run from startLap (0: its latest run) and the qualifying order; at least
// two laps make a run.
void CalculateQRollingLapAverage(SessionModel &model, int32_t startLap);

// What a double-click on a cell of the best-splits grid asks for.
struct SectionMinimumCell
{
    enum class Action { Nothing, RecheckSessionBests, RecomputeAllBests, SetMinimum };
    Action action = Action::Nothing;
    int32_t section = -1; // SetMinimum: index in MinSectionTimes
};
// column and row of the cell, title the column's title as shown (a "*" marks nothing).
SectionMinimumCell SectionMinimumCellAction(
    const SessionModel &model, int32_t column, int32_t row, const QString &title);
inline constexpr char16_t SessionBestsRechecked[] = u"Session and Class Optimal Lap updated.";
inline constexpr char16_t AllBestsRecomputed[]
    = u"All Competitor, Session and Class Optimal Laps updated.";
// The session's best of every section offered again by every car.
void RecheckSessionBestSections(SessionModel &model);
// Every car's best sections and ideal lap computed again.
void RecomputeAllBestSections(SessionModel &model);
// The minimum time of a section, then the best valid laps again. section must be an index of
// MinSectionTimes.
void SetSectionMinimumTime(SessionModel &model, int32_t section, int32_t minimum);

// The longest lap time, in time units, that the averages take in (Exclude Slow Laps and the
// lap-times window's slow-lap bound); it holds for the whole program from now on.
void SetMaxLapTime(SessionModel &model, int32_t maxLapTime);

// The option items' values that the model keeps for the grids and the analyses.
struct ModelOptionFlags
{
    bool Metric = false; // "Metric (L, Km)", the live session's
    bool SectionRankByPercent = false;
    bool UseIndividualMaxLaps = false;
    bool ShowMinutes = true; // "m:ss.nnn"
    bool TowFilter = false;
};
// Takes the items' values; a click on Use Individual Max Laps (recalculateFuelWindows) counts
// every car's fuel windows again to its own finish.
void SetOptionFlags(
    SessionModel &model, const ModelOptionFlags &flags, bool recalculateFuelWindows);
// Distance Race and Time + Distance Race: the race length is taken afresh from the feed.
void ResetRaceLaps(SessionModel &model);

// A session header (the live one, or the view's that a map draws from) without a usable time
// unit counts in milliseconds: below 1 becomes 1. Returns the unit.
int32_t UsableTimeUnit(TSessionInfo &info);
// The start-up's view of a session that has not begun: the time of day shows "0:00:00", and
// times show as minutes as "m:ss.nnn" says.
void InitSessionDisplay(SessionModel &model, bool showMinutes);
// The decimals of the live-sections grid, as the layout or the settings give them.
void SetLiveSectionsDigits(SessionModel &model, int32_t digits);
// The live-sections layout counts the track as an oval (a template of the oval kind, or the
// venue) or not.
void SetOvalTrack(SessionModel &model, bool oval);

// A display template names the session's run type ("R", "Q", "P", "T"): the live header takes it
// until the feed sends its own.
void SetRunType(SessionModel &model, const QString &runType);

} // namespace vantrel
