/*
 * Registers the map's parallel arrays as described fields. Each value type names the element type
 * of its member, such as XVT_Uint16 for m_Flags, and FinishSchema comes last.
 */
#include "engine/scene/animation/XAttributeMap.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XAttributeMap, XContainer, .Schema = true)

ZefResult XAttributeMap::Schema(XContainerClass* cls)
{
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_NodePath, "NodePath", XVT_String));
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_Field, "Field", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_SubEntry, "SubEntry", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_Flags, "Flags", XVT_Uint16));
    return cls->FinishSchema();
}
