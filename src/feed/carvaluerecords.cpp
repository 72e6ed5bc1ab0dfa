/*
 * Applies the feed records that carry values for a single car: pit stop times, live rank,
 * biometric readings and the driver's name. registerCarValues ties each record kind to its
 * function on the gear; the function cuts the fields, finds the car and writes into the model's
 * live competitors. Cars are found by number, except for driver records, which go by transponder.
 * Stop times are filed per lap as times of a "STOPTIME" track section, which is created and built
 * into the track model when first needed. An unreadable value ends its record, and what was stored
 * before it stays.
 */
#include "feed/carvaluerecords.h"

#include "common/textutils.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <QLocale>

#include <array>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString StopTimeSection = u"STOPTIME"_s;
constexpr int32_t LongestHundredthsStop = 19999; // longer stop times are sent in time units

// Fields 1 .. Count of the record; element n is field n, element 0 unused.
template<int Count> std::array<QByteArray, Count + 1> cutFields(QByteArray &rest)
{
    std::array<QByteArray, Count + 1> f;
    for (int n = 1; n <= Count; ++n)
        f[size_t(n)] = NextFieldAnsi(FeedSeparator(), rest);
    // The caller's rest now starts after the last field cut; ProcessPitStopTime goes on to read
    // its lap and time pairs from there.
    return f;
}

int32_t findCar(SessionModel &model, const QString &number, const CarValueHooks &hooks)
{
    return FindOrAddCompetitor(model, number, -1, false, -1, -1, false,
        hooks.carSettingsFolders ? hooks.carSettingsFolders() : CarSettingsFolders::current());
}

// The index of the "STOPTIME" section, which the first stop times add to the track.
int32_t stopTimeSection(SessionModel &model, const CarValueHooks &hooks)
{
    // The section is looked up by name, so the costly rebuild below runs only while the track
    // lacks it.
    int32_t s = FindSectionIndex(model, StopTimeSection);
    if (s >= 0)
        return s;
    TTrackData &track = model.TrackData;
    // Checked before the append, so a track already at the limit is left unchanged when this
    // throws.
    RequireFeedSectionCount(track.SectionList.length() + 1);
    TSectionData section;
    section.Name = StopTimeSection;
    section.Alias = StopTimeSection;
    section.Length = 1.0;
    section.StartLine = u"PO"_s;
    section.EndLine = u"PO"_s;
    section.Enabled = true;
    section.SectionType = u"P"_s;
    track.SectionList.append(section);
    // The counter is kept beside the list and has to move with it, before the rebuild uses the
    // track.
    ++track.SSections;
    s = FindSectionIndex(model, StopTimeSection);
    const TrackModelContext context
        = hooks.trackModelContext ? hooks.trackModelContext() : TrackModelContext {};
    // The rebuild measures the lines from the sections again (a line the sections' rounding
    // explains keeps the feed's place) and may file them in a new order.
    KeepingLineTablesByName(model, [&] { BuildTrackModel(model, true, context); });
    return s;
}

} // namespace

// Returns the first car with this transponder, or -1. Unlike findCar it never changes the model,
// so an unknown transponder adds no car.
int32_t FindCompetitorById(const SessionModel &model, int32_t transponder)
{
    const ArrayOfCompetitors &cars = model.LiveCompetitors;
    for (int64_t i = 0; i < cars.length(); ++i) {
        if (cars[i].TransponderID == transponder)
            return int32_t(i);
    }
    return -1;
}

void ProcessPitStopTime(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks)
{
    SessionModel &model = gear.session();
    // Without this return, "STOPTIME" would become the only section of a track that has none yet.
    if (model.TrackData.SectionList.isEmpty())
        return;
    QByteArray rest = record;
    const auto f = cutFields<6>(rest);
    const int32_t index = findCar(model, decodeWindows1252(f[5]), hooks);
    if (index < 0)
        return;
    const int32_t s = stopTimeSection(model, hooks);

    int32_t stops = 0;
    try {
        stops = ParseFeedHex(f[6]);
    } catch (const FeedConversionError &) {
        return;
    }
    // The count drives the loop below and comes from the feed, so it is bounded first.
    RequireFeedRange(stops, 0, MaxFeedLaps, "stop count");
    // The reference is taken only now because the car lookup and the section rebuild above can
    // both change the model.
    TCompetitorInfo &car = model.LiveCompetitors[index];
    for (int32_t i = 0; i < stops; ++i) {
        int32_t lap = 0;
        int32_t time = 0;
        try {
            lap = ParseFeedHex(NextFieldAnsi(FeedSeparator(), rest));
            time = ParseFeedHex(NextFieldAnsi(FeedSeparator(), rest));
        } catch (const FeedConversionError &) {
            // Pairs are read by position, so nothing after an unreadable one is used; stops
            // already stored stay.
            return;
        }
        // Both fields of the pair have been read by now, so skipping a lap or section the car does
        // not have leaves the next pair in step.
        if (lap < 0 || lap >= car.LapList.length() || s < 0
            || s >= car.LapList[lap].SectionTimes.length())
            continue;
        TSectionTimes &e = car.LapList[lap].SectionTimes[s];
        e.Lap = lap;
        e.Section = StopTimeSection;
        // Must run before the new time is stored: only a lap whose stop time is still 0 is logged,
        // so a repeated record adds no line. A time of 1234 is logged as 12.34 s.
        if (hooks.debugLog && e.SectionTime == 0 && time > 0) {
            hooks.debugLog(u"Stop Time: Car #%1 - Lap %2 %3s"_s.arg(
                car.DisplayNumber, QString::number(lap), QString::number(time / 100.0, 'f', 2)));
        }
        // Hundredths of a second become ten-thousandths: 1234 is stored as 123400 and 19999 as
        // 1999900, while 20000 is already in time units and is stored as sent. The multiplication
        // is checked for overflow.
        e.SectionTime = time > LongestHundredthsStop ? time : checkedMul(time, 100);
    }
}

