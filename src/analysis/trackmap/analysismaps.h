#pragma once

#include "model/feedrecords.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// Which laps the analysis maps compare: the team car's best, optimal or best
// rolling lap against a reference lap (the leading car's, the class's or the
// session's optimal lap, or a second chosen car), with the window caption that
// names both. Runs inside the map's drawing pass under InputLock; the laps it
// returns share their section lists with the model and are drawn before the
// lock is released. Nothing here adds a car or changes the model.

enum class VsMapKind {
    BestLap, // "Vs. Best Lap"
    BestSplits, // "Vs. Best Splits"
    BestRollingLap, // "Vs. Best Rolling Lap"
};

// The window's and the program's options the choice reads.
struct AnalysisMapOptions
{
    bool docked = false; // the window has a parent: short captions
    bool compare2Cars = false; // mnuCompare2Cars
    QString regNr1; // RegNr1, RegNr2: the cars of Compare 2 cars
    QString regNr2;
    bool vsP1 = false; // mnuVsP1
    bool showSpeed = false; // mnuShowSpeed
    bool vsBestLap = false; // mnuDisplayTypeVsBestLap
    bool vsBestSplits = false; // mnuDisplayTypeVsBestSplits
    bool excludeOtherClasses = false; // main menu "Exclude Other Classes"
    QString teamCarList; // TeamCarList: car numbers separated by commas or blanks
};

struct AnalysisLapChoice
{
    enum class Draw {
        SectionDeltas, // a judged against b, d their difference
        DefaultMap,
        Nothing,
    };
    Draw draw = Draw::Nothing;
    TLapTimes a;
    TLapTimes b;
    TLapTimes d;
    std::optional<QString> caption; // nullopt: the caption stays as it is
    QStringList messages; // message boxes to show, in order
    bool uncheckCompare2Cars = false;
};

// The laps of a "Vs." map. The team car is compared with the leading car (the
// second car when it leads itself), with the leader of the non-tow order under
// the tow filter, or with the session's optimal lap; the best-splits map
// compares with the leader only under "vs P1", else with the class's or the
// session's optimal lap. A lap that does not hold one time per section is not
// compared: the default map is drawn with a " data not available." caption.
AnalysisLapChoice ChooseVsMapLaps(
    SessionModel &model, VsMapKind kind, const AnalysisMapOptions &options);

struct SummaryLapChoice
{
    bool drawDefault = false;
    std::vector<TLapTimes> laps; // entry 0 the session's optimal lap, "Optimal"
    TLapTimes difference;
    std::optional<QString> caption;
};

// The laps of the summary map: the session's optimal lap, the leading car's
// lap and the laps of the team cars, each named by the car's last name, and the
// difference lap that colours the track.
SummaryLapChoice ChooseSummaryLaps(SessionModel &model, const AnalysisMapOptions &options);

} // namespace vantrel
