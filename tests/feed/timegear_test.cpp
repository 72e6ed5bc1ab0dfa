/*
 * Checks how the decoder cuts records out of a byte buffer and decides whether each one reaches
 * its handler, and what result the caller gets. Tests register small handlers that count their
 * calls or throw, feed text through ProcessRecord, then compare the result with the call counts,
 * the program log, the model and the bytes left in the buffer. Handlers, switches and filters have
 * to be in place before the record they concern is processed. Counts and log lines add up over all
 * records of one test unless it clears them.
 */
#include "feed/timegear.h"

#include "feed/feedlimits.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;
using vantrel::RecordResult;
using vantrel::SessionModel;
using vantrel::TimeGearSettings;
using vantrel::TTimeGear;

namespace {

using K = RecordResult::Kind;

// One feed line: the fields joined by the separator byte, ended by CR LF.
QByteArray line(std::initializer_list<const char *> fields)
{
    // A separator goes in front of a field only once the text holds something, so "$H" and "1"
    // become "$H", the byte A6 and "1", with no separator at the end.
    QByteArray text;
    for (const char *f : fields) {
        if (!text.isEmpty())
            text += TTimeGear::FieldSeparator;
        text += f;
    }
    return text + "\r\n";
}

// A record of the given kind with session code "S1" in field 4.
QByteArray record(char kind, const char *code = "S1")
{
    // Kept in a named variable because line() takes bare pointers, which must stay valid during
    // the call. With the default code, a record is 19 bytes long, line end included.
    const QByteArray token = QByteArray("$") + kind;
    return line({token.constData(), "U", "x", code, "payload"});
}

// Holds a decoder at default settings together with everything a test observes: the remaining
// input, the log and the calls per kind.
class TimeGearTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gear.Settings.load(vantrel::IniFile());
        gear.setProgramLog([this](const QString &l) { log << l; });
    }

    // Registers a handler that counts its calls and returns value.
    void handle(char kind, int32_t value = 0)
    {
        // Registering a kind again replaces its earlier handler, which lets a test first succeed
        // and then fail with the same kind.
        gear.setHandler(kind, [this, kind, value](const QByteArray &) {
            ++calls[kind];
            return value;
        });
    }
    void fail(char kind)
    {
        // The return type is spelled out because the body only throws; otherwise the lambda would
        // be deduced as returning void. The call is counted before the throw, so a failed record
        // still shows that its handler was reached.
        gear.setHandler(kind, [this, kind](const QByteArray &) -> int32_t {
            ++calls[kind];
            throw std::runtime_error("bad field");
        });
    }

    RecordResult process(const QByteArray &text)
    {
        // Overwrites whatever the previous call left behind. Tests about several records in one
        // buffer fill it themselves and call ProcessRecord directly.
        buffer = text;
        return gear.ProcessRecord(buffer);
    }

    SessionModel model;
    TTimeGear gear {model};
    QByteArray buffer;
    QStringList log;
    std::map<char, int> calls;
};

// --- framing -------------------------------------------------------------

