#pragma once
// The object input stream: the mirror of XObjectOutputStream. Readers read in the order the
// writer wrote; the XML archive finds values by name instead. A read into a null array
// pointer consumes the values without storing them.
//
// Whatever a stream hands back came from outside: callers check counts and indexes before
// they use them.
#include "engine/runtime/base/XUnknown.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstddef>
#include <cstdint>

class MFieldBlockArena;
class XStream;
class XString;
class XNotedLinks;
class XStringShareTable;
class ZefClass;
class ZefClassRegistry;
class ZefObjectBase;
class XObjectInputStream;

// Told by the readers about what they meet; the data banks install one.
class XObjectReadListener
{
public:
    // After each object of a binary file has been read.
    virtual void ObjectRead(uint32_t index, ZefObjectBase* object) = 0;
    // No reader calls this one.
    virtual void Reserved() {}
    // A field element or attribute of an XML object that no read consumed.
    virtual void ExtraField(ZefObjectBase* object, const char* name, const char* valueText) = 0;
    // A read whose field the XML object lacks.
    virtual void MissingField(ZefObjectBase* object, const char* name) = 0;
    // A value the archive holds that its field cannot take as written (a text that is no value
    // of the field's type, a link to nothing): the field keeps the value it had. The name is
    // null when the object as a whole refused what it read.
    virtual void ValueNotRead(ZefObjectBase* object, const char* name, const char* valueText) = 0;

protected:
    ~XObjectReadListener() = default;
};

// Called after the whole graph has been read; highest priority first; equal priorities in the order they were
// registered.
using XObjectFixupFunction = ZefResult (*)(void* context, XObjectInputStream* stream);

class XObjectInputStream : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{20359098-FC0E-444C-8387-803EBDA20E37}");

    virtual ZefResult SetStream(XStream* stream) = 0;
    virtual ZefResult BeginAttributes(const char* name) = 0;
    virtual ZefResult EndAttributes(const char* name) = 0;
    // Reads a reference and queries it for the interface.
    virtual ZefResult ReadReferenceAs(void** out, const ZefGuid& iid, const char* name) = 0;
    // The slot's old object is released and the new one AddRef'd.
    virtual ZefResult ReadReference(ZefObjectBase** slot, const char* name) = 0;
    virtual ZefResult ReadReferenceArray(ZefObjectBase** slots, uint32_t count, const char* name) = 0;
    virtual ZefResult RegisterFixup(void* context, XObjectFixupFunction function, int32_t priority) = 0;
    virtual ZefResult ReadGuid(ZefGuid* out, const char* name) = 0;
    virtual ZefResult ReadString(XString* out, const char* name) = 0;
    virtual ZefResult ReadFloat64(double* out, const char* name) = 0;
    virtual ZefResult ReadFloat32(float* out, const char* name) = 0;
    virtual ZefResult ReadUint64(uint64_t* out, const char* name) = 0;
    virtual ZefResult ReadInt64(int64_t* out, const char* name) = 0;
    virtual ZefResult ReadUint32(uint32_t* out, const char* name) = 0;
    virtual ZefResult ReadInt32(int32_t* out, const char* name) = 0;
    virtual ZefResult ReadUint16(uint16_t* out, const char* name) = 0;
    virtual ZefResult ReadInt16(int16_t* out, const char* name) = 0;
    virtual ZefResult ReadUint8(uint8_t* out, const char* name) = 0;
    virtual ZefResult ReadInt8(int8_t* out, const char* name) = 0;
    virtual ZefResult ReadGuidArray(ZefGuid* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadStringArray(XString* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadFloat64Array(double* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadFloat32Array(float* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadUint64Array(uint64_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadInt64Array(int64_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadUint32Array(uint32_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadInt32Array(int32_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadUint16Array(uint16_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadInt16Array(int16_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadUint8Array(uint8_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadInt8Array(int8_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadBooleanArray(uint8_t* out, uint32_t count, const char* name) = 0;
    virtual ZefResult ReadBoolean(bool* out, const char* name) = 0;
    virtual ZefResult ReadEnum(uint32_t* out, const char* const* enumNames, const char* name) = 0;
    virtual ZefResult ReadEnumArray(uint32_t* out, uint32_t count, const char* const* enumNames, const char* name) = 0;
    virtual ZefResult ReadBinary(void* out, uint32_t byteCount, const char* name) = 0;
    // E_FAIL unless the stream holds exactly these bytes here.
    virtual ZefResult ExpectTag(const void* data, uint32_t byteCount, const char* name) = 0;
    // The element count of an array field; untrusted.
    virtual ZefResult ReadCount(uint32_t* out, const char* name) = 0;
    virtual ZefResult SetReadListener(XObjectReadListener* listener) = 0;
    // Turns element names into classes (the XML reader); by default the core's class registry.
    virtual ZefResult SetClassResolver(ZefClassRegistry* resolver) = 0;
    // True for the XML archive, false for the binary file.
    virtual bool IsTextArchive() = 0;
    // The layout version objects of this class were stored under.
    virtual uint8_t GetStoredLayoutVersion(ZefClass* cls) = 0;
    // True when the stream holds numbers, booleans and compounds of numbers as their
    // little-endian bytes one after the other (XStoredForm), so that a run of such fields may
    // be read with one ReadBinary; false (the default) when every value must be read by itself.
    virtual bool HoldsValuesAsBytes() { return false; }
    // Where array fields read now carve their blocks from (one arena for a whole load), or null
    // (the default) for a heap block each.
    virtual MFieldBlockArena* GetBlockArena() { return nullptr; }
    // A stream that holds values as bytes may lend a reader its next unread bytes, so a run of
    // values is taken without a call per value: PeekBytes answers where they lie and how many lie
    // ready (none, the default, when it cannot lend them or the stream has failed), and
    // SkipPeeked moves past n of them (n at most that count; no read or skip in between).
    virtual const uint8_t* PeekBytes(size_t* available)
    {
        *available = 0;
        return nullptr;
    }
    virtual void SkipPeeked(size_t) {}
    // A stream that lends its bytes and stores each text as the index (a LEB128 number) of an
    // entry of one table answers that table, so a text taken from lent bytes shares its entry as
    // ReadString would; null (the default) for any other stream.
    virtual XStringShareTable* GetLentStrings() { return nullptr; }
    // A stream that lends its bytes and stores each container reference as the index (a LEB128
    // number) of one table of containers (entry 0 null) answers that table and its length, so a
    // reference taken from lent bytes is the one ReadReference would give; null (the default) for
    // any other stream.
    virtual ZefObjectBase* const* GetLentObjects(size_t* count)
    {
        *count = 0;
        return nullptr;
    }
    // Everything a stream lends, in one call for a reader that takes several fields at once:
    // PeekBytes, GetLentStrings, GetLentObjects and GetBlockArena as they answer now, and where
    // a reference taken from lent bytes notes its object's index (null: nobody asks).
    struct Lent
    {
        const uint8_t* Bytes = nullptr;
        size_t Available = 0;
        XStringShareTable* Strings = nullptr;
        ZefObjectBase* const* Objects = nullptr;
        size_t ObjectCount = 0;
        MFieldBlockArena* Arena = nullptr;
        XNotedLinks* Links = nullptr;
    };
    virtual void GetLent(Lent* out)
    {
        out->Bytes = PeekBytes(&out->Available);
        out->Strings = GetLentStrings();
        out->Objects = GetLentObjects(&out->ObjectCount);
        out->Arena = GetBlockArena();
    }

protected:
    ~XObjectInputStream() = default;
};
