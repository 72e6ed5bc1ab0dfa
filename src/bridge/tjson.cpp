/*
 * Implements a JSON value tree: null, false and true as shared literals, numbers and strings as
 * leaves, arrays and objects as owners of their children. A container frees its children when they
 * are replaced, deleted or destroyed with it, and the pointers its getters and setters hand out
 * are borrowed. Values passed in as TJson are copied, so a tree never shares a node with another
 * one except the literals. An empty slot inside a container stands for JSON null. The write
 * methods recurse through the tree into one string builder, and failures are raised as exceptions.
 */
#include "bridge/tjson.h"

#include "bridge/jsontexts.h"

#include <QSaveFile>

#include <utility>

namespace vantrel {

using namespace Qt::StringLiterals;

namespace {

// Slots an object gets on its first append. Later growth doubles the slot count, so an object
// filled from empty goes 16, 32, 64.
constexpr int32_t FirstObjectCapacity = 16;

// Being noreturn, this lets functions with a result type end in a raise without a return
// statement.
[[noreturn]] void raise(const QString &message)
{
    throw EJsonError(message);
}

[[noreturn]] void raiseIndex(int32_t index)
{
    raise(u"Incorrect index "_s + QString::number(index));
}

// Runs before a count is converted to size_t, where a negative number would turn into a huge size.
void checkCount(int32_t count)
{
    if (count < 0)
        raise(u"Value can't be negative"_s);
}

// The typed getters: the value when it is of the kind asked for, else the kind's message.
template<class T>
T *expectKind(TJson *value, bool (TJson::*isKind)() const, const char16_t *message)
{
    // The kind test must come first, since the static_cast below checks nothing at run time.
    if (!(value->*isKind)())
        raise(QString::fromUtf16(message));
    return static_cast<T *>(value);
}

// Each literal has a single instance, so comparing addresses is enough to tell whether the value
// is that literal.
template<class T> T *expectLiteral(TJson *value, T *literal, const char16_t *message)
{
    if (value != literal)
        raise(QString::fromUtf16(message));
    return literal;
}

// Containers may hold a null pointer in a slot, for example after they were created with a count.
// Readers pass slots through here, so callers get the null literal and need no pointer check.
TJson *orNull(TJson *value)
{
    return value ? value : JsonNull();
}

// The result is a deep copy that the caller owns. A null pointer stays null here and is only read
// as JSON null later, through orNull.
TJsonPtr copyOf(const TJson *value)
{
    return value ? value->Clone() : TJsonPtr();
}

// A date/time has no kind of its own in the tree; it is held as a string and parsed again when it
// is asked for.
TJsonPtr dateTimeString(double value, int32_t offset)
{
    return TJsonString::Create(JsonDateTimeText(value, offset));
}

void appendIndent(QString &builder, QChar indentChar, int32_t count)
{
    if (count > 0)
        builder.append(QString(count, indentChar));
}

} // namespace

// The text is kept twice: as a std::string for what() and as the QString that was passed in.
EJsonError::EJsonError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

EJsonFileError::EJsonFileError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

// Lets the owning pointers hold a literal like any other value, because Release leaves literals
// alone.
void TJsonDeleter::operator()(TJson *value) const noexcept
{
    TJson::Release(value);
}

// ---- TJson ----

void TJson::Release(TJson *Value) noexcept
{
    // The literals are function-local statics, so deleting one would be undefined behaviour. Null
    // is accepted too, which lets containers release empty slots without a test.
    if (Value && !Value->IsLiteral())
        delete Value;
}

// The base versions of the index getters raise, so an index call on a value that is not an array
// ends in this message instead of a bad cast. TJsonArray has its own typed versions.
TJson *TJson::GetAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

TJsonNull *TJson::GetNullAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

TJsonFalse *TJson::GetFalseAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

TJsonTrue *TJson::GetTrueAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

TJsonObject *TJson::GetObjectAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

TJsonString *TJson::GetStringAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

TJsonArray *TJson::GetArrayAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

TJsonNumber *TJson::GetNumberAt(int32_t) const
{
    raise(u"JSON array required"_s);
}

// The same arrangement for access by name: the base raises, and TJsonObject supplies the versions
// that look the member up.
TJson *TJson::GetItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

TJsonNull *TJson::GetNullItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

TJsonFalse *TJson::GetFalseItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

TJsonTrue *TJson::GetTrueItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

TJsonObject *TJson::GetObjectItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

TJsonString *TJson::GetStringItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

TJsonArray *TJson::GetArrayItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

TJsonNumber *TJson::GetNumberItem(const QString &) const
{
    raise(u"JSON object required"_s);
}

// The base setters raise for the same reason as the getters and leave the value unchanged.
void TJson::SetAt(int32_t, const TJson *)
{
    raise(u"JSON array required"_s);
}

void TJson::SetItem(const QString &, const TJson *)
{
    raise(u"JSON object required"_s);
}

// A value without children looks the same in both layouts, so only arrays and objects need an
// indented form of their own.
void TJson::WriteIndented(QString &Builder, QChar, int32_t, int32_t) const
{
    WriteCompact(Builder);
}

// From here on, the base conversions raise for a kind that does not supply its own; TJsonString,
// for one, overrides the two date/time conversions.
bool TJson::AsBoolean() const
{
    raise(u"JSON boolean required"_s);
}

double TJson::AsDateTime() const
{
    raise(u"JSON date/time required"_s);
}

int32_t TJson::AsDateTimeOffset() const
{
    raise(u"JSON date/time required"_s);
}

double TJson::AsNumber() const
{
    raise(u"JSON number required"_s);
}

QString TJson::AsString() const
{
    raise(u"JSON string required"_s);
}

QString TJson::ToString(bool PrettyPrint, bool UseTabChar, int32_t TabSize) const
{
    QString builder;
    // Reserves room up front, so that the many small appends of the recursive writers seldom
    // reallocate.
    builder.reserve(65536);
    // The last argument is the starting indent in characters. TabSize counts characters per level
    // for tabs as well, so one tab per level needs a TabSize of 1.
    if (PrettyPrint)
        WriteIndented(builder, UseTabChar ? u'\t' : u' ', TabSize, 0);
    else
        WriteCompact(builder);
    return builder;
}

QByteArray TJson::ToUtf8(bool PrettyPrint, bool UseTabChar, int32_t TabSize) const
{
    return ToString(PrettyPrint, UseTabChar, TabSize).toUtf8();
}

void TJson::ToUtf8File(
    const QString &FileName, bool PrettyPrint, bool UseTabChar, int32_t TabSize) const
{
    const QByteArray bytes = ToUtf8(PrettyPrint, UseTabChar, TabSize);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // before that leaves an existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EJsonFileError(file.errorString());
    // A short write counts as a failure too. The error text is taken before cancelWriting, so that
    // later calls on the file cannot change it.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw EJsonFileError(error);
    }
    // Data still buffered may fail to reach the disk only here, so the result of commit has to be
    // checked as well.
    if (!file.commit())
        throw EJsonFileError(file.errorString());
}

