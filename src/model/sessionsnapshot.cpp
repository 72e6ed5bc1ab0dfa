#include "model/sessionsnapshot.h"

#include "model/recordfields.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "model/voskdynamic.h"
#include "platform/inflatedevice.h"

#include <QIODevice>

#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Every string in the snapshot is UTF-16; the code-page flag changes only the
// header byte, which readers of existing snapshots expect.
constexpr TVoskDynamicOptions SnapshotOptions = qzoAnsiStringCodePage;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

template<typename T> void writeValue(QIODevice &stream, const T &value)
{
    TVoskDynamic::WriteTo(stream, value, SessionSnapshotVersion, SnapshotOptions, true);
}

template<typename T> bool readValue(QIODevice &stream, T &value)
{
    return TVoskDynamic::ReadFrom(stream, value, SessionSnapshotVersion, false);
}

// A recomputation whose failure must not end the load.
template<typename Hook, typename... Args> void runIgnoringErrors(const Hook &hook, Args &&...args)
{
    if (!hook)
        return;
    try {
        hook(std::forward<Args>(args)...);
    } catch (const std::exception &) {
        // The derived values stay as they were; the loaded data are complete.
    }
}

// The lap after the best one in time order is the second best; laps sorted
// before the best (no time yet) are passed over. A car whose best lap is its
// last in that order keeps the values it had.
void takeSecondBestLap(TCompetitorInfo &car)
{
    const TLapTimesArray &sorted = car.SortedLaps;
    int64_t i = 0;
    while (i < sorted.length() && sorted[i].LapTime < car.FastTime)
        ++i;
    ++i;
    if (i < sorted.length()) {
        car.SecondBestLap = sorted[i].Lap;
        car.SecondBestTime = sorted[i].LapTime;
    }
}

void rebuildSnapshotCar(SessionModel &model, int64_t index, const SnapshotLoadHooks &hooks)
{
    const QString className = model.LiveCompetitors[index].ClassName;
    if (!className.isEmpty() && hooks.FindOrAddClass) {
        const int32_t classIndex = hooks.FindOrAddClass(model, className);
        model.LiveCompetitors[index].ClassIndex = classIndex;
    }
    TCompetitorInfo &car = model.LiveCompetitors[index];
    if (!car.LapList.isEmpty()) {
        if (hooks.SortLapsByTime) {
            TLapTimesArray sorted = car.LapList.copy();
            hooks.SortLapsByTime(sorted);
            car.SortedLaps = sorted;
        }
        if (hooks.AverageLapTime)
            car.AvgLapTime = hooks.AverageLapTime(car.LapList, 0, QString(), QString());
        if (hooks.SortLapsByTime)
            takeSecondBestLap(car);
    }
    if (hooks.UpdateBestSectionTimes)
        hooks.UpdateBestSectionTimes(model, int32_t(index), -1);
}

// Whether every car of the field came with its place in the best-time order. Those places are
// the standing the sending workstation held (the feed's own places, or the order as it stood
// when the feed stopped giving them) and the class ranks have placed the cars by them already;
// ordering the field by best times again would give the received session other places than its
// sender stored in the same rows.
bool carriesBestTimePlaces(const SessionModel &model)
{
    bool any = false;
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        if (car.DisplayNumber.isEmpty())
            continue;
        if (car.OverallRank < 1 || car.OverallRank > model.LiveCompetitors.length())
            return false;
        any = true;
    }
    return any;
}

// A car's distance to the leader and to the car ahead as the sending workstation's feed set it.
struct CarriedGaps
{
    int32_t lapsDown = 0;
    int64_t diffTime = 0;
    QString diff;
    int32_t gapLaps = 0;
    int64_t gapTime = 0;
    QString gap;
};

std::vector<CarriedGaps> carriedGaps(const SessionModel &model)
{
    std::vector<CarriedGaps> gaps;
    for (const TCompetitorInfo &car : model.LiveCompetitors)
        gaps.push_back({car.LapsDown, car.DiffTime, car.Diff, car.GapLaps, car.GapTime, car.Gap});
    return gaps;
}

void putBackGaps(SessionModel &model, const std::vector<CarriedGaps> &gaps)
{
    for (int64_t i = 0; i < model.LiveCompetitors.length() && size_t(i) < gaps.size(); ++i) {
        TCompetitorInfo &car = model.LiveCompetitors[i];
        const CarriedGaps &carried = gaps[size_t(i)];
        car.LapsDown = carried.lapsDown;
        car.DiffTime = carried.diffTime;
        car.Diff = carried.diff;
        car.GapLaps = carried.gapLaps;
        car.GapTime = carried.gapTime;
        car.Gap = carried.gap;
    }
}

