#pragma once

#include "platform/tcolor.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

namespace vantrel {

// The scoreboard's session panel: its captions by the kind of session and where its logos, flag
// and label pairs go. The window measures its labels (their fonts' metrics) and applies the
// rectangles; nothing here touches a widget. Pure functions; any thread.

// The panel's labels in the order the arrays below use.
enum class ScoreboardPanelLabel : uint8_t {
    labSession,
    valSession,
    labSessionTime,
    valSessionTime,
    labTimeToGo,
    valTimeToGo,
    labGreenTime,
    valGreenTime,
    labYellowTime,
    valYellowTime,
    labYellowPeriods,
    valYellowPeriods,
    labTimeOfDay,
    valTimeOfDay,
    labTotalLaps,
    valTotalLaps,
};
constexpr int32_t ScoreboardPanelLabelCount = 16;

// The object name of a label ("labSession", ...).
QString ScoreboardPanelLabelName(ScoreboardPanelLabel label);

// The session the panel is arranged for (the live one).
struct ScoreboardPanelKind
{
    QString RunType;
    QString Series;
    bool IsOval = false;
    QString TimeToGoText;
    int32_t LapsToGo = 0;
};

// Road-course qualifying of "CORVO" has the strip across the top; every other session the column.
bool ScoreboardPanelIsStrip(const ScoreboardPanelKind &kind);

struct ScoreboardPanelCaptions
{
    QString TimeToGo;
    QString GreenTime;
    QString YellowTime;
};

// The captions of the time-to-go, green and yellow labels: in races the laps and times ("Laps To
// Go" when the time to go is "0", "Laps/Time To Go" with 1 to 89999 laps to go), empty green and
// yellow captions in oval qualifying, the plain time captions otherwise and in the strip.
ScoreboardPanelCaptions ScoreboardPanelCaptionsOf(const ScoreboardPanelKind &kind);

// What the layout reads: the natural sizes of the labels (with their captions set) and pictures,
// and the window's client size.
struct ScoreboardPanelSizes
{
    std::array<QSize, ScoreboardPanelLabelCount> Labels;
    QSize Logo1;
    QSize Logo2;
    QSize Flag;
    QSize Client; // the window's client area
};

struct ScoreboardPanelPlacement
{
    bool Strip = false;
    QSize Panel;
    QRect Logo1;
    QRect Logo2;
    QRect Flag;
    std::array<QRect, ScoreboardPanelLabelCount> Labels;
    // The total-laps pair shows in the column outside races.
    bool TotalLapsVisible = false;
};

// The panel's size and every control's rectangle in panel coordinates. The column is as wide as
// the wider logo or the yellow caption plus 10, as tall as the window; caption labels are centred
// and their values span the panel less 10. The strip is as wide as the window and as tall as the
// tallest of the session-time block and the logos plus 10, with the second logo at its right edge.
ScoreboardPanelPlacement ScoreboardPanelLayout(
    const ScoreboardPanelKind &kind, const ScoreboardPanelSizes &sizes);

// The colour of a label: silver captions of the session, session time, time of day and total
// laps; green for the green time, olive for the yellow ones, black for the rest.
TColor ScoreboardPanelLabelColor(ScoreboardPanelLabel label);

} // namespace vantrel