// ---- literals ----

TJsonNull *JsonNull()
{
    // Created on first use, which C++ makes thread-safe, and the same address for the whole run.
    // expectLiteral relies on that address being unique.
    static TJsonNull instance;
    return &instance;
}

TJsonFalse *JsonFalse()
{
    static TJsonFalse instance;
    return &instance;
}

TJsonTrue *JsonTrue()
{
    static TJsonTrue instance;
    return &instance;
}

// Cloning a literal gives the shared instance again, so a copied tree still passes the address
// comparison. The owning pointer is harmless, since its deleter skips literals.
TJsonPtr TJsonNull::Clone() const
{
    return TJsonPtr(JsonNull());
}

void TJsonNull::WriteCompact(QString &Builder) const
{
    Builder.append(u"null");
}

TJsonPtr TJsonFalse::Clone() const
{
    return TJsonPtr(JsonFalse());
}

void TJsonFalse::WriteCompact(QString &Builder) const
{
    Builder.append(u"false");
}

TJsonPtr TJsonTrue::Clone() const
{
    return TJsonPtr(JsonTrue());
}

void TJsonTrue::WriteCompact(QString &Builder) const
{
    Builder.append(u"true");
}

// ---- leaves ----

TJsonOwner<TJsonNumber> TJsonNumber::Create(double Value)
{
    return TJsonOwner<TJsonNumber>(new TJsonNumber(Value));
}

