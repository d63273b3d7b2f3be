#pragma once
// XAnimChannel: the stored form of one curve of a clip: flags, the behaviour before the first
// and after the last key, and the keys, six values per key in the order time, value, in-tangent
// time and value deltas, out-tangent time and value deltas.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneClass.h"

#include <cstdint>

// What a curve does outside its keys.
enum InfinityType : uint32_t
{
    kInfinityConstant = 0,
    kInfinityLinear = 1,
    kInfinityCycle = 2,
    kInfinityCycleRelative = 3,
    kInfinityOscillate = 4,
    kInfinityInvalid = 5,
};
constexpr uint32_t kInfinityTypeCount = 6;

// Values per key of KeyArray.
constexpr uint32_t kAnimKeyValueCount = 6;

class XAnimChannel : public XContainer
{
    ZEF_DECLARE_CLASS(XAnimChannel, XContainer, "{a30a4d28-1b58-4e94-ba56-116b8fe56c60}")
public:
    bool m_MustContribute = false; // a channel without it is dropped from the run-time library
    bool m_IsWeighted = false;
    bool m_IsStatic = false;
    bool m_IsLinear = false;
    uint32_t m_PreInfinity = kInfinityInvalid;
    uint32_t m_PostInfinity = kInfinityInvalid;
    MFieldArray<float> m_KeyArray;

    static const XEnumInfo kInfinityTypeEnum;
};
