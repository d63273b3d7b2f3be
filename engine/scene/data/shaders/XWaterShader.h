/*
 * Declares a shader that keeps its textures as counted raw pointers and its attributes in a
 * reference array. The setters exchange references, and the destructor gives up those still held.
 */
#pragma once
// XWaterShader: water surface textures and wave parameters; the engine draws nothing with it.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/shaders/XShader.h"
#include "engine/scene/data/textures/XTextureMap.h"

class XWaterShader : public XShader
{
    ZEF_DECLARE_CLASS(XWaterShader, XShader, "{f240411a-6486-4470-b678-4a288b1ae657}")
public:
    // Reference arrays read from a file hold only objects of their classes.
    ZefResult Read(XObjectInputStream* stream) override;

    ~XWaterShader() override;

    // Null means no texture. Assign through the setters: a plain assignment would skip the
    // exchange of references that the destructor relies on.
    XTextureMap* m_SurfaceTexture = nullptr;
    XTextureMap* m_RefractionTexture = nullptr;
    XTextureMap* m_ReflectionTexture = nullptr;
    XTextureMap* m_OffsetTexture = nullptr;
    XTextureMap* m_SpecularTexture = nullptr;
    MFieldRefArray<XAttribute> m_Attributes;
    // The initialisers of the five floats must agree with the defaults passed in Schema.
    float m_WaveOffset = 0.0f;
    float m_Rotation1 = 0.0f;
    float m_Rotation2 = 0.0f;
    float m_SurfaceOffsetU = 0.0f;
    float m_SurfaceOffsetV = 0.0f;

    // Passing null clears the texture and gives up the old reference.
    void SetSurfaceTexture(XTextureMap* object) { ZefReplaceRef(m_SurfaceTexture, object); }
    void SetRefractionTexture(XTextureMap* object) { ZefReplaceRef(m_RefractionTexture, object); }
    void SetReflectionTexture(XTextureMap* object) { ZefReplaceRef(m_ReflectionTexture, object); }
    void SetOffsetTexture(XTextureMap* object) { ZefReplaceRef(m_OffsetTexture, object); }
    void SetSpecularTexture(XTextureMap* object) { ZefReplaceRef(m_SpecularTexture, object); }
};
