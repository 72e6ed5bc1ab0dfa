#pragma once

#include "model/feedrecords.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

class SessionModel;

// Which two laps a printed map page compares and the texts that name them: the window
// caption, the page title, the document title and the information line under the title.
// Runs while the page is drawn, under InputLock; no lookup here adds a car.

enum class MapPageDisplay : uint8_t {
    None, // no display type checked: the page shows lanes, lines and labels only
    Default, // "Default" and "Telemetry" print the plain outline
    VsBestLap,
    VsBestSplits,
    VsBestRollingLap,
    Compare2Laps,
};

struct MapPageChoiceOptions
{
    bool docked = false; // the window has a parent: short captions
    bool compare2Cars = false; // mnuCompare2Cars
    bool vsP1 = false; // mnuVsP1
    bool showSpeed = false; // mnuShowSpeed
    bool excludeOtherClasses = false;
    QString regNr1; // RegNr1, RegNr2; for Compare 2 Laps also "P1" or "X"
    QString regNr2;
    QString lapCode1; // CompareLapCode1, CompareLapCode2
    QString lapCode2;
};

struct MapPageLapChoice
{
    enum class Draw : uint8_t { Comparison, DefaultMap, Nothing };
    Draw draw = Draw::Nothing;
    TLapTimes a; // the lap studied
    TLapTimes b; // the reference
    TLapTimes d; // a minus b, section by section
    std::optional<QString> caption; // nullopt: the caption stays
    QStringList messages; // message boxes, in order
    bool uncheckCompare2Cars = false;
    // Compare 2 Laps: the laps a valid code chose this time; the window keeps them.
    std::optional<TLapTimes> lap1;
    std::optional<TLapTimes> lap2;
};

// The laps of a page of the given display type. keptLap1 and keptLap2 are the laps the
// window kept from the last Compare 2 Laps page; they name a lap whose code is not valid
// now. A chosen lap that does not hold one time per section of the track is not compared:
// the page draws the default outline instead.
MapPageLapChoice ChooseMapPageLaps(SessionModel &model, MapPageDisplay display,
    const MapPageChoiceOptions &options, const TLapTimes &keptLap1, const TLapTimes &keptLap2);

// A lap time as titles show it: seconds with Decimals decimals.
QString MapPageTimeText(const SessionModel &model, const TLapTimes &lap);

// The title line printed above the map block; empty for display types without comparison.
// compareLap1 and compareLap2 are the laps the window holds for Compare 2 Laps.
QString MapPageTitle(SessionModel &model, MapPageDisplay display,
    const MapPageChoiceOptions &options, const TLapTimes &compareLap1,
    const TLapTimes &compareLap2);

// The print job's document title: "Car #" + number + " - " + first and last name + " (" +
// event + " " + session code + ")", of the first compared car under Compare 2 cars, else of
// the team car. Under Compare 2 cars a car that is not in the field gives no title and the
// messages to show instead.
struct MapPrintDocument
{
    std::optional<QString> title;
    QStringList messages;
};
MapPrintDocument MapPrintDocumentTitle(SessionModel &model, const MapPageChoiceOptions &options);

// The line under the title: event, second title, session code, the time of day and the
// session time.
QString MapPageInformationLine(const SessionModel &model);

} // namespace vantrel
