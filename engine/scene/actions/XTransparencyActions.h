#pragma once
// The transparency actions. A shape goes to the opaque or the transparent render bin by the
// two-bit class in bits 1-2 of its Flags: 0 opaque, 1 blended (graded alpha), 2 cut-out.
//
// XUpdateTransparencyAction derives the classes bottom-up from images, blend modes and vertex
// colours and writes them into shaders, geo-sets and shapes; a shape whose class differs from
// its simple shader's gets a variant of the shader with the shape's class, one variant per
// shader and class for the whole walk.
//
// XInitTransparencyAction turns a simple shader's class into render attributes: blending and
// no depth writes for blended shaders, an alpha test for cut-outs.
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/object/ZefRefArray.h"
#include "engine/scene/actions/XAction.h"

#include <cstdint>

class XAlphaTest;
class XAttribute;
class XBlendModeGL;
class XSimpleShader;
class XZBufferWriteEnable;

class XUpdateTransparencyAction : public XAction
{
    ZEF_DECLARE_CLASS(XUpdateTransparencyAction, XAction, "{8ed0da18-5581-4a3e-8e68-2aebb6899c0c}")
public:
    ~XUpdateTransparencyAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }
    // Every class written becomes 1 (blended).
    virtual ZefResult SetForceTransparent(bool on);
    virtual bool GetForceTransparent() const { return m_force; }
    ZefResult PreApply(XContainer* root) override;
    ZefResult PostApply(XContainer* root) override;

    uint32_t GetCurrentClass() const { return m_current; }

    static ZefResult UpdateImage(XAction* action, XContainer* image);
    static ZefResult UpdateBlendMode(XAction* action, XContainer* blend);
    static ZefResult UpdateColors(XAction* action, XContainer* set);
    static ZefResult UpdateColorBytes(XAction* action, XContainer* set);
    static ZefResult UpdateShader(XAction* action, XContainer* shader);
    static ZefResult UpdateGeoSet(XAction* action, XContainer* set);
    static ZefResult UpdateShape(XAction* action, XContainer* shape);

private:
    // The shader of class `wanted` made from source (source itself when its class is that).
    ZefResult VariantOf(XSimpleShader* source, uint32_t sourceClass, uint32_t wanted, XSimpleShader** variant);
    void ClearCaches();

    ZefObjectBase* m_target = nullptr;
    uint32_t m_current = 0;
    bool m_force = false;
    // Element i of each holds the variant of one source shader for classes 0, 1 and 2.
    ZefRefArray m_caches[3];
};

class XInitTransparencyAction : public XAction
{
    ZEF_DECLARE_CLASS(XInitTransparencyAction, XAction, "{b903d3e4-b646-4047-a0af-805b85eef7ca}")
public:
    XInitTransparencyAction();
    ~XInitTransparencyAction() override;

    virtual ZefResult SetTarget(ZefObjectBase* target);
    virtual ZefObjectBase* GetTarget() const { return m_target; }

    static ZefResult InitImage(XAction* action, XContainer* image);
    static ZefResult InitShader(XAction* action, XContainer* shader);

private:
    ZefObjectBase* m_target = nullptr;
    uint32_t m_current = 0;
    ZefPtr<XBlendModeGL> m_gradedBlend;
    ZefPtr<XBlendModeGL> m_neutralBlend;
    ZefPtr<XZBufferWriteEnable> m_noDepthWrites;
    ZefPtr<XAlphaTest> m_lowAlphaTest;
    ZefPtr<XAlphaTest> m_fullAlphaTest;
};

// Blending is on: neither marked ignored nor (One, Zero).
bool ZefBlendIsOn(const XBlendModeGL* blend);
// Source alpha added to what is there: (SrcAlpha, One).
bool ZefBlendIsAdditive(const XBlendModeGL* blend);
