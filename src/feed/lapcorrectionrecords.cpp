#include "feed/lapcorrectionrecords.h"

#include "common/textutils.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/win1252.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Fields 1 .. Count of the record; element n is field n, element 0 unused.
template<int Count> std::array<QByteArray, Count + 1> cutRecord(const QByteArray &record)
{
    std::array<QByteArray, Count + 1> f;
    QByteArray rest = record;
    for (int n = 1; n <= Count; ++n)
        f[size_t(n)] = NextFieldAnsi(FeedSeparator(), rest);
    return f;
}

// The kept standings of the lap rows a correction changed say what those rows say now, so a
// session sent whole stores them as corrected: the invalidation marks the first row of the car
// at that elapsed time, the deletion every row of the car's lap at that elapsed time.
void markStandings(SessionModel &model, const QString &number, std::optional<int32_t> lap,
    int32_t elapsed, const QString &status)
{
    for (TLapRowStanding &standing : model.RowStandings.Laps) {
        if (standing.Number != number || standing.ElapsedTime != elapsed
            || (lap && standing.Lap != *lap))
            continue;
        standing.Status = status;
        if (!lap)
            return;
    }
}

} // namespace

void ProcessInvalidLap(TTimeGear &gear, const QByteArray &record, const LapCorrectionHooks &hooks)
{
    try {
        const auto f = cutRecord<7>(record);
        if (!gear.session().DatabaseLogging || f[2] != "N" || !hooks.invalidateLapRow)
            return;
        const QString number = decodeWindows1252(f[5]);
        const int32_t elapsed = ParseFeedHex(f[7]);
        if (hooks.invalidateLapRow(decodeWindows1252(f[4]), number, elapsed, ParseFeedHex(f[6])))
            markStandings(gear.session(), number, std::nullopt, elapsed, u"Invalidated"_s);
    } catch (const std::exception &) {
        // A correction that cannot be applied is dropped; the lap keeps its row.
    }
}

void ProcessDeleteLap(TTimeGear &gear, const QByteArray &record, const LapCorrectionHooks &hooks)
{
    auto f = cutRecord<9>(record);
    for (int n = 2; n <= 9; ++n)
        f[size_t(n)] = TrimFeedBlanks(f[size_t(n)]);
    SessionModel &model = gear.session();

    if (f[2] == "I") {
        const int32_t transponder = ParseFeedHex(f[5]);
        const int32_t index = FindOrAddCompetitor(model, decodeWindows1252(f[7]), -1, false,
            transponder, -1, false,
            hooks.carSettingsFolders ? hooks.carSettingsFolders() : CarSettingsFolders::current());
        if (index < 0)
            return;
        const int32_t lap = ParseFeedHex(f[8]);
        ParseFeedHex(f[9]); // must read, though the lap is found by its number
        TCompetitorInfo &car = model.LiveCompetitors[index];
        if (lap >= 0 && lap < car.LapList.length())
            car.LapList[lap].LapStatus = u"Invalidated"_s;
    } else if (f[2] == "D") {
        const int32_t elapsed = ParseFeedHex(f[9]);
        const int32_t lap = ParseFeedHex(f[8]);
        const QString number = decodeWindows1252(f[7]);
        if (gear.session().DatabaseLogging && hooks.deleteLapRows
            && hooks.deleteLapRows(decodeWindows1252(f[4]), number, lap, elapsed))
            markStandings(gear.session(), number, lap, elapsed, u"DELETED"_s);
    }
}

void registerLapCorrections(TTimeGear &gear, LapCorrectionHooks hooks)
{
    auto shared = std::make_shared<const LapCorrectionHooks>(std::move(hooks));
    gear.setHandler('I', [&gear, shared](const QByteArray &record) {
        ProcessInvalidLap(gear, record, *shared);
        return TTimeGear::ResultNone;
    });
    gear.setHandler('D', [&gear, shared](const QByteArray &record) {
        ProcessDeleteLap(gear, record, *shared);
        return TTimeGear::ResultNone;
    });
    // A new leader is announced but shows nowhere: the standings follow the laps.
    gear.setHandler('N', [](const QByteArray &) { return TTimeGear::ResultNone; });
}

} // namespace vantrel