TJsonPtr TJsonNumber::Clone() const
{
    return Create(m_value);
}

void TJsonNumber::WriteCompact(QString &Builder) const
{
    AppendJsonNumber(Builder, m_value);
}

TJsonOwner<TJsonString> TJsonString::Create(const QString &Value)
{
    return TJsonOwner<TJsonString>(new TJsonString(Value));
}

TJsonPtr TJsonString::Clone() const
{
    return Create(m_value);
}

void TJsonString::WriteCompact(QString &Builder) const
{
    AppendJsonQuoted(Builder, m_value);
}

// The lenient reading: text that is not a date/time gives 0, which cannot be told from a real
// value of 0. IsDateTime tells the two apart, and AsDateTime raises instead. The text is parsed
// anew on each call.
double TJsonString::DateTime() const
{
    const auto parsed = ParseJsonDateTime(m_value);
    return parsed ? parsed->dateTime : 0;
}

// Gives 0 for unreadable text, the same result as for a real offset of 0.
int32_t TJsonString::DateTimeOffset() const
{
    const auto parsed = ParseJsonDateTime(m_value);
    return parsed ? parsed->offset : 0;
}

double TJsonString::AsDateTime() const
{
    const auto parsed = ParseJsonDateTime(m_value);
    if (!parsed)
        raise(u"JSON date/time required"_s);
    return parsed->dateTime;
}

int32_t TJsonString::AsDateTimeOffset() const
{
    const auto parsed = ParseJsonDateTime(m_value);
    if (!parsed)
        raise(u"JSON date/time required"_s);
    return parsed->offset;
}

bool TJsonString::IsDateTime() const
{
    return ParseJsonDateTime(m_value).has_value();
}

// ---- TJsonArray ----

TJsonArray::TJsonArray(int32_t ElementCount)
{
    // Checked first, because the conversion to size_t below would turn -1 into the largest size.
    // The new slots are null and read as JSON null until they are set.
    checkCount(ElementCount);
    m_elements.resize(size_t(ElementCount), nullptr);
}

TJsonOwner<TJsonArray> TJsonArray::Create(int32_t ElementCount)
{
    return TJsonOwner<TJsonArray>(new TJsonArray(ElementCount));
}

TJsonArray::~TJsonArray()
{
    SetElementCount(0);
}

void TJsonArray::SetElementCount(int32_t ElementCount)
{
    checkCount(ElementCount);
    // Shrinking releases the dropped elements from the back, and each slot goes right after its
    // element, so no slot is left pointing at freed memory. Going from 5 to 3 frees elements 4 and
    // 3.
    while (m_elements.size() > size_t(ElementCount)) {
        Release(m_elements.back());
        m_elements.pop_back();
    }
    // Has an effect only when growing; the added slots are null pointers and read as JSON null.
    m_elements.resize(size_t(ElementCount), nullptr);
}

void TJsonArray::checkIndex(int32_t Index) const
{
    if (Index < 0 || Index >= ElementCount())
        raiseIndex(Index);
}

