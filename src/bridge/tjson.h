#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// The bridge's JSON document model: a tree of values that owns its children, with typed access,
// editing, deep copies and a writer. Every bridge object is parsed into one tree (TJsonParser),
// read by its handler and released in the thread that parsed it; a tree is used by one thread at
// a time. The three literals (JsonNull, JsonFalse, JsonTrue) are shared, immutable instances
// that any thread may read.

namespace vantrel {

class TJsonNull;
class TJsonFalse;
class TJsonTrue;
class TJsonNumber;
class TJsonString;
class TJsonArray;
class TJsonObject;
class TJsonParser;

// Every misuse of a value and every parse error.
class EJsonError : public std::runtime_error
{
public:
    explicit EJsonError(const QString &message);
    // The text as raised; what() holds it in UTF-8, which has no place for a lone surrogate.
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A file that cannot be created, opened, read or written.
class EJsonFileError : public std::runtime_error
{
public:
    explicit EJsonFileError(const QString &message);
};

class TJson;

// Releases a value the way a container releases its children: the shared literals stay.
struct TJsonDeleter
{
    void operator()(TJson *value) const noexcept;
};

template<class T> using TJsonOwner = std::unique_ptr<T, TJsonDeleter>;
using TJsonPtr = TJsonOwner<TJson>;

// The abstract value. Values live on the heap and are released through TJsonDeleter (or by the
// container that owns them), never deleted directly. Operations that return a child return the
// shared null in place of an absent one; the child stays owned by its container.
class TJson
{
public:
    TJson(const TJson &) = delete;
    TJson &operator=(const TJson &) = delete;

    // A deep copy: literals give their shared instance, absent children become the shared null.
    virtual TJsonPtr Clone() const = 0;

    virtual TJson *GetAt(int32_t Index) const;
    virtual TJsonNull *GetNullAt(int32_t Index) const;
    virtual TJsonFalse *GetFalseAt(int32_t Index) const;
    virtual TJsonTrue *GetTrueAt(int32_t Index) const;
    virtual TJsonObject *GetObjectAt(int32_t Index) const;
    virtual TJsonString *GetStringAt(int32_t Index) const;
    virtual TJsonArray *GetArrayAt(int32_t Index) const;
    virtual TJsonNumber *GetNumberAt(int32_t Index) const;

    virtual TJson *GetItem(const QString &Name) const;
    virtual TJsonNull *GetNullItem(const QString &Name) const;
    virtual TJsonFalse *GetFalseItem(const QString &Name) const;
    virtual TJsonTrue *GetTrueItem(const QString &Name) const;
    virtual TJsonObject *GetObjectItem(const QString &Name) const;
    virtual TJsonString *GetStringItem(const QString &Name) const;
    virtual TJsonArray *GetArrayItem(const QString &Name) const;
    virtual TJsonNumber *GetNumberItem(const QString &Name) const;

    // Store a copy of Value (an absent one when Value is null).
    virtual void SetAt(int32_t Index, const TJson *Value);
    virtual void SetItem(const QString &Name, const TJson *Value);

    virtual void WriteCompact(QString &Builder) const = 0;
    // Level: the indent characters in front of the line on which the value starts.
    virtual void WriteIndented(
        QString &Builder, QChar IndentChar, int32_t TabSize, int32_t Level) const;

    virtual bool AsBoolean() const;
    virtual double AsDateTime() const;
    virtual int32_t AsDateTimeOffset() const;
    virtual double AsNumber() const;
    virtual QString AsString() const;

    virtual bool IsArray() const { return false; }
    virtual bool IsBoolean() const { return false; }
    virtual bool IsDateTime() const { return false; }
    virtual bool IsLiteral() const { return false; }
    virtual bool IsNull() const { return false; }
    virtual bool IsNumber() const { return false; }
    virtual bool IsObject() const { return false; }
    virtual bool IsString() const { return false; }

    // The JSON text: compact, or indented by TabSize blanks (or TABs) per level with CR LF line
    // breaks and no break after the last line. Numbers always use "." as decimal separator.
    QString ToString(bool PrettyPrint = false, bool UseTabChar = false, int32_t TabSize = 2) const;
    // The same text as UTF-8, without a byte-order mark.
    QByteArray ToUtf8(bool PrettyPrint = false, bool UseTabChar = false, int32_t TabSize = 2) const;
    // Writes exactly the bytes of ToUtf8; the old file stays until the new one is complete.
    // Throws EJsonFileError when the file cannot be written.
    void ToUtf8File(const QString &FileName, bool PrettyPrint = false, bool UseTabChar = false,
        int32_t TabSize = 2) const;

