#include "engine/render/manager/XOpenGLRenderManager.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/kernel/input/ZefInputSource.h"
#include "engine/platform/input/PlatInputDevices.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/render/device/XOglContext.h"
#include "engine/render/device/XOglScreen.h"
#include "engine/render/device/XOglWindow.h"
#include "engine/render/draw/XOglCompileAction.h"
#include "engine/render/draw/XOglDrawAction.h"
#include "engine/render/manager/XDebugTextOverlay.h"
#include "engine/render/manager/XDisplayListener.h"
#include "engine/render/manager/XSceneBinSource.h"
#include "engine/render/manager/ZefScreenshot.h"
#include "engine/render/resources/XResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XFillMode.h"
#include "engine/scene/data/attributes/XIgnoreVertexAlpha.h"
#include "engine/scene/data/attributes/XShadeMode.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/display/XScene.h"
#include "engine/scene/actions/XGatherSceneAction.h"

#include <algorithm>
#include <cstdio>
#include <thread>

static XOpenGLRenderManager* s_pRenderManager = nullptr;

XOpenGLRenderManager* ZefGetRenderManager()
{
    return s_pRenderManager;
}

XOpenGLRenderManager::XOpenGLRenderManager()
{
    s_pRenderManager = this;
    // A program without graphical resources has no such class: nothing is drawn from bins then.
    if (ZefGetCore()->FindClass(kGraphicalResourceManagerGuid) != nullptr)
        if (XUnknown* service = ZefGetCore()->GetService(kGraphicalResourceManagerGuid))
            service->QueryInterface(XSceneBinSource::kIid, reinterpret_cast<void**>(&m_SceneBins));
}

XOpenGLRenderManager::~XOpenGLRenderManager()
{
    m_DebugText.reset();
    if (m_DisplayListener != nullptr)
        m_DisplayListener->Release();
    m_Passes.clear();
    CloseDisplay();
    m_GatherAction.Reset();
    m_Scene.Reset();
    m_LayerCameras.clear();
    m_CullSortAction.Reset();
    m_StaticBoundAction.Reset();
    m_BoundAction.Reset();
    if (m_SceneBins != nullptr)
        m_SceneBins->Release();
    if (m_StartedActionSystem) {
        ZefStopAttributeSlots();
        ZefStopActionSystem();
    }
    if (s_pRenderManager == this)
        s_pRenderManager = nullptr;
}

ZefResult XOpenGLRenderManager::SetDisplayListener(XDisplayListener* listener)
{
    if (listener != nullptr)
        listener->AddRef();
    if (m_DisplayListener != nullptr)
        m_DisplayListener->Release();
    m_DisplayListener = listener;
    return S_OK;
}

ZefResult XOpenGLRenderManager::SetPassCount(int32_t count)
{
    if (count < 0 || count > 256)
        return E_INVALIDARG;
    m_Passes.resize(size_t(count));
    return S_OK;
}

ZefResult XOpenGLRenderManager::SetPassLayerItem(int32_t pass, uint32_t index, XUnknown* item)
{
    if (pass < 0 || size_t(pass) >= m_Passes.size() || index >= m_LayerCount)
        return E_INVALIDARG;
    auto& items = m_Passes[size_t(pass)].LayerItems;
    items.resize(m_LayerCount);
    items[index] = item;
    return S_OK;
}

XUnknown* XOpenGLRenderManager::GetPassLayerItem(int32_t pass, uint32_t index) const
{
    if (pass < 0 || size_t(pass) >= m_Passes.size())
        return nullptr;
    const auto& items = m_Passes[size_t(pass)].LayerItems;
    return index < items.size() ? items[index].Get() : nullptr;
}

ZefResult XOpenGLRenderManager::SetPassTarget(int32_t pass, XUnknown* target)
{
    if (pass < 0 || size_t(pass) >= m_Passes.size())
        return E_INVALIDARG;
    m_Passes[size_t(pass)].Target = target;
    return S_OK;
}

XUnknown* XOpenGLRenderManager::GetPassTarget(int32_t pass) const
{
    return pass >= 0 && size_t(pass) < m_Passes.size() ? m_Passes[size_t(pass)].Target.Get() : nullptr;
}

