#include "engine/scene/animation/XAttributeMap.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XAttributeMap, XContainer, .Initialise = &XAttributeMap::Schema)

ZefResult XAttributeMap::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_NodePath, "NodePath", XVT_String));
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_Field, "Field", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_SubEntry, "SubEntry", XVT_Uint8));
    cls->AddMField(ZEF_MFIELD(XAttributeMap, m_Flags, "Flags", XVT_Uint16));
    return cls->FinishSchema();
}
