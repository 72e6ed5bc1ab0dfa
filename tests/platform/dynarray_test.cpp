#include "platform/dynarray.h"

#include <gtest/gtest.h>

#include <QString>

namespace vantrel {
namespace {

struct Lap
{
    int32_t number = 0;
    DynArray<int32_t> sections;
};

TEST(DynArray, CopiesShareTheBufferAndSeeEachOthersWrites)
{
    DynArray<int32_t> a;
    a.setLength(3);
    DynArray<int32_t> b = a;
    b[1] = 42;
    EXPECT_EQ(a[1], 42);
    EXPECT_TRUE(a.sharesWith(b));
}

TEST(DynArray, SetLengthOnASharedBufferDetachesOnlyTheResizedHandle)
{
    DynArray<int32_t> a{1, 2, 3};
    DynArray<int32_t> b = a;
    b.setLength(5);
    b[0] = 9;
    EXPECT_EQ(a.length(), 3);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(b.length(), 5);
    EXPECT_EQ(b[4], 0);
    EXPECT_FALSE(a.sharesWith(b));
}

TEST(DynArray, RecordCopiesShareTheirNestedArrays)
{
    // A copy of a record is not a snapshot: its arrays stay shared.
    DynArray<Lap> laps;
    laps.setLength(2);
    laps[1].sections.setLength(4);
    Lap copy = laps[1];
    laps[1].sections[2] = 777;
    EXPECT_EQ(copy.sections[2], 777);
    copy.sections.setLength(6);
    laps[1].sections[3] = 5;
    EXPECT_EQ(copy.sections[3], 0);
}

TEST(DynArray, BadIndexThrows)
{
    DynArray<QString> a;
    EXPECT_THROW(a[0], RangeError);
    a.setLength(2);
    EXPECT_NO_THROW(a[1]);
    EXPECT_THROW(a[2], RangeError);
    EXPECT_THROW(a[-1], RangeError);
    EXPECT_THROW(a.setLength(-1), RangeError);
}

TEST(DynArray, SetLengthZeroReleasesAndCopyIsDeep)
{
    DynArray<int32_t> a{4, 5};
    DynArray<int32_t> deep = a.copy();
    deep[0] = 1;
    EXPECT_EQ(a[0], 4);
    a.setLength(0);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(deep.length(), 2);
}

TEST(DynArray, InsertAndRemoveDetachFirst)
{
    DynArray<int32_t> a{1, 2, 3};
    DynArray<int32_t> shared = a;
    a.remove(1);
    a.insert(0, 7);
    EXPECT_EQ(a.vector(), (std::vector<int32_t>{7, 1, 3}));
    EXPECT_EQ(shared.vector(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_THROW(a.remove(2, 2), RangeError);
    EXPECT_THROW(a.insert(4, 0), RangeError);
    EXPECT_EQ(a.append(8), 3);
}

} // namespace
} // namespace vantrel