// The pointer stays owned by the array and is valid until that element is replaced or deleted. It
// is never null, since an empty slot comes back as the null literal.
TJson *TJsonArray::GetElement(int32_t Index) const
{
    checkIndex(Index);
    return orNull(m_elements[size_t(Index)]);
}

TJsonNull *TJsonArray::GetNullAt(int32_t Index) const
{
    return expectLiteral(GetElement(Index), JsonNull(), u"Value 'null' expected");
}

TJsonFalse *TJsonArray::GetFalseAt(int32_t Index) const
{
    return expectLiteral(GetElement(Index), JsonFalse(), u"Value 'false' expected");
}

TJsonTrue *TJsonArray::GetTrueAt(int32_t Index) const
{
    return expectLiteral(GetElement(Index), JsonTrue(), u"Value 'true' expected");
}

// The index is checked first by GetElement, then the kind, so a bad index and a wrong kind give
// different messages. The other typed getters work in the same order.
TJsonObject *TJsonArray::GetObjectAt(int32_t Index) const
{
    return expectKind<TJsonObject>(GetElement(Index), &TJson::IsObject, u"JSON object expected");
}

TJsonString *TJsonArray::GetStringAt(int32_t Index) const
{
    return expectKind<TJsonString>(GetElement(Index), &TJson::IsString, u"JSON string expected");
}

TJsonArray *TJsonArray::GetArrayAt(int32_t Index) const
{
    return expectKind<TJsonArray>(GetElement(Index), &TJson::IsArray, u"JSON array expected");
}

TJsonNumber *TJsonArray::GetNumberAt(int32_t Index) const
{
    return expectKind<TJsonNumber>(GetElement(Index), &TJson::IsNumber, u"JSON number expected");
}

TJsonPtr TJsonArray::Clone() const
{
    // Created at full size so that each copy goes straight into its slot. If a clone throws
    // midway, the owner frees the elements already copied, and the remaining null slots do no
    // harm.
    auto copy = Create(ElementCount());
    for (size_t i = 0; i < m_elements.size(); ++i)
        copy->m_elements[i] = orNull(m_elements[i])->Clone().release();
    return copy;
}

void TJsonArray::WriteCompact(QString &Builder) const
{
    Builder.append(u'[');
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (i > 0)
            Builder.append(u',');
        orNull(m_elements[i])->WriteCompact(Builder);
    }
    Builder.append(u']');
}

void TJsonArray::WriteIndented(
    QString &Builder, QChar IndentChar, int32_t TabSize, int32_t Level) const
{
    // Level is an indent width in characters, not a nesting depth. With a TabSize of 4 the
    // elements of the outermost array stand at 4, those of an array inside it at 8, and each
    // closing bracket returns to its own Level.
    const int32_t inner = Level + TabSize;
    Builder.append(u"[\r\n");
    for (size_t i = 0; i < m_elements.size(); ++i) {
        appendIndent(Builder, IndentChar, inner);
        orNull(m_elements[i])->WriteIndented(Builder, IndentChar, TabSize, inner);
        // The comma goes before the line break and is left out after the last element. An empty
        // array still takes two lines, the opening and the closing bracket.
        if (i + 1 < m_elements.size())
            Builder.append(u',');
        Builder.append(u"\r\n");
    }
    appendIndent(Builder, IndentChar, Level);
    Builder.append(u']');
}

// The new value is made before anything changes, so a failure leaves the array as it was.
TJson *TJsonArray::put(int32_t Index, TJsonPtr Value)
{
    // Index is not checked here; callers run checkIndex first. The slot is emptied before the old
    // element is released and takes over ownership only at the end.
    TJson *&slot = m_elements[size_t(Index)];
    Release(std::exchange(slot, nullptr));
    slot = Value.release();
    return slot;
}

