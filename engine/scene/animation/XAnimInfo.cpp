/*
 * Registers two flags, for animated alpha and animated colour, as described fields that default to
 * false, like their names' members.
 */
#include "engine/scene/animation/XAnimInfo.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XAnimInfo, XContainer, .Schema = true)

ZefResult XAnimInfo::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XAnimInfo, m_HasAnimatedAlpha, "HasAnimatedAlpha", XVT_Boolean), false);
    cls->Add(ZEF_FIELD(XAnimInfo, m_HasAnimatedColor, "HasAnimatedColor", XVT_Boolean), false);
    return cls->FinishSchema();
}
