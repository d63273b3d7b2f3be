#pragma once
// XDrawAction: the device-independent base of the action that replays the cull-sort's draw
// stream. It keeps the model-view matrix (matrix entries set it), hands projection entries to the
// render context, keeps the frame time, the font being drawn, its own default render attributes
// and the state manager through which shaders apply their attributes. The OpenGL draw action
// derives from it and supplies Apply and the drawing handlers.
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XStateManager.h"

#include <memory>
#include <vector>

class XAttribute;
class XTexFont;

// The object that receives the projections of a draw stream (the device context).
class XRenderContext : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{c9081382-c22e-40be-9ed5-bad850b3e18a}");
    virtual ZefResult SetProjectionMatrix(const float matrix[16]) = 0;

protected:
    ~XRenderContext() = default;
};

class XDrawAction : public XAction
{
    ZEF_DECLARE_CLASS(XDrawAction, XAction, "{2ccf203b-0039-41f7-9e4b-a6a76060a354}")
public:
    XDrawAction();
    ~XDrawAction() override;

    ZefResult Apply(XContainer* container) override;
    ZefResult PreApply(XContainer* container) override;
    ZefResult PostApply(XContainer* container) override;
    // The context that receives projections; E_INVALIDARG for none or for an object that is no
    // render context.
    virtual ZefResult SetContext(XUnknown* context);
    virtual XRenderContext* GetContext();
    virtual ZefResult Reserved1();
    virtual const XMatrix4& GetModelViewMatrix();
    virtual void SetModelViewMatrix(const XMatrix4& matrix);
    virtual void SetCurrentFont(XTexFont* font);
    virtual XTexFont* GetCurrentFont();
    virtual ZefResult Reserved2();
    // Replaces the entry of the same slot or appends; the state manager then uses the list.
    virtual ZefResult AddDefaultAttribute(XAttribute* attribute);
    // E_FAIL when no entry has that class.
    virtual ZefResult RemoveDefaultAttribute(const XContainerClass& cls);
    virtual XAttribute* const* GetDefaultAttributes(uint32_t* count);
    virtual XAttribute* const* GetStateDefaults(uint32_t* count);
    virtual void SetTime(float seconds);
    virtual float GetTime();

    XStateManager* GetStateManager() const { return m_stateManager.get(); }
    bool IsMatrixChanged() const { return m_matrixChanged != 0; }
    void ClearMatrixChanged() { m_matrixChanged = 0; }
    void MarkMatrixChanged() { m_matrixChanged = 1; }

    static ZefResult DrawMatrixEntry(XAction* action, XContainer* entry);
    static ZefResult DrawProjectionEntry(XAction* action, XContainer* entry);
    static ZefResult DrawShape(XAction* action, XContainer* shape);
    static ZefResult DrawTexFont(XAction* action, XContainer* font);

protected:
    // The derived draw action makes and attaches it.
    std::unique_ptr<XStateManager> m_stateManager;

private:
    float m_time = 0.0f;
    XMatrix4 m_modelView = XMatrix4::Identity;
    uint8_t m_matrixChanged = 1;
    XTexFont* m_currentFont = nullptr;
    ZefPtr<XRenderContext> m_context;
    std::vector<ZefPtr<XAttribute>> m_defaultAttributes;
    std::vector<XAttribute*> m_defaultView;
};

// Runs the action's handler of the parent class of the container's class.
ZefResult XActionApplyAsParent(XAction* action, XContainer* container);