TJson *TJsonArray::insert(int32_t Index, TJsonPtr Value)
{
    // Index may equal the element count, which appends; checkIndex would refuse that, so the range
    // is tested here. With 3 elements, 0 to 3 are accepted.
    if (Index < 0 || Index > ElementCount())
        raiseIndex(Index);
    // Value keeps ownership while the vector may still throw on reallocation and lets go only once
    // the pointer is stored. Otherwise a failed insert would leak the new element.
    m_elements.insert(m_elements.begin() + Index, Value.get());
    return Value.release();
}

TJson *TJsonArray::append(TJsonPtr Value)
{
    // As in insert, the owner releases the pointer only after push_back has succeeded.
    m_elements.push_back(Value.get());
    return Value.release();
}

void TJsonArray::SetNull(int32_t Index)
{
    checkIndex(Index);
    put(Index, TJsonPtr(JsonNull()));
}

void TJsonArray::SetFalse(int32_t Index)
{
    checkIndex(Index);
    put(Index, TJsonPtr(JsonFalse()));
}

void TJsonArray::SetTrue(int32_t Index)
{
    checkIndex(Index);
    put(Index, TJsonPtr(JsonTrue()));
}

void TJsonArray::SetNumber(int32_t Index, double Value)
{
    checkIndex(Index);
    put(Index, TJsonNumber::Create(Value));
}

void TJsonArray::SetString(int32_t Index, const QString &Value)
{
    checkIndex(Index);
    put(Index, TJsonString::Create(Value));
}

void TJsonArray::SetDateTime(int32_t Index, double Value, int32_t Offset)
{
    checkIndex(Index);
    put(Index, dateTimeString(Value, Offset));
}

// The result is the new element inside the array, ready to be filled. A negative ElementCount
// raises while the new array is being made, before the old element is touched.
TJsonArray *TJsonArray::SetArray(int32_t Index, int32_t ElementCount)
{
    checkIndex(Index);
    return static_cast<TJsonArray *>(put(Index, Create(ElementCount)));
}

TJsonObject *TJsonArray::SetObject(int32_t Index)
{
    checkIndex(Index);
    return static_cast<TJsonObject *>(put(Index, TJsonObject::Create()));
}

// Returns the stored copy, not Value, so later changes to Value do not reach the array. A null
// Value empties the slot and returns null, though reading the slot then gives the null literal.
TJson *TJsonArray::SetJson(int32_t Index, const TJson *Value)
{
    checkIndex(Index);
    // Copied before the old element goes: Value may be that element or lie inside it.
    return put(Index, copyOf(Value));
}

void TJsonArray::AppendNull()
{
    append(TJsonPtr(JsonNull()));
}

void TJsonArray::AppendFalse()
{
    append(TJsonPtr(JsonFalse()));
}

void TJsonArray::AppendTrue()
{
    append(TJsonPtr(JsonTrue()));
}

void TJsonArray::AppendNumber(double Value)
{
    append(TJsonNumber::Create(Value));
}

void TJsonArray::AppendString(const QString &Value)
{
    append(TJsonString::Create(Value));
}

void TJsonArray::AppendDateTime(double Value, int32_t Offset)
{
    append(dateTimeString(Value, Offset));
}

TJsonArray *TJsonArray::AppendArray(int32_t ElementCount)
{
    return static_cast<TJsonArray *>(append(Create(ElementCount)));
}

TJsonObject *TJsonArray::AppendObject()
{
    return static_cast<TJsonObject *>(append(TJsonObject::Create()));
}

// The copy is complete before the array grows, so Value may be an element of this array or the
// array itself.
TJson *TJsonArray::AppendJson(const TJson *Value)
{
    return append(copyOf(Value));
}

void TJsonArray::InsertNull(int32_t Index)
{
    insert(Index, TJsonPtr(JsonNull()));
}

void TJsonArray::InsertFalse(int32_t Index)
{
    insert(Index, TJsonPtr(JsonFalse()));
}

void TJsonArray::InsertTrue(int32_t Index)
{
    insert(Index, TJsonPtr(JsonTrue()));
}

