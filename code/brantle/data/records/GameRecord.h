#pragma once
// Game records: the typed data of a match (Gribs, teams, inventories, computer-player tuning and
// the rest). Every record class is a container whose fields are listed once, in one table
// macro with one row per field:
//
//   #define ZN_FOO_FIELDS(FIELD, ARRAY)
//       FIELD(0, Name, XString, "", "")
//       FIELD(1, WeaponAngle, float, 0.6f, 0.0f)
//       FIELD(2, WeaponIndex, WeaponNameEnum, kWeaponBazooka, kWeaponBazooka)
//       FIELD(3, Position, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))
//       ARRAY(4, PoolDamagePending, int32_t)
//   (each row but the last ends with a line-continuing backslash)
//
// A FIELD row is: attribute index, field name, C++ value type, constructor value, schema
// default. An ARRAY row is: attribute index, field name, element type. The field name also
// names the member (m_<Name>) and the accessors (Get<Name>, Set<Name>). A class that declares
// no fields of its own has a table that expands to nothing.
//
//   // Foo.h
//   class Foo : public XContainer
//   {
//       ZN_DECLARE_RECORD(Foo, XContainer, "{...}", ZN_FOO_FIELDS)
//   };
//   // Foo.cpp
//   ZN_IMPLEMENT_RECORD(Foo, XContainer, ZN_FOO_FIELDS)
//
// From that one table come the members with their constructor values, the typed accessors,
// the schema (one field object per row, with its schema default) and a compile-time check that
// the indexes run on without a gap from the last field of the parent chain. The constructor
// value is what a new record holds; the schema default only describes the field.
//
// C++ value types and the field value types they give: bool Boolean, int8_t Int8, uint8_t
// Uint8, int16_t Int16, uint16_t Uint16, int32_t Int32, uint32_t Uint32, float Float32, XString
// String, ZnVector2f Vector2f, XVector3 Vector3f, Color4ub Color4ub, an enumeration declared
// with ZN_DECLARE_RECORD_ENUM gives Enum, and ZnRecordRef<T> a counted reference to a record of
// class T (constructor value and schema default nullptr). Array elements take the same types
// and ZnColor3f (Color3f), with T* for an array of counted references to records of class T.
//
// Fields may carry a "comment" text in their metadata, listed beside the field table:
//   #define ZN_FOO_COMMENTS(COMMENT) COMMENT(Name, "Name of the foo")
//   ZN_IMPLEMENT_RECORD_COMMENTS(Foo, ZN_FOO_COMMENTS)                   // source, before the record
// and, for the editor, one hint entry after the comment (ZN_IMPLEMENT_RECORD_METADATA).
//
// A record whose values later code uses as counts or indexes checks them when it is read (from
// a bank or a peer): its class overrides Read with ZnReadCheckedRecord, which refuses a record
// out of range.
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XContainerClass.h"
#include "engine/runtime/described/XField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

class XObjectInputStream;

// Two floats (width, height), a Vector2f field.
struct ZnVector2f
{
    float x, y;
};
static_assert(sizeof(ZnVector2f) == 8);

// Three float colour components (red, green, blue), a Color3f array element.
struct ZnColor3f
{
    float r, g, b;
};
static_assert(sizeof(ZnColor3f) == 12);

// The enumeration record of an enumeration type used by record fields.
template <class E> const XEnumInfo& ZnEnumInfo();

// Declares an enumeration from one list of value names, value 0 first:
//   #define ZN_CAMERA_DISTANCES(VALUE) VALUE(kCloseup) VALUE(kLongshot)
//   ZN_DECLARE_RECORD_ENUM(CameraDistanceEnum, ZN_CAMERA_DISTANCES)      // header
//   ZN_IMPLEMENT_RECORD_ENUM(CameraDistanceEnum, ZN_CAMERA_DISTANCES)    // source
#define ZN_RECORD_ENUM_VALUE(Name) Name,
#define ZN_RECORD_ENUM_NAME(Name) #Name,
#define ZN_DECLARE_RECORD_ENUM(Type, VALUES)                                                                           \
    enum Type : uint32_t                                                                                               \
    {                                                                                                                  \
        VALUES(ZN_RECORD_ENUM_VALUE)                                                                                   \
    };                                                                                                                 \
    template <> const XEnumInfo& ZnEnumInfo<Type>();
