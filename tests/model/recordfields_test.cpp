/*
 * Pins down the packed layout of the model's records, which are described by field tables giving
 * each field's name, offset, size and kind. One group of tests walks whole tables to prove that
 * the fields follow each other without gaps up to the expected size; another looks up single
 * fields whose position matters elsewhere. The last test uses the same descriptions to visit the
 * members of a real record, for reading and for writing. A field that is added, moved or resized
 * in a covered record therefore has to be matched by a change here.
 */
#include "model/recordfields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace vantrel;

namespace {

struct LayoutCase
{
    const char *record;
    std::function<std::vector<FieldDesc>()> table;
    // What the model reports for the record, compared with the literal in expectedSize, so a table
    // and a size that change together are still noticed.
    int32_t declaredSize;
    int32_t expectedSize;
};

// Wraps the table of one record type in a common signature, so that cases for different records
// fit into one parameter list. The entries are copied into a vector, which gives tables of
// different lengths the same type.
template<typename R> std::function<std::vector<FieldDesc>()> tableOf()
{
    return [] {
        const auto t = fieldTable<R>();
        return std::vector<FieldDesc>(t.begin(), t.end());
    };
}

// GoogleTest finds this by argument lookup and prints the record name for a parameter instead of
// its raw bytes.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.record;
}

class RecordLayoutSize : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(RecordLayoutSize, FieldsTileThePackedSize)
{
    const LayoutCase &c = GetParam();
    EXPECT_EQ(c.declaredSize, c.expectedSize);
    // The offset at which the next field has to start: the sum of the sizes so far.
    int32_t next = 0;
    for (const FieldDesc &f : c.table()) {
        // Stops at the first mismatch, since one wrong size would shift the offsets after it and
        // repeat the failure for each of them.
        ASSERT_EQ(f.offset, next) << c.record << "." << f.name;
        ASSERT_GT(f.size, 0) << c.record << "." << f.name;
        next += f.size;
    }
    // Also catches a field missing at the end, which the loop alone would not see.
    EXPECT_EQ(next, c.expectedSize);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordLayoutSize,
    testing::Values(LayoutCase {"TLapTimes", tableOf<TLapTimes>(), packedSize<TLapTimes>(), 318},
        LayoutCase {"TSectionTimes", tableOf<TSectionTimes>(), packedSize<TSectionTimes>(), 129},
        LayoutCase {"TCrossingInfo", tableOf<TCrossingInfo>(), packedSize<TCrossingInfo>(), 121},
        LayoutCase {"TTelemetryData", tableOf<TTelemetryData>(), packedSize<TTelemetryData>(), 600},
        LayoutCase {"TFlagInfo", tableOf<TFlagInfo>(), packedSize<TFlagInfo>(), 88},
        LayoutCase {"TTeamDriver", tableOf<TTeamDriver>(), packedSize<TTeamDriver>(), 92},
        LayoutCase {"TStint", tableOf<TStint>(), packedSize<TStint>(), 132},
        LayoutCase {
            "TCompetitorInfo", tableOf<TCompetitorInfo>(), packedSize<TCompetitorInfo>(), 7018},
        LayoutCase {"TSessionInfo", tableOf<TSessionInfo>(), packedSize<TSessionInfo>(), 1161},
        LayoutCase {"TTrackData", tableOf<TTrackData>(), packedSize<TTrackData>(), 223},
        LayoutCase {"TSectionData", tableOf<TSectionData>(), packedSize<TSectionData>(), 109},
        LayoutCase {"TTimeLine", tableOf<TTimeLine>(), packedSize<TTimeLine>(), 94},
        LayoutCase {"TValuePair", tableOf<TValuePair>(), packedSize<TValuePair>(), 32},
        LayoutCase {"ArrayOfTelemetryData", tableOf<ArrayOfTelemetryData>(),
            packedSize<ArrayOfTelemetryData>(), 20}));

// Offsets of fields that other records, files and tables locate by position.
struct OffsetCase
{
    const char *record;
    std::function<std::vector<FieldDesc>()> table;
    const char *field;
    int32_t offset;
    FieldKind kind;
};

void PrintTo(const OffsetCase &c, std::ostream *os)
{
    *os << c.record << "." << c.field;
}

class FieldOffset : public testing::TestWithParam<OffsetCase>
{
};

TEST_P(FieldOffset, SitsWhereTheStreamExpectsIt)
{
    const OffsetCase &c = GetParam();
    // The lookup goes by name, so renaming a field in the model makes its case fail too.
    for (const FieldDesc &f : c.table()) {
        if (std::strcmp(f.name, c.field) == 0) {
            EXPECT_EQ(f.offset, c.offset);
            EXPECT_EQ(f.kind, c.kind);
            return;
        }
    }
    // Reached when no field has the name; without it a misspelt or removed field would pass
    // unnoticed.
    ADD_FAILURE() << "no field " << c.field;
}

