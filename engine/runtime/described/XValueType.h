#pragma once
// Value types: one static object per type of data a field can hold. A value type knows its
// size, code and GUID, writes and reads arrays of its values through the object streams and
// turns values into text. 19 primitive types, 48 compound types (fixed groups of primitive
// components: colours, coordinates, vectors, matrices, bounds ...).
//
// Sizes: the flag word and GetSize() give the size of one value in memory on this machine
// (a String, Pointer, Interface or Container value is one pointer, 8 bytes). GetFileSize()
// gives the width the stored encodings were defined with (4 bytes for those four kinds);
// what a file really holds is the business of each encoding.
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>

class XObjectOutputStream;
class XObjectInputStream;
class XString;
class XTextStream;
class ZefClass;
class XValueType;

// Type codes (bits 6-10 of the flag word).
enum XValueTypeCode : uint32_t
{
    kVT_Void = 0,
    kVT_Boolean = 1,
    kVT_Int8 = 3,
    kVT_Uint8 = 4,
    kVT_Int16 = 5,
    kVT_Uint16 = 6,
    kVT_Int32 = 7,
    kVT_Uint32 = 8,
    kVT_Int64 = 9,
    kVT_Uint64 = 10,
    kVT_Float32 = 11,
    kVT_Float64 = 12,
    kVT_String = 15,
    kVT_Pointer = 21,
    kVT_Enum = 22,
    kVT_Interface = 23,
    kVT_Container = 24,
    kVT_Bitfield32 = 25,
    kVT_Bitfield64 = 26,
    kVT_Compound = 29,
};

// Categories (bits 3-5 of the flag word).
constexpr uint32_t kVTCategoryCompound = 2;
constexpr uint32_t kVTCategoryPrimitive = 3;

constexpr uint32_t ZefMakeValueTypeFlags(uint32_t category, uint32_t code, uint32_t size)
{
    return 3u | (category << 3) | (code << 6) | 0xF800u | (size << 16);
}

// One component of a compound type. The offset sits in the high 16 bits of OffsetWord.
struct XComponentInfo
{
    const char* Name;
    uint32_t OffsetWord;
    const XValueType* Type;

    uint32_t GetOffset() const { return OffsetWord >> 16; }
};

// Type-information record. Its first four words follow the order of the class-information
// record. Compound types: Alignment holds the component size (low byte) and the component
// count (next byte), and Components names the component table.
struct XTypeInfo
{
    const char* Name;
    uint32_t Flags;
    const ZefGuid* Guid;
    const void* Unit; // owning unit; null until units attach themselves
    uint32_t Alignment;
    uint32_t Reserved[2];
    const XComponentInfo* Components; // compound types only
    uint32_t FileSize;                // width of one value in the 32-bit stored layout

    uint32_t GetSize() const { return Flags >> 16; }
    uint32_t GetCode() const { return (Flags >> 6) & 0x1F; }
    uint32_t GetCategory() const { return (Flags >> 3) & 0x7; }
    bool IsPrimitive() const { return GetCategory() == kVTCategoryPrimitive; }
};

// Names one component of a compound type for the script binding.
class XComponentAccessor
{
public:
    XComponentAccessor(const XValueType* owner, const XComponentInfo* info) : m_owner(owner), m_info(info) {}
    const char* GetName() const { return m_info->Name; }
    const XValueType* GetType() const { return m_info->Type; }
    uint32_t GetOffset() const { return m_info->GetOffset(); }
    const XValueType* GetOwner() const { return m_owner; }
    const XComponentInfo* GetInfo() const { return m_info; }

private:
    const XValueType* m_owner;
    const XComponentInfo* m_info;
};

class XValueType
{
public:
    // Static objects: never counted.
    virtual ZefResult QueryInterface(const ZefGuid& iid, void** out);
    virtual uint32_t AddRef();
    virtual uint32_t Release();
    virtual ZefClass* GetClass();
    virtual const XTypeInfo* GetTypeInfo() const;
    // Compound types only: the accessor array (made on first use) and its length.
    virtual XComponentAccessor* const* GetComponents(uint32_t* count) const;
    virtual uint32_t GetComponentCount() const;
    // Reserved places in the table; no value type supports them.
    virtual ZefResult Reserved0();
    virtual ZefResult Reserved1();
    virtual ZefResult Reserved2();
    virtual ZefResult Reserved3();
    virtual ZefResult Reserved4();
    virtual ZefResult Reserved5();
    virtual ZefResult Write(XObjectOutputStream* stream, const void* data, const char* name, uint32_t count,
                            const char* const* enumNames) const = 0;
    virtual ZefResult Read(XObjectInputStream* stream, void* data, const char* name, uint32_t count,
                           const char* const* enumNames) const = 0;
    virtual ZefResult ToString(XString* out, const void* data, uint32_t unused1 = 0, uint32_t unused2 = 0) const = 0;
    // Primitive types only; E_FAIL leaves the data unchanged.
    virtual ZefResult FromString(void* data, const char* text, const char* const* enumNames) const;
    virtual ZefResult Reserved6();
    virtual ZefResult Reserved7();
    // Primitive types only.
    virtual ZefResult Print(XTextStream* stream, const void* data, const char* const* enumNames) const;