TEST_F(TimeGearTest, LastDollarOfARunStartsTheRecord)
{
    // Both the "xy" and the first dollar are dropped. ExtractRecord returns the record without its
    // line end, hence the two bytes chopped from the expected text.
    buffer = "xy$$C" + line({"", "U", "1", "S1"});
    EXPECT_EQ(gear.ExtractRecord(buffer), "$C" + line({"", "U", "1", "S1"}).chopped(2));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(TimeGearTest, BufferWithoutDollarIsEmptied)
{
    // Even a finished line is thrown away here, since without a dollar nothing in it can begin a
    // record.
    EXPECT_EQ(process("no record here\r\n"), RecordResult {K::Incomplete});
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(TimeGearTest, TrailingDollarsWaitForMore)
{
    // A dollar at the very end may be the start of a record whose kind has not arrived yet. The
    // buffer is left wholly untouched, including the text in front of the dollar.
    for (const QByteArray &text : {QByteArray("abc$"), QByteArray("abc$$"), QByteArray("$")}) {
        EXPECT_EQ(process(text), RecordResult {K::Incomplete}) << text.constData();
        EXPECT_EQ(buffer, text);
    }
}

TEST_F(TimeGearTest, PartialRecordWaitsForItsLineEnd)
{
    // The first four bytes are junk and go at once, while the rest stays until its line end
    // arrives. A waiting record is not counted in InCount.
    const QByteArray partial = "junk$C\xA6U\xA6x\xA6S1";
    EXPECT_EQ(process(partial), RecordResult {K::Incomplete});
    EXPECT_EQ(buffer, partial.mid(4)); // what came before the "$" is gone
    EXPECT_EQ(gear.InCount, 0);
}

TEST_F(TimeGearTest, ShortRecordIsConsumedAndTheNextDecodes)
{
    handle('H');
    // The literals are split because a digit right after \xA6 would be read as part of the escape.
    // This record has only three fields, so it lacks the session code in field 4; it is removed
    // without being counted and the good record behind it stays.
    buffer = "$H\xA6"
             "1\xA6"
             "2\r\n"
        + record('H');
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::Rejected}); // told apart from waiting
    EXPECT_EQ(buffer, record('H'));
    EXPECT_EQ(gear.InCount, 0);
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::None});
    EXPECT_EQ(calls['H'], 1);
    EXPECT_EQ(gear.InCount, 1);
}

TEST_F(TimeGearTest, TextBeforeTheRecordIsDroppedAndRecordTrimmed)
{
    QByteArray seen;
    // Captures the text as the handler gets it: no line end, no trailing space or tab, and the
    // separators still in place.
    gear.setHandler('H', [&](const QByteArray &r) {
        seen = r;
        return 0;
    });
    buffer = "\r\ntail of a broken line" + line({"$H", "1", "2", "S1 \t"});
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::None});
    EXPECT_EQ(seen,
        "$H\xA6"
        "1\xA6"
        "2\xA6S1");
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(TimeGearTest, OverlongPartialRecordIsDroppedAtTheNextDollar)
{
    // The unfinished piece is "$C" plus the full limit, so two bytes too long. It is given up only
    // up to the next dollar, which keeps the start of the following record.
    QByteArray text = "$C" + QByteArray(vantrel::MaxPartialRecordBytes, 'x') + "$H";
    buffer = text;
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::Incomplete});
    EXPECT_EQ(buffer, "$H");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"*** "_s));

    // Just at the limit it is kept.
    buffer = "$C" + QByteArray(vantrel::MaxPartialRecordBytes - 2, 'x');
    // The two bytes of "$C" are part of the measured length, so this piece is exactly as long as
    // the limit allows.
    const QByteArray kept = buffer;
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::Incomplete});
    EXPECT_EQ(buffer, kept);
}

// --- session filter --------------------------------------------------------

struct FilterCase
{
    // Without a star the whole code must match, ignoring case. With one, the text left after
    // removing the star may stand anywhere in the code: "AB*" finds "xxABCD" but not "A-B".
    const char *filter;
    char kind;
    const char *code;
    // Decides the outcome only for Q records, and only while a filter is set.
    const char *runType;
    bool passes;
};

class SessionFilterTest : public TimeGearTest, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(SessionFilterTest, DecidesWhichRecordsReachTheirHandler)
{
    const FilterCase &c = GetParam();
    gear.setSessionFilter(c.filter);
    model.LiveSessionInfo.RunType = QString::fromLatin1(c.runType);
    handle(c.kind, 1);
    // The result is compared only for dropped records, because those that pass give a result that
    // depends on their kind.
    const RecordResult result = process(record(c.kind, c.code));
    EXPECT_EQ(calls[c.kind], c.passes ? 1 : 0);
    if (!c.passes) {
        EXPECT_EQ(result, RecordResult {K::None});
    }
    EXPECT_EQ(gear.InCount, 1); // counted before filtering
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Filters, SessionFilterTest, testing::Values(
    FilterCase{"ABC", 'C', "abc", "R", true},
    FilterCase{"ABC", 'C', "ABCD", "R", false},
    FilterCase{"AB*", 'C', "abc", "R", true},
    FilterCase{"AB*", 'C', "xxABCD", "R", true},
    FilterCase{"AB*", 'C', "A-B", "R", false},
    FilterCase{"*", 'C', "ABC", "R", false},     // nothing left to look for
    FilterCase{"abc", 'C', "ABC", "R", true},    // held in upper case
    FilterCase{"ABC", 'Q', "ABC", "R", false},   // qualifying records need a Q run
    FilterCase{"ABC", 'Q', "ABC", "Q", true},
    FilterCase{"", 'Q', "XYZ", "R", true},       // no filter, no run-type test
    FilterCase{"ABC", 'H', "XYZ", "R", true},    // heartbeats are never filtered
    FilterCase{"ABC", 'W', "XYZ", "R", true}));