// Offsets count packed bytes, not the positions of the C++ members. ChartValue shows how they tie
// in with the sizes above: an Int64 at 310 takes 8 bytes and ends at 318, the full size of
// TLapTimes, so it is the last field.
INSTANTIATE_TEST_SUITE_P(Fields, FieldOffset,
    testing::Values(OffsetCase {"TCompetitorInfo", tableOf<TCompetitorInfo>(), "LapList", 694,
                        FieldKind::DynArray},
        OffsetCase {
            "TCompetitorInfo", tableOf<TCompetitorInfo>(), "BestLap", 718, FieldKind::Record},
        OffsetCase {
            "TCompetitorInfo", tableOf<TCompetitorInfo>(), "Selected", 4216, FieldKind::Boolean},
        OffsetCase {
            "TCompetitorInfo", tableOf<TCompetitorInfo>(), "CarImage", 4266, FieldKind::ObjectSlot},
        OffsetCase {"TCompetitorInfo", tableOf<TCompetitorInfo>(), "QFlag", 4426, FieldKind::Byte},
        OffsetCase {
            "TCompetitorInfo", tableOf<TCompetitorInfo>(), "Telemetry", 4476, FieldKind::Record},
        OffsetCase {"TCompetitorInfo", tableOf<TCompetitorInfo>(), "PrevTelemetry", 5078,
            FieldKind::Record},
        OffsetCase {"TCompetitorInfo", tableOf<TCompetitorInfo>(), "LastLapTelemetry", 5686,
            FieldKind::ObjectSlot},
        OffsetCase {
            "TCompetitorInfo", tableOf<TCompetitorInfo>(), "ResultId", 7006, FieldKind::Int32},
        OffsetCase {"TSessionInfo", tableOf<TSessionInfo>(), "PitLaneStatus", 293, FieldKind::Word},
        OffsetCase {"TSessionInfo", tableOf<TSessionInfo>(), "TimeUnit", 311, FieldKind::Int32},
        OffsetCase {
            "TSessionInfo", tableOf<TSessionInfo>(), "LapRecord790", 790, FieldKind::Record},
        OffsetCase {"TSessionInfo", tableOf<TSessionInfo>(), "Values", 1113, FieldKind::DynArray},
        OffsetCase {"TLapTimes", tableOf<TLapTimes>(), "SectionTimes", 286, FieldKind::DynArray},
        OffsetCase {"TLapTimes", tableOf<TLapTimes>(), "TelemetryList", 302, FieldKind::ObjectSlot},
        OffsetCase {"TLapTimes", tableOf<TLapTimes>(), "ChartValue", 310, FieldKind::Int64},
        OffsetCase {
            "TTelemetryData", tableOf<TTelemetryData>(), "LastLineIndex", 368, FieldKind::Int32},
        OffsetCase {
            "TTelemetryData", tableOf<TTelemetryData>(), "LastLineName", 376, FieldKind::String},
        OffsetCase {
            "TTelemetryData", tableOf<TTelemetryData>(), "LastLineTime", 392, FieldKind::Int32},
        OffsetCase {"TTeamDriver", tableOf<TTeamDriver>(), "DisplayName", 40, FieldKind::String},
        OffsetCase {"TTrackData", tableOf<TTrackData>(), "TimeLines", 215, FieldKind::DynArray},
        OffsetCase {"TValuePair", tableOf<TValuePair>(), "Value", 8, FieldKind::Variant}));

TEST(RecordFields, StringSlotsMatchTheStreamedStringOffsets)
{
    // The offsets at which the snapshot stream encodes strings in place.
    const std::vector<int32_t> expected = {0, 24, 32, 40, 52, 77};
    // Collected in table order and compared as a whole, so an additional string field, a missing
    // one or a changed kind fails as well as a moved one.
    std::vector<int32_t> strings;
    for (const FieldDesc &f : fieldTable<TCrossingInfo>()) {
        if (f.kind == FieldKind::String)
            strings.push_back(f.offset);
    }
    EXPECT_EQ(strings, expected);

    const std::vector<int32_t> telemetry = {165, 173, 181, 189, 285, 376, 384, 528};
    // The vector is reused; leftovers from TCrossingInfo would otherwise precede the telemetry
    // offsets.
    strings.clear();
    for (const FieldDesc &f : fieldTable<TTelemetryData>()) {
        if (f.kind == FieldKind::String)
            strings.push_back(f.offset);
    }
    EXPECT_EQ(strings, telemetry);
}

TEST(RecordFields, VisitorReachesTheNamedMember)
{
    TLapTimes lap;
    lap.LapTime = 83456;
    lap.TireType = QStringLiteral("Alternate");
    lap.P2PUsed = true;

    int64_t lapTime = 0;
    QString tire;
    int visited = 0;
    // Starts below 0 so that the first field, at offset 0, passes the strictly ascending check.
    int32_t lastOffset = -1;
    // The generic lambda is instantiated for each member type. Passing the record as const makes
    // the members const references, so this pass can read but not change them.
    forEachField(std::as_const(lap), [&](const FieldDesc &d, const auto &member) {
        using M = std::remove_cvref_t<decltype(member)>;
        EXPECT_GT(d.offset, lastOffset);
        lastOffset = d.offset;
        ++visited;
        // The type test is made at compile time, because the assignment would not compile for
        // members of unrelated types. The name then picks one among the members of that type.
        if constexpr (std::is_same_v<M, int64_t>) {
            if (std::strcmp(d.name, "LapTime") == 0)
                lapTime = member;
        } else if constexpr (std::is_same_v<M, QString>) {
            if (std::strcmp(d.name, "TireType") == 0)
                tire = member;
        }
    });
    // The number of fields in TLapTimes; a new field changes it even if the visitor handles it
    // correctly.
    EXPECT_EQ(visited, 49);
    EXPECT_EQ(lapTime, 83456);
    EXPECT_EQ(tire, QStringLiteral("Alternate"));

    // Writing through the visitor changes the record itself.
    forEachField(lap, [](const FieldDesc &d, auto &member) {
        // The reference and const are stripped before comparing, since decltype of the parameter
        // is a reference type and would never equal bool.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, bool>) {
            if (std::strcmp(d.name, "P2PUsed") == 0)
                member = false;
        }
    });
    EXPECT_FALSE(lap.P2PUsed);
}

} // namespace
