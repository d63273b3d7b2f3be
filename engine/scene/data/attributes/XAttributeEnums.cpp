/*
 * Pairs each attribute enumeration with a table of its enumerator names and wraps the table in an
 * XEnumInfo, which attribute schemas hand to their XVT_Enum fields. A name stands at the index
 * equal to its value, so a table and its enumeration in the header must be changed together and in
 * the same order.
 */
#include "engine/scene/data/attributes/XAttributeEnums.h"

namespace {
// Index 3 is kCompareFunctionLessEqual and index 7 kCompareFunctionAlways. The null after the last
// name marks the end, as no count is stored with the table.
const char* const kCompareFunctionNames[] = {
    "kCompareFunctionNever",        "kCompareFunctionLess",    "kCompareFunctionEqual",
    "kCompareFunctionLessEqual",    "kCompareFunctionGreater", "kCompareFunctionNotEqual",
    "kCompareFunctionGreaterEqual", "kCompareFunctionAlways",  nullptr};
// The clamping pair stands at 3 and 4 and the wrapping pair at 6 and 7, with kStencilOpInvert
// between them at 5.
const char* const kStencilOpNames[] = {"kStencilOpKeep",      "kStencilOpZero",      "kStencilOpReplace",
                                       "kStencilOpIncrClamp", "kStencilOpDecrClamp", "kStencilOpInvert",
                                       "kStencilOpIncrWrap",  "kStencilOpDecrWrap",  nullptr};
const char* const kMaterialColorSourceNames[] = {"kMaterialColorSourceMaterial", "kMaterialColorSourceColor1",
                                                 "kMaterialColorSourceColor2", nullptr};
// The invalid entry takes index 0, so kShadeModeFlat is 1.
const char* const kShadeModeNames[] = {"kShadeModeInvalid", "kShadeModeFlat", "kShadeModeSmooth", "kShadeModePhong",
                                       nullptr};
const char* const kCullModeNames[] = {"kCullModeOff",        "kCullModeFront",     "kCullModeBack",
                                      "kCullModeForceFront", "kCullModeForceBack", nullptr};
// The invalid entry must stay in front: without it kFillModeSolid would move from 3 to 2.
const char* const kFillModeNames[] = {"kFillModeInvalid", "kFillModePoint", "kFillModeWireFrame", "kFillModeSolid",
                                      nullptr};
const char* const kNormalizeModeNames[] = {"kNormalizeNever", "kNormalizeAlways", "kNormalizeIfRequired", nullptr};
const char* const kFogModeNames[] = {"kFogModeNone", "kFogModeExp", "kFogModeExp2", "kFogModeLinear", nullptr};
// kBlendFactorMinusOne comes last, at index 11, after the factors 0 to 10.
const char* const kBlendFactorNames[] = {"kBlendFactorZero",
                                         "kBlendFactorOne",
                                         "kBlendFactorDestColor",
                                         "kBlendFactorOneMinusDestColor",
                                         "kBlendFactorSrcColor",
                                         "kBlendFactorOneMinusSrcColor",
                                         "kBlendFactorSrcAlpha",
                                         "kBlendFactorOneMinusSrcAlpha",
                                         "kBlendFactorDestAlpha",
                                         "kBlendFactorOneMinusDestAlpha",
                                         "kBlendFactorSrcAlphaSaturate",
                                         "kBlendFactorMinusOne",
                                         nullptr};
} // namespace

// These constants are visible to other units only because the included header declares them
// extern; a const at namespace scope is otherwise local to its unit.
const XEnumInfo kCompareFunctionEnum = {"CompareFunction", 0, kCompareFunctionNames};
const XEnumInfo kStencilOpEnum = {"StencilOp", 0, kStencilOpNames};
const XEnumInfo kMaterialColorSourceEnum = {"MaterialColorSource", 0, kMaterialColorSourceNames};
const XEnumInfo kShadeModeEnum = {"ShadeMode", 0, kShadeModeNames};
const XEnumInfo kCullModeEnum = {"CullMode", 0, kCullModeNames};
const XEnumInfo kFillModeEnum = {"FillMode", 0, kFillModeNames};
const XEnumInfo kNormalizeModeEnum = {"NormalizeMode", 0, kNormalizeModeNames};
const XEnumInfo kFogModeEnum = {"FogMode", 0, kFogModeNames};
const XEnumInfo kBlendFactorEnum = {"BlendFactor", 0, kBlendFactorNames};
