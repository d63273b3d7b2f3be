#pragma once
// XOpenGLRenderManager: the one object through which the program draws. Besides what every render
// manager keeps (XRenderManager) it owns the display (window, OpenGL context and the input devices
// listening to the window), the OpenGL draw and compile actions. Once per frame it updates the
// graphical resources, bounds and culls every active scene bin under the camera of the render
// layer of the same number into one draw stream, draws the stream, draws the on-screen debug
// text and presents the frame.
//
// The application shell creates it by class GUID and drives it through XAppRenderManager.
#include "engine/render/device/XOglContext.h"
#include "engine/render/manager/XRenderManager.h"

#include <cstdint>
#include <memory>

class PlatInputDevices;
class PlatWindow;
class XOglCompileAction;
class XOglScreen;
class XOglDrawAction;
class XOglWindow;

class XOpenGLRenderManager : public XRenderManager
{
    ZEF_DECLARE_CLASS(XOpenGLRenderManager, XRenderManager, "{93D5E7BA-0629-43EC-A7AA-D62D39B0E49A}")
    ZEF_DECLARE_INTERFACES()
public:
    XOpenGLRenderManager();
    ~XOpenGLRenderManager() override;

    // Opens the display, makes the actions and sets the default attributes; the first failing
    // step's status (E_FAIL when the window or its context cannot be made).
    ZefResult Initialize() override;
    ZefResult Shutdown() override;
    // Reopens the display; a full-screen display without the focus becomes a window.
    ZefResult ChangeDisplay(bool fullScreen, bool hasFocus) override;
    // Writes the frame being drawn as a 24-bit BMP. Without a name the first free
    // "Screen%03d.bmp" is taken; without a storage the screenshot folder (ZefScreenshotFolder).
    ZefResult Screenshot(const char* name, XStorage* storage) override;
    // One frame; E_FAIL while no display is open.
    ZefResult RenderScene(uint32_t frameMs) override;
    ZefResult RenderSceneGrm2(uint32_t frameMs) override;
    ZefResult SetClearColour(bool clear, const float rgba[4]) override;
    XOglContext* GetContext() const override { return m_Context.Get(); }

    // The operations only this render manager has.
    // The draw action's debug views, forwarded while the display is open (E_FAIL and false
    // without one).
    virtual ZefResult SetShowMipLevels(bool on);
    virtual bool GetShowMipLevels() const;
    virtual ZefResult SetColourByShader(bool on);
    virtual bool GetColourByShader() const;
    virtual ZefResult SetColourByGeometry(bool on);
    virtual bool GetColourByGeometry() const;
    virtual ZefResult SetShowBoundSpheres(bool on);
    virtual bool GetShowBoundSpheres() const;
    // The next OpenDisplay draws into this existing window (an X11 window id) instead of making
    // one; 0 makes a window of its own again.
    virtual void SetWindowHandle(uintptr_t handle) { m_WindowHandle = handle; }
    uintptr_t GetWindowHandle() const { return m_WindowHandle; }
    // The number of indexed triangle sets the draw action drew in the last finished frame.
    virtual uint32_t GetLastIndexedSetCount() const;

    // The frame without presenting it: the back buffer holds it until the next swap (screenshots
    // and image tests read it there).
    ZefResult DrawFrame(uint32_t frameMs);
    // The same frame drawn from the second resource manager's scenes, which are updated after the
    // frame is drawn.
    ZefResult DrawFrameGrm2(uint32_t frameMs);
    PlatWindow* GetWindow() const;
    XOglWindow* GetOglWindow() const { return m_Window.Get(); }
    XOglScreen* GetScreen() const { return m_Screen.Get(); }
    XOglDrawAction* GetDrawAction() const { return m_DrawAction.Get(); }
    XOglCompileAction* GetCompileAction() const { return m_CompileAction.Get(); }
    uint32_t GetFramesDrawn() const { return m_FramesDrawn; }
    // Frames that showed nothing but the clear, as the one already on screen, and were not drawn
    // and presented again (an idle menu or pause screen costs no drawing).
    uint32_t GetFramesReused() const { return m_FramesReused; }
    uint32_t GetLastTriangleCount() const { return m_TriangleCount; }
    // Collision triangles the debug view drew in the last frame's draw stream.
    uint32_t GetLastDebugTriangleCount() const { return m_DebugTriangleCount; }

private:
    // The frame drawn from these scene bins (none: nothing but the clear); updateAfter updates
    // them after the draw instead of before the cull.
    ZefResult DrawFrameFrom(uint32_t frameMs, XSceneBinSource* bins, bool updateAfter);
    // Paces the frame, draws it with draw and presents it.
    ZefResult PresentFrame(uint32_t frameMs, ZefResult (XOpenGLRenderManager::*draw)(uint32_t));
    ZefResult OpenDisplay();
    void CloseDisplay();
    // Adds the frame just presented to the window of frame stats, and logs the window once full.
    void CountFrameStats();
    void SetDefaultAttributes();
    void ChooseFullScreenMode();

    ZefPtr<XOglScreen> m_Screen;
    ZefPtr<XOglWindow> m_Window;
    ZefPtr<XOglContext> m_Context;
    ZefPtr<XOglDrawAction> m_DrawAction;
    ZefPtr<XOglCompileAction> m_CompileAction;
    std::unique_ptr<PlatInputDevices> m_pDevices;
    uintptr_t m_WindowHandle = 0;
    uint32_t m_FramesDrawn = 0;
    uint32_t m_FramesReused = 0;
    // What a frame that shows only the clear looks like: the window shows it until exposed.
    struct BlankFrame
    {
        bool Blank = false;
        bool Clear = false;
        float Colour[4] = {};
        uint32_t Exposures = 0;
        bool operator==(const BlankFrame&) const = default;
    };
    BlankFrame m_ThisFrame;
    BlankFrame m_Presented;
    bool m_Presenting = false;
    bool m_ReuseFrame = false;
    bool m_StartedActionSystem = false;
    bool m_HasFocus = true;
    bool m_LeftFullScreen = false;
    uint32_t m_TriangleCount = 0;
    uint32_t m_DebugTriangleCount = 0;
    uint32_t m_ScreenshotCounter = 0;
    // Frame stats (ZEF_FRAME_STATS): the frames a report covers (0: none), and the window so far.
    uint32_t m_StatsEvery = 0;
    uint32_t m_StatsFrames = 0;
    uint64_t m_StatsStart = 0;
    uint64_t m_StatsCpuStart = 0;
    uint64_t m_StatsTriangles = 0;
    uint64_t m_StatsDrawCalls = 0;
};

// The render manager that exists now, or null (none before the shell creates the display).
XOpenGLRenderManager* ZefGetRenderManager();
