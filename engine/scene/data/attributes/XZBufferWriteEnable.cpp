#include "engine/scene/data/attributes/XZBufferWriteEnable.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XZBufferWriteEnable, XAttribute, .Kind = kZefKindRenderAttribute,
                    .Initialise = &XZBufferWriteEnable::Schema)

ZefResult XZBufferWriteEnable::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddBooleanField(ZEF_FIELD_EX(XZBufferWriteEnable, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), true);
    return cls->FinishSchema();
}
