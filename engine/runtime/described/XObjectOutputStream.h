#pragma once
// The object output stream: the one interface every persistent object writes itself through.
// Typed single values and arrays, references to other objects, GUIDs, raw blocks, element
// counts and group markers, each under a field name. The binary object file and the XML
// archive implement it, so one Write per class serves both encodings.
//
// isDefault tells the stream that the value equals the field's default; an encoding may then
// leave it out (and answer S_FALSE). Arrays are `count` consecutive elements of their
// in-memory size. Every operation returns a status (negative for failure).
#include "engine/runtime/base/XUnknown.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XStream;
class XString;
class ZefObjectBase;

class XObjectOutputStream : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{E7E585FF-8EA3-4F44-B502-FE65CE8A370B}");

    virtual ZefResult SetStream(XStream* stream) = 0;
    virtual ZefResult BeginAttributes(const char* name) = 0;
    virtual ZefResult EndAttributes(const char* name) = 0;
    virtual ZefResult WriteReference(ZefObjectBase* object, const char* name) = 0;
    virtual ZefResult WriteReferenceArray(ZefObjectBase* const* objects, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteGuidArray(const ZefGuid* guids, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteGuid(const ZefGuid* guid, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteStringArray(const XString* strings, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteString(const XString* string, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteFloat64Array(const double* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteFloat64(double value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteFloat32Array(const float* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteFloat32(float value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteUint64Array(const uint64_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteInt64Array(const int64_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteUint64(uint64_t value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteInt64(int64_t value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteUint32Array(const uint32_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteInt32Array(const int32_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteUint32(uint32_t value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteInt32(int32_t value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteUint16Array(const uint16_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteInt16Array(const int16_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteUint16(uint16_t value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteInt16(int16_t value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteUint8Array(const uint8_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteInt8Array(const int8_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteUint8(uint8_t value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteInt8(int8_t value, const char* name, bool isDefault) = 0;
    // One byte per element, written as stored (a 2 stays 2).
    virtual ZefResult WriteBooleanArray(const uint8_t* values, uint32_t count, const char* name) = 0;
    virtual ZefResult WriteBoolean(bool value, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteEnum(uint32_t value, const char* const* enumNames, const char* name, bool isDefault) = 0;
    virtual ZefResult WriteEnumArray(const uint32_t* values, uint32_t count, const char* const* enumNames,
                                     const char* name) = 0;
    // An opaque block of bytes.
    virtual ZefResult WriteBinary(const void* data, uint32_t byteCount, const char* name) = 0;
    // A fixed marker, such as a container record's "CTNR".
    virtual ZefResult WriteTag(const void* data, uint32_t byteCount, const char* name) = 0;
    // The element count in front of an array field.
    virtual ZefResult WriteCount(uint32_t count, const char* name) = 0;

protected:
    ~XObjectOutputStream() = default;
};