// Whether a value follows: a snapshot of an earlier program ends after the flag periods.
bool hasMoreBytes(QIODevice &stream)
{
    // The decoder takes an inflating stream's bytes in place, past what a peek would buffer.
    if (auto *inflating = dynamic_cast<InflateDevice *>(&stream))
        return !inflating->chunk().isEmpty();
    return !stream.atEnd() && !stream.peek(1).isEmpty();
}

// The fifth value when one follows, and the sixth after it. The four values before them are the
// whole session: standings that cannot be read (a stream cut short there, a layout of another
// program) leave the session without them, and its rows are then stored from the laps' own
// records. A sixth value that cannot be read leaves the fifth.
void readRowStandings(QIODevice &stream, TRowStandings &standings)
{
    try {
        if (!hasMoreBytes(stream) || !readValue(stream, standings)) {
            standings = {};
            return;
        }
    } catch (const std::exception &) {
        standings = {};
        return;
    }
    try {
        if (hasMoreBytes(stream) && readValue(stream, standings.Further))
            return;
    } catch (const std::exception &) {
        // As unreadable.
    }
    standings.Further = {};
}

// The model steps first and the session database last: a step that fails before the database
// is switched leaves the open database as it was.
void rebuildDerivedState(SessionModel &model, const SnapshotLoadHooks &hooks)
{
    if (hooks.BuildTrackModel)
        hooks.BuildTrackModel(model, true);
    runIgnoringErrors(hooks.UpdateClassRank, model);
    // The orders read the whole view: the loaded header (run type, time unit) and the overall
    // order, not only the field. A view still holding the replaced header would order a race
    // by best times.
    PointViewAt(model, ViewSource::Live);
    // The standings give the cars their places; the gaps stay as the sender's feed set them,
    // which the sender shows (the leader's blank), not the texts the recomputation writes.
    const std::vector<CarriedGaps> gaps = carriedGaps(model);
    runIgnoringErrors(hooks.UpdateStandings, model);
    putBackGaps(model, gaps);
    if (!carriesBestTimePlaces(model))
        runIgnoringErrors(hooks.UpdateBestTimeOrder, model);
    if (hooks.UpdateLapPositions)
        hooks.UpdateLapPositions(model, -1);
    runIgnoringErrors(hooks.UpdateBestValidLaps, model);
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
        rebuildSnapshotCar(model, i, hooks);
    runIgnoringErrors(hooks.UpdateAllLapDeltas, model);
    if (hooks.FindMostPositionsGained)
        hooks.FindMostPositionsGained(model);
    ApplyViewSwitch(model);

    if (hooks.OpenSessionDatabase)
        hooks.OpenSessionDatabase(model);
    if (hooks.Confirm && hooks.Confirm(SaveLineCrossingLogQuestion.toString())) {
        if (hooks.SetCaption)
            hooks.SetCaption(u"Saving Line Crossings to database."_s);
        if (hooks.SaveLineCrossingLog)
            hooks.SaveLineCrossingLog(model);
        if (hooks.SetCaption)
            hooks.SetCaption(u"Saved Line Crossings to database."_s);
    }
    if (hooks.WriteStintsTable)
        hooks.WriteStintsTable(model, false);
}

