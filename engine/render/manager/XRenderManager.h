#pragma once
// XRenderManager: the render manager without a display. It keeps what every render manager
// keeps (display settings, layer cameras, the pass table, the debug text, the bound and
// cull-sort actions, the gathered scene) and answers E_NOTIMPL for every operation that needs a
// display. XOpenGLRenderManager adds the OpenGL display and draws the frames; the program
// creates that one. This one is registered and can be created by its class GUID.
#include "engine/kernel/app/XAppRenderManager.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class XBoundAction;
class XCamera;
class XCullSortAction;
class XDebugTextOverlay;
class XDisplayListener;
class XDrawAction;
class XGatherSceneAction;
class XScene;
class XSceneBinSource;
class XStorage;

class XRenderManager : public ZefObjectBase, public XAppRenderManager
{
    ZEF_DECLARE_CLASS(XRenderManager, ZefNoParent, "{2CD0D0D4-B49F-417A-901A-68B6F4BBED70}")
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{3CB95288-DF40-4816-AF76-527BB7B922C2}");

    XRenderManager();
    ~XRenderManager() override;

    // The operations, in their table order. Those that need a display answer E_NOTIMPL here.
    ZefResult Initialize() override;
    ZefResult Shutdown() override;
    ZefResult ChangeDisplay(bool fullScreen, bool hasFocus) override;
    // Writes the frame being drawn as a BMP; E_FAIL without a display.
    virtual ZefResult Screenshot(const char* name, XStorage* storage);
    ZefResult RenderScene(uint32_t frameMs) override;
    ZefResult RenderSceneGrm2(uint32_t frameMs) override;
    // clear: the colour buffer is cleared every frame (else only depth); rgba may be null.
    virtual ZefResult SetClearColour(bool clear, const float rgba[4]);
    virtual bool GetClearColourEnabled() const { return (m_Flags & kFlagClearColour) != 0; }
    // The colour the frame is cleared to (four floats, RGBA).
    const float* GetClearColour() const { return m_ClearColour; }
    ZefResult SetDisplaySettings(const XDisplaySettings* settings) override;
    virtual const XDisplaySettings& GetDisplaySettings() const { return m_Settings; }
    // Told before and after every display change (held; null for none).
    virtual ZefResult SetDisplayListener(XDisplayListener* listener);
    XUnknown* GetGraphicalResourceManager() override;
    ZefResult SetLayerCount(uint32_t count) override;
    virtual uint32_t GetLayerCount() const { return m_LayerCount; }
    ZefResult SetLayerCamera(uint32_t layer, XUnknown* camera) override;
    // The layer's camera (not AddRef'ed); null for an empty layer or one beyond the count.
    virtual XCamera* GetLayerCamera(uint32_t layer) const;
    // Gathers the scene anew from every layer's scene bin (the game calls it after it adds or
    // removes lights): the scene is cleared (made when there is none) and the gather action,
    // made on first use, walks each bin into it.
    virtual ZefResult RebuildGatherScene();
    // The pass table, reserved for several draw passes; pass and item numbers are checked.
    virtual ZefResult SetPassCount(int32_t count);
    virtual int32_t GetPassCount() const { return int32_t(m_Passes.size()); }
    virtual ZefResult SetPassLayerItem(int32_t pass, uint32_t index, XUnknown* item);
    virtual XUnknown* GetPassLayerItem(int32_t pass, uint32_t index) const;
    virtual ZefResult SetPassTarget(int32_t pass, XUnknown* target);
    virtual XUnknown* GetPassTarget(int32_t pass) const;
    virtual ZefResult SetPassDrawAction(int32_t pass, XDrawAction* action);
    // Pass 0 without an action of its own draws with the render manager's draw action (none
    // without a display).
    virtual XDrawAction* GetPassDrawAction(int32_t pass) const;
    virtual ZefResult SetPassCullSortAction(int32_t pass, XCullSortAction* action);
    virtual XCullSortAction* GetPassCullSortAction(int32_t pass) const;
    XTextStream* CreateDebugText(const char* fontName) override;
    void SetShowDebugText(bool show) override;
    void SetRenderPaused(bool paused) override { m_RenderPaused = paused; }
    bool IsRenderPaused() override;
    // The display's OpenGL context; none without a display.
    virtual ZefObjectBase* GetContext() const { return nullptr; }

    XUnknown* CreateCamera(const XCameraSetup& setup) override;
    bool GetShowDebugText() const { return (m_Flags & kFlagShowDebugText) != 0; }
    // Three bits kept for the application; the render manager does not act on them.
    void SetOption(uint32_t bit, bool on);
    bool GetOption(uint32_t bit) const { return bit < 3 && (m_Options & (1u << bit)) != 0; }
    XCullSortAction* GetCullSortAction() const { return m_CullSortAction.Get(); }
    float GetTime() const { return m_Time; }
    // The gathered scene whose lights every frame sets up (held; null for none).
    void SetGatheredScene(XScene* scene);
    XScene* GetGatheredScene() const { return m_Scene.Get(); }
    // Uses another source of scene bins (the graphical resource manager is looked up otherwise).
    void SetSceneBinSource(XSceneBinSource* source);
    // The same for the second resource manager, looked up at the first frame drawn from it.
    void SetSecondSceneBinSource(XSceneBinSource* source);

protected:
    static constexpr uint8_t kFlagShowDebugText = 0x1;
    static constexpr uint8_t kFlagClearColour = 0x2;

    // Makes the bound and cull-sort actions and the scene, hands the cull-sort action to every
    // pass and to the scene bins.
    ZefResult InitializeActions();
    // Lets everything go, in the reverse order it was made; the display comes first.
    void ReleaseAll();

    struct Pass
    {
        int32_t Id = 0;
        ZefPtr<XUnknown> Target;
        ZefPtr<XCullSortAction> CullSortAction;
        ZefPtr<XDrawAction> DrawAction;
        std::vector<ZefPtr<XUnknown>> LayerItems;
        int32_t Tag = 0;
    };

    XDisplaySettings m_Settings;
    // The pass of that number; null past the passes there are.
    Pass* PassAt(int32_t pass)
    {
        return pass >= 0 && size_t(pass) < m_Passes.size() ? &m_Passes[size_t(pass)] : nullptr;
    }
    const Pass* PassAt(int32_t pass) const { return const_cast<XRenderManager*>(this)->PassAt(pass); }

    std::vector<Pass> m_Passes;
    std::unique_ptr<XDebugTextOverlay> m_DebugText;
    uint8_t m_Flags = kFlagClearColour;
    float m_Time = 0.0f;
    XSceneBinSource* m_SceneBins = nullptr;  // held
    XSceneBinSource* m_SceneBins2 = nullptr; // held
    // The second resource manager's scene bins (looked up once when none was set); null without one.
    XSceneBinSource* SecondSceneBins();
    ZefPtr<XBoundAction> m_BoundAction;
    ZefPtr<XBoundAction> m_StaticBoundAction;
    ZefPtr<XCullSortAction> m_CullSortAction;
    std::vector<ZefPtr<XCamera>> m_LayerCameras;
    uint32_t m_LayerCount = 0;
    XDrawAction* m_OwnDrawAction = nullptr; // the display's draw action, held by the display
    ZefPtr<XGatherSceneAction> m_GatherAction;
    ZefPtr<XScene> m_Scene;
    bool m_RenderPaused = false;
    XDisplayListener* m_DisplayListener = nullptr; // held
    uint8_t m_Options = 0;
    float m_ClearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_CullTime = 0;
    int32_t m_DrawTime = 0;
    int32_t m_WaitTime = 0;
};
