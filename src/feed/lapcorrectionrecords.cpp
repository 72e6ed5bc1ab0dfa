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

} // namespace

void ProcessInvalidLap(TTimeGear &gear, const QByteArray &record, const LapCorrectionHooks &hooks)
{
    try {
        const auto f = cutRecord<7>(record);
        if (!gear.session().DatabaseLogging || f[2] != "N" || !hooks.invalidateLapRow)
            return;
        hooks.invalidateLapRow(decodeWindows1252(f[4]), decodeWindows1252(f[5]), ParseFeedHex(f[7]),
            ParseFeedHex(f[6]));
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
        if (gear.session().DatabaseLogging && hooks.deleteLapRows)
            hooks.deleteLapRows(decodeWindows1252(f[4]), decodeWindows1252(f[7]), lap, elapsed);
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
