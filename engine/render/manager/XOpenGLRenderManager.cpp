#include "engine/render/manager/XOpenGLRenderManager.h"

#include "engine/kernel/app/ZefWndProc.h"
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
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/actions/XActionClass.h"
#include "engine/scene/actions/XBoundAction.h"
#include "engine/scene/actions/XCullSortAction.h"
#include "engine/scene/actions/XGatherSceneAction.h"
#include "engine/scene/actions/XStateManager.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/attributes/XCullFace.h"
#include "engine/scene/data/attributes/XFillMode.h"
#include "engine/scene/data/attributes/XIgnoreVertexAlpha.h"
#include "engine/scene/data/attributes/XShadeMode.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/display/XScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

static XOpenGLRenderManager* s_pRenderManager = nullptr;

XOpenGLRenderManager* ZefGetRenderManager()
{
    return s_pRenderManager;
}

XOpenGLRenderManager::XOpenGLRenderManager()
{
    s_pRenderManager = this;
    // ZEF_FRAME_STATS=N logs what every N drawn frames cost (a benchmark reads it); not a number
    // from 1 to a million: nothing is logged.
    if (const char* every = std::getenv("ZEF_FRAME_STATS"); every != nullptr) {
        char* end = nullptr;
        const unsigned long frames = std::strtoul(every, &end, 10);
        if (end != every && *end == '\0' && frames >= 1 && frames <= 1000000)
            m_StatsEvery = uint32_t(frames);
    }
}

XOpenGLRenderManager::~XOpenGLRenderManager()
{
    // Everything goes while the action system that made the actions still runs.
    CloseDisplay();
    ReleaseAll();
    if (m_StartedActionSystem) {
        ZefStopAttributeSlots();
        ZefStopActionSystem();
    }
    if (s_pRenderManager == this)
        s_pRenderManager = nullptr;
}

// Each forwarded call holds the draw action for its length, so a display change meanwhile
// cannot take it away underneath.
ZefResult XOpenGLRenderManager::SetShowMipLevels(bool on)
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw ? draw->SetShowMipLevels(on) : E_FAIL;
}

bool XOpenGLRenderManager::GetShowMipLevels() const
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw && draw->GetShowMipLevels();
}

ZefResult XOpenGLRenderManager::SetColourByShader(bool on)
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw ? draw->SetColourByShader(on) : E_FAIL;
}

bool XOpenGLRenderManager::GetColourByShader() const
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw && draw->GetColourByShader();
}

ZefResult XOpenGLRenderManager::SetColourByGeometry(bool on)
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw ? draw->SetColourByGeometry(on) : E_FAIL;
}

bool XOpenGLRenderManager::GetColourByGeometry() const
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw && draw->GetColourByGeometry();
}

ZefResult XOpenGLRenderManager::SetShowBoundSpheres(bool on)
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    if (!draw)
        return E_FAIL;
    draw->SetShowBoundSpheres(on);
    return S_OK;
}

bool XOpenGLRenderManager::GetShowBoundSpheres() const
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw && draw->GetShowBoundSpheres();
}

