/*
 * Pins down the JSON value classes: how objects and arrays are changed, who owns a stored value,
 * which errors are raised, and how values are written as text or to a file. Most tests parse or
 * build a small tree, act on it and compare its compact text, which shows content and order at
 * once. Objects may hold the same name twice and arrays may hold elements not yet set, and both
 * cases must survive editing. Stored values are copies, except the shared null, false and true,
 * which are compared by address.
 */
#include "bridge/tjson.h"
#include "bridge/tjsonparser.h"

#include "jsonerrorof.h"

#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QTemporaryDir>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;
using test::jsonErrorOf;

// The parser is a temporary; the tree handed back is owned by the pointer and outlives it.
TJsonPtr parse(const QString &text)
{
    return TJsonParser().Parse(text);
}

// Writes without indentation, so expected texts need no line breaks.
QString compact(const TJson &value)
{
    return value.ToString(false, false, 0);
}

// Both members named "a" are kept in their places, and each operation by name acts on the last
// one. Setting it changes index 2 and leaves index 0 alone; deleting it brings the earlier one
// back into view, so Find goes from 2 to 0. Deleting an unknown name does nothing.
TEST(TJsonObject, RepeatedNameResolvesToItsLastOccurrence)
{
    const TJsonPtr root = parse(uR"({"a":1,"b":true,"a":2})"_s);
    ASSERT_TRUE(root->IsObject());
    auto *object = static_cast<TJsonObject *>(root.get());
    EXPECT_EQ(object->MemberCount(), 3);
    EXPECT_EQ(object->Find(u"a"_s), 2);
    EXPECT_EQ(object->GetMember(u"a"_s)->AsNumber(), 2);

    object->SetNumber(u"a"_s, 5);
    EXPECT_EQ(compact(*object), uR"({"a":1,"b":true,"a":5})");
    object->Delete(u"a"_s);
    EXPECT_EQ(compact(*object), uR"({"a":1,"b":true})");
    EXPECT_EQ(object->Find(u"a"_s), 0);
    object->Delete(u"missing"_s);
    EXPECT_EQ(object->MemberCount(), 2);
}

// The same rule with the two occurrences side by side and nothing else in the object: the later
// one is found, set and deleted, and the first keeps its value throughout.
TEST(TJsonObject, NameTwiceAsParsed)
{
    const TJsonPtr root = parse(uR"({"a":1,"a":2})"_s);
    auto *object = static_cast<TJsonObject *>(root.get());
    EXPECT_EQ(object->MemberCount(), 2);
    EXPECT_EQ(object->Find(u"a"_s), 1);
    object->SetNumber(u"a"_s, 3);
    EXPECT_EQ(compact(*object), uR"({"a":1,"a":3})");
    object->Delete(u"a"_s);
    EXPECT_EQ(compact(*object), uR"({"a":1})");
}

// Deleting does not keep the order. With a, b, c, removing index 0 puts c there and leaves b at 1,
// so code that deletes while walking forward by index would pass over the moved member.
TEST(TJsonObject, DeleteMovesTheLastMemberIntoTheGap)
{
    auto object = TJsonObject::Create();
    object->SetNumber(u"a"_s, 1);
    object->SetString(u"b"_s, u"x"_s);
    object->SetTrue(u"c"_s);
    object->Delete(0);
    EXPECT_EQ(compact(*object), uR"({"c":true,"b":"x"})");
    object->Delete(1);
    object->Delete(0);
    EXPECT_EQ(object->MemberCount(), 0);
    // An empty object has no valid index, so even 0 is refused.
    EXPECT_EQ(jsonErrorOf([&] { object->Delete(0); }), u"Incorrect index 0");
    // Still usable after shrinking to nothing.
    object->SetNull(u"d"_s);
    EXPECT_EQ(compact(*object), uR"({"d":null})");
}

