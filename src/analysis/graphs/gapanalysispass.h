#pragma once

#include "analysis/graphs/gapanalysisgraph.h"
#include "model/sessionmodel.h"

#include <optional>

namespace vantrel {

// One redraw of the gap analysis: the state its car series leave for the virtual cars and the
// lap-down lines drawn after them in the same pass. Lives for one DrawGapAnalysis call, under
// InputLock; only the graphs' own sources use it.
class GapAnalysisPass
{
public:
    GapAnalysisPass(const GraphBuildContext &context, GraphChart &chart);

    void run(int32_t &SeriesUsed);

private:
    // gapanalysisgraph.cpp
    void chooseReference();
    void bottomAxis();
    void drawCar(const TCompetitorInfo &car, int32_t &SeriesUsed);
    void xRange();

    // gapvirtualcars.cpp
    void drawVirtualCars(int32_t &SeriesUsed);
    void drawTimeOffsetCar(const QString &entry, int32_t &SeriesUsed);
    void drawLapDownCar(const QString &entry, int32_t &SeriesUsed);

    // gaplapdownlines.cpp
    void drawLapDownLines(int32_t &SeriesUsed);

    // Shared by the three.
    int64_t findCar(const QString &number) const; // displayed index, -1 when not in the field
    const TCompetitorInfo *carAt(int64_t index) const;
    // The displayed index of the car at position 1 of lap's lap chart row; nullopt when the
    // row or its position 1 is missing or blank, -1 when that car is not in the field.
    std::optional<int64_t> lapLeader(int64_t lap) const;
    bool timeAxis() const;
    bool averageMode() const { return m_average; }
    // The caution offset at lap, when lap is an entry of the table.
    std::optional<int64_t> cautionOffset(int64_t lap) const;
    // n x the reference average lap + the caution offset at offsetLap.
    int64_t pace(int64_t n, int64_t offsetLap) const;
    // A car's time (elapsed or time of day) at lap, run on from its last completed lap at its
    // rolling average; nullopt without an entry for its last completed lap.
    static std::optional<int64_t> extrapolatedTime(
        const TCompetitorInfo &car, int64_t lap, bool timeOfDay);
    // Gap of a time at a measured lap against the reference car, when it has that lap timed.
    std::optional<int64_t> gapToReference(int64_t time, int64_t lap) const;
    // Gap of a time at an extrapolated lap against the reference car run on likewise.
    std::optional<int64_t> gapToReferenceExtrapolated(
        int64_t time, int64_t lap, const TCompetitorInfo &car) const;
    // y of a gap: seconds, reversed with "Leader On Top".
    double yOf(int64_t gap) const;
    // x and label of a point at lap, at the given time of day and elapsed time.
    void place(GraphPoint &point, int64_t lap, int64_t timeOfDay, int64_t elapsed) const;
    // Gap of a time at an extrapolated lap: behind the average pace where the average
    // reference has a caution offset at lap, else against the reference car run on likewise.
    std::optional<int64_t> extrapolatedGap(
        int64_t time, int64_t lap, const TCompetitorInfo &car) const;
    // Adds the point of a gap at lap in color, placed at the given time of day and elapsed time.
    void addGapPoint(GraphSeries &series, int64_t gap, TColor color, int64_t lap, int64_t timeOfDay,
        int64_t elapsed) const;
    // A series for an extra line, in the colour given (styled for car).
    GraphSeries &extraSeries(
        int32_t SeriesUsed, const TCompetitorInfo &car, TColor color, const QString &title);
    // Black, silver on a black chart.
    TColor unlistedColor() const;
    // The number of lines that reach the largest gap at one line per average lap of average,
    // at least the greatest lap span, at most cap; 0 when the average rounds to 0.
    int64_t lineCount(int64_t elapsed, int64_t laps, int64_t cap) const;

    const GraphBuildContext &m_c;
    const GraphOptions &m_o;
    const SessionModel &m_model;
    GraphChart &m_chart;
    GraphSeriesDefaults m_defaults;
    int32_t m_timeUnit = 1;

    // The pass state.
    int64_t m_referenceCar = 0;
    bool m_average = false;
    AverageLapReference m_pace;
    int64_t m_highestLap = 0;
    int64_t m_greatestLapSpan = 0;
    double m_gapMax = 0;
    double m_gapMin = 0;
    int64_t m_leader = -1; // the current leader's displayed index, -1 without one
};

} // namespace vantrel