// clang-format on

TEST_F(TimeGearTest, DriverIdRecordIsFiltered)
{
    handle(TTimeGear::DriverIdKind, 1);
    gear.setSessionFilter("ABC");
    // The longer token does not shift the fields: the session code is still the fourth, so the
    // first record is dropped and the second reaches the handler.
    EXPECT_EQ(process(line({"$Tessor:1", "U", "x", "XYZ"})), RecordResult {K::None});
    EXPECT_EQ(process(line({"$Tessor:1", "U", "x", "ABC"})), RecordResult {K::Entry});
    EXPECT_EQ(calls[TTimeGear::DriverIdKind], 1);
}

// --- dispatch --------------------------------------------------------------

TEST_F(TimeGearTest, UnknownKindIsReportedInStatusText)
{
    // An unknown kind gives None, not Rejected. Each separator byte A6 appears in the status text
    // as the character U+00A6.
    const QByteArray z = record('Z');
    EXPECT_EQ(process(z), RecordResult {K::None});
    EXPECT_EQ(gear.FeedStatusText, u"> Invalid Message:$Z\u00a6U\u00a6x\u00a6S1\u00a6payload"_s);
}

TEST_F(TimeGearTest, HandledKindsAreListed)
{
    // Only the version record is decoded before the record handlers register.
    EXPECT_EQ(gear.handledKinds(), "V");
    EXPECT_TRUE(gear.setHandler('C', [](const QByteArray &) { return 0; }));
    EXPECT_TRUE(gear.setHandler(TTimeGear::DriverIdKind, [](const QByteArray &) { return 0; }));
    // C is listed before V although it was registered later, so the list does not follow the order
    // of registration.
    EXPECT_EQ(gear.handledKinds(), QByteArray("CV") + TTimeGear::DriverIdKind);
    // Refused are V, which the decoder handles itself, a letter that is no known kind, and the
    // lower-case form of a known one.
    EXPECT_FALSE(gear.setHandler('V', [](const QByteArray &) { return 0; }));
    EXPECT_FALSE(gear.setHandler('Z', [](const QByteArray &) { return 0; }));
    EXPECT_FALSE(gear.setHandler('c', [](const QByteArray &) { return 0; }));
}

TEST_F(TimeGearTest, KindWithoutHandlerIsCountedAndLoggedOnce)
{
    // Both records count as unhandled, but only the first writes a log line, so a feed full of
    // such records cannot flood the log.
    EXPECT_EQ(process(record('C')), RecordResult {K::None});
    EXPECT_EQ(process(record('C')), RecordResult {K::None});
    EXPECT_EQ(gear.unhandledCount('C'), 2);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"*** "_s));
    EXPECT_TRUE(log[0].contains(u"$C"_s));
}

struct ResultCase
{
    char kind;
    // For C, O and Q this is a base plus the car index, so 103 means car 3. For L it is the bare
    // index. In the other cases the number does not show up in the result.
    int32_t handlerValue;
    RecordResult ok; // result when the handler returns handlerValue
    RecordResult failed; // result when the handler throws
};

class DispatchResultTest : public TimeGearTest, public testing::WithParamInterface<ResultCase>
{
};

