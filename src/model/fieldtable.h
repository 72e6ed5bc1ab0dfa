#pragma once

#include "platform/dynarray.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace vantrel {

// The packed byte layout of the model records as the session snapshot stream
// carries it. Each record type gets a RecordLayout specialisation (see
// model/feedfields.h and model/recordfields.h) that lists its fields in stream
// order, each with its offset and a member pointer; widths and kinds follow
// from the member types. A stream never copies a C++ object byte for byte:
// strings, arrays and object slots are encoded in place.
//
// Walking a layout:
//   forEachField(record, [](const FieldDesc &d, auto &member) { ... });
//       every member of a record value, in stream order;
//   forEachFieldEntry<TLapTimes>([](const auto &f) { ... });
//       every Field<> entry: f.desc(), f.member (member pointer), and the
//       member type as typename std::remove_cvref_t<decltype(f)>::Member;
//   fieldTable<TLapTimes>() — the descriptors as a constexpr std::array.
// Layouts are a visitor with one statement per field rather than one tuple:
// a single expression of some 180 fields makes -Wall's sequence-point check
// cost half a minute in every file that includes the layouts.

enum class FieldKind : uint8_t {
    Int32, // int32_t, 4 bytes little-endian
    Int64, // int64_t, 8 bytes
    Double, // IEEE 754 64-bit
    Byte, // uint8_t
    Boolean, // bool, one byte
    Word, // uint16_t
    String, // QString: an 8-byte reference, encoded in place
    DynArray, // DynArray<T>: an 8-byte reference, encoded in place
    Bytes, // std::array<uint8_t, N>: reserved bytes, carried unchanged
    Record, // an embedded packed record with a layout of its own
    ObjectSlot, // std::shared_ptr<T>: an owned object; 8 zero bytes in the stream
    Variant, // QVariant: 24 bytes that no stream can carry
};

struct FieldDesc
{
    const char *name;
    int32_t offset;
    int32_t size;
    FieldKind kind;
};

// Specialised per record type: PackedSize and a static constexpr template
// fields(visitor) that hands the visitor each Field<> in stream order.
template<typename Record> struct RecordLayout;

template<typename T>
concept HasRecordLayout = requires
{
    RecordLayout<T>::PackedSize;
};

// Packed width and kind of a member type.
template<typename T> struct PackedTraits
{
    static constexpr int32_t Size = RecordLayout<T>::PackedSize;
    static constexpr FieldKind Kind = FieldKind::Record;
};
template<FieldKind K, int32_t N> struct PackedTraitsOf
{
    static constexpr int32_t Size = N;
    static constexpr FieldKind Kind = K;
};
template<> struct PackedTraits<int32_t> : PackedTraitsOf<FieldKind::Int32, 4>
{
};
template<> struct PackedTraits<int64_t> : PackedTraitsOf<FieldKind::Int64, 8>
{
};
template<> struct PackedTraits<double> : PackedTraitsOf<FieldKind::Double, 8>
{
};
template<> struct PackedTraits<uint8_t> : PackedTraitsOf<FieldKind::Byte, 1>
{
};
template<> struct PackedTraits<bool> : PackedTraitsOf<FieldKind::Boolean, 1>
{
};
template<> struct PackedTraits<uint16_t> : PackedTraitsOf<FieldKind::Word, 2>
{
};
template<> struct PackedTraits<QString> : PackedTraitsOf<FieldKind::String, 8>
{
};
template<> struct PackedTraits<QVariant> : PackedTraitsOf<FieldKind::Variant, 24>
{
};
template<typename T> struct PackedTraits<DynArray<T>> : PackedTraitsOf<FieldKind::DynArray, 8>
{
};
template<std::size_t N>
struct PackedTraits<std::array<uint8_t, N>>
    : PackedTraitsOf<FieldKind::Bytes, static_cast<int32_t>(N)>
{
};
template<typename T>
struct PackedTraits<std::shared_ptr<T>> : PackedTraitsOf<FieldKind::ObjectSlot, 8>
{
};

// One entry of a record's field table.
template<typename R, typename M> struct Field
{
    using Record = R;
    using Member = M;
    static constexpr int32_t size = PackedTraits<M>::Size;
    static constexpr FieldKind kind = PackedTraits<M>::Kind;

    const char *name;
    int32_t offset;
    M R::*member;

    constexpr FieldDesc desc() const { return {name, offset, size, kind}; }
};

template<typename R, typename M>
constexpr Field<R, M> field(const char *name, int32_t offset, M R::*member)
{
    return {name, offset, member};
}

template<typename Record> constexpr int32_t packedSize()
{
    return RecordLayout<Record>::PackedSize;
}

template<typename Record> constexpr std::size_t fieldCount()
{
    std::size_t count = 0;
    RecordLayout<Record>::fields([&count](const auto &) { ++count; });
    return count;
}

// The table as plain descriptors, in stream order.
template<typename Record> constexpr std::array<FieldDesc, fieldCount<Record>()> fieldTable()
{
    std::array<FieldDesc, fieldCount<Record>()> table {};
    std::size_t i = 0;
    RecordLayout<Record>::fields([&](const auto &f) { table[i++] = f.desc(); });
    return table;
}

// True when every field starts where the previous one ends and the last one
// ends at the packed size.
template<typename Record> constexpr bool isContiguousLayout()
{
    int32_t next = 0;
    for (const FieldDesc &f : fieldTable<Record>()) {
        if (f.offset != next)
            return false;
        next += f.size;
    }
    return next == RecordLayout<Record>::PackedSize;
}

// Calls visit(const Field<Record, M> &) for every field of Record in stream
// order (no record value needed).
template<typename Record, typename Visitor> constexpr void forEachFieldEntry(Visitor &&visit)
{
    RecordLayout<Record>::fields(visit);
}

// Calls visit(const FieldDesc &, member) for every field of record in stream
// order; member is a (const) reference of the member's own type, so a visitor
// can recurse into embedded records (HasRecordLayout) and dynamic arrays.
template<typename Record, typename Visitor> void forEachField(Record &record, Visitor &&visit)
{
    using Plain = std::remove_const_t<Record>;
    RecordLayout<Plain>::fields([&](const auto &f) { visit(f.desc(), record.*(f.member)); });
}

} // namespace vantrel
