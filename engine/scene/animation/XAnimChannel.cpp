/*
 * Registers the fields of a stored animation channel under their names: four flags, two infinity
 * enums and the key array. The defaults passed here equal the member initialisers in the header,
 * so change both together.
 */
#include "engine/scene/animation/XAnimChannel.h"

#include "engine/runtime/described/XValueType.h"

namespace {
// Indexed by InfinityType: entry 2, "kInfinityCycle", names value 2. A new enumerator needs its
// name at the same position, before the closing null.
const char* const kInfinityTypeNames[] = {
    "kInfinityConstant",  "kInfinityLinear",  "kInfinityCycle", "kInfinityCycleRelative",
    "kInfinityOscillate", "kInfinityInvalid", nullptr};
} // namespace

const XEnumInfo XAnimChannel::kInfinityTypeEnum = {"InfinityType", 0, kInfinityTypeNames};

ZEF_IMPLEMENT_CLASS(XAnimChannel, XContainer, .Schema = true)

ZefResult XAnimChannel::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XAnimChannel, m_MustContribute, "MustContribute", XVT_Boolean), false);
    cls->Add(ZEF_FIELD(XAnimChannel, m_IsWeighted, "IsWeighted", XVT_Boolean), false);
    cls->Add(ZEF_FIELD(XAnimChannel, m_IsStatic, "IsStatic", XVT_Boolean), false);
    cls->Add(ZEF_FIELD(XAnimChannel, m_IsLinear, "IsLinear", XVT_Boolean), false);
    cls->Add(ZEF_FIELD_EX(XAnimChannel, m_PreInfinity, "PreInfinity", XVT_Enum, 0, &kInfinityTypeEnum, nullptr),
             kInfinityInvalid);
    cls->Add(ZEF_FIELD_EX(XAnimChannel, m_PostInfinity, "PostInfinity", XVT_Enum, 0, &kInfinityTypeEnum, nullptr),
             kInfinityInvalid);
    // A flat float array: 3 keys take 3 * 6 = 18 values.
    cls->AddMField(ZEF_MFIELD(XAnimChannel, m_KeyArray, "KeyArray", XVT_Float32));
    return cls->FinishSchema();
}