TEST_P(DispatchResultTest, ResultFollowsTheKind)
{
    const ResultCase &c = GetParam();
    model.LiveSessionInfo.StartTime = 1000; // the section rule must not matter here
    // Six cars give the indexes 0 to 5, enough for the highest one used, 105 for car 5.
    model.LiveCompetitors.setLength(6); // the cars the handler values name
    handle(c.kind, c.handlerValue);
    EXPECT_EQ(process(record(c.kind)), c.ok);
    EXPECT_EQ(calls[c.kind], 1);

    // Replaces the counting handler for a second record of the same kind. The log is cleared so
    // that exactly one line must come from this failure, even for kinds whose result hides it.
    fail(c.kind);
    log.clear();
    EXPECT_EQ(process(record(c.kind)), c.failed);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"*** Error in $"_s + QLatin1Char(c.kind)))
        << log[0].toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, DispatchResultTest, testing::Values(
    ResultCase{'A', 77, {K::Announcement}, {K::Announcement}}, // failure ignored
    ResultCase{'B', 77, {K::None}, {K::None}},
    ResultCase{'C', 103, {K::CarUpdate, 3}, {K::Rejected}},
    ResultCase{'E', 77, {K::Entry}, {K::Rejected}},
    ResultCase{'F', 77, {K::None}, {K::Rejected}},
    ResultCase{'G', 77, {K::None}, {K::Rejected}},
    ResultCase{'H', 77, {K::None}, {K::Rejected}},
    ResultCase{'I', 77, {K::None}, {K::Rejected}},
    ResultCase{'L', 3, {K::Crossing, 3}, {K::Rejected}},
    ResultCase{'M', 5, {K::Announcement}, {K::Rejected}},
    ResultCase{'N', 77, {K::None}, {K::Rejected}},
    ResultCase{'O', 104, {K::CarUpdate, 4}, {K::Rejected}},
    ResultCase{'P', 77, {K::Telemetry}, {K::Rejected}},
    ResultCase{'Q', 105, {K::CarUpdate, 5}, {K::Rejected}},
    ResultCase{'R', 77, {K::None}, {K::Rejected}},
    ResultCase{'S', 77, {K::Section}, {K::Section}},     // failure ignored
    ResultCase{'T', 77, {K::None}, {K::Rejected}},
    ResultCase{'W', 77, {K::Weather}, {K::Rejected}},
    ResultCase{'X', 5, {K::Announcement}, {K::Rejected}},
    ResultCase{'Y', 77, {K::None}, {K::None}}));
// clang-format on

TEST_F(TimeGearTest, SomeFailuresReachTheCaller)
{
    // For these kinds the exception leaves ProcessRecord instead of becoming a result, so a caller
    // has to be ready to catch it. The record is taken out of the buffer before the handler runs,
    // so the next call does not meet it again.
    for (char kind : {'D', 'U'}) {
        fail(kind);
        EXPECT_THROW(process(record(kind)), std::runtime_error) << kind;
        EXPECT_TRUE(buffer.isEmpty()); // the record is gone all the same
    }
    fail(TTimeGear::DriverIdKind);
    EXPECT_THROW(process(line({"$Tessor:1", "U", "x", "S1"})), std::runtime_error);
}

TEST_F(TimeGearTest, LineCrossingHandsItsMessageToTheStatusText)
{
    // The handler leaves its text in RecordMessage, and the decoder copies it to FeedStatusText
    // after the crossing. Index 4 is valid because the field is set to five cars.
    gear.setHandler('L', [this](const QByteArray &) {
        gear.RecordMessage = u"12,L3"_s;
        return 4;
    });
    model.LiveCompetitors.setLength(5);
    EXPECT_EQ(process(record('L')), (RecordResult {K::Crossing, 4}));
    EXPECT_EQ(gear.FeedStatusText, u"12,L3"_s);
}

