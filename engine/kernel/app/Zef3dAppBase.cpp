#include "engine/kernel/app/Zef3dAppBase.h"

#include "engine/kernel/app/ZefWndProc.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatWindow.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/system/ZefMainWindow.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

static Zef3dAppBase* s_pRunningApp = nullptr;
static std::atomic<bool> s_QuitRequested{false};

Zef3dAppBase* ZefGetApp()
{
    return s_pRunningApp;
}

Zef3dAppBase* Zef3dAppBase::GetRunning()
{
    return s_pRunningApp;
}

bool Zef3dAppBase::ShowsFrames()
{
    return s_pRunningApp == nullptr || s_pRunningApp->m_DisplayKind == kDisplayKindOpenGL;
}

void ZefRequestQuit()
{
    s_QuitRequested.store(true);
}

bool ZefQuitRequested()
{
    return s_QuitRequested.load();
}

Zef3dAppBase::Zef3dAppBase()
{
    s_pRunningApp = this;
}

Zef3dAppBase::~Zef3dAppBase()
{
    if (s_pRunningApp == this)
        s_pRunningApp = nullptr;
}

int32_t Zef3dAppBase::HandleAppMessage(TaskMessage* message)
{
    // Closing the window ends the program after the current frame.
    if (message && message->GetId() == kMsgWindowClose)
        (void)Quit(); // cannot fail
    return 1;
}

float Zef3dAppBase::SetTimeScale(float scale)
{
    const float old = m_TimeScale;
    m_TimeScale = scale;
    return old;
}

ZefResult Zef3dAppBase::Quit()
{
    m_AppFlags &= ~kAppRunning;
    return S_OK;
}

ZefResult Zef3dAppBase::AppInit()
{
    return CreateDisplay();
}

ZefResult Zef3dAppBase::CreateDisplay()
{
    if (m_DisplayKind == kDisplayKindOpenGL) {
        ZefPtr<XAppRenderManager> manager;
        const ZefResult r = ZefGetCore()->CreateInstanceAndQuery(kOpenGLRenderManagerClassGuid, XAppRenderManager::kIid,
                                                                 manager.PutVoid());
        if (ZefFailed(r) || !manager) {
            ZefReportError("The OpenGL render manager could not be created; the program has no display\n");
            return ZefFailed(r) ? r : E_FAIL;
        }
        m_pRenderManager = manager;
        const XDisplaySettings settings = GetDisplaySettings();
        (void)m_pRenderManager->SetDisplaySettings(&settings); // refused only for no record
    }
    if (!m_pRenderManager)
        return E_FAIL;
    const XCameraSetup camera{XVector3{7.0f, 10.0f, 4.0f},
                              XVector3{0.0f, 0.0f, 0.0f},
                              XVector3{0.0f, 1.0f, 0.0f},
                              {-0.64f, 0.64f, -0.48f, 0.48f, 1.0f, 1000.0f},
                              false};
    m_pCamera.Attach(m_pRenderManager->CreateCamera(camera));
    if (!m_pCamera)
        return E_OUTOFMEMORY;
    return S_OK;
}

XDisplaySettings Zef3dAppBase::GetDisplaySettings() const
{
    XDisplaySettings s;
    s.Width = m_Width;
    s.Height = m_Height;
    s.MinRefresh = m_MinRefresh;
    s.MaxRefresh = m_MaxRefresh;
    s.MinDepth = m_MinDepth;
    s.MaxDepth = m_MaxDepth;
    s.FullScreen = (m_DisplayFlags & kDisplayFullScreen) ? 1 : 0;
    s.WindowOption = (m_DisplayFlags & kDisplayWindowOption) ? 1 : 0;
    return s;
}

ZefResult Zef3dAppBase::AppShutdown()
{
    if (m_pRenderManager) {
        (void)m_pRenderManager->Shutdown(); // the display goes whatever it answers
        m_pRenderManager.Reset();
    }
    return S_OK;
}