#define ZN_IMPLEMENT_RECORD_ENUM(Type, VALUES)                                                                         \
    template <> const XEnumInfo& ZnEnumInfo<Type>()                                                                    \
    {                                                                                                                  \
        static const char* const names[] = {VALUES(ZN_RECORD_ENUM_NAME) nullptr};                                      \
        static const XEnumInfo info = {#Type, 0, names};                                                               \
        return info;                                                                                                   \
    }

// How each C++ value type becomes a field: its value type, the enumeration or class it names,
// and the adder that declares it with its schema default.
template <class T, class = void> struct ZnFieldTraits;

template <class T, class Default, XField* (XContainerClass::*Adder)(const XFieldDescriptor&, Default)>
struct ZnScalarFieldTraits
{
    static const void* Extra() { return nullptr; }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, T schemaDefault)
    {
        return (cls->*Adder)(d, Default(schemaDefault));
    }
};

template <> struct ZnFieldTraits<bool> : ZnScalarFieldTraits<bool, bool, &XContainerClass::AddBooleanField>
{
    static const XValueType& Type() { return XVT_Boolean; }
};
template <> struct ZnFieldTraits<int8_t> : ZnScalarFieldTraits<int8_t, uint8_t, &XContainerClass::AddUint8Field>
{
    static const XValueType& Type() { return XVT_Int8; }
};
template <> struct ZnFieldTraits<uint8_t> : ZnScalarFieldTraits<uint8_t, uint8_t, &XContainerClass::AddUint8Field>
{
    static const XValueType& Type() { return XVT_Uint8; }
};
template <> struct ZnFieldTraits<int16_t> : ZnScalarFieldTraits<int16_t, uint16_t, &XContainerClass::AddUint16Field>
{
    static const XValueType& Type() { return XVT_Int16; }
};
template <> struct ZnFieldTraits<uint16_t> : ZnScalarFieldTraits<uint16_t, uint16_t, &XContainerClass::AddUint16Field>
{
    static const XValueType& Type() { return XVT_Uint16; }
};
template <> struct ZnFieldTraits<int32_t> : ZnScalarFieldTraits<int32_t, uint32_t, &XContainerClass::AddUint32Field>
{
    static const XValueType& Type() { return XVT_Int32; }
};
template <> struct ZnFieldTraits<uint32_t> : ZnScalarFieldTraits<uint32_t, uint32_t, &XContainerClass::AddUint32Field>
{
    static const XValueType& Type() { return XVT_Uint32; }
};
template <> struct ZnFieldTraits<float> : ZnScalarFieldTraits<float, float, &XContainerClass::AddFloat32Field>
{
    static const XValueType& Type() { return XVT_Float32; }
};

template <class E> struct ZnFieldTraits<E, std::enable_if_t<std::is_enum_v<E>>>
{
    static_assert(sizeof(E) == 4, "record enumerations are stored as 32-bit values");
    static const XValueType& Type() { return XVT_Enum; }
    static const void* Extra() { return &ZnEnumInfo<E>(); }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, E schemaDefault)
    {
        return cls->AddEnumField(d, uint32_t(schemaDefault));
    }
};

template <> struct ZnFieldTraits<XString>
{
    static const XValueType& Type() { return XVT_String; }
    static const void* Extra() { return nullptr; }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, const char* schemaDefault)
    {
        XField* f = cls->AddStringField(d);
        if (f != nullptr && schemaDefault != nullptr && schemaDefault[0] != 0)
            f->SetDefaultText(schemaDefault);
        return f;
    }
};