// A car index travels beside its kind and must name a car of the field: a lap of car 900 can
// no longer read as a crossing of car 0, nor an unknown line as a lap of another car.
TEST_F(TimeGearTest, CarIndexesOutsideTheFieldAreRejected)
{
    // With two cars only the indexes 0 and 1 are valid, so 900 is far outside and 2 is just past
    // the end.
    model.LiveCompetitors.setLength(2);
    handle('C', TTimeGear::ResultCarBase + 900);
    EXPECT_EQ(process(record('C')), RecordResult {K::Rejected});
    handle('C', TTimeGear::ResultCarBase + 1);
    EXPECT_EQ(process(record('C')), (RecordResult {K::CarUpdate, 1}));
    handle('L', 2);
    EXPECT_EQ(process(record('L')), RecordResult {K::Rejected});
    handle('L', -1); // a line the track does not know
    EXPECT_EQ(process(record('L')), RecordResult {K::None});
    handle('L', 0);
    EXPECT_EQ(process(record('L')), (RecordResult {K::Crossing, 0}));
    // The two lines belong to car 900 and car 2. The value -1 gives None and adds no such line.
    EXPECT_EQ(log.filter(u"outside the field"_s).size(), 2);
}

TEST_F(TimeGearTest, RecordTextsAreEmptiedBeforeEachRecord)
{
    handle('H');
    gear.RecordMessage = u"old"_s;
    gear.RecordNote = u"old"_s;
    gear.FeedStatusText = u"old"_s;
    // The handler touches none of the three texts, so what is found afterwards was set by the
    // decoder itself. The status text restarts at ">" and not at an empty string.
    process(record('H'));
    EXPECT_TRUE(gear.RecordMessage.isEmpty());
    EXPECT_TRUE(gear.RecordNote.isEmpty());
    EXPECT_EQ(gear.FeedStatusText, u">"_s);
}

TEST_F(TimeGearTest, SwitchedOffKindIsSkipped)
{
    handle('C');
    handle('W');
    gear.Settings.setSwitch(TimeGearSettings::SwitchC, false);
    EXPECT_EQ(process(record('C')), RecordResult {K::None});
    EXPECT_EQ(calls['C'], 0);
    // Removing all switches does not stop W, which shows that a kind without a switch is decoded
    // whatever the switches say.
    gear.Settings.freeSwitches(); // W has no switch
    EXPECT_EQ(process(record('W')), RecordResult {K::Weather});
    EXPECT_EQ(calls['W'], 1);
}

TEST_F(TimeGearTest, DuringAJumpOnlySomeKindsAreHandled)
{
    // P is left out because telemetry follows its own jump rule, tested further down.
    const QByteArray kinds = "ABCEFGHILMNOQRSTUWXY";
    for (char k : kinds)
        handle(k);
    handle(TTimeGear::DriverIdKind);
    gear.JumpActive = true;
    for (char k : kinds)
        process(record(k));
    process(line({"$Tessor:1", "U", "x", "S1"}));
    for (char k : kinds) {
        // These three and the driver id record get through a jump; every other kind in the list
        // must leave its count at 0.
        const bool handled = k == 'G' || k == 'H' || k == 'Y';
        EXPECT_EQ(calls[k], handled ? 1 : 0) << k;
    }
    EXPECT_EQ(calls[TTimeGear::DriverIdKind], 1);
}

TEST_F(TimeGearTest, SectionRecordsRunWhileTheStartIsUnknown)
{
    handle('S');
    // The switch is off for the whole test. A start time of 0 overrides it, and once the start
    // time is 5 the switch counts again, so the second record is skipped.
    gear.Settings.setSwitch(TimeGearSettings::SwitchS, false);
    model.LiveSessionInfo.StartTime = 0;
    EXPECT_EQ(process(record('S')), RecordResult {K::Section});
    EXPECT_EQ(calls['S'], 1);
    model.LiveSessionInfo.StartTime = 5;
    EXPECT_EQ(process(record('S')), RecordResult {K::None});
    EXPECT_EQ(calls['S'], 1);
}

TEST_F(TimeGearTest, TimelineRecordsNeedAWarmTrackAndNoPQMap)
{
    // The value -99 is what turns a U record into a track map check.
    handle('U', -99);
    EXPECT_EQ(process(record('U')), RecordResult {K::TrackMapCheck});
    model.LiveSessionInfo.TrackStatus = u"COLD"_s;
    EXPECT_EQ(process(record('U')), RecordResult {K::None});
    // The status is set back to one that lets the record pass, so the "_PQ" in the map file name
    // is the only thing left to stop it.
    model.LiveSessionInfo.TrackStatus = u"G"_s;
    model.TrackMapFile = u"/maps/Road_PQ.csv"_s;
    EXPECT_EQ(process(record('U')), RecordResult {K::None});
    EXPECT_EQ(calls['U'], 1);
}

