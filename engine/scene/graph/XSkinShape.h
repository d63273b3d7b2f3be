#pragma once
// XSkinShape: a shape skinned by Bones; weight-set index i selects Bones[i].
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XShape.h"

class XSkinShape : public XShape
{
    ZEF_DECLARE_CLASS(XSkinShape, XShape, "{c8abc4b3-92a0-4e04-b537-f7c3a403ff5a}")
public:
    // Reads the stored fields, then refuses array elements of the wrong class.
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldRefArray<XBone> m_Bones;
};
