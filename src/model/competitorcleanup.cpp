#include "model/competitorcleanup.h"

#include "common/textutils.h"

#include <algorithm>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Class indexes come from the feed and from snapshots; one beyond this does
// not size the class list.
constexpr int32_t MaxClassIndex = 1023;

bool hasLapsOrCrossings(const TCompetitorInfo &car)
{
    if (car.Laps > 0 || car.LastLineElapsed > 0 || !car.PitLanePassages.isEmpty())
        return true;
    for (const TLapTimes &lap : car.LapList) {
        if (lap.LapTime > 0)
            return true;
        for (const TCrossingInfo &crossing : lap.Crossings) {
            if (!crossing.TimeLine.isEmpty() || crossing.ElapsedTime > 0)
                return true;
        }
    }
    return false;
}

// A record that no display can show: no number, no driver name, or no class
// while still waiting in the pit. A car that has timing data is never dropped,
// whatever its entry data lacks.
bool removable(const TCompetitorInfo &car)
{
    const bool unshowable = car.DisplayNumber.isEmpty()
        || (car.FirstName + car.LastName).trimmed().isEmpty()
        || (car.ClassName.isEmpty() && car.Status == u"IN PIT"_s);
    return unshowable && !hasLapsOrCrossings(car);
}

int32_t remapped(int32_t index, const std::vector<int32_t> &newIndexOf)
{
    if (index < 0 || static_cast<size_t>(index) >= newIndexOf.size())
        return index;
    return newIndexOf[static_cast<size_t>(index)];
}

// Scoreboards may share buffers (the view shares the overall order); each
// buffer is re-pointed once.
void remapBoards(
    const std::vector<TArrayOfScoreboard *> &boards, const std::vector<int32_t> &newIndexOf)
{
    std::vector<const TArrayOfScoreboard *> done;
    for (TArrayOfScoreboard *board : boards) {
        const bool seen = std::any_of(done.begin(), done.end(),
            [board](const TArrayOfScoreboard *other) { return board->sharesWith(*other); });
        if (seen)
            continue;
        done.push_back(board);
        for (int64_t p = 1; p < board->length(); ++p)
            (*board)[p].CompetitorIndex = remapped((*board)[p].CompetitorIndex, newIndexOf);
    }
}

// Moves every competitor index the model holds for the live field to the
// car's new place; an index of a dropped car becomes -1.
void remapHeldIndices(SessionModel &model, const std::vector<int32_t> &newIndexOf)
{
    const bool live = model.ReplayState.Active == 0;
    std::vector<TArrayOfScoreboard *> boards
        = {&model.OverallScoreboard, &model.BestTimeScoreboard, &model.QualifyingScoreboard,
            &model.BestValidLapScoreboard, &model.LineOrderScoreboard, &model.LastLapScoreboard,
            &model.TrackOrderScoreboard, &model.PitLaneScoreboard, &model.RunningOrderScoreboard};
    if (live)
        boards.push_back(&model.ViewScoreboard);
    for (TClassLeader &entry : model.ClassList) {
        entry.LeaderIndex = remapped(entry.LeaderIndex, newIndexOf);
        boards.push_back(&entry.ClassScoreboardA);
        boards.push_back(&entry.ClassScoreboardB);
    }
    remapBoards(boards, newIndexOf);

    model.TeamCarIndex = remapped(model.TeamCarIndex, newIndexOf);
    model.LiveSessionInfo.BestValidLapCar
        = remapped(model.LiveSessionInfo.BestValidLapCar, newIndexOf);
    if (live)
        model.ViewSessionInfo.BestValidLapCar
            = remapped(model.ViewSessionInfo.BestValidLapCar, newIndexOf);
}