uint32_t XOpenGLRenderManager::GetLastIndexedSetCount() const
{
    ZefPtr<XOglDrawAction> draw = m_DrawAction;
    return draw ? draw->GetLastIndexedSetCount() : 0;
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
    // The clear colour starts opaque black; a display change later keeps the one set since.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(black, black + 4, m_ClearColour);
    (void)m_Context->SetClearColour(m_ClearColour); // GL state: setting it cannot fail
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
    // A mode that cannot be set leaves the display as it is.
    (void)m_Screen->SetDisplayMode(&chosen, 2);
    (void)ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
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
    if (!window)
        return E_FAIL;
    if (m_WindowHandle != 0) {
        // A window of the host program: its size is its own.
        if (ZefFailed(window->AttachTo(m_WindowHandle)))
            return E_FAIL;
    } else if (ZefFailed(window->Initialize(appName.c_str()[0] != '\0' ? appName.c_str() : "Brantle", 100, 100,
                                            int(m_Settings.Width), int(m_Settings.Height),
                                            m_Settings.FullScreen != 0))) {
        return E_FAIL;
    }
    ZefPtr<XOglContext> context(static_cast<XOglContext*>(ZefCreateInstance(XOglContext::kClassGuid)));
    if (!context || ZefFailed(context->Initialize(window.Get()))) {
        ZefReportErrorF("XOpenGLRenderManager: the OpenGL context cannot be made current\n");
        return E_FAIL;
    }
    m_Window = window;
    m_Context = context;
    int width = 0;
    int height = 0;
    // A window that cannot say its size gets an empty viewport until the next frame.
    (void)m_Window->GetClientSize(&width, &height);
    // GL state: setting it cannot fail.
    (void)m_Context->SetViewport(0, 0, width, height);
    (void)m_Context->SetClearColour(m_ClearColour);

    ZefPtr<XOglDrawAction> draw(ZefNewSceneObject<XOglDrawAction>());
    if (!draw)
        return E_FAIL;
    // A new draw action takes any context.
    (void)draw->SetContext(static_cast<ZefObjectBase*>(m_Context.Get()));
    m_DrawAction = draw;
    m_OwnDrawAction = m_DrawAction.Get();
    m_CompileAction = ZefNewSceneObject<XOglCompileAction>();
    // Cannot fail.
    if (m_CompileAction)
        (void)m_CompileAction->SetDrawAction(m_DrawAction.Get());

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
        (void)m_CompileAction->SetDrawAction(nullptr);
    m_CompileAction.Reset();
    m_OwnDrawAction = nullptr;
    m_DrawAction.Reset();
    // The context deletes every texture and display list while it is still current.
    m_Context.Reset();
    m_Window.Reset();
    // A mode that cannot be restored is the system's.
    if (m_Screen && m_Settings.FullScreen)
        (void)m_Screen->RestoreDisplayMode();
    m_Screen.Reset();
}

