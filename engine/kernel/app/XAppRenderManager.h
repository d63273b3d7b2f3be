#pragma once
// The render manager as the application shell drives it. The shell creates the render manager
// by class GUID through the runtime core and reaches it only through this interface, so the
// shell needs nothing of the layers above it. The operations are those the shell calls, in the
// render manager's own order; the last one makes the shell's default camera.
#include "engine/kernel/app/XDisplaySettings.h"
#include "engine/runtime/base/XUnknown.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class XTextStream;

// Placement and lens of a camera: eye, point looked at, up direction, and the frustum (left,
// right, bottom, top at distance 1 from the eye, then near and far).
struct XCameraSetup
{
    XVector3 Position;
    XVector3 Target;
    XVector3 Up;
    float Frustum[6];
    bool Orthographic;
};

// Class GUID of the OpenGL render manager, the only display kind the shell supports.
constexpr ZefGuid kOpenGLRenderManagerClassGuid = ZefMakeGuid("{93D5E7BA-0629-43EC-A7AA-D62D39B0E49A}");

class XAppRenderManager : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{6F6E5140-600A-4B81-94D5-C6028EEF5110}");

    // Opens the display; the first failing step's status.
    virtual ZefResult Initialize() = 0;
    // Closes the display.
    virtual ZefResult Shutdown() = 0;
    // Reopens the display windowed or full screen.
    virtual ZefResult ChangeDisplay(bool fullScreen, bool hasFocus) = 0;
    // One frame; frameMs is the clamped and scaled frame time.
    virtual ZefResult RenderScene(uint32_t frameMs) = 0;
    // The same frame drawn from the second graphical resource manager.
    virtual ZefResult RenderSceneGrm2(uint32_t frameMs) = 0;
    // Copies the whole record; E_POINTER for none.
    virtual ZefResult SetDisplaySettings(const XDisplaySettings* settings) = 0;
    // The graphical resource manager, as the interface the render manager holds it by (ask it
    // for others); not AddRef'ed; null until the graphical resources exist.
    virtual XUnknown* GetGraphicalResourceManager() = 0;
    virtual ZefResult SetLayerCount(uint32_t count) = 0;
    // Holds the camera for the layer (null empties it). E_INVALIDARG for a layer at or beyond
    // the layer count, E_NOINTERFACE for an object that is no camera.
    virtual ZefResult SetLayerCamera(uint32_t layer, XUnknown* camera) = 0;
    // The debug text overlay's stream, or null.
    virtual XTextStream* CreateDebugText(const char* fontName) = 0;
    virtual void SetShowDebugText(bool show) = 0;
    virtual bool IsRenderPaused() = 0;
    // While paused the shell draws nothing (a full-screen movie owns the window meanwhile).
    virtual void SetRenderPaused(bool paused) = 0;
    // A new camera placed as asked, AddRef'd for the caller; null when it cannot be made.
    virtual XUnknown* CreateCamera(const XCameraSetup& setup) = 0;

protected:
    ~XAppRenderManager() = default;
};
