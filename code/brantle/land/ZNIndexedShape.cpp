/*
 * Registers the shape class and its one field, Index, which starts at 0.
 */
#include "code/brantle/land/ZNIndexedShape.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(ZNIndexedShape, XShape, .Schema = true)

ZefResult ZNIndexedShape::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(ZNIndexedShape, m_Index, "Index", XVT_Uint32), 0);
    return cls->FinishSchema();
}
