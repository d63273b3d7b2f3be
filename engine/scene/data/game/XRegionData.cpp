/*
 * Registers the region's one stored field, an array of points typed as coordinates, and returns
 * what FinishSchema reports.
 */
#include "engine/scene/data/game/XRegionData.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XRegionData, XContainer, .Schema = true)

ZefResult XRegionData::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Vertices", ZefFieldWord(ZEF_FIELD_OFFSET(XRegionData, m_Vertices), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    return cls->FinishSchema();
}
