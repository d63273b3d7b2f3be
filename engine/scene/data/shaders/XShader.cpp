/*
 * Describes Flags and Name, the fields that shader classes inherit.
 */
#include "engine/scene/data/shaders/XShader.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/base/ZefSetNameProperty.h"

ZEF_IMPLEMENT_CLASS(XShader, XContainer, .Schema = true)

ZefResult XShader::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XShader, m_Flags, "Flags", XVT_Uint32, 0, nullptr, nullptr), 0);
    // Add can return null, so the name property is set just when there is a field.
    if (XField* f = cls->Add(ZEF_FIELD_EX(XShader, m_Name, "Name", XVT_String, 0, nullptr, nullptr)))
        ZefSetNameProperty(f, "");
    return cls->FinishSchema();
}