void TJsonArray::InsertNumber(int32_t Index, double Value)
{
    insert(Index, TJsonNumber::Create(Value));
}

void TJsonArray::InsertString(int32_t Index, const QString &Value)
{
    insert(Index, TJsonString::Create(Value));
}

void TJsonArray::InsertDateTime(int32_t Index, double Value, int32_t Offset)
{
    insert(Index, dateTimeString(Value, Offset));
}

TJsonArray *TJsonArray::InsertArray(int32_t Index, int32_t ElementCount)
{
    return static_cast<TJsonArray *>(insert(Index, Create(ElementCount)));
}

TJsonObject *TJsonArray::InsertObject(int32_t Index)
{
    return static_cast<TJsonObject *>(insert(Index, TJsonObject::Create()));
}

// Elements from Index on move up by one. The copy is made before insert checks the index; when
// that raises, the owner frees the unused copy.
TJson *TJsonArray::InsertJson(int32_t Index, const TJson *Value)
{
    return insert(Index, copyOf(Value));
}

// Later elements move down by one, so a loop that deletes while it walks should run from the end.
void TJsonArray::Delete(int32_t Index)
{
    checkIndex(Index);
    Release(m_elements[size_t(Index)]);
    m_elements.erase(m_elements.begin() + Index);
}

void TJsonArray::Swap(int32_t Index1, int32_t Index2)
{
    checkIndex(Index1);
    checkIndex(Index2);
    // Only the pointers change places, so nothing is copied and element pointers obtained earlier
    // stay valid. Equal indexes change nothing.
    std::swap(m_elements[size_t(Index1)], m_elements[size_t(Index2)]);
}

// ---- TJsonObject ----

TJsonOwner<TJsonObject> TJsonObject::Create()
{
    return TJsonOwner<TJsonObject>(new TJsonObject);
}

TJsonObject::~TJsonObject()
{
    DeleteAll();
}

// Tests against the member count, not the vector's size: slots past the count are spare capacity
// and hold no member.
void TJsonObject::checkIndex(int32_t Index) const
{
    if (Index < 0 || Index >= m_memberCount)
        raiseIndex(Index);
}

int32_t TJsonObject::Find(const QString &Name) const
{
    // Searches from the end, so among equal names the last one wins: with members a, b, a the name
    // "a" gives 2. The comparison is case-sensitive and the cost grows with the number of members.
    for (int32_t i = m_memberCount - 1; i >= 0; --i) {
        if (m_members[size_t(i)].FName == Name)
            return i;
    }
    return -1;
}

TJson *TJsonObject::GetMember(const QString &Name) const
{
    const int32_t index = Find(Name);
    // A null pointer means that the member is absent; a member that holds JSON null returns the
    // null literal. GetItem raises for an absent name instead.
    return index < 0 ? nullptr : orNull(m_members[size_t(index)].FValue);
}

const QString &TJsonObject::GetMemberName(int32_t Index) const
{
    checkIndex(Index);
    return m_members[size_t(Index)].FName;
}

// Other members are not checked for the same name. After a rename to a name already in use,
// lookups by name reach only the one with the higher index.
void TJsonObject::SetMemberName(int32_t Index, const QString &Value)
{
    checkIndex(Index);
    m_members[size_t(Index)].FName = Value;
}

TJson *TJsonObject::GetMemberValue(int32_t Index) const
{
    checkIndex(Index);
    return orNull(m_members[size_t(Index)].FValue);
}

void TJsonObject::SetMemberValue(int32_t Index, const TJson *Value)
{
    checkIndex(Index);
    // The copy is made first, because Value may be the old value or lie inside it, and because a
    // failed copy then leaves the member unchanged.
    TJsonPtr copy = copyOf(Value);
    TJson *&slot = m_members[size_t(Index)].FValue;
    Release(std::exchange(slot, nullptr));
    slot = copy.release();
}