template <> struct ZnFieldTraits<XVector3>
{
    static const XValueType& Type() { return XVT_Vector3f; }
    static const void* Extra() { return nullptr; }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, const XVector3& schemaDefault)
    {
        XField* f = cls->AddVector3fField(d);
        if (f != nullptr)
            f->SetDefault(&schemaDefault);
        return f;
    }
};

template <> struct ZnFieldTraits<Color4ub>
{
    static const XValueType& Type() { return XVT_Color4ub; }
    static const void* Extra() { return nullptr; }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, const Color4ub& schemaDefault)
    {
        XField* f = cls->AddColor4ubField(d);
        if (f != nullptr)
            f->SetDefault(&schemaDefault);
        return f;
    }
};

template <> struct ZnFieldTraits<ZnVector2f>
{
    static const XValueType& Type() { return XVT_Vector2f; }
    static const void* Extra() { return nullptr; }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, const ZnVector2f& schemaDefault)
    {
        XField* f = cls->AddVector2fField(d);
        if (f != nullptr)
            f->SetDefault(&schemaDefault);
        return f;
    }
};

// Array elements only.
template <> struct ZnFieldTraits<ZnColor3f>
{
    static const XValueType& Type() { return XVT_Color3f; }
    static const void* Extra() { return nullptr; }
};

// The metadata of a field of class C: its "comment" entry where the class lists one
// (ZN_IMPLEMENT_RECORD_COMMENTS), else none.
template <class C> const XFieldMetadata* ZnFieldMetadata(const char*)
{
    return nullptr;
}

struct ZnFieldComment
{
    const char* Field;
    XFieldMetadata Metadata[3]; // the comment, an optional editor hint, the end entry
};

const XFieldMetadata* ZnFindFieldComment(const ZnFieldComment* comments, size_t count, const char* field);

#define ZN_RECORD_COMMENT_ROW(Name, text) {#Name, {{"comment", text}, {nullptr, nullptr}}},
#define ZN_RECORD_HINTED_ROW(Name, text, hint, value) {#Name, {{"comment", text}, {hint, value}, {nullptr, nullptr}}},
#define ZN_IMPLEMENT_RECORD_COMMENTS(Class, COMMENTS)                                                                  \
    template <> const XFieldMetadata* ZnFieldMetadata<Class>(const char* field)                                        \
    {                                                                                                                  \
        static const ZnFieldComment comments[] = {COMMENTS(ZN_RECORD_COMMENT_ROW)};                                    \
        return ZnFindFieldComment(comments, sizeof(comments) / sizeof(comments[0]), field);                            \
    }
// The same with editor hints beside some comments: ROWS(COMMENT, HINTED) lists
// COMMENT(Name, text) and HINTED(Name, text, "hint key", "hint value") rows.
#define ZN_IMPLEMENT_RECORD_METADATA(Class, ROWS)                                                                      \
    template <> const XFieldMetadata* ZnFieldMetadata<Class>(const char* field)                                        \
    {                                                                                                                  \
        static const ZnFieldComment comments[] = {ROWS(ZN_RECORD_COMMENT_ROW, ZN_RECORD_HINTED_ROW)};                  \
        return ZnFindFieldComment(comments, sizeof(comments) / sizeof(comments[0]), field);                            \
    }

// Reads a record through XContainer::Read, then asks check whether the values are in range
// (check answers null, or what is wrong). A record out of range is refused: one log line, the
// record back at its constructor values, E_FAIL.
using ZnRecordCheck = const char* (*)(const XContainer* record);
ZefResult ZnReadCheckedRecord(XContainer* record, XObjectInputStream* stream, ZnRecordCheck check);
// Null when every Enum field of the record holds a value below its type's count.
const char* ZnCheckEnumFields(const XContainer* record);