// Forty members make the object grow well past a few entries, and index and name must still agree.
// Renaming member 0 to "17" creates a second "17"; Find still gives 17, as the later one wins.
TEST(TJsonObject, ManyMembersKeepTheirOrderAndRenameTouchesOnlyOne)
{
    auto object = TJsonObject::Create();
    for (int i = 0; i < 40; ++i)
        object->SetNumber(QString::number(i), i);
    EXPECT_EQ(object->MemberCount(), 40);
    EXPECT_EQ(object->GetMemberName(39), u"39");
    EXPECT_EQ(object->GetMemberValue(17)->AsNumber(), 17);
    object->SetMemberName(0, u"17"_s);
    EXPECT_EQ(object->Find(u"17"_s), 17);
    // A null pointer is stored as JSON null, so reading the member gives the shared null and not a
    // null pointer.
    object->SetMemberValue(0, nullptr);
    EXPECT_EQ(object->GetMemberValue(0), JsonNull());
    EXPECT_TRUE(compact(*object).startsWith(uR"({"17":null,"1":1,)"));
}

// Elements made by a count have no value yet, but are read and written as null. That holds after
// growing the array and in a clone. Asking for a number still raises an error, so an unset element
// never passes for 0.
TEST(TJsonArray, CreatedElementsAreAbsentAndReadAsNull)
{
    auto array = TJsonArray::Create(3);
    EXPECT_EQ(compact(*array), u"[null,null,null]");
    EXPECT_EQ(array->GetNullAt(1), JsonNull());
    EXPECT_EQ(jsonErrorOf([&] { array->GetNumberAt(1); }), u"JSON number expected");
    array->SetElementCount(5);
    EXPECT_EQ(array->GetAt(4), JsonNull());
    const TJsonPtr copy = array->Clone();
    EXPECT_EQ(compact(*copy), u"[null,null,null,null,null]");
    EXPECT_EQ(copy->GetAt(0), JsonNull());
}

// An insert accepts any index up to the element count, while delete, swap and set need an existing
// element. With five elements, inserting at 6 fails, and deleting at 5 already does.
TEST(TJsonArray, InsertDeleteAndSwapCheckTheIndexFirst)
{
    auto array = TJsonArray::Create();
    array->AppendNumber(1);
    array->AppendString(u"two"_s);
    array->AppendFalse();
    array->InsertNull(3); // the element count itself appends
    array->InsertTrue(0);
    EXPECT_EQ(compact(*array), uR"([true,1,"two",false,null])");

    const QString before = compact(*array);
    EXPECT_EQ(jsonErrorOf([&] { array->InsertNull(6); }), u"Incorrect index 6");
    EXPECT_EQ(jsonErrorOf([&] { array->InsertNull(-1); }), u"Incorrect index -1");
    EXPECT_EQ(jsonErrorOf([&] { array->Delete(5); }), u"Incorrect index 5");
    EXPECT_EQ(jsonErrorOf([&] { array->Swap(0, 5); }), u"Incorrect index 5");
    EXPECT_EQ(jsonErrorOf([&] { array->Swap(-1, 0); }), u"Incorrect index -1");
    // The index 0 is fine here; it is the negative size of the new inner array that is refused.
    EXPECT_EQ(jsonErrorOf([&] { array->InsertArray(0, -1); }), u"Value can't be negative");
    EXPECT_EQ(jsonErrorOf([&] { array->SetNumber(5, 1); }), u"Incorrect index 5");
    // The failed calls must leave no trace, such as a gap opened before the check.
    EXPECT_EQ(compact(*array), before);

    // The swap gives [null,1,"two",false,true], and deleting index 1 closes the gap in order,
    // unlike a delete in an object.
    array->Swap(0, 4);
    array->Delete(1);
    EXPECT_EQ(compact(*array), uR"([null,"two",false,true])");
}

// Four is the first index past the append position of a three-element array; the refused insert
// must not change the count.
TEST(TJsonArray, InsertOnThreeElements)
{
    auto array = TJsonArray::Create(3);
    EXPECT_EQ(jsonErrorOf([&] { array->InsertNull(4); }), u"Incorrect index 4");
    EXPECT_EQ(array->ElementCount(), 3);
}

