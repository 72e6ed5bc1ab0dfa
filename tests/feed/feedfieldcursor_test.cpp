/*
 * Checks that FeedFieldCursor cuts a record into the same fields as NextFieldAnsi. Two helpers
 * take the same number of fields from one line, one with each reader, and the parameterised test
 * compares the two lists. A last test covers the end of a record and a field that borrows the
 * record's bytes.
 */
#include "feed/feedfieldcursor.h"

#include "common/textutils.h"
#include "feed/timegear.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

namespace vantrel {
namespace {

// The fields NextFieldAnsi cuts, as many times as asked.
QList<QByteArray> byNextField(QByteArray line, int count)
{
    const QByteArray separator(1, TTimeGear::FieldSeparator);
    QList<QByteArray> fields;
    // NextFieldAnsi takes each field off the front of line, so line is a copy and the caller's
    // record stays whole.
    for (int i = 0; i < count; ++i)
        fields << NextFieldAnsi(separator, line);
    return fields;
}

QList<QByteArray> byCursor(const QByteArray &line, int count)
{
    FeedFieldCursor cursor(line);
    QList<QByteArray> fields;
    for (int i = 0; i < count; ++i)
        fields << cursor.next().toByteArray();
    return fields;
}

// "|" stands for the field separator.
QByteArray record(const char *text)
{
    QByteArray bytes(text);
    bytes.replace('|', TTimeGear::FieldSeparator);
    return bytes;
}

class CutsLikeNextField : public testing::TestWithParam<const char *>
{
};

TEST_P(CutsLikeNextField, SameFieldsAsNextFieldAnsi)
{
    const QByteArray line = record(GetParam());
    // Six fields are asked for even where the record has fewer, as with "single", so reads past
    // the end are compared too.
    EXPECT_EQ(byCursor(line, 6), byNextField(line, 6)) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Records, CutsLikeNextField,
    testing::Values("$L|U|x|R1|12|4D2|SF|A|1F4|G|", "", "|", "||a||", "single",
        "\"quoted|still\"|next", // the separator inside quotes does not end the field
        "\"open quote|to the end", "\"closed at the end\"", "\"\"|empty quoted", "\"|\"|after",
        "a\"|b", "\""));

TEST(FeedFieldCursor, EndsWhenNothingIsLeft)
{
    const QByteArray line = record("a|b|");
    FeedFieldCursor cursor(line);
    EXPECT_EQ(cursor.next(), "a");
    EXPECT_FALSE(cursor.atEnd());
    EXPECT_EQ(cursor.next(), "b");
    // The separator after b ends that field and does not start an empty third one.
    EXPECT_TRUE(cursor.atEnd());
    EXPECT_TRUE(cursor.next().isEmpty());
    // A borrowed field shares the record's bytes.
    FeedFieldCursor again(line);
    EXPECT_EQ(again.nextBorrowed().constData(), line.constData());
}

} // namespace
} // namespace vantrel