// A counted reference to a record, as a field value: one pointer, released with its record.
template <class T> class ZnRecordRef
{
public:
    ZnRecordRef() = default;
    explicit ZnRecordRef(std::nullptr_t) {}
    ~ZnRecordRef()
    {
        if (m_Object != nullptr)
            m_Object->Release();
    }
    ZnRecordRef(const ZnRecordRef&) = delete;
    ZnRecordRef& operator=(const ZnRecordRef&) = delete;

    T* Get() const { return m_Object; }
    // Stores the new record with a reference taken, then drops the old one (so storing the
    // record already held keeps its count).
    void Set(T* object)
    {
        T* old = std::exchange(m_Object, object);
        if (object != nullptr)
            object->AddRef();
        if (old != nullptr)
            old->Release();
    }

private:
    T* m_Object = nullptr;
};

// The allowed class of reference fields and reference arrays that hold records of class T.
template <class T> const XContainerRefInfo* ZnRecordRefInfo()
{
    // Zero at start in every file and named on each call: an initialiser that reads T's class
    // record is a constant in the file that defines T and a run-time step elsewhere, and the one
    // shared object the linker keeps may come from a file whose step has not run yet.
    static XContainerRefInfo info = {nullptr, {nullptr, nullptr}};
    info.ClassName = T::sClassInfo.Name;
    return &info;
}

template <class T> struct ZnFieldTraits<ZnRecordRef<T>>
{
    static_assert(sizeof(ZnRecordRef<T>) == sizeof(T*), "a reference field is one pointer");
    static const XValueType& Type() { return XVT_Container; }
    static const void* Extra() { return ZnRecordRefInfo<T>(); }
    static XField* Add(XContainerClass* cls, const XFieldDescriptor& d, std::nullptr_t)
    {
        return cls->AddContainerField(d);
    }
};

// Elements of reference arrays.
template <class T> struct ZnFieldTraits<T*>
{
    static const XValueType& Type() { return XVT_Container; }
    static const void* Extra() { return ZnRecordRefInfo<T>(); }
};

// Accessor forms: numbers, Booleans and enumerations by value (setters return what they
// stored); strings, vectors and colours by reference (a string setter shares the buffer);
// references as the record pointer (the getter takes no reference, the setter counts).
template <class T> struct ZnFieldAccess
{
    static constexpr bool kByValue = std::is_arithmetic_v<T> || std::is_enum_v<T>;
    using Get = std::conditional_t<kByValue, T, const T&>;
    using SetResult = std::conditional_t<kByValue, T, void>;
    static Get Read(const T& member) { return member; }
    static SetResult Store(T& member, Get value)
    {
        member = value;
        if constexpr (kByValue)
            return member;
    }
};

template <class T> struct ZnFieldAccess<ZnRecordRef<T>>
{
    using Get = T*;
    using SetResult = void;
    static T* Read(const ZnRecordRef<T>& member) { return member.Get(); }
    static void Store(ZnRecordRef<T>& member, T* value) { member.Set(value); }
};

// The member of an array field: counted references for T*, plain or string elements otherwise.
template <class E> struct ZnArrayStorage
{
    using Type = MFieldArray<E>;
};
template <class T> struct ZnArrayStorage<T*>
{
    using Type = MFieldRefArray<T>;
};

// Number of fields of a record class and its parents (0 for XContainer).
template <class P> constexpr uint32_t ZnRecordFieldCount()
{
    if constexpr (requires { P::kRecordFieldCount; })
        return P::kRecordFieldCount;
    else
        return 0;
}

// True when the indexes are first, first + 1, ... without gaps (the last entry ends the list).
template <size_t N> constexpr bool ZnIndexesRunOn(const uint32_t (&indexes)[N], uint32_t first)
{
    for (size_t i = 0; i + 1 < N; ++i)
        if (indexes[i] != first + i)
            return false;
    return true;
}