// Each append and insert on ["a",1]: what the array holds afterwards, and for the ones that hand
// back what they stored, which element that is.
TEST(TJsonArray, AppendsAndInsertsOfEveryKind)
{
    const TJsonPtr given = parse(uR"({"k":[1]})"_s);
    struct Case
    {
        const char *name;
        std::function<TJson *(TJsonArray &)> op; // what it hands back, or null
        QString after;
        int32_t handedBack; // the element handed back; -1 for none
    };
    const Case cases[] = {
        {"AppendNull",
            [](TJsonArray &a) {
                a.AppendNull();
                return nullptr;
            },
            uR"(["a",1,null])"_s, -1},
        {"AppendTrue",
            [](TJsonArray &a) {
                a.AppendTrue();
                return nullptr;
            },
            uR"(["a",1,true])"_s, -1},
        {"AppendArray", [](TJsonArray &a) -> TJson * { return a.AppendArray(2); },
            uR"(["a",1,[null,null]])"_s, 2},
        {"InsertFalse",
            [](TJsonArray &a) {
                a.InsertFalse(0);
                return nullptr;
            },
            uR"([false,"a",1])"_s, -1},
        {"InsertNumber",
            [](TJsonArray &a) {
                a.InsertNumber(1, 2.5);
                return nullptr;
            },
            uR"(["a",2.5,1])"_s, -1},
        {"InsertString at the end",
            [](TJsonArray &a) {
                a.InsertString(2, u"z"_s);
                return nullptr;
            },
            uR"(["a",1,"z"])"_s, -1},
        // 45413.5 is 2024-05-01 12:00; the offset is written, not applied.
        {"InsertDateTime",
            [](TJsonArray &a) {
                a.InsertDateTime(1, 45413.5, -90);
                return nullptr;
            },
            uR"(["a","2024-05-01T12:00:00-01:30",1])"_s, -1},
        {"InsertDateTime with milliseconds",
            [](TJsonArray &a) {
                // A quarter of a second is 0.25 / 86400 of a day. Milliseconds are written when
                // there are some, and an offset of 0 is written as +00:00.
                a.InsertDateTime(0, 45413.5 + 0.25 / 86400, 0);
                return nullptr;
            },
            uR"(["2024-05-01T12:00:00.250+00:00","a",1])"_s, -1},
        {"InsertObject", [](TJsonArray &a) -> TJson * { return a.InsertObject(0); },
            uR"([{},"a",1])"_s, 0},
        {"InsertJson", [&given](TJsonArray &a) { return a.InsertJson(1, given.get()); },
            uR"(["a",{"k":[1]},1])"_s, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TJsonPtr root = parse(uR"(["a",1])"_s);
        auto &array = static_cast<TJsonArray &>(*root);
        TJson *handed = c.op(array);
        EXPECT_EQ(compact(array), c.after);
        if (c.handedBack >= 0) {
            EXPECT_EQ(handed, array.GetAt(c.handedBack));
            EXPECT_NE(handed, given.get()) << "a copy is stored, not the caller's value";
        }
    }
    // A bad index or count changes nothing.
    const TJsonPtr root = parse(uR"(["a",1])"_s);
    auto &array = static_cast<TJsonArray &>(*root);
    EXPECT_EQ(jsonErrorOf([&] { array.InsertFalse(3); }), u"Incorrect index 3");
    EXPECT_EQ(jsonErrorOf([&] { array.InsertObject(-1); }), u"Incorrect index -1");
    EXPECT_EQ(jsonErrorOf([&] { array.AppendArray(-1); }), u"Value can't be negative");
    EXPECT_EQ(compact(array), uR"(["a",1])"_s);
}

// The calls that create a container hand back the one stored in the tree, so a tree can be filled
// from the outside in. The pointers are not owned and are good only while the root lives.
TEST(TJsonArray, ContainersAreHandedBackToFill)
{
    auto root = TJsonObject::Create();
    TJsonArray *laps = root->SetArray(u"laps"_s, 0);
    laps->AppendObject()->SetNumber(u"n"_s, 1);
    // Only the second of the two new elements is set, so the first is written as null.
    laps->InsertArray(0, 2)->SetTrue(1);
    // The offset is in minutes, 60 giving +01:00, and can be read back from the stored string.
    laps->AppendDateTime(45413.5, 60);
    EXPECT_EQ(compact(*root), uR"({"laps":[[null,true],{"n":1},"2024-05-01T12:00:00+01:00"]})");
    EXPECT_EQ(root->GetArrayItem(u"laps"_s)->GetStringAt(2)->AsDateTimeOffset(), 60);
}

// The caller keeps its own value. Changing mine to 2 leaves the stored 1 alone, and adding y to
// the appended copy does not show up in mine.
TEST(TJsonValues, StoringTakesACopy)
{
    auto mine = TJsonObject::Create();
    mine->SetNumber(u"x"_s, 1);
    auto array = TJsonArray::Create(1);
    TJson *stored = array->SetJson(0, mine.get());
    EXPECT_NE(stored, mine.get());
    mine->SetNumber(u"x"_s, 2);
    EXPECT_EQ(compact(*array), uR"([{"x":1}])");

    TJson *appended = array->AppendJson(mine.get());
    static_cast<TJsonObject *>(appended)->SetNumber(u"y"_s, 3);
    EXPECT_EQ(compact(*mine), uR"({"x":2})");

    // A value that lies inside the slot it replaces.
    array->SetJson(1, array->GetObjectAt(1));
    // Storing an array in itself puts a copy of its earlier state in the slot, so no cycle arises.
    array->SetJson(0, array.get());
    EXPECT_EQ(compact(*array), uR"([[{"x":1},{"x":2,"y":3}],{"x":2,"y":3}])");

    auto object = TJsonObject::Create();
    object->SetItem(u"a"_s, array.get());
    object->SetJson(u"a"_s, object->GetItem(u"a"_s));
    object->SetMember(u"none"_s, nullptr);
    EXPECT_EQ(object->GetMember(u"none"_s), JsonNull());
    EXPECT_EQ(object->GetItem(u"a"_s)->GetArrayAt(0)->ElementCount(), 2);
}

// The literals are compared by address: parsing and cloning give the one shared value for each.
// Letting go of a TJsonPtr must therefore not destroy a literal, as other trees still point to it.
TEST(TJsonValues, LiteralsAreShared)
{
    const TJsonPtr root = parse(u"[null,false,true]"_s);
    EXPECT_EQ(root->GetAt(0), JsonNull());
    EXPECT_EQ(root->GetAt(1), JsonFalse());
    EXPECT_EQ(root->GetAt(2), JsonTrue());
    EXPECT_EQ(JsonTrue()->Clone().get(), JsonTrue());
    const TJsonPtr lone = parse(u"null"_s);
    EXPECT_EQ(lone.get(), JsonNull());
}

// The call is a plain function pointer, which a lambda without captures converts to, and the texts
// are literals, so a case owns nothing and can be copied freely.
struct KindErrorCase
{
    const char16_t *json;
    void (*call)(const TJson &);
    const char16_t *message;
};

class TJsonKindErrors : public testing::TestWithParam<KindErrorCase>
{
};

// Text that looks like a number is not turned into one, nor a number into text; a wrong kind
// raises an error with a fixed message.
TEST_P(TJsonKindErrors, RaiseWithoutConverting)
{
    const KindErrorCase &c = GetParam();
    const TJsonPtr value = parse(QStringView(c.json).toString());
    EXPECT_EQ(jsonErrorOf([&] { c.call(*value); }), QStringView(c.message).toString());
}

// The wording tells the two levels apart: "required" when the value itself is of the wrong kind,
// "expected" when the element or member fetched from it is. The container is checked first, so
// asking the string "s" for a member complains about the object and not about the number.
INSTANTIATE_TEST_SUITE_P(Calls, TJsonKindErrors,
    testing::Values(
        KindErrorCase {u"12", [](const TJson &v) { v.AsString(); }, u"JSON string required"},
        KindErrorCase {u"\"12\"", [](const TJson &v) { v.AsNumber(); }, u"JSON number required"},
        KindErrorCase {u"null", [](const TJson &v) { v.AsBoolean(); }, u"JSON boolean required"},
        KindErrorCase {u"true", [](const TJson &v) { v.AsNumber(); }, u"JSON number required"},
        KindErrorCase {u"1", [](const TJson &v) { v.AsDateTime(); }, u"JSON date/time required"},
        KindErrorCase {u"{}", [](const TJson &v) { v.GetAt(0); }, u"JSON array required"},
        KindErrorCase {u"[]", [](const TJson &v) { v.GetItem(u"a"_s); }, u"JSON object required"},
        KindErrorCase {
            u"\"s\"", [](const TJson &v) { v.GetNumberItem(u"a"_s); }, u"JSON object required"},
        KindErrorCase {u"[]", [](const TJson &v) { v.GetAt(0); }, u"Incorrect index 0"},
        KindErrorCase {
            u"{\"a\":1}", [](const TJson &v) { v.GetItem(u"b"_s); }, u"Item 'b' not found"},
        KindErrorCase {
            u"{\"a\":1}", [](const TJson &v) { v.GetNullItem(u"a"_s); }, u"Value 'null' expected"},
        KindErrorCase {
            u"{\"a\":1}", [](const TJson &v) { v.GetTrueItem(u"a"_s); }, u"Value 'true' expected"},
        KindErrorCase {
            u"[true]", [](const TJson &v) { v.GetFalseAt(0); }, u"Value 'false' expected"},
        KindErrorCase {u"[1]", [](const TJson &v) { v.GetObjectAt(0); }, u"JSON object expected"},
        KindErrorCase {u"[1]", [](const TJson &v) { v.GetStringAt(0); }, u"JSON string expected"},
        KindErrorCase {u"{\"a\":{}}", [](const TJson &v) { v.GetArrayItem(u"a"_s); },
            u"JSON array expected"}));

// GetMember gives a null pointer for an unknown name, where GetItem raises an error, so callers
// must test its result.
TEST(TJsonValues, MissingMemberAndNegativeCounts)
{
    auto object = TJsonObject::Create();
    EXPECT_EQ(object->GetMember(u"a"_s), nullptr);
    EXPECT_EQ(object->Find(u"a"_s), -1);
    EXPECT_EQ(object->Find(u"A"_s), -1);
    EXPECT_EQ(jsonErrorOf([] { TJsonArray::Create(-1); }), u"Value can't be negative");
    auto array = TJsonArray::Create(2);
    EXPECT_EQ(jsonErrorOf([&] { array->SetElementCount(-1); }), u"Value can't be negative");
    // The count is checked before the member is added, so the object stays empty.
    EXPECT_EQ(jsonErrorOf([&] { object->SetArray(u"a"_s, -3); }), u"Value can't be negative");
    EXPECT_EQ(object->MemberCount(), 0);
}

// The flags choose indentation and tabs, and the last number says how many spaces or tabs make one
// level. Without indentation the number has no effect. Lines end in CR LF on every platform.
TEST(TJsonWriter, IndentedAndCompactLayouts)
{
    const TJsonPtr root = parse(uR"({"a":[1,2]})"_s);
    EXPECT_EQ(root->ToString(true, false, 2), u"{\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ]\r\n}");
    EXPECT_EQ(root->ToString(false, false, 2), uR"({"a":[1,2]})");
    EXPECT_EQ(root->ToString(true, true, 1), u"{\r\n\t\"a\": [\r\n\t\t1,\r\n\t\t2\r\n\t]\r\n}");

    // An empty container still gets a line break between its brackets when indented.
    EXPECT_EQ(TJsonObject::Create()->ToString(true, false, 2), u"{\r\n}");
    const TJsonPtr nested = parse(uR"({"e":[],"o":{}})"_s);
    EXPECT_EQ(
        nested->ToString(true, false, 2), u"{\r\n  \"e\": [\r\n  ],\r\n  \"o\": {\r\n  }\r\n}");
    EXPECT_EQ(parse(u"-2.5"_s)->ToString(true, false, 2), u"-2.5");
}

TEST(TJsonWriter, StringsAndUtf8)
{
    auto array = TJsonArray::Create();
    array->AppendString(QStringView(u"\t\x1F/\u00E9").toString());
    EXPECT_EQ(compact(*array), QStringView(u"[\"\\t\\u001F/\u00E9\"]").toString());
    EXPECT_EQ(array->ToUtf8(), QByteArray("[\"\\t\\u001F/\xC3\xA9\"]"));
}

// The file must hold the same bytes as ToUtf8 with the same layout, with no byte-order mark added.
TEST(TJsonWriter, Utf8FileHoldsExactlyTheText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"object.json"_s);
    const TJsonPtr root = parse(QStringView(u"{\"name\":\"Ren\u00E9\",\"laps\":[1,2]}").toString());
    root->ToUtf8File(path, true, false, 2);
    QFile file(path);
    // Opened without text mode, so that the CR LF line ends are compared as they were written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), root->ToUtf8(true, false, 2));

    // A folder that does not exist is an error for the caller to handle; the write does not fail
    // silently.
    EXPECT_THROW(root->ToUtf8File(folder.filePath(u"missing/folder/x.json"_s)), EJsonFileError);
}

} // namespace
} // namespace vantrel
