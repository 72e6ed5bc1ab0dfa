/*
 * Saves a filled session to bytes, loads it back and checks the stream layout, the rebuilt model
 * and the outcome of failures. populate builds the session, saveSnapshot and loadSnapshot wrap the
 * calls in memory buffers, and hooks stand in for the rebuild steps so that their order and errors
 * can be followed. Track, header, cars and flags are the four values of a session; row standings
 * may follow as a fifth and further standings as a sixth. A fault in the first four leaves the
 * target model unchanged, whereas a fifth or sixth that cannot be read is dropped.
 */
#include "model/competitorcleanup.h"
#include "model/recordfields.h"
#include "model/sectionlog.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "model/sessionsnapshot.h"
#include "model/sortedorders.h"
#include "model/voskdynamic.h"
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <tuple>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Encoded size of a default (all empty) record, worked out from the field
// tables alone: an empty string is its 4-byte length, an empty array its
// 8-byte count, an object slot 8 zero bytes, everything else its width.
template<typename T> int64_t emptyEncodedSize()
{
    T value {};
    int64_t total = 0;
    forEachField(value, [&](const FieldDesc &desc, const auto &member) {
        using M = std::remove_cvref_t<decltype(member)>;
        // Embedded records recurse because desc.size would count each of their strings at its
        // width in the record and not at 4 bytes.
        if constexpr (HasRecordLayout<M>)
            total += emptyEncodedSize<M>();
        else
            total += desc.kind == FieldKind::String ? 4 : desc.size;
    });
    return total;
}

// Builds one lap whose values depend on its number, so a record that lands in the wrong slot
// shows. Lap 3 gets rank 3 % 5 + 1 = 4 and elapsed time 300000. The last two arguments set how
// many section times and crossings it carries, and 0 leaves that list empty.
TLapTimes makeLap(int32_t lap, int64_t lapTime, int sections, int lines)
{
    TLapTimes l;
    l.Lap = lap;
    l.Rank = lap % 5 + 1;
    l.LapTime = lapTime;
    l.ElapsedTime = int64_t(lap) * 100000;
    l.Diff = u"+%1.5"_s.arg(lap);
    l.LapStatus = u"T"_s;
    l.TrackStatus = lap == 2 ? u"Y"_s : u"G"_s;
    l.Driver = u"Zo\u00eb \u00d6degaard"_s;
    l.MeasuredFuelUsed = 1.25 * lap;
    // Distinct bytes, because zeros could be lost in the stream and still compare equal after
    // loading.
    l.Reserved262 = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int s = 0; s < sections; ++s) {
        TSectionTimes st;
        st.Lap = lap;
        st.Section = u"S%1"_s.arg(s + 1);
        st.SectionTime = 20000 + s;
        st.EndDateTime = 45000.25 + s;
        st.Status = u"T"_s;
        st.Reserved101[27] = uint8_t(s);
        l.SectionTimes.append(st);
    }
    for (int c = 0; c < lines; ++c) {
        TCrossingInfo cr;
        if (c != 1) { // a line not crossed on the lap keeps an empty entry
            cr.Number = u"27"_s;
            cr.TimeLine = u"T%1"_s.arg(c);
            cr.ElapsedTime = int64_t(lap) * 100000 + c;
            cr.CrossingDateTime = 45000.5;
        }
        l.Crossings.append(cr);
    }
    // An object slot is written as 8 zero bytes, so this list has to be null after a load.
    l.TelemetryList = std::make_shared<TelemetrySampleList>();
    return l;
}