ZefResult XOpenGLRenderManager::SetPassDrawAction(int32_t pass, XOglDrawAction* action)
{
    if (pass < 0 || size_t(pass) >= m_Passes.size())
        return E_INVALIDARG;
    m_Passes[size_t(pass)].DrawAction = action;
    return S_OK;
}

XOglDrawAction* XOpenGLRenderManager::GetPassDrawAction(int32_t pass) const
{
    if (pass == 0)
        return m_DrawAction.Get();
    return pass > 0 && size_t(pass) < m_Passes.size() ? m_Passes[size_t(pass)].DrawAction.Get() : nullptr;
}

ZefResult XOpenGLRenderManager::SetPassCullSortAction(int32_t pass, XCullSortAction* action)
{
    if (pass < 0 || size_t(pass) >= m_Passes.size())
        return E_INVALIDARG;
    m_Passes[size_t(pass)].CullSortAction = action;
    return S_OK;
}

XCullSortAction* XOpenGLRenderManager::GetPassCullSortAction(int32_t pass) const
{
    return pass >= 0 && size_t(pass) < m_Passes.size() ? m_Passes[size_t(pass)].CullSortAction.Get() : nullptr;
}

void XOpenGLRenderManager::SetOption(uint32_t bit, bool on)
{
    if (bit < 3)
        m_Options = uint8_t(on ? m_Options | (1u << bit) : m_Options & ~(1u << bit));
}

uint32_t XOpenGLRenderManager::GetLastIndexedSetCount() const
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw ? draw->GetLastIndexedSetCount() : 0;
}

void XOpenGLRenderManager::SetGatheredScene(XScene* scene)
{
    m_Scene = scene;
}

ZefResult XOpenGLRenderManager::RebuildGatherScene()
{
    if (m_Scene)
        m_Scene->Clear();
    else
        m_Scene = static_cast<XScene*>(XScene::CreateObject());
    if (!m_GatherAction)
        m_GatherAction = ZefNewSceneObject<XGatherSceneAction>();
    if (!m_Scene || !m_GatherAction)
        return E_OUTOFMEMORY;
    if (m_SceneBins == nullptr)
        return S_OK;
    for (uint32_t m = 0; m < m_LayerCount && m < 256; ++m) {
        const uint8_t number = uint8_t(m);
        XContainer* bin = m_SceneBins->GetSceneBin(&number);
        if (bin == nullptr)
            continue;
        m_GatherAction->SetScene(m_Scene.Get());
        m_GatherAction->Apply(bin);
    }
    return S_OK;
}

void XOpenGLRenderManager::SetSceneBinSource(XSceneBinSource* source)
{
    if (source != nullptr)
        source->AddRef();
    if (m_SceneBins != nullptr)
        m_SceneBins->Release();
    m_SceneBins = source;
    if (m_SceneBins != nullptr && m_CullSortAction)
        m_SceneBins->Initialise(m_CullSortAction.Get());
}

ZefResult XOpenGLRenderManager::SetDisplaySettings(const XDisplaySettings* settings)
{
    if (!settings)
        return E_POINTER;
    m_Settings = *settings;
    return S_OK;
}

ZefResult XOpenGLRenderManager::Initialize()
{
    // Drawing is done by actions: their dispatch tables must exist before the first frame.
    if (!ZefIsActionSystemStarted()) {
        const ZefResult started = ZefStartActionSystem();
        if (ZefFailed(started))
            return started;
        m_StartedActionSystem = true;
    }
    ZefResult result = OpenDisplay();
    if (ZefFailed(result))
        return result;
    result = InitializeActions();
    if (ZefFailed(result))
        return result;
    SetDefaultAttributes();
    return S_OK;
}

