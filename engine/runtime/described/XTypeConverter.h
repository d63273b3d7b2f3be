#pragma once
// XTypeConverter: converts arrays of values between two value types through registered
// conversion functions. The script binding stores script numbers into fields of any numeric
// type with it. A singleton service; the base conversions are registered at start-up.
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <cstdint>
#include <map>

class XValueType;

// (source array, source type, destination array, destination type, count) -> status.
using XConvertFunction = ZefResult (*)(const void* source, const XValueType* sourceType, void* destination,
                                       const XValueType* destinationType, uint32_t count);

class XTypeConverter : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XTypeConverter, ZefNoParent, "{9A6C24FF-EC41-423B-B6FE-D692B95B517A}")
public:
    XTypeConverter();
    ~XTypeConverter() override;

    virtual bool CanConvert(const XValueType* source, const XValueType* destination);
    virtual ZefResult ConvertOne(const void* source, const XValueType* sourceType, void* destination,
                                 const XValueType* destinationType);
    virtual ZefResult Convert(const void* source, const XValueType* sourceType, void* destination,
                              const XValueType* destinationType, uint32_t count);
    // Stores the function for the pair; returns the one it replaced, or null.
    virtual XConvertFunction Register(const XValueType* source, const XValueType* destination,
                                      XConvertFunction function);
    virtual XConvertFunction Find(const XValueType* source, const XValueType* destination);

    // The live converter, or null when none exists (never creates one).
    static XTypeConverter* GetInstance();
    // The one converter, made (with the base conversions, registered as a service) on first use.
    static XTypeConverter* Get();

private:
    static uint32_t Key(const XValueType* source, const XValueType* destination);

    std::map<uint32_t, XConvertFunction> m_functions;
};

// Registers the nineteen start-up conversions (booleans, small integers and Float32).
void ZefRegisterBaseTypeConverters(XTypeConverter* converter);

// The runtime unit's start-up steps of the converter service ("BaseTypeConverters": make it
// with the base conversions, let go of it; "ValueType": hold the reference the compound types'
// text forms use, release it).
ZefResult BaseTypeConvertersInit();
ZefResult BaseTypeConvertersCleanup();
ZefResult ValueTypeInit();
ZefResult ValueTypeCleanup();