void XOpenGLRenderManager::SetDefaultAttributes()
{
    if (!m_DrawAction)
        return;
    ZefPtr<XCullFace> cull(ZefNewSceneObject<XCullFace>());
    ZefPtr<XShadeMode> shade(ZefNewSceneObject<XShadeMode>());
    ZefPtr<XFillMode> fill(ZefNewSceneObject<XFillMode>());
    ZefPtr<XIgnoreVertexAlpha> ignore(ZefNewSceneObject<XIgnoreVertexAlpha>());
    if (cull) {
        cull->SetCullMode(kCullModeBack);
        cull->SetDefaultMark(true);
        // Cannot fail below an array's limit.
        (void)m_DrawAction->AddDefaultAttribute(cull.Get());
    }
    if (shade) {
        shade->m_ShadeMode = kShadeModeSmooth;
        ZefMarkModified(shade.Get());
        shade->SetDefaultMark(true);
        (void)m_DrawAction->AddDefaultAttribute(shade.Get());
    }
    if (fill) {
        fill->m_FillMode = kFillModeSolid;
        ZefMarkModified(fill.Get());
        fill->SetDefaultMark(true);
        (void)m_DrawAction->AddDefaultAttribute(fill.Get());
    }
    if (ignore) {
        ignore->m_Enable = false;
        ZefMarkModified(ignore.Get());
        ignore->SetDefaultMark(true);
        (void)m_DrawAction->AddDefaultAttribute(ignore.Get());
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
        (void)m_DrawAction->AddDefaultAttribute(attribute.Get());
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
    // Cannot fail.
    (void)XRenderManager::SetClearColour(clear, rgba);
    // GL state: setting it cannot fail.
    if (rgba != nullptr && m_Context)
        (void)m_Context->SetClearColour(m_ClearColour);
    return S_OK;
}

ZefResult XOpenGLRenderManager::RenderScene(uint32_t frameMs)
{
    return PresentFrame(frameMs, &XOpenGLRenderManager::DrawFrame);
}

ZefResult XOpenGLRenderManager::PresentFrame(uint32_t frameMs, ZefResult (XOpenGLRenderManager::*draw)(uint32_t))
{
    // The application shell rests between frames (its frame cap); drawing never waits here.
    if (m_RenderPaused)
        return S_OK;
    m_Presenting = true;
    const ZefResult result = (this->*draw)(frameMs);
    m_Presenting = false;
    if (ZefFailed(result))
        return result;
    if (m_ReuseFrame) {
        m_ReuseFrame = false;
        ++m_FramesReused;
        return S_OK;
    }
    const uint64_t waitStart = PlatMonotonicMicroseconds();
    // A swap that fails shows the last frame again.
    (void)m_Window->SwapBuffers();
    m_WaitTime = int32_t(PlatMonotonicMicroseconds() - waitStart);
    ++m_FramesDrawn;
    m_Presented = m_ThisFrame;
    if (m_StatsEvery != 0)
        CountFrameStats();
    return S_OK;
}

void XOpenGLRenderManager::CountFrameStats()
{
    // A window runs from one present to the present N frames later: the first present only starts
    // the clocks. The CPU time is the whole process's (a software GL's threads draw for it).
    const uint64_t now = PlatMonotonicMicroseconds();
    const uint64_t cpu = PlatProcessCpuMicroseconds();
    if (m_StatsStart == 0) {
        m_StatsStart = now;
        m_StatsCpuStart = cpu;
        return;
    }
    ++m_StatsFrames;
    m_StatsTriangles += m_TriangleCount;
    m_StatsDrawCalls += m_DrawAction ? m_DrawAction->GetDrawCallCount() : 0;
    if (m_StatsFrames < m_StatsEvery)
        return;
    const double cpuMicroseconds = double(cpu - m_StatsCpuStart);
    // On the console channel: the stats are asked for, whatever the log mask keeps.
    (void)ZefGetLogStream(kZefLogEngineSet, kZefLogConsole)
        ->Printf("XOpenGLRenderManager: frame stats %u frames in %llu us, cpu %.0f us, %llu triangles, %llu draw "
                 "calls\r\n",
                 m_StatsFrames, static_cast<unsigned long long>(now - m_StatsStart), cpuMicroseconds,
                 static_cast<unsigned long long>(m_StatsTriangles), static_cast<unsigned long long>(m_StatsDrawCalls));
    m_StatsFrames = 0;
    m_StatsStart = now;
    m_StatsCpuStart = cpu;
    m_StatsTriangles = 0;
    m_StatsDrawCalls = 0;
}

ZefResult XOpenGLRenderManager::DrawFrame(uint32_t frameMs)
{
    return DrawFrameFrom(frameMs, m_SceneBins, false);
}

ZefResult XOpenGLRenderManager::DrawFrameGrm2(uint32_t frameMs)
{
    return DrawFrameFrom(frameMs, SecondSceneBins(), true);
}

ZefResult XOpenGLRenderManager::DrawFrameFrom(uint32_t frameMs, XSceneBinSource* bins, bool updateAfter)
{
    if (m_RenderPaused)
        return S_OK;
    if (!m_Window || !m_Context || !m_DrawAction || !m_CullSortAction)
        return E_FAIL;

    const float dt = float(frameMs) / 1000.0f;
    // The resources' update reports its own trouble.
    if (bins != nullptr && !updateAfter)
        (void)bins->Update(dt);
    m_Time += dt;
    // Cannot fail.
    (void)m_CullSortAction->SetTime(m_Time);
    (void)m_DrawAction->SetTime(m_Time);

    // Every layer adds its shapes, under its own camera, to the one draw stream.
    const uint64_t cullStart = PlatMonotonicMicroseconds();
    (void)m_CullSortAction->Reset();
    if (bins != nullptr && m_LayerCount > 0) {
        const uint8_t first = bins->GetFirstActiveBin();
        const uint8_t last = uint8_t(std::min<uint32_t>(uint8_t(m_LayerCount - 1), bins->GetLastActiveBin()));
        for (uint32_t m = first; m <= last; ++m) {
            const uint8_t number = uint8_t(m);
            XContainer* bin = bins->GetSceneBin(&number);
            XCamera* camera = GetLayerCamera(m);
            // A layer without a scene bin or without a camera is skipped.
            if (bin == nullptr || camera == nullptr)
                continue;
            // A walk that fails draws what it reached; the frame goes on.
            (void)m_BoundAction->Apply(bin);
            (void)m_CullSortAction->SetCamera(camera, nullptr);
            (void)m_CullSortAction->Apply(bin);
        }
    }
    ZefPtr<XDisplayList> stream(m_CullSortAction->GetDrawStream());
    m_CullTime = int32_t(PlatMonotonicMicroseconds() - cullStart);

    // A frame of nothing but the clear, the same as the one on screen, is not drawn again.
    m_ThisFrame = BlankFrame{};
    m_ThisFrame.Blank = (!stream || stream->GetCount() == 0) && !(m_DebugText && (m_Flags & kFlagShowDebugText));
    m_ThisFrame.Clear = (m_Flags & kFlagClearColour) != 0;
    std::copy(std::begin(m_ClearColour), std::end(m_ClearColour), m_ThisFrame.Colour);
    m_ThisFrame.Exposures = m_Window->GetPlatformWindow() ? m_Window->GetPlatformWindow()->GetExposureCount() : 0;
    if (m_Presenting && m_ThisFrame.Blank && m_ThisFrame == m_Presented) {
        m_ReuseFrame = true;
        if (bins != nullptr && updateAfter)
            (void)bins->Update(dt); // as after a drawn frame
        return S_OK;
    }

    // GL state: setting it cannot fail.
    (void)m_Context->MakeCurrent();
    (void)m_Context->BeginFrame();
    (void)m_Context->Clear((m_Flags & kFlagClearColour) ? kOglClearColour | kOglClearDepth : kOglClearDepth);
    if (XCamera* camera = GetLayerCamera(0)) {
        (void)m_Context->SetProjectionMatrix(camera->GetProjectionMatrix().m);
        m_DrawAction->SetModelViewMatrix(camera->GetViewMatrix());
    }
    // Lights that cannot be set stay off for the frame.
    if (m_Scene)
        (void)m_DrawAction->SetupLights(m_Scene.Get());

    const uint64_t drawStart = PlatMonotonicMicroseconds();
    // A walk that fails draws what it reached; the frame goes on.
    if (stream)
        (void)m_DrawAction->Apply(stream.Get());
    m_TriangleCount = m_DrawAction->GetTriangleCount();
    m_DebugTriangleCount = m_DrawAction->GetDebugTriangleCount();
    m_DrawTime = int32_t(PlatMonotonicMicroseconds() - drawStart);

    if (m_DebugText) {
        if (m_Flags & kFlagShowDebugText) {
            char line[1024];
            std::snprintf(line, sizeof(line), "cull: %5d draw: %5d wait: %5d  tri#: %5d\n", m_CullTime, m_DrawTime,
                          m_WaitTime, int(m_TriangleCount));
            m_DebugText->Write(line);
            // The collision view's triangles are counted apart, on a line of their own when drawn.
            if (m_DebugTriangleCount != 0) {
                std::snprintf(line, sizeof(line), "collision tri#: %5d\n", int(m_DebugTriangleCount));
                m_DebugText->Write(line);
            }
            m_DebugText->Draw(m_DrawAction.Get());
        } else {
            m_DebugText->Clear();
        }
    }
    // GL state: setting it cannot fail.
    (void)m_Context->EndFrame();
    // The resources' update reports its own trouble.
    if (bins != nullptr && updateAfter)
        (void)bins->Update(dt);
    return S_OK;
}

ZefResult XOpenGLRenderManager::RenderSceneGrm2(uint32_t frameMs)
{
    return PresentFrame(frameMs, &XOpenGLRenderManager::DrawFrameGrm2);
}

ZefResult XOpenGLRenderManager::ChangeDisplay(bool fullScreen, bool hasFocus)
{
    (void)ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
        ->Printf("XOpenGLRenderManager::ChangeDisplay, %s%s\r\n", fullScreen ? "fullscreen, " : "windowed, ",
                 hasFocus ? "has focus" : "doesn't have focus");
    m_HasFocus = hasFocus;
    ZefSetProgramHasFocus(hasFocus);
    if (fullScreen && !hasFocus) {
        // A full-screen display that loses the focus becomes a window.
        m_LeftFullScreen = true;
        (void)ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
            ->Printf("Screen size %ux%u\r\n", m_Settings.Width, m_Settings.Height);
        fullScreen = false;
    } else if (fullScreen && m_LeftFullScreen) {
        (void)ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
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

ZefResult XOpenGLRenderManager::Screenshot(const char* name, XStorage* storage)
{
    if (!m_Window)
        return E_FAIL;
    return ZefWriteScreenshot(m_Window.Get(), name, storage, &m_ScreenshotCounter);
}

ZEF_IMPLEMENT_CLASS(XOpenGLRenderManager, XRenderManager, .Kind = kZefKindSingleton)

ZEF_BEGIN_INTERFACE_MAP(XOpenGLRenderManager)
ZEF_INTERFACE_ENTRY(XOpenGLRenderManager, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XOpenGLRenderManager, XRenderManager)
ZEF_INTERFACE_ENTRY(XOpenGLRenderManager, XAppRenderManager)
ZEF_END_INTERFACE_MAP()
