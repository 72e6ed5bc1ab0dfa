// Telemetry is judged fresh by the feed's own clock while a whole log is decoded: the overall
// record's tyre type and push-to-pass count come out as the live session saw them, however fast
// the log runs.

#include "session/livesession.h"

#include "stationrig.h"

#include <gtest/gtest.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

QByteArray line(QByteArrayList fields)
{
    return fields.join('\xA6') + "\r\n";
}

// A heartbeat at 2026-05-17 13:00:00 (Unix 0x6A09BBD0) plus seconds.
QByteArray heartbeat(int seconds)
{
    return line({"$H", "N", "0", "R1", "G", QByteArray::number(0x6A09BBD0 + seconds, 16).toUpper(),
        "0", "A", "0"});
}

// Car 93's telemetry sampled at clock: tyre P, 100 push-to-pass uses left.
QByteArray telemetry(const QByteArray &clock = "13:00:30.784")
{
    return line({"$P", "93", clock, "0", "179.3", "10850", "5", "0", "100", "-1.9", "0.12",
        "1.85", "0.98", "0", "P", "0", "100", "0", "12.5", "50.9123", "-1.4567", "100", "0", "0"});
}

// Car 93's overall record in the short layout: its elapsed time (hexadecimal milliseconds) in
// field 15, push-to-pass (hexadecimal) in field 47, the tyre code in field 48. A later record
// has a later elapsed time: the same record again is the session sent again.
QByteArray overall(const QByteArray &elapsed, const QByteArray &pushToPass, const QByteArray &tyre)
{
    QByteArrayList f {"$O", "N", "1", "R1", "1E84DD", "", "", "9", "0", "9", "0", "0", "0", "0",
        elapsed, "0", "0", "0", "0", "0", "0", "0", "", "", "1", "0", "0", "", "", "93", "Ann",
        "Arbor", "PRO", "D-H-F", "", "Harbour Racing", "0", "0", "", "0", "0", "0", "", "0", "",
        "0", pushToPass, tyre};
    return line(f);
}

struct CarTyre
{
    QString tyre;
    int32_t pushToPass;
    bool operator==(const CarTyre &) const = default;
};

CarTyre carAfter(LiveSession &live, const QByteArray &lines)
{
    live.input().append(lines);
    live.decodeBuffered();
    const QMutexLocker lock(&live.input().InputLock);
    const TCompetitorInfo &car = live.model().LiveCompetitors[0];
    return {car.Tire, car.PushToPassRemaining};
}

// The car's first overall record comes before any telemetry (stale: tyre and count taken); its
// telemetry follows; an overall record a minute later on the feed's clock finds it fresh and is
// ignored, one three minutes later finds it stale and is taken. Decoded in one go by the
// computer's clock, every record would find the telemetry fresh.
TEST(TelemetryClock, AWholeLogJudgesTelemetryByTheFeedsClock)
{
    test::StationRig rig;
    rig.live.setFeedClock(true);
    EXPECT_EQ(
        carAfter(rig.live, heartbeat(0) + overall("BB80", "96", "1")), (CarTyre {u"Ao"_s, 150}));
    EXPECT_EQ(carAfter(rig.live, telemetry()), (CarTyre {u"Ao"_s, 100}));
    EXPECT_EQ(
        carAfter(rig.live, heartbeat(60) + overall("EA60", "7", "0")), (CarTyre {u"Ao"_s, 100}));
    EXPECT_EQ(
        carAfter(rig.live, heartbeat(180) + overall("2BF20", "7", "0")), (CarTyre {u"Po"_s, 7}));

    // The feed's clock ends with the replay: a live session goes by the computer's again.
    rig.live.setFeedClock(false);
    EXPECT_EQ(
        carAfter(rig.live, telemetry("13:09:59.784") + heartbeat(600) + overall("927C0", "8", "2")),
        (CarTyre {u"Po"_s, 100}));
}

} // namespace
} // namespace vantrel
