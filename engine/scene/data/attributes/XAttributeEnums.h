/*
 * Gives the attribute fields their enumerated values and declares the descriptions that carry the
 * matching names. The attribute classes hold these values as plain uint32_t, so neither the member
 * type nor the setters limit them to the listed enumerators.
 */
#pragma once
// The enumerations of the render attributes (value = position) and their enumerator names.
#include "engine/runtime/described/XField.h"

#include <cstdint>

// Counting from 0, kCompareFunctionLessEqual is 3, the XDepthTest default, and
// kCompareFunctionAlways is 7, the XAlphaTest default.
enum CompareFunction : uint32_t
{
    kCompareFunctionNever,
    kCompareFunctionLess,
    kCompareFunctionEqual,
    kCompareFunctionLessEqual,
    kCompareFunctionGreater,
    kCompareFunctionNotEqual,
    kCompareFunctionGreaterEqual,
    kCompareFunctionAlways,
};

enum StencilOp : uint32_t
{
    kStencilOpKeep,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrClamp,
    kStencilOpDecrClamp,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap,
};

enum MaterialColorSource : uint32_t
{
    kMaterialColorSourceMaterial,
    kMaterialColorSourceColor1,
    kMaterialColorSourceColor2,
};

enum ShadeMode : uint32_t
{
    kShadeModeInvalid,
    kShadeModeFlat,
    kShadeModeSmooth,
    kShadeModePhong,
};

enum CullMode : uint32_t
{
    kCullModeOff,
    kCullModeFront,
    kCullModeBack,
    kCullModeForceFront,
    kCullModeForceBack,
};

// Zero is the invalid entry; XFillMode starts at kFillModeSolid, 3.
enum FillMode : uint32_t
{
    kFillModeInvalid,
    kFillModePoint,
    kFillModeWireFrame,
    kFillModeSolid,
};

enum NormalizeMode : uint32_t
{
    kNormalizeNever,
    kNormalizeAlways,
    kNormalizeIfRequired,
};

enum FogMode : uint32_t
{
    kFogModeNone,
    kFogModeExp,
    kFogModeExp2,
    kFogModeLinear,
};

// The position is the value, so an enumerator inserted in the middle renumbers those after it and
// needs its name at the same place in kBlendFactorNames.
enum BlendFactor : uint32_t
{
    kBlendFactorZero,
    kBlendFactorOne,
    kBlendFactorDestColor,
    kBlendFactorOneMinusDestColor,
    kBlendFactorSrcColor,
    kBlendFactorOneMinusSrcColor,
    kBlendFactorSrcAlpha,
    kBlendFactorOneMinusSrcAlpha,
    kBlendFactorDestAlpha,
    kBlendFactorOneMinusDestAlpha,
    kBlendFactorSrcAlphaSaturate,
    kBlendFactorMinusOne,
};

extern const XEnumInfo kCompareFunctionEnum;
extern const XEnumInfo kStencilOpEnum;
extern const XEnumInfo kMaterialColorSourceEnum;
extern const XEnumInfo kShadeModeEnum;
extern const XEnumInfo kCullModeEnum;
extern const XEnumInfo kFillModeEnum;
extern const XEnumInfo kNormalizeModeEnum;
extern const XEnumInfo kFogModeEnum;
extern const XEnumInfo kBlendFactorEnum;