// Steps 1 and 2: drop the unshowable records and sort the rest by key. Returns
// true when any record moved or went.
bool dropAndSort(SessionModel &model)
{
    ArrayOfCompetitors &field = model.LiveCompetitors;
    const int64_t oldLength = field.length();
    std::vector<int32_t> kept;
    std::vector<QString> keys(static_cast<size_t>(oldLength));
    for (int32_t i = 0; i < oldLength; ++i) {
        if (removable(field[i]))
            continue;
        kept.push_back(i);
        keys[static_cast<size_t>(i)] = CompetitorSortKey(field[i].DisplayNumber);
    }
    // Stable, and QString's < compares the UTF-16 code units ordinally: equal
    // keys keep their order.
    std::stable_sort(kept.begin(), kept.end(), [&keys](int32_t a, int32_t b) {
        return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });

    std::vector<int32_t> newIndexOf(static_cast<size_t>(oldLength), -1);
    bool moved = static_cast<int64_t>(kept.size()) != oldLength;
    for (size_t k = 0; k < kept.size(); ++k) {
        newIndexOf[static_cast<size_t>(kept[k])] = static_cast<int32_t>(k);
        moved = moved || kept[k] != static_cast<int32_t>(k);
    }
    if (!moved)
        return false;

    std::vector<TCompetitorInfo> records;
    records.reserve(kept.size());
    for (const int32_t old : kept)
        records.push_back(field[old]);
    for (int32_t i = 0; i < oldLength; ++i) {
        if (newIndexOf[static_cast<size_t>(i)] < 0)
            releaseOwnedObjects(field[i]);
    }

    if (static_cast<int64_t>(records.size()) == oldLength) {
        // Same length: sort in place, so every handle on the field sees it.
        for (size_t k = 0; k < records.size(); ++k)
            field[static_cast<int64_t>(k)] = std::move(records[k]);
    } else {
        const bool viewOnLive
            = model.ReplayState.Active == 0 && model.ViewCompetitors.sharesWith(field);
        field = ArrayOfCompetitors::fromVector(std::move(records));
        if (viewOnLive)
            model.ViewCompetitors = field;
    }
    remapHeldIndices(model, newIndexOf);
    return true;
}

void placeAt(TArrayOfScoreboard &board, int32_t position, int32_t index)
{
    if (board.length() < position + 1)
        board.setLength(position + 1);
    board[position].CompetitorIndex = index;
}

void nameClass(SessionModel &model, const TCompetitorInfo &car)
{
    ArrayOfLeaders &classes = model.ClassList;
    if (car.ClassIndex > MaxClassIndex) {
        model.DiagnosticLog.writeLine(
            u"*** UpdateClassRank: class index %1 of car %2 ignored"_s.arg(car.ClassIndex)
                .arg(car.Number));
        return;
    }
    if (car.ClassIndex >= classes.length()) {
        classes.setLength(car.ClassIndex + 1);
        if (!car.ClassName.isEmpty())
            classes[car.ClassIndex].Name = car.ClassName;
    } else if (car.ClassIndex >= 0 && classes[car.ClassIndex].Name.isEmpty()
        && !car.ClassName.isEmpty()) {
        classes[car.ClassIndex].Name = car.ClassName;
    }
}

} // namespace

QString CompetitorSortKey(const QString &displayNumber)
{
    QString key = displayNumber.toUpper();
    key.remove(u'X');
    key.remove(u'T');
    return PadLeft(key, 3, u" "_s);
}

void UpdateClassRank(SessionModel &model)
{
    try {
        if (model.LiveCompetitors.isEmpty())
            return;
        dropAndSort(model);

        ArrayOfCompetitors &field = model.LiveCompetitors;
        const int64_t n = field.length();
        for (int32_t i = 0; i < n; ++i) {
            const TCompetitorInfo &car = field[i];
            // A car numbered "P…" can stand twice in the standings, so ranks
            // run up to twice the field; a larger one is not a place.
            if (car.Rank > 0 && car.Rank <= 2 * n)
                placeAt(model.OverallScoreboard, car.Rank, i);
            nameClass(model, car);
            if (car.OverallRank >= 1 && car.OverallRank <= n)
                placeAt(model.BestTimeScoreboard, car.OverallRank, i);
        }
        NoOperation();
    } catch (const std::exception &) {
        model.ModelErrorText = u"Error UpdateClassRank"_s;
    }
}

void NoOperation()
{ }

} // namespace vantrel
