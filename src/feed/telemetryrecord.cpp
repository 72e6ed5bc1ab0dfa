#include "feed/telemetryrecord.h"

#include "common/daynumber.h"
#include "feed/feedlimits.h"
#include "feed/timegear.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Where the four values stand: a field number for each, 0 for none.
struct TelemetryLayout
{
    int tyre;
    int event;
    int remaining;
    int active;
};

TelemetryLayout layoutFor(qsizetype fieldCount)
{
    if (fieldCount <= 5)
        return {0, 0, 0, 0};
    if (fieldCount <= 21)
        return {3, 4, 5, 6};
    if (fieldCount <= 36)
        return {15, 16, 17, 18}; // the layout the race-information bridge writes
    return {30, 31, 32, 33};
}

// A push-to-pass count of 1 to 4 characters; anything else keeps the stored value.
void takeCount(const QByteArray &text, double &value)
{
    if (text.isEmpty() || text.size() > 4)
        return;
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (ok)
        value = parsed;
}

// The tyre-change lap after the tyre type; throws on text that is not a decimal number.
int32_t tyreChangeLap(const QString &text)
{
    bool ok = false;
    const int32_t lap = text.toInt(&ok, 10);
    if (!ok)
        throw FeedRecordError("tyre-change lap is not a number: " + text.toStdString());
    return lap;
}

constexpr int32_t MsPerDay = 86400000;

// Whether the sample is one the car has passed: its clock before the car's latest sample's and
// less than half a day behind it (a sample past midnight is a new one), or the latest sample
// itself sent again. A sample is remembered as the car's latest otherwise; a clock that does
// not read leaves the test out.
bool samplePassed(TTimeGear &gear, const QString &number, const QByteArray &clock,
    const QByteArray &record)
{
    const QTime time = QTime::fromString(QString::fromLatin1(clock), Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    const int32_t sample = time.msecsSinceStartOfDay();
    const auto [held, first] = gear.TelemetrySamples.try_emplace(number);
    if (!first) {
        const int32_t behind = ((held->second.clockMs - sample) % MsPerDay + MsPerDay) % MsPerDay;
        if ((behind > 0 && behind < MsPerDay / 2) || (behind == 0 && held->second.record == record))
            return true;
    }
    held->second = {sample, record};
    return false;
}

} // namespace

void ProcessTelemetry(TTimeGear &gear, const QByteArray &record, const TelemetryHooks &hooks)
{
    const QList<QByteArray> f = record.split(TTimeGear::FieldSeparator);
    if (f.size() <= 3)
        return;
    SessionModel &model = gear.session();
    const int32_t index
        = FindOrAddCompetitor(model, decodeWindows1252(f[1]), -1, false, -1, -1, false,
            hooks.carSettingsFolders ? hooks.carSettingsFolders() : CarSettingsFolders::current());
    if (index < 0)
        return;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    // A sample sent again (the session sent from its start) would take the car back to it.
    if (samplePassed(gear, car.Number, f[2], record))
        return;
    const TelemetryLayout layout = layoutFor(f.size());
    const auto field = [&f](int n) { return n > 0 && n <= f.size() ? f[n - 1] : QByteArray(); };
    const QString tyre = decodeWindows1252(field(layout.tyre));

    TTelemetryData &t = car.Telemetry;
    t.SampleTime = hooks.now ? hooks.now() : localDayNumberNow();
    if (!tyre.isEmpty())
        t.TireText = tyre;
    takeCount(field(layout.event), t.PushToPassEvent);
    takeCount(field(layout.remaining), t.PushToPassRemain);
    t.PushToPassActive = field(layout.active) == "1";

    std::optional<FeedRecordError> badTyreLap;
    const TSessionInfo &session = model.LiveSessionInfo;
    if (session.Series == u"CORVO"_s && startsWithOneOf(session.TrackStatus, u"GRUY")
        && !tyre.isEmpty() && (car.Status == u"Active"_s || t.Speed > 15)) {
        const qsizetype x = tyre.indexOf(u'X');
        const QString lapText = x >= 0 ? tyre.mid(x + 1, 6).trimmed() : tyre.mid(1, 6).trimmed();
        car.Tire = x >= 0 ? tyre.left(x) : tyre.left(1);
        if (!lapText.isEmpty()) {
            try {
                car.TireChangeLap = tyreChangeLap(lapText);
            } catch (const FeedRecordError &e) {
                badTyreLap = e;
            }
        }
    }

    if (t.PushToPassRemain >= 0) {
        car.PushToPassRemaining = roundTo<int32_t>(t.PushToPassRemain);
        car.OTEvent = roundTo<int32_t>(t.PushToPassEvent);
        car.OTStatus = t.PushToPassActive;
    }

    const int64_t lap = car.CurrentLap;
    const int32_t section = t.CurrentSectionIndex;
    TSectionTimes *entry = lap >= 0 && lap < car.LapList.length()
        ? sectionEntry(car.LapList[lap], section)
        : nullptr;
    if (entry && (car.OTStatus || car.OTEvent > 0))
        entry->PushToPassUsed = true;

    if (badTyreLap)
        throw *badTyreLap;
}

void registerTelemetry(TTimeGear &gear, TelemetryHooks hooks)
{
    gear.setHandler('P', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        ProcessTelemetry(gear, record, hooks);
        return TTimeGear::ResultTelemetry;
    });
}

} // namespace vantrel