void ProcessCarValues(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks)
{
    SessionModel &model = gear.session();
    QByteArray rest = record;
    const auto f = cutFields<9>(rest);
    const int32_t index = findCar(model, decodeWindows1252(f[5]), hooks);
    if (index < 0)
        return;
    // A bad value drops the record silently, and the car keeps its previous rank.
    try {
        const int32_t rank = ParseFeedHex(f[6]);
        for (int n = 7; n <= 9; ++n)
            ParseFeedHex(f[size_t(n)]); // sent, not kept, but a rank comes only with all four
        model.LiveCompetitors[index].LiveRank = rank;
    } catch (const FeedConversionError &) { }
}

void ProcessBiometric(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks)
{
    SessionModel &model = gear.session();
    QByteArray rest = record;
    const auto f = cutFields<10>(rest);
    const int32_t index = findCar(model, decodeWindows1252(f[2]).trimmed(), hooks);
    if (index < 0 || f[3].isEmpty())
        return;
    TTelemetryData &t = model.LiveCompetitors[index].Telemetry;
    // The order here is the field order: entry i takes field 4 + i, so HeartRate reads field 4 and
    // AccelVertical field 10. Moving an entry would file readings under the wrong member.
    double *const targets[7] = {&t.HeartRate, &t.RespirationRate, &t.SkinTemp, &t.Double245,
        &t.AccelLateral, &t.AccelLongitudal, &t.AccelVertical};
    const QLocale locale;
    for (int i = 0; i < 7; ++i) {
        bool ok = false;
        const double value = locale.toDouble(decodeWindows1252(f[size_t(4 + i)]), &ok);
        if (!ok)
            return;
        *targets[i] = value;
    }
}

int32_t ProcessDriverId(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks)
{
    // A record without this word is left alone and reported as ResultNone; with it the result is
    // ResultEntry, even if nothing could be applied.
    if (!record.contains("DRIVERID"))
        return TTimeGear::ResultNone;
    SessionModel &model = gear.session();
    try {
        QByteArray rest = record;
        const auto f = cutFields<6>(rest);
        const int32_t transponder = ParseFeedDecimal(f[3]);
        const int32_t driverIndex = ParseFeedDecimal(f[5]);
        const QString name = decodeWindows1252(f[6]);
        // A negative index means no place in the team list: the car still gets the name, but
        // Drivers is not touched. Other indexes are bounded because they can set the list's
        // length.
        if (driverIndex >= 0)
            RequireFeedRange(driverIndex, 0, MaxTeamDrivers - 1, "driver index");
        const int32_t index = FindCompetitorById(model, transponder);
        if (index < 0)
            return TTimeGear::ResultEntry;
        TCompetitorInfo &car = model.LiveCompetitors[index];
        // Compared before the name is overwritten, so a repeated record does not run the hook at
        // the end.
        const bool changed = car.Driver != name;
        car.Driver = name;
        car.FirstName = ExtractFirstName(name);
        car.LastName = ExtractLastName(name);
        if (driverIndex >= 0) {
            // The list grows just enough and never shrinks: index 2 with one driver listed makes
            // it 3 long.
            if (car.Drivers.length() < int64_t(driverIndex) + 1)
                car.Drivers.setLength(int64_t(driverIndex) + 1);
            TTeamDriver &driver = car.Drivers[driverIndex];
            driver.DriverIndex = driverIndex;
            driver.FirstName = car.FirstName;
            driver.LastName = car.LastName;
            driver.DisplayName = name;
        }
        // Runs last, so the hook sees the car with its new names and driver entry in place.
        if (changed && hooks.applyDriverChange)
            hooks.applyDriverChange(model, car);
    } catch (const std::exception &e) {
        // Errors from the range check and the hook end up here too, so they are logged instead of
        // reaching the gear. Names already set on the car stay.
        gear.logLine(u"*** DRIVERID record not applied: "_s + QString::fromUtf8(e.what()));
    }
    return TTimeGear::ResultEntry;
}

void registerCarValues(TTimeGear &gear, CarValueHooks hooks)
{
    // The four handlers share one constant copy of the hooks, which lives as long as any of them.
    // They hold the gear by reference, so they must not outlive it.
    auto shared = std::make_shared<const CarValueHooks>(std::move(hooks));
    gear.setHandler('G', [&gear, shared](const QByteArray &record) {
        ProcessPitStopTime(gear, record, *shared);
        return TTimeGear::ResultNone;
    });
    gear.setHandler('Y', [&gear, shared](const QByteArray &record) {
        ProcessCarValues(gear, record, *shared);
        return TTimeGear::ResultNone;
    });
    gear.setHandler('B', [&gear, shared](const QByteArray &record) {
        ProcessBiometric(gear, record, *shared);
        return TTimeGear::ResultNone;
    });
    gear.setHandler(TTimeGear::DriverIdKind, [&gear, shared](const QByteArray &record) {
        return ProcessDriverId(gear, record, *shared);
    });
}

} // namespace vantrel