TJson *TJsonObject::GetItem(const QString &Name) const
{
    const int32_t index = Find(Name);
    if (index < 0)
        raise(u"Item '"_s + Name + u"' not found"_s);
    return orNull(m_members[size_t(index)].FValue);
}

TJsonNull *TJsonObject::GetNullItem(const QString &Name) const
{
    return expectLiteral(GetItem(Name), JsonNull(), u"Value 'null' expected");
}

TJsonFalse *TJsonObject::GetFalseItem(const QString &Name) const
{
    return expectLiteral(GetItem(Name), JsonFalse(), u"Value 'false' expected");
}

TJsonTrue *TJsonObject::GetTrueItem(const QString &Name) const
{
    return expectLiteral(GetItem(Name), JsonTrue(), u"Value 'true' expected");
}

TJsonObject *TJsonObject::GetObjectItem(const QString &Name) const
{
    return expectKind<TJsonObject>(GetItem(Name), &TJson::IsObject, u"JSON object expected");
}

TJsonString *TJsonObject::GetStringItem(const QString &Name) const
{
    return expectKind<TJsonString>(GetItem(Name), &TJson::IsString, u"JSON string expected");
}

TJsonArray *TJsonObject::GetArrayItem(const QString &Name) const
{
    return expectKind<TJsonArray>(GetItem(Name), &TJson::IsArray, u"JSON array expected");
}

TJsonNumber *TJsonObject::GetNumberItem(const QString &Name) const
{
    return expectKind<TJsonNumber>(GetItem(Name), &TJson::IsNumber, u"JSON number expected");
}

TJsonPtr TJsonObject::Clone() const
{
    auto copy = Create();
    for (int32_t i = 0; i < m_memberCount; ++i) {
        const TJsonMember &member = m_members[size_t(i)];
        // Uses append and not store: there is no search per member, and order and duplicate names
        // carry over exactly.
        copy->append(member.FName, orNull(member.FValue)->Clone());
    }
    return copy;
}

void TJsonObject::WriteCompact(QString &Builder) const
{
    Builder.append(u'{');
    for (int32_t i = 0; i < m_memberCount; ++i) {
        const TJsonMember &member = m_members[size_t(i)];
        if (i > 0)
            Builder.append(u',');
        AppendJsonQuoted(Builder, member.FName);
        Builder.append(u':');
        orNull(member.FValue)->WriteCompact(Builder);
    }
    Builder.append(u'}');
}

void TJsonObject::WriteIndented(
    QString &Builder, QChar IndentChar, int32_t TabSize, int32_t Level) const
{
    // Follows the same indent arithmetic as the array writer; a nested value starts on the line of
    // its name and gets the inner width as its Level.
    const int32_t inner = Level + TabSize;
    Builder.append(u"{\r\n");
    for (int32_t i = 0; i < m_memberCount; ++i) {
        const TJsonMember &member = m_members[size_t(i)];
        appendIndent(Builder, IndentChar, inner);
        AppendJsonQuoted(Builder, member.FName);
        Builder.append(u": ");
        orNull(member.FValue)->WriteIndented(Builder, IndentChar, TabSize, inner);
        if (i + 1 < m_memberCount)
            Builder.append(u',');
        Builder.append(u"\r\n");
    }
    appendIndent(Builder, IndentChar, Level);
    Builder.append(u'}');
}

void TJsonObject::append(const QString &Name, TJsonPtr Value)
{
    // The vector is grown only when all its slots are in use. An object that was trimmed to 7
    // slots by Delete grows to 14 here.
    if (size_t(m_memberCount) == m_members.size())
        m_members.resize(m_members.empty() ? FirstObjectCapacity : m_members.size() * 2);
    TJsonMember &member = m_members[size_t(m_memberCount)];
    member.FName = Name;
    // Ownership passes only after the resize and the name assignment, the steps that may throw.
    // The count goes up last, so a half-filled slot is never seen as a member.
    member.FValue = Value.release();
    ++m_memberCount;
}

