#pragma once
// XOpenGLRenderManager: the one object through which the program draws. It owns the display
// (window, OpenGL context and the input devices listening to the window), the OpenGL draw action,
// a bound action and a cull-sort action. Once per frame it updates the graphical resources,
// bounds and culls every active scene bin under the camera of the render layer of the same number
// into one draw stream, draws the stream, draws the on-screen debug text and presents the frame.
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
class XBoundAction;
class XCamera;
class XContainer;
class XCullSortAction;
class XDebugTextOverlay;
class XDisplayListener;
class XOglCompileAction;
class XOglContext;
class XOglScreen;
class XOglDrawAction;
class XOglWindow;
class XScene;
class XGatherSceneAction;
class XSceneBinSource;
class XStorage;

class XOpenGLRenderManager : public ZefObjectBase, public XAppRenderManager
{
    ZEF_DECLARE_CLASS(XOpenGLRenderManager, ZefNoParent, "{93D5E7BA-0629-43EC-A7AA-D62D39B0E49A}")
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
    // One frame; E_FAIL while no display is open.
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

    // The frame without presenting it: the back buffer holds it until the next swap (screenshots
    // and image tests read it there).
    ZefResult DrawFrame(uint32_t frameMs);
    // Writes the frame being drawn as a 24-bit BMP. Without a name the first free
    // "Screen%03d.bmp" is taken; without a storage the screenshot folder (ZefScreenshotFolder).
    ZefResult Screenshot(const char* name, XStorage* storage);
    // clear: the colour buffer is cleared every frame (else only depth).
    ZefResult SetClearColour(bool clear, const float rgba[4]);
    bool GetClearColourEnabled() const { return (m_Flags & kFlagClearColour) != 0; }

    const XDisplaySettings& GetDisplaySettings() const { return m_Settings; }
    uint32_t GetLayerCount() const { return m_LayerCount; }
    // The layer's camera (not AddRef'ed); null for an empty layer or one beyond the count.
    XCamera* GetLayerCamera(uint32_t layer) const;
    void SetRenderPaused(bool paused) { m_RenderPaused = paused; }
    bool GetShowDebugText() const { return (m_Flags & kFlagShowDebugText) != 0; }
    PlatWindow* GetWindow() const;
    XOglWindow* GetOglWindow() const { return m_Window.Get(); }
    XOglScreen* GetScreen() const { return m_Screen.Get(); }
    XOglContext* GetContext() const { return m_Context.Get(); }
    XOglDrawAction* GetDrawAction() const { return m_DrawAction.Get(); }
    XOglCompileAction* GetCompileAction() const { return m_CompileAction.Get(); }
    XCullSortAction* GetCullSortAction() const { return m_CullSortAction.Get(); }
    uint32_t GetFramesDrawn() const { return m_FramesDrawn; }
    float GetTime() const { return m_Time; }
    uint32_t GetLastTriangleCount() const { return m_TriangleCount; }
    // Told before and after every display change (held; null for none).
    ZefResult SetDisplayListener(XDisplayListener* listener);
    // The pass table, reserved for several draw passes; pass and item numbers are checked.
    ZefResult SetPassCount(int32_t count);
    int32_t GetPassCount() const { return int32_t(m_Passes.size()); }
    ZefResult SetPassLayerItem(int32_t pass, uint32_t index, XUnknown* item);
    XUnknown* GetPassLayerItem(int32_t pass, uint32_t index) const;
    ZefResult SetPassTarget(int32_t pass, XUnknown* target);
    XUnknown* GetPassTarget(int32_t pass) const;
    ZefResult SetPassDrawAction(int32_t pass, XOglDrawAction* action);
    // Pass 0 without an action of its own draws with the render manager's draw action.
    XOglDrawAction* GetPassDrawAction(int32_t pass) const;
    ZefResult SetPassCullSortAction(int32_t pass, XCullSortAction* action);
    XCullSortAction* GetPassCullSortAction(int32_t pass) const;
    // Three bits kept for the application; the render manager does not act on them.
    void SetOption(uint32_t bit, bool on);
    bool GetOption(uint32_t bit) const { return bit < 3 && (m_Options & (1u << bit)) != 0; }
    uint32_t GetLastIndexedSetCount() const;
    // The gathered scene whose lights every frame sets up (held; null for none).
    void SetGatheredScene(XScene* scene);
    // Gathers the scene anew from every layer's scene bin (the game calls it after it adds or
    // removes lights): the scene is cleared (made when there is none) and the gather action,
    // made on first use, walks each bin into it.
    ZefResult RebuildGatherScene();
    XScene* GetGatheredScene() const { return m_Scene.Get(); }
    // Uses another source of scene bins (the graphical resource manager is looked up otherwise).
    void SetSceneBinSource(XSceneBinSource* source);

    // Frames come no closer together than this, so a display without vertical sync does not
    // spin a processor core.
    static constexpr uint32_t kMinFrameMicros = 4000;

private:
    static constexpr uint8_t kFlagShowDebugText = 0x1;
    static constexpr uint8_t kFlagClearColour = 0x2;

    ZefResult OpenDisplay();
    void CloseDisplay();
    ZefResult InitializeActions();
    void SetDefaultAttributes();
    void ChooseFullScreenMode();

    XDisplaySettings m_Settings;
    ZefPtr<XOglScreen> m_Screen;
    ZefPtr<XOglWindow> m_Window;
    ZefPtr<XOglContext> m_Context;
    ZefPtr<XOglDrawAction> m_DrawAction;
    ZefPtr<XOglCompileAction> m_CompileAction;
    ZefPtr<XBoundAction> m_BoundAction;
    ZefPtr<XBoundAction> m_StaticBoundAction;
    ZefPtr<XCullSortAction> m_CullSortAction;
    ZefPtr<XScene> m_Scene;
    ZefPtr<XGatherSceneAction> m_GatherAction;
    struct Pass
    {
        int32_t Id = 0;
        ZefPtr<XUnknown> Target;
        ZefPtr<XCullSortAction> CullSortAction;
        ZefPtr<XOglDrawAction> DrawAction;
        std::vector<ZefPtr<XUnknown>> LayerItems;
        int32_t Tag = 0;
    };
    std::vector<Pass> m_Passes;
    XDisplayListener* m_DisplayListener = nullptr; // held
    uint8_t m_Options = 0;
    XSceneBinSource* m_SceneBins = nullptr; // held
    std::unique_ptr<PlatInputDevices> m_pDevices;
    std::unique_ptr<XDebugTextOverlay> m_DebugText;
    std::vector<ZefPtr<XCamera>> m_LayerCameras;
    uint32_t m_LayerCount = 0;
    uint32_t m_FramesDrawn = 0;
    uint64_t m_LastFrameMicros = 0;
    uint8_t m_Flags = kFlagClearColour;
    float m_ClearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_Time = 0.0f;
    bool m_RenderPaused = false;
    bool m_StartedActionSystem = false;
    bool m_HasFocus = true;
    bool m_LeftFullScreen = false;
    int32_t m_CullTime = 0;
    int32_t m_DrawTime = 0;
    int32_t m_WaitTime = 0;
    uint32_t m_TriangleCount = 0;
    uint32_t m_ScreenshotCounter = 0;
};

// The render manager that exists now, or null (none before the shell creates the display).
XOpenGLRenderManager* ZefGetRenderManager();
