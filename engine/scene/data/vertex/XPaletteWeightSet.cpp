#include "engine/scene/data/vertex/XPaletteWeightSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPaletteWeightSet, XWeightSet, .Initialise = &XPaletteWeightSet::Schema)

ZefResult XPaletteWeightSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"Indices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPaletteWeightSet, m_Indices), kFieldArray),
                                    &XVT_Uint8, nullptr, nullptr});
    return cls->FinishSchema();
}