TJson *TJsonObject::store(const QString &Name, TJsonPtr Value)
{
    // Replaces the value in place if the name exists, keeping its index, and else appends. With
    // duplicate names only the last one is replaced.
    const int32_t index = Find(Name);
    if (index < 0) {
        // Taken before the move, since Value no longer holds the pointer after append.
        TJson *stored = Value.get();
        append(Name, std::move(Value));
        return stored;
    }
    TJsonMember &member = m_members[size_t(index)];
    Release(std::exchange(member.FValue, nullptr));
    member.FName = Name;
    member.FValue = Value.release();
    return member.FValue;
}

void TJsonObject::SetNull(const QString &Name)
{
    store(Name, TJsonPtr(JsonNull()));
}

void TJsonObject::SetFalse(const QString &Name)
{
    store(Name, TJsonPtr(JsonFalse()));
}

void TJsonObject::SetTrue(const QString &Name)
{
    store(Name, TJsonPtr(JsonTrue()));
}

void TJsonObject::SetNumber(const QString &Name, double Value)
{
    store(Name, TJsonNumber::Create(Value));
}

void TJsonObject::SetString(const QString &Name, const QString &Value)
{
    store(Name, TJsonString::Create(Value));
}

void TJsonObject::SetDateTime(const QString &Name, double Value, int32_t Offset)
{
    store(Name, dateTimeString(Value, Offset));
}

TJsonArray *TJsonObject::SetArray(const QString &Name, int32_t ElementCount)
{
    return static_cast<TJsonArray *>(store(Name, TJsonArray::Create(ElementCount)));
}

TJsonObject *TJsonObject::SetObject(const QString &Name)
{
    return static_cast<TJsonObject *>(store(Name, Create()));
}

// Value stays the caller's and the stored copy is returned. A null Value gives a member that reads
// as JSON null, while the call itself returns null.
TJson *TJsonObject::SetJson(const QString &Name, const TJson *Value)
{
    // Copied before the old value goes: Value may be that value or lie inside it.
    return store(Name, copyOf(Value));
}

void TJsonObject::Delete(int32_t Index)
{
    checkIndex(Index);
    TJsonMember &member = m_members[size_t(Index)];
    Release(std::exchange(member.FValue, nullptr));
    member.FName.clear();
    // The count drops first, so it is now the index of the former last member, which the next step
    // uses.
    --m_memberCount;
    if (Index < m_memberCount) {
        // The last member fills the gap, so nothing else has to shift but the order changes:
        // deleting index 0 of a, b, c leaves c, b. The vacated slot is reset, so the moved value
        // has just one owner. Deleting the last member skips this.
        member = std::exchange(m_members[size_t(m_memberCount)], TJsonMember());
    }
    // Gives memory back once less than half of the slots are in use. With 16 slots, going down to
    // 8 members keeps them all, and going down to 7 trims the vector to exactly 7.
    if (2 * size_t(m_memberCount) < m_members.size()) {
        m_members.resize(size_t(m_memberCount));
        m_members.shrink_to_fit();
    }
}

void TJsonObject::Delete(const QString &Name)
{
    // An absent name is ignored, unlike a bad index, which raises. With duplicate names only the
    // last one goes, and an earlier one becomes visible to lookups.
    const int32_t index = Find(Name);
    if (index >= 0)
        Delete(index);
}

void TJsonObject::DeleteAll()
{
    // Only the slots below the count hold values, so the spare ones need no release. The object
    // can be filled again afterwards and then starts from the first capacity.
    for (int32_t i = m_memberCount - 1; i >= 0; --i) {
        TJsonMember &member = m_members[size_t(i)];
        Release(std::exchange(member.FValue, nullptr));
        member.FName.clear();
    }
    m_members.clear();
    m_members.shrink_to_fit();
    m_memberCount = 0;
}

} // namespace vantrel
