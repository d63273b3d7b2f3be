/*
 * Registers the bounding box and its update mode, with the same defaults as the member
 * initialisers. The display list and renderer word are not added, which keeps them out of the
 * schema.
 */
#include "engine/scene/data/geometry/XGeometry.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XGeometry, XContainer, .Schema = true)

ZefResult XGeometry::Schema(XContainerClass* cls)
{
    if (XField* f = cls->Add(ZEF_FIELD_EX(XGeometry, m_BoundBox, "BoundBox", XVT_BoundBox, 0, nullptr, nullptr)))
        f->SetDefault(&XBoundBox::Empty);
    cls->Add(ZEF_FIELD_EX(XGeometry, m_BoundMode, "BoundMode", XVT_Enum, 0, &XNode::kUpdateModeEnum, nullptr),
             kUpdateModeDynamic);
    return cls->FinishSchema();
}
