#pragma once
// The label floating over a Grib with its name and energy. It belongs to the HUD, which registers
// the class under kGribHealthNameEntityGuid; each Grib's graphic makes one by that GUID as its own
// child task and tells it the Grib's slot. While the HUD is not part of the program no class
// answers the GUID and the Gribs go without labels.
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>

constexpr ZefGuid kGribHealthNameEntityGuid = ZefClassGuid("{9c4e2a61-5d38-4f0b-a7c1-3e6b8d02f5a9}");

class GribLabel
{
public:
    // The Grib whose team, name and energy the label shows.
    virtual void SetGrib(int32_t slot) = 0;

protected:
    ~GribLabel() = default;
};
