#pragma once
// XMultiTexShader: a base layer on texture unit 0 and a second layer on unit 1 (a cube map
// there is used as a reflection map).
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/textures/XTextureStage.h"

class XMultiTexShader : public XShader
{
    ZEF_DECLARE_CLASS(XMultiTexShader, XShader, "{2accb1d3-7864-4b28-84f8-458f441be900}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    ~XMultiTexShader() override;

    // Replaces the first attribute whose class is or derives from the attribute's class (true),
    // or appends the attribute (false).
    bool SetAttribute(XAttribute* attribute) { return ZefPutAttribute(m_Attributes, attribute); }

    MFieldRefArray<XAttribute> m_Attributes;
    XTextureStage* m_Layer1 = nullptr;
    XTextureStage* m_Layer2 = nullptr;

    void SetLayer1(XTextureStage* object) { ZefReplaceRef(m_Layer1, object); }
    void SetLayer2(XTextureStage* object) { ZefReplaceRef(m_Layer2, object); }
};
