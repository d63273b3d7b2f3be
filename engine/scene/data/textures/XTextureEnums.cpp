/*
 * Supplies the enumerator names of the texture stage enums, matched by position, so a name must
 * sit at the index equal to its enumerator's value.
 */
#include "engine/scene/data/textures/XTextureEnums.h"

namespace {
// kAddressModeClamp is 3 and its name is at index 3; the nullptr ends the list.
const char* const kAddressModeNames[] = {"kAddressModeInvalid", "kAddressModeRepeat", "kAddressModeMirror",
                                         "kAddressModeClamp",   "kAddressModeBorder", nullptr};
const char* const kFilterModeNames[] = {"kFilterModeNone",        "kFilterModeNearest", "kFilterModeLinear",
                                        "kFilterModeAnisotropic", "kFilterMode_Count",  nullptr};
const char* const kOglBlendNames[] = {"kOglBlendReplace", "kOglBlendModulate", "kOglBlendDecal",
                                      "kOglBlendBlend",   "kOglBlendAdd",      nullptr};
} // namespace

const XEnumInfo kAddressModeEnum = {"AddressMode", 0, kAddressModeNames};
const XEnumInfo kFilterModeEnum = {"FilterMode", 0, kFilterModeNames};
const XEnumInfo kOglBlendEnum = {"OglBlend", 0, kOglBlendNames};
