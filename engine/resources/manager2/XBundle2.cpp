/*
 * Describes a bundle's root object to the field system, so that its records and name lists can be
 * stored and read by field name.
 */
#include "engine/resources/manager2/XBundle2.h"

#include "engine/resources/manager2/XBaseResourceDescriptor2.h"
#include "engine/runtime/described/XValueType.h"

namespace {
const XContainerRefInfo kRecordClass = {"XBaseResourceDescriptor2", {nullptr, nullptr}};
}

ZEF_IMPLEMENT_CLASS(XBundle2, XContainer, .Schema = true)

ZefResult XBundle2::Schema(XContainerClass* cls)
{
    // An array of references to records, built by hand to name their class; the lists below hold
    // plain strings.
    cls->AddMField(XFieldDescriptor{"Resources", ZefFieldWord(ZEF_FIELD_OFFSET(XBundle2, m_Resources), kFieldArray),
                                    &XVT_Container, &kRecordClass, nullptr});
    cls->AddMField(ZEF_MFIELD(XBundle2, m_SceneNames, "SceneNames", XVT_String));
    cls->AddMField(ZEF_MFIELD(XBundle2, m_LoadFunctions, "LoadFunctions", XVT_String));
    cls->AddMField(ZEF_MFIELD(XBundle2, m_InstanceFunctions, "InstanceFunctions", XVT_String));
    // Transient, since live instances belong to the running program.
    cls->Add(ZEF_TRANSIENT_FIELD(XBundle2, m_NumInstances, "NumInstances", XVT_Uint32), 0u);
    return cls->FinishSchema();
}