// A session with everything the snapshot carries.
void populate(SessionModel &m)
{
    TTrackData &t = m.TrackData;
    t.Reserved0 = {7, 9};
    t.TrackName = u"Circuit des Ard\u00e8ches"_s;
    t.Venue = u"R"_s;
    t.SessionCode = u"R1"_s;
    t.TrackLength = 2.875;
    t.Sections = 2;
    t.IsOval = true;
    for (const char16_t *name : {u"S1", u"S2"}) {
        TSectionData s;
        s.Name = QString::fromUtf16(name);
        s.Alias = u"Virage \u00e0 droite"_s;
        s.StartLine = u"SF"_s;
        s.Enabled = true;
        t.SectionList.append(s);
    }
    for (const char16_t *name : {u"SF", u"T1", u"PI"}) {
        TTimeLine l;
        l.Name = QString::fromUtf16(name);
        l.LapDistance = -1.0;
        l.LastCrossing = 123456789012;
        t.TimeLines.append(l);
    }

    TSessionInfo &h = m.LiveSessionInfo;
    h.Title = u"Course d'\u00e9t\u00e9"_s;
    h.SessionCode = u"R1"_s;
    h.EventName = u"Grand Prix S\u00e3o Paulo"_s;
    h.RunType = u"R"_s;
    h.TimeUnit = 10;
    h.StartDateTime = 45123.375;
    h.Metric = true;
    h.LapRecord472 = makeLap(3, 81000, 2, 3);
    // Values goes into the stream as an empty list, so this entry is in the source model and
    // missing after a load.
    h.Values.append(TValuePair {u"Wind"_s, QVariant(12.5)});

    TCompetitorInfo a;
    a.Number = u"27"_s;
    a.FirstName = u"Zo\u00eb"_s;
    a.LastName = u"\u00d6degaard \u8f66\u624b"_s;
    a.ClassName = u"LMP2"_s;
    a.TransponderID = -1;
    a.Laps = 3;
    a.FastTime = 81000;
    a.Reserved364[16] = 0xEE;
    TTeamDriver d1;
    d1.DisplayName = u"Zo\u00eb"_s;
    d1.BestTime = 81000;
    TTeamDriver d2;
    d2.DisplayName = u"Ren\u00e9e"_s;
    a.Drivers = {d1, d2};
    // Entry 0 is lap 0 without a time, which makes a lap's index equal to its number.
    a.LapList = {makeLap(0, 0, 0, 0), makeLap(1, 95000, 2, 3), makeLap(2, 81000, 2, 3),
        makeLap(3, 88000, 2, 3)};
    a.BestLap = a.LapList[2];
    a.FuelWindows = {3, 9, -1};
    a.DriverID = {u"A1"_s, QString(), u"\u00c9"_s};
    TStint s1;
    s1.Number = u"27"_s;
    s1.DriverName = u"Zo\u00eb"_s;
    s1.StartLap = 1;
    s1.EndTime = 250000;
    TStint s2 = s1;
    s2.StartLap = 3;
    s2.EndTime = 0; // the open stint
    a.Stints = {s1, s2};
    a.PitLanePassages = {TSectionTimes {}};
    a.Telemetry.LastLineName = u"T1"_s;
    a.Telemetry.SampleTime = 45123.5;
    a.CarImage = std::make_shared<CarNumberImage>();
    a.CurrentLapTelemetry = std::make_shared<TelemetrySampleList>();

    TCompetitorInfo b;
    b.Number = u"5"_s;
    b.Status = u"IN PIT"_s;
    b.SecondBestLap = 7; // no laps: kept as stored

    TCompetitorInfo c;
    // One character in two UTF-16 code units, so a text coding that handled the units one by one
    // would break it.
    c.Number = u"\U0001F3CE"_s;
    c.Laps = 1;
    c.FastTime = 90000;
    c.SecondBestLap = 4; // single lap, its best: kept as stored
    c.SecondBestTime = 99999;
    c.LapList = {makeLap(0, 0, 0, 0), makeLap(1, 90000, 1, 1)};
    m.LiveCompetitors = {a, b, c};
    m.ViewCompetitors = m.LiveCompetitors;

    TFlagInfo g;
    g.TrackStatus = u"G"_s;
    g.Comment = u"Drapeau vert"_s;
    TFlagInfo y;
    y.TrackStatus = u"Y"_s;
    y.StartElapsed = 300000;
    y.Leader = u"27"_s;
    m.FlagPeriods = {g, y};
}

QByteArray saveSnapshot(const SessionModel &model)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // EXPECT is used since the fatal ASSERT needs a function that returns void; after a failure
    // the bytes written so far are still returned.
    EXPECT_TRUE(SaveSessionSnapshot(model, buffer, &error)) << error.toStdString();
    return buffer.data();
}

// Loads from a buffer of its own. Hooks are optional: without them the load still succeeds, just
// without the steps they stand for. endPos receives the stream position afterwards, which is the
// end of the values when all were read and 0 after a failed load.
bool loadSnapshot(SessionModel &model, const QByteArray &bytes, const SnapshotLoadHooks &hooks = {},
    qint64 *endPos = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const bool ok = LoadSessionSnapshot(model, buffer, hooks);
    if (endPos)
        *endPos = buffer.pos();
    return ok;
}

// Where a program that knows only the four values, or the fifth as well, stops reading the
// snapshot; -1 when it cannot read them.
qint64 endOfKnownValues(const QByteArray &bytes, bool withFifth)
{
    QBuffer older;
    older.setData(bytes);
    older.open(QIODevice::ReadOnly);
    TTrackData track;
    TSessionInfo header;
    ArrayOfCompetitors cars;
    ArrayOfFlagInfo flags;
    TRowStandings standings;
    // The reads go in stream order and || ends at the first that fails, so a later value is not
    // read from the wrong place.
    if (!TVoskDynamic::ReadFrom(older, track, SessionSnapshotVersion, false)
        || !TVoskDynamic::ReadFrom(older, header, SessionSnapshotVersion, false)
        || !TVoskDynamic::ReadFrom(older, cars, SessionSnapshotVersion, false)
        || !TVoskDynamic::ReadFrom(older, flags, SessionSnapshotVersion, false)
        || (withFifth && !TVoskDynamic::ReadFrom(older, standings, SessionSnapshotVersion, false)))
        return -1;
    return older.pos();
}

} // namespace