    virtual ~XValueType();

    const char* GetName() const { return m_info->Name; }
    uint32_t GetCode() const { return m_info->GetCode(); }
    uint32_t GetSize() const { return m_info->GetSize(); }
    uint32_t GetFileSize() const { return m_info->FileSize; }
    const ZefGuid& GetGuid() const { return *m_info->Guid; }
    bool IsPrimitive() const { return m_info->IsPrimitive(); }
    uint16_t GetSerial() const { return m_serial; }

protected:
    explicit XValueType(const XTypeInfo* info);

    const XTypeInfo* m_info;

private:
    uint32_t m_zero = 0;
    uint16_t m_serial;
};

// How a stream that holds values as their bytes (XObjectInputStream::HoldsValuesAsBytes) holds
// one value of a type: a number (integers, bit fields, enums, floats) as its bytes, a boolean as
// one byte read as 0 or 1, a compound of numbers and booleans as its components' stored forms in
// component order, a pointer as a 32-bit 0 that reads as a null pointer.
// Other values (texts, references) are read through their type.
enum class XStoredForm : uint8_t
{
    Other,
    Number,
    Boolean,
    NumberCompound,
    Pointer,
};
XStoredForm ZefStoredFormOf(const XValueType* type);

// Enumerator-name helpers shared by value types and enum fields.
// Number of names in a null-terminated list (0 for null).
uint32_t ZefEnumNameCount(const char* const* names);
// Length of the run of leading characters every name shares with the first one.
size_t ZefEnumCommonPrefix(const char* const* names);

// Value-type registry: every type by name or GUID, and in table order (primitives, then compounds).
const XValueType* ZefFindValueType(const char* name);
const XValueType* ZefFindValueTypeByGuid(const ZefGuid& guid);
uint32_t ZefGetValueTypeCount();
const XValueType* ZefGetValueTypeAt(uint32_t index);

// The primitive types.
extern const XValueType& XVT_Void;
extern const XValueType& XVT_Boolean;
extern const XValueType& XVT_Int8;
extern const XValueType& XVT_Uint8;
extern const XValueType& XVT_Int16;
extern const XValueType& XVT_Uint16;
extern const XValueType& XVT_Int32;
extern const XValueType& XVT_Uint32;
extern const XValueType& XVT_Int64;
extern const XValueType& XVT_Uint64;
extern const XValueType& XVT_Float32;
extern const XValueType& XVT_Float64;
extern const XValueType& XVT_String;
extern const XValueType& XVT_Pointer;
extern const XValueType& XVT_Enum;
extern const XValueType& XVT_Interface;
extern const XValueType& XVT_Container;
extern const XValueType& XVT_Bitfield32;
extern const XValueType& XVT_Bitfield64;

// The compound types.
extern const XValueType& XVT_Color1f;
extern const XValueType& XVT_Color2f;
extern const XValueType& XVT_Color3f;
extern const XValueType& XVT_Color4f;
extern const XValueType& XVT_Color1ub;
extern const XValueType& XVT_Color2ub;
extern const XValueType& XVT_Color3ub;
extern const XValueType& XVT_Color4ub;
extern const XValueType& XVT_Color4444;
extern const XValueType& XVT_Color1555;
extern const XValueType& XVT_Coord1f;
extern const XValueType& XVT_Coord2f;
extern const XValueType& XVT_Coord3f;
extern const XValueType& XVT_Coord4f;
extern const XValueType& XVT_Coord1s;
extern const XValueType& XVT_Coord2s;
extern const XValueType& XVT_Coord3s;
extern const XValueType& XVT_Coord4s;
extern const XValueType& XVT_Coord1b;
extern const XValueType& XVT_Coord2b;
extern const XValueType& XVT_Coord3b;
extern const XValueType& XVT_Coord4b;
extern const XValueType& XVT_Normal2f;
extern const XValueType& XVT_Normal3f;
extern const XValueType& XVT_Normal4f;
extern const XValueType& XVT_Normal2s;
extern const XValueType& XVT_Normal3s;
extern const XValueType& XVT_Normal4s;
extern const XValueType& XVT_Normal2b;
extern const XValueType& XVT_Normal3b;
extern const XValueType& XVT_Normal4b;
extern const XValueType& XVT_Vector2f;
extern const XValueType& XVT_Vector3f;
extern const XValueType& XVT_Vector4f;
extern const XValueType& XVT_Vector2s;
extern const XValueType& XVT_Vector3s;
extern const XValueType& XVT_Vector4s;
extern const XValueType& XVT_Vector2b;
extern const XValueType& XVT_Vector3b;
extern const XValueType& XVT_Vector4b;
extern const XValueType& XVT_Matrix3f;
extern const XValueType& XVT_Matrix43f;
extern const XValueType& XVT_Matrix4f;
extern const XValueType& XVT_BoundSphere;
extern const XValueType& XVT_BoundBox;
extern const XValueType& XVT_Frustum;
extern const XValueType& XVT_Ray;
extern const XValueType& XVT_Quat;