    // Releases a child or a root; the shared literals and absent values are left alone.
    static void Release(TJson *Value) noexcept;

protected:
    TJson() = default;
    virtual ~TJson() = default;
};

// The shared instances. They exist before any value and outlive every tree.
TJsonNull *JsonNull();
TJsonFalse *JsonFalse();
TJsonTrue *JsonTrue();

class TJsonLiteral : public TJson
{
public:
    bool IsLiteral() const override { return true; }

protected:
    TJsonLiteral() = default;
};

class TJsonNull final : public TJsonLiteral
{
public:
    TJsonPtr Clone() const override;
    void WriteCompact(QString &Builder) const override;
    bool IsNull() const override { return true; }

private:
    TJsonNull() = default;
    friend TJsonNull *JsonNull();
};

class TJsonFalse final : public TJsonLiteral
{
public:
    TJsonPtr Clone() const override;
    void WriteCompact(QString &Builder) const override;
    bool AsBoolean() const override { return false; }
    bool IsBoolean() const override { return true; }

private:
    TJsonFalse() = default;
    friend TJsonFalse *JsonFalse();
};

class TJsonTrue final : public TJsonLiteral
{
public:
    TJsonPtr Clone() const override;
    void WriteCompact(QString &Builder) const override;
    bool AsBoolean() const override { return true; }
    bool IsBoolean() const override { return true; }

private:
    TJsonTrue() = default;
    friend TJsonTrue *JsonTrue();
};

class TJsonNumber final : public TJson
{
public:
    explicit TJsonNumber(double Value)
        : m_value(Value)
    { }
    static TJsonOwner<TJsonNumber> Create(double Value);

    double Value() const { return m_value; }

    TJsonPtr Clone() const override;
    void WriteCompact(QString &Builder) const override;
    double AsNumber() const override { return m_value; }
    bool IsNumber() const override { return true; }

private:
    double m_value;
};

class TJsonString final : public TJson
{
public:
    explicit TJsonString(QString Value)
        : m_value(std::move(Value))
    { }
    static TJsonOwner<TJsonString> Create(const QString &Value);

    const QString &Value() const { return m_value; }
    // The date-time and offset of a date/time text; 0 for any other text.
    double DateTime() const;
    int32_t DateTimeOffset() const;

    TJsonPtr Clone() const override;
    void WriteCompact(QString &Builder) const override;
    double AsDateTime() const override;
    int32_t AsDateTimeOffset() const override;
    QString AsString() const override { return m_value; }
    bool IsDateTime() const override;
    bool IsString() const override { return true; }

private:
    QString m_value;
};

// An array. Index checks come before any change: a call that fails leaves the array as it was.
class TJsonArray final : public TJson
{
public:
    // ElementCount absent elements; a negative count throws.
    explicit TJsonArray(int32_t ElementCount = 0);
    static TJsonOwner<TJsonArray> Create(int32_t ElementCount = 0);

    int32_t ElementCount() const { return int32_t(m_elements.size()); }
    // Releases the elements beyond the new count (last first); new places are absent.
    void SetElementCount(int32_t ElementCount);

    TJson *GetElement(int32_t Index) const;
    void SetElement(int32_t Index, const TJson *Element) { SetJson(Index, Element); }

    TJsonPtr Clone() const override;
    TJson *GetAt(int32_t Index) const override { return GetElement(Index); }
    TJsonNull *GetNullAt(int32_t Index) const override;
    TJsonFalse *GetFalseAt(int32_t Index) const override;
    TJsonTrue *GetTrueAt(int32_t Index) const override;
    TJsonObject *GetObjectAt(int32_t Index) const override;
    TJsonString *GetStringAt(int32_t Index) const override;
    TJsonArray *GetArrayAt(int32_t Index) const override;
    TJsonNumber *GetNumberAt(int32_t Index) const override;
    void SetAt(int32_t Index, const TJson *Value) override { SetJson(Index, Value); }
    void WriteCompact(QString &Builder) const override;
    void WriteIndented(
        QString &Builder, QChar IndentChar, int32_t TabSize, int32_t Level) const override;
    bool IsArray() const override { return true; }

    // Each replaces (and releases) the element at a valid Index.
    void SetNull(int32_t Index);
    void SetFalse(int32_t Index);
    void SetTrue(int32_t Index);
    void SetNumber(int32_t Index, double Value);
    void SetString(int32_t Index, const QString &Value);
    // Stores the date/time text of Value with Offset (minutes east of UTC) appended, not applied.
    void SetDateTime(int32_t Index, double Value, int32_t Offset);
    TJsonArray *SetArray(int32_t Index, int32_t ElementCount);
    TJsonObject *SetObject(int32_t Index);
    TJson *SetJson(int32_t Index, const TJson *Value);