TEST(SessionSnapshot, EmptySessionIsFourHeadersAndEmptyValues)
{
    const int64_t track = emptyEncodedSize<TTrackData>();
    const int64_t header = emptyEncodedSize<TSessionInfo>();
    // 223 bytes with twelve strings; 1161 bytes with seventeen strings and two
    // embedded laps of nine strings each.
    EXPECT_EQ(track, 223 - 12 * 4);
    EXPECT_EQ(header, 1161 - 35 * 4);

    SessionModel model;
    const QByteArray bytes = saveSnapshot(model);
    // Each of the four values is headed by 4 bytes, and an empty array is its 8-byte count: 4 +
    // 175 + 4 + 1021 + 4 + 8 + 4 + 8 = 1228. Nothing follows the flags, so empty standings add no
    // fifth value.
    ASSERT_EQ(bytes.size(), 4 + track + 4 + header + 4 + 8 + 4 + 8);
    const QByteArray magic = QByteArray::fromHex("02090100");
    EXPECT_EQ(bytes.mid(0, 4), magic);
    EXPECT_EQ(bytes.mid(4 + track, 4), magic);
    EXPECT_EQ(bytes.mid(8 + track + header, 4), magic);
    EXPECT_EQ(bytes.mid(12 + track + header, 8), QByteArray(8, '\0'));
    EXPECT_EQ(bytes.mid(20 + track + header, 4), magic);
    EXPECT_EQ(bytes.right(8), QByteArray(8, '\0'));
}

TEST(SessionSnapshot, AnEmptyCarIsItsImageWithFourByteStrings)
{
    // 7018 bytes: 36 strings of its own, fifteen embedded laps of nine strings
    // and two telemetry records of eight; arrays and object slots keep 8 bytes.
    EXPECT_EQ(TVoskDynamic::GetSizeNH(TCompetitorInfo{}), 7018 - (36 + 15 * 9 + 2 * 8) * 4);
    // 187 is 36 + 15 * 9 + 2 * 8, which leaves 7018 - 748 = 6270 bytes; the size function and the
    // walk over the field tables have to agree on it.
    EXPECT_EQ(emptyEncodedSize<TCompetitorInfo>(), 7018 - 187 * 4);
}

TEST(SessionSnapshot, ValuesAreStreamedEmptyAndKeptInTheLiveHeader)
{
    SessionModel model;
    model.LiveSessionInfo.Values.append(TValuePair {u"a"_s, QVariant(u"b"_s)});
    const QByteArray withValues = saveSnapshot(model);
    // Saving must not take the entry out of the model, even though the stream goes out without it.
    EXPECT_EQ(model.LiveSessionInfo.Values.length(), 1);
    EXPECT_EQ(withValues, saveSnapshot(SessionModel()));
}

TEST(SessionSnapshot, CompressedRoundTripComparesEqualAndSavesIdentically)
{
    SessionModel original;
    populate(original);
    const QByteArray bytes = saveSnapshot(original);

    QBuffer plain;
    plain.setData(bytes);
    QBuffer packed;
    packed.open(QIODevice::WriteOnly);
    CompressStream(plain, packed);
    packed.close();
    packed.open(QIODevice::ReadOnly);
    QBuffer inflated;
    inflated.open(QIODevice::ReadWrite);
    DecompressStream(packed, inflated, int64_t(1) << 30);

    SessionModel loaded;
    ASSERT_TRUE(LoadSessionSnapshot(loaded, inflated));
    EXPECT_EQ(inflated.pos(), bytes.size());

    TSessionInfo expectedHeader = original.LiveSessionInfo;
    // The saved header carries no values, so the expected one has to drop them before the
    // comparison.
    expectedHeader.Values = {};
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.TrackData, original.TrackData));
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.LiveSessionInfo, expectedHeader));
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.LiveCompetitors, original.LiveCompetitors));
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.FlagPeriods, original.FlagPeriods));
    EXPECT_EQ(loaded.LiveCompetitors[0].LastName, u"\u00d6degaard \u8f66\u624b"_s);
    EXPECT_EQ(loaded.LiveCompetitors[2].Number, u"\U0001F3CE"_s);
    EXPECT_EQ(loaded.LiveCompetitors[0].LapList[2].Crossings[2].ElapsedTime, 200002);
    EXPECT_EQ(loaded.LiveCompetitors[0].CarImage, nullptr);
    EXPECT_EQ(loaded.LiveCompetitors[0].CurrentLapTelemetry, nullptr);
    EXPECT_EQ(loaded.LiveCompetitors[0].LapList[1].TelemetryList, nullptr);
    EXPECT_TRUE(loaded.ViewCompetitors.sharesWith(loaded.LiveCompetitors));

    // Saving what was loaded has to reproduce the stream byte for byte, so a snapshot can be
    // loaded and saved again and again without drifting.
    EXPECT_EQ(saveSnapshot(loaded), bytes);
}