int32_t Zef3dAppBase::PumpMessages()
{
    m_UpdateFlags |= kUpdatePumping;
    int32_t result = 0;
    // The display records its window as the program's main window while it is open.
    PlatWindow* window = static_cast<PlatWindow*>(ZefGetMainWindow());
    if (window) {
        window->PumpEvents();
        PlatWindowMessage message;
        while (window->PopWindowMessage(message))
            ZefWndProc(window, message);
    }
    if (ZefQuitRequested()) {
        // The system asked the program to end: as the window's close button does.
        result = 1;
        (void)Quit();
    }
    m_UpdateFlags &= ~kUpdatePumping;
    return result;
}

ZefResult Zef3dAppBase::PreRun()
{
    return S_OK;
}

uint32_t Zef3dAppBase::ScaleFrameTime(uint32_t elapsedMs) const
{
    const uint32_t clamped = elapsedMs < kMaxFrameMs ? elapsedMs : kMaxFrameMs;
    const float scaled = float(clamped) * m_TimeScale;
    // A negative or broken scale stops the clock rather than winding it back.
    if (!(scaled > 0.0f))
        return 0;
    return uint32_t(scaled);
}

ZefResult Zef3dAppBase::Update(uint32_t elapsedMs)
{
    ++m_FrameCount;
    if (elapsedMs > kMaxFrameMs)
        m_DroppedFrameMs += elapsedMs - kMaxFrameMs;
    const uint32_t frameMs = ScaleFrameTime(elapsedMs);
    // At rest only every m_RestDrawEvery-th pass draws; the drawn one carries the time of those
    // between, so what the renderer animates keeps its pace.
    bool draw = true;
    if (m_AtRest && m_RestDrawEvery > 1) {
        draw = ++m_RestPasses >= m_RestDrawEvery;
        if (draw)
            m_RestPasses = 0;
    } else {
        m_RestPasses = 0;
    }
    const uint32_t drawMs = frameMs + m_UndrawnMs;
    m_UndrawnMs = draw ? 0 : drawMs;
    // A frame that cannot be drawn is skipped (the render manager says why); the game goes on.
    if (m_pRenderManager && draw) {
        if (m_UpdateFlags & kUpdateSecondFrame)
            (void)m_pRenderManager->RenderSceneGrm2(drawMs);
        else
            (void)m_pRenderManager->RenderScene(drawMs);
    }
    if (!(m_UpdateFlags & kUpdateTasks))
        return S_OK;
    const uint64_t start = ZefGetTicks();
    (void)TaskUpdate(frameMs); // the task manager reports its own trouble
    m_TaskUpdateMicros = uint32_t(ZefElapsedMicroseconds(start));
    PumpMessages();
    if (m_DisplayFlags & kDisplaySwitchPending) {
        m_DisplayFlags ^= kDisplayFullScreen;
        if (m_pRenderManager) {
            // The devices are let go while the display is rebuilt and taken again after.
            // A display that cannot switch stays as it was and says why.
            (void)ReleaseDevices();
            (void)m_pRenderManager->ChangeDisplay((m_DisplayFlags & kDisplayFullScreen) != 0,
                                                  (m_DisplayFlags & kDisplayChangeOption) != 0);
            (void)RestoreDevices();
        }
        m_DisplayFlags &= ~kDisplaySwitchPending;
    }
    if (m_DisplayModePending) {
        m_DisplayModePending = false;
        ApplyDisplayMode();
    }
    return S_OK;
}

bool Zef3dAppBase::RequestDisplayMode(uint32_t width, uint32_t height, bool fullScreen)
{
    if (width < 1 || width > kMaxDisplaySize || height < 1 || height > kMaxDisplaySize)
        return false;
    m_Width = width;
    m_Height = height;
    m_DisplayFlags = uint8_t(fullScreen ? m_DisplayFlags | kDisplayFullScreen : m_DisplayFlags & ~kDisplayFullScreen);
    m_DisplayModePending = true;
    return true;
}

