#pragma once
// XAttributeMap: the animated fields of a model, four parallel arrays with one element per
// entry: the node's path of names from the model's root (joined by "|"), the field index in the
// target's class, the component of a compound field (0 for a scalar, below 32) and the target
// and blending flags (XAnimMapFlags).
#include "engine/runtime/described/MField.h"
#include "engine/runtime/text/XString.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <cstdint>

// Map-entry flags; the low byte reaches the animation instance.
enum XAnimMapFlags : uint16_t
{
    kAnimTargetCore = 0x01,       // the Core of the named group rather than the node
    kAnimTargetColorSet = 0x02,   // the colour set of the named shape's geometry
    kAnimTargetTextureGen = 0x04, // the generator of the first texture stage of the shape's shader
    kAnimBlendNormalise = 0x08,   // the blended value is divided by the total weight
    kAnimBlendMaximum = 0x10,     // clips combine by taking the largest value
};

// Components a compound field can have (the component mask is 32 bits).
constexpr uint32_t kAnimMaxSubEntry = 32;

class XAttributeMap : public XContainer
{
    ZEF_DECLARE_CLASS(XAttributeMap, XContainer, "{4cf6f042-9e52-4010-91bf-13b82e02e802}")
public:
    MFieldArray<XString> m_NodePath;
    MFieldArray<uint8_t> m_Field;
    MFieldArray<uint8_t> m_SubEntry;
    MFieldArray<uint16_t> m_Flags;
};