// --- version record and number base ----------------------------------------

TEST_F(TimeGearTest, VersionRecordSelectsTheNumberBase)
{
    // Until a version record arrives numbers are read as hexadecimal, so "10" is 16.
    EXPECT_TRUE(gear.numbersAreHex());
    EXPECT_EQ(gear.versionedInteger("10"), 16);

    // Fields 5 and 6 are joined by a dot to form VersionText, and field 8 is the protocol version.
    // From 1.5.3 on numbers are decimal, so "10" is now 10.
    EXPECT_EQ(process(line({"$V", "U", "x", "S1", "4", "2", "-", "1.5.3"})), RecordResult {K::None});
    EXPECT_EQ(gear.VersionText, "4.2");
    EXPECT_EQ(gear.protocolVersion(), "1.5.3");
    EXPECT_FALSE(gear.numbersAreHex());
    EXPECT_EQ(gear.versionedInteger("10"), 10);

    // One step below the boundary switches back to hexadecimal, so the base follows the latest
    // version record and is not fixed by the first.
    process(line({"$V", "U", "x", "S1", "4", "2", "-", "1.5.2"}));
    EXPECT_TRUE(gear.numbersAreHex());

    // The parts have to be compared as numbers: as plain text, "1.10.0" would sort before "1.5.3"
    // and wrongly select hexadecimal.
    process(line({"$V", "U", "x", "S1", "4", "3", "-", "1.10.0"}));
    EXPECT_FALSE(gear.numbersAreHex());

    // A session log's own marker line names no protocol: the base stays.
    process(line({"$V", "U", "x", "S1", "Log", "Start"}));
    EXPECT_EQ(gear.VersionText, "Log.Start");
    EXPECT_EQ(gear.protocolVersion(), "1.10.0");
    EXPECT_FALSE(gear.numbersAreHex());
}

TEST_F(TimeGearTest, VersionRecordNeedsItsSwitch)
{
    // With the switch off the record changes neither the number base nor the version text.
    gear.Settings.setSwitch(TimeGearSettings::SwitchV, false);
    process(line({"$V", "U", "x", "S1", "4", "2", "-", "1.5.3"}));
    EXPECT_TRUE(gear.numbersAreHex());
    EXPECT_TRUE(gear.VersionText.isEmpty());
}

// --- time unit ---------------------------------------------------------------

TEST_F(TimeGearTest, TenthMillisecondSwitchSetsTheTimeUnitOfEveryRecord)
{
    // The switch is on by default, so the unit becomes 10 with four decimals as soon as one record
    // is processed.
    process(record('H'));
    EXPECT_EQ(model.LiveSessionInfo.TimeUnit, 10);
    EXPECT_EQ(model.LiveSessionInfo.Decimals, 4);

    gear.Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false);
    EXPECT_EQ(model.LiveSessionInfo.TimeUnit, 10); // only the next record changes it
    gear.setSessionFilter("OTHER");
    process(record('C')); // filtered out, but accepted first
    EXPECT_EQ(model.LiveSessionInfo.TimeUnit, 1);
    EXPECT_EQ(model.LiveSessionInfo.Decimals, 3);
}

// --- telemetry rule ----------------------------------------------------------

// Telemetry records followed by a C record and enough heartbeats behind them
// to make a backlog of at least the limit.
QByteArray telemetryBacklog(int telemetryRecords)
{
    QByteArray text;
    for (int i = 0; i < telemetryRecords; ++i)
        text += record('P');
    text += record('C');
    // The backlog is what remains behind the first P record. The 200 extra bytes outweigh the 95
    // bytes of four P records and the C record, so the limit is still exceeded after they are
    // taken out.
    while (text.size() < vantrel::TelemetryBacklogLimit + 200)
        text += record('H');
    return text;
}

