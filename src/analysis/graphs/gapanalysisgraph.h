#pragma once

#include "analysis/graphs/graphrefresh.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The "Gap Analysis" graph of a race: each listed car's gap to the lap leader, the current
// leader, a chosen car or an even average-lap pace at the end of each lap, then the virtual cars
// and lap-down reference lines of the window's virtual car list. Under InputLock; reads only
// (a car number not in the displayed field draws nothing, it is never added).
void DrawGapAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed);

// The average-lap pace of one gap-analysis pass. Times in time units; sums and products 64-bit.
struct AverageLapReference
{
    int64_t greenLapSum = 0; // lap times of the lap leaders' green laps
    int64_t greenLapCount = 0;
    int64_t greenLapAverage = 0; // rounded, halves to even; 0 without a green lap
    int64_t cautionAllowance = 0; // the user's average lap when set, else the green-lap average
    // Entry n: the leader's time lost under caution up to the end of lap n. One entry per lap
    // chart row plus the extrapolated laps, empty while the lap chart has fewer than two rows.
    std::vector<int64_t> cautionOffset;
    int64_t referenceAverageLap = 0; // the pace of one lap
    QString titleLine; // the chart title's second line
};

// The pace against the car at referenceCar (a displayed competitor index; the current leader).
AverageLapReference ComputeAverageLapReference(
    const SessionModel &model, const GraphOptions &options, int64_t referenceCar);

// "Add Virtual Car": the prompts it shows and how the list changes.
struct VirtualCarPrompt
{
    QString caption;
    QString prompt;
    QString text; // the default answer
};
// Shows a prompt; nullopt on Cancel.
using VirtualCarAsk = std::function<std::optional<QString>(const VirtualCarPrompt &prompt)>;

// The car number a highlighted series title names: the text up to the first blank, cut before
// its first "-" when the title holds "-" but no "-Lap". Empty for an empty title.
QString VirtualCarNumberFromTitle(const QString &title);

// Asks for the car (unless highlighted names a series) and its offset, and changes list: "0" or
// blank removes the car's virtual cars, "L" adds its lap-down cars, a number (locale format) a
// time-offset car; anything else adds nothing. False when it ended before the offset prompt (no
// car, or a reference line highlighted): nothing changed and nothing is to be redrawn.
bool AddVirtualCarEntry(QStringList &list, const QString &highlighted, const VirtualCarAsk &ask);

// The order the list is kept in after every change: case-insensitive, locale-aware.
void SortVirtualCarList(QStringList &list);

} // namespace vantrel
