#pragma once
// The enumerations of the texture stages (value = position) and their enumerator names.
#include "engine/runtime/described/XField.h"

#include <cstdint>

enum AddressMode : uint32_t
{
    kAddressModeInvalid,
    kAddressModeRepeat,
    kAddressModeMirror,
    kAddressModeClamp,
    kAddressModeBorder,
};

enum FilterMode : uint32_t
{
    kFilterModeNone,
    kFilterModeNearest,
    kFilterModeLinear,
    kFilterModeAnisotropic,
    kFilterMode_Count,
};

// Texture environment modes: replace, modulate, decal, blend (with the stage's colour), add.
enum OglBlend : uint32_t
{
    kOglBlendReplace,
    kOglBlendModulate,
    kOglBlendDecal,
    kOglBlendBlend,
    kOglBlendAdd,
};

extern const XEnumInfo kAddressModeEnum;
extern const XEnumInfo kFilterModeEnum;
extern const XEnumInfo kOglBlendEnum;