void XOpenGLRenderManager::ChooseFullScreenMode()
{
    uint32_t count = 0;
    const XOglDisplayMode* modes = m_Screen->ListDisplayModes(&count);
    const int64_t best = ZefChooseDisplayMode(modes, count, m_Settings);
    if (best < 0)
        return;
    const XOglDisplayMode& chosen = modes[best];
    m_Settings.Width = chosen.Width;
    m_Settings.Height = chosen.Height;
    m_Settings.MinDepth = m_Settings.MaxDepth = chosen.Depth;
    m_Settings.MinRefresh = m_Settings.MaxRefresh = chosen.RefreshFrequency;
    m_Screen->SetDisplayMode(&chosen, 2);
    ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
        ->Printf("XOpenGLRenderManager::OpenDisplay, width = %u, height = %u\r\n", m_Settings.Width, m_Settings.Height);
}

ZefResult XOpenGLRenderManager::OpenDisplay()
{
    CloseDisplay();
    m_Screen = static_cast<XOglScreen*>(ZefCreateInstance(XOglScreen::kClassGuid));
    if (m_Screen && m_Settings.FullScreen)
        ChooseFullScreenMode();
    ZefPtr<XOglWindow> window(static_cast<XOglWindow*>(ZefCreateInstance(XOglWindow::kClassGuid)));
    const XString appName = ZefGetCore()->GetAppName();
    if (!window ||
        ZefFailed(window->Initialize(appName.c_str()[0] != '\0' ? appName.c_str() : "Brantle", 100, 100,
                                     int(m_Settings.Width), int(m_Settings.Height), m_Settings.FullScreen != 0)))
        return E_FAIL;
    ZefPtr<XOglContext> context(static_cast<XOglContext*>(ZefCreateInstance(XOglContext::kClassGuid)));
    if (!context || ZefFailed(context->Initialize(window.Get()))) {
        ZefReportErrorF("XOpenGLRenderManager: the OpenGL context cannot be made current\n");
        return E_FAIL;
    }
    m_Window = window;
    m_Context = context;
    int width = 0;
    int height = 0;
    m_Window->GetClientSize(&width, &height);
    m_Context->SetViewport(0, 0, width, height);
    m_Context->SetClearColour(m_ClearColour);

    ZefPtr<XOglDrawAction> draw(ZefNewSceneObject<XOglDrawAction>());
    if (!draw)
        return E_FAIL;
    draw->SetContext(static_cast<ZefObjectBase*>(m_Context.Get()));
    m_DrawAction = draw;
    m_CompileAction = ZefNewSceneObject<XOglCompileAction>();
    if (m_CompileAction)
        m_CompileAction->SetDrawAction(m_DrawAction.Get());

    // The devices outlive a reopened window, so the input service keeps reading the same ones.
    if (!m_pDevices) {
        auto devices = std::make_unique<PlatInputDevices>();
        if (devices->Open()) {
            m_pDevices = std::move(devices);
            ZefSetInputSource(m_pDevices.get());
        } else {
            // The game still runs without input devices; the line says why there is no input.
            ZefReportErrorF("Input devices unavailable: %s\n", devices->LastError().c_str());
        }
    }
    if (m_pDevices)
        GetWindow()->SetEventListener(m_pDevices.get());
    return S_OK;
}

void XOpenGLRenderManager::CloseDisplay()
{
    if (PlatWindow* window = GetWindow())
        window->SetEventListener(nullptr);
    if (m_CompileAction)
        m_CompileAction->SetDrawAction(nullptr);
    m_CompileAction.Reset();
    m_DrawAction.Reset();
    // The context deletes every texture and display list while it is still current.
    m_Context.Reset();
    m_Window.Reset();
    if (m_Screen && m_Settings.FullScreen)
        m_Screen->RestoreDisplayMode();
    m_Screen.Reset();
}

ZefResult XOpenGLRenderManager::InitializeActions()
{
    if (!m_BoundAction) {
        m_BoundAction = ZefNewSceneObject<XBoundAction>();
        m_StaticBoundAction = ZefNewSceneObject<XBoundAction>();
        if (m_StaticBoundAction)
            m_StaticBoundAction->SetMode(XBoundAction::kStaticGeometry | XBoundAction::kStaticShapes |
                                         XBoundAction::kStaticGroups);
    }
    if (!m_Scene)
        m_Scene = static_cast<XScene*>(XScene::CreateObject());
    if (!m_CullSortAction)
        m_CullSortAction = ZefNewSceneObject<XCullSortAction>();
    for (Pass& pass : m_Passes)
        pass.CullSortAction = m_CullSortAction;
    if (!m_BoundAction || !m_CullSortAction)
        return E_OUTOFMEMORY;
    if (m_SceneBins != nullptr)
        return m_SceneBins->Initialise(m_CullSortAction.Get());
    return S_OK;
}