TEST(SessionSnapshot, LoadRunsTheRebuildStepsInOrder)
{
    SessionModel source;
    populate(source);
    const QByteArray bytes = saveSnapshot(source);

    // The hooks write their name with the arguments or the model state they met, so one list shows
    // the order, the arguments and how far the model is built at that moment.
    QStringList calls;
    SnapshotLoadHooks hooks;
    hooks.BuildTrackModel = [&](SessionModel &m, bool full) {
        calls << u"BuildTrackModel %1 %2"_s.arg(full).arg(m.TrackData.TimeLines.length());
    };
    hooks.OpenSessionDatabase
        = [&](SessionModel &m) { calls << u"Open "_s + m.LiveSessionInfo.SessionCode; };
    hooks.UpdateClassRank = [&](SessionModel &) {
        calls << u"UpdateClassRank"_s;
        // Thrown on purpose: the load goes on with the next step and still succeeds.
        // UpdateAllLapDeltas below is treated the same way, while a throw from UpdateLapPositions
        // fails the whole load in FailedRebuildLeavesTheModelUntouched.
        throw std::runtime_error("x");
    };
    hooks.UpdateStandings = [&](SessionModel &m) {
        calls << u"UpdateStandings %1"_s.arg(m.ViewCompetitors.sharesWith(m.LiveCompetitors));
    };
    hooks.UpdateBestTimeOrder = [&](SessionModel &) { calls << u"UpdateBestTimeOrder"_s; };
    hooks.UpdateLapPositions
        = [&](SessionModel &, int32_t lap) { calls << u"UpdateLapPositions %1"_s.arg(lap); };
    hooks.Confirm = [&](const QString &q) {
        calls << q;
        return true;
    };
    hooks.SetCaption = [&](const QString &c) { calls << c; };
    hooks.SaveLineCrossingLog = [&](SessionModel &) { calls << u"SaveLineCrossingLog"_s; };
    hooks.UpdateBestValidLaps = [&](SessionModel &) { calls << u"UpdateBestValidLaps"_s; };
    hooks.FindOrAddClass = [&](SessionModel &, const QString &name) {
        calls << u"FindOrAddClass "_s + name;
        // This 4 and the 87000 further down are stored in the car as ClassIndex and AvgLapTime,
        // which the end of the test checks.
        return 4;
    };
    // Sorts the array it is given in place. The entry without a time has LapTime 0 and comes
    // first, so the best lap stands at index 1 and the second best at index 2.
    hooks.SortLapsByTime = [&](TLapTimesArray &laps) {
        calls << u"SortLapsByTime %1"_s.arg(laps.length());
        std::stable_sort(laps.begin(), laps.end(),
            [](const TLapTimes &x, const TLapTimes &y) { return x.LapTime < y.LapTime; });
    };
    hooks.AverageLapTime = [&](const TLapTimesArray &laps, int32_t limit, const QString &ts,
                               const QString &ls) {
        calls << u"AverageLapTime %1 %2 [%3] [%4]"_s.arg(laps.length()).arg(limit).arg(ts, ls);
        return 87000;
    };
    hooks.UpdateBestSectionTimes = [&](SessionModel &, int32_t car, int32_t section) {
        calls << u"UpdateBestSectionTimes %1 %2"_s.arg(car).arg(section);
    };
    hooks.UpdateAllLapDeltas = [&](SessionModel &) {
        calls << u"UpdateAllLapDeltas"_s;
        throw RangeError("y");
    };
    hooks.FindMostPositionsGained = [&](SessionModel &) { calls << u"FindMostPositionsGained"_s; };
    hooks.WriteStintsTable = [&](SessionModel &, bool emptyFirst) {
        calls << u"WriteStintsTable %1"_s.arg(emptyFirst);
    };

    SessionModel model;
    // A car without laps is neither sorted nor averaged: car 1 appears just with its section
    // bests. Car 2 is sorted with its two entries, but one timed lap gives no second best, so the
    // stored one stays. Because Confirm answers yes, the crossing log is written between the two
    // captions.
    ASSERT_TRUE(loadSnapshot(model, bytes, hooks));
    // The model steps first; the database is switched only once they all succeeded.
    const QStringList expected = {u"BuildTrackModel 1 3"_s, u"UpdateClassRank"_s,
        u"UpdateStandings 1"_s, u"UpdateBestTimeOrder"_s, u"UpdateLapPositions -1"_s,
        u"UpdateBestValidLaps"_s, u"FindOrAddClass LMP2"_s, u"SortLapsByTime 4"_s,
        u"AverageLapTime 4 0 [] []"_s, u"UpdateBestSectionTimes 0 -1"_s,
        u"UpdateBestSectionTimes 1 -1"_s, u"SortLapsByTime 2"_s, u"AverageLapTime 2 0 [] []"_s,
        u"UpdateBestSectionTimes 2 -1"_s, u"UpdateAllLapDeltas"_s, u"FindMostPositionsGained"_s,
        u"Open R1"_s, u"Save Line Crossing Log? Used with Line Chart"_s,
        u"Saving Line Crossings to database."_s, u"SaveLineCrossingLog"_s,
        u"Saved Line Crossings to database."_s, u"WriteStintsTable 0"_s};
    EXPECT_EQ(calls, expected);

    const TCompetitorInfo &a = model.LiveCompetitors[0];
    EXPECT_EQ(a.ClassIndex, 4);
    EXPECT_EQ(a.AvgLapTime, 87000);
    // Sorted: 0 (no time), 81000 (best, lap 2), 88000 (lap 3), 95000.
    ASSERT_EQ(a.SortedLaps.length(), 4);
    EXPECT_EQ(a.SortedLaps[1].Lap, 2);
    EXPECT_EQ(a.SecondBestLap, 3);
    EXPECT_EQ(a.SecondBestTime, 88000);
    EXPECT_EQ(a.LapList[1].Lap, 1); // the lap list itself stays in lap order
    EXPECT_EQ(model.LiveCompetitors[1].SecondBestLap, 7);
    EXPECT_EQ(model.LiveCompetitors[1].AvgLapTime, 0);
    EXPECT_EQ(model.LiveCompetitors[2].SecondBestLap, 4);
    EXPECT_EQ(model.LiveCompetitors[2].SecondBestTime, 99999);
}

