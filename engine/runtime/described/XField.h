#pragma once
// XField: one described field of a container class. A class declares its fields once, in its
// schema function, from field descriptors; the field objects then drive everything generic
// about the data: both stored encodings, copying, text forms, script access.
//
// A field's value lives at a fixed byte offset inside the object (ZEF_FIELD computes it), so
// every operation reaches the value through that offset.
//
//   static const XEnumInfo kModeEnum = {"UpdateMode", 0, kModeNames};
//   cls->Add(ZEF_FIELD(XFoo, m_Count, "Count", XVT_Uint32), 7);
//   cls->Add(ZEF_FIELD_EX(XFoo, m_Mode, "Mode", XVT_Enum, 0, &kModeEnum, nullptr), 0);
//   cls->Add(ZEF_FIELD(XFoo, m_Name, "Name", XVT_String))->SetDefaultText("none");
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/text/XString.h"

#include <cstddef>
#include <cstdint>

class XContainer;
class XObjectInputStream;
class XObjectOutputStream;
class XTextStream;
class XValueType;

// Field flags (bits 24-31 of the descriptor's second word).
constexpr uint32_t kFieldArray = 0x01;
constexpr uint32_t kFieldTransient = 0x04; // never stored or read
constexpr uint32_t kFieldDescribed = 0x08; // set on every descriptor
constexpr uint32_t kFieldObsolete = 0x20;  // no storage of its own; read and dropped for old files

// {value text, key text} pairs of a "Schema" or "Obsolete" entry, ended by a null value.
struct XFieldVersionEntry
{
    const char* Value;
    const char* Key;
};

// {name, value} pairs ended by a null name. "Schema" and "Obsolete" name an XFieldVersionEntry
// table; the others ("Description", "Domain", ...) hold a text or a table for other tools.
struct XFieldMetadata
{
    const char* Name;
    const void* Value;
};

// The enumeration of an "Enum" field: its name and the null-terminated enumerator names.
struct XEnumInfo
{
    const char* Name;
    uint32_t Zero;
    const char* const* Names;
};

// The class a container-reference field may hold.
struct XContainerRefInfo
{
    const char* ClassName;
    const void* Zero[2];
};

struct XFieldDescriptor
{
    const char* Name;
    uint32_t Word; // bits 0-15 byte offset, 16-23 field index (given by the class), 24-31 flags
    const XValueType* Type;
    const void* Extra; // XEnumInfo for "Enum" fields, XContainerRefInfo for references, else null
    const XFieldMetadata* Metadata;

    uint32_t GetOffset() const { return Word & 0xFFFF; }
    uint32_t GetFlags() const { return Word >> 24; }
};

constexpr uint32_t ZefFieldWord(size_t offset, uint32_t flags)
{
    return uint32_t(offset & 0xFFFF) | ((flags | kFieldDescribed) << 24);
}