void XOpenGLRenderManager::SetDefaultAttributes()
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(black, black + 4, m_ClearColour);
    if (m_Context)
        m_Context->SetClearColour(m_ClearColour);
    if (!m_DrawAction)
        return;
    ZefPtr<XCullFace> cull(ZefNewSceneObject<XCullFace>());
    ZefPtr<XShadeMode> shade(ZefNewSceneObject<XShadeMode>());
    ZefPtr<XFillMode> fill(ZefNewSceneObject<XFillMode>());
    ZefPtr<XIgnoreVertexAlpha> ignore(ZefNewSceneObject<XIgnoreVertexAlpha>());
    if (cull) {
        cull->SetCullMode(kCullModeBack);
        cull->SetDefaultMark(true);
        m_DrawAction->AddDefaultAttribute(cull.Get());
    }
    if (shade) {
        shade->m_ShadeMode = kShadeModeSmooth;
        ZefMarkModified(shade.Get());
        shade->SetDefaultMark(true);
        m_DrawAction->AddDefaultAttribute(shade.Get());
    }
    if (fill) {
        fill->m_FillMode = kFillModeSolid;
        ZefMarkModified(fill.Get());
        fill->SetDefaultMark(true);
        m_DrawAction->AddDefaultAttribute(fill.Get());
    }
    if (ignore) {
        ignore->m_Enable = false;
        ZefMarkModified(ignore.Get());
        ignore->SetDefaultMark(true);
        m_DrawAction->AddDefaultAttribute(ignore.Get());
    }
    // Every default becomes the instance shared with the rest of the program.
    XResourceManager* resources = ZefGetResourceManager();
    if (resources == nullptr)
        return;
    uint32_t count = 0;
    XAttribute* const* defaults = m_DrawAction->GetDefaultAttributes(&count);
    std::vector<ZefPtr<XAttribute>> shared;
    for (uint32_t i = 0; i < count; ++i)
        shared.emplace_back(resources->Share(defaults[i]));
    for (const ZefPtr<XAttribute>& attribute : shared)
        m_DrawAction->AddDefaultAttribute(attribute.Get());
}

PlatWindow* XOpenGLRenderManager::GetWindow() const
{
    return m_Window ? m_Window->GetPlatformWindow() : nullptr;
}

ZefResult XOpenGLRenderManager::Shutdown()
{
    if (m_pDevices && ZefGetInputSource() == m_pDevices.get())
        ZefSetInputSource(nullptr);
    CloseDisplay();
    m_pDevices.reset();
    m_LayerCameras.clear();
    m_LayerCount = 0;
    return S_OK;
}

ZefResult XOpenGLRenderManager::SetClearColour(bool clear, const float rgba[4])
{
    m_Flags = uint8_t(clear ? m_Flags | kFlagClearColour : m_Flags & ~kFlagClearColour);
    if (rgba != nullptr) {
        std::copy(rgba, rgba + 4, m_ClearColour);
        if (m_Context)
            m_Context->SetClearColour(m_ClearColour);
    }
    return S_OK;
}

ZefResult XOpenGLRenderManager::RenderScene(uint32_t frameMs)
{
    if (m_RenderPaused)
        return S_OK;
    const uint64_t now = PlatMonotonicMicroseconds();
    if (m_LastFrameMicros && now - m_LastFrameMicros < kMinFrameMicros)
        std::this_thread::sleep_for(std::chrono::microseconds(kMinFrameMicros - (now - m_LastFrameMicros)));
    m_LastFrameMicros = PlatMonotonicMicroseconds();
    const ZefResult result = DrawFrame(frameMs);
    if (ZefFailed(result))
        return result;
    const uint64_t waitStart = PlatMonotonicMicroseconds();
    m_Window->SwapBuffers();
    m_WaitTime = int32_t(PlatMonotonicMicroseconds() - waitStart);
    ++m_FramesDrawn;
    return S_OK;
}