// What the feed's rows took from the cars' standings follows the four values, which stay as
// they were: a program that reads four values reads the session and stops before them.
TEST(SessionSnapshot, RowStandingsFollowTheFourValuesAndAReaderOfFourStopsBeforeThem)
{
    SessionModel source;
    populate(source);
    // Saved before any standings are set, so it ends after the flags and serves as the expected
    // beginning of the longer stream.
    const QByteArray fourValues = saveSnapshot(source);
    TLapRowStanding lap;
    lap.Number = u"27"_s;
    lap.Lap = 2;
    lap.OverallRank = 3;
    lap.OverallBestTime = 866000;
    lap.Status = u"In Pit"_s;
    lap.HasDP2P = true;
    lap.DP2P = -150;
    source.RowStandings.Laps = {lap};
    source.RowStandings.Crossings = {TCrossingRowStanding {u"27"_s, u"SF"_s, 200002, 294440, 294440, 1, 8}};
    const QByteArray bytes = saveSnapshot(source);
    EXPECT_TRUE(bytes.startsWith(fourValues));
    EXPECT_EQ(endOfKnownValues(bytes, false), fourValues.size());

    SessionModel loaded;
    qint64 end = 0;
    ASSERT_TRUE(loadSnapshot(loaded, bytes, {}, &end));
    EXPECT_EQ(end, bytes.size());
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.RowStandings, source.RowStandings));
    EXPECT_EQ(saveSnapshot(loaded), bytes);

    // A snapshot of an earlier program loads with none, and so does one whose standings
    // cannot be read: the four values are the whole session.
    for (const QByteArray &session : {fourValues, bytes.left(bytes.size() - 3)}) {
        // On the first pass the model still holds the standings of the load before, so this also
        // shows that they are cleared. The second stream, 3 bytes short, ends inside the fifth
        // value.
        ASSERT_TRUE(loadSnapshot(loaded, session));
        EXPECT_TRUE(loaded.RowStandings.Laps.isEmpty());
        EXPECT_TRUE(loaded.RowStandings.Crossings.isEmpty());
        EXPECT_EQ(loaded.LiveCompetitors.length(), source.LiveCompetitors.length());
    }
}