// A model that holds no session, with what belongs to the program rather than to a session
// taken from current: its settings, the loaded track map and the car palette. A loaded session
// starts from it, so nothing of the session it replaces (classes, orders, crossings) stays.
SessionModel modelWithoutSession(const SessionModel &current)
{
    SessionModel fresh;
    fresh.DefaultCarColor = current.DefaultCarColor;
    fresh.BlueFlagThreshold = current.BlueFlagThreshold;
    fresh.DiagnosticLog = current.DiagnosticLog;
    fresh.PitLaneSection = current.PitLaneSection;
    fresh.PitInLine = current.PitInLine;
    fresh.PitOutLine = current.PitOutLine;
    fresh.BlendLine = current.BlendLine;
    fresh.BlendTrack = current.BlendTrack;
    fresh.StintStartLine = current.StintStartLine;
    fresh.StintEndLine = current.StintEndLine;
    fresh.PitInCommitLine = current.PitInCommitLine;
    fresh.TrackMapFile = current.TrackMapFile;
    fresh.TrackPoints = current.TrackPoints;
    fresh.PitPoints = current.PitPoints;
    fresh.CircleTrackPoints = current.CircleTrackPoints;
    fresh.CirclePitPoints = current.CirclePitPoints;
    fresh.SuppliedTrackDefinition = current.SuppliedTrackDefinition;
    fresh.CarColorPalette = current.CarColorPalette;
    // The replay view is a session of its own and stays.
    fresh.ReplayState = current.ReplayState;
    fresh.DatabaseLogging = current.DatabaseLogging;
    fresh.IgnoreInLapSectionTimes = current.IgnoreInLapSectionTimes;
    fresh.MinimumPitStopTime = current.MinimumPitStopTime;
    fresh.LapsToAverage = current.LapsToAverage;
    fresh.YellowLapsToAverage = current.YellowLapsToAverage;
    fresh.TowFilter = current.TowFilter;
    fresh.TowThreshold = current.TowThreshold;
    fresh.TowTimeLines = current.TowTimeLines;
    fresh.MaxLapTime = current.MaxLapTime;
    fresh.HideInactive = current.HideInactive;
    fresh.LiveSectionsDigits = current.LiveSectionsDigits;
    fresh.ShowMinutes = current.ShowMinutes;
    fresh.UseSectionTime = current.UseSectionTime;
    fresh.SectionRankByPercent = current.SectionRankByPercent;
    fresh.UseIndividualMaxLaps = current.UseIndividualMaxLaps;
    fresh.FuelCapacity = current.FuelCapacity;
    return fresh;
}

} // namespace

bool SaveSessionSnapshot(const SessionModel &model, QIODevice &stream, QString *error)
{
    try {
        TSessionInfo header = model.LiveSessionInfo;
        header.Values = {};
        writeValue(stream, model.TrackData);
        writeValue(stream, header);
        writeValue(stream, model.LiveCompetitors);
        writeValue(stream, model.FlagPeriods);
        // After the four values every reader knows, and only when there is something to carry:
        // a reader that stops after the flag periods reads the session as before.
        // The sixth value follows the fifth, for a reader of five values to stop before it.
        const TRowStandings &standings = model.RowStandings;
        const bool further
            = !standings.Further.Cars.isEmpty() || !standings.Further.FlagStarts.isEmpty();
        if (further || !standings.Laps.isEmpty() || !standings.Crossings.isEmpty()
            || !standings.Sections.isEmpty() || !standings.Flags.isEmpty())
            writeValue(stream, standings);
        if (further)
            writeValue(stream, standings.Further);
        return true;
    } catch (const std::exception &e) {
        setError(error, u"Session snapshot not written: %1"_s.arg(QString::fromUtf8(e.what())));
        return false;
    }
}

bool LoadSessionSnapshot(
    SessionModel &model, QIODevice &stream, const SnapshotLoadHooks &hooks, QString *error)
{
    // A sequential stream (one inflated as it is read) cannot go back after a failure.
    const qint64 start = stream.pos();
    const auto rewind = [&stream, start] {
        if (!stream.isSequential())
            stream.seek(start);
    };
    TTrackData track;
    TSessionInfo header;
    ArrayOfCompetitors competitors;
    ArrayOfFlagInfo flagPeriods;
    TRowStandings standings;
    try {
        if (!readValue(stream, track) || !readValue(stream, header)
            || !readValue(stream, competitors) || !readValue(stream, flagPeriods)) {
            rewind();
            setError(error, u"The session snapshot has another format or version."_s);
            return false;
        }
        readRowStandings(stream, standings);
    } catch (const std::exception &e) {
        rewind();
        setError(error, u"The session snapshot is damaged: %1"_s.arg(QString::fromUtf8(e.what())));
        return false;
    }

    SessionModel loaded = modelWithoutSession(model);
    loaded.TrackData = std::move(track);
    loaded.LiveSessionInfo = std::move(header);
    loaded.LiveCompetitors = std::move(competitors);
    loaded.FlagPeriods = std::move(flagPeriods);
    loaded.RowStandings = std::move(standings);

    try {
        rebuildDerivedState(loaded, hooks);
    } catch (const std::exception &e) {
        setError(error,
            u"The session snapshot was read but not rebuilt; the session before it stays: %1"_s.arg(
                QString::fromUtf8(e.what())));
        return false;
    }
    // The cars that go release what they own; the loaded ones own nothing yet.
    ClearCompetitors(model);
    model = std::move(loaded);
    return true;
}

} // namespace vantrel