ZefResult XOpenGLRenderManager::DrawFrame(uint32_t frameMs)
{
    if (m_RenderPaused)
        return S_OK;
    if (!m_Window || !m_Context || !m_DrawAction || !m_CullSortAction)
        return E_FAIL;

    const float dt = float(frameMs) / 1000.0f;
    if (m_SceneBins != nullptr)
        m_SceneBins->Update(dt);
    m_Time += dt;
    m_CullSortAction->SetTime(m_Time);
    m_DrawAction->SetTime(m_Time);

    // Every layer adds its shapes, under its own camera, to the one draw stream.
    const uint64_t cullStart = PlatMonotonicMicroseconds();
    m_CullSortAction->Reset();
    if (m_SceneBins != nullptr && m_LayerCount > 0) {
        const uint8_t first = m_SceneBins->GetFirstActiveBin();
        const uint8_t last = uint8_t(std::min<uint32_t>(uint8_t(m_LayerCount - 1), m_SceneBins->GetLastActiveBin()));
        for (uint32_t m = first; m <= last; ++m) {
            const uint8_t number = uint8_t(m);
            XContainer* bin = m_SceneBins->GetSceneBin(&number);
            XCamera* camera = GetLayerCamera(m);
            // A layer without a scene bin or without a camera is skipped.
            if (bin == nullptr || camera == nullptr)
                continue;
            m_BoundAction->Apply(bin);
            m_CullSortAction->SetCamera(camera, nullptr);
            m_CullSortAction->Apply(bin);
        }
    }
    ZefPtr<XDisplayList> stream(m_CullSortAction->GetDrawStream());
    m_CullTime = int32_t(PlatMonotonicMicroseconds() - cullStart);

    m_Context->MakeCurrent();
    m_Context->BeginFrame();
    m_Context->Clear((m_Flags & kFlagClearColour) ? kOglClearColour | kOglClearDepth : kOglClearDepth);
    if (XCamera* camera = GetLayerCamera(0)) {
        m_Context->SetProjectionMatrix(camera->GetProjectionMatrix().m);
        m_DrawAction->SetModelViewMatrix(camera->GetViewMatrix());
    }
    if (m_Scene)
        m_DrawAction->SetupLights(m_Scene.Get());

    const uint64_t drawStart = PlatMonotonicMicroseconds();
    if (stream)
        m_DrawAction->Apply(stream.Get());
    m_TriangleCount = m_DrawAction->GetTriangleCount();
    m_DrawTime = int32_t(PlatMonotonicMicroseconds() - drawStart);

    if (m_DebugText) {
        if (m_Flags & kFlagShowDebugText) {
            char line[1024];
            std::snprintf(line, sizeof(line), "cull: %5d draw: %5d wait: %5d  tri#: %5d\n", m_CullTime, m_DrawTime,
                          m_WaitTime, int(m_TriangleCount));
            m_DebugText->Write(line);
            m_DebugText->Draw(m_DrawAction.Get());
        } else {
            m_DebugText->Clear();
        }
    }
    m_Context->EndFrame();
    return S_OK;
}

ZefResult XOpenGLRenderManager::RenderSceneGrm2(uint32_t frameMs)
{
    // There is no second graphical resource manager: the frame is the same.
    return RenderScene(frameMs);
}

bool XOpenGLRenderManager::IsRenderPaused()
{
    return m_RenderPaused;
}

