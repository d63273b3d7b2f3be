#include "engine/scene/data/attributes/XPointSize.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPointSize, XAttribute, .Kind = kZefKindRenderAttribute, .Initialise = &XPointSize::Schema)

ZefResult XPointSize::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddFloat32Field(ZEF_FIELD_EX(XPointSize, m_PointSize, "PointSize", XVT_Float32, 0, nullptr, nullptr), 1.0f);
    return cls->FinishSchema();
}
