#include "engine/scene/data/geometry/XGeometry.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XGeometry, XContainer, .Initialise = &XGeometry::Schema)

ZefResult XGeometry::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    if (XField* f =
            cls->AddBoundBoxField(ZEF_FIELD_EX(XGeometry, m_BoundBox, "BoundBox", XVT_BoundBox, 0, nullptr, nullptr)))
        f->SetDefault(&XBoundBox::Empty);
    cls->AddEnumField(ZEF_FIELD_EX(XGeometry, m_BoundMode, "BoundMode", XVT_Enum, 0, &XNode::kUpdateModeEnum, nullptr),
                      kUpdateModeDynamic);
    return cls->FinishSchema();
}
