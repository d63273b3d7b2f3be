/*
 * Describes the light list and view matrix of a scope, and checks the list after loading. Read
 * runs the base class first and passes its failure on unchanged.
 */
#include "engine/scene/graph/XLightScope.h"

#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kLightClass = {"XLight", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(XLightScope, XCore, .Schema = true)

ZefResult XLightScope::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"Lights", ZefFieldWord(ZEF_FIELD_OFFSET(XLightScope, m_Lights), kFieldArray),
                                    &XVT_Container, &kLightClass, nullptr});
    if (XField* f = cls->Add(ZEF_FIELD(XLightScope, m_ViewMatrix, "ViewMatrix", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    return cls->FinishSchema();
}

ZefResult XLightScope::Read(XObjectInputStream* stream)
{
    ZefResult result = XCore::Read(stream);
    if (ZefFailed(result))
        return result;
    // m_Lights is typed as XLight, so an element of another class must be refused before anything
    // uses it through that type.
    if (ZefFailed(ZefCheckReferenceArray(m_Lights, XLight::sClass, "Lights")))
        result = E_NOINTERFACE;
    return result;
}