ZefResult XOpenGLRenderManager::ChangeDisplay(bool fullScreen, bool hasFocus)
{
    ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
        ->Printf("XOpenGLRenderManager::ChangeDisplay, %s%s\r\n", fullScreen ? "fullscreen, " : "windowed, ",
                 hasFocus ? "has focus" : "doesn't have focus");
    m_HasFocus = hasFocus;
    if (fullScreen && !hasFocus) {
        // A full-screen display that loses the focus becomes a window.
        m_LeftFullScreen = true;
        ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
            ->Printf("Screen size %ux%u\r\n", m_Settings.Width, m_Settings.Height);
        fullScreen = false;
    } else if (fullScreen && m_LeftFullScreen) {
        ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
            ->Printf("Screen size %ux%u\r\n", m_Settings.Width, m_Settings.Height);
        m_LeftFullScreen = false;
    }
    if (!m_Window) {
        m_Settings.FullScreen = fullScreen ? 1 : 0;
        return S_OK;
    }
    if (m_DisplayListener != nullptr)
        m_DisplayListener->DisplayChanging(&m_Settings);
    CloseDisplay();
    if (m_DisplayListener != nullptr)
        m_DisplayListener->DisplayClosed();
    m_Settings.FullScreen = fullScreen ? 1 : 0;
    // The reopened display has a new context and draw action; textures are made again on demand.
    const ZefResult result = OpenDisplay();
    if (ZefSucceeded(result))
        SetDefaultAttributes();
    if (m_DisplayListener != nullptr)
        m_DisplayListener->DisplayChanged(&m_Settings);
    return result;
}

ZefResult XOpenGLRenderManager::SetLayerCount(uint32_t count)
{
    // Only the low 8 bits of the count reach a frame, so more layers than that are refused.
    if (count > 256)
        return E_INVALIDARG;
    m_LayerCount = count;
    m_LayerCameras.resize(count);
    return S_OK;
}

ZefResult XOpenGLRenderManager::SetLayerCamera(uint32_t layer, XUnknown* camera)
{
    if (layer >= m_LayerCount)
        return E_INVALIDARG;
    if (!camera) {
        m_LayerCameras[layer].Reset();
        return S_OK;
    }
    ZefPtr<XCamera> typed = ZefQuery<XCamera>(camera);
    if (!typed)
        return E_NOINTERFACE;
    m_LayerCameras[layer] = typed;
    return S_OK;
}

XCamera* XOpenGLRenderManager::GetLayerCamera(uint32_t layer) const
{
    return layer < m_LayerCameras.size() ? m_LayerCameras[layer].Get() : nullptr;
}

void* XOpenGLRenderManager::GetGraphicalResourceManager()
{
    return m_SceneBins;
}

void XOpenGLRenderManager::SetShowDebugText(bool show)
{
    m_Flags = uint8_t(show ? m_Flags | kFlagShowDebugText : m_Flags & ~kFlagShowDebugText);
}

XTextStream* XOpenGLRenderManager::CreateDebugText(const char* fontName)
{
    m_DebugText = std::make_unique<XDebugTextOverlay>();
    if (ZefFailed(m_DebugText->Create(fontName))) {
        m_DebugText.reset();
        return nullptr;
    }
    SetShowDebugText(true);
    return m_DebugText->GetTextStream();
}

ZefResult XOpenGLRenderManager::Screenshot(const char* name, XStorage* storage)
{
    if (!m_Window)
        return E_FAIL;
    return ZefWriteScreenshot(m_Window.Get(), name, storage, &m_ScreenshotCounter);
}

XUnknown* XOpenGLRenderManager::CreateCamera(const XCameraSetup& setup)
{
    ZefPtr<XCamera> camera;
    if (ZefFailed(ZefGetCore()->CreateInstanceAndQuery(XCamera::kClassGuid, XCamera::kIid, camera.PutVoid())))
        return nullptr;
    const XCameraFrustum frustum{setup.Frustum[0], setup.Frustum[1], setup.Frustum[2],  setup.Frustum[3],
                                 setup.Frustum[4], setup.Frustum[5], setup.Orthographic};
    // The camera says why it refuses a frustum.
    if (ZefFailed(camera->SetFrustum(frustum)))
        return nullptr;
    camera->SetPosition(setup.Position);
    camera->SetTarget(setup.Target);
    camera->SetUp(setup.Up);
    return static_cast<ZefObjectBase*>(camera.Detach());
}

ZEF_IMPLEMENT_CLASS(XOpenGLRenderManager, ZefNoParent, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XOpenGLRenderManager)
ZEF_INTERFACE_ENTRY(XOpenGLRenderManager, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XOpenGLRenderManager, XAppRenderManager)
ZEF_END_INTERFACE_MAP()
