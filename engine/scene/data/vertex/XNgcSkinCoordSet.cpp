/*
 * Registers a position set whose Coord elements are single floats, so its count is in floats and
 * not in positions.
 */
#include "engine/scene/data/vertex/XNgcSkinCoordSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XNgcSkinCoordSet, XCoordSet, .Schema = true)

ZefResult XNgcSkinCoordSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Coord", ZefFieldWord(ZEF_FIELD_OFFSET(XNgcSkinCoordSet, m_Coord), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}