// The section rows the feed wrote come back from a snapshot as they were written, in their
// order, with their empty columns still empty and whether each was put in place of a row of its
// passage, and so do the flag rows' durations: a session that carries only these carries the
// fifth value as well.
TEST(SessionSnapshot, SectionAndFlagRowsComeBackAsTheFeedWroteThem)
{
    SessionModel source;
    populate(source);
    SectionLogRow crossing;
    crossing.SessionCode = u"R1"_s;
    crossing.Number = u"27"_s;
    crossing.Driver = u"Zo\u00eb \u00d6degaard"_s;
    crossing.TransponderID = 4711;
    crossing.Section = u"S2"_s;
    crossing.ElapsedTime = 200002;
    crossing.SectionTime = 31250;
    crossing.Lap = 3;
    crossing.TrackStatus = u"Y"_s;
    crossing.Status = u"In Pit"_s;
    crossing.GapOnTrack = 1234;
    crossing.PriorCar = u"9"_s;
    crossing.LapStatus = u"P"_s;
    crossing.TireType = u"S"_s;
    crossing.OT_Status = true;
    // The second row is a copy with a TOD and other values for lap, status and OT_Status, so the
    // two rows cannot be swapped unnoticed.
    SectionLogRow record = crossing;
    record.TOD = 45123456;
    record.Lap = 4;
    record.Status = u"Active"_s;
    record.OT_Status = false;
    source.RowStandings.Sections
        = {SectionRowStandingOf(crossing, false), SectionRowStandingOf(record, true)};

    SessionModel loaded;
    ASSERT_TRUE(loadSnapshot(loaded, saveSnapshot(source)));
    ASSERT_EQ(loaded.RowStandings.Sections.length(), 2);
    EXPECT_FALSE(loaded.RowStandings.Sections[0].Put);
    EXPECT_TRUE(loaded.RowStandings.Sections[1].Put);
    // Gathers the columns in one tuple for comparing. An unset TOD equals another unset one but no
    // number, so a load that turned it into 0 would fail.
    const auto columns = [](const SectionLogRow &row) {
        return std::make_tuple(row.SessionCode, row.Number, row.Driver, row.TransponderID,
            row.Section, row.ElapsedTime, row.TOD, row.SectionTime, row.Lap, row.TrackStatus,
            row.Status, row.GapOnTrack, row.PriorCar, row.LapStatus, row.TireType, row.OT_Status);
    };
    EXPECT_EQ(columns(SectionLogRowOf(loaded.RowStandings.Sections[0])), columns(crossing));
    EXPECT_EQ(columns(SectionLogRowOf(loaded.RowStandings.Sections[1])), columns(record));
    EXPECT_FALSE(SectionLogRowOf(loaded.RowStandings.Sections[0]).TOD.has_value());

    // A period whose row no flag record wrote keeps no duration.
    source.RowStandings.Sections = {};
    // Setting index 1 in an empty list makes it two long; entry 0 is filled in and says through
    // HasDuration that nothing was kept for it. With the section rows taken out, the flags alone
    // have to bring the fifth value into the stream.
    KeepFlagRowDuration(source, 1, 12.5);
    ASSERT_TRUE(loadSnapshot(loaded, saveSnapshot(source)));
    ASSERT_EQ(loaded.RowStandings.Flags.length(), 2);
    EXPECT_FALSE(loaded.RowStandings.Flags[0].HasDuration);
    EXPECT_TRUE(loaded.RowStandings.Flags[1].HasDuration);
    EXPECT_EQ(loaded.RowStandings.Flags[1].Duration, 12.5);
}

// What the cars' Session rows and the flag rows' starts were written with follows the fifth
// value as a sixth: a program that reads five values reads them and stops before it, a snapshot
// without it loads with none, and one whose sixth value cannot be read keeps the fifth.
TEST(SessionSnapshot, FurtherStandingsFollowTheFifthValueAndAReaderOfFiveStopsBeforeThem)
{
    SessionModel source;
    populate(source);
    // Makes sure that a fifth value exists, so that the bytes saved next end with it and the
    // further standings come after.
    KeepFlagRowDuration(source, 0, 3.5);
    const QByteArray fiveValues = saveSnapshot(source);
    source.RowStandings.Further.Cars = {TCarRowStanding {u"27"_s, u"Running"_s, u"T"_s}};
    // Two calls for the same period each give one half of its start. The empty argument must leave
    // what is already stored, otherwise the second call would erase the elapsed time 1234500.
    KeepFlagRowStart(source, 1, 1234500.0, std::nullopt);
    KeepFlagRowStart(source, 1, std::nullopt, 46000.5);
    const QByteArray bytes = saveSnapshot(source);
    EXPECT_TRUE(bytes.startsWith(fiveValues));
    EXPECT_EQ(endOfKnownValues(bytes, true), fiveValues.size());

    SessionModel loaded;
    ASSERT_TRUE(loadSnapshot(loaded, bytes));
    EXPECT_TRUE(TVoskDynamic::Compare(loaded.RowStandings.Further, source.RowStandings.Further));
    ASSERT_EQ(loaded.RowStandings.Further.FlagStarts.length(), 2);
    EXPECT_FALSE(loaded.RowStandings.Further.FlagStarts[0].HasElapsedTime);
    const TFlagRowStart &start = loaded.RowStandings.Further.FlagStarts[1];
    EXPECT_TRUE(start.HasElapsedTime && start.HasTOD);
    EXPECT_EQ(start.ElapsedTime, 1234500.0);
    EXPECT_EQ(start.TOD, 46000.5);
    EXPECT_EQ(saveSnapshot(loaded), bytes);

    for (const QByteArray &session : {fiveValues, bytes.left(bytes.size() - 3)}) {
        // The first stream has no sixth value at all and the second ends inside it; both keep the
        // duration 3.5 from the fifth.
        ASSERT_TRUE(loadSnapshot(loaded, session));
        EXPECT_TRUE(loaded.RowStandings.Further.Cars.isEmpty());
        EXPECT_TRUE(loaded.RowStandings.Further.FlagStarts.isEmpty());
        ASSERT_EQ(loaded.RowStandings.Flags.length(), 1);
        EXPECT_EQ(loaded.RowStandings.Flags[0].Duration, 3.5);
    }
}