    void AppendNull();
    void AppendFalse();
    void AppendTrue();
    void AppendNumber(double Value);
    void AppendString(const QString &Value);
    void AppendDateTime(double Value, int32_t Offset);
    TJsonArray *AppendArray(int32_t ElementCount);
    TJsonObject *AppendObject();
    TJson *AppendJson(const TJson *Value);

    // Index may also equal ElementCount, which appends.
    void InsertNull(int32_t Index);
    void InsertFalse(int32_t Index);
    void InsertTrue(int32_t Index);
    void InsertNumber(int32_t Index, double Value);
    void InsertString(int32_t Index, const QString &Value);
    void InsertDateTime(int32_t Index, double Value, int32_t Offset);
    TJsonArray *InsertArray(int32_t Index, int32_t ElementCount);
    TJsonObject *InsertObject(int32_t Index);
    TJson *InsertJson(int32_t Index, const TJson *Value);

    void Delete(int32_t Index);
    void Swap(int32_t Index1, int32_t Index2);

protected:
    ~TJsonArray() override;

private:
    friend class TJsonParser;
    void checkIndex(int32_t Index) const;
    TJson *put(int32_t Index, TJsonPtr Value);
    TJson *insert(int32_t Index, TJsonPtr Value);
    TJson *append(TJsonPtr Value);

    std::vector<TJson *> m_elements; // owned; nullptr is an absent element
};

struct TJsonMember
{
    QString FName;
    TJson *FValue = nullptr; // owned; nullptr is an absent value
};

// An object: members in insertion order, names compared exactly. A name may occur more than
// once (parsed text, clones); lookup by name always means its last occurrence.
class TJsonObject final : public TJson
{
public:
    TJsonObject() = default;
    static TJsonOwner<TJsonObject> Create();

    int32_t MemberCount() const { return m_memberCount; }
    // The index of the last member named Name, -1 when there is none.
    int32_t Find(const QString &Name) const;

    // The value of the member Find gives; nullptr (not the shared null) when there is none.
    TJson *GetMember(const QString &Name) const;
    void SetMember(const QString &Name, const TJson *Value) { SetJson(Name, Value); }
    const QString &GetMemberName(int32_t Index) const;
    void SetMemberName(int32_t Index, const QString &Value);
    TJson *GetMemberValue(int32_t Index) const;
    void SetMemberValue(int32_t Index, const TJson *Value);

    TJsonPtr Clone() const override;
    TJson *GetItem(const QString &Name) const override;
    TJsonNull *GetNullItem(const QString &Name) const override;
    TJsonFalse *GetFalseItem(const QString &Name) const override;
    TJsonTrue *GetTrueItem(const QString &Name) const override;
    TJsonObject *GetObjectItem(const QString &Name) const override;
    TJsonString *GetStringItem(const QString &Name) const override;
    TJsonArray *GetArrayItem(const QString &Name) const override;
    TJsonNumber *GetNumberItem(const QString &Name) const override;
    void SetItem(const QString &Name, const TJson *Value) override { SetJson(Name, Value); }
    void WriteCompact(QString &Builder) const override;
    void WriteIndented(
        QString &Builder, QChar IndentChar, int32_t TabSize, int32_t Level) const override;
    bool IsObject() const override { return true; }

    // Each replaces the value of the member Find gives, or appends a member when none has Name.
    void SetNull(const QString &Name);
    void SetFalse(const QString &Name);
    void SetTrue(const QString &Name);
    void SetNumber(const QString &Name, double Value);
    void SetString(const QString &Name, const QString &Value);
    void SetDateTime(const QString &Name, double Value, int32_t Offset);
    TJsonArray *SetArray(const QString &Name, int32_t ElementCount);
    TJsonObject *SetObject(const QString &Name);
    TJson *SetJson(const QString &Name, const TJson *Value);

    // Moves the last member into the gap: deleting does not keep the order.
    void Delete(int32_t Index);
    // Deletes the member Find gives; nothing when there is none.
    void Delete(const QString &Name);
    void DeleteAll();

protected:
    ~TJsonObject() override;

private:
    friend class TJsonParser;
    void checkIndex(int32_t Index) const;
    TJson *store(const QString &Name, TJsonPtr Value);
    // Appends without looking for the name: parsed text and copies keep repeated names.
    void append(const QString &Name, TJsonPtr Value);

    std::vector<TJsonMember> m_members; // its size is the capacity
    int32_t m_memberCount = 0;
};

} // namespace vantrel