TEST_F(TimeGearTest, TelemetryBacklogIsThinnedWhenTheTrackIsKnown)
{
    handle('P');
    handle('C');
    // A title here is what makes the track known; the next test leaves it empty and gets the other
    // rule.
    model.LiveSessionInfo.Title2 = u"Road Course"_s;
    buffer = telemetryBacklog(4);
    // One call removes all four P records without decoding any, yet still reports Telemetry.
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::Telemetry});
    EXPECT_EQ(calls['P'], 0);
    EXPECT_TRUE(buffer.startsWith(record('C'))); // the other P records went too
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::None});
    EXPECT_EQ(calls['C'], 1);
}

TEST_F(TimeGearTest, TelemetryBacklogWithoutTrackDropsOneRecord)
{
    handle('P');
    buffer = telemetryBacklog(4);
    const qsizetype before = buffer.size();
    // With no track known the result is None and just the first P record goes; the other three
    // stay in the buffer.
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::None});
    EXPECT_EQ(calls['P'], 0);
    EXPECT_EQ(buffer.size(), before - record('P').size());
}

TEST_F(TimeGearTest, TelemetryJustBelowTheBacklogIsDecoded)
{
    handle('P');
    model.LiveSessionInfo.Title2 = u"Road Course"_s;
    const QByteArray p = record('P');
    // The record's own bytes do not count, only those behind it. One byte below the limit it is
    // decoded; at exactly the limit it is skipped and the count stays at 1.
    buffer = p + QByteArray(vantrel::TelemetryBacklogLimit - 1, ' ');
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::Telemetry});
    EXPECT_EQ(calls['P'], 1);
    buffer = p + QByteArray(vantrel::TelemetryBacklogLimit, ' ');
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::Telemetry});
    EXPECT_EQ(calls['P'], 1);
}

TEST_F(TimeGearTest, TelemetryIsDroppedDuringAJump)
{
    handle('P');
    handle('H');
    model.LiveSessionInfo.Title2 = u"Road Course"_s;
    gear.JumpActive = true;
    // The buffer is tiny, so the jump alone causes the drop. Both P records go in one call, and
    // the heartbeat stays for the next.
    buffer = record('P') + record('P') + record('H');
    EXPECT_EQ(gear.ProcessRecord(buffer), RecordResult {K::Telemetry});
    EXPECT_EQ(buffer, record('H'));
    EXPECT_EQ(calls['P'], 0);
}

// --- settings through the decoder -------------------------------------------

TEST_F(TimeGearTest, LoadingSettingsSetsTheTimeUnit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"Vantrel.ini"_s);
    vantrel::IniFile ini(file);
    // The default is on, so the file has to hold false for the load to give a unit of 1. It must
    // be written to disk before LoadSettings reads it.
    ini.writeBool(u"TimeGear"_s, u"use 0.1ms"_s, false);
    ASSERT_TRUE(ini.updateFile());

    gear.LoadSettings(file);
    EXPECT_EQ(model.LiveSessionInfo.TimeUnit, 1);
    EXPECT_EQ(model.LiveSessionInfo.Decimals, 3);

    // Saving and loading again proves that the file carries the change, along with the 0.1 ms
    // switch that was loaded before.
    gear.Settings.setSwitch(TimeGearSettings::SwitchB, false);
    gear.SaveSettings(file);
    gear.LoadSettings(file);
    EXPECT_FALSE(gear.Settings.switchOn(TimeGearSettings::SwitchB));
    EXPECT_FALSE(gear.Settings.switchOn(TimeGearSettings::SwitchUseTenthMs));

    gear.FreeCheckBoxes();
    EXPECT_TRUE(gear.Settings.Switches.empty());
}

TEST_F(TimeGearTest, SettingsThatCannotBeWrittenRaise)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file where the settings folder would have to be.
    const QString blocker = dir.filePath(u"file"_s);
    QFile file(blocker);
    // Opening for writing creates the file. No folder can be made below a plain file, so saving
    // fails even for a user who may write everywhere.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(gear.SaveSettings(blocker + u"/sub/Vantrel.ini"_s), vantrel::SettingsFileError);
}

} // namespace