// The best-time places a session comes with are the standing its sender held and stored in its
// rows: the load keeps them, and orders by best time only a field that lacks them.
TEST(SessionSnapshot, LoadKeepsTheBestTimePlacesTheSessionCarried)
{
    SessionModel source;
    populate(source);
    // Not the order of the best times: the sender's feed gave these places.
    const int64_t bestTimes[] = {81000, 83000, 85000};
    // By best time car 27 would lead with 81000; these places put it last and car 5 first, so the
    // two orders cannot be confused.
    const int32_t places[] = {3, 1, 2};
    for (int64_t i = 0; i < source.LiveCompetitors.length(); ++i) {
        TCompetitorInfo &car = source.LiveCompetitors[i];
        // Cars the class ranks keep in the field.
        car.DisplayNumber = car.Number;
        car.LastName = u"Driver "_s + car.Number;
        car.ClassName = u"GT3"_s;
        car.OverallBestTime = bestTimes[i];
        car.OverallRank = places[i];
    }
    SnapshotLoadHooks hooks;
    // The real functions run here and not recorders, because the result depends on how the class
    // ranks and the best-time order work together.
    hooks.UpdateClassRank = [](SessionModel &m) { UpdateClassRank(m); };
    hooks.UpdateBestTimeOrder = [](SessionModel &m) { UpdateBestTimeOrder(m); };
    const auto loadedPlaces = [&hooks](const SessionModel &sent) {
        SessionModel loaded;
        EXPECT_TRUE(loadSnapshot(loaded, saveSnapshot(sent), hooks));
        QStringList out;
        // Starts at 1 because entry 0 is the placeholder. The board holds indices into
        // LiveCompetitors, from which the number and the place are read.
        for (int64_t k = 1; k < loaded.BestTimeScoreboard.length(); ++k) {
            const TCompetitorInfo &car
                = loaded.LiveCompetitors[loaded.BestTimeScoreboard[k].CompetitorIndex];
            out << car.Number + u'=' + QString::number(car.OverallRank);
        }
        return out.join(u' ').toStdString();
    };
    EXPECT_EQ(loadedPlaces(source), "5=1 \U0001F3CE=2 27=3");
    // One car without a place is enough: the whole field is ordered anew by 81000, 83000, 85000,
    // and car 27 moves from third to first.
    source.LiveCompetitors[1].OverallRank = 0;
    EXPECT_EQ(loadedPlaces(source), "27=1 5=2 \U0001F3CE=3");
}

TEST(SessionSnapshot, AnsweringNoWritesNoCrossings)
{
    SessionModel source;
    populate(source);
    bool written = false;
    SnapshotLoadHooks hooks;
    hooks.Confirm = [](const QString &) { return false; };
    hooks.SaveLineCrossingLog = [&](SessionModel &) { written = true; };
    SessionModel model;
    ASSERT_TRUE(loadSnapshot(model, saveSnapshot(source), hooks));
    EXPECT_FALSE(written);
}

TEST(SessionSnapshot, AFailingRebuildStepFailsTheLoad)
{
    SessionModel source;
    populate(source);
    SnapshotLoadHooks hooks;
    bool stintsWritten = false;
    // Opening comes after the model steps and before the stints, so this throw ends the load and
    // WriteStintsTable is not reached.
    hooks.OpenSessionDatabase = [](SessionModel &) { throw std::runtime_error("cannot open"); };
    hooks.WriteStintsTable = [&](SessionModel &, bool) { stintsWritten = true; };
    SessionModel model;
    EXPECT_FALSE(loadSnapshot(model, saveSnapshot(source), hooks));
    EXPECT_FALSE(stintsWritten);
}

TEST(SessionSnapshot, SaveFailsWhenTheStreamRefusesBytes)
{
    SessionModel model;
    populate(model);
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QString error;
    EXPECT_FALSE(SaveSessionSnapshot(model, readOnly, &error));
    EXPECT_FALSE(error.isEmpty());
}

class DamagedSnapshot : public testing::Test
{
protected:
    void SetUp() override
    {
        SessionModel source;
        populate(source);
        m_bytes = saveSnapshot(source);
        populate(m_model);
        m_model.LiveSessionInfo.Values = {};
        m_before = saveSnapshot(m_model);
        m_view = m_model.ViewCompetitors;
        // The damaged streams come from the same session data as the model, so a load that wrongly
        // replaced the field could pass unseen. This mark is set after m_before was saved and is
        // in neither byte array.
        m_model.LiveCompetitors[0].Status = u"kept"_s;
    }

    void expectUntouched()
    {
        EXPECT_EQ(m_model.LiveCompetitors[0].Status, u"kept"_s);
        // Takes the mark off again, back to the empty status left by populate, so that the bytes
        // can match m_before. The check therefore works once per test and belongs at its end.
        m_model.LiveCompetitors[0].Status.clear();
        EXPECT_EQ(saveSnapshot(m_model), m_before);
        EXPECT_TRUE(m_model.ViewCompetitors.sharesWith(m_view));
    }