// Field offsets come from offsetof on classes with virtual functions, which g++ lays out
// predictably for single inheritance.
#define ZEF_FIELD_OFFSET(Class, member)                                                                                \
    ([]() constexpr {                                                                                                  \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") constexpr size_t o =   \
            offsetof(Class, member);                                                                                   \
        _Pragma("GCC diagnostic pop") static_assert(o < 0x10000, "field offset needs more than 16 bits");              \
        return o;                                                                                                      \
    }())

#define ZEF_FIELD_EX(Class, member, name, type, flags, extra, metadata)                                                \
    XFieldDescriptor                                                                                                   \
    {                                                                                                                  \
        name, ZefFieldWord(ZEF_FIELD_OFFSET(Class, member), flags), &(type), extra, metadata                           \
    }
#define ZEF_FIELD(Class, member, name, type) ZEF_FIELD_EX(Class, member, name, type, 0, nullptr, nullptr)
#define ZEF_TRANSIENT_FIELD(Class, member, name, type)                                                                 \
    ZEF_FIELD_EX(Class, member, name, type, kFieldTransient, nullptr, nullptr)
// A field that no longer exists: no storage, kept so that old files can still be read.
#define ZEF_OBSOLETE_FIELD(name, type, extra, metadata)                                                                \
    XFieldDescriptor                                                                                                   \
    {                                                                                                                  \
        name, ZefFieldWord(0, kFieldObsolete), &(type), extra, metadata                                                \
    }
#define ZEF_MFIELD_EX(Class, member, name, type, metadata)                                                             \
    XFieldDescriptor                                                                                                   \
    {                                                                                                                  \
        name, ZefFieldWord(ZEF_FIELD_OFFSET(Class, member), kFieldArray), &(type), nullptr, metadata                   \
    }
#define ZEF_MFIELD(Class, member, name, type) ZEF_MFIELD_EX(Class, member, name, type, nullptr)

// How a field treats its value beyond the value type (the adders pick it).
enum class XFieldKind : uint8_t
{
    Generic, // any value type; byte copy
    Boolean, // floats: true from 0.5 up
    Integer, // 8/16/32-bit integers and bit fields; floats truncated toward zero
    Float32,
    Enum,          // text by enumerator name
    String,        // compared by text
    ContainerRef,  // a counted container reference
    FloatCompound, // Float32 components selected by a mask
    ByteCompound,  // Uint8 components (Color4ub); floats truncated to bytes
    Array,         // MField
};

class XField
{
public:
    XField(const XFieldDescriptor& descriptor, XFieldKind kind, uint32_t componentMask = 0);
    XField(const XField&) = delete;
    XField& operator=(const XField&) = delete;

    // Operations, in table order.
    virtual ZefResult Copy(XContainer* destination, const XContainer* source, const XField* sourceField) const;
    virtual bool Equals(const XContainer* a, const XContainer* b) const;
    virtual ZefResult SetFromFloats(XContainer* object, uint32_t componentMask, const float* floats) const;
    virtual ZefResult ToText(XTextStream* stream, const XContainer* object) const;
    virtual ZefResult Write(XObjectOutputStream* stream, const XContainer* object) const;
    // A null object reads the value and drops it.
    virtual ZefResult Read(XObjectInputStream* stream, XContainer* object) const;
    virtual const void* GetConstPointer(const XContainer* object, uint32_t* count = nullptr) const;
    virtual void* GetPointer(XContainer* object, uint32_t count = 1, uint32_t flags = 0,
                             uint32_t* oldCount = nullptr) const;
    virtual ZefResult SetFromText(XContainer* object, const char* text) const;
    virtual ~XField();

    const char* GetName() const { return m_name; }
    uint32_t GetIndex() const { return m_index; }
    uint32_t GetOffset() const { return m_offset; }
    uint32_t GetFlags() const { return m_flags; }
    const XValueType* GetValueType() const { return m_type; }
    XFieldKind GetKind() const { return m_kind; }
    uint32_t GetComponentMask() const { return m_mask; }
    const void* GetExtra() const { return m_extra; }
    const XFieldMetadata* GetMetadata() const { return m_metadata; }
    // The enumerator names of an "Enum" field, null for other fields.
    const char* const* GetEnumNames() const { return m_enumNames; }
    bool IsArray() const { return (m_flags & kFieldArray) != 0; }
    bool IsTransient() const { return (m_flags & kFieldTransient) != 0; }
    bool IsObsolete() const { return (m_flags & kFieldObsolete) != 0; }

    // Reference fields, single or array: whether a stored reference may hold the object (of the
    // class the field's XContainerRefInfo names; any object fits a field that names none). A
    // refusal is logged with the field's name and the object's class.
    bool AcceptsReference(const XContainer* object) const;

    // The value of a metadata entry, or null.
    const void* FindMetadata(const char* name) const;
    // "FromVersion" of a "Schema" or "Obsolete" entry; false when the field has none.
    bool GetFromVersion(const char* entryName, uint8_t* version) const;
    // The same for the two entries, looked up once when the field is made: the layout version
    // from which the field is stored ("Schema") or no longer stored ("Obsolete"), -1 for none.
    int GetSchemaFromVersion() const { return m_schemaFrom; }
    int GetObsoleteFromVersion() const { return m_obsoleteFrom; }

    // Default value: scalar adders take it from their argument; compound, string and reference
    // fields get it from the schema after the adder returns.
    const void* GetDefault() const { return m_default; }
    void SetDefault(const void* value);
    void SetDefaultText(const char* text);
    const XString& GetDefaultText() const { return m_defaultText; }
    // True when the object's value equals the default.
    bool IsDefault(const XContainer* object) const;

    // Set by the class when the field is added.
    void SetIndex(uint32_t index) { m_index = index; }

protected:
    uint8_t* ValueAt(XContainer* object) const;
    const uint8_t* ValueAt(const XContainer* object) const;

    const char* m_name;
    const XValueType* m_type;
    const void* m_extra;
    const XFieldMetadata* m_metadata;
    uint32_t m_offset;
    uint32_t m_flags;
    uint32_t m_index = 0;
    uint32_t m_mask;
    XFieldKind m_kind;

private:
    int16_t m_schemaFrom = -1;
    int16_t m_obsoleteFrom = -1;
    const char* const* m_enumNames = nullptr; // found once, every read and write passes them
    alignas(16) uint8_t m_default[64] = {};
    XString m_defaultText;
};
