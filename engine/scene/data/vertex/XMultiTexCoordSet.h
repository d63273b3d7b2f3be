#pragma once
// XMultiTexCoordSet: texture unit i takes TexCoordSets[i].
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/vertex/XTexCoordSet.h"

class XMultiTexCoordSet : public XTexCoordSet
{
    ZEF_DECLARE_CLASS(XMultiTexCoordSet, XTexCoordSet, "{98b18c27-e7b9-42b0-b681-25c6e0a704ac}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldRefArray<XTexCoordSet> m_TexCoordSets;
};
