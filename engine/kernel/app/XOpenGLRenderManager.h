#pragma once
// The render manager as the application shell drives it: it opens the display (the game window
// with its OpenGL context, and the input devices that listen to the window's event pump),
// draws one frame per RenderScene and closes the display again. This one clears the window
// each frame; scene drawing comes with the renderer.
#include "engine/kernel/app/XDisplaySettings.h"
#include "engine/runtime/ZefClass.h"
#include "engine/runtime/ZefPtr.h"

#include <cstdint>
#include <memory>

class PlatInputDevices;
class PlatWindow;
class XCamera;
class XTextStream;

class XOpenGLRenderManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XOpenGLRenderManager)
public:
    XOpenGLRenderManager();
    ~XOpenGLRenderManager() override;

    virtual ZefResult SetDisplaySettings(const XDisplaySettings& settings);
    // Opens the display. E_FAIL (and one error line) when the window cannot be opened.
    virtual ZefResult Initialize();
    virtual ZefResult Shutdown();
    virtual ZefResult RenderScene(uint32_t frameMs);
    virtual ZefResult RenderSceneGrm2(uint32_t frameMs);
    virtual bool IsRenderPaused();
    // Reopens the display windowed or full screen.
    virtual ZefResult ChangeDisplay(bool fullScreen, bool option);
    virtual ZefResult SetLayerCount(uint32_t count);
    virtual ZefResult SetLayerCamera(uint32_t layer, XCamera* camera);
    // None until the graphical resources exist.
    virtual void* GetGraphicalResourceManager();
    virtual void SetShowDebugText(bool show);
    // The debug text overlay's stream; none until text drawing exists.
    virtual XTextStream* CreateDebugText(const char* fontName);

    const XDisplaySettings& GetDisplaySettings() const { return m_Settings; }
    PlatWindow* GetWindow() const { return m_pWindow.get(); }
    uint32_t GetLayerCount() const { return m_LayerCount; }
    XCamera* GetLayerCamera() const { return m_pCamera.Get(); }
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
    ZefPtr<XCamera> m_pCamera;
    uint32_t m_LayerCount = 0;
    uint32_t m_FramesDrawn = 0;
    uint64_t m_LastFrameMicros = 0;
    bool m_ShowDebugText = false;
};

// The render manager that exists now, or null (none before the shell creates the display).
XOpenGLRenderManager* ZefGetRenderManager();
