#pragma once
// XOpenGLRenderManager: the one object through which the program draws. It opens the display
// (the game window with its OpenGL context, and the input devices that listen to the window's
// event pump), keeps one camera per render layer, draws one frame per RenderScene and closes the
// display again. For now a frame only clears the window; scene drawing comes with the renderer.
//
// The application shell creates it by class GUID and drives it through XAppRenderManager.
#include "engine/kernel/app/XAppRenderManager.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlatInputDevices;
class PlatWindow;
class XCamera;

class XOpenGLRenderManager : public ZefObjectBase, public XAppRenderManager
{
    ZEF_DECLARE_CLASS(XOpenGLRenderManager)
    ZEF_DECLARE_INTERFACES()
public:
    XOpenGLRenderManager();
    ~XOpenGLRenderManager() override;

    // E_FAIL (and one error line) when the window cannot be opened.
    ZefResult Initialize() override;
    ZefResult Shutdown() override;
    ZefResult ChangeDisplay(bool fullScreen, bool hasFocus) override;
    // E_FAIL while no display is open.
    ZefResult RenderScene(uint32_t frameMs) override;
    ZefResult RenderSceneGrm2(uint32_t frameMs) override;
    ZefResult SetDisplaySettings(const XDisplaySettings* settings) override;
    void* GetGraphicalResourceManager() override;
    ZefResult SetLayerCount(uint32_t count) override;
    ZefResult SetLayerCamera(uint32_t layer, XUnknown* camera) override;
    XTextStream* CreateDebugText(const char* fontName) override;
    void SetShowDebugText(bool show) override;
    bool IsRenderPaused() override;
    XUnknown* CreateCamera(const XCameraSetup& setup) override;

    const XDisplaySettings& GetDisplaySettings() const { return m_Settings; }
    uint32_t GetLayerCount() const { return m_LayerCount; }
    // The layer's camera (not AddRef'ed); null for an empty layer or one beyond the count.
    XCamera* GetLayerCamera(uint32_t layer) const;
    void SetRenderPaused(bool paused) { m_RenderPaused = paused; }
    bool GetShowDebugText() const { return m_ShowDebugText; }
    PlatWindow* GetWindow() const { return m_pWindow.get(); }
    uint32_t GetFramesDrawn() const { return m_FramesDrawn; }

    // Frames come no closer together than this, so a display without vertical sync does not
    // spin a processor core.
    static constexpr uint32_t kMinFrameMicros = 4000;

private:
    ZefResult OpenDisplay();
    void CloseDisplay();

    XDisplaySettings m_Settings;
    std::unique_ptr<PlatWindow> m_pWindow;
    std::unique_ptr<PlatInputDevices> m_pDevices;
    std::vector<ZefPtr<XCamera>> m_LayerCameras;
    uint32_t m_LayerCount = 0;
    uint32_t m_FramesDrawn = 0;
    uint64_t m_LastFrameMicros = 0;
    bool m_ShowDebugText = false;
    bool m_RenderPaused = false;
};

// The render manager that exists now, or null (none before the shell creates the display).
XOpenGLRenderManager* ZefGetRenderManager();
