#pragma once
// XDataBank: the root object of a bank file, holding the value records of one section sorted
// into one list per resource kind.
#include "engine/kernel/dataresources/XResourceDetails.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XContainer.h"

#include <cstdint>

class XDataBank : public XContainer
{
    ZEF_DECLARE_CLASS(XDataBank, XContainer, "{93E661AC-D941-442A-A18E-E99B795879DC}")
public:
    uint8_t m_Section = 0;
    MFieldRefArray<XIntResourceDetails> m_IntResources;
    MFieldRefArray<XUintResourceDetails> m_UintResources;
    MFieldRefArray<XStringResourceDetails> m_StringResources;
    MFieldRefArray<XFloatResourceDetails> m_FloatResources;
    MFieldRefArray<XVectorResourceDetails> m_VectorResources;
    MFieldRefArray<XContainerResourceDetails> m_ContainerResources;
    MFieldRefArray<XContainerResourceDetails> m_StringTableResources;
    MFieldRefArray<XColorResourceDetails> m_ColorResources;
};
