#pragma once
// XBundle2: the root of a bundle file of the second resource manager: its resource records,
// and the scene, load-function and instance-function names the records' indexes refer to. The
// live instance count of all its records is transient.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/text/XString.h"

class XBaseResourceDescriptor2;

class XBundle2 : public XContainer
{
    ZEF_DECLARE_CLASS(XBundle2, XContainer, "{D3D9B3F0-173B-4FE8-A939-50B8F67910EE}")
public:
    MFieldRefArray<XBaseResourceDescriptor2> m_Resources;
    MFieldArray<XString> m_SceneNames;
    MFieldArray<XString> m_LoadFunctions;
    MFieldArray<XString> m_InstanceFunctions;
    uint32_t m_NumInstances = 0;
};
