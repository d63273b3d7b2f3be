/*
 * Describes the single flags word as a 32-bit field, so that generic field code can reach it.
 */
#include "engine/scene/animation/XExpandedAnimInfo.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XExpandedAnimInfo, XContainer, .Schema = true)

ZefResult XExpandedAnimInfo::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XExpandedAnimInfo, m_Flags, "Flags", XVT_Uint32), 0);
    return cls->FinishSchema();
}
