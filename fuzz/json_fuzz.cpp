// The bridge's JSON parser over arbitrary bytes, the way each bridge object arrives. A text that
// parses is written back (compact and indented) and parsed again: the second tree must have the
// shape, names, strings and literals of the first, and a copy must write the same text. Only a
// tree holding an infinity is let off, as the writer gives it as INF, which is no JSON.

#include "bridge/tjson.h"
#include "bridge/tjsonparser.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vantrel;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool holdsInfinity(const TJson &value)
{
    if (value.IsNumber())
        return std::isinf(value.AsNumber());
    if (value.IsArray()) {
        const auto &array = static_cast<const TJsonArray &>(value);
        for (int32_t i = 0; i < array.ElementCount(); ++i) {
            if (holdsInfinity(*array.GetElement(i)))
                return true;
        }
    }
    if (value.IsObject()) {
        const auto &object = static_cast<const TJsonObject &>(value);
        for (int32_t i = 0; i < object.MemberCount(); ++i) {
            if (holdsInfinity(*object.GetMemberValue(i)))
                return true;
        }
    }
    return false;
}

// Numbers are compared by kind only: their text keeps 15 significant digits.
bool sameShape(const TJson &a, const TJson &b)
{
    if (a.IsArray() != b.IsArray() || a.IsObject() != b.IsObject() || a.IsNumber() != b.IsNumber()
        || a.IsString() != b.IsString() || a.IsLiteral() != b.IsLiteral())
        return false;
    if (a.IsLiteral())
        return &a == &b;
    if (a.IsString())
        return a.AsString() == b.AsString();
    if (a.IsArray()) {
        const auto &x = static_cast<const TJsonArray &>(a);
        const auto &y = static_cast<const TJsonArray &>(b);
        if (x.ElementCount() != y.ElementCount())
            return false;
        for (int32_t i = 0; i < x.ElementCount(); ++i) {
            if (!sameShape(*x.GetElement(i), *y.GetElement(i)))
                return false;
        }
    }
    if (a.IsObject()) {
        const auto &x = static_cast<const TJsonObject &>(a);
        const auto &y = static_cast<const TJsonObject &>(b);
        if (x.MemberCount() != y.MemberCount())
            return false;
        for (int32_t i = 0; i < x.MemberCount(); ++i) {
            if (x.GetMemberName(i) != y.GetMemberName(i)
                || !sameShape(*x.GetMemberValue(i), *y.GetMemberValue(i)))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TJsonParser parser;
    TJsonPtr first;
    try {
        first = parser.ParseUtf8(bytes);
    } catch (const EJsonError &) {
        return 0;
    }
    if (!first)
        fail("a parse returned no value");

    const QString compact = first->ToString(false, false, 0);
    const QString indented = first->ToString(true, false, 2);
    if (first->Clone()->ToString(false, false, 0) != compact)
        fail("a copy writes a different text");
    if (holdsInfinity(*first))
        return 0;
    for (const QString *text : {&compact, &indented}) {
        TJsonPtr second;
        try {
            second = parser.Parse(*text);
        } catch (const EJsonError &error) {
            std::fprintf(stderr, "%s\n", error.what());
            fail("the written text does not parse");
        }
        if (!sameShape(*first, *second))
            fail("the written text parses to another shape");
    }
    return 0;
}
