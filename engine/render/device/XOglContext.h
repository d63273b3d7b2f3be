#pragma once
// XOglContext: the OpenGL rendering context of a window: clear values, viewport and matrices, and
// the state cache the draw action keeps for it. Making it current the first time loads the
// extensions; its destruction deletes every texture and display list while it is still current.
#include "engine/render/gl/XOglStateCache.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XDrawAction.h"

class XOglWindow;

// Clear flags.
constexpr uint32_t kOglClearColour = 0x1;
constexpr uint32_t kOglClearDepth = 0x2;
constexpr uint32_t kOglClearStencil = 0x4;

class XOglContext : public ZefObjectBase, public XRenderContext
{
    ZEF_DECLARE_CLASS(XOglContext, ZefNoParent, "{CF28071A-0421-4AA9-B292-6C0CB888D600}")
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{100118C9-4D53-4C5D-B79E-E9A4D2DAAB93}");

    XOglContext();
    ~XOglContext() override;

    // Takes the window's context, makes it current and sets the default state; E_FAIL for a
    // window without one.
    virtual ZefResult Initialize(XOglWindow* window);
    virtual ZefResult MakeCurrent();
    // The thread is left without a current context (and the draw action without a state cache).
    virtual ZefResult ReleaseCurrent();
    virtual XOglWindow* GetTarget();
    virtual ZefResult BeginFrame();
    virtual ZefResult EndFrame();
    virtual bool IsLost();
    virtual ZefResult Clear(uint32_t flags);
    virtual ZefResult SetClearColour(const float rgba[4]);
    virtual ZefResult GetClearColour(float rgba[4]);
    virtual ZefResult SetClearDepth(float depth);
    virtual float GetClearDepth();
    virtual ZefResult SetClearStencil(int32_t value);
    virtual int32_t GetClearStencil();
    virtual ZefResult SetViewport(int x, int y, int width, int height);
    virtual ZefResult GetViewport(int* x, int* y, int* width, int* height);
    ZefResult SetProjectionMatrix(const float matrix[16]) override;
    virtual ZefResult GetProjectionMatrix(float matrix[16]);
    virtual ZefResult SetModelViewMatrix(const float matrix[16]);
    virtual ZefResult GetModelViewMatrix(float matrix[16]);

    XOglStateCache& GetStateCache() { return m_stateCache; }

private:
    void SetDefaultState();

    ZefPtr<XOglWindow> m_window;
    XOglStateCache m_stateCache;
    bool m_extensionsLoaded = false;
};