    QByteArray m_bytes;
    QByteArray m_before;
    SessionModel m_model;
    ArrayOfCompetitors m_view;
};

TEST_F(DamagedSnapshot, TruncatedStreamLeavesTheModelUntouched)
{
    // The cuts fall before the first byte, inside the first 4-byte header, in the middle and one
    // byte short of the end. The source has no standings, so the last cut hits the flags, which
    // the load cannot do without.
    for (const qsizetype keep :
        {qsizetype(0), qsizetype(3), m_bytes.size() / 2, m_bytes.size() - 1}) {
        QString error;
        QBuffer buffer;
        buffer.setData(m_bytes.left(keep));
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(LoadSessionSnapshot(m_model, buffer, {}, &error)) << keep;
        EXPECT_EQ(buffer.pos(), 0);
        EXPECT_FALSE(error.isEmpty());
    }
    expectUntouched();
}

TEST_F(DamagedSnapshot, CraftedHugeCountFailsWithoutAllocating)
{
    SessionModel source;
    populate(source);
    QBuffer crafted;
    crafted.open(QIODevice::WriteOnly);
    TVoskDynamic::WriteTo(crafted, source.TrackData, 1, qzoAnsiStringCodePage);
    TVoskDynamic::WriteTo(crafted, TSessionInfo {}, 1, qzoAnsiStringCodePage);
    crafted.write(QByteArray::fromHex("02090100"));
    // 2^40 cars are announced with 4096 bytes to follow, less than the 6270 an empty car takes, so
    // not one could be read. The 1 is widened before the shift because a 32-bit value cannot be
    // shifted by 40.
    const int64_t count = qToLittleEndian(int64_t(1) << 40);
    crafted.write(reinterpret_cast<const char *>(&count), sizeof count);
    crafted.write(m_bytes.right(4096));
    EXPECT_FALSE(loadSnapshot(m_model, crafted.data()));
    expectUntouched();
}

// A rebuild step that fails, before the database is switched or after, leaves the session that
// was there whole: its field, header and classes, and no class of the loaded session.
TEST_F(DamagedSnapshot, FailedRebuildLeavesTheModelUntouched)
{
    // A class that the loaded session does not have; finding it alone at the end shows that the
    // list is the old one.
    m_model.ClassList.append(TClassLeader {});
    m_model.ClassList[0].Name = u"IC"_s;
    // The same model goes through both passes, so the first failure must leave it whole for the
    // second. In the first pass the lap positions throw before any class is added; in the second,
    // classes are added and the database is opened before the stints fail.
    for (const bool afterOpen : {false, true}) {
        bool opened = false;
        SnapshotLoadHooks hooks;
        // Adds to the model it is given, so a load working directly on m_model would leave LMP2 in
        // its class list.
        hooks.FindOrAddClass = [](SessionModel &model, const QString &name) {
            model.ClassList.append(TClassLeader {});
            model.ClassList[model.ClassList.length() - 1].Name = name;
            return int32_t(model.ClassList.length() - 1);
        };
        hooks.UpdateLapPositions = [afterOpen](SessionModel &, int32_t) {
            if (!afterOpen)
                throw RangeError("lap out of range");
        };
        hooks.OpenSessionDatabase = [&opened](SessionModel &) { opened = true; };
        hooks.WriteStintsTable = [afterOpen](SessionModel &, bool) {
            if (afterOpen)
                throw std::runtime_error("disk full");
        };
        QString error;
        QBuffer buffer;
        buffer.setData(m_bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(LoadSessionSnapshot(m_model, buffer, hooks, &error)) << afterOpen;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(opened, afterOpen);
        ASSERT_EQ(m_model.ClassList.length(), 1);
        EXPECT_EQ(m_model.ClassList[0].Name, u"IC"_s);
    }
    expectUntouched();
}

TEST_F(DamagedSnapshot, OtherVersionLeavesTheModelUntouched)
{
    SessionModel source;
    QBuffer other;
    other.open(QIODevice::WriteOnly);
    TVoskDynamic::WriteTo(other, source.TrackData, 1, qzoAnsiStringCodePage);
    TVoskDynamic::WriteTo(other, source.LiveSessionInfo, 1, qzoAnsiStringCodePage);
    // Just the cars are written as version 2. The two values before them can be read, so the load
    // has already gone some way when it has to give up and return to position 0.
    TVoskDynamic::WriteTo(other, source.LiveCompetitors, 2, qzoAnsiStringCodePage);
    TVoskDynamic::WriteTo(other, source.FlagPeriods, 1, qzoAnsiStringCodePage);
    qint64 pos = -1;
    EXPECT_FALSE(loadSnapshot(m_model, other.data(), {}, &pos));
    EXPECT_EQ(pos, 0);
    expectUntouched();
}

} // namespace vantrel
