#pragma once
// XSimpleShader: texture stages (the OpenGL draw action binds only the first) and the render
// attributes in force while its shapes are drawn.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/textures/XTextureStage.h"

class XSimpleShader : public XShader
{
    ZEF_DECLARE_CLASS(XSimpleShader, XShader, "{21be2651-4990-41c0-a528-e1562e8f1fd0}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    // Replaces the first attribute whose class is or derives from the attribute's class (true),
    // or appends the attribute (false).
    bool SetAttribute(XAttribute* attribute);
    // Replaces the first texture stage, or appends the stage when there is none.
    void SetFirstTextureStage(XTextureStage* stage);

    MFieldRefArray<XTextureStage> m_TextureStages;
    MFieldRefArray<XAttribute> m_Attributes;
};