// Row expansions.
#define ZN_RECORD_ROW_INDEX(index, ...) index,
#define ZN_RECORD_MEMBER(index, Name, T, init, schemaDefault)                                                          \
public:                                                                                                                \
    T m_##Name = T(init);                                                                                              \
    typename ZnFieldAccess<T>::Get Get##Name() const                                                                   \
    {                                                                                                                  \
        return ZnFieldAccess<T>::Read(m_##Name);                                                                       \
    }                                                                                                                  \
    typename ZnFieldAccess<T>::SetResult Set##Name(typename ZnFieldAccess<T>::Get value)                               \
    {                                                                                                                  \
        return ZnFieldAccess<T>::Store(m_##Name, value);                                                               \
    }
#define ZN_RECORD_ARRAY_MEMBER(index, Name, E)                                                                         \
public:                                                                                                                \
    typename ZnArrayStorage<E>::Type m_##Name;
#define ZN_RECORD_SCHEMA_FIELD(index, Name, T, init, schemaDefault)                                                    \
    if (ZnFieldTraits<T>::Add(cls,                                                                                     \
                              XFieldDescriptor{#Name, ZefFieldWord(ZEF_FIELD_OFFSET(ZnRecord, m_##Name), 0),           \
                                               &ZnFieldTraits<T>::Type(), ZnFieldTraits<T>::Extra(),                   \
                                               ZnFieldMetadata<ZnRecord>(#Name)},                                      \
                              schemaDefault) == nullptr)                                                               \
        return E_FAIL;
#define ZN_RECORD_SCHEMA_ARRAY(index, Name, E)                                                                         \
    if (cls->AddMField(XFieldDescriptor{#Name, ZefFieldWord(ZEF_FIELD_OFFSET(ZnRecord, m_##Name), kFieldArray),        \
                                        &ZnFieldTraits<E>::Type(), ZnFieldTraits<E>::Extra(),                          \
                                        ZnFieldMetadata<ZnRecord>(#Name)}) == nullptr)                                 \
        return E_FAIL;

// In the class body: the container declaration, the members and accessors of every row, the
// class object for the game's registration list, and the field counts.
#define ZN_DECLARE_RECORD(Class, Parent, guidText, FIELDS)                                                             \
    ZEF_DECLARE_CLASS(Class, Parent, guidText)                                                                         \
    FIELDS(ZN_RECORD_MEMBER, ZN_RECORD_ARRAY_MEMBER)                                                                   \
public:                                                                                                                \
    static XContainerClass* StaticClass()                                                                              \
    {                                                                                                                  \
        return &sClass;                                                                                                \
    }                                                                                                                  \
    static constexpr uint32_t kRecordFirstField = ZnRecordFieldCount<Parent>();                                        \
    /* a class may declare no fields of its own: the list ends with one extra entry */                                 \
    static constexpr uint32_t kRecordFieldIndexes[] = {FIELDS(ZN_RECORD_ROW_INDEX, ZN_RECORD_ROW_INDEX) ~0u};          \
    static constexpr uint32_t kRecordFieldCount =                                                                      \
        kRecordFirstField + uint32_t(sizeof(kRecordFieldIndexes) / sizeof(uint32_t)) - 1;                              \
                                                                                                                       \
private:

// In the source file: the class registration (layout version 0) and the schema function.
#define ZN_IMPLEMENT_RECORD(Class, Parent, FIELDS)                                                                     \
    static_assert(ZnIndexesRunOn(Class::kRecordFieldIndexes, Class::kRecordFirstField),                                \
                  #Class ": attribute indexes must run on from the parent's last field without gaps");                 \
    ZEF_IMPLEMENT_CLASS(Class, Parent, .Schema = true)                                                                 \
    ZefResult Class::Schema(XContainerClass* cls)                                                                      \
    {                                                                                                                  \
        using ZnRecord [[maybe_unused]] = Class;                                                                       \
        FIELDS(ZN_RECORD_SCHEMA_FIELD, ZN_RECORD_SCHEMA_ARRAY)                                                         \
        return cls->FinishSchema();                                                                                    \
    }
