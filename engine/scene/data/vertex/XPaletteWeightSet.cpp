/*
 * Registers the palette weight set and publishes only Indices, the array it adds to XWeightSet;
 * entry i belongs to weight i.
 */
#include "engine/scene/data/vertex/XPaletteWeightSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPaletteWeightSet, XWeightSet, .Schema = true)

ZefResult XPaletteWeightSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Indices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPaletteWeightSet, m_Indices), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    return cls->FinishSchema();
}
