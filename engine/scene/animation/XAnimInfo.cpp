#include "engine/scene/animation/XAnimInfo.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XAnimInfo, XContainer, .Initialise = &XAnimInfo::Schema)

ZefResult XAnimInfo::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddBooleanField(ZEF_FIELD(XAnimInfo, m_HasAnimatedAlpha, "HasAnimatedAlpha", XVT_Boolean), false);
    cls->AddBooleanField(ZEF_FIELD(XAnimInfo, m_HasAnimatedColor, "HasAnimatedColor", XVT_Boolean), false);
    return cls->FinishSchema();
}
