#pragma once
// One named data value read every tick, found by name once: the handle keeps the value's
// resource and reads it directly while the data resource table keeps its values where they are
// (DataResourceTableGeneration.h), and looks the name up again after a bank loads, clears or a
// value is added or deleted. Each read answers exactly what the ZNDataValues.h reader of the
// same name would:
//
//   static ZNDataHandle sWaterLevel("Water.Level");
//   const float level = sWaterLevel.FiniteFloatOr(0.0f);   // as ZNDataFiniteFloatOr
//
// The name must live as long as the handle (a literal). Holds no reference: a value it found can
// still be deleted. Main thread only.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XDataResource;

class ZNDataHandle
{
public:
    explicit ZNDataHandle(const char* name) : m_Name(name) {}

    // As ZNGetDataInt and ZNGetDataBool (the unsigned kind): S_OK with the value, or E_FAIL
    // leaving it as it was.
    ZefResult GetInt(int32_t* value);
    ZefResult GetBool(uint32_t* value);
    // As ZNGetDataFloat.
    ZefResult GetFloat(float* value);
    // As ZNDataIntOr, ZNDataUintOr, ZNDataFloatOr and ZNDataFiniteFloatOr.
    int32_t IntOr(int32_t fallback);
    uint32_t UintOr(uint32_t fallback);
    float FloatOr(float fallback);
    float FiniteFloatOr(float fallback);

    const char* GetName() const { return m_Name; }

private:
    // The value's resource now, or null when there is none of the name.
    XDataResource* Resource();

    const char* m_Name;
    XDataResource* m_Resource = nullptr;
    uint32_t m_Generation = 0; // the table's generation when m_Resource was found; 0: never
};