void Zef3dAppBase::ApplyDisplayMode()
{
    const bool fullScreen = (m_DisplayFlags & kDisplayFullScreen) != 0;
    (void)ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)
        ->Printf("Display mode %ux%u %s\r\n", m_Width, m_Height, fullScreen ? "full screen" : "windowed");
    if (!m_pRenderManager)
        return;
    const XDisplaySettings settings = GetDisplaySettings();
    (void)m_pRenderManager->SetDisplaySettings(&settings); // refused only for no record
    // As for a full-screen switch: the devices are let go while the display is rebuilt. A
    // display that cannot change stays as it was and says why.
    (void)ReleaseDevices();
    (void)m_pRenderManager->ChangeDisplay(fullScreen, true);
    (void)RestoreDevices();
}

uint64_t Zef3dAppBase::RestFrame(uint32_t periodMs)
{
    if (m_RestedThisFrame)
        return 0;
    m_RestedThisFrame = true;
    return m_FramePacer.Rest(periodMs);
}

void Zef3dAppBase::RunFrame(uint32_t* last)
{
    m_RestedThisFrame = false;
    m_FrameStartMicros = PlatMonotonicMicroseconds();
    const bool drawing = !m_pRenderManager || !m_pRenderManager->IsRenderPaused();
    if (drawing)
        (void)m_Statistics.Printf("FPS: %3.1f\n", double(m_FrameTimer.GetFrameRate())); // a line for people
    const uint32_t now = uint32_t(ZefGetTimeMs());
    (void)Update(now - *last); // a frame's trouble is reported where it happens
    *last = now;
    m_FrameTimer.Tick(now);
    // A frame that drew nothing rests at least as long as a drawn frame at the game's pace.
    const uint32_t cap = drawing || m_FrameCapMs > kPausedFrameMs ? m_FrameCapMs : kPausedFrameMs;
    if (cap > 0)
        RestFrame(cap);
    RestWhileIdle(cap);
}

void Zef3dAppBase::RestWhileIdle(uint32_t capMs)
{
    m_AtRest = false;
    auto* window = static_cast<PlatWindow*>(ZefGetMainWindow());
    if (m_RestCapMs <= capMs || window == nullptr)
        return;
    const bool mayRest = CanRestBetweenFrames();
    // The first frame of a screen that may rest (the menu after the logo movies, a match or a
    // fade) counts as the player's last input: what came before kept them watching, not idle.
    if (mayRest && !m_CouldRest)
        m_RestableSinceMicros = PlatMonotonicMicroseconds();
    m_CouldRest = mayRest;
    if (!mayRest)
        return;
    const uint64_t lastActive = std::max(window->LastInputMicros(), m_RestableSinceMicros);
    const uint64_t idleMicros = PlatMonotonicMicroseconds() - lastActive;
    if (idleMicros < uint64_t(m_RestAfterMs) * 1000)
        return;
    // The frame has rested for the cap already: wait out the rest of the rest period since the
    // frame began, or until the player does something.
    m_AtRest = true;
    const uint64_t spentMicros = PlatMonotonicMicroseconds() - m_FrameStartMicros;
    const uint64_t periodMicros = uint64_t(m_RestCapMs) * 1000;
    if (spentMicros < periodMicros)
        (void)window->WaitForEvent(uint32_t((periodMicros - spentMicros + 999) / 1000));
}

ZefResult Zef3dAppBase::Run()
{
    const ZefResult prepared = PreRun();
    if (ZefFailed(prepared))
        return prepared;
    m_FrameTimer.SetFrameCounter(0);
    uint32_t last = uint32_t(ZefGetTimeMs());
    m_FrameTimer.SetLastTickTime(last);
    m_FramePacer.Reset();
    do {
        RunFrame(&last);
    } while (m_AppFlags & kAppRunning);
    return S_OK;
}
